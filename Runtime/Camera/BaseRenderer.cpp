/*
 * Gives a renderer its default culling data and copies its state into render nodes, which carry
 * what drawing needs. InitRendererData sets the defaults and the constructor adds identity
 * matrices and empty bounds. FillRenderNode then resets a node and copies transform, sorting,
 * lightmap and flag data into it, after which FillRenderNodeProperties can attach property sheets.
 * Visibility callbacks go through the engine's callback registry, gated by a camera query that is
 * shared by all renderers and installed from outside.
 */
#include "Runtime/Camera/BaseRenderer.h"

#include <cstring>

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"

namespace
{
// Indexed by RendererType, so the order must match that enum; a new type needs its name at the
// same position.
const char* const kBaseRendererTypeNames[kRendererTypeCount] = {"Unknown", "MeshRenderer", "SkinnedMeshRenderer", "SpriteRenderer",
    "TilemapRenderer", "TrailRenderer", "LineRenderer", "ParticleSystemRenderer", "BillboardRenderer", "VFXRenderer", "SpriteMask",
    "SpriteShapeRenderer", "IntermediateRenderer", "QuadTreeBatchedNodeRenderer"};

// While this is null, InvokeVisibilityCallbacks does nothing.
bool (*s_BaseRendererHasCurrentCamera)() = nullptr;
}

const char* GetRendererTypeName(int type)
{
    // Both ends are checked because the argument is a plain int: -1 and 14 give "Unknown" instead
    // of reading outside the array.
    return type >= 0 && type < kRendererTypeCount ? kBaseRendererTypeNames[type] : "Unknown";
}

void SetRendererCurrentCameraQuery(bool (*query)())
{
    s_BaseRendererHasCurrentCamera = query;
}

void InitRendererData(BaseRenderer& r, int rendererType)
{
    r.m_StaticBatchFirstSubMesh = 0;
    r.m_StaticBatchSubMeshCount = 0;
    r.m_SortKey = 0x80008000u;
    // The group ID takes the upper 20 bits and the order within the group the lower 12, so this
    // gives 0xFFFFF000: no group, order 0.
    r.m_SortingGroupWord = kNoSortingGroup << 12;
    const float identityST[4] = {1, 1, 0, 0};
    std::memcpy(r.m_LightmapST, identityST, sizeof(identityST));
    std::memcpy(r.m_LightmapSTDynamic, identityST, sizeof(identityST));
    r.m_LightmapIndex = 0xFFFF;
    r.m_LightmapIndexDynamic = 0xFFFF;
    // Clears bits 0 to 18, the visible bit among them, and leaves higher bits as they were. For a
    // sprite renderer (type 3) the low bits become 0x40543. Masking the type to six bits keeps it
    // out of the shadow bits that start at bit 6.
    r.m_RendererFlags = (r.m_RendererFlags & ~kRendererDataDefaultMask) | kRendererDataDefaultFlags |
        (static_cast<uint32_t>(rendererType) & kRendererTypeMask);
    r.m_RenderingLayerMask = 1;
    r.m_RendererPriority = 0;
}

BaseRenderer::BaseRenderer(int rendererType)
{
    // Needed for the lightmap scale/offset arrays, which have no initialisers in the class and
    // would otherwise hold garbage.
    InitRendererData(*this, rendererType);
    m_TransformInfo.worldMatrix.SetIdentity();
    m_TransformInfo.prevWorldMatrix.SetIdentity();
    m_TransformInfo.worldAABB = AABB{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
    m_TransformInfo.localAABB = AABB{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
}

void BaseRenderer::InvokeVisibilityCallbacks()
{
    if (s_BaseRendererHasCurrentCamera == nullptr || !s_BaseRendererHasCurrentCamera())
        return;
    // The type is masked to six bits and so cannot be negative; the upper bound is the one check
    // needed before it is used as an index. Types past the bound get no callbacks.
    const int type = GetRendererType();
    if (type < kRendererVisibilityListCount)
        GetEngineCallbackRegistry().rendererVisibility[type].Invoke(this, true);
}

// Call this before the material and property fills: it nulls the pointers they set, and references
// already taken through those pointers would be lost to the node.
void BaseRenderer::FillRenderNode(RenderNode& node, float lodFade) const
{
    node.meshID = 0;
    node.lodMask = 0;
    node.lightProbeProxyVolumeIndex = -1;
    node.forcedReflectionProbe = -1;
    node.forcedReflectionProbeImportance = -1;
    node.rendererFlags = 0;
    node.batchKey = 0;
    // Node arrays are not constructed: every field the kinds may leave
    // alone starts empty here.
    node.materialCount = 0;
    node.materials = nullptr;
    node.properties = nullptr;
    node.propertyHashWord = 0;
    node.propertyLayoutHash = 0;
    node.propertyCount = 0;
    node.lightProbeWeights[0] = node.lightProbeWeights[1] = node.lightProbeWeights[2] = node.lightProbeWeights[3] = 0.0f;
    node.lightProbeTetrahedron = -1;
    node.lightProbeValid = 0;
    node.drawData = nullptr;
    node.draw = nullptr;
    node.secondDraw = nullptr;
    node.batchedDraw = nullptr;
    node.cleanup = nullptr;
    node.prepareInstancedGeometry = nullptr;
    // The queue's nodes are not constructed: the batching fields need their
    // defaults here, or batch breaks and instancing choices read garbage.
    node.batchFlags = kRenderNodeBatchDynamic;
    node.batchGroup = 0;
    node.instanceID = 0;
    node.staticBatchId = 0;
    node.mesh = nullptr;
    node.additionalStreams = nullptr;
    node.firstMaterialIndex = 0;
    node.geometryKey = 0;
    node.materialSlots = nullptr;
    node.materialSlotCount = 0;
    node.sprite = nullptr;
    // Copied as last written; no transform update is triggered, so the update pass must have run
    // first.
    node.worldMatrix = m_TransformInfo.worldMatrix;
    node.prevWorldMatrix = m_TransformInfo.prevWorldMatrix;
    node.worldAABB = m_TransformInfo.worldAABB;
    node.localAABB = m_TransformInfo.localAABB;
    node.transformType = m_TransformInfo.transformType;
    node.prevMatrixFrame = m_TransformInfo.prevMatrixFrame;
    node.staticBatchFirstSubMesh = m_StaticBatchFirstSubMesh;
    node.staticBatchSubMeshCount = m_StaticBatchSubMeshCount;
    node.staticBatchMarker = m_StaticBatchSubMeshCount != 0 ? 1 : 0;
    node.sortKey = m_SortKey;
    node.sortingGroupWord = m_SortingGroupWord;
    std::memcpy(node.lightmapST, m_LightmapST, sizeof(m_LightmapST));
    std::memcpy(node.lightmapSTDynamic, m_LightmapSTDynamic, sizeof(m_LightmapSTDynamic));
    node.lightmapIndex = m_LightmapIndex;
    node.lightmapIndexDynamic = m_LightmapIndexDynamic;
    // The packed renderer flags go into this field; the node's rendererFlags is a separate one and
    // stays 0 here.
    node.flags = m_RendererFlags;
    node.renderingLayerMask = m_RenderingLayerMask;
    node.rendererPriority = m_RendererPriority;
    node.kind = static_cast<uint8_t>(GetRendererType());
    node.probeSamplingBounds = m_TransformInfo.worldAABB;
    node.lodFade = lodFade;
    node.layer = static_cast<int32_t>(GetLayer());
    // The node stores a non-const pointer and takes no reference here.
    node.renderer = const_cast<BaseRenderer*>(this);
}

void BaseRenderer::FillRenderNodeProperties(const ShaderPropertySheet* const* sheets, uint32_t count, PageAllocatedList& pageList, RenderNode& node)
{
    // Two or more sheets become an array in which null sheets keep their place, so entry i still
    // matches sheets[i].
    if (count >= 2)
    {
        RenderNodePropertyEntry* entries =
            static_cast<RenderNodePropertyEntry*>(AllocateFromPageList(pageList, sizeof(RenderNodePropertyEntry) * count, alignof(RenderNodePropertyEntry)));
        for (uint32_t i = 0; i < count; ++i)
        {
            const ShaderPropertySheet* sheet = sheets[i];
            entries[i].sheet = sheet;
            if (sheet != nullptr)
            {
                // The node stores a bare pointer, so it takes one reference for each stored sheet;
                // a sheet listed twice is referenced twice.
                sheet->AddRef();
                // The shift leaves bit 0 clear, which keeps a content hash apart from the array
                // marker: hash 0x1234 is stored as 0x2468.
                entries[i].hashWord = sheet->GetHash() << 1;
                entries[i].layoutHash = sheet->GetLayoutHash();
            }
            else
            {
                entries[i].hashWord = 0;
                entries[i].layoutHash = 0;
            }
        }
        node.properties = entries;
        node.propertyCount = count;
        node.propertyHashWord = kRenderNodePropertyArray;
        node.propertyLayoutHash = 0;
        return;
    }
    // With a count of 0 the sheets pointer is not read. No sheet and one null sheet give the same
    // empty result, and this path takes nothing from the page list.
    const ShaderPropertySheet* sheet = count == 1 ? sheets[0] : nullptr;
    node.properties = sheet;
    node.propertyCount = sheet != nullptr ? 1 : 0;
    if (sheet != nullptr)
    {
        sheet->AddRef();
        node.propertyHashWord = sheet->GetHash() << 1;
        node.propertyLayoutHash = sheet->GetLayoutHash();
    }
    else
    {
        node.propertyHashWord = 0;
        node.propertyLayoutHash = 0;
    }
}
