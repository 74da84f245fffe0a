// Light culling over lights of real game objects: the gathering order, the
// main-light choice, the fading band, screen rectangles and the stage the
// camera's culling runs.
#include "Runtime/Camera/LightCulling.h"

#include <memory>

#include "Runtime/Camera/CullingStages.h"
#include "Runtime/Camera/ForwardLights.h"
#include "Runtime/Camera/LightCullingStage.h"
#include "Runtime/Camera/PerObjectLights.h"
#include "Runtime/Camera/RenderLoops/ForwardLightingHooks.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/ShadowCasterCulling.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Camera/LightCullingTestSupport.h"
#include "tests/Runtime/Camera/LightTestSupport.h"
#include "tests/Runtime/Camera/ShadowCullingTestSupport.h"

namespace lighttest
{
namespace
{
// Google Test owns the environment; the variable exists only so that its initializer registers it
// before main.
[[maybe_unused]] testing::Environment* const s_LightCullingEnvironment = testing::AddGlobalTestEnvironment(new LightEnvironment);

// Supplies placed lights and a view bounded by one plane, so that a light's distance outside the
// view is simply its negated x.
class LightCullingTest : public LightTest
{
protected:
    LightObject Place(const char* name, int type, const Vector3f& position, float range = 2.0f)
    {
        LightObject l = Make(name, type);
        l.go->QueryComponent<Transform>()->SetPosition(position);
        // The range is written straight into the light's data, so the derived data has to be
        // refreshed by hand before the light is culled.
        l.light->GetWritableLightData().m_Range = range;
        l.light->RefreshDerivedData();
        l.light->EnsureUpToDate();
        return l;
    }
    // Everything with x >= 0 is inside the view.
    LightCullingView HalfSpaceView(bool fullScreen = true)
    {
        LightCullingView v;
        // The view keeps only a pointer to the plane. The plane is therefore a member, as a local
        // one would be gone once this function returns, and the view must not outlive the fixture.
        m_Plane.normal = Vector3f(1, 0, 0);
        m_Plane.distance = 0;
        v.planes = &m_Plane;
        v.planeCount = 1;
        // Tests that look at the screen rectangles pass false here; the others need no rectangle
        // per light.
        v.fullScreenRects = fullScreen;
        v.worldToClip[0].SetIdentity();
        return v;
    }
    Plane m_Plane;
};

// Two equal lights tie, and the one gathered first becomes the main light, which sits at index 0.
TEST_F(LightCullingTest, MainLightIsTheFirstOfEquallyImportantAndNeverRenderModeTwo)
{
    LightObject a = Make("a", kLightDirectional), b = Make("b", kLightDirectional);
    VisibleLights out;
    CullLights(HalfSpaceView(), out);
    ASSERT_EQ(out.lights.size(), 2u);
    EXPECT_EQ(out.hasMainLight, 1);
    EXPECT_EQ(out.lights[0].lightData, a.light->GetSharedLightData());
    EXPECT_EQ(out.directionalCount, 2u);

    // The brighter light in render mode 2 is passed over.
    b.light->SetIntensity(5.0f);
    b.light->GetWritableLightData().m_RenderMode = 2;
    // The result is reused for each call. Its size stays at 2, so a call replaces the earlier
    // lights instead of adding to them.
    CullLights(HalfSpaceView(), out);
    EXPECT_EQ(out.lights[0].lightData, a.light->GetSharedLightData());
    a.light->GetWritableLightData().m_RenderMode = 2;
    CullLights(HalfSpaceView(), out);
    // With both lights in render mode 2 there is no main light, yet both are still listed in the
    // order they were gathered. Code that reads lights[0] as the main light must check
    // hasMainLight first.
    EXPECT_EQ(out.hasMainLight, 0);
    ASSERT_EQ(out.lights.size(), 2u);
    EXPECT_EQ(out.lights[0].lightData, a.light->GetSharedLightData());

    // Shadows weigh 16 times: a dimmer shadowed light wins.
    a.light->GetWritableLightData().m_RenderMode = 0;
    b.light->GetWritableLightData().m_RenderMode = 0;
    // Light b still has intensity 5 and is back in the running, so a comes first only because of
    // its shadows.
    a.light->GetWritableLightData().m_Shadows.m_Type = 1;
    CullLights(HalfSpaceView(), out);
    EXPECT_EQ(out.lights[0].lightData, a.light->GetSharedLightData());
    EXPECT_EQ(out.directionalShadows, 1);
    EXPECT_EQ(FindBrightestDirectionalLight(true, kDefaultSceneCullingMask), a.light);

    // Only the shadowed light gets a shadow record.
    std::vector<ShadowedLightRecord> records;
    // The last two arguments give the range of lights to look at, here the whole list. Record and
    // light point at each other: visibleLightIndex leads to the light, shadowIndex to the record,
    // and -1 means the light has none.
    AssignShadowCasterRecords(out, records, 0, static_cast<int>(out.lights.size()));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].visibleLightIndex, 0);
    EXPECT_EQ(out.lights[0].shadowIndex, 0);
    EXPECT_EQ(out.lights[1].shadowIndex, -1);
}

// With the distance d outside the view and the range r, a light is visible while d is below r,
// fades from r to 2r, and is dropped from 2r on. The fade is (2r - d) / r: for r = 2, d = 3 gives
// 0.5 and d = 3.5 gives 0.25. At d = 4 the fade would be 0, so the light is not listed at all.
TEST_F(LightCullingTest, FadingBandOutsideTheView)
{
    // (distance outside the view, radius) -> visible, fading, fade.
    struct Case
    {
        float outside;
        bool visible, fading;
        float fade;
    } cases[] = {{-1.0f, true, false, 1.0f}, {1.0f, true, false, 1.0f}, {3.0f, false, true, 0.5f}, {3.5f, false, true, 0.25f},
                 {4.0f, false, false, 0.0f}, {9.0f, false, false, 0.0f}};
    for (const Case& c : cases)
    {
        // The view starts at x = 0, so the negated distance is the position; -1 outside puts the
        // light at x = 1, inside the view.
        LightObject l = Place("p", kLightPoint, Vector3f(-c.outside, 0, 0), 2.0f);
        VisibleLights out;
        CullLights(HalfSpaceView(), out);
        const size_t expected = (c.visible || c.fading) ? 1u : 0u;
        ASSERT_EQ(out.lights.size(), expected) << c.outside;
        if (expected == 1)
        {
            EXPECT_EQ(out.lights[0].visible, c.visible ? 1 : 0) << c.outside;
            EXPECT_EQ(out.lights[0].fading, c.fading ? 1 : 0) << c.outside;
            EXPECT_NEAR(out.lights[0].fade, c.fade, 1e-6f) << c.outside;
            EXPECT_EQ(out.fadingPointCount, c.fading ? 1u : 0u);
        }
        // The light is destroyed before the next case, which expects to find its own light alone,
        // and is taken off the fixture's list as well.
        DestroyObject(l.go);
        m_Objects.pop_back();
    }
}

// The lights are created in a mixed order to show that the result is sorted by group: directional,
// visible spots, visible points, then fading spots and fading points.
TEST_F(LightCullingTest, OrderCountsAndAreaLightsSkippedWithAnError)
{
    CameraLog log;
    Place("fadingPoint", kLightPoint, Vector3f(-3, 0, 0), 2.0f);
    LightObject area = Place("area", kLightRectangle, Vector3f(1, 0, 0));
    Place("point", kLightPoint, Vector3f(1, 0, 0));
    // At 12 outside with a range of 10, the spot lies between once and twice its range and so
    // fades.
    Place("fadingSpot", kLightSpot, Vector3f(-12, 0, 0), 10.0f);
    Place("spot", kLightSpot, Vector3f(1, 0, 0));
    Make("sun", kLightDirectional);
    // Counted after the lights are made, so the one extra error below comes from culling and not
    // from creating the area light.
    const size_t before = log.Count("Unsupported light type");

    VisibleLights out;
    CullLights(HalfSpaceView(), out);
    EXPECT_EQ(log.Count("Unsupported light type"), before + 1);
    ASSERT_EQ(out.lights.size(), 5u);
    const int expectedTypes[] = {kLightDirectional, kLightSpot, kLightPoint, kLightSpot, kLightPoint};
    const uint8_t expectedFading[] = {0, 0, 0, 1, 1};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(out.lights[static_cast<size_t>(i)].type, expectedTypes[i]) << i;
        EXPECT_EQ(out.lights[static_cast<size_t>(i)].fading, expectedFading[i]) << i;
    }
    EXPECT_EQ(out.visibleSpotCount, 1u);
    EXPECT_EQ(out.visiblePointCount, 1u);
    EXPECT_EQ(out.fadingSpotCount, 1u);
    EXPECT_EQ(out.fadingPointCount, 1u);
    (void)area;
}

// The callback is a plain function and gets no user data, so the light it adds is passed through
// this variable. It holds no reference of its own.
SharedLightData* s_ExtraPointLight = nullptr;
// Called for a light type at a time, and adds its light only when the points are asked for. Each
// entry in the list gives back one reference when it is released, hence the AddRef. The count must
// grow with the list, or visiblePointCount would not cover the added light.
void AddExtraPointLight(const LightCullingView*, VisibleLights* lights, int type, uint64_t* count)
{
    if (type != kLightPoint)
        return;
    VisibleLight e;
    e.lightData = s_ExtraPointLight;
    s_ExtraPointLight->AddRef();
    e.type = kLightPoint;
    e.visible = 1;
    lights->lights.push_back(e);
    ++*count;
}

TEST_F(LightCullingTest, ModuleLightsFollowTheCulledLightsOfTheirType)
{
    LightObject extra = Make("extra", kLightPoint);
    extra.light->SetCullingMask(0);  // only the module adds it
    // Read after the mask is changed, because a change can move a light to a new data block.
    s_ExtraPointLight = extra.light->GetSharedLightData();
    LightObject spot = Place("spot", kLightSpot, Vector3f(1, 0, 0));
    Place("fading", kLightPoint, Vector3f(-3, 0, 0), 2.0f);
    GetExtraLightsCallbacks().Register(&AddExtraPointLight);
    VisibleLights out;
    CullLights(HalfSpaceView(), out);
    // Unregistered before the first ASSERT, as a failure there would return early and leave the
    // callback active for later tests.
    GetExtraLightsCallbacks().Unregister(&AddExtraPointLight);
    ASSERT_EQ(out.lights.size(), 3u);
    EXPECT_EQ(out.lights[0].lightData, spot.light->GetSharedLightData());
    // The added light comes after the visible lights and before the fading point, so the visible
    // points stay together as one run.
    EXPECT_EQ(out.lights[1].lightData, s_ExtraPointLight);
    EXPECT_EQ(out.lights[2].fading, 1);
    EXPECT_EQ(out.visiblePointCount, 1u);
    EXPECT_EQ(out.fadingPointCount, 1u);
    out.Clear();
    // Also with nothing else to cull.
    DestroyObject(spot.go);
    GetExtraLightsCallbacks().Register(&AddExtraPointLight);
    VisibleLights alone;
    GatheredLights none;
    // The gathered list is empty, but the callbacks still have to run, so culling must not return
    // early when it finds no lights.
    CullLightData(HalfSpaceView(), none, alone);
    GetExtraLightsCallbacks().Unregister(&AddExtraPointLight);
    EXPECT_EQ(alone.lights.size(), 1u);
}

TEST_F(LightCullingTest, ScreenRectanglesAndOffscreenLightsFadeFullyOn)
{
    // The identity view-projection: clip space is world space with w = 1.
    LightObject onScreen = Place("on", kLightPoint, Vector3f(0.0f, 0.0f, 0.0f), 0.5f);
    VisibleLights out;
    CullLights(HalfSpaceView(false), out);
    ASSERT_EQ(out.lights.size(), 1u);
    const LightScreenRect& r = out.lights[0].screenRects[0];
    // The sphere of radius 0.5 covers -0.5 to 0.5 in clip space. Mapping by (x + 1) / 2 gives 0.25
    // to 0.75, hence a start of 0.25 and a width of 0.5.
    EXPECT_FLOAT_EQ(r.x, 0.25f);
    EXPECT_FLOAT_EQ(r.y, 0.25f);
    EXPECT_FLOAT_EQ(r.width, 0.5f);
    EXPECT_FLOAT_EQ(r.height, 0.5f);
    EXPECT_EQ(out.lights[0].visible, 1);
    EXPECT_EQ(out.lights[0].eyeCount, 0);

    // Two eyes: the second eye's view is shifted left by half the square.
    LightCullingView stereo = HalfSpaceView(false);
    stereo.eyeCount = 2;
    // The move by -0.5 puts the light at -1 to 0 in the second eye's clip space, which maps to 0
    // to 0.5.
    stereo.worldToClip[1].SetTranslate(Vector3f(-0.5f, 0.0f, 0.0f));
    CullLights(stereo, out);
    ASSERT_EQ(out.lights.size(), 1u);
    // The value is 1 for two eyes and 0 for one, so it is not the number of rectangles to read.
    EXPECT_EQ(out.lights[0].eyeCount, 1);
    EXPECT_FLOAT_EQ(out.lights[0].screenRects[0].x, 0.25f);
    EXPECT_FLOAT_EQ(out.lights[0].screenRects[1].x, 0.0f);
    EXPECT_FLOAT_EQ(out.lights[0].screenRects[1].width, 0.5f);

    // Inside the half space but projecting outside the clip square.
    onScreen.go->QueryComponent<Transform>()->SetPosition(Vector3f(5.0f, 5.0f, 0.0f));
    CullLights(HalfSpaceView(false), out);
    ASSERT_EQ(out.lights.size(), 1u);
    // The light covers 4.5 to 5.5, past the clip square's edge at 1, so its rectangle is empty. It
    // is listed as fading, but its fade stays 1 because it is inside the plane. The fading flag
    // alone therefore does not mean a dimmed light.
    EXPECT_EQ(out.lights[0].fading, 1);
    EXPECT_EQ(out.lights[0].fade, 1.0f);
    EXPECT_EQ(out.lights[0].screenRects[0].width, 0.0f);
}

TEST_F(LightCullingTest, LightScissorInViewportPixels)
{
    const LightScreenRect rects[2] = {{0.25f, 0.5f, 0.5f, 0.25f}, {0.0f, 0.0f, 0.1f, 0.1f}};
    const int viewport[4] = {100, 50, 800, 600};
    GfxDevice& device = GetGfxDevice();
    // The scissor is in target pixels: a viewport away from the origin (a
    // camera over the right half) moves the light's rectangle with it.
    SetLightScissorRect(rects, false, 0, viewport, device);
    RectInt r = device.GetScissorRect();
    EXPECT_EQ(r.x, 300);
    EXPECT_EQ(r.y, 350);
    EXPECT_EQ(r.width, 400);
    EXPECT_EQ(r.height, 150);
    EXPECT_TRUE(device.IsScissorEnabled());
    // The current eye's rectangle, offset by the viewport's origin.
    SetLightScissorRect(rects, true, 1, viewport, device);
    r = device.GetScissorRect();
    EXPECT_EQ(r.x, 100);
    EXPECT_EQ(r.y, 50);
    EXPECT_EQ(r.width, 80);
    SetOrDisableScissor(false, r, device);
    EXPECT_FALSE(device.IsScissorEnabled());
}

TEST_F(LightCullingTest, ResultsHoldReferencesUntilReleased)
{
    LightObject l = Place("p", kLightPoint, Vector3f(1, 0, 0));
    SharedLightData* data = l.light->GetSharedLightData();
    const int before = data->GetRefCount();
    VisibleLights out;
    CullLights(HalfSpaceView(), out);
    // Each listed light holds one reference to its data. Copying the list adds another, which the
    // copy gives back at the end of its scope.
    EXPECT_EQ(data->GetRefCount(), before + 1);
    {
        VisibleLights copy(out);
        EXPECT_EQ(data->GetRefCount(), before + 2);
    }
    // A change made while the frame holds the data leaves its copy alone.
    l.light->SetIntensity(3.0f);
    EXPECT_EQ(out.lights[0].lightData->m_Intensity, 1.0f);
    EXPECT_EQ(data->GetRefCount(), before);  // only the frame's reference is left on the old block
    // After this the pointer in data must not be used, since the result held the last reference.
    out.Clear();
}
TEST_F(LightCullingTest, CameraCullingStageFillsResultsAndSharedData)
{
    // Installs the light stage that CullSceneStages runs; the results' light list is filled
    // through it.
    InstallLightCullingStage();
    LightObject sun = Make("sun", kLightDirectional);
    LightObject point = Place("p", kLightPoint, Vector3f(1, 0, 0));
    SharedLightData* data = point.light->GetSharedLightData();
    const int before = data->GetRefCount();
    // Held by a plain pointer because the test deletes the results halfway, while the shared data
    // lives on.
    CullResults* results = new CullResults;
    results->cullingParameters.cullingMask = ~0u;
    results->cullingParameters.sceneMask = kDefaultSceneCullingMask;
    results->cullLights = 1;
    CullSceneStages(*results);
    ASSERT_NE(results->visibleLights, nullptr);
    EXPECT_EQ(results->visibleLightCount, 2u);
    EXPECT_EQ(results->visibleLights->lights[0].lightData, sun.light->GetSharedLightData());
    SharedRenderSceneData* shared = GetSharedRenderSceneData(*results);
    ASSERT_NE(shared->visibleLights, nullptr);
    EXPECT_EQ(shared->visibleLights->lights.size(), 2u);
    // Two lists now hold the point light: the one in the results and the copy in the shared data.
    EXPECT_EQ(data->GetRefCount(), before + 2);
    // Asking again gives the same block.
    EXPECT_EQ(GetSharedRenderSceneData(*results), shared);
    shared->AddRef();
    // Deleting the results drops their own list and their reference to the shared data. The AddRef
    // above keeps that block alive, so one of the two light references remains until the Release
    // below.
    delete results;
    // The render loop's reference keeps the copy alive.
    EXPECT_EQ(data->GetRefCount(), before + 1);
    shared->Release();
    EXPECT_EQ(data->GetRefCount(), before);
    // The render settings' sun finder answers the brightest directional light.
    EXPECT_EQ(Settings()->GetSun(kDefaultSceneCullingMask), sun.light);
}

TEST_F(LightCullingTest, ForwardLoopBlocksTakeTheCulledLightsAndTheAmbientProbe)
{
    InstallLightCullingStage();
    RenderSettings* settings = Settings();
    settings->m_AmbientMode = 3;
    settings->m_AmbientSkyColor = ColorRGBAf(0.5f, 0.25f, 0.0f, 1.0f);
    // The probe is derived from the mode and the sky colour set above, so it is computed after
    // both.
    settings->ComputeEffectiveAmbientProbe();

    LightObject sun = Make("sun", kLightDirectional);
    LightObject point = Place("p", kLightPoint, Vector3f(1, 0, 0));
    std::unique_ptr<CullResults> results(new CullResults);
    // A view that sees the point light on screen.
    results->cullingParameters.worldToClipMatrix.SetIdentity();
    results->cullingParameters.cullingMask = ~0u;
    results->cullingParameters.sceneMask = kDefaultSceneCullingMask;
    results->cullLights = 1;
    CullSceneStages(*results);
    SharedRenderSceneData* shared = GetSharedRenderSceneData(*results);
    ASSERT_NE(shared->perObjectLights, nullptr);
    // One node beside the point light, with its list built as culling does.
    shared->nodes.nodes.push_back(lightcull::NodeAt(Vector3f(1.5f, 0, 0)));
    // The culling may have left a job that is still working on the per-object lists, so it has to
    // finish before they are scheduled anew.
    if (!shared->perObjectLights->lightJob.IsNull())
        WaitForJobAndClear(shared->perObjectLights->lightJob);
    PerObjectLightsInput input;
    // A raw pointer into the node array, so no node may be added from here on; growing the array
    // could move it.
    input.nodes = shared->nodes.nodes.data();
    input.nodeCount = 1;
    input.lights = shared->visibleLights;
    SchedulePerObjectLights(input, *shared->perObjectLights);
    RenderLoopContext context;
    context.sharedData = shared;
    context.nodes = &shared->nodes;

    struct Case
    {
        const char* what;
        bool hasAddPass, vertexLitPath;
        int pixel, vertex;
    };
    // The point light is a pixel light only when the shader has an additive pass and the path is
    // not vertex-lit. In the other two cases it becomes a vertex light instead of being dropped.
    // The sun is the main light and appears in neither count.
    const Case cases[] = {
        {"forward", true, false, 1, 0},
        {"a subshader without the additive pass", false, false, 0, 1},
        {"the vertex-lit path", true, true, 0, 1},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> buffer;
        ForwardBlockRequest request;
        request.hasAddPass = c.hasAddPass;
        request.vertexLitPath = c.vertexLitPath;
        const int32_t offset = GetForwardLightingHooks().computeBlock(buffer, context, request);
        ASSERT_GE(offset, 0) << c.what;
        // The block lies inside the byte buffer at the returned offset, so this reference is good
        // only while the buffer is not resized.
        const ForwardLightsBlock& b = GetForwardLightsBlock(buffer, static_cast<size_t>(offset));
        ASSERT_NE(b.mainLight, nullptr) << c.what;
        EXPECT_EQ(b.mainLight->lightData, sun.light->GetSharedLightData()) << c.what;
        EXPECT_EQ(b.pixelLightCount, c.pixel) << c.what;
        EXPECT_EQ(b.vertexLightCount, c.vertex) << c.what;
        ASSERT_EQ(b.LightCount(), 1) << c.what;
        EXPECT_EQ(b.GetLights()[0]->lightData, point.light->GetSharedLightData()) << c.what;
        for (int i = 0; i < 27; ++i)
            EXPECT_FLOAT_EQ(b.sh[i], settings->m_EffectiveAmbientProbe.sh[i]) << c.what << " coefficient " << i;
    }
    // Makes sure the comparisons above were not merely zero against zero.
    EXPECT_GT(settings->m_EffectiveAmbientProbe.sh[0], 0.0f);
}
TEST_F(LightCullingTest, CameraCullingStageCullsTheCastersOfShadowedLights)
{
    InstallLightCullingStage();
    LightObject sun = Make("sun", kLightDirectional);
    // Only the sun casts shadows. The fill light made below leaves its shadow type alone, so that
    // the stage has a light to pass over.
    sun.light->GetWritableLightData().m_Shadows.m_Type = 1;
    sun.light->EnsureUpToDate();
    Make("fill", kLightDirectional);
    const shadowtest::CasterScene scene(17, 3000);
    std::unique_ptr<CullResults> results(new CullResults);
    // The group points into the scene's arrays without copying them. The scene is declared before
    // the results and is therefore destroyed after them.
    results->groups[0].source = SceneNodeSource{scene.bounds.data(), scene.nodes.data(), static_cast<int32_t>(scene.nodes.size())};
    results->cullingParameters.cullingMask = ~0u;
    results->cullingParameters.sceneMask = kDefaultSceneCullingMask;
    results->cullLights = 1;
    results->cullShadowCasters = 1;
    const CameraCullingParameters camera = shadowtest::LookAlongZ(Vector3f(0, 2, -30), 60.0f, 0.3f, 150.0f, 60.0f);
    ASSERT_NE(GetLightCullingHooks().setupShadowCullData, nullptr);
    // Has to run before the stages, which take the camera's shadow data from the results when they
    // cull casters.
    GetLightCullingHooks().setupShadowCullData(camera, *results);
    ASSERT_NE(results->shadowCullData, nullptr);
    CullSceneStages(*results);
    ASSERT_NE(results->shadowCasters, nullptr);
    // Only the light that casts shadows (not the fill light) gets caster lists.
    ASSERT_EQ(results->shadowCasters->lights.size(), 1u);
    ShadowCasterCullingLight& culled = results->shadowCasters->lights[0];
    EXPECT_EQ(culled.light, sun.light->GetSharedLightData());
    // The caster lists are filled by jobs, so they may be read only after this wait.
    WaitShadowCasterCulling(culled);

    // The same lists as culling the casters for that light directly.
    ShadowCasterCullingInput input;
    input.cullData = results->shadowCullData;
    input.groups = results->groups;
    input.sceneParameters = results->parameters;
    ShadowCasterCullingLight direct;
    direct.light = sun.light->GetSharedLightData();
    CullShadowCastersForLights(input, &direct, 1);
    WaitShadowCasterCulling(direct);
    // Two empty lists would also compare equal, so at least one caster must have been found.
    ASSERT_GT(direct.visible[0].size, 0);
    // Compares the order as well as the contents, so the stage must give the same indices in the
    // same sequence.
    EXPECT_EQ(std::vector<int32_t>(culled.visible[0].indices, culled.visible[0].indices + culled.visible[0].size),
              std::vector<int32_t>(direct.visible[0].indices, direct.visible[0].indices + direct.visible[0].size));
    // No results object owns this light's lists, so they are released by hand.
    ReleaseShadowCasterCulling(direct);
    // Releasing the results waits for and frees the lists.
    results.reset();
}
} // namespace
} // namespace lighttest
