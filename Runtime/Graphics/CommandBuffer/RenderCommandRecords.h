// The argument records of the rendering command stream.  Each command is a
// 32-bit kind at the next 4-aligned position followed by its record at the
// next position aligned to the record's alignment; records with pointers are
// 8-aligned and end on a multiple of 8.  The recorder and the executor are
// both expanded from ZERUZ_RENDER_COMMANDS, so they cannot disagree about a
// layout.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct GPUFence;

// Native plugin callbacks carried by the stream.  Plugin events receive
// (event id, null), events with data (event id, data), custom blits
// (command, the parameter record); texture updates carry the device's own
// update callback, which the device calls around its upload.
typedef void (*RenderPluginCallback)(int eventID, void* data);
typedef void (*RenderReadbackCallback)(void* request, void* userData);

// What a custom blit callback receives as its data.
struct RenderPluginCustomBlitParams
{
    uint32_t sourceTextureID = 0;
    RenderSurfaceBase* destinationColor = nullptr;
    uint32_t command = 0;
    uint32_t userData = 0;
    uint32_t userFlags = 0;
};

enum BuiltinRenderTextureType : int32_t
{
    kBuiltinRTPropertyName = -4,
    kBuiltinRTBufferPtr = -3,
    kBuiltinRTNone = 0,
    kBuiltinRTCurrentActive = 1,
    kBuiltinRTCameraTarget = 2,
    kBuiltinRTDepth = 3,
    kBuiltinRTDepthNormals = 4,
    kBuiltinRTResolvedDepth = 5,
    kBuiltinRTPrepassNormalsSpec = 7,
    kBuiltinRTPrepassLight = 8,
    kBuiltinRTPrepassLightSpec = 9,
    kBuiltinRTGBuffer0 = 10,
    kBuiltinRTReflections = 18,
    kBuiltinRTMotionVectors = 19,
    kBuiltinRTCount = 20,
};

// How a command names a render target: a list index (a slot holding id 0 is
// no texture), a built-in type and a property name id (-1 none).
struct RenderTargetIdentifier
{
    int32_t listIndex = 0;
    int32_t builtinType = kBuiltinRTNone;
    int32_t nameID = -1;
};
static_assert(sizeof(RenderTargetIdentifier) == 12, "identifiers are three int32 values");

namespace rcmd
{
struct DrawRenderer
{
    int32_t materialIndex;
    int16_t subMeshIndex;
    int16_t pass;
    int32_t nodeEntry;
};
struct DrawMesh
{
    float matrix[16];
    int32_t materialIndex;
    int16_t subMeshIndex;
    int16_t pass;
    int32_t propertyBlock;
    int32_t nodeEntry;
};
struct DrawProcedural
{
    float matrix[16];
    int32_t materialIndex;
    int32_t pass;
    int32_t topology;
    int32_t vertexCount;
    int32_t instanceCount;
    int32_t propertyBlock;
};
struct DrawProceduralIndirect
{
    float matrix[16];
    int32_t materialIndex;
    int32_t pass;
    int32_t topology;
    uint32_t argsBuffer;
    int32_t argsOffset;
    int32_t propertyBlock;
};
struct DrawMeshInstanced
{
    int32_t materialIndex;
    int16_t subMeshIndex;
    int16_t pass;
    int32_t propertyBlock;
    int32_t nodeEntry;
};
struct DrawMeshInstancedIndirect
{
    int32_t materialIndex;
    int16_t subMeshIndex;
    int16_t pass;
    uint32_t argsBuffer;
    int32_t argsOffset;
    int32_t propertyBlock;
    int32_t nodeEntry;
};
// Followed by byteCount bytes of value.
struct SetComputeParamData
{
    int32_t computeShader;
    int32_t nameID;
    int32_t byteCount;
};
struct SetComputeTextureParam
{
    int32_t computeShader;
    int32_t kernel;
    int32_t nameID;
    int32_t textureID;
    int32_t builtinType;
    int32_t textureNameID;
    int32_t mipLevel;
};
struct SetComputeBufferParam
{
    int32_t computeShader;
    int32_t kernel;
    int32_t nameID;
    uint32_t buffer;
};
struct DispatchCompute
{
    int32_t computeShader;
    int32_t kernel;
    int32_t groups[3];
    uint32_t argsBuffer;
    int32_t argsOffset;
};
struct CopyCounterValue
{
    void* source;
    void* destination;
    int32_t destinationOffset;
};
struct SetRenderTarget
{
    RenderTargetIdentifier target;
    int32_t mipLevel;
    int32_t cubeFace;
    int32_t depthSlice;
    uint8_t colorLoad, colorStore, depthLoad, depthStore;
};
struct SetRenderTargetMulti
{
    int32_t colorCount;
    int32_t listIndices[8];
    int32_t builtinTypes[8];
    int32_t nameIDs[8];
    RenderTargetIdentifier depth;
    int32_t mipLevel;
    int32_t cubeFace;
    int32_t depthSlice;
    uint8_t colorLoad[8];
    uint8_t colorStore[8];
    uint8_t depthLoad;
    uint8_t depthStore;
};
struct SetRandomWriteTargetTexture
{
    int32_t slot;
    RenderTargetIdentifier target;
};
struct SetRandomWriteTargetBuffer
{
    int32_t slot;
    uint8_t preserveCounter;
    void* buffer;
};
struct Empty
{
};
struct Rect
{
    int32_t x, y, width, height;
};
struct CopyTexture
{
    RenderTargetIdentifier source;
    int32_t sourceElement;
    int32_t sourceMip;
    int32_t sourceX, sourceY, sourceWidth, sourceHeight;
    RenderTargetIdentifier destination;
    int32_t destinationElement;
    int32_t destinationMip;
    int32_t destinationX, destinationY;
    int32_t mode;
};
struct ConvertTexture
{
    int32_t source;
    int32_t sourceElement;
    int32_t destination;
    int32_t destinationElement;
};
struct Blit
{
    RenderTargetIdentifier source;
    RenderTargetIdentifier destination;
    int32_t materialIndex;
    int16_t pass;
    float scale[2];
    float offset[2];
};
struct ClearRenderTarget
{
    float color[4];
    int32_t flags;
    float depth;
    int32_t stencil;
};
// desc: the render texture description, word for word.
struct GetTemporaryRT
{
    int32_t nameID;
    int32_t desc[11];
    int32_t filterMode;
    uint8_t followStereo;
};
struct NameOnly
{
    int32_t nameID;
};
struct SetGlobalFloat
{
    int32_t nameID;
    float value;
};
struct SetGlobalVector
{
    int32_t nameID;
    float value[4];
};
struct SetGlobalMatrix
{
    int32_t nameID;
    float value[16];
};
struct SetGlobalTexture
{
    int32_t nameID;
    RenderTargetIdentifier texture;
};
struct SetGlobalBuffer
{
    int32_t nameID;
    uint32_t buffer;
};
// Followed by count floats, vectors (4 floats) or matrices (16 floats).
struct SetGlobalArray
{
    int32_t nameID;
    int32_t count;
};
struct SetShaderKeyword
{
    int32_t keyword;
    uint8_t enable;
};
struct SetViewProjectionMatrices
{
    float projection[16];
    float view[16];
    uint8_t hasProjection;
    uint8_t hasView;
};
struct SetGlobalDepthBias
{
    float bias;
    float slopeBias;
};
struct SetShadowSamplingMode
{
    RenderTargetIdentifier shadowMap;
    int32_t mode;
};
struct IssuePluginEvent
{
    RenderPluginCallback callback;
    int32_t eventID;
};
struct SkippedMarker
{
    uint64_t value;
};
struct GPUFenceCommand
{
    GPUFence* fence;
    int32_t stage;
};
struct TextureID32
{
    int32_t texture;
};
struct ResolveAntiAliasedSurface
{
    int32_t texture;
    int32_t target;
};
struct IssuePluginEventAndData
{
    RenderPluginCallback callback;
    int32_t eventID;
    void* data;
};
struct PluginBlitEnd
{
    int32_t builtinType;
    int32_t nameID;
    int32_t instanceID;
};
struct IssuePluginCustomBlit
{
    RenderPluginCallback callback;
    uint32_t command;
    PluginBlitEnd source;
    PluginBlitEnd destination;
    uint32_t userData;
    uint32_t userFlags;
};
struct IssuePluginCustomTextureUpdate
{
    TextureUpdateCallback callback;
    uint32_t firstValue;
    uint32_t secondValue;
    uint8_t format;
};
struct SetInvertCulling
{
    uint8_t invert;
};
struct RequestAsyncReadbackBuffer
{
    void* buffer;
    int32_t size;
    int32_t offset;
    RenderReadbackCallback callback;
};
struct RequestAsyncReadbackTexture
{
    void* texture;
    int32_t mip;
    int32_t x, y, z;
    int32_t width, height, depth;
    int32_t format;
    RenderReadbackCallback callback;
};
}  // namespace rcmd

// kind, name, record, payload element size (0: fixed size; otherwise the
// record's count field names how many payload elements follow).
#define ZERUZ_RENDER_COMMANDS(X)                                               \
    X(0, DrawRenderer, rcmd::DrawRenderer, 0)                                  \
    X(1, DrawMesh, rcmd::DrawMesh, 0)                                          \
    X(2, DrawProcedural, rcmd::DrawProcedural, 0)                              \
    X(3, DrawProceduralIndirect, rcmd::DrawProceduralIndirect, 0)              \
    X(4, DrawMeshInstanced, rcmd::DrawMeshInstanced, 0)                        \
    X(5, DrawMeshInstancedIndirect, rcmd::DrawMeshInstancedIndirect, 0)        \
    X(6, SetComputeParamData, rcmd::SetComputeParamData, 1)                    \
    X(7, SetComputeTextureParam, rcmd::SetComputeTextureParam, 0)              \
    X(8, SetComputeBufferParam, rcmd::SetComputeBufferParam, 0)                \
    X(9, DispatchCompute, rcmd::DispatchCompute, 0)                            \
    X(10, CopyCounterValue, rcmd::CopyCounterValue, 0)                         \
    X(11, SetRenderTarget, rcmd::SetRenderTarget, 0)                           \
    X(12, SetRenderTargetMulti, rcmd::SetRenderTargetMulti, 0)                 \
    X(13, SetRandomWriteTargetTexture, rcmd::SetRandomWriteTargetTexture, 0)   \
    X(14, SetRandomWriteTargetBuffer, rcmd::SetRandomWriteTargetBuffer, 0)     \
    X(15, ClearRandomWriteTargets, rcmd::Empty, 0)                             \
    X(16, SetViewport, rcmd::Rect, 0)                                          \
    X(17, EnableScissorRect, rcmd::Rect, 0)                                    \
    X(18, DisableScissorRect, rcmd::Empty, 0)                                  \
    X(19, CopyTexture, rcmd::CopyTexture, 0)                                   \
    X(20, ConvertTexture, rcmd::ConvertTexture, 0)                             \
    X(21, Blit, rcmd::Blit, 0)                                                 \
    X(22, ClearRenderTarget, rcmd::ClearRenderTarget, 0)                       \
    X(23, GetTemporaryRT, rcmd::GetTemporaryRT, 0)                             \
    X(24, ReleaseTemporaryRT, rcmd::NameOnly, 0)                               \
    X(25, SetGlobalFloat, rcmd::SetGlobalFloat, 0)                             \
    X(26, SetGlobalVector, rcmd::SetGlobalVector, 0)                           \
    X(27, SetGlobalMatrix, rcmd::SetGlobalMatrix, 0)                           \
    X(28, SetGlobalTexture, rcmd::SetGlobalTexture, 0)                         \
    X(29, SetGlobalBuffer, rcmd::SetGlobalBuffer, 0)                           \
    X(30, SetGlobalFloatArray, rcmd::SetGlobalArray, 4)                        \
    X(31, SetGlobalVectorArray, rcmd::SetGlobalArray, 16)                      \
    X(32, SetGlobalMatrixArray, rcmd::SetGlobalArray, 64)                      \
    X(33, SetShaderKeyword, rcmd::SetShaderKeyword, 0)                         \
    X(34, SetViewProjectionMatrices, rcmd::SetViewProjectionMatrices, 0)       \
    X(35, SetGlobalDepthBias, rcmd::SetGlobalDepthBias, 0)                     \
    X(36, SetShadowSamplingMode, rcmd::SetShadowSamplingMode, 0)               \
    X(37, IssuePluginEvent, rcmd::IssuePluginEvent, 0)                         \
    X(38, SkippedMarkerA, rcmd::SkippedMarker, 0)                              \
    X(39, SkippedMarkerB, rcmd::SkippedMarker, 0)                              \
    X(40, InsertGPUFence, rcmd::GPUFenceCommand, 0)                            \
    X(41, WaitOnGPUFence, rcmd::GPUFenceCommand, 0)                            \
    X(42, GenerateMips, rcmd::TextureID32, 0)                                  \
    X(43, ResolveAntiAliasedSurface, rcmd::ResolveAntiAliasedSurface, 0)       \
    X(44, IssuePluginEventAndData, rcmd::IssuePluginEventAndData, 0)           \
    X(45, IssuePluginCustomBlit, rcmd::IssuePluginCustomBlit, 0)               \
    X(46, IssuePluginCustomTextureUpdate, rcmd::IssuePluginCustomTextureUpdate, 0) \
    X(47, SetInvertCulling, rcmd::SetInvertCulling, 0)                         \
    X(48, RequestAsyncReadbackBuffer, rcmd::RequestAsyncReadbackBuffer, 0)     \
    X(49, RequestAsyncReadbackTexture, rcmd::RequestAsyncReadbackTexture, 0)

enum RenderCommandKind : int32_t
{
#define ZERUZ_RCMD_ENUM(kind, Name, Record, element) kRenderCommand##Name = kind,
    ZERUZ_RENDER_COMMANDS(ZERUZ_RCMD_ENUM)
#undef ZERUZ_RCMD_ENUM
        kRenderCommandKindCount = 50,
};

// The stored size of a record: empty records take no bytes, and a record of
// alignment 8 is padded to a multiple of 8 (sizeof already is).
template<class Record>
constexpr size_t RenderCommandRecordSize()
{
    return std::is_empty_v<Record> ? 0 : sizeof(Record);
}

// The layout of one kind, from the table: record alignment, fixed size, the
// payload element size (0 for fixed records) and the kind's name.
struct RenderCommandLayout
{
    size_t alignment;
    size_t size;
    size_t payloadElement;
    const char* name;
};
const RenderCommandLayout& GetRenderCommandLayout(int kind);

// Records start at least 4-aligned, the kind word's own alignment.
template<class Record>
constexpr size_t RenderCommandRecordAlignment()
{
    return alignof(Record) < 4 ? 4 : alignof(Record);
}

inline size_t AlignStreamPosition(size_t position, size_t alignment)
{
    return (position + alignment - 1) & ~(alignment - 1);
}
