/*
 * Native side of the managed Time class: each call looks up the time manager afresh and reads one
 * value from it. Frame times come from the manager's active TimeHolder through Active; the maximum
 * delta, frame count, scale and real time are asked of the manager itself. Every function copes
 * with a missing manager, so scripts may call them early.
 */
#include "Runtime/Misc/ScriptBindings/ApplicationBindings.h"

#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingAPI.h"

namespace
{
// Before the time manager is loaded every value reads as zero.
const TimeHolder kNoTime;
// The fallback has static storage, so the returned reference stays valid without a manager.
const TimeHolder& Active()
{
    TimeManager* t = GetTimeManagerPtr();
    return t != nullptr ? t->GetActiveTime() : kNoTime;
}

// The cast to float costs resolution as the value grows: from 16384 seconds on, neighbouring
// floats are about 0.002 seconds apart. Differences between frames are better taken from the delta
// times.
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
    // The fallback here is 1, normal speed, not 0, which would read as stopped time.
    return t != nullptr ? t->GetTimeScale() : 1.0f;
}
void set_timeScale(float scale)
{
    // Without a manager the new scale is dropped, not kept for later.
    if (TimeManager* t = GetTimeManagerPtr())
        t->SetTimeScale(scale);
}
float get_realtimeSinceStartup()
{
    TimeManager* t = GetTimeManagerPtr();
    return t != nullptr ? static_cast<float>(t->GetRealtimeSinceStartup()) : 0.0f;
}
}  // namespace

// Filed in the program's internal-call table.
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Time::get_time", get_time)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Time::get_unscaledTime", get_unscaledTime)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Time::get_deltaTime", get_deltaTime)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Time::get_unscaledDeltaTime", get_unscaledDeltaTime)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Time::get_smoothDeltaTime", get_smoothDeltaTime)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Time::get_maximumDeltaTime", get_maximumDeltaTime)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Time::get_frameCount", get_frameCount)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Time::get_timeScale", get_timeScale)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Time::set_timeScale", set_timeScale)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Time::get_realtimeSinceStartup", get_realtimeSinceStartup)
