/*
 * Sets one member of a native GUI style held by a script object, from the words of one description
 * line. SetScriptStyleField has FieldStyle go from the object through the named field to the
 * native record, then picks a branch by member name and word count and parses straight into that
 * record. A line that matches no branch falls to the end, where a message is set unless one is
 * there already. Nothing is kept between calls.
 */
#include "tools/databuilder/GUIStyleFields.h"

#include <cstdlib>
#include <cstring>

#include "Modules/IMGUI/GUIStyle.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

namespace
{
// The whole text must be a number: "1.5x" stops strtof at the x, and empty text leaves end at the
// start, so both fail. A failed parse still writes out.
bool ParseNumber(const std::string& text, float& out)
{
    char* end = nullptr;
    out = std::strtof(text.c_str(), &end);
    return end != text.c_str() && *end == '\0';
}

bool ParseWhole(const std::string& text, int32_t& out)
{
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // The range test comes before the cast so that, where long is wider than 32 bits, 3000000000
    // is refused instead of cut down. Unlike ParseNumber, a refused text leaves out untouched.
    if (end == text.c_str() || *end != '\0' || v < -0x7FFFFFFFL || v > 0x7FFFFFFFL)
        return false;
    out = int32_t(v);
    return true;
}

int StateIndex(const std::string& name)
{
    // The position here is the index into m_States, so the order must match the native style's:
    // "onnormal" gives 4. Names match in lower case only.
    static const char* const kStates[GUIStyle::kStateCount] = {"normal", "hover", "active", "focused", "onnormal", "onhover", "onactive", "onfocused"};
    for (int i = 0; i < GUIStyle::kStateCount; ++i)
        if (name == kStates[i])
            return i;
    return -1;
}

int OffsetIndex(const std::string& name)
{
    // Positions index m_Offsets in the same way: "padding" gives 2.
    static const char* const kOffsets[GUIStyle::kOffsetCount] = {"border", "margin", "padding", "overflow"};
    for (int i = 0; i < GUIStyle::kOffsetCount; ++i)
        if (name == kOffsets[i])
            return i;
    return -1;
}

// The native style of the style in the field, made when there is none.
GUIStyle* FieldStyle(ScriptingObjectPtr instance, const std::string& field, std::string& error)
{
    ScriptingFieldPtr f = nullptr;
    // The search climbs from the object's own class and stops at the first hit, so the most
    // derived field of that name wins.
    for (ScriptingClassPtr k = ScriptingObjectGetClass(instance); k != nullptr && f == nullptr; k = ScriptingClassGetParent(k))
        f = ScriptingClassGetField(k, field.c_str());
    ScriptingClassPtr klass = f != nullptr ? ScriptingClassFromType(ScriptingFieldGetType(f)) : nullptr;
    // The type is checked before any memory is touched, because the slot below is read as a raw
    // object pointer.
    if (klass == nullptr || std::strcmp(ScriptingClassGetName(klass), "GUIStyle") != 0)
        return error = "no style field " + field, nullptr;
    ScriptingObjectPtr* slot = reinterpret_cast<ScriptingObjectPtr*>(reinterpret_cast<uint8_t*>(instance) + ScriptingFieldGetOffset(f));
    if (*slot == nullptr)
    {
        *slot = ScriptingObjectNew(klass);
        // The object is already in the field while its constructor runs. The record is read only
        // afterwards, and the null test below catches a constructor that left none.
        RunDefaultConstructorLogged(*slot);
    }
    // The native record hangs off the style's first field.
    void* record = *slot != nullptr ? *reinterpret_cast<void**>(reinterpret_cast<uint8_t*>(*slot) + 16) : nullptr;
    if (record == nullptr)
        error = "the style of " + field + " has no native record (are the GUI's internal calls linked?)";
    return static_cast<GUIStyle*>(record);
}
}  // namespace

bool SetScriptStyleField(ScriptingObjectPtr instance, const std::string& field, const std::string& member, const std::vector<std::string>& words,
                         const ObjectResolver& resolve, std::string& error)
{
    GUIStyle* style = FieldStyle(instance, field, error);
    if (style == nullptr)
        return false;
    const size_t n = words.size();
    // "0" clears the reference without asking the resolver. When the resolver finds nothing, id
    // keeps its old value and the resolver is handed error for the reason.
    auto reference = [&](const std::string& text, int32_t& id) {
        if (text == "0")
            return id = 0, true;
        Object* o = resolve(text, nullptr, error);
        return o != nullptr && (id = o->GetInstanceID(), true);
    };
    // The word count is tested in here, before words[0] is read, which is why the branches that
    // use it do not test n.
    auto flag = [&](bool& out) { return n == 1 && (words[0] == "0" || words[0] == "1") && (out = words[0] == "1", true); };
    if (member == "name" && n > 0)
    {
        // The words are joined again with single spaces: "My" and "Style" give "My Style".
        style->m_Name.clear();
        for (size_t i = 0; i < n; ++i)
            style->m_Name += (i ? " " : "") + words[i];
        return true;
    }
    // The count is tested before words[0] is read, so an empty list is fine, and an unknown state
    // falls through to the message at the end.
    if (member == "background" && n == 2 && StateIndex(words[0]) >= 0)
        return reference(words[1], style->m_States[StateIndex(words[0])].m_Background);
    if (member == "textcolor" && n == 5 && StateIndex(words[0]) >= 0)
    {
        // Parsed into a local first, so a bad word leaves the old colour whole.
        float c[4];
        for (int i = 0; i < 4; ++i)
            if (!ParseNumber(words[size_t(i) + 1], c[i]))
                return false;
        style->m_States[StateIndex(words[0])].m_TextColor = ColorRGBAf(c[0], c[1], c[2], c[3]);
        return true;
    }
    if (OffsetIndex(member) >= 0 && n == 4)
    {
        RectOffset& o = style->m_Offsets[OffsetIndex(member)];
        return ParseWhole(words[0], o.m_Left) && ParseWhole(words[1], o.m_Right) && ParseWhole(words[2], o.m_Top) && ParseWhole(words[3], o.m_Bottom);
    }
    if (member == "font" && n == 1)
        return reference(words[0], style->m_Font);
    if (n == 1 && member == "alignment")
        return ParseWhole(words[0], style->m_Alignment);
    if (n == 1 && member == "fontsize")
        return ParseWhole(words[0], style->m_FontSize);
    if (n == 1 && member == "fontstyle")
        return ParseWhole(words[0], style->m_FontStyle);
    if (n == 1 && member == "imageposition")
        return ParseWhole(words[0], style->m_ImagePosition);
    if (n == 1 && member == "clipping")
        return ParseWhole(words[0], style->m_TextClipping);
    if (member == "wordwrap")
        return flag(style->m_WordWrap);
    if (member == "richtext")
        return flag(style->m_RichText);
    if (member == "stretchwidth")
        return flag(style->m_StretchWidth);
    if (member == "stretchheight")
        return flag(style->m_StretchHeight);
    if (n == 1 && member == "fixedwidth")
        return ParseNumber(words[0], style->m_FixedWidth);
    if (n == 1 && member == "fixedheight")
        return ParseNumber(words[0], style->m_FixedHeight);
    if (member == "contentoffset" && n == 2)
        return ParseNumber(words[0], style->m_ContentOffset.x) && ParseNumber(words[1], style->m_ContentOffset.y);
    // Reached by an unknown member, and by a known one with the wrong word count or state name.
    if (error.empty())
        error = "no style member " + member + " taking " + std::to_string(n) + " words";
    return false;
}
