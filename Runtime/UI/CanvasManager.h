// The one UI system of the engine: the ordered list of canvases drawn on
// their own, the per-canvas sets of renderers with pending changes, and the
// canvas work of each frame done from the player's frame hooks.  Main thread.
#pragma once
#include <map>
#include <set>
#include <vector>

class Camera;

namespace UI
{
class Canvas;
class CanvasRenderer;

class IUISystem
{
public:
    virtual void Noop() {}
    virtual ~IUISystem() = default;
};

class CanvasManager : public IUISystem
{
public:
    void AddCanvas(Canvas* canvas);
    void RemoveCanvas(Canvas* canvas);
    void SortCanvases();
    int GetCanvasIndex(Canvas* canvas) const;
    const std::vector<Canvas*>& GetCanvases() const { return m_Canvases; }

    void AddDirtyRenderer(Canvas* canvas, CanvasRenderer* renderer);
    void RemoveDirtyRenderer(Canvas* canvas, CanvasRenderer* renderer);
    void RemoveCanvasPending(Canvas* canvas);
    void FlushDirtyRenderers(Canvas* canvas);
    bool IsPending(Canvas* canvas, CanvasRenderer* renderer) const;
    // Renderers with pending sibling-order changes mark their list dirty;
    // those with pending position changes get the position treatment.
    void DrainRendererTransformChanges();

    // The frame's steps.
    void UpdateRectTransforms();
    void PlaceCanvasesOnCameras();
    void UpdateCanvases();
    static void UpdateBatches(Canvas* canvas, bool driveRectTransform);
    void EmitForCameras(const std::vector<Camera*>& cameras, int display);
    void EmitForCamera(Camera& camera);
    void RenderOverlays(int display);
    void ClearVRWarning() { m_VRWarningShown = false; }

private:
    void WarnOfOverlayInVR(const Canvas& canvas);

    std::vector<Canvas*> m_Canvases;
    std::map<Canvas*, std::vector<CanvasRenderer*>> m_Pending;
    bool m_VRWarningShown = false;
};

CanvasManager& GetCanvasManager();
CanvasManager* GetCanvasManagerPtr();
// Made by the canvas type's start-up (and by hand in tools and tests).
void CreateCanvasManager();
void DestroyCanvasManager();
// The managed "SendWillRenderCanvases" call (installed by the UI module).
void SetSendWillRenderCanvasesCallback(void (*callback)());
} // namespace UI
