// The renderer of the mesh a game object's mesh filter names (with an
// optional mesh of additional vertex streams): local bounds from the mesh or
// its statically batched sub-meshes, world data from the update pass of all
// mesh renderers, and render nodes.
#pragma once
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Graphics/Renderer/RendererUpdateManager.h"

struct RenderNodePrepareContext;

class MeshRenderer : public Renderer
{
    ZERUZ_OBJECT_TYPE(MeshRenderer)
    ZERUZ_DECLARE_TRANSFER(MeshRenderer)
public:
    explicit MeshRenderer(MemLabelId label);
    void CleanupBeforeDestroy() override;
    void AwakeFromLoad(int awakeMode) override;
    void OnAddedToScene() override;
    void OnRemovedFromScene() override;
    int AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeContext& context) override;
    int32_t GetStaticBatchMeshID() const override;

    void SetMeshFromFilter(int32_t meshID);
    int32_t GetMeshFromFilter() const { return m_MeshRef.m_InstanceID; }
    void SetAdditionalVertexStreams(int32_t meshID);
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    Mesh* GetCachedAdditionalStreams() const { return m_CachedAdditionalStreams; }
    void UpdateCachedMeshes();
    void UpdateLocalBounds();
    void MeshDeleted();
    // Bounds of the mesh, or of the renderer's statically batched sub-meshes.
    static AABB ComputeLocalBounds(const MeshRenderer& renderer, const Mesh& mesh);

    // The mesh renderers' share of an update pass.
    static void UpdateTransforms(RendererJobData* data, unsigned start, const TransformAccess* accesses, const uint64_t* changeMasks, unsigned count);
    static RendererJobData* CreateUpdatePass(RendererScene& scene, MemLabelId label, int rendererType);
    static RendererJobData* CreateSingleUpdate(RendererScene& scene, Renderer& renderer, MemLabelId label);
    static void FinishUpdatePass(RendererJobData* data, MemLabelId label);
    static void UpdateSingle(Renderer& renderer, int32_t passNumber, AABB* sceneBounds);
    static uint32_t GetSceneCount();
    // Batch fills over runs of visible mesh renderers.
    static void FillRenderNodesJob(RenderNodePrepareContext& context);
    static void FillRenderNodesMainThread(RenderNodePrepareContext& context);
    static void InitializeClass();
    static void CleanupClass();

    uint8_t m_ExcludeFromBatching = 0;

private:
    void FillMeshNode(RenderNode& node) const;
    static void FillRenderNodes(RenderNodePrepareContext& context, bool job);
    void ApplyWorldMatrix(const Matrix4x4f& matrix, int32_t transformType, int32_t passNumber, AABB* sceneBounds);

    Mesh* m_CachedMesh = nullptr;
    Mesh* m_CachedAdditionalStreams = nullptr;
    MeshObjectUserNode m_MeshUser{this};
    MeshObjectUserNode m_AdditionalStreamsUser{this};
    RendererMeshPPtr m_MeshRef;
    RendererMeshPPtr m_AdditionalVertexStreams;
};
