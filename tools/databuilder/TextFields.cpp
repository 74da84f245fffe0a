/*
 * Turns one line of a description, a key with its words, into a setting of a font or text mesh.
 * ApplyTextField picks the handler by the object's class, and the handler tries its keys in turn.
 * Parsing and range checks sit inside the conditions, so a bad value matches nothing and runs on
 * to the final false. The error text is set for an unreadable font file or an unresolved
 * reference; the other refusals leave it as it was.
 */
#include "tools/databuilder/TextFields.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Modules/TextRendering/Public/TextMesh.h"

namespace
{
// The whole word must be a number: "1.5" passes, "1.5x" stops early at the x, and an empty word
// moves the end pointer nowhere. The output may already be written when this returns false.
bool TextParseFloat(const std::vector<std::string>& values, float& out)
{
    if (values.size() != 1)
        return false;
    char* end = nullptr;
    out = std::strtof(values[0].c_str(), &end);
    return end != values[0].c_str() && *end == '\0';
}

// Base 10 makes "010" ten and refuses "0x10", where parsing stops at the x. A number too large for
// long long is clamped by strtoll and then fails the caller's range check.
bool TextParseInt(const std::vector<std::string>& values, long long& out)
{
    if (values.size() != 1)
        return false;
    char* end = nullptr;
    out = std::strtoll(values[0].c_str(), &end, 10);
    return end != values[0].c_str() && *end == '\0';
}

// Puts back the spaces at which the words were split: "Open" and "Sans" give "Open Sans". No words
// give an empty string.
std::string TextJoin(const std::vector<std::string>& values)
{
    std::string s;
    for (const std::string& v : values)
        s += (s.empty() ? "" : " ") + v;
    return s;
}

// Font: name N, dynamic 0|1, embed FILE (the font file's bytes), fontname
// FAMILY (repeatable, first preferred), size PIXELS, linespacing, ascent,
// descent, renderingmode 0-3, padding TEXELS, material REF, texture REF.
bool ApplyFontField(TextRendering::Font& font, const std::string& key, const std::vector<std::string>& values, TextReferenceResolver resolve,
                    void* context, std::string& error)
{
    // Size and line spacing are stored on the Font itself, the other numbers on its FontImpl.
    TextRendering::FontImpl& f = font.GetImpl();
    float x = 0;
    long long n = 0;
    if (key == "name" && !values.empty())
        return font.SetName(TextJoin(values).c_str()), true;
    if (key == "fontname" && !values.empty())
        return f.m_FontNames.emplace_back(TextJoin(values).c_str()), true;
    // There is no flag of its own for a dynamic font: the special value in m_ConvertCase marks it,
    // and 0 takes the mark away.
    if (key == "dynamic" && TextParseInt(values, n) && (n == 0 || n == 1))
        return f.m_ConvertCase = n == 1 ? TextRendering::kDynamicFontConvertCase : 0, true;
    if (key == "embed" && values.size() == 1)
    {
        // Read in one piece: a font is megabytes, too many for a character
        // at a time in an instrumented build.
        std::ifstream in(values[0], std::ios::binary | std::ios::ate);
        // The stream was opened at its end, so the position is the file's size. A failed open
        // gives -1, which leaves the buffer empty just as an empty file does.
        const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : std::streamoff(-1);
        std::vector<char> bytes(size > 0 ? static_cast<size_t>(size) : 0);
        // The empty test comes first, so no seek is tried on a file that did not open. A short
        // read fails the stream and is refused too.
        if (bytes.empty() || !in.seekg(0).read(bytes.data(), size))
            return error = "cannot read font file " + values[0], false;
        f.m_FontData.assign(bytes.begin(), bytes.end());
        return true;
    }
    if ((key == "material" || key == "texture") && values.size() == 1)
    {
        // A type that is not found by name ends in the same error as a reference that does not
        // resolve.
        const RuntimeTypeRecord* type = FindTypeByName(key == "material" ? "Material" : "Texture2D");
        Object* target = type != nullptr ? resolve(context, values[0], type) : nullptr;
        if (target == nullptr)
            return error = "'" + values[0] + "' is no " + (key == "material" ? "Material" : "Texture2D"), false;
        // The font keeps the target's instance ID, not a pointer to it.
        if (key == "material")
            font.SetDefaultMaterial(target->GetInstanceID());
        else
            font.SetTexture(target->GetInstanceID());
        return true;
    }
    if (key == "size" && TextParseInt(values, n) && n > 0 && n <= 500)
        return font.m_FontSize = int32_t(n), true;
    if (key == "renderingmode" && TextParseInt(values, n) && n >= 0 && n <= 3)
        return f.m_FontRenderingMode = int32_t(n), true;
    if (key == "padding" && TextParseInt(values, n) && n >= 0 && n <= 64)
        return f.m_CharacterPadding = int32_t(n), true;
    // The keys below take one float. A refused integer key also comes through here: "size 600"
    // fails the limit of 500, parses as 600.0, matches no float key and returns false.
    if (!TextParseFloat(values, x))
        return false;
    if (key == "linespacing")
        return font.m_LineSpacing = x, true;
    if (key == "ascent")
        return f.m_Ascent = x, true;
    if (key == "descent")
        return f.m_Descent = x, true;
    return false;
}

// TextMesh: text T, font REF, anchor 0-8, alignment 0-2, charactersize,
// linespacing, tabsize, offsetz, fontsize, fontstyle 0-3, richtext 0|1,
// color R G B A (bytes).
bool ApplyTextMeshField(TextRenderingPrivate::TextMesh& mesh, const std::string& key, const std::vector<std::string>& values,
                        TextReferenceResolver resolve, void* context, std::string& error)
{
    float x = 0;
    long long n = 0;
    // Unlike a font's name, the text may have no words, which sets it to the empty string.
    if (key == "text")
        return mesh.SetText(TextJoin(values).c_str()), true;
    if (key == "font" && values.size() == 1)
    {
        Object* target = resolve(context, values[0], TypeOf<TextRendering::Font>());
        if (target == nullptr)
            return error = "'" + values[0] + "' is no Font", false;
        return mesh.SetFont(target->GetInstanceID()), true;
    }
    if (key == "color" && values.size() == 4)
    {
        // The four bytes are gathered locally first, so a bad third value leaves the mesh's colour
        // unchanged.
        uint8_t c[4] = {};
        for (size_t i = 0; i < 4; ++i)
        {
            char* end = nullptr;
            const long v = std::strtol(values[i].c_str(), &end, 10);
            if (end == values[i].c_str() || *end != '\0' || v < 0 || v > 255)
                return false;
            c[i] = uint8_t(v);
        }
        return mesh.m_Color = ColorRGBA32(c[0], c[1], c[2], c[3]), true;
    }
    if (key == "anchor" && TextParseInt(values, n) && n >= 0 && n <= 8)
        return mesh.m_Anchor = int16_t(n), true;
    if (key == "alignment" && TextParseInt(values, n) && n >= 0 && n <= 2)
        return mesh.m_Alignment = int16_t(n), true;
    // Zero is accepted here, while a font's own size must be at least 1.
    if (key == "fontsize" && TextParseInt(values, n) && n >= 0 && n <= 500)
        return mesh.m_FontSize = int32_t(n), true;
    if (key == "fontstyle" && TextParseInt(values, n) && n >= 0 && n <= 3)
        return mesh.m_FontStyle = int32_t(n), true;
    if (key == "richtext" && TextParseInt(values, n) && (n == 0 || n == 1))
        return mesh.m_RichText = n == 1, true;
    if (!TextParseFloat(values, x))
        return false;
    if (key == "charactersize")
        return mesh.m_CharacterSize = x, true;
    if (key == "linespacing")
        return mesh.m_LineSpacing = x, true;
    if (key == "tabsize")
        return mesh.m_TabSize = x, true;
    if (key == "offsetz")
        return mesh.m_OffsetZ = x, true;
    return false;
}
} // namespace

// Names the same two classes that ApplyTextField handles; a class added to one must be added to
// the other.
bool IsTextObject(Object& object)
{
    return object.Is<TextRendering::Font>() || object.Is<TextRenderingPrivate::TextMesh>();
}

bool ApplyTextField(Object& object, const std::string& key, const std::vector<std::string>& values, TextReferenceResolver resolve,
                    void* context, std::string& error)
{
    // The Is test is what makes the static_cast valid, so the two must name the same class.
    if (object.Is<TextRendering::Font>())
        return ApplyFontField(static_cast<TextRendering::Font&>(object), key, values, resolve, context, error);
    if (object.Is<TextRenderingPrivate::TextMesh>())
        return ApplyTextMeshField(static_cast<TextRenderingPrivate::TextMesh&>(object), key, values, resolve, context, error);
    return false;
}

void RegisterTextClasses()
{
    TextRendering::RegisterFontClass();
    TextRenderingPrivate::RegisterTextMeshClass();
}
