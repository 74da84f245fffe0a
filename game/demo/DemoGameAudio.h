// A script of the demo's game-audio variant: on start it sets up the game's
// audio service from the bundle's resources (the game mixer and its ten
// groups, the sound table and its clips defined on the sound channels) and
// plays the table's click sound once by id, logging what it found; from
// 3.5 s it plays the hum sound for a duration of 2 s, stepping the sound
// channels every frame as the game flow does.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"

namespace Game
{
// Every line it logs starts with this.
inline constexpr const char kGameAudioLogPrefix[] = "[DemoGameAudio] ";

struct DemoGameAudio : ZeruzEngine::MonoBehaviour
{
    // The sound the table names and the script plays.
    static constexpr const char kSoundName[] = "Click";
    static constexpr const char kHumName[] = "Hum";
    static constexpr float kHumTime = 3.5f;
    static constexpr float kHumDuration = 2.0f;

    bool m_bHumPlayed;

    void Start();
    void Update();
    ZERUZ_CLASS(DemoGameAudio, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoGameAudio")
    {
        b.Method<&DemoGameAudio::Start>("Start").Method<&DemoGameAudio::Update>("Update");
    }
};
}  // namespace Game
