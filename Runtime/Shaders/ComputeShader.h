// The compute shader asset: kernels compiled for several graphics APIs, the
// variant for the running device chosen on load, one device program per
// kernel, the kernels' constant buffers in one CPU-side block, and per
// kernel the binding record of its textures, samplers, buffers and
// random-write resources.  Values and resources set explicitly stay; the
// others are taken from a property sheet at each dispatch.
#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/FastPropertyName.h"

class ShaderPropertySheet;
class ShaderTextureQueries;

// A texture, buffer or constant buffer a kernel binds.  The two resolved
// words are the device's (for buffers their counter binding); not stored.
struct ComputeShaderResource
{
    FastPropertyName name;
    FastPropertyName generatedName;
    int32_t bindPoint = -1;
    int32_t samplerBindPoint = -1;
    int32_t resolved[2] = {-1, -1};
    int32_t texDimension = -1;

    static const char* GetTypeString() { return "ComputeShaderResource"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct ComputeShaderBuiltinSampler
{
    uint32_t sampler = 0;
    int32_t bindPoint = 0;

    static const char* GetTypeString() { return "ComputeShaderBuiltinSampler"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct ComputeShaderParam
{
    FastPropertyName name;
    int32_t type = 0;
    int32_t offset = 0;
    int32_t arraySize = 0;
    int32_t rowCount = 0;
    int32_t colCount = 0;

    static const char* GetTypeString() { return "ComputeShaderParam"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct ComputeShaderCB
{
    FastPropertyName name;
    int32_t byteSize = 0;
    std::vector<ComputeShaderParam> params;

    static const char* GetTypeString() { return "ComputeShaderCB"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct ComputeShaderKernel
{
    FastPropertyName name;
    std::vector<ComputeShaderResource> cbs;
    std::vector<ComputeShaderResource> textures;
    std::vector<ComputeShaderBuiltinSampler> builtinSamplers;
    std::vector<ComputeShaderResource> inBuffers;
    std::vector<ComputeShaderResource> outBuffers;
    std::vector<uint8_t> code;
    uint32_t threadGroupSize[3] = {1, 1, 1};

    static const char* GetTypeString() { return "ComputeShaderKernel"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct ComputeShaderVariant
{
    int32_t targetRenderer = 0;
    int32_t targetLevel = 0;
    std::vector<ComputeShaderKernel> kernels;
    std::vector<ComputeShaderCB> constantBuffers;
    bool resourcesResolved = false;

    static const char* GetTypeString() { return "ComputeShaderVariant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A loose uniform of a kernel (outside constant buffers), filled by the
// device when it resolves the kernel.
struct ComputeShaderUniform
{
    FastPropertyName name;
    int32_t location = -1;
    int32_t type = 0;
    int32_t arraySize = 0;
    // Vectors are one column of `rows` components.
    int32_t rows = 1;
    int32_t columns = 1;
};

constexpr int kComputeMaxConstantBuffers = 16;
constexpr int kComputeMaxTextures = 64;
constexpr int kComputeMaxSamplers = 32;
constexpr int kComputeMaxInBuffers = 32;
constexpr int kComputeMaxOutputs = 8;
// Bit 31 of an output slot's bind point: a texture is bound there.
constexpr uint32_t kComputeOutputTextureBit = 0x80000000u;

// One kernel's bindings, as flat columns the device reads directly
// (GfxComputeResources points into them).
struct ComputeKernelBinding
{
    ComputeProgram* program = nullptr;
    uint32_t cbBindPoints[kComputeMaxConstantBuffers];

    int textureCount = 0;
    FastPropertyName textureNames[kComputeMaxTextures];
    int32_t textureExpectedDims[kComputeMaxTextures];
    uint32_t textureBindPoints[kComputeMaxTextures];
    uint32_t textureIds[kComputeMaxTextures];
    uint32_t textureSamplerBindPoints[kComputeMaxTextures];
    uint32_t textureDims[kComputeMaxTextures];

    int samplerCount = 0;
    uint32_t samplerBindPoints[kComputeMaxSamplers];
    uint32_t samplerStates[kComputeMaxSamplers];

    int inBufferCount = 0;
    FastPropertyName inBufferNames[kComputeMaxInBuffers];
    uint32_t inBufferBindPoints[kComputeMaxInBuffers];
    uint32_t inBufferHandles[kComputeMaxInBuffers];
    int32_t inBufferResolved[kComputeMaxInBuffers][2];
    GfxBuffer* inBufferObjects[kComputeMaxInBuffers];
    // Device buffers bound as they are (not through a compute buffer's id).
    GfxBuffer* inBufferDirect[kComputeMaxInBuffers];

    int outputCount = 0;
    FastPropertyName outputNames[kComputeMaxOutputs];
    int32_t outputExpectedDims[kComputeMaxOutputs];
    uint32_t outputBindPoints[kComputeMaxOutputs];
    uint32_t outputTextureIds[kComputeMaxOutputs];
    uint32_t outputMipLevels[kComputeMaxOutputs];
    uint8_t outputDims[kComputeMaxOutputs];
    uint32_t outputHandles[kComputeMaxOutputs];
    int32_t outputResolved[kComputeMaxOutputs][2];
    GfxBuffer* outputObjects[kComputeMaxOutputs];
    GfxBuffer* outputDirect[kComputeMaxOutputs];

    std::vector<ComputeShaderUniform> uniforms;

    ComputeKernelBinding();
};

class ComputeShader : public NamedObject
{
    ZERUZ_OBJECT_TYPE(ComputeShader)
    ZERUZ_DECLARE_TRANSFER(ComputeShader)
public:
    explicit ComputeShader(MemLabelId label);
    ~ComputeShader() override;

    void AwakeFromLoad(int awakeMode) override;
    void CleanupBeforeDestroy() override;

    // The variant of a renderer (24: the running device) and level, an
    // empty one appended when none matches.
    ComputeShaderVariant& FindVariant(int renderer, int level);
    std::vector<ComputeShaderVariant>& GetVariants() { return m_Variants; }
    const std::vector<ComputeShaderVariant>& GetVariants() const { return m_Variants; }
    // The running variant, or null before the kernels were made.
    const ComputeShaderVariant* GetRunningVariant() const;

    // Device programs, bindings, the constant-buffer block and the feeds of
    // the running variant (AwakeFromLoad runs these).
    void CreateKernels();
    void ReleaseKernels();
    void DestroyRuntimeData();

    // One variant for the running device holding these kernels, without
    // device programs: lookups only.
    void SetKernels(std::vector<ComputeShaderKernel> kernels);
    const std::vector<ComputeShaderKernel>& GetKernels() const;

    // The kernel index of the name, or -1 after logging the error with this
    // shader as context.
    int FindKernel(FastPropertyName name) const;
    // The same without the message, for callers that report the failure
    // their own way.
    int FindKernelIndex(FastPropertyName name) const;

    bool SetValueParam(FastPropertyName name, int byteCount, const void* data, bool fromSheet);
    bool SetTextureParam(int kernel, FastPropertyName name, TextureID texture, int dimension, int mipLevel, bool fromSheet,
                         bool lacksRandomWrite);
    bool SetBufferParam(int kernel, FastPropertyName name, ComputeBufferID buffer, bool fromSheet);
    // A device buffer the engine made itself (a mesh's or a renderer's),
    // which no compute buffer object owns; bound as it is.
    bool SetDeviceBufferParam(int kernel, FastPropertyName name, GfxBuffer* buffer);
    bool ValidateKernel(int kernel);
    bool PrepareDispatch(int kernel, const ShaderPropertySheet* sheet);
    bool Dispatch(int kernel, int x, int y, int z, const ShaderPropertySheet* sheet = nullptr);
    bool DispatchIndirect(int kernel, ComputeBufferID args, uint32_t offset, const ShaderPropertySheet* sheet = nullptr);

    // Read access for the device and tests.
    int GetKernelCount() const { return static_cast<int>(m_Bindings.size()); }
    const ComputeKernelBinding* GetKernelBinding(int kernel) const
    {
        return kernel >= 0 && kernel < GetKernelCount() ? &m_Bindings[static_cast<size_t>(kernel)] : nullptr;
    }
    int GetConstantBufferCount() const { return m_CBCount; }
    uint32_t GetDirtyMask() const { return m_DirtyMask; }
    const std::vector<uint8_t>& GetConstantBlock() const { return m_Block; }
    uint32_t GetConstantBufferOffset(int i) const { return m_CBOffsets[i]; }
    bool HasValueFeed(FastPropertyName name) const { return m_ValueFeeds.count(name.index) != 0; }
    bool HasResourceFeed(int kernel, FastPropertyName name) const;

private:
    struct ValueFeed
    {
        int kind;   // 0 float, 1 vector, 2 matrix
        int count;  // elements
    };
    void LogKernelError(const char* message) const;
    void FeedFromSheet(int kernel, const ShaderPropertySheet& sheet);

    std::vector<ComputeShaderVariant> m_Variants;
    int m_RunningVariant = -1;
    std::vector<ComputeKernelBinding> m_Bindings;
    std::vector<uint8_t> m_Block;
    int m_CBCount = 0;
    uint32_t m_DirtyMask = 0;
    uint32_t m_CBOffsets[kComputeMaxConstantBuffers] = {};
    uint32_t m_CBSizes[kComputeMaxConstantBuffers] = {};
    ConstantBufferHandle m_CBHandles[kComputeMaxConstantBuffers] = {};
    std::map<int32_t, ValueFeed> m_ValueFeeds;
    std::vector<std::map<int32_t, int>> m_ResourceFeeds;
};

// Also installs the built-in internal shaders for the device's skinning.
void RegisterComputeShaderClass();
// The device's skinning by compute over the built-in resources' internal
// compute shaders (forgets the shaders it found before).
void InstallComputeSkinningShaderOps();

// The texture classes' answers for the texture of a device id, null when no
// texture has it.  Without a query every texture counts as usable.
typedef const ShaderTextureQueries* (*ComputeTextureQuery)(TextureID texture);
void SetComputeTextureQuery(ComputeTextureQuery query);
ComputeTextureQuery GetComputeTextureQuery();
