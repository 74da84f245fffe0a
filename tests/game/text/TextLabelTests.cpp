// Level captions over a real dynamic font: the glyph draw items and their
// material pools, the caption layout from the glyph metrics, the reveal
// window and the per-glyph fade and slide computed from the level time.
#include <cmath>

#include "game/levelobjects/LevelEvent.h"
#include "game/scoring/ShaderPropertyIds.h"
#include "game/services/ObjectFactory.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "game/services/TextLabel.h"
#include "game/text/GlyphDrawItem.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Matrix4x4.h"
#include "tests/game/text/GlyphFixture.h"

namespace glyphtest
{
using Game::GlyphDrawItem;
using Game::GlyphMaterialPool;
using Game::TextLabel;
using Game::TextLabelSet;
using Game::TextLabelStyle;

// Labels take their font and material from statics of TextLabel, so both have to be set before
// Make is called. The fixture sets them for each test and clears them before the base tears down.
class CaptionTest : public GlyphTest
{
protected:
    void SetUp() override
    {
        GlyphTest::SetUp();
        GlyphMaterialPool::ResetClassState();
        TextLabel::s_hFont = Dynamic();
        TextLabel::s_hMaterial = NewMaterial();
    }
    void TearDown() override
    {
        TextLabel::s_hFont = nullptr;
        TextLabel::s_hMaterial = nullptr;
        GlyphMaterialPool::ResetClassState();
        GlyphTest::TearDown();
    }
    // The start and end are frames at 60 a second, so 60 and 300 give a window from 1 s to 5 s.
    // Horizontal alignment 1 centres each line and 2 puts its right edge at 0; vertical alignment
    // 1 is the middle.
    Ref<TextLabel> Make(const char* text, int32_t start, int32_t end, int32_t hAlign = 1, int32_t vAlign = 0)
    {
        Ref<TextLabelStyle> style = rt::New<TextLabelStyle>();
        style->m_iHorizontalAlign = hAlign;
        style->m_iVerticalAlign = vAlign;
        Ref<TextLabel> label = rt::New<TextLabel>(nullptr, style, rt::NewString("caption"));
        label->SetText(rt::NewString(text), start, end);
        return label;
    }
    // Metrics come from the label's own builder at size 56, the line height used in the checks
    // below, so expected positions follow the font and are not fixed numbers.
    ZE::CharacterInfo Info(Ref<TextLabel> label, char16_t c) { return label->m_hBuilder->GetGlyph(56, c, true)->m_Info; }
    // Reads back what the glyph's material was last given. The glyph must still hold its material,
    // which a release takes away.
    static float Alpha(Game::GlyphQuad* g) { return g->m_hMaterial->GetFloatImpl(Game::ShaderPropertyIds::Get(4)); }
};

TEST_F(CaptionTest, PoolsAreOnePerMaterialAndAModeOnePoolServesBothSidesItself)
{
    ZE::Material* m = NewMaterial();
    Ref<GlyphMaterialPool> pool = GlyphMaterialPool::Get(m, 1);
    // The mode of the first request sticks: asking for the same material with mode 0 returns the
    // pool made with mode 1.
    EXPECT_EQ(GlyphMaterialPool::Get(m, 0), pool) << "the mode is not compared";
    EXPECT_EQ(pool->GetVariant(), pool);
    ASSERT_EQ(pool->FreeCount(), GlyphMaterialPool::kCapacity);
    // The pool is its own variant, so the fallback and the normal item both come out of one free
    // list and leave it two short.
    Ref<GlyphDrawItem> a = pool->Acquire(true);
    Ref<GlyphDrawItem> b = pool->Acquire(false);
    EXPECT_EQ(pool->FreeCount(), GlyphMaterialPool::kCapacity - 2);
    EXPECT_NE(a->m_hMaterial, b->m_hMaterial);
    EXPECT_NE(a->m_hMaterial.Get(), m) << "the items carry copies";
    // A release resets the item as well as returning its copy: the fallback flag is cleared and
    // the material pointer becomes null, so the material must not be read through the item
    // afterwards.
    pool->Release(a);
    pool->Release(b);
    EXPECT_EQ(pool->FreeCount(), GlyphMaterialPool::kCapacity);
    EXPECT_FALSE(a->m_fromFallback);
    EXPECT_EQ(a->m_hMaterial, nullptr);

    // A font with a fallback: the fallback side takes from the variant and
    // goes back there.
    Ref<GlyphMaterialPool> other = GlyphMaterialPool::Get(NewMaterial(), 0);
    ASSERT_NE(other->GetVariant(), other);
    Ref<GlyphDrawItem> c = other->Acquire(true);
    EXPECT_EQ(other->GetVariant()->FreeCount(), GlyphMaterialPool::kCapacity - 1);
    EXPECT_EQ(other->FreeCount(), GlyphMaterialPool::kCapacity);
    // The release goes to the pool that was asked, not to its variant, yet the copy lands in the
    // variant's list. A caller need not remember which side served it.
    other->Release(c);
    EXPECT_EQ(other->GetVariant()->FreeCount(), GlyphMaterialPool::kCapacity);

    // Growth past the first copies.
    EXPECT_GE(pool->EnsureCapacity(40), 40);
    // Both earlier items are back, so nothing is in use and the free count after growing is
    // exactly 40.
    EXPECT_EQ(pool->FreeCount(), 40);
}

TEST_F(CaptionTest, APivotTurnsTheGlyphAboutItself)
{
    Ref<GlyphDrawItem> item = rt::New<GlyphDrawItem>();
    const ZE::Matrix4x4 identity = ZE::Matrix4x4::get_identity();
    item->SetTransform(ZE::Vector3(3.0f, 2.0f, 0.0f), ZE::Quaternion::get_identity(), ZE::Vector3(1.0f, 1.0f, 1.0f));
    item->SetPivot(1.5f, 0.5f);
    item->UpdateMatrix(identity);
    // Without a rotation the pivot cancels out: the glyph's origin lands on its position, (3, 2),
    // and the pivot of (1.5, 0.5) leaves no trace.
    const ZE::Vector3 at = item->m_matrix.MultiplyPoint3x4(ZE::Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(at.x, 3.0f);
    EXPECT_FLOAT_EQ(at.y, 2.0f);

    // The pivot set above is kept through a new transform. A half turn maps x to -x - 3, so 0, 2
    // and -4 go to -3, -5 and 1; the point that stays put is x = -1.5, the pivot negated.
    item->SetTransform(ZE::Vector3(0.0f, 0.0f, 0.0f), ZE::Quaternion::Euler(0.0f, 0.0f, 180.0f), ZE::Vector3(1.0f, 1.0f, 1.0f));
    item->UpdateMatrix(identity);
    for (float x : {0.0f, 2.0f, -4.0f})
        EXPECT_NEAR(item->m_matrix.MultiplyPoint3x4(ZE::Vector3(x, 0.0f, 0.0f)).x, -x - 2.0f * 1.5f, 1e-5f) << x;
}

TEST_F(CaptionTest, TheLayoutFollowsTheGlyphMetrics)
{
    // White space alone: no glyphs, a duration of the fade-out alone.
    Ref<TextLabel> blank = Make("  \n\t ", 60, 300);
    EXPECT_EQ(blank->GetGlyphs()->get_Count(), 0);
    EXPECT_FLOAT_EQ(blank->m_fDuration, 1.2f);

    // A space advances the pen but makes no glyph; the centred line's
    // offset is half its width.
    Ref<TextLabel> two = Make(" A B ", 60, 300);
    ASSERT_EQ(two->GetGlyphs()->get_Count(), 2);
    const ZE::CharacterInfo a = Info(two, u'A'), sp = Info(two, u' '), b = Info(two, u'B');
    const float penB = float(a.get_advance() + sp.get_advance());
    // The outer spaces have no part in the width: A starts at pen 0, and the line ends at B's
    // right extent, not at its advance.
    const float width = penB + float(b.get_maxX());
    EXPECT_FLOAT_EQ(two->GetGlyphs()->get_Item(0)->m_position.x, -width / 2.0f);
    EXPECT_FLOAT_EQ(two->GetGlyphs()->get_Item(1)->m_position.x, penB - width / 2.0f);
    EXPECT_FLOAT_EQ(two->GetGlyphs()->get_Item(0)->m_position.y, -0.25f * 56.0f) << "one line sits a quarter line lower";
    // Two glyphs add 0.05 s each to the 1.2 s fade-out, 1.3 s in all; the spaces add nothing.
    EXPECT_FLOAT_EQ(two->m_fDuration, 1.2f + 2.0f * 0.05f);

    // Two lines, right-aligned and middle: each line's right edge at 0, the
    // second one advance lower, the block raised by half an advance.
    Ref<TextLabel> lines = Make("AB\nB", 60, 300, 2, 1);
    ASSERT_EQ(lines->GetGlyphs()->get_Count(), 3);
    EXPECT_EQ(lines->m_iLineCount, 2);
    Game::GlyphQuad* endOfFirst = lines->GetGlyphs()->get_Item(1).Get();
    Game::GlyphQuad* second = lines->GetGlyphs()->get_Item(2).Get();
    // B closes both lines, so its one extent serves to check both right edges.
    EXPECT_FLOAT_EQ(endOfFirst->m_position.x + float(b.get_maxX()), 0.0f);
    EXPECT_FLOAT_EQ(second->m_position.x + float(b.get_maxX()), 0.0f);
    // In numbers: 56 for half the two-line block, less 14 for the quarter line and 28 for the half
    // line, is 14. The lines therefore sit at 14 and -42.
    const float shift = 56.0f * 2.0f * 0.5f - 0.25f * 56.0f - 0.5f * 56.0f;
    EXPECT_FLOAT_EQ(endOfFirst->m_position.y, shift);
    EXPECT_FLOAT_EQ(second->m_position.y, -56.0f + shift);
    EXPECT_EQ(second->m_line, 1);
    EXPECT_EQ(TextLabel::CountLineGlyphs(lines->GetGlyphs(), 0, 0), 2);
}

TEST_F(CaptionTest, ACaptionFromFrame60To300RevealsItsGlyphsInTurn)
{
    Ref<TextLabel> label = Make("ABC", 60, 300);
    ASSERT_EQ(label->GetGlyphs()->get_Count(), 3);
    // Its window is [1, 5] s: nothing is drawn outside it.
    for (float t : {0.99f, 5.01f})
    {
        label->Update(0.0f, t);
        EXPECT_TRUE(label->m_bOutsideWindow) << t;
        EXPECT_EQ(label->m_iDrawn, 0) << t;
    }
    label->Update(1.0f / 60.0f, 1.3f);
    EXPECT_FALSE(label->m_bOutsideWindow);
    EXPECT_EQ(label->m_iDrawn, 3);
    for (int32_t i = 0; i < 3; ++i)
    {
        Game::GlyphQuad* g = label->GetGlyphs()->get_Item(i).Get();
        const float X = 0.05f * float(i);
        // Glyphs start 0.05 s apart and fade in over 0.6 s, so at 1.3 s the three phases are about
        // 0.5, 0.417 and 0.333.
        const float phase = (1.3f - 1.0f - X) / 0.6f;
        EXPECT_NEAR(Alpha(g), phase, 1e-5f) << i;
        // s = 1 - SineEase(phase): half slid in for the first glyph.
        const float s = 1.0f - Game::ObjectFactory::SineEase(phase);
        if (i == 0)
        {
            EXPECT_NEAR(s, 0.5f, 1e-5f);
        }
        // The slide begins 6 units to the left and shrinks with s, while a wave rides on top of
        // it. For the first glyph, 0.3 s after the start, x is the base - 3 + 2 * sin(0.6), about
        // 1.87 left of it. The wave's lag per glyph is larger in y than in x.
        EXPECT_NEAR(g->m_position.x, g->m_basePosition.x - 6.0f * s + 2.0f * std::sin(2.0f * (0.3f - 2.0f * X)), 1e-4f) << i;
        EXPECT_NEAR(g->m_position.y, g->m_basePosition.y + 0.5f * std::sin(2.0f * (0.3f - 16.0f * X)), 1e-4f) << i;
    }
    // The next glyph is as far in 0.05 s later as the first was.
    label->Update(0.0f, 1.35f);
    EXPECT_NEAR(Alpha(label->GetGlyphs()->get_Item(1).Get()), 0.5f, 1e-5f);

    // Fading out: the end frame is the last glyph's end.
    label->Update(0.0f, 4.999f);
    // This time is still inside the window, so a count of 0 means that the fade has removed the
    // glyphs, not the window check.
    EXPECT_EQ(label->m_iDrawn, 0);
    // The fade-out is counted back from the end: three glyphs last 1.2 + 0.15 = 1.35 s, so it
    // starts at 3.65 s. The first glyph is at half alpha 0.6 s into its 1.2 s.
    const float outStart = 5.0f - label->m_fDuration;
    EXPECT_FLOAT_EQ(label->m_fFadeOutStart, outStart);
    label->Update(0.0f, outStart + 0.6f);
    EXPECT_NEAR(Alpha(label->GetGlyphs()->get_Item(0).Get()), 0.5f, 1e-4f);
}

// The captions' cameras draw one unit a pixel from the screen's centre: a
// drawn glyph's corner sits on a pixel corner of the screen, the nearest to
// where its layout, slide and wave put it, on even and odd screens alike.
TEST_F(CaptionTest, ADrawnGlyphsCornerSitsOnTheScreensNearestPixelCorner)
{
    const struct
    {
        int32_t width, height;
        float y, t;
    } screens[] = {{320, 180, 33.333f, 2.6f}, {321, 181, 33.333f, 1.37f}, {1334, 750, 138.889f, 2.6f}};
    Ref<Game::ScreenMetrics> metrics = Game::Services::GetScreenMetrics();
    const int32_t oldWidth = metrics->GetScreenWidth(), oldHeight = metrics->GetScreenHeight();
    for (const auto& s : screens)
    {
        SCOPED_TRACE(s.width);
        // The size is set before the label is made and updated, so both work with this screen.
        metrics->SetScreenWidth(s.width);
        metrics->SetScreenHeight(s.height);
        Ref<TextLabelStyle> style = rt::New<TextLabelStyle>();
        style->m_fY = s.y;
        Ref<TextLabel> label = rt::New<TextLabel>(nullptr, style, rt::NewString("caption"));
        label->SetText(rt::NewString("READY"), 60, 300);
        label->Update(1.0f / 60.0f, s.t);
        // The last letter starts at 1 + 4 * 0.05 = 1.2 s, so all five are drawn even at the
        // earliest time in the table, 1.37 s.
        ASSERT_EQ(label->m_iDrawn, 5);
        int32_t offGrid = 0;
        for (int32_t i = 0; i < 5; ++i)
        {
            Game::GlyphQuad* g = label->GetGlyphs()->get_Item(i).Get();
            // Rounding shows in the draw matrix alone; m_position keeps the unrounded layout, so
            // the exact place can be worked out again here and compared.
            const ZE::Vector3 laid = label->m_hNode->m_hTransform->get_localToWorldMatrix().MultiplyPoint3x4(g->m_position);
            // Half the screen size moves the origin from the centre to a corner. On a 321 wide
            // screen the edge is at -160.5, so pixel corners have half-unit centred coordinates
            // and become whole only after this shift.
            const float x = g->m_matrix.m03 + 0.5f * float(s.width), y = g->m_matrix.m13 + 0.5f * float(s.height);
            EXPECT_FLOAT_EQ(x, std::round(x)) << i;
            EXPECT_FLOAT_EQ(y, std::round(y)) << i;
            // A whole coordinate alone could be any pixel corner; a distance of at most half a
            // pixel on each axis makes it the nearest.
            EXPECT_LE(std::fabs(g->m_matrix.m03 - laid.x), 0.5f) << i;
            EXPECT_LE(std::fabs(g->m_matrix.m13 - laid.y), 0.5f) << i;
            const float lx = laid.x + 0.5f * float(s.width);
            // Counts letters whose layout is off the grid in x. If there were none, the checks
            // above would pass without any rounding.
            offGrid += std::fabs(lx - std::round(lx)) > 0.01f ? 1 : 0;
        }
        // The layout itself falls between pixels here.
        EXPECT_GT(offGrid, 0);
    }
    // The metrics are shared through Services, so the last screen's size would otherwise carry
    // over into later tests.
    metrics->SetScreenWidth(oldWidth);
    metrics->SetScreenHeight(oldHeight);
}

TEST_F(CaptionTest, TheSetBuildsFromTextEventsAndFadesBackInAfterAPause)
{
    Ref<Game::LevelEvent> e = rt::New<Game::LevelEvent>(1, 8, 60, 0);
    ASSERT_NE(e->m_hStyle, nullptr);
    e->m_hStyle->m_sText = rt::NewString("Go");
    e->m_hStyle->m_iA = 240;
    e->m_hStyle->m_iB = 56;
    e->m_hStyle->m_fA = 1.0f;
    e->m_hStyle->m_fB = 0.05f;
    e->m_hStyle->m_fD = 1.0f;
    e->m_hStyle->m_fE = 0.6f;
    e->m_hStyle->m_fF = 1.2f;
    e->m_hStyle->m_iC = 1;
    Ref<TextLabelSet> set = rt::New<TextLabelSet>();
    // The event is added with its text and timing already filled in, and the labels are read only
    // after CreateAll: one event gives one label.
    set->AddStyle(e, nullptr);
    set->CreateAll();
    ASSERT_EQ(set->GetLabels()->get_Count(), 1);
    Ref<TextLabel> label = set->GetLabels()->get_Item(0);
    EXPECT_EQ(Utf8(label->m_hNode->m_hGameObject->get_name()), "LevelCaption0");
    EXPECT_FLOAT_EQ(label->m_fStartTime, 1.0f);
    // The sum is the caption's end time, so the check holds whatever duration the glyph count
    // gives.
    EXPECT_FLOAT_EQ(label->m_fFadeOutStart + label->m_fDuration, 5.0f);
    EXPECT_EQ(label->GetGlyphs()->get_Count(), 2);

    set->SetHidden(true);
    EXPECT_TRUE(label->IsHidden());
    set->SetHidden(false);
    EXPECT_FALSE(label->IsHidden());
    // Showing the set again starts from 0 and not from full visibility, so the caption does not
    // pop back in.
    EXPECT_FLOAT_EQ(label->m_fVisibility, 0.0f);
    // At 3 s the glyph is past its fade-in and not yet fading out, so its alpha is the visibility
    // alone. A step of 0.25 s raises that from 0 to 0.25.
    set->UpdateAll(0.25f, 3.0f);
    EXPECT_FLOAT_EQ(label->m_fVisibility, 0.25f);
    EXPECT_NEAR(Alpha(label->GetGlyphs()->get_Item(0).Get()), 0.25f, 1e-5f);

    // Disposing empties the labels too, not just the list; the reference held here keeps the label
    // readable for the check.
    set->Dispose();
    EXPECT_EQ(set->GetLabels()->get_Count(), 0);
    EXPECT_EQ(label->GetGlyphs()->get_Count(), 0);
}
}  // namespace glyphtest
