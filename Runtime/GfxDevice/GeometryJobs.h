// Geometry jobs: worker jobs that write per-frame geometry straight into
// mapped device buffers.  One process-wide table of records, addressed by
// 32-bit fence ids, remembers what each job maps; a draw that reads the
// data first releases its fence (waits for the job and unmaps), and the end
// of the frame syncs whatever is still pending.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Memory/ReadWriteSpinLock.h"

class GfxDevice;
class GfxBuffer;

typedef uint32_t GeometryJobFence;
// No fence, and a fence whose job has been waited for and completed.
constexpr GeometryJobFence kGeometryJobFenceNone = 0xFFFFFFFFu;
constexpr GeometryJobFence kGeometryJobFenceReleased = 0x7FFFFFFFu;
// Main-thread fences are provisional until scheduled: their low bits
// index the fence-id map.
constexpr GeometryJobFence kGeometryJobFenceProvisional = 0x80000000u;

// Where a geometry job finds its mapped memory (and its own data).
struct GeometryJobData
{
    void* userData = nullptr;
    void* vertexData = nullptr;
    void* indexData = nullptr;
    uint32_t vertexBytes = 0;
    uint32_t indexBytes = 0;
};

// One job to schedule: its fence, its output record and the buffer ranges
// it writes.  The job function is called with the output record.
struct GeometryJobTask
{
    GeometryJobFence fence = kGeometryJobFenceNone;
    uint32_t pad = 0;
    GeometryJobData* output = nullptr;
    GfxBuffer* vertexBuffer = nullptr;
    uint32_t vertexOffset = 0;
    uint32_t vertexBytes = 0;
    GfxBuffer* indexBuffer = nullptr;
    uint32_t indexOffset = 0;
    uint32_t indexBytes = 0;
};
static_assert(sizeof(GeometryJobTask) == 48, "geometry job descriptions are 48 bytes");

// One job of a dynamic-VBO group: where it writes (filled by the
// scheduler) and how much.
struct DynamicVBOGeometryJobData
{
    void* vertexData = nullptr;
    void* indexData = nullptr;
    int32_t vertexCount = 0;
    int32_t indexCount = 0;
    int32_t vertexStride = 0;
    int32_t indexStride = 0;
};
static_assert(sizeof(DynamicVBOGeometryJobData) == 32, "dynamic-VBO job descriptions are 32 bytes");

// A piece of a device buffer handed out for one frame's geometry; mapped is
// set when the caller already holds the range mapped.
struct GfxGeometryChunk
{
    GfxBuffer* buffer = nullptr;
    uint64_t offset = 0;
    uint64_t size = 0;
    void* mapped = nullptr;
};
static_assert(sizeof(GfxGeometryChunk) == 32, "chunk handles are 32 bytes");

typedef void (*GeometryJobSetupFunc)(void* userData, const JobWaitHandle& fence);

struct GeometryJobRecord
{
    int32_t kind = 0;  // 0 vertex/index buffers, 1 compute buffer, 2 staged vertex/index writes
    JobWaitHandle job;
    uint8_t active = 0;
    void* buffer1 = nullptr;
    void* buffer2 = nullptr;
    int32_t size1 = 0;
    int32_t size2 = 0;
};
static_assert(sizeof(GeometryJobRecord) == 56, "geometry job records are 56 bytes");

// Lays the jobs out one after another, each at a multiple of its own
// stride; returns the vertex and index byte totals.
void LayoutDynamicVBOGeometryJobs(DynamicVBOGeometryJobData* jobs, int count, uint32_t* vertexOffsets, uint32_t* indexOffsets,
                                  uint32_t* vertexTotal, uint32_t* indexTotal);

class GeometryJobTasks
{
public:
    static constexpr int kGrowStep = 128;
    static constexpr int kBatchLimit = 64;

    GeometryJobTasks() = default;
    GeometryJobTasks(const GeometryJobTasks&) = delete;
    GeometryJobTasks& operator=(const GeometryJobTasks&) = delete;

    GeometryJobFence CreateFence(bool mainThread);
    void ScheduleGeometryJobs(GfxDevice& device, JobFunc function, const GeometryJobTask* tasks, int count);
    void ScheduleComputeBufferJobs(GfxDevice& device, JobFunc function, JobFunc setup, const GeometryJobTask* tasks, int count);
    void ScheduleDynamicVBOGeometryJobs(GfxDevice& device, GeometryJobFence fence, JobForEachFunc function, JobFunc completion,
                                        GeometryJobSetupFunc setup, void* userData, DynamicVBOGeometryJobData* jobs, int count,
                                        const GfxGeometryChunk& vertexChunk, const GfxGeometryChunk& indexChunk);
    void ReleaseGeometryJobFence(GfxDevice& device, GeometryJobFence& fence);
    void SyncGeometryJobs(GfxDevice& device);
    // The end of the frame: main-thread fences restart at 0.
    void ResetMainThreadFences() { m_MainThreadCounter = 0; }

    // What tests and statistics read.
    int GetRecordCapacity();
    bool IsActive(GeometryJobFence fence);

private:
    int ResolveSlot(GeometryJobFence fence);
    void EnsureSlots(const GeometryJobFence* fences, size_t stride, int count);
    void CompleteRecord(GfxDevice& device, GeometryJobRecord& record);

    std::vector<GeometryJobRecord> m_Records;
    std::vector<int32_t> m_FenceMap;
    int32_t m_MainThreadCounter = 0;
    std::atomic<int32_t> m_SharedCounter { 0 };
    ReadWriteSpinLock m_StructureLock;
    ReadWriteSpinLock m_CompletionLock;
};

// The process-wide table, created on first use.
GeometryJobTasks& GetGeometryJobTasks();

// Job-system handles as the device's job fences carry them.
JobFence MakeGfxJobFence(const JobWaitHandle& handle);
JobWaitHandle GetGfxJobFenceHandle(const JobFence& fence);
