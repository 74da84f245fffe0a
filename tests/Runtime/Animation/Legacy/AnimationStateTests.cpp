#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Animation/AnimationState.h"
#include "tests/Runtime/Animation/Legacy/LegacyAnimationTestSupport.h"

using namespace legacytest;

namespace
{
struct StateTestCase
{
    const char* label;
    int32_t wrapMode;
    double startTime;
    float advance;
    double expectTime;
    float expectWrapped;
    std::vector<float> expectEvents;
    float speed = 1.0f;
};
}  // namespace

TEST(AnimationStateTests, AdvanceWrapsTimeAndFiresPassedEventsInPlayOrder)
{
    const StateTestCase cases[] = {
        // Past the end of a loop: the rest of this pass up to the end, then
        // from the start.
        {"loop", kWrapModeLoop, 0.9, 0.3f, 1.2, 0.2f, {0.95f, 1.0f, 0.1f}},
        // Ping-pong turns at the end: the event at the turning point once,
        // the one passed on the way back again.
        {"ping-pong", kWrapModePingPong, 0.9, 0.3f, 1.2, 0.8f, {0.95f, 1.0f, 0.95f}},
        {"loop inside", kWrapModeLoop, 0.05, 0.1f, 0.15, 0.15f, {0.1f}},
        {"once clamps", kWrapModeOnce, 0.9, 0.3f, 1.2, 1.0f, {0.95f, 1.0f}},
        {"clamp forever", kWrapModeClampForever, 0.5, 1.0f, 1.5, 1.0f, {0.95f, 1.0f}},
        {"default runs on", kWrapModeDefault, 0.9, 0.3f, 1.2, 1.2f, {0.95f, 1.0f}},
        // Played backwards: down to the start, then down from the end.
        {"loop backwards", kWrapModeLoop, 0.15, 0.3f, -0.15, 0.85f, {0.1f, 1.0f, 0.95f}, -1.0f},
        {"once backwards", kWrapModeOnce, 0.97, 0.3f, 0.67, 0.67f, {0.95f}, -1.0f},
    };
    AnimationClip* clip = MakeClip("Walk", {{"", Vector3f(0, 0, 0)}}, 1.0f, {0.1f, 0.95f, 1.0f});
    for (const StateTestCase& c : cases)
    {
        EventRecorder recorder;
        AnimationState state;
        state.Init("Walk", clip, c.wrapMode, false, 0.0);
        state.SetSpeed(c.speed);
        state.SetTime(c.startTime);
        state.Update(double(c.advance), nullptr);
        EXPECT_NEAR(state.GetTime(), c.expectTime, 1e-6) << c.label;
        EXPECT_NEAR(state.GetWrappedTime(), c.expectWrapped, 1e-5f) << c.label;
        ASSERT_EQ(recorder.fired.size(), c.expectEvents.size()) << c.label;
        for (size_t i = 0; i < c.expectEvents.size(); ++i)
            EXPECT_FLOAT_EQ(recorder.fired[i].second, c.expectEvents[i]) << c.label << " event " << i;
    }

    // After the turn a ping-pong state runs backwards and the events behind
    // it fire once more, in the new direction.
    EventRecorder recorder;
    AnimationState state;
    state.Init("Walk", clip, kWrapModePingPong, false, 0.0);
    state.SetTime(0.9);
    state.Update(0.3, nullptr);
    state.Update(1.05, nullptr);
    EXPECT_NEAR(state.GetWrappedTime(), 0.05f, 1e-5f);
    ASSERT_EQ(recorder.fired.size(), 4u);
    EXPECT_FLOAT_EQ(recorder.fired[3].second, 0.1f);
    DestroyClip(clip);
}

TEST(AnimationStateTests, CallbackThatMovesTheTimeEndsTheEventPasses)
{
    AnimationClip* clip = MakeClip("Walk", {{"", Vector3f(0, 0, 0)}}, 1.0f, {0.1f, 0.95f, 1.0f});
    EventRecorder recorder;
    recorder.action = [](AnimationState& state, Animation*) {
        if (state.GetTime() > 0.0)
            state.SetTime(0.5);
    };
    AnimationState state;
    state.Init("Walk", clip, kWrapModeLoop, false, 0.0);
    state.SetTime(0.9);
    state.Update(0.3, nullptr);
    ASSERT_EQ(recorder.fired.size(), 1u);
    EXPECT_FLOAT_EQ(recorder.fired[0].second, 0.95f);
    // The callback's time stands.
    EXPECT_DOUBLE_EQ(state.GetTime(), 0.5);
    EXPECT_FLOAT_EQ(state.GetWrappedTime(), 0.5f);
    DestroyClip(clip);
}

namespace
{
size_t g_TurnOnCall = 0;
size_t g_TurnCalls = 0;
float g_TurnToSpeed = 0.0f;
double g_TurnSetsTime = -1.0;
void TurnOnNthEvent(AnimationState& state, Animation*)
{
    if (++g_TurnCalls != g_TurnOnCall)
        return;
    if (g_TurnSetsTime >= 0.0)
        state.SetTime(g_TurnSetsTime);
    state.SetSpeed(g_TurnToSpeed);
}
}  // namespace

TEST(AnimationStateTests, CallbackThatTurnsThePlayRoundGoesBackToTheEvent)
{
    struct Case
    {
        const char* label;
        int32_t wrapMode;
        double startTime;
        float advance;
        size_t turnOnCall;
        float newSpeed;
        double setsTime;
        double expectTime;
        float expectWrapped;
        int32_t expectCursor;
        size_t expectFired;
    } cases[] = {
        // Forward through 0.5, turned: back to the moment 0.5 was passed,
        // the cursor on the event behind it; 0.95 never fires.
        {"loop", kWrapModeLoop, 0.3, 0.6f, 1, -1.0f, -1.0, 0.5, 0.5f, 0, 1},
        // After the wrap the moment lies past the end.
        {"loop after the wrap", kWrapModeLoop, 0.9, 0.3f, 2, -1.0f, -1.0, 1.1, 0.1f, -1, 2},
        // On the way back of a ping-pong the wrapped time runs against the
        // play time.
        {"ping-pong on the way back", kWrapModePingPong, 0.9, 0.3f, 2, -1.0f, -1.0, 1.05, 0.95f, 3, 2},
        // Stopped on the event: the cursor stays.
        {"stopped", kWrapModeLoop, 0.3, 0.6f, 1, 0.0f, -1.0, 0.5, 0.5f, 2, 1},
        // A time set back in place asks for a resynchronisation, which the
        // turn settles: the cursor is past the event, not on it.
        {"time kept in place", kWrapModeLoop, 0.3, 0.6f, 1, -1.0f, 0.3, 0.5, 0.5f, 0, 1},
    };
    AnimationClip* clip = MakeClip("Walk", {{"", Vector3f(0, 0, 0)}}, 1.0f, {0.1f, 0.5f, 0.95f});
    for (const Case& c : cases)
    {
        EventRecorder recorder;
        g_TurnOnCall = c.turnOnCall;
        g_TurnCalls = 0;
        g_TurnToSpeed = c.newSpeed;
        g_TurnSetsTime = c.setsTime;
        recorder.action = &TurnOnNthEvent;
        AnimationState state;
        state.Init("Walk", clip, c.wrapMode, false, 0.0);
        state.SetTime(c.startTime);
        state.Update(double(c.advance), nullptr);
        EXPECT_NEAR(state.GetTime(), c.expectTime, 1e-5) << c.label;
        EXPECT_NEAR(state.GetWrappedTime(), c.expectWrapped, 1e-5f) << c.label;
        EXPECT_EQ(state.GetEventCursor(), c.expectCursor) << c.label;
        EXPECT_EQ(recorder.fired.size(), c.expectFired) << c.label;
    }

    // Played on backwards, the turned state fires the event behind it next.
    EventRecorder recorder;
    g_TurnOnCall = 1;
    g_TurnCalls = 0;
    g_TurnToSpeed = -1.0f;
    g_TurnSetsTime = -1.0;
    recorder.action = &TurnOnNthEvent;
    AnimationState state;
    state.Init("Walk", clip, kWrapModeLoop, false, 0.0);
    state.SetTime(0.3);
    state.Update(0.6, nullptr);
    state.Update(1.05, nullptr);
    ASSERT_EQ(recorder.fired.size(), 2u);
    EXPECT_FLOAT_EQ(recorder.fired[1].second, 0.1f);
    EXPECT_NEAR(state.GetWrappedTime(), 0.05f, 1e-5f);
    DestroyClip(clip);
}

TEST(AnimationStateTests, FadesReachTheirTargetAndAFasterFadeIsKept)
{
    AnimationClip* clip = MakeClip("Idle", {{"", Vector3f(0, 0, 0)}});
    AnimationState state;
    state.Init("Idle", clip, kWrapModeLoop, false, 0.0);
    // No length: the target on the next update.
    state.Fade(false, 1.0f, 0.0f);
    EXPECT_FLOAT_EQ(state.GetFadeSpeed(), 100000.0f);
    EXPECT_FALSE(state.Update(0.016, nullptr));
    EXPECT_FLOAT_EQ(state.GetWeight(), 1.0f);
    EXPECT_FALSE(state.HasFlag(AnimationState::kFading));

    // Towards the same target again but slower: the first speed stays.
    state.Fade(true, 0.0f, 0.5f);
    state.Fade(true, 0.0f, 2.0f);
    EXPECT_FLOAT_EQ(state.GetFadeSpeed(), -2.0f);
    state.SetFlag(AnimationState::kEnabled, true);
    EXPECT_FALSE(state.Update(0.216, nullptr));
    EXPECT_NEAR(state.GetWeight(), 0.6f, 1e-5f);
    EXPECT_TRUE(state.Update(0.6, nullptr));
    EXPECT_FLOAT_EQ(state.GetWeight(), 0.0f);
    EXPECT_FALSE(state.GetEnabled());
    DestroyClip(clip);
}

TEST(AnimationStateTests, OnceStateFadesOutBeforeItsStopTime)
{
    AnimationClip* clip = MakeClip("Jump", {{"", Vector3f(0, 0, 0)}});
    for (float fadeOut : {0.25f, 0.0f})
    {
        AnimationState state;
        state.Init("Jump", clip, kWrapModeOnce, false, 0.0);
        state.SetFlag(AnimationState::kEnabled, true);
        state.SetWeight(1.0f);
        state.SetFadeOutLength(fadeOut);
        EXPECT_FLOAT_EQ(state.GetStopTime(), 1.0f);
        EXPECT_FALSE(state.Update(0.7, nullptr)) << fadeOut;
        EXPECT_FLOAT_EQ(state.GetWeight(), 1.0f) << fadeOut;
        if (fadeOut > 0.0f)
        {
            // 0.05 past the start of the fade-out, counted twice in the
            // update that begins it.
            EXPECT_FALSE(state.Update(0.8, nullptr));
            EXPECT_TRUE(state.HasFlag(AnimationState::kFading));
            EXPECT_LT(state.GetWeight(), 1.0f);
            EXPECT_GT(state.GetWeight(), 0.0f);
            EXPECT_TRUE(state.Update(1.2, nullptr));
        }
        else
        {
            EXPECT_FALSE(state.Update(0.99, nullptr));
            EXPECT_TRUE(state.Update(1.01, nullptr));
        }
        EXPECT_FLOAT_EQ(state.GetWeight(), 0.0f) << fadeOut;
        EXPECT_FALSE(state.GetEnabled()) << fadeOut;
        EXPECT_FLOAT_EQ(state.GetStopWrappedTime(), 1.0f) << fadeOut;
    }
    DestroyClip(clip);
}

TEST(AnimationStateTests, NormalizedTimeScalesByTheRangeStop)
{
    AnimationClip* clip = static_cast<AnimationClip*>(Object::Produce(TypeOf<AnimationClip>(), TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateObjectDefault));
    clip->SetLegacy(true);
    Keyframe keys[2] = {Keyframe(0.5f, 0.0f), Keyframe(2.0f, 1.0f)};
    AnimationCurve curve;
    curve.Assign(keys, 2);
    clip->AddFloatCurve(curve, "", TypeOf<Transform>(), "m_Dummy");
    AnimationState state;
    state.Init("Range", clip, kWrapModeLoop, false, 0.0);
    EXPECT_FLOAT_EQ(state.GetRange().first, 0.5f);
    state.SetNormalizedTime(0.5f);
    EXPECT_DOUBLE_EQ(state.GetTime(), 1.0);
    EXPECT_FLOAT_EQ(state.GetWrappedTime(), 1.0f);
    DestroyClip(clip);
}

TEST(AnimationStateTests, UnknownWrapModeLogsOnEveryAdvancingUpdate)
{
    AnimationClip* clip = MakeClip("Odd", {{"", Vector3f(0, 0, 0)}});
    LogCapture log;
    AnimationState state;
    state.Init("Odd", clip, 3, false, 0.0);
    state.Update(0.5, nullptr);
    state.Update(0.5, nullptr);  // no time passed: nothing to wrap
    state.Update(1.5, nullptr);
    EXPECT_EQ(log.Count("Unknown wrapMode"), 2u);
    // The time runs on unwrapped.
    EXPECT_FLOAT_EQ(state.GetWrappedTime(), 1.5f);
    DestroyClip(clip);
}

TEST(AnimationStateTests, QueuedCloneAndClipDestructionNotifications)
{
    AnimationClip* clip = MakeClip("Run", {{"", Vector3f(0, 0, 0)}}, 2.0f);
    AnimationState source;
    source.Init("Run", clip, kWrapModeLoop, false, 0.0);
    source.SetLayer(3);
    source.AllocateCurves(4);
    AnimationState clone;
    clone.InitAsClone(source, 0.0);
    EXPECT_EQ(clone.GetName(), core::string("Run - Queued Clone"));
    EXPECT_EQ(clone.GetParentName(), core::string("Run"));
    EXPECT_EQ(clone.GetLayer(), 3);
    EXPECT_EQ(clone.GetCurves(), source.GetCurves());
    EXPECT_TRUE(clone.IsClone());
    EXPECT_EQ(clone.TakeDirtyBits(), 0u);
    source.TakeDirtyBits();

    // A clip that changes tells its states the new range.
    clip->AddPositionCurve(ConstantVectorCurve(Vector3f(0, 0, 0), 3.0f), "Hand");
    EXPECT_FLOAT_EQ(source.GetRange().second, 3.0f);
    EXPECT_EQ(source.TakeDirtyBits() & AnimationState::kDirtyRebind, AnimationState::kDirtyRebind);

    DestroyClip(clip);
    for (AnimationState* s : {&source, &clone})
    {
        EXPECT_EQ(s->GetClip(), nullptr);
        EXPECT_EQ(s->TakeDirtyBits() & AnimationState::kDirtyRebind, AnimationState::kDirtyRebind);
    }
}
