// Texts over real fonts (a dynamic face through the engine's generator, a
// fixed-size font) on real canvases: font settings records, what setters
// dirty, pixels per unit, the rebuild tracker's subscription and notices,
// the generator's quads in the vertex helper; and the mesh effects on
// vertex streams.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Runtime/Graphics/Texture2D.h"
#include "tests/ui/GraphicTestFixture.h"
#include "tests/ui/TestFonts.h"
#include "ui/Core/MeshEffects.h"
#include "ui/Core/Text.h"

namespace uitest
{
namespace
{
// The dirty callbacks are bound as template arguments, so they can't capture state and report
// through these file-level counters. Both keep counting until a test sets them back to zero.
int g_LayoutDirt = 0;
int g_VertexDirt = 0;
void CountLayoutDirt() { ++g_LayoutDirt; }
void CountVertexDirt() { ++g_VertexDirt; }

// Adds ownership of native fonts and glyph textures to the graphic fixture, so that tests can make
// texts over a real font without cleaning up themselves.
class UITexts : public UIGraphics
{
protected:
    void TearDown() override
    {
        // The base teardown comes first, so the fonts still exist while it runs.
        UIGraphics::TearDown();
        // Backwards, because MakeTestFont records the glyph texture before the font that refers to
        // it: each font goes before its texture. The decrement inside the condition keeps the
        // unsigned index from wrapping, and an empty list runs no pass.
        for (size_t i = m_Native.size(); i-- > 0;)
            DestroySingleObject(m_Native[i]);
        m_Native.clear();
    }
    Ref<ZE::Font> MakeFont(bool dynamic, int size) { return MakeTestFont(dynamic, size, m_Native); }
    // Builds a 160 x 40 text under the parent. The component is live as soon as it is added, so
    // setting the font already registers it with the rebuild tracker, before any frame. Pass `out`
    // to get the game object as well.
    Text* MakeText(GameObject* parent, Ref<ZE::Font> font, const char* text, GameObject** out = nullptr)
    {
        GameObject* go = Make("Text", parent, {"CanvasRenderer"});
        RectOf(go)->set_sizeDelta(ZE::Vector2(160, 40));
        auto* t = Managed<Text>(AddScript(*go, rt::ClassOf<Text>()));
        t->set_font(font);
        t->set_text(rt::NewString(text));
        if (out != nullptr)
            *out = go;
        return t;
    }
    // Raw pointers owned by the fixture, in creation order; TearDown relies on that order.
    std::vector<::Object*> m_Native;
};

TEST_F(UITexts, FontSettingsLoadWithinTheirSizeRangesAndPlainRecordsAreZero)
{
    // The first three values are stored as they stand, the last three are expected after loading.
    struct Case
    {
        int size, min, max;
        int size2, min2, max2;
    };
    // The size is brought into 0 to 300 first, then the minimum into 0 to size and the maximum
    // into size to 300. For 500/600/20 the size becomes 300, which pulls the minimum down to 300
    // and lifts the maximum to 300. For -5/3/400 the size becomes 0, so the minimum falls to 0 and
    // the maximum stops at 300.
    for (const Case& c : {Case{500, 600, 20, 300, 300, 300}, Case{-5, 3, 400, 0, 0, 300}, Case{14, 10, 40, 14, 10, 40}, Case{20, -1, 10, 20, 0, 20}})
    {
        Ref<FontSettings> s = rt::New<FontSettings>();
        s->m_FontSize = c.size;
        s->m_MinSize = c.min;
        s->m_MaxSize = c.max;
        s->OnAfterDeserialize();
        EXPECT_EQ(s->m_FontSize, c.size2) << c.size << " " << c.min << " " << c.max;
        EXPECT_EQ(s->m_MinSize, c.min2);
        EXPECT_EQ(s->m_MaxSize, c.max2);
    }
    // A plainly constructed record is all zero; the usable values come from get_defaultFontData,
    // not from the constructor.
    Ref<FontSettings> plain = rt::New<FontSettings>();
    EXPECT_EQ(plain->m_FontSize, 0);
    EXPECT_FALSE(plain->m_RichText);
    Ref<FontSettings> defaults = FontSettings::get_defaultFontData();
    EXPECT_EQ(defaults->m_FontSize, 14);
    EXPECT_TRUE(defaults->m_RichText);
    // Callers may change the record they receive without altering the defaults another text gets.
    EXPECT_NE(defaults.Get(), FontSettings::get_defaultFontData().Get()) << "a new record every call";
}

TEST_F(UITexts, FontSettingsAccessorsStoreValuesAsGiven)
{
    Ref<FontSettings> s = FontSettings::get_defaultFontData();
    EXPECT_EQ(s->get_fontSize(), 14);
    EXPECT_EQ(s->get_minSize(), 10);
    EXPECT_EQ(s->get_maxSize(), 40);
    EXPECT_TRUE(s->get_richText());
    EXPECT_FLOAT_EQ(s->get_lineSpacing(), 1.0f);
    // Out-of-range sizes are kept until the record is loaded.
    s->set_fontSize(500);
    s->set_minSize(600);
    s->set_maxSize(-3);
    s->set_fontStyle(ZeruzEngine::FontStyle::BoldAndItalic);
    s->set_bestFit(true);
    s->set_alignment(ZeruzEngine::TextAnchor::LowerRight);
    s->set_alignByGeometry(true);
    s->set_richText(false);
    s->set_horizontalOverflow(1);
    s->set_verticalOverflow(1);
    s->set_lineSpacing(-0.5f);
    EXPECT_EQ(s->get_fontSize(), 500);
    EXPECT_EQ(s->get_minSize(), 600);
    EXPECT_EQ(s->get_maxSize(), -3);
    EXPECT_EQ(s->get_fontStyle(), ZeruzEngine::FontStyle::BoldAndItalic);
    EXPECT_TRUE(s->get_bestFit());
    EXPECT_EQ(s->get_alignment(), ZeruzEngine::TextAnchor::LowerRight);
    EXPECT_TRUE(s->get_alignByGeometry());
    EXPECT_FALSE(s->get_richText());
    EXPECT_EQ(s->get_horizontalOverflow(), 1);
    EXPECT_EQ(s->get_verticalOverflow(), 1);
    EXPECT_FLOAT_EQ(s->get_lineSpacing(), -0.5f);
    EXPECT_TRUE(s->get_font().IsNull());
    // Loading is the step that applies the ranges: 500 becomes 300, the minimum 600 is cut to that
    // size, and the maximum -3 is raised to it.
    s->OnAfterDeserialize();
    EXPECT_EQ(s->get_fontSize(), 300);
    EXPECT_EQ(s->get_minSize(), 300);
    EXPECT_EQ(s->get_maxSize(), 300);
}

TEST_F(UITexts, ALoadedTextsFontSettingsAreBroughtIntoTheirSizeRanges)
{
    GameObject* canvas = MakeCanvas();
    Text* text = MakeText(canvas, MakeFont(true, 16), "loaded");
    struct Stored
    {
        int size, min, max;
        int size2, min2, max2;
    };
    for (const Stored& c : {Stored{500, 600, 20, 300, 300, 300}, Stored{14, 10, 40, 14, 10, 40}, Stored{-3, -1, 2, 0, 0, 2}})
    {
        // Writing the fields directly puts out-of-range values in the record just as stored data
        // could, with no setter in between.
        FontSettings* s = text->m_FontSettings.Get();
        s->m_FontSize = c.size;
        s->m_MinSize = c.min;
        s->m_MaxSize = c.max;
        s->m_LineSpacing = 1.5f;
        ReloadSerializedFields(text);
        // Fetched again because the reload may put another record in place of the one written
        // above.
        s = text->m_FontSettings.Get();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->m_FontSize, c.size2) << c.size << " " << c.min << " " << c.max;
        EXPECT_EQ(s->m_MinSize, c.min2);
        EXPECT_EQ(s->m_MaxSize, c.max2);
        // The spacing has no part in the size ranges, so it shows that the reload carried the
        // stored values through rather than falling back to defaults.
        EXPECT_EQ(s->m_LineSpacing, 1.5f);
    }
    EXPECT_EQ(rt::ToUtf8(text->get_text().Get()), "loaded");
}

TEST_F(UITexts, SettersDirtyTheVerticesAndTheLayoutOnlyWhenTheValueChanges)
{
    GameObject* canvas = MakeCanvas();
    Text* text = MakeText(canvas, MakeFont(true, 16), "");
    // Lets the dirt from creating the text be rebuilt before the listeners are attached, so the
    // counts start from a settled text.
    Frame();
    text->AddLayoutDirtyListener(DirtyCallback::Bind<&CountLayoutDirt>());
    text->AddVerticesDirtyListener(DirtyCallback::Bind<&CountVertexDirt>());
    struct Case
    {
        const char* name;
        std::function<void()> change;
        int vertices, layout;
    };
    // The cases share one text and depend on their order: "the same character" needs the "A" set
    // before it, and "the same font size" needs the 20. Clearing a non-empty text dirties its
    // vertices but not its layout, unlike a change to another non-empty string.
    const Case cases[] = {
        {"null on an empty text", [&] { text->set_text(nullptr); }, 0, 0},
        {"one character", [&] { text->set_text(rt::NewString("A")); }, 1, 1},
        {"the same character", [&] { text->set_text(rt::NewString("A")); }, 0, 0},
        {"null on one character", [&] { text->set_text(nullptr); }, 1, 0},
        {"align by geometry", [&] { text->set_alignByGeometry(true); }, 1, 0},
        {"font size", [&] { text->set_fontSize(20); }, 1, 1},
        {"the same font size", [&] { text->set_fontSize(20); }, 0, 0},
        {"line spacing", [&] { text->set_lineSpacing(1.5f); }, 1, 1},
    };
    for (const Case& c : cases)
    {
        // Each case is counted on its own; without the reset the expected numbers would be running
        // totals.
        g_LayoutDirt = g_VertexDirt = 0;
        c.change();
        EXPECT_EQ(g_VertexDirt, c.vertices) << c.name;
        EXPECT_EQ(g_LayoutDirt, c.layout) << c.name;
    }
    EXPECT_EQ(rt::ToUtf8(text->get_text().Get()), "");
}

TEST_F(UITexts, PixelsPerUnitComesFromAFixedFontsSizeOrTheCanvasScale)
{
    GameObject* canvasGo = MakeCanvas();
    Text* fixed = MakeText(canvasGo, MakeFont(false, 32), "x");
    fixed->set_fontSize(16);
    // A font without a dynamic face has glyphs of one size, so the ratio is the font's size over
    // the text's: 32 / 16 = 2.
    EXPECT_EQ(fixed->get_pixelsPerUnit(), 2.0f);
    fixed->set_fontSize(0);
    // A text size of 0 can't be a divisor, so the ratio falls back to 1.
    EXPECT_EQ(fixed->get_pixelsPerUnit(), 1.0f);
    Text* dynamic = MakeText(canvasGo, MakeFont(true, 16), "x");
    CanvasOf(canvasGo)->set_scaleFactor(1.5f);
    // A dynamic font takes the canvas scale, whatever its own size is.
    EXPECT_EQ(dynamic->get_pixelsPerUnit(), 1.5f);
    GameObject* loose = Make("Loose", nullptr, {"CanvasRenderer"});
    auto* alone = Managed<Text>(AddScript(*loose, rt::ClassOf<Text>()));
    EXPECT_EQ(alone->get_pixelsPerUnit(), 1.0f) << "no canvas";
    EXPECT_EQ(Text::AnchorPivot(TextAnchor::LowerRight).x, 1.0f);
    // An integer cast beyond the anchor names used here still yields a pivot, with y at 0, rather
    // than failing.
    EXPECT_EQ(Text::AnchorPivot(static_cast<TextAnchor>(12)).y, 0.0f);
}

TEST_F(UITexts, TextsOfOneFontSubscribeOnceAndANoticeRebuildsAtOnceOnlyInsideThePhases)
{
    GameObject* canvas = MakeCanvas();
    Ref<ZE::Font> font = MakeFont(true, 16);
    // The subscription is shared state, so the test first makes sure that no text from elsewhere
    // holds it.
    ASSERT_FALSE(FontRebuildTracker::Subscribed());
    Text* a = MakeText(canvas, font, "Abc");
    Text* b = MakeText(canvas, font, "Def");
    EXPECT_TRUE(FontRebuildTracker::Subscribed());
    EXPECT_EQ(FontRebuildTracker::FontCount(), 1);
    // Tracking a text a second time must not add it twice: a leftover entry would keep the font
    // counted after the single removal on disabling, and the final zero count would fail.
    FontRebuildTracker::TrackText(a);
    Frame();
    ASSERT_TRUE(a->get_generator()->m_HasGenerated);

    // Outside the phases: everything dirty, the generator invalidated.
    ZE::Font::InvokeTextureRebuilt_Internal(font);
    EXPECT_FALSE(a->get_generator()->m_HasGenerated);
    EXPECT_TRUE(a->m_VerticesDirty);
    // Checked on the other text, since one notice has to reach every text tracked under the font.
    EXPECT_TRUE(b->m_MaterialDirty);
    // Clears the dirt left by the first notice, so that what the probe sees below comes from the
    // second.
    Frame();

    // Inside the graphic phase: regenerated at once.
    Ref<RebuildProbe> probe = MakeProbe("Notice");
    bool regenerated = false;
    // The probe stands in for a graphic being rebuilt. Sending the notice from its callback is
    // what places it inside the registry's graphic phase.
    Probes()[0].during = [&](RebuildPhase p) {
        if (p != RebuildPhase::BeforeRender)
            return;
        ZE::Font::InvokeTextureRebuilt_Internal(font);
        // Sampled inside the callback. After RunRebuild returns, a text that had merely been
        // queued could look regenerated too.
        regenerated = a->get_generator()->m_HasGenerated && !a->m_VerticesDirty;
    };
    CanvasRebuildRegistry::QueueForGraphicRebuild(probe.Get());
    Registry()->RunRebuild();
    EXPECT_TRUE(regenerated);

    // Disabling a text ends its tracking; the subscription lasts until the last tracked text is
    // gone.
    a->set_enabled(false);
    EXPECT_TRUE(FontRebuildTracker::Subscribed()) << "b still tracked";
    b->set_enabled(false);
    EXPECT_FALSE(FontRebuildTracker::Subscribed());
    EXPECT_EQ(FontRebuildTracker::FontCount(), 0);
}

TEST_F(UITexts, TheGeneratorsQuadsReachTheHelperInUnitsAndAShortLastGroupIsDropped)
{
    GameObject* canvasGo = MakeCanvas();
    Text* text = MakeText(canvasGo, MakeFont(true, 16), "Hi");
    Frame();
    // The shared helper keeps the mesh built last, and this text is the one graphic on the canvas,
    // so these are its vertices: two glyphs of four each.
    const int32_t drawn = Graphic::SharedVertexHelper()->get_vertexCount();
    Ref<TextGenerator> generator = text->get_generator();
    EXPECT_EQ(drawn, generator->get_verts()->get_Count()) << "two glyph quads";
    EXPECT_EQ(drawn, 8);

    // The generator's last result stands when text and settings are equal:
    // nine vertices of pixels on a canvas of scale 2 give two quads in units.
    CanvasOf(canvasGo)->set_scaleFactor(2);
    const ZE::Rect r = text->get_rectTransform()->get_rect();
    generator->m_LastString = text->get_text();
    // Made after the scale change, so that they equal the settings OnPopulateMesh will ask with. A
    // difference would make the generator run again and overwrite the vertices placed by hand
    // below.
    generator->m_LastSettings = text->MakeGenerationSettings(r.get_size());
    generator->m_HasGenerated = true;
    generator->m_LastValid = ZE::TextGenerationError::None;
    generator->m_Verts->Clear();
    for (int i = 0; i < 9; ++i)
    {
        UIVertex v = UIVertex::simpleVert;
        v.position = ZE::Vector3(10.0f * i, 4, 2);
        generator->m_Verts->Add(v);
    }
    // Marks the list as already fetched, so that it is handed out as filled here.
    generator->m_CachedVerts = true;
    text->OnPopulateMesh(Ref<VertexHelper>(Graphic::SharedVertexHelper()));
    VertexHelper* helper = Graphic::SharedVertexHelper();
    // Nine vertices hold two full groups of four, and the ninth is dropped; each quad takes six
    // indices, giving 12.
    EXPECT_EQ(helper->get_vertexCount(), 8);
    EXPECT_EQ(helper->get_currentIndexCount(), 12);
    UIVertex last;
    helper->ReadVertex(&last, 7);
    // Vertex 7 was placed at (70, 4, 2) pixels; divided by the scale of 2 it lands at (35, 2, 1).
    EXPECT_EQ(last.position.x, 35.0f);
    EXPECT_EQ(last.position.y, 2.0f);
    EXPECT_EQ(last.position.z, 1.0f);

    // An empty result must also clear the helper, or the eight vertices of the previous call would
    // still be drawn.
    generator->m_Verts->Clear();
    text->OnPopulateMesh(Ref<VertexHelper>(helper));
    EXPECT_EQ(helper->get_vertexCount(), 0);
    EXPECT_FALSE(text->m_IgnoreFontRebuild) << "notices are taken again";
}

// --- mesh effects ---------------------------------------------------------------------------------------

TEST_F(UITexts, ShadowsAndOutlinesCopyTheStreamBehindItsSourceAndPositionsReachUV1)
{
    GameObject* canvas = MakeCanvas();
    GameObject* go = nullptr;
    QuadGraphic* quad = MakeQuad("Quad", canvas, 40, 20, 0, 0, &go);
    quad->set_color(ZE::Color(1, 1, 1, 100.0f / 255.0f));
    auto* shadow = Managed<Shadow>(AddScript(*go, rt::ClassOf<Shadow>()));
    Frame();

    shadow->set_shadowOffset(ZE::Vector2(1000, -1000));
    // Each axis of the offset is limited to the range from -600 to 600.
    EXPECT_EQ(shadow->get_shadowOffset().x, 600.0f);
    EXPECT_EQ(shadow->get_shadowOffset().y, -600.0f);
    // Empties the rebuild queue, so that the zero count below speaks for the next setter alone.
    Frame();
    shadow->set_shadowOffset(ZE::Vector2(600.000001f, -600));
    EXPECT_EQ(Registry()->m_GraphicQueue->get_Count(), 0) << "an approximately equal offset dirties nothing";

    shadow->set_shadowOffset(ZE::Vector2(3, -2));
    shadow->set_shadowColor(ZE::Color(1.5f, -0.2f, 0, 128.0f / 255.0f));
    Registry()->RunRebuild();
    Ref<List<UIVertex>> stream = rt::New<List<UIVertex>>();
    Graphic::SharedVertexHelper()->GetTriangleStream(stream);
    // Six vertices for the quad's two triangles, twice: the shadow at 0 to 5 and the source at 6
    // to 11. What comes first is drawn first, which puts the shadow behind.
    ASSERT_EQ(stream->get_Count(), 12);
    // Colour channels are limited before becoming bytes: 1.5 gives 255 and -0.2 gives 0.
    EXPECT_EQ(stream->get_Item(0).color.r, 255);
    EXPECT_EQ(stream->get_Item(0).color.g, 0);
    EXPECT_EQ(stream->get_Item(0).color.a, 50) << "128 x 100 / 255";
    EXPECT_EQ(stream->get_Item(0).position.x, stream->get_Item(6).position.x + 3);
    EXPECT_EQ(stream->get_Item(0).position.y, stream->get_Item(6).position.y - 2);
    EXPECT_EQ(stream->get_Item(6).color.a, 100) << "the source follows unchanged";
    shadow->set_multiplyAlpha(false);
    Registry()->RunRebuild();
    Graphic::SharedVertexHelper()->GetTriangleStream(stream);
    // Without multiplying, the shadow's own alpha of 128 stands and the source's 100 is ignored.
    EXPECT_EQ(stream->get_Item(0).color.a, 128);

    // A pass raises the capacity once, to what it needs, not by doubling.
    Ref<List<UIVertex>> part = rt::New<List<UIVertex>>(6);
    for (int i = 0; i < 6; ++i)
        part->Add(UIVertex::simpleVert);
    // Copies the three vertices from 0 up to 3 into a full list of six. Nine are needed, and
    // doubling would have left room for 12.
    shadow->AppendShadowPass(part.Get(), ZE::Color32(0, 0, 0, 255), 0, 3, 1, 1);
    EXPECT_EQ(part->get_Count(), 9);
    EXPECT_EQ(part->get_Capacity(), 9);

    // Leaves the outline as the one active effect; otherwise the shadow's copies would add to the
    // counts below.
    shadow->set_enabled(false);
    auto* outline = Managed<Outline>(AddScript(*go, rt::ClassOf<Outline>()));
    outline->set_shadowOffset(ZE::Vector2(2, 1));
    // The outline's pooled list, emptied of its storage, ends with room for
    // exactly the four copies and the source.
    Ref<List<UIVertex>> pooled = SharedListPool<UIVertex>::Get();
    // With no storage to begin with, the capacity read back afterwards is what the outline itself
    // reserved: 6 x (4 + 1) = 30. The list is released before the rebuild so the outline can take
    // it from the pool, then fetched again to be inspected.
    pooled->_items = rt::NewArray<UIVertex>(0);
    SharedListPool<UIVertex>::Release(pooled);
    Registry()->RunRebuild();
    pooled = SharedListPool<UIVertex>::Get();
    EXPECT_EQ(pooled->get_Capacity(), 30);
    SharedListPool<UIVertex>::Release(pooled);
    Graphic::SharedVertexHelper()->GetTriangleStream(stream);
    ASSERT_EQ(stream->get_Item(0).position.x, stream->get_Item(24).position.x + 2) << "pass 1";
    EXPECT_EQ(stream->get_Count(), 30);
    // One pass for each sign combination of the offset (2, 1), in stream order. Pass n starts at
    // vertex 6n, and the untouched source follows at 24.
    const float offsets[4][2] = {{2, 1}, {2, -1}, {-2, 1}, {-2, -1}};
    for (int pass = 0; pass < 4; ++pass)
    {
        EXPECT_EQ(stream->get_Item(pass * 6).position.x, stream->get_Item(24).position.x + offsets[pass][0]) << pass;
        EXPECT_EQ(stream->get_Item(pass * 6).position.y, stream->get_Item(24).position.y + offsets[pass][1]) << pass;
    }
    EXPECT_EQ(stream->get_Item(29).color.a, 100);

    Ref<VertexHelper> helper = rt::New<VertexHelper>();
    UIVertex v = UIVertex::simpleVert;
    v.position = ZE::Vector3(10, -5, 3);
    v.uv0 = ZE::Vector2(0.25f, 0.5f);
    helper->AddVertex(v);
    auto* uv1 = Managed<PositionAsUV1>(AddScript(*go, rt::ClassOf<PositionAsUV1>()));
    // Called directly on a separate helper, so no rebuild or other effect takes part. The
    // position's x and y go to uv1, while uv0 and the position itself must come through unchanged.
    uv1->ModifyMesh(helper);
    UIVertex out;
    helper->ReadVertex(&out, 0);
    EXPECT_EQ(out.uv1.x, 10.0f);
    EXPECT_EQ(out.uv1.y, -5.0f);
    EXPECT_EQ(out.uv0.x, 0.25f);
    EXPECT_EQ(out.position.z, 3.0f);
    helper->Dispose();
}
}  // namespace
}  // namespace uitest
