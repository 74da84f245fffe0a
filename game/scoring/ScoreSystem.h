// The in-level score: turns gameplay's score events and bonus texts into
// points, chains, streaks, sounds and popups, keeps the checkpoint and fail
// counts, decides the level's result and rank, and steps the HUD it owns
// (the counter, 32 score popups, 8 text popups, delayed notes and bonuses
// and the glow written into a material).  Everything is made up front so
// that an event or a frame allocates nothing but the result record.
//
// Thread rule: main thread.
#pragma once
#include <cstdint>
#include <limits>

#include "game/scoring/HudTexts.h"
#include "game/scoring/ScoreCounter.h"
#include "game/scoring/ScorePopup.h"
#include "game/scoring/TextMeshPool.h"

namespace Game
{
struct GameAudioManager;
struct GameSessionState;

// A note played after a delay.
struct ScheduledSound : System::Object
{
    bool m_active;
    int32_t m_soundId;
    float m_fDelay;
    float m_fVolume;
    void Ctor() { m_active = false, m_soundId = -1, m_fDelay = 0.0f, m_fVolume = 1.0f; }
    ZERUZ_CLASS(ScheduledSound, System::Object, "Game.dll", "Game", "ScheduledSound");
};

// A pickup bonus waiting to be paid.
struct DelayedBonus : System::Object
{
    int32_t m_count;
    float m_fDelay;
    void Ctor() { m_count = 0, m_fDelay = 0.0f; }
    static void Reset(Ref<DelayedBonus> b) { b->m_count = 0, b->m_fDelay = 0.0f; }
    ZERUZ_CLASS(DelayedBonus, System::Object, "Game.dll", "Game", "DelayedBonus");
};

// The sound ids of one presentation mode; 0 where a name is unknown.
struct SoundSet : System::Object
{
    static constexpr int32_t kNotes = 24, kChain = 7, kMash = 3;
    int32_t m_sndText9, m_sndPickup, m_sndText10, m_sndText11, m_sndText13, m_sndSpare, m_sndText15, m_sndCollect, m_sndCollectLead;
    Ref<rt::Array<int32_t>> m_collectNotes;
    int32_t m_sndDelayedBonus;
    Ref<rt::Array<int32_t>> m_harmonyNotes;
    int32_t m_sndEvent18, m_sndJudgeOk, m_sndJudgeGood, m_sndJudgePerfect;
    Ref<rt::Array<int32_t>> m_sndShootChain;
    Ref<rt::Array<int32_t>> m_sndHitChain;
    Ref<rt::Array<int32_t>> m_sndPickupChain;
    Ref<rt::Array<int32_t>> m_sndMash;
    int32_t m_sndTextDefault, m_sndCloseCall, m_sndPointerCombo;
    int32_t m_sndResultNoRank, m_sndResultWild, m_sndResultGold, m_sndResultSilver, m_sndResultBronze;
    void Ctor();
    // The ids of mode 0 (normal), 1 (2D levels) or 2 (special levels) by
    // their configured names in the audio manager's table.
    void Load(Ref<GameAudioManager> audio, int32_t mode);
    ZERUZ_CLASS(SoundSet, System::Object, "Game.dll", "Game", "SoundSet");
};

// A streak's bounds, a record of the tunables (TunableRecords.h).
struct StreakThreshold;

// The score values, thresholds, glow values and texts of the tunables'
// "Score Values", "Button Mash Levels", "Score Bonus Thresholds" and
// "Score Result Text" groups.
struct ScoreTunables : System::Object
{
    int32_t m_scoreActionOk, m_scoreActionGood, m_scoreActionPerfect;
    int32_t m_scoreMashLow, m_scoreMashMid, m_scoreMashHigh;
    int32_t m_scorePickupChain, m_scoreShootChain, m_scoreEvent5, m_scoreLaserChain, m_scoreCollectible, m_scoreHitChain, m_scoreEvent18;
    int32_t m_scoreTextDefault, m_scoreSlide, m_scoreText9, m_scoreText10, m_scoreText11, m_scoreText13, m_scoreText14, m_scoreText15;
    int32_t m_scoreEvent21, m_scoreEvent12, m_scoreEvent13, m_scoreEvent14;
    int32_t m_mashLevelLow, m_mashLevelMid, m_mashLevelHigh;
    float m_fGlowStart, m_fGlowMax, m_fGlowDecay, m_fGlowGain, m_fGlowPulseTime, m_fBlinkDepth, m_fBlinkPeriod;
    Ref<ZeruzEngine::AnimationCurve> m_hGlowPulseCurve;
    Ref<StreakThreshold> m_pickupStreakThreshold, m_shootStreakThreshold, m_laserStreakThreshold;
    Ref<System::String> m_textWildRank, m_textGoldRank, m_textSilverRank, m_textBronzeRank, m_textNoRank;
    // The bonus texts, m_textActionOk .. m_textPointerComboXL, then
    // m_textMisc1 .. m_textMisc6.
    Ref<System::String> m_textActionOk, m_textActionGood, m_textActionPerfect, m_textJump, m_textSlide, m_textPickupChain,
        m_textLaserTrigger, m_textLaserDestroy, m_textShootChain, m_textCylinderLap, m_textCloseCall, m_textPointerComboS,
        m_textPointerComboM, m_textPointerComboL, m_textPointerComboXL;
    Ref<System::String> m_textMisc1, m_textMisc2, m_textMisc3, m_textMisc4, m_textMisc5, m_textMisc6;
    void Ctor();
    ZERUZ_CLASS(ScoreTunables, System::Object, "Game.dll", "Game", "ScoreTunables");
};

// The level result handed to the session.
struct ScoreResult : System::Object
{
    int32_t m_score;
    int32_t m_fails;
    int32_t m_collectedMask;
    void Ctor(int32_t score, int32_t fails, int32_t mask) { m_score = score, m_fails = fails, m_collectedMask = mask; }
    ZERUZ_CLASS(ScoreResult, System::Object, "Game.dll", "Game", "ScoreResult");
};

// What the HUD is built from: the text font and material, the digit quad,
// its size and spacings, the counter's two styles and offsets.
struct PresentationTunables;
struct ScoreCounterGroup;
struct ScorePopupGroup;
struct TextPopupGroup;

struct ScoreHudSetup : System::Object
{
    Ref<ZeruzEngine::Font> m_hFont;
    Ref<ZeruzEngine::Material> m_hTextMaterial;
    Ref<ZeruzEngine::GameObject> m_hDigitPrefab;
    int32_t m_digitWidth, m_digitHeight, m_counterSpacing, m_popupSpacing;
    float m_counterOffsetX, m_counterOffsetY, m_counterOffsetXTouch, m_counterOffsetYTouch;
    Ref<ScoreCounterStyle> m_hInGameStyle, m_hLevelSelectStyle;
    // The rank text's "Score Result Text" style (null: the defaults) and its
    // two "Text Offset Y" values.
    Ref<HudTextStyle> m_hResultTextStyle;
    float m_resultTextOffsetY, m_resultTextOffsetYTouch;
    // The word's own gold, silver, bronze and no-rank ramps (null: none
    // authored, or an entry the counter's ramp stands in for).
    Ref<rt::Array<Ref<CurveRGBA>>> m_hResultTextRamps;
    Ref<ScoreTunables> m_hTunables;
    // Sets 0 (normal), 1 (2D levels) and 2 (special levels).
    Ref<rt::Array<Ref<SoundSet>>> m_hSoundSets;
    void Ctor();
    // The values of the presentation record's score groups: the layout of
    // "Score Counter (Shared)" and "Popup (Shared)", the "Score Result Text"
    // word (its curves where the record has them), and the values, glow and
    // texts into m_hTunables.
    void ReadPresentation(PresentationTunables* p);
    // One counter style of a counter block ("Score Counter", "Level Select
    // Score"), null without one; a score popup style and a text popup
    // style of their groups.
    static Ref<ScoreCounterStyle> CounterStyle(ScoreCounterGroup* g);
    static void PopupStyle(ScorePopupGroup* g, bool translated, bool horizontal, ScorePopupStyle* into);
    static Ref<HudTextStyle> TextStyle(TextPopupGroup* g, TextPopupGroup* ramp);
    ZERUZ_CLASS(ScoreHudSetup, System::Object, "Game.dll", "Game", "ScoreHudSetup");
};

struct ScoreSystem : System::Object
{
    static constexpr float kLowest = std::numeric_limits<float>::lowest();
    static constexpr float kHighest = std::numeric_limits<float>::max();
    static constexpr int32_t kScorePopups = 32, kTextPopups = 8, kScheduled = 16, kPulses = 64, kDelayedBonuses = 64;
    static constexpr int32_t kChainBlock = 12;
    static constexpr int32_t kGlowEntry = 13;
    static constexpr const char kRootName[] = "ScoreHud";
    static constexpr const char kTextPopupName[] = "TextPopup";
    // The digit quad the counter, the popups and the level-select display
    // are made of, loaded once by this name.
    static constexpr const char kHudPrefab[] = "hud/scoredigit";
    static inline Ref<ZeruzEngine::GameObject> s_hHudPrefab;
    static Ref<ZeruzEngine::GameObject> GetHudPrefab();
    // The chain block's counters.
    enum Chain { kEvent10, kText9, kEvent21, kText10, kText13, kText11, kShootChain, kText15, kLaserChain, kHitChain, kPickupChain, kCollected };

    int32_t m_carriedScore, m_carriedExtra;
    bool m_inRun;
    int32_t m_score, m_runBaseScore, m_checkpointScore, m_collectedMask, m_checkpointMask;
    int32_t m_failsSinceCheckpoint, m_failsTotal, m_repeatFails;
    float m_repeatFailTime;
    int32_t m_chains[kChainBlock];
    float m_fGlow, m_fGlowVisibility;
    float m_glowPulses[kPulses];
    float m_fBlinkTimer;
    bool m_blinkOn;
    Ref<ZeruzEngine::Material> m_hGlowMaterial;
    int32_t m_pickupStreak, m_shootStreak, m_laserStreak;
    int32_t m_harmonyCursor;
    float m_fSincePoints, m_fSinceBonusText, m_fSinceEvent3, m_fSinceShootHit, m_fSinceEvent10, m_fSinceLaserHit, m_fSincePickup;
    Ref<ZeruzEngine::GameObject> m_hHudRoot;
    float m_fCounterVisibility, m_fCounterHold;
    Ref<ScoreCounter> m_hCounter;
    Ref<List<Ref<ScorePopup>>> m_hScorePopups;
    Ref<PooledList<DelayedBonus>> m_hDelayedBonuses;
    Ref<Dictionary<int32_t, int32_t>> m_eventCounts;
    // The keys counted, to clear the map without a new one.
    Ref<List<int32_t>> m_eventKeys;
    Ref<TextMeshPool> m_hTextPool;
    Ref<SoundSet> m_hSounds;
    int32_t m_soundSetIndex;
    Ref<rt::Array<Ref<SoundSet>>> m_hSoundSets;
    Ref<ScoreTunables> m_hTunables;
    Ref<List<Ref<TextPopup>>> m_hTextPopups;
    Ref<List<Ref<ScheduledSound>>> m_hScheduledSounds;
    Ref<ScoreHudSetup> m_hSetup;

    void Ctor();
    void Init(Ref<ZeruzEngine::GameObject> parent, Ref<ZeruzEngine::Material> glowMaterial, Ref<ScoreHudSetup> setup);
    void Update(bool noLevel, float dt);
    // Whether a prompt or the 2D figure asks the counter to dim.
    bool IsCounterInTheWay(Ref<GameSessionState> session);
    void Reset(bool keepCounter, bool full);
    void SelectSoundSet();
    void UpdateLayout();

    void OnScoreEvent(int32_t kind, int32_t value, bool hasPosition, float x, float y, float z);
    void OnEvent(int32_t kind, int32_t value) { OnScoreEvent(kind, value, false, 0.0f, 0.0f, 0.0f); }
    void OnEventAt(int32_t kind, int32_t value, float x, float y, float z) { OnScoreEvent(kind, value, true, x, y, z); }
    void ShowText(int32_t type, int32_t sub, Ref<System::String> text) { ShowTextPopup(type, sub, text, 0.0f, 0.0f); }
    void ShowTextPopup(int32_t type, int32_t sub, Ref<System::String> text, float x, float y);

    Ref<ScoreResult> GetResult() { return rt::New<ScoreResult>(m_score, m_failsTotal, m_collectedMask); }
    int32_t GetScore() { return m_score; }
    int32_t GetFailsTotal() { return m_failsTotal; }
    int32_t GetCollectedMask() { return m_collectedMask; }
    float GetSecondsSincePoints() { return m_fSincePoints; }
    float GetSecondsSinceBonusText() { return m_fSinceBonusText; }
    float GetSecondsSinceEvent3() { return m_fSinceEvent3; }
    float GetSecondsSinceEvent10() { return m_fSinceEvent10; }
    float GetSecondsSincePickup() { return m_fSincePickup; }
    bool HasNoFailSinceCheckpoint() { return m_failsSinceCheckpoint == 0; }
    bool IsStruggling();
    void ClearFailRow() { m_failsSinceCheckpoint = 0, m_repeatFails = 0, m_repeatFailTime = kLowest; }
    int32_t CountEvent(int32_t key);
    void SaveCarriedValues();
    void SetRunBaseScore(int32_t v) { m_runBaseScore = v; }
    bool IsInRun() { return m_inRun; }
    float GetCounterVisibility() { return m_fCounterVisibility; }
    // The shown value still climbing to the total.
    bool IsCounterBusy() { return m_hCounter != nullptr && m_hCounter->IsBusy(); }
    Ref<ScoreCounter> GetCounter() { return m_hCounter; }
    void ShowCounter(bool immediate, float hideProgress)
    {
        if (m_hCounter != nullptr)
            m_hCounter->Show(immediate, hideProgress);
    }
    void HideCounter(bool immediate)
    {
        if (m_hCounter != nullptr)
            m_hCounter->Hide(immediate);
    }
    int32_t GetChain(int32_t which) { return m_chains[which]; }

    void AddPoints(int32_t points, bool showPopup, int32_t style, float x, float y, float z);
    void SpawnScorePopup(int32_t points, int32_t style, int32_t angleDegrees, float x, float y, float z);

    // Where the score's sounds and reactions go: the sound channels and the
    // reaction table of the services.
    virtual void PlayScoreSound(int32_t id, float volume);
    virtual void TriggerReaction(int32_t code);

    ZERUZ_CLASS(ScoreSystem, System::Object, "Game.dll", "Game", "ScoreSystem");

private:
    void Checkpoint();
    void Fail();
    void LevelResult();
    void ClearChains();
    void ClearEventCounts();
    void ClearTimers();
    void ScheduleNote(int32_t soundId, float delay, float volume);
    int32_t Chain(int32_t which, int32_t base) { return ++m_chains[which] * base; }
    int32_t ArraySound(Ref<rt::Array<int32_t>> a, int32_t i) { return a != nullptr && i >= 0 && i < a->get_Length() ? (*a)[i] : 0; }
    void EndStreak(int32_t* count, Ref<StreakThreshold> t, int32_t type);
    // The player's point moved by the world offset, in pixels from the
    // screen centre; the centre line when it is behind the camera or the
    // level is special.
    void PlayerScreenPoint(ZeruzEngine::Vector3 worldOffset, bool special, float* x, float* y);
    void WriteGlow(float v);
};
}  // namespace Game
