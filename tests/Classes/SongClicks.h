// The song's clicks in a capture of a level played headless: the player
// cases that hear a song at its page's tempo.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

namespace zeruz_test
{
// A capture's left channel at the player's 48 kHz: over the 8 s from
// `from`, each sample above 0.2 a tenth of a second after the last starts a
// click, as many as 8 s hold less one, each `period` after the one before
// (0.4 s: 150 a minute, the second song's tempo).
inline void ExpectSecondSongClicks(const std::vector<double>& left, double from, double period = 0.4)
{
    constexpr double kRate = 48000.0;
    ASSERT_GT(left.size(), size_t((from + 8.0) * kRate));
    std::vector<double> onsets;
    size_t loud = 0;
    for (size_t i = size_t(from * kRate); i < size_t((from + 8.0) * kRate); ++i)
        if (std::fabs(left[i]) > 0.2)
        {
            if (loud == 0 || i - loud > size_t(0.1 * kRate))
                onsets.push_back(static_cast<double>(i) / kRate);
            loud = i;
        }
    ASSERT_GE(onsets.size(), size_t(8.0 / period) - 1) << "the song's clicks over 8 s";
    for (size_t k = 1; k < onsets.size(); ++k)
        EXPECT_NEAR(onsets[k] - onsets[k - 1], period, 2.0 / kRate) << onsets[k];
}
}  // namespace zeruz_test
