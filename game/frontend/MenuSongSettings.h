// A song page's record, authored in the front-end scene: the preview clip,
// the level's clear score, three rank thresholds and item count, its ramps
// its level number, tempo and background colours.
#pragma once
#include <cstdint>

#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Color.h"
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
    // The song's tempo in beats a minute, which the menus' beat follows.
    int32_t m_tempo;
    // The display camera's background behind the page, and the one a
    // campaign run shows.
    ZeruzEngine::Color m_backgroundColor;
    ZeruzEngine::Color m_backgroundColorB;
    // The level's two cues (entering and leaving it), and how long and how
    // loud its preview runs on as the level's intro.
    rt::Ref<ZeruzEngine::AudioClip> m_hCueClipA, m_hCueClipB;
    float m_fPreviewLength;
    float m_fPreviewVolume;

    int32_t GetThreshold(int32_t k) { return k == 0 ? m_threshold0 : k == 1 ? m_threshold1 : m_threshold2; }
    ZERUZ_CLASS(MenuSongSettings, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "MenuSongSettings");
};
}  // namespace Game
