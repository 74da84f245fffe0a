// A level object that blocks stretches of the detour leading onto the
// platform it names, or bounds that detour's lateral range. The runner
// gathers every one into its segment table when the level starts.
#pragma once
#include <cstdint>

#include "game/levelobjects/DetourObstacles.h"
#include "game/levelobjects/LevelObject.h"

namespace Game
{
struct LevelTrack;

struct DetourObstacleSource : LevelObject
{
    // The platform whose detour (of player 0's group) this object blocks;
    // -1 names none.
    int32_t m_iPlatformIndex;
    Ref<LateralBandList> m_hBands;
    Ref<LateralLimits> m_hLimits;

    void Ctor();
    // Copies this object's bands and active limits into the table under the
    // detour of player 0's group leading onto its platform; nothing when
    // the track has no such detour.
    void AddTo(Ref<DetourObstacleRegistry> table, Ref<LevelTrack> track);
    ZERUZ_CLASS(DetourObstacleSource, LevelObject, "Game.dll", "Game", "DetourObstacleSource");
};
}  // namespace Game
