/*
 * Keeps a process-wide set of GUI element instance ids, draws the elements over a camera's image
 * and finds the one in front at a screen point. Adding and removing only append to a pending list;
 * the next draw replays that list into the set, then resolves, sorts and draws. Camera drawing
 * enters through the hook that CreateGUIElementRegistry installs. Hit tests walk the same set
 * without replaying the list, so an element added since the last ApplyPendingChanges cannot be hit
 * yet.
 */
#include "Runtime/Camera/RenderLayers/GUILayer.h"

#include <algorithm>
#include <set>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Transform/Transform.h"

namespace
{
struct GUIElementChange
{
    bool add;
    int32_t instanceID;
};
struct GUIElementRegistry
{
    std::set<int32_t> elements;
    std::vector<GUIElementChange> pending;
};
// Null until the class is initialised or the first element is added, and null again after cleanup,
// so functions that read it check it first.
GUIElementRegistry* s_GUIElementRegistry = nullptr;

// A camera with an enabled GUI layer draws the elements over its pixel
// rectangle once its image is finished.
void RenderCameraGUILayer(Camera& camera)
{
    GameObject* go = camera.GetGameObjectPtr();
    GUILayer* layer = go != nullptr ? go->QueryComponent<GUILayer>() : nullptr;
    if (layer == nullptr || !layer->GetEnabled() || camera.IsRenderingWithReplacement())
        return;
    float r[4];
    camera.GetScreenViewportRect(r);
    GUILayer::RenderGUIElements(camera.GetCullingMask(), &camera, GUIElementRect{r[0], r[1], r[2], r[3]});
}

// Can run more than once, from class registration and from every AddElement: an existing registry
// is kept, and setting the same hook again changes nothing.
void CreateGUIElementRegistry()
{
    if (s_GUIElementRegistry == nullptr)
        s_GUIElementRegistry = new GUIElementRegistry();
    Camera::SetGUILayerHook(&RenderCameraGUILayer);
}
void DestroyGUIElementRegistry()
{
    Camera::SetGUILayerHook(nullptr);
    delete s_GUIElementRegistry;
    s_GUIElementRegistry = nullptr;
}

// A listed element not in memory is loaded whole; one that cannot be loaded
// is skipped, never stood in for by an unread object.
GUIElement* ResolveGUIElement(int32_t instanceID)
{
    return dynamic_cast<GUIElement*>(InstanceIDToObject(instanceID));
}

// The depth is the local z, so a parent's position does not count. An element without a transform
// sorts at 0.
float GUIElementDepth(GUIElement& element)
{
    GameObject* go = element.GetGameObjectPtr();
    Transform* t = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
    return t != nullptr ? t->GetLocalPosition().z : 0.0f;
}

// Layer 5 gives 1 << 5 = 0x20. The & 31 keeps the shift within the 32-bit range, and an element
// without a game object gives 0, which matches no culling mask.
uint32_t GUIElementLayerBit(const GUIElement& element)
{
    const GameObject* go = element.GetGameObjectPtr();
    return go != nullptr ? 1u << (go->GetLayer() & 31u) : 0u;
}
}  // namespace

RuntimeTypeRecord GUIElement::s_TypeRecord;
RuntimeTypeRecord GUILayer::s_TypeRecord;

template<class TransferFunction>
void GUIElement::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
}
ZERUZ_IMPLEMENT_TRANSFER(GUIElement)

template<class TransferFunction>
void GUILayer::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
}
ZERUZ_IMPLEMENT_TRANSFER(GUILayer)

void GUIElement::AddToManager() { GUILayer::AddElement(GetInstanceID()); }
void GUIElement::RemoveFromManager() { GUILayer::RemoveElement(GetInstanceID()); }

void GUILayer::AddElement(int32_t instanceID)
{
    CreateGUIElementRegistry();
    s_GUIElementRegistry->pending.push_back(GUIElementChange{true, instanceID});
}

// Without a registry there is nothing to remove from, so unlike AddElement this does not create
// one.
void GUILayer::RemoveElement(int32_t instanceID)
{
    if (s_GUIElementRegistry != nullptr)
        s_GUIElementRegistry->pending.push_back(GUIElementChange{false, instanceID});
}

void GUILayer::ApplyPendingChanges()
{
    if (s_GUIElementRegistry == nullptr)
        return;
    // Changes are replayed in the order they were queued, so add, remove, add for one id leaves it
    // present. The set absorbs a repeated add, and erasing an absent id does nothing.
    for (const GUIElementChange& c : s_GUIElementRegistry->pending)
    {
        if (c.add)
            s_GUIElementRegistry->elements.insert(c.instanceID);
        else
            s_GUIElementRegistry->elements.erase(c.instanceID);
    }
    s_GUIElementRegistry->pending.clear();
}

// Counts applied elements only; queued additions and removals are not reflected yet.
size_t GUILayer::GetElementCount()
{
    return s_GUIElementRegistry != nullptr ? s_GUIElementRegistry->elements.size() : 0u;
}

void GUILayer::RenderGUIElements(uint32_t cullingMask, Camera* camera, const GUIElementRect& rect)
{
    ApplyPendingChanges();
    if (s_GUIElementRegistry == nullptr || s_GUIElementRegistry->elements.empty())
        return;
    std::vector<GUIElement*> elements;
    elements.reserve(s_GUIElementRegistry->elements.size());
    for (int32_t id : s_GUIElementRegistry->elements)
        if (GUIElement* e = ResolveGUIElement(id))
            elements.push_back(e);
    // Ascending depth puts larger z values later, hence on top. Elements of equal depth have no
    // guaranteed order, as std::sort is not stable.
    std::sort(elements.begin(), elements.end(), [](GUIElement* a, GUIElement* b) { return GUIElementDepth(*a) < GUIElementDepth(*b); });
    for (GUIElement* e : elements)
        if ((GUIElementLayerBit(*e) & cullingMask) != 0)
            e->RenderGUIElement(rect, camera);
}

GUIElement* GUILayer::HitTest(float screenX, float screenY)
{
    GameObject* go = GetGameObjectPtr();
    Camera* camera = go != nullptr ? go->QueryComponent<Camera>() : nullptr;
    if (camera == nullptr || s_GUIElementRegistry == nullptr)
        return nullptr;
    float pixelRect[4];
    camera->GetScreenViewportRect(pixelRect);
    // Written as negated comparisons so that a NaN size is rejected along with zero and negative
    // ones, before the divisions below.
    if (!(pixelRect[2] > 0.0f) || !(pixelRect[3] > 0.0f))
        return nullptr;
    // With a camera rectangle at x 100 and width 400, screenX 300 gives vx = 200 / 400 = 0.5; on a
    // screen 800 wide px is then 400.
    const float vx = (screenX - pixelRect[0]) / pixelRect[2], vy = (screenY - pixelRect[1]) / pixelRect[3];
    if (!(vx >= 0.0f && vx < 1.0f && vy >= 0.0f && vy < 1.0f))
        return nullptr;
    ScreenManager* screen = GetScreenManagerPtr();
    if (screen == nullptr)
        return nullptr;
    const float px = float(screen->GetWidth()) * vx, py = float(screen->GetHeight()) * vy;
    // Layer 2 elements are drawn but never hit.
    const uint32_t mask = camera->GetCullingMask() & ~(1u << 2);
    const GUIElementRect cameraRect{pixelRect[0], pixelRect[1], pixelRect[2], pixelRect[3]};
    GUIElement* best = nullptr;
    float bestDepth = 0.0f;
    for (int32_t id : s_GUIElementRegistry->elements)
    {
        GUIElement* e = ResolveGUIElement(id);
        if (e == nullptr || (GUIElementLayerBit(*e) & mask) == 0)
            continue;
        const GUIElementRect r = e->GetScreenRect(cameraRect);
        // Left and top bounds are inclusive and the far ones exclusive, so a point on the edge
        // shared by two touching rectangles hits just one of them.
        if (!(r.x <= px && px < r.x + r.width && r.y <= py && py < r.y + r.height))
            continue;
        const float depth = GUIElementDepth(*e);
        // The strict comparison keeps the earlier element on equal depth, which is the lower
        // instance id because the set iterates in ascending order.
        if (best == nullptr || depth > bestDepth)
        {
            best = e;
            bestDepth = depth;
        }
    }
    return best;
}

void RegisterGUIElementClass()
{
    static uint32_t s_RegisteredIn = 0;
    if (!BeginClassRegistration(s_RegisteredIn))
        return;
    // The factory is null because GUIElement has pure virtual functions and cannot be
    // instantiated.
    RegisterObjectClass(&GUIElement::s_TypeRecord, {"GUIElement", "", 133, TypeOf<Behaviour>(), true, false}, nullptr, sizeof(GUIElement),
                        "Core");
}

void RegisterGUILayerClass()
{
    static uint32_t s_RegisteredIn = 0;
    if (!BeginClassRegistration(s_RegisteredIn))
        return;
    // The element class is registered from here too; its own guard makes a repeated call return
    // early.
    RegisterGUIElementClass();
    RegisterObjectClass(&GUILayer::s_TypeRecord, {"GUILayer", "", 92, TypeOf<Behaviour>(), false, true}, &ProduceObjectOfClass<GUILayer>,
                        sizeof(GUILayer), "Core", &CreateGUIElementRegistry, nullptr, &DestroyGUIElementRegistry);
}
