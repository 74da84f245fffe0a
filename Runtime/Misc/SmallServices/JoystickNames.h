// Joystick names: the registry through which game controllers get their
// joystick numbers (a name keeps its number for the life of the process) and
// the scripting API lists the names of connected joysticks.  The platform
// layer's controller names reach it through a name source, asked at most once
// a second.  Main thread.
#pragma once
#include <functional>
#include <string>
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
        // Named by the name source: its connected flag follows the source.
        bool fromSource = false;
    };
    // Fills the list with the names of the connected controllers.
    typedef void (*NameSource)(std::vector<std::string>& names);

    JoystickNameRegistry();

    // The source the refresh asks; null for none.
    void SetNameSource(NameSource source) { m_NameSource = source; }
    NameSource GetNameSource() const { return m_NameSource; }
    // The refresh's clock (seconds since start-up unless set; for tests).
    void SetClock(std::function<double()> clock) { m_Clock = std::move(clock); }

    // The joystick number of the name (exact, case-sensitive), appending a
    // connected entry when add is set; -1 for a null name or an unknown one
    // without add.
    int IndexForName(const char* name, bool add);
    // Empties the name cache when more than a second passed since the last
    // time it was emptied, and then takes the name source's names: a new name
    // gets a connected entry at the end, the source's other entries are
    // connected exactly when it names them.  Entries added by IndexForName and
    // never named by the source keep their flag.
    void Refresh();

    // Refreshes, then one string per entry in entry order: the name when
    // connected, else "".
    void GetNames(std::vector<core::string>& out);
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
    NameSource m_NameSource = nullptr;
    std::function<double()> m_Clock;
};

JoystickNameRegistry& GetJoystickNameRegistry();
// Installs the process registry's name source (the shell's controller names).
void SetJoystickNameSource(JoystickNameRegistry::NameSource source);

int GetJoystickIndexForName(const char* name);
// One string per entry in entry order: the name when connected, else "".
void GetJoystickNamesList(std::vector<core::string>& out);
void SetJoystickConnectedByName(const char* name, bool connected);
