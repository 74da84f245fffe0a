// Mouse messages to the game objects under the mouse.  Once per frame the
// engine asks which game object lies under the mouse through every camera,
// in three independent slots (legacy GUI elements, 3D physics, 2D physics),
// and each slot's objects get the pressed, dragged, released, entered, over
// and exited messages by name.  Main thread, inside the player loop.
//
// The camera queries, the GUI-layer hit test, the physics raycasts and the
// message send belong to the camera, physics and game-object code; they
// reach the dispatch through MouseEventWorld, which that code installs.
// Without one installed there are no cameras, so nothing is ever hit.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Geometry.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Rect.h"

namespace ZeruzEngine
{
// Cameras are engine objects whose managed class the camera code declares.
typedef Object CameraRef;

class MouseEventWorld
{
public:
    virtual ~MouseEventWorld() = default;
    // Every camera, in the order of the search.
    virtual int32_t GetAllCamerasCount() = 0;
    virtual void GetAllCameras(rt::Array<Ref<CameraRef>>* cameras) = 0;
    virtual bool HasTargetTexture(CameraRef* camera) = 0;
    virtual int32_t GetTargetDisplay(CameraRef* camera) = 0;
    virtual Rect GetPixelRect(CameraRef* camera) = 0;
    // The camera's GUI layer: false without one; with one, *element is the
    // hit element's game object or null.
    virtual bool HitTestGUILayer(CameraRef* camera, Vector3 position, Ref<GameObject>* element) = 0;
    virtual int32_t GetEventMask(CameraRef* camera) = 0;
    virtual int32_t GetCullingMask(CameraRef* camera) = 0;
    virtual int32_t GetClearFlags(CameraRef* camera) = 0;
    virtual float GetNearClipPlane(CameraRef* camera) = 0;
    virtual float GetFarClipPlane(CameraRef* camera) = 0;
    // The ray through a screen point (mono eye).
    virtual Ray ScreenPointToRay(CameraRef* camera, Vector3 position) = 0;
    virtual Ref<GameObject> RaycastTry(CameraRef* camera, Ray ray, float distance, int32_t layerMask) = 0;
    virtual Ref<GameObject> RaycastTry2D(CameraRef* camera, Ray ray, float distance, int32_t layerMask) = 0;
    // The target's message to its scripts; no receiver required.
    virtual void SendMessage(GameObject* target, const char* methodName) = 0;
};

struct SendMouseEvents : System::Object
{
    enum
    {
        kGUISlot = 0,
        kPhysicsSlot = 1,
        kPhysics2DSlot = 2,
        kSlotCount = 3,
    };

    // What lies under the mouse for one slot; the all-null record is "no hit".
    struct HitInfo
    {
        Ref<GameObject> target;
        Ref<CameraRef> camera;

        // Both exist as engine objects (not null and not destroyed).
        bool IsValid() const { return target && camera; }
        static bool Same(const HitInfo& a, const HitInfo& b);
        void SendMessage(const char* name) const;
    };

    // Engine-called from the immediate-mode GUI's event processing: the
    // next dispatch skips the camera search.
    static void SetMouseMoved();
    // Engine-called once per frame; a non-zero skip flag leaves out the
    // cameras that render into a texture.
    static void DoSendMouseEvents(int32_t skipRTCameras);
    static void SendEvents(int32_t slot, const HitInfo& hit);

    // The camera, physics and message side (not owned); null for none.
    static void SetWorld(MouseEventWorld* world);
    static MouseEventWorld* GetWorld();
    // The class initialiser's state: no hits, the flag clear, no cameras.
    static void ResetClassState();

    static bool s_MouseUsed;
    static HitInfo m_LastHit[kSlotCount];
    static HitInfo m_MouseDownHit[kSlotCount];
    static HitInfo m_CurrentHit[kSlotCount];
    static Ref<rt::Array<Ref<CameraRef>>> m_Cameras;

    ZERUZ_CLASS(SendMouseEvents, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine", "SendMouseEvents")
    {
        b.Method<&SendMouseEvents::SetMouseMoved>("SetMouseMoved").Method<&SendMouseEvents::DoSendMouseEvents>("DoSendMouseEvents");
    }
};
}  // namespace ZeruzEngine
