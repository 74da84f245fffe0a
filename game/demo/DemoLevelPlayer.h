// The level bundle's player entry: once the level runner is set up and
// playing, it makes the rider (character 0 of the name tables), records
// slot 0's track and state at the level time in the session's checkpoint
// record, hands the rider to the session as its player and places it on
// the track, as the level start does (the rider is the controlled
// player, steered by the input service's stick and keys); the runner moves and steps it from
// then on, the level's events weave it from side to side and the level's
// probe logs where it goes.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"

namespace Game
{
struct Player;
struct LevelRunner;

// Every line it logs starts with this.
inline constexpr const char kLevelPlayerLogPrefix[] = "[DemoLevelPlayer] ";

struct DemoLevelPlayer : ZeruzEngine::MonoBehaviour
{
    rt::Ref<LevelRunner> runner;
    rt::Ref<Player> m_hRider;
    void Update();
    ZERUZ_CLASS(DemoLevelPlayer, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoLevelPlayer");
};
}  // namespace Game
