// Static initialisers: a unit that owns process-wide state does not build it
// in a static constructor.  The constructor only links a record into one
// global list; the set-up runs when the runtime asks for it, in ascending
// order of the records' order values (ties by the record's address), and the
// clean-up runs in the reverse order.
//
// Registration, execution and clean-up happen on the main thread before other
// engine threads exist or after they stopped; the list has no lock.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

#include "Runtime/Memory/MemLabel.h"

typedef void (*StaticInitializerFunction)(void* userData);

// One registered piece of state.  Records have static storage and are
// zero-initialised before any constructor runs, so registration works from
// any unit's static constructor.
struct StaticInitializer
{
    int32_t order;
    void* userData;
    StaticInitializerFunction init;
    StaticInitializerFunction cleanup;
    bool initialized;
    StaticInitializer* next;
    StaticInitializer* previous;
};

// Fills the record and links it at the head of the global list.
void RegisterStaticInitializer(StaticInitializer* record, StaticInitializerFunction init,
    StaticInitializerFunction cleanup, int order, void* userData);
// Unlinks the record; unknown or already unlinked records are ignored.
void UnregisterStaticInitializer(StaticInitializer* record);
// Registers the unlink of the record with the process's at-exit list.
void UnregisterStaticInitializerAtExit(StaticInitializer* record);

// Runs the init function of every record that is not initialized yet and
// marks each such record initialized.
void ExecuteStaticInitializers();
// Runs the cleanup function of every initialized record, in reverse order,
// and marks each record not initialized.
void ExecuteStaticCleanups();

// Head of the global list (newest record first); for diagnostics and tests.
StaticInitializer* GetStaticInitializerListHead();

// Registers a record from a static constructor, together with its at-exit
// unlink:
//   static void InitTables(void*);
//   static void CleanupTables(void*);
//   ZERUZ_STATIC_INITIALIZER(s_Tables, InitTables, CleanupTables, -1, nullptr);
#define ZERUZ_STATIC_INITIALIZER(name, initFunction, cleanupFunction, orderValue, userDataPointer) \
    static StaticInitializer name##_record;                                                      \
    [[maybe_unused]] static const bool name##_registered = [] {                                                 \
        RegisterStaticInitializer(&name##_record, (initFunction), (cleanupFunction),             \
            (orderValue), (userDataPointer));                                                    \
        UnregisterStaticInitializerAtExit(&name##_record);                                       \
        return true;                                                                             \
    }()

// Holder of one singleton created on first use.  The holder's own record
// (order 0) creates the instance at the latest at ExecuteStaticInitializers
// and destroys it at clean-up.
struct LazyStaticObject
{
    typedef void* (*Constructor)(void* memory, MemLabelId label);

    std::atomic<void*> object;
    MemLabelId label;
    size_t alignment;
    char areaName[32];
    char objectName[32];
    StaticInitializer record;
    std::atomic<uint64_t> lock;

    // Creates the instance when it does not exist yet; only the first of
    // several racing callers constructs it.
    static void EnsureCreated(LazyStaticObject* holder, size_t size, Constructor constructor);
    // Stores both names, each cut to 31 characters; null is the empty string.
    static void SetNames(LazyStaticObject* holder, const char* areaName, const char* objectName);
};

// The static constructor's part for a holder: fills it, registers its record
// with the given thunks and its at-exit unlink.
void RegisterLazyStaticObject(LazyStaticObject* holder, MemLabelId label, StaticInitializerFunction create,
    StaticInitializerFunction destroy, const char* areaName, const char* objectName);

// Typed holder: a static object per singleton.
//   static LazyStatic<Registry> s_Registry(kMemUtility, "Core", "Registry");
//   Registry& r = *s_Registry;
template<class T>
class LazyStatic
{
public:
    LazyStatic(MemLabelId label, const char* areaName = nullptr, const char* objectName = nullptr)
    {
        RegisterLazyStaticObject(&m_Holder, label, &Create, &Destroy, areaName, objectName);
    }
    LazyStatic(const LazyStatic&) = delete;
    LazyStatic& operator=(const LazyStatic&) = delete;

    T* Get()
    {
        void* object = m_Holder.object.load(std::memory_order_acquire);
        if (object == nullptr)
        {
            LazyStaticObject::EnsureCreated(&m_Holder, sizeof(T), &Construct);
            object = m_Holder.object.load(std::memory_order_acquire);
        }
        return static_cast<T*>(object);
    }
    T* operator->() { return Get(); }
    T& operator*() { return *Get(); }

    bool IsCreated() const { return m_Holder.object.load(std::memory_order_acquire) != nullptr; }
    LazyStaticObject& GetHolder() { return m_Holder; }

private:
    static_assert(alignof(T) <= 16, "lazily created statics are 16-byte aligned");

    static void* Construct(void* memory, MemLabelId) { return new (memory) T(); }
    static void Create(void* userData)
    {
        LazyStaticObject::EnsureCreated(static_cast<LazyStaticObject*>(userData), sizeof(T), &Construct);
    }
    static void Destroy(void* userData);

    LazyStaticObject m_Holder{};
};

// Destroys the holder's instance when it exists and frees its memory.
void DestroyLazyStaticObject(LazyStaticObject* holder, void (*destructor)(void* object));

template<class T>
void LazyStatic<T>::Destroy(void* userData)
{
    DestroyLazyStaticObject(static_cast<LazyStaticObject*>(userData), [](void* object) { static_cast<T*>(object)->~T(); });
}
