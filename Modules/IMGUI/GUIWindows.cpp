/*
 * Keeps the list of GUI windows of a GUIState and runs their functions. ShowWindow records a
 * window with the GUI state of its call, and the function runs later through CallWindow. DoWindows
 * gives an input event to the one window PickWindow chooses, DoAllWindows runs the windows for
 * layout and repaint, and DoModalWindow paints the modal one. A layout pass depends on the order:
 * DoWindows clears the used flags, ShowWindow sets them again, and DoAllWindows drops the windows
 * left unmarked. The list is kept front to back, with depth equal to the index after each sort.
 */
#include "Modules/IMGUI/GUIWindows.h"

#include <algorithm>

#include "Modules/IMGUI/GUIState.h"
#include "Modules/IMGUI/IMGUIScriptingClasses.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

namespace
{
bool Contains(const GUIRect& r, const float* p)
{
    return p[0] >= r.x && p[0] < r.x + r.width && p[1] >= r.y && p[1] < r.y + r.height;
}

// The GUI state a window pass saves and puts back.
struct SavedGUIState
{
    Matrix4x4f matrix;
    ColorRGBAf color, backgroundColor, contentColor;
    int32_t enabled;
    explicit SavedGUIState(GUIState& s)
        : matrix(s.Clip().GetMatrix()), color(s.color), backgroundColor(s.backgroundColor), contentColor(s.contentColor), enabled(s.enabled)
    {
    }
    void Restore(GUIState& s) const
    {
        // Goes through SetMatrix because the event's mouse position depends on the matrix and must
        // change with it.
        s.Clip().SetMatrix(s.Event(), matrix);
        s.color = color;
        s.backgroundColor = backgroundColor;
        s.contentColor = contentColor;
        s.enabled = enabled;
    }
};

// Walks front to back, so the first hit is the topmost window. It leaves the last tested window's
// matrix in the state, which is why the callers hold a SavedGUIState.
GUIWindow* WindowUnderMouse(GUIState& state, GUIWindowList& list)
{
    if (list.modal != nullptr && Contains(list.modal->position, state.Event().mousePosition))
        return list.modal.get();
    for (const std::unique_ptr<GUIWindow>& w : list.windows)
    {
        // A window's rect is in the space of the matrix its ShowWindow call ran under, so the
        // mouse has to be converted to that space before the test.
        state.Clip().SetMatrix(state.Event(), w->matrix);
        if (Contains(w->position, state.Event().mousePosition))
            return w.get();
    }
    return nullptr;
}

// Chooses the window that receives the current event, or null. A modal window takes all input
// events. Choosing on mouse down also changes the focus and the window order.
GUIWindow* PickWindow(GUIState& state, GUIWindowList& list)
{
    GUIWindow* modal = list.modal.get();
    switch (state.Event().type)
    {
        case InputEvent::kMouseDown:
        {
            // Cleared first, so a press outside every window leaves none focused.
            list.focusedID = -1;
            GUIWindow* w = modal != nullptr ? modal : WindowUnderMouse(state, list);
            if (w == nullptr)
                return nullptr;
            // Sorted depths start at 0, so -1 puts the pressed window in front. With depths 0, 1,
            // 2, pressing the last gives 1, 2 and -1 before the sort, and 0, 1, 2 again after it.
            w->depth = -1;
            list.focusedID = w->id;
            list.Sort();
            return w;
        }
        case InputEvent::kMouseUp:
        case InputEvent::kMouseMove:
        case InputEvent::kMouseDrag:
            if (modal != nullptr)
                return modal;
            // While a control holds the mouse, drags and the release go to the focused window even
            // if the pointer has left it, so the control can finish its action.
            return state.shared->mouseControl == 0 ? WindowUnderMouse(state, list) : list.GetFocusedWindow();
        case InputEvent::kScrollWheel:
        case InputEvent::kDragUpdated:
        case InputEvent::kDragPerform:
        case InputEvent::kDragExited:
            return modal != nullptr ? modal : WindowUnderMouse(state, list);
        case InputEvent::kRepaint:
            // No window is painted from here. This only turns hover off for GUI outside the
            // windows when a window covers the mouse or a modal one is up.
            state.shared->allowHover = modal == nullptr && WindowUnderMouse(state, list) == nullptr;
            return nullptr;
        case InputEvent::kLayout:
            // Starts a new round: a window not shown again before DoAllWindows handles this layout
            // event is dropped there.
            for (const std::unique_ptr<GUIWindow>& w : list.windows)
                w->used = false;
            if (modal != nullptr)
                modal->used = false;
            return nullptr;
        default:
            return modal != nullptr ? modal : list.GetFocusedWindow();
    }
}
}  // namespace

// nativeFunction and nativeUser are kept, so a window driven by native code can still be called
// afterwards. Clearing nativeStyle means CallWindow draws no frame until ShowWindow sets it again.
void GUIWindow::ReleaseReferences()
{
    ScriptingGCHandleOps::Release(function);
    ScriptingGCHandleOps::Release(skin);
    ScriptingGCHandleOps::Release(style);
    nativeStyle = nullptr;
}

// Searches the ordinary windows only. The modal window is stored apart, and callers that want it
// must check it themselves.
GUIWindow* GUIWindowList::Find(int32_t id)
{
    for (const std::unique_ptr<GUIWindow>& w : windows)
        if (w->id == id)
            return w.get();
    return nullptr;
}

GUIWindow* GUIWindowList::GetFocusedWindow()
{
    if (GUIWindow* w = Find(focusedID))
        return w;
    return modal != nullptr && modal->id == focusedID ? modal.get() : nullptr;
}

// New and just pressed windows carry depth -1 and come to the front. The sort is stable, so
// several of them keep their order in the list. Renumbering from 0 frees -1 for the next one.
void GUIWindowList::Sort()
{
    std::stable_sort(windows.begin(), windows.end(), [](const std::unique_ptr<GUIWindow>& a, const std::unique_ptr<GUIWindow>& b) {
        return a->depth < b->depth;
    });
    for (size_t i = 0; i < windows.size(); ++i)
        windows[i]->depth = int32_t(i);
    needsSort = false;
}

void GUIWindowList::ReleaseAllReferences()
{
    for (const std::unique_ptr<GUIWindow>& w : windows)
        w->ReleaseReferences();
    if (modal != nullptr)
        modal->ReleaseReferences();
}

GUIRect ShowWindow(GUIState& state, int32_t id, int32_t owner, const GUIRect& rect, const GUIWindowCall& call, const GUIContent& title,
                   bool forceRect, bool modal)
{
    if (state.windows == nullptr)
        state.windows = new GUIWindowList();
    GUIWindowList& list = *state.windows;
    // Window functions run while the list is being walked, and adding a window could reallocate
    // it, so a nested call is refused with an empty rect.
    if (list.current != nullptr)
    {
        ErrorString("GUI Error: You called GUI.Window inside a another window's function. Ensure to call it in a OnGUI code path.");
        return GUIRect{0, 0, 0, 0};
    }
    GUIWindow* window = list.Find(id);
    const bool inArray = window != nullptr;
    // A window that is already modal matches neither creation nor promotion below, so it stays
    // modal even if this call passes modal as false.
    if (window == nullptr && list.modal != nullptr && list.modal->id == id)
        window = list.modal.get();
    if (window == nullptr)
    {
        std::unique_ptr<GUIWindow> made(new GUIWindow());
        made->id = id;
        made->ownerInstanceID = owner;
        made->depth = -1;
        window = made.get();
        if (!modal)
        {
            list.windows.push_back(std::move(made));
            list.needsSort = true;
        }
        else
        {
            // Only one modal window can exist. The one just made is destroyed on return, and the
            // caller gets its own rect back.
            if (list.modal != nullptr)
            {
                ErrorString("You cannot show two modal windows at once");
                return rect;
            }
            list.modal = std::move(made);
        }
    }
    else if (inArray && modal)
    {
        // With the modal place taken, the window stays an ordinary one and is still updated below.
        if (list.modal != nullptr)
            ErrorString("Attempting to show modal windows at once; the newer windows will not be modal");
        else
        {
            auto it = std::find_if(list.windows.begin(), list.windows.end(), [&](const std::unique_ptr<GUIWindow>& w) { return w.get() == window; });
            // Moves ownership before erasing the emptied slot. The window object itself stays
            // where it is, so the window pointer remains valid.
            list.modal = std::move(*it);
            list.windows.erase(it);
            list.needsSort = true;
        }
    }
    // A rect set by MoveWindow wins once over the caller's, which may still be the old one. The
    // caller learns the new rect from the return value.
    if (window->moved)
        window->moved = false;
    else
        window->position = rect;
    window->title = title;
    // The old handles must go before new ones are acquired, or they would be overwritten without
    // being released.
    window->ReleaseReferences();
    if (call.function != nullptr)
        ScriptingGCHandleOps::AcquireStrong(window->function, call.function);
    if (call.skin != nullptr)
        ScriptingGCHandleOps::AcquireStrong(window->skin, call.skin);
    if (call.style != nullptr)
        ScriptingGCHandleOps::AcquireStrong(window->style, call.style);
    window->nativeStyle = call.nativeStyle;
    window->nativeFunction = call.nativeFunction;
    window->nativeUser = call.nativeUser;
    window->used = true;
    // The function runs after the calling code has gone on to change these values, so they are
    // captured now for CallWindow.
    window->enabled = state.enabled;
    window->color = state.color;
    window->backgroundColor = state.backgroundColor;
    window->contentColor = state.contentColor;
    window->matrix = state.Clip().GetMatrix();
    window->forceRect = forceRect;
    return window->position;
}

void MoveWindow(GUIState& state, int32_t id, const GUIRect& rect)
{
    if (state.windows == nullptr)
        return;
    GUIWindow* w = state.windows->Find(id);
    if (w == nullptr && state.windows->modal != nullptr && state.windows->modal->id == id)
        w = state.windows->modal.get();
    if (w == nullptr)
        return;
    // An unchanged rect must not set moved, or the next ShowWindow would ignore a rect its caller
    // really changed.
    if (w->position.x != rect.x || w->position.y != rect.y || w->position.width != rect.width || w->position.height != rect.height)
    {
        w->position = rect;
        w->moved = true;
    }
}

GUIRect GetWindowRect(GUIState& state, int32_t id)
{
    if (state.windows == nullptr)
        return GUIRect{0, 0, 0, 0};
    GUIWindow* w = state.windows->Find(id);
    if (w == nullptr && state.windows->modal != nullptr && state.windows->modal->id == id)
        w = state.windows->modal.get();
    return w != nullptr ? w->position : GUIRect{0, 0, 0, 0};
}

// Runs one window's function with the window's own colours, matrix, clip and control IDs. It puts
// back the ID list, the clip and hasFocus, but not the colours, enablement or matrix: the callers'
// SavedGUIState does that where one is held.
void CallWindow(GUIState& state, GUIWindow& window)
{
    GUIWindowList& list = *state.windows;
    state.color = window.color;
    state.backgroundColor = window.backgroundColor;
    state.contentColor = window.contentColor;
    state.enabled = window.enabled;
    state.Clip().SetMatrix(state.Event(), window.matrix);
    // While this is set, ShowWindow refuses to open another window.
    list.current = &window;
    if (state.Event().type == InputEvent::kRepaint && Contains(window.position, state.Event().mousePosition))
        state.m_CanvasGUIState.m_IsMouseUsed = 1;
    const int32_t hadFocus = state.hasFocus;
    const bool focused = list.focusedID == window.id;
    // Only the focused window keeps the keyboard focus, and only if the GUI had it at all.
    state.hasFocus = hadFocus != 0 && focused ? 1 : 0;
    // The frame is drawn before the clip is pushed, because position is in the coordinates outside
    // the window.
    if (window.nativeStyle != nullptr && state.Event().type == InputEvent::kRepaint)
        window.nativeStyle->Draw(state, window.position, window.title, Contains(window.position, state.Event().mousePosition), false, focused, false);
    state.Clip().Push(state.Event(), window.position, GUIPoint{0, 0}, GUIPoint{0, 0}, false);
    ControlIDList* previous = state.currentIDList;
    const ColorRGBAf color = window.color, background = window.backgroundColor, content = window.contentColor;
    const int32_t enabled = window.enabled;
    state.BeginGUICode(&window.ids);
    // Windows start with the colours and enablement of their GUI.Window call.
    state.color = color;
    state.backgroundColor = background;
    state.contentColor = content;
    state.enabled = enabled;
    if (window.nativeFunction != nullptr)
        window.nativeFunction(window.nativeUser, window.id);
    else if (IMGUIScriptingClasses* table = GetGUIClassTable(); table != nullptr && table->GUI_CallWindowDelegate != nullptr)
    {
        ScriptingExceptionPtr exception = nullptr;
        GUIProxy::CallWindowDelegate(ScriptingGCHandleOps::GetTarget(window.function), window.id, window.ownerInstanceID,
                                     ScriptingGCHandleOps::GetTarget(window.skin), window.forceRect ? 1 : 0, window.position.width,
                                     window.position.height, ScriptingGCHandleOps::GetTarget(window.style), &exception);
        // The exception arrives as a value, so the clean-up below runs in any case.
        // EndGUIFromException decides whether it counts as handled. If that call throws as well,
        // the first exception is the one logged.
        if (exception != nullptr)
        {
            ScriptingExceptionPtr second = nullptr;
            const bool handled = table->GUIUtility_EndGUIFromException != nullptr &&
                                 GUIUtilityProxy::EndGUIFromException(static_cast<ScriptingObjectPtr>(exception), &second) && second == nullptr;
            if (!handled)
                LogScriptingException(exception, window.ownerInstanceID, nullptr, true);
        }
    }
    // Undone in the reverse order of the set-up, so the clip popped is the one pushed above.
    state.EndGUICode();
    state.currentIDList = previous;
    state.Clip().Pop(state.Event());
    list.current = nullptr;
    state.hasFocus = hadFocus;
}

void DoWindows(GUIState& state, bool beginClipFrame, bool noModal)
{
    if (state.windows == nullptr)
        return;
    GUIWindowList& list = *state.windows;
    // Taken before picking, because hit tests and the window function change the matrix and
    // colours that the GUI outside the windows continues with.
    const SavedGUIState saved(state);
    if (beginClipFrame)
        state.Clip().BeginOnGUI(state.Event());
    // PickWindow takes the first hit as the topmost window, which holds only for a sorted list.
    if (list.needsSort)
        list.Sort();
    GUIWindow* w = PickWindow(state, list);
    // A window whose handles were released and that has no native function cannot run until it is
    // shown again.
    if (w != nullptr && (w->function.HasTarget() || w->nativeFunction != nullptr))
        CallWindow(state, *w);
    (void)noModal;
    // The modal window has had its turn, so mouse events are now hidden from the GUI behind it.
    // Release, move and drag still pass while a control holds the mouse, so that control can let
    // go.
    if (list.modal != nullptr)
    {
        InputEvent& e = state.Event();
        if (e.type == InputEvent::kMouseDown || e.type == InputEvent::kScrollWheel)
            e.type = InputEvent::kIgnore;
        else if ((e.type == InputEvent::kMouseUp || e.type == InputEvent::kMouseMove || e.type == InputEvent::kMouseDrag) &&
                 state.shared->mouseControl == 0)
            e.type = InputEvent::kIgnore;
    }
    saved.Restore(state);
    if (beginClipFrame)
        state.Clip().EndOnGUI(state.Event());
}

void DoAllWindows(GUIState& state, bool noModal)
{
    if (state.windows == nullptr)
        return;
    GUIWindowList& list = *state.windows;
    const SavedGUIState saved(state);
    // Read once, because a window function may change the type of the event, for instance by using
    // it.
    const int64_t type = state.Event().type;
    if (type == InputEvent::kRepaint)
    {
        GUIWindow* hovered = list.modal != nullptr ? list.modal.get() : WindowUnderMouse(state, list);
        // Paints back to front, so the window at index 0 ends up on top.
        for (size_t i = list.windows.size(); i-- > 0;)
        {
            GUIWindow& w = *list.windows[i];
            // Only the window under the mouse may show hover, and none of these may while a modal
            // window is up.
            state.shared->allowHover = &w == hovered && list.modal == nullptr;
            CallWindow(state, w);
        }
        state.shared->allowHover = list.modal == nullptr;
    }
    else if (type == InputEvent::kLayout)
    {
        // Runs backwards so that erasing a window does not shift the ones still to be checked.
        for (size_t i = list.windows.size(); i-- > 0;)
            if (!list.windows[i]->used)
            {
                list.windows.erase(list.windows.begin() + std::ptrdiff_t(i));
                list.needsSort = true;
            }
        // The focused window may just have been dropped. Its ID must not stay behind, or a new
        // window with the same ID would start with the focus.
        if (list.Find(list.focusedID) == nullptr && (list.modal == nullptr || list.modal->id != list.focusedID))
            list.focusedID = -1;
        if (list.modal != nullptr && !list.modal->used)
            list.modal.reset();
        if (list.needsSort)
            list.Sort();
        if (list.modal != nullptr)
            CallWindow(state, *list.modal);
        for (size_t i = 0; i < list.windows.size(); ++i)
            CallWindow(state, *list.windows[i]);
    }
    saved.Restore(state);
    // The handles are kept through layout, since the events that follow still need the functions.
    // If noModal is false they are also kept here, because DoModalWindow has yet to run and
    // releases them itself.
    if (type != InputEvent::kLayout && noModal)
        list.ReleaseAllReferences();
}

void DoModalWindow(GUIState& state)
{
    if (state.windows == nullptr)
        return;
    GUIWindowList& list = *state.windows;
    if (state.Event().type == InputEvent::kRepaint)
    {
        // DoAllWindows leaves hover off while a modal window is up, so it is turned on again for
        // the modal window's own controls.
        state.shared->allowHover = true;
        if (list.modal != nullptr)
            CallWindow(state, *list.modal);
    }
    if (state.Event().type != InputEvent::kLayout)
        list.ReleaseAllReferences();
}
