/*
 * Draws a list of mesh render nodes with as few draw calls as it can. DrawMeshRenderNodes walks
 * the entries in order and collects neighbours into runs: statically batched nodes share one
 * buffer set and have their index ranges merged, while small compatible meshes go to
 * DrawDynamicBatch, and the rest are drawn singly through the node's own callback.
 * DrawDynamicBatch packs a run into one memory block, from which DynamicBatchJob writes
 * transformed vertices and rebased indices into shared geometry chunks. A fence ties those jobs to
 * the draw that uses their output.
 */
#include "Runtime/GfxDevice/MeshRenderNodes.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxSharedObjects.h"
#include "Runtime/GfxDevice/SharedGeometryBuffers.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// Bytes per component of each vertex format.
constexpr uint8_t kBatchFormatSizes[13] = {4, 2, 1, 1, 1, 2, 2, 1, 1, 2, 2, 4, 4};

// The component count is in the low four bits of dimension, so the upper bits are masked off.
// Format 0 with dimension 3 gives 4 * 3 = 12 bytes. A format outside the table counts as 0 bytes
// instead of reading past its end.
uint32_t BatchChannelBytes(const ChannelInfo& c)
{
    return c.format < 13 ? uint32_t(kBatchFormatSizes[c.format]) * (c.dimension & 15u) : 0u;
}

int BatchChannelCount(uint32_t v)
{
    return __builtin_popcount(v);
}

// One mesh of a batch, as the job reads it.
struct BatchMeshEntry
{
    // Everything the job needs is copied here except the index and vertex data, which stay in the
    // mesh. That memory must remain valid until the job has run.
    Matrix4x4f matrix;
    const uint16_t* indices;
    const uint8_t* vertices;
    uint32_t indexCount;
    uint32_t firstVertex;
    uint32_t vertexCount;
    uint32_t flags;
    BatchVertexLayout layout;
};

// Up to 64 meshes; its entries follow the group's batch records.
struct BatchRecord
{
    // The record refers to its entries by index, not by pointer, because the entry vector can
    // still grow and is later copied into the job block. vertexBase counts from the start of the
    // group's vertex chunk, so several batches can share one chunk.
    int32_t topology;
    int32_t vertexBase;
    uint32_t channelMask;
    uint32_t vertexStride;
    int32_t meshCount;
    int32_t firstEntry;
};

// One allocation per group: the job descriptions, the batches, then every
// batch's mesh entries.
struct BatchJobBlock
{
    // The three pointers lead into the same allocation, directly behind this header, so freeing
    // the block frees all of it.
    int32_t count;
    DynamicVBOGeometryJobData* jobs;
    BatchRecord* batches;
    BatchMeshEntry* entries;
};

// A sub-mesh index past the end falls back to the last one: 7 on a mesh with 3 sub-meshes gives
// index 2. The mesh must have at least one sub-mesh, since size() - 1 would wrap round on an empty
// list; callers check this first.
const MeshSubMeshRecord& ClampedSubMesh(const RenderNodeMesh& mesh, uint32_t subMesh)
{
    return mesh.subMeshes[std::min<size_t>(subMesh, mesh.subMeshes.size() - 1)];
}

RenderNodeMesh* NodeMesh(const RenderNode& node, RenderNodeMesh** additional)
{
    *additional = nullptr;
    // Only the mesh renderer kind reports additional streams. Other mesh-backed kinds return just
    // their mesh, and kinds below that range return null, which makes the caller skip the entry.
    const int kind = node.Kind();
    if (kind == kRenderNodeMeshRenderer)
    {
        *additional = node.additionalStreams;
        return node.mesh;
    }
    if (kind >= kRenderNodeFirstMeshBacked)
        return node.mesh;
    return nullptr;
}

bool SameChannelFormats(const RenderNodeMesh& a, const RenderNodeMesh& b, uint32_t mask)
{
    // Starts at channel 3 because the first three have one fixed form in any layout that
    // HasBatchableVertexLayout accepts.
    for (int c = 3; c < kVertexChannelCount; ++c)
    {
        if ((mask & (1u << c)) == 0)
            continue;
        const ChannelInfo& x = a.channels.channels[c];
        const ChannelInfo& y = b.channels.channels[c];
        // Offsets are not compared. Each mesh gets its own source layout in the job, so only the
        // size and type of the packed channels have to agree.
        if (x.format != y.format || x.dimension != y.dimension)
            return false;
    }
    return true;
}

// The indices a sub-mesh adds to a run: 1 more for a strip.
uint32_t RunIndexCount(const MeshSubMeshRecord& s)
{
    return s.indexCount + (s.topology == kBatchTriangleStrip ? 1u : 0u);
}

// The buffers one draw of the mesh binds for the mask; false when it has none.
bool FetchMeshBuffers(const RenderNodeMesh& mesh, uint32_t mask, RenderNodeMeshBuffers& out)
{
    // A mesh with its own callback decides which buffers serve the mask. Its answer counts only if
    // there is at least one stream and the first has a buffer, because run building compares
    // streams[0].
    if (mesh.getBuffers != nullptr)
        return mesh.getBuffers(mesh, mask, out) && out.streamCount > 0 && out.streams[0].buffer != nullptr;
    // Clears what an earlier call may have left, so a false result from the missing vertex buffer
    // does not leave old streams behind.
    out = RenderNodeMeshBuffers();
    if (mesh.vertexBuffer == nullptr)
        return false;
    out.indexBuffer = mesh.indexBuffer;
    out.streams[0].buffer = mesh.vertexBuffer;
    out.streams[0].stride = mesh.vertexStride;
    out.streamCount = 1;
    out.declaration = mesh.declaration;
    return true;
}

void DrawSingleNode(GfxDevice& device, const RenderNodeQueue& queue, const RenderNodeDrawEntry& entry, uint32_t mask)
{
    const RenderNode& node = queue.nodes[entry.nodeIndex];
    // The matrix has to be set before the callback, since a callback such as DrawRenderNodeMesh
    // does not set it.
    SetupObjectMatrix(device, node);
    if (node.draw != nullptr)
        node.draw(queue, entry.nodeIndex, mask, int(entry.subMesh));
}
}

// Decides whether a mesh is small and simple enough to be transformed on the CPU. Both its
// vertices and indices must be readable there, because DynamicBatchJob reads them directly.
bool CanDynamicBatchMesh(const RenderNodeMesh& mesh, uint32_t channelMask, uint32_t vertexCount, uint32_t vertexRangeFlag)
{
    if (!mesh.cpuReadableVertices || !mesh.cpuReadableIndices || vertexCount > kDynamicBatchMaxVertices)
        return false;
    // The cost grows with vertices times channels: 100 vertices with 3 channels count as 300
    // attributes. A mesh can pass the vertex limit and still fail this one.
    const uint32_t attributes = vertexCount * uint32_t(BatchChannelCount(channelMask));
    return attributes <= kDynamicBatchMaxAttributes && mesh.vertices != nullptr && vertexRangeFlag == 0 && !mesh.unbatchable;
}

// Index count at which a batch is closed, so that a large run is split across the job threads.
// With a run limit of 32,000, 4 threads give 8,000, while 16 threads would give 2,000 and are
// raised to 4,000. Zero threads count as one.
uint32_t GetDynamicBatchIndexBudget(unsigned jobThreads)
{
    const uint32_t threads = jobThreads == 0 ? 1u : jobThreads;
    return std::max<uint32_t>(kDynamicBatchMaxRunIndices / threads, 4000u);
}

// Fills the gaps between the lowest and highest requested channels above bit 2, leaving the first
// three bits as they are. For 0x29 the upper part is 0x28, bits 3 and 5, so the span is 0x38 and
// the result 0x39.
uint32_t WidenBatchChannelMask(uint32_t mask)
{
    const uint32_t upper = mask & ~0x7u;
    // The bit scans below are undefined for zero, so a mask with nothing above bit 2 returns
    // early.
    if (upper == 0)
        return mask;
    const int low = __builtin_ctz(upper);
    const int high = 31 - __builtin_clz(upper);
    // Bit 31 needs its own case, because high + 1 would be a shift by 32, which is undefined for a
    // 32-bit value.
    const uint32_t span = high >= 31 ? ~0u << low : ((1u << (high + 1)) - 1u) & (~0u << low);
    return mask | span;
}

// Accepts only a tightly packed single stream in channel order. The running offset is where the
// next valid channel must start: after a position of 3 four-byte components, that is byte 12.
// Invalid channels are skipped and take no space.
bool HasBatchableVertexLayout(const VertexChannelsInfo& layout)
{
    static const uint8_t kDimensions[3] = {3, 3, 4};
    uint32_t offset = 0;
    for (int c = 0; c < kVertexChannelCount; ++c)
    {
        const ChannelInfo& info = layout.channels[c];
        if (!info.IsValid())
            continue;
        if (info.stream != 0 || info.offset != offset)
            return false;
        if (c < 3 && (info.format != 0 || info.dimension != kDimensions[c]))
            return false;
        offset += BatchChannelBytes(info);
    }
    // The stride must be a whole number of 4-byte units, even when small formats are mixed in.
    return offset % 4 == 0;
}

// Describes where the wanted channels lie in the source mesh. A channel that is requested but not
// present is left out of layout.channelMask, so the resulting mask can be narrower than the one
// passed in.
BatchVertexLayout MakeBatchVertexLayout(const RenderNodeMesh& mesh, uint32_t channelMask)
{
    BatchVertexLayout layout;
    layout.sourceStride = mesh.vertexStride;
    for (int c = 0; c < kVertexChannelCount; ++c)
    {
        const ChannelInfo& info = mesh.channels.channels[c];
        if ((channelMask & (1u << c)) == 0 || !info.IsValid())
            continue;
        layout.channelMask |= 1u << c;
        layout.offsets[c] = info.offset;
        layout.sizes[c] = uint8_t(BatchChannelBytes(info));
    }
    return layout;
}

void SetupObjectMatrix(GfxDevice& device, const RenderNode& node)
{
    device.SetWorldMatrixAndType(node.worldMatrix, node.transformType);
}

void ApplyRendererCustomProperties(GfxDevice& device, const RenderNode& node, int materialSlot)
{
    // The renderer's property block (or the slot's own values) goes over the
    // values the material's pass has set.
    const ShaderPropertySheet* sheet = node.GetSingleProperties();
    if (const RenderNodePropertyEntry* entries = node.GetPropertyArray())
    {
        // When a per-material array exists, it replaces the single block entirely, and an empty
        // array or negative slot applies nothing. Slots past the end use the last entry: slot 5 of
        // 2 materials reads entry 1.
        if (node.materialCount <= 0 || materialSlot < 0)
            return;
        sheet = entries[std::min(materialSlot, node.materialCount - 1)].sheet;
    }
    // An entry may have no sheet, and an empty sheet has nothing to override, so both leave the
    // pass values in force.
    if (sheet != nullptr && sheet->GetPropertyCount() > 0)
        device.ApplyShaderPropertiesCopied(*sheet);
}

// Draws one sub-mesh from the mesh's own buffers. It has the shape of a node's draw callback and
// expects the caller to have set the object matrix already.
void DrawRenderNodeMesh(const RenderNodeQueue& queue, uint32_t nodeIndex, uint32_t channelMask, int subMesh)
{
    GfxUnused(channelMask);
    const RenderNode& node = queue.nodes[nodeIndex];
    if (node.mesh == nullptr || node.mesh->subMeshes.empty())
        return;
    const RenderNodeMesh& mesh = *node.mesh;
    // A negative subMesh turns into a very large unsigned value, so it is clamped to the last
    // sub-mesh as well.
    const MeshSubMeshRecord& s = ClampedSubMesh(mesh, uint32_t(subMesh));
    ApplyRendererCustomProperties(GetGfxDevice(), node, subMesh);
    VertexStreamSource stream;
    stream.buffer = mesh.vertexBuffer;
    stream.stride = mesh.vertexStride;
    DrawBuffersRange draw;
    draw.topology = s.topology;
    draw.firstIndexByte = s.firstIndexByte;
    draw.indexCount = s.indexCount;
    draw.firstVertex = s.firstVertex;
    draw.vertexCount = s.vertexCount;
    draw.instanceCount = 1;
    GetGfxDevice().DrawBuffers(mesh.indexBuffer, kIndexFormat16, &stream, 1, &draw, 1, mesh.declaration);
}

// Draws a run that shares buffers and one matrix with a single device call. Each entry becomes an
// index range, and ranges that touch are merged, so neighbouring sub-meshes cost one record. The
// given mesh stands in for an entry whose node has none.
void DrawStaticBatchRun(GfxDevice& device, const Matrix4x4f& matrix, int transformType, const RenderNodeMesh& mesh,
                        const RenderNodeMeshBuffers& buffers, const RenderNodeQueue& queue, const RenderNodeDrawEntry* entries, int count)
{
    device.SetWorldMatrixAndType(matrix, transformType);
    const bool tessellation = device.IsShaderActive(4) || device.IsShaderActive(5);
    DrawBuffersRange stackRecords[2015 / sizeof(DrawBuffersRange)];
    std::vector<DrawBuffersRange> heapRecords;
    DrawBuffersRange* records = stackRecords;
    // The limit matches the array size, which is rounded down, so any count that passes fits on
    // the stack. Longer runs use the heap vector, which must outlive the draw call below.
    if (size_t(count) * sizeof(DrawBuffersRange) > 2015)
    {
        heapRecords.resize(size_t(count));
        records = heapRecords.data();
    }
    int used = 0;
    for (int i = 0; i < count; ++i)
    {
        const RenderNodeMesh* nodeMesh = queue.nodes[entries[i].nodeIndex].mesh;
        const RenderNodeMesh& m = nodeMesh != nullptr ? *nodeMesh : mesh;
        const MeshSubMeshRecord& s = ClampedSubMesh(m, entries[i].subMesh);
        DrawBuffersRange r;
        r.topology = s.topology;
        r.firstIndexByte = s.firstIndexByte;
        r.indexCount = s.indexCount;
        r.firstVertex = s.firstVertex;
        r.vertexCount = s.vertexCount;
        r.instanceCount = 1;
        // Quads are drawn from the sub-mesh's triangulated index range unless stage 4 or 5 is
        // active, and strips only when one of them is. Topology, start and count have to change
        // together, because they describe a different part of the index buffer.
        if ((s.topology == kBatchQuads && !tessellation) || (s.topology == kBatchTriangleStrip && tessellation))
        {
            r.topology = kBatchTriangles;
            r.firstIndexByte = s.triangulatedFirstIndexByte;
            r.indexCount = s.triangulatedIndexCount;
        }
        if (used > 0)
        {
            DrawBuffersRange& p = records[used - 1];
            // Only lists can be joined, since a joined strip would form extra triangles across the
            // seam. Indices are 2 bytes, so a range that starts at byte 0 with 6 indices is
            // followed by one at byte 12.
            const bool joinable = r.topology == p.topology && (r.topology == kBatchTriangles || r.topology == kBatchQuads) &&
                                  r.firstIndexByte == p.firstIndexByte + p.indexCount * 2;
            if (joinable)
            {
                // The merged range must cover the vertices of both parts. Vertices 10 to 13 and 20
                // to 23 give a first vertex of 10, an end of 24 and a count of 14, including the
                // unused gap.
                const uint32_t first = std::min(p.firstVertex, r.firstVertex);
                const uint32_t end = std::max(p.firstVertex + p.vertexCount, r.firstVertex + r.vertexCount);
                p.indexCount += r.indexCount;
                p.firstVertex = first;
                p.vertexCount = end - first;
                continue;
            }
        }
        // Stored only when not merged, so used never exceeds count and the chosen record array is
        // large enough.
        records[used++] = r;
    }
    device.DrawBuffersWithIndexBuffer(buffers.indexBuffer, buffers.streams, buffers.streamCount, records, used, buffers.declaration);
}

// Fills one batch's part of the group's chunks. Each batch has its own job description and output
// pointers, so batches of one block can be written independently of each other.
void DynamicBatchJob(void* jobData, unsigned batchIndex)
{
    auto* block = static_cast<BatchJobBlock*>(jobData);
    const DynamicVBOGeometryJobData& job = block->jobs[batchIndex];
    const BatchRecord& batch = block->batches[batchIndex];
    auto* vertexOut = static_cast<uint8_t*>(job.vertexData);
    auto* indexOut = static_cast<uint16_t*>(job.indexData);
    // Without mapped output there is nowhere to write, so the batch ends without touching the mesh
    // data.
    if (vertexOut == nullptr || indexOut == nullptr)
        return;
    uint32_t vertexBase = uint32_t(batch.vertexBase);
    std::vector<uint16_t> expanded;
    for (int m = 0; m < batch.meshCount; ++m)
    {
        const BatchMeshEntry& e = block->entries[batch.firstEntry + m];
        const uint16_t* source = e.indices;
        uint32_t count = e.indexCount;
        if (batch.topology == kBatchQuads)
        {
            // Quads become triangles on the way out: 8 indices make 2 quads and so 12 indices. The
            // vector is reused between meshes, and the index count is replaced by what the
            // expansion returns.
            expanded.resize(count / 4 * 6);
            count = ExpandQuadIndices(expanded.data(), e.indices, count);
            source = expanded.data();
        }
        // Vertices are copied from firstVertex on, so indices have to move with them: with
        // firstVertex 100 and vertexBase 24, index 103 must become 27. The output advances by the
        // returned count because strips can need joining indices, which the first mesh of the
        // batch does not.
        indexOut += CopyBatchIndices(indexOut, source, count, e.firstVertex, vertexBase, batch.topology == kBatchTriangleStrip, m == 0);
        TransformBatchVertices(vertexOut, e.vertices + size_t(e.firstVertex) * e.layout.sourceStride, e.vertexCount, e.layout, e.matrix,
                               e.flags);
        // The write pointer and vertexBase advance by the same vertex count. If they drifted
        // apart, later meshes would index the wrong vertices.
        vertexOut += size_t(e.vertexCount) * batch.vertexStride;
        vertexBase += e.vertexCount;
    }
}

void FreeBatchJobData(void* jobData)
{
    // Must name the same memory label that DrawDynamicBatch allocated the block with.
    ZERUZ_FREE(kMemTempJobAlloc, jobData);
}

// Splits a run into groups, each with its own chunks, fence and draw call, and splits each group
// into batches that are jobs. All entries must share topology and channel formats, as
// DrawMeshRenderNodes ensures when it builds the run.
void DrawDynamicBatch(GfxDevice& device, const RenderNodeQueue& queue, const RenderNodeDrawEntry* entries, int count, uint32_t channelMask,
                      int topology, int transformType)
{
    if (count <= 0)
        return;
    // The first entry's mesh is read without a null check and defines the packed layout for the
    // whole run.
    const RenderNodeMesh& firstMesh = *queue.nodes[entries[0].nodeIndex].mesh;
    const BatchVertexLayout firstLayout = MakeBatchVertexLayout(firstMesh, channelMask);
    const uint32_t stride = firstLayout.BatchStride();
    VertexChannelsInfo batchChannels;
    {
        uint32_t offset = 0;
        for (int c = 0; c < kVertexChannelCount; ++c)
        {
            if ((firstLayout.channelMask & (1u << c)) == 0)
                continue;
            batchChannels.channels[c] = firstMesh.channels.channels[c];
            batchChannels.channels[c].stream = 0;
            // Offsets are recomputed because the batch stores only the chosen channels, closely
            // packed in one stream. A 12-byte position followed by a 12-byte normal puts the next
            // channel at 24, wherever the source mesh had it.
            batchChannels.channels[c].offset = uint8_t(offset);
            offset += firstLayout.sizes[c];
        }
    }
    VertexDeclaration* declaration = device.FindVertexDeclaration(batchChannels, 0);
    const uint32_t budget = GetDynamicBatchIndexBudget(JobQueueExists() ? GetJobQueueThreadCount() : 0u);

    std::vector<SharedMeshData*> referenced;
    Matrix4x4f identity;
    identity.SetIdentity();
    int cursor = 0;
    std::vector<BatchRecord> batches;
    std::vector<BatchMeshEntry> groupEntries;
    std::vector<DynamicVBOGeometryJobData> jobs;
    // Remembers the mesh that layout was built for. Runs often repeat one mesh, and the layout is
    // then reused, even across groups.
    const RenderNodeMesh* layoutMesh = nullptr;
    BatchVertexLayout layout;
    while (cursor < count)
    {
        // One group: up to 88 entries and 32,000 indices.
        batches.clear();
        groupEntries.clear();
        jobs.clear();
        uint32_t groupIndices = 0, groupVertices = 0;
        bool open = false;
        const int groupEnd = std::min(count, cursor + kDynamicBatchGroupEntries);
        int i = cursor;
        bool endGroup = false;
        for (; i < groupEnd && !endGroup; ++i)
        {
            const RenderNode& node = queue.nodes[entries[i].nodeIndex];
            // Entries with nothing to draw are skipped but still count towards the group's entry
            // limit.
            if (node.mesh == nullptr || node.mesh->subMeshes.empty())
                continue;
            const RenderNodeMesh& mesh = *node.mesh;
            const MeshSubMeshRecord& s = ClampedSubMesh(mesh, entries[i].subMesh);
            const uint32_t indices = BatchIndexCount(topology, s.indexCount, !open);
            if (s.vertexCount == 0 || s.indexCount == 0)
                continue;
            // A group accepts its first mesh whatever its size. Without the test for an empty
            // list, one oversized mesh would start a new group for ever and the outer loop would
            // not advance.
            if (groupIndices + indices >= kDynamicBatchMaxRunIndices && !batches.empty())
                break;  // the next group starts with this entry
            // Each shared data object is referenced once however many entries use it, which keeps
            // it in balance with the single release at the end.
            if (mesh.shared != nullptr && std::find(referenced.begin(), referenced.end(), mesh.shared) == referenced.end())
            {
                mesh.shared->AddRef();
                referenced.push_back(mesh.shared);
            }
            if (!open)
            {
                // vertexBase is the number of vertices already in the group, and firstEntry the
                // number of entries, so the new batch continues exactly where the last one
                // stopped.
                batches.push_back(BatchRecord{topology, int32_t(groupVertices), channelMask, stride, 0, int32_t(groupEntries.size())});
                DynamicVBOGeometryJobData job;
                job.vertexStride = int32_t(stride);
                job.indexStride = 2;
                jobs.push_back(job);
                open = true;
            }
            if (layoutMesh != &mesh)
            {
                layout = MakeBatchVertexLayout(mesh, channelMask);
                layoutMesh = &mesh;
            }
            groupEntries.emplace_back();
            BatchMeshEntry& e = groupEntries.back();
            e.matrix = node.worldMatrix;
            // firstIndexByte is a byte offset and the pointer counts 16-bit indices, hence the
            // division by 2: byte 24 is index 12.
            e.indices = mesh.indices + s.firstIndexByte / 2;
            e.vertices = mesh.vertices;
            e.indexCount = s.indexCount;
            e.firstVertex = s.firstVertex;
            e.vertexCount = s.vertexCount;
            e.flags = (node.rendererFlags & kRenderNodeFlipWinding) != 0 ? kBatchFlipWinding : 0u;
            e.layout = layout;
            BatchRecord& batch = batches.back();
            ++batch.meshCount;
            // The job's counts and the group totals grow together. The totals size the chunks, so
            // the jobs' parts add up to exactly what is reserved.
            jobs.back().vertexCount += int32_t(s.vertexCount);
            jobs.back().indexCount += int32_t(indices);
            groupVertices += s.vertexCount;
            groupIndices += indices;
            // Closing the batch makes the next mesh open another one, which gives another thread
            // some work. The test comes after adding the mesh, so a batch may go past the budget
            // by part of that mesh.
            if (uint32_t(jobs.back().indexCount) >= budget || batch.meshCount == kDynamicBatchMaxMeshes)
            {
                open = false;
                // The group is drawn as one strip, and a second batch would begin without the
                // indices that join it to the first, so a strip group ends with its batch.
                if (topology == kBatchTriangleStrip)
                    endGroup = true;
            }
        }
        // After a break, i is still the entry that did not fit. After a normal end it is the next
        // unread one.
        cursor = i;
        if (batches.empty())
            continue;

        const size_t n = batches.size();
        constexpr size_t kEntryAlign = alignof(BatchMeshEntry) > 16 ? alignof(BatchMeshEntry) : 16;
        // Rounds the end of the job and batch arrays up to the entry alignment: with an alignment
        // of 16, an end at byte 200 moves the entries to 208.
        const size_t entriesAt =
            (sizeof(BatchJobBlock) + n * (sizeof(DynamicVBOGeometryJobData) + sizeof(BatchRecord)) + kEntryAlign - 1) / kEntryAlign * kEntryAlign;
        const size_t bytes = entriesAt + groupEntries.size() * sizeof(BatchMeshEntry);
        auto* block = static_cast<BatchJobBlock*>(ZERUZ_MALLOC(kMemTempJobAlloc, bytes));
        block->count = int32_t(n);
        block->jobs = reinterpret_cast<DynamicVBOGeometryJobData*>(block + 1);
        block->batches = reinterpret_cast<BatchRecord*>(block->jobs + n);
        block->entries = reinterpret_cast<BatchMeshEntry*>(reinterpret_cast<uint8_t*>(block) + entriesAt);
        // The vectors are reused by the next group, while the job may run later, so it gets its
        // own copy.
        std::memcpy(static_cast<void*>(block->jobs), jobs.data(), n * sizeof(DynamicVBOGeometryJobData));
        std::memcpy(static_cast<void*>(block->batches), batches.data(), n * sizeof(BatchRecord));
        std::memcpy(static_cast<void*>(block->entries), groupEntries.data(), groupEntries.size() * sizeof(BatchMeshEntry));
        SharedGeometryBuffers& shared = device.GetSharedGeometryBuffers();
        const GfxGeometryChunk vertexChunk = shared.Reserve(1, groupVertices, stride);
        const GfxGeometryChunk indexChunk = shared.Reserve(2, groupIndices, 2);
        if (vertexChunk.buffer == nullptr || indexChunk.buffer == nullptr)
        {
            // The block has not been given to the scheduler yet, so it has to be freed here. Later
            // it is released through the callback passed along with the jobs.
            FreeBatchJobData(block);
            continue;
        }
        const uint32_t fence = GetGeometryJobTasks().CreateFence(true);
        // The descriptions passed are the block's own array, the same one from which
        // DynamicBatchJob takes its output pointers.
        device.ScheduleDynamicVBOGeometryJobs(fence, &DynamicBatchJob, &FreeBatchJobData, nullptr, block, block->jobs, int(n), vertexChunk,
                                              indexChunk);
        // The job has already applied each node's matrix to the vertices, so an identity matrix
        // keeps them from being transformed twice.
        device.SetWorldMatrixAndType(identity, transformType);
        DrawBuffersRange draw;
        // The job has expanded quads, so the index buffer holds triangles by the time it is drawn.
        draw.topology = topology == kBatchQuads ? kBatchTriangles : topology;
        draw.vertexCount = groupVertices;
        draw.indexCount = groupIndices;
        draw.instanceCount = 1;
        device.DrawBatchedDynamicGeometry(vertexChunk, stride, indexChunk, kIndexFormat16, fence, &draw, 1, declaration);
    }
    for (SharedMeshData* data : referenced)
        device.ReleaseSharedMeshData(data);
}

// Turns the entry list into draws without reordering it. Runs are made of neighbours only, so how
// well nodes batch depends on how the caller sorted them.
void DrawMeshRenderNodes(GfxDevice& device, const RenderNodeQueue& queue, const RenderNodeDrawEntry* entries, int count, uint32_t channelMask,
                         bool dynamicBatching)
{
    if (count <= 0)
        return;
    ApplyRendererCustomProperties(device, queue.nodes[entries[0].nodeIndex], 0);
    // The widened mask is used for fetching buffers and comparing meshes, while channelMask still
    // tells which channels are really required.
    const uint32_t mask = WidenBatchChannelMask(channelMask);
    const uint32_t maxStaticIndices = uint32_t(GfxDevice::GetMaxStaticBatchIndices());

    int i = 0;
    while (i < count)
    {
        const RenderNode& node = queue.nodes[entries[i].nodeIndex];
        RenderNodeMesh* additional = nullptr;
        RenderNodeMesh* mesh = NodeMesh(node, &additional);
        RenderNodeMeshBuffers buffers;
        if (mesh == nullptr || mesh->subMeshes.empty() || !FetchMeshBuffers(*mesh, mask, buffers))
        {
            ++i;
            continue;
        }
        const MeshSubMeshRecord& s = ClampedSubMesh(*mesh, entries[i].subMesh);
        const int topology = s.topology;

        if (node.IsStaticallyBatched())
        {
            int end = i + 1;
            // Strips are charged 1 extra index for the first mesh and 4 for each later one, which
            // leaves room for joining. Lists are charged exactly what they contain.
            uint32_t indices = RunIndexCount(s);
            for (; end < count; ++end)
            {
                const RenderNode& other = queue.nodes[entries[end].nodeIndex];
                RenderNodeMesh* otherAdditional = nullptr;
                const RenderNodeMesh* otherMesh = NodeMesh(other, &otherAdditional);
                RenderNodeMeshBuffers otherBuffers;
                // The order matters: the mesh must be known to exist and have sub-meshes before
                // its buffers are fetched, and the fetch must succeed before streams[0] is
                // compared.
                if (!other.IsStaticallyBatched() || other.staticBatchId != node.staticBatchId || otherMesh == nullptr ||
                    otherMesh->subMeshes.empty() || !FetchMeshBuffers(*otherMesh, mask, otherBuffers) ||
                    otherBuffers.streams[0].buffer != buffers.streams[0].buffer ||
                    (otherMesh->ChannelMask() & mask) != (mesh->ChannelMask() & mask))
                    break;
                const MeshSubMeshRecord& o = ClampedSubMesh(*otherMesh, entries[end].subMesh);
                const uint32_t extra = RunIndexCount(o) + (o.topology == kBatchTriangleStrip ? 3u : 0u);
                if (o.topology != topology || indices + extra > maxStaticIndices)
                    break;
                indices += extra;
            }
            // A run of one entry is drawn this way too, so static nodes never reach the dynamic
            // path below.
            DrawStaticBatchRun(device, node.worldMatrix, node.transformType, *mesh, buffers, queue, entries + i, end - i);
            i = end;
            continue;
        }

        // A batch holds only the channels its meshes carry (no default
        // values for the rest), and one face orientation: a mirrored mesh's
        // faces are culled the other way.
        const uint32_t indexCount = RunIndexCount(s);
        const uint8_t flip = node.rendererFlags & kRenderNodeFlipWinding;
        // Tests the first mesh on its own. Line strips are excluded, as are meshes with additional
        // streams, whose data the job would not read. Anything that fails is drawn singly.
        if (additional == nullptr && topology != kBatchLineStrip && indexCount < kDynamicBatchMaxRunIndices && queue.allowDynamicBatching &&
            dynamicBatching && (node.rendererFlags & kRenderNodeNeverBatch) == 0 && (channelMask & ~mesh->ChannelMask()) == 0 &&
            CanDynamicBatchMesh(*mesh, mask, s.vertexCount, s.vertexRangeFlag))
        {
            uint32_t vertices = s.vertexCount;
            uint32_t indices = indexCount;
            const uint32_t firstChannels = mesh->ChannelMask() & mask;
            int end = i + 1;
            for (; end < count; ++end)
            {
                const RenderNode& other = queue.nodes[entries[end].nodeIndex];
                // The cheap node flags are compared first, before any mesh or buffer lookup. A
                // change in winding ends the run, since the whole run gets a single transform
                // type.
                if (other.IsStaticallyBatched() || (other.rendererFlags & kRenderNodeNeverBatch) != 0 ||
                    (other.rendererFlags & kRenderNodeFlipWinding) != flip)
                    break;
                RenderNodeMesh* otherAdditional = nullptr;
                const RenderNodeMesh* otherMesh = NodeMesh(other, &otherAdditional);
                RenderNodeMeshBuffers otherBuffers;
                if (otherMesh == nullptr || otherAdditional != nullptr || otherMesh->subMeshes.empty() ||
                    !FetchMeshBuffers(*otherMesh, mask, otherBuffers))
                    break;
                const MeshSubMeshRecord& o = ClampedSubMesh(*otherMesh, entries[end].subMesh);
                if (o.topology != topology || !CanDynamicBatchMesh(*otherMesh, mask, o.vertexCount, o.vertexRangeFlag))
                    break;
                const uint32_t moreIndices = RunIndexCount(o) + (topology == kBatchTriangleStrip ? 3u : 0u);
                // Checked before adding, so the run never exceeds either limit. The entry that
                // would pass it starts the next run.
                if (vertices + o.vertexCount > kDynamicBatchMaxRunVertices || indices + moreIndices > kDynamicBatchMaxRunIndices)
                    break;
                // The same mesh trivially agrees with itself, so formats are compared only when
                // the mesh differs.
                if (otherMesh != mesh && (!SameChannelFormats(*mesh, *otherMesh, mask) || (otherMesh->ChannelMask() & mask) != firstChannels))
                    break;
                vertices += o.vertexCount;
                indices += moreIndices;
            }
            // The whole run is empty, so all its entries are passed over without a draw.
            if (vertices == 0 || indices == 0)
            {
                i = end;
                continue;
            }
            // A single mesh gains nothing from being copied and transformed on the CPU, so it
            // falls through to the normal draw.
            if (end - i > 1)
            {
                DrawDynamicBatch(device, queue, entries + i, end - i, mask, topology, flip != 0 ? kBatchMirroredTransform : 0);
                i = end;
                continue;
            }
        }
        DrawSingleNode(device, queue, entries[i], mask);
        ++i;
    }
}

void DrawMeshRenderNodeBatch(const RenderNodeQueue& queue, const RenderNodeDrawEntry* entries, int count, uint32_t channelMask,
                             bool dynamicBatching)
{
    GfxDevice& device = GetGfxDevice();
    if (dynamicBatching)
    {
        DrawMeshRenderNodes(device, queue, entries, count, channelMask);
        return;
    }
    // Without batching, each entry gets its own matrix and draw, and DrawRenderNodeMesh applies
    // that node's own property block for its sub-mesh.
    for (int i = 0; i < count; ++i)
    {
        SetupObjectMatrix(device, queue.nodes[entries[i].nodeIndex]);
        DrawRenderNodeMesh(queue, entries[i].nodeIndex, channelMask, static_cast<int>(entries[i].subMesh));
    }
}
