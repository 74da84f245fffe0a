/*
 * Holds the two ways a sound's settings come into being, with defaults or as a copy of another
 * object, and describes the class to the runtime. Nothing here plays a sound.
 */
#include "game/actors/SoundPlaySettings.h"

namespace Game
{
// Full volume, unchanged pitch and a pitch range of 0 to 1. The remaining fields are not written
// here.
void SoundPlaySettings::Ctor()
{
    m_fVolume = 1.0f;
    m_fPitch = 1.0f;
    m_fPitchMin = 0.0f;
    m_fPitchMax = 1.0f;
}

// Copies field by field, so a field added to the class must be added here too. The source is read
// at once and must not be null.
void SoundPlaySettings::Ctor(rt::Ref<SoundPlaySettings> o)
{
    m_fVolume = o->m_fVolume;
    m_fPitch = o->m_fPitch;
    m_bRandomPitch = o->m_bRandomPitch;
    m_fPitchMin = o->m_fPitchMin;
    m_fPitchMax = o->m_fPitchMax;
    m_iFadeInFrames = o->m_iFadeInFrames;
    m_iFadeOutFrames = o->m_iFadeOutFrames;
    m_iDurationFrames = o->m_iDurationFrames;
    m_iMaxDistance = o->m_iMaxDistance;
    m_vOffset = o->m_vOffset;
}
}  // namespace Game

void Game::SoundPlaySettings::rt_Describe(rt::ClassBuilder<SoundPlaySettings>& b)
{
    // Ctor is overloaded, so each cast picks the overload to register.
    b.Ctor<static_cast<void (SoundPlaySettings::*)()>(&SoundPlaySettings::Ctor)>()
        .Ctor<static_cast<void (SoundPlaySettings::*)(rt::Ref<SoundPlaySettings>)>(&SoundPlaySettings::Ctor)>()
        .Flags(rt::kClassSerializable)
        .Field("m_fVolume", &SoundPlaySettings::m_fVolume)
        .Field("m_fPitch", &SoundPlaySettings::m_fPitch)
        .Field("m_bRandomPitch", &SoundPlaySettings::m_bRandomPitch)
        .Field("m_fPitchMin", &SoundPlaySettings::m_fPitchMin)
        .Field("m_fPitchMax", &SoundPlaySettings::m_fPitchMax)
        .Field("m_iFadeInFrames", &SoundPlaySettings::m_iFadeInFrames)
        .Field("m_iFadeOutFrames", &SoundPlaySettings::m_iFadeOutFrames)
        .Field("m_iDurationFrames", &SoundPlaySettings::m_iDurationFrames)
        .Field("m_iMaxDistance", &SoundPlaySettings::m_iMaxDistance)
        .Field("m_vOffset", &SoundPlaySettings::m_vOffset);
}

ZERUZ_REGISTER(Game::SoundPlaySettings)
