// The front end's widgets over quads and a real dynamic font's glyphs:
// option selectors and quads, digit rows, layered surfaces, atlas tiles
// and emblems, text labels' layout, reveal and wave, groups and anchors.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "game/frontend/FrontEndController.h"
#include "game/menu/LayeredMenuItem.h"
#include "game/menu/MenuDigitCounter.h"
#include "game/menu/MenuGroup.h"
#include "game/menu/MenuQuad.h"
#include "game/menu/MenuTextLabel.h"
#include "game/menu/MenuTile.h"
#include "game/scoring/LevelSelectScoreDisplay.h"
#include "game/scoring/ScoreSystem.h"
#include "game/scoring/ShaderPropertyIds.h"
#include "game/services/GameTunables.h"
#include "game/services/ObjectFactory.h"
#include "game/services/SaveData.h"
#include "game/services/Services.h"
#include "game/services/TunableRecords.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Shader.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture2D.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "tests/game/GameTestSupport.h"
#include "tests/game/text/GlyphFixture.h"

namespace glyphtest
{
using namespace Game;

// Base for the widget tests below. Widgets find their digit prefab and settings in class statics,
// not in constructor arguments, so the fixture must fill those statics before a test builds a
// digit row and empty them afterwards.
class MenuWidgetTest : public GlyphTest
{
protected:
    // The base set-up runs first, and the prefab is made before the statics that point at it. A
    // counter built inside a test copies its quads' look from whatever these statics hold at that
    // moment.
    void SetUp() override
    {
        GlyphTest::SetUp();
        GlyphMaterialPool::ResetClassState();
        m_Root = rt::New<ZE::GameObject>(rt::NewString("Menu"));
        m_Prefab = Quad("DigitQuad");
        MenuDigitCounter::s_hDigitPrefab = m_Prefab;
        ScoreSystem::s_hHudPrefab = m_Prefab;
        // Only the spacing is changed, to 10, so expected digit positions come out in tens. Width
        // and height stay at the record's defaults, which is where the 64 in the width checks
        // comes from.
        Ref<MenuDigitSettings> settings = rt::New<MenuDigitSettings>();
        settings->m_fSpacing = 10.0f;
        // Both kinds of digit display share this one object. Tests that check where the settings
        // come from must null the static first, or the spacing of 10 would be used again.
        MenuDigitCounter::s_hSettings = settings;
        LevelSelectScoreDisplay::s_hSettings = settings;
    }
    // The statics outlive a test, so each is cleared here before the base fixture is torn down.
    // Otherwise the next test would start with objects belonging to this one.
    void TearDown() override
    {
        MenuDigitCounter::s_hDigitPrefab = nullptr;
        MenuDigitCounter::s_hSettings = nullptr;
        ScoreSystem::s_hHudPrefab = nullptr;
        LevelSelectScoreDisplay::s_hSettings = nullptr;
        GlyphMaterialPool::ResetClassState();
        GlyphTest::TearDown();
    }
public:
    // Public because the free function ListGroup builds its sprites from outside the class and
    // cannot reach the protected Quad.
    Ref<ZE::GameObject> PublicQuad(const char* name) { return Quad(name); }

protected:
    // An object with a quad renderer of its own material.
    Ref<ZE::GameObject> Quad(const char* name)
    {
        // The material is new for each quad, so a texture offset or property written to one quad
        // cannot show up in the checks on another.
        Ref<ZE::GameObject> go = rt::New<ZE::GameObject>(rt::NewString(name));
        go->AddComponent<ZE::MeshFilter>();
        go->AddComponent<ZE::MeshRenderer>()->set_sharedMaterial(NewMaterial());
        return go;
    }
    // Reads the material the renderer holds now and returns a plain pointer, so the node has to
    // stay alive while the pointer is in use.
    static ZE::Material* MaterialOf(Ref<SceneNode> d) { return d->m_hRenderer->get_sharedMaterial().Get(); }
    static ZE::Vector2 MainOffset(ZE::Material* m)
    {
        // The vector packs tiling in x and y and offset in z and w. This helper returns the offset
        // half, MainScale the tiling half.
        const ZE::Vector4 st = m->GetTextureScaleAndOffsetImpl(ZE::Shader::PropertyToID(rt::NewString("_MainTex")));
        return ZE::Vector2(st.z, st.w);
    }
    static ZE::Vector2 MainScale(ZE::Material* m)
    {
        const ZE::Vector4 st = m->GetTextureScaleAndOffsetImpl(ZE::Shader::PropertyToID(rt::NewString("_MainTex")));
        return ZE::Vector2(st.x, st.y);
    }
    Ref<ZE::Texture> Tex() { return rt::FromObject<ZE::Texture>(static_cast<System::Object*>(GetOrCreateScriptingWrapper(NewTexture()))); }
    // The entry is an index into the shader property table and not a property id; Get turns it
    // into the id the material needs.
    static float Entry(ZE::Material* m, int32_t entry) { return m->GetFloatImpl(ShaderPropertyIds::Get(entry)); }
    static ZE::Color EntryColor(ZE::Material* m, int32_t entry) { return m->GetColorImpl(ShaderPropertyIds::Get(entry)); }

    Ref<ZE::GameObject> m_Root;
    Ref<ZE::GameObject> m_Prefab;
};

// --- option selector and quad ------------------------------------------------

TEST_F(MenuWidgetTest, SelectorValuesStayUniqueAndStepByTheWrapAndEndRules)
{
    // A selector without values has no valid index, so it reports -1 until the first AddValue.
    Ref<ZE::GameObject> go = Quad("Setting");
    Ref<OptionSelector> s = go->AddComponent<OptionSelector>();
    EXPECT_EQ(s->GetCommittedIndex(), -1);
    // The second 3 is dropped, leaving two values. Adding the first value also selects it, which
    // is why both indices are 0 afterwards without any SelectValue call.
    for (int32_t v : {3, 5, 3})
        s->AddValue(v);
    ASSERT_EQ(s->Count(), 2);
    EXPECT_EQ(s->ValueAt(0), 3);
    EXPECT_EQ(s->ValueAt(1), 5);
    EXPECT_EQ(s->GetCommittedIndex(), 0);
    EXPECT_EQ(s->GetPendingIndex(), 0);

    // Two values toggle.
    s->Next(true);
    // Next goes round even in a list of two: 0 to 1, then back to 0. StepForward, tested below,
    // stops at the end of such a list.
    EXPECT_EQ(s->GetCommittedIndex(), 1);
    s->Next(true);
    EXPECT_EQ(s->GetCommittedIndex(), 0);

    // A list of two stops at its ends and reports false; three or more wrap. With 3 values,
    // forward from index 2 gives 0; with 4 values, back from index 0 gives 3.
    struct Case { int32_t count, pending; bool forward; int32_t expected; bool moved; } cases[] = {
        {2, 1, true, 1, false},  // stops at the end
        {2, 0, false, 0, false},
        {3, 2, true, 0, true},   // wraps
        {4, 0, false, 3, true},
        {3, 1, true, 2, true},
    };
    for (const Case& k : cases)
    {
        Ref<OptionSelector> t = Quad("Case")->AddComponent<OptionSelector>();
        for (int32_t v = 0; v < k.count; ++v)
            t->AddValue(10 * (v + 1));
        // The pending index is written directly to reach the starting position, while the
        // committed index stays at 0. The clock is then moved to 1 so that a reset to 0 can be
        // seen.
        t->m_pending = k.pending;
        t->AddTime(1.0f);
        const bool moved = k.forward ? t->StepForward(false) : t->StepBack(false);
        EXPECT_EQ(moved, k.moved) << k.count << " " << k.pending;
        EXPECT_EQ(t->GetPendingIndex(), k.expected) << k.count << " " << k.pending;
        EXPECT_EQ(t->GetCommittedIndex(), 0) << "no commit asked";
        // Only a step that moves restarts the clock. A step refused at the end leaves it at 1.
        EXPECT_FLOAT_EQ(t->GetTime(), k.moved ? 0.0f : 1.0f);
        // Browsing means pending differs from committed, whether or not the last step moved. The
        // first case shows it: the step is refused, but pending 1 against committed 0 still
        // counts.
        EXPECT_EQ(t->IsBrowsing(), k.expected != 0);
    }

    Ref<OptionSelector> n = Quad("Neighbours")->AddComponent<OptionSelector>();
    for (int32_t v : {10, 20, 30})
        n->AddValue(v);
    // The neighbours wrap as well: before index 0 comes the last value, 30, and once 30 is
    // committed the one after it is 10.
    EXPECT_EQ(n->ValueBeforeCommitted(), 30);
    n->SelectValue(30);
    EXPECT_EQ(n->ValueAfterCommitted(), 10);
    // With index 2 of three committed, 20 is the direct neighbour and 10 is the neighbour across
    // the wrap, so both are near.
    EXPECT_TRUE(n->IsNearCommitted(10));
    EXPECT_TRUE(n->IsNearCommitted(20));
    // A value that is not in the list clears the selection to -1; it does not keep the old one.
    n->SelectValue(99);
    EXPECT_EQ(n->GetCommittedIndex(), -1);
    EXPECT_EQ(n->GetSlotA(0).x, -600.0f);
    EXPECT_EQ(n->GetSlotB(4).x, 600.0f);
}

TEST_F(MenuWidgetTest, QuadAlphaIsTheProductOfItsTwoFactorsAndItsClockSaturates)
{
    Ref<ZE::GameObject> go = Quad("Picture");
    // Position and scale are set before Init because Init takes them as the base that every later
    // SetScale, SetOffset and ResetTransform works from.
    go->get_transform()->set_localPosition(ZE::Vector3(100.0f, 50.0f, 3.0f));
    go->get_transform()->set_localScale(ZE::Vector3(200.0f, 100.0f, 1.0f));
    ZE::Material* shared = go->GetComponent<ZE::MeshRenderer>()->get_sharedMaterial().Get();
    Ref<MenuQuad> q = go->AddComponent<MenuQuad>();
    q->m_size = ZE::Vector2(40.0f, 20.0f);
    q->Init();
    ZE::Material* own = q->GetMaterial().Get();
    // Init gives the quad its own material, so its alpha and colour writes do not reach other
    // users of the shared one.
    EXPECT_NE(own, shared) << "a copy of its own";
    EXPECT_EQ(q->GetSelector(), nullptr);
    q->SetColor(1.0f, 0.5f, 0.25f, 0.3f);
    q->SetAlphaA(0.5f);
    q->SetAlphaB(0.5f);
    // 0.5 x 0.5 = 0.25. The two factors are kept apart, so one can change without knowledge of the
    // other.
    EXPECT_FLOAT_EQ(Entry(own, MenuQuad::kAlphaEntry), 0.25f);
    EXPECT_FLOAT_EQ(EntryColor(own, MenuQuad::kColorEntry).a, 0.3f) << "the colour's alpha goes to the colour alone";
    // Progress adds up and is held at 1: 0.7 + 0.7 would be 1.4. The call returns the value after
    // the hold.
    EXPECT_FLOAT_EQ(q->AdvanceProgress(0.7f), 0.7f);
    EXPECT_FLOAT_EQ(q->AdvanceProgress(0.7f), 1.0f);

    // Scale multiplies the base, 200 x 2 = 400 and 100 x 2 = 200, and offset adds to it, 100 + 5 =
    // 105 and 50 - 5 = 45. The z of both is left alone.
    q->SetScale(2.0f);
    q->SetOffset(5.0f, -5.0f);
    EXPECT_EQ(go->get_transform()->get_localScale(), ZE::Vector3(400.0f, 200.0f, 1.0f));
    EXPECT_EQ(go->get_transform()->get_localPosition(), ZE::Vector3(105.0f, 45.0f, 3.0f));
    ZE::Rect r;
    // The rectangle is centred on the current position and sized by m_size, not by the transform's
    // scale: 105 - 40 / 2 = 85 and 45 - 20 / 2 = 35.
    ASSERT_TRUE(q->GetScreenRect(&r));
    EXPECT_FLOAT_EQ(r.get_x(), 85.0f);
    EXPECT_FLOAT_EQ(r.get_y(), 35.0f);
    // A new base replaces x and y and keeps z. Offsets do not pile up: the earlier (5, -5) is gone
    // and the quad stands at -10 + 1 and 20 + 1.
    q->SetBasePosition(-10.0f, 20.0f);
    q->SetOffset(1.0f, 1.0f);
    EXPECT_EQ(go->get_transform()->get_localPosition(), ZE::Vector3(-9.0f, 21.0f, 3.0f)) << "offsets from the new base";
    // ResetTransform drops offset, scale and progress but keeps the base set by SetBasePosition.
    // It is also the call that applies m_rotation, with the sign turned round: 90 reads back as
    // 270, which is -90.
    q->m_rotation = 90;
    q->ResetTransform();
    EXPECT_EQ(go->get_transform()->get_localPosition(), ZE::Vector3(-10.0f, 20.0f, 3.0f));
    EXPECT_EQ(go->get_transform()->get_localScale(), ZE::Vector3(200.0f, 100.0f, 1.0f));
    EXPECT_NEAR(go->get_transform()->get_localEulerAngles().z, 270.0f, 1e-3f);
    EXPECT_FLOAT_EQ(q->GetProgress(), 0.0f);

    // m_textureOffset is a fixed part added to each offset given: 0.5 + 0.25 = 0.75 in x and 0 +
    // 0.125 in y.
    q->m_textureOffset = ZE::Vector2(0.5f, 0.0f);
    q->SetTextureOffset(0.25f, 0.125f);
    EXPECT_EQ(MainOffset(own), ZE::Vector2(0.75f, 0.125f));
    // Until this call the quad has no selector. The new one is a component on the quad's own
    // object, so GetComponent finds the same instance.
    q->EnsureSelector(7);
    ASSERT_NE(q->GetSelector(), nullptr);
    EXPECT_EQ(q->GetSelector()->GetSettingId(), 7);
    EXPECT_EQ(go->GetComponent<OptionSelector>(), q->GetSelector());
}

// --- digit rows ----------------------------------------------------------------

TEST_F(MenuWidgetTest, DigitCounterAlignsAndCutsItsDigitsFromTheAtlas)
{
    // Digit 0 is the units digit, and the others run left from it by the spacing. For the five
    // digits of 12345, alignment 2 centres the row with the units at 4 x 10 / 2 = 20, alignment 1
    // puts the units at the origin, and alignment 0 puts the leading digit there, so the units
    // stand at 40.
    struct Case { int32_t value, alignment; float unitsX; int32_t shown; } cases[] = {
        {0, 0, 0.0f, 1},
        {12345, 2, 20.0f, 5},
        {12345, 1, 0.0f, 5},
        {12345, 0, 40.0f, 5},
        {12345678, 2, 35.0f, 7},  // the shift counts all eight digits
        {-5, 2, -5.0f, 0},  // no digits: the shift of a count of 0
    };
    for (const Case& k : cases)
    {
        Ref<MenuDigitCounter> c = rt::New<MenuDigitCounter>(m_Root, rt::NewString("Best"), k.alignment, 30.0f, -40.0f);
        // The second argument picks the atlas row. It is true only for 12345, which is why the y
        // offset expected below is 0.5 for that value and 0 for the others.
        c->SetValue(k.value, k.value == 12345);
        int32_t v = k.value;
        // All digit quads are checked, not just the visible ones: hidden quads are disabled but
        // still get their place in the row.
        for (int32_t i = 0; i < MenuDigitCounter::kDigits; ++i)
        {
            Ref<SceneNode> d = (*c->m_hDigits)[i];
            EXPECT_EQ(d->m_hRenderer->get_enabled(), i < k.shown) << k.value << " " << i;
            EXPECT_FLOAT_EQ(d->m_hTransform->get_localPosition().x, k.unitsX - 10.0f * float(i)) << k.value << " " << i;
            if (i < k.shown)
            {
                // The atlas has ten columns, so a digit's offset is a tenth of its value: the
                // units of 12345 sit at 0.5, the tens at 0.4.
                EXPECT_NEAR(MainOffset(MaterialOf(d)).x, float(v % 10) * 0.1f, 1e-6f);
                EXPECT_FLOAT_EQ(MainOffset(MaterialOf(d)).y, k.value == 12345 ? 0.5f : 0.0f);
                EXPECT_EQ(MainScale(MaterialOf(d)), ZE::Vector2(0.1f, 0.5f));
            }
            v /= 10;
        }
        // The width counts visible digits only, unlike the centring. Five digits give 4 x 10 + 64
        // = 104; the eight-digit value shows seven and gives 6 x 10 + 64 = 124; with nothing
        // visible it is 0, not a negative spacing plus a quad.
        const float width = k.shown == 0 ? 0.0f : 10.0f * float(k.shown - 1) + 64.0f;
        EXPECT_FLOAT_EQ(c->GetWidth(), width) << k.value;
        EXPECT_EQ(c->m_hRoot->get_transform()->get_localPosition(), ZE::Vector3(30.0f, -40.0f, 0.0f));
    }

    Ref<MenuDigitCounter> c = rt::New<MenuDigitCounter>(m_Root, rt::NewString("Alpha"), 0, 0.0f, 0.0f);
    c->SetAlpha(0.5f);
    c->SetColor(1.0f, 0.0f, 0.0f, 0.8f);
    ZE::Material* m = MaterialOf((*c->m_hDigits)[3]);
    // Alpha and the colour's own alpha go to separate properties and are not multiplied here. The
    // level select display below does fold its alpha into the colour.
    EXPECT_FLOAT_EQ(Entry(m, MenuDigitCounter::kAlphaEntry), 0.5f);
    EXPECT_FLOAT_EQ(EntryColor(m, MenuDigitCounter::kColorEntry).a, 0.8f);
    c->SetOffset(5.0f, 6.0f);
    EXPECT_EQ(c->m_hRoot->get_transform()->get_localPosition(), ZE::Vector3(5.0f, 6.0f, 0.0f));
    // The scale applies to the quad size from the settings: 64 x 0.5 = 32 and 96 x 0.5 = 48.
    c->SetScale(0.5f);
    EXPECT_EQ((*c->m_hDigits)[0]->m_hTransform->get_localScale(), ZE::Vector3(32.0f, 48.0f, 1.0f));
    // The counter switches the object handed to its constructor. Counters that must be shown and
    // hidden separately therefore need an object each.
    c->SetActive(false);
    EXPECT_FALSE(m_Root->get_activeSelf());
}

// The counter's quads take the presentation record's size and spacing (the
// game's 64 x 96, 52 apart): with its own 40 the front end's 64-wide
// digits ran into each other.  Without a tunables service the record's
// defaults stand.
TEST_F(MenuWidgetTest, DigitCounterReadsItsQuadSizeAndSpacingFromThePresentationRecord)
{
    // The tunables service is global and the fixture does not look after it, so the test keeps the
    // old one and puts it back at the end.
    Ref<GameTunables> previous = Services::m_hTunables;
    Services::m_hTunables = static_cast<GameTunables*>(rt::NewObject(rt::ClassOf<GameTunables>()));
    Ref<PresentationTunables> p = rt::New<ZE::GameObject>(rt::NewString("Presentation"))->AddComponent<PresentationTunables>();
    // All three numbers differ from the defaults of 64, 96 and 40, so a counter that missed the
    // record would fail each check.
    p->m_digitWidth = 30;
    p->m_digitHeight = 50;
    p->m_digitSpacing = 52;
    Services::m_hTunables->m_hPresentationTunables = p;
    // The fixture's settings are dropped so that the counter has to build its own from the record.
    MenuDigitCounter::s_hSettings = nullptr;
    Ref<MenuDigitCounter> c = rt::New<MenuDigitCounter>(m_Root, rt::NewString("Best"), 0, 0.0f, 0.0f);
    c->SetValue(123, false);
    for (int32_t i = 0; i < 3; ++i)
    {
        // Alignment 0 with three digits puts the units at 2 x 52 = 104, the tens at 52 and the
        // hundreds at 0.
        EXPECT_FLOAT_EQ((*c->m_hDigits)[i]->m_hTransform->get_localPosition().x, 52.0f * float(2 - i)) << i;
        EXPECT_EQ((*c->m_hDigits)[i]->m_hTransform->get_localScale(), ZE::Vector3(30.0f, 50.0f, 1.0f)) << i;
    }
    EXPECT_FLOAT_EQ(c->GetWidth(), 2.0f * 52.0f + 30.0f);

    // Both statics must go: with settings still in place, GetSettings would have no reason to fall
    // back to the defaults.
    Services::m_hTunables = nullptr;
    MenuDigitCounter::s_hSettings = nullptr;
    Ref<MenuDigitSettings> plain = MenuDigitCounter::GetSettings();
    EXPECT_EQ(plain->m_digitWidth, 64);
    EXPECT_EQ(plain->m_digitHeight, 96);
    EXPECT_FLOAT_EQ(plain->m_fSpacing, 40.0f);
    Services::m_hTunables = previous;
}

// The level select's best-score digits take their quad size, spacing and
// number atlas from the menu score record; without a tunables service the
// defaults stand (64 x 96, 40 apart, no atlas).
TEST_F(MenuWidgetTest, LevelSelectDisplayReadsItsDigitSizeSpacingAndAtlasFromTheMenuScoreRecord)
{
    // The service and the display's settings are both kept and restored here, since the test
    // replaces both.
    Ref<GameTunables> previous = Services::m_hTunables;
    Ref<MenuDigitSettings> before = LevelSelectScoreDisplay::s_hSettings;
    Services::m_hTunables = static_cast<GameTunables*>(rt::NewObject(rt::ClassOf<GameTunables>()));
    Ref<MenuScoreTunables> p = rt::New<ZE::GameObject>(rt::NewString("MenuScore"))->AddComponent<MenuScoreTunables>();
    p->m_digitWidth = 32;
    p->m_digitHeight = 48;
    // The spacing in this record is a float, and the fraction shows that it is not rounded on its
    // way into the settings.
    p->m_fDigitSpacing = 25.5f;
    Ref<ZE::Texture2D> atlas = rt::New<ZE::Texture2D>(20, 8, 4, false);
    atlas->Apply();
    p->m_hDigitTexture = atlas;
    Services::m_hTunables->m_hMenuScoreTunables = p;
    LevelSelectScoreDisplay::s_hSettings = nullptr;
    Ref<LevelSelectScoreDisplay> d = rt::New<LevelSelectScoreDisplay>(m_Root);
    d->SetValue(12);
    for (int32_t i = 0; i < 2; ++i)
    {
        SceneNode* digit = (*d->m_hDigits)[i].Get();
        // Two digits centred on the origin stand half a spacing to each side: the units at 12.75,
        // the tens at -12.75.
        EXPECT_FLOAT_EQ(digit->m_hTransform->get_localPosition().x, 25.5f * (0.5f - float(i))) << i;
        EXPECT_EQ(digit->m_hTransform->get_localScale(), ZE::Vector3(32.0f, 48.0f, 1.0f)) << i;
    }
    EXPECT_EQ(LevelSelectScoreDisplay::GetSettings()->m_hTexture.Get(), atlas.Get()) << "the atlas the digits' materials get";

    Services::m_hTunables = nullptr;
    LevelSelectScoreDisplay::s_hSettings = nullptr;
    Ref<MenuDigitSettings> plain = LevelSelectScoreDisplay::GetSettings();
    EXPECT_EQ(plain->m_digitWidth, 64);
    EXPECT_EQ(plain->m_digitHeight, 96);
    EXPECT_FLOAT_EQ(plain->m_fSpacing, 40.0f);
    EXPECT_TRUE(plain->m_hTexture == nullptr);
    Services::m_hTunables = previous;
    LevelSelectScoreDisplay::s_hSettings = before;
}

TEST_F(MenuWidgetTest, LevelSelectDisplayCentresUpToSevenDigitsInFourColourRows)
{
    Ref<LevelSelectScoreDisplay> d = rt::New<LevelSelectScoreDisplay>(m_Root);
    // The centring counts every digit of the value, shown or not.
    struct Case { int32_t value, shown, count; } cases[] = {{0, 1, 1}, {1234, 4, 4}, {123456789, 7, 9}};
    // One display is used for all the values, so each pass also checks that digits left over from
    // the value before are placed and switched afresh.
    for (const Case& k : cases)
    {
        d->SetValue(k.value);
        EXPECT_EQ(d->GetValue(), k.value);
        int32_t v = k.value;
        for (int32_t i = 0; i < LevelSelectScoreDisplay::kDigits; ++i)
        {
            Ref<SceneNode> q = (*d->m_hDigits)[i];
            EXPECT_EQ(q->m_hRenderer->get_enabled(), i < k.shown) << k.value << " " << i;
            // 123456789 has nine digits, so the units stand at 8 x 10 / 2 = 40. Only seven are
            // visible, and the last of those is at 40 - 60 = -20, so the visible row is not itself
            // centred.
            EXPECT_FLOAT_EQ(q->m_hTransform->get_localPosition().x, 10.0f * float(k.count - 1) * 0.5f - 10.0f * float(i));
            if (i < k.shown)
            {
                EXPECT_NEAR(MainOffset(MaterialOf(q)).x, float(v % 10) * 0.1f, 1e-6f) << k.value << " " << i;
            }
            // Ten columns by four rows. The tiling is checked outside the visible branch because
            // hidden digits carry it as well.
            EXPECT_EQ(MainScale(MaterialOf(q)), ZE::Vector2(0.1f, 0.25f));
            v /= 10;
        }
    }
    d->SetValue(0);
    EXPECT_FLOAT_EQ((*d->m_hDigits)[0]->m_hTransform->get_localPosition().x, 0.0f) << "a lone 0 at the origin";

    // The row is held to 0..3, so 5 becomes 3 and its offset is 3 x 0.25 = 0.75. Likewise -2
    // becomes 0 further down.
    d->SetRow(5);
    EXPECT_EQ(d->m_row, 3);
    EXPECT_FLOAT_EQ(MainOffset(MaterialOf((*d->m_hDigits)[0])).y, 0.75f);
    // The same row again renders nothing: a hand-moved offset stays.
    MaterialOf((*d->m_hDigits)[0])->set_mainTextureOffset(ZE::Vector2(0.9f, 0.0f));
    // The clamped 5 is stored as 3, so asking for 3 is no change and returns before any material
    // is written.
    d->SetRow(3);
    EXPECT_FLOAT_EQ(MainOffset(MaterialOf((*d->m_hDigits)[0])).x, 0.9f);
    d->SetRow(-2);
    EXPECT_FLOAT_EQ(MainOffset(MaterialOf((*d->m_hDigits)[0])).y, 0.0f);

    d->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    d->SetAlpha(0.5f);
    // With a white colour and alpha 0.5, the red, green and blue carry the factor once and the
    // alpha twice: 0.5 x 0.5 = 0.25. The digit read is the third one, hidden at value 0, so hidden
    // digits follow the colour too.
    const ZE::Color c = EntryColor(MaterialOf((*d->m_hDigits)[2]), LevelSelectScoreDisplay::kColorEntry);
    EXPECT_EQ(c, ZE::Color(0.5f, 0.5f, 0.5f, 0.25f));

    // For 42 the digits stand at +5 and -5 about the display's place. The position getters add the
    // display's offset of 100 and then their own arguments.
    d->SetValue(42);
    d->SetOffset(100.0f, 0.0f);
    // The units digit right of the centre, the leading one left of it.
    EXPECT_FLOAT_EQ(d->GetUnitsDigitPosition(0.0f, 1.0f).x, 100.0f + 5.0f);
    EXPECT_FLOAT_EQ(d->GetUnitsDigitPosition(0.0f, 1.0f).y, 1.0f);
    EXPECT_FLOAT_EQ(d->GetLeadingDigitPosition(2.0f, 0.0f).x, 100.0f - 5.0f + 2.0f);
    d->SetActive(false);
    EXPECT_FALSE(d->IsActive());
}

// --- layered surfaces, tiles and emblems -----------------------------------------

TEST_F(MenuWidgetTest, LayeredItemTilesSmallLayersAndScrollsByWeight)
{
    Ref<ZE::GameObject> go = Quad("Backdrop");
    // The scale is set before Init, which records it. Animate multiplies this recorded scale and
    // not the current one.
    go->get_transform()->set_localScale(ZE::Vector3(2.0f, 3.0f, 1.0f));
    Ref<LayeredMenuItem> item = go->AddComponent<LayeredMenuItem>();
    // Tiling is measured against a surface of 3840 x 2160: a 512 texture repeats 3840 / 512 = 7.5
    // times across and 2160 / 512 = 4.21875 times up, and a 1920 x 1080 one twice each way. Layers
    // 1 and 2 are the same size, yet only layer 2 starts at -0.5, so that shift goes by the
    // layer's index.
    const int32_t sizes[6][2] = {{512, 512}, {1920, 1080}, {1920, 1080}, {3840, 2160}, {512, 512}, {3840, 2160}};
    for (const auto& s : sizes)
    {
        Ref<MenuTextureLayer> layer = rt::New<MenuTextureLayer>();
        layer->m_width = s[0];
        layer->m_height = s[1];
        layer->m_scrollSpeed = ZE::Vector2(1.0f, 2.0f);
        item->m_hLayers->Add(layer);
    }
    // The layers have to be in the list before Init, since that is where their tiling and starting
    // offsets are worked out.
    item->Init();
    const ZE::Vector4 expected[6] = {{7.5f, 4.21875f, 0.0f, 0.0f}, {2.0f, 2.0f, 0.0f, 0.0f}, {2.0f, 2.0f, -0.5f, -0.5f},
                                     {1.0f, 1.0f, 0.0f, 0.0f},   {7.5f, 4.21875f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f, 0.0f}};
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ((*item->m_layerST)[i], expected[i]) << i;

    // Indices just outside the six layers are ignored without an error, and no neighbouring layer
    // picks up the drift.
    item->SetLayerDrift(-1, 5.0f, 5.0f);
    item->SetLayerDrift(6, 5.0f, 5.0f);
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ((*item->m_layerDrift)[i], ZE::Vector2(0.0f, 0.0f));
    item->SetLayerDrift(1, 0.25f, 0.0f);

    item->m_restColorA = ZE::Color(0.1f, 0.2f, 0.3f, 1.0f);
    item->m_pulseColorA = ZE::Color(1.0f, 1.0f, 1.0f, 1.0f);
    // The curve is flat at 2, so the scale expected below does not depend on the time at which it
    // is read.
    item->m_hScaleCurve = ZE::AnimationCurve::Linear(0.0f, 2.0f, 1.0f, 2.0f);
    // Weight 0: rest colours, no scrolling (the drift still adds), the
    // recorded scale.
    item->Animate(false, 0.5f, 0.0f, 1.0f);
    ZE::Material* m = item->GetMaterial().Get();
    EXPECT_EQ(m->GetColor(rt::NewString(LayeredMenuItem::kPulseColorA)), item->m_restColorA);
    EXPECT_EQ((*item->m_layerST)[0], expected[0]);
    // Drift is added whole on each call, not multiplied by the time step or the weight: one call
    // gives 0.25 although the step is 0.5 and the weight 0.
    EXPECT_FLOAT_EQ((*item->m_layerST)[1].z, 0.25f);
    EXPECT_EQ(go->get_transform()->get_localScale(), ZE::Vector3(2.0f, 3.0f, 1.0f));

    // Full weight: pulse colour at curve value 1, scrolled by speed x dt,
    // scaled by the curve.
    item->Animate(false, 0.5f, 1.0f, 1.0f);
    EXPECT_EQ(m->GetColor(rt::NewString(LayeredMenuItem::kPulseColorA)), item->m_pulseColorA);
    // Scroll is speed x step x weight: 1 x 0.5 x 1 = 0.5 in x and 2 x 0.5 x 1 = 1 in y.
    EXPECT_FLOAT_EQ((*item->m_layerST)[0].z, 0.5f);
    EXPECT_FLOAT_EQ((*item->m_layerST)[0].w, 1.0f);
    // The offset builds up over calls: 0.25 from the first, then 0.25 of drift and 0.5 of scroll
    // from the second.
    EXPECT_FLOAT_EQ((*item->m_layerST)[1].z, 1.0f) << "two drifts and one scroll";
    EXPECT_EQ(go->get_transform()->get_localScale(), ZE::Vector3(4.0f, 6.0f, 1.0f));
    EXPECT_FLOAT_EQ(item->GetScaleX(), 4.0f);
    // With the first argument true the curve is passed over and the recorded scale returns, even
    // at full weight.
    item->Animate(true, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(go->get_transform()->get_localScale(), ZE::Vector3(2.0f, 3.0f, 1.0f)) << "kept scale";
}

TEST_F(MenuWidgetTest, TileCellsAndPagesFollowTheThreeByThreeAtlas)
{
    // Offsets count from the bottom of the texture while indices count from the top left, so index
    // 0 has y 2/3 and index 8 has y 0. Index 13 lies on the second page: 13 - 9 = 4, the middle
    // cell.
    struct Case { int32_t index; ZE::Vector4 cell; } cases[] = {
        {0, {1.0f / 3.0f, 1.0f / 3.0f, 0.0f, 2.0f / 3.0f}},
        {4, {1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f}},
        {8, {1.0f / 3.0f, 1.0f / 3.0f, 2.0f / 3.0f, 0.0f}},
        {13, {1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f}},
    };
    Ref<MenuTextureSet> pages = rt::New<MenuTextureSet>();
    for (int32_t i = 0; i < 2; ++i)
        pages->m_hTextures->Add(Tex());
    for (const Case& k : cases)
    {
        Ref<MenuTile> tile = Quad("Tile")->AddComponent<MenuTile>();
        // The index is set before Init because the cell is worked out there. The page can come
        // later, through SetPage.
        tile->m_index = k.index;
        tile->Init();
        EXPECT_NEAR(tile->m_cellST.z, k.cell.z, 1e-6f) << k.index;
        EXPECT_NEAR(tile->m_cellST.w, k.cell.w, 1e-6f) << k.index;
        EXPECT_FLOAT_EQ(tile->m_cellST.x, k.cell.x);
        tile->SetPage(pages);
        // Nine cells to a page: 4 / 9 is page 0 and 13 / 9 is page 1.
        EXPECT_EQ(tile->m_hTexture, pages->m_hTextures->get_Item(k.index / 9)) << k.index;
    }
}

TEST_F(MenuWidgetTest, TileRevealTakesEachHalfsCurvesAndSpinsOnlyWithASpeed)
{
    Ref<ZE::GameObject> go = Quad("Tile");
    go->get_transform()->set_localPosition(ZE::Vector3(0.0f, 10.0f, 0.0f));
    Ref<MenuTile> tile = go->AddComponent<MenuTile>();
    // The two pairs of curves end at very different heights, 1 and 2 against 10 and 20, so a
    // result taken from the wrong half cannot pass.
    tile->m_hRevealCurveZ1 = ZE::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    tile->m_hRevealCurveW1 = ZE::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 2.0f);
    tile->m_hRevealCurveZ2 = ZE::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 10.0f);
    tile->m_hRevealCurveW2 = ZE::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 20.0f);
    tile->m_hBobCurve = ZE::AnimationCurve::Linear(0.0f, 4.0f, 1.0f, 4.0f);
    tile->Init();
    const ZE::Quaternion before = go->get_transform()->get_localRotation();
    ZE::Material* m = tile->GetMaterial().Get();
    // A progress of exactly 0.5 still belongs to the first half. The last case goes back from 1 to
    // 0.25, so the half is chosen afresh on each call and is not a one-way switch.
    struct Case { float progress, z, w; } cases[] = {{0.5f, 0.25f + 0.5f, 0.25f + 1.0f}, {1.0f, 0.25f + 5.0f, 0.25f + 10.0f}, {0.25f, 0.25f + 0.25f, 0.25f + 0.5f}};
    for (const Case& k : cases)
    {
        tile->Animate(false, 0.1f, 0.0f, 0.5f, 0.3f, k.progress);
        const ZE::Color v = m->GetColor(rt::NewString(MenuRevealShader::kReveal));
        EXPECT_FLOAT_EQ(v.r, 0.5f);
        EXPECT_FLOAT_EQ(v.b, k.z) << k.progress;
        EXPECT_FLOAT_EQ(v.a, k.w) << k.progress;
        EXPECT_FLOAT_EQ(Entry(m, MenuRevealShader::kProgressEntry), k.progress);
    }
    // The recorded height plus the bob at half weight, 10 + 4 x 0.5 = 12. Three calls have run by
    // now, so the bob is not added on top of the last one.
    EXPECT_FLOAT_EQ(go->get_transform()->get_localPosition().y, 12.0f) << "the bob at half weight";
    EXPECT_EQ(go->get_transform()->get_localRotation(), before);
    // With no spin speed the property may be missing from the material or be 0; either counts as
    // no turn.
    EXPECT_FALSE(m->HasProperty(rt::NewString(MenuRevealShader::kTurn)) && m->GetFloat(rt::NewString(MenuRevealShader::kTurn)) != 0.0f);

    tile->m_fSpinSpeed = 90.0f;
    tile->Animate(true, 0.5f, 0.0f, 1.0f, 0.0f, 0.0f);
    // 90 a second for 0.5 seconds is 45. The tile's angle goes down to -45 while the material is
    // given +45, so the two have opposite signs. The first argument stops the bob but not the
    // spin.
    EXPECT_FLOAT_EQ(tile->m_fAngle, -45.0f);
    EXPECT_FLOAT_EQ(m->GetFloat(rt::NewString(MenuRevealShader::kTurn)), 45.0f);
    EXPECT_FLOAT_EQ(go->get_transform()->get_localPosition().y, 10.0f) << "still: no bob";
}

TEST_F(MenuWidgetTest, EmblemPartsShareNumberedCopiesWithStaggeredPhases)
{
    Ref<ZE::GameObject> root = Quad("Emblem");
    ZE::Material* rootMaterial = root->GetComponent<ZE::MeshRenderer>()->get_sharedMaterial().Get();
    // The fifth name carries the same number as the first, with a letter after it, to show that
    // parts are matched by number and not by the whole name. Part n uses material slot n - 1.
    const char* names[] = {"Part1", "Part2", "Part3", "Part4", "Part1b"};
    Ref<ZE::GameObject> parts[5];
    for (int32_t i = 0; i < 5; ++i)
    {
        parts[i] = Quad(names[i]);
        parts[i]->get_transform()->SetParent(root->get_transform(), false);
    }
    // Switched off before Init, so the search for parts is shown to reach inactive children.
    parts[3]->SetActive(false);
    Ref<MenuEmblem> emblem = root->AddComponent<MenuEmblem>();
    // The texture must be set before Init: an emblem without one leaves its parts' materials
    // alone, as the end of this test shows.
    emblem->m_hTexture = Tex();
    emblem->Init();
    auto shared = [](Ref<ZE::GameObject> go) { return go->GetComponent<ZE::MeshRenderer>()->get_sharedMaterial().Get(); };
    EXPECT_EQ(shared(root), rootMaterial) << "no part number in its name";
    EXPECT_EQ(shared(parts[0]), shared(parts[4])) << "one copy per part number";
    EXPECT_NE(shared(parts[3]), nullptr);
    EXPECT_EQ(shared(parts[3]), (*emblem->m_hMaterials)[3].Get()) << "inactive parts too";
    // No part has the number 5, so its slot stays empty and Init makes no copy for it.
    EXPECT_EQ((*emblem->m_hMaterials)[4], nullptr);
    // Part i runs at phase - gap / 8 * i, wrapped into 0..1; t moves only the
    // node's curves.  A phase far out is wrapped in one step; a phase that
    // is no number starts at 0.
    struct Phase
    {
        // In the second case the step is 4 / 8 = 0.5, so the phases 0.2, -0.3, -0.8 and -1.3 wrap
        // to 0.2, 0.7, 0.2 and 0.7. In the fourth, -1000.25 wraps to 0.75 and then falls by 0.25 a
        // part. With an infinite phase the step has no effect and all the parts get 0.
        float t, phase, gap, expected[4];
    } cases[] = {
        {0.9f, 0.2f, 0.8f, {0.2f, 0.1f, 0.0f, 0.9f}},
        {0.0f, 0.2f, 4.0f, {0.2f, 0.7f, 0.2f, 0.7f}},
        {0.3f, 1.75f, 0.0f, {0.75f, 0.75f, 0.75f, 0.75f}},
        {0.3f, -1000.25f, 2.0f, {0.75f, 0.5f, 0.25f, 0.0f}},
        {0.3f, std::numeric_limits<float>::infinity(), 1.0f, {0.0f, 0.0f, 0.0f, 0.0f}},
    };
    for (const Phase& c : cases)
    {
        emblem->Animate(1.0f, c.t, c.phase, c.gap);
        for (int32_t i = 0; i < 4; ++i)
        {
            // The distance is measured round the wrap, because rounding can land just below 1
            // where 0 is expected: 0.9999 against 0 counts as 0.0001. The two range checks after
            // it still demand a value from 0 up to but not including 1.
            const float p = Entry((*emblem->m_hMaterials)[i].Get(), MenuRevealShader::kPhaseEntry);
            // 0 and 1 are the same place on the wrap.
            EXPECT_NEAR(std::min(std::fabs(p - c.expected[i]), 1.0f - std::fabs(p - c.expected[i])), 0.0f, 1e-3f) << c.phase << " " << i;
            EXPECT_GE(p, 0.0f) << c.phase << " " << i;
            EXPECT_LT(p, 1.0f) << c.phase << " " << i;
        }
    }
    // A new emblem's curves have no keys: the node keeps its own scale and
    // height.
    emblem->Animate(1.5f, 0.5f, 0.0f, 1.0f);
    // Only x and y take the scale argument; z stays at 1.
    EXPECT_EQ(root->get_transform()->get_localScale(), ZE::Vector3(1.5f, 1.5f, 1.0f));
    EXPECT_FLOAT_EQ(root->get_transform()->get_localPosition().y, 0.0f);

    // The same name pattern without a texture: the child keeps its own material, but the node's
    // curves still run.
    Ref<ZE::GameObject> bare = Quad("Plain");
    Ref<ZE::GameObject> child = Quad("Part1");
    child->get_transform()->SetParent(bare->get_transform(), false);
    ZE::Material* before = shared(child);
    Ref<MenuEmblem> untextured = bare->AddComponent<MenuEmblem>();
    untextured->m_hScaleCurve = ZE::AnimationCurve::Linear(0.0f, 2.0f, 1.0f, 2.0f);
    untextured->m_hBobCurve = ZE::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 10.0f);
    untextured->Init();
    untextured->Animate(1.5f, 0.5f, 0.0f, 1.0f);
    EXPECT_EQ(shared(child), before);
    // The argument and the curve multiply, 1.5 x 2 = 3, and the height is the bob curve at 0.5, 10
    // x 0.5 = 5.
    EXPECT_EQ(bare->get_transform()->get_localScale(), ZE::Vector3(3.0f, 3.0f, 1.0f));
    EXPECT_NEAR(bare->get_transform()->get_localPosition().y, 5.0f, 1e-5f);
}

// --- groups and anchors ----------------------------------------------------------

TEST_F(MenuWidgetTest, AnchorsMeasureFromTheScreenEdgesInReferenceLines)
{
    Ref<ScreenMetrics> metrics = Services::GetScreenMetrics();
    // Mode 0 keeps the object's own coordinate, mode 1 measures in from the left or bottom edge,
    // and mode 2 from the right or top. With a half width of 960 and an offset of 100 that gives
    // -860 or 860; with a half height of 540 and an offset of 40, -500 or 500.
    struct Case { int32_t halfWidth, modeX, offsetX, modeY, offsetY; ZE::Vector3 expected; } cases[] = {
        {960, 2, 100, 0, 0, {860.0f, 7.0f, 2.0f}},
        {1200, 2, 100, 0, 0, {1100.0f, 7.0f, 2.0f}},
        {960, 1, 100, 2, 40, {-860.0f, 500.0f, 2.0f}},
        {960, 0, 0, 1, 40, {5.0f, -500.0f, 2.0f}},
        {960, 0, 0, 0, 0, {5.0f, 7.0f, 2.0f}},
    };
    for (const Case& k : cases)
    {
        // The metrics are set before the anchor's Init, which reads them once to place the object.
        // The wider screen in the second case moves the result from 860 to 1100.
        metrics->SetRefHalfWidth(k.halfWidth);
        metrics->SetRefHalfHeightInt(540);
        Ref<ZE::GameObject> go = rt::New<ZE::GameObject>(rt::NewString("Anchored"));
        go->get_transform()->set_localPosition(ZE::Vector3(5.0f, 7.0f, 2.0f));
        Ref<MenuScreenAnchor> a = go->AddComponent<MenuScreenAnchor>();
        a->m_modeX = k.modeX, a->m_offsetX = k.offsetX, a->m_modeY = k.modeY, a->m_offsetY = k.offsetY;
        a->Init();
        EXPECT_EQ(go->get_transform()->get_localPosition(), k.expected) << k.halfWidth << " " << k.modeX << " " << k.modeY;
    }
    // A quad takes the place as its new base.
    metrics->SetRefHalfWidth(960);
    Ref<ZE::GameObject> go = Quad("AnchoredQuad");
    Ref<MenuQuad> q = go->AddComponent<MenuQuad>();
    // The quad has already recorded its base at the origin when the anchor runs. Had the anchor
    // moved only the transform, the SetOffset below would put the quad back at x 0.
    q->Init();
    Ref<MenuScreenAnchor> a = go->AddComponent<MenuScreenAnchor>();
    a->m_modeX = 2, a->m_offsetX = 100;
    a->Init();
    q->SetOffset(0.0f, 10.0f);
    EXPECT_EQ(go->get_transform()->get_localPosition(), ZE::Vector3(860.0f, 10.0f, 0.0f));
}

TEST_F(MenuWidgetTest, GroupsScaleQuadsFromTheirStateUnlessFixedAndRecordsKeepTheirValues)
{
    Ref<MenuGroup> g = rt::New<MenuGroup>();
    Ref<ZE::GameObject> a = Quad("A"), b = Quad("B");
    a->get_transform()->set_localScale(ZE::Vector3(10.0f, 20.0f, 1.0f));
    b->get_transform()->set_localScale(ZE::Vector3(10.0f, 20.0f, 1.0f));
    Ref<MenuQuad> qa = a->AddComponent<MenuQuad>(), qb = b->AddComponent<MenuQuad>();
    // A quad with this flag stays in the group but takes no part in its scaling.
    qb->m_fixedScale = true;
    qa->Init();
    qb->Init();
    g->m_hQuads->Add(qa);
    g->m_hQuads->Add(qb);
    // The same quad is also in the second list, so it is handled twice in one Animate. Together
    // with the two calls below this would show up as a scale that grows.
    g->m_hExtraQuads->Add(qa);
    for (int32_t i = 0; i < 2; ++i)
        g->Animate(0.1f, 0.0f, 0.0f, 1.5f);
    // 10 x 1.5 = 15 after both calls. Scaling from the current size would give at least 22.5.
    EXPECT_EQ(a->get_transform()->get_localScale(), ZE::Vector3(15.0f, 30.0f, 1.0f)) << "from the state, not compounded";
    EXPECT_EQ(b->get_transform()->get_localScale(), ZE::Vector3(10.0f, 20.0f, 1.0f));

    Ref<MenuIdText> x = rt::New<MenuIdText>(), y = rt::New<MenuIdText>();
    x->m_id = 3, x->m_hText = rt::NewString("abc"), x->m_b = 9;
    EXPECT_FALSE(x->Same(y));
    y->CopyFrom(x);
    // CopyFrom is followed by a new string with the same letters, so the comparison cannot pass
    // merely because both records hold the same object.
    y->m_hText = rt::NewString("abc");
    EXPECT_TRUE(x->Same(y)) << "strings by value";
    Ref<MenuIdFlagText> f = rt::New<MenuIdFlagText>(), h = rt::New<MenuIdFlagText>();
    f->m_flag = true;
    EXPECT_FALSE(f->Same(h));
    h->CopyFrom(f);
    EXPECT_TRUE(f->Same(h));
    // From here on the checks pin the starting values of fresh records, which hold for any field
    // that a screen's data does not fill in.
    EXPECT_EQ(rt::New<MenuExtentRecord>()->m_fA, std::numeric_limits<float>::max());
    EXPECT_TRUE(rt::New<MenuRectRecord>()->m_on);
    EXPECT_EQ(rt::New<MenuPage>()->m_id, -1);
    Ref<MenuContentData> content = Quad("Content")->AddComponent<MenuContentData>();
    EXPECT_EQ(content->m_first, -1);
    EXPECT_EQ(content->m_scoreA, 2500000);
    EXPECT_EQ(content->m_accent, ZE::Color(36.0f / 255.0f, 0.0f, 77.0f / 255.0f, 1.0f));
    EXPECT_FLOAT_EQ((*content->m_hCurves)[0]->Evaluate(0.5f), 1.0f);
    EXPECT_EQ((*content->m_hCurves)[2]->get_keys()->get_Length(), 0);
    EXPECT_EQ(content->m_modeB, 2);
    // Each slot from its own texture, uncached; a slot without texture
    // stays empty.
    Ref<rt::Array<Ref<ZE::Texture2D>>> textures = rt::NewArray<Ref<ZE::Texture2D>>(MenuRampSet::kRamps);
    (*textures)[0] = rt::FromObject<ZE::Texture2D>(static_cast<System::Object*>(GetOrCreateScriptingWrapper(NewTexture())));
    (*textures)[26] = (*textures)[0];
    Ref<MenuRampSet> ramps = MenuRampSet::Build(textures);
    EXPECT_TRUE(ramps->m_built);
    ASSERT_EQ(ramps->m_hRamps->get_Length(), MenuRampSet::kRamps);
    EXPECT_NE(ramps->Get(0), nullptr);
    EXPECT_EQ(ramps->Get(1), nullptr);
    EXPECT_NE(ramps->Get(26), ramps->Get(0)) << "no cache";
}

// --- song page progress ------------------------------------------------------

TEST_F(MenuWidgetTest, ProgressShowsTheScoreRowsItemIconsAndMarkersOfTheSavedResults)
{
    // The save is a global service, so the test works on a new one and puts the old one back as
    // its last step.
    Ref<SaveData> saved = Services::m_hSaveData;
    Services::m_hSaveData = rt::New<SaveData>(true);
    Ref<SaveData> save = Services::m_hSaveData;
    Ref<FrontEndController> fe = m_Root->AddComponent<FrontEndController>();
    // Page 0 comes first and has no song, so page n + 1 belongs to song n. The widgets below sit
    // on page 1, while the save is asked about song 0.
    fe->m_hPages->Add(rt::New<MenuPage>());
    // Two song pages; page 1 has the widgets: a row object per counter,
    // three item icons and three marker dots.
    Ref<ZE::GameObject> rows[5];
    for (int32_t p = 1; p <= 2; ++p)
    {
        Ref<MenuPage> page = rt::New<MenuPage>();
        Ref<MenuSongSettings> song = m_Root->AddComponent<MenuSongSettings>();
        song->m_clearScore = 500;
        // Threshold 0 is the highest and threshold 2 the lowest, and the clear score lies below
        // all three. A single best score can thus reach some of the targets and miss others.
        song->m_threshold0 = 3000, song->m_threshold1 = 2000, song->m_threshold2 = 1000;
        song->m_itemCount = 3;
        page->m_hSettings = song;
        fe->m_hPages->Add(page);
    }
    MenuPage* page = fe->m_hPages->get_Item(1).Get();
    for (int32_t r = 0; r < 5; ++r)
    {
        // Each counter gets its own object because hiding a counter hides the object it was built
        // on; with a shared one, hiding the best score would hide every row.
        rows[r] = rt::New<ZE::GameObject>(rt::NewString("Row"));
        rows[r]->get_transform()->SetParent(m_Root->get_transform(), false);
    }
    page->m_hBestDisplay = rt::New<MenuDigitCounter>(rows[0], rt::NewString("Best"), 1, 0.0f, 0.0f);
    page->m_hClearDisplay = rt::New<MenuDigitCounter>(rows[1], rt::NewString("Clear"), 0, 0.0f, 0.0f);
    for (int32_t k = 0; k < 3; ++k)
        (*page->m_hThresholdDisplays)[k] = rt::New<MenuDigitCounter>(rows[2 + k], rt::NewString("Threshold"), 0, 0.0f, 0.0f);
    auto quad = [&](const char* name) {
        Ref<MenuQuad> q = Quad(name)->AddComponent<MenuQuad>();
        q->Init();
        return q;
    };
    for (int32_t k = 0; k < 3; ++k)
        (*page->m_hItemIcons)[k] = quad("Item");
    // The page's threshold and icon arrays are there already and are filled by index, whereas the
    // dot array is made here with one entry per marker.
    page->m_hDots = rt::NewArray<Ref<MenuQuad>>(3);
    for (int32_t i = 0; i < 3; ++i)
        (*page->m_hDots)[i] = quad("Dot");
    // The atlas row is read from the units digit, which any value from 0 up shows.
    auto row = [](Ref<MenuDigitCounter> c) { return MainOffset(MaterialOf((*c->m_hDigits)[0])).y; };
    auto offset = [](Ref<MenuQuad> q) { return MainOffset(q->GetMaterial().Get()); };

    // Nothing played: no best-score row, every target on the missed row.
    save->SetValue(16, 1);
    fe->RefreshSongProgress();
    // The refresh also writes the pages' targets into the save. Page 2 has no widgets, and its
    // record, that of song 1, is filled all the same.
    EXPECT_EQ(save->GetClearScore(0), 500);
    EXPECT_EQ(save->GetRankThreshold(1, 0), 3000) << "every page's record is seeded";
    EXPECT_FALSE(rows[0]->get_activeSelf());
    EXPECT_FLOAT_EQ(row(page->m_hClearDisplay), 0.5f);
    for (int32_t k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(row((*page->m_hThresholdDisplays)[k]), 0.5f) << k;

    // A best of 2500 with items 0 and 2: the best row shows, the clear score
    // and thresholds 1 and 2 are reached, threshold 0 is not.
    save->RaiseBestScore(0, 2500);
    // One bit per item, lowest first: 0b101 holds items 0 and 2. Their icons move to x 0.5, and
    // the missing item 1 stays at 0.
    save->SetSongFlags(0, 0b101);
    fe->RefreshSongProgress();
    EXPECT_TRUE(rows[0]->get_activeSelf());
    EXPECT_FLOAT_EQ(row(page->m_hClearDisplay), 0.0f);
    // 2500 is below 3000 but above 2000 and 1000, and a target that is reached moves from atlas
    // row 0.5 to row 0.
    const float wantRow[3] = {0.5f, 0.0f, 0.0f};
    for (int32_t k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(row((*page->m_hThresholdDisplays)[k]), wantRow[k]) << k;
    const float wantItem[3] = {0.5f, 0.0f, 0.5f};
    for (int32_t k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(offset((*page->m_hItemIcons)[k]).x, wantItem[k]) << k;
    // Markers with progress 1: song 0 played (0.25, its own: y 0.5), song 1
    // open and unplayed (0.25), song 2 locked (0.5).
    const float wantMarker[3] = {0.25f, 0.25f, 0.5f};
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ(offset((*page->m_hDots)[i]).x, wantMarker[i]) << i;
        EXPECT_FLOAT_EQ(offset((*page->m_hDots)[i]).y, i == 0 ? 0.5f : 0.0f) << i;
    }
    // Song 0 at its first threshold: marker 0 goes to 0; after the post-game
    // flag its clear score counts first (0.75).
    save->RaiseBestScore(0, 3000);
    fe->RefreshPageLocks();
    EXPECT_FLOAT_EQ(offset((*page->m_hDots)[0]).x, 0.0f);
    save->SetValue(19, 1);
    fe->RefreshPageLocks();
    EXPECT_FLOAT_EQ(offset((*page->m_hDots)[0]).x, 0.75f);
    Services::m_hSaveData = saved;
}

// --- option lists --------------------------------------------------------------

namespace
{
// A list screen's group: one sprite per name (an entry sprite with its
// selector) and label texts, in the given scene order.
Ref<MenuGroup> ListGroup(MenuWidgetTest& t, const std::vector<std::string>& sprites, const std::vector<std::string>& labels)
{
    // The sprites keep the order in which they are passed. The list builders number their entries
    // by this order, so it is part of what the callers test.
    Ref<MenuGroup> g = rt::New<MenuGroup>();
    for (const std::string& name : sprites)
    {
        Ref<ZE::GameObject> go = t.PublicQuad(name.c_str());
        // A search that may match only at position 0 is a prefix test: Entry12 gets a selector,
        // Choice3 does not.
        if (name.rfind("Entry", 0) == 0)
            go->AddComponent<OptionSelector>();
        Ref<MenuQuad> q = go->AddComponent<MenuQuad>();
        q->Init();
        g->m_hQuads->Add(q);
    }
    for (const std::string& name : labels)
        g->m_hLabels->Add(rt::New<ZE::GameObject>(rt::NewString(name.c_str()))->AddComponent<MenuTextLabel>());
    return g;
}

std::vector<std::string> Names(const char* prefix, std::initializer_list<int32_t> keys)
{
    // Keys keep the order given, so 13 and 12 after Entry give Entry13 and then Entry12.
    std::vector<std::string> v;
    for (int32_t k : keys)
        v.push_back(prefix + std::to_string(k));
    return v;
}

std::vector<std::string> SettingsSprites()
{
    // Entries 13 before 12 in the scene; the choices; one marker.
    std::vector<std::string> v = Names("Entry", {13, 12, 14, 15, 16, 17, 18, 19});
    // The upper bound is included, which makes 33 choices, numbered 0 to 32.
    for (int32_t c = 0; c <= 32; ++c)
        v.push_back("Choice" + std::to_string(c));
    v.push_back("Marker16");
    // This name fits no pattern; the builder has to pass over it without filing it or failing.
    v.push_back("Unrelated");
    return v;
}
}  // namespace

TEST_F(MenuWidgetTest, TheSettingsListSelectsItsChoicesFromTheSaveAndFilesItsObjectsByName)
{
    Ref<SaveData> saved = Services::m_hSaveData;
    const struct
    {
        // The first two numbers are a save index and the value stored there, the third is the key
        // of the entry, and the last is the choice it must end on. Stored values need not equal
        // choices: language 5 ends on choice 17, while 0, 1 and 2 all end on 14.
        int32_t index, value, entry, want;
    } cases[] = {
        {1, 3, 12, 2}, {1, 1, 12, 1}, {1, 0, 12, 0},  // quality: only 0 to 2 select
        {6, 0, 13, 6}, {6, 1, 13, 6}, {6, 3, 13, 7},  // mode: 2 and 3 select
        {0, 0, 18, 14}, {0, 1, 18, 14}, {0, 2, 18, 14}, {0, 5, 18, 17},  // language
        {7, 1, 16, 11}, {11, 0, 17, 12},
    };
    for (const auto& c : cases)
    {
        // Each case needs a new save and a new controller, because a controller that already holds
        // these entries would reject the same keys a second time.
        Services::m_hSaveData = rt::New<SaveData>(true);
        Services::m_hSaveData->SetValue(c.index, c.value);
        Ref<FrontEndController> fe = m_Root->AddComponent<FrontEndController>();
        fe->BuildSettingsList(ListGroup(*this, SettingsSprites(), {"Label12", "Label19", "Other"}));
        Ref<OptionSelector> entry = fe->m_hSpriteItems->get_Item(c.entry)->GetEntry();
        EXPECT_EQ(entry->CommittedValue(), c.want) << "value " << c.index << " = " << c.value;
        // Building leaves pending and committed equal, so no entry starts out as being browsed.
        EXPECT_EQ(entry->PendingValue(), c.want) << "value " << c.index << " = " << c.value;
    }

    Services::m_hSaveData = rt::New<SaveData>(true);
    Ref<FrontEndController> fe = m_Root->AddComponent<FrontEndController>();
    fe->BuildSettingsList(ListGroup(*this, SettingsSprites(), {"Label12", "Label19"}));
    // Menu indices follow the scene's order, not the keys.
    EXPECT_EQ(fe->m_hSpriteItems->get_Item(13)->GetMenuIndex(), 0);
    EXPECT_EQ(fe->m_hSpriteItems->get_Item(12)->GetMenuIndex(), 1);
    // The eight entries are listed by key in scene order. Entry 13 stands first in the sprites, so
    // its key is at position 0 and its menu index is 0.
    ASSERT_EQ(fe->m_SettingsKeys->get_Count(), 8);
    EXPECT_EQ(fe->m_SettingsKeys->get_Item(0), 13);
    EXPECT_EQ(fe->m_hChoiceSprites->get_Count(), 33);
    EXPECT_TRUE(fe->m_hEntryMarkers->ContainsKey(16));
    EXPECT_EQ(fe->m_hEntryLabels->get_Count(), 2);
    EXPECT_TRUE(fe->m_hEntryLabels->ContainsKey(19));
    EXPECT_EQ(fe->m_hTextItems->get_Item(12).Get(), nullptr) << "an entry without a text stores none";
    // The two 18s are unrelated: one is the entry's key, the other the number of choices it
    // offers.
    EXPECT_EQ(fe->m_hSpriteItems->get_Item(18)->GetEntry()->Count(), 18);

    // A second object with an entry's name: the dictionary's error stops it.
    std::vector<std::string> twice = SettingsSprites();
    twice.push_back("Entry12");
    // A new controller is needed: on the one above, the first entry would already clash and the
    // repeated Entry12 would never be reached.
    Ref<FrontEndController> other = m_Root->AddComponent<FrontEndController>();
    std::string message;
    EXPECT_EQ(gametest::Thrown([&] { other->BuildSettingsList(ListGroup(*this, twice, {})); }, &message), "ArgumentException");
    EXPECT_EQ(message, "An item with the same key has already been added.");
    Services::m_hSaveData = saved;
}

TEST_F(MenuWidgetTest, TheDisplayAndThirdListsTakeTheirValuesInTheTablesOrder)
{
    Ref<FrontEndController> fe = m_Root->AddComponent<FrontEndController>();
    std::vector<std::string> display = Names("Entry", {20, 21, 22});
    for (const std::string& s : Names("Choice", {33, 34, 35, 36, 37, 38, 39, 40}))
        display.push_back(s);
    fe->BuildDisplayList(ListGroup(*this, display, {"Label21"}));
    Ref<OptionSelector> e21 = fe->m_hSpriteItems->get_Item(21)->GetEntry();
    ASSERT_EQ(e21->Count(), 2);
    // The scene lists choice 38 before 39, but the values come out as 39 and then 38, so their
    // order is the table's own. The first value added is the one selected, which makes 39 the
    // committed value.
    EXPECT_EQ(e21->ValueAt(0), 39);
    EXPECT_EQ(e21->ValueAt(1), 38);
    EXPECT_EQ(e21->CommittedValue(), 39);
    EXPECT_TRUE(fe->m_hEntryLabels->ContainsKey(21));

    // The entries 27 to 30 are put before 23 to 26, so the key expected at position 0 is the
    // scene's first and not the smallest.
    std::vector<std::string> extra = Names("Entry", {27, 28, 29, 30, 23, 24, 25, 26});
    for (int32_t c = 41; c <= 59; ++c)
        extra.push_back("Choice" + std::to_string(c));
    fe->BuildExtraList(ListGroup(*this, extra, {}));
    EXPECT_EQ(fe->m_ExtraSettingsKeys->get_Item(0), 27);
    Ref<OptionSelector> e30 = fe->m_hSpriteItems->get_Item(30)->GetEntry();
    // As with entry 21, the higher choice comes first although the scene gives them in rising
    // order.
    EXPECT_EQ(e30->ValueAt(0), 59);
    EXPECT_EQ(e30->ValueAt(1), 58);
    EXPECT_FALSE(fe->m_hTextItems->ContainsKey(23)) << "the third list files no entry texts";
    EXPECT_EQ(FrontEndController::GetMenuColour(9), ZE::Color(1.0f, 242.0f / 255.0f, 0.0f, 1.0f));
}
}  // namespace glyphtest
