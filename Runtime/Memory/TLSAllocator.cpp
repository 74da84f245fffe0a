/*
 * Binds one T to a thread through a slot of a thread-local array, so the per-pointer calls read a
 * single pointer and take no lock. ThreadInitialize sets that pointer and lists the allocator in
 * m_Table; ThreadCleanup undoes both and destroys it. The table, guarded by m_Mutex, lets the size
 * totals and the destructor reach allocators of other threads. On an unbound thread, the
 * per-pointer calls that return something give null, false or zero.
 */
#include "Runtime/Memory/TLSAllocator.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Memory/StackAllocator.h"

namespace
{
// One thread-local slot per live instance: the process has one, test
// harnesses may build private managers beside it.  Plain constant-initialised
// thread-locals need no constructor, so they work from the first allocation.
constexpr int kSlotCount = 4;
constinit thread_local void* t_Current[kSlotCount] = {};
constinit std::atomic<int> g_InstanceCount{0};
// Bit i is set while slot i is taken: slots 0 and 2 give 0b101, or 5.
constinit std::atomic<unsigned> g_UsedSlots{0};

// Claims the lowest clear bit without a lock. With used at 0b0101 the scan stops at slot 1 and
// tries to store 0b0111; a failed exchange reloads used, so the scan restarts on the current mask.
int TakeSlot()
{
    unsigned used = g_UsedSlots.load(std::memory_order_relaxed);
    for (;;)
    {
        int slot = 0;
        while (slot < kSlotCount && (used & (1u << slot)) != 0)
            ++slot;
        if (slot == kSlotCount)
            return kSlotCount - 1;
        if (g_UsedSlots.compare_exchange_weak(used, used | (1u << slot), std::memory_order_acq_rel))
            return slot;
    }
}
}

template<class T>
TLSAllocator<T>::TLSAllocator(const char* name, MemoryManager* manager)
    : BaseAllocator(name)
    , m_Slot(TakeSlot())
    , m_Manager(manager)
{
    // fetch_add yields the count before this instance, so the first one sees 0; a further one logs
    // the error but is still built.
    if (g_InstanceCount.fetch_add(1, std::memory_order_relaxed) != 0)
    {
        LogEntry entry;
        entry.message = "Only one instance of the TLS allocator is allowed because of TLS implementation";
        entry.file = __FILE__;
        entry.line = __LINE__;
        entry.mode = kError;
        LogMessageEntry(entry);
    }
    for (auto& e : m_Table)
        e.store(nullptr, std::memory_order_relaxed);
}

// Destroys listed allocators whose threads did not call ThreadCleanup. Other threads must have
// stopped using this object, because only the calling thread's slot can be cleared from here.
template<class T>
TLSAllocator<T>::~TLSAllocator()
{
    MemoryManager& manager = m_Manager != nullptr ? *m_Manager : GetMemoryManager();
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (auto& e : m_Table)
        {
            T* a = e.exchange(nullptr, std::memory_order_relaxed);
            if (a == nullptr)
                continue;
            if (t_Current[m_Slot] == a)
                t_Current[m_Slot] = nullptr;
            a->~T();
            manager.Deallocate(a, kMemManager);
        }
    }
    if (t_Current[m_Slot] != nullptr)
        t_Current[m_Slot] = nullptr;
    g_InstanceCount.fetch_sub(1, std::memory_order_relaxed);
    // Released last, after this thread's pointer is null, because a new instance may take the slot
    // at once.
    g_UsedSlots.fetch_and(~(1u << m_Slot), std::memory_order_acq_rel);
}

template<class T>
T* TLSAllocator<T>::Current() const
{
    return static_cast<T*>(t_Current[m_Slot]);
}

template<class T>
void* TLSAllocator<T>::Allocate(size_t size, int alignment)
{
    T* s = Current();
    return s != nullptr ? s->Allocate(size, alignment) : nullptr;
}

template<class T>
void* TLSAllocator<T>::Reallocate(void* p, size_t size, int alignment)
{
    T* s = Current();
    return s != nullptr ? s->Reallocate(p, size, alignment) : nullptr;
}

template<class T>
void TLSAllocator<T>::Deallocate(void* p)
{
    if (T* s = Current())
        s->TryDeallocate(p);
}

template<class T>
bool TLSAllocator<T>::TryDeallocate(void* p)
{
    T* s = Current();
    return s != nullptr && s->TryDeallocate(p);
}

template<class T>
bool TLSAllocator<T>::Contains(const void* p) const
{
    T* s = Current();
    return s != nullptr && s->Contains(p);
}

template<class T>
size_t TLSAllocator<T>::GetPtrSize(const void* p) const
{
    T* s = Current();
    return s != nullptr ? s->GetPtrSize(p) : 0;
}

template<class T>
template<class F>
uint64_t TLSAllocator<T>::Sum(F f) const
{
    // Under the mutex so that a thread ending meanwhile cannot free an
    // allocator while it is being read.
    std::lock_guard<std::mutex> lock(m_Mutex);
    uint64_t total = 0;
    for (const auto& e : m_Table)
        if (T* a = e.load(std::memory_order_relaxed))
            total += f(a);
    return total;
}

template<class T>
uint64_t TLSAllocator<T>::GetAllocatedMemorySize() const
{
    return Sum([](T* a) { return a->GetAllocatedMemorySize(); });
}

template<class T>
uint64_t TLSAllocator<T>::GetReservedMemorySize() const
{
    return Sum([](T* a) { return a->GetReservedMemorySize(); });
}

template<class T>
uint64_t TLSAllocator<T>::GetAllocatorOverheadSize() const
{
    return Sum([](T* a) { return a->GetAllocatorOverheadSize(); });
}

// Takes ownership. The allocator must really be a T, as the cast is unchecked, and must come from
// kMemManager, as ThreadCleanup frees it there.
template<class T>
void TLSAllocator<T>::ThreadInitialize(BaseAllocator* allocator)
{
    T* a = static_cast<T*>(allocator);
    t_Current[m_Slot] = a;
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (auto& e : m_Table)
    {
        if (e.load(std::memory_order_relaxed) == nullptr)
        {
            e.store(a, std::memory_order_relaxed);
            return;
        }
    }
}

// Must run on the ending thread, whose slot it reads. The entry goes under the mutex before the
// destructor runs: a Sum in progress finishes first, and a later one no longer finds the
// allocator.
template<class T>
void TLSAllocator<T>::ThreadCleanup()
{
    T* a = Current();
    if (a == nullptr)
        return;
    t_Current[m_Slot] = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (auto& e : m_Table)
            if (e.load(std::memory_order_relaxed) == a)
                e.store(nullptr, std::memory_order_relaxed);
    }
    a->~T();
    MemoryManager& manager = m_Manager != nullptr ? *m_Manager : GetMemoryManager();
    manager.Deallocate(a, kMemManager);
}

template<class T>
void TLSAllocator<T>::FrameMaintenance(bool cleanup)
{
    if (T* s = Current())
        s->FrameMaintenance(cleanup);
}

template<class T>
void TLSAllocator<T>::ReservedHookC(void* argument)
{
    if (T* s = Current())
        s->ReservedHookC(argument);
}

// The header declares this instantiation extern and the member bodies live here, so another T
// needs its own line.
template class TLSAllocator<StackAllocator>;
