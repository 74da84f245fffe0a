// A script of the demo's prompt cue variant: at a level frame it raises
// the flow's button prompt (the screen-point prompt of the action judge)
// with a prompt description made from its fields, and logs the start,
// each frame the prompt shows its screen point, time left, the presses
// counted, the commit and the score, and the frame the flow ends it, so a
// run shows where and how long the screen prompt stands and what it paid.
#pragma once
#include <cstdint>

#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"

namespace Game
{
struct LevelRunner;

// Every line it logs starts with this.
inline constexpr const char kScreenPromptLogPrefix[] = "[ScreenPrompt] ";

struct DemoScreenPrompt : ZeruzEngine::MonoBehaviour
{
    rt::Ref<LevelRunner> runner;
    // The level frame it starts at and the frame the window ends at (60 a
    // second); the point relative to the screen's centre, in half sizes.
    int32_t m_iStartFrame;
    int32_t m_iWindowFrame;
    float m_fRelativeX;
    float m_fRelativeY;
    // Logs the roll of the rider against the camera each frame.
    bool m_bLogRoll;
    // The judge's prompt id once started (-1 before).
    int32_t m_iHandle;
    // Set once the flow has ended the prompt.
    bool m_bEnded;
    void Ctor() { m_iHandle = -1, m_bEnded = false; }
    void LateUpdate();
    ZERUZ_CLASS(DemoScreenPrompt, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoScreenPrompt");
};
}  // namespace Game
