/*
 * Runs a cannon or a ship with guns: it moves and poses the element, and fires bullets from a pool
 * of children on a clock tied to the beat. In StepMain the recoil is advanced first, then the root
 * and sprite are placed, and last the shot clock is compared with its value from the step before.
 * When that clock wraps, Fire resets the next pooled bullet, writes its start, velocity and leave
 * time, and arms the recoil. The recoil then waits for the bullet's intro to end and is blended
 * into the sprite by PoseSprite. Kind 4 fires two guns along its heading, while kinds 6 and 23
 * spin and fire where the sprite points.
 */
#include "game/level2d/Level2DCannon.h"

#include <cmath>

#include "game/flow/GameSessionState.h"
#include "game/level2d/Level2DBullet.h"
#include "game/level2d/Level2DController.h"
#include "game/services/GameAudioManager.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"

namespace Z = ZeruzEngine;

namespace Game
{
namespace
{
const Z::Vector3 kCannonUp(0.0f, 1.0f, 0.0f);

Z::Vector3 CannonNormalized(Z::Vector3 v)
{
    // A zero vector stays zero, so a bullet without velocity gets no direction instead of a
    // division by zero length.
    return v.get_magnitude() > 0.0f ? v.get_normalized() : Z::Vector3(0.0f, 0.0f, 0.0f);
}
}  // namespace

void Level2DCannon::Ctor()
{
    m_fLastShotPhase = 1.0f;
    m_fRecoilTimer = 10.0f;
    m_fRecoilDelay = -1.0f;
    m_fRecoilProgress = 1.0f;
    Level2DStandardElement::Ctor();
}

void Level2DCannon::Setup(Ref<Level2DSpawnRecord> record, Ref<SceneNode> parent, Ref<Level2DController> controller)
{
    Level2DStandardElement::Setup(record, parent, controller);
    if (Ref<GameAudioManager> audio = Services::GetAudio(); audio != nullptr)
    {
        m_iFireSoundId = audio->GetSoundId(rt::NewString(kFireSoundName));
        m_iGunSoundId = audio->GetSoundId(rt::NewString(kGunSoundName));
    }
}

void Level2DCannon::AttachMuzzle(Ref<Level2DSpawnRecord> record)
{
    Ref<Z::Transform> sprite = m_hSpriteNode->m_hTransform;
    // A prefab without the node fires without its flash.
    if (sprite->get_childCount() == 0)
        return;
    Ref<Z::Transform> first = sprite->GetChild(0);
    // Kind 4 keeps the node as a rig of two gun points; the spinning kinds keep it as a muzzle
    // that PoseSprite turns along with the sprite.
    if (record->m_iKind == 4)
        m_hGunRig = first;
    else if (record->m_iKind == 6 || record->m_iKind == 23)
        m_hMuzzle = first;
    else
        return;
    // Moved from the sprite to the root with its world pose kept, so the sprite's recoil offset
    // and scale no longer carry the flash points along.
    first->SetParent(m_hRootNode->m_hTransform, true);
}

void Level2DCannon::Reset()
{
    Level2DStandardElement::Reset();
    m_fLastShotPhase = 0.0f;
    m_iNextBullet = 0;
    // A timer of 10 with progress 1 means that no recoil is running, which holds as long as the
    // recoil phase lasts less than 10 seconds. A delay of -1 means that none is pending.
    m_fRecoilTimer = 10.0f;
    m_fRecoilDelay = -1.0f;
    m_fRecoilProgress = 1.0f;
    if (m_hMuzzle != nullptr && m_hMuzzle->get_childCount() > 0)
        m_hMuzzle->GetChild(0)->set_localPosition(Z::Vector3(0.0f, m_hConfig->m_fMuzzleDistance, 0.0f));
    if (m_hGunRig != nullptr && m_hGunRig->get_childCount() > 1)
    {
        m_hGunRig->GetChild(0)->set_localPosition(m_hConfig->m_vGunPointA);
        m_hGunRig->GetChild(1)->set_localPosition(m_hConfig->m_vGunPointB);
    }
}

Ref<Level2DBullet> Level2DCannon::GetPooled(int32_t i)
{
    return rt::Cast<Level2DBullet>(m_hChildren->get_Item(i));
}

void Level2DCannon::Update(float dt, float t)
{
    UpdateLeavingFirst(dt, t);
}

void Level2DCannon::AdvanceRecoil(float dt)
{
    m_fRecoilTimer += dt;
    if (m_fRecoilTimer >= 0.0f)
    {
        const float D = GetPhaseDuration(kRecoilPhase);
        // A phase without length counts as finished, which also avoids dividing by zero.
        m_fRecoilProgress = D > 0.0f && m_fRecoilTimer <= D ? m_fRecoilTimer / D : 1.0f;
    }
    // Fire sets the delay to the bullet's intro duration. With 0.03 left and steps of 0.02 it goes
    // to 0.01 and then -0.01, which sets the timer to 0; the next step makes the timer 0.02, a
    // progress of 0.2 for a recoil of 0.1 seconds.
    if (m_fRecoilDelay >= 0.001f)
    {
        m_fRecoilDelay -= dt;
        if (m_fRecoilDelay < 0.001f)
            m_fRecoilTimer = 0.0f;
    }
}

void Level2DCannon::PoseSprite(float u)
{
    Ref<Level2DPhaseEntry> M = m_hConfig->GetPhase(kMainPhase);
    Ref<Level2DPhaseEntry> R = m_hConfig->GetPhase(kRecoilPhase);
    const float r = m_fRecoilProgress;
    Ref<TransformState> state = m_hSpriteNode->m_hTransformState;
    // Main and recoil offsets are added and the scales multiplied. The recoil curves are still
    // read at 1 when no recoil runs, so their end values are part of the resting pose.
    const Z::Vector3 position(CurveAt(M->m_hPosXCurve, u, 0.0f) + CurveAt(R->m_hPosXCurve, r, 0.0f),
                              CurveAt(M->m_hPosYCurve, u, 0.0f) + CurveAt(R->m_hPosYCurve, r, 0.0f), 0.0f);
    state->m_position = position;
    m_hSpriteNode->m_hTransform->set_localPosition(position);
    m_hSpriteNode->m_hTransform->set_localScale(m_hSpriteNode->m_localScale * CurveAt(M->m_hScaleCurve, u, 1.0f) *
                                                CurveAt(R->m_hScaleCurve, r, 1.0f));
    const float x = CurveAt(M->m_hRotXCurve, u, 0.0f) + CurveAt(R->m_hRotXCurve, r, 0.0f);
    const float y = CurveAt(M->m_hRotYCurve, u, 0.0f) + CurveAt(R->m_hRotYCurve, r, 0.0f);
    float z = CurveAt(M->m_hRotZCurve, u, 0.0f) + CurveAt(R->m_hRotZCurve, r, 0.0f);
    if (m_iKind == 4)
    {
        m_hSpriteNode->m_hTransform->set_localRotation(Z::Quaternion::Euler(x, y, z));
    }
    else
    {
        // One full turn per main cycle, backwards for a negative speed factor.
        z -= (m_fSpeedFactor < 0.0f ? -1.0f : 1.0f) * std::fabs(u) * 360.0f;
        // With flat curves a progress of 0.25 gives z = -90, a quarter turn clockwise. StepMain
        // works out the shot angle from the same turn, so the two must change together.
        const Z::Quaternion q = Z::Quaternion::Euler(x, y, z);
        state->m_rotation = q;
        m_hSpriteNode->m_hTransform->set_localRotation(q);
        if (m_hMuzzle != nullptr)
            m_hMuzzle->set_localRotation(q);
    }
    // Recoil frames and colour replace the main ones only while a recoil runs; position, rotation
    // and scale blend both phases throughout.
    if (r < 0.999f)
    {
        ApplySpriteFrame(kRecoilPhase, r);
        ApplyColour(kRecoilPhase, r, CurveAt(M->m_hColourCurve, u, 1.0f) + CurveAt(R->m_hColourCurve, r, 1.0f));
    }
    else
    {
        ApplySpriteFrame(kMainPhase, u);
        ApplyColour(kMainPhase, u, CurveAt(M->m_hColourCurve, u, 1.0f));
    }
}

void Level2DCannon::StepMain(float dt, float t)
{
    if (m_bAppearPending)
    {
        SpawnEffectHere(kAppearEffect);
        m_bAppearPending = false;
    }
    Ref<GameSessionState> session = Services::GetSession(false);
    const float A = m_fBeatAnchor + GetIntroDuration();
    const float u = 1.0f - session->GetBeatPulseSpanAt(m_fCycleBeats, -A);
    AdvanceRecoil(dt);
    Ref<TransformState> root = m_hRootNode->m_hTransformState;
    root->m_position.x += static_cast<float>(m_iVelocityX) * dt;
    root->m_position.y += static_cast<float>(m_iVelocityY) * dt;
    PlaceRootWithPath();
    Face();
    PoseSprite(u);
    m_fPhaseProgress = u;

    const float perBeat = m_fKindParamA;
    // Checked only after moving and posing, so a cannon without bullets or without a firing rate
    // still animates.
    if (GetPoolSize() == 0 || !(perBeat > 0.0f))
        return;
    // The shot clock runs ahead by the bullet's intro: with the main phase starting at 10 and an
    // intro of 0.5 it counts from 9.5, so a bullet fired on the wrap has finished its intro on the
    // beat.
    const float B = A - GetPooled(m_iNextBullet)->GetIntroDuration();
    const float s = 1.0f - session->GetBeatPulseSpanAt(1.0f / perBeat, -B);
    // A clock that wrapped since the last step fires; 0 after a reset, so
    // the first main step never does.
    if (s < m_fLastShotPhase)
    {
        const bool spins = m_iKind == 6 || m_iKind == 23;
        const float o = spins ? m_fSpeedFactor : 1.0f;
        // The time since the wrap, as a step rarely lands on it exactly: at one shot per second, s
        // = 0.03 means 0.03 seconds late. Spinning kinds divide this by the size of their speed
        // factor, and a factor of zero gives no correction.
        const float e = o != 0.0f ? s * session->BeatsToSeconds(1.0f / perBeat / std::fabs(o)) : 0.0f;
        // Reading the main cycle from B and not from A gives the progress it will have when the
        // bullet's intro ends, so the aim fits the moment the bullet comes out and not the moment
        // it is started.
        const float w = 1.0f - session->GetBeatPulseSpanAt(m_fCycleBeats, -B - e);
        float angle = CurveAt(m_hConfig->GetPhase(kMainPhase)->m_hRotZCurve, w, 0.0f) - (spins ? 360.0f * w : 0.0f);
        if (o < 0.0f)
            angle = -angle;
        const Z::Quaternion turn = Z::Quaternion::Euler(0.0f, 0.0f, -m_fRotation);
        // The heading matters only to the kinds that do not spin; Fire takes the direction of the
        // others from the controller.
        const Z::Vector3 heading = m_hConfig->m_bFaceVelocity && HasVelocity() ? turn * m_vMoveDirection : turn * kCannonUp;
        Fire(m_iKind, true, t, angle, heading.x, heading.y);
        if (m_iKind == 4)
            Fire(m_iKind, false, t, angle, heading.x, heading.y);
    }
    // Stored after the comparison, for the next step to detect the wrap against.
    m_fLastShotPhase = s;
}

void Level2DCannon::Fire(int32_t kind, bool firstGun, float t, float angle, float dirX, float dirY)
{
    // Bullets are taken in turn, whether or not the next one is still flying, so the pool must be
    // large enough for the shots in the air at once; kind 4 uses two per volley. The reset comes
    // first because the lines below overwrite what it restores.
    Ref<Level2DBullet> b = GetPooled(m_iNextBullet);
    b->Reset();
    const float S = m_fKindParamD;
    const bool spins = kind == 6 || kind == 23;
    Z::Vector3 d = spins ? Z::Vector3(0.0f, 1.0f, 0.0f) : Z::Vector3(dirX, dirY, 0.0f);
    if (spins && m_hController != nullptr)
        d = Z::Vector3(m_hController->m_vCannonDirection.x, m_hController->m_vCannonDirection.y, 0.0f);
    d = CannonNormalized(d);
    const Z::Vector3 v0(static_cast<float>(static_cast<int32_t>(S * d.x)), static_cast<float>(static_cast<int32_t>(S * d.y)), 0.0f);

    const Z::Vector3 here = m_hRootNode->m_hTransform->get_localPosition();
    // Replaces the waiting start time, so the bullet no longer counts as waiting.
    b->m_fStartTime = t;
    b->m_iPositionX = static_cast<int32_t>(here.x);
    b->m_iPositionY = static_cast<int32_t>(here.y);
    b->UpdateBeatAlignment();
    // Spinning kinds take off the cannon's rotation here; for the others StepMain has already
    // turned the heading by it. A speed of 250 straight up turned by -45 degrees gives 176.78 on
    // both axes, stored as 176.
    const Z::Vector3 v = Z::Quaternion::Euler(0.0f, 0.0f, spins ? angle - m_fRotation : angle) * v0;
    b->m_iVelocityX = static_cast<int32_t>(v.x);
    b->m_iVelocityY = static_cast<int32_t>(v.y);

    const Z::Vector3 base(static_cast<float>(b->m_iPositionX), static_cast<float>(b->m_iPositionY), kRootDepth);
    const Z::Vector3 along = CannonNormalized(v);
    Z::Vector3 start = base + along * m_hConfig->m_fMuzzleDistance;
    // The gun points are laid out for a ship facing up and are turned into the flight direction:
    // (-20, 30) becomes (30, 20) for a bullet flying right.
    if (!spins)
        start = base + Z::Quaternion::FromToRotation(kCannonUp, along) * (firstGun ? m_hConfig->m_vGunPointA : m_hConfig->m_vGunPointB);
    Ref<SceneNode> root = b->m_hRootNode;
    // The start goes into the node's rest position, its state and the transform alike, so that
    // none of them keeps the place of the bullet's previous flight.
    root->m_localPosition = start;
    root->m_hTransformState->m_position = start;
    root->m_hTransform->set_localPosition(start);
    b->m_qBaseRotation = m_qBaseRotation;
    root->m_hTransformState->m_rotation = m_qBaseRotation;
    root->m_hTransform->set_localRotation(m_qBaseRotation);

    const float rate = b->m_hConfig->m_fBulletLifetimeRate;
    b->m_fLeaveTime = rate > -0.001f && m_hController != nullptr ? b->m_fStartTime + m_hController->BeatsToSeconds(1.0f / rate) : -1.0f;
    // Off screen a shot is silent, but the bullet and the recoil still happen.
    if (!IsOffScreen())
        PlayMuzzleEffects(kind, firstGun);
    m_fRecoilDelay = b->GetIntroDuration();
    // Advanced last, because PlayMuzzleEffects reads the intro duration of the bullet at this
    // index. A pool of 3 runs 0, 1, 2, 0.
    m_iNextBullet = (m_iNextBullet + 1) % GetPoolSize();
}

void Level2DCannon::PlayMuzzleEffects(int32_t kind, bool firstGun)
{
    // The flash rides the muzzle, or the gun point that fired, while the
    // bullet comes out; a prefab without them shows none.
    Ref<Z::Transform> rig = kind == 4 ? m_hGunRig : m_hMuzzle;
    const int32_t point = kind == 4 && !firstGun ? 1 : 0;
    if (rig != nullptr && rig->get_childCount() > point)
        if (Ref<GameSessionState> session = Services::GetSession(false); session != nullptr)
            session->SpawnEffect2DOn(kind == 4 ? kGunFlashEffect : kMuzzleFlashEffect, rig->GetChild(point), GetPooled(m_iNextBullet)->GetIntroDuration());
    // Both guns flash, but only the first one gets sound and rumble, so a volley is heard and
    // counted once.
    if (kind == 4 && !firstGun)
        return;
    ++m_iShotSoundCount;
    if (m_hController == nullptr)
        return;
    const Z::Vector3 p = GetPosition();
    m_hController->PlaySoundAt(kind == 4 ? m_iGunSoundId : m_iFireSoundId, p.x, p.y, p.z);
    m_hController->TriggerRumble(kind == 4 ? kShipReaction : kCannonReaction, false, p.x, p.y, p.z);
}

bool Level2DCannon::KeepsOffScreen()
{
    if (GetPoolSize() == 0 || m_hController == nullptr)
        return false;
    // How far a bullet gets in its lifetime, taken from the first in the pool. The cannon is kept
    // while a shot from its place could still reach the visible area.
    const float reach = m_hController->BeatsToSeconds(1.0f / GetPooled(0)->m_hConfig->m_fBulletLifetimeRate) * m_fKindParamD;
    const Z::Vector3 r = m_hRootNode->m_hTransform->get_localPosition();
    return std::fabs(r.x) - reach <= m_vLimitsX.y && std::fabs(r.y) - reach <= m_vLimitsY.y;
}
}  // namespace Game

void Game::Level2DCannon::rt_Describe(rt::ClassBuilder<Level2DCannon>& b)
{
    using T = Level2DCannon;
    b.Ctor<&T::Ctor>()
        .Field("m_fLastShotPhase", &T::m_fLastShotPhase)
        .Field("m_iNextBullet", &T::m_iNextBullet)
        .Field("m_fRecoilTimer", &T::m_fRecoilTimer)
        .Field("m_fRecoilDelay", &T::m_fRecoilDelay)
        .Field("m_fRecoilProgress", &T::m_fRecoilProgress)
        .Field("m_hMuzzle", &T::m_hMuzzle)
        .Field("m_hGunRig", &T::m_hGunRig)
        .Field("m_iFireSoundId", &T::m_iFireSoundId)
        .Field("m_iGunSoundId", &T::m_iGunSoundId)
        .Field("m_iShotSoundCount", &T::m_iShotSoundCount);
}

ZERUZ_REGISTER(Game::Level2DCannon)
