#include "Runtime/Misc/ScriptBindings/ApplicationBindings.h"

#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Scripting/ScriptingAPI.h"

namespace
{
// Before the time manager is loaded every value reads as zero.
const TimeHolder kNoTime;
const TimeHolder& Active()
{
    TimeManager* t = GetTimeManagerPtr();
    return t != nullptr ? t->GetActiveTime() : kNoTime;
}

float get_time() { return static_cast<float>(Active().m_CurFrameTime); }
float get_unscaledTime() { return static_cast<float>(Active().m_UnscaledTime); }
float get_deltaTime() { return Active().m_DeltaTime; }
float get_unscaledDeltaTime() { return Active().m_UnscaledDeltaTime; }
float get_smoothDeltaTime() { return Active().m_SmoothDeltaTime; }
float get_maximumDeltaTime()
{
    TimeManager* t = GetTimeManagerPtr();
    return t != nullptr ? t->GetMaximumDeltaTime() : 0.0f;
}
int32_t get_frameCount()
{
    TimeManager* t = GetTimeManagerPtr();
    return t != nullptr ? static_cast<int32_t>(t->GetFrameCount()) : 0;
}
float get_timeScale()
{
    TimeManager* t = GetTimeManagerPtr();
    return t != nullptr ? t->GetTimeScale() : 1.0f;
}
void set_timeScale(float scale)
{
    if (TimeManager* t = GetTimeManagerPtr())
        t->SetTimeScale(scale);
}
float get_realtimeSinceStartup()
{
    TimeManager* t = GetTimeManagerPtr();
    return t != nullptr ? static_cast<float>(t->GetRealtimeSinceStartup()) : 0.0f;
}
}  // namespace

void RegisterTimeBindings()
{
    RegisterInternalCall("ZeruzEngine.Time::get_time", reinterpret_cast<const void*>(&get_time));
    RegisterInternalCall("ZeruzEngine.Time::get_unscaledTime", reinterpret_cast<const void*>(&get_unscaledTime));
    RegisterInternalCall("ZeruzEngine.Time::get_deltaTime", reinterpret_cast<const void*>(&get_deltaTime));
    RegisterInternalCall("ZeruzEngine.Time::get_unscaledDeltaTime", reinterpret_cast<const void*>(&get_unscaledDeltaTime));
    RegisterInternalCall("ZeruzEngine.Time::get_smoothDeltaTime", reinterpret_cast<const void*>(&get_smoothDeltaTime));
    RegisterInternalCall("ZeruzEngine.Time::get_maximumDeltaTime", reinterpret_cast<const void*>(&get_maximumDeltaTime));
    RegisterInternalCall("ZeruzEngine.Time::get_frameCount", reinterpret_cast<const void*>(&get_frameCount));
    RegisterInternalCall("ZeruzEngine.Time::get_timeScale", reinterpret_cast<const void*>(&get_timeScale));
    RegisterInternalCall("ZeruzEngine.Time::set_timeScale", reinterpret_cast<const void*>(&set_timeScale));
    RegisterInternalCall("ZeruzEngine.Time::get_realtimeSinceStartup", reinterpret_cast<const void*>(&get_realtimeSinceStartup));
}
