/*
 * Drives the registered video players from two player-loop steps. The first advances the shared
 * clock and updates players and playbacks; the second updates render textures when a frame is
 * rendered and the device is valid. Loading the module installs the steps and the pause handler,
 * while a separate pair of functions creates and destroys the manager. The steps and the handler
 * therefore check that a manager exists.
 */
#include "Modules/Video/Public/VideoManager.h"

#include <algorithm>

#include "Modules/Video/Public/VideoDecode.h"
#include "Modules/Video/Public/VideoModuleHost.h"
#include "Modules/Video/Public/VideoPlaybackFactory.h"
#include "Modules/Video/Public/VideoPlayer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"

namespace
{
VideoManager* g_VideoManager = nullptr;
bool g_VideoModuleLoaded = false;

void UpdateVideoStep()
{
    if (g_VideoManager != nullptr)
        g_VideoManager->Update();
}

void UpdateVideoTexturesStep()
{
    const VideoModuleHost& host = GetVideoModuleHost();
    // A callback the host did not supply counts as a yes, so only an explicit false skips the
    // step.
    if (host.isFrameRendered != nullptr && !host.isFrameRendered())
        return;
    if (host.isDeviceValid != nullptr && !host.isDeviceValid())
        return;
    if (g_VideoManager != nullptr)
        g_VideoManager->UpdateRenderTextures();
}

void WriteVideoSlots(bool live)
{
    const VideoModuleHost& host = GetVideoModuleHost();
    // The host owns the slots and may leave either out; writing null takes the step out again.
    if (host.preUpdateSlot != nullptr)
        *host.preUpdateSlot = live ? &UpdateVideoStep : nullptr;
    if (host.postLateUpdateSlot != nullptr)
        *host.postLateUpdateSlot = live ? &UpdateVideoTexturesStep : nullptr;
}
}  // namespace

VideoManager* GetVideoManagerPtr() { return g_VideoManager; }

void VideoManager::AddVideoPlayer(VideoPlayerComponent* player)
{
    // A second entry for the same player would update it twice a frame.
    if (player == nullptr || std::find(m_Players.begin(), m_Players.end(), player) != m_Players.end())
    {
        WarningString("VideoManager::AddVideoPlayer() : Invalid VideoPlayer");
        return;
    }
    // A player added while the application is paused starts with this condition unmet, like those
    // already in the list.
    player->SetPlayCondition(VideoPlayerComponent::kPlayConditionNotPaused, !m_Paused);
    m_Players.push_back(player);
}

void VideoManager::RemoveVideoPlayer(VideoPlayerComponent* player)
{
    auto it = std::find(m_Players.begin(), m_Players.end(), player);
    if (it != m_Players.end())
        m_Players.erase(it);
}

void VideoManager::SetPaused(bool paused)
{
    for (size_t i = 0; i < m_Players.size(); ++i)
    {
        if (paused)
            m_Players[i]->PauseForApplication();
        else
            m_Players[i]->Play(VideoPlayerComponent::kPlayConditionNotPaused);
    }
    m_Paused = paused;
}

void VideoManager::OnApplicationPause(int pauseState)
{
    if (g_VideoManager != nullptr)
        g_VideoManager->SetPaused(pauseState != 0);
}

void VideoManager::Update()
{
    double now = 0.0;
    const VideoModuleHost& host = GetVideoModuleHost();
    if (host.realtimeSinceStartup != nullptr)
        host.realtimeSinceStartup(now);
    // The negative start value marks the first update, which gets delta 0. With a first reading of
    // 30.0 and a next one of 30.5, the clock advances by 0 and then 0.5.
    if (m_LastRealTime < 0.0)
        m_LastRealTime = now;
    const double delta = now - m_LastRealTime;
    m_LastRealTime = now;
    // Comes before the players' updates, so that those following the shared clock see this frame's
    // time.
    m_SharedClock.Advance(delta);
    // A player that leaves the list during another's update shortens it.
    for (size_t i = 0; i < m_Players.size(); ++i)
        m_Players[i]->UpdatePlayback();
    UpdateVideoPlaybacks();
}

void VideoManager::UpdateRenderTextures()
{
    for (size_t i = 0; i < m_Players.size(); ++i)
        m_Players[i]->UpdateRenderTextureTarget();
}

void InitializeVideoModule()
{
    if (g_VideoManager != nullptr)
        return;
    g_VideoManager = ZERUZ_NEW(VideoManager, kMemVideo);
    SetVideoInterface(g_VideoManager);
    // The decode material goes with the engine's objects.
    CallbackArray& cleanup = GetEngineCallbackRegistry().beforeObjectsDestroyed;
    // Cleanup leaves this callback registered, so creating the manager again must not add it
    // twice.
    if (!cleanup.IsRegistered(&ReleaseVideoDecodeResources))
        cleanup.Register(&ReleaseVideoDecodeResources);
}

void CleanupVideoModule()
{
    if (g_VideoManager == nullptr)
        return;
    // The interface is cleared before the delete, so it does not point to a destroyed manager.
    SetVideoInterface(nullptr);
    ZERUZ_DELETE(g_VideoManager, kMemVideo);
    g_VideoManager = nullptr;
    // Playbacks go last, after the manager whose Update drives them.
    DestroyVideoPlaybackMgr();
}

void LoadVideoModule()
{
    if (g_VideoModuleLoaded)
        return;
    g_VideoModuleLoaded = true;
    CallbackArray1<int>& pause = GetEngineCallbackRegistry().pauseStateChanged;
    if (!pause.IsRegistered(&VideoManager::OnApplicationPause))
        pause.Register(&VideoManager::OnApplicationPause);
    WriteVideoSlots(true);
    RegisterVideoDecodeDeviceHook();
}

void UnloadVideoModule()
{
    if (!g_VideoModuleLoaded)
        return;
    g_VideoModuleLoaded = false;
    // The hook, the pause handler and the steps are all withdrawn, so the engine no longer calls
    // into the module through them.
    UnregisterVideoDecodeDeviceHook();
    GetEngineCallbackRegistry().pauseStateChanged.Unregister(&VideoManager::OnApplicationPause);
    WriteVideoSlots(false);
}
