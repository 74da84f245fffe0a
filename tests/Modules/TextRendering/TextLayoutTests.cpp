// Text layout over a real dynamic font: tags, quads, wrapping, alignment at
// breaks, truncation and best fit, empty text, the material limit, and pen
// advances against FreeType's own advances and the font's kerning table.
#include <limits>

#include "Modules/TextRendering/TextGenerator.h"
#include "tests/Modules/TextRendering/FontTestSupport.h"

namespace
{
using namespace fonttest;
using namespace TextRendering;

// Two ways into the layout: Layout runs a TextLayout directly and keeps it for inspection, while
// Populate goes through the generator and its best fit. FreeTypeAdvance gives the expected pen
// steps without using the font code under test.
class TextLayoutTest : public FontTest
{
protected:
    Font* Liberation(int size) { return NewDynamicFont(ReadFileBytes(kLiberationSansPath), {"Liberation Sans"}, size, "Layout"); }
    // A layout run with pixel rounding, as the scripted generator does it.
    struct Run
    {
        // The layout goes on writing here after Layout has returned, when GroupByMaterial is
        // called. Declared before the layout, the vector is destroyed after it.
        std::vector<LayoutVertex> vertices;
        std::unique_ptr<TextLayout> layout;
        bool ok = false;
    };
    static std::unique_ptr<Run> Layout(Font& font, const std::u16string& text, float width, float height, int32_t alignment = 0,
                                       bool rich = true)
    {
        // On the heap, so the vertices keep their address when the run is handed to the caller.
        auto run = std::make_unique<Run>();
        run->layout = std::make_unique<TextLayout>(reinterpret_cast<const uint16_t*>(text.data()), text.size(), &font.GetImpl(),
                                                   ColorRGBA32(255, 255, 255, 255), 0, width, height, rich, 0, 1.0f, 1.0f, 1.0f, 1.0f,
                                                   alignment, 4, kLayoutPixelCorrect, run->vertices);
        run->layout->Prepare();
        run->ok = run->layout->LayoutCharacters();
        return run;
    }
    // A size of 0 means the font's own size. With vertical at 0, lines past the height are
    // dropped. The literal 4 is the smallest size best fit may choose.
    static bool Populate(NativeTextGenerator& g, Font& font, const std::u16string& text, float w, float h, int32_t vertical = 1,
                         bool bestFit = false, int size = 0)
    {
        uint32_t error = 0;
        return g.Populate(reinterpret_cast<const uint16_t*>(text.data()), text.size(), &font, ColorRGBA32(255, 255, 255, 255), size, 1.0f,
                          1.0f, 0, true, bestFit, 4, 60, vertical, 0, false, 0, w, h, 0.0f, 1.0f, false, false, error);
    }
    static float FreeTypeAdvance(uint32_t code, int size)
    {
        FT_Library library = nullptr;
        FT_Face face = nullptr;
        FT_Init_FreeType(&library);
        FT_New_Face(library, kLiberationSansPath, 0, &face);
        FT_Set_Char_Size(face, 0, size * 64, 72, 72);
        FT_Load_Char(face, code, FT_LOAD_NO_HINTING);
        // The advance is in 64ths of a pixel and is rounded to the nearest whole one: 712 / 64 =
        // 11.125 becomes 11.
        const float advance = std::floor(float(face->glyph->metrics.horiAdvance) / 64.0f + 0.5f);
        FT_Done_Face(face);
        FT_Done_FreeType(library);
        return advance;
    }
};

TEST_F(TextLayoutTest, TagsGiveStyledQuadsAndOneCursorPerCharacter)
{
    Font* font = Liberation(20);
    NativeTextGenerator g;
    ASSERT_TRUE(Populate(g, *font, u"a<b>b</b>c", 500, 100));
    // Three visible characters with four vertices each. The tags add none.
    EXPECT_EQ(g.GetVertices().size(), 12u);
    // Ten characters, tags included, plus the position at the end of the text.
    EXPECT_EQ(g.GetCharacterCount(), 11u);
    EXPECT_TRUE(font->GetImpl().IsCharacterCached('b', 20, kFontStyleBold, nullptr, 1.0f));
    // Tag characters have no width.
    EXPECT_FLOAT_EQ(g.GetCharacters()[1].width, 0.0f);
    EXPECT_GT(g.GetCharacters()[4].width, 0.0f);

    // Mismatched tags are printed as they are.
    EXPECT_TRUE(ParseRichTextTags(reinterpret_cast<const uint16_t*>(u"<b>x</i>"), 8).empty());
    NativeTextGenerator plain;
    ASSERT_TRUE(Populate(plain, *font, u"<b>x</i>", 500, 100));
    // All eight characters are drawn, the brackets too, so there are 8 * 4 = 32 vertices.
    EXPECT_EQ(plain.GetVertices().size(), 8u * 4);
}

TEST_F(TextLayoutTest, QuadTagDrawsOneQuadOfItsMaterial)
{
    Font* font = Liberation(16);
    auto run = Layout(*font, u"<quad material=1 size=20 x=0.1 y=0.2 width=0.5 height=0.5>", 1000, 1000);
    ASSERT_TRUE(run->ok);
    const auto& materials = run->layout->GetMaterialQuads();
    // One list for each material index up to the highest used, so index 1 also brings the empty
    // list 0.
    ASSERT_EQ(materials.size(), 2u);
    EXPECT_TRUE(materials[0].empty());
    ASSERT_EQ(materials[1].size(), 1u);
    // Has to come before the vertices are read, as they are expected in their grouped form.
    run->layout->GroupByMaterial();
    ASSERT_EQ(run->vertices.size(), 4u);
    const LayoutVertex* v = run->vertices.data();
    // The size of 20 sets both sides of the quad on screen. The width and height of 0.5 only
    // measure the part of the texture shown.
    EXPECT_FLOAT_EQ(v[1].x - v[0].x, 20.0f);
    EXPECT_FLOAT_EQ(v[3].y - v[0].y, 20.0f);
    EXPECT_FLOAT_EQ(v[0].u, 0.1f);
    // The first corner takes the far end in v, 0.2 + 0.5 = 0.7, and the opposite corner has u 0.1
    // + 0.5 = 0.6 and v 0.2.
    EXPECT_FLOAT_EQ(v[0].v, 0.7f);
    EXPECT_FLOAT_EQ(v[2].u, 0.6f);
    EXPECT_FLOAT_EQ(v[2].v, 0.2f);

    m_Log.messages.clear();
    // Indices run from 0 to 7, so 8 is the first one refused. The text then stays with material 0,
    // and no further list is made.
    auto tooMany = Layout(*font, u"<material=8>x</material>", 1000, 1000);
    EXPECT_TRUE(m_Log.Has("Only 8 materials are allowed per TextMesh."));
    EXPECT_EQ(tooMany->layout->GetMaterialQuads().size(), 1u);
}

TEST_F(TextLayoutTest, OverWideWordBreaksInsideAndReportsIt)
{
    Font* font = Liberation(20);
    auto run = Layout(*font, u"abcdefghij", 40, 1000);
    EXPECT_TRUE(run->ok);
    // The word has no blank to break at, so the layout has to split it between letters and says
    // so.
    EXPECT_FALSE(run->layout->NoForcedBreak());
    EXPECT_GT(run->layout->GetLines().size(), 2u);
    for (const TextPoint& p : run->layout->GetCursorPositions())
        EXPECT_LE(p.x, 40.0f);
    // Each pair fits in 30 but both together do not. The blank offers a place to break, so nothing
    // is forced.
    auto words = Layout(*font, u"ab cd", 30, 1000);
    EXPECT_TRUE(words->layout->NoForcedBreak());
    EXPECT_EQ(words->layout->GetLines().size(), 2u);
}

TEST_F(TextLayoutTest, BlanksAtAWrapDoNotCountForAlignmentButATabDoes)
{
    Font* font = Liberation(20);
    const float a = FreeTypeAdvance('a', 20);
    // "aa" fits, "aa  bb" does not: the line breaks before "bb".
    auto right = Layout(*font, u"aa  bb", a * 3, 1000, 2);
    ASSERT_EQ(right->layout->GetLines().size(), 2u);
    const auto& cursor = right->layout->GetCursorPositions();
    const auto& widths = right->layout->GetCharacterWidths();
    // Right alignment puts the end of the line at 0. The second a ends there, which leaves the two
    // blanks after it hanging past the edge.
    EXPECT_FLOAT_EQ(cursor[1].x + widths[1], 0.0f);
    EXPECT_FLOAT_EQ(cursor[5].x + widths[5], 0.0f);
    auto centred = Layout(*font, u"aa  bb", a * 3, 1000, 1);
    // Only the two letters count, so half the line is one advance and it starts at -a. With an
    // advance of 11 the pixel rounding gives floor(-10.5) = -11.
    EXPECT_FLOAT_EQ(centred->layout->GetCursorPositions()[0].x, std::floor(-a + 0.5f));

    auto tab = Layout(*font, u"aa\tbb", a * 3, 1000, 2);
    ASSERT_EQ(tab->layout->GetLines().size(), 2u);
    // Here the tab itself, at index 2, ends at 0, so its width pushes the letters to the left.
    EXPECT_FLOAT_EQ(tab->layout->GetCursorPositions()[2].x + tab->layout->GetCharacterWidths()[2], 0.0f);

    // A line ended by a line feed counts everything up to its end.
    auto feed = Layout(*font, u"aa \nb", 1000, 1000, 2);
    EXPECT_FLOAT_EQ(feed->layout->GetCursorPositions()[2].x + feed->layout->GetCharacterWidths()[2], 0.0f);
}

TEST(TextLayoutWidths, StoredFloatsBecomeWidthsWithoutLeavingTheIntRange)
{
    struct Case
    {
        float value;
        int32_t width;
    };
    // Fractions are cut toward zero and NaN becomes 0. 2147483648 is 2^31, one past the largest
    // int, while 2147483520 is the largest float below it and must pass unchanged. A plain cast of
    // an out-of-range float is undefined in C++.
    const Case cases[] = {
        {4.9f, 4},
        {-4.9f, -4},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {4.59251e27f, INT32_MAX},
        {2147483648.0f, INT32_MAX},
        {2147483520.0f, 2147483520},
        {-1e30f, INT32_MIN},
        {std::numeric_limits<float>::infinity(), INT32_MAX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SaturatedLayoutWidth(c.value), c.width) << c.value;
}

TEST_F(TextLayoutTest, ATabSizeFromDataPastTheIntRangeStillLaysOut)
{
    // A text mesh's stored tab size of 4.6e27 spaces: its width in pixels
    // stops at the int range instead of being an out-of-range conversion,
    // and the text lays out with a cursor per character.
    Font* font = Liberation(20);
    std::vector<LayoutVertex> vertices;
    const std::u16string text = u"a\tb";
    // Built by hand because the Layout helper fixes the tab size at 4.
    TextLayout layout(reinterpret_cast<const uint16_t*>(text.data()), text.size(), &font->GetImpl(), ColorRGBA32(255, 255, 255, 255), 0,
                      1000, 1000, true, 0, 1.0f, 1.0f, 1.0f, 1.0f, 0, SaturatedLayoutWidth(4.59251e27f), kLayoutPixelCorrect, vertices);
    layout.Prepare();
    EXPECT_TRUE(layout.LayoutCharacters());
    EXPECT_EQ(layout.GetCursorPositions().size(), text.size() + 1);
}

TEST_F(TextLayoutTest, HeightLimitDropsLinesAndBestFitShrinks)
{
    Font* font = Liberation(20);
    const float lineHeight = font->m_LineSpacing;
    NativeTextGenerator cut;
    // Room for one and a half lines: the first fits and the second would cross the limit.
    ASSERT_TRUE(Populate(cut, *font, u"a\nb\nc", 500, lineHeight * 1.5f, 0));
    EXPECT_EQ(cut.GetLineCount(), 1u);
    // The whole text would count 6, its five characters and the end.
    EXPECT_EQ(cut.GetCharacterCount(), 2u);

    NativeTextGenerator fit;
    // Three lines at size 40 do not fit a height of 60, so the size has to come down.
    ASSERT_TRUE(Populate(fit, *font, u"a\nb\nc", 500, 60, 0, true, 40));
    EXPECT_LT(fit.GetFontSizeUsedForBestFit(), 40);
    EXPECT_GE(fit.GetFontSizeUsedForBestFit(), 4);
    EXPECT_EQ(fit.GetLineCount(), 3u);
    // One pixel size more no longer fits.
    NativeTextGenerator bigger;
    ASSERT_TRUE(Populate(bigger, *font, u"a\nb\nc", 500, 60, 0, false, fit.GetFontSizeUsedForBestFit() + 1));
    EXPECT_LT(bigger.GetLineCount(), 3u);
}

TEST_F(TextLayoutTest, EmptyTextGivesOneCharacterAndOneLine)
{
    Font* font = Liberation(20);
    NativeTextGenerator g;
    ASSERT_TRUE(Populate(g, *font, u"", 100, 100));
    EXPECT_TRUE(g.GetVertices().empty());
    // Only the end position is left, and a caret still needs it and its line.
    EXPECT_EQ(g.GetCharacterCount(), 1u);
    EXPECT_EQ(g.GetLineCount(), 1u);
    uint32_t error = 0;
    NativeTextGenerator none;
    // With no font there is nothing to lay out: the call fails and gives its reason in the last
    // argument.
    EXPECT_FALSE(none.Populate(nullptr, 0, nullptr, ColorRGBA32(), 0, 1, 1, 0, true, false, 0, 0, 0, 0, false, 0, 1, 1, 0, 0, false, false,
                               error));
    EXPECT_EQ(error, 4u);
}

TEST_F(TextLayoutTest, AdvancesAreFreeTypesAndKerningMovesThePen)
{
    Font* font = Liberation(20);
    auto run = Layout(*font, u"AVA", 1000, 1000);
    const auto& c = run->layout->GetCursorPositions();
    EXPECT_FLOAT_EQ(c[1].x - c[0].x, FreeTypeAdvance('A', 20));
    EXPECT_FLOAT_EQ(c[2].x - c[1].x, FreeTypeAdvance('V', 20));
    // Pairs are kept at the font's own size and scaled to the size in force.
    font->GetImpl().m_Kerning = {{'A', 'V', -1.5f}};
    auto kerned = Layout(*font, u"AVA", 1000, 1000);
    const auto& k = kerned->layout->GetCursorPositions();
    // The kerned pen moves the quad of V, not the cursor of V.
    EXPECT_FLOAT_EQ(kerned->vertices[4].x - run->vertices[4].x, std::floor(-1.5f + 0.5f));
    // The shift stays in the pen, so the cursor after V is a pixel to the left as well. The pair V
    // A is not in the table and adds nothing more.
    EXPECT_FLOAT_EQ(k[2].x - c[2].x, std::floor(-1.5f + 0.5f));
}
} // namespace
