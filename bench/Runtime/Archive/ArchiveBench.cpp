// Reading a 64 MiB LZ4 archive through the archive file system, against
// LZ4_decompress_safe on the same blocks held in memory, in one run.
#include <benchmark/benchmark.h>
#include <lz4.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/Archive/ArchiveFileSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "tools/archive/ArchiveWriter.h"

namespace
{
// Decodes the same 64 MiB by two routes and reports bytes per second for each. The shared fixture
// writes the content as an archive, mounts it, and also keeps every block compressed separately in
// memory. The engine route opens the entry and reads it in large pieces; the raw route hands the
// kept blocks straight to LZ4. Any failure aborts, so no rate comes from a partial read.
constexpr size_t kStreamSize = 64u << 20;
constexpr uint32_t kBlockSize = 128u << 10;
// Holds 32 blocks and divides the stream into 16 reads, so no read comes up short at the end.
constexpr size_t kReadSize = 4u << 20;

struct Fixture
{
    std::string folder;
    std::string path;
    std::vector<uint8_t> content;
    std::vector<std::vector<uint8_t>> blocks;
    ArchiveFileSystem* fs = nullptr;

    Fixture()
    {
        char pattern[] = "/tmp/zeruz-archive-bench-XXXXXX";
        // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array.
        folder = mkdtemp(pattern);
        path = folder + "/bench.archive";
        // Serialized-data-like bytes: short runs and noise, about 2:1 in LZ4.
        std::mt19937 rng(1);
        content.resize(kStreamSize);
        // The inner loop advances i, and checks the end too, as a run of up to 16 bytes may cross
        // it.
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
        o.blockCompression = kCompressionLz4;
        o.blockSize = kBlockSize;
        if (!WriteArchiveFile({node}, o, path).empty())
            std::abort();
        for (size_t at = 0; at < content.size(); at += kBlockSize)
        {
            std::vector<uint8_t> block;
            // A full block can be passed each time because the stream is exactly 512 blocks long.
            CompressArchiveBlock(kCompressionLz4, content.data() + at, kBlockSize, block);
            blocks.push_back(std::move(block));
        }
        CreateFileSystem();
        fs = new ArchiveFileSystem(kMemFile, folder.c_str());
        if (!fs->MountArchive(path.c_str(), nullptr))
            std::abort();
    }

    ~Fixture()
    {
        // Undoes the constructor in reverse. The file goes before its folder, since rmdir removes
        // only an empty one.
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

void EngineArchiveRead(benchmark::State& state)
{
    Fixture& f = Get();
    std::vector<uint8_t> out(kReadSize);
    for (auto _ : state)
    {
        // Attaching, opening and closing are inside the timed loop, spread over 64 MiB of reads.
        FileEntryData entry;
        std::snprintf(entry.m_Path, sizeof(entry.m_Path), "payload");
        f.fs->AttachEntry(entry);
        if (!f.fs->Open(entry, kFileOpenRead, 0))
            std::abort();
        for (uint64_t at = 0; at < kStreamSize; at += kReadSize)
        {
            uint64_t actual = 0;
            if (!f.fs->ReadAt(entry, at, kReadSize, out.data(), actual) || actual != kReadSize)
                std::abort();
            benchmark::DoNotOptimize(out.data());
        }
        f.fs->Close(entry);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kStreamSize));
}

void RawLz4Decode(benchmark::State& state)
{
    Fixture& f = Get();
    std::vector<uint8_t> out(kReadSize);
    for (auto _ : state)
    {
        size_t at = 0;
        for (const std::vector<uint8_t>& block : f.blocks)
        {
            const int n = LZ4_decompress_safe(reinterpret_cast<const char*>(block.data()), reinterpret_cast<char*>(out.data() + at),
                int(block.size()), int(kBlockSize));
            if (n != int(kBlockSize))
                std::abort();
            // Wraps to 0 after 32 blocks, so this route writes over the same 4 MiB of output as
            // the engine route.
            at = (at + kBlockSize) % kReadSize;
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kStreamSize));
}

BENCHMARK(RawLz4Decode)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(EngineArchiveRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);
}

BENCHMARK_MAIN();
