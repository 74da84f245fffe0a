// The level bundle's player entry: once the level runner is set up and
// playing, it makes the rider (character 0 of the name tables), records
// slot 0's track and state at the level time in the session's checkpoint
// record, hands the rider to the session as its player and places it on
// the track, as the level start does (the rider is the controlled
// player, steered by the input service's stick and keys); the runner moves and steps it from
// then on, the level's events weave it from side to side and the level's
// probe logs where it goes.  At its
// rig-effect time it ends the bike's effect, as an actor ending a rig
// effect does (the bike goes and leaves an after-image), and a second
// later resets it, as a checkpoint does.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"

namespace ZeruzEngine
{
struct Camera;
}

namespace Game
{
struct Player;
struct LevelRunner;

// Every line it logs starts with this.
inline constexpr const char kLevelPlayerLogPrefix[] = "[DemoLevelPlayer] ";

struct DemoLevelPlayer : ZeruzEngine::MonoBehaviour
{
    rt::Ref<LevelRunner> runner;
    // Level times the bike's effect is ended and reset at (-1: never).
    float m_fRigEffectEnd;
    float m_fRigEffectReset;
    rt::Ref<Player> m_hRider;
    // The level time last seen, for the rig effect's times to be passed.
    float m_fLastTime;
    void Ctor()
    {
        m_fRigEffectEnd = m_fRigEffectReset = -1.0f;
    }
    void Update();
    // Ends or resets the bike's effect as the level time passes its times
    // and logs the after-images it leaves with the camera, each frame.
    void EndTheRigEffect(float previous, float now);
    // The camera a frame's screenshot is drawn through, for a run's log.
    void LogCamera(const char* what, int32_t frame, rt::Ref<ZeruzEngine::Camera> camera);
    ZERUZ_CLASS(DemoLevelPlayer, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoLevelPlayer");
};
}  // namespace Game
