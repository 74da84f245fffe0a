// How a level object or a state action plays one sound: level and pitch
// (fixed or drawn from a range), fades and length in frames at 60 a second,
// the largest distance heard (0 the default) and an offset from the
// follow transform.
#pragma once
#include <cstdint>

#include "platform/managed/Corlib.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

namespace Game
{
struct SoundPlaySettings : System::Object
{
    float m_fVolume;
    float m_fPitch;
    bool m_bRandomPitch;
    float m_fPitchMin;
    float m_fPitchMax;
    int32_t m_iFadeInFrames;
    int32_t m_iFadeOutFrames;
    int32_t m_iDurationFrames;
    int32_t m_iMaxDistance;
    ZeruzEngine::Vector3 m_vOffset;

    void Ctor();
    void Ctor(rt::Ref<SoundPlaySettings> other);
    ZERUZ_CLASS(SoundPlaySettings, System::Object, "Game.dll", "Game", "SoundPlaySettings");
};
}  // namespace Game
