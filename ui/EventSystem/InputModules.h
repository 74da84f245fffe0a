// Input modules: the input source over the engine's input, the module base
// with its shared steps, the pointer base that keeps one record per pointer,
// and the standalone and touch modules that turn presses, moves and
// navigation into events.
//
// Thread rule: main thread.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/Application/Input.h"
#include "ui/Core/DeprecatedMembers.h"
#include "ui/EventSystem/EventSystem.h"

namespace ZeruzUI
{
using ZeruzEngine::Touch;

// The values are exclusive states, not flags to be combined. A press and a release that fall in
// the same frame have their own value, so code that compares with Pressed alone misses a quick
// click; the two tests on MouseButtonFrame cover that case.
enum class ButtonFrameState : int32_t
{
    Pressed = 0,
    Released = 1,
    PressedAndReleased = 2,
    NotChanged = 3,
};
}  // namespace ZeruzUI

ZERUZ_ENUM(ZeruzUI::ButtonFrameState, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_EVENTS_NS, "ButtonFrameState")

namespace ZeruzUI
{

// Positions of the pointer across displays.
struct DisplayPointerUtilities
{
    static bool GetDragPosition(PointerEventInfo* eventInfo, Vector2* position);
    static Vector3 MousePositionOnMainDisplay();
};

// Every read is virtual, so a derived source can replace single calls and inherit the others. A
// module holds two of these: the override set from outside and its default.
struct InputSource : UIComponentBase
{
    virtual Ref<System::String> get_compositionString();
    virtual ZeruzEngine::IMECompositionMode get_imeCompositionMode();
    virtual void set_imeCompositionMode(ZeruzEngine::IMECompositionMode value);
    virtual Vector2 get_compositionCursorPos();
    virtual void set_compositionCursorPos(Vector2 value);
    virtual bool get_mousePresent();
    virtual bool GetMouseButtonDown(int32_t button);
    virtual bool GetMouseButtonUp(int32_t button);
    virtual bool GetMouseButton(int32_t button);
    virtual Vector2 get_mousePosition();
    virtual Vector2 get_mouseScrollDelta();
    virtual bool get_touchSupported();
    virtual int32_t get_touchCount();
    virtual Touch GetTouch(int32_t index);
    virtual float GetAxisRaw(Ref<System::String> axisName);
    virtual bool GetButtonDown(Ref<System::String> buttonName);
    ZERUZ_CLASS(InputSource, UIComponentBase, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_EVENTS_NS, "InputSource") {}
};

struct InputModuleBase : UIComponentBase
{
    // Created once in Ctor and kept as a member, so the same list object can be filled again
    // without a new allocation.
    Ref<RaycastResultList> m_RaycastResultCache;
    Ref<AxisEventInfo> m_AxisEventInfo;
    Ref<EventSystem> m_EventSystem;
    Ref<BaseEventInfo> m_BaseEventInfo;
    Ref<InputSource> m_InputOverride;
    Ref<InputSource> m_DefaultInput;

    // An ordinary method, not a C++ constructor, so nothing chains it by itself. A derived type
    // that declares its own Ctor hides this one and has to call it, or m_RaycastResultCache stays
    // null.
    void Ctor() { m_RaycastResultCache = rt::New<RaycastResultList>(); }
    // Pure virtual: a module can only be instantiated once it supplies its own per-update work.
    virtual void Process() = 0;
    virtual Ref<AxisEventInfo> GetAxisEventInfo(float x, float y, float deadZone);
    virtual Ref<BaseEventInfo> GetBaseEventInfo();
    // The base keeps no pointer records, so it answers false for every id. PointerInputModuleBase,
    // which does keep them, overrides this.
    virtual bool IsPointerOverObject(int32_t) { return false; }
    // Both conditions are needed: an enabled component on an object whose parent is inactive still
    // yields false. The standalone and touch modules replace this test with their own.
    virtual bool ShouldActivateModule() { return get_enabled() && get_gameObject()->get_activeInHierarchy(); }
    virtual void DeactivateModule() {}
    virtual void ActivateModule() {}
    virtual void TickModule() {}
    virtual bool IsModuleSupported() { return true; }
    void OnEnable() override;
    void OnDisable() override;

    Ref<InputSource> get_input();
    // Hands back the override exactly as stored, null when none was set; it does not fall back to
    // m_DefaultInput.
    Ref<InputSource> get_inputOverride() { return m_InputOverride; }
    // No check is made on the value, so passing null is the way to remove an override.
    void set_inputOverride(Ref<InputSource> value) { m_InputOverride = value; }
    Ref<EventSystem> get_eventSystem() { return m_EventSystem; }

    static RaycastResult FindFirstRaycast(RaycastResultList* candidates);
    static NavigationDirection DetermineMoveDirection(float x, float y, float deadZone);
    // Fixes the dead zone at 0.6. A caller that needs another threshold passes it to the
    // three-argument overload, which does the work for both.
    static NavigationDirection DetermineMoveDirection(float x, float y) { return DetermineMoveDirection(x, y, 0.6f); }
    static Ref<GameObject> FindCommonRoot(Ref<GameObject> a, Ref<GameObject> b);
    void HandlePointerExitAndEnter(PointerEventInfo* currentPointer, Ref<GameObject> newEnterTarget);

    ZERUZ_CLASS(InputModuleBase, UIComponentBase, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_EVENTS_NS, "InputModuleBase")
    {
        // None of the six fields is serialized, so they carry nothing over from saved data. A new
        // field that must be saved needs different flags from these.
        b.Field("m_RaycastResultCache", &InputModuleBase::m_RaycastResultCache, rt::kFieldFamily | rt::kFieldNotSerialized)
            .Field("m_AxisEventInfo", &InputModuleBase::m_AxisEventInfo, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Field("m_EventSystem", &InputModuleBase::m_EventSystem, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Field("m_BaseEventInfo", &InputModuleBase::m_BaseEventInfo, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Field("m_InputOverride", &InputModuleBase::m_InputOverride, rt::kFieldFamily | rt::kFieldNotSerialized)
            .Field("m_DefaultInput", &InputModuleBase::m_DefaultInput, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Ctor<&InputModuleBase::Ctor>();
    }
};

}  // namespace ZeruzUI

namespace ZeruzUI
{

// Ties what a button did this frame to the pointer record it concerns. The record is held by
// reference, so changes made through it are seen by the other holders of the same record.
struct MouseButtonFrame : System::Object
{
    ButtonFrameState state;
    Ref<PointerEventInfo> record;
    // True for states 0 and 2. With PressedAndReleased (2) both this and WasReleasedThisFrame
    // hold; with NotChanged (3) neither does, which also means that a button held down without a
    // change reports nothing here.
    bool WasPressedThisFrame() { return state == ButtonFrameState::Pressed || state == ButtonFrameState::PressedAndReleased; }
    // Can be true together with WasPressedThisFrame, so a caller needs two separate tests; an else
    // between them would lose the release of a click that starts and ends in one frame.
    bool WasReleasedThisFrame() { return state == ButtonFrameState::Released || state == ButtonFrameState::PressedAndReleased; }
    ZERUZ_CLASS(MouseButtonFrame, System::Object, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_EVENTS_NS, "MouseButtonFrame")
    {
        b.Field("state", &MouseButtonFrame::state).Field("record", &MouseButtonFrame::record);
    }
};

struct MouseButtonEntry : System::Object
{
    PointerButton button;
    Ref<MouseButtonFrame> frame;
    ZERUZ_CLASS(MouseButtonEntry, System::Object, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_EVENTS_NS, "MouseButtonEntry")
    {
        b.Field("button", &MouseButtonEntry::button).Field("frame", &MouseButtonEntry::frame);
    }
};

// Keeps the buttons as a list of entries, each naming its own button, so an entry is identified by
// its button field and not by its position.
struct MouseButtonSet : System::Object
{
    Ref<System::Collections::Generic::List<Ref<MouseButtonEntry>>> m_Entries;
    // The list starts empty: no entry for a button exists just because the set does.
    void Ctor() { m_Entries = rt::New<System::Collections::Generic::List<Ref<MouseButtonEntry>>>(); }
    Ref<MouseButtonEntry> GetButton(PointerButton button);
    void SetButtonState(PointerButton button, ButtonFrameState state, Ref<PointerEventInfo> record);
    ZERUZ_CLASS(MouseButtonSet, System::Object, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_EVENTS_NS, "MouseButtonSet")
    {
        b.Field("m_Entries", &MouseButtonSet::m_Entries, rt::kFieldPrivate);
    }
};

// Pointer id to record. The key has to equal the pointerId inside the record, because
// RemovePointerRecord finds the entry through that field.
typedef System::Collections::Generic::Dictionary<int32_t, Ref<PointerEventInfo>> PointerRecordMap;

struct PointerInputModuleBase : InputModuleBase
{
    // The three mouse ids are distinct and negative, so as keys in m_PointerRecords they cannot
    // collide with each other or with an id of zero or above.
    static constexpr int32_t kMouseLeftId = -1;
    static constexpr int32_t kMouseRightId = -2;
    static constexpr int32_t kMouseMiddleId = -3;

    Ref<PointerRecordMap> m_PointerRecords;
    Ref<MouseButtonSet> m_MouseButtons;

    void Ctor()
    {
        // Has to be called by hand, since this Ctor hides the base one; without it the module
        // would run with a null raycast result list.
        InputModuleBase::Ctor();
        m_PointerRecords = rt::New<PointerRecordMap>();
        m_MouseButtons = rt::New<MouseButtonSet>();
    }
    // Id 0 stands for the default mouse. The call goes through the virtual overload, so a module
    // that overrides GetMousePointerEventData(int32_t) changes this form as well.
    virtual Ref<MouseButtonSet> GetMousePointerEventDataDefault() { return GetMousePointerEventData(0); }
    virtual Ref<MouseButtonSet> GetMousePointerEventData(int32_t id);
    virtual void ProcessMove(PointerEventInfo* pointerEvent);
    virtual void ProcessDrag(PointerEventInfo* pointerEvent);
    bool IsPointerOverObject(int32_t pointerId) override;
    Ref<System::String> ToString();

    bool GetPointerRecord(int32_t id, Ref<PointerEventInfo>* data, bool create);
    Ref<PointerEventInfo> GetLastPointerRecord(int32_t id);
    // Removes by the id read from the record, so data must not be null and its pointerId must not
    // have changed since it was stored; otherwise the old entry stays in the map.
    void RemovePointerRecord(PointerEventInfo* data) { m_PointerRecords->Remove(data->pointerId); }
    Ref<PointerEventInfo> GetTouchPointerEventData(const Touch& input, bool* pressed, bool* released);
    static void CopyPointerState(PointerEventInfo* from, PointerEventInfo* to);
    ButtonFrameState GetButtonFrameState(int32_t buttonId);
    static bool PassesDragThreshold(Vector2 pressPos, Vector2 currentPos, float threshold, bool useDragThreshold);
    void ClearPointersAndSelection();
    void DeselectIfOtherTarget(Ref<GameObject> currentOverGo, BaseEventInfo* pointerEvent);
    // The drag end of a running drag of the record, when the focus is lost.
    static void EndDragOf(PointerEventInfo* record);
    // The press and release steps shared by the touch paths of both modules.
    void ProcessTouchPressSteps(PointerEventInfo* pointerEvent, bool pressed, bool released, Ref<PointerEventInfo>* lastRecord);
    void ProcessPressSteps(PointerEventInfo* pointerEvent, const Ref<GameObject>& over, bool enterStep);
    void ProcessReleaseSteps(PointerEventInfo* pointerEvent, const Ref<GameObject>& over);
    // The touch loop of both modules; true when a touch is down.
    bool ProcessTouchLoop(Ref<PointerEventInfo>* lastRecord);

    ZERUZ_CLASS(PointerInputModuleBase, InputModuleBase, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_EVENTS_NS, "PointerInputModuleBase")
    {
        // The flags describe the managed view only: derived managed types reach the records
        // (family access), while the button set is private. In C++ both are public members of the
        // struct.
        b.Field("m_PointerRecords", &PointerInputModuleBase::m_PointerRecords, rt::kFieldFamily | rt::kFieldNotSerialized)
            .Field("m_MouseButtons", &PointerInputModuleBase::m_MouseButtons, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Ctor<&PointerInputModuleBase::Ctor>();
    }
};

// Handles mouse, touch and axis navigation in one module. Its state falls into separate groups:
// timing and count for repeated moves, two mouse positions, the last pointer record, and the axis
// and button names that the input source is asked for.
struct StandaloneInputModule : PointerInputModuleBase
{
    static constexpr float kClickWindow = 0.3f;

    float m_LastMoveTime;
    Vector2 m_LastMoveVector;
    int32_t m_RepeatCount;
    Vector2 m_LastMousePosition;
    Vector2 m_MousePosition;
    Ref<GameObject> m_FocusedObject;
    Ref<PointerEventInfo> m_LastPointerRecord;
    Ref<System::String> m_HorizontalAxis;
    Ref<System::String> m_VerticalAxis;
    Ref<System::String> m_SubmitButton;
    Ref<System::String> m_CancelButton;
    float m_MovesPerSecond;
    float m_RepeatDelay;
    // One flag behind two property names: forceModuleActive and the deprecated
    // allowActivationOnMobileDevice read and write this same field, so old and new callers cannot
    // disagree.
    bool m_ForceModuleActive;

    void Ctor();
    bool get_forceModuleActive() { return m_ForceModuleActive; }
    void set_forceModuleActive(bool value) { m_ForceModuleActive = value; }
    [[deprecated("allowActivationOnMobileDevice has been deprecated. Use forceModuleActive instead (ZeruzUpgradable) -> forceModuleActive")]]
    bool get_allowActivationOnMobileDevice() { return m_ForceModuleActive; }
    [[deprecated("allowActivationOnMobileDevice has been deprecated. Use forceModuleActive instead (ZeruzUpgradable) -> forceModuleActive")]]
    void set_allowActivationOnMobileDevice(bool value) { m_ForceModuleActive = value; }
    float get_movesPerSecond() { return m_MovesPerSecond; }
    // Stored without a range check, so zero and negative rates are kept as given; code that turns
    // the rate into an interval has to allow for them.
    void set_movesPerSecond(float value) { m_MovesPerSecond = value; }
    float get_repeatDelay() { return m_RepeatDelay; }
    void set_repeatDelay(float value) { m_RepeatDelay = value; }
    Ref<System::String> get_horizontalAxis() { return m_HorizontalAxis; }
    void set_horizontalAxis(Ref<System::String> value) { m_HorizontalAxis = value; }
    Ref<System::String> get_verticalAxis() { return m_VerticalAxis; }
    void set_verticalAxis(Ref<System::String> value) { m_VerticalAxis = value; }
    Ref<System::String> get_submitButton() { return m_SubmitButton; }
    void set_submitButton(Ref<System::String> value) { m_SubmitButton = value; }
    Ref<System::String> get_cancelButton() { return m_CancelButton; }
    void set_cancelButton(Ref<System::String> value) { m_CancelButton = value; }
    Ref<GameObject> get_focusedObject() { return m_FocusedObject; }
    // Returns 0 whatever device was used last, so nothing can be decided from it; it remains only
    // for callers that still name it.
    [[deprecated("Mode is no longer needed on input module as it handles both mouse and keyboard simultaneously.")]]
    int32_t get_inputMode() { return 0; }

    bool IgnoresInputWithoutFocus();
    bool WithoutFocus();
    void TickModule() override;
    bool IsModuleSupported() override;
    bool ShouldActivateModule() override;
    void ActivateModule() override;
    // Replaces the empty base version. Both concrete modules use the same inherited clearing step,
    // so a change to ClearPointersAndSelection affects the deactivation of both.
    void DeactivateModule() override { ClearPointersAndSelection(); }
    void Process() override;
    Vector2 ReadMoveVector();
    bool SendSelectedUpdate();
    bool SendMoveEventToSelectedObject();
    bool SendSubmitAndCancel();
    // Passes the address of the field so that the shared loop can replace the last record of this
    // module. The result, true while a touch is down, goes on to the caller.
    bool ProcessTouchEvents() { return ProcessTouchLoop(&m_LastPointerRecord); }
    // Uses the same m_LastPointerRecord as ProcessTouchEvents, so presses handled by either route
    // update one record.
    void ProcessTouchPress(PointerEventInfo* pointerEvent, bool pressed, bool released)
    {
        ProcessTouchPressSteps(pointerEvent, pressed, released, &m_LastPointerRecord);
    }
    void ProcessMouseEvent(int32_t id = 0);
    void ProcessMousePress(MouseButtonFrame* data);

    ZERUZ_CLASS(StandaloneInputModule, PointerInputModuleBase, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_EVENTS_NS, "StandaloneInputModule");
};

// Differs from the standalone module mainly in scope: it has no navigation state and declares no
// Ctor, while its touch handling is the same inherited loop. A change to ProcessTouchLoop
// therefore reaches this type too.
struct [[deprecated("TouchInputModule is no longer required as Touch input is now handled in StandaloneInputModule.")]] TouchInputModule : PointerInputModuleBase
{
    Vector2 m_LastMousePosition;
    Vector2 m_MousePosition;
    Ref<PointerEventInfo> m_LastPointerRecord;
    // Separate from the field of the same name in StandaloneInputModule; forcing one module active
    // leaves the other as it was.
    bool m_ForceModuleActive;

    bool get_forceModuleActive() { return m_ForceModuleActive; }
    void set_forceModuleActive(bool value) { m_ForceModuleActive = value; }
    [[deprecated("allowActivationOnStandalone has been deprecated. Use forceModuleActive instead (ZeruzUpgradable) -> forceModuleActive")]]
    bool get_allowActivationOnStandalone() { return m_ForceModuleActive; }
    [[deprecated("allowActivationOnStandalone has been deprecated. Use forceModuleActive instead (ZeruzUpgradable) -> forceModuleActive")]]
    void set_allowActivationOnStandalone(bool value) { m_ForceModuleActive = value; }

    bool UsesMouseAsTouch();
    void TickModule() override;
    bool IsModuleSupported() override;
    bool ShouldActivateModule() override;
    void Process() override;
    void DeactivateModule() override { ClearPointersAndSelection(); }
    void ProcessMouseAsTouch();
    // Drops the result of the loop, so a caller here, unlike one of the standalone module, does
    // not learn whether a touch was down.
    void ProcessTouchEvents() { ProcessTouchLoop(&m_LastPointerRecord); }
    void ProcessTouchPress(PointerEventInfo* pointerEvent, bool pressed, bool released)
    {
        ProcessTouchPressSteps(pointerEvent, pressed, released, &m_LastPointerRecord);
    }
    Ref<System::String> ToString();

    ZERUZ_CLASS(TouchInputModule, PointerInputModuleBase, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_EVENTS_NS, "TouchInputModule");
};
}  // namespace ZeruzUI
