/*
 * Gives a set of settings classes their default values and describes their fields to the runtime.
 * Each Ctor fills one object, using small helpers that create a new curve, string or list on every
 * call, so no two fields or objects share one. The matching rt_Describe names the Ctor and the
 * fields, and the registrations at the end cover each of the classes. No code here reads the
 * values back; they are starting points that level data can replace. A new field needs its default
 * in the Ctor and an entry in rt_Describe.
 */
#include "game/actors/TuningData.h"

#include "scripting-api/ZeruzEngine.CoreModule/Objects/FieldTexts.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture2D.h"

namespace Game
{
namespace Z = ZeruzEngine;
using Z::Color;
using Z::Vector2;

namespace
{
// Makes a new curve on every call. Handing out one shared curve would let an edit to one setting
// change all the others that started from it.
CurveRef TwoKeys(Z::Keyframe a, Z::Keyframe b)
{
    CurveRef c = rt::New<Z::AnimationCurve>();
    c->AddKey(a);
    c->AddKey(b);
    return c;
}

// Gives a text field a string object of length 0 in place of null, so a reader can ask for its
// length without a null check.
Ref<System::String> EmptyText()
{
    return rt::NewString("");
}

// The list is empty but not null, so entries can be added to the field straight after
// construction.
template<class T>
Ref<List<T>> NewList()
{
    return rt::New<List<T>>();
}
}  // namespace

// A curve that holds 1 at both ends of the range 0 to 1. Used as a factor it changes nothing, so a
// setting left at this default has no effect where it is multiplied in.
CurveRef TuningCurves::FlatOne()
{
    return TwoKeys(Z::Keyframe(0.0f, 1.0f), Z::Keyframe(1.0f, 1.0f));
}
// Rises from 0 to 1 with a slope of 1 at both keys, which keeps the line straight: 0.25 gives
// 0.25. Without the slopes the ends could flatten into an ease.
CurveRef TuningCurves::Linear()
{
    return TwoKeys(Z::Keyframe(0.0f, 0.0f, 1.0f, 1.0f), Z::Keyframe(1.0f, 1.0f, 1.0f, 1.0f));
}
// A curve object without keys, which is not the same as null or as FlatOne. Code that reads such a
// field finds an object, but has to look at its keys to learn whether a shape was set.
CurveRef TuningCurves::Empty()
{
    return rt::New<Z::AnimationCurve>();
}

// Fills two groups of seven curves in the same pattern: numbers 1, 2, 4 and 6 start flat at 1, and
// numbers 3, 5 and 7 start without keys. Keep the groups in step when one of the defaults changes.
void ColourCurveTuning::Ctor()
{
    m_fRange = 200.0f;
    m_cColourA = Color::get_black();
    m_cColourB = Color::get_grey();
    m_cColourC = Color::get_white();
    m_cColourD = Color::get_white();
    m_fMix = 0.5f;
    m_hCurveA1 = TuningCurves::FlatOne();
    m_hCurveA2 = TuningCurves::FlatOne();
    m_hCurveA3 = TuningCurves::Empty();
    m_hCurveA4 = TuningCurves::FlatOne();
    m_hCurveA5 = TuningCurves::Empty();
    m_hCurveA6 = TuningCurves::FlatOne();
    m_hCurveA7 = TuningCurves::Empty();
    m_vPivot = Vector2(0.5f, 0.5f);
    m_hCurveB1 = TuningCurves::FlatOne();
    m_hCurveB2 = TuningCurves::FlatOne();
    m_hCurveB3 = TuningCurves::Empty();
    m_hCurveB4 = TuningCurves::FlatOne();
    m_hCurveB5 = TuningCurves::Empty();
    m_hCurveB6 = TuningCurves::FlatOne();
    m_hCurveB7 = TuningCurves::Empty();
}

// Sets plain numbers and pairs, with a single curve among them. The pairs are not all ordered from
// low to high: m_vRangeA is 6 to 10, but m_vRangeE is 22.5 to 12 and m_vRangeK is 16 to 2.2. Code
// that takes x for the minimum and y for the maximum would be wrong for the falling ones, and
// sorting a pair would turn its direction round.
void MotionTuning::Ctor()
{
    m_vScale = Vector2(1.0f, 1.0f);
    // The only default in these classes that uses the rising curve; the other curves start flat or
    // empty.
    m_hResponseCurve = TuningCurves::Linear();
    m_vRangeA = Vector2(6.0f, 10.0f);
    m_vRangeB = Vector2(15.0f, 40.0f);
    m_vFactors = Vector2(1.4f, 0.8f);
    m_vScaleB = Vector2(1.0f, 1.0f);
    m_iModeA = 3;
    m_fWeightA = 1.0f;
    m_fValueA = 6.0f;
    // The same numbers as m_vRangeB and m_vRangeF, but each field holds its own copy, so changing
    // one default does not move the others.
    m_vRangeC = Vector2(15.0f, 40.0f);
    m_vRangeD = Vector2(21.0f, 25.0f);
    m_vRangeE = Vector2(22.5f, 12.0f);
    m_vRangeF = Vector2(15.0f, 40.0f);
    m_vRangeG = Vector2(2.0f, 50.0f);
    m_vRangeH = Vector2(2.0f, 50.0f);
    m_vRangeI = Vector2(2.0f, 21.0f);
    m_vRangeJ = Vector2(25.0f, 55.0f);
    m_vRangeK = Vector2(16.0f, 2.2f);
    m_vRangeL = Vector2(10.0f, 60.0f);
    m_vRangeM = Vector2(15.0f, 10.0f);
    m_vScaleC = Vector2(1.0f, 1.0f);
    // Mode and weight start equal to m_iModeA and m_fWeightA, yet the two sets are separate and
    // have to be changed one by one.
    m_iModeB = 3;
    m_fWeightB = 1.0f;
    m_vRangeN = Vector2(9.0f, 6.0f);
    m_vRangeO = Vector2(15.0f, 0.1f);
    m_vRangeP = Vector2(45.0f, 3.0f);
    m_fValueB = 2.0f;
    m_vRangeQ = Vector2(0.5f, 1.0f);
    m_vRangeR = Vector2(1.0f, 0.3f);
    m_vRangeS = Vector2(0.1f, 0.25f);
    m_vRangeT = Vector2(2.0f, 0.1f);
    m_fValueC = 50.0f;
    m_fValueD = 5.0f;
    m_bEnabled = true;
}

// Sets three frame numbers and two groups of curves. In group A the first four curves are flat at
// 1 and the last two empty; in group B the first three are flat and the last two empty.
void FrameCurveTuning::Ctor()
{
    // The frames are not in rising order by name: C, at 140, lies between A at 100 and B at 184. A
    // loop that expects A, B, C to follow each other in time would go wrong.
    m_iFrameA = 100;
    m_iFrameB = 184;
    m_iFrameC = 140;
    m_hCurveA1 = TuningCurves::FlatOne();
    m_vPairA = Vector2(1.0f, 0.5f);
    m_hCurveA2 = TuningCurves::FlatOne();
    m_hCurveA3 = TuningCurves::FlatOne();
    m_hCurveA4 = TuningCurves::FlatOne();
    m_hCurveA5 = TuningCurves::Empty();
    m_hCurveA6 = TuningCurves::Empty();
    m_vPairB = Vector2(0.5f, 0.5f);
    m_hCurveB1 = TuningCurves::FlatOne();
    m_hCurveB2 = TuningCurves::FlatOne();
    m_hCurveB3 = TuningCurves::FlatOne();
    m_hCurveB4 = TuningCurves::Empty();
    m_hCurveB5 = TuningCurves::Empty();
}

// Sets two numbers and two texts. The texts start as empty strings and not as null, and each is
// created by its own call.
void ValuePairTuning::Ctor()
{
    m_fValueA = 10.0f;
    m_fValueB = 180.0f;
    m_sNameA = EmptyText();
    m_sNameB = EmptyText();
}

// Creates three separate lists, so an object added to one does not appear in the others.
void ListTuning::Ctor()
{
    m_hListA = NewList<Ref<Z::GameObject>>();
    m_vPairA = Vector2(2.0f, 8.0f);
    m_fValueA = 10.0f;
    // The two counts are set on their own and are not taken from the lists, which are all empty at
    // this point. Do not use them as bounds when indexing a list without checking its length.
    m_iCountA = 40;
    m_iCountB = 36;
    m_hListB = NewList<Ref<Z::GameObject>>();
    m_hListC = NewList<Ref<Z::GameObject>>();
}

// Fills one element of the kind that CurveTrackRecord keeps in m_hItems. Each record gets its own
// name string and starts with the same two numbers.
void NamedValueTuningRecord::Ctor()
{
    m_sName = EmptyText();
    m_fValueA = 2.0f;
    m_fValueB = 0.4f;
}

// Sets up a record with nine curves and a list of named values. Curves 1 to 3 start flat at 1,
// while curve 0 and curves 4 to 8 start without keys.
void CurveTrackRecord::Ctor()
{
    m_iKind = 0;
    // This is 1/60 as a float, so sixty steps add up to about 1.
    m_fStep = 0.016666668f;
    m_hCurve0 = TuningCurves::Empty();
    m_hCurve1 = TuningCurves::FlatOne();
    m_hCurve2 = TuningCurves::FlatOne();
    m_hCurve3 = TuningCurves::FlatOne();
    m_hCurve4 = TuningCurves::Empty();
    m_hCurve5 = TuningCurves::Empty();
    m_hCurve6 = TuningCurves::Empty();
    m_hCurve7 = TuningCurves::Empty();
    m_hCurve8 = TuningCurves::Empty();
    // The count starts at 1 although m_hItems is empty, so it does not tell the length of the
    // list.
    m_iCount = 1;
    m_hItems = NewList<Ref<NamedValueTuningRecord>>();
}

// Sets sizes, ranges and three separate object lists. The lists start empty while m_iCount starts
// at 4, so the count cannot serve as the length of any of them.
void PanelLayoutSettings::Ctor()
{
    m_iCount = 4;
    m_sLabel = EmptyText();
    m_vSizeA = Vector2(100.0f, 100.0f);
    m_vSizeB = Vector2(200.0f, 200.0f);
    m_vSizeC = Vector2(128.0f, 128.0f);
    m_fScale = 1.0f;
    m_hItemsA = NewList<Ref<Z::GameObject>>();
    m_vSizeD = Vector2(100.0f, 100.0f);
    m_vSizeE = Vector2(25.0f, 25.0f);
    m_vSizeF = Vector2(100.0f, 100.0f);
    m_hItemsB = NewList<Ref<Z::GameObject>>();
    // Of the four ranges this one rises, the next two fall (1 to 0.1 and 1 to 0.001) and the last
    // stays at 1. The order of x and y therefore carries the direction and must be kept.
    m_vRangeA = Vector2(0.08f, 1.0f);
    m_vRangeB = Vector2(1.0f, 0.1f);
    m_vRangeC = Vector2(1.0f, 0.001f);
    m_vRangeD = Vector2(1.0f, 1.0f);
    m_fLimit = 10.0f;
    m_hItemsC = NewList<Ref<Z::GameObject>>();
}

// Holds only numbers and pairs, so construction creates no curves, strings or lists and nothing in
// the object can be null.
void ViewScaleSettings::Ctor()
{
    m_vScale = Vector2(0.8f, 0.8f);
    m_vMargin = Vector2(0.1f, 0.1f);
    m_fValue0 = 100.0f;
    m_fValue1 = 1.0f;
    m_fValue2 = 1.5f;
    m_fValue3 = 8.0f;
    m_fValue4 = 2.0f;
    m_fValue5 = 1280.0f;
    m_fValue6 = 200.0f;
    m_fValue7 = 2.0f;
}

// Both lists exist from the start, so they can be filled or counted without a null check. Nothing
// here keeps duplicates or null entries out.
void ObjectRegistry::Ctor()
{
    m_hTextures = NewList<Ref<Z::Texture2D>>();
    m_hPrefabs = NewList<Ref<Z::GameObject>>();
}

// Sets the names, colours and single curves first, then two arrays of curves. The lengths of the
// arrays are fixed here at three and six.
void LevelColourCurveSettings::Ctor()
{
    // The four names' texts are level data: scenes give them.
    m_sNameA = EmptyText();
    m_sNameB = EmptyText();
    m_sNameC = EmptyText();
    m_sNameD = EmptyText();
    m_fBlend = 0.5f;
    m_cBase = Color::get_white();
    m_hCurveA = TuningCurves::FlatOne();
    m_hCurveB = TuningCurves::Empty();
    m_cA = Color::get_blue();
    m_cB = Color::get_white();
    m_cC = Color::get_yellow();
    m_cD = Color::get_black();
    m_hCurveC = TuningCurves::Empty();
    m_hCurveD = TuningCurves::Empty();
    m_hCurveE = TuningCurves::FlatOne();
    m_hCurveF = TuningCurves::Empty();
    m_hCurveG = TuningCurves::FlatOne();
    m_fStep = 0.2f;
    m_hCurveH = TuningCurves::FlatOne();
    // A new array of references has no curves in it, so the loop below must fill every slot. The 3
    // appears both as the length and as the loop's limit, and the two must change together: a
    // lower limit leaves null slots, a higher one writes past the end.
    m_hCurveSetA = rt::NewArray<CurveRef>(3);
    for (int32_t i = 0; i < 3; ++i)
        m_hCurveSetA->data()[i] = TuningCurves::Empty();
    // The same steps for six slots. Each pass calls Empty again, so every slot gets a curve of its
    // own, not one curve six times.
    m_hCurveSetB = rt::NewArray<CurveRef>(6);
    for (int32_t i = 0; i < 6; ++i)
        m_hCurveSetB->data()[i] = TuningCurves::Empty();
}
}  // namespace Game

// Ties each field's name to its member. The text and the member pointer are written separately and
// the compiler does not compare them, so a copied line with only one half changed still builds if
// the types allow it.
void Game::ColourCurveTuning::rt_Describe(rt::ClassBuilder<ColourCurveTuning>& b)
{
    b.Ctor<&ColourCurveTuning::Ctor>()
        .Field("m_fRange", &ColourCurveTuning::m_fRange)
        .Field("m_cColourA", &ColourCurveTuning::m_cColourA)
        .Field("m_cColourB", &ColourCurveTuning::m_cColourB)
        .Field("m_cColourC", &ColourCurveTuning::m_cColourC)
        .Field("m_cColourD", &ColourCurveTuning::m_cColourD)
        .Field("m_fMix", &ColourCurveTuning::m_fMix)
        .Field("m_hCurveA1", &ColourCurveTuning::m_hCurveA1)
        .Field("m_hCurveA2", &ColourCurveTuning::m_hCurveA2)
        .Field("m_hCurveA3", &ColourCurveTuning::m_hCurveA3)
        .Field("m_hCurveA4", &ColourCurveTuning::m_hCurveA4)
        .Field("m_hCurveA5", &ColourCurveTuning::m_hCurveA5)
        .Field("m_hCurveA6", &ColourCurveTuning::m_hCurveA6)
        .Field("m_hCurveA7", &ColourCurveTuning::m_hCurveA7)
        .Field("m_vPivot", &ColourCurveTuning::m_vPivot)
        .Field("m_hCurveB1", &ColourCurveTuning::m_hCurveB1)
        .Field("m_hCurveB2", &ColourCurveTuning::m_hCurveB2)
        .Field("m_hCurveB3", &ColourCurveTuning::m_hCurveB3)
        .Field("m_hCurveB4", &ColourCurveTuning::m_hCurveB4)
        .Field("m_hCurveB5", &ColourCurveTuning::m_hCurveB5)
        .Field("m_hCurveB6", &ColourCurveTuning::m_hCurveB6)
        .Field("m_hCurveB7", &ColourCurveTuning::m_hCurveB7);
}

// Lists the fields in the order in which the Ctor sets them, which makes it easy to check the two
// against each other when a range is added.
void Game::MotionTuning::rt_Describe(rt::ClassBuilder<MotionTuning>& b)
{
    b.Ctor<&MotionTuning::Ctor>()
        .Field("m_vScale", &MotionTuning::m_vScale)
        .Field("m_hResponseCurve", &MotionTuning::m_hResponseCurve)
        .Field("m_vRangeA", &MotionTuning::m_vRangeA)
        .Field("m_vRangeB", &MotionTuning::m_vRangeB)
        .Field("m_vFactors", &MotionTuning::m_vFactors)
        .Field("m_vScaleB", &MotionTuning::m_vScaleB)
        .Field("m_iModeA", &MotionTuning::m_iModeA)
        .Field("m_fWeightA", &MotionTuning::m_fWeightA)
        .Field("m_fValueA", &MotionTuning::m_fValueA)
        .Field("m_vRangeC", &MotionTuning::m_vRangeC)
        .Field("m_vRangeD", &MotionTuning::m_vRangeD)
        .Field("m_vRangeE", &MotionTuning::m_vRangeE)
        .Field("m_vRangeF", &MotionTuning::m_vRangeF)
        .Field("m_vRangeG", &MotionTuning::m_vRangeG)
        .Field("m_vRangeH", &MotionTuning::m_vRangeH)
        .Field("m_vRangeI", &MotionTuning::m_vRangeI)
        .Field("m_vRangeJ", &MotionTuning::m_vRangeJ)
        .Field("m_vRangeK", &MotionTuning::m_vRangeK)
        .Field("m_vRangeL", &MotionTuning::m_vRangeL)
        .Field("m_vRangeM", &MotionTuning::m_vRangeM)
        .Field("m_vScaleC", &MotionTuning::m_vScaleC)
        .Field("m_iModeB", &MotionTuning::m_iModeB)
        .Field("m_fWeightB", &MotionTuning::m_fWeightB)
        .Field("m_vRangeN", &MotionTuning::m_vRangeN)
        .Field("m_vRangeO", &MotionTuning::m_vRangeO)
        .Field("m_vRangeP", &MotionTuning::m_vRangeP)
        .Field("m_fValueB", &MotionTuning::m_fValueB)
        .Field("m_vRangeQ", &MotionTuning::m_vRangeQ)
        .Field("m_vRangeR", &MotionTuning::m_vRangeR)
        .Field("m_vRangeS", &MotionTuning::m_vRangeS)
        .Field("m_vRangeT", &MotionTuning::m_vRangeT)
        .Field("m_fValueC", &MotionTuning::m_fValueC)
        .Field("m_fValueD", &MotionTuning::m_fValueD)
        .Field("m_bEnabled", &MotionTuning::m_bEnabled);
}

void Game::FrameCurveTuning::rt_Describe(rt::ClassBuilder<FrameCurveTuning>& b)
{
    // Naming the Ctor here is what ties the defaults above to the class; the runtime knows it
    // through this description.
    b.Ctor<&FrameCurveTuning::Ctor>()
        .Field("m_iFrameA", &FrameCurveTuning::m_iFrameA)
        .Field("m_iFrameB", &FrameCurveTuning::m_iFrameB)
        .Field("m_iFrameC", &FrameCurveTuning::m_iFrameC)
        .Field("m_hCurveA1", &FrameCurveTuning::m_hCurveA1)
        .Field("m_vPairA", &FrameCurveTuning::m_vPairA)
        .Field("m_hCurveA2", &FrameCurveTuning::m_hCurveA2)
        .Field("m_hCurveA3", &FrameCurveTuning::m_hCurveA3)
        .Field("m_hCurveA4", &FrameCurveTuning::m_hCurveA4)
        .Field("m_hCurveA5", &FrameCurveTuning::m_hCurveA5)
        .Field("m_hCurveA6", &FrameCurveTuning::m_hCurveA6)
        .Field("m_vPairB", &FrameCurveTuning::m_vPairB)
        .Field("m_hCurveB1", &FrameCurveTuning::m_hCurveB1)
        .Field("m_hCurveB2", &FrameCurveTuning::m_hCurveB2)
        .Field("m_hCurveB3", &FrameCurveTuning::m_hCurveB3)
        .Field("m_hCurveB4", &FrameCurveTuning::m_hCurveB4)
        .Field("m_hCurveB5", &FrameCurveTuning::m_hCurveB5);
}

void Game::ValuePairTuning::rt_Describe(rt::ClassBuilder<ValuePairTuning>& b)
{
    // No flags are passed, so the four fields are described as ordinary ones, unlike the run-time
    // state of the actors, which is marked as not serialized.
    b.Ctor<&ValuePairTuning::Ctor>()
        .Field("m_fValueA", &ValuePairTuning::m_fValueA)
        .Field("m_fValueB", &ValuePairTuning::m_fValueB)
        .Field("m_sNameA", &ValuePairTuning::m_sNameA)
        .Field("m_sNameB", &ValuePairTuning::m_sNameB);
}

void Game::ListTuning::rt_Describe(rt::ClassBuilder<ListTuning>& b)
{
    // The lists are described as whole fields, their elements being object references.
    b.Ctor<&ListTuning::Ctor>()
        .Field("m_hListA", &ListTuning::m_hListA)
        .Field("m_vPairA", &ListTuning::m_vPairA)
        .Field("m_fValueA", &ListTuning::m_fValueA)
        .Field("m_iCountA", &ListTuning::m_iCountA)
        .Field("m_iCountB", &ListTuning::m_iCountB)
        .Field("m_hListB", &ListTuning::m_hListB)
        .Field("m_hListC", &ListTuning::m_hListC);
}

void Game::NamedValueTuningRecord::rt_Describe(rt::ClassBuilder<NamedValueTuningRecord>& b)
{
    // The serializable flag marks the class as data that can be stored inside another object,
    // which it needs as the element type of CurveTrackRecord's list. Only the two record classes
    // here carry it.
    b.Ctor<&NamedValueTuningRecord::Ctor>().Flags(rt::kClassSerializable)
        .Field("m_sName", &NamedValueTuningRecord::m_sName)
        .Field("m_fValueA", &NamedValueTuningRecord::m_fValueA)
        .Field("m_fValueB", &NamedValueTuningRecord::m_fValueB);
}

void Game::CurveTrackRecord::rt_Describe(rt::ClassBuilder<CurveTrackRecord>& b)
{
    // Flagged serializable as well. Its m_hItems holds records of the class described just above,
    // so the two flags belong together: without the element's flag the list could not be stored
    // with its record.
    b.Ctor<&CurveTrackRecord::Ctor>().Flags(rt::kClassSerializable)
        .Field("m_iKind", &CurveTrackRecord::m_iKind)
        .Field("m_fStep", &CurveTrackRecord::m_fStep)
        .Field("m_hCurve0", &CurveTrackRecord::m_hCurve0)
        .Field("m_hCurve1", &CurveTrackRecord::m_hCurve1)
        .Field("m_hCurve2", &CurveTrackRecord::m_hCurve2)
        .Field("m_hCurve3", &CurveTrackRecord::m_hCurve3)
        .Field("m_hCurve4", &CurveTrackRecord::m_hCurve4)
        .Field("m_hCurve5", &CurveTrackRecord::m_hCurve5)
        .Field("m_hCurve6", &CurveTrackRecord::m_hCurve6)
        .Field("m_hCurve7", &CurveTrackRecord::m_hCurve7)
        .Field("m_hCurve8", &CurveTrackRecord::m_hCurve8)
        .Field("m_iCount", &CurveTrackRecord::m_iCount)
        .Field("m_hItems", &CurveTrackRecord::m_hItems);
}

void Game::PanelLayoutSettings::rt_Describe(rt::ClassBuilder<PanelLayoutSettings>& b)
{
    // The three item lists are separate fields with similar names, so check the letter on both
    // sides of an entry when editing one.
    b.Ctor<&PanelLayoutSettings::Ctor>()
        .Field("m_iCount", &PanelLayoutSettings::m_iCount)
        .Field("m_sLabel", &PanelLayoutSettings::m_sLabel)
        .Field("m_vSizeA", &PanelLayoutSettings::m_vSizeA)
        .Field("m_vSizeB", &PanelLayoutSettings::m_vSizeB)
        .Field("m_vSizeC", &PanelLayoutSettings::m_vSizeC)
        .Field("m_fScale", &PanelLayoutSettings::m_fScale)
        .Field("m_hItemsA", &PanelLayoutSettings::m_hItemsA)
        .Field("m_vSizeD", &PanelLayoutSettings::m_vSizeD)
        .Field("m_vSizeE", &PanelLayoutSettings::m_vSizeE)
        .Field("m_vSizeF", &PanelLayoutSettings::m_vSizeF)
        .Field("m_hItemsB", &PanelLayoutSettings::m_hItemsB)
        .Field("m_vRangeA", &PanelLayoutSettings::m_vRangeA)
        .Field("m_vRangeB", &PanelLayoutSettings::m_vRangeB)
        .Field("m_vRangeC", &PanelLayoutSettings::m_vRangeC)
        .Field("m_vRangeD", &PanelLayoutSettings::m_vRangeD)
        .Field("m_fLimit", &PanelLayoutSettings::m_fLimit)
        .Field("m_hItemsC", &PanelLayoutSettings::m_hItemsC);
}

void Game::ViewScaleSettings::rt_Describe(rt::ClassBuilder<ViewScaleSettings>& b)
{
    // The numbered values are described one by one. They are separate members and not an array, so
    // another one needs its own entry.
    b.Ctor<&ViewScaleSettings::Ctor>()
        .Field("m_vScale", &ViewScaleSettings::m_vScale)
        .Field("m_vMargin", &ViewScaleSettings::m_vMargin)
        .Field("m_fValue0", &ViewScaleSettings::m_fValue0)
        .Field("m_fValue1", &ViewScaleSettings::m_fValue1)
        .Field("m_fValue2", &ViewScaleSettings::m_fValue2)
        .Field("m_fValue3", &ViewScaleSettings::m_fValue3)
        .Field("m_fValue4", &ViewScaleSettings::m_fValue4)
        .Field("m_fValue5", &ViewScaleSettings::m_fValue5)
        .Field("m_fValue6", &ViewScaleSettings::m_fValue6)
        .Field("m_fValue7", &ViewScaleSettings::m_fValue7);
}

void Game::ObjectRegistry::rt_Describe(rt::ClassBuilder<ObjectRegistry>& b)
{
    b.Ctor<&ObjectRegistry::Ctor>();
    // The Ctor is given to the plain builder first; the wrapper then adds text attributes to
    // fields. Each Attribute applies to the Field just before it, so moving a field without its
    // attribute would put the heading over the wrong list.
    Z::WithTexts(b)
        .Field("m_hTextures", &ObjectRegistry::m_hTextures)
        .Attribute<Z::HeaderAttribute>("Textures")
        .Field("m_hPrefabs", &ObjectRegistry::m_hPrefabs)
        .Attribute<Z::HeaderAttribute>("Prefabs");
}

void Game::LevelColourCurveSettings::rt_Describe(rt::ClassBuilder<LevelColourCurveSettings>& b)
{
    // The two curve arrays appear as one field each, and their lengths come from the Ctor, not
    // from this description.
    b.Ctor<&LevelColourCurveSettings::Ctor>()
        .Field("m_sNameA", &LevelColourCurveSettings::m_sNameA)
        .Field("m_sNameB", &LevelColourCurveSettings::m_sNameB)
        .Field("m_sNameC", &LevelColourCurveSettings::m_sNameC)
        .Field("m_sNameD", &LevelColourCurveSettings::m_sNameD)
        .Field("m_fBlend", &LevelColourCurveSettings::m_fBlend)
        .Field("m_cBase", &LevelColourCurveSettings::m_cBase)
        .Field("m_hCurveA", &LevelColourCurveSettings::m_hCurveA)
        .Field("m_hCurveB", &LevelColourCurveSettings::m_hCurveB)
        .Field("m_cA", &LevelColourCurveSettings::m_cA)
        .Field("m_cB", &LevelColourCurveSettings::m_cB)
        .Field("m_cC", &LevelColourCurveSettings::m_cC)
        .Field("m_cD", &LevelColourCurveSettings::m_cD)
        .Field("m_hCurveC", &LevelColourCurveSettings::m_hCurveC)
        .Field("m_hCurveD", &LevelColourCurveSettings::m_hCurveD)
        .Field("m_hCurveE", &LevelColourCurveSettings::m_hCurveE)
        .Field("m_hCurveF", &LevelColourCurveSettings::m_hCurveF)
        .Field("m_hCurveG", &LevelColourCurveSettings::m_hCurveG)
        .Field("m_fStep", &LevelColourCurveSettings::m_fStep)
        .Field("m_hCurveH", &LevelColourCurveSettings::m_hCurveH)
        .Field("m_hCurveSetA", &LevelColourCurveSettings::m_hCurveSetA)
        .Field("m_hCurveSetB", &LevelColourCurveSettings::m_hCurveSetB);
}

// Each class needs its own registration next to its rt_Describe. These stand outside the
// namespace, so the names are written in full.
ZERUZ_REGISTER(Game::ColourCurveTuning)
ZERUZ_REGISTER(Game::MotionTuning)
ZERUZ_REGISTER(Game::FrameCurveTuning)
ZERUZ_REGISTER(Game::ValuePairTuning)
ZERUZ_REGISTER(Game::ListTuning)
ZERUZ_REGISTER(Game::NamedValueTuningRecord)
ZERUZ_REGISTER(Game::CurveTrackRecord)
ZERUZ_REGISTER(Game::PanelLayoutSettings)
ZERUZ_REGISTER(Game::ViewScaleSettings)
ZERUZ_REGISTER(Game::ObjectRegistry)
ZERUZ_REGISTER(Game::LevelColourCurveSettings)
