/*
 * Keeps input events in arrival order until they are taken from the front, with indexed access and
 * removal and a search for the newest event of a display. Events are stored as copies, and each
 * copy owns its own heap block for the command name, so the caller's event can go away after
 * queueing.
 */
#include "Runtime/IMGUI/GUIEventManager.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/StaticInitializer.h"

#include <cstdlib>
#include <cstring>

InputEvent::InputEvent(int display) : displayIndex(display) {}

// Assignment ends by freeing the old name, so commandName has to start out null here.
InputEvent::InputEvent(const InputEvent& other)
{
    *this = other;
}

InputEvent& InputEvent::operator=(const InputEvent& other)
{
    if (this == &other)
        return *this;
    // Copying is by hand: a field added to the event must be added here too, or queued copies lose
    // it.
    type = other.type;
    mousePosition[0] = other.mousePosition[0];
    mousePosition[1] = other.mousePosition[1];
    delta[0] = other.delta[0];
    delta[1] = other.delta[1];
    button = other.button;
    modifiers = other.modifiers;
    pressure = other.pressure;
    clickCount = other.clickCount;
    character = other.character;
    keycode = other.keycode;
    displayIndex = other.displayIndex;
    SetCommandName(other.commandName);
    return *this;
}

InputEvent::~InputEvent()
{
    std::free(commandName);
}

// Null clears the name, and a failed allocation also leaves it null. The copy is made before the
// old block is freed, so name may point into the current one.
void InputEvent::SetCommandName(const char* name)
{
    char* copy = nullptr;
    if (name != nullptr)
    {
        const size_t n = std::strlen(name) + 1;
        copy = static_cast<char*>(std::malloc(n));
        if (copy != nullptr)
            std::memcpy(copy, name, n);
    }
    std::free(commandName);
    commandName = copy;
}

void GUIEventManager::QueueEvent(const InputEvent& event)
{
    // Kinds the GUI never consumes from the queue (drag updates and drops,
    // ignore, drag exit, context click, mouse enter and leave) are dropped
    // here rather than filtered every frame.
    switch (event.type)
    {
        case 9: case 10: case 11: case 15: case 16: case 20: case 21:
            return;
        default:
            m_Events.push_back(event);
    }
}

// Leaves out untouched when the queue is empty.
bool GUIEventManager::GetNextEvent(InputEvent& out)
{
    if (m_Events.empty())
        return false;
    out = m_Events.front();
    m_Events.pop_front();
    return true;
}

void GUIEventManager::Clear()
{
    m_Events.clear();
}

// The reference points into the queue and dies with the event's removal.
const InputEvent& GUIEventManager::GetEventAt(int index) const
{
    if (index < 0 || index >= GetEventCount())
        FatalErrorMsg("GUIEventManager::GetEventAt: index %d out of range (%d events)", index, GetEventCount());
    return m_Events[static_cast<size_t>(index)];
}

// A bad index leaves the queue as it was. Later events move down by one: after removing 2, the
// former 3 is at 2, so a forward loop must look at the same index again.
void GUIEventManager::RemoveEventAt(int index)
{
    if (index < 0 || index >= GetEventCount())
    {
        ErrorStringMsg("GUIEventManager::RemoveEventAt: index %d out of range (%d events)", index, GetEventCount());
        return;
    }
    m_Events.erase(m_Events.begin() + index);
}

// Searches from the back, so the newest match wins; null when the display has none.
const InputEvent* GUIEventManager::FindLastEventForDisplay(int displayIndex) const
{
    for (auto it = m_Events.rbegin(); it != m_Events.rend(); ++it)
        if (it->displayIndex == displayIndex)
            return &*it;
    return nullptr;
}

namespace
{
// Made by the static initialisers (or by an earlier first use) and destroyed
// with them, under the input label.
LazyStatic<GUIEventManager> s_Manager(kMemInput, "Managers", "GUIEventManager");
}

GUIEventManager& GetGUIEventManager()
{
    return *s_Manager;
}
