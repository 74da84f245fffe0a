#include "Modules/Video/Platform/VideoPlaybackMgr.h"

#include <algorithm>

#include "Modules/Video/Platform/AVFoundationVideoPlayback.h"
#include "Modules/Video/Public/VideoPlayback.h"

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

VideoPlaybackMgr::~VideoPlaybackMgr()
{
    while (!m_NativePlaybacks.empty())
        ReleasePlayback(m_NativePlaybacks.front());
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
