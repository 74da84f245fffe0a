// The world the mouse-event dispatch searches: the engine's cameras with
// their rectangles, masks and rays, each camera's GUI layer, the physics
// raycasts of the cameras, and script messages to the objects hit.  The
// camera code installs it once, while the engine starts.
#include "Runtime/Misc/StaticInitializer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/SendMouseEvents.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/GUILayer.h"

namespace ZeruzEngine
{
namespace
{
// The cast is unchecked and relies on the pointer being a real Camera, which is what the engine
// writes into the dispatch's array.
Camera* CameraOfMouseWorld(CameraRef* camera)
{
    return static_cast<Camera*>(camera);
}

// Adapter between the dispatch's interface and Camera. It keeps no data, so each query asks the
// camera afresh and one shared instance is enough.
class CameraMouseEventWorld final : public MouseEventWorld
{
public:
    int32_t GetAllCamerasCount() override { return Camera::get_allCamerasCount(); }
    // The array must be at least as long as GetAllCamerasCount reports, or the call raises before
    // anything is written. The number written is not passed back to the dispatch.
    void GetAllCameras(rt::Array<Ref<CameraRef>>* cameras) override
    {
        // The dispatch's array holds engine objects; every element the
        // engine writes is a camera.
        Camera::GetAllCameras(reinterpret_cast<rt::Array<Ref<Camera>>*>(cameras));
    }
    bool HasTargetTexture(CameraRef* camera) override { return static_cast<bool>(CameraOfMouseWorld(camera)->get_targetTexture()); }
    int32_t GetTargetDisplay(CameraRef* camera) override { return CameraOfMouseWorld(camera)->get_targetDisplay(); }
    Rect GetPixelRect(CameraRef* camera) override { return CameraOfMouseWorld(camera)->get_pixelRect(); }
    // Has three outcomes: false without a GUI layer, leaving *element untouched; true with an
    // empty element when the layer was tested but nothing was hit; true with the hit element's
    // game object. Callers should read *element only after true.
    bool HitTestGUILayer(CameraRef* camera, Vector3 position, Ref<GameObject>* element) override
    {
        Ref<GUILayer> layer = CameraOfMouseWorld(camera)->GetComponent<GUILayer>();
        if (!layer)
            return false;
        Ref<GUIElement> hit = layer->HitTest(position);
        *element = hit ? hit->get_gameObject() : Ref<GameObject>();
        return true;
    }
    int32_t GetEventMask(CameraRef* camera) override { return CameraOfMouseWorld(camera)->get_eventMask(); }
    int32_t GetCullingMask(CameraRef* camera) override { return CameraOfMouseWorld(camera)->get_cullingMask(); }
    int32_t GetClearFlags(CameraRef* camera) override { return CameraOfMouseWorld(camera)->get_clearFlags(); }
    float GetNearClipPlane(CameraRef* camera) override { return CameraOfMouseWorld(camera)->get_nearClipPlane(); }
    float GetFarClipPlane(CameraRef* camera) override { return CameraOfMouseWorld(camera)->get_farClipPlane(); }
    // Mouse rays use the mono eye; the position's z is dropped on the way.
    Ray ScreenPointToRay(CameraRef* camera, Vector3 position) override
    {
        return CameraOfMouseWorld(camera)->ScreenPointToRay(position, Camera::Mono);
    }
    Ref<GameObject> RaycastTry(CameraRef* camera, Ray ray, float distance, int32_t layerMask) override
    {
        return CameraOfMouseWorld(camera)->RaycastTry(ray, distance, layerMask);
    }
    Ref<GameObject> RaycastTry2D(CameraRef* camera, Ray ray, float distance, int32_t layerMask) override
    {
        return CameraOfMouseWorld(camera)->RaycastTry2D(ray, distance, layerMask);
    }
    // Builds a script string from the C name and sends no argument. DontRequireReceiver lets
    // objects without such a method be messaged without an error.
    void SendMessage(GameObject* target, const char* methodName) override
    {
        target->SendMessage(rt::NewString(methodName), nullptr, SendMessageOptions::DontRequireReceiver);
    }
};

// Must outlive its installation, since the dispatch keeps only its address; static storage
// provides that.
CameraMouseEventWorld g_CameraMouseEventWorld;

void InstallCameraMouseEventWorld(void*)
{
    SendMouseEvents::SetWorld(&g_CameraMouseEventWorld);
}

// Clears the dispatch's world only while it is still this one, so a world installed later by other
// code is left in place.
void RemoveCameraMouseEventWorld(void*)
{
    if (SendMouseEvents::GetWorld() == &g_CameraMouseEventWorld)
        SendMouseEvents::SetWorld(nullptr);
}
}  // namespace
}  // namespace ZeruzEngine

// Pairs the install function with its removal.
ZERUZ_STATIC_INITIALIZER(s_CameraMouseEventWorld, &ZeruzEngine::InstallCameraMouseEventWorld, &ZeruzEngine::RemoveCameraMouseEventWorld, 0,
                         nullptr);
