/*
 * Runs a prop that takes several hits and then breaks, letting out either a pickup linked to it or
 * a fan of coins. Construction builds the two visible parts and binds the damage zone to TakeHit;
 * Begin then looks for the linked pickup among the runner's props. Both the zone's hits and
 * Collect end in TakeHit, which marks the prop collected when its hit points run out. Update reads
 * that mark, plays the broken stage and retires the prop. Reset has no level time at hand, so it
 * leaves pending flags that the next Update carries out.
 */
#include "game/levelobjects/BreakableProp.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "game/actors/DamageZone.h"
#include "game/character/Character.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/flow/SoundChannelManager.h"
#include "game/levelobjects/CoinProp.h"
#include "game/levelobjects/PickupAnims.h"
#include "game/scene/SceneNode.h"
#include "game/scene/SceneUtil.h"
#include "game/services/ObjectFactory.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Resources/Resources.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "scripting-api/ZeruzEngine.PhysicsModule/Physics.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// Tests the whole hierarchy, so a node under an inactive parent does not count as live either.
bool Live(SceneNode* node)
{
    return node != nullptr && node->m_hGameObject != nullptr && node->m_hGameObject->get_activeInHierarchy();
}

// A missing part or a part without a renderer is passed over, so callers can hand in both parts
// unchecked.
void SetNodeRenderer(SceneNode* part, bool enabled)
{
    if (part == nullptr || part->m_hGameObject == nullptr)
        return;
    if (Ref<Z::Renderer> r = part->m_hGameObject->GetComponent<Z::Renderer>(); r != nullptr)
        r->set_enabled(enabled);
}
}  // namespace

// Spreads n coins evenly from -span / 2 to +span / 2. With n = 5 and a span of 90, the coins get
// -45, -22.5, 0, 22.5 and 45. The early return also keeps n - 1 from being a zero divisor.
float BreakableProp::BurstAngle(int32_t i, int32_t n, float span)
{
    // A fan of one coin goes straight ahead.
    if (n <= 1)
        return 0.0f;
    return span * static_cast<float>(i) / static_cast<float>(n - 1) - span * 0.5f;
}

// The delay grows from the edges to the middle. For n = 5 the factors of step are 0, 1, 2, 1, 0,
// so the outer coins start first. For n = 4 they are 0, 1, 2, 1, as n / 2 is a whole-number
// division.
float BreakableProp::BurstDelay(int32_t i, int32_t n, float step)
{
    return step * static_cast<float>(n / 2 - std::abs(i - n / 2));
}

// Gives 0.5 at the moment of a hit, 0.75 halfway through kSquash and 1 from its end on, where the
// clamp holds it.
float BreakableProp::SquashOf(float sinceHit)
{
    return Z::Mathf::Clamp01(sinceHit / kSquash) * 0.5f + 0.5f;
}

// kNever stands for "not hit" and keeps Update from advancing the hit clock.
void BreakableProp::Ctor()
{
    LevelProp::Ctor();
    m_fSinceHit = kNever;
}

void BreakableProp::Ctor(Ref<Z::GameObject> placeholder, Ref<Z::GameObject> instance, Ref<Z::GameObject> trigger, Ref<LevelRunner> runner)
{
    Ctor();
    // The burst settings are static and shared by all crates. They are loaded by the first one
    // built, and a failed load is tried again by the next.
    if (s_hBurst == nullptr)
        if (Ref<Z::GameObject> go = Z::Resources::Load<Z::GameObject>(rt::NewString(kBurstPrefab)); go != nullptr)
            s_hBurst = go->GetComponent<CoinBurstTunables>();
    Ref<SceneUtil> util = SceneUtils();
    Ref<LevelPropConfig> config = TakePlaceholder(6, placeholder, instance, runner);
    // Without a supplied instance the placeholder's preview makes way for the loaded prefab, which
    // is then wrapped with the placeholder as its parent argument. A supplied instance is wrapped
    // without one.
    if (!m_bInstanceSupplied)
    {
        DropPreview(placeholder);
        instance = LoadPickupPrefab(6);
    }
    if (instance != nullptr)
    {
        m_hInstance = util->WrapNode(instance, m_bInstanceSupplied ? Ref<Z::GameObject>() : placeholder, Z::Vector3(0.0f, 0.0f, 0.0f), Z::Vector3(1.0f, 1.0f, 1.0f),
                                     Z::Vector3(0.0f, 0.0f, 0.0f));
        m_hPartA = util->FindNode(instance, rt::NewString(kPartA), true);
        m_hPartB = util->FindNode(instance, rt::NewString(kPartB), true);
        // A collider inside the instance takes the place of the trigger passed in; that one is
        // used just when the instance has none.
        Ref<Z::Collider> collider = instance->GetComponentInChildren<Z::Collider>(true);
        if (collider != nullptr)
            trigger = collider->get_gameObject();
        // Pose reads the shared s_hTunables, so the loaded copy's own component is not needed.
        if (!m_bInstanceSupplied)
            if (Ref<PickupAnimTunables> own = instance->GetComponent<PickupAnimTunables>(); own != nullptr)
                Z::Object::Destroy(own.Get());
        m_hRenderer = rt::Cast<Z::Renderer>(util->FindComponentInChildren(instance, Z::TypeObjectOf(rt::ClassOf<Z::Renderer>()), true));
    }
    if (trigger != nullptr)
    {
        // A zone already on the trigger is reused, so the object does not end up with two. The
        // handler is bound before Arm, so no hit of an armed zone goes unheard.
        m_hTriggerCollider = trigger->GetComponent<Z::BoxCollider>();
        m_hDamageZone = trigger->GetComponent<DamageZone>();
        if (m_hDamageZone == nullptr)
            m_hDamageZone = trigger->AddComponent<DamageZone>();
        m_hDamageZone->add_Hit(DamageZone::HitHandler::Bind<&BreakableProp::TakeHit>(this));
        // Props answer to the players that accept prop zones.
        m_hDamageZone->SetKind(1);
        m_hDamageZone->Arm();
    }
    // The renderer decides the starting state, and both parts are brought in line with it.
    // SetVisible returns early when the state is unchanged, so a part that disagreed with
    // m_bVisible here would stay wrong.
    m_bVisible = m_hRenderer != nullptr && m_hRenderer->get_enabled();
    SetNodeRenderer(m_hPartA.Get(), m_bVisible);
    SetNodeRenderer(m_hPartB.Get(), m_bVisible);
    if (config != nullptr)
        Z::Object::Destroy(config.Get());
    // Comes last because it also resets the damage zone, which has to exist by then.
    Reset();
}

// Needs the runner's prop list to be filled, so it cannot be part of construction. The first match
// wins, and the list must hold no null entries.
void BreakableProp::Begin()
{
    LevelProp::Begin();
    // The pickup inside is the kind-3 prop placed under this one.
    m_hLinkedPickup = nullptr;
    if (m_hRunner != nullptr && m_hRunner->m_hProps != nullptr)
        for (int32_t i = 0; i < m_hRunner->m_hProps->get_Count(); ++i)
        {
            Ref<LevelProp> p = m_hRunner->m_hProps->get_Item(i);
            if (p->GetKind() == 3 && p->m_hPlaceholder != nullptr && p->GetTransform()->IsChildOf(GetTransform()))
            {
                m_hLinkedPickup = p;
                break;
            }
        }
    m_bHasLinkedPickup = m_hLinkedPickup != nullptr;
    // The pickup is not hidden here but in the next Update, which also resets it.
    m_bHideLinkedPending = m_bHasLinkedPickup;
    if (!m_bHasLinkedPickup)
        return;
    m_hLinkedPickup->SetAttractDuration(0.5f);
    // Both parts take over the pickup's material, so the crate shows the look of what it holds.
    // The material is shared, not copied, so a change to it shows on the pickup as well.
    if (Ref<Z::Renderer> r = m_hLinkedPickup->m_hRenderer; r != nullptr)
        for (SceneNode* part : {m_hPartA.Get(), m_hPartB.Get()})
            if (part != nullptr && part->m_hGameObject != nullptr)
                if (Ref<Z::Renderer> own = part->m_hGameObject->GetComponent<Z::Renderer>(); own != nullptr)
                    own->set_sharedMaterial(r->get_sharedMaterial());
}

// Brings back the full hit points and arms the pending steps again. The constructor's call comes
// before Begin has found a pickup, so at that point there is nothing to hide.
void BreakableProp::Reset()
{
    LevelProp::Reset();
    if (m_hDamageZone != nullptr)
        m_hDamageZone->Reset();
    m_iHitPoints = kHitPoints;
    m_fSinceHit = kNever;
    m_bHideLinkedPending = m_bHasLinkedPickup;
    m_bRestartPending = m_bRestartOnReset;
}

void BreakableProp::SetVisible(bool visible)
{
    if (visible == m_bVisible)
        return;
    SetNodeRenderer(m_hPartA.Get(), visible);
    SetNodeRenderer(m_hPartB.Get(), visible);
    LevelProp::SetVisible(visible);
}

// An expiring crate can still be targeted for its first 0.25 seconds, since m_fTimeSinceEnd starts
// to run in Update once the prop has expired.
bool BreakableProp::IsTargetable()
{
    return Live(m_hPlaceholder.Get()) && m_bVisible && !m_bCollected && m_fTimeSinceEnd < 0.25f;
}

// Breaks the crate in one blow: the largest int32 taken from any hit-point value leaves 0 or less,
// so TakeHit goes on to the breaking part.
void BreakableProp::Collect()
{
    if (m_bSuppressCollect)
        return;
    TakeHit(std::numeric_limits<int32_t>::max());
}

// With 3 points left, a damage of 1 leaves 2, which restarts the squash, plays the sound and
// scores a hit. A damage of 3 or more leaves less than 1 and breaks the crate.
void BreakableProp::TakeHit(int32_t damage)
{
    // Saturating, so the pointer's all-at-once hit cannot wrap around.
    const int64_t left = static_cast<int64_t>(m_iHitPoints) - damage;
    m_iHitPoints = static_cast<int32_t>(std::max<int64_t>(left, std::numeric_limits<int32_t>::min()));
    Ref<GameSessionState> session = Services::GetSession(false);
    if (m_iHitPoints >= 1)
    {
        m_fSinceHit = 0.0f;
        Ref<ObjectFactory> factory = Services::m_hObjectFactory;
        if (Ref<SoundChannelManager> channels = factory != nullptr ? factory->GetSoundChannels() : nullptr; channels != nullptr)
            channels->PlaySound(m_iSoundId2, false, GetTransform(), false, 0.0f, 0.0f);
        if (session != nullptr)
            session->AddScoreEventAtTransform(kHitScoreEvent, GetTransform(), -1, Z::Vector3(0.0f, 0.0f, 0.0f));
        return;
    }
    // Points keep falling when a broken crate is hit again, so this test is what lets the contents
    // out just once. The flag is set before anything is released, so a hit arriving during the
    // release returns here too.
    if (m_bCollected)
        return;
    m_bCollected = true;
    SetTriggerEnabled(false);
    if (m_hDamageZone != nullptr)
        m_hDamageZone->Disarm();
    if (m_bHasLinkedPickup)
    {
        // The pickup starts with the player's forward velocity and so keeps pace with a running
        // player; without a player it starts at rest.
        Ref<Character> player = session != nullptr ? session->GetPlayer() : Ref<Character>();
        Z::Vector3 velocity(0.0f, 0.0f, 0.0f);
        if (player != nullptr && player->GetRootNode() != nullptr)
            velocity = player->GetRootNode()->m_hTransform->get_forward() * player->GetForwardSpeed();
        m_hLinkedPickup->StartMove(velocity, 0.25f);
        // Undoes the SetActive(false) from Update, which kept the pickup out of play while the
        // crate was whole.
        m_hLinkedPickup->m_hPlaceholder->m_hGameObject->SetActive(true);
        m_hLinkedPickup->SetVisible(true);
        m_hLinkedPickup->OnTriggered();
    }
    else
        ThrowCoins();
    // The break effect is reported in either case, but a held crate earns no break score.
    if (session != nullptr)
    {
        session->ReportObjectEvent(kBreakEffect, m_hPlaceholder->m_hGameObject, -1, GetPosition());
        if (!m_bHeld)
            session->AddScoreEventAtTransform(kBreakScoreEvent, GetTransform(), -1, Z::Vector3(0.0f, 0.0f, 0.0f));
    }
}

// Without a player the coins use the identity rotation and do not drift. The held state picks
// count, span and delay together, so the two sets of settings are not mixed.
void BreakableProp::ThrowCoins()
{
    Ref<CoinBurstTunables> b = s_hBurst;
    // The fan's coins are the runner's to place and step.
    if (b == nullptr || m_hRunner == nullptr)
        return;
    Ref<GameSessionState> session = Services::GetSession(false);
    Ref<Character> player = session != nullptr ? session->GetPlayer() : Ref<Character>();
    Z::Quaternion q(0.0f, 0.0f, 0.0f, 1.0f);
    Z::Vector3 velocity(0.0f, 0.0f, 0.0f);
    if (player != nullptr && player->GetRootNode() != nullptr)
    {
        q = player->GetRootNode()->m_hTransform->get_rotation();
        velocity = player->GetRootNode()->m_hTransform->get_forward() * player->GetForwardSpeed();
    }
    const Z::Vector3 p = GetPosition();
    const int32_t n = m_bHeld ? b->m_iLockedCoinCount : b->m_iCoinCount;
    const float span = m_bHeld ? b->m_fLockedTotalAngleSpan : b->m_fTotalAngleSpan;
    const float step = m_bHeld ? b->m_fLockedCoinSpawnDelayBetween : b->m_fCoinSpawnDelayBetween;
    for (int32_t i = 0; i < n; ++i)
    {
        // Placed as every thrown pickup is, 0.6 along its own up above the
        // crate, drifting with the player for as long as it lives.
        Ref<CoinProp> coin = rt::Cast<CoinProp>(m_hRunner->SpawnPickup(&velocity, p, q, kNever));
        // A coin that could not be had ends the fan; those already thrown fly on.
        if (coin == nullptr)
            return;
        LaunchBurstCoin(coin, b, BurstAngle(i, n, span), BurstDelay(i, n, step));
    }
}

// Flies the coin by its attraction state, with the clock at 0 and the flight time as duration. The
// start point is read from the coin itself, so it must already be placed. Its trigger is off from
// the start, so touching it does not collect it at launch.
void BreakableProp::LaunchBurstCoin(Ref<CoinProp> coin, Ref<CoinBurstTunables> burst, float angle, float delay)
{
    coin->m_hBurst = burst;
    coin->m_fSpawnDelay = delay;
    coin->m_fBurstAngle = angle;
    coin->m_vBurstStart = coin->GetPosition();
    coin->SetTriggerEnabled(false);
    coin->m_bAttracting = true;
    coin->m_fAttractTime = 0.0f;
    coin->m_fAttractDuration = burst->m_fFlightDuration;
}

// The result is always above 0, which Update relies on when it divides by it.
float BreakableProp::DurationOf(int32_t index)
{
    PickupAnim* e = s_hTunables != nullptr ? s_hTunables->Entry(index) : nullptr;
    // Without tunables each stage lasts a second, as the base's do.
    return e != nullptr && e->m_fDuration > 0.0f ? e->m_fDuration : 1.0f;
}

// Part A follows the stage's entry and part B the first of its sub-animations, both with the same
// time t and squash k. An entry without sub-animations leaves part B as it was.
void BreakableProp::Pose(int32_t index, float t, float k)
{
    PickupAnim* e = s_hTunables != nullptr ? s_hTunables->Entry(index) : nullptr;
    if (e == nullptr)
        return;
    PickupPose::Apply(m_hPartA.Get(), e, t, k);
    if (e->SubAnims != nullptr && e->SubAnims->get_Count() > 0)
        PickupPose::Apply(m_hPartB.Get(), e->SubAnims->get_Item(0).Get(), t, k);
}

bool BreakableProp::Update(float delta, float levelTime)
{
    if (m_bRetired || !Live(m_hPlaceholder.Get()))
        return true;
    // Moves the start to the current level time, so the appear stage plays from its beginning
    // after a reset.
    if (m_bRestartPending)
    {
        m_fStartTime = levelTime;
        m_bRestartPending = false;
    }
    if (m_bHideLinkedPending)
    {
        m_bHideLinkedPending = false;
        // The pickup is reset while still active, then switched off until the crate breaks.
        m_hLinkedPickup->Reset();
        m_hLinkedPickup->m_hPlaceholder->m_hGameObject->SetActive(false);
    }
    if (StepWindow(levelTime))
        SetTriggerEnabled(true);
    // Hold time and expiry run on unscaled time, so slow motion does not stretch them; the broken
    // stage and the squash use the scaled delta.
    const float unscaled = GameSessionState::GetUnscaledDeltaTime();
    if (m_bHeld && IsTargetable())
        m_fHoldTime += unscaled;
    // The last frame can pass a progress above 1 to Pose, because the stage is posed before its
    // end is tested.
    if (m_bCollected)
    {
        m_fCollectTime += delta;
        const float d = DurationOf(kBroken);
        Pose(kBroken, m_fCollectTime / d, 1.0f);
        if (m_fCollectTime > d)
            Retire();
    }
    else if (!m_bAttracting && !m_bExpired)
    {
        StepDrift(delta);
        const float k = SquashOf(m_fSinceHit);
        if (m_fSinceHit < kNever)
            m_fSinceHit += delta;
        // With a start at 10 and an appear time of 0.5, level time 10.2 gives a progress of 0.4.
        // From 10.5 on the idle stage takes over, and it is posed just while the renderer is
        // visible.
        const float appear = DurationOf(PickupAnimTunables::kAppear);
        if (levelTime >= m_fStartTime && levelTime - m_fStartTime < appear)
            Pose(PickupAnimTunables::kAppear, (levelTime - m_fStartTime) / appear, k);
        else if (m_hRenderer != nullptr && m_hRenderer->get_isVisible() && m_hRunner != nullptr)
            Pose(PickupAnimTunables::kIdle, m_hRunner->GetBeatPulse(1.0f / DurationOf(PickupAnimTunables::kIdle)), k);
    }
    // Not an else of the branches above, because those skip an expired prop that was not
    // collected. The retired test keeps a crate that has just finished breaking from retiring
    // twice.
    if (m_bExpired && !m_bRetired)
    {
        m_fTimeSinceEnd += unscaled;
        const float d = DurationOf(PickupAnimTunables::kExpire);
        Pose(PickupAnimTunables::kExpire, m_fTimeSinceEnd / d, 1.0f);
        if (m_fTimeSinceEnd > d)
            Retire();
    }
    return true;
}

// The parts are destroyed just for an instance this prop loaded itself; the parts of a supplied
// one are left alone. This comes before the base releases what it holds.
void BreakableProp::Release()
{
    if (!m_bInstanceSupplied)
    {
        if (m_hPartA != nullptr)
            m_hPartA->Destroy();
        if (m_hPartB != nullptr)
            m_hPartB->Destroy();
    }
    LevelProp::Release();
}
}  // namespace Game

// All instance fields are marked as not serialized, since construction, Begin and Reset set up the
// running state. The cast picks the constructor without arguments; the name alone would be
// ambiguous between the two.
void Game::BreakableProp::rt_Describe(rt::ClassBuilder<BreakableProp>& b)
{
    constexpr int kState = rt::kFieldNotSerialized;
    b.Ctor<static_cast<void (BreakableProp::*)()>(&BreakableProp::Ctor)>()
        .Field("m_iHitPoints", &BreakableProp::m_iHitPoints, kState)
        .Field("m_fSinceHit", &BreakableProp::m_fSinceHit, kState)
        .Field("m_bRestartOnReset", &BreakableProp::m_bRestartOnReset, kState)
        .Field("m_bRestartPending", &BreakableProp::m_bRestartPending, kState)
        .Field("m_bHasLinkedPickup", &BreakableProp::m_bHasLinkedPickup, kState)
        .Field("m_bHideLinkedPending", &BreakableProp::m_bHideLinkedPending, kState)
        .Field("m_hLinkedPickup", &BreakableProp::m_hLinkedPickup, kState)
        .Field("m_hPartA", &BreakableProp::m_hPartA, kState)
        .Field("m_hPartB", &BreakableProp::m_hPartB, kState)
        .Field("m_hDamageZone", &BreakableProp::m_hDamageZone, kState)
        .StaticField("s_hTunables", &BreakableProp::s_hTunables, rt::kFieldPrivate)
        .StaticField("s_hBurst", &BreakableProp::s_hBurst, rt::kFieldPrivate)
        .Method<&BreakableProp::TakeHit>("TakeHit");
}

ZERUZ_REGISTER(Game::BreakableProp)
