// The starting values of the game's small records and components, each
// written out field by field in declaration order: records as made at run
// time, components as a new one added to an object.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "game/actors/FieldDefaults.h"
#include "game/services/TunableRecords.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourTestSupport.h"
#include "tests/game/GameTestSupport.h"

namespace fielddefaultstest
{
using namespace Game;
namespace Z = ZeruzEngine;

// Writes values in a fixed form: floats as the shortest text, curves by
// their key count, lists by their length, texts quoted.
class FieldDefaultsOut
{
public:
    // The stream keeps its default six significant digits, so 1/60 is written as 0.0166667 and a
    // whole number such as 2.0f as plain 2. Values that differ beyond the sixth digit read the
    // same in the expected texts.
    FieldDefaultsOut& operator<<(float v)
    {
        m_Out << Sep() << v;
        return *this;
    }
    // The suffix i keeps whole numbers apart from floats: 40i is an integer field, 40 would be a
    // float one. A field that changes its type therefore fails its case even when the value stays
    // equal.
    FieldDefaultsOut& operator<<(int32_t v)
    {
        m_Out << Sep() << v << "i";
        return *this;
    }
    // Without this overload a bool would be promoted to int32_t and written as 1i or 0i.
    FieldDefaultsOut& operator<<(bool v)
    {
        m_Out << Sep() << (v ? "true" : "false");
        return *this;
    }
    // Vectors and colours go out as bare components with no brackets, so the expected text doesn't
    // show where one field ends. "2 0.4" may be one Vector2 or two floats; the order of fields in
    // the case tells which.
    FieldDefaultsOut& operator<<(Z::Vector2 v) { return *this << v.x << v.y; }
    FieldDefaultsOut& operator<<(Z::Vector3 v) { return *this << v.x << v.y << v.z; }
    FieldDefaultsOut& operator<<(Z::Vector4 v) { return *this << v.x << v.y << v.z << v.w; }
    FieldDefaultsOut& operator<<(Z::Color v) { return *this << v.r << v.g << v.b << v.a; }
    // Null and empty stay distinct: a null reference gives the bare word null, an empty text gives
    // two quotes. The overloads below pass a null string here to write their own null.
    FieldDefaultsOut& operator<<(Ref<System::String> v)
    {
        m_Out << Sep() << (v == nullptr ? std::string("null") : "\"" + rt::ToUtf8(v.Get()) + "\"");
        return *this;
    }
    // The key count stands for the whole curve: curve0 is an existing curve without keys, null is
    // a missing one. Key times and values don't show, which is why the flat curve's value is read
    // in a test of its own.
    FieldDefaultsOut& operator<<(FieldCurve v)
    {
        m_Out << Sep() << (v == nullptr ? std::string("null") : "curve" + std::to_string(v->get_length()));
        return *this;
    }
    // This non-template overload wins over the generic array one below for arrays of curves. A
    // null array and an empty one both write nothing here, and a filled one writes one curve entry
    // per element.
    FieldDefaultsOut& operator<<(Ref<rt::Array<FieldCurve>> v)
    {
        for (int32_t i = 0; v != nullptr && i < v->get_Length(); ++i)
            *this << (*v)[i];
        return *this;
    }
    FieldDefaultsOut& operator<<(Ref<HudIntPair> v)
    {
        if (v == nullptr)
            return *this << Ref<System::String>();
        return *this << v->m_iFirst << v->m_iSecond;
    }
    // A group is its curves followed by its weight, so a group of two curves reads "curve0 curve0
    // 0.8" and one of a single curve "curve0 0.8".
    FieldDefaultsOut& operator<<(Ref<HudCurveGroup> v)
    {
        if (v == nullptr)
            return *this << Ref<System::String>();
        return *this << v->m_hCurves << v->m_fWeight;
    }
    // Shows whether the settings object exists; its own fields are not written.
    FieldDefaultsOut& operator<<(Ref<CameraRigSettings> v)
    {
        m_Out << Sep() << (v == nullptr ? "null" : "settings");
        return *this;
    }
    // Arrays of anything else are written element by element.
    template <typename T>
    FieldDefaultsOut& operator<<(Ref<rt::Array<T>> v)
    {
        // A null array is written as null, while an empty one writes nothing. Elements go through
        // the overload for their own type, so an array of Vector2 gives two numbers per element.
        if (v == nullptr)
            return *this << Ref<System::String>();
        for (int32_t i = 0; i < v->get_Length(); ++i)
            *this << (*v)[i];
        return *this;
    }
    // Just the length is written, so this works for lists whose element type has no overload here.
    template <typename T>
    FieldDefaultsOut& operator<<(Ref<List<T>> v)
    {
        m_Out << Sep() << (v == nullptr ? std::string("null") : "list" + std::to_string(v->get_Count()));
        return *this;
    }
    std::string Str() const { return m_Out.str(); }

private:
    // The comma operator clears the flag and yields the empty text on the first call; later calls
    // yield a space. An overload that writes to m_Out must call this once per value, or the
    // spacing of the whole text shifts.
    const char* Sep() { return m_First ? (m_First = false, "") : " "; }
    std::ostringstream m_Out;
    bool m_First = true;
};

class FieldDefaults : public testing::Test
{
protected:
    void TearDown() override
    {
        // The fixture lets go of its object before the world is reset and the heap collected, so
        // its reference does not keep the object alive through the collection.
        m_Object = nullptr;
        behaviourtest::ResetWorld();
        gametest::CollectManagedHeap();
    }
    // Puts a new component on a new object, so nothing carries over from an earlier case. The
    // fixture holds just the latest object: a second call replaces the first, and a component from
    // before must not be relied on afterwards.
    template <typename T>
    Ref<T> Component()
    {
        m_Object = rt::New<Z::GameObject>(rt::NewString("Defaults"));
        return m_Object->AddComponent<T>();
    }
    Ref<Z::GameObject> m_Object;
};

TEST_F(FieldDefaults, EveryClassStartsWithItsValuesInDeclarationOrder)
{
    struct Case
    {
        const char* name;
        // A function rather than a finished text, so that the object is made when the loop reaches
        // the case and not while the table is being built.
        std::function<std::string()> values;
        const char* expected;
    };
    // Cases that add a component capture the fixture, because Component() is its member; those
    // that make a plain record or read constants capture nothing. Each expected text lists the
    // fields in the order the case streams them, so a new field needs an entry in both places.
    const Case cases[] = {
        {"camera rig tint",
         [&] {
             Ref<CameraRigTint> c = Component<CameraRigTint>();
             // Both colours share their first three components and differ in alpha, 1 against 0.4.
             // The next 1 is the duration.
             return (FieldDefaultsOut() << c->m_cColour << c->m_cFadedColour << c->m_fDuration << c->m_hTargets).Str();
         },
         "0.506 0.929 0.612 1 0.506 0.929 0.612 0.4 1 list0"},
        {"camera rig colour",
         [&] {
             Ref<CameraRigColour> c = Component<CameraRigColour>();
             return (FieldDefaultsOut() << c->m_cColour << c->m_fDuration << c->m_hCurve << c->m_hSettings).Str();
         },
         "0.392 0.816 1 1 2 curve0 settings"},
        {"camera rig names",
         [] {
             FieldDefaultsOut out;
             // A bare const char* would convert to bool and be written as true, so each name is
             // wrapped as a managed string first.
             for (const char* name : CameraRigNames::kNames)
                 out << Ref<System::String>(rt::NewString(name));
             return out.Str();
         },
         "\"CameraRig\" \"CameraPivot\" \"CameraArm\" \"CameraTarget\""},
        {"camera rig lists",
         [&] {
             Ref<CameraRigLists> c = Component<CameraRigLists>();
             return (FieldDefaultsOut() << c->m_hFirst << c->m_hSecond).Str();
         },
         "list0 list0"},
        {"pickup placement",
         [] {
             Ref<PickupPlacement> r = rt::New<PickupPlacement>();
             // Read as 55, then (0, 0, 0), (0, 0, 0.8) and (0, 0, 1.2): the two later offsets
             // differ from zero in z alone.
             return (FieldDefaultsOut() << r->m_fDistance << r->m_vOffset << r->m_vNearOffset << r->m_vFarOffset).Str();
         },
         "55 0 0 0 0 0 0.8 0 0 1.2"},
        {"named runner record", [] { return (FieldDefaultsOut() << rt::New<NamedRunnerRecord>()->m_hName).Str(); }, "\"\""},
        {"trigger parameters",
         [] {
             Ref<TriggerParameters> r = rt::New<TriggerParameters>();
             return (FieldDefaultsOut() << r->m_hName << r->m_vTiming).Str();
         },
         "\"\" 2 0.4"},
        {"actor curve record A",
         [] {
             Ref<ActorCurveRecordA> r = rt::New<ActorCurveRecordA>();
             // Six curves stand between the step and the flag; record B below has seven and
             // neither flag nor list.
             return (FieldDefaultsOut() << r->m_fStep << r->m_hCurves << r->m_bEnabled << r->m_hValues).Str();
         },
         "0.0166667 curve0 curve0 curve0 curve0 curve0 curve0 true list0"},
        {"actor curve record B",
         [] {
             Ref<ActorCurveRecordB> r = rt::New<ActorCurveRecordB>();
             return (FieldDefaultsOut() << r->m_fStep << r->m_hCurves).Str();
         },
         "0.0166667 curve0 curve0 curve0 curve0 curve0 curve0 curve0"},
        {"text shaping pair",
         [] {
             // The one record here made with constructor arguments. They land in the fields in the
             // order given and are written in decimal: 0x644 is 1604, 0x627 is 1575.
             Ref<TextShapingPair> r = rt::New<TextShapingPair>(0x644, 0x627);
             return (FieldDefaultsOut() << r->m_iFirst << r->m_iSecond).Str();
         },
         "1604i 1575i"},
        {"range",
         [&] {
             Ref<RangeComponent> c = Component<RangeComponent>();
             return (FieldDefaultsOut() << c->m_fMin << c->m_fMax << c->m_hFirstName << c->m_hSecondName).Str();
         },
         "-5 5 \"\" \"\""},
        {"spawn list",
         [&] {
             Ref<SpawnListComponent> c = Component<SpawnListComponent>();
             // The delay is the pair 2 8, and 10 is the spread. The two counts that follow carry
             // the i suffix.
             return (FieldDefaultsOut() << c->m_hPrefabs << c->m_vDelay << c->m_fSpread << c->m_iSpreadCount << c->m_iLimit << c->m_hActive
                                        << c->m_hFree)
                 .Str();
         },
         "list0 2 8 10 40i 60i list0 list0"},
        {"colour curve",
         [&] {
             Ref<ColourCurveComponent> c = Component<ColourCurveComponent>();
             // After three curves come the pairs 1 1.2 and 0.25 0.5, a white colour and its curve,
             // then 16 32, 1 1 and 100 150, and last the three components of the extent, 2 2 2.
             return (FieldDefaultsOut() << c->m_hCurves << c->m_vScale << c->m_vFade << c->m_cColour << c->m_hColourCurve << c->m_vSize
                                        << c->m_vTiling << c->m_vRange << c->m_vExtent << c->m_hObjects)
                 .Str();
         },
         "curve0 curve0 curve0 1 1.2 0.25 0.5 1 1 1 1 curve0 16 32 1 1 100 150 2 2 2 list0"},
        {"switch",
         [&] {
             Ref<SwitchComponent> c = Component<SwitchComponent>();
             return (FieldDefaultsOut() << c->m_bOn << c->m_vTimes << c->m_fDuration).Str();
         },
         "true 0.75 0.5 0.75 0.5 2"},
        {"weight", [&] { return (FieldDefaultsOut() << Component<WeightComponent>()->m_fWeight).Str(); }, "0.5"},
        {"count",
         [&] {
             Ref<CountComponent> c = Component<CountComponent>();
             // Each count is followed by its own pair: 5i with 120 0.2, then 3i with 90 0.05.
             return (FieldDefaultsOut() << c->m_iCount << c->m_vFirst << c->m_iSecondCount << c->m_vSecond << c->m_fWeight << c->m_hCurves).Str();
         },
         "5i 120 0.2 3i 90 0.05 0.5 curve0 curve0 curve0 curve0 curve0"},
        {"distance", [&] { return (FieldDefaultsOut() << Component<DistanceComponent>()->m_fDistance).Str(); }, "55"},
        {"limit",
         [&] {
             Ref<LimitComponent> c = Component<LimitComponent>();
             return (FieldDefaultsOut() << c->m_fMin << c->m_fMax).Str();
         },
         "-5 5"},
        {"small count",
         [&] {
             Ref<SmallCountComponent> c = Component<SmallCountComponent>();
             return (FieldDefaultsOut() << c->m_fValue << c->m_iValueCount << c->m_iCount).Str();
         },
         "6 40i 16i"},
        {"named lists",
         [&] {
             Ref<NamedListsComponent> c = Component<NamedListsComponent>();
             // These names start with real text, unlike those of the range component, which start
             // empty.
             return (FieldDefaultsOut() << c->m_hFirstName << c->m_hSecondName << c->m_hObjects).Str();
         },
         "\"Primary\" \"Secondary\" list0"},
        {"lookup record",
         [] {
             Ref<LookupRecord> r = rt::New<LookupRecord>();
             // A new table exists, holds no entry and already reports a room of 8.
             return (FieldDefaultsOut() << r->m_hTable->get_Count() << r->m_hTable->GetRoom()).Str();
         },
         "0i 8i"},
        {"score HUD",
         [&] {
             Ref<ScoreHudTunables> c = Component<ScoreHudTunables>();
             // Two writers are joined by " |". The second starts with a fresh separator flag, so
             // its first value, 17i, follows the bar without a space. That value is the length of
             // the label array; the labels themselves are not written.
             return (FieldDefaultsOut() << c->m_hScorePairs << c->m_hComboRange << c->m_iPopupFrames << c->m_hPopupSize << c->m_iPopupHeight
                                        << c->m_hPopupScales << c->m_hPopupCurves << c->m_hPopupFadeCurves << c->m_fPopupDuration
                                        << c->m_hPopupTexts << c->m_hPopupPrefix << c->m_vPopupShake << c->m_vPopupRise << c->m_hBarCurves
                                        << c->m_vBarTiming << c->m_vBarSpeed << c->m_iBarWidth << c->m_bBarsShown << c->m_hStreakSteps
                                        << c->m_hStreakFrames << c->m_fStreakScale << c->m_hFlashCountA << c->m_fFlashScaleA
                                        << c->m_vFlashRange << c->m_hFlashCountB << c->m_fFlashScaleB << c->m_bFlashShown
                                        << c->m_vPulseRange << c->m_bPulseShown)
                       .Str() +
                    " |" +
                    (FieldDefaultsOut() << c->m_hLabels->get_Length() << c->m_hResultLabels << c->m_hResultSize << c->m_vResultHeight
                                        << c->m_hCurveGroups << c->m_hShakeGroupCurves << c->m_vShakeGroup << c->m_hTotalSize
                                        << c->m_iTotalHeight << c->m_hTotalScales << c->m_hTotalCurves << c->m_fTotalDuration
                                        << c->m_fTotalWeight << c->m_hTotalFadeCurves)
                        .Str();
         },
         "25i 50i 100i 10i 25i 50i 25i 10i 100i 10i 25i 1000i 100i 100i 50i 100i 50i 100i 100i 100i 10i 100i 10i 1000i 1000i 100000i "
         "5i 15i 30i 96i 128i 76i 1.7 20 1.7 20 1.7 20 1.7 20 curve0 curve0 curve0 curve0 curve0 curve0 2 "
         "\"HudPopup1\" \"HudPopup2\" \"HudPopup3\" \"HudPopup4\" \"\" 1 0.02 -100 -80 curve0 curve0 curve0 curve0 curve0 "
         "0.9 0.1 0.002 0.1 0.02 0.04 384i true 8i 12i 10i 20i 1 3i 6i 1 0.5 1.5 3i 6i 1 true 0.2 1.4 true |"
         "17i \"HudResult1\" \"HudResult2\" \"HudResult3\" 96i 128i 76 0.8 "
         "curve0 curve0 0.8 curve0 0.8 curve0 curve0 0.8 curve0 0.8 curve0 curve0 0.8 curve0 0.8 curve0 curve0 0.8 curve0 0.8 "
         "curve0 curve0 0.8 curve0 0.8 curve0 curve0 0.8 "
         "curve0 curve0 curve0 curve0 curve0 1 0.02 96i 128i 76i 1.7 20 1.7 20 1.7 20 1.7 20 curve0 curve0 curve0 2 0.8 curve0 curve0"},
        {"curve set",
         [&] {
             Ref<CurveSetComponent> c = Component<CurveSetComponent>();
             // Three entries start with two keys instead of none: the flat curve, the second flat
             // curve and the entry written straight after it.
             return (FieldDefaultsOut() << c->m_fFirstScale << c->m_hFirstCurve << c->m_fSecondScale << c->m_hSecondCurve << c->m_fThirdScale
                                        << c->m_hThirdCurve << c->m_vRange << c->m_hRangeCurves << c->m_fFourthScale << c->m_hFourthCurve
                                        << c->m_hFlatCurve << c->m_hFifthCurve << c->m_hMiddleCurves << c->m_fWeight << c->m_hWeightCurve
                                        << c->m_hSecondFlatCurve << c->m_hGroupCurves << c->m_hLastCurve << c->m_hTailCurves)
                 .Str();
         },
         "6 curve0 3.5 curve0 3 curve0 1 0.5 curve0 curve0 2 curve0 curve2 curve0 curve0 curve0 curve0 1 curve0 curve2 "
         "curve2 curve0 curve0 curve0 curve0 curve0 curve0 curve0 curve0"},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports every case that differs,
    // each under its name.
    for (const Case& c : cases)
        EXPECT_EQ(c.values(), c.expected) << c.name;
}

TEST_F(FieldDefaults, EachEmptyCurveIsItsOwn)
{
    // A shared curve would let one authored change reach every field.
    Ref<ActorCurveRecordA> a = rt::New<ActorCurveRecordA>(), b = rt::New<ActorCurveRecordA>();
    // The pointers are compared, not the contents: first two curves of one record, then the same
    // curve of two records. Both pairs would be equal if the defaults came from one shared empty
    // curve.
    EXPECT_NE((*a->m_hCurves)[0].Get(), (*a->m_hCurves)[1].Get());
    EXPECT_NE((*a->m_hCurves)[0].Get(), (*b->m_hCurves)[0].Get());
    Ref<CurveSetComponent> c = Component<CurveSetComponent>();
    ASSERT_EQ(c->m_hFlatCurve->get_length(), 2);
    // The text form shows this curve as curve2 and nothing more, so its value of 1 is checked
    // here.
    EXPECT_EQ(c->m_hFlatCurve->Evaluate(0.5f), 1.0f);
    EXPECT_NE(c->m_hFlatCurve.Get(), c->m_hSecondFlatCurve.Get());
}
}  // namespace fielddefaultstest
