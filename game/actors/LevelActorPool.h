// The level actors' shared pools: the attached effects the level hands the
// main session and the strikes' segment records, made up front with the session so none allocates in play.
#pragma once
#include <cstdint>

#include "game/services/Pools.h"

namespace Game
{
struct LevelActorPool
{
    static constexpr int32_t kCount = 128;
    // Registers the pool once; later calls keep the first.
    static void SetUp();
};
}  // namespace Game
