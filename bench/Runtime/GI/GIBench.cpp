// (a) Reading a system's six GI data files through the engine's readers
// against a plain read of the same bytes; (b) one solver pass over a
// 128 x 128-texel system of 16,384 points at 1 and 4 workers against a plain
// single-threaded loop over the same sparse arrays.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Runtime/File/FileSystem.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/Enlighten/ZeruzGPUTexture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/SpookyHashV2.h"
#include "tools/gibuilder/GIBuilder.h"

namespace
{
// Prints nothing, whatever it is given; FileFixture installs it as the console print callback.
bool QuietConsole(int, const char*, va_list) { return true; }

// Writes one small system to a temporary folder and keeps what is needed to find it again: the
// folder, the hash in the file names and the full paths. The two read benchmarks and the realtime
// update benchmark work from the same files.
struct FileFixture
{
    std::string folder;
    gibuilder::System system;
    std::vector<std::string> paths;
    FileFixture()
    {
        CreateFileSystem();
        SetConsolePrintCallback(QuietConsole);
        folder = (std::filesystem::temp_directory_path() / "zeruz-gi-bench").string();
        const float e[3] = { 2, 1, 0.5f }, r[3] = { 0.5f, 0.5f, 0.5f };
        system = gibuilder::TwoFacingQuads(1.0f, e, r, r);
        // Each quad has 16 x 16 = 256 points and a 64 x 64-texel chart, so the system holds 512
        // points.
        system.quads[0].pointsPerSide = system.quads[1].pointsPerSide = 16;
        system.quads[0].texelsPerSide = system.quads[1].texelsPerSide = 64;
        // The second chart fills columns 64 to 127 of the 128-wide output.
        system.quads[1].chartX = 64;
        system.outputWidth = 128;
        system.outputHeight = 64;
        // A fixed hash, bytes 0x30 to 0x3F, gives the files the same names in each run.
        for (int i = 0; i < 16; ++i)
            system.radiosityHash.bytes[i] = uint8_t(0x30 + i);
        // The realtime update benchmark copies these two halves into its mapping as the input
        // system hash, so the two must agree.
        system.guid = { 0x1111, 0x2222 };
        gibuilder::WriteSystemFiles(folder, system);
        // Built from the same folder and hash as the write above, so the plain reader opens the
        // very files the engine's reader does.
        for (const char* ext : { "iws.neo", "vis", "rsc.neo", "rgb", "ecm", "caw" })
            paths.push_back(gibuilder::FilePath(folder, system.radiosityHash, ext));
    }
    ~FileFixture() { std::filesystem::remove_all(folder); }
};
// The static is built at the first call, so a run filtered to other benchmarks writes no files.
// Its destructor removes the folder when the program exits.
FileFixture& Files()
{
    static FileFixture f;
    return f;
}

// Each iteration fills a fresh RadiosityData and releases it again, so the time covers freeing the
// data as well as reading it.
void BM_ReadSystemFilesThroughGeoStream(benchmark::State& state)
{
    FileFixture& f = Files();
    // Converted once out here so the string's construction is not timed.
    const core::string folder(f.folder.c_str());
    for (auto _ : state)
    {
        RadiosityData data;
        if (!ReadSystemDataFiles(folder, f.system.radiosityHash, data))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(data.systemCore);
        ReleaseRadiosityData(data);
    }
}
BENCHMARK(BM_ReadSystemFilesThroughGeoStream);

void BM_ReadSystemFilesPlain(benchmark::State& state)
{
    FileFixture& f = Files();
    // Kept across iterations: after the first round it has the capacity of the largest file, and
    // later resizes allocate nothing.
    std::vector<char> buffer;
    for (auto _ : state)
    {
        for (const std::string& path : f.paths)
        {
            FILE* file = std::fopen(path.c_str(), "rb");
            // The size is the position at the end of the file. The seek back to 0 must follow, or
            // the read would start at the end and return no bytes.
            std::fseek(file, 0, SEEK_END);
            buffer.resize(size_t(std::ftell(file)));
            std::fseek(file, 0, SEEK_SET);
            benchmark::DoNotOptimize(std::fread(buffer.data(), 1, buffer.size(), file));
            std::fclose(file);
        }
    }
}
BENCHMARK(BM_ReadSystemFilesPlain);

// The 128 x 128 system: one point per texel, eight form factors a point to
// random others, one weight a texel.
constexpr int kSide = 128;
// 128 * 128 = 16,384. With one point per texel this is the length of both the point arrays and the
// texel arrays.
constexpr int kPoints = kSide * kSide;
constexpr int kFormFactors = 8;

// Packs rows of unequal length into one block: an int32 row count n, then n + 1 int32 offsets,
// then all entries end to end. Offsets count entries, not bytes, and row r spans offsets[r] up to
// but not including offsets[r + 1]. Rows of 2 and 3 entries give n = 2, offsets 0, 2, 5, and
// entries from byte 16 on. Entries are copied as raw bytes, so E must be trivially copyable.
template<class E>
std::vector<uint8_t> WeightBlock(const std::vector<std::vector<E>>& rows)
{
    std::vector<uint8_t> out(4 + (rows.size() + 1) * 4);
    int32_t n = int32_t(rows.size()), offset = 0;
    memcpy(out.data(), &n, 4);
    memcpy(out.data() + 4, &offset, 4);
    for (size_t r = 0; r < rows.size(); ++r)
    {
        offset += int32_t(rows[r].size());
        // Offset r + 1 sits at byte 4 + (r + 1) * 4, which is 8 + r * 4. It is written after
        // adding row r, so it marks that row's end.
        memcpy(out.data() + 8 + r * 4, &offset, 4);
    }
    // Entries must follow in row order, since the offsets above were summed in that order.
    for (const auto& row : rows)
        for (const E& e : row)
        {
            const uint8_t* p = reinterpret_cast<const uint8_t*>(&e);
            out.insert(out.end(), p, p + sizeof(E));
        }
    return out;
}

// Copies the bytes into a new 16-byte-aligned allocation that the returned block points to. The
// caller has to free it; SolverFixture does so in its destructor.
Enlighten::DataBlock Block(const std::vector<uint8_t>& bytes)
{
    Enlighten::DataBlock b;
    b.m_DataStart = Geo::GeoAlloc(bytes.size(), 16, "bench block");
    memcpy(b.m_DataStart, bytes.data(), bytes.size());
    b.m_Length = int32_t(bytes.size());
    return b;
}

// Holds the input of both solver benchmarks. The data blocks are separate copies, but the albedo
// and emissive buffers are given pointers into the vectors here, so those vectors must keep their
// storage while a solver uses them.
struct SolverFixture
{
    Enlighten::InputWorkspace workspace;
    Enlighten::RadSystemCore core;
    std::vector<Enlighten::InputPoint> points;
    std::vector<std::vector<Enlighten::WeightEntry>> texels, formFactors;
    std::vector<float> albedo, emission;
    Enlighten::AlbedoBuffer albedoBuffer, emissiveBuffer;
    std::vector<uint32_t> atlas;
    SolverFixture()
    {
        // A fixed seed gives the same form factors in each run, so timings can be compared.
        std::mt19937 rng(7);
        points.resize(kPoints);
        texels.resize(kPoints);
        formFactors.resize(kPoints);
        for (int i = 0; i < kPoints; ++i)
        {
            Enlighten::InputPoint& p = points[size_t(i)];
            // Points lie on a grid in index order: i = 130 is column 2 of row 1.
            p = { { float(i % kSide), float(i / kSide), 0 }, { 0, 0, 1 }, i % kSide, i / kSide };
            // A single weight of 1 makes each texel a plain copy of the point with its own index.
            texels[size_t(i)] = { { i, 1.0f } };
            // Eight weights of 0.1 sum to 0.8. A target may repeat or be the point itself; its
            // weight then simply counts again.
            for (int k = 0; k < kFormFactors; ++k)
                formFactors[size_t(i)].push_back({ int32_t(rng() % kPoints), 0.1f });
            albedo.insert(albedo.end(), { 0.5f, 0.5f, 0.5f });
            // Points 0, 97, 194 and so on up to 16,296 emit, 169 in all; the rest only reflect.
            const float e = i % 97 == 0 ? 4.0f : 0.0f;
            emission.insert(emission.end(), { e, e, e });
        }
        std::vector<uint8_t> pointBytes(points.size() * sizeof(Enlighten::InputPoint));
        memcpy(pointBytes.data(), points.data(), pointBytes.size());
        workspace.m_SystemId = { 1, 1 };
        workspace.m_Blocks[0] = Block(pointBytes);
        core.m_SystemId = workspace.m_SystemId;
        // Cleared first, so the header bytes beyond the three integers copied below are zero.
        memset(core.m_Header, 0, sizeof(core.m_Header));
        const int32_t header[3] = { kSide, kSide, kPoints };
        memcpy(core.m_Header, header, sizeof(header));
        // Texel weights go to block 0 and form factors to block 2. BM_PlainSolverLoop reads the
        // same two slots.
        core.m_Blocks[0] = Block(WeightBlock(texels));
        core.m_Blocks[2] = Block(WeightBlock(formFactors));
        // The pointers are taken only after the loop has filled both vectors, since a growing
        // vector can move its storage.
        albedoBuffer = { kPoints, albedo.data() };
        emissiveBuffer = { kPoints, emission.data() };
        atlas.assign(size_t(kPoints), 0);
    }
    ~SolverFixture()
    {
        // These are the three blocks that Block() allocated above.
        for (auto* b : { &workspace.m_Blocks[0], &core.m_Blocks[0], &core.m_Blocks[2] })
            Enlighten::FreeDataBlock(*b);
    }
};
// Built at the first call and shared, so both solver benchmarks run over the same arrays.
SolverFixture& Solver()
{
    static SolverFixture f;
    return f;
}

// Sets up a manager with one system, its solution space and its albedo, then times a pass request
// together with the wait for it. The cost of waking the workers and joining them is therefore part
// of the result.
void BM_SolverPass(benchmark::State& state)
{
    SolverFixture& f = Solver();
    Enlighten::UpdateManagerProperties properties;
    // The worker count is the benchmark's argument, 1 or 4.
    properties.m_ThreadGroup = HLRTThreadGroup::Create(int32_t(state.range(0)));
    HLRTManager* manager = HLRTManager::Create(properties);
    Enlighten::BaseSystem* system = manager->AllocateSystem(&f.workspace, nullptr, 1);
    manager->AddSystem(system);
    // A row is 128 texels of 4 bytes, 512 bytes, over the fixture's atlas memory.
    ZeruzGPUTexture* irradiance = ZeruzGPUTexture::Create(ZeruzGPUTextureUpdater::Create(Enlighten::kTextureFormatRGB9E5, kSide * 4, f.atlas.data()));
    manager->SetSystemSolutionSpace(system, manager->AllocateSystemSolutionSpace(&f.core, irradiance, nullptr, 5));
    Enlighten::SystemAlbedoData albedo;
    albedo.albedo = &f.albedoBuffer;
    albedo.emissive = &f.emissiveBuffer;
    manager->EnqueueCommand(Enlighten::SetParameterCommand<Enlighten::BaseSystem, Enlighten::SystemAlbedoData>(system->m_Guid, &Enlighten::BaseSystem::SetAlbedoData, albedo));
    // One request and wait outside the timed loop, so that handling the albedo command and other
    // first-pass work is not measured.
    manager->UpdateRequest();
    manager->FlushAndWait();
    for (auto _ : state)
    {
        manager->UpdateRequest();
        manager->FlushAndWait();
    }
    // The manager is released before the texture that its solution space was created with.
    manager->Release();
    irradiance->Release();
}
// The work runs on worker threads, which the calling thread's CPU time would miss; hence
// wall-clock time.
BENCHMARK(BM_SolverPass)->Arg(1)->Arg(4)->UseRealTime();

// Does a pass in four steps: light leaving each point into b, light gathered from other points
// into e, texels into t, then packing into the atlas. Because e survives from one iteration to the
// next, each iteration adds a bounce to the last one's result.
void BM_PlainSolverLoop(benchmark::State& state)
{
    SolverFixture& f = Solver();
    // Skips the 4-byte row count. The entries start right after the kPoints + 1 offsets, as
    // WeightBlock laid them out.
    const auto* pointOffsets = reinterpret_cast<const int32_t*>(static_cast<uint8_t*>(f.core.m_Blocks[2].m_DataStart) + 4);
    const auto* pointEntries = reinterpret_cast<const Enlighten::WeightEntry*>(pointOffsets + kPoints + 1);
    const auto* texelOffsets = reinterpret_cast<const int32_t*>(static_cast<uint8_t*>(f.core.m_Blocks[0].m_DataStart) + 4);
    const auto* texelEntries = reinterpret_cast<const Enlighten::WeightEntry*>(texelOffsets + kPoints + 1);
    // e starts at zero, so the first pass sends out emission alone. Albedo 0.5 times a weight sum
    // of 0.8 scales each bounce by at most 0.4, so the values settle instead of growing over many
    // iterations.
    std::vector<float> b(size_t(kPoints) * 3), e(size_t(kPoints) * 3, 0.0f), t(size_t(kPoints) * 3);
    for (auto _ : state)
    {
        for (int i = 0; i < kPoints; ++i)
        {
            float sum = 0;
            for (int k = pointOffsets[i]; k < pointOffsets[i + 1]; ++k)
                sum += pointEntries[k].weight;
            // With these weights about 0.2 stays open; the clamp keeps a sum above 1 from going
            // negative.
            const float open = std::max(0.0f, 1.0f - sum);
            // The factor on open is zero, so this comes to emission plus albedo times the last
            // pass's e. An emitting point starts at 4 + 0.5 * 0 = 4.
            for (int c = 0; c < 3; ++c)
                b[size_t(i) * 3 + c] = f.emission[size_t(i) * 3 + c] + f.albedo[size_t(i) * 3 + c] * (0.0f * open + e[size_t(i) * 3 + c]);
        }
        // Runs only after b is complete, so each point gathers values of the same pass whatever
        // the order of the points.
        for (int i = 0; i < kPoints; ++i)
        {
            float s[3] = {};
            for (int k = pointOffsets[i]; k < pointOffsets[i + 1]; ++k)
                for (int c = 0; c < 3; ++c)
                    s[c] += pointEntries[k].weight * b[size_t(pointEntries[k].point) * 3 + c];
            memcpy(&e[size_t(i) * 3], s, sizeof(s));
        }
        for (int i = 0; i < kPoints; ++i)
        {
            float s[3] = {};
            for (int k = texelOffsets[i]; k < texelOffsets[i + 1]; ++k)
                for (int c = 0; c < 3; ++c)
                    s[c] += texelEntries[k].weight * e[size_t(texelEntries[k].point) * 3 + c];
            memcpy(&t[size_t(i) * 3], s, sizeof(s));
        }
        for (int i = 0; i < kPoints; ++i)
            f.atlas[size_t(i)] = Enlighten::EncodeRGB9E5(&t[size_t(i) * 3]);
        benchmark::DoNotOptimize(f.atlas.data());
    }
}
// Wall-clock time, to match BM_SolverPass.
BENCHMARK(BM_PlainSolverLoop)->UseRealTime();
// Textures in plain memory for the manager.
class BenchTextureHost final : public IGITextureHost
{
public:
    // Ids are the index plus one, so the first texture is 1 and 0 is never handed out. Storage is
    // 4 bytes a pixel whatever the other arguments say: size 128 takes 65,536 bytes. Adding a
    // texture moves the inner vectors but not their pixels, so pointers given out earlier stay
    // valid.
    int32_t CreateTexture(int, int size, int) override
    {
        m_Pixels.emplace_back(size_t(size) * size_t(size) * 4, 0);
        return int32_t(m_Pixels.size());
    }
    bool Exists(int32_t id) override { return id > 0 && size_t(id) <= m_Pixels.size(); }
    uint8_t* GetWritablePixels(int32_t id) override { return Exists(id) ? m_Pixels[size_t(id) - 1].data() : nullptr; }
    // Keeps the pixels, so later ids still match their index.
    void Destroy(int32_t) override {}
    void Upload(int32_t) override {}

private:
    std::vector<std::vector<uint8_t>> m_Pixels;
};

// The main thread's share of a frame with realtime GI on and nothing
// changed: the albedo queues empty, the environment and light hashes equal
// to the solver's, a pass request and the upload of what the solver wrote.
void BM_RealtimeGIUpdateUnchangedScene(benchmark::State& state)
{
    FileFixture& f = Files();
    BenchTextureHost textures;
    GIEngineHooks hooks;
    // Declared before the manager, the host is destroyed after it, so this pointer outlives its
    // user.
    hooks.textures = &textures;
    hooks.lightmapsMode = [] { return 0; };
    hooks.realtimeGICPUUsage = [] { return 0; };
    hooks.ambientSource = [](GIAmbientSource& out) {
        out.mode = 3;
        // The same values on each call, so the ambient input gives no cause for a new hash.
        out.sky[0] = out.sky[1] = out.sky[2] = 0.2f;
        return true;
    };
    // Four realtime lights that never change.
    hooks.lights = [](std::vector<GILightInput>& out) {
        out.resize(4);
        for (size_t i = 0; i < out.size(); ++i)
        {
            // Types run 0, 1, 2, 0 and matrix element 12 runs 0 to 3, which makes the four lights
            // differ from one another.
            out[i].type = int32_t(i % 3);
            out[i].localToWorld[12] = float(i);
        }
    };
    EnlightenSceneMapping mapping;
    EnlightenSystemInformation info;
    // Two 8-byte halves, A first, fill the 16-byte hash.
    memcpy(info.inputSystemHash.bytes, &f.system.guid.A, 8);
    memcpy(info.inputSystemHash.bytes + 8, &f.system.guid.B, 8);
    // The hash the files were named with.
    info.radiositySystemHash = f.system.radiosityHash;
    mapping.m_Systems.push_back(info);
    EnlightenSystemAtlasInformation atlas;
    atlas.atlasSize = 128;
    atlas.atlasHash.bytes[0] = 9;
    mapping.m_SystemAtlases.push_back(atlas);
    EnlightenRuntimeManager manager(1u, hooks);
    manager.LoadSceneGIData(1, core::string(f.folder.c_str()), mapping);
    manager.SynchronizeSystems(1, core::string(), mapping);
    if (manager.GetSystemCount() != 1)
        state.SkipWithError("the system did not load");
    // The first frames render and hand over the albedo and send the lights.
    for (int i = 0; i < 3; ++i)
    {
        manager.Update();
        manager.GetUpdateManager()->FlushAndWait();
    }
    // Each frame starts with the last pass finished, as when the solver
    // keeps up: only the frame's own call is timed.
    for (auto _ : state)
    {
        // Outside the timed stretch, so waiting for the solver is not charged to the frame.
        manager.GetUpdateManager()->FlushAndWait();
        const auto start = std::chrono::steady_clock::now();
        manager.Update();
        // Only the span around Update() is reported; this needs UseManualTime() at the
        // registration.
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    // The last Update() may have left a pass running, so it is waited for before the locals are
    // destroyed.
    manager.GetUpdateManager()->FlushAndWait();
}
BENCHMARK(BM_RealtimeGIUpdateUnchangedScene)->UseManualTime();

// 65,536 pseudo-random bytes from a fixed seed, shared so that the hash and the copy go over the
// same input.
std::vector<uint8_t>& HashBytes()
{
    static std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> b(64 * 1024);
        std::mt19937 rng(3);
        for (uint8_t& v : b)
            v = uint8_t(rng());
        return b;
    }();
    return bytes;
}

void BM_SpookyHash64KB(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = HashBytes();
    for (auto _ : state)
    {
        // Reset in each iteration, so that every call starts from the same two values and does not
        // chain on the last hash.
        uint64_t a = 0, b = 0;
        SpookyHash128(bytes.data(), bytes.size(), &a, &b);
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
    }
    // Reported as bytes per second, directly comparable with BM_Memcpy64KB.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_SpookyHash64KB);

void BM_Memcpy64KB(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = HashBytes();
    std::vector<uint8_t> out(bytes.size());
    for (auto _ : state)
    {
        memcpy(out.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(out.data());
        // Makes the compiler assume the copied bytes are read, so it cannot drop the copy.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_Memcpy64KB);
}  // namespace

BENCHMARK_MAIN();
