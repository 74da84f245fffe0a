/*
 * Keeps the on-screen and off-screen cameras as two depth-ordered lists of instance ids and
 * renders them, either through the installed pipeline hooks or through the built-in walk over
 * camera stacks. Ids are turned back into cameras at each use, so a camera destroyed in between
 * comes back as null and is skipped by the render walks. While a render pass runs, adding or
 * removing a camera is only queued; the pass clears its flag and then applies the queue. One
 * global manager instance is created on first demand and dropped at cleanup.
 */
#include "Runtime/Camera/RenderManager.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/RendererScene.h"

#include <algorithm>
#include <initializer_list>
#include <memory>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Shaders/GrabPasses.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/ObjectUnregisterCount.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Interfaces/IVRDevice.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"

namespace
{
std::unique_ptr<RenderManager> g_RenderManagerInstance;

// A render looks its current camera up by id several times: the camera last
// found stays the answer for its id while no object leaves the registry (an
// id found empty is asked again, as its object may be loaded meanwhile).
Camera* RenderManagerLookUpCamera(int32_t id)
{
    // One cache per thread, so no locking is needed. An entry answers only while both the id and
    // the unregister count still match.
    thread_local int32_t s_FoundId = 0;
    thread_local Camera* s_Found = nullptr;
    thread_local uint64_t s_FoundAtCount = 0;
    if (id == 0)
        return nullptr;
    // Read before the lookup: if an object leaves the registry meanwhile, the entry is stored
    // under the older count and the next call asks again.
    const uint64_t count = GetObjectUnregisterCount();
    if (id == s_FoundId && count == s_FoundAtCount)
        return s_Found;
    Camera* camera = dynamic_cast<Camera*>(Object::IDToPointer(id));
    if (camera != nullptr)
    {
        s_FoundId = id;
        s_Found = camera;
        s_FoundAtCount = count;
    }
    return camera;
}

// Removes every occurrence of the id and keeps the order of the rest; an id that isn't in the list
// changes nothing.
void RenderManagerErase(std::vector<int32_t>& list, int32_t id)
{
    list.erase(std::remove(list.begin(), list.end(), id), list.end());
}

bool RenderManagerHasCurrentCamera()
{
    return g_RenderManagerInstance != nullptr && g_RenderManagerInstance->GetCurrentCamera() != nullptr;
}

RenderManagerPipelineActiveQuery g_RenderManagerPipelineActive = nullptr;
RenderManagerPipelineFrame g_RenderManagerPipelineFrame = nullptr;

// The engine's camera-rendered listeners hear of each camera the loops
// rendered that is still there afterwards.
void AfterCameraRendered(int32_t id)
{
    if (Camera* camera = RenderManagerLookUpCamera(id))
        GetEngineCallbackRegistry().cameraRendered.Invoke(camera);
}

// The value is the manager that RenderThroughPipeline passed as `this`; the cast relies on that
// pairing of callback and value.
void RenderManagerRenderCameraForPipeline(Camera& camera, void* value)
{
    static_cast<RenderManager*>(value)->RenderSingleCamera(camera);
}
}

void SetRenderManagerPipelineHooks(RenderManagerPipelineActiveQuery isActive, RenderManagerPipelineFrame frame)
{
    g_RenderManagerPipelineActive = isActive;
    g_RenderManagerPipelineFrame = frame;
}

// Both hooks must be installed before the query is asked, so a caller that gets true may call the
// frame hook without its own null check.
bool RenderManagerPipelineIsActive()
{
    return g_RenderManagerPipelineActive != nullptr && g_RenderManagerPipelineFrame != nullptr && g_RenderManagerPipelineActive();
}

bool RenderManagerPipelineFrameFor(const std::vector<Camera*>& cameras, RenderManagerCameraCallback callback, void* value)
{
    return RenderManagerPipelineIsActive() && g_RenderManagerPipelineFrame(cameras, callback, value);
}

// May be called repeatedly: the instance is created once, while the camera query and the grab
// passes are installed again on each call.
void InitializeRenderManager()
{
    if (!g_RenderManagerInstance)
        g_RenderManagerInstance = std::make_unique<RenderManager>();
    SetRendererCurrentCameraQuery(&RenderManagerHasCurrentCamera);
    InstallGrabPasses();
}

void CleanupRenderManager()
{
    SetRendererCurrentCameraQuery(nullptr);
    g_RenderManagerInstance.reset();
}

// Never fails for want of an instance: after a cleanup, the next call builds a new manager with
// empty state.
RenderManager& GetRenderManager()
{
    InitializeRenderManager();
    return *g_RenderManagerInstance;
}

void RenderManagerEndOfFrameCleanup()
{
    ClearAllCameraIntermediateRenderers();
    // Jobs the device still reads from this frame are waited for here.
    GfxDevice::SyncMainDeviceJobFences();
}

void RenderManager::UpdatePreviousViewProjection()
{
    for (const std::vector<int32_t>* list : {&m_OnScreen, &m_OffScreen})
        for (int32_t id : *list)
            if (Camera* camera = RenderManagerLookUpCamera(id))
                camera->UpdatePreviousViewProjection();
}

bool RenderManager::AnyCameraNeedsMotionVectors() const
{
    for (const std::vector<int32_t>* list : {&m_OnScreen, &m_OffScreen})
        for (int32_t id : *list)
        {
            Camera* camera = RenderManagerLookUpCamera(id);
            // Tests bit value 4 of the mode, whatever else is set: mode 5 (4 + 1) counts, mode 3
            // (2 + 1) doesn't. Disabled cameras are passed over.
            if (camera != nullptr && camera->GetEnabled() && (camera->GetDepthTextureMode() & 4) != 0)
                return true;
        }
    return false;
}

void RenderManager::AddCamera(Camera* camera)
{
    const int32_t id = camera->GetInstanceID();
    // The latest request wins: any earlier queued add or remove of this camera is dropped, so an
    // id sits in at most one of the two queues.
    RenderManagerErase(m_CamerasToAdd, id);
    RenderManagerErase(m_CamerasToRemove, id);
    if (m_RenderingCameras)
    {
        m_CamerasToAdd.push_back(id);
        return;
    }
    // Erased from both lists, since the target texture may have changed since the camera was last
    // added. Adding a camera again is thus also how it moves to the other list or to a new depth
    // position.
    RenderManagerErase(m_OnScreen, id);
    RenderManagerErase(m_OffScreen, id);
    std::vector<int32_t>& list = camera->GetTargetTexture() != nullptr ? m_OffScreen : m_OnScreen;
    // Before the first camera of strictly greater depth: equal depths keep
    // the order in which they were added.
    auto at = list.begin();
    // With depths 0, 1, 1, 2 in the list, a new camera of depth 1 goes in just before the 2. Ids
    // without a camera are stepped over, and without a deeper camera the new one goes at the end.
    for (; at != list.end(); ++at)
    {
        Camera* other = RenderManagerLookUpCamera(*at);
        if (other != nullptr && other->GetDepth() > camera->GetDepth())
            break;
    }
    list.insert(at, id);
}

void RenderManager::RemoveCamera(Camera* camera)
{
    const int32_t id = camera->GetInstanceID();
    RenderManagerErase(m_CamerasToAdd, id);
    RenderManagerErase(m_CamerasToRemove, id);
    if (m_RenderingCameras)
    {
        m_CamerasToRemove.push_back(id);
        return;
    }
    RenderManagerErase(m_OnScreen, id);
    RenderManagerErase(m_OffScreen, id);
    // The current camera must not stay on a removed id: the first on-screen camera takes over, or
    // 0 for none.
    if (m_CurrentCamera == id)
        m_CurrentCamera = m_OnScreen.empty() ? 0 : m_OnScreen.front();
}

// Must run after m_RenderingCameras is cleared, otherwise AddCamera and RemoveCamera would only
// queue the same requests again.
void RenderManager::ApplyPendingCameraChanges()
{
    std::vector<int32_t> removals;
    // Swapped into a local because RemoveCamera erases from m_CamerasToRemove, which would
    // invalidate a loop running over it. The additions are handled the same way.
    removals.swap(m_CamerasToRemove);
    for (int32_t id : removals)
        if (Camera* camera = RenderManagerLookUpCamera(id))
            RemoveCamera(camera);
    std::vector<int32_t> additions;
    additions.swap(m_CamerasToAdd);
    for (int32_t id : additions)
        if (Camera* camera = RenderManagerLookUpCamera(id))
            AddCamera(camera);
}

Camera* RenderManager::GetCurrentCamera() const { return RenderManagerLookUpCamera(m_CurrentCamera); }

void RenderManager::SetCurrentCamera(Camera* camera) { m_CurrentCamera = camera != nullptr ? camera->GetInstanceID() : 0; }

int RenderManager::GetAllCameras(std::vector<Camera*>& out) const
{
    out.clear();
    for (int32_t id : m_OnScreen)
        out.push_back(RenderManagerLookUpCamera(id));
    for (int32_t id : m_OffScreen)
        out.push_back(RenderManagerLookUpCamera(id));
    return static_cast<int>(out.size());
}

void RenderManager::UpdateImplicitAspects()
{
    for (int32_t id : m_OnScreen)
        if (Camera* camera = RenderManagerLookUpCamera(id))
            camera->ResetAspect();
}

// The built-in path: groups the list into stacks and, for each enabled camera, culls, updates the
// velocity and renders. Stereo cameras are instead handed whole to RenderStereo.
void RenderManager::RenderList(const std::vector<int32_t>& list, bool onScreen)
{
    IVRDevice* stereoDevice = onScreen ? GetVRDevice() : nullptr;
    // The lists do not change during the walk: changes are queued.
    std::vector<CameraStack> stacks;
    BuildCameraStacks(list, stacks);
    bool first = true;
    for (const CameraStack& stack : stacks)
    {
        CameraStackRenderingState state;
        // Points at a local of this loop pass, so it has to be reset to null before the state goes
        // out of scope.
        m_CurrentStack = &state;
        state.BeginStack(stack, first);
        first = false;
        for (int32_t id : stack.cameras)
        {
            Camera* camera = RenderManagerLookUpCamera(id);
            if (camera == nullptr || !camera->GetEnabled())
                continue;
            state.SetCurrentCamera(camera);
            m_CurrentCamera = id;
            if (stereoDevice != nullptr && stereoDevice->GetActive() && camera->IsStereoEnabled())
            {
                camera->RenderStereo(*stereoDevice, Camera::kRenderFlagSetRenderTarget, 0);
                AfterCameraRendered(id);
                // The `continue` below skips the call at the end of the loop body, so the stereo
                // branch applies the queued scene changes itself.
                GetRendererScene().ApplyPendingChanges();
                continue;
            }
            CullResults results;
            if (camera->GetEnabled())
                camera->Cull(results, 0);
            // Culling may have destroyed or disabled the camera. The pointer is compared with a
            // new lookup first and dereferenced only if they match.
            if (RenderManagerLookUpCamera(id) == camera && camera->GetEnabled())
            {
                camera->UpdateVelocity();
                camera->Render(results, Camera::kRenderFlagSetRenderTarget);
                AfterCameraRendered(id);
            }
            // Changes queued while the camera culled and rendered.
            GetRendererScene().ApplyPendingChanges();
        }
        state.ReleaseTemporaries();
        m_CurrentStack = nullptr;
    }
}

// Renders one camera on behalf of a pipeline, with the same checks around culling as the built-in
// walk but without a camera stack or a stereo branch.
void RenderManager::RenderSingleCamera(Camera& camera)
{
    if (!camera.GetEnabled())
        return;
    const int32_t id = camera.GetInstanceID();
    m_CurrentCamera = id;
    CullResults results;
    camera.Cull(results, 0);
    if (RenderManagerLookUpCamera(id) == &camera && camera.GetEnabled())
    {
        camera.UpdateVelocity();
        camera.Render(results, Camera::kRenderFlagSetRenderTarget);
        AfterCameraRendered(id);
    }
    GetRendererScene().ApplyPendingChanges();
}

// Answers whether the list has been dealt with; on false the caller falls back to its own
// rendering, if it has any for that pass.
bool RenderManager::RenderThroughPipeline(const std::vector<int32_t>& list, bool evenWhenEmpty)
{
    std::vector<Camera*> cameras;
    for (int32_t id : list)
    {
        Camera* camera = RenderManagerLookUpCamera(id);
        if (camera != nullptr && camera->GetEnabled())
            cameras.push_back(camera);
    }
    // Nothing to draw counts as done, so the caller doesn't start the built-in walk. With
    // evenWhenEmpty the pipeline's frame runs even without cameras.
    if (cameras.empty() && !evenWhenEmpty)
        return true;
    return g_RenderManagerPipelineFrame(cameras, &RenderManagerRenderCameraForPipeline, this);
}

void RenderManager::RenderOffscreenCameras()
{
    m_RenderingCameras = true;
    // An active pipeline gets the off-screen cameras here, when there are
    // any, and the display's cameras in their own call.
    if (!RenderManagerPipelineIsActive() || !RenderThroughPipeline(m_OffScreen, false))
        RenderList(m_OffScreen, false);
    // Cleared before the queue is applied, so the changes reach the lists instead of being queued
    // again.
    m_RenderingCameras = false;
    ApplyPendingCameraChanges();
}

void RenderManager::RenderCameras(int displayIndex)
{
    m_RenderingCameras = true;
    // Cameras draw in the pass for display 0 only; a pipeline also takes
    // them for the pass of no particular display (-1).
    const bool byPipeline = RenderManagerPipelineIsActive() && (displayIndex == 0 || displayIndex == -1) && RenderThroughPipeline(m_OnScreen, true);
    // If the pipeline declines, only display 0 falls back to the built-in walk; for -1 nothing is
    // drawn here.
    if (!byPipeline && displayIndex == 0)
        RenderList(m_OnScreen, true);
    m_RenderingCameras = false;
    ApplyPendingCameraChanges();
}

void RenderManager::InvokeOnRenderObject()
{
    if (BehaviourManagersExist())
        RenderObjectBehaviourManager::Instance().Update();
}
