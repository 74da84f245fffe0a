// The ridden model's motion effects over real particle systems, mesh
// renderers and a light: the throttle, the exhaust and spray emitters'
// values as the engine's modules hold them, the lights, and hiding the
// model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "game/actors/MotionEffects.h"
#include "game/camera/RenderFxSettings.h"
#include "game/character/Player.h"
#include "game/scene/RendererPropertyBlock.h"
#include "game/scene/SceneNode.h"
#include "game/scoring/ShaderPropertyIds.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Light.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Shader.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourTestSupport.h"
#include "tests/game/GameTestSupport.h"

namespace motioneffectstest
{
using namespace Game;
namespace Z = ZeruzEngine;

// Builds one MotionEffects component on a plain object, drives it by hand and reads the results
// back from the native particle modules, the light, the bars' rotations and the property blocks.
// UpdateParticles covers the throttle, exhaust and sprays, ApplyLights and UpdateLights cover the
// lights, and Hide with ResetPose covers visibility. Emitters, light, bars and renderers are
// assigned before the call that uses them, because SetUp leaves them unset. The tuning is a static
// shared by the whole process, so each test's changes to it are undone in TearDown.
class MotionEffectsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The emitters are made by their class, which the particle module's
        // assembly carries.
        MonoManager& scripts = GetMonoManager();
        const core::string module("ZeruzEngine.ParticleSystemModule.dll", kMemString);
        // The search keeps a module that is already listed from being added and loaded again.
        if (std::find(scripts.m_AssemblyNames.begin(), scripts.m_AssemblyNames.end(), module) == scripts.m_AssemblyNames.end())
        {
            // The name and its type go into both lists before AwakeFromLoad, so the two stay
            // equally long when the load reads them.
            scripts.m_AssemblyNames.push_back(module);
            scripts.m_AssemblyTypes.push_back(2);
            scripts.AwakeFromLoad(0);
        }
        m_Object = rt::New<Z::GameObject>(rt::NewString("Model"));
        m_Effects = m_Object->AddComponent<MotionEffects>();
        m_Player = rt::New<Player>();
        // s_Tuning is static: the spray test sets its divisor to 10 and then to 0, and without
        // this copy later tests would run with that 0.
        m_Saved = MotionEffects::s_Tuning;
    }
    void TearDown() override
    {
        MotionEffects::s_Tuning = m_Saved;
        m_Effects->m_hRenderers->Clear();
        // The fixture's references are dropped before the world is reset and the managed heap
        // collected, so the collection does not run with these fields still pointing at the test's
        // objects.
        m_Effects = nullptr;
        m_Object = nullptr;
        m_Player = nullptr;
        behaviourtest::ResetWorld();
        gametest::CollectManagedHeap();
    }
    // Every emitter sits on its own child object of the model, because the component turns
    // emitters through their transforms. The caller stores the returned array in the component's
    // field before the update under test.
    Ref<rt::Array<Ref<Z::ParticleSystem>>> Emitters(int32_t count, const char* name)
    {
        Ref<rt::Array<Ref<Z::ParticleSystem>>> list = rt::NewArray<Ref<Z::ParticleSystem>>(count);
        for (int32_t i = 0; i < count; ++i)
        {
            Ref<Z::GameObject> go = rt::New<Z::GameObject>(rt::NewString(name));
            go->get_transform()->SetParent(m_Object->get_transform());
            (*list)[i] = go->AddComponent<Z::ParticleSystem>();
        }
        return list;
    }
    // The leading :: picks the engine's own ParticleSystem, not the scripting class of the same
    // name. Reading the native modules shows what the engine was really given, not what a wrapper
    // remembers.
    static ::ParticleSystem* Native(Ref<Z::ParticleSystem> e) { return static_cast<::ParticleSystem*>(e->GetCachedPtr()); }
    static float Rate(Ref<Z::ParticleSystem> e) { return Native(e)->GetModules().m_EmissionModule.rateOverTime.GetScalar(); }
    static float Lifetime(Ref<Z::ParticleSystem> e) { return Native(e)->GetModules().m_InitialModule.startLifetime.GetScalar(); }

    Ref<Z::GameObject> m_Object;
    Ref<MotionEffects> m_Effects;
    Ref<Player> m_Player;
    MotionEffects::Tuning m_Saved;
};

TEST_F(MotionEffectsTest, TheThrottleMovesTwelvePerSecondAndStaysWithinZeroAndOne)
{
    EXPECT_EQ(m_Effects->GetThrottle(), 1.0f) << "a new component starts at full throttle";
    EXPECT_EQ(m_Effects->m_fEmissionFactor, 1.0f);
    m_Effects->m_fThrottle = 0.9f;
    // One frame of 1/60 s at 12 per second is a step of 0.2.
    m_Effects->UpdateParticles(m_Player, 1.0f / 60.0f);
    EXPECT_EQ(m_Effects->GetThrottle(), 1.0f) << "0.9 + 0.2, clamped";
    // The flag reverses the direction: the same 0.2 step now takes the throttle from 1 to 0.8.
    m_Player->m_bDriveFlag = true;
    m_Effects->UpdateParticles(m_Player, 1.0f / 60.0f);
    EXPECT_NEAR(m_Effects->GetThrottle(), 0.8f, 1e-6f);
    // Ten more steps could take away 2.0 in all, far more than the 0.8 left, so the lower clamp
    // must act.
    for (int32_t frame = 0; frame < 10; ++frame)
        m_Effects->UpdateParticles(m_Player, 1.0f / 60.0f);
    EXPECT_EQ(m_Effects->GetThrottle(), 0.0f) << "falls no lower than 0";
    m_Player->m_bDriveFlag = false;
    // 12 x 0.05 = 0.6 from rest, which shows that the step scales with the frame length and is not
    // a fixed amount per call.
    m_Effects->UpdateParticles(m_Player, 0.05f);
    EXPECT_NEAR(m_Effects->GetThrottle(), 0.6f, 1e-6f);
}

// The ride's own speeds, along the track and sideways (what the rider's
// trails follow), not the car's drive input, which a ride leaves at rest.
TEST_F(MotionEffectsTest, TheExhaustTakesTheRidersSpeedsAndItsHalfOfThePairedSetting)
{
    m_Effects->m_hMainEmitters = Emitters(3, "Exhaust");
    m_Effects->m_fEmissionFactor = 2.0f;
    m_Effects->m_fThrottle = 0.5f;
    m_Player->m_fForwardSpeed = 0.5f;
    m_Player->m_fSideSpeed = -0.4f;
    // The drive amount and the steering get values unlike the two speeds, so an exhaust that read
    // them by mistake would miss the rates expected below.
    m_Player->m_fDriveAmount = 0.9f;
    m_Player->m_fSteer = 0.8f;
    m_Player->m_fTurnAngle = 30.0f;
    m_Player->m_fFactorA = 1.5f;
    m_Player->m_fFactorB = 0.25f;
    Ref<SceneNode> root = rt::New<SceneNode>();
    root->m_hGameObject = rt::New<Z::GameObject>(rt::NewString("Root"));
    root->m_hTransform = root->m_hGameObject->get_transform();
    root->m_hTransform->set_rotation(Z::Quaternion::Euler(0.0f, 90.0f, 0.0f));
    m_Player->m_hRootNode = root;
    m_Effects->UpdateParticles(m_Player, 1.0f / 60.0f);
    // Throttle 0.5 + 0.2 = 0.7; no drive parameter, so no animator share.
    const float rate = 2.0f * 0.7f * 60.0f * 0.5f * (1.0f - 0.3f);
    // Emitters 0 and 1 take m_fFactorA and emitter 2 takes m_fFactorB. The common rate is 2 x 0.7
    // x 60 x 0.5 x 0.7 = 29.4, so the three rates are 44.1, 44.1 and 7.35.
    const float halves[3] = {1.5f, 1.5f, 0.25f};
    // The first emitter has a base speed of its own: -2 x 0.5 x 0.9 = -0.9 along z, against -2.5 x
    // 0.5 x 0.9 = -1.125 for the other two.
    const float bases[3] = {-2.0f, -2.5f, -2.5f};
    for (int32_t i = 0; i < 3; ++i)
    {
        Ref<Z::ParticleSystem> e = (*m_Effects->m_hMainEmitters)[i];
        EXPECT_NEAR(Rate(e), rate * halves[i], 1e-4f) << i;
        EXPECT_NEAR(Lifetime(e), 0.25f, 1e-6f) << i;
        EXPECT_NEAR(e->get_velocityOverLifetime().get_z().get_constant(), bases[i] * 0.5f * (1.0f - 0.1f), 1e-5f) << i;
        const Z::Vector3 euler = e->get_transform()->get_rotation().ToEulerAngles();  // radians
        EXPECT_NEAR(euler.y * 57.2957795f, 75.0f, 1e-3f) << i << ": the root's 90 less half the turn";
    }
}

TEST_F(MotionEffectsTest, TheSpraysFollowTheTurnPastAFifthOfItsDivisor)
{
    m_Effects->m_hSprayEmitters = Emitters(6, "Spray");
    MotionEffects::s_Tuning.turnDivisor = 10.0f;
    struct Case
    {
        float turn, k;
    };
    // k = (|turn / 10| - 0.2) / 0.8, clamped.
    const Case cases[] = {{0.0f, 0.0f}, {2.0f, 0.0f}, {-2.0f, 0.0f}, {6.0f, 0.5f}, {-6.0f, 0.5f}, {10.0f, 1.0f}, {25.0f, 1.0f}};
    for (const Case& c : cases)
    {
        m_Player->m_fTurnAngle = c.turn;
        m_Effects->UpdateParticles(m_Player, 1.0f / 60.0f);
        const Ref<rt::Array<Ref<Z::ParticleSystem>>>& s = m_Effects->m_hSprayEmitters;
        EXPECT_NEAR(Rate((*s)[0]), 500.0f * c.k, 1e-3f) << c.turn;
        EXPECT_NEAR(Rate((*s)[1]), 500.0f * c.k, 1e-3f) << c.turn;
        EXPECT_NEAR(Rate((*s)[2]), 200.0f * c.k, 1e-3f) << c.turn;
        EXPECT_NEAR(Rate((*s)[3]), 200.0f * c.k, 1e-3f) << c.turn;
        // The last two sprays are drawn at random between 7k and 13k, so only a range can be
        // checked: 3.5 to 6.5 at k = 0.5, and exactly 0 within the tolerance at k = 0.
        for (int32_t j = 4; j < 6; ++j)
        {
            EXPECT_GE(Rate((*s)[j]), 7.0f * c.k - 1e-4f) << c.turn << " " << j;
            EXPECT_LE(Rate((*s)[j]), 13.0f * c.k + 1e-4f) << c.turn << " " << j;
        }
    }
    // The small sprays draw a new rate every frame.
    m_Player->m_fTurnAngle = 10.0f;
    // With the turn held still, a rate drawn once and kept would leave a single value in the set.
    std::set<float> seen;
    for (int32_t frame = 0; frame < 20; ++frame)
    {
        m_Effects->UpdateParticles(m_Player, 1.0f / 60.0f);
        seen.insert(Rate((*m_Effects->m_hSprayEmitters)[5]));
    }
    EXPECT_GT(seen.size(), 1u);
    // A zero divisor sprays nothing rather than NaN.
    MotionEffects::s_Tuning.turnDivisor = 0.0f;
    // The turn is still 10 here. Dividing it by 0 would give infinity, which a clamp would turn
    // into the full 500, so an exact 0 needs the divisor to be checked first.
    m_Effects->UpdateParticles(m_Player, 1.0f / 60.0f);
    EXPECT_EQ(Rate((*m_Effects->m_hSprayEmitters)[0]), 0.0f);
}

TEST_F(MotionEffectsTest, HidingTwiceDoesNothingMoreUntilThePoseIsReset)
{
    Ref<Z::GameObject> a = rt::New<Z::GameObject>(rt::NewString("Hull"));
    Ref<Z::GameObject> b = rt::New<Z::GameObject>(rt::NewString("Fin"));
    m_Effects->m_hRenderers->Add(a->AddComponent<Z::MeshRenderer>());
    m_Effects->m_hRenderers->Add(b->AddComponent<Z::MeshRenderer>());
    m_Effects->m_hLight = m_Object->AddComponent<Z::Light>();
    m_Effects->m_hLight->set_intensity(2.0f);
    m_Effects->m_hMainEmitters = Emitters(1, "Exhaust");

    m_Effects->Hide();
    EXPECT_TRUE(m_Effects->IsHidden());
    EXPECT_FALSE(m_Effects->m_hRenderers->get_Item(0)->get_enabled());
    EXPECT_FALSE(m_Effects->m_hRenderers->get_Item(1)->get_enabled());
    EXPECT_EQ(m_Effects->m_hLight->get_intensity(), 0.0f);

    // Whatever changed since, a second hide leaves it.
    m_Effects->m_hRenderers->get_Item(1)->set_enabled(true);
    // Like the renderer switched on above, 1.5 is a marker: a hide that ran its work again would
    // set it to 0.
    m_Effects->m_hLight->set_intensity(1.5f);
    m_Effects->Hide();
    EXPECT_TRUE(m_Effects->m_hRenderers->get_Item(1)->get_enabled());
    EXPECT_EQ(m_Effects->m_hLight->get_intensity(), 1.5f);

    // The reset clears the hidden state, enables the renderers and has the emitter playing, after
    // which the next Hide does its full work again.
    m_Effects->ResetPose();
    EXPECT_FALSE(m_Effects->IsHidden());
    EXPECT_TRUE(m_Effects->m_hRenderers->get_Item(0)->get_enabled());
    EXPECT_TRUE(m_Effects->m_hRenderers->get_Item(1)->get_enabled());
    EXPECT_TRUE(Native((*m_Effects->m_hMainEmitters)[0])->IsPlaying());
    m_Effects->Hide();
    EXPECT_FALSE(m_Effects->m_hRenderers->get_Item(0)->get_enabled());
    EXPECT_EQ(m_Effects->m_hLight->get_intensity(), 0.0f);
}
TEST_F(MotionEffectsTest, TheLightsFollowTheLevelsIntensityAndLightValues)
{
    m_Effects->m_hLight = m_Object->AddComponent<Z::Light>();
    m_Effects->m_hBarA = rt::New<Z::GameObject>(rt::NewString("BarA"))->get_transform();
    m_Effects->m_hBarB = rt::New<Z::GameObject>(rt::NewString("BarB"))->get_transform();
    struct Case
    {
        float intensity, second, tilt, white, glow;
    };
    // Tilt -35 x Clamp01(2i); white Clamp01(i (1 - second)); glow Clamp01((1 - second) / 2).
    const Case cases[] = {{0.25f, 0.5f, -17.5f, 0.125f, 0.25f}, {0.8f, 0.0f, -35.0f, 0.8f, 0.5f}, {2.0f, -1.0f, -35.0f, 1.0f, 1.0f}};
    for (const Case& c : cases)
    {
        m_Effects->ApplyLights(c.intensity, Z::Color(1.0f, 0.5f, 0.25f, 1.0f), 0.3f, c.second, 0.7f);
        EXPECT_TRUE(m_Effects->IsSetUp()) << "set up on first use";
        EXPECT_EQ(m_Effects->m_hLight->get_intensity(), c.intensity);
        EXPECT_EQ(m_Effects->m_hLight->get_color().g, 0.5f);
        for (Ref<Z::Transform> bar : {m_Effects->m_hBarA, m_Effects->m_hBarB})
        {
            const Z::Quaternion want = Z::Quaternion::Euler(c.tilt, 0.0f, 0.0f), got = bar->get_localRotation();
            // A quaternion and its negative describe the same rotation, so the size of the dot
            // product is compared with 1 and not the components one by one.
            EXPECT_NEAR(std::fabs(want.x * got.x + want.y * got.y + want.z * got.z + want.w * got.w), 1.0f, 1e-5f) << c.intensity;
        }
        const Z::Color main = m_Effects->m_hMainBlock->GetColor(ShaderPropertyIds::Get(MotionEffects::kMainColourProperty));
        EXPECT_NEAR(main.r, c.white, 1e-6f) << c.intensity;
        EXPECT_NEAR(main.a, c.white, 1e-6f) << c.intensity;
        EXPECT_NEAR(m_Effects->m_hGlowBlock->m_hBlock->GetFloat(Z::Shader::PropertyToID(rt::NewString(MotionEffects::kGlowProperty))), c.glow, 1e-6f) << c.intensity;
        EXPECT_NEAR(m_Effects->m_hSecondLightBlock->m_hBlock->GetFloat(ShaderPropertyIds::Get(MotionEffects::kSecondTrackedProperty)), 0.7f, 1e-6f);
    }
}

// From the level's settings: its first slot's light and colour, the light
// groups' level and the shade; another slot's light changes nothing.
TEST_F(MotionEffectsTest, TheLevelsSettingsGiveTheLightsTheFirstSlotsLightAndTheModelsTwoValues)
{
    m_Effects->m_hLight = m_Object->AddComponent<Z::Light>();
    Ref<Z::GameObject> holder = rt::New<Z::GameObject>(rt::NewString("Settings"));
    Ref<RenderFxSettings> settings = holder->AddComponent<RenderFxSettings>();
    settings->m_fLightIntensity0 = 0.4f;
    settings->m_lightColor0 = Z::Color(1.0f, 0.5f, 0.0f, 1.0f);
    settings->m_fLightIntensity1 = 3.0f;
    settings->m_fModelLight = 0.6f;
    settings->m_fModelShade = 0.25f;
    // The shade of 0.25 takes the place of the second value in ApplyLights: white is 0.4 x (1 -
    // 0.25) = 0.3 and glow is 0.75 / 2 = 0.375. The intensity of 3 in slot 1 would show at once if
    // it were mixed in.
    m_Effects->UpdateLights(settings, 0.7f);
    EXPECT_NEAR(m_Effects->m_hLight->get_intensity(), 0.4f, 1e-6f);
    EXPECT_EQ(m_Effects->m_hLight->get_color().g, 0.5f);
    EXPECT_NEAR(m_Effects->m_hMainBlock->GetColor(ShaderPropertyIds::Get(MotionEffects::kMainColourProperty)).r, 0.4f * 0.75f, 1e-6f);
    EXPECT_NEAR(m_Effects->m_hGlowBlock->m_hBlock->GetFloat(Z::Shader::PropertyToID(rt::NewString(MotionEffects::kGlowProperty))), 0.375f, 1e-6f);
    // The model light of 0.6 goes to both light blocks under the same property.
    EXPECT_NEAR(m_Effects->m_hFirstLightBlock->m_hBlock->GetFloat(ShaderPropertyIds::Get(MotionEffects::kLightValueProperty)), 0.6f, 1e-6f);
    EXPECT_NEAR(m_Effects->m_hSecondLightBlock->m_hBlock->GetFloat(ShaderPropertyIds::Get(MotionEffects::kLightValueProperty)), 0.6f, 1e-6f);
    // A fresh component's: slot 0's light 1 and white, neither value.
    Ref<RenderFxSettings> fresh = holder->AddComponent<RenderFxSettings>();
    m_Effects->UpdateLights(fresh, 0.0f);
    EXPECT_EQ(m_Effects->m_hLight->get_intensity(), 1.0f);
    EXPECT_NEAR(m_Effects->m_hGlowBlock->m_hBlock->GetFloat(Z::Shader::PropertyToID(rt::NewString(MotionEffects::kGlowProperty))), 0.5f, 1e-6f);
}
}  // namespace motioneffectstest
