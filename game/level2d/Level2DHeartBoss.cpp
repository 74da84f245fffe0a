/*
 * Runs a boss that fires pooled bullets in two opposite fans at times listed in its configuration.
 * Setup builds the direction table and the emitter node; Reset turns the configured frames into a
 * list of due seconds, and SeekTo drops those already past. StepMain moves the root, poses the
 * sprite from the beat cycle combined with the attack phase, then lets one due volley go.
 * FireVolley re-arms the next bullet group around the root and zeroes the attack timer, from which
 * AdvanceAttack derives the progress that later steps pose with.
 */
#include "game/level2d/Level2DHeartBoss.h"

#include <cmath>
#include <string>

#include "game/flow/FrameTime.h"
#include "game/flow/GameSessionState.h"
#include "game/level2d/Level2DBullet.h"
#include "game/level2d/Level2DController.h"
#include "game/scene/SceneUtil.h"
#include "game/services/GameAudioManager.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Z = ZeruzEngine;

namespace Game
{
void Level2DHeartBoss::Ctor()
{
    m_hVolleyGroups = rt::NewArray<Ref<List<Ref<Level2DBullet>>>>(kGroups);
    // Ten seconds with progress 1 stands for "no attack running". It holds only while the attack
    // phase is shorter than that, since AdvanceAttack compares this timer with the phase's length.
    m_fAttackTimer = 10.0f;
    m_fAttackProgress = 1.0f;
    m_hAttackTimes = rt::New<List<float>>();
    Level2DStandardElement::Ctor();
}

void Level2DHeartBoss::Setup(Ref<Level2DSpawnRecord> record, Ref<SceneNode> parent, Ref<Level2DController> controller)
{
    Level2DStandardElement::Setup(record, parent, controller);
    m_hVolleyDirections = rt::NewArray<Ref<rt::Array<Z::Vector3>>>(kGroups);
    for (int32_t g = 0; g < kGroups; ++g)
        (*m_hVolleyDirections)[g] = rt::NewArray<Z::Vector3>(kGroupSize);
    // Both sides of a fan share a row of 22: a larger count from the level
    // data is refused here rather than failing at the first volley.
    const int32_t n = (*m_hConfig->m_aPatternCount)[2];
    // With a row of 22, a count of 11 a side just fits and 12 would need 24 entries.
    m_bFanRefused = n < 0 || 2 * n > kGroupSize;
    if (m_bFanRefused)
        Z::Debug::LogError(rt::NewString(("2D level: the heart boss's volley of " + std::to_string(n) +
                                          " directions a side does not fit its row of 22; it fires no volleys")
                                             .c_str()));
    for (int32_t g = 0; g < kGroups; ++g)
        FillVolleyDirections(g, m_hVolleyDirections, GetFanCount(), (*m_hConfig->m_aPatternSpread)[2]);
    m_hAuxNode = rt::New<SceneUtil>()->CreateNode(rt::NewString(kEmitterName), m_hRootNode->m_hGameObject);
    if (Ref<GameAudioManager> audio = Services::GetAudio(); audio != nullptr)
        m_iVolleySoundId = audio->GetSoundId(rt::NewString(kVolleySoundName));
}

// Zero for a refused fan makes the loops over directions run no times, so no index passes the end
// of a row.
int32_t Level2DHeartBoss::GetFanCount()
{
    return m_bFanRefused ? 0 : (*m_hConfig->m_aPatternCount)[2];
}

// Entries 0 to n-1 fan around +x and n to 2n-1 around -x, so the row needs 2n places. With n = 3
// and a step of 10, the angles are 0, -10, +10, which puts the second side at 180, 170 and 190
// degrees.
void Level2DHeartBoss::FillVolleyDirections(int32_t row, Ref<rt::Array<Ref<rt::Array<Z::Vector3>>>> table, int32_t n, float step)
{
    Ref<rt::Array<Z::Vector3>> r = (*table)[row];
    for (int32_t i = 0; i < n; ++i)
    {
        // 0, -s, +s, -2s, +2s, ... outward from each side's axis.
        float a = step * std::ceil(static_cast<float>(i) / 2.0f);
        if (i % 2 == 1)
            a = -a;
        const Z::Quaternion q = Z::Quaternion::Euler(0.0f, 0.0f, a);
        (*r)[i] = q * Z::Vector3(1.0f, 0.0f, 0.0f);
        (*r)[n + i] = q * Z::Vector3(-1.0f, 0.0f, 0.0f);
    }
}

void Level2DHeartBoss::Reset()
{
    Level2DStandardElement::Reset();
    m_vLevelOffset = Z::Vector3(0.0f, 0.0f, 0.0f);
    m_fAttackTimer = 10.0f;
    m_fAttackProgress = 1.0f;
    m_iNextGroup = 0;
    m_hAttackTimes->Clear();
    // Rebuilt from the configuration because firing and seeking both remove entries; without
    // frames the list stays empty and no volley comes due.
    Ref<rt::Array<int32_t>> frames = m_hConfig->m_aAttackFrames;
    for (int32_t i = 0; frames != nullptr && i < frames->get_Length(); ++i)
        m_hAttackTimes->Add(FrameTime::ToSeconds((*frames)[i]));
    for (int32_t g = 0; g < kGroups; ++g)
        if (Ref<List<Ref<Level2DBullet>>> G = (*m_hVolleyGroups)[g]; G != nullptr)
            for (int32_t i = 0; i < G->get_Count(); ++i)
                G->get_Item(i)->Reset();
    // Setup makes the emitter after the base set-up, so a Reset before that point has no node to
    // restore.
    if (m_hAuxNode != nullptr)
    {
        Ref<Z::Transform> e = m_hAuxNode->m_hTransform;
        e->set_localRotation(Z::Quaternion(0.0f, 0.0f, 0.0f, 1.0f));
        e->set_localPosition(Z::Vector3(0.0f, 0.0f, 0.0f));
        e->set_localScale(Z::Vector3(1.0f, 1.0f, 1.0f));
    }
}

// This override only removes times, so going back to an earlier moment needs the list refilled by
// Reset first. The walk runs backwards so that a removal does not shift entries still to be
// tested.
void Level2DHeartBoss::SeekTo(float t)
{
    Level2DStandardElement::SeekTo(t);
    // A volley due exactly at the seek stays and fires on the next step.
    for (int32_t i = m_hAttackTimes->get_Count() - 1; i >= 0; --i)
        if (m_hAttackTimes->get_Item(i) < t)
            m_hAttackTimes->RemoveAt(i);
}

void Level2DHeartBoss::StepIntro(float dt, float t)
{
    Level2DStandardElement::StepIntro(dt, t);
    m_hAuxNode->m_hTransform->set_localRotation(m_hSpriteNode->m_hTransform->get_localRotation());
}

void Level2DHeartBoss::AdvanceAttack(float dt)
{
    m_fAttackTimer += dt;
    const float D = GetPhaseDuration(kAttackPhase);
    // A phase of no length gives 1 instead of a division by zero. For D = 2, a timer of 0.5 gives
    // 0.25 and one of 2.1 gives 1.
    m_fAttackProgress = D > 0.0f && m_fAttackTimer <= D ? m_fAttackTimer / D : 1.0f;
}

void Level2DHeartBoss::StepMain(float dt, float t)
{
    // The boss shows no appear effect.
    m_bAppearPending = false;
    Ref<GameSessionState> session = Services::GetSession(false);
    const float A = m_fBeatAnchor + GetIntroDuration();
    const float u = 1.0f - session->GetBeatPulseSpanAt(m_fCycleBeats, -A);
    AdvanceAttack(dt);
    Ref<TransformState> root = m_hRootNode->m_hTransformState;
    root->m_position.x += static_cast<float>(m_iVelocityX) * dt;
    root->m_position.y += static_cast<float>(m_iVelocityY) * dt;
    m_vLevelOffset.x = m_hController != nullptr ? m_hController->GetLevelOffsetX() : 0.0f;
    m_vLevelOffset.y = m_hController != nullptr ? m_hController->GetLevelOffsetY() : 0.0f;
    const Z::Vector3 path = GetPathOffset(-(m_fStartTime + GetIntroDuration()));
    // The path and level offsets are added only to the shown position. Written into m_position,
    // which carries the velocity's sum from step to step, they would pile up.
    m_hRootNode->m_hTransform->set_localPosition(root->m_position + Z::Vector3(path.x, path.y, 0.0f) + m_vLevelOffset);
    Face();

    Ref<Level2DPhaseEntry> M = m_hConfig->GetPhase(kMainPhase);
    Ref<Level2DPhaseEntry> K = m_hConfig->GetPhase(kAttackPhase);
    const float p = m_fAttackProgress;
    // Positions and rotations add, scales multiply, so a missing curve changes nothing. Between
    // attacks p is 1 and the attack curves' end values still count: an x curve ending at 5 holds
    // the sprite 5 pixels aside.
    const Z::Vector3 position(CurveAt(M->m_hPosXCurve, u, 0.0f) + CurveAt(K->m_hPosXCurve, p, 0.0f),
                              CurveAt(M->m_hPosYCurve, u, 0.0f) + CurveAt(K->m_hPosYCurve, p, 0.0f), 0.0f);
    m_hSpriteNode->m_hTransformState->m_position = position;
    m_hSpriteNode->m_hTransform->set_localPosition(position);
    m_hSpriteNode->m_hTransform->set_localScale(m_hSpriteNode->m_localScale * CurveAt(M->m_hScaleCurve, u, 1.0f) * CurveAt(K->m_hScaleCurve, p, 1.0f));
    m_hSpriteNode->m_hTransform->set_localRotation(Z::Quaternion::Euler(CurveAt(M->m_hRotXCurve, u, 0.0f) + CurveAt(K->m_hRotXCurve, p, 0.0f),
                                                                        CurveAt(M->m_hRotYCurve, u, 0.0f) + CurveAt(K->m_hRotYCurve, p, 0.0f),
                                                                        CurveAt(M->m_hRotZCurve, u, 0.0f) + CurveAt(K->m_hRotZCurve, p, 0.0f)));
    if (p < 0.999f)
    {
        ApplySpriteFrame(kAttackPhase, p);
        ApplyColour(kAttackPhase, p, CurveAt(M->m_hColourCurve, u, 1.0f) + CurveAt(K->m_hColourCurve, p, 1.0f));
    }
    else
    {
        ApplySpriteFrame(kMainPhase, u);
        ApplyColour(kMainPhase, u, CurveAt(M->m_hColourCurve, u, 1.0f));
    }
    // The root is already placed for this step, but the emitter is turned only below, so a volley
    // aims by the angle left from the previous step. Its pose likewise starts on the next step.
    FireDueVolleys(t);
    m_fPhaseProgress = u;
    const float angle = m_hController != nullptr ? m_hController->GetLevelAngle() : 0.0f;
    m_hAuxNode->m_hTransform->set_localRotation(Z::Quaternion::Euler(0.0f, 0.0f, angle));
}

// Takes the first due entry in list order and returns, so two times passed in one long step fire
// on successive steps. The return also means the removal cannot upset the loop.
void Level2DHeartBoss::FireDueVolleys(float t)
{
    for (int32_t i = 0; i < m_hAttackTimes->get_Count(); ++i)
    {
        if (m_hAttackTimes->get_Item(i) > t)
            continue;
        FireVolley(m_hAuxNode->m_hTransform->get_localRotation().get_eulerAngles().z);
        m_hAttackTimes->RemoveAt(i);
        return;
    }
}

int32_t Level2DHeartBoss::FindLiveSatellite()
{
    for (int32_t i = 0; m_hChildren != nullptr && i < m_hChildren->get_Count(); ++i)
        if (!m_hChildren->get_Item(i)->IsDying())
            return i;
    return -1;
}

void Level2DHeartBoss::FireVolley(float angle)
{
    const int32_t g = m_iNextGroup;
    Ref<List<Ref<Level2DBullet>>> G = (*m_hVolleyGroups)[g];
    // The caller still uses up the due time, and the group index stays where it is.
    if (G == nullptr)
        return;
    const int32_t n = GetFanCount();
    FillVolleyDirections(g, m_hVolleyDirections, n, (*m_hConfig->m_aPatternSpread)[2]);
    Ref<GameSessionState> session = Services::GetSession(false);
    const float now = session->GetLevelTime();
    const float speed = (*m_hConfig->m_aPatternSpeed)[2];
    // Puts the bullet's centre where the two circles touch: radii 60 and 15 give 75. The first
    // bullet's radius serves the whole group.
    const float reach = G->get_Count() > 0 ? GetRadius() + G->get_Item(0)->m_hConfig->m_fRadius : 0.0f;
    const Z::Vector3 centre = m_hRootNode->m_hTransform->get_localPosition();
    const Z::Quaternion aim = Z::Quaternion::Euler(0.0f, 0.0f, angle);
    const int32_t satellites = m_hChildren != nullptr ? m_hChildren->get_Count() : 0;
    // A group shorter than the fan loses its last directions: with n = 5 and 8 bullets, the second
    // side fires only three.
    for (int32_t i = 0; i < 2 * n && i < G->get_Count(); ++i)
    {
        Ref<Level2DBullet> satellite = i < satellites ? rt::Cast<Level2DBullet>(m_hChildren->get_Item(i)) : nullptr;
        // A destroyed satellite silences its direction.
        if (satellite != nullptr && satellite->IsDying())
            continue;
        Ref<Level2DBullet> b = G->get_Item(i);
        // Reset comes before the writes below, so nothing it restores can overwrite the new start,
        // times and velocity.
        b->Reset();
        const Z::Vector3 d = aim * GetVolleyDirection(g, i).get_normalized();
        // The heading as a fraction of a turn anticlockwise from up, brought into 0 to 1: left
        // gives 0.25 and right 0.75. At 0.4 seconds a turn they start 0.1 and 0.3 seconds late, so
        // the volley sweeps round.
        float turn = Z::Quaternion::FromToRotation(Z::Vector3(0.0f, 1.0f, 0.0f), d).get_eulerAngles().z / 360.0f;
        turn = turn - std::floor(turn);
        const Z::Vector3 start = centre + d * reach;
        b->m_hRootNode->m_localPosition = start;
        b->m_hRootNode->m_hTransformState->m_position = start;
        b->m_hRootNode->m_hTransform->set_localPosition(start);
        const float delay = turn * m_hConfig->m_fBurstDelayPerTurn;
        b->m_fStartTime = now + delay;
        b->UpdateBeatAlignment();
        const float rate = b->m_hConfig->m_fBulletLifetimeRate;
        // The lifetime is 1 / rate beats, so 0.25 means four. With now at 10, a delay of 0.3 and a
        // life of 2 seconds, the bullet leaves at 12.3, or at 12 when the delay shortens its life;
        // then bullets of equal rate leave together.
        b->m_fLeaveTime = rate > -0.001f && m_hController != nullptr
                              ? b->m_fStartTime + m_hController->BeatsToSeconds(1.0f / rate) - (m_hConfig->m_bBurstDelayShortensLife ? delay : 0.0f)
                              : -1.0f;
        // The cast drops the fraction towards zero: 250 x 0.7071 = 176.8 becomes 176, and -176 on
        // the other side.
        b->m_iVelocityX = static_cast<int32_t>(speed * d.x);
        b->m_iVelocityY = static_cast<int32_t>(speed * d.y);
        b->Launch(m_fKindParamD);
        if (satellite != nullptr)
            satellite->ResetSweep();
    }
    ++m_iVolleyCount;
    if (m_hController != nullptr)
    {
        const Z::Vector3 p = GetPosition();
        m_hController->PlaySoundAt(m_iVolleySoundId, p.x, p.y, p.z);
    }
    m_fAttackTimer = 0.0f;
    // Groups take turns, so a bullet still in flight is pulled back to the boss when its group
    // comes round again.
    m_iNextGroup = (g + 1) % kGroups;
}

bool Level2DHeartBoss::KeepsOffScreen()
{
    return m_hConfig->m_fBulletLifetimeRate * m_fKindParamD < m_vLimitsX.y;
}
}  // namespace Game

// Each field's text name stands apart from its member pointer, so renaming a member means changing
// both.
void Game::Level2DHeartBoss::rt_Describe(rt::ClassBuilder<Level2DHeartBoss>& b)
{
    using T = Level2DHeartBoss;
    b.Ctor<&T::Ctor>()
        .Field("m_hVolleyGroups", &T::m_hVolleyGroups)
        .Field("m_iNextGroup", &T::m_iNextGroup)
        .Field("m_hVolleyDirections", &T::m_hVolleyDirections)
        .Field("m_fAttackTimer", &T::m_fAttackTimer)
        .Field("m_fAttackProgress", &T::m_fAttackProgress)
        .Field("m_vLevelOffset", &T::m_vLevelOffset)
        .Field("m_hAttackTimes", &T::m_hAttackTimes)
        .Field("m_iVolleySoundId", &T::m_iVolleySoundId)
        .Field("m_iVolleyCount", &T::m_iVolleyCount)
        .Field("m_bFanRefused", &T::m_bFanRefused);
}

ZERUZ_REGISTER(Game::Level2DHeartBoss)
