// Joystick names: the registry through which game controllers get their
// joystick numbers (a name keeps its number for the life of the process) and
// the scripting API lists the names of connected joysticks.  Main thread.
#pragma once
#include <vector>

#include "Runtime/Strings/String.h"
#include "Runtime/Utilities/stl_allocator.h"

class JoystickNameRegistry
{
public:
    struct Entry
    {
        core::string name;
        bool connected;
    };

    JoystickNameRegistry();

    // The joystick number of the name (exact, case-sensitive), appending a
    // connected entry when add is set; -1 for a null name or an unknown one
    // without add.
    int IndexForName(const char* name, bool add);
    // Empties the name cache when more than a second passed since the last
    // time it was emptied.
    void Refresh();

    void GetNames(std::vector<core::string>& out) const;
    void SetConnected(const char* name, bool connected);

    double GetRefreshTime() const { return m_RefreshTime; }
    typedef std::vector<Entry, stl_allocator<Entry>> EntryList;
    const EntryList& GetEntries() const { return m_Entries; }

private:
    typedef std::vector<core::string, stl_allocator<core::string>> NameList;
    double m_RefreshTime;
    // Nothing in this player adds to the cache; it offsets the numbers of
    // the entries when a platform layer does.
    NameList m_NameCache;
    EntryList m_Entries;
};

JoystickNameRegistry& GetJoystickNameRegistry();

int GetJoystickIndexForName(const char* name);
// One string per entry in entry order: the name when connected, else "".
void GetJoystickNamesList(std::vector<core::string>& out);
void SetJoystickConnectedByName(const char* name, bool connected);
