// The session's game view: the level's cameras draw into the flow's
// game-view target (its overlay texture, view-sized with a 24-bit depth
// buffer), and the presenter, a camera of the flow's own right after them
// and before the cameras that draw over the game, puts that target over
// the screen through the session's game-view material (the level's
// displacements, overlay and tint, and the session's screen waves).
#pragma once

#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"

namespace ZeruzEngine
{
struct RenderTexture;
}

namespace Game
{
struct GameFlowController;
struct GameSessionState;

struct GameViewPresenter : ZeruzEngine::MonoBehaviour
{
    static constexpr const char kShaderName[] = "Game/GameView";
    static constexpr const char kCameraName[] = "GameViewCamera";
    static constexpr const char kClearCameraName[] = "GameViewClearCamera";
    // Right after the level's game camera (depth 1), before the overlay's;
    // the screen's clear just before it.
    static constexpr float kCameraDepth = 1.5f;
    static constexpr float kClearCameraDepth = 1.4f;

    Ref<GameFlowController> m_hFlow;
    Ref<ZeruzEngine::Material> m_hMaterial;
    // On a screen the view does not fill, the level's camera no longer
    // clears the screen round the view: this camera clears it to black in
    // the frames the view is shown.
    Ref<ZeruzEngine::Camera> m_hClearCamera;
    // The view is smaller than the screen.
    bool m_bLetterboxed = false;
    void LateUpdate();
    // The flow's set-up: the game-view material (the session's) and the
    // presenting camera.  A project without the shader keeps the cameras
    // drawing to the screen.
    static void SetUp(Ref<GameFlowController> flow);
    // The session's game-view target: the flow's overlay texture once the
    // flow shows its game view, else none (the screen).
    static Ref<ZeruzEngine::RenderTexture> GetTarget(Ref<GameSessionState> session);
    // True while the current level's game camera draws into the target.
    static bool IsDrawn(Ref<GameFlowController> flow);
    // The presenting camera's viewport: the view's rectangle, centred on
    // the screen (the letterbox bars cover the rest), so the view-sized
    // target is shown pixel for pixel.  Again on every screen change.
    static void Layout(Ref<GameFlowController> flow);
    void OnPostRender();
    ZERUZ_CLASS(GameViewPresenter, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "GameViewPresenter")
    {
        b.Field("m_hFlow", &GameViewPresenter::m_hFlow, rt::kFieldPrivate)
            .Field("m_hMaterial", &GameViewPresenter::m_hMaterial, rt::kFieldPrivate)
            .Field("m_hClearCamera", &GameViewPresenter::m_hClearCamera, rt::kFieldPrivate)
            .Field("m_bLetterboxed", &GameViewPresenter::m_bLetterboxed, rt::kFieldPrivate)
            .Method<&GameViewPresenter::LateUpdate>("LateUpdate")
            .Method<&GameViewPresenter::OnPostRender>("OnPostRender");
    }
};
}  // namespace Game
