/*
 * Sets one value inside a managed script instance by writing straight to its memory.
 * SetScriptField walks the path one segment at a time: FindField finds the member, a Slot gives
 * the address and class of the value, EnsureElements picks an array or list element, and Descend
 * turns the slot into the Container for the next segment. At the last segment the slot goes to
 * AssignCurve, to AssignValue, or to one AssignValue call per word for an array or list. Objects,
 * lists and arrays missing on the way are created and attached as the walk goes, so they stay in
 * place even if a later step fails. Failures return false with the reason in error.
 */
#include "tools/databuilder/ScriptFields.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Export/BindingFrame.h"
#include "Runtime/Math/AnimationCurveKeys.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/SerializationCommands.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "platform/managed/Metadata.h"

namespace
{
// Class objects keep their fields at the recorded offsets from the object
// start; a struct held inline keeps them 16 bytes earlier (the offsets are
// those of its boxed form).
struct Container
{
    // Start of the object, header included, or for an inline struct the address of its first byte.
    uint8_t* base = nullptr;
    bool inlineStruct = false;
    ScriptingClassPtr klass = nullptr;
    uint8_t* FieldAddress(ScriptingFieldPtr field) const
    {
        // For example, a struct field recorded at offset 24 lies 8 bytes after base when the
        // struct is inline, and 24 bytes after it in an object.
        return base + ScriptingFieldGetOffset(field) - (inlineStruct ? 16 : 0);
    }
};

// A place that holds one value of a class: a field or an array element.
struct Slot
{
    uint8_t* address = nullptr;
    ScriptingClassPtr klass = nullptr;
};

// Searches from the class itself up through its parents, so a field of a derived class wins over
// one of the same name further up. Returns null when no class in the chain declares the name.
ScriptingFieldPtr FindField(ScriptingClassPtr klass, const std::string& name)
{
    // The declaring class is compared with k so that a field is accepted only at the level that
    // declares it, whatever the lookup reports for inherited ones.
    for (ScriptingClassPtr k = klass; k != nullptr; k = ScriptingClassGetParent(k))
        if (ScriptingFieldPtr f = ScriptingClassGetField(k, name.c_str()))
            if (ScriptingFieldGetParent(f) == k)
                return f;
    return nullptr;
}

// Matches by name and namespace anywhere in the parent chain, the class itself included. A null
// class gives false.
bool IsEngineObjectClass(ScriptingClassPtr klass)
{
    for (ScriptingClassPtr k = klass; k != nullptr; k = ScriptingClassGetParent(k))
        if (std::strcmp(ScriptingClassGetName(k), "Object") == 0 && std::strcmp(ScriptingClassGetNamespace(k), "ZeruzEngine") == 0)
            return true;
    return false;
}

// An enum is reported as the integer type beneath it, so enum fields take numbers and get the
// range checks of that type. No class gives 0.
int KindOf(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return 0;
    if (ScriptingClassIsEnum(klass))
        klass = ScriptingClassGetEnumBaseType(klass);
    return ScriptingTypeGetKind(ScriptingClassGetType(klass));
}

// The array behind an array or list slot, with at least the given length
// (-1: exactly the given length, a fresh array).  Lists get their object and
// count too.
ScriptingArrayPtr EnsureElements(const Slot& slot, long long length, bool exact, ScriptingClassPtr& elementClass)
{
    ScriptingClassPtr klass = slot.klass;
    const bool list = IsGenericListClass(klass);
    // A list keeps its elements in an array held by one of its own fields, so the element class
    // comes from that field's type. A plain array gives it directly.
    ScriptingFieldPtr items = list ? GetListItemsField(klass) : nullptr;
    ScriptingClassPtr arrayClass = list ? (items != nullptr ? ScriptingClassFromType(ScriptingFieldGetType(items)) : nullptr) : klass;
    elementClass = arrayClass != nullptr ? ScriptingTypeGetClassOrElementClass(ScriptingClassGetType(arrayClass)) : nullptr;
    if (elementClass == nullptr || (list && items == nullptr))
        return nullptr;
    const int elementSize = ScriptingClassArrayElementSize(elementClass);
    ScriptingObjectPtr* holder = reinterpret_cast<ScriptingObjectPtr*>(slot.address);
    uint8_t* listObject = nullptr;
    ScriptingArrayPtr* arraySlot = reinterpret_cast<ScriptingArrayPtr*>(slot.address);
    int32_t* count = nullptr;
    if (list)
    {
        // A missing list is only allocated here, with no constructor run. Its array and count are
        // filled in below.
        if (*holder == nullptr)
            *holder = ScriptingObjectNew(klass);
        listObject = static_cast<uint8_t*>(*holder);
        arraySlot = reinterpret_cast<ScriptingArrayPtr*>(listObject + ScriptingFieldGetOffset(items));
        // The count is reached by a fixed offset while the array is found through its field, so
        // this line depends on the layout of the list class.
        count = reinterpret_cast<int32_t*>(listObject + 24);
    }
    ScriptingArrayPtr array = *arraySlot;
    // For a list this is the number of elements in use, which may be less than the length of its
    // array. Without an array the count is not read.
    const long long have = array == nullptr ? 0 : (list ? *count : static_cast<long long>(ScriptingArrayLength(array)));
    // Without exact the length never shrinks: asking for 2 of 3 elements keeps all 3 and reuses
    // the array.
    const long long want = exact ? length : (length > have ? length : have);
    // A list that changes its count gets a new array even when the old one has room. With 3
    // elements in an array of 8, a request for 6 makes an array of 6 and copies 3, so slots past
    // the old count are not brought into use with whatever they held.
    if (array == nullptr || exact || want > static_cast<long long>(ScriptingArrayLength(array)) || (list && want != have))
    {
        ScriptingArrayPtr grown = ScriptingArrayNew(elementClass, elementSize, static_cast<uintptr_t>(want));
        const long long keep = exact ? 0 : have;
        if (array != nullptr && keep > 0)
            std::memcpy(ScriptingArrayElementPtr(grown, 0, elementSize), ScriptingArrayElementPtr(array, 0, elementSize),
                        static_cast<size_t>(keep) * static_cast<size_t>(elementSize));
        array = grown;
        *arraySlot = array;
    }
    if (list)
        *count = static_cast<int32_t>(want);
    return array;
}

// Accepts the text only when all of it is one number that fits the given width. Base 0 also takes
// hexadecimal and octal, so "0x10" is 16 and "010" is 8.
bool ParseInteger(const std::string& text, bool isSigned, int bytes, uint64_t& out)
{
    // Without this test an empty text would pass as 0, since the parser stops at once on the
    // terminator.
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    if (isSigned)
    {
        const long long v = std::strtoll(text.c_str(), &end, 0);
        // For one byte the limit is 127 and the range -128 to 127. Eight bytes take the constant
        // because the shift would overflow.
        const long long limit = bytes >= 8 ? INT64_MAX : (1LL << (bytes * 8 - 1)) - 1;
        if (errno != 0 || *end != '\0' || v > limit || v < -limit - 1)
            return false;
        // A negative number keeps its two's complement bits, so the low bytes are right for a
        // narrower field: -2 gives FE FF in two bytes.
        out = static_cast<uint64_t>(v);
        return true;
    }
    // strtoull accepts a minus sign and wraps, so "-1" would become the largest 64-bit value and
    // fit an eight-byte field.
    if (text[0] == '-')
        return false;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    const unsigned long long limit = bytes >= 8 ? UINT64_MAX : (1ULL << (bytes * 8)) - 1;
    if (errno != 0 || *end != '\0' || v > limit)
        return false;
    out = v;
    return true;
}

// Picks the parser by the kind of the slot's class and writes the result at the slot's address.
// The slot is written only after its text has passed the checks. The returns of the form "error =
// ..., false" use the comma operator to set the message and yield false.
bool AssignValue(const Slot& slot, const std::string& text, const ObjectResolver& resolve, std::string& error)
{
    const int kind = KindOf(slot.klass);
    uint64_t bits = 0;
    switch (kind)
    {
    case rt::kTypeBoolean:
        if (text != "0" && text != "1" && text != "true" && text != "false")
            return error = "'" + text + "' is no boolean", false;
        *slot.address = text == "1" || text == "true" ? 1 : 0;
        return true;
    case rt::kTypeChar:
        // The size is counted in bytes, so a character that takes several bytes in UTF-8 is
        // refused. Going through unsigned char keeps a byte above 127 from being sign-extended.
        if (text.size() != 1)
            return error = "a character field takes one character", false;
        *reinterpret_cast<char16_t*>(slot.address) = static_cast<char16_t>(static_cast<unsigned char>(text[0]));
        return true;
    case rt::kTypeI1: case rt::kTypeI2: case rt::kTypeI4: case rt::kTypeI8:
    case rt::kTypeU1: case rt::kTypeU2: case rt::kTypeU4: case rt::kTypeU8:
    {
        const bool isSigned = kind == rt::kTypeI1 || kind == rt::kTypeI2 || kind == rt::kTypeI4 || kind == rt::kTypeI8;
        // Relies on the kind constants rising with width, the signed and unsigned kinds of one
        // width next to each other.
        const int bytes = kind <= rt::kTypeU1 ? 1 : kind <= rt::kTypeU2 ? 2 : kind <= rt::kTypeU4 ? 4 : 8;
        if (!ParseInteger(text, isSigned, bytes, bits))
            return error = "'" + text + "' does not fit the field", false;
        std::memcpy(slot.address, &bits, static_cast<size_t>(bytes));  // little-endian host
        return true;
    }
    case rt::kTypeR4:
    case rt::kTypeR8:
    {
        char* end = nullptr;
        const double v = std::strtod(text.c_str(), &end);
        if (text.empty() || *end != '\0')
            return error = "'" + text + "' is no number", false;
        // The text is parsed as a double in both cases and narrowed here, because a four-byte
        // field must get exactly four bytes.
        if (kind == rt::kTypeR4)
        {
            const float f = static_cast<float>(v);
            std::memcpy(slot.address, &f, sizeof f);
        }
        else
            std::memcpy(slot.address, &v, sizeof v);
        return true;
    }
    case rt::kTypeString:
        *reinterpret_cast<ScriptingStringPtr*>(slot.address) = ScriptingStringNewFromCString(text.c_str());
        return true;
    default:
        break;
    }
    if (IsEngineObjectClass(slot.klass))
    {
        ScriptingObjectPtr wrapper = nullptr;
        if (text != "0")
        {
            // The resolver gives the reason in error when it finds nothing, so no message is set
            // here.
            Object* object = resolve(text, slot.klass, error);
            if (object == nullptr)
                return false;
            wrapper = GetOrCreateScriptingWrapper(object);
            // The raw pointer write below checks no types, so the wrapper's class must be the
            // field's class or derived from it. Anything else would leave a reference of the wrong
            // class in the field.
            ScriptingClassPtr actual = wrapper != nullptr ? ScriptingObjectGetClass(wrapper) : nullptr;
            if (actual == nullptr || (actual != slot.klass && !ScriptingClassIsSubclassOf(actual, slot.klass)))
                return error = "object " + text + " is no " + ScriptingClassGetName(slot.klass), false;
        }
        *reinterpret_cast<ScriptingObjectPtr*>(slot.address) = wrapper;
        return true;
    }
    return error = std::string("a field of class ") + ScriptingClassGetName(slot.klass) + " takes no single value", false;
}

// Compares the class alone, not its parents, so a derived class is not taken for a curve.
bool IsCurveClass(ScriptingClassPtr klass)
{
    return klass != nullptr && std::strcmp(ScriptingClassGetName(klass), "AnimationCurve") == 0 &&
           std::strcmp(ScriptingClassGetNamespace(klass), "ZeruzEngine") == 0;
}

// A number that is the whole of its text.
bool ParseCurveNumber(const std::string& text, float& out, std::string& error)
{
    char* end = nullptr;
    out = std::strtof(text.c_str(), &end);
    if (text.empty() || *end != '\0')
        return error = "malformed number '" + text + "'", false;
    return true;
}

// A curve field: either "time value" pairs with flat tangents, or keys
// "TIME:VALUE[:IN:OUT]" with their tangents.  An empty curve is "-".
bool AssignCurve(const Slot& slot, const std::vector<std::string>& words, std::string& error)
{
    // The first word decides the form for the whole line: "0:1" means keys, "0" means pairs. A
    // word of the other form further on fails, either on its number of parts or as a malformed
    // number.
    const bool empty = words.size() == 1 && words[0] == "-";
    const bool keyed = !empty && !words.empty() && words[0].find(':') != std::string::npos;
    if (words.empty() || (!empty && !keyed && words.size() % 2 != 0))
        return error = "a curve takes time and value pairs or TIME:VALUE[:IN:OUT] keys", false;
    // Builds a new curve and stores it in the field only after every key is in, so a bad word
    // leaves the field's former curve in place. The constructor runs before the native record is
    // asked for.
    ScriptingObjectPtr curve = ScriptingObjectNew(slot.klass);
    RunDefaultConstructorLogged(curve);
    ScriptingExceptionPtr exception = nullptr;
    AnimationCurve* native = curve != nullptr ? BindingSelfRecord<AnimationCurve>(curve, &exception) : nullptr;
    if (native == nullptr)
        return error = "the curve could not be made", false;
    const size_t step = keyed ? 1 : 2;
    for (size_t i = 0; !empty && i < words.size(); i += step)
    {
        std::vector<std::string> parts;
        if (keyed)
        {
            size_t from = 0;
            // Cuts at each colon and adds the rest after the loop, so "0:1:0:2" gives four parts.
            // Three parts are refused because the tangents come as a pair.
            for (size_t colon; (colon = words[i].find(':', from)) != std::string::npos; from = colon + 1)
                parts.push_back(words[i].substr(from, colon - from));
            parts.push_back(words[i].substr(from));
            if (parts.size() != 2 && parts.size() != 4)
                return error = "a curve key is TIME:VALUE or TIME:VALUE:IN:OUT, not '" + words[i] + "'", false;
        }
        else
            parts = {words[i], words[i + 1]};
        // Parts that are not given stay zero, which makes the tangents flat.
        float numbers[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        for (size_t n = 0; n < parts.size(); ++n)
            if (!ParseCurveNumber(parts[n], numbers[n], error))
                return false;
        AnimationCurve::Keyframe key;
        key.time = numbers[0];
        key.value = numbers[1];
        key.inSlope = numbers[2];
        key.outSlope = numbers[3];
        // A negative result is reported as a key already present at that time.
        if (native->AddKey(key) < 0)
            return error = "two keys at time " + parts[0], false;
    }
    *reinterpret_cast<ScriptingObjectPtr*>(slot.address) = curve;
    return true;
}

bool IsArrayOrList(ScriptingClassPtr klass)
{
    return klass != nullptr && (IsGenericListClass(klass) || ScriptingTypeGetKind(ScriptingClassGetType(klass)) == rt::kTypeSZArray);
}

// The container a slot holds: a nested object (made when missing) or an
// inline struct.
bool Descend(const Slot& slot, Container& out, std::string& error)
{
    // Elements are reached by an index rather than a name, and strings and engine objects are set
    // as whole values, so none of these can be a step in a path.
    if (slot.klass == nullptr || IsArrayOrList(slot.klass) || KindOf(slot.klass) == rt::kTypeString || IsEngineObjectClass(slot.klass))
        return error = "cannot go into this field", false;
    if (ScriptingClassIsValueType(slot.klass))
    {
        // Numbers, booleans and enums are value types too but have no fields to name, so only a
        // true struct passes.
        if (ScriptingClassIsEnum(slot.klass) || KindOf(slot.klass) != rt::kTypeValueType)
            return error = "cannot go into a value field", false;
        // The struct lives in the slot's own memory, so nothing is created and writes through the
        // container land in the owner.
        out = {slot.address, true, slot.klass};
        return true;
    }
    // The game loads a nested record only of a serializable class: what is
    // written into another would be lost without a word.
    if ((ScriptingClassGetFlags(slot.klass) & rt::kClassSerializable) == 0)
        return error = std::string("its class ") + ScriptingClassGetName(slot.klass) + " is not serializable, so the game would not load it", false;
    ScriptingObjectPtr* holder = reinterpret_cast<ScriptingObjectPtr*>(slot.address);
    if (*holder == nullptr)
    {
        // A record made on the way holds its class's defaults, as one the
        // game makes does.
        *holder = ScriptingObjectNew(slot.klass);
        RunDefaultConstructorLogged(*holder);
    }
    // The class is the declared one of the field. Members that only a derived class of the held
    // object has are therefore not found.
    out = {static_cast<uint8_t*>(*holder), false, slot.klass};
    return true;
}
}  // namespace

bool SetScriptField(ScriptingObjectPtr instance, const std::string& path, const std::vector<std::string>& words,
                    const ObjectResolver& resolve, std::string& error)
{
    if (instance == nullptr)
        return error = "the script component has no instance", false;
    // The walk starts from the class the instance really has, so its own fields and those of its
    // parents can be named.
    Container container{static_cast<uint8_t*>(instance), false, ScriptingObjectGetClass(instance)};
    size_t start = 0;
    while (true)
    {
        const size_t dot = path.find('.', start);
        // For "points[2].x" the first segment is "points[2]", which splits into the name "points"
        // and index 2. The next segment then starts at position 10 with "x".
        std::string segment = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        const bool last = dot == std::string::npos;
        long long index = -1;
        const size_t bracket = segment.find('[');
        if (bracket != std::string::npos)
        {
            char* end = nullptr;
            // One decimal index must fill the brackets and end the segment, so "a[1][2]" is
            // refused. The upper bound keeps an index from growing an array past 65536 elements.
            index = std::strtoll(segment.c_str() + bracket + 1, &end, 10);
            if (end == segment.c_str() + bracket + 1 || std::strcmp(end, "]") != 0 || index < 0 || index > 65535)
                return error = "bad element index in '" + segment + "'", false;
            segment.resize(bracket);
        }
        ScriptingFieldPtr field = FindField(container.klass, segment);
        if (field == nullptr)
            return error = "no field '" + segment + "' in " + ScriptingClassGetName(container.klass), false;
        // What the engine's field commands skip would be set here and lost
        // without a word.
        if (!IsFieldStoredAtTopLevel(field))
            return error = "'" + segment + "' is not stored with the scene, so the game would not load it", false;
        Slot slot{container.FieldAddress(field), ScriptingClassFromType(ScriptingFieldGetType(field))};
        if (index >= 0)
        {
            if (!IsArrayOrList(slot.klass))
                return error = "'" + segment + "' is no array or list", false;
            ScriptingClassPtr elementClass = nullptr;
            // Index 2 needs a length of 3, hence the added one. Existing elements are kept.
            ScriptingArrayPtr array = EnsureElements(slot, index + 1, false, elementClass);
            if (array == nullptr)
                return error = "cannot make the elements of '" + segment + "'", false;
            // From here on the slot is the element, not the array, so the code below treats an
            // element just like a plain field.
            slot = {static_cast<uint8_t*>(ScriptingArrayElementPtr(array, static_cast<uintptr_t>(index), ScriptingClassArrayElementSize(elementClass))),
                    elementClass};
        }
        if (last)
        {
            // Curves are tested first because they take many words, which the single-value branch
            // below would refuse.
            if (IsCurveClass(slot.klass))
                return AssignCurve(slot, words, error);
            if (IsArrayOrList(slot.klass))
            {
                ScriptingClassPtr elementClass = nullptr;
                // The words replace the old contents entirely, and no words at all give an empty
                // array or list. The new array is already attached while its elements are being
                // set.
                ScriptingArrayPtr array = EnsureElements(slot, static_cast<long long>(words.size()), true, elementClass);
                if (array == nullptr)
                    return error = "cannot make the elements of '" + segment + "'", false;
                const int size = ScriptingClassArrayElementSize(elementClass);
                for (size_t i = 0; i < words.size(); ++i)
                    if (!AssignValue({static_cast<uint8_t*>(ScriptingArrayElementPtr(array, i, size)), elementClass}, words[i], resolve, error))
                        return false;
                return true;
            }
            if (words.empty())
                return error = "no value for '" + path + "'", false;
            std::string text;
            // Only strings take several words. They are joined by single spaces, so the spacing of
            // the source line is not kept.
            if (KindOf(slot.klass) == rt::kTypeString)
                for (size_t i = 0; i < words.size(); ++i)
                    text += (i != 0 ? " " : "") + words[i];
            else if (words.size() == 1)
                text = words[0];
            else
                return error = "one value expected for '" + path + "'", false;
            return AssignValue(slot, text, resolve, error);
        }
        // The message from Descend does not know the field's name, so the segment is put in front
        // of it.
        if (!Descend(slot, container, error))
            return error = "'" + segment + "': " + error, false;
        start = dot + 1;
    }
}
