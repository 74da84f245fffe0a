// Cameras through the managed API over the real engine camera, its render
// manager and the player loop.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Export/BindingFrame.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Transform/Transform.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourScripts.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/ThrownException.h"

namespace
{
namespace Z = ZeruzEngine;
using apitest::Thrown;
using rt::Ref;

// Shared record of the hooks that ran, in order. The delegates are bound to free functions, which
// have no object to keep it in. The fixture does not clear it, so a test clears it before firing.
std::vector<std::string>& CameraApiHookCalls()
{
    static std::vector<std::string> s_Calls;
    return s_Calls;
}
void CameraApiFirstHook(Ref<Z::Camera> camera)
{
    CameraApiHookCalls().push_back(std::string("first:") + (camera ? std::to_string(camera->GetInstanceID()) : "null"));
}
void CameraApiSecondHook(Ref<Z::Camera>)
{
    CameraApiHookCalls().push_back("second");
}

std::string CameraApiHookLabel(const char* kind, Ref<Z::Camera> camera)
{
    return std::string(kind) + ":" + (camera ? std::to_string(camera->GetInstanceID()) : "null");
}
void CameraApiPreCullHook(Ref<Z::Camera> camera)
{
    CameraApiHookCalls().push_back(CameraApiHookLabel("precull", camera));
}
void CameraApiPreRenderHook(Ref<Z::Camera> camera)
{
    CameraApiHookCalls().push_back(CameraApiHookLabel("prerender", camera));
}
void CameraApiPostRenderHook(Ref<Z::Camera> camera)
{
    CameraApiHookCalls().push_back(CameraApiHookLabel("postrender", camera));
}
// Turns off the camera that is being rendered, from inside the callback, and records itself first
// so that the call shows even though the frame then drops the camera.
void CameraApiDisablingHook(Ref<Z::Camera> camera)
{
    CameraApiHookCalls().push_back(CameraApiHookLabel("disable", camera));
    camera->set_enabled(false);
}
void CameraApiThrowingHook(Ref<Z::Camera>)
{
    CameraApiHookCalls().push_back("throw");
    rt::RaiseNamed("System", "InvalidOperationException", "camera hook failed");
}

class CameraApi : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterAllInternalCalls();
        behaviourtest::ResetWorld();
    }
    void TearDown() override
    {
        // The cameras go before the textures, so no camera is left with a destroyed texture as its
        // target.
        behaviourtest::ResetWorld();
        for (RenderTexture* texture : m_Textures)
            DestroySingleObject(texture);
    }

    // Both sides of one camera. Tests set a value on one side and read it on the other. Neither
    // member keeps the engine camera alive.
    struct Made
    {
        ::Camera* native;
        Ref<Z::Camera> managed;
    };
    // An active game object with a camera drawing into a texture of the
    // given size, so the pixel rectangle does not hang on the screen.
    Made MakeCamera(const char* name, int width, int height)
    {
        GameObject* go = CreateGameObjectWithHideFlags(name, true, 0, {"Transform", "Camera"});
        ::Camera* camera = go->QueryComponent<::Camera>();
        RenderTexture* texture = RenderTexture::CreateFromCode(kMemBaseObject);
        texture->AwakeFromLoad(4);
        texture->SetWidth(width);
        texture->SetHeight(height);
        // The fixture owns the texture from here on, and TearDown destroys it even if a test takes
        // it off its camera.
        m_Textures.push_back(texture);
        camera->SetTargetTexture(texture);
        Ref<Z::Camera> managed = static_cast<Z::Camera*>(static_cast<System::Object*>(BindingObjectResult(camera)));
        return Made{camera, managed};
    }
    std::vector<RenderTexture*> m_Textures;
};

TEST_F(CameraApi, SettingsRoundTripThroughTheEngineCamera)
{
    Made c = MakeCamera("Api", 800, 600);
    ASSERT_TRUE(c.managed);
    // Setting on the managed side and reading from the engine object proves that the value
    // crossed; reading back through the same side would also pass for a value merely cached there.
    c.managed->set_fieldOfView(45.0f);
    EXPECT_FLOAT_EQ(c.native->GetFieldOfView(), 45.0f);
    c.managed->set_fieldOfView(500.0f);  // clamped by the camera
    EXPECT_FLOAT_EQ(c.managed->get_fieldOfView(), 179.0f);
    c.managed->set_nearClipPlane(0.5f);
    c.managed->set_farClipPlane(250.0f);
    EXPECT_FLOAT_EQ(c.native->GetNear(), 0.5f);
    EXPECT_FLOAT_EQ(c.managed->get_farClipPlane(), 250.0f);
    c.managed->set_depth(3.0f);
    EXPECT_FLOAT_EQ(c.native->GetDepth(), 3.0f);
    c.managed->set_cullingMask(0x15);
    EXPECT_EQ(c.native->GetCullingMask(), 0x15u);
    c.managed->set_eventMask(0x6);
    EXPECT_EQ(c.managed->get_eventMask(), 0x6);
    c.managed->set_allowHDR(false);
    EXPECT_FALSE(c.native->GetHDR());
    c.managed->set_clearFlags(::Camera::kSolidColor);
    EXPECT_EQ(c.native->GetClearFlags(), static_cast<uint32_t>(::Camera::kSolidColor));
    c.managed->set_backgroundColor(Z::Color(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_FLOAT_EQ(c.native->GetBackgroundColor().g, 0.5f);
    EXPECT_FLOAT_EQ(c.managed->get_backgroundColor().b, 0.75f);
    EXPECT_EQ(c.managed->get_targetDisplay(), 0);

    behaviourtest::LogCapture log;
    // Motion vectors have the flag value 4 and need the depth texture, flag 1, so 4 is stored as 4
    // | 1 = 5 and one message is logged.
    c.managed->set_depthTextureMode(4);
    EXPECT_EQ(c.managed->get_depthTextureMode(), 5);
    EXPECT_EQ(log.Count("Motion vectors require depth texture for camera with name 'Api'. Adding this flag to depthTextureMode."), 1u);

    // The viewport: a normalized rectangle in, pixels out, and back.
    c.managed->set_rect(Z::Rect(0.5f, 0.0f, 0.5f, 1.0f));
    // On the 800 by 600 target, x 0.5 gives 400, width 0.5 gives 400 and height 1 gives 600.
    const Z::Rect px = c.managed->get_pixelRect();
    EXPECT_FLOAT_EQ(px.m_XMin, 400.0f);
    EXPECT_FLOAT_EQ(px.m_Width, 400.0f);
    EXPECT_FLOAT_EQ(px.m_Height, 600.0f);
    EXPECT_EQ(c.managed->get_pixelWidth(), 400);
    EXPECT_EQ(c.managed->get_pixelHeight(), 600);
    // The other way round: 200 / 800 is 0.25 for x and 300 / 600 is 0.5 for the height.
    c.managed->set_pixelRect(Z::Rect(200.0f, 150.0f, 400.0f, 300.0f));
    EXPECT_FLOAT_EQ(c.native->GetNormalizedViewportRect().x, 0.25f);
    EXPECT_FLOAT_EQ(c.native->GetNormalizedViewportRect().height, 0.5f);

    // Without a target at this point the null found afterwards would prove nothing.
    ASSERT_NE(c.native->GetTargetTexture(), nullptr);
    c.managed->set_targetTexture(nullptr);
    EXPECT_EQ(c.native->GetTargetTexture(), nullptr);
    EXPECT_FALSE(c.managed->get_targetTexture());
}

TEST_F(CameraApi, PointConversionsAgreeWithTheEngine)
{
    Made c = MakeCamera("Points", 640, 480);
    // Moved off the origin on all three axes, so a conversion that ignored the camera's position
    // would give wrong numbers.
    c.native->GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(1, 2, -5));
    const Vector3f screen(100, 300, 8);
    const Vector3f world = c.native->ScreenToWorldPoint(screen);
    const Z::Vector3 managedWorld = c.managed->ScreenToWorldPoint(Z::Vector3(screen.x, screen.y, screen.z));
    EXPECT_FLOAT_EQ(managedWorld.x, world.x);
    EXPECT_FLOAT_EQ(managedWorld.y, world.y);
    EXPECT_FLOAT_EQ(managedWorld.z, world.z);
    // The round trip must return to the pixel and depth it began with; the tolerance allows for
    // float error in the two conversions.
    const Z::Vector3 back = c.managed->WorldToScreenPoint(managedWorld);
    const Vector3f engineBack = c.native->WorldToScreenPoint(world);
    EXPECT_FLOAT_EQ(back.x, engineBack.x);
    EXPECT_NEAR(back.x, 100.0f, 1e-2f);
    EXPECT_NEAR(back.y, 300.0f, 1e-2f);
    EXPECT_NEAR(back.z, 8.0f, 1e-3f);

    // Viewport forms go through the pixel rectangle.
    const Z::Vector3 viewport = c.managed->WorldToViewportPoint(managedWorld);
    EXPECT_NEAR(viewport.x, 100.0f / 640.0f, 1e-4f);
    EXPECT_NEAR(viewport.y, 300.0f / 480.0f, 1e-4f);
    const Z::Vector3 fromViewport = c.managed->ViewportToWorldPoint(viewport);
    EXPECT_NEAR(fromViewport.x, world.x, 1e-3f);
    EXPECT_NEAR(fromViewport.z, world.z, 1e-3f);
    // Just x and y are scaled by the target size: 320 / 640 and 120 / 480. The depth passes
    // through.
    const Z::Vector3 sv = c.managed->ScreenToViewportPoint(Z::Vector3(320, 120, 2));
    EXPECT_FLOAT_EQ(sv.x, 0.5f);
    EXPECT_FLOAT_EQ(sv.y, 0.25f);
    EXPECT_FLOAT_EQ(sv.z, 2.0f);
    // Camera space: the centre of the view is on the axis at the given depth.
    const Z::Vector3 centre = c.managed->ViewportToCameraPoint(Z::Vector3(0.5f, 0.5f, 3));
    EXPECT_NEAR(centre.x, 0.0f, 1e-5f);
    EXPECT_NEAR(centre.y, 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(centre.z, 3.0f);
    // Viewport (1, 0) is the lower right corner, so in camera space x must be positive and y
    // negative.
    const Z::Vector3 corner = c.managed->ViewportToCameraPoint(Z::Vector3(1, 0, 3));
    const Vector3f engineCorner = c.native->ViewportToCameraPoint(Vector3f(1, 0, 3));
    EXPECT_FLOAT_EQ(corner.x, engineCorner.x);
    EXPECT_FLOAT_EQ(corner.y, engineCorner.y);
    EXPECT_GT(corner.x, 0.0f);
    EXPECT_LT(corner.y, 0.0f);

    // The ray through a pixel passes the world point at that pixel.
    const Z::Ray ray = c.managed->ScreenPointToRay(Z::Vector3(screen.x, screen.y, 0));
    const Z::Vector3 o = ray.get_origin(), d = ray.get_direction();
    // Solves o.z + d.z * t = world.z for t. With z met by construction, x and y are left to show
    // whether the ray passes the point.
    const float t = (world.z - o.z) / d.z;
    EXPECT_NEAR(o.x + d.x * t, world.x, 1e-3f);
    EXPECT_NEAR(o.y + d.y * t, world.y, 1e-3f);

    // The matrices are the engine's.
    const Matrix4x4f view = c.native->GetWorldToCameraMatrix();
    const Z::Matrix4x4 managedView = c.managed->get_worldToCameraMatrix();
    // Elements are named by row and column. The last column holds the translation and does not
    // mirror the last row, so a transposed copy would fail here.
    EXPECT_FLOAT_EQ(managedView.m23, view.Get(2, 3));
    EXPECT_FLOAT_EQ(managedView.m03, view.Get(0, 3));
    EXPECT_FLOAT_EQ(c.managed->get_projectionMatrix().m11, c.native->GetProjectionMatrix().Get(1, 1));

    behaviourtest::LogCapture log;
    // At depth 0 there is no world point to give: the call returns without raising, x is 0 and one
    // message names the position and the pixel rectangle.
    const Z::Vector3 behind = c.managed->ScreenToWorldPoint(Z::Vector3(10, 20, 0));
    EXPECT_EQ(behind.x, 0.0f);
    EXPECT_EQ(log.Count("Screen position out of view frustum (screen pos 10.000000, 20.000000, 0.000000) (Camera rect 0 0 640 480)"), 1u);
}

TEST_F(CameraApi, MainCameraAndTheCameraList)
{
    // Depends on the reset in SetUp: a camera left by another test could be found here.
    EXPECT_FALSE(Z::Camera::get_main());
    Made a = MakeCamera("A", 64, 64);
    Made b = MakeCamera("B", 64, 64);
    // Tags just the camera made second, so finding it shows that the tag decides and not the order
    // of creation.
    b.native->GetGameObject().SetTag(5);
    ASSERT_TRUE(Z::Camera::get_main());
    EXPECT_EQ(Z::Camera::get_main()->GetInstanceID(), b.native->GetInstanceID());
    b.native->SetEnabled(false);
    EXPECT_FALSE(Z::Camera::get_main());
    b.native->SetEnabled(true);

    ASSERT_EQ(Z::Camera::get_allCamerasCount(), GetRenderManager().GetAllCamerasCount());
    ASSERT_EQ(Z::Camera::get_allCamerasCount(), 2);
    Ref<rt::Array<Ref<Z::Camera>>> cameras = rt::NewArray<Ref<Z::Camera>>(4);
    // Filled beforehand in a slot past the two cameras, so that the null found there later shows
    // that the call cleared it.
    cameras->data()[3] = a.managed;
    EXPECT_EQ(Z::Camera::GetAllCameras(cameras), 2);
    ASSERT_TRUE(cameras->data()[0]);
    ASSERT_TRUE(cameras->data()[1]);
    EXPECT_NE(cameras->data()[0]->GetInstanceID(), cameras->data()[1]->GetInstanceID());
    EXPECT_FALSE(cameras->data()[3]);  // cleared past the cameras
    EXPECT_EQ(Thrown([] { Z::Camera::GetAllCameras(nullptr); }), "NullReferenceException");
    // Too short by one is refused before the engine writes anything.
    Ref<rt::Array<Ref<Z::Camera>>> shortArray = rt::NewArray<Ref<Z::Camera>>(1);
    EXPECT_EQ(Thrown([&] { Z::Camera::GetAllCameras(shortArray); }), "ArgumentException");
    EXPECT_FALSE(shortArray->data()[0]);
    Ref<rt::Array<Ref<Z::Camera>>> exact = rt::NewArray<Ref<Z::Camera>>(2);
    EXPECT_EQ(Z::Camera::GetAllCameras(exact), 2);
    EXPECT_TRUE(exact->data()[0] && exact->data()[1]);

    // Copying takes the other camera's settings; a missing one is reported.
    b.managed->set_fieldOfView(30.0f);
    a.managed->CopyFrom(b.managed);
    EXPECT_FLOAT_EQ(a.native->GetFieldOfView(), 30.0f);
    behaviourtest::LogCapture log;
    // A null argument is logged and does not raise, while a destroyed camera as the receiver does
    // raise.
    a.managed->CopyFrom(nullptr);
    EXPECT_EQ(log.Count("Camera to copy from must not be null"), 1u);
}

// Tagged cameras in the order their game objects became active: the first
// enabled one is the main camera; inactive ones are never found.
TEST_F(CameraApi, MainCameraIsTheFirstActivatedEnabledTaggedCamera)
{
    Made first = MakeCamera("First", 32, 32);
    Made second = MakeCamera("Second", 32, 32);
    GameObject& a = first.native->GetGameObject();
    GameObject& b = second.native->GetGameObject();
    // Both are taken out first, so that the order in which they become active again is under the
    // test's control and differs from the order of creation.
    a.SetActive(false);
    b.SetActive(false);
    a.SetTag(5);
    b.SetTag(5);
    EXPECT_FALSE(Z::Camera::get_main());  // none active
    // Second goes first. If creation order counted, the main camera would be First.
    b.SetActive(true);
    a.SetActive(true);
    ASSERT_TRUE(Z::Camera::get_main());
    EXPECT_EQ(Z::Camera::get_main()->GetInstanceID(), second.native->GetInstanceID());
    second.native->SetEnabled(false);
    ASSERT_TRUE(Z::Camera::get_main());
    EXPECT_EQ(Z::Camera::get_main()->GetInstanceID(), first.native->GetInstanceID());
    first.native->SetEnabled(false);
    EXPECT_FALSE(Z::Camera::get_main());
}

TEST_F(CameraApi, EyeFormsAndTheRayIgnoringDepth)
{
    Made c = MakeCamera("Eyes", 320, 240);
    c.native->GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(0.5f, -1, -4));
    const Z::Vector3 world(1.0f, 0.25f, 3.0f);
    const Z::Vector3 mono = c.managed->WorldToViewportPoint(world);
    const Z::Vector3 eye2 = c.managed->WorldToViewportPoint(world, Z::Camera::Mono);
    // Exact comparison of floats is right here, because the form without an eye must do the same
    // computation as the mono form.
    EXPECT_EQ(mono.x, eye2.x);
    EXPECT_EQ(mono.y, eye2.y);
    EXPECT_EQ(mono.z, eye2.z);
    EXPECT_EQ(c.managed->WorldToScreenPoint(world).x, c.managed->WorldToScreenPoint(world, Z::Camera::Mono).x);

    const Z::Ray flat = c.managed->ScreenPointToRay(Z::Vector3(100, 200, 0));
    // Same pixel at another depth: a ray is set by the pixel, so z must have no effect, not even
    // in the last bit.
    const Z::Ray deep = c.managed->ScreenPointToRay(Z::Vector3(100, 200, 5));
    const Z::Ray fromVector2 = c.managed->ScreenPointToRay(Z::Vector2(100, 200), Z::Camera::Mono);
    for (const Z::Ray& r : {deep, fromVector2})
    {
        EXPECT_EQ(r.get_origin().x, flat.get_origin().x);
        EXPECT_EQ(r.get_origin().z, flat.get_origin().z);
        EXPECT_EQ(r.get_direction().x, flat.get_direction().x);
        EXPECT_EQ(r.get_direction().y, flat.get_direction().y);
    }
    // A different pixel gives a different ray, so the comparison means something.
    EXPECT_NE(c.managed->ScreenPointToRay(Z::Vector3(10, 20, 0)).get_direction().x, flat.get_direction().x);
}

TEST_F(CameraApi, NullAndDestroyedCamerasRaise)
{
    Made c = MakeCamera("Gone", 64, 64);
    Z::Ray ray(Z::Vector3(0, 0, 0), Z::Vector3(0, 0, 1));
    // A zero length and a real length both give false, which on a live camera means no hit rather
    // than an error.
    EXPECT_FALSE(c.managed->RaycastTry(ray, 0.0f, -1));
    EXPECT_FALSE(c.managed->RaycastTry(ray, 100.0f, -1));  // no physics here
    // The native pointer in c is dead after this; just the managed object is used below.
    Z::Object::DestroyImmediate(c.managed.Get());
    EXPECT_EQ(Thrown([&] { c.managed->get_fieldOfView(); }), "NullReferenceException");
    EXPECT_EQ(Thrown([&] { c.managed->set_depth(1.0f); }), "NullReferenceException");
    EXPECT_EQ(Thrown([&] { c.managed->ScreenToWorldPoint(Z::Vector3(1, 1, 1)); }), "NullReferenceException");
    EXPECT_EQ(Thrown([&] { c.managed->get_pixelRect(); }), "NullReferenceException");
    EXPECT_EQ(Thrown([&] { c.managed->RaycastTry(ray, 10.0f, -1); }), "NullReferenceException");
    // The receiver is checked before the argument: on a live camera the same call merely logs.
    EXPECT_EQ(Thrown([&] { c.managed->CopyFrom(nullptr); }), "NullReferenceException");
    Ref<Z::Camera> none;
    EXPECT_EQ(Thrown([&] { none->get_targetDisplay(); }), "NullReferenceException");
}
TEST_F(CameraApi, HooksRunEveryCombinedHandlerInOrderWithTheCamera)
{
    Made c = MakeCamera("Hooked", 64, 64);
    CameraApiHookCalls().clear();
    Z::Camera::FireOnPreRender(c.managed);  // no handler: nothing happens
    EXPECT_TRUE(CameraApiHookCalls().empty());

    // Kept in a variable because Remove further down needs a delegate equal to the one combined.
    Ref<Z::CameraCallback> first = Z::CameraCallback::Bind<&CameraApiFirstHook>();
    // Combine returns the joined delegate and leaves the field alone, so the result has to be
    // stored back. Starting from an empty field it gives just the new handler.
    Z::Camera::onPreRender = static_cast<Z::CameraCallback*>(Z::Delegates::Combine(Z::Camera::onPreRender.Get(), first.Get()));
    Z::Camera::onPreRender = static_cast<Z::CameraCallback*>(
        Z::Delegates::Combine(Z::Camera::onPreRender.Get(), Z::CameraCallback::Bind<&CameraApiSecondHook>()));
    Z::Camera::onPostRender = first;
    Z::Camera::FireOnPreRender(c.managed);
    Z::Camera::FireOnPreCull(c.managed);  // its own field, still empty
    Z::Camera::FireOnPostRender(c.managed);
    const std::string id = std::to_string(c.native->GetInstanceID());
    // Pre-render gives two entries in the order of combining, pre-cull none, and post-render one
    // from the same delegate used in a second field.
    EXPECT_EQ(CameraApiHookCalls(), (std::vector<std::string>{"first:" + id, "second", "first:" + id}));

    Z::Camera::onPreRender = static_cast<Z::CameraCallback*>(Z::Delegates::Remove(Z::Camera::onPreRender.Get(), first.Get()));
    CameraApiHookCalls().clear();
    Z::Camera::FireOnPreRender(c.managed);
    EXPECT_EQ(CameraApiHookCalls(), (std::vector<std::string>{"second"}));
    // The hooks are static fields, so handlers left here would also run for cameras of later
    // tests.
    Z::Camera::onPreRender = nullptr;
    Z::Camera::onPostRender = nullptr;
}

// The engine's render path fires the managed events: each camera rendered
// by the frame or on demand runs pre-cull, pre-render and post-render.
TEST_F(CameraApi, RenderingFiresTheManagedEventsInOrder)
{
    // The engine reaches the managed events through methods looked up like this one. Asserted
    // first, so that a failed lookup is not mistaken for hooks that did not fire.
    ASSERT_NE(GetCoreScriptingClasses().Camera_FireOnPreCull, nullptr);
    // The null device lets the render path run to the end without a graphics card.
    SetGfxDevice(CreateNullGfxDevice());
    Made c = MakeCamera("Events", 64, 64);
    const std::string id = std::to_string(c.native->GetInstanceID());
    struct Case
    {
        const char* what;
        // A pointer to the Bind function and not a finished delegate: the loop makes a new one per
        // case, and the last check can tell the throwing case by comparing addresses.
        Z::CameraCallback* (*preCull)(Ref<System::Object>);
        Z::CameraCallback* (*preRender)(Ref<System::Object>);
        bool onDemand;
        std::vector<std::string> expected;
        bool enabledAfter;
    };
    const std::vector<Case> cases = {
        {"frame", &Z::CameraCallback::Bind<&CameraApiPreCullHook>, &Z::CameraCallback::Bind<&CameraApiPreRenderHook>, false, {"precull:" + id, "prerender:" + id, "postrender:" + id}, true},
        {"on demand", &Z::CameraCallback::Bind<&CameraApiPreCullHook>, &Z::CameraCallback::Bind<&CameraApiPreRenderHook>, true, {"precull:" + id, "prerender:" + id, "postrender:" + id}, true},
        // Disabled in its own pre-cull: neither rendered by the frame...
        {"disabled, frame", &Z::CameraCallback::Bind<&CameraApiDisablingHook>, &Z::CameraCallback::Bind<&CameraApiPreRenderHook>, false, {"disable:" + id}, false},
        // ...nor kept from an on-demand render.
        {"disabled, on demand", &Z::CameraCallback::Bind<&CameraApiDisablingHook>, &Z::CameraCallback::Bind<&CameraApiPreRenderHook>, true, {"disable:" + id, "prerender:" + id, "postrender:" + id}, false},
        // A handler's exception is logged; the render goes on.
        {"throwing", &Z::CameraCallback::Bind<&CameraApiPreCullHook>, &Z::CameraCallback::Bind<&CameraApiThrowingHook>, false, {"precull:" + id, "throw", "postrender:" + id}, true},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        // The disabling cases leave the camera off, and the next case would inherit that.
        c.native->SetEnabled(true);
        CameraApiHookCalls().clear();
        Z::Camera::onPreCull = k.preCull(nullptr);
        Z::Camera::onPreRender = k.preRender(nullptr);
        Z::Camera::onPostRender = Z::CameraCallback::Bind<&CameraApiPostRenderHook>();
        // Made anew for each case so that the count covers this render alone.
        behaviourtest::LogCapture log;
        // The frame path is the pass for cameras that draw into textures, which is where
        // MakeCamera puts them.
        if (k.onDemand)
            c.native->StandaloneRender(::Camera::kRenderFlagSetRenderTarget);
        else
            GetRenderManager().RenderOffscreenCameras();
        EXPECT_EQ(CameraApiHookCalls(), k.expected);
        EXPECT_EQ(c.native->GetEnabled(), k.enabledAfter);
        EXPECT_EQ(log.CountContaining("camera hook failed"), k.preRender == &Z::CameraCallback::Bind<&CameraApiThrowingHook> ? 1u : 0u);
    }
    Z::Camera::onPreCull = nullptr;
    Z::Camera::onPreRender = nullptr;
    Z::Camera::onPostRender = nullptr;
    // The address is taken while the device is installed. It is uninstalled before the delete, so
    // the engine is not left pointing at a deleted device.
    GfxDevice* device = &GetGfxDevice();
    SetGfxDevice(nullptr);
    delete device;
}
}  // namespace
