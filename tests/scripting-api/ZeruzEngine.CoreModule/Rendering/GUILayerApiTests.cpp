// A camera's GUI layer hit-tested through the managed API over the engine's
// layer and one element of a test type covering a fixed screen rectangle.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Export/BindingFrame.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/SendMouseEvents.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/GUILayer.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourScripts.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/ThrownException.h"

namespace guilayerapitest
{
// Covers the bottom-left quarter of a 100 by 100 screen.
class GUILayerApiElement : public GUIElement
{
    ZERUZ_OBJECT_TYPE(GUILayerApiElement)
public:
    explicit GUILayerApiElement(MemLabelId label) : GUIElement(label) {}
    void RenderGUIElement(const GUIElementRect&, Camera*) override {}
    GUIElementRect GetScreenRect(const GUIElementRect&) override { return GUIElementRect{0, 0, 50, 50}; }
};
}  // namespace guilayerapitest
RuntimeTypeRecord guilayerapitest::GUILayerApiElement::s_TypeRecord;

namespace
{
// Registered with the engine's own classes (the test environment runs the
// static initialisers before it numbers the types), so the element is a
// component and its wrapper resolves through GUIElement's managed class.
void RegisterGUILayerApiElement(void*)
{
    RegisterObjectClass(&guilayerapitest::GUILayerApiElement::s_TypeRecord,
                        {"GUILayerApiElement", "", 930101, TypeOf<GUIElement>(), false, false},
                        &ProduceObjectOfClass<guilayerapitest::GUILayerApiElement>, sizeof(guilayerapitest::GUILayerApiElement), "Core");
}
ZERUZ_STATIC_INITIALIZER(s_GUILayerApiElementType, &RegisterGUILayerApiElement, nullptr, 10, nullptr);
}  // namespace

namespace guilayerapitest
{
namespace Z = ZeruzEngine;
using apitest::Thrown;
using rt::Ref;

class GUILayerApiScreen : public ScreenManager
{
public:
    int GetWidth() const override { return 100; }
    int GetHeight() const override { return 100; }
};

TEST(GUILayerApi, HitTestIgnoresDepthAndFindsTheElementUnderThePoint)
{
    RegisterAllInternalCalls();
    behaviourtest::ResetWorld();
    GUILayerApiScreen screen;
    ScreenManager* saved = GetScreenManagerPtr();
    SetScreenManager(&screen);

    GameObject* viewer = CreateGameObjectWithHideFlags("Viewer", true, 0, {"Transform", "Camera", "GUILayer"});
    RenderTexture* target = RenderTexture::CreateFromCode(kMemBaseObject);
    target->AwakeFromLoad(4);
    target->SetWidth(100);
    target->SetHeight(100);
    viewer->QueryComponent<Camera>()->SetTargetTexture(target);
    GameObject* panel = CreateGameObjectWithHideFlags("Panel", true, 0, {"Transform", "GUILayerApiElement"});
    GUILayer::ApplyPendingChanges();

    Ref<Z::GUILayer> layer = static_cast<Z::GUILayer*>(static_cast<System::Object*>(BindingObjectResult(viewer->QueryComponent<GUILayer>())));
    ASSERT_TRUE(layer);
    ASSERT_NE(panel->QueryComponent<GUIElement>(), nullptr);
    ASSERT_EQ(viewer->QueryComponent<GUILayer>()->HitTest(10, 20), panel->QueryComponent<GUIElement>());
    Ref<Z::GUIElement> flat = layer->HitTest(Z::Vector2(10, 20));
    Ref<Z::GUIElement> deep = layer->HitTest(Z::Vector3(10, 20, 99));
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat.Get(), deep.Get());
    EXPECT_EQ(flat->GetInstanceID(), panel->QueryComponent<GUIElement>()->GetInstanceID());
    EXPECT_FALSE(layer->HitTest(Z::Vector3(70, 80, 0)));  // outside the element
    EXPECT_FALSE(layer->HitTest(Z::Vector2(150, 20)));    // outside the viewport

    // The mouse-event world the cameras installed asks the same layer and
    // names the element's game object; a camera without a layer has none.
    Z::MouseEventWorld* world = Z::SendMouseEvents::GetWorld();
    ASSERT_NE(world, nullptr);
    Ref<Z::Camera> viewerCamera = static_cast<Z::Camera*>(static_cast<System::Object*>(BindingObjectResult(viewer->QueryComponent<Camera>())));
    Ref<Z::GameObject> hitObject;
    EXPECT_TRUE(world->HitTestGUILayer(viewerCamera.Get(), Z::Vector3(10, 20, 99), &hitObject));
    ASSERT_TRUE(hitObject);
    EXPECT_EQ(hitObject->GetInstanceID(), panel->GetInstanceID());
    EXPECT_TRUE(world->HitTestGUILayer(viewerCamera.Get(), Z::Vector3(70, 80, 0), &hitObject));
    EXPECT_FALSE(hitObject);
    GameObject* plain = CreateGameObjectWithHideFlags("Plain", true, 0, {"Transform", "Camera"});
    Ref<Z::Camera> plainCamera = static_cast<Z::Camera*>(static_cast<System::Object*>(BindingObjectResult(plain->QueryComponent<Camera>())));
    EXPECT_FALSE(world->HitTestGUILayer(plainCamera.Get(), Z::Vector3(10, 20, 0), &hitObject));
    DestroyObject(plain);

    DestroyObject(panel);
    GUILayer::ApplyPendingChanges();
    DestroyObject(viewer);
    DestroySingleObject(target);
    EXPECT_EQ(Thrown([&] { layer->HitTest(Z::Vector2(10, 20)); }), "NullReferenceException");
    SetScreenManager(saved);
    behaviourtest::ResetWorld();
}
}  // namespace guilayerapitest
