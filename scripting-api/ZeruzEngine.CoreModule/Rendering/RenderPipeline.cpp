/*
 * Runs a scripted render pipeline when the engine asks for a frame, and answers its questions
 * about supported lighting features. DoRenderLoop_Internal makes the asset's pipeline current,
 * gathers the context's cameras into one shared array and hands both to Render. The manager's
 * statics are set up on first use, so its entry points call EnsureRenderPipelineState before
 * touching them. Dropping an asset also puts the active features back to their defaults.
 */
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/RenderPipeline.h"

namespace ZeruzEngine::Experimental::Rendering
{
namespace
{
typedef int32_t RenderContextCountFn(ScriptableRenderContext*);
typedef void* RenderContextCameraFn(ScriptableRenderContext*, int32_t);

bool g_RenderPipelineStateReady = false;

void EnsureRenderPipelineState()
{
    if (!g_RenderPipelineStateReady)
        RenderPipelineManager::ResetClassState();
}

// Empties the slots but keeps the array, so the cameras are not held alive between frames and the
// next frame can reuse the storage.
void ClearRenderPipelineCameras()
{
    rt::Array<Ref<Camera>>* cameras = RenderPipelineManager::s_Cameras.Get();
    if (cameras == nullptr)
        rt::RaiseNullReference();
    for (int32_t i = 0; i < cameras->get_Length(); ++i)
        cameras->data()[i] = nullptr;
}

// Mixed-lighting flags 4 and 2 are mode numbers 2 and 1; anything else 0.
int32_t MixedModeNumberOfFlags(int32_t flags)
{
    return flags == 4 ? 2 : flags == 2 ? 1 : 0;
}

// Writes exactly one byte, 0 or 1, and does nothing for a null address.
void WriteFeatureByte(System::IntPtr address, bool value)
{
    if (uint8_t* out = static_cast<uint8_t*>(address.m_value))
        *out = value ? 1 : 0;
}
}  // namespace

// ---- ScriptableRenderContext ------------------------------------------------

void ScriptableRenderContext::Validate() const
{
    // Only a null pointer is detected, as in a default-made context; a stale pointer would pass.
    if (m_Ptr.m_value == nullptr)
        Api::RaiseArgument("Invalid ScriptableRenderContext.  This can be caused by allocating a context in user code.");
}

int32_t ScriptableRenderContext::GetNumberOfCameras()
{
    Validate();
    return ZERUZ_INTERNAL_CALL(RenderContextCountFn,
                               "ZeruzEngine.Experimental.Rendering.ScriptableRenderContext::GetNumberOfCameras_Internal_Injected(ZeruzEngine."
                               "Experimental.Rendering.ScriptableRenderContext&)")(this);
}

Ref<Camera> ScriptableRenderContext::GetCamera(int32_t index)
{
    Validate();
    void* camera = ZERUZ_INTERNAL_CALL(RenderContextCameraFn,
                                       "ZeruzEngine.Experimental.Rendering.ScriptableRenderContext::GetCamera_Internal_Injected(ZeruzEngine."
                                       "Experimental.Rendering.ScriptableRenderContext&,System.Int32)")(this, index);
    // Goes through System::Object because the engine's void* points to the object base; null stays
    // null.
    return static_cast<Camera*>(static_cast<System::Object*>(camera));
}

// ---- RenderPipelineManager --------------------------------------------------

Ref<IRenderPipelineAsset> RenderPipelineManager::s_CurrentPipelineAsset;
Ref<rt::Array<Ref<Camera>>> RenderPipelineManager::s_Cameras;
// Must equal the length of s_Cameras, as GetCameras compares only this number before it writes
// into the array.
int32_t RenderPipelineManager::s_CameraCapacity = 0;
Ref<IRenderPipeline> RenderPipelineManager::s_CurrentPipeline;

// Only drops references: a live pipeline is not told, and its asset's DestroyCreatedInstances is
// not called. CleanupRenderPipeline is the orderly way to end one.
void RenderPipelineManager::ResetClassState()
{
    g_RenderPipelineStateReady = true;
    s_CurrentPipelineAsset = nullptr;
    s_Cameras = rt::NewArray<Ref<Camera>>(0);
    s_CameraCapacity = 0;
    s_CurrentPipeline = nullptr;
}

Ref<IRenderPipeline> RenderPipelineManager::get_currentPipeline()
{
    EnsureRenderPipelineState();
    return s_CurrentPipeline;
}

void RenderPipelineManager::set_currentPipeline(Ref<IRenderPipeline> value)
{
    EnsureRenderPipelineState();
    s_CurrentPipeline = value;
}

void RenderPipelineManager::CleanupRenderPipeline()
{
    EnsureRenderPipelineState();
    if (s_CurrentPipelineAsset.Get() == nullptr)
        return;
    // The asset is asked to destroy its instances first, while it is still referenced; only then
    // are the asset and the pipeline forgotten.
    s_CurrentPipelineAsset->DestroyCreatedInstances();
    s_CurrentPipelineAsset = nullptr;
    set_currentPipeline(nullptr);
    // A fresh object undoes whatever feature limits the old pipeline had set, so they do not leak
    // into what renders next.
    SupportedRenderingFeatures::set_active(rt::New<SupportedRenderingFeatures>());
}

// Assets are compared by identity. A different asset, or null, first cleans up the old one; the
// same asset keeps its pipeline unless that was disposed, in which case a new one is created. A
// null asset leaves no current pipeline.
void RenderPipelineManager::PrepareRenderPipeline(Ref<IRenderPipelineAsset> pipe)
{
    EnsureRenderPipelineState();
    if (s_CurrentPipelineAsset.Get() != pipe.Get())
    {
        if (s_CurrentPipelineAsset.Get() != nullptr)
            CleanupRenderPipeline();
        s_CurrentPipelineAsset = pipe;
    }
    if (s_CurrentPipelineAsset.Get() != nullptr && (get_currentPipeline().Get() == nullptr || get_currentPipeline()->get_disposed()))
        set_currentPipeline(s_CurrentPipelineAsset->CreatePipeline());
}

// Relies on the manager's state being set up already, which PrepareRenderPipeline sees to.
void RenderPipelineManager::GetCameras(ScriptableRenderContext context)
{
    const int32_t count = context.GetNumberOfCameras();
    // Resizes on any difference, not just growth, so the array's length is the camera count and
    // Render needs no separate number. Going from 2 to 3 cameras makes a new array of 3; a steady
    // count allocates nothing.
    if (count != s_CameraCapacity)
    {
        // Resized to exactly the count: a new array keeps what fits.
        Ref<rt::Array<Ref<Camera>>> resized = rt::NewArray<Ref<Camera>>(count);
        rt::Array<Ref<Camera>>* old = s_Cameras.Get();
        if (old == nullptr)
            rt::RaiseNullReference();
        for (int32_t i = 0; i < count && i < old->get_Length(); ++i)
            resized->data()[i] = old->data()[i];
        s_Cameras = resized;
        s_CameraCapacity = count;
    }
    for (int32_t i = 0; i < count; ++i)
        s_Cameras->data()[i] = context.GetCamera(i);
}

void RenderPipelineManager::DoRenderLoop_Internal(Ref<IRenderPipelineAsset> pipe, System::IntPtr loopPtr)
{
    PrepareRenderPipeline(pipe);
    // Covers both a null asset and an asset whose CreatePipeline gave nothing; the context is not
    // touched then.
    if (get_currentPipeline().Get() == nullptr)
        return;
    // Clears what may remain if an earlier Render raised an exception and so skipped the clear at
    // the end.
    ClearRenderPipelineCameras();
    ScriptableRenderContext context(loopPtr);
    GetCameras(context);
    // The pipeline gets the shared array itself, whose slots are emptied right after, so it must
    // copy any cameras it wants to keep.
    get_currentPipeline()->Render(context, s_Cameras);
    ClearRenderPipelineCameras();
}

// ---- SupportedRenderingFeatures ---------------------------------------------

Ref<SupportedRenderingFeatures> SupportedRenderingFeatures::s_Active;

void SupportedRenderingFeatures::Ctor()
{
    m_ReflectionProbeSupportFlags = 0;
    defaultMixedLightingMode = 0;
    // 7 is 1 + 2 + 4, the flags of mixed lighting modes 0, 1 and 2, so all three are supported by
    // default.
    supportedMixedLightingModes = 7;
    supportedLightmapBakeTypes = 7;
    supportedLightmapsModes = 1;
    rendererSupportsLightProbeProxyVolumes = true;
    rendererSupportsMotionVectors = true;
    rendererSupportsReceiveShadows = true;
    rendererSupportsReflectionProbes = true;
    rendererOverridesEnvironmentLighting = false;
    rendererOverridesFog = false;
    rendererOverridesOtherLightingSettings = false;
    rendererSupportsRendererPriority = false;
}

// Made on first use and then shared, so changes to the returned object affect later queries. It is
// not null unless creation fails.
Ref<SupportedRenderingFeatures> SupportedRenderingFeatures::get_active()
{
    if (s_Active.Get() == nullptr)
        s_Active = rt::New<SupportedRenderingFeatures>();
    return s_Active;
}

void SupportedRenderingFeatures::set_active(Ref<SupportedRenderingFeatures> value)
{
    s_Active = value;
}

bool SupportedRenderingFeatures::IsMixedLightingModeSupported(int32_t mixedMode)
{
    // One byte is enough, since the ByRef form writes its answer through WriteFeatureByte.
    uint8_t result = 0;
    IsMixedLightingModeSupportedByRef(mixedMode, System::IntPtr{&result});
    return result != 0;
}

bool SupportedRenderingFeatures::IsLightmapBakeTypeSupported(int32_t bakeType)
{
    uint8_t result = 0;
    IsLightmapBakeTypeSupportedByRef(bakeType, System::IntPtr{&result});
    return result != 0;
}

void SupportedRenderingFeatures::FallbackMixedLightingModeByRef(System::IntPtr fallbackModePtr)
{
    Ref<SupportedRenderingFeatures> active = get_active();
    int32_t mode;
    // The preferred mode counts only if all its flags are supported. With default 4 and supported
    // 3, 4 & 3 is 0, so the search goes on: mode 2 needs flag 4 and fails, mode 1 needs flag 2 and
    // is chosen if bake type 1 is supported.
    if (active->defaultMixedLightingMode != 0 &&
        (active->defaultMixedLightingMode & active->supportedMixedLightingModes) == active->defaultMixedLightingMode)
        mode = MixedModeNumberOfFlags(active->defaultMixedLightingMode);
    else if (IsMixedLightingModeSupported(2))
        mode = 2;
    else if (IsMixedLightingModeSupported(1))
        mode = 1;
    else
        mode = 0;
    if (int32_t* out = static_cast<int32_t*>(fallbackModePtr.m_value))
        *out = mode;
}

void SupportedRenderingFeatures::IsMixedLightingModeSupportedByRef(int32_t mixedMode, System::IntPtr isSupportedPtr)
{
    Ref<SupportedRenderingFeatures> active = get_active();
    bool supported = false;
    if (IsLightmapBakeTypeSupported(1))
    {
        // Turns the mode number into its flag: 0, 1 and 2 become 1, 2 and 4. Other numbers become
        // 0 and are unsupported.
        const int32_t flag = mixedMode == 0 ? 1 : mixedMode == 1 ? 2 : mixedMode == 2 ? 4 : 0;
        supported = flag != 0 && (active->supportedMixedLightingModes & flag) != 0;
    }
    WriteFeatureByte(isSupportedPtr, supported);
}

void SupportedRenderingFeatures::IsLightmapBakeTypeSupportedByRef(int32_t bakeType, System::IntPtr isSupportedPtr)
{
    Ref<SupportedRenderingFeatures> active = get_active();
    bool supported;
    // Bake type 1 also needs flag 2 and at least one mixed lighting mode. With supported types 5,
    // type 1 is refused although its own bit is set.
    if (bakeType == 1 && ((active->supportedLightmapBakeTypes & 2) == 0 || active->supportedMixedLightingModes == 0))
        supported = false;
    else
        supported = (bakeType & ~active->supportedLightmapBakeTypes) == 0;
    WriteFeatureByte(isSupportedPtr, supported);
}

void SupportedRenderingFeatures::IsLightmapsModeSupportedByRef(int32_t mode, System::IntPtr isSupportedPtr)
{
    // Every bit of the mode must be supported: with the default of 1, mode 1 passes, while 3
    // leaves bit 2 over and fails. Mode 0 passes whatever is set.
    WriteFeatureByte(isSupportedPtr, (mode & ~get_active()->supportedLightmapsModes) == 0);
}
}  // namespace ZeruzEngine::Experimental::Rendering

ZERUZ_REGISTER(ZeruzEngine::Experimental::Rendering::ScriptableRenderContext)
ZERUZ_REGISTER(ZeruzEngine::Experimental::Rendering::IRenderPipeline)
ZERUZ_REGISTER(ZeruzEngine::Experimental::Rendering::IRenderPipelineAsset)
ZERUZ_REGISTER(ZeruzEngine::Experimental::Rendering::RenderPipelineManager)
ZERUZ_REGISTER(ZeruzEngine::Experimental::Rendering::SupportedRenderingFeatures)
