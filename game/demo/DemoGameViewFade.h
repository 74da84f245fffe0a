// A fixture's fade of the game view: at its start it gives the session's
// game-view material its fade amount, as a kill's flash does in a level, so
// a picture shows the view washed toward the fade colour the game-view
// effects publish.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"

namespace Game
{
struct DemoGameViewFade : ZeruzEngine::MonoBehaviour
{
    float m_fFade;
    void Start();
    ZERUZ_CLASS(DemoGameViewFade, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoGameViewFade")
    {
        b.Field("m_fFade", &DemoGameViewFade::m_fFade).Method<&DemoGameViewFade::Start>("Start");
    }
};
}  // namespace Game
