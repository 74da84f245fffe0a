#include "Modules/Video/Platform/VideoPlaybackMgr.h"

#include <algorithm>

#include "Modules/Video/Platform/AVFoundationVideoPlayback.h"
#include "Modules/Video/Public/VideoPlayback.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"

namespace
{
VideoPlaybackMgr* g_Manager = nullptr;

VideoPlaybackMgr& Manager()
{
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
}
}  // namespace

void PendingPlaybackDestruction::AddPending()
{
    SimpleLock::AutoLock guard(m_Lock);
    ++m_Outstanding;
}

void PendingPlaybackDestruction::OnReleaseJobDone(VideoPlayback* playback)
{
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
            pending->m_Orphaned = true;
            return;
        }
    }
    delete pending;
}

void PendingPlaybackDestruction::FinishOrphaned(void* record)
{
    PendingPlaybackDestruction* pending = static_cast<PendingPlaybackDestruction*>(record);
    pending->DestroyReady();
    delete pending;
}

VideoPlaybackMgr::VideoPlaybackMgr() : m_PendingDestruction(new PendingPlaybackDestruction()) {}

VideoPlaybackMgr::~VideoPlaybackMgr()
{
    while (!m_NativePlaybacks.empty())
        ReleasePlayback(m_NativePlaybacks.front());
    PendingPlaybackDestruction::Destroy(m_PendingDestruction);
}

VideoPlayback* VideoPlaybackMgr::CreatePlayback(const std::string& path, const std::string& assetPath, uint64_t offset, uint64_t size, int containerKind,
    bool gpuConversion, bool splitAlpha, const VideoPlaybackCallbacks& callbacks)
{
    (void)assetPath;
    if (path.empty())
        return nullptr;
    if (!AVFoundationPlaybackFactory::CanCreate(containerKind, gpuConversion))
        return nullptr;  // the engine's own clip playback is not built yet
    VideoPlayback* playback = AVFoundationPlaybackFactory::Create(path, offset, size, splitAlpha, callbacks.error, callbacks.oneShotJob,
        callbacks.loopPoint, callbacks.userData);
    if (playback == nullptr)
        return nullptr;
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
    return CreatePlayback(url, url, 0, 0, containerKind, gpuConversion, false, callbacks);
}

void VideoPlaybackMgr::ReleasePlayback(VideoPlayback* playback)
{
    if (playback == nullptr)
        return;
    if (!playback->CanBeReleased())
    {
        playback->CancelPendingWork();
        if (std::find(m_SelfUpdated.begin(), m_SelfUpdated.end(), playback) == m_SelfUpdated.end())
            m_SelfUpdated.push_back(playback);
        return;
    }
    playback->Stop();
    Remove(m_SelfUpdated, playback);
    if (Remove(m_NativePlaybacks, playback))
        delete playback;
}

void VideoPlaybackMgr::Update()
{
    // A playback may release itself from its Update: walk a copy and skip
    // those gone meanwhile.
    const std::vector<VideoPlayback*> list = m_SelfUpdated;
    for (VideoPlayback* p : list)
        if (std::find(m_SelfUpdated.begin(), m_SelfUpdated.end(), p) != m_SelfUpdated.end())
            p->Update();
    m_PendingDestruction->DestroyReady();
}

void InstallPlatformVideoBackend()
{
    static VideoPlaybackBackend backend;
    backend.createForClip = &CreateForClip;
    backend.createForUrl = &CreateForUrl;
    backend.release = &Release;
    backend.update = &UpdateAll;
    backend.destroy = &DestroyManager;
    SetVideoPlaybackBackend(&backend);
}

VideoPlaybackMgr* GetVideoPlaybackMgrIfExists() { return g_Manager; }
