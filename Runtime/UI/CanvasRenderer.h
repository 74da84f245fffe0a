// The per-element component of the UI: keeps the mesh, materials, textures,
// colour and clip rectangle scripts hand it, records what changed in a
// dirty word and joins the canvas manager's pending set; once per frame the
// pending changes are copied into its instructions.  It never draws by
// itself.  Main thread.
#pragma once
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/UIStructs.h"

class Material;
class Mesh;
class Texture;

namespace UI
{
class Canvas;

enum CanvasRendererDirty : uint16_t
{
    kRendererDirtyBounds = 0x001,
    kRendererDirtyMatrix = 0x002,
    kRendererDirtyMeshBounds = 0x004,
    kRendererDirtyMaterials = 0x008,
    kRendererDirtyClipping = 0x010,
    kRendererDirtyMesh = 0x020,
    kRendererDirtyColor = 0x040,
    kRendererDirtyAlpha = 0x080,
    kRendererDirtyIndex = 0x100,
    kRendererDirtyCull = 0x200,
    kRendererDirtyEvenInactive = 0x400,
    kRendererDirtyGeometry = 0x800,
};

class CanvasRenderer : public Zeruz::Component
{
    ZERUZ_OBJECT_TYPE(CanvasRenderer)
    ZERUZ_DECLARE_TRANSFER(CanvasRenderer)
public:
    enum : int { kMaxSubmeshes = kMaxCanvasSubmeshes };
    explicit CanvasRenderer(MemLabelId label);
    ~CanvasRenderer() override;

    void CleanupBeforeDestroy() override;
    void AwakeFromLoad(int awakeMode) override;
    void CheckConsistency() override;
    void PrepareForDestroy() override;
    void Deactivate(int operation) override;

    void SetColor(const ColorRGBAf& color);
    const ColorRGBAf& GetColor() const { return m_Color; }
    void EnableRectClipping(const Rectf& rect);
    void DisableRectClipping();
    // Materials are taken by object (a Material) so that this unit needs no
    // material header beside the texture one.
    void SetMaterial(Object* material, int index);
    void SetPopMaterial(Object* material, int index);
    int32_t GetMaterialID(int index) const { return index >= 0 && static_cast<size_t>(index) < m_Materials.size() ? m_Materials[index] : 0; }
    void SetMaterialCount(int count);
    void SetPopMaterialCount(int count);
    int GetMaterialCount() const { return static_cast<int>(m_Materials.size()); }
    int GetPopMaterialCount() const { return static_cast<int>(m_PopMaterials.size()); }
    void SetTexture(Texture* texture);
    void SetAlphaTexture(Texture* texture);
    void SetMesh(Mesh* mesh);
    void SetCull(bool cull);
    bool GetCull() const { return m_Cull; }
    void SetHasPopInstruction(bool pop);
    bool GetHasPopInstruction() const { return m_HasPopInstruction; }
    void Clear();
    bool GetHasMoved();
    int32_t GetAbsoluteDepth() const { return m_MainHandle.absoluteDepth; }

    uint16_t GetDirtyFlags() const { return m_Dirty; }
    Canvas* GetCanvas() const { return m_Canvas; }
    // Detaches from the previous canvas's pending set.
    void SetCanvas(Canvas* canvas);
    CanvasInstructionHandle& GetMainHandle() { return m_MainHandle; }
    CanvasInstructionHandle& GetPopHandle() { return m_PopHandle; }
    int32_t GetVertexContribution() const { return m_VertexContribution; }
    int32_t GetIndexContribution() const { return m_IndexContribution; }
    // Ors the bits in and joins the manager's pending set of the canvas.
    void MarkPending(uint16_t bits);
    // Copies the pending changes into the instruction(s).
    void ProcessPendingChanges();
    // The position-change treatment (0x813 and pending).
    void OnPositionChanged();
    // Searches the canvas again and marks the affected lists dirty.
    void RelinkToCanvas();
    void ReleaseInstructions();
    // The canvas freed or rebuilt its list: forget it (and what was counted there).
    void DetachFromCanvas(Canvas* canvas);
    // The canvas whose pending list holds this renderer (kept by the manager).
    Canvas* GetQueuedCanvas() const { return m_QueuedCanvas; }
    void SetQueuedCanvas(Canvas* canvas) { m_QueuedCanvas = canvas; }

    bool m_CullTransparentMesh = false;

private:
    void UpdateContributions();
    void FillInstruction(CanvasInstruction& in, const dynamic_array<int32_t>& materials, uint16_t dirty, bool geometryPending);
    void RegisterTransformSystems(bool on);

    ColorRGBAf m_Color {1.0f, 1.0f, 1.0f, 1.0f};
    SharedMeshData* m_MeshData = nullptr;
    MinMaxAABB m_MeshBounds;
    dynamic_array<int32_t> m_Materials;
    dynamic_array<int32_t> m_PopMaterials;
    int32_t m_Texture = 0;
    int32_t m_AlphaTexture = 0;
    float m_TexelSize[4] = {};
    bool m_Alpha8 = false;
    uint16_t m_Dirty = 0;
    bool m_Cull = false;
    bool m_RectClipping = false;
    Rectf m_ClipRect;
    bool m_HasPopInstruction = false;
    Canvas* m_Canvas = nullptr;
    Canvas* m_QueuedCanvas = nullptr;
    int32_t m_VertexContribution = 0;
    int32_t m_IndexContribution = 0;
    bool m_TransformSystemsRegistered = false;
    CanvasInstructionHandle m_MainHandle;
    CanvasInstructionHandle m_PopHandle;
};

void RegisterCanvasRendererClass();
// The renderer's three transform change systems (-1 before start-up).
int GetCanvasRendererTRSSystem();
int GetCanvasRendererSiblingSystem();
int GetCanvasRendererHierarchySystem();
// The nearest canvas on the game object or above it (not being destroyed).
Canvas* FindCanvasInParents(Transform* transform);
} // namespace UI
