// Canvases, canvas groups and canvas renderers over real game objects: render
// modes, nesting, the stored forms, group alpha, renderer dirty flags and the
// instruction lists the canvas frame builds.
#include "tests/Runtime/UI/CanvasComponentTestSupport.h"

#include <cstring>

#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Misc/PlayerFrameSteps.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/SafeBinaryReader.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/GpuPrograms/PassPrograms.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/UI/CanvasBatchBuild.h"
#include "Runtime/UI/CanvasBatchRenderer.h"
#include "Runtime/UI/CanvasDrawing.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"
#include "tests/Runtime/GfxDevice/InertVRDevice.h"
#include "tests/Runtime/Serialize/SerializeTestSupport.h"
#include "tests/Runtime/Utilities/LogCapture.h"
#include "tests/support/DeathTest.h"

namespace canvastest
{
namespace
{
// Drives canvases, groups and renderers on real game objects and checks what the canvas frame
// makes of them. A typical test builds a hierarchy, runs Frame to settle the dirty flags, changes
// one thing, and reads flags, instruction lists or batch data. Several tests touch global state,
// such as the canvas manager's list, the VR device and the callback registry, and put it back
// before they end. Geometry is read only after the build has been completed.
[[maybe_unused]] testing::Environment* const s_ComponentEnvironment = testing::AddGlobalTestEnvironment(new ComponentEnvironment);

// The canvas's own fields as the binary form moves them, written apart.
struct StoredCanvasFields
{
    int32_t mode = 1;
    // Zero in both parts is an unset object reference, 4 + 8 bytes; the test gives the canvas no
    // camera.
    int32_t fileID = 0;
    int64_t pathID = 0;
    float plane = 42.0f;
    bool pixelPerfect = true, receives = false, overrideSorting = true, overridePixel = true;
    float bucket = 0.25f;
    int32_t channels = 7;
    // Stays zero, as the test leaves the canvas's counterpart alone.
    int32_t layer = 0;
    int16_t order = -3;
    int8_t display = 2;
    template<class T>
    void Transfer(T& t)
    {
        // The short names do not reach the bytes that are compared; only the order and width of
        // the fields count.
        t.Transfer(mode, "a");
        t.Transfer(fileID, "b");
        t.Transfer(pathID, "c");
        t.Transfer(plane, "d");
        t.Transfer(pixelPerfect, "e");
        t.Transfer(receives, "f");
        t.Transfer(overrideSorting, "g");
        t.Transfer(overridePixel, "h");
        t.Transfer(bucket, "i");
        t.Transfer(channels, "j");
        // With these fields the offset is already 4 + 12 + 4 + 4 + 4 + 4 = 32, so no padding is
        // added. The last three add 4 + 2 + 1 and end the form at 39 bytes.
        t.Align();
        t.Transfer(layer, "k");
        t.Transfer(order, "l");
        t.Transfer(display, "m");
    }
};

TEST_F(CanvasTest, CameraPlaneWithoutCameraActsAsOverlayAndScaleLandsOnTheRoot)
{
    // Made without the fixture's Make, since the test destroys the camera itself halfway through.
    GameObject* camGo = CreateGameObjectWithHideFlags("cam", true, 0, {"Transform", "Camera"});
    GameObject* root = Make("root", nullptr, {"Canvas"});
    UI::Canvas* c = CanvasOf(root);
    c->m_Camera.m_InstanceID = camGo->QueryComponent<Camera>()->GetInstanceID();
    c->SetRenderMode(UI::kRenderModeCameraPlane);
    EXPECT_EQ(c->GetRenderMode(), UI::kRenderModeCameraPlane);
    // The canvas holds the camera by instance ID, which finds nothing once the object is gone.
    // GetRenderMode then falls back to overlay.
    DestroyObject(camGo);
    EXPECT_EQ(c->GetRenderMode(), UI::kRenderModeScreenSpaceOverlay);
    EXPECT_EQ(c->m_RenderMode, UI::kRenderModeCameraPlane) << "the stored mode is kept";
    // Sized as an overlay: the display's size.
    UI::Canvas::UpdateCanvasRectTransform(c, true);
    const Vector2f size = root->QueryComponent<UI::RectTransform>()->GetSizeDelta();
    EXPECT_EQ(size.x, 800.0f);
    EXPECT_EQ(size.y, 600.0f);
    // Sorted with the overlays, before a world canvas whatever the order of adding.
    GameObject* world = Make("world", nullptr, {"Canvas"});
    UI::CanvasManager& m = UI::GetCanvasManager();
    m.SortCanvases();
    EXPECT_LT(m.GetCanvasIndex(c), m.GetCanvasIndex(CanvasOf(world)));

    GameObject* nested = Make("nested", root, {"Canvas"});
    UI::Canvas* n = CanvasOf(nested);
    ASSERT_EQ(n->GetParentCanvas(), c);
    // Set on the nested canvas but read from the root, which keeps the scale for the whole tree.
    n->SetScaleFactor(2.0f);
    EXPECT_EQ(c->GetScaleFactor(), 2.0f);
    // Zero is raised to a small positive limit, so the scale can still be divided by.
    n->SetScaleFactor(0.0f);
    EXPECT_EQ(c->GetScaleFactor(), 0.0001f);
    // Sorting order on a nested canvas that does not override sorting: no effect.
    n->SetSortingOrder(9);
    EXPECT_EQ(n->m_SortingOrder, 0);
}

TEST_F(CanvasTest, StoredFormMovesItsBytesInOrderAndOldVersionsGainChannels)
{
    GameObject* go = Make("stored", nullptr, {"Canvas"});
    UI::Canvas* c = CanvasOf(go);
    StoredCanvasFields f;
    // The fields are written directly, past the setters, so that they hold exactly the values of f
    // whatever the setters would refuse or clamp.
    c->m_RenderMode = f.mode;
    c->m_PlaneDistance = f.plane;
    c->m_PixelPerfect = f.pixelPerfect;
    c->m_ReceivesEvents = f.receives;
    c->m_OverrideSorting = f.overrideSorting;
    c->m_OverridePixelPerfect = f.overridePixel;
    c->m_SortingBucketNormalizedSize = f.bucket;
    c->m_AdditionalShaderChannelsFlag = f.channels;
    c->m_SortingOrder = f.order;
    c->m_TargetDisplay = f.display;
    std::vector<uint8_t> bytes;
    WriteObjectToVector(*c, bytes);
    // The same values written by the hand-made struct, which gives an expectation independent of
    // the canvas's own transfer code.
    const std::vector<uint8_t> own = serializetest::WriteStruct(f);
    ASSERT_EQ(own.size(), 39u) << "4, 8+4, 4, 1, 1, 1, 1, 4, 4, 4, 2, 1";
    ASSERT_GE(bytes.size(), own.size());
    // The behaviour's fields come first, the canvas's fields last.
    const size_t at = bytes.size() - own.size();
    EXPECT_TRUE(std::equal(own.begin(), own.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at)));

    // A second canvas reads the bytes and writes them again. Equal output shows that reading loses
    // nothing, including the fields not checked one by one.
    UI::Canvas* back = static_cast<UI::Canvas*>(ProduceObjectOfClass<UI::Canvas>(kMemBaseObject, kCreateObjectDefault));
    ReadObjectFromVector(*back, bytes);
    std::vector<uint8_t> again;
    WriteObjectToVector(*back, again);
    EXPECT_EQ(again, bytes);
    DestroySingleObject(back);

    TypeTree tree;
    // Describes the current layout; the loop changes only the version in it, so the bytes read are
    // the same in both rounds.
    GenerateTypeTree(*c, tree, 0);
    for (int version : {1, 3})
    {
        TypeTree t = tree;
        // The version on the root node is what the reader reports to the canvas's transfer code,
        // so 1 makes current bytes pass for old data.
        t.Nodes()[0].m_Version = version;
        UI::Canvas* r = static_cast<UI::Canvas*>(ProduceObjectOfClass<UI::Canvas>(kMemBaseObject, kCreateObjectDefault));
        MemoryCacheReader cache(bytes);
        SafeBinaryReader reader(0, kMemBaseObject);
        reader.Init(t.Root(), cache, 0, bytes.size());
        r->VirtualRedirectTransfer(reader);
        // The bytes hold 7 in both rounds. Version 1 ends with 25 all the same, so the upgrade
        // replaces the value, while version 3 keeps what was stored.
        EXPECT_EQ(r->m_AdditionalShaderChannelsFlag, version == 1 ? 25 : 7) << "version " << version;
        EXPECT_EQ(r->m_SortingOrder, -3);
        DestroySingleObject(r);
    }
}

TEST_F(CanvasTest, ANestedCanvasRelinksPastAParentBeingDestroyed)
{
    GameObject* a = Make("a", nullptr, {"Canvas"});
    GameObject* b = Make("b", a, {"Canvas"});
    GameObject* c = Make("c", b, {"Canvas"});
    ASSERT_EQ(CanvasOf(c)->GetParentCanvas(), CanvasOf(b));
    ASSERT_EQ(CanvasOf(b)->GetParentCanvas(), CanvasOf(a));
    // Marking is enough to relink: the object itself stays until TearDown, yet its canvas no
    // longer counts as a parent.
    b->MarkBeingDestroyed();
    EXPECT_EQ(CanvasOf(c)->GetParentCanvas(), CanvasOf(a));
    // The link has to hold in both directions, so the list of the new parent is checked too.
    const std::vector<UI::Canvas*>& nestedOfA = CanvasOf(a)->GetNestedCanvases();
    EXPECT_NE(std::find(nestedOfA.begin(), nestedOfA.end(), CanvasOf(c)), nestedOfA.end());
    // Without a live canvas further up it becomes a root and is listed.
    a->MarkBeingDestroyed();
    EXPECT_EQ(CanvasOf(c)->GetParentCanvas(), nullptr);
    EXPECT_LT(UI::GetCanvasManager().GetCanvasIndex(CanvasOf(c)), static_cast<int>(UI::GetCanvasManager().GetCanvases().size()));
}

TEST_F(CanvasTest, GroupAlphaIsClampedAndInheritedUpToTheFirstGroupThatIgnoresParents)
{
    GameObject* root = Make("root", nullptr, {"Canvas"});
    GameObject* ga = Make("A", root, {"CanvasGroup"});
    GameObject* gb = Make("B", ga, {"CanvasGroup"});
    GameObject* e = Element("e", gb);
    UI::CanvasGroup* A = ga->QueryComponent<UI::CanvasGroup>();
    UI::CanvasGroup* B = gb->QueryComponent<UI::CanvasGroup>();
    // Each pair is the alpha set and the alpha expected. The order matters: the last case leaves A
    // at 0.5, which the products below use.
    const float cases[][2] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.5f, 0.5f}};
    for (const auto& k : cases)
    {
        A->SetAlpha(k[0]);
        EXPECT_EQ(A->GetAlpha(), k[1]) << k[0];
    }
    B->SetAlpha(0.5f);
    Transform* et = e->QueryComponent<Transform>();
    // Walks up from the element: 1.0 * 0.5 from B * 0.5 from A = 0.25.
    EXPECT_EQ(UI::CanvasGroup::GetInheritedAlpha(et, nullptr, 1.0f), 0.25f);
    // B's own alpha still counts, but the walk stops there and A is left out, which gives 0.5.
    B->m_IgnoreParentGroups = true;
    EXPECT_EQ(UI::CanvasGroup::GetInheritedAlpha(et, nullptr, 1.0f), 0.5f);
    EXPECT_EQ(UI::CanvasGroup::GetInheritedAlpha(et, nullptr, 0.1f), 0.5f) << "the base is not applied after a cut";
    B->m_IgnoreParentGroups = false;

    // The renderer hears of a change; the same value again says nothing.
    Frame();
    // The frame above has cleared the flags, so whatever shows up from here comes from the next
    // setter.
    UI::CanvasRenderer* r = RendererOf(e);
    ASSERT_EQ(r->GetDirtyFlags(), 0);
    B->SetAlpha(0.5f);
    EXPECT_EQ(r->GetDirtyFlags(), 0);
    B->SetAlpha(0.75f);
    // Both bits must be set; others are masked out and may be set as well.
    EXPECT_EQ(r->GetDirtyFlags() & 0x880, 0x880);
    Frame();
    ASSERT_EQ(CanvasOf(root)->GetInstructionList().instructions.size(), 1u);
    // A's 0.5 times B's 0.75, so 0.375 reaches the instruction.
    EXPECT_EQ(CanvasOf(root)->GetInstructionList().instructions[0].inheritedAlpha, 0.5f * 0.75f);

    // A disabled group contributes and announces nothing; nor does one on an inactive object.
    B->SetEnabled(false);
    // Disabling the group may mark the renderer itself, so a frame clears the flags before
    // SetAlpha is tried.
    Frame();
    EXPECT_EQ(UI::CanvasGroup::GetInheritedAlpha(et, nullptr, 1.0f), 0.5f);
    B->SetAlpha(0.1f);
    EXPECT_EQ(r->GetDirtyFlags() & 0x80, 0);
    GameObject* off = Make("off", nullptr, {"CanvasGroup"});
    GameObject* offChild = Element("offChild", off);
    // The object is switched off before its alpha changes, so the setter already finds it
    // inactive.
    off->SetActive(false);
    off->QueryComponent<UI::CanvasGroup>()->SetAlpha(0.3f);
    EXPECT_EQ(RendererOf(offChild)->GetDirtyFlags() & 0x80, 0);
    // Starting from 1.0, the 0.3 of the inactive group is left out.
    EXPECT_EQ(UI::CanvasGroup::GetInheritedAlpha(offChild->QueryComponent<Transform>(), nullptr, 1.0f), 1.0f);
}

TEST_F(CanvasTest, RendererSettersMarkOnlyRealChanges)
{
    GameObject* root = Make("root", nullptr, {"Canvas"});
    GameObject* e = Element("e", root);
    UI::CanvasRenderer* r = RendererOf(e);
    Frame();
    ASSERT_EQ(r->GetDirtyFlags(), 0);
    r->SetTexture(nullptr);
    EXPECT_EQ(r->GetDirtyFlags(), 0) << "no texture again marks nothing";
    r->SetMaterial(m_Material, 0);
    EXPECT_EQ(r->GetDirtyFlags(), 0) << "the same material marks nothing";
    {
        LogCapture log;
        // Both calls are refused: -1 is below the range, and index 0 is out of range for pop
        // materials because no count was set for them. Each logs one message, and the flags stay 0
        // afterwards.
        r->SetMaterial(m_Material, -1);
        r->SetPopMaterial(m_Material, 0);
        ASSERT_EQ(LogCapture::Entries().size(), 2u);
        EXPECT_EQ(LogCapture::Entries()[0].message, "Failed setting material. Index is out of bounds.");
    }
    EXPECT_EQ(r->GetDirtyFlags(), 0);
    r->SetCull(true);
    // Compared exactly, not through a mask, because the flags were 0 before the call.
    EXPECT_EQ(r->GetDirtyFlags(), 0xA00);
    Frame();
    EXPECT_EQ(CanvasOf(root)->GetInstructionList().vertexTotal, 0u) << "a culled element adds no vertices";
    r->SetCull(false);
    Frame();
    // Culling is reversible: the element's quad is back with 4 vertices and 6 indices.
    EXPECT_EQ(CanvasOf(root)->GetInstructionList().vertexTotal, 4u);
    EXPECT_EQ(CanvasOf(root)->GetInstructionList().indexTotal, 6u);

    // This renderer has no canvas above it, so no frame settles its flags before they are read.
    UI::CanvasRenderer* fresh = RendererOf(Make("fresh", nullptr, {"CanvasRenderer"}));
    fresh->Clear();
    EXPECT_EQ(fresh->GetColor().r, 1.0f);
    EXPECT_EQ(fresh->GetColor().a, 1.0f);
    // A mask, since only these bits are required after Clear and others may be set too.
    EXPECT_EQ(fresh->GetDirtyFlags() & 0xC6D, 0xC6D);
}

TEST_F(CanvasTest, AMeshOfNineSubmeshesWarnsAndDrawsEight)
{
    // Nine quads in one submesh, 36 vertices, which the loop below divides into nine submeshes of
    // one quad each.
    Mesh* mesh = canvasbuildtest::MakeQuadMesh(9);
    mesh->SetName("nine");
    // The submeshes must exist before SetIndices can fill those past the first.
    mesh->SetSubMeshCount(9);
    for (uint32_t s = 0; s < 9; ++s)
    {
        // The first vertex of quad s; the last submesh, s = 8, uses vertices 32 to 35.
        const uint32_t b = s * 4;
        const uint32_t idx[6] = {b, b + 1, b + 2, b + 2, b + 3, b};
        mesh->SetIndices(idx, 6, s, kPrimitiveTriangles, 0);
    }
    GameObject* root = Make("root", nullptr, {"Canvas"});
    GameObject* e = Make("e", root, {"CanvasRenderer"});
    UI::CanvasRenderer* r = RendererOf(e);
    // Nine materials, so that the number of materials cannot be what limits the drawing to eight.
    r->SetMaterialCount(9);
    for (int i = 0; i < 9; ++i)
        r->SetMaterial(m_Material, i);
    {
        LogCapture log;
        r->SetMesh(mesh);
        ASSERT_EQ(LogCapture::Entries().size(), 1u);
        EXPECT_EQ(LogCapture::Entries()[0].message, "Mesh 'nine' has more than the 8 submeshes. Extra submeshes will be ignored.");
    }
    Frame();
    const UI::CanvasInstructionList& list = CanvasOf(root)->GetInstructionList();
    ASSERT_EQ(list.instructions.size(), 1u);
    EXPECT_EQ(list.instructions[0].usedSubmeshCount, 8);
    // Eight submeshes of 4 vertices; the ninth is missing from the total as well, which would
    // otherwise be 36.
    EXPECT_EQ(list.vertexTotal, 32u);
    // The renderer lives until TearDown, so it has to let go of the mesh before the mesh is
    // destroyed here.
    r->SetMesh(nullptr);
    DestroySingleObject(mesh);
}

TEST_F(CanvasTest, InstructionListsFollowTheHierarchy)
{
    GameObject* root = Make("root", nullptr, {"Canvas"});
    UI::Canvas* c = CanvasOf(root);
    GameObject* first = Element("first", root);
    GameObject* off = Element("off", root);
    Element("offChild", off);
    // The child stays active itself, but under an inactive parent neither of the two may add an
    // instruction.
    off->SetActive(false);
    GameObject* nested = Make("nested", root, {"Canvas"});
    // An object with neither canvas nor renderer, to show that inner finds its canvas through it.
    GameObject* holder = Make("holder", nested, {});
    GameObject* inner = Element("inner", holder);
    GameObject* pop = Element("pop", root);
    // Asks for a second instruction, which comes after those of all the children and so closes
    // what the main one opened.
    RendererOf(pop)->SetHasPopInstruction(true);
    GameObject* k1 = Element("k1", pop);
    GameObject* k2 = Element("k2", pop);
    Frame();
    // first, the placeholder, pop main, k1, k2, pop's pop.
    const UI::CanvasInstructionList& list = c->GetInstructionList();
    ASSERT_EQ(list.instructions.size(), 6u);
    EXPECT_EQ(RendererOf(first)->GetMainHandle().instructionIndex, 0);
    EXPECT_TRUE(list.instructions[1].nestedCanvas);
    EXPECT_EQ(RendererOf(pop)->GetMainHandle().instructionIndex, 2);
    EXPECT_EQ(RendererOf(k1)->GetMainHandle().instructionIndex, 3);
    EXPECT_EQ(RendererOf(k2)->GetMainHandle().instructionIndex, 4);
    EXPECT_EQ(RendererOf(pop)->GetPopHandle().instructionIndex, 5);
    // A renderer that added no instruction has no valid handle.
    EXPECT_FALSE(RendererOf(off)->GetMainHandle().IsValid());
    // The nested canvas's renderer is in its own list only.
    ASSERT_EQ(CanvasOf(nested)->GetInstructionList().instructions.size(), 1u);
    EXPECT_EQ(RendererOf(inner)->GetCanvas(), CanvasOf(nested));
    // Depths: first 0, the nested canvas's renderer 1, then the rest.
    EXPECT_EQ(RendererOf(first)->GetAbsoluteDepth(), 0);
    // Depth numbers differ from instruction indices: the nested canvas's renderer takes a number
    // where the outer list has only its placeholder. For pop both happen to be 2.
    EXPECT_EQ(RendererOf(inner)->GetAbsoluteDepth(), 1);
    EXPECT_EQ(RendererOf(pop)->GetAbsoluteDepth(), 2);
    EXPECT_EQ(RendererOf(k2)->GetAbsoluteDepth(), 4);

    // Overriding sorting, the nested canvas numbers its renderers itself.
    CanvasOf(nested)->SetOverrideSorting(true);
    Frame();
    // The count starts again at 0 inside a canvas that sorts on its own.
    EXPECT_EQ(RendererOf(inner)->GetAbsoluteDepth(), 0);
    EXPECT_EQ(c->GetInstructionList().instructions.size(), 5u) << "no placeholder for a canvas that sorts on its own";
    // With inner out of the count, pop moves up from 2 to 1, right behind first.
    EXPECT_EQ(RendererOf(pop)->GetAbsoluteDepth(), 1);
}

TEST_F(CanvasTest, OverlayCanvasesSortByOrderAndOverlaysEndWithZTestFour)
{
    UI::CanvasManager& m = UI::GetCanvasManager();
    auto overlay = [&](const char* name, int order) {
        UI::Canvas* c = CanvasOf(Make(name, nullptr, {"Canvas"}));
        // The manager keeps its list in sorted order, so the canvas is taken out while its mode
        // and order change; AddCanvas then puts it in the right place.
        m.RemoveCanvas(c);
        c->m_RenderMode = UI::kRenderModeScreenSpaceOverlay;
        c->m_SortingOrder = static_cast<int16_t>(order);
        m.AddCanvas(c);
        return c;
    };
    UI::Canvas* five = overlay("five", 5);
    UI::Canvas* minus = overlay("minus", -1);
    UI::Canvas* alsoFive = overlay("alsoFive", 5);
    EXPECT_LT(m.GetCanvasIndex(minus), m.GetCanvasIndex(five));
    // Equal orders keep the order of adding.
    EXPECT_LT(m.GetCanvasIndex(five), m.GetCanvasIndex(alsoFive));

    FastPropertyName zTest;
    zTest.Init("zeruz_GUIZTestMode");
    GfxDeviceNull& device = static_cast<GfxDeviceNull&>(GetGfxDevice());
    // Taken as a starting count, because earlier tests have used the same device.
    const unsigned long long clears = device.GetCallCount(8);
    // No canvas targets display 3, yet the depth test mode must still be left at 4 for whatever
    // draws next.
    m.RenderOverlays(3);
    const int at = GetGlobalShaderProperties().FindPropertyOfKind(zTest, kShaderPropFloat);
    ASSERT_GE(at, 0);
    EXPECT_EQ(GetGlobalShaderProperties().GetFloat(at), 4.0f);
    EXPECT_EQ(device.GetCallCount(8), clears) << "no overlay on the display: no clear";
    m.RenderOverlays(0);
    // The three canvases on the display share a single clear.
    EXPECT_EQ(device.GetCallCount(8), clears + 1);
    EXPECT_EQ(GetGlobalShaderProperties().GetFloat(at), 4.0f);
}

TEST_F(CanvasTest, AnActiveStereoDeviceWarnsOnceOfTheFirstOverlayCanvasUntilTheDeviceChanges)
{
    UI::CanvasManager& m = UI::GetCanvasManager();
    auto overlay = [&](const char* name, int display) {
        GameObject* go = Make(name, nullptr, {"Canvas"});
        UI::Canvas* c = CanvasOf(go);
        // Taken out and added again around the change of mode, so that the manager sorts the
        // canvas by its new values.
        m.RemoveCanvas(c);
        c->m_RenderMode = UI::kRenderModeScreenSpaceOverlay;
        c->m_TargetDisplay = static_cast<int8_t>(display);
        m.AddCanvas(c);
        return go;
    };
    GameObject* hud = overlay("hud", 0);
    overlay("menu", 0);
    GameObject* side = overlay("side", 1);
    // A device whose active state the test can switch; the rest comes from InertVRDevice.
    struct Headset : InertVRDevice
    {
        bool active = false;
        bool GetActive() const override { return active; }
    } headset;
    EngineCallbackRegistry& events = GetEngineCallbackRegistry();
    // Clears any note of a warning already given, so the test does not depend on those that ran
    // before it.
    events.xrDeviceChanged.Invoke();
    const auto warning = [](const char* name) {
        return std::string("A Canvas named \"") + name +
               "\" with a render mode of ScreenSpaceOverlay is being used while VR is also enabled. This Canvas will continue to "
               "incur a rendering cost, but will not be visible while in VR. Is this intentional?";
    };
    // The frame's per-display hook, as the player's frame renderer calls it.
    void (*renderOverlays)(int) = GetPlayerFrameHooks().displayBegin;
    ASSERT_NE(renderOverlays, nullptr);
    {
        LogCapture log;
        renderOverlays(0);
        SetVRDevice(&headset);
        renderOverlays(0);
        EXPECT_TRUE(LogCapture::Entries().empty()) << "no device, then an inactive one: no warning";
        headset.active = true;
        renderOverlays(0);
        renderOverlays(0);
        ASSERT_EQ(LogCapture::Entries().size(), 1u) << "once, for the first overlay canvas drawn";
        EXPECT_EQ(LogCapture::Entries()[0].message, warning("hud"));
        EXPECT_EQ(LogCapture::Entries()[0].mode, kScriptingWarning);
        EXPECT_EQ(LogCapture::Entries()[0].instanceID, hud->GetInstanceID());
        // The event alone permits another warning; the device itself stays the same.
        events.xrDeviceChanged.Invoke();
        // Display 1 draws only side, so the second warning names that canvas even though hud is
        // first in the list.
        renderOverlays(1);
        ASSERT_EQ(LogCapture::Entries().size(), 2u) << "a changed device warns again";
        EXPECT_EQ(LogCapture::Entries()[1].message, warning("side"));
        EXPECT_EQ(LogCapture::Entries()[1].instanceID, side->GetInstanceID());
        // The one warning counts for all displays: after the one for display 1, display 0 stays
        // silent.
        renderOverlays(0);
        EXPECT_EQ(LogCapture::Entries().size(), 2u);
    }
    // The headset is a local object, so the global pointer to it must be cleared before the test
    // returns. The event then resets the warning for later tests.
    SetVRDevice(nullptr);
    events.xrDeviceChanged.Invoke();
}

TEST_F(CanvasTest, AGateAlphaOfZeroBuildsNothingButNestedCanvasesStillBuild)
{
    GameObject* root = Make("root", nullptr, {"Canvas", "CanvasGroup"});
    root->QueryComponent<UI::CanvasGroup>()->SetAlpha(0.0f);
    Element("e", root);
    GameObject* nested = Make("nested", root, {"Canvas", "CanvasGroup"});
    // Cuts the nested group off from the root's zero, so inner keeps a full alpha and has
    // something to build.
    nested->QueryComponent<UI::CanvasGroup>()->m_IgnoreParentGroups = true;
    Element("inner", nested);
    Frame();
    EXPECT_TRUE(CanvasOf(root)->GetBatchData().batches.empty());
    // The batches may come from a job, so they are read only after the wait.
    UI::WaitForCanvasBuild(CanvasOf(nested)->GetBatchData());
    EXPECT_EQ(CanvasOf(nested)->GetBatchData().batches.size(), 1u);
    EXPECT_EQ(CanvasOf(nested)->GetBatchData().vertexCount, 4u);
}

TEST_F(CanvasTest, ABatchRendererKeepsTheBuffersAndSheetsItWasMadeWithAfterARebuild)
{
    GameObject* root = Make("world", nullptr, {"Canvas"});
    UI::Canvas* canvas = CanvasOf(root);
    // The default mode, and the one needed here: the canvas is drawn through batch renderers
    // emitted for a camera.
    ASSERT_EQ(canvas->GetRenderMode(), UI::kRenderModeWorld);
    GameObject* element = Element("quad", root);
    Camera* camera = Make("camera", nullptr, {"Camera"})->QueryComponent<Camera>();
    Frame();
    UI::CanvasBatchData& data = canvas->GetBatchData();
    UI::CompleteCanvasGeometry(data);
    ASSERT_EQ(data.drawCallsUsed, 1);

    UI::GetCanvasManager().EmitForCamera(*camera);
    ASSERT_EQ(canvas->GetBatchRenderers().size(), 1u);
    UI::CanvasBatchIntermediateRenderer* r = canvas->GetBatchRenderers()[0];
    // Held by the batch renderer as well, so this memory cannot be freed and reused. That makes
    // the pointer comparisons below reliable.
    UI::CanvasGeometryBuffers* first = data.geometry;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(r->m_Geometry, first);
    ASSERT_EQ(r->m_Entries.size(), 1u);
    ShaderPropertySheet* firstSheet = data.drawCalls[0].sheet;
    EXPECT_EQ(r->m_Entries[0].sheet, firstSheet);
    const uint8_t white[4] = {255, 255, 255, 255};
    // Byte 12 is the colour of the first vertex, right after its 12-byte position.
    EXPECT_EQ(std::memcmp(first->vertexData.data() + 12, white, 4), 0);

    // Forces a rebuild while the batch renderer still holds the first buffers and sheet.
    RendererOf(element)->SetColor(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    Frame();
    UI::CompleteCanvasGeometry(data);
    ASSERT_NE(data.geometry, nullptr);
    EXPECT_NE(data.geometry, first) << "held buffers are not written over";
    EXPECT_NE(data.drawCalls[0].sheet, firstSheet) << "a held sheet is replaced, not changed";
    EXPECT_EQ(r->m_Geometry, first);
    EXPECT_EQ(std::memcmp(first->vertexData.data() + 12, white, 4), 0) << "the renderer still draws the old colour";
    const uint8_t red[4] = {255, 0, 0, 255};
    EXPECT_EQ(std::memcmp(data.geometry->vertexData.data() + 12, red, 4), 0);

    // Destroys the camera's batch renderers, so r must not be used after this.
    ClearCameraIntermediateRenderers(camera->GetInstanceID());
    EXPECT_TRUE(canvas->GetBatchRenderers().empty()) << "a destroyed batch renderer leaves its canvas's list";
}

TEST_F(CanvasTest, PendingRenderersThatGoAwayOrMoveAreNotVisitedByTheirOldCanvas)
{
    UI::CanvasManager& m = UI::GetCanvasManager();
    GameObject* first = Make("first", nullptr, {"Canvas"});
    GameObject* second = Make("second", nullptr, {"Canvas"});
    GameObject* doomed = Element("doomed", first);
    GameObject* mover = Element("mover", first);
    Frame();
    UI::CanvasRenderer* moving = RendererOf(mover);
    // Both renderers now wait in the pending list of first; then one is destroyed and the other
    // moved before a frame can visit them.
    RendererOf(doomed)->SetColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
    moving->SetColor(ColorRGBAf(0.25f, 0.5f, 0.5f, 1.0f));
    ASSERT_TRUE(m.IsPending(CanvasOf(first), moving));
    DestroyObject(doomed);
    mover->QueryComponent<Transform>()->SetParent(second->QueryComponent<Transform>());
    // Set again after the move, so that the renderer becomes pending under second. This last
    // colour is the one that must reach the buffer.
    moving->SetColor(ColorRGBAf(1.0f, 0.5f, 0.5f, 1.0f));
    Frame();
    EXPECT_FALSE(m.IsPending(CanvasOf(second), moving));
    // Neither the destroyed renderer nor the moved one may leave vertices behind in the old
    // canvas.
    EXPECT_EQ(CanvasOf(first)->GetInstructionList().vertexTotal, 0u);
    EXPECT_EQ(CanvasOf(second)->GetInstructionList().vertexTotal, 4u);
    UI::WaitForCanvasBuild(CanvasOf(second)->GetBatchData());
    UI::CompleteCanvasGeometry(CanvasOf(second)->GetBatchData());
    // 0.5 becomes 0.5 * 255 = 127.5, stored as 128.
    const uint8_t red[4] = {255, 128, 128, 255};
    ASSERT_NE(CanvasOf(second)->GetBatchData().geometry, nullptr);
    EXPECT_EQ(std::memcmp(CanvasOf(second)->GetBatchData().geometry->vertexData.data() + 12, red, 4), 0);
}

// Does nothing; it only takes up slots in the callback list.
void CameraRenderFiller(const void*, Camera*) {}

// The camera-render list already full: installing the canvas hooks stops
// with the registration message.
TEST(CanvasFrameHooksDeathTest, TheCameraCallbackPastTheLastSlotStopsWithTheRegistrationMessage)
{
    CallbackArray1<Camera*>& callbacks = GetEngineCallbackRegistry().cameraRenderedOnDemand;
    // Takes the canvas callback out first, so that installing it again needs a slot of its own.
    UI::RemoveCanvasFrameHooks();
    // The address of each key sets one registration of the same function apart from the next. The
    // vector is sized once, so the addresses stay valid until they are unregistered.
    std::vector<int> keys(kMaxCallback);
    uint32_t added = 0;
    for (int& key : keys)
        if (callbacks.GetNumRegistered() < static_cast<uint32_t>(kMaxCallback))
        {
            callbacks.Register(nullptr, &CameraRenderFiller, &key);
            ++added;
        }
    ASSERT_EQ(callbacks.GetNumRegistered(), static_cast<uint32_t>(kMaxCallback));
    ZERUZ_EXPECT_DEATH(UI::InstallCanvasFrameHooks(), "Callback registration failed\\. Increase kMaxCallback\\.");
    // Registration went through the keys in order and stopped when the list was full, so the first
    // added keys are exactly those in use.
    for (uint32_t i = 0; i < added; ++i)
        callbacks.Unregister(&CameraRenderFiller, &keys[i]);
    // Puts the hooks back for the tests that follow, now that the slots are free again.
    UI::InstallCanvasFrameHooks();
    EXPECT_LT(callbacks.GetNumRegistered(), static_cast<uint32_t>(kMaxCallback));
}
} // namespace
} // namespace canvastest
