// Demuxing and decoding of clips made by the ffmpeg tool: track facts,
// frames in order with their times, seeks that land on the frame shown at
// the time, frames for a given time, byte ranges, and malformed or
// referencing files refused without reading anything else.
#include "platform/video/MediaFile.h"
#include "tests/platform/video/VideoClips.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace video;
using video_test::ClipOptions;
using video_test::FrameIndexOf;

namespace
{
// Takes over the one reference that comes with a sample and releases it at the end of the scope,
// also when an assertion leaves the test early. For a null sample, index() gives -2 and seconds()
// gives -1, so a missing frame fails a comparison instead of being read through.
struct Released
{
    CMSampleBufferRef s;
    explicit Released(CMSampleBufferRef sample) : s(sample) {}
    ~Released() { CFRelease(s); }
    int index() const { return s ? FrameIndexOf(s->imageBuffer()) : -2; }
    double seconds() const { return s ? CMTimeGetSeconds(s->presentationTime()) : -1; }
};

// Opens a whole file as a movie. The reason for a refusal goes to the caller's string if one is
// given; a source that does not open fails the test here.
std::unique_ptr<MediaFile> OpenPath(const std::string& path, std::string* error = nullptr)
{
    std::string why;
    std::shared_ptr<ByteSource> src = OpenFileSource(path, &why);
    EXPECT_NE(src, nullptr) << why;
    return MediaFile::Open(src, error != nullptr ? error : &why);
}

TEST(MediaFileTest, TrackFactsOfClipsWithAndWithoutAudio)
{
    zeruz_test::TempDir dir;
    for (bool audio : {false, true})
    {
        SCOPED_TRACE(audio ? "with audio" : "video only");
        ClipOptions o;
        o.audio = audio;
        std::unique_ptr<MediaFile> file = OpenPath(video_test::MakeClip(dir, audio ? "a.mp4" : "v.mp4", o));
        ASSERT_NE(file, nullptr);
        const MediaInfo& info = file->Info();
        // Frames last 0.1 s, so the tolerance is too small to hide a lost one.
        EXPECT_NEAR(info.duration, 2.0, 0.06);
        EXPECT_EQ(info.videoTrackCount(), 1);
        EXPECT_EQ(info.audioTrackCount(), audio ? 1 : 0);
        const TrackInfo* v = info.firstVideoTrack();
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->width, 64);
        EXPECT_EQ(v->height, 48);
        EXPECT_NEAR(v->frameRate, 10.0, 1e-6);
        EXPECT_TRUE(v->decodable);
        EXPECT_EQ(v->codec, "mpeg4");
        if (audio)
        {
            // With one video and one audio track, the audio is whichever the video is not: entry 1
            // if the video has track ID 1, otherwise entry 0.
            const TrackInfo& a = info.tracks[v->trackID == 1 ? 1 : 0];
            EXPECT_EQ(a.kind, TrackKind::Audio);
            EXPECT_EQ(a.sampleRate, 22050);
            EXPECT_EQ(a.channels, 1);
        }
    }
}

TEST(MediaFileTest, FramesComeInOrderWithTheirTimesThenTheEnd)
{
    zeruz_test::TempDir dir;
    ClipOptions o;
    o.audio = true;
    std::unique_ptr<MediaFile> file = OpenPath(video_test::MakeClip(dir, "a.mp4", o));
    ASSERT_NE(file, nullptr);
    for (int i = 0; i < o.frames; ++i)
    {
        Released f(file->NextVideoFrame());
        ASSERT_NE(f.s, nullptr) << "frame " << i << ": " << file->Error();
        EXPECT_EQ(f.index(), i);
        EXPECT_NEAR(f.seconds(), i * 0.1, 1e-4);
        EXPECT_NEAR(CMTimeGetSeconds(f.s->duration()), 0.1, 1e-4);
        EXPECT_EQ(f.s->imageBuffer()->width(), 64u);
        EXPECT_EQ(f.s->imageBuffer()->pixelFormat(), kCVPixelFormatType_32BGRA);
        // The fourth byte of a BGRA pixel is its alpha.
        EXPECT_EQ(f.s->imageBuffer()->baseAddress()[3], 255);  // opaque
    }
    // A null frame alone does not tell a finished movie from a broken one, so AtEnd and Failed are
    // checked as well.
    Released end(file->NextVideoFrame());
    EXPECT_EQ(end.s, nullptr);
    EXPECT_TRUE(file->AtEnd());
    EXPECT_FALSE(file->Failed()) << file->Error();
}

TEST(MediaFileTest, SeeksLandOnTheFrameShownAtTheTime)
{
    zeruz_test::TempDir dir;
    ClipOptions o;  // key frames every 5: most targets need decoding forward
    std::unique_ptr<MediaFile> file = OpenPath(video_test::MakeClip(dir, "v.mp4", o));
    ASSERT_NE(file, nullptr);
    struct Case
    {
        double t;
        // The targets jump forward and back on purpose. 1.49 s lies in frame 14, reached from the
        // key frame at 10 by decoding four more; 1.5 s is exactly the start of key frame 15. A
        // time before zero counts as the start.
        int frame;
    } cases[] = {{1.55, 15}, {0.0, 0}, {0.7, 7}, {0.05, 0}, {1.49, 14}, {1.5, 15}, {1.99, 19}, {0.3, 3}, {-1.0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.t);
        ASSERT_TRUE(file->SeekVideo(c.t)) << file->Error();
        Released f(file->NextVideoFrame());
        EXPECT_EQ(f.index(), c.frame);
        // The frame after the target must follow directly, which shows that the seek left the
        // decoder in order. Frame 19 is the last and has no follower.
        if (c.frame + 1 < o.frames)
        {
            Released next(file->NextVideoFrame());
            EXPECT_EQ(next.index(), c.frame + 1);
        }
    }
    // Past the end nothing is shown.
    ASSERT_TRUE(file->SeekVideo(5.0));
    Released none(file->NextVideoFrame());
    EXPECT_EQ(none.s, nullptr);
    EXPECT_FALSE(file->Failed());
}

TEST(MediaFileTest, FrameAtTimeFollowsTimeForwardAndBack)
{
    zeruz_test::TempDir dir;
    std::unique_ptr<MediaFile> file = OpenPath(video_test::MakeClip(dir, "v.mp4", ClipOptions()));
    ASSERT_NE(file, nullptr);
    // 0.15 comes twice in a row to test the repeated answer, and the drops from 1.21 to 0.3 and
    // from 1.99 to 0.0 force a move backwards.
    const double times[] = {0.0, 0.01, 0.15, 0.15, 0.42, 1.21, 0.3, 1.99, 0.0, 1.0};
    CMSampleBufferRef previous = nullptr;
    double previousTime = -1;
    for (double t : times)
    {
        SCOPED_TRACE(t);
        Released f(file->VideoFrameAt(t));
        ASSERT_NE(f.s, nullptr) << file->Error();
        // The small addition keeps a product that lands just under a whole number from being
        // rounded down to the frame before.
        EXPECT_EQ(f.index(), static_cast<int>(std::floor(t * 10 + 1e-9)));
        if (t == previousTime)
        {
            EXPECT_EQ(f.s, previous) << "the same time answers the same frame";
        }
        CFRelease(previous);
        // Keeps a reference of its own, since f releases the sample at the end of this pass. While
        // it is held, no new sample can get the same address, so equal pointers on the next pass
        // really mean the same frame.
        previous = static_cast<CMSampleBufferRef>(const_cast<void*>(CFRetain(f.s)));
        previousTime = t;
    }
    CFRelease(previous);
    Released past(file->VideoFrameAt(2.5));
    EXPECT_EQ(past.s, nullptr);
}

// Converted frames' buffers are reused once released: a frame the caller
// still holds keeps every byte it had when handed out, whichever way later
// frames are asked for.
TEST(MediaFileTest, HeldFramesKeepTheirPicturesWhileLaterFramesConvert)
{
    zeruz_test::TempDir dir;
    ClipOptions o;
    const std::string clip = video_test::MakeClip(dir, "v.mp4", o);
    std::unique_ptr<MediaFile> file = OpenPath(clip);
    ASSERT_NE(file, nullptr);
    // Pairs a frame still held with a copy of its bytes made on receipt, to be compared once later
    // frames have been converted.
    struct Held
    {
        CMSampleBufferRef s;
        int index;
        std::vector<uint8_t> bytes;
    };
    std::vector<Held> held;
    // Takes over the sample's reference: either it moves into held or it is released at once. In
    // the first loop, i % 4 < 2 holds frames 0, 1, 4, 5, 8 and 9 and frees the others, so freed
    // buffers can be reused beside held ones.
    auto keep = [&held](CMSampleBufferRef s, int index, bool hold) {
        ASSERT_NE(s, nullptr);
        const CVPixelBuffer* image = s->imageBuffer();
        EXPECT_EQ(FrameIndexOf(image), index);
        if (hold)
            held.push_back({s, index, std::vector<uint8_t>(image->baseAddress(), image->baseAddress() + image->dataSize())});
        else
            CFRelease(s);
    };
    // In order, holding frames in runs longer than one and releasing the rest.
    for (int i = 0; i < 12; ++i)
        keep(file->NextVideoFrame(), i, i % 4 < 2);
    EXPECT_FALSE(file->Failed()) << file->Error();
    // By time on a file of its own, forward past key frames and back,
    // holding some of the shown ones.
    file = OpenPath(clip);
    ASSERT_NE(file, nullptr);
    // Each time lies in the middle of a frame, so rounding down needs no correction: 0.35 gives
    // 3.5 and so frame 3. The frames held are 3, 5, 13 and 1.
    const struct
    {
        double t;
        bool hold;
    } times[] = {{0.35, true}, {0.45, false}, {0.55, true}, {1.25, false}, {1.35, true}, {0.05, false}, {0.15, true}, {1.95, false}};
    for (const auto& c : times)
        keep(file->VideoFrameAt(c.t), static_cast<int>(std::floor(c.t * 10)), c.hold);
    EXPECT_FALSE(file->Failed()) << file->Error();
    // The file goes first, so the held frames must keep their pictures without it.
    file.reset();
    for (Held& h : held)
    {
        SCOPED_TRACE(h.index);
        const CVPixelBuffer* image = h.s->imageBuffer();
        ASSERT_EQ(image->dataSize(), h.bytes.size());
        EXPECT_EQ(0, std::memcmp(image->baseAddress(), h.bytes.data(), h.bytes.size()));
        EXPECT_EQ(FrameIndexOf(image), h.index);
        CFRelease(h.s);
    }
}

TEST(MediaFileTest, ByteRangeInsideALargerFile)
{
    zeruz_test::TempDir dir;
    const std::string clip = zeruz_test::ReadFile(video_test::MakeClip(dir, "v.mp4", ClipOptions()));
    ASSERT_FALSE(clip.empty());
    // The filler in front is no movie data, so a reader that ignored the offset would find no
    // header at the start. The clip begins at byte 1000.
    const std::string before(1000, 'x'), after(333, 'y');
    const std::string pack = dir.Write("pack.bin", before + clip + after);
    std::string why;
    std::shared_ptr<ByteSource> src = OpenFileRangeSource(pack, 1000, static_cast<int64_t>(clip.size()), &why);
    ASSERT_NE(src, nullptr) << why;
    EXPECT_FALSE(src->IsWholeFile());
    std::unique_ptr<MediaFile> file = MediaFile::Open(src, &why);
    ASSERT_NE(file, nullptr) << why;
    // Frame 12 lies well inside the clip, so positions used on the way to it must count from the
    // start of the range and not of the pack.
    Released f(file->VideoFrameAt(1.25));
    EXPECT_EQ(f.index(), 12);

    const int64_t size = static_cast<int64_t>(before.size() + clip.size() + after.size());
    struct Bad
    {
        // Negative values, ranges that run one byte past the end, and a pair whose sum does not
        // fit in 64 bits. The range at size - 10 with length 11 has a valid start and still ends
        // one byte too far.
        int64_t offset, length;
    } bad[] = {{-1, 10}, {0, size + 1}, {size, 1}, {10, -5}, {size - 10, 11}, {INT64_MAX, INT64_MAX}};
    for (const Bad& b : bad)
    {
        // Emptied each time, so a reason left over from the case before cannot satisfy the check.
        why.clear();
        EXPECT_EQ(OpenFileRangeSource(pack, b.offset, b.length, &why), nullptr) << b.offset << " +" << b.length;
        EXPECT_FALSE(why.empty());
    }
    EXPECT_EQ(OpenFileSource(dir.File("missing.mp4"), &why), nullptr);
    EXPECT_EQ(OpenFileSource(dir.Path(), &why), nullptr) << "a folder is not a movie";
}

TEST(MediaFileTest, MalformedMoviesAreRefusedWithAReason)
{
    zeruz_test::TempDir dir;
    const std::string clip = video_test::MakeClip(dir, "v.mp4", ClipOptions());
    const std::string bytes = zeruz_test::ReadFile(clip);
    // The bytes are computed from their position and not drawn at random, so a failure repeats
    // with the same input.
    std::string noise;
    for (size_t i = 0; i < 4096; ++i)
        noise.push_back(static_cast<char>((i * 2654435761u) >> 13));
    const struct
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"noise", noise},
        {"first half (index lost)", bytes.substr(0, bytes.size() / 2)},
        {"header only", bytes.substr(0, 40)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string why;
        std::unique_ptr<MediaFile> file = MediaFile::Open(MakeMemorySource(std::vector<uint8_t>(c.bytes.begin(), c.bytes.end())), &why);
        EXPECT_EQ(file, nullptr);
        EXPECT_FALSE(why.empty());
    }
}

TEST(MediaFileTest, PicturesLargerThanTheLimitAreRefused)
{
    zeruz_test::TempDir dir;
    std::string why;
    auto src = OpenFileSource(video_test::MakeClip(dir, "v.mp4", ClipOptions()), &why);
    ASSERT_NE(src, nullptr) << why;
    // One pixel below the 3072 of a 64 x 48 picture. Opening still works, and the refusal comes
    // with the first frame, with the size named in the error.
    std::unique_ptr<MediaFile> file = MediaFile::Open(src, &why, 64 * 48 - 1);
    ASSERT_NE(file, nullptr) << "the track facts still read";
    EXPECT_EQ(file->NextVideoFrame(), nullptr);
    EXPECT_TRUE(file->Failed());
    EXPECT_NE(file->Error().find("64 x 48"), std::string::npos) << file->Error();
    // A limit equal to the picture size is allowed. The second movie uses the same source while
    // the first is still open.
    std::unique_ptr<MediaFile> exact = MediaFile::Open(src, &why, 64 * 48);
    Released f(exact->NextVideoFrame());
    EXPECT_EQ(f.index(), 0) << exact->Error();
}

TEST(MediaFileTest, CutDataAfterAKeptIndexFailsAfterTheWholeFrames)
{
    zeruz_test::TempDir dir;
    ClipOptions o;
    o.faststart = true;
    const std::string clip = video_test::MakeClip(dir, "v.mp4", o);
    const std::string cut = video_test::WriteTruncatedCopy(dir, clip, "cut.mp4", 0.6);
    std::unique_ptr<MediaFile> file = OpenPath(cut);
    ASSERT_NE(file, nullptr) << "the index is at the front";
    int frames = 0;
    // The frames before the cut must be whole and in order; the loop ends at the first one that
    // cannot be given.
    while (CMSampleBufferRef s = file->NextVideoFrame())
    {
        EXPECT_EQ(FrameIndexOf(s->imageBuffer()), frames);
        CFRelease(s);
        ++frames;
    }
    EXPECT_LT(frames, o.frames);
    EXPECT_GT(frames, 0);
    // Both hold after a cut: no more frames will come, and the reason is an error. A caller that
    // looks only at AtEnd would take this for a normal end.
    EXPECT_TRUE(file->AtEnd());
    EXPECT_TRUE(file->Failed()) << "a cut movie is a failure, not an early end";
}

TEST(MediaFileTest, PlaylistsThatNameOtherFilesOpenNothing)
{
    zeruz_test::TempDir dir;
    const std::string clip = video_test::MakeClip(dir, "v.mp4", ClipOptions());
    // The clip named here exists and can be played, so a demuxer that followed the reference would
    // show frames. A name that leads nowhere would prove nothing.
    const std::string playlists[] = {
        "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\n" + clip + "\n#EXT-X-ENDLIST\n",
        "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\nfile://" + clip + "\n#EXT-X-ENDLIST\n",
        "ffconcat version 1.0\nfile '" + clip + "'\n",
    };
    for (const std::string& text : playlists)
    {
        SCOPED_TRACE(text);
        std::string why;
        std::unique_ptr<MediaFile> file = MediaFile::Open(MakeMemorySource(std::vector<uint8_t>(text.begin(), text.end())), &why);
        // Refusing the text outright is the expected good answer and ends this case.
        if (file == nullptr)
            continue;
        // Opened as something: it must not show the other file's frames.
        CMSampleBufferRef s = file->NextVideoFrame();
        EXPECT_EQ(s, nullptr);
        CFRelease(s);
    }
}
}
