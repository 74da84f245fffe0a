// Small tuning records authored in the character prefabs, with no
// operations besides their defaults, and two helper components: a cache of
// the inverse-kinematics component and a marker that only lives outside
// play.
#pragma once
#include <cstdint>

#include "game/services/Pools.h"
#include "platform/ikkit/IKKit.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Color.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

namespace Game
{
namespace SettingTypes
{
using Curve = Ref<ZeruzEngine::AnimationCurve>;
using Str = Ref<System::String>;
using V3 = ZeruzEngine::Vector3;
using Colour = ZeruzEngine::Color;
// A curve over 0..1 holding one value, with zero tangents.
Curve Flat(float value);
// A curve without keys.
Curve Empty();
Str EmptyString();
}  // namespace SettingTypes

// Each settings list is a macro of X(type, name, default) entries, expanded once for each of these
// three helpers. This one declares the member and drops the default. A type must not contain a
// bare comma, since the preprocessor would split it into two arguments; commas inside parentheses,
// as in V3(1.0f, 1.0f, 1.0f), are fine.
#define ZERUZ_SETTING_MEMBER(T, name, value) T name;
// Becomes an assignment inside Ctor, so X(float, m_fMix, 0.5f) turns into m_fMix = 0.5f; and the
// default expression is evaluated again for every instance, in list order.
#define ZERUZ_SETTING_DEFAULT(T, name, value) name = value;
// Starts with a dot and has no semicolon so that the entries chain onto the b.Ctor call. The
// registered name is the member's identifier as text, so renaming an entry also renames the field
// the engine sees.
#define ZERUZ_SETTING_FIELD(T, name, value) .Field(#name, &Self::name)
// Expands LIST three times, which keeps members, defaults and registered fields in step: a new
// setting needs just one new list entry. The using directive covers Ctor alone, so defaults may
// say V3 or Colour, while the types in a list need the SettingTypes:: prefix. A default may also
// be nullptr, as for m_hExtraCurve in CurveArraySettings, and readers of such a field must allow
// for null.
#define ZERUZ_SETTINGS_RECORD(Name, LIST)                           \
    struct Name : ZeruzEngine::MonoBehaviour                        \
    {                                                               \
        using Self = Name;                                          \
        LIST(ZERUZ_SETTING_MEMBER)                                  \
        void Ctor()                                                 \
        {                                                           \
            using namespace SettingTypes;                           \
            LIST(ZERUZ_SETTING_DEFAULT)                             \
        }                                                           \
        ZERUZ_CLASS(Name, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", #Name) \
        {                                                           \
            b.Ctor<&Self::Ctor>() LIST(ZERUZ_SETTING_FIELD);        \
        }                                                           \
    };

// One named colour of the colour-curve record.
struct ColourCurveEntry : System::Object
{
    Ref<System::String> m_hNameA;
    Ref<System::String> m_hNameB;
    ZeruzEngine::Color m_cColour;
    void Ctor()
    {
        m_hNameA = SettingTypes::EmptyString();
        m_hNameB = SettingTypes::EmptyString();
        // Opaque black, as the last component is alpha. ColourCurveSettings gives its own
        // m_cColour the same start.
        m_cColour = ZeruzEngine::Color(0.0f, 0.0f, 0.0f, 1.0f);
    }
    ZERUZ_CLASS(ColourCurveEntry, System::Object, "Game.dll", "Game", "ColourCurveEntry")
    {
        // This class is a plain object and not a component, so the serializable flag is what marks
        // it for storing inside the m_hEntries array of a record. The field names are written by
        // hand here, outside the list macros, so a new member needs its own Field call as well.
        b.Ctor<&ColourCurveEntry::Ctor>()
            .Flags(rt::kClassSerializable)
            .Field("m_hNameA", &ColourCurveEntry::m_hNameA)
            .Field("m_hNameB", &ColourCurveEntry::m_hNameB)
            .Field("m_cColour", &ColourCurveEntry::m_cColour);
    }
};
namespace SettingTypes
{
using Entries = Ref<rt::Array<Ref<ColourCurveEntry>>>;
using Floats = Ref<rt::Array<float>>;
using FloatList = Ref<List<float>>;
// Declared in this second namespace block because the Entries alias needs ColourCurveEntry to be
// known first.
Entries FourEntries();
// Five evenly spaced values with both ends included: index i holds i / 4, so index 3 gives 0.75.
// The caller owns a fresh array and may write to it without changing the table it was copied from.
Floats CurveArrayConstants();
}  // namespace SettingTypes

#define ZERUZ_COLOUR_CURVE_SETTINGS(X)                                                                                      \
    X(SettingTypes::Entries, m_hEntries, SettingTypes::FourEntries()) X(SettingTypes::Str, m_hLabelA, SettingTypes::EmptyString())                     \
    X(SettingTypes::Str, m_hLabelB, SettingTypes::EmptyString()) X(SettingTypes::Colour, m_cColour, Colour(0.0f, 0.0f, 0.0f, 1.0f)) X(float, m_fMix, 0.5f) \
    X(SettingTypes::Curve, m_hCurveA, SettingTypes::Flat(1.0f)) X(SettingTypes::Curve, m_hCurveB, SettingTypes::Flat(1.0f)) X(SettingTypes::Curve, m_hCurveC, SettingTypes::Flat(1.0f)) \
    X(SettingTypes::Curve, m_hCurveD, SettingTypes::Empty()) X(SettingTypes::Curve, m_hCurveE, SettingTypes::Empty()) X(float, m_fBlendA, 0.5f)           \
    X(float, m_fBlendB, 0.5f) X(SettingTypes::Curve, m_hCurveF, SettingTypes::Flat(1.0f)) X(SettingTypes::Curve, m_hCurveG, SettingTypes::Flat(1.0f))      \
    X(SettingTypes::Curve, m_hCurveH, SettingTypes::Flat(1.0f)) X(SettingTypes::Curve, m_hCurveI, SettingTypes::Empty()) X(SettingTypes::Curve, m_hCurveJ, SettingTypes::Empty())
// Every instance builds ten curves and four entries of its own, so constructing this record costs
// noticeably more than the purely numeric ones below.
ZERUZ_SETTINGS_RECORD(ColourCurveSettings, ZERUZ_COLOUR_CURVE_SETTINGS)

#define ZERUZ_COUNT_SCALE_SETTINGS(X) X(int32_t, m_iCount, 10) X(SettingTypes::V3, m_vScale, V3(1.0f, 1.0f, 1.0f))
ZERUZ_SETTINGS_RECORD(CountScaleSettings, ZERUZ_COUNT_SCALE_SETTINGS)

#define ZERUZ_FLAT_CURVE_SETTINGS(X)                                                                                          \
    X(SettingTypes::Curve, m_hCurveA, SettingTypes::Flat(0.0f)) X(SettingTypes::Curve, m_hCurveB, SettingTypes::Flat(1.0f)) X(SettingTypes::Curve, m_hCurveC, SettingTypes::Flat(0.0f)) \
    X(SettingTypes::Curve, m_hCurveD, SettingTypes::Flat(0.0f)) X(SettingTypes::Curve, m_hCurveE, SettingTypes::Flat(0.0f)) X(SettingTypes::Curve, m_hCurveF, SettingTypes::Flat(0.0f))
ZERUZ_SETTINGS_RECORD(FlatCurveSettings, ZERUZ_FLAT_CURVE_SETTINGS)

#define ZERUZ_SIZE_SETTINGS(X) X(float, m_fWidth, 128.0f) X(float, m_fHeight, 128.0f) X(float, m_fScale, 1.0f)
ZERUZ_SETTINGS_RECORD(SizeSettings, ZERUZ_SIZE_SETTINGS)

#define ZERUZ_TIMED_SETTINGS(X) X(int32_t, m_iFrames, 28800) X(SettingTypes::V3, m_vOffset, V3())
ZERUZ_SETTINGS_RECORD(TimedSettings, ZERUZ_TIMED_SETTINGS)

#define ZERUZ_SCALE_SETTINGS(X)                                                                                         \
    X(float, m_fAmount, 0.1f) X(SettingTypes::V3, m_vScale, V3(1.0f, 1.0f, 1.0f)) X(SettingTypes::V3, m_vSpread, V3(2.4f, 1.0f, 0.0f))                 \
    X(SettingTypes::FloatList, m_hValues, rt::New<List<float>>())
ZERUZ_SETTINGS_RECORD(ScaleSettings, ZERUZ_SCALE_SETTINGS)

#define ZERUZ_CURVE_ARRAY_SETTINGS(X)                                                                                     \
    X(SettingTypes::Curve, m_hCurve, SettingTypes::Empty()) X(SettingTypes::V3, m_vScale, V3(1.0f, 1.0f, 1.0f)) X(float, m_fStep, 0.2f)                 \
    X(SettingTypes::Floats, m_hConstants, SettingTypes::CurveArrayConstants()) X(bool, m_bFlagA, true) X(bool, m_bFlagB, true)           \
    X(bool, m_bFlagC, true) X(float, m_fValue, 0.0f) X(int32_t, m_iCount, 0) X(SettingTypes::Curve, m_hExtraCurve, nullptr)
ZERUZ_SETTINGS_RECORD(CurveArraySettings, ZERUZ_CURVE_ARRAY_SETTINGS)

struct EmptyComponentA : ZeruzEngine::MonoBehaviour
{
    // The body is empty because there are no fields or methods to register.
    ZERUZ_CLASS(EmptyComponentA, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "EmptyComponentA") {}
};
// Kept as a type of its own although it has the same empty content: component lookups go by type,
// so merging these classes would make them impossible to tell apart.
struct EmptyComponentB : ZeruzEngine::MonoBehaviour
{
    ZERUZ_CLASS(EmptyComponentB, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "EmptyComponentB") {}
};
struct EmptyComponentC : ZeruzEngine::MonoBehaviour
{
    ZERUZ_CLASS(EmptyComponentC, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "EmptyComponentC") {}
};

// The object's inverse-kinematics component, fetched on first use.
struct IKComponentCache : ZeruzEngine::MonoBehaviour
{
    // Null until GetIK has found a component. Read it through GetIK, since the field by itself
    // doesn't show whether a search has taken place.
    Ref<IKKit::BipedComponent> m_hCached;
    // Returns null when the game object has no such component. Once one is found, it is returned
    // without a new search for as long as the reference tests as set, so a replacement added
    // meanwhile is not noticed.
    Ref<IKKit::BipedComponent> GetIK();
    ZERUZ_CLASS(IKComponentCache, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "IKComponentCache")
    {
        // Marked as not serialized because the reference is a runtime lookup result, to be found
        // afresh by each instance and not stored with the prefab.
        b.Field("m_hCached", &IKComponentCache::m_hCached, rt::kFieldPrivate | rt::kFieldNotSerialized).Method<&IKComponentCache::GetIK>("GetIK");
    }
};

// Present only while editing: gone as soon as play starts.
struct EditorOnlyMarker : ZeruzEngine::MonoBehaviour
{
    void Awake();
    // The engine finds Awake through this registered name, so the string must stay as it is for
    // the check to run.
    ZERUZ_CLASS(EditorOnlyMarker, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "EditorOnlyMarker") { b.Method<&EditorOnlyMarker::Awake>("Awake"); }
};

// A value that sorts by its float: 1 when greater, -1 when smaller, else 0.
struct SortValue
{
    float m_fKey;
    // Gives ascending order: keys 2.0 and 1.5 return 1, and swapping them returns -1. It compares
    // instead of subtracting, because a difference such as 0.5 would be cut to 0 when converted to
    // int32_t and the two keys would pass as equal.
    static int32_t Compare(SortValue a, SortValue b) { return a.m_fKey > b.m_fKey ? 1 : a.m_fKey < b.m_fKey ? -1 : 0; }
    ZERUZ_STRUCT(SortValue, "Game.dll", "Game", "SortValue", true) { b.Field("m_fKey", &SortValue::m_fKey); }
};
}  // namespace Game
