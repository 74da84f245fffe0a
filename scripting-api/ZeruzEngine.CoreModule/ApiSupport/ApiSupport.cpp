/*
 * Turns script objects into text and raises script exceptions for the rest of the API. FormatText
 * walks a composite format string and asks ItemText for each argument. ItemText applies F and N
 * formats to boxed primitives and hands everything else to ObjectToText, which tries a string, a
 * primitive, a declared ToString and at last the class name. Bad format strings end in a raised
 * FormatException rather than an error result. Nothing is kept between calls.
 */
#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"

#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/managed/ManagedRuntime.h"

namespace ZeruzEngine
{
namespace Api
{
void RaiseArgumentNull(const char* paramName)
{
    rt::RaiseObject(RuntimeArgumentNullException(paramName));
}

void RaiseArgument(const std::string& message)
{
    rt::RaiseNamed("System", "ArgumentException", message.c_str());
}

void RaiseInvalidCast(const std::string& message)
{
    rt::RaiseNamed("System", "InvalidCastException", message.c_str());
}

void RaiseNullReference()
{
    rt::RaiseNullReference();
}

// Nested classes are joined to their outer class with a plus sign, and the namespace comes from
// the outermost one, as in ZeruzEngine.AudioClip+PCMReaderCallback.
std::string ClassFullName(const rt::RuntimeClass* k)
{
    if (k == nullptr)
        return std::string();
    if (k->declaring != nullptr)
        return ClassFullName(k->declaring) + "+" + k->name;
    return k->ns.empty() ? k->name : k->ns + "." + k->name;
}

namespace
{
// Invariant-culture texts of the boxed primitives, the general format of
// the class library (7 significant digits for float, 15 for double).
std::string FloatText(double v, int digits)
{
    // NaN and infinities are handled first, since to_chars would write them as nan and inf.
    if (std::isnan(v))
        return "NaN";
    if (std::isinf(v))
        return v > 0 ? "Infinity" : "-Infinity";
    // std::to_chars ignores the C locale, so every device writes a point.
    char buf[64];
    // The digit limit hides widening noise: 0.1f becomes 0.100000001490116 as a double, and 7
    // digits give 0.1 again.
    auto r = std::to_chars(buf, buf + sizeof(buf), v, std::chars_format::general, digits);
    std::string s(buf, r.ptr);
    for (char& c : s)
        if (c == 'e')
            c = 'E';
    return s;
}

std::string FixedText(double v, int decimals, bool grouped)
{
    // A finite double has at most 309 digits before the point; with 99 decimals, a point and a
    // sign that makes 410 characters.
    char buf[512];
    auto r = std::to_chars(buf, buf + sizeof(buf), v, std::chars_format::fixed, decimals);
    std::string s = r.ec == std::errc() ? std::string(buf, r.ptr) : FloatText(v, 15);
    if (!grouped)
        return s;
    size_t start = s[0] == '-' ? 1 : 0;
    size_t dot = s.find('.');
    size_t intEnd = dot == std::string::npos ? s.size() : dot;
    // Working from the right keeps the positions still to come valid. For -1234567.50, commas go
    // in at 5 and then at 2, giving -1,234,567.50.
    for (size_t i = intEnd; i > start + 3; i -= 3)
        s.insert(i - 3, 1, ',');
    return s;
}

bool PrimitiveNumber(System::Object* o, double& value, bool& integral, std::string& text)
{
    rt::RuntimeClass* k = o->rt_class;
    if (k == nullptr || !k->valueType)
        return false;
    // The boxed value is read 16 bytes past the start of the object, so this depends on the
    // runtime's object header layout.
    const char* p = reinterpret_cast<const char*>(o) + 16;
    int kind = k->isEnum ? -1 : k->typeKind;
    if (k->isEnum || k->ns != "System")
        return false;
    char buf[64];
    integral = true;
    switch (kind)
    {
        case rt::kTypeBoolean: text = *reinterpret_cast<const bool*>(p) ? "True" : "False"; integral = false; value = 0; return true;
        case rt::kTypeChar: text = rt::ToUtf8(rt::NewStringUtf16(reinterpret_cast<const char16_t*>(p), 1)); integral = false; value = 0; return true;
        case rt::kTypeI1: value = *reinterpret_cast<const int8_t*>(p); break;
        case rt::kTypeU1: value = *reinterpret_cast<const uint8_t*>(p); break;
        case rt::kTypeI2: value = *reinterpret_cast<const int16_t*>(p); break;
        case rt::kTypeU2: value = *reinterpret_cast<const uint16_t*>(p); break;
        case rt::kTypeI4: value = *reinterpret_cast<const int32_t*>(p); break;
        case rt::kTypeU4: value = *reinterpret_cast<const uint32_t*>(p); break;
        // 64-bit integers are printed from the integer itself, as a double is exact only up to
        // 2^53: 9007199254740993 would end in 2.
        case rt::kTypeI8:
            value = static_cast<double>(*reinterpret_cast<const int64_t*>(p));
            snprintf(buf, sizeof(buf), "%" PRId64, *reinterpret_cast<const int64_t*>(p));
            text = buf;
            return true;
        case rt::kTypeU8:
            value = static_cast<double>(*reinterpret_cast<const uint64_t*>(p));
            snprintf(buf, sizeof(buf), "%" PRIu64, *reinterpret_cast<const uint64_t*>(p));
            text = buf;
            return true;
        case rt::kTypeR4: value = *reinterpret_cast<const float*>(p); integral = false; text = FloatText(value, 7); return true;
        case rt::kTypeR8: value = *reinterpret_cast<const double*>(p); integral = false; text = FloatText(value, 15); return true;
        default: return false;
    }
    // Only integers of up to 32 bits get here, and a double holds those exactly.
    snprintf(buf, sizeof(buf), "%.0f", value);
    text = buf;
    return true;
}

rt::RuntimeMethod* DeclaredToString(rt::RuntimeClass* k)
{
    // Stops before the root class, whose own ToString is therefore never chosen; ObjectToText then
    // falls back to the class name.
    for (; k != nullptr && k->parent != nullptr; k = k->parent)
        for (rt::RuntimeMethod* m : k->methods)
            if (m->name == "ToString" && m->params.empty() && (m->flags & rt::kMethodStatic) == 0 && m->invoke != nullptr)
                return m;
    return nullptr;
}

std::string ItemText(System::Object* o, const std::string& itemFormat)
{
    if (o == nullptr)
        return std::string();
    double v = 0;
    bool integral = false;
    std::string text;
    if (!itemFormat.empty() && PrimitiveNumber(o, v, integral, text) && (itemFormat[0] == 'F' || itemFormat[0] == 'f' || itemFormat[0] == 'N' || itemFormat[0] == 'n'))
    {
        // F alone means two decimals, and so does a count outside 0 to 99. 1234.5 with N1 gives
        // 1,234.5.
        int decimals = itemFormat.size() > 1 ? std::atoi(itemFormat.c_str() + 1) : 2;
        if (decimals < 0 || decimals > 99)
            decimals = 2;
        return FixedText(v, decimals, itemFormat[0] == 'N' || itemFormat[0] == 'n');
    }
    return ObjectToText(o);
}

[[noreturn]] void BadFormat()
{
    rt::RaiseNamed("System", "FormatException", "Input string was not in a correct format.");
}
}  // namespace

std::string ObjectToText(System::Object* o)
{
    if (o == nullptr)
        return std::string();
    if (auto* s = dynamic_cast<System::String*>(o))
        return rt::ToUtf8(s);
    double v = 0;
    bool integral = false;
    std::string text;
    if (PrimitiveNumber(o, v, integral, text))
        return text;
    if (rt::RuntimeMethod* m = DeclaredToString(o->rt_class))
    {
        System::Object* r = m->invoke(o, nullptr);
        auto* s = dynamic_cast<System::String*>(r);
        return s != nullptr ? rt::ToUtf8(s) : std::string();
    }
    return ClassFullName(o->rt_class);
}

// Items have the form {index,align:format}. With 3.5 as argument 0, {0,6:F1} yields three spaces
// and then 3.5.
std::string FormatText(const std::string& format, rt::Array<Ref<System::Object>>* args)
{
    std::string out;
    // Null args count as zero arguments, so plain text still works and any item fails the index
    // test before args is touched.
    const int32_t count = args != nullptr ? args->get_Length() : 0;
    for (size_t i = 0; i < format.size(); ++i)
    {
        char c = format[i];
        if (c == '}')
        {
            if (i + 1 < format.size() && format[i + 1] == '}')
            {
                out += '}';
                ++i;
                continue;
            }
            BadFormat();
        }
        if (c != '{')
        {
            out += c;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '{')
        {
            out += '{';
            ++i;
            continue;
        }
        size_t end = format.find('}', i + 1);
        if (end == std::string::npos)
            BadFormat();
        std::string item = format.substr(i + 1, end - i - 1);
        i = end;
        std::string itemFormat;
        // The format is cut off before the comma is looked for, so a comma inside the format is
        // not taken for an alignment.
        size_t colon = item.find(':');
        if (colon != std::string::npos)
        {
            itemFormat = item.substr(colon + 1);
            item = item.substr(0, colon);
        }
        int align = 0;
        size_t comma = item.find(',');
        if (comma != std::string::npos)
        {
            const std::string a = item.substr(comma + 1);
            char* stop = nullptr;
            long n = std::strtol(a.c_str(), &stop, 10);
            // The empty test is needed because strtol accepts an empty text as 0 with nothing left
            // over.
            if (a.empty() || *stop != '\0' || n < -1000000 || n > 1000000)
                BadFormat();
            align = static_cast<int>(n);
            item = item.substr(0, comma);
        }
        // Six digits at most keep atoi in range; signs and spaces are rejected.
        if (item.empty() || item.size() > 6 || item.find_first_not_of("0123456789") != std::string::npos)
            BadFormat();
        int index = std::atoi(item.c_str());
        if (index >= count)
            BadFormat();
        std::string text = ItemText(args->data()[index].Get(), itemFormat);
        size_t width = static_cast<size_t>(align < 0 ? -align : align);
        // Text longer than the width is kept whole, never cut.
        if (text.size() < width)
        {
            if (align > 0)
                text.insert(0, width - text.size(), ' ');
            else
                text.append(width - text.size(), ' ');
        }
        out += text;
    }
    return out;
}

Ref<System::String> Format(const std::string& format, rt::Array<Ref<System::Object>>* args)
{
    return Str(FormatText(format, args));
}

// Packs arguments in list order, so the first is item 0.
Ref<rt::Array<Ref<System::Object>>> ObjectArray(std::initializer_list<Ref<System::Object>> items)
{
    auto* a = rt::NewArray<Ref<System::Object>>(static_cast<int64_t>(items.size()));
    int32_t i = 0;
    for (const Ref<System::Object>& o : items)
        a->data()[i++] = o;
    return a;
}
}  // namespace Api
}  // namespace ZeruzEngine
