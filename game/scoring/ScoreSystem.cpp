/*
 * Turns score events into points, digit popups, texts, sounds and the glow of the counter, and
 * keeps the score beside its checkpoint copy. Init builds the HUD objects from a ScoreHudSetup and
 * must run before Update, which uses the counter without a null test. OnScoreEvent is the way in:
 * it picks points and popup style by kind and mostly ends in AddPoints. ShowTextPopup either hands
 * its points to a text popup or, in 2D and special levels, comes back through OnScoreEvent as kind
 * 15. Delayed bonuses and scheduled sounds wait in fixed-size lists that Update drains frame by
 * frame.
 */
#include "game/scoring/ScoreSystem.h"

#include "game/services/TunableRecords.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/character/Character.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/flow/SoundChannelManager.h"
#include "game/input/GameInput.h"
#include "game/input/HintTracker.h"
#include "game/level2d/Level2DController.h"
#include "game/scene/SceneNode.h"
#include "game/scene/SceneUtil.h"
#include "game/scoring/ShaderPropertyIds.h"
#include "game/services/GameAudioManager.h"
#include "game/services/GameTunables.h"
#include "game/services/ObjectFactory.h"
#include "game/services/ReactionTable.h"
#include "game/services/SaveData.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Z = ZeruzEngine;

namespace Game
{
namespace
{
// Slots in SaveData. The carried pair is written by SaveCarriedValues and read back by
// LevelResult, so a changed number would no longer find values that were saved earlier.
constexpr int32_t kSaveCarriedScore = 13, kSaveCarriedExtra = 14, kSaveStruggleOff = 7, kSaveWildUnlocked = 19;
// LevelResult asks for a wild threshold only for songs 0 to 31; another index counts as a song
// without one.
constexpr int32_t kSongCount = 32;
// Seconds, used twice by ShowTextPopup: a popup younger than this counts as fresh, and a staggered
// text waits this long for each fresh one.
constexpr float kStagger = 0.2f;
// Seconds of delay per bonus already waiting. Three bonuses queued in one frame get 0, 0.05 and
// 0.1, so their sounds and popups come one after another.
constexpr float kBonusGap = 0.05f;
// A fraction of the screen height below the centre; PlayerScreenPoint turns it into pixels.
constexpr float kStowedY = -0.15f;
// Bonus text placement: the player's up vector times this.
constexpr float kTextLift = 0.15f;

Ref<GameSessionState> Session() { return Services::GetSession(false); }
// The zero fill gives each entry a known id until SoundSet::Load replaces it. The collect notes
// keep these zeros in 2D and special sets.
Ref<rt::Array<int32_t>> Ids(int32_t n)
{
    Ref<rt::Array<int32_t>> a = rt::NewArray<int32_t>(n);
    for (int32_t i = 0; i < n; ++i)
        (*a)[i] = 0;
    return a;
}
Ref<System::String> Text(const char* s) { return rt::NewString(s); }
// Pixels from the screen centre as viewport fractions.
Z::Vector2 OffsetToViewport(float x, float y)
{
    // The half added at the end moves the origin from the centre to a corner. On a 1920 by 1080
    // screen, (480, -270) becomes (0.75, 0.25).
    Ref<ScreenMetrics> screen = Services::GetScreenMetrics();
    return Z::Vector2(x / float(screen->GetScreenWidth()) + 0.5f, y / float(screen->GetScreenHeight()) + 0.5f);
}
}  // namespace

// Both note arrays have kNotes entries because the callers check a note number against kNotes
// alone before they index either of them.
void SoundSet::Ctor()
{
    m_collectNotes = Ids(kNotes);
    m_harmonyNotes = Ids(kNotes);
    m_sndShootChain = Ids(kChain);
    m_sndHitChain = Ids(kChain);
    m_sndPickupChain = Ids(kChain);
    m_sndMash = Ids(kMash);
}

namespace
{
// The configured sound names; 2D and special levels have their own for
// the pickup, collect, bonus, harmony, pickup chain and close-call sounds.
struct SoundNames
{
    // The rows below fill these by position, so a new member or a new order here needs the same
    // change in all three rows.
    const char *pickup, *collect, *delayedBonus, *harmonyBase, *pickupChainBase, *closeCall;
};
// The row number is the sound set index that SelectSoundSet picks: 0 for ordinary levels, 1 for
// 2D, 2 for special. Init passes the same number to Load as its mode.
constexpr SoundNames kModeNames[3] = {
    {"score_pickup", "score_collect", "score_bonus", "score_harmony_", "score_pickup_chain_", "score_close_call"},
    {"score2d_pickup", "score2d_collect", "score2d_bonus", "score2d_harmony_", "score2d_pickup_chain_", "score2d_close_call"},
    {"scorespecial_pickup", "scorespecial_collect", "scorespecial_bonus", "scorespecial_harmony_", "scorespecial_pickup_chain_",
     "scorespecial_close_call"},
};

int32_t SoundId(Ref<GameAudioManager> audio, const char* name) { return audio->GetSoundId(rt::NewString(name)); }
// Entry i under the base name and the number i + 1 in two digits.
void LoadArray(Ref<GameAudioManager> audio, Ref<rt::Array<int32_t>> ids, const char* base)
{
    for (int32_t i = 0; i < ids->get_Length(); ++i)
    {
        // With the base score_mash_, entry 0 asks for score_mash_01 and entry 9 for score_mash_10.
        // A name longer than 63 characters would be cut by snprintf, so longer bases need a larger
        // buffer.
        char name[64];
        std::snprintf(name, sizeof name, "%s%02d", base, i + 1);
        (*ids)[i] = SoundId(audio, name);
    }
}
}  // namespace

// Looks up each id by name through the audio manager, which must therefore be running. A mode
// outside 0 to 2 takes the names of row 0 but not the collect lead and collect notes, which need a
// mode of exactly 0; OnScoreEvent uses those two only while set 0 is selected.
void SoundSet::Load(Ref<GameAudioManager> audio, int32_t mode)
{
    const SoundNames& n = kModeNames[mode >= 0 && mode < 3 ? mode : 0];
    m_sndText9 = SoundId(audio, "score_text_bonus");
    m_sndPickup = SoundId(audio, n.pickup);
    m_sndText10 = SoundId(audio, "score_text_rainbow");
    m_sndText11 = SoundId(audio, "score_text_air");
    m_sndText13 = SoundId(audio, "score_text_style");
    m_sndSpare = SoundId(audio, "score_spare");
    m_sndText15 = SoundId(audio, "score_text_flow");
    m_sndCollect = SoundId(audio, n.collect);
    m_sndCollectLead = mode == 0 ? SoundId(audio, "score_collect_lead") : 0;
    if (mode == 0)
        LoadArray(audio, m_collectNotes, "score_collect_note_");
    m_sndDelayedBonus = SoundId(audio, n.delayedBonus);
    LoadArray(audio, m_harmonyNotes, n.harmonyBase);
    m_sndEvent18 = SoundId(audio, "score_prop");
    m_sndJudgeOk = SoundId(audio, "score_judge_ok");
    m_sndJudgeGood = SoundId(audio, "score_judge_good");
    m_sndJudgePerfect = SoundId(audio, "score_judge_perfect");
    LoadArray(audio, m_sndShootChain, "score_shoot_chain_");
    LoadArray(audio, m_sndHitChain, "score_hit_chain_");
    LoadArray(audio, m_sndPickupChain, n.pickupChainBase);
    LoadArray(audio, m_sndMash, "score_mash_");
    m_sndTextDefault = SoundId(audio, "score_text");
    m_sndCloseCall = SoundId(audio, n.closeCall);
    m_sndPointerCombo = SoundId(audio, "score_pointer_combo");
    m_sndResultNoRank = SoundId(audio, "score_result_clear");
    m_sndResultWild = SoundId(audio, "score_result_wild");
    m_sndResultGold = SoundId(audio, "score_result_gold");
    m_sndResultSilver = SoundId(audio, "score_result_silver");
    m_sndResultBronze = SoundId(audio, "score_result_bronze");
}

// These defaults stay in force when Init finds no presentation record. ReadPresentation replaces
// the numbers whatever they are, zero included, but replaces a text only when the record has one.
void ScoreTunables::Ctor()
{
    m_scoreActionOk = 50, m_scoreActionGood = 100, m_scoreActionPerfect = 200;
    m_scoreMashLow = 10, m_scoreMashMid = 20, m_scoreMashHigh = 40;
    m_scorePickupChain = 10, m_scoreShootChain = 20, m_scoreEvent5 = 100, m_scoreLaserChain = 20, m_scoreCollectible = 100;
    m_scoreHitChain = 20, m_scoreEvent18 = 100;
    m_scoreTextDefault = 100, m_scoreSlide = 100, m_scoreText9 = 50, m_scoreText10 = 100, m_scoreText11 = 100, m_scoreText13 = 100;
    m_scoreText14 = 500, m_scoreText15 = 100;
    m_scoreEvent21 = 10, m_scoreEvent12 = 50, m_scoreEvent13 = 10, m_scoreEvent14 = 100;
    // Must rise from low to high: event 8 tests the high level first and takes the first one
    // reached, so a low level above the others would hide them.
    m_mashLevelLow = 5, m_mashLevelMid = 10, m_mashLevelHigh = 20;
    // With these values each award adds 0.1, so ten quick ones fill the glow to 1, and a decay of
    // 0.5 per second empties it again in two seconds. A blink depth of 0 leaves the blink without
    // visible effect.
    m_fGlowStart = 0.0f, m_fGlowMax = 1.0f, m_fGlowDecay = 0.5f, m_fGlowGain = 0.1f, m_fGlowPulseTime = 0.5f, m_fBlinkDepth = 0.0f;
    m_fBlinkPeriod = 0.5f;
    m_hGlowPulseCurve = rt::New<Z::AnimationCurve>();
    m_pickupStreakThreshold = rt::New<StreakThreshold>();
    m_shootStreakThreshold = rt::New<StreakThreshold>();
    m_laserStreakThreshold = rt::New<StreakThreshold>();
    m_textWildRank = Text("WILD!"), m_textGoldRank = Text("GOLD"), m_textSilverRank = Text("SILVER"), m_textBronzeRank = Text("BRONZE");
    m_textNoRank = Text("CLEAR");
    m_textActionOk = Text("OK"), m_textActionGood = Text("GOOD"), m_textActionPerfect = Text("PERFECT"), m_textJump = Text("JUMP");
    m_textSlide = Text("SLIDE"), m_textPickupChain = Text("COMBO"), m_textLaserTrigger = Text("TRIGGER"), m_textLaserDestroy = Text("DESTROY");
    m_textShootChain = Text("SHARPSHOOTER"), m_textCylinderLap = Text("LAP"), m_textCloseCall = Text("CLOSE CALL");
    m_textPointerComboS = Text("NICE"), m_textPointerComboM = Text("GREAT"), m_textPointerComboL = Text("AMAZING");
    m_textPointerComboXL = Text("INCREDIBLE");
    // ShowTextPopup uses these out of order: 1 for type 9, 2 for type 13, 3 for type 14, 4 for
    // type 11, 5 for type 12 and 6 for type 15.
    m_textMisc1 = Text("BONUS"), m_textMisc2 = Text("STYLE"), m_textMisc3 = Text("SECRET"), m_textMisc4 = Text("AIR"), m_textMisc5 = Text("BIG AIR");
    m_textMisc6 = Text("FLOW");
}

// Leaves the digit prefab and the three sound sets null. Init takes null as a request to load its
// own, so a caller can fill in just the entries it wants to replace.
void ScoreHudSetup::Ctor()
{
    m_digitWidth = 64, m_digitHeight = 96, m_counterSpacing = 40, m_popupSpacing = 40;
    m_counterOffsetX = m_counterOffsetY = m_counterOffsetXTouch = m_counterOffsetYTouch = 0.0f;
    m_hTunables = rt::New<ScoreTunables>();
    // Filled from the audio manager's names by Init.
    m_hSoundSets = rt::NewArray<Ref<SoundSet>>(3);
}

// Copies the presentation record into this set-up and into the static popup and text styles, so
// the styles change for every popup, not only for those made from this set-up. Ramps come from the
// object factory, which must be running. The record must not be null.
void ScoreHudSetup::ReadPresentation(PresentationTunables* p)
{
    m_counterOffsetX = static_cast<float>(p->m_counterOffsetX), m_counterOffsetY = static_cast<float>(p->m_counterOffsetY);
    m_counterOffsetXTouch = static_cast<float>(p->m_counterOffsetXTouch), m_counterOffsetYTouch = static_cast<float>(p->m_counterOffsetYTouch);
    m_digitWidth = p->m_digitWidth, m_digitHeight = p->m_digitHeight, m_counterSpacing = p->m_digitSpacing;
    // The popups keep the counter's quad size (one HUD prefab) and take
    // their own spacing.
    m_popupSpacing = p->m_popupDigitSpacing;
    if (m_hResultTextStyle == nullptr)
        m_hResultTextStyle = rt::New<HudTextStyle>();
    HudTextStyle* rank = m_hResultTextStyle.Get();
    rank->m_fLetterTime = p->m_fTextTime;
    rank->m_fLetterDelay = p->m_fTextDelayBetween;
    // A curve missing from the record leaves the one the text style already has, so the style is
    // not left with a null in its place.
    const auto take = [](Ref<Z::AnimationCurve>& into, const Ref<Z::AnimationCurve>& from) {
        if (from != nullptr)
            into = from;
    };
    take(rank->m_hAlpha, p->m_hTextAlpha);
    take(rank->m_hScale, p->m_hTextScale);
    take(rank->m_hTranslate, p->m_hTextTranslate);
    take(rank->m_hParentScale, p->m_hTextParentScale);
    take(rank->m_hParentTranslate, p->m_hTextParentTranslate);
    m_resultTextOffsetY = p->m_fTextOffsetY, m_resultTextOffsetYTouch = p->m_fTextOffsetYTouch;
    // Gold, silver, bronze, no rank: the first three match the rank numbers 0 to 2 that
    // LevelResult gets from the save data. The array is made only when at least one ramp exists,
    // and the entries of missing ramps stay null.
    const Ref<Z::Texture2D> wordRamps[4] = {p->m_hTextGoldRamp, p->m_hTextSilverRamp, p->m_hTextBronzeRamp, p->m_hTextNoRankRamp};
    for (int32_t i = 0; i < 4; ++i)
        if (wordRamps[i] != nullptr)
        {
            if (m_hResultTextRamps == nullptr)
                m_hResultTextRamps = rt::NewArray<Ref<CurveRGBA>>(4);
            (*m_hResultTextRamps)[i] = Services::GetObjectFactory()->GetRampCurve(wordRamps[i], 0, 0);
        }
    ScoreTunables* t = m_hTunables.Get();
// The copy macros use the member name on both sides, so the record and ScoreTunables must spell
// each one alike. The type and default arguments are ignored; they are there because the shared
// tunable lists pass three arguments.
#define ZERUZ_SCORE_COPY(T, name, value) t->name = p->name;
#define ZERUZ_SCORE_COPY_TEXT(T, name, value) \
    if (p->name != nullptr)                   \
        t->name = p->name;
    ZERUZ_SCORE_COPY(Int, m_scoreActionOk, 0) ZERUZ_SCORE_COPY(Int, m_scoreActionGood, 0) ZERUZ_SCORE_COPY(Int, m_scoreActionPerfect, 0)
    ZERUZ_SCORE_COPY(Int, m_scoreMashLow, 0) ZERUZ_SCORE_COPY(Int, m_scoreMashMid, 0) ZERUZ_SCORE_COPY(Int, m_scoreMashHigh, 0)
    ZERUZ_SCORE_COPY(Int, m_scorePickupChain, 0) ZERUZ_SCORE_COPY(Int, m_scoreShootChain, 0) ZERUZ_SCORE_COPY(Int, m_scoreEvent5, 0)
    ZERUZ_SCORE_COPY(Int, m_scoreLaserChain, 0) ZERUZ_SCORE_COPY(Int, m_scoreCollectible, 0) ZERUZ_SCORE_COPY(Int, m_scoreHitChain, 0)
    ZERUZ_SCORE_COPY(Int, m_scoreEvent18, 0) ZERUZ_SCORE_COPY(Int, m_scoreTextDefault, 0) ZERUZ_SCORE_COPY(Int, m_scoreText9, 0)
    ZERUZ_SCORE_COPY(Int, m_scoreSlide, 0) ZERUZ_SCORE_COPY(Int, m_scoreText10, 0) ZERUZ_SCORE_COPY(Int, m_scoreText11, 0)
    ZERUZ_SCORE_COPY(Int, m_scoreText13, 0) ZERUZ_SCORE_COPY(Int, m_scoreText14, 0) ZERUZ_SCORE_COPY(Int, m_scoreText15, 0)
    ZERUZ_SCORE_COPY(Int, m_scoreEvent21, 0) ZERUZ_SCORE_COPY(Int, m_scoreEvent12, 0) ZERUZ_SCORE_COPY(Int, m_scoreEvent13, 0)
    ZERUZ_SCORE_COPY(Int, m_scoreEvent14, 0) ZERUZ_SCORE_COPY(Int, m_mashLevelLow, 0) ZERUZ_SCORE_COPY(Int, m_mashLevelMid, 0)
    ZERUZ_SCORE_COPY(Int, m_mashLevelHigh, 0)
    ZERUZ_SCORE_STREAK_TUNABLES(ZERUZ_SCORE_COPY)
    // The record's own thresholds: the score system only reads them.
    ZERUZ_SCORE_COPY(Streak, m_pickupStreakThreshold, 0) ZERUZ_SCORE_COPY(Streak, m_shootStreakThreshold, 0)
    ZERUZ_SCORE_COPY(Streak, m_laserStreakThreshold, 0)
    if (t->m_hGlowPulseCurve == nullptr)
        t->m_hGlowPulseCurve = rt::New<Z::AnimationCurve>();
    // Texts go through the checked macro, so a word missing from the record keeps the
    // constructor's default and Init always has a string to prewarm.
    ZERUZ_SCORE_COPY_TEXT(Str, m_textWildRank, 0) ZERUZ_SCORE_COPY_TEXT(Str, m_textGoldRank, 0) ZERUZ_SCORE_COPY_TEXT(Str, m_textSilverRank, 0)
    ZERUZ_SCORE_COPY_TEXT(Str, m_textBronzeRank, 0) ZERUZ_SCORE_COPY_TEXT(Str, m_textNoRank, 0)
    ZERUZ_SCORE_TEXT_TUNABLES(ZERUZ_SCORE_COPY_TEXT)
#undef ZERUZ_SCORE_COPY_TEXT
#undef ZERUZ_SCORE_COPY
    m_hInGameStyle = CounterStyle(p->m_scoreCounter.Get());
    m_hLevelSelectStyle = CounterStyle(p->m_levelSelectScore.Get());
    // The position in this table is the style number that OnScoreEvent passes to AddPoints: 0 for
    // pickups, 1 for judged actions, 14 for delayed bonuses, 18 for 2D and special levels. Moving
    // an entry changes which event shows which look.
    ScorePopupGroup* popups[ScorePopup::kStyles] = {
        p->m_streakPopup.Get(),       p->m_actionPopup.Get(),     p->m_bonusScorePopup.Get(),     p->m_comboScorePopup.Get(),
        p->m_shootPopup.Get(),        p->m_shootMiniPopup.Get(),  p->m_shootLaserPopup.Get(),     p->m_driftPopup.Get(),
        p->m_grindPopup.Get(),        p->m_dragonPopup.Get(),     p->m_unbreakMyHeartPopup.Get(), p->m_buttonMashPopup.Get(),
        p->m_buttonMashBonus.Get(),   p->m_secretBananaPopup.Get(), p->m_coinPopup.Get(),         p->m_boostPopup.Get(),
        p->m_rainbowScorePopup.Get(), p->m_teleportPopup.Get(),   p->m_scorePopup.Get()};
    Ref<List<Ref<ScorePopupStyle>>> styles = ScorePopup::Styles();
    // The list is shared and may already be filled by an earlier call, so it is only topped up to
    // kStyles. The loop below then writes into the existing objects, and a null group leaves its
    // style as it was.
    while (styles->get_Count() < ScorePopup::kStyles)
        styles->Add(rt::New<ScorePopupStyle>());
    for (int32_t i = 0; i < ScorePopup::kStyles; ++i)
        if (popups[i] != nullptr)
            PopupStyle(popups[i], i == ScorePopup::kRandomSpeedStyle, i == ScorePopup::kSteeredStyle || i == ScorePopup::kSidewaysStyle,
                       styles->get_Item(i).Get());
    // The combo text takes the bonus text's ramp.
    TextPopupGroup* bonus = p->m_bonusTextPopup.Get();
    // Without the bonus group, kind 0 keeps its former style, and the combo style below is built
    // with no ramp.
    if (bonus != nullptr)
        TextPopup::SetStyle(0, TextStyle(bonus, bonus));
    if (p->m_comboTextPopup != nullptr)
        TextPopup::SetStyle(TextPopup::kComboKind, TextStyle(p->m_comboTextPopup.Get(), bonus));
    if (p->m_rainbowTextPopup != nullptr)
        TextPopup::SetStyle(TextPopup::kRainbowKind, TextStyle(p->m_rainbowTextPopup.Get(), p->m_rainbowTextPopup.Get()));
}

namespace
{
// Hands on the record's own curve object when there is one, so a change to that curve shows in the
// style too. Missing curves become empty ones, which spares the users a null test.
Ref<Z::AnimationCurve> CurveOrEmpty(const Ref<Z::AnimationCurve>& c) { return c != nullptr ? c : rt::New<Z::AnimationCurve>(); }
// The show/hide curves are the style's own copies of the block's keys.
Ref<Z::AnimationCurve> CurveCopy(const Ref<Z::AnimationCurve>& c)
{
    return c != nullptr ? rt::New<Z::AnimationCurve>(c->get_keys()) : rt::New<Z::AnimationCurve>();
}
Ref<CurveRGBA> Ramp(const Ref<Z::Texture2D>& t) { return Services::GetObjectFactory()->GetRampCurve(t, 0, 0); }
}  // namespace

// Builds a new style on each call and returns null for a null group, so the counter can be given a
// null style by Init.
Ref<ScoreCounterStyle> ScoreHudSetup::CounterStyle(ScoreCounterGroup* g)
{
    if (g == nullptr)
        return nullptr;
    Ref<ScoreCounterStyle> style = rt::New<ScoreCounterStyle>();
    ScoreCounterStyle* s = style.Get();
    s->m_hNumberTexture = g->m_hNumberTexture;
    s->m_hBounceRamp = Ramp(g->m_hDigitOnceRamp);
    s->m_fBounceMaxScale = g->m_fDigitOnceMaxScale, s->m_fBounceMaxTranslate = g->m_fDigitOnceMaxTranslate;
    s->m_hShowHideScale = CurveCopy(g->m_hShowHideScale);
    s->m_hShowHideTranslate = CurveCopy(g->m_hShowHideTranslate);
    s->m_hShowHideAlpha = CurveCopy(g->m_hShowHideAlpha);
    // The idle state gets a ramp and a scale but no translate curve, and the result state further
    // down gets no ramp; those members stay as the state was constructed.
    ScoreCounterState* idle = (*s->m_hStates)[ScoreCounterStyle::kIdle].Get();
    idle->m_hRamp = Ramp(g->m_hIdleRamp), idle->m_hScale = CurveOrEmpty(g->m_hIdleScale);
    ScoreCounterState* plus = (*s->m_hStates)[ScoreCounterStyle::kPlus].Get();
    plus->m_hRamp = Ramp(g->m_hPlusRamp), plus->m_hScale = CurveOrEmpty(g->m_hPlusScale), plus->m_hTranslate = CurveOrEmpty(g->m_hPlusTranslate);
    ScoreCounterState* minus = (*s->m_hStates)[ScoreCounterStyle::kMinus].Get();
    minus->m_hRamp = Ramp(g->m_hMinusRamp), minus->m_hScale = CurveOrEmpty(g->m_hMinusScale);
    minus->m_hTranslate = CurveOrEmpty(g->m_hMinusTranslate);
    // The result state moves as the plus state does.
    ScoreCounterState* result = (*s->m_hStates)[ScoreCounterStyle::kResult].Get();
    // Both states now hold the same two curve objects, so a later change to one changes the other.
    result->m_hScale = plus->m_hScale, result->m_hTranslate = plus->m_hTranslate;
    s->m_hBounceScale = CurveOrEmpty(g->m_hPlusOnceScale), s->m_hBounceTranslate = CurveOrEmpty(g->m_hPlusOnceTranslate);
    s->m_fResultHideTime = g->m_fResultHideTime;
    // The same order as the ranks in LevelResult, 0 gold, 1 silver, 2 bronze, with the ramp for no
    // rank last.
    const Ref<Z::Texture2D> ranks[4] = {g->m_hGoldRamp, g->m_hSilverRamp, g->m_hBronzeRamp, g->m_hNoRankRamp};
    for (int32_t i = 0; i < 4; ++i)
        (*s->m_hRankRamps)[i] = Ramp(ranks[i]);
    return style;
}

// Rewrites an existing style in place. The two flags come from the style's number in
// ReadPresentation: style 12 is translated, styles 7 and 8 are horizontal.
void ScoreHudSetup::PopupStyle(ScorePopupGroup* g, bool translated, bool horizontal, ScorePopupStyle* s)
{
    s->m_fDuration = g->m_fTime;
    s->m_hRamp = Ramp(g->m_hRamp);
    s->m_hNumberTexture = g->m_hNumberTexture;
    s->m_hScale = CurveOrEmpty(g->m_hScale);
    // Only the one style moves along its direction; only the steered two
    // move sideways.
    s->m_hTranslate = translated ? CurveOrEmpty(g->m_hTranslate) : rt::New<Z::AnimationCurve>();
    // Null, unlike the empty curves used for the other members, so whoever reads the horizontal
    // curve must test it first.
    s->m_hTranslateX = horizontal ? CurveOrEmpty(g->m_hTranslateX) : nullptr;
    s->m_hTranslateY = CurveOrEmpty(g->m_hTranslateY);
}

// The ramp comes from a second group so that the combo text can borrow the ramp of the bonus text;
// a null second group gives a style without one.
Ref<HudTextStyle> ScoreHudSetup::TextStyle(TextPopupGroup* g, TextPopupGroup* ramp)
{
    Ref<HudTextStyle> style = rt::New<HudTextStyle>();
    HudTextStyle* s = style.Get();
    s->m_fLetterTime = g->m_fTime, s->m_fLetterDelay = g->m_fDelayBetween;
    s->m_hRamp = ramp != nullptr ? Ramp(ramp->m_hRamp) : nullptr;
    s->m_hAlpha = CurveOrEmpty(g->m_hAlpha), s->m_hScale = CurveOrEmpty(g->m_hScale), s->m_hTranslate = CurveOrEmpty(g->m_hTranslate);
    s->m_hParentScale = CurveOrEmpty(g->m_hParentScale), s->m_hParentTranslate = CurveOrEmpty(g->m_hParentTranslate);
    return style;
}

// Builds the lists and neutral values only; the HUD root, counter and current sounds come with
// Init. Several methods test the counter or the root for null because they can run before that.
void ScoreSystem::Ctor()
{
    m_carriedScore = m_carriedExtra = 0;
    m_inRun = false;
    m_score = m_runBaseScore = m_checkpointScore = m_collectedMask = m_checkpointMask = 0;
    m_failsSinceCheckpoint = m_failsTotal = m_repeatFails = 0;
    m_repeatFailTime = kLowest;
    std::fill(m_chains, m_chains + kChainBlock, 0);
    m_fGlow = 0.0f, m_fGlowVisibility = 1.0f;
    // A negative time marks an idle pulse. AddPoints starts one by setting it to 0, and Update
    // sets it back to -1 when it has run out.
    std::fill(m_glowPulses, m_glowPulses + kPulses, -1.0f);
    m_fBlinkTimer = 0.0f, m_blinkOn = false;
    m_pickupStreak = m_shootStreak = m_laserStreak = 0;
    m_harmonyCursor = -1;
    ClearTimers();
    m_fCounterVisibility = 1.0f, m_fCounterHold = 0.0f;
    m_hScorePopups = rt::New<List<Ref<ScorePopup>>>(kScorePopups);
    m_hDelayedBonuses = rt::New<PooledList<DelayedBonus>>(kDelayedBonuses, &DelayedBonus::Reset);
    m_eventCounts = rt::New<Dictionary<int32_t, int32_t>>();
    m_eventKeys = rt::New<List<int32_t>>();
    m_hTextPopups = rt::New<List<Ref<TextPopup>>>(kTextPopups);
    m_hScheduledSounds = rt::New<List<Ref<ScheduledSound>>>(kScheduled);
    m_hSoundSets = rt::NewArray<Ref<SoundSet>>(3);
    m_soundSetIndex = 0;
    m_hTunables = rt::New<ScoreTunables>();
}

// With the timers at kHighest the next hit finds its window long past, so it starts a streak
// instead of adding to one from before the reset.
void ScoreSystem::ClearTimers()
{
    m_fSincePoints = m_fSinceBonusText = m_fSinceEvent3 = m_fSinceShootHit = m_fSinceEvent10 = m_fSinceLaserHit = m_fSincePickup = kHighest;
}

// Removes just the keys that CountEvent noted, which avoids walking the dictionary while changing
// it. Both containers must change together, or a leftover key would keep its old count.
void ScoreSystem::ClearEventCounts()
{
    for (int32_t i = 0; i < m_eventKeys->get_Count(); ++i)
        m_eventCounts->Remove(m_eventKeys->get_Item(i));
    m_eventKeys->Clear();
}

void ScoreSystem::ClearChains() { std::fill(m_chains, m_chains + kChainBlock, 0); }

// The prefab is static and loaded on first use, so later score systems share it. The test goes
// through the engine's own object equality, not a plain comparison of the reference.
Ref<Z::GameObject> ScoreSystem::GetHudPrefab()
{
    if (Z::Object::op_Equality(s_hHudPrefab.Get(), nullptr))
        s_hHudPrefab = Services::GetObjectFactory()->GetSceneUtil()->LoadPrefab(rt::NewString(kHudPrefab));
    return s_hHudPrefab;
}

// Order matters here: the set-up must be complete before the tunables are taken from it, the text
// pool must exist before the texts are prewarmed and handed to counter and popups, and all lists
// must be filled before Reset walks them. Objects given in the set-up are used as they are. A null
// parent leaves the HUD root without one.
void ScoreSystem::Init(Ref<Z::GameObject> parent, Ref<Z::Material> glowMaterial, Ref<ScoreHudSetup> setup)
{
    if (setup == nullptr)
    {
        // Without a prepared set-up the HUD takes the presentation record of
        // the tunables, once they are running.
        setup = rt::New<ScoreHudSetup>();
        if (Services::m_hTunables != nullptr)
            if (Ref<PresentationTunables> p = Services::m_hTunables->GetPresentationTunables(); p != nullptr)
                setup->ReadPresentation(p.Get());
    }
    m_hSetup = setup;
    if (m_hSetup->m_hDigitPrefab == nullptr)
        m_hSetup->m_hDigitPrefab = GetHudPrefab();
    m_hHudRoot = rt::New<Z::GameObject>(rt::NewString(kRootName));
    m_hHudRoot->get_transform()->SetParent(parent != nullptr ? parent->get_transform() : nullptr, false);
    m_hGlowMaterial = glowMaterial;
    // Replaces the defaults from Ctor with the set-up's own object. It is shared, so a later
    // ReadPresentation on the same set-up changes the running values as well.
    m_hTunables = m_hSetup->m_hTunables;
    m_hTextPool = rt::New<TextMeshPool>(m_hSetup->m_hFont, m_hSetup->m_hTextMaterial);
    m_hTextPool->CreateHolder();
    Ref<ScoreTunables> t = m_hTunables;
    for (Ref<System::String> s : {t->m_textWildRank, t->m_textGoldRank, t->m_textSilverRank, t->m_textBronzeRank, t->m_textNoRank})
        m_hTextPool->Prewarm(0, 1, s);
    for (Ref<System::String> s : {t->m_textActionOk, t->m_textActionGood, t->m_textActionPerfect, t->m_textJump, t->m_textSlide,
                                  t->m_textPickupChain, t->m_textLaserTrigger, t->m_textLaserDestroy, t->m_textShootChain, t->m_textCylinderLap,
                                  t->m_textCloseCall, t->m_textPointerComboS, t->m_textPointerComboM, t->m_textPointerComboL,
                                  t->m_textPointerComboXL, t->m_textMisc2, t->m_textMisc3, t->m_textMisc4, t->m_textMisc5, t->m_textMisc6})
        m_hTextPool->Prewarm(1, 2, s);
    m_hTextPool->Prewarm(1, 4, t->m_textMisc1);
    // The counter does not exist yet and the popup list is empty, so this call writes the position
    // of the root and no scales.
    UpdateLayout();
    for (int32_t i = 0; i < 3; ++i)
    {
        // Takes a set from the set-up when the array is there, is long enough and has an entry;
        // otherwise set i is loaded by name with i as its mode.
        Ref<SoundSet> given = m_hSetup->m_hSoundSets != nullptr && i < m_hSetup->m_hSoundSets->get_Length() ? (*m_hSetup->m_hSoundSets)[i] : nullptr;
        if (given == nullptr)
        {
            given = rt::New<SoundSet>();
            given->Load(Services::GetAudio(), i);
        }
        (*m_hSoundSets)[i] = given;
    }
    m_hCounter = rt::New<ScoreCounter>(m_hHudRoot, m_hTextPool, m_hSetup->m_hDigitPrefab, m_hSetup->m_digitWidth, m_hSetup->m_digitHeight,
                                       m_hSetup->m_counterSpacing, m_hSetup->m_hInGameStyle, m_hSetup->m_hLevelSelectStyle);
    m_hCounter->SetResultTextStyle(m_hSetup->m_hResultTextStyle, m_hSetup->m_resultTextOffsetY, m_hSetup->m_resultTextOffsetYTouch,
                                   m_hSetup->m_hResultTextRamps);
    m_hCounter->SetValue(0, true);
    // The popups hang under the parent, not under the counter's root, so moving the counter does
    // not move them.
    for (int32_t i = 0; i < kScorePopups; ++i)
        m_hScorePopups->Add(rt::New<ScorePopup>(parent, m_hSetup->m_hDigitPrefab, m_hSetup->m_digitWidth, m_hSetup->m_digitHeight,
                                                m_hSetup->m_popupSpacing));
    for (int32_t i = 0; i < kTextPopups; ++i)
        m_hTextPopups->Add(rt::New<TextPopup>(parent, rt::NewString(kTextPopupName), m_hTextPool));
    for (int32_t i = 0; i < kScheduled; ++i)
        m_hScheduledSounds->Add(rt::New<ScheduledSound>());
    Reset(false, true);
    // Index and set must be assigned together. SelectSoundSet returns early when the index already
    // fits, so with index 0 and no set here, ordinary levels would have no sounds to read.
    m_soundSetIndex = 0;
    m_hSounds = (*m_hSoundSets)[0];
}

// Places the counter and scales counter and popups for the present screen and input. It needs
// calling again when the screen size or the touch controls change, since nothing in Update does
// it.
void ScoreSystem::UpdateLayout()
{
    if (m_hHudRoot == nullptr)
        return;
    Ref<ScreenMetrics> screen = Services::GetScreenMetrics();
    const float ui = screen->GetUiScale();
    const bool touch = Services::m_hInput != nullptr && Services::m_hInput->IsTouchControlsActive(false);
    const float ox = touch ? m_hSetup->m_counterOffsetXTouch : m_hSetup->m_counterOffsetX;
    const float oy = touch ? m_hSetup->m_counterOffsetYTouch : m_hSetup->m_counterOffsetY;
    // The top-left corner of the 16:9 view, moved to the first digit's centre.
    const Z::Vector3 corner(-float(screen->GetViewWidth()) * 0.5f, float(screen->GetViewHeight()) * 0.5f, 5.0f);
    // Offsets are measured inwards from the corner, right and down, and scale with the UI. With 64
    // by 96 digits, scale 1, no offsets and a 1920 by 1080 view, the corner (-960, 540) moves by
    // (32, -48) to (-928, 492).
    const Z::Vector3 move((float(m_hSetup->m_digitWidth) * 0.5f + ox) * ui, -(float(m_hSetup->m_digitHeight) * 0.5f + oy) * ui, 0.0f);
    m_hHudRoot->get_transform()->set_localPosition(corner + move);
    if (m_hCounter != nullptr)
        m_hCounter->m_hRoot->get_transform()->set_localScale(Z::Vector3(ui, ui, 1.0f));
    for (int32_t i = 0; i < m_hScorePopups->get_Count(); ++i)
        m_hScorePopups->get_Item(i)->m_hRoot->get_transform()->set_localScale(Z::Vector3(ui, ui, 1.0f));
}

// Picks the set by the kind of level, 2D before special. The counter is told only on a change, and
// the second style is asked for in special levels alone.
void ScoreSystem::SelectSoundSet()
{
    Ref<GameSessionState> s = Session();
    const int32_t wanted = s->Is2DLevel() ? 1 : s->IsSpecialLevel() ? 2 : 0;
    if (wanted == m_soundSetIndex)
        return;
    m_soundSetIndex = wanted;
    m_hSounds = (*m_hSoundSets)[wanted];
    if (m_hCounter != nullptr)
        m_hCounter->UseStyle(wanted == 2);
}

// Does nothing while the sound channels are missing. Full volume takes the short call; the exact
// comparison works because most callers pass the literal 1.
void ScoreSystem::PlayScoreSound(int32_t id, float volume)
{
    Ref<SoundChannelManager> channels = Services::GetObjectFactory()->GetSoundChannels();
    if (channels == nullptr)
        return;
    if (volume == 1.0f)
        channels->PlaySound(id, false, nullptr, false, 0.0f, 0.0f);
    else
        channels->PlaySoundEx(id, false, nullptr, false, 0.0f, volume, 1.0f, 0.0f, 0.0f, 0.0f, Z::Vector3(0.0f, 0.0f, 0.0f), 0.0f);
}

void ScoreSystem::TriggerReaction(int32_t code) { Services::GetReactions()->Trigger(code); }

// True from the fifth fail since the checkpoint, or from the third fail at nearly the same level
// time, unless the save data has the setting switched off with a value other than 0.
bool ScoreSystem::IsStruggling()
{
    if (m_failsSinceCheckpoint <= 4 && m_repeatFails < 3)
        return false;
    return Services::GetSaveData()->GetValue(kSaveStruggleOff) == 0;
}

// Returns how often the key has come up since the last clearing, this time included: 1, then 2,
// then 3. A new key is noted in m_eventKeys as well, for ClearEventCounts.
int32_t ScoreSystem::CountEvent(int32_t key)
{
    int32_t n = 0;
    if (!m_eventCounts->TryGetValue(key, &n))
        m_eventKeys->Add(key);
    m_eventCounts->set_Item(key, ++n);
    return n;
}

// Outside a carry-over run the carried values are zero or stale, so saving then would overwrite
// good ones; LevelResult sets m_inRun once it has read them.
void ScoreSystem::SaveCarriedValues()
{
    if (!m_inRun)
        return;
    Ref<SaveData> save = Services::GetSaveData();
    save->SetValue(kSaveCarriedScore, m_carriedScore);
    save->SetValue(kSaveCarriedExtra, m_carriedExtra);
}

// The one place that adds to the score. It also restarts the time since the last points, starts a
// pulse and raises the glow. The score is changed even when no popup is wanted or none is free.
void ScoreSystem::AddPoints(int32_t points, bool showPopup, int32_t style, float x, float y, float z)
{
    m_score += points;
    if (showPopup)
        SpawnScorePopup(points, style, 0, x, y, z);
    m_fSincePoints = 0.0f;
    // Starts the first idle pulse only. When all are running, the award gets no pulse of its own
    // but still raises the glow.
    for (float& p : m_glowPulses)
        if (p < 0.0f)
        {
            p = 0.0f;
            break;
        }
    m_fGlow = std::min(m_fGlow + m_hTunables->m_fGlowGain, m_hTunables->m_fGlowMax);
    // The counter shows the run's base plus this level's score: a base of 3000 and a score of 150
    // give 3150. The false asks for an ordinary change, where resets pass true.
    if (m_score >= 1 && m_hCounter != nullptr)
        m_hCounter->SetValue(m_runBaseScore + m_score, false);
}

// Uses the first idle popup; with none idle the number is not shown, and points are not affected
// because AddPoints has already counted them. The last coordinate is not used.
void ScoreSystem::SpawnScorePopup(int32_t points, int32_t style, int32_t angleDegrees, float x, float y, float)
{
    Ref<GameSessionState> s = Session();
    const bool level2D = s->Is2DLevel();
    // In 2D and special levels popups take style 18, whatever the event asked for. The exception
    // is the ring of style 12 in 2D levels, which keeps its own style and goes on the 2D layer
    // below.
    const int32_t effective = s->IsSpecialLevel() || level2D ? 18 : style;
    for (int32_t i = 0; i < m_hScorePopups->get_Count(); ++i)
    {
        Ref<ScorePopup> p = m_hScorePopups->get_Item(i);
        if (p->IsActive())
            continue;
        if (style == ScorePopup::kRandomSpeedStyle && level2D)
            p->Spawn(points, style, float(angleDegrees), AnimatedHudText::kLayer2D, x, y);
        else
            p->Spawn(points, effective, float(angleDegrees), -1, x, y);
        return;
    }
}

// Fills the first idle entry; Update counts the delay down and plays it. The entries are not
// sorted, so each one carries its own remaining time.
void ScoreSystem::ScheduleNote(int32_t soundId, float delay, float volume)
{
    // With every entry busy the note is dropped: an event never waits.
    for (int32_t i = 0; i < m_hScheduledSounds->get_Count(); ++i)
    {
        Ref<ScheduledSound> e = m_hScheduledSounds->get_Item(i);
        if (e->m_active)
            continue;
        e->m_active = true, e->m_soundId = soundId, e->m_fDelay = delay, e->m_fVolume = volume;
        return;
    }
}

// Stores score and collected mask for event 26 to return to. Bonuses still waiting in the delayed
// list are not part of the stored score. The fail counts behind IsStruggling start again here,
// while m_failsTotal goes on.
void ScoreSystem::Checkpoint()
{
    m_checkpointMask = m_collectedMask;
    m_failsSinceCheckpoint = 0;
    m_repeatFails = 0, m_repeatFailTime = kLowest;
    m_checkpointScore = m_score;
}

// Ends everything in flight: chains, streaks, glow, texts, popups and unpaid bonuses. The score
// itself stays until event 26 puts the checkpoint's values back, and scheduled sounds play on.
void ScoreSystem::Fail()
{
    const float t = Session()->GetLevelTime();
    // The time kept is that of the first fail of the group, so the group does not creep forward.
    // Fails at level times 10.0, 10.1 and 10.15 count 3; one at 10.25 is 0.25 from the first and
    // starts again at 1.
    if (m_repeatFails < 1 || std::fabs(t - m_repeatFailTime) >= 0.2f)
        m_repeatFails = 1, m_repeatFailTime = t;
    else
        ++m_repeatFails;
    ++m_failsSinceCheckpoint, ++m_failsTotal;
    ClearChains();
    m_fGlow = std::min(m_hTunables->m_fGlowStart, m_hTunables->m_fGlowMax);
    std::fill(m_glowPulses, m_glowPulses + kPulses, -1.0f);
    m_pickupStreak = m_shootStreak = m_laserStreak = 0;
    ClearTimers();
    if (m_hCounter != nullptr)
        m_hCounter->m_showRequested = false;
    for (int32_t i = 0; i < m_hTextPopups->get_Count(); ++i)
        m_hTextPopups->get_Item(i)->Hide();
    // These bonuses have not been added to the score yet, so clearing them forfeits their points.
    m_hDelayedBonuses->Clear();
    for (int32_t i = 0; i < m_hScorePopups->get_Count(); ++i)
        m_hScorePopups->get_Item(i)->Retire();
    Services::GetHints()->OnFail();
}

// A carry-over run reads the carried values back and shows no rank; another level picks a word and
// sound by rank and shows the result. Both tell the hints, the first with rank -1.
void ScoreSystem::LevelResult()
{
    Ref<GameSessionState> session = Session();
    int32_t rank = -1;
    if (session->IsCarryOverRun())
    {
        Ref<SaveData> save = Services::GetSaveData();
        m_inRun = true;
        m_carriedScore = save->GetValue(kSaveCarriedScore);
        m_carriedExtra = save->GetValue(kSaveCarriedExtra);
        if (m_hCounter != nullptr)
            m_hCounter->m_showRequested = false;
    }
    else
    {
        // A second result event while the result is up stops here, so sound and hints are not
        // repeated.
        if (m_hCounter != nullptr && m_hCounter->IsResultShown())
            return;
        Ref<SaveData> save = Services::GetSaveData();
        const int32_t song = session->GetCurrentSongIndex();
        rank = save->RankForScore(song, m_score);
        // The song's fourth value is its wild threshold; a song without
        // one (out of range or never set) gives no wild text.
        const int32_t wildThreshold = song >= 0 && song < kSongCount ? save->GetClearScore(song) : 0;
        // The threshold must be above zero, or a song without one would pass with any score. Wild
        // changes the word and the sound only; the counter and the hints still get the ordinary
        // rank.
        const bool wild = wildThreshold > 0 && save->GetValue(kSaveWildUnlocked) > 0 && m_score >= wildThreshold;
        Ref<ScoreTunables> t = m_hTunables;
        Ref<System::String> text;
        int32_t sound;
        if (wild)
            text = t->m_textWildRank, sound = m_hSounds->m_sndResultWild;
        else if (rank == 2)
            text = t->m_textBronzeRank, sound = m_hSounds->m_sndResultBronze;
        else if (rank == 1)
            text = t->m_textSilverRank, sound = m_hSounds->m_sndResultSilver;
        else if (rank == 0)
            text = t->m_textGoldRank, sound = m_hSounds->m_sndResultGold;
        else
            text = t->m_textNoRank, sound = m_hSounds->m_sndResultNoRank;
        PlayScoreSound(sound, 1.0f);
        if (m_hCounter != nullptr)
            m_hCounter->ShowResult(text, m_score, rank);
    }
    Services::GetHints()->OnLevelResult(m_score, rank);
}

// Each kind chooses its sound, reaction, points and popup style. The value means something else
// for each kind: a grade for 0, a press level for 8, a bit number for 9, the points themselves for
// 7, 15, 16, 17, 19 and 20. Without a position most kinds still pay but show no popup.
void ScoreSystem::OnScoreEvent(int32_t kind, int32_t value, bool hasPosition, float x, float y, float z)
{
    Ref<ScoreTunables> t = m_hTunables;
    Ref<SoundSet> snd = m_hSounds;
    Ref<GameSessionState> session = Session();
    switch (kind)
    {
    case 0:
    {
        const int32_t sounds[3] = {snd->m_sndJudgeOk, snd->m_sndJudgeGood, snd->m_sndJudgePerfect};
        const int32_t points[3] = {t->m_scoreActionOk, t->m_scoreActionGood, t->m_scoreActionPerfect};
        // Grades run from 1 to 3 and index the arrays one lower: value 3 plays the perfect sound,
        // shows sub 2 and pays 200 by default. Value 0 gives the sound and the reaction but no
        // points.
        if (value >= 1 && value <= 3)
        {
            PlayScoreSound(sounds[value - 1], 1.0f);
            ShowTextPopup(0, value - 1, nullptr, x, y);
        }
        else if (value == 0)
            PlayScoreSound(snd->m_sndJudgeOk, 1.0f);
        TriggerReaction(11);
        if (value >= 1 && value <= 3)
            AddPoints(points[value - 1], hasPosition, 1, x, y, z);
        break;
    }
    case 1:
    case 4:
        // The sound is chosen from the chain count before Chain is called. The remainder makes a
        // long chain start again at the first sound instead of running off the array.
        PlayScoreSound(ArraySound(snd->m_sndShootChain, m_chains[kShootChain] % SoundSet::kChain), 1.0f);
        // The first hit of a streak is not counted, since it comes after the window. With a window
        // of 0.5, hits at 0, 0.3 and 0.6 seconds give a count of 2. The timer must be set to zero
        // after this test, not before.
        if (m_fSinceShootHit < t->m_shootStreakThreshold->m_fWindow)
            ++m_shootStreak;
        m_fSinceShootHit = 0.0f;
        AddPoints(Chain(kShootChain, t->m_scoreShootChain), hasPosition, 4, x, y, z);
        break;
    case 2:
        // Shares its count and its window with event 10 but keeps its own timer, which is why
        // Update waits for both timers before it ends the pickup streak.
        if (m_fSincePickup < t->m_pickupStreakThreshold->m_fWindow)
            ++m_pickupStreak;
        m_fSincePickup = 0.0f;
        PlayScoreSound(snd->m_sndPickup, 1.0f);
        PlayScoreSound(ArraySound(snd->m_sndPickupChain, m_chains[kPickupChain] % SoundSet::kChain), 1.0f);
        TriggerReaction(13);
        AddPoints(Chain(kPickupChain, t->m_scorePickupChain), hasPosition, 0, x, y, z);
        break;
    case 3:
        m_fSinceEvent3 = 0.0f;
        TriggerReaction(21);
        ShowText(9, 0, nullptr);
        break;
    case 5:
        TriggerReaction(4);
        AddPoints(t->m_scoreEvent5, hasPosition, 5, x, y, z);
        break;
    case 6:
        if (m_fSinceLaserHit < t->m_laserStreakThreshold->m_fWindow)
            ++m_laserStreak;
        m_fSinceLaserHit = 0.0f;
        TriggerReaction(5);
        AddPoints(Chain(kLaserChain, t->m_scoreLaserChain), hasPosition, 4, x, y, z);
        break;
    case 7:
        AddPoints(value, hasPosition, 11, x, y, z);
        break;
    case 8:
    {
        // With the default levels, a value of 12 reaches the middle one: sound 1 and 20 points
        // each. A value of 3 reaches none, so only the screen effect plays.
        int32_t m = 0, sound = -1;
        if (value >= t->m_mashLevelHigh)
            m = t->m_scoreMashHigh, sound = 2;
        else if (value >= t->m_mashLevelMid)
            m = t->m_scoreMashMid, sound = 1;
        else if (value >= t->m_mashLevelLow)
            m = t->m_scoreMashLow, sound = 0;
        if (sound >= 0)
            PlayScoreSound(ArraySound(snd->m_sndMash, sound), 1.0f);
        session->PlayScreenEffect(7, 0, OffsetToViewport(x, y));
        if (m >= 1)
        {
            // Ten popups, 36 degrees apart, make a full circle. They show the points but do not
            // add them; the single AddPoints below pays all ten at once, 200 for a value of 20
            // each, even if some popups found no free entry.
            for (int32_t i = 0; i < 10; ++i)
                SpawnScorePopup(m, ScorePopup::kRandomSpeedStyle, i * 36, x, y, z);
            AddPoints(10 * m, false, ScorePopup::kRandomSpeedStyle, x, y, z);
        }
        break;
    }
    case 9:
    {
        TriggerReaction(17);
        // Keeps a running pickup streak alive without adding to its count.
        m_fSincePickup = 0.0f;
        Ref<GameAudioManager> audio = Services::GetAudio();
        // At most three notes, at 0, 0.072 and 0.144 seconds. They are used with sound set 0
        // alone, because the other sets never load the collect notes.
        const int32_t n = std::min(audio->GetSoundSequenceCount(), 3);
        if (n > 0 && m_soundSetIndex == 0)
        {
            PlayScoreSound(snd->m_sndCollectLead, 1.0f);
            for (int32_t i = 0; i < n; ++i)
            {
                const int32_t note = audio->GetSoundSequenceItem(i);
                if (note >= 0 && note < SoundSet::kNotes)
                    ScheduleNote((*snd->m_collectNotes)[note], float(i) * 0.072f, 1.0f);
            }
        }
        else
            PlayScoreSound(snd->m_sndCollect, 1.0f);
        // The value is cut to its low five bits, so 33 sets the same bit as 1. Shifting an
        // unsigned 1 keeps bit 31 well defined.
        m_collectedMask |= int32_t(1u << (value & 31));
        AddPoints(Chain(kCollected, t->m_scoreCollectible), hasPosition, 13, x, y, z);
        break;
    }
    case 10:
        TriggerReaction(12);
        ++m_chains[kEvent10];
        if (m_fSinceEvent10 < t->m_pickupStreakThreshold->m_fWindow)
            ++m_pickupStreak;
        m_fSinceEvent10 = 0.0f;
        {
            // Nothing is paid here. The bonus remembers the chain count of this moment, so the
            // first pays 1 and the next 2, and Update pays it when its delay is over. With the
            // list full the chain still grows but no bonus is queued.
            const int32_t waiting = m_hDelayedBonuses->m_hItems->get_Count();
            if (waiting < kDelayedBonuses)
            {
                Ref<DelayedBonus> b = m_hDelayedBonuses->Add();
                b->m_count = m_chains[kEvent10];
                b->m_fDelay = float(waiting) * kBonusGap;
            }
        }
        Services::GetHints()->OnPickupTick();
        break;
    case 11:
        PlayScoreSound(ArraySound(snd->m_sndHitChain, m_chains[kHitChain] % SoundSet::kChain), 1.0f);
        AddPoints(Chain(kHitChain, t->m_scoreHitChain), hasPosition, 4, x, y, z);
        // The hints count it as a retry, as a fail.
        Services::GetHints()->OnRetry();
        break;
    case 12: AddPoints(t->m_scoreEvent12, hasPosition, 4, x, y, z); break;
    case 13: AddPoints(value * t->m_scoreEvent13, hasPosition, 9, x, y, z); break;
    case 14: AddPoints(t->m_scoreEvent14, hasPosition, 10, x, y, z); break;
    case 15: AddPoints(value, hasPosition, 2, x, y, z); break;
    case 16: AddPoints(value, hasPosition, 3, x, y, z); break;
    case 17:
    {
        Ref<GameAudioManager> audio = Services::GetAudio();
        for (int32_t i = 0; i < audio->GetSoundSequenceCount(); ++i)
        {
            const int32_t note = audio->GetSoundSequenceItem(i);
            // The notes come 0.3 seconds apart and grow louder: volumes 0.2, 0.3, 0.4. A number
            // out of range is skipped but keeps its place in time, as the delay follows i.
            if (note >= 0 && note < SoundSet::kNotes)
                ScheduleNote((*snd->m_harmonyNotes)[note], float(i) * 0.3f, float(i) * 0.1f + 0.2f);
        }
        AddPoints(value, hasPosition, 16, x, y, z);
        break;
    }
    case 18:
        PlayScoreSound(snd->m_sndEvent18, 1.0f);
        AddPoints(t->m_scoreEvent18, hasPosition, 4, x, y, z);
        break;
    case 19: AddPoints(value, hasPosition, 7, x, y, z); break;
    case 20: AddPoints(value, hasPosition, 8, x, y, z); break;
    case 21:
    {
        // The count is read before it is raised. With the default of 10 the first event pays 0,
        // the second 10, the third 20. The popup is asked for whether or not the event has a
        // position.
        const int32_t points = t->m_scoreEvent21 * m_chains[kEvent21]++;
        AddPoints(points, true, 18, x, y, z);
        break;
    }
    case 22:
        Checkpoint();
        // Kind 22 alone also forgets the event counts; kinds 23 and 25 store a checkpoint and keep
        // them.
        ClearEventCounts();
        break;
    case 23:
    case 25:
        Checkpoint();
        if (kind == 25)
        {
            m_fCounterVisibility = 1.0f, m_fCounterHold = 0.0f;
            // A shown result, or the counter of a carry-over run, must not be overwritten with the
            // level's score.
            if (m_hCounter != nullptr && !m_hCounter->IsResultShown() && !(session->IsCarryOverRun() && m_inRun))
            {
                m_hCounter->SetValue(m_runBaseScore + m_score, true);
                m_hCounter->m_showRequested = true;
            }
        }
        break;
    case 24:
        Fail();
        // Leaves at once, so the counter is not written again after Fail has withdrawn its show
        // request.
        return;
    case 26:
        // Returns to what Checkpoint stored, or to zero if there was none since a full reset.
        // Chains and streaks are not restored here; Fail has already cleared them.
        m_score = m_checkpointScore;
        m_collectedMask = m_checkpointMask;
        m_fCounterVisibility = 1.0f, m_fCounterHold = 0.0f;
        if (m_hCounter != nullptr)
        {
            m_hCounter->SetValue(m_runBaseScore + m_checkpointScore, true);
            m_hCounter->m_showRequested = true;
        }
        break;
    case 27: LevelResult(); break;
    default: break;
    }
    // Brings the counter up to date after kinds that did not go through AddPoints. A score of zero
    // is left to the branches that set the counter themselves.
    if (m_score >= 1 && m_hCounter != nullptr)
        m_hCounter->SetValue(m_runBaseScore + m_score, false);
}

// Gives pixels from the screen centre, the unit the popups take. A viewport offset of (0.1, 0.2)
// on a 1920 by 1080 screen becomes (192, 216).
void ScoreSystem::PlayerScreenPoint(Z::Vector3 worldOffset, bool special, float* x, float* y)
{
    Ref<GameSessionState> session = Session();
    Ref<ScreenMetrics> screen = Services::GetScreenMetrics();
    const Z::Vector3 v = session->GetPlayerViewportOffset(worldOffset);
    // A depth of zero or less means the point is not in front of the camera, where x and y would
    // mislead, so the centre is used. With the player's model stowed, the point goes 0.15 of the
    // height below it, 162 pixels of 1080.
    if (v.z > 0.0f && !special)
        *x = v.x, *y = v.y;
    else
        *x = 0.0f, *y = session->IsPlayerModelStowed() ? kStowedY : 0.0f;
    *x *= float(screen->GetScreenWidth());
    *y *= float(screen->GetScreenHeight());
}

// First picks word, points and sound by type, then shows them. Hints are told and Chain is called
// in the first part, so both happen even when no popup is free later on.
void ScoreSystem::ShowTextPopup(int32_t type, int32_t sub, Ref<System::String> text, float x, float y)
{
    Ref<ScoreTunables> t = m_hTunables;
    Ref<SoundSet> snd = m_hSounds;
    Ref<HintTracker> hints = Services::GetHints();
    if (text == nullptr)
        text = rt::NewString("");
    int32_t points = t->m_scoreTextDefault;
    int32_t sound = snd->m_sndTextDefault;
    bool stagger = false;
    switch (type)
    {
    case 0:
        // A judged action carries no points here, because event 0 pays them itself. A sub outside
        // 0 to 2 keeps the caller's text.
        text = sub == 0 ? t->m_textActionOk : sub == 1 ? t->m_textActionGood : sub == 2 ? t->m_textActionPerfect : text;
        points = 0;
        hints->OnJudgedAction(sub);
        break;
    case 1: text = t->m_textJump, stagger = true; break;
    case 2: text = t->m_textSlide, points = t->m_scoreSlide, stagger = true, hints->OnSlideText(); break;
    case 3: text = t->m_textPickupChain, stagger = true; break;
    case 4: text = t->m_textLaserTrigger; break;
    case 5: text = t->m_textLaserDestroy; break;
    case 6: text = t->m_textShootChain; break;
    case 7: text = t->m_textCylinderLap, stagger = true, hints->OnCylinderLap(sub); break;
    case 8: text = t->m_textCloseCall, sound = snd->m_sndCloseCall, stagger = true, hints->OnCloseCall(); break;
    case 9: text = t->m_textMisc1, points = Chain(kText9, t->m_scoreText9), sound = snd->m_sndText9; break;
    case 10: points = Chain(kText10, t->m_scoreText10), sound = snd->m_sndText10; break;
    case 11: text = t->m_textMisc4, points = Chain(kText11, t->m_scoreText11), sound = snd->m_sndText11; break;
    case 12: text = t->m_textMisc5, points = Chain(kText11, t->m_scoreText11), sound = snd->m_sndText11; break;
    case 13: text = t->m_textMisc2, points = Chain(kText13, t->m_scoreText13), sound = snd->m_sndText13; break;
    case 14: text = t->m_textMisc3, points = t->m_scoreText14, sound = 0; break;
    case 15: text = t->m_textMisc6, points = Chain(kText15, t->m_scoreText15), sound = snd->m_sndText15; break;
    case 16:
        // A combo of 3 pays 50, one of 5 pays 200 and one of 10 pays 1000; these amounts are fixed
        // here and do not come from the tunables.
        if (sub >= 2 && sub <= 3)
            text = t->m_textPointerComboS, points = 50;
        else if (sub >= 4 && sub <= 7)
            text = t->m_textPointerComboM, points = 200;
        else if (sub >= 8 && sub <= 13)
            text = t->m_textPointerComboL, points = 1000;
        else
            text = t->m_textPointerComboXL, points = 2500;
        sound = snd->m_sndPointerCombo;
        break;
    default: break;
    }
    Ref<GameSessionState> session = Session();
    const bool special = session->IsSpecialLevel();
    if (!session->Is2DLevel() && !special)
    {
        // One pass does two jobs: it counts the fresh popups and keeps the first idle one. The
        // loop does not stop at the idle one, or fresh popups after it would be missed.
        int32_t young = 0;
        Ref<TextPopup> free;
        for (int32_t i = 0; i < m_hTextPopups->get_Count(); ++i)
        {
            Ref<TextPopup> p = m_hTextPopups->get_Item(i);
            if (p->IsActive())
            {
                if (p->GetElapsed() < kStagger)
                    ++young;
            }
            else if (free == nullptr)
                free = p;
        }
        // With every popup busy, the text is dropped together with the points and the sound it
        // would have carried.
        if (free == nullptr)
            return;
        if (type == 0)
        {
            // Uses the event's own position, with 0 points and -1 for the sound, since event 0 has
            // already played the sound and pays the points.
            free->Show(0, text, 0, -1, x, y, 0.0f);
            return;
        }
        m_fSinceBonusText = 0.0f;
        float px, py;
        // Lifted along the player's body, so a leaning or upturned rider
        // keeps its text over its head.
        Z::Vector3 lift(0.0f, kTextLift, 0.0f);
        if (Ref<Character> player = session->GetPlayer(); player != nullptr && player->m_hBodyNode != nullptr)
            if (Ref<Z::Transform> body = player->GetBodyTransform())
                lift = body->get_up() * kTextLift;
        PlayerScreenPoint(lift, false, &px, &py);
        // The points and the sound go with the popup and are not handled here. With two fresh
        // popups a staggered text gets a delay of 0.4 seconds, so several texts from one moment do
        // not start together.
        free->Show(type, text, points, sound, px, py, stagger ? float(young) * kStagger : 0.0f);
        return;
    }
    if (type != 0)
    {
        // No text is shown in 2D and special levels, so the points are paid at once as event 15,
        // at the screen centre, and the sound is played below.
        OnScoreEvent(15, points, true, 0.0f, 0.0f, 0.0f);
        if (type == 8)
            session->PlayScreenEffect(10, 0, Z::Vector2(0.0f, 0.0f));
    }
    else
        sound = snd->m_sndTextDefault;
    PlayScoreSound(sound, 1.0f);
}

// Shows sub 1 from the maximum on, sub 0 from the minimum on, and nothing below. With 3 and 6, a
// count of 2 shows nothing, 4 shows sub 0 and 7 shows sub 1. The count is cleared in each case.
// Update calls this on every frame past the window, so the limits need to be above zero, or an
// empty streak would show a text each time.
void ScoreSystem::EndStreak(int32_t* count, Ref<StreakThreshold> t, int32_t type)
{
    const int32_t c = *count;
    if (t->m_enabled && (c >= t->m_max || (c >= t->m_min && c < t->m_max)))
        ShowText(type, c >= t->m_max ? 1 : 0, nullptr);
    *count = 0;
}

// The material is optional; without one the glow is still worked out but goes nowhere.
void ScoreSystem::WriteGlow(float v)
{
    if (m_hGlowMaterial != nullptr)
        m_hGlowMaterial->SetFloat(ShaderPropertyIds::Get(kGlowEntry), v);
}

// The hold prompt counts until its progress reaches 0.9, the second prompt until it is complete.
// Without an input object, the 2D test alone decides.
bool ScoreSystem::IsCounterInTheWay(Ref<GameSessionState> session)
{
    // A charging hold prompt or a running second prompt wants the player's
    // eye; so does a 2D figure under the counter.
    if (Ref<GameInput> input = Services::m_hInput)
        if ((input->IsHoldPromptActive(true) && !input->IsHoldProgressAt(0.9f)) || (input->IsSecondPromptActive() && !input->IsSecondPromptComplete()))
            return true;
    if (!session->Is2DLevel())
        return false;
    Ref<Level2DController> level = session->Get2DController();
    return level != nullptr && level->IsFigureInHudCorner();
}

// The order inside a frame matters: streak timers move on before they are compared, and delayed
// bonuses are paid before the score popups and the glow are updated, so a new popup and its pulse
// start in the same frame.
void ScoreSystem::Update(bool noLevel, float dt)
{
    if (noLevel)
    {
        // Outside a level only the counter lives on, fading in from 0.2 to 1 in 0.4 seconds.
        // Timers, popups, sounds and glow stand still.
        m_fCounterVisibility = std::clamp(m_fCounterVisibility + 2.0f * dt, 0.2f, 1.0f);
        m_hCounter->Update(dt, m_fCounterVisibility);
        return;
    }
    Ref<ScoreTunables> t = m_hTunables;
    Ref<GameSessionState> session = Session();
    for (float* timer : {&m_fSincePoints, &m_fSinceBonusText, &m_fSinceEvent3, &m_fSinceShootHit, &m_fSinceEvent10, &m_fSinceLaserHit, &m_fSincePickup})
        *timer += dt;
    // Streaks end once their window passed without a further hit.
    const float pickupWindow = t->m_pickupStreakThreshold->m_fWindow;
    // Both timers must have passed the window, as events 2 and 10 feed the same count; testing one
    // alone would cut a streak kept up by the other.
    if (m_fSinceEvent10 > pickupWindow && m_fSincePickup > pickupWindow)
        EndStreak(&m_pickupStreak, t->m_pickupStreakThreshold, 3);
    if (m_fSinceLaserHit > t->m_laserStreakThreshold->m_fWindow)
        EndStreak(&m_laserStreak, t->m_laserStreakThreshold, 5);
    if (m_fSinceShootHit > t->m_shootStreakThreshold->m_fWindow)
        EndStreak(&m_shootStreak, t->m_shootStreakThreshold, 6);

    m_fCounterHold -= dt;
    const bool dim = session->IsCounterSuppressed(false) || session->IsHudBusy() || IsCounterInTheWay(session);
    // The counter fades to 0.2 in 0.8 seconds and never quite vanishes. Each dimmed frame renews a
    // hold of half a second, so it comes back only after the cause has been gone that long and
    // does not flicker between short causes.
    if (dim)
        m_fCounterVisibility -= dt, m_fCounterHold = 0.5f;
    else if (m_fCounterHold < 0.0f)
        m_fCounterVisibility += 2.0f * dt;
    m_fCounterVisibility = std::clamp(m_fCounterVisibility, 0.2f, 1.0f);
    m_hCounter->Update(dt, m_fCounterVisibility);

    for (int32_t i = 0; i < m_hTextPopups->get_Count(); ++i)
        m_hTextPopups->get_Item(i)->Update(dt, 1.0f);

    for (int32_t i = 0; i < m_hScheduledSounds->get_Count(); ++i)
    {
        Ref<ScheduledSound> e = m_hScheduledSounds->get_Item(i);
        if (!e->m_active)
            continue;
        e->m_fDelay -= dt;
        if (e->m_fDelay <= 0.0f)
        {
            // The entry is freed before the sound plays, so it can be used again at once.
            e->m_active = false;
            PlayScoreSound(e->m_soundId, e->m_fVolume);
        }
    }

    // Oldest first: the newest bonus is the last to come due.
    Ref<List<Ref<DelayedBonus>>> bonuses = m_hDelayedBonuses->m_hItems;
    // The index moves on only past an entry that stays. After a removal, the same index is looked
    // at again.
    for (int32_t i = 0; i < bonuses->get_Count();)
    {
        Ref<DelayedBonus> b = bonuses->get_Item(i);
        b->m_fDelay -= dt;
        if (b->m_fDelay > 0.0f)
        {
            ++i;
            continue;
        }
        float x, y;
        // A bonus is paid at the player itself, not lifted as the texts are.
        PlayerScreenPoint(Z::Vector3(0.0f, 0.0f, 0.0f), session->IsSpecialLevel(), &x, &y);
        if (session->Is2DLevel())
        {
            Ref<ScreenMetrics> screen = Services::GetScreenMetrics();
            // PlayerScreenPoint answers for the whole screen; in 2D levels the point is brought to
            // the view's proportions. With a view 1080 high on a screen of 1200, y is multiplied
            // by 0.9.
            x /= screen->GetAspectFactor();
            y *= float(screen->GetViewHeight()) / float(screen->GetScreenHeight());
        }
        PlayScoreSound(m_hSounds->m_sndDelayedBonus, 1.0f);
        // The cursor lives in the score system, so successive bonuses walk along the sound
        // sequence; Reset puts it back to -1. A note outside the array is not played, but the
        // bonus is still paid.
        const int32_t note = Services::GetAudio()->NextInSoundSequence(&m_harmonyCursor);
        if (note >= 0 && note < SoundSet::kNotes)
            PlayScoreSound((*m_hSounds->m_harmonyNotes)[note], 1.0f);
        AddPoints(b->m_count, true, 14, x, y, 0.0f);
        session->PlayScreenEffectAt(4, Z::Vector2(x, y));
        // Comes last because the entry is pooled: its count must be read by AddPoints before the
        // list takes it back.
        m_hDelayedBonuses->RemoveAt(i);
    }

    for (int32_t i = 0; i < m_hScorePopups->get_Count(); ++i)
        m_hScorePopups->get_Item(i)->Update(dt);

    m_fGlow = std::max(m_fGlow - t->m_fGlowDecay * dt, 0.0f);
    // Fades out in a quarter of a second on pause or suppression and returns in half a second.
    m_fGlowVisibility = std::clamp(m_fGlowVisibility + (session->IsPaused() || session->IsGlowSuppressed() ? -4.0f : 2.0f) * dt, 0.0f, 1.0f);
    // Adding the period, instead of setting it, carries the overshoot into the next phase, so the
    // blink keeps its rate at uneven frame times.
    m_fBlinkTimer -= dt;
    if (m_fBlinkTimer < 0.0f)
        m_blinkOn = !m_blinkOn, m_fBlinkTimer += t->m_fBlinkPeriod;
    float v = m_fGlow - (m_blinkOn ? t->m_fBlinkDepth : 0.0f);
    // Each running pulse adds its curve value at its share of the pulse time, so overlapping
    // pulses sum up. The time test avoids a division by zero; with a pulse time of 0 a pulse adds
    // nothing and ends at once.
    for (float& p : m_glowPulses)
    {
        if (p < 0.0f)
            continue;
        p += dt;
        if (t->m_hGlowPulseCurve != nullptr && t->m_fGlowPulseTime > 0.0f)
            v += t->m_hGlowPulseCurve->Evaluate(p / t->m_fGlowPulseTime);
        if (p > t->m_fGlowPulseTime)
            p = -1.0f;
    }
    // The sum is clamped before the fades are applied, so an overfull glow still dims in step with
    // the counter. A sum of 0.9 with the counter at 0.5 and no hiding writes 0.45.
    WriteGlow(std::clamp(v, 0.0f, 1.0f) * m_fGlowVisibility * m_fCounterVisibility * (1.0f - m_hCounter->GetHideProgress()));
}

// Without full, score, checkpoint, chains and streaks survive and only the effects, timers and
// fail counts start again. With full the level's score and the carried values go too. keepCounter
// leaves the counter's number and fade alone in both cases.
void ScoreSystem::Reset(bool keepCounter, bool full)
{
    Ref<GameSessionState> session = Session();
    if (!keepCounter)
    {
        m_fCounterVisibility = 1.0f, m_fCounterHold = 0.0f;
        // A full reset writes the zero regardless; otherwise a result on show and the counter of a
        // carry-over run keep their number.
        if (m_hCounter != nullptr && (full || (!m_hCounter->IsResultShown() && !(session->IsCarryOverRun() && m_inRun))))
            m_hCounter->SetValue(0, true);
    }
    if (full)
    {
        m_score = m_checkpointScore = m_collectedMask = m_checkpointMask = 0;
        m_pickupStreak = m_shootStreak = m_laserStreak = 0;
        m_carriedScore = m_carriedExtra = 0;
        ClearChains();
        m_inRun = false;
    }
    m_failsSinceCheckpoint = m_failsTotal = 0;
    m_repeatFails = 0, m_repeatFailTime = kLowest;
    m_fGlow = std::min(m_hTunables->m_fGlowStart, m_hTunables->m_fGlowMax);
    m_fGlowVisibility = 1.0f;
    // Written at once, without the fades, so the material does not keep its old value until the
    // next Update.
    WriteGlow(m_fGlow);
    std::fill(m_glowPulses, m_glowPulses + kPulses, -1.0f);
    m_fBlinkTimer = 0.0f, m_blinkOn = false;
    m_harmonyCursor = -1;
    ClearTimers();
    ClearEventCounts();
    for (int32_t i = 0; i < m_hTextPopups->get_Count(); ++i)
        m_hTextPopups->get_Item(i)->Hide();
    // Clearing the flag is enough: Update skips idle entries, and ScheduleNote overwrites all
    // their other values.
    for (int32_t i = 0; i < m_hScheduledSounds->get_Count(); ++i)
        m_hScheduledSounds->get_Item(i)->m_active = false;
    m_hDelayedBonuses->Clear();
    for (int32_t i = 0; i < m_hScorePopups->get_Count(); ++i)
        m_hScorePopups->get_Item(i)->Retire();
}
}  // namespace Game

// The strings here and in the functions below are typed by hand, so a renamed or added member has
// to be carried over to them as well.
void Game::ScheduledSound::rt_Describe(rt::ClassBuilder<ScheduledSound>& b)
{
    b.Ctor<&ScheduledSound::Ctor>().Field("m_active", &ScheduledSound::m_active).Field("m_soundId", &ScheduledSound::m_soundId);
}
void Game::DelayedBonus::rt_Describe(rt::ClassBuilder<DelayedBonus>& b)
{
    b.Ctor<&DelayedBonus::Ctor>().Field("m_count", &DelayedBonus::m_count).Field("m_fDelay", &DelayedBonus::m_fDelay);
}
void Game::SoundSet::rt_Describe(rt::ClassBuilder<SoundSet>& b) { b.Ctor<&SoundSet::Ctor>(); }
void Game::ScoreTunables::rt_Describe(rt::ClassBuilder<ScoreTunables>& b) { b.Ctor<&ScoreTunables::Ctor>(); }
void Game::ScoreResult::rt_Describe(rt::ClassBuilder<ScoreResult>& b)
{
    b.Ctor<&ScoreResult::Ctor>().Field("m_score", &ScoreResult::m_score).Field("m_fails", &ScoreResult::m_fails)
        .Field("m_collectedMask", &ScoreResult::m_collectedMask);
}
void Game::ScoreHudSetup::rt_Describe(rt::ClassBuilder<ScoreHudSetup>& b) { b.Ctor<&ScoreHudSetup::Ctor>(); }
void Game::ScoreSystem::rt_Describe(rt::ClassBuilder<ScoreSystem>& b)
{
    b.Ctor<&ScoreSystem::Ctor>().Field("m_score", &ScoreSystem::m_score).Field("m_hCounter", &ScoreSystem::m_hCounter)
        .Field("m_hScorePopups", &ScoreSystem::m_hScorePopups).Field("m_hTextPool", &ScoreSystem::m_hTextPool)
        .Field("m_hTunables", &ScoreSystem::m_hTunables).Field("m_hTextPopups", &ScoreSystem::m_hTextPopups);
}

ZERUZ_REGISTER(Game::ScheduledSound)
ZERUZ_REGISTER(Game::DelayedBonus)
ZERUZ_REGISTER(Game::SoundSet)
ZERUZ_REGISTER(Game::ScoreTunables)
ZERUZ_REGISTER(Game::ScoreResult)
ZERUZ_REGISTER(Game::ScoreHudSetup)
ZERUZ_REGISTER(Game::ScoreSystem)
