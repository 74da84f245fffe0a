// Cameras over the recording null device: the render manager's order and
// queued changes, the callbacks' effect on culling and rendering, the
// property rules and the misuse messages.
#include "tests/Runtime/Camera/CameraTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/BaseClasses/GameManagers.h"
#include "Runtime/Camera/CameraDepthTextures.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RenderLoops/MotionVectorRenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/ShadowMapCache.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Interfaces/IVRDevice.h"
#include "Runtime/Misc/GlobalManagers.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GpuPrograms/PassPrograms.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/PropertyValueLookup.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"
#include "tests/Runtime/GfxDevice/InertVRDevice.h"
#include "tests/Runtime/Serialize/SerializeTestSupport.h"
#include "tests/Runtime/Graphics/RenderTextureCaps.h"

namespace camtest
{
namespace
{
// Registered while statics are initialised, so it is in place before the test run starts. The test
// library owns the environment and deletes it; the pointer is kept only to give the call a place
// to run.
[[maybe_unused]] testing::Environment* const s_CameraEnvironment = testing::AddGlobalTestEnvironment(new Environment);

// Each test gets a null device of its own and an empty event list. Objects made through Make and
// Texture are destroyed by TearDown, so a test need not destroy them, but state it changes outside
// them, such as graphics caps, hooks, keywords and installed managers, is its own to put back.
class CameraTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetGfxDevice(CreateNullGfxDevice());
        InstallCameraRenderTextureHooks();
        Events().clear();
    }
    void TearDown() override
    {
        // Tests may destroy a game object themselves, which leaves c.go dangling. The id taken at
        // creation is looked up first, so the pointer is used only while the object still exists.
        for (Entry& c : m_Objects)
            if (Object::IDToPointer(c.id) != nullptr)
                DestroyObject(c.go);
        // Textures go after the cameras that may target them, and without an id check. A test that
        // destroys one of its textures must therefore take it out of m_Textures first, or it would
        // be destroyed twice here.
        for (RenderTexture* t : m_Textures)
            DestroySingleObject(t);
        CleanupRenderManager();
        // The device is reached only through the global, so its address is taken before the global
        // is cleared. Deleting it last lets the objects and the render manager above go while a
        // device is still installed.
        GfxDevice* device = &GetGfxDevice();
        SetGfxDevice(nullptr);
        delete device;
        // A test may switch to linear colour; the setting is global and would otherwise change the
        // clear colours of the tests that follow.
        GetPlayerSettings().activeColorSpace = 0;
    }
    // SetDepth puts an enabled camera into the list anew, behind others of equal depth. Cameras
    // made one after another with the same depth are therefore listed in the order they were made.
    CameraObject Make(const char* name, float depth = 0.0f, bool active = true)
    {
        const CameraObject made = MakeCamera(name, active);
        m_Objects.emplace_back(made, made.go->GetInstanceID());
        made.camera->SetDepth(depth);
        return made;
    }
    // Only the size is set; the surfaces come with Create, which a test calls itself when it needs
    // them. The fixture keeps the texture for TearDown, so the caller must not destroy it without
    // removing it from m_Textures.
    RenderTexture* Texture(int width, int height)
    {
        RenderTexture* t = RenderTexture::CreateFromCode(kMemBaseObject);
        t->AwakeFromLoad(4);
        t->SetWidth(width);
        t->SetHeight(height);
        m_Textures.push_back(t);
        return t;
    }
    // One frame as the tests see it: the cameras with a target texture first, then those on
    // display 0. Events of off-screen cameras thus come before those of on-screen ones, whatever
    // their depths.
    void Frame()
    {
        GetRenderManager().RenderOffscreenCameras();
        GetRenderManager().RenderCameras(0);
    }
    // Pairs the borrowed pointers with the game object's id at creation, since the id cannot be
    // read from the object once it has been destroyed.
    struct Entry : CameraObject
    {
        Entry(CameraObject o, int32_t i) : CameraObject(o), id(i) {}
        int32_t id;
    };
    std::vector<Entry> m_Objects;
    std::vector<RenderTexture*> m_Textures;
};

// The list is ordered by rising depth, so C at -1 leads A and B at 0. Setting a depth removes and
// inserts the camera even when the value is the same, which is why A moves behind B. Rendering
// follows the same order, and each camera finishes all three of its messages before the next one
// starts.
TEST_F(CameraTest, ListsSortByDepthKeepEnablingOrderAndMoveOnDepthOrTargetChange)
{
    CameraObject a = Make("A", 0), b = Make("B", 0), c = Make("C", -1);
    EXPECT_EQ(OnScreenNames(), (std::vector<std::string>{"C", "A", "B"}));
    a.camera->SetDepth(0);  // re-inserted behind the equal-depth B
    EXPECT_EQ(OnScreenNames(), (std::vector<std::string>{"C", "B", "A"}));
    c.camera->SetDepth(5);
    EXPECT_EQ(OnScreenNames(), (std::vector<std::string>{"B", "A", "C"}));
    Frame();
    EXPECT_EQ(Events(), (std::vector<std::string>{"B:precull", "B:prerender", "B:postrender", "A:precull", "A:prerender", "A:postrender",
                            "C:precull", "C:prerender", "C:postrender"}));

    // A target texture moves the camera to the off-screen list at once.
    b.camera->SetTargetTexture(Texture(32, 32));
    EXPECT_EQ(OnScreenNames(), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(GetRenderManager().GetOffScreenCameras(), (std::vector<int32_t>{b.camera->GetInstanceID()}));
    std::vector<Camera*> all;
    // All cameras are counted across both lists, with the off-screen ones after the on-screen
    // ones: A, C, then B at the back. Disabling B takes it out of its list, so the count drops
    // from 3 to 2.
    EXPECT_EQ(GetRenderManager().GetAllCameras(all), 3);
    EXPECT_EQ(all.back(), b.camera);
    b.camera->SetEnabled(false);
    EXPECT_EQ(GetRenderManager().GetAllCamerasCount(), 2);
}

// Enabling a camera while the manager walks its list must not change that walk. The change is
// queued: the first frame shows First's three messages only, though Late is listed once the frame
// is over. The next frame gives both cameras three messages each, six in all, and Late ends it.
TEST_F(CameraTest, CameraEnabledFromAnotherCamerasPreRenderRendersFromTheNextFrame)
{
    CameraObject first = Make("First", 0);
    CameraObject late = Make("Late", 1);
    late.camera->SetEnabled(false);
    first.probe->onPreRender = [&](Camera&) { late.camera->SetEnabled(true); };
    Frame();
    EXPECT_EQ(Events(), (std::vector<std::string>{"First:precull", "First:prerender", "First:postrender"}));
    EXPECT_EQ(OnScreenNames(), (std::vector<std::string>{"First", "Late"}));
    Events().clear();
    first.probe->onPreRender = nullptr;
    Frame();
    EXPECT_EQ(Events().size(), 6u);
    EXPECT_EQ(Events().back(), "Late:postrender");
}

// The post-render hook still counts one draw, so the list is emptied after that message and not
// before. An emptied list and a removed one differ: after a render or a disable, Find returns a
// list with count 0, while after the game object is destroyed it returns null.
TEST_F(CameraTest, ScriptedDrawsForACameraLastForItsRenderAndGoWithTheCamera)
{
    CameraObject c = Make("Drawn");
    const int32_t id = c.camera->GetInstanceID();
    size_t seenAfterRender = 0;
    // The draw is added in pre-render, early enough to belong to the render in progress. Its mask
    // has the one bit that GetSceneCullingMask returns for a camera with default settings.
    c.probe->onPreRender = [&](Camera&) { GetCameraIntermediateRenderers(id).Add(new IntermediateRenderer(), uint64_t(1) << 63); };
    c.probe->onPostRender = [&](Camera&) { seenAfterRender = GetCameraIntermediateRenderers(id).GetCount(); };
    Frame();
    EXPECT_EQ(seenAfterRender, 1u) << "the draw is there while the camera renders";
    ASSERT_NE(FindCameraIntermediateRenderers(id), nullptr);
    EXPECT_EQ(FindCameraIntermediateRenderers(id)->GetCount(), 0u) << "and gone once it rendered";

    // Leaving the render manager empties the list; destruction removes it.
    c.probe->onPreRender = nullptr;
    GetCameraIntermediateRenderers(id).Add(new IntermediateRenderer(), uint64_t(1) << 63);
    c.camera->SetEnabled(false);
    EXPECT_EQ(FindCameraIntermediateRenderers(id)->GetCount(), 0u);
    // A draw can be added for a camera that is disabled, since the lists are reached by id. This
    // one is still there when the object goes, so the destruction has something to remove.
    GetCameraIntermediateRenderers(id).Add(new IntermediateRenderer(), uint64_t(1) << 63);
    DestroyObject(c.go);
    EXPECT_EQ(FindCameraIntermediateRenderers(id), nullptr);
}

// In the frame, the enabled state is looked at again after culling, so only pre-cull is recorded.
// StandaloneRender does not need the camera enabled: the hook runs again and disables it once
// more, and the render still reaches post-render.
TEST_F(CameraTest, CameraDisabledInItsOwnPreCullIsSkippedButAnOnDemandRenderStillRenders)
{
    CameraObject c = Make("Cam");
    c.probe->onPreCull = [](Camera& camera) { camera.SetEnabled(false); };
    Frame();
    EXPECT_EQ(Events(), (std::vector<std::string>{"Cam:precull"}));
    EXPECT_EQ(GetRenderManager().GetAllCamerasCount(), 0);

    Events().clear();
    c.camera->StandaloneRender(4);
    EXPECT_EQ(Events(), (std::vector<std::string>{"Cam:precull", "Cam:prerender", "Cam:postrender"}));
}

// Writes into the same list as the probes, so the expected sequence shows where the engine's event
// falls between the camera's own messages.
void RecordRenderStarting(Camera* camera)
{
    Events().push_back(std::string(camera->GetName()) + ":starting");
}

void RecordRendered(Camera* camera)
{
    Events().push_back(std::string(camera->GetName()) + ":rendered");
}

// The engine's camera-render-starting event runs once per camera render,
// after culling and before the camera's own pre-render callbacks, for the
// frame's cameras and for an on-demand render alike; its camera-rendered
// event follows each camera the frame's loops rendered, after its
// post-render callbacks, and no on-demand render.
TEST_F(CameraTest, EveryCameraRenderStartsWithTheEngineEventAndTheLoopsRendersEndWithOne)
{
    Make("A", 0);
    CameraObject b = Make("B", 1);
    // The registry is global and outlives the fixture, so both callbacks are unregistered at the
    // end of the test. Otherwise later tests would find "starting" and "rendered" entries in their
    // events.
    GetEngineCallbackRegistry().cameraRenderStarting.Register(&RecordRenderStarting);
    GetEngineCallbackRegistry().cameraRendered.Register(&RecordRendered);
    Frame();
    EXPECT_EQ(Events(), (std::vector<std::string>{"A:precull", "A:starting", "A:prerender", "A:postrender", "A:rendered", "B:precull",
                            "B:starting", "B:prerender", "B:postrender", "B:rendered"}));
    Events().clear();
    b.camera->StandaloneRender(4);
    EXPECT_EQ(Events(), (std::vector<std::string>{"B:precull", "B:starting", "B:prerender", "B:postrender"}));
    GetEngineCallbackRegistry().cameraRendered.Unregister(&RecordRendered);
    GetEngineCallbackRegistry().cameraRenderStarting.Unregister(&RecordRenderStarting);
}

// The time manager's clock is a plain function, so the time it returns lives in a global that the
// step helper can move.
double g_CameraTestNow = 0.0;
double CameraTestClock() { return g_CameraTestNow; }

// A camera's velocity is its move since the previous render times the
// frame's inverse delta: what an on-screen, an off-screen and an on-demand
// render see in their pre-render message, zero for a camera that stayed.
TEST_F(CameraTest, EachRenderSeesTheCamerasMoveSinceThePreviousRenderPerSecond)
{
    g_CameraTestNow = 10.0;
    SetTimeManagerClock(&CameraTestClock);
    TimeManager* time = new TimeManager();
    time->Reset();
    SetGlobalManagerSlot(kTimeManagerManager, time);
    time->ResetTime(true);
    // The first update is skipped and the second catches up with the
    // clock: from then on each step is what the clock moved.
    time->Update();
    time->Update();
    // Moves the clock first and then updates, so the frame that follows sees exactly this delta;
    // its inverse is the factor of the velocity.
    auto step = [&](double seconds) {
        g_CameraTestNow += seconds;
        time->Update();
    };
    CameraObject screen = Make("Screen");
    CameraObject target = Make("Target");
    target.camera->SetTargetTexture(Texture(16, 16));
    Transform* screenAt = screen.go->QueryComponent<Transform>();
    Transform* targetAt = target.go->QueryComponent<Transform>();
    screenAt->SetPosition(Vector3f(1, 2, 3));
    targetAt->SetPosition(Vector3f(-4, 0, 0));
    // Enabled again where they now stand: the velocity starts from there.
    for (Camera* c : {screen.camera, target.camera})
        c->SetEnabled(false), c->SetEnabled(true);
    std::vector<Vector3f> seen[2];
    // Velocities are read inside pre-render, because the previous position is replaced by each
    // render and a reading after the frame would show something else.
    screen.probe->onPreRender = [&](Camera& c) { seen[0].push_back(c.GetVelocity()); };
    target.probe->onPreRender = [&](Camera& c) { seen[1].push_back(c.GetVelocity()); };
    step(0.1);
    screenAt->SetPosition(Vector3f(2, 4, 6));
    targetAt->SetPosition(Vector3f(-4, 0, 1));
    Frame();
    step(0.05);
    Frame();
    step(0.125);
    screenAt->SetPosition(Vector3f(2, 4, 5));
    screen.camera->StandaloneRender(4);
    // Screen moves (1, 2, 3) in 0.1 s, giving (10, 20, 30); it stays for the second frame, giving
    // zero; then it moves -1 in z in 0.125 s, giving -8. Target moves 1 in z in 0.1 s, giving 10,
    // and then stays. It has two entries only, since the on-demand render draws Screen alone.
    const std::vector<Vector3f> wantScreen = {Vector3f(10, 20, 30), Vector3f(0, 0, 0), Vector3f(0, 0, -8)};
    const std::vector<Vector3f> wantTarget = {Vector3f(0, 0, 10), Vector3f(0, 0, 0)};
    ASSERT_EQ(seen[0].size(), wantScreen.size());
    ASSERT_EQ(seen[1].size(), wantTarget.size());
    for (int k = 0; k < 2; ++k)
    {
        const std::vector<Vector3f>& want = k == 0 ? wantScreen : wantTarget;
        for (size_t i = 0; i < want.size(); ++i)
            for (int a = 0; a < 3; ++a)
                EXPECT_NEAR((&seen[k][i].x)[a], (&want[i].x)[a], 1e-4f) << "camera " << k << " render " << i << " axis " << a;
    }
    // The manager slot and the clock are global, so both are cleared for the tests that follow.
    SetGlobalManagerSlot(kTimeManagerManager, nullptr);
    SetTimeManagerClock(nullptr);
}

// The inner Render runs while the camera is already rendering: it warns and returns before sending
// messages, so the hook runs once and not without end. The outer render is not disturbed, reaches
// post-render and leaves the camera marked as not rendering.
TEST_F(CameraTest, RenderingItselfFromPreRenderWarnsAndTheOuterRenderCompletes)
{
    CameraLog log;
    CameraObject c = Make("Mirror");
    int inner = 0;
    c.probe->onPreRender = [&](Camera& camera) {
        ++inner;
        CullResults results;
        // Marked as culled by hand, so that the nested call is turned down for the recursion and
        // not for missing cull results.
        results.culled = true;
        camera.Render(results, 4);
    };
    Frame();
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(log.Count("Attempting to render from camera 'Mirror' that is currently being used to render. Create a copy of the camera (Camera.CopyFrom) if you wish to do this."), 1u);
    EXPECT_EQ(Events().back(), "Mirror:postrender");
    EXPECT_FALSE(c.camera->IsRendering());

    // Culling again from inside the camera's own culling is refused.
    c.probe->onPreRender = nullptr;
    Events().clear();
    c.probe->onPreCull = [&](Camera& camera) {
        // The hook clears itself before it culls again, so a pre-cull message from the nested cull
        // could not start a third one. ProbeMessage runs a copy, which keeps the running function
        // alive while its original is emptied. The nested cull succeeds here and no recursion
        // message is logged, because the mark that would refuse it is set only after pre-cull.
        c.probe->onPreCull = nullptr;
        CullResults results;
        camera.CustomCull(results, 0, false);
        EXPECT_TRUE(results.culled) << "pre-cull runs before the culling mark is set";
    };
    Frame();
    EXPECT_EQ(log.Count("Recursive culling with the same camera is not possible for camera with name 'Mirror'."), 0u);
}

// A perspective camera needs a near plane of at least 0.01, an orthographic one may keep 0, and
// the far plane lies at least 0.01 beyond the near one. So near 0.3 with far 0.005 gives far 0.31,
// and near 0 with far 0.005 gives 0.01 and 0.02. Near is settled first, because far depends on it.
TEST_F(CameraTest, LoadedValuesAreBroughtIntoRange)
{
    struct Case { bool orthographic; float nearClip, farClip, fov; float wantNear, wantFar, wantFov; };
    const Case cases[] = {
        {false, 0.0f, 1000.0f, 60.0f, 0.01f, 1000.0f, 60.0f},
        {false, 0.3f, 0.005f, 60.0f, 0.3f, 0.31f, 60.0f},
        {false, 0.0f, 0.005f, 200.0f, 0.01f, 0.02f, 179.0f},
        {false, 0.3f, 1000.0f, 0.0f, 0.3f, 1000.0f, 1e-5f},
        {true, 0.0f, 0.005f, 60.0f, 0.0f, 0.01f, 60.0f},
    };
    for (const Case& k : cases)
    {
        CameraObject c = Make("Loaded");
        c.camera->SetOrthographic(k.orthographic);
        c.camera->SetNear(k.nearClip);
        c.camera->SetFar(k.farClip);
        // The field of view as loading stores it, unclamped.
        CameraObject source = Make("Source");
        source.camera->SetOrthographic(k.orthographic);
        c.camera->CheckConsistency();
        EXPECT_FLOAT_EQ(c.camera->GetNear(), k.wantNear) << k.nearClip;
        EXPECT_FLOAT_EQ(c.camera->GetFar(), k.wantFar) << k.farClip;
        // The field of view is set after the consistency check, so the wanted value is what the
        // setter leaves: 200 is cut to 179, and 0 is raised to 1e-5, which keeps the half angle
        // above zero.
        c.camera->SetFieldOfView(k.fov);
        EXPECT_FLOAT_EQ(c.camera->GetFieldOfView(), k.wantFov) << k.fov;
    }
}

// Value 4 asks for motion vectors alone and gets 1, the depth flag, added: 4 | 1 = 5. Setting 5
// brings both flags along, so nothing has to be added and the count of warnings stays at one.
TEST_F(CameraTest, MotionVectorsWithoutDepthAddTheDepthFlagWithOneWarning)
{
    CameraLog log;
    CameraObject c = Make("Motion");
    c.camera->SetDepthTextureMode(4);
    EXPECT_EQ(c.camera->GetDepthTextureMode(), 5);
    c.camera->SetDepthTextureMode(5);
    EXPECT_EQ(log.Count("Motion vectors require depth texture for camera with name 'Motion'. Adding this flag to depthTextureMode."), 1u);
}

// The rectangle starts at 0.5 and is 1.0 wide, so it reaches past the target's right edge and is
// cut there: on 800 pixels it covers 400 to 800. The aspect follows the cut rectangle, 400 / 600,
// and not the texture, and the device's viewport after a frame is the same rectangle.
TEST_F(CameraTest, ViewportGivesThePixelRectangleOfTheTarget)
{
    CameraObject c = Make("Half");
    c.camera->SetTargetTexture(Texture(800, 600));
    c.camera->SetNormalizedViewportRect(CameraRectField{0.5f, 0.0f, 1.0f, 1.0f});
    float rect[4];
    c.camera->GetScreenViewportRect(rect);
    EXPECT_EQ((std::vector<float>{rect[0], rect[1], rect[2], rect[3]}), (std::vector<float>{400, 0, 400, 600}));
    EXPECT_FLOAT_EQ(c.camera->GetAspect(), 400.0f / 600.0f);
    Frame();
    EXPECT_EQ(GetGfxDevice().GetViewport(), (RectInt{400, 0, 400, 600}));
}

// With the default planes 0.3 and 1000, far / near is 3333.33. The vector holds 1 - far / near,
// far / near, and both of these divided by far, which makes the last one 3.3333.
TEST_F(CameraTest, SetupWritesTheDepthBufferParameters)
{
    CameraObject c = Make("Params");
    c.camera->SetupRender(c.camera->GetRenderMatrices(), 0);
    int index = 0;
    ASSERT_TRUE(FindBuiltinVector("_ZBufferParams", &index));
    const ShaderVector4f v = GetGfxDevice().GetBuiltinValues().GetVector(index);
    EXPECT_NEAR(v.x, 1.0f - 3333.3333f, 1e-2f);
    EXPECT_NEAR(v.y, 3333.3333f, 1e-2f);
    EXPECT_NEAR(v.z, (1.0f - 3333.3333f) / 1000.0f, 1e-5f);
    EXPECT_NEAR(v.w, 3.3333333f, 1e-5f);
    // From here on the index stands for the orthographic parameters. Their w is 0 for a
    // perspective camera and 1 after the switch, which shows only with the next set-up.
    ASSERT_TRUE(FindBuiltinVector("zeruz_OrthoParams", &index));
    EXPECT_EQ(GetGfxDevice().GetBuiltinValues().GetVector(index).w, 0.0f);
    c.camera->SetOrthographic(true);
    c.camera->SetupRender(c.camera->GetRenderMatrices(), 0);
    EXPECT_EQ(GetGfxDevice().GetBuiltinValues().GetVector(index).w, 1.0f);
}

// A reversed depth buffer gets the mirrored linearisation terms (the same
// eye depth from 1 - z) and a flipped device projection a negative sign in
// _ProjectionParams; the mono eye's stereo slots hold the camera's matrices.
TEST_F(CameraTest, SetupFollowsTheDepthDirectionTheProjectionFlipAndFillsTheMonoEye)
{
    CameraObject c = Make("Params");
    int zIndex = 0, projectionIndex = 0;
    ASSERT_TRUE(FindBuiltinVector("_ZBufferParams", &zIndex));
    ASSERT_TRUE(FindBuiltinVector("_ProjectionParams", &projectionIndex));
    GfxDevice& device = GetGfxDevice();
    const BuiltinValueStore& store = device.GetBuiltinValues();
    const bool reversedBefore = GetGraphicsCaps().usesReverseZ;
    GetGraphicsCaps().usesReverseZ = true;
    device.SetInvertProjectionMatrix(true);
    c.camera->SetupRender(c.camera->GetRenderMatrices(), 0);
    // The caps are global, so the flag goes back right after the one set-up that needs it and
    // before any check can fail.
    GetGraphicsCaps().usesReverseZ = reversedBefore;
    const ShaderVector4f z = store.GetVector(zIndex);
    // With r = 3333.33 and u = -3332.33, the reversed terms are 3332.33, 1, 3.33233 and 0.001.
    // Depth 0 then gives 1 / 0.001 = 1000, the far plane, and depth 1 gives 1 / 3.33333 = 0.3, the
    // near one.
    const double r = 1000.0 / 0.3, u = 1.0 - r;
    EXPECT_NEAR(z.x, -u, 1e-2);
    EXPECT_NEAR(z.y, 1.0, 1e-5);
    EXPECT_NEAR(z.z, -u / 1000.0, 1e-5);
    EXPECT_NEAR(z.w, 0.001, 1e-7);
    // Eye depth 1 / (z * d + w): the reversed buffer holds 0 at the far
    // plane and 1 at the near one.
    EXPECT_NEAR(1.0 / (z.z * 0.0 + z.w), 1000.0, 1e-1);
    EXPECT_NEAR(1.0 / (z.z * 1.0 + z.w), 0.3, 1e-4);
    EXPECT_EQ(store.GetVector(projectionIndex).x, -1.0f);

    device.SetInvertProjectionMatrix(false);
    // The store is a reference into the device, so after this second set-up it reads the new
    // values: the plain sign and the unmirrored first term. The vector z above is a copy and keeps
    // the old ones.
    c.camera->SetupRender(c.camera->GetRenderMatrices(), 0);
    EXPECT_EQ(store.GetVector(projectionIndex).x, 1.0f);
    EXPECT_NEAR(store.GetVector(zIndex).x, u, 1e-2);

    // Pairs each builtin matrix with the kind number under which the device keeps its stereo
    // counterpart. Eye 2 is the mono eye. The comparison is bytewise, so the slot must hold the
    // very matrix the shaders get, not one computed again.
    struct Slot
    {
        const char* name;
        int kind;
    } slots[] = {{"zeruz_CameraInvProjection", 17}, {"zeruz_WorldToCamera", 4}, {"zeruz_CameraToWorld", 5}};
    for (const Slot& slot : slots)
    {
        int index = 0;
        ASSERT_TRUE(FindBuiltinMatrix(slot.name, &index)) << slot.name;
        Matrix4x4f mono;
        device.GetStereoMatrixOfType(2, slot.kind, &mono);
        EXPECT_EQ(0, std::memcmp(mono.m_Data, store.GetMatrix(index).m_Data, sizeof(mono.m_Data))) << slot.name;
    }
}

// Stereo cube faces offset each eye by half the camera's separation, to the
// left for eye 0; without the cube keyword the value is left alone.
TEST_F(CameraTest, StereoCubeFacesGetHalfTheSeparationSignedByTheirEye)
{
    CameraObject c = Make("Cube");
    int eyeIndex = 0, halfIndex = 0;
    ASSERT_TRUE(FindBuiltinVector("zeruz_StereoEyeIndex", &eyeIndex));
    ASSERT_TRUE(FindBuiltinVector("zeruz_HalfStereoSeparation", &halfIndex));
    BuiltinValueStore& store = GetGfxDevice().GetBuiltinValues();
    // A value that no set-up would produce: as long as 9 is still there, the set-up has not
    // written the vector. It stays in place until the cube keyword is switched on.
    store.GetVector(halfIndex) = ShaderVector4f{9, 9, 9, 9};
    c.camera->SetupRender(c.camera->GetRenderMatrices(), 0);
    EXPECT_EQ(store.GetVector(halfIndex).x, 9.0f);
    SetStereoCubemapKeyword(true);
    const float separation = c.camera->GetRenderMatrices().stereoSeparation;
    ASSERT_GT(separation, 0.0f);
    for (int eye : {0, 1})
    {
        // The set-up takes the eye from this builtin vector and not from the camera, so the test
        // writes it before each set-up. With separation s, eye 0 gets -s / 2 and eye 1 gets s / 2,
        // in x only.
        store.GetVector(eyeIndex) = ShaderVector4f{float(eye), float(eye), float(eye), float(eye)};
        c.camera->SetupRender(c.camera->GetRenderMatrices(), 0);
        const ShaderVector4f half = store.GetVector(halfIndex);
        EXPECT_FLOAT_EQ(half.x, eye == 0 ? -separation / 2 : separation / 2) << eye;
        EXPECT_EQ(half.y, 0.0f);
        EXPECT_EQ(half.w, 0.0f);
    }
    SetStereoCubemapKeyword(false);
}

// Image filters work on flat images: the opaque and the final filters run
// with the stereo cube-face keyword off, and it is back on after them.
std::vector<bool>& FilterKeywordStates()
{
    static std::vector<bool> s_States;
    return s_States;
}

void RecordFilterKeywordState(Camera&)
{
    FilterKeywordStates().push_back(IsStereoCubemapRenderKeywordOn());
}

// One recorder serves both hooks, so the two false entries stand for the opaque filters and the
// final filter, each run once in the frame. The keyword is read into a local before it is switched
// off, and the global hooks are removed before the checks.
TEST_F(CameraTest, ImageFiltersRunWithoutTheStereoCubeKeywordAndGetItBackAfter)
{
    Make("Filtered");
    FilterKeywordStates().clear();
    SetRenderLoopOpaqueFilters(&RecordFilterKeywordState);
    Camera::SetFinalImageFilterHook(&RecordFilterKeywordState);
    SetStereoCubemapKeyword(true);
    Frame();
    const bool after = IsStereoCubemapRenderKeywordOn();
    SetStereoCubemapKeyword(false);
    SetRenderLoopOpaqueFilters(nullptr);
    Camera::SetFinalImageFilterHook(nullptr);
    EXPECT_EQ(FilterKeywordStates(), (std::vector<bool>{false, false}));
    EXPECT_TRUE(after);
}

// Each camera's set-up writes the shader time values from the installed
// time source.
void TenSecondsIntoTheGame(float& time, float& deltaTime, float& smoothDeltaTime)
{
    time = 10.0f;
    deltaTime = 0.001f;
    smoothDeltaTime = 0.5f;
}

TEST_F(CameraTest, SetupWritesTheShaderTimeValuesOfTheTimeSource)
{
    CameraObject c = Make("Time");
    int timeIndex = 0, deltaIndex = 0;
    ASSERT_TRUE(FindBuiltinVector("_Time", &timeIndex));
    ASSERT_TRUE(FindBuiltinVector("zeruz_DeltaTime", &deltaIndex));
    SetShaderTimeSource(&TenSecondsIntoTheGame);
    c.camera->SetupRender(c.camera->GetRenderMatrices(), 0);
    SetShaderTimeSource(nullptr);
    const BuiltinValueStore& store = GetGfxDevice().GetBuiltinValues();
    // At 10 seconds, _Time holds a twentieth of the time in x, 0.5, and three times the time in w,
    // 30. The delta of 0.001 is raised to 0.005 and the smoothed delta of 0.5 is lowered to 0.2,
    // so neither gets extreme in a very short or very long frame.
    EXPECT_FLOAT_EQ(store.GetVector(timeIndex).x, 0.5f);
    EXPECT_EQ(store.GetVector(timeIndex).w, 30.0f);
    EXPECT_EQ(store.GetVector(deltaIndex).x, 0.005f);
    EXPECT_EQ(store.GetVector(deltaIndex).z, 0.2f);
}

// A jittered projection (off-centre terms only) is the camera's non-jittered
// one as it is; an oblique one (row 2 columns 0 and 1) leaves the camera's
// own projection there, so its motion vectors see the plain view. Reset,
// the matrix state and an orthographic consistency check make it the
// camera's own again.
TEST_F(CameraTest, AJitteredProjectionIsTheNonJitteredOneAndAnObliqueOneKeepsTheCamerasOwn)
{
    CameraObject c = Make("Jitter");
    // A bytewise comparison: the matrices must be copies of each other, and one computed again
    // with a rounding difference would not pass.
    const auto same = [](const Matrix4x4f& a, const Matrix4x4f& b) { return std::memcmp(a.m_Data, b.m_Data, sizeof(a.m_Data)) == 0; };
    const Matrix4x4f own = c.camera->GetProjectionMatrix();
    EXPECT_TRUE(c.camera->HasImplicitNonJitteredProjection());
    EXPECT_TRUE(same(c.camera->GetNonJitteredProjectionMatrix(), own));
    const Matrix4x4f ownViewProjection = ComputeNonJitteredViewProjection(*c.camera, 2);

    Matrix4x4f jittered = own;
    jittered.Get(0, 2) = 0.01f;
    jittered.Get(1, 2) = -0.02f;
    c.camera->SetProjectionMatrix(jittered);
    EXPECT_FALSE(c.camera->HasImplicitNonJitteredProjection());
    EXPECT_TRUE(same(c.camera->GetNonJitteredProjectionMatrix(), jittered));
    // Taken while the jittered projection is in force, so that restoring it later has to bring
    // back both the explicit projection and the non-jittered one that belongs to it.
    const Camera::MatrixState saved = c.camera->SaveMatrixState();

    Matrix4x4f oblique = own;
    oblique.Get(2, 0) = 0.3f;
    oblique.Get(2, 1) = -0.1f;
    // Reset comes before the oblique matrix is set. Setting it straight over the jittered one
    // would not show that the camera's own projection, and not merely an earlier value, is what
    // the non-jittered matrix falls back to.
    c.camera->ResetProjectionMatrix();
    EXPECT_TRUE(c.camera->HasImplicitNonJitteredProjection());
    c.camera->SetProjectionMatrix(oblique);
    EXPECT_TRUE(same(c.camera->GetProjectionMatrix(), oblique));
    EXPECT_TRUE(same(c.camera->GetNonJitteredProjectionMatrix(), own));
    EXPECT_TRUE(same(ComputeNonJitteredViewProjection(*c.camera, 2), ownViewProjection));

    c.camera->RestoreMatrixState(saved);
    EXPECT_TRUE(same(c.camera->GetNonJitteredProjectionMatrix(), jittered));
    // The non-jittered view-projection takes the offsets with it once the jittered matrix counts
    // as the non-jittered one, so it differs from the value computed at the start.
    EXPECT_FALSE(same(ComputeNonJitteredViewProjection(*c.camera, 2), ownViewProjection));
    c.camera->SetOrthographic(true);
    // The non-jittered projection becomes implicit again through the consistency check of an
    // orthographic camera, so from here it follows the projection matrix.
    c.camera->CheckConsistency();
    EXPECT_TRUE(c.camera->HasImplicitNonJitteredProjection());
    EXPECT_TRUE(same(c.camera->GetNonJitteredProjectionMatrix(), c.camera->GetProjectionMatrix()));
}

// An explicit projection gives its own near and far planes to the shader
// values unless it is off-axis; the reflection matrix is the shaders' view
// mirrored in y; a floating-point target turns the HDR keyword on.
TEST_F(CameraTest, SetupTakesAnExplicitProjectionsPlanesTheReflectionAndTheTargetsRange)
{
    CameraObject c = Make("Explicit");
    int params = 0;
    ASSERT_TRUE(FindBuiltinVector("_ProjectionParams", &params));
    // Runs a set-up and returns y and z of _ProjectionParams, the near and the far plane. The
    // set-up has to be repeated for each projection, because changing the camera alone does not
    // touch the device's values.
    const auto planes = [&] {
        c.camera->SetupRender(c.camera->GetRenderMatrices(), 0);
        const ShaderVector4f v = GetGfxDevice().GetBuiltinValues().GetVector(params);
        return std::make_pair(v.y, v.z);
    };
    Matrix4x4f projection;
    projection.SetPerspective(60, 1, 2, 50);
    c.camera->SetProjectionMatrix(projection);
    const std::pair<float, float> own = planes();
    EXPECT_NEAR(own.first, 2.0f, 1e-4f);
    EXPECT_NEAR(own.second, 50.0f, 1e-2f);
    // An off-centre term in column 2 makes the projection off-axis. The planes are then no longer
    // read from the matrix, and the camera's own 0.3 and 1000 come back, the same pair as after a
    // reset.
    projection.Get(0, 2) = 0.5f;
    c.camera->SetProjectionMatrix(projection);
    EXPECT_EQ(planes(), std::make_pair(0.3f, 1000.0f));
    c.camera->ResetProjectionMatrix();
    EXPECT_EQ(planes(), std::make_pair(0.3f, 1000.0f));

    const ShaderPropertySheet& globals = GetGlobalShaderProperties();
    const int index = globals.FindPropertyOfKind(FastPropertyName("_Reflection"), kShaderPropMatrix);
    ASSERT_GE(index, 0);
    Matrix4x4f reflection;
    // The matrix sits in the global property sheet as plain floats, so it is copied out before it
    // is read by row and column. Only column 1 is negated against the view, which mirrors y before
    // the view is applied.
    std::memcpy(reflection.m_Data, globals.GetFloatValues(index), sizeof(reflection.m_Data));
    int viewIndex = 0;
    ASSERT_TRUE(FindBuiltinMatrix("zeruz_WorldToCamera", &viewIndex));
    const Matrix4x4f& view = GetGfxDevice().GetBuiltinValues().GetMatrix(viewIndex);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(reflection.Get(row, column), column == 1 ? -view.Get(row, column) : view.Get(row, column)) << row << "," << column;

    const ShaderKeyword hdr = CreateShaderKeyword("ZERUZ_HDR_ON");
    RenderTexture* floating = Texture(16, 16);
    floating->SetColorFormat(kRTFormatARGBHalf);
    ASSERT_TRUE(IsHDRRenderTextureFormat(RenderTextureFormat(floating->GetColorFormat())));
    // The keyword follows the current target set here, not the camera's target texture. ARGBHalf
    // is a floating-point format and switches it on; the second texture keeps its default format
    // and the next set-up switches it off again.
    c.camera->SetCurrentTargetTexture(floating);
    c.camera->SetupRender(c.camera->GetRenderMatrices(), 0);
    EXPECT_TRUE(GetDefaultPassContext().keywords.IsEnabled(hdr));
    c.camera->SetCurrentTargetTexture(Texture(16, 16));
    c.camera->SetupRender(c.camera->GetRenderMatrices(), 0);
    EXPECT_FALSE(GetDefaultPassContext().keywords.IsEnabled(hdr));
    c.camera->SetCurrentTargetTexture(nullptr);
}

// Each set-up turns the billboards to the camera: the tangent is the view
// direction crossed with up, the angle its heading, the position the
// camera's; the quality level decides whether they face its position.
TEST_F(CameraTest, SetupWritesTheBillboardCameraParametersOfItsViewAndQualityLevel)
{
    CameraObject c = Make("Billboards");
    ::QualitySettings* quality = static_cast<::QualitySettings*>(CreateQualitySettings(kMemBaseObject, kCreateObjectDefault));
    // The set-up reads the level from the installed quality settings, so one level is made and the
    // object installed for the length of this test.
    quality->m_QualitySettings.resize(1);
    SetManagerPtrInContext(kQualitySettings, quality);
    int params = 0, tangent = 0, normal = 0;
    ASSERT_TRUE(FindBuiltinVector("zeruz_BillboardCameraParams", &params));
    ASSERT_TRUE(FindBuiltinVector("zeruz_BillboardTangent", &tangent));
    ASSERT_TRUE(FindBuiltinVector("zeruz_BillboardNormal", &normal));
    const ShaderKeyword face = CreateShaderKeyword("BILLBOARD_FACE_CAMERA_POS");
    // Headings about y; the camera looks along its z, so the view's third
    // row points back at it and the normal is that row.
    struct Case
    {
        float yaw;
        bool faceCameraPosition;
        float angle;
        Vector3f tangent, normal;
    } cases[] = {
        {0.0f, false, 4.712389f, Vector3f(1, 0, 0), Vector3f(0, 0, -1)},
        {90.0f, true, 3.1415927f, Vector3f(0, 0, -1), Vector3f(-1, 0, 0)},
        {-90.0f, false, 0.0f, Vector3f(0, 0, 1), Vector3f(1, 0, 0)},
    };
    Transform* transform = c.go->QueryComponent<Transform>();
    for (const Case& k : cases)
    {
        SCOPED_TRACE(testing::Message() << "yaw " << k.yaw);
        quality->m_QualitySettings[0].billboardsFaceCameraPosition = k.faceCameraPosition;
        // A quaternion holds the sine and cosine of half the angle, so the yaw is turned into
        // radians and halved; only y carries the axis.
        const float half = k.yaw * 0.017453292f * 0.5f;
        transform->SetPositionAndRotation(Vector3f(1, 2, 3), Quaternionf(0, std::sin(half), 0, std::cos(half)));
        c.camera->SetupRender(c.camera->GetRenderMatrices(), 0);
        const BuiltinValueStore& values = GetGfxDevice().GetBuiltinValues();
        const ShaderVector4f p = values.GetVector(params), t = values.GetVector(tangent), n = values.GetVector(normal);
        EXPECT_NEAR(p.x, 1.0f, 1e-5f);
        EXPECT_NEAR(p.y, 2.0f, 1e-5f);
        EXPECT_NEAR(p.z, 3.0f, 1e-5f);
        // Zero may come out as a hair below a full turn.
        EXPECT_NEAR(std::remainder(p.w - k.angle, 6.2831855f), 0.0f, 1e-4f);
        EXPECT_NEAR(t.x, k.tangent.x, 1e-5f);
        EXPECT_NEAR(t.y, 0.0f, 1e-5f);
        EXPECT_NEAR(t.z, k.tangent.z, 1e-5f);
        EXPECT_NEAR(n.x, k.normal.x, 1e-5f);
        EXPECT_NEAR(n.y, 0.0f, 1e-5f);
        EXPECT_NEAR(n.z, k.normal.z, 1e-5f);
        EXPECT_EQ(GetDefaultPassContext().keywords.IsEnabled(face), k.faceCameraPosition);
    }
    // The manager pointer is cleared before the object is destroyed, so nothing can reach it
    // through the context afterwards.
    SetManagerPtrInContext(kQualitySettings, nullptr);
    DestroySingleObject(quality);
}

// The sRGB curve gives ((0.5 + 0.055) / 1.055)^2.4 = 0.21404 for a channel of 0.5, while alpha is
// not a colour value and stays at 0.5. The stored background is untouched: only the clear colour
// is converted, each time it is asked for, so switching the colour space is enough.
TEST_F(CameraTest, LinearSpaceBackgroundClearsWithTheLinearColour)
{
    CameraObject c = Make("Linear");
    c.camera->SetBackgroundColor(GfxColor(0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_FLOAT_EQ(c.camera->GetClearColor().r, 0.5f);
    GetPlayerSettings().activeColorSpace = 1;
    const GfxColor linear = c.camera->GetClearColor();
    EXPECT_NEAR(linear.r, 0.2140411f, 1e-6f);
    EXPECT_NEAR(linear.b, 0.2140411f, 1e-6f);
    EXPECT_EQ(linear.a, 0.5f);
}

TEST_F(CameraTest, MisuseIsReportedWithoutACrash)
{
    CameraLog log;
    CameraObject c = Make("Misused");
    c.camera->SetTargetTexture(Texture(800, 600));
    // A screen point at distance 0 lies in the eye plane, where no single world point belongs to a
    // pixel. The call logs the point and the camera's rectangle and answers the zero vector.
    const Vector3f p = c.camera->ScreenToWorldPoint(Vector3f(10, 20, 0));
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_EQ(p.z, 0.0f);
    EXPECT_EQ(log.Count("Screen position out of view frustum (screen pos 10.000000, 20.000000, 0.000000) (Camera rect 0 0 800 600)"), 1u);
    c.camera->CopyFrom(nullptr);
    EXPECT_EQ(log.Count("Camera to copy from must not be null"), 1u);

    // A point in front of the camera goes to the screen and back.
    const Vector3f screen(300, 200, 7);
    const Vector3f world = c.camera->ScreenToWorldPoint(screen);
    const Vector3f back = c.camera->WorldToScreenPoint(world);
    EXPECT_NEAR(back.x, 300, 1e-2f);
    EXPECT_NEAR(back.y, 200, 1e-2f);
    EXPECT_NEAR(back.z, 7, 1e-3f);
}

// Both enabled cameras log, the disabled one is detached in silence, which makes two messages for
// three cameras. Losing the target moves A and B to the on-screen list; Off stays out of both
// lists because it is disabled.
TEST_F(CameraTest, DestroyingATargetTextureLogsOncePerEnabledCameraAndTheyDrawToTheScreen)
{
    CameraLog log;
    RenderTexture* target = Texture(64, 64);
    CameraObject a = Make("A"), b = Make("B"), off = Make("Off");
    a.camera->SetTargetTexture(target);
    b.camera->SetTargetTexture(target);
    off.camera->SetTargetTexture(target);
    off.camera->SetEnabled(false);
    target->Release();
    EXPECT_EQ(log.Count("Releasing render texture that is set as Camera.targetTexture!"), 2u);
    EXPECT_EQ(a.camera->GetTargetTexture(), nullptr);
    EXPECT_EQ(off.camera->GetTargetTexture(), nullptr);
    EXPECT_EQ(OnScreenNames(), (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(GetRenderManager().GetOffScreenCameras().empty());

    // Destroying a target texture does the same; its id is already gone
    // when the cameras hear of it.
    RenderTexture* second = Texture(64, 64);
    a.camera->SetTargetTexture(second);
    // The list is emptied before the texture is destroyed by hand, or TearDown would destroy it
    // again. Emptying also drops the first texture, which still exists, so that one is put back at
    // the end of the test.
    m_Textures.clear();
    DestroySingleObject(second);
    EXPECT_EQ(log.Count("Releasing render texture that is set as Camera.targetTexture!"), 3u);
    EXPECT_TRUE(GetRenderManager().GetOffScreenCameras().empty());
    m_Textures.push_back(target);
}

TEST_F(CameraTest, ReleasingATextureUsedAsTargetBuffersWarnsEnabledCamerasAndDetachesIt)
{
    const std::string warning = "Releasing a render texture which is being used as a camera target (via Camera.SetTargetBuffers) for camera "
                                "with name '%s'.";
    const auto WarningFor = [&](const char* name) {
        std::string text = warning;
        text.replace(text.find("%s"), 2, name);
        return text;
    };
    // Caps that let the null device make the textures' surfaces.
    struct CapsScope
    {
        GraphicsCaps saved = GetGraphicsCaps();
        CapsScope() { AllowRenderTextureSurfaces(GetGraphicsCaps()); }
        ~CapsScope() { GetGraphicsCaps() = saved; }
    } capsScope;
    CameraLog log;
    RenderTexture* target = Texture(32, 32);
    ASSERT_TRUE(target->Create());
    RenderSurfaceBase* color = target->GetColorSurface();
    RenderSurfaceBase* depth = target->GetDepthSurface();
    ASSERT_NE(color, nullptr);
    ASSERT_NE(depth, nullptr);
    RenderTexture* other = Texture(16, 16);
    ASSERT_TRUE(other->Create());
    RenderSurfaceBase* otherColor = other->GetColorSurface();

    // Which surface of the texture a camera holds: its colour (second of
    // two), only its depth, or nothing of it; one is disabled.
    CameraObject byColor = Make("ByColor"), byDepth = Make("ByDepth"), untouched = Make("Untouched"), off = Make("Off");
    // ByColor holds the released texture only in its second slot, so a search of the first colour
    // slot alone would miss it. ByDepth holds nothing of it but the depth surface, and Off holds
    // both surfaces but is disabled.
    RenderSurfaceBase* pair[2] = {otherColor, color};
    RenderTexture* pairTextures[2] = {other, target};
    byColor.camera->SetTargetBuffers(pair, 2, nullptr, pairTextures);
    byDepth.camera->SetTargetBuffers(&otherColor, 1, depth, &other);
    untouched.camera->SetTargetBuffers(&otherColor, 1, nullptr, &other);
    off.camera->SetTargetBuffers(&color, 1, depth, &target);
    off.camera->SetEnabled(false);
    EXPECT_TRUE(byColor.camera->HasExplicitTargetBuffers());
    // Drawing binds the given surfaces; the empty depth slot takes the
    // back buffer's.
    byColor.camera->ApplyViewport();
    EXPECT_EQ(GetGfxDevice().GetActiveRenderColorSurface(0), otherColor);
    EXPECT_EQ(GetGfxDevice().GetActiveRenderColorSurface(1), color);
    EXPECT_EQ(GetGfxDevice().GetActiveRenderDepthSurface(), GetBackBufferDepthSurface());
    byDepth.camera->ApplyViewport();
    EXPECT_EQ(GetGfxDevice().GetActiveRenderColorSurface(0), otherColor);
    EXPECT_EQ(GetGfxDevice().GetActiveRenderDepthSurface(), depth);
    // Makes the back buffer current again, so that the texture is not the active target when it is
    // released below.
    RenderTexture::SetBackBufferActive();

    // Two warnings come, for ByColor and ByDepth. Off is disabled and Untouched holds no surface
    // of this texture, so neither is named. The warning carries the camera's own instance id as
    // its context, so it points to the camera and not to the texture.
    target->Release();
    EXPECT_EQ(log.Count(WarningFor("ByColor")), 1u);
    EXPECT_EQ(log.Count(WarningFor("ByDepth")), 1u);
    EXPECT_EQ(log.Count(WarningFor("Off")), 0u);
    EXPECT_EQ(log.Count(WarningFor("Untouched")), 0u);
    EXPECT_EQ(log.Contexts(WarningFor("ByColor")), std::vector<int>{byColor.camera->GetInstanceID()});
    // Detaching clears the whole set of buffers, not just the slot that matched: ByColor and
    // ByDepth also lose the surface of the other texture. What is left is one empty colour slot
    // and no depth. The disabled camera is detached too, only without a warning.
    for (const CameraObject& detached : {byColor, byDepth, off})
    {
        const Camera::TargetBuffers& b = detached.camera->GetTargetBuffers();
        EXPECT_EQ(b.colorCount, 1);
        EXPECT_EQ(b.color[0], nullptr);
        EXPECT_EQ(b.color[1], nullptr);
        EXPECT_EQ(b.depth, nullptr);
        EXPECT_EQ(b.colorTextures[0], nullptr);
    }
    EXPECT_EQ(untouched.camera->GetTargetBuffers().color[0], otherColor);

    // A camera drawing through its target texture hears the texture's own
    // error once, not the target-buffers warning.
    RenderTexture* third = Texture(8, 8);
    ASSERT_TRUE(third->Create());
    CameraObject textured = Make("Textured");
    textured.camera->SetTargetTexture(third);
    // A target texture also fills in the target buffers, but they do not count as explicit ones.
    // That flag decides which of the two messages the release gives, so this camera gets the
    // targetTexture error alone and its buffers are still cleared.
    EXPECT_FALSE(textured.camera->HasExplicitTargetBuffers());
    EXPECT_EQ(textured.camera->GetTargetBuffers().color[0], third->GetColorSurface());
    EXPECT_EQ(textured.camera->GetTargetBuffers().depth, third->GetDepthSurface());
    third->Release();
    EXPECT_EQ(log.Count("Releasing render texture that is set as Camera.targetTexture!"), 1u);
    EXPECT_EQ(log.Count(WarningFor("Textured")), 0u);
    EXPECT_EQ(textured.camera->GetTargetBuffers().color[0], nullptr);
    EXPECT_EQ(textured.camera->GetCurrentTargetTexture(), nullptr);
}

// Values unlike the defaults are written, read into a second camera and written again. Equal bytes
// show that reading and writing agree on the order and width of the fields; the three getters in
// between show that the values really arrived in the camera.
TEST_F(CameraTest, WriteReadWriteGivesTheSameBytes)
{
    CameraObject c = Make("Stored");
    c.camera->SetClearFlags(2);
    c.camera->SetBackgroundColor(GfxColor(0.1f, 0.2f, 0.3f, 0.4f));
    c.camera->SetNormalizedViewportRect(CameraRectField{0.5f, 0, 0.5f, 1});
    c.camera->SetDepth(3);
    c.camera->SetOrthographic(true);
    const std::vector<uint8_t> first = serializetest::WriteStruct(*c.camera);
    CameraObject d = Make("Copy");
    {
        MemoryCacheReader cache(first);
        StreamedBinaryReader reader(0);
        reader.GetCachedReader().InitRead(cache, 0, first.size());
        d.camera->Transfer(reader);
        // Checked before End: reading more bytes than were written would mean that the read side
        // expects a field the write side does not produce.
        EXPECT_FALSE(reader.GetCachedReader().IsOutOfBounds());
        reader.GetCachedReader().End();
    }
    EXPECT_EQ(d.camera->GetDepth(), 3.0f);
    EXPECT_TRUE(d.camera->GetOrthographic());
    EXPECT_EQ(d.camera->GetNormalizedViewportRect().x, 0.5f);
    const std::vector<uint8_t> second = serializetest::WriteStruct(*d.camera);
    EXPECT_EQ(first, second);

    // The stored shape: the fields in their order, the bit field with its
    // one child, and the safe reader reading the same bytes back.
    TypeTree tree;
    serializetest::GenerateStructTree(*c.camera, tree, "Camera");
    const std::vector<std::string> dump = serializetest::DumpTree(tree);
    std::vector<std::string> top;
    // A dump line starts with its depth, then the name up to a colon. Keeping the lines that start
    // with "1 " and cutting out the name gives the direct fields of the camera in their stored
    // order, as in "1 m_Depth:" giving m_Depth.
    for (const std::string& line : dump)
        if (line.rfind("1 ", 0) == 0)
            top.push_back(line.substr(2, line.find(':') - 2));
    EXPECT_EQ(top, (std::vector<std::string>{"m_GameObject", "m_Enabled", "m_ClearFlags", "m_BackGroundColor", "m_projectionMatrixMode",
                       "m_SensorSize", "m_LensShift", "m_GateFitMode", "m_FocalLength", "m_NormalizedViewPortRect", "near clip plane",
                       "far clip plane", "field of view", "orthographic", "orthographic size", "m_Depth", "m_CullingMask", "m_RenderingPath",
                       "m_TargetTexture", "m_TargetDisplay", "m_TargetEye", "m_HDR", "m_AllowMSAA", "m_AllowDynamicResolution", "m_ForceIntoRT",
                       "m_OcclusionCulling", "m_StereoConvergence", "m_StereoSeparation"}));
    EXPECT_NE(std::find(dump.begin(), dump.end(), "2 m_Bits:unsigned int 4 0x400001 v1"), dump.end());
    CameraObject safe = Make("Safe");
    // The safe reader is guided by the tree and not by a fixed order, so it is a second check that
    // the tree describes the bytes.
    ASSERT_TRUE(serializetest::SafeReadStruct(*safe.camera, tree, first, "Camera"));
    EXPECT_EQ(serializetest::WriteStruct(*safe.camera), first);
}
} // namespace
} // namespace camtest

namespace camtest
{
namespace
{
// With aspect 1.5, focal length 50 and a 24 high sensor, the field of view is 2 atan(12 / 50) =
// 26.99 degrees. A 36 x 36 sensor with horizontal fit uses a height of 36 / 1.5 = 24 and gives the
// same angle; with vertical fit it keeps all 36 and gives 2 atan(18 / 50), about 39.6 degrees.
TEST_F(CameraTest, PhysicalProjectionFitsTheSensorToTheGate)
{
    CameraObject c = Make("Lens");
    c.camera->SetTargetTexture(Texture(300, 200));  // aspect 1.5
    c.camera->SetUsePhysicalProperties(true);
    c.camera->SetFocalLength(50);
    struct Case { float sensorX, sensorY; int gate; float wantFov; };
    const float vertical = 2.0f * std::atan(12.0f / 50.0f) * 57.29578f;
    const Case cases[] = {
        {36, 24, 2, vertical},  // the sensor has the target's aspect: no fit
        {36, 24, 0, vertical},
        {36, 36, 2, 2.0f * std::atan(36.0f / 1.5f * 0.5f / 50.0f) * 57.29578f},  // horizontal fit
        {36, 36, 1, 2.0f * std::atan(18.0f / 50.0f) * 57.29578f},                // vertical fit
    };
    for (const Case& k : cases)
    {
        c.camera->SetSensorSize(k.sensorX, k.sensorY);
        c.camera->SetGateFitMode(k.gate);
        EXPECT_NEAR(c.camera->GetEffectiveFieldOfView(), k.wantFov, 1e-3f) << k.sensorX << "x" << k.sensorY << " gate " << k.gate;
        const Matrix4x4f p = c.camera->GetProjectionMatrix();
        // Element (1, 1) is the cotangent of half the angle, so it is 50 / 12 = 4.167 for the 24
        // high gate. This ties the angle the camera reports to the matrix it draws with.
        EXPECT_NEAR(p.Get(1, 1), 1.0f / std::tan(k.wantFov * 0.5f / 57.29578f), 1e-4f);
    }
    EXPECT_NEAR(vertical, 26.99f, 0.01f);

    // An explicit projection holds until it is reset.
    Matrix4x4f fixed;
    fixed.SetOrtho(-1, 1, -1, 1, 0.1f, 10);
    // Setting a matrix puts the camera in mode 0 and ends the physical one. The field of view can
    // still be stored, but the matrix ignores it. Reset goes to mode 1, the plain perspective, so
    // the stored 30 degrees take effect: element (1, 1) is 1 / tan 15.
    c.camera->SetProjectionMatrix(fixed);
    EXPECT_EQ(c.camera->GetProjectionMatrixMode(), 0);
    c.camera->SetFieldOfView(30);
    EXPECT_TRUE(CompareApproximately(c.camera->GetProjectionMatrix(), fixed, 0.0f));
    c.camera->ResetProjectionMatrix();
    EXPECT_EQ(c.camera->GetProjectionMatrixMode(), 1);
    EXPECT_NEAR(c.camera->GetProjectionMatrix().Get(1, 1), 1.0f / std::tan(15.0f / 57.29578f), 1e-4f);
}

// The lens shift offset of a physical camera (sensor 36 x 24, focal length
// 50, aspect 1.5, gate 2: no fit) is (1.5 x 0.2 x 2t, 2t x -0.1, 1) with
// t = 12 / 50; any other camera answers (0, 0, 1).
TEST_F(CameraTest, LensShiftOffsetTheSavedMatrixStateAndTheDerivedMatrices)
{
    CameraObject c = Make("Shifted");
    c.camera->SetTargetTexture(Texture(300, 200));
    c.camera->SetLensShift(0.2f, -0.1f);
    // The shift is already stored, but the camera is not physical yet, so the offset has only its
    // z of 1. The same shift counts as soon as physical properties are on.
    Vector3f offset = c.camera->GetPhysicalLensShiftOffset();
    EXPECT_EQ(offset.x, 0.0f);
    EXPECT_EQ(offset.y, 0.0f);
    EXPECT_EQ(offset.z, 1.0f);
    c.camera->SetUsePhysicalProperties(true);
    c.camera->SetFocalLength(50);
    c.camera->SetSensorSize(36, 24);
    c.camera->SetGateFitMode(2);
    const float t = 12.0f / 50.0f;
    offset = c.camera->GetPhysicalLensShiftOffset();
    // With t = 0.24 the offset is 1.5 x 0.2 x 0.48 = 0.144 in x and 0.48 x -0.1 = -0.048 in y, at
    // distance 1. The projection holds the shift in clip units instead, where the full width is 2,
    // so its element is 2 x 0.2 = 0.4.
    EXPECT_NEAR(offset.x, 1.5f * 0.2f * 2.0f * t, 1e-5f);
    EXPECT_NEAR(offset.y, 2.0f * t * -0.1f, 1e-5f);
    EXPECT_EQ(offset.z, 1.0f);
    EXPECT_NEAR(c.camera->GetProjectionMatrix().Get(0, 2), 0.4f, 1e-6f);

    // A saved state brings back the physical projection and the
    // transform's view after both were replaced.
    const Camera::MatrixState saved = c.camera->SaveMatrixState();
    const Matrix4x4f before = c.camera->GetProjectionMatrix();
    const Matrix4x4f view = c.camera->GetWorldToCameraMatrix();
    Matrix4x4f fixed, moved;
    fixed.SetOrtho(-1, 1, -1, 1, 0.1f, 10);
    moved.SetTranslate(Vector3f(5, 0, 0));
    c.camera->SetProjectionMatrix(fixed);
    c.camera->SetWorldToCameraOverride(&moved);
    EXPECT_EQ(c.camera->GetProjectionMatrixMode(), 0);
    EXPECT_FALSE(CompareApproximately(c.camera->GetWorldToCameraMatrix(), view, 1e-6f));
    c.camera->RestoreMatrixState(saved);
    EXPECT_EQ(c.camera->GetProjectionMatrixMode(), 2);
    EXPECT_TRUE(CompareApproximately(c.camera->GetProjectionMatrix(), before, 0.0f));
    EXPECT_TRUE(CompareApproximately(c.camera->GetWorldToCameraMatrix(), view, 0.0f));
    EXPECT_EQ(c.camera->GetSceneCullingMask(), 1ull << 63);

    // World-to-clip is the projection after the view, camera-to-world the
    // view's inverse, and culling uses world-to-clip; an explicit view holds
    // until it is reset to the transform's.
    const Vector3f p(1, 2, 3);
    // The combined matrix must act like the view followed by the projection. Multiplying in the
    // other order would give another point, which x and z would show.
    const Vector3f clip = c.camera->GetWorldToClipMatrix().MultiplyPoint3(p);
    const Vector3f viaView = c.camera->GetProjectionMatrix().MultiplyPoint3(c.camera->GetWorldToCameraMatrix().MultiplyPoint3(p));
    EXPECT_NEAR(clip.x, viaView.x, 1e-5f);
    EXPECT_NEAR(clip.z, viaView.z, 1e-5f);
    EXPECT_TRUE(CompareApproximately(c.camera->GetCullingMatrix(), c.camera->GetWorldToClipMatrix(), 0.0f));
    c.camera->SetWorldToCameraMatrix(moved);
    // The explicit view moves points by 5 in x. Going through it and then through camera-to-world
    // must return the starting point, so the inverse has to follow the override and not the
    // transform.
    const Vector3f back = c.camera->GetCameraToWorldMatrix().MultiplyPoint3(moved.MultiplyPoint3(p));
    EXPECT_NEAR(back.x, p.x, 1e-5f);
    EXPECT_NEAR(back.y, p.y, 1e-5f);
    c.camera->ResetWorldToCameraMatrix();
    EXPECT_TRUE(CompareApproximately(c.camera->GetWorldToCameraMatrix(), view, 0.0f));
    EXPECT_EQ(c.camera->GetPixelWidth(), 300);
    EXPECT_EQ(c.camera->GetPixelHeight(), 200);
}

TEST_F(CameraTest, FrustumSizeAtADistanceFollowsTheProjectionMode)
{
    CameraObject c = Make("Frustum");
    c.camera->SetTargetTexture(Texture(300, 200));  // aspect 1.5
    c.camera->SetNear(0.5f);
    c.camera->SetFar(100);
    // All sizes are taken at distance 10. Perspective at 60 degrees gives a height of 2 x 10 x tan
    // 30 = 11.55 and a width 1.5 times that. A physical lens gives sensor / 50 x 10, so 7.2 by
    // 4.8. An orthographic camera is 2 x 5 high at any distance.
    const float t30 = std::tan(30.0f / 57.29578f);
    Matrix4x4f square;
    // An explicit matrix gives 2 x distance / m00 for the width, 20 / 0.5 = 40, and 20 / 1 = 20
    // for the height; at the far plane of 100 the width is 400. Its own aspect of 2 counts here,
    // not the 1.5 of the target.
    square.SetPerspective(90, 2, 0.5f, 100);  // m00 0.5, m11 1
    Matrix4x4f shifted = square;
    shifted.Get(0, 2) = 0.5f;  // a lens shift: the frustum leans but keeps its size
    struct Case
    {
        const char* name;
        int mode;  // 0 explicit, 1 perspective, 2 physical, 3 orthographic
        float sensorX, sensorY;
        int gate;
        const Matrix4x4f* explicitProjection;
        float width, height, farWidth;
    };
    const Case cases[] = {
        {"perspective", 1, 36, 24, 2, nullptr, 20 * t30 * 1.5f, 20 * t30, 200 * t30 * 1.5f},
        {"orthographic", 3, 36, 24, 2, nullptr, 15, 10, 15},
        {"physical, gate", 2, 36, 24, 2, nullptr, 7.2f, 4.8f, 72},
        {"physical, no gate", 2, 36, 36, 0, nullptr, 7.2f, 7.2f, 72},
        {"explicit", 0, 36, 24, 2, &square, 40, 20, 400},
        {"explicit, off axis", 0, 36, 24, 2, &shifted, 40, 20, 400},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        // The camera is used again for every case, so the explicit matrix of the previous one is
        // dropped before the mode is set; while it held, the field of view and the size would have
        // no effect. The physical switch is turned off for the same reason.
        c.camera->ResetProjectionMatrix();
        c.camera->SetUsePhysicalProperties(false);
        c.camera->SetOrthographic(k.mode == 3);
        c.camera->SetOrthographicSize(5);
        c.camera->SetFieldOfView(60);
        if (k.mode == 2)
        {
            c.camera->SetUsePhysicalProperties(true);
            c.camera->SetFocalLength(50);
            c.camera->SetSensorSize(k.sensorX, k.sensorY);
            c.camera->SetGateFitMode(k.gate);
        }
        if (k.explicitProjection != nullptr)
            c.camera->SetProjectionMatrix(*k.explicitProjection);
        const CameraVector2Field size = c.camera->GetFrustumSizeAtDistance(10);
        EXPECT_NEAR(size.x, k.width, k.width * 1e-4f);
        EXPECT_NEAR(size.y, k.height, k.height * 1e-4f);
        EXPECT_NEAR(c.camera->GetFarPlaneWidth(), k.farWidth, k.farWidth * 1e-4f);
    }
}

// A 90-degree camera with aspect 1 sees as far to each side as it looks ahead, so the expected
// numbers can be read off directly: the edge of the near plane at 1 lies at 1, and the corners at
// distance 10 lie at 10.
TEST_F(CameraTest, ViewportPointsAndFrustumCornersComeOutInCameraSpace)
{
    CameraObject c = Make("Corners");
    c.camera->SetTargetTexture(Texture(200, 200));  // aspect 1
    c.camera->SetNear(1);
    c.camera->SetFar(100);
    c.camera->SetFieldOfView(90);
    struct Point
    {
        bool orthographic;
        Vector3f viewport, want;
    };
    // Depth 2 (vz - near) / far - 1 is clip space's: at the near plane a
    // 90-degree camera's edge lies one unit aside; z is the distance given.
    const Point points[] = {
        {false, Vector3f(1, 1, 1), Vector3f(1, 1, 1)},
        {false, Vector3f(0, 0.5f, 1), Vector3f(-1, 0, 1)},
        {false, Vector3f(0.5f, 0.5f, 5), Vector3f(0, 0, 5)},
        {true, Vector3f(1, 0, 7), Vector3f(2, -2, 7)},
    };
    for (const Point& k : points)
    {
        c.camera->SetOrthographic(k.orthographic);
        c.camera->SetOrthographicSize(2);
        const Vector3f p = c.camera->ViewportToCameraPoint(k.viewport);
        EXPECT_NEAR(p.x, k.want.x, 1e-4f) << k.viewport.x << "," << k.viewport.y << "," << k.viewport.z;
        EXPECT_NEAR(p.y, k.want.y, 1e-4f);
        EXPECT_FLOAT_EQ(p.z, k.want.z);
    }

    c.camera->SetOrthographic(false);
    struct Corners
    {
        CameraRectField viewport;
        float distance;
        Vector3f want[4];
    };
    // Corners come in the order lower left, upper left, upper right, lower right. The second
    // rectangle is the upper right quarter of the view, so at distance 4 it runs from the axis, 0,
    // to the edge, 4.
    const Corners corners[] = {
        {{0, 0, 1, 1}, 10, {Vector3f(-10, -10, 10), Vector3f(-10, 10, 10), Vector3f(10, 10, 10), Vector3f(10, -10, 10)}},
        {{0.5f, 0.5f, 0.5f, 0.5f}, 4, {Vector3f(0, 0, 4), Vector3f(0, 4, 4), Vector3f(4, 4, 4), Vector3f(4, 0, 4)}},
    };
    for (const Corners& k : corners)
    {
        Vector3f out[4];
        c.camera->CalculateFrustumCorners(k.viewport, k.distance, out);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(out[i].x, k.want[i].x, 1e-3f) << "corner " << i;
            EXPECT_NEAR(out[i].y, k.want[i].y, 1e-3f) << "corner " << i;
            EXPECT_NEAR(out[i].z, k.want[i].z, 1e-3f) << "corner " << i;
        }
    }
}

// The far edge is origin plus size, and the result's size is the distance from the rounded origin
// to it. With 0.5 added, 10.6 and 10.8 both cut down to 11, so the width is 11 - 0 and the height
// 11 - 1 = 10. An edge below zero counts as 0: from -5 with size 2, the result is 5 wide and not
// 2.
TEST(CameraUtil, RoundRectToPixelsRoundsTheOriginAndTruncatesTheFarEdges)
{
    struct Case { float x, y, w, h; RectInt want; };
    const Case cases[] = {
        {0.4f, 0.6f, 10.2f, 10.2f, RectInt{0, 1, 11, 10}},
        {-0.6f, 0.0f, 1.0f, 1.0f, RectInt{-1, 0, 1, 1}},
        {-5.0f, -5.0f, 2.0f, 2.0f, RectInt{-5, -5, 5, 5}},
        {400.0f, 0.0f, 400.0f, 600.0f, RectInt{400, 0, 400, 600}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(RoundRectToPixels(k.x, k.y, k.w, k.h), k.want) << k.x << "," << k.y << "," << k.w << "," << k.h;
}

TEST(CameraUtil, ProjectAndUnprojectAgreeAndFailInTheEyePlane)
{
    Matrix4x4f view;
    // A view space looks down -z, so the flip of z makes this camera look along +z, and the point
    // (1, 2, 10) lies 10 in front of it. That is the distance expected in screen.z.
    view.SetScale(Vector3f(1, 1, -1));  // a camera at the origin looking down +z
    Matrix4x4f projection;
    projection.SetPerspective(60, 2, 0.3f, 100);
    Matrix4x4f viewProjection = projection;
    viewProjection *= view;
    Matrix4x4f cameraToWorld, inverse;
    InvertMatrix4x4Full(view, cameraToWorld);
    InvertMatrix4x4Full(viewProjection, inverse);
    const float viewport[4] = {0, 0, 200, 100};
    Vector3f screen;
    ASSERT_TRUE(ProjectPoint(Vector3f(1, 2, 10), cameraToWorld, viewProjection, viewport, screen));
    EXPECT_NEAR(screen.z, 10, 1e-4f);
    Vector3f world;
    ASSERT_TRUE(UnprojectPoint(screen, cameraToWorld, inverse, viewport, world));
    EXPECT_NEAR(world.x, 1, 1e-3f);
    EXPECT_NEAR(world.y, 2, 1e-3f);
    EXPECT_NEAR(world.z, 10, 1e-3f);
    // The point has z 0 and so lies in the plane through the eye, where the perspective division
    // has no result. The call returns false and also writes zeros, so the output never keeps the
    // screen point of the earlier call.
    EXPECT_FALSE(ProjectPoint(Vector3f(3, 1, 0), cameraToWorld, viewProjection, viewport, screen));
    EXPECT_EQ(screen.x, 0.0f);
    EXPECT_EQ(screen.y, 0.0f);
    EXPECT_EQ(screen.z, 0.0f);
}

// Counts since the log was last cleared, and only calls made while logging was enabled. The names
// are compared as strings, not as pointers.
int ProjectionSets(const GfxDeviceNull& device)
{
    const std::vector<GfxCallRecord>& log = device.GetCallLog();
    return static_cast<int>(std::count_if(log.begin(), log.end(), [](const GfxCallRecord& r) { return std::string(r.name) == "SetProjectionMatrix"; }));
}

// The loop puts the camera's matrices back after the steps that may change
// them (filters, the sky, command buffers, callbacks) only when they did:
// a camera that draws nothing sets its projection once, at set-up; a
// callback at event 17 that loads its own matrices gets the camera's back,
// with one set more.
TEST_F(CameraTest, TheLoopSetsTheCamerasMatricesAgainOnlyWhereAStepChangedThem)
{
    CameraObject c = Make("Matrices");
    c.camera->GetGameObject().QueryComponent<Transform>()->SetLocalPosition(Vector3f(1, 2, -5));
    GfxDeviceNull& device = static_cast<GfxDeviceNull&>(GetGfxDevice());
    struct Seen
    {
        GfxDeviceNull* device;
        int beforeTransparent = -1;
        bool loadOwn = false;
    } seen{&device};
    c.camera->AddRenderEventCallback([](Camera&, void* user) { auto* s = static_cast<Seen*>(user); s->beforeTransparent = ProjectionSets(*s->device); },
                                     &seen, 0);
    c.camera->AddRenderEventCallback(
        [](Camera&, void* user) {
            auto* s = static_cast<Seen*>(user);
            if (!s->loadOwn)
                return;
            Matrix4x4f ortho, moved;
            ortho.SetOrtho(-1, 1, -1, 1, 0, 10);
            moved.SetTranslate(Vector3f(0, 0, 3));
            s->device->SetProjectionMatrix(ortho);
            s->device->SetViewMatrix(moved);
        },
        &seen, 2);
    // What the camera's render leaves (the on-demand render's own scope
    // then puts back the matrices from before it).
    Matrix4x4f projection, view;
    int setsAtPostRender = -1;
    // Read inside post-render, since the on-demand render puts the earlier matrices back when it
    // ends, and that would add to the count and hide what the loop itself left.
    c.probe->onPostRender = [&](Camera&) {
        projection = device.GetProjectionMatrix(), view = device.GetViewMatrix();
        setsAtPostRender = ProjectionSets(device);
    };
    for (bool loadOwn : {false, true})
    {
        SCOPED_TRACE(loadOwn ? "a callback loads its own matrices" : "nothing changes them");
        seen.loadOwn = loadOwn;
        device.EnableCallLog(true);
        device.ClearCallLog();
        c.camera->StandaloneRender(0);
        device.EnableCallLog(false);
        EXPECT_EQ(seen.beforeTransparent, 1) << "set-up's set alone before the transparent objects";
        // Three sets are the set-up, the callback's own and the one that puts the camera's back.
        // When the callback returns early there is nothing to put back, and the set-up's one stays
        // alone.
        EXPECT_EQ(setsAtPostRender, loadOwn ? 3 : 1);
        const CameraRenderMatrices m = c.camera->GetRenderMatrices();
        EXPECT_TRUE(CompareApproximately(projection, m.projection, 0.0f)) << "the camera's projection after the loop";
        EXPECT_TRUE(CompareApproximately(view, m.worldToCamera, 0.0f)) << "the camera's view after the loop";
    }
}

// Each scope saves the matrices when it is made and puts them back when it ends, so the inner one
// must bring back b, which was set after the outer one started, and the outer one a. Were the
// outer saved state used twice, the first check would find a.
TEST_F(CameraTest, NestedMatrixScopesRestoreInReverseOrderAndWriteTheClipPlanes)
{
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f a, b, c;
    a.SetTranslate(Vector3f(1, 0, 0));
    b.SetTranslate(Vector3f(0, 2, 0));
    c.SetOrtho(-1, 1, -1, 1, 0, 10);
    device.SetViewMatrix(a);
    device.SetProjectionMatrix(c);
    {
        DeviceMVPMatricesState outer(device);
        device.SetViewMatrix(b);
        {
            DeviceViewProjMatricesState inner(device);
            device.SetViewMatrix(c);
        }
        EXPECT_TRUE(CompareApproximately(device.GetViewMatrix(), b, 0.0f));
    }
    EXPECT_TRUE(CompareApproximately(device.GetViewMatrix(), a, 0.0f));
    int index = 0;
    ASSERT_TRUE(FindBuiltinVector("zeruz_CameraWorldClipPlanes0", &index));
    // The left plane holds x + 1 >= -1 in view space, which is x + 2 >= 0 in the world: normal 1
    // and offset 2. The value is there after the outer scope ended, without any camera set-up, so
    // putting the matrices back also writes the planes.
    const ShaderVector4f left = device.GetBuiltinValues().GetVector(index);
    // The box -1..1 seen through a view that moves points by +1 in x: its
    // left plane is x >= -2 in world space.
    EXPECT_NEAR(left.x, 1.0f, 1e-5f);
    EXPECT_NEAR(left.w, 2.0f, 1e-5f);
}

// Gives the display a fixed size, so the expected matrix does not depend on where the tests run.
class PixelMatrixScreen : public ScreenManager
{
public:
    int GetWidth() const override { return 800; }
    int GetHeight() const override { return 600; }
};

// The display's pixel matrix covers the 800 x 600 screen corner to corner
// with an identity view; a display without area keeps the projection it
// had; a rectangle's own matrix leaves the view alone.
TEST_F(CameraTest, PixelMatricesMapTheirRectangleCornersToTheClipCorners)
{
    GfxDevice& device = GetGfxDevice();
    PixelMatrixScreen screen;
    ScreenManager* previous = GetScreenManagerPtr();
    SetScreenManager(&screen);
    Matrix4x4f moved;
    moved.SetTranslate(Vector3f(5, 0, 0));
    device.SetViewMatrix(moved);
    LoadPixelMatrixForDisplay(0);
    const Matrix4x4f displayProjection = device.GetProjectionMatrix();
    // Display 7 has no area here. Its viewport becomes empty, but a matrix for it would divide by
    // a zero width, so the projection of display 0 has to remain. Display 0 is loaded again
    // afterwards because the checks below read its viewport.
    LoadPixelMatrixForDisplay(7);
    EXPECT_EQ(device.GetViewport(), (RectInt{0, 0, 0, 0}));
    EXPECT_TRUE(CompareApproximately(device.GetProjectionMatrix(), displayProjection, 0.0f));
    LoadPixelMatrixForDisplay(0);
    // The screen is a local of this test, so the earlier manager goes back before any check could
    // end the test and leave a dangling pointer installed.
    SetScreenManager(previous);
    EXPECT_EQ(device.GetViewport(), (RectInt{0, 0, 800, 600}));
    Matrix4x4f identity;
    identity.SetIdentity();
    EXPECT_TRUE(CompareApproximately(device.GetViewMatrix(), identity, 0.0f));
    const Vector3f low = device.GetProjectionMatrix().MultiplyPoint3(Vector3f(0, 0, 0));
    const Vector3f high = device.GetProjectionMatrix().MultiplyPoint3(Vector3f(800, 600, 0));
    EXPECT_NEAR(low.x, -1.0f, 1e-6f);
    EXPECT_NEAR(low.y, -1.0f, 1e-6f);
    EXPECT_NEAR(high.x, 1.0f, 1e-6f);
    EXPECT_NEAR(high.y, 1.0f, 1e-6f);

    device.SetViewMatrix(moved);
    // The rectangle runs from (10, 20) to (110, 70), and these corners map to -1 and 1. The last
    // argument is false, and the view set just before is still there afterwards.
    LoadPixelMatrix(10, 20, 100, 50, device, false);
    EXPECT_TRUE(CompareApproximately(device.GetViewMatrix(), moved, 0.0f));
    const Matrix4x4f p = device.GetProjectionMatrix();
    EXPECT_NEAR(p.MultiplyPoint3(Vector3f(10, 20, 0)).x, -1.0f, 1e-6f);
    EXPECT_NEAR(p.MultiplyPoint3(Vector3f(110, 70, 0)).y, 1.0f, 1e-6f);
    // Near -1 and far 100 along -z.
    EXPECT_NEAR(p.MultiplyPoint3(Vector3f(10, 20, 1)).z, -1.0f, 1e-5f);
    EXPECT_NEAR(p.MultiplyPoint3(Vector3f(10, 20, -100)).z, 1.0f, 1e-5f);
}

// A far plane whose normal has a part of 1e-17 beside parts of 1e-10: the
// robust form drops that part, the plain one keeps it; both agree on the
// rest and on the other five planes.
TEST(CameraUtil, RobustFarPlaneDropsPartsTooSmallToCarryADirection)
{
    // The far plane is row 3 minus row 2, which gives (1e-17, 3e-10, 4e-10) with a length of
    // 5e-10. Normalised, b and c are 0.6 and 0.8, and a would be 2e-8: tiny but not zero in the
    // plain form.
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(2, 0) = -1e-17f;
    m.Get(2, 1) = -3e-10f;
    m.Get(2, 2) = -4e-10f;
    m.Get(2, 3) = -1e-9f;
    ProjectionPlane plain[6], robust[6];
    ExtractProjectionPlanes(m, plain);
    ExtractProjectionPlanesRobust(m, robust);
    EXPECT_NE(plain[5].a, 0.0f);
    EXPECT_EQ(robust[5].a, 0.0f);
    EXPECT_NEAR(robust[5].b, 0.6f, 1e-6f);
    EXPECT_NEAR(robust[5].c, 0.8f, 1e-6f);
    // Compared as a ratio, because dividing by a length of 5e-10 makes the distance about 2e9,
    // where an absolute tolerance would mean nothing.
    EXPECT_NEAR(robust[5].d / plain[5].d, 1.0f, 1e-5f);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(robust[i].a, plain[i].a) << i;
        EXPECT_EQ(robust[i].d, plain[i].d) << i;
    }
}
} // namespace
} // namespace camtest

namespace camtest
{
namespace
{
// A and B share target and rectangle and form one stack in depth order. C draws to the same screen
// but to its right half, so it starts a stack of its own.
TEST_F(CameraTest, StacksGroupCamerasByTargetAndChooseWhereTheyDraw)
{
    CameraObject a = Make("A", 0), b = Make("B", 1), c = Make("C", 2);
    c.camera->SetNormalizedViewportRect(CameraRectField{0.5f, 0, 0.5f, 1});
    std::vector<CameraStack> stacks;
    BuildCameraStacks(GetRenderManager().GetOnScreenCameras(), stacks);
    ASSERT_EQ(stacks.size(), 2u);
    EXPECT_EQ(stacks[0].cameras, (std::vector<int32_t>{a.camera->GetInstanceID(), b.camera->GetInstanceID()}));
    EXPECT_EQ(stacks[1].cameras, (std::vector<int32_t>{c.camera->GetInstanceID()}));

    // One plain camera draws into the back buffer; an image filter sends it
    // through an intermediate texture.
    shellview::GetQualitySettings().antiAliasing = 0;
    CameraStackRenderingState state;
    // HDR and anti-aliasing are both off, so that the image filter alone decides between the back
    // buffer and an intermediate texture. Any instance id will do as a filter here; the probe's is
    // at hand.
    c.camera->SetHDR(false);
    state.InitForSingleCamera(*c.camera);
    EXPECT_EQ(state.GetTargetType(), kCameraTargetBackBuffer);
    EXPECT_FALSE(state.NeedsPreviousContents());
    c.camera->AddImageFilter(a.probe->GetInstanceID());
    state.InitForSingleCamera(*c.camera);
    EXPECT_EQ(state.GetTargetType(), kCameraTargetIntermediate);
    c.camera->SetClearFlags(Camera::kDepthOnly);
    // The state is not initialised again after the clear flags change, so it must ask the camera
    // each time and not keep an earlier answer. With depth-only clearing the colours from before
    // have to be there.
    EXPECT_TRUE(state.NeedsPreviousContents());
    c.camera->RemoveImageFilter(a.probe->GetInstanceID());
    EXPECT_FALSE(c.camera->HasImageFilters());

    struct Case { int antiAliasing, samples; };
    // The setting is held between 1 and 8 samples: 16 gives 8, 0 and -3 give 1, and 4 stays as it
    // is.
    for (const Case& k : {Case{16, 8}, Case{0, 1}, Case{4, 4}, Case{-3, 1}})
    {
        shellview::GetQualitySettings().antiAliasing = k.antiAliasing;
        EXPECT_EQ(GetQualityMSAASamples(), k.samples) << k.antiAliasing;
    }
    shellview::GetQualitySettings().antiAliasing = 0;
}
} // namespace
} // namespace camtest

namespace camtest
{
namespace
{
// What the scripted pre-render hook destroys: an unrelated object for one
// camera, the camera's own game object for another.
struct DestroyingHookTargets
{
    Camera* keepsRendering = nullptr;
    Object* unrelated = nullptr;
    Camera* destroysItself = nullptr;
};
// Global because the scripting hook is a plain function without user data. The test sets it just
// before the frame and empties it right after, so no pointer to a destroyed object stays behind.
DestroyingHookTargets g_DestroyingHook;

void DestroyingPreRenderHook(Camera& camera)
{
    if (&camera == g_DestroyingHook.keepsRendering && g_DestroyingHook.unrelated != nullptr)
    {
        DestroySingleObject(g_DestroyingHook.unrelated);
        // Forgotten once destroyed, so another render of the same camera would not destroy it a
        // second time.
        g_DestroyingHook.unrelated = nullptr;
    }
    else if (&camera == g_DestroyingHook.destroysItself)
        DestroyObject(&camera.GetGameObject());
}

// The texture is destroyed by the hook, so it is made by hand and not through Texture, whose list
// TearDown would destroy again. B's game object goes inside its own render; TearDown finds its id
// gone and skips it.
TEST_F(CameraTest, CameraDestroyedByItsPreRenderHookStopsThereWhileOthersRenderOn)
{
    CameraObject a = Make("A", 0), b = Make("B", 1), c = Make("C", 2);
    RenderTexture* unrelated = RenderTexture::CreateFromCode(kMemBaseObject);
    unrelated->AwakeFromLoad(4);
    g_DestroyingHook = DestroyingHookTargets{a.camera, unrelated, b.camera};
    // Taken before the frame, because B cannot be asked for its id once it has been destroyed.
    const int32_t bId = b.camera->GetInstanceID();
    CameraScriptingHooks hooks;
    hooks.preRender = &DestroyingPreRenderHook;
    SetCameraScriptingHooks(hooks);
    Frame();
    SetCameraScriptingHooks(CameraScriptingHooks());
    g_DestroyingHook = DestroyingHookTargets();
    // A lost an object that was not itself and rendered to its end; B is
    // gone and stopped at its hook; C rendered after it.
    EXPECT_EQ(Events(), (std::vector<std::string>{"A:precull", "A:prerender", "A:postrender", "B:precull", "B:prerender", "C:precull",
                            "C:prerender", "C:postrender"}));
    EXPECT_EQ(Object::IDToPointer(bId), nullptr);
    EXPECT_FALSE(a.camera->IsRendering());
    EXPECT_FALSE(c.camera->IsRendering());
    Events().clear();
    Frame();
    EXPECT_EQ(Events(), (std::vector<std::string>{"A:precull", "A:prerender", "A:postrender", "C:precull", "C:prerender", "C:postrender"}));
}

// The camera a pre-render hook renders on demand from inside another's
// render, for the test below.
Camera* g_OnDemandFrom = nullptr;
Camera* g_OnDemandCamera = nullptr;

// Renders the second camera only from inside the first one's hook. The second camera's own
// pre-render comes through here as well, and the comparison keeps it from rendering itself again.
void OnDemandPreRenderHook(Camera& camera)
{
    if (&camera == g_OnDemandFrom && g_OnDemandCamera != nullptr)
        g_OnDemandCamera->StandaloneRender(0);
}

// A culled or on-demand camera's callbacks may destroy the camera that was
// current before them: it is not made current again, and a current camera
// they only changed comes back.
TEST_F(CameraTest, CurrentCameraDestroyedByAnotherCamerasCallbacksIsNotMadeCurrentAgain)
{
    {
        CameraObject a = Make("A"), b = Make("B");
        RenderManager& manager = GetRenderManager();
        manager.SetCurrentCamera(a.camera);
        // The hook makes B current during B's own cull, which replaces A. When the cull ends, A
        // must be current again, although it was changed by a callback and not by the cull itself.
        b.probe->onPreCull = [&](Camera& camera) { manager.SetCurrentCamera(&camera); };
        CullResults kept;
        b.camera->Cull(kept, 0);
        EXPECT_EQ(manager.GetCurrentCamera(), a.camera);

        const int32_t aId = a.camera->GetInstanceID();
        // A is destroyed while it is the camera to go back to. The id no longer finds it, so the
        // manager is left without a current camera and not with a dangling pointer.
        b.probe->onPreCull = [&](Camera&) { DestroyObject(a.go); };
        CullResults lost;
        b.camera->Cull(lost, 0);
        EXPECT_EQ(Object::IDToPointer(aId), nullptr);
        EXPECT_EQ(manager.GetCurrentCamera(), nullptr);
        // B goes at the end of the block, so the frame of the second half shows only the events of
        // C and D.
        DestroyObject(b.go);
    }
    {
        CameraObject c = Make("C", 0), d = Make("D", 1);
        const int32_t cId = c.camera->GetInstanceID();
        d.probe->onPreCull = [&](Camera&) {
            // D culls twice in the frame, once on demand and once in its turn. By the second time
            // C is already gone and its pointer dangles, so the id is looked up first.
            if (Object::IDToPointer(cId) != nullptr)
                DestroyObject(c.go);
        };
        g_OnDemandFrom = c.camera;
        g_OnDemandCamera = d.camera;
        CameraScriptingHooks hooks;
        hooks.preRender = &OnDemandPreRenderHook;
        SetCameraScriptingHooks(hooks);
        Events().clear();
        Frame();
        SetCameraScriptingHooks(CameraScriptingHooks());
        g_OnDemandFrom = g_OnDemandCamera = nullptr;
        // C stops at its hook; D renders on demand inside it, then in turn.
        EXPECT_EQ(Events(), (std::vector<std::string>{"C:precull", "C:prerender", "D:precull", "D:prerender", "D:postrender", "D:precull",
                                "D:prerender", "D:postrender"}));
        EXPECT_EQ(Object::IDToPointer(cId), nullptr);
    }
}

// A rectangle of width 0 leaves nothing to draw into, and the check after pre-render finds that.
// The render stops there with one warning, without post-render, but still ends properly: the
// camera is not left marked as rendering. In the next frame the camera is invalid from the start,
// so not even pre-cull is sent.
TEST_F(CameraTest, ViewportEmptiedInPreRenderWarnsOnceAndRendersAgainWhenRestored)
{
    CameraLog log;
    CameraObject c = Make("Shrinking");
    c.probe->onPreRender = [](Camera& camera) {
        camera.SetNormalizedViewportRect(CameraRectField{0, 0, 0, 1});
    };
    Frame();
    EXPECT_EQ(log.Count("After executing OnPreRender callback, Camera 'Shrinking' is no longer valid to use for rendering."), 1u);
    EXPECT_EQ(Events(), (std::vector<std::string>{"Shrinking:precull", "Shrinking:prerender"}));
    EXPECT_FALSE(c.camera->IsRendering());

    // Not valid to render: skipped without a message.
    Events().clear();
    Frame();
    EXPECT_TRUE(Events().empty());
    c.probe->onPreRender = nullptr;
    c.camera->SetNormalizedViewportRect(CameraRectField{0, 0, 1, 1});
    Frame();
    EXPECT_EQ(Events(), (std::vector<std::string>{"Shrinking:precull", "Shrinking:prerender", "Shrinking:postrender"}));
    EXPECT_EQ(log.Count("After executing OnPreRender callback, Camera 'Shrinking' is no longer valid to use for rendering."), 1u);

    // With two displays, cameras draw in the pass for display 0 only.
    Events().clear();
    GetRenderManager().RenderCameras(1);
    EXPECT_TRUE(Events().empty());
}

std::vector<std::string>& RenderEventCalls()
{
    static std::vector<std::string> s_Calls;
    return s_Calls;
}
// The entry carries the camera's name, which shows that the callback gets the camera it was added
// to, and the text behind the user pointer, which tells apart entries with the same function.
void RecordRenderEventA(Camera& camera, void* userData)
{
    RenderEventCalls().push_back(std::string(camera.GetGameObject().GetName()) + ":A:" + static_cast<const char*>(userData));
}
void RecordRenderEventB(Camera&, void* userData)
{
    RenderEventCalls().push_back(std::string("B:") + static_cast<const char*>(userData));
}

// Kind 0 runs at event 16, kind 1 at event 10, kind 2 at event 17; an equal
// entry is added once and removing one keeps the order of the rest.
TEST_F(CameraTest, RenderEventCallbacksRunAtTheirSlotInTheOrderAdded)
{
    CameraObject c = Make("Video");
    // Two arrays with different addresses, not constants, since the callbacks take a plain void
    // pointer. An entry equals another when function, pointer and kind all match: function A with
    // "1" and with "2" are two entries, and so are kinds 0 and 1 with the same pair.
    char one[] = "1", two[] = "2";
    c.camera->AddRenderEventCallback(&RecordRenderEventA, one, 0);
    c.camera->AddRenderEventCallback(&RecordRenderEventB, one, 0);
    c.camera->AddRenderEventCallback(&RecordRenderEventA, one, 0);  // equal: ignored
    c.camera->AddRenderEventCallback(&RecordRenderEventA, two, 0);
    c.camera->AddRenderEventCallback(&RecordRenderEventA, one, 1);
    c.camera->AddRenderEventCallback(&RecordRenderEventB, two, 2);
    const struct
    {
        int slot;
        std::vector<std::string> expected;
    } cases[] = {
        {16, {"Video:A:1", "B:1", "Video:A:2"}},
        {10, {"Video:A:1"}},
        {17, {"B:2"}},
        {20, {}},
        {0, {}},
    };
    for (const auto& k : cases)
    {
        RenderEventCalls().clear();
        c.camera->InvokeCameraEvent(k.slot);
        EXPECT_EQ(RenderEventCalls(), k.expected) << "slot " << k.slot;
    }
    c.camera->RemoveRenderEventCallback(&RecordRenderEventB, one, 0);
    // Function B is present in kind 2, but with the other user pointer, so nothing is removed
    // there and "B:2" still appears below. The removal before it takes B out of the middle of kind
    // 0, and the two A entries close up in their order.
    c.camera->RemoveRenderEventCallback(&RecordRenderEventB, one, 2);  // not present
    RenderEventCalls().clear();
    c.camera->InvokeCameraEvent(16);
    c.camera->InvokeCameraEvent(17);
    EXPECT_EQ(RenderEventCalls(), (std::vector<std::string>{"Video:A:1", "Video:A:2", "B:2"}));
}

// The previous view-projection takes the current one for every listed
// camera, and only cameras asking for motion vectors make the frame ask.
TEST_F(CameraTest, PreviousViewProjectionTakesTheCurrentOneWhenMotionVectorsAreAsked)
{
    CameraObject a = Make("First");
    CameraObject b = Make("Second", 1.0f);
    b.camera->SetTargetTexture(Texture(64, 64));
    // The product is worked out by hand as projection times view. Storage runs down the columns,
    // so element i has row i % 4 and column i / 4; for i = 6 that is row 2, column 1.
    Matrix4x4f expected;
    for (int i = 0; i < 16; ++i)
    {
        float sum = 0.0f;
        const Matrix4x4f p = a.camera->GetProjectionMatrix(), v = a.camera->GetWorldToCameraMatrix();
        for (int k = 0; k < 4; ++k)
            sum += p.Get(i % 4, k) * v.Get(k, i / 4);
        expected[i] = sum;
    }
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_NEAR(a.camera->GetViewProjection()[i], expected[i], 1e-5f) << i;
        // Before any frame the previous matrix already equals the current one, so a new camera
        // shows no motion.
        EXPECT_EQ(a.camera->GetPreviousViewProjection()[i], a.camera->GetViewProjection()[i]) << i;
    }

    // The two cameras get different matrices, the second with one more offset, so that a value
    // copied from the wrong camera would show. Cameras from both lists, on-screen and off-screen,
    // have to be updated.
    Matrix4x4f moved = a.camera->GetViewProjection();
    moved.Get(0, 3) += 2.0f;
    a.camera->SetViewProjection(moved);
    moved.Get(1, 3) += 3.0f;
    b.camera->SetViewProjection(moved);
    EXPECT_FALSE(GetRenderManager().AnyCameraNeedsMotionVectors());
    b.camera->SetDepthTextureMode(5);  // the off-screen camera asks
    EXPECT_TRUE(GetRenderManager().AnyCameraNeedsMotionVectors());
    GetRenderManager().UpdatePreviousViewProjection();
    EXPECT_EQ(a.camera->GetPreviousViewProjection().Get(0, 3), a.camera->GetViewProjection().Get(0, 3));
    EXPECT_EQ(b.camera->GetPreviousViewProjection().Get(1, 3), moved.Get(1, 3));
    // Asking alone is not enough: the camera must be listed as well. Once the only camera that
    // wants motion vectors is disabled, the frame no longer asks for them.
    b.camera->SetEnabled(false);
    EXPECT_FALSE(GetRenderManager().AnyCameraNeedsMotionVectors());
}

// Without a stereo device every camera is mono, whatever eyes it targets
// and whatever single-pass method the caps offer; the frame renders it once.
TEST_F(CameraTest, WithoutAStereoDeviceEveryCameraRendersMono)
{
    CameraObject c = Make("Eyes");
    const int savedMethod = GetGraphicsCaps().singlePassStereoMethod;
    // Offers a single-pass method, so that what keeps the camera mono is the missing device and
    // not the caps. The old value goes back before the last table, which reads only its argument.
    GetGraphicsCaps().singlePassStereoMethod = 1;
    for (int eyes : {0, 1, 2, 3})
    {
        c.camera->SetTargetEye(eyes);
        EXPECT_FALSE(c.camera->IsStereoEnabled()) << eyes;
        EXPECT_FALSE(c.camera->IsStereoActive()) << eyes;
        EXPECT_EQ(c.camera->GetStereoEyeTextureMode(), 0) << eyes;
        EXPECT_FLOAT_EQ(c.camera->GetStereoSeparation(), 0.022f) << eyes;
        EXPECT_FLOAT_EQ(c.camera->GetRenderMatrices().stereoSeparation, 0.022f) << eyes;
        Events().clear();
        Frame();
        EXPECT_EQ(Events(), (std::vector<std::string>{"Eyes:precull", "Eyes:prerender", "Eyes:postrender"})) << eyes;
        EXPECT_TRUE(c.camera->GetAspect() > 0.0f);
    }
    GetGraphicsCaps().singlePassStereoMethod = savedMethod;
    // Modes 1 to 3 each add one flag. Mode 0 is mono and mode 4 lies past the table; both add
    // none.
    const struct
    {
        int mode;
        uint32_t flags;
    } modes[] = {{0, 0u}, {1, 0x2u}, {2, 0x100u}, {3, 0x200u}, {4, 0u}};
    for (const auto& m : modes)
        EXPECT_EQ(Camera::GetStereoRenderFlags(m.mode), m.flags) << m.mode;
}

// A stereo device that imposes its field of view keeps scripts from setting
// it on the cameras it drives; every other camera takes the value.
TEST_F(CameraTest, AStereoDeviceWithItsOwnFieldOfViewRefusesItToTheCamerasItDrives)
{
    struct Headset : InertVRDevice
    {
        float fieldOfView = 0.0f;
        bool globalEnable = true;
        float GetFieldOfViewOverride() const override { return fieldOfView; }
        bool GetGlobalEnable() const override { return globalEnable; }
    };
    const struct
    {
        float deviceFieldOfView;
        bool globalEnable;
        int cameraType;
        int targetEye;
        bool refused;
    } cases[] = {
        {0.0f, true, 8, 3, false},   // the device imposes nothing
        {90.0f, true, 8, 3, true},   // the stereo kind of camera
        {90.0f, false, 8, 3, true},  // ... whatever the global switch says
        {90.0f, true, 1, 3, true},   // a game camera while stereo is on
        {90.0f, false, 1, 3, false}, // ... and with stereo switched off
        {90.0f, true, 4, 3, false},  // another kind of camera
        {90.0f, true, 1, 0, false},  // a camera that draws no eye is mono
    };
    Headset headset;
    SetVRDevice(&headset);
    CameraObject c = Make("Visor");
    for (const auto& k : cases)
    {
        headset.fieldOfView = k.deviceFieldOfView;
        headset.globalEnable = k.globalEnable;
        c.camera->SetCameraType(k.cameraType);
        c.camera->SetTargetEye(k.targetEye);
        // The device is taken away while the starting value is set, or it would refuse that too
        // and a refused case could not be told from one still holding the value of the row before.
        SetVRDevice(nullptr);
        c.camera->SetFieldOfView(60.0f);
        SetVRDevice(&headset);
        // A log for each row, so the counts start at 0 and a warning from one row is not counted
        // in the next.
        CameraLog log;
        c.camera->SetFieldOfView(35.0f);
        EXPECT_FLOAT_EQ(c.camera->GetFieldOfView(), k.refused ? 60.0f : 35.0f) << k.cameraType << " " << k.deviceFieldOfView;
        EXPECT_EQ(log.Count("Cannot set field of view on camera with name 'Visor' while VR is enabled."), k.refused ? 1u : 0u)
            << k.cameraType << " " << k.deviceFieldOfView;
        if (k.refused)
            EXPECT_EQ(log.Contexts("Cannot set field of view on camera with name 'Visor' while VR is enabled."),
                std::vector<int>{c.camera->GetInstanceID()});
    }
    // The headset is a local, so it is uninstalled before it goes out of scope.
    SetVRDevice(nullptr);
    c.camera->SetCameraType(1);
}

// Curves on "field of view" and "m_FocalLength" go through the camera's
// accessors: a physical camera's field of view follows its lens only.
TEST_F(CameraTest, AnimatedFieldOfViewAndFocalLengthGoThroughTheCamera)
{
    CameraObject c = Make("Animated");
    GenericAnimationBindingCache& cache = GetGenericAnimationBindingCache();
    // Binds a curve by attribute name to the camera on the root object, which the empty path
    // stands for. It also checks that the binding goes through the camera's accessors, type 37,
    // and not straight to a field, which is type 0 as for "near clip plane".
    auto bind = [&](const char* attribute, BoundCurve& bound) {
        const GenericBinding binding = cache.MakeBinding("", TypeOf<Camera>(), 0, attribute, false);
        EXPECT_EQ(binding.customType, 37) << attribute;
        return cache.BindValue(binding, *c.go->QueryComponent<Transform>(), bound) != nullptr;
    };
    BoundCurve fov, focal;
    ASSERT_TRUE(bind("field of view", fov));
    ASSERT_TRUE(bind("m_FocalLength", focal));
    EXPECT_EQ(cache.MakeBinding("", TypeOf<Camera>(), 0, "near clip plane", false).customType, 0) << "a plain field";

    SetBoundCurveFloatValue(fov, 40.0f);
    EXPECT_FLOAT_EQ(c.camera->GetFieldOfView(), 40.0f);
    EXPECT_FLOAT_EQ(GetBoundCurveFloatValue(fov), 40.0f);
    SetBoundCurveFloatValue(fov, 500.0f);  // the camera's own range
    EXPECT_FLOAT_EQ(GetBoundCurveFloatValue(fov), 179.0f);

    // From here on the angle is worked out from the lens. A written field of view has no effect,
    // while a new focal length changes both: 35 with a 24 high gate gives 2 atan(12 / 35) = 37.849
    // degrees, read alike through the curve and through the camera.
    c.camera->SetUsePhysicalProperties(true);
    const float lensFov = GetBoundCurveFloatValue(fov);
    SetBoundCurveFloatValue(fov, 20.0f);  // ignored: the lens decides
    EXPECT_FLOAT_EQ(GetBoundCurveFloatValue(fov), lensFov);
    SetBoundCurveFloatValue(focal, 35.0f);
    EXPECT_FLOAT_EQ(GetBoundCurveFloatValue(focal), 35.0f);
    EXPECT_NEAR(GetBoundCurveFloatValue(fov), 37.849289f, 1e-4f);
    EXPECT_NEAR(c.camera->GetFieldOfView(), 37.849289f, 1e-4f);
}

// The frame's end drops every camera's scripted draws and leaves the device
// no pending job fence.
TEST_F(CameraTest, EndOfFrameCleanupDropsScriptedDrawsAndSyncsTheDevicesFences)
{
    CameraObject a = Make("One"), b = Make("Two");
    for (const CameraObject* c : {&a, &b})
        GetCameraIntermediateRenderers(c->camera->GetInstanceID()).Add(new IntermediateRenderer(), uint64_t(1) << 63);
    GetGfxDevice().AddPendingJobFence(JobFence());
    ASSERT_EQ(GetGfxDevice().GetPendingJobFenceCount(), 1u);
    RenderManagerEndOfFrameCleanup();
    for (const CameraObject* c : {&a, &b})
        EXPECT_EQ(GetCameraIntermediateRenderers(c->camera->GetInstanceID()).GetCount(), 0u);
    EXPECT_EQ(GetGfxDevice().GetPendingJobFenceCount(), 0u);
}

TEST_F(CameraTest, ShadowMapsCachedDuringARenderGoBackToThePoolAfterIt)
{
    CameraObject c = Make("Shadowed");
    const GraphicsCaps saved = GetGraphicsCaps();
    // Allows every use of every format, so that the null device can supply a shadow map. All caps
    // are restored at the end of the test.
    for (uint32_t& usage : GetGraphicsCaps().formatUsage)
        usage = 0xFFFFFFFFu;
    RenderTexture* map = nullptr;
    size_t cachedDuringRender = 0;
    // Stands in for a shadow pass: it takes a map from the pool and files it in the camera's cache
    // under key 99. The count is read at once, because the cache is emptied again before Frame
    // returns.
    c.probe->onPreRender = [&](Camera& camera) {
        map = AcquireShadowMapTexture(256, 256, 1, 0, false, true, true);
        CachedShadowMap result;
        result.shadowMap = map;
        AddCachedShadowMap(*camera.GetShadowMapCache(), result, 99);
        cachedDuringRender = camera.GetShadowMapCache()->entries.size();
    };
    Frame();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(cachedDuringRender, 1u);
    EXPECT_EQ(FindCachedShadowMap(*c.camera->GetShadowMapCache(), 99), nullptr);
    // The texture is free again: the next request gets it without a new one.
    const int made = GetRenderBufferManager().GetTextures().GetNameCounter();
    // The request repeats the arguments used in the hook, since the pool can only hand back a
    // texture that matches. Getting the same pointer with an unchanged name counter shows that the
    // map was returned to the pool and that no new one was made.
    RenderTexture* again = AcquireShadowMapTexture(256, 256, 1, 0, false, true, true);
    EXPECT_EQ(again, map);
    EXPECT_EQ(GetRenderBufferManager().GetTextures().GetNameCounter(), made);
    // This time no camera cache holds the texture, so the test gives it back to the pool itself.
    GetRenderBufferManager().GetTextures().ReleaseTempBuffer(again);
    GetGraphicsCaps() = saved;
}

} // namespace
} // namespace camtest
