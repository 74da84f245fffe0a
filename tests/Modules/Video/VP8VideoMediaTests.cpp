// The WebM/VP8 media over clips made by the ffmpeg tool at test time: open
// failures and their messages, the stream attributes, every decoded plane
// against ffmpeg's own libvpx decode, the alpha plane, Vorbis samples against
// ffmpeg's float Vorbis decode, the audio hand-over, and seeks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Modules/Video/Public/VideoYUVConversion.h"
#include "Modules/Video/WebM/VP8VideoMedia.h"
#include "Modules/Video/WebM/VideoMediaFactory.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Logging/LogAssert.h"
#include "tests/support/TempDir.h"

namespace
{
// Each test generates clips in its own temporary directory, sometimes patches their bytes, opens
// them and pulls frames in order. MakeWebM turns a WebMOptions into a shell command, so the tests
// need an ffmpeg on the path with libvpx, libvorbis and libopus. Frames are compared with the
// tool's raw output or, for index-pattern clips, identified by their mean brightness. A decode or
// seek moves the media's position, so the order of calls within a test is part of what it checks.
// Messages are captured through one global pointer, set for the lifetime of a LogCapture.
class FileSystemEnvironment : public testing::Environment
{
public:
    void SetUp() override { CreateFileSystem(); }
    void TearDown() override { DestroyFileSystem(); }
};
const testing::Environment* const g_FileSystem = testing::AddGlobalTestEnvironment(new FileSystemEnvironment);

// Points into the live LogCapture and is null when there is none.
std::vector<std::string>* g_Log = nullptr;
bool CaptureLog(const LogEntry& entry)
{
    // A null message is stored as an empty string, since std::string cannot be built from a null
    // pointer.
    if (g_Log != nullptr)
        g_Log->push_back(entry.message ? entry.message : "");
    return g_Log == nullptr;
}
// Captures cannot be nested: the destructor clears the callback and the pointer outright instead
// of restoring earlier values. Tests with several captures therefore end one scope before opening
// the next.
struct LogCapture
{
    std::vector<std::string> lines;
    LogCapture() { g_Log = &lines, SetLogEntryCallback(&CaptureLog); }
    ~LogCapture() { SetLogEntryCallback(nullptr), g_Log = nullptr; }
};

// The defaults describe two seconds of video: 20 frames at 10 per second. When indexPattern is set
// it takes precedence over the alpha test picture.
struct WebMOptions
{
    int frames = 20;
    int fps = 10;
    int width = 64, height = 48;
    // With 5, the key frames are 0, 5, 10 and so on; the forged key frame test relies on this
    // default.
    int keyInterval = 5;
    bool audio = false;
    bool video = true;
    bool alpha = false;
    bool live = false;
    // Luma 16 + 6 i over the whole of frame i, so a decode tells its index.
    bool indexPattern = false;
    // Inserted unquoted among the output options, just before the format and path, so it can hold
    // several arguments.
    std::string extra;
};

// A failing command is recorded as a test failure together with its text, but the caller carries
// on. The tool's error output is merged into standard output.
std::string RunTool(const std::string& cmd)
{
    EXPECT_EQ(std::system((cmd + " 2>&1").c_str()), 0) << cmd;
    return cmd;
}

std::string MakeWebM(const zeruz_test::TempDir& dir, const std::string& name, const WebMOptions& o)
{
    const std::string path = dir.File(name);
    // Sources are described by duration, not by frame count: 4 frames at 10 per second ask for 0.4
    // seconds. Sound and picture therefore have the same length.
    const double seconds = static_cast<double>(o.frames) / o.fps;
    std::ostringstream cmd;
    // Keeps the tool from waiting on the terminal: it reads no input and overwrites an existing
    // output without asking.
    cmd << "ffmpeg -nostdin -hide_banner -loglevel error -y";
    if (o.video)
    {
        if (o.indexPattern)
            cmd << " -f lavfi -i 'color=c=black:s=" << o.width << "x" << o.height << ":r=" << o.fps << ":d=" << seconds
                << ",format=yuv420p,geq=lum=16+6*N:cb=128:cr=128'";
        else if (o.alpha)
            cmd << " -f lavfi -i 'testsrc2=s=" << o.width << "x" << o.height << ":r=" << o.fps << ":d=" << seconds
                << ",format=rgba,geq=r=r(X\\,Y):g=g(X\\,Y):b=b(X\\,Y):a=mod(X*4+N*9\\,256)'";
        else
            cmd << " -f lavfi -i 'testsrc2=s=" << o.width << "x" << o.height << ":r=" << o.fps << ":d=" << seconds << "'";
    }
    if (o.audio)
        cmd << " -f lavfi -i 'sine=frequency=440:sample_rate=22050:duration=" << seconds << "'";
    // The frame count is given explicitly, so rounding in the duration cannot add a frame.
    // Alternate reference frames are switched off because the libvpx encoder does not combine them
    // with transparency.
    if (o.video)
        cmd << " -frames:v " << o.frames << " -c:v libvpx -b:v 2M -crf 4 -g " << o.keyInterval << " -auto-alt-ref 0"
            << (o.alpha ? " -pix_fmt yuva420p" : " -pix_fmt yuv420p");
    if (o.audio)
        cmd << " -c:a libvorbis";
    // Makes the muxer write the file as a stream, without cues or a total duration.
    if (o.live)
        cmd << " -live 1";
    cmd << " " << o.extra << " -f webm '" << path << "'";
    RunTool(cmd.str());
    return path;
}

// The bytes of a 64 x 48 clip whose frames tell their index, key frames
// every 5.
std::string IndexClipBytes(const zeruz_test::TempDir& dir, int frames)
{
    // Size, rate and key interval stay at their defaults, and callers depend on that when they
    // search for the 64 x 48 key frame header.
    WebMOptions o;
    o.indexPattern = true;
    o.frames = frames;
    return zeruz_test::ReadFile(MakeWebM(dir, "whole.webm", o));
}

// ffmpeg's decode through libvpx as raw planes, frame after frame.
std::string DecodeWithTool(const zeruz_test::TempDir& dir, const std::string& clip, const char* pixelFormat)
{
    // The name depends only on the pixel format, so a second decode to the same format in one
    // directory replaces the first.
    const std::string raw = dir.File(std::string("decoded.") + pixelFormat);
    // Placed before -i, the codec option selects the decoder for the input, not an encoder for the
    // output.
    RunTool("ffmpeg -nostdin -hide_banner -loglevel error -y -c:v libvpx -i '" + clip + "' -f rawvideo -pix_fmt " + pixelFormat + " '" + raw + "'");
    return zeruz_test::ReadFile(raw);
}

// The tool's float Vorbis decoder: its libvorbis wrapper hands out 16-bit
// samples, too coarse to compare with.
std::vector<float> DecodeVorbisWithTool(const zeruz_test::TempDir& dir, const std::string& clip)
{
    const std::string raw = dir.File("audio.f32");
    RunTool("ffmpeg -nostdin -hide_banner -loglevel error -y -c:a vorbis -i '" + clip + "' -map 0:a:0 -f f32le '" + raw + "'");
    const std::string bytes = zeruz_test::ReadFile(raw);
    // The samples are little-endian 32-bit floats copied as they are, which assumes a
    // little-endian host. An incomplete float at the end would be dropped.
    std::vector<float> out(bytes.size() / sizeof(float));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
    return out;
}

// Replaces the bytes `from` (first occurrence) by `to` of the same length.
std::string Patched(const zeruz_test::TempDir& dir, const std::string& clip, const std::string& name, const std::string& from, const std::string& to)
{
    // Equal lengths matter because the container stores element sizes and positions; a shift of
    // one byte would invalidate those around the patch. If the pattern is absent, the test fails
    // and the clip is written unchanged.
    std::string bytes = zeruz_test::ReadFile(clip);
    const size_t at = bytes.find(from);
    EXPECT_NE(at, std::string::npos) << "pattern not in " << clip;
    EXPECT_EQ(from.size(), to.size());
    if (at != std::string::npos)
        bytes.replace(at, from.size(), to);
    return dir.Write(name, bytes);
}

// A Void element filling `size` bytes (size 2 to 127).
std::string VoidOf(size_t size)
{
    // The ID byte 0xEC, then a one-byte size whose top bit marks its length, then zeros. VoidOf(8)
    // gives 0xEC, 0x86 and six zero bytes.
    return std::string("\xEC") + static_cast<char>(0x80 | (size - 2)) + std::string(size - 2, '\0');
}

// Destination images for one decoded frame. The luma width is separate because a clip with alpha
// needs twice the picture width, while chroma keeps to the picture. Chroma sizes round up, so 66 x
// 50 gives 33 x 25.
struct Planes
{
    Image y, u, v;
    Planes(int lumaWidth, int width, int height)
        : y(lumaWidth, height, kTexFormatAlpha8), u((width + 1) / 2, (height + 1) / 2, kTexFormatAlpha8), v((width + 1) / 2, (height + 1) / 2, kTexFormatAlpha8)
    {
    }
};

// Averages only the first `width` columns, so any columns to the right of the picture do not
// count.
double MeanLuma(const Image& y, int width)
{
    double sum = 0.0;
    for (int r = 0; r < y.GetHeight(); ++r)
        for (int x = 0; x < width; ++x)
            sum += y.GetRowPtr(r)[x];
    return sum / (static_cast<double>(width) * y.GetHeight());
}

int IndexOf(const Image& y, int width)
{
    // Inverts the index pattern: a mean of 46 gives (46 - 16) / 6 = 5. Rounding absorbs coding
    // errors of up to nearly three levels, half the step between two frames.
    return static_cast<int>(std::lround((MeanLuma(y, width) - 16.0) / 6.0));
}

// Offset 0 and size 0 open the whole file. A failed open is recorded, but the media is still
// returned, so the caller never receives a null pointer.
std::unique_ptr<VP8VideoMedia> OpenMedia(const std::string& path, const MediaAttributes* requested = nullptr)
{
    auto media = std::make_unique<VP8VideoMedia>();
    EXPECT_TRUE(media->OpenPath(path.c_str(), 0, 0, 'r', requested)) << path;
    return media;
}

TEST(VP8VideoMedia, OpenFailuresLogTheirMessagesAndLeaveTheMediaClosed)
{
    zeruz_test::TempDir dir;
    WebMOptions o;
    o.frames = 4;
    const std::string clip = MakeWebM(dir, "clip.webm", o);
    WebMOptions audioOnly;
    audioOnly.video = false;
    audioOnly.audio = true;
    audioOnly.frames = 4;
    const std::string sound = MakeWebM(dir, "sound.webm", audioOnly);

    // Only the codec name in the track entry changes; the frames themselves are still VP8.
    const std::string vp9 = Patched(dir, clip, "vp9.webm", "V_VP8", "V_VP9");
    // "V_" alone: the codec ID shrinks to two bytes and a void element
    // fills the three that are left.
    const std::string bare = Patched(dir, clip, "bare.webm", std::string("\x86\x85V_VP8", 7), std::string("\x86\x82V_", 4) + VoidOf(3));
    // Neither this file nor the empty one below has an EBML header. A path that does not exist
    // ends in the same message.
    const std::string garbage = dir.Write("garbage.webm", std::string(4096, '\x5a'));
    const std::string empty = dir.Write("empty.webm", "");
    const struct
    {
        std::string path;
        std::string message;
    } cases[] = {
        {vp9, "Error: Unsupported video codec 'VP9' found in " + vp9},
        {bare, "Error: Unsupported video codec 'V_' found in " + bare},
        {sound, "Error: No video tracks were found in " + sound},
        {garbage, "Error: Unable to read movie header for " + garbage + "\n\nmkvparser::EBMLHeader::Parse() failed"},
        {empty, "Error: Unable to read movie header for " + empty + "\n\nmkvparser::EBMLHeader::Parse() failed"},
        {dir.File("missing.webm"), "Error: Unable to read movie header for " + dir.File("missing.webm") + "\n\nmkvparser::EBMLHeader::Parse() failed"},
    };
    for (const auto& c : cases)
    {
        // A new capture for each case, so the last line can only come from this open.
        LogCapture log;
        VP8VideoMedia media;
        EXPECT_FALSE(media.OpenPath(c.path.c_str(), 0, 0, 'r', nullptr)) << c.path;
        ASSERT_FALSE(log.lines.empty()) << c.path;
        EXPECT_EQ(log.lines.back(), c.message);
        // After a failed open, decoding and seeking must return false even with a destination of
        // the right size.
        Image rgba(64, 48, kTexFormatRGBA32);
        EXPECT_FALSE(media.DecodeNextFrameRGBA(&rgba, nullptr));
        EXPECT_FALSE(media.SeekToTime(0.1, 0.0));
    }
    VP8VideoMedia media;
    // The clip itself is valid here; it is the write mode that is refused.
    EXPECT_FALSE(media.OpenPath(clip.c_str(), 0, 0, 'w', nullptr));
}

TEST(VP8VideoMedia, AudioTracksOfAnotherCodecOrWithBadHeadersBecomeNullTracks)
{
    zeruz_test::TempDir dir;
    const std::string opus = dir.File("opus.webm");
    RunTool("ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i 'testsrc2=s=64x48:r=10:d=0.4' -f lavfi -i 'sine=duration=0.4' -c:v libvpx -c:a libopus '" +
        opus + "'");
    {
        LogCapture log;
        // The message is logged during the open, so the capture has to exist before it.
        auto media = OpenMedia(opus);
        ASSERT_FALSE(log.lines.empty());
        EXPECT_EQ(log.lines.back(), "Error: Unsupported codec 'OPUS' found in audio track 0 of " + opus);
        // An unsupported sound codec does not fail the open. The track keeps its place in the
        // count, but with no channels and no sample rate.
        ASSERT_EQ(media->GetAttributes()->GetAudioTrackCount(), 1);
        EXPECT_EQ(media->GetAttributes()->GetAudioTrackChannelCount(0), 0);
        EXPECT_EQ(media->GetAttributes()->GetAudioTrackSampleRate(0), 0u);
        std::vector<float> samples;
        // Reading from such a track returns false, unlike an ordinary track that has nothing
        // queued.
        EXPECT_FALSE(media->ReadAudioSamples(0, samples));
    }
    WebMOptions o;
    o.audio = true;
    o.frames = 4;
    const std::string vorbis = MakeWebM(dir, "vorbis.webm", o);
    {
        // The unpatched clip opens with a working track, so the difference below is due to the
        // changed byte alone.
        auto media = OpenMedia(vorbis);
        ASSERT_EQ(media->GetAttributes()->GetAudioTrackCount(), 1);
        EXPECT_EQ(media->GetAttributes()->GetAudioTrackChannelCount(0), 1);
        EXPECT_EQ(media->GetAttributes()->GetAudioTrackSampleRate(0), 22050u);
    }
    // The codec private data starts with the header count byte 2 after its
    // element ID 0x63A2 and size: change it to 3.
    std::string bytes = zeruz_test::ReadFile(vorbis);
    const size_t at = bytes.find("\x63\xA2");
    ASSERT_NE(at, std::string::npos);
    size_t data = at + 2;
    const unsigned char first = static_cast<unsigned char>(bytes[data]);
    // The leading bits of the first size byte tell how many bytes the size takes. A first byte of
    // 0x4F, for example, means two, which puts the data four bytes after the start of the ID.
    data += first >= 0x80 ? 1 : first >= 0x40 ? 2 : first >= 0x20 ? 3 : 4;
    // Confirms that the computed offset landed on the header count before it is overwritten.
    ASSERT_EQ(bytes[data], '\x02');
    bytes[data] = '\x03';
    const std::string bad = dir.Write("bad.webm", bytes);
    LogCapture log;
    auto media = OpenMedia(bad);
    // Bad headers make a null track without a message, unlike the unsupported codec above.
    EXPECT_TRUE(log.lines.empty());
    ASSERT_EQ(media->GetAttributes()->GetAudioTrackCount(), 1);
    EXPECT_EQ(media->GetAttributes()->GetAudioTrackChannelCount(0), 0);
}

TEST(VP8VideoMedia, AttributesComeFromTheTrackAndTheSegment)
{
    zeruz_test::TempDir dir;
    WebMOptions o;
    o.fps = 30;
    o.frames = 12;
    const std::string clip = MakeWebM(dir, "thirty.webm", o);
    {
        auto media = OpenMedia(clip);
        EXPECT_NEAR(media->GetAttributes()->GetFrameRate(), 30.0, 1e-3);
        EXPECT_EQ(media->GetFrameCount(), 12u);
        uint32_t w = 0, h = 0, n = 0, d = 0;
        media->GetAttributes()->GetSize(w, h);
        EXPECT_EQ(w, 64u);
        EXPECT_EQ(h, 48u);
        media->GetAttributes()->GetPixelAspectRatio(n, d);
        EXPECT_EQ(n, 1u);
        EXPECT_EQ(d, 1u);
        EXPECT_EQ(media->GetAttributes()->GetAlphaMode(), 0);
        // Kind 4 is the same number for which the factory creates this media.
        EXPECT_EQ(media->GetAttributes()->GetMediaKind(), 4);
        EXPECT_NEAR(media->GetDuration(), 12.0 / 30.0, 1e-6);
    }
    // Without a default duration the rate is measured from the timestamps.
    const std::string unmarked = Patched(dir, clip, "unmarked.webm", "\x23\xE3\x83\x84\x01\xFC\xA0\x55", VoidOf(8));
    {
        // The bytes blanked out were the default duration element: ID 0x23E383, a size of four and
        // 0x01FCA055, which is 33333333 nanoseconds or one frame at 30 per second. The tolerance
        // is wider here because the timestamps are whole milliseconds, such as 33, 67 and 100.
        auto media = OpenMedia(unmarked);
        EXPECT_NEAR(media->GetAttributes()->GetFrameRate(), 30.0, 0.2);
        // The measurement left the stream at its start.
        Planes p(64, 64, 48);
        VideoFrameInfo info;
        ASSERT_TRUE(media->DecodeNextFrameYUV(&p.y, &p.u, &p.v, &info));
        EXPECT_EQ(info.frameIndex, 0);
    }
    // 720 x 480 shown as 640 x 480.
    WebMOptions wide;
    wide.width = 720;
    wide.height = 480;
    wide.frames = 2;
    // A pixel aspect of 8:9 narrows 720 columns to 720 * 8 / 9 = 640 on display.
    wide.extra = "-vf setsar=8/9";
    {
        auto media = OpenMedia(MakeWebM(dir, "sar.webm", wide));
        uint32_t n = 0, d = 0;
        media->GetAttributes()->GetPixelAspectRatio(n, d);
        EXPECT_EQ(n, 8u);
        EXPECT_EQ(d, 9u);
    }
    // Split alpha asked of a stream with no alpha track halves the width.
    WebMOptions split;
    split.width = 1280;
    split.height = 32;
    split.frames = 2;
    {
        VP8MediaAttributes requested;
        // Both settings are passed in as requested attributes. The alpha mode is then reported as
        // 1 even though the stream has no alpha track.
        requested.SetAlphaMode(1);
        requested.SetSplitAlpha(1);
        auto media = OpenMedia(MakeWebM(dir, "split.webm", split), &requested);
        uint32_t w = 0, h = 0;
        media->GetAttributes()->GetSize(w, h);
        // The 1280 coded columns hold picture and alpha side by side, which leaves 640 for the
        // picture.
        EXPECT_EQ(w, 640u);
        EXPECT_EQ(media->GetOutputWidth(), 640u);
        EXPECT_EQ(media->GetAttributes()->GetAlphaMode(), 1);
    }
}

TEST(VP8VideoMedia, FrameCountsRoundTheDurationToWholeFrames)
{
    zeruz_test::TempDir dir;
    WebMOptions o;
    o.fps = 30;
    o.frames = 3;
    const std::string clip = MakeWebM(dir, "short.webm", o);
    // The segment duration is a float of milliseconds (id 0x4489, 4 or 8 bytes).
    std::string bytes = zeruz_test::ReadFile(clip);
    const size_t at = bytes.find("\x44\x89");
    ASSERT_NE(at, std::string::npos);
    // The size byte follows the two ID bytes, and the value starts at offset 3. 0x84 stands for a
    // four-byte float and 0x88 for an eight-byte one; the muxer may write either.
    const unsigned char size = static_cast<unsigned char>(bytes[at + 2]);
    ASSERT_TRUE(size == 0x84 || size == 0x88);
    // At 30 frames per second 10010 ms is 300.3 frames and rounds down to 300, while 10020 ms is
    // 300.6 and rounds up to 301. The clip really holds three frames, so the expected counts can
    // only come from the duration.
    const struct
    {
        double milliseconds;
        uint64_t frames;
    } cases[] = {{10000.0, 300}, {10010.0, 300}, {10020.0, 301}, {0.0, 0}};
    for (const auto& c : cases)
    {
        std::string patched = bytes;
        if (size == 0x84)
        {
            const float f = static_cast<float>(c.milliseconds);
            uint32_t u;
            std::memcpy(&u, &f, 4);
            // EBML stores floats with the most significant byte first, so the bits are written
            // from the top down.
            for (int i = 0; i < 4; ++i)
                patched[at + 3 + i] = static_cast<char>(u >> (24 - 8 * i));
        }
        else
        {
            uint64_t u;
            std::memcpy(&u, &c.milliseconds, 8);
            for (int i = 0; i < 8; ++i)
                patched[at + 3 + i] = static_cast<char>(u >> (56 - 8 * i));
        }
        // The same file name is reused in each round. The media from the round before is already
        // destroyed by then, as it lives inside the loop body.
        auto media = OpenMedia(dir.Write("d.webm", patched));
        EXPECT_EQ(media->GetFrameCount(), c.frames) << c.milliseconds;
    }
}

TEST(VP8VideoMedia, EveryPlaneEqualsTheToolsDecodeAndRGBAIsTheirConversion)
{
    zeruz_test::TempDir dir;
    WebMOptions o;
    o.width = 66;  // odd chroma widths stay whole
    o.height = 50;
    o.frames = 16;
    const std::string clip = MakeWebM(dir, "planes.webm", o);
    const std::string expected = DecodeWithTool(dir, clip, "yuv420p");
    const int w = 66, h = 50, cw = 33, ch = 25;
    // 66 * 50 luma bytes and two chroma planes of 33 * 25 make 4950 bytes a frame.
    const size_t frameBytes = static_cast<size_t>(w * h + 2 * cw * ch);
    ASSERT_EQ(expected.size(), frameBytes * 16);

    // Decoding uses up a frame, so two media run in step over the same clip, one for planes and
    // one for RGBA.
    auto yuv = OpenMedia(clip);
    auto rgba = OpenMedia(clip);
    for (int f = 0; f < 16; ++f)
    {
        Planes p(w, w, h);
        VideoFrameInfo info;
        ASSERT_TRUE(yuv->DecodeNextFrameYUV(&p.y, &p.u, &p.v, &info)) << f;
        EXPECT_EQ(info.frameIndex, f);
        EXPECT_NEAR(info.time, f / 10.0, 1e-9);
        const unsigned char* ref = reinterpret_cast<const unsigned char*>(expected.data()) + frameBytes * f;
        // Rows come bottom-up.
        int mismatches = 0;
        // The tool writes rows top-down, so image row 0 is compared with the tool's row 49. Whole
        // rows are counted as mismatches, which gives one number per frame when something differs.
        for (int r = 0; r < h; ++r)
            mismatches += std::memcmp(p.y.GetRowPtr(r), ref + (h - 1 - r) * w, w) != 0;
        for (int r = 0; r < ch; ++r)
        {
            mismatches += std::memcmp(p.u.GetRowPtr(r), ref + w * h + (ch - 1 - r) * cw, cw) != 0;
            mismatches += std::memcmp(p.v.GetRowPtr(r), ref + w * h + cw * ch + (ch - 1 - r) * cw, cw) != 0;
        }
        EXPECT_EQ(mismatches, 0) << "frame " << f;

        Image out(w, h, kTexFormatRGBA32);
        Image want(w, h, kTexFormatRGBA32);
        ASSERT_TRUE(rgba->DecodeNextFrameRGBA(&out, nullptr));
        // The reference picture is converted from the planes just checked, using their own
        // strides, by the scalar routine. The RGBA output must equal it byte for byte.
        VideoYUVPlanes planes;
        planes.y = p.y.GetImageData();
        planes.u = p.u.GetImageData();
        planes.v = p.v.GetImageData();
        planes.yStride = p.y.GetRowBytes();
        planes.uStride = p.u.GetRowBytes();
        planes.vStride = p.v.GetRowBytes();
        ConvertYUV420ToRGBAScalar(planes, want);
        int differing = 0;
        for (int r = 0; r < h; ++r)
            differing += std::memcmp(out.GetRowPtr(r), want.GetRowPtr(r), static_cast<size_t>(w) * 4) != 0;
        EXPECT_EQ(differing, 0) << "frame " << f;
    }
    Planes p(w, w, h);
    VideoFrameInfo info;
    // The call at the end of the stream fails but still fills in the frame information. This
    // variable is new, so the 15 comes from the failed call and names the last frame.
    EXPECT_FALSE(yuv->DecodeNextFrameYUV(&p.y, &p.u, &p.v, &info));
    EXPECT_EQ(info.frameIndex, 15);
    // Destinations too small for the frame are refused, not overrun.
    auto again = OpenMedia(clip);
    // Only the luma plane is too narrow, by two columns; the chroma planes have the right size.
    Planes small(w - 2, w, h);
    EXPECT_FALSE(again->DecodeNextFrameYUV(&small.y, &small.u, &small.v, nullptr));
    // This image is wider than the frame, not narrower, and is refused as well.
    Image wide(w + 2, h, kTexFormatRGBA32);
    EXPECT_FALSE(again->DecodeNextFrameRGBA(&wide, nullptr));
}

TEST(VP8VideoMedia, TheAlphaPlaneEqualsTheToolsDecodeAndFillsTheRightHalf)
{
    zeruz_test::TempDir dir;
    WebMOptions o;
    o.alpha = true;
    o.frames = 6;
    const std::string clip = MakeWebM(dir, "alpha.webm", o);
    const std::string expected = DecodeWithTool(dir, clip, "yuva420p");
    const int w = 64, h = 48;
    // Luma and alpha are full size and the two chroma planes a quarter each: 2 * 3072 + 2 * 768 =
    // 7680 bytes a frame.
    const size_t frameBytes = static_cast<size_t>(2 * w * h + 2 * (w / 2) * (h / 2));
    ASSERT_EQ(expected.size(), frameBytes * 6);
    auto media = OpenMedia(clip);
    EXPECT_TRUE(media->HasAlphaDecoder());
    // The alpha mode comes from the stream here; no attributes were requested.
    EXPECT_EQ(media->GetAttributes()->GetAlphaMode(), 1);
    for (int f = 0; f < 6; ++f)
    {
        // Twice the picture width for luma, since the alpha plane is placed to the right of it.
        Planes p(2 * w, w, h);
        ASSERT_TRUE(media->DecodeNextFrameYUV(&p.y, &p.u, &p.v, nullptr)) << f;
        const unsigned char* ref = reinterpret_cast<const unsigned char*>(expected.data()) + frameBytes * f;
        // The tool's order is Y, U, V and then alpha, so alpha begins 3072 + 1536 = 4608 bytes
        // into the frame.
        const unsigned char* refAlpha = ref + w * h + 2 * (w / 2) * (h / 2);
        int mismatches = 0;
        for (int r = 0; r < h; ++r)
        {
            mismatches += std::memcmp(p.y.GetRowPtr(r), ref + (h - 1 - r) * w, w) != 0;
            mismatches += std::memcmp(p.y.GetRowPtr(r) + w, refAlpha + (h - 1 - r) * w, w) != 0;
        }
        EXPECT_EQ(mismatches, 0) << "frame " << f;
    }
}

TEST(VP8VideoMedia, VorbisSamplesMatchTheToolsDecodeAndAreHandedOverAsAsked)
{
    zeruz_test::TempDir dir;
    WebMOptions o;
    o.audio = true;
    o.frames = 20;
    const std::string clip = MakeWebM(dir, "sound.webm", o);
    const std::vector<float> expected = DecodeVorbisWithTool(dir, clip);
    // Two seconds at 22050 samples per second and one channel come to about 44100.
    ASSERT_GT(expected.size(), 40000u);
    auto media = OpenMedia(clip);
    std::vector<float> got;
    Planes p(64, 64, 48);
    // Sound is gathered as a by-product of decoding video, so it is drained after every frame.
    while (media->DecodeNextFrameYUV(&p.y, &p.u, &p.v, nullptr))
    {
        // The size of the vector is the request, so a fresh empty one is needed each time to
        // receive everything queued.
        std::vector<float> chunk;
        ASSERT_TRUE(media->ReadAudioSamples(0, chunk));
        got.insert(got.end(), chunk.begin(), chunk.end());
    }
    std::vector<float> rest;
    // Collects anything queued by the last call, the one that found no further frame.
    ASSERT_TRUE(media->ReadAudioSamples(0, rest));
    got.insert(got.end(), rest.begin(), rest.end());
    // Blocks after the last frame never pass the demuxer; what came out is
    // the tool's decode sample for sample.
    ASSERT_GT(got.size(), expected.size() * 9 / 10);
    // Also keeps the index into the expected samples in range in the loop below.
    ASSERT_LE(got.size(), expected.size());
    double worst = 0.0;
    for (size_t i = 0; i < got.size(); ++i)
        worst = std::max(worst, static_cast<double>(std::fabs(got[i] - expected[i])));
    EXPECT_LE(worst, 1e-6);

    // Size 100 of 1000 takes 100 and keeps 900; an empty buffer takes all.
    auto again = OpenMedia(clip);
    std::vector<float> held;
    // Drains everything frame by frame until at least 1000 samples have gone by, so the test below
    // starts in the middle of the stream.
    while (held.size() < 1000)
    {
        ASSERT_TRUE(again->DecodeNextFrameYUV(&p.y, &p.u, &p.v, nullptr));
        std::vector<float> all;
        ASSERT_TRUE(again->ReadAudioSamples(0, all));
        held.insert(held.end(), all.begin(), all.end());
    }
    // Held now in the test: decode one more frame to have a fresh batch.
    ASSERT_TRUE(again->DecodeNextFrameYUV(&p.y, &p.u, &p.v, nullptr));
    // A vector of 100 asks for at most 100 samples. The rest of the batch stays queued for the
    // next read.
    std::vector<float> probe(100);
    ASSERT_TRUE(again->ReadAudioSamples(0, probe));
    std::vector<float> remaining;
    ASSERT_TRUE(again->ReadAudioSamples(0, remaining));
    const size_t batch = probe.size() + remaining.size();
    ASSERT_GT(batch, 100u);
    EXPECT_EQ(probe.size(), 100u);
    std::vector<float> none;
    // With nothing queued the read still succeeds and gives an empty vector.
    ASSERT_TRUE(again->ReadAudioSamples(0, none));
    EXPECT_TRUE(none.empty());
    // The number of samples drained so far is also the stream position of the first probe sample,
    // so the partial read must continue from exactly there.
    const size_t from = held.size();
    for (size_t i = 0; i < 100; ++i)
        EXPECT_NEAR(probe[i], expected[from + i], 1e-6);
    // Checks every 97th sample, enough to reveal a lost or repeated stretch after the split read.
    for (size_t i = 0; i < remaining.size(); i += 97)
        EXPECT_NEAR(remaining[i], expected[from + 100 + i], 1e-6);
    // A disabled track decodes nothing.
    again->EnableAudioTrack(0, false);
    ASSERT_TRUE(again->DecodeNextFrameYUV(&p.y, &p.u, &p.v, nullptr));
    std::vector<float> off;
    // A disabled track still returns true from the read, only with no samples.
    ASSERT_TRUE(again->ReadAudioSamples(0, off));
    EXPECT_TRUE(off.empty());
}

TEST(VP8VideoMedia, SeeksLandOnTheCodedIndexFromAnyPosition)
{
    zeruz_test::TempDir dir;
    WebMOptions o;
    o.indexPattern = true;
    o.frames = 30;
    // Key frames fall on 0, 7, 14, 21 and 28, so most seeks below land between two of them and
    // need the frames before them decoded.
    o.keyInterval = 7;
    const std::string clip = MakeWebM(dir, "index.webm", o);
    auto media = OpenMedia(clip);
    ASSERT_EQ(media->GetFrameCount(), 30u);
    Planes p(64, 64, 48);
    // To the current frame: nothing moves.
    EXPECT_TRUE(media->SeekToTime(0.0, 0.0));
    VideoFrameInfo info;
    ASSERT_TRUE(media->DecodeNextFrameYUV(&p.y, &p.u, &p.v, &info));
    EXPECT_EQ(info.frameIndex, 0);
    EXPECT_EQ(IndexOf(p.y, 64), 0);
    // 30 frames at 10 per second end at exactly 3.0 seconds. The end itself is already out of
    // range, as are later and negative times.
    EXPECT_FALSE(media->SeekToTime(3.0, 0.0));
    EXPECT_FALSE(media->SeekToTime(3.5, 0.0));
    EXPECT_FALSE(media->SeekToTime(-0.5, 0.0));
    // The list mixes key frames such as 14 and 21, frames just before one such as 6, 13, 20 and
    // 27, a single step forward from 7 to 8, jumps backwards, and both ends of the clip.
    const int targets[] = {14, 2, 29, 7, 8, 6, 0, 21, 20, 13, 27, 1};
    for (int target : targets)
    {
        ASSERT_TRUE(media->SeekToFrameIndex(target)) << target;
        ASSERT_TRUE(media->DecodeNextFrameYUV(&p.y, &p.u, &p.v, &info)) << target;
        // The reported index and the brightness of the picture are checked separately, so a right
        // number on a wrong picture would be noticed.
        EXPECT_EQ(info.frameIndex, target);
        EXPECT_EQ(IndexOf(p.y, 64), target);
    }
    ASSERT_TRUE(media->Rewind());
    ASSERT_TRUE(media->DecodeNextFrameYUV(&p.y, &p.u, &p.v, &info));
    EXPECT_EQ(info.frameIndex, 0);
    EXPECT_EQ(IndexOf(p.y, 64), 0);
    // Frame 0 has just been decoded, so skipping four passes over 1 to 4 and leaves 5 as the next.
    ASSERT_TRUE(media->SkipFrames(4));
    ASSERT_TRUE(media->DecodeNextFrameYUV(&p.y, &p.u, &p.v, &info));
    EXPECT_EQ(info.frameIndex, 5);
    EXPECT_EQ(IndexOf(p.y, 64), 5);

    // A seek with its decode takes the frame landed on, so the next frame
    // decoded is the one after it; a seek past the end is refused.
    Image rgba(64, 48, kTexFormatRGBA32);
    const double fps = media->GetAttributes()->GetFrameRate();
    // The highest frame is 28, not 29, because each case decodes the following frame as well.
    const struct
    {
        bool byTime;
        int frame;
    } seeks[] = {{false, 14}, {true, 2}, {false, 28}, {true, 0}, {true, 21}};
    for (const auto& c : seeks)
    {
        // Dividing the index by the frame rate gives the start time of that frame; 21 at 10 per
        // second is 2.1 seconds.
        const bool ok = c.byTime ? media->SeekToTimeAndDecode(c.frame / fps, &rgba) : media->SeekToFrameAndDecode(c.frame, &rgba);
        ASSERT_TRUE(ok) << c.frame;
        ASSERT_TRUE(media->DecodeNextFrameYUV(&p.y, &p.u, &p.v, &info)) << c.frame;
        EXPECT_EQ(info.frameIndex, c.frame + 1);
        EXPECT_EQ(IndexOf(p.y, 64), c.frame + 1);
    }
    // 3.5 seconds and frame 40 both lie beyond the end at 3.0 seconds and the last index, 29.
    EXPECT_FALSE(media->SeekToTimeAndDecode(3.5, &rgba));
    EXPECT_FALSE(media->SeekToFrameAndDecode(40, &rgba));
}

TEST(VP8VideoMedia, ALiveFileCountsItsFramesAtTheEndAndSeeksOnlyWithCues)
{
    zeruz_test::TempDir dir;
    WebMOptions o;
    o.indexPattern = true;
    o.frames = 12;
    o.live = true;
    auto media = OpenMedia(MakeWebM(dir, "live.webm", o));
    // The header of a live file gives no duration to derive a count from, so it stays 0 until the
    // stream has been played through.
    EXPECT_EQ(media->GetFrameCount(), 0u);
    EXPECT_FALSE(media->SeekToTime(0.3, 0.0));
    Planes p(64, 64, 48);
    VideoFrameInfo info;
    int decoded = 0;
    while (media->DecodeNextFrameYUV(&p.y, &p.u, &p.v, &info))
    {
        EXPECT_EQ(IndexOf(p.y, 64), decoded);
        ++decoded;
    }
    EXPECT_EQ(decoded, 12);
    // Reaching the end sets the count, both on the media and in its attributes.
    EXPECT_EQ(media->GetFrameCount(), 12u);
    EXPECT_EQ(media->GetAttributes()->GetFrameCount(), 12u);
    // No cues in a live file: seeks still fail.
    EXPECT_FALSE(media->SeekToTime(0.3, 0.0));
}

TEST(VP8VideoMedia, ADamagedOrCutFileDecodesWhatItHoldsAndNeverReadsPastIt)
{
    zeruz_test::TempDir dir;
    const std::string bytes = IndexClipBytes(dir, 20);
    // Cut through the clusters: the frames before the cut play.
    const std::string cut = dir.Write("cut.webm", bytes.substr(0, bytes.size() * 2 / 3));
    // The open itself succeeds, because the headers and tracks lie before the cut.
    auto media = OpenMedia(cut);
    Planes p(64, 64, 48);
    int decoded = 0;
    while (media->DecodeNextFrameYUV(&p.y, &p.u, &p.v, nullptr))
        EXPECT_EQ(IndexOf(p.y, 64), decoded++);
    // The limits are loose because the share of bytes kept does not say exactly how many frames
    // survive.
    EXPECT_GT(decoded, 3);
    EXPECT_LT(decoded, 20);
    // An element claiming more than the file holds fails the load.
    std::string big = bytes;
    const size_t tracks = big.find("\x16\x54\xAE\x6B");
    ASSERT_NE(tracks, std::string::npos);
    // In EBML a first size byte of 0x01 announces eight size bytes in all. The seven 0x7F bytes
    // after it make a length far beyond the end of the file.
    big[tracks + 4] = '\x01';  // an 8-byte size follows
    for (int i = 0; i < 7; ++i)
        big[tracks + 5 + i] = '\x7f';
    LogCapture log;
    VP8VideoMedia broken;
    EXPECT_FALSE(broken.OpenPath(dir.Write("big.webm", big).c_str(), 0, 0, 'r', nullptr));
}

// A key frame carries its own size.  One that differs from the track's is
// refused before the decoder sees it, so the decoder keeps the track's
// size and the frames predicted after it still decode.
TEST(VP8VideoMedia, AKeyFrameOfAnotherSizeThanTheTracksIsRefusedUndecoded)
{
    zeruz_test::TempDir dir;
    std::string bytes = IndexClipBytes(dir, 10);
    // The second key frame (frame 5): start code, then 64 and 48 as 16-bit
    // little-endian sizes, made 4000 x 4000.
    const std::string keySize("\x9d\x01\x2a\x40\x00\x30\x00", 7);
    const size_t first = bytes.find(keySize);
    ASSERT_NE(first, std::string::npos);
    // The first match belongs to frame 0, which stays intact so that the open and the first five
    // frames work.
    const size_t second = bytes.find(keySize, first + 1);
    ASSERT_NE(second, std::string::npos);
    // Skips the three start code bytes and overwrites the two sizes; 0x0FA0, low byte first, is
    // 4000.
    bytes.replace(second + 3, 4, std::string("\xa0\x0f\xa0\x0f", 4));
    auto media = OpenMedia(dir.Write("forged.webm", bytes));
    Planes p(64, 64, 48);
    for (int i = 0; i < 5; ++i)
    {
        ASSERT_TRUE(media->DecodeNextFrameYUV(&p.y, &p.u, &p.v, nullptr)) << i;
        EXPECT_EQ(IndexOf(p.y, 64), i);
    }
    // Frame 5 is refused, but this is not the end of the stream: the next call goes on to frame 6.
    EXPECT_FALSE(media->DecodeNextFrameYUV(&p.y, &p.u, &p.v, nullptr));
    // Frame 6 predicts from the refused key frame; at the track's size it
    // still decodes.
    EXPECT_TRUE(media->DecodeNextFrameYUV(&p.y, &p.u, &p.v, nullptr));
    // The whole clip from the start is unchanged.
    ASSERT_TRUE(media->Rewind());
    ASSERT_TRUE(media->DecodeNextFrameYUV(&p.y, &p.u, &p.v, nullptr));
    EXPECT_EQ(IndexOf(p.y, 64), 0);
}

TEST(VP8VideoMedia, AByteRangeOfALargerFileOpensAsItsOwnClip)
{
    zeruz_test::TempDir dir;
    WebMOptions o;
    o.indexPattern = true;
    o.frames = 6;
    const std::string bytes = zeruz_test::ReadFile(MakeWebM(dir, "inner.webm", o));
    // The filler on both sides would break the parse if the reader started at the wrong offset or
    // ran past the given size.
    const std::string padded = dir.Write("resource", std::string(1000, 'x') + bytes + std::string(333, 'y'));
    VP8VideoMedia media;
    ASSERT_TRUE(media.OpenPath(padded.c_str(), 1000, bytes.size(), 'r', nullptr));
    Planes p(64, 64, 48);
    int decoded = 0;
    while (media.DecodeNextFrameYUV(&p.y, &p.u, &p.v, nullptr))
        EXPECT_EQ(IndexOf(p.y, 64), decoded++);
    // All six frames play and the stream then ends cleanly, although 333 more bytes follow in the
    // file.
    EXPECT_EQ(decoded, 6);
    EXPECT_TRUE(media.CloseFile());
    // After closing, the count is all ones, which sets it apart from the 0 of an open file of
    // unknown length.
    EXPECT_EQ(media.GetFrameCount(), ~uint64_t(0));
    // The scheme is matched without regard to case, and the question can be asked with no file
    // open.
    EXPECT_TRUE(media.IsNetworkSource("HTTPS://x/y.webm"));
    EXPECT_FALSE(media.IsNetworkSource("file:///x.webm"));
}
}

namespace
{
TEST(VideoMediaFactory, OnlyWebMHasAMediaAndItOpensForReadingAlone)
{
    zeruz_test::TempDir dir;
    WebMOptions o;
    o.frames = 3;
    const std::string clip = MakeWebM(dir, "clip.webm", o);
    // None of the three ways to get a media accepts these kinds, even though the clip handed to
    // the last is valid WebM.
    for (int kind : {0, 1, 3, 5, 6})
    {
        EXPECT_EQ(CreateVideoMedia(kind), nullptr) << kind;
        EXPECT_EQ(CreatePlatformVideoMedia(kind), nullptr) << kind;
        EXPECT_EQ(OpenVideoMediaForRead(clip, nullptr, kind), nullptr) << kind;
    }
    VideoClipMedia* made = CreatePlatformVideoMedia(4);
    // The cast checks the concrete class behind the interface and also fails for a null pointer.
    ASSERT_NE(dynamic_cast<VP8VideoMedia*>(made), nullptr);
    // Each media goes back through the destroy function that belongs to its creator: the platform
    // pair here, the general pair below.
    DestroyPlatformVideoMedia(made);
    VideoClipMedia* media = OpenVideoMediaForRead(clip, nullptr, 4);
    ASSERT_NE(media, nullptr);
    EXPECT_EQ(media->GetFrameCount(), 3u);
    DestroyVideoMedia(media);
    // Writing is refused even for the kind that can be read.
    EXPECT_EQ(OpenVideoMediaForWrite(dir.File("out.webm"), 4), nullptr);
    LogCapture log;
    // A failed open returns null, so the caller has nothing left to destroy.
    EXPECT_EQ(OpenVideoMediaForRead(dir.File("none.webm"), nullptr, 4), nullptr);
    // Destroying a null media must be harmless.
    DestroyVideoMedia(nullptr);
}
}
