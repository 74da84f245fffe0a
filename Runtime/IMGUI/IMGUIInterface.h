// What the engine knows of the immediate-mode GUI module: its interface
// (null while the module is absent), the per-behaviour control-ID list that
// behaviours embed, and the keyboard-focus search over such lists.
//
// Thread rule: main thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct BehaviourListNode;

// The control IDs one piece of GUI code asked for, in call order, with the
// keyboard-focus bookkeeping of the running pass.
struct ControlIDList
{
    struct Entry
    {
        int32_t hint;
        int32_t id;
        int32_t focusable;
        float rect[4];
    };
    enum TabState : int32_t
    {
        kBeforeKeyboardControl = 1,
        kAtKeyboardControl = 2,
        kAfterKeyboardControl = 3,
    };

    int32_t tabState = kBeforeKeyboardControl;
    int32_t firstFocusable = -1;
    int32_t lastFocusable = -1;
    int32_t previousFocusable = -1;
    int32_t nextFocusable = -1;
    bool holdsKeyboardControl = false;
    std::vector<Entry> entries;
    size_t index = 0;

    // The start of every pass: the entries stay, the search restarts.
    void BeginPass()
    {
        tabState = kBeforeKeyboardControl;
        firstFocusable = lastFocusable = previousFocusable = nextFocusable = -1;
        holdsKeyboardControl = false;
        index = 0;
    }
};

// The next keyboard control when tab moves the focus over the lists (in
// order), forward or backward; 0 when nothing can take it.
int32_t NextKeyboardControl(ControlIDList* const* lists, size_t count, bool forward);

// The engine's GUI module.  Operations in slot order.
class IIMGUI
{
public:
    virtual ~IIMGUI() = default;
    // Runs one behaviour's "OnGUI"; true when it used the current event.
    virtual bool DoGUI(int displayIndex, ControlIDList& ids, int layoutMode, int skinMode, void* onGUIMethod, int32_t instanceID) = 0;
    // Unlinks the link from any list and appends it to the GUI behaviours.
    virtual void AddGUIBehaviour(BehaviourListNode& link) = 0;
    virtual void* GetGUIStyleClass() = 0;
    virtual void Reserved4() {}
    virtual void Reserved5() {}
    virtual int Reserved6() { return 0; }
    // The display mask of a script class's "OnGUI" (bit n = display n).
    virtual int32_t GetOnGUITargetDisplays(void* scriptClass) = 0;
};

IIMGUI* GetIMGUIModuleInterface();
void SetIMGUIModuleInterface(IIMGUI* module);
