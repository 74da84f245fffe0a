// A level's run cycle after its set-up: begun once, then resumed and
// sought to a checkpoint record for every run, stopped (paused or ended)
// and reset so that each run starts from the same state.
#include <algorithm>
#include <cmath>
#include <limits>

#include "game/actors/LevelActor.h"
#include "game/actors/LevelLightCycle.h"
#include "game/camera/GameCamera.h"
#include "game/character/Character.h"
#include "game/encounters/TrackEncounterSet.h"
#include "game/flow/CheckpointRecord.h"
#include "game/flow/FrameTime.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/scoring/TimedHudSet.h"
#include "game/actors/TrackRider.h"
#include "game/flow/RunRecords.h"
#include "game/flow/RunnerLists.h"
#include "game/character/CharacterParts.h"
#include "game/levelobjects/LevelProp.h"
#include "game/services/PrefabPool.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "game/levelobjects/ClipTimeline.h"
#include "game/levelobjects/DetourObstacleSource.h"
#include "game/levelobjects/LevelElement.h"
#include "game/levelobjects/LevelTrack.h"
#include "game/levelobjects/RunnerRecords.h"
#include "game/probes/TriggerZone.h"
#include "game/scene/RendererPropertyBlock.h"
#include "game/scene/SceneNode.h"
#include "game/scoring/ShaderPropertyIds.h"
#include "game/services/GameAudioManager.h"
#include "game/services/LevelCue.h"
#include "game/services/LevelTrigger.h"
#include "game/services/ObjectFactory.h"
#include "game/services/Services.h"
#include "game/services/TextLabel.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "scripting-api/ZeruzEngine.AudioModule/AudioModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "scripting-api/ZeruzEngine.ParticleSystemModule/ParticleSystemModule.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// Negated, it is the start time of the override that a seek makes, so that override counts as
// begun before whatever time the level is at.
constexpr float kRunLargest = std::numeric_limits<float>::max();

// Runs when a level begins and when a run ends, but not on a pause: Stop reads the passed flags of
// a paused run to find the marker it measures the beat from. A null list is accepted and leaves
// nothing to do.
void ClearMarkerFlags(List<Ref<CheckpointMarker>>* checkpoints)
{
    if (checkpoints == nullptr)
        return;
    for (int32_t i = 0; i < checkpoints->get_Count(); ++i)
        checkpoints->get_Item(i)->reached = checkpoints->get_Item(i)->passed = false;
}
}  // namespace

// Fills a new registry, so nothing from an earlier one carries over. BeginLevel calls it after the
// actors' Init, so each source adds itself in its initialised state. Actors that don't cast to
// DetourObstacleSource are passed over.
void LevelRunner::BuildSegmentTable()
{
    m_hSegmentTable = rt::New<DetourObstacleRegistry>();
    for (int32_t i = 0; i < m_hActors->get_Count(); ++i)
        if (Ref<DetourObstacleSource> source = rt::Cast<DetourObstacleSource>(m_hActors->get_Item(i)); source != nullptr)
            source->AddTo(m_hSegmentTable, m_hTrack);
}

// Sorts the level's particle systems by tag: tinted ones are taken over as handles that SeekTo
// marks for restart and Stop clears, player-space ones are tied to the main player, and the rest
// are left as they are. The handle list is made before the early returns, so a level without a
// root or particles ends up with an empty list rather than a null one.
void LevelRunner::PrepareLevelParticles()
{
    m_hTintedParticles = rt::New<List<Ref<ParticleHandle>>>();
    if (m_hRoot == nullptr)
        return;
    m_hTintBlock = rt::New<RendererPropertyBlock>();
    // The argument takes in systems on switched-off objects as well, which would otherwise keep
    // their own settings when they are activated later.
    Ref<rt::Array<Ref<Z::ParticleSystem>>> systems = m_hRoot->GetComponentsInChildren<Z::ParticleSystem>(true);
    if (systems->get_Length() == 0)
        return;
    Ref<System::String> tintTag = rt::NewString(kTintTag);
    Ref<System::String> playerSpaceTag = rt::NewString(kPlayerSpaceTag);
    // The main player's space is its root node's transform.
    Ref<Z::Transform> playerSpace;
    // With no main player or no root node, playerSpace stays null, and systems with the
    // player-space tag keep the simulation space they came with.
    if (Ref<Character> player = Services::GetSession(false)->GetPlayer(); player.Get() != nullptr && player->GetRootNode() != nullptr)
        playerSpace = player->GetRootNode()->m_hTransform;
    for (int32_t i = 0; i < systems->get_Length(); ++i)
    {
        Ref<Z::ParticleSystem> system = systems->data()[i];
        Ref<Z::GameObject> go = system->get_gameObject();
        if (go->CompareTag(tintTag.Get()))
        {
            // From here on the level's clock plays it, never the engine's.
            system->Stop(true, Z::ParticleSystemStopBehavior::StopEmittingAndClear);
            system->Clear(true);
            // Stop and Resume switch the root off and on again; with this setting left on,
            // activation would start the system by itself.
            system->get_main().set_playOnAwake(false);
            m_hTintedParticles->Add(rt::New<ParticleHandle>(system));
            if (Ref<Z::ParticleSystemRenderer> renderer = go->GetComponent<Z::ParticleSystemRenderer>(); renderer != nullptr)
                m_hTintBlock->AddRenderer(renderer);
        }
        else if (playerSpace != nullptr && go->CompareTag(playerSpaceTag.Get()))
        {
            // The module is a handle onto its system, so setting values on this local changes the
            // system itself.
            Z::ParticleSystem::MainModule main = system->get_main();
            main.set_simulationSpace(Z::ParticleSystemSimulationSpace::Custom);
            main.set_customSimulationSpace(playerSpace);
        }
    }
}

// Gathers the animators below m_hAnchorB that no prop owns and wraps each in a sampler, which
// SeekTo then moves to the sought time and Stop resets when the level is switched off. As with the
// particles, the list exists even when there is nothing to sample.
void LevelRunner::BuildClipSamplers()
{
    m_hClipSamplers = rt::New<List<Ref<AnimatorTimelineSampler>>>();
    if (m_hRoot == nullptr || m_hAnchorB == nullptr)
        return;
    Ref<rt::Array<Ref<Z::Animator>>> animators = m_hAnchorB->GetComponentsInChildren<Z::Animator>(true);
    for (int32_t i = 0; i < animators->get_Length(); ++i)
    {
        Ref<Z::Animator> animator = animators->data()[i];
        // A prop's animator is the prop's to play.
        bool owned = false;
        const int32_t props = m_hProps != nullptr ? m_hProps->get_Count() : 0;
        // The search ends at the first prop that claims the animator, and null entries in the prop
        // list are skipped.
        for (int32_t p = 0; p < props && !owned; ++p)
            if (LevelProp* prop = m_hProps->get_Item(p).Get(); prop != nullptr)
            {
                Ref<Z::Animator> own = prop->GetAnimator();
                Ref<Z::Transform> node = prop->m_hPlaceholder != nullptr ? prop->m_hPlaceholder->m_hTransform : nullptr;
                // An animator belongs to a prop in either of two cases: it is the prop's own
                // animator, compared by native pointer, or it sits in the prop's placeholder
                // hierarchy. IsChildOf is also true for the node itself, so an animator directly
                // on the placeholder counts too.
                owned = (own != nullptr && own->m_CachedPtr == animator->m_CachedPtr) ||
                        (node != nullptr && animator->get_transform()->IsChildOf(node));
            }
        if (owned)
            continue;
        // Disabled so the engine doesn't advance it along with the sampler. An animator without a
        // clip table still gets a sampler, with a null timeline.
        animator->set_enabled(false);
        Ref<AnimatorClipTable> table = FindAnimatorClipTable(animator);
        m_hClipSamplers->Add(rt::New<AnimatorTimelineSampler>(animator, table != nullptr ? table->m_hTimeline : nullptr));
    }
}

// Finds the sampler whose animator has the same native pointer as the object and returns its
// applied state. False therefore has several meanings: not applied, no such sampler, a null
// object, or samplers not built yet.
bool LevelRunner::GetClipSamplerFlag(Ref<Z::Object> object)
{
    if (object == nullptr || m_hClipSamplers == nullptr)
        return false;
    for (int32_t i = 0; i < m_hClipSamplers->get_Count(); ++i)
        if (AnimatorTimelineSampler* sampler = m_hClipSamplers->get_Item(i).Get(); sampler->GetAnimator()->m_CachedPtr == object->m_CachedPtr)
            return sampler->IsApplied();
    return false;
}

// Sets the level up once, before the first Resume and SeekTo. The order matters: the snapshot
// table is built before the actors' Init can change anything, the registry is filled after it, and
// the lists built here are the ones that later seeks and stops walk through.
void LevelRunner::BeginLevel(bool loaderStart, bool altSession, bool useIntro, bool warmUpFactoryObjects)
{
    m_bAltSession = altSession;
    m_bUseIntro = useIntro;
    m_bWarmUpFactoryObjects = warmUpFactoryObjects;
    PickPresets();
    // Shared by two steps: BuildSnapshotTable receives it first and WarmUpInactive gets the same
    // list near the end, so the two calls must keep this order.
    Ref<List<Ref<Z::GameObject>>> hidden = rt::New<List<Ref<Z::GameObject>>>();
    BuildSnapshotTable(hidden.Get());
    ClearMarkerFlags(m_hCheckpoints.Get());
    if (m_hCamera != nullptr)
        m_hCamera->Begin(m_bAltSession);
    if (m_hTextLabels != nullptr)
        m_hTextLabels->CreateAll();
    // The level component is initialised last: it may read what the other
    // actors set up.
    for (int32_t i = 0; i < m_hActors->get_Count(); ++i)
        if (Ref<LevelObject> actor = m_hActors->get_Item(i); actor.Get() != m_hLevelComponent.Get())
            actor->Init(this);
    if (m_hLevelComponent != nullptr)
        m_hLevelComponent->Init(this);
    BuildSegmentTable();
    // Every light cycle under the level, switched off ones too, set up
    // afresh: a start reads each light's own colour again.
    if (m_hRoot != nullptr)
    {
        Ref<rt::Array<Ref<LevelLightCycle>>> cycles = m_hRoot->GetComponentsInChildren<LevelLightCycle>(true);
        m_hLightCycles = rt::New<List<Ref<LevelLightCycle>>>(cycles->get_Length());
        for (int32_t i = 0; i < cycles->get_Length(); ++i)
        {
            m_hLightCycles->Add(cycles->data()[i]);
            cycles->data()[i]->Setup();
        }
    }
    PrepareLevelParticles();
    BuildClipSamplers();
    m_iRunState = 1;
    // The bool is stored as a number: 1 for a loader start, 0 otherwise.
    m_iStartMode = loaderStart;
    WarmUpInactive(hidden.Get());
    // The group scales are held at 0 from here until the end of SeekTo, which puts them back to 1
    // under the same condition. A session that owns the music keeps its own scales in both places.
    if (!Services::GetSession(false)->OwnsMusic())
    {
        Ref<GameAudioManager> audio = Services::GetAudio();
        audio->SetGroupScale1And9(false, 0.0f);
        audio->SetGroupScale0(false, 0.0f);
        audio->SetGroupScale8(false, 0.0f);
    }
    WarmUpTimelineEvents();
    // Every listed player the session has starts with both placed-object
    // flags set.
    if (Ref<GameSessionState> session = GetSession(); session != nullptr && m_hPlayers != nullptr)
        for (int32_t i = 0; i < m_hPlayers->get_Count(); ++i)
            if (LevelPlayerEntry* entry = m_hPlayers->get_Item(i).Get(); entry != nullptr && entry->m_iSlot >= 0 && entry->m_iSlot < kPlayerSlots)
                if (entry->m_iSlot == 0 || session->m_hExtraCharacters != nullptr)
                    if (Ref<Character> c = session->GetPlayerByIndex(entry->m_iSlot); c.Get() != nullptr)
                        c->SetStateFlags(true, true);
    LookUpSoundIds();
}

// Switches the runner and the root back on before a seek. A pause leaves the run's state in place,
// so it is cleared here instead, while the root has not yet been activated by this call. Time does
// not run from this alone: m_bPlaying is set by SeekTo, which also clears m_bResumed.
void LevelRunner::Resume()
{
    set_enabled(true);
    m_bResumed = true;
    if (m_bPaused)
    {
        ClearRuntimeState(false);
        m_bPaused = false;
    }
    if (m_hRoot != nullptr)
        m_hRoot->SetActive(true);
}

// Ends or pauses a run. An end clears the run's state and the marker flags and stops the music; a
// pause skips all three and leaves the clearing to Resume. keepActive decides whether the runner
// and root stay switched on. The result is the time left to the next beat, or 0 when not pausing,
// without a music source or with no marker passed.
float LevelRunner::Stop(bool keepActive, bool pause)
{
    m_bPlaying = false;
    float result = 0.0f;
    if (pause && m_hMusicSource != nullptr)
    {
        CheckpointMarker* marker = nullptr;
        // Searched from the end, so the passed marker furthest along the list is the one used.
        for (int32_t i = GetCheckpointCount() - 1; i >= 0 && marker == nullptr; --i)
            if (m_hCheckpoints->get_Item(i)->passed)
                marker = m_hCheckpoints->get_Item(i).Get();
        if (marker != nullptr)
        {
            Ref<GameSessionState> main = Services::GetSession(false);
            const float d = main->OwnsMusic() ? main->GetMusicTime() : m_hMusicSource->get_time();
            // While a music delay is still pending the music has not started, so its position
            // counts as 0 whatever the source reports.
            const float h = m_fMusicDelay > 0.0f ? 0.0f : d;
            // The beat offset is in frames of a sixtieth of a second. It is taken off here because
            // SeekTo adds it when it turns level time into music time.
            const float t = h - static_cast<float>(m_iBeatOffsetFrames) / 60.0f - marker->restartTime;
            // The cast drops the whole beats, leaving how far t is into the current one. With a
            // beat of 0.5 and t = 3.2, six beats (3.0) go, 0.2 remains and the result is 0.3.
            // Exactly on a beat the result is one full beat, not 0. m_fBeatLength must not be 0.
            result = m_fBeatLength - (t - m_fBeatLength * static_cast<float>(static_cast<int32_t>(t / m_fBeatLength)));
        }
    }
    // Level time falls back to the stop time of the record last sought, not to the moment of the
    // stop.
    m_fLevelTime = m_fResumeTime;
    if (m_hTimelineAnimator != nullptr)
        m_hTimelineAnimator->set_enabled(false);
    m_bPaused = pause;
    if (!keepActive)
    {
        set_enabled(false);
        if (m_hRoot != nullptr)
            m_hRoot->SetActive(false);
    }
    if (!pause)
    {
        ClearRuntimeState(!keepActive);
        ClearMarkerFlags(m_hCheckpoints.Get());
        // Particles and samplers are only reset when the level is switched off; a run ended with
        // the level kept active leaves them as they are until the next seek.
        if (!keepActive && m_hTintedParticles != nullptr)
            for (int32_t i = 0; i < m_hTintedParticles->get_Count(); ++i)
                m_hTintedParticles->get_Item(i)->StopAndClear();
        if (!keepActive && m_hClipSamplers != nullptr)
            for (int32_t i = 0; i < m_hClipSamplers->get_Count(); ++i)
                m_hClipSamplers->get_Item(i)->Reset();
    }
    // In an alternative session the behaviour stays off. Otherwise it remains enabled on a pause
    // or when the level is kept active.
    if (m_hLevelBehaviour != nullptr)
        m_hLevelBehaviour->set_enabled(!m_bAltSession && (keepActive || pause));
    if (!pause)
        StopMusicSources();
    return result;
}

// Undoes what a run added or changed, called by Stop at an end and by Resume after a pause.
// keepActors is handed on to each actor's OnLevelReset and affects nothing else here. Most lists
// are tested for null, as a level need not have them.
void LevelRunner::ClearRuntimeState(bool keepActors)
{
    // What the run registered goes back: its disposables disposed of,
    // pooled copies to their pools, its scene nodes destroyed (the lists
    // themselves are emptied last, after the run's own objects are
    // destroyed).
    if (m_hDisposables != nullptr)
        for (int32_t i = 0; i < m_hDisposables->get_Count(); ++i)
            if (System::IDisposable* item = m_hDisposables->get_Item(i).Get())
                item->Dispose();
    if (m_hPooledObjects != nullptr)
        for (int32_t i = 0; i < m_hPooledObjects->get_Count(); ++i)
            PrefabPool::ReturnInstance(m_hPooledObjects->get_Item(i), -1);
    if (m_hRuntimeNodes != nullptr)
        for (int32_t i = 0; i < m_hRuntimeNodes->get_Count(); ++i)
            if (SceneNode* node = m_hRuntimeNodes->get_Item(i).Get())
                node->Destroy();
    if (m_hPooledItems != nullptr)
        m_hPooledItems->Clear();
    // Props the run added leave from the end, down to the level's own;
    // then every prop starts over, so a restarted run can take again what
    // the stopped one took (the next seek keeps taken what was taken
    // before its time).
    if (m_hProps != nullptr)
    {
        // The lower bound of 0 keeps a negative base count from running the loop past an empty
        // list. With 5 props and a base of 3, indices 4 and 3 are removed.
        while (m_hProps->get_Count() > std::max(m_iBaseProps, 0))
        {
            const int32_t last = m_hProps->get_Count() - 1;
            Ref<LevelProp> prop = m_hProps->get_Item(last);
            // A prop the run added may be in the runtime list as well; it is taken out there
            // before its release, so that list doesn't keep a released prop. IndexOf gives -1 if
            // it isn't listed.
            if (const int32_t k = m_hRuntimeProps != nullptr ? PoolDetail::IndexOf(m_hRuntimeProps.Get(), prop) : -1; k >= 0)
                m_hRuntimeProps->RemoveAt(k);
            if (prop != nullptr)
                prop->Release();
            m_hProps->RemoveAt(last);
        }
        for (int32_t i = 0; i < m_hProps->get_Count(); ++i)
            if (LevelProp* prop = m_hProps->get_Item(i).Get())
                prop->Reset();
    }
    // The snapshots go back before the actors hear of the reset, so OnLevelReset meets objects
    // already in their restored state.
    RestoreSnapshots();
    for (int32_t i = 0; i < m_hActors->get_Count(); ++i)
        m_hActors->get_Item(i)->OnLevelReset(keepActors);
    // The zones registered with the anchors are armed again, so the next
    // run meets a gate the stopped one fired.
    if (m_hAnchorComponents != nullptr)
        for (int32_t i = 0; i < m_hAnchorComponents->get_Count(); ++i)
            if (Ref<TriggerZone> zone = rt::Cast<TriggerZone>(m_hAnchorComponents->get_Item(i)); Z::Object::op_Implicit(zone.Get()))
                zone->Reset();
    if (m_hTextLabels != nullptr)
        m_hTextLabels->HideAll();
    // Nothing waits to be restored into the next run, and the run's spawned
    // effects end now rather than when they run out: each record's release
    // returns its copy to its pool or destroys it.
    if (m_hPendingRestore != nullptr)
        m_hPendingRestore->Clear();
    if (m_hEffects != nullptr)
        m_hEffects->Clear();
    // A tint fade leaves its block transparent black, not at its last
    // colour.
    if (m_hColorFades != nullptr)
    {
        List<Ref<ColorFade>>* fades = m_hColorFades->m_hItems.Get();
        for (int32_t i = 0; i < fades->get_Count(); ++i)
            if (ColorFade* fade = fades->get_Item(i).Get(); fade->isTint && fade->tintBlock != nullptr)
                fade->tintBlock->SetColor(ShaderPropertyIds::Get(kTintColorProperty), Z::Color(0.0f, 0.0f, 0.0f, 0.0f));
        m_hColorFades->Clear();
    }
    if (m_hMeshSequences != nullptr)
        m_hMeshSequences->Clear();
    // A weighted blend shape goes back to rest on its player's model.
    if (m_hModelWeightRequests != nullptr)
    {
        // Without a session there is no model to put back, and the requests are still cleared.
        Ref<GameSessionState> own = GetSession();
        for (int32_t i = 0; i < m_hModelWeightRequests->Count(); ++i)
            if (ModelWeightRequest* r = m_hModelWeightRequests->get_Item(i).Get(); r != nullptr && own != nullptr)
                if (Ref<Character> c = own->GetPlayerByIndex(r->playerSlot); c != nullptr && c->GetModel() != nullptr && c->GetModel()->m_hSkin != nullptr)
                    c->GetModel()->SetBlendShapeWeight(r->weightIndex, 0.0f);
        m_hModelWeightRequests->Clear();
    }
    if (m_hAudioRamps != nullptr)
        m_hAudioRamps->Clear();
    // The group offsets the run's ramps moved; a level without the audio
    // service has none.
    if (GameAudioManager* audio = Services::m_hAudio.Get())
        audio->ResetGroupOffsets();
    if (m_hRuntimeObjects != nullptr)
    {
        for (int32_t i = 0; i < m_hRuntimeObjects->get_Count(); ++i)
            if (Z::GameObject* object = m_hRuntimeObjects->get_Item(i).Get(); Z::Object::op_Implicit(object))
                Z::Object::Destroy(object);
        m_hRuntimeObjects->Clear();
        m_hPooledObjects->Clear();
        m_hRuntimeNodes->Clear();
        m_hDisposables->Clear();
    }
}

// Puts the whole level at the record's time. Later steps read what earlier ones leave: the section
// is entered before the main player is placed, the main player before the extra ones that follow
// it, all of them before the camera and the elements' replay, and the music comes last. The record
// and its playerStates must not be null; its marker may be.
void LevelRunner::SeekTo(Ref<CheckpointRecord> record)
{
    const float T = record->time;
    // Held until ResumeWarmUpActivations, after the elements have been replayed, so the two calls
    // must stay paired around everything between them.
    HoldWarmUpActivations();
    ResetSectionState();
    ResetTriggerZones();
    ResetHitState();
    m_bPlaying = true;
    m_bResumed = false;
    // Kept for Stop, which sets the level time back to it.
    m_fResumeTime = record->stopTime;
    m_fSeekTime = m_fLevelTime = T;
    PlayerProximity::Reset(T);

    // Overrides a seek made, or that start after the new time, go; one at
    // exactly the time stays.
    for (int32_t i = m_hSpeedOverrides->get_Count() - 1; i >= 0; --i)
        if (SpeedOverride* o = m_hSpeedOverrides->get_Item(i).Get(); o->fromSeek || o->startTime > T)
            m_hSpeedOverrides->RemoveAt(i);

    ResetTrackedObjects();
    // The level's props taken before the time stay taken: the checkpoint's
    // score already holds them.
    if (m_hProps != nullptr)
        for (int32_t i = 0; i < m_hProps->get_Count(); ++i)
            if (LevelProp* prop = m_hProps->get_Item(i).Get())
                prop->SeekTaken(T);
    for (int32_t i = 0; i < m_hActors->get_Count(); ++i)
        m_hActors->get_Item(i)->OnSeek();
    if (m_hTintedParticles != nullptr)
        for (int32_t i = 0; i < m_hTintedParticles->get_Count(); ++i)
            m_hTintedParticles->get_Item(i)->MarkRestart();
    if (m_hClipSamplers != nullptr)
        for (int32_t i = 0; i < m_hClipSamplers->get_Count(); ++i)
            m_hClipSamplers->get_Item(i)->SeekTo(m_fSeekTime);
    // The elements are handled in two passes: moved to the time here, then applied near the end,
    // when the players stand in their new places.
    for (int32_t i = 0; i < m_hElements->get_Length(); ++i)
        m_hElements->data()[i]->SeekTo(T);
    for (int32_t i = 0; i < m_hCues->get_Length(); ++i)
        m_hCues->data()[i]->Reset(T);
    SeekTriggers(T);

    // The timeline's pose at once, even after a stop disabled it.
    if (m_hTimelineAnimator != nullptr)
    {
        m_hTimelineAnimator->set_enabled(true);
        // A length of 0 would make the division below meaningless, so no state is played then.
        // Normalised time is a share of the whole clip: T = 30 in a timeline of 120 gives 0.25.
        if (m_fTimelineLength > 0.0f)
        {
            const float normalized = T / m_fTimelineLength;
            m_hTimelineAnimator->Play(m_hTimelineClipName.Get(), 0, normalized);
            // The named layers of the timeline run on the same clock.
            const int32_t layers = m_hTimelineLayers != nullptr ? m_hTimelineLayers->get_Count() : 0;
            for (int32_t i = 0; i < layers; ++i)
                if (TimelineLayerEntry* entry = m_hTimelineLayers->get_Item(i).Get(); entry != nullptr && entry->m_sName != nullptr)
                    m_hTimelineAnimator->Play(entry->m_sName.Get(), entry->m_iIndex, normalized);
        }
        // Play takes effect at the animator's next update. This tiny step forces one now, so the
        // steps below see the new pose, without moving the time noticeably.
        m_hTimelineAnimator->Update(Z::Mathf::Epsilon);
    }

    // A rider level's rider starts again at the record's distance.
    if (m_bRiderCamera)
    {
        // Made on the first seek that needs it and reused by later ones, which is why it is reset
        // before it gets its distance.
        if (m_hTrackRider == nullptr)
            m_hTrackRider = TrackRider::Make(m_hAnchorA, m_hAltTrack);
        m_hTrackRider->Reset();
        m_hTrackRider->SetDistance(true, record->riderDistance);
    }

    Ref<GameSessionState> session = GetSession();
    CheckpointMarker* marker = record->marker.Get();
    // Without a main player on the track the position stays 0.
    float position = 0.0f;
    if (HasSlot(0))
        if (Ref<Character> p = session->GetPlayer(); p.Get() != nullptr)
        {
            ApplySlotGlow(0, p);
            p->SetTint(GetSlotTint(0));
            if (m_iTrackMode == 0)
            {
                Ref<PlayerCheckpointState> state;
                // A record with no state for slot 0 starts the main player at distance 0.
                float d = record->playerStates->TryGetValue(0, &state) && state != nullptr ? state->distance : 0.0f;
                // The settings' slot values, with the pivot's snapshot
                // pushing it along the track.
                const SlotPlacement v = GetSlotPlacement(0);
                Ref<ObjectSnapshot> pushed = GetPlayerOffset(0);
                float blend = v.blend;
                if (pushed != nullptr)
                {
                    d += AlongFirstTrack(pushed->secondaryOffset.z);
                    // The sum is held between 0 and 1: a blend of 0.8 pushed by 0.5 gives 1, not
                    // 1.3.
                    blend = Z::Mathf::Clamp01(blend + pushed->distanceOffset);
                }
                // Stays -1 unless the marker's own pose is used below.
                int32_t pose = -1;
                float lateral = v.lateral, secondary = v.secondary;
                // Three sources for the offsets: without a marker the slot's settings stand; at a
                // checkpoint, or when coming from the next one, the values saved on the marker win
                // and are also written back into it; otherwise the marker's alternative or plain
                // offsets are used, along with its pose.
                if (marker != nullptr && (record->atCheckpoint || record->fromNextCheckpoint))
                {
                    marker->lateral = lateral = marker->savedLateral;
                    marker->secondary = secondary = marker->savedSecondary;
                }
                else if (marker != nullptr)
                {
                    lateral = marker->hasAltOffsets ? marker->altLateral : marker->lateral;
                    secondary = marker->hasAltOffsets ? marker->altSecondary : marker->secondary;
                    pose = marker->poseIndex;
                }
                // The marker's override replaces the whole list, including overrides kept by the
                // time test above. Being marked fromSeek, it is dropped by the next seek; its
                // start time alone would never remove it.
                if (marker != nullptr && marker->hasSpeedOverride)
                {
                    m_hSpeedOverrides->Clear();
                    Ref<SpeedOverride> o = rt::New<SpeedOverride>();
                    o->fromSeek = true;
                    o->startTime = -kRunLargest;
                    o->valueA = marker->overrideA;
                    o->valueB = marker->overrideB;
                    o->valueC = marker->overrideC;
                    m_hSpeedOverrides->Add(o);
                }
                // The track position enters the section it lies in first, so
                // a start at a checkpoint inside one keeps its saved angle.
                const float x = m_hTrack != nullptr ? d * m_hTrack->GetTimeScale() : 0.0f;
                UpdateSection(x);
                position = x;
                if (marker != nullptr && m_iActiveSection != -1)
                {
                    // At a checkpoint the marker takes the offset and forward of the section just
                    // entered, while the angle comes from its saved value. In the other case the
                    // marker is only read.
                    if (record->atCheckpoint || record->fromNextCheckpoint)
                    {
                        marker->sectionOffset = m_vSectionOffset;
                        marker->sectionForward = m_vSectionForward;
                        marker->sectionAngle = marker->savedSectionAngle;
                        m_fSectionAngle = marker->savedSectionAngle;
                    }
                    else
                        m_fSectionAngle = marker->sectionAngle;
                }
                // Both offsets are set before MoveAlongTrack, so the move places the player with
                // the new ones.
                p->SetTargetLateralOffset(lateral, true);
                p->SetTargetHeightOffset(secondary, true);
                p->MoveAlongTrack(true, pushed != nullptr, pushed != nullptr ? pushed->placementOffset : Z::Vector3(), pose, 0.0f, d, v.ride, blend);
                // Run straight after the placement, so the zones see the player at its new
                // position and lateral offset.
                UpdateTriggerZones(p, 0, 0.0f, x, p->GetLateralOffset(false));
            }
        }
    ResetTrackHitObjects(position);
    ResetPlacedObjects(session->GetPlayer(), T);
    // The extra players come after the main one because a follower's distance is derived from
    // where the main player now stands.
    for (int32_t slot = 1; slot < kPlayerSlots; ++slot)
    {
        if (!HasSlot(slot))
            continue;
        Ref<Character> c = session->GetExtraPlayer(slot);
        if (c.Get() == nullptr)
            continue;
        ApplySlotGlow(slot, c);
        c->SetTint(GetSlotTint(slot));
        if (m_iTrackMode != 0)
            continue;
        Ref<PlayerCheckpointState> state;
        // Unlike the main player, an extra player without a recorded state is not moved; it only
        // gets its glow and tint.
        if (!record->playerStates->TryGetValue(slot, &state) || state == nullptr)
            continue;
        const SlotPlacement v = GetSlotPlacement(slot);
        Ref<ObjectSnapshot> pushed = GetPlayerOffset(slot);
        c->SetLateralOffset(true, v.lateral + (pushed != nullptr ? pushed->secondaryOffset.x : 0.0f));
        c->SetTargetHeightOffset(v.secondary + (pushed != nullptr ? pushed->secondaryOffset.y : 0.0f), true);
        const float blend = pushed != nullptr ? Z::Mathf::Clamp01(v.blend + pushed->distanceOffset) : v.blend;
        float d = state->distance;
        // A follower's recorded distance is replaced by one relative to the main player. With the
        // main player at 50 and a follow offset that converts to -2, it is placed at 48, plus any
        // push. Without a main player the recorded distance stands.
        if (state->followsMainPlayer && session->GetPlayer().Get() != nullptr)
            d = session->GetPlayer()->GetTrackDistance() + AlongFirstTrack(v.follow) +
                (pushed != nullptr ? AlongFirstTrack(pushed->secondaryOffset.z) : 0.0f);
        c->MoveAlongTrack(true, pushed != nullptr, pushed != nullptr ? pushed->placementOffset : Z::Vector3(), -1, 0.0f, d, v.ride, blend);
    }

    ApplySoughtSnapshots();

    // The camera path at the new time once the players stand there; the
    // camera snaps to it.
    UpdateCameraPath(m_hCameraState, m_iTimelineFrames > 0 ? FrameTime::Fraction(FrameTime::ToFrames(m_fSeekTime), m_iTimelineFrames) : 0.0f);
    if (m_hCamera != nullptr)
        m_hCamera->ApplyPathState(m_hCameraState);

    // The elements' replay at the new time, once the players stand there:
    // what started before it is put in its state at once.
    for (int32_t i = 0; i < m_hElements->get_Length(); ++i)
        m_hElements->data()[i]->Apply(true, m_fSeekTime);
    ResumeWarmUpActivations();
    m_bSeekSettled = false;
    if (m_hHudRecords != nullptr)
        m_hHudRecords->Seek(m_fSeekTime);
    if (m_hTrackEncounters != nullptr)
        m_hTrackEncounters->Seek(m_fSeekTime);
    for (int32_t i = 0; i < m_hActors->get_Count(); ++i)
        m_hActors->get_Item(i)->OnSeekCompleted();
    if (m_hLevelBehaviour != nullptr)
        m_hLevelBehaviour->set_enabled(!m_bAltSession);

    // The music last: ahead of its start only the delay is set.
    const float m = m_fSeekTime + static_cast<float>(m_iBeatOffsetFrames) / 60.0f;
    if (m < 0.0f)
        m_fMusicDelay = -m;
    else if (m_hMusicSource != nullptr)
    {
        m_fMusicDelay = 0.0f;
        if (!m_hMusicSource->get_isPlaying())
            m_hMusicSource->Play();
        Ref<Z::AudioClip> clip = m_hMusicSource->get_clip();
        // Kept 0.01 short of the clip's end, as a position at the full length lies outside the
        // clip: a 60 second clip is sought to 59.99 at most. Without a clip the position is 0.
        m_hMusicSource->set_time(Z::Mathf::Clamp(m, 0.0f, clip != nullptr ? clip->get_length() - 0.01f : 0.0f));
        m_hMusicSource->set_volume(1.0f);
        if (m_hLayerSource != nullptr)
        {
            if (!m_hLayerSource->get_isPlaying())
                m_hLayerSource->Play();
            // Copied from the music source rather than computed from m, so the layer shares the
            // limit applied above and the two start in step. The layer starts silent.
            m_hLayerSource->set_time(m_hMusicSource->get_time());
            m_hLayerSource->set_volume(0.0f);
        }
    }
    // Counterpart of the zeroing in BeginLevel: the groups are brought up only once everything
    // stands at the new time.
    if (!Services::GetSession(false)->OwnsMusic())
    {
        Ref<GameAudioManager> audio = Services::GetAudio();
        audio->SetGroupScale1And9(false, 1.0f);
        audio->SetGroupScale0(false, 1.0f);
        audio->SetGroupScale8(false, 1.0f);
    }
    // Whole beats up to the music time, with the fraction dropped: 3.7 with a beat of 0.5 gives 7.
    // Both beat values use m, not the clamped source position, so they also hold during a delay or
    // without a source.
    m_iBeatIndex = static_cast<int32_t>(m / m_fBeatLength);
    m_fBeatPulse = ObjectFactory::Pulse(false, m, m_fBeatLength);
}
}  // namespace Game
