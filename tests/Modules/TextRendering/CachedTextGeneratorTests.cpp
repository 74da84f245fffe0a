// The shared cache of laid-out texts: reuse and ageing by frame, anchor 9,
// static font overrides, cursor queries, widths, and drawing first through
// the dynamic buffer, then through the generator's own buffers.
#include "Modules/TextRendering/Public/TextRendering.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"
#include "tests/Modules/TextRendering/FontTestSupport.h"

#include <algorithm>

namespace
{
using namespace fonttest;
using namespace TextRendering;

class CachedTextGeneratorTest : public FontTest
{
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        TextRenderingModuleStart();
    }
    void TearDown() override
    {
        TextRenderingModuleEnd();
        FontTest::TearDown();
    }
    Font* Liberation(int size) { return NewDynamicFont(ReadFileBytes(kLiberationSansPath), {"Liberation Sans"}, size, "Cached"); }
    static CachedTextGenerator& Get(FontImpl* font, const std::u16string& text, int32_t anchor = 0, int32_t alignment = 0, int32_t size = 0,
                                    int32_t style = 0)
    {
        return GetCachedTextGenerator(reinterpret_cast<const uint16_t*>(text.data()), text.size(), font, anchor, alignment, true, false,
                                      ColorRGBA32(255, 255, 255, 255), size, 0, 4, 1, 1, style, 5);
    }
};

TEST_F(CachedTextGeneratorTest, ReusedAcrossFramesAndDroppedAfterFramesToKeep)
{
    Font* font = Liberation(20);
    CachedTextGenerator& first = Get(&font->GetImpl(), u"Score");
    TestFrameCounter() = 2;
    EXPECT_EQ(&Get(&font->GetImpl(), u"Score"), &first);
    EXPECT_EQ(GetCachedTextGeneratorCount(), 1u);
    EXPECT_NE(&Get(&font->GetImpl(), u"Scorf"), &first);
    EXPECT_EQ(GetCachedTextGeneratorCount(), 2u);
    // Anchor 9 matches whatever anchor and alignment were cached.
    CachedTextGenerator& centred = Get(&font->GetImpl(), u"Lives", 4, 1);
    EXPECT_EQ(&Get(&font->GetImpl(), u"Lives", 9, 2), &centred);
    EXPECT_EQ(GetCachedTextGeneratorCount(), 3u);
    // Last used in frame 2: kept through frame 7, gone in frame 8.
    for (int32_t frame = 3; frame <= 7; ++frame)
    {
        TestFrameCounter() = frame;
        TextRenderingHook()();
        EXPECT_EQ(GetCachedTextGeneratorCount(), 3u) << frame;
    }
    TestFrameCounter() = 8;
    TextRenderingHook()();
    EXPECT_EQ(GetCachedTextGeneratorCount(), 0u);
}

// A Single or first-scene load raises the integrated-scene event once its
// objects are in; the module empties the cache there, so no layout of the
// old world's fonts outlives it.
TEST_F(CachedTextGeneratorTest, AnIntegratedSceneLoadEmptiesTheCache)
{
    Font* font = Liberation(20);
    Get(&font->GetImpl(), u"Score");
    Get(&font->GetImpl(), u"Lives");
    ASSERT_EQ(GetCachedTextGeneratorCount(), 2u);
    GetEngineCallbackRegistry().levelWasLoaded.Invoke();
    EXPECT_EQ(GetCachedTextGeneratorCount(), 0u);
}

TEST_F(CachedTextGeneratorTest, StaticFontOverridesWarnAndAreDropped)
{
    Font* font = NewFont("Bitmap");
    font->m_FontSize = 10;
    CharacterInfo c;
    c.index = 'x';
    c.advance = 6;
    c.vert = {0, 8, 6, -8};
    font->GetImpl().m_CharacterRects.push_back(c);
    font->AwakeFromLoad(0);
    CachedTextGenerator& g = Get(&font->GetImpl(), u"xx", 0, 0, 30, kFontStyleBold);
    EXPECT_TRUE(m_Log.Has("Font size and style overrides are only supported for dynamic fonts."));
    EXPECT_EQ(g.size, 0);
    EXPECT_EQ(g.style, 0);
    EXPECT_EQ(g.vertices.size(), 8u);
    EXPECT_FLOAT_EQ(g.textRect.width, 12.0f);
}

TEST_F(CachedTextGeneratorTest, CursorQueriesFindCharactersAndLines)
{
    Font* font = Liberation(20);
    CachedTextGenerator& g = Get(&font->GetImpl(), u"ab\ncd");
    const Rectf rect{0, 0, 500, 500};
    const TextPoint c = g.GetCursorPosition(rect, 3);
    EXPECT_FLOAT_EQ(c.x, 0.0f);
    EXPECT_GT(c.y, g.GetCursorPosition(rect, 0).y);
    EXPECT_FLOAT_EQ(g.GetCursorPosition(rect, -4).x, g.GetCursorPosition(rect, 0).x);
    // Left of the first character of the second line: that character.
    EXPECT_EQ(g.GetCursorIndex(rect, TextPoint{-20, c.y + 2}), 3);
    // Below the last line: the last index.
    EXPECT_EQ(g.GetCursorIndex(rect, TextPoint{1000, c.y + 500}), 5);
    // On the first line past its middle: after "a".
    const TextPoint b = g.GetCursorPosition(rect, 1);
    EXPECT_EQ(g.GetCursorIndex(rect, TextPoint{b.x + 1, b.y + 2}), 1);

    const std::u16string text = u"abc";
    const float a = font->GetImpl().GetCharacterAdvance('a', 20, 0, nullptr, 1.0f);
    EXPECT_EQ(GetCharacterIndexForWidth(&font->GetImpl(), reinterpret_cast<const uint16_t*>(text.data()), 3, 20, 0, 1000), 3);
    EXPECT_EQ(GetCharacterIndexForWidth(&font->GetImpl(), reinterpret_cast<const uint16_t*>(text.data()), 3, 20, 0, a + 1), 1);
}

TEST_F(CachedTextGeneratorTest, FirstDrawIsDynamicLaterDrawsUseOwnBuffers)
{
    Font* font = Liberation(20);
    CachedTextGenerator& g = Get(&font->GetImpl(), u"Hi");
    const unsigned long long createBuffers = m_Device.GetCallCount(70);
    m_Device.drawnStreams.clear();
    g.Draw(m_Device, 0xFFFFFFFFu, 0);
    EXPECT_TRUE(g.drawnOnce);
    EXPECT_EQ(g.vertexBuffer, nullptr);
    g.Draw(m_Device, 0xFFFFFFFFu, 0);
    ASSERT_NE(g.vertexBuffer, nullptr);
    EXPECT_NE(g.indexBuffer, nullptr);
    EXPECT_EQ(m_Device.GetCallCount(70), createBuffers + 2);
    ASSERT_FALSE(m_Device.drawnStreams.empty());
    EXPECT_EQ(m_Device.drawnStreams.back(), g.vertexBuffer);
    EXPECT_EQ(std::count(m_Device.drawnStreams.begin(), m_Device.drawnStreams.end(), g.vertexBuffer), 1);
    // A material without quads draws nothing.
    const size_t draws = m_Device.drawnStreams.size();
    g.Draw(m_Device, 0xFFFFFFFFu, 3);
    EXPECT_EQ(m_Device.drawnStreams.size(), draws);
    FlushCachedTextGenerators();
    EXPECT_EQ(GetCachedTextGeneratorCount(), 0u);
}
} // namespace
