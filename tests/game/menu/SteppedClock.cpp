#include "tests/game/menu/SteppedClock.h"

#include "Runtime/Misc/GlobalManagers.h"
#include "Runtime/Misc/TimeManager.h"

namespace gametest
{
namespace
{
double g_Now = 100.0;
double Now() { return g_Now; }
TimeManager* g_Time = nullptr;
bool g_Created = false;
float g_PreviousMaximum = 0.0f;
}  // namespace

void InstallSteppedClock()
{
    SetTimeManagerClock(&Now);
    // The environment's own manager when it has one (the slot deletes
    // what it replaces).
    g_Time = static_cast<TimeManager*>(GetGlobalManagerSlot(kTimeManagerManager));
    g_Created = g_Time == nullptr;
    if (g_Created)
    {
        g_Time = new TimeManager();
        g_Time->Reset();
        SetGlobalManagerSlot(kTimeManagerManager, g_Time);
    }
    g_PreviousMaximum = g_Time->GetMaximumDeltaTime();
    g_Time->SetMaximumDeltaTime(10.0f);
    g_Time->ResetTime(true);
    // The first frame is skipped and the second catches up with the clock.
    g_Time->Update();
    g_Time->Update();
}

void RestoreSteppedClock()
{
    g_Time->SetMaximumDeltaTime(g_PreviousMaximum);
    if (g_Created)
        SetGlobalManagerSlot(kTimeManagerManager, nullptr);
    g_Time = nullptr;
    SetTimeManagerClock(nullptr);
}

void StepClock(double seconds)
{
    g_Now += seconds;
    g_Time->Update();
}
}  // namespace gametest
