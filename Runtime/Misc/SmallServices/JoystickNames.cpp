/*
 * Gives joystick names stable numbers by only ever appending to one entry list; a name that
 * disconnects keeps its place with its flag cleared. Lookups and listings call Refresh, which asks
 * the platform's name source and updates the flags. The free functions at the end work on one
 * lazily created registry.
 */
#include "Runtime/Misc/SmallServices/JoystickNames.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Misc/TimeSinceStartup.h"

namespace
{
LazyStatic<JoystickNameRegistry> s_Registry(kMemInput, "", "");

bool SameName(const core::string& a, const char* b)
{
    return std::strcmp(a.c_str(), b) == 0;
}
}

// Starting at -2 lets the first refresh run even when the clock reads 0, as 0 - (-2) is more than
// 1.
JoystickNameRegistry::JoystickNameRegistry()
    : m_RefreshTime(-2.0), m_NameCache(stl_allocator<core::string>(kMemInput)), m_Entries(stl_allocator<Entry>(kMemInput))
{
}

int JoystickNameRegistry::IndexForName(const char* name, bool add)
{
    if (name == nullptr)
        return -1;
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        if (SameName(m_Entries[i].name, name))
        {
            Refresh();
            // The cache size is read after the refresh, which may just have emptied the cache.
            return static_cast<int>(i + m_NameCache.size());
        }
    }
    if (!add)
        return -1;
    // The refresh may append the source's new names after this one.
    const size_t position = m_Entries.size();
    // Added before the refresh, so a source that reports the same name finds this entry instead of
    // appending a second one.
    m_Entries.push_back(Entry{core::string(name, kMemInput), true});
    Refresh();
    return static_cast<int>(position + m_NameCache.size());
}

void JoystickNameRegistry::Refresh()
{
    const double now = m_Clock ? m_Clock() : GetTimeSinceStartup();
    // After a refresh at 5.0, a call at 6.0 still returns here and one at 6.5 goes on.
    if (now - m_RefreshTime <= 1.0)
        return;
    // Swapping with an empty list also releases the memory, which clear would keep.
    NameList(m_NameCache.get_allocator()).swap(m_NameCache);
    m_RefreshTime = now;
    if (m_NameSource == nullptr)
        return;
    std::vector<std::string> names;
    m_NameSource(names);
    // Source entries are first marked disconnected; the names reported below switch theirs back
    // on.
    for (Entry& e : m_Entries)
        if (e.fromSource)
            e.connected = false;
    for (const std::string& n : names)
    {
        auto it = std::find_if(m_Entries.begin(), m_Entries.end(), [&](const Entry& e) { return SameName(e.name, n.c_str()); });
        if (it == m_Entries.end())
        {
            m_Entries.push_back(Entry{core::string(n.c_str(), n.size(), kMemInput), true, true});
            continue;
        }
        it->connected = true;
        // An entry that IndexForName added belongs to the source from here on, so later refreshes
        // may disconnect it.
        it->fromSource = true;
    }
}

void JoystickNameRegistry::GetNames(std::vector<core::string>& out)
{
    Refresh();
    out.clear();
    // Disconnected entries yield an empty string instead of being skipped, so positions still
    // match the entry order.
    for (const Entry& e : m_Entries)
        out.push_back(e.connected ? e.name : core::string());
}

void JoystickNameRegistry::SetConnected(const char* name, bool connected)
{
    if (name == nullptr)
        return;
    // Unknown names are ignored. For an entry named by the source, the flag lasts only until the
    // next refresh that asks it.
    for (Entry& e : m_Entries)
        if (SameName(e.name, name))
            e.connected = connected;
}

JoystickNameRegistry& GetJoystickNameRegistry()
{
    return *s_Registry;
}

void SetJoystickNameSource(JoystickNameRegistry::NameSource source)
{
    GetJoystickNameRegistry().SetNameSource(source);
}

int GetJoystickIndexForName(const char* name)
{
    return GetJoystickNameRegistry().IndexForName(name, true);
}

void GetJoystickNamesList(std::vector<core::string>& out)
{
    GetJoystickNameRegistry().GetNames(out);
}

void SetJoystickConnectedByName(const char* name, bool connected)
{
    GetJoystickNameRegistry().SetConnected(name, connected);
}
