/*
 * Turns a UTF-16 string with optional rich-text tags into positioned quads, character positions
 * and line records. Populate builds a TextLayout, calls Prepare and then LayoutCharacters, and
 * repeats this with other sizes when best fit is on. The layout works with y growing downwards and
 * one slot of four vertices per text unit, markup included, plus one for the end. Characters are
 * placed first and moved later, when their line is finished and its height known. GroupByMaterial
 * gives up the slot order, so it comes last, and Populate then shifts the result by anchor and
 * pivot and flips y.
 */
#include "Modules/TextRendering/TextGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "Modules/TextRendering/Public/Font.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/ColorSpaceConversion.h"

namespace TextRendering
{
namespace
{
// The position in this table is the tag's number: MatchRichTextTag sets bit 1 << position as the
// tag's flag, and ParseQuadAttributes switches on it. A new name in the middle would shift both.
const char* const kRichTextTagNames[] = {"b", "i", "color", "size", "material", "quad", "x", "y", "width", "height"};
// The first six names are tags, and the four after them are attributes of quad.
constexpr int kRichTextKinds = 6;

uint16_t LowerAscii(uint16_t c)
{
    return c >= 'A' && c <= 'Z' ? uint16_t(c + 32) : c;
}

// Whether the name matches at p (any ASCII case).
bool RichTextNameAt(const uint16_t* text, size_t length, size_t p, const char* name)
{
    // Runs to the end of the name and tests the length at each step, so a name cut off by the end
    // of the text does not match. The names in the table must be lower case, since just the text
    // is lowered.
    for (size_t i = 0; name[i] != 0; ++i)
        if (p + i >= length || LowerAscii(text[p + i]) != uint16_t(name[i]))
            return false;
    return true;
}

// Units outside ASCII become '?', which keeps one char per unit and cannot be taken for a digit or
// a quote.
std::string RichTextNarrow(const uint16_t* text, size_t from, size_t to)
{
    std::string s;
    for (size_t i = from; i < to; ++i)
        s += text[i] < 128 ? char(text[i]) : '?';
    return s;
}

// Reads leading blanks, a sign and digits, and stops at the first other character: "12px" gives 12
// and an empty string gives 0.
int32_t RichTextInt(const std::string& s)
{
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        negative = s[i++] == '-';
    int64_t v = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
    {
        v = v * 10 + (s[i++] - '0');
        // Clamped after each digit, so the 64-bit value cannot overflow however long the number
        // is: "99999999999" gives 2147483647, and with a minus sign -2147483647.
        if (v > INT32_MAX)
            v = INT32_MAX;
    }
    return int32_t(negative ? -v : v);
}

std::string RichTextUnquote(std::string v)
{
    // Needs at least one character between the quotes: "red" in quotes has five characters and
    // loses two, while a bare pair of quotes stays as it is. Unequal quotes are kept too.
    if (v.size() > 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

ColorRGBA32 RichTextColour(const std::string& v)
{
    ColorRGBA32 c(255, 255, 255, 255);
    // Text that is no colour gives white; the value is set again so that nothing the parser may
    // have written to c remains.
    if (!ParseHtmlColor(v.c_str(), c))
        c = ColorRGBA32(255, 255, 255, 255);
    return c;
}

// The quad's attributes between its name and ">".
void ParseQuadAttributes(const uint16_t* text, size_t from, size_t end, RichTextTag& tag)
{
    // Walks from the tag's name to its end. Where no name followed by '=' starts, it steps one
    // unit on, so blanks and unknown words are passed over. For " size=20 width=2" it skips the
    // blank, reads size as 20, stops at the next blank and then reads width as 2.
    size_t p = from;
    while (p < end)
    {
        int found = -1;
        for (int k = 0; k < 10; ++k)
        {
            const size_t n = std::char_traits<char>::length(kRichTextTagNames[k]);
            // The search is bounded by the closing bracket, so an attribute cannot run on into the
            // text after the tag.
            if (RichTextNameAt(text, end, p, kRichTextTagNames[k]) && p + n < end && text[p + n] == '=')
            {
                found = k;
                break;
            }
        }
        if (found < 0)
        {
            ++p;
            continue;
        }
        p += std::char_traits<char>::length(kRichTextTagNames[found]) + 1;
        size_t q = p;
        // A value ends at the first space, even inside quotes.
        while (q < end && text[q] != ' ')
            ++q;
        const std::string value = RichTextUnquote(RichTextNarrow(text, p, q));
        switch (found)
        {
            case 2: tag.colour = RichTextColour(value); tag.flags |= kTagColor; break;
            case 3: tag.size = RichTextInt(value); tag.flags |= kTagSize; break;
            case 4: tag.material = RichTextInt(value); tag.flags |= kTagMaterial; break;
            // When the value holds no number, sscanf stores nothing and the rect keeps its default
            // for that field.
            case 6: std::sscanf(value.c_str(), "%f", &tag.quad.x); break;
            case 7: std::sscanf(value.c_str(), "%f", &tag.quad.y); break;
            case 8: std::sscanf(value.c_str(), "%f", &tag.quad.width); break;
            case 9: std::sscanf(value.c_str(), "%f", &tag.quad.height); break;
            // Names that make no sense as attributes, such as b or quad, are consumed together
            // with their value and ignored.
            default: break;
        }
        p = q;
    }
}

// Tries to read one tag at the '<' at position at. On false that character is ordinary text, and
// tag is to be ignored.
bool MatchRichTextTag(const uint16_t* text, size_t length, size_t at, RichTextTag& tag)
{
    size_t p = at + 1;
    const bool closing = p < length && text[p] == '/';
    if (closing)
        ++p;
    for (int k = 0; k < 10; ++k)
    {
        const char* name = kRichTextTagNames[k];
        const size_t n = std::char_traits<char>::length(name);
        if (!RichTextNameAt(text, length, p, name) || p + n >= length)
            continue;
        const uint16_t next = text[p + n];
        // The unit after the name decides: "<bold>" matches b but goes on with 'o', so it is no
        // tag. A value is accepted on an opening tag alone, and a space after the name just for
        // quad.
        const bool matches = (next == '=' && !closing) || next == '>' || (k == 5 && next == ' ');
        if (!matches)
            continue;
        size_t end = p + n;
        while (end < length && text[end] != '>')
            ++end;
        // No closing bracket anywhere after this point, so the text stays as written.
        if (end >= length)
            return false;
        tag = RichTextTag();
        tag.start = int32_t(at);
        // Counts both brackets: for "<b>" at 4 the bracket is found at 6 and the length is 3.
        tag.length = int32_t(end - at + 1);
        // Such a record matches no open tag in ParseRichTextTags, so a text containing "<x>" loses
        // all its formatting and is shown with its markup.
        if (k >= kRichTextKinds)
        {
            // Attribute names are no tags: a record that cannot nest.
            tag.flags = kTagClosing;
            return true;
        }
        tag.flags = (closing ? kTagClosing : 0u) | (1u << k);
        if (closing)
            return true;
        if (k == 5)
        {
            ParseQuadAttributes(text, p + n, end, tag);
            return true;
        }
        if (next == '=')
        {
            const std::string value = RichTextUnquote(RichTextNarrow(text, p + n + 1, end));
            if (k == 2)
                tag.colour = RichTextColour(value);
            else if (k == 3)
                tag.size = RichTextInt(value);
            else if (k == 4)
                tag.material = RichTextInt(value);
        }
        return true;
    }
    return false;
}
} // namespace

// Collects the tags in text order, then checks that they nest. One mismatch returns an empty list,
// which makes the entire string plain text instead of formatting a part of it.
std::vector<RichTextTag> ParseRichTextTags(const uint16_t* text, size_t length)
{
    std::vector<RichTextTag> tags;
    for (size_t i = 0; i + 1 < length; ++i)
    {
        if (text[i] != '<')
            continue;
        RichTextTag tag;
        if (!MatchRichTextTag(text, length, i, tag))
            continue;
        tags.push_back(tag);
        // A quad has no closing tag in the text, so one of length 0 is added right behind it. It
        // copies all the flags, including those set by attributes, because the nesting check below
        // compares them exactly.
        if ((tag.flags & kTagQuad) != 0 && (tag.flags & kTagClosing) == 0)
        {
            RichTextTag end = tag;
            end.flags |= kTagClosing;
            end.start = tag.start + tag.length;
            end.length = 0;
            tags.push_back(end);
        }
        // Lands on the closing bracket, and the loop's increment then moves past it.
        i = size_t(tag.start + tag.length - 1);
    }
    std::vector<uint32_t> stack;
    for (const RichTextTag& t : tags)
    {
        // Each closing tag must match the one opened last: "<b><i></i></b>" passes, while
        // "<b><i></b></i>" fails at the third tag because i is on top of the stack.
        if ((t.flags & kTagClosing) == 0)
            stack.push_back(t.flags);
        else if (stack.empty() || stack.back() != (t.flags & ~uint32_t(kTagClosing)))
            return {};
        else
            stack.pop_back();
    }
    // A tag left open also turns off formatting for the entire text.
    if (!stack.empty())
        return {};
    return tags;
}

// ---- layout -----------------------------------------------------------------

TextLayout::TextLayout(const uint16_t* text, size_t length, FontImpl* font, ColorRGBA32 colour, int size, float width, float height,
                       bool richText, int32_t style, float scale, float lineSpacing, float roundUnit, float ratio, int32_t alignment,
                       int32_t tabSpaces, uint32_t flags, std::vector<LayoutVertex>& vertices)
    : m_Text(text, text + length), m_Font(font), m_Colour(colour), m_Scale(scale), m_Ratio(ratio), m_RoundUnit(roundUnit > 0 ? roundUnit : 1.0f),
      m_PixelCorrect((flags & kLayoutPixelCorrect) != 0), m_Alignment(alignment), m_MaxWidth(width), m_MaxHeight(height), m_RichText(richText),
      m_Style(style), m_TabWidth(tabSpaces), m_LineSpacing(lineSpacing), m_GenerateOutOfBounds((flags & kLayoutGenerateOutOfBounds) != 0),
      m_AlignByGeometry((flags & kLayoutAlignByGeometry) != 0), m_Vertices(vertices)
{
    // A size of 0 stands for the font's own size. The ratio is the step of a best-fit trial: 20
    // requested at a ratio of 0.75 gives 15.
    const int requested = size != 0 ? size : (font != nullptr ? font->GetOwner().m_FontSize : 0);
    m_PixelSize = int(float(requested) * ratio + 0.5f);
    FormatState base;
    base.style = style;
    base.colour = colour;
    base.size = m_PixelSize;
    // The base format stays at the bottom of the stack. ApplyTags pops only while more than one
    // entry is there, so Format() has an entry to return.
    m_Formats.push_back(base);
}

namespace
{
// floor without a library call, for the magnitudes of text coordinates.
inline float LayoutFloor(float v)
{
    // From 2^23 on a float has no fraction, so the value is already whole, and larger ones would
    // not fit the integer below. The negated test lets NaN through unchanged as well.
    if (!(std::fabs(v) < 8388608.0f))
        return v;
    // The cast cuts towards zero, which is too high for negative fractions: -2.5 becomes -2 and is
    // then lowered to -3.
    const float t = float(int32_t(v));
    return t > v ? t - 1.0f : t;
}
} // namespace

// Snaps to steps of 1 / m_RoundUnit, halves upwards: with a unit of 2, 1.3 becomes floor(3.1) / 2
// = 1.5. Without pixel correction values pass unchanged.
float TextLayout::Round(float v) const
{
    if (!m_PixelCorrect)
        return v;
    if (m_RoundUnit == 1.0f)
        return LayoutFloor(v + 0.5f);
    return LayoutFloor(v * m_RoundUnit + 0.5f) / m_RoundUnit;
}

int TextLayout::SizeInForce() const
{
    const int s = Format().size;
    return s != 0 ? s : (m_Font != nullptr ? m_Font->GetOwner().m_FontSize : 0);
}

// Parses the tags, requests the glyphs and sizes the per-character arrays. It has to run once per
// layout, before LayoutCharacters: it rescales the tag sizes and the tab width in place.
void TextLayout::Prepare()
{
    const size_t length = m_Text.size();
    if (m_RichText)
        m_Tags = ParseRichTextTags(m_Text.data(), length);
    int32_t largestMaterial = 0;
    for (RichTextTag& t : m_Tags)
    {
        // Sizes in tags follow both the scale factor and the best-fit ratio: 40 at a scale of 1
        // and a ratio of 0.75 becomes 30. The base size is not scaled here because Populate
        // already did so. A size of 0 means the base size.
        if ((t.flags & kTagSize) != 0)
            t.size = t.size != 0 ? int32_t(float(t.size) * m_Scale * m_Ratio) : m_PixelSize;
        if ((t.flags & (kTagMaterial | kTagQuad)) != 0)
        {
            if (t.material >= kMaxTextMaterials || t.material < 0)
            {
                DebugStringToFileFormat(__FILE__, __LINE__, kScriptingWarning, "Only %d materials are allowed per TextMesh.", int(kMaxTextMaterials));
                t.material = 0;
            }
            largestMaterial = std::max(largestMaterial, t.material);
        }
    }
    // One list for each material up to the largest in use, and at least list 0, so the clamped
    // index used later finds a list.
    m_MaterialQuads.assign(size_t(largestMaterial) + 1, {});
    if (m_Font != nullptr)
    {
        std::vector<GlyphRequestTag> requestTags;
        requestTags.reserve(m_Tags.size());
        for (const RichTextTag& t : m_Tags)
        {
            GlyphRequestTag r;
            r.start = t.start;
            r.length = t.length;
            r.closing = (t.flags & kTagClosing) != 0;
            r.hasSize = (t.flags & kTagSize) != 0;
            r.size = t.size;
            r.styleBits = int32_t(t.flags & (kTagBold | kTagItalic));
            requestTags.push_back(r);
        }
        const uint16_t space = ' ';
        // The space is requested by itself because the tab width below needs its advance even if
        // the text contains no space.
        m_Font->RequestCharacters(&space, 1, m_PixelSize, m_Style, nullptr, m_RoundUnit);
        // The tags go along so that the font can prepare each glyph in the size and style in force
        // at its position.
        m_Font->RequestCharacters(m_Text.data(), length, m_PixelSize, m_Style, &requestTags, m_RoundUnit);
        const float spaceAdvance = m_Font->GetCharacterAdvance(' ', m_PixelSize, m_Style, nullptr, m_RoundUnit);
        // Until here m_TabWidth is a number of spaces; from here on it is a distance. Four spaces
        // of 5 give 20, and a font without a space advance counts 4 for each, giving 16.
        m_TabWidth = spaceAdvance != 0 ? SaturatedLayoutWidth(float(m_TabWidth) * spaceAdvance) : SaturatedLayoutWidth(float(m_TabWidth) * 4.0f);
    }
    m_X = m_Y = m_Z = 0;
    // Starts at the largest float so that the first line's top replaces it.
    m_Top = FLT_MAX;
    m_Bottom = 0;
    // One more entry than the text has, for the newline that LayoutCharacters adds at the end.
    m_Cursor.assign(length + 1, TextPoint());
    m_Widths.assign(length + 1, 0.0f);
    m_LineSizes.assign(length + 1, 0.0f);
    m_Vertices.assign((length + 1) * 4, LayoutVertex());
    m_CharCount = length + 1;
}

// Fills the slot with a quad of no height on the current baseline. It keeps slot and text index in
// step, but is not entered in m_MaterialQuads, so GroupByMaterial drops it.
void TextLayout::EmitEmptyQuad(int32_t index, float x0, float x1)
{
    LayoutVertex* v = &m_Vertices[size_t(index) * 4];
    for (int i = 0; i < 4; ++i)
        v[i] = LayoutVertex();
    v[0].x = v[3].x = x0;
    v[1].x = v[2].x = x1;
    for (int i = 0; i < 4; ++i)
    {
        v[i].y = m_Y;
        v[i].z = m_Z;
    }
}

// Moves positions and vertices together, with last included. A range where last lies before first
// moves nothing.
void TextLayout::MoveCharacters(int32_t first, int32_t last, float dx, float dy)
{
    for (int32_t i = std::max(first, 0); i <= last && size_t(i) < m_Cursor.size(); ++i)
    {
        m_Cursor[size_t(i)].x += dx;
        m_Cursor[size_t(i)].y += dy;
        for (int k = 0; k < 4; ++k)
        {
            m_Vertices[size_t(i) * 4 + size_t(k)].x += dx;
            m_Vertices[size_t(i) * 4 + size_t(k)].y += dy;
        }
    }
}

bool TextLayout::ApplyTags()
{
    const int32_t length = int32_t(m_Text.size());
    // Handles all tags that start at or before the current position, so directly adjacent tags
    // take effect before the next character.
    while (m_NextTag < m_Tags.size() && m_Tags[m_NextTag].start <= m_Index)
    {
        const RichTextTag& tag = m_Tags[m_NextTag++];
        if ((tag.flags & kTagClosing) != 0)
        {
            if (m_Formats.size() > 1)
                m_Formats.pop_back();
        }
        else
        {
            FormatState f = Format();
            // Style bits add up, so i inside b gives both. The other settings replace the outer
            // value until the tag closes and the earlier format returns.
            f.style |= int32_t(tag.flags & (kTagBold | kTagItalic));
            if ((tag.flags & kTagColor) != 0)
                f.colour = tag.colour;
            if ((tag.flags & kTagSize) != 0)
                f.size = tag.size;
            if ((tag.flags & kTagMaterial) != 0)
                f.material = tag.material;
            if ((tag.flags & kTagQuad) != 0)
                f.quad = tag.quad;
            m_Formats.push_back(f);
        }
        int32_t end = tag.start + tag.length;
        if ((tag.flags & kTagQuad) != 0 && (tag.flags & kTagClosing) == 0 && m_Index < length)
        {
            const FormatState& f = Format();
            // The height comes from the size in force, then the font's size, then its ascent,
            // whichever is first not 0.
            float s = Round(float(f.size));
            if (s == 0 && m_Font != nullptr)
                s = float(m_Font->GetOwner().m_FontSize);
            if (s == 0 && m_Font != nullptr)
                s = Round(m_Font->m_Ascent);
            // The width keeps the proportions of the uv rect: a size of 20 with width 2 and height
            // 1 gives 40. A height of 0 gives no width, which avoids the division.
            const float w = f.quad.height != 0 ? Round(s * f.quad.width / f.quad.height) : 0.0f;
            LayoutVertex* v = &m_Vertices[size_t(m_Index) * 4];
            const float xs[4] = {m_X, m_X + w, m_X + w, m_X};
            const float ys[4] = {m_Y - s, m_Y - s, m_Y, m_Y};
            const float us[4] = {f.quad.x, f.quad.x + f.quad.width, f.quad.x + f.quad.width, f.quad.x};
            const float vs[4] = {f.quad.y + f.quad.height, f.quad.y + f.quad.height, f.quad.y, f.quad.y};
            for (int k = 0; k < 4; ++k)
                v[k] = LayoutVertex{xs[k], ys[k], m_Z, f.colour, us[k], vs[k]};
            m_MaterialQuads[size_t(std::clamp(f.material, 0, int32_t(m_MaterialQuads.size()) - 1))].push_back(m_Index);
            m_Cursor[size_t(m_Index)] = TextPoint{m_X, m_Y};
            m_Widths[size_t(m_Index)] = w;
            m_LineSizes[size_t(m_Index)] = s;
            // A quad after blanks starts a new word, and so may be moved to the next line as one.
            if (m_Blanks > 0)
            {
                m_Mark = m_Index;
                m_WordStartX = m_X;
                m_Blanks = 0;
            }
            // Tested after the slot is filled, because WrapLine moves the slots up to and
            // including m_Index. The pen advances afterwards, from its place on the new line.
            if (m_MaxWidth > 0 && m_X + w > m_MaxWidth && !WrapLine())
                return false;
            m_X += w;
            m_LineWidth += w;
            m_WordWidth += w;
            ++m_Index;
            m_PrevChar = 0;
        }
        // The tag's remaining characters keep their slots but get no width and no size, so markup
        // takes no room and does not make the line taller.
        for (; m_Index < end && m_Index < length; ++m_Index)
        {
            EmitEmptyQuad(m_Index, m_X, m_X);
            m_Cursor[size_t(m_Index)] = TextPoint{m_X, m_Y};
            m_Widths[size_t(m_Index)] = 0;
            m_LineSizes[size_t(m_Index)] = 0;
        }
    }
    // Belongs to the character that follows the tags, or to the end slot. FinishLine takes the
    // largest of these as the size of the line.
    m_LineSizes[size_t(m_Index)] = float(SizeInForce());
    return true;
}

// Runs one step past the text and treats that step as a newline, which closes the last line. An
// empty string therefore still passes through NewLine once.
bool TextLayout::LayoutCharacters()
{
    const int32_t length = int32_t(m_Text.size());
    for (m_Index = 0; m_Index <= length; ++m_Index)
    {
        if (!ApplyTags())
            return false;
        if (m_Index > length)
            break;
        const uint16_t c = m_Index < length ? m_Text[size_t(m_Index)] : uint16_t('\n');
        float a = m_Font != nullptr ? m_Font->m_Ascent : 0.0f;
        const int fontSize = m_Font != nullptr ? m_Font->GetOwner().m_FontSize : 0;
        const int s = std::min(SizeInForce(), int(kMaxFontSize));
        if (s != 0 && fontSize != 0)
            a = float(s) * a / float(fontSize);
        // The position is the top of the character: the baseline less the ascent at the current
        // size. An ascent of 14 at font size 16 counts as 28 at size 32.
        m_Cursor[size_t(m_Index)] = TextPoint{Round(m_X), Round(m_Y - a)};
        bool ok = true;
        if (c == '\t')
            ok = AddTab();
        else if (c == ' ')
            AddSpace();
        else if (c == '\n')
            ok = NewLine();
        else
            ok = AddGlyph(c);
        if (!ok)
            return false;
    }
    // Can be false after a full run: when out-of-bounds text is wanted, FinishLine notes the
    // overflow and carries on.
    return m_Ok;
}

bool TextLayout::AddGlyph(uint16_t c)
{
    const FormatState& f = Format();
    Rectf vert, uv;
    bool flipped = false;
    float advance = 0;
    if (m_Font != nullptr)
    {
        // Without a record the rects and the advance stay 0, so the character keeps its slot but
        // takes no room.
        if (const CharacterInfo* record = m_Font->FindGlyphRecord(c, f.size, f.style, nullptr, m_RoundUnit))
        {
            vert = record->vert;
            uv = record->uv;
            flipped = record->flipped;
            advance = record->advance * m_Font->m_Tracking;
        }
    }
    advance = Round(advance);
    m_Widths[size_t(m_Index)] = advance;
    // A glyph without a shape spans its advance with no height, so alignment by geometry still has
    // a right edge to measure.
    if (vert.width == 0)
    {
        vert.width = advance;
        vert.height = 0;
    }
    // Glyph rects have y growing upwards and the layout downwards, hence the signs: y 10 with
    // height -12 gives a top of -10 and a bottom of 2.
    float left = Round(vert.x), right = Round(vert.x + vert.width), top = Round(-vert.y), bottom = Round(-(vert.y + vert.height));
    const int fontSize = m_Font != nullptr ? m_Font->GetOwner().m_FontSize : 0;
    // NewLine sets m_PrevChar to -1, so the first character after it is not kerned.
    if (m_Font != nullptr && m_Font->HasKerning() && m_PrevChar >= 0)
    {
        float k = m_Font->GetKerning(uint16_t(m_PrevChar), c);
        const int s = SizeInForce();
        if (m_PixelSize != 0 && s != 0 && fontSize != 0)
            k *= float(s) / float(fontSize);
        k = Round(k);
        // The pen moves before the quad is placed, so the gap to the previous character changes.
        // Line and word width follow to stay in step with it.
        m_X += k;
        m_LineWidth += k;
        m_WordWidth += k;
    }
    if (m_Font != nullptr && m_Font->m_CharacterPadding == 0)
    {
        if (Texture* texture = m_Font->GetOwner().GetFontTexturePtr())
        {
            // Half a pixel on each side, matched by half a texel in the texture below so that the
            // glyph does not stretch visibly. For a texture 256 wide that is 0.5 / 256 per side.
            const float grow = 0.5f / m_RoundUnit;
            left -= grow;
            right += grow;
            top -= grow;
            bottom += grow;
            const int tw = texture->GetDataWidth(), th = texture->GetDataHeight();
            if (tw > 0 && th > 0)
            {
                // The sign follows the uv extent, so a rect with a negative width or height also
                // grows outwards.
                const float hx = std::copysign(0.5f / float(tw), uv.width), hy = std::copysign(0.5f / float(th), uv.height);
                uv.x -= hx;
                uv.width += 2 * hx;
                uv.y -= hy;
                uv.height += 2 * hy;
            }
        }
    }
    LayoutVertex* v = &m_Vertices[size_t(m_Index) * 4];
    const float xs[4] = {left, right, right, left};
    const float ys[4] = {top, top, bottom, bottom};
    float us[4] = {uv.x, uv.x + uv.width, uv.x + uv.width, uv.x};
    float vs[4] = {uv.y + uv.height, uv.y + uv.height, uv.y, uv.y};
    if (flipped)
    {
        // Exchanging two opposite corners turns the uv rect over its diagonal, which fits a glyph
        // stored with its axes exchanged.
        std::swap(us[0], us[2]);
        std::swap(vs[0], vs[2]);
    }
    for (int k = 0; k < 4; ++k)
        v[k] = LayoutVertex{xs[k] + m_X, ys[k] + m_Y, m_Z, f.colour, us[k], vs[k]};
    m_MaterialQuads[size_t(std::clamp(f.material, 0, int32_t(m_MaterialQuads.size()) - 1))].push_back(m_Index);
    // The first glyph after blanks is where a wrap would break the line. This is noted before the
    // width test, so a word whose first glyph is too wide moves down by itself.
    if (m_Blanks > 0)
    {
        m_Mark = m_Index;
        m_WordStartX = m_X;
        m_Blanks = 0;
    }
    if (m_MaxWidth > 0 && m_X + advance > m_MaxWidth && !WrapLine())
        return false;
    m_X += advance;
    m_LineWidth += advance;
    m_WordWidth += advance;
    m_PrevChar = c;
    return true;
}

void TextLayout::AddSpace()
{
    const FormatState& f = Format();
    const float advance = m_Font != nullptr ? Round(m_Font->GetCharacterAdvance(' ', f.size, f.style, nullptr, m_RoundUnit)) : 0.0f;
    m_Widths[size_t(m_Index)] = advance;
    EmitEmptyQuad(m_Index, m_X, m_X + advance);
    // The first blank of a run records the character before it as the last visible one, so on a
    // wrapped line trailing spaces do not count for alignment. Spaces do not wrap: they may run
    // past the width, and the next word breaks.
    if (m_Blanks++ == 0)
        m_LastVisible = m_Index - 1;
    m_LineWidth += advance;
    m_WordWidth = 0;
    m_X += advance;
}

// Moves the pen to the next multiple of the tab width: with a width of 20, both 25 and 20 go to
// 40. Unlike a space, the first tab of a run counts as visible itself, and a stop beyond the
// line's width wraps at once.
bool TextLayout::AddTab()
{
    if (m_Blanks++ == 0)
        m_LastVisible = m_Index;
    // A tab width of 0 (no tab stops) leaves the pen where it is.
    const float stop = m_TabWidth > 0 ? Round((std::trunc(m_X / float(m_TabWidth)) + 1) * float(m_TabWidth)) : m_X;
    m_Widths[size_t(m_Index)] = stop - m_X;
    m_X = stop;
    m_LineWidth = stop;
    EmitEmptyQuad(m_Index, m_X, m_X);
    m_WordWidth = 0;
    if (m_MaxWidth > 0 && m_MaxWidth < stop)
        return WrapLine();
    return true;
}

// Ends a line at a newline or at the end of the text. Alignment here runs up to the character
// before the newline, trailing spaces included. On an empty line that range is empty and nothing
// is aligned.
bool TextLayout::NewLine()
{
    EmitEmptyQuad(m_Index, m_X, m_X);
    m_Widths[size_t(m_Index)] = 0;
    AlignLine(m_LineStart, m_Index - 1, m_Index);
    m_Widest = std::max(m_Widest, m_LineWidth);
    float advance = 0;
    // The newline's own slot is part of the range, so an empty line takes its height from the size
    // in force there.
    if (!FinishLine(m_LineStart, m_Index + 1, advance))
        return false;
    m_X = 0;
    m_LineWidth = 0;
    m_WordWidth = 0;
    m_Blanks = 0;
    m_LineStart = m_LastVisible = m_Mark = m_Index + 1;
    m_PrevChar = -1;
    return true;
}

// Ends the line before the current word and carries that word over. The finished part is aligned
// and lowered first, then the characters from m_Mark on are moved to the start of the new line.
bool TextLayout::WrapLine()
{
    // No later word start was noted on this line, so the word is broken at the current character.
    // Best fit treats such a break as not fitting.
    if (m_Mark == m_LineStart)
    {
        m_Mark = m_Index;
        m_WordWidth = 0;
        m_WordStartX = m_X;
        m_LastVisible = m_Index - 1;
        m_NoForcedBreak = false;
    }
    AlignLine(m_LineStart, m_LastVisible, m_Mark - 1);
    m_Widest = std::max(m_Widest, m_WordStartX);
    float advance = 0;
    if (!FinishLine(m_LineStart, m_Mark, advance))
        return false;
    // FinishLine moved just the characters before the mark, so the word needs the same step down
    // here. If it began at 80 and the pen is at 95, the pen ends up at 15.
    MoveCharacters(m_Mark, m_Index, -m_WordStartX, advance);
    m_X -= m_WordStartX;
    m_LineWidth = m_WordWidth;
    m_LineStart = m_LastVisible = m_Mark;
    m_WordStartX = 0;
    return true;
}

// Fixes the height of a line once its characters are known, moves it onto its baseline and records
// it. It returns false when layout is to stop.
bool TextLayout::FinishLine(int32_t first, int32_t end, float& advance)
{
    float s = 0;
    for (int32_t i = first; i < end && size_t(i) < m_LineSizes.size(); ++i)
        s = std::max(s, m_LineSizes[size_t(i)]);
    const int fontSize = m_Font != nullptr ? m_Font->GetOwner().m_FontSize : 0;
    const float k = s != 0 && fontSize != 0 ? std::min(s, float(kMaxFontSize)) / float(fontSize) : 1.0f;
    const float fontLineSpacing = m_Font != nullptr ? m_Font->GetOwner().m_LineSpacing : 0.0f;
    // The descent counts as negative below the baseline: an ascent of 14, a descent of -4 and a
    // spacing of 20 leave a leading of 2. The first line goes down by 14, the next by 2 + 14 + 4 =
    // 20, times the line spacing.
    const float a = Round((m_Font != nullptr ? m_Font->m_Ascent : 0.0f) * k);
    const float d = Round((m_Font != nullptr ? m_Font->m_Descent : 0.0f) * k);
    const float h = Round(fontLineSpacing * k);
    const float leading = h - (a - d);
    advance = m_Lines.empty() ? a : m_LineSpacing * (leading + a - m_PrevDescent);
    advance = Round(advance);
    // The characters were placed on the previous baseline, since the step down depends on the
    // largest size in the line.
    MoveCharacters(first, end - 1, 0, advance);
    m_Y += advance;
    if (m_Y - d > m_MaxHeight)
    {
        m_FitsInHeight = false;
        m_Ok = false;
        if (!m_GenerateOutOfBounds)
        {
            // The count is cut at the start of the line that does not fit, so that line is dropped
            // as a whole.
            m_CharCount = size_t(std::max(first, 0));
            return false;
        }
    }
    if (m_AlignByGeometry)
    {
        // Reads the vertices after the move above, when their y is final.
        for (int32_t i = first; i < end && size_t(i) * 4 + 3 < m_Vertices.size(); ++i)
            for (int c = 0; c < 4; ++c)
            {
                m_Top = std::min(m_Top, m_Vertices[size_t(i) * 4 + size_t(c)].y);
                m_Bottom = std::max(m_Bottom, m_Vertices[size_t(i) * 4 + size_t(c)].y);
            }
    }
    else
    {
        // The legacy calculation adds the leading above each line to the bounds.
        m_Top = std::min(m_Top, m_Y - a - (m_Font != nullptr && m_Font->m_UseLegacyBoundsCalculation ? leading : 0.0f));
        m_Bottom = std::max(m_Bottom, m_Y - d);
    }
    m_PrevDescent = d;
    UILineInfo line;
    line.startCharIdx = first;
    line.height = s != 0 && fontSize != 0 ? int32_t(std::min(s, float(kMaxFontSize)) * fontLineSpacing / float(fontSize)) : int32_t(fontLineSpacing);
    line.topY = m_Y - a;
    line.leading = leading;
    m_Lines.push_back(line);
    return true;
}

// Aligns against x = 0: left lines start there, centred ones lie around it and right ones end
// there. A centred line from 0 to 60 moves by -30. ComputeAnchorOffset later carries x = 0 to the
// matching place in the rect.
void TextLayout::AlignLine(int32_t first, int32_t lastVisible, int32_t last)
{
    if (lastVisible < first || first < 0 || size_t(lastVisible) >= m_Cursor.size())
        return;
    const float left = m_AlignByGeometry ? m_Vertices[size_t(first) * 4].x : m_Cursor[size_t(first)].x;
    const float right = m_AlignByGeometry ? m_Vertices[size_t(lastVisible) * 4 + 1].x : m_Cursor[size_t(lastVisible)].x + m_Widths[size_t(lastVisible)];
    float offset = 0;
    if (m_Alignment == 0)
        offset = -left;
    else if (m_Alignment == 1)
        offset = -((left + right) / 2);
    else if (m_Alignment == 2)
        offset = -right;
    else
        return;
    MoveCharacters(first, last, Round(offset), 0);
}

// Rebuilds the vertices as one run per material, in text order within each. Characters past the
// cut and the empty quads fall away, so afterwards a character's index no longer finds its
// vertices.
void TextLayout::GroupByMaterial()
{
    std::vector<LayoutVertex> grouped;
    for (std::vector<int32_t>& list : m_MaterialQuads)
    {
        list.erase(std::remove_if(list.begin(), list.end(), [&](int32_t i) { return size_t(i) >= m_CharCount; }), list.end());
        for (int32_t i : list)
            grouped.insert(grouped.end(), m_Vertices.begin() + i * 4, m_Vertices.begin() + i * 4 + 4);
    }
    m_Vertices.swap(grouped);
}

// The x matches AlignLine: a right-aligned block reaches from -width to 0. Without lines, top and
// height are 0, since m_Top would still hold its starting value.
Rectf TextLayout::GetTextRect() const
{
    Rectf r;
    r.width = m_Widest;
    if (m_Alignment == 2)
        r.x = -r.width;
    else if (m_Alignment == 1)
        r.x = -r.width / 2;
    else if (m_Alignment != 0)
        r.width = 0;
    r.y = m_Lines.empty() ? 0 : m_Top;
    r.height = m_Lines.empty() ? 0 : m_Bottom - m_Top;
    r.x = Round(r.x);
    r.y = Round(r.y);
    r.width = Round(r.width);
    r.height = Round(r.height);
    return r;
}

// Places the block in a W by H area, then subtracts the pivot. Anchors 0 to 8 run by rows from the
// top left: 4 in a 100 by 50 area with a block 20 high gives (50, 15), and a centred pivot turns
// that into (0, -10). Other anchors apply just the pivot.
TextPoint ComputeAnchorOffset(float W, float H, const Rectf& rect, int32_t anchor, TextPoint pivot, bool round)
{
    TextPoint o;
    if (anchor >= 0 && anchor <= 8)
    {
        const int column = anchor % 3, row = anchor / 3;
        o.x = column == 0 ? 0 : (column == 1 ? W / 2 : W);
        o.y = row == 0 ? -rect.y : (row == 1 ? (H - rect.height) / 2 - rect.y : H - (rect.y + rect.height));
    }
    o.x -= pivot.x * W;
    // The pivot counts from the bottom and layout from the top, hence 1 - pivot.y.
    o.y -= (1 - pivot.y) * H;
    if (round)
    {
        o.x = std::floor(o.x + 0.5f);
        o.y = std::floor(o.y + 0.5f);
    }
    return o;
}

// ---- the scripted generator -------------------------------------------------

bool NativeTextGenerator::Populate(const uint16_t* text, size_t length, Font* font, ColorRGBA32 colour, int fontSize, float scaleFactor,
                                   float lineSpacing, int32_t style, bool richText, bool bestFit, int bestFitMinSize, int bestFitMaxSize,
                                   int32_t verticalOverflow, int32_t horizontalOverflow, bool updateBounds, int32_t anchor, float extentsWidth,
                                   float extentsHeight, float pivotX, float pivotY, bool generateOutOfBounds, bool alignByGeometry,
                                   uint32_t& error)
{
    // Without a font the call ends with error 4, and the vertices, characters and lines of the
    // last run stay in place.
    error = 0;
    m_Populated = false;
    if (font == nullptr)
    {
        error = 4;
        return false;
    }
    FontImpl& impl = font->GetImpl();
    const int32_t alignment = anchor >= 0 && anchor <= 8 ? anchor % 3 : 0;
    // The small addition keeps a line exactly as wide as the extents from wrapping because of
    // rounding. An overflow mode of 1 lifts the limit on that axis.
    float width = extentsWidth * scaleFactor + 0.0001f, height = extentsHeight * scaleFactor + 0.0001f;
    const float layoutWidth = horizontalOverflow == 1 ? FLT_MAX : width;
    const float layoutHeight = verticalOverflow == 1 ? FLT_MAX : height;
    // A static font keeps 0, and the TextLayout constructor then uses the font's own size.
    if (fontSize == 0)
        fontSize = impl.IsDynamic() ? font->m_FontSize : 0;
    const int pixelSize = std::min(int(float(fontSize) * scaleFactor), int(kMaxFontSize));
    // With both axes free to overflow no size could fail, so there is nothing to search for.
    const bool fit = bestFit && !(horizontalOverflow == 1 && verticalOverflow == 1);
    int lo = std::min(int(float(bestFitMinSize) * scaleFactor), int(kMaxFontSize));
    int hi = std::min(int(float(std::max(bestFitMinSize, bestFitMaxSize)) * scaleFactor), int(kMaxFontSize));
    // The upper bound is raised to lo if needed, because std::clamp requires an ordered range.
    const int start = fit ? std::clamp(pixelSize, lo, std::max(lo, hi)) : pixelSize;
    uint32_t flags = kLayoutPixelCorrect | (generateOutOfBounds ? kLayoutGenerateOutOfBounds : 0u) | (alignByGeometry ? kLayoutAlignByGeometry : 0u);

    std::vector<LayoutVertex> vertices;
    int trial = start;
    // Lays the text out at one size. The starting size stays fixed and the ratio carries the
    // change, so sizes in tags shrink or grow along with the rest. Each layout writes to the same
    // vertices, so they belong to the latest run.
    auto run = [&](int size) {
        vertices.clear();
        const float ratio = start != 0 ? float(size) / float(start) : 1.0f;
        auto layout = std::make_unique<TextLayout>(text, length, &impl, colour, start, layoutWidth, layoutHeight, richText, style, scaleFactor,
                                                   lineSpacing, 1.0f, ratio, alignment, 4, flags, vertices);
        layout->Prepare();
        layout->LayoutCharacters();
        return layout;
    };
    std::unique_ptr<TextLayout> layout = run(trial);
    // Binary search for the largest size that fits. With 10 to 20 and a start of 14 that fits, it
    // tries 17; if that fails 15, then 16. Rounding the middle up makes lo advance, and if even
    // the smallest size fails, the trial settles on it. The closing run leaves the layout at the
    // chosen size.
    while (fit && lo < hi)
    {
        if (layout->NoForcedBreak() && layout->FitsInHeight())
            lo = trial;
        else
            hi = trial - 1;
        trial = (lo + hi + 1) / 2;
        layout = run(trial);
    }
    m_FontSizeUsedForBestFit = trial;
    const Rectf rect = layout->GetTextRect();
    // On an axis free to overflow the reported extent can be the size of the text itself;
    // otherwise it stays the requested one.
    m_RectWidth = updateBounds && horizontalOverflow == 1 ? rect.width : width;
    m_RectHeight = updateBounds && verticalOverflow == 1 ? rect.height : height;
    if (layout->FitsInHeight())
        layout->GroupByMaterial();
    const TextPoint offset = ComputeAnchorOffset(m_RectWidth, m_RectHeight, rect, anchor, TextPoint{pivotX, pivotY}, true);
    m_Vertices.resize(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i)
    {
        const LayoutVertex& v = vertices[i];
        UIVertex& u = m_Vertices[i];
        u.position[0] = v.x + offset.x;
        // Scripts expect y to grow upwards, so the sum of position and offset is negated.
        u.position[1] = -(v.y + offset.y);
        u.position[2] = v.z;
        u.normal[0] = u.normal[1] = 0;
        u.normal[2] = -1;
        u.tangent[0] = 1;
        u.tangent[1] = u.tangent[2] = 0;
        u.tangent[3] = -1;
        u.colour = v.colour;
        u.uv0[0] = v.u;
        u.uv0[1] = v.v;
        u.uv1[0] = u.uv1[1] = u.uv2[0] = u.uv2[1] = u.uv3[0] = u.uv3[1] = 0;
    }
    m_Characters.clear();
    // Limited by the layout's count, which is lower than the text's when lines were cut off.
    const size_t count = std::min(layout->GetCharacterCount(), layout->GetCursorPositions().size());
    for (size_t i = 0; i < count; ++i)
    {
        const TextPoint& p = layout->GetCursorPositions()[i];
        m_Characters.push_back(UICharInfo{p.x + offset.x, -(p.y + offset.y), layout->GetCharacterWidths()[i]});
    }
    m_Lines = layout->GetLines();
    // The top is a position and gets the same shift and flip as the vertices; height and leading
    // are distances and stay.
    for (UILineInfo& l : m_Lines)
        l.topY = -(l.topY + offset.y);
    // Static-font size and style overrides, as the glyph cache reports them.
    uint32_t cacheErrors = 0;
    // Called for its error bits; the result is not used. The size asked about is the one
    // requested, before best fit, and bits other than the two overrides are masked out.
    impl.IsCharacterCached(' ', pixelSize, style, &cacheErrors, 1.0f);
    error |= cacheErrors & (kFontErrorSizeOverride | kFontErrorStyleOverride);
    m_Populated = true;
    return true;
}
} // namespace TextRendering
