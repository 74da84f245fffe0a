/*
 * Turns clock readings into the frame's game time and a fixed-step time that follows it. Update
 * advances the dynamic holder once per frame; StepFixedTime is meant to be called until it returns
 * false, moving the fixed holder towards the frame's time. Both copy their holder into
 * m_ActiveTime, so the getters answer for the phase that is running. ResetTime zeroes both times
 * and divides by the fixed delta, which therefore has to be set beforehand.
 */
#include "Runtime/Misc/TimeManager.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/TimeSinceStartup.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"

#include <cmath>

namespace
{
TimeManagerClockFunction g_Clock = nullptr;

// The smallest advance a frame makes, and the after-pause step.
constexpr float kMinimumTimestep = 0.00001f;
constexpr double kAfterPauseTimestep = 0.02;

// Camera culling advances animated LOD fades by the frame's delta.
float TimeManagerLODFrameDelta()
{
    // Looked up on each call, so the registered function holds no pointer to a particular manager.
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetDeltaTime() : 0.0f;
}
}

void SetTimeManagerClock(TimeManagerClockFunction clock)
{
    // The zero points already taken from the previous clock are not rebased here; ResetTime takes
    // new ones. Null returns to GetTimeSinceStartup.
    g_Clock = clock;
}

double TimeManagerClockNow()
{
    return g_Clock != nullptr ? g_Clock() : GetTimeSinceStartup();
}

TimeManager::TimeManager(MemLabelId label, int creationMode)
{
    (void)label;
    (void)creationMode;
    m_FixedTime.m_DeltaTime = 0.02f;
    ResetTime(IsPlayerWorldPlaying());
    SetCameraLODFrameDeltaSource(&TimeManagerLODFrameDelta);
}

void TimeManager::Reset()
{
    m_FixedTime.m_DeltaTime = 0.02f;
    m_TimeScale = 1.0f;
    m_MaximumTimestep = 1.0f / 3.0f;
    m_MaximumParticleTimestep = 0.03f;
}

void TimeManager::CheckConsistency()
{
    float& fixed = m_FixedTime.m_DeltaTime;
    if (fixed < 0.0001f)
        fixed = 0.0001f;
    else if (fixed > 10.0f)
        fixed = 10.0f;
    // A frame's largest step must cover at least one fixed step: a fixed delta of 0.5 raises a
    // maximum of 0.333 to 0.5.
    if (m_MaximumTimestep < fixed)
        m_MaximumTimestep = fixed;
    if (m_MaximumParticleTimestep < fixed)
        m_MaximumParticleTimestep = fixed;
}

void TimeManager::AwakeFromLoad()
{
    m_FixedTime.m_SmoothDeltaTime = m_FixedTime.m_DeltaTime;
    m_FixedTime.m_InvDeltaTime = 1.0f / m_FixedTime.m_DeltaTime;
}

void TimeManager::ResetTime(bool playing)
{
    TimeHolder& d = m_DynamicTime;
    d.m_CurFrameTime = d.m_LastFrameTime = d.m_UnscaledTime = 0.0;
    if (playing)
    {
        d.m_DeltaTime = d.m_UnscaledDeltaTime = 0.02f;
        d.m_InvDeltaTime = 50.0f;
    }
    else
    {
        d.m_DeltaTime = d.m_InvDeltaTime = 0.0f;
    }
    d.m_SmoothDeltaTime = d.m_SmoothingWeight = 0.0f;

    TimeHolder& f = m_FixedTime;
    f.m_CurFrameTime = f.m_LastFrameTime = f.m_UnscaledTime = 0.0;
    f.m_UnscaledDeltaTime = f.m_DeltaTime;
    f.m_InvDeltaTime = 1.0f / f.m_DeltaTime;

    m_ActiveTime = m_DynamicTime;
    m_InFixedStep = false;
    m_FirstFrame = m_AfterPause = m_FirstFixedStep = true;
    m_FrameCount = 0;
    m_RenderedFrameCount = 0;
    m_FixedStepsSinceUpdate = 0;
    // One reading serves both zero points, so game time and real time start together at 0.
    m_ZeroTime = m_RealZeroTime = TimeManagerClockNow();
    m_LevelLoadOffset = 0.0;
    m_CaptureFramerate = 0;
    GetEngineCallbackRegistry().timeReset.Invoke();
}

void TimeManager::Update()
{
    ++m_FrameCount;
    ++m_RenderedFrameCount;
    m_FixedStepsSinceUpdate = 0;
    if (m_UpdateSuspended)
        return;

    TimeHolder& d = m_DynamicTime;
    const double now = TimeManagerClockNow();
    const double real = now - m_RealZeroTime;
    d.m_UnscaledDeltaTime = static_cast<float>(real - d.m_UnscaledTime);
    d.m_UnscaledTime = real;

    const double t = d.m_CurFrameTime;
    double next;
    bool afterPauseUsed = false;
    if (m_CaptureFramerate >= 1)
    {
        // Capture ignores the clock: at rate 25 and scale 1 every frame advances by 0.04.
        next = t + (1.0f / static_cast<float>(m_CaptureFramerate)) * m_TimeScale;
        afterPauseUsed = m_AfterPause;
    }
    else if (m_FirstFrame)
    {
        // Game time stands still on this frame and the active holder keeps its earlier delta.
        m_FirstFrame = false;
        return;
    }
    else if (m_AfterPause)
    {
        next = t + static_cast<double>(m_TimeScale) * kAfterPauseTimestep;
        afterPauseUsed = true;
    }
    else
    {
        // m_ZeroTime is rebased after each advance so that the clock minus it gives the frame
        // time; what remains here is the real time since that advance.
        const double elapsed = (now - m_ZeroTime) - t;
        if (elapsed > m_MaximumTimestep)
            next = t + m_MaximumTimestep * m_TimeScale;  // the excess is lost
        else if (elapsed < static_cast<double>(kMinimumTimestep))
            next = t + m_TimeScale * kMinimumTimestep;
        else if (std::fabs(m_TimeScale - 1.0f) <= 0.000001f)
            next = now - m_ZeroTime;
        else
            next = t + static_cast<float>(elapsed) * m_TimeScale;
    }

    d.m_LastFrameTime = t;
    d.m_CurFrameTime = next;
    const float delta = static_cast<float>(next - t);
    // A step at or below the minimum, as with a time scale of 0, gets 1 instead of a huge or
    // infinite inverse.
    d.m_InvDeltaTime = delta > kMinimumTimestep ? 1.0f / delta : 1.0f;

    // The weight grows 0.2, 0.36, 0.488 towards 1, so k falls from 1 through 0.56 towards 0.2. The
    // first delta is thus taken whole instead of being averaged with the initial 0.
    d.m_SmoothingWeight = d.m_SmoothingWeight * 0.8f + 0.2f;
    const float k = 0.2f / d.m_SmoothingWeight;
    d.m_DeltaTime = delta;
    d.m_SmoothDeltaTime = delta * k + d.m_SmoothDeltaTime * (1.0f - k);

    m_ActiveTime = d;
    m_InFixedStep = false;
    m_ZeroTime = now - next;

    // The step was artificial, so the next real delta restarts the smoothing with k = 1.
    if (afterPauseUsed)
    {
        m_AfterPause = false;
        d.m_SmoothingWeight = 0.0f;
    }
}

bool TimeManager::StepFixedTime()
{
    // With a frame time of 0.05 and a fixed delta of 0.02, a fresh clock steps at 0, 0.02 and
    // 0.04; 0.06 is not due, so the frame's holder becomes active again. The first step runs even
    // when none is due, and does not advance the time.
    TimeHolder& f = m_FixedTime;
    const double next = f.m_CurFrameTime + f.m_DeltaTime;
    // A NaN fixed delta or clock never becomes due: otherwise the phase
    // would repeat for ever.
    const bool due = next <= m_DynamicTime.m_CurFrameTime;
    if (!due)
    {
        if (!m_FirstFixedStep)
        {
            m_ActiveTime = m_DynamicTime;
            m_InFixedStep = false;
            return false;
        }
        f.m_LastFrameTime = f.m_CurFrameTime;
    }
    else
    {
        f.m_LastFrameTime = f.m_CurFrameTime;
        if (!m_FirstFixedStep)
            f.m_CurFrameTime = next;
    }
    if (m_TimeScale != 0.0f)
    {
        // The distance to the frame time is converted back to real seconds: 0.02 behind at scale 2
        // is 0.01 real seconds behind.
        const double u = m_DynamicTime.m_UnscaledTime + (f.m_CurFrameTime - m_DynamicTime.m_CurFrameTime) / m_TimeScale;
        f.m_UnscaledDeltaTime = static_cast<float>(u - f.m_UnscaledTime);
        f.m_UnscaledTime = u;
    }
    m_ActiveTime = f;
    m_InFixedStep = true;
    m_FirstFixedStep = false;
    ++m_FixedStepsSinceUpdate;
    return true;
}

bool TimeManager::IsFixedStepDue() const
{
    // Has to agree with the conditions in StepFixedTime, which also changes state.
    return m_FixedTime.m_CurFrameTime + m_FixedTime.m_DeltaTime <= m_DynamicTime.m_CurFrameTime || m_FirstFixedStep;
}

void TimeManager::SetTimeScale(float scale)
{
    if (scale < 0.0f)
    {
        ErrorStringMsg("Time.timeScale is out of range. The value cannot be less than %.1f", 0.0);
        return;
    }
    m_TimeScale = scale;
}

double TimeManager::GetRealtimeSinceStartup() const
{
    return TimeManagerClockNow() - m_RealZeroTime;
}

void TimeManager::OnSceneLoaded()
{
    // Level time restarts at 0 while game time runs on. The two flags keep the loading time out of
    // the next deltas.
    m_LevelLoadOffset = -m_DynamicTime.m_CurFrameTime;
    m_FirstFrame = true;
    m_AfterPause = true;
}

TimeManager* GetTimeManagerPtr()
{
    return static_cast<TimeManager*>(GetGlobalManagerSlot(kTimeManagerManager));
}

TimeManager& GetTimeManager()
{
    return *GetTimeManagerPtr();
}

void ReadShaderTimes(float& time, float& deltaTime, float& smoothDeltaTime)
{
    time = deltaTime = smoothDeltaTime = 0.0f;
    if (const TimeManager* manager = GetTimeManagerPtr())
    {
        time = manager->GetCurTime();
        deltaTime = manager->GetDeltaTime();
        smoothDeltaTime = manager->GetSmoothDeltaTime();
    }
}
