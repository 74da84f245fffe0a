// The tuning records of the track objects' hits and of target picking: the effect curve sets of
// switches and of speed pads (with their gate sizes) and the hit values
// read by the runner (per-kind switch durations, the colour ramps and
// their durations, the impulse factors, the boost flash's two curves
// over its seconds and its duration, and the curves that move the main
// player's body into and out of a placed object over the seconds of its
// sequence).  All are found on the runner's
// tuning prefab; a prefab without one leaves the hits without effects.
#pragma once
#include <cstdint>

#include "game/levelobjects/ZoneProp.h"
#include "game/services/TunableRecords.h"

namespace Game
{
struct CurveRGBA;

// One effect: eleven curves over the seconds since the hit (c0 to c10),
// the camera shake's amplitude and duration and the speed-effect value.
#define ZERUZ_EFFECT_CURVE_SET(X)                                                                                            \
    X(Curve, c0, nullptr) X(Curve, c1, nullptr) X(Curve, c2, nullptr) X(Curve, c3, nullptr) X(Curve, c4, nullptr)            \
    X(Curve, c5, nullptr) X(Curve, c6, nullptr) X(Curve, c7, nullptr) X(Curve, c8, nullptr) X(Curve, c9, nullptr)            \
    X(Curve, c10, nullptr) X(Float, m_fShakeAmplitude, 0.0f) X(Float, m_fShakeDuration, 0.0f) X(Float, m_fSpeedValue, 0.0f)
ZERUZ_TUNABLE_ENTRY(EffectCurveSet, ZERUZ_EFFECT_CURVE_SET)

namespace TunableTypes
{
using EffectSets = Ref<List<Ref<EffectCurveSet>>>;
using ZoneAnims = Ref<List<Ref<ZonePropAnim>>>;
}

// The sets by curve-set number, then the gate's size, depth and the
// alternate size.
#define ZERUZ_EFFECT_SET_RECORD(X)                                                                                  \
    X(EffectSets, m_hSets, rt::New<List<Ref<EffectCurveSet>>>()) X(Float, m_fGateSize, 1.0f) X(Float, m_fGateDepth, 1.0f) \
    X(Float, m_fAltGateSize, 1.0f)
ZERUZ_TUNABLE_RECORD(SwitchEffectTunables, ZeruzEngine::MonoBehaviour, ZERUZ_EFFECT_SET_RECORD)
// The speed pads' sets and gates, then the animation entries of the pad's
// two parts (appear, -, idle on the beat, hit).
#define ZERUZ_SPEED_EFFECT_RECORD(X)                                                           \
    ZERUZ_EFFECT_SET_RECORD(X) X(ZoneAnims, m_hPartAAnims, rt::New<List<Ref<ZonePropAnim>>>()) \
    X(ZoneAnims, m_hPartBAnims, rt::New<List<Ref<ZonePropAnim>>>())
ZERUZ_TUNABLE_RECORD(SpeedEffectTunables, ZeruzEngine::MonoBehaviour, ZERUZ_SPEED_EFFECT_RECORD)

#define ZERUZ_HIT_TUNABLES(X)                                                                                                \
    X(Float, m_fSwitchDuration0, 1.0f) X(Float, m_fSwitchDuration1, 1.0f) X(Float, m_fSwitchDuration2, 1.0f)                 \
    X(Float, m_fSwitchDuration3, 1.0f) X(Ramp, m_hSwitchColorRamp, nullptr) X(Float, m_fSwitchColorDuration, 0.5f)            \
    X(Ramp, m_hBoostColorRamp, nullptr) X(Float, m_fBoostColorDuration, 0.5f) X(Ramp, m_hPadColorRamp, nullptr)               \
    X(Float, m_fPadColorDuration, 0.5f) X(Float, m_fSwitchImpulseFactor, 1.0f) X(Float, m_fPadImpulseFactor, 1.0f)       \
    X(Curve, m_hBoostCameraCurve, nullptr) X(Curve, m_hBoostPlayerCurve, nullptr) X(Float, m_fBoostDuration, 0.5f)           \
    X(Curve, m_hEntryCurveXY, nullptr) X(Curve, m_hEntryCurveZ, nullptr) X(Curve, m_hExitCurveXY, nullptr)                   \
    X(Curve, m_hExitCurveZ, nullptr) X(Curve, m_hExitSquashCurve, nullptr)
ZERUZ_TUNABLE_RECORD(HitTunables, ZeruzEngine::MonoBehaviour, ZERUZ_HIT_TUNABLES)

// The target picking radii in pixels at a view height of 1080.
#define ZERUZ_TARGETING_TUNABLES(X) \
    X(Float, m_fFarRadius, 0.0f) X(Float, m_fAcceptRadius, 0.0f) X(Float, m_fLockedFarRadius, 0.0f) X(Float, m_fLockedAcceptRadius, 0.0f)
ZERUZ_TUNABLE_RECORD(TargetingTunables, ZeruzEngine::MonoBehaviour, ZERUZ_TARGETING_TUNABLES)

namespace HitEffects
{
// Entry `index` of the record's sets, or null (no record, no such set).
template<class Record>
EffectCurveSet* SetOf(Record* record, int32_t index)
{
    if (record == nullptr || record->m_hSets == nullptr || index < 0 || index >= record->m_hSets->get_Count())
        return nullptr;
    return record->m_hSets->get_Item(index).Get();
}
// The switch duration of kind 0 to 3 (another kind has none).
float SwitchDuration(HitTunables* t, int32_t kind);
}  // namespace HitEffects
}  // namespace Game
