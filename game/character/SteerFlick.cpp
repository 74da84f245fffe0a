/*
 * Turns a quick steering reversal into a signed swing and a sine-shaped output. While idle, Update
 * runs two timers and remembers the last strong input; once a reversal is found it steps m_fSwing
 * instead and derives m_fValue from it. It has to be called once per frame, since both the
 * detection and the swing build on deltaTime.
 */
#include "game/character/SteerFlick.h"

#include <algorithm>
#include <cmath>

#include "game/services/GameTunables.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"

namespace Game
{
namespace
{
// Zero counts as positive, so the result is always 1 or -1.
float SignOf(float v)
{
    return v >= 0.0f ? 1.0f : -1.0f;
}
}  // namespace

// Falls back to 10 when there are no actor tunables.
float SteerFlick::GetAmplitude()
{
    Ref<ActorTunables> tunables = Services::GetTunables()->GetActorTunables();
    return tunables ? tunables->m_fBikeTurnAngle : 10.0f;
}

void SteerFlick::Update(float deltaTime, float input)
{
    if (!m_bEnabled)
        return;
    if (!m_bActive)
    {
        m_fQuietTime += deltaTime;
        // Strong input during the quiet period is forgotten, and 1 is simply a value beyond
        // kWindow, meaning no recent strong input.
        if (m_fQuietTime < kWindow)
        {
            m_fSinceStrongInput = 1.0f;
            m_fLastStrongInput = 0.0f;
            return;
        }
        m_fSinceStrongInput += deltaTime;
        if (m_fSinceStrongInput <= kWindow)
        {
            if (m_fLastStrongInput != 0.0f && SignOf(input) != SignOf(m_fLastStrongInput) && std::fabs(input) > kStrongInput &&
                std::fabs(m_fLastStrongInput) > kStrongInput)
            {
                m_bActive = true;
                m_fActiveTime = 0.0f;
                m_fSwing = SignOf(input) * kSwingRate * deltaTime;
            }
        }
        else
        {
            m_fLastStrongInput = 0.0f;
        }
        // Recorded after the reversal test, which would otherwise compare the input with itself.
        // Holding the stick over keeps resetting the timer, so the 0.1 s counts from the last
        // strong frame.
        if (std::fabs(input) > kStrongInput)
        {
            m_fLastStrongInput = input;
            m_fSinceStrongInput = 0.0f;
        }
    }
    if (!m_bActive)
        return;
    m_fActiveTime += deltaTime;
    // The output stops growing at a swing of 1, where sin(1) is about 0.84, so an amplitude of 10
    // gives about 8.4 at most.
    m_fValue = std::sin(ZeruzEngine::Mathf::Clamp01(std::fabs(m_fSwing))) * GetAmplitude();
    if (m_fSwing < 0.0f)
        m_fValue = -m_fValue;
    if (input != 0.0f || m_fActiveTime <= kHoldTime)
    {
        // The swing may pass 1 up to 1.3. From there the return at 2 per second takes 0.15 s
        // before the output starts to fall.
        m_fSwing = std::clamp(m_fSwing + SignOf(input) * kSwingRate * deltaTime, -kSwingLimit, kSwingLimit);
    }
    else
    {
        const float before = m_fSwing;
        m_fSwing -= SignOf(m_fSwing) * kSwingRate * deltaTime;
        // A step past zero ends the swing: 0.02 less a step of 0.032 gives -0.012, which changes
        // sign and is set to 0.
        if (before == 0.0f || SignOf(m_fSwing) != SignOf(before) || m_fSwing == 0.0f)
        {
            m_fSwing = 0.0f;
            m_bActive = false;
        }
    }
    // Held at zero during a swing, so a new flick needs a full quiet period after this one ends.
    m_fQuietTime = 0.0f;
}

float SteerFlick::GetSwing()
{
    return std::clamp(m_fSwing, -1.0f, 1.0f);
}

void SteerFlick::SetEnabled(bool enabled)
{
    if (enabled == m_bEnabled)
        return;
    if (enabled)
        m_bEnabled = true;
    else
        Reset();
}

// Also switches the detector off, so SetEnabled(true) is needed before Update does anything again.
void SteerFlick::Reset()
{
    m_fValue = m_fSwing = m_fLastStrongInput = m_fQuietTime = m_fActiveTime = m_fSinceStrongInput = 0.0f;
    m_bEnabled = m_bActive = false;
}
}  // namespace Game

ZERUZ_REGISTER(Game::SteerFlick)
