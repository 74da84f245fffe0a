// The one process-wide memory manager: turns a label into an allocator,
// finds the owner of a block when it is freed and stops the process with a
// report when memory runs out (unless the caller asked for null instead).
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include <pthread.h>

#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/MemLabel.h"

class IphoneNewLabelAllocator;
class StackAllocator;
template<class T>
class TLSAllocator;

class MemoryManager
{
public:
    static constexpr int kMaxAllocators = 16;
    static constexpr int kCustomLabelCount = 512;
    static constexpr size_t kMainThreadStackSize = 0x100000;

    // Answers whether the command-line option is present and copies its
    // first value (empty when none) into value.  Installed by start-up; the
    // memory library cannot reach the command line itself.
    typedef bool (*CommandLineQuery)(const char* name, char* value, size_t valueSize);

    // The process's manager, in the static arena (see GetMemoryManager).
    MemoryManager();
    // A private manager whose allocator objects live in the given storage
    // (at least AllocatorArenaSize() bytes, 64-byte aligned); mallocOnly
    // routes every label to the system heap.
    MemoryManager(void* allocatorArena, size_t arenaSize, bool mallocOnly);
    ~MemoryManager();
    MemoryManager(const MemoryManager&) = delete;
    MemoryManager& operator=(const MemoryManager&) = delete;

    static size_t AllocatorArenaSize();

    void* Allocate(size_t size, size_t alignment, MemLabelId label, int options, const char* file, int line)
    {
        // Fast path: a regular built-in label of the active manager.
        if (__builtin_expect(IsRegularRoutable(label) && size - 1 < kFastPathSizeLimit, 1))
        {
            const size_t a = alignment <= 16 ? 16 : ((alignment - 1) | 15) + 1;
            void* p = RoutedAllocate(label, size, a);
            if (__builtin_expect(p != nullptr, 1) || (options & kAllocateOptionReturnNullIfOutOfMemory) != 0)
                return p;
            ReportOutOfMemory(size, a, label, line, file);
            return nullptr;
        }
        return AllocateSlow(size, alignment, label, options, file, line);
    }
    void Deallocate(void* p, MemLabelId label)
    {
        if (__builtin_expect(p != nullptr && IsRegularRoutable(label), 1) && RoutedTryDeallocate(label, p))
            return;
        DeallocateSlow(p, label);
    }
    void* Reallocate(void* p, size_t size, size_t alignment, MemLabelId label, int options, const char* file, int line);

    BaseAllocator* GetAllocator(MemLabelId label) const
    {
        const int32_t id = label.identifier;
        if (static_cast<uint32_t>(id) < static_cast<uint32_t>(kMemLabelCount))
            return m_DebugForAll ? m_Allocators[0] : m_Labels[id].allocator;
        return GetCustomAllocator(id);
    }
    MemLabelId RemapLabel(MemLabelId label) const;

    void InitializeMainThread();
    void ThreadInitialize(size_t stackSize);
    void ThreadCleanup();
    void FrameMaintenance(bool cleanup);
    void ThreadFrameMaintenance();
    void FrameBegin() {}
    void FrameEnd() {}
    void ReportOutOfMemory(size_t size, size_t alignment, MemLabelId label, int line, const char* file);

    void SetCommandLineQuery(CommandLineQuery query) { m_CommandLineQuery = query; }

    bool IsActive() const { return m_Active.load(std::memory_order_relaxed); }
    bool IsMainThreadInitialized() const { return m_MainThreadInitialized; }
    bool IsDebugAllocatorForAll() const { return m_DebugForAll; }
    bool IsMallocOnly() const { return m_MallocOnly; }
    bool IsMainThread() const;
    int GetAllocatorCount() const { return m_AllocatorCount.load(std::memory_order_relaxed); }
    BaseAllocator* GetRegisteredAllocator(int index) const { return m_Allocators[index]; }
    BaseAllocator* GetBootstrapAllocator() const;
    // The allocator that owns the live block p, or null.
    BaseAllocator* FindOwner(const void* p) const;

    // Block size of the job allocators for a device with this much memory.
    static int TempJobBlockSize(uint64_t physicalMemoryMB);

private:
    static constexpr size_t kFastPathSizeLimit = size_t(1) << 46;

    bool IsRegularRoutable(MemLabelId label) const
    {
        return static_cast<uint32_t>(label.identifier - 5) < static_cast<uint32_t>(kMemLabelCount - 5) && !m_MallocOnly && m_Active.load(std::memory_order_relaxed);
    }
    void* RoutedAllocate(MemLabelId label, size_t size, size_t alignment) { return GetAllocator(label)->Allocate(size, static_cast<int>(alignment)); }
    bool RoutedTryDeallocate(MemLabelId label, void* p) { return GetAllocator(label)->TryDeallocate(p); }
    void* AllocateSlow(size_t size, size_t alignment, MemLabelId label, int options, const char* file, int line);
    void DeallocateSlow(void* p, MemLabelId label);

    struct LabelEntry
    {
        BaseAllocator* allocator;
        int32_t remap;
    };

    void Construct();
    BaseAllocator* GetCustomAllocator(int32_t id) const;
    void* PlaceInArena(size_t size);
    void InitializeAllocators();
    void RegisterAllocator(BaseAllocator* allocator);
    void PointAllLabelsAt(BaseAllocator* allocator);
    void FreeByOwnerSearch(void* p);
    void* MoveAcrossAllocators(void* p, size_t size, size_t alignment, MemLabelId label, int options, const char* file, int line);
    void* MallocOnlyAllocate(size_t size, size_t alignment);
    void* MallocOnlyReallocate(void* p, size_t size, size_t alignment);

    std::atomic<int32_t> m_AllocatorCount{0};
    bool m_MainThreadInitialized = false;
    std::atomic<bool> m_Active{false};
    bool m_DebugForAll = false;
    bool m_MallocOnly = false;
    std::atomic<TLSAllocator<StackAllocator>*> m_ThreadTemp{nullptr};
    IphoneNewLabelAllocator* m_Bootstrap = nullptr;
    BaseAllocator* m_Allocators[kMaxAllocators] = {};
    // Heap-backed allocators taken out of routing at clean-up: they stay
    // constructed so that blocks freed afterwards (static destructors) are
    // still recognised and released.
    BaseAllocator* m_Retired[kMaxAllocators] = {};
    int32_t m_RetiredCount = 0;
    mutable std::mutex m_Lock;
    uint64_t m_CustomLabels[kCustomLabelCount] = {};
    int64_t m_CustomFreeHead = 0;
    LabelEntry m_Labels[kMemLabelCount] = {};

    std::atomic<pthread_t> m_MainThread{};
    std::atomic<bool> m_HasMainThread{false};
    CommandLineQuery m_CommandLineQuery = nullptr;
    unsigned char* m_Arena = nullptr;
    size_t m_ArenaSize = 0;
    size_t m_ArenaUsed = 0;
};

namespace memory_detail
{
extern constinit std::atomic<MemoryManager*> g_Manager;
MemoryManager& CreateMemoryManager();
}

// Creates the manager in the static arena on the first call; safe from any
// static constructor.
inline MemoryManager& GetMemoryManager()
{
    MemoryManager* manager = memory_detail::g_Manager.load(std::memory_order_acquire);
    if (__builtin_expect(manager != nullptr, 1))
        return *manager;
    return memory_detail::CreateMemoryManager();
}

// Installed by engine start-up before RuntimeInitialize.
void SetMemoryManagerCommandLineQuery(MemoryManager::CommandLineQuery query);

// Physical memory of the machine in MB.
uint64_t GetPhysicalMemoryMBForMemoryManager();
