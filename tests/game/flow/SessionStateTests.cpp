// The session state: class-wide frame times, slow motion, player slots,
// restart offers and the neutral defaults of its overridable operations.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "game/character/Player.h"
#include "game/flow/GameSessionState.h"
#include "tests/game/GameTestSupport.h"

namespace
{
using gametest::Bits;
using namespace Game;
using gametest::Thrown;

// Records the session's calls on it.
struct RecordingCharacter : Character
{
    // Nothing here sets the counters, yet the tests expect the first counts from zero, so they
    // rely on rt::New handing out zeroed fields.
    int32_t m_iActivated;
    int32_t m_iDeactivated;
    int32_t m_iStarted;
    int32_t m_iResets;
    // None of these overrides calls its base, so a session call is counted and has no other effect
    // on the character.
    void SetActive(bool active, bool) override { ++(active ? m_iActivated : m_iDeactivated); }
    void BeginRun(Ref<CheckpointRecord>, bool) override { ++m_iStarted; }
    void ResetForRestart(bool) override { ++m_iResets; }
    ZERUZ_CLASS(RecordingCharacter, Character, "Game.dll", "GameTest", "RecordingCharacter") {}
};

TEST(SessionFrameTimes, AStoppedEngineClockStillGivesAFrameAndALongFrameIsCut)
{
    // With both scales zero the 0.02 s delta cannot be divided back to real time, so a sixtieth of
    // a second stands in, and the scale is held at a millionth instead of zero.
    GameSessionState::ComputeFrameTimes(0.0f, 0.0f, 0.02f, 0.3333333f, 1.0f, false);
    EXPECT_EQ(GameSessionState::GetTimeScale(), 0.000001f);
    EXPECT_EQ(GameSessionState::GetUnscaledDeltaTime(), 0.016666668f);
    EXPECT_EQ(Bits(GameSessionState::GetDeltaTime()), Bits(0.016666668f * 0.000001f));

    // At scale 1 the 0.5 s delta exceeds the limit in the fourth argument and is cut to it, before
    // scaling, so both times read the limit.
    GameSessionState::ComputeFrameTimes(1.0f, 1.0f, 0.5f, 0.3333333f, 1.0f, false);
    EXPECT_EQ(GameSessionState::GetTimeScale(), 1.0f);
    EXPECT_EQ(GameSessionState::GetUnscaledDeltaTime(), 0.3333333f);
    EXPECT_EQ(GameSessionState::GetDeltaTime(), 0.3333333f);
}

// A scale written after the engine made the frame's delta divides nothing:
// the delta is over the scale it was made with, the frame's other values
// take the new one.
TEST(SessionFrameTimes, AScaleWrittenMidFrameKeepsTheFramesRealLength)
{
    // The first scale is the one now in force, the second the one the delta was made with.
    // 0.016666668 / 1.0 keeps the real length; dividing by 0.001 would give about 16.7 s, cut to
    // 0.3333333.
    GameSessionState::ComputeFrameTimes(0.001f, 1.0f, 0.016666668f, 0.3333333f, 1.0f, false);
    EXPECT_EQ(GameSessionState::GetTimeScale(), 0.001f);
    EXPECT_EQ(GameSessionState::GetUnscaledDeltaTime(), 0.016666668f);
    EXPECT_EQ(Bits(GameSessionState::GetDeltaTime()), Bits(0.016666668f * 0.001f));
}

TEST(SessionFrameTimes, SmoothingBlendsButFollowsExactlyWhilePausedAndDividesBySpeed)
{
    // The frame times are shared by the whole class, so earlier calls leave a smoothed value
    // behind. A paused call replaces it outright and gives the blend below a known start of 0.02.
    GameSessionState::ComputeFrameTimes(1.0f, 1.0f, 0.02f, 1.0f, 1.0f, true);
    EXPECT_EQ(GameSessionState::GetSmoothedDeltaTime(), 0.02f);
    // One fifth of the new time and four fifths of the old: 0.008 + 0.016 = 0.024. The speed of
    // 0.75 then turns 0.04 into about 0.0533 and 0.024 into 0.032.
    GameSessionState::ComputeFrameTimes(1.0f, 1.0f, 0.04f, 1.0f, 0.75f, false);
    EXPECT_EQ(Bits(GameSessionState::GetSmoothedDeltaTime()), Bits(0.04f * 0.2f + 0.02f * 0.8f));
    EXPECT_EQ(Bits(GameSessionState::GetSpeedDeltaTime()), Bits(0.04f / 0.75f));
    EXPECT_EQ(Bits(GameSessionState::GetSmoothedSpeedDeltaTime()), Bits(GameSessionState::GetSmoothedDeltaTime() / 0.75f));
    // 0.01 made at scale 0.5 is 0.02 s of real time. Being paused, the smoothed value jumps from
    // 0.024 straight to it; a blend would give 0.0232.
    GameSessionState::ComputeFrameTimes(0.5f, 0.5f, 0.01f, 1.0f, 1.0f, true);
    EXPECT_EQ(GameSessionState::GetSmoothedDeltaTime(), 0.02f);
}

TEST(SessionState, ConstructionGivesTheTableValues)
{
    Ref<GameSessionState> s = rt::New<GameSessionState>();
    EXPECT_FALSE(s->IsPaused());
    EXPECT_EQ(s->m_fSavedTimeScale, 1.0f);
    EXPECT_EQ(s->GetActionFilter(), -1);
    EXPECT_EQ(s->m_iRunStartFrame, -1);
    EXPECT_FALSE(s->HasPendingRestart());
    EXPECT_EQ(s->GetPendingRestartKey(), -1.0f);
    EXPECT_EQ(s->m_fSlowMotionSpeed, 0.75f);
    EXPECT_EQ(s->m_hWaveSlots->get_Length(), 4);
    EXPECT_EQ(s->m_hCameraShakes->FreeCount(), 64);
    EXPECT_NE(s->m_hCheckpoint.Get(), nullptr);
    EXPECT_EQ(s->m_hExtraCharacters->get_Length(), 17);
    EXPECT_EQ(s->GetOccupiedSlots()->get_Count(), 0);
}

TEST(SessionState, SpeedFactorFollowsTheClampedSlowMotionWeight)
{
    Ref<GameSessionState> s = rt::New<GameSessionState>();
    // The factor runs from 1 down to the slow-motion speed of 0.75, so weight 0.5 gives 1 - 0.5 *
    // 0.25 = 0.875. Weights outside 0 to 1 act as the nearer end.
    const struct
    {
        float weight, factor;
    } cases[] = {{0.0f, 1.0f}, {1.0f, 0.75f}, {2.0f, 0.75f}, {-1.0f, 1.0f}, {0.5f, 0.875f}};
    for (const auto& c : cases)
    {
        // The raw field takes the unclamped weight, so the limit has to be applied when the factor
        // is read.
        s->m_fSlowMotion = c.weight;
        EXPECT_EQ(s->GetSpeedFactor(), c.factor) << c.weight;
    }
}

TEST(SessionState, PlayerSlotsAnswerByIndexAndRefuseOutsideThem)
{
    Ref<GameSessionState> s = rt::New<GameSessionState>();
    Ref<Character> player = rt::New<RecordingCharacter>();
    Ref<Character> last = rt::New<RecordingCharacter>();
    s->SetPlayerRaw(player);
    s->SetExtraCharacter(17, last);
    // Index -1 is a valid way to say no player and answers null, while -2 and 18 throw. Index 0 is
    // the main player and 17 the highest extra one.
    EXPECT_EQ(s->GetPlayerByIndex(-1).Get(), nullptr);
    EXPECT_EQ(s->GetPlayerByIndex(0).Get(), player.Get());
    EXPECT_EQ(s->GetPlayerByIndex(17).Get(), last.Get());
    EXPECT_EQ(Thrown([&] { s->GetPlayerByIndex(18); }), "IndexOutOfRangeException");
    EXPECT_EQ(Thrown([&] { s->GetPlayerByIndex(-2); }), "IndexOutOfRangeException");
    // The main player occupies index 0, but this lookup covers extra characters alone and answers
    // null for it.
    EXPECT_EQ(s->GetExtraPlayer(0).Get(), nullptr);
    EXPECT_EQ(s->GetExtraPlayer(17).Get(), last.Get());
    EXPECT_EQ(Thrown([&] { s->GetExtraPlayer(18); }), "IndexOutOfRangeException");
    Ref<List<int32_t>> slots = s->GetOccupiedSlots();
    ASSERT_EQ(slots->get_Count(), 2);
    EXPECT_EQ(slots->get_Item(0), 0);
    EXPECT_EQ(slots->get_Item(1), 17);

    s->ReleaseLevel();
    EXPECT_EQ(s->GetOccupiedSlots()->get_Count(), 0);
}

TEST(SessionState, SetPlayerDeactivatesTheOldOneAndStartsTheNewOnlyWhenAsked)
{
    Ref<GameSessionState> s = rt::New<GameSessionState>();
    Ref<RecordingCharacter> first = rt::New<RecordingCharacter>();
    Ref<RecordingCharacter> second = rt::New<RecordingCharacter>();
    s->SetPlayer(first, false);
    EXPECT_EQ(s->GetPlayer().Get(), first.Get());
    EXPECT_EQ(first->m_iStarted, 0);
    // A null player is ignored even when a start is asked for: the current one stays in place and
    // is not deactivated.
    s->SetPlayer(nullptr, true);
    EXPECT_EQ(s->GetPlayer().Get(), first.Get());
    EXPECT_EQ(first->m_iDeactivated, 0);
    s->SetPlayer(second, true);
    EXPECT_EQ(first->m_iDeactivated, 1);
    EXPECT_EQ(second->m_iStarted, 1);
    EXPECT_EQ(s->GetPlayer().Get(), second.Get());
}

TEST(SessionState, TheLowestRestartOfferWinsAndNoneIsTakenWhileRestarting)
{
    Ref<GameSessionState> s = rt::New<GameSessionState>();
    Ref<RecordingCharacter> player = rt::New<RecordingCharacter>();
    s->SetPlayerRaw(player);
    s->OfferRestart(3, 0.5f);
    // An equal key does not replace the standing offer, so the earlier of two ties wins; only a
    // lower key, such as 0.2 below, takes over.
    s->OfferRestart(4, 0.5f);
    EXPECT_EQ(s->GetPendingRestart(), 3);
    s->OfferRestart(5, 0.2f);
    EXPECT_EQ(s->GetPendingRestart(), 5);
    EXPECT_EQ(s->GetPendingRestartKey(), 0.2f);

    // Accepting a restart clears the pending offer and resets the player once.
    s->RequestRestart(false, 5);
    EXPECT_TRUE(s->IsRestarting());
    EXPECT_FALSE(s->HasPendingRestart());
    EXPECT_EQ(player->m_iResets, 1);
    // Key 0.1 is lower than every earlier one, so only the running restart can be what refuses it.
    s->OfferRestart(6, 0.1f);
    EXPECT_FALSE(s->HasPendingRestart());
}

TEST(SessionState, TheDefaultPlayerWithoutItsPrefabsAbortsWithTheManagedErrorAndIsNotKept)
{
    // This binary has no character content: the default player's model
    // prefab is missing, so its construction raises and nothing is kept.
    Ref<GameSessionState> s = rt::New<GameSessionState>();
    EXPECT_EQ(Thrown([&] { s->GetDefaultPlayer(); }), "NullReferenceException");
    EXPECT_EQ(s->m_hDefaultPlayer.Get(), nullptr);
}

TEST(SessionState, OperationsHaveTheirNeutralDefaultsInSlotOrder)
{
    Ref<GameSessionState> s = rt::New<GameSessionState>();
    EXPECT_FALSE(s->OwnsMusic());
    EXPECT_FALSE(s->IsLevelSuspended());
    EXPECT_FALSE(s->CuesEnabled());
    EXPECT_EQ(s->GetMusicTime(), 0.0f);
    EXPECT_EQ(s->Hook025(), std::numeric_limits<float>::max());
    EXPECT_EQ(s->Hook042(), -1);
    EXPECT_EQ(s->Hook052(), 1.0f);
    EXPECT_EQ(s->Hook114(), -1);
    EXPECT_EQ(s->Hook115().Get(), nullptr);
    const SessionHandle h = s->ShowPopupAt(1, false, ZeruzEngine::Vector3(), 0);
    EXPECT_EQ(h.m_iIndex, 0);
    EXPECT_EQ(h.m_iSerial, 0);
    // The value 7 shows that the default answers false without writing its out parameter.
    int32_t untouched = 7;
    EXPECT_FALSE(s->QueryOutA(&untouched));
    EXPECT_EQ(untouched, 7);
    // The table names each slot once, in order.
    int32_t expected = 0;
// Each table row expands to one check that also advances the counter, so a gap, repeat or swap
// fails at its row. The final 128 means slots 0 to 127.
#define GAME_SESSION_COUNT(Slot, Result, Name, Params, Body) EXPECT_EQ(Slot, expected++);
    GAME_SESSION_OPERATIONS(GAME_SESSION_COUNT)
#undef GAME_SESSION_COUNT
    EXPECT_EQ(expected, 128);

    s->m_hRunner = nullptr;
    // Holding the old record keeps it alive, so the new one cannot reuse its address and make the
    // comparison below misleading.
    Ref<CheckpointRecord> before = s->m_hCheckpoint;
    s->DetachLevel();
    EXPECT_NE(s->m_hCheckpoint.Get(), before.Get());
}
}  // namespace

ZERUZ_REGISTER(RecordingCharacter)
