/*
 * Supplies the comparison and copy helpers for level data, and the start values, copying,
 * comparison and runtime description of the parameter records that use them. Each record follows
 * one pattern: Ctor creates the strings, curves and lists it owns, CopyFrom duplicates curves but
 * shares strings and engine objects, and Equals stops at the first difference. How strict a
 * comparison is varies by record, as some floats must match exactly and others only within a
 * tolerance. ActionLink goes further than holding data, since it also asks the session whether its
 * action is done.
 */
#include "game/levelobjects/LevelEventParams.h"

#include <cmath>

#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/services/ObjectFactory.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace LevelData
{
// The bound itself is excluded, so a difference of exactly kTolerance counts as a change. NaN is
// near nothing, itself included, so a record holding one in a field compared this way is not even
// equal to its own copy. Nearness doesn't carry over either: a can be near b and b near c while a
// and c are too far apart.
bool Near(float a, float b)
{
    return std::fabs(a - b) < kTolerance;
}

// Each axis is tested by itself, not the distance between the points. Offsets of 0.9 of the
// tolerance on all three axes pass, though the points are then about 1.56 tolerances apart.
bool Near(const Z::Vector3& a, const Z::Vector3& b)
{
    return Near(a.x, b.x) && Near(a.y, b.y) && Near(a.z, b.z);
}

// Works per axis like the three-component form; one axis out of tolerance is enough to make the
// vectors differ.
bool Near(const Z::Vector2& a, const Z::Vector2& b)
{
    return Near(a.x, b.x) && Near(a.y, b.y);
}

// Leaves the decision to the engine's own equality operator instead of comparing the two pointers
// here, so its idea of equal objects holds for all level data.
bool SameObject(Z::Object* a, Z::Object* b)
{
    return Z::Object::op_Equality(a, b);
}

// Compares by content, so two separate string objects with the same characters are equal.
bool SameText(System::String* a, System::String* b)
{
    // With at least one side null, the pointer comparison is true only if both are. This also
    // keeps the call below from running on a null string. Null and an empty string therefore
    // differ.
    if (a == nullptr || b == nullptr)
        return a == b;
    return a->Equals(b);
}

// Uses the factory's curve comparison, so what counts as the same curve is decided there and not
// by Near.
bool SameCurve(Ref<Z::AnimationCurve> a, Ref<Z::AnimationCurve> b)
{
    return ObjectFactory::CurvesEqual(a, b);
}

// Never returns null: a missing source gives an empty curve, so a copied record has a curve to
// work on even where its source had none. The new curve is built from the source's keys alone.
Ref<Z::AnimationCurve> CopyCurve(Ref<Z::AnimationCurve> other)
{
    return other != nullptr ? rt::New<Z::AnimationCurve>(other->get_keys()) : rt::New<Z::AnimationCurve>();
}
}  // namespace LevelData

using namespace LevelData;

// The player index starts at -1, as 0 would already be a usable index. Fields not set here, such
// as the three vectors and the mode, stay as rt::New leaves them.
void TransformCueParams::Ctor()
{
    m_iStyle = 1;
    m_iInterpolation = 1;
    m_hCurve = rt::New<Z::AnimationCurve>();
    m_iPlayer = -1;
    m_sName = rt::NewString("");
}

// The target is an engine object and stays shared, so a copied cue acts on the same object as its
// source until it is given another.
void TransformCueParams::CopyFrom(Ref<TransformCueParams> o)
{
    m_vFirst = o->m_vFirst;
    m_vSecond = o->m_vSecond;
    m_vThird = o->m_vThird;
    m_iStyle = o->m_iStyle;
    m_iInterpolation = o->m_iInterpolation;
    // Replaces the curve object made by Ctor; a reference to the earlier one no longer belongs to
    // this record.
    m_hCurve = CopyCurve(o->m_hCurve);
    m_iValueA = o->m_iValueA;
    m_iValueB = o->m_iValueB;
    m_bFlagA = o->m_bFlagA;
    m_bFlagB = o->m_bFlagB;
    m_fValue = o->m_fValue;
    m_iMode = o->m_iMode;
    m_iPlayer = o->m_iPlayer;
    m_hTarget = o->m_hTarget;
    m_sName = o->m_sName;
}

// The style, mode and player have to match exactly; a tolerance is applied to the vectors and
// m_fValue alone.
bool TransformCueParams::Equals(Ref<TransformCueParams> o)
{
    // The ints and flags first, the curve last.
    return m_iStyle == o->m_iStyle && m_iInterpolation == o->m_iInterpolation && m_iValueA == o->m_iValueA && m_iValueB == o->m_iValueB &&
           m_bFlagA == o->m_bFlagA && m_bFlagB == o->m_bFlagB && Near(m_vFirst, o->m_vFirst) && Near(m_vSecond, o->m_vSecond) &&
           Near(m_vThird, o->m_vThird) && Near(m_fValue, o->m_fValue) && m_iMode == o->m_iMode && m_iPlayer == o->m_iPlayer &&
           SameObject(m_hTarget.Get(), o->m_hTarget.Get()) && SameText(m_sName.Get(), o->m_sName.Get()) && SameCurve(m_hCurve, o->m_hCurve);
}

// Two of the three frame counts start at 20, while m_iFramesA is left alone. m_bEnabled isn't set
// here either; the event constructor switches it on for kind 13.
void TimedActionParams::Ctor()
{
    m_iFramesB = 20;
    m_iFramesC = 20;
    m_iPromptId = -1;
}

// The record holds numbers, flags and one vector and no references, so after the assignments the
// two records share nothing.
void TimedActionParams::CopyFrom(Ref<TimedActionParams> o)
{
    m_bEnabled = o->m_bEnabled;
    m_iPromptParam = o->m_iPromptParam;
    m_bAltLead = o->m_bAltLead;
    m_iFramesA = o->m_iFramesA;
    m_iFramesB = o->m_iFramesB;
    m_iFramesC = o->m_iFramesC;
    m_iPromptId = o->m_iPromptId;
    m_iValueA = o->m_iValueA;
    m_iValueB = o->m_iValueB;
    m_bFlagA = o->m_bFlagA;
    m_bFlagB = o->m_bFlagB;
    m_vPrompt = o->m_vPrompt;
    m_bPromptFlag = o->m_bPromptFlag;
    m_iValue = o->m_iValue;
}

// Compares m_bEnabled like any other field, and doesn't skip the rest when both actions are
// disabled.
bool TimedActionParams::Equals(Ref<TimedActionParams> o)
{
    // The prompt vector compares exactly.
    return m_bEnabled == o->m_bEnabled && m_iPromptParam == o->m_iPromptParam && m_bAltLead == o->m_bAltLead && m_iFramesA == o->m_iFramesA &&
           m_iFramesB == o->m_iFramesB && m_iFramesC == o->m_iFramesC && m_iPromptId == o->m_iPromptId && m_iValueA == o->m_iValueA &&
           m_iValueB == o->m_iValueB && m_bFlagA == o->m_bFlagA && m_bFlagB == o->m_bFlagB && m_vPrompt.x == o->m_vPrompt.x &&
           m_vPrompt.y == o->m_vPrompt.y && m_bPromptFlag == o->m_bPromptFlag && m_iValue == o->m_iValue;
}

// The strings, curves and lists all exist after this, so code filling in a cue can add names or
// keys at once. The ids and counts set to -1 differ from the other ints, which are not touched.
void SessionCueParams::Ctor()
{
    m_iId = -1;
    m_sText = rt::NewString("");
    m_iFrames = -1;
    m_iValueD = -1;
    m_sNameA = rt::NewString("");
    m_sNameB = rt::NewString("");
    m_hCurveA = rt::New<Z::AnimationCurve>();
    m_sNameC = rt::NewString("");
    m_hCurveB = rt::New<Z::AnimationCurve>();
    m_aInts = rt::New<List<int32_t>>();
    m_aNames = rt::New<List<Ref<System::String>>>();
}

// The strings can be shared because a System::String doesn't change once made; giving one cue a
// new text replaces its reference and leaves the other cue alone.
void SessionCueParams::CopyFrom(Ref<SessionCueParams> o)
{
    m_iId = o->m_iId;
    m_sText = o->m_sText;
    m_iFrames = o->m_iFrames;
    m_iValueA = o->m_iValueA;
    m_iValueB = o->m_iValueB;
    m_bFlag = o->m_bFlag;
    m_vValue = o->m_vValue;
    m_iValueC = o->m_iValueC;
    m_iValueD = o->m_iValueD;
    m_iValueE = o->m_iValueE;
    m_hObject = o->m_hObject;
    m_sNameA = o->m_sNameA;
    m_sNameB = o->m_sNameB;
    // Curves can be edited in place, unlike strings, so each cue needs its own.
    m_hCurveA = CopyCurve(o->m_hCurveA);
    m_sNameC = o->m_sNameC;
    m_hCurveB = CopyCurve(o->m_hCurveB);
    m_aInts = CopyList(o->m_aInts);
    m_aNames = CopyList(o->m_aNames);
}

// The names in the list are compared by content with SameText; comparing references would report a
// difference between cues loaded separately with identical names.
bool SessionCueParams::Equals(Ref<SessionCueParams> o)
{
    return m_iId == o->m_iId && SameText(m_sText.Get(), o->m_sText.Get()) && m_iFrames == o->m_iFrames && m_iValueA == o->m_iValueA &&
           m_iValueB == o->m_iValueB && m_bFlag == o->m_bFlag && Near(m_vValue, o->m_vValue) && m_iValueC == o->m_iValueC &&
           m_iValueD == o->m_iValueD && m_iValueE == o->m_iValueE && SameObject(m_hObject.Get(), o->m_hObject.Get()) &&
           SameText(m_sNameA.Get(), o->m_sNameA.Get()) && SameText(m_sNameB.Get(), o->m_sNameB.Get()) && SameCurve(m_hCurveA, o->m_hCurveA) &&
           SameText(m_sNameC.Get(), o->m_sNameC.Get()) && SameCurve(m_hCurveB, o->m_hCurveB) &&
           SameList(m_aInts.Get(), o->m_aInts.Get(), [](int32_t a, int32_t b) { return a == b; }) &&
           SameList(m_aNames.Get(), o->m_aNames.Get(), [](Ref<System::String> a, Ref<System::String> b) { return SameText(a.Get(), b.Get()); });
}

// Several factors start at 1.0 and not at zero. The two path curves are created empty, so a path
// without keys is an empty curve and not a null one.
void Level2DSpawnParams::Ctor()
{
    m_iLeaveFrames = -1;
    m_hPathCurveX = rt::New<Z::AnimationCurve>();
    m_fPathFrequency = 1.0f;
    m_hPathCurveY = rt::New<Z::AnimationCurve>();
    m_fKindParamA = 1.0f;
    m_iKindParamB = 8;
    m_fKindParamC = 0.5f;
    m_fKindParamD = 500.0f;
    m_fSpeedFactor = 1.0f;
}

// Position and velocity are ints and copy without rounding; the two path curves are the only parts
// that need duplicating.
void Level2DSpawnParams::CopyFrom(Ref<Level2DSpawnParams> o)
{
    m_iKind = o->m_iKind;
    m_bLeave = o->m_bLeave;
    m_iLeaveFrames = o->m_iLeaveFrames;
    m_fRotation = o->m_fRotation;
    m_iPositionX = o->m_iPositionX;
    m_iPositionY = o->m_iPositionY;
    m_iVelocityX = o->m_iVelocityX;
    m_iVelocityY = o->m_iVelocityY;
    m_hPathCurveX = CopyCurve(o->m_hPathCurveX);
    m_fPathFrequency = o->m_fPathFrequency;
    m_hPathCurveY = CopyCurve(o->m_hPathCurveY);
    m_fKindParamA = o->m_fKindParamA;
    m_iKindParamB = o->m_iKindParamB;
    m_fKindParamC = o->m_fKindParamC;
    m_fKindParamD = o->m_fKindParamD;
    m_fSpeedFactor = o->m_fSpeedFactor;
    m_bFlag = o->m_bFlag;
}

// Because the other floats are compared with ==, a speed factor or path frequency that was
// recalculated and differs in its last bit makes the spawns unequal. Copies made by CopyFrom pass,
// since they take the value unchanged, unless it is NaN.
bool Level2DSpawnParams::Equals(Ref<Level2DSpawnParams> o)
{
    // Only the rotation and the third kind parameter are tolerant.
    return m_iKind == o->m_iKind && m_bLeave == o->m_bLeave && m_iLeaveFrames == o->m_iLeaveFrames && Near(m_fRotation, o->m_fRotation) &&
           m_iPositionX == o->m_iPositionX && m_iPositionY == o->m_iPositionY && m_iVelocityX == o->m_iVelocityX &&
           m_iVelocityY == o->m_iVelocityY && SameCurve(m_hPathCurveX, o->m_hPathCurveX) && m_fPathFrequency == o->m_fPathFrequency &&
           SameCurve(m_hPathCurveY, o->m_hPathCurveY) && m_fKindParamA == o->m_fKindParamA && m_iKindParamB == o->m_iKindParamB &&
           Near(m_fKindParamC, o->m_fKindParamC) && m_fKindParamD == o->m_fKindParamD && m_fSpeedFactor == o->m_fSpeedFactor &&
           m_bFlag == o->m_bFlag;
}

// The mesh list is created empty; the object and the base mesh are not set and have to be supplied
// by whoever fills the record.
void MeshSequenceParams::Ctor()
{
    m_iFrames = -1;
    m_aMeshes = rt::New<List<Ref<Z::Object>>>();
}

// The object and base mesh are assigned as references: the copy names the same meshes and doesn't
// duplicate any mesh data.
void MeshSequenceParams::CopyFrom(Ref<MeshSequenceParams> o)
{
    m_hObject = o->m_hObject;
    m_iFrames = o->m_iFrames;
    m_hBaseMesh = o->m_hBaseMesh;
    m_aMeshes = CopyList(o->m_aMeshes);
}

// Meshes are compared with SameObject, so two different mesh objects are not matched up by their
// geometry.
bool MeshSequenceParams::Equals(Ref<MeshSequenceParams> o)
{
    return SameObject(m_hObject.Get(), o->m_hObject.Get()) && m_iFrames == o->m_iFrames && SameObject(m_hBaseMesh.Get(), o->m_hBaseMesh.Get()) &&
           SameList(m_aMeshes.Get(), o->m_aMeshes.Get(), [](Ref<Z::Object> a, Ref<Z::Object> b) { return SameObject(a.Get(), b.Get()); });
}

// An action id of -1 means that no action is linked, which IsSatisfied treats as a condition
// already met. A new link therefore holds nothing back.
void ActionLink::Ctor()
{
    m_iActionId = -1;
    m_aListA = rt::New<List<int32_t>>();
    m_aListB = rt::New<List<int32_t>>();
    m_aListC = rt::New<List<int32_t>>();
    m_aListD = rt::New<List<int32_t>>();
}

// Takes the enabled flag and the action id. The four lists stay as they are in this record, and
// Equals leaves them out too, so a copy compares equal to its source whatever the lists contain.
void ActionLink::CopyFrom(Ref<ActionLink> o)
{
    m_bEnabled = o->m_bEnabled;
    m_iActionId = o->m_iActionId;
}

// Two unlinked records, both with id -1, are still unequal if their enabled flags differ.
bool ActionLink::Equals(Ref<ActionLink> o)
{
    return m_bEnabled == o->m_bEnabled && m_iActionId == o->m_iActionId;
}

// Keeps the link pointing at its action when that action's id changes: a link to 3 becomes 8 on
// RenameAction(3, 8), and a link to 5 is untouched. Two ids can't be swapped with two direct
// calls, because after 3 to 8 the call 8 to 3 also catches the links just changed; a swap has to
// go through an unused id. Passing -1 as the old id would link records that had no action.
void ActionLink::RenameAction(int32_t from, int32_t to)
{
    if (m_iActionId == from)
        m_iActionId = to;
}

// Answers from the session each time and stores nothing, so the result can change between calls.
// m_bEnabled isn't looked at here, so a caller for whom it matters has to test it as well.
bool ActionLink::IsSatisfied(Ref<GameSessionState> session)
{
    // Tested before the session, so an unlinked record is satisfied even when there is no session.
    // With an id such as 5 and a null session the answer is false.
    if (m_iActionId == -1)
        return true;
    // Only while the session opens its level's cues and the action stands
    // completed, not merely once completed.
    return session != nullptr && session->IsActionDone(m_iActionId, true);
}

// Volume and pitch start at 1.0, since a volume of zero would describe a silent cue. The upper end
// of the pitch range starts at the same 1.0 as the fixed pitch.
void SoundCueParams::Ctor()
{
    m_fVolume = 1.0f;
    m_fPitch = 1.0f;
    m_fPitchMax = 1.0f;
}

// Both the fixed pitch and the random range are copied whatever m_bRandomPitch says, so switching
// the flag on the copy later finds the source's values.
void SoundCueParams::CopyFrom(Ref<SoundCueParams> o)
{
    m_fVolume = o->m_fVolume;
    m_fPitch = o->m_fPitch;
    m_bRandomPitch = o->m_bRandomPitch;
    m_fPitchMin = o->m_fPitchMin;
    m_fPitchMax = o->m_fPitchMax;
    m_iFadeInFrames = o->m_iFadeInFrames;
    m_iFadeOutFrames = o->m_iFadeOutFrames;
    m_iLengthFrames = o->m_iLengthFrames;
    m_iMaxDistance = o->m_iMaxDistance;
    m_vOffset = o->m_vOffset;
}

// The pitch range counts even when random pitch is off: two cues that differ only in an unused
// range are unequal. Frame counts and the distance are ints and must match exactly.
bool SoundCueParams::Equals(Ref<SoundCueParams> o)
{
    return Near(m_fVolume, o->m_fVolume) && Near(m_fPitch, o->m_fPitch) && m_bRandomPitch == o->m_bRandomPitch && Near(m_fPitchMin, o->m_fPitchMin) &&
           Near(m_fPitchMax, o->m_fPitchMax) && m_iFadeInFrames == o->m_iFadeInFrames && m_iFadeOutFrames == o->m_iFadeOutFrames &&
           m_iLengthFrames == o->m_iLengthFrames && m_iMaxDistance == o->m_iMaxDistance && Near(m_vOffset, o->m_vOffset);
}

// Writes every field of the record, unlike the Ctor methods here that set a few, so it also suits
// a record that has been in use and holds old values.
void VectorKeyRecord::Reset()
{
    m_iA = m_iB = m_iD = 0;
    m_vA = m_vB = m_vC = Z::Vector3();
    // The one number that doesn't go back to zero, which is why it stands apart from the ints
    // above.
    m_iC = 1;
    m_hObject = nullptr;
    m_bA = m_bB = false;
}

// The object reference is shared with the source; the numbers, vectors and flags are independent
// after the copy.
void VectorKeyRecord::CopyFrom(Ref<VectorKeyRecord> o)
{
    m_iA = o->m_iA;
    m_vA = o->m_vA;
    m_vB = o->m_vB;
    m_vC = o->m_vC;
    m_iB = o->m_iB;
    m_iC = o->m_iC;
    m_hObject = o->m_hObject;
    m_bA = o->m_bA;
    m_bB = o->m_bB;
    m_iD = o->m_iD;
}

// Both strings start as objects, so Equals on a new record compares them by content and not as
// nulls.
void NamedValueRecord::Ctor()
{
    m_iA = -1;
    m_sA = rt::NewString("");
    m_sB = rt::NewString("");
}

// Nothing here needs duplicating: the two strings are shared, and the rest are plain values.
void NamedValueRecord::CopyFrom(Ref<NamedValueRecord> o)
{
    m_iA = o->m_iA;
    m_bA = o->m_bA;
    m_bB = o->m_bB;
    m_fA = o->m_fA;
    m_sA = o->m_sA;
    m_fB = o->m_fB;
    m_sB = o->m_sB;
    m_fC = o->m_fC;
    m_vA = o->m_vA;
    m_iB = o->m_iB;
}

// The three floats and the vector are compared within the tolerance, the ints and flags exactly,
// and the strings by content, so separately loaded records can match.
bool NamedValueRecord::Equals(Ref<NamedValueRecord> o)
{
    return m_iA == o->m_iA && m_bA == o->m_bA && m_bB == o->m_bB && Near(m_fA, o->m_fA) && SameText(m_sA.Get(), o->m_sA.Get()) &&
           Near(m_fB, o->m_fB) && SameText(m_sB.Get(), o->m_sB.Get()) && Near(m_fC, o->m_fC) && Near(m_vA, o->m_vA) && m_iB == o->m_iB;
}

// Sets the int and the two strings; the float and the flag that are also described for this type
// are left as rt::New provides them.
void TextPairRecord::Ctor()
{
    m_iA = -1;
    m_sA = rt::NewString("");
    m_sB = rt::NewString("");
}
// Two ints make up the whole record, so a new setting has to be added here, in Equals and in the
// description below.
void HudSettingsParams::CopyFrom(Ref<HudSettingsParams> o)
{
    m_iItemKind = o->m_iItemKind;
    m_iFrames = o->m_iFrames;
}

// Both fields are ints, so no tolerance is involved.
bool HudSettingsParams::Equals(Ref<HudSettingsParams> o)
{
    return m_iItemKind == o->m_iItemKind && m_iFrames == o->m_iFrames;
}
}  // namespace Game

// Takes the field's name from the member itself, so the two can't drift apart, and a misspelt
// member fails to compile. It is undefined again after the last description, which keeps it local
// to this block.
#define ZERUZ_LEVEL_FIELD(Type, name) .Field(#name, &Type::name)

// Ctor is passed without a cast because the type has just one. Adding an overload would make
// &T::Ctor ambiguous, and both would then need a cast, as in LevelEvent's description.
void Game::TransformCueParams::rt_Describe(rt::ClassBuilder<TransformCueParams>& b)
{
    using T = TransformCueParams;
    b.Ctor<&T::Ctor>().Flags(rt::kClassSerializable) ZERUZ_LEVEL_FIELD(T, m_vFirst) ZERUZ_LEVEL_FIELD(T, m_vSecond) ZERUZ_LEVEL_FIELD(T, m_vThird)
        ZERUZ_LEVEL_FIELD(T, m_iStyle) ZERUZ_LEVEL_FIELD(T, m_iInterpolation) ZERUZ_LEVEL_FIELD(T, m_hCurve) ZERUZ_LEVEL_FIELD(T, m_iValueA)
            ZERUZ_LEVEL_FIELD(T, m_iValueB) ZERUZ_LEVEL_FIELD(T, m_bFlagA) ZERUZ_LEVEL_FIELD(T, m_bFlagB) ZERUZ_LEVEL_FIELD(T, m_fValue)
                ZERUZ_LEVEL_FIELD(T, m_iMode) ZERUZ_LEVEL_FIELD(T, m_iPlayer) ZERUZ_LEVEL_FIELD(T, m_hTarget) ZERUZ_LEVEL_FIELD(T, m_sName);
}

void Game::TimedActionParams::rt_Describe(rt::ClassBuilder<TimedActionParams>& b)
{
    using T = TimedActionParams;
    b.Ctor<&T::Ctor>().Flags(rt::kClassSerializable) ZERUZ_LEVEL_FIELD(T, m_bEnabled) ZERUZ_LEVEL_FIELD(T, m_iPromptParam)
        ZERUZ_LEVEL_FIELD(T, m_bAltLead) ZERUZ_LEVEL_FIELD(T, m_iFramesA) ZERUZ_LEVEL_FIELD(T, m_iFramesB) ZERUZ_LEVEL_FIELD(T, m_iFramesC)
            ZERUZ_LEVEL_FIELD(T, m_iPromptId) ZERUZ_LEVEL_FIELD(T, m_iValueA) ZERUZ_LEVEL_FIELD(T, m_iValueB) ZERUZ_LEVEL_FIELD(T, m_bFlagA)
                ZERUZ_LEVEL_FIELD(T, m_bFlagB) ZERUZ_LEVEL_FIELD(T, m_vPrompt) ZERUZ_LEVEL_FIELD(T, m_bPromptFlag) ZERUZ_LEVEL_FIELD(T, m_iValue);
}

void Game::SessionCueParams::rt_Describe(rt::ClassBuilder<SessionCueParams>& b)
{
    using T = SessionCueParams;
    b.Ctor<&T::Ctor>().Flags(rt::kClassSerializable) ZERUZ_LEVEL_FIELD(T, m_iId) ZERUZ_LEVEL_FIELD(T, m_sText) ZERUZ_LEVEL_FIELD(T, m_iFrames)
        ZERUZ_LEVEL_FIELD(T, m_iValueA) ZERUZ_LEVEL_FIELD(T, m_iValueB) ZERUZ_LEVEL_FIELD(T, m_bFlag) ZERUZ_LEVEL_FIELD(T, m_vValue)
            ZERUZ_LEVEL_FIELD(T, m_iValueC) ZERUZ_LEVEL_FIELD(T, m_iValueD) ZERUZ_LEVEL_FIELD(T, m_iValueE) ZERUZ_LEVEL_FIELD(T, m_hObject)
                ZERUZ_LEVEL_FIELD(T, m_sNameA) ZERUZ_LEVEL_FIELD(T, m_sNameB) ZERUZ_LEVEL_FIELD(T, m_hCurveA) ZERUZ_LEVEL_FIELD(T, m_sNameC)
                    ZERUZ_LEVEL_FIELD(T, m_hCurveB) ZERUZ_LEVEL_FIELD(T, m_aInts) ZERUZ_LEVEL_FIELD(T, m_aNames);
}

void Game::Level2DSpawnParams::rt_Describe(rt::ClassBuilder<Level2DSpawnParams>& b)
{
    using T = Level2DSpawnParams;
    b.Ctor<&T::Ctor>().Flags(rt::kClassSerializable) ZERUZ_LEVEL_FIELD(T, m_iKind) ZERUZ_LEVEL_FIELD(T, m_bLeave) ZERUZ_LEVEL_FIELD(T, m_iLeaveFrames)
        ZERUZ_LEVEL_FIELD(T, m_fRotation) ZERUZ_LEVEL_FIELD(T, m_iPositionX) ZERUZ_LEVEL_FIELD(T, m_iPositionY) ZERUZ_LEVEL_FIELD(T, m_iVelocityX)
            ZERUZ_LEVEL_FIELD(T, m_iVelocityY) ZERUZ_LEVEL_FIELD(T, m_hPathCurveX) ZERUZ_LEVEL_FIELD(T, m_fPathFrequency)
                ZERUZ_LEVEL_FIELD(T, m_hPathCurveY) ZERUZ_LEVEL_FIELD(T, m_fKindParamA) ZERUZ_LEVEL_FIELD(T, m_iKindParamB)
                    ZERUZ_LEVEL_FIELD(T, m_fKindParamC) ZERUZ_LEVEL_FIELD(T, m_fKindParamD) ZERUZ_LEVEL_FIELD(T, m_fSpeedFactor)
                        ZERUZ_LEVEL_FIELD(T, m_bFlag);
}

void Game::MeshSequenceParams::rt_Describe(rt::ClassBuilder<MeshSequenceParams>& b)
{
    using T = MeshSequenceParams;
    b.Ctor<&T::Ctor>().Flags(rt::kClassSerializable) ZERUZ_LEVEL_FIELD(T, m_hObject) ZERUZ_LEVEL_FIELD(T, m_iFrames)
        ZERUZ_LEVEL_FIELD(T, m_hBaseMesh) ZERUZ_LEVEL_FIELD(T, m_aMeshes);
}

// The four lists are described along with the flag and the id, although CopyFrom and Equals deal
// with the last two only.
void Game::ActionLink::rt_Describe(rt::ClassBuilder<ActionLink>& b)
{
    using T = ActionLink;
    b.Ctor<&T::Ctor>().Flags(rt::kClassSerializable) ZERUZ_LEVEL_FIELD(T, m_bEnabled) ZERUZ_LEVEL_FIELD(T, m_iActionId) ZERUZ_LEVEL_FIELD(T, m_aListA)
        ZERUZ_LEVEL_FIELD(T, m_aListB) ZERUZ_LEVEL_FIELD(T, m_aListC) ZERUZ_LEVEL_FIELD(T, m_aListD);
}

void Game::SoundCueParams::rt_Describe(rt::ClassBuilder<SoundCueParams>& b)
{
    using T = SoundCueParams;
    b.Ctor<&T::Ctor>().Flags(rt::kClassSerializable) ZERUZ_LEVEL_FIELD(T, m_fVolume) ZERUZ_LEVEL_FIELD(T, m_fPitch) ZERUZ_LEVEL_FIELD(T, m_bRandomPitch)
        ZERUZ_LEVEL_FIELD(T, m_fPitchMin) ZERUZ_LEVEL_FIELD(T, m_fPitchMax) ZERUZ_LEVEL_FIELD(T, m_iFadeInFrames) ZERUZ_LEVEL_FIELD(T, m_iFadeOutFrames)
            ZERUZ_LEVEL_FIELD(T, m_iLengthFrames) ZERUZ_LEVEL_FIELD(T, m_iMaxDistance) ZERUZ_LEVEL_FIELD(T, m_vOffset);
}

void Game::VectorKeyRecord::rt_Describe(rt::ClassBuilder<VectorKeyRecord>& b)
{
    using T = VectorKeyRecord;
    b.Ctor<&T::Ctor>().Flags(rt::kClassSerializable) ZERUZ_LEVEL_FIELD(T, m_iA) ZERUZ_LEVEL_FIELD(T, m_vA) ZERUZ_LEVEL_FIELD(T, m_vB)
        ZERUZ_LEVEL_FIELD(T, m_vC) ZERUZ_LEVEL_FIELD(T, m_iB) ZERUZ_LEVEL_FIELD(T, m_iC) ZERUZ_LEVEL_FIELD(T, m_hObject) ZERUZ_LEVEL_FIELD(T, m_bA)
            ZERUZ_LEVEL_FIELD(T, m_bB) ZERUZ_LEVEL_FIELD(T, m_iD);
}

void Game::NamedValueRecord::rt_Describe(rt::ClassBuilder<NamedValueRecord>& b)
{
    using T = NamedValueRecord;
    b.Ctor<&T::Ctor>().Flags(rt::kClassSerializable) ZERUZ_LEVEL_FIELD(T, m_iA) ZERUZ_LEVEL_FIELD(T, m_bA) ZERUZ_LEVEL_FIELD(T, m_bB)
        ZERUZ_LEVEL_FIELD(T, m_fA) ZERUZ_LEVEL_FIELD(T, m_sA) ZERUZ_LEVEL_FIELD(T, m_fB) ZERUZ_LEVEL_FIELD(T, m_sB) ZERUZ_LEVEL_FIELD(T, m_fC)
            ZERUZ_LEVEL_FIELD(T, m_vA) ZERUZ_LEVEL_FIELD(T, m_iB);
}

void Game::TextPairRecord::rt_Describe(rt::ClassBuilder<TextPairRecord>& b)
{
    using T = TextPairRecord;
    b.Ctor<&T::Ctor>().Flags(rt::kClassSerializable) ZERUZ_LEVEL_FIELD(T, m_iA) ZERUZ_LEVEL_FIELD(T, m_sA) ZERUZ_LEVEL_FIELD(T, m_sB)
        ZERUZ_LEVEL_FIELD(T, m_fA) ZERUZ_LEVEL_FIELD(T, m_bA);
}

void Game::HudSettingsParams::rt_Describe(rt::ClassBuilder<HudSettingsParams>& b)
{
    using T = HudSettingsParams;
    b.Ctor<&T::Ctor>().Flags(rt::kClassSerializable) ZERUZ_LEVEL_FIELD(T, m_iItemKind) ZERUZ_LEVEL_FIELD(T, m_iFrames);
}

#undef ZERUZ_LEVEL_FIELD

// One line for each type described above. CameraKeySetup, which an event also holds, is not among
// them.
ZERUZ_REGISTER(Game::TransformCueParams)
ZERUZ_REGISTER(Game::TimedActionParams)
ZERUZ_REGISTER(Game::SessionCueParams)
ZERUZ_REGISTER(Game::Level2DSpawnParams)
ZERUZ_REGISTER(Game::MeshSequenceParams)
ZERUZ_REGISTER(Game::ActionLink)
ZERUZ_REGISTER(Game::SoundCueParams)
ZERUZ_REGISTER(Game::VectorKeyRecord)
ZERUZ_REGISTER(Game::NamedValueRecord)
ZERUZ_REGISTER(Game::TextPairRecord)
ZERUZ_REGISTER(Game::HudSettingsParams)
