// Reading a 64 MiB archive of streamed LZMA blocks through the archive file
// system in 4 KiB reads, against reading each block whole in one call (the
// same bytes, decoded straight into the caller's buffer), in one run; the
// ratio of the two is printed at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/Archive/ArchiveFileSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "tools/archive/ArchiveWriter.h"

namespace
{
constexpr size_t kStreamSize = 64u << 20;
constexpr uint32_t kBlockSize = 4u << 20;
constexpr size_t kSmallRead = 4096;

struct Fixture
{
    std::string folder;
    std::string path;
    std::vector<uint8_t> content;
    ArchiveFileSystem* fs = nullptr;

    Fixture()
    {
        char pattern[] = "/tmp/zeruz-archive-lzma-bench-XXXXXX";
        folder = mkdtemp(pattern);
        path = folder + "/bench.archive";
        // Serialized-data-like bytes: short runs and noise.
        std::mt19937 rng(1);
        content.resize(kStreamSize);
        for (size_t i = 0; i < content.size();)
        {
            const size_t run = 1 + rng() % 16;
            const uint8_t v = static_cast<uint8_t>(rng() % 3 == 0 ? rng() : 'a' + rng() % 8);
            for (size_t k = 0; k < run && i < content.size(); ++k, ++i)
                content[i] = (rng() % 6 == 0) ? static_cast<uint8_t>(rng()) : v;
        }
        ArchiveWriterNode node;
        node.path = "payload";
        node.data = content;
        ArchiveWriterOptions o;
        o.blockCompression = kCompressionLzma;
        o.streamed = true;
        o.blockSize = kBlockSize;
        if (!WriteArchiveFile({node}, o, path).empty())
            std::abort();
        CreateFileSystem();
        fs = new ArchiveFileSystem(kMemFile, folder.c_str());
        if (!fs->MountArchive(path.c_str(), nullptr))
            std::abort();
    }

    ~Fixture()
    {
        delete fs;
        DestroyFileSystem();
        std::remove(path.c_str());
        rmdir(folder.c_str());
    }
};

Fixture& Get()
{
    static Fixture fixture;
    return fixture;
}

// One pass over the whole node in reads of readSize bytes; the bytes are
// checked against the content once per block.
void ReadAll(size_t readSize, std::vector<uint8_t>& out)
{
    Fixture& f = Get();
    FileEntryData entry;
    std::snprintf(entry.m_Path, sizeof(entry.m_Path), "payload");
    f.fs->AttachEntry(entry);
    if (!f.fs->Open(entry, kFileOpenRead, 0))
        std::abort();
    for (uint64_t at = 0; at < kStreamSize; at += readSize)
    {
        uint64_t actual = 0;
        uint8_t* into = out.data() + at % kBlockSize;
        if (!f.fs->ReadAt(entry, at, readSize, into, actual) || actual != readSize)
            std::abort();
        if ((at + readSize) % kBlockSize == 0 && std::memcmp(out.data(), f.content.data() + (at + readSize - kBlockSize), kBlockSize) != 0)
            std::abort();
    }
    benchmark::DoNotOptimize(out.data());
    f.fs->Close(entry);
}

void SmallReads(benchmark::State& state)
{
    std::vector<uint8_t> out(kBlockSize);
    for (auto _ : state)
        ReadAll(kSmallRead, out);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kStreamSize));
}

void WholeBlockReads(benchmark::State& state)
{
    std::vector<uint8_t> out(kBlockSize);
    for (auto _ : state)
        ReadAll(kBlockSize, out);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kStreamSize));
}

template<class F>
double MedianNs(F f)
{
    std::vector<double> t;
    for (int i = 0; i < 5; ++i)
    {
        const auto a = std::chrono::steady_clock::now();
        f();
        const auto b = std::chrono::steady_clock::now();
        t.push_back(std::chrono::duration<double, std::nano>(b - a).count());
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}
}

BENCHMARK(WholeBlockReads)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(SmallReads)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Coding 64 MiB of LZMA takes far longer than reading it: done before
    // anything is timed.
    Get();
    benchmark::RunSpecifiedBenchmarks();
    std::vector<uint8_t> out(kBlockSize);
    const double small = MedianNs([&] { ReadAll(kSmallRead, out); });
    const double whole = MedianNs([&] { ReadAll(kBlockSize, out); });
    std::printf("64 MiB of streamed LZMA blocks (%u KiB): 4 KiB reads %.1f ms, whole-block reads %.1f ms, ratio %.2f\n", kBlockSize >> 10,
        small / 1e6, whole / 1e6, small / whole);
    return 0;
}
