// Keeps every enabled camera in one of two lists sorted by depth (on-screen
// and off-screen) and renders them once per frame.  Changes asked for while
// a list is being walked are queued and applied when the walk ends,
// removals first.  Main thread only.
#pragma once
#include <cstdint>
#include <vector>

class Camera;
class CameraStackRenderingState;

class RenderManager
{
public:
    void AddCamera(Camera* camera);
    void RemoveCamera(Camera* camera);
    void RenderOffscreenCameras();
    void RenderCameras(int displayIndex);

    Camera* GetCurrentCamera() const;
    void SetCurrentCamera(Camera* camera);
    CameraStackRenderingState* GetCurrentCameraStack() const { return m_CurrentStack; }
    void SetCurrentCameraAndStack(Camera* camera, CameraStackRenderingState* stack) { SetCurrentCamera(camera); m_CurrentStack = stack; }
    int GetAllCamerasCount() const { return static_cast<int>(m_OnScreen.size() + m_OffScreen.size()); }
    // On-screen cameras, then off-screen ones; gone cameras as null.
    int GetAllCameras(std::vector<Camera*>& out) const;
    const std::vector<int32_t>& GetOnScreenCameras() const { return m_OnScreen; }
    const std::vector<int32_t>& GetOffScreenCameras() const { return m_OffScreen; }
    bool IsRenderingCameras() const { return m_RenderingCameras; }
    // Every listed camera's view-projection becomes its previous one.
    void UpdatePreviousViewProjection();
    // Whether a listed, enabled camera asks for motion vectors.
    bool AnyCameraNeedsMotionVectors() const;
    void UpdateImplicitAspects();
    // Culls and renders one enabled camera to its target, as the walk of a
    // list does (what a custom pipeline's script code renders a camera with).
    void RenderSingleCamera(Camera& camera);
    // Calls "OnRenderObject" on the behaviours of the render-object list
    // (RenderObjectBehaviourManager) once each.
    void InvokeOnRenderObject();

private:
    // The list's enabled cameras handed to the pipeline (an empty list only
    // when asked); false when the pipeline took none after all.
    bool RenderThroughPipeline(const std::vector<int32_t>& list, bool evenWhenEmpty);
    void RenderList(const std::vector<int32_t>& list, bool onScreen);
    void ApplyPendingCameraChanges();

    int32_t m_CurrentCamera = 0;
    CameraStackRenderingState* m_CurrentStack = nullptr;
    std::vector<int32_t> m_OnScreen;
    std::vector<int32_t> m_OffScreen;
    std::vector<int32_t> m_CamerasToAdd;
    std::vector<int32_t> m_CamerasToRemove;
    bool m_RenderingCameras = false;
};

// A custom render pipeline, when one is active, takes the frame's cameras:
// the render manager then renders none itself.  Installed by the pipeline
// hooks; without them the render manager always renders.
typedef void (*RenderManagerCameraCallback)(Camera& camera, void* value);
typedef bool (*RenderManagerPipelineActiveQuery)();
typedef bool (*RenderManagerPipelineFrame)(const std::vector<Camera*>& cameras, RenderManagerCameraCallback callback, void* value);
void SetRenderManagerPipelineHooks(RenderManagerPipelineActiveQuery isActive, RenderManagerPipelineFrame frame);
// True when the installed pipeline hooks report an active pipeline.
bool RenderManagerPipelineIsActive();
// The cameras handed to the active pipeline; false when none is active.
bool RenderManagerPipelineFrameFor(const std::vector<Camera*>& cameras, RenderManagerCameraCallback callback, void* value);

void InitializeRenderManager();
void CleanupRenderManager();
RenderManager& GetRenderManager();
// The frame's end: every camera's scripted draws are dropped and the
// device's pending job fences are waited for.
void RenderManagerEndOfFrameCleanup();
