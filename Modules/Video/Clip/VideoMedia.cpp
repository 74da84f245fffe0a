#include "Modules/Video/Clip/VideoMedia.h"

#include "Modules/Video/Public/MediaAttributes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <strings.h>
#include <time.h>

void VideoMovingAverage::Initialise(float weight)
{
    m_Average.store(0.0f, std::memory_order_relaxed);
    m_Weight = std::min(1.0f, std::max(0.0f, weight));
}

void VideoMovingAverage::AddSeconds(float s)
{
    float expected = 0.0f;
    m_Average.compare_exchange_strong(expected, s);
    float old = m_Average.load(std::memory_order_relaxed);
    while (!m_Average.compare_exchange_weak(old, s * m_Weight + old * (1.0f - m_Weight)))
    {
    }
}

void VideoMovingAverage::AddTicks(uint64_t ticks)
{
    // The monotonic clock counts nanoseconds here.
    AddSeconds(static_cast<float>(static_cast<double>(ticks) * 1e-9));
}

bool VideoMedia::SeekToFrameIndex(int64_t frame)
{
    return SeekToTime(FrameToTime(frame), 0.0);
}

double VideoMedia::GetDuration()
{
    const double fps = GetAttributes()->GetFrameRate();
    if (fps <= 0.0)
        return 0.0;
    return static_cast<double>(GetFrameCount()) / fps;
}

int64_t VideoMedia::TimeToFrame(double time)
{
    const double fps = GetAttributes()->GetFrameRate();
    const double frame = fps * time + 0.5;
    // A damaged file's rate, or a time made from it, may be anything: no
    // frame lies outside the 64-bit range, and a rate or time that is not a
    // number names the first.
    if (std::isnan(frame))
        return 0;
    if (frame >= 9.2e18)
        return std::numeric_limits<int64_t>::max();
    if (frame <= -9.2e18)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(frame);
}

double VideoMedia::FrameToTime(int64_t frame)
{
    const double fps = GetAttributes()->GetFrameRate();
    return static_cast<double>(frame) / fps;
}

bool VideoClipMedia::IsNetworkSource(const std::string& path) const
{
    return strncasecmp(path.c_str(), "http://", 7) == 0 || strncasecmp(path.c_str(), "https://", 8) == 0;
}

bool VideoClipMedia::Open(const char* path, const char*, uint64_t offset, uint64_t size, char mode, const MediaAttributes* requested)
{
    return OpenPath(path, offset, size, mode, requested);
}
