/*
 * Builds, copies and compares a level event and the small records it owns, and describes their
 * fields to the runtime. The constructor makes the sub-records and lists first; then SlotsOf
 * decides how many parameter slots the kind gets, and a few kinds receive other start values.
 * CopyFrom and Equals hand each sub-record to its own method of the same name, so both rely on
 * those sub-records existing. Curves are duplicated on a copy, while strings and engine objects
 * stay shared with the source. A field added to a type here has to go into its copy, comparison
 * and description alike.
 */
#include "game/levelobjects/LevelEvent.h"

namespace Game
{
namespace Z = ZeruzEngine;
using namespace LevelData;

// The position in the table is the kind number, so entries can't be reordered: index 9 is "Slot
// curve" and 35 is "HUD item". Too many names fail to compile, but too few would leave null
// pointers at the end. Unlike GetPriority, the table has no range check of its own, so a kind must
// be tested against kKinds before it is used as an index.
const char* const LevelEvent::kKindNames[kKinds] = {
    "None",         "Trigger prop", "Action",     "Event trigger", "Slot flag",    "Hold",         "Boost",      "Slot pulse",
    "Track pose",   "Slot curve",   "Caption",    "Session cue",   "Slot state",   "Cue",          "Checkpoint", "Attachment",
    "Trigger",      "Time warp",    "Ramp",       "Effect",        "Camera offset", "Sound",       "Overlay",    "Timed flag",
    "Marker",       "Track object", "Slot flag B", "Camera shake", "2D spawn",     "Screen cue",   "HUD value",  "Mixer",
    "Player anim",  "Mesh sequence", "Pair",      "HUD item",      "Player move",  "Spare",
};

// Both texts start as string objects rather than null, because SameText treats null and an empty
// string as different.
void LevelEventText::Ctor()
{
    m_iValue = -1;
    m_sTextA = rt::NewString("");
    m_sTextB = rt::NewString("");
}

// The curve is made here so that a new entry has one to add keys to; the fields not named keep
// what rt::New gives them.
void LevelEventCurve::Ctor()
{
    m_iC = -1;
    m_hCurve = rt::New<Z::AnimationCurve>();
}

// Sets just the fields with a start value of their own; m_bEnabled is not among them, so a new
// style is not switched on here.
void EventStyleParams::Ctor()
{
    m_vC = Z::Vector2(2.0f, 2.0f);
    m_vD = Z::Vector2(2.0f, 0.5f);
    m_sText = rt::NewString("");
    m_iA = 600;
    m_fA = 1.0f;
    m_iB = 56;
    m_fB = 0.05f;
    m_iC = 1;
    m_fD = 1.0f;
    m_fE = 0.6f;
    m_fF = 1.2f;
    m_fG = 6.0f;
}

// Plain assignment is enough because the style owns no curve or list. The text and m_hObject are
// references, so both styles point at the same string and object afterwards.
void EventStyleParams::CopyFrom(Ref<EventStyleParams> o)
{
    m_bEnabled = o->m_bEnabled;
    m_vA = o->m_vA;
    m_vB = o->m_vB;
    m_vC = o->m_vC;
    m_vD = o->m_vD;
    m_sText = o->m_sText;
    m_iA = o->m_iA;
    m_hObject = o->m_hObject;
    m_fA = o->m_fA;
    m_iB = o->m_iB;
    m_fB = o->m_fB;
    m_fC = o->m_fC;
    m_iC = o->m_iC;
    m_iD = o->m_iD;
    m_fD = o->m_fD;
    m_fE = o->m_fE;
    m_fF = o->m_fF;
    m_fG = o->m_fG;
    m_fH = o->m_fH;
}

// Floats and vectors match within the tolerance, ints and the flag exactly, and the text by
// content. A disabled style is still compared in full, so two disabled styles with different
// values are not equal.
bool EventStyleParams::Equals(Ref<EventStyleParams> o)
{
    return m_bEnabled == o->m_bEnabled && Near(m_vA, o->m_vA) && Near(m_vB, o->m_vB) && Near(m_vC, o->m_vC) && Near(m_vD, o->m_vD) &&
           SameText(m_sText.Get(), o->m_sText.Get()) && m_iA == o->m_iA && SameObject(m_hObject.Get(), o->m_hObject.Get()) &&
           Near(m_fA, o->m_fA) && m_iB == o->m_iB && Near(m_fB, o->m_fB) && Near(m_fC, o->m_fC) && m_iC == o->m_iC && m_iD == o->m_iD &&
           Near(m_fD, o->m_fD) && Near(m_fE, o->m_fE) && Near(m_fF, o->m_fF) && Near(m_fG, o->m_fG) && Near(m_fH, o->m_fH);
}

// The three curves are created empty, which spares users of a new motion a null test before they
// add keys.
void EventMotionParams::Ctor()
{
    m_iA = -1;
    m_iB = -1;
    m_iC = 80;
    m_iD = 30;
    m_iE = 30;
    m_fD = 1.0f;
    m_hCurveA = rt::New<Z::AnimationCurve>();
    m_hCurveB = rt::New<Z::AnimationCurve>();
    m_hCurveC = rt::New<Z::AnimationCurve>();
    m_bA = true;
}

// Each curve is rebuilt from the source's keys instead of being assigned. With a shared reference,
// editing the copy's motion would also change the event it was copied from.
void EventMotionParams::CopyFrom(Ref<EventMotionParams> o)
{
    m_bEnabled = o->m_bEnabled;
    m_iA = o->m_iA;
    m_iB = o->m_iB;
    m_iC = o->m_iC;
    m_vA = o->m_vA;
    m_vB = o->m_vB;
    m_iD = o->m_iD;
    m_vC = o->m_vC;
    m_vD = o->m_vD;
    m_iE = o->m_iE;
    m_fA = o->m_fA;
    m_fB = o->m_fB;
    m_fC = o->m_fC;
    m_fD = o->m_fD;
    m_hCurveA = CopyCurve(o->m_hCurveA);
    m_hCurveB = CopyCurve(o->m_hCurveB);
    m_hCurveC = CopyCurve(o->m_hCurveC);
    m_bA = o->m_bA;
    m_bB = o->m_bB;
    m_fE = o->m_fE;
    m_fF = o->m_fF;
    m_fG = o->m_fG;
}

// The && chain stops at the first difference, so the curves are reached only when the ints,
// vectors and floats before them agree.
bool EventMotionParams::Equals(Ref<EventMotionParams> o)
{
    return m_bEnabled == o->m_bEnabled && m_iA == o->m_iA && m_iB == o->m_iB && m_iC == o->m_iC && Near(m_vA, o->m_vA) && Near(m_vB, o->m_vB) &&
           m_iD == o->m_iD && Near(m_vC, o->m_vC) && Near(m_vD, o->m_vD) && m_iE == o->m_iE && Near(m_fA, o->m_fA) && Near(m_fB, o->m_fB) &&
           Near(m_fC, o->m_fC) && Near(m_fD, o->m_fD) && SameCurve(m_hCurveA, o->m_hCurveA) && SameCurve(m_hCurveB, o->m_hCurveB) &&
           SameCurve(m_hCurveC, o->m_hCurveC) && m_bA == o->m_bA && m_bB == o->m_bB && Near(m_fE, o->m_fE) && Near(m_fF, o->m_fF) &&
           Near(m_fG, o->m_fG);
}

// Every sub-record and list is created whatever the kind, since CopyFrom and Equals call into them
// all without a null test. Calling this on an event already in use replaces those objects, and the
// old contents go with them.
void LevelEvent::Ctor()
{
    m_iId = -1;
    m_hTransformCue = rt::New<TransformCueParams>();
    m_hTimedAction = rt::New<TimedActionParams>();
    m_hSessionCue = rt::New<SessionCueParams>();
    m_hCurveCue = rt::New<Level2DSpawnParams>();
    m_hStyle = rt::New<EventStyleParams>();
    m_hMotion = rt::New<EventMotionParams>();
    m_hMeshSequence = rt::New<MeshSequenceParams>();
    m_hActionLink = rt::New<ActionLink>();
    m_hCurve = rt::New<Z::AnimationCurve>();
    m_aParams = rt::New<List<Ref<LevelEventParam>>>();
    m_aTexts = rt::New<List<Ref<LevelEventText>>>();
    m_aCurves = rt::New<List<Ref<LevelEventCurve>>>();
    m_aInts = rt::New<List<int32_t>>();
    m_hSoundCue = rt::New<SoundCueParams>();
    m_hCameraSetup = rt::New<CameraKeySetup>();
    m_hHudSettings = rt::New<HudSettingsParams>();
    m_aTags = rt::New<List<Ref<LevelEventTag>>>();
}

// Gives the starting count only: the list can grow later, and CopyFrom takes over the source's
// real number of slots. The highest index a kind can use at first is one less than the result, so
// kind 15 has slots 0 to 4.
int32_t LevelEvent::SlotsOf(int32_t kind)
{
    switch (kind)
    {
    case 15:
        return 5;
    case 1: case 16: case 22: case 30: case 34: case 36:
        return 4;
    case 2: case 3: case 12: case 13: case 14: case 18: case 23:
        return 3;
    case 4: case 7: case 9: case 10: case 17: case 19: case 20: case 32:
        return 2;
    case 5: case 6: case 11: case 21: case 24: case 25: case 26: case 27: case 29: case 31: case 33:
        return 1;
    // Kinds 0, 8, 28, 35 and 37 end here, as does any number outside the table. Such an event
    // starts with an empty list, so Param(0) has no entry to return.
    default:
        return 0;
    }
}

// For example, kind 19 gives an event with two slots, the first holding -1, while kind 8 gives one
// with no slots at all.
void LevelEvent::Ctor(int32_t id, int32_t kind, int32_t frame, int32_t value)
{
    // Has to come first: it creates m_aParams, which the loop below fills, and m_hTimedAction,
    // which kind 13 changes. It also sets the id to -1, so the real id must be stored after it.
    Ctor();
    m_iId = id;
    m_iKind = kind;
    m_iFrame = frame;
    m_iValue = value;
    // Each slot is an object of its own; adding one object several times would make a write to one
    // slot show in the others.
    for (int32_t i = SlotsOf(kind); i > 0; --i)
        m_aParams->Add(rt::New<LevelEventParam>());
    // Three kinds need -1 in a slot from the start. The index used must be below SlotsOf for that
    // kind: kind 3 has three slots, so index 1 exists, and kinds 13 and 19 have three and two, so
    // index 0 does. Lowering a count in SlotsOf means checking these lines too.
    if (kind == 3)
        Param(1)->m_iValue = -1;
    else if (kind == 13)
    {
        // Kind 13 is the one kind whose timed action is switched on at construction; for the
        // others the flag is left alone.
        m_hTimedAction->m_bEnabled = true;
        Param(0)->m_iValue = -1;
    }
    else if (kind == 19)
        Param(0)->m_iValue = -1;
}

// Makes this event a copy of another, id included, so a caller that wants a separate event has to
// give it a new id afterwards. The source must be a different, non-null event, because this
// event's lists are cleared before the source's lists are read.
void LevelEvent::CopyFrom(Ref<LevelEvent> o)
{
    m_iId = o->m_iId;
    m_iKind = o->m_iKind;
    m_iFrame = o->m_iFrame;
    m_iValue = o->m_iValue;
    // The sub-records are filled in place, so a reference someone holds to this event's style or
    // motion stays valid and sees the new values.
    m_hTransformCue->CopyFrom(o->m_hTransformCue);
    m_hTimedAction->CopyFrom(o->m_hTimedAction);
    m_hSessionCue->CopyFrom(o->m_hSessionCue);
    m_hCurveCue->CopyFrom(o->m_hCurveCue);
    m_hStyle->CopyFrom(o->m_hStyle);
    m_hMotion->CopyFrom(o->m_hMotion);
    m_hMeshSequence->CopyFrom(o->m_hMeshSequence);
    m_hActionLink->CopyFrom(o->m_hActionLink);
    m_hSoundCue->CopyFrom(o->m_hSoundCue);
    m_hCameraSetup->CopyFrom(o->m_hCameraSetup);
    m_hHudSettings->CopyFrom(o->m_hHudSettings);
    // Here the reference itself is replaced: code that kept the former m_hCurve goes on seeing the
    // old curve.
    m_hCurve = CopyCurve(o->m_hCurve);
    // The slots are rebuilt one by one, because adding the source's own entries would leave both
    // events editing the same slot objects. The slot count follows the source even if it differs
    // from SlotsOf for the kind.
    m_aParams->Clear();
    for (int32_t i = 0; i < o->m_aParams->get_Count(); ++i)
    {
        // A raw pointer is enough here, since the source's list keeps the entry alive for the
        // whole pass.
        LevelEventParam* s = o->m_aParams->get_Item(i).Get();
        Ref<LevelEventParam> p = rt::New<LevelEventParam>();
        p->m_iValue = s->m_iValue;
        p->m_bFlag = s->m_bFlag;
        p->m_fValue = s->m_fValue;
        p->m_sName = s->m_sName;
        p->m_vVector = s->m_vVector;
        p->m_hObject = s->m_hObject;
        p->m_hObject2 = s->m_hObject2;
        m_aParams->Add(p);
    }
    m_aTexts->Clear();
    for (int32_t i = 0; i < o->m_aTexts->get_Count(); ++i)
    {
        LevelEventText* s = o->m_aTexts->get_Item(i).Get();
        Ref<LevelEventText> t = rt::New<LevelEventText>();
        t->m_iValue = s->m_iValue;
        t->m_fA = s->m_fA;
        t->m_fB = s->m_fB;
        t->m_sTextA = s->m_sTextA;
        t->m_sTextB = s->m_sTextB;
        m_aTexts->Add(t);
    }
    // These entries need one step more than the slots and texts: besides a new entry, each gets
    // its own curve through CopyCurve. The engine object in m_hObject stays shared.
    m_aCurves->Clear();
    for (int32_t i = 0; i < o->m_aCurves->get_Count(); ++i)
    {
        LevelEventCurve* s = o->m_aCurves->get_Item(i).Get();
        Ref<LevelEventCurve> c = rt::New<LevelEventCurve>();
        c->m_iA = s->m_iA;
        c->m_iB = s->m_iB;
        c->m_iC = s->m_iC;
        c->m_bA = s->m_bA;
        c->m_bB = s->m_bB;
        c->m_hObject = s->m_hObject;
        c->m_hCurve = CopyCurve(s->m_hCurve);
        m_aCurves->Add(c);
    }
    m_aInts = CopyList(o->m_aInts);
    // Tags are added directly and not through AddTag, so the copy has the same entries in the same
    // order, even if an id occurs twice in the source.
    m_aTags->Clear();
    for (int32_t i = 0; i < o->m_aTags->get_Count(); ++i)
        m_aTags->Add(rt::New<LevelEventTag>(o->m_aTags->get_Item(i)->m_iId, o->m_aTags->get_Item(i)->m_bFlag));
    m_bEditorOnly = o->m_bEditorOnly;
    m_bDisabled = o->m_bDisabled;
    m_bFlagC = o->m_bFlagC;
    m_bFlagD = o->m_bFlagD;
    m_bFlagE = o->m_bFlagE;
}

// Compares content and identity together: two events with the same settings but different ids are
// not equal. The cheap tests come first and return early, and the entry-by-entry list comparisons
// are left for last. The other event must not be null.
bool LevelEvent::Equals(Ref<LevelEvent> o)
{
    // Once this test has passed, both events have the same kind, which is why the kind-9 test
    // further down looks at this event's kind alone.
    if (m_iId != o->m_iId || m_iKind != o->m_iKind || m_iFrame != o->m_iFrame || m_iValue != o->m_iValue)
        return false;
    if (!m_hTransformCue->Equals(o->m_hTransformCue) || !m_hTimedAction->Equals(o->m_hTimedAction) || !m_hSessionCue->Equals(o->m_hSessionCue) ||
        !m_hCurveCue->Equals(o->m_hCurveCue) || !m_hStyle->Equals(o->m_hStyle) || !m_hMotion->Equals(o->m_hMotion) ||
        !m_hMeshSequence->Equals(o->m_hMeshSequence) || !m_hActionLink->Equals(o->m_hActionLink) || !m_hSoundCue->Equals(o->m_hSoundCue) ||
        !m_hCameraSetup->Equals(o->m_hCameraSetup) || !m_hHudSettings->Equals(o->m_hHudSettings))
        return false;
    // Differing lengths are settled here, before any entry is compared. An event with four slots
    // and one with three are unequal even if the first three slots match.
    if (m_aParams->get_Count() != o->m_aParams->get_Count() || m_aTexts->get_Count() != o->m_aTexts->get_Count() ||
        m_aCurves->get_Count() != o->m_aCurves->get_Count() || m_aInts->get_Count() != o->m_aInts->get_Count() ||
        m_aTags->get_Count() != o->m_aTags->get_Count())
        return false;
    if (m_bEditorOnly != o->m_bEditorOnly || m_bDisabled != o->m_bDisabled || m_bFlagC != o->m_bFlagC || m_bFlagD != o->m_bFlagD ||
        m_bFlagE != o->m_bFlagE)
        return false;
    // A kind-9 event's curve is the slot's, rebuilt by the runner.
    if (m_iKind != 9 && !SameCurve(m_hCurve, o->m_hCurve))
        return false;
    // Each lambda defines when two entries of its list match: numbers and flags exactly, floats
    // within the tolerance, strings by content. A new field in an entry type has to be added to
    // its lambda, or a change to it goes unnoticed.
    return SameList(m_aParams.Get(), o->m_aParams.Get(),
                    [](Ref<LevelEventParam> a, Ref<LevelEventParam> b) {
                        return a->m_iValue == b->m_iValue && a->m_bFlag == b->m_bFlag && Near(a->m_fValue, b->m_fValue) &&
                               SameText(a->m_sName.Get(), b->m_sName.Get()) && Near(a->m_vVector, b->m_vVector) &&
                               SameObject(a->m_hObject.Get(), b->m_hObject.Get()) && SameObject(a->m_hObject2.Get(), b->m_hObject2.Get());
                    }) &&
           SameList(m_aTexts.Get(), o->m_aTexts.Get(),
                    [](Ref<LevelEventText> a, Ref<LevelEventText> b) {
                        return a->m_iValue == b->m_iValue && Near(a->m_fA, b->m_fA) && Near(a->m_fB, b->m_fB) &&
                               SameText(a->m_sTextA.Get(), b->m_sTextA.Get()) && SameText(a->m_sTextB.Get(), b->m_sTextB.Get());
                    }) &&
           SameList(m_aCurves.Get(), o->m_aCurves.Get(),
                    [](Ref<LevelEventCurve> a, Ref<LevelEventCurve> b) {
                        return a->m_iA == b->m_iA && a->m_iB == b->m_iB && a->m_iC == b->m_iC && a->m_bA == b->m_bA && a->m_bB == b->m_bB &&
                               SameObject(a->m_hObject.Get(), b->m_hObject.Get()) && SameCurve(a->m_hCurve, b->m_hCurve);
                    }) &&
           SameList(m_aInts.Get(), o->m_aInts.Get(), [](int32_t a, int32_t b) { return a == b; }) &&
           SameList(m_aTags.Get(), o->m_aTags.Get(),
                    [](Ref<LevelEventTag> a, Ref<LevelEventTag> b) { return a->m_iId == b->m_iId && a->m_bFlag == b->m_bFlag; });
}

// Keeps one tag per id, and the first one wins: AddTag(7, true) followed by AddTag(7, false)
// leaves the flag true. To change a flag, remove the tag first or set it on the entry itself.
void LevelEvent::AddTag(int32_t id, bool flag)
{
    if (!HasTag(id))
        m_aTags->Add(rt::New<LevelEventTag>(id, flag));
}

// Matches on the id alone, so a tag whose flag is false still counts as present.
bool LevelEvent::HasTag(int32_t id)
{
    for (int32_t i = 0; i < m_aTags->get_Count(); ++i)
        if (m_aTags->get_Item(i)->m_iId == id)
            return true;
    return false;
}

// An id that isn't in the list leaves the event unchanged.
void LevelEvent::RemoveTag(int32_t id)
{
    for (int32_t i = 0; i < m_aTags->get_Count(); ++i)
        if (m_aTags->get_Item(i)->m_iId == id)
        {
            // Removing shifts the later entries down and shortens the list, so the loop must not
            // go on with the same index. Leaving after the first match is enough as long as tags
            // come in through AddTag.
            m_aTags->RemoveAt(i);
            return;
        }
}
}  // namespace Game

// Expands to one more call on the builder, with the member's own name as the field name: m_iValue
// becomes .Field("m_iValue", &T::m_iValue). Renaming a member therefore also renames the field the
// runtime knows. The uses are chained without separators, so the semicolon belongs after the last
// one only.
#define ZERUZ_LEVEL_FIELD(Type, name) .Field(#name, &Type::name)

void Game::LevelEventParam::rt_Describe(rt::ClassBuilder<LevelEventParam>& b)
{
    using T = LevelEventParam;
    b.Ctor<&T::Ctor>().Flags(rt::kClassSerializable) ZERUZ_LEVEL_FIELD(T, m_iValue) ZERUZ_LEVEL_FIELD(T, m_bFlag) ZERUZ_LEVEL_FIELD(T, m_fValue)
        ZERUZ_LEVEL_FIELD(T, m_sName) ZERUZ_LEVEL_FIELD(T, m_vVector) ZERUZ_LEVEL_FIELD(T, m_hObject) ZERUZ_LEVEL_FIELD(T, m_hObject2);
}

void Game::LevelEventText::rt_Describe(rt::ClassBuilder<LevelEventText>& b)
{
    using T = LevelEventText;
    b.Ctor<&T::Ctor>().Flags(rt::kClassSerializable) ZERUZ_LEVEL_FIELD(T, m_iValue) ZERUZ_LEVEL_FIELD(T, m_fA) ZERUZ_LEVEL_FIELD(T, m_fB)
        ZERUZ_LEVEL_FIELD(T, m_sTextA) ZERUZ_LEVEL_FIELD(T, m_sTextB);
}

void Game::LevelEventCurve::rt_Describe(rt::ClassBuilder<LevelEventCurve>& b)
{
    using T = LevelEventCurve;
    b.Ctor<&T::Ctor>().Flags(rt::kClassSerializable) ZERUZ_LEVEL_FIELD(T, m_iA) ZERUZ_LEVEL_FIELD(T, m_iB) ZERUZ_LEVEL_FIELD(T, m_iC)
        ZERUZ_LEVEL_FIELD(T, m_bA) ZERUZ_LEVEL_FIELD(T, m_bB) ZERUZ_LEVEL_FIELD(T, m_hObject) ZERUZ_LEVEL_FIELD(T, m_hCurve);
}

// Ctor has two overloads here, so each needs a cast to say which one is meant; a bare
// &LevelEventTag::Ctor would be ambiguous. The two-argument form is the one AddTag and CopyFrom
// use to make tags.
void Game::LevelEventTag::rt_Describe(rt::ClassBuilder<LevelEventTag>& b)
{
    b.Ctor<static_cast<void (LevelEventTag::*)()>(&LevelEventTag::Ctor)>()
        .Flags(rt::kClassSerializable)
        .Ctor<static_cast<void (LevelEventTag::*)(int32_t, bool)>(&LevelEventTag::Ctor)>()
        .Field("m_iId", &LevelEventTag::m_iId)
        .Field("m_bFlag", &LevelEventTag::m_bFlag);
}

// Fields are listed in the order of their declaration, which makes a missing one easy to spot
// against the header.
void Game::EventStyleParams::rt_Describe(rt::ClassBuilder<EventStyleParams>& b)
{
    using T = EventStyleParams;
    b.Ctor<&T::Ctor>().Flags(rt::kClassSerializable) ZERUZ_LEVEL_FIELD(T, m_bEnabled) ZERUZ_LEVEL_FIELD(T, m_vA) ZERUZ_LEVEL_FIELD(T, m_vB)
        ZERUZ_LEVEL_FIELD(T, m_vC) ZERUZ_LEVEL_FIELD(T, m_vD) ZERUZ_LEVEL_FIELD(T, m_sText) ZERUZ_LEVEL_FIELD(T, m_iA) ZERUZ_LEVEL_FIELD(T, m_hObject)
            ZERUZ_LEVEL_FIELD(T, m_fA) ZERUZ_LEVEL_FIELD(T, m_iB) ZERUZ_LEVEL_FIELD(T, m_fB) ZERUZ_LEVEL_FIELD(T, m_fC) ZERUZ_LEVEL_FIELD(T, m_iC)
                ZERUZ_LEVEL_FIELD(T, m_iD) ZERUZ_LEVEL_FIELD(T, m_fD) ZERUZ_LEVEL_FIELD(T, m_fE) ZERUZ_LEVEL_FIELD(T, m_fF)
                    ZERUZ_LEVEL_FIELD(T, m_fG) ZERUZ_LEVEL_FIELD(T, m_fH);
}

void Game::EventMotionParams::rt_Describe(rt::ClassBuilder<EventMotionParams>& b)
{
    using T = EventMotionParams;
    b.Ctor<&T::Ctor>().Flags(rt::kClassSerializable) ZERUZ_LEVEL_FIELD(T, m_bEnabled) ZERUZ_LEVEL_FIELD(T, m_iA) ZERUZ_LEVEL_FIELD(T, m_iB)
        ZERUZ_LEVEL_FIELD(T, m_iC) ZERUZ_LEVEL_FIELD(T, m_vA) ZERUZ_LEVEL_FIELD(T, m_vB) ZERUZ_LEVEL_FIELD(T, m_iD) ZERUZ_LEVEL_FIELD(T, m_vC)
            ZERUZ_LEVEL_FIELD(T, m_vD) ZERUZ_LEVEL_FIELD(T, m_iE) ZERUZ_LEVEL_FIELD(T, m_fA) ZERUZ_LEVEL_FIELD(T, m_fB) ZERUZ_LEVEL_FIELD(T, m_fC)
                ZERUZ_LEVEL_FIELD(T, m_fD) ZERUZ_LEVEL_FIELD(T, m_hCurveA) ZERUZ_LEVEL_FIELD(T, m_hCurveB) ZERUZ_LEVEL_FIELD(T, m_hCurveC)
                    ZERUZ_LEVEL_FIELD(T, m_bA) ZERUZ_LEVEL_FIELD(T, m_bB) ZERUZ_LEVEL_FIELD(T, m_fE) ZERUZ_LEVEL_FIELD(T, m_fF)
                        ZERUZ_LEVEL_FIELD(T, m_fG);
}

// Both constructors are described: the empty one and the one taking id, kind, frame and value. The
// sub-records are fields like any other here, and their own contents are described with their own
// types.
void Game::LevelEvent::rt_Describe(rt::ClassBuilder<LevelEvent>& b)
{
    using T = LevelEvent;
    b.Ctor<static_cast<void (T::*)()>(&T::Ctor)>()
        .Flags(rt::kClassSerializable)
        .Ctor<static_cast<void (T::*)(int32_t, int32_t, int32_t, int32_t)>(&T::Ctor)>() ZERUZ_LEVEL_FIELD(T, m_iId) ZERUZ_LEVEL_FIELD(T, m_iKind)
            ZERUZ_LEVEL_FIELD(T, m_iFrame) ZERUZ_LEVEL_FIELD(T, m_iValue) ZERUZ_LEVEL_FIELD(T, m_hTransformCue) ZERUZ_LEVEL_FIELD(T, m_hTimedAction)
                ZERUZ_LEVEL_FIELD(T, m_hSessionCue) ZERUZ_LEVEL_FIELD(T, m_hCurveCue) ZERUZ_LEVEL_FIELD(T, m_hStyle) ZERUZ_LEVEL_FIELD(T, m_hMotion)
                    ZERUZ_LEVEL_FIELD(T, m_hMeshSequence) ZERUZ_LEVEL_FIELD(T, m_hActionLink) ZERUZ_LEVEL_FIELD(T, m_hCurve)
                        ZERUZ_LEVEL_FIELD(T, m_aParams) ZERUZ_LEVEL_FIELD(T, m_aTexts) ZERUZ_LEVEL_FIELD(T, m_aCurves) ZERUZ_LEVEL_FIELD(T, m_aInts)
                            ZERUZ_LEVEL_FIELD(T, m_hSoundCue) ZERUZ_LEVEL_FIELD(T, m_aTags) ZERUZ_LEVEL_FIELD(T, m_bEditorOnly)
                                ZERUZ_LEVEL_FIELD(T, m_bDisabled) ZERUZ_LEVEL_FIELD(T, m_bFlagC) ZERUZ_LEVEL_FIELD(T, m_bFlagD)
                                    ZERUZ_LEVEL_FIELD(T, m_bFlagE) ZERUZ_LEVEL_FIELD(T, m_hCameraSetup)
                                        ZERUZ_LEVEL_FIELD(T, m_hHudSettings);
}

#undef ZERUZ_LEVEL_FIELD

// Each type described above has a line here, so a new one takes two steps: its rt_Describe and its
// registration. This stands outside the namespace, hence the full names.
ZERUZ_REGISTER(Game::LevelEventParam)
ZERUZ_REGISTER(Game::LevelEventText)
ZERUZ_REGISTER(Game::LevelEventCurve)
ZERUZ_REGISTER(Game::LevelEventTag)
ZERUZ_REGISTER(Game::EventStyleParams)
ZERUZ_REGISTER(Game::EventMotionParams)
ZERUZ_REGISTER(Game::LevelEvent)
