/*
 * Routes labelled requests to allocators that are placed in a fixed arena, so that starting the
 * manager needs no heap. Until the main thread has initialised, and again after its clean-up, the
 * bootstrap allocator serves requests; in between, m_Labels picks the allocator, and
 * g_DefaultRoutes lets the entry points bypass the manager for labels of the default allocator.
 * Thread temporary requests try the thread's stack and then the overflow label. A free tries the
 * label's allocator and then searches for the owner, so a wrong label or changed routing still
 * finds the block. Malloc-only routing bypasses all of this.
 */
#include "Runtime/Memory/MemoryManager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <malloc.h>
#include <sched.h>
#include <unistd.h>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/DebugAllocator.h"
#include "Runtime/Memory/DefaultAllocator.h"
#include "Runtime/Memory/IphoneNewLabelAllocator.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Memory/StackAllocator.h"
#include "Runtime/Memory/TLSAllocator.h"
#include "Runtime/Memory/ThreadsafeLinearAllocator.h"

namespace
{
// Rounds up to whole 64-byte slots: 1 and 64 give 64, 65 gives 128.
constexpr size_t Slot(size_t size) { return (size + 63) & ~size_t(63); }
constexpr size_t Max(size_t a, size_t b) { return a > b ? a : b; }

// The arena holds the manager and, at most, the bootstrap allocator, the
// thread temporary allocator and either the default set or the debug
// allocator; each object takes a 64-byte aligned slot.
constexpr size_t kDefaultSetSize = 3 * Slot(sizeof(DefaultAllocator)) + 2 * Slot(sizeof(ThreadsafeLinearAllocator)) + Slot(sizeof(IphoneNewLabelAllocator));
// The debug allocator replaces the default set, so only the larger of the two counts. An allocator
// added to InitializeAllocators must be added to these sums as well, or PlaceInArena traps at
// start-up.
constexpr size_t kAllocatorArenaSize = Slot(sizeof(IphoneNewLabelAllocator)) + Slot(sizeof(TLSAllocator<StackAllocator>)) + Max(kDefaultSetSize, Slot(sizeof(DebugAllocator)));
constexpr size_t kArenaSize = Slot(sizeof(MemoryManager)) + kAllocatorArenaSize;

static_assert(alignof(MemoryManager) <= 64 && alignof(DefaultAllocator) <= 64 && alignof(ThreadsafeLinearAllocator) <= 64 && alignof(IphoneNewLabelAllocator) <= 64 && alignof(DebugAllocator) <= 64 && alignof(TLSAllocator<StackAllocator>) <= 64,
              "arena slots are 64-byte aligned");
static_assert(kArenaSize >= Slot(sizeof(MemoryManager)) + Slot(sizeof(IphoneNewLabelAllocator)) + Slot(sizeof(TLSAllocator<StackAllocator>)) + kDefaultSetSize &&
                  kArenaSize >= Slot(sizeof(MemoryManager)) + Slot(sizeof(IphoneNewLabelAllocator)) + Slot(sizeof(TLSAllocator<StackAllocator>)) + Slot(sizeof(DebugAllocator)),
              "the static arena must hold the manager with either allocator set");
// ThreadInitialize requests exactly 256 bytes for each StackAllocator, so the two numbers must
// change together.
static_assert(sizeof(StackAllocator) <= 256, "thread stack allocators are allocated as 256-byte objects");

// Constant-initialised, so the first allocation of any static constructor
// finds a usable arena whatever the order of initialisation.
alignas(64) constinit unsigned char g_Arena[kArenaSize] = {};
// Goes from 0 to 1 once, when a thread claims the construction of the process's manager, and is
// not set back.
constinit std::atomic<int> g_ManagerCreation{0};
constinit MemoryManager::CommandLineQuery g_PendingCommandLineQuery = nullptr;

// An entry of m_CustomLabels holds either the index of the next free slot or an allocator's
// address. Values up to this limit are indices and larger ones are addresses, which works because
// no allocator object lives at so low an address.
constexpr uint64_t kCustomFreeLimit = MemoryManager::kCustomLabelCount;

// Per label, the process manager's default allocator while the label is
// routed to it with labelled routing on, else null: the entry points call it
// directly, without a virtual call.
constinit std::atomic<DefaultAllocator*> g_DefaultRoutes[kMemLabelCount] = {};
// Sizes the entry points' fast path takes (below 2^46: no overflow).
constexpr size_t kFastSizeLimit = size_t(1) << 46;

#if defined(ZERUZ_MALLOC_ONLY)
constexpr bool kBuiltMallocOnly = true;
#else
constexpr bool kBuiltMallocOnly = false;
#endif

// The process manager's routing: the build's, unless ZERUZ_MEMORY_ROUTING
// says "labelled" or "malloc", so that one sanitizer build runs its tests
// both with each block on its own and with the engine's own allocators.
// "bootstrap" routes as "labelled" in a process that never starts the
// engine's allocators, where every label is the bootstrap layer's (each block
// the system heap's own, with the exact registry), and stops a process that
// starts them: a test stage runs its engine-free processes so, once for both
// routings.
bool ProcessBootstrapOnly()
{
    const char* routing = getenv("ZERUZ_MEMORY_ROUTING");
    return routing != nullptr && strcmp(routing, "bootstrap") == 0;
}

// The environment variable wins over the build setting; an unset or unknown value leaves the
// build's choice.
bool ProcessMallocOnly()
{
    const char* routing = getenv("ZERUZ_MEMORY_ROUTING");
    if (routing != nullptr && (strcmp(routing, "labelled") == 0 || strcmp(routing, "bootstrap") == 0))
        return false;
    if (routing != nullptr && strcmp(routing, "malloc") == 0)
        return true;
    return kBuiltMallocOnly;
}

void LogPlain(const char* message, int mode)
{
    LogEntry entry;
    entry.message = message;
    entry.file = "";
    entry.mode = mode;
    LogMessageEntry(entry);
}

// Checks the size plus its rounded alignment plus a margin of 64 KiB, so that modest additions
// further down cannot wrap. A size 100 bytes below the maximum with alignment 16 survives the
// first addition but overflows in the second, and is refused.
bool SizeOverflows(size_t size, size_t alignment)
{
    size_t total = 0;
    return __builtin_add_overflow(size, AlignTo16Multiple(alignment), &total) || __builtin_add_overflow(total, size_t(65536), &total);
}
}

// Gives 0 when the system does not report its memory, which TempJobBlockSize then treats as a
// small machine. 524288 pages of 4096 bytes give 2048.
uint64_t GetPhysicalMemoryMBForMemoryManager()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) / (1024 * 1024);
}

// The border belongs to the larger size: 2047 MB gives blocks of 256 KiB, 2048 MB gives 1 MiB.
int MemoryManager::TempJobBlockSize(uint64_t physicalMemoryMB)
{
    return physicalMemoryMB < 2048 ? 0x40000 : 0x100000;
}

// Covers the allocators only, without a slot for the manager, so it is the size to pass to the
// constructor that takes an arena.
size_t MemoryManager::AllocatorArenaSize()
{
    return kAllocatorArenaSize;
}

namespace memory_detail
{
constinit std::atomic<MemoryManager*> g_Manager{nullptr};

// The thread that moves g_ManagerCreation from 0 to 1 builds the manager; others yield until the
// pointer is published. The constructor must not come back here on the same thread, since it would
// find the claim taken and the pointer null, and wait for itself forever.
MemoryManager& CreateMemoryManager()
{
    MemoryManager* manager = g_Manager.load(std::memory_order_acquire);
    if (manager != nullptr)
        return *manager;
    int expected = 0;
    if (g_ManagerCreation.compare_exchange_strong(expected, 1, std::memory_order_acq_rel))
    {
        manager = new (g_Arena) MemoryManager();
        g_Manager.store(manager, std::memory_order_release);
        return *manager;
    }
    while ((manager = g_Manager.load(std::memory_order_acquire)) == nullptr)
        sched_yield();
    return *manager;
}
}

void SetMemoryManagerCommandLineQuery(MemoryManager::CommandLineQuery query)
{
    // Stored first because GetMemoryManager may build the manager, whose constructor copies this
    // value; the call after it covers a manager that already exists. InitializeAllocators reads
    // the query, so setting it later has no effect on the choice of allocators.
    g_PendingCommandLineQuery = query;
    GetMemoryManager().SetCommandLineQuery(query);
}

MemoryManager::MemoryManager()
    : m_MallocOnly(ProcessMallocOnly())
    , m_Arena(g_Arena + Slot(sizeof(MemoryManager)))
    , m_ArenaSize(kAllocatorArenaSize)
{
    m_CommandLineQuery = g_PendingCommandLineQuery;
    Construct();
}

MemoryManager::MemoryManager(void* allocatorArena, size_t arenaSize, bool mallocOnly)
    : m_MallocOnly(mallocOnly)
    , m_Arena(static_cast<unsigned char*>(allocatorArena))
    , m_ArenaSize(arenaSize)
{
    Construct();
}

void MemoryManager::Construct()
{
    m_Bootstrap = new (PlaceInArena(sizeof(IphoneNewLabelAllocator))) IphoneNewLabelAllocator("IOS new_delete");
    // Chains the free slots: slot 0 holds 1, slot 1 holds 2, and the last holds kCustomLabelCount,
    // which is no slot and ends the list. None exceeds kCustomFreeLimit, so GetCustomAllocator
    // reads them all as empty.
    for (int k = 0; k < kCustomLabelCount; ++k)
        m_CustomLabels[k] = static_cast<uint64_t>(k + 1);
    m_CustomFreeHead = 0;
    for (auto& entry : m_Labels)
        entry = {m_Bootstrap, 0};
}

MemoryManager::~MemoryManager()
{
    // Only private managers end; the process's one lives in the static arena
    // for good.  Allocators still registered or retired are torn down here.
    if (IsActive() && IsMainThread())
        ThreadCleanup();
    // Objects placed in the arena need explicit destructor calls. ThreadCleanup stored them from
    // the last registered to the first, so this backward walk destroys them in registration order,
    // and the bootstrap allocator follows.
    for (int i = m_RetiredCount - 1; i >= 0; --i)
        m_Retired[i]->~BaseAllocator();
    m_RetiredCount = 0;
    m_Bootstrap->~IphoneNewLabelAllocator();
}

void* MemoryManager::PlaceInArena(size_t size)
{
    // Hands out slots in sequence and takes none back. Running out means the size constants no
    // longer match the allocators built, so it stops the process at once.
    const size_t slot = Slot(size);
    if (m_ArenaUsed + slot > m_ArenaSize)
        __builtin_trap();
    void* p = m_Arena + m_ArenaUsed;
    m_ArenaUsed += slot;
    return p;
}

BaseAllocator* MemoryManager::GetBootstrapAllocator() const
{
    return m_Bootstrap;
}

// The flag is read first because the thread id means nothing before it is set. Until
// InitializeMainThread has run, no thread counts as the main one.
bool MemoryManager::IsMainThread() const
{
    return m_HasMainThread.load(std::memory_order_acquire) && pthread_equal(pthread_self(), m_MainThread.load(std::memory_order_relaxed));
}

BaseAllocator* MemoryManager::GetCustomAllocator(int32_t id) const
{
    if (id < kMemLabelCount + kCustomLabelCount && id >= kMemLabelCount)
    {
        // The lock keeps the slot from changing between free-list index and address during the
        // read. Identifier 150 reads slot 0.
        std::lock_guard<std::mutex> lock(m_Lock);
        const uint64_t value = m_CustomLabels[id - kMemLabelCount];
        return value > kCustomFreeLimit ? reinterpret_cast<BaseAllocator*>(value) : nullptr;
    }
    // Negative identifiers and custom numbers past the table name no allocator.
    return nullptr;
}

// A remap of 0 means none, so label 0 cannot be the target of a remap. InitializeAllocators sets
// one, from kMemTempAlloc to kMemTempJobAlloc.
MemLabelId MemoryManager::RemapLabel(MemLabelId label) const
{
    if (label.identifier >= 0 && label.identifier < kMemLabelCount && m_Labels[label.identifier].remap != 0)
        return MemLabelId{m_Labels[label.identifier].remap};
    return label;
}

// Callers pass a non-zero size and a multiple of 16. posix_memalign accepts only powers of two, so
// 48 becomes 64.
void* MemoryManager::MallocOnlyAllocate(size_t size, size_t alignment)
{
    if ((alignment & (alignment - 1)) != 0)
        alignment = size_t(1) << (64 - __builtin_clzll(alignment));
    void* p = nullptr;
    if (posix_memalign(&p, alignment, size) != 0)
        return nullptr;
    return p;
}

// realloc keeps the contents but promises only malloc's alignment. If 64 is wanted and the result
// lies 16 bytes past such a boundary, the remainder is 16 and the data is copied once more into an
// aligned block.
void* MemoryManager::MallocOnlyReallocate(void* p, size_t size, size_t alignment)
{
    void* r = realloc(p, size);
    if (r == nullptr || reinterpret_cast<uintptr_t>(r) % alignment == 0)
        return r;
    void* n = MallocOnlyAllocate(size, alignment);
    if (n == nullptr)
    {
        free(r);
        return nullptr;
    }
    memcpy(n, r, size);
    free(r);
    return n;
}

void* MemoryManager::AllocateSlow(size_t size, size_t alignment, MemLabelId label, int options, const char* file, int line)
{
    // A second pass happens only when kMemTempAlloc turns into kMemTempOverflow, and that label
    // leaves the loop in each branch, so there are at most two passes.
    for (;;)
    {
        if (size == 0)
            size = 1;
        const bool mayFail = (options & kAllocateOptionReturnNullIfOutOfMemory) != 0;
        if (__builtin_expect(SizeOverflows(size, alignment), 0))
        {
            LogPlain("Overflow in memory allocator.", mayFail ? kScriptingWarning : (kError | kFatal));
            return nullptr;
        }
        const size_t a = AlignTo16Multiple(alignment);
        if (m_MallocOnly)
        {
            void* p = MallocOnlyAllocate(size, a);
            if (p == nullptr && !mayFail)
                ReportOutOfMemory(size, a, label, line, file);
            return p;
        }
        // The label plays no part while the manager is inactive. This also serves requests made
        // while InitializeAllocators is still building the set, since m_Active is stored last.
        if (!m_Active.load(std::memory_order_relaxed))
            return m_Bootstrap->Allocate(size, static_cast<int>(a));
        if (label.identifier == kMemTempAlloc.identifier)
        {
            if (TLSAllocator<StackAllocator>* temp = m_ThreadTemp.load(std::memory_order_relaxed))
                if (void* p = temp->Allocate(size, static_cast<int>(a)))
                    return p;
            // The thread's stack could not serve the request, so it is retried as an ordinary one
            // under the overflow label. The alignment is already rounded, and rounding it again
            // changes nothing.
            label = kMemTempOverflow;
            alignment = a;
            continue;
        }
        BaseAllocator* allocator = GetAllocator(label);
        void* p = allocator != nullptr ? allocator->Allocate(size, static_cast<int>(a)) : nullptr;
        if (p == nullptr && !mayFail)
            ReportOutOfMemory(size, a, label, line, file);
        return p;
    }
}

// Asks the allocators one after another, so the cost grows with their number; it is meant as the
// fallback when the label does not lead to the owner. Retired allocators come last and matter for
// blocks that outlive the main thread's clean-up.
BaseAllocator* MemoryManager::FindOwner(const void* p) const
{
    if (p == nullptr)
        return nullptr;
    const int count = m_AllocatorCount.load(std::memory_order_relaxed);
    for (int i = 0; i < count; ++i)
        if (m_Allocators[i]->IsAssigned() && m_Allocators[i]->Contains(p))
            return m_Allocators[i];
    if (m_Bootstrap->Contains(p))
        return m_Bootstrap;
    {
        // A custom allocator's Contains runs while m_Lock is held. The mutex is not recursive, so
        // Contains must not lead back to GetCustomAllocator or to this search.
        std::lock_guard<std::mutex> lock(m_Lock);
        for (uint64_t value : m_CustomLabels)
            if (value > kCustomFreeLimit && reinterpret_cast<BaseAllocator*>(value)->Contains(p))
                return reinterpret_cast<BaseAllocator*>(value);
    }
    if (TLSAllocator<StackAllocator>* temp = m_ThreadTemp.load(std::memory_order_relaxed))
        if (temp->Contains(p))
            return temp;
    for (int i = 0; i < m_RetiredCount; ++i)
        if (m_Retired[i]->Contains(p))
            return m_Retired[i];
    return nullptr;
}

// When no owner is found, an active manager hands the pointer to the system heap, while an
// inactive one leaves it alone.
void MemoryManager::FreeByOwnerSearch(void* p)
{
    if (BaseAllocator* owner = FindOwner(p))
        owner->Deallocate(p);
    else if (IsActive())
        free(p);
}

void MemoryManager::DeallocateSlow(void* p, MemLabelId label)
{
    if (p == nullptr)
        return;
    // Malloc-only blocks are entered in no registry, so they go straight to free without an
    // ownership test.
    if (m_MallocOnly)
    {
        free(p);
        return;
    }
    if (!m_Active.load(std::memory_order_relaxed))
    {
        FreeByOwnerSearch(p);
        return;
    }
    if (label.identifier == kMemTempAlloc.identifier)
    {
        TLSAllocator<StackAllocator>* temp = m_ThreadTemp.load(std::memory_order_relaxed);
        if (temp != nullptr && temp->TryDeallocate(p))
            return;
        // Mirrors the fallback in AllocateSlow: a temporary block that is not on this thread's
        // stack was probably served under the overflow label.
        label = kMemTempOverflow;
    }
    // Every label, temporary ones included, checks ownership first: a block
    // freed under the wrong label then still reaches its owner.
    BaseAllocator* allocator = GetAllocator(label);
    if (allocator == nullptr || !allocator->TryDeallocate(p))
        FreeByOwnerSearch(p);
}

// Needed when the label leads to a different allocator than the one holding the block, as when a
// kMemTexture block is reallocated under kMemShader. The new block is obtained before the old one
// is freed, so a failure leaves p untouched. Shrinking from 100 bytes to 40 copies 40.
void* MemoryManager::MoveAcrossAllocators(void* p, size_t size, size_t alignment, MemLabelId label, int options, const char* file, int line)
{
    BaseAllocator* owner = FindOwner(p);
    if (owner == nullptr)
    {
        ErrorStringMsg("Reallocating a pointer that no allocator owns (label %s)", GetMemLabelName(label));
        return nullptr;
    }
    void* n = Allocate(size, alignment, label, options, file, line);
    if (n == nullptr)
        return nullptr;
    const size_t old = owner->GetPtrSize(p);
    memcpy(n, p, old < size ? old : size);
    owner->Deallocate(p);
    return n;
}

// Null p allocates and size 0 frees, so a null result after size 0 is not a failure. The loop
// repeats only to switch a temporary label to kMemTempOverflow, which cannot switch again.
void* MemoryManager::Reallocate(void* p, size_t size, size_t alignment, MemLabelId label, int options, const char* file, int line)
{
    for (;;)
    {
        if (p == nullptr)
            return Allocate(size, alignment, label, options, file, line);
        if (size == 0)
        {
            Deallocate(p, label);
            return nullptr;
        }
        const bool mayFail = (options & kAllocateOptionReturnNullIfOutOfMemory) != 0;
        if (SizeOverflows(size, alignment))
        {
            LogPlain("Overflow in memory allocator.", mayFail ? kScriptingWarning : (kError | kFatal));
            return nullptr;
        }
        const size_t a = AlignTo16Multiple(alignment);
        if (m_MallocOnly)
        {
            void* r = MallocOnlyReallocate(p, size, a);
            if (r == nullptr && !mayFail)
                ReportOutOfMemory(size, a, label, line, file);
            return r;
        }
        if (!m_Active.load(std::memory_order_relaxed))
        {
            // While inactive, the bootstrap allocator resizes its own blocks in place of the
            // label's allocator. A pointer without an owner gives null and is not freed.
            if (m_Bootstrap->Contains(p))
                return m_Bootstrap->Reallocate(p, size, static_cast<int>(a));
            // A block of an allocator retired at clean-up moves to the heap.
            BaseAllocator* owner = FindOwner(p);
            if (owner == nullptr)
                return nullptr;
            void* n = m_Bootstrap->Allocate(size, static_cast<int>(a));
            if (n == nullptr)
                return nullptr;
            const size_t old = owner->GetPtrSize(p);
            memcpy(n, p, old < size ? old : size);
            owner->Deallocate(p);
            return n;
        }
        if (label.identifier == kMemTempAlloc.identifier)
        {
            TLSAllocator<StackAllocator>* temp = m_ThreadTemp.load(std::memory_order_relaxed);
            if (temp != nullptr)
                if (void* r = temp->Reallocate(p, size, static_cast<int>(a)))
                    return r;
            label = kMemTempOverflow;
            alignment = a;
            continue;
        }
        BaseAllocator* allocator = GetAllocator(label);
        if (allocator == nullptr || !allocator->Contains(p))
            return MoveAcrossAllocators(p, size, a, label, options, file, line);
        if (void* r = allocator->Reallocate(p, size, static_cast<int>(a)))
            return r;
        const bool temporary = label.identifier >= 0 && label.identifier <= 4;
        if (temporary && label.identifier != kMemTempOverflow.identifier)
        {
            // A full temporary allocator is no reason to fail. On the next pass the overflow
            // label's allocator does not hold p, so MoveAcrossAllocators copies the block out of
            // the temporary one.
            label = kMemTempOverflow;
            alignment = a;
            continue;
        }
        if (!mayFail)
            ReportOutOfMemory(size, a, label, line, file);
        return nullptr;
    }
}

// Order matters to the callers: FindOwner searches from the front, and ThreadCleanup expects the
// thread temporary allocator in the last place.
void MemoryManager::RegisterAllocator(BaseAllocator* allocator)
{
    const int count = m_AllocatorCount.load(std::memory_order_relaxed);
    if (count >= kMaxAllocators)
        __builtin_trap();
    m_Allocators[count] = allocator;
    m_AllocatorCount.store(count + 1, std::memory_order_release);
}

// Lays down a base route that later assignments override, so it must run before any label gets its
// own allocator. Remaps stay as they are.
void MemoryManager::PointAllLabelsAt(BaseAllocator* allocator)
{
    for (auto& entry : m_Labels)
        entry.allocator = allocator;
}

void MemoryManager::InitializeAllocators()
{
    if (memory_detail::g_Manager.load(std::memory_order_acquire) == this && ProcessBootstrapOnly())
        LogPlain("This process starts the engine's allocators under ZERUZ_MEMORY_ROUTING=bootstrap, which is for processes that never start them.",
                 kError | kFatal);
    char value[64] = {};
    DefaultAllocator* defaultFast = nullptr;
    if (m_CommandLineQuery != nullptr && m_CommandLineQuery("debugallocator", value, sizeof(value)))
    {
        auto* debug = new (PlaceInArena(sizeof(DebugAllocator))) DebugAllocator("ALLOC_DEBUG");
        // A value starting with 0 or 1 selects that mode; anything else, an empty value included,
        // selects 2.
        debug->SetProtectionMode(value[0] == '0' ? 0 : (value[0] == '1' ? 1 : 2));
        RegisterAllocator(debug);
        PointAllLabelsAt(debug);
        m_DebugForAll = true;
    }
    else if (!m_DebugForAll)
    {
        auto* def = new (PlaceInArena(sizeof(DefaultAllocator))) DefaultAllocator("ALLOC_DEFAULT");
        RegisterAllocator(def);
        PointAllLabelsAt(def);
        // Left null under malloc-only routing, so that no direct route is published and the entry
        // points go through the manager, where m_MallocOnly is tested.
        defaultFast = m_MallocOnly ? nullptr : def;

        const int blockSize = TempJobBlockSize(GetPhysicalMemoryMBForMemoryManager());
        auto* job = new (PlaceInArena(sizeof(ThreadsafeLinearAllocator))) ThreadsafeLinearAllocator(blockSize, 64, true, "ALLOC_TEMP_JOB", this);
        RegisterAllocator(job);
        m_Labels[kMemTempJobAlloc.identifier].allocator = job;

        auto* background = new (PlaceInArena(sizeof(ThreadsafeLinearAllocator))) ThreadsafeLinearAllocator(blockSize, 64, false, "ALLOC_TEMP_BACKGROUND_JOB", this);
        RegisterAllocator(background);
        m_Labels[kMemTempBackgroundJobAlloc.identifier].allocator = background;

        auto* newDelete = new (PlaceInArena(sizeof(IphoneNewLabelAllocator))) IphoneNewLabelAllocator("IOS new_delete");
        RegisterAllocator(newDelete);
        m_Labels[kMemNewDelete.identifier].allocator = newDelete;

        auto* gameObject = new (PlaceInArena(sizeof(DefaultAllocator))) DefaultAllocator("ALLOC_GAMEOBJECT");
        RegisterAllocator(gameObject);
        m_Labels[kMemBaseObject.identifier].allocator = gameObject;

        auto* gfx = new (PlaceInArena(sizeof(DefaultAllocator))) DefaultAllocator("ALLOC_GFX");
        RegisterAllocator(gfx);
        for (MemLabelId l : {kMemDynamicGeometry, kMemVertexData, kMemImmediateGeometry, kMemGeometry, kMemBatchedGeometry, kMemTexture})
            m_Labels[l.identifier].allocator = gfx;

        m_Labels[kMemBootstrap.identifier].allocator = m_Bootstrap;
    }

    // Built with either allocator set and registered last, because ThreadCleanup destroys it only
    // if it finds it at the end of the list.
    auto* temp = new (PlaceInArena(sizeof(TLSAllocator<StackAllocator>))) TLSAllocator<StackAllocator>("ALLOC_TEMP_THREAD", this);
    m_Labels[kMemTempAlloc.identifier].allocator = temp;
    m_Labels[kMemTempAlloc.identifier].remap = kMemTempJobAlloc.identifier;
    m_ThreadTemp.store(temp, std::memory_order_release);
    RegisterAllocator(temp);

    m_MainThreadInitialized = true;
    // Published after the label table is complete, for the process's
    // manager only (the entry points serve no other).  Temporary labels
    // (0 to 4) keep their own routing.
    if (defaultFast != nullptr && memory_detail::g_Manager.load(std::memory_order_acquire) == this)
        for (int id = 5; id < kMemLabelCount; ++id)
            if (m_Labels[id].allocator == defaultFast)
                g_DefaultRoutes[id].store(defaultFast, std::memory_order_release);
    // Stored last: this switch takes requests away from the bootstrap allocator, so the label
    // table and the allocators must be complete by then.
    m_Active.store(true, std::memory_order_release);
}

// The calling thread becomes the main thread. Its id is stored before the flag that makes
// IsMainThread read it, and only then can ThreadInitialize recognise the thread and build the
// allocators. Later calls return early.
void MemoryManager::InitializeMainThread()
{
    if (m_MainThreadInitialized)
        return;
    m_MainThread.store(pthread_self(), std::memory_order_relaxed);
    m_HasMainThread.store(true, std::memory_order_release);
    ThreadInitialize(kMainThreadStackSize);
}

void MemoryManager::ThreadInitialize(size_t stackSize)
{
    const bool mainThread = IsMainThread();
    if (mainThread && !m_MainThreadInitialized)
        InitializeAllocators();
    // With the debug allocator serving the labels, threads get no temporary stack.
    if (m_DebugForAll)
        return;
    TLSAllocator<StackAllocator>* temp = m_ThreadTemp.load(std::memory_order_acquire);
    if (temp == nullptr || temp->Current() != nullptr)
        return;
    // The size and alignment must suit StackAllocator, which is built in this memory. A thread
    // that already has a stack has returned above, so repeated calls do not replace it.
    void* memory = Allocate(256, 64, kMemManager, kAllocateOptionNone, __FILE__, __LINE__);
    if (memory == nullptr)
        return;
    auto* stack = new (memory) StackAllocator(stackSize, mainThread ? kMemTempJobAlloc : kMemTempOverflow, "ALLOC_TEMP_THREAD", this);
    temp->ThreadInitialize(stack);
}

// Any thread calls this to release its own share in each allocator; on the main thread it also
// shuts the routing down. m_MainThreadInitialized stays set, so a later InitializeMainThread does
// not build the allocators again.
void MemoryManager::ThreadCleanup()
{
    const int count = m_AllocatorCount.load(std::memory_order_relaxed);
    for (int i = 0; i < count; ++i)
        m_Allocators[i]->ThreadCleanup();
    if (!IsMainThread() || !IsActive())
        return;

    TLSAllocator<StackAllocator>* temp = m_ThreadTemp.exchange(nullptr, std::memory_order_acq_rel);
    // The direct routes are withdrawn before the allocators are retired, so that the entry points
    // fall back to the manager. It then finds the owner of older blocks through m_Retired.
    if (memory_detail::g_Manager.load(std::memory_order_acquire) == this)
        for (auto& route : g_DefaultRoutes)
            route.store(nullptr, std::memory_order_release);
    m_Active.store(false, std::memory_order_release);
    // Routing goes back to the bootstrap allocator.  The thread temporary
    // allocator is destroyed (its stacks end with their threads); the others
    // are retired in reverse order and stay able to free their own blocks.
    int remaining = count;
    if (temp != nullptr && remaining > 0 && m_Allocators[remaining - 1] == temp)
    {
        m_AllocatorCount.store(--remaining, std::memory_order_release);
        m_Allocators[remaining] = nullptr;
        temp->~TLSAllocator<StackAllocator>();
    }
    for (int i = remaining - 1; i >= 0; --i)
        m_Retired[m_RetiredCount++] = m_Allocators[i];
    for (int i = 0; i < remaining; ++i)
        m_Allocators[i] = nullptr;
    m_AllocatorCount.store(0, std::memory_order_release);
    m_DebugForAll = false;
    for (auto& entry : m_Labels)
        entry = {m_Bootstrap, 0};
}

void MemoryManager::FrameMaintenance(bool cleanup)
{
    const int count = m_AllocatorCount.load(std::memory_order_relaxed);
    for (int i = 0; i < count; ++i)
    {
        // Reading the statistics once a frame keeps the peaks current.
        m_Allocators[i]->GetPeakAllocatedMemorySize();
        m_Allocators[i]->FrameMaintenance(cleanup);
    }
}

void MemoryManager::ThreadFrameMaintenance()
{
    if (TLSAllocator<StackAllocator>* temp = m_ThreadTemp.load(std::memory_order_relaxed))
        temp->FrameMaintenance(false);
}

// Builds the report in a 32 KiB temporary block, or in 512 bytes on the stack if that fails. The
// block is requested with the null-on-failure option, because a normal request that failed would
// call this method again without end.
void MemoryManager::ReportOutOfMemory(size_t size, size_t alignment, MemLabelId label, int line, const char* file)
{
    static constexpr size_t kLargeBuffer = 32768;
    static constexpr char kShortText[] = "Could not allocate memory: System out of memory!\n";
    char stackBuffer[512];
    char* buffer = static_cast<char*>(Allocate(kLargeBuffer, 16, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    const bool large = buffer != nullptr;
    const size_t capacity = large ? kLargeBuffer : sizeof(stackBuffer);
    if (!large)
        buffer = stackBuffer;

    const int written = snprintf(buffer, capacity,
        "Could not allocate memory: System out of memory!\nTrying to allocate: %zuB with %zu alignment. MemoryLabel: %s\nAllocation happened at: Line:%d in %s\n",
        size, alignment, GetMemLabelName(label), line, file != nullptr ? file : "");
    // snprintf returns the length the full text needs without its terminator, so 512 for the
    // 512-byte buffer already means a cut text. The fixed short message is used then.
    if (written < 0 || static_cast<size_t>(written) >= capacity)
    {
        PrintConsole("%s", kShortText);
        LogPlain(kShortText, kReportBug | kFatal | kError);
    }
    else
    {
        size_t used = static_cast<size_t>(written);
        static constexpr char kHeading[] = "Memory overview\n\n";
        if (large && capacity - used >= sizeof(kHeading))
        {
            memcpy(buffer + used, kHeading, sizeof(kHeading));
            // The count stops before the terminator, so the next line overwrites it and the text
            // stays one string.
            used += sizeof(kHeading) - 1;
            const int count = m_AllocatorCount.load(std::memory_order_relaxed);
            for (int i = 0; i < count; ++i)
            {
                BaseAllocator* a = m_Allocators[i];
                char lineText[256];
                const int n = snprintf(lineText, sizeof(lineText), "[ %s ] used: %zuB | peak: %zuB | reserved: %zuB \n", a->GetName(),
                    static_cast<size_t>(a->GetAllocatedMemorySize()), static_cast<size_t>(a->GetPeakAllocatedMemorySize()), static_cast<size_t>(a->GetReservedMemorySize()));
                // A line of 256 characters or more was cut by its buffer and is left out; the
                // remaining allocators are still listed.
                if (n < 0 || n > 255)
                    continue;
                if (used + static_cast<size_t>(n) + 1 > capacity)
                    break;
                memcpy(buffer + used, lineText, static_cast<size_t>(n) + 1);
                used += static_cast<size_t>(n);
            }
        }
        // The text holds file paths and allocator names, so it is passed as an argument and not as
        // the format.
        PrintConsole("%s", buffer);
        LogPlain(buffer, kReportBug | kFatal | kError);
    }
    if (large)
        Deallocate(buffer, kMemTempAlloc);
}

// The labelled entry points of the whole engine.  A label routed to the
// default allocator (most of them) goes straight to its inline fast path;
// everything else takes the manager's general routing.
namespace
{
DefaultAllocator* DefaultRoute(MemLabelId label)
{
    // The unsigned cast lets one comparison reject both ends: -1 becomes 4294967295 and fails like
    // a custom label.
    if (static_cast<uint32_t>(label.identifier) >= static_cast<uint32_t>(kMemLabelCount))
        return nullptr;
    return g_DefaultRoutes[label.identifier].load(std::memory_order_acquire);
}

inline void* EntryAllocate(size_t size, size_t alignment, MemLabelId label, int options, const char* file, int line)
{
    DefaultAllocator* def = DefaultRoute(label);
    // A size of 0 wraps to the largest value in size - 1 and fails the test, so the manager
    // handles it and turns it into one byte. A size of exactly 2^46 still passes. Before
    // initialisation the route is null and the general path is taken.
    if (__builtin_expect(def != nullptr && alignment <= 16 && size - 1 < kFastSizeLimit, 1))
    {
        void* p = def->AllocateBlock16(size);
        if (__builtin_expect(p != nullptr, 1) || (options & kAllocateOptionReturnNullIfOutOfMemory) != 0)
            return p;
        GetMemoryManager().ReportOutOfMemory(size, 16, label, line, file);
        return nullptr;
    }
    return GetMemoryManager().Allocate(size, alignment, label, options, file, line);
}

inline void EntryDeallocate(void* p, MemLabelId label)
{
    DefaultAllocator* def = DefaultRoute(label);
    // A refusal leaves the block untouched, so the manager can still search for its owner.
    if (__builtin_expect(def != nullptr, 1) && def->TryDeallocateBlock(p))
        return;
    // Null, another label, or a block of another allocator freed under this
    // label.
    GetMemoryManager().Deallocate(p, label);
}
}

void* MallocWithLabel(size_t size, size_t alignment, MemLabelId label, int options, const char* file, int line)
{
    return EntryAllocate(size, alignment, label, options, file, line);
}

void* ReallocWithLabel(void* ptr, size_t size, size_t alignment, MemLabelId label, int options, const char* file, int line)
{
    // There is no direct route here: the manager has to compare the block's present owner with the
    // label's allocator first.
    return GetMemoryManager().Reallocate(ptr, size, alignment, label, options, file, line);
}

void FreeWithLabel(void* ptr, MemLabelId label)
{
    EntryDeallocate(ptr, label);
}

void* NewWithLabel(size_t size, MemLabelId label, size_t alignment, const char* file, int line)
{
    // Running out of memory is reported and then gives null; no exception is thrown here.
    return EntryAllocate(size, alignment, label, kAllocateOptionNone, file, line);
}

void* NewWithLabelPtrOnly(size_t size, MemLabelId label, size_t alignment, const char* file, int line)
{
    return EntryAllocate(size, alignment, label, kAllocateOptionNone, file, line);
}

void DeleteWithLabel(void* ptr, MemLabelId label) noexcept
{
    EntryDeallocate(ptr, label);
}
