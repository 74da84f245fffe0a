// A script of the demo's aim variant: it sets the input service up with its
// reticle and ring under the HUD camera, answers the input service as a
// session in play, opens an aim window the first time the play action is
// pressed (the window's time and starting goal are fields) with a ring
// prompt as long over the stand-in player's anchor, runs the
// service's per-frame and late updates, and logs where the reticle root
// stands, so a headless run with an event script puts the reticle on screen.
// Given a target, it runs its own 2D effects and marks the target once the
// reticle can mark, as the level's aim step would, so the target's marker
// travels from the reticle to where the game camera sees the target.  With
// the touch trail asked for, it turns the touch controls and the trail's
// setting on, and the trail's pieces play on the same effects.
#pragma once
#include "game/services/Effect2D.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
inline constexpr const char kAimProbeLogPrefix[] = "[DemoAimProbe] ";

struct DemoAimProbe : ZeruzEngine::MonoBehaviour
{
    rt::Ref<ZeruzEngine::Camera> m_hHudCamera;
    // The ring prompt's stand-in player: its anchor, the camera that sees
    // it and its meter count.
    rt::Ref<ZeruzEngine::Transform> m_hRingAnchor;
    rt::Ref<ZeruzEngine::Camera> m_hGameCamera;
    int32_t m_iMeterCount;
    float m_fAimTime;
    float m_fGoalX, m_fGoalY;
    rt::Ref<ZeruzEngine::Transform> m_hTarget;
    int32_t m_iTargetId;
    bool m_bTouchTrail;
    rt::Ref<Effect2DSystem> m_hEffects;
    int32_t m_iLoggedMarkX, m_iLoggedMarkY;
    bool m_bSetUp;
    bool m_bOpened;
    int32_t m_iLoggedX, m_iLoggedY;
    bool m_bLoggedEngaged;
    void Ctor()
    {
        m_fAimTime = 3.0f;
        m_iLoggedX = m_iLoggedY = -100000;
        m_iLoggedMarkX = m_iLoggedMarkY = -100000;
        m_iTargetId = 1;
    }
    void LateUpdate();
    void UpdateTarget(int32_t frame);
    ZERUZ_CLASS(DemoAimProbe, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoAimProbe");
};
}  // namespace Game
