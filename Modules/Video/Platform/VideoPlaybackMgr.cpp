/*
 * Creates, services and releases video playbacks behind a table of backend functions. Each frame
 * Update picks the clip playbacks that most need work and chains their flush, seek, rewind and
 * decode jobs one after another through the playback's last job handle. A generation counter in
 * each playback lets queued seeks and rewinds notice that they are outdated. Releasing a clip
 * playback is split up: the main thread unlists it, a background job closes its media once earlier
 * work is done, and a later Update deletes it through a locked hand-over record. That record can
 * outlive the manager when release jobs are still running.
 */
#include "Modules/Video/Platform/VideoPlaybackMgr.h"
#include "Modules/Video/Platform/VideoTextureCache.h"

#include <algorithm>
#include <chrono>

#include "Modules/Audio/Public/AudioSampleProvider.h"
#include "Modules/Video/Clip/VideoClipPlayback.h"
#include "Modules/Video/Clip/VideoMedia.h"
#include "Modules/Video/Platform/AVFoundationVideoPlayback.h"
#include "Modules/Video/Public/VideoPlayback.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"
#include "Runtime/Jobs/JobBatcher.h"
#include "Runtime/Jobs/Jobs.h"
#include "platform/app/Clock.h"

namespace
{
VideoPlaybackMgr* g_Manager = nullptr;

VideoPlaybackMgr& Manager()
{
    // Only the creating calls come through here. Release and update test the pointer themselves,
    // so they never bring a manager into being just to find it empty.
    if (g_Manager == nullptr)
        g_Manager = new VideoPlaybackMgr();
    return *g_Manager;
}

bool Remove(std::vector<VideoPlayback*>& list, VideoPlayback* playback)
{
    auto it = std::find(list.begin(), list.end(), playback);
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

VideoPlayback* CreateForClip(const VideoClipSourceDesc& s, const VideoPlaybackCallbacks& callbacks)
{
    return Manager().CreatePlayback(s.path, s.assetPath, s.offset, s.size, s.containerKind, s.gpuConversion, s.splitAlpha, callbacks);
}

VideoPlayback* CreateForUrl(const std::string& url, int kind, bool gpuConversion, const VideoPlaybackCallbacks& callbacks)
{
    return Manager().CreateUrlPlayback(url, kind, gpuConversion, callbacks);
}

void Release(VideoPlayback* playback)
{
    if (g_Manager != nullptr)
        g_Manager->ReleasePlayback(playback);
}

void UpdateAll()
{
    if (g_Manager != nullptr)
        g_Manager->Update();
}

void DestroyManager()
{
    delete g_Manager;
    g_Manager = nullptr;
    // No poll runs after this: the released playbacks' texture releases and
    // caches go now.
    TextureCacheGLES::FinishAllQueuedReleases();
}
}  // namespace

void PendingPlaybackDestruction::AddPending()
{
    SimpleLock::AutoLock guard(m_Lock);
    ++m_Outstanding;
}

void PendingPlaybackDestruction::OnReleaseJobDone(VideoPlayback* playback)
{
    // The result is kept in a local because, once the lock is dropped, a record that isn't
    // orphaned may be freed by the main thread. When this is true the record is orphaned and no
    // job is left, so the job posted below is its sole remaining owner.
    bool last;
    {
        SimpleLock::AutoLock guard(m_Lock);
        --m_Outstanding;
        m_Ready.push_back(playback);
        last = m_Orphaned && m_Outstanding == 0;
    }
    // The release jobs run on the background queue, so it exists here.
    if (last)
        GetBackgroundJobQueue()->ScheduleMainThreadJob(&FinishOrphaned, this);
}

void PendingPlaybackDestruction::DestroyReadyLocked()
{
    for (VideoPlayback* playback : m_Ready)
        delete playback;
    m_Ready.clear();
}

bool PendingPlaybackDestruction::DestroyReady()
{
    SimpleLock::AutoLock guard(m_Lock);
    DestroyReadyLocked();
    return m_Outstanding == 0;
}

int32_t PendingPlaybackDestruction::GetOutstanding()
{
    SimpleLock::AutoLock guard(m_Lock);
    return m_Outstanding;
}

void PendingPlaybackDestruction::Destroy(PendingPlaybackDestruction* pending)
{
    {
        SimpleLock::AutoLock guard(pending->m_Lock);
        pending->DestroyReadyLocked();
        // A release job still holds a playback and will call back into this
        // record: it must outlive the job.
        if (pending->m_Outstanding != 0)
        {
            // With two release jobs outstanding, the first to finish lowers the count to 1 and
            // only queues its playback; the second lowers it to 0, sees this flag and posts
            // FinishOrphaned.
            pending->m_Orphaned = true;
            return;
        }
    }
    // The scope above has ended, so the lock is no longer held when the record that contains it is
    // freed.
    delete pending;
}

void PendingPlaybackDestruction::FinishOrphaned(void* record)
{
    PendingPlaybackDestruction* pending = static_cast<PendingPlaybackDestruction*>(record);
    pending->DestroyReady();
    delete pending;
}

struct VideoPlaybackMgr::ReleaseRecord
{
    VideoClipPlayback* playback;
    PendingPlaybackDestruction* pending;
};

VideoPlaybackMgr::VideoPlaybackMgr() : m_PendingDestruction(new PendingPlaybackDestruction()) {}

VideoPlaybackMgr::~VideoPlaybackMgr()
{
    // A playback still preparing would only be marked by a release: wait for
    // its preparation, let its Update finish the release, and take it out
    // by force should that not do it.
    while (!m_ClipPlaybacks.empty())
    {
        VideoClipPlayback* p = m_ClipPlaybacks.front();
        if (!p->CanBeReleased())
        {
            p->CancelPendingWork();
            p->WaitForPreparation();
            p->Update();
            // Update may have released the playback, so the list is checked before the pointer is
            // used again. If the playback is still listed but can now be released, it is left in
            // place and the next turn of the loop sends it through ReleasePlayback.
            if (!m_ClipPlaybacks.empty() && m_ClipPlaybacks.front() == p && !p->CanBeReleased())
            {
                m_ClipPlaybacks.erase(m_ClipPlaybacks.begin());
                Remove(m_SelfUpdated, p);
                delete p;
            }
            continue;
        }
        ReleasePlayback(p);
    }
    while (!m_NativePlaybacks.empty())
        ReleasePlayback(m_NativePlaybacks.front());
    PendingPlaybackDestruction::Destroy(m_PendingDestruction);
}

VideoPlayback* VideoPlaybackMgr::CreatePlayback(const std::string& path, const std::string& assetPath, uint64_t offset, uint64_t size, int containerKind,
    bool gpuConversion, bool splitAlpha, const VideoPlaybackCallbacks& callbacks)
{
    if (path.empty())
        return nullptr;
    if (!AVFoundationPlaybackFactory::CanCreate(containerKind, gpuConversion))
    {
        VideoClipPlayback* clip = new VideoClipPlayback(path, assetPath, offset, size, m_FramePoolSize, containerKind, gpuConversion, splitAlpha,
            reinterpret_cast<JobFunc>(callbacks.oneShotJob), callbacks.loopPoint, callbacks.userData);
        // Only what construction decided refuses the clip: the preparation
        // it started may already have failed on a worker (status 2), which
        // the playback reports as any failed preparation, not as no playback.
        if (!clip->IsPreparationScheduled())
        {
            delete clip;
            return nullptr;
        }
        clip->m_Manager = this;
        m_ClipPlaybacks.push_back(clip);
        if (callbacks.selfUpdate)
            m_SelfUpdated.push_back(clip);
        return clip;
    }
    VideoPlayback* playback = AVFoundationPlaybackFactory::Create(path, offset, size, splitAlpha, callbacks.error, callbacks.oneShotJob,
        callbacks.loopPoint, callbacks.userData);
    if (playback == nullptr)
        return nullptr;
    // A platform playback must start with status 0; any other value counts as a refusal, and the
    // caller gets null instead of a playback that reports an error later.
    if (playback->GetStatus() != 0)
    {
        delete playback;
        return nullptr;
    }
    m_NativePlaybacks.push_back(playback);
    if (callbacks.selfUpdate)
        m_SelfUpdated.push_back(playback);
    return playback;
}

VideoPlayback* VideoPlaybackMgr::CreateUrlPlayback(const std::string& url, int containerKind, bool gpuConversion, const VideoPlaybackCallbacks& callbacks)
{
    // The URL stands in for both the path and the asset path, and offset 0 with size 0 selects the
    // whole source.
    return CreatePlayback(url, url, 0, 0, containerKind, gpuConversion, false, callbacks);
}

void VideoPlaybackMgr::ReleasePlayback(VideoPlayback* playback)
{
    if (playback == nullptr)
        return;
    // Nothing is freed on this path. The playback joins the self-updated list, if it isn't there
    // yet, so that Update keeps calling it until it can finish its own release; the search avoids
    // a second entry and thus two updates per frame.
    if (!playback->CanBeReleased())
    {
        playback->CancelPendingWork();
        if (std::find(m_SelfUpdated.begin(), m_SelfUpdated.end(), playback) == m_SelfUpdated.end())
            m_SelfUpdated.push_back(playback);
        return;
    }
    playback->Stop();
    Remove(m_SelfUpdated, playback);
    auto clip = std::find(m_ClipPlaybacks.begin(), m_ClipPlaybacks.end(), playback);
    if (clip != m_ClipPlaybacks.end())
    {
        VideoClipPlayback* p = *clip;
        m_ClipPlaybacks.erase(clip);
        // The history holds raw pointers, so every entry for this playback has to go before it is
        // destroyed, and its pick count is lowered to match.
        for (VideoClipPlayback* picked : m_PickHistory)
            if (picked == p)
                --p->m_RecentPickCount;
        m_PickHistory.erase(std::remove(m_PickHistory.begin(), m_PickHistory.end(), p), m_PickHistory.end());
        // Counted before the job is scheduled: the job may finish at once, and its decrement must
        // find this increment already made.
        m_PendingDestruction->AddPending();
        // Every job already queued for it now does nothing.
        p->m_Generation.fetch_add(1);
        JobBatcher batch(0, -1);
        JobWaitHandle handle;
        // The release waits in two stages: this job runs after the playback's last chained job,
        // then queues ReleaseJob on the background queue behind the preparation job. The record
        // passes along that chain and ReleaseJob deletes it.
        batch.ScheduleJob(handle, &ScheduleReleaseJob, new ReleaseRecord{p, m_PendingDestruction}, p->m_LastJob);
        p->m_LastJob = handle;
        return;
    }
    if (Remove(m_NativePlaybacks, playback))
        delete playback;
}

void VideoPlaybackMgr::ScheduleReleaseJob(void* data)
{
    ReleaseRecord* record = static_cast<ReleaseRecord*>(data);
    GetBackgroundJobQueue()->ScheduleJob(&ReleaseJob, record, record->playback->m_PrepareJob, 0);
}

void VideoPlaybackMgr::ReleaseJob(void* data)
{
    ReleaseRecord* record = static_cast<ReleaseRecord*>(data);
    VideoClipPlayback* p = record->playback;
    if (VideoClipMedia* media = p->GetMedia())
        media->Close();
    if (VideoMediaOutput* output = p->GetOutput())
        output->OnRelease();
    // The pointer is copied out before its record is deleted. After the hand-over on the last line
    // the main thread may delete the playback at any moment, so nothing here may touch it
    // afterwards.
    PendingPlaybackDestruction* pending = record->pending;
    delete record;
    pending->OnReleaseJobDone(p);
}

// Shares decode work by weight: each candidate's share of the total weight is compared with its
// share of recent picks, and the one furthest behind wins. Paused playbacks are considered in a
// second pass, only when no playing one has work.
VideoClipPlayback* VideoPlaybackMgr::PickPlaybackToService()
{
    struct Entry
    {
        VideoClipPlayback* playback;
        float weight, buffered, picks;
    };
    std::vector<Entry> entries;
    for (int pass = 0; pass < 2 && entries.empty(); ++pass)
        for (VideoClipPlayback* p : m_ClipPlaybacks)
        {
            VideoMediaOutput* output = p->GetOutput();
            if (!p->m_Prepared)
                continue;
            const bool work = p->m_PendingSeekTime >= 0.0 || p->m_RewindRequested.load() || (output != nullptr && output->GetFreeFrameCount() > 0);
            if (!work || (pass == 0 && !p->IsPlaying()))
                continue;
            // With a seek waiting or under way, the ready frames don't count as a buffer for the
            // new position, so the playback is treated as having nothing buffered and gets its
            // full weight. Otherwise 15 ready frames at 30 per second count as 0.5 seconds.
            const bool settled = output != nullptr && p->m_PendingSeekTime < 0.0 && p->m_SeekRequests.empty();
            const float buffered = settled ? static_cast<float>(output->GetReadyFrameCount()) / p->GetFrameRate() : 0.0f;
            entries.push_back({p, p->m_ScheduleWeight, buffered, static_cast<float>(p->m_RecentPickCount)});
        }
    if (entries.empty())
        return nullptr;
    float largest = 0.0f, pickTotal = 0.0f;
    for (const Entry& e : entries)
        largest = std::max(largest, e.buffered), pickTotal += e.picks;
    // The horizon is at least twice the largest buffer, so a full buffer at most halves a weight
    // and never makes it zero or negative. The floor of 1 also keeps the divisor above zero.
    const float horizon = 2.0f * std::max(1.0f, largest);
    pickTotal = std::max(1.0f, pickTotal);
    float weightTotal = 0.0f;
    for (Entry& e : entries)
    {
        e.weight = e.weight * (horizon - e.buffered) / horizon;
        weightTotal += e.weight;
    }
    VideoClipPlayback* pick = nullptr;
    float best = -1.0f;
    for (const Entry& e : entries)
    {
        // Take two playbacks of weight 1 with 0 and 0.5 seconds buffered. The horizon is 2, the
        // weights become 1 and 0.75, and the shares about 0.57 and 0.43. With no picks yet the
        // first wins; after that pick its deficit is 0.57 - 1 = -0.43, so the second wins the next
        // round.
        const float deficit = (weightTotal > 0.0f ? e.weight / weightTotal : 0.0f) - e.picks / pickTotal;
        if (deficit > best)
            best = deficit, pick = e.playback;
    }
    // A lone playback has no rival, so its picks aren't recorded. Otherwise the history is cut to
    // 60 entries per clip playback, 120 for two, and the count of each dropped entry goes down
    // with it, so old picks stop weighing on the choice.
    if (pick != nullptr && m_ClipPlaybacks.size() > 1)
    {
        m_PickHistory.insert(m_PickHistory.begin(), pick);
        ++pick->m_RecentPickCount;
        while (m_PickHistory.size() > 60 * m_ClipPlaybacks.size())
        {
            --m_PickHistory.back()->m_RecentPickCount;
            m_PickHistory.pop_back();
        }
    }
    return pick;
}

namespace
{
struct SeekJobRecord
{
    VideoClipMedia* media;
    double time;
    int32_t generation;
    double catchUpSpeed;
    std::atomic<int32_t>* current;
};

struct RewindJobRecord
{
    VideoClipMedia* media;
    int32_t generation;
    std::atomic<int32_t>* current;
};

void SeekJob(void* data)
{
    SeekJobRecord* r = static_cast<SeekJobRecord*>(data);
    // A later seek or a release raises the counter, and this job then only frees its record. If
    // one seek carries 5 and another is scheduled before it runs, the counter reads 6 and the
    // first is skipped.
    if (r->current->load() == r->generation)
    {
        const auto start = std::chrono::steady_clock::now();
        r->media->SeekToTime(r->time, r->catchUpSpeed);
        r->media->GetSeekTimeAverage().AddSeconds(std::chrono::duration<float>(std::chrono::steady_clock::now() - start).count());
    }
    delete r;
}

void RewindJob(void* data)
{
    RewindJobRecord* r = static_cast<RewindJobRecord*>(data);
    if (r->current->load() == r->generation)
        r->media->Rewind();
    delete r;
}
}  // namespace

// Each step depends on the previous handle and then becomes the last job itself, so the order in
// this method is the order in which the jobs run: flush, seek, rewind, one-shot, decode.
void VideoPlaybackMgr::ServicePlayback(VideoClipPlayback* p, JobBatcher& batch)
{
    VideoMediaOutput* output = p->GetOutput();
    VideoClipMedia* media = p->GetMedia();
    if (!p->m_Prepared || output == nullptr || media == nullptr)
        return;
    const bool seek = p->m_PendingSeekTime >= 0.0;
    if (seek)
    {
        JobWaitHandle flush;
        output->ScheduleFlush(flush, batch, p->m_LastJob);
        p->m_LastJob = flush;
        // fetch_add returns the old value, so adding 1 gives this seek the number the counter now
        // holds.
        const int32_t generation = p->m_Generation.fetch_add(1) + 1;
        SeekJobRecord* record =
            new SeekJobRecord{media, p->m_PendingSeekTime, generation, p->m_CatchUpSeek ? static_cast<double>(p->GetPlaybackSpeed()) : 0.0, &p->m_Generation};
        p->m_SeekRequests.push_back({JobWaitHandle(), p->m_SeekCallback, p->m_SeekUserData, p->m_CatchUpSeek ? -1.0 : p->m_PendingSeekTime});
        p->m_CatchUpSeek = false;
        p->m_PendingSeekTime = -1.0;
        p->m_SeekCallback = nullptr;
        p->m_SeekUserData = nullptr;
        JobWaitHandle handle;
        batch.ScheduleJob(handle, &SeekJob, record, p->m_LastJob);
        p->m_LastJob = handle;
        p->m_SeekRequests.back().job = handle;
    }
    if (p->m_RewindRequested.load())
    {
        // The generation is read after the seek above has raised it, so a rewind requested
        // together with a seek carries the same number and isn't cancelled by it.
        RewindJobRecord* record = new RewindJobRecord{media, p->m_Generation.load(), &p->m_Generation};
        JobWaitHandle handle;
        batch.ScheduleJob(handle, &RewindJob, record, p->m_LastJob);
        p->m_RewindJob = handle;
        p->m_LastJob = handle;
        p->m_RewindRequested.store(false);
    }
    if (p->m_OneShotJob != nullptr)
    {
        JobWaitHandle handle;
        batch.ScheduleJob(handle, p->m_OneShotJob, p->m_OneShotJobData, p->m_LastJob);
        p->m_LastJob = handle;
        p->m_OneShotJob = nullptr;
    }
    // A seek always needs a decode after it: the flush has only been scheduled, so the free count
    // may still describe the frames from before the seek.
    if (seek || output->GetFreeFrameCount() > 0)
    {
        std::vector<AudioSampleProvider*> providers;
        for (const VideoAudioTrackOutput& track : p->GetAudioTrackOutputs())
            providers.push_back(track.provider);
        JobWaitHandle handle;
        output->ScheduleDecode(handle, providers, media, p->m_Loop, &p->m_Generation, batch, p->m_LastJob, p->GetPlaybackSpeed());
        p->m_LastJob = handle;
    }
}

void VideoPlaybackMgr::Update()
{
    {
        JobBatcher batch(0, -1);
        // Servicing leaves a playback without work, so the loop ends; the
        // bound only guards against an output that never fills.
        for (size_t i = 0, n = 4 * m_ClipPlaybacks.size() + 4; i < n; ++i)
        {
            VideoClipPlayback* p = PickPlaybackToService();
            if (p == nullptr)
                break;
            ServicePlayback(p, batch);
        }
    }
    // On a manual clock game time moves as fast as the frames run, not with
    // the decoders: a frame finishes what it scheduled, so the mix and the
    // pictures are the same on every run whatever the machine's load, and no
    // decode falls behind far enough to skip frames and drop their sound.
    if (app::GetClock().IsManual())
        for (VideoClipPlayback* p : m_ClipPlaybacks)
            WaitForJob(p->GetLastJob());
    // A playback may release itself from its Update: walk a copy and skip
    // those gone meanwhile.
    const std::vector<VideoPlayback*> list = m_SelfUpdated;
    for (VideoPlayback* p : list)
        if (std::find(m_SelfUpdated.begin(), m_SelfUpdated.end(), p) != m_SelfUpdated.end())
            p->Update();
    // Playbacks whose release job hasn't finished yet stay in the record for a later Update; the
    // main thread doesn't wait for them here.
    m_PendingDestruction->DestroyReady();
}

void InstallPlatformVideoBackend()
{
    // Every video player has gone and released its playback by then; the
    // main run loop's polls will not run again.
    CallbackArray& released = GetEngineCallbackRegistry().afterAllObjectsDestroyed;
    // Installing twice must not register the callback twice.
    if (!released.IsRegistered(&TextureCacheGLES::FinishAllQueuedReleases))
        released.Register(&TextureCacheGLES::FinishAllQueuedReleases);
    // Static because its address is handed to SetVideoPlaybackBackend and has to stay valid after
    // this function returns.
    static VideoPlaybackBackend backend;
    backend.createForClip = &CreateForClip;
    backend.createForUrl = &CreateForUrl;
    backend.release = &Release;
    backend.update = &UpdateAll;
    backend.destroy = &DestroyManager;
    SetVideoPlaybackBackend(&backend);
}

VideoPlaybackMgr* GetVideoPlaybackMgrIfExists() { return g_Manager; }
