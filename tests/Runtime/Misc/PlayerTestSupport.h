// Shared set-up of the player-loop, time and start-up tests: a virtual clock
// for the time manager and a recorder of logged errors.
#pragma once
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/TimeManager.h"

#include <string>
#include <vector>

namespace player_test
{
inline double g_Now = 0.0;
inline double VirtualNow() { return g_Now; }

inline std::vector<std::string> g_Errors;
inline bool RecordErrors(const LogEntry& entry)
{
    if (LogTypeFromMode(entry.mode) == LogType_Error)
        g_Errors.push_back(entry.message);
    return false;
}

// A time manager with the default settings, reset at virtual time 0.
inline TimeManager& InstallTimeManager()
{
    g_Now = 0.0;
    SetTimeManagerClock(&VirtualNow);
    TimeManager* time = new TimeManager();
    time->Reset();
    time->CheckConsistency();
    time->AwakeFromLoad();
    time->ResetTime(true);
    SetGlobalManagerSlot(kTimeManagerManager, time);
    return *time;
}

// Takes the installed time manager out again (its slot owns and destroys
// it), so a later case (or a repeat of this one) starts without one.
inline void RemoveTimeManager()
{
    SetGlobalManagerSlot(kTimeManagerManager, nullptr);
    SetTimeManagerClock(nullptr);
}
}
