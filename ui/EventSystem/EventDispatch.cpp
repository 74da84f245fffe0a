/*
 * Holds the non-template side of event dispatch together with the event records. The
 * DispatchDetail functions raise or log the failures met while delivering an event and answer
 * whether a component or object is active. EventDispatch supplies a pool of receiver lists and
 * builds the chain of transforms from an object up to its topmost parent. The records remember the
 * state of a pointer and its raycasts, and can describe themselves as text. The pool and the
 * scratch chain are shared by all callers and are created on first use.
 */
#include "ui/EventSystem/EventDispatch.h"

#include <string>

#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"
#include "ui/EventSystem/EventSystem.h"
#include "ui/EventSystem/Raycasters.h"

namespace ZeruzUI
{
namespace DispatchDetail
{
namespace
{
// Reads the class from the object itself, so a message names the actual type and not the static
// one. A class Door in namespace Game gives "Game.Door", and without a namespace just "Door". The
// object must not be null.
std::string ClassObjectName(System::Object* o)
{
    rt::RuntimeClass* k = o->rt_class;
    return k->ns.empty() ? k->name : k->ns + "." + k->name;
}
std::string FullName(rt::RuntimeClass* k)
{
    return k->ns.empty() ? k->name : k->ns + "." + k->name;
}
}  // namespace

void RaiseWrongRecord(BaseEventInfo* eventInfo, rt::RuntimeClass* expected)
{
    // Has to come first, since building the message reads the record's class. A null record thus
    // raises a null reference, and only a record of the wrong type raises the argument error.
    if (eventInfo == nullptr)
        rt::RaiseNullReference();
    const std::string text = "The event record is a " + ClassObjectName(eventInfo) + " where the receiver takes a " + FullName(expected);
    rt::RaiseNamed("System", "ArgumentException", text.c_str());
}

void RaiseNoResultsList()
{
    // Built by hand so that the parameter name can be set along with the message.
    Ref<System::ArgumentException> e = rt::New<System::ArgumentException>();
    e->_message = rt::NewString("The receiver list is null");
    e->m_paramName = rt::NewString("results");
    rt::RaiseObject(e.Get());
}

// Logs and returns instead of raising, so one wrong entry in a receiver list does not by itself
// end the caller's work. The cast error travels as the inner exception and the outer message names
// the component's class and the interface.
void LogNotAReceiver(Component* component, const char* interfaceName)
{
    const std::string text = std::string("A ") + ClassObjectName(component) + " was listed as a receiver but is not an " + interfaceName;
    Ref<System::Exception> inner = rt::New<System::InvalidCastException>();
    inner->_message = rt::NewString("Specified cast is not valid.");
    Ref<System::Exception> e = rt::New<System::Exception>(Ref<System::String>(rt::NewString(text.c_str())));
    e->_innerException = inner;
    ZeruzEngine::Debug::LogException(e);
}

void LogReceiverException(System::Exception* exception)
{
    ZeruzEngine::Debug::LogException(Ref<System::Exception>(exception));
}

// Gives two answers: false alone may mean a disabled behaviour or a component that is no behaviour
// at all, and isBehaviour tells them apart. A null component gives false for both; isBehaviour
// itself must not be null.
bool IsBehaviourActiveAndEnabled(Component* component, bool* isBehaviour)
{
    auto* behaviour = dynamic_cast<ZeruzEngine::Behaviour*>(component);
    *isBehaviour = behaviour != nullptr;
    return behaviour != nullptr && behaviour->get_isActiveAndEnabled();
}

bool IsActiveInHierarchy(GameObject* gameObject)
{
    return gameObject->get_activeInHierarchy();
}
}  // namespace DispatchDetail

// The static reference keeps the pool alive, so the raw pointer returned stays usable and the
// caller does not own it. ReleaseHandlerList is handed over as the pool's second callback, and
// there is no first one.
ObjectStackPool<ComponentList>* EventDispatch::HandlerListPool()
{
    static Ref<ObjectStackPool<ComponentList>> s_HandlerListPool;
    if (s_HandlerListPool.Get() == nullptr)
        s_HandlerListPool = rt::New<ObjectStackPool<ComponentList>>(nullptr, &EventDispatch::ReleaseHandlerList);
    return s_HandlerListPool.Get();
}

// Each call returns the same list. Its contents hold only until someone fills it again, so a
// caller that runs receivers while walking it must allow for a nested dispatch that rebuilds the
// chain.
TransformList* EventDispatch::ChainScratch()
{
    static Ref<TransformList> s_ChainScratch;
    if (s_ChainScratch.Get() == nullptr)
        s_ChainScratch = rt::New<TransformList>();
    return s_ChainScratch.Get();
}

void EventDispatch::GetEventChain(GameObject* root, TransformList* chain)
{
    // Cleared before the null test, so that a null root yields an empty chain and not the one from
    // the previous call.
    chain->Clear();
    if (Ref<GameObject>(root).IsNull())
        return;
    // Starts with the root's own transform and goes upwards: for a label inside a button inside a
    // panel the order is label, button, panel. Bubbling from the innermost object relies on this
    // order.
    for (Ref<Transform> t = root->get_transform(); !t.IsNull(); t = t->get_parent())
        chain->Add(t);
}

// --- records ---------------------------------------------------------------

std::string ObjectName(const Ref<GameObject>& go)
{
    // A missing object prints as "Null", while an object whose name string is null prints as
    // nothing, so the two can be told apart in a dump.
    if (go.IsNull())
        return "Null";
    Ref<System::String> name = go->get_name();
    return name.Get() != nullptr ? rt::ToUtf8(name.Get()) : "";
}

void BaseEventInfo::rt_Describe(rt::ClassBuilder<BaseEventInfo>& b)
{
    b.Field("m_EventSystem", &BaseEventInfo::m_EventSystem, rt::kFieldPrivate);
}

void BaseEventInfo::set_selectedObject(Ref<GameObject> value)
{
    // Nothing is stored in the record: the event system holds the selection, and this record goes
    // along as the event's data. m_EventSystem must be set.
    m_EventSystem->SetSelectedObject(value, this);
}

void RaycastResult::rt_Describe(rt::ClassBuilder<RaycastResult>& b)
{
    b.Field("m_GameObject", &RaycastResult::m_GameObject, rt::kFieldPrivate)
        .Field("module", &RaycastResult::module)
        .Field("distance", &RaycastResult::distance)
        .Field("index", &RaycastResult::index)
        .Field("depth", &RaycastResult::depth)
        .Field("sortingLayer", &RaycastResult::sortingLayer)
        .Field("sortingOrder", &RaycastResult::sortingOrder)
        .Field("worldPosition", &RaycastResult::worldPosition)
        .Field("worldNormal", &RaycastResult::worldNormal)
        .Field("screenPosition", &RaycastResult::screenPosition)
        .Field("displayIndex", &RaycastResult::displayIndex);
}

bool RaycastResult::isValid() const
{
    // Both halves are needed: ToString below goes through the module for its object and its
    // priorities, and relies on this test to do so.
    return !module.IsNull() && !m_GameObject.IsNull();
}

namespace
{
// One decimal per coordinate: (12.34, 5) prints as "(12.3, 5.0)". snprintf cuts off extremely
// large values at the buffer's end instead of writing past it.
std::string Text(Vector2 v)
{
    char b[64];
    std::snprintf(b, sizeof b, "(%.1f, %.1f)", static_cast<double>(v.x), static_cast<double>(v.y));
    return b;
}
std::string Text(Vector3 v)
{
    char b[96];
    std::snprintf(b, sizeof b, "(%.1f, %.1f, %.1f)", static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.z));
    return b;
}
}  // namespace

Ref<System::String> RaycastResult::ToString() const
{
    // Returns an empty string, not null, for a raycast that hit nothing, so
    // PointerEventInfo::ToString can convert the result without a test.
    if (!isValid())
        return rt::NewString("");
    std::string s;
    s += "object: " + ObjectName(m_GameObject) + "\n";
    s += "module: " + ObjectName(module->get_gameObject()) + "\n";
    s += "distance: " + std::to_string(distance) + "\n";
    s += "index: " + std::to_string(index) + "\n";
    s += "depth: " + std::to_string(depth) + "\n";
    s += "worldNormal: " + Text(worldNormal) + "\n";
    s += "worldPosition: " + Text(worldPosition) + "\n";
    s += "screenPosition: " + Text(screenPosition) + "\n";
    s += "sort order priority: " + std::to_string(module->get_sortOrderPriority()) + "\n";
    s += "render order priority: " + std::to_string(module->get_renderOrderPriority()) + "\n";
    s += "sortingLayer: " + std::to_string(sortingLayer) + "\n";
    s += "sortingOrder: " + std::to_string(sortingOrder);
    return rt::NewString(s.c_str());
}

void PointerEventInfo::Ctor(Ref<EventSystem> eventSystem)
{
    // The base part is set up first, then the values that must not start as zero or null. The
    // hovered list exists from here on, so code can add to it straight away.
    BaseEventInfo::Ctor(eventSystem);
    hovered = rt::New<System::Collections::Generic::List<Ref<GameObject>>>();
    pointerId = -1;
    applyDragThreshold = true;
    button = PointerButton::Left;
}

void PointerEventInfo::set_pointerPress(Ref<GameObject> value)
{
    // Setting the same object again must not touch previousPress. After A, B, B the previous press
    // is still A; without this test the third call would make it B. The comparison is the engine's
    // object equality, not one of addresses.
    if (ZeruzEngine::Object::op_Equality(m_PointerPress.Get(), value.Get()))
        return;
    // The old value has to be saved before it is overwritten. Setting null also moves the last
    // pressed object here.
    previousPress = m_PointerPress;
    m_PointerPress = value;
}

namespace
{
Ref<ZeruzEngine::Camera> EventCameraOf(const RaycastResult& r)
{
    // A raycast without a module has no camera, so both getters below can return null and their
    // callers must expect it. Only the module matters here; the hit object is not looked at.
    return r.module.IsNull() ? nullptr : r.module->get_eventCamera();
}
}  // namespace

// Follows the raycast under the pointer now, while the press camera below stays with the one
// recorded at the press, so the two can differ during a drag.
Ref<ZeruzEngine::Camera> PointerEventInfo::get_enterEventCamera() { return EventCameraOf(currentRaycast); }
Ref<ZeruzEngine::Camera> PointerEventInfo::get_pressEventCamera() { return EventCameraOf(pressRaycast); }

Ref<System::String> PointerEventInfo::ToString()
{
    std::string s;
    s += "position: " + Text(position) + "\n";
    s += "delta: " + Text(delta) + "\n";
    s += std::string("click eligible: ") + (clickEligible ? "True" : "False") + "\n";
    s += "entered: " + ObjectName(pointerEnter) + "\n";
    s += "pressed: " + ObjectName(m_PointerPress) + "\n";
    s += "previously pressed: " + ObjectName(previousPress) + "\n";
    s += "dragged: " + ObjectName(pointerDrag) + "\n";
    s += std::string("drag threshold applies: ") + (applyDragThreshold ? "True" : "False") + "\n";
    s += "-- current raycast --\n";
    // For an invalid raycast this adds just an empty line under its heading.
    s += rt::ToUtf8(currentRaycast.ToString().Get()) + "\n";
    s += "-- press raycast --\n";
    s += rt::ToUtf8(pressRaycast.ToString().Get());
    return rt::NewString(s.c_str());
}
}  // namespace ZeruzUI

// Registers the records and enums by name, and then the receiver interfaces by expanding the
// shared list of event kinds, so a kind added to that list is registered here without a further
// edit. A new record type needs its own line.
ZERUZ_REGISTER(ZeruzUI::AbstractEventInfo)
ZERUZ_REGISTER(ZeruzUI::BaseEventInfo)
ZERUZ_REGISTER(ZeruzUI::AxisEventInfo)
ZERUZ_REGISTER(ZeruzUI::PointerEventInfo)
ZERUZ_REGISTER(ZeruzUI::RaycastResult)
ZERUZ_REGISTER(ZeruzUI::EventDispatch)
ZERUZ_REGISTER(ZeruzUI::NavigationDirection)
ZERUZ_REGISTER(ZeruzUI::PointerButton)
#define ZERUZ_UI_REGISTER_RECEIVER(Kind, Iface, Op, Record, fn) ZERUZ_REGISTER(ZeruzUI::Iface)
ZERUZ_UI_EVENT_KINDS(ZERUZ_UI_REGISTER_RECEIVER)
ZERUZ_REGISTER(ZeruzUI::IEventReceiver)
