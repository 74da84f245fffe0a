// The music that bridges menus and levels: the level's intro clip fading
// out early in the level, and a campaign run's outro leading into the next.
#include <algorithm>
#include <cmath>
#include <limits>

#include "game/flow/GameSessionState.h"
#include "game/frontend/FrontEndController.h"
#include "game/services/GameUtil.h"
#include "scripting-api/ZeruzEngine.AudioModule/AudioModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// Zero lengths must not divide by zero: the smallest positive float.
constexpr float kEps = std::numeric_limits<float>::denorm_min();
}  // namespace

float FrontEndController::IntroVolume(float sinceStart, float length, float factor, bool fadeIn)
{
    float v = (1.0f - Z::Mathf::Clamp01(sinceStart / std::max(length, kEps))) * factor;
    // A restarted level's intro comes in between 0.5 s and 1.5 s.
    if (fadeIn)
        v *= Z::Mathf::Clamp01(sinceStart - 0.5f);
    return v;
}

float FrontEndController::OutroBlend(float levelTime, float endTime, float lead)
{
    return Z::Mathf::Clamp01((levelTime - (endTime - lead)) / std::max(lead - 0.1f, kEps));
}

float FrontEndController::BackdropPulse(float time)
{
    return Z::Mathf::Clamp01(std::fmod(std::fabs(time), kBackdropPulsePeriod) / kBackdropPulsePeriod);
}

void FrontEndController::RestartLevelIntro()
{
    if (m_hMusicSource == nullptr)
        return;
    if (m_hPreviewClip != nullptr)
    {
        m_PreviewFadeIn = true;
        m_PreviewActive = true;
        m_hMusicSource->set_clip(m_hPreviewClip);
        m_hMusicSource->Play();
        GameUtil::SetAudioVolume(m_hMusicSource, 0.0f);
        return;
    }
    if (m_hMusicSource->get_clip() != nullptr)
    {
        m_hMusicSource->Stop();
        m_hMusicSource->set_clip(nullptr);
    }
}

void FrontEndController::UpdateLevelMusic(bool firstPart, bool lastPart, float levelTime, float sinceStart, float endTime)
{
    Ref<Z::AudioSource> source = m_hMusicSource;
    if (source == nullptr)
        return;
    if (m_PreviewActive)
    {
        if (!firstPart || sinceStart > m_fPreviewLength)
        {
            source->Stop();
            m_PreviewActive = false;
            m_PreviewFadeIn = false;
        }
        else
        {
            GameUtil::SetAudioVolume(source, IntroVolume(sinceStart, m_fPreviewLength, m_fPreviewVolume, m_PreviewFadeIn));
        }
    }
    if (lastPart && levelTime >= endTime - m_fOutroLead)
    {
        const float h = OutroBlend(levelTime, endTime, m_fOutroLead);
        if (m_hOutroClip != nullptr)
        {
            // Setting the clip again would restart it: only a new one is set.
            if (source->get_clip() != m_hOutroClip)
                source->set_clip(m_hOutroClip);
            if (!source->get_isPlaying())
                source->Play();
            m_fPreviewVolume = m_fOutroVolume;
            GameUtil::SetAudioVolume(source, h * m_fPreviewVolume);
        }
        else if (source->get_clip() != nullptr)
        {
            source->Stop();
            source->set_clip(nullptr);
        }
    }
    if (Ref<GameSessionState> session = Session(); session != nullptr && session->IsLevelPaused() && source->get_clip() != nullptr)
        GameUtil::SetAudioVolume(source, 0.0f);
}
}  // namespace Game
