/*
 * Runs a video player component: it opens a playback for a clip or URL, pumps it from
 * UpdatePlayback and reports to scripts. Prepare creates the playback; UpdatePlayback notices when
 * it is ready, sets up the frame texture, applies settings and a stored seek, and starts a play
 * that was waiting. Callbacks from the playback queue events, which FlushEvents delivers at the
 * end of the update. Stop undoes all this and is the shared exit for errors, removal and
 * destruction. Play starts the playback only while all three play conditions hold.
 */
#include "Modules/Video/Public/VideoPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Video/Public/VideoClip.h"
#include "Modules/Video/Public/VideoDecode.h"
#include "Modules/Video/Public/VideoManager.h"
#include "Modules/Video/Public/VideoPlayback.h"
#include "Modules/Video/Public/VideoPlaybackFactory.h"
#include "Modules/Video/VideoScriptingClasses.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Serialize/TransferImplementation.h"

using Zeruz::VideoPlayer;

RuntimeTypeRecord VideoPlayer::s_TypeRecord;

namespace
{
constexpr uint16_t kMaxUrlAudioTracks = 64;

// Turns a stored instance id into a live object of type T, or null when the id is 0, the object is
// gone or its type differs. Targets are kept as ids and resolved at each use, so a destroyed one
// is noticed instead of dereferenced.
template<class T>
T* Resolve(int32_t id)
{
    if (id == 0)
        return nullptr;
    Object* object = Object::IDToPointer(id);
    return object != nullptr && object->Is<T>() ? static_cast<T*>(object) : nullptr;
}

void WarnWithContext(const char* message, const Object& context)
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, kScriptingWarning, context.GetInstanceID());
}

// Takes spaces and tabs off both ends. A text of blanks alone becomes empty, which HasSource then
// treats as no URL.
core::string TrimBlanks(const core::string& text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t'))
        ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    return core::string(text.c_str() + begin, end - begin);
}
}  // namespace

VideoPlayer::VideoPlayer(MemLabelId label) : Behaviour(label) {}

// Releases nothing itself: the playback and the frame texture are given back by Stop, which
// CleanupBeforeDestroy and RemoveFromManager call.
VideoPlayer::~VideoPlayer() = default;

// Reading and writing both run through this function. The order and the name of each field are
// part of the stored layout, so changing either affects data already saved.
template<class TransferFunction>
void VideoPlayer::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_VideoClip, "m_VideoClip");
    transfer.Transfer(m_TargetCameraAlpha, "m_TargetCameraAlpha");
    transfer.Transfer(m_TargetCamera3DLayout, "m_TargetCamera3DLayout");
    transfer.Transfer(m_TargetCamera, "m_TargetCamera");
    transfer.Transfer(m_TargetTexture, "m_TargetTexture");
    transfer.Transfer(m_TimeReference, "m_TimeReference");
    transfer.Transfer(m_TargetMaterialRenderer, "m_TargetMaterialRenderer");
    // An interned property name in memory, its text in the stream.
    core::string property(m_TargetMaterialProperty.GetName());
    transfer.Transfer(property, "m_TargetMaterialProperty");
    // Only a read has a new text to intern; a write leaves the member as it is.
    if (transfer.IsReading())
        m_TargetMaterialProperty.Init(property.c_str());
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_AspectRatio, "m_AspectRatio");
    transfer.Transfer(m_DataSource, "m_DataSource");
    transfer.Transfer(m_PlaybackSpeed, "m_PlaybackSpeed");
    transfer.Transfer(m_AudioOutputMode, "m_AudioOutputMode");
    transfer.Transfer(m_TargetAudioSources, "m_TargetAudioSources", kAlignBytesFlag);
    transfer.Transfer(m_DirectAudioVolumes, "m_DirectAudioVolumes", kAlignBytesFlag);
    transfer.Transfer(m_Url, "m_Url");
    transfer.Transfer(m_EnabledAudioTracks, "m_EnabledAudioTracks", kAlignBytesFlag);
    transfer.Transfer(m_DirectAudioMutes, "m_DirectAudioMutes", kAlignBytesFlag);
    transfer.Transfer(m_ControlledAudioTrackCount, "m_ControlledAudioTrackCount");
    transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
    transfer.Transfer(m_SkipOnDrop, "m_SkipOnDrop");
    transfer.Transfer(m_Looping, "m_Looping");
    transfer.Transfer(m_WaitForFirstFrame, "m_WaitForFirstFrame");
    transfer.Transfer(m_FrameReadyEventEnabled, "m_FrameReadyEventEnabled");
}
ZERUZ_IMPLEMENT_TRANSFER(Zeruz::VideoPlayer)

// --- life cycle.

void VideoPlayer::CleanupBeforeDestroy()
{
    // The playback's callbacks carry a raw pointer to this player, so the playback is given back
    // before the object goes.
    Stop();
    Behaviour::CleanupBeforeDestroy();
}

void VideoPlayer::AwakeFromLoad(int awakeMode)
{
    if (GetEnabled() && GetGameObjectPtr() != nullptr && GetGameObject().IsActive())
        ApplySettings();
    Behaviour::AwakeFromLoad(awakeMode);
}

void VideoPlayer::AddToManager()
{
    if (VideoManager* manager = GetVideoManagerPtr())
        manager->AddVideoPlayer(this);
    // The player is registered with the manager before this point, so a play on awake starts from
    // a player the manager already knows.
    if (GetEnabled() && GetGameObjectPtr() != nullptr && GetGameObject().IsActive())
    {
        InitVideoDecodePasses();
        PrepareOnEnable(false);
    }
    AwakeFromLoad(3);
}

void VideoPlayer::RemoveFromManager()
{
    Stop();
    if (VideoManager* manager = GetVideoManagerPtr())
        manager->RemoveVideoPlayer(this);
}

void VideoPlayer::CheckConsistency()
{
    Behaviour::CheckConsistency();
    // A URL keeps its stored count, cut to 64, because its tracks are not known before it is
    // opened. A clip dictates its own count. With a missing clip the stored count stands.
    uint16_t count = m_ControlledAudioTrackCount;
    if (m_DataSource == kVideoSourceUrl)
        count = std::min(count, kMaxUrlAudioTracks);
    else if (VideoClip* clip = GetClip())
        count = clip->GetAudioTrackCount();
    m_ControlledAudioTrackCount = count;
    ResizeAudioTrackArrays(count);
    m_Url = TrimBlanks(m_Url);
}

void VideoPlayer::ResizeAudioTrackArrays(uint16_t count)
{
    // Brings the four per-track arrays to one length. Entries already there keep their values; new
    // ones start enabled, unmuted, at full volume and without a source. Growing from 1 track to 3
    // fills in indices 1 and 2.
    const size_t before = m_EnabledAudioTracks.size();
    m_EnabledAudioTracks.resize_initialized(count);
    for (size_t i = before; i < count; ++i)
        m_EnabledAudioTracks[i] = true;
    m_TargetAudioSources.resize(count);
    m_DirectAudioVolumes.resize(count, 1.0f);
    const size_t mutesBefore = m_DirectAudioMutes.size();
    m_DirectAudioMutes.resize_initialized(count);
    for (size_t i = mutesBefore; i < count; ++i)
        m_DirectAudioMutes[i] = false;
}

void VideoPlayer::ResetOnAdd()
{
    Stop();
    m_PlaybackSpeed = 1.0f;
    m_TargetCameraAlpha = 1.0f;
    m_TargetCamera3DLayout = 0;
    m_AspectRatio = 2;
    m_VideoClip = PPtr<VideoClip>();
    m_Url.clear();
    m_DataSource = kVideoSourceClip;
    m_TargetCamera = PPtr<Camera>();
    m_TargetTexture = PPtr<RenderTexture>();
    m_TargetMaterialRenderer = PPtr<Renderer>();
    ApplyMaterialOverride(kVideoRenderAPIOnly);
    m_TargetMaterialProperty.Init("_MainTex");
    m_Looping = false;
    m_FrameReadyEventEnabled = false;
    m_PlayOnAwake = true;
    m_WaitForFirstFrame = true;
    m_SkipOnDrop = true;
    m_ControlledAudioTrackCount = 1;
    // Emptied first, so that the resize gives index 0 its defaults instead of keeping an old
    // entry. The AudioSource branch below relies on that index being there.
    m_EnabledAudioTracks.clear();
    m_DirectAudioMutes.clear();
    m_TargetAudioSources.clear();
    m_DirectAudioVolumes.clear();
    ResizeAudioTrackArrays(1);
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
    {
        m_AudioOutputMode = kVideoAudioSource;
        m_RenderMode = kVideoRenderAPIOnly;
        return;
    }
    // A Renderer wins over a Camera on the same object, and an object with neither gets the render
    // texture mode.
    if (go->QueryComponent<Renderer>() != nullptr)
        m_RenderMode = kVideoRenderMaterialOverride;
    else if (Camera* camera = go->QueryComponent<Camera>())
    {
        m_RenderMode = kVideoRenderCameraFarPlane;
        m_TargetCamera.m_InstanceID = camera->GetInstanceID();
    }
    else
        m_RenderMode = kVideoRenderRenderTexture;
    if (AudioSource* source = go->QueryComponent<AudioSource>())
    {
        m_AudioOutputMode = kVideoAudioSource;
        m_TargetAudioSources[0].m_InstanceID = source->GetInstanceID();
    }
    else
        m_AudioOutputMode = kVideoAudioDirect;
}

bool VideoPlayer::IsEnabledAndActive() const { return IsAddedToManager(); }

VideoClip* VideoPlayer::GetClip() const { return Resolve<VideoClip>(m_VideoClip.m_InstanceID); }

bool VideoPlayer::HasSource() const
{
    // The source chosen by m_DataSource is the one that counts: a URL left in the field does not
    // help a player set to use a clip.
    return (m_DataSource == kVideoSourceClip && GetClip() != nullptr) || (m_DataSource == kVideoSourceUrl && !m_Url.empty());
}

// --- playing.

void VideoPlayer::Play(int reason)
{
    if (!IsEnabledAndActive())
    {
        WarnWithContext("Cannot Play a disabled VideoPlayer", *this);
        return;
    }
    // Records one of the three conditions. A reason outside the range records nothing and just
    // checks whether playing may go ahead. Only a script's play opens the playback, so the other
    // reasons do not load anything.
    if (reason >= 0 && reason <= kPlayConditionScript)
    {
        m_PlayConditions[reason] = true;
        if (reason == kPlayConditionScript)
            Prepare();
    }
    // With a condition missing the playback is paused, but the one just recorded is kept, so the
    // later call that supplies the last condition starts it.
    if (!m_PlayConditions[0] || !m_PlayConditions[1] || !m_PlayConditions[2])
    {
        if (m_Playback != nullptr)
            m_Playback->Pause();
        return;
    }
    if (m_Playback != nullptr && m_Playback->IsPlaying())
        return;
    if (!m_Looping)
    {
        // Playing from the last frame starts over. With 300 frames at 30 fps, a time of 9.97 s
        // rounds to frame 299, the last one, so the player seeks to 0.
        const int64_t f = static_cast<int64_t>(GetTime() * GetFrameRate() + 0.5);
        if (f >= static_cast<int64_t>(GetFrameCount()) - 1)
            SeekToTime(0.0, &VideoPlayer::OnSeekCompleted, this);
    }
    if (m_Playback == nullptr)
        return;
    // With m_WaitForFirstFrame set, playing waits for the preparation to end: the pending flag
    // makes OnPrepared call Play again. The flag is set after the Prepare call above, which clears
    // it.
    if ((m_IsPrepared && !m_Preparing) || !m_WaitForFirstFrame)
    {
        m_Playback->Play();
        QueueEvent(kVideoEventStarted);
    }
    else
        m_PlayPending = true;
}

void VideoPlayer::Prepare()
{
    if (!IsEnabledAndActive())
    {
        WarnWithContext("Cannot Prepare a disabled VideoPlayer", *this);
        return;
    }
    // An open playback is kept as it is, so a changed clip or URL is picked up only after Stop.
    if (m_Playback != nullptr || !HasSource())
        return;
    // Until OnPrepared clears this flag, seeks are stored instead of being sent to the playback.
    m_Preparing = true;
    VideoPlaybackCallbacks callbacks;
    callbacks.error = &VideoPlayer::OnPlaybackError;
    callbacks.loopPoint = &VideoPlayer::OnPlaybackEnd;
    // A raw pointer, so this player has to outlive the calls made through it.
    callbacks.userData = this;
    callbacks.selfUpdate = false;
    if (m_DataSource == kVideoSourceClip)
    {
        VideoClip* clip = GetClip();
        VideoClipSourceDesc source;
        source.path = clip->m_ExternalResources.m_Source.c_str();
        source.assetPath = clip->m_OriginalPath.c_str();
        source.offset = clip->m_ExternalResources.m_Offset;
        source.size = clip->m_ExternalResources.m_Size;
        source.containerKind = clip->m_Format;
        source.gpuConversion = true;
        source.splitAlpha = clip->m_HasSplitAlpha;
        m_Playback = CreatePlaybackForClip(source, callbacks);
    }
    else
        m_Playback = CreatePlaybackForUrl(m_Url.c_str(), true, callbacks);
    if (m_Playback == nullptr)
    {
        m_Preparing = false;
        // Without a playback there is no status to ask for, so the message names just the clip or
        // URL.
        ReportError(kVideoErrorNone);
        return;
    }
    m_Playback->SetFrameDroppedCallback(&VideoPlayer::OnFrameDropped, this);
    m_Playback->SetSkipOnDrop(m_SkipOnDrop);
    // The setting is read back because the back end has the last word. One that neither skips nor
    // lets the setting change is treated as skipping.
    m_SkipOnDrop = m_Playback->GetSkipOnDrop();
    if (!m_SkipOnDrop && !m_Playback->CanSetSkipOnDrop())
        m_SkipOnDrop = true;
    ConfigureTimeReference();
    ConfigureAudioOutput();
    m_IsPrepared = false;
    m_FirstFrameFetched = false;
    m_PlayPending = false;
    ConfigureCameraHook(m_RenderMode);
}

void VideoPlayer::Stop()
{
    m_PlayConditions[kPlayConditionScript] = false;
    if (m_Playback != nullptr)
    {
        VideoPlayback* playback = m_Playback;
        // The member is cleared before the playback is stopped, so a callback raised on the way
        // finds no playback to act on, and a nested Stop cannot release it twice.
        m_Playback = nullptr;
        m_IsPrepared = false;
        m_FirstFrameFetched = false;
        m_Preparing = false;
        playback->Stop();
        ReleaseVideoPlayback(playback);
    }
    // -1 stands for no stored seek.
    m_PendingSeek = -1.0;
    // The rest runs without a playback too, since PrepareOnEnable and ApplySettings can set the
    // hook and the override before one is open.
    ConfigureCameraHook(kVideoRenderNone);
    ApplyMaterialOverride(kVideoRenderNone);
    ReleaseTargetTexture();
}

bool VideoPlayer::IsPlaying() const { return m_Playback != nullptr && m_Playback->IsPlaying(); }

void VideoPlayer::PauseForApplication()
{
    // Takes away only the application's condition. The script's stays, so a later Play with the
    // missing reason resumes without the script asking again. A waiting play and a stored seek are
    // dropped.
    m_PlayConditions[kPlayConditionNotPaused] = false;
    if (m_Playback != nullptr)
        m_Playback->Pause();
    m_PlayPending = false;
    m_PendingSeek = -1.0;
}

void VideoPlayer::UpdatePlayback()
{
    // The steps keep a fixed order: readiness, errors, then either finishing the preparation or
    // fetching a frame, then the playback's own update, then the events. The call that finishes
    // the preparation fetches no frame.
    if (m_Playback != nullptr)
    {
        bool preparedNow = false;
        if (!m_IsPrepared && m_Playback->IsReady())
        {
            m_IsPrepared = true;
            // The texture is made now because it needs the size of the video, which is asked of
            // the playback.
            SetupTargetTexture();
            preparedNow = true;
        }
        if (const int status = m_Playback->GetStatus(); status != kVideoErrorNone)
        {
            ReportError(status);
            // Stop clears m_Playback, which is why the code below tests it again.
            Stop();
            // The failed playback's pending play is dropped with it, so that
            // the preparation completing below does not start a new one.
            m_PlayPending = false;
        }
        if (preparedNow)
            OnPrepared();
        else if (m_Playback != nullptr && m_IsPrepared && GetEnabled() && GetGameObjectPtr() != nullptr && GetGameObject().IsActive() &&
                 GetFrameTexture() != nullptr && m_Playback->IsActive())
        {
            // Read before the fetch, because UpdateFrame overwrites it. Equal indices mean the
            // same frame came again, and then no frame-ready event is queued.
            const int64_t before = m_Playback->GetLastFrameIndex();
            int64_t index = -1;
            if (m_Playback->UpdateFrame(GetFrameTexture(), &index))
            {
                if (!m_FirstFrameFetched)
                {
                    ApplyMaterialOverride(m_RenderMode);
                    // Makes this happen once per playback; Prepare and Stop reset the flag.
                    m_FirstFrameFetched = true;
                }
                if (index != before && m_FrameReadyEventEnabled)
                {
                    PendingEvent event{kVideoEventFrameReady, std::string(), index, 0.0};
                    m_PendingEvents.push_back(event);
                }
            }
        }
        if (m_Playback != nullptr)
            m_Playback->Update();
    }
    // Runs without a playback too, so the error of a failed open, or of the stop above, still
    // reaches scripts.
    FlushEvents();
}

void VideoPlayer::OnPrepared()
{
    // Has to be cleared first, or ApplyPendingSeek would store the seek again and Play would go on
    // waiting. The seek then precedes the play, so playing begins at the position asked for.
    m_Preparing = false;
    ApplySettings();
    ApplyPendingSeek();
    if (m_PlayPending)
        Play(kPlayConditionScript);
    QueueEvent(kVideoEventPrepareCompleted);
}

void VideoPlayer::ApplySettings()
{
    // The hook and the override do not need an open playback, so they come before the null test.
    ConfigureCameraHook(m_RenderMode);
    ApplyMaterialOverride(m_RenderMode);
    if (m_Playback == nullptr)
        return;
    m_Playback->SetPlaybackSpeed(m_PlaybackSpeed);
    m_Playback->SetLoop(m_Looping);
    m_Playback->SetSkipOnDrop(m_SkipOnDrop);
    ApplyDirectAudioSettings();
}

void VideoPlayer::ApplyDirectAudioSettings()
{
    if (m_Playback == nullptr)
        return;
    const uint16_t count = static_cast<uint16_t>(m_DirectAudioVolumes.size());
    for (uint16_t i = 0; i < count; ++i)
    {
        m_Playback->SetDirectAudioVolume(i, m_DirectAudioVolumes[i]);
        // A track without a mute entry counts as not muted.
        m_Playback->SetDirectAudioMute(i, i < m_DirectAudioMutes.size() && m_DirectAudioMutes[i]);
    }
}

void VideoPlayer::OnLoopPointReached()
{
    if (!m_Looping)
    {
        // Without looping, the end withdraws the script's condition, so Play must be called again;
        // its test for the last frame then rewinds to 0. The playback stays open. When looping,
        // only the event is queued.
        m_PlayConditions[kPlayConditionScript] = false;
        if (m_Playback != nullptr)
            m_Playback->Pause();
        m_PlayPending = false;
        m_PendingSeek = -1.0;
    }
    QueueEvent(kVideoEventLoopPointReached);
}

void VideoPlayer::PrepareOnEnable(bool stopFirst)
{
    // Returns early while no playback is open; the texture is then made once the playback is
    // ready.
    SetupTargetTexture();
    ApplyMaterialOverride(m_RenderMode);
    if (stopFirst)
        Stop();
    // Goes in under the script's condition, as if a script had called Play. The stop above has to
    // come first, since it clears that condition.
    if (IsWorldPlaying() && m_PlayOnAwake && HasSource() && IsEnabledAndActive())
        Play(kPlayConditionScript);
}

// --- seeking and time.

void VideoPlayer::SeekToTime(double seconds, SeekCallback callback, void* userData)
{
    if (m_Playback == nullptr || m_Preparing)
    {
        // Only the target is remembered, not the callback, so a stored seek is later applied
        // without a completion event. A newer request overwrites an older one.
        m_PendingSeek = seconds;
        m_PendingSeekIsTime = true;
        return;
    }
    m_Playback->Seek(seconds, callback, userData);
    m_PendingSeek = -1.0;
}

void VideoPlayer::SeekToFrame(int64_t frame, SeekCallback callback, void* userData)
{
    if (m_Playback == nullptr || m_Preparing)
    {
        // One double holds either kind of target, and the flag tells seconds from frames.
        m_PendingSeek = static_cast<double>(frame);
        m_PendingSeekIsTime = false;
        return;
    }
    m_Playback->SeekToFrame(frame, callback, userData);
    m_PendingSeek = -1.0;
}

void VideoPlayer::ApplyPendingSeek()
{
    // The seek functions set the field back to -1 themselves once the seek has been sent.
    if (m_PendingSeek == -1.0)
        return;
    if (m_PendingSeekIsTime)
        SeekToTime(m_PendingSeek, nullptr, nullptr);
    else
        SeekToFrame(static_cast<int64_t>(m_PendingSeek), nullptr, nullptr);
}

double VideoPlayer::GetTime() const
{
    if (m_Playback == nullptr)
        return 0.0;
    // When frames may be skipped, the playback's own time is used. In order, time follows the last
    // frame taken: frame 45 at 30 fps is 1.5 s. Before the first frame the index is -1, and the
    // max turns that negative time into 0.
    if (m_SkipOnDrop)
        return m_Playback->GetTime();
    const float rate = m_Playback->GetFrameRate();
    const double t = rate > 0.0f ? static_cast<double>(m_Playback->GetLastFrameIndex()) / rate : 0.0;
    return std::max(t, 0.0);
}

float VideoPlayer::GetFrameRate() const
{
    // A prepared playback is believed first, and the values stored with the clip fill in until
    // then. A URL gives 0 as long as nothing is prepared.
    if (m_Playback != nullptr && m_Playback->IsPrepared() && m_Playback->GetFrameRate() > 0.0f)
        return m_Playback->GetFrameRate();
    if (m_DataSource == kVideoSourceClip)
        if (VideoClip* clip = GetClip())
            return static_cast<float>(clip->m_FrameRate);
    return 0.0f;
}

uint64_t VideoPlayer::GetFrameCount() const
{
    if (m_Playback != nullptr && m_Playback->IsPrepared() && m_Playback->GetFrameCount() != 0)
        return m_Playback->GetFrameCount();
    if (m_DataSource == kVideoSourceClip)
        if (VideoClip* clip = GetClip())
            return clip->m_FrameCount;
    // 0 means the count is not known.
    return 0;
}

// --- configuration.

void VideoPlayer::ConfigureTimeReference()
{
    if (m_Playback == nullptr)
        return;
    // Stays null for a time reference other than internal or external, and also when internal is
    // chosen but there is no manager. The external clock is a member of this player, so the
    // playback holds a pointer into it.
    VideoReferenceClock* clock = nullptr;
    if (m_TimeReference == kVideoTimeInternal)
    {
        if (VideoManager* manager = GetVideoManagerPtr())
            clock = &manager->GetSharedClock();
    }
    else if (m_TimeReference == kVideoTimeExternal)
        clock = &m_ExternalClock;
    m_Playback->SetSourceClock(clock, &VideoPlayer::OnClockResync, this);
}

void VideoPlayer::ConfigureAudioOutput()
{
    if (m_Playback == nullptr || m_AudioOutputMode == kVideoAudioNone)
        return;
    const AudioManager* audio = GetAudioManagerPtr();
    const bool audioOn = audio != nullptr && !audio->m_DisableAudio;
    const bool sourceMode = m_AudioOutputMode == kVideoAudioSource && audioOn;
    // Includes the audio switch, so with audio disabled neither AudioSource nor direct output is
    // enabled, while API-only output still works.
    const bool direct = audioOn && m_Playback->SupportsDirectAudio();
    int enabledCount = 0;
    // Tracks have to go in increasing order, because SetAudioTrackConfig drops the entries past
    // the one it is given. Disabled tracks are sent as well, so that each index has its entry.
    for (uint16_t i = 0; i < m_ControlledAudioTrackCount; ++i)
    {
        const bool enabled = i < m_EnabledAudioTracks.size() && m_EnabledAudioTracks[i];
        AudioSource* source = sourceMode && i < m_TargetAudioSources.size() ? Resolve<AudioSource>(m_TargetAudioSources[i].m_InstanceID) : nullptr;
        const bool output = enabled && (sourceMode ? source != nullptr : (m_AudioOutputMode == kVideoAudioAPIOnly || direct));
        m_Playback->SetAudioTrackConfig(i, output, m_AudioOutputMode == kVideoAudioAPIOnly, source);
        // Counts the tracks the user enabled, not those that got an output, so the warning below
        // appears just when someone expects sound.
        enabledCount += enabled ? 1 : 0;
    }
    if (m_AudioOutputMode == kVideoAudioDirect && enabledCount > 0 && !direct)
        WarnWithContext("Direct audio output mode not yet supported for this VideoPlayer backend. Use the AudioSource output mode instead.", *this);
}

void VideoPlayer::ReportError(int status)
{
    std::string message = "VideoPlayer cannot play ";
    if (m_DataSource == kVideoSourceClip)
    {
        if (VideoClip* clip = GetClip())
            message += std::string("clip : ") + clip->m_OriginalPath.c_str();
    }
    else if (m_DataSource == kVideoSourceUrl)
        message += std::string("url : ") + m_Url.c_str();
    // Status 2 adds a blank line and "Cannot read file."; a code without a text, such as 42, adds
    // "Unexpected error code (42)." The message is queued and goes out with the next flush.
    if (status != kVideoErrorNone)
    {
        message += "\n\n";
        if (const char* text = GetVideoErrorText(status))
            message += text;
        else
        {
            char buffer[64];
            std::snprintf(buffer, sizeof(buffer), "Unexpected error code (%d).", status);
            message += buffer;
        }
    }
    m_PendingEvents.push_back(PendingEvent{kVideoEventErrorReceived, message, 0, 0.0});
}

// --- the playback's callbacks.

void VideoPlayer::OnPlaybackError(void* self, const std::string& message)
{
    static_cast<VideoPlayer*>(self)->m_PendingEvents.push_back(PendingEvent{kVideoEventErrorReceived, message, 0, 0.0});
}
void VideoPlayer::OnPlaybackEnd(void* self) { static_cast<VideoPlayer*>(self)->OnLoopPointReached(); }
// The number of frames is not passed on: a gap of five frames queues one event, as a gap of one
// does.
void VideoPlayer::OnFrameDropped(void* self, int64_t) { static_cast<VideoPlayer*>(self)->QueueEvent(kVideoEventFrameDropped); }
void VideoPlayer::OnSeekCompleted(void* self) { static_cast<VideoPlayer*>(self)->QueueEvent(kVideoEventSeekCompleted); }
void VideoPlayer::OnClockResync(void* self, double seconds)
{
    static_cast<VideoPlayer*>(self)->m_PendingEvents.push_back(PendingEvent{kVideoEventClockResyncOccurred, std::string(), 0, seconds});
}

// --- events.

void VideoPlayer::FlushEvents()
{
    if (m_PendingEvents.empty())
        return;
    // A player that scripts have reached (it has its managed object) builds
    // the module's class table on first need, so its events reach them.
    const bool scripted = IsVideoScriptingClassesBuilt() || GetCachedScriptingObject() != nullptr;
    const VideoScriptingClasses* table = scripted ? &GetVideoScriptingClasses() : nullptr;
    // Handlers may queue more events: the walk reads the size afresh and
    // works on copies, as the vector may grow under it.
    for (size_t i = 0; i < m_PendingEvents.size(); ++i)
    {
        const PendingEvent event = m_PendingEvents[i];
        // Without the class table there is no method to call, so the event is discarded by the
        // clear below.
        if (table == nullptr)
            continue;
        ScriptingMethodPtr method = nullptr;
        switch (event.kind)
        {
            case kVideoEventPrepareCompleted: method = table->VideoPlayer_InvokePrepareCompletedCallback_Internal; break;
            case kVideoEventStarted: method = table->VideoPlayer_InvokeStartedCallback_Internal; break;
            case kVideoEventLoopPointReached: method = table->VideoPlayer_InvokeLoopPointReachedCallback_Internal; break;
            case kVideoEventFrameDropped: method = table->VideoPlayer_InvokeFrameDroppedCallback_Internal; break;
            case kVideoEventErrorReceived: method = table->VideoPlayer_InvokeErrorReceivedCallback_Internal; break;
            case kVideoEventSeekCompleted: method = table->VideoPlayer_InvokeSeekCompletedCallback_Internal; break;
            case kVideoEventClockResyncOccurred: method = table->VideoPlayer_InvokeClockResyncOccurredCallback_Internal; break;
            case kVideoEventFrameReady: method = table->VideoPlayer_InvokeFrameReadyCallback_Internal; break;
        }
        if (method == nullptr)
            continue;
        ScriptingInvocation invocation(method);
        invocation.AddObject(GetOrCreateScriptingWrapper(this));
        // The player is the first argument for each kind. These three kinds add one value of their
        // own; the others send nothing more.
        if (event.kind == kVideoEventErrorReceived)
            invocation.AddString(event.message.c_str());
        else if (event.kind == kVideoEventFrameReady)
            invocation.AddInt64(event.frame);
        else if (event.kind == kVideoEventClockResyncOccurred)
            invocation.AddDouble(event.seconds);
        invocation.contextInstanceID = GetInstanceID();
        invocation.logException = true;
        ScriptingExceptionPtr exception = nullptr;
        // The exception ends up in a local that is not passed on, so the walk continues with the
        // next event.
        ScriptingInvocation::InvokeChecked(invocation, &exception);
    }
    m_PendingEvents.clear();
    // clear keeps the capacity, so this asks for the memory of a burst of events to be given back.
    m_PendingEvents.shrink_to_fit();
}

// --- the frame texture.

RenderTexture* VideoPlayer::GetFrameTexture() const
{
    if (m_FrameTextureID == 0)
        return nullptr;
    // The pointer is trusted only while the id still leads to it. Once the texture has been
    // destroyed the id no longer resolves to that object, and the result is null instead of a
    // dangling pointer.
    return Resolve<RenderTexture>(m_FrameTextureID) == m_FrameTexturePtr ? m_FrameTexturePtr : nullptr;
}

void VideoPlayer::SetupTargetTexture()
{
    if (!GetEnabled() || GetGameObjectPtr() == nullptr || !GetGameObject().IsActive() || !HasSource() || m_Playback == nullptr)
        return;
    const uint32_t w = m_Playback->GetWidth(), h = m_Playback->GetHeight();
    if (w == 0 || h == 0)
        return;
    RenderTexture* target = Resolve<RenderTexture>(m_TargetTexture.m_InstanceID);
    // Frames go straight into the user's texture only if its size matches the video exactly. A
    // 1920 by 1080 video with a 1024 by 1024 target gets a temporary buffer instead.
    RenderTexture* direct = m_RenderMode == kVideoRenderRenderTexture && target != nullptr && target->GetWidth() == static_cast<int>(w) &&
                                    target->GetHeight() == static_cast<int>(h)
                                ? target
                                : nullptr;
    // Gives back the earlier temporary buffer before the members are overwritten, or it would be
    // lost. The flag still describes the old texture here, so it may change only afterwards; a
    // user's own texture is not released.
    if (!m_UsesTargetTextureDirectly)
        if (RenderTexture* previous = GetFrameTexture())
            GetRenderBufferManager().GetTextures().ReleaseTempBuffer(previous);
    m_UsesTargetTextureDirectly = direct != nullptr;
    m_FrameTexturePtr = direct != nullptr ? direct
                                          : GetRenderBufferManager().GetTextures().GetTempBufferSized(static_cast<int>(w), static_cast<int>(h), 0, 0, 2, 0, 1, 0);
    // The id is kept beside the pointer for the check in GetFrameTexture.
    m_FrameTextureID = m_FrameTexturePtr != nullptr ? m_FrameTexturePtr->GetInstanceID() : 0;
}

void VideoPlayer::ReleaseTargetTexture()
{
    // Only a temporary buffer goes back to the pool; a texture of the user's is merely forgotten.
    if (!m_UsesTargetTextureDirectly)
        if (RenderTexture* texture = GetFrameTexture())
            GetRenderBufferManager().GetTextures().ReleaseTempBuffer(texture);
    m_FrameTexturePtr = nullptr;
    m_FrameTextureID = 0;
}

RenderTexture* VideoPlayer::GetCurrentTexture() const
{
    // Hides the texture until the preparation has finished completely, even if it already exists.
    return m_Playback != nullptr && m_IsPrepared && !m_Preparing ? GetFrameTexture() : nullptr;
}

void RegisterVideoPlayerClass()
{
    // Remembers between calls where the class was registered, so BeginClassRegistration can turn a
    // repeated call away.
    static uint32_t s_RegisteredIn = 0;
    if (!BeginClassRegistration(s_RegisteredIn))
        return;
    // The module's start-up and clean-up functions are handed over together with the class.
    RegisterObjectClass(&VideoPlayer::s_TypeRecord, {"VideoPlayer", "ZeruzEngine.Video", 328, TypeOf<Behaviour>(), false, true}, &ProduceObjectOfClass<VideoPlayer>,
        sizeof(VideoPlayer), "Video", &InitializeVideoModule, nullptr, &CleanupVideoModule);
}
