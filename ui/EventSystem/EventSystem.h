// The event system: each frame the current one ticks its input modules,
// chooses the active module and lets it process input; it holds the
// selection and orders raycast hits front to back.
//
// Thread rule: main thread.
#pragma once
#include "ui/EventSystem/EventDispatch.h"
#include "ui/EventSystem/Raycasters.h"
#include "ui/EventSystem/UIComponentBase.h"

namespace ZeruzUI
{
struct InputModuleBase;

struct EventSystem : UIComponentBase
{
    Ref<System::Collections::Generic::List<Ref<InputModuleBase>>> m_InputModules;
    // Has a getter but no setter among the accessors; ChangeEventModule is the member that takes a
    // new module.
    Ref<InputModuleBase> m_CurrentInputModule;
    Ref<GameObject> m_FirstSelected;
    bool m_SendNavigationEvents;
    int32_t m_DragThreshold;
    // Also without a plain setter: a new selection is passed to SetSelectedObject together with an
    // event record, whereas m_FirstSelected can be assigned directly.
    Ref<GameObject> m_CurrentSelected;
    bool m_HasFocus;
    bool m_IsSelecting;
    Ref<BaseEventInfo> m_SelectionEventCache;

    void Ctor();
    static Ref<EventSystem> get_current();
    static void set_current(Ref<EventSystem> value);
    // Static, so the list belongs to the class and not to one system. Callers receive a plain
    // pointer and hold no reference to the list.
    static System::Collections::Generic::List<Ref<EventSystem>>* EventSystems();

    bool get_sendNavigationEvents() { return m_SendNavigationEvents; }
    void set_sendNavigationEvents(bool value) { m_SendNavigationEvents = value; }
    int32_t get_dragThreshold() { return m_DragThreshold; }
    // Stores the number as given, with no clamping, so zero and negative values are kept.
    void set_dragThreshold(int32_t value) { m_DragThreshold = value; }
    Ref<GameObject> get_firstSelectedObject() { return m_FirstSelected; }
    void set_firstSelectedObject(Ref<GameObject> value) { m_FirstSelected = value; }
    Ref<InputModuleBase> get_currentInputModule() { return m_CurrentInputModule; }
    Ref<GameObject> get_currentSelectedObject() { return m_CurrentSelected; }
    bool get_isFocused() { return m_HasFocus; }
    bool get_isSelecting() { return m_IsSelecting; }
    // Callers still compile, with a warning, but get null whatever was selected before.
    [[deprecated("lastSelectedGameObject is no longer supported")]]
    Ref<GameObject> get_lastSelectedGameObject() { return nullptr; }
    Ref<BaseEventInfo> get_selectionEventCache();

    void SetSelectedObject(Ref<GameObject> selected, Ref<BaseEventInfo> pointer);
    // For callers that have no event record at hand: it supplies the one from
    // get_selectionEventCache, so the receivers' record is not a pointer or axis record made by
    // the caller.
    void SetSelectedObjectSimple(Ref<GameObject> selected) { SetSelectedObject(selected, get_selectionEventCache()); }
    void UpdateModules();
    void RaycastAll(Ref<PointerEventInfo> eventInfo, Ref<RaycastResultList> results);
    static int32_t RaycastComparer(const RaycastResult& a, const RaycastResult& b);
    bool IsPointerOverObject(int32_t pointerId = -1);

    void OnEnable() override;
    void OnDisable() override;
    // Only records the state that get_isFocused reports; no module or selection is touched here.
    void OnApplicationFocus(bool hasFocus) { m_HasFocus = hasFocus; }
    void Update();
    void TickModules();
    void ChangeEventModule(Ref<InputModuleBase> module);
    Ref<System::String> ToString();

    // Described beside the input modules, whose class it names.
    ZERUZ_CLASS(EventSystem, UIComponentBase, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_EVENTS_NS, "EventSystem");
};
}  // namespace ZeruzUI
