// The aim visuals' tuning records, on the input tunables prefab found by
// name: the reticle's quads, sheets, curves and ramps with the frame sets
// its sprite frames are picked from, and the ring prompt's settings.  The
// quad and segment prefabs the visuals instantiate are named here too.
#pragma once
#include <cstdint>

#include "game/services/TunableRecords.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"

namespace Game
{
struct SceneUtil;
struct ReticleFrameSet;
struct ReticleClip;
struct RingClip;
namespace TunableTypes
{
using FrameSets = Ref<rt::Array<Ref<ReticleFrameSet>>>;
using ReticleClipList = Ref<rt::Array<Ref<ReticleClip>>>;
using RingClipList = Ref<rt::Array<Ref<RingClip>>>;
}  // namespace TunableTypes

// One frame set: its duration and the frame tables of the ring quad and of
// the reticle quad.
#define ZERUZ_RETICLE_FRAME_SET(X) X(Float, m_fDuration, 0.5f) X(Ints, m_aRingFrames, nullptr) X(Ints, m_aReticleFrames, nullptr)
ZERUZ_TUNABLE_ENTRY(ReticleFrameSet, ZERUZ_RETICLE_FRAME_SET)

// One reticle clip: curves over its clock for the inner node, the ring
// quad and the reticle quad (turns in whole turns, drops in pixels at 1080
// lines).  A missing curve leaves its value alone.
#define ZERUZ_RETICLE_CLIP(X)                                                                                                     \
    X(Float, m_fDuration, 1.0f) X(Curve, m_hInnerScale, nullptr) X(Curve, m_hInnerTurn, nullptr) X(Curve, m_hRingAlpha, nullptr) \
    X(Curve, m_hRingScale, nullptr) X(Curve, m_hRingDrop, nullptr) X(Ints, m_aRingFrames, nullptr)                                 \
    X(Curve, m_hReticleAlpha, nullptr) X(Curve, m_hReticleScale, nullptr) X(Curve, m_hReticleTurn, nullptr)                      \
    X(Ints, m_aReticleFrames, nullptr)
ZERUZ_TUNABLE_ENTRY(ReticleClip, ZERUZ_RETICLE_CLIP)

// One ring clip: the segments root's scale (A) and turn (B), the segments'
// alpha (C), scale (D) and raise (E), the hub's alpha (F), scale (G) and
// raise (H); raises in pixels at 1080 lines.
#define ZERUZ_RING_CLIP(X)                                                                                                    \
    X(Float, m_fDuration, 1.0f) X(Curve, m_hCurveA, nullptr) X(Curve, m_hCurveB, nullptr) X(Curve, m_hCurveC, nullptr)      \
    X(Curve, m_hCurveD, nullptr) X(Curve, m_hCurveE, nullptr) X(Curve, m_hCurveF, nullptr) X(Curve, m_hCurveG, nullptr)     \
    X(Curve, m_hCurveH, nullptr)
ZERUZ_TUNABLE_ENTRY(RingClip, ZERUZ_RING_CLIP)

// The aim window's values a record starts with; the input service uses
// them too while it has no record.
namespace InputAimDefaults
{
inline constexpr bool kAutoFill = false;
inline constexpr float kGaugeFillTime = 1.0f, kHumEffectInterval = 0.1f, kMultiReleaseDelay = 0.5f;
inline constexpr float kLockInnerA = 20.0f, kLockOuterA = 120.0f, kLockInnerB = 30.0f, kLockOuterB = 160.0f;
inline constexpr float kMarkPullTime = 0.3f, kMarkPull = 4.0f, kCursorSpeed = 1.0f;
inline constexpr bool kRestCheck = false;
inline constexpr float kRestLimit = 0.25f;
}  // namespace InputAimDefaults

// Sizes are pixels of a 1080-line view; sheets count columns and rows.
// The aim window's values follow the visuals: the gauge fills while
// targets are marked (auto fill) or while the action is held, over the
// fill time; released targets are reported after the marking pause; the
// two lock states pull the cursor between an inner and an outer radius
// (pixels at 1080 lines) by their curves, and a mark pulls it for a time;
// the bend curves shape the camera's look offsets; the cursor speed and
// the optional rest check gate the marking.  A missing curve is the
// identity.
#define ZERUZ_INPUT_TUNABLES(X)                                                                                                   \
    X(Int, m_iReticleSize, 64) X(Tex, m_hReticleTexture, nullptr) X(Int, m_iReticleColumns, 1) X(Int, m_iReticleRows, 1)          \
    X(Int, m_iRingQuadSize, 128) X(Tex, m_hRingQuadTexture, nullptr) X(Int, m_iRingQuadColumns, 1) X(Int, m_iRingQuadRows, 1)     \
    X(Tex, m_hGlowTexture, nullptr) X(Curve, m_hGlowCurve, nullptr) X(Ramp, m_hGlowRamp, nullptr) X(Ramp, m_hReticleRampB, nullptr) \
    X(Ramp, m_hReticleRampC, nullptr) X(Ramp, m_hReticleRampD, nullptr) X(Ramp, m_hTintRamp, nullptr)                             \
    X(Curve, m_hMarkerFollowCurve, nullptr) X(FrameSets, m_hFrameSets, nullptr) X(Float, m_fGlowCycleSpeed, 1.0f) \
    X(ReticleClipList, m_hReticleClips, nullptr) X(Str, m_sHumEffectName, nullptr)                                                  \
    X(Bool, m_bAutoFill, InputAimDefaults::kAutoFill) X(Float, m_fGaugeFillTime, InputAimDefaults::kGaugeFillTime) X(Float, m_fHumEffectInterval, InputAimDefaults::kHumEffectInterval)                             \
    X(Float, m_fMultiReleaseDelay, InputAimDefaults::kMultiReleaseDelay) X(Float, m_fLockInnerA, InputAimDefaults::kLockInnerA) X(Float, m_fLockOuterA, InputAimDefaults::kLockOuterA)                           \
    X(Curve, m_hLockPullA, nullptr) X(Float, m_fLockInnerB, InputAimDefaults::kLockInnerB) X(Float, m_fLockOuterB, InputAimDefaults::kLockOuterB) X(Curve, m_hLockPullB, nullptr) \
    X(Float, m_fMarkPullTime, InputAimDefaults::kMarkPullTime) X(Float, m_fMarkPull, InputAimDefaults::kMarkPull) X(Curve, m_hBendX, nullptr) X(Curve, m_hBendY, nullptr)            \
    X(Float, m_fCursorSpeed, InputAimDefaults::kCursorSpeed) X(Bool, m_bRestCheck, InputAimDefaults::kRestCheck) X(Float, m_fRestLimit, InputAimDefaults::kRestLimit)
ZERUZ_TUNABLE_RECORD(InputTunables, ZeruzEngine::MonoBehaviour, ZERUZ_INPUT_TUNABLES)

#define ZERUZ_RING_SETTINGS(X)                                                                                                   \
    X(Int, m_iSegmentSize, 48) X(Float, m_fSegmentRadius, 80.0f) X(Tex, m_hSegmentTexture, nullptr) X(Int, m_iHubSize, 96)        \
    X(Tex, m_hHubTexture, nullptr) X(Tex, m_hCentreTexture, nullptr) X(Curve, m_hCurve, nullptr) X(Ramp, m_hColourRamp, nullptr) \
    X(Ramp, m_hColourRampB, nullptr) X(Ramp, m_hColourRampC, nullptr) X(Float, m_fCycleSpeed, 1.0f) X(Bool, m_bHideRingParts, false) \
    X(RingClipList, m_hClips, nullptr) X(Float, m_fRingRaise, 0.0f) X(Curve, m_hHumVolume, nullptr) X(Curve, m_hHumPitch, nullptr)
ZERUZ_TUNABLE_RECORD(RingSettings, ZeruzEngine::MonoBehaviour, ZERUZ_RING_SETTINGS)

// The touch trail: pieces per pixel of finger travel, the share of the
// finger's speed a piece drifts with, the two random size ranges (min, max),
// the first size's growth along a frame's pieces and the scatter range in
// pixels at 1080 lines.
#define ZERUZ_TOUCH_UI_TUNABLES(X)                                                                                    \
    X(Float, m_fTrailDensity, 0.1f) X(Float, m_fTrailVelocityFactor, 1.0f) X(Vec2, m_vTrailSizeA, ZeruzEngine::Vector2(1.0f, 1.0f)) \
    X(Vec2, m_vTrailSizeB, ZeruzEngine::Vector2(1.0f, 1.0f)) X(Float, m_fTrailGrowth, 1.0f)                           \
    X(Vec2, m_vTrailSpread, ZeruzEngine::Vector2(0.0f, 0.0f))
ZERUZ_TUNABLE_RECORD(TouchUiTunables, ZeruzEngine::MonoBehaviour, ZERUZ_TOUCH_UI_TUNABLES)

namespace InputVisualContent
{
// The prefab carrying both records, and the quad prefabs, by resource path.
inline constexpr const char kTunablesPrefab[] = "Tunables/InputTunables";
inline constexpr const char kQuadPrefab[] = "input/reticlequad";
inline constexpr const char kSegmentPrefab[] = "input/ringsegment";
Ref<InputTunables> FindInputTunables();
Ref<RingSettings> FindRingSettings();
Ref<TouchUiTunables> FindTouchUiTunables();
// The running factory's scene toolbox, or one of the visuals' own without
// it (its node operations keep no state): the visuals start no factory.
Ref<SceneUtil> SceneTools();
}  // namespace InputVisualContent
}  // namespace Game
