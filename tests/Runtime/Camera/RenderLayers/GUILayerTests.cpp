// The GUI layer over test elements (this program registers no element type
// of its own): drawing order and culling mask, the hit test's edges, depth
// order and layer 2, the pending registry changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Misc/ProjectSettings/ProjectSettings.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Transform/Transform.h"

namespace guilayertest
{
// The list is process-wide, filled by the elements' draw calls and read by the tests, so a test
// that draws twice has to clear it in between. Being a function-local static, it is constructed at
// the first call and does not depend on static initialization order.
std::vector<std::string>& Drawn()
{
    static std::vector<std::string> s_Drawn;
    return s_Drawn;
}

// An element that covers a fixed pixel rectangle and records its draws.
class GUITestElement : public GUIElement
{
    ZERUZ_OBJECT_TYPE(GUITestElement)
public:
    explicit GUITestElement(MemLabelId label) : GUIElement(label) {}
    void RenderGUIElement(const GUIElementRect&, Camera*) override { Drawn().push_back(GetGameObject().GetName()); }
    // The viewport argument is ignored: the rectangle comes back as the test set it, so hit
    // coordinates can be compared with it directly in pixels.
    GUIElementRect GetScreenRect(const GUIElementRect&) override { return rect; }
    GUIElementRect rect;
};
}  // namespace guilayertest
RuntimeTypeRecord guilayertest::GUITestElement::s_TypeRecord;

namespace guilayertest
{
class GUILayerEnvironment : public testing::Environment
{
public:
    // Order matters here. The test element names GUIElement as its base type, so it is registered
    // after the GUI layer classes, and all registrations come before the object model is
    // initialized.
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTransformClasses();
        RegisterRenderTextureClass();
        RegisterCameraClass();
        RegisterGraphicsSettingsClass();
        RegisterGUILayerClass();
        RegisterObjectClass(&GUITestElement::s_TypeRecord, {"GUITestElement", "", 930081, TypeOf<GUIElement>(), false, false},
                            &ProduceObjectOfClass<GUITestElement>, sizeof(GUITestElement), "Core");
        InitializeObjectModel();
        InitializeObjectModelGraphics();
    }
    void TearDown() override
    {
        CleanupRenderManager();
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
// Static initialization hands the environment to googletest before the tests run. Googletest owns
// and deletes it, so the pointer is kept only to give the call a place to run.
[[maybe_unused]] testing::Environment* const s_GUILayerEnvironment = testing::AddGlobalTestEnvironment(new GUILayerEnvironment);

class GUILayerTestScreen : public ScreenManager
{
public:
    // The fixed 100 by 100 size lets a test treat x = 100 as just outside the viewport.
    int GetWidth() const override { return 100; }
    int GetHeight() const override { return 100; }
};

class GUILayerTest : public testing::Test
{
protected:
    // A failed assertion here skips the test body, but TearDown still runs, so the camera object
    // is destroyed in either case.
    void SetUp() override
    {
        SetScreenManager(&m_Screen);
        m_CameraObject = CreateGameObjectWithHideFlags("Camera", true, 0, {"Transform", "Camera", "GUILayer"});
        m_Layer = m_CameraObject->QueryComponent<GUILayer>();
        ASSERT_NE(m_Layer, nullptr);
        Drawn().clear();
    }
    // The elements go first, and applying the pending changes then empties the static element
    // list, which would otherwise carry stale entries into the next test. The screen manager is
    // reset last because m_Screen dies with the fixture.
    void TearDown() override
    {
        for (GameObject* go : m_Objects)
            DestroyObject(go);
        GUILayer::ApplyPendingChanges();
        DestroyObject(m_CameraObject);
        CleanupRenderManager();
        SetScreenManager(nullptr);
    }
    // The local z position serves as the element's depth. The new element is only pending in the
    // GUI layer: a test must draw or call ApplyPendingChanges before a hit test can find it.
    GUITestElement* Element(const char* name, GUIElementRect rect, float z, int layer = 0)
    {
        GameObject* go = CreateGameObjectWithHideFlags(name, true, 0, {"Transform", "GUITestElement"});
        go->SetLayer(layer);
        go->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0, 0, z));
        GUITestElement* e = go->QueryComponent<GUITestElement>();
        e->rect = rect;
        m_Objects.push_back(go);
        return e;
    }
    // A miss becomes the text "none", so hits and misses are compared as strings and a failure
    // prints a readable name.
    std::string HitName(float x, float y)
    {
        GUIElement* e = m_Layer->HitTest(x, y);
        return e != nullptr ? e->GetGameObject().GetName() : "none";
    }

    GUILayerTestScreen m_Screen;
    GameObject* m_CameraObject = nullptr;
    GUILayer* m_Layer = nullptr;
    std::vector<GameObject*> m_Objects;
};

TEST_F(GUILayerTest, WithoutElementsNothingIsDrawnOrHit)
{
    GUILayer::RenderGUIElements(~0u, m_CameraObject->QueryComponent<Camera>(), GUIElementRect{0, 0, 100, 100});
    EXPECT_TRUE(Drawn().empty());
    EXPECT_EQ(m_Layer->HitTest(50, 50), nullptr);
}

// A listed element that is not in memory and cannot be loaded is skipped:
// the persistent manager is not asked to make an unread object for it.
int g_Preallocated = 0;
Object* CountPreallocation(int32_t)
{
    ++g_Preallocated;
    return nullptr;
}
TEST_F(GUILayerTest, AListedElementThatCannotBeLoadedIsSkippedWithoutAnUnreadStandIn)
{
    PersistentObjectHooks hooks;
    hooks.preallocateObject = &CountPreallocation;
    SetPersistentObjectHooks(&hooks);
    g_Preallocated = 0;
    const int32_t missing = 987654322;
    // The test relies on this ID having no object in memory; otherwise the load path would not be
    // exercised.
    ASSERT_EQ(Object::IDToPointer(missing), nullptr);
    GUILayer::AddElement(missing);
    // Drawing applies the pending addition, so the hit test below also meets the missing ID in the
    // list.
    GUILayer::RenderGUIElements(~0u, m_CameraObject->QueryComponent<Camera>(), GUIElementRect{0, 0, 100, 100});
    EXPECT_EQ(m_Layer->HitTest(50, 50), nullptr);
    EXPECT_TRUE(Drawn().empty());
    EXPECT_EQ(g_Preallocated, 0);
    // The hooks were installed by address and live on this stack frame, so they are detached
    // before the test returns.
    SetPersistentObjectHooks(nullptr);
    GUILayer::RemoveElement(missing);
    GUILayer::ApplyPendingChanges();
}

TEST_F(GUILayerTest, TheHitTestIncludesTheLeftAndBottomEdgesAndPrefersTheGreatestDepth)
{
    // Rectangles are x, y, width, height: "near" spans 10 to 30 on both axes and "far" 20 to 40,
    // so they overlap from 20 to 30.
    Element("near", GUIElementRect{10, 10, 20, 20}, 1.0f);
    Element("far", GUIElementRect{20, 20, 20, 20}, 5.0f);
    // This one covers the whole viewport at the greatest depth, so it would win every case inside
    // the viewport if layer 2 took part in hit tests.
    Element("ignored", GUIElementRect{0, 0, 100, 100}, 9.0f, 2);
    GUILayer::ApplyPendingChanges();
    struct Case
    {
        float x, y;
        const char* hit;
    };
    const Case cases[] = {
        {10, 10, "near"},   // left and bottom edges hit
        {29.9f, 15, "near"},
        {30, 15, "none"},   // the right edge does not
        {15, 30, "none"},   // nor the top one
        {25, 25, "far"},    // overlap: the greater depth wins
        {39.9f, 39.9f, "far"},
        {100, 50, "none"},  // outside the viewport
        {-1, 50, "none"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HitName(c.x, c.y), c.hit) << c.x << ", " << c.y;
}

TEST_F(GUILayerTest, DrawingFollowsDepthAndTheCullingMaskAndLayerTwoIsDrawnButNeverHit)
{
    // The creation order differs from the depth order, so the expected sequence -1, 2, 3 can only
    // come from sorting by ascending depth.
    Element("middle", GUIElementRect{0, 0, 10, 10}, 2.0f);
    Element("front", GUIElementRect{0, 0, 10, 10}, -1.0f, 2);
    Element("back", GUIElementRect{0, 0, 10, 10}, 3.0f, 4);
    GUILayer::RenderGUIElements(~0u, m_CameraObject->QueryComponent<Camera>(), GUIElementRect{0, 0, 100, 100});
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"front", "middle", "back"}));
    Drawn().clear();
    GUILayer::RenderGUIElements(~(1u << 4), m_CameraObject->QueryComponent<Camera>(), GUIElementRect{0, 0, 100, 100});
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"front", "middle"}));
    // "back" is deepest and covers the point; layer 2's "front" never counts.
    EXPECT_EQ(HitName(5, 5), "back");
    // The hit test follows the camera's own culling mask, not the one passed to a draw: "back" was
    // still hit after the draw that masked out layer 4. With bit 4 cleared on the camera, the next
    // deepest element is hit.
    m_CameraObject->QueryComponent<Camera>()->SetCullingMask(~(1u << 4));
    EXPECT_EQ(HitName(5, 5), "middle");
}

TEST_F(GUILayerTest, ACameraWithAnEnabledLayerDrawsTheElementsAfterItsScene)
{
    // Rendering through the camera needs a graphics device, unlike the direct RenderGUIElements
    // calls in the other tests; the null device serves without real output.
    SetGfxDevice(CreateNullGfxDevice());
    Element("only", GUIElementRect{0, 0, 10, 10}, 0.0f);
    Camera* camera = m_CameraObject->QueryComponent<Camera>();
    CullResults results;
    camera->Cull(results, 0);
    camera->Render(results, 0);
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"only"}));
    // The element itself stays enabled, so an empty list after the second render shows that the
    // camera heeds the layer's enabled state.
    m_Layer->SetEnabled(false);
    Drawn().clear();
    CullResults again;
    camera->Cull(again, 0);
    camera->Render(again, 0);
    EXPECT_TRUE(Drawn().empty());
    // The pointer is taken while the device is still current, and the device is unset before
    // deletion so that the global never refers to a freed object.
    GfxDevice* device = &GetGfxDevice();
    SetGfxDevice(nullptr);
    delete device;
}

TEST_F(GUILayerTest, DisabledElementsLeaveAtTheNextDraw)
{
    GUITestElement* e = Element("only", GUIElementRect{0, 0, 10, 10}, 0.0f);
    // An enabled element joins at the next draw, a disabled one leaves then.
    EXPECT_EQ(GUILayer::GetElementCount(), 0u);
    GUILayer::RenderGUIElements(~0u, m_CameraObject->QueryComponent<Camera>(), GUIElementRect{0, 0, 100, 100});
    EXPECT_EQ(GUILayer::GetElementCount(), 1u);
    // Disabling only queues the removal. The hit test does not apply pending changes, so it still
    // finds the element until the next draw.
    e->SetEnabled(false);
    EXPECT_EQ(HitName(5, 5), "only");
    Drawn().clear();
    GUILayer::RenderGUIElements(~0u, m_CameraObject->QueryComponent<Camera>(), GUIElementRect{0, 0, 100, 100});
    EXPECT_TRUE(Drawn().empty());
    EXPECT_EQ(HitName(5, 5), "none");
}
}  // namespace guilayertest
