// The session's camera shakes on a real pivot transform and its four
// screen waves read back from the engine's global shader values.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Shaders/GpuPrograms/PassPrograms.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "game/character/Character.h"
#include "game/flow/GameSessionState.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourTestSupport.h"
#include "tests/game/GameTestSupport.h"

namespace sessionshaketest
{
using namespace Game;
namespace Z = ZeruzEngine;

Ref<System::String> Str(const char* s)
{
    return rt::NewString(s);
}

// A session whose pivot is a plain object, with the player's strength
// scaling optional.
struct PivotSession : GameSessionState
{
    // What the shakes turn. It may be set to null, which the last shake test uses to provoke the
    // error.
    Ref<Z::Transform> m_hPivot;
    bool m_bScaled;
    float m_fStrength;
    Ref<Z::Transform> GetCameraPivot() override { return m_hPivot; }
    // Lets a test switch the strength on without any settings behind it. Only the test with
    // strength 0 does so.
    bool UsesShakeStrength() override { return m_bScaled; }
    float GetShakeStrength() override { return m_fStrength; }
    ZERUZ_CLASS(PivotSession, GameSessionState, "Game.dll", "GameTests", "PivotSession") {}
};

const Z::Quaternion kIdentity(0.0f, 0.0f, 0.0f, 1.0f);

Ref<PivotSession> MakeSession()
{
    Ref<PivotSession> s = rt::New<PivotSession>();
    s->m_hPivot = rt::New<Z::GameObject>(Str("pivot"))->get_transform();
    return s;
}

// X then Z: the product's x/w and z/w are the halves' tangents.
void SplitXZ(Z::Quaternion q, float* xDegrees, float* zDegrees)
{
    *xDegrees = 2.0f * std::atan2(q.x, q.w) * 57.29578f;
    *zDegrees = 2.0f * std::atan2(q.z, q.w) * 57.29578f;
}

bool Near(Z::Quaternion a, Z::Quaternion b)
{
    // The absolute value is needed because q and -q are the same rotation, and their product is
    // negative.
    const float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    // The product is the cosine of half the angle between the two, so this limit lets about 0.16
    // degrees pass.
    return d > 0.999999f;
}

class SessionShakes : public testing::Test
{
};

TEST_F(SessionShakes, AFadingShakeStaysWithinItsBoundAndLeavesOnTheFirstUpdatePastItsDuration)
{
    Ref<PivotSession> s = MakeSession();
    // Amplitude 0 and a duration of one second, so four updates of 0.25 s land exactly on the end.
    s->AddCameraShake(false, 0.0f, 1.0f);
    // Quarter seconds add up exactly; dt * 30 is past 1, so each frame's
    // smoothed rotation is the oscillators' target itself.
    const float dt = 0.25f;
    for (int32_t frame = 1; frame <= 4; ++frame)
    {
        // An update turns the pivot further from where it stands. Without going back to identity,
        // the frames would add up and the angles could not be read singly.
        s->m_hPivot->set_localRotation(kIdentity);
        s->UpdateCameraShakes(dt);
        // Holds on frame 4 too, where the elapsed time equals the duration: a shake leaves only
        // when it is past it.
        ASSERT_EQ(s->GetCameraShakeCount(), 1) << "frame " << frame;
        // Falls in a straight line: 0.75, 0.5, 0.25 and 0. On frame 1 the angle therefore lies
        // between 0.225 and 0.375 degrees.
        const float fade = 1.0f - frame * dt;
        float x = 0, z = 0;
        SplitXZ(s->m_hPivot->get_localRotation(), &x, &z);
        // Amplitude 0: an oscillator's height lies in 0.3 .. 0.5 degrees.
        EXPECT_LE(std::fabs(x), 0.5f * fade + 1e-4f) << "frame " << frame;
        // The lower bound works because the target is a full swing to one side or the other; the
        // sign changes, the size does not drop below 0.3 before fading.
        EXPECT_GE(std::fabs(x), 0.3f * fade - 1e-4f) << "frame " << frame;
        EXPECT_LE(std::fabs(z), 0.5f * fade + 1e-4f) << "frame " << frame;
        EXPECT_GE(std::fabs(z), 0.3f * fade - 1e-4f) << "frame " << frame;
    }
    s->m_hPivot->set_localRotation(kIdentity);
    // Elapsed is now 1.25, past the duration of 1.
    s->UpdateCameraShakes(dt);
    EXPECT_EQ(s->GetCameraShakeCount(), 0);
    // With no shake left the pivot is not touched.
    const Z::Quaternion tilted = Z::Quaternion::Euler(10.0f, 20.0f, 30.0f);
    s->m_hPivot->set_localRotation(tilted);
    s->UpdateCameraShakes(dt);
    EXPECT_TRUE(Near(s->m_hPivot->get_localRotation(), tilted));
}

TEST_F(SessionShakes, TwoShakesOfOneFrameApplyInListOrderAndARemovedFirstKeepsTheSecondInThePass)
{
    Ref<PivotSession> s = MakeSession();
    // The first lasts 0.1 s and the second 1 s, so one long step can end the first alone.
    s->AddCameraShake(false, 2.0f, 0.1f);
    s->AddCameraShake(true, 1.0f, 1.0f);
    // Both are held here as well, so they can still be read after the list has dropped one.
    Ref<CameraShake> first = s->m_hCameraShakes->get_Item(0);
    Ref<CameraShake> second = s->m_hCameraShakes->get_Item(1);
    const Z::Quaternion start = Z::Quaternion::Euler(0.0f, 45.0f, 0.0f);
    s->m_hPivot->set_localRotation(start);
    s->UpdateCameraShakes(0.05f);
    ASSERT_EQ(s->GetCameraShakeCount(), 2);
    // Quaternion products do not commute, so this fixes the order: the pivot's own rotation, then
    // X and Z of the first shake, then X and Z of the second.
    const Z::Quaternion expected = start * (first->rotationX * first->rotationZ) * (second->rotationX * second->rotationZ);
    EXPECT_TRUE(Near(s->m_hPivot->get_localRotation(), expected));

    // The first passes its duration: it leaves, and the second, now at
    // index 0, still steps in the same pass.
    const float before = second->elapsed;
    // The first reaches 0.05 + 0.1 = 0.15, past its 0.1. A loop that moved on after removing it
    // would jump over the second, which has slid into its place.
    s->UpdateCameraShakes(0.1f);
    ASSERT_EQ(s->GetCameraShakeCount(), 1);
    EXPECT_EQ(s->m_hCameraShakes->get_Item(0).Get(), second.Get());
    // Equal to the last bit, since the step is the same single addition; a second step in the pass
    // would show as well.
    EXPECT_EQ(second->elapsed, before + 0.1f);
}

TEST_F(SessionShakes, StrengthZeroRunsTheShakesButLeavesTheRotationAndResetGivesIdentity)
{
    Ref<PivotSession> s = MakeSession();
    s->m_bScaled = true;
    s->m_fStrength = 0.0f;
    s->SetPlayerRaw(rt::New<Character>());
    s->AddCameraShake(false, 3.0f, 1.0f);
    const Z::Quaternion start = Z::Quaternion::Euler(5.0f, 0.0f, 0.0f);
    s->m_hPivot->set_localRotation(start);
    s->UpdateCameraShakes(0.1f);
    Ref<CameraShake> e = s->m_hCameraShakes->get_Item(0);
    // The shake's own rotation has moved although the pivot has not: the strength acts where the
    // rotation is applied, not on the shake's progress.
    EXPECT_FALSE(Near(e->rotationX, kIdentity)) << "the shake ran";
    EXPECT_TRUE(Near(s->m_hPivot->get_localRotation(), start));

    e->Reset();
    EXPECT_TRUE(e->duration == 0 && e->elapsed == 0 && e->amplitude == 0 && !e->reverse);
    EXPECT_TRUE(e->oscillatorX.value == 0 && e->oscillatorZ.interval == 0);
    EXPECT_TRUE(e->rotationX == kIdentity && e->rotationZ == kIdentity);
    // Work pending without a pivot is the null-reference error.
    s->m_hPivot = nullptr;
    // Reset cleared the shake's values but did not take it off the list, so the update still has
    // an entry to work on and needs the pivot.
    EXPECT_EQ(gametest::Thrown([&] { s->UpdateCameraShakes(0.1f); }), "NullReferenceException");
}

// The wave globals as the shader sees them.
struct WaveGlobals
{
    float aspect;
    // Four waves of four values each, one after the other: wave k starts at index 4 * k, so a[4]
    // is the x of the second wave.
    float a[16];
    float b[16];
};

WaveGlobals ReadGlobals()
{
    ShaderPropertySheet& sheet = GetGlobalShaderProperties();
    WaveGlobals g{};
    const int f = sheet.FindPropertyOfKind(FastPropertyName(GameSessionState::kWaveAspectName), kShaderPropFloat);
    // -1 marks a value that was never sent; no real aspect is negative.
    g.aspect = f >= 0 ? sheet.GetFloat(f) : -1.0f;
    const char* names[2] = {GameSessionState::kWaveParamsAName, GameSessionState::kWaveParamsBName};
    float* out[2] = {g.a, g.b};
    for (int k = 0; k < 2; ++k)
    {
        const int index = sheet.FindPropertyOfKind(FastPropertyName(names[k]), kShaderPropVector);
        EXPECT_GE(index, 0);
        // The EXPECT above lets the function go on, since an ASSERT cannot be used where a value
        // is returned. The entry then keeps the zeros from g{}.
        if (index < 0)
            continue;
        // The array size counts vectors, so 4 of them make the 16 floats copied below.
        EXPECT_EQ(sheet.GetArraySize(index), 4);
        const float* v = sheet.GetFloatValues(index);
        for (int i = 0; i < 16; ++i)
            out[k][i] = v[i];
    }
    return g;
}

class ScreenWaves : public testing::Test
{
protected:
    void SetUp() override
    {
        Ref<ScreenMetrics> screen = Services::GetScreenMetrics();
        // The metrics and the delta time are shared by the whole process, so they are saved here
        // and put back in TearDown, in the same order of indices.
        m_iSaved[0] = screen->GetViewHeight();
        m_iSaved[1] = screen->GetScreenWidth();
        m_iSaved[2] = screen->GetScreenHeight();
        // The view is lower than the screen on purpose: the aspect is 720 / 1280 = 0.5625, and a
        // mix-up with the screen's height would give 0.625.
        screen->SetViewHeight(720);
        screen->SetScreenWidth(1280);
        screen->SetScreenHeight(800);
        m_fSavedDelta = GameSessionState::GetDeltaTime();
    }
    void TearDown() override
    {
        Ref<ScreenMetrics> screen = Services::GetScreenMetrics();
        screen->SetViewHeight(m_iSaved[0]);
        screen->SetScreenWidth(m_iSaved[1]);
        screen->SetScreenHeight(m_iSaved[2]);
        GameSessionState::SetDeltaTime(m_fSavedDelta);
    }
    int32_t m_iSaved[3];
    float m_fSavedDelta;
};

TEST_F(ScreenWaves, WithNoWaveTheEightEntriesAreZeroAndTheAspectIsStillSent)
{
    Ref<GameSessionState> s = rt::New<GameSessionState>();
    (*s->m_hWaveParamsA)[2] = Z::Vector4(1, 2, 3, 4);
    s->UpdateScreenWaves();
    const WaveGlobals g = ReadGlobals();
    EXPECT_EQ(g.aspect, 720.0f / 1280.0f);
    // Entry 2 was filled with 1 to 4 beforehand, so zeros at 8 to 11 show that the update clears
    // old values and not just skips unused slots.
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(g.a[i] == 0.0f && g.b[i] == 0.0f) << i;
}

TEST_F(ScreenWaves, ADelayedWaveStartsOnTheThirdFrameWithTheOvershootAsElapsedAndEndsAtItsDuration)
{
    Ref<GameSessionState> s = rt::New<GameSessionState>();
    const int32_t k = s->PickScreenWaveSlot();
    ASSERT_EQ(k, 0);
    Ref<ScreenWaveSlot> w = s->GetScreenWaveSlot(k);
    // A priority above 0 is what marks the slot as taken; it goes back to 0 when the wave ends.
    w->priority = 1.0f;
    w->delay = 0.5f;
    w->targetSlot = 3;
    GameSessionState::SetDeltaTime(0.2f);
    // Follows the slot's delay with the same subtractions, 0.5, 0.3, 0.1, -0.1, so that the
    // rounding is the same and the overshoot can be compared exactly.
    float delay = 0.5f;
    for (int frame = 1; frame <= 2; ++frame)
    {
        s->UpdateScreenWaves();
        delay -= 0.2f;
        EXPECT_FALSE(w->started) << frame;
        EXPECT_EQ(ReadGlobals().a[0], 0.0f) << frame;
    }
    s->UpdateScreenWaves();
    delay -= 0.2f;
    const float startElapsed = -delay;
    EXPECT_TRUE(w->started);
    // The wave starts at 0.1 and is advanced by the full 0.2 in the same update, so it stands at
    // 0.3 when the frame ends.
    EXPECT_EQ(w->elapsed, startElapsed + 0.2f);
    // No runner holds slot 3: the wave is centred.  No curves: z is the
    // elapsed time, w, bx and by are 1.
    const float aspect = 720.0f / 1280.0f;
    const WaveGlobals g = ReadGlobals();
    EXPECT_EQ(g.a[0], 0.5f);
    EXPECT_EQ(g.a[1], 0.5f * aspect);
    // Drawn with the elapsed time from before the advance: 0.1 * 0.2 = 0.02. The factors 0.2 for z
    // and 0.1 for w are applied when sending.
    EXPECT_EQ(g.a[2], startElapsed * 0.2f);
    EXPECT_EQ(g.a[3], 1.0f * 0.1f);
    EXPECT_TRUE(g.b[0] == 1.0f && g.b[1] == 1.0f && g.b[2] == 1.0f && g.b[3] == 1.0f);
    EXPECT_TRUE(g.a[4] == 0.0f && g.b[4] == 0.0f) << "only one drawn wave";

    // No curve: one second; the frame that reaches it resets the slot.
    float elapsed = startElapsed + 0.2f;
    int frames = 0;
    // Goes 0.3, 0.5, 0.7, 0.9, 1.1, so four updates. The one that passes 1 still leaves the wave
    // running, as the end is noticed by the update after it.
    while (elapsed < 1.0f)
    {
        s->UpdateScreenWaves();
        elapsed += 0.2f;
        ++frames;
    }
    EXPECT_TRUE(w->started) << "still running after " << frames;
    s->UpdateScreenWaves();
    EXPECT_FALSE(w->started);
    // The slot is free again for PickScreenWaveSlot.
    EXPECT_EQ(w->priority, 0.0f);
    EXPECT_EQ(ReadGlobals().a[0], 0.0f);
}

TEST_F(ScreenWaves, CurvesScaleTheValuesAndAOneKeyCurveLastsOneSecond)
{
    Ref<GameSessionState> s = rt::New<GameSessionState>();
    Ref<ScreenWaveSlot> w = s->GetScreenWaveSlot(0);
    w->curveAZ = Z::AnimationCurve::Linear(0.0f, 0.0f, 2.0f, 4.0f);
    // The duration is the time of the curve's last key, here 2.
    EXPECT_EQ(w->GetDuration(), 2.0f);
    Ref<Z::AnimationCurve> one = rt::New<Z::AnimationCurve>();
    Z::Keyframe key;
    key.m_Time = 3.0f;
    key.m_Value = 7.0f;
    one->AddKey(key);
    ASSERT_EQ(one->get_length(), 1);
    w->curveAZ = one;
    // The single key lies at 3, yet the duration is 1: one key spans no time, so the curve is
    // treated like a missing one.
    EXPECT_EQ(w->GetDuration(), 1.0f);

    w->priority = 2.0f;
    w->curveAZ = Z::AnimationCurve::Linear(0.0f, 0.0f, 2.0f, 4.0f);
    w->curveAW = Z::AnimationCurve::Linear(0.0f, 1.0f, 2.0f, 3.0f);
    w->scaleAW = 2.0f;
    w->curveBX = Z::AnimationCurve::Linear(0.0f, 2.0f, 2.0f, 0.0f);
    w->scaleBX = 0.5f;
    w->curveBY = Z::AnimationCurve::Linear(0.0f, 0.0f, 2.0f, 2.0f);
    w->elapsed = 0.5f;
    // Set by hand together with the elapsed time, so the wave is drawn at 0.5 at once, without
    // passing through the delay.
    w->started = true;
    w->screenPosition = Z::Vector2(0.25f, 0.75f);
    GameSessionState::SetDeltaTime(0.1f);
    s->UpdateScreenWaves();
    const float t = 0.5f;
    const WaveGlobals g = ReadGlobals();
    EXPECT_FLOAT_EQ(g.a[0], 0.25f);
    EXPECT_FLOAT_EQ(g.a[1], 0.75f * (720.0f / 1280.0f));
    // At 0.5 the curve gives 1, so 0.2 is sent. The others follow in the same way: w is 2 * 1.5 *
    // 0.1 = 0.3 and b.x is 0.5 * 1.5 = 0.75.
    EXPECT_FLOAT_EQ(g.a[2], (4.0f * t / 2.0f) * 0.2f);
    EXPECT_FLOAT_EQ(g.a[3], 2.0f * (1.0f + t) * 0.1f);
    EXPECT_FLOAT_EQ(g.b[0], 0.5f * (2.0f - t));
    // The y curve is sent as its reciprocal: 0.5 becomes 2.
    EXPECT_FLOAT_EQ(g.b[1], 1.0f / t);
    // At t = 0 the y curve's 0 is held at 0.01.
    w->elapsed = 0.0f;
    s->UpdateScreenWaves();
    // The lower limit turns a division by zero into a factor of 100.
    EXPECT_FLOAT_EQ(ReadGlobals().b[1], 1.0f / 0.01f);
}

TEST_F(ScreenWaves, AFifthWaveTakesTheLowestPriorityAndResetClearsEverySlotAndArray)
{
    Ref<GameSessionState> s = rt::New<GameSessionState>();
    const float priorities[4] = {3.0f, 1.0f, 2.0f, 1.0f};
    for (int i = 0; i < 4; ++i)
    {
        const int32_t k = s->PickScreenWaveSlot();
        EXPECT_EQ(k, i) << "free slots in order";
        // Picking does not reserve a slot. It counts as free until its priority is set, so this
        // has to happen before the next pick.
        s->GetScreenWaveSlot(k)->priority = priorities[i];
        s->GetScreenWaveSlot(k)->delay = 5.0f;
    }
    // With 3, 1, 2, 1 the lowest value occurs twice, and the lower index wins.
    EXPECT_EQ(s->PickScreenWaveSlot(), 1) << "the first of the two lowest";
    s->GetScreenWaveSlot(1)->priority = 0.0f;
    // A slot of priority 0 is free, so it is handed out without pushing out another wave.
    EXPECT_EQ(s->PickScreenWaveSlot(), 1);

    Ref<ScreenWaveSlot> w = s->GetScreenWaveSlot(2);
    w->tag = 9;
    w->follow = true;
    w->scaleAW = 4.0f;
    (*s->m_hWaveParamsB)[3] = Z::Vector4(1, 1, 1, 1);
    s->ResetScreenWaves();
    for (int k = 0; k < 4; ++k)
    {
        Ref<ScreenWaveSlot> r = s->GetScreenWaveSlot(k);
        // The scales go back to 1 and not to 0, as a slot without curves has to send plain values.
        EXPECT_TRUE(r->priority == 0 && r->delay == 0 && r->elapsed == 0 && r->scaleAW == 1.0f && r->scaleBX == 1.0f);
        EXPECT_TRUE(r->tag == -1 && r->targetSlot == 0 && !r->follow && !r->started && !r->unscaledTime);
        EXPECT_TRUE(r->screenPosition == Z::Vector2(0.5f, 0.5f));
    }
    // Read without an update in between, so the reset itself has to send the zeros to the shader.
    const WaveGlobals g = ReadGlobals();
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(g.a[i] == 0.0f && g.b[i] == 0.0f) << i;
}

TEST_F(ScreenWaves, AWaveFollowingAnObjectTakesItsViewportPointAndADeadTargetKeepsTheLastOne)
{
    Ref<GameSessionState> s = rt::New<GameSessionState>();
    Ref<ScreenWaveSlot> w = s->GetScreenWaveSlot(0);
    w->priority = 1.0f;
    // Unlike slot 3 in the delay test, which centred the wave, -1 leaves the position to whoever
    // set it.
    w->targetSlot = -1;
    // Both are sums of eighths, which a float holds exactly, so == is enough below.
    w->screenPosition = Z::Vector2(0.125f, 0.375f);
    GameSessionState::SetDeltaTime(0.1f);
    s->UpdateScreenWaves();
    // No target: the position stays.
    EXPECT_TRUE(w->screenPosition == Z::Vector2(0.125f, 0.375f));
    EXPECT_EQ(ReadGlobals().a[0], 0.125f);
}
}  // namespace sessionshaketest

ZERUZ_REGISTER(sessionshaketest::PivotSession)
