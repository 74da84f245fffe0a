/*
 * Gives small records and components their starting values and describes them to the runtime. Each
 * Ctor below fills its object's fields, making fresh curves, lists and strings where the fields
 * hold references, and the matching rt_Describe names that Ctor and the fields. Two types stand
 * apart: CameraRigSettings has no values to set, and TextShapingPair takes its values from its
 * maker. The two curve helpers at the top are shared by the constructors that hold curves. No
 * object made here is kept or shared between two owners.
 */
#include "game/actors/FieldDefaults.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// Makes a new curve on every call, with no keys passed in. Returning one shared curve instead
// would let an edit to one component's field show up in another's.
FieldCurve FieldDefaultsEmptyCurve()
{
    return rt::New<Z::AnimationCurve>();
}
// Returns an array whose slots all hold a curve of their own, so code that indexes it finds an
// object in each. A count of 3 gives three separate curves in slots 0 to 2; a count of 0 gives an
// empty array.
Ref<rt::Array<FieldCurve>> FieldDefaultsEmptyCurves(int32_t count)
{
    Ref<rt::Array<FieldCurve>> curves = rt::NewArray<FieldCurve>(count);
    for (int32_t i = 0; i < count; ++i)
        (*curves)[i] = FieldDefaultsEmptyCurve();
    return curves;
}
using ObjectList = List<Ref<Z::GameObject>>;
}  // namespace

void CameraRigTint::Ctor()
{
    // The full and faded colours have the same red, green and blue and differ only in alpha, 1.0
    // against 0.4. A change of hue has to be made on both lines to keep them matched.
    m_cColour = Z::Color(0.506f, 0.929f, 0.612f, 1.0f);
    m_cFadedColour = Z::Color(0.506f, 0.929f, 0.612f, 0.4f);
    m_fDuration = 1.0f;
    m_hTargets = rt::New<ObjectList>();
}

void CameraRigColour::Ctor()
{
    m_cColour = Z::Color(0.392f, 0.816f, 1.0f, 1.0f);
    m_fDuration = 2.0f;
    // The curve starts without keys, so the shape of the pulse has to come from scene data or from
    // whoever uses the component.
    m_hCurve = FieldDefaultsEmptyCurve();
    // Each new component gets its own settings object, so the field refers to something even
    // before any data is loaded into it.
    m_hSettings = rt::New<CameraRigSettings>();
}

void NamedListsComponent::Ctor()
{
    m_hFirstName = rt::NewString("Primary");
    m_hSecondName = rt::NewString("Secondary");
    m_hObjects = rt::New<ObjectList>();
}

void LookupRecord::Ctor()
{
    // The argument is capacity, not content: the table starts with no entries and has room for 8
    // before it may need to grow. A ninth entry is still accepted.
    m_hTable = rt::New<System::Collections::Generic::Dictionary<int32_t, Ref<System::Object>>>(kInitialRoom);
}

void CameraRigLists::Ctor()
{
    // Two separate lists, so an object added to one does not appear in the other.
    m_hFirst = rt::New<ObjectList>();
    m_hSecond = rt::New<ObjectList>();
}

void PickupPlacement::Ctor()
{
    // This is the same 55 that DistanceComponent starts with, but the two are independent
    // literals; changing one leaves the other as it was.
    m_fDistance = 55.0f;
    m_vOffset = Z::Vector3(0.0f, 0.0f, 0.0f);
    // The near and far offsets differ from the zero base offset only along z, by 0.8 and 1.2.
    m_vNearOffset = Z::Vector3(0.0f, 0.0f, 0.8f);
    m_vFarOffset = Z::Vector3(0.0f, 0.0f, 1.2f);
}

void NamedRunnerRecord::Ctor()
{
    m_hName = rt::NewString("");
}

void TriggerParameters::Ctor()
{
    m_hName = rt::NewString("");
    m_vTiming = Z::Vector2(2.0f, 0.4f);
}

void ActorCurveRecordA::Ctor()
{
    // One sixtieth of a second as a float, so 60 steps cover one second.
    m_fStep = 0.016666668f;
    // The length is fixed here at 6, and the header's note on the field repeats it. Code that
    // indexes the array depends on that length, so change them together.
    m_hCurves = FieldDefaultsEmptyCurves(6);
    m_bEnabled = true;
    m_hValues = rt::New<List<float>>();
}

void ActorCurveRecordB::Ctor()
{
    m_fStep = 0.016666668f;
    // One curve more than ActorCurveRecordA has, so the last valid index is 6 here and 5 there.
    // The two records are unrelated types and neither inherits from the other.
    m_hCurves = FieldDefaultsEmptyCurves(7);
}

// Has no defaults to fall back on: both values come from the caller and are stored as given, with
// no range check or reordering.
void TextShapingPair::Ctor(int32_t first, int32_t second)
{
    m_iFirst = first;
    m_iSecond = second;
}

void RangeComponent::Ctor()
{
    // The range is symmetric about zero. LimitComponent starts with the same bounds but keeps its
    // own copy of them.
    m_fMin = -5.0f;
    m_fMax = 5.0f;
    m_hFirstName = rt::NewString("");
    m_hSecondName = rt::NewString("");
}

void SpawnListComponent::Ctor()
{
    m_hPrefabs = rt::New<ObjectList>();
    m_vDelay = Z::Vector2(2.0f, 8.0f);
    m_fSpread = 10.0f;
    m_iSpreadCount = 40;
    m_iLimit = 60;
    // Active and free objects need two distinct lists; if both fields referred to one list, moving
    // an object from one to the other would have no effect.
    m_hActive = rt::New<ObjectList>();
    m_hFree = rt::New<ObjectList>();
}

void ColourCurveComponent::Ctor()
{
    m_hCurves = FieldDefaultsEmptyCurves(3);
    m_vScale = Z::Vector2(1.0f, 1.2f);
    m_vFade = Z::Vector2(0.25f, 0.5f);
    // Opaque white, which leaves a colour unchanged when the two are multiplied.
    m_cColour = Z::Color(1.0f, 1.0f, 1.0f, 1.0f);
    m_hColourCurve = FieldDefaultsEmptyCurve();
    m_vSize = Z::Vector2(16.0f, 32.0f);
    m_vTiling = Z::Vector2(1.0f, 1.0f);
    m_vRange = Z::Vector2(100.0f, 150.0f);
    m_vExtent = Z::Vector3(2.0f, 2.0f, 2.0f);
    m_hObjects = rt::New<ObjectList>();
}

void SwitchComponent::Ctor()
{
    m_bOn = true;
    // Two equal pairs: x and z are 0.75, y and w are 0.5.
    m_vTimes = Z::Vector4(0.75f, 0.5f, 0.75f, 0.5f);
    m_fDuration = 2.0f;
}

void WeightComponent::Ctor()
{
    m_fWeight = 0.5f;
}

void CountComponent::Ctor()
{
    m_iCount = 5;
    m_vFirst = Z::Vector2(120.0f, 0.2f);
    m_iSecondCount = 3;
    m_vSecond = Z::Vector2(90.0f, 0.05f);
    m_fWeight = 0.5f;
    // Five curves, so valid indices run from 0 to 4.
    m_hCurves = FieldDefaultsEmptyCurves(5);
}

void DistanceComponent::Ctor()
{
    m_fDistance = 55.0f;
}

void LimitComponent::Ctor()
{
    m_fMin = -5.0f;
    m_fMax = 5.0f;
}

void SmallCountComponent::Ctor()
{
    m_fValue = 6.0f;
    m_iValueCount = 40;
    m_iCount = 16;
}
// Most curves start without keys, but three start flat: m_hFlatCurve, m_hSecondFlatCurve and the
// first of m_hGroupCurves. The flat curve runs from value 1 at time 0 to value 1 at time 1, so
// sampling it at 0.25 gives 1. Used as a multiplier it therefore changes nothing. Each call of the
// lambda makes a new curve, so the three can be edited separately.
void CurveSetComponent::Ctor()
{
    // A flat curve holds 1 over the unit range.
    auto flat = [] { return Z::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 1.0f); };
    m_fFirstScale = 6.0f;
    m_hFirstCurve = FieldDefaultsEmptyCurve();
    m_fSecondScale = 3.5f;
    m_hSecondCurve = FieldDefaultsEmptyCurve();
    m_fThirdScale = 3.0f;
    m_hThirdCurve = FieldDefaultsEmptyCurve();
    m_vRange = Z::Vector2(1.0f, 0.5f);
    m_hRangeCurves = FieldDefaultsEmptyCurves(2);
    m_fFourthScale = 2.0f;
    m_hFourthCurve = FieldDefaultsEmptyCurve();
    m_hFlatCurve = flat();
    m_hFifthCurve = FieldDefaultsEmptyCurve();
    m_hMiddleCurves = FieldDefaultsEmptyCurves(3);
    m_fWeight = 1.0f;
    m_hWeightCurve = FieldDefaultsEmptyCurve();
    m_hSecondFlatCurve = flat();
    // The array has to be made before its first slot is replaced with a flat curve. Making it
    // afterwards would discard the flat curve and leave all five without keys.
    m_hGroupCurves = FieldDefaultsEmptyCurves(5);
    (*m_hGroupCurves)[0] = flat();
    m_hLastCurve = FieldDefaultsEmptyCurve();
    m_hTailCurves = FieldDefaultsEmptyCurves(3);
}
}  // namespace Game

// Each entry pairs a name with a member pointer. The compiler checks the pointer but not the text,
// so renaming a member means changing the string by hand as well. These definitions sit outside
// the namespace, which is why the types are written with Game:: in front.
void Game::CameraRigTint::rt_Describe(rt::ClassBuilder<CameraRigTint>& b)
{
    b.Ctor<&CameraRigTint::Ctor>()
        .Field("m_cColour", &CameraRigTint::m_cColour)
        .Field("m_cFadedColour", &CameraRigTint::m_cFadedColour)
        .Field("m_fDuration", &CameraRigTint::m_fDuration)
        .Field("m_hTargets", &CameraRigTint::m_hTargets);
}
ZERUZ_REGISTER(Game::CameraRigTint)

void Game::CameraRigSettings::rt_Describe(rt::ClassBuilder<CameraRigSettings>& b)
{
    // There is no constructor or field to list, so the serializable flag is all this description
    // carries.
    b.Flags(rt::kClassSerializable);
}
ZERUZ_REGISTER(Game::CameraRigSettings)

void Game::CameraRigColour::rt_Describe(rt::ClassBuilder<CameraRigColour>& b)
{
    b.Ctor<&CameraRigColour::Ctor>()
        .Field("m_cColour", &CameraRigColour::m_cColour)
        .Field("m_fDuration", &CameraRigColour::m_fDuration)
        .Field("m_hCurve", &CameraRigColour::m_hCurve)
        .Field("m_hSettings", &CameraRigColour::m_hSettings);
}
ZERUZ_REGISTER(Game::CameraRigColour)

void Game::NamedListsComponent::rt_Describe(rt::ClassBuilder<NamedListsComponent>& b)
{
    b.Ctor<&NamedListsComponent::Ctor>()
        .Field("m_hFirstName", &NamedListsComponent::m_hFirstName)
        .Field("m_hSecondName", &NamedListsComponent::m_hSecondName)
        .Field("m_hObjects", &NamedListsComponent::m_hObjects);
}
ZERUZ_REGISTER(Game::NamedListsComponent)

void Game::LookupRecord::rt_Describe(rt::ClassBuilder<LookupRecord>& b)
{
    b.Ctor<&LookupRecord::Ctor>();
}
ZERUZ_REGISTER(Game::LookupRecord)

void Game::CameraRigLists::rt_Describe(rt::ClassBuilder<CameraRigLists>& b)
{
    b.Ctor<&CameraRigLists::Ctor>()
        .Field("m_hFirst", &CameraRigLists::m_hFirst)
        .Field("m_hSecond", &CameraRigLists::m_hSecond);
}
ZERUZ_REGISTER(Game::CameraRigLists)

void Game::PickupPlacement::rt_Describe(rt::ClassBuilder<PickupPlacement>& b)
{
    b.Ctor<&PickupPlacement::Ctor>()
        .Field("m_fDistance", &PickupPlacement::m_fDistance)
        .Field("m_vOffset", &PickupPlacement::m_vOffset)
        .Field("m_vNearOffset", &PickupPlacement::m_vNearOffset)
        .Field("m_vFarOffset", &PickupPlacement::m_vFarOffset);
}
ZERUZ_REGISTER(Game::PickupPlacement)

void Game::NamedRunnerRecord::rt_Describe(rt::ClassBuilder<NamedRunnerRecord>& b)
{
    b.Ctor<&NamedRunnerRecord::Ctor>()
        .Field("m_hName", &NamedRunnerRecord::m_hName);
}
ZERUZ_REGISTER(Game::NamedRunnerRecord)

void Game::TriggerParameters::rt_Describe(rt::ClassBuilder<TriggerParameters>& b)
{
    b.Ctor<&TriggerParameters::Ctor>()
        .Field("m_hName", &TriggerParameters::m_hName)
        .Field("m_vTiming", &TriggerParameters::m_vTiming);
}
ZERUZ_REGISTER(Game::TriggerParameters)

void Game::ActorCurveRecordA::rt_Describe(rt::ClassBuilder<ActorCurveRecordA>& b)
{
    // ActorCurveRecordB describes its own m_fStep and m_hCurves separately, so a field changed in
    // one record does not carry over to the other.
    b.Ctor<&ActorCurveRecordA::Ctor>()
        .Field("m_fStep", &ActorCurveRecordA::m_fStep)
        .Field("m_hCurves", &ActorCurveRecordA::m_hCurves)
        .Field("m_bEnabled", &ActorCurveRecordA::m_bEnabled)
        .Field("m_hValues", &ActorCurveRecordA::m_hValues);
}
ZERUZ_REGISTER(Game::ActorCurveRecordA)

void Game::ActorCurveRecordB::rt_Describe(rt::ClassBuilder<ActorCurveRecordB>& b)
{
    b.Ctor<&ActorCurveRecordB::Ctor>()
        .Field("m_fStep", &ActorCurveRecordB::m_fStep)
        .Field("m_hCurves", &ActorCurveRecordB::m_hCurves);
}
ZERUZ_REGISTER(Game::ActorCurveRecordB)

void Game::TextShapingPair::rt_Describe(rt::ClassBuilder<TextShapingPair>& b)
{
    // No constructor is named here, unlike for the other types with a Ctor, because this one needs
    // two arguments that only the maker of a pair can supply.
    b.Field("m_iFirst", &TextShapingPair::m_iFirst)
        .Field("m_iSecond", &TextShapingPair::m_iSecond);
}
ZERUZ_REGISTER(Game::TextShapingPair)

void Game::RangeComponent::rt_Describe(rt::ClassBuilder<RangeComponent>& b)
{
    b.Ctor<&RangeComponent::Ctor>()
        .Field("m_fMin", &RangeComponent::m_fMin)
        .Field("m_fMax", &RangeComponent::m_fMax)
        .Field("m_hFirstName", &RangeComponent::m_hFirstName)
        .Field("m_hSecondName", &RangeComponent::m_hSecondName);
}
ZERUZ_REGISTER(Game::RangeComponent)

void Game::SpawnListComponent::rt_Describe(rt::ClassBuilder<SpawnListComponent>& b)
{
    b.Ctor<&SpawnListComponent::Ctor>()
        .Field("m_hPrefabs", &SpawnListComponent::m_hPrefabs)
        .Field("m_vDelay", &SpawnListComponent::m_vDelay)
        .Field("m_fSpread", &SpawnListComponent::m_fSpread)
        .Field("m_iSpreadCount", &SpawnListComponent::m_iSpreadCount)
        .Field("m_iLimit", &SpawnListComponent::m_iLimit)
        .Field("m_hActive", &SpawnListComponent::m_hActive)
        .Field("m_hFree", &SpawnListComponent::m_hFree);
}
ZERUZ_REGISTER(Game::SpawnListComponent)

void Game::ColourCurveComponent::rt_Describe(rt::ClassBuilder<ColourCurveComponent>& b)
{
    b.Ctor<&ColourCurveComponent::Ctor>()
        .Field("m_hCurves", &ColourCurveComponent::m_hCurves)
        .Field("m_vScale", &ColourCurveComponent::m_vScale)
        .Field("m_vFade", &ColourCurveComponent::m_vFade)
        .Field("m_cColour", &ColourCurveComponent::m_cColour)
        .Field("m_hColourCurve", &ColourCurveComponent::m_hColourCurve)
        .Field("m_vSize", &ColourCurveComponent::m_vSize)
        .Field("m_vTiling", &ColourCurveComponent::m_vTiling)
        .Field("m_vRange", &ColourCurveComponent::m_vRange)
        .Field("m_vExtent", &ColourCurveComponent::m_vExtent)
        .Field("m_hObjects", &ColourCurveComponent::m_hObjects);
}
ZERUZ_REGISTER(Game::ColourCurveComponent)

void Game::SwitchComponent::rt_Describe(rt::ClassBuilder<SwitchComponent>& b)
{
    b.Ctor<&SwitchComponent::Ctor>()
        .Field("m_bOn", &SwitchComponent::m_bOn)
        .Field("m_vTimes", &SwitchComponent::m_vTimes)
        .Field("m_fDuration", &SwitchComponent::m_fDuration);
}
ZERUZ_REGISTER(Game::SwitchComponent)

void Game::WeightComponent::rt_Describe(rt::ClassBuilder<WeightComponent>& b)
{
    b.Ctor<&WeightComponent::Ctor>()
        .Field("m_fWeight", &WeightComponent::m_fWeight);
}
ZERUZ_REGISTER(Game::WeightComponent)

void Game::CountComponent::rt_Describe(rt::ClassBuilder<CountComponent>& b)
{
    b.Ctor<&CountComponent::Ctor>()
        .Field("m_iCount", &CountComponent::m_iCount)
        .Field("m_vFirst", &CountComponent::m_vFirst)
        .Field("m_iSecondCount", &CountComponent::m_iSecondCount)
        .Field("m_vSecond", &CountComponent::m_vSecond)
        .Field("m_fWeight", &CountComponent::m_fWeight)
        .Field("m_hCurves", &CountComponent::m_hCurves);
}
ZERUZ_REGISTER(Game::CountComponent)

void Game::DistanceComponent::rt_Describe(rt::ClassBuilder<DistanceComponent>& b)
{
    b.Ctor<&DistanceComponent::Ctor>()
        .Field("m_fDistance", &DistanceComponent::m_fDistance);
}
ZERUZ_REGISTER(Game::DistanceComponent)

void Game::LimitComponent::rt_Describe(rt::ClassBuilder<LimitComponent>& b)
{
    b.Ctor<&LimitComponent::Ctor>()
        .Field("m_fMin", &LimitComponent::m_fMin)
        .Field("m_fMax", &LimitComponent::m_fMax);
}
ZERUZ_REGISTER(Game::LimitComponent)

void Game::SmallCountComponent::rt_Describe(rt::ClassBuilder<SmallCountComponent>& b)
{
    b.Ctor<&SmallCountComponent::Ctor>()
        .Field("m_fValue", &SmallCountComponent::m_fValue)
        .Field("m_iValueCount", &SmallCountComponent::m_iValueCount)
        .Field("m_iCount", &SmallCountComponent::m_iCount);
}
ZERUZ_REGISTER(Game::SmallCountComponent)

void Game::CurveSetComponent::rt_Describe(rt::ClassBuilder<CurveSetComponent>& b)
{
    // Lists all nineteen members in the order the header declares them, which is also the order in
    // which Ctor sets them. Keeping the three in step makes a forgotten field easy to spot.
    b.Ctor<&CurveSetComponent::Ctor>()
        .Field("m_fFirstScale", &CurveSetComponent::m_fFirstScale)
        .Field("m_hFirstCurve", &CurveSetComponent::m_hFirstCurve)
        .Field("m_fSecondScale", &CurveSetComponent::m_fSecondScale)
        .Field("m_hSecondCurve", &CurveSetComponent::m_hSecondCurve)
        .Field("m_fThirdScale", &CurveSetComponent::m_fThirdScale)
        .Field("m_hThirdCurve", &CurveSetComponent::m_hThirdCurve)
        .Field("m_vRange", &CurveSetComponent::m_vRange)
        .Field("m_hRangeCurves", &CurveSetComponent::m_hRangeCurves)
        .Field("m_fFourthScale", &CurveSetComponent::m_fFourthScale)
        .Field("m_hFourthCurve", &CurveSetComponent::m_hFourthCurve)
        .Field("m_hFlatCurve", &CurveSetComponent::m_hFlatCurve)
        .Field("m_hFifthCurve", &CurveSetComponent::m_hFifthCurve)
        .Field("m_hMiddleCurves", &CurveSetComponent::m_hMiddleCurves)
        .Field("m_fWeight", &CurveSetComponent::m_fWeight)
        .Field("m_hWeightCurve", &CurveSetComponent::m_hWeightCurve)
        .Field("m_hSecondFlatCurve", &CurveSetComponent::m_hSecondFlatCurve)
        .Field("m_hGroupCurves", &CurveSetComponent::m_hGroupCurves)
        .Field("m_hLastCurve", &CurveSetComponent::m_hLastCurve)
        .Field("m_hTailCurves", &CurveSetComponent::m_hTailCurves);
}
ZERUZ_REGISTER(Game::CurveSetComponent)
