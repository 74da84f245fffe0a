// The process-wide entry points through which the player component obtains
// and gives back playbacks.  The playback manager that answers them is
// installed as a back-end table; without one no playback can be made.
#pragma once
#include <cstdint>
#include <string>

class VideoPlayback;

typedef void (*VideoErrorCallback)(void* userData, const std::string& message);
typedef void (*VideoLoopPointCallback)(void* userData);

struct VideoClipSourceDesc
{
    std::string path;
    std::string assetPath;
    uint64_t offset = 0;
    uint64_t size = 0;
    int containerKind = 6;
    bool gpuConversion = true;
    bool splitAlpha = false;
};

struct VideoPlaybackCallbacks
{
    VideoErrorCallback error = nullptr;
    void* oneShotJob = nullptr;
    VideoLoopPointCallback loopPoint = nullptr;
    void* userData = nullptr;
    bool selfUpdate = false;
};

struct VideoPlaybackBackend
{
    VideoPlayback* (*createForClip)(const VideoClipSourceDesc& source, const VideoPlaybackCallbacks& callbacks) = nullptr;
    VideoPlayback* (*createForUrl)(const std::string& url, int kind, bool gpuConversion, const VideoPlaybackCallbacks& callbacks) = nullptr;
    // Stops and deletes the playback, at once or once its pending work ends.
    void (*release)(VideoPlayback* playback) = nullptr;
    void (*update)() = nullptr;
    void (*destroy)() = nullptr;
};
// Null removes the back end.
void SetVideoPlaybackBackend(const VideoPlaybackBackend* backend);

// The container kind of a path or URL: 0 platform container, 3 Ogg video,
// 4 WebM with VP8, 6 undetermined.
int ClassifyMediaSource(const std::string& path);
VideoPlayback* CreatePlaybackForClip(const VideoClipSourceDesc& source, const VideoPlaybackCallbacks& callbacks);
VideoPlayback* CreatePlaybackForUrl(const std::string& url, bool gpuConversion, const VideoPlaybackCallbacks& callbacks);
void ReleaseVideoPlayback(VideoPlayback* playback);
void UpdateVideoPlaybacks();
void DestroyVideoPlaybackMgr();
