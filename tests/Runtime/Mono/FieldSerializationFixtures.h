// Script classes whose fields exercise the field-serialization rules.
#pragma once
#include "Runtime/Math/AnimationCurveKeys.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"

namespace sertest
{
using rt::Ref;
using System::String;
// Alias for the managed list, so field types below read as in script code. A List field holds a
// reference that can be null, apart from whatever its elements are.
template<class T>
using List = System::Collections::Generic::List<T>;

// The underlying type sets the width of a field of this enum, here one byte. On is 9 and not 1, so
// its number differs from its position in the list.
enum class ByteMode : uint8_t
{
    Off = 0,
    On = 9,
};
// Eight bytes wide, unlike ByteMode. No enumerator stands for zero, so a zero-filled field holds a
// number that has no name.
enum class LongMode : int64_t
{
    Big = 1,
};
}  // namespace sertest
// Both enums are registered at global scope under qualified names, which is why the namespace
// closes above and reopens below.
ZERUZ_ENUM(sertest::ByteMode, "Game.dll", "Game", "ByteMode")
ZERUZ_ENUM(sertest::LongMode, "Game.dll", "Game", "LongMode")

namespace sertest
{
// A value type: a holder embeds its bytes, so unlike Inner it can be neither null nor shared
// between two holders. The serializable flag marks it as fit for nesting.
struct Point
{
    int32_t x;
    float y;
    ZERUZ_STRUCT(Point, "Game.dll", "Game", "Point", false)
    {
        b.Field("x", &Point::x).Field("y", &Point::y).Flags(rt::kClassSerializable);
    }
};

// A reference type marked serializable, so a field of it can be null and two fields can share one
// object.
struct Inner : System::Object
{
    int32_t value;
    Ref<String> label;
    // Gives a constructed object a value that zero-filled memory lacks: 5 shows that the
    // constructor ran, 0 that it did not. The label is left alone.
    void Ctor() { value = 5; }
    // The braces after the macro are the body of rt_Describe, and b is its class builder. CycleA
    // shows the same function written outside its class.
    ZERUZ_CLASS(Inner, System::Object, "Game.dll", "Game", "Inner")
    {
        b.Field("value", &Inner::value).Field("label", &Inner::label).Ctor<&Inner::Ctor>().Flags(rt::kClassSerializable);
    }
};

// Not marked serializable: never nested.
struct Plain : System::Object
{
    int32_t value;
    ZERUZ_CLASS(Plain, System::Object, "Game.dll", "Game", "Plain") { b.Field("value", &Plain::value); }
};

// Its own type is the type of one of its fields, so a walk over field types never reaches an end:
// next leads to another next. Code that follows it needs a limit of its own.
struct SelfHolder : System::Object
{
    int32_t v;
    Ref<SelfHolder> next;
    ZERUZ_CLASS(SelfHolder, System::Object, "Game.dll", "Game", "SelfHolder")
    {
        b.Field("v", &SelfHolder::v).Field("next", &SelfHolder::next).Flags(rt::kClassSerializable);
    }
};

// The forward declaration is enough for the reference held in CycleA. Describing that field has to
// wait until CycleB is complete.
struct CycleB;
struct CycleA : System::Object
{
    int32_t a;
    Point p;
    Ref<CycleB> b;
    // Ending in a semicolon, the macro only declares rt_Describe, and the body follows after
    // CycleB.
    ZERUZ_CLASS(CycleA, System::Object, "Game.dll", "Game", "CycleA");
};
// Closes the loop: CycleA.b leads here and CycleB.a leads back, so the recursion takes two types
// and comparing a field's type with its direct owner does not reveal it.
struct CycleB : System::Object
{
    int32_t b;
    Ref<CycleA> a;
    ZERUZ_CLASS(CycleB, System::Object, "Game.dll", "Game", "CycleB")
    {
        b.Field("b", &CycleB::b).Field("a", &CycleB::a).Flags(rt::kClassSerializable);
    }
};
// It must be inline, because a function defined outside its class in a header would otherwise be
// defined again in every source file that includes it.
inline void CycleA::rt_Describe(::rt::ClassBuilder<CycleA>& b)
{
    b.Field("a", &CycleA::a).Field("p", &CycleA::p).Field("b", &CycleA::b).Flags(rt::kClassSerializable);
}

// Entry point into the cycle: root leads to CycleA, then CycleB, then CycleA again.
struct CycleHost : ZeruzEngine::MonoBehaviour
{
    Ref<CycleA> root;
    ZERUZ_CLASS(CycleHost, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "CycleHost") { b.Field("root", &CycleHost::root); }
};

struct BaseScript : ZeruzEngine::MonoBehaviour
{
    int64_t baseValue;  // 8 bytes: no tail padding for the derived class to reuse
    ZERUZ_CLASS(BaseScript, ZeruzEngine::MonoBehaviour, "Game.dll", "SerTest", "BaseScript") { b.Field("baseValue", &BaseScript::baseValue); }
};

// One field of every kind the rules tell apart.
struct AllFields : BaseScript
{
    // All these members are public to C++. What the runtime takes as private, read-only or not
    // serialized depends on the flags given with the field's description, as for
    // Secretive::hidden.
    int32_t publicInt;
    int32_t privateSerialized;
    int32_t privatePlain;
    int32_t notSerialized;
    int32_t readOnly;
    int32_t dotted;
    // One copy shared by all instances, so it takes no room in the object. Being a plain static
    // member, it needs exactly one definition outside the class.
    static int32_t s_Static;
    Ref<System::MulticastDelegate> callback;
    Ref<System::Collections::Generic::Dictionary<int32_t, int32_t>> table;
    // The primitives have mixed widths, so alignment leaves gaps. If flag sits at a multiple of
    // eight, call it 0, then shortValue is at 4 after one unused byte, intValue at 12, and
    // longValue at 24 after four unused bytes. Copying the block as a whole would include those
    // gaps.
    bool flag;
    uint8_t byteValue;
    int8_t sbyteValue;
    int16_t shortValue;
    uint16_t ushortValue;
    char16_t charValue;
    int32_t intValue;
    uint32_t uintValue;
    int64_t longValue;
    uint64_t ulongValue;
    float floatValue;
    double doubleValue;
    Ref<String> text;
    Ref<rt::Array<int32_t>> ints;
    Ref<List<float>> floats;
    Ref<rt::Array<Ref<String>>> texts;
    // An array whose elements are arrays: each inner one is a separate object that can be null or
    // have its own length.
    Ref<rt::Array<Ref<rt::Array<int32_t>>>> jagged;
    // Held by reference, while point below is embedded. The same contrast holds for the
    // collections: inners stores references that can each be null, points stores the structs
    // themselves.
    Ref<Inner> inner;
    Point point;
    Ref<Plain> plain;
    Ref<SelfHolder> self;
    // A reference to the script's own class. Unlike SelfHolder, the target is a MonoBehaviour, so
    // it is an engine object and not plain nested data.
    Ref<AllFields> sameScript;
    Ref<rt::Array<Ref<Inner>>> inners;
    Ref<List<Point>> points;
    Ref<ZeruzEngine::GameObject> target;
    Ref<List<Ref<ZeruzEngine::GameObject>>> targets;
    ByteMode mode;
    LongMode longMode;
    ZERUZ_CLASS(AllFields, BaseScript, "Game.dll", "SerTest", "AllFields");
};

// Private fields serialized through the class attribute (added at run time).
struct Secretive : ZeruzEngine::MonoBehaviour
{
    int32_t hidden;
    // The description gives only the private flag, so the field by itself carries no mark that
    // asks for serialization.
    ZERUZ_CLASS(Secretive, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "Secretive") { b.Field("hidden", &Secretive::hidden, rt::kFieldPrivate); }
};

// Counts its serialization callbacks; the interface is attached at run time.
struct Receiver : ZeruzEngine::MonoBehaviour
{
    // The value is ordinary data, while before and after are counters that the two callbacks raise
    // by one per call.
    int32_t value;
    int32_t before;
    int32_t after;
    void OnBeforeSerialize() { ++before; }
    void OnAfterDeserialize() { ++after; }
    ZERUZ_CLASS(Receiver, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "Receiver")
    {
        // The counters are flagged as not serialized. If they were stored, loading could replace a
        // live count with an older one, and a test could no longer tell how often a callback ran.
        b.Field("value", &Receiver::value)
            .Field("before", &Receiver::before, rt::kFieldPublic | rt::kFieldNotSerialized)
            .Field("after", &Receiver::after, rt::kFieldPublic | rt::kFieldNotSerialized)
            .Method<&Receiver::OnBeforeSerialize>("OnBeforeSerialize")
            .Method<&Receiver::OnAfterDeserialize>("OnAfterDeserialize");
    }
};

// The engine's own value types as script code declares them.
struct Matrix4x4
{
    // The second digit changes slowest: m00, m10, m20, m30 come first, then m01. The sixteen
    // floats take 64 bytes without gaps, and m01 starts at byte 16.
    float m00, m10, m20, m30, m01, m11, m21, m31, m02, m12, m22, m32, m03, m13, m23, m33;
    ZERUZ_STRUCT(Matrix4x4, ZERUZ_CORE_MODULE, "ZeruzEngine", "Matrix4x4", false)
    {
        // The fields are registered in the same order as they are declared, so walking the
        // description visits memory from front to back.
        b.Field("m00", &Matrix4x4::m00).Field("m10", &Matrix4x4::m10).Field("m20", &Matrix4x4::m20).Field("m30", &Matrix4x4::m30);
        b.Field("m01", &Matrix4x4::m01).Field("m11", &Matrix4x4::m11).Field("m21", &Matrix4x4::m21).Field("m31", &Matrix4x4::m31);
        b.Field("m02", &Matrix4x4::m02).Field("m12", &Matrix4x4::m12).Field("m22", &Matrix4x4::m22).Field("m32", &Matrix4x4::m32);
        b.Field("m03", &Matrix4x4::m03).Field("m13", &Matrix4x4::m13).Field("m23", &Matrix4x4::m23).Field("m33", &Matrix4x4::m33);
    }
};
// Four single bytes without padding, so an array of three colors holds 12 bytes in a row.
struct Color32
{
    uint8_t r, g, b, a;
    ZERUZ_STRUCT(Color32, ZERUZ_CORE_MODULE, "ZeruzEngine", "Color32", false)
    {
        b.Field("r", &Color32::r).Field("g", &Color32::g).Field("b", &Color32::b).Field("a", &Color32::a);
    }
};
struct PropertyName
{
    int32_t id;
    ZERUZ_STRUCT(PropertyName, ZERUZ_CORE_MODULE, "ZeruzEngine", "PropertyName", false) { b.Field("id", &PropertyName::id); }
};

// Has each of the three structs as a direct field, and Color32 also as an array element.
struct Builtins : ZeruzEngine::MonoBehaviour
{
    Matrix4x4 matrix;
    Color32 color;
    PropertyName property;
    Ref<rt::Array<Color32>> colors;
    ZERUZ_CLASS(Builtins, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "Builtins")
    {
        b.Field("matrix", &Builtins::matrix).Field("color", &Builtins::color).Field("property", &Builtins::property).Field("colors", &Builtins::colors);
    }
};

// Managed wrappers of engine values: the first field points to the value
// the constructor made.
struct RectOffsetValue
{
    // The initializers make a new value start with four zeros.
    int32_t left = 0, right = 0, top = 0, bottom = 0;
};
// Builds a managed class named Self around a heap value of type Native. Ctor allocates the value
// and Release deletes it through the same type, as a void pointer cannot be deleted properly.
// Release also clears m_Ptr, so a second call deletes null and does nothing. Value needs a live
// pointer: call it after Ctor and before Release.
#define SERTEST_WRAPPER(Self, Native, Name)                                                                      \
    struct Self : System::Object                                                                                 \
    {                                                                                                            \
        void* m_Ptr = nullptr;                                                                                   \
        void Ctor() { m_Ptr = new Native(); }                                                                    \
        /* Objects are collected without destructors: tests release. */                                        \
        void Release()                                                                                           \
        {                                                                                                        \
            delete static_cast<Native*>(m_Ptr);                                                                  \
            m_Ptr = nullptr;                                                                                     \
        }                                                                                                        \
        Native& Value() { return *static_cast<Native*>(m_Ptr); }                                                 \
        ZERUZ_CLASS(Self, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine", Name)                                \
        {                                                                                                        \
            b.Field("m_Ptr", &Self::m_Ptr, rt::kFieldPrivate).Ctor<&Self::Ctor>();                               \
        }                                                                                                        \
    };
// The leading :: is needed because inside this namespace the plain name means the wrapper being
// defined, not the engine class.
SERTEST_WRAPPER(AnimationCurve, ::AnimationCurve, "AnimationCurve")
SERTEST_WRAPPER(Gradient, ::Gradient, "Gradient")
SERTEST_WRAPPER(RectOffset, RectOffsetValue, "RectOffset")
#undef SERTEST_WRAPPER
struct Wrapped : ZeruzEngine::MonoBehaviour
{
    Ref<AnimationCurve> curve;
    Ref<Gradient> gradient;
    Ref<RectOffset> offset;
    Ref<rt::Array<Ref<RectOffset>>> offsets;
    ZERUZ_CLASS(Wrapped, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "Wrapped")
    {
        b.Field("curve", &Wrapped::curve).Field("gradient", &Wrapped::gradient).Field("offset", &Wrapped::offset).Field("offsets", &Wrapped::offsets);
    }
    // Frees the native values and leaves the wrappers in place, so Value must not be called on
    // them afterwards. Each reference is tested first, since a field may never have been assigned.
    void ReleaseValues()
    {
        if (curve.Get() != nullptr)
            curve->Release();
        if (gradient.Get() != nullptr)
            gradient->Release();
        if (offset.Get() != nullptr)
            offset->Release();
        // The array and its elements can be null independently. With {a, null, a}, the first pass
        // frees a's value, the second is skipped, and the third finds m_Ptr already cleared.
        if (offsets.Get() != nullptr)
            for (int32_t i = 0; i < offsets->get_Length(); ++i)
                if ((*offsets)[i].Get() != nullptr)
                    (*offsets)[i]->Release();
    }
};

// A fixed buffer of four ints inside a nested struct.
struct Buffer4
{
    // Only this first int is registered, while rest supplies the other 12 of the 16 bytes. Element
    // 3 therefore lies 12 bytes past this field, and a reader that trusts the description alone
    // would see one int.
    int32_t FixedElementField;
    int32_t rest[3];
    ZERUZ_STRUCT(Buffer4, "Game.dll", "Game", "Buffer4", false) { b.Field("FixedElementField", &Buffer4::FixedElementField); }
};
struct WithBuffer
{
    Buffer4 values;
    ZERUZ_STRUCT(WithBuffer, "Game.dll", "Game", "WithBuffer", false)
    {
        // The attribute marks values as a fixed buffer, which its description as a struct with a
        // single int does not show.
        b.Field("values", &WithBuffer::values).Attribute<System::Runtime::CompilerServices::FixedBufferAttribute>().Flags(rt::kClassSerializable);
    }
};
// The buffer lies two levels deep, data then values, and both are embedded, so no null can occur
// on the way.
struct BufferScript : ZeruzEngine::MonoBehaviour
{
    WithBuffer data;
    ZERUZ_CLASS(BufferScript, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "BufferScript") { b.Field("data", &BufferScript::data); }
};

struct AbstractScript : ZeruzEngine::MonoBehaviour
{
    int32_t value;
    ZERUZ_CLASS(AbstractScript, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "AbstractScript")
    {
        // The struct has no pure virtual function of its own: the class is abstract to the runtime
        // only through this flag.
        b.Field("value", &AbstractScript::value).Flags(rt::kClassAbstract);
    }
};

// A compact class for hand-computed streams.
struct Compact : ZeruzEngine::MonoBehaviour
{
    // In memory, alignment puts three unused bytes between flag and count, so offsets in the
    // object are no guide to positions in a stream.
    bool flag;
    int32_t count;
    Ref<String> name;
    Ref<rt::Array<uint8_t>> bytes;
    Ref<List<int32_t>> numbers;
    Ref<Inner> inner;
    Point point;
    Ref<ZeruzEngine::GameObject> target;
    Ref<rt::Array<Ref<Inner>>> inners;
    Ref<rt::Array<Ref<ZeruzEngine::GameObject>>> others;
    ZERUZ_CLASS(Compact, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "Compact")
    {
        // Registration follows declaration order. Changing it here would put the fields out of
        // step with a stream computed by hand for this order.
        b.Field("flag", &Compact::flag)
            .Field("count", &Compact::count)
            .Field("name", &Compact::name)
            .Field("bytes", &Compact::bytes)
            .Field("numbers", &Compact::numbers)
            .Field("inner", &Compact::inner)
            .Field("point", &Compact::point)
            .Field("target", &Compact::target)
            .Field("inners", &Compact::inners)
            .Field("others", &Compact::others);
    }
};

// Compact's data in another order, with one field missing and one added.
struct Shuffled : ZeruzEngine::MonoBehaviour
{
    // The fields name, count and flag share their names with Compact but not their positions, so
    // data can be matched by name and not by order. No field of Compact is called extra.
    Ref<String> name;
    int64_t extra;
    // Compact's count has 32 bits and this one 16, so 1000 fits but 70000 lies outside the range
    // of -32768 to 32767.
    int16_t count;  // stored as another primitive type
    bool flag;
    ZERUZ_CLASS(Shuffled, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "Shuffled")
    {
        b.Field("name", &Shuffled::name).Field("extra", &Shuffled::extra).Field("count", &Shuffled::count).Field("flag", &Shuffled::flag);
    }
};
}  // namespace sertest
