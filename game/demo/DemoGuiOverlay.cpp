/*
 * Issues the backdrop and the buttons afresh on each OnGUI call, leaving out the buttons when
 * there is no skin.
 */
#include "game/demo/DemoGuiOverlay.h"

#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.IMGUIModule/IMGUIModule.h"

namespace Game
{
namespace Z = ZeruzEngine;

void DemoGuiOverlay::OnGUI()
{
    if (backdrop)
        Z::GUI::DrawTexture(Z::Rect(0, 0, static_cast<float>(Z::Screen::get_width()), static_cast<float>(Z::Screen::get_height())), backdrop);
    rt::Ref<Z::GUISkin> skin = Z::GUI::get_skin();
    if (!skin)
        return;
    // Built on the first call that finds a skin and then kept, because OnGUI can run several times
    // a frame; the three buttons share this one array.
    if (!height)
    {
        height = rt::NewArray<rt::Ref<Z::LayoutOption>>(1);
        (*height)[0] = Z::LayoutOption::Height(30);
    }
    Z::GUILayout::BeginArea(Z::Rect(40, 30, 200, 200), Z::GUIContent::get_none(), skin->window);
    for (const char* text : {"One", "Two", "Three"})
        Z::GUILayout::Button(rt::NewString(text), height.Get());
    Z::GUILayout::EndArea();
}
}  // namespace Game

ZERUZ_REGISTER(Game::DemoGuiOverlay)
