// What the player hands the video module: its two player-loop slots and the
// engine services it reads (real time, whether this frame renders, whether
// the graphics device can take work).  Unset entries read as absent.
#pragma once

typedef void (*VideoPlayerLoopStep)();

struct VideoModuleHost
{
    VideoPlayerLoopStep* preUpdateSlot = nullptr;      // "PreUpdate/UpdateVideo"
    VideoPlayerLoopStep* postLateUpdateSlot = nullptr; // "PostLateUpdate/UpdateVideo"
    // Null when there is no time manager.
    bool (*realtimeSinceStartup)(double& seconds) = nullptr;
    bool (*isFrameRendered)() = nullptr;
    bool (*isDeviceValid)() = nullptr;
};

void SetVideoModuleHost(const VideoModuleHost& host);
const VideoModuleHost& GetVideoModuleHost();
