// The menu widget bundle's driver: it sets up three menu quads and a menu
// label the way the front end does (Init, then colours, alpha factors and a
// scrolled texture), steps the label each frame and draws the labels at the
// frame's end, so the widgets' pictures can be checked in the player.
#pragma once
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

    void Start();
    void Update();
    void LateUpdate();
    ZERUZ_CLASS(DemoMenuWidgets, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoMenuWidgets");
};
}  // namespace Game
