// Cameras as scripts see them: their projection and clearing settings,
// viewport, target, matrices and point conversions, the main camera and
// the list of enabled cameras.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Events/Delegates.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Color.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Geometry.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Matrix4x4.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Rect.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Shader.h"

namespace ZeruzEngine
{
struct Camera;
namespace Rendering
{
enum class CameraEvent : int32_t;
struct CommandBuffer;
}  // namespace Rendering

// A handler of one camera's culling or rendering moment.
struct CameraCallback : System::MulticastDelegate
{
    void Invoke(Ref<Camera> camera);
    template<auto F>
    static CameraCallback* Bind(Ref<System::Object> target = nullptr)
    {
        return static_cast<CameraCallback*>(
            Delegates::Create(rt::ClassOf<CameraCallback>(), {rt::TypeOf<Ref<Camera>>()}, target.GetObject(), Delegates::MethodOf<F>()));
    }
    ZERUZ_NESTED_CLASS(CameraCallback, System::MulticastDelegate, Camera, ZERUZ_CORE_MODULE, "CameraCallback") {}
};

struct Camera : Behaviour
{
    // Which eye a conversion is for; cameras here render one view.
    enum MonoOrStereoscopicEye : int32_t { Left = 0, Right = 1, Mono = 2 };

    float get_nearClipPlane();
    void set_nearClipPlane(float value);
    float get_farClipPlane();
    void set_farClipPlane(float value);
    float get_fieldOfView();
    void set_fieldOfView(float value);
    float get_orthographicSize();
    void set_orthographicSize(float value);
    float get_depth();
    void set_depth(float value);
    bool get_allowHDR();
    void set_allowHDR(bool value);
    bool get_allowMSAA();
    void set_allowMSAA(bool value);
    int32_t get_cullingMask();
    void set_cullingMask(int32_t value);
    int32_t get_eventMask();
    void set_eventMask(int32_t value);
    int32_t get_clearFlags();
    void set_clearFlags(int32_t value);
    int32_t get_depthTextureMode();
    void set_depthTextureMode(int32_t value);
    void set_renderingPath(int32_t value);
    void set_orthographic(bool value);
    void set_useOcclusionCulling(bool value);
    int32_t get_targetDisplay();
    int32_t get_pixelWidth();
    int32_t get_pixelHeight();

    Color get_backgroundColor();
    void set_backgroundColor(Color value);
    void set_rect(Rect value);
    Rect get_pixelRect();
    void set_pixelRect(Rect value);
    Ref<RenderTexture> get_targetTexture();
    void set_targetTexture(Ref<RenderTexture> value);
    Matrix4x4 get_worldToCameraMatrix();
    Matrix4x4 get_projectionMatrix();

    // The point-only forms convert for the mono eye (the metadata lists
    // those; the eye forms are called directly).
    Vector3 WorldToScreenPoint(Vector3 position, MonoOrStereoscopicEye eye);
    Vector3 WorldToScreenPoint(Vector3 position) { return WorldToScreenPoint(position, Mono); }
    Vector3 WorldToViewportPoint(Vector3 position, MonoOrStereoscopicEye eye);
    Vector3 WorldToViewportPoint(Vector3 position) { return WorldToViewportPoint(position, Mono); }
    Vector3 ScreenToWorldPoint(Vector3 position, MonoOrStereoscopicEye eye);
    Vector3 ScreenToWorldPoint(Vector3 position) { return ScreenToWorldPoint(position, Mono); }
    Vector3 ViewportToWorldPoint(Vector3 position, MonoOrStereoscopicEye eye);
    Vector3 ViewportToWorldPoint(Vector3 position) { return ViewportToWorldPoint(position, Mono); }
    Vector3 ScreenToViewportPoint(Vector3 position);
    // A viewport point whose z is a distance in front, in camera space.
    Vector3 ViewportToCameraPoint(Vector3 position, MonoOrStereoscopicEye eye);
    Vector3 ViewportToCameraPoint(Vector3 position) { return ViewportToCameraPoint(position, Mono); }
    // The ray through a screen pixel; a position's z is ignored.
    Ray ScreenPointToRay(Vector2 position, MonoOrStereoscopicEye eye);
    Ray ScreenPointToRay(Vector3 position, MonoOrStereoscopicEye eye) { return ScreenPointToRay(Vector2(position.x, position.y), eye); }
    Ray ScreenPointToRay(Vector3 position) { return ScreenPointToRay(position, Mono); }

    // The game object a mouse-event ray hits through this camera, or null.
    Ref<GameObject> RaycastTry(Ray ray, float distance, int32_t layerMask);
    Ref<GameObject> RaycastTry2D(Ray ray, float distance, int32_t layerMask);

    void CopyFrom(Ref<Camera> other);
    // The buffer runs at the event every frame this camera renders, until
    // removed (every time it was added).  An event outside 0..24 raises
    // ArgumentException, then a null buffer NullReferenceException.
    void AddCommandBuffer(Rendering::CameraEvent event, Ref<Rendering::CommandBuffer> buffer);
    void RemoveCommandBuffer(Rendering::CameraEvent event, Ref<Rendering::CommandBuffer> buffer);
    void RenderWithShader(Ref<Shader> shader, Ref<System::String> replacementTag);

    static Ref<Camera> get_main();
    static int32_t get_allCamerasCount();
    // Fills the array from index 0 and returns how many were written; a
    // null array raises NullReferenceException, one shorter than the camera
    // count ArgumentException (before the engine writes anything).
    static int32_t GetAllCameras(Ref<rt::Array<Ref<Camera>>> cameras);
    static Ref<rt::Array<Ref<Camera>>> get_allCameras();

    // Public fields scripts combine their handlers on; the engine fires
    // them before culling, before rendering and after rendering a camera.
    // A handler's exception leaves through the Fire call.
    static Ref<CameraCallback> onPreCull;
    static Ref<CameraCallback> onPreRender;
    static Ref<CameraCallback> onPostRender;
    static void FireOnPreCull(Ref<Camera> camera);
    static void FireOnPreRender(Ref<Camera> camera);
    static void FireOnPostRender(Ref<Camera> camera);

    ZERUZ_CLASS(Camera, Behaviour, ZERUZ_CORE_MODULE, "ZeruzEngine", "Camera")
    {
        b.Method<&Camera::get_nearClipPlane>("get_nearClipPlane");
        b.Method<&Camera::set_nearClipPlane>("set_nearClipPlane");
        b.Method<&Camera::get_farClipPlane>("get_farClipPlane");
        b.Method<&Camera::set_farClipPlane>("set_farClipPlane");
        b.Method<&Camera::get_fieldOfView>("get_fieldOfView");
        b.Method<&Camera::set_fieldOfView>("set_fieldOfView");
        b.Method<&Camera::get_orthographicSize>("get_orthographicSize");
        b.Method<&Camera::set_orthographicSize>("set_orthographicSize");
        b.Method<&Camera::get_depth>("get_depth");
        b.Method<&Camera::set_depth>("set_depth");
        b.Method<&Camera::get_allowHDR>("get_allowHDR");
        b.Method<&Camera::set_allowHDR>("set_allowHDR");
        b.Method<&Camera::get_allowMSAA>("get_allowMSAA");
        b.Method<&Camera::set_allowMSAA>("set_allowMSAA");
        b.Method<&Camera::get_cullingMask>("get_cullingMask");
        b.Method<&Camera::set_cullingMask>("set_cullingMask");
        b.Method<&Camera::get_eventMask>("get_eventMask");
        b.Method<&Camera::set_eventMask>("set_eventMask");
        b.Method<&Camera::get_clearFlags>("get_clearFlags");
        b.Method<&Camera::set_clearFlags>("set_clearFlags");
        b.Method<&Camera::get_depthTextureMode>("get_depthTextureMode");
        b.Method<&Camera::set_depthTextureMode>("set_depthTextureMode");
        b.Method<&Camera::set_renderingPath>("set_renderingPath");
        b.Method<&Camera::set_orthographic>("set_orthographic");
        b.Method<&Camera::set_useOcclusionCulling>("set_useOcclusionCulling");
        b.Method<&Camera::get_targetDisplay>("get_targetDisplay");
        b.Method<&Camera::get_pixelWidth>("get_pixelWidth");
        b.Method<&Camera::get_pixelHeight>("get_pixelHeight");
        b.Method<&Camera::get_backgroundColor>("get_backgroundColor");
        b.Method<&Camera::set_backgroundColor>("set_backgroundColor");
        b.Method<&Camera::set_rect>("set_rect");
        b.Method<&Camera::get_pixelRect>("get_pixelRect");
        b.Method<&Camera::set_pixelRect>("set_pixelRect");
        b.Method<&Camera::get_targetTexture>("get_targetTexture");
        b.Method<&Camera::set_targetTexture>("set_targetTexture");
        b.Method<&Camera::get_worldToCameraMatrix>("get_worldToCameraMatrix");
        b.Method<&Camera::get_projectionMatrix>("get_projectionMatrix");
        typedef Vector3 (Camera::*MonoConversion)(Vector3);
        b.Method<static_cast<MonoConversion>(&Camera::WorldToScreenPoint)>("WorldToScreenPoint");
        b.Method<static_cast<MonoConversion>(&Camera::WorldToViewportPoint)>("WorldToViewportPoint");
        b.Method<static_cast<MonoConversion>(&Camera::ScreenToWorldPoint)>("ScreenToWorldPoint");
        b.Method<static_cast<MonoConversion>(&Camera::ViewportToWorldPoint)>("ViewportToWorldPoint");
        b.Method<&Camera::ScreenToViewportPoint>("ScreenToViewportPoint");
        b.Method<static_cast<MonoConversion>(&Camera::ViewportToCameraPoint)>("ViewportToCameraPoint");
        b.Method<static_cast<Ray (Camera::*)(Vector3)>(&Camera::ScreenPointToRay)>("ScreenPointToRay");
        b.Method<&Camera::RaycastTry>("RaycastTry");
        b.Method<&Camera::RaycastTry2D>("RaycastTry2D");
        b.Method<&Camera::CopyFrom>("CopyFrom");
        b.Method<&Camera::RenderWithShader>("RenderWithShader");
        b.Method<&Camera::get_main>("get_main");
        b.Method<&Camera::get_allCamerasCount>("get_allCamerasCount");
        b.Method<&Camera::GetAllCameras>("GetAllCameras");
        b.Method<&Camera::get_allCameras>("get_allCameras");
        b.Method<&Camera::FireOnPreCull>("FireOnPreCull");
        b.Method<&Camera::FireOnPreRender>("FireOnPreRender");
        b.Method<&Camera::FireOnPostRender>("FireOnPostRender");
    }
};
}  // namespace ZeruzEngine
