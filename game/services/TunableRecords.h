// The designers' tuning records: one script component class per concern,
// each on its own prefab, read by the tunables service and by the game
// code of each concern.  Each record's fields are listed once, as a table
// of (type, name, default) that declares the members, sets a new
// component's defaults and describes the serialized fields.
#pragma once
#include <cstdint>
#include <string>

#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "game/scene/Curves.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Color.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Mesh.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture2D.h"

namespace Game
{
namespace TunableTypes
{
using Curve = Ref<ZeruzEngine::AnimationCurve>;
using Tex = Ref<ZeruzEngine::Texture>;
using Ramp = Ref<ZeruzEngine::Texture2D>;
using Meshes = Ref<rt::Array<Ref<ZeruzEngine::Mesh>>>;
using Ramps = Ref<rt::Array<Ref<ZeruzEngine::Texture2D>>>;
}  // namespace TunableTypes

#define ZERUZ_TUNABLE_MEMBER(T, name, value) TunableTypes::T name;
#define ZERUZ_TUNABLE_DEFAULT(T, name, value) name = value;
#define ZERUZ_TUNABLE_FIELD(T, name, value) .Field(#name, &Self::name)

// A record whose every field is in its table.
#define ZERUZ_TUNABLE_RECORD(Name, Base, LIST)                     \
    struct Name : Base                                             \
    {                                                              \
        using Self = Name;                                         \
        LIST(ZERUZ_TUNABLE_MEMBER)                                 \
        void Ctor() { LIST(ZERUZ_TUNABLE_DEFAULT) }                \
        ZERUZ_CLASS(Name, Base, "Game.dll", "Game", #Name)         \
        {                                                          \
            b.Ctor<&Self::Ctor>() LIST(ZERUZ_TUNABLE_FIELD);       \
        }                                                          \
    };

// A plain serializable entry of a record's lists, every field in its table.
#define ZERUZ_TUNABLE_ENTRY(Name, LIST)                                                 \
    struct Name : System::Object                                                        \
    {                                                                                   \
        using Self = Name;                                                              \
        LIST(ZERUZ_TUNABLE_MEMBER)                                                      \
        void Ctor() { LIST(ZERUZ_TUNABLE_DEFAULT) }                                     \
        ZERUZ_CLASS(Name, System::Object, "Game.dll", "Game", #Name)                    \
        {                                                                               \
            b.Ctor<&Self::Ctor>().Flags(rt::kClassSerializable) LIST(ZERUZ_TUNABLE_FIELD); \
        }                                                                               \
    };

// A record whose fields belong to its readers' issues.
#define ZERUZ_TUNABLE_EMPTY_RECORD(Name)                                             \
    struct Name : ZeruzEngine::MonoBehaviour                                         \
    {                                                                                \
        ZERUZ_CLASS(Name, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", #Name) {} \
    };

struct InputVisualPhase;
struct CrashFeedback;
namespace TunableTypes
{
using Phases = Ref<rt::Array<Ref<InputVisualPhase>>>;
using Crashes = Ref<rt::Array<Ref<CrashFeedback>>>;
using Float = float;
using Int = int32_t;
using Bool = bool;
using Vec2 = ZeruzEngine::Vector2;
using Str = Ref<System::String>;
using Ints = Ref<rt::Array<int32_t>>;
using Colour = ZeruzEngine::Color;
inline Colour White() { return Colour(1.0f, 1.0f, 1.0f, 1.0f); }
}  // namespace TunableTypes

struct Effect2DChildDefinition;
namespace TunableTypes
{
using Children2D = Ref<List<Ref<Effect2DChildDefinition>>>;
}  // namespace TunableTypes
// The 2D effect records' defaults that are not single literals.
struct Effect2DDefaults
{
    static ZeruzEngine::Vector2 Size() { return ZeruzEngine::Vector2(128.0f, 128.0f); }
    static Ref<rt::Array<int32_t>> Frames() { return rt::NewArray<int32_t>(1); }
    static TunableTypes::Children2D Children();
};

#define ZERUZ_ACTION_TUNABLES(X)                                                                                             \
    X(Int, m_iBasicsA, 20) X(Int, m_iBasicsB, 20) X(Int, m_iUiTimeOffsetFrames, 0) X(Curve, m_hActionCurve0, nullptr)        \
    X(Curve, m_hActionCurve1, nullptr) X(Curve, m_hActionCurve2, nullptr) X(Curve, m_hActionCurve3, nullptr)                 \
    X(Curve, m_hActionCurve4, nullptr) X(Curve, m_hActionCurve5, nullptr) X(Curve, m_hActionCurve6, nullptr)                 \
    X(Curve, m_hActionCurve7, nullptr) X(Float, m_fPreTime, 1.0f) X(Float, m_fPostTime, 1.0f) X(Float, m_fPreTimeFast, 1.0f) \
    X(Float, m_fPostTimeFast, 1.0f) X(Float, m_fOffsetY, 96.0f) X(Float, m_fHeartInitialSize, 128.0f)                        \
    X(Tex, m_hHeartTexture, nullptr) X(Ramp, m_hHeartRamp, nullptr) X(Float, m_fLinesInitialSize, 128.0f)                    \
    X(Tex, m_hLinesTexture, nullptr) X(Ramp, m_hLinesRamp, nullptr) X(Curve, m_hHeartAlpha, nullptr)                         \
    X(Curve, m_hLinesAlpha, nullptr) X(Curve, m_hHeartScale, nullptr) X(Curve, m_hLinesScale, nullptr)                       \
    X(Curve, m_hHeartRotation, nullptr) X(Curve, m_hLinesRotation, nullptr) X(Curve, m_hPlayerOverlay, nullptr)              \
    X(Curve, m_hTargetPosAdjust, nullptr) X(Float, m_fInputPulse, 0.35f) X(Curve, m_hInputPulseCurve0, nullptr)              \
    X(Curve, m_hInputPulseCurve1, nullptr)

// The ride-mode record: mode 0 "Bike", 1 "Ocean", 2 "Sport Car", 3
// "Longboard", 4 "Sword Surf", 5 "Heart Tunnel", 6 "Ride The Deer", 7
// "Dragon".  The input curve's default (0, 0)-(1, 1) is set in the
// constructor.
#define ZERUZ_ACTOR_TUNABLES(X)                                                                                                    \
    X(Float, m_fHVSlideScaler, 1.0f) X(Float, m_fHInputStriveMultiplier, 1.0f) X(Curve, m_hHInputCurve, nullptr)                  \
    X(Float, m_fHInputLeanLerpStrength, 6.0f) X(Float, m_fBikeTurnAngle, 10.0f) X(Float, m_fBikeMovementSpeed, 15.0f)             \
    X(Float, m_fBikeMovementLerpStrength, 40.0f) X(Float, m_fBikeFirstPersonMovementScaler, 1.4f)                                 \
    X(Float, m_fBikeJumpSteeringScaler, 0.8f) X(Float, m_fBikeLooseWheelRotYScaler, 1.0f) X(Float, m_fBikeLooseWheelRotZScaler, 1.0f) \
    X(Int, m_iBikeLooseWheelDelayFrames, 3) X(Float, m_fBikeLooseWheelSmoothness, 1.0f) X(Curve, m_hBikeLooseWheelCatchup, nullptr) \
    X(Float, m_fBikeCurvePush, 0.0f) X(Float, m_fBikeCurvePushLerpStrength, 6.0f) X(Float, m_fLongboardTurnAngle, 0.0f)           \
    X(Float, m_fLongboardMovementSpeed, 15.0f) X(Float, m_fLongboardMovementLerpStrength, 40.0f)                                  \
    X(Float, m_fSwordSurfTurnAngle, 0.0f) X(Float, m_fSwordSurfMovementSpeed, 21.0f) X(Float, m_fSwordSurfMovementLerpStrength, 25.0f) \
    X(Float, m_fHeartTunnelTurnAngle, 0.0f) X(Float, m_fHeartTunnelMovementSpeed, 22.5f)                                           \
    X(Float, m_fHeartTunnelMovementLerpStrength, 12.0f) X(Float, m_fDeerTurnAngle, 0.0f) X(Float, m_fDeerMovementSpeed, 15.0f)    \
    X(Float, m_fDeerMovementLerpStrength, 40.0f) X(Float, m_fDragonTurnAngle, 0.0f) X(Float, m_fDragonTurnLerpStrength, 2.0f)     \
    X(Float, m_fDragonLeanAngle, 50.0f) X(Float, m_fDragonLeanLerpStrength, 2.0f) X(Float, m_fDragonForwardLeanAngle, 50.0f)      \
    X(Float, m_fDragonForwardLeanLerpStrength, 2.0f) X(Float, m_fDragonMovementSpeed, 21.0f)                                      \
    X(Float, m_fDragonMovementLerpStrength, 25.0f) X(Float, m_fOceanTurnAngle, 55.0f) X(Float, m_fOceanMovementSpeed, 16.0f)      \
    X(Float, m_fOceanMovementLerpStrength, 2.2f) X(Float, m_fSportCarTurnAngle, 10.0f) X(Float, m_fSportCarDriftAngle, 60.0f)     \
    X(Float, m_fSportCarMovementSpeed, 15.0f) X(Float, m_fSportCarMovementLerpStrength, 10.0f)                                    \
    X(Float, m_fSportCarLooseWheelRotYScaler, 1.0f) X(Float, m_fSportCarLooseWheelRotZScaler, 1.0f)                               \
    X(Int, m_iSportCarLooseWheelDelayFrames, 3) X(Float, m_fSportCarLooseWheelSmoothness, 1.0f)                                   \
    X(Curve, m_hSportCarLooseWheelCatchup, nullptr) X(Float, m_fSportCarCurvePush, 9.0f)                                          \
    X(Float, m_fSportCarCurvePushLerpStrength, 6.0f) X(Float, m_fSportCarCurvePushDriftMax, 15.0f)                                \
    X(Float, m_fSportCarCurvePushDriftBegin, 0.1f) X(Float, m_fSportCarCurveDriftAdditiveAngle, 45.0f)                            \
    X(Float, m_fSportCarCurveDriftLerpStrength, 3.0f) X(Float, m_fSportCarCurveDriftReturnLerpStrength, 2.0f)                     \
    X(Curve, m_hSportCarCurveDriftInterpolationCurve, nullptr) X(Curve, m_hSportCarCurveDriftLoopVolumeCurve, nullptr)            \
    X(Float, m_fSportCarAdditiveParticleLifetime, 0.5f) X(Float, m_fSportCarAdditiveParticleEmission, 1.0f)                       \
    X(Float, m_fSportCarAdditiveParticleVelocity, 1.0f) X(Float, m_fSportCarScoreResetDelay, 0.3f)                                \
    X(Float, m_fSportCarScoreFreqMinTime, 0.1f) X(Float, m_fSportCarScoreFreqMaxTime, 0.25f)                                      \
    X(Float, m_fSportCarDriftShakeMultiplier, 2.0f) X(Float, m_fSportCarDriftShakeAdditiveFreq, 0.1f)                             \
    X(Float, m_fSportCarDriftAdditiveFOV, 50.0f) X(Float, m_fSportCarDriftAdditiveCamTransX, 0.0f)                                \
    X(Float, m_fSportCarDriftAdditiveCamRotateY, 0.0f) X(Float, m_fSportCarDriftAdditiveCamRotateZ, 0.0f)                         \
    X(Float, m_fSportCarMinDistanceFromWallForDrift, 5.0f) X(Bool, m_bSportCarOnlyDriftWhenCompensatingCurve, true)           \
    ZERUZ_ACTOR_CAR_TUNABLES(X)

// The car drive's own: the speed that gives a speed ratio of 1, the speed
// sound's volume over that ratio and the camera's speed factor.
#define ZERUZ_ACTOR_CAR_TUNABLES(X) \
    X(Float, m_fSportCarMaxSpeed, 40.0f) X(Curve, m_hSportCarSpeedSoundCurve, nullptr) X(Float, m_fSportCarCameraSpeed, 1.0f)

// The projectile falloff settings; the fifth curve's default (1 at 0 down
// to 0 at 1) is set in the constructor.
#define ZERUZ_FALLOFF_SETTINGS(X)                                                                                           \
    X(Bool, m_bMotionFlag, false) X(Float, m_fMotion1, 1.0f) X(Float, m_fMotion2, 0.1f) X(Float, m_fMotion3, 0.3f)           \
    X(Curve, m_hMotionCurve1, nullptr) X(Float, m_fMotion4, 0.1f) X(Float, m_fMotion5, 0.3f) X(Int, m_iMotion1, 16)          \
    X(Float, m_fMotion6, 0.2f) X(Float, m_fMotion7, 0.1f) X(Float, m_fMotion8, 1.0f) X(Ramp, m_hGunRamp, nullptr)            \
    X(Curve, m_hMotionCurve2, nullptr) X(Int, m_iMotion2, 32) X(Curve, m_hMotionCurve3, nullptr)                            \
    X(Curve, m_hMotionCurve4, nullptr) X(Float, m_fMotion9, 0.3f) X(Int, m_iMotion3, 100) X(Curve, m_hMotionCurve5, nullptr) \
    X(Float, m_fMotion10, 0.3f) X(Meshes, m_hProjectileMeshes, nullptr) X(Curve, m_hMotionCurve6, nullptr)                  \
    X(Curve, m_hMotionCurve7, nullptr) X(Curve, m_hMotionCurve8, nullptr) X(Curve, m_hMotionCurve9, nullptr)                \
    X(Curve, m_hMotionCurve10, nullptr) X(Float, m_fMotion11, 0.05f) X(Meshes, m_hImpactMeshes, nullptr)

#define ZERUZ_CYCLE_TUNABLES(X) X(Curve, m_hCycleCurve, nullptr)
#define ZERUZ_ACTION_PROMPT_TUNABLES(X)                                                                               \
    X(Float, m_fValue, 0.0f) X(Ramp, m_hRampA, nullptr) X(Ramp, m_hRampB, nullptr) X(Curve, m_hCurve0, nullptr)        \
    X(Curve, m_hCurve1, nullptr) X(Curve, m_hCurve2, nullptr) X(Curve, m_hCurve3, nullptr) X(Curve, m_hCurve4, nullptr)
#define ZERUZ_RUNNER_CURVE_TUNABLES(X)                                                                                 \
    X(Curve, m_hCurve0, nullptr) X(Curve, m_hCurve1, nullptr) X(Curve, m_hCurve2, nullptr) X(Curve, m_hCurve3, nullptr) \
    X(Curve, m_hCurve4, nullptr)
#define ZERUZ_SECTION_FADE_TUNABLES(X) X(Int, m_iDurationFrames, 0) X(Ramp, m_hRamp, nullptr) X(Int, m_iTimeFrames, 0)
#define ZERUZ_OVERLAY_TUNABLES(X)                                                                                      \
    X(Int, m_iPlayerDuration, 0) X(Ramp, m_hPlayerRamp, nullptr) X(Int, m_iBoatDuration, 0) X(Ramp, m_hBoatRamp, nullptr) \
    X(Curve, m_hCurveA, nullptr) X(Curve, m_hCurveB, nullptr)
#define ZERUZ_LEVEL_COLOR_TUNABLES(X)                                                                                 \
    X(Ramp, m_hRamp0, nullptr) X(Ramp, m_hRamp1, nullptr) X(Ramp, m_hRamp2, nullptr) X(Ramp, m_hRamp3, nullptr)        \
    X(Ramp, m_hRamp4, nullptr)
// Then the touch marker: its scale and offset (reference pixels), texture,
// ramp period (seconds) and ramp texture, and its three phases (show, hide,
// beat pulse).
#define ZERUZ_INPUT_VISUAL_TUNABLES(X)                                                                                     \
    X(Ramp, m_hRamp0, nullptr) X(Ramp, m_hRamp1, nullptr) X(Ramp, m_hRamp2, nullptr) X(Float, m_fMarkerScaleX, 160.0f)   \
    X(Float, m_fMarkerScaleY, 160.0f) X(Float, m_fMarkerOffsetX, 0.0f) X(Float, m_fMarkerOffsetY, 380.0f)                \
    X(Tex, m_hMarkerTexture, nullptr) X(Float, m_fRampPeriod, 4.0f) X(Ramp, m_hMarkerRampTexture, nullptr)               \
    X(Phases, m_hPhases, nullptr)
// One phase of the touch marker: a duration and four curves over it.
#define ZERUZ_INPUT_VISUAL_PHASE(X)                                                                                 \
    X(Float, m_fDuration, 0.25f) X(Curve, m_hScaleCurve, nullptr) X(Curve, m_hAlphaCurve, nullptr)                 \
    X(Curve, m_hOffsetXCurve, nullptr) X(Curve, m_hOffsetYCurve, nullptr)
// Its twenty-nine ramps, in their authored order; then the HUD edge bars'
// width in pixels of a 1920-wide screen.
// The presentation record: its ramps and edge bar, then the score HUD's
// groups by their labels: "Score Values", "Button Mash Levels", "Score
// Counter (Shared)" (four screen offsets, digit width, height and spacing),
// "Popup (Shared)" (digit width, height and spacing), "Score Result Text"
// (the five rank texts, the word's timing, its place below the counter and
// its curves), "Score Streak UI", "Score Bonus Texts" and "Misc Texts".
// The controlled player's switches come before the groups: drift scoring
// with its minimum and full tick counts, burst reports, and the near-miss
// check with its interval and ray length.
// The flow's presentation curves: the crash intro's mixer parameter (A)
// and volume (B), the outros of modes 2 and 3, the flash over the camera's
// field of view and its length, the fade ramp and its length, the aim's
// zoom over its hold time and the rewind's volume; then the feedback of
// each kind of crash by its kind.
#define ZERUZ_PRESENTATION_FLOW_TUNABLES(X)                                                                                  \
    X(Curve, m_hIntroCurveA, nullptr) X(Curve, m_hIntroCurveB, nullptr) X(Curve, m_hOutroCurve2, nullptr)                   \
    X(Curve, m_hOutroCurve3, nullptr) X(Curve, m_hFlashCurve, nullptr) X(Float, m_fFlashLength, 0.5f)                         \
    X(Ramp, m_hFadeRamp, nullptr) X(Float, m_fFadeLength, 1.0f) X(Curve, m_hAimZoomCurve, nullptr)                           \
    X(Curve, m_hSectionIntroCurve, nullptr) X(Crashes, m_hCrashTable, nullptr)
// One kind of crash's feedback: the sound it plays, its camera shake and
// the screen effect it starts by name (none when empty).
#define ZERUZ_CRASH_FEEDBACK(X)                                                                                     \
    X(Int, m_iSoundId, 0) X(Float, m_fShakeAmplitude, 0.0f) X(Float, m_fShakeDuration, 0.0f) X(Str, m_hEffectName, nullptr)
#define ZERUZ_PRESENTATION_TUNABLES(X)                                                                                         \
    X(Ramps, m_hRamps, nullptr) X(Int, m_iEdgeBarWidth, 0) X(Curve, m_hEdgeCurve, nullptr) X(Bool, m_bSpinEvents, false)      \
    ZERUZ_PRESENTATION_FLOW_TUNABLES(X)                                                                                        \
    ZERUZ_PLAYER_SWITCH_TUNABLES(X)                                                                                            \
    ZERUZ_SCORE_VALUE_TUNABLES(X) ZERUZ_SCORE_LAYOUT_TUNABLES(X) ZERUZ_SCORE_RESULT_TUNABLES(X) ZERUZ_SCORE_STREAK_TUNABLES(X) \
    ZERUZ_SCORE_THRESHOLD_TUNABLES(X) ZERUZ_SCORE_TEXT_TUNABLES(X) ZERUZ_SCORE_POPUP_TUNABLES(X)
// "Score Bonus Thresholds": the pickup and shoot streaks, a record not read
// by the score system, the laser streak.
#define ZERUZ_SCORE_THRESHOLD_TUNABLES(X)                                                                                      \
    X(Streak, m_pickupStreakThreshold, rt::New<StreakThreshold>()) X(Streak, m_shootStreakThreshold, rt::New<StreakThreshold>()) \
    X(Streak, m_unreadStreakThreshold, rt::New<StreakThreshold>()) X(Streak, m_laserStreakThreshold, rt::New<StreakThreshold>())
// "Score Counter", the 19 score popup groups in style order with "Level
// Select Score" before the last ("Score Popup"), and the three text popup
// groups ("Bonus Text Popup", "Combo Text Popup", "Rainbow Text Popup").
#define ZERUZ_SCORE_POPUP_TUNABLES(X)                                                                                          \
    X(CounterGroup, m_scoreCounter, rt::New<ScoreCounterGroup>()) X(PopupGroup, m_streakPopup, rt::New<ScorePopupGroup>())    \
    X(PopupGroup, m_actionPopup, rt::New<ScorePopupGroup>()) X(PopupGroup, m_bonusScorePopup, rt::New<ScorePopupGroup>())     \
    X(PopupGroup, m_comboScorePopup, rt::New<ScorePopupGroup>()) X(PopupGroup, m_shootPopup, rt::New<ScorePopupGroup>())      \
    X(PopupGroup, m_shootMiniPopup, rt::New<ScorePopupGroup>()) X(PopupGroup, m_shootLaserPopup, rt::New<ScorePopupGroup>())  \
    X(PopupGroup, m_driftPopup, rt::New<ScorePopupGroup>()) X(PopupGroup, m_grindPopup, rt::New<ScorePopupGroup>())           \
    X(PopupGroup, m_dragonPopup, rt::New<ScorePopupGroup>()) X(PopupGroup, m_unbreakMyHeartPopup, rt::New<ScorePopupGroup>()) \
    X(PopupGroup, m_buttonMashPopup, rt::New<ScorePopupGroup>()) X(PopupGroup, m_buttonMashBonus, rt::New<ScorePopupGroup>()) \
    X(PopupGroup, m_secretBananaPopup, rt::New<ScorePopupGroup>()) X(PopupGroup, m_coinPopup, rt::New<ScorePopupGroup>())     \
    X(PopupGroup, m_boostPopup, rt::New<ScorePopupGroup>()) X(PopupGroup, m_rainbowScorePopup, rt::New<ScorePopupGroup>())    \
    X(PopupGroup, m_teleportPopup, rt::New<ScorePopupGroup>()) X(CounterGroup, m_levelSelectScore, rt::New<ScoreCounterGroup>()) \
    X(PopupGroup, m_scorePopup, rt::New<ScorePopupGroup>()) X(TextGroup, m_bonusTextPopup, rt::New<TextPopupGroup>())         \
    X(TextGroup, m_comboTextPopup, rt::New<TextPopupGroup>()) X(TextGroup, m_rainbowTextPopup, rt::New<TextPopupGroup>())
#define ZERUZ_PLAYER_SWITCH_TUNABLES(X)                                                                                        \
    X(Bool, m_bDriftScore, false) X(Int, m_iDriftMinimumTicks, 0) X(Int, m_iDriftFullTicks, 1) X(Bool, m_bBurstReports, false) \
    X(Bool, m_bNearMissCheck, false) X(Float, m_fNearMissInterval, 0.0f) X(Float, m_fNearMissLength, 1.0f)                    \
    X(Bool, m_bAirtimeReports, false) X(Float, m_fAirtimeShort, 0.0f) X(Float, m_fAirtimeLong, 0.0f)
#define ZERUZ_SCORE_VALUE_TUNABLES(X)                                                                                          \
    X(Int, m_scoreActionOk, 50) X(Int, m_scoreActionGood, 100) X(Int, m_scoreActionPerfect, 200) X(Int, m_scoreMashLow, 10)   \
    X(Int, m_scoreMashMid, 20) X(Int, m_scoreMashHigh, 40) X(Int, m_scorePickupChain, 10) X(Int, m_scoreShootChain, 20)       \
    X(Int, m_scoreUnread, 0) X(Int, m_scoreEvent5, 100) X(Int, m_scoreLaserChain, 20) X(Int, m_scoreCollectible, 100)         \
    X(Int, m_scoreHitChain, 20) X(Int, m_scoreEvent18, 100) X(Int, m_scoreTextDefault, 100) X(Int, m_scoreText9, 50)          \
    X(Int, m_scoreSlide, 100) X(Int, m_scoreText10, 100) X(Int, m_scoreText11, 100) X(Int, m_scoreText13, 100)                \
    X(Int, m_scoreText14, 500) X(Int, m_scoreText15, 100) X(Int, m_scoreEvent21, 10) X(Int, m_scoreEvent12, 50)               \
    X(Int, m_scoreEvent13, 10) X(Int, m_scoreEvent14, 100) X(Int, m_mashLevelLow, 5) X(Int, m_mashLevelMid, 10)               \
    X(Int, m_mashLevelHigh, 20)
#define ZERUZ_SCORE_LAYOUT_TUNABLES(X)                                                                                         \
    X(Int, m_counterOffsetX, 0) X(Int, m_counterOffsetY, 0) X(Int, m_counterOffsetXTouch, 0) X(Int, m_counterOffsetYTouch, 0) \
    X(Int, m_digitWidth, 64) X(Int, m_digitHeight, 96) X(Int, m_digitSpacing, 40) X(Int, m_popupDigitWidth, 64)               \
    X(Int, m_popupDigitHeight, 96) X(Int, m_popupDigitSpacing, 40)
#define ZERUZ_SCORE_RESULT_TUNABLES(X)                                                                                         \
    X(Str, m_textWildRank, rt::NewString("WILD!")) X(Str, m_textGoldRank, rt::NewString("GOLD"))                              \
    X(Str, m_textSilverRank, rt::NewString("SILVER")) X(Str, m_textBronzeRank, rt::NewString("BRONZE"))                       \
    X(Str, m_textNoRank, rt::NewString("CLEAR")) X(Float, m_fTextTime, 1.0f) X(Float, m_fTextDelayBetween, 0.02f)             \
    X(Float, m_fTextOffsetY, 0.0f) X(Float, m_fTextOffsetYTouch, 0.0f) X(Ramp, m_hTextGoldRamp, nullptr)                      \
    X(Ramp, m_hTextSilverRamp, nullptr) X(Ramp, m_hTextBronzeRamp, nullptr) X(Ramp, m_hTextNoRankRamp, nullptr)                \
    X(Curve, m_hTextAlpha, nullptr)                                                                                            \
    X(Curve, m_hTextScale, nullptr) X(Curve, m_hTextTranslate, nullptr) X(Curve, m_hTextParentScale, nullptr)                 \
    X(Curve, m_hTextParentTranslate, nullptr)
#define ZERUZ_SCORE_STREAK_TUNABLES(X)                                                                                         \
    X(Float, m_fGlowStart, 0.0f) X(Float, m_fGlowMax, 1.0f) X(Float, m_fGlowDecay, 0.5f) X(Float, m_fGlowGain, 0.1f)          \
    X(Float, m_fGlowPulseTime, 0.5f) X(Curve, m_hGlowPulseCurve, nullptr) X(Float, m_fBlinkDepth, 0.0f)                      \
    X(Float, m_fBlinkPeriod, 0.5f)
#define ZERUZ_SCORE_TEXT_TUNABLES(X)                                                                                           \
    X(Str, m_textActionOk, rt::NewString("OK")) X(Str, m_textActionGood, rt::NewString("GOOD"))                               \
    X(Str, m_textActionPerfect, rt::NewString("PERFECT")) X(Str, m_textCloseCall, rt::NewString("CLOSE CALL"))                \
    X(Str, m_textCylinderLap, rt::NewString("LAP")) X(Str, m_textJump, rt::NewString("JUMP"))                                 \
    X(Str, m_textSlide, rt::NewString("SLIDE")) X(Str, m_textPickupChain, rt::NewString("COMBO"))                             \
    X(Str, m_textLaserTrigger, rt::NewString("TRIGGER")) X(Str, m_textLaserDestroy, rt::NewString("DESTROY"))                 \
    X(Str, m_textShootChain, rt::NewString("SHARPSHOOTER")) X(Str, m_textPointerComboS, rt::NewString("NICE"))                \
    X(Str, m_textPointerComboM, rt::NewString("GREAT")) X(Str, m_textPointerComboL, rt::NewString("AMAZING"))                 \
    X(Str, m_textPointerComboXL, rt::NewString("INCREDIBLE")) X(Str, m_textMisc1, rt::NewString("BONUS"))                     \
    X(Str, m_textMisc2, rt::NewString("STYLE")) X(Str, m_textMisc3, rt::NewString("SECRET")) X(Str, m_textMisc4, rt::NewString("AIR")) \
    X(Str, m_textMisc5, rt::NewString("BIG AIR")) X(Str, m_textMisc6, rt::NewString("FLOW"))
// Plain entries of the records' lists.
#define ZERUZ_SECTION_ENTRY(X)                                                                                        \
    X(Int, m_iKind, 0) X(Float, m_fWeight, 0.0f) X(Curve, m_hCurve0, nullptr) X(Curve, m_hCurve1, nullptr)             \
    X(Curve, m_hCurve2, nullptr) X(Curve, m_hCurve3, nullptr) X(Curve, m_hCurve4, nullptr) X(Curve, m_hCurve5, nullptr) \
    X(Tex, m_hTexture, nullptr) X(Curve, m_hCurve6, nullptr) X(Curve, m_hCurve7, nullptr)
#define ZERUZ_RUNNER_ENTRY(X) X(Float, m_fValue, 0.0f)
#define ZERUZ_RAMP_ENTRY(X) X(Ramp, m_hRamp, nullptr)
// A 2D screen effect kind: timing, quad size and sprite grid, textures,
// depth, material, the five curves over its age, and (indexed and named
// ones only) its index, name, beat sync, overlay and unscaled flags and
// children.
#define ZERUZ_EFFECT2D_COMMON_HEAD(X)                                                                               \
    X(Float, m_fPeriod, 1.0f) X(Float, m_fDelay, 0.0f)
#define ZERUZ_EFFECT2D_COMMON_BODY(X)                                                                               \
    X(Vec2, m_vSize, Effect2DDefaults::Size()) X(Int, m_iTileColumns, 1) X(Int, m_iTileRows, 1)                    \
    X(Tex, m_hTexture, nullptr) X(Ints, m_hFrames, Effect2DDefaults::Frames()) X(Int, m_iDepth, 0)
#define ZERUZ_EFFECT2D_COMMON_MATERIAL(X)                                                                           \
    X(Int, m_iMaterialIndex, 0) X(Tex, m_hSecondTexture, nullptr) X(Curve, m_hMaterialCurve, nullptr)               \
    X(Bool, m_bInvertMaterialCurve, false) X(Ramp, m_hRampTexture, nullptr) X(Curve, m_hScaleCurve, nullptr)         \
    X(Curve, m_hOffsetXCurve, nullptr) X(Curve, m_hOffsetYCurve, nullptr) X(Curve, m_hRotationCurve, nullptr)       \
    X(Curve, m_hAlphaCurve, nullptr)
#define ZERUZ_EFFECT2D_DEFINITION(X)                                                                                \
    X(Int, m_iIndex, 0) ZERUZ_EFFECT2D_COMMON_HEAD(X) X(Bool, m_bBeatSynced, false) ZERUZ_EFFECT2D_COMMON_BODY(X)   \
    X(Bool, m_bOverlay, false) ZERUZ_EFFECT2D_COMMON_MATERIAL(X) X(Str, m_hName, nullptr)                          \
    X(Bool, m_bUnscaledTime, false) X(Bool, m_bSecondFlag, false) X(Children2D, m_hChildDefinitions, Effect2DDefaults::Children())
#define ZERUZ_EFFECT2D_CHILD_DEFINITION(X)                                                                          \
    ZERUZ_EFFECT2D_COMMON_HEAD(X) ZERUZ_EFFECT2D_COMMON_BODY(X) ZERUZ_EFFECT2D_COMMON_MATERIAL(X)                   \
    X(Bool, m_bRelative, false)

ZERUZ_TUNABLE_RECORD(ActionTunables, ZeruzEngine::MonoBehaviour, ZERUZ_ACTION_TUNABLES)
ZERUZ_TUNABLE_RECORD(CycleTunables, ZeruzEngine::MonoBehaviour, ZERUZ_CYCLE_TUNABLES)
ZERUZ_TUNABLE_RECORD(ActionPromptTunables, ZeruzEngine::MonoBehaviour, ZERUZ_ACTION_PROMPT_TUNABLES)
ZERUZ_TUNABLE_RECORD(RunnerCurveTunables, ZeruzEngine::MonoBehaviour, ZERUZ_RUNNER_CURVE_TUNABLES)
ZERUZ_TUNABLE_RECORD(SectionFadeTunables, ZeruzEngine::MonoBehaviour, ZERUZ_SECTION_FADE_TUNABLES)
ZERUZ_TUNABLE_RECORD(OverlayTunables, ZeruzEngine::MonoBehaviour, ZERUZ_OVERLAY_TUNABLES)
ZERUZ_TUNABLE_RECORD(LevelColorTunables, ZeruzEngine::MonoBehaviour, ZERUZ_LEVEL_COLOR_TUNABLES)
ZERUZ_TUNABLE_ENTRY(InputVisualPhase, ZERUZ_INPUT_VISUAL_PHASE)
ZERUZ_TUNABLE_RECORD(InputVisualTunables, ZeruzEngine::MonoBehaviour, ZERUZ_INPUT_VISUAL_TUNABLES)
// The presentation record's nested groups: a streak's bounds (a text once
// a quick run reaches m_min, its big form at m_max; hits closer than
// m_fWindow seconds continue it); a score counter block ("Score Counter",
// "Level Select Score"); a score popup group (time, ramp, number texture,
// scale, the translate along the popup's direction, translate x and y);
// a text popup group (time, delay between letters, ramp, the letters'
// alpha, scale and translate, the word's scale and translate).
#define ZERUZ_STREAK_THRESHOLD(X) X(Bool, m_enabled, false) X(Int, m_min, 0) X(Int, m_max, 0) X(Float, m_fWindow, 0.0f)
#define ZERUZ_SCORE_COUNTER_GROUP(X)                                                                                           \
    X(Tex, m_hNumberTexture, nullptr) X(Ramp, m_hDigitOnceRamp, nullptr) X(Float, m_fDigitOnceMaxScale, 1.0f)                 \
    X(Float, m_fDigitOnceMaxTranslate, 0.0f) X(Curve, m_hShowHideScale, nullptr) X(Curve, m_hShowHideTranslate, nullptr)      \
    X(Curve, m_hShowHideAlpha, nullptr) X(Ramp, m_hIdleRamp, nullptr) X(Curve, m_hIdleScale, nullptr)                         \
    X(Ramp, m_hPlusRamp, nullptr) X(Curve, m_hPlusScale, nullptr) X(Curve, m_hPlusTranslate, nullptr)                         \
    X(Curve, m_hPlusOnceScale, nullptr) X(Curve, m_hPlusOnceTranslate, nullptr) X(Ramp, m_hMinusRamp, nullptr)                \
    X(Curve, m_hMinusScale, nullptr) X(Curve, m_hMinusTranslate, nullptr) X(Float, m_fResultHideTime, 4.0f)                   \
    X(Ramp, m_hGoldRamp, nullptr) X(Ramp, m_hSilverRamp, nullptr) X(Ramp, m_hBronzeRamp, nullptr) X(Ramp, m_hNoRankRamp, nullptr)
#define ZERUZ_SCORE_POPUP_GROUP(X)                                                                                             \
    X(Float, m_fTime, 1.0f) X(Ramp, m_hRamp, nullptr) X(Tex, m_hNumberTexture, nullptr) X(Curve, m_hScale, nullptr)           \
    X(Curve, m_hTranslate, nullptr) X(Curve, m_hTranslateX, nullptr) X(Curve, m_hTranslateY, nullptr)
#define ZERUZ_TEXT_POPUP_GROUP(X)                                                                                              \
    X(Float, m_fTime, 1.0f) X(Float, m_fDelayBetween, 0.02f) X(Ramp, m_hRamp, nullptr) X(Curve, m_hAlpha, nullptr)            \
    X(Curve, m_hScale, nullptr) X(Curve, m_hTranslate, nullptr) X(Curve, m_hParentScale, nullptr)                            \
    X(Curve, m_hParentTranslate, nullptr)
ZERUZ_TUNABLE_ENTRY(StreakThreshold, ZERUZ_STREAK_THRESHOLD)
ZERUZ_TUNABLE_ENTRY(ScoreCounterGroup, ZERUZ_SCORE_COUNTER_GROUP)
ZERUZ_TUNABLE_ENTRY(ScorePopupGroup, ZERUZ_SCORE_POPUP_GROUP)
ZERUZ_TUNABLE_ENTRY(TextPopupGroup, ZERUZ_TEXT_POPUP_GROUP)
namespace TunableTypes
{
using Streak = Ref<StreakThreshold>;
using CounterGroup = Ref<ScoreCounterGroup>;
using PopupGroup = Ref<ScorePopupGroup>;
using TextGroup = Ref<TextPopupGroup>;
}  // namespace TunableTypes
ZERUZ_TUNABLE_ENTRY(CrashFeedback, ZERUZ_CRASH_FEEDBACK)
ZERUZ_TUNABLE_RECORD(PresentationTunables, ZeruzEngine::MonoBehaviour, ZERUZ_PRESENTATION_TUNABLES)
ZERUZ_TUNABLE_ENTRY(SectionEntry, ZERUZ_SECTION_ENTRY)
ZERUZ_TUNABLE_ENTRY(RunnerEntry, ZERUZ_RUNNER_ENTRY)
// A presentation variant of intro mode 0: its length, two curves, camera
// curve, spot texture, size and size curve, and its colour ramp.
#define ZERUZ_FLOW_ENTRY(X)                                                                                           \
    X(Float, m_fDuration, 0.0f) X(Curve, m_hCurveA, nullptr) X(Curve, m_hCurveB, nullptr) X(Curve, m_hCameraCurve, nullptr) \
    X(Tex, m_hTexture, nullptr) X(Float, m_fSize, 0.0f) X(Curve, m_hSizeCurve, nullptr) X(Ramp, m_hRamp, nullptr)
ZERUZ_TUNABLE_ENTRY(FlowEntry, ZERUZ_FLOW_ENTRY)
ZERUZ_TUNABLE_ENTRY(HudAnimEntry, ZERUZ_RAMP_ENTRY)
// Both 2D effect records keep, after their serialized fields, the tint
// curve built from the ramp texture when the effect system starts.
#define ZERUZ_EFFECT2D_RECORD(Name, LIST)                                                  \
    struct Name : System::Object                                                           \
    {                                                                                      \
        using Self = Name;                                                                 \
        LIST(ZERUZ_TUNABLE_MEMBER)                                                         \
        Ref<CurveRGBA> m_hTintCurve;                                                       \
        void Ctor() { LIST(ZERUZ_TUNABLE_DEFAULT) }                                        \
        ZERUZ_CLASS(Name, System::Object, "Game.dll", "Game", #Name)                       \
        {                                                                                  \
            b.Ctor<&Self::Ctor>().Flags(rt::kClassSerializable) LIST(ZERUZ_TUNABLE_FIELD); \
        }                                                                                  \
    };
ZERUZ_EFFECT2D_RECORD(Effect2DChildDefinition, ZERUZ_EFFECT2D_CHILD_DEFINITION)
ZERUZ_EFFECT2D_RECORD(Effect2DDefinition, ZERUZ_EFFECT2D_DEFINITION)
inline TunableTypes::Children2D Effect2DDefaults::Children()
{
    return rt::New<List<Ref<Effect2DChildDefinition>>>();
}

struct ActorTunables : ZeruzEngine::MonoBehaviour
{
    using Self = ActorTunables;
    ZERUZ_ACTOR_TUNABLES(ZERUZ_TUNABLE_MEMBER)
    void Ctor();
    ZERUZ_CLASS(ActorTunables, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "ActorTunables");
};

struct FalloffSettings : ZeruzEngine::MonoBehaviour
{
    using Self = FalloffSettings;
    ZERUZ_FALLOFF_SETTINGS(ZERUZ_TUNABLE_MEMBER)
    void Ctor();
    ZERUZ_CLASS(FalloffSettings, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "FalloffSettings");
};

struct RunnerTunables : ZeruzEngine::MonoBehaviour
{
    float m_fValue;
    TunableTypes::Ramp m_hRampA;
    TunableTypes::Ramp m_hRampB;
    TunableTypes::Ramp m_hRampC;
    Ref<List<Ref<RunnerEntry>>> m_hEntries;
    void Ctor() { m_hEntries = rt::New<List<Ref<RunnerEntry>>>(); }
    ZERUZ_CLASS(RunnerTunables, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "RunnerTunables");
};

struct SectionTunables : ZeruzEngine::MonoBehaviour
{
    // Entries 0 to 3, one per section type.
    Ref<List<Ref<SectionEntry>>> m_hEntries;
    int32_t m_iDurationFrames;
    TunableTypes::Ramp m_hRamp;
    int32_t m_iTimeFrames;
    void Ctor() { m_hEntries = rt::New<List<Ref<SectionEntry>>>(); }
    ZERUZ_CLASS(SectionTunables, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "SectionTunables");
};

struct FlowTunables : ZeruzEngine::MonoBehaviour
{
    Ref<List<Ref<FlowEntry>>> m_hEntries;
    // Intro modes 1 to 3: a length and a camera curve each.
    float m_fDuration1;
    TunableTypes::Curve m_hCameraCurve1;
    float m_fDuration2;
    TunableTypes::Curve m_hCameraCurve2;
    float m_fDuration3;
    TunableTypes::Curve m_hCameraCurve3;
    // The time scale over intro modes 3 (and the pause's end) and 2.
    TunableTypes::Curve m_hTimeScaleCurveA;
    TunableTypes::Curve m_hTimeScaleCurveB;
    void Ctor() { m_hEntries = rt::New<List<Ref<FlowEntry>>>(); }
    ZERUZ_CLASS(FlowTunables, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "FlowTunables");
};

struct HudAnimTunables : ZeruzEngine::MonoBehaviour
{
    Ref<List<Ref<HudAnimEntry>>> m_hEntries;
    void Ctor() { m_hEntries = rt::New<List<Ref<HudAnimEntry>>>(); }
    ZERUZ_CLASS(HudAnimTunables, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "HudAnimTunables");
};

// The 2D effect definitions: 27 indexed ones and more found by name.
struct RampSetTunables : ZeruzEngine::MonoBehaviour
{
    TunableTypes::Ramp m_hRampTexture;
    Ref<CurveRGBA> m_hRampCurve;
    Ref<rt::Array<Ref<Effect2DDefinition>>> m_hIndexed;
    Ref<List<Ref<Effect2DDefinition>>> m_hNamed;
    bool m_bFlagA;
    bool m_bFlagB;
    void Ctor();
    ZERUZ_CLASS(RampSetTunables, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "RampSetTunables");
};

// Touch steering: drag gain, glide limit and decay per second, the mouse
// reader's analog and dead boxes (shares of the screen height), the swipe
// distance and drag radius (pixels of a 1920-wide screen) and the top-right
// corner box (offset and size, pixels of the UI scale).
#define ZERUZ_TOUCH_TUNABLES(X)                                                                                       \
    X(Float, m_fDragGain, 40.0f) X(Float, m_fGlideLimit, 3.0f) X(Float, m_fGlideDecay, 4.0f)                          \
    X(Float, m_fAnalogBox, 0.3f) X(Float, m_fDeadBox, 0.05f) X(Float, m_fSwipeDistance, 150.0f)                       \
    X(Float, m_fDragRadius, 30.0f) X(Float, m_fCornerOffsetX, 80.0f) X(Float, m_fCornerOffsetY, 80.0f)                \
    X(Float, m_fCornerSizeX, 120.0f) X(Float, m_fCornerSizeY, 120.0f)
ZERUZ_TUNABLE_RECORD(TouchTunables, ZeruzEngine::MonoBehaviour, ZERUZ_TOUCH_TUNABLES)

// The unlock and message banners: the distance from the screen edge
// (reference pixels), four (colour, ramp) slots for background, bar, sign
// and text, and the show, idle and hide phases, each with its seven curves
// ("BG Alpha", "BG Scale X", "BG Translate X", "Sign Alpha", "Sign
// Translate X", "Text Alpha", "Text Translate X").
#define ZERUZ_BANNER_CURVES(X, phase)                                                                                  \
    X(Curve, m_h##phase##BgAlpha, nullptr) X(Curve, m_h##phase##BgScaleX, nullptr) X(Curve, m_h##phase##BgTranslateX, nullptr) \
    X(Curve, m_h##phase##SignAlpha, nullptr) X(Curve, m_h##phase##SignTranslateX, nullptr)                                \
    X(Curve, m_h##phase##TextAlpha, nullptr) X(Curve, m_h##phase##TextTranslateX, nullptr)
#define ZERUZ_BANNER_TUNABLES(X)                                                                                       \
    X(Float, m_fBannerOffset, 0.0f) X(Colour, m_colour0, TunableTypes::White()) X(Ramp, m_hRamp0, nullptr)             \
    X(Colour, m_colour1, TunableTypes::White()) X(Ramp, m_hRamp1, nullptr) X(Colour, m_colour2, TunableTypes::White())  \
    X(Ramp, m_hRamp2, nullptr) X(Colour, m_colour3, TunableTypes::White()) X(Ramp, m_hRamp3, nullptr)                   \
    X(Float, m_fShowDuration, 0.5f) ZERUZ_BANNER_CURVES(X, Show) X(Float, m_fIdleDuration, 2.0f)                        \
    X(Float, m_fHideDuration, 0.5f) ZERUZ_BANNER_CURVES(X, Hide)
ZERUZ_TUNABLE_RECORD(BannerTunables, ZeruzEngine::MonoBehaviour, ZERUZ_BANNER_TUNABLES)
ZERUZ_TUNABLE_EMPTY_RECORD(SessionStartTunables)
ZERUZ_TUNABLE_EMPTY_RECORD(ElementTunables)
// The length of the level's timed-cue windows, in seconds; it sits on the
// element prefab beside the elements' record.
#define ZERUZ_HOLD_TUNABLES(X) X(Float, m_fDuration, 1.0f)
ZERUZ_TUNABLE_RECORD(HoldTunables, ZeruzEngine::MonoBehaviour, ZERUZ_HOLD_TUNABLES)
// The dragon's boost: a curve over its decaying boost value times two
// factors into the camera record, and a curve over the nearest reported
// distance over a scale into the player record.  The ocean's side current:
// how strongly it pulls the rider and how fast its drift follows it.
#define ZERUZ_MOUNT_TUNABLES(X)                                                                       \
    X(Curve, m_hBoostCurve, nullptr) X(Float, m_fBoostFactorA, 0.0f) X(Float, m_fBoostFactorB, 0.0f) \
    X(Curve, m_hDistanceCurve, nullptr) X(Float, m_fDistanceScale, 1.0f)                              \
    X(Float, m_fCurrentStrength, 1.0f) X(Float, m_fCurrentLerpRate, 1.0f)
ZERUZ_TUNABLE_RECORD(MountTunables, ZeruzEngine::MonoBehaviour, ZERUZ_MOUNT_TUNABLES)
ZERUZ_TUNABLE_EMPTY_RECORD(PropTunables)
ZERUZ_TUNABLE_EMPTY_RECORD(PropTunablesX)
ZERUZ_TUNABLE_EMPTY_RECORD(PropTunablesY)
ZERUZ_TUNABLE_EMPTY_RECORD(PropTunablesZ)
// The score HUD's tuning: its popups, the bars, the streak and flash
// counters, the labels, the weighted curve groups and the total's popup.
struct HudIntPair;
struct HudCurveGroup;
namespace TunableTypes
{
using Curves = Ref<rt::Array<Curve>>;
using Vec4 = ZeruzEngine::Vector4;
using Strs = Ref<rt::Array<Str>>;
using IntPair = Ref<HudIntPair>;
using IntPairs = Ref<rt::Array<IntPair>>;
using Vec2s = Ref<rt::Array<Vec2>>;
using CurveGroups = Ref<rt::Array<Ref<HudCurveGroup>>>;
}  // namespace TunableTypes
#define ZERUZ_HUD_INT_PAIR(X) X(Int, m_iFirst, 0) X(Int, m_iSecond, 0)
ZERUZ_TUNABLE_ENTRY(HudIntPair, ZERUZ_HUD_INT_PAIR)
#define ZERUZ_HUD_CURVE_GROUP(X) X(Curves, m_hCurves, nullptr) X(Float, m_fWeight, 0.8f)
ZERUZ_TUNABLE_ENTRY(HudCurveGroup, ZERUZ_HUD_CURVE_GROUP)
struct ScoreHudDefaults
{
    static TunableTypes::IntPair Pair(int32_t first, int32_t second)
    {
        TunableTypes::IntPair p = rt::New<HudIntPair>();
        p->m_iFirst = first;
        p->m_iSecond = second;
        return p;
    }
    static TunableTypes::IntPairs ScorePairs()
    {
        static constexpr int32_t kValues[13][2] = {{25, 50},   {100, 10}, {25, 50},  {25, 10},   {100, 10},  {25, 1000},  {100, 100},
                                                   {50, 100},  {50, 100}, {100, 100}, {10, 100}, {10, 1000}, {1000, 100000}};
        TunableTypes::IntPairs pairs = rt::NewArray<TunableTypes::IntPair>(13);
        for (int32_t i = 0; i < 13; ++i)
            (*pairs)[i] = Pair(kValues[i][0], kValues[i][1]);
        return pairs;
    }
    static TunableTypes::Curves EmptyCurves(int32_t count)
    {
        TunableTypes::Curves curves = rt::NewArray<TunableTypes::Curve>(count);
        for (int32_t i = 0; i < count; ++i)
            (*curves)[i] = rt::New<ZeruzEngine::AnimationCurve>();
        return curves;
    }
    static TunableTypes::Vec2s Scales()
    {
        TunableTypes::Vec2s scales = rt::NewArray<TunableTypes::Vec2>(4);
        for (int32_t i = 0; i < 4; ++i)
            (*scales)[i] = TunableTypes::Vec2(1.7f, 20.0f);
        return scales;
    }
    static TunableTypes::Strs Texts(const char* prefix, int32_t count)
    {
        TunableTypes::Strs texts = rt::NewArray<TunableTypes::Str>(count);
        for (int32_t i = 0; i < count; ++i)
            (*texts)[i] = rt::NewString((std::string(prefix) + std::to_string(i + 1)).c_str());
        return texts;
    }
    // Eleven groups of two or one curves (alternately) at weight 0.8.
    static TunableTypes::CurveGroups Groups()
    {
        TunableTypes::CurveGroups groups = rt::NewArray<Ref<HudCurveGroup>>(11);
        for (int32_t i = 0; i < 11; ++i)
        {
            (*groups)[i] = rt::New<HudCurveGroup>();
            (*groups)[i]->m_hCurves = EmptyCurves(i % 2 == 0 ? 2 : 1);
        }
        return groups;
    }
};
#define ZERUZ_SCORE_HUD_TUNABLES(X)                                                                                          \
    X(IntPairs, m_hScorePairs, ScoreHudDefaults::ScorePairs()) X(IntPair, m_hComboRange, ScoreHudDefaults::Pair(5, 15))       \
    X(Int, m_iPopupFrames, 30) X(IntPair, m_hPopupSize, ScoreHudDefaults::Pair(96, 128)) X(Int, m_iPopupHeight, 76)          \
    X(Vec2s, m_hPopupScales, ScoreHudDefaults::Scales()) X(Curves, m_hPopupCurves, ScoreHudDefaults::EmptyCurves(4))         \
    X(Curves, m_hPopupFadeCurves, ScoreHudDefaults::EmptyCurves(2)) X(Float, m_fPopupDuration, 2.0f)                         \
    X(Strs, m_hPopupTexts, ScoreHudDefaults::Texts("HudPopup", 4)) X(Str, m_hPopupPrefix, rt::NewString(""))                 \
    X(Vec2, m_vPopupShake, TunableTypes::Vec2(1.0f, 0.02f)) X(Vec2, m_vPopupRise, TunableTypes::Vec2(-100.0f, -80.0f))       \
    X(Curves, m_hBarCurves, ScoreHudDefaults::EmptyCurves(5))                                                                 \
    X(Vec4, m_vBarTiming, TunableTypes::Vec4(0.9f, 0.1f, 0.002f, 0.1f)) X(Vec2, m_vBarSpeed, TunableTypes::Vec2(0.02f, 0.04f)) \
    X(Int, m_iBarWidth, 384) X(Bool, m_bBarsShown, true) X(IntPair, m_hStreakSteps, ScoreHudDefaults::Pair(8, 12))           \
    X(IntPair, m_hStreakFrames, ScoreHudDefaults::Pair(10, 20)) X(Float, m_fStreakScale, 1.0f)                                \
    X(IntPair, m_hFlashCountA, ScoreHudDefaults::Pair(3, 6)) X(Float, m_fFlashScaleA, 1.0f)                                  \
    X(Vec2, m_vFlashRange, TunableTypes::Vec2(0.5f, 1.5f)) X(IntPair, m_hFlashCountB, ScoreHudDefaults::Pair(3, 6))          \
    X(Float, m_fFlashScaleB, 1.0f) X(Bool, m_bFlashShown, true) X(Vec2, m_vPulseRange, TunableTypes::Vec2(0.2f, 1.4f))       \
    X(Bool, m_bPulseShown, true) X(Strs, m_hLabels, ScoreHudDefaults::Texts("HudLabel", 17))                                  \
    X(Strs, m_hResultLabels, ScoreHudDefaults::Texts("HudResult", 3)) X(IntPair, m_hResultSize, ScoreHudDefaults::Pair(96, 128)) \
    X(Vec2, m_vResultHeight, TunableTypes::Vec2(76.0f, 0.8f)) X(CurveGroups, m_hCurveGroups, ScoreHudDefaults::Groups())      \
    X(Curves, m_hShakeGroupCurves, ScoreHudDefaults::EmptyCurves(5)) X(Vec2, m_vShakeGroup, TunableTypes::Vec2(1.0f, 0.02f)) \
    X(IntPair, m_hTotalSize, ScoreHudDefaults::Pair(96, 128)) X(Int, m_iTotalHeight, 76)                                      \
    X(Vec2s, m_hTotalScales, ScoreHudDefaults::Scales()) X(Curves, m_hTotalCurves, ScoreHudDefaults::EmptyCurves(3))         \
    X(Float, m_fTotalDuration, 2.0f) X(Float, m_fTotalWeight, 0.8f) X(Curves, m_hTotalFadeCurves, ScoreHudDefaults::EmptyCurves(2))
ZERUZ_TUNABLE_RECORD(ScoreHudTunables, ZeruzEngine::MonoBehaviour, ZERUZ_SCORE_HUD_TUNABLES)
ZERUZ_TUNABLE_EMPTY_RECORD(StreamingTunables)
// The level select's best-score digits: the quads' size, their spacing and
// the number atlas (none: the front end brings its own); the ramp the
// results digits cycle through.
#define ZERUZ_MENU_SCORE_TUNABLES(X) \
    X(Int, m_digitWidth, 64) X(Int, m_digitHeight, 96) X(Float, m_fDigitSpacing, 40.0f) X(Tex, m_hDigitTexture, nullptr) \
        X(Ramp, m_hScoreRamp, nullptr)
ZERUZ_TUNABLE_RECORD(MenuScoreTunables, ZeruzEngine::MonoBehaviour, ZERUZ_MENU_SCORE_TUNABLES)
ZERUZ_TUNABLE_EMPTY_RECORD(MenuTunables)
// The campaign results screen, beside the menu's record: the loading
// backdrop's fade over the flow's transition, when the rank text reveals,
// the show, idle and hide phases with their curves over each phase's
// progress, and the rank text keys (ranks 0 to 2, the post-game text, no
// rank reached).  Absent curves leave the screen's own fades.
#define ZERUZ_RESULTS_TUNABLES(X)                                                                                    \
    X(Curve, TransitionBGAlphaNorm, nullptr) X(Float, TextRevealTime, 0.5f) X(Float, Show, 1.0f)                     \
    X(Curve, ShowBGAlpha, nullptr) X(Curve, ShowTextAlpha, nullptr) X(Curve, ShowScoreAlpha, nullptr)                \
    X(Curve, ShowCamOrtho, nullptr) X(Curve, ShowMusicVolume, nullptr) X(Float, Idle, 4.0f) X(Float, Hide, 1.0f)     \
    X(Curve, HideBGAlpha, nullptr) X(Curve, HideTextAlpha, nullptr) X(Curve, HideScoreAlpha, nullptr)                \
    X(Curve, HideCamOrtho, nullptr) X(Curve, HideMusicVolume, nullptr) X(Str, RankText0, nullptr)                    \
    X(Str, RankText1, nullptr) X(Str, RankText2, nullptr) X(Str, RankTextPostGame, nullptr) X(Str, RankTextNone, nullptr)
ZERUZ_TUNABLE_RECORD(ResultsTunables, ZeruzEngine::MonoBehaviour, ZERUZ_RESULTS_TUNABLES)
// The flow's timing: the pause on input (off when disabled or with a
// threshold of 1 or more; only after the idle limit past a prompt; by the
// pause button when it is set, else by the play action), the slow motion of
// crashes, respawns and pulses, the time-scale curves of entering and
// leaving a level, the volume and camera curves of the judge's windows by
// type (type 1 with its own volume while a button prompt is open) and of
// the input pulse and its alternate, the pulse's time scale, the pulse's
// length in seconds, and the volume, camera and colour ramps of entering
// and leaving the front end's own level.
#define ZERUZ_FLOW_TIMING_TUNABLES(X)                                                                                      \
    X(Bool, m_bPauseDisabled, false) X(Bool, m_bPauseButton, false) X(Float, m_fPauseThreshold, 0.0f)                        \
    X(Float, m_fIdleLimit, 0.5f) X(Bool, m_bSlowMotionEnabled, false) X(Float, m_fSlowMotionSpeedA, 0.75f)                    \
    X(Float, m_fSlowMotionLength, 0.0f) X(Float, m_fSlowMotionSpeedB, 0.75f) X(Float, m_fSlowMotionExtension, 0.0f)          \
    X(Curve, m_hEnterTimeScale, nullptr) X(Curve, m_hLeaveTimeScale, nullptr) X(Curve, m_hWindowVolume0, nullptr)            \
    X(Curve, m_hWindowVolume1, nullptr) X(Curve, m_hWindowVolume1Prompt, nullptr) X(Curve, m_hWindowVolume2, nullptr)        \
    X(Curve, m_hWindowCamera0, nullptr) X(Curve, m_hWindowCamera1, nullptr) X(Curve, m_hWindowCamera2, nullptr)              \
    X(Float, m_fPulseDuration, 1.0f) X(Curve, m_hPulseVolume, nullptr) X(Curve, m_hPulseVolumeAlt, nullptr)                  \
    X(Curve, m_hPulseCamera, nullptr) X(Curve, m_hPulseCameraAlt, nullptr) X(Curve, m_hPulseTimeScale, nullptr)           \
    X(Curve, m_hPulseTimeScaleAlt, nullptr) X(Curve, m_hLevelEnterVolume, nullptr) X(Curve, m_hLevelLeaveVolume, nullptr)    \
    X(Curve, m_hLevelEnterCamera, nullptr) X(Curve, m_hLevelLeaveCamera, nullptr) X(Ramp, m_hLevelEnterColours, nullptr)      \
    X(Ramp, m_hLevelLeaveColours, nullptr)
ZERUZ_TUNABLE_RECORD(FlowTimingTunables, ZeruzEngine::MonoBehaviour, ZERUZ_FLOW_TIMING_TUNABLES)
// One screen transition of the flow: positions in pixels of a 1920 x 1080
// screen, the other pairs plain values.
#define ZERUZ_TRANSITION_DEF(X)                                                                                         \
    X(Str, m_hName, nullptr) X(Int, m_iKind, 0) X(Float, m_fDuration, 1.0f) X(Tex, m_hTexture1, nullptr)                 \
    X(Vec2, m_aStart, ZeruzEngine::Vector2()) X(Vec2, m_aEnd, ZeruzEngine::Vector2()) X(Vec2, m_bStart, ZeruzEngine::Vector2()) X(Vec2, m_bEnd, ZeruzEngine::Vector2())                  \
    X(Float, m_cStart, 0.0f) X(Float, m_cEnd, 0.0f) X(Tex, m_hTexture2, nullptr) X(Vec2, m_dStart, ZeruzEngine::Vector2())               \
    X(Vec2, m_dEnd, ZeruzEngine::Vector2()) X(Vec2, m_eStart, ZeruzEngine::Vector2()) X(Vec2, m_eEnd, ZeruzEngine::Vector2()) X(Float, m_fStart, 0.0f)                   \
    X(Float, m_fEnd, 0.0f) X(Tex, m_hTexture0, nullptr) X(Curve, m_hProgressCurve, nullptr) X(Bool, m_bFlag, false)      \
    X(Curve, m_hScaleCurve, nullptr)
ZERUZ_TUNABLE_ENTRY(TransitionDef, ZERUZ_TRANSITION_DEF)
// The flow's transitions: the indexed array and the named list.
struct TransitionTunables : ZeruzEngine::MonoBehaviour
{
    Ref<rt::Array<Ref<TransitionDef>>> m_hDefinitions;
    Ref<List<Ref<TransitionDef>>> m_hNamed;
    void Ctor()
    {
        m_hDefinitions = rt::NewArray<Ref<TransitionDef>>(0);
        m_hNamed = rt::New<List<Ref<TransitionDef>>>();
    }
    // The first named definition of kind 0 with this name, or null.
    Ref<TransitionDef> FindNamed(Ref<System::String> key)
    {
        for (int32_t i = 0; m_hNamed != nullptr && i < m_hNamed->get_Count(); ++i)
            if (Ref<TransitionDef> d = m_hNamed->get_Item(i); d != nullptr && d->m_iKind == 0 && rt::KeyEquals(d->m_hName, key))
                return d;
        return nullptr;
    }
    ZERUZ_CLASS(TransitionTunables, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "TransitionTunables")
    {
        b.Ctor<&TransitionTunables::Ctor>()
            .Field("m_hDefinitions", &TransitionTunables::m_hDefinitions)
            .Field("m_hNamed", &TransitionTunables::m_hNamed);
    }
};
ZERUZ_TUNABLE_EMPTY_RECORD(TitleTunables)
}  // namespace Game
