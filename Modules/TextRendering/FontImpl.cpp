/*
 * Turns a font's embedded data and names into FreeType faces, and characters into 8-bit coverage
 * pixels with their metrics. A face search starts in the font's own table, goes on to the tables
 * of its fallback fonts and ends with the installed fonts, whose opened faces join the table until
 * CloseFaces. One conversion bitmap and one record of the last sized face serve all fonts, so
 * pixels from RasterizeGlyph must be used or copied before the next glyph is rasterised. The
 * character records loaded with a font become the sorted cache that glyph lookups search. The
 * hooks that announce texture rebuilds also live here.
 */
#include "Modules/TextRendering/Public/FontImpl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H

#include "Modules/TextRendering/Public/Font.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/GraphicsCaps.h"

namespace TextRendering
{
namespace
{
// Created for the first glyph that is not 256-level grey and then reused. Its buffer belongs to
// the FreeType library, so it has to go before the library does.
FT_Bitmap* s_ConvertedGlyphBitmap = nullptr;
// The face whose character size the rasteriser set last, and that size.
FT_Face s_SizedFace = nullptr;
// In 26.6 fixed point: 12 pixels are stored as 768.
FT_F26Dot6 s_SizedFaceCharSize = 0;

// Must order exactly as GlyphCacheKeyLess does: the cache sorted with this one is binary-searched
// with the other.
bool GlyphKeyLess(const CharacterInfo& a, const CharacterInfo& b)
{
    if (a.index != b.index)
        return a.index < b.index;
    if (a.size != b.size)
        return a.size < b.size;
    if (a.style != b.style)
        return a.style < b.style;
    return a.scale < b.scale;
}

FontTextureChangedHandler s_FontTextureChangedHandler = nullptr;
TextFrameCountSource s_TextFrameCountSource = nullptr;
} // namespace

void SetTextFrameCountSource(TextFrameCountSource source)
{
    s_TextFrameCountSource = source;
}

// With no source set the frame stays 0, so glyphs stamped that way all count as used in the
// current frame.
int32_t GetTextFrameCount()
{
    return s_TextFrameCountSource != nullptr ? s_TextFrameCountSource() : 0;
}

void ReleaseSharedGlyphBitmap()
{
    // The bitmap is tested first because GetFontLibrary would start the engine if it were not
    // running.
    if (s_ConvertedGlyphBitmap != nullptr && GetFontLibrary() != nullptr)
        FT_Bitmap_Done(GetFontLibrary(), s_ConvertedGlyphBitmap);
    delete s_ConvertedGlyphBitmap;
    s_ConvertedGlyphBitmap = nullptr;
}

FontImpl::FontImpl(Font& owner)
    : m_CharacterRects(kMemFont), m_FontData(kMemFont), m_Owner(owner)
{
    // The packer needs its first free corner before a glyph can be placed.
    ResetPacker();
}

FontImpl::~FontImpl()
{
    CloseFaces();
}

void FontImpl::CloseFaces()
{
    // FreeType may hand out a closed face's address again; a stale record would then make
    // RasterizeGlyph skip sizing the new face. Clearing it for another font's face costs one
    // repeated sizing.
    s_SizedFace = nullptr;
    m_PreparedGlyphs.clear();
    for (auto& entry : m_FaceTable)
        if (entry.second != nullptr)
            FT_Done_Face(entry.second);
    m_FaceTable.clear();
}

// ---- loading ---------------------------------------------------------------

void FontImpl::RebuildCharacterCache()
{
    // Rebuilds the search cache from the stored records, filling in their defaults so that they
    // match the keys MakeGlyphKey builds.
    m_GlyphCache.clear();
    m_GlyphCache.reserve(m_CharacterRects.size());
    for (size_t i = 0; i < m_CharacterRects.size(); ++i)
    {
        CharacterInfo c = m_CharacterRects[i];
        // An index of -1 stands for the record's own position: record 5 gets index 5.
        if (c.index == uint32_t(-1))
            c.index = uint32_t(i);
        if (c.size == 0)
            c.size = m_Owner.m_FontSize;
        m_GlyphCache.push_back(c);
    }
    // The stable sort keeps records with equal keys in stored order, and the lookup returns the
    // first of them.
    std::stable_sort(m_GlyphCache.begin(), m_GlyphCache.end(), GlyphKeyLess);
}

// Opens the embedded data once, while the face table is still empty, then fills in the metrics if
// they are missing. FreeType reads a memory face from the caller's buffer, so m_FontData must stay
// unchanged until CloseFaces.
void FontImpl::LoadFontData()
{
    FT_Library library = GetFontLibrary();
    if (library != nullptr && !m_FontData.empty() && m_FaceTable.empty())
    {
        FT_Face face = nullptr;
        if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(m_FontData.data()), FT_Long(m_FontData.size()), 0, &face) != 0)
        {
            DebugStringToFile("Failed to load font from memory", 0, __FILE__, __LINE__, kError, m_Owner.GetInstanceID());
        }
        else
        {
            const core::string family(face->family_name != nullptr ? face->family_name : "Unreadeable font name.");
            // The family goes to the front so that the embedded face is tried before other names.
            if (m_FontNames.empty() || !(m_FontNames[0] == family))
                m_FontNames.insert(m_FontNames.begin(), family);
            const int32_t bits = FaceStyleBits(face);
            m_FaceTable[{family, bits}] = face;
            // A bold or italic file is opened a second time under style 0, because
            // FindFaceWithGlyph and the metrics ask for the regular face by that key.
            if (bits != 0)
            {
                FT_Face regular = nullptr;
                if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(m_FontData.data()), FT_Long(m_FontData.size()), 0,
                                       &regular) == 0)
                {
                    auto inserted = m_FaceTable.emplace(std::make_pair(family, 0), regular);
                    // A rejected emplace leaves this face without an owner, so it is closed here.
                    if (!inserted.second)
                        FT_Done_Face(regular);
                }
            }
        }
    }
    // Zero means the metrics are not known yet. The font's own names come first, then the fallback
    // list, and last the default font's finished values.
    if (m_Ascent == 0)
    {
        if (!ComputeMetricsFromFace(m_FontNames) && !ComputeMetricsFromFace(GetFallbackFontNames()))
        {
            Font* fallback = GetDefaultFont();
            if (fallback != nullptr && fallback != &m_Owner)
            {
                m_Ascent = fallback->GetImpl().m_Ascent;
                m_Owner.m_LineSpacing = fallback->m_LineSpacing;
            }
        }
    }
}

// Takes the metrics from the first name that yields a face. Font units scale by ppem over the em
// size: ascender 1854 at 16 ppem with 2048 units gives about 14.5. A face without an em size ends
// the search with false.
bool FontImpl::ComputeMetricsFromFace(const std::vector<core::string>& names)
{
    for (const core::string& name : names)
    {
        FT_Face face = FindFace(name, 0);
        if (face == nullptr)
            continue;
        if (face->units_per_EM == 0)
            return false;
        // This sizing bypasses RasterizeGlyph's record, which must therefore be dropped.
        s_SizedFace = nullptr;
        FT_Set_Pixel_Sizes(face, FT_UInt(std::max(m_Owner.m_FontSize, 0)), 0);
        const float ppem = float(face->size->metrics.y_ppem);
        m_Ascent = float(face->ascender) * ppem / float(face->units_per_EM);
        m_Owner.m_LineSpacing = float(face->height) * ppem / float(face->units_per_EM);
        return true;
    }
    return false;
}

// ---- characters and faces --------------------------------------------------

int32_t FontImpl::CharacterToIndex(uint32_t code) const
{
    int32_t c = int32_t(code);
    // Conversion works on the low byte and sign-extends it. With mode 1 and a start offset of 32,
    // 'a' (97) becomes 65 and then index 33.
    if (m_ConvertCase == 2 || m_ConvertCase == 1)
    {
        uint8_t low = uint8_t(code & 0xFF);
        if (m_ConvertCase == 2 && low >= 'A' && low <= 'Z')
            low = uint8_t(low + 32);
        else if (m_ConvertCase == 1 && low >= 'a' && low <= 'z')
            low = uint8_t(low - 32);
        c = int32_t(int8_t(low));
    }
    // Stored offsets may be anything: the index wraps as the unsigned key does.
    return int32_t(uint32_t(c) - uint32_t(m_AsciiStartOffset));
}

// Looks at the table without opening anything, so a search through fallback fonts cannot recurse
// into their own fallbacks.
FT_Face FontImpl::LookupOwnFace(const core::string& name, int32_t style) const
{
    auto it = m_FaceTable.find(std::make_pair(name, style));
    return it != m_FaceTable.end() ? it->second : nullptr;
}

FT_Face FontImpl::FindFace(const core::string& name, int32_t style)
{
    if (FT_Face own = LookupOwnFace(name, style))
        return own;
    for (const PPtr<Font>& fallback : m_FallbackFonts)
    {
        Object* o = Object::IDToPointer(fallback.m_InstanceID);
        // A fallback may be unloaded, be of another type or be this very font; each such entry is
        // passed over.
        if (o == nullptr || !o->Is<Font>() || o == &m_Owner)
            continue;
        if (FT_Face face = static_cast<Font*>(o)->GetImpl().LookupOwnFace(name, style))
            return face;
    }
    // A face found here is stored in this font's table, so the next search for it ends at the
    // first lookup.
    return OpenSystemFace(name, style);
}

FT_Face FontImpl::FindFaceWithGlyph(const core::string& name, int32_t style, uint32_t code)
{
    FT_Face face = FindFace(name, style);
    // FreeType answers glyph index 0 for a character the face lacks. The regular face is then
    // tried, and RasterizeGlyph adds the missing bold or slant itself.
    if (face != nullptr && FT_Get_Char_Index(face, code) != 0)
        return face;
    if (style != 0)
    {
        face = FindFace(name, 0);
        if (face != nullptr && FT_Get_Char_Index(face, code) != 0)
            return face;
    }
    return nullptr;
}

FT_Face FontImpl::FindFaceForCharacter(int32_t style, uint32_t code)
{
    for (const core::string& name : m_FontNames)
    {
        if (FT_Face face = FindFaceWithGlyph(name, style, code))
            return face;
        // Style words in the name become style bits: "Arial Bold Italic" is cut to "Arial Italic",
        // then to "Arial", with both bits set. The cut name is tried only if this changed the
        // style.
        core::string bare = name;
        int32_t bareStyle = style;
        size_t at = bare.find(" Bold");
        if (at != size_t(-1))
        {
            core::string cut = bare.substr(0, at);
            cut += bare.substr(at + 5);
            bare = cut;
            bareStyle |= kFontStyleBold;
        }
        at = bare.find(" Italic");
        if (at != size_t(-1))
        {
            core::string cut = bare.substr(0, at);
            cut += bare.substr(at + 7);
            bare = cut;
            bareStyle |= kFontStyleItalic;
        }
        if (bareStyle != style)
            if (FT_Face face = FindFaceWithGlyph(bare, bareStyle, code))
                return face;
    }
    for (const core::string& name : GetFallbackFontNames())
        if (FT_Face face = FindFaceWithGlyph(name, style, code))
            return face;
    return nullptr;
}

// On failure the result is returned before ok is set. On success pixels points into the face's
// glyph slot or the shared bitmap, so PrepareGlyph copies it at once.
RasterizedGlyph FontImpl::RasterizeGlyph(uint32_t code, int size, float scale, int32_t style)
{
    RasterizedGlyph out;
    FT_Library library = GetFontLibrary();
    if (library == nullptr)
        return out;
    if (size == 0)
        size = m_Owner.m_FontSize;
    FT_Face face = FindFaceForCharacter(style, code);
    if (face == nullptr)
    {
        Font* fallback = GetDefaultFont();
        if (fallback != nullptr && fallback != &m_Owner)
            face = fallback->GetImpl().FindFaceForCharacter(style, code);
    }
    if (face == nullptr)
        return out;
    ++m_RasterizeCount;
    const int32_t faceBits = FaceStyleBits(face);
    FT_Matrix shear;
    shear.xx = 0x10000;
    // Slants only when the face is not italic itself. 0.25 in 16.16 moves a point 20 pixels up by
    // 5 pixels to the right. The transform stays on the face, so it is set for each glyph, upright
    // ones included.
    shear.xy = ((style & kFontStyleItalic) != 0 && (faceBits & kFontStyleItalic) == 0) ? FT_Fixed(0.25 * 0x10000) : 0;
    shear.yx = 0;
    shear.yy = 0x10000;
    FT_Set_Transform(face, &shear, nullptr);
    const double charSize = double(size) * double(scale) * 64.0;
    // Written as a negation so that NaN fails too. Size 16 at scale 2 gives 2048 in 26.6 units.
    if (!(charSize >= 1.0 && charSize < double(1 << 24)))
        return out;
    // Setting a size makes FreeType rescale the face: skip a repeat.
    if (face != s_SizedFace || FT_F26Dot6(charSize) != s_SizedFaceCharSize)
    {
        // Cleared first, so a failed sizing leaves no record that claims success.
        s_SizedFace = nullptr;
        if (FT_Set_Char_Size(face, 0, FT_F26Dot6(charSize), 72, 72) != 0)
            return out;
        s_SizedFace = face;
        s_SizedFaceCharSize = FT_F26Dot6(charSize);
    }
    const FT_UInt glyphIndex = FT_Get_Char_Index(face, code);
    if (glyphIndex == 0)
        return out;
    FT_Int32 loadFlags = FT_LOAD_NO_HINTING;
    switch (m_FontRenderingMode)
    {
        case 0:
        case 3: loadFlags = FT_LOAD_NO_HINTING; break;
        case 1: loadFlags = FT_LOAD_DEFAULT; break;
        case 2: loadFlags = FT_LOAD_TARGET_MONO; break;
        default:
            DebugStringToFile("Unknown font rendering mode.", 0, __FILE__, __LINE__, kError, m_Owner.GetInstanceID());
            loadFlags = FT_LOAD_NO_HINTING;
            break;
    }
    if (FT_Load_Glyph(face, glyphIndex, loadFlags) != 0)
        return out;
    FT_GlyphSlot slot = face->glyph;
    // Bits 16 to 19 of the load flags carry the render mode, so mono loading also renders mono.
    // Glyphs loaded as embedded bitmaps need no rendering.
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_Render_Mode((loadFlags >> 16) & 15)) != 0)
        return out;
    float embolden = 0;
    if ((style & kFontStyleBold) != 0 && (faceBits & kFontStyleBold) == 0)
    {
        // Strength is at least one pixel: size 16 gets 1, size 110 at scale 1 gets 2. The slot
        // must own its bitmap first, because emboldening may replace the buffer.
        embolden = std::max(float(size) * scale / 55.0f, 1.0f);
        FT_GlyphSlot_Own_Bitmap(slot);
        FT_Bitmap_Embolden(library, &slot->bitmap, FT_Pos(embolden * 64), FT_Pos(embolden * 64));
    }
    const FT_Bitmap* bitmap = &slot->bitmap;
    if (bitmap->pixel_mode != FT_PIXEL_MODE_GRAY || bitmap->num_grays != 256)
    {
        if (s_ConvertedGlyphBitmap == nullptr)
        {
            s_ConvertedGlyphBitmap = new FT_Bitmap;
            FT_Bitmap_Init(s_ConvertedGlyphBitmap);
        }
        if (FT_Bitmap_Convert(library, bitmap, s_ConvertedGlyphBitmap, 4) != 0)
            return out;
        FT_Bitmap* converted = s_ConvertedGlyphBitmap;
        if (converted->num_grays != 256 && converted->num_grays > 1)
        {
            const int levels = converted->num_grays;
            for (unsigned r = 0; r < converted->rows; ++r)
            {
                uint8_t* row = converted->buffer + size_t(r) * size_t(std::abs(converted->pitch));
                // Stretches fewer levels over the full range: with 2 levels a 1 becomes 255, with
                // 4 levels it becomes 85.
                for (unsigned c = 0; c < converted->width; ++c)
                    row[c] = uint8_t(int(row[c]) * 255 / (levels - 1));
            }
            converted->num_grays = 256;
        }
        bitmap = converted;
    }
    out.ok = true;
    out.width = int(bitmap->width);
    out.rows = int(bitmap->rows);
    out.pitch = std::abs(bitmap->pitch);
    // Dividing by scale returns to unscaled units: 24 rows at scale 2 give a height of -12,
    // negative because y is the top edge. Emboldening enlarges the bitmap without moving
    // bitmap_top, hence the added term.
    out.vert = Rectf{float(slot->bitmap_left) / scale, (float(slot->bitmap_top) + embolden) / scale, float(bitmap->width) / scale,
                     -float(bitmap->rows) / scale};
    out.advance = (float(slot->metrics.horiAdvance) / 64.0f) / scale;
    // A blank glyph such as a space is still ok, with null pixels, so its advance survives.
    out.pixels = out.width * out.rows != 0 ? bitmap->buffer : nullptr;
    return out;
}

float FontImpl::GetKerning(uint16_t first, uint16_t second) const
{
    // Needs m_Kerning sorted by first, then second character. A pair that is not listed kerns by
    // 0.
    auto it = std::lower_bound(m_Kerning.begin(), m_Kerning.end(), std::make_pair(first, second),
                               [](const KerningPair& k, const std::pair<uint16_t, uint16_t>& key) {
                                   return k.first != key.first ? k.first < key.first : k.second < key.second;
                               });
    if (it != m_Kerning.end() && it->first == first && it->second == second)
        return it->value;
    return 0;
}

// ---- notifications ---------------------------------------------------------

void SetFontTextureChangedHandler(FontTextureChangedHandler handler)
{
    s_FontTextureChangedHandler = handler;
}

void NotifyFontTextureChanged()
{
    if (s_FontTextureChangedHandler != nullptr)
        s_FontTextureChangedHandler();
}

namespace
{
FontTextureRebuiltScriptHook s_TextureRebuiltScriptHook = nullptr;
}

void SetFontTextureRebuiltScriptHook(FontTextureRebuiltScriptHook hook)
{
    s_TextureRebuiltScriptHook = hook;
}

void InvokeTextureRebuiltCallback(Font& font)
{
    // Only a font that scripts hold has anyone to tell.
    if (font.GetCachedScriptingObject() == nullptr || s_TextureRebuiltScriptHook == nullptr)
        return;
    s_TextureRebuiltScriptHook(font);
}

void RebuildAllFontTextures()
{
    std::vector<Object*> fonts;
    Object::FindObjectsOfType(TypeOf<Font>(), fonts);
    // Every font is rebuilt before the single notification, so the handler does not run between
    // two rebuilds.
    for (Object* o : fonts)
        static_cast<Font*>(o)->GetImpl().RebuildGlyphTexture();
    NotifyFontTextureChanged();
}
} // namespace TextRendering
