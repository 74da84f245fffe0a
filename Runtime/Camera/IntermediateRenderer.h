// Renderers that live for one frame: draws that come from no scene component
// (a script's mesh draw, a canvas batch).  Culling and the render loops see
// them as any other renderer; they sit in one list until it is cleared: the
// renderer scene's transient list for every camera, or one camera's
// IntermediateRenderers list.
//
// Thread rule: creation, initialisation and the lists belong to the main
// thread; AddAsRenderNode may run inside the render-node build.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Memory/MemLabel.h"
#include "Runtime/Utilities/BlockPool.h"
#include "Runtime/Utilities/dynamic_array.h"

class ShaderPropertySheet;

// The scene mask of a draw no camera's scene claims.
inline constexpr uint64_t kIntermediateRendererDefaultSceneMask = uint64_t(1) << 63;

class IntermediateRenderer : public BaseRenderer
{
public:
    IntermediateRenderer();
    ~IntermediateRenderer() override;
    IntermediateRenderer(const IntermediateRenderer&) = delete;
    IntermediateRenderer& operator=(const IntermediateRenderer&) = delete;

    // Lists destroy their renderers through this: pool blocks go back to
    // their pool, other renderers are deleted.
    virtual void DestroyIntermediate();

    int AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeContext& context) override;
    uint32_t GetLayer() const override { return m_Layer; }
    uint32_t GetMaterialCount() const override { return 1; }
    int32_t GetMaterialID(uint32_t index) const override
    {
        (void)index;
        return m_MaterialID;
    }

    void Initialize(const Matrix4x4f& matrix, const AABB& localBounds, int32_t materialID, int layer, int castShadows, bool receiveShadows);

    ShaderPropertySheet* GetCustomProperties() const { return m_CustomProperties; }

protected:
    int32_t m_MaterialID = 0;
    uint32_t m_Layer = 0;
    // The node's one material slot points here; the renderer outlives the
    // nodes made from it (both last until the frame's lists are cleared).
    RenderNodeMaterialSlot m_NodeSlot;
};

class MeshIntermediateRenderer : public IntermediateRenderer, public AssetUser
{
public:
    MeshIntermediateRenderer();
    ~MeshIntermediateRenderer() override;

    // Takes a pool block, initialises it and adds it to the camera's list
    // (camera 0: the global list).  A renderer the locked global list
    // refuses is destroyed at once and null is answered.
    static MeshIntermediateRenderer* Create(const Matrix4x4f& matrix, Mesh* mesh, int32_t materialID, int layer, int castShadows,
        bool receiveShadows, int subMeshIndex, uint64_t sceneMask, int32_t cameraID);

    void DestroyIntermediate() override;
    int AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeContext& context) override;

    void Initialize(const Matrix4x4f& matrix, Mesh* mesh, int32_t materialID, int layer, int castShadows, bool receiveShadows, int subMeshIndex);
    // The block's sheet must have current hashes; a block equal in content
    // to the renderer's sheet is not copied again.
    void SetPropertyBlock(const ShaderPropertySheet& block);
    void SetProbeSettings(int lightProbeUsage, int32_t proxyVolumeID, bool hasProbeAnchor);

    void OnAssetDeleted() override { m_Mesh = nullptr; }
    void OnAssetBoundsChanged() override {}

    Mesh* GetMesh() const { return m_Mesh; }
    int GetSubMeshIndex() const { return m_StaticBatchFirstSubMesh; }
    int32_t GetProxyVolumeID() const { return m_ProxyVolumeID; }

private:
    Mesh* m_Mesh = nullptr;
    int32_t m_ProxyVolumeID = 0;
};

// The pool every MeshIntermediateRenderer is taken from ("PoolAlloc").
BlockPool& GetMeshIntermediateRendererPool();

// A sheet only this holder references: shared sheets are cloned, a missing
// one is made empty, both under the label.
ShaderPropertySheet* GetWritablePropertySheet(ShaderPropertySheet*& sheet, MemLabelId label);

class IntermediateRenderers
{
public:
    IntermediateRenderers();
    ~IntermediateRenderers();
    IntermediateRenderers(const IntermediateRenderers&) = delete;
    IntermediateRenderers& operator=(const IntermediateRenderers&) = delete;

    // False (and the error logged, nothing added) while the list is locked.
// A camera's list keeps its lock count at 0.
    bool Add(IntermediateRenderer* renderer, uint64_t sceneMask);
    // Destroys the renderers from first on; both arrays keep first entries.
    void Clear(size_t first = 0);

    // Raised while the scene is culled.
    void Lock() { ++m_LockCount; }
    void Unlock() { --m_LockCount; }
    int GetLockCount() const { return m_LockCount; }

    // The entries in the renderer scene's node form, so culling reads a
    // camera's list as one more node source.
    size_t GetCount() const { return m_Entries.size(); }
    const RendererSceneNode* GetEntries() const { return m_Entries.data(); }
    const AABB* GetBounds() const { return m_Bounds.data(); }
    SceneNodeSource GetNodeSource() const { return SceneNodeSource{m_Bounds.data(), m_Entries.data(), static_cast<int32_t>(m_Entries.size())}; }

private:
    dynamic_array<RendererSceneNode> m_Entries;
    dynamic_array<AABB> m_Bounds;
    int m_LockCount = 0;
};

// The list shared by every camera is the renderer scene's transient one;
// adding to it is refused while the scene is iterated (culled).
bool AddGlobalIntermediateRenderer(IntermediateRenderer* renderer);

// Per-camera lists, keyed by the camera's instance ID and made on first use.
IntermediateRenderers& GetCameraIntermediateRenderers(int32_t cameraID);
// The camera's list, or null when it has none.
IntermediateRenderers* FindCameraIntermediateRenderers(int32_t cameraID);
void ClearCameraIntermediateRenderers(int32_t cameraID);
// Clears, frees and forgets the camera's list (the camera is destroyed).
void RemoveCameraIntermediateRenderers(int32_t cameraID);
void ClearAllCameraIntermediateRenderers();

// False when the list refused the renderer (it is then in no list).
bool AddIntermediateRendererForCamera(IntermediateRenderer* renderer, int32_t cameraID, uint64_t sceneMask);

// The player-loop step that empties the global list once per frame.
// Destroys the renderers the renderer scene lets go of.
void ClearGlobalIntermediateRenderers();

// A script's mesh draw: a renderer for this frame, with the block's values
// and the probe settings.  Mesh and material may be missing.
struct MeshDrawRequest
{
    Mesh* mesh = nullptr;
    int subMeshIndex = 0;
    Matrix4x4f matrix;
    int32_t materialID = 0;
    int layer = 0;
    int32_t cameraID = 0;  // 0: every camera
    ShaderPropertySheet* properties = nullptr;
    int castShadows = 1;
    bool receiveShadows = true;
    bool hasProbeAnchor = false;
    int lightProbeUsage = 1;
    int32_t proxyVolumeID = 0;
};
// The renderer, or null when the draw was refused.
MeshIntermediateRenderer* DrawMeshForScripting(const MeshDrawRequest& request);
