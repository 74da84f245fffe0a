/*
 * Holds one UI element's drawing state and copies it into the instruction list of its canvas.
 * Setters store a value and set dirty bits, MarkPending queues the renderer with the manager, and
 * the canvas's flush calls ProcessPendingChanges, which writes just the flagged parts. Changes of
 * order or membership take another path: they mark the canvas's list for a rebuild. Transform
 * changes and messages from groups and canvases feed the same two paths. m_Canvas decides where
 * the renderer queues, while its handles decide which instructions are written.
 */
#include "Runtime/UI/CanvasRenderer.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"

RuntimeTypeRecord UI::CanvasRenderer::s_TypeRecord;

namespace UI
{
namespace
{
// -1 means not registered; the code that uses these indices tests for it.
int s_RendererTRSSystem = -1;
int s_RendererSiblingSystem = -1;
int s_RendererHierarchySystem = -1;

Transform* RendererTransform(const Zeruz::Component& c)
{
    GameObject* go = c.GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<Transform>() : nullptr;
}

// Marks the canvas's list dirty and walks up while the reached canvas has
// no instructions (its parent then has no placeholder for it yet).
void MarkListDirtyUpwards(Canvas* canvas)
{
    while (canvas != nullptr)
    {
        canvas->MarkDirty(kCanvasDirtyList);
        if (!canvas->GetInstructionList().instructions.empty())
            break;
        canvas = canvas->GetParentCanvas();
    }
}

void RendererHierarchyChanged(const TransformAccess* accesses, unsigned count)
{
    for (unsigned i = 0; i < count; ++i)
    {
        Transform* t = accesses[i].hierarchy->transform[accesses[i].index];
        GameObject* go = t != nullptr ? t->GetGameObjectPtr() : nullptr;
        if (go == nullptr)
            continue;
        if (CanvasRenderer* r = go->QueryComponent<CanvasRenderer>())
            r->RelinkToCanvas();
    }
}

// The alpha isn't computed here: the bit makes the next fill walk the groups again, so several
// group changes before a flush cost one walk.
void RendererCanvasGroupChanged(void* receiver, int, MessageData&)
{
    static_cast<CanvasRenderer*>(receiver)->MarkPending(kRendererDirtyAlpha | kRendererDirtyGeometry);
}

void RendererCanvasHierarchyChanged(void* receiver, int, MessageData&)
{
    CanvasRenderer* r = static_cast<CanvasRenderer*>(receiver);
    // The old canvas is marked while the link still exists; SetCanvas then drops the link and the
    // queue entry.
    if (Canvas* canvas = r->GetCanvas())
        MarkListDirtyUpwards(canvas);
    r->SetCanvas(nullptr);
}

void CanvasRendererTypeInit()
{
    MessageHandler::Get().RegisterMessageCallback(TypeOf<CanvasRenderer>(), kOnCanvasGroupChanged, &RendererCanvasGroupChanged, nullptr);
    MessageHandler::Get().RegisterMessageCallback(TypeOf<CanvasRenderer>(), kOnCanvasHierarchyChanged, &RendererCanvasHierarchyChanged, nullptr);
    if (TransformChangeDispatch* d = GetTransformChangeDispatch())
    {
        s_RendererTRSSystem = d->RegisterSystem("gCanvasRendererTransformGlobalTRSChangeSystem", 7);
        s_RendererSiblingSystem = d->RegisterSystem("gCanvasRendererSiblingHierarchyChangeSystem", KindBit(kTransformChangeSiblingOrder));
    }
    if (TransformHierarchyChangeDispatch* h = GetTransformHierarchyChangeDispatch())
        s_RendererHierarchySystem = h->RegisterSystem("gCanvasRendererParentHierarchyChangeSystem", kHierarchyChangeParent, &RendererHierarchyChanged);
}

void CanvasRendererTypeCleanup()
{
    if (TransformChangeDispatch* d = GetTransformChangeDispatch())
    {
        d->UnregisterSystem(s_RendererTRSSystem);
        d->UnregisterSystem(s_RendererSiblingSystem);
    }
    if (TransformHierarchyChangeDispatch* h = GetTransformHierarchyChangeDispatch())
        h->UnregisterSystem(s_RendererHierarchySystem);
    // Back to -1, so that RegisterTransformSystems passes over systems that no longer exist.
    s_RendererTRSSystem = s_RendererSiblingSystem = s_RendererHierarchySystem = -1;
}

bool ColorEquals(const ColorRGBAf& a, const ColorRGBAf& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
} // namespace

int GetCanvasRendererTRSSystem() { return s_RendererTRSSystem; }
int GetCanvasRendererSiblingSystem() { return s_RendererSiblingSystem; }
int GetCanvasRendererHierarchySystem() { return s_RendererHierarchySystem; }

// The search starts at the transform itself, so a canvas on the same object counts. A canvas that
// isn't in the manager or is being destroyed is passed over and the walk goes on to its parents.
// Null means that no usable canvas was found.
Canvas* FindCanvasInParents(Transform* transform)
{
    for (Transform* t = transform; t != nullptr; t = t->GetParent())
    {
        GameObject* go = t->GetGameObjectPtr();
        if (go == nullptr)
            continue;
        for (size_t i = 0; i < go->GetComponentCount(); ++i)
            if (Canvas* c = dynamic_cast<Canvas*>(go->ComponentAt(i)))
                if (c->IsAddedToManager() && !c->IsBeingDestroyed())
                    return c;
    }
    return nullptr;
}

// Beyond the base data only the cull flag is serialized; mesh, colour, materials and textures are
// runtime state.
template<class TransferFunction>
void CanvasRenderer::Transfer(TransferFunction& transfer)
{
    Zeruz::Component::Transfer(transfer);
    transfer.Transfer(m_CullTransparentMesh, "m_CullTransparentMesh", 0x800000);
}
ZERUZ_IMPLEMENT_TRANSFER(CanvasRenderer)

CanvasRenderer::CanvasRenderer(MemLabelId label) : Zeruz::Component(label), m_Materials(label), m_PopMaterials(label)
{
    // Instruction lists keep the addresses of these handles, so the renderer must stay at one
    // address while it has instructions.
    m_MainHandle.owner = this;
    m_PopHandle.owner = this;
}

CanvasRenderer::~CanvasRenderer()
{
    // CleanupBeforeDestroy has normally released the mesh data through Clear; this covers a
    // renderer destroyed without it.
    if (m_MeshData != nullptr)
        m_MeshData->Release();
}

// The entry in the old canvas's queue is removed before the field changes, as that queue is found
// through it. The dirty bits stay, and the renderer joins the new canvas's queue at its next
// MarkPending.
void CanvasRenderer::SetCanvas(Canvas* canvas)
{
    if (m_Canvas == canvas)
        return;
    if (m_Canvas != nullptr)
        if (CanvasManager* m = GetCanvasManagerPtr())
            m->RemoveDirtyRenderer(m_Canvas, this);
    m_Canvas = canvas;
}

// The bits are stored even without a canvas, so changes made while unlinked aren't lost. They wait
// until a flush reaches a renderer that has an instruction.
void CanvasRenderer::MarkPending(uint16_t bits)
{
    m_Dirty |= bits;
    if (m_Canvas != nullptr)
        if (CanvasManager* m = GetCanvasManagerPtr())
            m->AddDirtyRenderer(m_Canvas, this);
}

void CanvasRenderer::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    MarkPending(kRendererDirtyColor | kRendererDirtyGeometry);
}

void CanvasRenderer::EnableRectClipping(const Rectf& rect)
{
    // Comparing the rect counts only while clipping is on: DisableRectClipping keeps the old rect,
    // and enabling with that same rect must still mark the change.
    if (m_RectClipping && m_ClipRect == rect)
        return;
    m_ClipRect = rect;
    m_RectClipping = true;
    MarkPending(kRendererDirtyClipping | kRendererDirtyGeometry);
}

void CanvasRenderer::DisableRectClipping()
{
    if (!m_RectClipping)
        return;
    m_RectClipping = false;
    MarkPending(kRendererDirtyClipping | kRendererDirtyGeometry);
}

// Only replaces an existing slot, so SetMaterialCount has to come first. The material is kept as
// an instance ID, 0 for null, and isn't owned.
void CanvasRenderer::SetMaterial(Object* material, int index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_Materials.size())
    {
        ErrorString("Failed setting material. Index is out of bounds.");
        return;
    }
    const int32_t id = material != nullptr ? material->GetInstanceID() : 0;
    if (m_Materials[index] == id)
        return;
    m_Materials[index] = id;
    MarkPending(kRendererDirtyMaterials | kRendererDirtyGeometry);
}

// Works as SetMaterial does, on the separate slots of the pop instruction.
void CanvasRenderer::SetPopMaterial(Object* material, int index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_PopMaterials.size())
    {
        ErrorString("Failed setting material. Index is out of bounds.");
        return;
    }
    const int32_t id = material != nullptr ? material->GetInstanceID() : 0;
    if (m_PopMaterials[index] == id)
        return;
    m_PopMaterials[index] = id;
    MarkPending(kRendererDirtyMaterials | kRendererDirtyGeometry);
}

// A negative count becomes 0. New slots hold 0: growing from one material to three gives its ID,
// 0, 0.
void CanvasRenderer::SetMaterialCount(int count)
{
    count = std::max(count, 0);
    if (static_cast<size_t>(count) == m_Materials.size())
        return;
    m_Materials.resize_initialized(count, 0);
    MarkPending(kRendererDirtyMaterials | kRendererDirtyGeometry);
}

void CanvasRenderer::SetPopMaterialCount(int count)
{
    count = std::max(count, 0);
    if (static_cast<size_t>(count) == m_PopMaterials.size())
        return;
    m_PopMaterials.resize_initialized(count, 0);
    MarkPending(kRendererDirtyMaterials | kRendererDirtyGeometry);
}

// Null resets the ID, the texel data and the alpha8 flag. The four texel values are the texel size
// in x and y, then the data width and height.
void CanvasRenderer::SetTexture(Texture* texture)
{
    int32_t id = 0;
    float texel[4] = {};
    bool alpha8 = false;
    if (texture != nullptr)
    {
        id = static_cast<int32_t>(texture->GetTextureID(false));
        texel[0] = texture->GetTexelSizeX();
        texel[1] = texture->GetTexelSizeY();
        texel[2] = static_cast<float>(texture->GetDataWidth());
        texel[3] = static_cast<float>(texture->GetDataHeight());
        // The dimension is tested too, so only a 2D texture can set the flag.
        alpha8 = texture->GetDimension() == kTexDim2D && texture->GetTextureFormat() == kTexFormatAlpha8;
    }
    const bool changed = id != m_Texture || alpha8 != m_Alpha8;
    m_Texture = id;
    std::copy(texel, texel + 4, m_TexelSize);
    m_Alpha8 = alpha8;
    if (changed)
        MarkPending(kRendererDirtyMaterials | kRendererDirtyGeometry);
}

void CanvasRenderer::SetAlphaTexture(Texture* texture)
{
    const int32_t id = texture != nullptr ? static_cast<int32_t>(texture->GetTextureID(false)) : 0;
    if (id == m_AlphaTexture)
        return;
    m_AlphaTexture = id;
    MarkPending(kRendererDirtyMaterials | kRendererDirtyGeometry);
}

// The renderer holds one reference to the shared mesh data and gives it back at the next SetMesh
// or on destruction. There is no early return for an equal mesh, so setting the same one again
// fetches its data and bounds anew.
void CanvasRenderer::SetMesh(Mesh* mesh)
{
    if (m_MeshData != nullptr)
        m_MeshData->Release();
    m_MeshData = nullptr;
    m_MeshBounds = MinMaxAABB();
    if (mesh != nullptr)
    {
        m_MeshData = mesh->AcquireSharedMeshData();
        m_MeshBounds = MinMaxAABB(mesh->GetBounds());
        if (mesh->GetSubMeshCount() > kMaxSubmeshes)
            DebugStringToFileFormat(__FILE__, __LINE__, kScriptingWarning, "Mesh '%s' has more than the %d submeshes. Extra submeshes will be ignored.",
                mesh->GetName(), static_cast<int>(kMaxSubmeshes));
    }
    MarkPending(kRendererDirtyBounds | kRendererDirtyMeshBounds | kRendererDirtyMesh | kRendererDirtyGeometry);
}

// A culled renderer keeps its instruction, but UpdateContributions counts it as no vertices and no
// indices.
void CanvasRenderer::SetCull(bool cull)
{
    if (cull == m_Cull)
        return;
    m_Cull = cull;
    MarkPending(kRendererDirtyCull | kRendererDirtyGeometry);
}

// Marks the list rather than this renderer, because the number of instructions changes and a fill
// writes only to existing ones.
void CanvasRenderer::SetHasPopInstruction(bool pop)
{
    if (pop == m_HasPopInstruction)
        return;
    m_HasPopInstruction = pop;
    if (m_Canvas != nullptr)
        m_Canvas->MarkDirty(kCanvasDirtyList);
}

// Clipping, culling, the pop flag and the canvas link are left as they are. The material arrays
// become empty, so their counts must be set again before SetMaterial works.
void CanvasRenderer::Clear()
{
    SetMesh(nullptr);
    const ColorRGBAf white(1.0f, 1.0f, 1.0f, 1.0f);
    if (!ColorEquals(m_Color, white))
        m_Color = white;
    m_Materials.clear();
    m_PopMaterials.clear();
    m_Texture = 0;
    m_AlphaTexture = 0;
    std::fill(m_TexelSize, m_TexelSize + 4, 0.0f);
    m_Alpha8 = false;
    MarkPending(0xC6D);
}

bool CanvasRenderer::GetHasMoved()
{
    // Moves may still wait in the change dispatch, so they are turned into dirty bits before the
    // test. The drain covers all renderers, not just this one.
    if (CanvasManager* m = GetCanvasManagerPtr())
        m->DrainRendererTransformChanges();
    return (m_Dirty & (kRendererDirtyBounds | kRendererDirtyMatrix | kRendererDirtyMeshBounds | kRendererDirtyEvenInactive)) != 0;
}

// Replaces this renderer's former share of the list's totals with its present one: with a total of
// 100, an old share of 40 and a new one of 60, the total becomes 120.
void CanvasRenderer::UpdateContributions()
{
    int32_t vertices = 0, indices = 0;
    if (!m_Cull && m_MeshData != nullptr)
    {
        const size_t n = std::min<size_t>(kMaxSubmeshes, m_MeshData->subMeshes.size());
        for (size_t i = 0; i < n; ++i)
        {
            vertices += static_cast<int32_t>(m_MeshData->subMeshes[i].vertexCount);
            indices += static_cast<int32_t>(m_MeshData->subMeshes[i].indexCount);
        }
        // The pop instruction draws the same mesh a second time: 4 vertices and 6 indices count as
        // 8 and 12.
        if (m_HasPopInstruction)
        {
            vertices *= 2;
            indices *= 2;
        }
    }
    if (m_Canvas != nullptr)
    {
        CanvasInstructionList& list = m_Canvas->GetInstructionList();
        // ClearInstructions sets the totals to 0 while a share may still be remembered here. The
        // min keeps the unsigned subtraction from wrapping: with a total of 0 and a share of 40,
        // nothing is taken off.
        list.vertexTotal = list.vertexTotal - std::min<uint32_t>(list.vertexTotal, static_cast<uint32_t>(m_VertexContribution)) + vertices;
        list.indexTotal = list.indexTotal - std::min<uint32_t>(list.indexTotal, static_cast<uint32_t>(m_IndexContribution)) + indices;
    }
    m_VertexContribution = vertices;
    m_IndexContribution = indices;
}

// Copies the flagged parts into one instruction. The matrix and the local bounds must be written
// before the canvas bounds, which are computed from both. Matrix, bounds and clipping ask for new
// geometry only if the geometry bit was pending; the other parts always do.
void CanvasRenderer::FillInstruction(CanvasInstruction& in, const dynamic_array<int32_t>& materials, uint16_t dirty, bool geometryPending)
{
    CanvasInstructionList& list = *m_MainHandle.list;
    bool geometry = false;
    const int submeshCount = m_MeshData != nullptr ? static_cast<int>(std::min<size_t>(m_MeshData->subMeshes.size(), kMaxSubmeshes)) : 0;
    // A submesh needs a material to be used: three submeshes with two materials give 2.
    const int usedCount = std::min<int>(submeshCount, static_cast<int>(std::min<size_t>(materials.size(), kMaxSubmeshes)));
    if (dirty & kRendererDirtyMatrix)
    {
        if (Transform* t = RendererTransform(*this))
        {
            // The product takes the element's local space to world space and from there into the
            // list's space.
            in.matrix = list.worldToLocal;
            in.matrix *= t->GetLocalToWorldMatrix();
        }
        geometry |= geometryPending;
    }
    if (dirty & kRendererDirtyCull)
    {
        in.cull = m_Cull;
        in.cullTransparentMesh = m_CullTransparentMesh;
        geometry = true;
    }
    if (dirty & kRendererDirtyMesh)
    {
        in.SetMesh(m_MeshData);
        for (int k = 0; k < submeshCount; ++k)
        {
            const SubMesh& s = m_MeshData->subMeshes[k];
            in.submeshes[k] = CanvasSubmesh{s.firstByte, s.indexCount, s.firstVertex, s.vertexCount};
        }
        // The count depends on both mesh and materials, so it is written in both branches; either
        // can change alone.
        in.usedSubmeshCount = usedCount;
        geometry = true;
    }
    if (dirty & kRendererDirtyMeshBounds)
    {
        in.localBounds = m_MeshBounds;
        geometry = true;
    }
    if (dirty & kRendererDirtyBounds)
    {
        // An empty box is kept empty, since transforming its limits could yield a box that looks
        // real.
        if (in.localBounds.IsEmpty())
            in.canvasBounds = MinMaxAABB();
        else
            in.canvasBounds = TransformAABB(in.localBounds, in.matrix);
        in.SetRects(in.canvasBounds);
        // Flat on the canvas plane within 0.001: a depth range of 0 to 0.0005 counts, one reaching
        // 0.01 doesn't.
        in.coplanar = std::fabs(in.canvasBounds.min.z) <= 0.001f && std::fabs(in.canvasBounds.max.z) <= 0.001f;
        geometry |= geometryPending;
    }
    if (dirty & kRendererDirtyClipping)
    {
        in.rectClipping = m_RectClipping;
        in.clipRect[0] = m_ClipRect.x;
        in.clipRect[1] = m_ClipRect.y;
        in.clipRect[2] = m_ClipRect.width;
        in.clipRect[3] = m_ClipRect.height;
        geometry |= geometryPending;
    }
    if (dirty & kRendererDirtyColor)
    {
        in.color[0] = m_Color.r;
        in.color[1] = m_Color.g;
        in.color[2] = m_Color.b;
        in.color[3] = m_Color.a;
        geometry = true;
    }
    if (dirty & kRendererDirtyAlpha)
    {
        // With no stop transform the walk runs to the top of the hierarchy, or to a group that
        // ignores its parents.
        in.inheritedAlpha = CanvasGroup::GetInheritedAlpha(RendererTransform(*this), nullptr, 1.0f);
        geometry = true;
    }
    if (dirty & kRendererDirtyMaterials)
    {
        // All slots are written, so IDs left from a longer material array are overwritten with 0.
        for (int k = 0; k < kMaxSubmeshes; ++k)
            in.materials[k] = static_cast<size_t>(k) < materials.size() ? materials[k] : 0;
        in.usedSubmeshCount = usedCount;
        in.texture = m_Texture;
        in.alphaTexture = m_AlphaTexture;
        std::copy(m_TexelSize, m_TexelSize + 4, in.texelSize);
        in.alpha8 = m_Alpha8;
        geometry = true;
    }
    if (geometry)
        list.MarkDirty(kCanvasDirtyGeometry);
}

// A renderer without a main instruction, or on an inactive object, returns with its bits intact,
// so the changes apply at a later call. The even-inactive bit lets an inactive one through.
void CanvasRenderer::ProcessPendingChanges()
{
    if (!m_MainHandle.IsValid() || m_Dirty == 0)
        return;
    GameObject* go = GetGameObjectPtr();
    if (!(go != nullptr && go->IsActive()) && !(m_Dirty & kRendererDirtyEvenInactive))
        return;
    const uint16_t dirty = m_Dirty;
    const bool geometryPending = (dirty & kRendererDirtyGeometry) != 0;
    CanvasInstructionHandle* handles[2] = {&m_MainHandle, m_PopHandle.IsValid() ? &m_PopHandle : nullptr};
    // Culling and the mesh are the pending changes that alter the vertex and index counts, so
    // other changes skip the recount.
    if (dirty & (kRendererDirtyCull | kRendererDirtyMesh))
        UpdateContributions();
    for (int h = 0; h < 2; ++h)
    {
        CanvasInstructionHandle* handle = handles[h];
        // A handle whose index no longer lies in its list is skipped instead of writing past the
        // end.
        if (handle == nullptr || handle->list == nullptr || handle->instructionIndex < 0 ||
            static_cast<size_t>(handle->instructionIndex) >= handle->list->instructions.size())
            continue;
        CanvasInstruction& in = handle->list->instructions[handle->instructionIndex];
        if (dirty & kRendererDirtyIndex)
            in.index = handle->instructionIndex;
        FillInstruction(in, h == 0 ? m_Materials : m_PopMaterials, dirty, geometryPending);
    }
    // Cleared after both fills, as the main and the pop instruction need the same bits.
    m_Dirty = 0;
}

// Under pixel-perfect drawing a move alone can change how the element snaps to pixels, so its
// components are told as if its size had changed. World canvases are left out.
void CanvasRenderer::OnPositionChanged()
{
    if (m_Canvas != nullptr && m_Canvas->GetRenderMode() != kRenderModeWorld && m_Canvas->GetPixelPerfect())
        if (GameObject* go = GetGameObjectPtr())
        {
            MessageData data;
            go->SendMessageAny(kOnRectTransformDimensionsChange, data);
        }
    MarkPending(kRendererDirtyBounds | kRendererDirtyMatrix | kRendererDirtyClipping | kRendererDirtyGeometry);
}

// Asks both the canvas now found above and the one linked so far to rebuild their lists: one gains
// the element, the other loses it. m_Canvas itself isn't changed here.
void CanvasRenderer::RelinkToCanvas()
{
    Canvas* found = FindCanvasInParents(RendererTransform(*this));
    if (found != nullptr)
        MarkListDirtyUpwards(found);
    if (m_Canvas != nullptr && m_Canvas != found)
        MarkListDirtyUpwards(m_Canvas);
    if (found != nullptr)
        MarkPending(kRendererDirtyBounds | kRendererDirtyMatrix | kRendererDirtyClipping | kRendererDirtyGeometry);
}

// The flag makes repeated calls harmless and keeps on and off paired. It is set only once a
// transform is found, so a call made without one can be repeated.
void CanvasRenderer::RegisterTransformSystems(bool on)
{
    Transform* t = RendererTransform(*this);
    if (t == nullptr || on == m_TransformSystemsRegistered)
        return;
    m_TransformSystemsRegistered = on;
    const TransformAccess access = t->GetTransformAccess();
    if (TransformChangeDispatch* d = GetTransformChangeDispatch())
    {
        if (s_RendererTRSSystem >= 0)
            d->SetSystemInterested(access, s_RendererTRSSystem, on);
        if (s_RendererSiblingSystem >= 0)
            d->SetSystemInterested(access, s_RendererSiblingSystem, on);
    }
    if (TransformHierarchyChangeDispatch* h = GetTransformHierarchyChangeDispatch())
        if (s_RendererHierarchySystem >= 0)
            h->SetSystemInterested(access, s_RendererHierarchySystem, on);
}

void CanvasRenderer::AwakeFromLoad(int awakeMode)
{
    Zeruz::Component::AwakeFromLoad(awakeMode);
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActive())
        return;
    if (!m_TransformSystemsRegistered)
    {
        RegisterTransformSystems(true);
        // While the interest was off, moves went unreported, so the matrix is marked as changed on
        // registering.
        MarkPending(kRendererDirtyMatrix | kRendererDirtyEvenInactive | kRendererDirtyGeometry);
    }
    // A renderer gets its instruction when a list is rebuilt, so the canvas found above is asked
    // to do so.
    if (!(awakeMode & 1) && !m_MainHandle.IsValid())
        if (Canvas* c = FindCanvasInParents(RendererTransform(*this)))
            MarkListDirtyUpwards(c);
    if ((awakeMode & 8) && m_Canvas != nullptr)
        m_Canvas->MarkDirty(kCanvasDirtyList);
}

void CanvasRenderer::CheckConsistency()
{
    Zeruz::Component::CheckConsistency();
    // Goes through the handle: without an instruction there is no list to mark.
    if (m_MainHandle.list != nullptr)
        m_MainHandle.list->MarkDirty(kCanvasDirtyList);
}

void CanvasRenderer::Deactivate(int operation)
{
    // The flag is set only after an active awake, so a second deactivation skips this part and
    // just calls the base.
    if (m_TransformSystemsRegistered)
    {
        RegisterTransformSystems(false);
        // The element leaves its canvas's drawing order.
        if (operation == 0)
            RelinkToCanvas();
        // Reached for the other operations too, which do no relinking, so the linked canvas drops
        // the element in those cases as well.
        if (m_Canvas != nullptr)
            MarkListDirtyUpwards(m_Canvas);
    }
    Zeruz::Component::Deactivate(operation);
}

void CanvasRenderer::ReleaseInstructions()
{
    // The pop handle's list is the fallback when the main handle has none. Handles without a list
    // are ignored by ReleaseInstruction.
    CanvasInstructionList* list = m_MainHandle.list != nullptr ? m_MainHandle.list : m_PopHandle.list;
    if (list != nullptr && list->buildFence != nullptr && !list->buildFence->IsNull())
        WaitForJobAndClear(*list->buildFence);
    ReleaseInstruction(m_MainHandle);
    ReleaseInstruction(m_PopHandle);
}

// The order matters. The share is taken off the totals while m_Canvas is still known, and the
// instructions are released next. The link is cut before Clear, because Clear marks changes and
// would otherwise queue a dying renderer with its canvas.
void CanvasRenderer::CleanupBeforeDestroy()
{
    if (m_Canvas != nullptr)
    {
        CanvasInstructionList& list = m_Canvas->GetInstructionList();
        list.vertexTotal -= std::min<uint32_t>(list.vertexTotal, static_cast<uint32_t>(m_VertexContribution));
        list.indexTotal -= std::min<uint32_t>(list.indexTotal, static_cast<uint32_t>(m_IndexContribution));
    }
    m_VertexContribution = m_IndexContribution = 0;
    ReleaseInstructions();
    // The transform may already be gone with its game object: its interest
    // goes with it.
    m_TransformSystemsRegistered = false;
    SetCanvas(nullptr);
    Clear();
    Zeruz::Component::CleanupBeforeDestroy();
}

// Ignored if the renderer has meanwhile been linked to another canvas. The share is forgotten, but
// the totals of the canvas's list aren't reduced.
void CanvasRenderer::DetachFromCanvas(Canvas* canvas)
{
    if (m_Canvas != canvas)
        return;
    SetCanvas(nullptr);
    m_VertexContribution = m_IndexContribution = 0;
}

void CanvasRenderer::PrepareForDestroy()
{
    SetCanvas(nullptr);
    m_VertexContribution = 0;
}

void RegisterCanvasRendererClass()
{
    // Carries the registration state between calls, so a repeated call returns without registering
    // the class again.
    static uint32_t s_RegisteredIn = 0;
    if (!BeginClassRegistration(s_RegisteredIn))
        return;
    RegisterObjectClass(&CanvasRenderer::s_TypeRecord, {"CanvasRenderer", "UI", 222, TypeOf<Zeruz::Component>(), false, true},
        &ProduceObjectOfClass<CanvasRenderer>, sizeof(CanvasRenderer), "UI", &CanvasRendererTypeInit, nullptr, &CanvasRendererTypeCleanup);
}
} // namespace UI
