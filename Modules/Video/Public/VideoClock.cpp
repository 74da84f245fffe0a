/*
 * Turns a running time source into media time for video playback. The base clock keeps a start
 * reference, a pause time and a frozen time, and changes them on start, pause, seek and rate
 * changes before calling a hook. The clip clock does its own arithmetic in those hooks, on a
 * separate source and separate fields. Media time is (now - start) * rate, so each operation that
 * must keep the time steady moves the start reference instead. The host callbacks stored here also
 * serve the rest of the module.
 */
#include "Modules/Video/Public/VideoClock.h"

#include <algorithm>
#include <cmath>

#include "Modules/Video/Public/VideoModuleHost.h"

namespace
{
VideoModuleHost g_Host;
}

void SetVideoModuleHost(const VideoModuleHost& host) { g_Host = host; }
const VideoModuleHost& GetVideoModuleHost() { return g_Host; }

double VideoRealtimeSourceClock::GetCurrentTime() const
{
    double seconds = 0.0;
    // A missing callback and a failing one both give time 0.
    if (g_Host.realtimeSinceStartup == nullptr || !g_Host.realtimeSinceStartup(seconds))
        return 0.0;
    return seconds;
}

VideoRealtimeSourceClock& GetRealtimeSourceClock()
{
    // Built on first use, because clip clocks take its address in a member initializer.
    static VideoRealtimeSourceClock s_Clock;
    return s_Clock;
}

void VideoPresentationClock::Start()
{
    const int previous = m_State;
    m_State = kPlaying;
    m_SyncHold = false;
    m_Seeking = false;
    if (m_TimeSource != nullptr)
    {
        // From stopped, time begins at 0. From paused, the start moves by the length of the pause:
        // start 10, paused at 14, resumed at 20 gives start 16, so at rate 1 the time is still 4.
        if (previous == kStopped)
            m_StartTime = Now();
        else if (previous == kPaused)
            m_StartTime += Now() - m_PauseTime;
    }
    OnStart(previous);
}

void VideoPresentationClock::Pause()
{
    const int previous = m_State;
    m_State = kPaused;
    m_PauseTime = Now();
    OnPause(previous);
}

void VideoPresentationClock::Stop()
{
    const int previous = m_State;
    m_State = kStopped;
    OnStop(previous);
}

double VideoPresentationClock::GetTimeAt(double rate) const
{
    // Tested first, since at rate 0 the product below would be 0 and lose the held position.
    if (rate == 0.0)
        return m_FrozenTime;
    if (m_State == kPaused)
        return (m_PauseTime - m_StartTime) * rate;
    if (m_TimeSource == nullptr)
        return 0.0;
    return (Now() - m_StartTime) * rate;
}

void VideoPresentationClock::EndSeek(double mediaTime)
{
    m_Seeking = false;
    const double rate = GetRate();
    // A negative rate ends the seek without moving the references or calling OnTimeSet.
    if (rate < 0.0)
        return;
    if (rate == 0.0)
        m_FrozenTime = mediaTime;
    else if (!m_SyncHold)
    {
        // Solves (base - start) * rate = mediaTime for start. With now 50, media time 12 and rate
        // 2, start becomes 44.
        const double base = m_State == kPaused ? m_PauseTime : (m_TimeSource != nullptr ? Now() : -0.0);
        m_StartTime = base - mediaTime / rate;
    }
    OnTimeSet(mediaTime);
}

void VideoPresentationClock::ChangeRate(double oldRate, double newRate)
{
    if (oldRate != 0.0 && newRate == 0.0)
        m_FrozenTime = GetTimeAt(oldRate);
    else if (oldRate == 0.0 && newRate != 0.0)
    {
        if (m_TimeSource != nullptr)
        {
            // Resumes from the frozen time: now 20, frozen 6 and new rate 2 give start 17, and (20
            // - 17) * 2 is 6 again.
            m_StartTime = Now() - m_FrozenTime / newRate;
            if (m_State == kPaused)
                m_PauseTime = m_StartTime + m_FrozenTime / newRate;
        }
        // A negative value marks "not frozen"; ComputeDrift refuses to measure while this is 0 or
        // more.
        m_FrozenTime = -1.0;
    }
    OnRateChanged(oldRate, newRate);
}

void VideoPresentationClock::SetSourceClock(VideoReferenceClock* source)
{
    m_TimeSource = source;
    if (m_State == kPaused)
    {
        m_PauseTime = Now();
        // Passing kPaused as the previous state makes the clip clock's hook keep its own pause
        // time.
        OnPause(kPaused);
    }
    else if (m_State == kPlaying)
        Start();
}

bool VideoPresentationClock::ComputeDrift(bool loop, double& drift, double duration) const
{
    if (m_SyncHold || m_Seeking || m_TimeSource == nullptr || m_FrozenTime >= 0.0)
        return false;
    const double t = GetTimeAt(GetRate());
    const double expected = loop ? std::fmod(t, duration) : std::min(t, duration);
    const double actual = GetMediaTime();
    drift = expected - actual;
    // With duration 10, expected 9.5 and actual 0.5, the plain drift of 9 becomes 9.5 - 10.5 = -1:
    // the media is one second ahead, past the loop point.
    if (loop)
    {
        // A drift measured across the loop point is the short way round.
        if (expected > actual && expected + drift > duration && actual - drift < 0.0)
            drift = expected - (actual + duration);
        else if (actual > expected && actual - drift > duration && expected + drift < 0.0)
            drift = (expected + duration) - actual;
    }
    return true;
}

double VideoClipPresentationClock::TimeAt(double rate) const
{
    if (m_Source == nullptr)
        return 0.0;
    if (rate == 0.0)
        return m_FrozenTime;
    if (IsPaused())
        return (m_PauseTime - m_Start) * rate;
    if (IsPlaying())
        return (SourceNow() - m_Start) * rate;
    return 0.0;
}

void VideoClipPresentationClock::AttachSourceClock(VideoSourceClock* clock)
{
    // The time is read on the old source and set again on the new one, so
    // media time does not jump by the difference between the two "nows".
    const double time = GetMediaTime();
    m_Source = clock;
    // While paused this works from the old source's pause time. OnStart later adds the new now
    // minus that same pause time, so the old value cancels out.
    OnTimeSet(time);
}

void VideoClipPresentationClock::OnStart(int previousState)
{
    if (m_Source == nullptr)
        return;
    if (previousState == kStopped)
        m_Start = SourceNow();
    else if (previousState == kPaused)
        m_Start += SourceNow() - m_PauseTime;  // the pause does not count
}

void VideoClipPresentationClock::OnPause(int previousState)
{
    if (m_Source == nullptr)
        return;
    const double now = SourceNow();
    if (previousState != kPaused)
        m_PauseTime = now;
    // Pausing from stopped puts start and pause at the same instant, which makes the time 0.
    if (previousState == kStopped)
        m_Start = now;
}

void VideoClipPresentationClock::OnTimeSet(double time)
{
    if (m_Source == nullptr)
        return;
    if (m_Rate == 0.0)
        m_FrozenTime = time;
    else
        m_Start = (IsPaused() ? m_PauseTime : SourceNow()) - time / m_Rate;
}

void VideoClipPresentationClock::OnRateChanged(double oldRate, double newRate)
{
    // The old rate is passed in because m_Rate already holds the new one. OnTimeSet below relies
    // on that: going from rate 1 to 2 at time 10 with now 20 sets start to 15, and the time stays
    // 10.
    const double before = TimeAt(oldRate);
    if (oldRate != 0.0 && newRate == 0.0)
        m_FrozenTime = before;
    else if (oldRate == 0.0 && newRate != 0.0)
    {
        if (m_Source == nullptr)
            return;
        const double d = m_FrozenTime / newRate;
        m_Start = SourceNow() - d;
        if (IsPaused())
            m_PauseTime = d + m_Start;
    }
    else
        OnTimeSet(before);
}
