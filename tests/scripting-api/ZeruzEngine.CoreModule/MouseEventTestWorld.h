// A scripted camera-and-physics side for the mouse-event dispatch: it
// answers the camera queries, hit tests and raycasts from a table of
// cameras and records the messages and raycasts it is asked for.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "scripting-api/ZeruzEngine.CoreModule/Application/SendMouseEvents.h"

namespace mouseeventtest
{
using ZeruzEngine::CameraRef;
using ZeruzEngine::MouseEventWorld;
using ZeruzEngine::Ray;
using ZeruzEngine::Rect;
using ZeruzEngine::Vector3;
using rt::Ref;

// Gives a managed object that passes as alive without any engine behind it. A test destroys it by
// setting m_CachedPtr to null. The pointer leads back to the object itself and not to native data,
// so it must not be read as a native object.
template<class T>
Ref<T> MakeLive()
{
    // Allocated without the managed constructor, which would ask the engine
    // for a native object; any non-zero address marks the object alive.
    T* o = reinterpret_cast<T*>(RuntimeObjectNew(rt::ClassOf<T>()));
    o->m_CachedPtr = o;
    return o;
}

// One camera's answers. The defaults describe a camera that draws to the screen, accepts all
// layers and hits nothing, so a test sets only what it is about.
struct ScriptedCamera
{
    Ref<CameraRef> camera;
    bool rendersToTexture = false;
    int32_t targetDisplay = 0;
    Rect pixelRect = Rect(0, 0, 800, 600);
    bool hasGUILayer = false;
    Ref<ZeruzEngine::GameObject> guiHit;
    int32_t eventMask = -1;
    int32_t cullingMask = -1;
    // With 1, a raycast that hits nothing clears what an earlier camera found.
    int32_t clearFlags = 1;
    float nearClip = 0.5f;
    // Less the near plane this leaves a depth of 100, which keeps the expected ray distances easy
    // to work out.
    float farClip = 100.5f;
    Vector3 rayDirection = Vector3(0, 0, 1);
    Ref<ZeruzEngine::GameObject> hit3D;
    Ref<ZeruzEngine::GameObject> hit2D;
};

struct Raycast
{
    std::string kind;
    float distance;
    int32_t mask;
};

// The test owns this object and must keep it alive while it is set as the dispatch's world.
// Scripted answers may be changed between frames; the records grow until the test clears them.
class ScriptedWorld : public MouseEventWorld
{
public:
    std::vector<ScriptedCamera> cameras;
    // Plain pointers used only for comparison. The objects are kept alive by references elsewhere.
    std::vector<std::pair<ZeruzEngine::GameObject*, std::string>> names;
    std::vector<std::string> messages;
    std::vector<Raycast> raycasts;
    int cameraListFills = 0;

    // An object without an entry becomes "?", which then shows up as a mismatch in the expected
    // messages.
    std::string NameOf(ZeruzEngine::GameObject* go) const
    {
        for (const auto& n : names)
            if (n.first == go)
                return n.second;
        return "?";
    }
    // An unknown camera fails the test but lets it run on with the first camera's answers, so the
    // list must not be empty. The returned reference ends with the next change to the size of the
    // list.
    ScriptedCamera& Of(CameraRef* camera)
    {
        for (ScriptedCamera& c : cameras)
            if (c.camera.Get() == camera)
                return c;
        ADD_FAILURE() << "unknown camera";
        return cameras.front();
    }

    int32_t GetAllCamerasCount() override { return static_cast<int32_t>(cameras.size()); }
    // Writes no further than the array given, even if more cameras are scripted, and counts the
    // calls so that a test can see how often the list is fetched.
    void GetAllCameras(rt::Array<Ref<CameraRef>>* out) override
    {
        ++cameraListFills;
        for (size_t i = 0; i < cameras.size() && static_cast<int32_t>(i) < out->get_Length(); ++i)
            out->data()[i] = cameras[i].camera;
    }
    bool HasTargetTexture(CameraRef* c) override { return Of(c).rendersToTexture; }
    int32_t GetTargetDisplay(CameraRef* c) override { return Of(c).targetDisplay; }
    Rect GetPixelRect(CameraRef* c) override { return Of(c).pixelRect; }
    // The element is written even when the answer is false, so a caller must go by the return
    // value.
    bool HitTestGUILayer(CameraRef* c, Vector3, Ref<ZeruzEngine::GameObject>* element) override
    {
        *element = Of(c).guiHit;
        return Of(c).hasGUILayer;
    }
    int32_t GetEventMask(CameraRef* c) override { return Of(c).eventMask; }
    int32_t GetCullingMask(CameraRef* c) override { return Of(c).cullingMask; }
    int32_t GetClearFlags(CameraRef* c) override { return Of(c).clearFlags; }
    float GetNearClipPlane(CameraRef* c) override { return Of(c).nearClip; }
    float GetFarClipPlane(CameraRef* c) override { return Of(c).farClip; }
    // The screen point serves as the origin unchanged, and the direction comes from the table
    // without being normalized, so a test controls the ray's depth directly.
    Ray ScreenPointToRay(CameraRef* c, Vector3 p) override
    {
        Ray r;
        r.m_Origin = p;
        r.m_Direction = Of(c).rayDirection;
        return r;
    }
    // The scripted hit comes back whatever the ray, distance and mask are. Their effect can be
    // seen only in the recorded entry.
    Ref<ZeruzEngine::GameObject> RaycastTry(CameraRef* c, Ray, float distance, int32_t mask) override
    {
        raycasts.push_back({"3D", distance, mask});
        return Of(c).hit3D;
    }
    Ref<ZeruzEngine::GameObject> RaycastTry2D(CameraRef* c, Ray, float distance, int32_t mask) override
    {
        raycasts.push_back({"2D", distance, mask});
        return Of(c).hit2D;
    }
    // Stored as the object's name and the message, such as "A:OnMouseDown", in the order sent, so
    // a test can check the order as well.
    void SendMessage(ZeruzEngine::GameObject* target, const char* name) override { messages.push_back(NameOf(target) + ":" + name); }
};

}  // namespace mouseeventtest
