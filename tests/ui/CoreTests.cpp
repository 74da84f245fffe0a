// The UI package's indexed list, object pools and shared list pools, and
// the colour and float tweens with their driver running as a coroutine of a
// real behaviour through the player loop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scripting-api/ZeruzEngine.CoreModule/Objects/Attributes.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/FieldTexts.h"
#include "tests/ui/UITestScripts.h"
#include "ui/Core/Collections.h"
#include "ui/Core/Image.h"
#include "ui/Core/Masking.h"
#include "ui/Core/MeshEffects.h"
#include "ui/Core/Text.h"
#include "ui/Core/Tweens.h"
#include "ui/EventSystem/EventSystem.h"
#include "ui/EventSystem/GraphicRaycaster.h"
#include "ui/EventSystem/Raycasters.h"
#include "ui/Layout/CanvasScaler.h"
#include "ui/Layout/LayoutGroups.h"
#include "ui/Widgets/Button.h"
#include "ui/Widgets/Dropdown.h"
#include "ui/Widgets/InputField.h"
#include "ui/Widgets/ScrollRect.h"
#include "ui/Widgets/Scrollbar.h"
#include "ui/Widgets/Slider.h"
#include "ui/Widgets/Toggle.h"

namespace uitest
{
namespace
{
using behaviourtest::Frame;
using behaviourtest::Frames;
using behaviourtest::LogCapture;
typedef Ref<System::Object> Item;

// Each call makes a distinct object, so the tests can tell items apart by address alone; a bare
// System::Object carries no value to compare.
Item NewItem() { return rt::New<System::Object>(); }

// Runs f and compares the name of the thrown object's own class with typeName. A base class name
// therefore does not match a derived exception: an ArgumentNullException would fail a check for
// "ArgumentException". When nothing is thrown the result is false, and anything other than a
// System::Exception pointer passes through to the caller.
template<class F>
bool Raises(const char* typeName, F&& f)
{
    try
    {
        f();
    }
    catch (System::Exception* e)
    {
        return e->rt_class->name == typeName;
    }
    return false;
}

TEST(IndexedUniqueList, RemovalSwapsTheLastItemInAndKeepsTheMapExact)
{
    Ref<IndexedUniqueList<Item>> list = rt::New<IndexedUniqueList<Item>>();
    Item a = NewItem(), b = NewItem(), c = NewItem();
    list->Add(a);
    list->Add(b);
    list->Add(c);
    // Removal fills the hole with the last item instead of shifting: [a, b, c] becomes [c, b]. The
    // map has to follow in two places, with c going from index 2 to 0 and a's entry dropped, while
    // b keeps index 1.
    list->RemoveAt(0);
    ASSERT_EQ(list->get_Count(), 2);
    EXPECT_EQ(list->get_Item(0).Get(), c.Get());
    EXPECT_EQ(list->IndexOf(c), 0);
    EXPECT_EQ(list->IndexOf(b), 1);
    EXPECT_EQ(list->IndexOf(a), -1);
    EXPECT_FALSE(list->Contains(a));

    // The last index leaves the others alone.
    list->RemoveAt(1);
    EXPECT_EQ(list->IndexOf(c), 0);
    EXPECT_FALSE(list->Contains(b));
    // The list is [c] here, so Remove finds nothing and reports false. The first AddUnique then
    // puts b back at index 1, which the indexer step below relies on, and the second one refuses
    // the duplicate by returning false.
    EXPECT_FALSE(list->Remove(b));
    EXPECT_TRUE(list->AddUnique(b));
    EXPECT_FALSE(list->AddUnique(b));

    // The indexer moves the map entry from the old item to the new.
    Item d = NewItem();
    list->set_Item(1, d);
    EXPECT_TRUE(list->Contains(d));
    EXPECT_FALSE(list->Contains(b));
    EXPECT_EQ(list->IndexOf(d), 1);

    // Add refuses a duplicate by raising, where AddUnique returns false. Null raises as well, even
    // for the plain question Contains asks, so callers have to rule out null before they query.
    EXPECT_TRUE(Raises("ArgumentException", [&] { list->Add(d); }));
    EXPECT_TRUE(Raises("NotSupportedException", [&] { list->Insert(0, a); }));
    EXPECT_TRUE(Raises("NotImplementedException", [&] { list->GetEnumerator(); }));
    EXPECT_TRUE(Raises("ArgumentNullException", [&] { list->Add(nullptr); }));
    EXPECT_TRUE(Raises("ArgumentNullException", [&] { list->Contains(nullptr); }));
}

TEST(IndexedUniqueList, IndexesFollowSort)
{
    Ref<IndexedUniqueList<int32_t>> list = rt::New<IndexedUniqueList<int32_t>>();
    for (int32_t v : {5, 3, 9, 1, 7})
        list->Add(v);
    // The comparer returns -1, 0 or 1 from two comparisons, which cannot overflow as a subtraction
    // could. Sorting moves the items under the map, so the entries must be rewritten: 5 was added
    // at index 0 and has to be found at index 2 afterwards.
    list->Sort([](int32_t x, int32_t y) { return x < y ? -1 : (y < x ? 1 : 0); });
    const int32_t sorted[] = {1, 3, 5, 7, 9};
    for (int32_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(list->get_Item(i), sorted[i]);
        EXPECT_EQ(list->IndexOf(sorted[i]), i);
    }
}

TEST(IndexedUniqueList, ClearingKeepsTheStorageForTheNextFill)
{
    Ref<IndexedUniqueList<int32_t>> list = rt::New<IndexedUniqueList<int32_t>>();
    for (int32_t v = 0; v < 40; ++v)
        list->Add(v);
    // Raw addresses of the map and its bucket array, taken after the first fill has grown them to
    // hold 40 entries. They serve only for the identity checks in the loop, which show that Clear
    // empties the storage instead of replacing it.
    auto* map = list->m_IndexOf.Get();
    auto* buckets = map->_buckets.Get();
    for (int round = 0; round < 3; ++round)
    {
        list->Clear();
        EXPECT_EQ(list->get_Count(), 0);
        EXPECT_FALSE(list->Contains(7));
        EXPECT_EQ(list->IndexOf(39), -1);
        // The refill uses 100 to 139 instead of the earlier 0 to 39, and 139, the fortieth item,
        // has to sit at index 39. The count matches the first fill, so the buckets have no reason
        // to grow.
        for (int32_t v = 0; v < 40; ++v)
            list->Add(100 + v);
        EXPECT_EQ(list->IndexOf(139), 39);
        EXPECT_EQ(list->m_IndexOf.Get(), map) << "round " << round;
        EXPECT_EQ(list->m_IndexOf->_buckets.Get(), buckets) << "no growth once warm";
    }
}

// The pool is given a plain function pointer, which has no state of its own, so the count lives at
// namespace scope. It outlives a test, hence the reset at the start of the one that reads it.
int g_Gets = 0;
void CountGet(Item) { ++g_Gets; }

TEST(ObjectStackPool, CountsOnlyConstructedItemsAndReusesReleasedOnes)
{
    g_Gets = 0;
    // The first callback runs on every Get, whether the item is new or reused. Three Gets with one
    // Release between them therefore give g_Gets == 3 while CreatedCount stays at 2.
    Ref<ObjectStackPool<System::Object>> pool = rt::New<ObjectStackPool<System::Object>>(&CountGet, nullptr);
    Item a = pool->Get();
    Item b = pool->Get();
    EXPECT_NE(a.Get(), b.Get());
    EXPECT_EQ(pool->CreatedCount, 2);
    pool->Release(a);
    Item again = pool->Get();
    EXPECT_EQ(again.Get(), a.Get()) << "a released item comes back as the same object";
    EXPECT_EQ(pool->CreatedCount, 2);
    EXPECT_EQ(g_Gets, 3);
}

TEST(ObjectStackPool, ARepeatedReleaseIsReportedAndNoItemGoesToTwoTakers)
{
    Ref<ObjectStackPool<System::Object>> pool = rt::New<ObjectStackPool<System::Object>>(nullptr, nullptr);
    Item a = pool->Get();
    LogCapture log;
    pool->Release(a);
    // The second release is refused and logged. If it were accepted, the pool would hold a twice
    // and the next two Gets would hand the same object to two takers; instead the second Get has
    // to construct a new one.
    pool->Release(a);
    EXPECT_EQ(log.CountContaining("released to its pool twice"), 1u);
    Item first = pool->Get();
    Item second = pool->Get();
    EXPECT_EQ(first.Get(), a.Get());
    EXPECT_NE(second.Get(), a.Get());
    EXPECT_EQ(pool->CreatedCount, 2);

    // Released again under another item: still refused.
    pool->Release(first);
    pool->Release(second);
    // By now first lies underneath second in the pool, so comparing with the most recently
    // released item alone would miss the repeat. The refusal leaves the inactive count at 2 and
    // brings the log count, which runs on from above, to 2.
    pool->Release(first);
    EXPECT_EQ(log.CountContaining("released to its pool twice"), 2u);
    EXPECT_EQ(pool->get_countInactive(), 2);
    // Items come back last released first: second, then first. The third Get finds the pool empty
    // and constructs, which takes CreatedCount from 2 to 3.
    Item x = pool->Get();
    Item y = pool->Get();
    Item z = pool->Get();
    EXPECT_EQ(x.Get(), second.Get());
    EXPECT_EQ(y.Get(), first.Get());
    EXPECT_NE(z.Get(), first.Get());
    EXPECT_EQ(pool->CreatedCount, 3);
}

TEST(SharedListPool, AReleasedListComesBackEmpty)
{
    // The pool is reached through static calls and so outlives the test; the list is handed back
    // at the end instead of being kept out of it.
    Ref<List<Item>> list = SharedListPool<Item>::Get();
    list->Add(NewItem());
    list->Add(NewItem());
    SharedListPool<Item>::Release(list);
    Ref<List<Item>> again = SharedListPool<Item>::Get();
    // The same list object returns, so list and again are two references to one list. Its two
    // items are gone by then, and a taker can start adding without clearing first.
    EXPECT_EQ(again.Get(), list.Get());
    EXPECT_EQ(again->get_Count(), 0);
    SharedListPool<Item>::Release(again);
}

// Listens to tween values.
struct TweenListener : System::Object
{
    // The received values sit in static storage and not in the listener, because AlphaTween and
    // Ramp create the listener themselves and keep no handle for the test. The vectors carry over
    // from one test to the next, so they are cleared before each use.
    static std::vector<Color>& Colors()
    {
        static std::vector<Color> c;
        return c;
    }
    static std::vector<float>& Floats()
    {
        static std::vector<float> f;
        return f;
    }
    void TakeColor(Color c) { Colors().push_back(c); }
    void TakeFloat(float f) { Floats().push_back(f); }
    ZERUZ_CLASS(TweenListener, System::Object, "Game.dll", "UITest", "TweenListener")
    {
        b.Method<&TweenListener::TakeColor>("TakeColor").Method<&TweenListener::TakeFloat>("TakeFloat");
    }
};

// Start and end differ in red, green and alpha, so a channel mask shows in the result; blue is 0
// at both ends. A caller may overwrite m_Channels on the returned tween, as the channel test does.
ColorTween AlphaTween(float duration)
{
    ColorTween t{};
    t.m_From = Color(1, 0, 0, 1);
    t.m_To = Color(0, 1, 0, 0);
    t.m_Channels = ColorTweenChannels::Alpha;
    t.m_Duration = duration;
    t.SetTarget(ZeruzEngine::Events::ZeruzAction<Color>::Bind<&TweenListener::TakeColor>(rt::New<TweenListener>()));
    return t;
}

FloatTween Ramp(float duration)
{
    FloatTween t{};
    t.m_From = 0.0f;
    t.m_To = 10.0f;
    t.m_Duration = duration;
    t.SetTarget(ZeruzEngine::Events::ZeruzAction<float>::Bind<&TweenListener::TakeFloat>(rt::New<TweenListener>()));
    return t;
}

TEST(Tweens, ChannelsPickWhatChanges)
{
    struct Case
    {
        ColorTweenChannels channels;
        Color expected;
    };
    // A channel outside the mask keeps its start value. Halfway from (1, 0, 0, 1) to (0, 1, 0, 0),
    // Alpha alone changes only a to 0.5, and RGB moves r and g to 0.5 but leaves a at 1.
    const Case cases[] = {
        {ColorTweenChannels::Alpha, Color(1, 0, 0, 0.5f)},
        {ColorTweenChannels::RGB, Color(0.5f, 0.5f, 0, 1)},
        {ColorTweenChannels::All, Color(0.5f, 0.5f, 0, 0.5f)},
    };
    for (const Case& c : cases)
    {
        TweenListener::Colors().clear();
        ColorTween t = AlphaTween(1.0f);
        t.m_Channels = c.channels;
        t.Apply(0.5f);
        ASSERT_EQ(TweenListener::Colors().size(), 1u);
        const Color got = TweenListener::Colors()[0];
        EXPECT_FLOAT_EQ(got.r, c.expected.r);
        EXPECT_FLOAT_EQ(got.g, c.expected.g);
        EXPECT_FLOAT_EQ(got.b, c.expected.b);
        EXPECT_FLOAT_EQ(got.a, c.expected.a);
    }
    // The fraction is clamped; no target, no call.
    TweenListener::Colors().clear();
    ColorTween t = AlphaTween(1.0f);
    // A fraction of 3 counts as 1 and gives the end alpha 0; without the clamp it would come out
    // as 1 + 3 * (0 - 1) = -2. The size check after the bare tween still sees just this one value.
    t.Apply(3.0f);
    EXPECT_FLOAT_EQ(TweenListener::Colors().at(0).a, 0.0f);
    ColorTween bare{};
    bare.Apply(0.5f);
    EXPECT_EQ(TweenListener::Colors().size(), 1u);
}

// Gives each test a driver bound to a real script on an active object, since the coroutine needs a
// behaviour to run on. The driver is the managed side of the work; the tests advance it only by
// running frames.
class TweenDrivers : public testing::Test
{
protected:
    void SetUp() override
    {
        behaviourtest::ResetWorld();
        TweenListener::Floats().clear();
        GameObject* go = behaviourtest::MakeGameObject("Host");
        host = Managed<ZeruzEngine::MonoBehaviour>(behaviourtest::AddScript(*go, rt::ClassOf<AllReceiver>()));
        hostObject = go;
        // One frame passes before the driver is bound, so the frames a test counts come after the
        // host's first one.
        Frame();
        driver = rt::New<TweenDriver<FloatTween>>();
        driver->Bind(host);
    }
    void TearDown() override
    {
        // The managed references are dropped before the world is reset, so the fixture does not
        // hold on to the driver or its host while the objects go away.
        driver = nullptr;
        host = nullptr;
        behaviourtest::ResetWorld();
    }
    Ref<ZeruzEngine::MonoBehaviour> host;
    GameObject* hostObject = nullptr;
    Ref<TweenDriver<FloatTween>> driver;
};

TEST_F(TweenDrivers, RunsAsACoroutineAFrameAtATime)
{
    // 0.1 s at 50 frames a second: five frames, then the end value.
    driver->Play(Ramp(0.1f));
    // Eight frames leave room after the end. Each frame of 0.02 s adds 0.02 / 0.1 * 10 = 2, so the
    // values run 2, 4, 6, 8, 10. The size limits of 5 and 7 allow for float rounding near the end
    // and for a closing application of the end value, and show that the driver then stops.
    Frames(8);
    const std::vector<float>& v = TweenListener::Floats();
    ASSERT_GE(v.size(), 5u);
    EXPECT_NEAR(v[0], 2.0f, 1e-3f) << "the first application is one frame's worth";
    EXPECT_FLOAT_EQ(v.back(), 10.0f);
    for (size_t i = 1; i < v.size(); ++i)
        EXPECT_GE(v[i], v[i - 1]);
    EXPECT_LE(v.size(), 7u);
}

TEST_F(TweenDrivers, AnInactiveHostGetsTheEndValueAtOnceAndAZeroLengthTweenAppliesItOnce)
{
    hostObject->SetActive(false);
    // No frame runs between Play and the checks, so the end value must arrive inside Play itself.
    // The tween is a full second long, which rules out that it simply finished.
    driver->Play(Ramp(1.0f));
    ASSERT_EQ(TweenListener::Floats().size(), 1u);
    EXPECT_FLOAT_EQ(TweenListener::Floats()[0], 10.0f);
    EXPECT_EQ(driver->m_Running.Get(), nullptr) << "no coroutine was started";

    hostObject->SetActive(true);
    TweenListener::Floats().clear();
    driver->Play(Ramp(0.0f));
    // With a duration of zero there is no elapsed fraction to compute, so the end value is applied
    // directly. Running four frames shows that it is not repeated.
    Frames(4);
    ASSERT_EQ(TweenListener::Floats().size(), 1u);
    EXPECT_FLOAT_EQ(TweenListener::Floats()[0], 10.0f);
}

TEST_F(TweenDrivers, PlayStopsTheRunningTweenAndAnUnboundDriverWarns)
{
    driver->Play(Ramp(1.0f));
    Frames(2);
    // The first tween needs 50 frames and has had two, so it is still running. Clearing here means
    // that any value it sent after the second Play would show up as an extra entry.
    TweenListener::Floats().clear();
    driver->Play(Ramp(0.0f));
    Frames(5);
    ASSERT_EQ(TweenListener::Floats().size(), 1u) << "only the second tween runs";
    EXPECT_FLOAT_EQ(TweenListener::Floats()[0], 10.0f);

    Ref<TweenDriver<FloatTween>> unbound = rt::New<TweenDriver<FloatTween>>();
    LogCapture log;
    unbound->Play(Ramp(1.0f));
    EXPECT_EQ(log.CountContaining("before it was bound"), 1u);
}

// The deprecated touch module keeps its menu entry.
ZERUZ_UI_USES_DEPRECATED_BEGIN
// Every component of the package names its own add-component menu entry;
// an effect deriving from another finds its base's entry only when asked
// to inherit.
TEST(ComponentMenus, EveryComponentNamesItsMenuEntry)
{
    const struct
    {
        rt::RuntimeClass* klass;
        const char* menu;
    } cases[] = {
        {rt::ClassOf<ZeruzUI::EventSystem>(), "Event/Event System"},
        {rt::ClassOf<ZeruzUI::EventTrigger>(), "Event/Event Trigger"},
        {rt::ClassOf<ZeruzUI::StandaloneInputModule>(), "Event/Standalone Input Module"},
        {rt::ClassOf<ZeruzUI::TouchInputModule>(), "Event/Touch Input Module"},
        {rt::ClassOf<ZeruzUI::Physics2DRaycaster>(), "Event/Physics 2D Raycaster"},
        {rt::ClassOf<ZeruzUI::PhysicsRaycaster>(), "Event/Physics Raycaster"},
        {rt::ClassOf<ZeruzUI::GraphicRaycaster>(), "Event/Graphic Raycaster"},
        {rt::ClassOf<ZeruzUI::Button>(), "UI/Button"},
        {rt::ClassOf<ZeruzUI::Dropdown>(), "UI/Dropdown"},
        {rt::ClassOf<ZeruzUI::Image>(), "UI/Image"},
        {rt::ClassOf<ZeruzUI::InputField>(), "UI/Input Field"},
        {rt::ClassOf<ZeruzUI::Mask>(), "UI/Mask"},
        {rt::ClassOf<ZeruzUI::RawImage>(), "UI/Raw Image"},
        {rt::ClassOf<ZeruzUI::RectMask2D>(), "UI/Rect Mask 2D"},
        {rt::ClassOf<ZeruzUI::ScrollRect>(), "UI/Scroll Rect"},
        {rt::ClassOf<ZeruzUI::Scrollbar>(), "UI/Scrollbar"},
        {rt::ClassOf<ZeruzUI::Selectable>(), "UI/Selectable"},
        {rt::ClassOf<ZeruzUI::Slider>(), "UI/Slider"},
        {rt::ClassOf<ZeruzUI::Text>(), "UI/Text"},
        {rt::ClassOf<ZeruzUI::Toggle>(), "UI/Toggle"},
        {rt::ClassOf<ZeruzUI::ToggleGroup>(), "UI/Toggle Group"},
        {rt::ClassOf<ZeruzUI::Outline>(), "UI/Effects/Outline"},
        {rt::ClassOf<ZeruzUI::PositionAsUV1>(), "UI/Effects/Position As UV1"},
        {rt::ClassOf<ZeruzUI::Shadow>(), "UI/Effects/Shadow"},
        {rt::ClassOf<ZeruzUI::AspectRatioFitter>(), "Layout/Aspect Ratio Fitter"},
        {rt::ClassOf<ZeruzUI::CanvasScaler>(), "Layout/Canvas Scaler"},
        {rt::ClassOf<ZeruzUI::ContentSizeFitter>(), "Layout/Content Size Fitter"},
        {rt::ClassOf<ZeruzUI::GridLayoutGroup>(), "Layout/Grid Layout Group"},
        {rt::ClassOf<ZeruzUI::HorizontalLayoutGroup>(), "Layout/Horizontal Layout Group"},
        {rt::ClassOf<ZeruzUI::LayoutElement>(), "Layout/Layout Element"},
        {rt::ClassOf<ZeruzUI::VerticalLayoutGroup>(), "Layout/Vertical Layout Group"},
    };
    for (const auto& c : cases)
    {
        // The last argument leaves base classes out, so a component cannot pass on the strength of
        // an entry it inherits. The length check comes before the indexing and also catches a
        // doubled entry.
        Ref<rt::Array<Ref<System::Attribute>>> own = ZeruzEngine::GetClassAttributes(c.klass, rt::ClassOf<ZeruzEngine::AddComponentMenu>(), false);
        ASSERT_NE(own.Get(), nullptr) << c.menu;
        ASSERT_EQ(own->get_Length(), 1) << c.menu;
        auto* menu = static_cast<ZeruzEngine::AddComponentMenu*>((*own)[0].Get());
        EXPECT_EQ(rt::ToUtf8(menu->m_AddComponentMenu.Get()), c.menu);
        EXPECT_EQ(menu->m_Ordering, 0) << c.menu;
    }
    Ref<rt::Array<Ref<System::Attribute>>> inherited =
        ZeruzEngine::GetClassAttributes(rt::ClassOf<ZeruzUI::Outline>(), rt::ClassOf<ZeruzEngine::AddComponentMenu>(), true);
    // With inheritance on, the class's own entry comes first and its base's second: index 0
    // belongs to Outline, index 1 to Shadow.
    ASSERT_EQ(inherited->get_Length(), 2);
    EXPECT_EQ(rt::ToUtf8(static_cast<ZeruzEngine::AddComponentMenu*>((*inherited)[1].Get())->m_AddComponentMenu.Get()), "UI/Effects/Shadow");
}
ZERUZ_UI_USES_DEPRECATED_END

// The inspector tooltips of the settings that explain themselves: the
// canvas scaler's ten, a selectable's interactable flag and a toggle's
// state.
TEST(ComponentMenus, SettingsCarryTheirTooltips)
{
    const struct
    {
        rt::RuntimeClass* klass;
        const char* field;
        const char* tooltip;
    } cases[] = {
        {rt::ClassOf<ZeruzUI::CanvasScaler>(), "m_ScaleMode", "Determines how UI elements in the Canvas are scaled."},
        {rt::ClassOf<ZeruzUI::CanvasScaler>(), "m_ReferencePixelsPerUnit",
         "If a sprite has this 'Pixels Per Unit' setting, then one pixel in the sprite will cover one unit in the UI."},
        {rt::ClassOf<ZeruzUI::CanvasScaler>(), "m_ScaleFactor", "Scales all UI elements in the Canvas by this factor."},
        {rt::ClassOf<ZeruzUI::CanvasScaler>(), "m_ReferenceResolution",
         "The resolution the UI layout is designed for. If the screen resolution is larger, the UI will be scaled up, and if it's smaller, the UI "
         "will be scaled down. This is done in accordance with the Screen Match Mode."},
        {rt::ClassOf<ZeruzUI::CanvasScaler>(), "m_ScreenMatchMode",
         "A mode used to scale the canvas area if the aspect ratio of the current resolution doesn't fit the reference resolution."},
        {rt::ClassOf<ZeruzUI::CanvasScaler>(), "m_MatchWidthOrHeight",
         "Determines if the scaling is using the width or height as reference, or a mix in between."},
        {rt::ClassOf<ZeruzUI::CanvasScaler>(), "m_PhysicalUnit", "The physical unit to specify positions and sizes in."},
        {rt::ClassOf<ZeruzUI::CanvasScaler>(), "m_FallbackScreenDPI", "The DPI to assume if the screen DPI is not known."},
        {rt::ClassOf<ZeruzUI::CanvasScaler>(), "m_DefaultSpriteDPI",
         "The pixels per inch to use for sprites that have a 'Pixels Per Unit' setting that matches the 'Reference Pixels Per Unit' setting."},
        {rt::ClassOf<ZeruzUI::CanvasScaler>(), "m_DynamicPixelsPerUnit",
         "The amount of pixels per unit to use for dynamically created bitmaps in the UI, such as Text."},
        {rt::ClassOf<ZeruzUI::CanvasScaler>(), "m_Canvas", nullptr},
        {rt::ClassOf<ZeruzUI::Selectable>(), "m_Interactable", "Can the Selectable be interacted with?"},
        {rt::ClassOf<ZeruzUI::Selectable>(), "m_TargetGraphic", nullptr},
        {rt::ClassOf<ZeruzUI::Toggle>(), "m_IsOn", "Is the toggle currently on or off?"},
    };
    for (const auto& c : cases)
    {
        // The lookup goes by name, so a renamed field gives null and the assertion stops before
        // the attribute queries use it. A null tooltip in the table means that the field must have
        // none.
        rt::RuntimeField* field = RuntimeClassGetFieldFromName(c.klass, c.field);
        ASSERT_NE(field, nullptr) << c.field;
        const char* tooltip = ZeruzEngine::GetFieldAttributeText(field, rt::ClassOf<ZeruzEngine::TooltipAttribute>());
        if (c.tooltip == nullptr)
            EXPECT_EQ(tooltip, nullptr) << c.field;
        else
            EXPECT_STREQ(tooltip, c.tooltip) << c.field;
        // m_Canvas is the one field in the table that must not be serialized. m_TargetGraphic also
        // lacks a tooltip but is still serialized, so the two properties are checked separately.
        EXPECT_EQ(RuntimeFieldHasAttribute(field, rt::ClassOf<ZeruzEngine::SerializeField>()), std::string(c.field) != "m_Canvas") << c.field;
    }
}
}  // namespace
}  // namespace uitest

// This stands outside the namespaces, and the qualified name still finds the class because lookup
// in uitest also covers its unnamed namespace.
ZERUZ_REGISTER(uitest::TweenListener)
