// The glyph cache of a font and its dynamic 8-bit alpha texture: lookups by
// (index, size, style, scale), requests that rasterise and pack missing
// glyphs with a corner-point packer over square pages, growth and rebuild.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <tuple>
#include <vector>

#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Runtime/BaseClasses/GameManagers.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"

namespace TextRendering
{
namespace
{
int32_t GlyphCacheFrameNow()
{
    return GetTextFrameCount();
}

// The order the glyph cache is kept in. Scales compare exactly, so 1.0 and 1.01 are separate
// glyphs. GlyphKeyLess in FontImpl.cpp must stay identical.
bool GlyphCacheKeyLess(const CharacterInfo& a, const CharacterInfo& b)
{
    if (a.index != b.index)
        return a.index < b.index;
    if (a.size != b.size)
        return a.size < b.size;
    if (a.style != b.style)
        return a.style < b.style;
    return a.scale < b.scale;
}

struct GlyphRequestKeyLess
{
    bool operator()(const CharacterInfo& a, const CharacterInfo& b) const { return GlyphCacheKeyLess(a, b); }
};

uint32_t GlyphPagePowerOfTwo(uint64_t atLeast)
{
    // The smallest power of two not below the argument, stopping at 2^31: 0 gives 1 and 100 gives
    // 128.
    uint64_t p = 1;
    while (p < atLeast && p < (uint64_t(1) << 31))
        p <<= 1;
    return uint32_t(p);
}

Texture2D* GlyphTextureOf(const Font& font)
{
    Texture* texture = font.GetFontTexturePtr();
    return texture != nullptr && texture->Is<Texture2D>() ? static_cast<Texture2D*>(texture) : nullptr;
}
} // namespace

// A lookup key after the static-font limits.
static CharacterInfo MakeGlyphKey(const FontImpl& font, uint32_t code, int size, int32_t style, uint32_t* errors, float scale)
{
    const Font& owner = font.GetOwner();
    size = std::min(size, int(kMaxFontSize));
    // A static font has only its baked glyphs, so a foreign size or style falls back to the baked
    // one. The flags are added to what errors already holds; the caller clears it, and may pass
    // null.
    if (!font.IsDynamic())
    {
        if (size != owner.m_FontSize && size != 0)
        {
            size = 0;
            if (errors != nullptr)
                *errors |= kFontErrorSizeOverride;
        }
        if (style != 0)
        {
            style = 0;
            if (errors != nullptr)
                *errors |= kFontErrorStyleOverride;
        }
        scale = 1.0f;
    }
    CharacterInfo key;
    key.index = uint32_t(font.CharacterToIndex(code));
    // Size 0 is resolved here because stored records carry the real size.
    key.size = size != 0 ? size : owner.m_FontSize;
    key.style = style;
    key.scale = scale;
    return key;
}

// The cache must be sorted by GlyphCacheKeyLess. The returned pointer goes into the vector, so
// storing another glyph or rebuilding the texture invalidates it.
static CharacterInfo* FindCachedGlyph(std::vector<CharacterInfo>& cache, const CharacterInfo& key)
{
    auto it = std::lower_bound(cache.begin(), cache.end(), key, GlyphCacheKeyLess);
    if (it != cache.end() && !GlyphCacheKeyLess(key, *it))
        return &*it;
    return nullptr;
}

bool FontImpl::IsCharacterCached(uint32_t code, int size, int32_t style, uint32_t* errors, float scale)
{
    CharacterInfo* found = FindCachedGlyph(m_GlyphCache, MakeGlyphKey(*this, code, size, style, errors, scale));
    if (found == nullptr)
        return false;
    // Asking counts as use: the stamp makes a growth in the same frame take this glyph along.
    // LookupGlyph and FindGlyphRecord do not stamp.
    found->lastUsedFrame = GlyphCacheFrameNow();
    return true;
}

bool FontImpl::LookupGlyph(uint32_t code, int size, int32_t style, Rectf& vert, Rectf& uv, bool& flipped, uint32_t* errors, float scale)
{
    const CharacterInfo* found = FindCachedGlyph(m_GlyphCache, MakeGlyphKey(*this, code, size, style, errors, scale));
    if (found == nullptr)
    {
        vert = Rectf();
        uv = Rectf();
        flipped = false;
        return false;
    }
    vert = found->vert;
    uv = found->uv;
    flipped = found->flipped;
    return true;
}

const CharacterInfo* FontImpl::FindGlyphRecord(uint32_t code, int size, int32_t style, uint32_t* errors, float scale)
{
    return FindCachedGlyph(m_GlyphCache, MakeGlyphKey(*this, code, size, style, errors, scale));
}

float FontImpl::GetCharacterAdvance(uint32_t code, int size, int32_t style, uint32_t* errors, float scale)
{
    const CharacterInfo* found = FindCachedGlyph(m_GlyphCache, MakeGlyphKey(*this, code, size, style, errors, scale));
    // Tracking is applied on reading and the record keeps the plain advance. A glyph that is not
    // cached counts as 0.
    return found != nullptr ? found->advance * m_Tracking : 0.0f;
}

// Starts an empty page. The cell grid is derived from m_PageSize, so a changed page size must be
// followed by this call.
void FontImpl::ResetPacker()
{
    m_PlacedRects.clear();
    // Pages past 4096 texels search the placed rectangles one by one.
    m_PackerCellsPerRow = m_PageSize >= 1 && m_PageSize <= 4096 ? int32_t((m_PageSize + 31) / 32) : 0;
    // One list of rectangle indices for each 32-texel cell: a page of 256 has 8 by 8 cells.
    m_PackerCells.assign(size_t(m_PackerCellsPerRow) * size_t(m_PackerCellsPerRow), {});
    m_FreeCorners.clear();
    m_FreeCorners.insert(PackerPoint{0, 0});
    // Clearing the set invalidated the old cursor, so it has to be set again.
    m_CornerCursor = m_FreeCorners.begin();
    m_PageIndex = 0;
}

// Doubles the smaller side, or the height when both are equal: 256x256, 256x512, 512x512. Only the
// numbers change here; RebuildGlyphTexture must follow to apply them to the texture and the
// packer.
void FontImpl::GrowGlyphTexture(int largestGlyph)
{
    if (m_TexWidth < m_TexHeight)
        m_TexWidth *= 2;
    else
        m_TexHeight *= 2;
    // A page should hold at least four of the largest glyph along a side: 40 pixels ask for 160,
    // rounded up to 256. The texture width caps it.
    const uint32_t wanted = GlyphPagePowerOfTwo(uint64_t(std::max(largestGlyph, 0)) * 4);
    m_PageSize = std::min(m_TexWidth, std::max(m_PageSize, wanted));
}

// Empties the texture, the records and the packer at the current dimensions. The glyphs are lost,
// so RequestCharacters places the ones it needs again. Static fonts keep their baked texture and
// return at once.
bool FontImpl::RebuildGlyphTexture()
{
    if (!IsDynamic())
        return true;
    const uint32_t maxSize = uint32_t(std::min(GetGraphicsCaps().maxTextureSize, 4096));
    if (m_TexWidth > maxSize || m_TexHeight > maxSize)
    {
        DebugStringToFileFormat(__FILE__, __LINE__, kError,
                                "Failed to update dynamic font (%s) texture; all the needed characters do not fit onto a single texture "
                                "(max size %i). Try using less text or a smaller font size.",
                                m_Owner.GetName(), int(maxSize));
        m_TexWidth = m_TexHeight = maxSize;
        return false;
    }
    // Both lists go together, since every uv in them refers to the old image.
    m_CharacterRects.clear();
    m_GlyphCache.clear();
    Texture2D* texture = GlyphTextureOf(m_Owner);
    if (texture == nullptr)
        return false;
    // One upload path: glyphs go straight to the device texture, so the CPU
    // image is not kept readable.
    texture->SetIsReadable(false);
    const int renderer = IsGfxDeviceCreated() ? GetGfxDevice().GetRenderer() : 0;
    const bool alwaysInit = renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererMetal ||
                            renderer == 17;
    // On the renderers listed above the texture is initialised each time; elsewhere an existing
    // one is kept when size and format already match.
    if (alwaysInit || texture->GetDataWidth() != int(m_TexWidth) || texture->GetDataHeight() != int(m_TexHeight) ||
        texture->GetTextureFormat() != kTexFormatAlpha8)
    {
        if (!texture->InitTexture(int(m_TexWidth), int(m_TexHeight), kTexFormatAlpha8, 0, 1, 1))
            return false;
        texture->UpdateImageDataDontTouchMipmap();
    }
    const size_t bytes = size_t(m_TexWidth) * size_t(m_TexHeight);
    uint8_t small[2000];
    std::vector<uint8_t> large;
    uint8_t* zeros = small;
    // Small textures are cleared from the stack buffer: 32x32 needs 1024 bytes, while 256x256
    // needs 65536 and goes to the heap.
    if (bytes >= sizeof(small))
    {
        large.assign(bytes, 0);
        zeros = large.data();
    }
    else
        std::memset(small, 0, sizeof(small));
    // Wipes the old glyphs. Later uploads write only the glyph image, so leftovers would otherwise
    // show in the padding around it.
    UploadGlyph(*texture, 0, 0, int(m_TexWidth), int(m_TexHeight), zeros);
    // Room for eight glyphs of the font's size along a side: size 16 asks for a page of 128.
    const uint32_t wanted = GlyphPagePowerOfTwo(uint64_t(std::max(m_Owner.m_FontSize, 0)) * 8);
    m_PageSize = std::min(m_TexWidth, std::max(m_PageSize, wanted));
    // Comes after the page size is settled, because the cells are laid out from it.
    ResetPacker();
    return true;
}

void FontImpl::UploadGlyph(Texture2D& texture, int x, int y, int w, int h, const uint8_t* pixels)
{
    // Pixels are tightly packed, one byte per texel, w * h in all. With no device or an empty
    // image nothing is sent, yet PlaceGlyph still records the glyph.
    if (w <= 0 || h <= 0 || !IsGfxDeviceCreated())
        return;
    // The device takes the graphics format, as the texture's own upload gave it.
    static const int kGlyphGraphicsFormat = int(GetGraphicsFormat(kTexFormatAlpha8, kTexColorSpaceLinear));
    GetGfxDevice().UploadTextureSubData2D(texture.GetTextureIDValue(), pixels, size_t(w) * size_t(h), 0, x, y, w, h, kGlyphGraphicsFormat);
}

// The cells a rectangle may touch, one texel wider on the low sides and at
// least one texel big: every placed rectangle that overlaps it shares one.
static void PackerCellRange(const PackerRect& r, int32_t cellsPerRow, int32_t& x0, int32_t& x1, int32_t& y0, int32_t& y1)
{
    const int32_t last = std::max(cellsPerRow - 1, 0);
    // Shifting by 5 divides by the cell size. A rectangle at x 32 with width 10 touches cells 31
    // >> 5 = 0 to 41 >> 5 = 1; at x 0 the -1 is clamped to cell 0.
    x0 = std::clamp((r.x - 1) >> 5, 0, last);
    y0 = std::clamp((r.y - 1) >> 5, 0, last);
    x1 = std::clamp((r.x + std::max(r.width, 1) - 1) >> 5, 0, last);
    y1 = std::clamp((r.y + std::max(r.height, 1) - 1) >> 5, 0, last);
}

void FontImpl::AddPlacedRect(const PackerRect& r)
{
    // Cells hold indices rather than pointers, because m_PlacedRects moves its elements when it
    // grows.
    const uint32_t index = uint32_t(m_PlacedRects.size());
    m_PlacedRects.push_back(r);
    if (m_PackerCellsPerRow == 0)
        return;
    int32_t x0, x1, y0, y1;
    PackerCellRange(r, m_PackerCellsPerRow, x0, x1, y0, y1);
    for (int32_t cy = y0; cy <= y1; ++cy)
        for (int32_t cx = x0; cx <= x1; ++cx)
            m_PackerCells[size_t(cy) * size_t(m_PackerCellsPerRow) + size_t(cx)].push_back(index);
}

// Gives the smallest x (left) or y (down) the rectangle can slide to. With one neighbour ending at
// 60 on shared rows, a rectangle at x 100 stops at 60. It expects a rectangle that is free where
// it stands.
int32_t FontImpl::SlideStop(const PackerRect& r, bool left) const
{
    // The far edge of the nearest placed rectangle in the way (0: the page
    // edge): left, among those sharing rows; down, among those sharing
    // columns.
    const auto inWay = [&r, left](const PackerRect& p) {
        // Sharing rows or columns is tested strictly, so a neighbour that merely touches along the
        // side does not block the slide.
        return left ? p.y < r.y + r.height && r.y < p.y + p.height && p.x + p.width <= r.x
                    : p.x < r.x + r.width && r.x < p.x + p.width && p.y + p.height <= r.y;
    };
    int32_t stop = 0;
    if (m_PackerCellsPerRow == 0)
    {
        for (const PackerRect& p : m_PlacedRects)
            if (inWay(p))
                stop = std::max(stop, left ? p.x + p.width : p.y + p.height);
        return stop;
    }
    int32_t x0, x1, y0, y1;
    PackerCellRange(r, m_PackerCellsPerRow, x0, x1, y0, y1);
    const int32_t last = m_PackerCellsPerRow - 1;
    // Lines of cells from the rectangle's own towards the page edge; what is
    // not met yet lies wholly beyond the line and cannot end nearer.
    for (int32_t line = std::clamp((left ? r.x : r.y) >> 5, 0, last); line >= 0; --line)
    {
        const int32_t from = left ? y0 : x0, to = left ? y1 : x1;
        for (int32_t across = from; across <= to; ++across)
        {
            const int32_t cx = left ? line : across, cy = left ? across : line;
            // A large rectangle may be met in several cells; taking the maximum makes the repeats
            // harmless.
            for (uint32_t i : m_PackerCells[size_t(cy) * size_t(m_PackerCellsPerRow) + size_t(cx)])
            {
                const PackerRect& p = m_PlacedRects[i];
                if (inWay(p))
                    stop = std::max(stop, left ? p.x + p.width : p.y + p.height);
            }
        }
        if (stop >= line * 32)
            break;
    }
    return stop;
}

// Edges are half-open: a rectangle ending at 10 and one starting at 10 do not overlap. Page bounds
// are not tested here; PlaceGlyph does that first.
bool FontImpl::IsRectFree(const PackerRect& r) const
{
    const auto overlaps = [&r](const PackerRect& p) {
        return r.x < p.x + p.width && p.x < r.x + r.width && r.y < p.y + p.height && p.y < r.y + r.height;
    };
    if (m_PackerCellsPerRow == 0)
    {
        for (const PackerRect& p : m_PlacedRects)
            if (overlaps(p))
                return false;
        return true;
    }
    int32_t x0, x1, y0, y1;
    PackerCellRange(r, m_PackerCellsPerRow, x0, x1, y0, y1);
    for (int32_t cy = y0; cy <= y1; ++cy)
        for (int32_t cx = x0; cx <= x1; ++cx)
            for (uint32_t i : m_PackerCells[size_t(cy) * size_t(m_PackerCellsPerRow) + size_t(cx)])
                if (overlaps(m_PlacedRects[i]))
                    return false;
    return true;
}

// Adds the record to the stored list and to the sorted cache, where an equal key is overwritten.
// The insert may move the vector, so pointers from FindCachedGlyph end here.
void FontImpl::StoreCharacter(const CharacterInfo& info)
{
    m_CharacterRects.push_back(info);
    auto it = std::lower_bound(m_GlyphCache.begin(), m_GlyphCache.end(), info, GlyphCacheKeyLess);
    if (it != m_GlyphCache.end() && !GlyphCacheKeyLess(info, *it))
        *it = info;
    else
        m_GlyphCache.insert(it, info);
}

// Rasterises one glyph into an image of its own, with no texture or packer involved, so that it
// can be placed again after a rebuild. The size stays in the caller's units and scale raises only
// the pixel count.
FontImpl::PreparedGlyph FontImpl::PrepareGlyph(uint32_t code, int size, int32_t style, float scale)
{
    PreparedGlyph out;
    // The default style affects the drawing only. The cache key keeps the style that was asked
    // for, so lookups need not know about it.
    RasterizedGlyph glyph = RasterizeGlyph(code, size, scale, style | int32_t(m_DefaultStyle));
    int width = glyph.ok ? glyph.width : 0, rows = glyph.ok ? glyph.rows : 0;
    float advance = glyph.advance;
    // Rounds to the nearest whole unit, halves upwards: 7.5 becomes 8.
    if (m_ShouldRoundAdvanceValue)
        advance = std::floor(advance + 0.5f);
    if (glyph.pixels == nullptr && width * rows != 0)
        width = rows = 0, advance = 0;
    // The stored image: rotated a quarter turn when wider than tall, rows
    // without their pitch padding otherwise.
    std::vector<uint8_t>& stored = out.stored;
    int w = width, h = rows;
    bool flipped = false;
    if (width * rows != 0)
    {
        stored.resize(size_t(width) * size_t(rows));
        // A 3 wide, 2 high image is stored 2 wide, 3 high. Stored (row 0, column 0) comes from
        // source row 1, column 2, and stored (2, 1) from source (0, 0). The flipped flag tells
        // readers of the uv.
        if (rows < width)
        {
            w = rows;
            h = width;
            flipped = true;
            for (int r = 0; r < h; ++r)
                for (int c = 0; c < w; ++c)
                    stored[size_t(r) * size_t(w) + size_t(c)] = glyph.pixels[size_t(rows - 1 - c) * size_t(glyph.pitch) + size_t(width - 1 - r)];
        }
        else
            for (int r = 0; r < rows; ++r)
                std::memcpy(&stored[size_t(r) * size_t(width)], glyph.pixels + size_t(r) * size_t(glyph.pitch), size_t(width));
    }
    Rectf vert = glyph.ok ? glyph.vert : Rectf();
    if (!glyph.ok)
        vert = Rectf{0, 0, 0, 0};
    // Padding is in texels while vert is unscaled: 1 texel at scale 2 adds 0.5 on each side. The
    // height is negative, so raising y and lowering height both push the edges outwards.
    const float p = float(m_CharacterPadding) / scale;
    vert.x -= p;
    vert.y += p;
    vert.width += 2 * p;
    vert.height -= 2 * p;
    out.w = w;
    out.h = h;
    out.flipped = flipped;
    out.advance = advance;
    out.vert = vert;
    return out;
}

// Drops prepared images whose glyph is no longer cached, which bounds the memory they take by what
// the texture holds.
void FontImpl::KeepPreparedGlyphsOfCache()
{
    for (auto it = m_PreparedGlyphs.begin(); it != m_PreparedGlyphs.end();)
    {
        CharacterInfo key;
        // Prepared images are keyed by character code and the cache by index: code 65 with a start
        // offset of 32 is looked up as 33.
        key.index = uint32_t(int64_t(std::get<0>(it->first)) - m_AsciiStartOffset);
        key.size = std::get<1>(it->first);
        key.style = std::get<2>(it->first);
        key.scale = std::get<3>(it->first);
        if (FindCachedGlyph(m_GlyphCache, key) == nullptr)
            it = m_PreparedGlyphs.erase(it);
        else
            ++it;
    }
}

// Finds room for one glyph, uploads it and records it. False means the remaining pages have no
// room or the glyph exceeds a page; the cache is then unchanged, and the caller must grow the
// texture.
bool FontImpl::PlaceGlyph(uint32_t code, int size, int32_t style, float scale)
{
    // A glyph rasterised earlier in this request (before a rebuild emptied
    // the texture) is placed again from its stored image.
    PreparedGlyph local;
    const PreparedGlyph* prepared = &local;
    const auto memoKey = std::make_tuple(code, size, style, scale);
    auto memo = m_PreparedGlyphs.find(memoKey);
    if (memo != m_PreparedGlyphs.end())
        prepared = &memo->second;
    else if (m_KeepPreparedGlyphs)
        prepared = &m_PreparedGlyphs.emplace(memoKey, PrepareGlyph(code, size, style, scale)).first->second;
    else
        local = PrepareGlyph(code, size, style, scale);
    const int w = prepared->w, h = prepared->h;
    const bool flipped = prepared->flipped;
    const float advance = prepared->advance;
    const Rectf vert = prepared->vert;
    const std::vector<uint8_t>& stored = prepared->stored;
    // Padding goes on both sides and spacing once: a 10 wide glyph with padding 1 and spacing 1
    // takes 13.
    const int32_t rectW = m_CharacterSpacing + w + 2 * m_CharacterPadding;
    const int32_t rectH = m_CharacterSpacing + h + 2 * m_CharacterPadding;
    const int32_t page = int32_t(m_PageSize);
    if (rectW > page || rectH > page)
    {
        // Not even an empty page holds it: the texture must grow.
        return false;
    }
    for (;;)
    {
        // Taken before the scan: only a scan that began at the first corner has tried them all and
        // may give up the page.
        const bool fromStart = m_CornerCursor == m_FreeCorners.begin();
        for (auto it = m_CornerCursor; it != m_FreeCorners.end(); ++it)
        {
            PackerRect r{it->x, it->y, rectW, rectH};
            // A corner that does not suit is skipped rather than removed, since a smaller glyph
            // may still fit there.
            if (r.x < 0 || r.y < 0 || r.x + r.width > page || r.y + r.height > page || !IsRectFree(r))
                continue;
            // Slide left, then down, as far as the rectangle stays free: the
            // first placed rectangle in the way (or the page edge) stops it.
            r.x = SlideStop(r, true);
            // The slide down starts from the x just found, so the two steps cannot be swapped
            // without changing the layout.
            r.y = SlideStop(r, false);
            AddPlacedRect(r);
            // The cursor moves on to the corner after the used one, so the next glyph continues
            // there instead of testing the earlier corners again. The inserts below leave this
            // iterator valid.
            m_CornerCursor = m_FreeCorners.erase(it);
            // The rectangle offers its right and far corners unless they lie on the page edge:
            // 13x20 placed at the origin adds (13, 0) and (0, 20).
            if (r.x + r.width < page)
                m_FreeCorners.insert(PackerPoint{r.x + r.width, r.y});
            if (r.y + r.height < page)
                m_FreeCorners.insert(PackerPoint{r.x, r.y + r.height});
            // Pages run along rows of the texture. Page 3 of size 128 in a 256 wide texture has
            // offset 384, so it starts at x 384 % 256 = 128 and y 128 * 1 = 128.
            const uint64_t offset = uint64_t(m_PageSize) * uint64_t(m_PageIndex);
            int64_t x = r.x + int64_t(offset % m_TexWidth);
            int64_t y = r.y + int64_t(m_PageSize) * int64_t(offset / m_TexWidth);
            if (Texture2D* texture = GlyphTextureOf(m_Owner); texture != nullptr && !stored.empty())
                UploadGlyph(*texture, int(x) + m_CharacterPadding, int(y) + m_CharacterPadding, w, h, stored.data());
            CharacterInfo info;
            // The code has already been through case conversion in RequestCharacters, so only the
            // start offset is taken off here.
            info.index = uint32_t(int64_t(code) - m_AsciiStartOffset);
            const float pad2 = float(2 * m_CharacterPadding);
            // Covers the image and its padding but not the spacing, matching the widened vert. At
            // y 0 with height 20 and padding 1 in a 256 high texture, y is 22/256 and the height
            // -22/256.
            info.uv = Rectf{float(x) / float(m_TexWidth), (float(y) + float(h) + pad2) / float(m_TexHeight), (float(w) + pad2) / float(m_TexWidth),
                            -(float(h) + pad2) / float(m_TexHeight)};
            info.vert = vert;
            info.advance = advance;
            info.size = size != 0 ? size : m_Owner.m_FontSize;
            info.style = style;
            info.scale = scale;
            info.lastUsedFrame = GlyphCacheFrameNow();
            info.flipped = flipped;
            // Blank glyphs are recorded too, so a space is found next time instead of being
            // rasterised again.
            StoreCharacter(info);
            return true;
        }
        if (fromStart)
        {
            // A 256x512 texture with pages of 128 has 4 * 2 = 8. When the last one is full, the
            // glyph does not fit at this size.
            const uint64_t pages = uint64_t(m_TexHeight / m_PageSize) * uint64_t(m_TexWidth / m_PageSize);
            if (uint64_t(m_PageIndex) + 1 >= pages)
                return false;
            // ResetPacker sets the page index back to 0, so the next one is kept aside. A page
            // that has been left gets no more glyphs until the texture is rebuilt.
            const uint32_t next = m_PageIndex + 1;
            ResetPacker();
            m_PageIndex = next;
        }
        else
            m_CornerCursor = m_FreeCorners.begin();
    }
}

// Brings every character of the text into the texture: collects the missing keys, places them, and
// on failure grows or empties the texture and starts over. False means that the texture could not
// be built or grown; static fonts have nothing to add and answer true.
bool FontImpl::RequestCharacters(const uint16_t* text, size_t length, int size, int32_t style, const std::vector<GlyphRequestTag>* tags,
                                 float scale)
{
    if (!IsDynamic())
        return true;
    bool rebuilt = false;
    if (GlyphTextureOf(m_Owner) == nullptr && !RebuildGlyphTexture())
        return false;
    // The set removes repeated characters and fixes the placing order, which follows the keys and
    // not the text.
    std::set<CharacterInfo, GlyphRequestKeyLess> request;
    int largest = 0;
    uint64_t areaSum = 0;
    auto addKey = [&](const CharacterInfo& key) {
        if (request.insert(key).second)
        {
            largest = std::max(largest, key.size);
            // Squared sizes estimate the area wanted; the true glyph dimensions are not known
            // before rasterising.
            areaSum += uint64_t(key.size) * uint64_t(key.size);
        }
    };
    struct RequestFormat
    {
        int size;
        int32_t style;
    };
    // A stack of formats for nested tags. The base entry is kept, so an unmatched closing tag
    // changes nothing.
    std::vector<RequestFormat> formats{RequestFormat{size, style}};
    size_t nextTag = 0;
    for (size_t i = 0; i < length; ++i)
    {
        bool skipped = false;
        // Takes every tag that starts at or before this character, which requires the tags to be
        // sorted by start.
        while (tags != nullptr && nextTag < tags->size() && size_t((*tags)[nextTag].start) <= i)
        {
            const GlyphRequestTag& tag = (*tags)[nextTag++];
            if (tag.closing)
            {
                if (formats.size() > 1)
                    formats.pop_back();
            }
            else
            {
                RequestFormat f = formats.back();
                // Style bits add to the enclosing format, while a size replaces it.
                f.style |= tag.styleBits;
                if (tag.hasSize)
                    f.size = tag.size;
                formats.push_back(f);
            }
            if (tag.length > 0 && size_t(tag.start) + size_t(tag.length) > i)
            {
                // Jumps to the tag's last character, and the loop's increment steps past it: start
                // 4 and length 3 set i to 6, so 7 is next.
                i = size_t(tag.start) + size_t(tag.length) - 1;
                skipped = true;
            }
        }
        if (skipped)
            continue;
        CharacterInfo key;
        key.index = uint32_t(CharacterToIndex(text[i]));
        const int s = formats.back().size != 0 ? formats.back().size : m_Owner.m_FontSize;
        // The same cap as in MakeGlyphKey; without it a later lookup would build a different key
        // and miss the glyph.
        key.size = std::min(s, int(kMaxFontSize));
        key.style = formats.back().style;
        key.scale = scale;
        // A key already in the texture is only stamped: a growth of this
        // request takes every glyph stamped this frame back in anyway.
        if (CharacterInfo* cached = FindCachedGlyph(m_GlyphCache, key))
        {
            cached->lastUsedFrame = GlyphCacheFrameNow();
            continue;
        }
        addKey(key);
    }

    const auto settings = std::make_tuple(m_FontRenderingMode, m_CharacterPadding, m_DefaultStyle, m_ShouldRoundAdvanceValue,
                                          static_cast<const char*>(m_FontData.data()), m_FontData.size());
    // Prepared pixels depend on these settings, so a change makes them all stale. The font data is
    // compared by address and length, not by content.
    if (settings != m_PreparedSettings)
    {
        m_PreparedGlyphs.clear();
        m_PreparedSettings = settings;
    }
    m_KeepPreparedGlyphs = true;
    struct PreparedGlyphsScope
    {
        FontImpl& font;
        // Runs on every way out of the function, failures included, so the flag cannot stay set
        // and the images are trimmed to the final cache.
        ~PreparedGlyphsScope()
        {
            font.m_KeepPreparedGlyphs = false;
            font.KeepPreparedGlyphsOfCache();
        }
    } preparedScope{*this};
    bool grownOnce = false;
    // Each pass goes over the whole request: glyphs already placed are just stamped, and after a
    // rebuild has emptied the cache all of them are placed again.
    for (;;)
    {
        bool failed = false;
        for (const CharacterInfo& key : request)
        {
            // Turns the index back into a 16-bit code: index 33 with a start offset of 32 is 65.
            // Codes below 32 are control characters and get no glyph.
            const uint32_t code = uint32_t(int64_t(key.index) + m_AsciiStartOffset) & 0xFFFFu;
            if (code < 32)
                continue;
            if (CharacterInfo* cached = FindCachedGlyph(m_GlyphCache, key))
            {
                cached->lastUsedFrame = GlyphCacheFrameNow();
                continue;
            }
            if (PlaceGlyph(code, key.size, key.style, key.scale))
                continue;
            failed = true;
            break;
        }
        if (!failed)
            break;
        // In texels, as pages are measured: size 24 at scale 1.5 is 36.
        const int largestPixels = int(std::floor(float(largest) * scale + 0.5f));
        if (!grownOnce)
        {
            grownOnce = true;
            const int32_t now = GlyphCacheFrameNow();
            // Glyphs stamped this frame join the request because the rebuild is about to empty the
            // cache. It has to happen before RebuildGlyphTexture, and older glyphs are dropped
            // that way.
            for (const CharacterInfo& c : m_GlyphCache)
                if (c.lastUsedFrame == now)
                    addKey(c);
            uint64_t cachedSum = 0;
            for (const CharacterInfo& c : m_GlyphCache)
                cachedSum += uint64_t(c.size) * uint64_t(c.size);
            const double texArea = double(m_TexWidth) * double(m_TexHeight);
            // How much squared glyph size the texture held per texel so far. With 32768 in 256x256
            // the density is 0.5; a request of 65536 then needs 144179 texels, so the texture
            // grows to 512x512. An empty cache assumes 2.
            const double density = m_GlyphCache.empty() || cachedSum == 0 ? 2.0 : double(cachedSum) / texArea;
            const double needed = std::trunc(double(areaSum) / density * 1.1 + 0.5);
            const uint32_t maxSize = uint32_t(std::min(GetGraphicsCaps().maxTextureSize, 4096));
            // Growth past the maximum stops here: the rebuild below reports it.
            while (double(m_TexWidth) * double(m_TexHeight) < needed && (m_TexWidth <= maxSize && m_TexHeight <= maxSize))
                GrowGlyphTexture(largestPixels);
        }
        else
            GrowGlyphTexture(largestPixels);
        if (!RebuildGlyphTexture())
            return false;
        rebuilt = true;
    }
    if (rebuilt)
    {
        // The handler may request characters of this font again and cause a nested rebuild. The
        // depth keeps the script callback for the outermost request, once the handler is done.
        ++m_RebuildDepth;
        NotifyFontTextureChanged();
        --m_RebuildDepth;
        if (m_RebuildDepth == 0)
            InvokeTextureRebuiltCallback(m_Owner);
    }
    return true;
}
} // namespace TextRendering
