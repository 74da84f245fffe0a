/*
 * Carries out the canvas work of a frame: canvases are sorted, their instruction lists rebuilt,
 * pending renderer changes written into them and batch builds scheduled; later the finished
 * batches are emitted for cameras or drawn as overlays. Emission waits for the scheduled geometry,
 * so the update has to come first. A renderer waits in the pending list of one canvas at a time,
 * which its own queued-canvas field names. The frame loops walk a copy of m_Canvases, so adding or
 * removing canvases during a call doesn't break the iteration.
 */
#include "Runtime/UI/CanvasManager.h"

#include <algorithm>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Interfaces/IVRDevice.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Strings/Format.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasBatchBuild.h"
#include "Runtime/UI/CanvasBatchRenderer.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/CanvasDrawing.h"

namespace UI
{
namespace
{
CanvasManager* s_CanvasManager = nullptr;
void (*s_SendWillRenderCanvases)() = nullptr;

// The system's changed transforms, each with the components of type T on it.
template<class T, class F>
void ForChangedComponents(int system, F&& f)
{
    TransformChangeDispatch* d = GetTransformChangeDispatch();
    // A negative index is a system that isn't registered.
    if (d == nullptr || system < 0)
        return;
    std::vector<TransformAccess> changed;
    d->GetChangedTransforms(system, changed);
    for (const TransformAccess& a : changed)
    {
        Transform* t = a.hierarchy->transform[a.index];
        GameObject* go = t != nullptr ? t->GetGameObjectPtr() : nullptr;
        if (go == nullptr)
            continue;
        // The cast also matches types derived from T, and an object with several matching
        // components gets one call for each.
        for (size_t i = 0; i < go->GetComponentCount(); ++i)
            if (T* c = dynamic_cast<T*>(go->ComponentAt(i)))
                f(*c);
    }
}

// The larger side of the canvas rect times the bucket fraction, cut to a whole number and at least
// 1: 1920 by 1080 with 0.1 gives 192, while 15 by 10 gives 1.5 and so 1. Without a RectTransform
// the result is 120.
int MinimumCellSize(Canvas& canvas, float bucket)
{
    RectTransform* rt = canvas.GetGameObject().QueryComponent<RectTransform>();
    if (rt == nullptr)
        return 120;
    const Rectf r = rt->GetRect();
    const double size = std::max(std::fabs(r.width), std::fabs(r.height)) * static_cast<double>(bucket);
    // The cap is the largest float below 2^31, so a huge rect can't overflow the cast to int.
    const int v = static_cast<int>(std::min(size, 2147483520.0));
    return v < 2 ? 1 : v;
}
} // namespace

CanvasManager& GetCanvasManager() { return *s_CanvasManager; }
CanvasManager* GetCanvasManagerPtr() { return s_CanvasManager; }

void CreateCanvasManager()
{
    if (s_CanvasManager == nullptr)
        s_CanvasManager = ZERUZ_NEW(CanvasManager, kMemRenderer);
    InstallCanvasFrameHooks();
}

void DestroyCanvasManager()
{
    // The hooks go first, so that none is left installed once the manager is deleted.
    RemoveCanvasFrameHooks();
    if (s_CanvasManager != nullptr)
        ZERUZ_DELETE(s_CanvasManager, kMemRenderer);
    s_CanvasManager = nullptr;
}

void SetSendWillRenderCanvasesCallback(void (*callback)()) { s_SendWillRenderCanvases = callback; }

// Adding a canvas twice has no effect. An overlay goes in before the first canvas with a higher
// sorting order: order 1 added to 0, 1, 2 lands after the existing 1. Canvases of other modes are
// appended, so the full order holds only after SortCanvases.
void CanvasManager::AddCanvas(Canvas* canvas)
{
    if (std::find(m_Canvases.begin(), m_Canvases.end(), canvas) != m_Canvases.end())
        return;
    if (canvas->GetRenderMode() == kRenderModeScreenSpaceOverlay)
    {
        const int order = canvas->GetSortingOrder();
        for (auto it = m_Canvases.begin(); it != m_Canvases.end(); ++it)
            if ((*it)->GetSortingOrder() > order)
            {
                m_Canvases.insert(it, canvas);
                return;
            }
    }
    m_Canvases.push_back(canvas);
}

void CanvasManager::RemoveCanvas(Canvas* canvas)
{
    auto it = std::find(m_Canvases.begin(), m_Canvases.end(), canvas);
    if (it != m_Canvases.end())
        m_Canvases.erase(it);
    m_Pending.erase(canvas);
}

void CanvasManager::SortCanvases()
{
    std::sort(m_Canvases.begin(), m_Canvases.end(), [](Canvas* a, Canvas* b) {
        const int ma = a->GetRenderMode(), mb = b->GetRenderMode();
        if (ma != mb)
            return ma < mb;
        // Farther planes come first: distance 100 sorts before 10 and so gets the lower counter
        // values in EmitForCameras.
        if (ma == kRenderModeCameraPlane && a->GetRootCanvas()->m_PlaneDistance != b->GetRootCanvas()->m_PlaneDistance)
            return a->GetRootCanvas()->m_PlaneDistance > b->GetRootCanvas()->m_PlaneDistance;
        if (ma == kRenderModeScreenSpaceOverlay && a->GetSortingOrder() != b->GetSortingOrder())
            return a->GetSortingOrder() < b->GetSortingOrder();
        // The instance ID settles ties; std::sort isn't stable, so equal canvases could otherwise
        // swap places between sorts.
        return a->GetInstanceID() < b->GetInstanceID();
    });
}

// An absent canvas gives the number of canvases, not -1.
int CanvasManager::GetCanvasIndex(Canvas* canvas) const
{
    auto it = std::find(m_Canvases.begin(), m_Canvases.end(), canvas);
    return static_cast<int>(it - m_Canvases.begin());
}

// The queued-canvas field makes repeated calls cheap, as no list is searched. A renderer queued
// elsewhere is moved over. An inactive canvas takes no entries, but the renderer's dirty bits stay
// set.
void CanvasManager::AddDirtyRenderer(Canvas* canvas, CanvasRenderer* renderer)
{
    if (canvas == nullptr || renderer->GetQueuedCanvas() == canvas)
        return;
    GameObject* go = canvas->GetGameObjectPtr();
    if (go == nullptr || !go->IsActive())
        return;
    if (renderer->GetQueuedCanvas() != nullptr)
        RemoveDirtyRenderer(renderer->GetQueuedCanvas(), renderer);
    m_Pending[canvas].push_back(renderer);
    renderer->SetQueuedCanvas(canvas);
}

void CanvasManager::RemoveDirtyRenderer(Canvas* canvas, CanvasRenderer* renderer)
{
    if (renderer->GetQueuedCanvas() != canvas)
        return;
    renderer->SetQueuedCanvas(nullptr);
    auto it = m_Pending.find(canvas);
    if (it == m_Pending.end())
        return;
    std::vector<CanvasRenderer*>& list = it->second;
    auto at = std::find(list.begin(), list.end(), renderer);
    if (at != list.end())
        list.erase(at);
}

void CanvasManager::RemoveCanvasPending(Canvas* canvas)
{
    auto it = m_Pending.find(canvas);
    if (it == m_Pending.end())
        return;
    // Each mark must be cleared, or AddDirtyRenderer would take the renderer for queued and return
    // early.
    for (CanvasRenderer* r : it->second)
        r->SetQueuedCanvas(nullptr);
    m_Pending.erase(it);
}

bool CanvasManager::IsPending(Canvas* canvas, CanvasRenderer* renderer) const
{
    return canvas != nullptr && renderer->GetQueuedCanvas() == canvas;
}

void CanvasManager::FlushDirtyRenderers(Canvas* canvas)
{
    auto it = m_Pending.find(canvas);
    if (it == m_Pending.end())
        return;
    std::vector<CanvasRenderer*> renderers;
    // The list is taken out and the marks are cleared before any renderer runs. One that is marked
    // again during processing then joins the fresh list for the next flush instead of changing the
    // vector being walked.
    renderers.swap(it->second);
    for (CanvasRenderer* r : renderers)
        r->SetQueuedCanvas(nullptr);
    for (CanvasRenderer* r : renderers)
        r->ProcessPendingChanges();
}

void CanvasManager::DrainRendererTransformChanges()
{
    // A new sibling order changes only the drawing order, so the list is marked and the renderer
    // itself isn't queued. The list holding its instruction is preferred; a renderer without one
    // falls back to its canvas.
    ForChangedComponents<CanvasRenderer>(GetCanvasRendererSiblingSystem(), [](CanvasRenderer& r) {
        if (r.GetMainHandle().list != nullptr)
            r.GetMainHandle().list->MarkDirty(kCanvasDirtyList);
        else if (Canvas* c = r.GetCanvas())
            c->MarkDirty(kCanvasDirtyList);
    });
    ForChangedComponents<CanvasRenderer>(GetCanvasRendererTRSSystem(), [](CanvasRenderer& r) { r.OnPositionChanged(); });
}

void CanvasManager::UpdateRectTransforms()
{
    for (Canvas* c : std::vector<Canvas*>(m_Canvases))
        Canvas::UpdateCanvasRectTransform(c, false);
}

void CanvasManager::PlaceCanvasesOnCameras()
{
    for (Canvas* c : std::vector<Canvas*>(m_Canvases))
        if (c->GetRenderMode() == kRenderModeCameraPlane)
            c->UpdateCameraPlacement();
}

void CanvasManager::UpdateCanvases()
{
    // The callback runs before the updates, so changes it makes to renderers are picked up by the
    // same pass.
    if (s_SendWillRenderCanvases != nullptr)
        s_SendWillRenderCanvases();
    for (Canvas* c : std::vector<Canvas*>(m_Canvases))
        UpdateBatches(c, false);
}

// The order of steps matters: the running build is waited for because it was handed the
// instruction array, the list is rebuilt so that handles point at real entries, and only then are
// pending changes written through them. Nested canvases follow by recursion, each with its own
// list and build.
void CanvasManager::UpdateBatches(Canvas* canvas, bool driveRectTransform)
{
    CanvasBatchData& data = canvas->GetBatchData();
    WaitForCanvasBuild(data);
    if (driveRectTransform)
        Canvas::UpdateCanvasRectTransform(canvas, true);
    // This handles every changed canvas, not just the one passed in. It comes before the flush
    // because FillInstruction computes matrices from the list's worldToLocal.
    ForChangedComponents<Canvas>(GetCanvasTRSSystem(), [](Canvas& c) {
        c.RefreshWorldToLocal();
        c.MarkDirty(kCanvasDirtyAll);
    });
    const float gate = canvas->GetGateAlpha();
    if (CanvasManager* m = GetCanvasManagerPtr())
        m->DrainRendererTransformChanges();
    canvas->RebuildInstructionList();
    if (CanvasManager* m = GetCanvasManagerPtr())
        m->FlushDirtyRenderers(canvas);
    CanvasInstructionList& list = canvas->GetInstructionList();
    if (list.dirty & kCanvasDirtyGeometry)
    {
        Canvas* root = canvas->GetRootCanvas();
        CanvasBatchSettings s;
        s.notWorld = canvas->GetRenderMode() != kRenderModeWorld;
        s.bucketSize = root->m_SortingBucketNormalizedSize != 0.0f ? root->m_SortingBucketNormalizedSize : 0.1f;
        s.minimumCellSize = MinimumCellSize(*canvas, s.bucketSize);
        s.channelFlags = canvas->m_AdditionalShaderChannelsFlag;
        // With a gate alpha of 0 the build gets no instructions, while the list keeps them for
        // when the alpha rises again.
        const int count = gate > 0.0f ? static_cast<int>(list.instructions.size()) : 0;
        ScheduleBatchBuild(data, count, list.instructions.data(), list.vertexTotal, list.indexTotal, s);
        // Only the geometry bit was dealt with here; the other bits stay set.
        list.dirty &= static_cast<uint16_t>(~kCanvasDirtyGeometry);
        canvas->SetBoundsStaleUpwards();
    }
    for (Canvas* nested : std::vector<Canvas*>(canvas->GetNestedCanvases()))
        UpdateBatches(nested, false);
}

namespace
{
// Walks the batches in drawing order. A placeholder record is replaced by the batches of the next
// nested canvas, and the counter is shared through the recursion: for A, a placeholder and B, with
// two nested batches, A gets 1, the nested ones 2 and 3, and B gets 4. The manual flag skips the
// test that the camera is in the manager.
void EmitCanvasTo(Canvas& canvas, Camera* camera, int16_t& counter, bool manual)
{
    CanvasBatchData& data = canvas.GetBatchData();
    CompleteCanvasGeometry(data);
    if (!manual && (camera == nullptr || !camera->IsAddedToManager()))
        return;
    // The matrix is the root canvas's, also for nested canvases, while the layer is the canvas's
    // own.
    Transform* t = canvas.GetRootCanvas()->GetGameObject().QueryComponent<Transform>();
    Matrix4x4f matrix;
    matrix.SetIdentity();
    if (t != nullptr)
        matrix = t->GetLocalToWorldMatrix();
    const int layer = static_cast<int>(canvas.GetGameObject().GetLayer());
    std::vector<Canvas*>& nested = canvas.GetNestedCanvases();
    size_t next = 0;
    // Without batches there are no placeholders to lead to the nested canvases, so they are
    // emitted directly in list order.
    if (data.batches.empty())
    {
        for (Canvas* n : nested)
            EmitCanvasTo(*n, camera, counter, manual);
        return;
    }
    for (const CanvasBatchRecord& b : data.batches)
    {
        if (b.nestedCanvas)
        {
            if (next < nested.size())
                EmitCanvasTo(*nested[next++], camera, counter, manual);
            continue;
        }
        ++counter;
        CreateCanvasBatchRenderer(canvas, b, matrix, layer, camera, counter);
    }
}
} // namespace

// One counter runs over all canvases and cameras of the call. A display of -1 accepts every
// camera. World canvases go to each accepted camera, camera-plane ones only to their own.
void CanvasManager::EmitForCameras(const std::vector<Camera*>& cameras, int display)
{
    int16_t counter = 0;
    for (Canvas* c : std::vector<Canvas*>(m_Canvases))
    {
        const int mode = c->GetRenderMode();
        if (mode != kRenderModeCameraPlane && mode != kRenderModeWorld)
            continue;
        for (Camera* camera : cameras)
        {
            if (display != -1 && display != camera->GetTargetDisplay())
                continue;
            if (mode == kRenderModeWorld || camera == c->GetWorldCamera())
                EmitCanvasTo(*c, camera, counter, false);
        }
    }
}

// Here the counter starts anew at 0, and the camera needn't be in the manager.
void CanvasManager::EmitForCamera(Camera& camera)
{
    int16_t counter = 0;
    for (Canvas* c : std::vector<Canvas*>(m_Canvases))
    {
        const int mode = c->GetRenderMode();
        if (mode == kRenderModeWorld || (mode == kRenderModeCameraPlane && c->GetWorldCamera() == &camera))
            EmitCanvasTo(*c, &camera, counter, true);
    }
}

// An active head-mounted display shows no overlay canvas; said once until
// the flag is cleared.
void CanvasManager::WarnOfOverlayInVR(const Canvas& canvas)
{
    const IVRDevice* vr = GetVRDevice();
    if (m_VRWarningShown || vr == nullptr || !vr->GetActive())
        return;
    m_VRWarningShown = true;
    const GameObject* go = canvas.GetGameObjectPtr();
    const core::string text = go != nullptr
        ? Format("A Canvas named \"%s\" with a render mode of ScreenSpaceOverlay is being used while VR is also enabled. This Canvas "
                 "will continue to incur a rendering cost, but will not be visible while in VR. Is this intentional?", go->GetName())
        : core::string("A Canvas with a render mode of ScreenSpaceOverlay is being used while VR is also enabled. This Canvas will "
                       "continue to incur a rendering cost, but will not be visible while in VR. Is this intentional?");
    DebugStringToFile(text.c_str(), 0, __FILE__, __LINE__, kScriptingWarning, go != nullptr ? go->GetInstanceID() : 0);
}

void CanvasManager::RenderOverlays(int display)
{
    bool begun = false;
    for (Canvas* c : std::vector<Canvas*>(m_Canvases))
    {
        if (c->GetTargetDisplay() != display || c->GetRenderMode() != kRenderModeScreenSpaceOverlay)
            continue;
        // Set-up waits for the first matching canvas, so a display without overlays skips it.
        if (!begun)
        {
            BeginOverlayRendering(display);
            begun = true;
        }
        WarnOfOverlayInVR(*c);
        DrawOverlayCanvas(*c);
    }
    SetGUIZTestMode(4.0f);
}
} // namespace UI
