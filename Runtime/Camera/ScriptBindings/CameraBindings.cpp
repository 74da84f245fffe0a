// The cameras' internal calls: each checks the managed camera (a null or
// destroyed camera raises an empty NullReferenceException), converts its
// arguments and calls the camera or the render manager.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Export/BindingFrame.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Interfaces/IRaycast.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingAPI.h"

namespace
{
// Three packed floats passed by pointer between managed and native code. As with the other structs
// here, field order and size are the contract with the managed caller, so adding, reordering or
// widening a field would shift whatever is read or written after it.
struct ManagedCameraVector3
{
    float x, y, z;
};
struct ManagedCameraVector2
{
    float x, y;
};
// Six floats in a row, origin first and then direction. Functions that fill it write a unit
// direction where they can; functions that read it normalize the direction themselves.
struct ManagedCameraRay
{
    ManagedCameraVector3 origin, direction;
};
struct ManagedCameraRect
{
    float x, y, width, height;
};
struct ManagedCameraColor
{
    float r, g, b, a;
};
// Sixteen floats in the index order of Matrix4x4f's operator[], with no row or column convention
// of its own.
struct ManagedCameraMatrix
{
    float m[16];
};

// Formats a message and logs it against the object with the given instance ID. The attribute makes
// the compiler check the arguments from the fourth parameter on against the format in the third.
__attribute__((format(printf, 3, 4))) void CameraBindingError(int32_t context, int mode, const char* format, ...)
{
    // vsnprintf cuts longer text to 511 characters and still terminates it, so a long camera name
    // shortens the message rather than overrunning the buffer.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // The file and line logged are those of this helper, so messages from different callers share
    // one location and differ only in text, mode and context.
    DebugStringToFile(text, 0, __FILE__, __LINE__, mode, context);
}

// The pointer is dereferenced directly, so callers must pass a real vector. The bindings below do
// this only after the camera itself has been checked.
Vector3f CameraBindingVector(const ManagedCameraVector3* v)
{
    return Vector3f(v->x, v->y, v->z);
}

ManagedCameraVector3 CameraBindingManagedVector(const Vector3f& v)
{
    return ManagedCameraVector3{v.x, v.y, v.z};
}

// The unrounded pixel rectangle of the current target.
ManagedCameraRect CameraBindingPixelRect(const Camera& camera)
{
    // The four floats come back as x, y, width, height, the order in which ManagedCameraRect is
    // filled.
    float r[4];
    camera.GetScreenViewportRect(r);
    return ManagedCameraRect{r[0], r[1], r[2], r[3]};
}

// A pixel the camera cannot cast a ray through (no pixels, or a camera not
// fit to render) is logged.
bool CameraBindingRayPointUsable(const Camera& camera, float x, float y)
{
    // Order is x, y, width, height, so entries 2 and 3 are the size tested below.
    int px[4];
    camera.ComputeViewportPixels(px);
    // Only the camera's state decides. The point is not compared with the rectangle, so a position
    // outside it still passes as long as the camera has pixels and is valid to render.
    if (px[2] > 0 && px[3] > 0 && camera.IsValidToRender())
        return true;
    CameraBindingError(camera.GetInstanceID(), kError, "Screen position out of view frustum (screen pos %f, %f) (Camera rect %d %d %d %d)",
        x, y, px[0], px[1], px[2], px[3]);
    return false;
}

// Defines a getter binding. Expr may use the local name camera and is evaluated only when
// BindingSelf has found one; otherwise Default is returned alongside the raised exception. Casting
// both branches to Type lets Expr yield a related type, such as an unsigned mask returned as
// int32_t.
#define CAMERA_GETTER(Name, Type, Default, Expr)                                          \
    Type Camera_##Name(ScriptingObjectPtr self)                                           \
    {                                                                                     \
        return BindingCall([&](ScriptingExceptionPtr* exception) -> Type {                \
            Camera* camera = BindingSelf<Camera>(self, exception);                        \
            return camera != nullptr ? static_cast<Type>(Expr) : static_cast<Type>(Default); \
        });                                                                               \
    }
// Defines a setter binding. Stmt may use both camera and value, and it is skipped when the camera
// check fails, so a bad self changes nothing.
#define CAMERA_SETTER(Name, Type, Stmt)                       \
    void Camera_##Name(ScriptingObjectPtr self, Type value)   \
    {                                                         \
        BindingCall([&](ScriptingExceptionPtr* exception) {   \
            if (Camera* camera = BindingSelf<Camera>(self, exception)) \
                Stmt;                                         \
        });                                                   \
    }

// Simple properties. Booleans cross as int32_t: any nonzero value counts as true on the way in,
// and BindingBoolResult shapes the way out. Masks are cast to uint32_t with all 32 bits kept, so
// -1 from managed code becomes 0xFFFFFFFF, every bit set. The target display reads as 0 for every
// camera. The two macros are undefined after the list because their names matter only here.
CAMERA_GETTER(get_nearClipPlane, float, 0.0f, camera->GetNear())
CAMERA_SETTER(set_nearClipPlane, float, camera->SetNear(value))
CAMERA_GETTER(get_farClipPlane, float, 0.0f, camera->GetFar())
CAMERA_SETTER(set_farClipPlane, float, camera->SetFar(value))
CAMERA_GETTER(get_fieldOfView, float, 0.0f, camera->GetFieldOfView())
CAMERA_SETTER(set_fieldOfView, float, camera->SetFieldOfView(value))
CAMERA_SETTER(set_renderingPath, int32_t, camera->SetRenderingPath(value))
CAMERA_GETTER(get_allowHDR, int32_t, 0, BindingBoolResult(camera->GetHDR()))
CAMERA_SETTER(set_allowHDR, int32_t, camera->SetHDR(value != 0))
CAMERA_GETTER(get_allowMSAA, int32_t, 0, BindingBoolResult(camera->GetAllowMSAA()))
CAMERA_SETTER(set_allowMSAA, int32_t, camera->SetAllowMSAA(value != 0))
CAMERA_GETTER(get_orthographicSize, float, 0.0f, camera->GetOrthographicSize())
CAMERA_SETTER(set_orthographicSize, float, camera->SetOrthographicSize(value))
CAMERA_SETTER(set_orthographic, int32_t, camera->SetOrthographic(value != 0))
CAMERA_GETTER(get_depth, float, 0.0f, camera->GetDepth())
CAMERA_SETTER(set_depth, float, camera->SetDepth(value))
CAMERA_GETTER(get_cullingMask, int32_t, 0, camera->GetCullingMask())
CAMERA_SETTER(set_cullingMask, int32_t, camera->SetCullingMask(static_cast<uint32_t>(value)))
CAMERA_GETTER(get_eventMask, int32_t, 0, camera->GetEventMask())
CAMERA_SETTER(set_eventMask, int32_t, camera->SetEventMask(static_cast<uint32_t>(value)))
CAMERA_SETTER(set_useOcclusionCulling, int32_t, camera->SetOcclusionCulling(value != 0))
CAMERA_GETTER(get_clearFlags, int32_t, 0, camera->GetClearFlags())
CAMERA_SETTER(set_clearFlags, int32_t, camera->SetClearFlags(static_cast<uint32_t>(value)))
CAMERA_GETTER(get_depthTextureMode, int32_t, 0, camera->GetDepthTextureMode())
CAMERA_SETTER(set_depthTextureMode, int32_t, camera->SetDepthTextureMode(value))
CAMERA_GETTER(get_targetDisplay, int32_t, 0, 0)
CAMERA_GETTER(get_pixelWidth, int32_t, 0, camera->GetPixelWidth())
CAMERA_GETTER(get_pixelHeight, int32_t, 0, camera->GetPixelHeight())
CAMERA_GETTER(get_targetTexture, ScriptingObjectPtr, nullptr, BindingObjectResult(camera->GetTargetTexture()))
#undef CAMERA_GETTER
#undef CAMERA_SETTER

void Camera_set_targetTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    // The texture is resolved without the exception slot, so only the camera check reports through
    // it. A null texture is therefore no error at this point: the null pointer is handed on to the
    // camera.
    BindingCall([&](ScriptingExceptionPtr* exception) {
        RenderTexture* native = BindingOptionalObject<RenderTexture>(texture);
        if (Camera* camera = BindingSelf<Camera>(self, exception))
            camera->SetTargetTexture(native);
    });
}

// The result is written only when the camera check succeeds; on failure the caller's color keeps
// its old content and the exception tells the story.
void Camera_get_backgroundColor_Injected(ScriptingObjectPtr self, ManagedCameraColor* result)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (Camera* camera = BindingSelf<Camera>(self, exception))
        {
            // Copied field by field, so the native color type and the managed layout need not
            // match in memory.
            const GfxColor c = camera->GetBackgroundColor();
            *result = ManagedCameraColor{c.r, c.g, c.b, c.a};
        }
    });
}

void Camera_set_backgroundColor_Injected(ScriptingObjectPtr self, const ManagedCameraColor* value)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (Camera* camera = BindingSelf<Camera>(self, exception))
            camera->SetBackgroundColor(GfxColor(value->r, value->g, value->b, value->a));
    });
}

// Takes a rectangle already normalized to the target, unlike set_pixelRect, which divides by the
// target size first. Nothing is clamped here; the values reach the camera as given.
void Camera_set_rect_Injected(ScriptingObjectPtr self, const ManagedCameraRect* value)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (Camera* camera = BindingSelf<Camera>(self, exception))
        {
            CameraRectField rect;
            rect.x = value->x;
            rect.y = value->y;
            rect.width = value->width;
            rect.height = value->height;
            camera->SetNormalizedViewportRect(rect);
        }
    });
}

// Reads the rectangle in pixels of the current target. It is the unrounded one, so the values may
// be fractional, whereas get_pixelWidth and get_pixelHeight return integers.
void Camera_get_pixelRect_Injected(ScriptingObjectPtr self, ManagedCameraRect* result)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (Camera* camera = BindingSelf<Camera>(self, exception))
            *result = CameraBindingPixelRect(*camera);
    });
}

// Turns a pixel rectangle into the normalized one the camera stores. With a target of 800 by 600
// at (0, 0), the pixels (200, 150, 400, 300) become (0.25, 0.25, 0.5, 0.5).
void Camera_set_pixelRect_Injected(ScriptingObjectPtr self, const ManagedCameraRect* value)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        Camera* camera = BindingSelf<Camera>(self, exception);
        if (camera == nullptr)
            return;
        // Relative to the current target; a target of no size gives a zero
        // rectangle.
        const RectInt size = camera->GetTargetSize();
        // Zeroed up front so that the rectangle is fully defined even when the division below is
        // skipped.
        CameraRectField rect;
        rect.x = rect.y = rect.width = rect.height = 0.0f;
        // Both dimensions must be nonzero before either axis is computed; a target with only one
        // empty side also gives the all-zero rectangle.
        if (size.width != 0 && size.height != 0)
        {
            // The offset of the target is removed before scaling, while width and height need
            // scaling only. The managed values are floats, so the quotient keeps its fraction.
            rect.x = (value->x - size.x) / size.width;
            rect.y = (value->y - size.y) / size.height;
            rect.width = value->width / size.width;
            rect.height = value->height / size.height;
        }
        // Reached in the empty-target case too, so the call then replaces the previous rectangle
        // with zeros instead of leaving it alone.
        camera->SetNormalizedViewportRect(rect);
    });
}

// Copies the elements index for index without transposing, so the managed matrix must use the same
// element order as Matrix4x4f.
void CameraBindingMatrixResult(const Matrix4x4f& m, ManagedCameraMatrix* result)
{
    for (int i = 0; i < 16; ++i)
        result->m[i] = m[i];
}

void Camera_get_worldToCameraMatrix_Injected(ScriptingObjectPtr self, ManagedCameraMatrix* result)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (Camera* camera = BindingSelf<Camera>(self, exception))
            CameraBindingMatrixResult(camera->GetWorldToCameraMatrix(), result);
    });
}

void Camera_get_projectionMatrix_Injected(ScriptingObjectPtr self, ManagedCameraMatrix* result)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (Camera* camera = BindingSelf<Camera>(self, exception))
            CameraBindingMatrixResult(camera->GetProjectionMatrix(), result);
    });
}

// The unnamed integer is part of the managed signature but is not read, here and in the other
// conversions that carry it.
void Camera_WorldToScreenPoint_Injected(ScriptingObjectPtr self, const ManagedCameraVector3* position, int32_t, ManagedCameraVector3* result)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (Camera* camera = BindingSelf<Camera>(self, exception))
            *result = CameraBindingManagedVector(camera->WorldToScreenPoint(CameraBindingVector(position)));
    });
}

void Camera_WorldToViewportPoint_Injected(ScriptingObjectPtr self, const ManagedCameraVector3* position, int32_t,
    ManagedCameraVector3* result)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        Camera* camera = BindingSelf<Camera>(self, exception);
        if (camera == nullptr)
            return;
        // Goes through screen space first, then divides by the pixel rectangle. With a rectangle
        // of (100, 50, 400, 200), the screen point (300, 150, 7) gives (0.5, 0.5, 7): z is passed
        // through unscaled. An axis whose size is zero yields 0 instead of a division by zero.
        const Vector3f screen = camera->WorldToScreenPoint(CameraBindingVector(position));
        const ManagedCameraRect r = CameraBindingPixelRect(*camera);
        *result = ManagedCameraVector3{r.width != 0.0f ? (screen.x - r.x) / r.width : 0.0f,
            r.height != 0.0f ? (screen.y - r.y) / r.height : 0.0f, screen.z};
    });
}

// The camera itself logs a screen point outside its frustum and gives zero.
void Camera_ScreenToWorldPoint_Injected(ScriptingObjectPtr self, const ManagedCameraVector3* position, int32_t, ManagedCameraVector3* result)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (Camera* camera = BindingSelf<Camera>(self, exception))
            *result = CameraBindingManagedVector(camera->ScreenToWorldPoint(CameraBindingVector(position)));
    });
}

// The reverse of WorldToViewportPoint: scales the viewport position up to pixels, then lets the
// camera unproject it.
void Camera_ViewportToWorldPoint_Injected(ScriptingObjectPtr self, const ManagedCameraVector3* position, int32_t,
    ManagedCameraVector3* result)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        Camera* camera = BindingSelf<Camera>(self, exception);
        if (camera == nullptr)
            return;
        const ManagedCameraRect r = CameraBindingPixelRect(*camera);
        // With a rectangle of (100, 50, 400, 200), the viewport point (0.25, 0.5) lands on pixel
        // (200, 150). Since this multiplies, no zero check is needed: an empty axis just collapses
        // to the rectangle's edge. z stays the depth that ScreenToWorldPoint expects.
        const Vector3f screen(r.x + position->x * r.width, r.y + position->y * r.height, position->z);
        *result = CameraBindingManagedVector(camera->ScreenToWorldPoint(screen));
    });
}

// Without a stereo device every eye converts as the mono camera does.
void Camera_ViewportToCameraPoint_Injected(ScriptingObjectPtr self, const ManagedCameraVector3* position, int32_t,
    ManagedCameraVector3* result)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (Camera* camera = BindingSelf<Camera>(self, exception))
            *result = CameraBindingManagedVector(camera->ViewportToCameraPoint(CameraBindingVector(position)));
    });
}

// Pure rectangle arithmetic that needs the camera only for its pixel rectangle, not for its
// matrices. With (0, 0, 800, 600), the point (200, 450) gives (0.25, 0.75), and z is kept.
void Camera_ScreenToViewportPoint_Injected(ScriptingObjectPtr self, const ManagedCameraVector3* position, ManagedCameraVector3* result)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        Camera* camera = BindingSelf<Camera>(self, exception);
        if (camera == nullptr)
            return;
        const ManagedCameraRect r = CameraBindingPixelRect(*camera);
        *result = ManagedCameraVector3{r.width != 0.0f ? (position->x - r.x) / r.width : 0.0f,
            r.height != 0.0f ? (position->y - r.y) / r.height : 0.0f, position->z};
    });
}

// Builds a world-space ray that starts on the near plane under the given pixel. Any live camera
// gets a filled result: a forward ray from the world origin is stored first and replaced only once
// the real one has been computed.
void Camera_ScreenPointToRay_Injected(ScriptingObjectPtr self, const ManagedCameraVector2* position, int32_t, ManagedCameraRay* result)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        Camera* camera = BindingSelf<Camera>(self, exception);
        if (camera == nullptr)
            return;
        *result = ManagedCameraRay{{0, 0, 0}, {0, 0, 1}};
        // The failure is already logged by the helper, so this just leaves the default ray in
        // place and raises no exception.
        if (!CameraBindingRayPointUsable(*camera, position->x, position->y))
            return;
        // Two points on the line through the pixel: on the near plane and
        // one unit beyond; this holds for perspective and orthographic alike.
        const Vector3f nearPoint = camera->ScreenToWorldPoint(Vector3f(position->x, position->y, camera->GetNear()));
        // Uses the same pixel one unit deeper, so a near plane of 0.3 samples depths 0.3 and 1.3.
        // Measuring from the near plane, not from the camera position, is what makes this work for
        // orthographic cameras, whose rays are parallel.
        const Vector3f farPoint = camera->ScreenToWorldPoint(Vector3f(position->x, position->y, camera->GetNear() + 1.0f));
        Vector3f d(farPoint.x - nearPoint.x, farPoint.y - nearPoint.y, farPoint.z - nearPoint.z);
        // Away from the view axis of a perspective camera, the two points lie more than one unit
        // apart. A difference of (0.75, 0, 1) has length 1.25 and normalizes to (0.6, 0, 0.8).
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // Guards the division when both points come out nearly equal, as they do if the camera
        // answers zero for each. The direction then stays the tiny, unnormalized difference.
        if (length > 1e-5f)
            d = Vector3f(d.x / length, d.y / length, d.z / length);
        *result = ManagedCameraRay{CameraBindingManagedVector(nearPoint), CameraBindingManagedVector(d)};
    });
}

// Mouse-event casts: the game object of the collider the ray hits first, on
// the layers the camera both draws and sends events to (never the layer of
// value 4); the layer-mask argument is not read.  The 3D cast goes through
// the physics module's raycast service; no 2D physics module exists, so the
// 2D cast finds nothing.
ScriptingObjectPtr CameraBindingRaycast(ScriptingObjectPtr self, const ManagedCameraRay* ray, float distance, bool twoD)
{
    // Shared by the 3D and 2D entry points. Each way of finding nothing returns null without an
    // exception; only the camera check raises one.
    return BindingCall([&](ScriptingExceptionPtr* exception) -> ScriptingObjectPtr {
        Camera* camera = BindingSelf<Camera>(self, exception);
        // Zero, negative and vanishingly small distances end here, before the physics service is
        // asked.
        if (camera == nullptr || distance < 1.1920929e-7f)
            return nullptr;
        const ManagedCameraVector3& d = ray->direction;
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // Tested before the division below, so a ray without a usable direction hits nothing
        // instead of producing infinities or NaN.
        if (length <= 1e-5f)
            return nullptr;
        // The service is reached through an interface pointer that may be null; mouse casts then
        // find nothing instead of failing.
        const IRaycast* raycast = GetRaycastInterface();
        GameObject* go = camera->GetGameObjectPtr();
        // The 2D cast stops here, after the camera check, so a null or destroyed camera still
        // raises for it just as it does for the 3D cast.
        if (twoD || raycast == nullptr || go == nullptr)
            return nullptr;
        // The caller's direction may have any length, so it is scaled to unit length first: (0, 3,
        // 4) becomes (0, 0.6, 0.8).
        const QueryRay query{CameraBindingVector(&ray->origin), Vector3f(d.x / length, d.y / length, d.z / length)};
        // A layer must be set in both masks to count, and the bit of value 4 is then removed. A
        // culling mask of 0xFF and an event mask of 0x0F leave 0x0B.
        const int32_t mask = static_cast<int32_t>(camera->GetCullingMask() & camera->GetEventMask() & ~4u);
        RaycastHit hit;
        // The cast runs in the physics scene found for the camera's own game object, which is why
        // a camera without one was turned away above.
        if (!raycast->Raycast(GetPhysicsSceneHandleOf(*go), query, mask, 0, hit, distance))
            return nullptr;
        // The hit names its collider by instance ID, so it must be looked up again. dynamic_cast
        // turns both a null pointer and an object that is not a component into null, which the
        // next line reports as no hit.
        Zeruz::Component* collider = dynamic_cast<Zeruz::Component*>(Object::IDToPointer(hit.collider));
        return collider != nullptr ? BindingObjectResult(collider->GetGameObjectPtr()) : nullptr;
    });
}

ScriptingObjectPtr Camera_RaycastTry_Injected(ScriptingObjectPtr self, const ManagedCameraRay* ray, float distance, int32_t)
{
    return CameraBindingRaycast(self, ray, distance, false);
}

ScriptingObjectPtr Camera_RaycastTry2D_Injected(ScriptingObjectPtr self, const ManagedCameraRay* ray, float distance, int32_t)
{
    return CameraBindingRaycast(self, ray, distance, true);
}

// There is no self to check, so this skips BindingCall and has no exception to report.
ScriptingObjectPtr Camera_get_main()
{
    return BindingObjectResult(static_cast<Camera*>(FindMainCamera()));
}

// Gives managed code a size for the array it passes to GetAllCamerasImpl. The two are separate
// calls, so the second does not rely on the length matching.
int32_t Camera_GetAllCamerasCount()
{
    return GetRenderManager().GetAllCamerasCount();
}

// Fills the caller's array and returns how many slots hold cameras. With three cameras, an array
// of two receives two and returns 2; an array of five receives three, has its last two slots
// cleared and returns 3.
int32_t Camera_GetAllCamerasImpl(ScriptingArrayPtr cameras)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> int32_t {
        // A null array raises an exception naming the parameter "cam"; the 0 returned with it
        // carries no meaning of its own.
        if (!BindingRequiredReference(cameras, "cam", exception))
            return 0;
        std::vector<Camera*> found;
        // Gathered into a native vector first, so the managed array is written in one pass
        // whatever its length.
        GetRenderManager().GetAllCameras(found);
        const uintptr_t length = ScriptingArrayLength(cameras);
        // A short array takes what fits; the rest of a long one is cleared.
        uintptr_t written = 0;
        for (Camera* camera : found)
            if (written < length)
                ScriptingArraySetElement(cameras, written++, BindingObjectResult(camera));
        // Starts at the number written, so references left from an earlier use of the same array
        // do not linger behind the current cameras.
        for (uintptr_t i = written; i < length; ++i)
            ScriptingArraySetElement(cameras, i, nullptr);
        return static_cast<int32_t>(written);
    });
}

void Camera_CopyFrom(ScriptingObjectPtr self, ScriptingObjectPtr other)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        // Resolved without the exception slot, so a missing source does not raise here; the null
        // pointer goes on to Camera::CopyFrom.
        Camera* source = BindingOptionalObject<Camera>(other);
        if (Camera* camera = BindingSelf<Camera>(self, exception))
            camera->CopyFrom(source);
    });
}

// Renders the camera at once with a replacement shader chosen by tag, unless that camera is
// already in the middle of a render.
void Camera_RenderWithShader(ScriptingObjectPtr self, ScriptingObjectPtr shader, ScriptingStringPtr tag)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        // Owns the native text of the tag and must outlive the render below, which receives a
        // pointer obtained from it. Moving it into a narrower scope would leave that pointer
        // dangling.
        ScriptingStringArgument tagText(tag);
        Camera* camera = BindingSelf<Camera>(self, exception);
        if (camera == nullptr)
            return;
        // A camera event handler runs during a render and could call back into this for the same
        // camera. Such a nested call is logged and dropped, so the outer render's state is not
        // disturbed.
        if (camera->IsRendering())
        {
            CameraBindingError(camera->GetInstanceID(), kError,
                "Attempting to render from camera '%s' that is current being used for rendering. Create a copy of the camera "
                "(Camera.CopyFrom) if you wish to do this.",
                camera->GetName());
            return;
        }
        // A null shader is accepted and passed on as a null replacement.
        Shader* replacement = BindingOptionalObject<Shader>(shader);
        camera->StandaloneRender(Camera::kRenderFlagSetRenderTarget, replacement, tagText.ToCString());
    });
}
// The managed camera events run once the core classes are looked up (the
// scripting domain is up) and the core module has the event methods; an
// exception a handler throws is logged and the render goes on.
template<ScriptingMethodPtr CoreScriptingClasses::*Slot, ScriptingObjectPtr (*Fire)(ScriptingObjectPtr, ScriptingExceptionPtr*)>
void CameraBindingFireEvent(Camera& camera)
{
    // The order matters: the class table is read only after it is known to be built. Slot picks
    // the method entry for this event, and a null entry means that there is nothing to call.
    if (!IsCoreScriptingClassesBuilt() || GetCoreScriptingClasses().*Slot == nullptr)
        return;
    // A camera for which no managed object is obtained is skipped. No exception slot is passed to
    // Fire, so nothing comes back to the render code.
    if (ScriptingObjectPtr wrapper = BindingObjectResult(&camera))
        Fire(wrapper, nullptr);
}

// Its constructor registers the three event hooks while the static object below is initialized,
// before main in an ordinary program. Initialization order between source files is not fixed, so
// SetCameraScriptingHooks has to work that early.
struct CameraBindingEventInstaller
{
    CameraBindingEventInstaller()
    {
        CameraScriptingHooks hooks;
        // Each instantiation pairs a method slot with the proxy that fires it. Both must name the
        // same event, or the null check would guard a different method from the one invoked.
        hooks.preCull = &CameraBindingFireEvent<&CoreScriptingClasses::Camera_FireOnPreCull, &CameraProxy::FireOnPreCull>;
        hooks.preRender = &CameraBindingFireEvent<&CoreScriptingClasses::Camera_FireOnPreRender, &CameraProxy::FireOnPreRender>;
        hooks.postRender = &CameraBindingFireEvent<&CoreScriptingClasses::Camera_FireOnPostRender, &CameraProxy::FireOnPostRender>;
        SetCameraScriptingHooks(hooks);
    }
} s_CameraBindingEventInstaller;
}  // namespace

// Ties each managed method name to its function. The strings must match the managed declarations
// exactly, and the functions have internal linkage, so a new binding needs its line in this file.
// The _Injected names are those that pass structs by pointer.
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Camera::get_nearClipPlane", Camera_get_nearClipPlane)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Camera::set_nearClipPlane", Camera_set_nearClipPlane)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Camera::get_farClipPlane", Camera_get_farClipPlane)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Camera::set_farClipPlane", Camera_set_farClipPlane)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Camera::get_fieldOfView", Camera_get_fieldOfView)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Camera::set_fieldOfView", Camera_set_fieldOfView)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Camera::set_renderingPath", Camera_set_renderingPath)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Camera::get_allowHDR", Camera_get_allowHDR)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Camera::set_allowHDR", Camera_set_allowHDR)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Camera::get_allowMSAA", Camera_get_allowMSAA)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Camera::set_allowMSAA", Camera_set_allowMSAA)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Camera::get_orthographicSize", Camera_get_orthographicSize)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Camera::set_orthographicSize", Camera_set_orthographicSize)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Camera::set_orthographic", Camera_set_orthographic)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Camera::get_depth", Camera_get_depth)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Camera::set_depth", Camera_set_depth)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Camera::get_cullingMask", Camera_get_cullingMask)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Camera::set_cullingMask", Camera_set_cullingMask)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Camera::get_eventMask", Camera_get_eventMask)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Camera::set_eventMask", Camera_set_eventMask)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Camera::set_useOcclusionCulling", Camera_set_useOcclusionCulling)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Camera::get_clearFlags", Camera_get_clearFlags)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Camera::set_clearFlags", Camera_set_clearFlags)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Camera::get_depthTextureMode", Camera_get_depthTextureMode)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Camera::set_depthTextureMode", Camera_set_depthTextureMode)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Camera::get_targetDisplay", Camera_get_targetDisplay)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Camera::get_pixelWidth", Camera_get_pixelWidth)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Camera::get_pixelHeight", Camera_get_pixelHeight)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Camera::get_targetTexture", Camera_get_targetTexture)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Camera::set_targetTexture", Camera_set_targetTexture)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Camera::get_backgroundColor_Injected", Camera_get_backgroundColor_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Camera::set_backgroundColor_Injected", Camera_set_backgroundColor_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Camera::set_rect_Injected", Camera_set_rect_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Camera::get_pixelRect_Injected", Camera_get_pixelRect_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Camera::set_pixelRect_Injected", Camera_set_pixelRect_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Camera::get_worldToCameraMatrix_Injected", Camera_get_worldToCameraMatrix_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Camera::get_projectionMatrix_Injected", Camera_get_projectionMatrix_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Camera::WorldToScreenPoint_Injected", Camera_WorldToScreenPoint_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Camera::WorldToViewportPoint_Injected", Camera_WorldToViewportPoint_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Camera::ScreenToWorldPoint_Injected", Camera_ScreenToWorldPoint_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Camera::ViewportToWorldPoint_Injected", Camera_ViewportToWorldPoint_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Camera::ViewportToCameraPoint_Injected", Camera_ViewportToCameraPoint_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Camera::ScreenToViewportPoint_Injected", Camera_ScreenToViewportPoint_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Camera::ScreenPointToRay_Injected", Camera_ScreenPointToRay_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Camera::RaycastTry_Injected", Camera_RaycastTry_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Camera::RaycastTry2D_Injected", Camera_RaycastTry2D_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Camera::get_main", Camera_get_main)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Camera::GetAllCamerasCount", Camera_GetAllCamerasCount)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Camera::GetAllCamerasImpl", Camera_GetAllCamerasImpl)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Camera::CopyFrom", Camera_CopyFrom)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Camera::RenderWithShader", Camera_RenderWithShader)
