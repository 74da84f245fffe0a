// The score system over its real HUD (counter, score and text popups from
// a digit prefab and a real font's glyph rows): what each event kind pays
// and plays, chains, fails, the level result and rank, the bonus text
// dispatch and the HUD's place and sound sets.
#include <gc/gc.h>

#include <climits>
#include <limits>
#include <vector>

#include "game/character/Character.h"
#include "game/flow/GameSessionState.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "game/input/GameInput.h"
#include "game/input/HintTracker.h"
#include "game/input/InputSession.h"
#include "game/input/TouchInput.h"
#include "game/level2d/Level2DController.h"
#include "game/scene/SceneNode.h"
#include "game/scoring/ScoreSystem.h"
#include "game/services/GameAudioManager.h"
#include "game/services/SaveData.h"
#include "game/services/Services.h"
#include "game/services/TunableRecords.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "tests/game/text/GlyphFixture.h"

namespace glyphtest
{
using Game::ScoreSystem;
using Game::SoundSet;
using Game::TextPopup;

// Sends game events into a score system with a full HUD and checks the points, sounds, texts and
// popups that follow. The system under test records its sounds and reactions instead of playing
// them, and the test session hands the points a popup raises back to that system. These pointers
// connect the two to the running fixture, so they have to be set before the first event and are
// cleared in TearDown. Some points are added during the event itself and others only when a popup
// or a delayed bonus comes up, so many tests call Update before reading the score. Popup styles
// are class-wide and are dropped around each test.
std::vector<int32_t>* g_Sounds = nullptr;
std::vector<int32_t>* g_Reactions = nullptr;
ScoreSystem* g_Scoring = nullptr;

// The score system with its sounds and reactions heard.
struct HeardScoreSystem : ScoreSystem
{
    // Nothing is passed on to the base class, so the vector holds the ids in the order they were
    // asked for. The second argument is ignored.
    void PlayScoreSound(int32_t id, float) override { g_Sounds->push_back(id); }
    void TriggerReaction(int32_t code) override { g_Reactions->push_back(code); }
    ZERUZ_CLASS(HeardScoreSystem, ScoreSystem, "Game.dll", "GameTests", "HeardScoreSystem") {}
};

// A main session whose level kind, song, run and time a test sets, and
// which hands the popups' score events to the score system.
struct ScoreTestSession : Game::GameFlowController
{
    bool m_b2D = false, m_bSpecial = false;
    // With -1 there is no song to take thresholds from, and a level end then gives no rank
    // whatever the score.
    int32_t m_iSong = -1;
    // Read when a fail comes in, to tell a repeated fail from a separate one.
    float m_fTime = 0.0f;
    // Where the player shows: in front of the camera at the given fractions
    // moved by the world offset's x and y; behind it without m_bPlayerShown.
    bool m_bPlayerShown = false;
    ZE::Vector2 m_vPlayerAt;
    // Only the sign of z matters here: 1 is in front of the camera, -1 behind it. The caller's
    // offset is added as it comes, so a lift of 0.15 over a player at 0.2 reads back as 0.35.
    ZE::Vector3 GetPlayerViewportOffset(ZE::Vector3 offset) override
    {
        return ZE::Vector3(m_vPlayerAt.x + offset.x, m_vPlayerAt.y + offset.y, m_bPlayerShown ? 1.0f : -1.0f);
    }
    bool Is2DLevel() override { return m_b2D; }
    bool IsSpecialLevel() override { return m_bSpecial; }
    int32_t GetCurrentSongIndex() override { return m_iSong; }
    float GetLevelTime() override { return m_fTime; }
    // Goes through the global pointer rather than the session's own score system, which most tests
    // leave null. A popup that comes up while the pointer is null would crash the test.
    void RaiseScoreEventAt(int32_t kind, int32_t value, float x, float y, float z) override { g_Scoring->OnEventAt(kind, value, x, y, z); }
    ZERUZ_CLASS(ScoreTestSession, Game::GameFlowController, "Game.dll", "GameTests", "ScoreTestSession") {}
};

// Sound ids of set 0; sets 1 and 2 differ by 1000 and 2000.
constexpr int32_t kJudge[3] = {101, 102, 103};
// The chain sounds count up from 200, so the id in a failed check tells which note of the chain
// was played.
constexpr int32_t kPickup = 110, kPickupChainBase = 200, kTextDefault = 300, kText9 = 309, kText11 = 311;
constexpr int32_t kResult[5] = {401, 402, 403, 404, 405};  // no rank, wild, gold, silver, bronze

// The id tells both the role and the set: 1309 is the type 9 text's sound in set 1. A sound taken
// from the wrong set is off by a multiple of 1000.
Ref<SoundSet> MakeSet(int32_t add)
{
    Ref<SoundSet> s = rt::New<SoundSet>();
    s->m_sndJudgeOk = kJudge[0] + add, s->m_sndJudgeGood = kJudge[1] + add, s->m_sndJudgePerfect = kJudge[2] + add;
    s->m_sndPickup = kPickup + add;
    for (int32_t i = 0; i < SoundSet::kChain; ++i)
        (*s->m_sndPickupChain)[i] = kPickupChainBase + i + add;
    s->m_sndTextDefault = kTextDefault + add, s->m_sndText9 = kText9 + add, s->m_sndText11 = kText11 + add;
    s->m_sndResultNoRank = kResult[0] + add, s->m_sndResultWild = kResult[1] + add, s->m_sndResultGold = kResult[2] + add;
    s->m_sndResultSilver = kResult[3] + add, s->m_sndResultBronze = kResult[4] + add;
    return s;
}

// Builds the services, the setup and a score system afresh for each test. Expected points are
// mostly read from the system's own tunables, so the tests hold when those defaults change.
class ScoreSystemTest : public GlyphTest
{
protected:
    void SetUp() override
    {
        GlyphTest::SetUp();
        Ref<Game::ScreenMetrics> screen = Game::Services::GetScreenMetrics();
        // Screen and view have the same size, so a viewport fraction becomes a HUD place by
        // multiplying with 1920 or 1080: 0.1 across is 192 from the centre.
        screen->SetScreenWidth(1920), screen->SetScreenHeight(1080), screen->SetViewWidth(1920), screen->SetViewHeight(1080);
        // A new save for each test keeps thresholds and settings such as values 2, 7 and 19 from
        // leaking into the next one.
        Game::Services::m_hSaveData = rt::New<Game::SaveData>(true);
        Game::Services::m_hAudio = rt::New<Game::GameAudioManager>();
        m_Session = rt::New<ScoreTestSession>();
        Game::Services::m_hSession = m_Session;
        g_Sounds = &m_Sounds, g_Reactions = &m_Reactions;
        TextPopup::s_hStyles = nullptr;
        Game::ScorePopup::s_hStyles = nullptr;

        m_Setup = rt::New<Game::ScoreHudSetup>();
        m_Setup->m_hFont = Dynamic();
        m_Setup->m_hTextMaterial = NewMaterial();
        m_Setup->m_hDigitPrefab = rt::New<ZE::GameObject>(rt::NewString("DigitQuad"));
        m_Setup->m_hDigitPrefab->AddComponent<ZE::MeshFilter>();
        m_Setup->m_hDigitPrefab->AddComponent<ZE::MeshRenderer>()->set_sharedMaterial(NewMaterial());
        m_Setup->m_hInGameStyle = rt::New<Game::ScoreCounterStyle>();
        m_Setup->m_hLevelSelectStyle = rt::New<Game::ScoreCounterStyle>();
        // The ramps are empty but separate objects, so a test can tell by identity which rank's
        // ramp was taken.
        for (Ref<Game::ScoreCounterStyle> style : {m_Setup->m_hInGameStyle, m_Setup->m_hLevelSelectStyle})
            for (int32_t r = 0; r < 4; ++r)
                (*style->m_hRankRamps)[r] = rt::New<Game::CurveRGBA>();
        for (int32_t i = 0; i < 3; ++i)
            (*m_Setup->m_hSoundSets)[i] = MakeSet(1000 * i);
        m_Parent = rt::New<ZE::GameObject>(rt::NewString("Flow"));
        m_System = rt::New<HeardScoreSystem>();
        // A raw pointer; m_System holds the reference that keeps the object alive.
        g_Scoring = m_System.Get();
        m_System->Init(m_Parent, NewMaterial(), m_Setup);
        // Taken after Init from the system itself, so a test that changes a value here changes
        // what the running system uses.
        m_T = m_System->m_hTunables;
    }
    void TearDown() override
    {
        // The font event is class-wide. A handler left on it would still be called for this pool
        // after the test has ended, so it comes off before anything is released.
        GlyphTextBuilder::remove_FontsChanged(m_System->m_hTextPool->m_hOnFontsChanged);
        g_Scoring = nullptr, g_Sounds = nullptr, g_Reactions = nullptr;
        Game::Services::m_hSession = nullptr;
        Game::Services::m_hSaveData = nullptr;
        Game::Services::m_hAudio = nullptr;
        TextPopup::s_hStyles = nullptr;
        Game::ScorePopup::s_hStyles = nullptr;
        GlyphTest::TearDown();
    }
    void Clear() { m_Sounds.clear(), m_Reactions.clear(); }
    // Counts texts that are still waiting as well: a staggered popup with a negative elapsed time
    // is already active and holds its place.
    int32_t ActiveTexts()
    {
        int32_t n = 0;
        for (int32_t i = 0; i < ScoreSystem::kTextPopups; ++i)
            n += m_System->m_hTextPopups->get_Item(i)->IsActive() ? 1 : 0;
        return n;
    }
    // After a Reset the texts take the popups in order, so the first one shown is Text(0).
    Ref<TextPopup> Text(int32_t i) { return m_System->m_hTextPopups->get_Item(i); }

    Ref<ScoreTestSession> m_Session;
    Ref<Game::ScoreHudSetup> m_Setup;
    Ref<ZE::GameObject> m_Parent;
    Ref<HeardScoreSystem> m_System;
    Ref<Game::ScoreTunables> m_T;
    std::vector<int32_t> m_Sounds, m_Reactions;
};

// Grade 0 plays the same sound as grade 1 but shows and pays nothing. Grade 4 is past the last
// grade and gives no sound, text or points, yet the reaction 11 still comes.
TEST_F(ScoreSystemTest, JudgedGradesPlayTheirSoundShowTheirTextAndPay)
{
    struct Case { int32_t grade; std::vector<int32_t> sounds; int32_t points; const char* text; } cases[] = {
        {0, {kJudge[0]}, 0, nullptr},
        {1, {kJudge[0]}, m_T->m_scoreActionOk, "OK"},
        {2, {kJudge[1]}, m_T->m_scoreActionGood, "GOOD"},
        {3, {kJudge[2]}, m_T->m_scoreActionPerfect, "PERFECT"},
        {4, {}, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        m_System->Reset(false, true);
        // Cleared after the Reset, so the vectors hold only what the event itself causes.
        Clear();
        m_System->OnEventAt(0, c.grade, 30.0f, -40.0f, 0.0f);
        EXPECT_EQ(m_Sounds, c.sounds) << c.grade;
        EXPECT_EQ(m_Reactions, std::vector<int32_t>{11}) << c.grade;
        EXPECT_EQ(m_System->GetScore(), c.points) << c.grade;
        EXPECT_EQ(ActiveTexts(), c.text != nullptr ? 1 : 0) << c.grade;
        if (c.text != nullptr)
        {
            EXPECT_EQ(Utf8(Text(0)->m_text), c.text);
            EXPECT_EQ(Text(0)->m_iPoints, 0) << "a grade's text pays nothing itself";
        }
    }
}

// Pickup n of a chain pays n times the base, so eight of them pay 36 times it. The note index is
// (n - 1) % 7, which makes the eighth pickup start again at the first note.
TEST_F(ScoreSystemTest, ChainLinksPayTheirPlaceAndAFailStartsThemAgain)
{
    const int32_t base = m_T->m_scorePickupChain;
    int32_t total = 0;
    for (int32_t n = 1; n <= 8; ++n)
    {
        Clear();
        m_System->OnEvent(2, 0);
        total += n * base;
        EXPECT_EQ(m_System->GetScore(), total) << n;
        EXPECT_EQ(m_Sounds, (std::vector<int32_t>{kPickup, kPickupChainBase + (n - 1) % 7})) << n;
        EXPECT_EQ(m_Reactions, std::vector<int32_t>{13});
    }
    // Kind 21 pays its count before counting it.
    for (int32_t n = 0; n < 3; ++n)
    {
        // Compared as a difference because the pickups above have already paid. The first event of
        // this kind pays 0, the next ones 1 and 2 times the value.
        const int32_t before = m_System->GetScore();
        m_System->OnEvent(21, 0);
        EXPECT_EQ(m_System->GetScore() - before, n * m_T->m_scoreEvent21) << n;
    }
    // A fail sets back the whole block of chain counters, not just the two used above.
    m_System->OnEvent(24, 0);
    for (int32_t c = 0; c < ScoreSystem::kChainBlock; ++c)
        EXPECT_EQ(m_System->GetChain(c), 0) << c;
    const int32_t before = m_System->GetScore();
    Clear();
    m_System->OnEvent(2, 0);
    // The payment and the note both go back to the first place, so they follow the same count.
    EXPECT_EQ(m_System->GetScore() - before, base);
    EXPECT_EQ(m_Sounds.back(), kPickupChainBase);
}

// The hint tracker hears a retry from a hit chain's link (kind 11) as
// from a fail (kind 24): each counts one and sets its swing sum back;
// other kinds leave it.
TEST_F(ScoreSystemTest, AHitChainsLinkAndAFailEachTellTheHintsOfARetry)
{
    Ref<Game::HintTracker> hints = Game::Services::GetHints();
    struct Case { int32_t kind, retries; } cases[] = {{11, 1}, {2, 0}, {24, 1}, {15, 0}, {11, 1}};
    for (const Case& c : cases)
    {
        // Any value but 0 would do: it shows whether the event set the sum back or left it alone.
        hints->m_iSwingSum = 5;
        // Only the difference is compared, because the tracker comes from the shared services and
        // keeps its count from case to case.
        const int32_t before = hints->m_iRetryCount;
        m_System->OnEvent(c.kind, 10);
        EXPECT_EQ(hints->m_iRetryCount - before, c.retries) << "kind " << c.kind;
        EXPECT_EQ(hints->m_iSwingSum, c.retries != 0 ? 0 : 5) << "kind " << c.kind;
    }
}

TEST_F(ScoreSystemTest, FailsCloseTogetherInLevelTimeRepeatAndCheckpointsRewind)
{
    struct Case { float time; int32_t repeat; } cases[] = {{10.0f, 1}, {10.1f, 2}, {10.15f, 3}, {10.3f, 1}, {10.35f, 2}};
    for (const Case& c : cases)
    {
        m_Session->m_fTime = c.time;
        m_System->OnEvent(24, 0);
        EXPECT_EQ(m_System->m_repeatFails, c.repeat) << c.time;
    }
    EXPECT_EQ(m_System->GetFailsTotal(), 5);
    EXPECT_TRUE(m_System->IsStruggling()) << "five fails since the checkpoint";
    // The skip dialog's "never ask" (save value 7 = 1) ends the struggle for
    // good: the dialog is not offered and no restart is let on; the
    // settings entry that puts the value back to 0 brings it back.
    Game::Services::GetSaveData()->SetValue(7, 1);
    EXPECT_FALSE(m_System->IsStruggling()) << "never ask";
    Game::Services::GetSaveData()->SetValue(7, 0);
    EXPECT_TRUE(m_System->IsStruggling()) << "asked again";
    // Build up a state worth 300 points and one collectible, then let kind 22 make it the
    // checkpoint. The struggle ends because its fails are counted from there; the total of five
    // stays.
    m_System->OnEvent(15, 300);
    m_System->OnEvent(9, 4);
    m_System->OnEvent(22, 0);
    EXPECT_TRUE(m_System->HasNoFailSinceCheckpoint());
    EXPECT_FALSE(m_System->IsStruggling());
    // Gained after the checkpoint, so the rewind has to take back both the 200 points and the
    // second collectible.
    m_System->OnEvent(15, 200);
    m_System->OnEvent(9, 33);
    EXPECT_EQ(m_System->GetCollectedMask(), (1 << 4) | (1 << 1)) << "index 33 is bit 1";
    // Kind 26 goes back to the checkpoint: the score is 300 and one collectible again, and the
    // mask loses bit 1.
    m_System->OnEvent(26, 0);
    EXPECT_EQ(m_System->GetScore(), 300 + m_T->m_scoreCollectible);
    EXPECT_EQ(m_System->GetCollectedMask(), 1 << 4);
    EXPECT_EQ(m_System->GetCounter()->GetDisplayed(), m_System->GetScore()) << "a rewind sets the counter at once";
    Ref<Game::ScoreResult> r = m_System->GetResult();
    EXPECT_EQ(r->m_score, m_System->GetScore());
    // Fails are not rewound; the result reports the five from before the checkpoint.
    EXPECT_EQ(r->m_fails, 5);
    EXPECT_EQ(r->m_collectedMask, 1 << 4);
}

// The score is held against 1000, 600 and 300 from the top, so 700 misses gold and gets silver.
// The wild text needs save value 19 on and the song's clear score of 1500; at 1499 the same run
// shows plain gold.
TEST_F(ScoreSystemTest, TheLevelEndShowsTheRankOfTheSongsThresholdsOnce)
{
    Ref<Game::SaveData> save = Game::Services::GetSaveData();
    const int32_t song = 3;
    save->SetRankThreshold(song, 0, 1000), save->SetRankThreshold(song, 1, 600), save->SetRankThreshold(song, 2, 300);
    save->SetClearScore(song, 1500);
    // INT_MAX stands for no rank. Any rank outside 0 to 2 takes the fourth ramp, at index 3.
    struct Case { int32_t song, wildOn, score; const char* text; int32_t sound, rank; } cases[] = {
        {-1, 0, 500, "CLEAR", kResult[0], INT_MAX},
        {-1, 1, 500, "CLEAR", kResult[0], INT_MAX},
        {song, 0, 200, "CLEAR", kResult[0], INT_MAX},
        {song, 0, 300, "BRONZE", kResult[4], 2},
        {song, 0, 700, "SILVER", kResult[3], 1},
        {song, 0, 1600, "GOLD", kResult[2], 0},
        {song, 1, 1499, "GOLD", kResult[2], 0},
        {song, 1, 1500, "WILD!", kResult[1], 0},
    };
    for (const Case& c : cases)
    {
        m_System->Reset(false, true);
        m_Session->m_iSong = c.song;
        save->SetValue(19, c.wildOn);
        // Kind 15 adds its value as it is, which lets a case set the exact score.
        m_System->OnEvent(15, c.score);
        Clear();
        m_System->OnEvent(27, 0);
        Ref<Game::ScoreCounter> counter = m_System->GetCounter();
        EXPECT_TRUE(counter->IsResultShown()) << c.score;
        EXPECT_EQ(Utf8(counter->m_hResultText->m_text), c.text) << c.song << " " << c.score;
        EXPECT_EQ(m_Sounds, std::vector<int32_t>{c.sound}) << c.score;
        // The wild text keeps the threshold rank's ramp.
        EXPECT_EQ((*counter->m_hStyle->m_hStates)[Game::ScoreCounterStyle::kResult]->m_hRamp,
                  (*counter->m_hStyle->m_hRankRamps)[uint32_t(c.rank) < 3u ? c.rank : 3])
            << c.score;
        // The setting is flipped before the second level end, so a result worked out again could
        // differ: the 1500 case would turn from wild to gold.
        save->SetValue(19, 1 - c.wildOn);
        Clear();
        m_System->OnEvent(27, 0);
        EXPECT_TRUE(m_Sounds.empty()) << "a second level end changes nothing";
        EXPECT_EQ(Utf8(counter->m_hResultText->m_text), c.text);
    }
}

// For type 16 the second argument picks the band: 2 and 3 pay 50, 4 to 7 pay 200, 8 to 13 pay 1000
// and 14 pays 2500. 0 and 1 pay 2500 as well. The other types read their points from the tunables.
TEST_F(ScoreSystemTest, BonusTextsTakeTheirTypesTextAndPoints)
{
    struct Case { int32_t type, sub, points; const char* text; } cases[] = {
        {16, 0, 2500, "INCREDIBLE"}, {16, 1, 2500, "INCREDIBLE"}, {16, 2, 50, "NICE"}, {16, 3, 50, "NICE"}, {16, 4, 200, "GREAT"},
        {16, 7, 200, "GREAT"}, {16, 8, 1000, "AMAZING"}, {16, 13, 1000, "AMAZING"}, {16, 14, 2500, "INCREDIBLE"},
        {14, 0, m_T->m_scoreText14, "SECRET"}, {2, 0, m_T->m_scoreSlide, "SLIDE"}, {1, 0, m_T->m_scoreTextDefault, "JUMP"},
    };
    for (const Case& c : cases)
    {
        m_System->Reset(false, true);
        m_System->ShowText(c.type, c.sub, nullptr);
        EXPECT_EQ(ActiveTexts(), 1);
        EXPECT_EQ(Text(0)->m_iPoints, c.points) << c.type << " " << c.sub;
        EXPECT_EQ(Utf8(Text(0)->m_text), c.text) << c.type << " " << c.sub;
        EXPECT_EQ(Text(0)->GetKind(), c.type);
    }
    // Types 11 and 12 count on one counter.
    m_System->Reset(false, true);
    m_System->ShowText(11, 0, nullptr);
    // Type 12 is the second count on the shared counter, so it pays twice the type 11 value.
    m_System->ShowText(12, 0, nullptr);
    EXPECT_EQ(Text(0)->m_iPoints, m_T->m_scoreText11);
    EXPECT_EQ(Text(1)->m_iPoints, 2 * m_T->m_scoreText11);
    EXPECT_EQ(Text(1)->m_iSoundId, kText11);
    // The points come when the text comes up, as a kind 15 event.
    m_System->Update(false, 0.016f);
    // One short frame is enough for both texts, so these types do not wait behind each other.
    // Together they pay 1 + 2 = 3 times the value, sent through the test session.
    EXPECT_EQ(m_System->GetScore(), 3 * m_T->m_scoreText11);
}

// A bonus text rises 0.15 along the player's body up from where the player
// shows: world up without a player, sideways for a rider on its side.
TEST_F(ScoreSystemTest, ABonusTextRisesAlongThePlayersBodyUp)
{
    m_Session->m_bPlayerShown = true;
    m_Session->m_vPlayerAt = ZE::Vector2(0.1f, 0.2f);
    Ref<Game::Character> rider = rt::New<Game::Character>();
    Ref<ZE::GameObject> body = rt::New<ZE::GameObject>(rt::NewString("Body"));
    // Built by hand, with the node's object and transform both pointing at the same body, so
    // turning the body turns the node's up.
    rider->m_hBodyNode = rt::New<Game::SceneNode>();
    rider->m_hBodyNode->m_hGameObject = body;
    rider->m_hBodyNode->m_hTransform = body->get_transform();
    // Turned a quarter about z: its up is the world's -x.
    body->get_transform()->set_rotation(ZE::Quaternion::Euler(0.0f, 0.0f, 90.0f));
    // Without a player the lift goes up, 0.2 + 0.15 = 0.35. With the rider on its side it goes
    // left, 0.1 - 0.15 = -0.05, and the height stays at 0.2.
    struct Case { bool player; float x, y; } cases[] = {{false, 0.1f, 0.35f}, {true, -0.05f, 0.2f}};
    for (const Case& c : cases)
    {
        m_System->Reset(false, true);
        m_Session->SetPlayerRaw(c.player ? rider : nullptr);
        m_System->ShowText(1, 0, nullptr);
        ASSERT_TRUE(Text(0)->IsActive());
        const ZE::Vector3 at = Text(0)->m_hNode->m_hTransform->get_localPosition();
        EXPECT_NEAR(at.x, c.x * 1920.0f, 0.01f) << c.player;
        EXPECT_NEAR(at.y, c.y * 1080.0f, 0.01f) << c.player;
    }
    m_Session->SetPlayerRaw(nullptr);
    m_Session->m_bPlayerShown = false;
}

// The input service's popup for several targets released together goes
// through the game's input session to the main session's score system.
TEST_F(ScoreSystemTest, TheInputSessionsMultiReleasePopupReachesTheScoreSystem)
{
    // Drops a session left by an earlier test; the Get below then has to supply one by itself.
    Game::InputSession::Set(nullptr);
    m_System->Reset(false, true);
    Game::InputSession::Get()->ShowTextPopup(16, 3);
    EXPECT_EQ(ActiveTexts(), 0);  // the session has no score system yet
    // The input session looks the score system up at the call, so setting it now is enough for the
    // second popup to arrive.
    m_Session->m_hScoreSystem = m_System;
    Game::InputSession::Get()->ShowTextPopup(16, 3);
    ASSERT_EQ(ActiveTexts(), 1);
    EXPECT_EQ(Text(0)->GetKind(), 16);
    EXPECT_EQ(Utf8(Text(0)->m_text), "NICE");
    EXPECT_EQ(Text(0)->m_iPoints, 50);
    m_Session->m_hScoreSystem = nullptr;
}

// A staggering text waits 0.2 s for every text younger than 0.2 s, waiting ones included. Three
// shown in one frame therefore start at 0, -0.2 and -0.4.
TEST_F(ScoreSystemTest, StaggeringTextsWaitBehindTheYoungOnesAndBusyPopupsDropTheText)
{
    for (int32_t i = 0; i < 3; ++i)
        m_System->ShowText(1, 0, nullptr);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(Text(i)->GetElapsed(), -0.2f * float(i)) << i;
    // After 0.25 s the ages are 0.25, 0.05 and -0.15: two are younger than 0.2.
    m_System->Update(false, 0.25f);
    m_System->ShowText(1, 0, nullptr);
    EXPECT_FLOAT_EQ(Text(3)->GetElapsed(), -0.4f);
    // A type that does not stagger comes at once.
    m_System->ShowText(4, 0, nullptr);
    EXPECT_FLOAT_EQ(Text(4)->GetElapsed(), 0.0f);
    // Fills the last three of the eight popups, so the next text finds none free.
    for (int32_t i = 5; i < 8; ++i)
        m_System->ShowText(5, 0, nullptr);
    ASSERT_EQ(ActiveTexts(), 8);
    // Taken after the fill, so a change can only come from the two dropped texts.
    const int32_t score = m_System->GetScore();
    Clear();
    // Type 9 counts its own chain. Without a free popup there is no sound and there are no points,
    // but the count still goes to 2.
    m_System->ShowText(9, 0, nullptr);
    m_System->ShowText(9, 0, nullptr);
    EXPECT_EQ(m_System->GetChain(ScoreSystem::kText9), 2) << "the count advances without a popup";
    EXPECT_EQ(m_System->GetScore(), score);
    EXPECT_TRUE(m_Sounds.empty());
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_NE(Text(i)->GetKind(), 9) << i;
}

// In a 2D level a text has no popup to wait for, so its points and its sound come within the call
// and no Update is needed.
TEST_F(ScoreSystemTest, InTwoDimensionalLevelsTextsPayAtOnceWithoutAPopup)
{
    m_Session->m_b2D = true;
    // The set is chosen only when this is called, so it has to follow the change of level kind.
    m_System->SelectSoundSet();
    m_System->ShowText(9, 0, nullptr);
    EXPECT_EQ(ActiveTexts(), 0);
    EXPECT_EQ(m_System->GetScore(), m_T->m_scoreText9);
    EXPECT_EQ(m_Sounds, std::vector<int32_t>{1000 + kText9}) << "set 1's sound";
    Clear();
    // Type 0 with 1 adds no points in this case, only the default text sound; the score stays at
    // the type 9 payment.
    m_System->ShowText(0, 1, nullptr);
    EXPECT_EQ(ActiveTexts(), 0);
    EXPECT_EQ(m_System->GetScore(), m_T->m_scoreText9);
    EXPECT_EQ(m_Sounds, std::vector<int32_t>{1000 + kTextDefault});
}

// The main session finds the 2D controller as the runner's main actor, and
// the counter dims while the 2D figure stands in its top-left corner
// (x < -0.3, y > 0.25 of the screen), holds half a second after it leaves
// and comes back at twice the speed, never below 0.2.
TEST_F(ScoreSystemTest, TheCounterDimsWhileTheTwoDimensionalFigureStandsInItsCorner)
{
    EXPECT_EQ(rt::New<Game::GameSessionState>()->Get2DController(), nullptr) << "only the main session finds one";
    EXPECT_EQ(m_Session->Get2DController(), nullptr) << "no runner";
    Ref<Game::LevelRunner> runner = rt::New<ZE::GameObject>(rt::NewString("Runner"))->AddComponent<Game::LevelRunner>();
    m_Session->m_hRunner = runner;
    // A main actor of another class must not be taken for the 2D controller, so a runner with an
    // actor is not enough.
    runner->m_hLevelComponent = rt::New<ZE::GameObject>(rt::NewString("Actor"))->AddComponent<Game::LevelActor>();
    EXPECT_EQ(m_Session->Get2DController(), nullptr) << "another main actor";
    Ref<Game::Level2DController> level = rt::New<ZE::GameObject>(rt::NewString("Level2D"))->AddComponent<Game::Level2DController>();
    runner->m_hLevelComponent = level;
    EXPECT_EQ(m_Session->Get2DController(), level);

    Ref<Game::Level2DAvatar> figure = rt::New<Game::Level2DAvatar>();
    // Node, object and transform are put together by hand, since the counter's test needs only the
    // figure's place.
    figure->m_hRootNode = rt::New<Game::SceneNode>();
    figure->m_hRootNode->m_hGameObject = rt::New<ZE::GameObject>(rt::NewString("Figure"));
    figure->m_hRootNode->m_hTransform = figure->m_hRootNode->m_hGameObject->get_transform();
    level->m_hPlayer = figure;
    // Reference pixels of the 1920 x 1080 screen; steps of 1/8 s keep the
    // hold's count-down exact.
    const ZE::Vector2 corner(-577.0f, 324.0f), edgeX(-576.0f, 324.0f), edgeY(-577.0f, 270.0f);
    // The place has to be strictly inside: -576 is exactly -0.3 and 270 exactly 0.25 of the
    // screen, and both count as outside. The first step is in the corner but not in a 2D level.
    // Dimming takes 0.125 a step; after leaving, four steps use up the half second at 0.75, and
    // the fifth adds 0.25 and reaches 1. The last dimming would give 0.125 and stops at 0.2.
    struct Step { ZE::Vector2 at; bool twoD; float visibility; } steps[] = {
        {corner, false, 1.0f},  {corner, true, 0.875f}, {corner, true, 0.75f},  {edgeX, true, 0.75f},   {edgeX, true, 0.75f},
        {edgeY, true, 0.75f},   {edgeY, true, 0.75f},   {edgeY, true, 1.0f},    {corner, true, 0.875f}, {corner, true, 0.75f},
        {corner, true, 0.625f}, {corner, true, 0.5f},   {corner, true, 0.375f}, {corner, true, 0.25f},  {corner, true, 0.2f},
        {corner, true, 0.2f},
    };
    int32_t n = 0;
    for (const Step& s : steps)
    {
        m_Session->m_b2D = s.twoD;
        figure->m_hRootNode->m_hTransform->set_localPosition(ZE::Vector3(s.at.x, s.at.y, 5.0f));
        // The figure is moved first, since the visibility follows the place it has in the same
        // frame.
        m_System->Update(false, 0.125f);
        EXPECT_FLOAT_EQ(m_System->GetCounterVisibility(), s.visibility) << "step " << n;
        ++n;
    }
    m_Session->m_hRunner = nullptr;
}

// The counter dims while the hold prompt runs below 0.9 of its charge and
// while the second prompt runs unfinished.
TEST_F(ScoreSystemTest, TheCounterDimsWhileAHoldOrSecondPromptIsUnfinished)
{
    Ref<Game::GameInput> input = rt::New<Game::GameInput>();
    Game::Services::m_hInput = input;
    // A hold dims only while it has time left and a charge above 0 and below 0.9; with no charge
    // yet the counter stays lit. The second prompt dims while it has time left and is either not
    // shown or filled below 0.995, so a full but unshown one still dims.
    struct Case { float aimLeft, charge, ringLeft; bool shown; float fill; bool dims; } cases[] = {
        {1.0f, 0.5f, 0.0f, false, 0.0f, true},   {1.0f, 0.89f, 0.0f, false, 0.0f, true}, {1.0f, 0.9f, 0.0f, false, 0.0f, false},
        {1.0f, 0.0f, 0.0f, false, 0.0f, false},  {0.0f, 0.5f, 0.0f, false, 0.0f, false}, {0.0f, 0.0f, 1.0f, false, 1.0f, true},
        {0.0f, 0.0f, 1.0f, true, 0.99f, true},   {0.0f, 0.0f, 1.0f, true, 0.995f, false}, {0.0f, 0.0f, 0.0f, false, 0.0f, false},
    };
    for (const Case& c : cases)
    {
        // Puts the visibility back to 1 as well, so each case starts lit and one frame of 0.125
        // leaves 0.875.
        m_System->Reset(false, false);
        input->m_fAimTimeLeft = c.aimLeft, input->m_fAimCharge = c.charge;
        input->m_fRingTimeLeft = c.ringLeft, input->m_bRingShown = c.shown, input->m_fRingFill = c.fill;
        m_System->Update(false, 0.125f);
        EXPECT_FLOAT_EQ(m_System->GetCounterVisibility(), c.dims ? 0.875f : 1.0f)
            << c.aimLeft << " " << c.charge << " " << c.ringLeft << " " << c.shown << " " << c.fill;
    }
    Game::Services::m_hInput = nullptr;
}

// When no score popup is free, a placed event still pays but gets no number on the screen.
TEST_F(ScoreSystemTest, WithAllScorePopupsBusyPointsAreStillAdded)
{
    for (int32_t i = 0; i < ScoreSystem::kScorePopups; ++i)
        m_System->OnEventAt(15, 10 + i, 0.0f, 0.0f, 0.0f);
    // Gives the popups an age above 0. One taken over by the next event would start at 0 again and
    // be caught by the last check.
    m_System->Update(false, 0.01f);
    for (int32_t i = 0; i < ScoreSystem::kScorePopups; ++i)
        ASSERT_TRUE(m_System->m_hScorePopups->get_Item(i)->IsActive()) << i;
    const int32_t before = m_System->GetScore();
    m_System->OnEventAt(15, 500, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(m_System->GetScore(), before + 500);
    for (int32_t i = 0; i < ScoreSystem::kScorePopups; ++i)
        EXPECT_GT(m_System->m_hScorePopups->get_Item(i)->GetElapsed(), 0.0f) << "popup " << i << " was not spawned again";
}

// The points are added at once, but the shown number runs after them, and the counter has to
// report busy until it has caught up.
TEST_F(ScoreSystemTest, TheCounterIsBusyWhileTheShownValueClimbs)
{
    EXPECT_FALSE(m_System->IsCounterBusy());
    m_System->OnEvent(15, 500);
    EXPECT_TRUE(m_System->IsCounterBusy());
    // 600 frames are ten seconds at 60 per second, far more than the climb needs. Reaching the
    // limit means the counter stayed busy.
    int32_t frames = 0;
    bool climbing = false;
    for (; frames < 600 && m_System->IsCounterBusy(); ++frames)
    {
        m_System->Update(false, 1.0f / 60.0f);
        const int32_t shown = m_System->GetCounter()->GetDisplayed();
        climbing |= shown > 0 && shown < 500;
        // Being short of 500 and no longer busy at the same time would let a caller go on before
        // the number is complete.
        if (shown < 500)
        {
            EXPECT_TRUE(m_System->IsCounterBusy()) << "frame " << frames << " shows " << shown;
        }
    }
    EXPECT_TRUE(climbing) << "the value passes through the numbers between";
    EXPECT_LT(frames, 600);
    EXPECT_EQ(m_System->GetCounter()->GetDisplayed(), 500);
}

// The counter dims by the frame's step while a hold prompt charges (below
// 0.9) or a second prompt runs unfinished, and stays lit once the hold is
// charged, the second prompt complete, or neither runs.
TEST_F(ScoreSystemTest, TheCounterDimsWhileAHoldPromptChargesOrASecondPromptRuns)
{
    Ref<Game::GameInput> input = rt::New<Game::GameInput>();
    Game::Services::m_hInput = input;
    // The destructor takes the input service away again on every way out of the test, an early
    // return included.
    struct Unset
    {
        ~Unset() { Game::Services::m_hInput = nullptr; }
    } unset;
    struct Case
    {
        const char* what;
        float aimTimeLeft, aimCharge, ringTimeLeft;
        bool ringShown;
        float ringFill;
        bool dims;
    };
    const float dt = 1.0f / 60.0f;
    for (const Case& c : {Case{"no prompt", 0.0f, 0.0f, 0.0f, false, 0.0f, false},
                          Case{"a hold charging at 0.5", 1.0f, 0.5f, 0.0f, false, 0.0f, true},
                          Case{"a hold charged to 0.9", 1.0f, 0.9f, 0.0f, false, 0.0f, false},
                          Case{"a second prompt running", 0.0f, 0.0f, 1.0f, true, 0.5f, true},
                          Case{"a second prompt complete", 0.0f, 0.0f, 1.0f, true, 1.0f, false}})
    {
        SCOPED_TRACE(c.what);
        // Brings the visibility back to 1 before the case, so that one frame shows either 1 or 1 -
        // dt.
        m_System->Reset(false, true);
        input->m_fAimTimeLeft = c.aimTimeLeft, input->m_fAimCharge = c.aimCharge;
        input->m_fRingTimeLeft = c.ringTimeLeft, input->m_bRingShown = c.ringShown, input->m_fRingFill = c.ringFill;
        m_System->Update(false, dt);
        EXPECT_FLOAT_EQ(m_System->GetCounterVisibility(), c.dims ? 1.0f - dt : 1.0f);
    }
}

// The counter's origin is the centre of a 64 x 96 digit, so half a digit, 32 and 48, keeps the
// whole quad inside the corner at (-960, 540).
TEST_F(ScoreSystemTest, TheHudSitsAtTheViewsTopLeftAndTheSoundSetFollowsTheLevel)
{
    EXPECT_EQ(m_System->m_hHudRoot->get_transform()->get_localPosition(), ZE::Vector3(-960.0f + 32.0f, 540.0f - 48.0f, 5.0f));
    EXPECT_EQ(m_System->m_hHudRoot->get_transform()->get_parent(), m_Parent->get_transform());
    Ref<Game::ScoreCounter> counter = m_System->GetCounter();
    // A 2D level takes set 1 but keeps the in-game style; only a special level takes set 2 and the
    // level select style. The repeated first step checks that choosing the same set twice changes
    // nothing.
    struct Step { bool twoD, special; int32_t set; bool levelSelectStyle; } steps[] = {
        {true, false, 1, false}, {true, false, 1, false}, {false, false, 0, false}, {false, true, 2, true}, {false, false, 0, false},
    };
    for (const Step& s : steps)
    {
        m_Session->m_b2D = s.twoD, m_Session->m_bSpecial = s.special;
        m_System->SelectSoundSet();
        EXPECT_EQ(m_System->m_hSounds, (*m_Setup->m_hSoundSets)[s.set]);
        EXPECT_EQ(counter->m_hStyle, s.levelSelectStyle ? m_Setup->m_hLevelSelectStyle : m_Setup->m_hInGameStyle);
    }
}
// With the input service's touch controls on (scheme 3) the HUD takes the
// touch layout's counter offsets.
TEST_F(ScoreSystemTest, TheHudTakesTheTouchOffsetsWhileTouchControlsAreOn)
{
    // The plain offsets are set to 0, so the touch values of 10 and 20 are the only shift that can
    // show.
    m_System->m_hSetup->m_counterOffsetX = 0, m_System->m_hSetup->m_counterOffsetY = 0;
    m_System->m_hSetup->m_counterOffsetXTouch = 10, m_System->m_hSetup->m_counterOffsetYTouch = 20;
    const float ui = Game::Services::GetScreenMetrics()->GetUiScale();
    const float halfW = float(m_System->m_hSetup->m_digitWidth) * 0.5f, halfH = float(m_System->m_hSetup->m_digitHeight) * 0.5f;
    Ref<Game::GameInput> input = rt::New<Game::GameInput>();
    input->m_hTouch = rt::New<Game::TouchDragInput>();
    Game::Services::m_hInput = input;
    const struct
    {
        // Save value 2 holds the control scheme. Going from 3 back to 0 with the touch input still
        // there shows that the scheme decides, and not just the presence of touch.
        int32_t scheme;
        float ox, oy;
    } cases[] = {{3, 10.0f, 20.0f}, {0, 0.0f, 0.0f}};
    for (const auto& c : cases)
    {
        Game::Services::GetSaveData()->SetValue(2, c.scheme);
        // The offsets are read when the layout is worked out, so a change of scheme shows only
        // after this call. The vertical offset is subtracted: a positive one moves the counter
        // down.
        m_System->UpdateLayout();
        EXPECT_EQ(m_System->m_hHudRoot->get_transform()->get_localPosition(),
                  ZE::Vector3(-960.0f + (halfW + c.ox) * ui, 540.0f - (halfH + c.oy) * ui, 5.0f))
            << c.scheme;
    }
    Game::Services::m_hInput = nullptr;
}

TEST_F(ScoreSystemTest, TheHudTakesItsLayoutValuesAndTextsFromThePresentationGroups)
{
    Ref<ZE::GameObject> holder = rt::New<ZE::GameObject>(rt::NewString("Presentation"));
    Ref<Game::PresentationTunables> p = holder->AddComponent<Game::PresentationTunables>();
    // A fresh record holds the defaults of a setup and its score values.
    Ref<Game::ScoreTunables> defaults = rt::New<Game::ScoreTunables>();
    EXPECT_EQ(p->m_scoreActionPerfect, defaults->m_scoreActionPerfect);
    EXPECT_EQ(p->m_scoreText14, defaults->m_scoreText14);
    EXPECT_EQ(p->m_mashLevelHigh, defaults->m_mashLevelHigh);
    EXPECT_EQ(Utf8(p->m_textNoRank), "CLEAR");
    // "Score Counter (Shared)", "Popup (Shared)", "Score Result Text",
    // "Score Values", "Score Streak UI" and the bonus texts.
    p->m_counterOffsetX = 12, p->m_counterOffsetY = -8, p->m_counterOffsetXTouch = 30, p->m_counterOffsetYTouch = -20;
    // Two separate spacings: the first goes to the counter's digits, the second to the score
    // popups.
    p->m_digitWidth = 48, p->m_digitHeight = 72, p->m_digitSpacing = 44, p->m_popupDigitSpacing = 36;
    p->m_fTextTime = 3.5f, p->m_fTextDelayBetween = 0.05f, p->m_fTextOffsetY = -84.0f, p->m_fTextOffsetYTouch = -100.0f;
    p->m_hTextScale = ZE::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    p->m_scoreActionPerfect = 250, p->m_scoreEvent21 = 15, p->m_mashLevelLow = 7, p->m_fGlowGain = 0.25f;
    p->m_textNoRank = rt::NewString("DONE"), p->m_textActionPerfect = rt::NewString("SUPERB"), p->m_textMisc6 = rt::NewString("GLIDE");
    Ref<Game::ScoreHudSetup> setup = rt::New<Game::ScoreHudSetup>();
    // Copies the record into the setup; the checks below read only the setup, its text style and
    // its tunables.
    setup->ReadPresentation(p.Get());
    EXPECT_EQ(setup->m_counterOffsetX, 12.0f);
    EXPECT_EQ(setup->m_counterOffsetY, -8.0f);
    EXPECT_EQ(setup->m_counterOffsetXTouch, 30.0f);
    EXPECT_EQ(setup->m_counterOffsetYTouch, -20.0f);
    EXPECT_EQ(setup->m_digitWidth, 48);
    EXPECT_EQ(setup->m_digitHeight, 72);
    EXPECT_EQ(setup->m_counterSpacing, 44);
    EXPECT_EQ(setup->m_popupSpacing, 36);
    ASSERT_NE(setup->m_hResultTextStyle, nullptr);
    EXPECT_EQ(setup->m_hResultTextStyle->m_fLetterTime, 3.5f);
    EXPECT_EQ(setup->m_hResultTextStyle->m_fLetterDelay, 0.05f);
    // The style takes the record's curve object itself, not a copy, so a later change of that
    // curve shows in the style.
    EXPECT_EQ(setup->m_hResultTextStyle->m_hScale, p->m_hTextScale);
    // Curves the record leaves out keep the style's own.
    EXPECT_NE(setup->m_hResultTextStyle->m_hAlpha, nullptr);
    EXPECT_EQ(setup->m_resultTextOffsetY, -84.0f);
    EXPECT_EQ(setup->m_resultTextOffsetYTouch, -100.0f);
    // A plain pointer for the checks; the setup keeps the tunables alive.
    Game::ScoreTunables* t = setup->m_hTunables.Get();
    EXPECT_EQ(t->m_scoreActionPerfect, 250);
    EXPECT_EQ(t->m_scoreEvent21, 15);
    EXPECT_EQ(t->m_mashLevelLow, 7);
    EXPECT_EQ(t->m_fGlowGain, 0.25f);
    EXPECT_EQ(Utf8(t->m_textNoRank), "DONE");
    EXPECT_EQ(Utf8(t->m_textActionPerfect), "SUPERB");
    EXPECT_EQ(Utf8(t->m_textMisc6), "GLIDE");
    EXPECT_NE(t->m_hGlowPulseCurve, nullptr);
    // A score system built from it pays the record's values.
    Ref<HeardScoreSystem> system = rt::New<HeardScoreSystem>();
    // The font, material, prefab and sounds are borrowed from the fixture's setup, and its counter
    // styles replace the ones read from the record. The tunables under test stay.
    setup->m_hFont = m_Setup->m_hFont, setup->m_hTextMaterial = m_Setup->m_hTextMaterial, setup->m_hDigitPrefab = m_Setup->m_hDigitPrefab;
    setup->m_hInGameStyle = m_Setup->m_hInGameStyle, setup->m_hLevelSelectStyle = m_Setup->m_hLevelSelectStyle;
    setup->m_hSoundSets = m_Setup->m_hSoundSets;
    Ref<ZE::GameObject> parent = rt::New<ZE::GameObject>(rt::NewString("HudParent"));
    system->Init(parent, NewMaterial(), setup);
    system->OnEvent(0, 3);
    EXPECT_EQ(system->GetScore(), 250);
    // The two objects were made only for this test, so they are destroyed here rather than left to
    // the fixture.
    ZE::Object::DestroyImmediate(parent.Get(), false);
    ZE::Object::DestroyImmediate(holder.Get(), false);
}

// The record's nested groups: the two counter blocks become the in-game
// and level-select styles (the result state moving as the plus state, the
// show/hide curves copies of the block's, ramps read from the textures);
// each of the 19 popup groups its style in order, only style 12 keeping a
// translate curve and only 7 and 8 a horizontal one; the three text groups
// the text kinds' styles, the combo text with the bonus text's ramp; the
// streak records their thresholds.
TEST_F(ScoreSystemTest, TheCounterPopupTextAndStreakStylesComeFromTheirPresentationGroups)
{
    Ref<ZE::GameObject> holder = rt::New<ZE::GameObject>(rt::NewString("Presentation"));
    Ref<Game::PresentationTunables> p = holder->AddComponent<Game::PresentationTunables>();
    // Both pixels have the same colour, so sampling the finished ramp anywhere gives that colour
    // back.
    const auto ramp = [](ZE::Color c) {
        Ref<ZE::Texture2D> t = rt::New<ZE::Texture2D>(2, 1);
        t->SetPixel(0, 0, c);
        t->SetPixel(1, 0, c);
        t->Apply();
        return t;
    };
    // The green values 0.8, 1 and 0 differ, so reading green alone tells which texture a ramp came
    // from.
    const ZE::Color gold(1.0f, 0.8f, 0.0f, 1.0f), bonus(0.0f, 1.0f, 0.5f, 1.0f), rainbow(1.0f, 0.0f, 1.0f, 1.0f);
    Game::ScoreCounterGroup* c = p->m_scoreCounter.Get();
    c->m_hShowHideAlpha = ZE::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 0.0f);
    c->m_hPlusScale = ZE::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 1.5f);
    c->m_hPlusTranslate = ZE::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 6.0f);
    c->m_fDigitOnceMaxScale = 1.25f, c->m_fResultHideTime = 3.0f;
    c->m_hGoldRamp = ramp(gold);
    p->m_levelSelectScore->m_fResultHideTime = 7.0f;
    Ref<ZE::AnimationCurve> push = ZE::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 30.0f);
    Ref<ZE::AnimationCurve> sideways = ZE::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 40.0f);
    // The order is the contract: a group's place in this array is the number of the style it
    // fills, so drift is style 7, grind 8 and the button mash bonus 12.
    Game::ScorePopupGroup* groups[19] = {
        p->m_streakPopup.Get(),       p->m_actionPopup.Get(),     p->m_bonusScorePopup.Get(),     p->m_comboScorePopup.Get(),
        p->m_shootPopup.Get(),        p->m_shootMiniPopup.Get(),  p->m_shootLaserPopup.Get(),     p->m_driftPopup.Get(),
        p->m_grindPopup.Get(),        p->m_dragonPopup.Get(),     p->m_unbreakMyHeartPopup.Get(), p->m_buttonMashPopup.Get(),
        p->m_buttonMashBonus.Get(),   p->m_secretBananaPopup.Get(), p->m_coinPopup.Get(),         p->m_boostPopup.Get(),
        p->m_rainbowScorePopup.Get(), p->m_teleportPopup.Get(),   p->m_scorePopup.Get()};
    for (int i = 0; i < 19; ++i)
    {
        // The times run from 0.5 to 2.3 with no two alike, so two groups in swapped places would
        // be noticed.
        groups[i]->m_fTime = 0.5f + 0.1f * float(i);
        // All groups get both curves, which makes a style that drops one visible in the checks
        // below.
        groups[i]->m_hTranslate = push, groups[i]->m_hTranslateX = sideways;
    }
    p->m_bonusTextPopup->m_hRamp = ramp(bonus);
    p->m_bonusTextPopup->m_fTime = 1.5f;
    p->m_comboTextPopup->m_fDelayBetween = 0.1f;
    p->m_rainbowTextPopup->m_hRamp = ramp(rainbow);
    p->m_hTextSilverRamp = ramp(bonus);
    p->m_pickupStreakThreshold->m_enabled = true, p->m_pickupStreakThreshold->m_min = 3, p->m_pickupStreakThreshold->m_fWindow = 0.5f;
    p->m_laserStreakThreshold->m_max = 9;

    Ref<Game::ScoreHudSetup> setup = rt::New<Game::ScoreHudSetup>();
    setup->ReadPresentation(p.Get());
    Ref<Game::ScoreCounterStyle> style = setup->m_hInGameStyle;
    ASSERT_NE(style, nullptr);
    Game::ScoreCounterState* plus = (*style->m_hStates)[Game::ScoreCounterStyle::kPlus].Get();
    Game::ScoreCounterState* result = (*style->m_hStates)[Game::ScoreCounterStyle::kResult].Get();
    // Both states point at the one curve object of the block, so editing that curve changes the
    // plus and the result movement together.
    EXPECT_EQ(plus->m_hScale, c->m_hPlusScale);
    EXPECT_EQ(result->m_hScale, c->m_hPlusScale);
    EXPECT_EQ(result->m_hTranslate, c->m_hPlusTranslate);
    EXPECT_NE(style->m_hShowHideAlpha, c->m_hShowHideAlpha) << "a copy";
    // The copy has to keep the shape: a line from 1 to 0 is at 0.75 after a quarter.
    EXPECT_FLOAT_EQ(style->m_hShowHideAlpha->Evaluate(0.25f), 0.75f);
    EXPECT_EQ(style->m_fBounceMaxScale, 1.25f);
    EXPECT_EQ(style->m_fResultHideTime, 3.0f);
    // Only the gold texture was given, so the first rank has a ramp and the last entry stays null.
    ASSERT_NE((*style->m_hRankRamps)[0], nullptr);
    EXPECT_FLOAT_EQ((*style->m_hRankRamps)[0]->Evaluate(0.5f).g, 0.8f);
    EXPECT_EQ((*style->m_hRankRamps)[3], nullptr) << "no no-rank ramp texture";
    ASSERT_NE(setup->m_hLevelSelectStyle, nullptr);
    EXPECT_EQ(setup->m_hLevelSelectStyle->m_fResultHideTime, 7.0f);

    // The popup styles are not kept in the setup: reading the record writes them into the
    // class-wide list, which holds for all popups.
    auto popups = Game::ScorePopup::Styles();
    ASSERT_EQ(popups->get_Count(), 19);
    for (int i = 0; i < 19; ++i)
    {
        Game::ScorePopupStyle* s = popups->get_Item(i).Get();
        EXPECT_FLOAT_EQ(s->m_fDuration, 0.5f + 0.1f * float(i)) << "style " << i;
        // Though each group was given a push of 30, styles other than 12 end at 0: they keep a
        // curve, but a flat one.
        EXPECT_FLOAT_EQ(s->m_hTranslate->Evaluate(1.0f), i == 12 ? 30.0f : 0.0f) << "style " << i;
        if (i == 7 || i == 8)
            EXPECT_FLOAT_EQ(s->m_hTranslateX->Evaluate(1.0f), 40.0f) << "style " << i;
        else
            EXPECT_EQ(s->m_hTranslateX, nullptr) << "style " << i;
    }

    Ref<Game::HudTextStyle> plain = Game::TextPopup::GetStyle(0), combo = Game::TextPopup::GetStyle(Game::TextPopup::kComboKind);
    // The combo group set no ramp of its own, yet its style gets one below; the rainbow style uses
    // the ramp from its own group.
    Ref<Game::HudTextStyle> rainbowStyle = Game::TextPopup::GetStyle(Game::TextPopup::kRainbowKind);
    EXPECT_EQ(plain->m_fLetterTime, 1.5f);
    EXPECT_EQ(combo->m_fLetterDelay, 0.1f);
    ASSERT_NE(combo->m_hRamp, nullptr);
    EXPECT_FLOAT_EQ(combo->m_hRamp->Evaluate(0.5f).g, 1.0f) << "the bonus text's ramp";
    ASSERT_NE(rainbowStyle->m_hRamp, nullptr);
    EXPECT_FLOAT_EQ(rainbowStyle->m_hRamp->Evaluate(0.5f).g, 0.0f);

    // "Score Result Text"'s own ramps: only the silver one authored.
    ASSERT_NE(setup->m_hResultTextRamps, nullptr);
    // A rank without its own texture stays null here, which leaves the choice of another ramp to
    // the counter.
    EXPECT_EQ((*setup->m_hResultTextRamps)[0], nullptr);
    ASSERT_NE((*setup->m_hResultTextRamps)[1], nullptr);
    EXPECT_FLOAT_EQ((*setup->m_hResultTextRamps)[1]->Evaluate(0.5f).g, 1.0f);

    Game::ScoreTunables* t = setup->m_hTunables.Get();
    EXPECT_TRUE(t->m_pickupStreakThreshold->m_enabled);
    EXPECT_EQ(t->m_pickupStreakThreshold->m_min, 3);
    EXPECT_EQ(t->m_pickupStreakThreshold->m_fWindow, 0.5f);
    EXPECT_EQ(t->m_laserStreakThreshold->m_max, 9);
    // A threshold the record did not switch on stays off, although others next to it were changed.
    EXPECT_FALSE(t->m_shootStreakThreshold->m_enabled);
    // The class-wide styles go back to their defaults for the other cases.
    for (int i = 0; i < 19; ++i)
        popups->set_Item(i, rt::New<Game::ScorePopupStyle>());
    for (int32_t kind : {0, Game::TextPopup::kComboKind, Game::TextPopup::kRainbowKind})
        Game::TextPopup::SetStyle(kind, rt::New<Game::HudTextStyle>());
    ZE::Object::DestroyImmediate(holder.Get(), false);
}

// The run is one less than the pickups, because the first only starts it. With a minimum of 3,
// three pickups count 2 and show nothing, while four count 3 and show the text. Nine count 8, past
// the maximum of 5, and still show just one.
TEST_F(ScoreSystemTest, AStreakShowsItsTextOnceItsWindowPassesFromItsMinimum)
{
    Ref<Game::StreakThreshold> t = m_T->m_pickupStreakThreshold;
    t->m_enabled = true, t->m_min = 3, t->m_max = 5, t->m_fWindow = 0.5f;
    // The first pickup starts the run; each quick one after it counts.
    struct Case { int32_t pickups; int32_t shown; } cases[] = {{3, 0}, {4, 1}, {5, 1}, {6, 1}, {9, 1}};
    for (const Case& c : cases)
    {
        m_System->Reset(false, true);
        for (int32_t i = 0; i < c.pickups; ++i)
        {
            m_System->OnEvent(2, 0);
            // Steps of 0.1 s stay well inside the 0.5 s window, so the run is still open when the
            // loop ends.
            m_System->Update(false, 0.1f);
        }
        EXPECT_EQ(ActiveTexts(), 0) << "not while the run goes on";
        EXPECT_EQ(m_System->m_pickupStreak, c.pickups - 1);
        // A gap as long as the window closes the run: the text is decided now and the count goes
        // back to 0 whether one is shown or not.
        m_System->Update(false, 0.5f);
        EXPECT_EQ(ActiveTexts(), c.shown) << c.pickups;
        if (c.shown != 0)
        {
            EXPECT_EQ(Utf8(Text(0)->m_text), "COMBO");
        }
        EXPECT_EQ(m_System->m_pickupStreak, 0);
    }
}

// Event 10 only queues its bonus; the points come in Update once the delay of that bonus has
// passed.
TEST_F(ScoreSystemTest, PickupBonusesArePaidLaterOneAfterAnother)
{
    for (int32_t i = 0; i < 3; ++i)
        m_System->OnEvent(10, 0);
    EXPECT_EQ(m_System->GetScore(), 0);
    EXPECT_FLOAT_EQ(m_System->GetSecondsSinceEvent10(), 0.0f);
    // Delays 0, 0.05 and 0.1 s; each pays its own count: 1, 2, 3.
    struct Step { float dt; int32_t score; } steps[] = {{0.01f, 1}, {0.05f, 3}, {0.05f, 6}};
    for (const Step& s : steps)
    {
        m_System->Update(false, s.dt);
        EXPECT_EQ(m_System->GetScore(), s.score);
    }
    int32_t shown = 0;
    // Bonus popups are told apart by kind 14, so popups of another kind would not be counted.
    for (int32_t i = 0; i < ScoreSystem::kScorePopups; ++i)
        shown += m_System->m_hScorePopups->get_Item(i)->IsActive() && m_System->m_hScorePopups->get_Item(i)->GetKind() == 14 ? 1 : 0;
    EXPECT_EQ(shown, 3);
    // A long further frame would pay again anything left in the queue.
    m_System->Update(false, 1.0f);
    EXPECT_EQ(m_System->GetScore(), 6) << "each bonus is paid once";
}

// The session's score queries: nothing and never without a score system
// (and on a plain session), the system's own result and timers with one.
TEST_F(ScoreSystemTest, TheSessionAnswersTheScoreSystemsResultAndTimers)
{
    // The largest float stands for an event that has not happened, so a check for "less than some
    // seconds ago" is false without a special case.
    constexpr float kNever = std::numeric_limits<float>::max();
    using Query = float (Game::GameSessionState::*)();
    // Held as pointers to the base class's methods, in the order of the flags below, so one loop
    // can ask both kinds of session.
    const Query queries[4] = {&Game::GameSessionState::GetSecondsSinceBonusText, &Game::GameSessionState::GetSecondsSinceEvent3,
                              &Game::GameSessionState::GetSecondsSinceEvent10, &Game::GameSessionState::GetSecondsSincePickup};
    Ref<Game::GameSessionState> plain = rt::New<Game::GameSessionState>();
    // The test session has no score system yet at this point and has to answer just like the plain
    // one.
    for (Ref<Game::GameSessionState> s : {plain, Ref<Game::GameSessionState>(m_Session)})
    {
        EXPECT_EQ(s->GetScoreResult(), nullptr);
        for (Query q : queries)
            EXPECT_EQ(((*s).*q)(), kNever);
    }
    m_Session->m_hScoreSystem = m_System;
    // Which timers an event restarts: bonus text, event 3, event 10, pickup.
    struct Case { int32_t kind; bool restarts[4]; } cases[] = {
        {2, {false, false, false, true}}, {3, {true, true, false, false}}, {9, {false, false, false, true}}, {10, {false, false, true, false}}};
    for (const Case& c : cases)
    {
        // Sets the four timers back to never, so a timer started in the case before cannot pass
        // for this one's.
        m_System->Reset(false, true);
        m_System->OnEvent(c.kind, 1);
        m_System->Update(false, 0.25f);
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(((*m_Session).*queries[i])(), c.restarts[i] ? 0.25f : kNever) << "event " << c.kind << " timer " << i;
    }
    m_System->OnEvent(9, 3);
    m_System->OnEvent(24, 0);
    // Written directly, so the result has to be read from the system's present score and not from
    // an earlier copy.
    m_System->m_score = 1234;
    Ref<Game::ScoreResult> result = m_Session->GetScoreResult();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->m_score, 1234);
    EXPECT_EQ(result->m_fails, 1);
    // The fail in between leaves the collected bit in place.
    EXPECT_EQ(result->m_collectedMask, 1 << 3);
    m_Session->m_hScoreSystem = nullptr;
}

// Each new bonus goes in front of the waiting ones, which are paid from the
// back: bonuses due in one frame pay the oldest first, so the first free
// popup shows the first count.
TEST_F(ScoreSystemTest, BonusesDueInOneFramePayTheOldestFirst)
{
    for (int32_t i = 0; i < 10; ++i)
        m_System->OnEvent(10, 0);
    // A long frame passes every delay (0 to 0.45 s) at once.
    m_System->Update(false, 0.46f);
    // The counts 1 to 10 add up to 55, which shows that no bonus was lost in the long frame.
    EXPECT_EQ(m_System->GetScore(), 55);
    // Counts 1 up to 10 in popups 0 to 9: only the last has two digits.
    for (int32_t i = 0; i < 10; ++i)
    {
        Ref<Game::ScorePopup> popup = m_System->m_hScorePopups->get_Item(i);
        ASSERT_TRUE(popup->IsActive()) << i;
        // The number of digits gives the order away: only the count 10 has two, and it has to be
        // in the tenth popup.
        EXPECT_EQ(popup->m_iShown, i == 9 ? 2 : 1) << "popup " << i;
    }
    EXPECT_FALSE(m_System->m_hScorePopups->get_Item(10)->IsActive());
}

// A bonus pops up at the player's own point (the texts' lift is theirs),
// and on the centre line in a special level or with the player behind.
TEST_F(ScoreSystemTest, APickupBonusPopsUpWhereThePlayerShows)
{
    m_Session->m_vPlayerAt = ZE::Vector2(0.1f, 0.2f);
    struct Case { bool shown, special; float x, y; } cases[] = {
        {true, false, 0.1f * 1920.0f, 0.2f * 1080.0f}, {true, true, 0.0f, 0.0f}, {false, false, 0.0f, 0.0f}};
    for (const Case& c : cases)
    {
        m_System->Reset(false, true);
        m_Session->m_bPlayerShown = c.shown, m_Session->m_bSpecial = c.special;
        m_System->OnEvent(10, 0);
        // The first bonus has no delay, so the shortest frame brings its popup up.
        m_System->Update(false, 0.01f);
        Ref<Game::ScorePopup> popup = m_System->m_hScorePopups->get_Item(0);
        ASSERT_TRUE(popup->IsActive());
        const ZE::Vector3 at = popup->m_hRoot->get_transform()->get_localPosition();
        EXPECT_FLOAT_EQ(at.x, c.x) << c.shown << c.special;
        EXPECT_FLOAT_EQ(at.y, c.y) << c.shown << c.special;
    }
    m_Session->m_bSpecial = false;
}

// The taps choose one of four steps: below the low level nothing is paid and no popup appears, and
// from there the low, mid or high value is paid by ten popups at once. Taps beyond the high level
// add nothing more.
TEST_F(ScoreSystemTest, AButtonMashPaysTenTimesItsLevelInARingOfTenPopups)
{
    struct Case { int32_t taps, each; } cases[] = {
        {m_T->m_mashLevelLow - 1, 0}, {m_T->m_mashLevelLow, m_T->m_scoreMashLow}, {m_T->m_mashLevelMid, m_T->m_scoreMashMid},
        {m_T->m_mashLevelHigh + 7, m_T->m_scoreMashHigh}};
    for (const Case& c : cases)
    {
        m_System->Reset(false, true);
        m_System->OnEvent(8, c.taps);
        // Read without an Update in between, so the whole sum is paid within the event.
        EXPECT_EQ(m_System->GetScore(), 10 * c.each) << c.taps;
        int32_t ring = 0;
        for (int32_t i = 0; i < ScoreSystem::kScorePopups; ++i)
            ring += m_System->m_hScorePopups->get_Item(i)->IsActive() ? 1 : 0;
        EXPECT_EQ(ring, c.each > 0 ? 10 : 0) << c.taps;
    }
    // Kind 7 pays the running tap count each time.
    m_System->Reset(false, true);
    for (int32_t taps = 1; taps <= 3; ++taps)
        m_System->OnEvent(7, taps);
    EXPECT_EQ(m_System->GetScore(), 1 + 2 + 3);
}

// Keeps all the popups busy and then compares the collector's byte count over 600 frames, so that
// per-frame garbage in any of them is noticed.
TEST_F(ScoreSystemTest, FramesWithEveryPopupLiveAllocateNothing)
{
    // Long words and numbers so that every popup lives through the frames.
    Ref<Game::HudTextStyle> slow = rt::New<Game::HudTextStyle>();
    slow->m_fLetterTime = 100.0f;
    // The three text kinds share one slow style object; a letter time of 100 s outlasts the ten
    // seconds measured.
    for (int32_t kind = 0; kind < 3; ++kind)
        TextPopup::SetStyle(kind, slow);
    for (int32_t s = 0; s < Game::ScorePopup::kStyles; ++s)
        Game::ScorePopup::Styles()->get_Item(s)->m_fDuration = 100.0f;
    for (int32_t i = 0; i < ScoreSystem::kScorePopups; ++i)
        m_System->OnEventAt(15, 1000 + i, float(i), 0.0f, 0.0f);
    // Type 4 does not stagger, so the texts are all running, and not waiting, when the measurement
    // starts.
    for (int32_t i = 0; i < ScoreSystem::kTextPopups; ++i)
        m_System->ShowText(4, 0, nullptr);
    // One frame outside the measurement, so the texts come up and pay their points before the
    // count begins.
    m_System->Update(false, 1.0f / 60.0f);
    ASSERT_EQ(ActiveTexts(), ScoreSystem::kTextPopups);
    // Earlier tests' garbage is collected first: its finalizers may allocate.
    GC_gcollect();
    // The finalizers run before the first reading, otherwise their allocations could fall into the
    // measured frames.
    GC_invoke_finalizers();
    // This total only grows, so memory that is allocated and freed again within the frames is
    // still seen.
    const size_t before = GC_get_total_bytes();
    for (int32_t f = 0; f < 600; ++f)
        m_System->Update(false, 1.0f / 60.0f);
    EXPECT_EQ(GC_get_total_bytes() - before, 0u);
    EXPECT_EQ(ActiveTexts(), ScoreSystem::kTextPopups);
    for (int32_t i = 0; i < ScoreSystem::kScorePopups; ++i)
        EXPECT_TRUE(m_System->m_hScorePopups->get_Item(i)->IsActive()) << i;
}
// Names are looked up per set: the judge sound is shared by the three sets, set 1 takes its
// pickups under the score2d prefix, and set 2 finds no pickup and gets 0. Names count from 01, so
// chain_03 lands at index 2 and note_24 at index 23.
TEST_F(ScoreSystemTest, SoundSetsTakeTheirIdsByNameAndAnUnknownNameGivesZero)
{
    Ref<Game::GameAudioManager> audio = Game::Services::GetAudio();
    struct Named { const char* name; int32_t id; } table[] = {
        {"score_judge_ok", 7}, {"score_pickup", 8}, {"score2d_pickup", 9}, {"score_pickup_chain_03", 12}, {"score2d_pickup_chain_03", 13},
        {"score_collect_lead", 14}, {"score_collect_note_24", 15}};
    for (const Named& n : table)
        audio->m_hIdByName->Add(rt::NewString(n.name), n.id);
    // The array holds only nulls, so Init has to make the sets itself from the names added above.
    m_Setup->m_hSoundSets = rt::NewArray<Ref<SoundSet>>(3);
    Ref<HeardScoreSystem> system = rt::New<HeardScoreSystem>();
    // Has to point at the second system before it gets events, or points raised through the
    // session would go to the fixture's one.
    g_Scoring = system.Get();
    system->Init(m_Parent, NewMaterial(), m_Setup);
    struct Case { int32_t set; int32_t judgeOk, pickup, chain2, lead, note23; } cases[] = {{0, 7, 8, 12, 14, 15}, {1, 7, 9, 13, 0, 0}, {2, 7, 0, 0, 0, 0}};
    for (const Case& c : cases)
    {
        Ref<SoundSet> set = (*system->m_hSoundSets)[c.set];
        EXPECT_EQ(set->m_sndJudgeOk, c.judgeOk) << c.set;
        EXPECT_EQ(set->m_sndPickup, c.pickup) << c.set;
        EXPECT_EQ((*set->m_sndPickupChain)[2], c.chain2) << c.set;
        EXPECT_EQ(set->m_sndCollectLead, c.lead) << c.set;
        EXPECT_EQ((*set->m_collectNotes)[23], c.note23) << c.set;
        // No name was added for this sound, so it is 0 in the three sets.
        EXPECT_EQ(set->m_sndJudgeGood, 0) << c.set;
    }
    // A sound of id 0 is asked for; the grade still pays and shows.
    system->OnEvent(0, 2);
    EXPECT_EQ(m_Sounds, std::vector<int32_t>{0});
    // The tunables come from the setup both systems were given, so the first system's values hold
    // for the second.
    EXPECT_EQ(system->GetScore(), m_T->m_scoreActionGood);
    // TearDown takes off only the fixture's own handler, so this system's pool has to be taken off
    // here.
    GlyphTextBuilder::remove_FontsChanged(system->m_hTextPool->m_hOnFontsChanged);
    // The local system goes away with this test, so the pointer returns to the one the fixture
    // still holds.
    g_Scoring = m_System.Get();
}
}  // namespace glyphtest
