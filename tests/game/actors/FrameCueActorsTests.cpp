// The frame cue actors, the ramp reveal and the light colour cycle over a
// session with players 0 to 5 (rigs with their effect, animators with a
// compiled controller), a runner whose level time the tests set, real
// renderers, particle systems and a light.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "game/actors/FrameCueActors.h"
#include "game/actors/LevelLightCycle.h"
#include "game/actors/RampRevealActor.h"
#include "game/character/CharacterFx.h"
#include "game/character/CharacterParts.h"
#include "game/character/Player.h"
#include "game/flow/FrameTime.h"
#include "game/flow/GameFlowController.h"
#include "game/flow/LevelRunner.h"
#include "game/scene/Curves.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Light.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourTestSupport.h"
#include "tests/game/GameTestSupport.h"
#include "tests/game/actors/ActorSessionFixture.h"
#include "tests/game/actors/ActorTestControllers.h"
#include "tests/game/flow/NullDevice.h"
#include "tools/databuilder/ControllerAssets.h"

namespace glyphtest
{
// Declared by hand and returns the engine's native object, not a managed one; the reveal fixture
// has to wrap it before a renderer can take it.
Object* NewNativeMaterial();
}

namespace framecuetest
{
using namespace Game;
namespace Z = ZeruzEngine;

struct CueSession : GameFlowController
{
    // Empty on purpose of the tests' own runner: registering a level runner has no effect on this
    // session.
    void RegisterLevelRunner(Ref<LevelRunner>) override {}
    ZERUZ_CLASS(CueSession, GameFlowController, "Game.dll", "FrameCueTests", "CueSession") {}
};

// Inside this namespace the plain name Object now means this function, so the native class has to
// be written ::Object, as in the helper below.
Ref<Z::GameObject> Object(const char* name)
{
    return rt::New<Z::GameObject>(rt::NewString(name));
}

// The particle system's scripting class is not loaded in this world, so
// the native component gets its wrapper by hand.
Ref<Z::ParticleSystem> ParticlesOn(Ref<Z::GameObject> go)
{
    std::string error;
    ::Object* native = AddComponentByName(*static_cast<::GameObject*>(go->m_CachedPtr), "ParticleSystem", &error);
    // ASSERT_NE can't be used here, since it returns without a value and this function returns a
    // wrapper. The error text from the native call is printed with the failure.
    EXPECT_NE(native, nullptr) << error;
    Ref<Z::ParticleSystem> wrapper = rt::New<Z::ParticleSystem>();
    // Ties the new wrapper to the native component. Until this line the wrapper has nothing behind
    // it, and Native() further down reads exactly this pointer.
    SetCachedPtrOnScriptingWrapper(static_cast<System::Object*>(wrapper.Get()), native);
    return wrapper;
}

// Level time in seconds for a frame at 60 frames a second: At(75) is 1.25. The tests state their
// times as frames and convert them here.
float At(int32_t frame)
{
    return FrameTime::ToSeconds(frame);
}

class FrameCues : public actortest::ActorSessionFixture<CueSession>
{
protected:
    // Six players, although the cues on loop volume concern the first four, so the tests can also
    // see that players 4 and 5 are left alone or, for the layer reset, are the ones changed.
    static constexpr int32_t kCharacters = 6;
    void SetUp() override
    {
        // The base set-up comes first, as AddCharacter below works on what it prepares.
        ActorSessionFixture::SetUp();
        for (int32_t i = 0; i < kCharacters; ++i)
        {
            // Slot 0 is a Player, the others are plain characters. The explicit Ref<Character>
            // gives both arms of the conditional one type.
            Ref<Character> c = i == 0 ? Ref<Character>(rt::New<Player>()) : rt::New<Character>();
            Ref<Z::GameObject> rig = Object("Rig");
            Ref<CharacterRig> r = rig->AddComponent<CharacterRig>();
            r->m_hFx = rig->AddComponent<CharacterFx>();
            r->m_hFx->m_hRig = r;
            // Starts true so that a test can see the effect cue switch it off.
            r->m_hFx->m_bDriveEffectFloat = true;
            r->m_hFx->Init(i, nullptr);
            c->SetRig(r);
            // 0.5 is neither of the volumes the cues set on a restart, 0 and 1, so a player that
            // still reads 0.5 was not touched.
            c->SetRigLoopVolume(0.5f);
            AddCharacter(i, c);
        }
    }
    float Loop(int32_t i) { return m_Characters[static_cast<size_t>(i)]->m_fRigLoopVolume; }
    Ref<CharacterFx> Fx() { return m_Characters[0]->GetRig()->m_hFx; }
};

TEST_F(FrameCues, LoopCueMutesBefore420AndUnmutesAllFourOnce)
{
    Ref<LoopCueActor> a = Actor<LoopCueActor>();
    // A restart before frame 420 mutes at once; no update is needed for it.
    SeekTo(a, 419);
    for (int32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(Loop(i), 0.0f) << i;
    }
    EXPECT_EQ(Loop(4), 0.5f) << "only players 0 to 3 are cued";
    EXPECT_TRUE(a->m_bLoopsMuted);
    EXPECT_FALSE(a->m_bLateState) << "the early state";
    a->Tick(FrameTime::kFrameLength, At(419));
    EXPECT_EQ(Loop(0), 0.0f);
    // 420 itself already counts as unmuted, and the volume goes to 1, not back to the 0.5 the
    // players had before the cue.
    a->Tick(FrameTime::kFrameLength, At(420));
    for (int32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(Loop(i), 1.0f) << i;
    }
    EXPECT_FALSE(a->m_bLoopsMuted);
    // Once: a volume lowered afterwards is not raised again.
    m_Characters[2]->SetRigLoopVolume(0.25f);
    // The unmuting depends on m_bLoopsMuted, which frame 420 cleared, so this update leaves player
    // 2 at 0.25.
    a->Tick(FrameTime::kFrameLength, At(421));
    EXPECT_EQ(Loop(2), 0.25f);
    // A level time half a frame short of 420 rounds to it.
    SeekTo(a, 0);
    // This is 419.6 frames. Rounding gives 420 and unmutes; cutting off the fraction would give
    // 419 and leave the loops at 0.
    a->Tick(FrameTime::kFrameLength, At(420) - 0.4f * FrameTime::kFrameLength);
    EXPECT_EQ(Loop(3), 1.0f);
}

TEST_F(FrameCues, LoopCueLateStateAndQuietPlayerZero)
{
    struct Case
    {
        int32_t frame;
        bool late;
        float player0;
    };
    // After 2400 the late state; after 3340 player 0 is also silent.
    const Case cases[] = {{2400, false, 1.0f}, {2401, true, 1.0f}, {3340, true, 1.0f}, {3341, true, 0.0f}};
    for (const Case& c : cases)
    {
        // A new actor for each case, with no update after the seek, so the state seen comes from
        // the restart alone.
        Ref<LoopCueActor> a = Actor<LoopCueActor>();
        SeekTo(a, c.frame);
        EXPECT_EQ(a->m_bLateState, c.late) << c.frame;
        EXPECT_EQ(Loop(0), c.player0) << c.frame;
        EXPECT_EQ(Loop(1), 1.0f) << c.frame;
    }
    // From an early restart the update switches to the late state at 2401
    // and silences player 0 on every frame after 3340.
    Ref<LoopCueActor> a = Actor<LoopCueActor>();
    SeekTo(a, 2000);
    a->Tick(FrameTime::kFrameLength, At(2400));
    EXPECT_FALSE(a->m_bLateState);
    a->Tick(FrameTime::kFrameLength, At(2401));
    EXPECT_TRUE(a->m_bLateState);
    for (int32_t f : {3341, 3342})
    {
        // The volume is raised again before both frames. Reading 0 at 3342 as well shows that the
        // update writes it each time, unlike the unmuting at 420, which happens once.
        m_Characters[0]->SetRigLoopVolume(1.0f);
        a->Tick(FrameTime::kFrameLength, At(f));
        EXPECT_EQ(Loop(0), 0.0f) << f;
    }
}

TEST_F(FrameCues, FxCueStartsTheEffectOnlyInRunsThatBeganBefore1256)
{
    struct Case
    {
        int32_t restart;
        int32_t firstTick;
        bool starts;
    };
    // The effect starts on the first update at or after frame 1220, provided the run began before
    // 1256. A restart at 1255 is past 1220 yet still starts it on its first update; a restart at
    // 1256 marks it as skipped, and frame 1260 does not start it.
    const Case cases[] = {{0, 1219, false}, {0, 1220, true}, {1255, 1255, true}, {1256, 1260, false}, {3000, 3000, false}};
    for (const Case& c : cases)
    {
        Ref<FxCueActor> a = Actor<FxCueActor>();
        // The effect belongs to player 0's rig and outlives the actor of each case, so the fields
        // an earlier case changed are put back before the seek.
        Fx()->m_iTarget = 0;
        Fx()->m_bResetThisFrame = false;
        Fx()->m_bDriveEffectFloat = true;
        SeekTo(a, c.restart);
        const bool skipped = c.restart >= 1256;
        EXPECT_EQ(a->m_bFxSkipped, skipped) << c.restart;
        // A late restart puts the effect back to its initial state.
        EXPECT_EQ(Fx()->m_bResetThisFrame, skipped) << c.restart;
        Fx()->m_bResetThisFrame = false;
        // With the speed at 0, any other value after the update shows that the effect's fade was
        // begun by that update and not by the seek.
        Fx()->m_fFadeSpeed = 0.0f;
        a->Tick(FrameTime::kFrameLength, At(c.firstTick));
        EXPECT_EQ(a->m_bFxStarted, c.starts) << c.restart << " " << c.firstTick;
        EXPECT_EQ(Fx()->m_fFadeSpeed != 0.0f, c.starts) << "Begin ran: " << c.restart << " " << c.firstTick;
        if (c.starts)
        {
            EXPECT_FALSE(Fx()->m_bDriveEffectFloat) << "only the rig's layer fades";
            // The effect starts with a 0.6 s fade.
            EXPECT_FLOAT_EQ(Fx()->m_fFadeSpeed, Fx()->FadeSpeedFor(0.6f));
        }
    }
}

TEST_F(FrameCues, FxCueFadesPlayerZerosLoopsOver4400To4430)
{
    Ref<FxCueActor> a = Actor<FxCueActor>();
    SeekTo(a, 0);
    // A restart at 0 sets player 0 to full volume and player 1 to silence.
    EXPECT_EQ(Loop(0), 1.0f);
    EXPECT_EQ(Loop(1), 0.0f);
    struct Case
    {
        int32_t frame;
        float want;
    };
    // 0.5 stands for a value the update leaves alone.
    const Case cases[] = {{4399, 0.5f}, {4400, 1.0f}, {4415, 0.5f}, {4424, 0.2f}, {4430, 0.0f}, {4431, 0.5f}};
    for (const Case& c : cases)
    {
        m_Characters[0]->SetRigLoopVolume(0.5f);
        a->Tick(FrameTime::kFrameLength, At(c.frame));
        EXPECT_NEAR(Loop(0), c.want, 1e-6f) << c.frame;
    }
    // A restart does not work out the fade: up to and including 4430 it sets full volume, from
    // 4431 on silence. An update at 4430 would have given 0.
    SeekTo(a, 4430);
    EXPECT_EQ(Loop(0), 1.0f);
    SeekTo(a, 4431);
    EXPECT_EQ(Loop(0), 0.0f);
    a->Tick(FrameTime::kFrameLength, At(4432));
    EXPECT_EQ(Loop(0), 0.0f) << "the update leaves the restart's volume";
}

TEST_F(FrameCues, EmptyPlayerSlotsArePassedOver)
{
    // Slot 1 is one that the loop cue and the effect cue both address, and slot 5 is one that the
    // layer reset addresses, so each of the three actors meets an empty slot.
    m_Session->SetExtraCharacter(1, nullptr);
    m_Session->SetExtraCharacter(5, nullptr);
    Ref<LoopCueActor> loop = Actor<LoopCueActor>();
    SeekTo(loop, 500);
    loop->Tick(FrameTime::kFrameLength, At(500));
    // The calls here also run on rigs for which this fixture sets no animator, so the layer
    // weights have to cope with that as well.
    loop->TickLate(FrameTime::kFrameLength, At(500));
    EXPECT_EQ(Loop(2), 1.0f);
    Ref<FxCueActor> fx = Actor<FxCueActor>();
    SeekTo(fx, 0);
    fx->OnSeekCompleted();
    Ref<RigLayerResetActor> reset = Actor<RigLayerResetActor>();
    SeekTo(reset, 0);
    EXPECT_EQ(Loop(0), 1.0f);
}

// A quad whose material the reveal copies, with two renderers under the
// target, and a ramp from black to red to white over three pixels.
class RampReveal : public FrameCues
{
protected:
    void SetUp() override
    {
        FrameCues::SetUp();
        m_Target = Object("Target");
        for (const char* name : {"A", "B"})
        {
            Ref<Z::GameObject> child = Object(name);
            // The renderers hang below the target and not on it, so the actor has to search the
            // children to find them.
            child->get_transform()->SetParent(m_Target->get_transform());
            Ref<Z::MeshRenderer> r = child->AddComponent<Z::MeshRenderer>();
            // Each renderer gets a native material of its own, wrapped for the managed side. That
            // they share one after Init is therefore the actor's doing.
            r->set_sharedMaterial(rt::FromObject<Z::Material>(static_cast<System::Object*>(GetOrCreateScriptingWrapper(glyphtest::NewNativeMaterial()))));
        }
        Ref<CurveRGBA> ramp = rt::New<CurveRGBA>();
        Ref<rt::Array<Z::Color>> colours = rt::NewArray<Z::Color>(3);
        colours->data()[0] = Z::Color(0.0f, 0.0f, 0.0f, 1.0f);
        colours->data()[1] = Z::Color(1.0f, 0.0f, 0.0f, 1.0f);
        colours->data()[2] = Z::Color(1.0f, 1.0f, 1.0f, 1.0f);
        // 0.5 is the distance between keys, which puts black at 0, red at 0.5 and white at 1.
        ramp->SetFromColors(colours, 0.5f);
        m_Ramp = ramp;
    }
    void TearDown() override
    {
        // The fixture's own references are dropped before the base tear-down ends the session.
        m_Target = nullptr;
        m_Ramp = nullptr;
        FrameCues::TearDown();
    }
    // Makes an actor whose ramp runs from frame 240 to 300. The fields must be filled before Init,
    // which gathers the renderers under the target and copies their material; a test that wants
    // another target has to set m_Target before calling this.
    Ref<RampRevealActor> Reveal(bool particles)
    {
        Ref<RampRevealActor> a = Object("Reveal")->AddComponent<RampRevealActor>();
        a->m_hTarget = m_Target;
        a->m_hRampColours = m_Ramp;
        a->m_iRampStartFrame = 240;
        a->m_iRampFrames = 60;
        if (particles)
        {
            a->m_hParticles = ParticlesOn(Object("Particles"));
            a->m_hEmissionCurve = rt::New<Z::AnimationCurve>();
            // Emission factor = frame / 100.
            a->m_hEmissionCurve->AddKey(Z::Keyframe(0.0f, 0.0f, 0.01f, 0.01f));
            // Both keys have slope 0.01, equal to the rise of 10 over 1000 frames, so the curve
            // between them is a straight line.
            a->m_hEmissionCurve->AddKey(Z::Keyframe(1000.0f, 10.0f, 0.01f, 0.01f));
        }
        a->Init(m_Runner);
        return a;
    }
    // Gives the native component behind the wrapper, so the emission rates are read where the
    // engine keeps them.
    static ::ParticleSystem* Native(Ref<Z::ParticleSystem> p) { return static_cast<::ParticleSystem*>(p->GetCachedPtr()); }
    // Counts the enabled renderers: 0 is fully hidden, and 2 is fully shown for the usual target.
    int32_t Enabled(Ref<RampRevealActor> a)
    {
        int32_t n = 0;
        for (int32_t i = 0; i < a->m_hRenderers->get_Length(); ++i)
            n += a->m_hRenderers->data()[i]->get_enabled() ? 1 : 0;
        return n;
    }
    Ref<Z::GameObject> m_Target;
    Ref<CurveRGBA> m_Ramp;
};

TEST_F(RampReveal, RenderersAppearAtFrame199AndShareOneCopiedMaterial)
{
    Ref<RampRevealActor> a = Reveal(false);
    ASSERT_EQ(a->m_hRenderers->get_Length(), 2);
    Ref<Z::Material> copy = a->m_hMaterial;
    ASSERT_TRUE(copy);
    for (int32_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(a->m_hRenderers->data()[i]->get_sharedMaterial().Get(), copy.Get()) << i;
    }
    // Init alone hides the renderers, before any seek or update.
    EXPECT_EQ(Enabled(a), 0);
    a->OnSeek();
    a->Tick(FrameTime::kFrameLength, At(198));
    EXPECT_EQ(Enabled(a), 0);
    EXPECT_FALSE(a->m_bShown);
    // The show frame, 199, does not depend on the ramp's start at 240, so the object stands in the
    // first ramp colour for a while.
    a->Tick(FrameTime::kFrameLength, At(199));
    EXPECT_EQ(Enabled(a), 2);
    EXPECT_TRUE(a->m_bShown);
    // Before the ramp starts its position is 0: black.
    EXPECT_EQ(copy->GetColor(rt::NewString(RampRevealActor::kColourProperty)), Z::Color(0.0f, 0.0f, 0.0f, 1.0f));
    // A restart hides them again until the show frame comes round.
    a->OnSeek();
    EXPECT_EQ(Enabled(a), 0);
    a->Tick(FrameTime::kFrameLength, At(150));
    EXPECT_EQ(Enabled(a), 0);
}

TEST_F(RampReveal, TheRampPositionRunsPastOneUnclamped)
{
    Ref<RampRevealActor> a = Reveal(false);
    a->OnSeek();
    struct Case
    {
        int32_t frame;
        float position;
    };
    // The position is (frame - 240) / 60, held at 0 from below but not at 1 from above: 230 gives
    // 0 and 330 gives 90 / 60 = 1.5.
    const Case cases[] = {{230, 0.0f}, {240, 0.0f}, {270, 0.5f}, {300, 1.0f}, {330, 1.5f}};
    for (const Case& c : cases)
    {
        EXPECT_NEAR(a->RampPosition(At(c.frame)), c.position, 1e-5f) << c.frame;
    }
    // A quarter of the ramp, then half way its middle key: red.
    a->Tick(FrameTime::kFrameLength, At(255));
    const Z::Color quarter = a->m_hMaterial->GetColor(rt::NewString(RampRevealActor::kColourProperty));
    EXPECT_EQ(quarter, m_Ramp->Evaluate(0.25f));
    a->Tick(FrameTime::kFrameLength, At(270));
    const Z::Color mid = a->m_hMaterial->GetColor(rt::NewString(RampRevealActor::kColourProperty));
    EXPECT_NEAR(mid.r, 1.0f, 1e-4f);
    EXPECT_NEAR(mid.g, 0.0f, 1e-4f);
    // At 1.5 the curves are asked beyond their last key.
    a->Tick(FrameTime::kFrameLength, At(330));
    // The colour is compared with the ramp's own answer at 1.5, so the test fixes that the
    // position is passed on unclamped, not what the curves return there.
    EXPECT_EQ(a->m_hMaterial->GetColor(rt::NewString(RampRevealActor::kColourProperty)), m_Ramp->Evaluate(1.5f));
}

TEST_F(RampReveal, EmissionFollowsTheLevelFrameBeforeTheShowFrameToo)
{
    Ref<RampRevealActor> a = Reveal(true);
    ::ParticleSystem* p = Native(a->m_hParticles);
    // Frame 100 lies before the show frame, so the renderers are still hidden while the particles
    // already emit.
    a->Tick(FrameTime::kFrameLength, At(100));
    const float e = a->m_hEmissionCurve->Evaluate(100.0f);
    EXPECT_NEAR(e, 1.0f, 1e-3f);
    // The factor from the curve scales two fixed rates, 12 over time and 6 over distance. At frame
    // 100 the factor is about 1, which gives about 12 and 6.
    EXPECT_FLOAT_EQ(p->GetModules().m_EmissionModule.rateOverTime.GetScalar(), 12.0f * e);
    EXPECT_FLOAT_EQ(p->GetModules().m_EmissionModule.rateOverDistance.GetScalar(), 6.0f * e);
    EXPECT_FALSE(a->m_bShown);
    a->OnSeek();
    // A seek sets both rates to 0, and they stay there until the next update works them out anew.
    EXPECT_EQ(p->GetModules().m_EmissionModule.rateOverTime.GetScalar(), 0.0f);
    EXPECT_EQ(p->GetModules().m_EmissionModule.rateOverDistance.GetScalar(), 0.0f);
}

TEST_F(RampReveal, ATargetWithoutRenderersLeavesTheActorIdle)
{
    // Replaced before Reveal(), which hands m_Target to the actor.
    m_Target = Object("Empty");
    Ref<RampRevealActor> a = Reveal(true);
    EXPECT_FALSE(a->m_hMaterial);
    a->OnSeek();
    a->Tick(FrameTime::kFrameLength, At(300));
    EXPECT_FALSE(a->m_bShown);
    // Without renderers nothing is shown or coloured, yet the emission still follows the frame: at
    // 300 the factor is 3 and the rate about 12 * 3 = 36.
    EXPECT_GT(Native(a->m_hParticles)->GetModules().m_EmissionModule.rateOverTime.GetScalar(), 0.0f);
}

// A light of colour (0.5, 1, 1) tinted by a ramp of red then blue.
class LightCycle : public FrameCues
{
protected:
    // Builds a light and its cycle on one object, with the window given in frames. The light's
    // colour must be set before Setup(), which takes it as the base colour that the tint starts
    // from and returns to.
    Ref<LevelLightCycle> Cycle(int32_t start, int32_t end)
    {
        Ref<Z::GameObject> go = Object("Light");
        m_Light = go->AddComponent<Z::Light>();
        m_Light->set_color(Z::Color(0.5f, 1.0f, 1.0f, 1.0f));
        Ref<LevelLightCycle> c = go->AddComponent<LevelLightCycle>();
        // Setup() goes no further without a ramp texture, so one is supplied although its pixels
        // are not filled. The colours used come from the curves assigned below.
        c->m_hRamp = rt::New<Z::Texture2D>(2, 1, 4, false);
        Ref<CurveRGBA> ramp = rt::New<CurveRGBA>();
        Ref<rt::Array<Z::Color>> colours = rt::NewArray<Z::Color>(2);
        colours->data()[0] = Z::Color(1.0f, 0.0f, 0.0f, 1.0f);
        colours->data()[1] = Z::Color(0.0f, 0.0f, 1.0f, 1.0f);
        // A key distance of 1 puts red at phase 0 and blue at phase 1.
        ramp->SetFromColors(colours, 1.0f);
        c->m_hRampColors = ramp;
        // The phase advances by dt / 2, so a full pass through the ramp takes two seconds.
        c->m_fPeriod = 2.0f;
        c->m_iStartFrame = start;
        c->m_iEndFrame = end;
        c->Setup();
        return c;
    }
    void TearDown() override
    {
        m_Light = nullptr;
        FrameCues::TearDown();
    }
    Ref<Z::Light> m_Light;
};

TEST_F(LightCycle, FadesInTintsAndFadesOutWithinItsWindow)
{
    Ref<LevelLightCycle> c = Cycle(60, 600);
    EXPECT_EQ(c->m_cBaseColor, Z::Color(0.5f, 1.0f, 1.0f, 1.0f));
    // Before the window: the light's own colour.
    c->Step(0.5f, At(30));
    EXPECT_EQ(m_Light->get_color(), Z::Color(0.5f, 1.0f, 1.0f, 1.0f));
    // Time outside the window does not count: the step of 0.5 s left the phase at 0.
    EXPECT_EQ(c->m_fPhase, 0.0f);
    // A quarter second in: fade 0.5, phase 0.25 (ramp colour (0.75, 0, 0.25)).
    c->Step(0.5f, At(75));
    EXPECT_NEAR(c->m_fPhase, 0.25f, 1e-5f);
    const Z::Color ramp = c->m_hRampColors->Evaluate(c->m_fPhase);
    const Z::Color base(0.5f, 1.0f, 1.0f, 1.0f);
    const Z::Color want = Z::Color::Lerp(base, base * ramp, 0.5f);
    EXPECT_NEAR(m_Light->get_color().r, want.r, 1e-5f);
    EXPECT_NEAR(m_Light->get_color().g, want.g, 1e-5f);
    EXPECT_NEAR(m_Light->get_color().b, want.b, 1e-5f);
    // dt 0 keeps the colour fixed.
    const Z::Color held = m_Light->get_color();
    // With dt 0 the phase stands still, and the same level time gives the same fade, so the colour
    // has to match exactly.
    c->Step(0.0f, At(75));
    EXPECT_EQ(m_Light->get_color(), held);
    // The phase wraps: 0.25 + 1.5 / 2 = 1.0 -> 0.
    c->Step(1.5f, At(300));
    EXPECT_NEAR(c->m_fPhase, 0.0f, 1e-5f);
    EXPECT_NEAR(m_Light->get_color().r, 0.5f, 1e-4f) << "full tint by red keeps red";
    EXPECT_NEAR(m_Light->get_color().g, 0.0f, 1e-4f);
    // Within the last half second the fade is 2 (end - t): at end - 0.1, 0.2.
    c->Step(0.0f, At(600) - 0.1f);
    const Z::Color fading = m_Light->get_color();
    EXPECT_NEAR(fading.g, 1.0f - 0.2f, 1e-4f);
    // After the window the base colour comes back.
    c->Step(0.0f, At(601));
    EXPECT_EQ(m_Light->get_color(), base);
}

TEST_F(LightCycle, WindowEndsAreClampedAndAReversedWindowIsEmpty)
{
    Ref<LevelLightCycle> c = Cycle(0, 40000);
    // The end is limited to frame 28800 before it is turned into seconds, so 40000 gives the same
    // end as 28800.
    EXPECT_EQ(c->m_fEnd, FrameTime::ToSeconds(28800));
    EXPECT_EQ(c->m_fStart, 0.0f);
    // End before start: an empty window reads neither the colour nor the
    // ramp.
    Ref<LevelLightCycle> empty = Object("Empty")->AddComponent<LevelLightCycle>();
    Ref<Z::Light> light = empty->get_gameObject()->AddComponent<Z::Light>();
    light->set_color(Z::Color(0.2f, 0.2f, 0.2f, 1.0f));
    empty->m_hRamp = rt::New<Z::Texture2D>(2, 1, 4, false);
    empty->m_iStartFrame = 600;
    // The end lies before the start. Setup() makes both times equal instead of leaving a negative
    // span.
    empty->m_iEndFrame = 60;
    empty->Setup();
    EXPECT_EQ(empty->m_fStart, empty->m_fEnd);
    // The base colour still has its white default although the light is dark grey, which shows
    // that Setup() did not read the light's colour.
    EXPECT_EQ(empty->m_cBaseColor, Z::Color(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_FALSE(empty->m_hRampColors);
    empty->Step(0.1f, At(600));
    // Step() must not write the base colour for an empty window: white would replace the light's
    // own grey.
    EXPECT_EQ(light->get_color(), Z::Color(0.2f, 0.2f, 0.2f, 1.0f));
    // Without a ramp set-up stops after finding the light.
    Ref<LevelLightCycle> bare = Object("Bare")->AddComponent<LevelLightCycle>();
    bare->get_gameObject()->AddComponent<Z::Light>();
    bare->Setup();
    EXPECT_TRUE(bare->m_hLight);
    // No expectation follows; the step just has to get by without a ramp and without curves.
    bare->Step(0.1f, 1.0f);
}
// The editor's rebuild reads the ramp texture's pixels: a two-pixel ramp of
// red then blue gives red at 0 and blue at 0.5; set-up keeps those curves.
TEST_F(LightCycle, TheRampCurvesComeFromTheTexturesPixels)
{
    Ref<Z::Texture2D> texture = rt::New<Z::Texture2D>(2, 1, 4, false);
    texture->SetPixel(0, 0, Z::Color(1.0f, 0.0f, 0.0f, 1.0f));
    texture->SetPixel(1, 0, Z::Color(0.0f, 0.0f, 1.0f, 1.0f));
    texture->Apply();
    Ref<Z::GameObject> go = Object("Light");
    go->AddComponent<Z::Light>()->set_color(Z::Color(1.0f, 1.0f, 1.0f, 1.0f));
    Ref<LevelLightCycle> c = go->AddComponent<LevelLightCycle>();
    c->OnValidate();
    EXPECT_FALSE(c->m_hRampColors) << "nothing to build without a ramp";
    c->m_hRamp = texture;
    // With the texture set, the same call builds the curves. Two pixels give a key distance of 1 /
    // 2, hence blue at 0.5 and not at 1 as in the ramp the fixture makes by hand.
    c->OnValidate();
    ASSERT_TRUE(c->m_hRampColors);
    const Z::Color first = c->m_hRampColors->Evaluate(0.0f), second = c->m_hRampColors->Evaluate(0.5f);
    EXPECT_NEAR(first.r, 1.0f, 1e-2f);
    EXPECT_NEAR(first.b, 0.0f, 1e-2f);
    EXPECT_NEAR(second.r, 0.0f, 1e-2f);
    EXPECT_NEAR(second.b, 1.0f, 1e-2f);
    Ref<CurveRGBA> built = c->m_hRampColors;
    c->Setup();
    // The pointers are compared: Setup() must keep the curves it finds and not build equal ones in
    // their place.
    EXPECT_EQ(c->m_hRampColors.Get(), built.Get());
}
// Both layers carry the same state names, so a test has to name the layer when it plays or reads a
// state. The caller owns the controller and has to destroy it.
AnimatorController* TwoLayerController()
{
    const std::vector<const char*> states = {"Rest", "CueEarly", "CueLate"};
    return actortest::CompileTestController({{"Base Layer", states, 1.0f}, {"Cue", states, 0.5f}});
}

// Rigs and models whose animators run a two-layer controller the tests
// compile: "Rest" on the base layer, "Rest", "CueEarly" and "CueLate" on
// layer 1 (weight 0.5), so the cues' states and weights read back.
class CueAnimators : public FrameCues
{
protected:
    void SetUp() override
    {
        FrameCues::SetUp();
        // One controller serves the animators of all rigs and models, while each animator keeps
        // its own state and weights.
        m_Controller = TwoLayerController();
        for (Ref<Character> c : m_Characters)
        {
            c->GetRig()->SetAnimator(AnimatorOn(c->GetRig()->get_gameObject()));
            Ref<CharacterModel> m = Object("Model")->AddComponent<CharacterModel>();
            m->SetAnimator(AnimatorOn(m->get_gameObject()));
            c->SetModel(m);
        }
    }
    void TearDown() override
    {
        // The order matters: the base tear-down ends the session first, then the director works
        // off its pending commands, and the controller that the animators ran goes last.
        FrameCues::TearDown();
        GetDirectorManager().ProcessCommands();
        DestroySingleObject(m_Controller);
    }
    Ref<Z::Animator> AnimatorOn(Ref<Z::GameObject> go) { return actortest::AnimatorRunning(go, m_Controller); }
    static int32_t Hash(const char* name) { return Z::Animator::StringToHash(rt::NewString(name)); }
    int32_t ModelState()
    {
        Ref<Z::Animator> a = m_Characters[0]->GetModel()->GetAnimator();
        // An update of zero length lets a Play() call take effect without moving the animation on,
        // so the state read next is the one just asked for.
        a->Update(0.0f);
        return a->GetCurrentAnimatorStateInfo(1).get_shortNameHash();
    }
    float RigWeight(int32_t i)
    {
        Ref<Z::Animator> a = m_Characters[static_cast<size_t>(i)]->GetRig()->GetAnimator();
        // The weight is read from the animator's native controller playable. With no playable the
        // helper returns -1, which no expectation here accepts.
        const auto& playables = static_cast<Animator*>(a->GetCachedPtr())->GetControllerPlayables();
        EXPECT_FALSE(playables.empty());
        return playables.empty() ? -1.0f : playables.front()->GetLayerWeight(1);
    }
    AnimatorController* m_Controller = nullptr;
};

TEST_F(CueAnimators, TheModelPlaysTheEarlyOrLateStateOnLayerOne)
{
    Ref<LoopCueActor> a = Actor<LoopCueActor>();
    ASSERT_EQ(ModelState(), Hash("Rest"));
    SeekTo(a, 419);
    EXPECT_EQ(ModelState(), Hash("CueEarly"));
    SeekTo(a, 2401);
    EXPECT_EQ(ModelState(), Hash("CueLate"));
    // Played once: back in the early state, the update does not replay it.
    m_Characters[0]->GetModel()->GetAnimator()->Play(Hash("CueEarly"), 1, 0.0f);
    a->Tick(FrameTime::kFrameLength, At(2402));
    EXPECT_EQ(ModelState(), Hash("CueEarly"));
    // From an early restart the update reaches the late state at 2401.
    SeekTo(a, 1000);
    a->Tick(FrameTime::kFrameLength, At(2400));
    EXPECT_EQ(ModelState(), Hash("CueEarly"));
    a->Tick(FrameTime::kFrameLength, At(2401));
    EXPECT_EQ(ModelState(), Hash("CueLate"));
}

TEST_F(CueAnimators, RigLayerWeightsFollowTheirCues)
{
    ASSERT_FLOAT_EQ(RigWeight(4), 0.5f);
    Ref<RigLayerResetActor> reset = Actor<RigLayerResetActor>();
    // The reset reaches players 4 and 5 alone; the others keep the controller's 0.5.
    SeekTo(reset, 0);
    for (int32_t i = 0; i < 6; ++i)
    {
        EXPECT_FLOAT_EQ(RigWeight(i), i >= 4 ? 0.0f : 0.5f) << i;
    }
    // Players 0 and 1: 0 up to frame 420, 1 after.
    Ref<LoopCueActor> loop = Actor<LoopCueActor>();
    // The weights are set in TickLate() and the limit is exclusive, so at 420 they are still 0,
    // although Tick() already unmutes the loops on that frame.
    loop->TickLate(FrameTime::kFrameLength, At(420));
    EXPECT_FLOAT_EQ(RigWeight(0), 0.0f);
    EXPECT_FLOAT_EQ(RigWeight(1), 0.0f);
    EXPECT_FLOAT_EQ(RigWeight(2), 0.5f);
    loop->TickLate(FrameTime::kFrameLength, At(421));
    EXPECT_FLOAT_EQ(RigWeight(0), 1.0f);
    EXPECT_FLOAT_EQ(RigWeight(1), 1.0f);
    // The effect cue clears player 1's layer once the seek is done.
    Ref<FxCueActor> fx = Actor<FxCueActor>();
    SeekTo(fx, 0);
    // Player 1's weight of 1 comes from the loop cue's last call, so reading 0 afterwards is the
    // effect cue's work, and player 0 keeps its 1.
    fx->OnSeekCompleted();
    EXPECT_FLOAT_EQ(RigWeight(1), 0.0f);
    EXPECT_FLOAT_EQ(RigWeight(0), 1.0f);
}
}  // namespace framecuetest
// Stands outside the namespace and so names the class in full. It goes with the ZERUZ_CLASS
// declaration inside CueSession.
ZERUZ_REGISTER(framecuetest::CueSession)
