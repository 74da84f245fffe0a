/*
 * Keeps a fixed pool of CPU frames between a decoder running in jobs and the main thread that
 * shows them. ScheduleDecode chains jobs that each claim a free frame, decode into it and mark it
 * ready; FindFrame then picks the frame for a clock time, PresentFrame uploads and blits it, and
 * ReleaseUpTo sends it and the older ones back for reuse. The queue's lock guards the lists and
 * the claiming of frames, while the render thread only clears a frame's two atomic flags. Looping
 * adds a growing offset to frame times, so the clock can run on past the clip's end. A seek goes
 * through ScheduleFlush first and ScheduleDecode after it, because the flush changes how many jobs
 * the next decode schedules.
 */
#include "Modules/Video/Clip/VideoMediaMemoryOutput.h"

#include "Modules/Audio/Public/AudioSampleProvider.h"
#include "Modules/Video/Public/MediaAttributes.h"
#include "Modules/Video/Public/VideoDecode.h"
#include "Modules/Video/Public/VideoPlayback.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Jobs/JobBatcher.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace
{
// One gate and its data serve all outputs of the process, and each decode job reads them as it
// starts.
std::atomic<VideoMediaMemoryOutput::DecodeGate> g_DecodeGate{nullptr};
std::atomic<void*> g_DecodeGateData{nullptr};
constexpr uint32_t kHiddenNotSaved = 61;

Texture2D* MakePlaneTexture(const char* name, int width, int height, TextureFormat format)
{
    Texture2D* texture = Texture2D::CreateFromCode(kInstantiateOrCreateFromCodeAwakeFromLoad, kMemVideo);
    texture->SetHideFlags(kHiddenNotSaved);
    texture->SetName(name);
    // Sizes are clamped to 1 because halved chroma sizes can reach zero: a video one pixel high
    // has a chroma height of 1 / 2 = 0.
    texture->InitTexture(std::max(1, width), std::max(1, height), format, 0, 1, 1);
    // The planes come from the frames: no CPU copy in the texture.
    texture->ReleaseTextureData();
    texture->SetFilterMode(0);
    return texture;
}

// Textures are held by instance ID and looked up at each use, so one destroyed elsewhere gives
// null here and not a dangling pointer. ID 0 means the texture was not created.
Texture2D* TextureOf(int32_t id)
{
    return id != 0 ? dynamic_cast<Texture2D*>(InstanceIDToObject(id)) : nullptr;
}

// Runs on the render thread once the device has taken the upload's pixels.
void FinishUploadOnRenderThread(int, void* data)
{
    // The flags are cleared without the queue's lock. The frame stays in the uploading list, which
    // this thread does not touch, until CandidateFor sees both flags down and moves it back.
    VideoClipImage* frame = static_cast<VideoClipImage*>(data);
    frame->ready = false;
    frame->inUse = false;
}

// Frames the device may still read are deleted after what it has queued.
void DeleteFramesOnRenderThread(int, void* data)
{
    delete static_cast<std::vector<std::unique_ptr<VideoClipImage>>*>(data);
}

double FrameDuration(VideoClipMedia* media)
{
    // A rate of zero gives a duration of zero, which also makes every length computed by SecondsOf
    // zero, and avoids a division by zero.
    const double fps = media->GetAttributes()->GetFrameRate();
    return fps != 0.0 ? 1.0 / fps : 0.0;
}

// A time wrapped into the clip, or held just inside its end.
double IntoClip(VideoPlayback* playback, double t)
{
    const double d = playback->GetDuration();
    // A looping clip without a duration gives 0, since fmod by zero would give a NaN that spreads
    // into the seek target.
    if (playback->GetLoop())
        return d > 0.0 ? std::fmod(t, d) : 0.0;
    return std::min(d - std::ldexp(1.0, -52), t);
}
}

// Adds with a compare-and-exchange loop: a failed exchange reloads `old`, so an addition made by
// another thread in between is kept and the sum is tried again on top of it.
void VideoFrameQueue::AddLoopOffset(float seconds)
{
    float old = loopOffset.load();
    while (!loopOffset.compare_exchange_weak(old, old + seconds))
    {
    }
}

// Shared by all jobs of one ScheduleDecode call. `references` starts at the number of jobs and the
// last one to end deletes the record. The pointers are not owned, so the output, media, providers
// and generation counter must outlive the jobs.
struct VideoMediaMemoryOutput::DecodeRecord
{
    VideoMediaMemoryOutput* output;
    VideoClipMedia* media;
    bool planar;
    bool loop;
    int32_t generation;
    std::atomic<int32_t>* generationAddress;
    std::vector<AudioSampleProvider*> providers;
    std::atomic<int32_t> references;
};

void VideoMediaMemoryOutput::SetDecodeGate(DecodeGate gate, void* userData)
{
    // The data is stored before the gate, so a job that sees the new gate also sees its data.
    g_DecodeGateData.store(userData);
    g_DecodeGate.store(gate);
}

// Builds the pool once; it does not grow later. A frame that cannot be allocated ends the loop,
// and the output works with those made so far, perhaps none.
VideoMediaMemoryOutput::VideoMediaMemoryOutput(VideoClipMedia* media, bool planarRequested, uint32_t poolSizeLimit) : m_Media(media)
{
    MediaAttributes* attributes = media->GetAttributes();
    const int kind = attributes->GetMediaKind();
    attributes->GetSize(m_Width, m_Height);
    m_Planar = planarRequested && (kind == 0 || kind == 1 || kind == 3 || kind == 4 || kind == 5);
    m_SplitAlpha = m_Planar && (attributes->GetAlphaMode() == 1 || attributes->GetAlphaMode() == 3);
    m_SeparateChroma = media->HasSeparateChromaPlanes();
    // A clip shorter than the limit gets one pool frame per clip frame: a limit of 10 and a clip
    // of 4 frames give 4.
    const uint64_t pool = std::min<uint64_t>(poolSizeLimit, media->GetFrameCount());
    const int s = m_SplitAlpha ? 1 : 0;
    const int w = static_cast<int>(m_Width), h = static_cast<int>(m_Height);
    for (uint64_t i = 0; i < pool; ++i)
    {
        auto frame = std::make_unique<VideoClipImage>();
        if (!IsValidImageSize(std::max(1, w << s), std::max(1, h), kTexFormatRGBA32) || w <= 0 || h <= 0)
            break;
        if (m_Planar)
        {
            // Split alpha doubles the stored width. A 1920x1080 clip then has a 3840x1080 luma
            // plane and 1920x540 chroma; without it they are 1920x1080 and 960x540. CreateTextures
            // must arrive at the same sizes, as the planes are uploaded whole.
            frame->image.Init(w << s, h, 0, kTexFormatAlpha8);
            const int cw = std::max(1, (w << s) / 2), ch = std::max(1, h / 2);
            // Without separate chroma planes, both chroma channels share this two-channel image
            // and vPlane stays null.
            frame->uPlane = std::make_unique<Image>(cw, ch, m_SeparateChroma ? kTexFormatAlpha8 : kTexFormatRG16, kMemImage);
            if (m_SeparateChroma)
                frame->vPlane = std::make_unique<Image>(cw, ch, kTexFormatAlpha8, kMemImage);
            if (frame->uPlane->GetImageData() == nullptr || (m_SeparateChroma && frame->vPlane->GetImageData() == nullptr))
                break;
        }
        else
            frame->image.Init(w, h, 0, kTexFormatRGBA32);
        if (frame->image.GetImageData() == nullptr)
            break;
        // The queue holds plain pointers and m_Pool owns the frames, so moving a frame between
        // lists does not affect its lifetime.
        m_Queue.frames.push_back(frame.get());
        m_Pool.push_back(std::move(frame));
    }
    // Counts the frames really made, not those asked for. Free-frame counts, the buffered test and
    // the catch-up window all build on it.
    m_Queue.frameCount = m_Pool.size();
}

VideoMediaMemoryOutput::~VideoMediaMemoryOutput()
{
    {
        std::lock_guard<std::recursive_mutex> guard(m_Queue.lock);
        m_Queue.frames.clear();
        m_Queue.uploading.clear();
    }
    // Ownership of the whole pool passes to the render thread, which deletes it after the uploads
    // queued earlier. Without a device nothing reads the frames, and m_Pool frees them as a
    // member.
    if (IsGfxDeviceCreated())
        GetGfxDevice().RunRenderThreadCallbackWithData(&DeleteFramesOnRenderThread, new std::vector<std::unique_ptr<VideoClipImage>>(std::move(m_Pool)));
    for (int32_t id : {m_YTexture, m_UTexture, m_VTexture})
        if (Texture2D* t = TextureOf(id))
            DestroySingleObject(t);
}

void VideoMediaMemoryOutput::CreateTextures()
{
    // RGBA output makes its single texture in PresentFrame, when the first frame is shown.
    if (!m_Planar)
        return;
    const int w = static_cast<int>(m_Width), h = static_cast<int>(m_Height), s = m_SplitAlpha ? 1 : 0;
    const int chromaWidth = m_SplitAlpha ? w : w / 2;
    m_YTexture = MakePlaneTexture("VideoMediaMemoryOutput_YTex", w << s, h, kTexFormatAlpha8)->GetInstanceID();
    m_UTexture = MakePlaneTexture("VideoMediaMemoryOutput_UTex", chromaWidth, h / 2, m_SeparateChroma ? kTexFormatAlpha8 : kTexFormatRG16)->GetInstanceID();
    if (m_SeparateChroma)
        m_VTexture = MakePlaneTexture("VideoMediaMemoryOutput_VTex", chromaWidth, h / 2, kTexFormatAlpha8)->GetInstanceID();
    if (!IsVideoDecodeAvailable())
        m_Status = 8;
}

// The chroma layout is tested first, then split alpha, then the media kind. Separate planes
// without split alpha give pass 0, and a shared chroma plane without it gives 11.
int VideoMediaMemoryOutput::GetConversionPass() const
{
    const int kind = m_Media->GetAttributes()->GetMediaKind();
    if (m_SeparateChroma)
        return !m_SplitAlpha ? 0 : (kind == 1 ? 2 : 1);
    return !m_SplitAlpha ? 11 : (kind == 0 ? 1 : 12);
}

// Uploads the frame's planes, converts them into the target and reports the frame's index. A
// non-null frame returns true even when nothing could be uploaded; `frameIndex` then keeps the
// caller's value.
bool VideoMediaMemoryOutput::PresentFrame(RenderTexture* target, VideoMediaOutputFrame* out, VideoPlayback* playback, bool, int64_t& frameIndex)
{
    VideoClipImage* frame = static_cast<VideoClipImage*>(out);
    if (frame == nullptr)
        return false;
    bool uploaded = false;
    if (m_Planar)
    {
        Texture2D* y = TextureOf(m_YTexture);
        Texture2D* u = TextureOf(m_UTexture);
        Texture2D* v = m_SeparateChroma ? TextureOf(m_VTexture) : nullptr;
        if (y != nullptr && u != nullptr && frame->image.GetImageData() != nullptr && frame->uPlane != nullptr)
        {
            y->UploadExternalPixels(frame->image, 0);
            u->UploadExternalPixels(*frame->uPlane, 0);
            if (v != nullptr && frame->vPlane != nullptr)
                v->UploadExternalPixels(*frame->vPlane, 0);
            if (v != nullptr)
                BlitVideoDecodePlanes3(GetConversionPass(), y, u, v, target);
            else
                BlitVideoDecodePlanes(GetConversionPass(), y, u, target);
            frameIndex = static_cast<int64_t>(frame->frameIndex);
            uploaded = true;
        }
    }
    else if (frame->image.GetImageData() != nullptr)
    {
        // RGBA frames reach the target through a plane texture of their own.
        Texture2D* rgba = TextureOf(m_YTexture);
        if (rgba == nullptr)
        {
            rgba = MakePlaneTexture("VideoMediaMemoryOutput_YTex", static_cast<int>(m_Width), static_cast<int>(m_Height), kTexFormatRGBA32);
            m_YTexture = rgba->GetInstanceID();
        }
        rgba->UploadExternalPixels(frame->image, 0);
        const float scale[2] = {1.0f, 1.0f}, offset[2] = {0.0f, 0.0f};
        BlitVideoDecodePass(3, rgba, target, scale, offset);
        frameIndex = static_cast<int64_t>(frame->frameIndex);
        uploaded = true;
    }
    // While paused the frame stays in the queue, so the same picture can be found and presented
    // again. `uploaded` decides whether it must wait for the device or is free at once.
    if (playback->IsPlaying())
        ReleaseUpTo(frame, uploaded);
    return true;
}

bool VideoMediaMemoryOutput::IsBuffered()
{
    // Half the pool, rounded down, is enough: a pool of 5 counts as buffered with 2 ready frames.
    return GetReadyFrameCount() >= m_Queue.frameCount / 2;
}

uint32_t VideoMediaMemoryOutput::GetReadyFrameCount()
{
    // The lock is recursive because GetFreeFrameCount calls this while holding it. Frames in the
    // uploading list may still have `ready` set but are not counted, as they have left `frames`.
    std::lock_guard<std::recursive_mutex> guard(m_Queue.lock);
    uint32_t n = 0;
    for (const VideoClipImage* f : m_Queue.frames)
        n += f->ready ? 1 : 0;
    return n;
}

int VideoMediaMemoryOutput::GetPixelFormat()
{
    const int mode = m_Media->GetAttributes()->GetAlphaMode();
    return (m_Planar ? m_SplitAlpha : (mode == 1 || mode == 3)) ? 1 : 0;
}

// Gives the time on the running clock, loop offset included: a frame at 0.5 s in the second pass
// of a 10 s clip is reported as 10.5.
bool VideoMediaMemoryOutput::GetFirstReadyFrameTime(double& time)
{
    std::lock_guard<std::recursive_mutex> guard(m_Queue.lock);
    for (const VideoClipImage* f : m_Queue.frames)
        if (f->ready)
        {
            time = f->time + f->loopOffset;
            return true;
        }
    return false;
}

int32_t VideoMediaMemoryOutput::GetFreeFrameCount()
{
    // A decode marks its frame ready and leaves the in-flight count under
    // the queue's lock: read both under it, or a decode ending between the
    // two reads is counted as neither and a frame too many looks free.
    // Frames in the uploading list are still read by the device, and no
    // decode can take them before the next lookup moves them back.
    std::lock_guard<std::recursive_mutex> guard(m_Queue.lock);
    const int64_t free = static_cast<int64_t>(m_Queue.frameCount) - GetReadyFrameCount() - static_cast<int64_t>(m_Queue.uploading.size()) -
                         m_Queue.decodesInFlight.load();
    return static_cast<int32_t>(std::max<int64_t>(0, free));
}

// The window is in frames: those that go by while the whole pool is decoded, held between 5 and
// 50. With 10 pool frames, 0.02 s per decode, 30 frames per second and a factor of 1 it is 10 *
// 0.02 * 30 = 6.
double VideoMediaMemoryOutput::GetCatchUpWindow()
{
    const double window = m_CatchUpFactor * static_cast<double>(m_Queue.frameCount) * m_Media->GetDecodeTimeAverage().Get() *
                          m_Media->GetAttributes()->GetFrameRate();
    return std::min(50.0, std::max(5.0, window));
}

double VideoMediaMemoryOutput::SecondsOf(VideoPlayback* playback, double frames) const
{
    // Speeds below 1 in size count as 1 and the sign is kept, so slow playback does not shrink the
    // tolerance. When the media and playback rates are equal they cancel out: 5 frames at speed 2
    // give 5 * 2 / 30 = 0.33 s, and at speed 0.5 they give 0.17 s.
    const double speed = playback->GetPlaybackSpeed();
    return std::copysign(std::max(std::fabs(speed), 1.0), speed) * frames * FrameDuration(m_Media) * playback->GetFrameRate() / 30.0;
}

// Returns the latest ready frame due at `t`, or null. The caller must hold the queue's lock.
// `first` and `last` receive the times of the ready run's ends and are left untouched when no
// frame is ready.
VideoClipImage* VideoMediaMemoryOutput::CandidateFor(double t, double* first, double* last)
{
    const double fd = FrameDuration(m_Media);
    // Uploads the device has finished with become free frames again.
    for (auto it = m_Queue.uploading.begin(); it != m_Queue.uploading.end();)
    {
        if (!(*it)->ready && !(*it)->inUse)
        {
            m_Queue.frames.push_back(*it);
            it = m_Queue.uploading.erase(it);
        }
        else
            ++it;
    }
    VideoClipImage* candidate = nullptr;
    double best = std::numeric_limits<double>::max();
    bool any = false;
    for (VideoClipImage* f : m_Queue.frames)
    {
        // Ready frames form an unbroken run from the front, so the first one not ready ends the
        // search. Whoever reorders the list must keep it that way, or ready frames behind a gap
        // are not found.
        if (!f->ready)
            break;
        const double ft = f->time + f->loopOffset;
        if (!any && first != nullptr)
            *first = ft;
        if (last != nullptr)
            *last = ft;
        any = true;
        // The hundredth of a frame absorbs rounding between clock and frame times. With 0.04 s
        // frames and t = 0.08 the limit is 0.0804, so the frame at 0.08 is taken over the one at
        // 0.04, and 0.12 is still too early.
        const double limit = t + 0.01 * fd;
        if (ft < limit && limit - ft < best)
        {
            best = limit - ft;
            candidate = f;
        }
    }
    return candidate;
}

// Looks up the frame for `t` and, when playback has drifted too far from the decoded frames, also
// asks for a seek. A frame that was found is still returned in that case, so the picture goes on
// while the seek runs.
bool VideoMediaMemoryOutput::FindFrame(double t, VideoPlayback* playback, VideoMediaOutputFrame*& out)
{
    // NaN marks "no ready frame", because CandidateFor leaves both values alone then. An empty
    // queue says nothing about drift, so it does not start a catch-up.
    double first = std::numeric_limits<double>::quiet_NaN(), last = first;
    VideoClipImage* frame = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(m_Queue.lock);
        frame = CandidateFor(t, &first, &last);
    }
    out = frame;
    if (std::isnan(first) || std::isnan(last))
        return false;
    if (playback->GetSkipOnDrop() && playback->GetFrameCount() >= 21 && playback->GetPlaybackRate() != 0.0f && playback->IsPlaying())
    {
        const double window = SecondsOf(playback, GetCatchUpWindow());
        const double lag = SecondsOf(playback, 5.0);
        // With a frame in hand, only being more than 5 frames late counts. With none, either the
        // clock has passed the last ready frame by that much, or the first one lies further ahead
        // than the catch-up window.
        const bool catchUp = frame != nullptr ? t - (frame->time + frame->loopOffset) > lag : (t - last > lag || first - t > window);
        if (catchUp)
        {
            SkipAhead(playback, IntoClip(playback, t));
            // While lookups keep finding no frame, each catch-up widens the next window by a
            // quarter, up to the limit of 50 frames: 6 frames become 7.5, then 9.4. Finding a
            // frame sets the factor back to 1.
            m_CatchUpFactor *= 1.25;
        }
    }
    if (frame == nullptr)
        return false;
    m_CatchUpFactor = 1.0;
    return true;
}

void VideoMediaMemoryOutput::SkipAhead(VideoPlayback* playback, double target)
{
    // Aims past the current time by the window and the usual seek time, as the clock moves on
    // while the seek runs. The sum can pass the end, so it is wrapped or clamped again: in a 10 s
    // clip 9.8 + 0.5 becomes 0.3 when looping and 10 otherwise.
    target += SecondsOf(playback, GetCatchUpWindow()) + m_Media->GetSeekTimeAverage().Get();
    const double d = playback->GetDuration();
    target = playback->GetLoop() ? (d > 0.0 ? std::fmod(target, d) : 0.0) : std::min(target, d);
    // A playback that does not implement the seeker interface, or has a seek pending, is left as
    // it is.
    VideoCatchUpSeeker* seeker = dynamic_cast<VideoCatchUpSeeker*>(playback);
    if (seeker != nullptr && seeker->CanRequestCatchUpSeek())
        seeker->RequestCatchUpSeek(target);
}

void VideoMediaMemoryOutput::ReleaseUpTo(VideoClipImage* frame, bool uploaded)
{
    std::lock_guard<std::recursive_mutex> guard(m_Queue.lock);
    // A flush or an earlier release may have moved the frame already. Without this test the loop
    // below would not meet it and would go on through the ready frames behind it.
    if (std::find(m_Queue.frames.begin(), m_Queue.frames.end(), frame) == m_Queue.frames.end())
        return;
    while (!m_Queue.frames.empty())
    {
        VideoClipImage* f = m_Queue.frames.front();
        m_Queue.frames.pop_front();
        const bool last = f == frame;
        if (last && uploaded)
        {
            // The uploaded frame keeps its flags so that no decode overwrites pixels the device is
            // still to read. Releasing C from A B C D leaves D A B in the queue, with A and B
            // free, and C in the uploading list.
            m_Queue.uploading.push_back(f);
            if (IsGfxDeviceCreated())
                GetGfxDevice().RunRenderThreadCallbackWithData(&FinishUploadOnRenderThread, f);
        }
        else
        {
            f->ready = f->inUse = false;
            m_Queue.frames.push_back(f);
        }
        if (last)
            break;
    }
}

// Clears the same flags as the render-thread callback. The frame rejoins the queue at the next
// CandidateFor, not here.
void VideoMediaMemoryOutput::FinishUpload(VideoClipImage* frame)
{
    std::lock_guard<std::recursive_mutex> guard(m_Queue.lock);
    frame->ready = frame->inUse = false;
}

// Moves one step on by dropping the frame shown at `now` and those before it, without an upload.
// Each track's provider then skips the sound of the step: 0.5 s at 48000 Hz is 24000 sample
// frames.
void VideoMediaMemoryOutput::Step(double now, double next, VideoPlayback* playback)
{
    VideoClipImage* frame = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(m_Queue.lock);
        frame = CandidateFor(now, nullptr, nullptr);
    }
    if (frame != nullptr && next > frame->time + frame->loopOffset)
        ReleaseUpTo(frame, false);
    // The step's sound is skipped, not played late.
    for (const VideoAudioTrackOutput& track : playback->GetAudioTrackOutputs())
        if (track.provider != nullptr)
            track.provider->AddFramesToSkip(static_cast<int32_t>((next - now) * track.provider->GetSampleRate()));
}

// Keeps the frames of the pass being played and frees those decoded for later passes. With offsets
// 0, 0, 10, 10 the first two stay and the last two are freed; with 10, 10 both stay and their
// offset becomes 0.
void VideoMediaMemoryOutput::OnLoopDisabled()
{
    std::lock_guard<std::recursive_mutex> guard(m_Queue.lock);
    double smallest = std::numeric_limits<double>::max();
    for (const VideoClipImage* f : m_Queue.frames)
        if (f->inUse)
            smallest = std::min(smallest, f->loopOffset);
    bool freed = false;
    for (VideoClipImage* f : m_Queue.frames)
    {
        if (!f->inUse)
            continue;
        if (f->loopOffset <= smallest)
            f->loopOffset = 0.0;
        else
        {
            f->ready = f->inUse = false;
            freed = true;
        }
    }
    // Freed frames must not sit between ready ones: move them behind.
    std::stable_partition(m_Queue.frames.begin(), m_Queue.frames.end(), [](const VideoClipImage* f) { return f->inUse.load(); });
    // If frames were freed, the decoder has already gone back to the start. The offset then stays
    // above zero, which keeps jobs scheduled without looping from decoding the clip's beginning
    // again until a flush clears it.
    if (!freed)
        m_Queue.loopOffset.store(0.0f);
}

// Frees the frames in the queue but not those in the uploading list, which the device may still
// read.
void VideoMediaMemoryOutput::FlushJob(void* userData)
{
    VideoFrameQueue& queue = static_cast<VideoMediaMemoryOutput*>(userData)->m_Queue;
    std::lock_guard<std::recursive_mutex> guard(queue.lock);
    for (VideoClipImage* f : queue.frames)
        f->ready = f->inUse = false;
    queue.loopOffset.store(0.0f);
}

void VideoMediaMemoryOutput::ScheduleFlush(JobWaitHandle& out, JobBatcher& batch, const JobWaitHandle& dependsOn)
{
    batch.ScheduleJob(out, &FlushJob, this, dependsOn);
    m_FlushAhead = true;
}

// Schedules one job per frame that can be filled, each waiting for the one before, so the decoder
// and the audio scratch buffer serve one job at a time and frames arrive in order. `out` is the
// last job, for later work to wait on.
void VideoMediaMemoryOutput::ScheduleDecode(JobWaitHandle& out, const std::vector<AudioSampleProvider*>& providers, VideoClipMedia* media, bool loop,
    std::atomic<int32_t>* generation, JobBatcher& batch, const JobWaitHandle& dependsOn, float speed)
{
    int32_t n = 0;
    if (m_FlushAhead)
    {
        // The jobs before the flush end first, and the flush frees every
        // frame of the queue: a seek's pass refills the whole queue.
        std::lock_guard<std::recursive_mutex> guard(m_Queue.lock);
        n = static_cast<int32_t>(m_Queue.frameCount - m_Queue.uploading.size());
        m_FlushAhead = false;
    }
    else
        n = GetFreeFrameCount();
    // At least one job is scheduled even with no free frame; if none has come free when it runs,
    // it ends without decoding.
    n = std::max(1, n);
    // The generation is copied now. Once the caller changes the counter, jobs still waiting see
    // the difference and leave without decoding.
    DecodeRecord* record = new DecodeRecord{this, media, m_Planar, loop && speed != 0.0f && LoopsInternally(), generation->load(), generation, providers, {n}};
    // Counted before the first job is scheduled, since a job may end at once and take its share
    // off again.
    m_Queue.decodesInFlight.fetch_add(n);
    JobWaitHandle previous = dependsOn;
    for (int32_t i = 0; i < n; ++i)
    {
        JobWaitHandle handle;
        batch.ScheduleJob(handle, &DecodeJob, record, previous);
        previous = handle;
    }
    out = previous;
}

void VideoMediaMemoryOutput::DecodeJob(void* userData)
{
    DecodeRecord* record = static_cast<DecodeRecord*>(userData);
    VideoMediaMemoryOutput* output = record->output;
    VideoFrameQueue& queue = output->m_Queue;
    if (DecodeGate gate = g_DecodeGate.load())
        gate(g_DecodeGateData.load());
    VideoClipImage* frame = nullptr;
    if (record->generationAddress->load() == record->generation)
    {
        std::lock_guard<std::recursive_mutex> guard(queue.lock);
        uint64_t ready = 0;
        for (const VideoClipImage* f : queue.frames)
            ready += f->ready ? 1 : 0;
        // A job that does not loop stops taking frames once the offset is above zero, because the
        // decoder has then rewound and would deliver the start of the clip again.
        if (ready < queue.frameCount && (record->loop || queue.loopOffset.load() <= 0.0f))
            for (VideoClipImage* f : queue.frames)
                if (!f->inUse)
                {
                    frame = f;
                    // Claiming the frame under the lock lets the slow decode below run without it,
                    // so the main thread can go on looking up frames.
                    f->inUse = true;
                    f->ready = false;
                    break;
                }
    }
    if (frame != nullptr)
    {
        VideoClipMedia* media = record->media;
        const auto start = std::chrono::steady_clock::now();
        VideoFrameInfo info;
        const bool ok = record->planar ? media->DecodeNextFrameYUV(&frame->image, frame->uPlane.get(), frame->vPlane.get(), &info)
                                       : media->DecodeNextFrameRGBA(&frame->image, &info);
        // A failed decode gives its frame back and leaves the in-flight count, but adds nothing to
        // the decode time average.
        if (!ok)
        {
            std::lock_guard<std::recursive_mutex> guard(queue.lock);
            frame->ready = frame->inUse = false;
            queue.decodesInFlight.fetch_sub(1);
        }
        else
        {
            MediaAttributes* attributes = media->GetAttributes();
            for (size_t track = 0; track < record->providers.size(); ++track)
            {
                AudioSampleProvider* provider = record->providers[track];
                // The generation is tested again because a seek may have come during the decode;
                // sound from the old position must not reach the provider.
                if (provider == nullptr || record->generationAddress->load() != record->generation)
                    continue;
                const uint16_t channels = attributes->GetAudioTrackChannelCount(static_cast<uint16_t>(track));
                std::vector<float>& scratch = output->m_AudioScratch;
                // Asks for as much sound as the provider has room for: 1000 free sample frames in
                // 2 channels make 2000 floats. The size is read again after the call, as the media
                // receives the vector itself and can resize it.
                scratch.resize(static_cast<size_t>(provider->GetFreeSampleFrameCount()) * channels);
                media->ReadAudioSamples(static_cast<uint16_t>(track), scratch);
                if (!scratch.empty() && provider->GetChannelCount() > 0)
                    provider->QueueSampleFrames(scratch.data(), static_cast<uint32_t>(scratch.size() / provider->GetChannelCount()));
            }
            std::lock_guard<std::recursive_mutex> guard(queue.lock);
            frame->time = info.time;
            // The frame takes the offset before the rewind below raises it, so the last frame of a
            // pass still belongs to that pass.
            frame->loopOffset = queue.loopOffset.load();
            frame->frameIndex = static_cast<uint64_t>(std::max<int64_t>(0, info.frameIndex));
            frame->ready = true;
            queue.decodesInFlight.fetch_sub(1);
        }
        // The measured time covers the audio work as well as the picture, so the catch-up window
        // reflects the cost of a whole job.
        if (ok)
            media->GetDecodeTimeAverage().AddSeconds(std::chrono::duration<float>(std::chrono::steady_clock::now() - start).count());
        // After the last frame the decoder goes back and later frames move on by one duration. In
        // a 300-frame clip of 10 s, frame 299 triggers this, and the next frame 0 is queued at 10
        // s, right behind it.
        if (record->loop && media->GetFrameCount() > 0 && info.frameIndex >= static_cast<int64_t>(media->GetFrameCount()) - 1)
        {
            media->Rewind();
            queue.AddLoopOffset(static_cast<float>(media->GetDuration()));
        }
    }
    else
    {
        std::lock_guard<std::recursive_mutex> guard(queue.lock);
        queue.decodesInFlight.fetch_sub(1);
    }
    // fetch_sub returns the value before the subtraction, so 1 marks the last job, whether or not
    // it decoded anything.
    if (record->references.fetch_sub(1) == 1)
        delete record;
}
