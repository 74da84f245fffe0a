// Every notion of time the engine and the scripts see: the frame's game time
// and delta under the time scale, the unscaled real time, a smoothed delta,
// the frame counter and the fixed-step clock that drives "FixedUpdate".
// Main thread only.
#pragma once
#include <cstdint>

#include "Runtime/Memory/MemLabel.h"
#include "Runtime/Misc/GlobalManagers.h"

struct TimeHolder
{
    double m_CurFrameTime = 0.0;
    double m_LastFrameTime = 0.0;
    double m_UnscaledTime = 0.0;
    float m_DeltaTime = 0.0f;
    float m_UnscaledDeltaTime = 0.0f;
    float m_SmoothDeltaTime = 0.0f;
    float m_SmoothingWeight = 0.0f;
    float m_InvDeltaTime = 0.0f;
};

// The clock the time manager reads: seconds on a monotonic line, only
// differences matter.  Defaults to GetTimeSinceStartup; the shell points it
// at the application clock so that a virtual clock drives game time.
typedef double (*TimeManagerClockFunction)();
void SetTimeManagerClock(TimeManagerClockFunction clock);
double TimeManagerClockNow();

class TimeManager : public PlayerGlobalManager
{
public:
    explicit TimeManager(MemLabelId label = kMemDefault, int creationMode = 0);
    const char* GetTypeName() const override { return "TimeManager"; }
    static constexpr int kPersistentClassID = 5;

    void Reset() override;
    void CheckConsistency() override;
    void AwakeFromLoad() override;

    void ResetTime(bool playing);
    void Update();
    bool StepFixedTime();
    bool IsFixedStepDue() const;
    void SetTimeScale(float scale);
    double GetRealtimeSinceStartup() const;
    void OnSceneLoaded();
    void SetAfterPauseFlag() { m_AfterPause = true; }

    // What scripts read (the active holder).
    float GetCurTime() const { return static_cast<float>(m_ActiveTime.m_CurFrameTime); }
    double GetCurTimeDouble() const { return m_ActiveTime.m_CurFrameTime; }
    float GetDeltaTime() const { return m_ActiveTime.m_DeltaTime; }
    float GetUnscaledTime() const { return static_cast<float>(m_ActiveTime.m_UnscaledTime); }
    float GetUnscaledDeltaTime() const { return m_ActiveTime.m_UnscaledDeltaTime; }
    float GetSmoothDeltaTime() const { return m_ActiveTime.m_SmoothDeltaTime; }
    float GetInvDeltaTime() const { return m_ActiveTime.m_InvDeltaTime; }
    double GetTimeSinceLevelLoad() const { return m_ActiveTime.m_CurFrameTime + m_LevelLoadOffset; }
    float GetMaximumDeltaTime() const { return m_MaximumTimestep; }
    float GetMaximumParticleTimestep() const { return m_MaximumParticleTimestep; }
    float GetTimeScale() const { return m_TimeScale; }
    float GetFixedDeltaTime() const { return m_FixedTime.m_DeltaTime; }
    int64_t GetFrameCount() const { return m_FrameCount; }
    int32_t GetRenderedFrameCount() const { return m_RenderedFrameCount; }
    bool IsInFixedStep() const { return m_InFixedStep; }
    // Fixed steps run since the last Update (diagnostics).
    int GetFixedStepsSinceUpdate() const { return m_FixedStepsSinceUpdate; }

    // Serialized settings; CheckConsistency corrects them.
    void SetFixedDeltaTime(float delta) { m_FixedTime.m_DeltaTime = delta; }
    void SetMaximumDeltaTime(float value) { m_MaximumTimestep = value; }
    void SetMaximumParticleTimestep(float value) { m_MaximumParticleTimestep = value; }
    void SetCaptureFramerate(int32_t rate) { m_CaptureFramerate = rate; }
    void SetUpdateSuspended(bool suspended) { m_UpdateSuspended = suspended; }
    // The four stored settings as the managers file holds them, taken as
    // they are (the time scale too); CheckConsistency corrects them.
    void SetStoredSettings(float fixedDelta, float maximumDelta, float timeScale, float maximumParticleTimestep)
    {
        m_FixedTime.m_DeltaTime = fixedDelta;
        m_MaximumTimestep = maximumDelta;
        m_TimeScale = timeScale;
        m_MaximumParticleTimestep = maximumParticleTimestep;
    }

    const TimeHolder& GetDynamicTime() const { return m_DynamicTime; }
    const TimeHolder& GetFixedTime() const { return m_FixedTime; }
    const TimeHolder& GetActiveTime() const { return m_ActiveTime; }

private:
    TimeHolder m_FixedTime;
    TimeHolder m_DynamicTime;
    TimeHolder m_ActiveTime;
    bool m_FirstFrame = false;
    bool m_AfterPause = false;
    bool m_FirstFixedStep = false;
    int64_t m_FrameCount = 0;
    int32_t m_RenderedFrameCount = 0;
    int32_t m_CaptureFramerate = 0;
    double m_ZeroTime = 0.0;
    double m_RealZeroTime = 0.0;
    double m_LevelLoadOffset = 0.0;
    bool m_UpdateSuspended = false;
    bool m_InFixedStep = false;
    float m_TimeScale = 1.0f;
    float m_MaximumTimestep = 0.0f;
    float m_MaximumParticleTimestep = 0.0f;
    int m_FixedStepsSinceUpdate = 0;
};

// The manager at index 7 of the manager table (null before it is loaded).
TimeManager* GetTimeManagerPtr();
TimeManager& GetTimeManager();

// The times the shaders' built-in time values take: the manager's current
// time, delta and smoothed delta (all 0 before the manager exists).
void ReadShaderTimes(float& time, float& deltaTime, float& smoothDeltaTime);
