/*
 * Lets jobs fill vertex, index and compute buffers and finishes each write once its job is done. A
 * schedule call gives its fences slots through EnsureSlots, obtains memory, starts the jobs and
 * stores a record in the slot. ReleaseGeometryJobFence, for one fence, or SyncGeometryJobs, for
 * all, then waits and passes the record to CompleteRecord, which unmaps, copies or uploads. The
 * fence map and record table grow under the write side of m_StructureLock, while m_CompletionLock
 * decides who takes over a record. SyncGeometryJobs restarts the slot numbers, so older fences
 * must not be used after it.
 */
#include "Runtime/GfxDevice/GeometryJobs.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Jobs/JobBatcher.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Threads/Thread.h"

namespace
{
LazyStatic<GeometryJobTasks> s_GeometryJobTasks(MemLabelId{25}, "GfxDevice", "GeometryJobTasks");

typedef ReadWriteSpinLock::ReadScope GeometryReadLock;
typedef ReadWriteSpinLock::WriteScope GeometryWriteLock;

// Rounds up to a multiple that need not be a power of two: 100 with step 24 gives 123 / 24 = 5, so
// 120. Step 0 leaves the value alone, which avoids a division by zero for jobs without a stride.
uint32_t RoundUpGeometryOffset(uint32_t value, uint32_t step)
{
    return step == 0 ? value : (value + step - 1) / step * step;
}

bool IsEmptyGeometryFence(GeometryJobFence fence)
{
    return fence == kGeometryJobFenceNone || fence == kGeometryJobFenceReleased;
}

// Records of writes a job fills in memory of its own, put into the buffer at
// completion (on devices that keep one write of a buffer open at a time).
constexpr int32_t kGeometryRecordStagedWrites = 2;

// Header placed directly in front of the staged bytes in one allocation, so a single pointer in
// the record is enough to find the target range, the data and the block to free.
struct StagedBufferWrite
{
    GfxBuffer* buffer;
    uint64_t offset;
    uint64_t size;
    uint64_t padding;  // the bytes after it start 16-byte aligned
    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(this + 1); }
};
static_assert(sizeof(StagedBufferWrite) == 32, "staged bytes stay 16-byte aligned");

// The memory a job writes a buffer's range through: the buffer's own
// mapping, or a staged copy whose record goes to SLOT.  Null when the range
// does not fit the buffer or the mapping fails.
void* BeginJobBufferWrite(GfxDevice& device, GfxBuffer* buffer, uint64_t offset, uint64_t size, void** slot)
{
    if (!device.WritesOneBufferRangeAtATime())
    {
        void* mapped = device.BeginBufferWrite(buffer, size_t(offset), size_t(size));
        // The slot is filled only on success. A slot left null tells completion that there is no
        // mapping to end.
        if (mapped != nullptr)
            *slot = buffer;
        return mapped;
    }
    // Compares without adding offset and size, as that sum could wrap. In a 128-byte buffer,
    // offset 96 with size 64 is refused because 64 exceeds the 32 bytes left.
    if (offset > buffer->GetSize() || size > buffer->GetSize() - offset)
        return nullptr;
    auto* write = static_cast<StagedBufferWrite*>(ZERUZ_MALLOC(kMemTempJobAlloc, sizeof(StagedBufferWrite) + size));
    write->buffer = buffer;
    write->offset = offset;
    write->size = size;
    write->padding = 0;
    *slot = write;
    return write->Bytes();
}

void CommitStagedBufferWrite(GfxDevice& device, void* slot)
{
    if (slot == nullptr)
        return;
    auto* write = static_cast<StagedBufferWrite*>(slot);
    // If the mapping fails the staged bytes are dropped, but the block is still freed below.
    if (void* mapped = device.BeginBufferWrite(write->buffer, size_t(write->offset), size_t(write->size)))
    {
        std::memcpy(mapped, write->Bytes(), size_t(write->size));
        device.EndBufferWrite(write->buffer, size_t(write->size));
    }
    ZERUZ_FREE(kMemTempJobAlloc, write);
}
}

GeometryJobTasks& GetGeometryJobTasks()
{
    return *s_GeometryJobTasks;
}

JobFence MakeGfxJobFence(const JobWaitHandle& handle)
{
    JobFence fence;
    // The group pointer travels as an integer; GetGfxJobFenceHandle turns it back, so both
    // functions must change together.
    fence.id = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(handle.group));
    fence.version = handle.version;
    return fence;
}

JobWaitHandle GetGfxJobFenceHandle(const JobFence& fence)
{
    JobWaitHandle handle;
    handle.group = reinterpret_cast<JobGroup*>(static_cast<uintptr_t>(fence.id));
    handle.version = static_cast<uint32_t>(fence.version);
    return handle;
}

// Places the jobs' ranges one after another in a shared vertex chunk and a shared index chunk.
// Each start is a multiple of the job's own stride, so it can also be expressed as a whole vertex
// or index number. Three vertices of stride 12 end at byte 36; a following job of stride 32 starts
// at 64. Negative strides and counts are taken as 0, and the totals include the gaps.
void LayoutDynamicVBOGeometryJobs(DynamicVBOGeometryJobData* jobs, int count, uint32_t* vertexOffsets, uint32_t* indexOffsets,
                                  uint32_t* vertexTotal, uint32_t* indexTotal)
{
    uint32_t vertex = 0, index = 0;
    for (int i = 0; i < count; ++i)
    {
        const uint32_t vs = uint32_t(std::max(jobs[i].vertexStride, 0));
        const uint32_t is = uint32_t(std::max(jobs[i].indexStride, 0));
        vertex = RoundUpGeometryOffset(vertex, vs);
        index = RoundUpGeometryOffset(index, is);
        vertexOffsets[i] = vertex;
        indexOffsets[i] = index;
        vertex += vs * uint32_t(std::max(jobs[i].vertexCount, 0));
        index += is * uint32_t(std::max(jobs[i].indexCount, 0));
    }
    *vertexTotal = vertex;
    *indexTotal = index;
}

// Main-thread fences carry the provisional bit and a number from a plain counter, without lock or
// atomic; EnsureSlots gives them a real slot when they are scheduled. Elsewhere the fence is
// itself the slot number, taken from the shared counter, with the top bit masked off so that it
// cannot look provisional.
GeometryJobFence GeometryJobTasks::CreateFence(bool mainThread)
{
    if (mainThread && CurrentThreadIsMainThread())
        return kGeometryJobFenceProvisional | uint32_t(m_MainThreadCounter++);
    GeometryReadLock read(m_StructureLock);
    return uint32_t(m_SharedCounter.fetch_add(1, std::memory_order_relaxed)) & 0x7FFFFFFFu;
}

// Makes sure that the non-empty fences have a slot and that the record table reaches it. The
// stride lets the same code walk fences embedded in GeometryJobTask entries or a lone fence. It
// must run before the records are stored, because the schedule functions skip a slot outside the
// table.
void GeometryJobTasks::EnsureSlots(const GeometryJobFence* fences, size_t stride, int count)
{
    auto fenceAt = [&](int i) { return *reinterpret_cast<const GeometryJobFence*>(reinterpret_cast<const uint8_t*>(fences) + stride * size_t(i)); };
    // Provisional fences get their slots from the shared counter.
    int32_t largestProvisional = -1;
    for (int i = 0; i < count; ++i)
    {
        const GeometryJobFence f = fenceAt(i);
        if (!IsEmptyGeometryFence(f) && (f & kGeometryJobFenceProvisional) != 0)
            largestProvisional = std::max(largestProvisional, int32_t(f & 0x7FFFFFFFu));
    }
    if (largestProvisional >= 0)
    {
        if (int32_t(m_FenceMap.size()) <= largestProvisional)
        {
            GeometryWriteLock write(m_StructureLock);
            // Tested again under the write lock, since another thread may have grown the map in
            // between; a resize to the smaller size would cut off its entries. New entries are -1,
            // meaning no slot yet.
            if (int32_t(m_FenceMap.size()) <= largestProvisional)
                m_FenceMap.resize(size_t(largestProvisional) + 1, -1);
        }
        GeometryReadLock read(m_StructureLock);
        for (int i = 0; i < count; ++i)
        {
            const GeometryJobFence f = fenceAt(i);
            // Takes a fresh slot on each scheduling and replaces an earlier mapping, so a
            // provisional fence leads to its latest slot.
            if (!IsEmptyGeometryFence(f) && (f & kGeometryJobFenceProvisional) != 0)
                m_FenceMap[f & 0x7FFFFFFFu] = m_SharedCounter.fetch_add(1, std::memory_order_relaxed);
        }
    }
    int32_t largestSlot = -1;
    {
        // The slots are read back in a scope of their own, so that this read lock is released
        // before the write lock for growing the table is taken.
        GeometryReadLock read(m_StructureLock);
        for (int i = 0; i < count; ++i)
        {
            const GeometryJobFence f = fenceAt(i);
            if (IsEmptyGeometryFence(f))
                continue;
            const int32_t slot = (f & kGeometryJobFenceProvisional) != 0 ? m_FenceMap[f & 0x7FFFFFFFu] : int32_t(f);
            largestSlot = std::max(largestSlot, slot);
        }
    }
    if (largestSlot >= 0 && int32_t(m_Records.size()) <= largestSlot)
    {
        GeometryWriteLock write(m_StructureLock);
        if (int32_t(m_Records.size()) <= largestSlot)
            m_Records.resize(RoundUpGeometryOffset(uint32_t(largestSlot) + 1, kGrowStep));
    }
}

// A plain fence is returned unchecked, and a provisional one that has no mapping gives -1. Callers
// therefore test the result against both 0 and the size of m_Records.
int GeometryJobTasks::ResolveSlot(GeometryJobFence fence)
{
    // Called with the structure lock held for reading.
    if ((fence & kGeometryJobFenceProvisional) == 0)
        return int(fence);
    const uint32_t index = fence & 0x7FFFFFFFu;
    return index < m_FenceMap.size() ? m_FenceMap[index] : -1;
}

void GeometryJobTasks::ScheduleGeometryJobs(GfxDevice& device, JobFunc function, const GeometryJobTask* tasks, int count)
{
    if (count <= 0)
        return;
    EnsureSlots(&tasks[0].fence, sizeof(GeometryJobTask), count);
    JobBatcher batcher(0, kBatchLimit);
    for (int i = 0; i < count; ++i)
    {
        const GeometryJobTask& task = tasks[i];
        GeometryJobData* out = task.output;
        GeometryJobRecord record;
        // The kind is fixed together with the way the memory is obtained, because CompleteRecord
        // uses it to decide whether the slots hold mapped buffers or staged copies.
        record.kind = device.WritesOneBufferRangeAtATime() ? kGeometryRecordStagedWrites : 0;
        // Cleared first, so the job sees null for a part that has no buffer or whose write could
        // not be opened.
        out->vertexData = nullptr;
        out->indexData = nullptr;
        out->vertexBytes = task.vertexBytes;
        out->indexBytes = task.indexBytes;
        if (task.vertexBuffer != nullptr)
        {
            out->vertexData = BeginJobBufferWrite(device, task.vertexBuffer, task.vertexOffset, task.vertexBytes, &record.buffer1);
            if (out->vertexData != nullptr)
                record.size1 = int32_t(task.vertexBytes);
        }
        if (task.indexBuffer != nullptr)
        {
            out->indexData = BeginJobBufferWrite(device, task.indexBuffer, task.indexOffset, task.indexBytes, &record.buffer2);
            if (out->indexData != nullptr)
                record.size2 = int32_t(task.indexBytes);
        }
        record.active = 1;
        batcher.ScheduleJob(record.job, function, out);
        // Stored only after scheduling, as the record has to carry the job handle that a later
        // wait needs. The read lock keeps the table from being reallocated during the copy.
        GeometryReadLock read(m_StructureLock);
        const int slot = ResolveSlot(task.fence);
        if (slot >= 0 && slot < int(m_Records.size()))
            m_Records[size_t(slot)] = record;
    }
    batcher.Kick();
}

void GeometryJobTasks::ScheduleComputeBufferJobs(GfxDevice& device, JobFunc function, JobFunc setup, const GeometryJobTask* tasks, int count)
{
    GfxUnused(device);
    if (count <= 0)
        return;
    EnsureSlots(&tasks[0].fence, sizeof(GeometryJobTask), count);
    JobBatcher batcher(0, kBatchLimit);
    for (int i = 0; i < count; ++i)
    {
        const GeometryJobTask& task = tasks[i];
        GeometryJobData* out = task.output;
        GeometryJobRecord record;
        // Kind 1 uses the record's fields differently: buffer1 is the target buffer, buffer2 the
        // staging memory, size1 the byte count and size2 the destination offset.
        record.kind = 1;
        // The job fills temporary staging memory; completion hands it to
        // the compute buffer.
        out->vertexBytes = task.vertexBytes;
        // Zero bytes give null staging memory, and completion then neither uploads nor frees.
        out->vertexData = task.vertexBytes != 0 ? ZERUZ_MALLOC(kMemTempJobAlloc, task.vertexBytes) : nullptr;
        out->indexData = nullptr;
        out->indexBytes = 0;
        record.buffer1 = task.vertexBuffer;
        record.buffer2 = out->vertexData;
        record.size1 = int32_t(task.vertexBytes);
        record.size2 = int32_t(task.vertexOffset);
        // Runs on the calling thread before the job is scheduled, with the staging pointer already
        // in place.
        if (setup != nullptr)
            setup(out);
        record.active = 1;
        batcher.ScheduleJob(record.job, function, out);
        GeometryReadLock read(m_StructureLock);
        const int slot = ResolveSlot(task.fence);
        if (slot >= 0 && slot < int(m_Records.size()))
            m_Records[size_t(slot)] = record;
    }
    batcher.Kick();
}

void GeometryJobTasks::ScheduleDynamicVBOGeometryJobs(GfxDevice& device, GeometryJobFence fence, JobForEachFunc function, JobFunc completion,
                                                      GeometryJobSetupFunc setup, void* userData, DynamicVBOGeometryJobData* jobs, int count,
                                                      const GfxGeometryChunk& vertexChunk, const GfxGeometryChunk& indexChunk)
{
    if (count <= 0)
        return;
    // One array holds both sets of offsets, the vertex half first: with 3 jobs, entries 0 to 2 are
    // vertex offsets and 3 to 5 index offsets. Up to 64 jobs need no heap allocation.
    uint32_t stackOffsets[2 * 64];
    std::vector<uint32_t> heapOffsets;
    uint32_t* offsets = stackOffsets;
    if (count > 64)
    {
        heapOffsets.resize(size_t(count) * 2);
        offsets = heapOffsets.data();
    }
    uint32_t vertexTotal = 0, indexTotal = 0;
    LayoutDynamicVBOGeometryJobs(jobs, count, offsets, offsets + count, &vertexTotal, &indexTotal);

    uint8_t* vertexBase = static_cast<uint8_t*>(vertexChunk.mapped);
    uint8_t* indexBase = static_cast<uint8_t*>(indexChunk.mapped);
    void* vertexWrite = nullptr;
    void* indexWrite = nullptr;
    // A chunk that is already mapped is used as it is. Its write slot stays null, so completion
    // leaves that mapping to its owner.
    if (vertexBase == nullptr && vertexChunk.buffer != nullptr && vertexTotal != 0)
        vertexBase = static_cast<uint8_t*>(BeginJobBufferWrite(device, vertexChunk.buffer, vertexChunk.offset, vertexTotal, &vertexWrite));
    if (indexBase == nullptr && indexChunk.buffer != nullptr && indexTotal != 0)
        indexBase = static_cast<uint8_t*>(BeginJobBufferWrite(device, indexChunk.buffer, indexChunk.offset, indexTotal, &indexWrite));
    for (int i = 0; i < count; ++i)
    {
        jobs[i].vertexData = vertexBase != nullptr && jobs[i].vertexCount > 0 ? vertexBase + offsets[i] : nullptr;
        jobs[i].indexData = indexBase != nullptr && jobs[i].indexCount > 0 ? indexBase + offsets[count + i] : nullptr;
    }

    // The whole group shares one fence and one record, since the jobs write parts of the same two
    // ranges.
    EnsureSlots(&fence, sizeof(fence), 1);
    GeometryJobRecord record;
    record.kind = device.WritesOneBufferRangeAtATime() ? kGeometryRecordStagedWrites : 0;
    record.buffer1 = vertexWrite;
    record.buffer2 = indexWrite;
    record.size1 = int32_t(vertexTotal);
    record.size2 = int32_t(indexTotal);
    record.active = 1;
    if (!JobQueueExists())
    {
        // Without a job queue (tools and tests that make none) the jobs run
        // here and now; the completion last, as it may free the data.
        if (setup != nullptr)
            setup(userData, record.job);
        for (int i = 0; i < count; ++i)
            function(userData, unsigned(i));
        if (completion != nullptr)
            completion(userData);
    }
    else
    {
        // Scheduling comes before setup here, so that setup receives the handle of the group just
        // started.
        ScheduleJobForEach(record.job, function, userData, unsigned(count), completion);
        if (setup != nullptr)
            setup(userData, record.job);
    }
    GeometryReadLock read(m_StructureLock);
    const int slot = IsEmptyGeometryFence(fence) ? -1 : ResolveSlot(fence);
    if (slot >= 0 && slot < int(m_Records.size()))
        m_Records[size_t(slot)] = record;
}

// Must run after the job has finished, since it ends the mapping or reads and frees the memory the
// job writes to. Clearing the pointers and the active mark at the end keeps a second pass from
// finishing the same write twice.
void GeometryJobTasks::CompleteRecord(GfxDevice& device, GeometryJobRecord& record)
{
    if (record.kind == 0)
    {
        if (record.buffer1 != nullptr)
            device.EndBufferWrite(static_cast<GfxBuffer*>(record.buffer1), size_t(record.size1));
        if (record.buffer2 != nullptr)
            device.EndBufferWrite(static_cast<GfxBuffer*>(record.buffer2), size_t(record.size2));
    }
    else if (record.kind == kGeometryRecordStagedWrites)
    {
        CommitStagedBufferWrite(device, record.buffer1);
        CommitStagedBufferWrite(device, record.buffer2);
    }
    else
    {
        if (record.buffer1 != nullptr && record.buffer2 != nullptr)
            device.SetComputeBufferData(static_cast<GfxBuffer*>(record.buffer1), record.buffer2, size_t(record.size1), size_t(record.size2));
        if (record.buffer2 != nullptr)
            ZERUZ_FREE(kMemTempJobAlloc, record.buffer2);
    }
    record.buffer1 = nullptr;
    record.buffer2 = nullptr;
    record.active = 0;
}

// Copies the job handle under the read lock, waits with no lock held, then takes both locks to
// finish the write. The fence ends up marked released even if nothing was active, so a repeated
// call returns at once.
void GeometryJobTasks::ReleaseGeometryJobFence(GfxDevice& device, GeometryJobFence& fence)
{
    if (IsEmptyGeometryFence(fence))
        return;
    int slot;
    JobWaitHandle job;
    bool active = false;
    {
        GeometryReadLock read(m_StructureLock);
        slot = ResolveSlot(fence);
        if (slot >= 0 && slot < int(m_Records.size()))
        {
            job = m_Records[size_t(slot)].job;
            active = m_Records[size_t(slot)].active != 0;
        }
    }
    if (active)
    {
        if (JobQueueExists())
            WaitForJobAndClear(job);
        GeometryReadLock read(m_StructureLock);
        GeometryWriteLock completion(m_CompletionLock);
        GeometryJobRecord& record = m_Records[size_t(slot)];
        // Checked again because SyncGeometryJobs or another release may have taken the record over
        // during the wait.
        if (record.active != 0)
            CompleteRecord(device, record);
    }
    fence = kGeometryJobFenceReleased;
}

void GeometryJobTasks::SyncGeometryJobs(GfxDevice& device)
{
    std::vector<GeometryJobRecord> pending;
    {
        GeometryReadLock read(m_StructureLock);
        GeometryWriteLock completion(m_CompletionLock);
        // Setting the counter to 0 lets the slots be handed out again. The minimum is needed
        // because the counter also counts fences that were created but never scheduled, for which
        // the table may not have grown.
        const int used = std::min<int>(m_SharedCounter.exchange(0, std::memory_order_acq_rel), int(m_Records.size()));
        for (int i = 0; i < used; ++i)
        {
            GeometryJobRecord& record = m_Records[size_t(i)];
            if (record.active == 0)
                continue;
            // Records are moved to a local list and their slots reset under the locks; the waiting
            // and completing follow after both locks are released.
            pending.push_back(record);
            record = GeometryJobRecord();
        }
    }
    // After the job queue has gone (the engine's shutdown) its groups are
    // gone with it: there is nothing left to wait for, only to unmap.
    const bool queue = JobQueueExists();
    for (GeometryJobRecord& record : pending)
    {
        if (queue)
            WaitForJobAndClear(record.job);
        CompleteRecord(device, record);
    }
}

int GeometryJobTasks::GetRecordCapacity()
{
    GeometryReadLock read(m_StructureLock);
    return int(m_Records.size());
}

// Tells whether a write is still to be completed, not whether its job is running: a finished job
// counts as active until its fence is released or SyncGeometryJobs takes the record.
bool GeometryJobTasks::IsActive(GeometryJobFence fence)
{
    if (IsEmptyGeometryFence(fence))
        return false;
    GeometryReadLock read(m_StructureLock);
    const int slot = ResolveSlot(fence);
    return slot >= 0 && slot < int(m_Records.size()) && m_Records[size_t(slot)].active != 0;
}
