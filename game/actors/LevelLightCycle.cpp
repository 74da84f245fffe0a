/*
 * Blends a light between its own colour and a ramp's tint while the level time lies in a window.
 * Setup stores the window in seconds, the base colour and the ramp curve; Step reads them, so
 * Setup must run first. The phase carries over from one Step to the next, while the colour is
 * worked out afresh from the stored base.
 */
#include "game/actors/LevelLightCycle.h"

#include <cmath>

#include "game/flow/FrameTime.h"
#include "game/scene/Curves.h"
#include "game/services/ObjectFactory.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"

namespace Game
{
namespace Z = ZeruzEngine;

void LevelLightCycle::Ctor()
{
    m_fPeriod = 1.0f;
    m_iStartFrame = 0;
    m_iEndFrame = kLastFrame;
    m_cBaseColor = Z::Color(1.0f, 1.0f, 1.0f, 1.0f);
    m_fPhase = 0.0f;
}

void LevelLightCycle::OnValidate()
{
    if (m_hRamp)
        m_hRampColors = ObjectFactory::BuildRampCurve(m_hRamp, 0, 0);
}

void LevelLightCycle::Setup()
{
    m_hLight = GetComponent<Z::Light>();
    // Without a light there is nothing to tint; the cycle stays idle
    // rather than read a colour from nothing.
    if (!m_hRamp || !m_hLight)
        return;
    m_fStart = FrameTime::ToSeconds(Z::Mathf::Clamp(m_iStartFrame, 0, kLastFrame));
    // The end is never earlier than the start, so reversed frames give an empty window.
    m_fEnd = Z::Mathf::Max(m_fStart, FrameTime::ToSeconds(Z::Mathf::Clamp(m_iEndFrame, 0, kLastFrame)));
    // An empty window never tints, so it needs neither the colour nor the
    // ramp.
    if (!(m_fEnd > m_fStart))
        return;
    m_cBaseColor = m_hLight->get_color();
    if (CurveRGBA::IsNullOrEmpty(m_hRampColors))
        m_hRampColors = Services::GetObjectFactory()->GetRampCurve(m_hRamp, 0, 0);
}

void LevelLightCycle::Step(float dt, float t)
{
    if (CurveRGBA::IsNullOrEmpty(m_hRampColors) || !m_hLight)
        return;
    if (t < m_fStart || t > m_fEnd)
    {
        m_hLight->set_color(m_cBaseColor);
        return;
    }
    // The factor 2 is 1 / kFadeTime, so the two must change together. In a window from 10 to 20
    // seconds, 10.25 gives 0.5 and 19.9 gives 0.2.
    float fade = 1.0f;
    if (t - m_fStart < kFadeTime)
        fade = 2.0f * (t - m_fStart);
    else if (t > m_fEnd - kFadeTime)
        fade = 2.0f * (m_fEnd - t);
    m_fPhase += dt / (m_fPeriod + Z::Mathf::Epsilon);
    // Only the fraction is kept: with a period of 4, a dt of 0.1 adds 0.025 and takes 0.99 to
    // 0.015.
    m_fPhase -= std::trunc(m_fPhase);
    const Z::Color ramp = m_hRampColors->Evaluate(m_fPhase);
    // Starting from the stored base, not the light's present colour, keeps the tint from building
    // up frame after frame.
    m_hLight->set_color(Z::Color::Lerp(m_cBaseColor, m_cBaseColor * ramp, fade));
}
}  // namespace Game

void Game::LevelLightCycle::rt_Describe(rt::ClassBuilder<LevelLightCycle>& b)
{
    constexpr uint32_t run = rt::kFieldPrivate | rt::kFieldNotSerialized;
    b.Ctor<&LevelLightCycle::Ctor>()
        .Field("m_fPeriod", &LevelLightCycle::m_fPeriod)
        .Field("m_hRamp", &LevelLightCycle::m_hRamp)
        .Field("m_iStartFrame", &LevelLightCycle::m_iStartFrame)
        .Field("m_iEndFrame", &LevelLightCycle::m_iEndFrame)
        .Field("m_fEnd", &LevelLightCycle::m_fEnd, run)
        .Field("m_fStart", &LevelLightCycle::m_fStart, run)
        .Field("m_hLight", &LevelLightCycle::m_hLight, run)
        .Field("m_cBaseColor", &LevelLightCycle::m_cBaseColor, run)
        .Field("m_fPhase", &LevelLightCycle::m_fPhase, run)
        .Field("m_hRampColors", &LevelLightCycle::m_hRampColors, run)
        .Method<&LevelLightCycle::OnValidate>("OnValidate");
}

ZERUZ_REGISTER(Game::LevelLightCycle)
