/*
 * Finds level zones near the player and fires those its movement runs into. PlayerProximity reads
 * the session, takes the player's probes and movement, and collects nearby zones into shared
 * static buffers. A zone's Tick reads that state, sweeps the probes against its box, and either
 * fires at once or, when it has a priority, waits for FirePending to choose one winner. Update
 * therefore has to run before the ticks that rely on it. Obstacle zones add a window of frames
 * and, on firing, send the session a notice with a lead time.
 */
#include "game/probes/TriggerZone.h"

#include "game/character/Player.h"
#include "game/flow/FrameTime.h"
#include "game/flow/GameSessionState.h"
#include "game/services/ObjectFactory.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/SmallRecords.h"

namespace Game
{
namespace Z = ZeruzEngine;
using V3 = Z::Vector3;

TriggerZone::TriggerZone()
{
    m_bArmed = true;
    // All set, so the first Tick computes the centre and also takes it as the previous one, which
    // gives no movement.
    m_bResetPrevious = m_bBoundsDirty = m_bCentreDirty = true;
    m_iLastSeenFrame = -1;
}

void TriggerZone::Init()
{
    // Arm and Prepare both call this; whichever comes first does the work.
    if (m_bInitialised)
        return;
    m_iId = ++s_iIdCounter;
    m_bInitialised = true;
    // Settles the type test once, for Tick's sweep and for Collect.
    m_bIsObstacle = rt::Cast<ObstacleZone>(Ref<TriggerZone>(this)) != nullptr;
    m_hGameObject = get_gameObject();
    m_hBox = m_hGameObject->GetComponent<Z::BoxCollider>();
    if (m_hBox)
    {
        m_hBoxTransform = m_hBox->get_transform();
        m_hBoxTransform->set_hasChanged(true);
    }
    m_bBoundsDirty = m_bCentreDirty = true;
    // The second collider of the object, whatever its kind, must also be
    // reached by a probe.
    m_hInner = nullptr;
    Ref<rt::Array<Ref<Z::Collider>>> colliders = m_hGameObject->GetComponents<Z::Collider>();
    for (int32_t i = 0; colliders && i < colliders->get_Length(); ++i)
    {
        // Lets Collect go from a collider straight to its zone without a component search.
        PlayerProximity::RegisterCollider((*colliders)[i], this);
        if (!m_hInner && (*colliders)[i].Get() != static_cast<Z::Collider*>(m_hBox.Get()))
            m_hInner = (*colliders)[i];
    }
    m_bPending = false;
    m_iLastSeenFrame = -1;
}

void TriggerZone::Arm()
{
    Init();
    m_bArmed = true, m_bFired = false;
}

// Needs a session whose player accepts this zone's kind. Otherwise it returns with the zone still
// armed, so a later tick can try again.
void TriggerZone::Fire()
{
    Ref<GameSessionState> session = Services::GetSession(false);
    Ref<Player> player = session ? rt::Cast<Player>(session->GetPlayer()) : Ref<Player>();
    if (!player || !player->AcceptsZoneKind(m_iKind))
        return;
    // Set before the callback, so a handler that resets or re-arms the zone isn't overwritten
    // afterwards.
    m_bArmed = false, m_bFired = true;
    if (Triggered != nullptr)
        Triggered->Invoke();
}

void TriggerZone::Prepare()
{
    Init();
    m_fLeadFrames = 0.0f;
}

void TriggerZone::Reset()
{
    m_bArmed = true, m_bFired = false;
    m_bHitBox = m_bHitInner = m_bPending = false;
    m_SweepRay = Z::Ray();
    m_fRayLength = 0.0f;
    m_SweepHit = Z::RaycastHit();
    if (m_hBoxTransform)
    {
        // Taking the present centre as the previous one keeps a jump made before the reset out of
        // the next sweep.
        m_vPreviousCentre = GetWorldCentre();
        m_hBoxTransform->set_hasChanged(true);
    }
    m_bBoundsDirty = m_bCentreDirty = true;
    // Makes the next Collect treat the zone as newly seen.
    m_iLastSeenFrame = -1;
    m_fLeadFrames = 0.0f;
}

// Outside play, or with a session that doesn't register level objects, the zone is neither
// registered nor armed.
void TriggerZone::RegisterAndArm()
{
    Ref<GameSessionState> session = Services::GetSession(false);
    if (!Z::Application::get_isPlaying() || !session || !session->RegistersLevelObjects())
        return;
    session->RegisterLevelObject(this);
    Arm();
}

// Needs the box and its transform, which are null when the object has no box collider; Reset and
// Tick check before calling.
V3 TriggerZone::GetWorldCentre()
{
    return m_hBoxTransform->TransformPoint(m_hBox->get_center());
}

// Squared diagonal of the world bounds, to compare with squared distances without taking a root.
float TriggerZone::GetBoundsSizeSq()
{
    return m_hBox->get_bounds().get_size().get_sqrMagnitude();
}

bool TriggerZone::RaycastBox(Z::Ray ray, Z::RaycastHit* hit, float maxDistance)
{
    return m_hBox->Raycast(ray, hit, maxDistance);
}

void TriggerZone::Tick(float, float)
{
    using P = PlayerProximity;
    // Cleared before the early return, so a skipped zone can't stay pending from an earlier tick.
    m_bPending = false;
    // A zone without its box is skipped rather than ending the runner's
    // frame on a null reference.
    if (!m_bInitialised || !m_hBox || !m_hGameObject->get_activeInHierarchy() || P::s_bChecksSuspended || !P::s_hPlayer)
        return;
    if (m_hBoxTransform->get_hasChanged())
    {
        m_bBoundsDirty = m_bCentreDirty = true;
        // Lowered here, so any other reader of this transform's flag would miss the change.
        m_hBoxTransform->set_hasChanged(false);
    }
    if (m_bCentreDirty)
        m_vCurrentCentre = GetWorldCentre(), m_bCentreDirty = false;
    // After a gap the old centre is stale; using it would sweep the whole distance moved meanwhile
    // as one step.
    if (m_bResetPrevious)
        m_vPreviousCentre = m_vCurrentCentre;
    if (m_bArmed && !m_bFired && m_hBox->get_enabled() && P::s_hPlayer->CanTriggerZones())
    {
        m_bHitBox = m_bHitInner = false;
        const float d2 = (m_vCurrentCentre - P::s_vPosition).get_sqrMagnitude();
        // This is 1000 units squared. Farther zones skip the bounds as well, which stay marked
        // dirty until they are needed.
        if (d2 < 1000000.0f)
        {
            if (m_bBoundsDirty)
                m_fBoundsSizeSq = GetBoundsSizeSq(), m_bBoundsDirty = false;
            // Sweep comes last because it casts the rays. 400 is added to the squared diagonal: a
            // box with a diagonal of 6 is swept while its centre is within the root of 436, about
            // 20.9 units.
            if (!P::s_bPlayerStill && d2 < m_fBoundsSizeSq + 400.0f && Sweep())
            {
                // A zone with a priority only marks itself, leaving the choice among several to
                // FirePending.
                if (m_iPriority != 0)
                    m_bPending = true;
                else
                    Fire();
            }
        }
    }
    // Updated even when no sweep ran, so the next delta covers only the movement since this tick.
    m_vPreviousCentre = m_vCurrentCentre;
    m_bResetPrevious = false;
}

// Casts a ray from each probe along the motion of player and zone, and stops at the first probe
// that reaches the box and, if the object has a second collider, that one too. For obstacles it
// also works out the lead time.
bool TriggerZone::Sweep()
{
    using P = PlayerProximity;
    m_fLeadFrames = 0.0f;
    const V3 delta = m_vCurrentCentre - m_vPreviousCentre;
    const bool still = delta == V3();
    // An obstacle picked up this tick has no known movement yet, so its first sweep waits for the
    // next tick.
    if (m_bIsObstacle && m_bResetPrevious && still)
        return false;
    V3 dir = P::s_vDirection, offset = delta;
    float step = P::s_fDistance;
    // For a moving zone that follows motion the roles swap: the rays run against the zone's own
    // movement, from probes shifted by the player's move.
    if (m_bFollowsMotion && !still)
        step = delta.get_magnitude(), dir = -delta.get_normalized(), offset = P::s_vMove;
    m_SweepRay.set_direction(dir);
    // With a zone at rest offset is zero, so the ray is step + 1.25 long, and an obstacle's is 2 *
    // step + 1.25, a whole step further ahead. A step of 0.5 gives 1.75 and 2.25.
    const V3 k1 = dir * (step + 1.25f), k2 = dir * (2.0f * step + 1.25f);
    if (!P::s_hProbes)
        return false;
    for (int32_t i = 0; i < P::s_hProbes->get_Count(); ++i)
    {
        Ref<PlayerProbePoint> probe = P::s_hProbes->get_Item(i);
        const V3 origin = probe->m_vWorldPoint + offset;
        const float baseLength = (offset - k1).get_magnitude();
        m_fRayLength = m_bIsObstacle ? (offset * 2.0f - k2).get_magnitude() : baseLength;
        m_SweepRay.set_origin(origin);
        m_bHitBox = m_hBox->Raycast(m_SweepRay, &m_SweepHit, m_fRayLength);
        if (!m_bHitBox)
        {
            // A point inside the box lies within its bounds' diagonal of
            // the centre: farther probes skip the exact test.
            const V3 centre = P::ProbeCentre(i, probe.Get());
            if ((centre - m_vCurrentCentre).get_sqrMagnitude() > m_fBoundsSizeSq || !ObjectFactory::IsPointInBox(m_hBox, centre))
                continue;
        }
        float lead;
        if (!m_hInner)
        {
            // Only an obstacle struck by the ray has a distance to derive a lead from; other
            // contacts count at once, with the lead left at 0.
            if (!(m_bIsObstacle && m_bHitBox))
                return true;
            lead = m_SweepHit.get_distance() - baseLength;
        }
        else
        {
            // A probe already inside the box: the inner ray starts a unit
            // behind it and reaches a unit further.
            if (!m_bHitBox)
                m_SweepRay.set_origin(origin - dir), m_fRayLength += 2.0f;
            m_bHitInner = m_hInner->Raycast(m_SweepRay, &m_SweepHit, m_fRayLength);
            // Reaching the box alone isn't enough when there is a second collider; the next probe
            // gets its turn.
            if (!m_bHitInner)
                continue;
            if (!m_bIsObstacle)
                return true;
            // Takes off the extra unit when the ray was started one unit further back.
            lead = m_SweepHit.get_distance() - baseLength - (m_bHitBox ? 0.0f : 1.0f);
        }
        // With a step of 0.5 and a base length of 1.75, a hit at 2 lies 0.25 beyond and gives 0.5
        // frames. step isn't zero here: Tick sweeps only for a moving player, and the swapped case
        // needs a moved zone.
        if (lead > 0.0f)
            m_fLeadFrames = lead / step;
        return true;
    }
    return false;
}

// Fires at most one pending zone, the one with the highest priority, and returns it, or null if
// there is none. On a tie the earlier zone in the array wins.
Ref<TriggerZone> TriggerZone::FirePending(Ref<rt::Array<Ref<TriggerZone>>> zones, int32_t count)
{
    Ref<TriggerZone> best;
    int32_t bestPriority = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<TriggerZone> z = (*zones)[i];
        // TakePending stands before the comparison, so it is called on zones that then lose on
        // priority as well.
        if (z && z->TakePending() && z->m_iPriority > bestPriority)
            best = z, bestPriority = z->m_iPriority;
    }
    if (best)
        best->Fire();
    return best;
}

ObstacleZone::ObstacleZone()
{
    m_iEndFrame = 28800;
    m_bBlocking = true;
}

void ObstacleZone::Init()
{
    TriggerZone::Init();
    // Fire passes this kind to the player's AcceptsZoneKind.
    m_iKind = 2;
}

// Both ends of the window are included. The frame and the blocked flag come from PlayerProximity,
// so the answer is as recent as its last update.
bool ObstacleZone::IsLive()
{
    const int32_t f = PlayerProximity::s_iFrame;
    return f >= m_iStartFrame && f <= m_iEndFrame && !PlayerProximity::s_bPlayerBlocked;
}

void ObstacleZone::Reset()
{
    TriggerZone::Reset();
    m_bHit = false;
    // Has to follow the base Reset, which arms the zone regardless of its window.
    m_bArmed = IsLive();
}

void ObstacleZone::Tick(float dt, float levelTime)
{
    // Outside its window the zone is disarmed; back inside, one that has
    // not fired since its reset is armed again.
    m_bArmed = IsLive() && !m_bFired;
    TriggerZone::Tick(dt, levelTime);
}

void ObstacleZone::Fire()
{
    TriggerZone::Fire();
    // The base refuses when the player doesn't accept the kind; in that case no notice goes out.
    if (!m_bFired)
        return;
    Ref<GameSessionState> session = Services::GetSession(false);
    if (session && !session->IsNoticeGuarded())
        session->SendNotice(m_bSessionFlag, m_iEventId, m_fLeadFrames > 0.0f ? m_fLeadFrames : 0.0f, m_bHit);
}

namespace
{
// One array of the scan's capacity per element type and slot.
template<class T, int Slot = 0>
Ref<rt::Array<Ref<T>>>& Buffer()
{
    static Ref<rt::Array<Ref<T>>> held;
    if (!held)
        held = rt::NewArray<Ref<T>>(PlayerProximity::kCapacity);
    return held;
}
Ref<List<Ref<TriggerZone>>>& ComponentBuffer()
{
    static Ref<List<Ref<TriggerZone>>> held;
    if (!held)
        held = rt::New<List<Ref<TriggerZone>>>(8);
    return held;
}
// A separate flag, because -1 is itself a possible mask: with no excluded layer found, the
// inverted mask has all bits set.
bool s_bMaskCached = false;
int32_t s_iZoneLayerMask = -1;
// Layers the zone query never sees.
const char* const kExcludedLayers[] = {"Ignore Raycast", "UI", "Water", "TransparentFX", "Track", "Sky", "Effects", "Camera"};

// Tries the camera pivot if the session asks for it, then the model's anchor, then the player's
// root, and uses fallback when none of them exists.
V3 ProbeOrigin(const Ref<GameSessionState>& session, const Ref<Player>& player, V3 fallback)
{
    if (session && session->IsProximityAtCameraPivot())
        if (Ref<Z::Transform> pivot = session->GetCameraPivot())
            return pivot->get_position();
    if (player && player->m_hModel && player->m_hModel->m_hAnchor)
        return player->GetModelAnchorPosition();
    return player && player->m_hRootNode ? player->GetRootPosition() : fallback;
}
}  // namespace

Ref<Dictionary<int32_t, Ref<TriggerZone>>> PlayerProximity::ZonesByCollider()
{
    static Ref<Dictionary<int32_t, Ref<TriggerZone>>> held;
    if (!held)
        held = rt::New<Dictionary<int32_t, Ref<TriggerZone>>>();
    return held;
}

// Maps a collider's instance id to its zone. A null entry is meaningful: Collect reads it as a
// request to search the object's components. Registering the same zone twice changes nothing.
void PlayerProximity::RegisterCollider(Ref<Z::Collider> collider, Ref<TriggerZone> zone)
{
    if (!collider)
        return;
    Ref<Dictionary<int32_t, Ref<TriggerZone>>> byCollider = ZonesByCollider();
    const int32_t id = collider->GetInstanceID();
    Ref<TriggerZone> known;
    // A second live zone on the object: the collider is left to the
    // component search, which finds both.
    if (byCollider->TryGetValue(id, &known) && known && known.Get() != zone.Get())
        byCollider->set_Item(id, nullptr);
    else
        byCollider->set_Item(id, zone);
}

Ref<rt::Array<Ref<Z::Collider>>> PlayerProximity::Results()
{
    return Buffer<Z::Collider>();
}
PlayerProximity::Zones PlayerProximity::TriggerZones()
{
    return Buffer<TriggerZone>();
}
PlayerProximity::Obstacles PlayerProximity::ObstacleZones()
{
    return Buffer<ObstacleZone>();
}
PlayerProximity::Obstacles PlayerProximity::BlockingZones()
{
    // Slot 1 gives this list an array of its own, although its element type matches that of
    // ObstacleZones.
    return Buffer<ObstacleZone, 1>();
}

void PlayerProximity::ReadSession(float levelTime)
{
    s_iFrame = FrameTime::ToFrames(levelTime);
    s_hSession = Services::GetSession(false);
    s_bChecksSuspended = s_hSession && s_hSession->AreZoneChecksSuspended();
    s_hPlayer = s_hSession ? rt::Cast<Player>(s_hSession->GetPlayer()) : Ref<Player>();
}

void PlayerProximity::Update(float levelTime)
{
    ReadSession(levelTime);
    // Without a player the last position stands, and Collect still searches around it.
    if (s_hPlayer)
    {
        s_bPlayerBlocked = s_hPlayer->IsBlocked();
        const bool mode1 = s_hPlayer->IsRideMode1(), mode2 = s_hPlayer->IsRideMode2();
        s_hProbes = s_hPlayer->GetProbesAndMovement(&s_vMove);
        s_fDistance = s_vMove.get_magnitude();
        s_vDirection = s_fDistance > 0.0f ? s_vMove / s_fDistance : V3();
        // The direction has length 1 or 0, so any threshold between the two tells moving from
        // still.
        s_bPlayerStill = s_vDirection.get_sqrMagnitude() < 0.5f;
        // Saved before the next line overwrites it; that line also passes the old position as its
        // fallback.
        s_vPreviousPosition = s_vPosition;
        s_vPosition = ProbeOrigin(s_hSession, s_hPlayer, s_vPosition);
        // Probes tied to a ride mode leave the player's own list once the
        // mode is off.
        for (int32_t i = s_hProbes->get_Count() - 1; i >= 0; --i)
        {
            const int32_t kind = s_hProbes->get_Item(i)->m_iKind;
            // The loop runs from the end, so a removal doesn't shift the entries still to be
            // visited.
            if ((kind == 2 && !mode2) || (kind == 1 && !mode1))
                s_hProbes->RemoveAt(i);
        }
        // Filled after the removals, so that index i means the same probe here and in the list
        // Sweep walks.
        for (int32_t i = 0; i < s_hProbes->get_Count() && i < kProbeCentres; ++i)
            s_aProbeCentres[i] = s_hProbes->get_Item(i)->ComputeCentre();
    }
    Collect();
}

// Uses the centre cached by Update and computes it only for probes beyond the cache. i has to be
// the probe's index in s_hProbes.
ZeruzEngine::Vector3 PlayerProximity::ProbeCentre(int32_t i, PlayerProbePoint* probe)
{
    return i < kProbeCentres ? s_aProbeCentres[i] : probe->ComputeCentre();
}

void PlayerProximity::Reset(float levelTime)
{
    ReadSession(levelTime);
    s_bPlayerBlocked = false;
    // Keeps zones from sweeping until an Update has measured real movement.
    s_bPlayerStill = true;
    s_vMove = s_vDirection = V3();
    s_fDistance = 0.0f;
    s_vPosition = ProbeOrigin(s_hSession, s_hPlayer, V3());
    // Both positions are set alike, so the jump to a new start doesn't look like movement.
    s_vPreviousPosition = s_vPosition;
}

void PlayerProximity::Collect()
{
    const int32_t f = Z::Time::get_frameCount();
    Ref<rt::Array<Ref<Z::Collider>>> results = Results();
    // Searches 4 units beyond this step's movement: a step of 0.5 gives a radius of 4.5.
    s_iResultCount = Z::Physics::OverlapSphereNonAlloc(s_vPosition, s_fDistance + 4.0f, results, GetZoneLayerMask(),
                                                       Z::QueryTriggerInteraction::Ignore);
    s_iTriggerCount = s_iBlockingCount = 0;
    Zones triggers = TriggerZones();
    Obstacles obstacles = ObstacleZones(), blocking = BlockingZones();
    Ref<List<Ref<TriggerZone>>> buffer = ComponentBuffer();
    Ref<Dictionary<int32_t, Ref<TriggerZone>>> byCollider = ZonesByCollider();
    for (int32_t i = 0; i < s_iResultCount; ++i)
    {
        Ref<Z::Collider> c = (*results)[i];
        if (!c)
            continue;
        // A collider its zone registered names it directly; any other (no
        // zone, several zones, or a zone since destroyed) asks its object.
        Ref<TriggerZone> known;
        if (byCollider->TryGetValue(c->GetInstanceID(), &known) && known)
            buffer->Add(known);
        else
            c->GetComponents<TriggerZone>(buffer.Get());
        for (int32_t j = 0; j < buffer->get_Count(); ++j)
        {
            Ref<TriggerZone> z = buffer->get_Item(j);
            // A zone with several colliders turns up several times but is taken once per frame. A
            // second Collect in the same frame would skip the zones already stamped.
            if (z->m_iLastSeenFrame == f)
                continue;
            // A zone last seen in frame 100 and found again in 103 restarts its movement, so what
            // it did while out of range isn't swept.
            if (z->m_iLastSeenFrame == -1 || z->m_iLastSeenFrame != f - 1)
                z->m_bResetPrevious = true;
            z->m_iLastSeenFrame = f;
            // The zone's kind, known once it has initialised, spares a
            // type test per zone per frame.
            Ref<ObstacleZone> o = !z->m_bInitialised ? rt::Cast<ObstacleZone>(z)
                                  : z->m_bIsObstacle ? Ref<ObstacleZone>(static_cast<ObstacleZone*>(z.Get()))
                                                     : Ref<ObstacleZone>();
            if (!o)
            {
                if (s_iTriggerCount < kCapacity)
                    (*triggers)[s_iTriggerCount++] = z;
                continue;
            }
            if (s_iObstacleCount < kCapacity)
                (*obstacles)[s_iObstacleCount++] = o;
            // A blocking obstacle goes into this list as well as the general one, until it has
            // been hit.
            if (o->m_bBlocking && !o->m_bHit && s_iBlockingCount < kCapacity)
                (*blocking)[s_iBlockingCount++] = o;
        }
        // Emptied for each collider; otherwise this one's zones would be looked at again with the
        // next.
        buffer->Clear();
    }
}

int32_t PlayerProximity::GetZoneLayerMask()
{
    if (!s_bMaskCached)
    {
        constexpr int32_t n = sizeof(kExcludedLayers) / sizeof(kExcludedLayers[0]);
        Ref<rt::Array<Ref<System::String>>> names = rt::NewArray<Ref<System::String>>(n);
        for (int32_t i = 0; i < n; ++i)
            (*names)[i] = rt::NewString(kExcludedLayers[i]);
        // GetMask gives the excluded layers, and inverting it leaves the ones to search.
        s_iZoneLayerMask = ~Z::LayerMask::GetMask(names);
        s_bMaskCached = true;
    }
    return s_iZoneLayerMask;
}

// Lets go of the player, the session and the collected objects, which the static buffers would
// otherwise keep referenced. The zones' collider map and the layer mask stay.
void PlayerProximity::Clear()
{
    for (int32_t i = 0; i < kCapacity; ++i)
    {
        (*Results())[i] = nullptr;
        (*TriggerZones())[i] = nullptr;
        (*ObstacleZones())[i] = nullptr;
        (*BlockingZones())[i] = nullptr;
    }
    s_hPlayer = nullptr;
    s_hSession = nullptr;
    s_hProbes = nullptr;
    s_iResultCount = s_iObstacleCount = s_iTriggerCount = s_iBlockingCount = 0;
}
}  // namespace Game

ZERUZ_REGISTER(Game::TriggerZone)
ZERUZ_REGISTER(Game::ObstacleZone)
ZERUZ_REGISTER(Game::PlayerProximity)
