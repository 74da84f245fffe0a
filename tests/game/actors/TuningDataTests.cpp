// The tuning and settings components and records start with their listed
// defaults: one table of field names, in declaration order, with the value
// each starts with, checked through the class tables; and the three curve
// shapes evaluate as their names say.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/actors/TuningData.h"
#include "game/stage/SceneDataComponents.h"
#include "platform/managed/Metadata.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/FieldTexts.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "tests/game/GameTestSupport.h"
#include "tests/game/scene/SceneFixture.h"

namespace tuningtest
{
using namespace Game;
namespace Z = ZeruzEngine;

// Picks how Check reads a field's memory and what it compares there. Float, Int, Bool, Pair and
// Colour carry their expected values in the Expect; Colours and EmptyCurves carry only an array
// length; the other kinds carry nothing, because the kind itself fixes the expected keys or
// emptiness.
enum class Kind
{
    Float,
    Int,
    Bool,
    Pair,
    Colour,
    FlatOne,
    Linear,
    EmptyCurve,
    EmptyText,
    EmptyList,
    EmptyCurves,
    Rising,
    Falling,
    Colours,
};

// One expected default. All numbers travel as floats whatever the field's type, so an integer must
// be one a float holds exactly (up to 16777216); the largest in the table is 200.
struct Expect
{
    const char* field;
    Kind kind;
    // Their order matters: the Colour check walks them by index as red, green, blue, alpha, and a
    // Pair uses a then b. Kinds without numbers leave them at 0.
    float a = 0, b = 0, c = 0, d = 0;
};

Expect F(const char* n, float v) { return {n, Kind::Float, v}; }
Expect I(const char* n, int v) { return {n, Kind::Int, static_cast<float>(v)}; }
Expect B(const char* n, bool v) { return {n, Kind::Bool, v ? 1.0f : 0.0f}; }
Expect P(const char* n, float x, float y) { return {n, Kind::Pair, x, y}; }
Expect C(const char* n, Z::Color c) { return {n, Kind::Colour, c.r, c.g, c.b, c.a}; }
Expect Flat(const char* n) { return {n, Kind::FlatOne}; }
Expect Lin(const char* n) { return {n, Kind::Linear}; }
Expect Empty(const char* n) { return {n, Kind::EmptyCurve}; }
Expect Text(const char* n) { return {n, Kind::EmptyText}; }
Expect NoItems(const char* n) { return {n, Kind::EmptyList}; }
// The count is the array's length; each slot must hold a curve of its own without keys.
Expect Curves(const char* n, int count) { return {n, Kind::EmptyCurves, static_cast<float>(count)}; }
Expect Rise(const char* n) { return {n, Kind::Rising}; }
Expect Fall(const char* n) { return {n, Kind::Falling}; }
Expect Whites(const char* n, int count) { return {n, Kind::Colours, static_cast<float>(count)}; }

// One row of the table: the class's runtime name, a maker, and the expected fields in declaration
// order. The maker is a function, so building the table creates no objects; each is made when the
// loop reaches its row.
struct ClassCase
{
    const char* name;
    std::function<System::Object*()> make;
    std::vector<Expect> fields;
};

// Makes a maker that puts a T on a fresh game object, so no two rows share an object. The type T
// is hidden behind System::Object, which lets one table hold components and plain records side by
// side.
template<class T>
std::function<System::Object*()> Component()
{
    return [] { return static_cast<System::Object*>(rt::New<Z::GameObject>(rt::NewString("Tuning"))->AddComponent<T>().Get()); };
}
// The counterpart for classes that are not components: the object is created directly, with no
// game object around it.
template<class T>
std::function<System::Object*()> Record()
{
    return [] { return static_cast<System::Object*>(rt::New<T>()); };
}

// Searches the class's field table by exact name. The position found goes to index, which Check
// uses to test the order; when there is no match the result is null and index is left untouched.
const rt::RuntimeField* FindField(const rt::RuntimeClass* k, const std::string& name, size_t* index)
{
    for (size_t i = 0; i < k->fields.size(); ++i)
    {
        if (k->fields[i]->name == name)
        {
            *index = i;
            return k->fields[i];
        }
    }
    return nullptr;
}

// True only if the curve has exactly these keys, with time, value and both tangents equal to the
// bit of rounding. A null curve is false even for an empty key list, so a field expected to be an
// empty curve must hold a real curve object with no keys.
bool IsCurve(Z::AnimationCurve* c, std::initializer_list<Z::Keyframe> keys)
{
    if (c == nullptr || c->get_length() != static_cast<int32_t>(keys.size()))
        return false;
    int32_t i = 0;
    for (const Z::Keyframe& k : keys)
    {
        const Z::Keyframe got = c->GetKey(i++);
        if (got.get_time() != k.get_time() || got.get_value() != k.get_value() || got.get_inTangent() != k.m_InTangent ||
            got.m_OutTangent != k.m_OutTangent)
            return false;
    }
    return true;
}

// Checks one field of a live object through its class table rather than by member access, so the
// name, offset and position are tested along with the value. lastIndex carries the position of the
// previous field from call to call. A failed ASSERT leaves only this function, so the caller goes
// on with the next field.
void Check(const char* cls, System::Object* o, const Expect& e, size_t* lastIndex)
{
    size_t index = 0;
    const rt::RuntimeField* f = FindField(o->rt_class, e.field, &index);
    ASSERT_NE(f, nullptr) << cls << "." << e.field;
    // SIZE_MAX means no field has been checked yet. Positions need only rise, so 0, 1, 3 passes
    // and fields may be left out of the table, while 3 followed by 2 fails.
    EXPECT_TRUE(*lastIndex == SIZE_MAX || index > *lastIndex) << cls << "." << e.field << " out of order";
    *lastIndex = index;
    const char* at = reinterpret_cast<const char*>(o) + f->offset;
    // Reads the slot as an object reference. It is a lambda so that this happens only in the cases
    // that call it; for a float or a pair the same bytes are no pointer.
    auto ref = [&] { return *reinterpret_cast<System::Object* const*>(at); };
    const std::string what = std::string(cls) + "." + e.field;
    switch (e.kind)
    {
    case Kind::Float:
        // Compared exactly, without tolerance: the table's literal must round to the same float as
        // the default, as 0.016666668f has to for m_fStep.
        EXPECT_EQ(*reinterpret_cast<const float*>(at), e.a) << what;
        break;
    case Kind::Int:
        EXPECT_EQ(*reinterpret_cast<const int32_t*>(at), static_cast<int32_t>(e.a)) << what;
        break;
    case Kind::Bool:
        EXPECT_EQ(*reinterpret_cast<const bool*>(at), e.a != 0.0f) << what;
        break;
    case Kind::Pair:
        EXPECT_EQ(reinterpret_cast<const float*>(at)[0], e.a) << what;
        EXPECT_EQ(reinterpret_cast<const float*>(at)[1], e.b) << what;
        break;
    case Kind::Colour:
        // The field's four channels lie in memory as consecutive floats and are matched one by
        // one, so a failure names the channel.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(reinterpret_cast<const float*>(at)[i], (&e.a)[i]) << what << " channel " << i;
        break;
    case Kind::FlatOne:
        // The two-argument keys here must match in tangents too, not only in the values at 0 and
        // 1.
        EXPECT_TRUE(IsCurve(static_cast<Z::AnimationCurve*>(ref()), {Z::Keyframe(0, 1), Z::Keyframe(1, 1)})) << what;
        break;
    case Kind::Linear:
        // Tangents of 1 at both ends are what make the line straight; keys with the same values
        // but other tangents fail here and belong to Rising.
        EXPECT_TRUE(IsCurve(static_cast<Z::AnimationCurve*>(ref()), {Z::Keyframe(0, 0, 1, 1), Z::Keyframe(1, 1, 1, 1)})) << what;
        break;
    case Kind::EmptyCurve:
        EXPECT_TRUE(IsCurve(static_cast<Z::AnimationCurve*>(ref()), {})) << what;
        break;
    case Kind::EmptyText:
        // An empty text must be an existing string of length zero; a null one stops the check
        // before it is converted.
        ASSERT_NE(ref(), nullptr) << what;
        EXPECT_EQ(rt::ToUtf8(static_cast<System::String*>(ref())), "") << what;
        break;
    case Kind::EmptyList:
        // A list must exist from the start, so null fails here and the count is not read.
        ASSERT_NE(ref(), nullptr) << what;
        // Every list's count sits first, after the item array.
        EXPECT_EQ(static_cast<List<Ref<Z::GameObject>>*>(ref())->get_Count(), 0) << what;
        break;
    case Kind::Rising:
        EXPECT_TRUE(IsCurve(static_cast<Z::AnimationCurve*>(ref()), {Z::Keyframe(0, 0), Z::Keyframe(1, 1)})) << what;
        break;
    case Kind::Falling:
        EXPECT_TRUE(IsCurve(static_cast<Z::AnimationCurve*>(ref()), {Z::Keyframe(0, 1), Z::Keyframe(1, 0)})) << what;
        break;
    case Kind::Colours:
    {
        auto* array = reinterpret_cast<rt::Array<Z::Color>* const*>(at)[0];
        ASSERT_NE(array, nullptr) << what;
        // A wrong length stops the check, so the loop runs over the expected number of entries:
        // for m_hPalette, 8 opaque whites.
        ASSERT_EQ(array->get_Length(), static_cast<int32_t>(e.a)) << what;
        for (int32_t i = 0; i < array->get_Length(); ++i)
            EXPECT_EQ(array->data()[i], Z::Color(1, 1, 1, 1)) << what << "[" << i << "]";
        break;
    }
    case Kind::EmptyCurves:
    {
        auto* array = reinterpret_cast<rt::Array<CurveRef>* const*>(at)[0];
        ASSERT_NE(array, nullptr) << what;
        ASSERT_EQ(array->get_Length(), static_cast<int32_t>(e.a)) << what;
        // A null slot fails too, since IsCurve refuses null: m_hCurveSetB needs 6 curve objects,
        // not just an array of length 6.
        for (int32_t i = 0; i < array->get_Length(); ++i)
            EXPECT_TRUE(IsCurve(array->data()[i].Get(), {})) << what << "[" << i << "]";
        break;
    }
    }
}

// Adds nothing to the scene fixture; it gives the tests below their suite name.
struct TuningData : scenefixture::SceneUtilFixture
{
};

TEST_F(TuningData, EveryComponentAndRecordStartsWithItsDefaults)
{
    const Z::Color black(0, 0, 0, 1), grey(0.5f, 0.5f, 0.5f, 1), white(1, 1, 1, 1), blue(0, 0, 1, 1);
    // Names must match the runtime class and field names exactly, and each row's fields must stay
    // in declaration order. When a default changes or a field moves, its row here has to change
    // with it.
    const ClassCase cases[] = {
        {"ColourCurveTuning", Component<ColourCurveTuning>(),
         {F("m_fRange", 200), C("m_cColourA", black), C("m_cColourB", grey), C("m_cColourC", white), C("m_cColourD", white), F("m_fMix", 0.5f),
          Flat("m_hCurveA1"), Flat("m_hCurveA2"), Empty("m_hCurveA3"), Flat("m_hCurveA4"), Empty("m_hCurveA5"), Flat("m_hCurveA6"),
          Empty("m_hCurveA7"), P("m_vPivot", 0.5f, 0.5f), Flat("m_hCurveB1"), Flat("m_hCurveB2"), Empty("m_hCurveB3"), Flat("m_hCurveB4"),
          Empty("m_hCurveB5"), Flat("m_hCurveB6"), Empty("m_hCurveB7")}},
        {"MotionTuning", Component<MotionTuning>(),
         {P("m_vScale", 1, 1), Lin("m_hResponseCurve"), P("m_vRangeA", 6, 10), P("m_vRangeB", 15, 40), P("m_vFactors", 1.4f, 0.8f),
          P("m_vScaleB", 1, 1), I("m_iModeA", 3), F("m_fWeightA", 1), F("m_fValueA", 6), P("m_vRangeC", 15, 40), P("m_vRangeD", 21, 25),
          P("m_vRangeE", 22.5f, 12), P("m_vRangeF", 15, 40), P("m_vRangeG", 2, 50), P("m_vRangeH", 2, 50), P("m_vRangeI", 2, 21),
          P("m_vRangeJ", 25, 55), P("m_vRangeK", 16, 2.2f), P("m_vRangeL", 10, 60), P("m_vRangeM", 15, 10), P("m_vScaleC", 1, 1),
          I("m_iModeB", 3), F("m_fWeightB", 1), P("m_vRangeN", 9, 6), P("m_vRangeO", 15, 0.1f), P("m_vRangeP", 45, 3), F("m_fValueB", 2),
          P("m_vRangeQ", 0.5f, 1), P("m_vRangeR", 1, 0.3f), P("m_vRangeS", 0.1f, 0.25f), P("m_vRangeT", 2, 0.1f), F("m_fValueC", 50),
          F("m_fValueD", 5), B("m_bEnabled", true)}},
        {"FrameCurveTuning", Component<FrameCurveTuning>(),
         {I("m_iFrameA", 100), I("m_iFrameB", 184), I("m_iFrameC", 140), Flat("m_hCurveA1"), P("m_vPairA", 1, 0.5f), Flat("m_hCurveA2"),
          Flat("m_hCurveA3"), Flat("m_hCurveA4"), Empty("m_hCurveA5"), Empty("m_hCurveA6"), P("m_vPairB", 0.5f, 0.5f), Flat("m_hCurveB1"),
          Flat("m_hCurveB2"), Flat("m_hCurveB3"), Empty("m_hCurveB4"), Empty("m_hCurveB5")}},
        {"ValuePairTuning", Component<ValuePairTuning>(), {F("m_fValueA", 10), F("m_fValueB", 180), Text("m_sNameA"), Text("m_sNameB")}},
        {"ListTuning", Component<ListTuning>(),
         {NoItems("m_hListA"), P("m_vPairA", 2, 8), F("m_fValueA", 10), I("m_iCountA", 40), I("m_iCountB", 36), NoItems("m_hListB"),
          NoItems("m_hListC")}},
        {"NamedValueTuningRecord", Record<NamedValueTuningRecord>(), {Text("m_sName"), F("m_fValueA", 2), F("m_fValueB", 0.4f)}},
        {"CurveTrackRecord", Record<CurveTrackRecord>(),
         {I("m_iKind", 0), F("m_fStep", 0.016666668f), Empty("m_hCurve0"), Flat("m_hCurve1"), Flat("m_hCurve2"), Flat("m_hCurve3"),
          Empty("m_hCurve4"), Empty("m_hCurve5"), Empty("m_hCurve6"), Empty("m_hCurve7"), Empty("m_hCurve8"), I("m_iCount", 1),
          NoItems("m_hItems")}},
        {"PanelLayoutSettings", Component<PanelLayoutSettings>(),
         {I("m_iCount", 4), Text("m_sLabel"), P("m_vSizeA", 100, 100), P("m_vSizeB", 200, 200), P("m_vSizeC", 128, 128), F("m_fScale", 1),
          NoItems("m_hItemsA"), P("m_vSizeD", 100, 100), P("m_vSizeE", 25, 25), P("m_vSizeF", 100, 100), NoItems("m_hItemsB"),
          P("m_vRangeA", 0.08f, 1), P("m_vRangeB", 1, 0.1f), P("m_vRangeC", 1, 0.001f), P("m_vRangeD", 1, 1), F("m_fLimit", 10),
          NoItems("m_hItemsC")}},
        {"ViewScaleSettings", Component<ViewScaleSettings>(),
         {P("m_vScale", 0.8f, 0.8f), P("m_vMargin", 0.1f, 0.1f), F("m_fValue0", 100), F("m_fValue1", 1), F("m_fValue2", 1.5f),
          F("m_fValue3", 8), F("m_fValue4", 2), F("m_fValue5", 1280), F("m_fValue6", 200), F("m_fValue7", 2)}},
        {"ObjectRegistry", Component<ObjectRegistry>(), {NoItems("m_hTextures"), NoItems("m_hPrefabs")}},
        {"LevelColourCurveSettings", Component<LevelColourCurveSettings>(),
         {F("m_fBlend", 0.5f), C("m_cBase", white), Flat("m_hCurveA"), Empty("m_hCurveB"), C("m_cA", blue), C("m_cB", white),
          C("m_cC", Z::Color::get_yellow()), C("m_cD", black), Empty("m_hCurveC"), Empty("m_hCurveD"), Flat("m_hCurveE"), Empty("m_hCurveF"),
          Flat("m_hCurveG"), F("m_fStep", 0.2f), Flat("m_hCurveH"), Curves("m_hCurveSetA", 3), Curves("m_hCurveSetB", 6)}},
        {"SceneLabel", Component<SceneLabel>(), {Text("m_sText"), I("m_iOrder", 0)}},
        {"SceneTuningA", Component<SceneTuningA>(),
         {I("m_iColumns", 20), I("m_iRows", 20), I("m_iFirst", 0), F("m_fScaleA", 1), F("m_fScaleB", 1), F("m_fScaleC", 1), F("m_fScaleD", 1),
          F("m_fWidth", 96), F("m_fHeight", 128), F("m_fOffset", 0), F("m_fSize", 128), F("m_fSpacing", 0), F("m_fRatio", 0.35f)}},
        {"SceneTuningB", Component<SceneTuningB>(),
         {Rise("m_hRiseA"), Rise("m_hRiseB"), Empty("m_hCurveA"), Fall("m_hFallA"), Fall("m_hFallB"), Fall("m_hFallC"), Empty("m_hCurveB"),
          Rise("m_hRiseC"), F("m_fWeightA", 1), Fall("m_hFallD"), Fall("m_hFallE"), F("m_fWeightB", 1), Rise("m_hRiseD"), Rise("m_hRiseE"),
          F("m_fMin", 0.25f), F("m_fMax", 2), I("m_iSteps", 3), C("m_cA", black), C("m_cB", black), I("m_iFlags", 0), Whites("m_hPalette", 8),
          NoItems("m_hListA"), NoItems("m_hListB")}},
    };
    for (const ClassCase& c : cases)
    {
        System::Object* o = c.make();
        // Unlike an ASSERT inside Check, this one ends the whole test, and the remaining rows are
        // not visited.
        ASSERT_NE(o, nullptr) << c.name;
        EXPECT_EQ(o->rt_class->name, c.name);
        // Field positions start over with each class, so the order check does as well.
        size_t last = SIZE_MAX;
        for (const Expect& e : c.fields)
            Check(c.name, o, e, &last);
    }
}

// The object registry's two lists show under their headings.
TEST_F(TuningData, TheObjectRegistrysListsStandUnderTheirHeadings)
{
    const std::pair<const char*, const char*> headed[] = {{"m_hTextures", "Textures"}, {"m_hPrefabs", "Prefabs"}};
    rt::RuntimeClass* k = rt::ClassOf<ObjectRegistry>();
    for (const auto& [field, heading] : headed)
    {
        rt::RuntimeField* f = nullptr;
        // Runs through all fields without stopping, so the last field of that name would be taken.
        for (rt::RuntimeField* candidate : k->fields)
            if (candidate->name == field)
                f = candidate;
        ASSERT_NE(f, nullptr) << field;
        const char* text = ZeruzEngine::GetFieldAttributeText(f, rt::ClassOf<ZeruzEngine::HeaderAttribute>());
        // A field without a heading is compared as "(none)", which fails against "Textures" with a
        // readable message.
        EXPECT_STREQ(text != nullptr ? text : "(none)", heading) << field;
    }
}

// Complements the table, which compares only stored keys: here the curves are evaluated.
TEST_F(TuningData, TheCurveShapesEvaluateAsNamedInsideAndOutsideTheirKeys)
{
    CurveRef flat = TuningCurves::FlatOne(), empty = TuningCurves::Empty(), linear = TuningCurves::Linear();
    // Times before 0 and after 1 are included because flat must hold 1 and empty must give 0
    // everywhere, not only between the keys.
    for (float t : {-5.0f, -0.5f, 0.0f, 0.3f, 1.0f, 2.0f, 40.0f})
    {
        EXPECT_FLOAT_EQ(flat->Evaluate(t), 1.0f) << t;
        EXPECT_EQ(empty->Evaluate(t), 0.0f) << t;
    }
    // Linear is sampled from 0 to 1, where value equals time, 0.25 giving 0.25; the tolerance
    // allows for rounding in the evaluation.
    for (float t : {0.0f, 0.25f, 0.5f, 0.8f, 1.0f})
        EXPECT_NEAR(linear->Evaluate(t), t, 1e-6f) << t;
}
}  // namespace tuningtest
