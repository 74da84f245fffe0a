/*
 * Spreads one direction per bullet evenly round a circle, turns an anchor node by the main phase's
 * rotation curves, and sets the bullets flying by writing velocity and leave time into the ring's
 * children. BuildRing makes both the directions and the anchor, and the intro, main and leave
 * steps rely on them, so it has to run first. The leave time, a touch and a seek all end in
 * ReleaseBullets. Child i flies along direction i, so the two lists must keep the same order.
 */
#include "game/level2d/Level2DBulletRing.h"

#include <cmath>

#include "game/flow/GameSessionState.h"
#include "game/level2d/Level2DBullet.h"
#include "game/level2d/Level2DController.h"
#include "game/scene/SceneUtil.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Z = ZeruzEngine;

namespace Game
{
namespace
{
constexpr float kRingStillSpin = 0.001f;
}  // namespace

void Level2DBulletRing::BuildRing(Ref<Level2DSpawnRecord> record)
{
    m_aBulletDirections = rt::NewArray<Z::Vector3>(record->m_iKindParamB > 0 ? record->m_iKindParamB : 0);
    FillCircleDirections(m_aBulletDirections);
    m_hAuxNode = rt::New<SceneUtil>()->CreateNode(rt::NewString(kAnchorName), m_hRootNode->m_hGameObject);
}

void Level2DBulletRing::FillCircleDirections(Ref<rt::Array<Z::Vector3>> a)
{
    const int32_t n = a->get_Length();
    // Each bullet is turned 360 / n degrees further: with four bullets, number 1 is turned by 90
    // and points left, (-1, 0, 0). An empty array skips the loop, so n is never zero in the
    // division.
    for (int32_t i = 0; i < n; ++i)
        (*a)[i] = Z::Quaternion::Euler(0.0f, 0.0f, 360.0f / static_cast<float>(n) * static_cast<float>(i)) * Z::Vector3(0.0f, 1.0f, 0.0f);
}

Z::Vector3 Level2DBulletRing::GetBulletDirection(int32_t i)
{
    if (m_aBulletDirections == nullptr || i < 0 || i >= m_aBulletDirections->get_Length())
        return Z::Vector3(0.0f, 0.0f, 0.0f);
    return (*m_aBulletDirections)[i];
}

void Level2DBulletRing::Reset()
{
    Level2DStandardElement::Reset();
    // A ring whose anchor has not been built yet has nothing more to put back.
    if (m_hAuxNode == nullptr)
        return;
    Ref<Z::Transform> anchor = m_hAuxNode->m_hTransform;
    anchor->set_localRotation(Z::Quaternion(0.0f, 0.0f, 0.0f, 1.0f));
    anchor->set_localPosition(Z::Vector3(0.0f, 0.0f, 0.0f));
    anchor->set_localScale(Z::Vector3(1.0f, 1.0f, 1.0f));
}

void Level2DBulletRing::Update(float dt, float t)
{
    UpdateLeavingFirst(dt, t);
}

// The anchor is posed before the release, so the bullets are let go from the pose of the leave
// time and not from that of the last main step.
void Level2DBulletRing::OnLeaveTriggered(float late)
{
    // Even a dying ring releases its bullets again at the leave time.
    FreezeAnchor(late);
    ReleaseBullets(false);
}

void Level2DBulletRing::FreezeAnchor(float late)
{
    Ref<Level2DPhaseEntry> P = m_hConfig->GetPhase(kMainPhase);
    Ref<GameSessionState> session = Services::GetSession(false);
    const float k = GetSpin();
    const float cycle = 1.0f / P->m_fRate;
    // Subtracting late moves the clock back from this step to the leave time itself. The spin
    // factor shortens the cycle: a rate of 0.25 gives 4 beats, and a spin of 2 makes that 2.
    const float u = std::fabs(k) < kRingStillSpin ? 1.0f - session->GetBeatPulseSpanAt(cycle, -(m_fStartTime + GetIntroDuration()) - late)
                                                  : 1.0f - session->GetBeatPulseSpanAt(cycle / k, -(m_fBeatAnchor + GetIntroDuration()) - late);
    m_hAuxNode->m_hTransform->set_localRotation(Z::Quaternion::Euler(CurveAt(P->m_hRotXCurve, u, 0.0f), CurveAt(P->m_hRotYCurve, u, 0.0f),
                                                                     std::trunc(CurveAt(P->m_hRotZCurve, u, 0.0f))));
}

void Level2DBulletRing::StepIntro(float dt, float t)
{
    Level2DStandardElement::StepIntro(dt, t);
    // Copied after the base step, so the anchor gets the sprite's rotation as that step left it.
    m_hAuxNode->m_hTransform->set_localRotation(m_hSpriteNode->m_hTransform->get_localRotation());
}

void Level2DBulletRing::StepMain(float dt, float t)
{
    Level2DStandardElement::StepMain(dt, t);
    Ref<Level2DPhaseEntry> P = m_hConfig->GetPhase(kMainPhase);
    Ref<GameSessionState> session = Services::GetSession(false);
    const float offset = -(m_fBeatAnchor + GetIntroDuration());
    // The tilt follows the element's own cycle, while z below runs on a separate clock scaled by
    // the spin; both count from the end of the intro.
    const float m = 1.0f - session->GetBeatPulseSpanAt(m_fCycleBeats, offset);
    const float k = GetSpin();
    // The spin factor runs the z curve that many times per main cycle; a
    // ring without spin only tilts.
    const float z = std::fabs(k) < kRingStillSpin ? 0.0f
                                                  : CurveAt(P->m_hRotZCurve, 1.0f - session->GetBeatPulseSpanAt(1.0f / P->m_fRate / k, offset), 0.0f);
    m_hAuxNode->m_hTransform->set_localRotation(Z::Quaternion::Euler(CurveAt(P->m_hRotXCurve, m, 0.0f), CurveAt(P->m_hRotYCurve, m, 0.0f), z));
}

bool Level2DBulletRing::TouchedBy(Ref<Level2DElement>)
{
    m_bDying = true;
    ReleaseBullets(false);
    return true;
}

void Level2DBulletRing::ReleaseBullets(bool silent)
{
    Ref<GameSessionState> session = Services::GetSession(false);
    const float now = session->GetLevelTime();
    const float s = GetBulletSpeed();
    const int32_t n = m_hChildren != nullptr ? m_hChildren->get_Count() : 0;
    // Bounded by both lists, as the number of children and the number of directions are set
    // independently.
    for (int32_t i = 0; i < n && i < m_aBulletDirections->get_Length(); ++i)
    {
        Ref<Level2DElement> b = m_hChildren->get_Item(i);
        const float f = b->m_hConfig->m_fBulletLifetimeRate;
        // The rate is lifetimes per beat: 0.25 lets the bullet fly for 4 beats from now. A
        // negative rate gives -1, which stands for no leave time.
        b->m_fLeaveTime = f > -0.001f && m_hController != nullptr ? now + m_hController->BeatsToSeconds(1.0f / f) : -1.0f;
        const Z::Vector3 d = (*m_aBulletDirections)[i].get_normalized();
        // The cast cuts towards zero: speed 250 along (-0.7071, 0.7071) gives -176 and 176. The
        // anchor's rotation is not applied here.
        b->m_iVelocityX = static_cast<int32_t>(s * d.x);
        b->m_iVelocityY = static_cast<int32_t>(s * d.y);
        b->m_fBeatAnchor = b->m_fStartTime;
        b->m_fCycleBeats = 1.0f;
    }
    // The bullets already have their flight data at this point, so a silent or off-screen release
    // differs only in effect, sound and rumble.
    if (silent || IsOffScreen())
        return;
    SpawnEffectHere(kBurstEffect);
    if (m_hController == nullptr)
        return;
    const Z::Vector3 p = GetPosition();
    m_hController->PlaySound(m_iSoundId, false, nullptr, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, p);
    m_hController->TriggerRumble(kBurstReaction, false, p.x, p.y, p.z);
}

void Level2DBulletRing::SeekBullets(float t)
{
    if (!(m_fLeaveTime >= 0.0f && m_fLeaveTime < t))
        return;
    // Silent, since a seek past the burst must not play it.
    ReleaseBullets(true);
    const int32_t n = m_hChildren != nullptr ? m_hChildren->get_Count() : 0;
    for (int32_t i = 0; i < n; ++i)
    {
        Ref<Level2DElement> b = m_hChildren->get_Item(i);
        // Flight counts from the end of the bullet's intro: leave time 10, intro 0.5 and a seek to
        // 12.5 give 2 seconds, so a velocity of -176 moves it by -352.
        const float flown = t - m_fLeaveTime - b->GetIntroDuration();
        const Z::Vector3 a = b->m_hRootNode->m_localPosition;
        const Z::Vector3 p(a.x + flown * static_cast<float>(b->m_iVelocityX), a.y + flown * static_cast<float>(b->m_iVelocityY), 0.0f);
        b->m_hRootNode->m_hTransformState->m_position = p;
        b->m_hRootNode->m_hTransform->set_localPosition(p);
    }
}

bool Level2DBulletRing::KeepsOffScreen()
{
    // Without bullets nothing of the ring can come back into view.
    if (m_hChildren == nullptr || m_hChildren->get_Count() == 0 || m_hController == nullptr)
        return false;
    // The distance a bullet covers in its lifetime, with the first bullet standing for the whole
    // ring. At x = 900 with a reach of 400 and a limit of 600, 500 is still inside and the ring is
    // kept.
    const float r = m_hController->BeatsToSeconds(1.0f / m_hChildren->get_Item(0)->m_hConfig->m_fBulletLifetimeRate) * GetBulletSpeed();
    const Z::Vector3 p = m_hRootNode->m_hTransform->get_localPosition();
    return std::fabs(p.x) - r <= m_vLimitsX.y && std::fabs(p.y) - r <= m_vLimitsY.y;
}
}  // namespace Game

void Game::Level2DBulletRing::rt_Describe(rt::ClassBuilder<Level2DBulletRing>& b)
{
    b.Ctor<&Level2DBulletRing::Ctor>()
        .Field("m_aBulletDirections", &Level2DBulletRing::m_aBulletDirections);
}

ZERUZ_REGISTER(Game::Level2DBulletRing)
