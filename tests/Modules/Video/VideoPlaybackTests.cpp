// The playback base over a test back end: presentation clocks, media
// attributes, dropped frames, seeks, drift correction and audio track
// outputs; and the software YUV conversion against its formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "Modules/Audio/Public/AudioSampleProvider.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Video/Public/MediaAttributes.h"
#include "Modules/Video/Public/VideoPlaybackFactory.h"
#include "Modules/Video/Public/VideoPlayer.h"
#include "Modules/Video/Public/VideoYUVConversion.h"
#include "Runtime/Graphics/Image.h"
#include "tests/Modules/Audio/AudioTestSupport.h"
#include "tests/support/video/TestVideoPlayback.h"

namespace
{
// A presentation clock whose media time and rate the test sets.
struct PlainClock : VideoPresentationClock
{
    // ChangeRate receives both rates as arguments, so these tests write only the media time, and
    // the rate member stays at 1.
    double media = 0.0, rate = 1.0;
    double GetMediaTime() const override { return media; }
    double GetRate() const override { return rate; }
};

// The playback reports drops through a plain function and an untyped pointer; the pointer carries
// the recorder back to OnDropped, which appends one entry per report.
struct DropRecorder
{
    std::vector<int64_t> drops;
    static void OnDropped(void* self, int64_t n) { static_cast<DropRecorder*>(self)->drops.push_back(n); }
};
}  // namespace

TEST(VideoPresentationClock, StartPauseRateAndFreshClock)
{
    VideoReferenceClock source;
    PlainClock clock;
    // With no source clock attached there is no time to report, and -1 marks that.
    EXPECT_EQ(clock.GetTimeAt(0.0), -1.0);
    clock.SetSourceClock(&source);
    source.seconds = 10;
    clock.Start();
    source.seconds = 12;
    clock.Pause();
    source.seconds = 15;
    // Two seconds were played between 10 and 12, so starting again at 15 sets the base to 15 - 2 =
    // 13. The three paused seconds drop out, and the time at rate 1 is 15 - 13 = 2.
    clock.Start();
    EXPECT_EQ(clock.GetStartTime(), 13.0);
    EXPECT_EQ(clock.GetTimeAt(1.0), 2.0);

    // Rate 1 to 0 at presentation time 4, then 0 to 2 at now 20.
    PlainClock rated;
    VideoReferenceClock s2;
    rated.SetSourceClock(&s2);
    rated.Start();
    // The source began at 0, so the presentation time is 4 here. Going to rate 0 has to store that
    // value, because a rate of 0 can no longer derive it from elapsed time.
    s2.seconds = 4;
    rated.ChangeRate(1.0, 0.0);
    EXPECT_EQ(rated.GetFrozenTime(), 4.0);
    s2.seconds = 20;
    // Leaving the freeze picks a base that reproduces the frozen 4 at the new rate: 20 - 4 / 2 =
    // 18. One second later the time is (21 - 18) * 2 = 6. The frozen time returns to -1, its mark
    // for "not frozen".
    rated.ChangeRate(0.0, 2.0);
    EXPECT_EQ(rated.GetStartTime(), 18.0);
    EXPECT_EQ(rated.GetFrozenTime(), -1.0);
    s2.seconds = 21;
    EXPECT_EQ(rated.GetTimeAt(2.0), 6.0);

    // A reference clock that is paused does not advance.
    VideoReferenceClock paused;
    paused.state = VideoReferenceClock::kPaused;
    paused.Advance(3.0);
    EXPECT_EQ(paused.seconds, 0.0);
    paused.Start();
    paused.Advance(3.0);
    EXPECT_EQ(paused.seconds, 3.0);
}

TEST(VideoPresentationClock, DriftFoldsAcrossTheLoopPointAndWaitsForSeeks)
{
    // Drift is expected minus actual, so a positive value means the media lags. When looping over
    // a length of 10, 9.9 - 0.1 = 9.8 folds to -0.2, and 0.1 - 9.9 = -9.8 folds to 0.2. The
    // difference of 1.0 is short enough to stay as it is.
    struct Case { bool loop; double expected, actual, drift; } cases[] = {
        {true, 9.9, 0.1, -0.2}, {true, 0.1, 9.9, 0.2}, {true, 5.0, 4.0, 1.0}, {false, 5.0, 4.5, 0.5}};
    for (const Case& c : cases)
    {
        VideoReferenceClock source;
        PlainClock clock;
        clock.SetSourceClock(&source);
        clock.Start();
        // The clock started with the source at 0 and runs at rate 1, so the source's seconds are
        // directly the expected presentation time.
        source.seconds = c.expected;
        clock.media = c.actual;
        double drift = 0;
        ASSERT_TRUE(clock.ComputeDrift(c.loop, drift, 10.0));
        EXPECT_NEAR(drift, c.drift, 1e-9) << c.expected << " " << c.actual;
    }
    VideoReferenceClock source;
    PlainClock clock;
    double drift = 0;
    EXPECT_FALSE(clock.ComputeDrift(false, drift, 10.0)); // no time source
    clock.SetSourceClock(&source);
    // Between BeginSeek and EndSeek the media time is in transition, so ComputeDrift answers false
    // and no drift is measured against it.
    clock.BeginSeek();
    EXPECT_FALSE(clock.ComputeDrift(false, drift, 10.0));
    source.seconds = 3.0;
    clock.EndSeek(1.0); // stopped clock: base is now
    // Landing on media time 1 with the source at 3 gives a base of 3 - 1 = 2, although Start was
    // never called on this clock.
    EXPECT_EQ(clock.GetStartTime(), 2.0);
    EXPECT_TRUE(clock.ComputeDrift(false, drift, 10.0));
    // The hold blocks drift on its own, even with a source attached and the seek finished. Drift
    // correction relies on this while its own seek is pending.
    clock.SetSyncHold(true);
    EXPECT_FALSE(clock.ComputeDrift(false, drift, 10.0));
}

TEST(MediaAttributes, CropSizeTracksCloneAndKinds)
{
    VP8MediaAttributes a;
    int x, y, w, h;
    // A crop that was never set reads as -1 in all four values, which tells it apart from a real
    // rectangle at the origin.
    a.GetCrop(x, y, w, h);
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{-1, -1, -1, -1}));
    a.SetCrop(1, 2, 3, 4);
    // Setting the size replaces the crop made just before with the full frame, so a caller that
    // wants its own crop must set it after the size.
    a.SetSize(640, 360);
    a.GetCrop(x, y, w, h);
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{0, 0, 640, 360}));
    // The count fixes the valid track indices, here 0 and 1. Setters past them do nothing, and
    // getters past them answer an empty string or 0 instead of failing.
    a.SetAudioTrackCount(2);
    a.SetAudioTrackChannelCount(1, 6);
    a.SetAudioTrackLanguage(1, "fr");
    a.SetAudioTrackSampleRate(5, 44100); // past the end: ignored
    EXPECT_EQ(a.GetAudioTrackLanguage(7), "");
    EXPECT_EQ(a.GetAudioTrackSampleRate(5), 0u);
    a.SetFrameRate(29.97f);
    // This count does not fit in 32 bits, so a setter, getter or clone that narrowed it would show
    // up below.
    a.SetFrameCount(1234567890123ull);
    a.SetSplitAlpha(0);
    // The clone is a separate allocation under the given memory label; the caller owns it and
    // frees it with the same label.
    MediaAttributes* copy = a.Clone(kMemVideo);
    EXPECT_EQ(copy->GetMediaKind(), 4);
    EXPECT_EQ(copy->GetAudioTrackChannelCount(1), 6);
    EXPECT_EQ(copy->GetAudioTrackLanguage(1), "fr");
    EXPECT_EQ(copy->GetFrameRate(), 29.97f);
    EXPECT_EQ(copy->GetFrameCount(), 1234567890123ull);
    EXPECT_EQ(copy->GetSplitAlpha(), 0);
    // Neither extra value is set by this test, so 1 and 2 are what the attributes start with, and
    // the clone has to carry them over too.
    EXPECT_EQ(copy->GetExtraValue1(), 1);
    EXPECT_EQ(copy->GetExtraValue2(), 2);
    ZERUZ_DELETE(copy, kMemVideo);
    EXPECT_EQ(SimpleMediaAttributes().GetMediaKind(), 6);
}

TEST(VideoPlayback, DroppedFramesLoopsAndSeeks)
{
    // Skipped frames are next - last - 1, so 10 to 13 loses 11 and 12. When the index wraps, the
    // frame count is added: 98 to 1 of 100 gives 1 - 98 - 1 + 100 = 2, the frames 99 and 0.
    // Neighbouring frames lose none.
    struct Case { uint64_t count; int64_t last, next, dropped; } cases[] = {{300, 10, 13, 2}, {100, 98, 1, 2}, {100, 4, 5, 0}};
    for (const Case& c : cases)
    {
        TestVideoPlayback p;
        DropRecorder rec;
        p.SetFrameDroppedCallback(&DropRecorder::OnDropped, &rec);
        p.frameCount = c.count;
        p.Play();
        p.nextFrame = c.last;
        ASSERT_TRUE(p.UpdateFrame(nullptr)); // the first frame is a discontinuity
        p.nextFrame = c.next;
        int64_t index = -1;
        ASSERT_TRUE(p.UpdateFrame(nullptr, &index));
        EXPECT_EQ(index, c.next);
        EXPECT_EQ(p.GetLastFrameIndex(), c.next);
        // With nothing dropped the callback must not run at all; a report of 0 would leave an
        // entry and fail the comparison.
        EXPECT_EQ(rec.drops, c.dropped ? std::vector<int64_t>{c.dropped} : std::vector<int64_t>{}) << c.last << " -> " << c.next;
    }

    TestVideoPlayback p;
    DropRecorder rec;
    p.SetFrameDroppedCallback(&DropRecorder::OnDropped, &rec);
    p.Play();
    p.nextFrame = 10;
    p.UpdateFrame(nullptr);
    int seekDone = 0;
    // The seek stays pending until CompleteSeek is called, which lets the test fetch a frame in
    // between. The callback counts its calls, so a second completion would be noticed.
    p.Seek(5.0, [](void* n) { ++*static_cast<int*>(n); }, &seekDone);
    // While the seek is in flight the last index stays.
    p.nextFrame = 150;
    EXPECT_TRUE(p.UpdateFrame(nullptr));
    EXPECT_EQ(p.GetLastFrameIndex(), 10);
    ASSERT_TRUE(p.CompleteSeek());
    EXPECT_EQ(seekDone, 1);
    EXPECT_FALSE(p.clock.IsSeeking());
    EXPECT_TRUE(p.UpdateFrame(nullptr)); // the jump after the seek is no drop
    EXPECT_EQ(p.GetLastFrameIndex(), 150);
    EXPECT_TRUE(rec.drops.empty());
    // Counting resumes from the first frame after the seek: 150 to 152 skips only 151.
    p.nextFrame = 152;
    p.UpdateFrame(nullptr);
    EXPECT_EQ(rec.drops, std::vector<int64_t>{1});
    // A failed fetch changes nothing.
    p.fetchSucceeds = false;
    p.nextFrame = 200;
    // The requested index 200 would count as a jump of 47 frames from 152. Since the fetch fails,
    // the last index has to stay where it was, or the next good frame would be measured from a
    // frame that was never shown.
    EXPECT_FALSE(p.UpdateFrame(nullptr));
    EXPECT_EQ(p.GetLastFrameIndex(), 152);
}

TEST(VideoPlayback, DriftCorrectionGainAndClamp)
{
    VideoReferenceClock source;
    TestVideoPlayback p;
    std::vector<double> resyncs;
    // The second callback receives the time each correction seeks to, so an outside time source
    // can follow the playback.
    p.SetSourceClock(&source, [](void* v, double t) { static_cast<std::vector<double>*>(v)->push_back(t); }, &resyncs);
    p.Play();
    // The source stood at 0 when play began, so the presentation time is now 5.
    source.seconds = 5.0;
    // Lagging by a second: clamped to 20 frames, half of it added.
    p.mediaTime = 4.0;
    p.Update();
    ASSERT_EQ(p.pendingSeeks.size(), 1u);
    EXPECT_NEAR(p.pendingSeeks[0].time, 5.0 + (20.0 / 30.0) * 0.5, 1e-6);
    // A lagging correction multiplies the gain by 1.5 after using it: this seek still used 0.5,
    // and the next one starts from 0.75. Repeated lag therefore aims further ahead each time.
    EXPECT_DOUBLE_EQ(p.GetDriftGain(), 0.75);
    // The hold keeps ComputeDrift from answering while the correcting seek runs. Without it the
    // next update would see the same lag and queue a second seek.
    EXPECT_TRUE(p.clock.GetSyncHold());
    p.Update(); // held until the seek ends
    EXPECT_EQ(p.pendingSeeks.size(), 1u);
    ASSERT_TRUE(p.CompleteSeek());
    EXPECT_FALSE(p.clock.GetSyncHold());
    ASSERT_EQ(resyncs.size(), 1u);
    // The resync callback gets the seek's target, not the media time of 4 from which the
    // correction started.
    EXPECT_NEAR(resyncs[0], 5.0 + (20.0 / 30.0) * 0.5, 1e-6);
    // Still lagging: the gain grows again.
    p.mediaTime = 4.0;
    p.Update();
    ASSERT_TRUE(p.CompleteSeek());
    EXPECT_DOUBLE_EQ(p.GetDriftGain(), 1.125);
    // Four frames behind is within five: only the gain is reset.
    p.mediaTime = 5.0 - 4.0 / 30.0;
    p.Update();
    EXPECT_TRUE(p.pendingSeeks.empty());
    EXPECT_DOUBLE_EQ(p.GetDriftGain(), 0.5);
    // Ahead by a second: the target is the presentation time plus a third.
    p.mediaTime = 6.0;
    p.Update();
    ASSERT_EQ(p.pendingSeeks.size(), 1u);
    EXPECT_NEAR(p.pendingSeeks[0].time, 5.0 + (20.0 / 30.0) * 0.5, 1e-6);
    // Correcting a playback that runs ahead leaves the gain alone; in this test it grew only when
    // the media lagged.
    EXPECT_DOUBLE_EQ(p.GetDriftGain(), 0.5);
    p.CompleteSeek();
    // Paused, or at speed 0, nothing is corrected.
    p.Pause();
    // The media is now about 5 s behind the source, far outside the tolerance, so the empty seek
    // list can only come from the pause.
    p.mediaTime = 0.0;
    p.Update();
    EXPECT_TRUE(p.pendingSeeks.empty());
}

TEST(VideoPlayback, AudioTrackOutputs)
{
    AudioManagerFixture fixture;
    AudioLogCapture log;
    {
        TestVideoPlayback p;
        // The arguments are the track, whether it is enabled, whether its samples go only to the
        // API, and an optional AudioSource target.
        p.SetAudioTrackConfig(0, true, true, nullptr);
        p.SetAudioTrackConfig(1, true, true, nullptr);
        p.SetAudioTrackConfig(2, true, true, nullptr);
        EXPECT_EQ(p.GetAudioTrackOutputs().size(), 3u);
        // Disabling a track removes its entry instead of keeping a disabled one, so the list
        // shrinks from three to two. Queries for a track without an entry answer false or 0.
        p.SetAudioTrackConfig(1, false, false, nullptr);
        EXPECT_EQ(p.GetAudioTrackOutputs().size(), 2u);
        EXPECT_FALSE(p.IsAudioTrackEnabled(1));
        EXPECT_TRUE(p.IsAudioTrackEnabled(0));
        EXPECT_FALSE(p.IsAudioTrackEnabled(7));
        EXPECT_FALSE(p.HasAudioTrackTarget(7));
        EXPECT_EQ(p.GetAudioSampleProviderId(7), 0u);
        // No channels: success without a provider.
        EXPECT_TRUE(p.CreateAudioTrackOutput(0, 0, 48000));
        EXPECT_EQ(p.GetAudioTrackOutputs()[0].provider, nullptr);
        // A disabled track makes nothing.
        EXPECT_FALSE(p.CreateAudioTrackOutput(1, 2, 48000));
        // API only: a provider, no channel.
        EXPECT_TRUE(p.CreateAudioTrackOutput(0, 2, 48000));
        EXPECT_NE(p.GetAudioSampleProviderId(0), 0u);
        EXPECT_EQ(p.GetAudioTrackOutputs()[0].channel, nullptr);
        EXPECT_TRUE(p.HasAudioTrackTarget(0));
        // Releasing the outputs drops the provider as well, so the track's id is back to 0.
        p.ReleaseAudioOutputs();
        EXPECT_EQ(p.GetAudioSampleProviderId(0), 0u);
    }
    {
        // Direct output: a channel of its own, its volume from the mute.
        TestVideoPlayback p;
        // With channels known for the track, SetAudioTrackConfig builds the output at once; no
        // call to CreateAudioTrackOutput is needed.
        p.trackChannels = {2};
        p.SetAudioTrackConfig(0, true, false, nullptr);
        // This reference is used only until the track is configured again below. After that the
        // entry is read afresh, since the new output may not live in the same place.
        const VideoAudioTrackOutput& out = p.GetAudioTrackOutputs()[0];
        ASSERT_NE(out.channel, nullptr);
        EXPECT_TRUE(out.outputReady);
        const uint32_t id = p.GetAudioSampleProviderId(0);
        ASSERT_NE(id, 0u);
        // Acquire takes a reference that must be given back. Keeping it would hold the old
        // provider alive and spoil the later check that its id no longer resolves.
        AudioSampleProvider* provider = AudioSampleProvider::Acquire(id);
        ASSERT_NE(provider, nullptr);
        provider->Release();
        p.SetDirectAudioMute(0, true);
        p.Update();
        EXPECT_TRUE(out.outputReady);
        // Configured again, the track gets a new output and the old one is gone
        // with its channel (the channel held the old provider alive).
        p.SetAudioTrackConfig(0, true, false, nullptr);
        const uint32_t again = p.GetAudioSampleProviderId(0);
        EXPECT_NE(again, 0u);
        EXPECT_NE(again, id);
        EXPECT_EQ(AudioSampleProvider::Acquire(id), nullptr);
        EXPECT_NE(p.GetAudioTrackOutputs()[0].channel, nullptr);
    }
    {
        // An AudioSource that is an asset.
        AudioSource* asset = static_cast<AudioSource*>(Object::Produce(TypeOf<AudioSource>(), TypeOf<AudioSource>(), 0, kMemBaseObject, kCreateObjectDefault));
        Object::SetPersistent(asset, true);
        TestVideoPlayback p;
        p.trackChannels = {1};
        p.SetAudioTrackConfig(0, true, false, asset);
        EXPECT_TRUE(log.Contains("Invalid AudioSource for VideoPlayback. Use an instance of an AudioSource in the scene."));
        EXPECT_FALSE(p.GetAudioTrackOutputs()[0].outputReady);
        EXPECT_EQ(p.GetAudioTrackOutputs()[0].channel, nullptr);
        // The playback outlives the source in this scope, so its outputs are released before the
        // source is destroyed. The persistent mark is taken off first as well.
        p.ReleaseAudioOutputs();
        Object::SetPersistent(asset, false);
        DestroySingleObject(asset);
    }
}

TEST(VideoPlaybackFactory, ClassifiesPathsAndUrls)
{
    // The extension decides, whatever its case, and a URL's query is left out: "video.webm?v=1" is
    // read as .webm. Without a known extension an http URL gives 0 but a local path or file URL
    // gives 6. The dot in "dir.old/file" belongs to the folder.
    struct Case { const char* path; int kind; } cases[] = {
        {"movies/movie.MP4", 0}, {"clip.ogv", 3}, {"https://example.invalid/v/video.webm?v=1", 4}, {"http://example.invalid/v/stream", 0},
        {"/data/clip.avi", 6}, {"file:///data/clip.avi", 6}, {"dir.old/file", 6}, {"a.resource", 4}, {"x.Mov", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyMediaSource(c.path), c.kind) << c.path;
}

namespace
{
// The conversion's formulas, written out for one pixel.
uint8_t Clamp(int v) { return static_cast<uint8_t>(std::min(255, std::max(0, v))); }
// Fixed-point arithmetic in 64ths, with black level 16 and chroma centre 128 folded into each
// constant: 14240 = 74 * 16 + 102 * 128. For y 235 and neutral chroma, red is (17390 + 13056 -
// 14240) >> 6 = 253. Results can leave 0 to 255 on either side, so the clamp comes after the
// shift.
void Reference(int y, int u, int v, uint8_t out[3])
{
    out[0] = Clamp((74 * y + 102 * v - 14240) >> 6);
    out[1] = Clamp((74 * y - 25 * u - 52 * v + 8672) >> 6);
    out[2] = Clamp((74 * y + 127 * u - 17440) >> 6);
}
}  // namespace

TEST(VideoYUVConversion, PartsColoursAndOddWidths)
{
    struct Case { uint8_t y, u, v, r, g, b; } cases[] = {
        {16, 128, 128, 0, 0, 0}, {235, 128, 128, 253, 253, 253}, {255, 128, 128, 255, 255, 255}, {81, 90, 240, 253, 0, 0}};
    // Both converters share a signature and must give the same pixels, so each case runs through
    // both.
    for (auto convert : {&ConvertYUV420ToRGBA, &ConvertYUV420ToRGBAScalar})
        for (const Case& c : cases)
        {
            // 3 x 2: the last column is converted alone.
            std::vector<uint8_t> y(3 * 2, c.y), u(2, c.u), v(2, c.v), out(3 * 2 * 4, 7);
            // Two chroma samples cover three columns and one chroma row covers both luma rows. The
            // output starts filled with 7, so a pixel that was skipped would be seen. No alpha
            // source is set, hence the expected alpha of 255.
            VideoYUVPlanes planes;
            planes.y = y.data(), planes.u = u.data(), planes.v = v.data();
            planes.yStride = 3, planes.uStride = 2, planes.vStride = 2;
            ImageReference image(3, 2, 12, kTexFormatRGBA32, out.data());
            convert(planes, image);
            for (int i = 0; i < 6; ++i)
            {
                EXPECT_EQ(out[i * 4 + 0], c.r);
                EXPECT_EQ(out[i * 4 + 1], c.g);
                EXPECT_EQ(out[i * 4 + 2], c.b);
                EXPECT_EQ(out[i * 4 + 3], 255);
            }
        }
}

TEST(VideoYUVConversion, VectorKernelMatchesScalarTwinAndAlphaSources)
{
    // A fixed seed gives the same bytes on each run, so a mismatch can be reproduced.
    std::mt19937 random(20261219);
    // Odd widths leave pixels over after the vector loop, and 1 x 1 leaves nothing else. The split
    // cases cover both alpha sources: the right half of a double-width luma plane, and a plane of
    // its own.
    struct Case { int width, height; bool split, plane; } cases[] = {{37, 9, false, false}, {64, 4, true, false}, {33, 5, true, true}, {1, 1, false, false}};
    for (const Case& c : cases)
    {
        const int lumaWidth = c.split && !c.plane ? c.width * 2 : c.width;
        // Chroma is halved and rounded up, so 37 x 9 needs 19 x 5 samples; rounding down would
        // leave the last column and row without any.
        const int chromaWidth = (c.width + 1) / 2, chromaHeight = (c.height + 1) / 2;
        std::vector<uint8_t> y(lumaWidth * c.height), u(chromaWidth * chromaHeight), v(u.size()), a(c.width * c.height);
        for (auto* plane : {&y, &u, &v, &a})
            for (uint8_t& b : *plane)
                b = static_cast<uint8_t>(random());
        VideoYUVPlanes planes;
        planes.y = y.data(), planes.u = u.data(), planes.v = v.data(), planes.alpha = a.data();
        planes.yStride = lumaWidth, planes.uStride = chromaWidth, planes.vStride = chromaWidth, planes.alphaStride = c.width;
        planes.splitAlpha = c.split, planes.hasAlphaPlane = c.plane;
        // Eight spare bytes per row make the stride differ from the pixel width: 37 pixels take
        // 148 bytes in a 156-byte row. A converter that ignored the stride would put the second
        // row in the wrong place.
        const int rowBytes = c.width * 4 + 8;
        std::vector<uint8_t> vec(rowBytes * c.height, 0), scalar(rowBytes * c.height, 0);
        // Each converter gets its own copy of the plane description, so a change one made to it
        // could not reach the other.
        VideoYUVPlanes p1 = planes, p2 = planes;
        ConvertYUV420ToRGBA(p1, ImageReference(c.width, c.height, rowBytes, kTexFormatRGBA32, vec.data()));
        ConvertYUV420ToRGBAScalar(p2, ImageReference(c.width, c.height, rowBytes, kTexFormatRGBA32, scalar.data()));
        EXPECT_EQ(vec, scalar) << c.width << "x" << c.height;
        for (int r = 0; r < c.height; ++r)
            for (int x = 0; x < c.width; ++x)
            {
                uint8_t rgb[3];
                // Each chroma sample serves a 2 x 2 block without interpolation: at width 37,
                // pixel (5, 3) uses column 2 of chroma row 1, which is index 1 * 19 + 2 = 21.
                Reference(y[r * lumaWidth + x], u[(r / 2) * chromaWidth + x / 2], v[(r / 2) * chromaWidth + x / 2], rgb);
                const uint8_t* px = &vec[r * rowBytes + x * 4];
                ASSERT_EQ(px[0], rgb[0]);
                ASSERT_EQ(px[1], rgb[1]);
                ASSERT_EQ(px[2], rgb[2]);
                // In the side-by-side layout alpha lies one picture width to the right in the same
                // luma row: at width 64, pixel 5 takes column 69. The byte is used as it is,
                // without the luma scaling.
                const uint8_t alpha = !c.split ? 255 : (c.plane ? a[r * c.width + x] : y[r * lumaWidth + x + c.width]);
                ASSERT_EQ(px[3], alpha) << x << "," << r;
            }
        // Row padding is never written.
        EXPECT_EQ(vec[c.width * 4], 0);
    }
}

TEST(VideoPlayerRendering, FramePlacementByAspectMode)
{
    // A 640 x 360 frame on an 800 x 600 target, no eye shift: the rectangles
    // worked out from each mode's rule.
    struct Case { int mode; float vw; VideoFrameRect r; } cases[] = {
        {0, 640, {0.1f, 0.2f, 0.8f, 0.6f}},                                        // own size, centred
        {1, 640, {(400.0f - 1600.0f / 3.0f) / 800.0f, 0.0f, 4.0f / 3.0f, 1.0f}},   // full height: 1066.67 wide
        {2, 640, {0.0f, 0.125f, 1.0f, 0.75f}},                                     // full width: 450 high
        {3, 640, {0.0f, 0.125f, 1.0f, 0.75f}},                                     // 16:9 is wider than 4:3: as 2
        {4, 640, {(400.0f - 1600.0f / 3.0f) / 800.0f, 0.0f, 4.0f / 3.0f, 1.0f}},   // cropped: as 1
        {5, 640, {0.0f, 0.0f, 1.0f, 1.0f}},                                        // stretched
        {2, 1280, {0.0f, 0.3125f, 1.0f, 0.375f}},                                  // pixel aspect 2:1 widens the frame
        {3, 300, {(400.0f - 250.0f) / 800.0f, 0.0f, 500.0f / 800.0f, 1.0f}},       // narrower than the target: as 1
    };
    for (const Case& c : cases)
    {
        // Rectangles are fractions of the target: in mode 0, 640 / 800 = 0.8 leaves 0.1 on either
        // side. A negative x, about -0.167 in modes 1 and 4 at 640, means the frame runs over both
        // edges. The width passed in already includes the pixel aspect.
        const VideoFrameRect r = ComputeVideoFrameRect(c.mode, 800, 600, c.vw, 360, 0.0f);
        EXPECT_NEAR(r.x, c.r.x, 1e-5) << c.mode << " " << c.vw;
        EXPECT_NEAR(r.y, c.r.y, 1e-5) << c.mode << " " << c.vw;
        EXPECT_NEAR(r.width, c.r.width, 1e-5) << c.mode << " " << c.vw;
        EXPECT_NEAR(r.height, c.r.height, 1e-5) << c.mode << " " << c.vw;
    }
    // An eye shift of 0.1 widens the full-width modes by 1.1 and moves the
    // centred ones by half the shift.
    const VideoFrameRect shifted = ComputeVideoFrameRect(5, 800, 600, 640, 360, -0.1f);
    EXPECT_NEAR(shifted.x, -0.1f, 1e-6);
    EXPECT_NEAR(shifted.width, 1.1f, 1e-6);
    // Centred at 0.1, the frame moves by half of the 0.1 shift, to 0.15.
    EXPECT_NEAR(ComputeVideoFrameRect(0, 800, 600, 640, 360, 0.1f).x, 0.15f, 1e-6);
}

TEST(VideoPlayerRendering, CubeLayoutsByAspect)
{
    // Wide and tall strips take over exactly midway: 3.6666667 lies between 4/3 and 6, and
    // 0.45833331 between 3/4 and 1/6. A square picture uses the 4 x 3 layout, although 1 is
    // numerically nearer to 3/4. Only the 3 x 4 layout has a turned cell here, for face 5.
    struct Case { float r; int face; VideoCubeCell cell; } cases[] = {
        {4.0f / 3.0f, 0, {4, 3, 2, 1, false}}, {4.0f / 3.0f, 3, {4, 3, 1, 0, false}}, {4.0f / 3.0f, 5, {4, 3, 3, 1, false}},
        {6.0f, 2, {6, 1, 2, 0, false}}, {3.6666667f, 5, {6, 1, 5, 0, false}},
        {0.75f, 0, {3, 4, 2, 2, false}}, {0.75f, 2, {3, 4, 1, 3, false}}, {0.75f, 5, {3, 4, 1, 0, true}},
        {1.0f / 6.0f, 0, {1, 6, 0, 5, false}}, {0.45833331f, 5, {1, 6, 0, 0, false}}, {1.0f, 4, {4, 3, 1, 1, false}},
    };
    for (const Case& c : cases)
    {
        const VideoCubeCell cell = GetVideoCubeCell(c.r, c.face);
        // Comparing the fields as one list lets a failure print the whole cell at once.
        EXPECT_EQ((std::vector<int>{cell.columns, cell.rows, cell.column, cell.row, cell.turned}),
                  (std::vector<int>{c.cell.columns, c.cell.rows, c.cell.column, c.cell.row, c.cell.turned}))
            << c.r << " face " << c.face;
    }
}

namespace
{
struct SteppedSource : VideoSourceClock
{
    // Starting away from 0 exposes a clock that reports the source's absolute time instead of the
    // time elapsed since its start.
    double now = 100.0;
    double GetCurrentTime() const override { return now; }
};

// The clip playback's way of changing the rate: store it, then tell the clock.
void SetClipRate(VideoClipPresentationClock& clock, double rate)
{
    // The old rate has to be read before SetRate overwrites it, because ChangeRate needs both to
    // keep the media time from jumping.
    const double old = clock.GetRate();
    clock.SetRate(rate);
    clock.ChangeRate(old, rate);
}
}  // namespace

TEST(VideoClipPresentationClock, PausesRatesAndSeeksKeepMediaTimeContinuous)
{
    {
        SCOPED_TRACE("2 s played, 5 s paused, resumed: continues from 2 s");
        SteppedSource source;
        VideoClipPresentationClock clock;
        clock.AttachSourceClock(&source);
        EXPECT_TRUE(clock.IsSelfTimed());
        clock.Start();
        EXPECT_DOUBLE_EQ(clock.GetMediaTime(), 0.0);
        source.now += 2.0;
        EXPECT_DOUBLE_EQ(clock.GetMediaTime(), 2.0);
        clock.Pause();
        source.now += 5.0;
        EXPECT_DOUBLE_EQ(clock.GetMediaTime(), 2.0);
        clock.Start();
        EXPECT_DOUBLE_EQ(clock.GetMediaTime(), 2.0);
        source.now += 0.5;
        EXPECT_DOUBLE_EQ(clock.GetMediaTime(), 2.5);
        clock.Stop();
        EXPECT_DOUBLE_EQ(clock.GetMediaTime(), 0.0);
    }
    {
        SCOPED_TRACE("paused from stopped, never started, stays at 0");
        SteppedSource source;
        VideoClipPresentationClock clock;
        clock.AttachSourceClock(&source);
        clock.Pause();
        source.now += 3.0;
        EXPECT_DOUBLE_EQ(clock.GetMediaTime(), 0.0);
        // The clock had played nothing before the pause, so the three seconds spent paused must
        // not be counted when it starts.
        clock.Start();
        source.now += 1.0;
        EXPECT_DOUBLE_EQ(clock.GetMediaTime(), 1.0);
    }
    {
        SCOPED_TRACE("rate 1 to 2 at 10 s keeps 10 s, then runs twice as fast; to 0 freezes");
        SteppedSource source;
        VideoClipPresentationClock clock;
        clock.AttachSourceClock(&source);
        clock.Start();
        source.now += 10.0;
        SetClipRate(clock, 2.0);
        // The ten seconds already played must not be rescaled to 20 by the new rate; only time
        // after the change counts double, giving 10 + 1 * 2 = 12.
        EXPECT_DOUBLE_EQ(clock.GetMediaTime(), 10.0);
        source.now += 1.0;
        EXPECT_DOUBLE_EQ(clock.GetMediaTime(), 12.0);
        SetClipRate(clock, 0.0);
        source.now += 4.0;
        EXPECT_DOUBLE_EQ(clock.GetMediaTime(), 12.0);
        // Traces in one scope add up, so a failure from here on prints this message together with
        // the earlier one.
        SCOPED_TRACE("a seek at rate 0 moves only the frozen time; a rate continues from it");
        clock.BeginSeek();
        clock.EndSeek(7.0);
        EXPECT_DOUBLE_EQ(clock.GetMediaTime(), 7.0);
        source.now += 1.0;
        EXPECT_DOUBLE_EQ(clock.GetMediaTime(), 7.0);
        SetClipRate(clock, 0.5);
        EXPECT_DOUBLE_EQ(clock.GetMediaTime(), 7.0);
        source.now += 2.0;
        // Two source seconds at rate 0.5 add 1 to the frozen 7.
        EXPECT_DOUBLE_EQ(clock.GetMediaTime(), 8.0);
    }
    {
        SCOPED_TRACE("a seek while paused lands there and resumes from it");
        SteppedSource source;
        VideoClipPresentationClock clock;
        clock.AttachSourceClock(&source);
        clock.Start();
        source.now += 1.0;
        clock.Pause();
        clock.BeginSeek();
        clock.EndSeek(30.0);
        EXPECT_DOUBLE_EQ(clock.GetMediaTime(), 30.0);
        source.now += 9.0;
        // The nine seconds since the paused seek are left out: playback continues from 30, and a
        // quarter second later reads 30.25.
        clock.Start();
        source.now += 0.25;
        EXPECT_DOUBLE_EQ(clock.GetMediaTime(), 30.25);
        SCOPED_TRACE("rate 0 to 3 while paused keeps the frozen time");
        clock.Pause();
        SetClipRate(clock, 0.0);
        // The clock is both paused and frozen here, and leaving rate 0 must not start it. It moves
        // only after Start, by 1 * 3, to 33.25.
        SetClipRate(clock, 3.0);
        EXPECT_DOUBLE_EQ(clock.GetMediaTime(), 30.25);
        clock.Start();
        source.now += 1.0;
        EXPECT_DOUBLE_EQ(clock.GetMediaTime(), 33.25);
    }
    {
        SCOPED_TRACE("moving to another source keeps the media time");
        SteppedSource a, b;
        b.now = 5000.0;
        VideoClipPresentationClock clock;
        clock.AttachSourceClock(&a);
        clock.Start();
        a.now += 4.0;
        // The sources read 104 and 5000, so keeping the old base of 100 would make the media time
        // jump to 4900. Attaching has to rebase on the new source to stay at 4.
        clock.AttachSourceClock(&b);
        EXPECT_DOUBLE_EQ(clock.GetMediaTime(), 4.0);
        b.now += 1.0;
        EXPECT_DOUBLE_EQ(clock.GetMediaTime(), 5.0);
    }
    {
        SCOPED_TRACE("without a source every time is 0 and the hooks do nothing");
        VideoClipPresentationClock clock;
        clock.AttachSourceClock(nullptr);
        clock.Start();
        clock.EndSeek(5.0);
        SetClipRate(clock, 0.0);
        SetClipRate(clock, 2.0);
        clock.Pause();
        EXPECT_DOUBLE_EQ(clock.GetMediaTime(), 0.0);
        EXPECT_DOUBLE_EQ(clock.TimeAt(0.0), 0.0);
    }
    {
        SCOPED_TRACE("a fresh clock runs on the realtime source");
        VideoClipPresentationClock clock;
        // The address is compared, so the default must be the shared realtime clock itself and not
        // another one that behaves alike.
        EXPECT_EQ(clock.GetSource(), &GetRealtimeSourceClock());
        EXPECT_DOUBLE_EQ(clock.GetRate(), 1.0);
    }
}
