#include "game/services/Pools.h"

namespace Game
{
Ref<ObjectPools::PoolTable> ObjectPools::Pools()
{
    // Made on first use, as the class's static constructor would.
    static Ref<PoolTable> pools;
    if (pools.Get() == nullptr)
        pools = rt::New<PoolTable>();
    return pools;
}
}  // namespace Game

ZERUZ_REGISTER(Game::ObjectPoolBase)
ZERUZ_REGISTER(Game::ObjectPools)
ZERUZ_REGISTER(Game::SerializationException)
ZERUZ_REGISTER(Game::ListUtil)
