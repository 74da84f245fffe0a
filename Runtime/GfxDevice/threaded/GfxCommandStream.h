// The graphics command stream: device operations as a 32-bit command id and
// its payload values, written by the recording side and performed in order by
// the render thread.  The stream carries no lengths or type tags, so writer
// and reader share the value rules and the table here exactly.
//
// Value rules: a value starts at its boundary (4, or 8 for 64-bit integers,
// addresses and records holding them), takes its size padded to 4, and never
// straddles the ring's end (it goes whole to offset 0).  A bool32 is a 4-byte
// slot of which only the first byte is written.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>

#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxSharedObjects.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"

class Semaphore;

// The client's holder of a compute constant buffer: the real buffer, 0
// until the render thread created it, and its size.  Allocated with
// ZERUZ_MALLOC under the client proxies' label; the render thread frees it
// when it destroys the buffer.
struct ComputeConstantBufferHolder
{
    ConstantBufferHandle buffer = 0;
    uint32_t size = 0;
    uint32_t pad = 0;
};

constexpr uint32_t kGfxCommandFirst = 10001;
// 10216 carries a texture's sampler state, which has no operation slot of
// its own in the command list.
constexpr uint32_t kGfxCommandLast = 10216;
constexpr uint32_t kGfxCommandCount = kGfxCommandLast - kGfxCommandFirst + 1;
constexpr uint32_t kGfxCommandRingSize = 8388608;
constexpr uint32_t kGfxCommandChunkSize = 4096;

// What writing a command does after its payload, by id:
//   N  nothing: it becomes visible with the next publishing command
//   P  publish
//   W  publish, wake the reader and wait until the render thread performed it
//   V  publish, and wait when the command's own wait flag is set
//   -  no writer (unassigned ids and those written by other parts)
inline constexpr char kGfxCommandPublishColumn[kGfxCommandCount + 1] =
    "NNPNNNNPPP" "PNNNNNNNNN" "NNNNNNNNNN" "NNNPNNPPPN"   // 10001..10040
    "NNP-NPPPP-" "NPPNNNNPPP" "PPPPNNNNNN" "PNPPPPPNPP"   // 10041..10080
    "PPPPPPPPWP" "PPPPNNPPP-" "PWPPNNNNPP" "WWPWNNNNNN"   // 10081..10120
    "NNWPPPPPP-" "PP----N---" "------PPPW" "W---------"   // 10121..10160
    "-PPPPPPWNN" "NPPPVNNNPP" "WPPPNNPPPP" "PP-PNNNPPP"   // 10161..10200
    "P---WNNNPP" "PPNPNN";                                 // 10201..10216

constexpr char GfxCommandPublishMode(uint32_t id)
{
    return id >= kGfxCommandFirst && id <= kGfxCommandLast ? kGfxCommandPublishColumn[id - kGfxCommandFirst] : '-';
}

// Ids the render thread does not know: they are reported as unhandled.
constexpr bool GfxCommandIsUnassigned(uint32_t id)
{
    return id < kGfxCommandFirst || id > kGfxCommandLast || id == 10050 || id == 10130 || (id >= 10138 && id <= 10146) ||
           (id >= 10152 && id <= 10161) || id == 10193;
}

// Commands whose payload is not the operation's arguments in order, or whose
// render-thread side does more than call the operation: their writers and
// handlers are written out by hand.
constexpr bool GfxCommandHasOwnLayout(uint32_t id)
{
    switch (id)
    {
        case 10008: case 10009: case 10010: case 10011:
        case 10012: case 10013: case 10014: case 10015:
        case 10035: case 10036: case 10039: case 10040: case 10089:
        case 10098: case 10103: case 10206: case 10207:
        case 10208: case 10209:
        case 10123: case 10124: case 10131: case 10126: case 10127:
        case 10137: case 10147: case 10148: case 10149:
        case 10150: case 10151: case 10167: case 10172:
        case 10173: case 10174: case 10175:
        case 10205:
        case 10099: case 10165: case 10179: case 10184: case 10199:
        case 10077: case 10114: case 10210: case 10063: case 10064: case 10180:
        case 10074:
        case 10037: case 10041: case 10055: case 10056: case 10057:
        case 10082: case 10083: case 10084: case 10085: case 10086:
        case 10087: case 10090: case 10111: case 10112: case 10128:
        case 10168: case 10181: case 10182: case 10183: case 10186:
        case 10214: case 10215: case 10216:
        case 10133: case 10134: case 10135: case 10136:
        case 10045: case 10047: case 10048: case 10049:
            return true;
        default:
            return false;
    }
}

constexpr bool GfxCommandUsesDefaultRule(uint32_t id)
{
    return id != 0 && !GfxCommandHasOwnLayout(id) && !GfxCommandIsUnassigned(id);
}

// Default-rule commands whose surface arguments are client surface records,
// replaced by their real surfaces on the render thread.
constexpr bool GfxCommandResolvesSurfaces(uint32_t id)
{
    return (id >= 10065 && id <= 10071) || id == 10073 || id == 10075 || id == 10076 || id == 10078 || id == 10112 || id == 10113;
}

// Default-rule commands whose compute program argument is the client's
// holder, replaced by the program it holds on the render thread.
constexpr bool GfxCommandResolvesHolders(uint32_t id)
{
    return id == 10185 || id == 10187 || id == 10188;
}

// UpdateBufferRanges gathers its (offset, size) pairs and bytes on the
// writer's stack up to this many bytes, on the heap past it.
constexpr size_t kGfxRangeGatherStackBytes = 1999;

constexpr uint32_t GfxStreamRoundUp4(size_t n)
{
    return static_cast<uint32_t>((n + 3u) & ~size_t(3u));
}

// The boundary of a value of type T in the stream.
template<class T>
constexpr uint32_t GfxStreamBoundary()
{
    return alignof(T) >= 8 ? 8u : 4u;
}

// The writer primitives over a stream.
class GfxCommandWriter
{
public:
    explicit GfxCommandWriter(ThreadedStreamBuffer& stream, Semaphore* completion = nullptr) : m_Stream(stream), m_Completion(completion) {}

    ThreadedStreamBuffer& GetStream() { return m_Stream; }
    void SetCompletionSemaphore(Semaphore* completion) { m_Completion = completion; }

    void* Reserve(size_t size, uint32_t boundary) { return m_Stream.GetWritePointer(static_cast<uint32_t>(size), boundary); }

    template<class T>
    void WriteValue(const T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>, "stream values are copied bytewise");
        std::memcpy(Reserve(sizeof(T), GfxStreamBoundary<T>()), &value, sizeof(T));
    }
    void WriteCommandId(uint32_t id) { WriteValue<uint32_t>(id); }
    void WriteBool32(bool value) { *static_cast<uint8_t*>(Reserve(4, 4)) = value ? 1 : 0; }
    void WriteAddr(const void* address) { WriteValue<uint64_t>(reinterpret_cast<uintptr_t>(address)); }
    // N elements as one value; nothing at all when N is 0.
    template<class T>
    void WriteArray(const T* values, size_t count, uint32_t boundary = GfxStreamBoundary<T>())
    {
        if (count == 0)
            return;
        unsigned char* out = static_cast<unsigned char*>(Reserve(count * sizeof(T), boundary));
        // Short arrays (draw ranges, stream sources) element by element: a
        // copy of known size is a few stores, a library call is not.
        if (count <= 4)
        {
            for (size_t i = 0; i < count; ++i)
                std::memcpy(out + i * sizeof(T), values + i, sizeof(T));
        }
        else
            std::memcpy(out, values, count * sizeof(T));
    }
    // n bytes of text, n counting the terminating zero.
    void WriteText(const char* text, uint32_t length)
    {
        if (length != 0)
        {
            char* out = static_cast<char*>(Reserve(length, 4));
            std::memcpy(out, text, length - 1);
            out[length - 1] = '\0';
        }
    }

    // Makes everything written visible and wakes a reader that sleeps.
    void Publish() { m_Stream.WriteSubmitData(); }
    // The wake step alone.
    void Wake() { m_Stream.SendWriteSignal(); }

    // Bulk data: by reference (an address), inline, or, above half the ring,
    // streamed in 4,096-byte chunks that are published one by one.
    void WriteDataBlock(const void* data, size_t length, bool byReference);

    // After a command's payload: publish, wake and wait as its column says.
    // Inline, so that a known id folds to its one action.
    void FinishCommand(uint32_t id)
    {
        switch (GfxCommandPublishMode(id))
        {
            case 'P':
            case 'V':
                Publish();
                break;
            case 'W':
                PublishAndWait();
                return;
            default:
                return;
        }
        // These wake a render thread that waits whether or not it marked itself.
        if (id == 10098 || id == 10103 || id == 10209)
            Wake();
    }
    // Publish, wake unconditionally and wait for the render thread.
    void PublishAndWait();

    // The generated writers: one per operation that the default rule covers.
#define GFX_COMMAND_WRITER(slot, Name, command, base, Return, Neutral, Parameters, Arguments)                        \
    template<class Self = GfxCommandWriter, std::enable_if_t<GfxCommandUsesDefaultRule(command) && sizeof(Self) != 0, int> = 0> \
    void Name Parameters                                                                                             \
    {                                                                                                                \
        WriteCommand<command>(&GfxDevice::Name, std::forward_as_tuple Arguments);                                    \
    }
    GFX_DEVICE_OPERATIONS(GFX_COMMAND_WRITER)
#undef GFX_COMMAND_WRITER

    // The commands with payloads of their own.
    void ReleaseGeometryJobFence(uint32_t fence);
    void DrawBatchedDynamicGeometry(const GfxGeometryChunk& vertexChunk, uint32_t stride, const GfxGeometryChunk& indexChunk, int indexFormat,
                                    uint32_t fence, const DrawBuffersRange* draws, int drawCount, VertexDeclaration* decl);
    void ScheduleGeometryJobs(JobFunc function, const GeometryJobTask* tasks, int count);
    void ScheduleDynamicVBOGeometryJobs(uint32_t fence, JobForEachFunc function, JobFunc completion, GeometryJobSetupFunc setup, void* userData,
                                        DynamicVBOGeometryJobData* jobs, int count, const GfxGeometryChunk& vertexChunk,
                                        const GfxGeometryChunk& indexChunk);
    void CreateBlendState(void* record) { WriteProxyCommand(10008, record); }
    void CreateDepthState(void* record) { WriteProxyCommand(10009, record); }
    void CreateStencilState(void* record) { WriteProxyCommand(10010, record); }
    void CreateRasterState(void* record) { WriteProxyCommand(10011, record); }
    void SetBlendState(const void* record) { WriteProxyCommand(10012, record); }
    void SetDepthState(const void* record) { WriteProxyCommand(10013, record); }
    void SetStencilState(const void* record, int stencilRef);
    void SetRasterState(const void* record) { WriteProxyCommand(10015, record); }
    void ApplyShaderProperties(const ShaderPropertySheet& sheet);
    // Takes one reference of the sheet, which the render thread drops.
    void ApplyShaderPropertiesCopied(const ShaderPropertySheet* sheet);
    // The programs of the six stages (null for none) and their parameter
    // owners; for each stage with a program, sizes[stage] bytes of parameter
    // values that fill(stage, bytes, size, user) writes in place.
    using ShaderParameterFill = void (*)(int stage, uint8_t* bytes, uint32_t size, void* user);
    void SetShadersMainThread(GpuProgram* const* programs, const void* const* owners, const uint32_t* sizes, ShaderParameterFill fill,
                              void* user);
    // The staging blocks (label of temporary job data) are freed by the
    // render thread after the fence; the caller's fence is cleared.
    void UpdateConstantBuffers(JobFence& fence, void** memory, const ConstantBufferHandle* keys, const int* sizes, int count);
    // The render thread drops one reference of each.
    void ReleaseSharedMeshData(SharedMeshData* data) { WriteProxyCommand(10055, data); }
    void ReleaseSharedTextureData(SharedTextureData* data) { WriteProxyCommand(10056, data); }
    void ReleaseSharedGeometryData(ThreadSharedGeometry* data) { WriteProxyCommand(10057, data); }
    // Texture uploads: bit 0 of the upload flags passes the pixels by
    // reference (the caller keeps them until the render thread used them).
    void UploadTexture2D(TextureID texture, int dim, const uint8_t* data, size_t dataSize, int width, int height, int format, int mipCount,
                         uint32_t uploadFlags);
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int mipLevel, int x, int y, int width, int height,
                                int format);
    void UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, int faceDataSize, int size, int format, int mipCount,
                           uint32_t uploadFlags);
    void UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int width, int height, int depth, int format, int mipCount,
                         uint32_t uploadFlags);
    void UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize, int width, int height, int depth, int format,
                              int mipCount, uint32_t uploadFlags);
    void UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t elementSize, int size, int count, int format, int mipCount,
                                uint32_t uploadFlags);
    void UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mip, const uint8_t* data, int dataSize, int dataStride);
    // Synchronous: the render thread stores the one-byte success flag.  The
    // image read-back's record carries the destination corner after the
    // result slot; the target read-back's carries the image by address.
    void ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX, int destY, bool* result);
    void ReadbackRenderTarget(RenderSurfaceBase* surface, ImageReference& image, bool* result);
    void GetComputeBufferData(GfxBuffer* buffer, void* destination, size_t size, size_t offset);
    // The program is the client's holder.
    void ResolveComputeProgramResources(ComputeProgram** holder, int kernel, void* constantBuffers, void* uniforms, bool alreadyResolved);
    void CreateComputeConstantBuffers(int count, ComputeConstantBufferHolder* const* holders);
    // The render thread destroys the buffers and frees the holders.
    void DestroyComputeConstantBuffers(int count, ComputeConstantBufferHolder* const* holders);
    // Bit 0 of flags passes the caller's ranges by reference; otherwise the
    // ranges' bytes travel in the stream.
    void UpdateBufferRanges(GfxBuffer* buffer, const GfxBufferRange* ranges, int count, uint64_t value, void* address, uint32_t flags);
    void UpdateComputeResources(const GfxComputeResources& resources);
    // Each takes one reference of the fence, which the render thread drops.
    void InsertGPUFence(GPUFence* fence, int stage) { WriteFenceCommand(10214, fence, stage); }
    void WaitOnGPUFence(GPUFence* fence, int stage) { WriteFenceCommand(10215, fence, stage); }
    void PresentFrameForDisplay(bool signalPresent, int display, uint32_t presentNumber);
    void InsertCPUFence();
    void EndOfStream();
    void InitializeBuffer(GfxBuffer* buffer, const void* data, uint32_t flags);
    void UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags);
    void EndBufferWrite(GfxBuffer* buffer, uint64_t offset, const void* data, uint64_t size);
    void SetComputeBufferData(GfxBuffer* buffer, const void* data, uint64_t size, uint64_t offset);
    void AllocRenderSurface(void* surfaceRecord, bool colorSurface);
    void CopyRenderSurfaceDescription(void* destinationRecord, const void* sourceRecord);
    void DeallocRenderSurface(void* surfaceRecord) { WriteProxyCommand(10149, surfaceRecord); }
    void CreateAsyncReadbackData(void* readback) { WriteProxyCommand(10172, readback); }
    void DeleteAsyncReadbackData(void* readback) { WriteProxyCommand(10173, readback); }
    void RequestAsyncReadback(void* readback, const GfxAsyncReadbackRequestDesc& request, uint32_t requestNumber);
    void UpdateAsyncReadbackData(void* readback, bool wait, uint32_t requestNumber);
    void DrawBuffers(GfxBuffer* indexBuffer, int indexFormat, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* draws, int drawCount, VertexDeclaration* decl);
    void UpdateConstantBuffer(ConstantBufferHandle key, const void* data, int size);
    // The two key arrays travel by value: the caller's may be gone when the
    // render thread binds.
    void BindConstantBuffers(const ConstantBufferHandle* oldKeys, const ConstantBufferHandle* newKeys, int count,
                             int instanceCount);
    // The render thread stores the result before the call returns.
    void CreateSparseTexture(TextureID texture, int width, int height, int format, int mipCount, uint64_t* result);
    void SetTextureName(TextureID texture, const char* name);
    void SetTextureParams(TextureID texture, const TextureSamplerParams& params);
    void SetRenderSurfaceDebugName(const void* surface, const char* name) { WriteNamedCommand(10207, surface, name); }
    void SetBufferDebugName(const GfxBuffer* buffer, const char* name) { WriteNamedCommand(10208, buffer, name); }
    void SetGpuProgramDebugName(const GpuProgram* program, const char* name) { WriteNamedCommand(10209, program, name); }
    void PopRecordingContext();
    void ReleaseThreadOwnership();
    void AcquireThreadOwnership();
    void CreateGpuProgram();
    // The callbacks are called with the real device and 1.
    void ExecuteEndOfFrameCallbacks(const GfxDeviceFunction* callbacks, uint64_t count);
    // With a size the data travels in the stream; without, its address does.
    void RunRenderThreadCallback(RenderThreadCallback callback, int eventID, void* data, uint64_t size = 0);
    // The render thread stores the created program into the holder.
    void CreateComputeProgram(ComputeProgram** holder, const uint8_t* code, size_t codeSize, const char* name);
    // Surfaces are client surface records; the render thread fills the two
    // client back-buffer records from the real device's back buffer.
    void SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth, RenderSurfaceBase* clientColor,
                                        RenderSurfaceBase* clientDepth);
    void SetBackBufferSurfacesFromNative(const void* nativeSurfaces, RenderSurfaceBase* clientColor, RenderSurfaceBase* clientDepth);
    void SetActiveDisplay(int display, RenderSurfaceBase* clientColor, RenderSurfaceBase* clientDepth);
    // The render thread creates the storage of the record's real surface.
    void CreateColorSurfaceStorage(RenderSurfaceBase* surface, int format) { WriteSurfaceStorage(10063, surface, format); }
    void CreateDepthSurfaceStorage(RenderSurfaceBase* surface, int depthFormat) { WriteSurfaceStorage(10064, surface, depthFormat); }
    // The holder is freed by the render thread.
    void DestroyComputeProgram(ComputeProgram** holder) { WriteProxyCommand(10180, holder); }
    // Copied whole; its surfaces are client surface records.
    void SetRenderTargets(const RenderTargetSetup& setup)
    {
        WriteCommandId(10074);
        WriteValue(setup);
        FinishCommand(10074);
    }
    // The attachments' surfaces are client surface records.
    void BeginRenderPass(const RenderPassSetup& setup);
    void UpdateComputeConstantBuffers(int count, const ConstantBufferHandle* handles, uint32_t dirtyMask, size_t totalSize,
                                      const uint8_t* block, const uint32_t* offsets, const uint32_t* sizes, const uint32_t* bindPoints);

    // One value per argument, with the rule of its parameter type.
    template<uint32_t Id, class R, class... P, class Tuple>
    void WriteCommand(R (GfxDevice::*)(P...), Tuple&& arguments)
    {
        WriteCommandId(Id);
        WriteArguments<P...>(std::forward<Tuple>(arguments), std::index_sequence_for<P...>());
        // The column is known here: state commands end without a call.
        if constexpr (GfxCommandPublishMode(Id) != 'N')
            FinishCommand(Id);
    }

private:
    template<class... P, class Tuple, size_t... I>
    void WriteArguments(Tuple&& arguments, std::index_sequence<I...>);
    void WriteNamedCommand(uint32_t id, const void* object, const char* name);
    void WriteSurfaceStorage(uint32_t id, const RenderSurfaceBase* surface, int format);
    void WriteFenceCommand(uint32_t id, GPUFence* fence, int stage);
    void WriteHolders(uint32_t id, int count, ComputeConstantBufferHolder* const* holders);
    template<class Record>
    void WriteUpload(uint32_t id, const Record& record, const uint8_t* data, uint64_t length, bool byReference);
    void WriteProxyCommand(uint32_t id, const void* address)
    {
        WriteCommandId(id);
        WriteAddr(address);
        if (GfxCommandPublishMode(id) != 'N')
            FinishCommand(id);
    }

    ThreadedStreamBuffer& m_Stream;
    Semaphore* m_Completion;
};

// The fixed part of DrawBuffers (10131); the stream sources and the draw
// ranges follow as two arrays.
struct GfxDrawBuffersPayload
{
    uint64_t indexBuffer;
    uint32_t indexFormat;
    uint32_t streamCount;
    uint32_t drawCount;
    uint32_t pad;
    uint64_t declaration;
};
static_assert(sizeof(GfxDrawBuffersPayload) == 32, "DrawBuffers' fixed part is 32 bytes");

static_assert(sizeof(RenderTargetSetup) == 112, "the render-target set-up travels as a 112-byte record");
static_assert(sizeof(RenderPassAttachment) == 40 && alignof(RenderPassAttachment) == 8, "attachments travel as 40-byte records");

// The payload of the surface-storage commands 10063 and 10064, followed by
// the surface's description (its RenderSurfaceBase) as it was when written.
struct GfxSurfaceStoragePayload
{
    uint32_t format;
    uint32_t pad;
    uint64_t surface;
};

// The fixed part of CreateComputeProgram (10179).
struct GfxComputeProgramPayload
{
    uint64_t holder;
    uint64_t nameLength;
    uint64_t codeSize;
};

// The fixed part of the debug-name commands 10207 to 10209.
struct GfxNamedObjectPayload
{
    uint64_t object;
    uint32_t nameLength;
    uint32_t pad;
};

// The fixed parts of the texture uploads 10082 to 10087 and 10090; the
// pixels follow as a data block.
struct GfxUploadTexture2DPayload
{
    uint32_t texture, dim, sizeLow, sizeHigh, width, height, format, mipCount, uploadFlags;
};
static_assert(sizeof(GfxUploadTexture2DPayload) == 36, "");
struct GfxUploadSubData2DPayload
{
    uint32_t texture, sizeLow, sizeHigh, mipLevel, x, y, width, height, format;
};
static_assert(sizeof(GfxUploadSubData2DPayload) == 36, "");
struct GfxUploadCubePayload
{
    uint32_t texture, dataSize, faceDataSize, size, format, mipCount, uploadFlags;
};
static_assert(sizeof(GfxUploadCubePayload) == 28, "");
struct GfxUpload3DPayload
{
    uint32_t texture, dataSize, width, height, depth, format, mipCount, uploadFlags;
};
static_assert(sizeof(GfxUpload3DPayload) == 32, "");
// 2D arrays: width, height, depth, format, mip count, upload flags; cube
// arrays: size, count, format, mip count, upload flags and a pad.
struct GfxUploadArrayPayload
{
    uint32_t texture;
    uint32_t pad;
    uint64_t elementSize;
    uint32_t values[6];
};
static_assert(sizeof(GfxUploadArrayPayload) == 40, "");
struct GfxSparseTilePayload
{
    uint32_t texture, tileX, tileY, mip, dataSize, dataStride;
};
static_assert(sizeof(GfxSparseTilePayload) == 24, "");

// The synchronous read-backs 10111 and 10112: the render thread stores a
// one-byte success flag at result.
struct GfxReadbackImagePayload
{
    uint32_t left, bottom, width, height;
    uint64_t image;
    uint64_t result;
    int32_t destX, destY;
};
static_assert(sizeof(GfxReadbackImagePayload) == 40, "");
struct GfxReadbackTargetPayload
{
    uint64_t surface;
    uint64_t image;
    uint64_t result;
};

// ResolveComputeProgramResources (10181).
struct GfxResolveComputePayload
{
    uint64_t holder;
    uint64_t constantBuffers;
    uint64_t uniforms;
    uint64_t kernel;
    uint8_t alreadyResolved;
    uint8_t zero[7];
};
static_assert(sizeof(GfxResolveComputePayload) == 40, "");

// UpdateBufferRanges (10128); the ranges follow.
struct GfxBufferRangesPayload
{
    uint64_t buffer;
    uint32_t flags;
    uint32_t count;
    uint64_t value;
    uint64_t address;
};
static_assert(sizeof(GfxBufferRangesPayload) == 32, "");

// UpdateConstantBuffers (10041): the job fence in a 16-byte slot and the
// count; sizes, keys and staging blocks follow as three arrays.
struct GfxConstantBuffersPayload
{
    JobFence fence;
    uint64_t count;
};
static_assert(sizeof(GfxConstantBuffersPayload) == 24, "");

// DrawBatchedDynamicGeometry (10047): both chunks, stride, index format,
// fence, declaration and the draw count at byte 88; the draws follow.
struct GfxBatchedGeometryPayload
{
    GfxGeometryChunk vertexChunk;
    GfxGeometryChunk indexChunk;
    uint32_t stride;
    int32_t indexFormat;
    uint32_t fence;
    uint32_t pad;
    VertexDeclaration* declaration;
    uint64_t count;
    uint64_t reserved;
};
static_assert(sizeof(GfxBatchedGeometryPayload) == 104, "");
static_assert(offsetof(GfxBatchedGeometryPayload, count) == 88, "");

// ScheduleGeometryJobs (10048): the job function and the count; the 48-byte
// job descriptions follow.
struct GfxGeometryJobsPayload
{
    JobFunc function;
    uint32_t count;
    uint32_t pad;
};
static_assert(sizeof(GfxGeometryJobsPayload) == 16, "");

// ScheduleDynamicVBOGeometryJobs (10049).
struct GfxDynamicVBOJobsPayload
{
    uint32_t fence;
    uint32_t pad;
    void* userData;
    JobForEachFunc function;
    JobFunc completion;
    DynamicVBOGeometryJobData* jobs;
    uint32_t count;
    uint32_t pad2;
    GfxGeometryChunk vertexChunk;
    GfxGeometryChunk indexChunk;
    GeometryJobSetupFunc setup;
};
static_assert(sizeof(GfxDynamicVBOJobsPayload) == 120, "");

// The reader side's value rules.
inline const void* GfxStreamRead(ThreadedStreamBuffer& stream, size_t size, uint32_t boundary)
{
    return stream.GetReadPointer(static_cast<uint32_t>(size), boundary);
}
template<class T>
inline T GfxStreamReadValue(ThreadedStreamBuffer& stream)
{
    T value;
    std::memcpy(&value, GfxStreamRead(stream, sizeof(T), GfxStreamBoundary<T>()), sizeof(T));
    return value;
}
inline bool GfxStreamReadBool32(ThreadedStreamBuffer& stream)
{
    return *static_cast<const uint8_t*>(GfxStreamRead(stream, 4, 4)) != 0;
}
template<class T = void>
inline T* GfxStreamReadAddr(ThreadedStreamBuffer& stream)
{
    return reinterpret_cast<T*>(static_cast<uintptr_t>(GfxStreamReadValue<uint64_t>(stream)));
}

// How one parameter type of an operation travels: scalars as 4-byte values
// (bool as bool32), 64-bit integers as uint64, pointers and objects passed by
// mutable reference as addresses, value records by copy.  A record read back
// is passed by reference to its copy inside the stream.
template<class P>
struct GfxStreamArgument
{
    using D = std::remove_cv_t<std::remove_reference_t<P>>;
    static constexpr bool IsAddress()
    {
        if constexpr (std::is_pointer_v<D>)
            return true;
        else if constexpr (std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>>)
            return true;  // an object the operation fills or changes
        else if constexpr (std::is_reference_v<P>)
            return !std::is_trivially_copyable_v<D>;
        else
            return false;
    }
    static constexpr bool IsRecordInPlace()
    {
        if constexpr (IsAddress() || !std::is_reference_v<P>)
            return false;
        else
            return alignof(D) <= 8;
    }
    static constexpr bool kIsAddress = IsAddress();
    static constexpr bool kIsRecordInPlace = IsRecordInPlace();
    using Stored = std::conditional_t<kIsRecordInPlace || kIsAddress, P, D>;

    template<class A>
    static void Write(GfxCommandWriter& writer, const A& value)
    {
        if constexpr (std::is_pointer_v<D>)
            writer.WriteAddr(reinterpret_cast<const void*>(value));
        else if constexpr (kIsAddress)
            writer.WriteAddr(&value);
        else if constexpr (std::is_same_v<D, bool>)
            writer.WriteBool32(value);
        else if constexpr (std::is_integral_v<D> || std::is_enum_v<D>)
        {
            if constexpr (sizeof(D) == 8)
                writer.WriteValue<uint64_t>(static_cast<uint64_t>(value));
            else
                writer.WriteValue<uint32_t>(static_cast<uint32_t>(value));
        }
        else
            writer.WriteValue<D>(value);
    }

    static Stored Read(ThreadedStreamBuffer& stream)
    {
        if constexpr (std::is_pointer_v<D>)
            return reinterpret_cast<D>(static_cast<uintptr_t>(GfxStreamReadValue<uint64_t>(stream)));
        else if constexpr (kIsAddress)
            return *GfxStreamReadAddr<std::remove_reference_t<P>>(stream);
        else if constexpr (std::is_same_v<D, bool>)
            return GfxStreamReadBool32(stream);
        else if constexpr (std::is_integral_v<D> || std::is_enum_v<D>)
        {
            if constexpr (sizeof(D) == 8)
                return static_cast<D>(GfxStreamReadValue<uint64_t>(stream));
            else
                return static_cast<D>(GfxStreamReadValue<uint32_t>(stream));
        }
        else if constexpr (kIsRecordInPlace)
            return *static_cast<const D*>(GfxStreamRead(stream, sizeof(D), GfxStreamBoundary<D>()));
        else
            return GfxStreamReadValue<D>(stream);
    }
};

template<class... P, class Tuple, size_t... I>
void GfxCommandWriter::WriteArguments(Tuple&& arguments, std::index_sequence<I...>)
{
    (GfxStreamArgument<P>::Write(*this, std::get<I>(arguments)), ...);
}

// An argument as the replay holds it.  Only the last one may stay in place
// inside the stream: reading a later value can make the reader wait, and a
// waiting reader releases everything it read before.
template<class P, bool Last>
struct GfxReplayArgument
{
    using A = GfxStreamArgument<P>;
    static constexpr bool kCopy = A::kIsRecordInPlace && !Last;
    using Stored = std::conditional_t<kCopy, typename A::D, typename A::Stored>;
    static Stored Read(ThreadedStreamBuffer& stream)
    {
        if constexpr (kCopy)
            return GfxStreamReadValue<typename A::D>(stream);
        else
            return A::Read(stream);
    }
};

template<class R, class... P, size_t... I>
void GfxReplayDefaultInOrder(GfxDevice& device, R (GfxDevice::*operation)(P...), ThreadedStreamBuffer& stream, std::index_sequence<I...>)
{
    // Braced initialisation reads the arguments in order.
    std::tuple<typename GfxReplayArgument<P, I + 1 == sizeof...(P)>::Stored...> arguments {
        GfxReplayArgument<P, I + 1 == sizeof...(P)>::Read(stream)...};
    std::apply([&](auto&&... a) { (device.*operation)(a...); }, arguments);
}

// The default rule on the render thread: read the operation's arguments in
// order and call it.
template<class R, class... P>
void GfxReplayDefault(GfxDevice& device, R (GfxDevice::*operation)(P...), ThreadedStreamBuffer& stream)
{
    GfxReplayDefaultInOrder(device, operation, stream, std::index_sequence_for<P...>());
}
