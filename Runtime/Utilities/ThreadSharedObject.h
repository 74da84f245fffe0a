// Reference-counted objects shared between threads: the memory label they
// were created with and an atomic count that starts at 1.  The release that
// brings the count to 0 runs the release operation, by default the virtual
// destructor followed by freeing the memory under the stored label.
#pragma once
#include <atomic>
#include <cstdint>

#include "Runtime/Memory/MemLabel.h"
#include "Runtime/Memory/MemoryMacros.h"

template<class T>
struct SharedObjectDeleteReleaseOp
{
    static void Release(T* object, MemLabelId label) { ZERUZ_DELETE(object, label); }
};

template<class T, class ReleaseOp = SharedObjectDeleteReleaseOp<T>>
class ThreadSharedObject
{
public:
    void AddRef() const { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release() const
    {
        // acq_rel: the releasing thread sees every other owner's writes before destruction.
        if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            ReleaseOp::Release(static_cast<T*>(const_cast<ThreadSharedObject*>(this)), MemLabelId{m_Label});
    }
    // Acquire: an owner that finds itself the only one (and so edits in
    // place) sees everything the others did before they let go.
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }
    MemLabelId GetMemoryLabel() const { return MemLabelId{m_Label}; }

protected:
    explicit ThreadSharedObject(MemLabelId label) : m_Label(label.identifier), m_RefCount(1) {}
    virtual ~ThreadSharedObject() = default;
    ThreadSharedObject(const ThreadSharedObject&) = delete;
    ThreadSharedObject& operator=(const ThreadSharedObject&) = delete;

    friend struct SharedObjectDeleteReleaseOp<T>;

private:
    int32_t m_Label;
    mutable std::atomic<int32_t> m_RefCount;
};

// The shared block behind a weak pointer; typed blocks derive from it.
class WeakPtrSharedData : public ThreadSharedObject<WeakPtrSharedData>
{
public:
    explicit WeakPtrSharedData(MemLabelId label) : ThreadSharedObject<WeakPtrSharedData>(label) {}
    ~WeakPtrSharedData() override = default;
};
