// A probe of the demo's level effects variant: each frame it logs the
// entries of the two arrays the session sent to the game view's shader for
// the waves drawn, and the timed-action prompt that is current, which a
// cue may follow.  The waves themselves come from the level's
// ScreenWaveLibrary.
#pragma once

#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"

namespace Game
{
// Every line it logs starts with this.
inline constexpr const char kWaveLogPrefix[] = "[Waves] ";

struct DemoWaveLog : ZeruzEngine::MonoBehaviour
{
    void LateUpdate();
    ZERUZ_CLASS(DemoWaveLog, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoWaveLog");
};
}  // namespace Game
