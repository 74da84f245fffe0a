/*
 * Watches the level from TickLast and logs changes rather than every frame. The first tick lists
 * the attached markers and their trigger boxes; from then on each Log method compares the live
 * state with the copy remembered in its members, and writes a line and updates the copy only when
 * they differ. The steps are independent of each other except that the marker listing comes before
 * the fired lines of the same kind, which refer to its marker and copy numbers. The constructor
 * picks starting copies that decide what the first tick reports.
 */
#include "game/demo/DemoZoneProbe.h"

#include "game/actors/PooledBehaviour.h"
#include "game/actors/RiderActors.h"
#include "game/actors/SetPieceUtilities.h"
#include "game/camera/GameCamera.h"
#include "game/character/Character.h"
#include "game/flow/GameFlowController.h"
#include "game/input/ActionJudge.h"
#include "game/demo/DemoLog.h"
#include "game/flow/LevelRunner.h"
#include "game/flow/RunnerLists.h"
#include "game/probes/TriggerZone.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
namespace
{
// Indexed by kind, in the same order as the choice in MarkerSetOf; the two must change together.
constexpr char kMarkerKindNames[DemoZoneProbe::kKinds] = {'A', 'B', 'C'};

// Kinds 0 and 1 pick the first two sets and any other value the third. A null result, from a
// missing runner or set, is handled by both callers.
MarkerSet* MarkerSetOf(LevelRunner* runner, int32_t kind)
{
    if (runner == nullptr)
        return nullptr;
    return (kind == 0 ? runner->m_hMarkersA : kind == 1 ? runner->m_hMarkersB : runner->m_hMarkersC).Get();
}
}  // namespace

// The -1 and -2 values cannot equal a real state, so the first comparison fails and the starting
// state gets logged: pending and restarting are later 0 or 1, and a closed window has type -1,
// which is why the window type starts at -2. The fired and hit flags start at false instead, so
// only boxes and zones already set are reported on the first tick.
void DemoZoneProbe::Ctor()
{
    for (auto& kind : m_bFired)
        for (bool& fired : kind)
            fired = false;
    m_bAttachedLogged = false;
    for (bool& hit : m_bRestartHit)
        hit = false;
    m_iPending = m_iRestarting = -1;
    m_fPendingKey = 0.0f;
    m_fPulseInputA = m_fPulseInputB = m_fWindowProgress = -1.0f;
    m_iWindowType = -2;
    m_iHandedOver = -1;
}

// Only marks the seek in the log. The remembered states are kept, so whatever the seek changed,
// such as a box going back to not fired, shows up as a difference on the next tick. A level of -1
// means there is no runner.
void DemoZoneProbe::OnSeek()
{
    DemoLogF(kDemoZoneLogPrefix, "seek frame %d level=%.9g", static_cast<int>(ZeruzEngine::Time::get_frameCount()),
             DemoLogNumber(m_hRunner != nullptr ? m_hRunner->GetLevelTime(false) : -1.0f));
}

void DemoZoneProbe::TickLast(float, float levelTime)
{
    for (int32_t kind = 0; kind < kKinds; ++kind)
    {
        MarkerSet* set = MarkerSetOf(m_hRunner.Get(), kind);
        if (!m_bAttachedLogged)
            LogAttached(kind, set);
        LogFired(kind, set, levelTime);
    }
    // Set after the loop, not inside it, or only the first kind would be listed.
    m_bAttachedLogged = true;
    LogRestarts(levelTime);
    LogPooled(levelTime);
    LogPulse(levelTime);
    LogHandover(levelTime);
}

// A missing set is reported as having 0 markers, so each kind gets its line either way.
void DemoZoneProbe::LogAttached(int32_t kind, MarkerSet* set)
{
    const int32_t markers = set != nullptr ? set->m_hMarkers->get_Count() : 0;
    DemoLogF(kDemoZoneLogPrefix, "kind %c markers %d", kMarkerKindNames[kind], static_cast<int>(markers));
    for (int32_t m = 0; m < markers; ++m)
    {
        Ref<MarkerAttachment> record = set->m_hMarkers->get_Item(m);
        const ZeruzEngine::Vector3 at = record->m_hMarker->get_transform()->get_position();
        const bool mesh = record->m_hMarker->GetComponent<ZeruzEngine::MeshRenderer>() != nullptr;
        DemoLogF(kDemoZoneLogPrefix, "kind %c marker %d %s at %.9g %.9g %.9g copies=%d mesh=%d", kMarkerKindNames[kind], static_cast<int>(m),
                 rt::ToUtf8(record->m_hMarker->get_name().Get()).c_str(), DemoLogNumber(at.x), DemoLogNumber(at.y), DemoLogNumber(at.z),
                 static_cast<int>(record->m_hInstances->get_Count()), mesh ? 1 : 0);
        // m_hTriggers and m_hInstances run in parallel: trigger box c belongs to copy c, so there
        // must be a copy for each box.
        for (int32_t c = 0; c < record->m_hTriggers->get_Count(); ++c)
        {
            Ref<ZeruzEngine::GameObject> box = record->m_hTriggers->get_Item(c);
            const ZeruzEngine::Vector3 scale = box->get_transform()->get_localScale();
            // zone=1 needs both the TriggerZone and the BoxCollider on the box; either one alone
            // gives 0.
            const bool zone = box->GetComponent<TriggerZone>() != nullptr && box->GetComponent<ZeruzEngine::BoxCollider>() != nullptr;
            // copyScripts=1 means the copy itself still carries a script; its children are not
            // looked at.
            const bool markerLeft = record->m_hInstances->get_Item(c)->GetComponent<ZeruzEngine::MonoBehaviour>() != nullptr;
            DemoLogF(kDemoZoneLogPrefix, "kind %c marker %d copy %d box %s scale %.9g %.9g %.9g zone=%d copyScripts=%d", kMarkerKindNames[kind],
                     static_cast<int>(m), static_cast<int>(c), rt::ToUtf8(box->get_name().Get()).c_str(), DemoLogNumber(scale.x),
                     DemoLogNumber(scale.y), DemoLogNumber(scale.z), zone ? 1 : 0, markerLeft ? 1 : 0);
        }
    }
}

// Logs a box when its fired state flips, in either direction. Boxes are numbered in one run across
// the kind's markers: if marker 0 has two copies, marker 1's copy 0 is box 2. The remembered flags
// hang on that number, so they stay matched only while the order and number of copies stay the
// same.
void DemoZoneProbe::LogFired(int32_t kind, MarkerSet* set, float levelTime)
{
    if (set == nullptr)
        return;
    int32_t box = 0;
    for (int32_t m = 0; m < set->m_hMarkers->get_Count(); ++m)
    {
        Ref<MarkerAttachment> record = set->m_hMarkers->get_Item(m);
        // The bound on box keeps the index inside the row of m_bFired; boxes from kBoxes onward
        // are not watched.
        for (int32_t c = 0; c < record->m_hTriggers->get_Count() && box < kBoxes; ++c, ++box)
        {
            Ref<TriggerZone> zone = record->m_hTriggers->get_Item(c)->GetComponent<TriggerZone>();
            // A box without a TriggerZone counts as not fired.
            const bool fired = zone != nullptr && zone->HasFired();
            if (fired == m_bFired[kind][box])
                continue;
            m_bFired[kind][box] = fired;
            Ref<Character> rider = GetSession()->GetPlayerByIndex(0);
            // Zeros stand in when there is no player, so a rider at 0 0 0 may also mean none.
            const ZeruzEngine::Vector3 at = rider != nullptr ? rider->GetRootPosition() : ZeruzEngine::Vector3(0.0f, 0.0f, 0.0f);
            DemoLogF(kDemoZoneLogPrefix, "kind %c marker %d copy %d fired=%d frame %d level=%.9g rider %.9g %.9g %.9g", kMarkerKindNames[kind],
                     static_cast<int>(m), static_cast<int>(c), fired ? 1 : 0, static_cast<int>(ZeruzEngine::Time::get_frameCount()),
                     DemoLogNumber(levelTime), DemoLogNumber(at.x), DemoLogNumber(at.y), DemoLogNumber(at.z));
        }
    }
}
// Works in two parts: first a line for each restart zone whose hit flag flipped, then one for the
// session when its pending restart or restarting state changed.
void DemoZoneProbe::LogRestarts(float levelTime)
{
    Ref<GameSessionState> session = GetSession();
    const int32_t frame = ZeruzEngine::Time::get_frameCount();
    // The search starts at the parent, to reach zones beside this object as well as below it, so
    // the probe needs a parent. The result is kept, and zones added later are not picked up.
    if (m_hRestartZones == nullptr)
        m_hRestartZones = get_transform()->get_parent()->GetComponentsInChildren<RestartZone>(true);
    // Capped at kRestartZones, the number of remembered hit flags.
    for (int32_t i = 0; i < m_hRestartZones->get_Length() && i < kRestartZones; ++i)
    {
        Ref<RestartZone> zone = (*m_hRestartZones)[i];
        if (zone->m_bHit == m_bRestartHit[i])
            continue;
        m_bRestartHit[i] = zone->m_bHit;
        Ref<Character> rider = session->GetPlayerByIndex(0);
        const ZeruzEngine::Vector3 at = rider != nullptr ? rider->GetRootPosition() : ZeruzEngine::Vector3(0.0f, 0.0f, 0.0f);
        DemoLogF(kDemoZoneLogPrefix, "restart zone %d hit=%d offer=%.9g frame %d level=%.9g rider %.9g %.9g %.9g", static_cast<int>(i),
                 zone->m_bHit ? 1 : 0, DemoLogNumber(zone->m_fOfferKey), static_cast<int>(frame), DemoLogNumber(levelTime), DemoLogNumber(at.x),
                 DemoLogNumber(at.y), DemoLogNumber(at.z));
    }
    // Held as 0 or 1 so that they can be compared with the -1 starting values.
    const int32_t pending = session->HasPendingRestart() ? 1 : 0, restarting = session->IsRestarting() ? 1 : 0;
    const float key = session->GetPendingRestartKey();
    // The value from GetPendingRestart is printed but not compared, so a change in it alone writes
    // no line.
    if (pending == m_iPending && restarting == m_iRestarting && key == m_fPendingKey)
        return;
    m_iPending = pending, m_iRestarting = restarting, m_fPendingKey = key;
    DemoLogF(kDemoZoneLogPrefix, "session pending=%d key=%.9g value=%d restarting=%d frame %d level=%.9g", static_cast<int>(pending),
             DemoLogNumber(key), static_cast<int>(session->GetPendingRestart()), static_cast<int>(restarting), static_cast<int>(frame),
             DemoLogNumber(levelTime));
}
// Follows pooled objects through being taken, moved to another parent and given back. The search
// no longer finds an object once it is inactive, so each one found is kept in m_hPooled, with its
// last parent and active state at the same index of the other two lists. The three must grow
// together.
void DemoZoneProbe::LogPooled(float levelTime)
{
    if (m_hPooled == nullptr)
    {
        m_hPooled = rt::New<List<Ref<PooledBehaviour>>>();
        m_hPooledParents = rt::New<List<Ref<ZeruzEngine::Transform>>>();
        m_hPooledActive = rt::New<List<bool>>();
    }
    // Only active objects are found: a pooled one once it is taken.
    Ref<rt::Array<Ref<PooledBehaviour>>> found = ZeruzEngine::Object::FindObjectsOfType<PooledBehaviour>();
    for (int32_t i = 0; found != nullptr && i < found->get_Length(); ++i)
    {
        bool seen = false;
        for (int32_t j = 0; j < m_hPooled->get_Count() && !seen; ++j)
            seen = m_hPooled->get_Item(j).Get() == (*found)[i].Get();
        if (seen)
            continue;
        // Remembered as inactive and without a parent, so an object just found active differs and
        // is logged in the loop below during this same call. When it is given back, the search
        // misses it but this list still holds it, and the line with active=0 follows.
        m_hPooled->Add((*found)[i]);
        m_hPooledParents->Add(nullptr);
        m_hPooledActive->Add(false);
    }
    for (int32_t i = 0; i < m_hPooled->get_Count(); ++i)
    {
        Ref<PooledBehaviour> pooled = m_hPooled->get_Item(i);
        Ref<ZeruzEngine::GameObject> object = pooled->get_gameObject();
        const bool active = object->get_activeInHierarchy();
        Ref<ZeruzEngine::Transform> parent = pooled->get_transform()->get_parent();
        // A change of parent is enough for a line, even if the active state stays the same.
        if (active == m_hPooledActive->get_Item(i) && parent.Get() == m_hPooledParents->get_Item(i).Get())
            continue;
        m_hPooledActive->set_Item(i, active);
        m_hPooledParents->set_Item(i, parent);
        const ZeruzEngine::Vector3 at = pooled->get_transform()->get_position();
        // The cast sorts the objects: anything that is not a RunnerPooledObject is logged as
        // "anchored" with runner=0.
        Ref<RunnerPooledObject> runnerPooled = rt::Cast<RunnerPooledObject>(pooled);
        DemoLogF(kDemoZoneLogPrefix, "pooled %s %s active=%d parent=%s runner=%d lifetime=%.9g at %.9g %.9g %.9g frame %d level=%.9g",
                 runnerPooled != nullptr ? "runner" : "anchored", rt::ToUtf8(object->get_name().Get()).c_str(), active ? 1 : 0,
                 parent != nullptr ? rt::ToUtf8(parent->get_gameObject()->get_name().Get()).c_str() : "-",
                 runnerPooled != nullptr && runnerPooled->m_hRunner != nullptr ? 1 : 0, DemoLogNumber(pooled->m_fLifetime), DemoLogNumber(at.x),
                 DemoLogNumber(at.y), DemoLogNumber(at.z), static_cast<int>(ZeruzEngine::Time::get_frameCount()), DemoLogNumber(levelTime));
    }
}
// Pairs the camera pulse target's two inputs with the judge's action window, so the log shows them
// side by side. Without a target nothing is logged, even if a window is open.
void DemoZoneProbe::LogPulse(float levelTime)
{
    Ref<GameCamera> camera = m_hRunner != nullptr ? m_hRunner->GetGameCamera() : nullptr;
    Ref<CameraPulseTarget> target = camera != nullptr ? camera->m_hPulseTarget : nullptr;
    if (target == nullptr)
        return;
    Ref<GameFlowController> flow = rt::Cast<GameFlowController>(GetSession());
    Ref<ActionJudge> judge = flow != nullptr ? flow->m_hActionJudge : nullptr;
    const bool open = judge != nullptr && judge->HasWindow(true);
    // A closed window, or no judge, gets the fixed values -1 and 0, so it writes one line and then
    // stays quiet until an input changes.
    const int32_t type = open ? judge->GetWindowType(true) : -1;
    const float progress = open ? judge->GetWindowProgress(true) : 0.0f;
    // The floats are compared exactly, so while a window's progress moves there is a line for each
    // tick.
    if (target->m_fInputA == m_fPulseInputA && target->m_fInputB == m_fPulseInputB && type == m_iWindowType && progress == m_fWindowProgress)
        return;
    m_fPulseInputA = target->m_fInputA, m_fPulseInputB = target->m_fInputB, m_iWindowType = type, m_fWindowProgress = progress;
    DemoLogF(kDemoZoneLogPrefix, "pulse inputA=%.9g inputB=%.9g window=%d type=%d progress=%.9g frame %d level=%.9g", DemoLogNumber(target->m_fInputA),
             DemoLogNumber(target->m_fInputB), open ? 1 : 0, static_cast<int>(type), DemoLogNumber(progress),
             static_cast<int>(ZeruzEngine::Time::get_frameCount()), DemoLogNumber(levelTime));
}
// Applies only when the runner's level component is a PropHandoverActor that has its first prop;
// otherwise it returns silently.
void DemoZoneProbe::LogHandover(float levelTime)
{
    Ref<PropHandoverActor> handover = m_hRunner != nullptr ? rt::Cast<PropHandoverActor>(m_hRunner->m_hLevelComponent) : nullptr;
    if (handover == nullptr || handover->m_hPropA == nullptr)
        return;
    const int32_t handed = handover->m_bHandedOver ? 1 : 0;
    const ZeruzEngine::Vector3 at = handover->m_hPropA->get_position();
    // The limit is on the squared distance, so 1e-6 means 0.001 units. It is measured from the
    // last logged position, which lets slow drift add up: at 0.0004 a tick, two ticks give 6.4e-7
    // and are skipped, while the third gives 1.44e-6 and is logged.
    if (handed == m_iHandedOver && (at - m_vPropA).get_sqrMagnitude() < 1e-6f)
        return;
    m_iHandedOver = handed, m_vPropA = at;
    Ref<ZeruzEngine::Transform> anchor = handover->m_hAnchor0;
    // The hand=0 flag in the line tells a missing anchor from one that really is at the origin.
    const ZeruzEngine::Vector3 hand = anchor != nullptr ? anchor->get_position() : ZeruzEngine::Vector3(0.0f, 0.0f, 0.0f);
    DemoLogF(kDemoZoneLogPrefix, "handover handed=%d propA %.9g %.9g %.9g hand=%d %.9g %.9g %.9g track %.9g frame %d level=%.9g",
             static_cast<int>(handed), DemoLogNumber(at.x), DemoLogNumber(at.y), DemoLogNumber(at.z), anchor != nullptr ? 1 : 0, DemoLogNumber(hand.x),
             DemoLogNumber(hand.y), DemoLogNumber(hand.z), DemoLogNumber(m_hRunner->GetMainTrackPosition()),
             static_cast<int>(ZeruzEngine::Time::get_frameCount()), DemoLogNumber(levelTime));
}
}  // namespace Game

void Game::DemoZoneProbe::rt_Describe(rt::ClassBuilder<DemoZoneProbe>& b)
{
    // The fields named here are flagged not serialized: they hold what the probe has seen during a
    // run, not authored data.
    b.Ctor<&DemoZoneProbe::Ctor>()
        .Field("m_bAttachedLogged", &DemoZoneProbe::m_bAttachedLogged, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hRestartZones", &DemoZoneProbe::m_hRestartZones, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hPooled", &DemoZoneProbe::m_hPooled, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hPooledParents", &DemoZoneProbe::m_hPooledParents, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hPooledActive", &DemoZoneProbe::m_hPooledActive, rt::kFieldPrivate | rt::kFieldNotSerialized);
}

ZERUZ_REGISTER(Game::DemoZoneProbe)
