// The main session's screen in a running scene: sets the session up as a
// level played without the front end (overlay, HUD and letterbox cameras
// with their bars) and logs the layout it made; after a second it queues
// a message and an unlock, which the banners show in turn, and later
// plays a 2D effect.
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
    // The banners' texts are queued once the screen has stood this long.
    static constexpr float kBannerDelay = 1.0f;
    static constexpr const char kMessage[] = "HELLO";
    static constexpr int32_t kUnlockId = 9;
    // Then a 2D effect plays at this point of the screen (pixels from its
    // centre), drawn over the overlay.
    static constexpr float kEffectDelay = 11.0f;
    static constexpr int32_t kEffectIndex = 0;
    static constexpr float kEffectX = -400.0f, kEffectY = 100.0f;
    float m_fTime;
    bool m_bQueued;
    bool m_bEffectSpawned;

    void Start();
    // The session's frame as the level loader drives a level played
    // directly, and its texts drawn as the front end would.
    void Update();
    void LateUpdate();
    ZERUZ_CLASS(DemoFlowScreen, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoFlowScreen");
};
}  // namespace Game
