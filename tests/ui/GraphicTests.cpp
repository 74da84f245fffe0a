// The UI package's canvas cycle over the behaviour tests' world with real
// canvases: the rebuild registry's phases and queues, the clipper registry,
// the vertex helper, the layout core, graphics on canvas renderers, the
// graphic raycaster, the stencil material cache with the packed UI shader,
// and rect masks.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/SmallRecords.h"
#include "tests/Runtime/GfxDevice/opengles/MesaPackedShader.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/Display.h"
#include "tests/ui/GraphicTestFixture.h"

namespace uitest
{
namespace
{
// --- rebuild registry -------------------------------------------------------------------

TEST_F(UIGraphics, RebuildRegistryRunsEachQueuedElementOncePerPhaseInItsRules)
{
    struct Case
    {
        const char* name;
        std::function<void()> arrange;
        const char* expected;
        size_t errors;
    };
    const Case cases[] = {
        {"queued twice, rebuilt once per phase",
         [] {
             Ref<RebuildProbe> a = MakeProbe("A");
             CanvasRebuildRegistry::QueueForLayoutRebuild(a.Get());
             CanvasRebuildRegistry::QueueForLayoutRebuild(a.Get());
             EXPECT_TRUE(CanvasRebuildRegistry::QueueForGraphicRebuild(a.Get()));
             EXPECT_FALSE(CanvasRebuildRegistry::QueueForGraphicRebuild(a.Get()));
         },
         "A.BeforeLayout A.Layout A.AfterLayout A.LayoutDone A.BeforeRender A.LateBeforeRender A.GraphicDone", 0},
        {"one queued from Layout joins the rest of that loop and AfterLayout",
         [] {
             Ref<RebuildProbe> a = MakeProbe("A");
             Ref<RebuildProbe> b = MakeProbe("B");
             Probes()[0].during = [b](RebuildPhase p) {
                 if (p == RebuildPhase::Layout)
                     CanvasRebuildRegistry::QueueForLayoutRebuild(b.Get());
             };
             CanvasRebuildRegistry::QueueForLayoutRebuild(a.Get());
         },
         "A.BeforeLayout A.Layout B.Layout A.AfterLayout B.AfterLayout A.LayoutDone B.LayoutDone", 0},
        {"queuing for graphics inside BeforeRender is refused and logged once",
         [] {
             Ref<RebuildProbe> a = MakeProbe("A");
             Ref<RebuildProbe> b = MakeProbe("B");
             Probes()[0].during = [b](RebuildPhase p) {
                 if (p == RebuildPhase::BeforeRender)
                 {
                     EXPECT_FALSE(CanvasRebuildRegistry::QueueForGraphicRebuild(b.Get()));
                 }
             };
             CanvasRebuildRegistry::QueueForGraphicRebuild(a.Get());
         },
         "A.BeforeRender A.LateBeforeRender A.GraphicDone", 1},
        {"removal during layout logs for the layout queue and still leaves the graphic queue",
         [] {
             Ref<RebuildProbe> a = MakeProbe("A");
             Ref<RebuildProbe> b = MakeProbe("B");
             Probes()[0].during = [b](RebuildPhase p) {
                 if (p == RebuildPhase::BeforeLayout)
                     CanvasRebuildRegistry::RemoveFromRebuild(b.Get());
             };
             CanvasRebuildRegistry::QueueForLayoutRebuild(a.Get());
             CanvasRebuildRegistry::QueueForGraphicRebuild(b.Get());
         },
         "A.BeforeLayout B.GraphicDone A.Layout A.AfterLayout A.LayoutDone", 1},
        {"a destroyed element gets its done calls from the purge and no rebuild",
         [] {
             Ref<RebuildProbe> a = MakeProbe("A");
             CanvasRebuildRegistry::QueueForLayoutRebuild(a.Get());
             CanvasRebuildRegistry::QueueForGraphicRebuild(a.Get());
             Probes()[0].destroyed = true;
         },
         "A.LayoutDone A.GraphicDone", 0},
        {"an element that throws in Layout still gets AfterLayout and its done call",
         [] {
             Ref<RebuildProbe> a = MakeProbe("A");
             Probes()[0].throwInLayout = true;
             CanvasRebuildRegistry::QueueForLayoutRebuild(a.Get());
         },
         "A.BeforeLayout A.Layout A.AfterLayout A.LayoutDone", 1},
        {"empty queues still run the clipping pass",
         [] {
             Ref<CountingClipper> c = rt::New<CountingClipper>(0);
             RectClipperRegistry::Register(c.Get());
             ClipperActions().push_back([c] { RectClipperRegistry::Unregister(c.Get()); });
         },
         "clip0", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Probes().clear();
        ClipperActions().clear();
        c.arrange();
        ClearEvents();
        LogCapture log;
        Registry()->RunRebuild();
        EXPECT_EQ(Joined(), c.expected);
        EXPECT_EQ(log.Entries().size(), c.errors);
        EXPECT_FALSE(CanvasRebuildRegistry::IsRebuildingLayout());
        EXPECT_FALSE(CanvasRebuildRegistry::IsRebuildingGraphics());
    }
}

TEST_F(UIGraphics, AChildQueuedBeforeItsParentIsRebuiltAfterIt)
{
    GameObject* parent = Make("P", nullptr, {});
    GameObject* child = Make("C", parent, {});
    Ref<RebuildProbe> c = MakeProbe("C", RectOf(child));
    Ref<RebuildProbe> p = MakeProbe("P", RectOf(parent));
    CanvasRebuildRegistry::QueueForLayoutRebuild(c.Get());
    CanvasRebuildRegistry::QueueForLayoutRebuild(p.Get());
    ClearEvents();
    Registry()->RunRebuild();
    EXPECT_EQ(Joined(), "P.BeforeLayout C.BeforeLayout P.Layout C.Layout P.AfterLayout C.AfterLayout P.LayoutDone C.LayoutDone");
}

TEST_F(UIGraphics, ClipperRegistryListsOnceRunsLateJoinersAndSwapsOnRemoval)
{
    Ref<CountingClipper> c0 = rt::New<CountingClipper>(0), c1 = rt::New<CountingClipper>(1), c2 = rt::New<CountingClipper>(2),
                         c3 = rt::New<CountingClipper>(3);
    RectClipperRegistry::Register(c0.Get());
    RectClipperRegistry::Register(c0.Get());
    RectClipperRegistry::Register(c1.Get());
    RectClipperRegistry::Register(c2.Get());
    // Clipper 0 registers 3, which runs in the same pass.
    ClipperActions() = {[c3] { RectClipperRegistry::Register(c3.Get()); }};
    ClearEvents();
    RectClipperRegistry::Instance()->ApplyAll();
    EXPECT_EQ(Joined(), "clip0 clip1 clip2 clip3");
    // Clipper 1 removes itself: the last (3) moves into its slot and waits
    // for the next pass.
    ClipperActions() = {nullptr, [c1] { RectClipperRegistry::Unregister(c1.Get()); }};
    ClearEvents();
    RectClipperRegistry::Instance()->ApplyAll();
    EXPECT_EQ(Joined(), "clip0 clip1 clip2");
    ClipperActions().clear();
    ClearEvents();
    RectClipperRegistry::Instance()->ApplyAll();
    EXPECT_EQ(Joined(), "clip0 clip3 clip2");
    for (auto& c : {c0, c2, c3})
        RectClipperRegistry::Unregister(c.Get());
}

// --- vertex helper ------------------------------------------------------------------------

UIVertex Vertex(float x, float y, float uv2)
{
    UIVertex v{};
    v.position = ZE::Vector3(x, y, 0);
    v.color = Color32(255, 0, 0, 255);
    v.uv2 = v.uv3 = ZE::Vector2(uv2, uv2);
    return v;
}

TEST_F(UIGraphics, VertexHelperBorrowsOnFirstVertexAndBuildsQuadsStreamsAndMeshes)
{
    Ref<VertexHelper> h = rt::New<VertexHelper>();
    h->Clear();
    EXPECT_FALSE(h->m_ListsReady) << "Clear acquires nothing";
    EXPECT_EQ(h->get_vertexCount(), 0);
    const int32_t before = SharedListPool<Vector3>::Pool()->get_countInactive() + SharedListPool<Vector3>::Pool()->get_countAll();
    h->AddVertex(Vertex(0, 0, 5));
    EXPECT_TRUE(h->m_ListsReady);
    EXPECT_GE(SharedListPool<Vector3>::Pool()->get_countAll() + SharedListPool<Vector3>::Pool()->get_countInactive(), before - 2);
    for (int i = 1; i < 8; ++i)
        h->AddVertex(Vertex(static_cast<float>(i), 0, 5));
    Ref<rt::Array<UIVertex>> quad = rt::NewArray<UIVertex>(4);
    for (int k = 0; k < 4; ++k)
        (*quad.Get())[k] = Vertex(static_cast<float>(k), 1, 7);
    h->AddQuad(quad);
    EXPECT_EQ(h->get_vertexCount(), 12);
    const int32_t expected[] = {8, 9, 10, 10, 11, 8};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(h->m_Indices->get_Item(i), expected[i]);
    for (int i : {0, 9})
        EXPECT_EQ(h->m_Uv2s->get_Item(i).x, 0.0f) << "uv2 of AddVertex and AddQuad is (0, 0)";

    // A six-vertex stream replaces everything and keeps uv2 and uv3.
    Ref<List<UIVertex>> stream = rt::New<List<UIVertex>>();
    for (int i = 0; i < 6; ++i)
        stream->Add(Vertex(static_cast<float>(i), 2, 3));
    h->AddTriangleStream(stream);
    EXPECT_EQ(h->get_vertexCount(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(h->m_Indices->get_Item(i), i);
    EXPECT_EQ(h->m_Uv3s->get_Item(4).y, 3.0f);

    // A quad read back as a stream has one entry per index.
    h->Clear();
    h->AddVertex(ZE::Vector3(0, 0, 0), Color32(1, 2, 3, 4), ZE::Vector2(0, 0));
    h->AddVertex(ZE::Vector3(0, 1, 0), Color32(1, 2, 3, 4), ZE::Vector2(0, 1));
    h->AddVertex(ZE::Vector3(1, 1, 0), Color32(1, 2, 3, 4), ZE::Vector2(1, 1));
    h->AddVertex(ZE::Vector3(1, 0, 0), Color32(1, 2, 3, 4), ZE::Vector2(1, 0));
    h->AddTriangle(0, 1, 2);
    h->AddTriangle(2, 3, 0);
    Ref<List<UIVertex>> out = rt::New<List<UIVertex>>();
    h->GetTriangleStream(out);
    ASSERT_EQ(out->get_Count(), 6);
    EXPECT_EQ(out->get_Item(2).position.x, out->get_Item(3).position.x);
    EXPECT_EQ(out->get_Item(2).position.y, 1.0f);

    h->Dispose();
    h->Dispose();
    EXPECT_FALSE(h->m_ListsReady);
    h->AddVertex(Vertex(0, 0, 0));
    EXPECT_EQ(h->get_vertexCount(), 1) << "usable after Dispose";
    h->Dispose();
}

TEST_F(UIGraphics, FillMeshTakes64999VerticesAndRefuses65000LeavingTheMeshEmpty)
{
    Ref<VertexHelper> h = rt::New<VertexHelper>();
    Ref<Mesh> mesh = rt::New<Mesh>();
    for (int i = 0; i < 64999; ++i)
        h->AddVertex(ZE::Vector3(static_cast<float>(i % 100), static_cast<float>(i / 100), 0), Color32(255, 0, 0, 255), ZE::Vector2(0, 0));
    h->FillMesh(mesh);
    EXPECT_EQ(mesh->get_vertexCount(), 64999);
    EXPECT_EQ(mesh->get_colors32()->data()[64998].r, 255);
    h->AddVertex(ZE::Vector3(0, 0, 0), Color32(), ZE::Vector2(0, 0));
    bool raised = false;
    try
    {
        h->FillMesh(mesh);
    }
    catch (System::Exception* e)
    {
        raised = std::string(e->rt_class->name) == "ArgumentException";
    }
    EXPECT_TRUE(raised);
    EXPECT_EQ(mesh->get_vertexCount(), 0);
    h->Dispose();
    ZE::Object::DestroyImmediate(mesh.Get());
}

// --- layout core ------------------------------------------------------------------------------

TEST_F(UIGraphics, MarkingALayoutRootFindsTheTopmostActiveGroupAndQueuesOneRebuilder)
{
    GameObject* top = Make("Top", nullptr, {});
    GameObject* mid = Make("Mid", top, {});
    GameObject* leafA = Make("LeafA", mid, {});
    GameObject* leafB = Make("LeafB", mid, {});
    AddScript(*top, rt::ClassOf<GroupDriver>());
    MonoBehaviour* midGroup = AddScript(*mid, rt::ClassOf<GroupDriver>());
    Registry()->RunRebuild();

    LayoutRootRebuilder::MarkLayoutRootDirty(RectOf(leafA));
    LayoutRootRebuilder::MarkLayoutRootDirty(RectOf(leafB));
    ASSERT_EQ(Registry()->m_LayoutQueue->get_Count(), 1) << "two children of one root queue one rebuilder";
    EXPECT_EQ(Registry()->m_LayoutQueue->get_Item(0)->get_transform().Get(), RectOf(top).Get());
    Registry()->RunRebuild();

    // A disabled group breaks the chain: the leaf has no controller, so nothing.
    midGroup->SetEnabled(false);
    Registry()->RunRebuild();
    LayoutRootRebuilder::MarkLayoutRootDirty(RectOf(leafA));
    EXPECT_EQ(Registry()->m_LayoutQueue->get_Count(), 0);
    // Marking the disabled group itself queues the top, whose group is active.
    LayoutRootRebuilder::MarkLayoutRootDirty(RectOf(mid));
    ASSERT_EQ(Registry()->m_LayoutQueue->get_Count(), 1);
    EXPECT_EQ(Registry()->m_LayoutQueue->get_Item(0)->get_transform().Get(), RectOf(top).Get());
    Registry()->RunRebuild();
}

TEST_F(UIGraphics, LayoutQueriesPickByPriorityAndNeverReportPreferredBelowMinimum)
{
    struct Case
    {
        const char* name;
        int32_t p1;
        float v1;
        int32_t p2;
        float v2;
        float expected;
    };
    const Case cases[] = {
        {"equal priorities: the larger value", 1, 30, 1, 50, 50},
        {"priority 2 wins though smaller", 1, 50, 2, 30, 30},
        {"a negative priority-2 value gives way", 1, 50, 2, -1, 50},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject* go = Make("Sized", nullptr, {});
        SizeSource* a = Managed<SizeSource>(AddScript(*go, rt::ClassOf<SizeSource>()));
        SizeSource* b = Managed<SizeSource>(AddScript(*go, rt::ClassOf<SizeSource>()));
        a->m_Priority = c.p1;
        a->m_Preferred = c.v1;
        b->m_Priority = c.p2;
        b->m_Preferred = c.v2;
        EXPECT_EQ(LayoutQueries::GetPreferredWidth(RectOf(go)), c.expected);
        a->m_Min = 80;
        EXPECT_EQ(LayoutQueries::GetPreferredWidth(RectOf(go)), 80.0f) << "never below the minimum";
        behaviourtest::Destroy(go);
    }
    EXPECT_EQ(LayoutQueries::GetMinWidth(nullptr), 0.0f);
    EXPECT_EQ(LayoutQueries::GetPreferredSize(nullptr, 1), 0.0f);
}

// A refusal names the element by its string form: an engine object as the
// engine describes it, a layout rebuilder by its own text, any other
// element by its class's full name.
TEST_F(UIGraphics, RefusedQueuingNamesEachElementByItsStringForm)
{
    GameObject* canvas = MakeCanvas();
    GameObject* quadObject = nullptr;
    QuadGraphic* quad = MakeQuad("Quad", canvas, 10, 10, 0, 0, &quadObject);
    GameObject* root = Make("Root", nullptr, {});
    Ref<LayoutRootRebuilder> rebuilder = rt::New<LayoutRootRebuilder>();
    rebuilder->Initialize(RectOf(root));
    Registry()->RunRebuild();
    Probes().clear();
    Ref<RebuildProbe> a = MakeProbe("A");
    Ref<RebuildProbe> b = MakeProbe("B");
    ICanvasRebuildElement* refused[] = {b.Get(), rebuilder.Get(), quad};
    Probes()[0].during = [&refused](RebuildPhase p) {
        if (p == RebuildPhase::BeforeRender)
            for (ICanvasRebuildElement* e : refused)
            {
                EXPECT_FALSE(CanvasRebuildRegistry::QueueForGraphicRebuild(e));
            }
    };
    CanvasRebuildRegistry::QueueForGraphicRebuild(a.Get());
    LogCapture log;
    Registry()->RunRebuild();
    const char* names[] = {"UITest.RebuildProbe", "(Layout Rebuilder for) Root (ZeruzEngine.RectTransform)", "Quad (UITest.QuadGraphic)"};
    ASSERT_EQ(log.Entries().size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(log.Entries()[i].message,
                  std::string("Trying to add ") + names[i] + " for graphic rebuild while we are already inside a graphic rebuild loop. This is not supported.");
    }
}

TEST_F(UIGraphics, LayoutPassesRunChildrenFirstForSizesParentsFirstForRectsAndFittersBeforeGroups)
{
    GameObject* root = Make("Root", nullptr, {});
    GameObject* child = Make("Child", root, {});
    AddScript(*root, rt::ClassOf<GroupDriver>());
    AddScript(*root, rt::ClassOf<SelfDriver>());
    AddScript(*child, rt::ClassOf<GroupDriver>());
    Registry()->RunRebuild();
    ClearEvents();
    LayoutRootRebuilder::RebuildLayoutNow(RectOf(root));
    EXPECT_EQ(Joined(),
              "Child.Group.CalcH Root.Group.CalcH Root.Self.SetH Root.Group.SetH Child.Group.SetH "
              "Child.Group.CalcV Root.Group.CalcV Root.Self.SetV Root.Group.SetV Child.Group.SetV");
    ClearEvents();
    Ref<LayoutRootRebuilder> r = rt::New<LayoutRootRebuilder>();
    r->Initialize(RectOf(root));
    r->Rebuild(RebuildPhase::BeforeLayout);
    EXPECT_EQ(Joined(), "") << "only the Layout phase works";
    EXPECT_EQ(rt::ToUtf8(r->ToString().Get()), "(Layout Rebuilder for) Root (ZeruzEngine.RectTransform)") << "the root as the engine describes it";
}

// --- graphic -------------------------------------------------------------------------------------

TEST_F(UIGraphics, ColourChangesDirtyOnlyWhenTheyDifferAndSizesGiveQuadsOrNothing)
{
    GameObject* canvas = MakeCanvas();
    GameObject* go = nullptr;
    QuadGraphic* g = MakeQuad("Quad", canvas, 40, 20, 0, 0, &go);
    Frame();
    ASSERT_EQ(Registry()->m_GraphicQueue->get_Count(), 0);
    g->set_color(ZE::Color(1, 1, 1, 1));
    EXPECT_EQ(Registry()->m_GraphicQueue->get_Count(), 0) << "an equal colour dirties nothing";
    g->set_color(ZE::Color(1, 1, 1, 0.5f));
    EXPECT_EQ(Registry()->m_GraphicQueue->get_Count(), 1);
    EXPECT_TRUE(g->m_VerticesDirty);
    EXPECT_FALSE(g->m_MaterialDirty);
    Frame();

    struct Case
    {
        float w, h;
        int32_t vertices;
    };
    for (const Case& c : {Case{0, 0, 4}, Case{-10, 5, 0}, Case{30, 30, 4}})
    {
        RectOf(go)->set_sizeDelta(ZE::Vector2(c.w, c.h));
        g->MarkVerticesDirty();
        Registry()->RunRebuild();
        EXPECT_EQ(Graphic::SharedVertexHelper()->get_vertexCount(), c.vertices) << c.w << " x " << c.h;
        EXPECT_EQ(Graphic::get_SharedWorkMesh()->get_vertexCount(), c.vertices);
    }
}

std::vector<bool> g_CullStates;

struct CullLog : System::Object
{
    void Changed(bool culled) { g_CullStates.push_back(culled); }
    ZERUZ_CLASS(CullLog, System::Object, "Game.dll", "UITest", "CullLog") { b.Method<&CullLog::Changed>("Changed"); }
};

// The cull-state event, reached through its property, hears each change of
// the culled state once.
TEST_F(UIGraphics, AGraphicDirtiedWhileCulledRebuildsWhenUnculled)
{
    GameObject* canvas = MakeCanvas();
    QuadGraphic* g = MakeQuad("Quad", canvas, 40, 20);
    Frame();
    g_CullStates.clear();
    g->get_cullStateChanged()->AddListener(ZeruzEngine::Events::ZeruzAction<bool>::Bind<&CullLog::Changed>(rt::New<CullLog>()));
    g->SetCulled(true);
    g->SetCulled(true);
    g->set_color(ZE::Color(0, 1, 0, 1));
    Registry()->RunRebuild();
    EXPECT_TRUE(g->m_VerticesDirty) << "skipped while culled";
    g->SetCulled(false);
    EXPECT_EQ(Registry()->m_GraphicQueue->get_Count(), 1);
    Registry()->RunRebuild();
    EXPECT_FALSE(g->m_VerticesDirty);
    EXPECT_EQ(g_CullStates, (std::vector<bool>{true, false}));
}

TEST_F(UIGraphics, FadesChangeOnlyTheRenderersColourAndTheChannelsAsked)
{
    GameObject* canvas = MakeCanvas();
    QuadGraphic* g = MakeQuad("Quad", canvas, 40, 20);
    Frame();
    g->get_canvasRenderer()->SetColor(ZE::Color(1, 0, 0, 1));
    g->FadeColor(ZE::Color(0, 0, 1, 0), 0.0f, true, false, false);
    EXPECT_EQ(g->get_canvasRenderer()->GetColor().b, 0.0f) << "neither RGB nor alpha: nothing";
    g->FadeAlpha(0.5f, 0.1f, true);
    for (int i = 0; i < 10; ++i)
        Frame();
    const ZE::Color c = g->get_canvasRenderer()->GetColor();
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_EQ(c.g, 0.0f);
    EXPECT_EQ(c.b, 0.0f);
    EXPECT_EQ(c.a, 0.5f);
    EXPECT_EQ(g->get_color().a, 1.0f) << "the graphic's own colour is untouched";
}

TEST_F(UIGraphics, RaycastFiltersStopAtAnOverrideSortingCanvasAndAGroupIgnoringItsParents)
{
    GameObject* canvas = MakeCanvas();
    GameObject* outer = Make("Outer", canvas, {"CanvasGroup"});
    GameObject* inner = Make("Inner", outer, {"CanvasGroup"});
    GameObject* go = nullptr;
    QuadGraphic* g = MakeQuad("Quad", inner, 40, 20, 0, 0, &go);
    Frame();
    UI::CanvasGroup* outerGroup = outer->QueryComponent<UI::CanvasGroup>();
    UI::CanvasGroup* innerGroup = inner->QueryComponent<UI::CanvasGroup>();
    const ZE::Vector2 centre(100, 100);
    EXPECT_TRUE(g->Raycast(centre, nullptr));
    outerGroup->m_BlocksRaycasts = false;
    EXPECT_FALSE(g->Raycast(centre, nullptr)) << "a group above that blocks nothing vetoes";
    innerGroup->m_IgnoreParentGroups = true;
    EXPECT_TRUE(g->Raycast(centre, nullptr)) << "groups above one ignoring its parents are not asked";
    innerGroup->m_IgnoreParentGroups = false;
    UI::Canvas* nested = static_cast<UI::Canvas*>(AddComponentByName(*inner, "Canvas", nullptr));
    ASSERT_NE(nested, nullptr);
    nested->SetOverrideSorting(true);
    innerGroup->m_BlocksRaycasts = false;
    outerGroup->m_BlocksRaycasts = true;
    EXPECT_FALSE(g->Raycast(centre, nullptr)) << "the inner group is still asked";
    innerGroup->m_BlocksRaycasts = true;
    outerGroup->m_BlocksRaycasts = false;
    EXPECT_TRUE(g->Raycast(centre, nullptr)) << "the walk stops at the override-sorting canvas";
}

TEST_F(UIGraphics, ResizingDuringLayoutDirtiesOnlyTheVerticesAndRegistrationFollowsEnabling)
{
    GameObject* canvas = MakeCanvas();
    GameObject* holder = Make("Holder", canvas, {});
    GameObject* go = nullptr;
    QuadGraphic* g = MakeQuad("Quad", holder, 40, 20, 0, 0, &go);
    AddScript(*holder, rt::ClassOf<GroupDriver>());
    Frame();
    Ref<RebuildProbe> resizer = MakeProbe("Resizer");
    Ref<ZE::RectTransform> rect = RectOf(go);
    Probes()[0].during = [rect](RebuildPhase p) {
        if (p == RebuildPhase::Layout)
            rect->set_sizeDelta(ZE::Vector2(60, 20));
    };
    CanvasRebuildRegistry::QueueForLayoutRebuild(resizer.Get());
    ClearEvents();
    Registry()->RunRebuild();
    EXPECT_EQ(Joined(), "Resizer.BeforeLayout Resizer.Layout Resizer.AfterLayout Resizer.LayoutDone")
        << "the group's root was not queued again";
    EXPECT_FALSE(g->m_VerticesDirty) << "its vertices were rebuilt in the same pass";

    ZE::Canvas* c = CanvasOf(canvas);
    EXPECT_EQ(CanvasGraphicRegistry::GetGraphicsForCanvas(c)->get_Count(), 1);
    CanvasGraphicRegistry::RegisterGraphicForCanvas(c, g);
    EXPECT_EQ(CanvasGraphicRegistry::GetGraphicsForCanvas(c)->get_Count(), 1) << "registered twice, listed once";
    const int32_t canvases = CanvasGraphicRegistry::CanvasCount();
    g->set_enabled(false);
    EXPECT_EQ(CanvasGraphicRegistry::CanvasCount(), canvases - 1) << "the last unregister drops the canvas";
    EXPECT_EQ(CanvasGraphicRegistry::GetGraphicsForCanvas(c), CanvasGraphicRegistry::s_EmptyGraphicList.Get());
}

// --- graphic raycaster -------------------------------------------------------------------------

TEST_F(UIGraphics, OverlayRaycastsHitDrawnGraphicsAtDistanceZeroInsideTheViewportOnly)
{
    GameObject* canvas = MakeCanvas();
    GraphicRaycaster* raycaster = Managed<GraphicRaycaster>(AddScript(*canvas, rt::ClassOf<GraphicRaycaster>()));
    raycaster->set_blockingObjects(BlockingKind::Both);
    QuadGraphic* back = MakeQuad("Back", canvas, 200, 200);
    QuadGraphic* front = MakeQuad("Front", canvas, 100, 100);
    Ref<PointerEventInfo> e = rt::New<PointerEventInfo>(Ref<EventSystem>(nullptr));
    Ref<RaycastResultList> results = rt::New<RaycastResultList>();
    e->position = ZE::Vector2(100, 100);
    raycaster->Raycast(e, results);
    EXPECT_EQ(results->get_Count(), 0) << "not drawn yet: depth -1";
    Frame();
    raycaster->Raycast(e, results);
    ASSERT_EQ(results->get_Count(), 2);
    EXPECT_EQ(results->get_Item(0).m_GameObject.Get(), front->get_gameObject().Get()) << "greater depth first";
    EXPECT_EQ(results->get_Item(1).m_GameObject.Get(), back->get_gameObject().Get());
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(results->get_Item(i).distance, 0.0f);
        EXPECT_EQ(results->get_Item(i).index, static_cast<float>(i));
    }
    struct Case
    {
        float x, y;
        int32_t hits;
    };
    for (const Case& c : {Case{0, 0, 1}, Case{200, 200, 1}, Case{-0.5f, 100, 0}, Case{100, 200.5f, 0}})
    {
        results->Clear();
        e->position = ZE::Vector2(c.x, c.y);
        raycaster->Raycast(e, results);
        EXPECT_EQ(results->get_Count(), c.hits) << c.x << ", " << c.y;
    }
    back->set_raycastTarget(false);
    results->Clear();
    e->position = ZE::Vector2(100, 100);
    raycaster->Raycast(e, results);
    EXPECT_EQ(results->get_Count(), 1);
}

TEST_F(UIGraphics, ReversedGraphicsAreSkippedOnlyWhenAsked)
{
    GameObject* canvas = MakeCanvas();
    GraphicRaycaster* raycaster = Managed<GraphicRaycaster>(AddScript(*canvas, rt::ClassOf<GraphicRaycaster>()));
    GameObject* go = nullptr;
    MakeQuad("Quad", canvas, 100, 100, 0, 0, &go);
    Frame();
    // Turned half a turn about y: facing away, and mirrored about the centre.
    RectOf(go)->set_rotation(ZE::Quaternion(0, 1, 0, 0));
    Frame();
    Ref<PointerEventInfo> e = rt::New<PointerEventInfo>(Ref<EventSystem>(nullptr));
    e->position = ZE::Vector2(100, 100);
    Ref<RaycastResultList> results = rt::New<RaycastResultList>();
    raycaster->Raycast(e, results);
    EXPECT_EQ(results->get_Count(), 0);
    raycaster->set_ignoreReversedGraphics(false);
    raycaster->Raycast(e, results);
    EXPECT_EQ(results->get_Count(), 1);
}

// --- stencil masks -------------------------------------------------------------------------------

class UIMasks : public UIGraphics
{
protected:
    void SetUp() override
    {
        UIGraphics::SetUp();
        std::string error;
        m_Shader = ReadPackedGlesShader(DataShaderPath("UI-Default.shader"), error);
        ASSERT_NE(m_Shader, nullptr) << error;
        m_Native = ::Material::CreateMaterial(m_Shader, 0);
        m_Native->SetName("Base");
        m_Base = Wrap<ZE::Material>(m_Native);
    }
    void TearDown() override
    {
        UIGraphics::TearDown();
        m_Base = nullptr;
        DestroySingleObject(m_Native);
        DestroySingleObject(m_Shader);
    }
    struct Stencil
    {
        int id, op, comp, read, write, colour;
    };
    static Stencil Of(Ref<ZE::Material> m)
    {
        auto get = [&](const char* p) { return static_cast<int>(m->GetFloat(rt::NewString(p))); };
        return {get(kStencilIdProperty), get(kStencilOpProperty), get(kStencilCompProperty), get(kStencilReadMaskProperty),
                get(kStencilWriteMaskProperty), get(kColorMaskProperty)};
    }
    static std::string Text(const Stencil& s)
    {
        return std::to_string(s.id) + " " + std::to_string(s.op) + " " + std::to_string(s.comp) + " " + std::to_string(s.read) + " " +
               std::to_string(s.write) + " " + std::to_string(s.colour);
    }
    // A masking quad (its graphic and a mask) under parent.
    QuadGraphic* MakeMask(const char* name, GameObject* parent, Mask** mask, GameObject** out = nullptr)
    {
        GameObject* go = nullptr;
        QuadGraphic* g = MakeQuad(name, parent, 100, 100, 0, 0, &go);
        g->set_material(m_Base);
        *mask = Managed<Mask>(AddScript(*go, rt::ClassOf<Mask>()));
        if (out != nullptr)
            *out = go;
        return g;
    }
    ::Shader* m_Shader = nullptr;
    ::Material* m_Native = nullptr;
    Ref<ZE::Material> m_Base;
};

TEST_F(UIMasks, NestedMasksWriteOneBitPerLevelAndGraphicsBelowTestThemAll)
{
    GameObject* canvas = MakeCanvas();
    Mask* outer = nullptr;
    Mask* inner = nullptr;
    GameObject* outerGo = nullptr;
    GameObject* innerGo = nullptr;
    MakeMask("Outer", canvas, &outer, &outerGo);
    MakeMask("Inner", outerGo, &inner, &innerGo);
    QuadGraphic* leaf = MakeQuad("Leaf", innerGo, 50, 50);
    leaf->set_material(m_Base);
    Frame();

    EXPECT_EQ(Text(Of(outer->m_MaskMaterial)), "1 2 8 255 255 15") << "depth 0: reference 1, replace, always";
    EXPECT_EQ(Text(Of(outer->m_UnmaskMaterial)), "1 1 8 255 255 0") << "its pop: reference 1, zero, always";
    EXPECT_EQ(Text(Of(inner->m_MaskMaterial)), "3 2 3 1 3 15");
    EXPECT_EQ(Text(Of(inner->m_UnmaskMaterial)), "1 2 3 1 3 0");
    EXPECT_EQ(Text(Of(leaf->m_MaskMaterial)), "3 0 3 3 0 15");

    inner->set_showMaskGraphic(false);
    Frame();
    EXPECT_EQ(Of(inner->m_MaskMaterial).colour, 0);
}

TEST_F(UIMasks, DeepMasksLogAndMaterialsWithoutStencilPropertiesWarn)
{
    GameObject* canvas = MakeCanvas();
    GameObject* parent = canvas;
    Mask* masks[9] = {};
    for (int i = 0; i < 9; ++i)
    {
        GameObject* go = nullptr;
        MakeMask(("M" + std::to_string(i)).c_str(), parent, &masks[i], &go);
        parent = go;
    }
    LogCapture log;
    Frame();
    EXPECT_EQ(log.Count(kMaskDepthError), 1u) << "one error for the one request of the mask at depth 8";
    EXPECT_TRUE(masks[8]->m_MaskMaterial.IsNull());
    EXPECT_EQ(masks[8]->get_graphic()->get_renderMaterial().Get(), m_Base.Get()) << "it keeps its material (and logs again)";

    // A material whose shader lacks the properties is used as it is.
    std::string error;
    ::Shader* other = ReadPackedGlesShader(DataShaderPath("Internal-ErrorShader.shader"), error);
    ASSERT_NE(other, nullptr) << error;
    ::Material* native = ::Material::CreateMaterial(other, 0);
    Ref<ZE::Material> plain = Wrap<ZE::Material>(native);
    LogCapture warned;
    EXPECT_EQ(StencilMaterialCache::Add(plain, 1, 2, 8, 15).Get(), plain.Get());
    EXPECT_EQ(warned.Entries().size(), 1u);
    DestroySingleObject(native);
    DestroySingleObject(other);
}

TEST_F(UIMasks, EqualAddsShareOneMaterialThatOutlivesOneRemove)
{
    const int32_t before = StencilMaterialCache::Entries()->get_Count();
    EXPECT_EQ(StencilMaterialCache::Add(m_Base, 0, 0, 8, 15).Get(), m_Base.Get()) << "nothing to do";
    Ref<ZE::Material> a = StencilMaterialCache::Add(m_Base, 1, 2, 8, 15);
    Ref<ZE::Material> b = StencilMaterialCache::Add(m_Base, 1, 2, 8, 15);
    EXPECT_EQ(a.Get(), b.Get());
    EXPECT_NE(a.Get(), m_Base.Get());
    StencilMaterialCache::Remove(a);
    EXPECT_EQ(StencilMaterialCache::Entries()->get_Count(), before + 1);
    StencilMaterialCache::Remove(b);
    EXPECT_EQ(StencilMaterialCache::Entries()->get_Count(), before);
    Frame();
    EXPECT_TRUE(a.IsNull()) << "destroyed at the end of the frame";
}

// --- rect masks --------------------------------------------------------------------------------------

TEST_F(UIGraphics, NestedRectMasksClipToTheIntersectionAndFollowTheOuterMask)
{
    GameObject* canvas = MakeCanvas();
    GameObject* outer = Make("Outer", canvas, {});
    RectOf(outer)->set_sizeDelta(ZE::Vector2(100, 100));
    RectMask2D* outerMask = Managed<RectMask2D>(AddScript(*outer, rt::ClassOf<RectMask2D>()));
    GameObject* inner = Make("Inner", outer, {});
    RectOf(inner)->set_sizeDelta(ZE::Vector2(60, 60));
    RectOf(inner)->set_anchoredPosition(ZE::Vector2(40, 0));
    AddScript(*inner, rt::ClassOf<RectMask2D>());
    GameObject* target = Make("Target", inner, {});
    PlainClipTarget* plain = Managed<PlainClipTarget>(AddScript(*target, rt::ClassOf<PlainClipTarget>()));
    MaskHierarchy::FindRectMaskFor(plain)->AddClipTarget(plain);
    Frame();
    // Outer spans -50..50, inner 10..70 in x; both -30..30 / -50..50 in y.
    EXPECT_TRUE(plain->m_LastValid);
    EXPECT_EQ(plain->m_LastRect.get_x(), 10.0f);
    EXPECT_EQ(plain->m_LastRect.get_width(), 40.0f);
    EXPECT_EQ(plain->m_LastRect.get_y(), -30.0f);
    EXPECT_EQ(plain->m_LastRect.get_height(), 60.0f);
    const int32_t culls = plain->m_Culls;
    Frame();
    EXPECT_EQ(plain->m_Culls, culls + 1) << "a target that is not a masked graphic is culled every pass";

    // The outer mask narrows to -30..30 (the inner one keeps its place).
    RectOf(outer)->set_sizeDelta(ZE::Vector2(60, 100));
    Frame();
    EXPECT_EQ(plain->m_LastRect.get_width(), 20.0f) << "the outer mask's change reaches the inner mask next pass";
    // Touching: the outer now ends (at 10) where the inner begins.
    RectOf(outer)->set_sizeDelta(ZE::Vector2(20, 100));
    Frame();
    EXPECT_FALSE(plain->m_LastValid);

    outerMask->set_enabled(false);
    EXPECT_TRUE(outerMask->IsRaycastLocationValid(ZE::Vector2(-1000, -1000), nullptr)) << "a disabled mask accepts every point";
}

}  // namespace
}  // namespace uitest

ZERUZ_REGISTER(uitest::CullLog)
