/*
 * Makes both pools in one call: 128 attached effects, then the chain strikes' segments.
 */
#include "game/actors/LevelActorPool.h"

#include "game/actors/AttachedEffect.h"
#include "game/actors/ChainStrike.h"

namespace Game
{
void LevelActorPool::SetUp()
{
    ObjectPools::CreatePoolOfSize<AttachedEffect>(kCount);
    ChainStrike::CreateSegmentPool();
}
}  // namespace Game
