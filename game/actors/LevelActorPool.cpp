#include "game/actors/LevelActorPool.h"

#include "game/actors/AttachedEffect.h"

namespace Game
{
void LevelActorPool::SetUp()
{
    ObjectPools::CreatePoolOfSize<AttachedEffect>(kCount);
}
}  // namespace Game
