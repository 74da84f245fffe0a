// The achievement-bits record, the inert playback component and the spawn
// state table as their users rely on them.
#include <gtest/gtest.h>

#include "game/services/SmallComponents.h"
#include "tests/game/GameTestSupport.h"

namespace
{
using namespace Game;

TEST(PlatformProfile, ResetKeepsOnlyBit25AndTheDefaultIdentity)
{
    Ref<PlatformProfile> p = rt::New<PlatformProfile>();
    EXPECT_EQ(rt::ToUtf8(p->GetPlayerId().Get()), PlatformProfile::kDefaultPlayerId);
    EXPECT_EQ(p->GetNumber(), -1);
    EXPECT_EQ(p->GetName()->get_Length(), 0);
    // The pattern fills the low 24 bits and the flags are added on top, so the getter has to mask
    // them off to return 0xABCDEF.
    p->m_uBits = 0xABCDEFu | PlatformProfile::kStoredBit | PlatformProfile::kKeptBit | PlatformProfile::kFlagCBit;
    p->m_hName = rt::NewString("someone");
    p->m_hPlayerId = rt::NewString("G:1234");
    EXPECT_EQ(p->GetAchievementBits(), 0xABCDEFu);
    EXPECT_TRUE(p->HasAchievementBits());
    EXPECT_TRUE(p->GetFlagC());
    p->Reset();
    // An exact comparison of the whole word: the kept bit survives and every other bit is gone.
    EXPECT_EQ(p->m_uBits, PlatformProfile::kKeptBit);
    EXPECT_EQ(p->GetAchievementBits(), 0u);
    EXPECT_FALSE(p->HasAchievementBits());
    EXPECT_FALSE(p->GetFlagC());
    // The name goes back to an empty string, not to null, so callers may ask for its length
    // without a check.
    EXPECT_EQ(p->GetName()->get_Length(), 0);
    EXPECT_EQ(rt::ToUtf8(p->GetPlayerId().Get()), PlatformProfile::kDefaultPlayerId);
    // Unlike Reset, this drops the kept bit as well.
    p->ClearBits();
    EXPECT_EQ(p->m_uBits, 0u);
}

TEST(SmallComponents, PlaybackIsInertAndTheSpawnStatesStartEmpty)
{
    Ref<PlaybackComponent> playback = rt::New<PlaybackComponent>();
    playback.Get()->Prepare();
    playback.Get()->Play();
    // Still false straight after Play, so code that waits for the playback to end goes on at once.
    EXPECT_FALSE(playback.Get()->IsPlaying());
    EXPECT_EQ(playback.Get()->GetDuration(), 0.0f);
    Ref<SpawnStateTable> table = rt::New<SpawnStateTable>();
    EXPECT_EQ(table.Get()->m_hStates->get_Count(), 0);
    EXPECT_EQ(rt::New<SpawnState>()->m_hEntries->get_Count(), 0);
    EXPECT_EQ(rt::New<TextureBytesLoader>()->m_hEntries->get_Count(), 0);
}

// Made in the engine's two steps (a loaded prefab's component, a managed
// construction by class), each record runs its own constructor.
using gametest::MadeByClass;

TEST(SmallComponents, RecordsMadeByClassRunTheirConstructors)
{
    Ref<SpawnStateTable> table = MadeByClass<SpawnStateTable>();
    // A construction that skipped the constructor would leave the container null, so this check is
    // fatal and comes before the count is read.
    ASSERT_NE(table.Get()->m_hStates.Get(), nullptr);
    EXPECT_EQ(table.Get()->m_hStates->get_Count(), 0);
    Ref<SpawnState> state = MadeByClass<SpawnState>();
    ASSERT_NE(state->m_hEntries.Get(), nullptr);
    EXPECT_EQ(state->m_hEntries->get_Count(), 0);
    Ref<TextureBytesLoader> loader = MadeByClass<TextureBytesLoader>();
    ASSERT_NE(loader.Get()->m_hEntries.Get(), nullptr);
    Ref<PlatformProfile> profile = MadeByClass<PlatformProfile>();
    EXPECT_EQ(rt::ToUtf8(profile->GetPlayerId().Get()), PlatformProfile::kDefaultPlayerId);
    // Memory that was only zeroed would give 0 here; -1 proves that the constructor ran.
    EXPECT_EQ(profile->GetNumber(), -1);
}
}  // namespace
