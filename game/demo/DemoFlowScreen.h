// The main session's screen in a running scene: sets the session up as a
// level played without the front end (overlay, HUD and letterbox cameras
// with their bars) and logs the layout it made.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/Behaviour.h"

namespace ZeruzEngine
{
struct Font;
}

namespace Game
{
using rt::Ref;

struct DemoFlowScreen : ZeruzEngine::MonoBehaviour
{
    static constexpr const char kLogPrefix[] = "DemoFlowScreen: ";
    // The HUD's font.
    Ref<ZeruzEngine::Font> m_hFont;

    void Start();
    ZERUZ_CLASS(DemoFlowScreen, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoFlowScreen");
};
}  // namespace Game
