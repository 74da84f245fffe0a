#include "Modules/Video/Clip/VideoClipPlayback.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "Modules/Audio/Public/AudioSampleProvider.h"
#include "Modules/Video/Platform/VideoPlaybackMgr.h"
#include "Modules/Video/Public/MediaAttributes.h"
#include "Modules/Video/WebM/VideoMediaFactory.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Jobs/JobBatcher.h"
#include "Runtime/Jobs/Jobs.h"

struct VideoClipPlayback::PrepareRequest
{
    std::string path;
    std::string assetPath;
    VideoClipPlayback* playback;
    VideoClipMedia* media;
    bool gpuConversion;
    uint32_t framePoolSize;
    uint64_t size;
    uint64_t offset;
    bool splitAlpha;
};

namespace
{
const double kJustBelowOne = std::ldexp(1.0, -52);

// Network sources open in a few chains so that many of them do not take
// every background worker; main thread only.
std::vector<JobWaitHandle>* g_PrepareChains = nullptr;
size_t g_PrepareChainIndex = 0;
}  // namespace

void VideoClipPlayback::BuildRequestedAttributes(const PrepareRequest& request, SimpleMediaAttributes& attributes)
{
    attributes.SetAlphaMode(request.splitAlpha ? 3 : (request.gpuConversion ? 2 : 0));
    attributes.SetSplitAlpha(request.splitAlpha ? 1 : 0);
}

VideoClipPlayback::VideoClipPlayback(const std::string& path, const std::string& assetPath, uint64_t offset, uint64_t size, uint32_t framePoolSize,
    int containerKind, bool gpuConversion, bool splitAlpha, JobFunc oneShotJob, VideoLoopPointCallback loopPointCallback, void* userData)
    : m_LoopPointCallback(loopPointCallback), m_UserData(userData), m_OneShotJob(oneShotJob), m_OneShotJobData(userData)
{
    const int kind = containerKind == 6 ? ClassifyMediaSource(path) : containerKind;
    VideoClipMedia* media = CreateVideoMedia(kind);
    if (media == nullptr)
    {
        m_Status = kVideoErrorCantReadFile;
        return;
    }
    m_Media = media;
    BackgroundJobQueue* queue = GetBackgroundJobQueue();
    if (queue == nullptr)
    {
        // Preparation runs on the background queue; without one (tools,
        // tests without the job system) the clip cannot be prepared.
        DestroyVideoMedia(media);
        m_Media = nullptr;
        m_Status = kVideoErrorCantReadFile;
        return;
    }
    PrepareRequest* request = new PrepareRequest{path, assetPath, this, media, gpuConversion, framePoolSize, size, offset, splitAlpha};
    if (g_PrepareChains == nullptr)
        g_PrepareChains = new std::vector<JobWaitHandle>(std::max(1u, queue->GetWorkerCount() / 2));
    const JobWaitHandle dependency = media->IsNetworkSource(path) ? (*g_PrepareChains)[g_PrepareChainIndex] : JobWaitHandle();
    m_PrepareJob = queue->ScheduleJob(&PrepareJob, request, dependency, 0);
    (*g_PrepareChains)[g_PrepareChainIndex] = m_PrepareJob;
    g_PrepareChainIndex = (g_PrepareChainIndex + 1) % g_PrepareChains->size();
}

void VideoClipPlayback::PrepareJob(void* data)
{
    PrepareRequest* request = static_cast<PrepareRequest*>(data);
    VideoClipPlayback* self = request->playback;
    VideoClipMedia* media = request->media;
    SimpleMediaAttributes attributes;
    BuildRequestedAttributes(*request, attributes);
    const bool opened = media->Open(request->path.c_str(), request->assetPath.c_str(), request->offset, request->size, 'r', &attributes);
    // The destructor waits for this job, so the playback is alive here even
    // when it is being destroyed (the media then says it was cancelled).
    if (!opened || media->IsCancelled())
    {
        DestroyVideoMedia(media);
        self->m_Media.store(nullptr, std::memory_order_release);
        if (!opened)
            self->m_Status.store(kVideoErrorCantReadFile, std::memory_order_release);
        delete request;
        self->m_PrepareDone.store(true, std::memory_order_release);
        return;
    }
    // No media of this system delivers textures itself, so the memory output
    // serves every clip.
    self->m_Output.store(new VideoMediaMemoryOutput(media, request->gpuConversion, request->framePoolSize), std::memory_order_release);
    self->m_PrepareRequest.store(request, std::memory_order_release);
    self->m_PrepareDone.store(true, std::memory_order_release);
}

bool VideoClipPlayback::PreparationRunning() const
{
    return !m_PrepareJob.IsNull() && !m_PrepareDone.load(std::memory_order_acquire);
}

void VideoClipPlayback::WaitForPreparation()
{
    if (!m_PrepareJob.IsNull())
        GetBackgroundJobQueue()->GetQueue().WaitForJobGroup(m_PrepareJob.group, m_PrepareJob.version);
    while (!m_PrepareJob.IsNull() && !m_PrepareDone.load(std::memory_order_acquire))
        std::this_thread::yield();
}

VideoClipPlayback::~VideoClipPlayback()
{
    if (PreparationRunning())
    {
        if (VideoClipMedia* media = GetMedia())
            media->Cancel();
        WaitForPreparation();
    }
    if (PrepareRequest* request = m_PrepareRequest.exchange(nullptr))
        delete request;
    if (VideoMediaOutput* output = m_Output.exchange(nullptr))
        delete output;
    if (VideoClipMedia* media = m_Media.exchange(nullptr))
        DestroyVideoMedia(media);
    ReleaseAudioOutputs();
}

bool VideoClipPlayback::CompletePreparation(PrepareRequest* request)
{
    if (m_ReleaseRequested)
    {
        m_Prepared = true;
        delete request;
        if (m_Manager != nullptr)
            m_Manager->ReleasePlayback(this);
        return true;
    }
    VideoClipMedia* media = GetMedia();
    if (media == nullptr || media->IsCancelled())
    {
        if (media != nullptr)
            DestroyVideoMedia(media);
        m_Media = nullptr;
        delete request;
        return false;
    }
    SimpleMediaAttributes attributes;
    BuildRequestedAttributes(*request, attributes);
    if (!media->CompleteOpen(request->path.c_str(), request->offset, request->size, &attributes))
    {
        // The output decodes from the media: it goes first.
        delete m_Output.exchange(nullptr);
        DestroyVideoMedia(media);
        m_Media = nullptr;
        m_Status = kVideoErrorCantReadFile;
        delete request;
        return false;
    }
    media->GetAttributes()->GetSize(m_Width, m_Height);
    VideoMediaOutput* output = GetOutput();
    if (output == nullptr || output->GetStatus() != 0)
        m_Status = kVideoErrorCantReadFile;
    else
    {
        output->CreateTextures();
        m_Prepared = true;
    }
    const uint16_t n = GetAudioTrackCount();
    m_DirectAudio.resize(n);
    for (uint16_t i = 0; i < n; ++i)
        ApplyAudioTrackConfig(i);
    delete request;
    return false;
}

void VideoClipPlayback::Update()
{
    if (!m_Prepared && m_PrepareRequest.load(std::memory_order_acquire) != nullptr)
    {
        if (CompletePreparation(m_PrepareRequest.exchange(nullptr)))
            return;
    }
    else if (!m_Prepared && GetStatus() != 0 && m_ReleaseRequested && m_PrepareDone.load(std::memory_order_acquire))
    {
        // A failed preparation ends the deferred release.
        if (m_Manager != nullptr)
            m_Manager->ReleasePlayback(this);
        return;
    }
    VideoPlayback::Update();
    VideoClipMedia* media = GetMedia();
    if (GetStatus() == 0 && media != nullptr && m_Prepared)
        m_Status = media->GetStatus();
    ProcessCompletedSeeks();
    if (m_Prepared)
        CheckEndOfClip();
}

void VideoClipPlayback::ProcessCompletedSeeks()
{
    size_t k = 0;
    while (k < m_SeekRequests.size() && IsJobComplete(m_SeekRequests[k].job))
        ++k;
    if (k == 0)
        return;
    if (m_SeekRequests[k - 1].target != -1.0)
    {
        m_LastReportedTime = -1.0;
        m_FirstFrameAfterSeek = true;
        m_Clock.EndSeek(m_SeekRequests[k - 1].target);
    }
    std::vector<SeekRequest> done(m_SeekRequests.begin(), m_SeekRequests.begin() + static_cast<std::ptrdiff_t>(k));
    m_SeekRequests.erase(m_SeekRequests.begin(), m_SeekRequests.begin() + static_cast<std::ptrdiff_t>(k));
    for (const SeekRequest& r : done)
        if (r.callback != nullptr)
            r.callback(r.userData);
}

void VideoClipPlayback::CheckEndOfClip()
{
    const bool skip = GetSkipOnDrop();
    const double fps = GetFrameRate();
    const double t = skip ? GetTime() : std::max(0.0, static_cast<double>(GetLastFrameIndex()) / fps);
    double end = GetDuration() - kJustBelowOne;
    if (!skip)
        end = (std::floor(end * fps + 0.5) - 1.0) / fps;
    bool notify = false;
    if (!m_Loop)
    {
        if (t >= end && t != m_LastReportedTime)
        {
            Pause();
            notify = true;
        }
    }
    else
    {
        VideoMediaOutput* output = GetOutput();
        const bool internal = output != nullptr && output->LoopsInternally();
        notify = ((skip || internal) && t < m_LastReportedTime) || (!skip && t >= end && t != m_LastReportedTime);
        if (notify && !internal && output != nullptr)
        {
            output->AddLoopOffset(GetDuration());
            m_RewindRequested.store(true, std::memory_order_seq_cst);
        }
    }
    if (notify && m_LoopPointCallback != nullptr)
        m_LoopPointCallback(m_UserData);
    m_LastReportedTime = t;
}

double VideoClipPlayback::GetTime() const
{
    const double t = ClockTime();
    const double d = GetDuration();
    if (d <= 0.0)
        return 0.0;
    return m_Loop ? std::fmod(t, d) : std::min(t, d - kJustBelowOne);
}

void VideoClipPlayback::SetLoop(bool loop)
{
    const double cur = GetTime();
    const bool was = m_Loop;
    m_Loop = loop;
    if (!was || loop)
        return;
    if (VideoMediaOutput* output = GetOutput())
        output->OnLoopDisabled();
    const double d = GetDuration();
    if (d > 0.0)
        m_Clock.EndSeek(std::fmod(cur, d));
}

float VideoClipPlayback::GetFrameRate() const
{
    VideoClipMedia* media = GetMedia();
    return media != nullptr ? media->GetAttributes()->GetFrameRate() : 30.0f;
}

float VideoClipPlayback::GetDuration() const
{
    VideoClipMedia* media = GetMedia();
    return media != nullptr ? static_cast<float>(media->GetDuration()) : 0.0f;
}

uint64_t VideoClipPlayback::GetFrameCount() const
{
    VideoClipMedia* media = GetMedia();
    return media != nullptr ? media->GetFrameCount() : 0;
}

int VideoClipPlayback::GetPixelFormat() const
{
    VideoMediaOutput* output = GetOutput();
    return output != nullptr ? output->GetPixelFormat() : 0;
}

bool VideoClipPlayback::IsReady() const
{
    VideoMediaOutput* output = GetOutput();
    return m_Prepared && m_PendingSeekTime < 0.0 && m_SeekRequests.empty() && output != nullptr && output->IsBuffered();
}

uint16_t VideoClipPlayback::GetAudioTrackCount() const
{
    VideoClipMedia* media = GetMedia();
    return media != nullptr ? media->GetAttributes()->GetAudioTrackCount() : 0;
}

void VideoClipPlayback::GetAudioLanguageCode(uint16_t track, std::string& code) const
{
    VideoClipMedia* media = GetMedia();
    code = media != nullptr ? media->GetAttributes()->GetAudioTrackLanguage(track) : std::string();
}

uint16_t VideoClipPlayback::GetAudioChannelCount(uint16_t track) const
{
    VideoClipMedia* media = GetMedia();
    return media != nullptr ? media->GetAttributes()->GetAudioTrackChannelCount(track) : 0;
}

uint32_t VideoClipPlayback::GetAudioSampleRate(uint16_t track) const
{
    VideoClipMedia* media = GetMedia();
    return media != nullptr ? media->GetAttributes()->GetAudioTrackSampleRate(track) : 0;
}

float VideoClipPlayback::GetDirectAudioVolume(uint16_t track) const { return track < m_DirectAudio.size() ? m_DirectAudio[track].volume : 0.0f; }

void VideoClipPlayback::SetDirectAudioVolume(uint16_t track, float volume)
{
    if (track < m_DirectAudio.size())
        m_DirectAudio[track].volume = volume;
}

bool VideoClipPlayback::GetDirectAudioMute(uint16_t track) const { return track < m_DirectAudio.size() && m_DirectAudio[track].mute; }

void VideoClipPlayback::SetDirectAudioMute(uint16_t track, bool mute)
{
    if (track < m_DirectAudio.size())
        m_DirectAudio[track].mute = mute;
}

uint32_t VideoClipPlayback::GetPixelAspectRatioNumerator() const
{
    uint32_t n = 1, d = 1;
    if (VideoClipMedia* media = GetMedia())
        media->GetAttributes()->GetPixelAspectRatio(n, d);
    return n;
}

uint32_t VideoClipPlayback::GetPixelAspectRatioDenominator() const
{
    uint32_t n = 1, d = 1;
    if (VideoClipMedia* media = GetMedia())
        media->GetAttributes()->GetPixelAspectRatio(n, d);
    return d;
}

bool VideoClipPlayback::CanBeReleased() const
{
    return m_Prepared || (GetStatus() != 0 && m_PrepareRequest.load(std::memory_order_acquire) == nullptr && !PreparationRunning());
}

void VideoClipPlayback::StopImpl()
{
    VideoMediaOutput* output = GetOutput();
    if (output == nullptr)
        return;
    JobBatcher batch(0, -1);
    JobWaitHandle handle;
    output->ScheduleFlush(handle, batch, m_LastJob);
    m_LastJob = handle;
}

void VideoClipPlayback::SeekImpl(double time, SeekCompletedCallback done, void* userData)
{
    VideoClipMedia* media = GetMedia();
    if (media == nullptr)
        return;
    const double cur = GetTime();
    const int64_t i0 = media->TimeToFrame(cur);
    const int64_t i1 = media->TimeToFrame(time);
    m_CatchUpSeek = false;
    const double duration = GetDuration();
    const double loops = duration > 0.0 ? std::floor(ClockTime() / duration) : 0.0;
    if (i0 != i1)
    {
        FlushAudioOutputs();
        if (i1 != i0 + 1)
        {
            m_Generation.fetch_add(1);
            m_SeekCallback = done;
            m_SeekUserData = userData;
            const uint64_t count = media->GetFrameCount();
            const double last = media->FrameToTime(count > 0 ? static_cast<int64_t>(count) - 1 : 0);
            const double target = std::min(time, last);
            // Read only on the main thread, by the manager's next pass.
            m_PendingSeekTime = target > 0.0 ? target : 0.0;
            return;
        }
        StepForward();
    }
    m_Clock.EndSeek(duration * loops + time);
    if (done != nullptr)
        done(userData);
}

void VideoClipPlayback::SeekToFrameImpl(int64_t frame, SeekCompletedCallback done, void* userData)
{
    if (VideoClipMedia* media = GetMedia())
        SeekImpl(media->FrameToTime(frame), done, userData);
}

void VideoClipPlayback::RequestCatchUpSeek(double target)
{
    m_Clock.BeginSeek();
    SeekImpl(target, &OnCatchUpSeekDone, this);
    m_CatchUpSeek = true;
}

void VideoClipPlayback::OnCatchUpSeekDone(void* data)
{
    VideoClipPlayback* self = static_cast<VideoClipPlayback*>(data);
    self->m_Clock.EndSeek(self->GetTime());
}

void VideoClipPlayback::StepForward()
{
    VideoClipMedia* media = GetMedia();
    VideoMediaOutput* output = GetOutput();
    if (!m_Prepared || media == nullptr || output == nullptr)
        return;
    const double fps = media->GetAttributes()->GetFrameRate();
    if (std::floor(fps * GetTime() + 0.5) + 1.0 >= static_cast<double>(GetFrameCount()))
        return;
    const double now = ClockTime();
    const double next = now + (fps != 0.0 ? 1.0 / fps : 0.0);
    output->Step(now, next, this);
    m_Clock.EndSeek(next);
}

void VideoClipPlayback::SetPlaybackRate(float rate)
{
    if (static_cast<double>(rate) == m_Clock.GetRate())
        return;
    for (const VideoAudioTrackOutput& track : GetAudioTrackOutputs())
        if (track.provider != nullptr)
            track.provider->SetSpeed(rate);
    m_Clock.EndSeek(m_Loop ? ClockTime() : GetTime());
    m_Clock.SetRate(rate);
}

bool VideoClipPlayback::FetchFrame(RenderTexture* target, int64_t& frameIndex) { return FetchFrameAt(ClockTime(), target, &frameIndex); }

bool VideoClipPlayback::FetchFrameAt(double time, RenderTexture* target, int64_t* frameIndex)
{
    VideoMediaOutput* output = GetOutput();
    if (!m_Prepared || output == nullptr || !((m_PendingSeekTime < 0.0 && m_SeekRequests.empty()) || m_CatchUpSeek))
        return false;
    VideoMediaOutputFrame* frame = nullptr;
    const bool found = output->FindFrame(time, this, frame);
    if (frame == nullptr && !found)
        return false;
    const bool rewindBusy = m_RewindRequested.load() || !IsJobComplete(m_RewindJob);
    int64_t index = -1;
    if (!output->PresentFrame(target, frame, this, rewindBusy, index))
        return false;
    if (frameIndex != nullptr)
        *frameIndex = index;
    return true;
}

bool VideoClipPlayback::FetchFrameInOrder(RenderTexture* target, int64_t& frameIndex)
{
    VideoMediaOutput* output = GetOutput();
    if (!m_Prepared || output == nullptr || m_PendingSeekTime >= 0.0 || !m_SeekRequests.empty())
        return false;
    double next = 0.0;
    if (!output->GetFirstReadyFrameTime(next) && !(output->HasEnoughFrames() && output->GetFirstReadyFrameTime(next)))
        return false;
    double t;
    if (!m_Clock.IsPaused())
        t = std::min(next, ClockTime());
    else
        t = m_FirstFrameAfterSeek ? next : static_cast<double>(GetLastFrameIndex()) / GetFrameRate();
    const bool r = FetchFrameAt(t, target, &frameIndex);
    if (r)
        m_FirstFrameAfterSeek = false;
    return r;
}

void VideoClipPlayback::ApplyAudioTrackConfig(uint16_t track)
{
    VideoClipMedia* media = GetMedia();
    if (media == nullptr)
        return;
    const uint16_t channels = media->GetAttributes()->GetAudioTrackChannelCount(track);
    const uint32_t rate = media->GetAttributes()->GetAudioTrackSampleRate(track);
    const bool enabled = channels != 0 && rate != 0 && IsAudioTrackEnabled(track);
    media->EnableAudioTrack(track, enabled);
    if (enabled)
        CreateAudioTrackOutput(track, channels, rate);
}
