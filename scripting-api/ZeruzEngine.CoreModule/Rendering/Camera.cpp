/*
 * Carries script calls on a camera into the engine and engine camera events back out to script
 * handlers. Most methods look up an engine function by its script signature through
 * ZERUZ_INTERNAL_CALL and call it with the camera itself as first argument, so the camera's
 * settings stay in the engine and none are cached here. Structs cross by address, booleans as 0 or
 * 1, objects as bare pointers that are wrapped again on return. The camera list needs its count
 * before its array. The three callback fields are the only state kept here, shared by all cameras
 * and read by the Fire methods.
 */
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"

namespace ZeruzEngine
{
namespace
{
// These types give the C++ shape of each engine function. The signature string at a call site
// picks the function and the type decides how it is called, so the two must be changed together.
typedef float CameraGetFloatFn(void*);
typedef void CameraSetFloatFn(void*, float);
// Also serves booleans and enums: both cross as a 32-bit integer, and the signature string alone
// tells which one is meant.
typedef int32_t CameraGetIntFn(void*);
typedef void CameraSetIntFn(void*, int32_t);
typedef void* CameraGetObjectFn(void*);
typedef void CameraSetObjectFn(void*, void*);
// One shape for both directions: a getter has the engine fill the struct, a setter has it read
// from there. The same holds for the rectangle type below.
typedef void CameraColorFn(void*, Color*);
typedef void CameraRectFn(void*, Rect*);
typedef void CameraMatrixFn(void*, Matrix4x4*);
// Order is input point, eye, output point; the two Vector3 pointers have the same type, so
// swapping them would still compile.
typedef void CameraEyePointFn(void*, Vector3*, int32_t, Vector3*);
typedef void CameraPointFn(void*, Vector3*, Vector3*);
typedef void CameraRayFn(void*, Vector2*, int32_t, Ray*);
typedef void* CameraRaycastFn(void*, Ray*, float, int32_t);
typedef void CameraRenderWithShaderFn(void*, void*, System::String*);
// The static entries take no camera, hence the empty parameter list.
typedef void* CameraGetStaticObjectFn();
typedef int32_t CameraCountFn();
typedef int32_t CameraFillFn(void*);

// Turns an engine result back into a typed reference. The cast goes through System::Object because
// that is what the bare pointer addresses; it is unchecked, so T must match what the called
// signature returns. Null stays null.
template<class T>
Ref<T> CameraApiObject(void* managed)
{
    return static_cast<T*>(static_cast<System::Object*>(managed));
}
}  // namespace

// The pattern for every scalar property below: the call goes to the engine each time, so a read
// shows the engine's current value.
float Camera::get_nearClipPlane()
{
    return ZERUZ_INTERNAL_CALL(CameraGetFloatFn, "ZeruzEngine.Camera::get_nearClipPlane()")(this);
}

void Camera::set_nearClipPlane(float value)
{
    ZERUZ_INTERNAL_CALL(CameraSetFloatFn, "ZeruzEngine.Camera::set_nearClipPlane(System.Single)")(this, value);
}

float Camera::get_farClipPlane()
{
    return ZERUZ_INTERNAL_CALL(CameraGetFloatFn, "ZeruzEngine.Camera::get_farClipPlane()")(this);
}

void Camera::set_farClipPlane(float value)
{
    ZERUZ_INTERNAL_CALL(CameraSetFloatFn, "ZeruzEngine.Camera::set_farClipPlane(System.Single)")(this, value);
}

float Camera::get_fieldOfView()
{
    return ZERUZ_INTERNAL_CALL(CameraGetFloatFn, "ZeruzEngine.Camera::get_fieldOfView()")(this);
}

void Camera::set_fieldOfView(float value)
{
    ZERUZ_INTERNAL_CALL(CameraSetFloatFn, "ZeruzEngine.Camera::set_fieldOfView(System.Single)")(this, value);
}

float Camera::get_orthographicSize()
{
    return ZERUZ_INTERNAL_CALL(CameraGetFloatFn, "ZeruzEngine.Camera::get_orthographicSize()")(this);
}

void Camera::set_orthographicSize(float value)
{
    ZERUZ_INTERNAL_CALL(CameraSetFloatFn, "ZeruzEngine.Camera::set_orthographicSize(System.Single)")(this, value);
}

float Camera::get_depth()
{
    return ZERUZ_INTERNAL_CALL(CameraGetFloatFn, "ZeruzEngine.Camera::get_depth()")(this);
}

void Camera::set_depth(float value)
{
    ZERUZ_INTERNAL_CALL(CameraSetFloatFn, "ZeruzEngine.Camera::set_depth(System.Single)")(this, value);
}

// The engine answers with an integer; any non-zero value counts as true.
bool Camera::get_allowHDR()
{
    return ZERUZ_INTERNAL_CALL(CameraGetIntFn, "ZeruzEngine.Camera::get_allowHDR()")(this) != 0;
}

// The flag is narrowed to exactly 1 or 0 before it crosses, the form shared by the boolean
// setters.
void Camera::set_allowHDR(bool value)
{
    ZERUZ_INTERNAL_CALL(CameraSetIntFn, "ZeruzEngine.Camera::set_allowHDR(System.Boolean)")(this, value ? 1 : 0);
}

bool Camera::get_allowMSAA()
{
    return ZERUZ_INTERNAL_CALL(CameraGetIntFn, "ZeruzEngine.Camera::get_allowMSAA()")(this) != 0;
}

void Camera::set_allowMSAA(bool value)
{
    ZERUZ_INTERNAL_CALL(CameraSetIntFn, "ZeruzEngine.Camera::set_allowMSAA(System.Boolean)")(this, value ? 1 : 0);
}

// The mask travels as a plain signed integer with its bits unchanged, so a mask with all 32 bits
// set reads as -1.
int32_t Camera::get_cullingMask()
{
    return ZERUZ_INTERNAL_CALL(CameraGetIntFn, "ZeruzEngine.Camera::get_cullingMask()")(this);
}

void Camera::set_cullingMask(int32_t value)
{
    ZERUZ_INTERNAL_CALL(CameraSetIntFn, "ZeruzEngine.Camera::set_cullingMask(System.Int32)")(this, value);
}

int32_t Camera::get_eventMask()
{
    return ZERUZ_INTERNAL_CALL(CameraGetIntFn, "ZeruzEngine.Camera::get_eventMask()")(this);
}

void Camera::set_eventMask(int32_t value)
{
    ZERUZ_INTERNAL_CALL(CameraSetIntFn, "ZeruzEngine.Camera::set_eventMask(System.Int32)")(this, value);
}

int32_t Camera::get_clearFlags()
{
    return ZERUZ_INTERNAL_CALL(CameraGetIntFn, "ZeruzEngine.Camera::get_clearFlags()")(this);
}

// The value is an enum on the script side, as the signature shows, but a plain integer here; no
// range check is made before the engine gets it.
void Camera::set_clearFlags(int32_t value)
{
    ZERUZ_INTERNAL_CALL(CameraSetIntFn, "ZeruzEngine.Camera::set_clearFlags(ZeruzEngine.CameraClearFlags)")(this, value);
}

int32_t Camera::get_depthTextureMode()
{
    return ZERUZ_INTERNAL_CALL(CameraGetIntFn, "ZeruzEngine.Camera::get_depthTextureMode()")(this);
}

void Camera::set_depthTextureMode(int32_t value)
{
    ZERUZ_INTERNAL_CALL(CameraSetIntFn, "ZeruzEngine.Camera::set_depthTextureMode(ZeruzEngine.DepthTextureMode)")(this, value);
}

void Camera::set_renderingPath(int32_t value)
{
    ZERUZ_INTERNAL_CALL(CameraSetIntFn, "ZeruzEngine.Camera::set_renderingPath(ZeruzEngine.RenderingPath)")(this, value);
}

void Camera::set_orthographic(bool value)
{
    ZERUZ_INTERNAL_CALL(CameraSetIntFn, "ZeruzEngine.Camera::set_orthographic(System.Boolean)")(this, value ? 1 : 0);
}

void Camera::set_useOcclusionCulling(bool value)
{
    ZERUZ_INTERNAL_CALL(CameraSetIntFn, "ZeruzEngine.Camera::set_useOcclusionCulling(System.Boolean)")(this, value ? 1 : 0);
}

int32_t Camera::get_targetDisplay()
{
    return ZERUZ_INTERNAL_CALL(CameraGetIntFn, "ZeruzEngine.Camera::get_targetDisplay()")(this);
}

int32_t Camera::get_pixelWidth()
{
    return ZERUZ_INTERNAL_CALL(CameraGetIntFn, "ZeruzEngine.Camera::get_pixelWidth()")(this);
}

int32_t Camera::get_pixelHeight()
{
    return ZERUZ_INTERNAL_CALL(CameraGetIntFn, "ZeruzEngine.Camera::get_pixelHeight()")(this);
}

// A struct result comes back through a pointer: the local is filled by the engine, then returned
// by value.
Color Camera::get_backgroundColor()
{
    Color result(0, 0, 0, 0);
    ZERUZ_INTERNAL_CALL(CameraColorFn, "ZeruzEngine.Camera::get_backgroundColor_Injected(ZeruzEngine.Color&)")(this, &result);
    return result;
}

// The address is that of this call's own copy of the parameter, so it is valid only until the
// method returns.
void Camera::set_backgroundColor(Color value)
{
    ZERUZ_INTERNAL_CALL(CameraColorFn, "ZeruzEngine.Camera::set_backgroundColor_Injected(ZeruzEngine.Color&)")(this, &value);
}

void Camera::set_rect(Rect value)
{
    ZERUZ_INTERNAL_CALL(CameraRectFn, "ZeruzEngine.Camera::set_rect_Injected(ZeruzEngine.Rect&)")(this, &value);
}

Rect Camera::get_pixelRect()
{
    Rect result;
    ZERUZ_INTERNAL_CALL(CameraRectFn, "ZeruzEngine.Camera::get_pixelRect_Injected(ZeruzEngine.Rect&)")(this, &result);
    return result;
}

void Camera::set_pixelRect(Rect value)
{
    ZERUZ_INTERNAL_CALL(CameraRectFn, "ZeruzEngine.Camera::set_pixelRect_Injected(ZeruzEngine.Rect&)")(this, &value);
}

// The result may be null, which the wrapper passes on as an empty reference.
Ref<RenderTexture> Camera::get_targetTexture()
{
    return CameraApiObject<RenderTexture>(ZERUZ_INTERNAL_CALL(CameraGetObjectFn, "ZeruzEngine.Camera::get_targetTexture()")(this));
}

// An empty reference is handed over as a null pointer, without a check here.
void Camera::set_targetTexture(Ref<RenderTexture> value)
{
    ZERUZ_INTERNAL_CALL(CameraSetObjectFn, "ZeruzEngine.Camera::set_targetTexture(ZeruzEngine.RenderTexture)")(this, value.Get());
}

Matrix4x4 Camera::get_worldToCameraMatrix()
{
    Matrix4x4 result;
    ZERUZ_INTERNAL_CALL(CameraMatrixFn, "ZeruzEngine.Camera::get_worldToCameraMatrix_Injected(ZeruzEngine.Matrix4x4&)")(this, &result);
    return result;
}

Matrix4x4 Camera::get_projectionMatrix()
{
    Matrix4x4 result;
    ZERUZ_INTERNAL_CALL(CameraMatrixFn, "ZeruzEngine.Camera::get_projectionMatrix_Injected(ZeruzEngine.Matrix4x4&)")(this, &result);
    return result;
}

// Shared form of the eye conversions: the engine reads the point and eye and writes the answer
// into the local. The overload without an eye comes here with Mono, which is 2.
Vector3 Camera::WorldToScreenPoint(Vector3 position, MonoOrStereoscopicEye eye)
{
    Vector3 result;
    ZERUZ_INTERNAL_CALL(CameraEyePointFn,
        "ZeruzEngine.Camera::WorldToScreenPoint_Injected(ZeruzEngine.Vector3&,ZeruzEngine.Camera/MonoOrStereoscopicEye,ZeruzEngine.Vector3&)")(
        this, &position, eye, &result);
    return result;
}

Vector3 Camera::WorldToViewportPoint(Vector3 position, MonoOrStereoscopicEye eye)
{
    Vector3 result;
    ZERUZ_INTERNAL_CALL(CameraEyePointFn,
        "ZeruzEngine.Camera::WorldToViewportPoint_Injected(ZeruzEngine.Vector3&,ZeruzEngine.Camera/MonoOrStereoscopicEye,ZeruzEngine.Vector3&)")(
        this, &position, eye, &result);
    return result;
}

Vector3 Camera::ScreenToWorldPoint(Vector3 position, MonoOrStereoscopicEye eye)
{
    Vector3 result;
    ZERUZ_INTERNAL_CALL(CameraEyePointFn,
        "ZeruzEngine.Camera::ScreenToWorldPoint_Injected(ZeruzEngine.Vector3&,ZeruzEngine.Camera/MonoOrStereoscopicEye,ZeruzEngine.Vector3&)")(
        this, &position, eye, &result);
    return result;
}

Vector3 Camera::ViewportToWorldPoint(Vector3 position, MonoOrStereoscopicEye eye)
{
    Vector3 result;
    ZERUZ_INTERNAL_CALL(CameraEyePointFn,
        "ZeruzEngine.Camera::ViewportToWorldPoint_Injected(ZeruzEngine.Vector3&,ZeruzEngine.Camera/MonoOrStereoscopicEye,ZeruzEngine.Vector3&)")(
        this, &position, eye, &result);
    return result;
}

// This conversion has no eye argument, so it uses the shorter function type.
Vector3 Camera::ScreenToViewportPoint(Vector3 position)
{
    Vector3 result;
    ZERUZ_INTERNAL_CALL(CameraPointFn, "ZeruzEngine.Camera::ScreenToViewportPoint_Injected(ZeruzEngine.Vector3&,ZeruzEngine.Vector3&)")(
        this, &position, &result);
    return result;
}

Vector3 Camera::ViewportToCameraPoint(Vector3 position, MonoOrStereoscopicEye eye)
{
    Vector3 result;
    ZERUZ_INTERNAL_CALL(CameraEyePointFn,
        "ZeruzEngine.Camera::ViewportToCameraPoint_Injected(ZeruzEngine.Vector3&,ZeruzEngine.Camera/MonoOrStereoscopicEye,ZeruzEngine.Vector3&)")(
        this, &position, eye, &result);
    return result;
}

// Takes only x and y. The Vector3 overloads drop z before they arrive here, so (100, 50, 7) and
// (100, 50, 0) give the same ray.
Ray Camera::ScreenPointToRay(Vector2 position, MonoOrStereoscopicEye eye)
{
    Vector2 point = position;
    Ray result;
    ZERUZ_INTERNAL_CALL(CameraRayFn,
        "ZeruzEngine.Camera::ScreenPointToRay_Injected(ZeruzEngine.Vector2&,ZeruzEngine.Camera/MonoOrStereoscopicEye,ZeruzEngine.Ray&)")(
        this, &point, eye, &result);
    return result;
}

// The ray goes by address, while distance and mask go by value. A miss comes back as null and
// stays an empty reference; the 2D variant differs only in the engine function it names.
Ref<GameObject> Camera::RaycastTry(Ray ray, float distance, int32_t layerMask)
{
    return CameraApiObject<GameObject>(ZERUZ_INTERNAL_CALL(CameraRaycastFn,
        "ZeruzEngine.Camera::RaycastTry_Injected(ZeruzEngine.Ray&,System.Single,System.Int32)")(this, &ray, distance, layerMask));
}

Ref<GameObject> Camera::RaycastTry2D(Ray ray, float distance, int32_t layerMask)
{
    return CameraApiObject<GameObject>(ZERUZ_INTERNAL_CALL(CameraRaycastFn,
        "ZeruzEngine.Camera::RaycastTry2D_Injected(ZeruzEngine.Ray&,System.Single,System.Int32)")(this, &ray, distance, layerMask));
}

// This camera is the destination and the argument the source; reversing them would still compile,
// as both are object pointers.
void Camera::CopyFrom(Ref<Camera> other)
{
    ZERUZ_INTERNAL_CALL(CameraSetObjectFn, "ZeruzEngine.Camera::CopyFrom(ZeruzEngine.Camera)")(this, other.Get());
}

void Camera::RenderWithShader(Ref<Shader> shader, Ref<System::String> replacementTag)
{
    ZERUZ_INTERNAL_CALL(CameraRenderWithShaderFn, "ZeruzEngine.Camera::RenderWithShader(ZeruzEngine.Shader,System.String)")(
        this, shader.Get(), replacementTag.Get());
}

// Static, so no camera is passed. The result can be null, and callers must test it before use.
Ref<Camera> Camera::get_main()
{
    return CameraApiObject<Camera>(ZERUZ_INTERNAL_CALL(CameraGetStaticObjectFn, "ZeruzEngine.Camera::get_main()")());
}

// The engine entry is called GetAllCamerasCount although scripts see a property getter; the string
// must keep the engine's name.
int32_t Camera::get_allCamerasCount()
{
    return ZERUZ_INTERNAL_CALL(CameraCountFn, "ZeruzEngine.Camera::GetAllCamerasCount()")();
}

int32_t Camera::GetAllCameras(Ref<rt::Array<Ref<Camera>>> cameras)
{
    // Both refusals come before the engine writes into the array, which it
    // would otherwise fill only as far as it reaches.
    if (cameras.Get() == nullptr)
        rt::RaiseNullReference();
    // A longer array is accepted. With 3 cameras, length 2 raises, while lengths 3 and 5 pass and
    // the engine's return value tells how many entries count.
    if (cameras->get_Length() < get_allCamerasCount())
        rt::RaiseNamed("System", "ArgumentException",
            "Passing in an array that is too small to hold all the cameras. Use Camera.allCamerasCount to get the number of cameras.");
    return ZERUZ_INTERNAL_CALL(CameraFillFn, "ZeruzEngine.Camera::GetAllCamerasImpl(ZeruzEngine.Camera[])")(cameras.Get());
}

// Sizes the array from the current count, then fills it through the checked method. With no
// cameras the length is 0, which passes the check since 0 is not less than 0. The number written
// is dropped, so the array keeps the length it was allocated with.
Ref<rt::Array<Ref<Camera>>> Camera::get_allCameras()
{
    Ref<rt::Array<Ref<Camera>>> cameras = rt::NewArray<Ref<Camera>>(get_allCamerasCount());
    GetAllCameras(cameras);
    return cameras;
}

// Packs the single argument in the slot form the delegate code takes; the number of slots must
// match the one parameter type that Bind declares.
void CameraCallback::Invoke(Ref<Camera> camera)
{
    // The slot holds the object pointer itself, not the address of the reference. It is cast to
    // System::Object before becoming void*, so the receiver can read it as that base type.
    void* slots[1] = {static_cast<System::Object*>(camera.Get())};
    Delegates::Invoke(this, slots);
}

// Static storage for the handlers, one field per moment rather than per camera; the camera
// concerned is passed as the argument.
Ref<CameraCallback> Camera::onPreCull;
Ref<CameraCallback> Camera::onPreRender;
Ref<CameraCallback> Camera::onPostRender;

// Reads the field once into a local, so the null test and the call use the same delegate even if a
// handler replaces the field while running. With no handlers set, nothing happens. The other two
// Fire methods work alike.
void Camera::FireOnPreCull(Ref<Camera> camera)
{
    Ref<CameraCallback> handlers = onPreCull;
    if (handlers.Get() != nullptr)
        handlers->Invoke(camera);
}

void Camera::FireOnPreRender(Ref<Camera> camera)
{
    Ref<CameraCallback> handlers = onPreRender;
    if (handlers.Get() != nullptr)
        handlers->Invoke(camera);
}

void Camera::FireOnPostRender(Ref<Camera> camera)
{
    Ref<CameraCallback> handlers = onPostRender;
    if (handlers.Get() != nullptr)
        handlers->Invoke(camera);
}
}  // namespace ZeruzEngine

ZERUZ_REGISTER(ZeruzEngine::CameraCallback)
ZERUZ_REGISTER(ZeruzEngine::Camera)
