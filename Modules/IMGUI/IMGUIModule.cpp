/*
 * Runs the OnGUI methods of registered behaviours from two entry points: a player loop step that
 * works through queued input, and an overlay hook that repaints one display. Both hand an event to
 * DoGUIEvent, which loads the display's keyboard and window state into its GUIState, runs a layout
 * pass that also yields the depths, then sends the real event along the depth-sorted list.
 * IMGUIModule::DoGUI wraps a single OnGUI call in clip and control ID state and deals with its
 * exceptions. The manager and module exist between CreateIMGUIModule and DestroyIMGUIModule; the
 * hooks do nothing without a manager.
 */
#include "Modules/IMGUI/IMGUIModule.h"

#include <algorithm>
#include <vector>

#include "Modules/IMGUI/GUIResources.h"
#include "Modules/IMGUI/GUIWindows.h"
#include "Modules/IMGUI/IMGUIScriptingClasses.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/IMGUI/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerFrameSteps.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Utilities/BlockPool.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"

namespace
{
GUIManager* g_Manager = nullptr;
IMGUIModule* g_Module = nullptr;

constexpr int kCursorLocked = 1;

// The cast is unchecked, so a node linked into the manager's list must belong to a MonoBehaviour.
bool CallBehaviourGUI(Behaviour& behaviour, int layoutMode, int skinMode, int displayIndex)
{
    return static_cast<MonoBehaviour&>(behaviour).DoGUI(layoutMode, skinMode, displayIndex);
}

ControlIDList* BehaviourIDList(Behaviour& behaviour)
{
    return &static_cast<MonoBehaviour&>(behaviour).GetGUIControlIDs();
}

// A call is made only while its behaviour still exists.
bool CallSorted(const SortedGUICall& c, int layoutMode, int displayIndex)
{
    // Looks the behaviour up by ID before the pointer is touched, because an earlier OnGUI in the
    // same event may have destroyed it. An ID of 0 skips the lookup.
    if (c.instanceID != 0 && InstanceIDToObject(c.instanceID) == nullptr)
        return false;
    return c.call(*c.behaviour, layoutMode, 0, displayIndex);
}

bool IsCursorLocked()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr && screen->GetCursorLockState() == kCursorLocked;
}

void SendQueuedEventsStep()
{
    if (g_Manager != nullptr)
        g_Manager->SendQueuedEvents();
}

// Hands viewData back unchanged; the repaint is the whole effect.
const void* RepaintDisplayOverlay(int display, const void* viewData)
{
    if (g_Manager != nullptr)
        g_Manager->RepaintDisplay(display);
    return viewData;
}

// Registered for the time before a domain unload. Until ResumeGUI runs at the next domain set-up,
// DoGUI returns false without calling managed code.
void SuspendGUI()
{
    if (SharedGUIState* s = GetSharedGUIState())
        s->suspended = true;
}

void ResumeGUI()
{
    if (SharedGUIState* s = GetSharedGUIState())
        s->suspended = false;
}
}  // namespace

// ---- the manager ----------------------------------------------------------------

GUIManager::GUIManager()
{
    // The head of the circular behaviour list.
    m_Behaviours.previous = m_Behaviours.next = &m_Behaviours;
    for (int i = 0; i < kGUIDisplayCount; ++i)
    {
        // A display without input so far holds an ignored event. RepaintDisplay can still use it,
        // since it overwrites the type.
        m_SpareEvents[i] = InputEvent(i);
        m_SpareEvents[i].type = InputEvent::kIgnore;
    }
}

GUIManager::~GUIManager()
{
    ClearSortedList();
    // The nodes outlive this list, so each is unlinked rather than left pointing at a head that is
    // about to go.
    while (HasBehaviours())
        m_Behaviours.next->RemoveFromList();
    m_Behaviours.previous = m_Behaviours.next = nullptr;
    for (DisplayKeyboardState& k : m_KeyboardStates)
    {
        // The manager owns the window lists; a GUIState borrows one only for the length of an
        // event.
        delete k.windows;
        k.windows = nullptr;
    }
}

void GUIManager::AddGUIBehaviour(BehaviourListNode& link)
{
    // Unlinking first makes a second add move the node to the end instead of linking it twice. In
    // an empty list the head is its own predecessor, so the lines below need no special case.
    link.RemoveFromList();
    link.previous = m_Behaviours.previous;
    link.next = &m_Behaviours;
    m_Behaviours.previous->next = &link;
    m_Behaviours.previous = &link;
}

void GUIManager::ClearSortedList()
{
    BlockPool& pool = GetSortedGUICallPool();
    for (SortedGUICall* c = m_SortedFirst; c != nullptr;)
    {
        // Read before the block goes back to the pool, after which the node must not be touched.
        // The nodes hold plain values, so no destructor call is needed.
        SortedGUICall* next = c->next;
        pool.Deallocate(c);
        c = next;
    }
    m_SortedFirst = m_SortedLast = nullptr;
    m_SortedCount = 0;
}

void GUIManager::AppendSorted(int32_t depth, Behaviour* behaviour, int32_t instanceID)
{
    void* block = GetSortedGUICallPool().Allocate(sizeof(SortedGUICall));
    // With no block the behaviour drops out of the sorted calls for this event; its layout call
    // has already been made.
    if (block == nullptr)
        return;
    SortedGUICall* c = new (block) SortedGUICall{depth, behaviour, instanceID, &CallBehaviourGUI, &BehaviourIDList, m_SortedLast, nullptr};
    if (m_SortedLast != nullptr)
        m_SortedLast->next = c;
    else
        m_SortedFirst = c;
    m_SortedLast = c;
    ++m_SortedCount;
}

void GUIManager::SortSortedList()
{
    std::vector<SortedGUICall*> nodes;
    nodes.reserve(size_t(m_SortedCount));
    for (SortedGUICall* c = m_SortedFirst; c != nullptr; c = c->next)
        nodes.push_back(c);
    // Lowest depth comes first, which is the front. The sort is stable, so equal depths keep the
    // order of registration: A at 3, B at 1 and C at 1 become B, C, A.
    std::stable_sort(nodes.begin(), nodes.end(), [](const SortedGUICall* a, const SortedGUICall* b) { return a->depth < b->depth; });
    SortedGUICall* previous = nullptr;
    for (SortedGUICall* c : nodes)
    {
        // Relinks the same nodes in their new order. Each next starts as null and is filled in by
        // the following node, so the last one ends the list.
        c->previous = previous;
        c->next = nullptr;
        if (previous != nullptr)
            previous->next = c;
        previous = c;
    }
    m_SortedFirst = nodes.empty() ? nullptr : nodes.front();
    m_SortedLast = nodes.empty() ? nullptr : nodes.back();
}

void GUIManager::SendQueuedEvents()
{
    GUIEventManager& queue = GetGUIEventManager();
    // Keeps the latest event of each display for RepaintDisplay, which needs its mouse position
    // and other fields. This comes before the dispatch because used events leave the queue below.
    for (int d = 0; d < kGUIDisplayCount; ++d)
        if (const InputEvent* latest = queue.FindLastEventForDisplay(d))
            m_SpareEvents[d] = *latest;
    std::vector<int> used;
    for (int j = 0; j < queue.GetEventCount(); ++j)
    {
        // Works on a copy, as DoGUIEvent writes the resulting type back and the scripts it calls
        // may change the queue.
        InputEvent copy = queue.GetEventAt(j);
        // Mouse moves are not dispatched and stay in the queue; they still reach the GUI as the
        // position of a later repaint.
        if (copy.type == InputEvent::kMouseMove)
            continue;
        DoGUIEvent(copy, true);
        if (copy.type == InputEvent::kUsed)
            used.push_back(j);
    }
    // Removes from the back so that the remaining indices stay valid: with 1 and 3 used, removing
    // 1 first would shift the event at 3 to 2. The bounds test covers a queue that shrank during
    // the dispatch.
    for (size_t i = used.size(); i-- > 0;)
        if (used[i] < queue.GetEventCount())
            queue.RemoveEventAt(used[i]);
}

void GUIManager::RepaintDisplay(int displayIndex)
{
    // The input manager's text-field flag lasts until the GUI next repaints.
    GetInputManager().textFieldInput = false;
    if (displayIndex < 0 || displayIndex >= kGUIDisplayCount)
        return;
    // The spare event itself stays as it was, so a display without new input can repaint from it
    // again.
    InputEvent copy = m_SpareEvents[displayIndex];
    copy.type = InputEvent::kRepaint;
    copy.displayIndex = displayIndex;
    DoGUIEvent(copy, false);
}

int64_t GUIManager::DoGUIEvent(InputEvent& event, bool inputPass)
{
    // An event with a display index out of range goes to display 0.
    const int display = event.displayIndex >= 0 && event.displayIndex < kGUIDisplayCount ? event.displayIndex : 0;
    GUIState* statePtr = GetGUIStateForDisplay(display);
    if (statePtr == nullptr)
        return event.type;
    GUIState& state = *statePtr;
    // Once the push succeeds, control must reach PopGUIDisplay at the end, so do not add an early
    // return in between.
    if (!PushGUIDisplay(display))
        return event.type;
    state.m_PixelsPerPoint = 1.0f;
    // The managed side is reached only once some behaviour draws a GUI.
    if (IMGUIScriptingClasses* table = HasBehaviours() ? GetGUIClassTable() : nullptr;
        table != nullptr && table->Event_Internal_MakeMasterEventCurrent != nullptr)
        EventProxy::Internal_MakeMasterEventCurrent(display);
    // Scripts see and change this event in the GUIState. The caller's event keeps its original
    // type until the end, which the mouse test after the input pass relies on.
    InputEvent& current = state.Event();
    current = event;

    DisplayKeyboardState& keyboard = m_KeyboardStates[display];
    // A stored -1 means no control and is loaded as 0.
    state.keyboardControl = keyboard.keyboardControl == -1 ? 0 : keyboard.keyboardControl;
    state.windows = keyboard.windows;
    state.hasFocus = keyboard.hasFocus;

    if (!HasBehaviours())
        m_MouseUsed = 0;
    else
    {
        // Puts the pointer far off screen so that controls do not react to a locked cursor. Only
        // the working copy changes.
        if (IsCursorLocked())
            current.mousePosition[0] = current.mousePosition[1] = -10000.0f;
        int tab = 0;
        // Noted now because a script may change the event's type. The direction comes from Shift
        // alone, not from which of the two characters arrived.
        if (current.type == InputEvent::kKeyDown && (current.character == 9 || current.character == 25))
            tab = (current.modifiers & InputEvent::kShift) != 0 ? -1 : 1;

        // Behaviours without GUI layout run at once; the others are called
        // in the layout pass and then by depth.
        struct Remembered
        {
            Behaviour* behaviour;
            int32_t instanceID;
        };
        // A snapshot of pointers with their IDs, so the passes below do not walk a list that
        // scripts can change.
        std::vector<Remembered> remembered;
        bool usedEarly = false;
        for (BehaviourListNode* node = m_Behaviours.next; node != &m_Behaviours && node != nullptr;)
        {
            // Read before the call, since the behaviour may unlink its node while its OnGUI runs.
            BehaviourListNode* next = node->next;
            MonoBehaviour& b = static_cast<MonoBehaviour&>(*node->behaviour);
            // The mask has one bit per display: a mask of 5 draws on displays 0 and 2.
            if ((b.GetGUIDisplayMask() & (1 << display)) != 0)
            {
                // Once a behaviour without layout uses the event, the later ones of that kind are
                // skipped, but those with layout are still collected.
                if (b.GetUseGUILayout())
                    remembered.push_back(Remembered{&b, b.GetInstanceID()});
                else if (!usedEarly)
                {
                    const int32_t id = b.GetInstanceID();
                    SortedGUICall once{0, &b, id, &CallBehaviourGUI, &BehaviourIDList, nullptr, nullptr};
                    usedEarly = CallSorted(once, 0, display);
                }
            }
            node = next;
        }

        // Taken once before any layout call, so a modal window opened during this event counts
        // from the next one on.
        const bool modal = state.windows != nullptr && state.windows->modal != nullptr;
        ClearSortedList();
        if (!remembered.empty())
        {
            const int64_t type = current.type;
            // The real type is put back after the pass, so the later passes see the original event
            // whatever layout did to it.
            current.type = InputEvent::kLayout;
            DoWindows(state, true, !modal);
            for (const Remembered& r : remembered)
            {
                SortedGUICall probe{0, r.behaviour, r.instanceID, &CallBehaviourGUI, &BehaviourIDList, nullptr, nullptr};
                CallSorted(probe, 1, display);
                // The depth is whatever OnGUI left in the state, so it must be read straight after
                // that behaviour's layout call and before the next one.
                AppendSorted(state.depth, r.behaviour, r.instanceID);
            }
            state.Clip().BeginOnGUI(current);
            DoAllWindows(state, !modal);
            state.Clip().EndOnGUI(current);
            SortSortedList();
            current.type = type;
        }

        if (inputPass)
        {
            // Carries the flag over from earlier events. A press the GUI took therefore stays
            // marked until the next repaint clears it.
            state.m_CanvasGUIState.m_IsMouseUsed = m_MouseUsed;
            if (!usedEarly && m_SortedFirst != nullptr)
            {
                bool windowsDone = false;
                for (SortedGUICall* c = m_SortedFirst; c != nullptr; c = c->next)
                {
                    // The windows take their input in front of the behaviours
                    // drawn below depth 1, once per event.
                    bool ranWindows = false;
                    // With depths 0, 1 and 5 the windows run just before the behaviour at 1. With
                    // no depth above 0 they run before the last behaviour, and with a modal window
                    // before the first.
                    if (!windowsDone && (modal || c->next == nullptr || c->depth >= 1))
                    {
                        DoWindows(state, true, !modal);
                        windowsDone = ranWindows = true;
                    }
                    // When the windows have used the event the behaviour is not called, yet
                    // DoAllWindows below still runs to complete the pair.
                    const bool used = current.type == InputEvent::kUsed || CallSorted(*c, 1, display);
                    if (ranWindows)
                        DoAllWindows(state, !modal);
                    if (used || current.type == InputEvent::kUsed)
                        break;
                }
            }
            const bool used = usedEarly || current.type == InputEvent::kUsed;
            // A press that nothing used takes the keyboard focus away from the current control.
            if (current.type == InputEvent::kMouseDown && !used)
                state.keyboardControl = 0;
            if ((event.type == InputEvent::kMouseDown || event.type == InputEvent::kMouseUp) && used)
                state.m_CanvasGUIState.m_IsMouseUsed = 1;
            if (usedEarly)
                current.type = InputEvent::kUsed;
        }
        else
        {
            m_MouseUsed = 0;
            state.m_CanvasGUIState.m_IsMouseUsed = 0;
            DoWindows(state, true, !modal);
            bool windowsPainted = false;
            // Paints from the back, highest depth first. With depths 0, 1 and 5 the order is 5, 1,
            // the windows, then 0, so behaviours below depth 1 cover the windows.
            for (SortedGUICall* c = m_SortedLast; c != nullptr; c = c->previous)
            {
                CallSorted(*c, 1, display);
                const SortedGUICall* nextDrawn = c->previous;
                if (!windowsPainted && (nextDrawn == nullptr || nextDrawn->depth < 1))
                {
                    state.Clip().BeginOnGUI(current);
                    DoAllWindows(state, !modal);
                    state.Clip().EndOnGUI(current);
                    windowsPainted = true;
                }
            }
            // Painted last, so the modal window lies over the behaviours and the other windows.
            if (modal)
            {
                state.Clip().BeginOnGUI(current);
                DoModalWindow(state);
                state.Clip().EndOnGUI(current);
            }
        }

        // Moves the focus only if no script used the key. A focused window confines the search to
        // its own controls; otherwise the sorted behaviours are searched front to back, which
        // leaves out those without GUI layout.
        if (tab != 0 && current.type != InputEvent::kUsed && m_SortedFirst != nullptr)
        {
            std::vector<ControlIDList*> lists;
            GUIWindow* focused = state.windows != nullptr ? state.windows->GetFocusedWindow() : nullptr;
            if (focused != nullptr)
                lists.push_back(&focused->ids);
            else
                for (SortedGUICall* c = m_SortedFirst; c != nullptr; c = c->next)
                    if (c->instanceID == 0 || InstanceIDToObject(c->instanceID) != nullptr)
                        lists.push_back(c->idList(*c->behaviour));
            int32_t next = NextKeyboardControl(lists.data(), lists.size(), tab > 0);
            if (next == -1)
                next = 0;
            if (next != state.keyboardControl)
                state.keyboardControl = next;
        }
    }

    m_MouseUsed = state.m_CanvasGUIState.m_IsMouseUsed;
    // The mouse events of the scene skip their camera search for a mouse
    // the GUI took.
    if (m_MouseUsed != 0 && HasBehaviours() && GetGUIClassTable() != nullptr)
        SendMouseEventsProxy::SetMouseMoved();
    event.type = current.type;
    // Saves what scripts changed in the shared state, so the display's next event starts from it.
    keyboard.keyboardControl = state.keyboardControl;
    keyboard.windows = state.windows;
    keyboard.hasFocus = state.hasFocus;
    // The windows keep their managed references through a layout event and drop them after any
    // other.
    if (keyboard.windows != nullptr && event.type != InputEvent::kLayout)
        keyboard.windows->ReleaseAllReferences();
    // The list belongs to the keyboard state again, so the GUIState must not keep a second pointer
    // to it.
    state.windows = nullptr;
    PopGUIDisplay();
    return event.type;
}

// ---- the module interface ---------------------------------------------------------------

bool IMGUIModule::DoGUI(int displayIndex, ControlIDList& ids, int layoutMode, int skinMode, void* onGUIMethod, int32_t instanceID)
{
    SharedGUIState* shared = GetSharedGUIState();
    GUIState* statePtr = GetGUIStateForDisplay(displayIndex);
    if (shared == nullptr || shared->suspended || statePtr == nullptr)
        return false;
    Object* object = InstanceIDToObject(instanceID);
    MonoBehaviour* behaviour = object != nullptr && object->Is<MonoBehaviour>() ? static_cast<MonoBehaviour*>(object) : nullptr;
    ScriptingObjectPtr instance = behaviour != nullptr ? behaviour->GetInstance() : nullptr;
    if (instance == nullptr)
        return false;
    GUIState& state = *statePtr;
    // Setup nests as clip, control IDs, then managed BeginGUI, and the normal exit undoes it in
    // reverse.
    state.Clip().BeginOnGUI(state.Event());
    state.BeginGUICode(&ids);
    IMGUIScriptingClasses* table = GetGUIClassTable();
    ScriptingExceptionPtr exception = nullptr;
    if (table != nullptr && table->GUIUtility_BeginGUI != nullptr)
        GUIUtilityProxy::BeginGUI(skinMode, instanceID, layoutMode, &exception);
    // If BeginGUI threw, OnGUI is skipped and the exception takes the same path as one from OnGUI.
    if (exception == nullptr)
    {
        ScriptingInvocation call(instance, static_cast<ScriptingMethodPtr>(onGUIMethod));
        call.contextInstanceID = instanceID;
        // The dispatch decides whether the exception is logged.
        call.logException = false;
        InvokeScriptingMethod(call, &exception, false);
    }
    if (exception != nullptr)
    {
        ScriptingExceptionPtr inner = nullptr;
        // Counts as handled only if the managed handler returned true without throwing itself;
        // otherwise the exception is logged below.
        const bool handled = table != nullptr && table->GUIUtility_EndGUIFromException != nullptr &&
                             GUIUtilityProxy::EndGUIFromException(static_cast<ScriptingObjectPtr>(exception), &inner) && inner == nullptr;
        // The script may have stopped with clips still open, so the clip state is cleared as a
        // whole instead of being ended in step.
        state.Clip().Clear();
        state.EndGUICode();
        if (!handled)
            LogScriptingException(exception, instanceID, nullptr, true);
        // Returns false even if the script used the event before it threw; DoGUIEvent still finds
        // that in the event's type.
        return false;
    }
    if (table != nullptr && table->GUIUtility_EndGUI != nullptr)
        GUIUtilityProxy::EndGUI(layoutMode);
    state.EndGUICode();
    state.Clip().EndOnGUI(state.Event());
    return state.Event().type == InputEvent::kUsed;
}

void IMGUIModule::AddGUIBehaviour(BehaviourListNode& link)
{
    if (g_Manager != nullptr)
        g_Manager->AddGUIBehaviour(link);
}

void* IMGUIModule::GetGUIStyleClass()
{
    IMGUIScriptingClasses* table = GetGUIClassTable();
    return table != nullptr ? table->GUIStyle : nullptr;
}

int32_t IMGUIModule::GetOnGUITargetDisplays(void* scriptClass)
{
    IMGUIScriptingClasses* table = GetGUIClassTable();
    if (scriptClass == nullptr || table == nullptr || table->GUITargetAttribute_GetGUITargetAttrValue == nullptr)
        return 1;
    ScriptingExceptionPtr exception = nullptr;
    const int32_t mask = GUITargetAttributeProxy::GetGUITargetAttrValue(
        ScriptingClassGetTypeObject(static_cast<ScriptingClassPtr>(scriptClass)), "OnGUI", &exception);
    // Falls back to 1, the bit of display 0, when the lookup throws or yields -1.
    return exception != nullptr || mask == -1 ? 1 : mask;
}

// ---- start-up and shutdown ---------------------------------------------------------------

void CreateIMGUIModule()
{
    // A repeated call changes nothing.
    if (g_Module != nullptr)
        return;
    g_Module = new IMGUIModule();
    SetIMGUIModuleInterface(g_Module);
    GetPlayerFrameHooks().displayOverlay = &RepaintDisplayOverlay;
    PlayerLoopSlot(kPlayerLoop_PreUpdate_IMGUISendQueuedEvents) = &SendQueuedEventsStep;
    // The pool is the static initialisers'; made here when they have not run.
    CreateSortedGUICallPool();
    g_Manager = new GUIManager();
    EngineCallbackRegistry& callbacks = GetEngineCallbackRegistry();
    // The registry may still hold the callback, so it is tested first to avoid registering it
    // twice.
    if (!callbacks.beforeDomainUnload.IsRegistered(&SuspendGUI))
        callbacks.beforeDomainUnload.Register(&SuspendGUI);
    if (!callbacks.domainSetUp.IsRegistered(&ResumeGUI))
        callbacks.domainSetUp.Register(&ResumeGUI);
    CreateGUIStates();
}

void DestroyIMGUIModule()
{
    if (g_Module == nullptr)
        return;
    DestroyGUIStates();
    EngineCallbackRegistry& callbacks = GetEngineCallbackRegistry();
    callbacks.domainSetUp.Unregister(&ResumeGUI);
    callbacks.beforeDomainUnload.Unregister(&SuspendGUI);
    delete g_Manager;
    // Cleared at once because the player loop step and the overlay hook test this pointer before
    // use.
    g_Manager = nullptr;
    // The slot is emptied only if it still holds this module's step, so a replacement set by other
    // code survives. The overlay hook below follows the same rule.
    if (PlayerLoopSlot(kPlayerLoop_PreUpdate_IMGUISendQueuedEvents) == &SendQueuedEventsStep)
        PlayerLoopSlot(kPlayerLoop_PreUpdate_IMGUISendQueuedEvents) = nullptr;
    if (GetPlayerFrameHooks().displayOverlay == &RepaintDisplayOverlay)
        GetPlayerFrameHooks().displayOverlay = nullptr;
    // Withdrawn before the delete so that the engine does not hold a pointer to a destroyed
    // module.
    SetIMGUIModuleInterface(nullptr);
    delete g_Module;
    g_Module = nullptr;
}

GUIManager* GetGUIManager() { return g_Manager; }
