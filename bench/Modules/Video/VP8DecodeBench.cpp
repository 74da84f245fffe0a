// DecodeNextFrameYUV over a 1280 x 720 VP8 clip (made by the ffmpeg tool at
// start) beside libvpx's own decode loop over the same compressed frames,
// read into memory beforehand.  Prints the time ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <vpx/vp8dx.h>
#include <vpx/vpx_decoder.h>

#include "Modules/Video/WebM/VP8VideoMedia.h"
#include "bench/Modules/Video/VP8BenchClip.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Graphics/Image.h"
#include "bench/support/BenchRateReporter.h"

namespace
{
using vp8bench::kFrames;
using vp8bench::kHeight;
using vp8bench::kWidth;
// Sets the engine's WebM decoding against bare libvpx on one clip. MakeClip encodes the clip and
// also demuxes it into g_Frames, so the libvpx loop has no file reading or container parsing in
// its time, while the engine's loop works from the file. main needs the file system up before
// MakeClip, and both globals filled before any benchmark runs.
std::string g_Clip;
// One compressed frame per entry, in stream order. MakeClip succeeds only with exactly kFrames of
// them, so the decode loop never takes a remainder by zero.
std::vector<std::vector<unsigned char>> g_Frames;

bool MakeClip()
{
    g_Clip = vp8bench::MakeClip();
    if (g_Clip.empty())
        return false;
    // The compressed frames, through the same demuxer, for the peer.
    VP8VideoMedia media;
    if (!media.OpenPath(g_Clip.c_str(), 0, 0, 'r', nullptr))
        return false;
    WebMDemuxer demuxer;
    demuxer.reader = std::make_unique<vpx_types::ZeruzVP8Reader>();
    if (demuxer.reader->Open(g_Clip.c_str(), 0, 0) != 0)
        return false;
    long long position = 0;
    mkvparser::EBMLHeader header;
    mkvparser::Segment* segment = nullptr;
    // Parse moves position past the EBML header, which is where the segment is then looked for.
    if (header.Parse(demuxer.reader.get(), position) < 0 || mkvparser::Segment::CreateInstance(demuxer.reader.get(), position, segment) != 0)
        return false;
    // The demuxer takes ownership before Load, so the segment is freed even when loading fails.
    demuxer.segment.reset(segment);
    if (segment->Load() < 0)
        return false;
    // Tracks are found by index but blocks carry the track number, so the number is what gets
    // stored. The clip has a single track, the video.
    demuxer.videoTrack = segment->GetTracks()->GetTrackByIndex(0)->GetNumber();
    demuxer.ToFirstCluster();
    std::vector<unsigned char> frame, alpha;
    while (demuxer.ReadNextVideoFrame(frame, alpha) == 0)
        g_Frames.push_back(frame);
    // The loop above ends on any non-zero result, whether end or error; the count tells a complete
    // read from a short one.
    return g_Frames.size() == kFrames;
}

void BM_DecodeNextFrameYUV(benchmark::State& state)
{
    vp8bench::DecodeLooping(state, g_Clip);
}

void BM_LibvpxDecodeLoop(benchmark::State& state)
{
    vpx_codec_ctx_t context;
    vpx_codec_dec_cfg_t config{};
    // A single thread, so the peer's figure is that of one core.
    config.threads = 1;
    config.w = kWidth;
    config.h = kHeight;
    if (vpx_codec_dec_init(&context, vpx_codec_vp8_dx(), &config, 0) != VPX_CODEC_OK)
    {
        state.SkipWithError("no decoder");
        return;
    }
    size_t next = 0;
    for (auto _ : state)
    {
        const std::vector<unsigned char>& f = g_Frames[next];
        // After frame 59 comes frame 0 again. A VP8 stream opens with a key frame, which depends
        // on no earlier frame, so the decoder needs no reset.
        next = (next + 1) % g_Frames.size();
        vpx_codec_decode(&context, f.data(), static_cast<unsigned int>(f.size()), nullptr, 0);
        vpx_codec_iter_t iterator = nullptr;
        // The image belongs to the decoder context and is not freed here; the null iterator asks
        // for the first frame of this decode.
        vpx_image_t* image = vpx_codec_get_frame(&context, &iterator);
        benchmark::DoNotOptimize(image);
    }
    vpx_codec_destroy(&context);
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_DecodeNextFrameYUV)->MinTime(2.0);
BENCHMARK(BM_LibvpxDecodeLoop)->MinTime(2.0);
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    CreateFileSystem();
    if (!MakeClip())
    {
        std::fprintf(stderr, "could not make the 1280 x 720 clip\n");
        return 1;
    }
    BenchRateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto rate = [&](const char* name) {
        auto it = reporter.rates.find(name);
        return it != reporter.rates.end() ? it->second : 0.0;
    };
    // The suffix comes from MinTime(2.0) and has to follow any change to it. A name that was not
    // run gives 0 and no ratio.
    const double ours = rate("BM_DecodeNextFrameYUV/min_time:2.000"), peer = rate("BM_LibvpxDecodeLoop/min_time:2.000");
    // The peer's rate is on top because rates are the inverse of times: 400 against 200 frames a
    // second prints 2.000.
    if (ours > 0 && peer > 0)
        std::printf("DecodeNextFrameYUV / libvpx decode loop: time ratio %.3f\n", peer / ours);
    vp8bench::RemoveClip(g_Clip);
    DestroyFileSystem();
    benchmark::Shutdown();
    return 0;
}
