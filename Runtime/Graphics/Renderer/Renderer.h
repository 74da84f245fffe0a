// The scene component behind every drawable object on a game object: its
// materials and property sheets, its rendering settings, its place in the
// renderer scene and its visibility reports.  Abstract: mesh renderers and
// the other kinds derive from it.
#pragma once
#include <cstdint>
#include <unordered_map>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Utilities/dynamic_array.h"

class Transform;
class ShaderPropertySheet;

// A reference field kept as an instance id, written with its type name.
template<const char* kTypeName>
struct RendererReference
{
    int32_t m_InstanceID = 0;
};
extern const char kRendererMaterialRefName[];
extern const char kRendererTransformRefName[];
extern const char kRendererGameObjectRefName[];
extern const char kRendererMeshRefName[];
template<const char* kTypeName>
struct SerializeTraits<RendererReference<kTypeName>>
{
    static const char* GetTypeString() { return kTypeName; }
    static constexpr bool kIsBasic = false;
    template<class TransferFunction>
    static void Transfer(RendererReference<kTypeName>& data, TransferFunction& transfer) { transfer.TransferPPtr(data.m_InstanceID, kPPtrFieldMetaFlags); }
};
typedef RendererReference<kRendererMaterialRefName> RendererMaterialPPtr;
typedef RendererReference<kRendererTransformRefName> RendererTransformPPtr;
typedef RendererReference<kRendererGameObjectRefName> RendererGameObjectPPtr;
typedef RendererReference<kRendererMeshRefName> RendererMeshPPtr;

struct RendererTilingOffset
{
    float x, y, z, w;
};
template<>
struct SerializeTraits<RendererTilingOffset>
{
    static const char* GetTypeString() { return "Vector4f"; }
    static constexpr bool kIsBasic = false;
    template<class TransferFunction>
    static void Transfer(RendererTilingOffset& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.z, "z");
        transfer.Transfer(data.w, "w");
    }
};
struct RendererStaticBatchInfo
{
    uint16_t firstSubMesh;
    uint16_t subMeshCount;
};
template<>
struct SerializeTraits<RendererStaticBatchInfo>
{
    static const char* GetTypeString() { return "StaticBatchInfo"; }
    static constexpr bool kIsBasic = false;
    template<class TransferFunction>
    static void Transfer(RendererStaticBatchInfo& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.firstSubMesh, "firstSubMesh");
        transfer.Transfer(data.subMeshCount, "subMeshCount");
    }
};

class Renderer : public Zeruz::Component, public BaseRenderer
{
    ZERUZ_OBJECT_TYPE(Renderer)
    ZERUZ_DECLARE_TRANSFER(Renderer)
public:
    Renderer(int rendererType, MemLabelId label);
    ~Renderer() override;

    void AwakeFromLoad(int awakeMode) override;
    void CleanupBeforeDestroy() override;
    void CheckConsistency() override;
    void Reset() override;
    virtual void SetDefaultMaterialCount() { SetMaterialCount(1); }
    void Deactivate(int operation) override;
    bool HasEnabledState() const override { return true; }
    bool GetEnabled() const override { return m_Enabled != 0; }
    void SetEnabled(bool enabled) override;

    void BecameVisible() override;
    void BecameInvisible() override;
    virtual void OnAddedToScene() {}
    virtual void OnRemovedFromScene() {}
    int AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeContext& context) override;
    // The per-material sheets when any is set, else the custom sheet.
    void FillRendererProperties(PageAllocatedList& pageList, RenderNode& node) const;
    // The node's probe cell and weights from the culling's probe context,
    // walking from (and keeping) this renderer's search hint.
    void FillRenderNodeProbes(RenderNode& node, const LightProbeContext* probes);
    int32_t GetLightProbeSearchHint() const { return m_LightProbeSearchHint; }
    uint32_t GetLayer() const override;
    uint32_t GetMaterialCount() const override { return static_cast<uint32_t>(m_Materials.size()); }
    int32_t GetMaterialID(uint32_t index) const override { return m_Materials[index].m_InstanceID; }
    int32_t GetMaterial(uint32_t index) const { return m_Materials[index].m_InstanceID; }
    virtual void SetSceneRenderingAllowed(bool allowed);
    virtual void SetMaterialIDAt(uint32_t index, int32_t materialID) { m_Materials[index].m_InstanceID = materialID; }
    virtual void UpdateSortingKey();

    // Materials and property sheets.
    void SetMaterialCount(uint32_t count);
    // This renderer's own instance of the material at the index (created on
    // first use; the list grows to hold the index).
    int32_t GetInstantiatedMaterialAt(uint32_t index);
    ShaderPropertySheet* GetOrCreateCustomProperties();
    // The renderer's own property block, null when it has none.
    const ShaderPropertySheet* GetCustomProperties() const { return m_CustomProperties; }
    void SetPropertyBlock(const ShaderPropertySheet* block);
    void ReleaseCustomProperties();
    void ReleasePropertySheets();
    void SetPerMaterialProperties(uint32_t index, const ShaderPropertySheet* block);

    // The renderer's record in the texture streaming manager, -1 when none.
    int32_t GetTextureStreamingIndex() const { return m_TextureStreamingIndex; }
    void SetTextureStreamingIndex(int32_t index) { m_TextureStreamingIndex = index; }

    // Scene registration.
    bool IsInScene() const { return m_SceneHandle >= 0; }
    bool GetSceneRenderingAllowed() const { return m_SceneRenderingAllowed != 0; }
    void UpdateSceneRegistration() override;
    // What scripts see as "isVisible".
    bool GetIsVisibleForScripts() const { return IsVisibleFlagSet() && IsInScene(); }
    void OnSupportedMessagesChanged(uint32_t mask);
    void MessageMaskChanged(uint32_t mask) override { OnSupportedMessagesChanged(mask); }
    void OnLayersChanged();

    // Transform data; each brings the renderer up to date first.
    const AABB& GetWorldAABB();
    const AABB& GetLocalAABB();
    const RendererTransformInfo& GetTransformInfo();
    void EnsureTransformInfoUpdated();
    void SetTransformInfoDirty();
    Transform& GetRenderingTransform() const;
    Matrix4x4f GetRenderingLocalToWorldMatrix() const;
    void SetStaticBatchInfo(uint16_t firstSubMesh, uint16_t subMeshCount);
    void ClearStaticBatchInfo();
    int32_t GetLastTransformUpdateFrame() const { return m_LastTransformUpdateFrame; }
    void SetLastTransformUpdateFrame(int32_t frame) { m_LastTransformUpdateFrame = frame; }

    // Sorting.
    void SetSortingOrder(int16_t order);
    int16_t GetSortingOrder() const { return m_SortingOrder; }
    void SetSortingLayer(int16_t value) { m_SortingLayer = value; UpdateSortingKey(); }
    int16_t GetSortingLayer() const { return m_SortingLayer; }
    int32_t GetSortingLayerID() const;
    int32_t GetStoredSortingLayerID() const { return m_SortingLayerID; }

    void SetStaticBatchRoot(int32_t transformID) { m_StaticBatchRoot.m_InstanceID = transformID; }

    // The shared hidden transform statically batched renderers draw with
    // when their root is not loaded.
    static void CreateIdentityTransform();
    static Transform* GetIdentityTransform();
    static void DestroyIdentityTransform();
    static void InitializeClass();
    static void CleanupClass();
    // Renderers of the game object in the renderer scene.
    static int GetSceneRendererCount(int32_t gameObjectID);
    static int GetParentHierarchySystem();

protected:
    void AddToScene();
    void RemoveFromScene();
    void RefreshSceneEntry();
    void WriteSceneFlags();

    dynamic_array<RendererMaterialPPtr> m_Materials;
    // The game object the renderer entered the scene with (it may have lost
    // it by the time it leaves).
    GameObject* m_SceneGameObject = nullptr;
    dynamic_array<ShaderPropertySheet*> m_PerMaterialProperties;
    RendererTransformPPtr m_StaticBatchRoot;
    int32_t m_LightProbeSearchHint = -1;
    RendererTransformPPtr m_ProbeAnchor;
    RendererTransformPPtr m_RegisteredProbeAnchor;
    RendererGameObjectPPtr m_LightProbeVolumeOverride;
    void* m_LODGroup = nullptr;
    int32_t m_TextureStreamingIndex = -1;
    uint8_t m_Enabled = 1;
    uint8_t m_SceneRenderingAllowed = 1;
    int32_t m_LastTransformUpdateFrame = -1;
    int32_t m_SortingLayerID = 0;
    int16_t m_SortingOrder = 0;
    int16_t m_SortingLayer = 0;

    friend class RendererUpdateManager;
};

void RegisterRendererClasses();

// The texture streaming manager's view of renderers entering and leaving
// the renderer scene, installed while the manager exists.
struct RendererStreamingHooks
{
    void (*added)(Renderer* renderer) = nullptr;
    void (*removed)(Renderer* renderer) = nullptr;
};
void SetRendererStreamingHooks(const RendererStreamingHooks* hooks);
