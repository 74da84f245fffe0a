/*
 * Hands each thread ranges of its own vertex and index buffers for geometry that is rebuilt and
 * drawn straight away. A reservation finds the thread's record, makes or replaces the buffer when
 * needed and stores the new range there. The returned handle carries only the kind, so its buffer
 * and offset are read from that record later, on the reserving thread and before its next
 * reservation of the same kind. Threads share the reservation mode and a list of records, through
 * which a device's buffers are released.
 */
#include "Runtime/GfxDevice/TransientGeometryBuffers.h"

#include <atomic>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
std::atomic<int> s_TransientMode{kTransientModeUndecided};
std::atomic<TransientGeometryBuffers*> s_TransientRecords{nullptr};
thread_local TransientGeometryBuffers* t_TransientRecord = nullptr;

// Frees every record when the statics go; their buffers went with the device.
struct TransientRecordsCleanup
{
    ~TransientRecordsCleanup()
    {
        TransientGeometryBuffers* r = s_TransientRecords.exchange(nullptr);
        while (r != nullptr)
        {
            TransientGeometryBuffers* next = r->next;
            delete r;
            r = next;
        }
    }
} s_TransientRecordsCleanup;

constexpr uint64_t kTransientMinVertexBytes = 1024 * 1024;
constexpr uint64_t kTransientMinIndexBytes = 128 * 1024;

// Works for multiples that are not powers of two, such as a 12-byte stride: 100 becomes 111 / 12 *
// 12 = 108. The multiple must not be 0.
uint64_t TransientRoundUp(uint64_t value, uint64_t multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}

GfxBuffer* CreateTransientBuffer(GfxDevice& device, uint32_t kind, uint64_t size)
{
    GfxBufferDesc desc;
    // A 1,500,000-byte vertex request gets 23 blocks of 64 KiB, 1,507,328 bytes; a 10,000-byte one
    // gets the 1 MiB minimum, which leaves room for later appended ranges.
    desc.size = kind == kTransientVertices ? TransientRoundUp(size > kTransientMinVertexBytes ? size : kTransientMinVertexBytes, 64 * 1024)
                                           : TransientRoundUp(size > kTransientMinIndexBytes ? size : kTransientMinIndexBytes, 2 * 1024);
    desc.target = kind == kTransientVertices ? kGfxBufferTargetVertex : kGfxBufferTargetIndex;
    // The buffer is made with the reservation mode as its usage: a device
    // maps an appending buffer's later ranges as they are, renewing its store
    // only when writing starts over at offset 0, where a renamed one gets a
    // fresh store for every chunk.
    desc.usage = GetTransientReservationMode() == kTransientModeAppend ? uint32_t(kTransientModeAppend) : uint32_t(kGfxBufferUsageDynamic);
    desc.stride = kind == kTransientVertices ? 0 : 2;
    GfxBuffer* buffer = device.CreateBuffer(desc);
    // Without scratch memory behind it the buffer gets its storage now.
    if (buffer != nullptr)
        device.InitializeBuffer(buffer, nullptr, 0);
    return buffer;
}

void DeleteTransient(GfxDevice& device, TransientGeometryBuffers::Transient& t)
{
    if (t.buffer != nullptr)
        device.DeleteBuffer(t.buffer);
    t = TransientGeometryBuffers::Transient();
}
}  // namespace

int ChooseTransientReservationMode(int renderer)
{
    switch (renderer)
    {
    case 8:
    case 11:
    case 17:
        return GetGraphicsCaps().hasTransientBufferAppend ? kTransientModeAppend : kTransientModeRename;
    case 13:
    case 16:
    case 18:
    case 21:
    case 22:
    case 23:
        return kTransientModeRename;
    default:
        return kTransientModeAppend;
    }
}

int GetTransientReservationMode()
{
    return s_TransientMode.load(std::memory_order_acquire);
}

void SetTransientReservationMode(int mode)
{
    // A mode stored before the first reservation stays, because that reservation replaces only the
    // undecided value.
    s_TransientMode.store(mode, std::memory_order_release);
}

TransientGeometryBuffers& GetTransientGeometryBuffers()
{
    if (t_TransientRecord == nullptr)
    {
        TransientGeometryBuffers* r = new TransientGeometryBuffers();
        r->next = s_TransientRecords.load(std::memory_order_relaxed);
        // A failed exchange writes the current head into r->next, so the empty body just retries
        // with it. Release order makes the filled record visible to the acquire load in
        // ReleaseAllTransientBuffers.
        while (!s_TransientRecords.compare_exchange_weak(r->next, r, std::memory_order_release, std::memory_order_relaxed))
        {
        }
        t_TransientRecord = r;
    }
    return *t_TransientRecord;
}

void ReserveTransientBuffer(GfxDevice& device, uint32_t kind, uint32_t count, uint32_t stride)
{
    const uint64_t size = uint64_t(count) * stride;
    TransientGeometryBuffers& r = GetTransientGeometryBuffers();
    // Buffers of another device are of no use here (and already deleted
    // when that device released them).
    if (r.device != &device)
    {
        if (r.device != nullptr)
            ReleaseAllTransientBuffers(r.device);
        r.device = &device;
    }
    TransientGeometryBuffers::Transient& t = kind == kTransientVertices ? r.vertices : r.indices;
    uint64_t& start = kind == kTransientVertices ? r.vertexStart : r.indexStart;
    uint64_t& end = kind == kTransientVertices ? r.vertexEnd : r.indexEnd;
    uint64_t current = 0;
    if (t.buffer == nullptr)
    {
        // The mode has to be settled before CreateTransientBuffer, which takes the buffer's usage
        // from it. Only the thread that swaps out the undecided value chooses.
        int undecided = kTransientModeUndecided;
        if (s_TransientMode.compare_exchange_strong(undecided, kTransientModeAppend, std::memory_order_acq_rel))
            s_TransientMode.store(ChooseTransientReservationMode(device.GetRenderer()), std::memory_order_release);
        t.buffer = CreateTransientBuffer(device, kind, size);
        t.kind = kind;
    }
    else
        current = end;
    uint64_t first = stride != 0 ? TransientRoundUp(current, stride) : 0;
    const bool rename = GetTransientReservationMode() == kTransientModeRename;
    // Renaming starts each reservation at 0; appending without scratch memory does so only when
    // the range would pass the buffer's end. With 1,048,576 bytes and end at 1,000,000, 5,000
    // vertices of 12 bytes would span 1,000,008 to 1,060,008, so they get 0 to 60,000. The buffer
    // is replaced only if the request alone exceeds it.
    if (rename || t.scratch != nullptr || (t.buffer != nullptr && first + size > t.buffer->GetSize()))
    {
        if (t.buffer != nullptr && t.buffer->GetSize() < size)
        {
            device.DeleteBuffer(t.buffer);
            t.buffer = CreateTransientBuffer(device, kind, size);
        }
        first = 0;
    }
    start = first;
    end = first + size;
}

GfxBufferHandle ReserveTransientGeometry(GfxDevice& device, uint32_t kind, uint32_t count, uint32_t stride)
{
    ReserveTransientBuffer(device, kind, count, stride);
    GfxBufferHandle handle;
    handle.fixed = 0;
    handle.kind = kind;
    return handle;
}

GfxBuffer* ResolveTransientHandle(const GfxBufferHandle& handle)
{
    if (handle.fixed != 0 || handle.kind == 0)
        return handle.buffer;
    TransientGeometryBuffers& r = GetTransientGeometryBuffers();
    return handle.kind == kTransientVertices ? r.vertices.buffer : r.indices.buffer;
}

uint64_t GetTransientOffset(const GfxBufferHandle& handle)
{
    if (handle.fixed != 0 || handle.kind == 0)
        return 0;
    TransientGeometryBuffers& r = GetTransientGeometryBuffers();
    return handle.kind == kTransientVertices ? r.vertexStart : r.indexStart;
}

// The destination needs room for count / 4 * 6 indices. A trailing incomplete quad is dropped:
// count 10 handles q = 0 and 4 and writes 12 indices, since 8 + 3 is not below 10.
void QuadsToTriangles(uint16_t* destination, const uint16_t* quads, uint32_t count)
{
    for (uint32_t q = 0; q + 3 < count; q += 4)
    {
        const uint16_t a = quads != nullptr ? quads[q] : uint16_t(q), b = quads != nullptr ? quads[q + 1] : uint16_t(q + 1),
                       c = quads != nullptr ? quads[q + 2] : uint16_t(q + 2), d = quads != nullptr ? quads[q + 3] : uint16_t(q + 3);
        *destination++ = a;
        *destination++ = b;
        *destination++ = c;
        *destination++ = a;
        *destination++ = c;
        *destination++ = d;
    }
}

void ReleaseAllTransientBuffers(GfxDevice* device)
{
    // Other threads' records are changed here without a lock, so their owners must not be
    // reserving or resolving handles meanwhile.
    for (TransientGeometryBuffers* r = s_TransientRecords.load(std::memory_order_acquire); r != nullptr; r = r->next)
    {
        if (r->device == nullptr || (device != nullptr && r->device != device))
            continue;
        DeleteTransient(*r->device, r->vertices);
        DeleteTransient(*r->device, r->indices);
        r->vertexStart = r->vertexEnd = r->indexStart = r->indexEnd = 0;
        // Cleared last, because deleting the buffers needs it. A null device marks an empty
        // record, which the owner's next reservation fills again.
        r->device = nullptr;
    }
}
