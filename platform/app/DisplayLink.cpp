#include "platform/app/DisplayLink.h"

#include "platform/app/RunLoop.h"
#include "platform/app/Screen.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace app
{
namespace
{
double RateFor(int preferred)
{
    int max = std::max(1, MainScreen().maximumFramesPerSecond);
    return preferred > 0 ? std::min(preferred, max) : max;
}
}

DisplayLink::DisplayLink(Callback callback) : m_Callback(std::move(callback)) {}

DisplayLink::~DisplayLink()
{
    if (m_Loop != nullptr)
        m_Loop->RemoveDisplayLink(this);
}

double DisplayLink::FramesPerSecond() const
{
    return m_Loop != nullptr ? m_Rate : RateFor(m_Preferred);
}

double DisplayLink::GridTime(long long index) const
{
    // Computed from the origin each time (never accumulated) so that a
    // virtual clock stepping tick by tick lands on exactly these values.
    return m_Origin + static_cast<double>(index) / m_Rate;
}

void DisplayLink::AddToRunLoop(RunLoop& loop)
{
    if (!m_Valid || m_Loop != nullptr)
        return;
    m_Rate = RateFor(m_Preferred);
    m_Loop = &loop;
    m_Origin = loop.GetClock().Now();
    m_Index = 0;
    m_Timestamp = m_Origin;
    m_TargetTimestamp = GridTime(1);
    loop.AddDisplayLink(this);
}

void DisplayLink::SetPreferredFramesPerSecond(int fps)
{
    m_Preferred = fps < 0 ? 0 : fps;
    if (m_Loop == nullptr)
        return;
    double rate = RateFor(m_Preferred);
    if (rate == m_Rate)
        return;
    // Re-anchor the grid at the last tick so the new period counts from it.
    m_Origin = GridTime(m_Index);
    m_Index = 0;
    m_Rate = rate;
    m_TargetTimestamp = GridTime(1);
}

void DisplayLink::Resync(double now)
{
    // The last grid index at or before now, never going back.
    long long index = static_cast<long long>(std::floor((now - m_Origin) * m_Rate));
    while (index > m_Index && GridTime(index) > now)
        --index;
    while (GridTime(index + 1) <= now)
        ++index;
    if (index > m_Index)
        m_Index = index;
}

void DisplayLink::SetPaused(bool paused)
{
    if (m_Paused == paused)
        return;
    m_Paused = paused;
    if (!paused && m_Loop != nullptr)
    {
        // Deadlines that passed while paused are dropped, not delivered late.
        Resync(m_Loop->GetClock().Now());
        m_TargetTimestamp = GridTime(m_Index + 1);
    }
}

void DisplayLink::Invalidate()
{
    if (!m_Valid)
        return;
    m_Valid = false;
    if (m_Loop != nullptr)
        m_Loop->RemoveDisplayLink(this);
    m_Loop = nullptr;
    if (!m_InTick)
        m_Callback = nullptr;
}

double DisplayLink::NextDeadline() const
{
    if (!m_Valid || m_Paused || m_Loop == nullptr)
        return std::numeric_limits<double>::infinity();
    return GridTime(m_Index + 1);
}

void DisplayLink::Fire(double now)
{
    // One tick for the latest deadline that has passed; the ones between
    // the previous tick and it are dropped.
    long long skippedFrom = m_Index + 1;
    m_Index = skippedFrom;
    Resync(now);
    m_Timestamp = GridTime(m_Index);
    m_TargetTimestamp = GridTime(m_Index + 1);
    ++m_Ticks;
    // The loop's tick observers read the tick's time after the callback,
    // which may invalidate or retire this link.
    m_Loop->m_TickTimestamp = m_Timestamp;
    m_Loop->m_TickDuration = Duration();
    m_InTick = true;
    if (m_Callback)
        m_Callback(*this);
    m_InTick = false;
    if (!m_Valid)
        m_Callback = nullptr;
}
}
