/*
 * Turns the fields of a managed class into a flat list of commands and runs that list to read,
 * write, describe or remap an object's serialized data. Registration builds a table of field
 * functions for each transfer kind; list building walks the class, base fields first, and copies
 * the matching function into a command. Execution steps through the list with a context that
 * carries the object, the offset of a value inside it and the transfer, and a nested field runs
 * the commands stored right behind its own. Tables must be registered before lists are built,
 * since without a table a list stays empty.
 */
#include "Runtime/Mono/SerializationCommands.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/AnimationCurveKeys.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Serialize/PPtrRemapper.h"
#include "Runtime/Serialize/SafeBinaryReader.h"
#include "Runtime/Serialize/StreamedBinaryReader.h"
#include "Runtime/Serialize/StreamedBinaryWriter.h"
#include "Runtime/Serialize/TypeTreeGenerator.h"
#include "Runtime/Threads/Thread.h"
// The native style's layout only: the GUI module fills and draws it.
#include "Modules/IMGUI/GUIStyle.h"
#include "platform/managed/ManagedRuntime.h"

SerializationCommandList::SerializationCommandList() : commands(kMemDynamicArray) {}
BuiltinSerializationTable::BuiltinSerializationTable() : entries(kMemSerialization) {}

namespace
{
// Flag bits and the depth limit shared by the field functions and the list builder.
enum : uint32_t
{
    // Added for single values of one or two bytes and for the property name text, so that what
    // follows them starts aligned.
    kAlignAfter = 0x4000,
    // Goes on the node of a struct such as a vector, quaternion or colour, either through
    // StructFlagOf or by hand where a form transfers such a struct as its child.
    kStructNodeFlag = 0x200000,
    // When this bit is set in a transfer's flags, CallbackCommand leaves out the before-callbacks
    // and the after-callbacks of reads. The remapper's after-callback depends on WritesBack alone.
    kSkipCallbacksFlag = 0x80,
    // Fields of the outermost class have depth 0 and each nested class adds 1. At depth 7 a class
    // or array field is still taken; at depth 8 it is refused, while plain values at depth 8 are
    // kept.
    kMaxDepth = 7,
};

// Engine value forms the managed structs share their bytes with.  kNodeFlags
// go on the struct's own node.
struct ManagedVector2
{
    // TransferValueField casts the address of the managed field to this type and
    // TransferValueArray copies elements as raw bytes, so member order, types and size must stay
    // equal to the managed struct. The same holds for the other value forms below.
    float x, y;
    static constexpr uint32_t kNodeFlags = kStructNodeFlag;
    static const char* GetTypeString() { return "Vector2f"; }
    template<class T>
    void Transfer(T& t) { t.Transfer(x, "x"); t.Transfer(y, "y"); }
};
struct ManagedVector4
{
    float x, y, z, w;
    static constexpr uint32_t kNodeFlags = kStructNodeFlag;
    static const char* GetTypeString() { return "Vector4f"; }
    template<class T>
    void Transfer(T& t) { t.Transfer(x, "x"); t.Transfer(y, "y"); t.Transfer(z, "z"); t.Transfer(w, "w"); }
};
struct ManagedColor
{
    float r, g, b, a;
    static constexpr uint32_t kNodeFlags = kStructNodeFlag;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template<class T>
    void Transfer(T& t) { t.Transfer(r, "r"); t.Transfer(g, "g"); t.Transfer(b, "b"); t.Transfer(a, "a"); }
};
struct ManagedInt2
{
    int32_t x, y;
    static constexpr uint32_t kNodeFlags = kStructNodeFlag;
    static const char* GetTypeString() { return "int2_storage"; }
    template<class T>
    void Transfer(T& t) { t.Transfer(x, "x"); t.Transfer(y, "y"); }
};
struct ManagedInt3
{
    int32_t x, y, z;
    static constexpr uint32_t kNodeFlags = kStructNodeFlag;
    static const char* GetTypeString() { return "int3_storage"; }
    template<class T>
    void Transfer(T& t) { t.Transfer(x, "x"); t.Transfer(y, "y"); t.Transfer(z, "z"); }
};
struct ManagedBounds
{
    Vector3f center, extent;
    static constexpr uint32_t kNodeFlags = 0;
    static const char* GetTypeString() { return "AABB"; }
    // The struct flag is passed by hand because these children do not go through
    // TransferValueField, which would have added it from StructFlagOf.
    template<class T>
    void Transfer(T& t) { t.Transfer(center, "m_Center", kStructNodeFlag); t.Transfer(extent, "m_Extent", kStructNodeFlag); }
};
struct ManagedBoundsInt
{
    ManagedInt3 position, size;
    static constexpr uint32_t kNodeFlags = 0;
    static const char* GetTypeString() { return "BoundsInt"; }
    template<class T>
    void Transfer(T& t) { t.Transfer(position, "m_Position", kStructNodeFlag); t.Transfer(size, "m_Size", kStructNodeFlag); }
};
struct ManagedRect
{
    float x, y, width, height;
    static constexpr uint32_t kNodeFlags = 0;
    static const char* GetTypeString() { return "Rectf"; }
    template<class T>
    void Transfer(T& t)
    {
        t.SetVersion(2);
        t.Transfer(x, "x"); t.Transfer(y, "y"); t.Transfer(width, "width"); t.Transfer(height, "height");
    }
};
struct ManagedRectInt
{
    int32_t x, y, width, height;
    static constexpr uint32_t kNodeFlags = 0;
    static const char* GetTypeString() { return "RectInt"; }
    template<class T>
    void Transfer(T& t) { t.Transfer(x, "x"); t.Transfer(y, "y"); t.Transfer(width, "width"); t.Transfer(height, "height"); }
};
// Column-major in memory; the names give row then column, so the stream
// goes row by row.
struct ManagedMatrix
{
    float m[16];
    static constexpr uint32_t kNodeFlags = 0;
    static const char* GetTypeString() { return "Matrix4x4f"; }
    template<class T>
    void Transfer(T& t)
    {
        static const char* const kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                               "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
        // Row 1, column 2 takes m[1 + 4 * 2] = m[9] and the name at 1 * 4 + 2 = 6, which is "e12".
        // Swapping the two index formulas would store the transposed matrix under the right names.
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                t.Transfer(m[row + 4 * column], kNames[row * 4 + column]);
    }
};
// Four bytes r, g, b, a moved as one 32-bit value; swapped data is swapped
// back so the bytes keep their stored order.
struct ManagedColor32
{
    uint32_t rgba;
    static constexpr uint32_t kNodeFlags = 0;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template<class T>
    void Transfer(T& t)
    {
        t.SetVersion(2);
        t.Transfer(rgba, "rgba", 1);
        // Stored bytes 11 22 33 44 come out of a swapping read as 44 33 22 11, and the second swap
        // restores them. The test for a property that was really read matters: without it a colour
        // missing from the data would have its existing bytes reversed.
        if constexpr (std::is_same_v<T, SafeBinaryReader>)
            if (t.ConvertEndianess() && t.DidReadLastProperty())
                rgba = __builtin_bswap32(rgba);
    }
};
struct ManagedLayerMask
{
    uint32_t bits;
    static constexpr uint32_t kNodeFlags = 0;
    static const char* GetTypeString() { return "BitField"; }
    template<class T>
    void Transfer(T& t)
    {
        t.SetVersion(2);
        t.Transfer(bits, "m_Bits", 0x400001);
    }
};

// The id in decimal text: leading white space, one optional sign, digits up
// to the first non-digit; no digits read as 0.
int32_t ParsePropertyNameText(const char* text)
{
    // The terminating zero fails this test and the digit test below, so both loops stop at the end
    // of the text without a length.
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    // The sum is kept unsigned so that too many digits wrap instead of overflowing a signed value:
    // "4294967297" reads as 1. The lowest int also survives: "-2147483648" gives 2147483648, and 0
    // minus that is the same bit pattern, which casts back to -2147483648.
    uint32_t value = 0;
    while (*text >= '0' && *text <= '9')
        value = value * 10u + static_cast<uint32_t>(*text++ - '0');
    return static_cast<int32_t>(negative ? 0u - value : value);
}

// In memory a property name is an integer, but it is stored as a string node, so each transfer
// converts between the two forms.
struct ManagedPropertyName
{
    int32_t id;
    static constexpr uint32_t kNodeFlags = 0;
    static const char* GetTypeString() { return "string"; }
    template<class T>
    void Transfer(T& t)
    {
        core::string text;
        // Only transfers that do not read need the text beforehand. For a type tree this is the
        // text of whatever id the value holds, which is 0 for the blank local value.
        if constexpr (!T::IsReading())
            text = std::to_string(id).c_str();
        t.Transfer(text, "id", kAlignAfter);
        if constexpr (T::IsReading())
        {
            // Without this return, a property that is missing from the data would parse the empty
            // text and overwrite the existing id with 0.
            if constexpr (std::is_same_v<T, SafeBinaryReader>)
                if (!t.DidReadLastProperty())
                    return;
            id = ParsePropertyNameText(text.c_str());
        }
    }
};

// Decided by size alone: bool, byte, 16-bit integers and char get the align flag, a four-byte int
// gets 0.
template<class T>
constexpr uint32_t AlignFlagOf() { return sizeof(T) <= 2 ? static_cast<uint32_t>(kAlignAfter) : 0u; }
// Vector3f and Quaternionf are engine types without a kNodeFlags member, so they are named here.
// Another class type used as a field value must declare kNodeFlags or this does not compile; plain
// numbers get 0.
template<class T>
constexpr uint32_t StructFlagOf()
{
    if constexpr (std::is_same_v<T, Vector3f> || std::is_same_v<T, Quaternionf>)
        return kStructNodeFlag;
    else if constexpr (std::is_class_v<T>)
        return T::kNodeFlags;
    else
        return 0;
}

// The context keeps the transfer as an untyped pointer and this cast is not checked. It is right
// only because the key that picks the table is of the same kind as the transfer put into the
// context.
template<class Tr>
Tr& TransferOf(const SerializationCommandContext& c) { return *static_cast<Tr*>(c.transfer); }

// A type that is not named here counts as the remapper, so a new transfer class needs its own
// branch; otherwise the value functions would silently do nothing for it.
template<class Tr>
constexpr int KindOf()
{
    if constexpr (std::is_same_v<Tr, StreamedBinaryReader>) return kSerializationKindStreamedReader;
    else if constexpr (std::is_same_v<Tr, StreamedBinaryWriter>) return kSerializationKindStreamedWriter;
    else if constexpr (std::is_same_v<Tr, SafeBinaryReader>) return kSerializationKindSafeReader;
    else if constexpr (std::is_same_v<Tr, TypeTreeGenerator>) return kSerializationKindTypeTree;
    else return kSerializationKindRemapper;
}

// --- single builtin values -------------------------------------------------

template<class Tr, class T>
void TransferValueField(const SerializationCommandArgs& a, SerializationCommandContext& c)
{
    // A plain value holds no object reference, so the remapper has nothing to visit. The rest sits
    // in the else branch so that it is not compiled for the remapper at all.
    if constexpr (KindOf<Tr>() == kSerializationKindRemapper)
        return;
    else
    {
        // Without an instance the transfer still needs a value to work on, so a zeroed local
        // stands in. That lets a type tree be made for a class that has no object.
        T local{};
        T* value = c.base != nullptr ? reinterpret_cast<T*>(c.FieldAddress(a.fieldOffset)) : &local;
        // Three sources of flags meet here. A bool field has 0x100 from its table entry, 0x4000
        // for its size and nothing for being a struct, so its node gets 0x4100.
        TransferOf<Tr>(c).Transfer(*value, a.fieldName, a.metaFlags | AlignFlagOf<T>() | StructFlagOf<T>());
    }
}

// Moves a managed string by way of a native copy. A null string is written as empty text, so
// stored data does not tell null from empty.
template<class Tr>
void TransferStringField(const SerializationCommandArgs& a, SerializationCommandContext& c)
{
    if constexpr (KindOf<Tr>() == kSerializationKindRemapper)
        return;
    else
    {
        Tr& t = TransferOf<Tr>(c);
        ScriptingStringPtr* slot = c.base != nullptr ? reinterpret_cast<ScriptingStringPtr*>(c.FieldAddress(a.fieldOffset)) : nullptr;
        core::string text;
        if (!Tr::IsReading() && slot != nullptr && *slot != nullptr)
            text = ScriptingStringToCoreString(*slot);
        t.Transfer(text, a.fieldName, a.metaFlags);
        if constexpr (Tr::IsReading())
        {
            // A string that the safe reader did not find leaves the field as it was, instead of
            // replacing it with an empty one.
            if constexpr (KindOf<Tr>() == kSerializationKindSafeReader)
                if (!t.DidReadLastProperty())
                    return;
            if (slot != nullptr)
                *slot = ScriptingStringNewFromCString(text.c_str());
        }
    }
}

// --- arrays and lists of builtin values ----------------------------------------

// The "vector" form: its "Array" aligned after, and the vector itself too
// for 1- and 2-byte elements.  In a type tree the marks go on the nodes; in
// streams the align steps pad to 4 bytes.
template<class Tr, class V>
void TransferArrayForm(Tr& t, V& values, const char* name, uint32_t metaFlags, bool smallElements)
{
    // The first align step falls inside the vector and marks its "Array" child; the one after
    // EndTransfer marks the vector itself. Moving either across EndTransfer would put the mark on
    // a different node and make the tree disagree with the stream.
    if constexpr (KindOf<Tr>() == kSerializationKindTypeTree)
    {
        t.BeginTransfer(name, "vector", &values, metaFlags);
        t.TransferSTLStyleArray(values);
        t.Align();
        t.EndTransfer();
        if (smallElements)
            t.Align();
    }
    else
    {
        // In a stream one align step covers both marks: three one-byte elements that begin on a
        // 4-byte boundary are followed by one byte of padding.
        t.Transfer(values, name, metaFlags);
        t.Align();
    }
}

// Moves an array or list of plain values as one block of bytes. It is run by ArrayDriver, which
// finds the managed array beforehand and stores a replaced one in the field afterwards.
template<class Tr, class T>
void TransferValueArray(const SerializationCommandArgs& a, SerializationCommandContext& c)
{
    if constexpr (KindOf<Tr>() == kSerializationKindRemapper)
        return;
    else
    {
        Tr& t = TransferOf<Tr>(c);
        // arrayRef must be set. ArrayDriver points it at its own local record, and changes made to
        // that record here are how a new array gets back to the field.
        ManagedArrayRef& ref = *c.arrayRef;
        std::vector<T> values;
        // A null array and an empty one both leave values empty, so both are written as zero
        // elements.
        if (!Tr::IsReading() && ref.array != nullptr && ref.length > 0)
        {
            values.resize(static_cast<size_t>(ref.length));
            std::memcpy(values.data(), ScriptingArrayElementPtr(ref.array, 0, sizeof(T)), sizeof(T) * values.size());
        }
        TransferArrayForm(t, values, a.fieldName, a.metaFlags, sizeof(T) <= 2);
        if constexpr (Tr::IsReading())
        {
            if constexpr (KindOf<Tr>() == kSerializationKindSafeReader)
                if (!t.DidReadLastProperty())
                    return;
            const int32_t count = static_cast<int32_t>(values.size());
            // An array of the right length is filled in place, so others that hold it see the new
            // values. For a list the length is its count: a list of 3 in an array of 8 that reads
            // 3 elements keeps its array, while reading 5 gives it a new array of exactly 5.
            if (ref.array == nullptr || count != ref.length)
            {
                ref.array = ScriptingArrayNew(a.elementClass, sizeof(T), static_cast<uintptr_t>(count));
                ref.length = count;
            }
            // With no elements there is no element 0 to take the address of.
            if (count > 0)
                std::memcpy(ScriptingArrayElementPtr(ref.array, 0, sizeof(T)), values.data(), sizeof(T) * values.size());
        }
    }
}

// A fixed-size buffer inside a struct: the whole capacity is written; a
// read copies at most the capacity and leaves the rest of the buffer as it
// was.
template<class Tr, class T>
void TransferFixedBuffer(const SerializationCommandArgs& a, SerializationCommandContext& c)
{
    if constexpr (KindOf<Tr>() == kSerializationKindRemapper)
        return;
    else
    {
        Tr& t = TransferOf<Tr>(c);
        // The field's class is the whole buffer struct, so its size divided by the element size is
        // the capacity: 16 bytes of 4-byte ints hold 4 elements.
        const size_t capacity = static_cast<size_t>(ScriptingClassArrayElementSize(a.fieldClass)) / sizeof(T);
        uint8_t* buffer = c.base != nullptr ? c.FieldAddress(a.fieldOffset) : nullptr;
        std::vector<T> values;
        // A type tree describes the array from an empty vector, since its nodes do not depend on
        // how many elements there are.
        if (!Tr::IsReading() && KindOf<Tr>() != kSerializationKindTypeTree && buffer != nullptr)
        {
            values.resize(capacity);
            std::memcpy(values.data(), buffer, capacity * sizeof(T));
        }
        TransferArrayForm(t, values, a.fieldName, a.metaFlags, sizeof(T) <= 2);
        if constexpr (Tr::IsReading())
        {
            if constexpr (KindOf<Tr>() == kSerializationKindSafeReader)
                if (!t.DidReadLastProperty())
                    return;
            // With a capacity of 4, a stored count of 6 copies 4 elements, and a stored count of 2
            // copies 2 and leaves the last two alone. Without the minimum a longer stored buffer
            // would overwrite the fields behind this one.
            if (buffer != nullptr)
                std::memcpy(buffer, values.data(), std::min(values.size(), capacity) * sizeof(T));
        }
    }
}

// Works like the array of plain values, except that each element is converted on its own, since
// the managed array holds pointers to strings.
template<class Tr>
void TransferStringArray(const SerializationCommandArgs& a, SerializationCommandContext& c)
{
    if constexpr (KindOf<Tr>() == kSerializationKindRemapper)
        return;
    else
    {
        Tr& t = TransferOf<Tr>(c);
        ManagedArrayRef& ref = *c.arrayRef;
        std::vector<core::string> values;
        if (!Tr::IsReading() && ref.array != nullptr && ref.length > 0)
        {
            values.resize(static_cast<size_t>(ref.length));
            for (int32_t i = 0; i < ref.length; ++i)
            {
                ScriptingStringPtr s = *static_cast<ScriptingStringPtr*>(ScriptingArrayElementPtr(ref.array, i, sizeof(void*)));
                // A null element keeps the empty text made by the resize, so it is written as an
                // empty string and the count stays right.
                if (s != nullptr)
                    values[i] = ScriptingStringToCoreString(s);
            }
        }
        TransferArrayForm(t, values, a.fieldName, a.metaFlags, false);
        if constexpr (Tr::IsReading())
        {
            if constexpr (KindOf<Tr>() == kSerializationKindSafeReader)
                if (!t.DidReadLastProperty())
                    return;
            const int32_t count = static_cast<int32_t>(values.size());
            if (ref.array == nullptr || count != ref.length)
            {
                ref.array = ScriptingArrayNew(a.elementClass, sizeof(void*), static_cast<uintptr_t>(count));
                ref.length = count;
            }
            // Even when the array itself is kept, each element is replaced by a newly made string.
            for (int32_t i = 0; i < count; ++i)
                ScriptingArraySetElement(ref.array, i, reinterpret_cast<ScriptingObjectPtr>(ScriptingStringNewFromCString(values[i].c_str())));
        }
    }
}

// --- engine objects behind managed wrappers ------------------------------------------

// The serialized forms of the engine values that managed curve, gradient
// and rect-offset objects wrap.  Each form holds a native value; a
// default-constructed form is the native default.
struct KeyframeForm
{
    Keyframe key;
    static const char* GetTypeString() { return "Keyframe"; }
    template<class T>
    void Transfer(T& t)
    {
        t.SetVersion(3);
        // In the streamed kinds these calls follow one another without names, so their order is
        // the stored layout. Moving one would misread existing data.
        t.Transfer(key.time, "time");
        t.Transfer(key.value, "value");
        t.Transfer(key.inSlope, "inSlope");
        t.Transfer(key.outSlope, "outSlope");
        t.Transfer(key.weightedMode, "weightedMode");
        t.Transfer(key.inWeight, "inWeight");
        t.Transfer(key.outWeight, "outWeight");
    }
};

struct CurveForm
{
    typedef AnimationCurve Native;
    Native value;
    static const char* GetTypeString() { return "AnimationCurve"; }
    template<class T>
    void Transfer(T& t)
    {
        t.SetVersion(2);
        // Starting from the current keys leaves them as they are when the
        // stored data has no "m_Curve".
        std::vector<KeyframeForm> keys(value.m_Curve.size());
        for (size_t i = 0; i < keys.size(); ++i)
            keys[i].key = value.m_Curve[i];
        // The curve's vector is aligned after, whatever its element size.
        TransferArrayForm(t, keys, "m_Curve", 1, true);
        // A resize without initialising is enough because the loop assigns every key.
        if constexpr (T::IsReading())
        {
            value.m_Curve.resize_uninitialized(keys.size());
            for (size_t i = 0; i < keys.size(); ++i)
                value.m_Curve[i] = keys[i].key;
            // Must come after the new keys are in place: a cache made from the old keys would
            // otherwise answer for the new curve.
            value.InvalidateCache();
        }
        t.Transfer(value.m_PreInfinity, "m_PreInfinity", 1);
        t.Transfer(value.m_PostInfinity, "m_PostInfinity", 1);
        t.Transfer(value.m_RotationOrder, "m_RotationOrder", 1);
    }
};

struct GradientForm
{
    // Native is what WrappedValue and StoreIntoWrapper take the wrapper's pointer to be, so each
    // wrapped form has to name the engine type that its managed class really points to.
    typedef Gradient Native;
    Native value;
    static const char* GetTypeString() { return "Gradient"; }
    template<class T>
    void Transfer(T& t)
    {
        static const char* const kKeys[8] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
        static const char* const kColorTimes[8] = {"ctime0", "ctime1", "ctime2", "ctime3", "ctime4", "ctime5", "ctime6", "ctime7"};
        static const char* const kAlphaTimes[8] = {"atime0", "atime1", "atime2", "atime3", "atime4", "atime5", "atime6", "atime7"};
        t.SetVersion(2);
        // All kMaxKeys colours and times are stored, however many keys are in use; the two counts
        // at the end say that. The name tables have eight entries, so kMaxKeys must not grow
        // beyond 8 without them.
        for (int i = 0; i < Gradient::kMaxKeys; ++i)
        {
            // The colour passes through ManagedColor so that it gets the ColorRGBA type name and
            // its four named children. On a write the copy back stores the same values again.
            ColorRGBAf& native = value.m_Keys[i];
            ManagedColor key{native.r, native.g, native.b, native.a};
            t.Transfer(key, kKeys[i], 1);
            native = ColorRGBAf(key.r, key.g, key.b, key.a);
        }
        for (int i = 0; i < Gradient::kMaxKeys; ++i)
            t.Transfer(value.m_ColorTimes[i], kColorTimes[i], 1);
        for (int i = 0; i < Gradient::kMaxKeys; ++i)
            t.Transfer(value.m_AlphaTimes[i], kAlphaTimes[i], 1);
        t.Transfer(value.m_Mode, "m_Mode", 1);
        t.Transfer(value.m_NumColorKeys, "m_NumColorKeys", 1);
        t.Transfer(value.m_NumAlphaKeys, "m_NumAlphaKeys", 1);
        t.Align();
    }
};

struct RectOffsetForm
{
    // Stands for the record that the managed wrapper points to. The pointer is cast to this
    // struct, so the order left, right, top, bottom is a memory layout and not just a list of
    // names.
    struct Native
    {
        int32_t left = 0, right = 0, top = 0, bottom = 0;
    };
    Native value;
    static const char* GetTypeString() { return "RectOffset"; }
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(value.left, "m_Left");
        t.Transfer(value.right, "m_Right");
        t.Transfer(value.top, "m_Top");
        t.Transfer(value.bottom, "m_Bottom");
    }
};

// A wrapper's first instance field points to the engine value it wraps.
template<class F>
typename F::Native* WrappedValue(ScriptingObjectPtr object)
{
    // Null in gives null out, and so does a class without an instance field, so callers need a
    // single test on the result.
    if (object == nullptr)
        return nullptr;
    dynamic_array<ScriptingFieldPtr> fields(kMemTempAlloc);
    ScriptingClassGetFields(ScriptingObjectGetClass(object), fields);
    // Fields may come in any order, so the lowest offset among the non-static ones decides: of
    // fields at 24 and 16, the one at 16 is taken. Static fields are left out because their
    // offsets do not lie within the object.
    int offset = -1;
    for (ScriptingFieldPtr f : fields)
        if ((ScriptingFieldGetFlags(f) & rt::kFieldStatic) == 0 && (offset < 0 || ScriptingFieldGetOffset(f) < offset))
            offset = ScriptingFieldGetOffset(f);
    if (offset < 0)
        return nullptr;
    // The result is the wrapper's own pointer, not a copy. It may itself be null, and callers do
    // not own what it points to.
    return *reinterpret_cast<typename F::Native**>(reinterpret_cast<uint8_t*>(object) + offset);
}

// Allocated, then its parameterless constructor (an exception is logged and
// the object used all the same); a wrapper's constructor makes its value.
ScriptingObjectPtr NewConstructed(ScriptingClassPtr klass);

template<class F>
void StoreIntoWrapper(ScriptingObjectPtr& slot, ScriptingClassPtr klass, const F& form)
{
    // The slot is taken by reference, so a new wrapper reaches the caller. With no class to make
    // it from the slot stays null and the value is dropped.
    if (slot == nullptr)
        slot = klass != nullptr ? NewConstructed(klass) : nullptr;
    // The value is copied into the record that the wrapper already points to. The pointer itself
    // stays, so the managed object goes on owning the same record.
    if (typename F::Native* native = WrappedValue<F>(slot))
        *native = form.value;
}

template<class Tr, class F>
void TransferWrappedField(const SerializationCommandArgs& a, SerializationCommandContext& c)
{
    if constexpr (KindOf<Tr>() == kSerializationKindRemapper)
        return;
    else
    {
        Tr& t = TransferOf<Tr>(c);
        ScriptingObjectPtr* slot = c.base != nullptr ? reinterpret_cast<ScriptingObjectPtr*>(c.FieldAddress(a.fieldOffset)) : nullptr;
        // A null field is written as the default value; the tree always
        // describes the default.
        F form;
        // Only a write loads the current value. A read starts from the default form, so a member
        // that is missing from the stored data ends up at its default and not at what the object
        // held before.
        if constexpr (KindOf<Tr>() == kSerializationKindStreamedWriter)
            if (slot != nullptr)
                if (const typename F::Native* native = WrappedValue<F>(*slot))
                    form.value = *native;
        t.Transfer(form, a.fieldName, a.metaFlags);
        if constexpr (Tr::IsReading())
        {
            // If the whole field is missing, nothing is stored and a null wrapper is not created.
            if constexpr (KindOf<Tr>() == kSerializationKindSafeReader)
                if (!t.DidReadLastProperty())
                    return;
            if (slot != nullptr)
                StoreIntoWrapper(*slot, a.elementClass, form);
        }
    }
}

template<class Tr, class F>
void TransferWrappedArray(const SerializationCommandArgs& a, SerializationCommandContext& c)
{
    if constexpr (KindOf<Tr>() == kSerializationKindRemapper)
        return;
    else
    {
        Tr& t = TransferOf<Tr>(c);
        ManagedArrayRef& ref = *c.arrayRef;
        std::vector<F> values;
        // An element that is null, or whose wrapper points to nothing, keeps the default form and
        // is written as the default value.
        if (KindOf<Tr>() == kSerializationKindStreamedWriter && ref.array != nullptr && ref.length > 0)
        {
            values.resize(static_cast<size_t>(ref.length));
            for (int32_t i = 0; i < ref.length; ++i)
                if (const typename F::Native* native =
                        WrappedValue<F>(*static_cast<ScriptingObjectPtr*>(ScriptingArrayElementPtr(ref.array, i, sizeof(void*)))))
                    values[i].value = *native;
        }
        TransferArrayForm(t, values, a.fieldName, a.metaFlags, false);
        if constexpr (Tr::IsReading())
        {
            if constexpr (KindOf<Tr>() == kSerializationKindSafeReader)
                if (!t.DidReadLastProperty())
                    return;
            const int32_t count = static_cast<int32_t>(values.size());
            if (ref.array == nullptr || count != ref.length)
            {
                ref.array = ScriptingArrayNew(a.elementClass, sizeof(void*), static_cast<uintptr_t>(count));
                ref.length = count;
            }
            for (int32_t i = 0; i < count; ++i)
            {
                ScriptingObjectPtr element = *static_cast<ScriptingObjectPtr*>(ScriptingArrayElementPtr(ref.array, i, sizeof(void*)));
                // The element is a local copy of the slot. An existing wrapper is changed through
                // its pointer and needs no store, but a newly made one has to be put into the
                // array or it would be lost.
                const bool created = element == nullptr;
                StoreIntoWrapper(element, a.elementClass, values[i]);
                if (created)
                    ScriptingArraySetElement(ref.array, i, element);
            }
        }
    }
}

// --- object references ------------------------------------------------------------

// A stored element count that the bytes left cannot hold (each element
// takes at least minSize bytes) is corrupt data and reads as 0.
int32_t CheckedCount(StreamedBinaryReader& reader, int32_t count, size_t minSize)
{
    CachedReader& cache = reader.GetCachedReader();
    const size_t position = cache.GetPosition();
    // Compared before subtracting, because both are unsigned and a position past the end would
    // wrap to a huge number of bytes left.
    const size_t left = cache.GetRangeEnd() > position ? cache.GetRangeEnd() - position : 0;
    // The sign is tested before the cast, since a negative count would turn into a very large one.
    // With 100 bytes left and 12 per element, 100 / 12 = 8, so a count of 8 is accepted and 9
    // reads as 0. Callers size their arrays from the result, so this bounds the memory that a bad
    // count can ask for.
    if (count < 0 || cache.IsOutOfBounds() || static_cast<size_t>(count) > left / minSize)
        return 0;
    return count;
}

// ID 0 stands for no object and gives null without a lookup.
ScriptingObjectPtr ObjectOfID(int32_t id, uint32_t flags)
{
    return id == 0 ? nullptr : InstanceIDToScriptingObjectForTransfer(id, flags);
}

// A read reference; one to a script component read later in the file is
// filled in when that component gets its instance.
void ReadReference(ScriptingObjectPtr holder, ScriptingObjectPtr* slot, int32_t id, uint32_t flags)
{
    *slot = ObjectOfID(id, flags);
    DeferScriptReferenceIfUnread(holder, slot, id, flags);
}

// A class Foo gives "PPtr<$Foo>". A null class gives "PPtr<$>", which is also the name the safe
// reader passes for each reference.
std::string ReferenceTypeName(ScriptingClassPtr klass)
{
    return std::string("PPtr<$") + (klass != nullptr ? ScriptingClassGetName(klass) : "") + ">";
}

// Moves one reference as an instance ID: the managed wrapper is turned into its ID to write,
// describe or remap, and an ID that was read is turned back into a wrapper.
template<class Tr>
void TransferObjectReference(const SerializationCommandArgs& a, SerializationCommandContext& c)
{
    Tr& t = TransferOf<Tr>(c);
    ScriptingObjectPtr* slot = c.base != nullptr ? reinterpret_cast<ScriptingObjectPtr*>(c.FieldAddress(a.fieldOffset)) : nullptr;
    int32_t id = slot != nullptr ? GetInstanceIDFromScriptingWrapper(*slot) : 0;
    if constexpr (KindOf<Tr>() == kSerializationKindStreamedReader)
    {
        // Cleared first so that a read that fills in nothing yields a null reference and not the
        // old ID.
        id = 0;
        t.TransferPPtr(id);
        if (slot != nullptr)
            ReadReference(static_cast<ScriptingObjectPtr>(c.base), slot, id, t.GetFlags());
    }
    else if constexpr (KindOf<Tr>() == kSerializationKindStreamedWriter)
        t.TransferPPtr(id);
    else if constexpr (KindOf<Tr>() == kSerializationKindSafeReader)
    {
        ConversionFunction* conversion = nullptr;
        // A result of 0 means there is nothing to read and nothing was opened, so EndTransfer must
        // not be called. Above 0 the stored type fits and is read directly; below 0 the conversion
        // function, if there is one, makes the ID from the stored form.
        const int result = t.BeginTransfer(a.fieldName, "PPtr<$>", &conversion, true);
        if (result == 0)
            return;
        id = 0;
        if (result > 0)
            t.TransferPPtr(id);
        else if (conversion != nullptr)
            conversion(&id, t);
        t.EndTransfer();
        if (t.DidReadLastProperty() && slot != nullptr)
            ReadReference(static_cast<ScriptingObjectPtr>(c.base), slot, id, t.GetFlags());
    }
    else if constexpr (KindOf<Tr>() == kSerializationKindTypeTree)
    {
        // The field's address gives the node its offset in the object.
        const std::string typeName = ReferenceTypeName(a.elementClass);
        t.BeginTransfer(a.fieldName, typeName.c_str(), slot, a.metaFlags);
        t.TransferPPtr(id);
        t.EndTransfer();
    }
    else
    {
        // Pushed before GetMetaFlags is asked and popped afterwards, so the functor sees this
        // field's flags and the next field does not inherit them.
        if (a.metaFlags != 0)
            t.PushMetaFlag(a.metaFlags);
        // The functor is called for each reference, even when the results are not kept, so the
        // same path serves to look at references and to change them.
        const int32_t result = t.GetFunctor().GenerateInstanceID(id, t.GetMetaFlags());
        if (t.WritesBack())
            id = result;
        if (a.metaFlags != 0)
            t.PopMetaFlag();
        if (slot != nullptr)
            *slot = ObjectOfID(id, t.GetFlags());
    }
}

// Moves an array of references through a list of IDs. Each kind fills or visits the list in its
// own way, and the shared end turns IDs back into objects when rebuild is set.
template<class Tr>
void TransferObjectReferenceArray(const SerializationCommandArgs& a, SerializationCommandContext& c)
{
    Tr& t = TransferOf<Tr>(c);
    ManagedArrayRef& ref = *c.arrayRef;
    std::vector<int32_t> ids;
    if (ref.array != nullptr && ref.length > 0 && !Tr::IsReading())
        for (int32_t i = 0; i < ref.length; ++i)
            ids.push_back(GetInstanceIDFromScriptingWrapper(*static_cast<ScriptingObjectPtr*>(ScriptingArrayElementPtr(ref.array, i, sizeof(void*)))));
    bool rebuild = false;
    if constexpr (KindOf<Tr>() == kSerializationKindStreamedReader || KindOf<Tr>() == kSerializationKindStreamedWriter)
    {
        int32_t count = static_cast<int32_t>(ids.size());
        t.TransferBasicData(count);
        if constexpr (Tr::IsReading())
        {
            // A stored reference takes 12 bytes, which bounds how many the bytes left can hold.
            count = CheckedCount(t, count, 12);
            ids.assign(static_cast<size_t>(count), 0);
        }
        for (int32_t& id : ids)
        {
            t.TransferPPtr(id);
            // Once the reader is past its range the loop ends, and the IDs not yet read stay 0 and
            // become null references.
            if constexpr (Tr::IsReading())
                if (t.GetCachedReader().IsOutOfBounds())
                    break;
        }
        t.Align();
        rebuild = Tr::IsReading();
    }
    else if constexpr (KindOf<Tr>() == kSerializationKindSafeReader)
    {
        ConversionFunction* conversion = nullptr;
        const int result = t.BeginTransfer(a.fieldName, "vector", &conversion, true);
        if (result == 0)
            return;
        if (result > 0)
        {
            // The length is negative while there is no array, so it is brought up to 0 before
            // being offered as the current size.
            int32_t size = ref.length < 0 ? 0 : ref.length;
            if (t.BeginArrayTransfer("Array", "Array", size))
            {
                ids.assign(static_cast<size_t>(size < 0 ? 0 : size), 0);
                for (int32_t& id : ids)
                {
                    ConversionFunction* elementConversion = nullptr;
                    const int r = t.BeginTransfer("data", "PPtr<$>", &elementConversion, true);
                    // An element that is not found keeps ID 0. It opened nothing, so the loop goes
                    // on without EndTransfer.
                    if (r == 0)
                        continue;
                    if (r > 0)
                        t.TransferPPtr(id);
                    t.EndTransfer();
                }
                t.EndArrayTransfer();
            }
        }
        t.EndTransfer();
        rebuild = t.DidReadLastProperty();
    }
    else if constexpr (KindOf<Tr>() == kSerializationKindTypeTree)
    {
        // One "data" node describes the elements however many there are, so no array is needed and
        // a single dummy ID is enough.
        int32_t size = 0;
        int32_t id = 0;
        const std::string typeName = ReferenceTypeName(a.elementClass);
        t.BeginTransfer(a.fieldName, "vector", nullptr, a.metaFlags);
        t.BeginArrayTransfer("Array", "Array", &size, 0);
        t.BeginTransfer("data", typeName.c_str(), nullptr, 0);
        t.TransferPPtr(id);
        t.EndTransfer();
        t.EndArrayTransfer();
        t.EndTransfer();
    }
    else
    {
        if (a.metaFlags != 0)
            t.PushMetaFlag(a.metaFlags);
        for (int32_t& id : ids)
        {
            const int32_t result = t.GetFunctor().GenerateInstanceID(id, t.GetMetaFlags());
            if (t.WritesBack())
                id = result;
        }
        if (a.metaFlags != 0)
            t.PopMetaFlag();
        // The remapper goes through the rebuild as well, because changed IDs only take effect when
        // the elements are stored again.
        rebuild = true;
    }
    if (!rebuild)
        return;
    const int32_t count = static_cast<int32_t>(ids.size());
    if (ref.array == nullptr || count != ref.length)
    {
        ref.array = ScriptingArrayNew(a.elementClass, sizeof(void*), static_cast<uintptr_t>(count));
        ref.length = count;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        ScriptingArraySetElement(ref.array, i, ObjectOfID(ids[i], t.GetFlags()));
        // The deferred slot is an address inside the array, so it can be taken only after the
        // array has its final size and the element has been set.
        if constexpr (Tr::IsReading())
            DeferScriptReferenceIfUnread(ref.array, static_cast<ScriptingObjectPtr*>(ScriptingArrayElementPtr(ref.array, i, sizeof(void*))), ids[i],
                                         t.GetFlags());
    }
}

// --- structure: nested objects, arrays, lists -------------------------------------

ScriptingObjectPtr NewConstructed(ScriptingClassPtr klass)
{
    ScriptingObjectPtr object = ScriptingObjectNew(klass);
    // The constructor is a separate step, because creating the object does not run it. If no
    // object could be made, null goes back to the caller.
    if (object != nullptr)
        RunDefaultConstructorLogged(object);
    return object;
}

// The object in a reference field, created (and stored when asked) when null.
SerializationCommandContext GetOrCreateFieldObject(ScriptingFieldPtr field, const SerializationCommandContext& container, bool store)
{
    // Without a container the default context goes back, whose null base tells the field functions
    // that there is no instance.
    SerializationCommandContext result;
    if (container.base == nullptr)
        return result;
    ScriptingClassPtr klass = ScriptingClassFromType(ScriptingFieldGetType(field));
    ScriptingObjectPtr* slot = reinterpret_cast<ScriptingObjectPtr*>(container.FieldAddress(ScriptingFieldGetOffset(field)));
    ScriptingObjectPtr object = *slot;
    if (object == nullptr)
    {
        object = NewConstructed(klass);
        // Nested objects are stored at once. ManagedArrayAccessor asks for no store, so merely
        // looking at a null list does not change the field; its Write stores the list later.
        if (store)
            *slot = object;
    }
    result.base = object;
    result.klass = klass;
    return result;
}

// Hides the difference between an array field and a list field. For an array the container is the
// object itself; for a list it is the list object, whose items field holds the array, and the
// outer field is remembered so that a new list can be stored there.
struct ManagedArrayAccessor
{
    ScriptingFieldPtr arrayField = nullptr;
    SerializationCommandContext arrayContainer;
    bool list = false;
    ScriptingFieldPtr listField = nullptr;
    SerializationCommandContext listContainer;

    ManagedArrayAccessor(ScriptingFieldPtr field, const SerializationCommandContext& context)
    {
        ScriptingClassPtr klass = ScriptingClassFromType(ScriptingFieldGetType(field));
        if (IsGenericListClass(klass))
        {
            list = true;
            listField = field;
            listContainer = context;
            arrayField = GetListItemsField(klass);
            // A null list is replaced by a fresh list object that nothing refers to yet. Unless
            // Write is called, the field goes on holding null.
            arrayContainer = GetOrCreateFieldObject(field, context, false);
        }
        else
        {
            arrayField = field;
            arrayContainer = context;
        }
    }
    ManagedArrayRef Read() const
    {
        ManagedArrayRef ref;
        if (arrayContainer.base == nullptr || arrayField == nullptr)
            return ref;
        ref.array = *reinterpret_cast<ScriptingArrayPtr*>(arrayContainer.FieldAddress(ScriptingFieldGetOffset(arrayField)));
        // The length is left as the record was made. ArrayDriver tests for -1, the mark of a field
        // without an array.
        if (ref.array == nullptr)
            return ref;
        // A list's array can be longer than the list, so the count is taken from the list object.
        // Using the array's length would also store the unused elements at its end.
        ref.length = list ? *reinterpret_cast<int32_t*>(static_cast<uint8_t*>(arrayContainer.base) + 24)
                          : static_cast<int32_t>(ScriptingArrayLength(ref.array));
        return ref;
    }
    void Write(const ManagedArrayRef& ref) const
    {
        if (arrayContainer.base == nullptr || arrayField == nullptr)
            return;
        *reinterpret_cast<ScriptingArrayPtr*>(arrayContainer.FieldAddress(ScriptingFieldGetOffset(arrayField))) = ref.array;
        // A list needs two more stores than an array: its count, which must match the new array,
        // and the list object itself in the outer field, which may still hold null.
        if (list)
        {
            *reinterpret_cast<int32_t*>(static_cast<uint8_t*>(arrayContainer.base) + 24) = ref.length;
            *reinterpret_cast<ScriptingObjectPtr*>(listContainer.FieldAddress(ScriptingFieldGetOffset(listField))) =
                static_cast<ScriptingObjectPtr>(arrayContainer.base);
        }
    }
};

// For a list the class of its items field is an array class, so int[] and a list of int both end
// at int. Null means the field's type has no usable element class.
ScriptingClassPtr ElementClassOfField(ScriptingFieldPtr field)
{
    ScriptingClassPtr klass = ScriptingClassFromType(ScriptingFieldGetType(field));
    if (IsGenericListClass(klass))
    {
        ScriptingFieldPtr items = GetListItemsField(klass);
        klass = items != nullptr ? ScriptingClassFromType(ScriptingFieldGetType(items)) : nullptr;
    }
    return klass != nullptr ? RuntimeArrayClassGetElementClass(klass) : nullptr;
}

// Runs each array or list field. It finds the managed array, lets the element function for the
// type move or replace it, and stores the result in the field when the transfer may change the
// object.
template<class Tr>
void ArrayDriver(const SerializationCommandArgs& a, SerializationCommandContext& c)
{
    ManagedArrayAccessor accessor(a.field, c);
    ManagedArrayRef ref;
    if (c.base != nullptr)
        ref = accessor.Read();
    constexpr int kind = KindOf<Tr>();
    // A write and a remap need a real array to work on, so a null one counts as an empty one. It
    // is written as zero elements, and a remap that writes back leaves an empty array where there
    // was null.
    if ((kind == kSerializationKindStreamedWriter || kind == kSerializationKindRemapper) && (c.base == nullptr || ref.length == -1))
    {
        ref.array = ScriptingArrayNew(a.elementClass, ScriptingClassArrayElementSize(a.elementClass), 0);
        ref.length = 0;
    }
    SerializationCommandContext elementContext = c;
    // arrayRef points to a local record, so it holds only during the call below. The copied
    // context still shares the caller's iterator, which lets the element function for nested
    // classes step over its own commands.
    elementContext.arrayRef = &ref;
    a.elementFunction(a, elementContext);
    bool writeBack = false;
    // If a safe read found nothing and the field had no array, the length is still -1 and the
    // field keeps its null.
    if constexpr (kind == kSerializationKindStreamedReader || kind == kSerializationKindSafeReader)
        writeBack = ref.length != -1;
    else if constexpr (kind == kSerializationKindRemapper)
        writeBack = ref.length != -1 && TransferOf<Tr>(c).WritesBack();
    if (writeBack && c.base != nullptr)
        accessor.Write(ref);
}

// The container of a nested object's fields.
SerializationCommandContext NestedContainer(const SerializationCommandArgs& a, const SerializationCommandContext& c)
{
    SerializationCommandContext n;
    n.klass = a.fieldClass;
    // A class object has its own memory, so its fields count from a new base. A null field gets a
    // new object stored in it here, whichever transfer is running.
    if (c.base != nullptr && !a.valueType)
        return GetOrCreateFieldObject(a.field, c, true);
    if (c.base != nullptr)
    {
        n.isObject = 0;
        n.base = c.base;
        // A struct stays inside its holder, so the base is kept and the offset grows. A struct at
        // field offset 24 of an object gets 24; a struct at field offset 20 inside that one gets
        // 20 + 24 - 16 = 28. The 16 is taken off for each level below the object.
        n.valueOffset = static_cast<int32_t>(a.fieldOffset) + (c.isObject ? 0 : c.valueOffset - 16);
        return n;
    }
    // No instance (only a type tree): a blank value to address.
    if (a.valueType)
        n.base = ScriptingObjectNew(a.fieldClass);
    // For a class-type field without an instance the base stays null, and the field functions
    // below it work on their local values.
    return n;
}

void RunNested(const SerializationCommand* first, int32_t count, SerializationCommandContext& nested, void* transfer)
{
    // The context comes from NestedContainer or NestedElement, which do not set a transfer.
    // arrayRef is cleared so that nested commands cannot mistake the outer array for their own.
    nested.transfer = transfer;
    nested.arrayRef = nullptr;
    ExecuteSerializationCommands(first, count, nested);
}

template<class Tr>
void NestedClassCommand(const SerializationCommandArgs& a, SerializationCommandContext& c)
{
    // The nested commands lie right behind this one in the same list. They are stepped over before
    // any return; otherwise the outer loop would run them on the outer object. With the next
    // command at index 5 and 3 nested ones, the outer loop goes on at 8.
    const SerializationCommand* first = c.iterator->next;
    c.iterator->next += a.nestedCount;
    c.iterator->remaining -= a.nestedCount;
    // This comes before the stored data is looked at, so a null class field gets its object even
    // when the safe reader then finds nothing for it.
    SerializationCommandContext nested = NestedContainer(a, c);
    Tr& t = TransferOf<Tr>(c);
    constexpr int kind = KindOf<Tr>();
    if constexpr (kind == kSerializationKindSafeReader)
    {
        ConversionFunction* conversion = nullptr;
        const int result = t.BeginTransfer(a.fieldName, a.typeName, &conversion, true);
        if (result == 0)
            return;
        // If the stored type does not fit, the nested fields are left alone, but the opened
        // transfer still has to be closed below.
        if (result > 0)
            RunNested(first, a.nestedCount, nested, c.transfer);
        t.EndTransfer();
    }
    else if constexpr (kind == kSerializationKindTypeTree)
    {
        t.BeginTransfer(a.fieldName, a.typeName, nullptr, a.metaFlags);
        RunNested(first, a.nestedCount, nested, c.transfer);
        t.EndTransfer();
    }
    else if constexpr (kind == kSerializationKindRemapper)
    {
        // The flags stay pushed while the nested commands run, so each reference inside the object
        // is reported with the flags of the field that holds it.
        if (a.metaFlags != 0)
            t.PushMetaFlag(a.metaFlags);
        RunNested(first, a.nestedCount, nested, c.transfer);
        if (a.metaFlags != 0)
            t.PopMetaFlag();
    }
    else
        RunNested(first, a.nestedCount, nested, c.transfer);
}

// Element i of an array of nested objects; null class elements are replaced
// by new instances stored in the array.
SerializationCommandContext NestedElement(ScriptingArrayPtr array, ScriptingClassPtr elementClass, int32_t index)
{
    SerializationCommandContext e;
    e.klass = elementClass;
    // Struct elements lie inside the array, so the array is the base and the offset does the rest:
    // with 12-byte elements, element 2 starts at 32 + 2 * 12 = 56. Changes go straight into the
    // array without a store.
    if (ScriptingClassIsValueType(elementClass))
    {
        const int size = ScriptingClassArrayElementSize(elementClass);
        e.isObject = 0;
        e.base = array;
        e.valueOffset = 32 + index * size;
        return e;
    }
    ScriptingObjectPtr* slot = static_cast<ScriptingObjectPtr*>(ScriptingArrayElementPtr(array, index, sizeof(void*)));
    if (*slot == nullptr)
        ScriptingArraySetElement(array, index, NewConstructed(elementClass));
    // The slot is read again, because it was null before the store above.
    e.base = *slot;
    return e;
}

// Runs the nested commands once for each element. ArrayDriver has set arrayRef, and the nested
// commands lie behind the array command just as they do for a single nested object.
template<class Tr>
void NestedClassArrayCommand(const SerializationCommandArgs& a, SerializationCommandContext& c)
{
    // Stepped over before the kinds branch, so that an early return of the safe reader does not
    // leave the element's commands to the outer loop.
    const SerializationCommand* first = c.iterator->next;
    c.iterator->next += a.nestedCount;
    c.iterator->remaining -= a.nestedCount;
    Tr& t = TransferOf<Tr>(c);
    ManagedArrayRef& ref = *c.arrayRef;
    constexpr int kind = KindOf<Tr>();
    const char* elementName = a.elementClassName != nullptr ? a.elementClassName : "Generic Mono";
    // Works on the shared record, so a new array is seen by runElement and by ArrayDriver
    // afterwards. An array of the right length is kept along with its elements, which are then
    // read in place.
    auto resize = [&](int32_t count) {
        if (ref.array == nullptr || count != ref.length)
        {
            ref.array = ScriptingArrayNew(a.elementClass, ScriptingClassArrayElementSize(a.elementClass), static_cast<uintptr_t>(count));
            ref.length = count;
        }
    };
    auto runElement = [&](int32_t i) {
        SerializationCommandContext e = NestedElement(ref.array, a.elementClass, i);
        RunNested(first, a.nestedCount, e, c.transfer);
    };
    if constexpr (kind == kSerializationKindStreamedReader)
    {
        int32_t count = 0;
        t.TransferBasicData(count);
        // The size of a nested element is not known here, so one byte is taken as the least. With
        // 50 bytes left, a count of 51 reads as 0.
        count = CheckedCount(t, count, 1);
        resize(count);
        // Stops as soon as the reader is past its range; the elements after that are not visited.
        for (int32_t i = 0; i < count && !t.GetCachedReader().IsOutOfBounds(); ++i)
            runElement(i);
    }
    else if constexpr (kind == kSerializationKindStreamedWriter)
    {
        int32_t count = ref.length < 0 ? 0 : ref.length;
        t.TransferBasicData(count);
        for (int32_t i = 0; i < count; ++i)
            runElement(i);
    }
    else if constexpr (kind == kSerializationKindSafeReader)
    {
        ConversionFunction* conversion = nullptr;
        const int result = t.BeginTransfer(a.fieldName, elementName, &conversion, true);
        if (result == 0)
            return;
        if (result > 0)
        {
            int32_t size = ref.length < 0 ? 0 : ref.length;
            if (t.BeginArrayTransfer("Array", "Array", size))
            {
                resize(size < 0 ? 0 : size);
                for (int32_t i = 0; i < ref.length; ++i)
                {
                    // The element is made ready before its data is looked for, so a null class
                    // element gets an object even when the loop then skips it.
                    SerializationCommandContext e = NestedElement(ref.array, a.elementClass, i);
                    ConversionFunction* elementConversion = nullptr;
                    const int r = t.BeginTransfer("data", elementName, &elementConversion, true);
                    if (r == 0)
                        continue;
                    if (r > 0)
                        RunNested(first, a.nestedCount, e, c.transfer);
                    t.EndTransfer();
                }
                t.EndArrayTransfer();
            }
        }
        t.EndTransfer();
    }
    else if constexpr (kind == kSerializationKindTypeTree)
    {
        int32_t size = 0;
        t.BeginTransfer(a.fieldName, elementName, nullptr, a.metaFlags);
        t.BeginArrayTransfer("Array", "Array", &size, 0);
        t.BeginTransfer("data", elementName, nullptr, 0);
        // The element context has no base, so the fields describe themselves from local values.
        // isObject is 0, so no callback runs.
        SerializationCommandContext e;
        e.isObject = 0;
        e.klass = a.elementClass;
        RunNested(first, a.nestedCount, e, c.transfer);
        t.EndTransfer();
        t.EndArrayTransfer();
        t.EndTransfer();
    }
    else
    {
        if (a.metaFlags != 0)
            t.PushMetaFlag(a.metaFlags);
        // ArrayDriver has replaced a missing array by an empty one for this kind, so the length is
        // not negative here.
        for (int32_t i = 0; i < ref.length; ++i)
            runElement(i);
        if (a.metaFlags != 0)
            t.PopMetaFlag();
    }
}

// A list can hold both a before and an after command for a class, whatever the kind of transfer;
// which of them acts is decided here. A type tree runs neither, as run stays false.
template<class Tr>
void CallbackCommand(const SerializationCommandArgs& a, SerializationCommandContext& c)
{
    Tr& t = TransferOf<Tr>(c);
    constexpr int kind = KindOf<Tr>();
    const bool skip = (t.GetFlags() & kSkipCallbacksFlag) != 0;
    bool run = false;
    // Reads run the after-callback and writes the before-callback. The remapper may need both:
    // before, so that references are up to date to visit, and after, when changed ones have been
    // stored in the object.
    if constexpr (kind == kSerializationKindStreamedReader || kind == kSerializationKindSafeReader)
        run = a.isAfter && !skip;
    else if constexpr (kind == kSerializationKindStreamedWriter)
        run = a.isBefore && !skip;
    else if constexpr (kind == kSerializationKindRemapper)
        run = (a.isBefore && !skip) || (a.isAfter && t.WritesBack());
    // Callbacks run on objects; values stored inside something else have
    // no object to call on.
    if (!run || c.base == nullptr || !c.isObject || a.method == nullptr)
        return;
    ScriptingInvocation invocation(static_cast<ScriptingObjectPtr>(c.base), a.method);
    ScriptingExceptionPtr exception = nullptr;
    // An exception from the script is logged and the transfer goes on with the next command.
    invocation.InvokeChecked(invocation, &exception);
    if (exception != nullptr)
        LogScriptingException(exception, 0, nullptr, false);
}

// --- immediate-mode GUI styles ------------------------------------------------------

// A style's references and value members, copied out of the native style
// around their transfer; a child that a safe read does not find keeps the
// copied value.
template<const char* const* TypeName>
struct StyleReference
{
    // The type name is passed as the address of a constant because a string literal cannot be a
    // template argument. Each name thus gives a separate type, whose name can be asked for without
    // an object.
    int32_t id = 0;
    static const char* GetTypeString() { return *TypeName; }
    template<class T>
    void Transfer(T& t) { t.TransferPPtr(id); }
};
// Named constants, since the typedefs below need something with a fixed address to refer to.
const char* const kTextureReferenceType = "PPtr<Texture2D>";
const char* const kFontReferenceType = "PPtr<Font>";
typedef StyleReference<&kTextureReferenceType> StyleTextureReference;
typedef StyleReference<&kFontReferenceType> StyleFontReference;

// States, offsets, references and the content offset are found by name
// alone when read safely; everything else goes by its type name.
template<class Tr, class V>
void TransferStyleChild(Tr& t, V& value, const char* name, uint32_t flags)
{
    if constexpr (KindOf<Tr>() == kSerializationKindSafeReader)
    {
        ConversionFunction* conversion = nullptr;
        const int result = t.BeginTransfer(name, SerializeTraits<V>::GetTypeString(), &conversion, true);
        // When the child is not found, value keeps what the caller copied out of the native style.
        // Because it was not opened, it is not closed either.
        if (result == 0)
            return;
        if (result > 0)
            SerializeTraits<V>::Transfer(value, t);
        t.EndTransfer();
    }
    else
        t.Transfer(value, name, flags);
}

// Points into the style being transferred and owns nothing. The pointer has to be set before
// Transfer, which uses it without a test.
struct StyleStateForm
{
    GUIStyleState* state = nullptr;
    static const char* GetTypeString() { return "GUIStyleState"; }
    template<class T>
    void Transfer(T& t)
    {
        StyleTextureReference background;
        background.id = state->m_Background;
        TransferStyleChild(t, background, "m_Background", 0);
        // Copied back for each kind. On a write, or when a safe read found nothing, this stores
        // the same ID again.
        state->m_Background = background.id;
        const ColorRGBAf& c = state->m_TextColor;
        ManagedColor color{c.r, c.g, c.b, c.a};
        TransferStyleChild(t, color, "m_TextColor", kStructNodeFlag);
        state->m_TextColor = ColorRGBAf(color.r, color.g, color.b, color.a);
    }
};

// Like the state form, a view of one offset inside the native style that must be set before use.
struct StyleOffsetForm
{
    RectOffset* offset = nullptr;
    static const char* GetTypeString() { return "RectOffset"; }
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(offset->m_Left, "m_Left");
        t.Transfer(offset->m_Right, "m_Right");
        t.Transfer(offset->m_Top, "m_Top");
        t.Transfer(offset->m_Bottom, "m_Bottom");
    }
};

// The native style in its stored order, which puts the font size and
// style ahead of the alignment.
struct GUIStyleForm
{
    // Lets WrappedValue find the style behind a managed style in the same way as a curve or
    // gradient.
    typedef GUIStyle Native;
    Native value;
    static const char* GetTypeString() { return "GUIStyle"; }
    template<class T>
    void Transfer(T& t)
    {
        static const char* const kStates[GUIStyle::kStateCount] = {"m_Normal",   "m_Hover",   "m_Active",   "m_Focused",
                                                                   "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused"};
        static const char* const kOffsets[GUIStyle::kOffsetCount] = {"m_Border", "m_Margin", "m_Padding", "m_Overflow"};
        core::string name(value.m_Name.c_str());
        // The string aligns its own bytes; the step after it marks the node
        // without passing the mark on to the characters.
        t.Transfer(name, "m_Name");
        t.Align();
        value.m_Name = name.c_str();
        // The index links names and states, so the name table must keep the order of m_States. The
        // four offsets below depend on their own table in the same way.
        for (int i = 0; i < GUIStyle::kStateCount; ++i)
        {
            StyleStateForm state{&value.m_States[i]};
            TransferStyleChild(t, state, kStates[i], 0);
        }
        for (int i = 0; i < GUIStyle::kOffsetCount; ++i)
        {
            StyleOffsetForm offset{&value.m_Offsets[i]};
            TransferStyleChild(t, offset, kOffsets[i], 0);
        }
        StyleFontReference font;
        font.id = value.m_Font;
        TransferStyleChild(t, font, "m_Font", 0);
        value.m_Font = font.id;
        t.Transfer(value.m_FontSize, "m_FontSize");
        t.Transfer(value.m_FontStyle, "m_FontStyle");
        t.Transfer(value.m_Alignment, "m_Alignment");
        t.Transfer(value.m_WordWrap, "m_WordWrap");
        t.Transfer(value.m_RichText, "m_RichText");
        // The two flags before this are shorter than four bytes, so the next member would start
        // unaligned without the step. The pair at the end needs the same.
        t.Align();
        t.Transfer(value.m_TextClipping, "m_TextClipping");
        t.Transfer(value.m_ImagePosition, "m_ImagePosition");
        ManagedVector2 contentOffset{value.m_ContentOffset.x, value.m_ContentOffset.y};
        TransferStyleChild(t, contentOffset, "m_ContentOffset", kStructNodeFlag);
        value.m_ContentOffset = GUIPoint{contentOffset.x, contentOffset.y};
        t.Transfer(value.m_FixedWidth, "m_FixedWidth");
        t.Transfer(value.m_FixedHeight, "m_FixedHeight");
        t.Transfer(value.m_StretchWidth, "m_StretchWidth");
        t.Transfer(value.m_StretchHeight, "m_StretchHeight");
        t.Align();
    }
};

// The fewest bytes a streamed style takes: an empty name (4), eight states
// of a reference (12) and a colour (16), four offsets (16), the font
// reference (12), three ints, two bools and their align step (4), two ints,
// the content offset, two floats, and two bools with their align step.
constexpr size_t kMinStoredStyleSize = 4 + 8 * (12 + 16) + 4 * 16 + 12 + 3 * 4 + 4 + 2 * 4 + 8 + 2 * 4 + 4;

// The native style of a managed style (its first field), or null.
GUIStyle* NativeStyleOf(ScriptingObjectPtr style)
{
    // Null for a null style or one without a native record, so callers can test the result alone.
    return WrappedValue<GUIStyleForm>(style);
}

// The style's hook after its native record was read; a style class
// without one is called nothing.
void CallStyleAfterDeserialize(ScriptingObjectPtr style)
{
    if (style == nullptr)
        return;
    ScriptingMethodPtr method = FindScriptingMethodInHierarchy(ScriptingObjectGetClass(style), "InternalOnAfterDeserialize", 1);
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(style, method);
    ScriptingExceptionPtr exception = nullptr;
    // An exception from the hook is logged and the read goes on.
    InvokeScriptingMethod(invocation, &exception, false);
    if (exception != nullptr)
        LogScriptingException(exception, 0, nullptr, false);
}

// Native to managed: the slot's style, or a new one when it holds none.
ScriptingObjectPtr StoreStyle(ScriptingObjectPtr style, ScriptingClassPtr klass, const GUIStyle& native)
{
    if (style == nullptr)
        style = klass != nullptr ? NewConstructed(klass) : nullptr;
    // The native values are copied into the style's own record, so a style that already exists
    // stays the same managed object.
    if (GUIStyle* target = NativeStyleOf(style))
        *target = native;
    return style;
}

// Managed to native: a missing style reads as the default native style,
// which is what a new managed style holds; making one only to copy it would
// leave a record for the collector to free.
void LoadStyle(ScriptingObjectPtr style, GUIStyle& native)
{
    if (const GUIStyle* source = NativeStyleOf(style))
        native = *source;
}

// The eight backgrounds and the font are the references a style holds. Each is shown to the
// functor, and the results are kept only when the transfer writes back.
template<class Tr>
void RemapStyleReferences(Tr& t, GUIStyle& native)
{
    for (GUIStyleState& state : native.m_States)
    {
        const int32_t result = t.GetFunctor().GenerateInstanceID(state.m_Background, t.GetMetaFlags());
        if (t.WritesBack())
            state.m_Background = result;
    }
    const int32_t font = t.GetFunctor().GenerateInstanceID(native.m_Font, t.GetMetaFlags());
    if (t.WritesBack())
        native.m_Font = font;
}

template<class Tr>
void TransferGUIStyleField(const SerializationCommandArgs& a, SerializationCommandContext& c)
{
    Tr& t = TransferOf<Tr>(c);
    ScriptingObjectPtr* slot = c.base != nullptr ? reinterpret_cast<ScriptingObjectPtr*>(c.FieldAddress(a.fieldOffset)) : nullptr;
    // A read begins with the default style, so members that are missing from the stored data take
    // the default values and not those the managed style had.
    GUIStyleForm form;
    if constexpr (KindOf<Tr>() == kSerializationKindRemapper)
    {
        if (slot == nullptr)
            return;
        // A null style is remapped as the default style, and the store below then puts a new
        // managed style in the field.
        LoadStyle(*slot, form.value);
        if (a.metaFlags != 0)
            t.PushMetaFlag(a.metaFlags);
        RemapStyleReferences(t, form.value);
        if (a.metaFlags != 0)
            t.PopMetaFlag();
        *slot = StoreStyle(*slot, a.elementClass, form.value);
    }
    else
    {
        if constexpr (KindOf<Tr>() == kSerializationKindStreamedWriter)
            LoadStyle(slot != nullptr ? *slot : nullptr, form.value);
        t.Transfer(form, a.fieldName, a.metaFlags);
        if constexpr (Tr::IsReading())
        {
            if constexpr (KindOf<Tr>() == kSerializationKindSafeReader)
                if (!t.DidReadLastProperty())
                    return;
            // Without an instance the data has still been read, which keeps a stream at the right
            // place for the next field.
            if (slot == nullptr)
                return;
            *slot = StoreStyle(*slot, a.elementClass, form.value);
            // Called after the native values are stored, because the hook runs on the managed
            // style and should find the new values.
            CallStyleAfterDeserialize(*slot);
        }
    }
}

template<class Tr>
void TransferGUIStyleArray(const SerializationCommandArgs& a, SerializationCommandContext& c)
{
    Tr& t = TransferOf<Tr>(c);
    ManagedArrayRef& ref = *c.arrayRef;
    // Looks at ref.array each time it is called, so after a new array is made below it reads from
    // that one.
    auto element = [&](int32_t i) { return *static_cast<ScriptingObjectPtr*>(ScriptingArrayElementPtr(ref.array, i, sizeof(void*))); };
    std::vector<GUIStyleForm> values;
    if (KindOf<Tr>() == kSerializationKindStreamedWriter || KindOf<Tr>() == kSerializationKindRemapper)
        if (ref.array != nullptr && ref.length > 0)
        {
            values.resize(static_cast<size_t>(ref.length));
            for (int32_t i = 0; i < ref.length; ++i)
                LoadStyle(element(i), values[i].value);
        }
    if constexpr (KindOf<Tr>() == kSerializationKindRemapper)
    {
        if (a.metaFlags != 0)
            t.PushMetaFlag(a.metaFlags);
        for (GUIStyleForm& v : values)
            RemapStyleReferences(t, v.value);
        if (a.metaFlags != 0)
            t.PopMetaFlag();
    }
    else if constexpr (KindOf<Tr>() == kSerializationKindStreamedReader)
    {
        // A stored style takes at least kMinStoredStyleSize bytes: a count
        // that the bytes left cannot hold is corrupt and reads as none,
        // rather than making that many native styles.
        int32_t count = 0;
        t.TransferBasicData(count);
        // The minimum adds up to 348 bytes. With 1000 bytes left, 1000 / 348 = 2, so a count of 2
        // is accepted and 3 reads as none.
        values.resize(static_cast<size_t>(CheckedCount(t, count, kMinStoredStyleSize)));
        for (GUIStyleForm& v : values)
        {
            t.Transfer(v, "data");
            // Styles that were not reached stay default and still get managed objects below, so
            // the array keeps its stored length.
            if (t.GetCachedReader().IsOutOfBounds())
                break;
        }
        t.Align();
    }
    else
        TransferArrayForm(t, values, a.fieldName, a.metaFlags, false);
    if constexpr (KindOf<Tr>() == kSerializationKindSafeReader)
        if (!t.DidReadLastProperty())
            return;
    if constexpr (Tr::IsReading() || KindOf<Tr>() == kSerializationKindRemapper)
    {
        const int32_t count = static_cast<int32_t>(values.size());
        if (ref.array == nullptr || count != ref.length)
        {
            ref.array = ScriptingArrayNew(a.elementClass, sizeof(void*), static_cast<uintptr_t>(count));
            ref.length = count;
        }
        for (int32_t i = 0; i < count; ++i)
        {
            ScriptingObjectPtr before = element(i);
            ScriptingObjectPtr style = StoreStyle(before, a.elementClass, values[i].value);
            // A style that already existed was updated through its native record and is still in
            // its slot; a store is needed only for one made here.
            if (style != before)
                ScriptingArraySetElement(ref.array, i, style);
        }
        // The hooks run in a loop of their own, after the elements have all been stored, so a hook
        // does not run while later styles still hold old values.
        if constexpr (Tr::IsReading())
            for (int32_t i = 0; i < count; ++i)
                CallStyleAfterDeserialize(element(i));
    }
}

// The immediate-mode GUI's style class when its module's assembly is
// loaded; without it styles are plain classes to the field rules.
ScriptingClassPtr FindGUIStyleClass()
{
    // Each step may fail and passes null on. The table builder then adds no style entry.
    RuntimeAssembly* assembly = RuntimeOpenAssembly(RuntimeGetDomain(), "ZeruzEngine.IMGUIModule.dll");
    RuntimeImage* image = assembly != nullptr ? RuntimeGetAssemblyImage(assembly) : nullptr;
    return image != nullptr ? RuntimeClassFromName(image, "ZeruzEngine", "GUIStyle") : nullptr;
}

// --- tables ---------------------------------------------------------------------------

std::vector<BuiltinSerializationTable*>& Registry()
{
    // Never destroyed: a process that exits with the domain up keeps its
    // tables reachable to the end.
    static std::vector<BuiltinSerializationTable*>& registry = *new std::vector<BuiltinSerializationTable*>();
    // Indexed by transfer kind, with null where no table is registered.
    return registry;
}

// T must have the size and layout of the managed klass, since the functions chosen here treat the
// field's memory as a T.
template<class Tr, class T>
BuiltinSerializationEntry ValueEntry(ScriptingClassPtr klass, uint32_t metaFlags, bool fixedBuffer)
{
    BuiltinSerializationEntry e;
    e.klass = klass;
    e.single = &TransferValueField<Tr, T>;
    e.arrayElements = &TransferValueArray<Tr, T>;
    // A fixed buffer can hold only plain numbers, so that function is made for arithmetic types
    // alone. For the structs the argument has no effect.
    if constexpr (std::is_arithmetic_v<T>)
        e.fixedBuffer = fixedBuffer ? &TransferFixedBuffer<Tr, T> : nullptr;
    else
        (void)fixedBuffer;
    e.metaFlags = metaFlags;
    return e;
}

template<class Tr, class F>
BuiltinSerializationEntry WrapperEntry(ScriptingClassPtr klass)
{
    BuiltinSerializationEntry e;
    e.klass = klass;
    e.single = &TransferWrappedField<Tr, F>;
    e.arrayElements = &TransferWrappedArray<Tr, F>;
    return e;
}

// Fills one table for the transfer type Tr, so each function pointer in it is already compiled for
// that transfer and a command needs no test of the kind when it runs.
template<class Tr>
BuiltinSerializationTable* BuildBuiltinSerializationTable()
{
    const CommonScriptingClasses& common = GetMonoManager().GetCommonClasses();
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    BuiltinSerializationTable* table = ZERUZ_NEW(BuiltinSerializationTable, kMemSerialization);
    auto& e = table->entries;
    e.push_back(ValueEntry<Tr, int32_t>(common.int32, 0, true));
    // A bool moves as one byte and shares its code with byte; the entry's own flag is what tells
    // their nodes apart. Char and the unsigned 16-bit integer are told apart in the same way.
    e.push_back(ValueEntry<Tr, uint8_t>(common.boolean, 0x100, true));
    e.push_back(ValueEntry<Tr, float>(common.floatClass, 0, true));
    BuiltinSerializationEntry text;
    text.klass = common.string;
    text.single = &TransferStringField<Tr>;
    text.arrayElements = &TransferStringArray<Tr>;
    e.push_back(text);
    e.push_back(ValueEntry<Tr, Vector3f>(core.Vector3, 0, false));
    e.push_back(ValueEntry<Tr, ManagedInt3>(core.Vector3Int, 0, false));
    e.push_back(ValueEntry<Tr, ManagedVector2>(core.Vector2, 0, false));
    e.push_back(ValueEntry<Tr, ManagedInt2>(core.Vector2Int, 0, false));
    e.push_back(ValueEntry<Tr, Quaternionf>(core.Quaternion, 0, false));
    e.push_back(ValueEntry<Tr, ManagedColor>(core.Color, 0, false));
    e.push_back(ValueEntry<Tr, ManagedBounds>(core.Bounds, 0, false));
    e.push_back(ValueEntry<Tr, ManagedBoundsInt>(core.BoundsInt, 0, false));
    e.push_back(ValueEntry<Tr, uint8_t>(common.byteClass, 0, true));
    e.push_back(ValueEntry<Tr, int16_t>(common.int16, 0, true));
    e.push_back(ValueEntry<Tr, int64_t>(common.int64, 0, true));
    e.push_back(ValueEntry<Tr, uint16_t>(common.charClass, 0x2000000, true));
    e.push_back(ValueEntry<Tr, ManagedVector4>(core.Vector4, 0, false));
    e.push_back(ValueEntry<Tr, ManagedRect>(core.Rect, 0, false));
    e.push_back(ValueEntry<Tr, ManagedRectInt>(core.RectInt, 0, false));
    e.push_back(ValueEntry<Tr, ManagedMatrix>(core.Matrix4x4, 0, false));
    e.push_back(ValueEntry<Tr, ManagedColor32>(core.Color32, 0, false));
    e.push_back(ValueEntry<Tr, ManagedLayerMask>(core.LayerMask, 0, false));
    e.push_back(ValueEntry<Tr, ManagedPropertyName>(core.PropertyName, 0, false));
    e.push_back(WrapperEntry<Tr, CurveForm>(core.AnimationCurve));
    e.push_back(WrapperEntry<Tr, GradientForm>(core.Gradient));
    e.push_back(WrapperEntry<Tr, RectOffsetForm>(core.RectOffset));
    e.push_back(ValueEntry<Tr, int8_t>(common.sByte, 0, true));
    e.push_back(ValueEntry<Tr, uint16_t>(common.uInt16, 0, true));
    e.push_back(ValueEntry<Tr, uint32_t>(common.uInt32, 0, true));
    e.push_back(ValueEntry<Tr, uint64_t>(common.uInt64, 0, true));
    e.push_back(ValueEntry<Tr, double>(common.doubleClass, 0, true));
    // Styles hold their background textures and font by reference, so their
    // commands stay in the references-only lists.
    if (ScriptingClassPtr style = FindGUIStyleClass())
    {
        BuiltinSerializationEntry styles;
        styles.klass = style;
        styles.single = &TransferGUIStyleField<Tr>;
        styles.arrayElements = &TransferGUIStyleArray<Tr>;
        styles.references = 1;
        e.push_back(styles);
    }
    table->callback = &CallbackCommand<Tr>;
    table->arrayDriver = &ArrayDriver<Tr>;
    table->nestedClass = &NestedClassCommand<Tr>;
    table->nestedClassArray = &NestedClassArrayCommand<Tr>;
    // Kept out of the entries because they match one exact class, while this one serves the engine
    // object class and whatever derives from it.
    table->objectEntry.klass = core.Object;
    table->objectEntry.single = &TransferObjectReference<Tr>;
    table->objectEntry.arrayElements = &TransferObjectReferenceArray<Tr>;
    table->objectEntry.references = 1;
    return table;
}

// The registry owns its tables, so an older table of the same kind is deleted. Commands hold
// copies of the function pointers and not the table, so lists built earlier do not refer to the
// deleted memory.
void SetBuiltinSerializationTable(int kind, BuiltinSerializationTable* table)
{
    auto& registry = Registry();
    if (static_cast<size_t>(kind) >= registry.size())
        registry.resize(static_cast<size_t>(kind) + 1, nullptr);
    if (registry[kind] != nullptr)
        ZERUZ_DELETE(registry[kind], kMemSerialization);
    registry[kind] = table;
}
}  // namespace

// The kind number and the transfer type must agree on each line, since the commands later cast the
// untyped transfer to that type. The tables keep class pointers found at this moment, so this has
// to run after the core classes are known, and again if they are replaced.
void RegisterBuiltinSerializationTables()
{
    SetBuiltinSerializationTable(kSerializationKindStreamedReader, BuildBuiltinSerializationTable<StreamedBinaryReader>());
    SetBuiltinSerializationTable(kSerializationKindStreamedWriter, BuildBuiltinSerializationTable<StreamedBinaryWriter>());
    SetBuiltinSerializationTable(kSerializationKindTypeTree, BuildBuiltinSerializationTable<TypeTreeGenerator>());
    SetBuiltinSerializationTable(kSerializationKindRemapper, BuildBuiltinSerializationTable<PPtrRemapper>());
    SetBuiltinSerializationTable(kSerializationKindSafeReader, BuildBuiltinSerializationTable<SafeBinaryReader>());
}

void CleanupBuiltinSerializationTables()
{
    for (BuiltinSerializationTable*& table : Registry())
    {
        if (table != nullptr)
            ZERUZ_DELETE(table, kMemSerialization);
        // The slot stays and becomes null, so a lookup after the cleanup finds no table and a
        // later registration can fill it again.
        table = nullptr;
    }
}

const BuiltinSerializationTable* GetBuiltinSerializationTable(SerializationCommandKey key)
{
    // Only the kind selects the table. Whether a list is for references only is handled while the
    // list is built.
    auto& registry = Registry();
    return key.kind < registry.size() ? registry[key.kind] : nullptr;
}

const BuiltinSerializationEntry* FindBuiltinSerializationEntry(const BuiltinSerializationTable& table, ScriptingClassPtr klass, ScriptingFieldPtr field)
{
    if (klass == nullptr)
        return nullptr;
    // An enum is stored as its underlying integer: an enum over int uses the int entry.
    if (ScriptingClassIsEnum(klass))
    {
        ScriptingClassPtr base = ScriptingClassGetEnumBaseType(klass);
        const int baseKind = base != nullptr ? ScriptingTypeGetKind(ScriptingClassGetType(base)) : 0;
        // In the runtime's type kinds these are the 8-byte integers, not 8-bit ones, so enums over
        // long and ulong are refused. A caller without a field gets the refusal without a message.
        if (baseKind == rt::kTypeI8 || baseKind == rt::kTypeU8)
        {
            if (field != nullptr)
                DebugStringToFile(FormatUnsupportedEnumTypeMessage(field).c_str(), 0, __FILE__, __LINE__, kError);
            return nullptr;
        }
        klass = base;
    }
    // Compares class pointers for equality, so a derived class does not match. Entries whose class
    // was not found hold null and are passed over.
    for (const BuiltinSerializationEntry& e : table.entries)
        if (e.klass != nullptr && e.klass == klass)
            return &e;
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    // Reached only when no exact entry matched, so a class with an entry of its own is not taken
    // for a plain reference. Null from here leads callers to try the class as a nested object.
    if (!ScriptingClassIsValueType(klass) && core.Object != nullptr && ScriptingClassIsSubclassOf(klass, core.Object))
        return &table.objectEntry;
    return nullptr;
}

bool IsSerializableNestedClass(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return false;
    const uint32_t flags = ScriptingClassGetFlags(klass);
    // The class must be marked serializable and be one that can be created, because null fields
    // and elements of nested classes are filled with new objects.
    if ((flags & rt::kClassSerializable) == 0 || (flags & (rt::kClassAbstract | rt::kClassInterface)) != 0)
        return false;
    ScriptingImagePtr image = ScriptingClassGetImage(klass);
    if (image == nullptr || image == ScriptingGetCorlibImage())
        return false;
    MonoManager* manager = GetMonoManagerPtr();
    // Classes of the runtime's core library are refused above, and here those of any assembly the
    // script manager does not list.
    return manager != nullptr && manager->GetAssemblyIndexFromImage(image) >= 0;
}

namespace
{
// Gives "Game::Player.items" for a field items of Player in the namespace Game, and "Player.items"
// without a namespace.
std::string FieldPath(const SerializationFieldInfo& info)
{
    ScriptingClassPtr declaring = ScriptingFieldGetParent(info.field);
    const char* ns = ScriptingClassGetNamespace(declaring);
    std::string path;
    if (ns != nullptr && ns[0] != '\0')
        path = std::string(ns) + "::";
    return path + ScriptingClassGetName(declaring) + "." + info.name;
}

void ReportDepthLimit(const SerializationFieldInfo& info)
{
    std::string hierarchy;
    // The refused field is at depth 8 and gets number 8. Each step outward to the enclosing field
    // counts down by one, so the list runs from the innermost field to the outermost.
    int number = kMaxDepth + 1;
    for (const SerializationFieldInfo* i = &info; i != nullptr; i = i->enclosing, --number)
        hierarchy += std::to_string(number) + ": " + FieldPath(*i) + "\n";
    // The fixed buffer cuts an overlong opening at 511 characters. The hierarchy is added to a
    // string afterwards and is not limited by it.
    char head[512];
    std::snprintf(head, sizeof(head), "Serialization depth limit %i exceeded at '%s'. There may be an object composition cycle in one or more of your serialized classes.\n\nSerialization hierarchy:\n", kMaxDepth,
                  FieldPath(info).c_str());
    // On the main thread the message points at the script of the class that
    // declares the refused field, when there is one.
    int instanceID = 0;
    MonoManager* manager = GetMonoManagerPtr();
    if (manager != nullptr && CurrentThreadIsMainThread())
        if (MonoScript* script = FindMonoScriptForClass(manager->m_Scripts.data(), manager->m_Scripts.size(), ScriptingFieldGetParent(info.field)))
            instanceID = script->GetInstanceID();
    DebugStringToFile((std::string(head) + hierarchy).c_str(), 0, __FILE__, __LINE__, kScriptingWarning, instanceID);
}

bool IsListOrArray(const SerializationFieldInfo& info)
{
    // An SZ array is a one-dimensional array that starts at zero. Arrays of several dimensions
    // have another kind and are not treated as lists of elements.
    return info.typeKind == rt::kTypeSZArray || IsGenericListClass(info.fieldClass);
}
}  // namespace

// Fills in what the field itself tells. The key, depth and enclosing field depend on the walk and
// are left to the caller.
void DescribeSerializationField(SerializationFieldInfo& info, ScriptingFieldPtr field)
{
    info.field = field;
    info.fieldType = ScriptingFieldGetType(field);
    info.fieldClass = ScriptingClassFromType(info.fieldType);
    info.typeKind = ScriptingTypeGetKind(info.fieldType);
    info.attributes = ScriptingFieldGetFlags(field);
    info.name = ScriptingFieldGetName(field);
}

bool IsFieldStoredAtTopLevel(ScriptingFieldPtr field)
{
    SerializationFieldInfo info;
    DescribeSerializationField(info, field);
    // A throwaway list, needed only for its depth flag. A true result says that the field passes
    // the rules; AppendFieldCommand may still add nothing when the type cannot be stored.
    SerializationCommandList list;
    return IsFieldSerialized(list, ScriptingFieldGetParent(field), field, 0, &info);
}

bool IsFieldSerialized(SerializationCommandList& list, ScriptingClassPtr declaringClass, ScriptingFieldPtr field, int depth,
                       const SerializationFieldInfo* info)
{
    (void)field;
    const uint32_t attrs = info->attributes;
    // Tested first, so a public field or one with the serialize attribute is still left out when
    // it is static, read-only or marked as not serialized.
    if (attrs & (rt::kFieldStatic | rt::kFieldInitOnly | rt::kFieldNotSerialized))
        return false;
    if (IsGenericDictionaryClass(info->fieldClass))
        return false;
    const CommonScriptingClasses& common = GetMonoManager().GetCommonClasses();
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    if (info->typeKind == rt::kTypeClass)
    {
        if (common.multicastDelegate != nullptr && ScriptingClassIsSubclassOf(info->fieldClass, common.multicastDelegate))
            return false;
        // A class that holds a field of its own type would nest without end, so such a field is
        // dropped here: in a class Node, a field "Node next" is left out. Engine objects are
        // exempt, as they are stored as references. A list of Node gets past this test and is
        // stopped by the depth limit.
        if (info->fieldClass == declaringClass && !(core.Object != nullptr && ScriptingClassIsSubclassOf(info->fieldClass, core.Object)))
            return false;
    }
    // Plain struct fields are not tested, because a struct cannot contain itself. A cycle has to
    // pass through a class, an array or a list, and those are caught here.
    if (depth > static_cast<int>(kMaxDepth) && (info->typeKind == rt::kTypeClass || IsListOrArray(*info)))
    {
        // The flag belongs to the list and is handed on to nested lists and back, so a cycle that
        // reaches the limit by many paths is reported once.
        if (!list.depthErrorReported)
        {
            ReportDepthLimit(*info);
            list.depthErrorReported = 1;
        }
        return false;
    }
    if (std::strchr(info->name, '.') != nullptr)
        return false;
    // The low three bits hold the access level as a number, so they are compared as a whole.
    // Testing single bits would let other levels pass.
    if ((attrs & 7) == rt::kFieldPublic)
        return true;
    // The attribute on the class opens its non-public fields. declaringClass is the class being
    // walked, so a base class needs the attribute itself.
    if (core.SerializePrivateVariables != nullptr && ScriptingClassHasAttribute(declaringClass, core.SerializePrivateVariables))
        return true;
    return core.SerializeField != nullptr && ScriptingFieldHasAttribute(info->field, core.SerializeField);
}

namespace
{
// What stays the same while the fields of one class are added. A base class gets a copy with
// another class and the same depth, a nested class one with the depth raised by 1.
struct BuildContext
{
    ScriptingClassPtr klass;
    int depth;
    SerializationCommandKey key;
    const BuiltinSerializationTable* table;
};

void AppendClassCommands(const BuildContext& context, SerializationCommandList& list, bool topLevel, const SerializationFieldInfo* enclosing);

void AppendCallback(const BuildContext& context, SerializationCommandList& list, bool before)
{
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    ScriptingClassPtr iface = core.ISerializationCallbackReceiver;
    // Structs are left out, since a callback needs an object to run on.
    if (iface == nullptr || !ScriptingClassIsSubclassOf(context.klass, iface) || ScriptingClassIsValueType(context.klass))
        return;
    ScriptingMethodPtr declared = before ? core.ISerializationCallbackReceiver_OnBeforeSerialize : core.ISerializationCallbackReceiver_OnAfterDeserialize;
    // An object is made just to resolve the interface method to the one this class really runs,
    // and its constructor is not called. The method is stored in the command, so running it later
    // needs no lookup.
    ScriptingObjectPtr sample = ScriptingObjectNew(context.klass);
    ScriptingMethodPtr method = sample != nullptr && declared != nullptr ? ScriptingObjectGetVirtualMethod(sample, declared) : nullptr;
    if (method == nullptr)
        return;
    SerializationCommand command;
    command.execute = context.table->callback;
    command.args.method = method;
    command.args.isBefore = before ? 1 : 0;
    command.args.isAfter = before ? 0 : 1;
    list.commands.push_back(command);
}

bool AppendNested(const BuildContext& context, SerializationCommandList& list, ScriptingClassPtr nestedClass, const SerializationFieldInfo& info,
                  SerializationCommand head)
{
    // The nested commands go into a list of their own first, because the head needs their number
    // and must come before them.
    SerializationCommandList nested;
    // The flag goes in before the walk and comes back after it, so neither level repeats a depth
    // report that the other has already made.
    nested.depthErrorReported = list.depthErrorReported;
    BuildContext inner{nestedClass, context.depth + 1, context.key, context.table};
    AppendClassCommands(inner, nested, true, &info);
    list.depthErrorReported |= nested.depthErrorReported;
    // In a references-only list a nested object without references has nothing to visit. The other
    // lists keep the head even with no commands behind it, because the field still has a node of
    // its own.
    if (context.key.referencesOnly && nested.commands.empty())
        return false;
    // The number includes deeper levels: a class with a plain field and a nested field that has 3
    // commands gives 1 + 1 + 3 = 5. Stepping over 5 commands therefore passes the whole subtree.
    head.args.nestedCount = static_cast<int32_t>(nested.commands.size());
    list.commands.push_back(head);
    for (const SerializationCommand& c : nested.commands)
        list.commands.push_back(c);
    return true;
}

// Picks the command for a field that has passed the rules, in the order list or array, fixed
// buffer, builtin or reference, nested object. A type that fits none of them adds nothing and is
// not stored.
void AppendFieldCommand(const BuildContext& context, SerializationCommandList& list, const SerializationFieldInfo& info)
{
    const BuiltinSerializationTable& table = *context.table;
    SerializationCommand command;
    SerializationCommandArgs& a = command.args;
    a.field = info.field;
    a.fieldName = info.name;
    a.fieldClass = info.fieldClass;
    a.typeName = info.fieldClass != nullptr ? ScriptingClassGetName(info.fieldClass) : "";
    a.typeKind = static_cast<uint32_t>(info.typeKind);
    a.fieldOffset = static_cast<uint32_t>(ScriptingFieldGetOffset(info.field));
    a.metaFlags = info.metaFlags;
    // For a single field the element class is the field's own class. The wrapper and style
    // functions create a missing object from it, and the reference functions take their type name
    // from it.
    a.elementClass = info.fieldClass;
    a.elementTypeKind = a.typeKind;
    a.valueType = info.fieldClass != nullptr && ScriptingClassIsValueType(info.fieldClass) ? 1 : 0;
    if (IsListOrArray(info))
    {
        ScriptingClassPtr element = ElementClassOfField(info.field);
        if (element == nullptr)
            return;
        a.elementClass = element;
        a.elementTypeKind = static_cast<uint32_t>(ScriptingTypeGetKind(ScriptingClassGetType(element)));
        const BuiltinSerializationEntry* entry = FindBuiltinSerializationEntry(table, element, info.field);
        // The driver is what runs, and the entry's function is called from it for the elements.
        // The driver thus handles lists, null arrays and storing back for each element type.
        if (entry != nullptr && entry->arrayElements != nullptr)
        {
            if (context.key.referencesOnly && !entry->references)
                return;
            command.execute = table.arrayDriver;
            a.elementFunction = entry->arrayElements;
            a.metaFlags |= entry->metaFlags;
            list.commands.push_back(command);
            return;
        }
        // An element that is itself an array or a list has another kind and gets no command, so
        // arrays of arrays are not stored.
        if ((a.elementTypeKind == rt::kTypeValueType || a.elementTypeKind == rt::kTypeClass) && IsSerializableNestedClass(element))
        {
            command.execute = table.arrayDriver;
            a.elementFunction = table.nestedClassArray;
            a.elementClassName = ScriptingClassGetName(element);
            AppendNested(context, list, element, info, command);
        }
        return;
    }
    ScriptingClassPtr fixedBufferAttribute = GetMonoManager().GetCommonClasses().fixedBufferAttribute;
    // Only fields inside a nested object are looked at here, since info.enclosing is null for the
    // fields of the outermost class.
    if (info.typeKind == rt::kTypeValueType && info.enclosing != nullptr && fixedBufferAttribute != nullptr &&
        ScriptingFieldHasAttribute(info.field, fixedBufferAttribute))
    {
        // The element type is that of the buffer struct's one field; only the
        // exact class counts.
        ScriptingFieldPtr elementField = ScriptingClassGetField(info.fieldClass, "FixedElementField");
        ScriptingClassPtr element = elementField != nullptr ? ScriptingClassFromType(ScriptingFieldGetType(elementField)) : nullptr;
        for (const BuiltinSerializationEntry& e : table.entries)
            if (element != nullptr && e.klass == element && e.fixedBuffer != nullptr)
            {
                command.execute = e.fixedBuffer;
                a.elementClass = element;
                a.metaFlags |= e.metaFlags | 0x8000000;
                list.commands.push_back(command);
                break;
            }
        // Leaves even when no entry fitted, so a buffer struct is not taken for an ordinary nested
        // struct, which would store its first element alone.
        return;
    }
    const BuiltinSerializationEntry* entry = FindBuiltinSerializationEntry(table, info.fieldClass, info.field);
    if (entry != nullptr && entry->single != nullptr)
    {
        if (context.key.referencesOnly && !entry->references)
            return;
        command.execute = entry->single;
        a.metaFlags |= entry->metaFlags;
        list.commands.push_back(command);
        return;
    }
    // Exposed references are generic structs serialized like nested ones.
    ScriptingClassPtr exposed = GetCoreScriptingClasses().ExposedReference_1;
    // Compared by name, because a generic type with its argument filled in is a different class
    // from its definition and the pointers would not be equal.
    const bool exposedReference = info.typeKind == rt::kTypeGenericInst && exposed != nullptr && info.fieldClass != nullptr &&
                                  std::strcmp(ScriptingClassGetName(info.fieldClass), ScriptingClassGetName(exposed)) == 0;
    // An enum over an 8-byte integer has no entry and so gets this far. As a value type it could
    // pass for a nested struct, so enums are ruled out.
    if ((info.typeKind == rt::kTypeValueType || info.typeKind == rt::kTypeClass || exposedReference) && !ScriptingClassIsEnum(info.fieldClass) &&
        IsSerializableNestedClass(info.fieldClass))
    {
        command.execute = table.nestedClass;
        AppendNested(context, list, info.fieldClass, info, command);
    }
}

// Ends the walk at the engine's script base classes and the runtime's root classes, so their own
// fields are not stored with the script's.
bool StopsBaseWalk(ScriptingClassPtr parent)
{
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    const CommonScriptingClasses& common = GetMonoManager().GetCommonClasses();
    return parent == nullptr || parent == core.MonoBehaviour || parent == core.ScriptableObject || parent == core.Object ||
           parent == common.system_Object || parent == common.system_ValueType || IsGenericDictionaryClass(parent);
}

// The order of the finished list is before-callback, base class fields, own fields,
// after-callback. Streamed data has no names, so this order is also the order of the bytes.
void AppendClassCommands(const BuildContext& context, SerializationCommandList& list, bool topLevel, const SerializationFieldInfo* enclosing)
{
    if (topLevel)
        AppendCallback(context, list, true);
    ScriptingClassPtr parent = ScriptingClassGetParent(context.klass);
    if (!StopsBaseWalk(parent))
    {
        BuildContext base = context;
        // The base fields join the same list at the same depth. topLevel is false for them, so the
        // callbacks are added once, for the most derived class.
        base.klass = parent;
        AppendClassCommands(base, list, false, nullptr);
    }
    dynamic_array<ScriptingFieldPtr> fields(kMemTempAlloc);
    ScriptingClassGetFields(context.klass, fields);
    for (ScriptingFieldPtr field : fields)
    {
        SerializationFieldInfo info;
        DescribeSerializationField(info, field);
        info.key = context.key;
        info.depth = context.depth;
        info.enclosing = enclosing;
        // The current class is passed as the declaring class, so the attribute and self-reference
        // rules judge each level of the hierarchy by its own class.
        if (IsFieldSerialized(list, context.klass, field, context.depth, &info))
            AppendFieldCommand(context, list, info);
    }
    if (topLevel)
        AppendCallback(context, list, false);
}
}  // namespace

void BuildSerializationCommandList(ScriptingClassPtr klass, SerializationCommandKey key, SerializationCommandList& list)
{
    const BuiltinSerializationTable* table = GetBuiltinSerializationTable(key);
    // Leaves the list empty, and running an empty list transfers nothing.
    if (table == nullptr || klass == nullptr)
        return;
    BuildContext context{klass, 0, key, table};
    AppendClassCommands(context, list, true, nullptr);
}

ClassSerializationCommands* BuildClassSerializationCommands(ScriptingClassPtr klass, uint8_t reportedFlag)
{
    ClassSerializationCommands* commands = ZERUZ_NEW(ClassSerializationCommands, kMemMono);
    // The same pairs as in the TransferScriptingObject calls at the end: reader, writer, type
    // tree, remapper with references only, and safe reader. A key that is missing here would find
    // no list for a cached class and transfer nothing.
    static const SerializationCommandKey kKeys[5] = {{1, 0}, {3, 0}, {6, 0}, {7, 1}, {5, 0}};
    uint8_t reported = reportedFlag;
    for (const SerializationCommandKey& key : kKeys)
    {
        ClassSerializationCommands::Slot& slot = commands->slots[commands->used++];
        slot.key = key;
        slot.list.depthErrorReported = reported;
        BuildSerializationCommandList(klass, key, slot.list);
        // Handed from one list to the next, so a class that goes too deep is reported by the first
        // list and not five times.
        reported = slot.list.depthErrorReported;
    }
    return commands;
}

void DestroyClassSerializationCommands(ClassSerializationCommands* commands)
{
    if (commands != nullptr)
        ZERUZ_DELETE(commands, kMemMono);
}

const SerializationCommandList* GetSerializationCommands(MonoScriptCache* cache, SerializationCommandKey key, uint8_t reportedFlag)
{
    if (cache == nullptr)
        return nullptr;
    // Acquire makes the contents of lists built on another thread visible along with the pointer.
    ClassSerializationCommands* commands = cache->serializationCommands.load(std::memory_order_acquire);
    while (commands == nullptr)
    {
        ClassSerializationCommands* built = BuildClassSerializationCommands(cache->klass, reportedFlag);
        ClassSerializationCommands* expected = nullptr;
        // Threads may build at the same time, but only one result is published. The loser destroys
        // its own and takes the winner's, which the failed exchange has put into expected. The
        // lists then belong to the cache and stay the same for later callers.
        if (cache->serializationCommands.compare_exchange_strong(expected, built, std::memory_order_seq_cst))
            commands = built;
        else
        {
            DestroyClassSerializationCommands(built);
            commands = expected;
        }
    }
    for (uint32_t i = 0; i < commands->used; ++i)
        if (commands->slots[i].key == key)
            return &commands->slots[i].list;
    // A key that was not built ahead has no list, and callers have to test for null.
    return nullptr;
}

void ExecuteSerializationCommands(const SerializationCommand* first, int32_t count, SerializationCommandContext& context)
{
    SerializationCommandIterator iterator;
    iterator.begin = iterator.next = first;
    iterator.end = first + count;
    iterator.remaining = iterator.count = count;
    // A copy, so that the iterator of this run does not replace the one in the caller's context.
    // Nested runs thus each have their own place in the list.
    SerializationCommandContext own = context;
    own.iterator = &iterator;
    while (iterator.next < iterator.end)
    {
        const SerializationCommand* current = iterator.next;
        // Moved on before the command runs, because a nested command expects next to point at its
        // first inner command and moves it past the last. Advancing afterwards would run an inner
        // command twice or skip an outer one.
        ++iterator.next;
        iterator.remaining = static_cast<int32_t>(iterator.end - iterator.next);
        current->execute(current->args, own);
    }
}

namespace
{
// Starts with the instance as the base, or null when only a layout is wanted, and runs the list
// that belongs to the key.
template<class Tr>
void TransferScriptingObjectImpl(Tr& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass, MonoScriptCache* cache, SerializationCommandKey key)
{
    SerializationCommandContext context;
    context.isObject = 1;
    context.base = instance;
    context.klass = klass;
    context.valueOffset = -1;
    context.transfer = &transfer;
    // With a cache the lists are built once and reused. A cached class without a list for the key
    // transfers nothing and does not fall through to building one.
    if (cache != nullptr)
    {
        const SerializationCommandList* list = GetSerializationCommands(cache, key);
        if (list != nullptr)
            ExecuteSerializationCommands(list->commands.data(), static_cast<int32_t>(list->commands.size()), context);
        return;
    }
    // Without a cache the list is built for this one call and dropped, so the whole class walk is
    // paid for each time.
    SerializationCommandList list;
    BuildSerializationCommandList(klass, key, list);
    ExecuteSerializationCommands(list.commands.data(), static_cast<int32_t>(list.commands.size()), context);
}
}  // namespace

// The kind in each key must be the one whose table was built for this transfer type, since the
// commands cast the transfer without a check.
void TransferScriptingObject(StreamedBinaryReader& t, ScriptingObjectPtr i, ScriptingClassPtr k, MonoScriptCache* c) { TransferScriptingObjectImpl(t, i, k, c, {1, 0}); }
void TransferScriptingObject(StreamedBinaryWriter& t, ScriptingObjectPtr i, ScriptingClassPtr k, MonoScriptCache* c) { TransferScriptingObjectImpl(t, i, k, c, {3, 0}); }
void TransferScriptingObject(SafeBinaryReader& t, ScriptingObjectPtr i, ScriptingClassPtr k, MonoScriptCache* c) { TransferScriptingObjectImpl(t, i, k, c, {5, 0}); }
void TransferScriptingObject(TypeTreeGenerator& t, ScriptingObjectPtr i, ScriptingClassPtr k, MonoScriptCache* c) { TransferScriptingObjectImpl(t, i, k, c, {6, 0}); }
// The remapper uses the references-only list, as its functions for plain values do nothing.
void TransferScriptingObject(PPtrRemapper& t, ScriptingObjectPtr i, ScriptingClassPtr k, MonoScriptCache* c) { TransferScriptingObjectImpl(t, i, k, c, {7, 1}); }
