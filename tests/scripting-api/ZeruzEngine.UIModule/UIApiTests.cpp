// The managed UI API through its internal calls over real canvases, canvas
// groups and canvas renderers on game objects: what nested canvases report,
// sorting orders, renderer conveniences, the event run before canvases
// render (reached by the canvas frame by name), pixel snapping and the
// screen-point functions of the rect utilities, and the vertex streams.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Mono/ManagedAttributeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/RectTransformUtil.h"
#include "platform/managed/ManagedRuntime.h"
#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "scripting-api/ZeruzEngine.UIModule/UIModule.h"
#include "tests/Runtime/Utilities/LogCapture.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/ThrownException.h"

// Both are declared by hand and called from SetUp between the other registrations, so a rename or
// a changed parameter list shows up at link time, not at compile time.
void RegisterRenderTextureClass();
void RegisterGraphicsSettingsClass();
// A 200 x 100 screen for cameras without a target (UIApiTestScreen.cpp).
void UIApiInstallTestScreen(bool on);

namespace ZE = ZeruzEngine;
using rt::Ref;

namespace
{
// Set in SetUp and released in TearDown of the environment below. The device is a plain heap
// object freed with delete, while the manager belongs to the object model and goes through
// DestroySingleObject.
MonoManager* g_UIApiMono = nullptr;
GfxDeviceNull* g_UIApiDevice = nullptr;

// Brings the object model, a null graphics device and the scripting runtime up once for the whole
// test binary, and down again after the last test. Static managed state such as the canvas event
// therefore outlives a single test, and each test has to leave it as it found it.
class UIApiEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // Type registration comes first and InitializeObjectModel follows the last Register call;
        // a new native class used by these tests needs its registration added in this block.
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTransformClasses();
        RegisterMeshClass();
        RegisterShaderRuntime();
        RegisterRenderTextureClass();
        RegisterCameraClass();
        RegisterGraphicsSettingsClass();
        UI::RegisterUIClasses();
        RegisterMonoManagerClass();
        RegisterMonoScriptClass();
        RegisterMonoBehaviourClass();
        InitializeObjectModel();
        InitializeObjectModelGraphics();
        for (uint32_t& mask : GetGraphicsCaps().vertexFormatComponents)
            mask = 0xF;
        g_UIApiDevice = new GfxDeviceNull();
        SetGfxDevice(g_UIApiDevice);
        // Gives every display index the same fixed size. The overlay tests depend on it: the
        // centre of 800 x 600 is (400, 300), which is where their canvas origin falls on screen.
        UI::SetCanvasDisplaySizeQuery([](int, int& w, int& h) {
            w = 800;
            h = 600;
        });
        CreateFileSystem();
        const char* const args[] = {""};
        // A fatal assertion returns from SetUp at once, so the manager below is not created, and
        // gtest then runs none of the tests.
        ASSERT_TRUE(InitializeScriptingRuntime(".", ".", 1, args));
        CreateManagedAttributeManager();
        g_UIApiMono = static_cast<MonoManager*>(Object::Produce(nullptr, TypeOf<MonoManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        for (const char* assembly :
             {"ZeruzEngine.dll", "ZeruzEngine.CoreModule.dll", "ZeruzEngine.TextRenderingModule.dll", "ZeruzEngine.UIModule.dll", "Game.dll"})
            g_UIApiMono->m_AssemblyNames.push_back(core::string(assembly, kMemString));
        // Runs parallel to the assembly names pushed above: the first four get 2 and Game.dll gets
        // 1. Adding an assembly means adding an entry to both lists at the same position.
        g_UIApiMono->m_AssemblyTypes = {2, 2, 2, 2, 1};
        // Called by hand, and after both lists are filled, since the manager was produced directly
        // and not loaded from data.
        g_UIApiMono->AwakeFromLoad(0);
    }
    void TearDown() override
    {
        // Roughly the reverse of SetUp. The collection runs while the manager, the attribute
        // manager and the runtime still exist, and the object model is shut down after everything
        // that holds its objects.
        RuntimeGCCollect();
        DestroySingleObject(g_UIApiMono);
        DestroyManagedAttributeManager();
        CleanupScriptingRuntime();
        DestroyFileSystem();
        UI::SetCanvasDisplaySizeQuery(nullptr);
        // The device is unhooked before it is deleted, so the global device pointer does not
        // outlive the object.
        SetGfxDevice(nullptr);
        delete g_UIApiDevice;
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
// Registration happens during static initialisation, before gtest runs anything. gtest owns the
// environment and deletes it itself, so this pointer is there to give the call a place to run and
// must not be freed.
[[maybe_unused]] testing::Environment* const s_UIApiEnvironment = testing::AddGlobalTestEnvironment(new UIApiEnvironment);

// Fixture that builds real game objects, hands out their managed wrappers and destroys what a test
// made. Game objects are tracked by instance ID and materials by pointer, and the two lists have
// different rules on who may destroy an entry early.
class UIApiTest : public testing::Test
{
protected:
    void TearDown() override
    {
        // Later objects go first, so children made after their parent are destroyed before it. The
        // ID lookup yields null for an object that a test has already destroyed itself, as with
        // the nested canvas or the camera, and that entry is skipped.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (Object* o = Object::IDToPointer(*it))
                DestroyObject(o);
        // These are raw pointers with no lookup, so a test must not destroy an entry itself or
        // push it twice. They go after the game objects, whose renderers may still refer to them.
        for (Object* o : m_Owned)
            DestroySingleObject(o);
    }
    // Creates a game object by component class names, with the transform kind first in the list so
    // that the components after it find it in place. UI objects get a RectTransform by default and
    // cameras pass "Transform". The returned pointer is borrowed, because TearDown destroys the
    // object through its recorded ID.
    GameObject* Make(const char* name, GameObject* parent, const std::vector<const char*>& components, const char* transform = "RectTransform")
    {
        std::vector<const char*> all{transform};
        all.insert(all.end(), components.begin(), components.end());
        GameObject* go = CreateGameObjectWithHideFlags(name, true, 0, all);
        m_Objects.push_back(go->GetInstanceID());
        if (parent != nullptr)
            go->QueryComponent<Transform>()->SetParent(parent->QueryComponent<Transform>());
        return go;
    }
    // Returns the managed object that stands for a native one. An existing wrapper is reused,
    // which is why tests can compare wrapper pointers to ask whether two calls reached the same
    // native object.
    template<class Managed>
    static Managed* Wrap(Object* native)
    {
        return rt::FromObject<Managed>(static_cast<System::Object*>(GetOrCreateScriptingWrapper(native)));
    }
    // Looks up the native component on the game object and wraps it, so the Managed and Native
    // arguments have to name the two sides of the same class.
    template<class Managed, class Native>
    static Managed* WrapOf(GameObject* go)
    {
        return Wrap<Managed>(go->QueryComponent<Native>());
    }
    // A screen-space overlay root canvas.
    GameObject* Overlay(const char* name)
    {
        // The rect transform is updated here at once, without waiting for a canvas frame, so
        // children made straight afterwards are parented under a canvas that already has its
        // display-driven pose and size.
        GameObject* go = Make(name, nullptr, {"Canvas"});
        UI::Canvas* c = go->QueryComponent<UI::Canvas>();
        c->SetRenderMode(UI::kRenderModeScreenSpaceOverlay);
        UI::Canvas::UpdateCanvasRectTransform(c, true);
        return go;
    }
    // Placed in its parent's space at (x, y) with unit scale (parenting keeps
    // the world pose, which under a scaled canvas is not that).
    static void Place(GameObject* go, float x, float y)
    {
        Transform* t = go->QueryComponent<Transform>();
        t->SetLocalScale(Vector3f(1.0f, 1.0f, 1.0f));
        t->SetLocalPosition(Vector3f(x, y, 0.0f));
    }
    // The material is registered for destruction as soon as it exists, so a test that stops early
    // at a fatal assertion does not leave it behind.
    Material* NewMaterial()
    {
        Material* m = Material::CreateMaterial(nullptr, 0);
        m_Owned.push_back(m);
        return m;
    }

    // IDs and not pointers, because tests may destroy these objects themselves before TearDown
    // runs.
    std::vector<int32_t> m_Objects;
    std::vector<Object*> m_Owned;
};
}  // namespace

// Settings are put on the native root alone and read back through the nested canvas's wrapper, so
// a correct value can have come only from the root.
TEST_F(UIApiTest, NestedCanvasesReportTheirRootsSettingsAndSetTheRootsScale)
{
    GameObject* camGo = Make("cam", nullptr, {"Camera"}, "Transform");
    GameObject* root = Overlay("root");
    GameObject* nested = Make("nested", root, {"Canvas"});
    UI::Canvas* rootCanvas = root->QueryComponent<UI::Canvas>();
    // The camera reference is stored as an instance ID. It is set before the camera-plane mode so
    // that the root has its camera from the moment the mode takes effect.
    rootCanvas->m_Camera.m_InstanceID = camGo->QueryComponent<Camera>()->GetInstanceID();
    rootCanvas->SetRenderMode(UI::kRenderModeCameraPlane);
    rootCanvas->m_TargetDisplay = 3;
    rootCanvas->SetReferencePixelsPerUnit(64.0f);
    ZE::Canvas* r = WrapOf<ZE::Canvas, UI::Canvas>(root);
    ZE::Canvas* n = WrapOf<ZE::Canvas, UI::Canvas>(nested);
    ASSERT_FALSE(n->get_isRootCanvas());
    EXPECT_TRUE(r->get_isRootCanvas());
    EXPECT_EQ(n->get_rootCanvas().Get(), r);
    EXPECT_EQ(r->get_rootCanvas().Get(), r);

    // Written through the nested wrapper on purpose: the setter has to forward to the root, and
    // all three reads below must then agree.
    n->set_scaleFactor(2.5f);
    EXPECT_FLOAT_EQ(rootCanvas->GetScaleFactor(), 2.5f) << "the root's scale changes";
    EXPECT_FLOAT_EQ(r->get_scaleFactor(), 2.5f);
    EXPECT_FLOAT_EQ(n->get_scaleFactor(), 2.5f);
    // Going through the nested canvas again also covers the forwarding path, and the 2.5 set
    // before must survive.
    n->set_scaleFactor(std::nanf(""));
    EXPECT_FLOAT_EQ(r->get_scaleFactor(), 2.5f) << "NaN is ignored";
    EXPECT_FLOAT_EQ(n->get_referencePixelsPerUnit(), 64.0f);
    EXPECT_EQ(n->get_renderMode(), ZE::RenderMode::CameraPlane);
    EXPECT_EQ(n->get_targetDisplay(), 3);
    ZE::Camera* camera = WrapOf<ZE::Camera, Camera>(camGo);
    EXPECT_EQ(n->get_worldCamera().Get(), camera);

    // Without its camera the root acts as an overlay.
    n->set_renderMode(ZE::RenderMode::World);
    // The mode was written through the nested canvas, and the root's native field is what changed.
    EXPECT_EQ(rootCanvas->m_RenderMode, UI::kRenderModeWorld);
    // Set on the native field directly, so the getter alone is under test. A widening that lost
    // the sign would turn -2 into a large positive number.
    rootCanvas->m_TargetDisplay = -2;
    EXPECT_EQ(n->get_targetDisplay(), -2) << "widened with its sign";
    // The root still stores the camera's instance ID, but the ID no longer resolves to an object,
    // so the getter gives null and not a stale wrapper.
    DestroyObject(camGo);
    EXPECT_EQ(n->get_worldCamera(), nullptr);

    // A destroyed canvas raises an empty NullReferenceException.
    DestroyObject(nested);
    // A starting text that differs from the expected empty one, so a message that was never
    // written cannot pass for an empty message.
    std::string message = "unset";
    // The wrapper outlives its native canvas, and the call must notice the missing native side
    // before using it.
    EXPECT_EQ(apitest::Thrown([&] { n->get_scaleFactor(); }, &message), "NullReferenceException");
    EXPECT_EQ(message, "");
}

// Walks one nested canvas through three states: following its root, overriding, and following
// again. The setter and the render order are checked against each state.
TEST_F(UIApiTest, SortingOrderWrapsToSixteenBitsAndLandsOnlyOnSortingRoots)
{
    GameObject* root = Overlay("root");
    GameObject* nested = Make("nested", root, {"Canvas"});
    ZE::Canvas* r = WrapOf<ZE::Canvas, UI::Canvas>(root);
    ZE::Canvas* n = WrapOf<ZE::Canvas, UI::Canvas>(nested);
    // 40000 does not fit a signed 16-bit value, whose maximum is 32767, and comes back as 40000 -
    // 65536 = -25536.
    r->set_sortingOrder(40000);
    EXPECT_EQ(r->get_sortingOrder(), -25536);
    EXPECT_EQ(n->get_sortingOrder(), -25536) << "a nested canvas without override reports its root's";
    n->set_sortingOrder(7);
    EXPECT_EQ(r->get_sortingOrder(), -25536) << "nothing changes through a non-overriding canvas";
    // The nested canvas's own field is still 0 as well, so the ignored 7 was not stored for later
    // use.
    EXPECT_EQ(nested->QueryComponent<UI::Canvas>()->m_SortingOrder, 0);

    EXPECT_FALSE(n->get_overrideSorting());
    n->set_overrideSorting(true);
    EXPECT_TRUE(n->get_overrideSorting());
    // The same call as before, which now lands because the canvas sorts for itself; the root's
    // value must stay apart from it.
    n->set_sortingOrder(7);
    EXPECT_EQ(n->get_sortingOrder(), 7);
    EXPECT_EQ(r->get_sortingOrder(), -25536);
    r->set_overrideSorting(true);
    EXPECT_FALSE(r->get_overrideSorting()) << "a root never overrides sorting";

    // An overriding nested canvas is listed by the manager; an unlisted one
    // reports the list's length.
    const int listed = static_cast<int>(UI::GetCanvasManager().GetCanvases().size());
    EXPECT_LT(n->get_renderOrder(), listed);
    n->set_overrideSorting(false);
    // The length is read again and not taken from listed, because dropping the override can
    // shorten the manager's list.
    EXPECT_EQ(n->get_renderOrder(), static_cast<int>(UI::GetCanvasManager().GetCanvases().size()));
}

// Follows one renderer from no slots to three, through refused indices and a Clear, checking the
// managed calls against the native slots. A second renderer outside any canvas gives the depth to
// compare with.
TEST_F(UIApiTest, RendererConveniencesDepthAndSlots)
{
    GameObject* loose = Make("loose", nullptr, {"CanvasRenderer"});
    ZE::CanvasRenderer* outside = WrapOf<ZE::CanvasRenderer, UI::CanvasRenderer>(loose);
    // With no canvas above it the renderer is in no draw list, and -1 stands for that.
    EXPECT_EQ(outside->get_absoluteDepth(), -1);

    GameObject* root = Overlay("root");
    GameObject* element = Make("element", root, {"CanvasRenderer"});
    UI::CanvasRenderer* native = element->QueryComponent<UI::CanvasRenderer>();
    ZE::CanvasRenderer* r = WrapOf<ZE::CanvasRenderer, UI::CanvasRenderer>(element);
    Material* first = NewMaterial();
    Material* second = NewMaterial();
    ZE::Material* m1 = Wrap<ZE::Material>(first);
    ZE::Material* m2 = Wrap<ZE::Material>(second);
    // The typed pointer selects the texture overload of SetMaterial. A literal 0 in its place
    // would select the overload that takes a slot index.
    ZE::Texture* t = nullptr;  // no texture: the slots are what is looked at

    ASSERT_EQ(r->get_materialCount(), 0);
    r->SetMaterial(m1, t);
    EXPECT_EQ(r->get_materialCount(), 1) << "no slots: one is made";
    EXPECT_EQ(native->GetMaterialID(0), first->GetInstanceID());

    // Slots 1 and 2 are filled by index, then slot 0 through the texture overload, which writes
    // the first slot and must not cut the count back to one.
    r->set_materialCount(3);
    r->SetMaterial(m2, 1);
    r->SetMaterial(m2, 2);
    r->SetMaterial(m2, t);
    EXPECT_EQ(r->get_materialCount(), 3) << "three slots stay three";
    EXPECT_EQ(native->GetMaterialID(0), second->GetInstanceID());
    // Slot 0 is changed alone; slot 1 still holding the second material shows that the index is
    // respected.
    r->SetMaterial(m1, 0);
    EXPECT_EQ(native->GetMaterialID(0), first->GetInstanceID());
    EXPECT_EQ(native->GetMaterialID(1), second->GetInstanceID());

    {
        // The capture lives for this block only. With three slots the valid indices are 0 to 2, so
        // 3 and -1 lie just outside either end and each logs one message. The size check is fatal
        // because the next line reads the first entry.
        LogCapture log;
        r->SetMaterial(m1, 3);
        r->SetMaterial(m1, -1);
        ASSERT_EQ(LogCapture::Entries().size(), 2u);
        EXPECT_NE(LogCapture::Entries()[0].message.find("Failed setting material. Index is out of bounds."), std::string::npos);
    }
    EXPECT_EQ(native->GetMaterialID(2), second->GetInstanceID());

    // All four channel values are exact in binary floating point, so the exact comparison below
    // holds if nothing is rounded to bytes on the way.
    r->SetColor(ZE::Color(0.25f, 0.5f, 0.75f, 1.0f));
    const ZE::Color c = r->GetColor();
    EXPECT_EQ((std::vector<float>{c.r, c.g, c.b, c.a}), (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_FLOAT_EQ(native->GetColor().g, 0.5f);
    r->set_cull(true);
    EXPECT_TRUE(r->get_cull());
    r->Clear();
    EXPECT_EQ(r->get_materialCount(), 0);
    EXPECT_FLOAT_EQ(r->GetColor().g, 1.0f) << "cleared back to white";

    // Depths are handed out while the canvases are updated, so the renderer has a place to report
    // only after this call.
    UI::GetCanvasManager().UpdateCanvases();
    EXPECT_GE(r->get_absoluteDepth(), 0) << "placed in its canvas's list";
}

// Covers state that the managed renderer pushes into the native one: movement, clipping, pop slots
// and the shared built-in materials.
TEST_F(UIApiTest, RendererClippingPopSlotsAndMovesReachTheEngine)
{
    GameObject* root = Overlay("root");
    GameObject* element = Make("element", root, {"CanvasRenderer"});
    UI::CanvasRenderer* native = element->QueryComponent<UI::CanvasRenderer>();
    ZE::CanvasRenderer* r = WrapOf<ZE::CanvasRenderer, UI::CanvasRenderer>(element);
    // Settles the moves made while the objects were built and parented. Without this update,
    // hasMoved could already be true before the test moves anything.
    UI::GetCanvasManager().UpdateCanvases();
    EXPECT_FALSE(r->get_hasMoved());
    element->QueryComponent<Transform>()->SetLocalPosition(Vector3f(3.0f, 4.0f, 0.0f));
    EXPECT_TRUE(r->get_hasMoved()) << "pending transform changes are drained first";

    // A second update clears the dirty state left by the move, so the clipping flag checked below
    // comes from EnableRectClipping.
    UI::GetCanvasManager().UpdateCanvases();
    r->EnableRectClipping(ZE::Rect(1.0f, 2.0f, 30.0f, 40.0f));
    EXPECT_NE(native->GetDirtyFlags() & UI::kRendererDirtyClipping, 0);
    r->DisableRectClipping();

    r->set_hasPopInstruction(true);
    EXPECT_TRUE(native->GetHasPopInstruction());
    // Two pop slots make 0 and 1 valid, so the material for slot 1 is taken silently and the one
    // for slot 2 is logged.
    r->set_popMaterialCount(2);
    EXPECT_EQ(native->GetPopMaterialCount(), 2);
    {
        LogCapture log;
        r->SetPopMaterial(Wrap<ZE::Material>(NewMaterial()), 1);
        EXPECT_TRUE(LogCapture::Entries().empty());
        r->SetPopMaterial(Wrap<ZE::Material>(NewMaterial()), 2);
        EXPECT_EQ(LogCapture::Entries().size(), 1u) << "a pop slot past the count is refused";
    }

    // The built-in materials are made once and handed out again.
    Ref<ZE::Material> def = ZE::Canvas::GetDefaultCanvasMaterial();
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(ZE::Canvas::GetDefaultCanvasMaterial().Get(), def.Get());
    Ref<ZE::Material> etc1 = ZE::Canvas::GetETC1SupportedCanvasMaterial();
    ASSERT_NE(etc1, nullptr);
    EXPECT_NE(etc1.Get(), def.Get());
    // Teardown destroys the built-in materials through their native pointers. The default one was
    // fetched twice but is pushed once, as both fetches gave the same object and a second entry
    // would destroy it again.
    m_Owned.push_back(static_cast<Object*>(GetCachedPtrFromScriptingWrapper(def.GetObject())));
    m_Owned.push_back(static_cast<Object*>(GetCachedPtrFromScriptingWrapper(etc1.GetObject())));
}

// Compares the layer setter on an overlay, where it does nothing, with the same call in world
// space.
TEST_F(UIApiTest, SortingLayersChangeOnlyOnNonOverlaySortingRoots)
{
    GameObject* root = Overlay("root");
    ZE::Canvas* c = WrapOf<ZE::Canvas, UI::Canvas>(root);
    UI::Canvas* native = root->QueryComponent<UI::Canvas>();
    native->m_SortingLayerID = 0;
    c->set_sortingLayerID(12345);
    EXPECT_EQ(c->get_sortingLayerID(), 0) << "overlays keep their layer";
    // Written past the setter, which shows that the getter reports the stored field as it is. It
    // also leaves a value other than 0 in place, so the 0 expected at the end has to come from a
    // write.
    native->m_SortingLayerID = 77;
    EXPECT_EQ(c->get_sortingLayerID(), 77);
    c->set_renderMode(ZE::RenderMode::World);
    c->set_sortingLayerID(12345);
    EXPECT_EQ(c->get_sortingLayerID(), 0) << "an unknown layer becomes the default";
}

// The filter's answer follows the group's blocking flag alone, so the points tried include the
// origin, very distant ones and a NaN coordinate.
TEST_F(UIApiTest, ACanvasGroupsRaycastFilterIgnoresThePoint)
{
    GameObject* root = Overlay("root");
    GameObject* grouped = Make("grouped", root, {"CanvasGroup"});
    ZE::CanvasGroup* g = WrapOf<ZE::CanvasGroup, UI::CanvasGroup>(grouped);
    for (const ZE::Vector2& p : {ZE::Vector2(0.0f, 0.0f), ZE::Vector2(1e9f, -1e9f), ZE::Vector2(std::nanf(""), 3.0f)})
        EXPECT_TRUE(g->IsRaycastLocationValid(p, nullptr));
    // The flag is turned off on the native group, and the wrapper must read it live.
    grouped->QueryComponent<UI::CanvasGroup>()->m_BlocksRaycasts = false;
    ZE::ICanvasRaycastFilter* filter = g;  // as raycasters see it
    // The C++ conversion above covers the call; this covers the managed class data, where the
    // interface has to be listed for a runtime type check to find it.
    EXPECT_TRUE(RuntimeClassIsSubclassOf(rt::ClassOf<ZE::CanvasGroup>(), rt::ClassOf<ZE::ICanvasRaycastFilter>(), true));
    EXPECT_FALSE(filter->IsRaycastLocationValid(ZE::Vector2(10.0f, 10.0f), nullptr));
    // Alpha is held to the range 0 to 1: 3 is stored as 1, and -1 as 0.
    g->set_alpha(3.0f);
    EXPECT_FLOAT_EQ(g->get_alpha(), 1.0f);
    g->set_alpha(-1.0f);
    EXPECT_FLOAT_EQ(g->get_alpha(), 0.0f);
    EXPECT_TRUE(g->get_interactable());
    EXPECT_FALSE(g->get_ignoreParentGroups());
}

namespace
{
// The handlers are plain functions bound as template arguments and cannot capture, so they reach
// the running test's vector through this pointer. A test sets it before a handler can run and
// clears it once its handlers are removed, because the vector is local to that test.
std::vector<std::string>* g_UIApiSeen = nullptr;
void UIApiFirstHandler() { g_UIApiSeen->push_back("first"); }
void UIApiSecondHandler() { g_UIApiSeen->push_back("second"); }
// Raises a managed ArgumentException whose text the frame test looks for in the log.
void UIApiThrowingHandler() { ZE::Api::RaiseArgument("layout rebuild failed"); }
}  // namespace

// The handler list is static, so this test has to remove everything it adds; a handler left behind
// would run in the canvas updates of later tests.
TEST_F(UIApiTest, TheCanvasFrameRunsHandlersInOrderAndAThrowingOneEndsTheFrame)
{
    std::vector<std::string> seen;
    g_UIApiSeen = &seen;
    Ref<ZE::WillRenderCanvases> first = ZE::WillRenderCanvases::Bind<&UIApiFirstHandler>();
    Ref<ZE::WillRenderCanvases> second = ZE::WillRenderCanvases::Bind<&UIApiSecondHandler>();
    Ref<ZE::WillRenderCanvases> throwing = ZE::WillRenderCanvases::Bind<&UIApiThrowingHandler>();
    UI::GetCanvasManager().UpdateCanvases();
    EXPECT_TRUE(seen.empty()) << "no handlers, nothing runs";
    ZE::Canvas::add_willRenderCanvases(first);
    ZE::Canvas::add_willRenderCanvases(second);
    UI::GetCanvasManager().UpdateCanvases();
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second"})) << "the engine reaches the managed method by name";

    seen.clear();
    // The same handlers are reached from the script side this time, in the same order.
    ZE::Canvas::ForceUpdateCanvases();
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second"}));

    seen.clear();
    // Taking the first handler out and adding it again last makes the order second, throwing,
    // first. That puts one handler on each side of the exception.
    ZE::Canvas::remove_willRenderCanvases(first);
    ZE::Canvas::add_willRenderCanvases(throwing);
    ZE::Canvas::add_willRenderCanvases(first);
    {
        LogCapture log;
        // The engine's own update must not let the managed exception out to its caller; it ends up
        // in the log instead.
        EXPECT_NO_THROW(UI::GetCanvasManager().UpdateCanvases());
        size_t logged = 0;
        for (const CapturedLog& e : LogCapture::Entries())
            logged += e.message.find("layout rebuild failed") != std::string::npos;
        EXPECT_EQ(logged, 1u) << "the engine logs the handler's exception";
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"second"})) << "handlers after the throwing one do not run that frame";
    seen.clear();
    // The throwing handler is still registered, so this is the same failure seen from the other
    // entry point, where it travels on to the caller.
    EXPECT_EQ(apitest::Thrown([] { ZE::Canvas::ForceUpdateCanvases(); }), "ArgumentException") << "a script's call sees the exception";

    ZE::Canvas::remove_willRenderCanvases(second);
    ZE::Canvas::remove_willRenderCanvases(throwing);
    ZE::Canvas::remove_willRenderCanvases(first);
    // Removing the last handler leaves null and not an empty delegate, which is the state the
    // event started in.
    EXPECT_EQ(ZE::Canvas::willRenderCanvases, nullptr);

    // A delegate of another type cannot become the event's value.
    Ref<ZE::FontTextureRebuildCallback> other = static_cast<ZE::FontTextureRebuildCallback*>(
        ZE::Delegates::Create(rt::ClassOf<ZE::FontTextureRebuildCallback>(), {}, nullptr, ZE::Delegates::MethodOf<&UIApiFirstHandler>()));
    // The cast gets past the C++ type check so that the runtime one is reached. The delegate wraps
    // the same function as the first handler, so its class is the only thing that can make it
    // unacceptable.
    EXPECT_EQ(apitest::Thrown([&] { ZE::Canvas::add_willRenderCanvases(reinterpret_cast<ZE::WillRenderCanvases*>(other.Get())); }),
              "InvalidCastException");
    EXPECT_EQ(ZE::Canvas::willRenderCanvases, nullptr);
    g_UIApiSeen = nullptr;
}

// Adding a handler replaces the event's delegate with a combined one. Two threads that start from
// the same old value must not overwrite each other's result, and a lost handler would show as a
// count below 160.
TEST_F(UIApiTest, HandlersAddedFromFourThreadsAtOnceAreAllKeptAndRunInOneFrame)
{
    std::vector<std::string> seen;
    g_UIApiSeen = &seen;
    constexpr int kPerThread = 40;
    std::vector<Ref<ZE::WillRenderCanvases>> handlers;
    // The delegates are made on the main thread, and the vector keeps them referenced while the
    // threads run, leaving only the additions to compete.
    for (int i = 0; i < 4 * kPerThread; ++i)
        handlers.push_back(ZE::WillRenderCanvases::Bind<&UIApiFirstHandler>());
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // A native thread has to be attached to the runtime's domain before it touches managed
            // objects.
            RuntimeAttachThread(RuntimeGetDomain());
            ++ready;
            // Spins until all four threads have arrived, so the additions overlap and do not run
            // one thread after another.
            while (ready < 4)
            {
            }
            // Each thread takes its own stretch of 40 handlers; thread 2, for instance, adds
            // numbers 80 to 119.
            for (int i = 0; i < kPerThread; ++i)
                ZE::Canvas::add_willRenderCanvases(handlers[size_t(t * kPerThread + i)]);
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(ZE::Delegates::HandlerCount(ZE::Canvas::willRenderCanvases), 4 * kPerThread);
    // The handlers run here on the main thread after the joins, so their push_back calls into a
    // plain vector do not race.
    UI::GetCanvasManager().UpdateCanvases();
    EXPECT_EQ(seen.size(), size_t(4 * kPerThread));
    // All 160 delegates bind the same function, and each removal takes out one entry, so the event
    // ends up null after the last.
    for (const Ref<ZE::WillRenderCanvases>& h : handlers)
        ZE::Canvas::remove_willRenderCanvases(h);
    EXPECT_EQ(ZE::Canvas::willRenderCanvases, nullptr);
    g_UIApiSeen = nullptr;
}

// Snapping works in canvas space: a point is carried there, rounded to whole pixels and carried
// back. The cases differ in the space the point starts in, and the last ones switch the snapping
// off.
TEST_F(UIApiTest, PixelAdjustmentSnapsOnPixelPerfectScreenCanvasesOnly)
{
    GameObject* root = Overlay("root");
    UI::Canvas* canvas = root->QueryComponent<UI::Canvas>();
    canvas->SetScaleFactor(2.0f);
    canvas->m_PixelPerfect = true;
    // Applies the new scale to the canvas's rect transform now, before children are parented and
    // placed under it.
    UI::Canvas::UpdateCanvasRectTransform(canvas, true);
    GameObject* element = Make("element", root, {});
    auto* elementRect = element->QueryComponent<UI::RectTransform>();
    // With the pivot in the corner the element's local origin is its lower-left corner, so its
    // rectangle runs from (0, 0) to (10.3, 4.9) in its own space.
    elementRect->SetPivot(Vector2f(0.0f, 0.0f));
    elementRect->SetSizeDelta(Vector2f(10.3f, 4.9f));
    Place(element, 0.1f, 0.2f);
    ZE::Canvas* c = WrapOf<ZE::Canvas, UI::Canvas>(root);
    ZE::RectTransform* rootRect = WrapOf<ZE::RectTransform, UI::RectTransform>(root);
    ZE::RectTransform* rect = WrapOf<ZE::RectTransform, UI::RectTransform>(element);
    ASSERT_TRUE(c->get_pixelPerfect());

    // In the canvas's own space: half-pixel steps at scale 2.
    const ZE::Vector2 snapped = ZE::RectTransformUtility::PixelAdjustPoint(ZE::Vector2(10.3f, 4.74f), rootRect, c);
    // 10.3 units are 20.6 pixels, rounded to 21, which is 10.5 units; 4.74 units are 9.48 pixels,
    // rounded to 9, which is 4.5.
    EXPECT_NEAR(snapped.x, 10.5f, 1e-4f);
    EXPECT_NEAR(snapped.y, 4.5f, 1e-4f);
    // In an offset element's space: snapped in canvas space, mapped back.
    const ZE::Vector2 inElement = ZE::RectTransformUtility::PixelAdjustPoint(ZE::Vector2(10.2f, 4.54f), rect, c);
    // The element sits at (0.1, 0.2), so the point is (10.3, 4.74) on the canvas and snaps to
    // (10.5, 4.5) as before. Taking the offset off again gives (10.4, 4.3).
    EXPECT_NEAR(inElement.x, 10.4f, 1e-4f);
    EXPECT_NEAR(inElement.y, 4.3f, 1e-4f);
    // The rectangle's edge midpoints snap: (0.1, 0.2)-(10.4, 5.1) in canvas space.
    const ZE::Rect r = ZE::RectTransformUtility::PixelAdjustRect(rect, c);
    // Left 0.1 snaps to 0 and right 10.4 to 10.5; bottom 0.2 snaps to 0 and top 5.1 to 5.0. The
    // size is therefore 10.5 x 5.0, and the corner in the element's own space is 0 - 0.1 and 0 -
    // 0.2.
    EXPECT_NEAR(r.m_XMin, -0.1f, 1e-4f);
    EXPECT_NEAR(r.m_YMin, -0.2f, 1e-4f);
    EXPECT_NEAR(r.m_Width, 10.5f, 1e-4f);
    EXPECT_NEAR(r.m_Height, 5.0f, 1e-4f);

    // A nested canvas snaps to the grid of the pixel-perfect canvas above it.
    GameObject* nested = Make("nested", root, {"Canvas"});
    Place(nested, 0.3f, 0.3f);
    ZE::Canvas* n = WrapOf<ZE::Canvas, UI::Canvas>(nested);
    ZE::RectTransform* nestedRect = WrapOf<ZE::RectTransform, UI::RectTransform>(nested);
    const ZE::Vector2 onRootGrid = ZE::RectTransformUtility::PixelAdjustPoint(ZE::Vector2(0.0f, 0.0f), nestedRect, n);
    // The nested origin lies at 0.3 units, which is 0.6 pixels; it rounds to 1 pixel, or 0.5
    // units, and 0.5 - 0.3 = 0.2.
    EXPECT_NEAR(onRootGrid.x, 0.2f, 1e-4f);
    EXPECT_NEAR(onRootGrid.y, 0.2f, 1e-4f);

    // No snapping: pixel perfect off, world space, a missing argument.
    const ZE::Vector2 p(10.3f, 4.74f);
    struct Case { const char* what; void (*setup)(UI::Canvas*); } cases[] = {
        {"pixel perfect off", [](UI::Canvas* k) { k->m_PixelPerfect = false; }},
        {"world space", [](UI::Canvas* k) { k->SetRenderMode(UI::kRenderModeWorld); }},
    };
    for (const Case& k : cases)
    {
        // Both settings go back to their snapping state before each case, so a case turns off one
        // condition and not the leftovers of the case before it.
        canvas->m_PixelPerfect = true;
        canvas->SetRenderMode(UI::kRenderModeScreenSpaceOverlay);
        k.setup(canvas);
        const ZE::Vector2 same = ZE::RectTransformUtility::PixelAdjustPoint(p, rect, c);
        EXPECT_EQ(same.x, p.x) << k.what;
        EXPECT_EQ(same.y, p.y) << k.what;
        const ZE::Rect unchanged = ZE::RectTransformUtility::PixelAdjustRect(rect, c);
        EXPECT_FLOAT_EQ(unchanged.m_Width, 10.3f) << k.what;
        EXPECT_FLOAT_EQ(unchanged.m_Height, 4.9f) << k.what;
    }
    EXPECT_EQ(ZE::RectTransformUtility::PixelAdjustPoint(p, rect, nullptr).x, p.x);
    const ZE::Rect none = ZE::RectTransformUtility::PixelAdjustRect(nullptr, c);
    // Without a rectangle there is nothing to measure, so the result is all zeros and no exception
    // is raised.
    EXPECT_EQ((std::vector<float>{none.m_XMin, none.m_YMin, none.m_Width, none.m_Height}), (std::vector<float>{0, 0, 0, 0}));
}

// Without a camera the screen and world planes coincide, so these results can be worked out by
// hand. The test covers containment, conversions, a missed plane and null arguments.
TEST_F(UIApiTest, ScreenPointsAgainstRectanglesWithoutACamera)
{
    GameObject* root = Overlay("root");
    GameObject* element = Make("element", root, {});
    auto* elementRect = element->QueryComponent<UI::RectTransform>();
    elementRect->SetPivot(Vector2f(0.0f, 0.0f));
    elementRect->SetSizeDelta(Vector2f(10.0f, 6.0f));
    Place(element, 0.0f, 0.0f);
    ZE::RectTransform* rect = WrapOf<ZE::RectTransform, UI::RectTransform>(element);
    // The overlay canvas's origin is the display's centre.
    struct Probe { float x, y; bool inside; } probes[] = {
        {405.0f, 303.0f, true}, {400.0f, 303.0f, true}, {410.0f, 306.0f, true}, {405.0f, 300.0f, true},
        {399.9f, 303.0f, false}, {405.0f, 306.1f, false}, {420.0f, 303.0f, false},
    };
    // The element covers (400, 300) to (410, 306) on the display. Edges count as inside, including
    // the far corner, while a tenth of a pixel beyond an edge does not.
    for (const Probe& p : probes)
        EXPECT_EQ(ZE::RectTransformUtility::RectangleContainsScreenPoint(rect, ZE::Vector2(p.x, p.y)), p.inside) << p.x << ", " << p.y;
    EXPECT_FALSE(ZE::RectTransformUtility::RectangleContainsScreenPoint(nullptr, ZE::Vector2(0.0f, 0.0f)));

    const ZE::Vector2 screen = ZE::RectTransformUtility::WorldToScreenPoint(nullptr, ZE::Vector3(3.0f, 4.0f, 5.0f));
    // With no camera the world x and y are taken as the screen point and the depth is dropped.
    EXPECT_EQ(screen, ZE::Vector2(3.0f, 4.0f));
    const ZE::Ray ray = ZE::RectTransformUtility::ScreenPointToRay(nullptr, ZE::Vector2(10.0f, 20.0f));
    // The ray starts 100 units in front of the z = 0 plane and runs straight along +z, so objects
    // near that plane lie ahead of it.
    EXPECT_EQ(ray.get_origin(), ZE::Vector3(10.0f, 20.0f, -100.0f));
    EXPECT_EQ(ray.get_direction(), ZE::Vector3(0.0f, 0.0f, 1.0f));

    // A free rectangle at (3, 5, 0): the local point is the screen point minus its position.
    GameObject* free = Make("free", nullptr, {});
    free->QueryComponent<Transform>()->SetPosition(Vector3f(3.0f, 5.0f, 0.0f));
    ZE::RectTransform* freeRect = WrapOf<ZE::RectTransform, UI::RectTransform>(free);
    // A value no correct result has here, so an output that was left unwritten would be noticed.
    ZE::Vector2 local(99.0f, 99.0f);
    ASSERT_TRUE(ZE::RectTransformUtility::ScreenPointToLocalPointInRectangle(freeRect, ZE::Vector2(10.0f, 20.0f), nullptr, &local));
    // 10 - 3 = 7 and 20 - 5 = 15; the unrotated, unscaled rectangle adds nothing else.
    EXPECT_NEAR(local.x, 7.0f, 1e-4f);
    EXPECT_NEAR(local.y, 15.0f, 1e-4f);
    ZE::Vector3 world;
    ASSERT_TRUE(ZE::RectTransformUtility::ScreenPointToWorldPointInRectangle(freeRect, ZE::Vector2(10.0f, 20.0f), nullptr, &world));
    EXPECT_NEAR(world.z, 0.0f, 1e-4f);

    // Turned edge-on to the ray (its normal along x exactly): no hit, and the zero point.
    free->QueryComponent<Transform>()->SetRotation(Quaternionf(0.5f, 0.5f, 0.5f, 0.5f));
    // Filled again so that the zero point expected below can come only from the failed call.
    local = ZE::Vector2(99.0f, 99.0f);
    EXPECT_FALSE(ZE::RectTransformUtility::ScreenPointToLocalPointInRectangle(freeRect, ZE::Vector2(10.0f, 20.0f), nullptr, &local));
    EXPECT_EQ(local, ZE::Vector2(0.0f, 0.0f));

    EXPECT_EQ(apitest::Thrown([&] { ZE::RectTransformUtility::ScreenPointToWorldPointInRectangle(nullptr, ZE::Vector2(1, 1), nullptr, &world); }),
              "NullReferenceException");
    // The output still held the earlier hit, so finding zero here means it is reset before the
    // exception is raised.
    EXPECT_EQ(world, ZE::Vector3(0.0f, 0.0f, 0.0f));
}

// Screen positions are taken from the camera itself and not written as pixel numbers, so the test
// checks that projecting and casting back agree.
TEST_F(UIApiTest, ThePointInRectangleTestWithACameraCastsThroughThePixel)
{
    // Gives the camera a known screen to project onto. The setting is global and is turned off
    // again at the end, so other tests do not see it.
    UIApiInstallTestScreen(true);
    // A camera at the origin looking down +z at a 2 x 2 rectangle 10 units away.
    GameObject* camGo = Make("cam", nullptr, {"Camera"}, "Transform");
    Camera* camera = camGo->QueryComponent<Camera>();
    GameObject* target = Make("target", nullptr, {});
    auto* rect = target->QueryComponent<UI::RectTransform>();
    rect->SetSizeDelta(Vector2f(2.0f, 2.0f));
    target->QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 0.0f, 10.0f));
    const Vector3f centre = camera->WorldToScreenPoint(Vector3f(0.0f, 0.0f, 10.0f));
    // The rectangle reaches from -1 to 1 in x, so a point at x = 3 in the same plane lies clearly
    // beside it.
    const Vector3f beside = camera->WorldToScreenPoint(Vector3f(3.0f, 0.0f, 10.0f));
    EXPECT_TRUE(UI::PointInRectangle(Vector2f(centre.x, centre.y), rect, camera));
    EXPECT_FALSE(UI::PointInRectangle(Vector2f(beside.x, beside.y), rect, camera));
    EXPECT_FALSE(UI::PointInRectangle(Vector2f(centre.x, centre.y), nullptr, camera));
    // Through the managed camera as well.
    ZE::Camera* managed = WrapOf<ZE::Camera, Camera>(camGo);
    ZE::RectTransform* managedRect = WrapOf<ZE::RectTransform, UI::RectTransform>(target);
    EXPECT_TRUE(ZE::RectTransformUtility::RectangleContainsScreenPoint(managedRect, ZE::Vector2(centre.x, centre.y), managed));
    const ZE::Vector2 screen = ZE::RectTransformUtility::WorldToScreenPoint(managed, ZE::Vector3(3.0f, 0.0f, 10.0f));
    EXPECT_NEAR(screen.x, beside.x, 1e-3f);
    EXPECT_NEAR(screen.y, beside.y, 1e-3f);
    // The camera's ray through the pixel meets the rectangle's plane at the point seen there.
    ZE::Vector2 local;
    ASSERT_TRUE(ZE::RectTransformUtility::ScreenPointToLocalPointInRectangle(managedRect, screen, managed, &local));
    // The hit is measured on the rectangle's whole plane, not within its edges, so the call
    // succeeds for a point 3 units from the centre of a rectangle only 2 units wide.
    EXPECT_NEAR(local.x, 3.0f, 1e-3f);
    EXPECT_NEAR(local.y, 0.0f, 1e-3f);
    UIApiInstallTestScreen(false);
}

// Parent and child start from the same layout, so what differs between them after a call is the
// effect of the positioning and recursion arguments.
TEST_F(UIApiTest, FlippingAndTransposingLayouts)
{
    GameObject* parent = Make("parent", nullptr, {});
    GameObject* child = Make("child", parent, {});
    ZE::RectTransform* rect = WrapOf<ZE::RectTransform, UI::RectTransform>(parent);
    ZE::RectTransform* kid = WrapOf<ZE::RectTransform, UI::RectTransform>(child);
    // The values are uneven on purpose: pivot, anchors, position and size all differ between the
    // axes, so flipping the wrong axis or missing a swap changes a checked number.
    auto setup = [](ZE::RectTransform* r) {
        r->set_pivot(ZE::Vector2(0.2f, 0.5f));
        r->set_anchorMin(ZE::Vector2(0.0f, 0.0f));
        r->set_anchorMax(ZE::Vector2(0.3f, 1.0f));
        r->set_anchoredPosition(ZE::Vector2(5.0f, 7.0f));
        r->set_sizeDelta(ZE::Vector2(10.0f, 20.0f));
    };
    auto near = [](ZE::Vector2 a, ZE::Vector2 b) { return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f; };
    setup(rect);
    setup(kid);
    ZE::RectTransformUtility::FlipLayoutOnAxis(rect, 0, false, false);
    EXPECT_TRUE(near(rect->get_pivot(), ZE::Vector2(0.8f, 0.5f)));
    // Mirroring turns each x into 1 - x and exchanges the anchors: the old maximum 0.3 becomes the
    // new minimum 0.7, and the old minimum 0 becomes the new maximum 1. The y values are
    // untouched.
    EXPECT_TRUE(near(rect->get_anchorMin(), ZE::Vector2(0.7f, 0.0f)));
    EXPECT_TRUE(near(rect->get_anchorMax(), ZE::Vector2(1.0f, 1.0f)));
    EXPECT_TRUE(near(rect->get_anchoredPosition(), ZE::Vector2(-5.0f, 7.0f)));
    EXPECT_TRUE(near(kid->get_pivot(), ZE::Vector2(0.2f, 0.5f))) << "not recursive";

    setup(rect);
    ZE::RectTransformUtility::FlipLayoutOnAxis(rect, 0, true, true);
    EXPECT_TRUE(near(rect->get_pivot(), ZE::Vector2(0.8f, 0.5f)));
    EXPECT_TRUE(near(rect->get_anchorMax(), ZE::Vector2(0.3f, 1.0f))) << "keepPositioning: only the pivot";
    EXPECT_TRUE(near(rect->get_anchoredPosition(), ZE::Vector2(5.0f, 7.0f)));
    // Keeping the position holds for the rectangle passed in and not for its children, whose
    // anchors and anchored position are mirrored within it.
    EXPECT_TRUE(near(kid->get_anchoredPosition(), ZE::Vector2(-5.0f, 7.0f))) << "children flip their positioning too";
    EXPECT_TRUE(near(kid->get_anchorMin(), ZE::Vector2(0.7f, 0.0f)));
    // Axes are 0 and 1, and an index past them is refused by the component access.
    EXPECT_EQ(apitest::Thrown([&] { ZE::RectTransformUtility::FlipLayoutOnAxis(rect, 2, false, false); }), "IndexOutOfRangeException");

    // Both layouts are set afresh, since the flips above have changed the parent and the child.
    setup(rect);
    setup(kid);
    ZE::RectTransformUtility::FlipLayoutAxes(rect, true, true);
    // Pivot and size swap their components even when the position is kept; the anchors stay. For
    // the child, anchors and anchored position are swapped too, so (0.3, 1) becomes (1, 0.3) and
    // (5, 7) becomes (7, 5).
    EXPECT_TRUE(near(rect->get_pivot(), ZE::Vector2(0.5f, 0.2f)));
    EXPECT_TRUE(near(rect->get_sizeDelta(), ZE::Vector2(20.0f, 10.0f)));
    EXPECT_TRUE(near(rect->get_anchorMax(), ZE::Vector2(0.3f, 1.0f)));
    EXPECT_TRUE(near(kid->get_anchorMax(), ZE::Vector2(1.0f, 0.3f)));
    EXPECT_TRUE(near(kid->get_anchoredPosition(), ZE::Vector2(7.0f, 5.0f)));
    EXPECT_EQ(ZE::RectTransformUtility::GetTransposed(ZE::Vector2(1.0f, 2.0f)), ZE::Vector2(2.0f, 1.0f));
    ZE::RectTransformUtility::FlipLayoutAxes(nullptr, false, true);  // nothing to do
    // The wrapper remains after its native object is gone, and the flip has to return quietly.
    // TearDown skips the child too, as its ID no longer resolves.
    DestroyObject(child);
    ZE::RectTransformUtility::FlipLayoutOnAxis(kid, 1, false, false);  // a destroyed rect is skipped
}

namespace
{
typedef ZE::CanvasRenderer CR;
// Builds a vertex whose fields identify both its index and their stream: most carry i, and the
// second uv component is 0.1 to 0.4 for uv0 to uv3. A shifted entry or two exchanged streams
// therefore changes a compared value.
ZE::UIVertex UIApiVertex(int i)
{
    ZE::UIVertex v;
    const float f = static_cast<float>(i);
    v.position = ZE::Vector3(f, f + 0.5f, -f);
    v.normal = ZE::Vector3(0.0f, 0.0f, -1.0f - f);
    v.tangent = ZE::Vector4(1.0f, f, 0.0f, -1.0f);
    v.color = ZE::Color32(uint8_t(10 * i), 20, 30, 255);
    v.uv0 = ZE::Vector2(f, 0.1f);
    v.uv1 = ZE::Vector2(f, 0.2f);
    v.uv2 = ZE::Vector2(f, 0.3f);
    v.uv3 = ZE::Vector2(f, 0.4f);
    return v;
}
// One complete set of lists for the two stream calls. Split reads verts and fills the rest, Create
// reads the rest and fills verts, and both take the lists in the same order. The members are open
// so tests can shrink, replace or null a single list.
struct UIApiStreams
{
    Ref<CR::VertexList> verts = rt::New<CR::VertexList>();
    Ref<CR::Vector3List> positions = rt::New<CR::Vector3List>();
    Ref<CR::Color32List> colors = rt::New<CR::Color32List>();
    Ref<CR::Vector2List> uv0 = rt::New<CR::Vector2List>(), uv1 = rt::New<CR::Vector2List>(), uv2 = rt::New<CR::Vector2List>(),
                         uv3 = rt::New<CR::Vector2List>();
    Ref<CR::Vector3List> normals = rt::New<CR::Vector3List>();
    Ref<CR::Vector4List> tangents = rt::New<CR::Vector4List>();
    Ref<CR::IndexList> indices = rt::New<CR::IndexList>();
    void Split() { CR::SplitUIVertexStreams(verts, positions, colors, uv0, uv1, uv2, uv3, normals, tangents, indices); }
    void Create() { CR::CreateUIVertexStream(verts, positions, colors, uv0, uv1, uv2, uv3, normals, tangents, indices); }
};
}  // namespace

// These tests need the environment's runtime for the managed lists but no game objects, so they do
// without the fixture.
TEST(UIApiStreams, SplittingGivesOneEntryPerVertexAndIndicesInOrder)
{
    UIApiStreams s;
    for (int i = 0; i < 6; ++i)
        s.verts->Add(UIApiVertex(i));
    s.positions->Add(ZE::Vector3(9, 9, 9));  // replaced
    // Taken after the stale entry is added, so the later comparison counts the changes made by the
    // split alone.
    const int32_t version = s.positions->_version;
    s.Split();
    ASSERT_EQ(s.indices->get_Count(), 6);
    for (int i = 0; i < 6; ++i)
    {
        const ZE::UIVertex v = UIApiVertex(i);
        // The split does not share vertices, so the index list simply counts up from 0.
        EXPECT_EQ(s.indices->_items->data()[i], i);
        EXPECT_EQ(s.positions->_items->data()[i], v.position);
        EXPECT_EQ(s.colors->_items->data()[i].r, v.color.r);
        EXPECT_EQ(s.uv2->_items->data()[i], v.uv2);
        EXPECT_EQ(s.uv3->_items->data()[i], v.uv3);
        EXPECT_EQ(s.normals->_items->data()[i], v.normal);
        EXPECT_EQ(s.tangents->_items->data()[i], v.tangent);
    }
    EXPECT_EQ(s.positions->get_Count(), 6);
    EXPECT_EQ(s.positions->get_Capacity(), 6) << "a short array is replaced by one of exactly the count";
    // Filling a whole list counts as one change, not one per entry.
    EXPECT_EQ(s.positions->_version, version + 1);

    // No vertices: every stream and the index list come out empty.
    s.verts->_size = 0;
    s.Split();
    EXPECT_EQ(s.positions->get_Count(), 0);
    EXPECT_EQ(s.tangents->get_Count(), 0);
    EXPECT_EQ(s.indices->get_Count(), 0);
}

// Starts from streams made by a split, expands them through an index list with repeats, then
// breaks one input at a time to see each refusal.
TEST(UIApiStreams, CreatingExpandsOneVertexPerIndexAndChecksEverythingBeforeWriting)
{
    UIApiStreams s;
    for (int i = 0; i < 4; ++i)
        s.verts->Add(UIApiVertex(i));
    s.Split();
    // The counted-up indices are swapped for six that draw two triangles over four vertices, with
    // 0 and 2 used twice.
    s.indices->_size = 0;
    for (int32_t i : {0, 1, 2, 2, 3, 0})
        s.indices->Add(i);
    // A fresh destination, so the source vertices cannot be mistaken for output. Its capacity of
    // 100 exceeds the 6 needed, which lets the next checks see whether the array is reused.
    s.verts = rt::New<CR::VertexList>(100);
    rt::Array<ZE::UIVertex>* roomy = s.verts->_items.Get();
    s.Create();
    ASSERT_EQ(s.verts->get_Count(), 6);
    EXPECT_EQ(s.verts->_items.Get(), roomy) << "a long enough array is kept";
    const int expected[6] = {0, 1, 2, 2, 3, 0};
    for (int i = 0; i < 6; ++i)
    {
        // The entry at position i must equal the vertex its index names; position 3, for example,
        // repeats vertex 2.
        const ZE::UIVertex want = UIApiVertex(expected[i]);
        const ZE::UIVertex& got = s.verts->_items->data()[i];
        EXPECT_EQ(got.position, want.position) << i;
        EXPECT_EQ(got.tangent, want.tangent) << i;
        EXPECT_EQ(got.color.r, want.color.r) << i;
        EXPECT_EQ(got.uv1, want.uv1) << i;
    }

    // An index at any stream's length, a negative one, or a missing list:
    // refused before the vertex list is touched.
    const int32_t version = s.verts->_version;
    // The streams hold four entries, so 4 is the first index out of range. It is the seventh
    // index, and the lines below overwrite it in place at position 6.
    s.indices->Add(4);
    EXPECT_EQ(apitest::Thrown([&] { s.Create(); }), "ArgumentOutOfRangeException");
    s.indices->_items->data()[6] = -1;
    EXPECT_EQ(apitest::Thrown([&] { s.Create(); }), "ArgumentOutOfRangeException");
    // 3 is valid again for streams of four, so the next refusal can come only from uv3, now cut to
    // three entries.
    s.indices->_items->data()[6] = 3;
    s.uv3->_size = 3;  // one stream shorter than the rest
    EXPECT_EQ(apitest::Thrown([&] { s.Create(); }), "ArgumentOutOfRangeException");
    // Restores the short stream, leaving the missing normals list as the one thing wrong.
    s.uv3->_size = 4;
    s.normals = nullptr;
    EXPECT_EQ(apitest::Thrown([&] { s.Create(); }), "ArgumentNullException");
    EXPECT_EQ(apitest::Thrown([&] { s.Split(); }), "ArgumentNullException");
    // An unchanged version, and not just the same count, shows that none of the refused calls
    // wrote to the vertex list.
    EXPECT_EQ(s.verts->_version, version);
    EXPECT_EQ(s.verts->get_Count(), 6);
    EXPECT_EQ(s.positions->get_Count(), 4) << "a refused split writes nothing";
}
