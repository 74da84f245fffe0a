/*
 * Fills a component table from a prefab table slot by slot, both sized by kSlots, and registers
 * the two classes with the runtime.
 */
#include "game/level2d/Level2DSets.h"

namespace Game
{
// ResolveFrom skips empty prefab slots, so call this first when components from an earlier set
// must not remain in them.
void Level2DComponentSet::Clear()
{
    for (int32_t i = 0; i < Level2DPrefabSet::kSlots; ++i)
        (*m_hComponents)[i] = nullptr;
}

void Level2DComponentSet::ResolveFrom(Ref<Level2DPrefabSet> set)
{
    if (set == nullptr)
        return;
    for (int32_t i = 0; i < Level2DPrefabSet::kSlots; ++i)
        if (Ref<ZeruzEngine::GameObject> prefab = (*set->m_hPrefabs)[i])
            (*m_hComponents)[i] = prefab->GetComponent<ZeruzEngine::MonoBehaviour>();
}
}  // namespace Game

void Game::Level2DPrefabSet::rt_Describe(rt::ClassBuilder<Level2DPrefabSet>& b)
{
    b.Ctor<&Level2DPrefabSet::Ctor>().Flags(rt::kClassSerializable).Field("m_hPrefabs", &Level2DPrefabSet::m_hPrefabs);
}

void Game::Level2DComponentSet::rt_Describe(rt::ClassBuilder<Level2DComponentSet>& b)
{
    b.Ctor<&Level2DComponentSet::Ctor>().Field("m_hComponents", &Level2DComponentSet::m_hComponents, rt::kFieldPrivate);
}

ZERUZ_REGISTER(Game::Level2DPrefabSet)
ZERUZ_REGISTER(Game::Level2DComponentSet)
