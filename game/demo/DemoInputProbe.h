// A script of the demo's input variant: it sets the input service up over
// the kit that the scene's kit manager started, and after each frame logs
// what changed in the play action's pressed, held and released states, the
// steering axis and the active pad, and each new motor and light command the
// pad got (the service's per-frame update runs here),
// so a headless run with an event script shows the kit at work.  It also
// feeds the continuous rumble a fixed level, so the vibration path runs.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"

namespace Game
{
inline constexpr const char kInputProbeLogPrefix[] = "[DemoInputProbe] ";

struct DemoInputProbe : ZeruzEngine::MonoBehaviour
{
    bool m_bSetUp;
    int32_t m_iLastState;
    float m_fLastAxis;
    int32_t m_iLastPads;
    int32_t m_iLoggedCommands;
    bool m_bLoggedMotor;
    bool m_bLoggedLight;
    ZeruzEngine::Vector3 m_vLastMotor;
    ZeruzEngine::Vector3 m_vLastLight;
    void Ctor() { m_iLastState = -1; }
    void LateUpdate();
    ZERUZ_CLASS(DemoInputProbe, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoInputProbe");
};
}  // namespace Game
