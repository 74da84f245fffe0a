// The Metal device's shader state: programs and their values, constant
// buffers, the render-state dirty rules, the built-in matrices written
// straight into the programs' constant buffers, and the per-draw step.
#include <cstring>

#include "Runtime/GfxDevice/metal/BufferMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/metal/TextureBindingsMetal.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgramParameterTable.h"

namespace
{
// These values index both the parameter table's builtinMatrices and the arrays of
// m_MatrixBindings, so their order must match the table's.
enum BuiltinMatrix { kWorld = 0, kInverseWorld = 1, kView = 2, kInverseView = 3, kProjection = 4, kViewProjection = 5 };

const GpuProgramParameterTable* StageTable(const MetalCommandContext& context, int stage)
{
    // The context keeps the table as an untyped pointer. The cast holds because
    // SetShadersThreadable passes parameter tables as the owners it gives to SetStage.
    return static_cast<const GpuProgramParameterTable*>(context.GetStageParameters(stage));
}

bool HasTessellationStage(const GpuProgram* program)
{
    return program != nullptr && static_cast<const GpuProgramMetal*>(program)->GetPatchType() != 0;
}
}

void MetalConstantBufferBinding::BindConstantBuffer(int stage, int argumentIndex, MTLBuffer* buffer, uint32_t offset)
{
    // Constant buffers take the same MetalSetBuffer route as random-write buffers, so the flush at
    // the end of BeforeDrawCall comes after both.
    m_Device.MetalSetBuffer(stage, argumentIndex, buffer, offset, false);
}

// ---- programs and values ----

void GfxDeviceMetal::SetShadersThreadable(GpuProgram* const* programs, const GfxShaderStageParameters* parameters)
{
    MetalEnsureRenderPass();
    MetalConstantBuffers& constants = m_Context.GetConstantBuffers();
    // The steps below depend on their order: buffers are registered for both stages first, then
    // values are applied to them, and last the matrices look up their buffer indices with Find.
    constants.Reset();
    for (int stage = 1; stage < kGfxShaderStageCount; ++stage)
    {
        GpuProgram* program = programs != nullptr ? programs[stage] : nullptr;
        const void* owner = parameters != nullptr ? parameters->owners[stage] : nullptr;
        m_Context.SetStage(stage, program, owner);
        // Only the vertex and fragment stages have buffers on this device.
        if (stage > 2 || program == nullptr || owner == nullptr)
            continue;
        // The key is built from name and size, so two buffers that share a name but differ in size
        // get different keys.
        for (const ConstantBufferParam& cb : static_cast<const GpuProgramParameterTable*>(owner)->constantBuffers)
            constants.AddConstantBuffer(MetalConstantBuffers::MakeKey(static_cast<uint32_t>(cb.nameId), static_cast<uint32_t>(cb.size)),
                                        static_cast<uint32_t>(cb.size), cb.kind == 1, stage, cb.bindPoint);
    }
    for (int stage = 1; stage <= 2; ++stage)
    {
        GpuProgram* program = m_Context.GetStageProgram(stage);
        const GpuProgramParameterTable* table = StageTable(m_Context, stage);
        const uint8_t* block = parameters != nullptr ? parameters->blocks[stage] : nullptr;
        // A stage without a program, a table or a non-empty block has no values to apply; its
        // constant buffers stay registered for later writes.
        if (program == nullptr || table == nullptr || block == nullptr || parameters->sizes[stage] == 0)
            continue;
        static_cast<GpuProgramMetal*>(program)->ApplyParameters(*table, block, constants, this);
    }

    // Where each built-in matrix goes, stage by stage.
    m_MatrixBindings = MetalBuiltinMatrixBindings();
    for (int stage = 1; stage < MetalBuiltinMatrixBindings::kStageCount; ++stage)
    {
        const GpuProgramParameterTable* table = StageTable(m_Context, stage);
        if (table == nullptr)
            continue;
        for (int m = 0; m < MetalBuiltinMatrixBindings::kMatrixCount; ++m)
        {
            // A negative index or a zero key means that this stage does not use the matrix.
            const BuiltinMatrixSlot& slot = table->builtinMatrices[m];
            if (slot.index < 0 || slot.constantBufferKey == 0)
                continue;
            const int buffer = constants.Find(slot.constantBufferKey);
            if (buffer < 0)
                continue;
            // Bit n stands for stage n: a matrix used by stage 1 alone has mask 2, by stages 1 and
            // 2 mask 6. The record points into the parameter table, so the table must outlive
            // these bindings.
            m_MatrixBindings.stageMask[m] |= 1u << stage;
            m_MatrixBindings.records[m][stage] = &slot;
            m_MatrixBindings.buffers[m][stage] = buffer;
        }
    }
    // The values just written may have covered the matrices' places.
    m_MatricesDirty = true;
}

void GfxDeviceMetal::ApplyShaderProperties(const ShaderPropertySheet& properties)
{
    // Leaves before a render pass is begun for nothing.
    if (properties.GetPropertyCount() == 0)
        return;
    MetalEnsureRenderPass();
    for (int stage = 1; stage <= 2; ++stage)
    {
        GpuProgram* program = m_Context.GetStageProgram(stage);
        const GpuProgramParameterTable* table = StageTable(m_Context, stage);
        if (program == nullptr || table == nullptr)
            continue;
        m_ValueScratch.clear();
        // Packs the sheet into the same block layout that ApplyParameters reads in
        // SetShadersThreadable. The scratch vector is cleared for each stage, so values packed for
        // the first are not applied to the second.
        table->PackSheetValues(properties, m_ValueScratch);
        if (!m_ValueScratch.empty())
            static_cast<GpuProgramMetal*>(program)->ApplyParameters(*table, m_ValueScratch.data(), m_Context.GetConstantBuffers(), this);
    }
}

void GfxDeviceMetal::UpdateConstantBuffer(ConstantBufferHandle key, const void* data, int size)
{
    if (data == nullptr || size <= 0)
        return;
    MetalConstantBuffers& constants = m_Context.GetConstantBuffers();
    // Data for a key that is not registered is dropped, not kept for a later program.
    const int index = constants.Find(key);
    if (index >= 0)
        constants.Write(index, 0, data, static_cast<uint32_t>(size));
}

void GfxDeviceMetal::BindConstantBuffers(const ConstantBufferHandle* oldKeys, const ConstantBufferHandle* newKeys, int count, int)
{
    if (oldKeys == nullptr || newKeys == nullptr)
        return;
    // The new key names the buffer's size in its high word.
    for (int i = 0; i < count; ++i)
        m_Context.GetConstantBuffers().SetSize(oldKeys[i], static_cast<uint32_t>(newKeys[i] >> 32));
}

bool GfxDeviceMetal::IsShaderActive(int shaderType)
{
    // Metal has no separate tessellation shader stages: the patch type belongs to the vertex
    // function. Types 4 and 5 are therefore answered from the program of stage 1.
    if (shaderType == 4 || shaderType == 5)
        return HasTessellationStage(m_Context.GetStageProgram(1));
    return m_Context.GetStageProgram(shaderType) != nullptr;
}

void GfxDeviceMetal::DestroyGpuProgram(GpuProgram* program)
{
    ReleaseNativeGpuProgram(program);
}

void GfxDeviceMetal::ReleaseNativeGpuProgram(GpuProgram* program)
{
    if (program == nullptr)
        return;
    // The program's pipelines go with it: the last one set is forgotten so
    // that a pipeline made later at its address is set again.
    m_LastPipeline = nullptr;
    delete program;
    // Any stage that still names the program is emptied along with its table, so later draws and
    // property updates skip it.
    for (int stage = 1; stage < kGfxShaderStageCount; ++stage)
        if (m_Context.GetStageProgram(stage) == program)
            m_Context.SetStage(stage, nullptr, nullptr);
}

// ---- render state ----

void GfxDeviceMetal::SetUserBackfaceMode(bool enable)
{
    if (enable == m_UserBackfaceMode)
        return;
    m_UserBackfaceMode = enable;
    // Metal keeps separate stencil operations for front and back faces, so a change of facing
    // concerns the depth-stencil state as well as the raster state. A forced cull mode concerns
    // only the latter.
    m_RasterDirty = m_DepthStencilDirty = true;
}

void GfxDeviceMetal::SetForceCullMode(int cullMode)
{
    if (cullMode == m_ForcedCullMode)
        return;
    m_ForcedCullMode = cullMode;
    m_RasterDirty = true;
}

void GfxDeviceMetal::SetFrontFaceFlip(bool flip)
{
    if (flip == m_FrontFaceFlip)
        return;
    m_FrontFaceFlip = flip;
    m_RasterDirty = m_DepthStencilDirty = true;
}

void GfxDeviceMetal::SetGlobalDepthBias(float bias, float slopeBias)
{
    // There is no comparison with the old values here, so every call marks the raster state dirty.
    GfxDeviceMetalBase::SetGlobalDepthBias(bias, slopeBias);
    m_RasterDirty = true;
}

void GfxDeviceMetal::SetInvertProjectionMatrix(bool enable)
{
    // The old value lives in the base class, so it has to be compared before the base setter
    // replaces it. The stereo matrices are updated after that setter, when the new value is in
    // place.
    if (enable == GetInvertProjectionMatrix())
        return;
    GfxDeviceMetalBase::SetInvertProjectionMatrix(enable);
    GetStereoState().UpdateStereoMatrices(2);
    m_RasterDirty = m_DepthStencilDirty = true;
}

void GfxDeviceMetal::SetViewMatrix(const Matrix4x4f& matrix)
{
    GfxDeviceMetalBase::SetViewMatrix(matrix);
    GetStereoState().UpdateStereoMatrices(2);
}

void GfxDeviceMetal::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    GfxDeviceMetalBase::SetProjectionMatrix(matrix);
    GetStereoState().UpdateStereoMatrices(2);
}

void GfxDeviceMetal::UpdateViewProjectionMatrix()
{
    GfxDeviceMetalBase::UpdateViewProjectionMatrix();
    // Makes the next BeforeDrawCall write the view, projection and combined matrices even when no
    // transform change flag is set.
    m_MatricesDirty = true;
    GetStereoState().UpdateStereoMatrices(2);
}

void GfxDeviceMetal::InvalidateState()
{
    GfxDeviceMetalBase::InvalidateState();
    m_RasterDirty = m_DepthStencilDirty = true;
    // The caches describe bindings made earlier; once cleared, they no longer vouch for a buffer
    // being bound.
    for (MetalBufferBindingCache& cache : m_BufferBindings)
        cache.Clear();
    m_LastPipeline = nullptr;
    // The compute stage starts over too: a dispatch needs its program set
    // again, and its pipeline is encoded anew.
    m_LastComputePipeline = nullptr;
    m_CurrentCompute = nullptr;
    // What the encoder holds is forgotten; the engine's reference stays the
    // one to encode at the next draw.
    m_EncodedStencilRef = -1;
}

// ---- per draw ----

void GfxDeviceMetal::BeforeDrawCall()
{
    if (m_WorldViewDirty)
    {
        // Computes view times world, with the view on the left, and only when one of them has
        // changed since the last draw.
        m_WorldViewMatrix = m_ViewMatrix;
        m_WorldViewMatrix *= m_WorldMatrix;
        m_WorldViewDirty = false;
    }
    MetalEnsureRenderPass();
    MetalConstantBuffers& constants = m_Context.GetConstantBuffers();
    // Copies one matrix into each stage that uses it, at the byte offset its slot records. The 64
    // bytes are 16 floats, and a mask of 0 skips matrices no program reads.
    auto write = [&](int m, const Matrix4x4f& matrix) {
        const uint32_t mask = m_MatrixBindings.stageMask[m];
        if (mask == 0)
            return;
        for (int stage = 1; stage < MetalBuiltinMatrixBindings::kStageCount; ++stage)
            if ((mask & (1u << stage)) != 0)
                constants.Write(m_MatrixBindings.buffers[m][stage], static_cast<uint32_t>(m_MatrixBindings.records[m][stage]->index),
                                matrix.GetPtr(), 64);
    };
    // The world matrix is written at every draw, without a dirty test, unlike the view and
    // projection matrices below.
    write(kWorld, m_WorldMatrix);
    if (m_MatrixBindings.stageMask[kInverseWorld] != 0)
    {
        Matrix4x4f inverse;
        // A world matrix that cannot be inverted, such as one with zero scale, gives the identity
        // instead. The inversion is done only when some stage reads the result.
        if (!Matrix4x4f::Invert3DAffine(m_WorldMatrix, inverse))
            inverse.SetIdentity();
        write(kInverseWorld, inverse);
    }
    const uint32_t changes = GetTransformChangeFlags();
    // Bit 1 marks a changed view and bit 2 a changed projection. With changes equal to 2, the
    // projection and the combined matrix are written and the view is left alone. m_MatricesDirty
    // forces them all, as needed after new programs were set.
    if (changes != 0 || m_MatricesDirty)
    {
        if ((changes & 1) != 0 || m_MatricesDirty)
        {
            write(kView, m_ViewMatrix);
            write(kInverseView, m_InverseViewMatrix);
        }
        if ((changes & 2) != 0 || m_MatricesDirty)
            write(kProjection, m_DeviceProjectionMatrix);
        write(kViewProjection, m_ViewProjectionMatrix);
        // Cleared only after the writes, so the next draw skips these matrices unless something
        // changes again.
        ClearTransformChangeFlags();
        m_MatricesDirty = false;
    }
    GetStereoState().BeforeStereoDraw();
    // Random-write targets are set again at every draw, for stage 2 and at most 8 slots. Where a
    // slot has both a texture and a buffer, the texture wins.
    for (int i = 0; i <= m_HighestRandomWrite && i < 8; ++i)
    {
        if (m_RandomWriteTextures[i].m_ID != 0)
        {
            ShaderTextureBinding binding;
            binding.textureUnit = i;
            binding.texture = m_RandomWriteTextures[i];
            SetTextures(2, 1, &binding);
        }
        else if (m_RandomWriteBuffers[i] != 0)
            MetalUpdateRandomWriteTarget(m_RandomWriteBuffers[i], i, 2, true);
    }
    // Comes after all the constant writes above, so the draw sees their values. The flush has to
    // be last, because binding constants goes through MetalSetBuffer as well.
    constants.BindAll(m_ConstantBinder);
    MetalFlushBufferBindings(1, 2);
}

void GfxDeviceMetal::AfterDrawCall()
{
    GetStereoState().AfterStereoDraw();
}

void GfxDeviceMetal::MetalUpdateRandomWriteTarget(uint32_t bufferID, int index, int stage, bool recordUse)
{
    // An unknown buffer ID is ignored, which leaves the slot as it was.
    BufferMetal* buffer = FindComputeBuffer(bufferID);
    if (buffer == nullptr)
        return;
    if (stage == 1 || stage == 2)
    {
        // Marks the allocation as used in the current frame. Stages other than 1 and 2 skip this
        // and the binding, and only get the usage records below.
        buffer->GetAllocation().frame = MetalCurrentFrameNumber();
        // Shaders index the elements from the data region, past the counter
        // word, as kernels do (MetalBindComputeBuffer).
        MetalSetBuffer(stage, index, buffer->GetAllocation().buffer.get(), buffer->GetAllocation().offset + buffer->GetDataOffset(), false);
    }
    if (recordUse)
        buffer->RecordGPUWrite(m_Context.GetCommandBuffer());
    // Recorded whatever recordUse says, so a counter buffer's use is noted even when the caller
    // does not ask for the write to be recorded.
    if (buffer->IsCounterBuffer())
        buffer->RecordGPUCounterUse(m_Context.GetCommandBuffer());
}

void GfxDeviceMetal::SetStereoConstants(int eye, bool afterDraw)
{
    MetalConstantBuffers& constants = m_Context.GetConstantBuffers();
    // A negative index means that the current programs have no such constant buffer.
    if (constants.GetStereoEyeIndexIndex() >= 0)
    {
        // Eye 2 stands for mono rendering, which reads the first eye's entry, so shaders get index
        // 0 for it.
        const int32_t index = eye == 2 ? 0 : eye;
        constants.Write(constants.GetStereoEyeIndexIndex(), 0, &index, 4);
    }
    if (afterDraw)
    {
        // After a draw only the eye index was rewritten, so the per-draw buffers are enough and
        // the stereo globals are not touched.
        constants.BindPerDraw(m_ConstantBinder);
        return;
    }
    if (constants.GetStereoGlobalsIndex() >= 0)
    {
        const StereoState& stereo = GetStereoState();
        // Mono and per-eye rendering each have a ready image of the same type, so the whole block
        // is replaced in one write at offset 0, before BindAll.
        const StereoConstantImage& image = eye == 2 ? stereo.GetMonoImage() : stereo.GetPerEyeImage();
        constants.Write(constants.GetStereoGlobalsIndex(), 0, &image, sizeof image);
    }
    constants.BindAll(m_ConstantBinder);
}
