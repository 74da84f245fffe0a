// Standalone driver for a fuzz target: feeds every file of the given folders
// (or the given files) to LLVMFuzzerTestOneInput once, then, when asked,
// keeps feeding seeded random mutations of them for a bounded time.  Builds
// without libFuzzer, so every compiler and sanitizer build can replay the
// corpus.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// The result is ignored by main, so a failing input shows only when the target itself ends the
// process, for instance through an abort or a sanitizer report.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
// A path that can't be opened gives an empty vector, so it is still replayed, as an input of size
// 0.
std::vector<uint8_t> ReadAll(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Applies one to eight edits in place, each working on the result of the one before. All
// randomness comes from rng, so equal bytes and an equal generator state give the same mutation.
// The emptiness checks keep the modulo from dividing by zero.
void Mutate(std::vector<uint8_t>& bytes, std::mt19937_64& rng)
{
    const int edits = 1 + static_cast<int>(rng() % 8);
    for (int i = 0; i < edits; ++i)
    {
        switch (rng() % 5)
        {
            case 0: // flip a bit
                if (!bytes.empty())
                    bytes[rng() % bytes.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
                break;
            case 1: // interesting byte
            {
                static const uint8_t values[] = {0x00, 0x01, 0x7F, 0x80, 0xFF, 0xFE};
                if (!bytes.empty())
                    bytes[rng() % bytes.size()] = values[rng() % sizeof(values)];
                break;
            }
            case 2: // truncate
                // The new length is at most size - 1, so this edit always shortens the input and
                // may empty it.
                if (!bytes.empty())
                    bytes.resize(rng() % bytes.size());
                break;
            case 3: // insert random bytes
            {
                // The position may equal the size, which appends; this is also the one edit that
                // makes an empty input grow.
                size_t at = bytes.empty() ? 0 : rng() % (bytes.size() + 1);
                size_t n = 1 + rng() % 16;
                std::vector<uint8_t> extra(n);
                for (auto& b : extra)
                    b = static_cast<uint8_t>(rng());
                bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), extra.begin(), extra.end());
                break;
            }
            default: // overwrite a 32-bit word with a boundary value
            {
                static const uint32_t words[] = {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0xFFFFu};
                if (bytes.size() >= 4)
                {
                    uint32_t w = words[rng() % (sizeof(words) / sizeof(words[0]))];
                    // The offset stays within size - 4: with 6 bytes it is 0, 1 or 2, and a word
                    // at 2 fills bytes 2 to 5. memcpy is used because the offset need not be
                    // aligned.
                    memcpy(bytes.data() + rng() % (bytes.size() - 3), &w, 4);
                }
                break;
            }
        }
    }
}
}

int main(int argc, char** argv)
{
    double seconds = 0;
    uint64_t seed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i)
    {
        std::string a = argv[i];
        if (a.rfind("--seconds=", 0) == 0)
            seconds = atof(a.c_str() + 10);
        else if (a.rfind("--seed=", 0) == 0)
            seed = strtoull(a.c_str() + 7, nullptr, 10);
        else if (std::filesystem::is_directory(a))
        {
            // Subfolders are not entered. The iteration order is unspecified, and mutation picks
            // inputs by index, so repeating a run from its seed also needs the same order of
            // inputs.
            for (const auto& e : std::filesystem::directory_iterator(a))
                if (e.is_regular_file())
                    inputs.push_back(e.path());
        }
        else
            inputs.push_back(a);
    }
    std::vector<std::vector<uint8_t>> corpus;
    for (const auto& p : inputs)
    {
        corpus.push_back(ReadAll(p));
        LLVMFuzzerTestOneInput(corpus.back().data(), corpus.back().size());
    }
    printf("replayed %zu inputs\n", corpus.size());
    if (seconds > 0 && !corpus.empty())
    {
        // Printed and flushed before the first mutated run, so the seed is already in the log if
        // the target ends the process.
        printf("mutating for %.0f s with --seed=%llu\n", seconds, static_cast<unsigned long long>(seed));
        fflush(stdout);
        std::mt19937_64 rng(seed);
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        size_t runs = 0;
        while (std::chrono::steady_clock::now() < end)
        {
            // Each run mutates a fresh copy, so edits don't pile up across runs and the corpus
            // stays as read.
            std::vector<uint8_t> bytes = corpus[rng() % corpus.size()];
            Mutate(bytes, rng);
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
            ++runs;
        }
        printf("%zu mutated runs\n", runs);
    }
    return 0;
}
