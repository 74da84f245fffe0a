/*
 * Drives one media playback through back-end virtuals while holding its presentation clock and
 * audio providers to the same state. Play, Pause, Stop and the seeks call the back end and the
 * clock in a fixed order, and seeks report back through static functions that get the playback as
 * user data. UpdateFrame pulls frames and counts skipped ones; Update tends the audio channels,
 * then corrects drift with a seek of its own. SetAudioTrackConfig describes an audio output and
 * CreateAudioTrackOutput builds it. ReleaseAudioOutputs has to run before destruction, because the
 * destructor leaves the channels alone.
 */
#include "Modules/Video/Public/VideoPlayback.h"

#include <algorithm>
#include <cmath>

#include "Modules/Audio/Public/AudioSampleProvider.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"

const char* GetVideoErrorText(int status)
{
    switch (status)
    {
        case kVideoErrorOutOfMemory: return "Out of memory.";
        case kVideoErrorCantReadFile: return "Cannot read file.";
        case kVideoErrorBadParams: return "Bad parameters.";
        case kVideoErrorNoData: return "No data.";
        case kVideoErrorBadPermissions: return "Bad permissions.";
        case kVideoErrorDeviceNotAvailable: return "Device not available.";
        case kVideoErrorResourceNotAvailable: return "Resource not availble.";
        case kVideoErrorNetworkError: return "Network error.";
        default: return nullptr;
    }
}

namespace
{
// Looks the source up by instance id at each use, since the object can be destroyed between
// frames. An id that is 0, unknown or of another type gives null.
AudioSource* ResolveAudioSource(int32_t id)
{
    if (id == 0)
        return nullptr;
    Object* object = Object::IDToPointer(id);
    return object != nullptr && object->Is<AudioSource>() ? static_cast<AudioSource*>(object) : nullptr;
}

bool ChannelAlive(const AudioSampleProviderChannel* channel) { return channel != nullptr && channel->GetSoundChannel().IsValid(); }

// Detaches and destroys the channel, drops the reference and the registry
// entry of the provider.
void ReleaseAudioOutput(VideoAudioTrackOutput& entry)
{
    // The sound channel is detached from its AudioSource before it is destroyed, so the source is
    // not left with a dead channel. If the source itself is gone, only the destroy remains.
    if (entry.channel != nullptr)
    {
        if (AudioSource* source = entry.hasTargetSource ? ResolveAudioSource(entry.targetSource) : nullptr)
            source->RemoveExternalChannel(entry.channel->GetSoundChannel());
        AudioSampleProviderChannel::Destroy(entry.channel);
        entry.channel = nullptr;
    }
    if (entry.provider != nullptr)
    {
        // The id is read first because Release may drop the last reference, after which the
        // provider can no longer be asked for it.
        const uint32_t id = entry.provider->GetId();
        entry.provider->Release();
        entry.provider = nullptr;
        AudioSampleProvider::Destroy(id);
    }
}
}  // namespace

VideoPlayback::~VideoPlayback()
{
    if (m_ScriptingHandle != nullptr)
    {
        ScriptingGCHandleOps::Release(*m_ScriptingHandle);
        ZERUZ_DELETE(m_ScriptingHandle, kMemVideo);
    }
    // The channels and the registry entries are the implementations' to
    // release (ReleaseAudioOutputs); the counted references go here.
    for (VideoAudioTrackOutput& entry : m_AudioTrackOutputs)
        if (entry.provider != nullptr)
            entry.provider->Release();
}

void VideoPlayback::SetProvidersPlaying(bool playing)
{
    for (VideoAudioTrackOutput& entry : m_AudioTrackOutputs)
        if (entry.provider != nullptr)
            entry.provider->SetOutputEnabled(playing);
}

void VideoPlayback::Play()
{
    // The back end goes first, then the providers, then the clock, so time starts to run once the
    // others have been told to play. A back end may have no clock.
    PlayImpl();
    SetProvidersPlaying(true);
    if (VideoPresentationClock* clock = GetPresentationClock())
        clock->Start();
}

void VideoPlayback::Pause()
{
    PauseImpl();
    SetProvidersPlaying(false);
    if (VideoPresentationClock* clock = GetPresentationClock())
        clock->Pause();
}

void VideoPlayback::Stop()
{
    StopImpl();
    SetProvidersPlaying(false);
    if (VideoPresentationClock* clock = GetPresentationClock())
        clock->Stop();
}

bool VideoPlayback::IsActive()
{
    // Paused counts as active, so a paused player goes on fetching frames. Without a clock the
    // answer is false.
    VideoPresentationClock* clock = GetPresentationClock();
    return clock != nullptr && (clock->IsPlaying() || clock->IsPaused());
}

void VideoPlayback::Seek(double time, SeekCompletedCallback done, void* userData)
{
    if (VideoPresentationClock* clock = GetPresentationClock())
        clock->BeginSeek();
    // OnSeekDone is handed to the back end in place of the caller's callback, so the clock leaves
    // its seek before the caller hears of it. The pair is stored before SeekImpl in case the back
    // end completes at once. There is one slot: a seek begun before the last one ended replaces
    // its callback.
    m_SeekCompletedCallback = done;
    m_SeekCompletedUserData = userData;
    SeekImpl(time, &VideoPlayback::OnSeekDone, this);
    // Without this the jump would count as dropped frames: going from frame 10 to frame 100 would
    // report 89.
    m_FrameDiscontinuity = true;
}

void VideoPlayback::SeekToFrame(int64_t frame, SeekCompletedCallback done, void* userData)
{
    if (VideoPresentationClock* clock = GetPresentationClock())
        clock->BeginSeek();
    m_SeekCompletedCallback = done;
    m_SeekCompletedUserData = userData;
    SeekToFrameImpl(frame, &VideoPlayback::OnSeekDone, this);
    m_FrameDiscontinuity = true;
}

// Drift corrections end in OnSyncSeekDone instead, so they do not reach the caller's seek
// callback.
void VideoPlayback::OnSeekDone(void* data)
{
    VideoPlayback* self = static_cast<VideoPlayback*>(data);
    if (VideoPresentationClock* clock = self->GetPresentationClock())
        clock->EndSeek(clock->GetMediaTime());
    if (self->m_SeekCompletedCallback != nullptr)
        self->m_SeekCompletedCallback(self->m_SeekCompletedUserData);
}

bool VideoPlayback::UpdateFrame(RenderTexture* target, int64_t* frameIndex)
{
    int64_t local = -1;
    int64_t& index = frameIndex != nullptr ? *frameIndex : local;
    const bool fetched = GetSkipOnDrop() ? FetchFrame(target, index) : FetchFrameInOrder(target, index);
    if (!fetched)
        return false;
    VideoPresentationClock* clock = GetPresentationClock();
    // While the clock is seeking, the frame is still handed out, but the last index stays as it
    // was and no drop is counted.
    if (clock != nullptr && clock->IsSeeking())
        return true;
    const int64_t f = index;
    if (!m_FrameDiscontinuity && IsPlaying())
    {
        // The same frame handed out again skipped nothing; an index below
        // the last one went round the loop point.
        const int64_t wrap = f >= m_LastFrameIndex ? 0 : static_cast<int64_t>(GetFrameCount());
        // From frame 4 to 7 this gives 7 + 0 - 4 - 1 = 2 dropped. Round the loop of a 100-frame
        // clip, from 98 to 1, it gives 1 + 100 - 98 - 1 = 2, which are frames 99 and 0.
        const int64_t dropped = f == m_LastFrameIndex ? 0 : f + wrap - m_LastFrameIndex - 1;
        if (dropped != 0 && m_FrameDroppedCallback != nullptr)
            m_FrameDroppedCallback(m_FrameDroppedUserData, dropped);
    }
    m_LastFrameIndex = f;
    // An index of -1 carries no position, so the next frame is not compared with it.
    m_FrameDiscontinuity = f == -1;
    return true;
}

void VideoPlayback::SetFrameDroppedCallback(FrameDroppedCallback callback, void* userData)
{
    m_FrameDroppedCallback = callback;
    m_FrameDroppedUserData = userData;
}

void VideoPlayback::SetSourceClock(VideoReferenceClock* clock, ClockResyncCallback callback, void* userData)
{
    if (VideoPresentationClock* presentation = GetPresentationClock())
        presentation->SetSourceClock(clock);
    m_ClockResyncCallback = callback;
    m_ClockResyncUserData = userData;
}

void VideoPlayback::SetPlaybackSpeed(float speed)
{
    const float oldRate = GetPlaybackRate();
    SetPlaybackRate(speed);
    // The rate is read back because the back end may not take the value as asked; the clock is
    // told the rate that is really in force.
    const float newRate = GetPlaybackRate();
    if (VideoPresentationClock* clock = GetPresentationClock())
        clock->ChangeRate(oldRate, newRate);
}

void VideoPlayback::Update()
{
    for (size_t i = 0; i < m_AudioTrackOutputs.size(); ++i)
    {
        VideoAudioTrackOutput& entry = m_AudioTrackOutputs[i];
        // API-only entries have no channel and are passed over. An entry whose sound or source has
        // gone loses its channel below and is passed over from then on, though its provider stays
        // until ReleaseAudioOutput.
        if (entry.channel == nullptr || !entry.outputReady)
            continue;
        const bool alive = ChannelAlive(entry.channel);
        // Nobody plays the samples any more: decoding stops queueing them.
        if (!alive && entry.provider != nullptr && entry.provider->GetInputEnabled())
            entry.provider->SetInputEnabled(false);
        if (entry.hasTargetSource)
        {
            AudioSource* source = ResolveAudioSource(entry.targetSource);
            entry.outputReady = alive && source != nullptr;
            if (!entry.outputReady)
            {
                if (source != nullptr)
                    source->RemoveExternalChannel(entry.channel->GetSoundChannel());
                AudioSampleProviderChannel::Destroy(entry.channel);
                entry.channel = nullptr;
            }
        }
        else if (!alive)
        {
            entry.outputReady = false;
            AudioSampleProviderChannel::Destroy(entry.channel);
            entry.channel = nullptr;
        }
        else
        {
            const uint16_t track = static_cast<uint16_t>(i);
            // A direct channel gets its volume again at each update, with mute sent as volume 0,
            // so a changed setting needs no other call.
            entry.channel->SetVolume(GetDirectAudioMute(track) ? 0.0f : GetDirectAudioVolume(track));
        }
    }
    CorrectDrift();
}

void VideoPlayback::CorrectDrift()
{
    if (!CanSyncToClock() || !IsPlaying() || GetPlaybackSpeed() == 0.0f)
        return;
    VideoPresentationClock* clock = GetPresentationClock();
    if (clock == nullptr)
        return;
    const double duration = GetDuration();
    const bool loop = GetLoop();
    double drift = 0.0;
    if (!clock->ComputeDrift(loop, drift, duration))
        return;
    const double fps = GetFrameRate();
    // Written as a negation so that a NaN rate also returns before the divisions below.
    if (!(fps > 0.0))
        return;
    // At 25 fps a drift of up to 0.2 s (5 frames) is left alone, and a larger one is cut to at
    // most 0.8 s (20 frames), which bounds what one reading adds to the target.
    const double limit = 20.0 / fps;
    drift = std::clamp(drift, -limit, limit);
    if (std::fabs(drift) <= 5.0 / fps)
    {
        m_DriftGain = 0.5;
        return;
    }
    if (drift < 0.0)
        m_DriftGain = 0.5;
    double target = clock->GetTimeAt(clock->GetRate()) + std::fabs(drift) * m_DriftGain;
    // When looping, a target of 10.3 s in a 10 s clip becomes 0.3 s; otherwise the target ends at
    // the duration.
    if (loop && target >= duration && duration > 0.0)
        target = std::fmod(target, duration);
    target = std::min(target, duration);
    if (target < 0.0)
        target = 0.0;
    // Positive drift that persists gets a growing share added: 0.5 on the first correction, 0.75
    // on the second, 1.125 on the third. A reading within the tolerance starts again from 0.5.
    if (drift > 0.0)
        m_DriftGain *= 1.5;
    // The hold has to be set before the seek, since OnSyncSeekDone clears it and the back end may
    // call that before SeekImpl returns.
    clock->SetSyncHold(true);
    SeekImpl(target, &VideoPlayback::OnSyncSeekDone, this);
}

void VideoPlayback::OnSyncSeekDone(void* data)
{
    VideoPlayback* self = static_cast<VideoPlayback*>(data);
    if (VideoPresentationClock* clock = self->GetPresentationClock())
        clock->SetSyncHold(false);
    if (self->m_ClockResyncCallback != nullptr)
        self->m_ClockResyncCallback(self->m_ClockResyncUserData, self->GetTime());
}

void VideoPlayback::SetAudioTrackConfig(uint16_t track, bool enabled, bool apiOnly, AudioSource* source)
{
    // Tracks are configured in increasing order: entries past this one go.
    while (m_AudioTrackOutputs.size() > static_cast<size_t>(track) + 1)
    {
        ReleaseAudioOutput(m_AudioTrackOutputs.back());
        m_AudioTrackOutputs.pop_back();
    }
    m_AudioTrackOutputs.resize(static_cast<size_t>(track) + 1);
    VideoAudioTrackOutput& entry = m_AudioTrackOutputs[track];
    entry.targetSource = source != nullptr ? source->GetInstanceID() : 0;
    // Remembers that a source was given, so that losing it later does not turn the track into
    // direct output.
    entry.hasTargetSource = source != nullptr;
    entry.apiOnly = apiOnly;
    entry.enabled = enabled;
    ApplyAudioTrackConfig(track);
}

bool VideoPlayback::IsAudioTrackEnabled(uint16_t track) const { return track < m_AudioTrackOutputs.size() && m_AudioTrackOutputs[track].enabled; }

bool VideoPlayback::HasAudioTrackTarget(uint16_t track) const
{
    if (track >= m_AudioTrackOutputs.size())
        return false;
    const VideoAudioTrackOutput& entry = m_AudioTrackOutputs[track];
    return entry.apiOnly || ResolveAudioSource(entry.targetSource) != nullptr;
}

uint32_t VideoPlayback::GetAudioSampleProviderId(uint16_t track) const
{
    if (track >= m_AudioTrackOutputs.size())
        return 0;
    const VideoAudioTrackOutput& entry = m_AudioTrackOutputs[track];
    // 0 stands for no provider, be it an unknown track or an output that is not ready.
    return entry.outputReady && entry.provider != nullptr ? entry.provider->GetId() : 0;
}

AudioSampleProviderChannel* VideoPlayback::CreateProviderChannel(VideoAudioTrackOutput& entry)
{
    return AudioSampleProviderChannel::Create(entry.provider->GetId());
}

bool VideoPlayback::CreateAudioTrackOutput(uint16_t track, uint16_t channels, uint32_t sampleRate)
{
    // A track without a format has nothing to build, and that counts as success. A disabled track
    // gives false.
    if (channels == 0 || sampleRate == 0)
        return true;
    if (!IsAudioTrackEnabled(track))
        return false;
    VideoAudioTrackOutput& entry = m_AudioTrackOutputs[track];
    const uint32_t id = AudioSampleProvider::Create(channels, sampleRate);
    AudioSampleProvider* provider = id != 0 ? AudioSampleProvider::Acquire(id) : nullptr;
    if (provider == nullptr)
        return false;
    // A track configured again (a second prepare, a late media open) replaces its
    // output whole: the old channel holds the old provider and both must go.
    ReleaseAudioOutput(entry);
    entry.outputReady = false;
    entry.provider = provider;
    // A provider made in the middle of playback has to begin in the state SetProvidersPlaying
    // would have given it.
    provider->SetOutputEnabled(IsPlaying());
    if (entry.hasTargetSource)
    {
        AudioSource* source = ResolveAudioSource(entry.targetSource);
        if (source != nullptr && source->IsPersistent())
        {
            WarningString("Invalid AudioSource for VideoPlayback. Use an instance of an AudioSource in the scene.");
            entry.outputReady = false;
        }
        else
        {
            entry.channel = source != nullptr ? CreateProviderChannel(entry) : nullptr;
            // The channel is non-null only if the source was found, so source can be used here.
            if (entry.channel != nullptr)
                source->AddExternalChannel(entry.channel->GetSoundChannel());
            entry.outputReady = entry.channel != nullptr;
        }
    }
    else if (entry.apiOnly)
        entry.outputReady = true;
    else
    {
        // Direct output: the channel plays by itself.
        entry.channel = CreateProviderChannel(entry);
        entry.outputReady = entry.channel != nullptr;
    }
    return entry.outputReady;
}

void VideoPlayback::ReleaseAudioOutputs()
{
    for (VideoAudioTrackOutput& entry : m_AudioTrackOutputs)
        ReleaseAudioOutput(entry);
}

// Drops the queued samples but keeps providers and channels, unlike ReleaseAudioOutputs.
void VideoPlayback::FlushAudioOutputs()
{
    for (VideoAudioTrackOutput& entry : m_AudioTrackOutputs)
        if (entry.provider != nullptr)
            entry.provider->SkipAllQueued();
}
