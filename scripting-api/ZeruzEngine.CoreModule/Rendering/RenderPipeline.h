// The hooks through which the engine hands its rendering to a script-made
// pipeline: the pipeline manager the engine calls for each render loop, the
// render context that lists the loop's cameras, and the lighting features
// the active pipeline supports.  Main thread only.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"

namespace ZeruzEngine::Experimental::Rendering
{
// One engine render loop: its native pointer.
struct ScriptableRenderContext
{
    // The struct holds nothing but this pointer, so every copy of a context refers to the same
    // engine loop. There is no destructor and nothing here frees the pointer; the loop stays the
    // engine's.
    System::IntPtr m_Ptr;

    // A default-made context has a null pointer, which Validate turns into an ArgumentException.
    // It is a placeholder until a real loop pointer is assigned.
    ScriptableRenderContext() : m_Ptr{nullptr} {}
    // Explicit, so a bare pointer such as the loopPtr of DoRenderLoop_Internal cannot turn into a
    // context unnoticed. The pointer is stored as given; checking it is left to Validate.
    explicit ScriptableRenderContext(System::IntPtr ptr) : m_Ptr(ptr) {}
    // A zero pointer raises ArgumentException.
    void Validate() const;
    int32_t GetNumberOfCameras();
    Ref<Camera> GetCamera(int32_t index);

    ZERUZ_STRUCT(ScriptableRenderContext, ZERUZ_CORE_MODULE, "ZeruzEngine.Experimental.Rendering", "ScriptableRenderContext", false)
    {
        b.Field("m_Ptr", &ScriptableRenderContext::m_Ptr, rt::kFieldPrivate);
    }
};

// What a script-made pipeline has to provide. The virtual base means that a class reaching
// IDisposable virtually by more than one path still has a single IDisposable part, so converting
// to it stays unambiguous.
struct IRenderPipeline : virtual System::IDisposable
{
    virtual bool get_disposed() = 0;
    // The context comes by value, so the pipeline gets its own copy of the loop pointer, while the
    // camera array is a shared managed reference.
    virtual void Render(ScriptableRenderContext renderContext, Ref<rt::Array<Ref<Camera>>> cameras) = 0;
    ZERUZ_INTERFACE(IRenderPipeline, ZERUZ_CORE_MODULE, "ZeruzEngine.Experimental.Rendering", "IRenderPipeline")
    {
        // The base interface is declared to the runtime along with the two methods. A method added
        // to the C++ interface also needs an entry here to be registered.
        b.Implements<System::IDisposable>()
            .Method<&IRenderPipeline::get_disposed>("get_disposed")
            .Method<&IRenderPipeline::Render>("Render");
    }
};

// The factory side of a pipeline. The manager keeps the asset and the pipeline as two separate
// references, so dropping or replacing one does not by itself change the other.
struct IRenderPipelineAsset
{
    // Virtual, so that destroying an implementing object through a pointer to this interface runs
    // the destructor of its real class.
    virtual ~IRenderPipelineAsset() {}
    virtual void DestroyCreatedInstances() = 0;
    virtual Ref<IRenderPipeline> CreatePipeline() = 0;
    ZERUZ_INTERFACE(IRenderPipelineAsset, ZERUZ_CORE_MODULE, "ZeruzEngine.Experimental.Rendering", "IRenderPipelineAsset")
    {
        b.Method<&IRenderPipelineAsset::DestroyCreatedInstances>("DestroyCreatedInstances")
            .Method<&IRenderPipelineAsset::CreatePipeline>("CreatePipeline");
    }
};

// All state is static: there is one current asset, one current pipeline and one camera array for
// the whole process. No lock guards them, which is why calls have to stay on the main thread.
struct RenderPipelineManager : System::Object
{
    // The asset in use, or null when there is none; CleanupRenderPipeline does nothing while it is
    // null.
    static Ref<IRenderPipelineAsset> s_CurrentPipelineAsset;
    // Starts as an empty array, not as null, once ResetClassState has run.
    static Ref<rt::Array<Ref<Camera>>> s_Cameras;
    static int32_t s_CameraCapacity;
    // Storage behind get_currentPipeline and set_currentPipeline. It is registered below under a
    // different name from this C++ one, so a rename here must leave the registered string alone.
    static Ref<IRenderPipeline> s_CurrentPipeline;

    static Ref<IRenderPipeline> get_currentPipeline();
    static void set_currentPipeline(Ref<IRenderPipeline> value);

    // Engine-called: forgets the asset and its pipeline; nothing happens
    // without an asset.
    static void CleanupRenderPipeline();
    // Engine-called for each render loop.
    static void DoRenderLoop_Internal(Ref<IRenderPipelineAsset> pipe, System::IntPtr loopPtr);
    static void GetCameras(ScriptableRenderContext context);
    static void PrepareRenderPipeline(Ref<IRenderPipelineAsset> pipe);

    // The class initialiser's state: no asset, an empty camera array.
    static void ResetClassState();

    ZERUZ_CLASS(RenderPipelineManager, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine.Experimental.Rendering", "RenderPipelineManager")
    {
        // Each string is the managed name and each pointer the C++ member behind it.
        // ResetClassState is deliberately absent from the list as far as the runtime is concerned:
        // it can be reached only from C++.
        b.StaticField("s_CurrentPipelineAsset", &RenderPipelineManager::s_CurrentPipelineAsset, rt::kFieldPrivate)
            .StaticField("s_Cameras", &RenderPipelineManager::s_Cameras, rt::kFieldPrivate)
            .StaticField("s_CameraCapacity", &RenderPipelineManager::s_CameraCapacity, rt::kFieldPrivate)
            .StaticField("<currentPipeline>k__BackingField", &RenderPipelineManager::s_CurrentPipeline, rt::kFieldPrivate)
            .Method<&RenderPipelineManager::get_currentPipeline>("get_currentPipeline")
            .Method<&RenderPipelineManager::set_currentPipeline>("set_currentPipeline")
            .Method<&RenderPipelineManager::CleanupRenderPipeline>("CleanupRenderPipeline")
            .Method<&RenderPipelineManager::DoRenderLoop_Internal>("DoRenderLoop_Internal")
            .Method<&RenderPipelineManager::GetCameras>("GetCameras")
            .Method<&RenderPipelineManager::PrepareRenderPipeline>("PrepareRenderPipeline");
    }
};

// What the active pipeline supports in baked and mixed lighting.  Mixed
// modes as flags: 1 indirect only, 2 subtractive, 4 shadow mask; as mode
// numbers 0, 1, 2.  Bake types as flags: 1 mixed, 2 baked, 4 realtime.
struct SupportedRenderingFeatures : System::Object
{
    // None of the instance fields has an initialiser here, so the starting values are a matter for
    // Ctor and the runtime's allocation.
    int32_t m_ReflectionProbeSupportFlags;
    int32_t defaultMixedLightingMode;
    // A set of mode flags. The flag of mode number n is 1 shifted left by n, so modes 0, 1 and 2
    // give 1, 2 and 4. A value of 5, for example, means indirect only and shadow mask, without
    // subtractive.
    int32_t supportedMixedLightingModes;
    // A set of bake-type flags: 7 stands for mixed, baked and realtime together, 6 for baked and
    // realtime without mixed.
    int32_t supportedLightmapBakeTypes;
    int32_t supportedLightmapsModes;
    bool rendererSupportsLightProbeProxyVolumes;
    bool rendererSupportsMotionVectors;
    bool rendererSupportsReceiveShadows;
    bool rendererSupportsReflectionProbes;
    bool rendererOverridesEnvironmentLighting;
    bool rendererOverridesFog;
    bool rendererOverridesOtherLightingSettings;
    bool rendererSupportsRendererPriority;

    // An ordinary method and not a C++ constructor. C++ code that allocates the object through the
    // runtime has to call it as a separate step.
    void Ctor();

    // The one feature set in force for the process; get_active and set_active are its accessors.
    static Ref<SupportedRenderingFeatures> s_Active;
    static Ref<SupportedRenderingFeatures> get_active();
    static void set_active(Ref<SupportedRenderingFeatures> value);

    static bool IsMixedLightingModeSupported(int32_t mixedMode);
    static bool IsLightmapBakeTypeSupported(int32_t bakeType);
    // Engine-called; each writes its answer through the address.
    static void FallbackMixedLightingModeByRef(System::IntPtr fallbackModePtr);
    // Returns void because the answer goes through isSupportedPtr, so the caller must pass the
    // address of storage that is valid for writing during the call.
    static void IsMixedLightingModeSupportedByRef(int32_t mixedMode, System::IntPtr isSupportedPtr);
    static void IsLightmapBakeTypeSupportedByRef(int32_t bakeType, System::IntPtr isSupportedPtr);
    static void IsLightmapsModeSupportedByRef(int32_t mode, System::IntPtr isSupportedPtr);

    ZERUZ_CLASS(SupportedRenderingFeatures, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine.Experimental.Rendering", "SupportedRenderingFeatures")
    {
        // The registered strings are the managed field names and differ from most of the C++
        // names. Changing a C++ member name is harmless to them, changing a string is not.
        b.Field("m_ReflectionProbeSupportFlags", &SupportedRenderingFeatures::m_ReflectionProbeSupportFlags, rt::kFieldPrivate)
            .Field("<defaultMixedLightingMode>k__BackingField", &SupportedRenderingFeatures::defaultMixedLightingMode, rt::kFieldPrivate)
            .Field("<supportedMixedLightingModes>k__BackingField", &SupportedRenderingFeatures::supportedMixedLightingModes, rt::kFieldPrivate)
            .Field("<supportedLightmapBakeTypes>k__BackingField", &SupportedRenderingFeatures::supportedLightmapBakeTypes, rt::kFieldPrivate)
            .Field("<supportedLightmapsModes>k__BackingField", &SupportedRenderingFeatures::supportedLightmapsModes, rt::kFieldPrivate)
            .Field("<rendererSupportsLightProbeProxyVolumes>k__BackingField",
                   &SupportedRenderingFeatures::rendererSupportsLightProbeProxyVolumes, rt::kFieldPrivate)
            .Field("<rendererSupportsMotionVectors>k__BackingField", &SupportedRenderingFeatures::rendererSupportsMotionVectors, rt::kFieldPrivate)
            .Field("<rendererSupportsReceiveShadows>k__BackingField", &SupportedRenderingFeatures::rendererSupportsReceiveShadows, rt::kFieldPrivate)
            .Field("<rendererSupportsReflectionProbes>k__BackingField", &SupportedRenderingFeatures::rendererSupportsReflectionProbes,
                   rt::kFieldPrivate)
            .Field("<rendererOverridesEnvironmentLighting>k__BackingField", &SupportedRenderingFeatures::rendererOverridesEnvironmentLighting,
                   rt::kFieldPrivate)
            .Field("<rendererOverridesFog>k__BackingField", &SupportedRenderingFeatures::rendererOverridesFog, rt::kFieldPrivate)
            .Field("<rendererOverridesOtherLightingSettings>k__BackingField", &SupportedRenderingFeatures::rendererOverridesOtherLightingSettings,
                   rt::kFieldPrivate)
            .Field("<rendererSupportsRendererPriority>k__BackingField", &SupportedRenderingFeatures::rendererSupportsRendererPriority,
                   rt::kFieldPrivate)
            .Ctor<&SupportedRenderingFeatures::Ctor>()
            .StaticField("s_Active", &SupportedRenderingFeatures::s_Active, rt::kFieldPrivate)
            .Method<&SupportedRenderingFeatures::get_active>("get_active")
            .Method<&SupportedRenderingFeatures::set_active>("set_active")
            .Method<&SupportedRenderingFeatures::IsMixedLightingModeSupported>("IsMixedLightingModeSupported")
            .Method<&SupportedRenderingFeatures::IsLightmapBakeTypeSupported>("IsLightmapBakeTypeSupported")
            .Method<&SupportedRenderingFeatures::FallbackMixedLightingModeByRef>("FallbackMixedLightingModeByRef")
            .Method<&SupportedRenderingFeatures::IsMixedLightingModeSupportedByRef>("IsMixedLightingModeSupportedByRef")
            .Method<&SupportedRenderingFeatures::IsLightmapBakeTypeSupportedByRef>("IsLightmapBakeTypeSupportedByRef")
            .Method<&SupportedRenderingFeatures::IsLightmapsModeSupportedByRef>("IsLightmapsModeSupportedByRef");
    }
};
}  // namespace ZeruzEngine::Experimental::Rendering
