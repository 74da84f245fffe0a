// The records that describe a user action (base, navigation, pointer), the
// result of a raycast, and the seventeen receiver interfaces components
// implement to hear them.
//
// Thread rule: main thread.
#pragma once
#include <string>

#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "ui/Core/UIAssembly.h"

namespace ZeruzUI
{
// Declared only, because the records hold these types through Ref. EventSystem.h reaches this
// header through EventDispatch.h, so including it from here would form a cycle.
struct EventSystem;
struct RaycasterBase;
using ZeruzEngine::GameObject;
using ZeruzEngine::Vector2;
using ZeruzEngine::Vector3;

#define ZERUZ_UI_EVENTS_NS "ZeruzEngine.EventSystems"

// An object's name for the package's texts; "Null" for none.
std::string ObjectName(const Ref<GameObject>& go);

// None is 4 and Left is 0, so a zero-filled direction reads as Left. Code that means "no
// direction" has to store None explicitly, as AxisEventInfo::Ctor does.
enum class NavigationDirection : int32_t
{
    Left = 0,
    Up = 1,
    Right = 2,
    Down = 3,
    None = 4,
};

enum class PointerButton : int32_t
{
    Left = 0,
    Right = 1,
    Middle = 2,
};
}  // namespace ZeruzUI

// Written at global scope with qualified names, which is why the namespace is closed above and
// opened again below.
ZERUZ_ENUM(ZeruzUI::NavigationDirection, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_EVENTS_NS, "NavigationDirection")
ZERUZ_ENUM(ZeruzUI::PointerButton, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_EVENTS_NS, "PointerButton")

namespace ZeruzUI
{
// A value type: lists and pointer records store their own copy, so changing one copy leaves the
// others alone. The references inside still lead to the same object and raycaster.
struct RaycastResult
{
    Ref<GameObject> m_GameObject;
    Ref<RaycasterBase> module;
    float distance;
    // Position in the shared result list when the hit was added, kept as a float. GraphicRaycaster
    // stores the list's count before adding, so a hit that follows three others gets 3.0.
    float index;
    int32_t depth;
    int32_t sortingLayer;
    int32_t sortingOrder;
    // GraphicRaycaster fills in neither this nor worldNormal, so code reading its results cannot
    // take a hit point or surface direction from them.
    Vector3 worldPosition;
    Vector3 worldNormal;
    Vector2 screenPosition;
    int32_t displayIndex;

    Ref<GameObject> get_gameObject() const { return m_GameObject; }
    void set_gameObject(Ref<GameObject> value) { m_GameObject = value; }
    bool isValid() const;
    // Overwrites the whole struct with a fresh value, which drops both references. A field added
    // later is reset too, with no change here.
    void Clear() { *this = RaycastResult(); }
    Ref<System::String> ToString() const;

    // Described beside the raycaster base, whose class it names.
    ZERUZ_STRUCT(RaycastResult, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_EVENTS_NS, "RaycastResult", true);
};

// Base of the records, holding one flag that goes up with Use and comes down only with Reset.
// EventDispatch::Execute does not read the flag, so a receiver that marks the record used does not
// stop delivery to the remaining receivers on the same object; code that cares has to ask
// get_used.
struct AbstractEventInfo : System::Object
{
    bool m_Used;

    // Lowers the flag and touches nothing else. Neither AxisEventInfo nor PointerEventInfo
    // overrides it, so whoever reuses such a record must also overwrite its direction, position or
    // press data.
    virtual void Reset() { m_Used = false; }
    virtual void Use() { m_Used = true; }
    virtual bool get_used() { return m_Used; }
    ZERUZ_CLASS(AbstractEventInfo, System::Object, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_EVENTS_NS, "AbstractEventInfo")
    {
        b.Field("m_Used", &AbstractEventInfo::m_Used, rt::kFieldFamily)
            .Method<&AbstractEventInfo::Reset>("Reset")
            .Method<&AbstractEventInfo::Use>("Use")
            .Method<&AbstractEventInfo::get_used>("get_used");
    }
};

struct BaseEventInfo : AbstractEventInfo
{
    Ref<EventSystem> m_EventSystem;

    void Ctor(Ref<EventSystem> eventSystem) { m_EventSystem = eventSystem; }
    Ref<EventSystem> get_eventSystem() { return m_EventSystem; }
    void set_selectedObject(Ref<GameObject> value);
    // Described beside the event system, whose class it names.
    ZERUZ_CLASS(BaseEventInfo, AbstractEventInfo, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_EVENTS_NS, "BaseEventInfo");
};

struct AxisEventInfo : BaseEventInfo
{
    Vector2 moveVector;
    NavigationDirection moveDir;

    // Ctor is not virtual and this one hides the base version, so the base call has to be explicit
    // or m_EventSystem would not be set.
    void Ctor(Ref<EventSystem> eventSystem)
    {
        BaseEventInfo::Ctor(eventSystem);
        moveVector = Vector2();
        moveDir = NavigationDirection::None;
    }
    ZERUZ_CLASS(AxisEventInfo, BaseEventInfo, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_EVENTS_NS, "AxisEventInfo")
    {
        b.Field("moveVector", &AxisEventInfo::moveVector).Field("moveDir", &AxisEventInfo::moveDir);
    }
};

// The record passed to the pointer, drag, drop and scroll receivers. One instance is handed by
// reference to each receiver in turn, so a change made by one is visible to those called after it.
struct PointerEventInfo : BaseEventInfo
{
    Ref<GameObject> pointerEnter;
    // Described as private, unlike its neighbours; other code goes through get_pointerPress and
    // set_pointerPress.
    Ref<GameObject> m_PointerPress;
    Ref<GameObject> previousPress;
    Ref<GameObject> rawPress;
    Ref<GameObject> pointerDrag;
    // This and pressRaycast are held by value, so replacing the current hit as the pointer moves
    // leaves the hit saved for the press intact.
    RaycastResult currentRaycast;
    RaycastResult pressRaycast;
    Ref<System::Collections::Generic::List<Ref<GameObject>>> hovered;
    bool clickEligible;
    int32_t pointerId;
    Vector2 position;
    Vector2 delta;
    Vector2 pressPosition;
    float clickTime;
    int32_t clickCount;
    Vector2 scrollDelta;
    bool applyDragThreshold;
    bool isDragging;
    PointerButton button;

    void Ctor(Ref<EventSystem> eventSystem);
    Ref<GameObject> get_pointerPress() { return m_PointerPress; }
    void set_pointerPress(Ref<GameObject> value);
    // Compares the squared length, which needs no square root: a delta of (3, 4) gives 25 and
    // counts as moving, while (0, 0) gives 0 and does not. There is no dead zone here;
    // applyDragThreshold is not consulted.
    bool IsPointerMoving() { return delta.get_sqrMagnitude() > 0.0f; }
    // Squaring removes the sign, so scrolling by (0, -1) counts just as (0, 1) does.
    bool IsScrolling() { return scrollDelta.get_sqrMagnitude() > 0.0f; }
    Ref<ZeruzEngine::Camera> get_enterEventCamera();
    Ref<ZeruzEngine::Camera> get_pressEventCamera();
    Ref<System::String> ToString();

    ZERUZ_CLASS(PointerEventInfo, BaseEventInfo, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_EVENTS_NS, "PointerEventInfo")
    {
        b.Field("pointerEnter", &PointerEventInfo::pointerEnter)
            .Field("m_PointerPress", &PointerEventInfo::m_PointerPress, rt::kFieldPrivate)
            .Field("previousPress", &PointerEventInfo::previousPress)
            .Field("rawPress", &PointerEventInfo::rawPress)
            .Field("pointerDrag", &PointerEventInfo::pointerDrag)
            .Field("currentRaycast", &PointerEventInfo::currentRaycast)
            .Field("pressRaycast", &PointerEventInfo::pressRaycast)
            .Field("hovered", &PointerEventInfo::hovered)
            .Field("clickEligible", &PointerEventInfo::clickEligible)
            .Field("pointerId", &PointerEventInfo::pointerId)
            .Field("position", &PointerEventInfo::position)
            .Field("delta", &PointerEventInfo::delta)
            .Field("pressPosition", &PointerEventInfo::pressPosition)
            .Field("clickTime", &PointerEventInfo::clickTime)
            .Field("clickCount", &PointerEventInfo::clickCount)
            .Field("scrollDelta", &PointerEventInfo::scrollDelta)
            .Field("applyDragThreshold", &PointerEventInfo::applyDragThreshold)
            .Field("isDragging", &PointerEventInfo::isDragging)
            .Field("button", &PointerEventInfo::button)
            .Method<&PointerEventInfo::ToString>("ToString");
    }
};

// --- receivers ---------------------------------------------------------------

struct IEventReceiver
{
    // This root has no operation of its own, so the virtual destructor is what makes it
    // polymorphic and usable as the source of a dynamic_cast.
    virtual ~IEventReceiver() {}
    ZERUZ_INTERFACE(IEventReceiver, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_EVENTS_NS, "IEventReceiver") {}
};

// One interface per kind, each with its one operation over its record.
#define ZERUZ_UI_RECEIVER(Iface, Op, Record)                                                   \
    struct Iface : virtual IEventReceiver                                                      \
    {                                                                                          \
        virtual void Op(Ref<Record> eventInfo) = 0;                                            \
        ZERUZ_INTERFACE(Iface, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_EVENTS_NS, #Iface)                  \
        {                                                                                      \
            b.Implements<IEventReceiver>().Method<&Iface::Op>(#Op);                            \
        }                                                                                      \
    };

// kind, interface, operation, record type, executor check (true: checked)
#define ZERUZ_UI_EVENT_KINDS(X)                                                              \
    X(PointerEnter, IPointerEnterReceiver, OnPointerEnter, PointerEventInfo, pointerEnter)   \
    X(PointerExit, IPointerExitReceiver, OnPointerExit, PointerEventInfo, pointerExit)       \
    X(PointerDown, IPointerDownReceiver, OnPointerDown, PointerEventInfo, pointerDown)       \
    X(PointerUp, IPointerUpReceiver, OnPointerUp, PointerEventInfo, pointerUp)               \
    X(PointerClick, IPointerClickReceiver, OnPointerClick, PointerEventInfo, pointerClick)   \
    X(DragCandidate, IDragCandidateReceiver, OnDragCandidate, PointerEventInfo, dragCandidate) \
    X(DragBegin, IDragBeginReceiver, OnDragBegin, PointerEventInfo, dragBegin)               \
    X(Drag, IDragReceiver, OnDrag, PointerEventInfo, drag)                                   \
    X(DragEnd, IDragEndReceiver, OnDragEnd, PointerEventInfo, dragEnd)                       \
    X(Drop, IDropReceiver, OnDrop, PointerEventInfo, drop)                                   \
    X(Scroll, IScrollReceiver, OnScroll, PointerEventInfo, scroll)                           \
    X(SelectedUpdate, ISelectedUpdateReceiver, OnSelectedUpdate, BaseEventInfo, selectedUpdate) \
    X(Select, ISelectReceiver, OnSelect, BaseEventInfo, select)                              \
    X(Deselect, IDeselectReceiver, OnDeselect, BaseEventInfo, deselect)                      \
    X(Move, IMoveReceiver, OnMove, AxisEventInfo, move)                                      \
    X(Submit, ISubmitReceiver, OnSubmit, BaseEventInfo, submit)                              \
    X(Cancel, ICancelReceiver, OnCancel, BaseEventInfo, cancel)

// Adapts the five-column kind list to the three columns a receiver needs, dropping Kind and fn.
#define ZERUZ_UI_DECLARE_RECEIVER(Kind, Iface, Op, Record, fn) ZERUZ_UI_RECEIVER(Iface, Op, Record)
// The Scroll row, for example, becomes IScrollReceiver with a pure virtual OnScroll taking a
// Ref<PointerEventInfo>. The interfaces derive virtually from IEventReceiver, so a class
// implementing several has one shared root; with plain inheritance, converting it to
// IEventReceiver would be ambiguous.
ZERUZ_UI_EVENT_KINDS(ZERUZ_UI_DECLARE_RECEIVER)
#undef ZERUZ_UI_DECLARE_RECEIVER
}  // namespace ZeruzUI
