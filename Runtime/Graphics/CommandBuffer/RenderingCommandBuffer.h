// A named, reference-counted list of rendering commands, recorded once and
// executed at a camera's or a light's event any number of times.  The stream
// holds plain values only; the objects commands use sit in side lists and
// are named by index.
//
// Thread rule: recording, attaching and execution on the main thread; the
// reference counts of the buffer, its property blocks and fences are atomic.
#pragma once
#include <atomic>
#include <cstdint>
#include <cstring>

#include "Runtime/Graphics/CommandBuffer/RenderCommandRecords.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Memory/MemLabel.h"
#include "Runtime/Strings/String.h"
#include "Runtime/Utilities/dynamic_array.h"

class ShaderPropertySheet;
class RenderNodeQueueHolder;
struct RenderNodeQueue;
struct PassApplyContext;
struct TempRenderTexturePair;
class RenderTexture;
class Texture;
struct RenderTextureDesc;

constexpr MemLabelId kMemCommandBuffer{54};  // "Renderer"
constexpr int32_t kAsyncQueueNone = 3;

enum RenderCommandDrawEntryFlags : uint8_t
{
    kRenderCommandDrawInstanced = 1,
};

// A renderer or mesh draw that becomes one render node at execution.
struct RenderCommandDrawEntry
{
    int32_t rendererID = 0;
    int32_t meshID = 0;
    int32_t materialIndex = 0;
    uint8_t flags = 0;
};

// The elements, mips and rectangle a CopyTexture command names.
struct RenderCommandCopyArguments
{
    int32_t srcElement = 0, srcMip = 0;
    int32_t srcX = 0, srcY = 0, srcWidth = 0, srcHeight = 0;
    int32_t dstElement = 0, dstMip = 0;
    int32_t dstX = 0, dstY = 0;
};

struct RenderCommandReadbackEntry
{
    int32_t managedHandle = -1;
};

// A temporary render texture obtained by a command, under its name.
struct TempRenderTexturePair
{
    int32_t nameID;
    RenderTexture* texture;
};

class RenderingCommandBuffer
{
public:
    explicit RenderingCommandBuffer(MemLabelId label);
    // A copy under the source's label: the stream bytes and the side lists,
    // sharing the property blocks and fences (one more reference each).
    RenderingCommandBuffer(const RenderingCommandBuffer& source);
    ~RenderingCommandBuffer();
    RenderingCommandBuffer& operator=(const RenderingCommandBuffer&) = delete;

    // Allocated under label 54 with 8-byte alignment, reference count 1.
    static RenderingCommandBuffer* Create(MemLabelId label = kMemCommandBuffer);

    void AddReference() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // The release that reaches 0 destroys the buffer under its label.
    void Release();
    int32_t GetReferenceCount() const { return m_RefCount.load(std::memory_order_acquire); }

    void Clear();
    void SetName(const char* name) { m_Name = name; }
    const char* GetName() const { return m_Name.c_str(); }
    MemLabelId GetMemLabel() const { return m_Label; }
    int32_t GetAsyncQueue() const { return m_AsyncQueue; }
    void SetAsyncQueue(int32_t queue) { m_AsyncQueue = queue; }

    // ---- the stream ----
    const uint8_t* GetStreamData() const { return m_Stream; }
    size_t GetStreamSize() const { return m_StreamSize; }
    size_t GetStreamCapacity() const { return m_StreamCapacity; }
    // Appends a kind word and its record (and payload bytes, for the
    // variable-length kinds); returns the record's stream position.
    size_t AppendCommand(int kind, const void* record, size_t recordSize, size_t alignment, const void* payload = nullptr,
                         size_t payloadSize = 0);
    template<class Record>
    size_t Append(RenderCommandKind kind, const Record& record, const void* payload = nullptr, size_t payloadSize = 0)
    {
        return AppendCommand(kind, &record, RenderCommandRecordSize<Record>(), RenderCommandRecordAlignment<Record>(), payload, payloadSize);
    }
    // Raw bytes at the end of the stream (tools and tests of the reader).
    void AppendRawBytes(const void* bytes, size_t size, size_t alignment);

    // ---- side lists ----
    int32_t AddPropertyBlock(const ShaderPropertySheet* sheet);  // takes a reference; null gives -1
    int32_t AddTextureObject(int32_t instanceID);
    int32_t AddMaterial(int32_t instanceID);
    int32_t AddTargetTexture(int32_t instanceID);
    int32_t AddDrawEntry(const RenderCommandDrawEntry& entry);
    int32_t AddFence(GPUFence* fence);  // takes a reference
    RenderTargetIdentifier TargetIdentifier(int32_t builtinType, int32_t nameID, int32_t textureID, bool targetList);

    const dynamic_array<const ShaderPropertySheet*>& GetPropertyBlocks() const { return m_PropertyBlocks; }
    const dynamic_array<RenderCommandDrawEntry>& GetDrawEntries() const { return m_DrawEntries; }
    const dynamic_array<int32_t>& GetTextureObjects() const { return m_TextureObjects; }
    const dynamic_array<int32_t>& GetMaterials() const { return m_Materials; }
    const dynamic_array<int32_t>& GetTargetTextures() const { return m_TargetTextures; }
    const dynamic_array<GPUFence*>& GetFences() const { return m_Fences; }

    // ---- recording ----
    // Flags (clearColor ? 1 : 0) | (clearDepth ? 6 : 0): depth clears the
    // stencil too.
    void AddClearRenderTarget(bool clearDepth, bool clearColor, const float color[4], float depth);
    void AddDrawRenderer(int32_t rendererID, int32_t materialID, int subMesh, int pass);
    void AddDrawMesh(int32_t meshID, const Matrix4x4f& matrix, int32_t materialID, int subMesh, int pass, const ShaderPropertySheet* properties);
    void AddDrawMeshInstanced(int32_t meshID, int subMesh, int32_t materialID, int pass, const ShaderPropertySheet* properties);
    // The mesh's sub-mesh drawn with the instance count and ranges the
    // compute buffer argsBuffer holds at argsOffset.
    void AddDrawMeshInstancedIndirect(int32_t meshID, int subMesh, int32_t materialID, int pass, uint32_t argsBuffer, int argsOffset,
                                      const ShaderPropertySheet* properties);
    void AddDrawProcedural(const Matrix4x4f& matrix, int32_t materialID, int pass, int topology, int vertexCount, int instanceCount,
                           const ShaderPropertySheet* properties);
    void AddDrawProceduralIndirect(const Matrix4x4f& matrix, int32_t materialID, int pass, int topology, uint32_t argsBuffer, int argsOffset,
                                   const ShaderPropertySheet* properties);
    // Compute work: the shader is the instance id of a compute shader;
    // buffers are compute-buffer ids; argsBuffer 0 dispatches x, y, z.
    void AddDispatchCompute(int32_t computeShaderID, int kernel, int x, int y, int z, uint32_t argsBuffer = 0, int argsOffset = 0);
    void AddSetComputeParamData(int32_t computeShaderID, int32_t nameID, const void* data, int byteCount);
    void AddSetComputeTextureParam(int32_t computeShaderID, int kernel, int32_t nameID, int32_t builtinType, int32_t textureNameID,
                                   int32_t textureID, int mipLevel = 0);
    void AddSetComputeBufferParam(int32_t computeShaderID, int kernel, int32_t nameID, uint32_t buffer);
    // The buffers are ComputeBuffer objects that outlive the execution.
    void AddCopyCounterValue(void* source, void* destination, int32_t destinationOffset);
    void AddSetRenderTarget(int32_t builtinType, int32_t nameID, int32_t textureID, int mip = 0, int face = -1, int slice = 0);
    // A render texture kernels and pixel shaders write into at a slot.
    void AddSetRandomWriteTarget(int slot, int32_t builtinType, int32_t nameID, int32_t textureID);
    // A ComputeBuffer (outliving the execution) written at a slot; its
    // counter starts again at 0 unless it is to be kept.
    void AddSetRandomWriteTarget(int slot, void* computeBuffer, bool preserveCounter);
    void AddBlit(int32_t srcType, int32_t srcName, int32_t srcTexture, int32_t dstType, int32_t dstName, int32_t dstTexture,
                 int32_t materialID, int pass, float scaleX = 1.0f, float scaleY = 1.0f, float offsetX = 0.0f, float offsetY = 0.0f);
    void AddGetTemporaryRT(int32_t nameID, const RenderTextureDesc& desc, int filterMode, bool followStereo);
    void AddReleaseTemporaryRT(int32_t nameID);
    void AddSetGlobalFloat(int32_t nameID, float value);
    void AddSetGlobalVector(int32_t nameID, const float value[4]);
    void AddSetGlobalMatrix(int32_t nameID, const Matrix4x4f& value);
    void AddSetGlobalTexture(int32_t nameID, int32_t builtinType, int32_t textureNameID, int32_t textureID);
    void AddSetGlobalFloatArray(int32_t nameID, const float* values, int count);
    void AddSetGlobalVectorArray(int32_t nameID, const float* values, int count);
    void AddSetGlobalMatrixArray(int32_t nameID, const Matrix4x4f* values, int count);
    void AddSetShaderKeyword(int keyword, bool enable);
    void AddSetViewProjectionMatrices(const Matrix4x4f* projection, const Matrix4x4f* view);
    void AddSetViewport(int x, int y, int width, int height);
    void AddEnableScissorRect(int x, int y, int width, int height);
    void AddDisableScissorRect();
    void AddSetGlobalDepthBias(float bias, float slopeBias);
    void AddSetInvertCulling(bool invert);
    void AddIssuePluginEvent(RenderPluginCallback callback, int eventID);
    void AddIssuePluginEventAndData(RenderPluginCallback callback, int eventID, void* data);
    void AddIssuePluginCustomBlit(RenderPluginCallback callback, uint32_t command, const rcmd::PluginBlitEnd& source,
                                  const rcmd::PluginBlitEnd& destination, uint32_t userData, uint32_t userFlags);
    void AddIssuePluginCustomTextureUpdate(TextureUpdateCallback callback, uint32_t firstValue, uint32_t secondValue, uint8_t format);
    void AddInsertGPUFence(GPUFence* fence, int stage);
    void AddWaitOnGPUFence(GPUFence* fence, int stage);
    // Mode 1 whole texture, 2 one element, 3 one element and mip, 4 a region;
    // the fields a mode does not use are ignored.
    void AddCopyTexture(int32_t srcType, int32_t srcName, int32_t srcTexture, int32_t dstType, int32_t dstName, int32_t dstTexture, int mode,
                        const RenderCommandCopyArguments& arguments = RenderCommandCopyArguments());
    void AddConvertTexture(int32_t srcTexture, int srcElement, int32_t dstTexture, int dstElement);
    void AddGenerateMips(int32_t renderTextureID);
    // targetID 0 resolves into the texture's own resolved surface.
    void AddResolveAntiAliasedSurface(int32_t renderTextureID, int32_t targetID);
    // The callback gets a pointer to the request's AsyncGPUReadbackRequestHandle
    // (user data null): at once when the request is refused (a null node) or
    // already done, else when the read-back manager sees it finish.  The
    // buffer is a ReadbackComputeBuffer.
    void AddRequestAsyncReadbackBuffer(const void* computeBuffer, int size, int offset, RenderReadbackCallback callback);
    void AddRequestAsyncReadbackTexture(const Texture* texture, int mip, int x, int width, int y, int height, int z, int depth, int format,
                                        RenderReadbackCallback callback);

    // Executes the buffer (PrepareState, ExecuteCommands, EndExecution).
    // Flags bit 0 leaves the device state as the commands left it.
    void ExecuteCommandBuffer(PassApplyContext& shaderState, RenderNodeQueue& nodes, uint32_t flags = 0, int32_t asyncQueue = kAsyncQueueNone,
                              dynamic_array<TempRenderTexturePair>* externalTemporaries = nullptr, RenderTexture* cameraTarget = nullptr,
                              bool hasCameraTarget = false);

private:
    void Reserve(size_t capacity);
    // Aligns, grows and copies one record and the payload that ends it;
    // returns the record's position.
    size_t AppendPieces(const void* bytes, size_t size, size_t alignment, const void* payload, size_t payloadSize);

    MemLabelId m_Label;
    std::atomic<int32_t> m_RefCount{1};
    uint8_t* m_Stream = nullptr;
    size_t m_StreamSize = 0;
    size_t m_StreamCapacity = 0;
    dynamic_array<const ShaderPropertySheet*> m_PropertyBlocks;
    dynamic_array<RenderCommandDrawEntry> m_DrawEntries;
    dynamic_array<int32_t> m_TextureObjects;
    dynamic_array<int32_t> m_Materials;
    dynamic_array<int32_t> m_TargetTextures;
    core::string m_Name;
    dynamic_array<GPUFence*> m_Fences;
    dynamic_array<RenderCommandReadbackEntry> m_ReadbackCallbacks;
    int32_t m_AsyncQueue = kAsyncQueueNone;
};
