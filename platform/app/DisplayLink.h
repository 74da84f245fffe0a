// A display link: calls its target once per display refresh (or at the
// preferred rate, never above the screen's maximum) at absolute deadlines on
// a fixed grid.  A tick that comes late fires once and the deadlines it
// missed are dropped, never queued.
#pragma once
#include <functional>

namespace app
{
class RunLoop;

class DisplayLink
{
public:
    using Callback = std::function<void(DisplayLink&)>;

    explicit DisplayLink(Callback callback);
    ~DisplayLink();
    DisplayLink(const DisplayLink&) = delete;
    DisplayLink& operator=(const DisplayLink&) = delete;

    // The first tick comes one period after adding.  A link belongs to one
    // loop; adding an invalidated link does nothing.
    void AddToRunLoop(RunLoop& loop);

    // 0 (the default) or a value at or above the screen maximum: the screen
    // rate.  A change takes effect from the last tick on.
    void SetPreferredFramesPerSecond(int fps);
    int PreferredFramesPerSecond() const { return m_Preferred; }
    // The rate the link actually ticks at.
    double FramesPerSecond() const;

    // A paused link does not tick; on resume the next tick is the first grid
    // deadline after now.
    void SetPaused(bool paused);
    bool IsPaused() const { return m_Paused; }

    // Removes the link from its loop for good and releases the target (after
    // the current tick when called from inside it).
    void Invalidate();
    bool IsValid() const { return m_Valid; }

    // Deadline of the tick being delivered (or last delivered), its period,
    // and the next deadline.
    double Timestamp() const { return m_Timestamp; }
    double Duration() const { return 1.0 / FramesPerSecond(); }
    double TargetTimestamp() const { return m_TargetTimestamp; }
    unsigned long long TickCount() const { return m_Ticks; }

private:
    friend class RunLoop;
    double NextDeadline() const;  // +infinity when paused, invalid or not added
    void Fire(double now);
    double GridTime(long long index) const;
    void Resync(double now);

    Callback m_Callback;
    RunLoop* m_Loop = nullptr;
    int m_Preferred = 0;
    bool m_Paused = false;
    bool m_Valid = true;
    double m_Origin = 0.0;
    double m_Rate = 60.0;
    long long m_Index = 0;  // grid index of the last tick (0 = the origin)
    double m_Timestamp = 0.0;
    double m_TargetTimestamp = 0.0;
    unsigned long long m_Ticks = 0;
    bool m_InTick = false;
};
}
