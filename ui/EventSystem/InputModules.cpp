/*
 * Turns raw mouse, touch and axis state into UI events for game objects. Once per update the
 * current event system, the first in a shared static list, ticks its input modules, then either
 * switches to the first module that asks for control or lets the current one process. A module
 * keeps one record per pointer id between frames, fills it with position and best raycast hit, and
 * runs press, release, move and drag steps on it, which send events through the dispatcher. Ticks
 * must come before the activation test, because that test compares the mouse positions the ticks
 * sample. Selection lives in the event system, so all of its modules share it.
 */
#include "ui/EventSystem/InputModules.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "scripting-api/ZeruzEngine.CoreModule/Application/Display.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/SystemInfo.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/SmallRecords.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/Attributes.h"

namespace ZeruzUI
{
using ZeruzEngine::Input;
using ZeruzEngine::Mathf;
using System::Collections::Generic::List;

namespace
{
// Goes through the engine's equality operator instead of comparing raw pointers, so the engine
// decides when two object references count as equal. The hover code further down compares raw
// pointers instead.
bool Same(const Ref<GameObject>& a, const Ref<GameObject>& b)
{
    return ZeruzEngine::Object::op_Equality(a.Get(), b.Get());
}
}  // namespace

// --- event system ----------------------------------------------------------------

// The settings are private fields: each is stored with the scene by its
// serialize mark, as the widgets' are.
void EventSystem::rt_Describe(rt::ClassBuilder<EventSystem>& b)
{
    // An attribute or former name applies to the field declared just before it, so "m_Selected" is
    // a second stored name for m_FirstSelected. Moving a field between those calls would attach
    // them to the wrong setting. Run-time state is marked as not serialized.
    b.Field("m_InputModules", &EventSystem::m_InputModules, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_CurrentInputModule", &EventSystem::m_CurrentInputModule, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_FirstSelected", &EventSystem::m_FirstSelected, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>()
        .Attribute<ZeruzEngine::Serialization::FormerlySerializedAsAttribute>()
        .FormerName("m_Selected")
        .Field("m_SendNavigationEvents", &EventSystem::m_SendNavigationEvents, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>()
        .Field("m_DragThreshold", &EventSystem::m_DragThreshold, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>()
        .Field("m_CurrentSelected", &EventSystem::m_CurrentSelected, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_HasFocus", &EventSystem::m_HasFocus, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_IsSelecting", &EventSystem::m_IsSelecting, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_SelectionEventCache", &EventSystem::m_SelectionEventCache, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Ctor<&EventSystem::Ctor>()
        .Method<&EventSystem::Update>("Update")
        .Method<&EventSystem::OnApplicationFocus>("OnApplicationFocus")
        .Method<&EventSystem::ToString>("ToString");
}

void EventSystem::Ctor()
{
    // UpdateModules hands this list to GetComponents to be filled in place and the update loops
    // read its count without a null check, so it has to exist from construction on.
    m_InputModules = rt::New<List<Ref<InputModuleBase>>>();
    m_SendNavigationEvents = true;
    m_DragThreshold = 10;
    m_HasFocus = true;
}

// One list serves all event systems and is built on first use. Position carries meaning: item 0 is
// the current system. The static reference owns the list, and callers just borrow the raw pointer.
List<Ref<EventSystem>>* EventSystem::EventSystems()
{
    static Ref<List<Ref<EventSystem>>> s_EventSystems;
    if (s_EventSystems.Get() == nullptr)
        s_EventSystems = rt::New<List<Ref<EventSystem>>>();
    return s_EventSystems.Get();
}

namespace
{
// Matches by identity, not by engine equality, and returns -1 when the system is not listed.
int32_t IndexIn(List<Ref<EventSystem>>* list, EventSystem* e)
{
    for (int32_t i = 0; i < list->get_Count(); ++i)
        if (list->get_Item(i).Get() == e)
            return i;
    return -1;
}
}  // namespace

// Returns null while no event system is enabled.
Ref<EventSystem> EventSystem::get_current()
{
    List<Ref<EventSystem>>* list = EventSystems();
    return list->get_Count() > 0 ? list->get_Item(0) : nullptr;
}

// Moves a listed system to the front and keeps the order of the rest. With [A, B, C] and C given,
// the removal leaves [A, B], the shift makes [A, A, B], and the last write gives [C, A, B]. A
// system that is not in the list is ignored, so one that is not enabled cannot become current this
// way.
void EventSystem::set_current(Ref<EventSystem> value)
{
    List<Ref<EventSystem>>* list = EventSystems();
    const int32_t i = IndexIn(list, value.Get());
    if (i < 0)
        return;
    list->RemoveAt(i);
    List<Ref<EventSystem>>& l = *list;
    // The null just makes the list one item longer; the shift or the final write replaces it. The
    // shift runs from the end downwards so that each item is copied before its slot is
    // overwritten.
    l.Add(nullptr);
    for (int32_t k = l.get_Count() - 1; k > 0; --k)
        l.set_Item(k, l.get_Item(k - 1));
    l.set_Item(0, value);
}

// Every caller gets the same event object, and this getter does not reset it, so state left by an
// earlier use is still there.
Ref<BaseEventInfo> EventSystem::get_selectionEventCache()
{
    if (m_SelectionEventCache.Get() == nullptr)
        m_SelectionEventCache = rt::New<BaseEventInfo>(Ref<EventSystem>(this));
    return m_SelectionEventCache;
}

// Changes the selection and tells both objects about it. Choosing the object that is already
// selected sends neither event.
void EventSystem::SetSelectedObject(Ref<GameObject> selected, Ref<BaseEventInfo> pointer)
{
    // A deselect or select handler may call back into this method. The inner call is refused with
    // a logged error and leaves the flag alone, since the outer call still needs it and clears it
    // at the end.
    if (m_IsSelecting)
    {
        const std::string text = "A selection change is already running; refused to select " + ObjectName(selected) + " from inside it.";
        ZeruzEngine::Debug::LogError(Ref<System::Object>(rt::NewString(text.c_str())));
        return;
    }
    m_IsSelecting = true;
    if (!Same(selected, m_CurrentSelected))
    {
        // The old object hears about the change while m_CurrentSelected still names it; the field
        // is switched before the select event, so that handler already sees the new selection.
        // Swapping these steps would show handlers the wrong object.
        EventDispatch::Execute<IDeselectReceiver>(m_CurrentSelected, pointer.Get(), EventDispatch::get_deselectFunction());
        m_CurrentSelected = selected;
        EventDispatch::Execute<ISelectReceiver>(m_CurrentSelected, pointer.Get(), EventDispatch::get_selectFunction());
    }
    m_IsSelecting = false;
}

// Rebuilds the module list from the components on this object and drops those that are gone or
// inactive. The local reference names the same list as the field, so the edits are made in place.
// Modules call this whenever they are enabled or disabled.
void EventSystem::UpdateModules()
{
    Ref<List<Ref<InputModuleBase>>> modules = m_InputModules;
    GetComponents<InputModuleBase>(modules.Get());
    // Walking from the end means a removal shifts just the items that have been checked already.
    for (int32_t i = modules->get_Count() - 1; i >= 0; --i)
    {
        Ref<InputModuleBase> m = modules->get_Item(i);
        if (m.IsNull() || !m->IsActive())
            modules->RemoveAt(i);
    }
}

// A negative result puts a in front of b. The tests run from coarse to fine and the first
// difference decides. Higher values win, except for distance and index, where the lower one goes
// first.
int32_t EventSystem::RaycastComparer(const RaycastResult& a, const RaycastResult& b)
{
    // The camera and priority tests compare the modules themselves, so two hits from the same
    // module go straight on to the sorting layer.
    if (!ZeruzEngine::Object::op_Equality(a.module.Get(), b.module.Get()))
    {
        // Each module's liveness is checked once here, not on every call
        // through its reference: the sort compares many pairs.
        RaycasterBase* ma = a.module.IsNull() ? nullptr : a.module.Get();
        RaycasterBase* mb = b.module.IsNull() ? nullptr : b.module.Get();
        // Each camera and priority is fetched once into a local, because the getters are virtual
        // calls and this runs for many pairs.
        Ref<Camera> ca = ma == nullptr ? nullptr : ma->get_eventCamera();
        Ref<Camera> cb = mb == nullptr ? nullptr : mb->get_eventCamera();
        // Camera depth counts when both modules have a camera; otherwise the priorities below
        // decide. With depths 0 for a and 1 for b the result is 1, so the hit of the camera with
        // greater depth comes first.
        if (!ca.IsNull() && !cb.IsNull())
        {
            const float da = ca->get_depth();
            const float db = cb->get_depth();
            if (da != db)
                return da < db ? 1 : -1;
        }
        // A module that is gone gets the lowest possible priority, which places its hits behind
        // those of a live module with any higher value.
        const int32_t sa = ma == nullptr ? INT32_MIN : ma->get_sortOrderPriority();
        const int32_t sb = mb == nullptr ? INT32_MIN : mb->get_sortOrderPriority();
        if (sa != sb)
            return sb < sa ? -1 : 1;
        const int32_t ra = ma == nullptr ? INT32_MIN : ma->get_renderOrderPriority();
        const int32_t rb = mb == nullptr ? INT32_MIN : mb->get_renderOrderPriority();
        if (ra != rb)
            return rb < ra ? -1 : 1;
    }
    if (a.sortingLayer != b.sortingLayer)
    {
        // The hits store layer ids, which are turned into layer values before they are ordered.
        // Two ids with the same value fall through to the sorting order.
        const int32_t la = ZeruzEngine::SortingLayer::GetLayerValueFromID(a.sortingLayer);
        const int32_t lb = ZeruzEngine::SortingLayer::GetLayerValueFromID(b.sortingLayer);
        if (la != lb)
            return lb < la ? -1 : 1;
    }
    if (a.sortingOrder != b.sortingOrder)
        return b.sortingOrder < a.sortingOrder ? -1 : 1;
    if (a.depth != b.depth)
        return b.depth < a.depth ? -1 : 1;
    // Here the smaller number wins, so the nearer hit comes first.
    if (a.distance != b.distance)
        return a.distance < b.distance ? -1 : 1;
    // The hit index settles what is still tied, which keeps the order of equal hits the same from
    // frame to frame.
    return a.index < b.index ? -1 : (b.index < a.index ? 1 : 0);
}

// Empties the caller's list, lets every live and active raycaster append its hits, then sorts the
// whole list so that the front item is the best hit. Earlier contents are lost, so a result must
// be copied out before the list is used again.
void EventSystem::RaycastAll(Ref<PointerEventInfo> eventInfo, Ref<RaycastResultList> results)
{
    results->Clear();
    IndexedUniqueList<Ref<RaycasterBase>>* raycasters = RaycasterRegistry::GetRaycasters();
    for (int32_t i = 0; i < raycasters->get_Count(); ++i)
    {
        Ref<RaycasterBase> r = raycasters->get_Item(i);
        // Entries that are gone, destroyed or inactive are passed over without being removed from
        // the registry, so the loop index stays valid.
        if (r.IsNull() || r->IsDestroyed() || !r->IsActive())
            continue;
        r->Raycast(eventInfo, results);
    }
    // In place on the list's items: the order is total (indices differ),
    // and the sort allocates nothing from the collector.
    RaycastResult* items = results->_items->data();
    std::sort(items, items + results->get_Count(), [](const RaycastResult& a, const RaycastResult& b) { return RaycastComparer(a, b) < 0; });
}

// Answers false while no module is in control; otherwise the current module judges by its own
// pointer records.
bool EventSystem::IsPointerOverObject(int32_t pointerId)
{
    return !m_CurrentInputModule.IsNull() && m_CurrentInputModule->IsPointerOverObject(pointerId);
}

// Appending at the end means that a system enabled later does not take over from the one that is
// already current.
void EventSystem::OnEnable()
{
    EventSystems()->Add(this);
}

// Shuts the module down first, while this system is still in the list, then leaves the list. If it
// was item 0, the next system in line becomes current.
void EventSystem::OnDisable()
{
    if (!m_CurrentInputModule.IsNull())
    {
        m_CurrentInputModule->DeactivateModule();
        m_CurrentInputModule = nullptr;
    }
    List<Ref<EventSystem>>* list = EventSystems();
    const int32_t i = IndexIn(list, this);
    if (i >= 0)
        list->RemoveAt(i);
}

// Ticks all listed modules, not just the current one, because the others need fresh mouse samples
// to decide whether to ask for control. The count is read on each pass because UpdateModules edits
// this same list.
void EventSystem::TickModules()
{
    for (int32_t i = 0; i < m_InputModules->get_Count(); ++i)
        if (!m_InputModules->get_Item(i).IsNull())
            m_InputModules->get_Item(i)->TickModule();
}

// Deactivates the old module before activating the new one, so the two are not active together.
// The field is assigned last: during both calls the event system still names the old module.
// Passing null just shuts the old one down.
void EventSystem::ChangeEventModule(Ref<InputModuleBase> module)
{
    if (ZeruzEngine::Object::op_Equality(m_CurrentInputModule.Get(), module.Get()))
        return;
    if (!m_CurrentInputModule.IsNull())
        m_CurrentInputModule->DeactivateModule();
    if (!module.IsNull())
        module->ActivateModule();
    m_CurrentInputModule = module;
}

// Ticks, picks a module, then processes. Systems that are not at the front of the list do nothing
// here, which keeps several enabled ones from sending the same input twice.
void EventSystem::Update()
{
    if (get_current().Get() != this)
        return;
    TickModules();
    bool changed = false;
    for (int32_t i = 0; i < m_InputModules->get_Count(); ++i)
    {
        Ref<InputModuleBase> m = m_InputModules->get_Item(i);
        if (!m.IsNull() && m->IsModuleSupported() && m->ShouldActivateModule())
        {
            if (!ZeruzEngine::Object::op_Equality(m_CurrentInputModule.Get(), m.Get()))
            {
                ChangeEventModule(m);
                changed = true;
            }
            // The first module in list order that is supported and asks for control wins, even if
            // it is the current one already. Later modules are not asked in this update.
            break;
        }
    }
    // With no module in control and none asking, the first supported one is taken as a fallback,
    // so that there is something to process with.
    if (m_CurrentInputModule.IsNull())
    {
        for (int32_t i = 0; i < m_InputModules->get_Count(); ++i)
        {
            Ref<InputModuleBase> m = m_InputModules->get_Item(i);
            if (!m.IsNull() && m->IsModuleSupported())
            {
                ChangeEventModule(m);
                changed = true;
                break;
            }
        }
    }
    // A module that has just been switched in does not process in the same update; its first
    // Process comes with the next one.
    if (!changed && !m_CurrentInputModule.IsNull())
        m_CurrentInputModule->Process();
}

Ref<System::String> EventSystem::ToString()
{
    std::string s = "Selected: " + ObjectName(m_CurrentSelected) + "\n\n\n";
    s += !m_CurrentInputModule.IsNull() ? rt::ToUtf8(m_CurrentInputModule->ToString().Get()) : std::string("No module");
    return rt::NewString(s.c_str());
}

// --- display pointer utilities -------------------------------------------------------

bool DisplayPointerUtilities::GetDragPosition(PointerEventInfo* eventInfo, Vector2* position)
{
    // A drag position counts only on the display where the press landed. If the pointer is now on
    // another display the method returns false and leaves the output untouched, so callers must
    // check the result before reading it.
    const int32_t pressDisplay = eventInfo->pressRaycast.displayIndex;
    const Vector3 r = ZeruzEngine::Display::RelativeMouseAt(Vector3(eventInfo->position.x, eventInfo->position.y, 0.0f));
    // The z part of the answer carries the display number, while x and y are the position on that
    // display. Those two are used for a display other than 0; display 0 keeps the event's own
    // position.
    const int32_t current = static_cast<int32_t>(r.z);
    if (current != pressDisplay)
        return false;
    *position = pressDisplay != 0 ? Vector2(r.x, r.y) : eventInfo->position;
    return true;
}

// Corrects the mouse height when the picture is rendered at another height than the display's
// system height. Without a main display, with equal heights, or in windowed mode the position is
// returned as read.
Vector3 DisplayPointerUtilities::MousePositionOnMainDisplay()
{
    Vector3 p = Input::get_mousePosition();
    Ref<ZeruzEngine::Display> main = ZeruzEngine::Display::get_main();
    if (main.IsNull())
        return p;
    const int32_t renderingHeight = main->get_renderingHeight();
    const int32_t systemHeight = main->get_systemHeight();
    if (renderingHeight == systemHeight)
        return p;
    const int32_t renderingWidth = main->get_renderingWidth();
    // A point inside the rendering area, edges included, needs no correction; only points outside
    // it go on to be shifted.
    if (p.x >= 0.0f && p.x <= static_cast<float>(renderingWidth) && p.y >= 0.0f && p.y <= static_cast<float>(renderingHeight))
        return p;
    constexpr int32_t kWindowed = 3;
    if (ZeruzEngine::Screen::get_fullScreenMode() == kWindowed)
        return p;
    // With a system height of 1080 and a rendering height of 720, a y of -200 becomes -200 + 360 =
    // 160.
    p.y += static_cast<float>(systemHeight - renderingHeight);
    return p;
}

// --- input source ------------------------------------------------------------------

Ref<System::String> InputSource::get_compositionString() { return Input::get_compositionString(); }
// The modules read devices through this component and not from Input directly, so that an override
// can supply other values. The methods forward unchanged, except for the mouse position, which
// goes through the display correction first.
ZeruzEngine::IMECompositionMode InputSource::get_imeCompositionMode() { return Input::get_imeCompositionMode(); }
void InputSource::set_imeCompositionMode(ZeruzEngine::IMECompositionMode value) { Input::set_imeCompositionMode(value); }
Vector2 InputSource::get_compositionCursorPos() { return Input::get_compositionCursorPos(); }
void InputSource::set_compositionCursorPos(Vector2 value) { Input::set_compositionCursorPos(value); }
bool InputSource::get_mousePresent() { return Input::get_mousePresent(); }
bool InputSource::GetMouseButtonDown(int32_t button) { return Input::GetMouseButtonDown(button); }
bool InputSource::GetMouseButtonUp(int32_t button) { return Input::GetMouseButtonUp(button); }
bool InputSource::GetMouseButton(int32_t button) { return Input::GetMouseButton(button); }
Vector2 InputSource::get_mousePosition()
{
    const Vector3 p = DisplayPointerUtilities::MousePositionOnMainDisplay();
    return Vector2(p.x, p.y);
}
Vector2 InputSource::get_mouseScrollDelta() { return Input::get_mouseScrollDelta(); }
bool InputSource::get_touchSupported() { return Input::get_touchSupported(); }
int32_t InputSource::get_touchCount() { return Input::get_touchCount(); }
Touch InputSource::GetTouch(int32_t index) { return Input::GetTouch(index); }
float InputSource::GetAxisRaw(Ref<System::String> axisName) { return Input::GetAxisRaw(axisName); }
bool InputSource::GetButtonDown(Ref<System::String> buttonName) { return Input::GetButtonDown(buttonName); }

// --- input module base ---------------------------------------------------------------

Ref<InputSource> InputModuleBase::get_input()
{
    // Tested on every call, so an override takes effect at once, even after a default source has
    // been cached.
    if (!m_InputOverride.IsNull())
        return m_InputOverride;
    // The default source is looked up on first need and kept. If the cached one is gone, the
    // search runs again.
    if (m_DefaultInput.IsNull())
    {
        Ref<rt::Array<Ref<InputSource>>> sources = GetComponents<InputSource>();
        for (int32_t i = 0; sources.Get() != nullptr && i < sources->get_Length(); ++i)
        {
            Ref<InputSource> s = (*sources)[i];
            // Demands the exact class, so a component of a derived class is not picked up as the
            // default by accident; it has to be set as the override.
            if (!s.IsNull() && s.GetObject()->rt_class == rt::ClassOf<InputSource>())
            {
                m_DefaultInput = s;
                break;
            }
        }
        // Nothing suitable was found, so a source is added to the module's own game object. A
        // plain read of input can therefore change the object's components.
        if (m_DefaultInput.IsNull())
            m_DefaultInput = get_gameObject()->AddComponent<InputSource>();
    }
    return m_DefaultInput;
}

// The event system is looked up on the module's own game object and used at once, so a module has
// to sit beside one.
void InputModuleBase::OnEnable()
{
    m_EventSystem = GetComponent<EventSystem>();
    m_EventSystem->UpdateModules();
}

// Uses the reference stored by OnEnable; the rebuild leaves out modules that are no longer active.
void InputModuleBase::OnDisable()
{
    m_EventSystem->UpdateModules();
}

// Relies on the list being sorted best first, as RaycastAll leaves it. Hits whose object is gone
// are skipped, and a default result is returned when none is left.
RaycastResult InputModuleBase::FindFirstRaycast(RaycastResultList* candidates)
{
    for (int32_t i = 0; i < candidates->get_Count(); ++i)
        if (!candidates->get_Item(i).m_GameObject.IsNull())
            return candidates->get_Item(i);
    return RaycastResult();
}

// Compares squared lengths, which avoids a square root. With a dead zone of 0.6, (0.4, 0.4) gives
// 0.32 < 0.36 and no direction, while (0.5, 0.4) gives 0.41 and Right. When both parts are equally
// large the vertical direction wins, so (0.5, 0.5) is Up.
NavigationDirection InputModuleBase::DetermineMoveDirection(float x, float y, float deadZone)
{
    if (x * x + y * y < deadZone * deadZone)
        return NavigationDirection::None;
    if (std::fabs(x) > std::fabs(y))
        return x > 0.0f ? NavigationDirection::Right : NavigationDirection::Left;
    return y > 0.0f ? NavigationDirection::Up : NavigationDirection::Down;
}

// For each ancestor of a, starting with a itself, scans all ancestors of b, so the first match is
// the nearest shared one. The result can be a or b itself when one contains the other. Null comes
// back for a missing object or for separate hierarchies.
Ref<GameObject> InputModuleBase::FindCommonRoot(Ref<GameObject> a, Ref<GameObject> b)
{
    if (a.IsNull() || b.IsNull())
        return nullptr;
    for (Ref<Transform> ta = a->get_transform(); !ta.IsNull(); ta = ta->get_parent())
        for (Ref<Transform> tb = b->get_transform(); !tb.IsNull(); tb = tb->get_parent())
            if (ta.Get() == tb.Get())
                return ta->get_gameObject();
    return nullptr;
}

// Moves the hover from one object to another, with events just for the part of the hierarchy that
// changes. Going from Panel/Button to Panel/Slider sends an exit to Button and an enter to Slider;
// Panel hears nothing, because the pointer is still inside it. The hovered list records which
// objects were entered and are still owed an exit.
void InputModuleBase::HandlePointerExitAndEnter(PointerEventInfo* currentPointer, Ref<GameObject> newEnterTarget)
{
    // With no usable old target there is no hierarchy to walk, and with no new target everything
    // has to be left. In both cases the hovered list says who gets an exit.
    if (newEnterTarget.IsNull() || currentPointer->pointerEnter.IsNull())
    {
        List<Ref<GameObject>>* hovered = currentPointer->hovered.Get();
        for (int32_t i = 0; i < hovered->get_Count(); ++i)
            EventDispatch::Execute<IPointerExitReceiver>(hovered->get_Item(i), currentPointer, EventDispatch::get_pointerExitFunction());
        hovered->Clear();
        // With no new target the work ends here. Otherwise just the old target was missing, and
        // the enter steps below still have to run.
        if (newEnterTarget.IsNull())
        {
            currentPointer->pointerEnter = nullptr;
            return;
        }
    }
    if (currentPointer->pointerEnter.Get() == newEnterTarget.Get() && !newEnterTarget.IsNull())
        return;
    // Stays null when there is no old target or no shared ancestor, and then the walks below run
    // up to the top of the hierarchy. When moving from a parent to its child the root is the
    // parent, so the exit walk stops at once.
    Ref<GameObject> commonRoot = FindCommonRoot(currentPointer->pointerEnter, newEnterTarget);
    if (!currentPointer->pointerEnter.IsNull())
    {
        for (Ref<Transform> t = currentPointer->pointerEnter->get_transform(); !t.IsNull(); t = t->get_parent())
        {
            Ref<GameObject> go = t->get_gameObject();
            if (!commonRoot.IsNull() && commonRoot.Get() == go.Get())
                break;
            EventDispatch::Execute<IPointerExitReceiver>(go, currentPointer, EventDispatch::get_pointerExitFunction());
            // The object is taken off the list after its exit, so a later clean-up does not send
            // it a second one.
            List<Ref<GameObject>>* hovered = currentPointer->hovered.Get();
            for (int32_t i = 0; i < hovered->get_Count(); ++i)
                if (hovered->get_Item(i).Get() == go.Get())
                {
                    hovered->RemoveAt(i);
                    break;
                }
        }
    }
    // Set between the two walks: exit handlers still find the old target in the record, enter
    // handlers find the new one.
    currentPointer->pointerEnter = newEnterTarget;
    for (Ref<Transform> t = newEnterTarget->get_transform(); !t.IsNull(); t = t->get_parent())
    {
        Ref<GameObject> go = t->get_gameObject();
        if (!commonRoot.IsNull() && go.Get() == commonRoot.Get())
            break;
        EventDispatch::Execute<IPointerEnterReceiver>(go, currentPointer, EventDispatch::get_pointerEnterFunction());
        currentPointer->hovered->Add(go);
    }
}

// The same object is filled anew and returned each time, so the values last until the next call
// and should not be kept. It is created late because it needs m_EventSystem, which OnEnable sets.
Ref<AxisEventInfo> InputModuleBase::GetAxisEventInfo(float x, float y, float deadZone)
{
    if (m_AxisEventInfo.Get() == nullptr)
        m_AxisEventInfo = rt::New<AxisEventInfo>(m_EventSystem);
    m_AxisEventInfo->Reset();
    m_AxisEventInfo->moveVector = Vector2(x, y);
    m_AxisEventInfo->moveDir = DetermineMoveDirection(x, y, deadZone);
    return m_AxisEventInfo;
}

// One shared object is reset and handed out again. A caller that wants to know whether the event
// was used must read that before anyone asks for the object again.
Ref<BaseEventInfo> InputModuleBase::GetBaseEventInfo()
{
    if (m_BaseEventInfo.Get() == nullptr)
        m_BaseEventInfo = rt::New<BaseEventInfo>(m_EventSystem);
    m_BaseEventInfo->Reset();
    return m_BaseEventInfo;
}

// --- pointer input module base -----------------------------------------------------------

Ref<MouseButtonEntry> MouseButtonSet::GetButton(PointerButton button)
{
    // A linear search is enough for a handful of buttons. An entry that does not exist yet is
    // created below with its frame in place, so the caller need not test for null; the frame's
    // record is filled later by SetButtonState.
    for (int32_t i = 0; i < m_Entries->get_Count(); ++i)
        if (m_Entries->get_Item(i)->button == button)
            return m_Entries->get_Item(i);
    Ref<MouseButtonEntry> entry = rt::New<MouseButtonEntry>();
    entry->button = button;
    entry->frame = rt::New<MouseButtonFrame>();
    m_Entries->Add(entry);
    return entry;
}

// Writes into the existing frame object, so a frame fetched earlier shows the new state as well.
void MouseButtonSet::SetButtonState(PointerButton button, ButtonFrameState state, Ref<PointerEventInfo> record)
{
    Ref<MouseButtonEntry> entry = GetButton(button);
    entry->frame->state = state;
    entry->frame->record = record;
}

// The result tells whether a record was created, not whether one was found. For a known id it is
// false with the record filled in; for an unknown id without create it is false with null.
bool PointerInputModuleBase::GetPointerRecord(int32_t id, Ref<PointerEventInfo>* data, bool create)
{
    if (!m_PointerRecords->TryGetValue(id, data))
        *data = nullptr;
    if (data->Get() == nullptr && create)
    {
        *data = rt::New<PointerEventInfo>(get_eventSystem());
        (*data)->pointerId = id;
        m_PointerRecords->Add(id, *data);
        return true;
    }
    return false;
}

// Looks up without creating, so asking about an unknown pointer leaves no record behind and
// returns null.
Ref<PointerEventInfo> PointerInputModuleBase::GetLastPointerRecord(int32_t id)
{
    Ref<PointerEventInfo> data;
    GetPointerRecord(id, &data, false);
    return data;
}

// Refreshes the record of one finger and reports whether its press began or ended. The record
// outlives the frame, which lets the press and drag steps remember what they started.
Ref<PointerEventInfo> PointerInputModuleBase::GetTouchPointerEventData(const Touch& input, bool* pressed, bool* released)
{
    Ref<PointerEventInfo> record;
    const bool created = GetPointerRecord(input.get_fingerId(), &record, true);
    record->Reset();
    // A finger without a record counts as pressed whatever its phase, so a touch whose start was
    // missed still gets its press steps. Pressed and released can both be true in one frame.
    constexpr int32_t kBegan = 0, kEnded = 3, kCanceled = 4;
    *pressed = created || input.get_phase() == kBegan;
    *released = input.get_phase() == kEnded || input.get_phase() == kCanceled;
    if (created)
        record->position = input.get_position();
    // Has to run before the position is overwritten, since it needs the old one: from (100, 50) to
    // (110, 50) gives (10, 0). A new press starts with no movement.
    record->delta = *pressed ? Vector2() : input.get_position() - record->position;
    record->position = input.get_position();
    record->button = PointerButton::Left;
    // A cancelled touch gets an empty hit instead of a raycast, so its release steps find no
    // object under the pointer.
    if (input.get_phase() == kCanceled)
        record->currentRaycast = RaycastResult();
    else
    {
        // The result list is scratch space shared by all pointers of the module. The best hit is
        // copied into the record before the list is cleared for the next one.
        get_eventSystem()->RaycastAll(record, m_RaycastResultCache);
        record->currentRaycast = FindFirstRaycast(m_RaycastResultCache.Get());
        m_RaycastResultCache->Clear();
    }
    return record;
}

// Copies where the pointer is and what it touches. Press, click and drag state are left out on
// purpose of the copy, because each mouse button keeps its own.
void PointerInputModuleBase::CopyPointerState(PointerEventInfo* from, PointerEventInfo* to)
{
    to->position = from->position;
    to->delta = from->delta;
    to->scrollDelta = from->scrollDelta;
    to->currentRaycast = from->currentRaycast;
    to->pointerEnter = from->pointerEnter;
}

// Both edges can fall into one frame, so that case is tested first; testing for a press alone
// would lose the release. NotChanged covers a button that is held as well as one that is up.
ButtonFrameState PointerInputModuleBase::GetButtonFrameState(int32_t buttonId)
{
    Ref<InputSource> in = get_input();
    const bool pressed = in->GetMouseButtonDown(buttonId);
    const bool released = in->GetMouseButtonUp(buttonId);
    if (pressed && released)
        return ButtonFrameState::PressedAndReleased;
    if (pressed)
        return ButtonFrameState::Pressed;
    if (released)
        return ButtonFrameState::Released;
    return ButtonFrameState::NotChanged;
}

namespace
{
constexpr int32_t kCursorLocked = 1;
bool CursorLocked()
{
    return ZeruzEngine::Cursor::get_lockState() == kCursorLocked;
}
}  // namespace

// Works out the left button's record in full, then copies position and hit to the right and middle
// records, so that one raycast serves all three buttons.
Ref<MouseButtonSet> PointerInputModuleBase::GetMousePointerEventData(int32_t)
{
    Ref<PointerEventInfo> left;
    const bool created = GetPointerRecord(kMouseLeftId, &left, true);
    left->Reset();
    Ref<InputSource> in = get_input();
    // A new record starts at the present position, which makes its first delta zero instead of the
    // distance from the origin.
    if (created)
        left->position = in->get_mousePosition();
    const Vector2 pos = in->get_mousePosition();
    // A locked cursor has no useful place on the screen: the position is put outside it at (-1,
    // -1) and no movement is reported. Otherwise the delta is taken before the old position is
    // replaced.
    if (CursorLocked())
    {
        left->position = Vector2(-1.0f, -1.0f);
        left->delta = Vector2();
    }
    else
    {
        left->delta = pos - left->position;
        left->position = pos;
    }
    left->scrollDelta = in->get_mouseScrollDelta();
    left->button = PointerButton::Left;
    get_eventSystem()->RaycastAll(left, m_RaycastResultCache);
    left->currentRaycast = FindFirstRaycast(m_RaycastResultCache.Get());
    m_RaycastResultCache->Clear();

    Ref<PointerEventInfo> right;
    GetPointerRecord(kMouseRightId, &right, true);
    // Reset and copied on each call, so the three records agree on position, while each button's
    // own press state carries over from earlier frames.
    right->Reset();
    CopyPointerState(left.Get(), right.Get());
    right->button = PointerButton::Right;
    Ref<PointerEventInfo> middle;
    GetPointerRecord(kMouseMiddleId, &middle, true);
    middle->Reset();
    CopyPointerState(left.Get(), middle.Get());
    middle->button = PointerButton::Middle;

    // The device numbers are 0 for left, 1 for right and 2 for middle. The states go in after the
    // records are complete, as the press steps read both together.
    m_MouseButtons->SetButtonState(PointerButton::Left, GetButtonFrameState(0), left);
    m_MouseButtons->SetButtonState(PointerButton::Right, GetButtonFrameState(1), right);
    m_MouseButtons->SetButtonState(PointerButton::Middle, GetButtonFrameState(2), middle);
    return m_MouseButtons;
}

// Compares squared distances. With a threshold of 10, a move of (6, 8) gives 100 and passes, while
// (6, 7) gives 85 and does not. Without the threshold any position passes.
bool PointerInputModuleBase::PassesDragThreshold(Vector2 pressPos, Vector2 currentPos, float threshold, bool useDragThreshold)
{
    if (!useDragThreshold)
        return true;
    return (pressPos - currentPos).get_sqrMagnitude() >= threshold * threshold;
}

void PointerInputModuleBase::ProcessMove(PointerEventInfo* pointerEvent)
{
    // With a locked cursor the target is null, which sends exits to all objects still hovered.
    Ref<GameObject> target = CursorLocked() ? nullptr : pointerEvent->currentRaycast.m_GameObject;
    HandlePointerExitAndEnter(pointerEvent, target);
}

// Starts or continues a drag for the object chosen at press time. Nothing happens while the
// pointer rests, the cursor is locked or no drag handler was found.
void PointerInputModuleBase::ProcessDrag(PointerEventInfo* pointerEvent)
{
    if (!pointerEvent->IsPointerMoving() || CursorLocked() || pointerEvent->pointerDrag.IsNull())
        return;
    if (!pointerEvent->isDragging)
    {
        // Measured from the press position and not from the last frame, so slow movement adds up
        // until it passes. Until then pointerDrag stays set and the test is repeated.
        if (!PassesDragThreshold(pointerEvent->pressPosition, pointerEvent->position,
                                 static_cast<float>(get_eventSystem()->get_dragThreshold()), pointerEvent->applyDragThreshold))
            return;
        // Sent once per drag; the flag is set afterwards, so the begin handler still sees
        // isDragging as false.
        EventDispatch::Execute<IDragBeginReceiver>(pointerEvent->pointerDrag, pointerEvent, EventDispatch::get_dragBeginFunction());
        pointerEvent->isDragging = true;
    }
    // When the dragged object is not the pressed one, the press is called off. A button inside a
    // scrolled panel gets its pointer up as soon as the panel is dragged, and the later release no
    // longer counts as a click. If both are the same object the press stays.
    if (!Same(pointerEvent->get_pointerPress(), pointerEvent->pointerDrag))
    {
        EventDispatch::Execute<IPointerUpReceiver>(pointerEvent->get_pointerPress(), pointerEvent, EventDispatch::get_pointerUpFunction());
        pointerEvent->clickEligible = false;
        pointerEvent->set_pointerPress(nullptr);
        pointerEvent->rawPress = nullptr;
    }
    EventDispatch::Execute<IDragReceiver>(pointerEvent->pointerDrag, pointerEvent, EventDispatch::get_dragFunction());
}

// Judged by the pointer's last recorded hover target, with no new raycast. An unknown id gives
// false.
bool PointerInputModuleBase::IsPointerOverObject(int32_t pointerId)
{
    Ref<PointerEventInfo> last = GetLastPointerRecord(pointerId);
    return !last.IsNull() && !last->pointerEnter.IsNull();
}

// Exits are sent while the records still exist, since each holds the list of hovered objects.
// After that the map is replaced by an empty one and the selection is cleared.
void PointerInputModuleBase::ClearPointersAndSelection()
{
    Ref<BaseEventInfo> base = GetBaseEventInfo();
    m_PointerRecords->ForEach([this](const int32_t&, const Ref<PointerEventInfo>& record) { HandlePointerExitAndEnter(record.Get(), nullptr); });
    m_PointerRecords = rt::New<PointerRecordMap>();
    get_eventSystem()->SetSelectedObject(nullptr, base);
}

// Looks for the select handler that belongs to the object under the pointer. Pressing a child of
// the selected object keeps the selection; pressing elsewhere clears it. Selecting something new
// is left to the event handlers.
void PointerInputModuleBase::DeselectIfOtherTarget(Ref<GameObject> currentOverGo, BaseEventInfo* pointerEvent)
{
    Ref<GameObject> selectHandler = EventDispatch::GetEventHandler<ISelectReceiver>(currentOverGo);
    if (!Same(selectHandler, get_eventSystem()->get_currentSelectedObject()))
        get_eventSystem()->SetSelectedObject(nullptr, pointerEvent);
}

Ref<System::String> PointerInputModuleBase::ToString()
{
    // Takes the name from the run-time class, so a derived module shows its own name.
    std::string s = "Pointer module " + std::string(rt_class->name) + "\n";
    m_PointerRecords->ForEach([&s](const int32_t& id, const Ref<PointerEventInfo>& record) {
        if (record.Get() == nullptr)
            return;
        s += "pointer " + std::to_string(id) + "\n" + rt::ToUtf8(record->ToString().Get()) + "\n";
    });
    return rt::NewString(s.c_str());
}

// Sends the end event and leaves the record's drag fields as they are. Accepts null, and the ticks
// rely on that: they drop their record after the call, so further ticks without focus send
// nothing.
void PointerInputModuleBase::EndDragOf(PointerEventInfo* record)
{
    if (record != nullptr && !record->pointerDrag.IsNull() && record->isDragging)
        EventDispatch::Execute<IDragEndReceiver>(record->pointerDrag, record, EventDispatch::get_dragEndFunction());
}

// Begins a press: clears what the last press left, settles selection and hover, then picks the
// objects that will receive the click and the drag. Those choices are stored in the record and
// used until the release.
void PointerInputModuleBase::ProcessPressSteps(PointerEventInfo* pointerEvent, const Ref<GameObject>& over, bool enterStep)
{
    pointerEvent->clickEligible = true;
    pointerEvent->delta = Vector2();
    pointerEvent->isDragging = false;
    pointerEvent->applyDragThreshold = true;
    // These snapshots outlast later movement: the drag threshold is measured from the position,
    // and the display test for drags uses the raycast.
    pointerEvent->pressPosition = pointerEvent->position;
    pointerEvent->pressRaycast = pointerEvent->currentRaycast;
    // Runs before the pointer down event, so a handler that selects its own object there does not
    // have that undone.
    DeselectIfOtherTarget(over, pointerEvent);
    // Touch asks for this step because a finger does not hover before it lands. Mouse hover is
    // handled by ProcessMove, so the mouse passes false.
    if (enterStep && !Same(pointerEvent->pointerEnter, over))
    {
        HandlePointerExitAndEnter(pointerEvent, over);
        pointerEvent->pointerEnter = over;
    }
    // The pressed object is the one that took the pointer down. If none did, the click handler is
    // used, so that an object which handles just clicks can still be pressed and clicked.
    Ref<GameObject> pressed = EventDispatch::ExecuteHierarchy<IPointerDownReceiver>(over, pointerEvent, EventDispatch::get_pointerDownFunction());
    if (pressed.IsNull())
        pressed = EventDispatch::GetEventHandler<IPointerClickReceiver>(over);
    // Unscaled time keeps the click window the same when game time is slowed or paused.
    const float now = ZeruzEngine::Time::get_unscaledTime();
    if (Same(pressed, pointerEvent->previousPress))
    {
        // Needs the time of the previous press, so clickTime may not be overwritten before this. A
        // second press on the same object inside kClickWindow raises the count from 1 to 2; a gap
        // as long as the window or longer starts again at 1.
        const float diff = now - pointerEvent->clickTime;
        pointerEvent->clickCount = diff < StandaloneInputModule::kClickWindow ? pointerEvent->clickCount + 1 : 1;
        pointerEvent->clickTime = now;
    }
    else
        pointerEvent->clickCount = 1;
    pointerEvent->set_pointerPress(pressed);
    pointerEvent->rawPress = over;
    pointerEvent->clickTime = now;
    // The drag handler is chosen now but gets no begin event yet. The candidate event comes after
    // applyDragThreshold was set to true, so a handler can still change that for this press.
    pointerEvent->pointerDrag = EventDispatch::GetEventHandler<IDragReceiver>(over);
    if (!pointerEvent->pointerDrag.IsNull())
        EventDispatch::Execute<IDragCandidateReceiver>(pointerEvent->pointerDrag, pointerEvent, EventDispatch::get_dragCandidateFunction());
}

// Ends a press in a fixed order: pointer up, then click or drop, then end of drag. The fields each
// step reads are cleared only after it has run.
void PointerInputModuleBase::ProcessReleaseSteps(PointerEventInfo* pointerEvent, const Ref<GameObject>& over)
{
    EventDispatch::Execute<IPointerUpReceiver>(pointerEvent->get_pointerPress(), pointerEvent, EventDispatch::get_pointerUpFunction());
    Ref<GameObject> upHandler = EventDispatch::GetEventHandler<IPointerClickReceiver>(over);
    // A click needs the same handler under the pointer as at the press, and a press that was not
    // called off. A drop is considered only when there is no click, so one release does not send
    // both.
    if (Same(pointerEvent->get_pointerPress(), upHandler) && pointerEvent->clickEligible)
        EventDispatch::Execute<IPointerClickReceiver>(pointerEvent->get_pointerPress(), pointerEvent, EventDispatch::get_pointerClickFunction());
    else if (!pointerEvent->pointerDrag.IsNull() && pointerEvent->isDragging)
        EventDispatch::ExecuteHierarchy<IDropReceiver>(over, pointerEvent, EventDispatch::get_dropFunction());
    // The press is cleared before the end event and the drag fields after it, so an end handler
    // sees no pressed object but can still read which object was dragged.
    pointerEvent->clickEligible = false;
    pointerEvent->set_pointerPress(nullptr);
    pointerEvent->rawPress = nullptr;
    if (!pointerEvent->pointerDrag.IsNull() && pointerEvent->isDragging)
        EventDispatch::Execute<IDragEndReceiver>(pointerEvent->pointerDrag, pointerEvent, EventDispatch::get_dragEndFunction());
    pointerEvent->isDragging = false;
    pointerEvent->pointerDrag = nullptr;
}

// Handles both edges of a touch, press first, so a tap that begins and ends in one frame runs
// through all steps.
void PointerInputModuleBase::ProcessTouchPressSteps(PointerEventInfo* pointerEvent, bool pressed, bool released, Ref<PointerEventInfo>* lastRecord)
{
    const Ref<GameObject> over = pointerEvent->currentRaycast.m_GameObject;
    if (pressed)
    {
        ProcessPressSteps(pointerEvent, over, true);
        *lastRecord = pointerEvent;
    }
    if (released)
    {
        ProcessReleaseSteps(pointerEvent, over);
        // A lifted finger hovers over nothing, so the hover target gets its exit here and is
        // cleared. Touches that go on have their hover updated by ProcessMove.
        EventDispatch::ExecuteHierarchy<IPointerExitReceiver>(pointerEvent->pointerEnter, pointerEvent, EventDispatch::get_pointerExitFunction());
        pointerEvent->pointerEnter = nullptr;
        *lastRecord = pointerEvent;
    }
}

// Runs all direct touches of this frame. Indirect ones are skipped but still counted by the
// result, which says whether there were any touches at all.
bool PointerInputModuleBase::ProcessTouchLoop(Ref<PointerEventInfo>* lastRecord)
{
    Ref<InputSource> in = get_input();
    constexpr int32_t kIndirect = 1;
    for (int32_t i = 0; i < in->get_touchCount(); ++i)
    {
        const Touch touch = in->GetTouch(i);
        if (touch.m_Type == kIndirect)
            continue;
        bool pressed = false, released = false;
        Ref<PointerEventInfo> record = GetTouchPointerEventData(touch, &pressed, &released);
        ProcessTouchPressSteps(record.Get(), pressed, released, lastRecord);
        // Only a touch that is still down can move or drag. A finished one has its record removed,
        // so the next touch with the same finger id starts as a new press.
        if (!released)
        {
            ProcessMove(record.Get());
            ProcessDrag(record.Get());
        }
        else
            RemovePointerRecord(record.Get());
    }
    return in->get_touchCount() > 0;
}

// --- standalone input module ----------------------------------------------------------------

void StandaloneInputModule::rt_Describe(rt::ClassBuilder<StandaloneInputModule>& b)
{
    // The axis and button names, the repeat timing and the force flag are stored with the scene;
    // the rest is run-time state. The former name belongs to m_ForceModuleActive, the field just
    // before it.
    b.Field("m_LastMoveTime", &StandaloneInputModule::m_LastMoveTime, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_LastMoveVector", &StandaloneInputModule::m_LastMoveVector, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_RepeatCount", &StandaloneInputModule::m_RepeatCount, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_LastMousePosition", &StandaloneInputModule::m_LastMousePosition, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_MousePosition", &StandaloneInputModule::m_MousePosition, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_FocusedObject", &StandaloneInputModule::m_FocusedObject, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_LastPointerRecord", &StandaloneInputModule::m_LastPointerRecord, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_HorizontalAxis", &StandaloneInputModule::m_HorizontalAxis, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>()
        .Field("m_VerticalAxis", &StandaloneInputModule::m_VerticalAxis, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>()
        .Field("m_SubmitButton", &StandaloneInputModule::m_SubmitButton, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>()
        .Field("m_CancelButton", &StandaloneInputModule::m_CancelButton, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>()
        .Field("m_MovesPerSecond", &StandaloneInputModule::m_MovesPerSecond, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>()
        .Field("m_RepeatDelay", &StandaloneInputModule::m_RepeatDelay, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>()
        .Field("m_ForceModuleActive", &StandaloneInputModule::m_ForceModuleActive, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>()
        .Attribute<ZeruzEngine::Serialization::FormerlySerializedAsAttribute>()
        .FormerName("m_AllowActivationOnMobileDevice")
        .Ctor<&StandaloneInputModule::Ctor>();
}

void StandaloneInputModule::Ctor()
{
    PointerInputModuleBase::Ctor();
    m_HorizontalAxis = rt::NewString("Horizontal");
    m_VerticalAxis = rt::NewString("Vertical");
    m_SubmitButton = rt::NewString("Submit");
    m_CancelButton = rt::NewString("Cancel");
    // At 10 moves per second a held direction repeats every 0.1 seconds, after a first wait of 0.5
    // seconds. The rate is used as a divisor.
    m_MovesPerSecond = 10.0f;
    m_RepeatDelay = 0.5f;
}

// Just the three families listed here stop input when focus is lost; on any other the module goes
// on working.
bool StandaloneInputModule::IgnoresInputWithoutFocus()
{
    const int32_t family = ZeruzEngine::SystemInfo::get_operatingSystemFamily();
    return family == 1 || family == 2 || family == 3;
}

bool StandaloneInputModule::WithoutFocus()
{
    return !get_eventSystem()->get_isFocused() && IgnoresInputWithoutFocus();
}

// Without focus a running drag is ended once and the mouse samples stand still. With focus the
// last sample moves back one place, and ShouldActivateModule reads the difference of the two as
// movement.
void StandaloneInputModule::TickModule()
{
    if (WithoutFocus())
    {
        EndDragOf(m_LastPointerRecord.Get());
        m_LastPointerRecord = nullptr;
        return;
    }
    m_LastMousePosition = m_MousePosition;
    m_MousePosition = get_input()->get_mousePosition();
}

bool StandaloneInputModule::IsModuleSupported()
{
    Ref<InputSource> in = get_input();
    return m_ForceModuleActive || in->get_mousePresent() || in->get_touchSupported();
}

// Any sign of use is enough: submit, cancel, an axis, mouse movement, a left press or a touch. The
// movement test depends on TickModule having run in the same update.
bool StandaloneInputModule::ShouldActivateModule()
{
    if (!InputModuleBase::ShouldActivateModule())
        return false;
    Ref<InputSource> in = get_input();
    bool should = m_ForceModuleActive;
    should |= in->GetButtonDown(m_SubmitButton);
    should |= in->GetButtonDown(m_CancelButton);
    should |= !Mathf::Approximately(in->GetAxisRaw(m_HorizontalAxis), 0.0f);
    should |= !Mathf::Approximately(in->GetAxisRaw(m_VerticalAxis), 0.0f);
    should |= (m_MousePosition - m_LastMousePosition).get_sqrMagnitude() > 0.0f;
    should |= in->GetMouseButtonDown(0);
    should |= in->get_touchCount() > 0;
    return should;
}

void StandaloneInputModule::ActivateModule()
{
    if (!get_eventSystem()->get_isFocused() && IgnoresInputWithoutFocus())
        return;
    // Both samples are set alike, so movement from before the activation is not counted.
    m_MousePosition = get_input()->get_mousePosition();
    m_LastMousePosition = m_MousePosition;
    Ref<GameObject> toSelect = get_eventSystem()->get_currentSelectedObject();
    // An existing selection is kept, and the configured first object is used when there is none.
    // Selecting the same object again sends no events.
    if (toSelect.IsNull())
        toSelect = get_eventSystem()->get_firstSelectedObject();
    get_eventSystem()->SetSelectedObject(toSelect, GetBaseEventInfo());
}

// Navigation comes first and the pointer after it. If the selected object uses its update event,
// as a text field might, no move is sent; if either event was used, submit and cancel are left
// out. Pointer handling runs in any case.
void StandaloneInputModule::Process()
{
    if (WithoutFocus())
        return;
    bool used = SendSelectedUpdate();
    if (get_eventSystem()->get_sendNavigationEvents())
    {
        if (!used)
            used |= SendMoveEventToSelectedObject();
        if (!used)
            SendSubmitAndCancel();
    }
    // The mouse is read only when there were no touches, so one action is not handled both as a
    // touch and as a mouse press.
    if (!ProcessTouchEvents() && get_input()->get_mousePresent())
        ProcessMouseEvent(0);
}

// In the frame in which an axis button goes down its value is raised to full strength. A smoothed
// axis may read just 0.05 then; as 1 it passes the dead zone and the first move is not delayed. A
// value of exactly 0 stays 0.
Vector2 StandaloneInputModule::ReadMoveVector()
{
    Ref<InputSource> in = get_input();
    Vector2 move(in->GetAxisRaw(m_HorizontalAxis), in->GetAxisRaw(m_VerticalAxis));
    if (in->GetButtonDown(m_HorizontalAxis))
    {
        if (move.x < 0.0f)
            move.x = -1.0f;
        if (move.x > 0.0f)
            move.x = 1.0f;
    }
    if (in->GetButtonDown(m_VerticalAxis))
    {
        if (move.y < 0.0f)
            move.y = -1.0f;
        if (move.y > 0.0f)
            move.y = 1.0f;
    }
    return move;
}

// Returns whether the selected object used the event, which decides if navigation may follow.
bool StandaloneInputModule::SendSelectedUpdate()
{
    Ref<GameObject> selected = get_eventSystem()->get_currentSelectedObject();
    if (selected.IsNull())
        return false;
    Ref<BaseEventInfo> data = GetBaseEventInfo();
    EventDispatch::Execute<ISelectedUpdateReceiver>(selected, data.Get(), EventDispatch::get_selectedUpdateFunction());
    return data->get_used();
}

// Sends moves at a limited rate. With the default timing, a move at 2.0 s is followed by the next
// after 2.5 s if the direction is held, and from then on by one about every 0.1 s.
bool StandaloneInputModule::SendMoveEventToSelectedObject()
{
    const float now = ZeruzEngine::Time::get_unscaledTime();
    const Vector2 move = ReadMoveVector();
    // Letting go resets the count, so the next move in the same direction waits for the longer
    // delay again.
    if (Mathf::Approximately(move.x, 0.0f) && Mathf::Approximately(move.y, 0.0f))
    {
        m_RepeatCount = 0;
        return false;
    }
    Ref<InputSource> in = get_input();
    // A positive dot product means less than 90 degrees apart, so a slightly wavering stick still
    // counts as held in one direction.
    const bool sameDirection = Vector2::Dot(move, m_LastMoveVector) > 0.0f;
    // A fresh button press is let through at once, whatever the timers say.
    bool allowed = in->GetButtonDown(m_HorizontalAxis) || in->GetButtonDown(m_VerticalAxis);
    if (!allowed)
    {
        // The long delay applies just between the first and second move in one direction. A change
        // of direction waits only for the short interval.
        if (sameDirection && m_RepeatCount == 1)
            allowed = now > m_LastMoveTime + m_RepeatDelay;
        else
            allowed = now > m_LastMoveTime + 1.0f / m_MovesPerSecond;
    }
    if (!allowed)
        return false;
    Ref<AxisEventInfo> axis = GetAxisEventInfo(move.x, move.y, 0.6f);
    if (axis->moveDir != NavigationDirection::None)
    {
        EventDispatch::Execute<IMoveReceiver>(get_eventSystem()->get_currentSelectedObject(), axis.Get(), EventDispatch::get_moveFunction());
        // A new direction starts counting from 0 and the increment makes it 1, which brings the
        // long delay into force. Time and vector are stored only when a move was really sent.
        if (!sameDirection)
            m_RepeatCount = 0;
        ++m_RepeatCount;
        m_LastMoveTime = now;
        m_LastMoveVector = move;
    }
    else
        m_RepeatCount = 0;
    return axis->get_used();
}

bool StandaloneInputModule::SendSubmitAndCancel()
{
    if (get_eventSystem()->get_currentSelectedObject().IsNull())
        return false;
    // Submit and cancel share this event object. If both buttons go down in one frame both are
    // sent, and the result covers the two together.
    Ref<BaseEventInfo> data = GetBaseEventInfo();
    Ref<InputSource> in = get_input();
    if (in->GetButtonDown(m_SubmitButton))
        EventDispatch::Execute<ISubmitReceiver>(get_eventSystem()->get_currentSelectedObject(), data.Get(), EventDispatch::get_submitFunction());
    if (in->GetButtonDown(m_CancelButton))
        EventDispatch::Execute<ICancelReceiver>(get_eventSystem()->get_currentSelectedObject(), data.Get(), EventDispatch::get_cancelFunction());
    return data->get_used();
}

void StandaloneInputModule::ProcessMouseEvent(int32_t id)
{
    Ref<MouseButtonSet> buttons = GetMousePointerEventData(id);
    Ref<MouseButtonFrame> left = buttons->GetButton(PointerButton::Left)->frame;
    m_FocusedObject = left->record->currentRaycast.m_GameObject;
    // Press steps come before move and drag, since those read the pressed and dragged objects the
    // press steps store. Hover is updated through the left record alone; the other two buttons
    // just press and drag.
    ProcessMousePress(left.Get());
    ProcessMove(left->record.Get());
    ProcessDrag(left->record.Get());
    for (PointerButton b : {PointerButton::Right, PointerButton::Middle})
    {
        Ref<MouseButtonFrame> frame = buttons->GetButton(b)->frame;
        ProcessMousePress(frame.Get());
        ProcessDrag(frame->record.Get());
    }
    PointerEventInfo* leftRecord = left->record.Get();
    // The scroll goes to the nearest handler at or above the object under the pointer. Frames
    // without wheel movement skip the search.
    if (!Mathf::Approximately(leftRecord->scrollDelta.get_sqrMagnitude(), 0.0f))
    {
        Ref<GameObject> target = EventDispatch::GetEventHandler<IScrollReceiver>(leftRecord->currentRaycast.m_GameObject);
        EventDispatch::ExecuteHierarchy<IScrollReceiver>(target, leftRecord, EventDispatch::get_scrollFunction());
    }
}

// Press is handled before release, so a button that went down and up in one frame still gives a
// complete click. The record is remembered so that TickModule can end its drag when focus is lost.
void StandaloneInputModule::ProcessMousePress(MouseButtonFrame* data)
{
    PointerEventInfo* pointerEvent = data->record.Get();
    const Ref<GameObject> over = pointerEvent->currentRaycast.m_GameObject;
    if (data->WasPressedThisFrame())
    {
        ProcessPressSteps(pointerEvent, over, false);
        m_LastPointerRecord = pointerEvent;
    }
    if (data->WasReleasedThisFrame())
    {
        ProcessReleaseSteps(pointerEvent, over);
        // If the object under the pointer changed, the whole hover is taken down and built up
        // again. Two calls are used because one direct call would leave out the ancestors shared
        // by both objects.
        if (!Same(over, pointerEvent->pointerEnter))
        {
            HandlePointerExitAndEnter(pointerEvent, nullptr);
            HandlePointerExitAndEnter(pointerEvent, over);
        }
        m_LastPointerRecord = pointerEvent;
    }
}

// --- touch input module -----------------------------------------------------------------------

void TouchInputModule::rt_Describe(rt::ClassBuilder<TouchInputModule>& b)
{
    b.Field("m_LastMousePosition", &TouchInputModule::m_LastMousePosition, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_MousePosition", &TouchInputModule::m_MousePosition, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_LastPointerRecord", &TouchInputModule::m_LastPointerRecord, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_ForceModuleActive", &TouchInputModule::m_ForceModuleActive, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>()
        .Attribute<ZeruzEngine::Serialization::FormerlySerializedAsAttribute>()
        .FormerName("m_AllowActivationOnStandalone");
}

// On a device without touch support the left mouse button plays the part of a finger.
bool TouchInputModule::UsesMouseAsTouch() { return !get_input()->get_touchSupported(); }

// Ends the drag on any platform when focus is lost, unlike the standalone module, and keeps
// sampling the mouse so that the stored positions stay current.
void TouchInputModule::TickModule()
{
    if (!get_eventSystem()->get_isFocused())
    {
        EndDragOf(m_LastPointerRecord.Get());
        m_LastPointerRecord = nullptr;
    }
    m_LastMousePosition = m_MousePosition;
    m_MousePosition = get_input()->get_mousePosition();
}

// Without touch support the module counts as supported just when it is forced active, so the event
// system reaches the mouse path only with that flag set.
bool TouchInputModule::IsModuleSupported() { return m_ForceModuleActive || get_input()->get_touchSupported(); }

bool TouchInputModule::ShouldActivateModule()
{
    if (!InputModuleBase::ShouldActivateModule())
        return false;
    if (m_ForceModuleActive)
        return true;
    if (UsesMouseAsTouch())
        return get_input()->GetMouseButtonDown(0) || (m_MousePosition - m_LastMousePosition).get_sqrMagnitude() > 0.0f;
    return get_input()->get_touchCount() > 0;
}

void TouchInputModule::Process()
{
    if (UsesMouseAsTouch())
        ProcessMouseAsTouch();
    else
        ProcessTouchEvents();
}

// Feeds the left button through the same press steps as a real touch.
void TouchInputModule::ProcessMouseAsTouch()
{
    Ref<MouseButtonSet> buttons = GetMousePointerEventData(0);
    Ref<MouseButtonFrame> left = buttons->GetButton(PointerButton::Left)->frame;
    PointerEventInfo* record = left->record.Get();
    if (left->WasPressedThisFrame())
        record->delta = Vector2();
    ProcessTouchPress(record, left->WasPressedThisFrame(), left->WasReleasedThisFrame());
    // A finger that is not down does not hover, so move and drag run only while the button is
    // held.
    if (get_input()->GetMouseButton(0))
    {
        ProcessMove(record);
        ProcessDrag(record);
    }
}

Ref<System::String> TouchInputModule::ToString()
{
    std::string s = UsesMouseAsTouch() ? "Touches faked from the mouse" : "Touches from the device";
    s += "\n";
    if (UsesMouseAsTouch())
    {
        // Looks the record up without creating one, so asking for the text does not change the
        // module's state.
        Ref<PointerEventInfo> left = GetLastPointerRecord(kMouseLeftId);
        if (!left.IsNull())
            s += rt::ToUtf8(left->ToString().Get());
    }
    else
        m_PointerRecords->ForEach([&s](const int32_t& id, const Ref<PointerEventInfo>& record) {
            s += std::to_string(id) + "\n" + rt::ToUtf8(record->ToString().Get()) + "\n";
        });
    return rt::NewString(s.c_str());
}
}  // namespace ZeruzUI

// Registration stands outside the namespace and uses qualified names. The touch module's line is
// wrapped in its own markers because it names a deprecated type.
ZERUZ_REGISTER(ZeruzUI::EventSystem)
ZERUZ_REGISTER(ZeruzUI::InputSource)
ZERUZ_REGISTER(ZeruzUI::InputModuleBase)
ZERUZ_REGISTER(ZeruzUI::ButtonFrameState)
ZERUZ_REGISTER(ZeruzUI::MouseButtonFrame)
ZERUZ_REGISTER(ZeruzUI::MouseButtonEntry)
ZERUZ_REGISTER(ZeruzUI::MouseButtonSet)
ZERUZ_REGISTER(ZeruzUI::PointerInputModuleBase)
ZERUZ_REGISTER(ZeruzUI::StandaloneInputModule)
ZERUZ_UI_USES_DEPRECATED_BEGIN
ZERUZ_REGISTER(ZeruzUI::TouchInputModule)
ZERUZ_UI_USES_DEPRECATED_END
