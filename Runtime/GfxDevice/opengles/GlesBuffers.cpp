/*
 * Manages GL buffer objects and issues the draws and dispatches that read them. Binds go through a
 * cache in the function table, so that cache and the GL state must change together. Above this, a
 * manager lends buffers by kind and size: Acquire takes one from a pool or makes it, users stamp
 * it with the frame in which the GPU uses it, and Release parks it until the GPU has passed that
 * frame. EndFrame advances the frame counters and refills the pools. Engine buffers and
 * constant-buffer records swap a busy buffer for another instead of overwriting it.
 */
#include "Runtime/GfxDevice/opengles/GlesBuffers.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GlesState.h"
#include "Runtime/Logging/LogAssert.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace
{
// Written into a name once its buffer is deleted. Both this and 0 mean that there is no GL object,
// so code that tests for one must test for both.
constexpr uint32_t kNoName = 0xFFFFFFFFu;
constexpr uint32_t kComputeBits = 0x1F0;

GlesBufferManager* g_Manager = nullptr;

bool HasCompute(const GlesFunctionTable& gl)
{
    return (gl.Caps().shaderCapsFlags & 0x4000u) != 0;
}

bool HasInstancing(const GlesFunctionTable& gl)
{
    return (gl.Caps().shaderCapsFlags & 0x800u) != 0;
}

uint32_t DrawMode(const GlesFunctionTable& gl, int topology)
{
    // A program with tessellation stages accepts only patches, so the requested topology is
    // ignored.
    if (gl.cache.programHasTessellation)
        return GL_PATCHES;
    static const uint32_t kModes[6] = {GL_TRIANGLES, GL_TRIANGLE_STRIP, 0, GL_LINES, GL_LINE_STRIP, GL_POINTS};
    return topology >= 0 && topology < 6 ? kModes[topology] : GL_TRIANGLES;
}

// Binds a buffer to an indexed slot unless the cache shows it there already. Slots outside the
// cache array are dropped without an error.
void BindIndexed(GlesFunctionTable& gl, uint32_t target, uint32_t* cache, int count, int slot, uint32_t buffer)
{
    if (slot < 0 || slot >= count)
        return;
    if (gl.cachingEnabled && cache[slot] == buffer)
        return;
    // The cache is kept current even while caching is off, because DeleteGlBuffer relies on it to
    // find the slots that still hold a buffer.
    cache[slot] = buffer;
    gl.glBindBufferBase(target, slot, buffer);
}

// With a buffer bound, GL reads the pointer argument of a draw as a byte offset into that buffer.
const void* Offset(uint64_t offset)
{
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(offset));
}
}

// Picks the cached target through which a buffer is filled. When buffers go to their own target,
// kinds 0-2 use target 1, kinds 4-6 use target 0 (element array), and the rest use the copy-write
// target where there is one. Otherwise a single target serves all kinds.
int GlesUploadTargetKind(const GlesFunctionTable& gl, int bufferKind)
{
    const GraphicsCaps& caps = gl.Caps();
    if (caps.gles.bindBuffersToOwnTarget)
    {
        if (bufferKind >= 0 && bufferKind <= 2)
            return 1;
        if (bufferKind >= 4 && bufferKind <= 6)
            return 0;
        return caps.gles.hasCopyBuffer ? 2 : 1;
    }
    return caps.gles.bufferUploadTarget == 2 ? 2 : 1;
}

// Returns the GL enum of the chosen target, so the caller's next GL call addresses the buffer just
// bound.
uint32_t BindGlBufferForUpload(GlesFunctionTable& gl, uint32_t buffer, int bufferKind)
{
    const int targetKind = GlesUploadTargetKind(gl, bufferKind);
    BindGlBufferTarget(gl, targetKind, buffer);
    return GlesBufferTargetEnum(targetKind);
}

void BindGlElementArrayBuffer(GlesFunctionTable& gl, uint32_t buffer, GlesDeviceFlags* flags)
{
    // The flag is raised only when the binding really changes. The element array binding belongs
    // to the vertex array state, so the vertex input has to be applied again after it.
    if (gl.cachingEnabled && gl.cache.buffers[0] == buffer)
        return;
    BindGlBufferTarget(gl, 0, buffer);
    if (flags)
        flags->reapplyVertexInput = true;
}

void BindGlUniformBufferBase(GlesFunctionTable& gl, int slot, uint32_t buffer)
{
    BindIndexed(gl, GL_UNIFORM_BUFFER, gl.cache.uniformBuffers, kGlesUniformSlots, slot, buffer);
}

void BindGlShaderStorageBufferBase(GlesFunctionTable& gl, int slot, uint32_t buffer)
{
    BindIndexed(gl, GL_SHADER_STORAGE_BUFFER, gl.cache.storageBuffers, kGlesStorageSlots, slot, buffer);
}

void BindGlAtomicCounterBufferBase(GlesFunctionTable& gl, int slot, uint32_t buffer)
{
    BindIndexed(gl, GL_ATOMIC_COUNTER_BUFFER, gl.cache.atomicBuffers, kGlesAtomicSlots, slot, buffer);
}

// Null data reserves storage with undefined contents. The new buffer stays bound to its upload
// target.
uint32_t CreateGlBuffer(GlesFunctionTable& gl, int bufferKind, uint64_t size, const void* data, uint32_t usage)
{
    GLuint name = 0;
    gl.glGenBuffers(1, &name);
    const uint32_t target = BindGlBufferForUpload(gl, name, bufferKind);
    gl.glBufferData(target, static_cast<GLsizeiptr>(size), data, usage);
    return name;
}

// Removes the buffer from the cached bindings before deleting it. GL may hand the same number out
// again: if 7 were deleted but left in uniform slot 2 of the cache, binding a new buffer 7 there
// would be skipped as already done.
void DeleteGlBuffer(GlesFunctionTable& gl, uint32_t& buffer, GlesDeviceFlags* flags)
{
    if (buffer == 0 || buffer == kNoName)
        return;
    const GlesCaps& gles = gl.Caps().gles;
    GlesBindingCache& cache = gl.cache;
    auto unbind = [&](int kind) {
        if (cache.buffers[kind] != buffer)
            return;
        gl.glBindBuffer(GlesBufferTargetEnum(kind), 0);
        cache.buffers[kind] = 0;
    };
    unbind(1);
    if (cache.buffers[0] == buffer)
    {
        unbind(0);
        if (flags)
            flags->reapplyVertexInput = true;
    }
    // The copy, compute and indirect targets are touched only where the device has them, since
    // their enums are errors elsewhere.
    if (gles.hasCopyBuffer)
    {
        unbind(3);
        unbind(2);
    }
    if (HasCompute(gl))
        unbind(4);
    if (gles.hasIndirectDraw)
        unbind(5);
    // The name is nonzero here, so empty slots, which hold 0, do not match.
    auto unbindSlots = [&](uint32_t target, uint32_t* slots, int count) {
        for (int slot = 0; slot < count; ++slot)
            if (slots[slot] == buffer)
            {
                gl.glBindBufferBase(target, slot, 0);
                slots[slot] = 0;
            }
    };
    unbindSlots(GL_UNIFORM_BUFFER, cache.uniformBuffers, kGlesUniformSlots);
    unbindSlots(GL_TRANSFORM_FEEDBACK_BUFFER, cache.transformFeedbackBuffers, kGlesTransformFeedbackSlots);
    unbindSlots(GL_SHADER_STORAGE_BUFFER, cache.storageBuffers, kGlesStorageSlots);
    unbindSlots(GL_ATOMIC_COUNTER_BUFFER, cache.atomicBuffers, kGlesAtomicSlots);
    gl.glDeleteBuffers(1, &buffer);
    buffer = kNoName;
}

// Replaces the whole storage, so the old contents and the old size are gone afterwards.
void UploadGlBuffer(GlesFunctionTable& gl, uint32_t buffer, int bufferKind, uint64_t size, const void* data,
                    uint32_t usage)
{
    const uint32_t target = BindGlBufferForUpload(gl, buffer, bufferKind);
    gl.glBufferData(target, static_cast<GLsizeiptr>(size), data, usage);
}

// Writes into existing storage without resizing it; the range must lie inside what was allocated
// before.
void UpdateGlBuffer(GlesFunctionTable& gl, uint32_t buffer, int bufferKind, uint64_t offset, uint64_t size,
                    const void* data)
{
    const uint32_t target = BindGlBufferForUpload(gl, buffer, bufferKind);
    gl.glBufferSubData(target, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(size), data);
}

void* MapGlBuffer(GlesFunctionTable& gl, uint32_t buffer, int bufferKind, uint64_t offset, uint64_t length,
                  uint32_t access)
{
    const uint32_t target = BindGlBufferForUpload(gl, buffer, bufferKind);
    return gl.glMapBufferRange(target, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(length), access);
}

// Binds the buffer again first, so other buffers may be bound to the same target between map and
// unmap.
void UnmapGlBuffer(GlesFunctionTable& gl, uint32_t buffer, int bufferKind)
{
    const uint32_t target = BindGlBufferForUpload(gl, buffer, bufferKind);
    gl.glUnmapBuffer(target);
}

// GL counts this offset from the start of the mapped range, not from the start of the buffer.
void FlushGlBuffer(GlesFunctionTable& gl, uint32_t buffer, int bufferKind, uint64_t offset, uint64_t length)
{
    const uint32_t target = BindGlBufferForUpload(gl, buffer, bufferKind);
    gl.glFlushMappedBufferRange(target, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(length));
}

void CopyGlBuffer(GlesFunctionTable& gl, uint32_t source, uint32_t destination, uint64_t sourceOffset,
                  uint64_t destinationOffset, uint64_t size)
{
    // Kind 2 is the copy-write target and kind 3 the copy-read one, hence destination first and
    // source second. If both are the same buffer, GL requires that the two ranges do not overlap.
    BindGlBufferTarget(gl, 2, destination);
    BindGlBufferTarget(gl, 3, source);
    gl.glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(sourceOffset),
                           static_cast<GLintptr>(destinationOffset), static_cast<GLsizeiptr>(size));
}

void ClearGlBuffer(GlesFunctionTable& gl, uint32_t buffer, int bufferKind, uint64_t offset, uint64_t length)
{
    // GL rejects a mapping of zero length.
    if (length == 0)
        return;
    // Every byte of the range is about to be overwritten, so the driver is told it may discard the
    // old ones instead of preserving them.
    void* p = MapGlBuffer(gl, buffer, bufferKind, offset, length, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
    if (p)
        std::memset(p, 0, static_cast<size_t>(length));
    UnmapGlBuffer(gl, buffer, bufferKind);
}

void DrawGlArrays(GlesFunctionTable& gl, int topology, int firstVertex, int vertexCount, int instances)
{
    const uint32_t mode = DrawMode(gl, topology);
    // Counts of 0 and 1 take the plain call, as does any count on a device without instancing.
    if (instances > 1 && HasInstancing(gl))
        gl.glDrawArraysInstanced(mode, firstVertex, vertexCount, instances);
    else
        gl.glDrawArrays(mode, firstVertex, vertexCount);
}

void DrawGlElements(GlesFunctionTable& gl, int topology, uint64_t offset, int indexCount, int baseVertex,
                    int instances, int indexFormat)
{
    const GraphicsCaps& caps = gl.Caps();
    // The draw is dropped with a warning, because reading 32-bit indices as 16-bit ones would
    // produce wrong geometry.
    if (indexFormat == 4 && !caps.has32BitIndices)
    {
        DebugStringToFileFormat(__FILE__, 469, kScriptingWarning, "%s",
                                "OpenGL: GPU does not support 32 bit mesh index buffers; skipped draw call");
        return;
    }
    const uint32_t type = indexFormat == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    const uint32_t mode = DrawMode(gl, topology);
    const bool instanced = instances > 1 && HasInstancing(gl);
    // A base vertex of 0 takes the plain calls below, which do not depend on base-vertex support.
    if (baseVertex != 0 && caps.gles.hasDrawBaseVertex && gl.glDrawElementsBaseVertex)
    {
        if (instanced)
            gl.glDrawElementsInstancedBaseVertex(mode, indexCount, type, Offset(offset), instances, baseVertex);
        else
            gl.glDrawElementsBaseVertex(mode, indexCount, type, Offset(offset), baseVertex);
    }
    else if (!instanced)
        gl.glDrawElements(mode, indexCount, type, Offset(offset));
    else
        gl.glDrawElementsInstanced(mode, indexCount, type, Offset(offset), instances);
}

void DrawGlArraysIndirect(GlesFunctionTable& gl, int topology, uint32_t argumentBuffer, uint64_t offset)
{
    // The vertex and instance counts come from the argument buffer at this byte offset, so it must
    // be bound before the draw.
    BindGlBufferTarget(gl, 5, argumentBuffer);
    gl.glDrawArraysIndirect(DrawMode(gl, topology), Offset(offset));
}

void DrawGlElementsIndirect(GlesFunctionTable& gl, int topology, uint32_t argumentBuffer, uint64_t offset,
                            int indexFormat)
{
    BindGlBufferTarget(gl, 5, argumentBuffer);
    gl.glDrawElementsIndirect(DrawMode(gl, topology), indexFormat == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                              Offset(offset));
}

void DispatchGlCompute(GlesFunctionTable& gl, uint32_t x, uint32_t y, uint32_t z)
{
    gl.glDispatchCompute(x, y, z);
}

void DispatchGlComputeIndirect(GlesFunctionTable& gl, uint32_t argumentBuffer, uint64_t offset)
{
    // The group counts are read from the buffer on the dispatch-indirect target, which is separate
    // from the one used by indirect draws.
    BindGlBufferTarget(gl, 4, argumentBuffer);
    gl.glDispatchComputeIndirect(static_cast<GLintptr>(offset));
}

uint32_t GlesUsageOfKind(int kind)
{
    static const uint32_t kUsage[kGlesDataBufferKinds] = {
        GL_STATIC_DRAW, GL_DYNAMIC_DRAW, GL_STREAM_DRAW, GL_STATIC_COPY,  GL_STATIC_DRAW,  GL_DYNAMIC_DRAW,
        GL_STREAM_DRAW, GL_STATIC_DRAW,  GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW,
    };
    // Kinds outside the table get the dynamic hint, so a buffer of a bad kind can still be
    // created.
    return kind >= 0 && kind < kGlesDataBufferKinds ? kUsage[kind] : GL_DYNAMIC_DRAW;
}

// DataBufferGLES

DataBufferGLES::DataBufferGLES(GlesBufferManager& m, uint64_t bytes, int k) : manager(m), size(bytes), kind(k)
{
    // A bad kind is only logged; the manager later deletes such a buffer instead of pooling it. No
    // GL object is made here: the name stays 0 until the first upload.
    if (k < 0 || k >= kGlesDataBufferKinds)
        PrintConsole("ERROR: Invalid DataBufferGLES usage: %d", k);
    usage = GlesUsageOfKind(k);
}

DataBufferGLES::~DataBufferGLES()
{
    if (manager.gl)
        DeleteGlBuffer(*manager.gl, name);
}

// Creates the GL buffer on first use and respecifies its storage afterwards. The size becomes
// exactly the given byte count, and null data leaves the contents undefined.
void DataBufferGLES::Upload(uint64_t bytes, const void* data)
{
    GlesFunctionTable& gl = *manager.gl;
    if (name == 0 || name == kNoName)
        name = CreateGlBuffer(gl, kind, bytes, data, usage);
    else
        UploadGlBuffer(gl, name, kind, bytes, data, usage);
    size = bytes;
    frameAllocated = manager.currentFrame;
    storageAllocated = true;
}

// Storage only grows, and growing loses the contents. With 256 bytes allocated, a request for 100
// does nothing, while one for 300 respecifies the buffer at 300 bytes.
void DataBufferGLES::EnsureStorage(uint64_t bytes)
{
    if (storageAllocated && bytes <= size)
        return;
    Upload(bytes, nullptr);
}

void DataBufferGLES::UploadRange(uint64_t offset, uint64_t bytes, const void* data)
{
    if (!storageAllocated)
    {
        // A first write that covers everything allocates and fills in one call. Any other first
        // write allocates the full size before the range is sent: for a 256-byte buffer, 32 bytes
        // at offset 64 cause an empty 256-byte allocation and then a partial update.
        if (offset == 0 && bytes == size)
        {
            Upload(bytes, data);
            frameUpdated = manager.currentFrame;
            return;
        }
        Upload(size, nullptr);
    }
    // A range past the storage would be refused by GL; it is not sent.
    if (data && offset <= size && bytes <= size - offset)
        UpdateGlBuffer(*manager.gl, name, kind, offset, bytes, data);
    frameUpdated = manager.currentFrame;
}

void DataBufferGLES::MarkUpdated()
{
    frameUpdated = manager.currentFrame;
}

void* DataBufferGLES::Map(uint64_t offset, uint64_t length, uint32_t access)
{
    // A buffer without storage cannot be mapped, so it is allocated at its declared size first.
    EnsureStorage(size);
    // Kept for Unmap, so that a read-only mapping does not count as an update.
    mappedForReading = (access & GL_MAP_READ_BIT) != 0 && (access & GL_MAP_WRITE_BIT) == 0;
    return MapGlBuffer(*manager.gl, name, kind, offset, length, access);
}

void DataBufferGLES::Flush(uint64_t offset, uint64_t length)
{
    if (manager.gl->Caps().gles.hasMapBufferRange)
        FlushGlBuffer(*manager.gl, name, kind, offset, length);
}

void DataBufferGLES::Unmap()
{
    UnmapGlBuffer(*manager.gl, name, kind);
    if (!mappedForReading)
        frameUpdated = manager.currentFrame;
}

void DataBufferGLES::CopyFrom(DataBufferGLES& source, uint64_t sourceOffset, uint64_t destinationOffset,
                              uint64_t bytes)
{
    // Only the destination is given storage here; the source must already have its own.
    EnsureStorage(size);
    CopyGlBuffer(*manager.gl, source.name, name, sourceOffset, destinationOffset, bytes);
    frameUpdated = manager.currentFrame;
}

void DataBufferGLES::MarkUsedByGpu()
{
    frameUsed = manager.currentFrame;
}

// In use means that the last frame to use the buffer has not been completed. With completedFrame 5
// and currentFrame 7, a buffer last used in frame 6 is busy and one last used in frame 5 is free.
// A buffer never used has frame 0 and is free.
bool DataBufferGLES::IsInUse() const
{
    return manager.completedFrame < frameUsed && frameUsed <= manager.currentFrame;
}

// GlesBufferManager

GlesBufferManager::~GlesBufferManager()
{
    // Buffers currently lent out are not tracked here. They refer back to the manager, so they
    // must be released before it is destroyed.
    ReleaseAll();
}

// Returns a buffer that the caller owns until Release. Without clear, its contents are undefined
// or left over from an earlier user, and its size may exceed the request.
DataBufferGLES* GlesBufferManager::Acquire(uint64_t n, int kind, bool clear)
{
    // These kinds are matched by exact size; the others may get a somewhat larger buffer.
    const bool exact = kind == 1 || kind == 5 || kind == 9;
    // A negative hint is raised to 0 before the conversion, which would otherwise turn it into an
    // enormous size.
    const uint64_t hint = static_cast<uint64_t>(std::max<int64_t>(gl->Caps().gles.maxUniformArrayHint, 0));
    const uint64_t d = exact ? n : std::max(n, hint);
    if (kind >= 0 && kind < kGlesDataBufferKinds)
    {
        auto& pool = pools[kind];
        // Finds the smallest pooled buffer that is large enough. The limit below keeps small
        // requests from taking large buffers: for 1000 bytes and a hint no larger than that, a
        // 1200-byte buffer is reused but a 1600-byte one is not, as the limit is 1500.
        auto it = pool.lower_bound(d);
        const uint64_t limit = exact ? n : std::max<uint64_t>(n * 3 / 2, 64);
        if (it != pool.end() && it->first <= limit)
        {
            DataBufferGLES* buffer = it->second;
            pool.erase(it);
            if (clear)
                ClearGlBuffer(*gl, buffer->name, kind, 0, std::min(n, buffer->size));
            return buffer;
        }
    }
    DataBufferGLES* buffer = new DataBufferGLES(*this, d, kind);
    if (clear)
    {
        // Clearing maps the buffer, so its storage has to exist first.
        buffer->Upload(d, nullptr);
        ClearGlBuffer(*gl, buffer->name, kind, 0, d);
    }
    return buffer;
}

// Takes ownership back, so the caller must drop its pointer. Busy buffers wait in the pending
// list, which means that the pools hold only buffers the GPU has finished with.
void GlesBufferManager::Release(DataBufferGLES* buffer)
{
    if (!buffer)
        return;
    if (buffer->IsInUse())
        pending.push_back(buffer);
    else if (buffer->kind < 0 || buffer->kind >= kGlesDataBufferKinds)
        delete buffer;  // no pool to keep it in
    else
        pools[buffer->kind].emplace(buffer->size, buffer);
}

void GlesBufferManager::EndFrame()
{
    // With fences, completedFrame follows the GPU. Without them it simply trails currentFrame by
    // the starting distance of 4: a buffer used in frame 4 becomes free after four calls, when
    // completedFrame reaches 4.
    if (gl->Caps().gles.hasFenceSync && gl->glFenceSync)
    {
        while (!fences.empty())
        {
            const Fence& fence = fences.front();
            // A timeout of zero polls without waiting. Fences signal in the order they were
            // issued, so the first unfinished one ends the search.
            if (gl->glClientWaitSync(fence.sync, 0, 0) != GL_ALREADY_SIGNALED)
                break;
            completedFrame = fence.frame;
            gl->glDeleteSync(fence.sync);
            fences.pop_front();
        }
        // Issued before currentFrame advances, so the fence carries the number with which this
        // frame's buffers were stamped.
        fences.push_back({gl->glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0), currentFrame});
    }
    else
        ++completedFrame;
    ++currentFrame;

    for (size_t i = 0; i < pending.size();)
    {
        DataBufferGLES* buffer = pending[i];
        if (buffer->IsInUse())
        {
            ++i;
            continue;
        }
        // Fills the gap with the last entry instead of shifting the list. The index stays put so
        // that the moved entry is examined next.
        pending[i] = pending.back();
        pending.pop_back();
        if (buffer->kind >= 0 && buffer->kind < kGlesDataBufferKinds)
            pools[buffer->kind].emplace(buffer->size, buffer);
        else
            delete buffer;
    }
    if (currentFrame % 10 == 0)
        Trim();
}

// Frees pooled buffers that have been idle too long, large ones sooner than small ones.
void GlesBufferManager::Trim()
{
    for (auto& pool : pools)
        for (auto it = pool.begin(); it != pool.end();)
        {
            DataBufferGLES* buffer = it->second;
            const float age = static_cast<float>(currentFrame - buffer->frameUsed);
            // Each 6000 bytes count as one frame of age, up to 50. A tiny buffer therefore
            // qualifies after about 59 idle frames, one of 60,000 bytes after about 49, and one of
            // 300,000 bytes or more after about 9.
            const float sizeTerm = std::min(static_cast<float>(buffer->size) * 0.00016666666f, 50.0f);
            // The same rule as IsInUse, turned round: a last use ahead of currentFrame counts as
            // finished.
            const bool gpuDone = currentFrame < buffer->frameUsed || completedFrame >= buffer->frameUsed;
            if (age + sizeTerm >= 59.0f && gpuDone)
            {
                delete buffer;
                it = pool.erase(it);
            }
            else
                ++it;
        }
}

// Deletes pending buffers without waiting for their frames to complete. The function table must
// still be usable, as the GL names are deleted through it.
void GlesBufferManager::ReleaseAll()
{
    for (DataBufferGLES* buffer : pending)
        delete buffer;
    pending.clear();
    for (auto& pool : pools)
    {
        for (auto& entry : pool)
            delete entry.second;
        pool.clear();
    }
    if (gl && gl->glDeleteSync)
        for (const Fence& fence : fences)
            gl->glDeleteSync(fence.sync);
    fences.clear();
}

GlesBufferManager& GetGlesBufferManager(GlesFunctionTable& gl)
{
    if (!g_Manager)
        g_Manager = new GlesBufferManager(gl);
    // A threaded client makes buffers on the main thread while the render
    // thread uses the manager: the table is written only when it changes
    // (a new device).
    else if (g_Manager->gl != &gl)
        g_Manager->gl = &gl;
    return *g_Manager;
}

// Returns null before the first GetGlesBufferManager call and after the manager is destroyed.
GlesBufferManager* FindGlesBufferManager()
{
    return g_Manager;
}

void DestroyGlesBufferManager()
{
    delete g_Manager;
    g_Manager = nullptr;
}

DataBufferGLES* AcquireDataBuffer(GlesBufferManager& manager, uint64_t size, int kind, bool clear)
{
    return manager.Acquire(size, kind, clear);
}

// Goes through the buffer's own manager, so callers need not know which one it came from.
void ReleaseDataBuffer(DataBufferGLES* buffer)
{
    if (buffer)
        buffer->manager.Release(buffer);
}

// BufferGLES

int BufferGLES::KindOfDesc(const GfxBufferDesc& desc, bool deviceHasCompute)
{
    const uint32_t flags = desc.target;
    const uint32_t mode = desc.usage;
    // Compute use wins over index use, and index over vertex. On a device without compute the
    // compute bits are ignored: flags 0x12 give kind 9 with compute, but kind 5 without it when
    // the usage is 1.
    if ((flags & kComputeBits) && deviceHasCompute)
        return 9;
    if (flags & 2)
    {
        static const int kIndex[5] = {4, 5, 6, 5, 5};
        // Usages beyond the table fall back to the kind of usage 1.
        return mode < 5 ? kIndex[mode] : 5;
    }
    if (flags & 1)
    {
        static const int kVertex[5] = {0, 1, 2, 3, 1};
        return mode < 5 ? kVertex[mode] : 1;
    }
    return 0;
}

BufferGLES::BufferGLES(GlesBufferManager& m, const GfxBufferDesc& desc, bool deviceHasCompute)
    : GfxBuffer(desc), manager(m), kind(KindOfDesc(desc, deviceHasCompute))
{
    if (kind == 9)
        gpu = std::make_unique<GlesComputeBufferRecord>();
}

BufferGLES::~BufferGLES()
{
    // The buffers go back to the manager instead of being deleted, since the GPU may still be
    // reading them.
    ReleaseDataBuffer(data);
    ReleaseDataBuffer(counter);
}

// Makes the slot hold a buffer that is large enough and that the GPU is not using. Contents are
// not carried over when the buffer is replaced, so the caller must write them again.
DataBufferGLES* BufferGLES::EnsureDataBuffer(DataBufferGLES*& slot, uint64_t size, int dataKind)
{
    if (slot && (slot->size < size || slot->IsInUse()))
    {
        // The released buffer cannot come straight back from Acquire: a busy one goes to the
        // pending list, and one that is too small is passed over by the size search.
        ReleaseDataBuffer(slot);
        slot = nullptr;
    }
    if (!slot)
        slot = AcquireDataBuffer(manager, size, dataKind, (GetDesc().target & kComputeBits) != 0);
    // Kind 3 gets its GL storage at once; other kinds may go without until their first write.
    if (kind == 3)
        slot->EnsureStorage(size);
    return slot;
}

void BufferGLES::Initialize(const void* contents)
{
    EnsureDataBuffer(data, GetSize(), kind);
    // A low target byte of 64 or more asks for a separate 4-byte counter buffer: 0x50 gets one,
    // 0x10 does not.
    if ((GetDesc().target & 0xFF) >= 64)
        EnsureDataBuffer(counter, 4, 9);
    if (contents)
        EnsureDataBuffer(data, GetSize(), kind)->UploadRange(0, GetSize(), contents);
}

// GlesConstantBufferSet

int GlesConstantBufferSet::Find(uint64_t key) const
{
    // The key joins size and name id, so one name with two sizes makes two entries: size 256 and
    // id 7 give 0x10000000007. Indices stay valid until Clear, as entries are only appended.
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i]->key == key)
            return static_cast<int>(i);
    return -1;
}

int GlesConstantBufferSet::FindOrCreate(uint64_t key, const void* data, size_t length)
{
    const int found = Find(key);
    if (found >= 0)
    {
        Record& r = entries[found]->record;
        if (data)
        {
            // Shorter data replaces only the start and leaves the rest as it was; longer data is
            // cut to the record's size.
            std::memcpy(r.contents.data(), data, std::min(length, r.contents.size()));
            r.dirty = true;
            r.cameraMatrixStamp = 0;
        }
        return found;
    }
    // The upper half of the key is the buffer size in bytes. Whatever the data does not cover
    // stays zero.
    const size_t size = static_cast<size_t>(key >> 32);
    auto entry = std::make_unique<Entry>();
    entry->key = key;
    entry->record.contents.assign(size, 0);
    if (data)
        std::memcpy(entry->record.contents.data(), data, std::min(length, size));
    // Forces a first upload even without data, so the zeroed contents reach the GPU buffer, which
    // is acquired uncleared.
    entry->record.dirty = true;
    entry->record.buffer = AcquireDataBuffer(*manager, size, 8, false);
    entries.push_back(std::move(entry));
    return static_cast<int>(entries.size() - 1);
}

void GlesConstantBufferSet::SetBinding(int index, int slot)
{
    if (index >= 0 && slot >= 0 && static_cast<size_t>(index) < entries.size())
        entries[index]->record.slot = static_cast<int16_t>(slot);
}

void GlesConstantBufferSet::MoveBinding(int from, int to)
{
    if (from < 0 || to < 0 || static_cast<size_t>(from) >= entries.size() || static_cast<size_t>(to) >= entries.size())
        return;
    // Read before the source is unbound, so moving an entry onto itself keeps its slot.
    const int16_t slot = entries[from]->record.slot;
    entries[from]->record.slot = -1;
    entries[to]->record.slot = slot;
}

void GlesConstantBufferSet::ResetBindings()
{
    // Only the slots are forgotten; contents and buffers remain for later binds.
    for (auto& e : entries)
        e->record.slot = -1;
}

void GlesConstantBufferSet::Write(int index, size_t offset, const void* data, size_t length)
{
    if (index < 0 || static_cast<size_t>(index) >= entries.size() || !data)
        return;
    Record& r = entries[index]->record;
    // Writes past the CPU copy are refused rather than overrunning it.
    if (offset > r.contents.size() || length > r.contents.size() - offset)
        return;
    uint8_t* at = r.contents.data() + offset;
    // Writing equal bytes does not mark the record dirty, which saves an upload.
    if (std::memcmp(at, data, length) == 0)
        return;
    std::memcpy(at, data, length);
    r.dirty = true;
}

// Makes the combined entry point at its left-eye and right-eye records. All three must already
// exist with the same size; otherwise nothing is linked.
bool GlesConstantBufferSet::LinkStereo(uint32_t leftId, uint32_t rightId, uint32_t combinedId, uint32_t size)
{
    const int l = Find(Key(size, leftId)), r = Find(Key(size, rightId)), c = Find(Key(size, combinedId));
    if (l < 0 || r < 0 || c < 0)
        return false;
    // These addresses survive growth of the list because each entry is allocated on its own. They
    // end with Clear.
    entries[c]->record.left = &entries[l]->record;
    entries[c]->record.right = &entries[r]->record;
    return true;
}

// Uploads changed records, then binds them. Eye 0 or 1 selects the linked record of that eye; any
// other value uses each entry's own record.
void GlesConstantBufferSet::UploadAndBind(GlesFunctionTable& gl, int eye, bool skipShared)
{
    for (auto& e : entries)
    {
        Record* record = &e->record;
        if (eye == 0 || eye == 1)
        {
            // Unlinked entries have null on both sides and so compare equal as well; entries that
            // do not differ between the eyes are skipped.
            if (skipShared && e->record.left == e->record.right)
                continue;
            Record* eyeRecord = eye == 0 ? e->record.left : e->record.right;
            if (eyeRecord)
                record = eyeRecord;
        }
        // Contents written and then restored since the last upload (a
        // block value set per pass and again per draw) need no new buffer:
        // a rebind makes the driver copy its whole shader state again.
        if (record->dirty && record->buffer && record->contents == record->uploaded)
            record->dirty = false;
        if (record->dirty)
        {
            // The GPU may still be reading the old contents, so the new ones go into another
            // buffer.
            if (record->buffer && record->buffer->IsInUse())
            {
                ReleaseDataBuffer(record->buffer);
                // The combined entry's key also gives the right size for an eye record, since
                // LinkStereo joins only entries of equal size.
                record->buffer = AcquireDataBuffer(*manager, e->key >> 32, 8, false);
            }
            if (record->buffer)
            {
                record->buffer->UploadRange(0, record->contents.size(), record->contents.data());
                record->uploaded = record->contents;
            }
            record->dirty = false;
        }
        // The slot comes from the combined entry and the buffer from the chosen eye's record.
        // Binding follows the upload because the upload may have replaced the buffer or given it
        // its GL name.
        if (e->record.slot >= 0 && record->buffer)
            BindGlUniformBufferBase(gl, e->record.slot, record->buffer->name);
    }
}

void GlesConstantBufferSet::MarkBoundUsedByGpu()
{
    for (auto& e : entries)
        if (e->record.slot >= 0 && e->record.buffer)
            e->record.buffer->MarkUsedByGpu();
}

// Hands the buffers back to the manager, which must therefore outlive this set. Indices returned
// earlier are invalid afterwards.
void GlesConstantBufferSet::Clear()
{
    for (auto& e : entries)
    {
        ReleaseDataBuffer(e->record.buffer);
        e->record.buffer = nullptr;
    }
    entries.clear();
}
