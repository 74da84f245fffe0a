// The records and handles that the graphics device's operations take and
// return.  Back ends append their own fields to the surface record and
// derive their own state, buffer and program objects.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/Matrix4x4.h"

// A colour of four floats (clear colours and the like).
struct GfxColor
{
    float r = 0, g = 0, b = 0, a = 0;
    constexpr GfxColor() = default;
    constexpr GfxColor(float ar, float ag, float ab, float aa) : r(ar), g(ag), b(ab), a(aa) {}
};

// 32-bit texture identifier below 0x100000; 0 is no texture.
struct TextureID
{
    uint32_t m_ID = 0;
    constexpr TextureID() = default;
    constexpr explicit TextureID(uint32_t id) : m_ID(id) {}
    constexpr bool IsValid() const { return m_ID != 0; }
    constexpr bool operator==(const TextureID& o) const { return m_ID == o.m_ID; }
    constexpr bool operator!=(const TextureID& o) const { return m_ID != o.m_ID; }
};

using ComputeBufferID = uint32_t;
using ConstantBufferHandle = uint64_t;

struct RectInt
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    constexpr bool operator==(const RectInt& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};

// Render surface load and store actions.
enum RenderBufferLoadAction : uint8_t { kLoadActionLoad = 0, kLoadActionClear = 1, kLoadActionDontCare = 2 };
enum RenderBufferStoreAction : uint8_t
{
    kStoreActionStore = 0,
    kStoreActionResolve = 1,
    kStoreActionStoreAndResolve = 2,
    kStoreActionDontCare = 3,
};

// Surface creation flags.
enum SurfaceCreateFlags : uint32_t
{
    kSurfaceCreateMipmap = 0x2,
    kSurfaceCreateSRGB = 0x4,
    kSurfaceCreateNeverUsed = 0x40,  // storage could not be created
    kSurfaceCreateDynamicScale = 0x100,
    kSurfaceCreateNoDynamicScale = 0x1000,
    kSurfaceCreateMemoryless = 0x2000,
    kSurfaceCreateFlipped = 0x8000,
};

// The device's record of one colour or depth buffer of a render texture or
// of the back buffer.  A back end's record starts with this one.
struct RenderSurfaceBase
{
    TextureID textureID;
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t scaledWidth = 0;
    uint16_t scaledHeight = 0;
    uint16_t depth = 1;
    uint8_t samples = 1;
    uint8_t mipCount = 1;
    uint32_t flags = 0;
    int dim = 2;
    uint8_t loadAction = kLoadActionDontCare;
    uint8_t storeAction = kStoreActionStore;
    uint8_t colorSurface = 1;
    uint8_t backBuffer = 0;
    RenderSurfaceBase* resolveSurface = nullptr;
};

constexpr int kMaxColorRenderTargets = 8;
constexpr uint32_t kRenderTargetFlagDefault = 32;
constexpr uint32_t kRenderTargetFlagReadOnlyDepth = 0x40;

struct RenderTargetSetup
{
    RenderSurfaceBase* color[kMaxColorRenderTargets] = {};
    RenderSurfaceBase* depth = nullptr;
    int colorCount = 0;
    uint8_t colorLoadAction[kMaxColorRenderTargets] = {};
    uint8_t colorStoreAction[kMaxColorRenderTargets] = {};
    uint8_t depthLoadAction = kLoadActionLoad;
    uint8_t depthStoreAction = kStoreActionStore;
    int mipLevel = 0;
    int cubemapFace = -1;
    int depthSlice = 0;
    uint32_t flags = kRenderTargetFlagDefault;
};

constexpr int kMaxSubPassInputs = 8;

struct RenderPassAttachment
{
    RenderSurfaceBase* surface = nullptr;
    uint8_t loadAction = kLoadActionLoad;
    uint8_t storeAction = kStoreActionStore;
    GfxColor clearColor = GfxColor(0, 0, 0, 0);
    float clearDepth = 1.0f;
    int clearStencil = 0;
    // cube face in bits 28-31, mip level in bits 20-27, depth slice in bits 0-19
    uint32_t location = 0;

    int GetCubeFace() const { return static_cast<int>(location >> 28); }
    int GetMipLevel() const { return static_cast<int>((location >> 20) & 0xFF); }
    int GetDepthSlice() const { return static_cast<int>(location & 0xFFFFF); }
};

struct RenderSubPass
{
    int inputs[kMaxSubPassInputs] = {};
    int inputCount = 0;
    int colors[kMaxColorRenderTargets] = {};
    int colorCount = 0;
    bool readOnlyDepth = false;
};

constexpr int kMaxRenderPassAttachments = 9;
constexpr int kMaxRenderSubPasses = 8;

struct RenderPassSetup
{
    RenderPassAttachment attachments[kMaxRenderPassAttachments];
    int attachmentCount = 0;
    RenderSubPass subPasses[kMaxRenderSubPasses];
    int subPassCount = 0;
    int depthAttachment = -1;
};

// Render state descriptions; the device interns one state object per
// distinct description.
// One colour target's blending: write mask bits 8 red, 4 green, 2 blue,
// 1 alpha; factors and operations in the engine's numbering.
struct GfxBlendTargetState
{
    uint8_t writeMask = 15, srcBlend = 1, dstBlend = 0, srcBlendAlpha = 1, dstBlendAlpha = 0, blendOp = 0,
            blendOpAlpha = 0, reserved = 0;
};
struct GfxBlendState
{
    GfxBlendTargetState rt[8];
    uint8_t separateMRTBlend = 0, alphaToMask = 0, reserved[2] = {};
};
static_assert(sizeof(GfxBlendState) == 68, "a blend description is 68 bytes");
// Compare values: 0 disabled (always), 1 never, 2 less, 3 equal, 4
// less-equal, 5 greater, 6 not-equal, 7 greater-equal, 8 always.
struct GfxDepthState
{
    bool depthWrite = true;
    int8_t depthFunc = 4;
};
// Operations: 0 keep, 1 zero, 2 replace, 3 incr, 4 decr, 5 invert, 6
// incr-wrap, 7 decr-wrap.
struct GfxStencilState
{
    bool enabled = false;
    uint8_t readMask = 0xFF, writeMask = 0xFF, reserved = 0;
    uint8_t frontCompare = 8, frontPass = 0, frontFail = 0, frontDepthFail = 0;
    uint8_t backCompare = 8, backPass = 0, backFail = 0, backDepthFail = 0;
};
static_assert(sizeof(GfxStencilState) == 12, "a stencil description is 12 bytes");
// Cull 0 off, 1 front, 2 back.
struct GfxRasterState
{
    int cullMode = 2;
    int depthBias = 0;
    float slopeScaledDepthBias = 0.0f;
    uint8_t depthClip = 1, reserved[3] = {};
};
static_assert(sizeof(GfxRasterState) == 16, "a raster description is 16 bytes");
struct DeviceBlendState { GfxBlendState sourceState; };
struct DeviceDepthState { GfxDepthState sourceState; };
struct DeviceStencilState { GfxStencilState sourceState; };
struct DeviceRasterState { GfxRasterState sourceState; };

// Buffers.
enum GfxBufferTarget : uint32_t { kGfxBufferTargetVertex = 1, kGfxBufferTargetIndex = 2, kGfxBufferTargetStructured = 16 };
enum GfxBufferUsage : uint32_t { kGfxBufferUsageStatic = 0, kGfxBufferUsageDynamic = 1 };

struct GfxBufferDesc
{
    uint64_t size = 0;
    uint32_t target = kGfxBufferTargetVertex;
    uint32_t usage = kGfxBufferUsageStatic;
    uint32_t stride = 0;
    ComputeBufferID id = 0;
};

class GfxBuffer
{
public:
    explicit GfxBuffer(const GfxBufferDesc& desc) : m_Desc(desc) {}
    virtual ~GfxBuffer() = default;
    const GfxBufferDesc& GetDesc() const { return m_Desc; }
    uint64_t GetSize() const { return m_Desc.size; }
    uint32_t GetStride() const { return m_Desc.stride; }

private:
    GfxBufferDesc m_Desc;
};

// Index format of an index buffer: 0 16-bit, 1 32-bit, 2 none.
enum IndexFormat : int { kIndexFormat16 = 0, kIndexFormat32 = 1, kIndexFormatNone = 2 };

// One channel layout of a vertex input: 14 records of {stream, offset,
// format, dimension}; four zero bytes are an absent channel.  Compared and
// hashed as its 56 raw bytes.
constexpr int kVertexChannelCount = 14;
constexpr int kMaxVertexStreams = 4;
struct ChannelInfo
{
    uint8_t stream = 0;
    uint8_t offset = 0;
    uint8_t format = 0;
    uint8_t dimension = 0;
    bool IsValid() const { return stream != 0 || offset != 0 || format != 0 || dimension != 0; }
};
struct VertexChannelsInfo
{
    ChannelInfo channels[kVertexChannelCount];
    bool operator==(const VertexChannelsInfo& o) const { return std::memcmp(this, &o, sizeof(*this)) == 0; }
    bool operator!=(const VertexChannelsInfo& o) const { return !(*this == o); }
};
static_assert(sizeof(VertexChannelsInfo) == 56, "vertex layout keys are 56 bytes");

class VertexDeclaration;

struct VertexStreamSource
{
    GfxBuffer* buffer = nullptr;
    uint32_t stride = 0;
};

struct DrawBuffersRange
{
    int topology = 0;
    uint32_t firstIndexByte = 0;
    uint32_t indexCount = 0;
    uint32_t baseVertex = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    uint32_t instanceCount = 0;
    uint32_t baseInstanceID = 0;
};

// The sampler state of one texture as the texture code hands it over.
struct TextureSamplerParams
{
    int32_t dimension = 2;
    int32_t filter = 1;
    int32_t wrapU = 0, wrapV = 0, wrapW = 0;
    int32_t anisotropy = 1;
    float mipBias = 0.0f;
    uint8_t hasMipMap = 0;
    int32_t colorSpace = 0;        // 1: the device decodes sRGB
    int32_t shadowSamplingMode = 2;  // 0 compare depths, 1 raw depth, 2 none
};

// One texture a shader stage samples, as SetTextures takes it (16 bytes):
// the texture unit, the sampler (its slot, -1 none), whether the
// sampler is multisampled, and the texture.
struct ShaderTextureBinding
{
    int32_t textureUnit = -1;
    int32_t samplerFlags = -1;
    int32_t multisampled = 0;
    TextureID texture;
};
static_assert(sizeof(ShaderTextureBinding) == 16, "a texture binding is 16 bytes");

// Opaque records owned by other parts of the engine.
class GpuProgram;
class GpuProgramParameters;
class ShaderPropertySheet;
class ImageReference;
class SharedMeshData;
class SharedTextureData;
class ThreadSharedGeometry;
class DynamicVBO;
struct GPUFence;
struct ComputeProgram;
// Memory a caller fills for the device outside its own buffers; the
// device's scratch write hands the bytes to it.
struct ScratchBuffer
{
    virtual void Write(const void* data, size_t size) = 0;

protected:
    ~ScratchBuffer() = default;
};
struct RenderNodeQueue;
struct GeometryJobTask;
struct GfxGeometryChunk;
struct DynamicVBOGeometryJobData;
struct DynamicBatchMeshSource;
struct JobWaitHandle;
typedef void (*GeometryJobSetupFunc)(void* userData, const JobWaitHandle& fence);
struct BoneUploadRecord;
struct AsyncUploadRequest;
struct DisplayListContext;
struct GfxBufferRange;
struct GfxShaderStageParameters;
struct GfxComputeResources;
class ThreadedDisplayList;
// A job-system wait handle as the device carries it: the group's address
// (0 none) and the use of the group it names.
struct JobFence
{
    uint64_t id = 0;
    uint64_t version = 0;
};
static_assert(sizeof(JobFence) == 16, "job fences fill a 16-byte slot");

// Threading modes of the graphics device.
enum GfxThreadingMode : int
{
    kGfxThreadingModeDirect = 0,
    kGfxThreadingModeNonThreaded = 1,
    kGfxThreadingModeThreaded = 2,
    kGfxThreadingModeClientWorkerJobs = 3,
    kGfxThreadingModeNativeJobs = 4,
    kGfxThreadingModeSplitJobs = 5,
};

// Base of asynchronous GPU read-back requests; a failed or unsupported
// request has status INT_MAX.
struct GfxAsyncReadbackData
{
    GfxAsyncReadbackData();
    virtual ~GfxAsyncReadbackData() = default;
    // The copy's thread stores the status last, after the destination:
    // readers that see 0 see the data too.
    int LoadStatus() const { return __atomic_load_n(&status, __ATOMIC_ACQUIRE); }
    void StoreStatus(int value) { __atomic_store_n(&status, value, __ATOMIC_RELEASE); }
    int status;
    // Set while the owner needs the copy finished by this update call.
    bool waitRequested = false;
};

struct GfxAsyncReadbackRequestDesc
{
    TextureID texture;
    GfxBuffer* buffer = nullptr;
    int mipLevel = 0;
    RectInt rect;
    // The full request (destination, format, dimension, z range) when it
    // comes from an AsyncGPUReadbackBuffer.
    const struct AsyncReadbackRequestDesc* region = nullptr;
};

struct GfxRenderThreadCallbackData
{
    void* data = nullptr;
    int size = 0;
};

typedef void (*RenderThreadCallback)(int eventID, void* data);
typedef void (*GfxDeviceFunction)(class GfxDevice* device, int phase);
typedef void (*ExecuteAsyncFunction)(class GfxDevice* device, struct GfxDeviceAsyncCommand* command, void* userData);
typedef void (*PluginEventCallback)(void* userData);
typedef bool (*TextureUpdateCallback)(int event, void* data);

// The record a plug-in's texture update callback gets.  Byte 0 picks the
// layout: 0 names a texture id (32-bit, after a 32-bit user value), any other
// value a render-buffer handle (64-bit, before a 32-bit user value).  The
// device fills format, size and bytes per pixel; the plug-in may point
// `data` at a level-0 image for the device to upload.
struct GfxTextureUpdateRecord
{
    uint8_t bytes[48] = {};

    bool IsSecondLayout() const { return bytes[0] != 0; }
    uint64_t Identifier() const;
    void SetIdentifier(uint64_t id);
    uint32_t UserValue() const;
    void SetUserValue(uint32_t value);
    void* Data() const;
    void SetData(void* data);
    // Format, width, height, bytes per pixel: index 0 to 3.
    uint32_t Field(int index) const;
    void SetField(int index, uint32_t value);
};
// The quality level's upload settings the device's upload slice runs with
// (8 bytes in the command stream).
struct AsyncUploadSettings
{
    int bufferSizeMB = 16;
    bool persistentBuffer = true;
};
// A request of the asynchronous upload manager as its owner keeps it:
// serial is the request's sequence number when queued, reserved the
// request; the request is complete once its number differs.
struct AsyncUploadHandle
{
    uint64_t serial = 0;
    uint64_t reserved = 0;
    bool IsValid() const { return serial != 0; }
};

// A command handed to ExecuteAsync: the function runs with the device set,
// then OnComplete releases what the command holds for its run.
struct GfxDeviceAsyncCommand
{
    virtual ~GfxDeviceAsyncCommand() = default;
    virtual void OnComplete() {}
    class GfxDevice* device = nullptr;
};


