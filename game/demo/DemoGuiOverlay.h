// The GUI picture's overlay: in every "OnGUI" a tool-made texture drawn over
// the whole screen, then three layout buttons 30 points high in the default
// skin, stacked in an area at (40, 30, 200, 200) drawn in the skin's window
// style.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture2D.h"
#include "scripting-api/ZeruzEngine.IMGUIModule/GUILayout.h"

namespace Game
{
struct DemoGuiOverlay : ZeruzEngine::MonoBehaviour
{
    rt::Ref<ZeruzEngine::Texture2D> backdrop;
    rt::Ref<ZeruzEngine::LayoutOptions> height;

    void OnGUI();

    ZERUZ_CLASS(DemoGuiOverlay, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoGuiOverlay")
    {
        b.Field("backdrop", &DemoGuiOverlay::backdrop).Method<&DemoGuiOverlay::OnGUI>("OnGUI");
    }
};
}  // namespace Game
