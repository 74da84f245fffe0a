// The wave actor's surface: the height of two travelling waves around a
// centre plus a relief grid read once from a texture's alpha, the tilt of a
// body resting on it, the relief zone's placement, and the water
// renderers' block with its per-frame values, over real textures, meshes
// and renderers on the null device.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "game/actors/WaveRideActor.h"
#include "game/flow/GameFlowController.h"
#include "game/flow/LevelRunner.h"
#include "game/scoring/ShaderPropertyIds.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Geometry.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Mesh.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture2D.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourTestSupport.h"
#include "tests/game/GameTestSupport.h"
#include "tests/game/flow/NullDevice.h"

namespace glyphtest
{
Object* NewNativeMaterial();
}

namespace wavesurfacetest
{
using namespace Game;
namespace Z = ZeruzEngine;

constexpr int32_t kWaveFloatFormat = 20;  // RGBA floats: alphas stay exact

// The surface's formula in doubles, written from its definition, for the
// wave terms only.
double WaveTerms(const WaveRideActor& a, Z::Vector3 p, double phase, Z::Vector3 c)
{
    const double d = std::hypot(double(c.x) - p.x, double(c.z) - p.z);
    const double fall = 1.0 - std::min(std::max(d / a.m_fWaveRadius, 0.0), 1.0);
    const double wa = (std::sin(p.x * double(a.m_fFrequencyAX) + phase + p.z * double(a.m_fFrequencyAZ)) + 1.0) * 0.5 * a.m_fAmplitudeA * fall;
    const double wb = (std::cos(p.x * double(a.m_fFrequencyBX) + phase + p.z * double(a.m_fFrequencyBZ)) + 1.0) * 0.5 * a.m_fAmplitudeB * fall;
    return wa + wb;
}

class WaveSurface : public testing::Test
{
protected:
    void SetUp() override { gametest::InstallNullDevice(); }
    void TearDown() override
    {
        behaviourtest::ResetWorld();
        gametest::CollectManagedHeap();
        gametest::RemoveNullDevice();
    }
    Ref<WaveRideActor> Actor() { return rt::New<Z::GameObject>(rt::NewString("Waves"))->AddComponent<WaveRideActor>(); }
    // A texture of the given alphas, row by row, its colour channels noise
    // the grid must not read.
    static Ref<Z::Texture2D> Relief(int32_t w, int32_t h, const std::vector<float>& alphas)
    {
        Ref<Z::Texture2D> t = rt::New<Z::Texture2D>(w, h, kWaveFloatFormat, false);
        Ref<rt::Array<Z::Color>> pixels = rt::NewArray<Z::Color>(w * h);
        for (int32_t i = 0; i < w * h; ++i)
            pixels->data()[i] = Z::Color(0.9f, 0.1f * float(i % 7), 0.3f, alphas[size_t(i)]);
        t->SetPixels(pixels);
        t->Apply(false, false);
        return t;
    }
    // An actor whose relief is the given grid over the rectangle centred on
    // the origin, 2 * halfWidth by 2 * halfLength, with no waves.
    Ref<WaveRideActor> ReliefOnly(int32_t w, int32_t h, const std::vector<float>& alphas, float halfWidth, float scale, float halfLength)
    {
        Ref<WaveRideActor> a = Actor();
        a->m_hHeightTexture = Relief(w, h, alphas);
        a->BuildHeightGrid();
        a->m_fAmplitudeA = a->m_fAmplitudeB = 0.0f;
        a->m_vZoneCentre = Z::Vector3(0.0f, 0.0f, 0.0f);
        a->m_vZoneHalfSize = Z::Vector3(halfWidth, scale, halfLength);
        return a;
    }
};

TEST_F(WaveSurface, WithoutTextureOnlyTheWavesRiseAndFadeOutAtTheRadius)
{
    Ref<WaveRideActor> a = Actor();
    a->BuildHeightGrid();
    EXPECT_FALSE(a->m_hHeightGrid) << "no texture, no grid";
    const Z::Vector3 centre(3.0f, 7.0f, -2.0f);
    struct Probe
    {
        Z::Vector3 point;
        float phase;
    };
    const Probe probes[] = {{{3.0f, 0.0f, -2.0f}, 0.0f}, {{10.0f, 1.0f, 5.0f}, 1.3f}, {{-12.0f, 0.0f, 4.0f}, -0.7f}, {{20.0f, 2.0f, -20.0f}, 2.0f}};
    for (const Probe& p : probes)
    {
        EXPECT_NEAR(a->GetSurfaceHeight(p.point, p.phase, centre), WaveTerms(*a, p.point, p.phase, centre), 1e-4) << p.point.x;
    }
    // At the radius and beyond the waves are gone; with no relief the
    // surface is flat at 0.
    for (float d : {30.0f, 30.5f, 100.0f})
    {
        EXPECT_EQ(a->GetSurfaceHeight(Z::Vector3(centre.x + d, 0.0f, centre.z), 0.4f, centre), 0.0f) << d;
    }
    // The diagonal too: the distance is horizontal, the centre's height is
    // not part of it.
    EXPECT_EQ(a->GetSurfaceHeight(Z::Vector3(centre.x + 24.0f, -50.0f, centre.z + 18.0f), 0.4f, centre), 0.0f);
}

TEST_F(WaveSurface, BeyondTheRadiusOnlyTheReliefRemains)
{
    Ref<WaveRideActor> a = ReliefOnly(1, 1, {200.0f / 255.0f}, 4.0f, 2.5f, 4.0f);
    a->m_fAmplitudeA = 5.0f;
    a->m_fAmplitudeB = 6.0f;
    const float relief = 200.0f / 255.0f * 2.5f;
    const Z::Vector3 centre(0.0f, 0.0f, 0.0f);
    for (float d : {30.0f, 31.0f, 500.0f})
    {
        EXPECT_FLOAT_EQ(a->GetSurfaceHeight(Z::Vector3(0.0f, 0.0f, d), 1.0f, centre), relief) << d;
    }
    // Inside the radius the waves add to the same constant relief.
    const Z::Vector3 near(2.0f, 0.0f, 1.0f);
    EXPECT_NEAR(a->GetSurfaceHeight(near, 1.0f, centre), WaveTerms(*a, near, 1.0, centre) + relief, 1e-4);
}

TEST_F(WaveSurface, OneTexelGridIsAConstantReliefEverywhere)
{
    Ref<WaveRideActor> a = ReliefOnly(1, 1, {77.0f / 255.0f}, 1.0f, 3.0f, 1.0f);
    ASSERT_TRUE(a->m_hHeightGrid);
    EXPECT_EQ(a->m_iGridWidth, 1);
    EXPECT_EQ(a->m_iGridHeight, 1);
    for (const Z::Vector3& p : {Z::Vector3(0, 0, 0), Z::Vector3(0.99f, 0, -0.99f), Z::Vector3(50, 0, 50), Z::Vector3(-3, 9, 0.5f)})
    {
        EXPECT_FLOAT_EQ(a->GetSurfaceHeight(p, 0.0f, Z::Vector3(1000, 0, 1000)), 77.0f / 255.0f * 3.0f) << p.x << "," << p.z;
    }
}

TEST_F(WaveSurface, PointsOutsideTheRectangleReadTheNearestEdgeTexel)
{
    // Columns 0..3, rows 0..1: byte 10 * (column + 1) + 100 * row.
    std::vector<float> alphas;
    for (int32_t r = 0; r < 2; ++r)
        for (int32_t c = 0; c < 4; ++c)
            alphas.push_back(float(10 * (c + 1) + 100 * r) / 255.0f);
    Ref<WaveRideActor> a = ReliefOnly(4, 2, alphas, 2.0f, 255.0f, 1.0f);
    const Z::Vector3 far(1000, 0, 1000);
    struct Case
    {
        Z::Vector3 point;
        float height;
    };
    // The scale 255 makes each height the texel's byte.
    const Case cases[] = {{{50, 0, 50}, 140}, {{-50, 0, -50}, 10}, {{50, 0, -50}, 40}, {{-50, 0, 50}, 110}, {{1.75f, 0, -40}, 40}};
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(a->GetSurfaceHeight(c.point, 0.0f, far), c.height) << c.point.x << "," << c.point.z;
    }
    // With the zone left at its far default every point reads one corner.
    a->m_vZoneCentre = Z::Vector3(WaveRideActor::kNoZone, 0.0f, WaveRideActor::kNoZone);
    for (const Z::Vector3& p : {Z::Vector3(0, 0, 0), Z::Vector3(-200, 0, 300), Z::Vector3(5000, 0, -5000)})
    {
        EXPECT_FLOAT_EQ(a->GetSurfaceHeight(p, 0.0f, far), 140.0f) << p.x;
    }
}

TEST_F(WaveSurface, HalfwayBetweenColumnsIsTheirMeanAndOnAColumnItsSample)
{
    Ref<WaveRideActor> a = ReliefOnly(4, 1, {0.0f, 40.0f / 255.0f, 100.0f / 255.0f, 1.0f}, 2.0f, 255.0f, 1.0f);
    const Z::Vector3 far(1000, 0, 1000);
    // With half width 2 over 4 columns, pu * W = x + 2.
    EXPECT_FLOAT_EQ(a->GetSurfaceHeight(Z::Vector3(-0.5f, 0, 0), 0.0f, far), 70.0f) << "between columns 1 and 2";
    EXPECT_FLOAT_EQ(a->GetSurfaceHeight(Z::Vector3(-1.5f, 0, 0), 0.0f, far), 20.0f) << "between columns 0 and 1";
    EXPECT_FLOAT_EQ(a->GetSurfaceHeight(Z::Vector3(0.0f, 0, 0), 0.0f, far), 100.0f) << "on column 2";
    EXPECT_FLOAT_EQ(a->GetSurfaceHeight(Z::Vector3(-1.0f, 0, 0), 0.0f, far), 40.0f) << "on column 1";
    EXPECT_FLOAT_EQ(a->GetSurfaceHeight(Z::Vector3(1.5f, 0, 0), 0.0f, far), 255.0f) << "the last column has no right neighbour";
    // Rows blend the same way along the forward axis.
    Ref<WaveRideActor> b = ReliefOnly(1, 2, {0.0f, 200.0f / 255.0f}, 1.0f, 255.0f, 1.0f);
    EXPECT_FLOAT_EQ(b->GetSurfaceHeight(Z::Vector3(0, 0, -0.5f), 0.0f, far), 100.0f);
}

TEST_F(WaveSurface, HeightDoesNotDependOnThePointsY)
{
    std::vector<float> alphas;
    for (int32_t i = 0; i < 16; ++i)
        alphas.push_back(float(i * 13 % 256) / 255.0f);
    Ref<WaveRideActor> a = ReliefOnly(4, 4, alphas, 6.0f, 2.0f, 5.0f);
    a->m_fAmplitudeA = 5.0f;
    a->m_fAmplitudeB = 6.0f;
    a->m_vZoneCentre = Z::Vector3(1.0f, 4.0f, -1.0f);
    const Z::Vector3 centre(2.0f, 0.0f, 3.0f);
    for (float x : {-3.3f, 0.2f, 2.9f})
    {
        const float ground = a->GetSurfaceHeight(Z::Vector3(x, 0.0f, 1.7f), 0.9f, centre);
        for (float y : {-40.0f, 3.0f, 900.0f})
        {
            EXPECT_EQ(a->GetSurfaceHeight(Z::Vector3(x, y, 1.7f), 0.9f, centre), ground) << x << " at y " << y;
        }
    }
}

TEST_F(WaveSurface, GridStoresTruncatedAlphaBytesAndIsBuiltOnce)
{
    Ref<WaveRideActor> a = Actor();
    a->m_hHeightTexture = Relief(3, 2, {1.0f, 0.5f, 0.0f, 0.25f, 0.999f, 1.0f / 255.0f});
    a->BuildHeightGrid();
    ASSERT_TRUE(a->m_hHeightGrid);
    const uint8_t expected[] = {255, 127, 0, 63, 254, 1};
    for (int32_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(a->m_hHeightGrid->data()[i], expected[i]) << i;
    }
    EXPECT_EQ(a->SampleHeightGrid(0, 0), 1.0f) << "a full alpha reads back as exactly 1";
    EXPECT_EQ(a->SampleHeightGrid(1, 0), 127.0f / 255.0f);
    EXPECT_EQ(a->SampleHeightGrid(2, 1), 1.0f / 255.0f) << "row 1 starts at index width";
    // A second build, even from another texture, keeps the first grid.
    Ref<rt::Array<uint8_t>> first = a->m_hHeightGrid;
    a->m_hHeightTexture = Relief(1, 1, {0.0f});
    a->BuildHeightGrid();
    EXPECT_EQ(a->m_hHeightGrid.Get(), first.Get());
    EXPECT_EQ(a->m_iGridWidth, 3);
    EXPECT_EQ(a->m_hHeightGrid->data()[0], 255);
}

TEST_F(WaveSurface, FloatAlphasOutsideZeroToOneClampInsteadOfWrapping)
{
    Ref<WaveRideActor> a = Actor();
    a->m_hHeightTexture = Relief(3, 1, {1.5f, -0.5f, 4.0f});
    a->BuildHeightGrid();
    ASSERT_TRUE(a->m_hHeightGrid);
    EXPECT_EQ(a->m_hHeightGrid->data()[0], 255);
    EXPECT_EQ(a->m_hHeightGrid->data()[1], 0);
    EXPECT_EQ(a->m_hHeightGrid->data()[2], 255);
}

TEST_F(WaveSurface, TiltFollowsTheSlopeAlongEachAxis)
{
    Ref<WaveRideActor> a = Actor();
    // Wave A only, running along X: no slope along Z.
    a->m_fAmplitudeB = 0.0f;
    a->m_fFrequencyAX = 0.2f;
    a->m_fFrequencyAZ = 0.0f;
    const Z::Vector3 centre(0, 0, 0);
    const Z::Vector3 fwd(0, 0, 1), right(1, 0, 0);
    for (float x : {-2.0f, 1.0f, 4.0f})
    {
        const Z::Vector3 p(x, 0, 0);
        const Z::Vector3 angles = a->GetSurfaceTiltAngles(p, fwd, right, 0.3f, centre);
        const double r1 = WaveTerms(*a, Z::Vector3(x + 1, 0, 0), 0.3, centre), r2 = WaveTerms(*a, Z::Vector3(x - 1, 0, 0), 0.3, centre);
        const double f1 = WaveTerms(*a, Z::Vector3(x, 0, 1), 0.3, centre), f2 = WaveTerms(*a, Z::Vector3(x, 0, -1), 0.3, centre);
        const double roll = std::atan(std::fabs(r1 - r2) * 0.5) * 57.29578 * (r1 > r2 ? 1 : -1);
        const double pitch = std::atan(std::fabs(f1 - f2) * 0.5) * 57.29578 * (f1 < f2 ? 1 : -1);
        EXPECT_NEAR(angles.z, roll, 2e-3) << x;
        EXPECT_NEAR(angles.x, pitch, 2e-3) << x;
        EXPECT_EQ(angles.y, 0.0f);
        const Z::Quaternion q = a->GetSurfaceTilt(p, fwd, right, 0.3f, centre);
        const Z::Quaternion e = Z::Quaternion::Euler(angles);
        EXPECT_NEAR(q.x, e.x, 1e-6f);
        EXPECT_NEAR(q.w, e.w, 1e-6f);
    }
    // A surface rising toward +X rolls positive; swapping the axis flips it.
    const Z::Vector3 rising(-4.0f, 0, 0);
    ASSERT_GT(WaveTerms(*a, Z::Vector3(-3, 0, 0), 0.0, centre), WaveTerms(*a, Z::Vector3(-5, 0, 0), 0.0, centre));
    EXPECT_GT(a->GetSurfaceTiltAngles(rising, fwd, right, 0.0f, centre).z, 0.0f);
    EXPECT_LT(a->GetSurfaceTiltAngles(rising, fwd, Z::Vector3(-1, 0, 0), 0.0f, centre).z, 0.0f);
    // Facing the rise pitches negative (the nose goes up: f1 > f2).
    EXPECT_LT(a->GetSurfaceTiltAngles(rising, right, fwd, 0.0f, centre).x, 0.0f);
    // A flat surface gives no tilt at all.
    a->m_fAmplitudeA = 0.0f;
    const Z::Vector3 flat = a->GetSurfaceTiltAngles(rising, fwd, right, 0.0f, centre);
    EXPECT_EQ(std::fabs(flat.x) + std::fabs(flat.z), 0.0f);
    EXPECT_EQ(a->GetSurfaceSlope(rising, right, 0.0f, centre), 0.0f);
}

TEST_F(WaveSurface, ActiveZonePlacesTheReliefAndNoneSendsItAway)
{
    Ref<WaveRideActor> a = Actor();
    Ref<Z::GameObject> first = rt::New<Z::GameObject>(rt::NewString("Zone A"));
    Ref<Z::GameObject> second = rt::New<Z::GameObject>(rt::NewString("Zone B"));
    second->get_transform()->set_position(Z::Vector3(5, 1, 9));
    second->get_transform()->set_rotation(Z::Quaternion::Euler(0, 90, 0));
    second->get_transform()->set_localScale(Z::Vector3(8, 3, 20));
    a->m_hZones = rt::NewArray<Ref<Z::Transform>>(2);
    a->m_hZones->data()[0] = first->get_transform();
    a->m_hZones->data()[1] = second->get_transform();
    first->SetActive(false);
    a->PlaceReliefZone();
    EXPECT_EQ(a->m_iActiveZone, 1) << "the first active zone";
    EXPECT_NEAR(a->m_vZoneCentre.x, 5.0f, 1e-5f);
    EXPECT_NEAR(a->m_vZoneCentre.z, 9.0f, 1e-5f);
    EXPECT_NEAR(a->m_vZoneForward.x, 1.0f, 1e-5f) << "turned a quarter: forward is +X";
    EXPECT_NEAR(a->m_vZoneRight.z, -1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(a->m_vZoneHalfSize.x, 4.0f);
    EXPECT_FLOAT_EQ(a->m_vZoneHalfSize.y, 1.5f);
    EXPECT_FLOAT_EQ(a->m_vZoneHalfSize.z, 10.0f);
    second->SetActive(false);
    a->PlaceReliefZone();
    EXPECT_EQ(a->m_iActiveZone, -1);
    EXPECT_EQ(a->m_vZoneCentre.x, WaveRideActor::kNoZone);
    EXPECT_EQ(a->m_vZoneCentre.z, WaveRideActor::kNoZone);
    EXPECT_FLOAT_EQ(a->m_vZoneHalfSize.z, 10.0f) << "axes and size keep their values";
    EXPECT_NEAR(a->m_vZoneForward.x, 1.0f, 1e-5f);
    first->SetActive(true);
    a->PlaceReliefZone();
    EXPECT_EQ(a->m_iActiveZone, 0);
    EXPECT_NEAR(a->m_vZoneCentre.x, 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(a->m_vZoneHalfSize.x, 0.5f);
}

TEST_F(WaveSurface, WaterRenderersShareOneBlockAndEachMeshGrowsOnce)
{
    Ref<WaveRideActor> a = Actor();
    auto material = [] {
        return rt::FromObject<Z::Material>(static_cast<System::Object*>(GetOrCreateScriptingWrapper(glyphtest::NewNativeMaterial())));
    };
    a->m_hWaterMaterial = material();
    a->m_hWaterMaterialC = material();
    Ref<Z::Material> other = material();
    Ref<Z::Mesh> shared = rt::New<Z::Mesh>();
    Ref<rt::Array<Z::Vector3>> v = rt::NewArray<Z::Vector3>(2);
    v->data()[0] = Z::Vector3(-1, 0, -2);
    v->data()[1] = Z::Vector3(3, 1, 2);
    shared->set_vertices(v);
    shared->RecalculateBounds();
    struct Part
    {
        Ref<Z::Material> material;
        bool mesh;
    };
    // Two water renderers on the shared mesh (one with the third water
    // material), one on another material and one water renderer without mesh.
    const Part parts[] = {{a->m_hWaterMaterial, true}, {a->m_hWaterMaterialC, true}, {other, true}, {a->m_hWaterMaterial, false}};
    Ref<rt::Array<Ref<Z::Renderer>>> renderers = rt::NewArray<Ref<Z::Renderer>>(4);
    for (int32_t i = 0; i < 4; ++i)
    {
        Ref<Z::GameObject> go = rt::New<Z::GameObject>(rt::NewString("Water"));
        Ref<Z::MeshFilter> f = go->AddComponent<Z::MeshFilter>();
        if (parts[i].mesh)
            f->set_sharedMesh(shared);
        Ref<Z::MeshRenderer> r = go->AddComponent<Z::MeshRenderer>();
        r->set_sharedMaterial(parts[i].material);
        renderers->data()[i] = r;
    }
    a->CollectWaterRenderers(renderers);
    ASSERT_TRUE(a->m_hWaterBlock);
    EXPECT_TRUE(a->m_hWaterBlock->ContainsRenderer(renderers->data()[0]));
    EXPECT_TRUE(a->m_hWaterBlock->ContainsRenderer(renderers->data()[1]));
    EXPECT_FALSE(a->m_hWaterBlock->ContainsRenderer(renderers->data()[2])) << "not a water material";
    EXPECT_FALSE(a->m_hWaterBlock->ContainsRenderer(renderers->data()[3])) << "no mesh";
    const Z::Bounds b = shared->get_bounds();
    EXPECT_NEAR(b.get_min().x, -101.0f, 1e-3f);
    EXPECT_NEAR(b.get_max().x, 103.0f, 1e-3f);
    EXPECT_NEAR(b.get_min().y, -200.0f, 1e-3f);
    EXPECT_NEAR(b.get_max().y, 201.0f, 1e-3f);
    EXPECT_NEAR(b.get_min().z, -102.0f, 1e-3f);
    EXPECT_NEAR(b.get_max().z, 102.0f, 1e-3f);

    // The frame's values land in the block under the table's entries 23 to 39.
    a->m_fAmplitudeA = 1.5f;
    a->m_fFrequencyBZ = 0.35f;
    a->m_vZoneHalfSize = Z::Vector3(7, 0.5f, 9);
    a->m_vZoneCentre = Z::Vector3(1, 2, 3);
    a->UploadSurface(0.75f, Z::Vector3(4, 5, 6), Z::Vector3(-1, -2, -3));
    Ref<Z::MaterialPropertyBlock> block = a->m_hWaterBlock->m_hBlock;
    auto id = [](int32_t entry) { return ShaderPropertyIds::Get(entry); };
    EXPECT_EQ(block->GetFloat(id(23)), 0.75f);
    EXPECT_EQ(block->GetFloat(id(24)), 1.5f);
    EXPECT_EQ(block->GetFloat(id(26)), 30.0f);
    EXPECT_EQ(block->GetColor(id(27)), Z::Color(4, 5, 6, 0));
    EXPECT_EQ(block->GetColor(id(28)), Z::Color(-1, -2, -3, 0));
    EXPECT_EQ(block->GetFloat(id(33)), 0.35f);
    EXPECT_EQ(block->GetColor(id(34)), Z::Color(1, 2, 3, 0));
    EXPECT_EQ(block->GetFloat(id(37)), 7.0f);
    EXPECT_EQ(block->GetFloat(id(38)), 0.5f);
    EXPECT_EQ(block->GetFloat(id(39)), 9.0f);
    EXPECT_EQ(Z::Shader::PropertyToID(rt::NewString("_WavePhase")), id(WaveRideActor::kFirstWaterEntry));
}
}  // namespace wavesurfacetest

namespace wavesurfacetest
{
// Pull radius 10 and launch radius 4 throughout; a dt of 1 / 8 takes the
// smoothed values all the way to their targets.
constexpr float kWavePullRadius = 10.0f, kWaveLaunchRadius = 4.0f, kWaveSnapDt = 0.125f;

TEST_F(WaveSurface, FinishPointPullsSidewaysUntilLinedUpAndFadesOncePassed)
{
    Ref<WaveRideActor> a = Actor();
    a->m_hFinishPoints = rt::NewArray<Z::Vector3>(2);
    a->m_hFinishPoints->data()[0] = Z::Vector3(100, 0, 100);
    a->m_hFinishPoints->data()[1] = Z::Vector3(0, 5, 50);
    struct Case
    {
        Z::Vector3 root;
        float pull;
        const char* what;
    };
    // side = (root.x - p.x) / 10; pull = sign(side) - side, times the fade
    // 1 - (root.z - p.z) / 4 past the point.
    const Case cases[] = {
        {{4, 0, 46}, 0.6f, "right of it and before: pulled back toward +"},
        {{-4, 0, 46}, -0.6f, "left of it"},
        {{0.99f, 0, 46}, 0.0f, "within a unit on x: no pull"},
        {{-0.99f, 0, 48}, 0.0f, "within a unit on the other side"},
        {{4, 0, 51}, 0.45f, "a quarter of the launch radius past: three quarters"},
        {{4, 0, 52}, 0.3f, "half way"},
        {{4, 0, 54}, 0.0f, "the whole launch radius past"},
        {{4, 0, 56}, 0.0f, "further still"},
    };
    for (const Case& c : cases)
    {
        a->m_fPull = 0.0f;
        EXPECT_NEAR(a->UpdateFinishPull(kWaveSnapDt, c.root, kWavePullRadius, kWaveLaunchRadius), c.pull, 1e-5f) << c.what;
        EXPECT_EQ(a->m_iNearFinish, 1) << c.what;
    }
    // The distance is horizontal: the point's height does not count.
    a->UpdateFinishPull(kWaveSnapDt, Z::Vector3(6, -30, 50), kWavePullRadius, kWaveLaunchRadius);
    EXPECT_FLOAT_EQ(a->m_fNearFinishDistance, 6.0f);
    EXPECT_NEAR(a->m_fCloseness, 0.4f, 1e-6f);
}

TEST_F(WaveSurface, NoFinishPointInReachGivesNoPullAndTheValuesEaseTowardTargets)
{
    Ref<WaveRideActor> a = Actor();
    a->m_hFinishPoints = rt::NewArray<Z::Vector3>(1);
    a->m_hFinishPoints->data()[0] = Z::Vector3(0, 0, 0);
    // Exactly at the radius is out of reach.
    a->m_fPull = 0.5f;
    a->m_fCloseness = 0.5f;
    EXPECT_EQ(a->UpdateFinishPull(kWaveSnapDt, Z::Vector3(10, 0, 0), kWavePullRadius, kWaveLaunchRadius), 0.0f);
    EXPECT_EQ(a->m_iNearFinish, -1);
    EXPECT_EQ(a->m_fNearFinishDistance, FLT_MAX);
    EXPECT_EQ(a->m_fCloseness, 0.0f);
    // A smaller step moves a part of the way: 8 dt of the gap.
    a->m_fPull = 0.0f;
    a->m_fCloseness = 0.0f;
    const float dt = 1.0f / 64.0f;
    a->UpdateFinishPull(dt, Z::Vector3(-5, 0, -3), kWavePullRadius, kWaveLaunchRadius);
    EXPECT_NEAR(a->m_fPull, 0.125f * -0.5f, 1e-6f);
    EXPECT_NEAR(a->m_fCloseness, 0.125f * (1.0f - std::sqrt(34.0f) / 10.0f), 1e-6f);
    // Without finish points at all, nothing is near.
    Ref<WaveRideActor> none = Actor();
    EXPECT_EQ(none->UpdateFinishPull(kWaveSnapDt, Z::Vector3(0, 0, 0), kWavePullRadius, kWaveLaunchRadius), 0.0f);
    EXPECT_EQ(none->m_iNearFinish, -1);
}
}  // namespace wavesurfacetest
