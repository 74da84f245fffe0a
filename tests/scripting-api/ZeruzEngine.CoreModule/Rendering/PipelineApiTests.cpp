// The script-made render pipeline over the engine's render context: the
// manager the engine calls for each loop, the cameras it hands over and the
// lighting features the engine asks about.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Export/BindingFrame.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Misc/ProjectSettings/ProjectSettings.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/Graphics/CommandBuffer/RenderPipelineHooks.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/RenderPipeline.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourScripts.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/ThrownException.h"

namespace pipelineapi
{
namespace R = ZeruzEngine::Experimental::Rendering;
namespace Z = ZeruzEngine;
using apitest::Thrown;
using rt::Ref;

// What each Render call saw: the array and how many live cameras it held.
struct SeenRender
{
    // Kept for identity only: the tests compare this address between loops and read nothing
    // through it.
    System::Object* array;
    int32_t length;
    // Cameras that op_Implicit called true during the call; it equals length when no slot was
    // empty or dead.
    int32_t live;
};
// Filled by CountingPipeline::Render and emptied in PipelineApi::SetUp, so index 0 is the first
// loop of the running test.
std::vector<SeenRender> g_SeenRenders;

// A pipeline that draws nothing and only records what it was given. The disposed flag it reports
// is what makes the manager ask the asset for a new pipeline on the next loop.
struct CountingPipeline : System::Object, virtual R::IRenderPipeline
{
    bool disposed;
    bool get_disposed() override { return disposed; }
    void Dispose() override { disposed = true; }
    void Render(R::ScriptableRenderContext, Ref<rt::Array<Ref<Z::Camera>>> cameras) override
    {
        // The cameras are counted here, inside the call, because the manager's array holds only
        // nulls again once the loop has returned.
        int32_t live = 0;
        for (int32_t i = 0; i < cameras->get_Length(); ++i)
            live += Z::Object::op_Implicit(cameras->data()[i].Get()) ? 1 : 0;
        g_SeenRenders.push_back({reinterpret_cast<System::Object*>(cameras.Get()), cameras->get_Length(), live});
    }
    void Ctor() { disposed = false; }
    ZERUZ_CLASS(CountingPipeline, System::Object, "Game.dll", "Game", "CountingPipeline")
    {
        b.Implements<System::IDisposable>().Implements<R::IRenderPipeline>().Ctor<&CountingPipeline::Ctor>();
    }
};

// Counts the manager's requests instead of acting on them: created shows how often a pipeline was
// made, destroyed how often a cleanup reached the asset.
struct CountingPipelineAsset : System::Object, virtual R::IRenderPipelineAsset
{
    int32_t created;
    int32_t destroyed;
    Ref<R::IRenderPipeline> CreatePipeline() override
    {
        ++created;
        return rt::New<CountingPipeline>();
    }
    // Only counts. Pipelines made earlier are not disposed here, so a test that wants a disposed
    // one calls Dispose itself.
    void DestroyCreatedInstances() override { ++destroyed; }
    void Ctor() { created = destroyed = 0; }
    ZERUZ_CLASS(CountingPipelineAsset, System::Object, "Game.dll", "Game", "CountingPipelineAsset")
    {
        b.Implements<R::IRenderPipelineAsset>().Ctor<&CountingPipelineAsset::Ctor>();
    }
};

// The invoker's signature has no room for a test's own asset, so the asset travels through this
// global. Set it before calling Loop; TearDown clears it.
Ref<R::IRenderPipelineAsset> g_LoopAsset;

// The scripting layer's entry as the engine's render context calls it: the
// manager's loop method found by name, given the asset and the context.
void PipelineApiInvokeLoop(ScriptingObjectPtr, ScriptableRenderContext* context)
{
    // The method comes from the table of core scripting classes, so a null here means the lookup
    // by name failed. The assertion then returns from this function before an invocation is built
    // on it.
    ScriptingMethodPtr method = GetCoreScriptingClasses().RenderPipelineManager_DoRenderLoop_Internal;
    ASSERT_NE(method, nullptr);
    ScriptingInvocation call(method);
    // Arguments go in the order DoRenderLoop_Internal takes them: the asset first, then the native
    // context as a plain pointer.
    call.AddObject(g_LoopAsset.GetObject());
    call.AddIntPtr(context);
    ScriptingExceptionPtr exception = nullptr;
    // An exception from the script side comes back through the pointer rather than unwinding
    // through the engine's render context, and it fails the test below.
    ScriptingInvocation::InvokeChecked(call, &exception);
    EXPECT_EQ(exception, nullptr);
}

// The manager's pipeline, asset and camera array are static, as is the active features object, so
// they would carry over from one test to the next. The fixture resets the manager on both sides of
// each test and installs its own loop invoker in between.
class PipelineApi : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterAllInternalCalls();
        behaviourtest::ResetWorld();
        R::RenderPipelineManager::ResetClassState();
        // Drops any features object an earlier test changed; the next get_active then answers with
        // the defaults that the feature queries are checked against.
        R::SupportedRenderingFeatures::set_active(nullptr);
        g_SeenRenders.clear();
        SetRenderPipelineLoopInvoker(&PipelineApiInvokeLoop);
    }
    void TearDown() override
    {
        // The invoker goes first, so nothing done later in the teardown can reach the script side
        // through it.
        SetRenderPipelineLoopInvoker(nullptr);
        g_LoopAsset = nullptr;
        R::RenderPipelineManager::ResetClassState();
        behaviourtest::ResetWorld();
    }
    // The pointers belong to the game objects created here, not to the vector. They dangle once
    // those objects are destroyed.
    std::vector<::Camera*> MakeCameras(int count)
    {
        std::vector<::Camera*> cameras;
        for (int i = 0; i < count; ++i)
            cameras.push_back(CreateGameObjectWithHideFlags("Cam", true, 0, {"Transform", "Camera"})->QueryComponent<::Camera>());
        return cameras;
    }
    // Runs one loop along the engine's path: RenderCameras calls the installed invoker, which
    // calls DoRenderLoop_Internal, which calls Render on the asset's pipeline.
    static void Loop(const std::vector<::Camera*>& cameras)
    {
        // The shared blit material's missing shader is reported, not shown.
        behaviourtest::LogCapture log;
        // The context lives on this stack frame, so the pointer handed to the script side is good
        // only until RenderCameras returns.
        ScriptableRenderContext context;
        context.RenderCameras(cameras, nullptr, nullptr);
    }
    // Compares the references themselves with null, so a slot that still points at a camera fails
    // the check whatever state that camera is in. An array of length zero passes.
    static bool AllCamerasCleared()
    {
        rt::Array<Ref<Z::Camera>>* cameras = R::RenderPipelineManager::s_Cameras.Get();
        for (int32_t i = 0; i < cameras->get_Length(); ++i)
            if (cameras->data()[i].Get() != nullptr)
                return false;
        return true;
    }
};

// Runs loops of two, three and three cameras. The change of count must give a new array, the
// repeat must keep it, and after each loop the slots must be null so that the static array holds
// on to no camera.
TEST_F(PipelineApi, CameraArrayFollowsTheCountAndIsClearedAroundEachLoop)
{
    CountingPipelineAsset* asset = rt::New<CountingPipelineAsset>();
    g_LoopAsset = asset;
    const std::vector<::Camera*> two = MakeCameras(2);
    std::vector<::Camera*> three = two;
    three.push_back(MakeCameras(1)[0]);

    Loop(two);
    EXPECT_TRUE(AllCamerasCleared());
    Loop(three);
    EXPECT_TRUE(AllCamerasCleared());
    Loop(three);
    EXPECT_TRUE(AllCamerasCleared());
    // An assertion rather than an expectation, since the checks below index entries 0 to 2.
    ASSERT_EQ(g_SeenRenders.size(), 3u);
    EXPECT_EQ(g_SeenRenders[0].length, 2);
    EXPECT_EQ(g_SeenRenders[0].live, 2);
    EXPECT_EQ(g_SeenRenders[1].length, 3);
    EXPECT_EQ(g_SeenRenders[1].live, 3);
    EXPECT_NE(g_SeenRenders[1].array, g_SeenRenders[0].array) << "resized for three";
    EXPECT_EQ(g_SeenRenders[2].array, g_SeenRenders[1].array) << "three again keeps the array";
    // The capacity follows the last count, so it ends at 3.
    EXPECT_EQ(R::RenderPipelineManager::s_CameraCapacity, 3);
    // Three loops but one creation: the pipeline is kept as long as the asset stays the same and
    // the pipeline is not disposed.
    EXPECT_EQ(asset->created, 1);
}

TEST_F(PipelineApi, DisposedPipelinesAreRemadeAndCleanupNeedsAnAsset)
{
    // Without an asset nothing is reset, and a loop without a pipeline
    // leaves the camera array alone.
    Ref<R::IRenderPipeline> standing = rt::New<CountingPipeline>();
    // Sets a pipeline while the manager has no asset on record, the state in which cleanup has to
    // leave everything as it is.
    R::RenderPipelineManager::set_currentPipeline(standing);
    // Held to the end of the test, where it is compared with the features object that exists after
    // the real cleanup.
    Ref<R::SupportedRenderingFeatures> features = R::SupportedRenderingFeatures::get_active();
    R::RenderPipelineManager::CleanupRenderPipeline();
    EXPECT_EQ(R::RenderPipelineManager::get_currentPipeline().GetObject(), standing.GetObject());
    EXPECT_EQ(R::SupportedRenderingFeatures::get_active().Get(), features.Get());
    R::RenderPipelineManager::set_currentPipeline(nullptr);
    System::Object* before = reinterpret_cast<System::Object*>(R::RenderPipelineManager::s_Cameras.Get());
    // Neither argument is usable, so this also shows that a loop without an asset never gets as
    // far as reading the context.
    R::RenderPipelineManager::DoRenderLoop_Internal(nullptr, System::IntPtr{nullptr});
    EXPECT_EQ(reinterpret_cast<System::Object*>(R::RenderPipelineManager::s_Cameras.Get()), before);
    EXPECT_TRUE(g_SeenRenders.empty());

    CountingPipelineAsset* asset = rt::New<CountingPipelineAsset>();
    g_LoopAsset = asset;
    const std::vector<::Camera*> one = MakeCameras(1);
    Loop(one);
    Ref<R::IRenderPipeline> first = R::RenderPipelineManager::get_currentPipeline();
    ASSERT_NE(first.Get(), nullptr);
    // Disposed behind the manager's back. The next loop sees get_disposed answer true and asks the
    // asset again, which takes created from 1 to 2.
    first->Dispose();
    Loop(one);
    EXPECT_EQ(asset->created, 2);
    EXPECT_NE(R::RenderPipelineManager::get_currentPipeline().GetObject(), first.GetObject());
    // One Render for each of the two loops with an asset; the loop with the null asset added none.
    EXPECT_EQ(g_SeenRenders.size(), 2u);

    // Cleanup with the asset forgets it and resets the features.
    R::RenderPipelineManager::CleanupRenderPipeline();
    EXPECT_EQ(asset->destroyed, 1);
    EXPECT_EQ(R::RenderPipelineManager::get_currentPipeline().Get(), nullptr);
    EXPECT_EQ(R::RenderPipelineManager::s_CurrentPipelineAsset.Get(), nullptr);
    EXPECT_NE(R::SupportedRenderingFeatures::get_active().Get(), features.Get());
}

TEST_F(PipelineApi, ContextsWithoutALoopAreRefused)
{
    // Built without a native context behind it, so both accessors have to raise instead of reading
    // through its pointer.
    R::ScriptableRenderContext empty;
    std::string message;
    EXPECT_EQ(Thrown([&] { empty.GetNumberOfCameras(); }, &message), "ArgumentException");
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(Thrown([&] { empty.GetCamera(0); }), "ArgumentException");
}

// Checks the static queries the engine calls, which write their answer through a pointer, and then
// changes the active features object to see the answers follow.
TEST_F(PipelineApi, DefaultFeaturesAnswerTheEnginesQueries)
{
    // Starts at a value that is no expected answer, so a query that writes nothing fails.
    int32_t fallback = -1;
    R::SupportedRenderingFeatures::FallbackMixedLightingModeByRef(System::IntPtr{&fallback});
    EXPECT_EQ(fallback, 2);
    // The three support queries share one signature, which lets a single table drive them through
    // a function pointer.
    struct Case
    {
        void (*query)(int32_t, System::IntPtr);
        int32_t value;
        bool supported;
    };
    const Case cases[] = {
        {&R::SupportedRenderingFeatures::IsLightmapsModeSupportedByRef, 0, true},
        {&R::SupportedRenderingFeatures::IsLightmapsModeSupportedByRef, 1, true},
        {&R::SupportedRenderingFeatures::IsLightmapsModeSupportedByRef, 2, false},
        {&R::SupportedRenderingFeatures::IsLightmapBakeTypeSupportedByRef, 1, true},
        {&R::SupportedRenderingFeatures::IsLightmapBakeTypeSupportedByRef, 2, true},
        {&R::SupportedRenderingFeatures::IsLightmapBakeTypeSupportedByRef, 4, true},
        {&R::SupportedRenderingFeatures::IsLightmapBakeTypeSupportedByRef, 8, false},
        {&R::SupportedRenderingFeatures::IsMixedLightingModeSupportedByRef, 2, true},
        {&R::SupportedRenderingFeatures::IsMixedLightingModeSupportedByRef, 3, false},
    };
    for (const Case& c : cases)
    {
        // Neither 0 nor 1, so a query that leaves the byte untouched fails in both the supported
        // and the unsupported cases.
        uint8_t answer = 7;
        c.query(c.value, System::IntPtr{&answer});
        EXPECT_EQ(answer, c.supported ? 1 : 0) << c.value;
    }

    // The engine's own query reaches the same answer by name.
    for (const int32_t bakeType : {4, 8})
    {
        // Bake types are single bits: 4 lies within the supported ones and 8 does not, so one pass
        // of this loop expects 1 and the other 0.
        uint8_t answer = 7;
        ScriptingExceptionPtr exception = nullptr;
        SupportedRenderingFeaturesProxy::IsLightmapBakeTypeSupportedByRef(bakeType, &answer, &exception);
        EXPECT_EQ(exception, nullptr);
        EXPECT_EQ(answer, bakeType == 4 ? 1 : 0);
    }
    // Only the lookup by name is checked here; the cleanup itself is run by the test of disposed
    // pipelines.
    ASSERT_NE(GetCoreScriptingClasses().RenderPipelineManager_CleanupRenderPipeline, nullptr);

    // Mixed lighting needs baked lightmaps and some mixed mode.
    Ref<R::SupportedRenderingFeatures> features = R::SupportedRenderingFeatures::get_active();
    // The object is the active one itself, so the change reaches the static queries without
    // another set_active. The mask is 5, which lacks bit 2: type 1 is refused although its own bit
    // is set, and so is mixed mode 0.
    features->supportedLightmapBakeTypes = 1 | 4;
    EXPECT_FALSE(R::SupportedRenderingFeatures::IsLightmapBakeTypeSupported(1));
    EXPECT_FALSE(R::SupportedRenderingFeatures::IsMixedLightingModeSupported(0));
    features->supportedLightmapBakeTypes = 7;
    // The mask and the default hold one bit per mode, while the answer is the mode's number.
    // Default 4 is not in mask 2, so the answer comes from the mask: 2 is 1 << 1, hence 1. With
    // mask 6, which is 2 | 4, the default counts again and 4, being 1 << 2, gives 2.
    features->supportedMixedLightingModes = 2;
    features->defaultMixedLightingMode = 4;
    R::SupportedRenderingFeatures::FallbackMixedLightingModeByRef(System::IntPtr{&fallback});
    EXPECT_EQ(fallback, 1) << "an unsupported default falls back to the best supported mode";
    features->supportedMixedLightingModes = 6;
    R::SupportedRenderingFeatures::FallbackMixedLightingModeByRef(System::IntPtr{&fallback});
    EXPECT_EQ(fallback, 2);
}
// What the frame's pipeline saw: the camera count of each Render call.
std::vector<int32_t> g_FrameCameraCounts;
// Switches read by FramePipeline::Render. They are globals because the manager gets the pipeline
// from the asset, so a test never holds the instance it wants to steer. PipelineFrame::SetUp turns
// them all off.
bool g_FrameRendersThroughCallback = false;
bool g_FrameDestroysFirstCamera = false;
bool g_FrameThrows = false;
// One entry per slot of the context after the first camera is destroyed: false where GetCamera
// returned null.
std::vector<bool> g_FrameCamerasAfterDestroy;

// Counts the cameras through the context and, when asked, renders each with
// the engine's per-camera function behind the context.
struct FramePipeline : System::Object, virtual R::IRenderPipeline
{
    bool disposed;
    bool get_disposed() override { return disposed; }
    void Dispose() override { disposed = true; }
    void Render(R::ScriptableRenderContext context, Ref<rt::Array<Ref<Z::Camera>>> cameras) override
    {
        // Recorded before anything can raise or be destroyed, so a frame whose pipeline throws
        // still adds its entry.
        g_FrameCameraCounts.push_back(context.GetNumberOfCameras());
        if (g_FrameThrows)
            Z::Api::RaiseArgument("the pipeline failed");
        if (g_FrameDestroysFirstCamera)
        {
            // Destroys the whole game object in the middle of the call, as script code may do. It
            // reads slot 0 unchecked, so the frame must hand over at least one camera.
            DestroyObject(static_cast<::Camera*>(cameras->data()[0]->GetCachedPtr())->GetGameObjectPtr());
            g_FrameCamerasAfterDestroy.clear();
            // The context's count stays as it was and the destroyed camera's slot turns null. With
            // two cameras the result is {false, true}.
            for (int32_t i = 0; i < context.GetNumberOfCameras(); ++i)
                g_FrameCamerasAfterDestroy.push_back(context.GetCamera(i).Get() != nullptr);
        }
        // The loop below dereferences the native pointer of each camera, so a test must not turn
        // this on together with g_FrameDestroysFirstCamera.
        if (!g_FrameRendersThroughCallback)
            return;
        // The script-side context only wraps the pointer the engine passed in; casting it back
        // gives the native context of the running loop.
        const ::ScriptableRenderContext* native = static_cast<const ::ScriptableRenderContext*>(context.m_Ptr.m_value);
        for (int32_t i = 0; i < cameras->get_Length(); ++i)
            native->RenderOneCamera(*static_cast<::Camera*>(cameras->data()[i]->GetCachedPtr()));
    }
    void Ctor() { disposed = false; }
    ZERUZ_CLASS(FramePipeline, System::Object, "Game.dll", "Game", "FramePipeline")
    {
        b.Implements<System::IDisposable>().Implements<R::IRenderPipeline>().Ctor<&FramePipeline::Ctor>();
    }
};

// What FramePipelineAsset answers with. TearDown destroys both materials if they are set, so a
// test that destroys one itself has to null the variable as well.
Material* g_PipelineGeneralMaterial = nullptr;
Material* g_PipelineUIMaterial = nullptr;

// Finds the script object that stands for a native material. The casts go through System::Object
// and are unchecked, so pass nothing but materials.
Ref<Z::Material> FrameManagedMaterial(Material* material)
{
    return static_cast<Z::Material*>(static_cast<System::Object*>(BindingObjectResult(material)));
}

// The settings' pipeline asset: a script object with two default materials
// of its own and no line material.
struct FramePipelineAsset : Z::ScriptableObject, virtual R::IRenderPipelineAsset
{
    Ref<R::IRenderPipeline> CreatePipeline() override { return rt::New<FramePipeline>(); }
    void DestroyCreatedInstances() override {}
    Ref<Z::Material> GetDefaultMaterial() { return FrameManagedMaterial(g_PipelineGeneralMaterial); }
    Ref<Z::Material> GetDefaultUIMaterial() { return FrameManagedMaterial(g_PipelineUIMaterial); }
    // Raises so that the engine's lookup meets an asset method that exists but fails.
    Ref<Z::Material> GetDefaultParticleMaterial() { Z::Api::RaiseArgument("no particle material"); }
    ZERUZ_CLASS(FramePipelineAsset, Z::ScriptableObject, "Game.dll", "Game", "FramePipelineAsset")
    {
        // The engine finds these methods by name, so a default is answered only if it is
        // registered here. The line material is left out on purpose of the test: that lookup finds
        // no method.
        b.Implements<R::IRenderPipelineAsset>()
            .Method<&FramePipelineAsset::GetDefaultMaterial>("GetDefaultMaterial")
            .Method<&FramePipelineAsset::GetDefaultUIMaterial>("GetDefaultUIMaterial")
            .Method<&FramePipelineAsset::GetDefaultParticleMaterial>("GetDefaultParticleMaterial");
    }
};

// Reports each camera render of its game object.
struct FrameCameraProbe : Z::MonoBehaviour
{
    // Leaves an event such as "Left.OnPreRender" when the engine itself renders the camera. An
    // empty event list therefore means that the pipeline was given the cameras and the engine drew
    // none.
    void OnPreRender() { behaviourtest::Reached(m_CachedPtr, "OnPreRender"); }
    ZERUZ_CLASS(FrameCameraProbe, Z::MonoBehaviour, "Game.dll", "Game", "FrameCameraProbe")
    {
        b.Method<&FrameCameraProbe::OnPreRender>("OnPreRender");
    }
};

// The render manager's frame with the graphics settings naming a pipeline
// asset, on the null device, the script side reached by name.
class PipelineFrame : public PipelineApi
{
protected:
    void SetUp() override
    {
        PipelineApi::SetUp();
        // The base fixture has just installed an invoker that would pass g_LoopAsset, which is
        // null in these tests. It is replaced by the engine's own hooks, which take the asset from
        // the graphics settings.
        SetRenderPipelineLoopInvoker(nullptr);
        InstallRenderPipelineHooks();
        SetGfxDevice(CreateNullGfxDevice());
        g_FrameCameraCounts.clear();
        g_FrameRendersThroughCallback = false;
        g_FrameDestroysFirstCamera = false;
        g_FrameThrows = false;
        // A settings object of the fixture's own takes the place of the shared one, so naming a
        // pipeline asset in it affects no other test.
        m_Settings = static_cast<GraphicsSettings*>(ProduceObjectOfClass<GraphicsSettings>(kMemBaseObject, kCreateObjectDefault));
        m_SavedSettings = GetManagerPtrFromContext(kGraphicsSettings);
        SetManagerPtrInContext(kGraphicsSettings, m_Settings);
        for (const char* name : {"Left", "Right"})
        {
            GameObject* go = CreateGameObjectWithHideFlags(name, true, 0, {"Transform", "Camera"});
            behaviourtest::AddScript(*go, behaviourtest::ClassOf<FrameCameraProbe>());
            // Index 0 is Left and index 1 is Right, the order the expected events rely on.
            m_Cameras.push_back(go->QueryComponent<::Camera>());
        }
    }
    void TearDown() override
    {
        // The former settings go back before the fixture's are destroyed; the other way round the
        // manager context would point at a dead object for a while.
        SetManagerPtrInContext(kGraphicsSettings, m_SavedSettings);
        DestroySingleObject(m_Settings);
        for (Material* material : {g_PipelineGeneralMaterial, g_PipelineUIMaterial})
            if (material != nullptr)
                DestroySingleObject(material);
        g_PipelineGeneralMaterial = g_PipelineUIMaterial = nullptr;
        m_Asset = nullptr;
        PipelineApi::TearDown();
        // The device goes last, after the materials and the world that may still use it. Its
        // address is taken first because GetGfxDevice no longer leads to it once null is set.
        GfxDevice* device = &GetGfxDevice();
        SetGfxDevice(nullptr);
        delete device;
    }
    void SetPipelineAsset()
    {
        m_Asset = Z::ScriptableObject::CreateInstance<FramePipelineAsset>();
        ASSERT_TRUE(m_Asset);
        // The settings refer to the asset by instance ID, not by pointer, so the engine resolves
        // the script object when it needs it.
        m_Settings->m_CustomRenderPipeline.m_InstanceID = static_cast<Object*>(m_Asset->GetCachedPtr())->GetInstanceID();
    }
    // One frame in the engine's order: off-screen cameras, then display 0. Events are cleared
    // first and so describe the latest frame only, whereas g_FrameCameraCounts keeps growing
    // through a test.
    static void RenderFrame()
    {
        // Each frame's context reports the copy shader this world lacks.
        behaviourtest::LogCapture log;
        behaviourtest::ClearEvents();
        GetRenderManager().RenderOffscreenCameras();
        GetRenderManager().RenderCameras(0);
    }
    // The caller owns the result. Storing it in one of the two material globals leaves its
    // destruction to TearDown.
    static Material* MakeMaterial()
    {
        return Material::CreateMaterial(nullptr, 0);
    }
    GraphicsSettings* m_Settings = nullptr;
    // Not owned, only put back at the end; it may be null if no settings were registered.
    Object* m_SavedSettings = nullptr;
    std::vector<::Camera*> m_Cameras;
    Ref<FramePipelineAsset> m_Asset;
};

TEST_F(PipelineFrame, WithoutAnAssetTheRenderManagerRendersTheCameras)
{
    EXPECT_FALSE(IsScriptableRenderPipelineActive());
    RenderFrame();
    EXPECT_EQ(behaviourtest::Events(), (std::vector<std::string>{"Left.OnPreRender", "Right.OnPreRender"}));
    EXPECT_TRUE(g_FrameCameraCounts.empty());
}

TEST_F(PipelineFrame, TheAssetsPipelineGetsTheFramesCamerasOnce)
{
    SetPipelineAsset();
    ASSERT_TRUE(IsScriptableRenderPipelineActive());
    EXPECT_EQ(GetRenderPipelineScriptObject(), m_Asset.GetObject());
    // A scripted draw for each camera, dropped once the pipeline returns.
    for (::Camera* camera : m_Cameras)
        GetCameraIntermediateRenderers(camera->GetInstanceID()).Add(new IntermediateRenderer(), kIntermediateRendererDefaultSceneMask);

    RenderFrame();
    EXPECT_EQ(g_FrameCameraCounts, (std::vector<int32_t>{2}));
    EXPECT_TRUE(behaviourtest::Events().empty()) << "the render manager rendered no camera itself";
    for (::Camera* camera : m_Cameras)
    {
        // The camera's list itself stays; only the renderers in it are dropped.
        ASSERT_NE(FindCameraIntermediateRenderers(camera->GetInstanceID()), nullptr);
        EXPECT_EQ(FindCameraIntermediateRenderers(camera->GetInstanceID())->GetCount(), 0u);
    }

    // Rendered through the engine's callback, each camera renders once.
    g_FrameRendersThroughCallback = true;
    // The count still rises by one call of two cameras, but now RenderOneCamera runs the engine's
    // camera render, so the probes report.
    RenderFrame();
    EXPECT_EQ(g_FrameCameraCounts, (std::vector<int32_t>{2, 2}));
    EXPECT_EQ(behaviourtest::Events(), (std::vector<std::string>{"Left.OnPreRender", "Right.OnPreRender"}));

    // A disabled camera is not handed over.
    m_Cameras[0]->SetEnabled(false);
    RenderFrame();
    EXPECT_EQ(g_FrameCameraCounts, (std::vector<int32_t>{2, 2, 1}));
    EXPECT_EQ(behaviourtest::Events(), (std::vector<std::string>{"Right.OnPreRender"}));

    // A camera the script code destroys is no longer handed out, nor
    // touched after the call.
    m_Cameras[0]->SetEnabled(true);
    g_FrameDestroysFirstCamera = true;
    // Has to be off here, as the pipeline would otherwise go on to render the camera it has just
    // destroyed.
    g_FrameRendersThroughCallback = false;
    RenderFrame();
    EXPECT_EQ(g_FrameCameraCounts.back(), 2);
    EXPECT_EQ(g_FrameCamerasAfterDestroy, (std::vector<bool>{false, true}));
    // Left is gone for good, so the next frame hands over Right alone. m_Cameras[0] dangles from
    // here on and must not be used.
    g_FrameDestroysFirstCamera = false;
    RenderFrame();
    EXPECT_EQ(g_FrameCameraCounts.back(), 1);
}

TEST_F(PipelineFrame, OffScreenCamerasReachThePipelineInTheirOwnCallBeforeTheDisplays)
{
    SetPipelineAsset();
    RenderTexture* texture = RenderTexture::CreateFromCode(kMemBaseObject);
    texture->AwakeFromLoad(4);
    texture->SetWidth(8);
    texture->SetHeight(8);
    // Right now renders off-screen while Left stays on the display, so one frame makes two calls
    // of one camera each.
    m_Cameras[1]->SetTargetTexture(texture);
    RenderFrame();
    EXPECT_EQ(g_FrameCameraCounts, (std::vector<int32_t>{1, 1})) << "the off-screen camera, then the display's";
    // The pass of another display hands nothing over; -1 hands the display's.
    GetRenderManager().RenderCameras(1);
    EXPECT_EQ(g_FrameCameraCounts, (std::vector<int32_t>{1, 1}));
    GetRenderManager().RenderCameras(-1);
    EXPECT_EQ(g_FrameCameraCounts, (std::vector<int32_t>{1, 1, 1}));
    // Without off-screen cameras there is no off-screen call.
    m_Cameras[1]->SetTargetTexture(nullptr);
    RenderFrame();
    EXPECT_EQ(g_FrameCameraCounts, (std::vector<int32_t>{1, 1, 1, 2}));
    DestroySingleObject(texture);
}

TEST_F(PipelineFrame, AnOnDemandRenderHandsItsOneCameraToThePipeline)
{
    Ref<Z::Camera> left = static_cast<Z::Camera*>(static_cast<System::Object*>(BindingObjectResult(m_Cameras[0])));
    // Spans the whole test, because the count of warnings near the end covers all the renders
    // before it.
    behaviourtest::LogCapture log;
    behaviourtest::ClearEvents();
    left->RenderWithShader(nullptr, Z::Api::Str(""));
    EXPECT_TRUE(g_FrameCameraCounts.empty()) << "no asset: the engine renders it";
    EXPECT_EQ(behaviourtest::Events(), (std::vector<std::string>{"Left.OnPreRender"}));

    SetPipelineAsset();
    behaviourtest::ClearEvents();
    left->RenderWithShader(nullptr, Z::Api::Str(""));
    EXPECT_EQ(g_FrameCameraCounts, (std::vector<int32_t>{1}));
    EXPECT_TRUE(behaviourtest::Events().empty()) << "the pipeline drew it, not the engine";

    // Drawn back through the engine, the camera renders once, unwarned.
    g_FrameRendersThroughCallback = true;
    // The pipeline runs inside the camera's own render call and renders the same camera again
    // through the context. That nesting must give one OnPreRender and no warning.
    left->RenderWithShader(nullptr, Z::Api::Str(""));
    EXPECT_EQ(g_FrameCameraCounts, (std::vector<int32_t>{1, 1}));
    EXPECT_EQ(behaviourtest::Events(), (std::vector<std::string>{"Left.OnPreRender"}));
    EXPECT_EQ(log.CountContaining("Attempting to render from camera"), 0u);

    // A camera with an empty viewport is not handed over.
    m_Cameras[0]->SetNormalizedViewportRect(CameraRectField{0, 0, 0, 0});
    left->RenderWithShader(nullptr, Z::Api::Str(""));
    EXPECT_EQ(g_FrameCameraCounts, (std::vector<int32_t>{1, 1}));
}

TEST_F(PipelineFrame, AnExceptionOfThePipelineIsLoggedAndTheFrameEnds)
{
    SetPipelineAsset();
    GetCameraIntermediateRenderers(m_Cameras[1]->GetInstanceID()).Add(new IntermediateRenderer(), kIntermediateRendererDefaultSceneMask);
    g_FrameThrows = true;
    {
        behaviourtest::LogCapture log;
        // The passes are called directly, not through RenderFrame, whose own log capture would
        // keep the message out of this test's reach.
        GetRenderManager().RenderOffscreenCameras();
        GetRenderManager().RenderCameras(0);
        // Exactly one message: no camera is off-screen, so the pipeline is called, and fails, only
        // in the display pass.
        EXPECT_EQ(log.CountContaining("the pipeline failed"), 1u);
    }
    // The rendering flag has to be put back on the failing path too, or the next frame would start
    // as if one were still running.
    EXPECT_FALSE(GetRenderManager().IsRenderingCameras());
    EXPECT_EQ(FindCameraIntermediateRenderers(m_Cameras[1]->GetInstanceID())->GetCount(), 0u) << "dropped all the same";
    // The next frame reaches the pipeline again and renders.
    g_FrameThrows = false;
    g_FrameRendersThroughCallback = true;
    RenderFrame();
    // The first 2 comes from the frame that threw, since the count is recorded before the
    // exception is raised.
    EXPECT_EQ(g_FrameCameraCounts, (std::vector<int32_t>{2, 2}));
    EXPECT_EQ(behaviourtest::Events(), (std::vector<std::string>{"Left.OnPreRender", "Right.OnPreRender"}));
}

TEST_F(PipelineFrame, DefaultMaterialsAnswerFromTheAsset)
{
    g_PipelineGeneralMaterial = MakeMaterial();
    g_PipelineUIMaterial = MakeMaterial();
    // Both materials already exist, so the null comes from the missing asset alone.
    EXPECT_EQ(GetDefaultMaterialFromPipeline(kPipelineDefaultMaterial), nullptr) << "no asset yet";
    SetPipelineAsset();
    EXPECT_EQ(GetDefaultMaterialFromPipeline(kPipelineDefaultMaterial), g_PipelineGeneralMaterial);
    EXPECT_EQ(GetDefaultMaterialFromPipeline(kPipelineDefaultUIMaterial), g_PipelineUIMaterial);
    // The renderers' and the canvas's defaults ask the asset first.
    EXPECT_EQ(Material::GetDefaultMaterialForRenderer(), g_PipelineGeneralMaterial);
    EXPECT_EQ(UI::GetDefaultUIMaterial(), g_PipelineUIMaterial);
    // FramePipelineAsset registers no method for this kind, so the canvas makes its own material,
    // which this test has to destroy.
    Material* etc1 = UI::GetETC1SupportedCanvasMaterial();
    ASSERT_NE(etc1, nullptr);
    EXPECT_EQ(std::string(etc1->GetName()), "ETC1 Supported UI Material") << "the asset has none: the canvas's own";
    // No such method on the asset, a throwing one, kinds outside the
    // table, a gone material.
    EXPECT_EQ(GetDefaultMaterialFromPipeline(kPipelineDefaultLineMaterial), nullptr);
    {
        behaviourtest::LogCapture log;
        // The exception ends in the log and the caller sees null, the same answer as for a method
        // that does not exist.
        EXPECT_EQ(GetDefaultMaterialFromPipeline(kPipelineDefaultParticleMaterial), nullptr);
        EXPECT_EQ(log.CountContaining("no particle material"), 1u) << "the asset's exception is logged";
    }
    // One index below the table and one above it; both must give null rather than read outside it.
    EXPECT_EQ(GetDefaultMaterialFromPipeline(-1), nullptr);
    EXPECT_EQ(GetDefaultMaterialFromPipeline(8), nullptr);
    DestroySingleObject(g_PipelineUIMaterial);
    // Needed twice over: the asset would otherwise hand out a dead pointer, and TearDown would
    // destroy the material a second time.
    g_PipelineUIMaterial = nullptr;
    EXPECT_EQ(GetDefaultMaterialFromPipeline(kPipelineDefaultUIMaterial), nullptr);
    // With nothing from the asset, the canvas falls back to its built-in material.
    Material* builtinUI = UI::GetDefaultUIMaterial();
    ASSERT_NE(builtinUI, nullptr);
    EXPECT_EQ(std::string(builtinUI->GetName()), "Default UI Material");
    // TearDown knows only the two globals, so the canvas's own materials are destroyed here.
    DestroySingleObject(builtinUI);
    DestroySingleObject(etc1);
}
}  // namespace pipelineapi

// Each class declared above with ZERUZ_CLASS has its line here, outside the namespace and with its
// qualified name. A new script class in these tests needs one too.
ZERUZ_REGISTER(pipelineapi::CountingPipeline)
ZERUZ_REGISTER(pipelineapi::CountingPipelineAsset)
ZERUZ_REGISTER(pipelineapi::FramePipeline)
ZERUZ_REGISTER(pipelineapi::FramePipelineAsset)
ZERUZ_REGISTER(pipelineapi::FrameCameraProbe)
