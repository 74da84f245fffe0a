/*
 * Builds ffmpeg command lines and runs them through the shell to make clips and decode their
 * sound, cuts files short, and tells a frame's index from its grey level. MakeClip and
 * FrameIndexOf are the two ends of one formula: luma 20 + 10 N goes in and is inverted on the way
 * out, so neither can change alone. Files are written to the caller's TempDir. Failures are
 * recorded as gtest expectations, so the helpers still return and the test goes on.
 */
#include "tests/platform/video/VideoClips.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace video_test
{
std::string MakeClip(const zeruz_test::TempDir& dir, const std::string& name, const ClipOptions& o)
{
    const std::string path = dir.File(name);
    const double seconds = static_cast<double>(o.frames) / o.fps;
    std::ostringstream cmd;
    cmd << "ffmpeg -nostdin -hide_banner -loglevel error -y";
    if (o.video)
        cmd << " -f lavfi -i 'color=c=black:s=" << o.width << "x" << o.height << ":r=" << o.fps << ":d=" << seconds
            << ",format=yuv420p,geq=lum=20+10*N:cb=128:cr=128'";
    // With the picture switched off a sound source is added even if audio is false, since ffmpeg
    // needs at least one input.
    if (o.audio || !o.video)
        cmd << " -f lavfi -i 'sine=frequency=440:sample_rate=22050:duration=" << seconds << "'";
    if (o.video)
        cmd << " -frames:v " << o.frames << " -c:v mpeg4 -q:v 2 -bf 0 -g " << o.keyInterval;
    if (!o.video)
        cmd << " -c:a aac";
    if (o.audio)
        cmd << " -c:a aac";
    if (o.faststart)
        cmd << " -movflags +faststart";
    cmd << " -f " << o.container << " '" << path << "' 2>&1";
    const int status = std::system(cmd.str().c_str());
    EXPECT_EQ(status, 0) << cmd.str();
    return path;
}

std::string WriteTruncatedCopy(const zeruz_test::TempDir& dir, const std::string& from, const std::string& name, double keepFraction)
{
    const std::string bytes = zeruz_test::ReadFile(from);
    EXPECT_FALSE(bytes.empty());
    return dir.Write(name, bytes.substr(0, static_cast<size_t>(static_cast<double>(bytes.size()) * keepFraction)));
}

std::vector<float> DecodeAudioWithTool(const zeruz_test::TempDir& dir, const std::string& clip, int track)
{
    const std::string raw = dir.File("track" + std::to_string(track) + ".f32");
    const std::string cmd = "ffmpeg -nostdin -hide_banner -loglevel error -y -i '" + clip + "' -map 0:a:" + std::to_string(track) + " -f f32le '" + raw + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    const std::string bytes = zeruz_test::ReadFile(raw);
    // The division drops a trailing partial sample, and memcpy avoids reading the string's bytes
    // through a float pointer.
    std::vector<float> out(bytes.size() / sizeof(float));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
    return out;
}

int FrameIndexOf(const CVPixelBuffer* image)
{
    if (image == nullptr || image->pixelFormat() != kCVPixelFormatType_32BGRA)
        return -1;
    const uint8_t* p = image->baseAddress() + (image->height() / 2) * image->bytesPerRow() + (image->width() / 2) * 4;
    // Grey: back from full-range RGB to limited-range luma.
    const double luma = p[1] * 219.0 / 255.0 + 16.0;
    // Frame 3 has luma 50, which becomes about 40 in full-range RGB. Back again that is 40 * 219 /
    // 255 + 16 = 50.35, so index is 3.04 and rounds to 3.
    const double index = (luma - 20.0) / 10.0;
    const long i = std::lround(index);
    // Codec and rounding errors may move the index by up to 0.35, or 3.5 luma steps; anything
    // further from a whole number is not taken for a frame.
    if (std::fabs(index - static_cast<double>(i)) > 0.35 || i < 0)
        return -1;
    return static_cast<int>(i);
}
}
