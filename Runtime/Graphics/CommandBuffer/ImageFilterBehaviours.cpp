// Behaviours with "OnRenderImage" as filters of their game object's camera,
// and the camera's final filters run over what the camera drew.
#include <iterator>
#include <unordered_map>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferShading.h"
#include "Runtime/Graphics/CommandBuffer/ImageFilters.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingAPI.h"

namespace
{
// Keyed by the camera's id: a behaviour leaving a camera that is already
// gone still finds and drops its entry.
std::unordered_map<int32_t, ImageFilters>& CameraFilterTable()
{
    static std::unordered_map<int32_t, ImageFilters> s_Filters;
    return s_Filters;
}

void BehaviourFilterCall(void* target, RenderTexture* source, RenderTexture* destination)
{
    static_cast<MonoBehaviour*>(target)->RenderImageFilter(source, destination);
}

bool FilterMethodCarries(ScriptingMethodPtr method, ScriptingClassPtr attribute)
{
    return attribute != nullptr && ScriptingMethodHasAttribute(method, attribute);
}

void RemoveBehaviourFromCameraFilters(MonoBehaviour& behaviour)
{
    ImageFilterEntry entry;
    entry.target = &behaviour;
    entry.callback = &BehaviourFilterCall;
    auto& table = CameraFilterTable();
    for (auto at = table.begin(); at != table.end();)
    {
        at->second.RemoveImageFilter(entry);
        at = at->second.HasFilters() ? std::next(at) : table.erase(at);
    }
    if (GameObject* go = behaviour.GetGameObjectPtr())
        if (Camera* camera = go->QueryComponent<Camera>())
            camera->RemoveImageFilter(behaviour.GetInstanceID());
}

void AddBehaviourToCameraFilters(MonoBehaviour& behaviour)
{
    ScriptingMethodPtr method = behaviour.GetScriptReference().GetMethod(kOnRenderImage);
    GameObject* go = behaviour.GetGameObjectPtr();
    Camera* camera = go != nullptr ? go->QueryComponent<Camera>() : nullptr;
    if (method == nullptr || camera == nullptr)
        return;
    ScriptingClassPtr opaque = nullptr, afterScale = nullptr, toLDR = nullptr;
    if (IsCoreScriptingClassesBuilt())
    {
        const CoreScriptingClasses& core = GetCoreScriptingClasses();
        opaque = core.ImageEffectOpaque;
        afterScale = core.ImageEffectAfterScale;
        toLDR = core.ImageEffectTransformsToLDR;
    }
    ImageFilterEntry entry;
    entry.target = &behaviour;
    entry.callback = &BehaviourFilterCall;
    entry.transformsToLDR = FilterMethodCarries(method, toLDR);
    entry.kind = FilterMethodCarries(method, opaque) ? 0 : FilterMethodCarries(method, afterScale) ? 2 : 1;
    entry.componentIndex = go->FindComponentIndex(&behaviour);
    CameraFilterTable()[camera->GetInstanceID()].AddImageFilter(entry);
    camera->AddImageFilter(behaviour.GetInstanceID());
}

// Between the opaque and the transparent objects, or at the end of the
// camera: a camera with a target texture filters it in place (the chain puts a
// temporary between); one drawing to the screen has the screen copied out
// first and filtered back onto it.
void RunCameraImageFilterList(Camera& camera, bool opaque)
{
    // A behaviour leaving during its own call changes the list: run a copy.
    std::vector<ImageFilterEntry> filters;
    auto at = CameraFilterTable().find(camera.GetInstanceID());
    if (at != CameraFilterTable().end())
        filters = opaque ? at->second.GetOpaqueFilters() : at->second.GetFinalFilters();
    // Through the stack texture: the opaque filters in place, the final ones
    // (a plain copy without any) into the last camera's final target.
    CameraStackRenderingState* stack = GetRenderManager().GetCurrentCameraStack();
    if (camera.DrawsThroughStackTexture(stack))
    {
        RenderTexture* source = stack->GetTargetForCamera(true);
        RenderTexture* destination = opaque ? source : stack->GetTargetForCamera(false);
        // The last camera's image goes to its final target: its pixel
        // rectangle there is where the chain writes.
        const bool toFinal = !opaque && stack->IsLastCamera();
        if (toFinal)
            camera.SetCurrentTargetTexture(stack->GetFinalTarget());
        ImageFilters::DoRender(source, destination, filters);
        camera.SetCurrentTargetTexture(toFinal ? stack->GetFinalTarget() : stack->GetCurrentTarget());
        return;
    }
    if (filters.empty())
        return;
    if (RenderTexture* target = camera.GetCurrentTargetTexture())
    {
        ImageFilters::DoRender(target, target, filters);
        return;
    }
    int px[4];
    camera.ComputeViewportPixels(px);
    if (px[2] <= 0 || px[3] <= 0)
        return;
    RenderTextureDesc desc;
    desc.width = px[2];
    desc.height = px[3];
    desc.antiAliasing = 1;
    desc.depthBufferFormat = 0;
    desc.colorFormat = int(GetGfxDevice().GetDefaultRTFormat());
    RenderTexture* source = GetRenderBufferManager().GetTextures().GetTempBuffer(desc);
    if (source == nullptr)
        return;
    if (!source->IsCreated())
        source->Create();
    static const float kScale[2] = {1.0f, 1.0f};
    static const float kOffset[2] = {0.0f, 0.0f};
    // The copy reads the bound target: the screen the camera drew.
    RenderTexture::SetBackBufferActive();
    ImageFilters::Blit(CommandDefaultContext(), nullptr, source, 0, kScale, kOffset, kBlitSetRenderTarget);
    ImageFilters::DoRender(source, nullptr, filters);
    GetRenderBufferManager().GetTextures().ReleaseTempBuffer(source);
}

void RunCameraOpaqueImageFilters(Camera& camera)
{
    RunCameraImageFilterList(camera, true);
}

void RunCameraFinalImageFilters(Camera& camera)
{
    RunCameraImageFilterList(camera, false);
}

void CopyCameraTarget(RenderTexture* from, RenderTexture* to, const int* rect)
{
    float scale[2] = {1.0f, 1.0f};
    float offset[2] = {0.0f, 0.0f};
    // Without a source texture the blit grabs the bound target (at the
    // current camera's rectangle); a source texture is read at the rectangle.
    if (from == nullptr)
        RenderTexture::SetBackBufferActive();
    else if (rect != nullptr && from->GetWidth() > 0 && from->GetHeight() > 0)
    {
        scale[0] = float(rect[2]) / float(from->GetWidth());
        scale[1] = float(rect[3]) / float(from->GetHeight());
        offset[0] = float(rect[0]) / float(from->GetWidth());
        offset[1] = float(rect[1]) / float(from->GetHeight());
    }
    ImageFilters::Blit(CommandDefaultContext(), from, to, 0, scale, offset, kBlitSetRenderTarget);
}
}  // namespace

void InstallBehaviourImageFilters()
{
    MonoBehaviour::SetImageFilterHooks(&AddBehaviourToCameraFilters, &RemoveBehaviourFromCameraFilters);
    Camera::SetFinalImageFilterHook(&RunCameraFinalImageFilters);
    Camera::SetTargetCopyHook(&CopyCameraTarget);
    SetRenderLoopOpaqueFilters(&RunCameraOpaqueImageFilters);
}
