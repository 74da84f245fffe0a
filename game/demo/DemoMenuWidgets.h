// The menu widget bundle's driver: it sets up three menu quads and a menu
// label the way the front end does (Init, then colours, alpha factors and a
// scrolled texture) and a digit counter over the scene's digit quad and
// atlas, steps the label each frame and draws the labels at the frame's
// end, so the widgets' pictures can be checked in the player.
#pragma once
#include "game/menu/MenuDigitCounter.h"
#include "game/menu/MenuQuad.h"
#include "game/menu/MenuTextLabel.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/Behaviour.h"

namespace Game
{
struct DemoMenuWidgets : ZeruzEngine::MonoBehaviour
{
    static constexpr const char kLogPrefix[] = "DemoMenuWidgets: ";

    Ref<MenuQuad> m_hTinted;
    Ref<MenuQuad> m_hScrolled;
    Ref<MenuQuad> m_hFaded;
    Ref<MenuTextLabel> m_hLabel;
    // The counter's digit quad and atlas, its size and spacing, its value.
    Ref<ZeruzEngine::GameObject> m_hDigitQuad;
    Ref<ZeruzEngine::Texture> m_hDigitAtlas;
    int32_t m_digitWidth;
    int32_t m_digitHeight;
    float m_fDigitSpacing;
    int32_t m_digitValue;
    Ref<MenuDigitCounter> m_hCounter;

    void Start();
    void Update();
    void LateUpdate();
    ZERUZ_CLASS(DemoMenuWidgets, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoMenuWidgets");
};
}  // namespace Game
