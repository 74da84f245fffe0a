/*
 * Takes a coin from waiting in the level through its flight to the player, or to its expiry. Setup
 * wires the nodes, trigger and time window, then Reset puts the coin in its starting state.
 * OnTriggered begins the flight, Update moves and poses the coin and calls Collect on arrival, and
 * Retire follows once the collect curve has run. CoinSharedState::Update works out the idle pose
 * and the flight target, so it must run before the coins update if they are to use this frame's
 * values. Pooled coins take the same path with no config and add a lifetime.
 */
#include "game/levelobjects/CoinProp.h"

#include <algorithm>
#include <limits>

#include "game/character/Character.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/probes/TriggerZone.h"
#include "game/scene/SceneNode.h"
#include "game/scene/SceneUtil.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "scripting-api/ZeruzEngine.PhysicsModule/Physics.h"

namespace Game
{
namespace Z = ZeruzEngine;

Ref<CoinTunables> CoinTunables::Find()
{
    return rt::Cast<CoinTunables>(SceneUtil::GetPrefabComponent(rt::NewString(kPrefab), rt::NewString(kComponent)));
}

// Looked up on first use and then held for the whole class. A failed lookup leaves the field null,
// so the next call searches again.
Ref<CoinTunables> CoinProp::Tunables()
{
    if (s_hTunables == nullptr)
        s_hTunables = CoinTunables::Find();
    return s_hTunables;
}

// The distance is first reduced by half of what the player covers in attractMax seconds, and the
// next 8 metres stretch the flight from 0.04 s to attractMax. With attractMax 0.5 and speed 10 the
// reduction is 2.5: a distance of 2.5 or less gives 0.04 s, 6.5 gives 0.27 s, and 10.5 or more
// gives 0.5 s.
float CoinProp::AttractDuration(float attractMax, float distance, float speed)
{
    return Z::Mathf::Lerp(0.04f, attractMax, Z::Mathf::Clamp01((distance - attractMax * speed * 0.5f) * 0.125f));
}

void CoinSharedState::Update(Ref<LevelRunner> runner)
{
    // A level that never built a coin has no idle entry to read and no
    // coin to aim at the player.
    Ref<CoinTunables> tunables = CoinProp::s_hTunables;
    if (tunables == nullptr)
        return;
    Ref<GameSessionState> session = runner->GetSession();
    s_hPlayer = session != nullptr ? session->GetPlayer() : Ref<Character>();
    // With no player the last target stays, so coins already in flight still have a point to
    // reach.
    if (s_hPlayer != nullptr)
        s_vTarget = LevelProp::CarryAnchorOf(s_hPlayer.Get());
    CoinAnim* idle = tunables->Anim(CoinTunables::kIdle);
    // The idle duration is a divisor and must not be zero; 0.5 asks for a pulse over 2 beats.
    const float u = runner->GetBeatPulse(1.0f / idle->m_fDuration);
    s_fIdleHeight = LevelProp::Evaluate(idle->Height, u, 0.0f);
    s_fIdleScale = LevelProp::Evaluate(idle->Scale, u, 1.0f);
    s_fIdleSpin = LevelProp::Evaluate(idle->Spin, u, 0.0f);
    s_qIdleRotation = Z::Quaternion::Euler(0.0f, s_fIdleSpin, 0.0f);
}

void CoinProp::Ctor()
{
    LevelProp::Ctor();
    m_vBurstStart = Z::Vector3(0.0f, 0.0f, 0.0f);
}

void CoinProp::Ctor(Ref<Z::GameObject> placeholder, Ref<Z::GameObject> instance, Ref<Z::GameObject> trigger, bool pooled, Ref<LevelRunner> runner)
{
    Ctor();
    Setup(placeholder, instance, trigger, pooled, runner);
}

// The placeholder must not be null. A null instance means the pickup prefab is loaded instead, and
// the runner may be null, as it is for a pooled coin until Get supplies one.
void CoinProp::Setup(Ref<Z::GameObject> placeholder, Ref<Z::GameObject> instance, Ref<Z::GameObject> trigger, bool pooled, Ref<LevelRunner> runner)
{
    Ref<CoinTunables> tunables = Tunables();
    m_bInstanceSupplied = instance != nullptr;
    m_iKind = 4;
    m_hRunner = runner;
    Ref<SceneUtil> util = SceneUtils();
    m_hPlaceholder = util->WrapGameObject(placeholder);
    m_hParentTransform = placeholder->get_transform()->get_parent();
    Ref<Z::GameObject> go = m_bInstanceSupplied ? instance : LoadPickupPrefab(4);
    if (go != nullptr)
        m_hInstance = util->WrapNode(go, m_bInstanceSupplied ? Ref<Z::GameObject>() : placeholder, Z::Vector3(0.0f, 0.0f, 0.0f), Z::Vector3(1.0f, 1.0f, 1.0f),
                                     Z::Vector3(0.0f, 0.0f, 0.0f));
    if (m_hInstance != nullptr)
    {
        m_hRenderer = rt::Cast<Z::Renderer>(util->FindComponentInChildren(m_hInstance->m_hGameObject, Z::TypeObjectOf(rt::ClassOf<Z::Renderer>()), true));
        m_bVisible = m_hRenderer != nullptr && m_hRenderer->get_enabled();
    }
    TakeTrigger(trigger);
    Ref<CoinConfig> config = placeholder->GetComponent<CoinConfig>();
    if (config != nullptr)
    {
        m_fStartTime = StartTimeOf(config->m_iStartFrame);
        // End frames count at 60 per second, so frame 90 ends the window at 1.5 s.
        m_fEndTime = static_cast<float>(config->m_iEndFrame) / 60.0f;
    }
    // The order of these steps matters: the shallow flag overwrites z, including any wide extra,
    // while the coin's own extra is added last and still counts. A shallow coin with m_fExtraZ
    // 0.25 ends up 0.75 deep.
    Z::Vector3 s = tunables->m_vTriggerSize;
    if (pooled || (config != nullptr && config->m_bWideTrigger))
        s = s + tunables->m_vWideTriggerExtra;
    if (config != nullptr && config->m_bShallowTrigger)
        s.z = 0.5f;
    if (config != nullptr && config->m_bTriggerExtra)
        s = s + Z::Vector3(config->m_fExtraX, config->m_fExtraY, config->m_fExtraZ);
    TransformState* state = m_hTriggerNode->m_hTransformState.Get();
    state->m_scale = s;
    // Moving back by half the depth keeps one face of a unit box at local z = 0; a depth of 2 puts
    // the centre at -1.
    state->m_position = Z::Vector3(0.0f, 0.0f, -0.5f * s.z);
    state->ApplyTo(m_hTriggerNode->m_hTransform);
    m_hTriggerNode->m_localScale = s;
    // Update adds the height offset to this stored position, so it has to hold the position
    // without the offset.
    m_hTriggerNode->m_localPosition = state->m_position;
    if (config != nullptr)
        Z::Object::Destroy(config.Get());
    if (!m_bInstanceSupplied)
    {
        // The prefab's own tunables copy and the placeholder's editor
        // preview go; the shared record and the instance stay.
        if (go != nullptr)
            if (Ref<CoinTunables> own = go->GetComponent<CoinTunables>(); own != nullptr)
                Z::Object::Destroy(own.Get());
        if (Ref<Z::MeshFilter> filter = placeholder->GetComponent<Z::MeshFilter>(); filter != nullptr)
            Z::Object::Destroy(filter.Get());
        if (Ref<Z::MeshRenderer> renderer = placeholder->GetComponent<Z::MeshRenderer>(); renderer != nullptr)
            Z::Object::Destroy(renderer.Get());
    }
    // Must come last, since it uses the placeholder, instance and trigger zone set above. It
    // leaves the coin hidden with its trigger off.
    Reset();
}

// Clears the state of one run but keeps what Setup derived, such as the time window and trigger
// size, so a coin can be reused without another Setup.
void CoinProp::Reset()
{
    m_bCollected = false;
    m_fCollectTime = 0.0f;
    m_fHeightOffset = 0.0f;
    m_bMoving = false;
    m_fMoveTime = 0.0f;
    m_vMoveVelocity = Z::Vector3(0.0f, 0.0f, 0.0f);
    m_fMoveDuration = 0.0f;
    m_fTimeSinceEnd = 0.0f;
    m_bExpired = false;
    m_bRetired = false;
    m_bAttracting = false;
    m_fAttractTime = 0.0f;
    m_fAttractDuration = 0.0f;
    m_fSpawnDelay = 0.0f;
    m_fBurstAngle = 0.0f;
    m_vBurstStart = Z::Vector3(0.0f, 0.0f, 0.0f);
    // Update picks the burst path and timing by this reference, so one left over would send a
    // reused coin on a burst flight.
    m_hBurst = nullptr;
    SetVisible(false);
    // The flight moves and scales the placeholder's transform, so its stored state is written back
    // here.
    m_hPlaceholder->m_hTransformState->ApplyTo(m_hPlaceholder->m_hTransform);
    if (m_hInstance != nullptr)
    {
        Ref<Z::Transform> t = m_hInstance->m_hTransform;
        t->set_localRotation(Z::Quaternion(0.0f, 0.0f, 0.0f, 1.0f));
        // PoseInstance writes y into this stored position, so it is cleared along with the
        // transform.
        m_hInstance->m_hTransformState->m_position = Z::Vector3(0.0f, 0.0f, 0.0f);
        t->set_localPosition(Z::Vector3(0.0f, 0.0f, 0.0f));
        t->set_localScale(m_hInstance->m_localScale);
    }
    SetTriggerEnabled(false);
    // Taken by a stopped run, it can be taken again once shown.
    if (m_hTriggerZone != nullptr)
        m_hTriggerZone->Reset();
}

// Starts the flight once; a further trigger is ignored, as it would restart the clock and hold the
// coin back. The duration is fixed here from the current distance and speed, with speed 0 when
// there is no player.
void CoinProp::OnTriggered()
{
    if (m_bAttracting)
        return;
    m_bAttracting = true;
    m_fAttractTime = 0.0f;
    Ref<GameSessionState> session = Services::GetSession(false);
    Ref<Character> player = session != nullptr ? session->GetPlayer() : Ref<Character>();
    const float d = Z::Vector3::Distance(GetPosition(), TargetOf(player.Get()));
    m_fAttractDuration = AttractDuration(Tunables()->m_fAttractMax, d, player != nullptr ? player->GetTrackSpeed() : 0.0f);
}

void CoinProp::Collect()
{
    if (m_bSuppressCollect || m_bCollected)
        return;
    // Set before the callbacks run, so a nested call to Collect returns at once and the coin
    // counts once. While collection is suppressed the flag stays false, and Update tries again
    // each frame after the flight.
    m_bCollected = true;
    FireCollected();
    if (Ref<GameSessionState> session = Services::GetSession(false); session != nullptr)
        session->OnLevelEvent(10, -1);
}

// Scales from the stored base rather than the current scale, so repeated calls do not compound:
// base 2 with scale 0.5 gives 1 every frame. The stored x and z are kept.
void CoinProp::PoseInstance(float y, float scale, Z::Quaternion rotation)
{
    if (m_hInstance == nullptr)
        return;
    TransformState* state = m_hInstance->m_hTransformState.Get();
    state->m_position.y = y;
    Ref<Z::Transform> t = m_hInstance->m_hTransform;
    t->set_localPosition(state->m_position);
    t->set_localScale(m_hInstance->m_localScale * scale);
    t->set_localRotation(rotation);
}

// The collected case is tested before the attracting one because a coin that has finished its
// flight still has m_bAttracting set. Every path returns true, so the result does not tell that a
// coin is done.
bool CoinProp::Update(float delta, float levelTime)
{
    if (m_bRetired || m_hPlaceholder->m_hGameObject == nullptr)
        return true;
    // A coin in flight keeps going even if its placeholder's branch of the scene is switched off.
    if (!m_bAttracting && !m_hPlaceholder->m_hGameObject->get_activeInHierarchy())
        return true;
    if (StepWindow(levelTime) && !m_bAttracting)
        SetTriggerEnabled(true);
    const float unscaled = GameSessionState::GetUnscaledDeltaTime();
    // Divided by the placeholder's y scale because the offset is applied in local space: an offset
    // of 1 at scale 2 becomes 0.5, which the scale turns back into 1. That scale must not be zero.
    const float o = m_bHasHeightOffset ? m_fHeightOffset / m_hPlaceholder->m_hTransform->get_localScale().y : 0.0f;
    if (m_bHasHeightOffset)
    {
        Z::Vector3 p = m_hTriggerNode->m_localPosition;
        p.y += o;
        m_hTriggerNode->m_hTransform->set_localPosition(p);
    }
    CoinTunables* tunables = Tunables().Get();
    Ref<Z::Transform> placeholder = m_hPlaceholder->m_hTransform;
    auto yaw = [](float degrees) { return Z::Quaternion::Euler(0.0f, degrees, 0.0f); };
    if (m_bCollected)
    {
        CoinAnim* c = tunables->Anim(CoinTunables::kCollect);
        PlaceAt(CoinSharedState::s_vTarget);
        if (Ref<Character> player = CoinSharedState::s_hPlayer; player != nullptr && player->GetRootNode() != nullptr)
        {
            const Z::Quaternion root = player->GetRootNode()->m_hTransform->get_rotation();
            // Removing the parent's rotation gives the local rotation that matches the player's
            // root in world space. Without a parent, local and world are the same.
            placeholder->set_localRotation(m_hParentTransform != nullptr ? Z::Quaternion::Inverse(m_hParentTransform->get_rotation()) * root : root);
        }
        m_fCollectTime += delta;
        // Picks up the collect curve where the flight left it. With a collect duration of 0.4 and
        // a flight of 0.1, the flight ends at 0.1 / 0.5 = 0.2 and this starts at 0.2. A burst coin
        // has used only the last 0.04 s of its flight.
        const float t = m_hBurst != nullptr ? Z::Mathf::Clamp01((m_fCollectTime + 0.04f) / (c->m_fDuration + 0.04f))
                                            : (m_fCollectTime + m_fAttractDuration) / (c->m_fDuration + m_fAttractDuration);
        PoseInstance(LevelProp::Evaluate(c->Height, t, 0.0f), LevelProp::Evaluate(c->Scale, t, 1.0f), yaw(LevelProp::Evaluate(c->Spin, t, 0.0f)));
        if (m_bConverted || m_fCollectTime > c->m_fDuration)
            Retire();
    }
    else if (m_bAttracting)
    {
        CoinAnim* c = tunables->Anim(CoinTunables::kCollect);
        // A converted coin skips the rest of its flight: it is hidden and collected now, and
        // retired by the collected branch on a later update.
        if (m_bConverted)
        {
            if (m_hRenderer != nullptr)
                m_hRenderer->set_enabled(false);
            Collect();
            return true;
        }
        // A burst coin waits hidden and still for its turn; flights run on
        // unscaled time so slow motion does not hold them back.
        m_fSpawnDelay -= unscaled;
        // A delay of 0.05 with frames of 0.02 leaves 0.03, 0.01, then -0.01, so the coin sets off
        // on the third update.
        const bool waiting = m_fSpawnDelay >= 0.0f;
        if (m_hRenderer != nullptr)
            m_hRenderer->set_enabled(!waiting);
        if (!waiting)
            m_fAttractTime += unscaled;
        // r is progress along the flight, while v is the position on the collect curve. A burst
        // coin holds v at 0 until 0.04 s before arrival; other coins run the curve from the start.
        const float r = Z::Mathf::Clamp01(m_fAttractTime / m_fAttractDuration);
        const float v = m_hBurst != nullptr ? Z::Mathf::Clamp01((m_fAttractTime - (m_fAttractDuration - 0.04f)) / (c->m_fDuration + 0.04f))
                                            : m_fAttractTime / (c->m_fDuration + m_fAttractDuration);
        // u is the blend towards the target, f an extra scale and g an extra yaw; without a burst
        // they leave a plain linear flight.
        float u = r, f = 1.0f, g = 0.0f;
        Z::Vector3 from = GetPosition();
        if (CoinBurstTunables* b = m_hBurst.Get())
        {
            Z::Vector3 start = m_vBurstStart;
            if (m_bMoving)
            {
                m_fMoveTime += delta;
                // The start point travels with the move velocity, so a burst from a moving source
                // stays with it: velocity 3 along z for 0.5 s shifts it by 1.5.
                start = start + m_vMoveVelocity * m_fMoveTime;
            }
            u = LevelProp::Evaluate(b->Attract, r, r);
            // The burst angle turns the placeholder's forward about the y axis to fan the coins
            // out. With forward along z, an angle of 90 and a radial offset of 2 push the coin 2
            // along x.
            from = start + placeholder->get_up() * LevelProp::Evaluate(b->OffsetY, r, 0.0f) + (yaw(m_fBurstAngle) * placeholder->get_forward()) * LevelProp::Evaluate(b->RadialOffset, r, 0.0f);
            f = LevelProp::Evaluate(b->ScaleUniform, r, 1.0f);
            g = LevelProp::Evaluate(b->RotateY, r, 0.0f);
        }
        if (!waiting)
        {
            // The target is read afresh each frame, so the coin homes in on a player who keeps
            // moving.
            PlaceAt(Z::Vector3::Lerp(from, CoinSharedState::s_vTarget, u));
            placeholder->set_localScale(Z::Vector3::Lerp(m_hPlaceholder->m_hTransformState->m_scale, Z::Vector3(1.0f, 1.0f, 1.0f), u));
        }
        // The height offset fades as the coin nears the target, so none is left on arrival: 0.4 at
        // u = 0.75 adds 0.1.
        PoseInstance(o * (1.0f - u) + LevelProp::Evaluate(c->Height, v, 0.0f), f * LevelProp::Evaluate(c->Scale, v, 1.0f), yaw(g + LevelProp::Evaluate(c->Spin, v, 0.0f)));
        if (m_fAttractTime > m_fAttractDuration)
            Collect();
    }
    else if (!m_bExpired)
    {
        StepDrift(delta);
        CoinAnim* appear = tunables->Anim(CoinTunables::kAppear);
        // For a start of 2 s and a duration of 0.5, level time 2.1 gives p = 0.2, and from 2.5 on
        // the shared idle pose takes over.
        if (levelTime >= m_fStartTime && levelTime - m_fStartTime < appear->m_fDuration)
        {
            const float p = (levelTime - m_fStartTime) / appear->m_fDuration;
            PoseInstance(o + LevelProp::Evaluate(appear->Height, p, 0.0f), LevelProp::Evaluate(appear->Scale, p, 1.0f), yaw(LevelProp::Evaluate(appear->Spin, p, 0.0f)));
        }
        else if (m_hRenderer == nullptr || m_hRenderer->get_isVisible())
            PoseInstance(o + CoinSharedState::s_fIdleHeight, CoinSharedState::s_fIdleScale, CoinSharedState::s_qIdleRotation);
    }
    // Tested after the branches above, so the expire pose replaces any pose they set in this call.
    if (m_bExpired && !m_bRetired)
    {
        CoinAnim* e = tunables->Anim(CoinTunables::kExpire);
        m_fTimeSinceEnd += unscaled;
        // p can pass 1 on the last frame: 0.51 s into a duration of 0.5 gives 1.02, and the coin
        // retires straight after.
        const float p = m_fTimeSinceEnd / e->m_fDuration;
        PoseInstance(o + LevelProp::Evaluate(e->Height, p, 0.0f), LevelProp::Evaluate(e->Scale, p, 1.0f), yaw(LevelProp::Evaluate(e->Spin, p, 0.0f)));
        if (m_fTimeSinceEnd > e->m_fDuration)
            Retire();
    }
    return true;
}

// The coin's own object serves as its placeholder, so it has to exist before Setup reads its
// transform. The null instance makes Setup load the prefab, and the pooled flag gives the wide
// trigger.
void PooledCoinProp::Ctor()
{
    m_hOwnObject = rt::New<Z::GameObject>(rt::NewString(kObjectName));
    CoinProp::Ctor();
    Setup(m_hOwnObject, nullptr, nullptr, true, nullptr);
}

void PooledCoinProp::CreatePool()
{
    if (s_hContainer != nullptr)
        return;
    // Parked coins sit under an inactive object kept across scene loads,
    // so they cost no drawing and no zone tests.
    s_hContainer = rt::New<Z::GameObject>(rt::NewString(kContainerName));
    s_hContainer->SetActive(false);
    Z::Object::DontDestroyOnLoad(s_hContainer.Get());
    s_hContainerTransform = s_hContainer->get_transform();
    // Comes after the container is ready, so that Create can park new coins under it.
    ObjectPools::CreatePool<PooledCoinProp>(kPoolSize, &PooledCoinProp::Create, &PooledCoinProp::OnReleased);
}

Ref<PooledCoinProp> PooledCoinProp::Create()
{
    Ref<PooledCoinProp> coin = rt::New<PooledCoinProp>();
    if (s_hContainerTransform != nullptr)
        coin->m_hOwnObject->get_transform()->SetParent(s_hContainerTransform, false);
    return coin;
}

// Undoes what the release left: the zone is armed again and the trigger, switched off by Reset, is
// turned on. The lifetime is cleared here because Reset does not touch it. The coin is still
// parked under the inactive container, so the caller has to move it under an active parent before
// it idles or drifts.
Ref<PooledCoinProp> PooledCoinProp::Get(Ref<LevelRunner> runner)
{
    Ref<PooledCoinProp> coin = ObjectPools::Get<PooledCoinProp>();
    coin->m_fLifetime = 0.0f;
    coin->m_hRunner = runner;
    coin->m_hTriggerZone->Reset();
    coin->m_hTriggerZone->Arm();
    coin->m_hTriggerZone->ClearPending();
    coin->SetTriggerEnabled(true);
    return coin;
}

// Resetting on release keeps burst and flight state from reaching the next user of the coin.
void PooledCoinProp::OnReleased(Ref<PooledCoinProp> coin)
{
    coin->Reset();
    coin->m_hOwnObject->get_transform()->SetParent(s_hContainerTransform, false);
}

// The base result is always true and is ignored; the lifetime alone decides. It runs on delta and
// does not wait for a flight to finish: with steps of 0.5, the tenth update reaches 5 and returns
// false.
bool PooledCoinProp::Update(float delta, float levelTime)
{
    CoinProp::Update(delta, levelTime);
    m_fLifetime += delta;
    return m_fLifetime < kLifetime;
}

void PooledCoinProp::Release()
{
    ObjectPools::Release<PooledCoinProp>(this);
}

Ref<Z::Transform> PooledCoinProp::GetObjectTransform()
{
    return m_hOwnObject->get_transform();
}
}  // namespace Game

// The idle and expire code divides by m_fDuration, so those entries need a value above zero.
void Game::CoinAnim::rt_Describe(rt::ClassBuilder<CoinAnim>& b)
{
    b.Flags(rt::kClassSerializable).Field("m_fDuration", &CoinAnim::m_fDuration).Field("Scale", &CoinAnim::Scale).Field("Spin", &CoinAnim::Spin).Field("Height", &CoinAnim::Height);
}

// The anims list is read by position, so its entries must keep the order appear, expire, idle,
// collect.
void Game::CoinTunables::rt_Describe(rt::ClassBuilder<CoinTunables>& b)
{
    b.Field("m_fAttractMax", &CoinTunables::m_fAttractMax)
        .Field("m_vTriggerSize", &CoinTunables::m_vTriggerSize)
        .Field("m_vWideTriggerExtra", &CoinTunables::m_vWideTriggerExtra)
        .Field("anims", &CoinTunables::anims);
}

// Setup reads these values once and then destroys the component, so later changes to them have no
// effect on the coin.
void Game::CoinConfig::rt_Describe(rt::ClassBuilder<CoinConfig>& b)
{
    b.Field("m_iStartFrame", &CoinConfig::m_iStartFrame)
        .Field("m_iEndFrame", &CoinConfig::m_iEndFrame)
        .Field("m_bWideTrigger", &CoinConfig::m_bWideTrigger)
        .Field("m_bShallowTrigger", &CoinConfig::m_bShallowTrigger)
        .Field("m_bTriggerExtra", &CoinConfig::m_bTriggerExtra)
        .Field("m_fExtraX", &CoinConfig::m_fExtraX)
        .Field("m_fExtraY", &CoinConfig::m_fExtraY)
        .Field("m_fExtraZ", &CoinConfig::m_fExtraZ);
}

// Coins in flight read just the five curves from this record.
void Game::CoinBurstTunables::rt_Describe(rt::ClassBuilder<CoinBurstTunables>& b)
{
    b.Field("m_iCoinCount", &CoinBurstTunables::m_iCoinCount)
        .Field("m_fTotalAngleSpan", &CoinBurstTunables::m_fTotalAngleSpan)
        .Field("m_fCoinSpawnDelayBetween", &CoinBurstTunables::m_fCoinSpawnDelayBetween)
        .Field("m_iLockedCoinCount", &CoinBurstTunables::m_iLockedCoinCount)
        .Field("m_fLockedTotalAngleSpan", &CoinBurstTunables::m_fLockedTotalAngleSpan)
        .Field("m_fLockedCoinSpawnDelayBetween", &CoinBurstTunables::m_fLockedCoinSpawnDelayBetween)
        .Field("m_fFlightDuration", &CoinBurstTunables::m_fFlightDuration)
        .Field("Attract", &CoinBurstTunables::Attract)
        .Field("OffsetY", &CoinBurstTunables::OffsetY)
        .Field("RotateY", &CoinBurstTunables::RotateY)
        .Field("RadialOffset", &CoinBurstTunables::RadialOffset)
        .Field("ScaleUniform", &CoinBurstTunables::ScaleUniform);
}

void Game::CoinProp::rt_Describe(rt::ClassBuilder<CoinProp>& b)
{
    constexpr int kState = rt::kFieldNotSerialized;
    // The cast picks the overload without parameters; the bare name would be ambiguous between the
    // two Ctor forms.
    b.Ctor<static_cast<void (CoinProp::*)()>(&CoinProp::Ctor)>()
        .Field("m_fSpawnDelay", &CoinProp::m_fSpawnDelay, kState)
        .Field("m_fBurstAngle", &CoinProp::m_fBurstAngle, kState)
        .Field("m_vBurstStart", &CoinProp::m_vBurstStart, kState)
        .Field("m_hBurst", &CoinProp::m_hBurst, kState)
        .StaticField("s_hTunables", &CoinProp::s_hTunables, rt::kFieldPrivate);
}

void Game::PooledCoinProp::rt_Describe(rt::ClassBuilder<PooledCoinProp>& b)
{
    constexpr int kState = rt::kFieldNotSerialized;
    b.Ctor<&PooledCoinProp::Ctor>()
        .Field("m_fLifetime", &PooledCoinProp::m_fLifetime, kState)
        .Field("m_hOwnObject", &PooledCoinProp::m_hOwnObject, kState)
        .StaticField("s_hContainer", &PooledCoinProp::s_hContainer, rt::kFieldPrivate)
        .StaticField("s_hContainerTransform", &PooledCoinProp::s_hContainerTransform, rt::kFieldPrivate);
}

ZERUZ_REGISTER(Game::CoinAnim)
ZERUZ_REGISTER(Game::CoinTunables)
ZERUZ_REGISTER(Game::CoinConfig)
ZERUZ_REGISTER(Game::CoinBurstTunables)
ZERUZ_REGISTER(Game::CoinProp)
ZERUZ_REGISTER(Game::PooledCoinProp)
