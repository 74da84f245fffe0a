/*
 * Steps the runner's timed work and fills the lists behind it. The free functions in RunnerLists
 * hold the rules and work on lists and clocks passed in; the LevelRunner methods own that state,
 * create it on first use through EnsureTimedLists and pass it down. The Play methods and
 * SpawnEffect add records, which StepTimedLists later advances: effects, fades and mesh sequences
 * by the frame's dt, weights and audio ramps by absolute time. Delayed props, the restart
 * decision, switches with pads, and checkpoints have steps of their own.
 */
#include "game/flow/RunnerLists.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/scene/Curves.h"
#include "game/scoring/ShaderPropertyIds.h"
#include "game/services/Services.h"
#include "game/scene/RendererPropertyBlock.h"
#include "game/services/GameAudioManager.h"
#include "game/flow/GameSessionState.h"
#include "game/levelobjects/LevelElement.h"
#include "game/levelobjects/LevelProp.h"
#include "game/scene/SceneNode.h"
#include "game/services/ObjectFactory.h"
#include "game/services/PrefabPool.h"
#include "game/services/DataRegistry.h"
#include "game/flow/FrameTime.h"
#include "game/actors/LevelActor.h"
#include "game/probes/TriggerZone.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "game/character/Character.h"
#include "game/character/CharacterParts.h"
#include "game/character/Player.h"
#include "game/levelobjects/TrackHitObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture2D.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// The mesh of time fraction f of n meshes, held inside the list.
int32_t FrameOf(float fraction, int32_t n)
{
    // With 8 meshes a fraction of 0.5 gives mesh 4, while 1.0 gives 8 and is held at 7. n must be
    // at least 1, since clamp needs its upper bound not below its lower one.
    return std::clamp(static_cast<int32_t>(fraction * static_cast<float>(n)), 0, n - 1);
}

// Assigns on a change, so a mesh that stays up for several frames is not set again in each of
// them.
void ShowMesh(Z::MeshFilter* filter, Ref<Z::Mesh> mesh)
{
    if (filter->get_sharedMesh().Get() != mesh.Get())
        filter->set_sharedMesh(mesh);
}
}  // namespace

namespace RunnerLists
{
void StepSpawnedEffects(SharedPooledList<SpawnedEffect>* effects, Ref<Z::GameObject> anchor, float dt)
{
    // Walked from the end because RemoveAt shifts the entries behind i, which have already been
    // stepped.
    for (int32_t i = effects->Count() - 1; i >= 0; --i)
    {
        SpawnedEffect* e = effects->get_Item(i).Get();
        e->elapsed += dt;
        e->remaining -= dt;
        // elapsed runs from the spawn, and SpawnEffect has already taken the lateness off
        // detachTime, so the two compare directly.
        if (e->pendingDetach && e->elapsed >= e->detachTime)
        {
            e->pendingDetach = false;
            Ref<Z::Transform> t = e->instance->get_transform();
            // Setting the parent keeps the world pose, so the local pose read next is the place
            // where the effect stood, now expressed under the anchor. Reading it before the move
            // would give a pose relative to the old parent.
            t->set_parent(anchor->get_transform());
            e->pinnedPosition = t->get_localPosition();
            e->pinnedRotation = t->get_localRotation();
        }
        // Written back each frame, so nothing that moves the instance, such as its animator,
        // shifts it from its place. While a detach is pending this is skipped and the effect
        // follows its parent.
        if (e->pinned && !e->pendingDetach)
        {
            Ref<Z::Transform> t = e->instance->get_transform();
            t->set_localPosition(e->pinnedPosition);
            t->set_localRotation(e->pinnedRotation);
        }
        if (e->hasFlipbook && e->meshFilter != nullptr)
        {
            const int32_t n = e->meshes->get_Count();
            ShowMesh(e->meshFilter.Get(), e->meshes->get_Item(FrameOf(e->elapsed / e->flipbookDuration, n)));
        }
        // Tested last, so an effect still gets its pose and mesh on the frame it is spent.
        if (e->remaining <= 0.0f)
            effects->RemoveAt(i);
    }
}

// The first pass moves all clocks and drops finished non-tint fades; the second colours the tints.
// Non-tint fades get no colour here, their record just stays listed while it runs. Tints are never
// removed by this step, done merely stops further writes.
void StepColorFades(PooledList<ColorFade>* fades, int32_t tintPropertyId, float dt)
{
    for (int32_t i = fades->Count() - 1; i >= 0; --i)
    {
        ColorFade* f = fades->get_Item(i).Get();
        f->elapsed += dt;
        if (!f->isTint && f->elapsed > f->duration)
            fades->RemoveAt(i);
    }
    for (int32_t i = 0; i < fades->Count(); ++i)
    {
        ColorFade* f = fades->get_Item(i).Get();
        if (!f->isTint || f->done)
            continue;
        // Taken before the colour: the last frame still applies the end.
        f->done = f->elapsed > f->duration;
        // With a duration of 1.0 and an elapsed time of 1.01 the clamp gives 1, so the curve's end
        // colour is applied even when the frame oversteps it.
        const Z::Color c = f->curve->Evaluate(Z::Mathf::Clamp01(f->elapsed / f->duration));
        f->tintBlock->SetColor(tintPropertyId, c);
        f->tintBlock->Apply();
    }
}

// A sequence needs at least one mesh: both the last-mesh lookup and FrameOf rely on it. One whose
// elapsed time equals its duration stays one more step, already showing its last mesh.
void StepMeshSequences(PooledList<MeshSequence>* sequences, float dt)
{
    for (int32_t i = sequences->Count() - 1; i >= 0; --i)
    {
        MeshSequence* s = sequences->get_Item(i).Get();
        s->elapsed += dt;
        if (s->elapsed > s->duration)
        {
            ShowMesh(s->meshFilter.Get(), s->meshes->get_Item(s->meshes->get_Count() - 1));
            sequences->RemoveAt(i);
        }
    }
    for (int32_t i = 0; i < sequences->Count(); ++i)
    {
        MeshSequence* s = sequences->get_Item(i).Get();
        ShowMesh(s->meshFilter.Get(), s->meshes->get_Item(FrameOf(s->elapsed / s->duration, s->meshes->get_Count())));
    }
}

// Values are worked out from t and not accumulated, and ramps are not removed here, so a jump back
// in time gives the right offsets again. A ramp whose start lies ahead of t adds nothing.
void StepAudioRamps(PooledList<AudioRamp>* ramps, GameAudioManager* audio, float t)
{
    audio->ResetGroupOffsets();
    for (int32_t i = 0; i < ramps->Count(); ++i)
    {
        AudioRamp* a = ramps->get_Item(i).Get();
        if (t < a->startTime)
            continue;
        // A target of 6 over 2 s from time 10 gives 3 at time 11 and stays at 6 from time 12 on.
        // Taking short ramps straight to the target also keeps a zero duration out of the
        // division.
        const float v = a->duration >= kOneFrame ? a->targetValue * Z::Mathf::Clamp01((t - a->startTime) / a->duration) : a->targetValue;
        audio->SetGroupOffset(a->groupId, true, v);
    }
}
// An entry at exactly 0 waits for the next step. With 0.01 s left and a step of 0.03 s the prop is
// told -0.02, so it can make up for the late call.
void StepDelayedProps(PooledList<DelayedPropTrigger>* items, float unscaledDt)
{
    for (int32_t i = items->Count() - 1; i >= 0; --i)
    {
        DelayedPropTrigger* e = items->get_Item(i).Get();
        e->time -= unscaledDt;
        if (e->time >= 0.0f)
            continue;
        if (e->prop != nullptr && (e->prop->IsKind4() || e->prop->IsTimedKind()))
            e->prop->OnTimerExpired(e->time);
        // Removed after the call, because the record goes back to its pool and e must not be used
        // afterwards. Entries with no prop or another kind leave silently.
        items->RemoveAt(i);
    }
}

// Either way a pending restart makes the result false, even when the guard has just cleared it.
bool DecideRestart(bool guardHolds, GameSessionState* main)
{
    if (!main->HasPendingRestart())
        return true;
    if (guardHolds)
        main->ClearPendingRestart();
    else
        main->RequestRestart(false, main->GetPendingRestart());
    return false;
}

// At most one marker is taken per call, the first due in list order; a second one due at the same
// moment comes with the next call. The result points into the list, which keeps owning the marker.
CheckpointMarker* TakeCheckpoint(List<Ref<CheckpointMarker>>* markers, float seekTime, float position, float t)
{
    for (int32_t i = 0; i < markers->get_Count(); ++i)
    {
        CheckpointMarker* m = markers->get_Item(i).Get();
        if (m->passed || m->time <= seekTime)
            continue;
        if (!(m->byDistance ? position >= m->trackPosition : t >= m->time))
            continue;
        m->reached = true;
        m->passed = true;
        // A by-distance marker also restarts at its own time, not at the moment the position
        // reached it.
        m->restartTime = m->time;
        return m;
    }
    return nullptr;
}

// For a switch at 40, position 40.05 is still too early and 40.2 is judged. A last hit at 39.5 is
// then 0.5 away, so the switch is marked as hit and the scan goes on. The switch whose index is
// returned keeps m_bHit unset.
int32_t ScanSwitches(List<Ref<TwinZoneProp>>* switches, float position, float lastHitPosition)
{
    for (int32_t i = 0; i < switches->get_Count(); ++i)
    {
        TwinZoneProp* g = switches->get_Item(i).Get();
        if (g->m_bHit || position < g->m_fPosition + 0.1f)
            continue;
        SceneNode* node = g->m_hPlaceholder.Get();
        // A switch that was destroyed or is hidden with its parents cannot be missed.
        if (node == nullptr || !Z::Object::op_Implicit(node->m_hGameObject.Get()) || !node->m_hGameObject->get_activeInHierarchy())
            continue;
        if (std::fabs(lastHitPosition - g->m_fPosition) < 1.0f)
        {
            g->m_bHit = true;
            continue;
        }
        return i;
    }
    return -1;
}

// After a hit at 40, one at 40.6 is refused and one at 41 is accepted. A refused hit leaves both
// the clock and the position as they were.
bool AcceptSwitchHit(float* lastPosition, float* switchTime, float position)
{
    if (std::fabs(*lastPosition - position) < 1.0f)
        return false;
    *switchTime = 0.0f;
    *lastPosition = position;
    return true;
}

// A refused hit does not restart the clock, so steady contact is accepted again once 0.5 s have
// passed since the last accepted hit.
bool AcceptPadHit(float* padTime)
{
    if (*padTime < 0.5f)
        return false;
    *padTime = 0.0f;
    return true;
}
}  // namespace RunnerLists

// m_hEffects stands for the whole set, so a later call changes neither lists nor clocks.
// m_hColorFades and m_hProps are not made here.
void LevelRunner::EnsureTimedLists()
{
    if (m_hEffects != nullptr)
        return;
    m_hEffects = rt::New<SharedPooledList<SpawnedEffect>>(kSpawnedEffectRecords);
    m_hMeshSequences = rt::New<PooledList<MeshSequence>>(8, nullptr);
    m_hAudioRamps = rt::New<PooledList<AudioRamp>>(8, nullptr);
    m_hPooledItems = rt::New<PooledList<DelayedPropTrigger>>(8, nullptr);
    m_hModelWeightRequests = rt::New<PooledList<ModelWeightRequest>>(8, nullptr);
    m_hRuntimeProps = rt::New<List<Ref<LevelProp>>>();
    m_hSwitchObjects = rt::New<List<Ref<TwinZoneProp>>>();
    m_hPadObjects = rt::New<List<Ref<PadObject>>>();
    m_hDualTriggerObjects = rt::New<List<Ref<BoostObject>>>();
    m_hSwitches = rt::New<List<Ref<SwitchEffect>>>(4);
    m_aSoundIds = rt::NewArray<int32_t>(8);
    // The largest float reads as "no hit yet": the clocks are past their 0.5 s limits and no
    // switch lies within 1 of the position. Adding dt leaves the clocks at this value until a hit
    // sets them to 0.
    m_fSwitchTime = m_fSwitchPosition = m_fPadTime = std::numeric_limits<float>::max();
    m_fEffectProduct = 1.0f;
}

// Falls back to 0 without a main player or a track, or in a track mode other than 0. A distance of
// 0.25 on a track with scale 200 gives 50.
float LevelRunner::GetMainTrackPosition()
{
    if (!HasSlot(0) || m_hTrack == nullptr || m_iTrackMode != 0)
        return 0.0f;
    // The rider's distance runs 0..1 along the track; switch and checkpoint
    // positions are in track units, as the track following's own is.
    Ref<Character> p = GetSession()->GetPlayer();
    return p != nullptr ? p->GetTrackDistance() * m_hTrack->GetTimeScale() : 0.0f;
}

// Runs on the session's unscaled delta, which is why it takes no dt from the caller.
void LevelRunner::StepDelayedProps()
{
    EnsureTimedLists();
    RunnerLists::StepDelayedProps(m_hPooledItems.Get(), GameSessionState::GetUnscaledDeltaTime());
}

bool LevelRunner::StepRestartDecision()
{
    Ref<GameSessionState> main = Services::GetSession(false);
    // Without a player in slot 0 there is no guard, so a pending restart is requested and not
    // dropped.
    Ref<Player> p = HasSlot(0) ? rt::Cast<Player>(main->GetPlayer()) : Ref<Player>();
    return RunnerLists::DecideRestart(p != nullptr && p->HasRestartGuard(), main.Get());
}

// The switch objects update before the miss scan, so a hit they take in this frame is known to it.
void LevelRunner::StepSwitchesAndPads(float dt, float position)
{
    EnsureTimedLists();
    m_fSwitchTime += dt;
    for (int32_t i = 0; i < m_hSwitchObjects->get_Count(); ++i)
        m_hSwitchObjects->get_Item(i)->Update(dt, m_fLevelTime);
    Ref<Character> p = HasSlot(0) ? GetSession()->GetPlayer() : Ref<Character>();
    // The clock test holds back misses for half a second after an accepted switch hit. It stands
    // before the scan, so within that time no switch is marked as hit by the scan either.
    if (p != nullptr && !p->IsBusy() && m_fSwitchTime > 0.5f && RunnerLists::ScanSwitches(m_hSwitchObjects.Get(), position, m_fSwitchPosition) >= 0)
    {
        // A missed switch: the only record a steady frame makes.
        Ref<HitInfo> info = rt::New<HitInfo>();
        Z::Transform* root = p->GetRootNode()->m_hTransform.Get();
        info->position = root->get_position();
        info->up = root->get_up();
        info->forward = root->get_forward();
        p->Hit(1, nullptr, info, 1, 0, std::numeric_limits<float>::max());
    }
    m_fPadTime += dt;
    for (int32_t i = 0; i < m_hPadObjects->get_Count(); ++i)
        m_hPadObjects->get_Item(i)->Update(dt, m_fLevelTime);
}

void LevelRunner::StepCheckpoints(float t, float position)
{
    Ref<GameSessionState> own = GetSession();
    // These tests come before the marker is taken: a checkpoint met while suppressed or restarting
    // stays unpassed and can still be taken later.
    if (m_hCheckpoints == nullptr || own->SuppressesCheckpoints() || own->IsRestarting())
        return;
    CheckpointMarker* m = RunnerLists::TakeCheckpoint(m_hCheckpoints.Get(), m_fSeekTime, position, t);
    if (m == nullptr)
        return;
    own->OnLevelEvent(23, m->eventId);
    // Without a main player the marker still counts as taken and its event has gone out; just the
    // section and lateral values for the restart are left unset.
    if (!HasSlot(0))
        return;
    m->sectionAngle = m_fSectionAngle;
    m->sectionOffset = m_vSectionOffset;
    m->sectionForward = m_vSectionForward;
    if (Ref<Character> p = own->GetPlayer(); p != nullptr)
        m->lateral = p->GetLateralOffset(false);
}

// Entered in both lists: m_hProps with the level's other props, and m_hRuntimeProps, which
// PlaceProp does not fill.
void LevelRunner::AddRuntimeProp(Ref<LevelProp> prop)
{
    EnsureTimedLists();
    if (m_hProps == nullptr)
        m_hProps = rt::New<List<Ref<LevelProp>>>();
    m_hProps->Add(prop);
    m_hRuntimeProps->Add(prop);
}

// m_hColorFades must already exist, as it is not created here or in EnsureTimedLists.
void LevelRunner::PlaySlotColor(int32_t targetSlot, Ref<CurveRGBA> curve, float startElapsed, float duration)
{
    Ref<ColorFade> f = m_hColorFades->Add();
    f->targetSlot = targetSlot;
    f->curve = curve;
    f->elapsed = startElapsed;
    // Keeps the division by duration in StepColorFades defined when a caller asks for 0.
    f->duration = std::max(duration, Z::Mathf::Epsilon);
    f->isTint = false;
    f->done = false;
}

void LevelRunner::PlayRendererTint(Ref<List<Ref<Z::Renderer>>> renderers, Ref<CurveRGBA> curve, float startElapsed, float duration)
{
    PlaySlotColor(0, curve, startElapsed, duration);
    // Picks up the record PlaySlotColor has just appended, so nothing may add a fade between the
    // two lines. isTint then turns it into a tint, which is coloured through its own block and
    // stays listed after its end.
    Ref<ColorFade> f = m_hColorFades->get_Item(m_hColorFades->Count() - 1);
    f->isTint = true;
    f->tintBlock = rt::New<RendererPropertyBlock>();
    f->tintBlock->AddRenderers(renderers);
}

// m_hRendererGroups maps a ramp texture to its curve. The factory is asked once per texture, and
// later calls share that same curve object.
Ref<CurveRGBA> LevelRunner::RegisterRampCurve(Ref<Z::Texture2D> ramp)
{
    if (m_hRendererGroups == nullptr)
        m_hRendererGroups = rt::New<Dictionary<Ref<Z::Texture2D>, Ref<CurveRGBA>>>();
    Ref<CurveRGBA> curve;
    if (!m_hRendererGroups->TryGetValue(ramp, &curve))
    {
        curve = Services::GetObjectFactory()->GetRampCurve(ramp, 0, 0);
        m_hRendererGroups->set_Item(ramp, curve);
    }
    return curve;
}

// A pure lookup that never builds a curve, so the ByKey methods do nothing for a ramp that was not
// passed to RegisterRampCurve first.
Ref<CurveRGBA> LevelRunner::FindRampCurve(Ref<Z::Texture2D> ramp)
{
    Ref<CurveRGBA> curve;
    if (ramp == nullptr || m_hRendererGroups == nullptr || !m_hRendererGroups->TryGetValue(ramp, &curve))
        return nullptr;
    return curve;
}

void LevelRunner::PlaySlotColorByKey(int32_t targetSlot, Ref<Z::Texture2D> ramp, float startElapsed, float duration)
{
    if (Ref<CurveRGBA> curve = FindRampCurve(ramp); curve != nullptr)
        PlaySlotColor(targetSlot, curve, startElapsed, duration);
}

void LevelRunner::PlayRendererTintByKey(Ref<List<Ref<Z::Renderer>>> renderers, Ref<Z::Texture2D> ramp, float startElapsed, float duration)
{
    if (Ref<CurveRGBA> curve = FindRampCurve(ramp); curve != nullptr)
        PlayRendererTint(renderers, curve, startElapsed, duration);
}

// startTime is on the clock StepTimedLists receives as t, and the curve is read from 0 at that
// moment. On a shared weight the order of the calls matters, since later requests in the list are
// applied last.
void LevelRunner::PlayModelWeight(int32_t playerSlot, int32_t weightIndex, Ref<Z::AnimationCurve> curve, float startTime, float endTime)
{
    EnsureTimedLists();
    Ref<ModelWeightRequest> r = m_hModelWeightRequests->Add();
    r->playerSlot = playerSlot;
    r->weightIndex = weightIndex;
    r->curve = curve;
    r->startTime = startTime;
    r->endTime = endTime;
}

// The list of meshes is shared with the caller, not copied, and must not be empty. A startElapsed
// beyond the duration goes straight to the last mesh at the next step.
void LevelRunner::PlayMeshSequence(Ref<Z::MeshFilter> meshFilter, Ref<List<Ref<Z::Mesh>>> meshes, float startElapsed, float duration)
{
    EnsureTimedLists();
    Ref<MeshSequence> s = m_hMeshSequences->Add();
    s->elapsed = startElapsed;
    s->duration = duration;
    s->meshFilter = meshFilter;
    s->meshes = meshes;
}

// startTime is an absolute time, unlike the startElapsed of the fades and mesh sequences, so a
// ramp can be queued ahead of its start.
void LevelRunner::PlayAudioRamp(int32_t groupId, int32_t targetValue, float startTime, float duration)
{
    EnsureTimedLists();
    Ref<AudioRamp> a = m_hAudioRamps->Add();
    a->groupId = groupId;
    a->targetValue = static_cast<float>(targetValue);
    a->startTime = startTime;
    a->duration = duration;
}

namespace
{
// The zones of one pooled effect being reset; shared by every spawn.
Ref<List<Ref<TriggerZone>>> s_hEffectZones;
}  // namespace

// offset is how many seconds late the effect is spawned; it shortens the life, advances the
// animator and brings the detach nearer. The record is completed before the level's script sees
// it.
void LevelRunner::SpawnEffect(int32_t definitionId, bool flag, float offset)
{
    Ref<DataRegistry> registry = Services::GetRegistry();
    Ref<SpawnDefinition> d = registry->Get(definitionId);
    if (d == nullptr || d->m_hPrefab == nullptr)
        return;
    Ref<Z::GameObject> instance;
    // Stays -1 for an instantiated copy, which tells it apart from one taken from a pool.
    int32_t poolSlot = -1;
    if (d->m_iPoolIndex != -1)
    {
        // A pool that hands out nothing spawns nothing: no record is left
        // behind without its object.
        instance = PrefabPool::TakeByName(d->m_hPrefabPath, &poolSlot);
        if (instance == nullptr)
            return;
        // A parked copy's zones fired in its last life.
        if (s_hEffectZones == nullptr)
            s_hEffectZones = rt::New<List<Ref<TriggerZone>>>();
        instance->GetComponentsInChildren<TriggerZone>(true, s_hEffectZones.Get());
        for (int32_t i = 0; i < s_hEffectZones->get_Count(); ++i)
            s_hEffectZones->get_Item(i)->Reset();
        // Emptied at once, so the shared list does not keep references to this copy's zones.
        s_hEffectZones->Clear();
    }
    else
        instance = rt::Cast<Z::GameObject>(Z::Object::Instantiate(d->m_hPrefab.Get(), Z::Vector3(0.0f, 0.0f, 0.0f), Z::Quaternion::get_identity()));
    if (instance == nullptr)
        return;
    EnsureTimedLists();
    Ref<SpawnedEffect> e = m_hEffects->AddNew();
    e->instance = instance;
    e->poolSlot = poolSlot;
    // May come out at 0 or below for a very late effect; it is still spawned and announced, and
    // the next step removes it.
    e->remaining = static_cast<float>(d->m_iStartFrame) * FrameTime::kFrameLength - offset;
    // Its states start as far in as the effect is late.
    Ref<Z::Animator> animator = e->instance->GetComponent<Z::Animator>();
    if (animator != nullptr && d->m_iLayerMask != 0)
    {
        for (int32_t layer = 0; layer < SpawnDefinition::kLayers; ++layer)
        {
            // A mask of 5 plays layers 0 and 2. Play takes a normalized time, so an offset of 0.5
            // s in a layer lasting 2 s starts at 0.25, and one past the end starts at 1.
            if ((d->m_iLayerMask >> layer & 1) != 0)
                animator->Play(d->m_hStateName.Get(), layer, Z::Mathf::Clamp01(offset / (*d->m_hLayerDurations)[layer]));
        }
        // Play takes effect with the animator's next update; this tiny step poses the copy now
        // instead of a frame later.
        animator->Update(Z::Mathf::Epsilon);
    }
    // On the named player (its model's attachment point when it has one
    // of that name), else on the level's anchor.
    Ref<Z::Transform> target = m_hAnchorA != nullptr ? m_hAnchorA->get_transform() : nullptr;
    // Mode 1 with player index 0 gives slot 1, mode 0 gives the main player's slot 0, and other
    // modes give -1, which leaves the effect on the anchor.
    const int32_t slot = d->m_iAttachMode == 1 ? d->m_iPlayerIndex + 1 : d->m_iAttachMode == 0 ? 0 : -1;
    if (slot >= 0 && HasSlot(slot))
    {
        if (Ref<Character> player = GetSession()->GetPlayerByIndex(slot); player != nullptr)
        {
            target = player->GetBodyTransform();
            const int32_t point = FindModelAttachment(slot, d->m_hBoneName);
            if (point != -1)
            {
                if (Ref<Z::Transform> at = GetModelAttachment(slot, point); at != nullptr)
                    target = at;
            }
        }
    }
    Ref<Z::Transform> t = e->instance->get_transform();
    // Keeping the world pose matters for the scale alone here, since position and rotation are
    // reset to the target's in the next lines.
    t->SetParent(target, true);
    t->set_localPosition(Z::Vector3(0.0f, 0.0f, 0.0f));
    t->set_localRotation(Z::Quaternion::get_identity());
    e->pinnedPosition = Z::Vector3(0.0f, 0.0f, 0.0f);
    e->pinnedRotation = Z::Quaternion::get_identity();
    const int32_t detach = d->m_iDetachFrame;
    const float detachSeconds = static_cast<float>(detach) * FrameTime::kFrameLength;
    if (detach != -1)
    {
        // A detach at 1.0 s with an offset of 0.4 s is still ahead and becomes a detachTime of 0.6
        // s. With an offset of 1.0 s or more it is already over, so the pose is pinned here and
        // StepSpawnedEffects has no detach left to do.
        if (detach == 0 || detachSeconds <= offset)
        {
            // Late past its detach moment: it is left where it stands now.
            e->pinned = true;
            if (m_hAnchorA != nullptr)
                t->SetParent(m_hAnchorA->get_transform(), true);
            e->pinnedPosition = t->get_localPosition();
            e->pinnedRotation = t->get_localRotation();
        }
        else if (detach >= 1)
        {
            e->pinned = true;
            e->pendingDetach = true;
            e->detachTime = detachSeconds - offset;
        }
    }
    // A flipbook of the meshes its sequence lists, over the sequence's own
    // length (not the effect's life).
    if (d->m_bUseState && d->m_hState != nullptr)
    {
        e->hasFlipbook = true;
        e->meshes = rt::New<List<Ref<Z::Mesh>>>();
        Ref<List<Ref<System::Object>>> entries = d->m_hState->m_hEntries;
        for (int32_t i = 0; i < entries->get_Count(); ++i)
        {
            if (Ref<Z::Mesh> mesh = rt::Cast<Z::Mesh>(entries->get_Item(i)); mesh != nullptr)
                e->meshes->Add(mesh);
        }
        e->meshFilter = e->instance->GetComponentInChildren<Z::MeshFilter>(true);
        e->flipbookDuration = std::max(static_cast<float>(d->m_hState->m_iFrames) * FrameTime::kFrameLength, Z::Mathf::Epsilon);
        // An empty list would give FrameOf a count of 0, so the flipbook is switched off.
        if (e->meshes->get_Count() == 0)
            e->hasFlipbook = false;
    }
    if (Z::Object::op_Implicit(m_hLevelComponent.Get()))
        m_hLevelComponent->OnEffectSpawned(d, e, flag, offset);
}

// Needs m_hAnchorA, which is used without a test, unlike in SpawnEffect. The position and rotation
// are local to that anchor.
Ref<LevelProp> LevelRunner::PlaceProp(Z::Vector3 position, Z::Quaternion rotation)
{
    EnsureTimedLists();
    Ref<Z::GameObject> go = rt::New<Z::GameObject>(rt::NewString("placed prop"));
    Ref<LevelProp> prop = rt::New<LevelProp>();
    prop->m_hPlaceholder = NodePool::WrapObject(go);
    prop->m_hRunner = Ref<LevelRunner>(this);
    Ref<Z::Transform> t = go->get_transform();
    t->set_parent(m_hAnchorA->get_transform());
    t->set_localRotation(rotation);
    // Comes after the rotation, because the 0.6 lift follows the prop's own up direction, which
    // the rotation sets.
    t->set_localPosition(position + t->get_up() * 0.6f);
    if (m_hProps == nullptr)
        m_hProps = rt::New<List<Ref<LevelProp>>>();
    m_hProps->Add(prop);
    return prop;
}

bool LevelRunner::AcceptPadHit()
{
    // Creating the lists also sets the pad clock to its start value. Done after the test, it would
    // overwrite the 0 of an accepted hit.
    EnsureTimedLists();
    return RunnerLists::AcceptPadHit(&m_fPadTime);
}

void LevelRunner::StepTimedLists(float dt, float t)
{
    EnsureTimedLists();
    RunnerLists::StepSpawnedEffects(m_hEffects.Get(), m_hAnchorA, dt);
    // The fades are the one list that may still be missing here, as EnsureTimedLists does not make
    // it.
    if (m_hColorFades != nullptr)
        RunnerLists::StepColorFades(m_hColorFades.Get(), ShaderPropertyIds::Get(kTintColorProperty), dt);
    Ref<GameSessionState> own = GetSession();
    RunnerLists::StepModelWeights(
        m_hModelWeightRequests.Get(),
        [&](int32_t slot) -> CharacterModel* {
            Ref<Character> c = own->GetPlayerByIndex(slot);
            // A null answer makes StepModelWeights pass over the request for now; it stays listed
            // and takes effect once the slot has a model with a skin.
            return c != nullptr && c->GetModel() != nullptr && c->GetModel()->m_hSkin != nullptr ? c->GetModel().Get() : nullptr;
        },
        t);
    RunnerLists::StepMeshSequences(m_hMeshSequences.Get(), dt);
    RunnerLists::StepAudioRamps(m_hAudioRamps.Get(), Services::GetAudio().Get(), t);
}
}  // namespace Game

// Ties each field's name to its member for the runtime's class description; a field added to the
// struct needs an entry here to be part of it. The three functions below do the same for their
// types.
void Game::MeshSequence::rt_Describe(rt::ClassBuilder<MeshSequence>& b)
{
    b.Field("elapsed", &MeshSequence::elapsed)
        .Field("duration", &MeshSequence::duration)
        .Field("meshFilter", &MeshSequence::meshFilter)
        .Field("meshes", &MeshSequence::meshes);
}

void Game::AudioRamp::rt_Describe(rt::ClassBuilder<AudioRamp>& b)
{
    b.Field("targetValue", &AudioRamp::targetValue)
        .Field("groupId", &AudioRamp::groupId)
        .Field("startTime", &AudioRamp::startTime)
        .Field("duration", &AudioRamp::duration);
}

void Game::DelayedPropTrigger::rt_Describe(rt::ClassBuilder<DelayedPropTrigger>& b)
{
    b.Field("time", &DelayedPropTrigger::time).Field("prop", &DelayedPropTrigger::prop);
}

void Game::ModelWeightRequest::rt_Describe(rt::ClassBuilder<ModelWeightRequest>& b)
{
    b.Field("playerSlot", &ModelWeightRequest::playerSlot)
        .Field("weightIndex", &ModelWeightRequest::weightIndex)
        .Field("curve", &ModelWeightRequest::curve)
        .Field("startTime", &ModelWeightRequest::startTime)
        .Field("endTime", &ModelWeightRequest::endTime);
}

// Registers the four record types described above with the runtime.
ZERUZ_REGISTER(Game::DelayedPropTrigger)
ZERUZ_REGISTER(Game::ModelWeightRequest)
ZERUZ_REGISTER(Game::MeshSequence)
ZERUZ_REGISTER(Game::AudioRamp)
