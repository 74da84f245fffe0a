// The time sources of video playback and the presentation clock every
// playback keeps: a stopped / paused / playing state that maps the time
// source's "now" to presentation time at a rate, with the flags that hold
// back drift measurement while a seek is in flight.  Main thread only.
#pragma once
#include <cstdint>

// A paused-or-running accumulated time: the video manager keeps one shared
// clock and every player one of its own.
struct VideoReferenceClock
{
    enum State : int32_t { kPaused = 1, kRunning = 2 };
    int32_t state = kRunning;
    double seconds = 0.0;

    void Start() { state = kRunning; }
    void Advance(double delta)
    {
        if (state != kPaused)
            seconds += delta;
    }
};

class VideoSourceClock
{
public:
    virtual ~VideoSourceClock() = default;
    virtual double GetCurrentTime() const = 0;
};

// The time manager's realtime since start-up (0 without a time manager).
class VideoRealtimeSourceClock : public VideoSourceClock
{
public:
    double GetCurrentTime() const override;
};
VideoRealtimeSourceClock& GetRealtimeSourceClock();

class VideoPresentationClock
{
public:
    enum State : int { kStopped = 0, kPaused = 1, kPlaying = 2 };

    virtual ~VideoPresentationClock() = default;
    virtual bool IsSelfTimed() const { return false; }
    virtual void AttachSourceClock(VideoSourceClock* clock) { (void)clock; }
    virtual double GetMediaTime() const = 0;
    virtual double GetRate() const = 0;
    virtual void OnStart(int previousState) { (void)previousState; }
    virtual void OnPause(int previousState) { (void)previousState; }
    virtual void OnStop(int previousState) { (void)previousState; }
    virtual void OnTimeSet(double time) { (void)time; }
    virtual void OnRateChanged(double oldRate, double newRate) { (void)oldRate, (void)newRate; }

    void Start();
    void Pause();
    void Stop();
    bool IsPlaying() const { return m_State == kPlaying; }
    bool IsPaused() const { return m_State == kPaused; }
    int GetState() const { return m_State; }
    double GetTimeAt(double rate) const;
    void BeginSeek() { m_Seeking = true; }
    void EndSeek(double mediaTime);
    void ChangeRate(double oldRate, double newRate);
    void SetSourceClock(VideoReferenceClock* source);
    VideoReferenceClock* GetSourceClock() const { return m_TimeSource; }
    // False while a seek (user or drift correction) is in flight, without a
    // time source, or while the rate 0 holds a frozen time.
    bool ComputeDrift(bool loop, double& drift, double duration) const;

    bool IsSeeking() const { return m_Seeking; }
    bool GetSyncHold() const { return m_SyncHold; }
    void SetSyncHold(bool hold) { m_SyncHold = hold; }
    double GetStartTime() const { return m_StartTime; }
    double GetPauseTime() const { return m_PauseTime; }
    double GetFrozenTime() const { return m_FrozenTime; }

private:
    double Now() const { return m_TimeSource != nullptr ? m_TimeSource->seconds : 0.0; }

    int m_State = kStopped;
    VideoReferenceClock* m_TimeSource = nullptr;
    double m_StartTime = 0.0;
    double m_PauseTime = 0.0;
    double m_FrozenTime = -1.0;
    bool m_SyncHold = false;
    bool m_Seeking = false;
};

// The clock of the engine's own clip playback: media time from a source
// clock's "now", a start reference and a rate, with a frozen time while the
// rate is 0.  It reacts only in the base's hooks.
class VideoClipPresentationClock : public VideoPresentationClock
{
public:
    bool IsSelfTimed() const override { return true; }
    void AttachSourceClock(VideoSourceClock* clock) override;
    double GetMediaTime() const override { return TimeAt(m_Rate); }
    double GetRate() const override { return m_Rate; }
    void OnStart(int previousState) override;
    void OnPause(int previousState) override;
    void OnTimeSet(double time) override;
    void OnRateChanged(double oldRate, double newRate) override;

    // Media time if the clock ran at `rate`, from this clock's own fields.
    double TimeAt(double rate) const;
    // The clip playback stores its rate here before calling ChangeRate.
    void SetRate(double rate) { m_Rate = rate; }
    VideoSourceClock* GetSource() const { return m_Source; }

private:
    double SourceNow() const { return m_Source->GetCurrentTime(); }

    VideoSourceClock* m_Source = &GetRealtimeSourceClock();
    double m_Start = 0.0;
    double m_PauseTime = 0.0;
    double m_FrozenTime = 0.0;
    double m_Rate = 1.0;
};
