// A span of level time an author gave in frames (60 a second), converted to
// seconds once and then asked about in seconds.  Nothing keeps start at or
// before end: an author's window is used as given.
#pragma once
#include <cstdint>

#include "game/flow/FrameTime.h"
#include "platform/managed/Corlib.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"

namespace Game
{
struct FrameWindow : System::Object
{
    float start;
    float end;

    void Ctor()
    {
        start = 0.0f;
        end = 0.0f;
    }
    void Ctor(int32_t startFrame, int32_t endFrame)
    {
        start = FrameTime::ToSeconds(startFrame);
        end = FrameTime::ToSeconds(endFrame);
    }
    // Both bounds included.
    bool Contains(float t) { return start <= t && t <= end; }
    float GetStart() { return start; }
    float GetEnd() { return end; }
    // Negative before the window.
    float GetElapsed(float t) { return t - start; }
    // The fraction passed, 0 before and 1 after; an empty window gives NaN
    // exactly at its point, which the clamp passes through.
    float GetProgress(float t) { return ZeruzEngine::Mathf::Clamp01((t - start) / (end - start)); }

    ZERUZ_CLASS(FrameWindow, System::Object, "Game.dll", "Game", "FrameWindow")
    {
        b.Field("start", &FrameWindow::start)
            .Field("end", &FrameWindow::end)
            .Method<&FrameWindow::Contains>("Contains")
            .Method<&FrameWindow::GetStart>("GetStart")
            .Method<&FrameWindow::GetEnd>("GetEnd")
            .Method<&FrameWindow::GetElapsed>("GetElapsed")
            .Method<&FrameWindow::GetProgress>("GetProgress");
    }
};
}  // namespace Game
