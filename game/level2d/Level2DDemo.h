// The 2D fixture bundle's driver: it stands in for the level runner of a 2D
// level, giving the session a runner at 120 BPM, handing the controller one
// spawn record of a sprite-sheet element and stepping the controller with
// the frame's time, so that the 2D camera draws into the texture the screen
// object shows.
#pragma once
#include <cstdint>

#include "game/level2d/Level2DController.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture2D.h"

namespace Game
{
struct Level2DDemo : ZeruzEngine::MonoBehaviour
{
    // The element: a 256-pixel square at (300, -150) of the reference
    // screen, showing cell 5 of a 4 x 2 sheet in its main phase, which
    // begins at 0.5 s.
    static constexpr int32_t kKind = 2;
    static constexpr int32_t kX = 300;
    static constexpr int32_t kY = -150;
    static constexpr float kSize = 256.0f;
    static constexpr int32_t kColumns = 4;
    static constexpr int32_t kRows = 2;
    static constexpr int32_t kCell = 5;
    static constexpr float kHitTime = 0.5f;
    static constexpr int32_t kTextureWidth = 1280;
    static constexpr int32_t kTextureHeight = 720;

    Ref<ZeruzEngine::GameObject> m_hScreen;
    Ref<ZeruzEngine::GameObject> m_hSprite;
    Ref<ZeruzEngine::Texture2D> m_hSheet;
    Ref<Level2DController> m_hController;
    Ref<LevelRunner> m_hRunner;
    float m_fTime;

    void Start();
    void Update();
    ZERUZ_CLASS(Level2DDemo, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "Level2DDemo");
};
}  // namespace Game
