// The right-to-left shaper on 1,000 mixed lines (Arabic and Persian words,
// marks, lam-alef pairs, Latin words, digits, brackets) against GNU
// FriBidi's logical-to-visual pass with Arabic shaping on the same lines,
// in one run.
#include <benchmark/benchmark.h>

#include <fribidi.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "game/text/ArabicTextShaper.h"

namespace
{
using Game::ArabicTextShaper;

// Builds one set of random lines and times two shapers over it. MixedLines makes the set on first
// use and keeps it in two encodings, UTF-16 for the game's shaper and 32-bit characters for
// FriBidi, so neither side pays for conversion in its timed loop. Each benchmark goes through all
// the lines once per iteration and reports its characters per iteration.
struct Lines
{
    // Entry i here and entry i of utf32 hold the same line.
    std::vector<std::u16string> utf16;
    std::vector<std::vector<FriBidiChar>> utf32;
    size_t longest = 0;
};

const Lines& MixedLines()
{
    static const Lines lines = [] {
        Lines out;
        // The seed is fixed and the numbers are cut down with a plain remainder, so the lines come
        // out the same on every run.
        std::mt19937 random(144);
        const char16_t letters[] = {0x0628, 0x062A, 0x062C, 0x062F, 0x0631, 0x0633, 0x0639, 0x0641, 0x0642,
                                    0x0643, 0x0644, 0x0645, 0x0646, 0x0647, 0x0648, 0x064A, 0x0627, 0x067E,
                                    0x0686, 0x06AF, 0x06A9, 0x06CC, 0x0629, 0x0621};
        const char16_t marks[] = {0x064E, 0x064F, 0x0650, 0x0651, 0x0652};
        const char16_t* latin[] = {u"level", u"Score", u"OK", u"menu", u"x2"};
        const char16_t* other[] = {u"(", u")", u"1234", u"!", u"-", u"%"};
        for (int i = 0; i < 1000; ++i)
        {
            std::u16string line;
            // From 4 to 11 words a line.
            const int words = 4 + static_cast<int>(random() % 8);
            for (int w = 0; w < words; ++w)
            {
                if (w > 0)
                    line.push_back(u' ');
                // Of the ten values, 0 to 5 give an Arabic or Persian word, 6 and 7 a Latin one,
                // and 8 and 9 a bracket, number or sign.
                const uint32_t kind = random() % 10;
                if (kind < 6)
                {
                    // Counts base letters, 1 to 7. Marks and lam-alef pairs come on top, so a word
                    // can be longer than this.
                    const int length = 1 + static_cast<int>(random() % 7);
                    for (int c = 0; c < length; ++c)
                    {
                        line.push_back(letters[random() % std::size(letters)]);
                        if (random() % 6 == 0)
                            line.push_back(marks[random() % std::size(marks)]);
                        // About one letter in nine is followed by a lam and an alef, the pair that
                        // Arabic shaping joins into a single glyph.
                        if (random() % 9 == 0)
                            line += u"\u0644\u0627";
                    }
                }
                else if (kind < 8)
                    line += latin[random() % std::size(latin)];
                else
                    line += other[random() % std::size(other)];
            }
            out.utf16.push_back(line);
            // Widens each UTF-16 unit into one character. That holds only because no character
            // used above needs a surrogate pair; adding one that does would call for real decoding
            // here.
            out.utf32.emplace_back(line.begin(), line.end());
            out.longest = std::max(out.longest, line.size());
        }
        return out;
    }();
    return lines;
}

void BM_ArabicTextShaperFix1000Lines(benchmark::State& state)
{
    const Lines& lines = MixedLines();
    size_t chars = 0;
    for (auto _ : state)
    {
        for (const std::u16string& line : lines.utf16)
        {
            std::u16string shaped = ArabicTextShaper::Fix(line);
            // Adds up the shaped output, while the FriBidi benchmark adds up its input, so the two
            // counters can differ where shaping changes a line's length.
            chars += shaped.size();
            benchmark::DoNotOptimize(shaped.data());
        }
    }
    state.counters["chars"] = static_cast<double>(chars) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ArabicTextShaperFix1000Lines);

void BM_FribidiLog2VisArabic1000Lines(benchmark::State& state)
{
    const Lines& lines = MixedLines();
    size_t chars = 0;
    for (auto _ : state)
    {
        for (const std::vector<FriBidiChar>& line : lines.utf32)
        {
            // A fresh output per line, as the shaper returns a fresh string.
            std::vector<FriBidiChar> visual(line.size() + 1);
            // Set afresh for each line, because the call also writes the direction it resolved
            // back into this variable.
            FriBidiParType direction = FRIBIDI_PAR_RTL;
            // The null arguments leave out the position maps and embedding levels, so just the
            // visual string is asked for.
            fribidi_log2vis(line.data(), static_cast<FriBidiStrIndex>(line.size()), &direction, visual.data(), nullptr,
                            nullptr, nullptr);
            chars += line.size();
            benchmark::DoNotOptimize(visual.data());
        }
    }
    state.counters["chars"] = static_cast<double>(chars) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FribidiLog2VisArabic1000Lines);
}  // namespace

BENCHMARK_MAIN();
