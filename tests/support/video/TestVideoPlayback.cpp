/*
 * Implements a playback that does nothing by itself: calls are recorded in public members, and the
 * test moves time, seeks and frames along. A test installs the backend, queues heap-allocated
 * playbacks, and each create call hands out the oldest one with the caller's callbacks stored in
 * it. Release deletes the playback, so the test's pointer is dead from then on. The queue and the
 * release count are global and are not reset between tests.
 */
#include "tests/support/video/TestVideoPlayback.h"

#include <deque>

#include "Modules/Video/Public/VideoPlaybackFactory.h"

double TestPresentationClock::GetMediaTime() const { return m_Owner.mediaTime; }
double TestPresentationClock::GetRate() const { return m_Owner.rate; }

TestVideoPlayback::TestVideoPlayback() = default;

TestVideoPlayback::~TestVideoPlayback()
{
    ReleaseAudioOutputs();
    if (destroyed != nullptr)
        *destroyed = true;
}

void TestVideoPlayback::SetDirectAudioVolume(uint16_t track, float volume)
{
    // Setting track 2 on an empty list makes three entries; tracks 0 and 1 get 1.0, the value the
    // getter reports for missing tracks.
    if (volumes.size() <= track)
        volumes.resize(track + 1u, 1.0f);
    volumes[track] = volume;
}

void TestVideoPlayback::SetDirectAudioMute(uint16_t track, bool mute)
{
    if (mutes.size() <= track)
        mutes.resize(track + 1u, false);
    mutes[track] = mute;
}

void TestVideoPlayback::PlayImpl()
{
    playing = true;
    calls.push_back("PlayImpl");
}

void TestVideoPlayback::SeekImpl(double time, SeekCompletedCallback done, void* userData)
{
    pendingSeeks.push_back(PendingSeek{time, -1, done, userData});
    calls.push_back("SeekImpl");
}

void TestVideoPlayback::SeekToFrameImpl(int64_t frame, SeekCompletedCallback done, void* userData)
{
    // Frame 45 at 30 frames per second becomes 1.5 s; a frame rate of zero gives 0 instead of a
    // division by zero.
    pendingSeeks.push_back(PendingSeek{frameRate > 0.0f ? static_cast<double>(frame) / frameRate : 0.0, frame, done, userData});
    calls.push_back("SeekToFrameImpl");
}

bool TestVideoPlayback::CompleteSeek()
{
    if (pendingSeeks.empty())
        return false;
    // Copied and removed before the callback runs, so the callback can start another seek, which
    // appends to this same vector. It also sees the new media time already set.
    const PendingSeek seek = pendingSeeks.front();
    pendingSeeks.erase(pendingSeeks.begin());
    mediaTime = seek.time;
    if (seek.done != nullptr)
        seek.done(seek.userData);
    return true;
}

bool TestVideoPlayback::FetchFrame(RenderTexture* target, int64_t& frameIndex)
{
    if (!fetchSucceeds)
        return false;
    // nextFrame is not advanced here, so repeated fetches return the same index until the test
    // changes it.
    frameIndex = nextFrame;
    fetchTargets.push_back(target);
    if (painter && target != nullptr)
        painter(target, frameIndex);
    return true;
}

void TestVideoPlayback::ApplyAudioTrackConfig(uint16_t track)
{
    calls.push_back("ApplyAudioTrackConfig");
    if (track < trackChannels.size())
        CreateAudioTrackOutput(track, trackChannels[track], sampleRate);
}

namespace
{
std::deque<TestVideoPlayback*> g_Queue;
int g_Released = 0;

VideoPlayback* Next(const VideoPlaybackCallbacks& callbacks)
{
    if (g_Queue.empty())
        return nullptr;
    TestVideoPlayback* p = g_Queue.front();
    g_Queue.pop_front();
    p->callbacks = callbacks;
    return p;
}

VideoPlayback* CreateForClip(const VideoClipSourceDesc&, const VideoPlaybackCallbacks& callbacks) { return Next(callbacks); }
VideoPlayback* CreateForUrl(const std::string&, int, bool, const VideoPlaybackCallbacks& callbacks) { return Next(callbacks); }
void Release(VideoPlayback* playback)
{
    ++g_Released;
    delete playback;
}
}  // namespace

void QueueTestVideoPlayback(TestVideoPlayback* playback) { g_Queue.push_back(playback); }

void InstallTestVideoPlaybackFactory()
{
    // Static because the backend is handed over by address and must outlive this call.
    static VideoPlaybackBackend backend;
    backend.createForClip = &CreateForClip;
    backend.createForUrl = &CreateForUrl;
    backend.release = &Release;
    SetVideoPlaybackBackend(&backend);
}

int TestVideoPlaybacksReleased() { return g_Released; }
