// The player objects over clips made at test time: asynchronous loading,
// ready and failed items, a player clock that follows the application's
// (manual) clock, end notifications with and without looping, seeks and
// steps, readers and item outputs answering the frame for a time.
#include "platform/video/AVFoundation.h"
#include "tests/platform/video/VideoClips.h"

#include "platform/app/Clock.h"
#include "platform/app/Foundation.h"
#include "platform/app/RunLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

using video_test::ClipOptions;
using video_test::FrameIndexOf;

namespace
{
// Fixture that gives each test its own temporary folder, manual clock and main loop. Playback time
// moves only when a test advances m_Clock or lets the loop jump to a due task, so positions can be
// checked almost exactly. Loading runs on real threads, so tests wait for it with RunUntil before
// they touch playback. End notifications from any item collect in m_Ends in the order they arrive.
class PlayerWorld : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The clock goes in first because the loop is built on it, and the loop is made the main
        // one before the test body creates any player.
        app::SetClock(&m_Clock);
        m_Loop = std::make_unique<app::RunLoop>(m_Clock);
        app::SetMainRunLoop(m_Loop.get());
        m_EndToken = app::AddNotificationObserver(AVPlayerItemDidPlayToEndTimeNotification,
                                                  [this](const std::string&, const void* object, const app::NotificationUserInfo&) {
                                                      m_Ends.push_back(object);
                                                  });
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp. The observer captures this, so it goes before the
        // fixture does, and the main loop pointer is cleared before the loop it points to is
        // destroyed.
        app::RemoveNotificationObserver(m_EndToken);
        app::SetMainRunLoop(nullptr);
        m_Loop.reset();
        app::SetClock(nullptr);
    }
    // Runs the main loop's due tasks until the condition holds (loader
    // threads post from outside); fails after a generous bound.
    template <class F>
    bool RunUntil(F condition)
    {
        // The limit is measured in real time: the manual clock stands still while loader threads
        // work, so a limit on it would never pass.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            // RunOnce(false) does not wait. When it reports nothing run, a short real sleep gives
            // the loader threads time to post their results.
            if (!m_Loop->RunOnce(false))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Gives back an item that has not been waited for: the caller attaches a player and runs the
    // loop until the status changes. The path goes into the URL without escaping, so it should
    // hold no percent signs or other characters that need it.
    std::shared_ptr<AVPlayerItem> ReadyItem(const std::string& path)
    {
        std::shared_ptr<AVURLAsset> asset = AVURLAsset::URLAssetWithURL("file://" + path);
        EXPECT_NE(asset, nullptr);
        std::shared_ptr<AVPlayerItem> item = AVPlayerItem::playerItemWithAsset(asset);
        return item;
    }

    zeruz_test::TempDir m_Dir;
    // Starts at 100 rather than 0, so a player that confused clock time with its own position
    // would be 100 seconds off. Declared before m_Loop, which uses it and is therefore destroyed
    // first.
    app::ManualClock m_Clock{100.0};
    std::unique_ptr<app::RunLoop> m_Loop;
    int m_EndToken = 0;
    // Holds the notifying objects as bare addresses, good for comparing with item.get() but not
    // for use as objects.
    std::vector<const void*> m_Ends;
};

struct StatusRecorder : KVObserver
{
    std::vector<std::pair<std::string, int64_t>> seen;
    void observeValueForKeyPath(const std::string& key, const void*, const KVChange& change, void*) override
    {
        // A change that carries an object is noted as 1000 in place of its number, so one list can
        // hold both kinds.
        seen.emplace_back(key, change.newObject != nullptr ? 1000 : change.newValue);
    }
};

TEST_F(PlayerWorld, AssetsLoadOffTheMainThreadAndReportTheirFacts)
{
    ClipOptions o;
    o.audio = true;
    const std::string clip = video_test::MakeClip(m_Dir, "a b%.mp4", o);
    const std::string cut = video_test::WriteTruncatedCopy(m_Dir, clip, "cut.mp4", 0.5);
    struct Case
    {
        std::string url;
        AVKeyValueStatus status;
        bool playable;
    } cases[] = {
        {"file://" + m_Dir.File("a%20b%25.mp4"), AVKeyValueStatusLoaded, true},
        {clip, AVKeyValueStatusLoaded, true},
        {"file://" + cut, AVKeyValueStatusFailed, false},
        {"file://" + m_Dir.File("missing.mp4"), AVKeyValueStatusFailed, false},
        {"http://127.0.0.1:1/clip.mp4", AVKeyValueStatusFailed, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        std::shared_ptr<AVURLAsset> asset = AVURLAsset::URLAssetWithURL(c.url);
        ASSERT_NE(asset, nullptr);
        std::atomic<bool> done{false};
        std::thread::id where;
        // The callback writes to locals by reference. It stores the thread id before it sets the
        // atomic flag, so once the test has seen the flag, reading the id is properly ordered.
        asset->loadValuesAsynchronouslyForKeys({"tracks", "playable"}, [&] {
            where = std::this_thread::get_id();
            done.store(true);
        });
        ASSERT_TRUE(RunUntil([&] { return done.load(); }));
        // The callback must have run on another thread. RunUntil runs the loop's tasks on this
        // one, so a callback posted to the main loop would show up here as equal ids.
        EXPECT_NE(where, std::this_thread::get_id());
        std::string why;
        EXPECT_EQ(asset->statusOfValueForKey("tracks", &why), c.status);
        EXPECT_EQ(asset->isPlayable(), c.playable);
        if (c.status == AVKeyValueStatusFailed)
            EXPECT_FALSE(why.empty());
        else
        {
            EXPECT_EQ(asset->tracksWithMediaType(AVMediaType::Video).size(), 1u);
            EXPECT_EQ(asset->tracksWithMediaType(AVMediaType::Audio).size(), 1u);
            EXPECT_EQ(asset->tracksWithMediaType(AVMediaType::Video)[0].naturalWidth, 64);
            // A frame lasts 0.1 s, so a tolerance of 0.06 s still catches a missing or an extra
            // frame.
            EXPECT_NEAR(CMTimeGetSeconds(asset->duration()), 2.0, 0.06);
        }
    }
    // Three URLs that must yield no asset at all, instead of one that fails later: an escape that
    // is not hexadecimal, an escaped null byte, and an empty string.
    EXPECT_FALSE(AVURLAsset::URLAssetWithURL("file://" + m_Dir.File("bad%zz")));
    EXPECT_FALSE(AVURLAsset::URLAssetWithURL("file:///nul%00here"));
    EXPECT_FALSE(AVURLAsset::URLAssetWithURL(""));
}

TEST_F(PlayerWorld, ItemsBecomeReadyOrFailedAndObserversHearIt)
{
    const std::string clip = video_test::MakeClip(m_Dir, "v.mp4", ClipOptions());
    // In this clip the index comes after the picture data, so a copy cut at half its length has
    // lost it and the item cannot become ready.
    const std::string cut = video_test::WriteTruncatedCopy(m_Dir, clip, "cut.mp4", 0.5);
    for (bool good : {true, false})
    {
        SCOPED_TRACE(good ? "good" : "truncated");
        std::shared_ptr<AVPlayerItem> item = ReadyItem(good ? clip : cut);
        StatusRecorder rec;
        // The Initial option reports the current value at once. Registering before the loop runs
        // makes that first entry Unknown, and the result of loading the second.
        item->addObserver(&rec, "status", NSKeyValueObservingOptionNew | NSKeyValueObservingOptionInitial, nullptr);
        std::shared_ptr<AVPlayer> player = AVPlayer::playerWithPlayerItem(item);
        EXPECT_FALSE(item->duration().flags & kCMTimeFlags_Valid) << "no duration before ready";
        ASSERT_TRUE(RunUntil([&] { return item->status() != AVPlayerItemStatusUnknown; }));
        // Exactly two entries: the initial one and a single change. A repeated or intermediate
        // status would make a third.
        ASSERT_EQ(rec.seen.size(), 2u);
        EXPECT_EQ(rec.seen[0].second, AVPlayerItemStatusUnknown);
        EXPECT_EQ(rec.seen[1].second, good ? AVPlayerItemStatusReadyToPlay : AVPlayerItemStatusFailed);
        EXPECT_EQ(item->error().empty(), good);
        // The recorder lives on the stack of this pass, so it is taken off the item before it goes
        // out of scope. The count of zero is checked while the player still exists, so the player
        // may not leave an observer of its own on the item.
        item->removeObserver(&rec, "status");
        EXPECT_EQ(item->observerCount(), 0u);
    }
}

TEST_F(PlayerWorld, ClockSeekStepAndEnd)
{
    std::shared_ptr<AVPlayerItem> item = ReadyItem(video_test::MakeClip(m_Dir, "v.mp4", ClipOptions()));
    std::shared_ptr<AVPlayer> player = AVPlayer::playerWithPlayerItem(item);
    ASSERT_TRUE(RunUntil([&] { return item->status() == AVPlayerItemStatusReadyToPlay; }));
    EXPECT_NEAR(CMTimeGetSeconds(item->duration()), 2.0, 0.06);
    // The measured duration is kept because the end checks below compare to 1e-9, far tighter than
    // the 0.06 s allowed around the nominal 2 seconds.
    const double d = CMTimeGetSeconds(item->duration());

    EXPECT_EQ(player->currentSeconds(), 0.0);
    // This second passes before play() and must not count later: after 0.35 s of playing, the
    // position is 0.35 and not 1.35.
    m_Clock.Advance(1.0);
    EXPECT_EQ(player->currentSeconds(), 0.0) << "paused players do not move";
    player->play();
    m_Clock.Advance(0.35);
    EXPECT_NEAR(player->currentSeconds(), 0.35, 1e-9);
    player->pause();
    m_Clock.Advance(5);
    EXPECT_NEAR(player->currentSeconds(), 0.35, 1e-9);

    player->seekToTime(CMTimeMakeWithSeconds(1.23, 600));
    EXPECT_NEAR(player->currentSeconds(), 1.23, 1e-3);
    // Steps land on frame starts, not at the old offset within a frame. 1.23 s lies in frame 12,
    // so one step forward gives frame 13 at 1.3 s, and two back give frame 11 at 1.1 s.
    EXPECT_TRUE(item->stepByCount(1));
    EXPECT_NEAR(player->currentSeconds(), 1.3, 1e-3);
    EXPECT_TRUE(item->stepByCount(-2));
    EXPECT_NEAR(player->currentSeconds(), 1.1, 1e-3);
    EXPECT_EQ(player->rate(), 0.f);

    player->play();
    // Nothing but the end is due: the manual clock jumps to it.
    EXPECT_TRUE(m_Loop->RunOnce(true));
    // Playing went on from 1.1 s, so the jump covered the remaining d - 1.1 seconds. The end is
    // posted once, with the item and not the player as its object.
    ASSERT_EQ(m_Ends.size(), 1u);
    EXPECT_EQ(m_Ends[0], item.get());
    EXPECT_EQ(player->rate(), 0.f);
    EXPECT_NEAR(player->currentSeconds(), d, 1e-9);
    // After the end the player rests at the duration with rate 0, and more clock time does not
    // carry it further.
    m_Clock.Advance(1);
    EXPECT_NEAR(player->currentSeconds(), d, 1e-9);
    EXPECT_EQ(m_Loop->PendingTaskCount(), 0u) << "one end notification only";
}

TEST_F(PlayerWorld, LoopingPlayersPostEachEndAndGoOnFromZero)
{
    std::shared_ptr<AVPlayerItem> item = ReadyItem(video_test::MakeClip(m_Dir, "v.mp4", ClipOptions()));
    std::shared_ptr<AVPlayer> player = AVPlayer::playerWithPlayerItem(item);
    ASSERT_TRUE(RunUntil([&] { return item->status() == AVPlayerItemStatusReadyToPlay; }));
    const double d = CMTimeGetSeconds(item->duration());
    player->setLooping(true);
    // Both ends are measured from this one starting point, so any time lost or gained at the loop
    // would show in the second check.
    const double start = m_Clock.Now();
    player->play();
    EXPECT_TRUE(m_Loop->RunOnce(true));
    EXPECT_EQ(m_Ends.size(), 1u);
    EXPECT_NEAR(m_Clock.Now() - start, d, 1e-9);
    // The first end set the position back to zero without stopping, so half a second later the
    // player stands at 0.5 s with its rate still 1.
    m_Clock.Advance(0.5);
    EXPECT_NEAR(player->currentSeconds(), 0.5, 1e-9);
    EXPECT_EQ(player->rate(), 1.f);
    EXPECT_TRUE(m_Loop->RunOnce(true));
    EXPECT_EQ(m_Ends.size(), 2u);
    // The second jump covers only d - 0.5 seconds, because the clock had already moved half a
    // second into the second round. The total is two whole durations.
    EXPECT_NEAR(m_Clock.Now() - start, 2 * d, 1e-9);
    // Pausing also withdraws the end scheduled for the third round. A task left behind would post
    // an end for a player that is not moving.
    player->pause();
    EXPECT_EQ(m_Loop->PendingTaskCount(), 0u);
}

TEST_F(PlayerWorld, ReadersHandOutFramesInOrderWithinTheirRange)
{
    ClipOptions o;
    o.audio = true;
    std::shared_ptr<AVURLAsset> asset = AVURLAsset::URLAssetWithURL(video_test::MakeClip(m_Dir, "a.mp4", o));
    // Loads on the calling thread, so this test needs no RunUntil before it asks for tracks.
    asset->loadNow();
    std::string why;
    std::shared_ptr<AVAssetReader> reader = AVAssetReader::assetReaderWithAsset(asset, &why);
    ASSERT_NE(reader, nullptr) << why;
    const std::vector<AVAssetTrack> video = asset->tracksWithMediaType(AVMediaType::Video);
    const std::vector<AVAssetTrack> audio = asset->tracksWithMediaType(AVMediaType::Audio);
    ASSERT_EQ(video.size(), 1u);
    // Two outputs the reader must turn down before any reading starts: pixels from an audio track,
    // and a pixel format other than BGRA for the video track.
    EXPECT_FALSE(reader->canAddOutput(AVAssetReaderTrackOutput::assetReaderTrackOutputWithTrack(audio[0], kCVPixelFormatType_32BGRA)));
    EXPECT_FALSE(reader->canAddOutput(AVAssetReaderTrackOutput::assetReaderTrackOutputWithTrack(video[0], FourCC("420v"))));
    auto output = AVAssetReaderTrackOutput::assetReaderTrackOutputWithTrack(video[0], kCVPixelFormatType_32BGRA);
    // The second value is a duration, not an end time. From 0.7 s for 0.5 s covers frames 7 to 11;
    // frame 12 starts at 1.2 s, where the range ends, and is left out.
    reader->setTimeRange(CMTimeMakeWithSeconds(0.7, 600), CMTimeMakeWithSeconds(0.5, 600));
    ASSERT_TRUE(reader->canAddOutput(output));
    reader->addOutput(output);
    ASSERT_TRUE(reader->startReading()) << reader->error();
    EXPECT_EQ(reader->status(), AVAssetReaderStatusReading);
    std::vector<int> frames;
    // Each sample comes with a reference that the caller releases. A null ends the loop, and the
    // status afterwards tells a completed read from a failed one.
    while (CMSampleBufferRef s = output->copyNextSampleBuffer())
    {
        frames.push_back(FrameIndexOf(s->imageBuffer()));
        CFRelease(s);
    }
    EXPECT_EQ(frames, (std::vector<int>{7, 8, 9, 10, 11}));
    EXPECT_EQ(reader->status(), AVAssetReaderStatusCompleted);
    EXPECT_EQ(output->copyNextSampleBuffer(), nullptr);

    // Loading a missing file gives an asset object all the same; it is the reader that cannot be
    // made from it.
    std::shared_ptr<AVURLAsset> missing = AVURLAsset::URLAssetWithURL(m_Dir.File("missing.mp4"));
    missing->loadNow();
    EXPECT_EQ(AVAssetReader::assetReaderWithAsset(missing, &why), nullptr);
}

TEST_F(PlayerWorld, ItemOutputAnswersTheFrameForThePlayersTime)
{
    std::shared_ptr<AVPlayerItem> item = ReadyItem(video_test::MakeClip(m_Dir, "v.mp4", ClipOptions()));
    auto output = AVPlayerItemVideoOutput::make();
    item->addOutput(output);
    std::shared_ptr<AVPlayer> player = AVPlayer::playerWithPlayerItem(item);
    ASSERT_TRUE(RunUntil([&] { return item->status() == AVPlayerItemStatusReadyToPlay; }));
    player->play();
    // Advances, not positions: the item times are 0, 0.04, 0.35, 0.35 and 1.25 s, which show
    // frames 0, 0, 3, 3 and 12. The second and fourth passes stay on the frame already taken.
    const double steps[] = {0.0, 0.04, 0.31, 0.0, 0.9};
    int lastIndex = -1;
    for (double dt : steps)
    {
        m_Clock.Advance(dt);
        const CMTime t = item->currentTime();
        SCOPED_TRACE(CMTimeGetSeconds(t));
        // The small addition keeps a product such as 2.9999999999 from being cut down to the frame
        // before.
        const int expected = static_cast<int>(CMTimeGetSeconds(t) * 10 + 1e-9);
        EXPECT_EQ(output->hasNewPixelBufferForItemTime(t), expected != lastIndex);
        CMTime shown;
        // Copying marks the frame as taken, which is why the question asked again below gets no.
        // The copy itself must still give an image when the frame is not new.
        CVPixelBufferRef image = output->copyPixelBufferForItemTime(t, &shown);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(FrameIndexOf(image), expected);
        EXPECT_NEAR(CMTimeGetSeconds(shown), expected * 0.1, 1e-4);
        EXPECT_FALSE(output->hasNewPixelBufferForItemTime(t)) << "nothing new at the same time";
        lastIndex = expected;
        CFRelease(image);
    }
}

TEST_F(PlayerWorld, AMovieThatBreaksOffWhilePlayingPostsOneFailure)
{
    ClipOptions o;
    o.faststart = true;  // the index survives the cut: the item is ready
    const std::string cut = video_test::WriteTruncatedCopy(m_Dir, video_test::MakeClip(m_Dir, "v.mp4", o), "cut.mp4", 0.6);
    std::vector<std::string> failures;
    // The handler writes to a local vector by reference, so it is removed by its token before the
    // test ends. A notification without an error text is kept as an empty string, which the last
    // check rejects.
    const int token = app::AddNotificationObserver(AVPlayerItemFailedToPlayToEndTimeNotification,
                                                   [&](const std::string&, const void*, const app::NotificationUserInfo& info) {
                                                       failures.push_back(info.count("error") ? info.at("error") : "");
                                                   });
    std::shared_ptr<AVPlayerItem> item = ReadyItem(cut);
    auto output = AVPlayerItemVideoOutput::make();
    item->addOutput(output);
    std::shared_ptr<AVPlayer> player = AVPlayer::playerWithPlayerItem(item);
    ASSERT_TRUE(RunUntil([&] { return item->status() == AVPlayerItemStatusReadyToPlay; }));
    player->play();
    int shown = 0;
    // Twenty steps of 0.1 s go over the whole nominal clip, so the loop keeps asking for frames
    // well after the data has run out.
    for (int i = 0; i < 20; ++i)
    {
        CVPixelBufferRef image = output->copyPixelBufferForItemTime(item->currentTime(), nullptr);
        if (image != nullptr)
        {
            EXPECT_EQ(FrameIndexOf(image), i);
            ++shown;
        }
        CFRelease(image);
        m_Clock.Advance(0.1);
    }
    app::RemoveNotificationObserver(token);
    EXPECT_GT(shown, 0);
    EXPECT_LT(shown, 20);
    EXPECT_TRUE(output->failed());
    // The output is asked again after the break, yet the failure may be posted only once.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_FALSE(failures[0].empty());
}
}

namespace
{
// What a test tap saw: the samples it pulled (then silenced), its format,
// the calls without a time range, and whether it was finalized.
struct TapRecord
{
    // Filled from the first buffer alone, which is the whole signal for the mono tracks used here.
    std::vector<float> samples;
    uint32_t channels = 0;
    double rate = 0;
    int rangeless = 0;
    bool finalized = false;
};

// Puts the client pointer into the tap's storage, where the other callbacks find their TapRecord
// again. The record must therefore outlive the tap.
void RecordInit(MTAudioProcessingTapRef, void* info, void** storage) { *storage = info; }
void RecordFinalize(MTAudioProcessingTapRef tap) { static_cast<TapRecord*>(MTAudioProcessingTapGetStorage(tap))->finalized = true; }
void RecordPrepare(MTAudioProcessingTapRef tap, long, const AudioStreamBasicDescription* format)
{
    TapRecord* r = static_cast<TapRecord*>(MTAudioProcessingTapGetStorage(tap));
    r->channels = format->mChannelsPerFrame;
    r->rate = format->mSampleRate;
}
// Pulls the source audio, records it, then reports zero frames and empties the buffers so that
// nothing goes on to the output. Zero frames are set first, so a failed pull also leaves silence.
void RecordProcess(MTAudioProcessingTapRef tap, long frames, MTAudioProcessingTapFlags, AudioBufferList* buffers, long* framesOut,
                   MTAudioProcessingTapFlags* flagsOut)
{
    TapRecord* r = static_cast<TapRecord*>(MTAudioProcessingTapGetStorage(tap));
    CMTimeRange range;
    long got = 0;
    *framesOut = 0;
    ASSERT_EQ(MTAudioProcessingTapGetSourceAudio(tap, frames, buffers, flagsOut, &range, &got), noErr);
    if ((range.duration.flags & kCMTimeFlags_Valid) == 0)
        ++r->rangeless;
    const float* in = static_cast<const float*>(buffers->mBuffers[0].mData);
    // Adds one float per frame, which is right for a single channel only. The copy has to come
    // before the buffer sizes are set to zero.
    r->samples.insert(r->samples.end(), in, in + got);
    for (uint32_t k = 0; k < buffers->mNumberBuffers; ++k)
        buffers->mBuffers[k].mDataByteSize = 0;
}

// Compares the first count samples of a with those of b that start at from. It does not check
// lengths, so both vectors must reach that far; the callers assert the sizes beforehand.
float MaxDifference(const std::vector<float>& a, const std::vector<float>& b, size_t from, size_t count)
{
    float worst = 0;
    for (size_t i = 0; i < count; ++i)
        worst = std::max(worst, std::fabs(a[i] - b[from + i]));
    return worst;
}
}  // namespace

// Two tracks (440 Hz and 660 Hz, 48 kHz mono): the first through a tap,
// which gets ffmpeg's own decode of it and silences it; the second straight
// to the direct output at the mix's volume.  Audio keeps to the player's
// time on the manual clock; a seek reaches the tap as a call without a time
// range; a disabled track plays nothing; the tap is finalized with its
// last reference.
TEST_F(PlayerWorld, AudioTracksGoThroughTheirTapOrToTheDirectOutput)
{
    const std::string clip = m_Dir.File("two.mp4");
    const std::string make = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i 'color=c=black:s=64x48:r=10:d=2,format=yuv420p' "
                             "-f lavfi -i 'sine=frequency=440:sample_rate=48000:duration=2' -f lavfi -i 'sine=frequency=660:sample_rate=48000:duration=2' "
                             "-map 0:v -map 1:a -map 2:a -c:v mpeg4 -c:a aac '" + clip + "'";
    ASSERT_EQ(std::system(make.c_str()), 0);
    const std::vector<float> first = video_test::DecodeAudioWithTool(m_Dir, clip, 0), second = video_test::DecodeAudioWithTool(m_Dir, clip, 1);
    // Two seconds at 48 kHz are about 96000 samples. The lower bound of 90000 leaves room for
    // codec padding and still covers the 48000 samples compared below.
    ASSERT_GE(first.size(), 90000u);
    ASSERT_GE(second.size(), 90000u);

    // The captured output is reached through free functions and not through the player, so it is
    // emptied before this test counts anything.
    AVDirectAudioOutputClear();
    std::shared_ptr<AVPlayerItem> item = ReadyItem(clip);
    std::shared_ptr<AVPlayer> player = AVPlayer::playerWithPlayerItem(item);
    ASSERT_TRUE(RunUntil([&] { return item->status() == AVPlayerItemStatusReadyToPlay; }));
    const std::vector<AVAssetTrack> tracks = item->asset()->tracksWithMediaType(AVMediaType::Audio);
    ASSERT_EQ(tracks.size(), 2u);

    TapRecord record;
    MTAudioProcessingTapCallbacks callbacks;
    callbacks.clientInfo = &record;
    callbacks.init = &RecordInit;
    callbacks.finalize = &RecordFinalize;
    callbacks.prepare = &RecordPrepare;
    callbacks.process = &RecordProcess;
    MTAudioProcessingTapRef tap = nullptr;
    ASSERT_EQ(MTAudioProcessingTapCreate(nullptr, &callbacks, kMTAudioProcessingTapCreationFlag_PostEffects, &tap), noErr);
    auto mix = std::make_shared<AVAudioMix>();
    AVAudioMixInputParameters tapped, direct;
    tapped.trackID = tracks[0].trackID;
    tapped.setAudioTapProcessor(tap);
    direct.trackID = tracks[1].trackID;
    direct.volume = 0.5f;
    mix->inputParameters = {tapped, direct};
    item->setAudioMix(mix);
    // Gives up the reference from the create call. The tap lives on through the parameter objects,
    // as the later check that it is not yet finalized shows.
    CFRelease(tap);

    player->play();
    m_Clock.Advance(1.0);
    // The returned time is not used: the call makes the player catch up with the clock, and only
    // then have the tap and the direct output received their second of audio.
    player->currentTime();
    EXPECT_EQ(record.channels, 1u);
    EXPECT_EQ(record.rate, 48000.0);
    ASSERT_NEAR(static_cast<double>(record.samples.size()), 48000.0, 1.0);
    EXPECT_LT(MaxDifference(record.samples, first, 0, record.samples.size()), 1e-6f);
    EXPECT_EQ(record.rangeless, 0);
    EXPECT_TRUE(AVDirectAudioOutputTake(tracks[0].trackID).samples.empty()) << "the tapped track is silent on the platform output";
    AVDirectAudioCapture played = AVDirectAudioOutputTake(tracks[1].trackID);
    EXPECT_EQ(played.channels, 1);
    EXPECT_EQ(played.sampleRate, 48000);
    ASSERT_NEAR(static_cast<double>(played.samples.size()), 48000.0, 1.0);
    // The expected signal is the tool's decode of the second track at half level, to match the
    // volume of 0.5 set in the mix.
    std::vector<float> half(second.begin(), second.begin() + static_cast<std::ptrdiff_t>(played.samples.size()));
    for (float& v : half)
        v *= 0.5f;
    EXPECT_LT(MaxDifference(played.samples, half, 0, played.samples.size()), 1e-6f);

    // Back to 0.5 s: the tap hears of the jump, then goes on from there.
    player->seekToTime(CMTimeMakeWithSeconds(0.5, 90000));
    // Emptied after the seek and before the clock moves, so the count holds only what follows the
    // jump: 0.25 s at 48 kHz is 12000 samples.
    record.samples.clear();
    m_Clock.Advance(0.25);
    player->currentTime();
    EXPECT_EQ(record.rangeless, 1);
    EXPECT_NEAR(static_cast<double>(record.samples.size()), 12000.0, 1.0);

    // A disabled track plays nothing more.
    AVDirectAudioOutputClear();
    // The output was cleared just before, because it still held the quarter second played after
    // the seek. Whatever turns up now would come from the disabled track.
    item->setTrackEnabled(tracks[1].trackID, false);
    m_Clock.Advance(0.25);
    player->currentTime();
    EXPECT_TRUE(AVDirectAudioOutputTake(tracks[1].trackID).samples.empty());

    EXPECT_FALSE(record.finalized);
    // The tap is held by the item's mix, by this test's mix and by the local parameters, and the
    // player may still be using it. Each lets go in turn, and the tap must be finalized although
    // the item itself is still alive.
    item->setAudioMix(nullptr);
    mix.reset();
    tapped.setAudioTapProcessor(nullptr);
    player.reset();
    EXPECT_TRUE(record.finalized);
}
