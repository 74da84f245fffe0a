// The level's timeline-animated settings: the camera tuning the runner copies
// into the camera's input record each frame, the curves the camera reads, the
// 2D mode's record and one group of values per character slot (0 to 17).  A
// data component: the level's timeline clip writes the fields, no code of its
// own runs per frame.
#pragma once
#include <cstdint>

#include "platform/managed/ManagedRuntime.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Color.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

// One slot's members, in declaration order: name, type, default.  Slot 0
// has no node offset.
#define ZERUZ_FX_SLOT_HEAD(M, n) \
    M(m_fDisplaceSpeed##n, float, 65.0f) M(m_fTrackOffset##n, float, 0.0f) M(m_fAux##n, float, 1.0f) \
    M(m_fLateralOffset##n, float, 0.0f) M(m_fSecondaryOffset##n, float, 0.0f)
#define ZERUZ_FX_NODE(M, n) M(m_fNodeOffset##n, float, 0.0f)
#define ZERUZ_FX_NO_NODE(M, n)
#define ZERUZ_FX_SLOT_TAIL(M, n) \
    M(m_fAnimScale##n, float, 1.0f) M(m_fTrackScale##n, float, 1.0f) M(m_fTrackBlend##n, float, 1.0f) \
    M(m_fLightIntensity##n, float, 1.0f) M(m_lightColor##n, ZeruzEngine::Color, ZeruzEngine::Color(1.0f, 1.0f, 1.0f, 1.0f)) \
    M(m_overlayColor##n, ZeruzEngine::Color, ZeruzEngine::Color(0.0f, 0.0f, 0.0f, 0.0f))
#define ZERUZ_FX_SLOT(M, n, node) ZERUZ_FX_SLOT_HEAD(M, n) node(M, n) ZERUZ_FX_SLOT_TAIL(M, n)
// Every slot field in declaration order (slot 11 sits between 5 and 6, as
// the level data has it).
#define ZERUZ_FX_ALL_SLOTS(M)                                                                                              \
    ZERUZ_FX_SLOT(M, 0, ZERUZ_FX_NO_NODE) ZERUZ_FX_SLOT(M, 1, ZERUZ_FX_NODE) ZERUZ_FX_SLOT(M, 2, ZERUZ_FX_NODE)            \
    ZERUZ_FX_SLOT(M, 3, ZERUZ_FX_NODE) ZERUZ_FX_SLOT(M, 4, ZERUZ_FX_NODE) ZERUZ_FX_SLOT(M, 5, ZERUZ_FX_NODE)               \
    ZERUZ_FX_SLOT(M, 11, ZERUZ_FX_NODE) ZERUZ_FX_SLOT(M, 6, ZERUZ_FX_NODE) ZERUZ_FX_SLOT(M, 7, ZERUZ_FX_NODE)              \
    ZERUZ_FX_SLOT(M, 8, ZERUZ_FX_NODE) ZERUZ_FX_SLOT(M, 9, ZERUZ_FX_NODE) ZERUZ_FX_SLOT(M, 10, ZERUZ_FX_NODE)              \
    ZERUZ_FX_SLOT(M, 12, ZERUZ_FX_NODE) ZERUZ_FX_SLOT(M, 13, ZERUZ_FX_NODE) ZERUZ_FX_SLOT(M, 14, ZERUZ_FX_NODE)            \
    ZERUZ_FX_SLOT(M, 15, ZERUZ_FX_NODE) ZERUZ_FX_SLOT(M, 16, ZERUZ_FX_NODE) ZERUZ_FX_SLOT(M, 17, ZERUZ_FX_NODE)

namespace Game
{
// The 2D level mode's settings, seventeen floats in this order: the two
// follow accumulators (x, y) the 2D controller adds to, the playfield angle
// it shares each frame, the follow strength, two camera weights, the x and y
// follow weights, the background parallax scale, the level's x and y offset
// and its angle (degrees); the rest are read by position.
struct Level2DRecord
{
    float m_fFollowX, m_fFollowY, m_fPlayfieldAngle, m_fFollowStrength, m_fCameraWeightX, m_fCameraWeightY, m_fFollowWeightX, m_fFollowWeightY;
    float m_fParallaxScale, m_fOffsetX, m_fOffsetY, m_fAngle;
    float m_fValue12, m_fValue13, m_fValue14, m_fValue15, m_fValue16;
    ZERUZ_STRUCT(Level2DRecord, "Game.dll", "Game", "Level2DRecord", false)
    {
        using R = Level2DRecord;
        // Authored with the level's settings, and animated from there.
        b.Flags(rt::kClassSerializable);
        b.Field("m_fFollowX", &R::m_fFollowX).Field("m_fFollowY", &R::m_fFollowY).Field("m_fPlayfieldAngle", &R::m_fPlayfieldAngle)
            .Field("m_fFollowStrength", &R::m_fFollowStrength).Field("m_fCameraWeightX", &R::m_fCameraWeightX)
            .Field("m_fCameraWeightY", &R::m_fCameraWeightY).Field("m_fFollowWeightX", &R::m_fFollowWeightX)
            .Field("m_fFollowWeightY", &R::m_fFollowWeightY).Field("m_fParallaxScale", &R::m_fParallaxScale).Field("m_fOffsetX", &R::m_fOffsetX)
            .Field("m_fOffsetY", &R::m_fOffsetY).Field("m_fAngle", &R::m_fAngle).Field("m_fValue12", &R::m_fValue12)
            .Field("m_fValue13", &R::m_fValue13).Field("m_fValue14", &R::m_fValue14).Field("m_fValue15", &R::m_fValue15)
            .Field("m_fValue16", &R::m_fValue16);
    }
};

struct RenderFxSettings : ZeruzEngine::MonoBehaviour
{
    static constexpr int32_t kSlots = 18;

    int32_t m_iReserved;
    ZeruzEngine::Vector3 m_lookOffset;
    ZeruzEngine::Vector3 m_cameraOffset;
    ZeruzEngine::Vector3 m_eulerOffset;
    ZeruzEngine::Vector3 m_rigOffset;
    float m_fOrbitYaw;
    float m_fOrbitPitch;
    float m_fForwardBlend;
    float m_fUpBlend;
    float m_fLateralRange;
    float m_fHeightRange;
    float m_fLateralFollow;
    float m_fHeightFollow;
    float m_fFollowStiffness;
    float m_fLateralDelay;
    float m_fPitchFromDrive;
    rt::Ref<ZeruzEngine::AnimationCurve> m_hPitchCurve;
    float m_fPitchFromHeight;
    float m_fPitchStiffness;
    float m_fYawFromDrive;
    rt::Ref<ZeruzEngine::AnimationCurve> m_hYawCurve;
    float m_fYawFromLateral;
    float m_fYawStiffness;
    float m_fRollFromDrive;
    rt::Ref<ZeruzEngine::AnimationCurve> m_hRollCurve;
    float m_fRollFromLateral;
    float m_fRollStiffness;
    float m_fOrbitFromDrive;
    rt::Ref<ZeruzEngine::AnimationCurve> m_hOrbitCurve;
    float m_fOrbitFromLateral;
    float m_fOrbitStiffness;
    rt::Ref<ZeruzEngine::AnimationCurve> m_hRaiseCurve;
    float m_fRaise;
    float m_fRaiseStiffness;
    rt::Ref<ZeruzEngine::AnimationCurve> m_hDistanceCurve;
    float m_fDistanceFromLateral;
    rt::Ref<ZeruzEngine::AnimationCurve> m_hHeightDistanceCurve;
    float m_fDistanceFromHeight;
    rt::Ref<ZeruzEngine::AnimationCurve> m_hDistanceScaleCurve;
    float m_fDistanceStiffness;
    float m_fNoiseAmplitudeX;
    float m_fNoiseAmplitudeY;
    float m_fNoiseAmplitudeZ;
    float m_fNoiseIntensity;
    bool m_noiseLinear;
    float m_f2DValue;
    int32_t m_iReservedB;
    float m_fRideScale;
    float m_fRideMultiplierA;
    float m_fRideMultiplierB;
    float m_fRideMultiplierC;

#define ZERUZ_FX_DECLARE(name, type, value) type name;
    ZERUZ_FX_ALL_SLOTS(ZERUZ_FX_DECLARE)
#undef ZERUZ_FX_DECLARE

    Level2DRecord m_level2DRecord;
    rt::Ref<System::String> m_sText0, m_sText1, m_sText2, m_sText3, m_sText4, m_sText5, m_sText6, m_sText7;
    rt::Ref<System::String> m_sText8, m_sText9, m_sText10, m_sText11, m_sText12, m_sText13, m_sText14, m_sText15;
    int32_t m_iCount;
    bool m_bFlag0, m_bFlag1, m_bFlag2, m_bFlag3, m_bFlag4, m_bFlag5, m_bFlag6, m_bFlag7, m_bFlag8, m_bFlag9, m_bFlag10, m_bFlag11, m_bFlag12;
    bool m_bFlag13, m_bFlag14, m_bFlag15, m_bFlag16, m_bFlag17, m_bFlag18, m_bFlag19, m_bFlag20, m_bFlag21, m_bFlag22, m_bFlag23, m_bFlag24;
    // The two values a ridden model's motion effects read besides the
    // level's light: its light groups' level, and the shade that darkens
    // the model and its glow (0 none, 1 black).
    float m_fModelLight;
    float m_fModelShade;

    void Ctor();
    // The slot accessors read the field as it stands (neither cached nor
    // clamped); a slot above 17 gives the member's fallback.
    float GetDisplaceSpeed(uint32_t slot);
    float GetValue(uint32_t slot);
    float GetAux(uint32_t slot);
    float GetLateralOffset(uint32_t slot);
    float GetSecondaryOffset(uint32_t slot);
    float GetNodeOffset(uint32_t slot);
    float GetAnimScale(uint32_t slot);
    float GetTrackScale(uint32_t slot);
    float GetTrackBlend(uint32_t slot);
    float GetLightIntensity(uint32_t slot);
    ZeruzEngine::Color GetLightColor(uint32_t slot);
    ZERUZ_CLASS(RenderFxSettings, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "RenderFxSettings");
};
}  // namespace Game
