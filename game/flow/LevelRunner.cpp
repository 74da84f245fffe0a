/*
 * Builds a level from its scene and steps it frame by frame on a clock read from the timeline
 * Animator. Setup finds the level's named objects, builds camera, tracks, props and compiled
 * timeline, and registers the runner with the session as its last act. Update then derives the
 * level time, keeps the music in step with it, and hands both delta and level time through a fixed
 * order of passes, in which later steps read positions and snapshots that earlier ones wrote.
 * LateUpdate counts down the warm-up frames and afterwards gives the elements their closing pass.
 * The remaining queries answer from that same per-frame state.
 */
#include "game/flow/LevelRunner.h"

#include "game/encounters/TrackEncounterSet.h"
#include "game/flow/PlacedObjectRecord.h"
#include "game/services/GameTunables.h"
#include "game/scoring/TimedHudSet.h"
#include "game/services/TextLabel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "game/level2d/Level2DController.h"
#include "game/actors/LevelActor.h"
#include "game/actors/TrackRider.h"
#include "game/character/Character.h"
#include "game/flow/CheckpointRecord.h"
#include "game/character/Player.h"
#include "game/flow/GameFlowController.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/SoundChannelManager.h"
#include "game/flow/RunRecords.h"
#include "game/input/HintTracker.h"
#include "game/levelobjects/ClipTimeline.h"
#include "game/levelobjects/DetourObstacles.h"
#include "game/menu/Spinner.h"
#include "game/levelobjects/FrameWindow.h"
#include "game/levelobjects/LevelElement.h"
#include "game/levelobjects/LevelEvent.h"
#include "game/levelobjects/LevelProp.h"
#include "game/levelobjects/PickupRowProp.h"
#include "game/levelobjects/PropReactions.h"
#include "game/levelobjects/RunnerRecords.h"
#include "game/levelobjects/LevelTrack.h"
#include "game/levelobjects/SpawnedEffect.h"
#include "game/probes/TriggerZone.h"
#include "game/scene/Curves.h"
#include "game/camera/RenderFxSettings.h"
#include "game/scene/RendererPropertyBlock.h"
#include "game/flow/RunnerLists.h"
#include "game/scoring/ShaderPropertyIds.h"
#include "game/scene/SceneUtil.h"
#include "game/services/DataRegistry.h"
#include "game/services/GameAudioManager.h"
#include "game/services/ReactionTable.h"
#include "game/services/GameUtil.h"
#include "game/services/LevelCue.h"
#include "game/services/LevelTrigger.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/TrackLibrary.h"
#include "game/camera/CameraInput.h"
#include "game/camera/GameCamera.h"
#include "game/flow/CameraPath.h"
#include "game/scene/BeatLightSettings.h"
#include "game/actors/LevelLightCycle.h"
#include "game/services/ObjectFactory.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "scripting-api/ZeruzEngine.AudioModule/AudioModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Shader.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture.h"
#include "scripting-api/ZeruzEngine.CoreModule/Resources/Resources.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "scripting-api/ZeruzEngine.PhysicsModule/Physics.h"
#include "game/levelobjects/TrackHitObjects.h"
#include "game/levelobjects/TrackObjectSources.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// Compares a managed UTF-16 string with a byte string unit by unit, after the lengths, so a mere
// prefix does not match. A null string equals nothing, not even an empty text. Each byte passes
// through unsigned char before it is widened: byte 0xE9 becomes 0x00E9, where a signed char would
// become 0xFFE9.
bool SameText(const System::String* a, const char* b)
{
    const std::string text(b);
    if (a == nullptr || a->get_Length() != static_cast<int32_t>(text.size()))
        return false;
    for (int32_t i = 0; i < a->get_Length(); ++i)
        if (a->Chars()[i] != static_cast<char16_t>(static_cast<unsigned char>(text[static_cast<size_t>(i)])))
            return false;
    return true;
}

// The curves grown to the slot count, existing entries kept, every empty
// entry a new empty curve.
Ref<rt::Array<Ref<Z::AnimationCurve>>> GrowSlotCurves(Ref<rt::Array<Ref<Z::AnimationCurve>>> curves)
{
    // A null array counts as length zero and so leads to a full new array. An array that is
    // already long enough is returned itself and filled in place, and entries past the slot count
    // are kept.
    const int32_t had = curves != nullptr ? curves->get_Length() : 0;
    Ref<rt::Array<Ref<Z::AnimationCurve>>> grown = curves;
    if (had < LevelRunner::kPlayerSlots)
    {
        grown = rt::NewArray<Ref<Z::AnimationCurve>>(LevelRunner::kPlayerSlots);
        for (int32_t i = 0; i < had; ++i)
            grown->data()[i] = curves->data()[i];
    }
    // The fill covers the whole array, not just the grown part, so holes in an authored array get
    // a curve too. StepCharacters relies on this: it evaluates a slot's curve without a null test.
    for (int32_t i = 0; i < grown->get_Length(); ++i)
        if (grown->data()[i] == nullptr)
            grown->data()[i] = rt::New<Z::AnimationCurve>();
    return grown;
}

// A colour fade handed back to the pool keeps nothing of its request.
// Calls step for each index whose start has come, in order.  Most blocks
// of 32 starts have none due, which one pass of comparisons without
// branches tells; a block with one is walked start by start, each read
// after the call before it, which may have moved it.
template <typename Step>
void StepDue(const float* starts, int32_t count, float t, Step step)
{
    // With 70 starts the blocks cover 32, 32 and 6 entries; the last, short one takes the loop
    // with the variable bound, while the full ones run a fixed count that a compiler can turn into
    // vector code.
    constexpr int32_t kBlock = 32;
    for (int32_t base = 0; base < count; base += kBlock)
    {
        const float* block = starts + base;
        const int32_t size = std::min(kBlock, count - base);
        // Collects the comparisons with a bitwise or, so no start ends the loop early. A start
        // equal to t is already due.
        int32_t due = 0;
        if (size == kBlock)
            for (int32_t i = 0; i < kBlock; ++i)
                due |= t >= block[i];
        else
            for (int32_t i = 0; i < size; ++i)
                due |= t >= block[i];
        if (due == 0)
            continue;
        // A start that a call moves further on in this block is seen in the same pass. One moved
        // in a block already passed waits for the next call.
        for (int32_t i = 0; i < size; ++i)
            if (t >= block[i])
                step(base + i);
    }
}

// Reset function of the colour fade pool that Setup creates. Clearing the block and curve
// references matters beyond tidiness: a pooled record would otherwise hold on to objects of a fade
// long over.
void ResetColorFade(Ref<ColorFade> fade)
{
    fade->tintBlock = nullptr;
    fade->curve = nullptr;
    fade->targetSlot = 0;
    fade->elapsed = 0.0f;
    fade->duration = 0.0f;
    fade->isTint = false;
    fade->done = false;
}

// Prepares a music source. It must not play on awake, since ResyncMusic starts it once the music
// delay has run out. A spatial blend of 0 makes it plain 2D sound, a reverb zone mix of 0 keeps it
// out of reverb zones, and priority 0 is the engine's highest, so the music is the last to lose
// its voice.
void AddSetting(Z::AudioSource* source, Ref<Z::AudioClip> clip)
{
    source->set_playOnAwake(false);
    source->set_clip(clip);
    Ref<GameAudioManager> audio = Services::GetAudio();
    if (audio->IsInitialised())
        source->set_outputAudioMixerGroup(audio->GetGroup(0));
    source->set_priority(0);
    source->set_spatialBlend(0.0f);
    source->set_reverbZoneMix(0.0f);
}
}  // namespace

// Puts a new sample with an upright, forward-looking basis into each slot, so directions read
// before the first camera step are not zero vectors. The samples are replaced, not rewritten: a
// reference taken before this call no longer follows the runner's sample.
void LevelRunner::ResetCameraSamples()
{
    for (int32_t i = 0; i < kPlayerSlots; ++i)
    {
        Ref<CameraTargetSample> sample = rt::New<CameraTargetSample>();
        sample->forward = Z::Vector3(0.0f, 0.0f, 1.0f);
        sample->up = Z::Vector3(0.0f, 1.0f, 0.0f);
        m_hCameraSamples->data()[i] = sample;
    }
}

// Gives the runner's collections a non-null start and sets the values whose neutral state is not
// zero. Code that runs before Setup, or on a level without a compiled timeline, can therefore loop
// over empty lists without testing them.
void LevelRunner::Ctor()
{
    m_hResourceName = rt::NewString("");
    // Here and in m_iBpm below, -1 means not set. GetLevelTime then falls back to the normal start
    // frame, and GetBpm looks the tempo up by the name of the music clip.
    m_iAltStartFrame = -1;
    m_iBpm = -1;
    m_hSlotCurvesA = rt::NewArray<Ref<Z::AnimationCurve>>(kPlayerSlots);
    m_hSlotCurvesB = rt::NewArray<Ref<Z::AnimationCurve>>(kPlayerSlots);
    m_hTimelineClipName = rt::NewString("");
    m_hActors = rt::New<List<Ref<LevelObject>>>();
    // Stays in force when GetBpm finds no tempo. Update divides the music time by the beat length,
    // so it must not be zero.
    m_fBeatLength = kDefaultBeatLength;
    m_iBeatIndex = -1;
    m_hTimelineEvents = rt::New<List<Ref<LevelEvent>>>();
    m_hCues = rt::NewArray<Ref<LevelCue>>(0);
    m_hCueIndex = rt::New<Dictionary<int32_t, int32_t>>();
    // This empty array is already a different object from m_hIndexedElements, which is not set
    // here. The first StepElements call therefore builds the start arrays, even when no element
    // was compiled.
    m_hElements = rt::NewArray<Ref<LevelElement>>(0);
    m_hWarmUp = rt::New<List<Ref<WarmUpEntry>>>();
    m_hRailSegments = rt::New<List<Ref<RailSegment>>>();
    m_hCameraSamples = rt::NewArray<Ref<CameraTargetSample>>(kPlayerSlots);
    m_hLevelClips = rt::New<List<Ref<Z::AudioClip>>>();
    m_cAmbient = Z::Color(0.5f, 0.5f, 0.5f, 1.0f);
    m_hPlayers = rt::New<List<Ref<LevelPlayerEntry>>>();
    m_hTimelineLayers = rt::New<List<Ref<TimelineLayerEntry>>>();
    m_hRiderDistanceCurve = rt::New<Z::AnimationCurve>();
    m_hSlotAnimations = rt::NewArray<Ref<SlotAnimationSchedules>>(kPlayerSlots);
    m_hSlotVisibility = rt::NewArray<Ref<SlotVisibility>>(kPlayerSlots);
    m_hSlotStatesA = rt::NewArray<Ref<SlotStateTable>>(kPlayerSlots);
    m_hSlotStatesB = rt::NewArray<Ref<SlotStateTable>>(kPlayerSlots);
    m_hAnimatorClipTables = rt::New<List<Ref<AnimatorClipTable>>>();
    m_hSlotAttachments = rt::NewArray<Ref<CharacterModel>>(kPlayerSlots);
    m_hSpeedOverrides = rt::New<List<Ref<SpeedOverride>>>(16);
    m_hTrackSections = rt::New<List<Ref<TrackSection>>>();
    m_hTriggerZones = rt::New<List<Ref<TriggerZoneRecord>>>();
    m_iActiveSection = -1;
    m_bCharacterEffects = true;
    m_vSectionForward = Z::Vector3(0.0f, 0.0f, 1.0f);
    m_hCameraKeyIndices = rt::New<List<int32_t>>();
    m_hCameraTimeCurve = rt::New<Z::AnimationCurve>();
    m_hRiderSample = rt::New<CameraTargetSample>();
    m_hCameraState = rt::New<CameraPathState>();
    // The timeline's compilation makes the triggers anew; a runner never
    // compiled has none.
    m_hTriggers = rt::New<List<Ref<LevelTrigger>>>();
    m_hTriggerIndex = rt::New<Dictionary<int32_t, int32_t>>();
    m_hHudItems = rt::New<List<Ref<TimedHudItem>>>();
    m_hHudItemIndex = rt::New<Dictionary<int32_t, int32_t>>();
    m_hBakedSnapshots = rt::New<List<Ref<ObjectSnapshot>>>();
    m_hSnapshots = rt::New<List<Ref<ObjectSnapshot>>>();
    m_hSnapshotIndex = rt::New<Dictionary<Ref<Z::Transform>, int32_t>>();
    // The camera path may run before the set-up makes them anew.
    ResetCameraSamples();
    m_hPickupInstances = rt::New<List<Ref<KQPickupInstance>>>();
    m_hMirrorSections = rt::New<List<Ref<MirrorSection>>>();
    m_hSpareTrackObjects = rt::New<List<Ref<Z::GameObject>>>();
    m_hRowProps = rt::New<List<Ref<PickupRowProp>>>();
    m_hCameraReaction = rt::New<CameraReaction>();
    m_hPlayerReaction = rt::New<PlayerReaction>();
}

void LevelRunner::RegisterAudioClips()
{
    Ref<GameAudioManager> audio = Services::GetAudio();
    for (int32_t i = 0; i < m_hLevelClips->get_Count(); ++i)
        audio->AddPreloadClip(m_hLevelClips->get_Item(i));
}

void LevelRunner::ReleaseSpawnedEffect(Ref<SpawnedEffect> record)
{
    record->Reset();
}

// Answers from m_iBpm when it is set, whether authored or found earlier, and otherwise searches
// the tempo table for the music clip's name. A match is stored, so the search is done once; a miss
// is not stored and is searched again on the next call. Setup turns the result into seconds per
// beat: 120 gives 60 / 120 = 0.5. The result -1 means unknown and must not be used for that
// division.
int32_t LevelRunner::GetBpm()
{
    if (m_iBpm != -1)
        return m_iBpm;
    if (m_hMusicClip == nullptr)
        return -1;
    Ref<System::String> name = m_hMusicClip->get_name();
    if (name == nullptr)
        return -1;
    for (int32_t i = 0; i < kTempoEntries; ++i)
        if (SameText(name.Get(), kTempoClipNames[i]))
            return m_iBpm = kTempoBpm[i];
    return -1;
}

namespace
{
// The sound channels when no level of the flow runs (the flow's frame steps
// them otherwise); null when there are none.
Ref<SoundChannelManager> ChannelsWithoutFlow()
{
    // The cast leaves null when the session is not a flow controller, which counts as no flow
    // running. While a flow has its level loaded the answer is null, because the channels would
    // otherwise be stepped twice in one frame.
    GameFlowController* flow = rt::Cast<GameFlowController>(Services::GetSession(false)).Get();
    if ((flow != nullptr && flow->IsLevelLoaded()) || Services::m_hObjectFactory == nullptr)
        return nullptr;
    return Services::m_hObjectFactory->GetSoundChannels();
}
}  // namespace

// Chooses between the main and the alternate session. Update takes pause, suspension, pending
// restart and slow motion from the main session even for an alternate runner, and uses this one
// for the ticks and the characters.
Ref<GameSessionState> LevelRunner::GetSession()
{
    return Services::GetSession(m_bAltSession);
}

// Stops at three depths. A paused main session ends the frame at once. Without a running timeline,
// physics, the session's level tick and the sound channels are still stepped. Behind that, a
// suspended level silences its music and returns, and only an unsuspended one goes through the
// whole frame.
void LevelRunner::Update()
{
    Ref<GameSessionState> main = Services::GetSession(false);
    if (main->IsPaused())
        return;
    const float dt = GameSessionState::GetDeltaTime();
    // A frame without game time (the session's clock not running yet, or
    // stopped) has nothing to step; the engine would warn on every one.
    if (dt > 0.0f)
        Z::Physics::Simulate(dt);
    Ref<GameSessionState> own = GetSession();
    own->LevelTick(dt);
    // A level played from its own scene has no section of the flow around
    // it, so the flow's frame never steps the sound channels: its voices
    // are stepped and freed here, or the pool runs dry.
    if (Ref<SoundChannelManager> channels = ChannelsWithoutFlow(); channels != nullptr)
        channels->Update(dt);
    if (!IsTimelineRunning())
        return;

    if (main->IsLevelSuspended())
    {
        // Checked on every suspended frame, not just the first, so a source started in the
        // meantime is stopped again.
        for (Z::AudioSource* source : {m_hMusicSource.Get(), m_hLayerSource.Get()})
            if (Ref<Z::AudioSource>(source) != nullptr && source->get_isPlaying())
                source->Stop();
        // m_bSeekSettled remembers that the suspension has been announced. Labels are hidden and
        // the level component is told to pause once per suspension, however many frames it lasts.
        if (!m_bSeekSettled)
        {
            m_bSeekSettled = true;
            if (m_hTextLabels != nullptr)
                m_hTextLabels->SetHidden(true);
            if (m_hLevelComponent != nullptr)
                m_hLevelComponent->OnPause(true);
        }
        return;
    }
    // First frame after a suspension: undoes the two announcements. The music needs nothing here,
    // since ResyncMusic further down starts a source that is not playing and seeks it when it is
    // off.
    if (m_bSeekSettled)
    {
        m_bSeekSettled = false;
        if (m_hTextLabels != nullptr)
            m_hTextLabels->SetHidden(false);
        if (m_hLevelComponent != nullptr)
            m_hLevelComponent->OnPause(false);
    }

    // A pending restart's key holds level time back: 0 freezes it, 1 lets
    // it follow the Animator.
    const float previous = m_fLevelTime;
    // Normalized time is a share of the clip: 0.25 of a 120 second timeline is level time 30.
    // Nothing is wrapped or clamped, so an Animator that runs past 1 yields a level time beyond
    // the timeline's length.
    const float fromAnimator = m_hTimelineAnimator->GetCurrentAnimatorStateInfo(0).get_normalizedTime() * m_fTimelineLength;
    // With a level time of 10.0, an Animator at 10.2 and a key of 0.5 the result is 10.1. The next
    // frame blends from that 10.1, so the held time creeps towards the Animator while the key is
    // between 0 and 1.
    m_fLevelTime = main->HasPendingRestart() ? Z::Mathf::Lerp(previous, fromAnimator, main->GetPendingRestartKey()) : fromAnimator;
    const float t = m_fLevelTime;

    ResyncMusic(dt, main->GetSlowMotion());

    // The beat is computed from level time plus the authored offset, not from the audio source. It
    // therefore keeps going without a source and does not jump when the source is sought.
    const float music = GetMusicTime();
    // At music time 2.6 with a beat of 0.5 seconds the index is 5. The cast cuts towards zero, so
    // the last beat length before time zero also counts as beat 0.
    m_iBeatIndex = static_cast<int32_t>(music / m_fBeatLength);
    m_fBeatPulse = ObjectFactory::Pulse(false, music, m_fBeatLength);
    // A level without beat lights keeps its ambient alpha.
    if (m_hBeatLightSettings != nullptr)
    {
        m_hBeatLightSettings->Evaluate(music, m_fBeatLength);
        m_cAmbient.a = m_hBeatLightSettings->m_fAmbientAlpha * 0.5f;
    }
    if (m_hCamera != nullptr)
        m_hCamera->UpdateBeat(music, m_fBeatLength);
    // The colour reaches the tinted renderers in the same frame: nothing
    // else pushes the block while the level plays.
    if (m_hTintBlock != nullptr)
    {
        m_hTintBlock->SetColor(ShaderPropertyIds::Get(kTintColorProperty), m_cAmbient);
        m_hTintBlock->Apply();
    }
    // The lights take this frame's colour before any actor reads them.
    if (m_hLightCycles != nullptr)
        for (int32_t i = 0; i < m_hLightCycles->get_Count(); ++i)
            m_hLightCycles->get_Item(i)->Step(dt, t);

    // The count is taken once and serves all the actor passes, so an actor appended by a hook gets
    // its first step in the next frame. The item pointer is fetched anew per pass because a
    // growing list moves its items to another array. Actors must not be taken out of the list
    // during the frame, as the passes do not look at the count again.
    const int32_t actors = m_hActors->get_Count();
    auto pass = [&](void (LevelObject::*hook)(float, float)) {
        const Ref<LevelObject>* actor = m_hActors->_items->data();
        for (int32_t i = 0; i < actors; ++i)
            (actor[i].Get()->*hook)(dt, t);
    };
    pass(&LevelObject::TickEarly);
    StepElements(false, t);
    if (m_hTextLabels != nullptr)
        m_hTextLabels->UpdateAll(dt, t);
    ForwardTracksUpdated();
    pass(&LevelObject::Tick);
    // Triggers run before the characters because StepCharacters reads the snapshot offsets that
    // triggers move. In the other order a moved player would trail its trigger by a frame.
    StepTriggers(t);
    // The main player's scales back to whole, then the collected rows and
    // the level adjust the frame's offsets before the hit effects add theirs.
    if (HasSlot(0))
        ApplyPropReactions();
    StepHitEffects(dt, t);
    StepCharacters(own, dt, t);
    StepRider(dt, t);
    if (m_hHudRecords != nullptr)
        m_hHudRecords->Update(dt, t);
    // The actors' third step reads the players' drive before the snapshots
    // land and the camera follows them.
    pass(&LevelObject::TickAfterPlayers);
    ApplySnapshots();
    PlaceTrackedObjects();
    // The player's frame movement, which the zones' probe rays follow.
    if (Ref<Player> player = rt::Cast<Player>(own->GetPlayer()); player != nullptr)
        player->RecordMotion(dt);
    // The camera follows the moved players before the session's shakes
    // turn it later in the frame.
    DriveCamera(dt);
    // The zones near the moved player, then the pending zone of greatest
    // priority; the scan holds its references only for this frame.
    StepDelayedProps();
    StepPlayerZones(dt, t, HasSlot(0) ? own->GetPlayer() : nullptr);
    if (StepRestartDecision())
        StepObstacleZones(dt, t);
    UpdateProps(dt, t);
    // Cues and the elements' late pass see the props' frame before the
    // switches and pads read the track position.
    const int32_t cues = m_hCues->get_Length();
    const Ref<LevelCue>* cue = m_hCues->data();
    for (int32_t i = 0; i < cues; ++i)
        cue[i].Get()->Update(dt, t);
    StepElements(true, t);
    StepSwitchesAndPads(dt, GetMainTrackPosition());
    if (m_hTrackEncounters != nullptr)
        m_hTrackEncounters->UpdateFromRunner(dt, t);
    StepTimedLists(dt, t);
    pass(&LevelObject::TickLate);
    if (m_hItemChain != nullptr)
        m_hItemChain->TurnAll(dt);
    StepCharactersLate(own, dt, t);
    // Checkpoints are taken once every player has made its late step.
    StepCheckpoints(t, GetMainTrackPosition());
    own->Tick(dt);
    // Drops the zones gathered by StepPlayerZones. StepObstacleZones reads the same gathered sets,
    // so the clearing has to stay behind both.
    PlayerProximity::Clear();
    if (Ref<Character> p = HasSlot(0) ? own->GetPlayer() : nullptr; p.Get() != nullptr)
        UpdateSpin(p->GetSpinInput(), dt);
    pass(&LevelObject::TickLast);
    if (m_hTrackEncounters != nullptr)
        m_hTrackEncounters->ApplyPropertyBlocks();
    // The hint timers run on the frames the level's actors ran.
    Services::GetHints()->Update();

    // An alternate session's runner plays up to m_fResumeTime and then switches itself and its
    // Animator off. The test stands after the frame's steps, so the last frame is complete, and
    // the time is set back to the exact mark: an overshoot to 12.013 is left as 12.0 when the mark
    // is 12.0.
    if (m_bAltSession && t >= m_fResumeTime)
    {
        set_enabled(false);
        m_bPlaying = false;
        m_fLevelTime = m_fResumeTime;
        m_hTimelineAnimator->set_enabled(false);
    }
    if (m_hTintedParticles != nullptr)
        for (int32_t i = 0; i < m_hTintedParticles->get_Count(); ++i)
            m_hTintedParticles->get_Item(i)->Step(dt);
}

// Gathers the zones near the player, ticks them all, and only then lets FirePending choose, so the
// choice weighs every zone the ticks left pending instead of taking the first. Only the first
// s_iTriggerCount entries of the zone array belong to this frame. The near-miss check is for
// characters of class Player; others skip it.
Ref<TriggerZone> LevelRunner::StepPlayerZones(float dt, float t, Ref<Character> player)
{
    PlayerProximity::Update(t);
    PlayerProximity::Zones zones = PlayerProximity::TriggerZones();
    for (int32_t i = 0; i < PlayerProximity::s_iTriggerCount; ++i)
        zones->data()[i]->Tick(dt, t);
    Ref<TriggerZone> fired = TriggerZone::FirePending(zones, PlayerProximity::s_iTriggerCount);
    if (Ref<Player> p = rt::Cast<Player>(player); p != nullptr)
        p->CheckNearMiss();
    return fired;
}

// Uses the obstacle zones gathered by PlayerProximity::Update in StepPlayerZones, so it has to run
// after that method and before the frame's Clear.
void LevelRunner::StepObstacleZones(float dt, float t)
{
    PlayerProximity::Obstacles obstacles = PlayerProximity::ObstacleZones();
    for (int32_t i = 0; i < PlayerProximity::s_iObstacleCount; ++i)
        (*obstacles)[i]->Tick(dt, t);
}

// Runs one of the frame's two element passes. An element of this runner has its real start in the
// array of its own pass and kNever in the other, so it is stepped in one pass only, and waiting
// elements cost a comparison each.
void LevelRunner::StepElements(bool latePass, float t)
{
    // The arrays are compared by identity. Assigning a newly compiled array renews the starts on
    // the next step, whereas swapping an item inside the same array would go unnoticed.
    if (m_hIndexedElements.Get() != m_hElements.Get())
        IndexElements();
    // The compiled array holds no null and no engine object, so its items
    // are stepped through plain pointers: a checked reference would cost a
    // virtual null test for each of thousands of waiting elements.
    const Ref<LevelElement>* element = m_hElements->data();
    const int32_t count = m_hElements->get_Length();
    if (latePass)
        StepDue(m_hLateStarts->data(), count, t, [&](int32_t i) { element[i].Get()->LateTick(t, false); });
    else
        StepDue(m_hEarlyStarts->data(), count, t, [&](int32_t i) { element[i].Get()->Tick(t, false); });
}

// Builds the two start arrays beside m_hElements, entry for entry, and tells each element of this
// runner its index. With that index SetElementStart can later update a single entry without a
// search.
void LevelRunner::IndexElements()
{
    const int32_t count = m_hElements->get_Length();
    m_hEarlyStarts = rt::NewArray<float>(count);
    m_hLateStarts = rt::NewArray<float>(count);
    // Must be set before the loop: SetElementStart returns without writing while
    // m_hIndexedElements differs from the current array, and the new starts would then stay at 0,
    // due from the start of the level.
    m_hIndexedElements = m_hElements;
    for (int32_t i = 0; i < count; ++i)
    {
        LevelElement* e = m_hElements->data()[i].Get();
        if (e->m_hRunner.Get() == this)
        {
            e->m_iStartIndex = i;
            SetElementStart(e);
        }
        else
        {
            // Another runner's element tells that runner of its changes,
            // so here it is asked every frame and tests its own start.
            m_hEarlyStarts->data()[i] = -std::numeric_limits<float>::infinity();
            m_hLateStarts->data()[i] = -std::numeric_limits<float>::infinity();
        }
    }
}

// Brings an element's two entries up to date and has to follow each change to its activation time,
// its pass or its spent state. An early element activating at 12.5 gets 12.5 in the early array
// and kNever in the late one; once it is spent both read kNever and StepDue passes over it.
void LevelRunner::SetElementStart(LevelElement* element)
{
    // An element of an earlier compilation may still hold an index of its
    // own array: only the element at that index of the current one counts.
    const int32_t index = element->m_iStartIndex;
    // The unsigned casts fold both range tests into one: an index of -1 turns into 4294967295 and
    // fails just like one past the end. Only then is the array read to confirm that the element
    // really sits there.
    if (m_hIndexedElements.Get() != m_hElements.Get() || static_cast<uint32_t>(index) >= static_cast<uint32_t>(m_hElements->get_Length()) ||
        m_hElements->data()[index].Get() != element)
        return;
    const float start = element->IsSpent() ? LevelElement::kNever : element->m_fActivationTime;
    m_hEarlyStarts->data()[index] = element->m_bLatePass ? LevelElement::kNever : start;
    m_hLateStarts->data()[index] = element->m_bLatePass ? start : LevelElement::kNever;
}

// Reads the slot's placement from the effect settings at the moment of the call, so animated
// settings act in the same frame. A level without settings gets neutral values: zero offsets, and
// one for blend and scale.
LevelRunner::SlotPlacement LevelRunner::GetSlotPlacement(int32_t slot)
{
    if (m_hFxSettings == nullptr)
        return SlotPlacement{0.0f, 0.0f, 1.0f, 1.0f, 0.0f};
    RenderFxSettings* fx = m_hFxSettings.Get();
    const uint32_t i = static_cast<uint32_t>(slot);
    return SlotPlacement{fx->GetLateralOffset(i), fx->GetSecondaryOffset(i), fx->GetTrackBlend(i), fx->GetTrackScale(i), fx->GetValue(i)};
}

// Turns an offset into the units of the distance curves by dividing by the first track's time
// scale, the inverse of the multiplication before FollowMainTrack. An offset of 6 at scale 2 gives
// 3. Without a track the scale counts as 1, and a scale of 0 gives 0 instead of an infinite
// distance.
float LevelRunner::AlongFirstTrack(float d)
{
    Ref<LevelTrack> first = GetTrack(0);
    const float scale = first != nullptr ? first->GetTimeScale() : 1.0f;
    return scale != 0.0f ? d / scale : 0.0f;
}

// The first player entry with this slot decides, and later entries for the same slot are not
// looked at. A slot without an entry does not follow and runs on its own distance curve.
bool LevelRunner::SlotFollowsMainPlayer(int32_t slot)
{
    const int32_t n = m_hPlayers != nullptr ? m_hPlayers->get_Count() : 0;
    for (int32_t i = 0; i < n; ++i)
        if (LevelPlayerEntry* e = m_hPlayers->get_Item(i).Get(); e != nullptr && e->m_iSlot == slot)
            return e->m_bFollowsMainPlayer;
    return false;
}

// Works in two loops so that all characters have their place on the track before any of them
// ticks. Slot 0 must come first in the placing loop because it sets mainDistance; if there is no
// main player, it stays 0 and the followers are placed relative to that. With a track mode other
// than 0 only tints and ticks remain.
void LevelRunner::StepCharacters(Ref<GameSessionState> session, float dt, float t)
{
    // The characters of the slots in the player mask follow the track (a
    // track level only), the main player first, so the others can keep
    // their distance to it; then each takes its frame step.
    auto character = [&](int32_t slot) { return slot == 0 ? session->GetPlayer() : session->GetExtraPlayer(slot); };
    ApplySlotTints(session);
    if (m_iTrackMode == 0)
    {
        auto along = [&](float d) { return AlongFirstTrack(d); };
        float mainDistance = 0.0f;
        for (int32_t slot = 0; slot < kPlayerSlots; ++slot)
        {
            Ref<Character> c = HasSlot(slot) ? character(slot) : nullptr;
            if (c.Get() == nullptr)
                continue;
            const SlotPlacement v = GetSlotPlacement(slot);
            if (slot == 0)
            {
                // The main player's snapshot pushes it along the track and
                // places it off its line.
                ObjectSnapshot* own = m_hPlayerSnapshot.Get();
                // A curve value of 40 with a snapshot offset of 6 and a time scale of 2 gives 40 +
                // 3 = 43. Following slots start from this sum, so they are pushed along together
                // with the main player.
                mainDistance = m_hSlotCurvesA->data()[0]->Evaluate(t) + (own != nullptr ? along(own->secondaryOffset.z) : 0.0f);
                // The snapshot's distanceOffset acts on the blend, not on the distance: 1.0 and
                // -0.3 give 0.7, and anything that would leave the range 0 to 1 is cut off.
                const float blend = Z::Mathf::Clamp01(v.blend + (own != nullptr ? own->distanceOffset : 0.0f));
                c->MoveAlongTrack(false, own != nullptr, own != nullptr ? own->placementOffset : Z::Vector3(), -1, dt, mainDistance, v.ride, blend);
                // The distance is read back from the character after its move instead of taken
                // from mainDistance, so the track follows where the character really is.
                if (m_hTrack != nullptr)
                    FollowMainTrack(c, dt, c->GetTrackDistance() * m_hTrack->GetTimeScale());
                continue;
            }
            // Rails before the placement; then the slot's offsets, with its
            // pivot's snapshot added when a trigger moves it.
            UpdateSlotRail(slot, c, c->GetTrackDistance());
            Ref<ObjectSnapshot> s = GetPlayerOffset(slot);
            c->SetLateralOffset(false, v.lateral + (s != nullptr ? s->secondaryOffset.x : 0.0f));
            c->SetTargetHeightOffset(v.secondary + (s != nullptr ? s->secondaryOffset.y : 0.0f), false);
            const float blend = s != nullptr ? Z::Mathf::Clamp01(v.blend + s->distanceOffset) : v.blend;
            // A follower with an offset of -4 behind a main distance of 43 at time scale 2 lands
            // at 41, and a snapshot offset of 2 along the track makes it 42. A slot that does not
            // follow takes its curve as it stands, and its snapshot's z is left out.
            const float d = SlotFollowsMainPlayer(slot) ? mainDistance + along(v.follow) + (s != nullptr ? along(s->secondaryOffset.z) : 0.0f)
                                                        : m_hSlotCurvesA->data()[slot]->Evaluate(t);
            c->MoveAlongTrack(false, s != nullptr, s != nullptr ? s->placementOffset : Z::Vector3(), -1, dt, d, v.ride, blend);
        }
    }
    // The main player's placed-object sequences follow its own step,
    // before the other players'.
    for (int32_t slot = 0; slot < kPlayerSlots; ++slot)
        if (Ref<Character> c = HasSlot(slot) ? character(slot) : nullptr; c.Get() != nullptr)
        {
            c->Tick(dt, t);
            if (slot == 0)
                StepPlacedObjects(c, t);
        }
}

// Runs each frame before the characters move, so a running colour fade is picked up without any
// notice from the fade. Slots outside the player mask or without a character are skipped.
void LevelRunner::ApplySlotTints(Ref<GameSessionState> session)
{
    for (int32_t slot = 0; slot < kPlayerSlots; ++slot)
        if (Ref<Character> c = HasSlot(slot) ? (slot == 0 ? session->GetPlayer() : session->GetExtraPlayer(slot)) : nullptr; c.Get() != nullptr)
        {
            ApplySlotGlow(slot, c);
            c->SetTint(GetSlotTint(slot));
        }
}

// Without effect settings the character keeps the glow it last had. The tint differs there:
// GetSlotTint falls back to white.
void LevelRunner::ApplySlotGlow(int32_t slot, Ref<Character> c)
{
    if (m_hFxSettings == nullptr)
        return;
    const uint32_t i = static_cast<uint32_t>(slot);
    c->SetGlow(m_hFxSettings->GetLightIntensity(i), m_hFxSettings->GetLightColor(i));
}

void LevelRunner::StepCharactersLate(Ref<GameSessionState> session, float dt, float t)
{
    for (int32_t slot = 0; slot < kPlayerSlots; ++slot)
        if (Ref<Character> c = HasSlot(slot) ? (slot == 0 ? session->GetPlayer() : session->GetExtraPlayer(slot)) : nullptr; c.Get() != nullptr)
            c->LateFrameStep(dt, t);
}

// Starts the sources once the delay has run out and re-seeks them when they stray from the level
// time. The delay goes on falling below zero, so started is true just in the frame that crosses
// it: 0.010 minus a step of 0.016 leaves -0.006 and forces a seek, while later frames no longer
// begin above zero.
void LevelRunner::ResyncMusic(float deltaTime, float slowMotion)
{
    const bool started = m_fMusicDelay > 0.0f && m_fMusicDelay - deltaTime <= 0.0f;
    m_fMusicDelay -= deltaTime;
    if (m_hMusicSource == nullptr || m_fMusicDelay > 0.0f)
        return;
    bool force = started;
    // A slow motion value on its way between the ends sets m_bMixChanging, and arrival at either
    // end forces one seek. Going 0, 0.5, 1 the flag is set at 0.5 and the seek comes at 1, which
    // lines both sources up again after the change of speed.
    if (slowMotion > 0.01f && slowMotion < 0.99f)
        m_bMixChanging = true;
    if (m_bMixChanging && (slowMotion < 0.01f || slowMotion > 0.99f))
        force = true;
    // Frames count at 60 per second here: an offset of 30 frames shifts the music by half a
    // second.
    const float offset = static_cast<float>(m_iBeatOffsetFrames) * 0.016666668f;
    Ref<Z::AudioClip> clip = m_hMusicSource->get_clip();
    // Stops a hundredth of a second short of the clip's end so that a clamped seek still lands
    // inside the clip. Without a clip the end is 0.
    const float end = clip != nullptr ? clip->get_length() - 0.01f : 0.0f;
    // Once the level has run past the song's end and the song has played
    // out, it stays over: starting it again would only replay its last
    // hundredth from the clamped seek on every frame.
    if (m_fLevelTime + offset >= end && !m_hMusicSource->get_isPlaying())
        return;
    if (!m_hMusicSource->get_isPlaying())
        m_hMusicSource->Play();
    if (m_hLayerSource != nullptr && !m_hLayerSource->get_isPlaying())
        m_hLayerSource->Play();
    // Only a re-seek writes the sources' time; other frames only read it.
    if (force || std::fabs(m_hMusicSource->get_time() - offset - m_fLevelTime) > 0.1f)
    {
        // Drift is measured after taking off the beat offset. At level time 10 with an offset of
        // 0.5 a source standing at 10.65 is 0.15 ahead, over the limit of 0.1, and is set to 10.5.
        // Smaller differences are left alone, since every seek can be heard.
        m_bMixChanging = false;
        m_hMusicSource->set_time(Z::Mathf::Clamp(m_fLevelTime + offset, 0.0f, end));
        // Takes the time back from the music source rather than computing it again, so both
        // sources stand at the position the engine really accepted.
        if (m_hLayerSource != nullptr)
            m_hLayerSource->set_time(m_hMusicSource->get_time());
    }
    // The two sources are cross-faded by slow motion: at 0.3 the music plays at 0.7 and the layer
    // at 0.3. The layer runs along even at volume 0 and is in place when it is needed.
    GameUtil::SetAudioVolume(m_hMusicSource, 1.0f - slowMotion);
    if (m_hLayerSource != nullptr)
        GameUtil::SetAudioVolume(m_hLayerSource, slowMotion);
}

// Gives the time on the timeline, or with relative set the time since the level's start frame.
// With start frame 120 a level time of 5 becomes 3, and times before the start come out negative.
// The alternate start frame counts when the main session asks for it and it is not -1, whichever
// session this runner belongs to.
float LevelRunner::GetLevelTime(bool relative)
{
    if (!relative)
        return m_fLevelTime;
    // The frame count goes to single precision first and the product is
    // added, not a division by 60.
    const int32_t frame = Services::GetSession(false)->UsesAltStartFrame() && m_iAltStartFrame != -1 ? m_iAltStartFrame : m_iStartFrame;
    return m_fLevelTime + static_cast<float>(frame) * -0.016666668f;
}

bool LevelRunner::HasOpening()
{
    return m_iOpeningIndex != 0 || (m_hOpeningName != nullptr && m_hOpeningName->get_Length() > 0);
}

bool LevelRunner::HasClosing()
{
    return m_iClosingIndex != 0 || (m_hClosingName != nullptr && m_hClosingName->get_Length() > 0);
}

// Counts from the start frame, so a time before the start is also inside the opening. With a
// length of 3 seconds 2.9 is inside and 3.0 is not.
bool LevelRunner::IsInOpening()
{
    return HasOpening() && GetLevelTime(true) < m_fOpeningLength;
}

// The caller supplies the time left. Unlike the opening, the limit itself belongs to the closing:
// with a length of 3 exactly 3 seconds left is inside.
bool LevelRunner::IsInClosing(float remaining)
{
    return HasClosing() && remaining <= m_fClosingLength;
}

// Moves the level time onto the beat grid of the song. An offset of -6 frames makes it a tenth of
// a second earlier. ResyncMusic adds the same offset when it seeks, and the two must agree for the
// pulses to fall on the audible beat.
float LevelRunner::GetMusicTime()
{
    return m_fLevelTime + static_cast<float>(m_iBeatOffsetFrames) * 0.016666668f;
}

float LevelRunner::GetBeatPulseAt(float offset)
{
    return ObjectFactory::Pulse(false, GetMusicTime() + offset, m_fBeatLength);
}

// The span stretches the pulse over several beats: with a beat of 0.5 seconds, a span of 4 gives
// one pulse every 2 seconds.
float LevelRunner::GetBeatPulse(float spanBeats)
{
    return ObjectFactory::Pulse(false, GetMusicTime(), m_fBeatLength * spanBeats);
}

// The span is in beats but the offset is in seconds, so an offset of one beat has to be passed as
// the beat length.
float LevelRunner::GetBeatPulseSpanAt(float spanBeats, float offset)
{
    return ObjectFactory::Pulse(false, GetMusicTime() + offset, m_fBeatLength * spanBeats);
}

// Starts from the slot's light colour, or white for a slot out of range or a level without
// settings, and lays the slot's fades over it in list order. A fade in the list must already have
// its curve and a duration other than zero, which a freshly reset record lacks.
Z::Color LevelRunner::GetSlotTint(int32_t slot)
{
    Z::Color color = slot >= 0 && slot < kPlayerSlots && m_hFxSettings != nullptr ? m_hFxSettings->GetLightColor(static_cast<uint32_t>(slot)) : Z::Color(1.0f, 1.0f, 1.0f, 1.0f);
    if (m_hColorFades == nullptr)
        return color;
    bool first = true;
    List<Ref<ColorFade>>* fades = m_hColorFades->m_hItems.Get();
    for (int32_t i = 0; i < fades->get_Count(); ++i)
    {
        ColorFade* fade = fades->get_Item(i).Get();
        if (fade->targetSlot != slot)
            continue;
        const Z::Color c = fade->curve->Evaluate(fade->elapsed / fade->duration);
        // The first fade replaces the base colour whole, whatever its alpha; each later one is
        // blended in by its own alpha. A first fade of red and a second of blue with alpha 0.25
        // give red moved a quarter of the way to blue.
        color = first ? c : ObjectFactory::LerpColor(color, c, Z::Mathf::Clamp01(c.a), true);
        first = false;
    }
    return color;
}

bool LevelRunner::HasOtherSlots()
{
    for (int32_t slot = 1; slot < kPlayerSlots; ++slot)
        if (HasSlot(slot))
            return true;
    return false;
}

Ref<Z::Transform> LevelRunner::GetAnchorTransform(bool second)
{
    // A level may lack its second anchor.
    Ref<Z::GameObject> anchor = second ? m_hAnchorB : m_hAnchorA;
    return anchor != nullptr ? anchor->get_transform() : nullptr;
}

// A state missing from the slot's table gives 0, so a caller cannot tell it from a clip without
// length.
float LevelRunner::GetClipLength(int32_t player, int32_t stateHash)
{
    bool loop = false;
    float length = 0.0f;
    return FindSlotState(true, player, stateHash, &loop, &length) ? length : 0.0f;
}

// Searches only the props that existed when Setup finished compiling the timeline; props added
// during play lie beyond m_iBaseProps and are not found. The smaller of the two counts keeps the
// loop inside a list that has since shrunk. The placeholder is tested before GetTransform, and the
// first match wins.
Ref<LevelProp> LevelRunner::FindEntryForObject(Ref<Z::Transform> object)
{
    if (object == nullptr || m_iBaseProps <= 0 || m_hProps == nullptr)
        return nullptr;
    const int32_t n = std::min(m_iBaseProps, m_hProps->get_Count());
    for (int32_t i = 0; i < n; ++i)
    {
        Ref<LevelProp> prop = m_hProps->get_Item(i);
        if (prop != nullptr && prop->m_hPlaceholder != nullptr && prop->GetTransform() == object)
            return prop;
    }
    return nullptr;
}

bool LevelRunner::IsTimelineRunning()
{
    // A runner without its timeline's Animator has no timeline to run.
    return m_bPlaying && m_hTimelineAnimator != nullptr && m_hTimelineAnimator->get_enabled();
}

void LevelRunner::StopMusicSources()
{
    if (m_hMusicSource != nullptr)
        m_hMusicSource->Stop();
    if (m_hLayerSource != nullptr)
        m_hLayerSource->Stop();
}

// While m_iRunState is above zero the runner is warming up and does nothing but count frames.
// After that it gives the session its idle tick, paused or not, and closes the elements' frame if
// the level is playing.
void LevelRunner::LateUpdate()
{
    Ref<GameSessionState> main = Services::GetSession(false);
    if (m_iRunState >= 1)
    {
        // The warm-up frames are silent unless the session owns the music.
        if (!main->OwnsMusic())
        {
            Ref<GameAudioManager> audio = Services::GetAudio();
            audio->SetGroupScale1And9(false, 0.0f);
            audio->SetGroupScale0(false, 0.0f);
            audio->SetGroupScale8(false, 0.0f);
        }
        // A run state of 3 lasts three calls, through 2 and 1 to 0, and the clean-up below happens
        // in the third. That call still returns early, so the idle tick begins one frame later.
        if (--m_iRunState != 0)
            return;
        for (int32_t i = 0; i < m_hWarmUp->get_Count(); ++i)
        {
            // Destroying takes precedence when an entry asks for both; an entry that asks for
            // neither leaves its object as it is.
            WarmUpEntry* entry = m_hWarmUp->get_Item(i).Get();
            if (entry->m_bDestroy)
                Z::Object::Destroy(entry->m_hObject.Get());
            else if (entry->m_bDeactivate)
                entry->m_hObject->SetActive(false);
        }
        m_hWarmUp->Clear();
        // The engine's own test for a live object, which is false for one already destroyed as
        // well as for null, so the intro object is not destroyed twice.
        if (Z::Object::op_Implicit(m_hIntroObject.Get()))
        {
            Z::Object::Destroy(m_hIntroObject.Get());
            m_hIntroObject = nullptr;
        }
        // With a start mode other than 0 the warmed-up level is put to sleep: runner disabled,
        // root inactive. Whoever starts it later has to switch both on again.
        if (m_iStartMode)
        {
            set_enabled(false);
            m_hRoot->SetActive(false);
        }
        // Counterpart of the registration at the end of Setup. It comes last, so a runner that has
        // left the session's list has finished its clean-up and has its final active state.
        main->UnregisterLevelRunner(this);
        return;
    }
    // Uses the engine's frame time and not the session's, and runs before the pause test, so this
    // tick goes on while the game is paused.
    GetSession()->LevelIdleTick(Z::Time::get_deltaTime());
    if (Ref<SoundChannelManager> channels = ChannelsWithoutFlow(); channels != nullptr)
        channels->UpdateFollow();
    if (!m_bPlaying || main->IsLevelSuspended() || main->IsPaused())
        return;
    // Unlike StepElements this pass does not consult the start arrays: each element is called on
    // every playing frame, whether its start has come or not.
    const int32_t elements = m_hElements->get_Length();
    const Ref<LevelElement>* element = m_hElements->data();
    for (int32_t i = 0; i < elements; ++i)
        element[i].Get()->PostTick(m_fLevelTime, false);
}

// Layer 0 is the base layer from which Update reads the level time, so a request to change its
// weight is ignored, as is a negative layer.
void LevelRunner::SetTimelineLayerWeight(int32_t layer, float weight)
{
    if (layer > 0)
        m_hTimelineAnimator->SetLayerWeight(layer, weight);
}

// Looks up the cue's place in m_hCues by its id. The stored place is used without a range test, so
// index and array have to be replaced together. An unknown id gives null, which the methods below
// treat as nothing to do. The pointer is borrowed from the array and should not outlive a new
// compilation.
LevelCue* LevelRunner::FindCue(int32_t id)
{
    int32_t index = 0;
    return m_hCueIndex->TryGetValue(id, &index) ? m_hCues->data()[index].Get() : nullptr;
}

// With onlyWhileFading a cue is fired again only if it is still running, so a cue at rest is not
// started by this call.
void LevelRunner::FireCue(int32_t id, bool onlyWhileFading)
{
    LevelCue* cue = FindCue(id);
    if (cue != nullptr && (!onlyWhileFading || cue->IsRunning()))
        cue->Fire();
}

void LevelRunner::ResetCue(int32_t id)
{
    if (LevelCue* cue = FindCue(id); cue != nullptr)
        cue->ResetCount();
}

void LevelRunner::ResetAllCues()
{
    for (int32_t i = 0; i < m_hCues->get_Length(); ++i)
        m_hCues->data()[i]->ResetCount();
}

int32_t LevelRunner::GetCueCount(int32_t id)
{
    LevelCue* cue = FindCue(id);
    return cue != nullptr ? cue->GetCount() : 0;
}

// A cue counts as active while it runs and, unless fadeOnly is set, also afterwards for as long as
// its fire count is above zero. ResetCue or ResetAllCues is what ends that second state.
bool LevelRunner::IsCueActive(int32_t id, bool fadeOnly)
{
    LevelCue* cue = FindCue(id);
    if (cue == nullptr)
        return false;
    return cue->IsRunning() || (!fadeOnly && cue->GetCount() > 0);
}

// Both ends are exclusive: a segment from 10 to 20 contains 10.01 but neither 10 nor 20, so the
// joint of two touching segments belongs to neither. Where segments overlap the first in the list
// is returned.
Ref<RailSegment> LevelRunner::FindRailSegment(float position)
{
    for (int32_t i = 0; i < m_hRailSegments->get_Count(); ++i)
    {
        Ref<RailSegment> segment = m_hRailSegments->get_Item(i);
        if (segment->m_fStart < position && position < segment->m_fEnd)
            return segment;
    }
    return nullptr;
}

void LevelRunner::RefreshLevelVisuals()
{
    // The timed HUD items hold no visual of their own to refresh.
    if (Z::Object::op_Implicit(m_hLevelComponent.Get()))
        m_hLevelComponent->OnApplyPropertyBlocks();
    if (m_hTintBlock != nullptr)
        m_hTintBlock->Apply();
}

// The dictionary holds positions in m_hTriggers, so a change to the order of that list has to come
// with a new index. An unknown id gives null. GetHudItem works the same way on its own pair.
Ref<LevelTrigger> LevelRunner::GetTrigger(int32_t eventId)
{
    int32_t index = 0;
    return m_hTriggerIndex != nullptr && m_hTriggerIndex->TryGetValue(eventId, &index) ? m_hTriggers->get_Item(index) : nullptr;
}

Ref<TimedHudItem> LevelRunner::GetHudItem(int32_t eventId)
{
    int32_t index = 0;
    return m_hHudItemIndex != nullptr && m_hHudItemIndex->TryGetValue(eventId, &index) ? m_hHudItems->get_Item(index) : nullptr;
}

Z::Vector3 LevelRunner::GetPlayerViewportPoint(int32_t player)
{
    Ref<GameSessionState> session = GetSession();
    Ref<Character> c = player < 0 || player >= kPlayerSlots || !HasSlot(player) ? nullptr
                       : player == 0                                           ? session->GetPlayer()
                                                                               : session->GetExtraPlayer(player);
    // The zero vector stands for no answer. Its x and y are also those of the centre of the view,
    // so a caller that must tell the two apart should look at z.
    if (c == nullptr || c->GetRootNode() == nullptr || m_hCamera == nullptr || m_hCamera->GetCamera() == nullptr)
        return Z::Vector3(0.0f, 0.0f, 0.0f);
    const Z::Vector3 v = m_hCamera->GetCamera()->WorldToViewportPoint(c->GetRootNode()->m_hTransform->get_position());
    Ref<ScreenMetrics> screen = Services::GetScreenMetrics();
    const float h = static_cast<float>(screen->GetViewHeight()) / static_cast<float>(screen->GetViewWidth());
    return Z::Vector3(v.x - 0.5f, (v.y - 0.5f) * h, v.z);
}

// Sorts by second, then third, and by first only to settle a tie; a negative result puts a before
// b. The subtractions are valid as long as the keys' differences fit into 32 bits.
int32_t LevelRunner::CompareSlotKeys(const SlotKey& a, const SlotKey& b)
{
    if (a.second != b.second)
        return a.second - b.second;
    if (a.third != b.third)
        return a.third - b.third;
    return a.first - b.first;
}

namespace
{
// A viewport point less 0.5 on both axes, the vertical part scaled by the
// view's share of the screen height.
Z::Vector3 ScaledViewportOffset(Z::Vector3 v)
{
    Ref<ScreenMetrics> screen = Services::GetScreenMetrics();
    // A view 1080 high on a screen 1200 high gives 0.9, which puts the view's top edge at 0.45
    // instead of 0.5. The casts come before the division, since an integer division would give 0
    // for every letterboxed view.
    const float h = static_cast<float>(screen->GetViewHeight()) / static_cast<float>(screen->GetScreenHeight());
    return Z::Vector3(v.x - 0.5f, (v.y - 0.5f) * h, v.z);
}

// A character whose model has lost its anchor has no point to show.
bool HasModelAnchor(const Ref<Character>& c)
{
    return c->GetModel() != nullptr && c->GetModel()->m_hAnchor != nullptr;
}
}  // namespace

// The flag is settled in Setup from the component's exact class, so before that the answer is
// null, and a derived class does not count as a 2D level.
Ref<Level2DController> LevelRunner::Get2DLevel()
{
    return m_b2DLevel ? rt::Cast<Level2DController>(m_hLevelComponent) : nullptr;
}

Z::Vector3 LevelRunner::GetObjectViewportOffset(Ref<Z::Transform> transform)
{
    // A 2D level places its objects on its own playfield, not through the
    // game camera.
    if (Ref<Level2DController> level = Get2DLevel(); level != nullptr)
        return level->WorldToScreen(transform);
    return ScaledViewportOffset(m_hCamera->GetCamera()->WorldToViewportPoint(transform->get_position()));
}

// A result other than null also promises that the game camera exists. The viewport methods below
// build on this and use the camera without testing it again.
Ref<Character> LevelRunner::SlotCharacter(int32_t slot)
{
    // Before the set-up has found its camera nothing can be projected.
    if (slot < 0 || slot >= kPlayerSlots || !HasSlot(slot) || m_hCamera == nullptr || m_hCamera->GetCamera() == nullptr)
        return nullptr;
    Ref<GameSessionState> session = GetSession();
    return slot == 0 ? session->GetPlayer() : session->GetExtraPlayer(slot);
}

Z::Vector3 LevelRunner::GetPlayerViewportOffset(const Z::Vector3* offset)
{
    // A 2D level's player is its figure on the playfield; the offset lifts
    // a body in the world and has no meaning there.
    if (Ref<Level2DController> level = Get2DLevel(); level != nullptr)
        return level->GetFigureScreenPosition();
    // A z of -1 lies behind the camera, so a caller that tests depth takes the player as not in
    // view. A missing character gives z 0 instead.
    if (m_b2DLevel || m_hCamera == nullptr || m_hCamera->GetCamera() == nullptr)
        return Z::Vector3(0.0f, 0.0f, -1.0f);
    Ref<Character> c = SlotCharacter(0);
    if (c == nullptr)
        return Z::Vector3(0.0f, 0.0f, 0.0f);
    const Z::Vector3 body = c->GetBodyTransform()->get_position();
    return ScaledViewportOffset(m_hCamera->GetCamera()->WorldToViewportPoint(offset != nullptr ? body + *offset : body));
}

Z::Vector3 LevelRunner::GetSlotViewportOffset(int32_t slot)
{
    Ref<Character> c = SlotCharacter(slot);
    if (c == nullptr)
        return Z::Vector3(0.0f, 0.0f, 0.0f);
    return ScaledViewportOffset(m_hCamera->GetCamera()->WorldToViewportPoint(c->GetBodyTransform()->get_position()));
}

Z::Vector3 LevelRunner::GetCharacterViewportOffset(int32_t slot)
{
    // The body over the camera's own viewport: unlike the slot offset the
    // vertical part keeps the camera's proportions.
    Ref<Character> c = SlotCharacter(slot);
    if (c == nullptr || c->m_hBodyNode == nullptr)
        return Z::Vector3(0.0f, 0.0f, 0.0f);
    const Z::Vector3 v = m_hCamera->GetCamera()->WorldToViewportPoint(c->GetBodyTransform()->get_position());
    return Z::Vector3(v.x - 0.5f, v.y - 0.5f, v.z);
}

// Measures the model's anchor where GetCharacterViewportOffset measures the body. A character
// without a model or anchor gives the zero vector.
Z::Vector3 LevelRunner::GetSlotAnchorViewportOffset(int32_t slot)
{
    Ref<Character> c = SlotCharacter(slot);
    if (c == nullptr || !HasModelAnchor(c))
        return Z::Vector3(0.0f, 0.0f, 0.0f);
    const Z::Vector3 v = m_hCamera->GetCamera()->WorldToViewportPoint(c->GetModelAnchorPosition());
    return Z::Vector3(v.x - 0.5f, v.y - 0.5f, v.z);
}

// Tests a single point, the model's anchor, against the open viewport. A character whose anchor
// has just left the view counts as hidden though parts of it may still show, and objects in front
// of it or the far plane play no part.
bool LevelRunner::IsSlotCharacterVisible(int32_t slot)
{
    Ref<Character> c = SlotCharacter(slot);
    if (c == nullptr || !c->IsActive() || !HasModelAnchor(c))
        return false;
    const Z::Vector3 v = m_hCamera->GetCamera()->WorldToViewportPoint(c->GetModelAnchorPosition());
    return v.x > 0.0f && v.z > 0.0f && v.x < 1.0f && v.y > 0.0f && v.y < 1.0f;
}

float LevelRunner::GetSlotStateValue(int32_t slot, int32_t stateHash)
{
    bool loop = false;
    float length = 0.0f;
    if (m_hSlotStatesA == nullptr || slot < 0 || slot >= m_hSlotStatesA->get_Length())
        return 0.0f;
    Ref<SlotStateTable> table = (*m_hSlotStatesA)[slot];
    return table != nullptr && table->Find(stateHash, &loop, &length) ? length : 0.0f;
}

// Gives the point's offset from the view's centre in pixels, y upwards: viewport point (0.75, 0.5)
// in a 1920 by 1080 view gives (480, 0). The offset is cleared first, so it is (0, 0) whenever the
// answer is false.
bool LevelRunner::WorldToScreenOffset(Z::Vector2* offset, Z::Vector3 world)
{
    *offset = Z::Vector2(0.0f, 0.0f);
    Ref<Z::Camera> camera = m_hCamera->GetCamera();
    const Z::Vector3 v = camera->WorldToViewportPoint(world);
    // Written as one negated condition so that a coordinate that is not a number also fails it.
    // Points on the view's edge or beyond the far plane are refused too.
    if (!(v.z > 0.0f && v.y < 1.0f && v.y > 0.0f && v.x < 1.0f && v.x > 0.0f && v.z < camera->get_farClipPlane()))
        return false;
    Ref<ScreenMetrics> screen = Services::GetScreenMetrics();
    *offset = Z::Vector2((v.x - 0.5f) * static_cast<float>(screen->GetViewWidth()), (v.y - 0.5f) * static_cast<float>(screen->GetViewHeight()));
    return true;
}

// The opposite case to WorldToScreenOffset: true when the point is outside the view, or within the
// border strip that a margin cuts off. The marker receives the shifted viewport point, the offset
// a pixel position on or inside the view's edge; both are zero when the answer is false.
bool LevelRunner::GetEdgeMarker(Z::Vector2* offset, Z::Vector2* marker, const Z::Vector2* margin, Z::Vector3 world)
{
    *offset = Z::Vector2(0.0f, 0.0f);
    *marker = Z::Vector2(0.0f, 0.0f);
    const Z::Vector3 v = m_hCamera->GetCamera()->WorldToViewportPoint(world);
    float h = v.x;
    float g = v.y;
    if (margin != nullptr)
    {
        // Pushes the point outwards from the centre, which has the effect of a smaller view. With
        // a margin of 0.9 a point at 0.95 moves to 1.05 and counts as outside, while one at 0.85
        // moves to 0.95 and stays inside.
        h += v.x < 0.5f ? -(1.0f - margin->x) : 1.0f - margin->x;
        g += v.y < 0.5f ? -(1.0f - margin->y) : 1.0f - margin->y;
    }
    if (!(g >= 1.0f || g <= 0.0f || h <= 0.0f || h >= 1.0f))
        return false;
    *marker = Z::Vector2(h, g);
    Ref<ScreenMetrics> screen = Services::GetScreenMetrics();
    // The clamp works on the unshifted point, so the margin decides whether there is a marker but
    // does not move its pixel position. In a view 1920 wide a point at 0.95 gives 0.45 * 1920 =
    // 864, and one far off to the right stops at 0.499 * 1920, about 958.
    const float cx = Z::Mathf::Clamp(v.x, 0.001f, 0.999f);
    const float cy = Z::Mathf::Clamp(v.y, 0.001f, 0.999f);
    *offset = Z::Vector2((cx - 0.5f) * static_cast<float>(screen->GetViewWidth()), (cy - 0.5f) * static_cast<float>(screen->GetViewHeight()));
    return true;
}

// Finds the level's parts by name from the topmost parent of the runner, so the runner may sit
// anywhere in the level. The second anchor is looked for below the timeline object, not below the
// root. The first part missing, in the order of the table, is logged and ends the search, so one
// run reports one missing part.
bool LevelRunner::FindNamedObjects()
{
    m_hRoot = get_transform()->get_root()->get_gameObject();
    auto find = [](Ref<Z::GameObject> under, const char* name) { return SceneUtil::FindChildByName(under, rt::NewString(name), true); };
    m_hTimelineObject = find(m_hRoot, kTimelineName);
    m_hLevelDataObject = find(m_hRoot, kLevelDataName);
    m_hAnchorA = find(m_hRoot, kAnchorAName);
    m_hAnchorB = m_hTimelineObject != nullptr ? find(m_hTimelineObject, kAnchorBName) : nullptr;
    const struct
    {
        Z::GameObject* found;
        std::string what;
    } parts[] = {{m_hTimelineObject.Get(), std::string("child \"") + kTimelineName + "\""},
                 {m_hLevelDataObject.Get(), std::string("child \"") + kLevelDataName + "\""},
                 {m_hAnchorA.Get(), std::string("child \"") + kAnchorAName + "\""},
                 {m_hAnchorB.Get(), std::string("child \"") + kTimelineName + "/" + kAnchorBName + "\""}};
    for (const auto& p : parts)
        if (Ref<Z::GameObject>(p.found) == nullptr)
        {
            // A level without one of its parts cannot run; say so instead
            // of leaving the loader waiting for a runner that never comes.
            Z::Debug::LogError(rt::NewString(("Level \"" + rt::ToUtf8(m_hRoot->get_name().Get()) + "\" cannot be set up: " + p.what +
                                              " is missing").c_str()),
                               this);
            return false;
        }
    return true;
}

// Without a clip, or when the session owns the music, no source is made and ResyncMusic leaves at
// its null test. A layer source exists only alongside a music source, because its time is copied
// from that one.
void LevelRunner::AddMusicSources()
{
    if (m_hMusicClip == nullptr || Services::GetSession(false)->OwnsMusic())
        return;
    m_hMusicSource = m_hRoot->AddComponent<Z::AudioSource>();
    AddSetting(m_hMusicSource.Get(), m_hMusicClip);
    if (m_hLayerClip != nullptr)
    {
        m_hLayerSource = m_hRoot->AddComponent<Z::AudioSource>();
        AddSetting(m_hLayerSource.Get(), m_hLayerClip);
    }
}

// Runs as OnDestroy. The null tests cover a runner whose Setup returned early, before these sets
// were made.
void LevelRunner::Release()
{
    if (m_hTextLabels != nullptr)
        m_hTextLabels->Dispose();
    if (m_hHudRecords != nullptr)
        m_hHudRecords->Release();
    if (m_hTrackEncounters != nullptr)
        m_hTrackEncounters->DestroyRoot();
}

// Runs as the engine's Start message. Both early returns leave before RegisterLevelRunner, so a
// runner the session knows of is one whose set-up is complete. Named objects come first because
// nearly all the later steps search below them, and the tracks and slot curves are ready before
// the timeline compiles.
void LevelRunner::Setup()
{
    BuildPlayerRecords();
    set_useGUILayout(false);
    m_hColorFades = rt::New<PooledList<ColorFade>>(kColorFadeCapacity, &ResetColorFade);
    Z::Physics::set_autoSimulation(false);
    // The services the level plays through, each set up once per process;
    // a missing audio resource is reported by the audio service itself and
    // the level runs without its mixer groups.
    Services::GetAudio()->Init();
    Services::GetRegistry()->Load();
    Services::GetReactions()->EnsureLoaded();
    if (!FindNamedObjects())
        return;

    m_hLevelComponent = m_hLevelDataObject->GetComponent<LevelActor>();
    // The level's kind is the level component's exact class (the other two
    // kinds' classes come with their levels).
    m_b2DLevel = m_hLevelComponent != nullptr && m_hLevelComponent->rt_class == rt::ClassOf<Level2DController>();

    // Every level object under the root, actors and plain scenery objects
    // alike, inactive ones too, set up in search order.
    Ref<rt::Array<Ref<LevelObject>>> actors = m_hRoot->GetComponentsInChildren<LevelObject>(true);
    m_hActors = rt::New<List<Ref<LevelObject>>>(actors->get_Length());
    for (int32_t i = 0; i < actors->get_Length(); ++i)
        m_hActors->Add(actors->data()[i]);
    RunnerLists::CreateDeclaredPools(get_gameObject().Get());
    // The count is read on every turn, so an actor that another actor's OnSetup adds to the list
    // is set up as well.
    for (int32_t i = 0; i < m_hActors->get_Count(); ++i)
        m_hActors->get_Item(i)->OnSetup();

    m_hCamera = rt::New<GameCamera>(Ref<LevelRunner>(this), m_hTimelineObject);
    m_hTextLabels = rt::New<TextLabelSet>();
    m_hHudRecords = rt::New<TimedHudSet>();

    m_hLevelBehaviour = m_hRoot->GetComponentInChildren<LevelBehaviour>(false);
    if (m_hLevelBehaviour != nullptr)
        m_hLevelBehaviour->set_enabled(!Services::GetSession(false)->OwnsMusic());

    const int32_t bpm = GetBpm();
    if (bpm != -1)
        m_fBeatLength = 60.0f / static_cast<float>(bpm);
    AddMusicSources();
    // The level's props, before the timeline compiles (its event
    // triggers find their props among them); the alternate session's
    // runner builds none.
    if (!m_bAltSession)
        CreatePropsFromInstances();
    else if (m_hProps == nullptr)
        m_hProps = rt::New<List<Ref<LevelProp>>>();

    if (m_hTimelineClip != nullptr)
    {
        m_hTimelineClipName = m_hTimelineClip->get_name();
        // Update multiplies the Animator's normalized time by this length, so the clip has to be
        // the one the Animator plays on its base layer; otherwise level time runs too fast or too
        // slow.
        m_fTimelineLength = m_hTimelineClip->get_length();
    }
    m_hTimelineAnimator = m_hTimelineObject->GetComponent<Z::Animator>();
    // Keeps the timeline at rest during set-up and warm-up. IsTimelineRunning asks for an enabled
    // Animator as well as m_bPlaying, so starting the level means switching on both.
    if (m_hTimelineAnimator != nullptr)
        m_hTimelineAnimator->set_enabled(false);
    m_hFxSettings = m_hTimelineObject->GetComponentInChildren<RenderFxSettings>(false);
    m_hBeatLightSettings = m_hTimelineObject->GetComponentInChildren<BeatLightSettings>(false);

    m_hSlotCurvesA = GrowSlotCurves(m_hSlotCurvesA);
    m_hSlotCurvesB = GrowSlotCurves(m_hSlotCurvesB);
    if (m_iTrackMode == 0 && !SetupTracks())
    {
        // A track level cannot run without a track it can ride; say so
        // instead of leaving the loader waiting for a runner.
        Z::Debug::LogError(rt::NewString(("Level \"" + rt::ToUtf8(m_hRoot->get_name().Get()) +
                                          "\" cannot be set up: its track data is missing or unusable")
                                             .c_str()),
                           this);
        return;
    }
    ResetCameraSamples();
    CompileTimeline();
    // Marks the end of the props that belong to the level itself. FindEntryForObject searches
    // below this mark, so props made later must be appended and not inserted before it.
    m_iBaseProps = m_hProps->get_Count();
    BindGlobalTextures();
    ObjectPools::CreatePool<SpawnedEffect>(kSpawnedEffectRecords, nullptr, &ReleaseSpawnedEffect);
    RegisterAudioClips();
    BuildSwitchObjects();
    BuildPadObjects();
    BuildDualTriggerObjects();
    // The level's markers get their copies and trigger boxes before play;
    // set-up runs outside any frame, so the copies lose their marker at once.
    m_hMarkersA = AttachMarkersA(m_hRoot, nullptr, false);
    m_hMarkersB = AttachMarkersB(m_hRoot, nullptr, false);
    m_hMarkersC = AttachMarkersC(m_hRoot, nullptr, false);
    // The spinners of the whole level, switched off ones too: they join
    // the chain whenever they are enabled.
    Ref<rt::Array<Ref<Spinner>>> spinners = m_hRoot->GetComponentsInChildren<Spinner>(true);
    m_hChainItems = rt::New<List<Ref<Spinner>>>(spinners->get_Length());
    for (int32_t i = 0; i < spinners->get_Length(); ++i)
        m_hChainItems->Add(spinners->data()[i]);
    BuildItemChain();
    // The props that can be picked on screen take part in the frame's
    // picking from the start.
    EnsureTimedLists();
    for (int32_t i = 0; i < m_hProps->get_Count(); ++i)
        if (m_hProps->get_Item(i)->IsPointerKind())
            m_hRuntimeProps->Add(m_hProps->get_Item(i));
    // In a track level m_hAltTrack is set by now, if need be to the main track itself, so the
    // rider has a track to run on.
    if (m_bRiderCamera && m_hTrackRider == nullptr)
        m_hTrackRider = TrackRider::Make(m_hAnchorA, m_hAltTrack);
    BuildTrackEncounters();
    Services::GetSession(false)->RegisterLevelRunner(this);
}

// Makes the set even when the level has no entries, and fills it under the first anchor. Preload
// comes before Seek, which brings the encounters to the state that belongs to the current level
// time, not necessarily the level's beginning.
void LevelRunner::BuildTrackEncounters()
{
    m_hTrackEncounters = rt::New<TrackEncounterSet>();
    if (m_hTrackEncounterEntries == nullptr)
        return;
    // The encounters hang under the first anchor's object, so they move
    // with the level's content.
    Ref<Z::Transform> anchor = GetAnchorTransform(false);
    Ref<Z::GameObject> parent = anchor != nullptr ? anchor->get_gameObject() : get_gameObject();
    for (int32_t i = 0; i < m_hTrackEncounterEntries->get_Count(); ++i)
        if (m_hTrackEncounterEntries->get_Item(i) != nullptr)
            m_hTrackEncounters->Add(this, m_hTrackEncounterEntries->get_Item(i), parent);
    m_hTrackEncounters->Preload();
    m_hTrackEncounters->Seek(m_fLevelTime);
}

// A level without spinners keeps m_hItemChain null, and Update then skips turning them.
void LevelRunner::BuildItemChain()
{
    if (m_hChainItems == nullptr || m_hChainItems->get_Count() == 0)
        return;
    m_hItemChain = rt::New<SpinnerList>();
    for (int32_t i = 0; i < m_hChainItems->get_Count(); ++i)
        m_hChainItems->get_Item(i)->SetList(m_hItemChain);
}

// Moves the camera's rider and copies its pose into the shared sample. Outside track levels the
// distance is not set here, but the rider still ticks and is still copied.
void LevelRunner::StepRider(float dt, float t)
{
    if (!m_bRiderCamera || m_hTrackRider == nullptr)
        return;
    if (m_iTrackMode == 0)
    {
        // The main player's snapshot pushes the rider along as it does the player.
        const float scale = m_hTrack != nullptr ? m_hTrack->GetTimeScale() : 0.0f;
        // The same conversion as for the player: an offset of 6 at time scale 2 pushes the rider
        // by 3. Without a track, or with scale 0, there is no push rather than a division by zero.
        const float push = m_hPlayerSnapshot != nullptr && scale != 0.0f ? m_hPlayerSnapshot->secondaryOffset.z / scale : 0.0f;
        m_hTrackRider->SetDistance(false, m_hRiderDistanceCurve->Evaluate(t) + push);
    }
    m_hTrackRider->Tick(dt, t);
    // The sample object stays the same and is overwritten, so a holder of the reference sees the
    // new pose. The rider reports a down vector, which is negated to fill up.
    CameraTargetSample* sample = m_hRiderSample.Get();
    sample->position = m_hTrackRider->GetPosition();
    sample->forward = m_hTrackRider->GetForward();
    sample->up = -m_hTrackRider->GetDown();
    sample->right = m_hTrackRider->GetRight();
}

// A texture assigned in the level wins, and the resource is loaded only for an empty field. Global
// shader textures outlive a level, so each is set on every set-up; otherwise one from the level
// before could remain in use. The fields, resource names and property names are matched by
// position and must keep the same order.
void LevelRunner::BindGlobalTextures()
{
    Ref<Z::Texture>* fields[kGlobalTextures] = {&m_hGlobalTextureA, &m_hGlobalTextureB, &m_hGlobalTextureC, &m_hGlobalTextureD};
    for (int32_t i = 0; i < kGlobalTextures; ++i)
    {
        if (*fields[i] == nullptr)
            *fields[i] = Z::Resources::Load<Z::Texture>(rt::NewString(kGlobalTextureResources[i]));
        Z::Shader::SetGlobalTexture(rt::NewString(kGlobalTextureProperties[i]), *fields[i]);
    }
}

Ref<System::String> LevelRunner::GetTrackPath(const char* suffix)
{
    return rt::NewString((std::string(kTrackPathPrefix) + kTrackPathSeparator + rt::ToUtf8(m_hResourceName.Get()) + suffix).c_str());
}

// Fills the main track from authored data or from the resource path and fails when it cannot be
// ridden. A missing alternate track is no failure, so after true both track fields are set.
bool LevelRunner::SetupTracks()
{
    // Authored track data is used when it holds a ground and entries;
    // otherwise the track is read from the game's resources by path.
    auto holdsData = [](TrackSnapshot* data) { return Ref<TrackSnapshot>(data) != nullptr && data->IsValid(); };
    const bool mainData = holdsData(m_hTrackData.Get());
    m_hTrack = rt::New<LevelTrack>();
    if (mainData)
        m_hTrack->FillFromData(m_hTrackData);
    else
        m_hTrack->LoadFromPath(GetTrackPath(kMainTrackSuffix));
    // A file of another version loads as an empty track and answers true,
    // so the track itself says whether it can be ridden.
    if (!m_hTrack->IsUsable())
        return false;
    // The alternate track is read by path only if the main track was too. With authored main data
    // and no authored alternate it stays empty, so tracks from the two sources are not mixed.
    m_hAltTrack = rt::New<LevelTrack>();
    if (holdsData(m_hAltTrackData.Get()))
        m_hAltTrack->FillFromData(m_hAltTrackData);
    else if (!mainData)
        m_hAltTrack->LoadFromPath(GetTrackPath(kAltTrackSuffix));
    // From here both fields may name the same object, and a change made through one then shows
    // through the other.
    if (!m_hAltTrack->IsUsable())
        m_hAltTrack = m_hTrack;
    m_hTrackLibrary = m_hLevelDataObject->GetComponent<TrackLibrary>();
    if (m_hTrackLibrary != nullptr)
    {
        m_hTrackLibrary->BuildTracks(rt::NewString((std::string(kTrackPathPrefix) + kTrackPathSeparator + rt::ToUtf8(m_hResourceName.Get())).c_str()));
        m_hTrackLibrary->StripRenderers();
    }
    return true;
}
}  // namespace Game

// Describes the class to the runtime. Fields with the default flags are the level's authored data,
// and those marked kFieldNotSerialized are state rebuilt in play. The quoted names are what the
// runtime knows the members by: Setup answers to Start and Release to OnDestroy, so renaming a C++
// method must leave its quoted name alone.
void Game::LevelRunner::rt_Describe(rt::ClassBuilder<LevelRunner>& b)
{
    b.Ctor<&LevelRunner::Ctor>()
        .Field("m_hResourceName", &LevelRunner::m_hResourceName)
        .Field("m_iTrackMode", &LevelRunner::m_iTrackMode)
        .Field("m_iTimelineFrames", &LevelRunner::m_iTimelineFrames)
        .Field("m_iPlayerMask", &LevelRunner::m_iPlayerMask)
        .Field("m_iStartFrame", &LevelRunner::m_iStartFrame)
        .Field("m_iAltStartFrame", &LevelRunner::m_iAltStartFrame)
        .Field("m_hMusicClip", &LevelRunner::m_hMusicClip)
        .Field("m_hLayerClip", &LevelRunner::m_hLayerClip)
        .Field("m_iBpm", &LevelRunner::m_iBpm)
        .Field("m_iBeatOffsetFrames", &LevelRunner::m_iBeatOffsetFrames)
        .Field("m_iRespawnSoundId", &LevelRunner::m_iRespawnSoundId)
        .Field("m_iFinalRespawnSoundId", &LevelRunner::m_iFinalRespawnSoundId)
        .Field("m_iCrashSoundId", &LevelRunner::m_iCrashSoundId)
        .Field("m_iFinalCrashSoundId", &LevelRunner::m_iFinalCrashSoundId)
        .Field("m_hSlotCurvesA", &LevelRunner::m_hSlotCurvesA)
        .Field("m_hSlotCurvesB", &LevelRunner::m_hSlotCurvesB)
        .Field("m_bAltSession", &LevelRunner::m_bAltSession, rt::kFieldPrivate)
        .Field("m_b2DLevel", &LevelRunner::m_b2DLevel, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_bLevelKindB", &LevelRunner::m_bLevelKindB, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_bLevelKindC", &LevelRunner::m_bLevelKindC, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hTimelineClip", &LevelRunner::m_hTimelineClip)
        .Field("m_hTimelineEvents", &LevelRunner::m_hTimelineEvents)
        .Field("m_hTrackData", &LevelRunner::m_hTrackData)
        .Field("m_hAltTrackData", &LevelRunner::m_hAltTrackData)
        .Field("m_hGlobalTextureA", &LevelRunner::m_hGlobalTextureA)
        .Field("m_hGlobalTextureB", &LevelRunner::m_hGlobalTextureB)
        .Field("m_hGlobalTextureC", &LevelRunner::m_hGlobalTextureC)
        .Field("m_hGlobalTextureD", &LevelRunner::m_hGlobalTextureD)
        .Field("m_fLevelTime", &LevelRunner::m_fLevelTime, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hTimelineAnimator", &LevelRunner::m_hTimelineAnimator, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hTimelineClipName", &LevelRunner::m_hTimelineClipName, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_fTimelineLength", &LevelRunner::m_fTimelineLength, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hLevelComponent", &LevelRunner::m_hLevelComponent, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hActors", &LevelRunner::m_hActors, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_fBeatLength", &LevelRunner::m_fBeatLength, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_iBeatIndex", &LevelRunner::m_iBeatIndex, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hMusicSource", &LevelRunner::m_hMusicSource, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hLayerSource", &LevelRunner::m_hLayerSource, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hLevelBehaviour", &LevelRunner::m_hLevelBehaviour, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hRoot", &LevelRunner::m_hRoot, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hTimelineObject", &LevelRunner::m_hTimelineObject, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hLevelDataObject", &LevelRunner::m_hLevelDataObject, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hAnchorA", &LevelRunner::m_hAnchorA, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hAnchorB", &LevelRunner::m_hAnchorB, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hTrack", &LevelRunner::m_hTrack, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hAltTrack", &LevelRunner::m_hAltTrack, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hTrackLibrary", &LevelRunner::m_hTrackLibrary, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hSegmentTable", &LevelRunner::m_hSegmentTable, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_fResumeTime", &LevelRunner::m_fResumeTime, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_fBeatPulse", &LevelRunner::m_fBeatPulse, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_bPlaying", &LevelRunner::m_bPlaying, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_bSeekSettled", &LevelRunner::m_bSeekSettled, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_fMusicDelay", &LevelRunner::m_fMusicDelay, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_bMixChanging", &LevelRunner::m_bMixChanging, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_b2DCues", &LevelRunner::m_b2DCues, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hCues", &LevelRunner::m_hCues, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hCueIndex", &LevelRunner::m_hCueIndex, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hTriggers", &LevelRunner::m_hTriggers, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hTriggerIndex", &LevelRunner::m_hTriggerIndex, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hElements", &LevelRunner::m_hElements, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hEarlyStarts", &LevelRunner::m_hEarlyStarts, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hLateStarts", &LevelRunner::m_hLateStarts, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hIndexedElements", &LevelRunner::m_hIndexedElements, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hCheckpoints", &LevelRunner::m_hCheckpoints, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hTimedSections", &LevelRunner::m_hTimedSections, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hSectionMarks", &LevelRunner::m_hSectionMarks, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_iRunState", &LevelRunner::m_iRunState, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_iStartMode", &LevelRunner::m_iStartMode, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hWarmUp", &LevelRunner::m_hWarmUp, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hIntroObject", &LevelRunner::m_hIntroObject, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hRailSegments", &LevelRunner::m_hRailSegments, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hCamera", &LevelRunner::m_hCamera, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hTextLabels", &LevelRunner::m_hTextLabels, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hHudRecords", &LevelRunner::m_hHudRecords, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hTrackEncounterEntries", &LevelRunner::m_hTrackEncounterEntries)
        .Field("m_hTrackEncounters", &LevelRunner::m_hTrackEncounters, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hMarkersA", &LevelRunner::m_hMarkersA, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hMarkersB", &LevelRunner::m_hMarkersB, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hMarkersC", &LevelRunner::m_hMarkersC, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hHudItems", &LevelRunner::m_hHudItems, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hHudItemIndex", &LevelRunner::m_hHudItemIndex, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hFxSettings", &LevelRunner::m_hFxSettings, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hBeatLightSettings", &LevelRunner::m_hBeatLightSettings, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hLightCycles", &LevelRunner::m_hLightCycles, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hTintBlock", &LevelRunner::m_hTintBlock, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_cAmbient", &LevelRunner::m_cAmbient, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hTintedParticles", &LevelRunner::m_hTintedParticles, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hClipSamplers", &LevelRunner::m_hClipSamplers, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hColorFades", &LevelRunner::m_hColorFades, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hLevelClips", &LevelRunner::m_hLevelClips, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hCameraSamples", &LevelRunner::m_hCameraSamples, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hEffects", &LevelRunner::m_hEffects, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hMeshSequences", &LevelRunner::m_hMeshSequences, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hAudioRamps", &LevelRunner::m_hAudioRamps, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hPooledItems", &LevelRunner::m_hPooledItems, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hModelWeightRequests", &LevelRunner::m_hModelWeightRequests, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hRuntimeProps", &LevelRunner::m_hRuntimeProps, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hSwitchObjects", &LevelRunner::m_hSwitchObjects, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_fSwitchTime", &LevelRunner::m_fSwitchTime, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_fSwitchPosition", &LevelRunner::m_fSwitchPosition, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_fPadTime", &LevelRunner::m_fPadTime, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hPadObjects", &LevelRunner::m_hPadObjects, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hDualTriggerObjects", &LevelRunner::m_hDualTriggerObjects, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hSwitches", &LevelRunner::m_hSwitches, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_fBoostTime", &LevelRunner::m_fBoostTime, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_bBoostActive", &LevelRunner::m_bBoostActive, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_bBoostEventPending", &LevelRunner::m_bBoostEventPending, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_aSoundIds", &LevelRunner::m_aSoundIds, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hSwitchSource", &LevelRunner::m_hSwitchSource)
        .Field("m_hPadSource", &LevelRunner::m_hPadSource)
        .Field("m_hDualTriggerSource", &LevelRunner::m_hDualTriggerSource)
        .Field("m_hAnchorComponents", &LevelRunner::m_hAnchorComponents, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hPendingRestore", &LevelRunner::m_hPendingRestore, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hChainItems", &LevelRunner::m_hChainItems, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hItemChain", &LevelRunner::m_hItemChain, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .StaticField("s_hPickCandidates", &LevelRunner::s_hPickCandidates, rt::kFieldPrivate)
        .Field("m_hRuntimeObjects", &LevelRunner::m_hRuntimeObjects, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hPooledObjects", &LevelRunner::m_hPooledObjects, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hRuntimeNodes", &LevelRunner::m_hRuntimeNodes, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hDisposables", &LevelRunner::m_hDisposables, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hPickupInstances", &LevelRunner::m_hPickupInstances)
        .Field("m_hProps", &LevelRunner::m_hProps, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_iBaseProps", &LevelRunner::m_iBaseProps, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hMirrorSections", &LevelRunner::m_hMirrorSections)
        .Field("m_hRowProps", &LevelRunner::m_hRowProps, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hCameraReaction", &LevelRunner::m_hCameraReaction, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hPlayerReaction", &LevelRunner::m_hPlayerReaction, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_iOpeningIndex", &LevelRunner::m_iOpeningIndex)
        .Field("m_hOpeningName", &LevelRunner::m_hOpeningName)
        .Field("m_hOpeningTexture", &LevelRunner::m_hOpeningTexture)
        .Field("m_fOpeningLength", &LevelRunner::m_fOpeningLength)
        .Field("m_iClosingIndex", &LevelRunner::m_iClosingIndex)
        .Field("m_hClosingName", &LevelRunner::m_hClosingName)
        .Field("m_hClosingTexture", &LevelRunner::m_hClosingTexture)
        .Field("m_fClosingLength", &LevelRunner::m_fClosingLength)
        .Field("m_bNoOpening", &LevelRunner::m_bNoOpening)
        .Field("m_bNoClosing", &LevelRunner::m_bNoClosing)
        .Field("m_iStopFrame", &LevelRunner::m_iStopFrame)
        .Field("m_iLevelId", &LevelRunner::m_iLevelId)
        .Field("m_hPlayers", &LevelRunner::m_hPlayers)
        .Field("m_hTimelineLayers", &LevelRunner::m_hTimelineLayers)
        .Field("m_hRiderDistanceCurve", &LevelRunner::m_hRiderDistanceCurve)
        .Field("m_hSlotAnimations", &LevelRunner::m_hSlotAnimations)
        .Field("m_hSlotVisibility", &LevelRunner::m_hSlotVisibility)
        .Field("m_hSlotStatesA", &LevelRunner::m_hSlotStatesA)
        .Field("m_hSlotStatesB", &LevelRunner::m_hSlotStatesB)
        .Field("m_hAnimatorClipTables", &LevelRunner::m_hAnimatorClipTables)
        .Field("m_hSlotAttachments", &LevelRunner::m_hSlotAttachments, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hPlayerRecords", &LevelRunner::m_hPlayerRecords, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_bPaused", &LevelRunner::m_bPaused, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_bResumed", &LevelRunner::m_bResumed, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_bUseIntro", &LevelRunner::m_bUseIntro, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_bWarmUpFactoryObjects", &LevelRunner::m_bWarmUpFactoryObjects, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_fSeekTime", &LevelRunner::m_fSeekTime, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hSpeedOverrides", &LevelRunner::m_hSpeedOverrides, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hTrackSections", &LevelRunner::m_hTrackSections)
        .Field("m_hTriggerZones", &LevelRunner::m_hTriggerZones)
        .Field("m_iActiveSection", &LevelRunner::m_iActiveSection, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_fSectionAngle", &LevelRunner::m_fSectionAngle, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_vSectionOffset", &LevelRunner::m_vSectionOffset, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_vSectionForward", &LevelRunner::m_vSectionForward, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_bCharacterEffects", &LevelRunner::m_bCharacterEffects, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hCameraKeyIndices", &LevelRunner::m_hCameraKeyIndices)
        .Field("m_hCameraTimeCurve", &LevelRunner::m_hCameraTimeCurve)
        .Field("m_hRiderSample", &LevelRunner::m_hRiderSample, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_bRiderCamera", &LevelRunner::m_bRiderCamera)
        .Field("m_hTrackRider", &LevelRunner::m_hTrackRider, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hCameraState", &LevelRunner::m_hCameraState, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_bSnapshotsTaken", &LevelRunner::m_bSnapshotsTaken, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hBakedSnapshots", &LevelRunner::m_hBakedSnapshots, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hSnapshots", &LevelRunner::m_hSnapshots, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hSnapshotIndex", &LevelRunner::m_hSnapshotIndex, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hCameraSnapshot", &LevelRunner::m_hCameraSnapshot, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hPlayerSnapshot", &LevelRunner::m_hPlayerSnapshot, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_fEffectSum", &LevelRunner::m_fEffectSum, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_fEffectProduct", &LevelRunner::m_fEffectProduct, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hSpareTrackObjects", &LevelRunner::m_hSpareTrackObjects)
        .Field("m_hTrackObjectA", &LevelRunner::m_hTrackObjectA, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hTrackObjectB", &LevelRunner::m_hTrackObjectB, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_bSequenceActive", &LevelRunner::m_bSequenceActive, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_fSequenceProgress", &LevelRunner::m_fSequenceProgress, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_bUsePresetA", &LevelRunner::m_bUsePresetA)
        .Field("m_iPresetAIndex", &LevelRunner::m_iPresetAIndex)
        .Field("m_sPresetAName", &LevelRunner::m_sPresetAName)
        .Field("m_bUsePresetB", &LevelRunner::m_bUsePresetB)
        .Field("m_iPresetBIndex", &LevelRunner::m_iPresetBIndex)
        .Field("m_sPresetBName", &LevelRunner::m_sPresetBName)
        .Field("m_hPresetA", &LevelRunner::m_hPresetA, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hPresetB", &LevelRunner::m_hPresetB, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Method<&LevelRunner::Setup>("Start")
        .Method<&LevelRunner::Update>("Update")
        .Method<&LevelRunner::LateUpdate>("LateUpdate")
        .Method<&LevelRunner::Release>("OnDestroy")
        .Method<&LevelRunner::GetBpm>("GetBpm")
        .Method<&LevelRunner::UsesAlternateSession>("UsesAlternateSession")
        .Method<&LevelRunner::GetContentRoot>("GetContentRoot")
        .Method<&LevelRunner::IsAlternateSession>("IsAlternateSession");
}

// A field added to ColorFade has to be listed here and also cleared in ResetColorFade, or the next
// fade to use the pooled record would start with an old value.
void Game::ColorFade::rt_Describe(rt::ClassBuilder<ColorFade>& b)
{
    b.Field("tintBlock", &ColorFade::tintBlock)
        .Field("curve", &ColorFade::curve)
        .Field("targetSlot", &ColorFade::targetSlot)
        .Field("elapsed", &ColorFade::elapsed)
        .Field("duration", &ColorFade::duration)
        .Field("isTint", &ColorFade::isTint)
        .Field("done", &ColorFade::done);
}

ZERUZ_REGISTER(Game::ColorFade)
ZERUZ_REGISTER(Game::LevelBehaviour)
ZERUZ_REGISTER(Game::LevelRunner)
ZERUZ_REGISTER(Game::WarmUpEntry)
ZERUZ_REGISTER(Game::RailSegment)
ZERUZ_REGISTER(Game::SectionMark)
