#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"

#include "Runtime/Graphics/Mesh/Mesh.h"

#include "Runtime/Serialize/TransferImplementation.h"

SkinnedMeshRenderer::SkinnedMeshRenderer(MemLabelId label) : Renderer(kRendererSkinnedMesh, label)
{
}

void SkinnedMeshRenderer::Reset()
{
    Renderer::Reset();
    m_Quality = 0;
    m_UpdateWhenOffscreen = false;
    m_SkinnedMotionVectors = true;
    m_AABB = SkinnedRendererBounds{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
}

template<class TransferFunction>
void SkinnedMeshRenderer::Transfer(TransferFunction& transfer)
{
    Renderer::Transfer(transfer);
    transfer.SetVersion(2);
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_Quality, "m_Quality", 0x800000);
        transfer.Transfer(m_UpdateWhenOffscreen, "m_UpdateWhenOffscreen");
        transfer.Transfer(m_SkinnedMotionVectors, "m_SkinnedMotionVectors");
        transfer.Align();
    }
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(m_Bones, "m_Bones", 1);
    transfer.Align();
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_BlendShapeWeights, "m_BlendShapeWeights");
        transfer.Align();
    }
    transfer.Transfer(m_RootBone, "m_RootBone");
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_AABB, "m_AABB");
        transfer.Transfer(m_DirtyAABB, "m_DirtyAABB", 1);
        transfer.Align();
    }
}

RuntimeTypeRecord SkinnedMeshRenderer::s_TypeRecord;
ZERUZ_IMPLEMENT_TRANSFER(SkinnedMeshRenderer)

Mesh* SkinnedMeshRenderer::GetMesh() const
{
    return dynamic_cast<Mesh*>(Object::IDToPointer(m_Mesh.m_InstanceID));
}
