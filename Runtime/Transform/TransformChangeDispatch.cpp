/*
 * Tracks transform changes for registered systems through two dispatchers that share the per-slot
 * interest arrays of TransformHierarchy. The change dispatcher is deferred: a hierarchy with
 * changed bits is queued, and a later sweep hands the changed slots to a callback and clears the
 * bits of the systems asked for. The hierarchy dispatcher is immediate: it walks part of a tree
 * and calls each interested system on the calling thread. A system registers first, and the index
 * it gets is its bit position in the masks. Both dispatchers are created and destroyed through a
 * static initializer record.
 */
#include "Runtime/Transform/TransformChangeDispatch.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "Runtime/BaseClasses/RuntimeTypeRegistry.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/JobBatcher.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/StaticInitializer.h"

namespace
{
// Both pointers are null before CreateTransformDispatchers and again after
// DestroyTransformDispatchers, so users of the getters must be ready for null.
TransformChangeDispatch* s_ChangeDispatch = nullptr;
TransformHierarchyChangeDispatch* s_HierarchyDispatch = nullptr;

// The type interest tables are keyed by runtimeTypeIndex, so a registration for one type has to be
// spread over an entry per collected type. Appends to out without clearing it.
void CollectConcreteIndices(const RuntimeTypeRecord* type, std::vector<uint32_t>& out)
{
    std::vector<const RuntimeTypeRecord*> types;
    CollectDerivedTypes(type, types, 1);
    for (const RuntimeTypeRecord* t : types)
        out.push_back(t->runtimeTypeIndex);
}

void CreateDispatchersRecord(void*)
{
    CreateTransformDispatchers();
}
void DestroyDispatchersRecord(void*)
{
    DestroyTransformDispatchers();
}
// Constructing the static instance below hands both functions to the initializer registry; the
// dispatchers themselves are not created at that point. The record is a member of a static object,
// so its address stays valid after the constructor returns.
struct DispatchersStartup
{
    DispatchersStartup() { RegisterStaticInitializer(&record, &CreateDispatchersRecord, &DestroyDispatchersRecord, -2, nullptr); }
    StaticInitializer record;
};
DispatchersStartup s_DispatchersStartup;
}

// ---------------------------------------------------------------------------
// Change dispatch

TransformChangeDispatch::TransformChangeDispatch() = default;

// Takes the lowest free bit, so an index given back by UnregisterSystem can be handed out again to
// another system. The kinds argument has one bit per change kind: with kinds 0b101 the system's
// bit goes into m_KindMasks[0] and m_KindMasks[2]. Returns -1 when no bit is free.
int TransformChangeDispatch::RegisterSystem(const char* name, uint32_t kinds)
{
    for (int i = 0; i < kMaxSystems; ++i)
    {
        const uint64_t bit = 1ull << i;
        if (m_RegisteredSystems & bit)
            continue;
        m_RegisteredSystems |= bit;
        m_Names[i] = name != nullptr ? name : "";
        for (int k = 0; k < static_cast<int>(kTransformChangeKindCount); ++k)
            if (kinds & (1u << k))
                m_KindMasks[k] |= bit;
        return i;
    }
    ErrorStringMsg("Only up to %d systems are supported in TransformChangeDispatch", kMaxSystems);
    return -1;
}

// Registers as usual, then records the system's bit under the collected type indices, where
// GetTypeInterest finds it. A failed registration leaves the type table untouched.
int TransformChangeDispatch::RegisterSystemForType(const char* name, const RuntimeTypeRecord* type, uint32_t kinds)
{
    const int index = RegisterSystem(name, kinds);
    if (index < 0)
        return index;
    const uint64_t bit = 1ull << index;
    m_TypeInterestSystems |= bit;
    std::vector<uint32_t> indices;
    CollectConcreteIndices(type, indices);
    for (uint32_t t : indices)
        m_TypeInterest[t] |= bit;
    return index;
}

// Sets the caller's index to -1 on every path, so a second call with the same variable does
// nothing. An index out of range is accepted and only reset.
void TransformChangeDispatch::UnregisterSystem(int& index)
{
    if (index < 0 || index >= kMaxSystems)
    {
        index = -1;
        return;
    }
    const uint64_t bit = 1ull << index;
    m_Names[index].clear();
    m_RegisteredSystems &= ~bit;
    m_PendingSystems &= ~bit;
    for (uint64_t& k : m_KindMasks)
        k &= ~bit;
    // The type table is walked only for systems that registered through a type. Entries stay in
    // the map with the bit removed, and may hold zero.
    if (m_TypeInterestSystems & bit)
    {
        for (auto& entry : m_TypeInterest)
            entry.second &= ~bit;
        m_TypeInterestSystems &= ~bit;
    }
    if (m_HasChangedSystemMask == bit)
        m_HasChangedSystemMask = 0;
    index = -1;
}

// A hierarchy carries its own copies of the kind masks. They do not follow m_KindMasks by
// themselves, so a registration made after this call is not reflected in them until they are
// copied again.
void TransformChangeDispatch::CopyKindMasks(TransformHierarchy* h) const
{
    h->selfInterestMask = m_KindMasks[kTransformChangeSelf];
    h->positionInterestMask = m_KindMasks[kTransformChangePosition];
    h->rotationInterestMask = m_KindMasks[kTransformChangeRotation];
    h->scaleInterestMask = m_KindMasks[kTransformChangeScale];
}

// The system index must be a registered one, because a shift by -1 is undefined. The kind masks
// are refreshed here as well.
void TransformChangeDispatch::SetSystemInterested(TransformAccess access, int system, bool interested)
{
    TransformHierarchy* h = access.hierarchy;
    CopyKindMasks(h);
    const uint64_t bit = 1ull << system;
    if (interested)
    {
        h->interest[access.index] |= bit;
        // Only ever widened here: removing interest leaves combinedInterest as it was, since other
        // slots may still need the bit. Treat it as an upper bound on the slots' interest, not as
        // their exact union.
        h->combinedInterest |= bit;
    }
    else
    {
        h->interest[access.index] &= ~bit;
        // Drops a change not yet delivered, so a later sweep does not report this slot to a system
        // that has stopped listening.
        h->changed[access.index] &= ~bit;
    }
}

bool TransformChangeDispatch::IsSystemInterested(TransformAccess access, int system) const
{
    return (access.hierarchy->interest[access.index] >> system) & 1u;
}

// Unites the systems of several kinds. If kind 0 has mask 0b0011 and kind 1 has 0b0110, asking for
// both gives 0b0111; kinds 0 gives 0.
uint64_t TransformChangeDispatch::GetSystemsForKinds(uint32_t kinds) const
{
    uint64_t r = 0;
    for (int k = 0; k < static_cast<int>(kTransformChangeKindCount); ++k)
        if (kinds & (1u << k))
            r |= m_KindMasks[k];
    return r;
}

uint64_t TransformChangeDispatch::GetTypeInterest(uint32_t runtimeTypeIndex) const
{
    // Uses find rather than operator[], which would insert an entry for each type asked about and
    // cannot be used in a const method.
    auto it = m_TypeInterest.find(runtimeTypeIndex);
    return it != m_TypeInterest.end() ? it->second : 0;
}

// May be called repeatedly for one hierarchy. The pending mask takes in new bits each time, while
// the hierarchy is added to the queue once, with queueIndex as the marker: negative means not
// queued, otherwise it is the position in m_Queue.
void TransformChangeDispatch::QueueHierarchy(TransformHierarchy* h)
{
    m_PendingSystems |= h->combinedChanged;
    // Bits in m_HasChangedSystemMask do not put a hierarchy in the queue on their own; some other
    // system must have a change as well.
    if (h->queueIndex < 0 && (h->combinedChanged & ~m_HasChangedSystemMask) != 0)
    {
        h->queueIndex = static_cast<int32_t>(m_Queue.size());
        m_Queue.push_back(h);
    }
}

// Removes in constant time by moving the last entry into the gap, so queue order is not kept.
// Removing B from [A, B, C] gives [A, C], with C's queueIndex now 1.
void TransformChangeDispatch::RemoveHierarchyFromQueue(TransformHierarchy* h)
{
    const int32_t i = h->queueIndex;
    if (i < 0)
        return;
    TransformHierarchy* lastHierarchy = m_Queue.back();
    m_Queue[i] = lastHierarchy;
    lastHierarchy->queueIndex = i;
    m_Queue.pop_back();
    // Must come last: when h is itself the last entry, the lines above have just written its old
    // position back into queueIndex.
    h->queueIndex = -1;
}

// Collects the slots changed for the given systems and clears those bits, leaving the bits of
// other systems in place. The batch belongs to the caller and may already hold slots of earlier
// hierarchies; it is delivered here only when full, so the caller must flush the rest. Returns
// whether other systems still have changes, which decides if the hierarchy stays queued.
bool TransformChangeDispatch::SweepHierarchy(TransformHierarchy* h, uint64_t systems, TransformChangedCallback callback, void* userData,
    unsigned jobIndex, TransformAccess* batch, uint64_t* bits, unsigned& batchCount)
{
    const uint64_t c = h->combinedChanged & ~m_HasChangedSystemMask;
    if (c & systems)
    {
        uint64_t* changed = h->changed;
        const int32_t* next = h->next;
        // Follows the next links from slot 0, the root, until a negative link ends the chain, so
        // slots are visited in hierarchy order rather than in array order.
        for (int32_t slot = 0; slot >= 0; slot = next[slot])
        {
            const uint64_t hit = changed[slot] & systems;
            if (hit == 0)
                continue;
            // Cleared before the callback can run, so the receiver learns which systems were hit
            // from the bits array, not from the hierarchy.
            changed[slot] &= ~systems;
            batch[batchCount] = TransformAccess{h, static_cast<uint32_t>(slot)};
            bits[batchCount] = hit;
            if (++batchCount == kTransformChangedBatchSize)
            {
                callback(userData, jobIndex, batch, bits, batchCount);
                batchCount = 0;
            }
        }
        h->combinedChanged = c & ~systems;
    }
    // With c = 0b110 and systems = 0b010, bit 1 has been delivered and 0b100 remains, so the
    // result is true.
    return (c & ~systems) != 0;
}

namespace
{
// Work order for one range of the queue. Ranges do not overlap, so jobs write to the shared queue
// array without locking. The kept field is the result: how many hierarchies at the start of the
// range are still queued.
struct SweepJob
{
    TransformChangeDispatch* dispatch;
    TransformHierarchy** queue;
    uint64_t systems;
    TransformChangedCallback callback;
    void* userData;
    unsigned jobIndex;
    uint32_t start;
    uint32_t count;
    uint32_t kept;
};

void RunSweepJob(void* data)
{
    SweepJob* job = static_cast<SweepJob*>(data);
    TransformAccess batch[kTransformChangedBatchSize];
    uint64_t bits[kTransformChangedBatchSize];
    unsigned batchCount = 0;
    uint32_t kept = 0;
    TransformHierarchy** range = job->queue + job->start;
    for (uint32_t i = 0; i < job->count; ++i)
    {
        TransformHierarchy* h = range[i];
        // A hierarchy's own pending job must finish before it is swept.  The
        // range's job waits here rather than the calling thread collecting
        // every fence up front: that walk touched each queued hierarchy once
        // more, serially, and cost as much as the sweep itself.
        WaitForHierarchyFence(h);
        // Packs the hierarchies that stay queued at the front of this range. Since kept never
        // exceeds i, the write cannot overwrite an entry not yet read.
        if (job->dispatch->SweepHierarchy(h, job->systems, job->callback, job->userData, job->jobIndex, batch, bits, batchCount))
            range[kept++] = h;
        else
            h->queueIndex = -1;
    }
    // Delivers the last, partly filled batch, which SweepHierarchy leaves behind.
    if (batchCount > 0)
        job->callback(job->userData, job->jobIndex, batch, bits, batchCount);
    job->kept = kept;
}

void RunSweepRange(void* data, unsigned index)
{
    RunSweepJob(static_cast<SweepJob*>(data) + index);
}
}

// Sweeps the whole queue and returns only after every range is done. With a job queue the callback
// can run on several threads at once, so shared user data needs atomics or a separate place per
// jobIndex. The optional finished callback runs once on the calling thread, also when there was
// nothing to sweep.
void TransformChangeDispatch::FindChangedTransforms(uint64_t systems, TransformChangedCallback callback, void* userData, TransformChangedFinished finished)
{
    if ((m_PendingSystems & systems) == 0 || m_Queue.empty())
    {
        if (finished != nullptr)
            finished(userData);
        return;
    }
    BlockRange ranges[kMaxBlockRanges];
    const bool threaded = JobQueueExists();
    const int rangeCount = threaded ? SplitIntoBlockRanges(ranges, static_cast<int>(m_Queue.size()), 1)
                                    : FillBlockRanges(ranges, static_cast<int>(m_Queue.size()), 1);
    // Lives on this stack frame while other threads use it, which is why the wait below must
    // complete before the method goes on.
    SweepJob jobs[kMaxBlockRanges];
    for (int r = 0; r < rangeCount; ++r)
        jobs[r] = SweepJob{this, m_Queue.data(), systems, callback, userData, static_cast<unsigned>(r),
            static_cast<uint32_t>(ranges[r].startIndex), static_cast<uint32_t>(ranges[r].rangeSize), 0};

    // Only the swept systems stop being pending; the other bits still let their own sweeps past
    // the early return above.
    m_PendingSystems &= ~systems;
    if (threaded)
    {
        // One group of range jobs; the calling thread runs ranges too while
        // it waits.
        JobWaitHandle handle;
        ScheduleJobForEach(handle, &RunSweepRange, jobs, static_cast<unsigned>(rangeCount), nullptr, kJobScheduleImmediate);
        WaitForJobAndClear(handle);
    }
    else
    {
        // Without a job queue the ranges run one after another here, each still passing its own
        // jobIndex to the callback.
        for (int r = 0; r < rangeCount; ++r)
            RunSweepJob(&jobs[r]);
    }

    // Compact the kept hierarchies of every range to the front, in range order.
    uint32_t out = 0;
    // For two ranges of 3 that kept 1 and 2, queue positions 0, 3 and 4 move to 0, 1 and 2. The
    // target never passes the source, so moving in place loses nothing, and queueIndex is
    // rewritten to match.
    for (int r = 0; r < rangeCount; ++r)
    {
        for (uint32_t i = 0; i < jobs[r].kept; ++i)
        {
            TransformHierarchy* h = m_Queue[jobs[r].start + i];
            m_Queue[out] = h;
            h->queueIndex = static_cast<int32_t>(out);
            ++out;
        }
    }
    m_Queue.resize(out);
    if (finished != nullptr)
        finished(userData);
}

// Sizes the output buffers before a sweep by counting every slot of a hierarchy that has a
// matching change. Two such hierarchies with 5 and 3 slots give 8, even if a single transform
// changed.
size_t TransformChangeDispatch::GetChangedUpperBound(uint64_t systems)
{
    size_t bound = 0;
    for (TransformHierarchy* h : m_Queue)
    {
        // Tested before the wait, so a hierarchy none of these systems is interested in does not
        // cost a wait for its fence.
        if ((h->combinedInterest & systems) == 0)
            continue;
        WaitForHierarchyFence(h);
        if (h->combinedChanged & systems)
            bound += h->subtreeCount[0];
    }
    return bound;
}

namespace
{
struct CollectContext
{
    TransformAccess* accesses;
    uint64_t* masks;
    size_t capacity;
    std::atomic<size_t> count{0};
};

void CollectBatch(void* userData, unsigned, const TransformAccess* accesses, const uint64_t* changedMasks, unsigned count)
{
    CollectContext* ctx = static_cast<CollectContext*>(userData);
    // Each batch reserves its own stretch of the output: after a batch of 10, the next one starts
    // at 10. Relaxed order is enough for handing out distinct ranges, and the results are read
    // only after the sweep has been waited for. Batches from different jobs can land in any order.
    const size_t at = ctx->count.fetch_add(count, std::memory_order_relaxed);
    // The bound covers every used slot of every hierarchy with a pending bit.
    if (at + count > ctx->capacity)
    {
        FatalErrorMsg("transform change sweep delivered more than its upper bound");
        return;
    }
    std::memcpy(ctx->accesses + at, accesses, count * sizeof(TransformAccess));
    if (ctx->masks != nullptr)
        std::memcpy(ctx->masks + at, changedMasks, count * sizeof(uint64_t));
}

// Counts delivered batches, not transforms. A batch is never delivered empty, so a non-zero count
// means that something changed.
void CountBatch(void* userData, unsigned, const TransformAccess*, const uint64_t*, unsigned)
{
    static_cast<std::atomic<size_t>*>(userData)->fetch_add(1, std::memory_order_relaxed);
}
}

// Replaces the contents of out with the transforms changed for one system and consumes those
// changes: a second call returns nothing until new changes are queued. A negative system gives
// mask 0, hence a bound of 0 and an empty result.
size_t TransformChangeDispatch::GetChangedTransforms(int system, std::vector<TransformAccess>& out)
{
    std::vector<uint64_t> unused;
    const uint64_t systems = system >= 0 ? (1ull << system) : 0;
    const size_t bound = GetChangedUpperBound(systems);
    out.resize(bound);
    CollectContext ctx;
    ctx.accesses = out.data();
    ctx.masks = nullptr;
    ctx.capacity = bound;
    if (systems != 0)
        FindChangedTransforms(systems, &CollectBatch, &ctx, nullptr);
    // Shrinks from the upper bound to the number actually delivered.
    out.resize(ctx.count.load());
    return out.size();
}

// As GetChangedTransforms, but for several systems in one sweep. Entry i of masks tells which of
// the requested systems the change in entry i of out concerns.
size_t TransformChangeDispatch::GetChangedTransformsWithMasks(uint64_t systems, std::vector<TransformAccess>& out, std::vector<uint64_t>& masks)
{
    const size_t bound = GetChangedUpperBound(systems);
    out.resize(bound);
    masks.resize(bound);
    CollectContext ctx;
    ctx.accesses = out.data();
    ctx.masks = masks.data();
    ctx.capacity = bound;
    FindChangedTransforms(systems, &CollectBatch, &ctx, nullptr);
    out.resize(ctx.count.load());
    masks.resize(out.size());
    return out.size();
}

// Clears the changes of the given systems as it tests for them, so the answer is true once per set
// of changes.
bool TransformChangeDispatch::ConsumeAnyChanged(uint64_t systems)
{
    std::atomic<size_t> batches{0};
    FindChangedTransforms(systems, &CountBatch, &batches, nullptr);
    return batches.load() != 0;
}

// ---------------------------------------------------------------------------
// Hierarchy dispatch

int TransformHierarchyChangeDispatch::RegisterSystem(const char* name, uint32_t interest, HierarchyChangedCallback callback)
{
    AssertMsg(interest != 0, "hierarchy systems register with a non-zero interest");
    for (int i = 0; i < kMaxSystems; ++i)
    {
        // A non-zero interest marks the record as taken, which is why registering with zero is not
        // allowed: the next registration would take over the same record.
        if (m_Systems[i].interest != 0)
            continue;
        m_Systems[i].interest = interest;
        m_Systems[i].callback = callback;
        m_Systems[i].name = name != nullptr ? name : "";
        m_RegisteredSystems |= 1u << i;
        return i;
    }
    ErrorString("TransformHierarchyChangeDispatch only supports up to 31 systems");
    return -1;
}

int TransformHierarchyChangeDispatch::RegisterSystemForType(const char* name, const RuntimeTypeRecord* type, uint32_t interest, HierarchyChangedCallback callback)
{
    const int index = RegisterSystem(name, interest, callback);
    if (index < 0)
        return index;
    const uint32_t bit = 1u << index;
    m_TypeInterestSystems |= bit;
    std::vector<uint32_t> indices;
    CollectConcreteIndices(type, indices);
    for (uint32_t t : indices)
        m_TypeInterest[t] |= bit;
    return index;
}

// Like its counterpart in the change dispatcher, resets the caller's index to -1 on every path, so
// repeated calls do nothing.
void TransformHierarchyChangeDispatch::UnregisterSystem(int& index)
{
    if (index < 0 || index >= kMaxSystems)
    {
        index = -1;
        return;
    }
    const uint32_t bit = 1u << index;
    m_Systems[index] = System();
    m_RegisteredSystems &= ~bit;
    if (m_TypeInterestSystems & bit)
    {
        for (auto& entry : m_TypeInterest)
            entry.second &= ~bit;
        m_TypeInterestSystems &= ~bit;
    }
    index = -1;
}

// Changes only the slot's own mask. This dispatcher keeps no pending changes, so there is none to
// drop when interest ends.
void TransformHierarchyChangeDispatch::SetSystemInterested(TransformAccess access, int system, bool interested)
{
    const uint32_t bit = 1u << system;
    if (interested)
        access.hierarchy->hierarchyInterest[access.index] |= bit;
    else
        access.hierarchy->hierarchyInterest[access.index] &= ~bit;
}

bool TransformHierarchyChangeDispatch::IsSystemInterested(TransformAccess access, int system) const
{
    return (access.hierarchy->hierarchyInterest[access.index] >> system) & 1u;
}

uint32_t TransformHierarchyChangeDispatch::GetTypeInterest(uint32_t runtimeTypeIndex) const
{
    auto it = m_TypeInterest.find(runtimeTypeIndex);
    return it != m_TypeInterest.end() ? it->second : 0;
}

namespace
{
// Collection buffer: on the stack up to 124 entries.
class AccessBuffer
{
public:
    // The first 124 entries go into the inline array. The 125th finds it full, copies those 124 to
    // the heap vector and is appended there, so the entries are always contiguous in one of the
    // two places.
    void Push(TransformAccess a)
    {
        if (m_Count < kInline && m_Heap.empty())
            m_Inline[m_Count] = a;
        else
        {
            if (m_Heap.empty())
                m_Heap.assign(m_Inline, m_Inline + m_Count);
            m_Heap.push_back(a);
        }
        ++m_Count;
    }
    // Emptying the vector also switches back to the inline array, since an empty vector is what
    // marks inline use. The vector keeps its capacity for the next system.
    void Clear()
    {
        m_Count = 0;
        m_Heap.clear();
    }
    const TransformAccess* Data() const { return m_Heap.empty() ? m_Inline : m_Heap.data(); }
    unsigned Count() const { return m_Count; }

private:
    enum { kInline = 124 };
    TransformAccess m_Inline[kInline];
    std::vector<TransformAccess> m_Heap;
    unsigned m_Count = 0;
};
}

// Calls each matching system at most once, with all interested slots of the subtree together,
// starting at index. Accesses point into a buffer that is reused for the next system, so a
// callback must copy what it wants to keep.
void TransformHierarchyChangeDispatch::DispatchSelfAndChildren(TransformHierarchy* h, int32_t index, uint32_t kind)
{
    if (h == nullptr || index < 0 || m_RegisteredSystems == 0)
        return;
    AccessBuffer buffer;
    for (int i = 0; i < kMaxSystems; ++i)
    {
        const System& s = m_Systems[i];
        if ((s.interest & kind) == 0 || s.callback == nullptr)
            continue;
        const uint32_t bit = 1u << i;
        buffer.Clear();
        const uint32_t n = h->subtreeCount[index];
        int32_t slot = index;
        // A subtree is a consecutive run along the next links, so its count is enough to bound the
        // walk. With a count of 3 it visits index and the two slots after it.
        for (uint32_t k = 0; k < n; ++k, slot = h->next[slot])
            if (h->hierarchyInterest[slot] & bit)
                buffer.Push(TransformAccess{h, static_cast<uint32_t>(slot)});
        if (buffer.Count() > 0)
            s.callback(buffer.Data(), buffer.Count());
    }
}

// As DispatchSelfAndChildren, but climbs from index to the root, so accesses arrive child first.
// The root's negative parentIndex ends the walk.
void TransformHierarchyChangeDispatch::DispatchSelfAndParents(TransformHierarchy* h, int32_t index, uint32_t kind)
{
    if (h == nullptr || index < 0 || m_RegisteredSystems == 0)
        return;
    AccessBuffer buffer;
    for (int i = 0; i < kMaxSystems; ++i)
    {
        const System& s = m_Systems[i];
        if ((s.interest & kind) == 0 || s.callback == nullptr)
            continue;
        const uint32_t bit = 1u << i;
        buffer.Clear();
        for (int32_t slot = index; slot >= 0; slot = h->parentIndex[slot])
            if (h->hierarchyInterest[slot] & bit)
                buffer.Push(TransformAccess{h, static_cast<uint32_t>(slot)});
        if (buffer.Count() > 0)
            s.callback(buffer.Data(), buffer.Count());
    }
}

void TransformHierarchyChangeDispatch::DispatchSingle(TransformHierarchy* h, int32_t index, uint32_t kind)
{
    if (h == nullptr || index < 0)
        return;
    // Read once before any callback, so a callback that changes this slot's interest does not
    // affect who else is called in this dispatch.
    const uint32_t interest = h->hierarchyInterest[index];
    for (int i = 0; i < kMaxSystems; ++i)
    {
        const System& s = m_Systems[i];
        if ((interest & (1u << i)) == 0 || (s.interest & kind) == 0 || s.callback == nullptr)
            continue;
        TransformAccess a{h, static_cast<uint32_t>(index)};
        s.callback(&a, 1);
    }
}

// ---------------------------------------------------------------------------

void RegisterNumberedHierarchySystems(const char* nameFormat, uint32_t interest, HierarchyChangedCallback callback, int* systems, int count)
{
    TransformHierarchyChangeDispatch* d = GetTransformHierarchyChangeDispatch();
    for (int k = 0; k < count; ++k)
    {
        char name[128];
        // The format must take exactly one int, the number k: "name%d" gives "name0", "name1" and
        // so on. Names longer than 127 characters are cut.
        snprintf(name, sizeof(name), nameFormat, k);
        // Every entry is written, with -1 where there is no dispatcher or no free record, so the
        // array can be passed to UnregisterHierarchySystems even if registration partly failed.
        systems[k] = d != nullptr ? d->RegisterSystem(name, interest, callback) : -1;
    }
}

void UnregisterHierarchySystems(int* systems, int count)
{
    TransformHierarchyChangeDispatch* d = GetTransformHierarchyChangeDispatch();
    for (int k = 0; k < count; ++k)
    {
        if (d != nullptr)
            d->UnregisterSystem(systems[k]);
        // Needed for the case without a dispatcher, where UnregisterSystem has not reset the
        // index.
        systems[k] = -1;
    }
}

// Creates only what does not exist yet, so a repeated call keeps the current dispatchers and their
// registrations.
void CreateTransformDispatchers()
{
    if (s_ChangeDispatch == nullptr)
        s_ChangeDispatch = new TransformChangeDispatch();
    if (s_HierarchyDispatch == nullptr)
        s_HierarchyDispatch = new TransformHierarchyChangeDispatch();
}

// Nulling the pointers makes a repeated call harmless and lets CreateTransformDispatchers start
// again with empty dispatchers. Indices handed out earlier mean nothing to the new ones.
void DestroyTransformDispatchers()
{
    delete s_ChangeDispatch;
    s_ChangeDispatch = nullptr;
    delete s_HierarchyDispatch;
    s_HierarchyDispatch = nullptr;
}

TransformChangeDispatch* GetTransformChangeDispatch()
{
    return s_ChangeDispatch;
}

TransformHierarchyChangeDispatch* GetTransformHierarchyChangeDispatch()
{
    return s_HierarchyDispatch;
}
