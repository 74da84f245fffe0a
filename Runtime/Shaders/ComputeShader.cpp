/*
 * Loads compute shaders, binds values, textures and buffers to their kernels and dispatches them.
 * AwakeFromLoad picks the variant for the running renderer, and CreateKernels builds from it one
 * binding record per kernel and a constant-buffer block the kernels share. The Set calls write
 * into the records and the block and mark changed buffers in m_DirtyMask. A dispatch first takes
 * values from a property sheet, then checks the bindings, uploads and runs. The feed maps hold the
 * names a sheet may still fill; an explicit Set takes its name out.
 */
#include "Runtime/Shaders/ComputeShader.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/ComputeBuffer.h"
#include "Runtime/GfxDevice/ComputeSkinning.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxSharedObjects.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Shaders/GfxDeviceStats.h"
#include "Runtime/Shaders/GpuPrograms/PassPrograms.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Strings/Format.h"
#include "Runtime/Utilities/LogMessageOnce.h"

RuntimeTypeRecord ComputeShader::s_TypeRecord;

namespace
{
// Null until SetComputeTextureQuery installs one; SetTextureParam then skips its usability check.
ComputeTextureQuery s_ComputeTextureQuery = nullptr;
// Names are stored as their text and interned on reading.
template<class TransferFunction>
void TransferComputeName(TransferFunction& transfer, FastPropertyName& name, const char* field)
{
    // A field the safe reader does not find keeps the name it had.
    core::string text;
    // A name without text is written as the empty string.
    const char* stored = name.GetName();
    text = stored != nullptr ? stored : "";
    transfer.Transfer(text, field);
    if constexpr (TransferFunction::IsReading())
        name.Init(text.c_str());
}

// For these renderers FindVariant matches on the level as well, and CreateKernels drops the stored
// constant-buffer table.
bool IsGlesRenderer(int renderer) { return renderer == 8 || renderer == 11 || renderer == 17; }

// Messages logged once per text (and shader, where it names one).
void LogOnce(const core::string& message, int instanceID)
{
    LogMessageOnce(message.c_str(), kError, instanceID);
}

// Gives "" instead of null, so the result can go straight to a %s or to strstr.
const char* NameText(FastPropertyName name)
{
    const char* text = name.GetName();
    return text != nullptr ? text : "";
}
} // namespace

// The order of the calls is the order of the stored fields. The resolved pair that CreateKernels
// copies is not transferred, so it does not come from the stored data.
template<class TransferFunction>
void ComputeShaderResource::Transfer(TransferFunction& transfer)
{
    TransferComputeName(transfer, name, "name");
    TransferComputeName(transfer, generatedName, "generatedName");
    transfer.Transfer(bindPoint, "bindPoint");
    transfer.Transfer(samplerBindPoint, "samplerBindPoint");
    transfer.Transfer(texDimension, "texDimension");
}

template<class TransferFunction>
void ComputeShaderBuiltinSampler::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(sampler, "sampler");
    transfer.Transfer(bindPoint, "bindPoint");
}

template<class TransferFunction>
void ComputeShaderParam::Transfer(TransferFunction& transfer)
{
    TransferComputeName(transfer, name, "name");
    transfer.Transfer(type, "type");
    transfer.Transfer(offset, "offset");
    transfer.Transfer(arraySize, "arraySize");
    transfer.Transfer(rowCount, "rowCount");
    transfer.Transfer(colCount, "colCount");
}

template<class TransferFunction>
void ComputeShaderCB::Transfer(TransferFunction& transfer)
{
    TransferComputeName(transfer, name, "name");
    transfer.Transfer(byteSize, "byteSize");
    transfer.Transfer(params, "params", kAlignBytesFlag);
}

template<class TransferFunction>
void ComputeShaderKernel::Transfer(TransferFunction& transfer)
{
    TransferComputeName(transfer, name, "name");
    // The align flag on the arrays is part of the stored layout; changing it on one side only can
    // put reader and writer out of step.
    transfer.Transfer(cbs, "cbs", kAlignBytesFlag);
    transfer.Transfer(textures, "textures", kAlignBytesFlag);
    transfer.Transfer(builtinSamplers, "builtinSamplers", kAlignBytesFlag);
    transfer.Transfer(inBuffers, "inBuffers", kAlignBytesFlag);
    transfer.Transfer(outBuffers, "outBuffers", kAlignBytesFlag);
    transfer.Transfer(code, "code", kAlignBytesFlag);
    // Any stored count is read in full so the stream stays in step; the
    // first three values are the group size.
    std::vector<uint32_t> sizes;
    if constexpr (TransferFunction::IsWriting())
        sizes.assign(threadGroupSize, threadGroupSize + 3);
    // The type name is given by hand because the local is a std::vector while the layout calls the
    // field "staticvector".
    transfer.TransferWithTypeString(sizes, "threadGroupSize", "staticvector");
    if constexpr (TransferFunction::IsReading())
    {
        // A stored list shorter than three leaves the remaining sizes as they were.
        for (size_t i = 0; i < 3 && i < sizes.size(); ++i)
            threadGroupSize[i] = sizes[i];
    }
}

template<class TransferFunction>
void ComputeShaderVariant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(targetRenderer, "targetRenderer");
    transfer.Transfer(targetLevel, "targetLevel");
    transfer.Transfer(kernels, "kernels", kAlignBytesFlag);
    transfer.Transfer(constantBuffers, "constantBuffers", kAlignBytesFlag);
    transfer.Transfer(resourcesResolved, "resourcesResolved", kAlignBytesFlag);
}

template<class TransferFunction>
void ComputeShader::Transfer(TransferFunction& transfer)
{
    // The base class's fields come first in the stream.
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_Variants, "variants", kAlignBytesFlag);
}

ZERUZ_IMPLEMENT_TRANSFER(ComputeShader)

ComputeKernelBinding::ComputeKernelBinding()
{
    // All bits set means the kernel does not bind that buffer. Read as a signed number it is
    // negative, which is how the dispatch calls test for it.
    std::fill(std::begin(cbBindPoints), std::end(cbBindPoints), 0xFFFFFFFFu);
    // -1 accepts a texture of any dimension in ValidateKernel.
    std::fill(std::begin(textureExpectedDims), std::end(textureExpectedDims), -1);
    std::fill(std::begin(textureBindPoints), std::end(textureBindPoints), 0u);
    std::fill(std::begin(textureIds), std::end(textureIds), 0u);
    std::fill(std::begin(textureSamplerBindPoints), std::end(textureSamplerBindPoints), 0u);
    std::fill(std::begin(textureDims), std::end(textureDims), 2u);
    std::fill(std::begin(samplerBindPoints), std::end(samplerBindPoints), 0u);
    std::fill(std::begin(samplerStates), std::end(samplerStates), 0u);
    std::fill(std::begin(inBufferBindPoints), std::end(inBufferBindPoints), 0u);
    std::fill(std::begin(inBufferHandles), std::end(inBufferHandles), 0u);
    // Fills the pairs as one flat run of 2 * kComputeMaxInBuffers integers, so the array has to
    // keep two entries per slot.
    std::fill(&inBufferResolved[0][0], &inBufferResolved[0][0] + 2 * kComputeMaxInBuffers, -1);
    // The object pointers are filled again at each dispatch; the direct ones keep what
    // SetDeviceBufferParam stored.
    std::fill(std::begin(inBufferObjects), std::end(inBufferObjects), nullptr);
    std::fill(std::begin(inBufferDirect), std::end(inBufferDirect), nullptr);
    std::fill(std::begin(outputExpectedDims), std::end(outputExpectedDims), -1);
    std::fill(std::begin(outputBindPoints), std::end(outputBindPoints), 0u);
    std::fill(std::begin(outputTextureIds), std::end(outputTextureIds), 0u);
    std::fill(std::begin(outputMipLevels), std::end(outputMipLevels), 0u);
    std::fill(std::begin(outputDims), std::end(outputDims), uint8_t(2));
    std::fill(std::begin(outputHandles), std::end(outputHandles), 0u);
    std::fill(&outputResolved[0][0], &outputResolved[0][0] + 2 * kComputeMaxOutputs, -1);
    std::fill(std::begin(outputObjects), std::end(outputObjects), nullptr);
    std::fill(std::begin(outputDirect), std::end(outputDirect), nullptr);
}

ComputeShader::ComputeShader(MemLabelId label) : NamedObject(label) {}

ComputeShader::~ComputeShader()
{
    // The device's skinning keeps the built-in shaders it found.
    ForgetComputeSkinningShader(this);
    // Clears memory only. The device's programs and buffers are released by ReleaseKernels, which
    // CleanupBeforeDestroy calls.
    DestroyRuntimeData();
}

// Rebuilds the runtime state from the loaded data. Values set earlier are lost, and the names they
// had taken from the feeds may be filled by a sheet again.
void ComputeShader::AwakeFromLoad(int awakeMode)
{
    NamedObject::AwakeFromLoad(awakeMode);
    // Has to come before DestroyRuntimeData, which empties the bindings and the buffer count this
    // call walks; the other way round the device objects would never be destroyed.
    ReleaseKernels();
    DestroyRuntimeData();
    CreateKernels();
}

void ComputeShader::CleanupBeforeDestroy()
{
    ReleaseKernels();
    NamedObject::CleanupBeforeDestroy();
}

// Destroys the device objects but keeps the binding records. Their null program makes a later
// PrepareDispatch report the kernel as invalid.
void ComputeShader::ReleaseKernels()
{
    if (m_Bindings.empty() && m_CBCount == 0)
        return;
    // Without a device its programs and buffers went with it: only the
    // handles are dropped.
    GfxDevice* device = PeekGfxDevice();
    for (ComputeKernelBinding& b : m_Bindings)
    {
        if (b.program != nullptr && device != nullptr)
            device->DestroyComputeProgram(&b.program);
        // Cleared even without a device, so a second call finds no program to destroy.
        b.program = nullptr;
        b.uniforms.clear();
    }
    if (m_CBCount > 0 && device != nullptr)
        device->DestroyComputeConstantBuffers(m_CBCount, m_CBHandles);
    std::fill(std::begin(m_CBHandles), std::end(m_CBHandles), ConstantBufferHandle(0));
    m_CBCount = 0;
}

void ComputeShader::DestroyRuntimeData()
{
    m_Bindings.clear();
    m_Block.clear();
    m_CBCount = 0;
    m_DirtyMask = 0;
    m_ValueFeeds.clear();
    m_ResourceFeeds.clear();
}

// Returns the variant for a renderer and level, adding an empty one when nothing fits, so callers
// always get an element of m_Variants. The addition may move the vector's storage, which
// invalidates references taken earlier.
ComputeShaderVariant& ComputeShader::FindVariant(int renderer, int level)
{
    // Renderer 24 asks for the running device: the real renderer and level replace both arguments,
    // and a lower level may then stand in for a missing one.
    const bool running = renderer == 24;
    if (running)
    {
        renderer = GetGfxDevice().GetRenderer();
        level = IsGlesRenderer(renderer) ? GetGraphicsCaps().gles.level : 0;
    }
    if (IsGlesRenderer(renderer))
    {
        // Levels 1 to 4 form one family and 5 to 12 the other, and a substitute must come from the
        // same family. Running at level 8 with variants for 3, 5 and 7 picks 7; with 3 alone
        // nothing fits and an empty variant is added.
        const bool lowFamily = level >= 1 && level <= 4;
        const int familyFirst = lowFamily ? 1 : 5, familyLast = lowFamily ? 4 : 12;
        int best = -1;
        for (size_t i = 0; i < m_Variants.size(); ++i)
        {
            const ComputeShaderVariant& v = m_Variants[i];
            if (v.targetRenderer != renderer)
                continue;
            // An exact level wins at once, even if a lower candidate was noted before it.
            if (v.targetLevel == level)
                return m_Variants[i];
            if (running && v.targetLevel >= familyFirst && v.targetLevel <= familyLast && v.targetLevel < level &&
                (best < 0 || v.targetLevel > m_Variants[static_cast<size_t>(best)].targetLevel))
                best = static_cast<int>(i);
        }
        if (best >= 0)
            return m_Variants[static_cast<size_t>(best)];
    }
    else
    {
        for (ComputeShaderVariant& v : m_Variants)
            if (v.targetRenderer == renderer)
                return v;
    }
    // The added variant has no kernels, so CreateKernels makes no bindings from it.
    ComputeShaderVariant empty;
    empty.targetRenderer = renderer;
    empty.targetLevel = level;
    m_Variants.push_back(std::move(empty));
    return m_Variants.back();
}

// The running variant is kept as an index because m_Variants can grow and move its elements. Null
// when the index is out of range, such as before a variant was chosen.
const ComputeShaderVariant* ComputeShader::GetRunningVariant() const
{
    return m_RunningVariant >= 0 && m_RunningVariant < static_cast<int>(m_Variants.size()) ? &m_Variants[static_cast<size_t>(m_RunningVariant)]
                                                                                           : nullptr;
}

// Replaces the stored variants with a single one and makes it the running one. The bindings are
// not touched here; CreateKernels is what fills them.
void ComputeShader::SetKernels(std::vector<ComputeShaderKernel> kernels)
{
    m_Variants.clear();
    m_Variants.emplace_back();
    m_Variants.back().kernels = std::move(kernels);
    m_RunningVariant = 0;
}

const std::vector<ComputeShaderKernel>& ComputeShader::GetKernels() const
{
    // The result is a reference, so the empty list has to outlive the call.
    static const std::vector<ComputeShaderKernel> s_None;
    const ComputeShaderVariant* v = GetRunningVariant();
    return v != nullptr ? v->kernels : s_None;
}

// Turns the running variant into programs, binding records, feed maps and constant buffers. It
// overwrites the bindings without releasing them, so ReleaseKernels must have run before, as in
// AwakeFromLoad.
void ComputeShader::CreateKernels()
{
    GfxDevice& device = GetGfxDevice();
    ComputeShaderVariant& variant = FindVariant(24, 0);
    // FindVariant returns an element of m_Variants, so the pointer difference is its position.
    m_RunningVariant = static_cast<int>(&variant - m_Variants.data());
    // Must happen before the loop, which hands the variant to the device and reads the table's
    // size.
    if (IsGlesRenderer(device.GetRenderer()))
        variant.constantBuffers.clear();

    const size_t kernelCount = variant.kernels.size();
    m_Bindings.assign(kernelCount, ComputeKernelBinding());
    m_ResourceFeeds.assign(kernelCount, std::map<int32_t, int>());
    const char* shaderName = GetName();
    // Cuts a count to the size of the binding arrays and logs what was cut: 20 constant buffers
    // against a maximum of 16 give 16 and one error. The copy loops below rely on this to stay
    // inside their arrays.
    auto limit = [&](const char* what, size_t count, int maximum, const ComputeShaderKernel& kernel) {
        if (count <= static_cast<size_t>(maximum))
            return static_cast<int>(count);
        const core::string message = Format("There are more %s (%d) than the maximum supported (%d) in ComputeShader '%s' kernel '%s'.", what,
                                            static_cast<int>(count), maximum, shaderName, NameText(kernel.name));
        DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kError, GetInstanceID());
        return maximum;
    };
    bool tableReported = false;
    for (size_t k = 0; k < kernelCount; ++k)
    {
        ComputeShaderKernel& kernel = variant.kernels[k];
        ComputeKernelBinding& b = m_Bindings[k];
        const core::string programName = Format("%s.%s", shaderName, NameText(kernel.name));
        // A null program is not reported here; PrepareDispatch does that when the kernel is used.
        b.program = device.CreateComputeProgram(kernel.code.data(), kernel.code.size(), programName.c_str());
        // Runs ahead of the loops that copy from the variant, so whatever the device resolves into
        // it is seen by them.
        device.ResolveComputeProgramResources(b.program, static_cast<int>(k), &variant, &b.uniforms, variant.resourcesResolved);

        // The shader-wide table holds 16 buffers: a variant with more keeps
        // its first 16 and reports it once, naming the kernel that binds them.
        const size_t cbCount = std::max(kernel.cbs.size(), tableReported ? size_t(0) : variant.constantBuffers.size());
        // With 20 buffers in the table and 3 in each kernel, the first kernel counts 20 and logs;
        // later kernels count their own 3.
        const int cbs = limit("constant buffers", cbCount, kComputeMaxConstantBuffers, kernel);
        tableReported = tableReported || cbCount > static_cast<size_t>(kComputeMaxConstantBuffers);
        const int tableCount = static_cast<int>(std::min<size_t>(variant.constantBuffers.size(), kComputeMaxConstantBuffers));
        for (int c = 0; c < cbs && c < static_cast<int>(kernel.cbs.size()); ++c)
            for (int v = 0; v < tableCount; ++v)
                if (variant.constantBuffers[static_cast<size_t>(v)].name == kernel.cbs[static_cast<size_t>(c)].name)
                {
                    // Stored by the buffer's place in the shared table, not by its place in the
                    // kernel. A kernel that binds table buffer 2 at bind point 0 gets
                    // cbBindPoints[2] = 0, and the slots of buffers it does not use keep all bits
                    // set.
                    b.cbBindPoints[v] = static_cast<uint32_t>(kernel.cbs[static_cast<size_t>(c)].bindPoint);
                    break;
                }

        b.textureCount = limit("textures", kernel.textures.size(), kComputeMaxTextures, kernel);
        for (int t = 0; t < b.textureCount; ++t)
        {
            const ComputeShaderResource& r = kernel.textures[static_cast<size_t>(t)];
            b.textureNames[t] = r.name;
            b.textureBindPoints[t] = static_cast<uint32_t>(r.bindPoint);
            b.textureSamplerBindPoints[t] = static_cast<uint32_t>(r.samplerBindPoint);
            b.textureExpectedDims[t] = r.texDimension;
            // The number tells FeedFromSheet what to look up: 3 for a texture, 4 for a buffer.
            m_ResourceFeeds[k][r.name.index] = 3;
        }
        b.samplerCount = limit("texture samplers", kernel.builtinSamplers.size(), kComputeMaxSamplers, kernel);
        for (int s = 0; s < b.samplerCount; ++s)
        {
            // Built-in samplers come complete from the stored kernel, so they have no feed and
            // ValidateKernel does not check them.
            b.samplerBindPoints[s] = static_cast<uint32_t>(kernel.builtinSamplers[static_cast<size_t>(s)].bindPoint);
            b.samplerStates[s] = kernel.builtinSamplers[static_cast<size_t>(s)].sampler;
        }
        b.inBufferCount = limit("buffers", kernel.inBuffers.size(), kComputeMaxInBuffers, kernel);
        for (int i = 0; i < b.inBufferCount; ++i)
        {
            const ComputeShaderResource& r = kernel.inBuffers[static_cast<size_t>(i)];
            b.inBufferNames[i] = r.name;
            b.inBufferBindPoints[i] = static_cast<uint32_t>(r.bindPoint);
            b.inBufferResolved[i][0] = r.resolved[0];
            b.inBufferResolved[i][1] = r.resolved[1];
            m_ResourceFeeds[k][r.name.index] = 4;
        }
        b.outputCount = limit("uavs", kernel.outBuffers.size(), kComputeMaxOutputs, kernel);
        for (int o = 0; o < b.outputCount; ++o)
        {
            const ComputeShaderResource& r = kernel.outBuffers[static_cast<size_t>(o)];
            b.outputNames[o] = r.name;
            // The texture bit shares this word with the bind point. It starts cleared, so an
            // output counts as a buffer until SetTextureParam raises the bit.
            b.outputBindPoints[o] = static_cast<uint32_t>(r.bindPoint) & ~kComputeOutputTextureBit;
            b.outputResolved[o][0] = r.resolved[0];
            b.outputResolved[o][1] = r.resolved[1];
            b.outputExpectedDims[o] = r.texDimension;
            // Outputs are fed as buffers, so a texture output has to be set explicitly. A name
            // also listed among the textures has its 3 replaced here.
            m_ResourceFeeds[k][r.name.index] = 4;
        }
    }
    // Reached with too large a table only when the variant has no kernels, since the first kernel
    // would have reported it; hence the empty kernel name.
    if (!tableReported && variant.constantBuffers.size() > static_cast<size_t>(kComputeMaxConstantBuffers))
    {
        const core::string message = Format("There are more constant buffers (%d) than the maximum supported (%d) in ComputeShader '%s' kernel '%s'.",
                                            static_cast<int>(variant.constantBuffers.size()), kComputeMaxConstantBuffers, shaderName, "");
        DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kError, GetInstanceID());
    }

    m_CBCount = static_cast<int>(std::min<size_t>(variant.constantBuffers.size(), kComputeMaxConstantBuffers));
    uint32_t total = 0;
    for (int c = 0; c < m_CBCount; ++c)
    {
        const ComputeShaderCB& cb = variant.constantBuffers[static_cast<size_t>(c)];
        // The buffers lie end to end in one block: sizes 64, 32 and 16 give offsets 0, 64 and 96
        // and a total of 112. A negative stored size counts as 0.
        m_CBOffsets[c] = total;
        m_CBSizes[c] = static_cast<uint32_t>(std::max(cb.byteSize, 0));
        total += m_CBSizes[c];
        // The feed kind follows the shape: one column gives 0 (float), otherwise one row gives 1
        // (vector), the rest 2 (matrix). One row of 4 columns with array size 8 becomes kind 1,
        // count 8. A name found in two buffers keeps one feed, the later one.
        for (const ComputeShaderParam& p : cb.params)
            m_ValueFeeds[p.name.index] = ValueFeed{p.colCount == 1 ? 0 : p.rowCount == 1 ? 1 : 2, p.arraySize < 2 ? 1 : p.arraySize};
    }
    // Every buffer starts dirty so that its first use uploads it: 3 buffers give binary 111. A
    // count of 32 is handled apart because shifting a 32-bit value by 32 is undefined.
    m_DirtyMask = m_CBCount >= 32 ? 0xFFFFFFFFu : (1u << m_CBCount) - 1u;
    m_Block.assign(total, 0);
    if (m_CBCount > 0)
        device.CreateComputeConstantBuffers(m_CBCount, m_CBSizes, m_CBHandles);
}

// Returns the first kernel of that name, or -1 without logging; FindKernel adds the error.
int ComputeShader::FindKernelIndex(FastPropertyName name) const
{
    const std::vector<ComputeShaderKernel>& kernels = GetKernels();
    for (size_t i = 0; i < kernels.size(); ++i)
        if (kernels[i].name == name)
            return static_cast<int>(i);
    return -1;
}

int ComputeShader::FindKernel(FastPropertyName name) const
{
    const int index = FindKernelIndex(name);
    if (index < 0)
    {
        const core::string message = Format("Kernel '%s' not found", NameText(name));
        DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kError, GetInstanceID());
    }
    return index;
}

// True while a sheet may still fill the name for this kernel. It turns false once the name is set
// explicitly, and is false for a kernel out of range.
bool ComputeShader::HasResourceFeed(int kernel, FastPropertyName name) const
{
    return kernel >= 0 && kernel < static_cast<int>(m_ResourceFeeds.size()) && m_ResourceFeeds[static_cast<size_t>(kernel)].count(name.index) != 0;
}

void ComputeShader::LogKernelError(const char* message) const
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, kError, GetInstanceID());
}

// Writes into the first constant-buffer parameter of that name, or, when no buffer has one, into
// the matching uniforms of the kernels' programs. The result is true even when nothing was
// written.
bool ComputeShader::SetValueParam(FastPropertyName name, int byteCount, const void* data, bool fromSheet)
{
    // An explicit value keeps its name out of the sheet's reach until CreateKernels fills the
    // feeds again. This happens even if the call then writes nothing.
    if (!fromSheet)
        m_ValueFeeds.erase(name.index);
    const ComputeShaderVariant* variant = GetRunningVariant();
    if (variant == nullptr || data == nullptr || byteCount < 0)
        return true;
    for (int c = 0; c < m_CBCount; ++c)
    {
        const ComputeShaderCB& cb = variant->constantBuffers[static_cast<size_t>(c)];
        for (const ComputeShaderParam& p : cb.params)
        {
            if (p.name != name)
                continue;
            uint32_t converted = 0;
            const void* source = data;
            // A sheet holds scalars as floats, so a single one is converted to the parameter's
            // type: 3.7 is stored as the integer 3 for types 1 and 4. Explicit callers pass bits
            // that already have the right type.
            if (fromSheet && byteCount == 4)
            {
                float f;
                std::memcpy(&f, data, 4);
                if (p.type == 1 || p.type == 4)
                {
                    const int32_t i = static_cast<int32_t>(f);
                    std::memcpy(&converted, &i, 4);
                    source = &converted;
                }
                else if (p.type == 5)
                {
                    // Negative values and NaN become 0, because converting a float of -1 or less
                    // to an unsigned integer is undefined.
                    converted = f > 0.0f ? static_cast<uint32_t>(f) : 0u;
                    source = &converted;
                }
            }
            int size;
            // Sizes follow 16-byte registers: 4 columns by 4 rows take 64 bytes, and an array of 2
            // such matrices 128. A lone row takes 4 bytes per column, so 3 columns give 12, but as
            // an array each element takes 16, so 5 elements give 80.
            if (p.rowCount >= 2)
                size = p.colCount * 16 * (p.arraySize > 0 ? p.arraySize : 1);
            else if (p.arraySize <= 0)
                size = p.colCount * 4;
            else
                size = p.arraySize * 16;
            // Never past the buffer's end, whatever the stored offsets say.
            const int64_t room = static_cast<int64_t>(m_CBSizes[c]) - p.offset;
            // The smallest limit wins: a parameter of 80 bytes, given 64 with 48 left in the
            // buffer, takes 48. Bytes beyond that keep their old value.
            const int64_t n = std::max<int64_t>(0, std::min<int64_t>({static_cast<int64_t>(size), byteCount, room}));
            if (p.offset < 0 || n == 0)
                return true;
            uint8_t* at = m_Block.data() + m_CBOffsets[c] + p.offset;
            // Comparing first keeps an unchanged value from causing an upload.
            if (std::memcmp(at, source, static_cast<size_t>(n)) != 0)
            {
                std::memcpy(at, source, static_cast<size_t>(n));
                // Bit c stands for buffer c of the shared table, the same numbering as m_CBOffsets
                // and m_CBHandles.
                m_DirtyMask |= 1u << c;
            }
            return true;
        }
    }
    // Reached when no constant buffer holds the name. The value goes to the device at once,
    // bypassing m_Block and the dirty mask.
    GfxDevice& device = GetGfxDevice();
    for (ComputeKernelBinding& b : m_Bindings)
        for (const ComputeShaderUniform& u : b.uniforms)
            if (u.name == name)
                device.SetComputeUniform(b.program, &u, static_cast<size_t>(byteCount), data);
    return true;
}

// Puts a texture into the kernel's matching read slots and its first matching output. A name the
// kernel does not use still returns true; false means a bad kernel index or an output texture
// without random write.
bool ComputeShader::SetTextureParam(int kernel, FastPropertyName name, TextureID texture, int dimension, int mipLevel, bool fromSheet,
                                    bool lacksRandomWrite)
{
    if (kernel < 0 || kernel >= GetKernelCount())
        return false;
    // The name leaves the feeds even if the texture is then turned away as unusable.
    if (!fromSheet)
        m_ResourceFeeds[static_cast<size_t>(kernel)].erase(name.index);
    // A texture that cannot be bound leaves the slots as they are.
    if (texture.m_ID != 0 && s_ComputeTextureQuery != nullptr)
        if (const ShaderTextureQueries* answers = s_ComputeTextureQuery(texture))
            if (answers->IsUnusable())
                return true;
    ComputeKernelBinding& b = m_Bindings[static_cast<size_t>(kernel)];
    // No break here: a name may occupy several texture slots, while the output loop stops at its
    // first match.
    for (int t = 0; t < b.textureCount; ++t)
        if (b.textureNames[t] == name)
        {
            b.textureIds[t] = texture.m_ID;
            b.textureDims[t] = static_cast<uint32_t>(dimension);
        }
    for (int o = 0; o < b.outputCount; ++o)
    {
        if (b.outputNames[o] != name)
            continue;
        // The read slots above have already taken the texture when this refuses the output.
        if (lacksRandomWrite)
        {
            const core::string message =
                Format("Attempting to bind Texture ID %d as UAV, the texture wasn't created with the UAV usage flag set!", static_cast<int>(texture.m_ID));
            DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kError);
            return false;
        }
        b.outputTextureIds[o] = texture.m_ID;
        // Raising the bit makes ValidateKernel check the texture ID instead of the buffer handle.
        b.outputBindPoints[o] |= kComputeOutputTextureBit;
        b.outputDims[o] = static_cast<uint8_t>(dimension);
        b.outputMipLevels[o] = static_cast<uint8_t>(mipLevel);
        break;
    }
    return true;
}

// Binds a buffer by handle to the first matching input and the first matching output, since a name
// may be both.
bool ComputeShader::SetBufferParam(int kernel, FastPropertyName name, ComputeBufferID buffer, bool fromSheet)
{
    if (kernel < 0 || kernel >= GetKernelCount())
    {
        LogKernelError(Format("Kernel index (%i) out of range", kernel).c_str());
        return false;
    }
    if (!fromSheet)
        m_ResourceFeeds[static_cast<size_t>(kernel)].erase(name.index);
    ComputeKernelBinding& b = m_Bindings[static_cast<size_t>(kernel)];
    for (int i = 0; i < b.inBufferCount; ++i)
        if (b.inBufferNames[i] == name)
        {
            b.inBufferHandles[i] = buffer;
            // PrepareDispatch prefers the direct pointer to the handle, so an old one left here
            // would hide the new buffer.
            b.inBufferDirect[i] = nullptr;
            break;
        }
    for (int o = 0; o < b.outputCount; ++o)
        if (b.outputNames[o] == name)
        {
            b.outputHandles[o] = buffer;
            b.outputDirect[o] = nullptr;
            // An output that last held a texture becomes a buffer slot again.
            b.outputBindPoints[o] &= ~kComputeOutputTextureBit;
            break;
        }
    return true;
}

// Binds a device buffer by pointer. The pointer is used at later dispatches too, so the buffer
// must live until the slot is set again or the kernels are rebuilt. A null buffer empties the
// slot.
bool ComputeShader::SetDeviceBufferParam(int kernel, FastPropertyName name, GfxBuffer* buffer)
{
    // Comes first because SetBufferParam clears the direct pointers that the loops below then
    // store. It also makes the range check for the unchecked index that follows.
    if (!SetBufferParam(kernel, name, buffer != nullptr ? buffer->GetDesc().id : 0, false))
        return false;
    ComputeKernelBinding& b = m_Bindings[static_cast<size_t>(kernel)];
    for (int i = 0; i < b.inBufferCount; ++i)
        if (b.inBufferNames[i] == name)
        {
            b.inBufferDirect[i] = buffer;
            break;
        }
    for (int o = 0; o < b.outputCount; ++o)
        if (b.outputNames[o] == name)
        {
            b.outputDirect[o] = buffer;
            break;
        }
    return true;
}

// Stops at the first slot that is unset or has the wrong dimension. The message is logged once,
// but the result stays false, so the dispatch is refused each time until the slot is set.
bool ComputeShader::ValidateKernel(int kernel)
{
    if (kernel < 0 || kernel >= GetKernelCount())
        return false;
    const ComputeKernelBinding& b = m_Bindings[static_cast<size_t>(kernel)];
    const char* shaderName = GetName();
    auto notSet = [&](FastPropertyName name) {
        LogOnce(Format("Compute shader (%s): Property (%s) at kernel index (%i) is not set", shaderName, NameText(name), kernel), GetInstanceID());
        return false;
    };
    for (int t = 0; t < b.textureCount; ++t)
    {
        if (b.textureIds[t] == 0)
            return notSet(b.textureNames[t]);
        if (b.textureExpectedDims[t] != -1 && b.textureExpectedDims[t] != static_cast<int32_t>(b.textureDims[t]))
        {
            LogOnce(Format("Compute shader (%s): Property (%s) at kernel index (%i) has mismatching texture dimension (expected %d, got %d)", shaderName,
                           NameText(b.textureNames[t]), kernel, b.textureExpectedDims[t], static_cast<int>(b.textureDims[t])),
                    0);
            return false;
        }
    }
    // Either form of binding will do: a direct pointer counts even when its handle is 0.
    for (int i = 0; i < b.inBufferCount; ++i)
        if (b.inBufferHandles[i] == 0 && b.inBufferDirect[i] == nullptr)
            return notSet(b.inBufferNames[i]);
    for (int o = 0; o < b.outputCount; ++o)
    {
        // The bit chooses which half of the slot is checked. A buffer output whose name contains
        // "_counterBuf" may stay unset.
        if ((b.outputBindPoints[o] & kComputeOutputTextureBit) != 0)
        {
            if (b.outputTextureIds[o] == 0)
                return notSet(b.outputNames[o]);
            if (b.outputExpectedDims[o] != -1 && b.outputExpectedDims[o] != static_cast<int32_t>(b.outputDims[o]))
            {
                LogOnce(Format("Compute shader (%s): Property (%s) at kernel index (%i) has mismatching output texture dimension (expected %d, got %d)",
                               shaderName, NameText(b.outputNames[o]), kernel, b.outputExpectedDims[o], static_cast<int>(b.outputDims[o])),
                        0);
                return false;
            }
        }
        else if (b.outputHandles[o] == 0 && b.outputDirect[o] == nullptr && std::strstr(NameText(b.outputNames[o]), "_counterBuf") == nullptr)
            return notSet(b.outputNames[o]);
    }
    return true;
}

// Fills in what was not set explicitly. Values are fed for the whole shader, since the constant
// buffers are shared, but textures and buffers for this kernel alone. The kernel index must have
// been checked, as PrepareDispatch does, because the feed list is indexed with it directly.
void ComputeShader::FeedFromSheet(int kernel, const ShaderPropertySheet& sheet)
{
    const BuiltinValueStore& builtins = GetBuiltinValueStore();
    // Feeds leave their map when set explicitly; a sheet value does not, so
    // the walk may go on over the same map.
    for (const auto& entry : m_ValueFeeds)
    {
        const FastPropertyName name{};
        FastPropertyName id = name;
        id.index = entry.first;
        const ValueFeed& feed = entry.second;
        // Built-in names take their value from the built-in store and never from the sheet: 16
        // bytes for a vector and 64 for a matrix. Other built-in kinds are skipped.
        if (id.IsBuiltin())
        {
            if (id.IsBuiltinVector())
                SetValueParam(id, 16, &builtins.GetVector(id.BuiltinIndex()), true);
            else if (id.IsBuiltinMatrix())
                SetValueParam(id, 64, &builtins.GetMatrix(id.BuiltinIndex()), true);
            continue;
        }
        int index = sheet.FindPropertyOfKind(id, static_cast<ShaderPropertyKind>(feed.kind));
        int kind = feed.kind;
        // A vector parameter may be backed by a matrix in the sheet. The matrix's 64 bytes are
        // offered and SetValueParam cuts them to size, so a lone 4-column vector takes the first
        // 16.
        if (index < 0 && feed.kind == 1)
        {
            index = sheet.FindPropertyOfKind(id, kShaderPropMatrix);
            kind = 2;
        }
        if (index < 0)
            continue;
        // The shorter side sets the count: 8 elements wanted and 3 in the sheet feed 3, and the
        // other 5 keep their values. A sheet size of 0 counts as a single value.
        const int count = std::min(feed.count, std::max(sheet.GetArraySize(index), 1));
        const uint8_t* values = static_cast<const uint8_t*>(sheet.GetValuePtr(sheet.GetValueOffset(index)));
        if (kind == 1)
            SetValueParam(id, 16 * count, values, true);
        else if (kind == 2)
            SetValueParam(id, 64 * count, values, true);
        else if (count == 1)
            SetValueParam(id, 4, values, true);
        else
        {
            // A float array is laid out one float at the start of each 16-byte element.
            std::vector<float> spread(static_cast<size_t>(count) * 4, 0.0f);
            // Three floats land at byte offsets 0, 16 and 32 of a 48-byte copy.
            for (int i = 0; i < count; ++i)
                std::memcpy(&spread[static_cast<size_t>(i) * 4], values + 4 * i, 4);
            SetValueParam(id, 16 * count, spread.data(), true);
        }
    }
    // A name the sheet lacks leaves its slot alone, so a binding fed by an earlier dispatch stays
    // in force and still passes ValidateKernel.
    for (const auto& entry : m_ResourceFeeds[static_cast<size_t>(kernel)])
    {
        FastPropertyName id;
        id.index = entry.first;
        if (entry.second == 4)
        {
            const int index = sheet.FindPropertyOfKind(id, kShaderPropBuffer);
            if (index >= 0)
                SetBufferParam(kernel, id, static_cast<ComputeBufferID>(sheet.GetBufferHandle(index)), true);
        }
        else
        {
            const int index = sheet.FindPropertyOfKind(id, kShaderPropTexture);
            if (index >= 0)
            {
                const TextureBinding& t = sheet.GetTextureBinding(index);
                // Outputs are fed as buffers, so no output is matched here and the mip level and
                // random-write arguments have no effect.
                SetTextureParam(kernel, id, TextureID{static_cast<uint32_t>(t.textureId)}, t.textureDimension, 0, true, false);
            }
        }
    }
}

// Brings the device's state up to date for one kernel, leaving the run itself to the caller. On
// false the caller must not dispatch.
bool ComputeShader::PrepareDispatch(int kernel, const ShaderPropertySheet* sheet)
{
    if (!GetGraphicsCaps().hasComputeShaders)
    {
        LogKernelError("Platform does not support compute shaders");
        return false;
    }
    if (kernel < 0 || kernel >= GetKernelCount())
    {
        LogKernelError(Format("Kernel index (%i) out of range", kernel).c_str());
        return false;
    }
    ComputeKernelBinding& b = m_Bindings[static_cast<size_t>(kernel)];
    if (b.program == nullptr)
    {
        LogKernelError(Format("Kernel at index (%i) is invalid", kernel).c_str());
        return false;
    }
    GfxDevice& device = GetGfxDevice();
    device.SetComputeProgramCommandBuffer(b.program, nullptr);
    // Feeding goes before validation because it may fill slots that would otherwise be reported as
    // unset. Without a sheet the global properties are used.
    FeedFromSheet(kernel, sheet != nullptr ? *sheet : GetGlobalShaderProperties());
    if (!ValidateKernel(kernel))
        return false;
    // Takes the dirty mask but leaves its bits set; the dispatch calls clear them once the kernel
    // has run.
    device.UpdateComputeConstantBuffers(m_CBCount, m_CBHandles, m_DirtyMask, m_Block.size(), m_Block.data(), m_CBOffsets, m_CBSizes,
                                        b.cbBindPoints);
    // Handles are looked up anew for each dispatch, so a slot does not hold on to a buffer found
    // earlier.
    for (int i = 0; i < b.inBufferCount; ++i)
        b.inBufferObjects[i] = b.inBufferDirect[i] != nullptr ? b.inBufferDirect[i] : ComputeBuffer::FindDeviceBuffer(b.inBufferHandles[i]);
    // A texture output gets no buffer object; its texture ID is passed on instead.
    for (int o = 0; o < b.outputCount; ++o)
        b.outputObjects[o] = (b.outputBindPoints[o] & kComputeOutputTextureBit) != 0 ? nullptr
                             : b.outputDirect[o] != nullptr                          ? b.outputDirect[o]
                                                                                     : ComputeBuffer::FindDeviceBuffer(b.outputHandles[o]);
    // The structure points into the binding's arrays instead of copying them, so the binding must
    // stay in place during the call below.
    GfxComputeResources r;
    r.textureCount = static_cast<uint32_t>(b.textureCount);
    r.textures[0] = b.textureBindPoints;
    r.textures[1] = b.textureIds;
    r.textures[2] = b.textureSamplerBindPoints;
    r.textures[3] = b.textureDims;
    r.samplerCount = static_cast<uint32_t>(b.samplerCount);
    r.samplers[0] = b.samplerBindPoints;
    r.samplers[1] = b.samplerStates;
    r.bufferCount = static_cast<uint32_t>(b.inBufferCount);
    r.buffers[0] = b.inBufferBindPoints;
    r.buffers[1] = b.inBufferHandles;
    r.bufferObjects = b.inBufferObjects;
    r.targetCount = static_cast<uint32_t>(b.outputCount);
    r.targets[0] = b.outputBindPoints;
    r.targets[1] = b.outputTextureIds;
    r.targets[2] = b.outputMipLevels;
    r.targetKinds = b.outputDims;
    r.targetBufferIds = b.outputHandles;
    r.targetBuffers = b.outputObjects;
    device.UpdateComputeResources(&r);
    return true;
}

bool ComputeShader::Dispatch(int kernel, int x, int y, int z, const ShaderPropertySheet* sheet)
{
    if (!PrepareDispatch(kernel, sheet))
        return false;
    // Checked after the preparation, so a zero count still feeds and uploads. The dirty bits stay
    // set, and the next dispatch uploads those buffers again.
    if (x <= 0 || y <= 0 || z <= 0)
    {
        LogKernelError("Thread group size must be above zero");
        return false;
    }
    ComputeKernelBinding& b = m_Bindings[static_cast<size_t>(kernel)];
    GetGfxDevice().DispatchComputeProgram(b.program, x, y, z);
    // Clears the bits of the buffers this kernel binds and no others: with mask binary 101 and
    // only buffer 0 bound, 100 remains, and buffer 2 is still uploaded for the kernel that uses
    // it.
    for (int c = 0; c < m_CBCount; ++c)
        if (static_cast<int32_t>(b.cbBindPoints[c]) >= 0)
            m_DirtyMask &= ~(1u << c);
    return true;
}

// The group counts come from the args buffer at the given offset, so unlike Dispatch there are
// none here to check.
bool ComputeShader::DispatchIndirect(int kernel, ComputeBufferID args, uint32_t offset, const ShaderPropertySheet* sheet)
{
    if (!PrepareDispatch(kernel, sheet))
        return false;
    ComputeKernelBinding& b = m_Bindings[static_cast<size_t>(kernel)];
    GetGfxDevice().DispatchComputeProgramIndirect(b.program, ComputeBuffer::FindDeviceBuffer(args), offset);
    // Same rule as in Dispatch: buffers this kernel does not bind stay dirty.
    for (int c = 0; c < m_CBCount; ++c)
        if (static_cast<int32_t>(b.cbBindPoints[c]) >= 0)
            m_DirtyMask &= ~(1u << c);
    return true;
}

void RegisterComputeShaderClass()
{
    static uint32_t s_RegisteredIn = 0;
    if (!BeginClassRegistration(s_RegisteredIn))
        return;
    // Sits behind the registration test, so a call turned away there does not install the skinning
    // operations again.
    InstallComputeSkinningShaderOps();
    RegisterObjectClass(&ComputeShader::s_TypeRecord, {"ComputeShader", "", 72, TypeOf<NamedObject>(), false, false},
        &ProduceObjectOfClass<ComputeShader>, sizeof(ComputeShader), "Core");
}

// Passing null switches the usability check in SetTextureParam off again.
void SetComputeTextureQuery(ComputeTextureQuery query)
{
    s_ComputeTextureQuery = query;
}

ComputeTextureQuery GetComputeTextureQuery()
{
    return s_ComputeTextureQuery;
}
