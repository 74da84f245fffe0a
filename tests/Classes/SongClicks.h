// The song's clicks in a capture of a level played headless: the player
// cases that hear a song at its page's tempo.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

namespace zeruz_test
{
// A capture's left channel at the player's 48 kHz: over the `span` (8 s)
// from `from`, each sample above 0.2 a tenth of a second after the last
// starts a click, as many as the span holds less one, each `period` after
// the one before (0.4 s: 150 a minute, the second song's tempo).
inline void ExpectSecondSongClicks(const std::vector<double>& left, double from, double period = 0.4, double span = 8.0)
{
    constexpr double kRate = 48000.0;
    ASSERT_GT(left.size(), size_t((from + span) * kRate));
    std::vector<double> onsets;
    size_t loud = 0;
    for (size_t i = size_t(from * kRate); i < size_t((from + span) * kRate); ++i)
        if (std::fabs(left[i]) > 0.2)
        {
            if (loud == 0 || i - loud > size_t(0.1 * kRate))
                onsets.push_back(static_cast<double>(i) / kRate);
            loud = i;
        }
    ASSERT_GE(onsets.size(), size_t(span / period) - 1) << "the song's clicks over " << span << " s";
    for (size_t k = 1; k < onsets.size(); ++k)
        EXPECT_NEAR(onsets[k] - onsets[k - 1], period, 2.0 / kRate) << onsets[k];
}
}  // namespace zeruz_test
