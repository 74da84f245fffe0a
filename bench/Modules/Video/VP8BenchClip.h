// The 1280 x 720 VP8 clip (60 frames at 30 fps, made by the ffmpeg tool in a
// temporary folder) the WebM benches decode, and the decode loop they share.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "Modules/Video/WebM/VP8VideoMedia.h"
#include "Runtime/Graphics/Image.h"

namespace vp8bench
{
constexpr int kWidth = 1280, kHeight = 720, kFrames = 60;

// The clip's path, empty when the tool failed.
inline std::string MakeClip()
{
    char folder[] = "/tmp/vp8benchXXXXXX";
    if (mkdtemp(folder) == nullptr)
        return std::string();
    const std::string clip = std::string(folder) + "/clip.webm";
    const std::string cmd = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i 'testsrc2=s=1280x720:r=30:d=2' -frames:v 60 -c:v libvpx -b:v 4M -g 30 "
                            "-auto-alt-ref 0 '" + clip + "'";
    return std::system(cmd.c_str()) == 0 ? clip : std::string();
}

inline void RemoveClip(const std::string& clip)
{
    if (!clip.empty())
        std::system(("rm -rf \"$(dirname '" + clip + "')\"").c_str());
}

// DecodeNextFrameYUV frame after frame, rewinding at the end.
inline void DecodeLooping(benchmark::State& state, const std::string& clip)
{
    VP8VideoMedia media;
    if (!media.OpenPath(clip.c_str(), 0, 0, 'r', nullptr))
        return state.SkipWithError("cannot open the clip");
    Image y(kWidth, kHeight, kTexFormatAlpha8), u(kWidth / 2, kHeight / 2, kTexFormatAlpha8), v(kWidth / 2, kHeight / 2, kTexFormatAlpha8);
    int decoded = 0;
    for (auto _ : state)
    {
        if (decoded == kFrames)
        {
            media.Rewind();
            decoded = 0;
        }
        if (!media.DecodeNextFrameYUV(&y, &u, &v, nullptr))
            return state.SkipWithError("decode failed");
        ++decoded;
        benchmark::DoNotOptimize(y.GetImageData());
    }
    state.SetItemsProcessed(state.iterations());
}
}
