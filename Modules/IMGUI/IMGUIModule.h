// The GUI module: the engine's IIMGUI, the manager of every behaviour with
// an "OnGUI" method, and the dispatch that turns queued input events and
// per-display repaints into calls of those methods (a layout pass, then the
// event front to back for input and back to front for painting).
//
// Thread rule: main thread only; managed calls run inside the dispatch.
#pragma once
#include <cstdint>

#include "Modules/IMGUI/GUIState.h"
#include "Runtime/BaseClasses/BehaviourManager.h"

class GUIWindowList;

// One behaviour of the dispatch's depth-sorted call list.
struct SortedGUICall
{
    int32_t depth;
    Behaviour* behaviour;
    int32_t instanceID;
    bool (*call)(Behaviour& behaviour, int layoutMode, int skinMode, int displayIndex);
    ControlIDList* (*idList)(Behaviour& behaviour);
    SortedGUICall* previous;
    SortedGUICall* next;
};
static_assert(sizeof(SortedGUICall) == 56, "sorted calls fill the pool's 56-byte blocks");

struct DisplayKeyboardState
{
    int32_t keyboardControl = 0;
    int32_t hasFocus = 1;
    GUIWindowList* windows = nullptr;
};

class GUIManager
{
public:
    GUIManager();
    ~GUIManager();
    GUIManager(const GUIManager&) = delete;
    GUIManager& operator=(const GUIManager&) = delete;

    void AddGUIBehaviour(BehaviourListNode& link);
    bool HasBehaviours() const { return m_Behaviours.next != &m_Behaviours; }
    int32_t GetMouseUsed() const { return m_MouseUsed; }
    InputEvent& GetSpareEvent(int display) { return m_SpareEvents[display]; }
    DisplayKeyboardState& GetKeyboardState(int display) { return m_KeyboardStates[display]; }

    void SendQueuedEvents();
    void RepaintDisplay(int displayIndex);
    // Runs one event over the behaviours; its type afterwards (Used when used).
    int64_t DoGUIEvent(InputEvent& event, bool inputPass);

private:
    void ClearSortedList();
    void AppendSorted(int32_t depth, Behaviour* behaviour, int32_t instanceID);
    void SortSortedList();

    BehaviourListNode m_Behaviours;
    int32_t m_MouseUsed = 0;
    SortedGUICall* m_SortedFirst = nullptr;
    SortedGUICall* m_SortedLast = nullptr;
    int32_t m_SortedCount = 0;
    InputEvent m_SpareEvents[kGUIDisplayCount];
    DisplayKeyboardState m_KeyboardStates[kGUIDisplayCount];
};

class IMGUIModule : public IIMGUI
{
public:
    bool DoGUI(int displayIndex, ControlIDList& ids, int layoutMode, int skinMode, void* onGUIMethod, int32_t instanceID) override;
    void AddGUIBehaviour(BehaviourListNode& link) override;
    void* GetGUIStyleClass() override;
    int32_t GetOnGUITargetDisplays(void* scriptClass) override;
};

// Module start-up and shutdown (the runtime module list's stages).
void CreateIMGUIModule();
void DestroyIMGUIModule();
GUIManager* GetGUIManager();
