// Private pieces of the Metal stand-in shared by its sources.
#pragma once
#include "platform/metal/Metal.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace metal_standin
{
// ---- pixel formats

enum class FormatKind
{
    kUnorm8,
    kUnorm16,
    kFloat16,
    kFloat32,
    kUint16,
    kUint32,
    kB5G6R5,
    kABGR4,
    kA1BGR5,
    kRGB10A2,
    kOpaque,  // packed floats and others: bytes are copied, never computed
    kXR10,
    kXR10A,
    kDepth32,
    kStencil8,
    kDepth32Stencil8,
    kCompressed,
};

struct FormatInfo
{
    MTLPixelFormat format;
    FormatKind kind;
    uint8_t bytes;      // per pixel, or per block for compressed formats
    uint8_t blockWidth;
    uint8_t blockHeight;
    uint8_t channels;   // 1: R (A for A8), 2: RG, 3: RGB, 4: RGBA
    bool bgr;           // stored B first
    bool srgb;
    bool alphaOnly;
    bool renderable;
    bool blendable;
};

// Null for a format the stand-in does not know.
const FormatInfo* GetFormatInfo(MTLPixelFormat format);
bool IsDepthFormat(MTLPixelFormat format);
bool IsStencilFormat(MTLPixelFormat format);
// Bytes of one row of blocks and the number of block rows.
size_t RowBytes(const FormatInfo& info, NSUInteger width);
size_t BlockRows(const FormatInfo& info, NSUInteger height);
// Colour as linear floats; depth in [0], stencil in [1].
void EncodePixel(const FormatInfo& info, const float value[4], uint8_t* out);
void DecodePixel(const FormatInfo& info, const uint8_t* in, float value[4]);
bool CanComputeWith(const FormatInfo& info);
float HalfToFloat(uint16_t h);
uint16_t FloatToHalf(float f);

// ---- texture memory, shared by a texture and its views

struct TextureStorage
{
    MTLPixelFormat format;
    NSUInteger width, height, depth, levels, slices, samples;
    std::vector<std::vector<uint8_t>> images;  // [slice * levels + level]
    // Bumped by every CPU-side write (under the core's memory mutex), so
    // the GL copy is refreshed only when the bytes changed.
    uint64_t generation = 1;

    NSUInteger LevelWidth(NSUInteger level) const { return std::max<NSUInteger>(1, width >> level); }
    NSUInteger LevelHeight(NSUInteger level) const { return std::max<NSUInteger>(1, height >> level); }
    NSUInteger LevelDepth(NSUInteger level) const { return std::max<NSUInteger>(1, depth >> level); }
    std::vector<uint8_t>& Image(NSUInteger slice, NSUInteger level) { return images[slice * levels + level]; }
    const std::vector<uint8_t>& Image(NSUInteger slice, NSUInteger level) const { return images[slice * levels + level]; }
};

// ---- command buffers

struct CommandBufferWork
{
    std::vector<std::function<void()>> work;  // run on the GPU-order thread
    std::vector<MTLCommandBuffer::Handler> handlers;
    std::vector<MTLRef<CAMetalDrawable>> presents;
    mutable std::mutex traceMutex;
    struct TraceEntry
    {
        MTLTraceEncoder encoder;
        int encoderIndex;
        const char* op;
        size_t argBegin, argCount;
    };
    std::vector<TraceEntry> trace;
    std::vector<int64_t> traceArgs;
    bool handlersDone = false;  // under the core's mutex
    double gpuStart = 0, gpuEnd = 0;  // published by the completed status
};

class GLExecutor;

struct DeviceCore : std::enable_shared_from_this<DeviceCore>
{
    DeviceCore();
    ~DeviceCore();

    void Start();
    void Shutdown();
    void Enqueue(MTLCommandBuffer* buffer);
    void Commit(MTLCommandBuffer* buffer);
    void WaitForStatus(MTLCommandBuffer* buffer, MTLCommandBufferStatus status);
    void WaitUntilCompleted(MTLCommandBuffer* buffer);
    bool CompleteNext(double timeoutSeconds);
    size_t PendingCompletions();
    void WaitUntilIdle();
    void SetManual(bool manual);

    void Report(MTLValidation kind, const std::string& message);
    std::vector<MTLValidationReport> Reports();
    void ClearReports();

    // Guards texture and buffer memory against the GPU-order thread.
    std::mutex memoryMutex;

    std::mutex mutex;
    std::condition_variable changed;
    std::map<int, std::deque<MTLCommandBuffer*>> enqueued;  // per queue, retained
    std::deque<MTLCommandBuffer*> gpuQueue;                  // ready, in order
    std::deque<MTLCommandBuffer*> manualQueue;               // scheduled, waiting for a test
    std::deque<MTLCommandBuffer*> completionQueue;
    uint64_t committed = 0;
    uint64_t finished = 0;
    bool manual = false;
    bool completionBusy = false;  // the completion thread holds a buffer
    bool stop = false;
    bool started = false;
    std::thread gpuThread;
    std::thread completionThread;
    int nextQueueId = 0;

    std::mutex reportMutex;
    std::vector<MTLValidationReport> reports;

    // Set before the first commit; read-only afterwards.
    bool execute = true;
    // Libraries made from source (each one a compile).
    std::atomic<uint64_t> librariesMade{0};
    // The GPU-order thread's GLES replay; made at its first use, on that
    // thread, and ended with it.  Null when no context could be made.
    GLExecutor* Executor();

private:
    void GpuLoop();
    void CompletionLoop();
    std::unique_ptr<GLExecutor> m_Executor;
    bool m_ExecutorTried = false;
};

double Now();

// ---- the layer's presented frames

struct LayerShared
{
    std::recursive_mutex layerLock;
    std::mutex mutex;
    CAMetalPresentedFrame frame;
    // Signalled each time a drawable's present has completed.
    std::condition_variable presented;
};

// ---- library source scanning

struct ScanResult
{
    bool ok = true;
    std::string failureReason;
    std::vector<MTLLibrary::Entry> entries;
};
ScanResult ScanLibrarySource(const std::string& source);

// ---- one level of one slice of a texture, as commands address it

struct LevelView
{
    std::vector<uint8_t>* image = nullptr;
    const FormatInfo* info = nullptr;
    NSUInteger width = 0, height = 0, depth = 0, samples = 1;
    size_t rowBytes = 0;    // one row of blocks, every sample
    size_t imageBytes = 0;  // one depth layer

    size_t Offset(NSUInteger x, NSUInteger y, NSUInteger z) const
    {
        return z * imageBytes + (y / info->blockHeight) * rowBytes + (x / info->blockWidth) * info->bytes * samples;
    }
};
// The level and slice are the texture's own (a view's offsets are added);
// the format is the texture's, which may differ from the storage's.
LevelView GetLevelView(MTLTexture* texture, NSUInteger slice, NSUInteger level);
// Caller holds the core's memory mutex.
std::vector<uint8_t> ReadLevelUnlocked(MTLTexture* texture, NSUInteger slice, NSUInteger level);
}

namespace metal_standin
{
// Marks a texture's memory written by the CPU side.  Caller holds the
// core's memory mutex.
inline void Touch(MTLTexture* texture)
{
    if (texture != nullptr && texture->storage() != nullptr)
        ++texture->storage()->generation;
}

void AttachTwins(const std::string& source, std::vector<MTLLibrary::Entry>& entries);

// ---- replay of encoded work on the GPU-order thread's GLES context

struct BoundBuffer
{
    MTLBuffer* buffer = nullptr;
    NSUInteger offset = 0;
};

// What the commands of a render pass set, as execution reaches each draw.
struct RenderState
{
    MTLRenderPipelineState* pipeline = nullptr;
    MTLDepthStencilState* depthStencil = nullptr;
    uint32_t stencilReference = 0;
    MTLCullMode cull = MTLCullModeNone;
    MTLWinding winding = MTLWindingClockwise;
    float depthBias = 0, slopeScale = 0;
    bool hasViewport = false, hasScissor = false;
    MTLViewport viewport{};
    MTLScissorRect scissor{};
    BoundBuffer buffers[2][kMTLMaxBufferArguments];  // [vertex, fragment]
    MTLTexture* textures[2][kMTLMaxBufferArguments] = {};
    MTLSamplerState* samplers[2][kMTLMaxBufferArguments] = {};
};

struct DrawCall
{
    MTLPrimitiveType type = MTLPrimitiveTypeTriangle;
    bool indexed = false;
    NSUInteger vertexStart = 0, count = 0, instanceCount = 1, baseInstance = 0;
    NSInteger baseVertex = 0;
    MTLIndexType indexType = MTLIndexTypeUInt16;
    MTLBuffer* indexBuffer = nullptr;
    NSUInteger indexOffset = 0;
    MTLBuffer* indirectBuffer = nullptr;  // arguments read at execution
    NSUInteger indirectOffset = 0;
};

// A render pass as encoded: its attachments and its commands in order.
struct RenderReplay
{
    MTLRef<MTLRenderPassDescriptor> pass;
    std::vector<std::function<void(GLExecutor&, RenderState&)>> commands;
    std::vector<MTLRef<MTLObject>> keep;  // what the commands point at
    std::vector<DrawCall> draws;          // the draw commands' arguments
    bool anyDraw = false;
};

struct ComputeState
{
    MTLComputePipelineState* pipeline = nullptr;
    BoundBuffer buffers[kMTLMaxBufferArguments];
    MTLTexture* textures[kMTLMaxBufferArguments] = {};
};

struct ComputeReplay
{
    std::vector<std::function<void(GLExecutor&, ComputeState&)>> commands;
    std::vector<MTLRef<MTLObject>> keep;
    bool anyDispatch = false;
};

class GLExecutor
{
public:
    static std::unique_ptr<GLExecutor> Create();
    ~GLExecutor();
    // Caller holds the core's memory mutex (the GPU-order thread's work).
    void RunPass(RenderReplay& replay);
    void Draw(RenderState& state, const DrawCall& draw);
    void RunCompute(ComputeReplay& replay);
    void Dispatch(ComputeState& state, NSUInteger groupsX, NSUInteger groupsY, NSUInteger groupsZ, MTLBuffer* indirect,
                  NSUInteger indirectOffset);
    struct Impl;

private:
    GLExecutor() = default;
    std::unique_ptr<Impl> m_Impl;
};
}
