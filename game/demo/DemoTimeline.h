// The demo scene's level clock: its animator's timeline writes the level time
// into this script, which logs each whole second the level reaches, so a
// headless run shows the animator stepped by the player loop.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"

namespace Game
{
// Every line it logs starts with this.
inline constexpr const char kTimelineLogPrefix[] = "[DemoTimeline] ";

struct DemoTimeline : ZeruzEngine::MonoBehaviour
{
    // Written by the timeline clip.
    float levelTime = 0.0f;
    // The last whole second logged.
    int32_t m_LastSecond = 0;
    void Update();
    ZERUZ_CLASS(DemoTimeline, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoTimeline")
    {
        b.Field("levelTime", &DemoTimeline::levelTime).Field("m_LastSecond", &DemoTimeline::m_LastSecond, rt::kFieldPrivate);
        b.Method<&DemoTimeline::Update>("Update");
    }
};
}  // namespace Game
