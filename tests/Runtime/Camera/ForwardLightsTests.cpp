// The forward light split, its built-in values, the per-node light lists
// and the per-object lighting states, over light data built in place.
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Camera/ForwardLights.h"

#include <gtest/gtest.h>

#include <memory>

#include "Runtime/Camera/ForwardLoopLights.h"
#include "Runtime/Camera/ObjectLightingState.h"
#include "Runtime/Camera/RenderLoops/ForwardLightingHooks.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/ReflectionProbeCulling.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Shaders/GpuPrograms/PassPrograms.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "tests/Runtime/Camera/LightCullingTestSupport.h"

namespace
{
using lightcull::EntryFor;
using lightcull::NewLightData;
using lightcull::NodeAt;

// EXPECT is used because ASSERT does not compile in a function that returns a value. The name must
// be a known builtin vector, since the read follows even when the lookup has failed.
ShaderVector4f BuiltinVectorOf(const BuiltinValueStore& store, const char* name)
{
    int slot = -1;
    EXPECT_TRUE(FindBuiltinVector(name, &slot)) << name;
    return store.GetVector(slot);
}

// Point lights on the x axis with the given importances as candidates.
struct CandidateSet
{
    // Candidates refer to this list by index, and computed blocks point into it. Finish all Add
    // calls before Split, and keep the set alive while a block is read.
    VisibleLights lights;
    std::vector<LightIndexAndImportance> candidates;
    void Add(int type, float importance, int renderMode = 0)
    {
        // The light's x is its own index, so tests can recognise light 2 by x = 2.
        SharedLightData* d = NewLightData(type, Vector3f(static_cast<float>(lights.lights.size()), 0, 0));
        d->m_RenderMode = renderMode;
        VisibleLight e = EntryFor(d, importance);
        lights.lights.push_back(e);
        // Taken after the push, so size() - 1 is the new light's index.
        candidates.push_back({static_cast<int32_t>(lights.lights.size() - 1), importance});
    }
    // The result lies inside the caller's buffer, and a later call on that buffer can move its
    // storage. Read one block before asking for the next.
    const ForwardLightsBlock& Split(std::vector<uint8_t>& buffer, const ForwardLightsSettings& settings)
    {
        // No property sheet and an extra occlusion of 0, for a node at the origin.
        const size_t offset = ComputeForwardLightsBlock(buffer, candidates.data(), static_cast<int>(candidates.size()), lights, NodeAt({0, 0, 0}),
                                                        nullptr, false, settings, 0.0f);
        return GetForwardLightsBlock(buffer, offset);
    }
};

TEST(ForwardLights, AttenuationTableAndFourWideTwin)
{
    // The input is squared distance over squared range, and the curve is 1 / (25x + 1): 0.64 gives
    // 1 / 17. At 1 and beyond the result is 0 rather than the 1 / 26 the formula would leave.
    const float table[][2] = {{0.0f, 1.0f}, {0.5f, 1.0f / 13.5f}, {0.64f, 1.0f / 17.0f}, {1.0f, 0.0f}, {1.2f, 0.0f}};
    for (const auto& c : table)
        EXPECT_NEAR(LightAttenuation(c[0]), c[1], 1e-6f) << c[0];
    // The ratios are 0, 0.25, 0.25 and 2. The last lies beyond the range, yet the wide form still
    // expects 1 / 51: unlike LightAttenuation it has no cut-off.
    const float d2[4] = {0.0f, 1.0f, 4.0f, 50.0f}, r2[4] = {1.0f, 4.0f, 16.0f, 25.0f};
    float wide[4], scalar[4];
    LightAttenuation4(d2, r2, wide);
    LightAttenuation4Scalar(d2, r2, scalar);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(wide[i], scalar[i]) << i;
        EXPECT_FLOAT_EQ(wide[i], 1.0f / (25.0f * d2[i] / r2[i] + 1.0f)) << i;
    }
}

TEST(ForwardLights, LastPixelLightFadesIntoTheVertexLights)
{
    CandidateSet set;
    set.Add(kLightPoint, 10.0f);
    set.Add(kLightPoint, 5.0f);
    set.Add(kLightPoint, 2.0f);
    ForwardLightsSettings settings;
    // Lights 0 and 1 fit the limit; light 2 is the first one left out.
    settings.maxPixelLights = 2;
    std::vector<uint8_t> buffer;
    const ForwardLightsBlock& b = set.Split(buffer, settings);
    EXPECT_EQ(b.pixelLightCount, 2);
    EXPECT_NEAR(b.lastPixelLightFade, 0.37495f, 1e-5f);
    // The faded pixel light leads the vertex lights; the third follows.
    ASSERT_EQ(b.vertexLightCount, 2);
    // GetLights lists the pixel lights first and the vertex lights after them, so the vertex part
    // starts at index pixelLightCount, here 2. Light 1 is counted in both parts.
    EXPECT_EQ(b.GetLights()[2], &set.lights.lights[1]);
    EXPECT_EQ(b.GetLights()[3], &set.lights.lights[2]);

    // A lightmapped object keeps its pixel lights but gets no vertex lights.
    settings.flags = kForwardLightsLightmapped;
    // The first block is not read again from here on, as this call may have moved the buffer.
    const ForwardLightsBlock& lm = set.Split(buffer, settings);
    EXPECT_EQ(lm.pixelLightCount, 2);
    EXPECT_EQ(lm.vertexLightCount, 0);

    // Importances 1000 apart across the boundary: no fade.
    CandidateSet far;
    far.Add(kLightPoint, 2000.0f);
    far.Add(kLightPoint, 5.0f);
    far.Add(kLightPoint, 2.0f);
    settings.flags = 0;
    EXPECT_EQ(far.Split(buffer, settings).lastPixelLightFade, 1.0f);
}

// Blocks follow one another in one buffer: after a block listing an odd
// number of lights (a pointer and an occlusion float each) the next block
// still starts on its own alignment, and each block's size says where.
TEST(ForwardLights, BlocksAfterOddLightCountsStayAligned)
{
    ForwardLightsSettings settings;
    settings.maxPixelLights = 1;
    std::vector<uint8_t> buffer;
    // The buffer is not cleared between rounds, so each block is appended behind blocks of
    // differing light counts.
    for (int lights : {1, 3, 2, 1})
    {
        // The set dies at the end of the round, so the light pointers in earlier blocks must not
        // be followed; the checks read the newest block only.
        CandidateSet set;
        for (int i = 0; i < lights; ++i)
            set.Add(kLightPoint, 10000.0f - 3000.0f * i);  // far apart: no fade
        const size_t offset = ComputeForwardLightsBlock(buffer, set.candidates.data(), lights, set.lights, NodeAt({0, 0, 0}), nullptr,
                                                        false, settings, 0.0f);
        // Resolved from the offset after the call, when the buffer has its final address for this
        // round.
        const ForwardLightsBlock& b = GetForwardLightsBlock(buffer, offset);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(&b) % alignof(ForwardLightsBlock), 0u) << lights;
        // Holds because nothing fades: a fading pixel light would be listed a second time among
        // the vertex lights.
        EXPECT_EQ(b.LightCount(), lights);
        // The newest block ends exactly where the buffer ends, with no padding behind it.
        EXPECT_EQ(offset + b.ByteSize(), buffer.size()) << lights;
        EXPECT_EQ(b.GetLights()[lights - 1], &set.lights.lights[lights - 1]) << lights;
    }
}

TEST(ForwardLights, FifthLocalLightBeyondFourVertexLightsGoesToTheSH)
{
    ForwardLightsSettings settings;
    // With no pixel lights allowed, all the lights here compete for the four vertex slots.
    settings.maxPixelLights = 0;
    std::vector<uint8_t> buffer;
    CandidateSet four;
    for (int i = 0; i < 4; ++i)
        four.Add(kLightPoint, 50.0f - 10.0f * static_cast<float>(i));
    const ForwardLightsBlock& a = four.Split(buffer, settings);
    EXPECT_EQ(a.vertexLightCount, 4);
    // Four lights fit, so nothing spills over and the first coefficient stays exactly zero.
    EXPECT_EQ(a.sh[0], 0.0f);

    CandidateSet five;
    // Importances run 50, 40, 30, 20, 10; the count stays at four and the remainder shows up as a
    // positive sh[0].
    for (int i = 0; i < 5; ++i)
        five.Add(kLightPoint, 50.0f - 10.0f * static_cast<float>(i));
    const ForwardLightsBlock& b = five.Split(buffer, settings);
    EXPECT_EQ(b.pixelLightCount, 0);
    EXPECT_EQ(b.vertexLightCount, 4);
    EXPECT_GT(b.sh[0], 0.0f);
}

TEST(ForwardLights, BlocksAfterOddLightCountsStayAlignedInTheBuffer)
{
    ForwardLightsSettings settings;
    settings.maxPixelLights = 0;
    CandidateSet one, three;
    one.Add(kLightPoint, 5.0f);
    for (int i = 0; i < 3; ++i)
        three.Add(kLightPoint, 5.0f - static_cast<float>(i));
    std::vector<uint8_t> buffer;
    const RenderNode node = NodeAt({0, 0, 0});
    // Offsets are kept instead of references, because they stay valid when a later append moves
    // the buffer.
    size_t offsets[3];
    offsets[0] = ComputeForwardLightsBlock(buffer, one.candidates.data(), 1, one.lights, node, nullptr, false, settings, 0.0f);
    offsets[1] = ComputeForwardLightsBlock(buffer, three.candidates.data(), 3, three.lights, node, nullptr, false, settings, 0.0f);
    offsets[2] = ComputeForwardLightsBlock(buffer, one.candidates.data(), 1, one.lights, node, nullptr, false, settings, 0.0f);
    for (size_t offset : offsets)
        EXPECT_EQ(offset % alignof(ForwardLightsBlock), 0u) << offset;
    // Looked up only after the last append, for the same reason.
    const ForwardLightsBlock& b = GetForwardLightsBlock(buffer, offsets[1]);
    ASSERT_EQ(b.vertexLightCount, 3);
    EXPECT_EQ(b.GetLights()[2], &three.lights.lights[2]);
    // The third block lists the same light as the first, which shows that appending the middle one
    // disturbed neither order nor contents.
    EXPECT_EQ(GetForwardLightsBlock(buffer, offsets[2]).GetLights()[0], &one.lights.lights[0]);
    EXPECT_LE(offsets[2] + GetForwardLightsBlock(buffer, offsets[2]).ByteSize(), buffer.size());
}

TEST(ForwardLights, LoopAdditiveLightBindsItsCookieInsideItsScissor)
{
    // Fills the global hook table, so it must run before setupAddLight is called through it.
    InstallForwardLoopLights();
    std::unique_ptr<GfxDevice> device(CreateNullGfxDevice());
    // The screen rectangle below is a fraction of this size: x = 0.5 * 200 = 100, width 0.5 * 200
    // = 100 and height 1 * 100 = 100.
    device->SetViewport(RectInt{0, 0, 200, 100});
    CandidateSet set;
    set.Add(kLightPoint, 5.0f);
    // Taken after Add, since growing the list would leave the reference dangling.
    VisibleLight& light = set.lights.lights[0];
    // The cookie is marked on the visible entry and on the shared light data, which are separate
    // flags.
    light.hasCookie = 1;
    light.lightData->m_HasCookie = true;
    light.cookie.textureID = 77;
    light.cookie.dimension = 4;
    light.screenRects[0] = LightScreenRect{0.5f, 0.0f, 0.5f, 1.0f};
    ForwardLightsSettings settings;
    std::vector<uint8_t> buffer;
    // The buffer was empty, so the block starts at its beginning and buffer.data() can be passed
    // as the block below.
    ASSERT_EQ(set.Split(buffer, settings).pixelLightCount, 1);
    RenderLoopContext context;  // no pixel rectangle: the device's viewport
    ShaderKeywordSet keywords;
    EXPECT_TRUE(GetForwardLightingHooks().setupAddLight(*device, buffer.data(), 0, keywords, context, 200, 100, nullptr, false));
    const RectInt r = device->GetScissorRect();
    EXPECT_EQ(r.x, 100);
    EXPECT_EQ(r.width, 100);
    EXPECT_EQ(r.height, 100);
    EXPECT_TRUE(keywords.IsEnabled(GetShaderKeywordIndex("POINT_COOKIE")));
    // The cookie is looked for in the global sheet, not in anything returned by the call. A
    // negative offset means the property is absent, so it is checked before the binding is read.
    const ShaderPropertySheet& globals = GetGlobalShaderProperties();
    const int offset = globals.FindProperty(FastPropertyName("_LightTexture0"));
    ASSERT_GE(offset, 0);
    EXPECT_EQ(globals.GetTextureBindingAtOffset(offset).textureId, 77);
    EXPECT_EQ(globals.GetTextureBindingAtOffset(offset).textureDimension, 4);
    // Puts the empty hooks back, so that later tests do not inherit this state.
    GetForwardLightingHooks() = ForwardLightingHooks();
}

TEST(ForwardLights, RenderModesAndTheMainLight)
{
    ForwardLightsSettings settings;
    settings.maxPixelLights = 0;
    CandidateSet set;
    set.Add(kLightDirectional, 1.0f);
    // Set on the first directional light, which is also the more important of the two: 1 against
    // 0.5.
    set.lights.lights[0].hasCookie = 1;
    set.Add(kLightPoint, 1001.0f, 1);  // important: per pixel even at a maximum of 0
    set.Add(kLightPoint, 990.0f, 2);   // never per pixel
    set.Add(kLightDirectional, 0.5f);
    std::vector<uint8_t> buffer;
    const ForwardLightsBlock& b = set.Split(buffer, settings);
    // The cookie light is never the main light; the plain one is.
    EXPECT_EQ(b.mainLight, &set.lights.lights[3]);
    ASSERT_EQ(b.pixelLightCount, 1);
    EXPECT_EQ(b.GetLights()[0], &set.lights.lights[1]);
    // One pixel and one vertex light are listed, and they are lights 1 and 2. The cookie light 0
    // therefore appears in neither part.
    ASSERT_EQ(b.vertexLightCount, 1);
    EXPECT_EQ(b.GetLights()[1], &set.lights.lights[2]);

    BuiltinValueStore store;
    ShaderKeywordSet keywords;
    // Writes into the store and the keyword set, so the results can be checked without a device.
    SetupForwardBaseLights(store, b, keywords, ForwardLightTextures{});
    EXPECT_TRUE(keywords.IsEnabled(GetShaderKeywordIndex("DIRECTIONAL")));
    EXPECT_TRUE(keywords.IsEnabled(GetShaderKeywordIndex("VERTEXLIGHT_ON")));
    const ShaderVector4f atten = BuiltinVectorOf(store, "zeruz_4LightAtten0");
    // The factor 25 / range squared of the attenuation curve, here with a squared range of 100.
    EXPECT_FLOAT_EQ(atten.x, 25.0f / 100.0f);
    EXPECT_EQ(atten.y, 1.0f);  // a missing light
    const ShaderVector4f colour = BuiltinVectorOf(store, "_LightColor0");
    EXPECT_FLOAT_EQ(colour.x, set.lights.lights[3].lightData->m_FinalColor.r);
    // A w of 0 marks the vector as a direction rather than a position.
    EXPECT_EQ(BuiltinVectorOf(store, "_WorldSpaceLightPos0").w, 0.0f);
}

TEST(ForwardLights, CallerSuppliedProbeOcclusionPerShadowMaskChannel)
{
    CandidateSet set;
    set.Add(kLightDirectional, 3.0f);
    set.Add(kLightPoint, 2.0f);
    set.Add(kLightPoint, 1.0f);
    // Light 0 reads channel 0 and light 1 channel 1; light 2 is given none.
    set.lights.lights[0].bakingOutput.occlusionMaskChannel = 0;
    set.lights.lights[1].bakingOutput.occlusionMaskChannel = 1;
    ShaderPropertySheet sheet(kMemShader);
    // The x and y components are the occlusion of channels 0 and 1.
    sheet.SetVector(FastPropertyName("zeruz_ProbesOcclusion"), ShaderVector4f{0.2f, 0.9f, 0.0f, 0.0f}, 0);
    ForwardLightsSettings settings;
    // The probe mode is packed into the upper flag bits, so it has to be shifted into place.
    settings.flags = static_cast<uint8_t>(5u << kForwardLightsProbeModeShift);
    std::vector<uint8_t> buffer;
    const size_t offset = ComputeForwardLightsBlock(buffer, set.candidates.data(), 3, set.lights, NodeAt({0, 0, 0}), &sheet, false, settings, 0.25f);
    const ForwardLightsBlock& b = GetForwardLightsBlock(buffer, offset);
    ASSERT_EQ(b.mainLight, &set.lights.lights[0]);
    // Channel 0 plus the extra term passed above: 0.2 + 0.25 = 0.45.
    EXPECT_FLOAT_EQ(b.mainLightOcclusion, 0.45f);
    // Three lights went in; the main light is kept apart and is not part of this list.
    ASSERT_EQ(b.LightCount(), 2);
    EXPECT_FLOAT_EQ(b.GetOcclusion()[0], 1.0f);   // 0.9 + 0.25, clamped
    EXPECT_FLOAT_EQ(b.GetOcclusion()[1], 1.0f);   // no channel
    // Without the sheet's vector every light is unoccluded.
    const ForwardLightsBlock& plain = set.Split(buffer, settings);
    // Split passes no sheet, so the same flags and channels now give full visibility.
    EXPECT_EQ(plain.mainLightOcclusion, 1.0f);
}

TEST(ForwardLights, VertexLitPathTakesEightLights)
{
    CandidateSet set;
    // Light 3 is a spot and sits among the eight kept. Importance falls by one a light, so the
    // last two are dropped.
    for (int i = 0; i < 10; ++i)
        set.Add(i == 3 ? kLightSpot : kLightPoint, 100.0f - static_cast<float>(i));
    ForwardLightsSettings settings;
    settings.flags = kForwardLightsVertexLit;
    std::vector<uint8_t> buffer;
    const ForwardLightsBlock& b = set.Split(buffer, settings);
    EXPECT_EQ(b.vertexLightCount, 8);
    EXPECT_EQ(b.pixelLightCount, 0);
    EXPECT_EQ(b.mainLight, nullptr);

    BuiltinValueStore store;
    int v = -1;
    ASSERT_TRUE(FindBuiltinMatrix("zeruz_MatrixV", &v));
    // Set before the setup call, which needs the view matrix. With identity, view space equals
    // world space and light 2 keeps x = 2.
    store.GetMatrix(v).SetIdentity();
    ShaderKeywordSet keywords;
    SetupVertexLitLights(store, b, keywords);
    const ShaderVector4f p = BuiltinVectorOf(store, "zeruz_VertexLightParams");
    EXPECT_EQ(p.x, 8.0f);
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_EQ(p.z, 1.0f);
    EXPECT_EQ(p.w, 0.0f);
    // One spot among the eight is enough to turn the keyword on.
    EXPECT_TRUE(keywords.IsEnabled(GetShaderKeywordIndex("SPOT")));
    EXPECT_FLOAT_EQ(BuiltinVectorOf(store, "zeruz_LightPosition2").x, 2.0f);
    // Light 0 is a point light, without a cone.
    EXPECT_EQ(BuiltinVectorOf(store, "zeruz_LightAtten0").x, -1.0f);
}

TEST(ForwardLights, PerNodeListsSortByImportanceWithRenderModeBias)
{
    VisibleLights lights;
    SharedLightData* sun = NewLightData(kLightDirectional, Vector3f(0, 0, 0));
    lights.lights.push_back(EntryFor(sun, 1.0f));
    // Goes with the sun being pushed first: directional lights lead the list and this says how
    // many there are.
    lights.directionalCount = 1;
    // These become lights 1, 2 and 3. Position, range and base importance are equal, so the render
    // mode alone decides their order.
    const int modes[] = {2, 0, 1};
    for (int m : modes)
    {
        SharedLightData* d = NewLightData(kLightPoint, Vector3f(1, 0, 0), 5.0f);
        // The mode is stored on the light data and again on the visible entry.
        d->m_RenderMode = m;
        VisibleLight e = EntryFor(d, 1.0f);
        e.renderMode = m;
        lights.lights.push_back(e);
    }
    // Out of reach of the node.
    lights.lights.push_back(EntryFor(NewLightData(kLightPoint, Vector3f(50, 0, 0), 2.0f), 1.0f));
    // Light 5, one unit from the node with a range of 3, so it is reached and raises the node's
    // fading flag.
    VisibleLight fadingLight = EntryFor(NewLightData(kLightPoint, Vector3f(-1, 0, 0), 3.0f), 1.0f);
    fadingLight.fading = 1;
    lights.lights.push_back(fadingLight);

    std::vector<RenderNode> nodes = {NodeAt({0, 0, 0}), NodeAt({0, 0, 0})};
    nodes[1].layer = 3;
    // Starts at 1 to leave the sun's mask alone. Clearing bit 3 hides the other lights from the
    // second node, which is on layer 3.
    for (size_t i = 1; i < lights.lights.size(); ++i)
        lights.lights[i].cullingMask = ~(1u << 3);
    // Holds plain pointers to the nodes and lights, which must outlive the scheduling.
    PerObjectLightsInput input;
    input.nodes = nodes.data();
    input.nodeCount = 2;
    input.lights = &lights;
    PerObjectLightLists lists;
    SchedulePerObjectLights(input, lists);
    // One more entry than there are nodes, so that End(i) exists for the last one: 0, 5, 6.
    ASSERT_EQ(lists.offsets.size(), 3u);
    // The sun, the three render-mode lights and the fading one; the light at x = 50 is out of
    // range.
    ASSERT_EQ(lists.End(0) - lists.Begin(0), 5u);
    EXPECT_TRUE(lists.HasFadingLights(0));
    EXPECT_EQ(lists.pairs[lists.Begin(0)].index, 3);      // render mode 1 first
    EXPECT_EQ(lists.pairs[lists.End(0) - 1].index, 1);    // render mode 2 last
    // The second node's layer is only in the sun's mask.
    ASSERT_EQ(lists.End(1) - lists.Begin(1), 1u);
    EXPECT_EQ(lists.pairs[lists.Begin(1)].index, 0);
    EXPECT_FALSE(lists.HasFadingLights(1));
    // The last offset is the total number of pairs, 5 + 1.
    EXPECT_EQ(lists.offsets.back(), 6u);
}

TEST(ForwardLights, SpotLightReachesOnlyNodesInItsCone)
{
    VisibleLights lights;
    lights.lights.push_back(EntryFor(NewLightData(kLightSpot, Vector3f(0, 0, 0), 10.0f), 1.0f));
    // (node centre, reached): the spot shines along +z with a 30 degree cone.
    const std::pair<Vector3f, bool> cases[] = {{{0, 0, 5}, true}, {{0, 0, -5}, false}, {{5, 0, 5}, false}, {{0, 1, 8}, true}, {{0, 0, 12}, false}};
    // With a range of 10, (5, 0, 5) fails at 45 degrees off the axis, (0, 1, 8) passes at about 7
    // degrees, and (0, 0, 12) is in line with the cone but too far.
    for (const auto& c : cases)
        EXPECT_EQ(LightAffectsNode(lights, 0, NodeAt(c.first)), c.second) << c.first.x << " " << c.first.y << " " << c.first.z;
}

TEST(ObjectLightingState, LODFadeVectorAndKeyword)
{
    const ShaderKeyword crossFade = GetShaderKeywordIndex("LOD_FADE_CROSSFADE");
    struct Case
    {
        // x is the size of the fade without its sign. y is the same value stepped in sixteenths
        // and capped at 15 / 16 = 0.9375, so a full fade of 1 does not reach 1.
        float fade, x, y;
        bool keyword;
    } cases[] = {{1.0f, 1.0f, 0.9375f, true}, {-0.25f, 0.25f, 0.25f, false}, {0.5f, 0.5f, 0.5f, true}, {0.0f, 0.0f, 0.0f, false}};
    for (const Case& c : cases)
    {
        // Fresh for each case, so a vector or keyword left by the previous one cannot satisfy the
        // checks.
        BuiltinValueStore store;
        ShaderKeywordSet keywords;
        SetDeviceLODFade(store, keywords, c.fade);
        const ShaderVector4f v = BuiltinVectorOf(store, "zeruz_LODFade");
        EXPECT_FLOAT_EQ(v.x, c.x) << c.fade;
        EXPECT_FLOAT_EQ(v.y, c.y) << c.fade;
        EXPECT_EQ(v.z, 0.0f);
        EXPECT_EQ(keywords.IsEnabled(crossFade), c.keyword) << c.fade;
    }
    // The state skips values in the same sixteenth.
    BuiltinValueStore store;
    ShaderKeywordSet keywords;
    ObjectLODFadeState state;
    // Must precede the first Set. It leaves the state at fade 0, which is why setting 0 next
    // reports no change.
    state.Begin(store);
    EXPECT_FALSE(state.Set(store, keywords, 0.0f));
    EXPECT_TRUE(state.Set(store, keywords, 0.51f));
    // 0.51 * 16 = 8.16 and 0.52 * 16 = 8.32 share step 8, so nothing is written; 0.7 * 16 = 11.2
    // is a new step.
    EXPECT_FALSE(state.Set(store, keywords, 0.52f));
    EXPECT_TRUE(state.Set(store, keywords, 0.7f));
}

TEST(ObjectLightingState, SignProbeVolumeAndSnapshot)
{
    BuiltinValueStore store;
    SetWorldTransformSign(store, true);
    EXPECT_EQ(BuiltinVectorOf(store, "zeruz_WorldTransformParams").w, -1.0f);
    // The second call flips the same store back, so the sign is written both ways and not just
    // when negative.
    SetWorldTransformSign(store, false);
    EXPECT_EQ(BuiltinVectorOf(store, "zeruz_WorldTransformParams").w, 1.0f);

    // The defaults bind the default 3D texture (none on this host) in
    // place of whatever was bound.
    int volumeTexture = -1;
    FindBuiltinTexture("zeruz_ProbeVolumeSH", &volumeTexture);
    ASSERT_GE(volumeTexture, 0);
    // Stale values planted on purpose: Begin has to replace the ID as well as the dimension.
    store.GetTexture(volumeTexture).textureId = 77;
    store.GetTexture(volumeTexture).textureDimension = 2;
    ObjectProbeVolumeState volume;
    volume.Begin(store);
    EXPECT_EQ(store.GetTexture(volumeTexture).textureId, static_cast<int32_t>(GetDefaultTextureID(3).m_ID));
    EXPECT_EQ(store.GetTexture(volumeTexture).textureDimension, 3);
    ProbeVolumeRecord empty;
    volume.Set(store, empty, 2, true);
    const ShaderVector4f inv = BuiltinVectorOf(store, "zeruz_ProbeVolumeSizeInv");
    // A record without a size falls back to 1 in x.
    EXPECT_EQ(inv.x, 1.0f);
    EXPECT_EQ(inv.w, 0.0f);
    ProbeVolumeRecord sized;
    sized.size = Vector3f(2, 4, 8);
    volume.Set(store, sized, 2, true);
    EXPECT_FLOAT_EQ(BuiltinVectorOf(store, "zeruz_ProbeVolumeSizeInv").y, 0.125f);

    SphericalHarmonicsL2 ambient;
    // The colour is non-zero, so the captured probe differs from an empty one.
    ambient.AddAmbient(ColorRGBAf(1, 0.5f, 0.25f, 1));
    LightingSnapshot snapshot;
    CaptureLightingSnapshot(snapshot, ambient, 2.0f);
    EXPECT_EQ(snapshot.ambientProbe[0], ambient.sh[0]);
    EXPECT_EQ(snapshot.probeSet, nullptr);
    EXPECT_EQ(snapshot.flags, 0);
    // The same constants computed straight from the probe, as the reference for the snapshot's
    // copy.
    float vectors[7][4];
    ambient.GetShaderConstants(vectors);
    EXPECT_EQ(snapshot.ambientVectors[0][3], vectors[0][3]);
    // Keeps the equality above from passing merely because both sides are zero.
    EXPECT_NE(snapshot.ambientVectors[0][3], 0.0f);
}
} // namespace

namespace
{
// The box is centred on the probe with the same half extent on all three axes; the rotation rows
// keep their defaults.
ReflectionProbeRecord ProbeAt(const Vector3f& centre, float half)
{
    ReflectionProbeRecord r;
    r.boxCentre = centre;
    r.localBox = AABB{centre, Vector3f(half, half, half)};
    return r;
}

TEST(ReflectionProbeCulling, EveryCandidateHasARecordAndForcedProbesWin)
{
    ReflectionProbeSnapshot set;
    // With half extent 3 the boxes span x from 2 to 8, -8 to -2 and -1 to 5.
    const Vector3f centres[] = {{5, 0, 0}, {-5, 0, 0}, {2, 0, 0}};
    for (const Vector3f& c : centres)
    {
        set.records.push_back(ProbeAt(c, 3.0f));
        // Records and bounds are parallel arrays, so an entry must be pushed to both.
        set.worldBounds.push_back(AABB{c, Vector3f(3, 3, 3)});
    }
    set.records[2].sceneMask = 1;  // another scene
    // Keeps x >= 0, which holds the first box and leaves the second wholly outside.
    Plane half{Vector3f(1, 0, 0), 0.0f};
    std::vector<VisibleReflectionProbe> visible;
    CullReflectionProbes(&half, 1, kDefaultSceneCullingMask, set, visible);
    // The frustum does not remove a probe, it only clears inFrustum; the scene mask does remove
    // one, here the third.
    ASSERT_EQ(visible.size(), 2u);
    EXPECT_EQ(visible[0].inFrustum, 1);
    EXPECT_EQ(visible[1].inFrustum, 0);
    // An index into the snapshot, not a position in the visible list.
    EXPECT_EQ(visible[1].probeIndex, 1);

    // A probe box rotated a quarter turn about y lies outside a plane it
    // would cross unrotated.
    ReflectionProbeSnapshot turned;
    ReflectionProbeRecord r = ProbeAt(Vector3f(0, 0, 0), 1.0f);
    // The long axis is local x. The rows below turn it onto z, so in the world the box reaches x =
    // -1 and stays short of -2.
    r.localBox.extent = Vector3f(4, 1, 1);
    r.rotationRows[0] = Vector3f(0, 0, -1);
    r.rotationRows[2] = Vector3f(1, 0, 0);
    turned.records.push_back(r);
    turned.worldBounds.push_back(AABB{Vector3f(0, 0, 0), Vector3f(1, 1, 4)});
    Plane beyond{Vector3f(-1, 0, 0), -2.0f};  // x <= -2 is inside
    // The list is refilled rather than appended to: it held two entries and now holds one.
    CullReflectionProbes(&beyond, 1, kDefaultSceneCullingMask, turned, visible);
    ASSERT_EQ(visible.size(), 1u);
    EXPECT_EQ(visible[0].inFrustum, 0);
    // Back to the unrotated axes, where the box reaches x = -4 and crosses the plane. The world
    // bounds are left as they were, so the changed result comes from the local box and its
    // rotation.
    r.rotationRows[0] = Vector3f(1, 0, 0);
    r.rotationRows[2] = Vector3f(0, 0, 1);
    // The snapshot holds a copy of the record, so the edit has to be written back.
    turned.records[0] = r;
    CullReflectionProbes(&beyond, 1, kDefaultSceneCullingMask, turned, visible);
    EXPECT_EQ(visible[0].inFrustum, 1);

    // Node lists: the outside probe still reaches a node; a forced probe
    // is the only one; usage 0 gets none.
    CullReflectionProbes(&half, 1, kDefaultSceneCullingMask, set, visible);
    std::vector<RenderNode> nodes(3, NodeAt({0, 0, 0}));
    for (RenderNode& n : nodes)
    {
        n.flags = 1u << 13;
        // Reaching to 2.5 either way, the bounds overlap both probe boxes by half a unit, the
        // nearest faces being at x = 2 and x = -2.
        n.probeSamplingBounds = AABB{Vector3f(0, 0, 0), Vector3f(2.5f, 1, 1)};
    }
    // The forced value is a probe index, here the probe outside the frustum.
    nodes[1].forcedReflectionProbe = 1;
    nodes[2].flags = 0;
    PerObjectLightLists lists;
    SchedulePerObjectProbes(nodes.data(), 3, visible, lists);
    // Node i owns the indices from offset i up to offset i + 1: two for the first node, the forced
    // one for the second, and an empty range for the third.
    ASSERT_EQ(lists.probeOffsets, (std::vector<uint32_t>{0, 2, 3, 3}));
    EXPECT_EQ(lists.probeIndices[2], 1);

    // The frame's copy takes the source's sizes.
    ReflectionProbeSnapshot copy;
    // Copies three records first, so that the smaller copy below has to shrink the arrays and not
    // just overwrite their start.
    copy.CopyFrom(set);
    ReflectionProbeSnapshot small;
    small.records.push_back(ProbeAt(Vector3f(1, 1, 1), 1.0f));
    small.worldBounds.push_back(AABB{});
    copy.CopyFrom(small);
    EXPECT_EQ(copy.records.size(), 1u);
    EXPECT_EQ(copy.worldBounds.size(), 1u);
    EXPECT_EQ(copy.records[0].boxCentre.x, 1.0f);
}
} // namespace
