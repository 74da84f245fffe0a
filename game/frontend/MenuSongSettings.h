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
struct AnimationCurve;
struct AudioClip;
struct Texture;
}  // namespace ZeruzEngine

namespace Game
{
struct LayeredMenuItem;

// How the flow stages the level's start or its end: the record's own fade
// (its flag and seconds) or else a transition of the tunables (by its
// 1-based place, or by name for a place below 1), a texture for the flow's
// wipe, and a backdrop the flow pulses with the curve that fades it.
struct MenuLevelStaging
{
    bool m_bOverride = false;
    float m_fSeconds = 0.0f;
    int32_t m_iPreset = 0;
    rt::Ref<System::String> m_hPresetName;
    rt::Ref<ZeruzEngine::Texture> m_hTexture;
    rt::Ref<LayeredMenuItem> m_hBackdrop;
    rt::Ref<ZeruzEngine::AnimationCurve> m_hFadeCurve;
};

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
    // The level's start and its end as the flow stages them.
    bool m_bStartOverride;
    float m_fStartSeconds;
    int32_t m_iStartPreset;
    rt::Ref<System::String> m_hStartPresetName;
    rt::Ref<ZeruzEngine::Texture> m_hStartTexture;
    rt::Ref<LayeredMenuItem> m_hStartBackdrop;
    rt::Ref<ZeruzEngine::AnimationCurve> m_hStartFadeCurve;
    bool m_bEndOverride;
    float m_fEndSeconds;
    int32_t m_iEndPreset;
    rt::Ref<System::String> m_hEndPresetName;
    rt::Ref<ZeruzEngine::Texture> m_hEndTexture;
    rt::Ref<LayeredMenuItem> m_hEndBackdrop;
    rt::Ref<ZeruzEngine::AnimationCurve> m_hEndFadeCurve;
    // The text keys of the song's title and subtitle.
    rt::Ref<System::String> m_hTitleKey, m_hSubtitleKey;
    // A level that opens a chapter names the chapter's title (and its
    // subtitle); a new save's first start presents them.
    rt::Ref<System::String> m_hChapterTitleKey, m_hChapterSubtitleKey;
    // The text shown on the level's page while it is locked.
    rt::Ref<System::String> m_hLockTextKey;
    bool OpensChapter() const { return m_hChapterTitleKey != nullptr && m_hChapterTitleKey->get_Length() > 0; }

    MenuLevelStaging GetStaging(bool start)
    {
        return start ? MenuLevelStaging{m_bStartOverride, m_fStartSeconds, m_iStartPreset, m_hStartPresetName, m_hStartTexture, m_hStartBackdrop, m_hStartFadeCurve}
                     : MenuLevelStaging{m_bEndOverride, m_fEndSeconds, m_iEndPreset, m_hEndPresetName, m_hEndTexture, m_hEndBackdrop, m_hEndFadeCurve};
    }

    int32_t GetThreshold(int32_t k) { return k == 0 ? m_threshold0 : k == 1 ? m_threshold1 : m_threshold2; }
    ZERUZ_CLASS(MenuSongSettings, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "MenuSongSettings");
};
}  // namespace Game
