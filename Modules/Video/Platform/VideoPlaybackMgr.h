// The registry of every live video playback: it chooses the back end for a
// new source, keeps the playbacks in lists, updates the self-updated ones
// each frame and releases them.  Platform playbacks are destroyed at once
// on release.  Main thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Modules/Video/Public/VideoPlaybackFactory.h"

class VideoPlayback;

class VideoPlaybackMgr
{
public:
    VideoPlaybackMgr() = default;
    virtual ~VideoPlaybackMgr();
    VideoPlayback* CreatePlayback(const std::string& path, const std::string& assetPath, uint64_t offset, uint64_t size, int containerKind,
        bool gpuConversion, bool splitAlpha, const VideoPlaybackCallbacks& callbacks);
    VideoPlayback* CreateUrlPlayback(const std::string& url, int containerKind, bool gpuConversion, const VideoPlaybackCallbacks& callbacks);
    void ReleasePlayback(VideoPlayback* playback);
    void Update();

    size_t GetNativePlaybackCount() const { return m_NativePlaybacks.size(); }
    uint32_t GetFramePoolSize() const { return m_FramePoolSize; }

private:
    std::vector<VideoPlayback*> m_NativePlaybacks;
    std::vector<VideoPlayback*> m_SelfUpdated;
    uint32_t m_FramePoolSize = 16;
};

// Installs the manager as the process's playback back end (made on first
// use, destroyed by DestroyVideoPlaybackMgr).
void InstallPlatformVideoBackend();
VideoPlaybackMgr* GetVideoPlaybackMgrIfExists();
