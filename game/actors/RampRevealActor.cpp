/*
 * Reveals a target in stages: Init collects its renderers, hides them and gives them one copied
 * material; each Tick compares the level time with the frame settings, switches the renderers on
 * once and writes the ramp colour; Restart, which OnSeek also calls, hides them again.
 * m_hRenderers stays null when there is nothing to show, and the reveal code tests it before it
 * touches m_hMaterial. The particles do not depend on it: their emission follows the level time
 * either way.
 */
#include "game/actors/RampRevealActor.h"

#include "game/flow/FrameTime.h"
#include "game/scene/Curves.h"
#include "game/services/ObjectFactory.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Shader.h"

namespace Game
{
namespace Z = ZeruzEngine;

void RampRevealActor::Init(Ref<LevelRunner> runner)
{
    LevelActor::Init(runner);
    m_hRenderers = m_hTarget ? m_hTarget->GetComponentsInChildren<Z::Renderer>(false) : nullptr;
    if (m_hRenderers == nullptr || m_hRenderers->get_Length() == 0)
    {
        // A reveal with nothing to reveal is the level's mistake; the actor
        // stays idle rather than reaching into an empty list every frame.
        Z::Debug::LogError(rt::NewString("RampRevealActor: the target has no renderers"), this);
        // Null, not an empty array, is what Restart and UpdateReveal test for, so they skip the
        // renderers and the unset material.
        m_hRenderers = nullptr;
        return;
    }
    // The copy comes from the first renderer; the others lose their own materials to it, and the
    // shared original keeps its colour.
    m_hMaterial = rt::Cast<Z::Material>(Z::Object::Instantiate(m_hRenderers->data()[0]->get_sharedMaterial().Get()));
    for (int32_t i = 0; i < m_hRenderers->get_Length(); ++i)
    {
        Ref<Z::Renderer> r = m_hRenderers->data()[i];
        r->set_enabled(false);
        r->set_sharedMaterial(m_hMaterial);
    }
    if (m_hRampColours == nullptr)
        m_hRampColours = Services::GetObjectFactory()->GetRampCurve(m_hRamp, 0, 0);
}

void RampRevealActor::Restart()
{
    m_bShown = false;
    if (m_hRenderers)
        for (int32_t i = 0; i < m_hRenderers->get_Length(); ++i)
            m_hRenderers->data()[i]->set_enabled(false);
    if (m_hParticles)
    {
        m_hParticles->Clear();
        Z::ParticleSystem::EmissionModule emission = m_hParticles->get_emission();
        emission.set_rateOverDistance(0.0f);
        emission.set_rateOverTime(0.0f);
    }
}

float RampRevealActor::RampPosition(float t)
{
    // With the default start of 0 and length of 60, the time of frame 30 gives 0.5 and that of
    // frame 90 gives 1.5. The length is the divisor, so it has to be non-zero.
    const float start = FrameTime::ToSeconds(m_iRampStartFrame);
    return t >= start ? (t - start) / FrameTime::ToSeconds(m_iRampFrames) : 0.0f;
}

void RampRevealActor::UpdateReveal(float, float t)
{
    if (m_hRenderers && t >= FrameTime::ToSeconds(m_iShowFrame))
    {
        if (!m_bShown)
        {
            m_bShown = true;
            for (int32_t i = 0; i < m_hRenderers->get_Length(); ++i)
                m_hRenderers->data()[i]->set_enabled(true);
        }
        if (m_hRampColours)
            m_hMaterial->SetColor(rt::NewString(kColourProperty), m_hRampColours->Evaluate(RampPosition(t)));
    }
    if (m_hParticles)
    {
        // The curve is read in whole level frames, not seconds. A value of 0.5 emits 3 particles
        // per unit and 6 per second; without a curve nothing is emitted.
        const float e = m_hEmissionCurve ? m_hEmissionCurve->Evaluate(static_cast<float>(FrameTime::ToFrames(t))) : 0.0f;
        Z::ParticleSystem::EmissionModule emission = m_hParticles->get_emission();
        emission.set_rateOverDistance(kRatePerDistance * e);
        emission.set_rateOverTime(kRatePerSecond * e);
    }
}
}  // namespace Game

void Game::RampRevealActor::rt_Describe(rt::ClassBuilder<RampRevealActor>& b)
{
    constexpr uint32_t run = rt::kFieldPrivate | rt::kFieldNotSerialized;
    b.Ctor<&RampRevealActor::Ctor>()
        .Field("m_hTarget", &RampRevealActor::m_hTarget)
        .Field("m_hRamp", &RampRevealActor::m_hRamp)
        .Field("m_iShowFrame", &RampRevealActor::m_iShowFrame)
        .Field("m_iRampStartFrame", &RampRevealActor::m_iRampStartFrame)
        .Field("m_iRampFrames", &RampRevealActor::m_iRampFrames)
        .Field("m_hParticles", &RampRevealActor::m_hParticles)
        .Field("m_hEmissionCurve", &RampRevealActor::m_hEmissionCurve)
        .Field("m_bShown", &RampRevealActor::m_bShown, run)
        .Field("m_hMaterial", &RampRevealActor::m_hMaterial, run)
        .Field("m_hRenderers", &RampRevealActor::m_hRenderers, run)
        .Field("m_hRampColours", &RampRevealActor::m_hRampColours, run);
}

ZERUZ_REGISTER(Game::RampRevealActor)
