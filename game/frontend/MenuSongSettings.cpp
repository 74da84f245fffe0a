/*
 * Describes the song page record to the runtime's type system, pairing each data member with a
 * field name, and registers the class. The header only forward-declares the clip, texture, curve
 * and menu item types its references point to, so their headers are included here.
 */
#include "game/frontend/MenuSongSettings.h"

#include "game/menu/LayeredMenuItem.h"
#include "scripting-api/ZeruzEngine.AudioModule/AudioModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture.h"

// Each name is a plain string beside a member pointer: the compiler checks the pointer but not the
// spelling, so a renamed or added member needs its entry changed here by hand. The entries follow
// the header's declaration order.
void Game::MenuSongSettings::rt_Describe(rt::ClassBuilder<MenuSongSettings>& b)
{
    // No entry passes flags, so every field takes the builder's default ones. The seven start and
    // seven end fields are listed singly because the record stores them flat; GetStaging gathers
    // one set into a MenuLevelStaging on request.
    b.Field("m_hPreviewClip", &MenuSongSettings::m_hPreviewClip)
        .Field("m_clearScore", &MenuSongSettings::m_clearScore)
        .Field("m_threshold0", &MenuSongSettings::m_threshold0)
        .Field("m_threshold1", &MenuSongSettings::m_threshold1)
        .Field("m_threshold2", &MenuSongSettings::m_threshold2)
        .Field("m_itemCount", &MenuSongSettings::m_itemCount)
        .Field("m_hRampTextureA", &MenuSongSettings::m_hRampTextureA)
        .Field("m_levelNumber", &MenuSongSettings::m_levelNumber)
        .Field("m_hRampTextureB", &MenuSongSettings::m_hRampTextureB)
        .Field("m_tempo", &MenuSongSettings::m_tempo)
        .Field("m_backgroundColor", &MenuSongSettings::m_backgroundColor)
        .Field("m_backgroundColorB", &MenuSongSettings::m_backgroundColorB)
        .Field("m_hCueClipA", &MenuSongSettings::m_hCueClipA)
        .Field("m_hCueClipB", &MenuSongSettings::m_hCueClipB)
        .Field("m_fPreviewLength", &MenuSongSettings::m_fPreviewLength)
        .Field("m_fPreviewVolume", &MenuSongSettings::m_fPreviewVolume)
        .Field("m_bStartOverride", &MenuSongSettings::m_bStartOverride)
        .Field("m_fStartSeconds", &MenuSongSettings::m_fStartSeconds)
        .Field("m_iStartPreset", &MenuSongSettings::m_iStartPreset)
        .Field("m_hStartPresetName", &MenuSongSettings::m_hStartPresetName)
        .Field("m_hStartTexture", &MenuSongSettings::m_hStartTexture)
        .Field("m_hStartBackdrop", &MenuSongSettings::m_hStartBackdrop)
        .Field("m_hStartFadeCurve", &MenuSongSettings::m_hStartFadeCurve)
        .Field("m_bEndOverride", &MenuSongSettings::m_bEndOverride)
        .Field("m_fEndSeconds", &MenuSongSettings::m_fEndSeconds)
        .Field("m_iEndPreset", &MenuSongSettings::m_iEndPreset)
        .Field("m_hEndPresetName", &MenuSongSettings::m_hEndPresetName)
        .Field("m_hEndTexture", &MenuSongSettings::m_hEndTexture)
        .Field("m_hEndBackdrop", &MenuSongSettings::m_hEndBackdrop)
        .Field("m_hEndFadeCurve", &MenuSongSettings::m_hEndFadeCurve)
        .Field("m_hTitleKey", &MenuSongSettings::m_hTitleKey)
        .Field("m_hSubtitleKey", &MenuSongSettings::m_hSubtitleKey)
        .Field("m_hChapterTitleKey", &MenuSongSettings::m_hChapterTitleKey)
        .Field("m_hChapterSubtitleKey", &MenuSongSettings::m_hChapterSubtitleKey)
        .Field("m_hLockTextKey", &MenuSongSettings::m_hLockTextKey);
}

// Placed at global scope, hence the qualified class name.
ZERUZ_REGISTER(Game::MenuSongSettings)
