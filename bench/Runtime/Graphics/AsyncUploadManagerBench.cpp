// 256 texture uploads of 64 KiB each from files: through the upload manager
// (read on the file reader's thread, loaded callback, UploadTexture2D on
// the GLES device inside 2 ms slices) against plain read() of the same files
// followed by the same uploads, all on one thread.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/AsyncRead/AsyncReadManager.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/Mesh/AsyncUploadManager.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "platform/gl/EAGLContext.h"

namespace
{
// Compares two ways of getting the same files into the same textures. GetUploadBench builds one
// fixture on first use, with the files on disk, the read and job systems and the GLES device, and
// both benchmarks share it. Both also end in UploadBench::Upload and wait with FinishCommands in
// every iteration, so the difference lies in how the bytes are read and handed over. main collects
// the median times through its reporter and prints their ratio.
constexpr int kUploadCount = 256;
constexpr int kUploadSide = 128;  // 128 x 128 RGBA32 = 64 KiB
// The cast comes first so that the whole product is computed as size_t. The factor 4 is the bytes
// per RGBA32 pixel and must follow the format passed in Upload.
constexpr size_t kUploadBytes = size_t(kUploadSide) * kUploadSide * 4;

std::shared_ptr<EAGLContext> g_UploadBenchContext;
std::shared_ptr<EAGLContext> UploadBenchContext() { return g_UploadBenchContext; }
int UploadBenchApi() { return 3; }
bool UploadBenchSilent(int, const char*, va_list) { return false; }

// paths[i] and textures[i] belong together: file i is uploaded into texture i.
struct UploadBench
{
    GfxDeviceGLES* device = nullptr;
    std::string folder;
    std::vector<std::string> paths;
    std::vector<TextureID> textures;

    // Every early return leaves device null, and that is what the benchmarks test before they run.
    UploadBench()
    {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/zeruz-upload-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            return;
        folder = pattern;
        std::vector<uint8_t> bytes(kUploadBytes);
        for (int i = 0; i < kUploadCount; ++i)
        {
            // Gives each file its own contents, wrapping at 256: byte 3 of file 2 is 23, and byte
            // 40 of file 0 is 280 - 256 = 24.
            for (size_t b = 0; b < kUploadBytes; ++b)
                bytes[b] = uint8_t(b * 7 + size_t(i));
            // The path is recorded before the file is opened, so the destructor also removes a
            // file whose writing was cut short.
            paths.push_back(folder + "/t" + std::to_string(i) + ".bin");
            FILE* f = std::fopen(paths.back().c_str(), "wb");
            if (f == nullptr)
                return;
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        CreateFileSystem();
        CreateJobSystem();
        CreateAsyncReadManager();
        g_UploadBenchContext = CreateEAGLContext(kEAGLRenderingAPIOpenGLES3);
        if (!g_UploadBenchContext)
            return;
        GlesPlatformHooks hooks;
        hooks.eaglContext = &UploadBenchContext;
        SetGlesPlatformHooks(hooks);
        GfxDeviceShellHooks shell;
        shell.selectedRenderingAPI = &UploadBenchApi;
        SetGfxDeviceShellHooks(shell);
        // Console output goes to the silent callback only while the device is being created.
        SetConsolePrintCallback(&UploadBenchSilent);
        device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(11));
        SetConsolePrintCallback(nullptr);
        for (int i = 0; i < kUploadCount; ++i)
            textures.push_back(AllocateTextureID());
    }
    // Runs at program exit, because the fixture is a function-local static. Textures go while the
    // device still exists, and the three systems are destroyed in the reverse of their creation
    // order.
    ~UploadBench()
    {
        if (device != nullptr)
        {
            for (TextureID t : textures)
                device->DeleteTexture(t);
            delete device;
        }
        DestroyAsyncReadManager();
        DestroyJobSystem();
        DestroyFileSystem();
        // rmdir removes only an empty directory, so the files have to go first.
        for (const std::string& p : paths)
            std::remove(p.c_str());
        if (!folder.empty())
            rmdir(folder.c_str());
    }
    // pixels must point to at least kUploadBytes readable bytes.
    void Upload(int index, const void* pixels)
    {
        device->UploadTexture2D(textures[size_t(index)], kTexDim2D, static_cast<const uint8_t*>(pixels), kUploadBytes, kUploadSide,
                                kUploadSide, kTexFormatRGBA32, 1, 0);
    }
};

// The first caller pays for the construction before its timed loop starts, so writing the files is
// not measured.
UploadBench& GetUploadBench()
{
    static UploadBench bench;
    return bench;
}

struct UploadBenchRequest
{
    UploadBench* bench;
    int index;
};

// The bytes are uploaded as they were read, so there is no job to schedule between the read and
// the upload.
JobWaitHandle UploadBenchLoaded(int, const AsyncUploadInfo&)
{
    return JobWaitHandle();
}

// userData is the UploadBenchRequest given when the request was queued; it tells which texture the
// buffer belongs to.
int UploadBenchUpload(GfxDevice*, const AsyncUploadInfo& info)
{
    const UploadBenchRequest* r = static_cast<const UploadBenchRequest*>(info.userData);
    r->bench->Upload(r->index, info.buffer);
    return 0;
}

void BM_UploadsThroughTheManager(benchmark::State& state)
{
    UploadBench& b = GetUploadBench();
    if (b.device == nullptr)
    {
        state.SkipWithError("no EGL context");
        return;
    }
    AsyncUploadManager& manager = GetAsyncUploadManager();
    const AsyncUploadSettings settings{16, true};
    // Sized once and never resized: the callbacks hold pointers to the elements, and a
    // reallocation would leave them dangling.
    std::vector<UploadBenchRequest> requests(kUploadCount);
    for (auto _ : state)
    {
        // WaitForRequest takes both the request pointer and the sequence number from queueing, so
        // the two are kept as a pair.
        std::vector<std::pair<AsyncUploadRequest*, uint32_t>> queued;
        manager.TimeSlicedUpdate(b.device, 0, settings);
        for (int i = 0; i < kUploadCount; ++i)
        {
            requests[size_t(i)] = UploadBenchRequest{&b, i};
            AsyncUploadRequestCallbacks callbacks{&UploadBenchLoaded, &UploadBenchUpload, &requests[size_t(i)]};
            uint32_t sequence = 0;
            AsyncUploadRequest* r = manager.QueueUploadRequest(core::string(b.paths[size_t(i)].c_str()), 0, kUploadBytes, 0, callbacks, sequence);
            queued.emplace_back(r, sequence);
        }
        // Waiting begins after all 256 requests are queued, so reads can go on while earlier
        // textures are being uploaded.
        for (const auto& q : queued)
            manager.WaitForRequest(b.device, q.first, q.second, settings);
        b.device->FinishCommands();
    }
    // One iteration moves 256 x 64 KiB, which is 16 MiB.
    state.SetBytesProcessed(int64_t(state.iterations()) * kUploadCount * int64_t(kUploadBytes));
}

void BM_PlainReadThenUpload(benchmark::State& state)
{
    UploadBench& b = GetUploadBench();
    if (b.device == nullptr)
    {
        state.SkipWithError("no EGL context");
        return;
    }
    std::vector<uint8_t> buffer(kUploadBytes);
    for (auto _ : state)
    {
        for (int i = 0; i < kUploadCount; ++i)
        {
            const int fd = open(b.paths[size_t(i)].c_str(), O_RDONLY);
            size_t got = 0;
            // read may return fewer bytes than asked. After 40000 of 65536 bytes the next call
            // asks for the remaining 25536 at the matching offset; end of file or an error ends
            // the loop.
            while (fd >= 0 && got < kUploadBytes)
            {
                const ssize_t n = read(fd, buffer.data() + got, kUploadBytes - got);
                if (n <= 0)
                    break;
                got += size_t(n);
            }
            if (fd >= 0)
                close(fd);
            b.Upload(i, buffer.data());
        }
        b.device->FinishCommands();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kUploadCount * int64_t(kUploadBytes));
}

// The reporter below needs the median, which the library computes only over repeated runs.
BENCHMARK(BM_UploadsThroughTheManager)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PlainReadThenUpload)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

class UploadRatioReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> medians;
    // The base class prints as usual; the medians are only copied on the side, under the plain
    // function name that main looks up.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                medians[r.run_name.function_name] = r.GetAdjustedRealTime();
    }
};
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    UploadRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // operator[] yields 0 for a benchmark that was filtered out, and the ratio is then not
    // printed.
    const double manager = reporter.medians["BM_UploadsThroughTheManager"];
    const double plain = reporter.medians["BM_PlainReadThenUpload"];
    // The medians are times for equal amounts of data, so the throughput ratio is the inverse of
    // the time ratio: 20 ms for the manager against 30 ms for the plain way prints 1.500x.
    if (manager > 0 && plain > 0)
        std::printf("manager / plain read and upload, %d uploads of 64 KiB: throughput %.3fx\n", kUploadCount,
                    plain / manager);
    benchmark::Shutdown();
    return 0;
}
