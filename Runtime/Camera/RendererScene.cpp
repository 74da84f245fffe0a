#include "Runtime/Camera/RendererScene.h"

#include <algorithm>

namespace
{
const char* const kRendererTypeNames[kRendererTypeCount] = {"Unknown", "MeshRenderer", "SkinnedMeshRenderer", "SpriteRenderer",
    "TilemapRenderer", "TrailRenderer", "LineRenderer", "ParticleSystemRenderer", "BillboardRenderer", "VFXRenderer", "SpriteMask",
    "SpriteShapeRenderer", "IntermediateRenderer", "QuadTreeBatchedNodeRenderer"};
}

const char* GetRendererTypeName(int type)
{
    return type >= 0 && type < kRendererTypeCount ? kRendererTypeNames[type] : "Unknown";
}

BaseRenderer::BaseRenderer(int rendererType)
{
    m_RendererFlags = static_cast<uint32_t>(rendererType) & kRendererTypeMask;
    m_RendererFlags |= kRendererReceiveShadowsBit | (1u << kRendererCastShadowsShift) | kRendererDynamicOccludeeBit;
    m_TransformInfo.worldMatrix.SetIdentity();
    m_TransformInfo.prevWorldMatrix.SetIdentity();
    m_TransformInfo.worldAABB = AABB{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
    m_TransformInfo.localAABB = AABB{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
}

uint32_t BaseRenderer::FillRenderNode(RenderNodeQueue& queue, float lodFade, int32_t instanceID) const
{
    const uint32_t index = static_cast<uint32_t>(queue.nodes.size());
    queue.nodes.emplace_back();
    RenderNode& node = queue.nodes.back();
    node.worldMatrix = m_TransformInfo.worldMatrix;
    node.transformType = m_TransformInfo.transformType;
    node.kind = static_cast<uint8_t>(GetRendererType());
    node.staticBatchMarker = IsStaticallyBatched() ? 1 : 0;
    node.renderingLayerMask = m_RenderingLayerMask;
    node.lodFade = lodFade;
    node.instanceID = instanceID;
    return index;
}

int RendererScene::AddRenderer(BaseRenderer* renderer, uint32_t layer, uint64_t sceneMask)
{
    if (m_Locked)
    {
        if (std::find(m_Pending.begin(), m_Pending.end(), renderer) == m_Pending.end())
            m_Pending.push_back(renderer);
        return -1;
    }
    SceneCullEntry e;
    e.renderer = renderer;
    e.layer = layer;
    e.sceneMask = sceneMask;
    m_Entries.push_back(e);
    m_Bounds.push_back(renderer->GetTransformInfoRaw().worldAABB);
    return static_cast<int>(m_Entries.size() - 1);
}

void RendererScene::RemoveRenderer(int handle)
{
    if (handle < 0 || static_cast<size_t>(handle) >= m_Entries.size())
        return;
    if (m_Locked)
    {
        m_Entries[static_cast<size_t>(handle)].flags |= kSceneEntryMarkedForRemoval;
        m_Entries[static_cast<size_t>(handle)].renderer = nullptr;
        return;
    }
    // The last entry moves into the hole; its owner learns its new handle.
    const size_t last = m_Entries.size() - 1;
    if (static_cast<size_t>(handle) != last)
    {
        m_Entries[static_cast<size_t>(handle)] = m_Entries[last];
        m_Bounds[static_cast<size_t>(handle)] = m_Bounds[last];
        if (m_HandleMoved != nullptr && m_Entries[static_cast<size_t>(handle)].renderer != nullptr)
            m_HandleMoved(m_Entries[static_cast<size_t>(handle)].renderer, handle);
    }
    m_Entries.pop_back();
    m_Bounds.pop_back();
}

void RendererScene::CancelPendingAdd(BaseRenderer* renderer)
{
    m_Pending.erase(std::remove(m_Pending.begin(), m_Pending.end(), renderer), m_Pending.end());
}

bool RendererScene::HasPendingAdd(const BaseRenderer* renderer) const
{
    return std::find(m_Pending.begin(), m_Pending.end(), renderer) != m_Pending.end();
}

void RendererScene::Unlock()
{
    m_Locked = false;
    for (size_t i = m_Entries.size(); i-- > 0;)
        if ((m_Entries[i].flags & kSceneEntryMarkedForRemoval) != 0)
            RemoveRenderer(static_cast<int>(i));
}

RendererScene& GetRendererScene()
{
    static RendererScene s_Scene;
    return s_Scene;
}
