// The one clock the application layer reads: the run loop's deadlines, the
// display link's timestamps and the hosts all ask it, so a test or the
// headless host can swap in a virtual clock.
#pragma once

namespace app
{
class Clock
{
public:
    virtual ~Clock() = default;
    // Seconds on a monotonic time line; only differences matter.
    virtual double Now() const = 0;
    // A manual clock is never slept on: waiting for a deadline moves it there.
    virtual bool IsManual() const { return false; }
    // Manual clocks jump to t when t is later than now; real clocks ignore it.
    virtual void AdvanceTo(double t) { (void)t; }
};

// The process's monotonic clock (CLOCK_MONOTONIC).
class SteadyClock final : public Clock
{
public:
    double Now() const override;
};

// A clock that moves only when told to.
class ManualClock final : public Clock
{
public:
    explicit ManualClock(double start = 0.0) : m_Now(start) {}
    double Now() const override { return m_Now; }
    bool IsManual() const override { return true; }
    void AdvanceTo(double t) override
    {
        if (t > m_Now)
            m_Now = t;
    }
    void Advance(double seconds) { AdvanceTo(m_Now + seconds); }

private:
    double m_Now;
};

// The clock every part of the application layer reads.  Defaults to the
// steady clock; SetClock(nullptr) restores it.  Set it before the run loop
// starts: it is not meant to change while one runs.
Clock& GetClock();
void SetClock(Clock* clock);
}
