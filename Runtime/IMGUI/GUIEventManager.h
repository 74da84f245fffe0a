// The process-wide first-in-first-out queue of GUI events between input and
// the immediate-mode GUI. Main thread only.
#pragma once

#include "Runtime/IMGUI/InputEvent.h"

#include <deque>

class GUIEventManager
{
public:
    void QueueEvent(const InputEvent& event);
    bool GetNextEvent(InputEvent& out);
    void Clear();
    int GetEventCount() const { return static_cast<int>(m_Events.size()); }
    const InputEvent& GetEventAt(int index) const;
    void RemoveEventAt(int index);
    const InputEvent* FindLastEventForDisplay(int displayIndex) const;

private:
    std::deque<InputEvent> m_Events;
};

GUIEventManager& GetGUIEventManager();
