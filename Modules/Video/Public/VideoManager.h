// The video module's single object: the list of enabled players, the shared
// reference clock players with time reference 1 follow, the application's
// pause passed on to every player, and the bodies of the module's two
// player-loop steps.  Main thread only.
#pragma once
#include <vector>

#include "Modules/Video/Public/VideoClock.h"
#include "Runtime/Interfaces/IVideo.h"

namespace Zeruz
{
class VideoPlayer;
}
using VideoPlayerComponent = Zeruz::VideoPlayer;

class VideoManager : public IVideo
{
public:
    VideoManager() = default;
    ~VideoManager() override = default;

    void UpdateRenderTextures() override;
    void AddVideoPlayer(VideoPlayerComponent* player);
    void RemoveVideoPlayer(VideoPlayerComponent* player);
    void SetPaused(bool paused);
    bool IsPaused() const { return m_Paused; }
    // "PreUpdate/UpdateVideo".
    void Update();
    VideoReferenceClock& GetSharedClock() { return m_SharedClock; }
    const std::vector<VideoPlayerComponent*>& GetPlayers() const { return m_Players; }

    static void OnApplicationPause(int pauseState);

private:
    std::vector<VideoPlayerComponent*> m_Players;
    double m_LastRealTime = -1.0;
    VideoReferenceClock m_SharedClock;
    bool m_Paused = false;
};

// The module's manager (null outside the VideoPlayer type's lifetime).
VideoManager* GetVideoManagerPtr();
// The VideoPlayer type's class hooks.
void InitializeVideoModule();
void CleanupVideoModule();
// The runtime module's stages: the pause handler and the player-loop slots.
void LoadVideoModule();
void UnloadVideoModule();
