// Particle lights: which new particles carry a light, the placement of the
// pooled copies of a real template light, what a camera's light culling is
// offered, and the pool's reuse while visible-light lists hold records
// (dropped on another thread too).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Camera/LightCulling.h"
#include "Runtime/ParticleSystem/Modules/LightsModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Camera/LightTestSupport.h"

namespace
{
[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new lighttest::LightEnvironment);

// n particles at rest at (i, 0, 0), white, size 1, half way through a life
// of 1 second.
struct LightParticles
{
    ParticleSystemParticles ps{kMemDefault};
    explicit LightParticles(size_t n)
    {
        ps.Resize(n);
        for (size_t i = 0; i < n; ++i)
        {
            for (int a = 0; a < 3; ++a)
            {
                ps.position[a][i] = a == 0 ? float(i) : 0.0f;
                ps.velocity[a][i] = ps.animatedVelocity[a][i] = 0.0f;
            }
            ps.startSize[0][i] = 1.0f;
            ps.color[i] = ColorRGBA32(255, 255, 255, 255);
            ps.randomSeed[i] = 1000u + uint32_t(i);
            ps.agePercent[i] = 50.0f;
            ps.invStartLifetime[i] = 1.0f;
        }
        ps.EnableLightFlags();
    }
    void FlagAll()
    {
        for (size_t i = 0; i < ps.GetParticleCount(); ++i)
            ps.hasLight.Set(i, true);
    }
};

std::vector<int> FlaggedIndices(const ParticleSystemParticles& ps)
{
    std::vector<int> out;
    for (size_t i = 0; i < ps.GetParticleCount(); ++i)
        if (ps.hasLight.Test(i))
            out.push_back(int(i));
    return out;
}

class ParticleLightsTest : public lighttest::LightTest
{
protected:
    void SetUp() override
    {
        LightTest::SetUp();
        SetParticleLightRelease(&ReleaseParticleLightRecord);
        m_Template = Make("template", kLightPoint);
        SharedLightData& d = m_Template.light->GetWritableLightData();
        d.m_Range = 4.0f;
        d.m_Intensity = 2.0f;
        d.m_Color = ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f);
        m_Template.light->RefreshDerivedData();
        m_Module.enabled = true;
        m_Module.ratio = 1.0f;
        m_Module.light.m_InstanceID = m_Template.light->GetInstanceID();
    }
    void TearDown() override
    {
        m_Module.Cleanup();
        LightTest::TearDown();
    }
    // Everything with x >= 0 is inside the view, every light on screen.
    LightCullingView View()
    {
        m_Plane.normal = Vector3f(1, 0, 0);
        m_Plane.distance = 0;
        LightCullingView v;
        v.planes = &m_Plane;
        v.planeCount = 1;
        v.fullScreenRects = true;
        v.worldToClip[0].SetIdentity();
        return v;
    }
    uint64_t Offer(VisibleLights& out, int type = kLightPoint)
    {
        uint64_t added = 0;
        const LightCullingView view = View();
        m_Module.AddVisibleLights(view, out, &added, type);
        return added;
    }
    void Place(LightParticles& p, const ParticleLightPlacement& in = ParticleLightPlacement())
    {
        m_Module.Update(p.ps, in, 0, p.ps.GetParticleCount());
    }
    lighttest::LightObject m_Template;
    LightsModule m_Module{kMemDefault};
    Plane m_Plane;
};

TEST(ParticleLightFlags, TheShareOfNewParticlesByDistribution)
{
    struct Case
    {
        const char* what;
        bool random;
        float ratio;
        std::vector<size_t> emissions;
        std::vector<int> flagged;
    };
    const Case cases[] = {
        {"ratio 0, random", true, 0.0f, {4}, {}},
        {"ratio 0, regular", false, 0.0f, {4}, {}},
        {"ratio 1, random: a draw never exceeds 1", true, 1.0f, {3, 2}, {0, 1, 2, 3, 4}},
        {"ratio 1, regular", false, 1.0f, {3, 2}, {0, 1, 2, 3, 4}},
        {"ratio 0.5, regular: every second across emissions", false, 0.5f, {3, 3}, {1, 3, 5}},
        {"ratio 0.25, regular: every fourth across emissions", false, 0.25f, {2, 3, 3}, {3, 7}},
    };
    for (const Case& c : cases)
    {
        LightsModule module(kMemDefault);
        module.SeedRandom(77);
        module.randomDistribution = c.random;
        module.ratio = c.ratio;
        ParticleSystemParticles ps(kMemDefault);
        size_t count = 0;
        for (size_t emitted : c.emissions)
        {
            ps.Resize(count + emitted);
            module.FlagNewParticles(ps, count, emitted);
            count += emitted;
        }
        EXPECT_EQ(FlaggedIndices(ps), c.flagged) << c.what;
        // Ratio 0 draws nothing from the module's generator.
        if (c.ratio == 0.0f)
        {
            XorShiftRandom fresh;
            fresh.Seed(77);
            EXPECT_EQ(module.random.NextUInt(), fresh.NextUInt()) << c.what;
        }
    }

    // Two systems with one seed and the same emissions flag the same
    // particles; particles beyond the emitted count are cleared.
    LightsModule a(kMemDefault), b(kMemDefault);
    a.ratio = b.ratio = 0.5f;
    a.SeedRandom(9);
    b.SeedRandom(9);
    ParticleSystemParticles pa(kMemDefault), pb(kMemDefault);
    pa.Resize(64);
    pb.Resize(64);
    a.FlagNewParticles(pa, 0, 64);
    b.FlagNewParticles(pb, 0, 64);
    EXPECT_EQ(FlaggedIndices(pa), FlaggedIndices(pb));
    EXPECT_FALSE(FlaggedIndices(pa).empty());
    LightsModule regular(kMemDefault);
    regular.randomDistribution = false;
    regular.ratio = 1.0f;
    ParticleSystemParticles pc(kMemDefault);
    pc.Resize(4);
    regular.FlagNewParticles(pc, 0, 2);
    EXPECT_EQ(FlaggedIndices(pc), (std::vector<int>{0, 1}));
}

TEST_F(ParticleLightsTest, PlacementFollowsTheParticleAndTheTemplate)
{
    LightParticles p(3);
    p.FlagAll();
    p.ps.hasLight.Set(1, false);
    p.ps.color[2] = ColorRGBA32(255, 0, 0, 51);
    m_Module.Prepare();
    Matrix4x4f space;
    space.SetTranslate(Vector3f(1, 2, 3));
    ParticleLightPlacement in;
    in.space = &space;
    Place(p, in);
    ASSERT_EQ(m_Module.pool.activeLights.size(), 2u) << "particle 1 carries no light";
    const SharedLightData& first = *m_Module.pool.activeLights[0];
    const SharedLightData& third = *m_Module.pool.activeLights[1];
    // A point template: translation only, in particle index order.
    EXPECT_EQ(first.m_LocalToWorld.GetPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(third.m_LocalToWorld.GetPosition(), Vector3f(3, 2, 3));
    EXPECT_EQ(first.m_LocalToWorld.GetAxisX(), Vector3f(1, 0, 0));
    EXPECT_EQ(first.m_WorldToLocal.MultiplyPoint3(Vector3f(3, 2, 3)), Vector3f(2, 0, 0));
    // Colour from the particle, alpha / 255 in the colour and the intensity.
    EXPECT_EQ(first.m_Color.r, 1.0f);
    EXPECT_FLOAT_EQ(third.m_Color.g, 0.0f);
    EXPECT_FLOAT_EQ(third.m_Color.a, 51.0f / 255.0f);
    EXPECT_FLOAT_EQ(third.m_Intensity, 2.0f * 51.0f / 255.0f);
    EXPECT_FLOAT_EQ(first.m_Range, 4.0f);
    EXPECT_EQ(first.m_Type, kLightPoint);

    // Colour off, intensity on: the template's colour, the particle's alpha.
    m_Module.color = false;
    Place(p);
    EXPECT_EQ(m_Module.pool.activeLights[1]->m_Color, m_Template.light->GetLightData().m_Color);
    EXPECT_FLOAT_EQ(m_Module.pool.activeLights[1]->m_Intensity, 2.0f * 51.0f / 255.0f);
    // A change of the template's intensity reaches every light at the next
    // update, whose preparation takes the light's settings afresh.
    m_Template.light->GetWritableLightData().m_Intensity = 3.0f;
    m_Module.intensity = false;
    m_Module.Prepare();
    Place(p);
    EXPECT_FLOAT_EQ(m_Module.pool.activeLights[1]->m_Intensity, 3.0f);
}

TEST_F(ParticleLightsTest, RangeBySizeAndEmitterScale)
{
    struct Case
    {
        const char* what;
        bool range;
        bool meshSizes;
        Vector3f scale;
        float expected;
    };
    const float nan = std::nanf("");
    const Case cases[] = {
        {"3D sizes (2, 8, 1), mesh mode: the cube root of 16", true, true, Vector3f(1, 1, 1), std::pow(16.0f, 0.33333334f) * 4.0f},
        {"3D sizes (2, 8, 1), other modes: the root of x y", true, false, Vector3f(1, 1, 1), 4.0f * 4.0f},
        {"range off: the template's", false, false, Vector3f(1, 1, 1), 4.0f},
        {"emitter scale (2, 4, 1): the cube root of 8", false, false, Vector3f(2, 4, 1), 2.0f * 4.0f},
        {"a zero scale gives 1e-5, not 0", false, false, Vector3f(0, 1, 1), 1e-5f * 4.0f},
        {"a NaN scale gives 1e-5", false, false, Vector3f(nan, 1, 1), 1e-5f * 4.0f},
    };
    LightParticles p(1);
    p.FlagAll();
    p.ps.Enable3DSize();
    p.ps.startSize[0][0] = 2.0f;
    p.ps.startSize[1][0] = 8.0f;
    p.ps.startSize[2][0] = 1.0f;
    m_Module.Prepare();
    for (const Case& c : cases)
    {
        m_Module.range = c.range;
        ParticleLightPlacement in;
        in.meshSizes = c.meshSizes;
        in.emitterScale = c.scale;
        Place(p, in);
        ASSERT_EQ(m_Module.pool.activeLights.size(), 1u) << c.what;
        EXPECT_FLOAT_EQ(m_Module.pool.activeLights[0]->m_Range, c.expected) << c.what;
    }
}

TEST_F(ParticleLightsTest, OrientedLightsLookAlongTheMotion)
{
    m_Template.light->GetWritableLightData().m_Type = kLightSpot;
    LightParticles p(2);
    p.FlagAll();
    p.ps.velocity[1][1] = 3.0f;  // straight up: the up vector (0, 1, 0) fails
    m_Module.Prepare();
    // Particles in a frame turned a quarter about y: +x becomes -z.
    Matrix4x4f space;
    space.SetTR(Vector3f(0, 0, 0), Quaternionf(0.0f, 0.7071068f, 0.0f, 0.7071068f));
    ParticleLightPlacement in;
    in.space = &space;
    Place(p, in);
    ASSERT_EQ(m_Module.pool.activeLights.size(), 2u);
    const Vector3f atRest = m_Module.pool.activeLights[0]->m_LocalToWorld.GetAxisZ();
    EXPECT_NEAR(atRest.x, 0.0f, 1e-6f);
    EXPECT_NEAR(atRest.z, -1.0f, 1e-6f);
    const Vector3f rising = m_Module.pool.activeLights[1]->m_LocalToWorld.GetAxisZ();
    EXPECT_NEAR(rising.y, 1.0f, 1e-6f);
    EXPECT_EQ(m_Module.pool.activeLights[1]->m_Type, kLightSpot);
}

TEST_F(ParticleLightsTest, CullingExaminesOnlyTheFirstMaxLights)
{
    // 30 lit particles at x = 0..29; particle 3 lies outside the view.
    LightParticles p(30);
    p.FlagAll();
    p.ps.position[0][3] = -50.0f;
    m_Module.Prepare();
    Place(p);
    ASSERT_EQ(m_Module.pool.activeLights.size(), 30u);
    struct Case
    {
        int32_t maxLights;
        int type;
        uint64_t offered;
    };
    // 20: the first 20 are examined and the culled one still counts.
    const Case cases[] = {{20, kLightPoint, 19}, {0, kLightPoint, 0}, {40, kLightPoint, 29}, {20, kLightSpot, 0}};
    for (const Case& c : cases)
    {
        m_Module.maxLights = c.maxLights;
        VisibleLights out;
        EXPECT_EQ(Offer(out, c.type), c.offered) << "maxLights " << c.maxLights << " type " << c.type;
        ASSERT_EQ(out.lights.size(), c.offered);
        for (size_t k = 0; k < out.lights.size(); ++k)
        {
            EXPECT_EQ(out.lights[k].lightData->GetRefCount(), 2) << "the list holds its own reference";
            EXPECT_FLOAT_EQ(out.lights[k].sphereRadius, 4.0f);
        }
        if (c.offered == 19)
        {
            EXPECT_EQ(out.lights[3].position, Vector3f(4, 0, 0));
        }
    }
    // A template too dim for any camera offers nothing.
    m_Template.light->GetWritableLightData().m_Intensity = 0.0005f;
    m_Module.Prepare();
    VisibleLights dim;
    EXPECT_EQ(Offer(dim), 0u);
    // No flagged particle: the update leaves nothing to offer.
    LightParticles none(4);
    m_Template.light->GetWritableLightData().m_Intensity = 2.0f;
    m_Module.Prepare();
    m_Module.Update(none.ps, ParticleLightPlacement(), 0, 4);
    VisibleLights empty;
    EXPECT_TRUE(m_Module.pool.activeLights.empty());
    EXPECT_EQ(Offer(empty), 0u);
}

TEST_F(ParticleLightsTest, AHeldRecordIsNeverReusedAndATemplateChangeEmptiesThePool)
{
    LightParticles p(2);
    p.FlagAll();
    m_Module.Prepare();
    Place(p);
    VisibleLights held;
    ASSERT_EQ(Offer(held), 2u);
    const std::vector<SharedLightData*> first = m_Module.pool.activeLights;
    // Both still held by the list: the next update makes new records.
    Place(p);
    for (SharedLightData* d : m_Module.pool.activeLights)
        EXPECT_TRUE(d != first[0] && d != first[1]);
    EXPECT_EQ(m_Module.pool.pendingLights.size(), 2u);
    // Once the list lets go they come back through the free list.
    held.Clear();
    Place(p);
    Place(p);
    EXPECT_EQ(m_Module.pool.activeLights.size() + m_Module.pool.freeLights.size() + m_Module.pool.pendingLights.size(), 4u)
        << "no record is made while one is free";

    // A reference to nothing: no lights, the pool kept.
    const int32_t id = m_Module.light.m_InstanceID;
    m_Module.light.m_InstanceID = 0;
    m_Module.Prepare();
    Place(p);
    EXPECT_TRUE(m_Module.pool.activeLights.empty());
    EXPECT_EQ(m_Module.pool.freeLights.size() + m_Module.pool.pendingLights.size(), 4u);
    // Another template empties it; Reset keeps the reference.
    lighttest::LightObject other = Make("other", kLightPoint);
    m_Module.light.m_InstanceID = other.light->GetInstanceID();
    m_Module.Prepare();
    EXPECT_TRUE(m_Module.pool.freeLights.empty() && m_Module.pool.pendingLights.empty());
    EXPECT_EQ(m_Module.pool.templateID, other.light->GetInstanceID());
    m_Module.Reset();
    EXPECT_EQ(m_Module.light.m_InstanceID, other.light->GetInstanceID());
    EXPECT_EQ(m_Module.pool.templateID, 0);
    m_Module.light.m_InstanceID = id;
}

TEST_F(ParticleLightsTest, ListsDroppedOnAnotherThreadReturnTheirRecords)
{
    LightParticles p(8);
    p.FlagAll();
    m_Module.Prepare();
    for (int frame = 0; frame < 50; ++frame)
    {
        Place(p);
        VisibleLights* culled = new VisibleLights();
        ASSERT_EQ(Offer(*culled), 8u);
        // The render side lets go of the frame's list while the next update
        // recycles.
        std::thread render([culled] { delete culled; });
        Place(p);
        render.join();
    }
    Place(p);
    Place(p);
    // Every record is the module's alone again: no more than two frames'.
    size_t total = m_Module.pool.activeLights.size() + m_Module.pool.freeLights.size() + m_Module.pool.pendingLights.size();
    EXPECT_LE(total, 24u);
    for (SharedLightData* d : m_Module.pool.freeLights)
        EXPECT_EQ(d->GetRefCount(), 1);
}
} // namespace
