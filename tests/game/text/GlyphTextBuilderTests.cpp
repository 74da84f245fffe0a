// The glyph cache over real fonts: a dynamic font over an installed face
// whose glyph texture really grows and rebuilds, a bitmap font of fixed
// size, the localization service's language and layout events and the UI
// scale of the screen metrics.
#include "tests/game/text/GlyphFixture.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/ThrownException.h"

namespace glyphtest
{
TEST_F(GlyphTest, EqualSettingsShareABuilderAndOtherSettingsGetTheirOwn)
{
    ZE::Font* a = Dynamic("A");
    ZE::Font* b = Dynamic("B");
    Ref<GlyphTextBuilder> shared = GlyphTextBuilder::GetShared(a, 0, false);
    EXPECT_EQ(GlyphTextBuilder::GetShared(a, 0, false), shared);
    struct Other { ZE::Font* font; int32_t mode; bool uiScaled; } others[] = {{b, 0, false}, {a, 1, false}, {a, 0, true}};
    std::vector<GlyphTextBuilder*> seen{shared.Get()};
    for (const Other& o : others)
    {
        Ref<GlyphTextBuilder> made = GlyphTextBuilder::GetShared(o.font, o.mode, o.uiScaled);
        for (GlyphTextBuilder* s : seen)
            EXPECT_NE(made.Get(), s) << o.mode << " " << o.uiScaled;
        seen.push_back(made.Get());
        EXPECT_EQ(GlyphTextBuilder::GetShared(o.font, o.mode, o.uiScaled), made);
    }
    EXPECT_EQ(GlyphTextBuilder::s_hRegistry->get_Count(), 4);
}

TEST_F(GlyphTest, AFallbackFollowsTheLanguageFontUnlessTheModeForbidsIt)
{
    ZE::Font* main = Dynamic("Main");
    ZE::Font* language = Dynamic("Language");
    // A language without a font of its own: the chain ends at once.
    Ref<GlyphTextBuilder> plain = GlyphTextBuilder::GetShared(main, 0, false);
    EXPECT_TRUE(plain->EndsChain());
    Ref<GlyphEntry> own = plain->GetGlyph(20, u'A', true);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(plain->GetGlyph(20, u'A', false), own) << "useFallback reaches the builder itself";

    // A language with its own font (as the service has it after its set-up).
    Ref<Game::Localization> l = Game::Services::GetLocalization();
    l->m_iLanguage = 9;
    l->m_hFont = language;
    Ref<GlyphTextBuilder> chained = GlyphTextBuilder::GetShared(main, 0, true);
    Ref<GlyphTextBuilder> never = GlyphTextBuilder::GetShared(main, 1, true);
    EXPECT_TRUE(never->EndsChain());
    ASSERT_FALSE(chained->EndsChain());
    Ref<GlyphTextBuilder> fallback = chained->GetFallback();
    EXPECT_EQ(fallback->GetFont().Get(), language);
    EXPECT_TRUE(fallback->EndsChain());
    Game::Services::GetScreenMetrics()->SetUiScale(2.0f);
    EXPECT_FLOAT_EQ(chained->GetScaleOf(false), 2.0f);
    EXPECT_FLOAT_EQ(chained->GetScaleOf(true), 1.5f);
    EXPECT_EQ(chained->ScaledSize(21, true), 31);
    EXPECT_EQ(chained->UiScaledSize(21, true), 42) << "the builder's own scale is not applied";
    EXPECT_EQ(plain->UiScaledSize(21, false), 21);
    // The fallback's glyph is the language font's at its scaled size.
    Ref<GlyphEntry> g = chained->GetGlyph(20, u'B', true);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->m_Info.size, 30);
    EXPECT_EQ(Utf8(fallback->GetRequested(20)), "B");
    EXPECT_EQ(Utf8(chained->GetRequested(20)), "<none>");
    // Fallback builders never join the registry.
    for (int32_t i = 0; i < GlyphTextBuilder::s_hRegistry->get_Count(); ++i)
        EXPECT_NE(GlyphTextBuilder::s_hRegistry->get_Item(i), fallback);
}

TEST_F(GlyphTest, GlyphsAreCachedByKeyAndAMissingCharacterIsAskedForEachTime)
{
    ZE::Font* font = Dynamic();
    Ref<GlyphTextBuilder> b = GlyphTextBuilder::GetShared(font, 0, false);
    Ref<GlyphEntry> a = b->GetGlyph(24, u'A', false);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(b->GetGlyph(24, u'A', false), a);
    EXPECT_NE(b->GetGlyph(30, u'A', false), a) << "another size is another key";
    EXPECT_EQ(a->m_Character, u'A');
    EXPECT_GT(a->m_Info.get_maxX(), a->m_Info.get_minX());
    // The quad spans the glyph's box, its corners top-left first.
    ASSERT_NE(a->m_hMesh, nullptr);
    Ref<rt::Array<ZE::Vector3>> v = a->m_hMesh->get_vertices();
    ASSERT_EQ(v->get_Length(), 4);
    EXPECT_EQ((*v)[0], ZE::Vector3(float(a->m_Info.get_minX()), float(a->m_Info.get_maxY()), 0.0f));
    EXPECT_EQ((*v)[2], ZE::Vector3(float(a->m_Info.get_maxX()), float(a->m_Info.get_minY()), 0.0f));

    // The bitmap font holds only 'x'.
    Ref<GlyphTextBuilder> bitmap = GlyphTextBuilder::GetShared(Bitmap(), 0, false);
    EXPECT_NE(bitmap->GetGlyph(32, u'x', false), nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(bitmap->GetGlyph(32, u'y', false), nullptr) << i;
    EXPECT_EQ(Utf8(bitmap->GetRequested(32)), "xyyy");
    EXPECT_EQ(GlyphTextBuilder::MakeKey(24, u'A'), (uint32_t('A') << 16) | 24u);
    int32_t size = 0;
    uint16_t c = 0;
    GlyphTextBuilder::SplitKey(GlyphTextBuilder::MakeKey(0x12345, u'Z'), &size, &c);
    EXPECT_EQ(size, 0x2345);
    EXPECT_EQ(c, u'Z');
    // Prefetch makes only what is not cached, in string order.
    b->Prefetch(rt::NewString("AbA c"), 24, false);
    EXPECT_EQ(Utf8(b->GetRequested(24)), "Ab c");
}

TEST_F(GlyphTest, ABitmapFontScalesItsMetricsToTheAskedSizeAndRounds)
{
    ZE::Font* font = Bitmap();
    ASSERT_FALSE(font->get_dynamic());
    Ref<GlyphTextBuilder> b = GlyphTextBuilder::GetShared(font, 0, false);
    // Stored: advance 19, bearing and minX 3, maxX 17, maxY 25, minY -2.
    struct Case { int32_t size; int32_t advance, bearing, minX, maxX, minY, maxY; } cases[] = {
        {32, 19, 3, 3, 17, -2, 25},
        // 0.75 x each, rounded half to even as the engine's rounding does.
        {24, 14, 2, 2, 13, -2, 19},
        // 0.5 x each.
        {16, 10, 2, 2, 8, -1, 12},
    };
    for (const Case& c : cases)
    {
        Ref<GlyphEntry> g = b->GetGlyph(c.size, u'x', false);
        ASSERT_NE(g, nullptr) << c.size;
        const ZE::CharacterInfo& i = g->m_Info;
        const float f = float(c.size) / 32.0f;
        EXPECT_EQ(i.get_advance(), ZE::Mathf::RoundToInt(19 * f)) << c.size;
        EXPECT_EQ(i.get_advance(), c.advance) << c.size;
        EXPECT_EQ(i.get_minX(), c.minX) << c.size;
        EXPECT_EQ(i.get_maxX(), c.maxX) << c.size;
        EXPECT_EQ(i.get_minY(), c.minY) << c.size;
        EXPECT_EQ(i.get_maxY(), c.maxY) << c.size;
        EXPECT_EQ(i.get_bearing(), c.bearing) << c.size;
    }
}

TEST_F(GlyphTest, ARebuildDuringALayoutChangeRaisesTheEventOnceWithBothBits)
{
    ZE::Font* font = Dynamic();
    Ref<GlyphTextBuilder> b = GlyphTextBuilder::GetShared(font, 0, true);
    b->Prefetch(rt::NewString(Printable().c_str()), 20, false);
    Ref<GlyphEntry> a = b->GetGlyph(20, u'A', false);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(m_Heard.empty()) << "room for the first size: no rebuild";
    const int32_t widthAt1 = a->m_Info.get_maxX() - a->m_Info.get_minX();
    const uint32_t texBefore = Native(font)->GetImpl().m_TexWidth * Native(font)->GetImpl().m_TexHeight;

    // Four times the UI scale: every character again at 80 px, which the
    // texture has no room for.
    Game::Services::GetScreenMetrics()->SetUiScale(4.0f);
    Game::Services::GetLocalization()->RaiseLayoutChanged();
    EXPECT_GT(Native(font)->GetImpl().m_TexWidth * Native(font)->GetImpl().m_TexHeight, texBefore) << "the texture grew and was rebuilt";
    EXPECT_EQ(m_Heard, std::vector<int32_t>{3});
    // The cached entry was refreshed in place at the new size.
    EXPECT_EQ(b->GetGlyph(20, u'A', false), a);
    EXPECT_EQ(a->m_Info.size, 80);
    EXPECT_GT(a->m_Info.get_maxX() - a->m_Info.get_minX(), 3 * widthAt1);
    Ref<rt::Array<ZE::Vector3>> v = a->m_hMesh->get_vertices();
    EXPECT_EQ((*v)[1], ZE::Vector3(float(a->m_Info.get_maxX()), float(a->m_Info.get_maxY()), 0.0f));
}

TEST_F(GlyphTest, ARebuildOutsideAnyChangeRefreshesTheFontsBuildersAndRaisesOne)
{
    ZE::Font* font = Dynamic("Used");
    ZE::Font* unused = Dynamic("Unused");
    Ref<GlyphTextBuilder> b = GlyphTextBuilder::GetShared(font, 0, false);
    b->Prefetch(rt::NewString(Printable().c_str()), 20, false);
    ASSERT_TRUE(m_Heard.empty());
    // A font no builder uses: nothing to refresh, nothing raised.
    unused->RequestCharactersInTexture(rt::NewString(Printable().c_str()), 90);
    EXPECT_TRUE(m_Heard.empty());
    // Another text of the font asking for a size that needs a larger
    // texture.
    font->RequestCharactersInTexture(rt::NewString(Printable().c_str()), 90);
    EXPECT_EQ(m_Heard, std::vector<int32_t>{1});
    // Every glyph still answers from its refreshed record, one entry each
    // (the table grew past its first 64 slots on the way).
    EXPECT_EQ(b->GetGlyphCount(), int32_t(Printable().size()));
    for (char c : Printable())
    {
        Ref<GlyphEntry> g = b->GetGlyph(20, uint16_t(c), false);
        ASSERT_NE(g, nullptr) << c;
        ZE::CharacterInfo now;
        ASSERT_TRUE(font->GetCharacterInfo(uint16_t(c), &now, 20));
        EXPECT_EQ(g->m_Info.uv, now.uv) << c;
    }
}

TEST_F(GlyphTest, DuringALanguageChangeRebuildsWaitForItsLastNotification)
{
    ZE::Font* font = Dynamic();
    Ref<GlyphTextBuilder> b = GlyphTextBuilder::GetShared(font, 0, false);
    Ref<GlyphEntry> old = b->GetGlyph(20, u'A', false);
    ASSERT_NE(old, nullptr);
    ASSERT_NE(old->m_hMesh, nullptr);
    Ref<Game::Localization> l = Game::Services::GetLocalization();
    // The texts rebuild in the service's middle notification.
    Ref<Game::LanguageChangedHandler> texts = Game::LanguageChangedHandler::Bind<&RebuildTexts>();
    l->add_OnLanguageChangedB(texts);
    g_Rebuilding = b.Get();
    l->SetLanguage(1, false);
    l->remove_OnLanguageChangedB(texts);
    // 4 at the first notification; the rebuilds of the texts' requests
    // collected and raised once by the last.
    EXPECT_EQ(m_Heard, (std::vector<int32_t>{4, 1}));
    EXPECT_EQ(old->m_hMesh, nullptr) << "the old glyphs were destroyed";
    EXPECT_EQ(Utf8(b->GetRequested(20)), "<none>");
    Ref<GlyphEntry> fresh = b->GetGlyph(20, u'A', false);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, old);
}

TEST_F(GlyphTest, AHandlerOfAnotherTypeIsRefused)
{
    Ref<ZE::Font::RebuiltHandler> wrong = ZE::Font::RebuiltHandler::Bind<&GlyphTextBuilder::OnFontTextureRebuilt>();
    const auto addWrong = [&] {
        GlyphTextBuilder::add_FontsChanged(Ref<Game::FontsChangedHandler>(reinterpret_cast<Game::FontsChangedHandler*>(wrong.Get())));
    };
    // Combined with a handler of the event's own type, or alone.
    EXPECT_EQ(apitest::Thrown(addWrong), "ArgumentException");
    EXPECT_EQ(GlyphTextBuilder::s_FontsChanged, m_Handler.Get()) << "the event keeps its one handler";
    GlyphTextBuilder::remove_FontsChanged(m_Handler);
    EXPECT_EQ(apitest::Thrown(addWrong), "InvalidCastException");
    EXPECT_EQ(GlyphTextBuilder::s_FontsChanged, nullptr);
    GlyphTextBuilder::add_FontsChanged(m_Handler);
}
}  // namespace glyphtest
