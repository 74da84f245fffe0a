/*
 * Sets the defaults of a camera and effects settings component and lets callers read its per-slot
 * values by number. Each slot's values are separate named members, so a constant table of member
 * pointers maps a slot number to the right ones. The float getters go through one helper that
 * takes a fallback, and the colour getter uses the table directly. The header's slot list macro
 * drives both the defaults and the field registration, which keeps those two in step with the
 * declarations.
 */
#include "game/camera/RenderFxSettings.h"

namespace Game
{
namespace Z = ZeruzEngine;
using R = RenderFxSettings;

namespace
{
// The fields of one slot, so the accessors index a slot by number although
// each member is a field of its own.
struct SlotFields
{
    // A pointer to member names a field without naming an object, so one constant table serves any
    // number of settings instances.
    float R::*displaceSpeed;
    float R::*trackOffset;
    float R::*aux;
    float R::*lateralOffset;
    float R::*secondaryOffset;
    float R::*nodeOffset;  // null for slot 0, which has none
    float R::*animScale;
    float R::*trackScale;
    float R::*trackBlend;
    float R::*lightIntensity;
    // The slot's overlay colour has no entry in this record, so none of the slot getters can reach
    // it.
    Z::Color R::*lightColor;
};

// The ## operator pastes n onto each member name, so n must be a plain number: 3 names
// m_fDisplaceSpeed3 and its fellows. The values are matched to SlotFields by position, and since
// nearly all have the same type, two swapped entries would still compile and then read the wrong
// field.
#define ZERUZ_FX_FIELDS(n, node)                                                                                                  \
    SlotFields{&R::m_fDisplaceSpeed##n, &R::m_fTrackOffset##n, &R::m_fAux##n, &R::m_fLateralOffset##n, &R::m_fSecondaryOffset##n, \
               node, &R::m_fAnimScale##n, &R::m_fTrackScale##n, &R::m_fTrackBlend##n, &R::m_fLightIntensity##n, &R::m_lightColor##n}
// Slots from 1 up have a node offset to point at. Slot 0 has no such member, so its row calls the
// longer macro with a null pointer.
#define ZERUZ_FX_ENTRY(n) ZERUZ_FX_FIELDS(n, &R::m_fNodeOffset##n)
// Row n must describe slot n, because the getters use the slot number as the row index. The header
// declares slot 11 between 5 and 6, but here the rows stay in number order.
const SlotFields kSlotFields[R::kSlots] = {
    ZERUZ_FX_FIELDS(0, nullptr), ZERUZ_FX_ENTRY(1),  ZERUZ_FX_ENTRY(2),  ZERUZ_FX_ENTRY(3),  ZERUZ_FX_ENTRY(4),  ZERUZ_FX_ENTRY(5),
    ZERUZ_FX_ENTRY(6),           ZERUZ_FX_ENTRY(7),  ZERUZ_FX_ENTRY(8),  ZERUZ_FX_ENTRY(9),  ZERUZ_FX_ENTRY(10), ZERUZ_FX_ENTRY(11),
    ZERUZ_FX_ENTRY(12),          ZERUZ_FX_ENTRY(13), ZERUZ_FX_ENTRY(14), ZERUZ_FX_ENTRY(15), ZERUZ_FX_ENTRY(16), ZERUZ_FX_ENTRY(17),
};
#undef ZERUZ_FX_ENTRY
#undef ZERUZ_FX_FIELDS

// Keys (0, 0) and (1, 1), tangents `slope`, or the flat curve at 1.
rt::Ref<Z::AnimationCurve> NewCurve(float first, float slope)
{
    // With first 0 and slope 1 the tangents equal the slope between the keys, so the curve is the
    // straight line y = x and 0.25 gives 0.25. With first 1 and slope 0 it stays at 1 between the
    // keys.
    rt::Ref<Z::KeyframeArray> keys = rt::NewArray<Z::Keyframe>(2);
    keys->data()[0] = Z::Keyframe(0.0f, first, slope, slope);
    keys->data()[1] = Z::Keyframe(1.0f, 1.0f, slope, slope);
    return rt::New<Z::AnimationCurve>(keys);
}
// Makes a new curve on each call, so editing one of the camera curves leaves the others alone.
rt::Ref<Z::AnimationCurve> Ramp() { return NewCurve(0.0f, 1.0f); }

// The lookup takes two steps: member picks a column of the slot's row, and the pointer found there
// picks the field in self. Slot 3 with trackScale yields &R::m_fTrackScale3 and then the value of
// self->m_fTrackScale3.
float SlotFloat(R* self, uint32_t slot, float R::*SlotFields::*member, float fallback)
{
    // The slot is unsigned, so a -1 from a caller arrives as 4294967295 and leaves here together
    // with 18 and above.
    if (slot >= static_cast<uint32_t>(R::kSlots))
        return fallback;
    float R::*field = kSlotFields[slot].*member;
    // The null case is slot 0's node offset: it gives the fallback, as a slot out of range does.
    return field != nullptr ? self->*field : fallback;
}
}  // namespace

// Fields not named here, such as the follow and stiffness values, the noise amplitudes and the 2D
// record, keep what the allocation gave them.
void RenderFxSettings::Ctor()
{
    m_iReserved = 0;
    m_lookOffset = Z::Vector3();
    m_cameraOffset = Z::Vector3(0.0f, 2.0f, -6.0f);
    m_eulerOffset = Z::Vector3();
    m_rigOffset = Z::Vector3();
    m_fOrbitYaw = m_fOrbitPitch = 0.0f;
    m_fForwardBlend = m_fUpBlend = 1.0f;
    m_fLateralRange = m_fHeightRange = 5.0f;
    m_hPitchCurve = Ramp();
    m_hYawCurve = Ramp();
    m_hRollCurve = Ramp();
    m_hOrbitCurve = Ramp();
    m_hRaiseCurve = Ramp();
    m_hDistanceCurve = Ramp();
    m_hHeightDistanceCurve = Ramp();
    // Unlike the seven ramps before it, this curve starts out flat and gives 1 whatever the input
    // between its keys.
    m_hDistanceScaleCurve = NewCurve(1.0f, 0.0f);
    m_fRideScale = 8.0f;
    m_fRideMultiplierA = m_fRideMultiplierB = m_fRideMultiplierC = 1.0f;
// Expands to one assignment per slot field and ignores the type argument. Slot 0 begins with
// m_fDisplaceSpeed0 = 65.0f and gets no node offset line.
#define ZERUZ_FX_DEFAULT(name, type, value) name = value;
    ZERUZ_FX_ALL_SLOTS(ZERUZ_FX_DEFAULT)
#undef ZERUZ_FX_DEFAULT
    rt::Ref<System::String>* texts[] = {&m_sText0, &m_sText1, &m_sText2,  &m_sText3,  &m_sText4,  &m_sText5,  &m_sText6,  &m_sText7,
                                        &m_sText8, &m_sText9, &m_sText10, &m_sText11, &m_sText12, &m_sText13, &m_sText14, &m_sText15};
    // The array of member addresses lets one loop fill the sixteen texts. A text member added
    // later must also be put in the array, or it gets no string here.
    for (rt::Ref<System::String>* text : texts)
        *text = rt::NewString("");
    m_iCount = 8;
    bool* flags[] = {&m_bFlag0,  &m_bFlag1,  &m_bFlag2,  &m_bFlag3,  &m_bFlag4,  &m_bFlag5,  &m_bFlag6,  &m_bFlag7,  &m_bFlag8,
                     &m_bFlag9,  &m_bFlag10, &m_bFlag11, &m_bFlag12, &m_bFlag13, &m_bFlag14, &m_bFlag15, &m_bFlag16, &m_bFlag17,
                     &m_bFlag18, &m_bFlag19, &m_bFlag20, &m_bFlag21, &m_bFlag22, &m_bFlag23, &m_bFlag24};
    // All twenty-five flags start on; the array above has to grow with the members here too.
    for (bool* flag : flags)
        *flag = true;
    m_fModelLight = m_fModelShade = 0.0f;
}

// The last argument is what a slot past 17 gives, and it need not equal the field's default:
// displace speed starts at 65 in a real slot but reads 0 out of range, and light intensity starts
// at 1 but also reads 0.
float RenderFxSettings::GetDisplaceSpeed(uint32_t slot) { return SlotFloat(this, slot, &SlotFields::displaceSpeed, 0.0f); }
// Reads the slot's track offset, which the general name does not tell.
float RenderFxSettings::GetValue(uint32_t slot) { return SlotFloat(this, slot, &SlotFields::trackOffset, 0.0f); }
float RenderFxSettings::GetAux(uint32_t slot) { return SlotFloat(this, slot, &SlotFields::aux, 0.0f); }
float RenderFxSettings::GetLateralOffset(uint32_t slot) { return SlotFloat(this, slot, &SlotFields::lateralOffset, 0.0f); }
float RenderFxSettings::GetSecondaryOffset(uint32_t slot) { return SlotFloat(this, slot, &SlotFields::secondaryOffset, 0.0f); }
float RenderFxSettings::GetNodeOffset(uint32_t slot) { return SlotFloat(this, slot, &SlotFields::nodeOffset, 0.0f); }
// The two scales and the blend fall back to 1 and not 0, so a factor read for a slot that does not
// exist leaves a product unchanged.
float RenderFxSettings::GetAnimScale(uint32_t slot) { return SlotFloat(this, slot, &SlotFields::animScale, 1.0f); }
float RenderFxSettings::GetTrackScale(uint32_t slot) { return SlotFloat(this, slot, &SlotFields::trackScale, 1.0f); }
float RenderFxSettings::GetTrackBlend(uint32_t slot) { return SlotFloat(this, slot, &SlotFields::trackBlend, 1.0f); }
float RenderFxSettings::GetLightIntensity(uint32_t slot) { return SlotFloat(this, slot, &SlotFields::lightIntensity, 0.0f); }

// Does its own range check, since the shared helper handles floats only. Opaque white is both the
// fallback here and the default of the fields.
Z::Color RenderFxSettings::GetLightColor(uint32_t slot)
{
    if (slot >= static_cast<uint32_t>(kSlots))
        return Z::Color(1.0f, 1.0f, 1.0f, 1.0f);
    // The index and the member access bind tighter than ->*, so the row's pointer is fetched first
    // and then applied to this object.
    return this->*kSlotFields[slot].lightColor;
}
}  // namespace Game

void Game::RenderFxSettings::rt_Describe(rt::ClassBuilder<RenderFxSettings>& b)
{
    // The fields go in by hand in the order the header declares them. A new camera field needs its
    // own line here, while the slot fields follow the header's macro.
    b.Ctor<&R::Ctor>()
        .Field("m_iReserved", &R::m_iReserved)
        .Field("m_lookOffset", &R::m_lookOffset)
        .Field("m_cameraOffset", &R::m_cameraOffset)
        .Field("m_eulerOffset", &R::m_eulerOffset)
        .Field("m_rigOffset", &R::m_rigOffset)
        .Field("m_fOrbitYaw", &R::m_fOrbitYaw)
        .Field("m_fOrbitPitch", &R::m_fOrbitPitch)
        .Field("m_fForwardBlend", &R::m_fForwardBlend)
        .Field("m_fUpBlend", &R::m_fUpBlend)
        .Field("m_fLateralRange", &R::m_fLateralRange)
        .Field("m_fHeightRange", &R::m_fHeightRange)
        .Field("m_fLateralFollow", &R::m_fLateralFollow)
        .Field("m_fHeightFollow", &R::m_fHeightFollow)
        .Field("m_fFollowStiffness", &R::m_fFollowStiffness)
        .Field("m_fLateralDelay", &R::m_fLateralDelay)
        .Field("m_fPitchFromDrive", &R::m_fPitchFromDrive)
        .Field("m_hPitchCurve", &R::m_hPitchCurve)
        .Field("m_fPitchFromHeight", &R::m_fPitchFromHeight)
        .Field("m_fPitchStiffness", &R::m_fPitchStiffness)
        .Field("m_fYawFromDrive", &R::m_fYawFromDrive)
        .Field("m_hYawCurve", &R::m_hYawCurve)
        .Field("m_fYawFromLateral", &R::m_fYawFromLateral)
        .Field("m_fYawStiffness", &R::m_fYawStiffness)
        .Field("m_fRollFromDrive", &R::m_fRollFromDrive)
        .Field("m_hRollCurve", &R::m_hRollCurve)
        .Field("m_fRollFromLateral", &R::m_fRollFromLateral)
        .Field("m_fRollStiffness", &R::m_fRollStiffness)
        .Field("m_fOrbitFromDrive", &R::m_fOrbitFromDrive)
        .Field("m_hOrbitCurve", &R::m_hOrbitCurve)
        .Field("m_fOrbitFromLateral", &R::m_fOrbitFromLateral)
        .Field("m_fOrbitStiffness", &R::m_fOrbitStiffness)
        .Field("m_hRaiseCurve", &R::m_hRaiseCurve)
        .Field("m_fRaise", &R::m_fRaise)
        .Field("m_fRaiseStiffness", &R::m_fRaiseStiffness)
        .Field("m_hDistanceCurve", &R::m_hDistanceCurve)
        .Field("m_fDistanceFromLateral", &R::m_fDistanceFromLateral)
        .Field("m_hHeightDistanceCurve", &R::m_hHeightDistanceCurve)
        .Field("m_fDistanceFromHeight", &R::m_fDistanceFromHeight)
        .Field("m_hDistanceScaleCurve", &R::m_hDistanceScaleCurve)
        .Field("m_fDistanceStiffness", &R::m_fDistanceStiffness)
        .Field("m_fNoiseAmplitudeX", &R::m_fNoiseAmplitudeX)
        .Field("m_fNoiseAmplitudeY", &R::m_fNoiseAmplitudeY)
        .Field("m_fNoiseAmplitudeZ", &R::m_fNoiseAmplitudeZ)
        .Field("m_fNoiseIntensity", &R::m_fNoiseIntensity)
        .Field("m_noiseLinear", &R::m_noiseLinear)
        .Field("m_f2DValue", &R::m_f2DValue)
        .Field("m_iReservedB", &R::m_iReservedB)
        .Field("m_fRideScale", &R::m_fRideScale)
        .Field("m_fRideMultiplierA", &R::m_fRideMultiplierA)
        .Field("m_fRideMultiplierB", &R::m_fRideMultiplierB)
        .Field("m_fRideMultiplierC", &R::m_fRideMultiplierC);
// By the time #name makes the text, the slot number has already been pasted on, so the registered
// name is the full one, such as "m_fTrackBlend12".
#define ZERUZ_FX_FIELD(name, type, value) b.Field(#name, &R::name);
    // Registers in the order of the macro's list, so the fields of slot 11 come between those of
    // slots 5 and 6.
    ZERUZ_FX_ALL_SLOTS(ZERUZ_FX_FIELD)
#undef ZERUZ_FX_FIELD
    b.Field("m_level2DRecord", &R::m_level2DRecord)
        .Field("m_sText0", &R::m_sText0).Field("m_sText1", &R::m_sText1).Field("m_sText2", &R::m_sText2).Field("m_sText3", &R::m_sText3)
        .Field("m_sText4", &R::m_sText4).Field("m_sText5", &R::m_sText5).Field("m_sText6", &R::m_sText6).Field("m_sText7", &R::m_sText7)
        .Field("m_sText8", &R::m_sText8).Field("m_sText9", &R::m_sText9).Field("m_sText10", &R::m_sText10).Field("m_sText11", &R::m_sText11)
        .Field("m_sText12", &R::m_sText12).Field("m_sText13", &R::m_sText13).Field("m_sText14", &R::m_sText14).Field("m_sText15", &R::m_sText15)
        .Field("m_iCount", &R::m_iCount)
        .Field("m_bFlag0", &R::m_bFlag0).Field("m_bFlag1", &R::m_bFlag1).Field("m_bFlag2", &R::m_bFlag2).Field("m_bFlag3", &R::m_bFlag3)
        .Field("m_bFlag4", &R::m_bFlag4).Field("m_bFlag5", &R::m_bFlag5).Field("m_bFlag6", &R::m_bFlag6).Field("m_bFlag7", &R::m_bFlag7)
        .Field("m_bFlag8", &R::m_bFlag8).Field("m_bFlag9", &R::m_bFlag9).Field("m_bFlag10", &R::m_bFlag10).Field("m_bFlag11", &R::m_bFlag11)
        .Field("m_bFlag12", &R::m_bFlag12).Field("m_bFlag13", &R::m_bFlag13).Field("m_bFlag14", &R::m_bFlag14).Field("m_bFlag15", &R::m_bFlag15)
        .Field("m_bFlag16", &R::m_bFlag16).Field("m_bFlag17", &R::m_bFlag17).Field("m_bFlag18", &R::m_bFlag18).Field("m_bFlag19", &R::m_bFlag19)
        .Field("m_bFlag20", &R::m_bFlag20).Field("m_bFlag21", &R::m_bFlag21).Field("m_bFlag22", &R::m_bFlag22).Field("m_bFlag23", &R::m_bFlag23)
        .Field("m_bFlag24", &R::m_bFlag24)
        .Field("m_fModelLight", &R::m_fModelLight)
        .Field("m_fModelShade", &R::m_fModelShade)
        .Method<&R::GetDisplaceSpeed>("GetDisplaceSpeed")
        .Method<&R::GetValue>("GetValue")
        .Method<&R::GetAux>("GetAux")
        .Method<&R::GetLateralOffset>("GetLateralOffset")
        .Method<&R::GetSecondaryOffset>("GetSecondaryOffset")
        .Method<&R::GetNodeOffset>("GetNodeOffset")
        .Method<&R::GetAnimScale>("GetAnimScale")
        .Method<&R::GetTrackScale>("GetTrackScale")
        .Method<&R::GetTrackBlend>("GetTrackBlend")
        .Method<&R::GetLightIntensity>("GetLightIntensity")
        .Method<&R::GetLightColor>("GetLightColor");
}

ZERUZ_REGISTER(Game::RenderFxSettings)
