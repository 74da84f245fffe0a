// Test clips made by the ffmpeg tool: a grey test pattern whose frame i has
// the luma 20 + 10 i, so every decoded frame tells its own index.
#pragma once
#include "platform/video/CoreMedia.h"
#include "tests/support/TempDir.h"

#include <string>
#include <vector>

namespace video_test
{
struct ClipOptions
{
    int frames = 20;  // at most 21 (the luma must stay in range)
    int fps = 10;
    int width = 64, height = 48;
    bool audio = false;
    bool video = true;  // false: a sound track alone
    int keyInterval = 5;
    // Index at the file's front, so a cut keeps the header.
    bool faststart = false;
    const char* container = "mp4";
};

// The clip's path inside the folder; fails the calling test when the tool
// cannot make it.
std::string MakeClip(const zeruz_test::TempDir& dir, const std::string& name, const ClipOptions& options);
// The first `keep` bytes of a file written as a new one.
std::string WriteTruncatedCopy(const zeruz_test::TempDir& dir, const std::string& from, const std::string& name, double keepFraction);
// ffmpeg's own decode of one audio track (0-based) of a clip, as float
// samples interleaved in the track's own channels.
std::vector<float> DecodeAudioWithTool(const zeruz_test::TempDir& dir, const std::string& clip, int track);
// The frame index a decoded BGRA frame shows (its centre pixel), -1 when it
// is not a frame of the pattern.
int FrameIndexOf(const CVPixelBuffer* image);
}
