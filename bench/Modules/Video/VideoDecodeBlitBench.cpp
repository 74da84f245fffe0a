// BlitVideoDecodePlanes3 of a 1280 x 720 frame (planar Y, Cb and Cr) into a
// render texture on the GLES device over Mesa's software rasteriser, beside
// a raw GLES full-screen quad drawn with the same pass's fragment shader,
// cross-compiled from the same source, sampling the same plane textures
// into a framebuffer of the same size; both wait for the device in every
// iteration.  Ends with the time ratio of the medians (target at most 1.2).
//
// In the same run, a 1920 x 1080 H.264 clip made by ffmpeg plays through the
// platform path (the platform player's output, the GL ES texture cache and
// the "Flip_RGBA_To_RGBA" pass into a render texture of the clip's size, one
// new frame a tick of a manual clock) beside the stand-in's own decode and
// BGRA conversion of the same frames; ratio target at most 1.3.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "Modules/Video/Platform/AVFoundationVideoPlayback.h"
#include "Modules/Video/Public/VideoDecode.h"
#include "platform/app/Clock.h"
#include "platform/video/MediaFile.h"
#include "bench/support/BenchMedianReporter.h"
#include "bench/support/RawGlesQuad.h"
#include "bench/Modules/Video/VideoGlesBench.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderSurfaceRegistry.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "platform/gl/EAGLContext.h"
#include "tools/shaderpacker/ShaderPacker.h"

namespace
{
constexpr int kWidth = 1280, kHeight = 720;

// These globals carry what main builds into the benchmark functions, which receive only a
// benchmark::State. Main fills them before RunSpecifiedBenchmarks and destroys the objects after
// it, so no benchmark may destroy or replace them.
GfxDeviceGLES* g_Device = nullptr;
Texture2D* g_Planes[3] = {};
RenderTexture* g_Target = nullptr;
// GLES source of the decode pass's fragment shader. LoadDecodeShaders writes it only once both
// compile steps succeed, and BM_RawGlesDecodeQuad hands it to its own program.
std::string g_FragmentText;

// FillPlane has no parameter for a per-plane value, so the base value travels through this global,
// which must be set before each texture is created.
uint8_t g_Fill = 0;
// The sum wraps to a byte: with g_Fill at 16, the pixel at x = 100, y = 0 is 16 + 300 = 316,
// stored as 60.
void FillPlane(Texture2D*, uint8_t* pixel, int x, int y, int, int) { *pixel = static_cast<uint8_t>(g_Fill + x * 3 + y * 5); }

// The device returns the GL texture name packed in a pointer value, so the cast unpacks an integer
// and nothing is dereferenced.
GLuint NameOf(const Texture* t) { return GLuint(reinterpret_cast<uintptr_t>(g_Device->GetNativeTexturePointer(t->GetTextureIDValue()))); }

void BM_BlitVideoDecodePlanes3(benchmark::State& state)
{
    GlesFunctionTable& gl = g_Device->GetFunctionTable();
    for (auto _ : state)
    {
        BlitVideoDecodePlanes3(0, g_Planes[0], g_Planes[1], g_Planes[2], g_Target);
        // The device's own finish comes first and glFinish then blocks until GL has completed the
        // draw, so each iteration's time includes the rasterising and not just the submission.
        g_Device->FinishCommands();
        gl.glFinish();
        // No frame loop runs here, so the geometry held for the frame is released by hand in every
        // iteration.
        g_Device->ReleasePerFrameGeometry();
    }
    uint8_t pixel[4] = {};
    // After the timed loop, one pixel from the middle of the target (640, 360) shows whether the
    // pass drew anything: its alpha must be 255.
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, g_Device->GetFramebufferCache()->GetColorFramebuffer(g_Target->GetColorSurface()).name);
    gl.glReadPixels(kWidth / 2, kHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    if (pixel[3] != 255)
        state.SkipWithError("the decode pass did not reach the target");
    // The framebuffer was bound straight through GL, behind the device's back. Dropping the
    // device's cached state keeps the next benchmark, which may be any of the four, from relying
    // on stale bindings.
    g_Device->InvalidateState();
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_RawGlesDecodeQuad(benchmark::State& state)
{
    // Work still queued on the device must be done before this function starts to issue GL calls
    // of its own.
    g_Device->FinishCommands();
    GlesFunctionTable& gl = g_Device->GetFunctionTable();
    // The pass's own fragment shader behind a plain full-screen quad.
    const char* vertex = "#version 300 es\n"
                         "layout(location = 0) in vec2 position;\n"
                         "out highp vec2 vs_TEXCOORD0;\n"
                         "void main() { vs_TEXCOORD0 = position * 0.5 + 0.5; gl_Position = vec4(position, 0.0, 1.0); }\n";
    RawGlesQuad quad;
    quad.Create(gl, vertex, g_FragmentText.c_str(), kWidth, kHeight);
    const GLuint program = quad.program;
    static const char* const kSamplers[3] = {"_MainTex", "_SecondTex", "_ThirdTex"};
    for (int i = 0; i < 3; ++i)
    {
        // glUniform1i acts on the program in use, so this relies on Create having left
        // quad.program current. Sampler i is pointed at texture unit i, where plane i is bound
        // just below.
        gl.glUniform1i(gl.glGetUniformLocation(program, kSamplers[i]), i);
        gl.glActiveTexture(GL_TEXTURE0 + i);
        gl.glBindTexture(GL_TEXTURE_2D, NameOf(g_Planes[i]));
        // A sampler object bound to a unit overrides the texture's own parameters, so it is
        // unbound for the nearest filtering set below to count.
        gl.glBindSampler(i, 0);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    if (!quad.linked)
        state.SkipWithError("the raw decode program did not link");
    for (auto _ : state)
    {
        // Four strip vertices make two triangles that cover the whole target.
        gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        gl.glFinish();
    }
    uint8_t pixel[4] = {};
    gl.glReadPixels(kWidth / 2, kHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    if (pixel[3] != 255)
        state.SkipWithError("the raw quad did not reach the target");
    state.SetItemsProcessed(int64_t(state.iterations()));
    quad.Release();
    // Texture units, samplers and texture parameters were changed directly, so the device must
    // forget what it believes is bound.
    g_Device->InvalidateState();
}

// The 1080p clip: 61 frames at 30 fps, so both sides decode the 60 after
// the first, once each, in every repetition.
constexpr int kClipWidth = 1920, kClipHeight = 1080, kClipFrames = 61;
constexpr double kClipFps = 30.0;
std::string g_ClipPath;
// Time moves only when BM_PlatformPlayback1080p advances this clock, so playback follows the ticks
// and not the speed of the machine.
app::ManualClock g_Clock;
RenderTexture* g_ClipTarget = nullptr;

bool MakeClip(std::string& path)
{
    // The process id keeps two runs at the same time from writing the same file. The size and rate
    // in the ffmpeg command are literal text, so they must be changed together with kClipWidth,
    // kClipHeight and kClipFps.
    path = "/tmp/zeruz-video-bench-1080p-" + std::to_string(::getpid()) + ".mp4";
    const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=1920x1080:rate=30 -frames:v " +
                                std::to_string(kClipFrames) + " -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 30 '" + path + "'";
    return std::system(command.c_str()) == 0;
}

void BM_PlatformPlayback1080p(benchmark::State& state)
{
    std::unique_ptr<VideoPlayback> playback(AVFoundationPlaybackFactory::Create(g_ClipPath, 0, 0, false, nullptr, nullptr, nullptr, nullptr));
    // Polls until the player is ready, for at most 10000 tries with a sleep of 1 ms each, so about
    // ten seconds or a little more. A nonzero status ends the wait early.
    for (int i = 0; i < 10000 && !playback->IsReady() && playback->GetStatus() == 0; ++i)
    {
        playback->Update();
        usleep(1000);
    }
    if (!playback->IsReady())
    {
        state.SkipWithError("the clip did not become ready");
        return;
    }
    playback->Play();
    int64_t index = -1, fetched = 0;
    // The first frame is fetched before timing starts, which leaves 61 - 1 = 60 frames for the 60
    // timed ticks.
    playback->Update();
    playback->FetchFrame(g_ClipTarget, index);
    GlesFunctionTable& gl = g_Device->GetFunctionTable();
    for (auto _ : state)
    {
        // The clock moves one frame period, 1/30 s, before Update, so that each tick makes exactly
        // the next frame due.
        g_Clock.Advance(1.0 / kClipFps);
        playback->Update();
        fetched += playback->FetchFrame(g_ClipTarget, index) ? 1 : 0;
        g_Device->FinishCommands();
        gl.glFinish();
        g_Device->ReleasePerFrameGeometry();
    }
    // A tick without a new frame would cost less and flatter the result, so the run counts only if
    // every iteration fetched one.
    if (fetched != int64_t(state.iterations()))
        state.SkipWithError("a tick brought no new frame");
    state.SetItemsProcessed(int64_t(state.iterations()));
    // The player is destroyed here and not at the end of the scope, so that the finish and the
    // state reset come after its teardown.
    playback.reset();
    g_Device->FinishCommands();
    g_Device->InvalidateState();
}

void BM_StandInDecodeBGRA1080p(benchmark::State& state)
{
    std::string error;
    std::unique_ptr<video::MediaFile> file = video::MediaFile::Open(video::OpenFileSource(g_ClipPath, &error), &error);
    if (file == nullptr)
    {
        state.SkipWithError(error.c_str());
        return;
    }
    // The first frame is decoded and dropped outside the timing, to match the playback side, which
    // also fetches its first frame before the loop. The file is opened anew in each repetition, so
    // decoding starts from the beginning every time.
    CFRelease(file->NextVideoFrame());
    int64_t decoded = 0;
    for (auto _ : state)
    {
        CMSampleBufferRef frame = file->NextVideoFrame();
        decoded += frame != nullptr ? 1 : 0;
        CFRelease(frame);
    }
    if (decoded != int64_t(state.iterations()))
        state.SkipWithError("the clip ended early");
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// The engine's decode shader, and the raw side's fragment shader: the same
// file through the same compilers.
bool LoadDecodeShaders(ScriptMapper*& mapper, Shader*& shader, std::string& error)
{
    if (!videobench::LoadDecodeShader(mapper, shader, error))
        return false;
    std::ifstream in(std::string(ZERUZ_BENCH_SOURCE_DIR) + "/data/shaders/VideoDecode_YCbCr_TO_RGB1.frag");
    std::stringstream text;
    text << in.rdbuf();
    std::vector<uint32_t> spirv;
    PackedStage stage;
    // The second step consumes the SPIR-V of the first, and the short circuit skips it when the
    // first fails, so error holds the message of the step that failed.
    if (!CompileGlslToSpirv(PackerStage::kFragment, text.str(), {}, spirv, error) || !CrossCompileGles(PackerStage::kFragment, spirv, stage, error))
        return false;
    g_FragmentText = stage.source;
    return true;
}
}  // namespace

// Wall time is used because the software rasteriser works on threads of its own, which the CPU
// time of the benchmark thread would leave out.
BENCHMARK(BM_BlitVideoDecodePlanes3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawGlesDecodeQuad)->Unit(benchmark::kMillisecond)->UseRealTime();
// The count is fixed at 60 because the clip has just that many frames after the first; a count
// chosen by the library could run past its end.
BENCHMARK(BM_PlatformPlayback1080p)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kClipFrames - 1);
BENCHMARK(BM_StandInDecodeBGRA1080p)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kClipFrames - 1);

int main(int argc, char** argv)
{
    g_Device = videobench::StartGlesDevice();
    if (g_Device == nullptr)
        return 1;
    ScriptMapper* mapper = nullptr;
    Shader* shader = nullptr;
    std::string error;
    if (!LoadDecodeShaders(mapper, shader, error) || !IsVideoDecodeAvailable())
    {
        std::fprintf(stderr, "the decode shader: %s\n", error.c_str());
        return 1;
    }
    // The chroma planes have half the luma size in both directions: 1280 x 720 for the first plane
    // and 640 x 360 for the other two.
    const int sizes[3][2] = {{kWidth, kHeight}, {kWidth / 2, kHeight / 2}, {kWidth / 2, kHeight / 2}};
    for (int i = 0; i < 3; ++i)
    {
        // FillPlane reads this while the texture is being created. The three planes start from 16,
        // 56 and 96, so they differ in content.
        g_Fill = static_cast<uint8_t>(40 * i + 16);
        g_Planes[i] = CreateBuiltinTexture2D(nullptr, sizes[i][0], sizes[i][1], kTexFormatAlpha8, &FillPlane, 0, false);
        g_Planes[i]->SetFilterMode(0);
    }
    g_Target = RenderTexture::CreateFromCode(kMemBaseObject);
    g_Target->SetWidth(kWidth);
    g_Target->SetHeight(kHeight);
    g_Target->SetDepthBufferFormat(0);
    g_Target->Create();
    g_ClipTarget = RenderTexture::CreateFromCode(kMemBaseObject);
    g_ClipTarget->SetWidth(kClipWidth);
    g_ClipTarget->SetHeight(kClipHeight);
    g_ClipTarget->SetDepthBufferFormat(0);
    g_ClipTarget->Create();
    if (!MakeClip(g_ClipPath))
    {
        std::fprintf(stderr, "ffmpeg could not make the 1080p clip\n");
        return 1;
    }
    // The manual clock must be in place before any playback is created, and is taken out again
    // during the cleanup below.
    app::SetClock(&g_Clock);
    std::vector<char*> args(argv, argv + argc);
    // The library wants writable strings, hence the arrays. They go in right after the program
    // name, so flags from the command line are parsed later and can override them. Random
    // interleaving mixes the repetitions of the benchmarks, which spreads slow drifts of the
    // machine over both sides of a ratio.
    char repetitions[] = "--benchmark_repetitions=6";
    char interleaving[] = "--benchmark_enable_random_interleaving=true";
    char aggregates[] = "--benchmark_report_aggregates_only=true";
    args.insert(args.begin() + 1, {repetitions, interleaving, aggregates});
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    BenchMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // These are rates, so the time ratio is the inverse: 50 blits a second against 60 raw draws
    // gives 60 / 50 = 1.200. A benchmark filtered out on the command line leaves a zero, and its
    // ratio is not printed.
    const double blit = reporter.rates["BM_BlitVideoDecodePlanes3"], peer = reporter.rates["BM_RawGlesDecodeQuad"];
    if (blit > 0 && peer > 0)
        std::printf("1280 x 720 BlitVideoDecodePlanes3 / raw GLES draw of the same pass: time ratio %.3f\n", peer / blit);
    const double platform = reporter.rates["BM_PlatformPlayback1080p"], standIn = reporter.rates["BM_StandInDecodeBGRA1080p"];
    if (platform > 0 && standIn > 0)
        std::printf("1920 x 1080 H.264 through the platform path into the texture / the stand-in's decode and BGRA conversion: time ratio %.3f\n", standIn / platform);
    benchmark::Shutdown();
    // The active target is cleared before the render textures are destroyed, and everything that
    // lives on the device goes before StopGlesDevice deletes it.
    RenderTexture::SetActive(nullptr);
    ReleaseVideoDecodeResources();
    DestroySingleObject(g_Target);
    DestroySingleObject(g_ClipTarget);
    app::SetClock(nullptr);
    std::remove(g_ClipPath.c_str());
    for (Texture2D* t : g_Planes)
        DestroySingleObject(t);
    videobench::StopGlesDevice(g_Device, mapper, shader);
    return 0;
}
