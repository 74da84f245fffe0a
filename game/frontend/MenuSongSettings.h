// A song page's record, authored in the front-end scene: the preview clip,
// the level's clear score, three rank thresholds and item count, its ramps
// and its level number.
#pragma once
#include <cstdint>

#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/Behaviour.h"

namespace ZeruzEngine
{
struct AudioClip;
struct Texture;
}  // namespace ZeruzEngine

namespace Game
{
struct MenuSongSettings : ZeruzEngine::MonoBehaviour
{
    rt::Ref<ZeruzEngine::AudioClip> m_hPreviewClip;
    int32_t m_clearScore;
    int32_t m_threshold0, m_threshold1, m_threshold2;
    // Collectibles of the level, 0 to 8.
    int32_t m_itemCount;
    rt::Ref<ZeruzEngine::Texture> m_hRampTextureA;
    int32_t m_levelNumber;
    rt::Ref<ZeruzEngine::Texture> m_hRampTextureB;

    int32_t GetThreshold(int32_t k) { return k == 0 ? m_threshold0 : k == 1 ? m_threshold1 : m_threshold2; }
    ZERUZ_CLASS(MenuSongSettings, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "MenuSongSettings");
};
}  // namespace Game
