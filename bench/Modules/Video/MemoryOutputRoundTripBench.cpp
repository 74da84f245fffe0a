// The memory output's round trip over a 1280 x 720 VP8 clip on the GLES
// device over Mesa (a decode job, FindFrame, PresentFrame's plane uploads
// and decode pass into a render texture) beside decoding the same frames
// alone with DecodeNextFrameYUV.  Prints the time ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Modules/Video/Clip/VideoMediaMemoryOutput.h"
#include "Modules/Video/Public/VideoDecode.h"
#include "Modules/Video/WebM/VP8VideoMedia.h"
#include "bench/Modules/Video/VP8BenchClip.h"
#include "bench/Modules/Video/VideoGlesBench.h"
#include "bench/support/BenchRateReporter.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderSurfaceRegistry.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Jobs/JobBatcher.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "platform/gl/EAGLContext.h"
#include "tests/support/video/TestVideoPlayback.h"
#include "tools/shaderpacker/ShaderPacker.h"

namespace
{
using vp8bench::kFrames;
using vp8bench::kHeight;
using vp8bench::kWidth;
// Compares showing a video frame with merely decoding it. Each timed pass of the round trip
// schedules a decode job, waits for it, looks the frame up by clock time, presents it into
// g_Target and waits for GL to finish, so passes never overlap. main sets up the device, file
// system, job system, shader, clip and target in that order before any benchmark runs, since the
// benchmarks reach them through globals. The ratio is worked out from the reporter's rates after
// both have run.
GfxDeviceGLES* g_Device = nullptr;
RenderTexture* g_Target = nullptr;
std::string g_Clip;

void BM_MemoryOutputRoundTrip(benchmark::State& state)
{
    VP8VideoMedia media;
    if (!media.OpenPath(g_Clip.c_str(), 0, 0, 'r', nullptr))
        return state.SkipWithError("cannot open the clip");
    // Holds a pointer to media, which is declared first and therefore outlives it.
    VideoMediaMemoryOutput output(&media, true, 16);
    output.CreateTextures();
    TestVideoPlayback playback;
    // These values have to agree with the clip: 60 frames at 30 per second last 2 seconds.
    playback.frameRate = 30.0f, playback.frameCount = kFrames, playback.duration = 2.0f, playback.playing = true, playback.skipOnDrop = false;
    std::atomic<int32_t> generation{0};
    int decoded = 0;
    for (auto _ : state)
    {
        // decoded is both the count of frames read and the source of the clock time below, so
        // rewinding the media and zeroing it must go together.
        if (decoded == kFrames)
        {
            media.Rewind();
            decoded = 0;
        }
        JobBatcher batch(0, -1);
        JobWaitHandle handle;
        output.ScheduleDecode(handle, {}, &media, false, &generation, batch, JobWaitHandle(), 1.0f);
        batch.Kick();
        // The lookup that follows needs the decoded frame, so the job has to be complete first.
        WaitForJobAndClear(handle);
        // Mid-frame clock times: the stored times are whole milliseconds.
        VideoMediaOutputFrame* frame = nullptr;
        int64_t index = -1;
        // Aims at the middle of a frame's interval. Frame 1 starts at 33.3 ms, stored as 33, and
        // the time asked for is 1.5 / 30 = 50 ms, well clear of rounding at either end.
        if (!output.FindFrame((decoded + 0.5) / 30.0, &playback, frame) || !output.PresentFrame(g_Target, frame, &playback, false, index))
            return state.SkipWithError("no frame to present");
        // The device's own commands are finished first, then GL is waited for, so uploads and the
        // decode pass count in this iteration. The geometry is released only after that, when no
        // draw can still be reading it.
        g_Device->FinishCommands();
        g_Device->GetFunctionTable().glFinish();
        g_Device->ReleasePerFrameGeometry();
        ++decoded;
    }
    g_Device->InvalidateState();
    state.SetItemsProcessed(state.iterations());
}

void BM_DecodeAlone(benchmark::State& state)
{
    vp8bench::DecodeLooping(state, g_Clip);
}

BENCHMARK(BM_MemoryOutputRoundTrip)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_DecodeAlone)->MinTime(2.0)->UseRealTime();
}  // namespace

int main(int argc, char** argv)
{
    g_Device = videobench::StartGlesDevice();
    if (g_Device == nullptr)
        return 1;
    CreateFileSystem();
    CreateJobSystem();
    ScriptMapper* mapper = nullptr;
    Shader* shader = nullptr;
    std::string error;
    // Evaluated left to right: the clip is encoded only if the shader loaded and video decoding is
    // available.
    if (!videobench::LoadDecodeShader(mapper, shader, error) || !IsVideoDecodeAvailable() || (g_Clip = vp8bench::MakeClip()).empty())
    {
        std::fprintf(stderr, "the decode shader or the clip: %s\n", error.c_str());
        return 1;
    }
    g_Target = RenderTexture::CreateFromCode(kMemBaseObject);
    g_Target->SetWidth(kWidth);
    g_Target->SetHeight(kHeight);
    g_Target->SetDepthBufferFormat(0);
    g_Target->Create();
    benchmark::Initialize(&argc, argv);
    BenchRateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The benchmark library appends the MinTime and UseRealTime settings to the names, so changing
    // either setting at registration means changing these keys, or the ratio is no longer printed.
    const double trip = reporter.rates["BM_MemoryOutputRoundTrip/min_time:2.000/real_time"], alone = reporter.rates["BM_DecodeAlone/min_time:2.000/real_time"];
    // Rates run opposite to times, hence the swapped order: 100 round trips and 200 plain decodes
    // a second print 2.000, a round trip taking twice as long.
    if (trip > 0 && alone > 0)
        std::printf("memory output round trip / decoding alone: time ratio %.3f\n", alone / trip);
    benchmark::Shutdown();
    // The target must not be the active one when it is destroyed. Device, jobs and file system
    // then go in the reverse of their creation order.
    RenderTexture::SetActive(nullptr);
    ReleaseVideoDecodeResources();
    DestroySingleObject(g_Target);
    vp8bench::RemoveClip(g_Clip);
    videobench::StopGlesDevice(g_Device, mapper, shader);
    DestroyJobSystem();
    DestroyFileSystem();
    return 0;
}
