// The glyph cache and the dynamic glyph texture: page layout, growth and
// rebuild, caching across requests, the rotated store of wide glyphs, static
// font limits, the size limit, and texels against FreeType's own bitmaps.
#include "tests/Modules/TextRendering/FontTestSupport.h"

namespace
{
using namespace fonttest;
using TextRendering::RasterizedGlyph;
using TextRendering::Rectf;

// A file-scope count, because the handler below takes no argument and so cannot reach the fixture.
// Tests set it back to zero just before the request whose changes they want to count.
int s_GlyphTextureChanges = 0;
void CountGlyphTextureChange()
{
    ++s_GlyphTextureChanges;
}

// Fixture for tests that read the glyph cache and its texture directly. The helpers build a font,
// request glyphs, find a glyph's record and cut its texels out of the device image, so a test can
// compare them with freshly rasterised pixels.
class GlyphTextureTest : public FontTest
{
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        s_GlyphTextureChanges = 0;
        TextRendering::SetFontTextureChangedHandler(&CountGlyphTextureChange);
    }
    void TearDown() override
    {
        // Removed before the base teardown, so that whatever happens to textures there no longer
        // reaches the counter.
        TextRendering::SetFontTextureChangedHandler(nullptr);
        FontTest::TearDown();
    }
    Font* Liberation(int size, const char* name = "Liberation")
    {
        return NewDynamicFont(ReadFileBytes(kLiberationSansPath), {"Liberation Sans"}, size, name);
    }
    // The 95 codes from 32 to 126. The space is among them, and it gets a cache record like the
    // others.
    static std::u16string Printable()
    {
        std::u16string s;
        for (char16_t c = 32; c < 127; ++c)
            s += c;
        return s;
    }
    // Requests with no tags and a scale of 1. The result is false when the glyphs do not fit the
    // largest allowed texture, so callers have to check it.
    static bool Request(Font& font, const std::u16string& text, int size, int32_t style = 0)
    {
        return font.GetImpl().RequestCharacters(reinterpret_cast<const uint16_t*>(text.data()), text.size(), size, style, nullptr, 1.0f);
    }
    // The texels of a glyph record's stored image (without its padding).
    std::vector<uint8_t> StoredTexels(Font& font, const CharacterInfo& c, int& w, int& h)
    {
        const GlyphTexelDevice::Image& image = GlyphImage(font);
        const int pad = font.GetImpl().m_CharacterPadding;
        // The uv rectangle is in fractions of the texture and includes the padding. Its height is
        // negative, so y plus height is the first stored row. With a 256 texel height, y 0.125,
        // height -0.0625 and a padding of 1, the cell starts at row 16, the glyph at row 17, and h
        // is 16 - 2 = 14. Rounding keeps a product just under a whole number from losing a texel.
        const int x0 = int(std::lround(c.uv.x * float(image.width))) + pad;
        const int y0 = int(std::lround((c.uv.y + c.uv.height) * float(image.height))) + pad;
        w = int(std::lround(c.uv.width * float(image.width))) - 2 * pad;
        h = int(std::lround(-c.uv.height * float(image.height))) - 2 * pad;
        std::vector<uint8_t> out;
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < w; ++x)
                out.push_back(image.texels[size_t(y0 + r) * size_t(image.width) + size_t(x0 + x)]);
        return out;
    }
    // Matches the glyph index and size but not the style, and returns the first hit, so it suits
    // tests that request a glyph in one style. The pointer leads into the cache itself, so callers
    // look a record up again after a request that may move glyphs.
    const CharacterInfo* Record(Font& font, uint32_t code, int size)
    {
        for (const CharacterInfo& c : font.GetImpl().m_GlyphCache)
            if (c.index == uint32_t(font.GetImpl().CharacterToIndex(code)) && c.size == size)
                return &c;
        return nullptr;
    }
};

TEST_F(GlyphTextureTest, FreshTextureHasFourPagesForSizeSixteen)
{
    Font* font = Liberation(16);
    // The page size of 128 gives two pages across and two down.
    EXPECT_EQ(font->GetImpl().m_TexWidth, 256u);
    EXPECT_EQ(font->GetImpl().m_TexHeight, 256u);
    EXPECT_EQ(font->GetImpl().m_PageSize, 128u);
    // The image on the device has to agree with the size the font keeps for itself, since uv
    // values are computed from one and sampled in the other.
    const GlyphTexelDevice::Image& image = GlyphImage(*font);
    EXPECT_EQ(image.width, 256);
    EXPECT_EQ(image.height, 256);
}

TEST_F(GlyphTextureTest, TexelsMatchFreeTypeAndRepeatsRasteriseNothing)
{
    Font* font = Liberation(24);
    ASSERT_TRUE(Request(*font, u"Ag\t\n\x01", 24));
    const uint64_t rasterised = font->GetImpl().GetRasterizeCount();
    // Five characters were asked for, but the tab, the line feed and the control code 1 are not
    // rasterised, which leaves A and g.
    EXPECT_EQ(rasterised, 2u);
    EXPECT_FALSE(font->GetImpl().IsCharacterCached('\t', 24, 0, nullptr, 1.0f));
    const int uploads = m_Device.subUploads;
    // A frame number of its own marks the second request. The record read below must carry 7 even
    // though nothing was rasterised or uploaded, so a cache hit still refreshes the time of last
    // use.
    TestFrameCounter() = 7;
    ASSERT_TRUE(Request(*font, u"gA", 24));
    EXPECT_EQ(font->GetImpl().GetRasterizeCount(), rasterised);
    EXPECT_EQ(m_Device.subUploads, uploads);
    const CharacterInfo* a = Record(*font, 'A', 24);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->lastUsedFrame, 7);

    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    ASSERT_EQ(FT_New_Face(library, kLiberationSansPath, 0, &face), 0);
    // FreeType takes the size in 64ths of a point. At 72 dpi a point is a pixel, so 24 * 64 = 1536
    // asks for 24 pixels, and the width of 0 means the same as the height.
    ASSERT_EQ(FT_Set_Char_Size(face, 0, 24 * 64, 72, 72), 0);
    for (uint32_t code : {uint32_t('A'), uint32_t('g')})
    {
        ASSERT_EQ(FT_Load_Char(face, code, FT_LOAD_NO_HINTING | FT_LOAD_RENDER), 0);
        const FT_Bitmap& b = face->glyph->bitmap;
        const CharacterInfo* c = Record(*font, code, 24);
        ASSERT_NE(c, nullptr);
        // The comparison below goes row by row, which only holds for a glyph stored upright.
        ASSERT_FALSE(c->flipped);
        int w = 0, h = 0;
        const std::vector<uint8_t> texels = StoredTexels(*font, *c, w, h);
        ASSERT_EQ(w, int(b.width));
        ASSERT_EQ(h, int(b.rows));
        // The two sides have different strides: the cut-out texels are packed w to a row, while
        // FreeType's rows are pitch bytes apart.
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(texels[size_t(r * w + x)], b.buffer[r * b.pitch + x]) << char(code) << " " << x << "," << r;
        // The record's advance is FreeType's, rounded; its quad is the
        // bitmap grown by the padding.
        EXPECT_FLOAT_EQ(c->advance, std::floor(float(face->glyph->metrics.horiAdvance) / 64.0f + 0.5f));
        EXPECT_FLOAT_EQ(c->vert.x, float(face->glyph->bitmap_left) - 1.0f);
        EXPECT_FLOAT_EQ(c->vert.width, float(b.width) + 2.0f);
    }
    // The face goes first, because closing the library also frees the faces still open in it.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

TEST_F(GlyphTextureTest, WideGlyphIsStoredRotatedAndFlipped)
{
    Font* font = Liberation(32);
    ASSERT_TRUE(Request(*font, u"-", 32));
    const CharacterInfo* dash = Record(*font, '-', 32);
    ASSERT_NE(dash, nullptr);
    ASSERT_TRUE(dash->flipped);
    const RasterizedGlyph source = font->GetImpl().RasterizeGlyph('-', 32, 1.0f, 0);
    // A glyph wider than it is tall is what the rotated store is for, so the test would prove
    // nothing without this.
    ASSERT_LT(source.rows, source.width);
    // Copied with its pitch, so the comparison does not depend on how long the rasteriser's buffer
    // stays unchanged.
    std::vector<uint8_t> src(source.pixels, source.pixels + size_t(source.rows) * size_t(source.pitch));
    int w = 0, h = 0;
    const std::vector<uint8_t> texels = StoredTexels(*font, *dash, w, h);
    ASSERT_EQ(w, source.rows);
    ASSERT_EQ(h, source.width);
    // Stored row r and column c come from source row rows - 1 - c and column width - 1 - r. For a
    // source 3 wide and 2 high the store is 2 wide and 3 high: its first texel is source row 1,
    // column 2, and its last, at row 2, column 1, is source row 0, column 0.
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            ASSERT_EQ(texels[size_t(r * w + c)], src[size_t(source.rows - 1 - c) * size_t(source.pitch) + size_t(source.width - 1 - r)]);
}

TEST_F(GlyphTextureTest, GrowthDoublesTheShorterSideThenRebuildsOnce)
{
    Font* font = Liberation(16);
    // Several sizes of the printable characters cannot share 256 x 256.
    const std::u16string text = Printable();
    std::vector<std::pair<uint32_t, uint32_t>> sizes;
    ASSERT_TRUE(Request(*font, text, 64));
    ASSERT_TRUE(Request(*font, text, 72));
    const uint32_t w = font->GetImpl().m_TexWidth, h = font->GetImpl().m_TexHeight;
    // Doubling the shorter side, with the height first when both are equal, runs 256 x 256, 256 x
    // 512, 512 x 512, 512 x 1024. The height is therefore the width or twice the width.
    EXPECT_TRUE(h == w || h == 2 * w) << w << " x " << h;
    EXPECT_GT(uint64_t(w) * h, 256u * 256u);
    // Only a lower bound, because either of the two requests may have grown the texture.
    EXPECT_GE(s_GlyphTextureChanges, 1);
    // Everything asked for this frame is in the texture after the rebuild.
    for (char16_t c : text)
    {
        EXPECT_TRUE(font->GetImpl().IsCharacterCached(c, 64, 0, nullptr, 1.0f)) << char(c);
        EXPECT_TRUE(font->GetImpl().IsCharacterCached(c, 72, 0, nullptr, 1.0f)) << char(c);
    }
    const GlyphTexelDevice::Image& image = GlyphImage(*font);
    EXPECT_EQ(uint32_t(image.width), w);
    EXPECT_EQ(uint32_t(image.height), h);

    // One request that needs the growth: one rebuild notification.
    Font* second = Liberation(16, "Second");
    // Both fonts report to the same handler, so the changes of the first are dropped before the
    // second is measured.
    s_GlyphTextureChanges = 0;
    ASSERT_TRUE(Request(*second, text, 100));
    // However many doublings the request needs, the handler runs once.
    EXPECT_EQ(s_GlyphTextureChanges, 1);
    const uint32_t w2 = second->GetImpl().m_TexWidth, h2 = second->GetImpl().m_TexHeight;
    EXPECT_TRUE(h2 == w2 || h2 == 2 * w2) << w2 << " x " << h2;
}

TEST_F(GlyphTextureTest, RebuildPlacesEarlierGlyphsAgainWithoutRasterisingThemUnlessTheirModeChanged)
{
    Font* font = Liberation(16);
    TextRendering::FontImpl& f = font->GetImpl();
    const std::u16string text = Printable();
    ASSERT_TRUE(Request(*font, text, 64));
    const uint64_t perSize = f.GetRasterizeCount();
    s_GlyphTextureChanges = 0;
    ASSERT_TRUE(Request(*font, text, 72));
    ASSERT_GE(s_GlyphTextureChanges, 1) << "the second size needs a larger texture";
    // One lot for size 64 and one for size 72. A higher count would mean that the rebuild had
    // rasterised the earlier size again.
    EXPECT_EQ(f.GetRasterizeCount(), 2 * perSize);
    // Looks the record up afresh, since a rebuild may have moved the glyph. A failed ASSERT here
    // returns from the lambda only, and the test goes on after the call.
    const auto expectStoredAsRasterised = [&](const char* what) {
        const CharacterInfo* a = Record(*font, 'A', 64);
        ASSERT_NE(a, nullptr) << what;
        int w = 0, h = 0;
        const std::vector<uint8_t> texels = StoredTexels(*font, *a, w, h);
        const RasterizedGlyph g = f.RasterizeGlyph('A', 64, 1.0f, 0);
        ASSERT_EQ(w, g.width) << what;
        ASSERT_EQ(h, g.rows) << what;
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(texels[size_t(r * w + x)], g.pixels[r * g.pitch + x]) << what << " " << x << "," << r;
    };
    expectStoredAsRasterised("placed again from its kept image");

    // Another rendering mode: the next rebuild rasterises every glyph anew.
    f.m_FontRenderingMode = 1;
    // Read after the check above, so that its own RasterizeGlyph call is not charged to the next
    // request.
    const uint64_t before = f.GetRasterizeCount();
    s_GlyphTextureChanges = 0;
    // A new size that also outgrows the texture. The changed mode takes effect on earlier glyphs
    // through a rebuild, so the request has to force one.
    ASSERT_TRUE(Request(*font, text, 90));
    ASSERT_GE(s_GlyphTextureChanges, 1);
    // Sizes 64 and 72 are rasterised again and 90 for the first time, each costing perSize.
    EXPECT_EQ(f.GetRasterizeCount(), before + 3 * perSize);
    expectStoredAsRasterised("rasterised in the new mode");
}

TEST_F(GlyphTextureTest, PackedGlyphsNeverOverlapAndRestOnTheirPageEdgeOrAnotherGlyph)
{
    Font* font = Liberation(16);
    TextRendering::FontImpl& f = font->GetImpl();
    // With spacing between glyphs, cells would not touch, and the resting check below relies on
    // contact.
    ASSERT_EQ(f.m_CharacterSpacing, 0);
    const std::u16string text = Printable();
    for (int size : {16, 24, 32})
        ASSERT_TRUE(Request(*font, text, size));
    // A glyph's cell in texels, padding included, with y at its lowest row.
    struct Box
    {
        int x, y, w, h;
    };
    std::vector<Box> boxes;
    const float tw = float(f.m_TexWidth), th = float(f.m_TexHeight);
    for (const CharacterInfo& c : f.m_GlyphCache)
        boxes.push_back(Box{int(std::lround(c.uv.x * tw)), int(std::lround((c.uv.y + c.uv.height) * th)), int(std::lround(c.uv.width * tw)),
                            int(std::lround(-c.uv.height * th))});
    // 3 * 95 = 285 records: every character has one at each size, the space included.
    ASSERT_EQ(boxes.size(), 3 * text.size());
    // Boxes that only share an edge do not overlap. One at x 0 with width 10 and one at x 10 fail
    // the test 10 < 0 + 10.
    const auto overlap = [](const Box& a, const Box& b) { return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h; };
    const int page = int(f.m_PageSize);
    for (size_t i = 0; i < boxes.size(); ++i)
    {
        bool resting = boxes[i].y % page == 0;
        // The same box one row lower. The box itself overlaps nothing, so if this one does, the
        // two cells touch along that edge.
        Box lower = boxes[i];
        --lower.y;
        for (size_t j = 0; j < boxes.size(); ++j)
        {
            if (j == i)
                continue;
            ASSERT_FALSE(overlap(boxes[i], boxes[j])) << i << " and " << j;
            resting = resting || overlap(lower, boxes[j]);
        }
        // The last slide of each placement goes down as far as it can.
        EXPECT_TRUE(resting) << boxes[i].x << "," << boxes[i].y;
    }
}

TEST_F(GlyphTextureTest, GrowthPastTheLimitFailsWithItsMessage)
{
    // Set before the font is made. From 256 x 256, two doublings reach 512 x 512, where growth
    // must stop.
    GetGraphicsCaps().maxTextureSize = 512;
    Font* font = Liberation(16, "Huge");
    m_Log.messages.clear();
    EXPECT_FALSE(Request(*font, Printable(), 400));
    EXPECT_TRUE(m_Log.Has("Failed to update dynamic font (Huge) texture; all the needed characters do not fit onto a single texture (max "
                          "size 512). Try using less text or a smaller font size."));
    // The failed request leaves the texture at the limit on both sides rather than going back to
    // 256.
    EXPECT_EQ(font->GetImpl().m_TexWidth, 512u);
    EXPECT_EQ(font->GetImpl().m_TexHeight, 512u);
    // A request that fits works again at the limit.
    EXPECT_TRUE(Request(*font, u"ok", 16));
}

TEST_F(GlyphTextureTest, StaticFontReportsOverridesAndFindsOnlyItsSize)
{
    Font* font = NewFont("Static");
    font->m_FontSize = 12;
    CharacterInfo c;
    c.index = 'x';
    c.advance = 5;
    c.uv = {0.5f, 0.5f, 0.25f, 0.25f};
    // A static font has no font data to rasterise from. Its glyphs are the rectangles put here by
    // hand, keyed by the character code.
    font->GetImpl().m_CharacterRects.push_back(c);
    font->GetImpl().m_Tracking = 2;
    font->AwakeFromLoad(0);
    uint32_t errors = 0;
    // The stored advance of 5 times the tracking of 2 gives 10, and the last argument of 3 has no
    // part in it. Size 0 and style 0 do not count as overrides.
    EXPECT_FLOAT_EQ(font->GetImpl().GetCharacterAdvance('x', 0, 0, &errors, 3.0f), 10.0f);
    EXPECT_EQ(errors, 0u);
    Rectf vert, uv;
    bool flipped = false;
    // The font's size is 12, so asking for 20 still finds the glyph but reports the size that was
    // not honoured.
    EXPECT_TRUE(font->GetImpl().LookupGlyph('x', 20, 0, vert, uv, flipped, &errors, 1.0f));
    EXPECT_EQ(errors, TextRendering::kFontErrorSizeOverride);
    EXPECT_FLOAT_EQ(uv.x, 0.5f);
    // Cleared so that the next check sees the style flag alone.
    errors = 0;
    EXPECT_TRUE(font->GetImpl().IsCharacterCached('x', 12, TextRendering::kFontStyleBold, &errors, 1.0f));
    EXPECT_EQ(errors, TextRendering::kFontErrorStyleOverride);
    // Succeeds without adding a glyph: the word contains a y, and y is still not cached
    // afterwards.
    EXPECT_TRUE(Request(*font, u"anything", 30));
    EXPECT_FALSE(font->GetImpl().IsCharacterCached('y', 0, 0, nullptr, 1.0f));
    EXPECT_TRUE(font->HasCharacter('x'));
    EXPECT_FALSE(font->HasCharacter('y'));
}

TEST_F(GlyphTextureTest, MissingCharacterIsStoredEmptyOnce)
{
    Font* font = Liberation(20);
    // A private-use code no installed face draws.
    ASSERT_TRUE(Request(*font, u"\xE0FF", 20));
    ASSERT_TRUE(font->GetImpl().IsCharacterCached(0xE0FF, 20, 0, nullptr, 1.0f));
    // The empty record has no advance, so the missing character takes no room in a line.
    EXPECT_FLOAT_EQ(font->GetImpl().GetCharacterAdvance(0xE0FF, 20, 0, nullptr, 1.0f), 0.0f);
    // The empty record must answer the second request, or the font would try to draw the missing
    // character each time.
    const uint64_t before = font->GetImpl().GetRasterizeCount();
    ASSERT_TRUE(Request(*font, u"\xE0FF", 20));
    EXPECT_EQ(font->GetImpl().GetRasterizeCount(), before);
}

TEST_F(GlyphTextureTest, TaggedRequestsUseTheFormatInForce)
{
    Font* font = Liberation(20);
    // "a<b>b</b>c" with the bold tag spanning 1..3 and its end 5..8.
    const std::u16string text = u"a<b>b</b>c";
    std::vector<TextRendering::GlyphRequestTag> tags(2);
    tags[0].start = 1;
    tags[0].length = 3;
    tags[0].styleBits = TextRendering::kFontStyleBold;
    tags[1].start = 5;
    tags[1].length = 4;
    tags[1].closing = true;
    ASSERT_TRUE(font->GetImpl().RequestCharacters(reinterpret_cast<const uint16_t*>(text.data()), text.size(), 20, 0, &tags, 1.0f));
    EXPECT_TRUE(font->GetImpl().IsCharacterCached('b', 20, TextRendering::kFontStyleBold, nullptr, 1.0f));
    // The letter b also stands inside both tags, at 2 and 7. It would be cached in the plain style
    // if tag characters were requested like text.
    EXPECT_FALSE(font->GetImpl().IsCharacterCached('b', 20, 0, nullptr, 1.0f));
    // The closing tag ends the bold, so c is requested in the style given to the call.
    EXPECT_TRUE(font->GetImpl().IsCharacterCached('c', 20, 0, nullptr, 1.0f));
    EXPECT_FALSE(font->GetImpl().IsCharacterCached('<', 20, 0, nullptr, 1.0f));
}
} // namespace
