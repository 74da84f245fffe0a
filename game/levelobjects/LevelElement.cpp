/*
 * Runs one timed action of a level: a setup method stores the values and the mode, the mode picks
 * the early or late pass, and Step decides when Act may run the action. A start comes from a level
 * time, from Fire for a linked element, or from completions of an attached cue. m_bFired and
 * m_fActivationTime hold that state between steps, and PublishStart passes changes on to the
 * runner. After a jump in time, SeekTo works out which actions count as done, and Apply then runs
 * those still due.
 */
#include "game/levelobjects/LevelElement.h"

#include "game/flow/LevelRunner.h"
#include <cmath>

#include "game/camera/GameCamera.h"
#include "game/character/Character.h"
#include "game/character/CharacterParts.h"
#include "game/flow/FrameTime.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/SoundChannelManager.h"
#include "game/input/GameInput.h"
#include "game/levelobjects/LevelEventParams.h"
#include "game/services/ObjectFactory.h"
#include "game/services/GameAudioManager.h"
#include "game/services/GameTunables.h"
#include "game/services/ReactionMixer.h"
#include "game/services/ReactionTable.h"
#include "game/services/LevelCue.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/SmallRecords.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "scripting-api/ZeruzEngine.ParticleSystemModule/ParticleSystemModule.h"

namespace Game
{
namespace Z = ZeruzEngine;

// A linked element has no start until Fire gives it one, yet keeps its authored time in m_fTime
// for Convert and for m_bFireAtStoredTime. Fields not set here, m_bFired and m_iGateCount among
// them, stay as the allocation left them.
void LevelElement::Ctor(Ref<LevelRunner> runner, bool linked, float time)
{
    m_hRunner = runner;
    m_bLinked = linked;
    m_fTime = time;
    m_fActivationTime = linked ? kNever : time;
    // While this is negative, PublishStart does nothing, so the setup methods can run before the
    // runner lists the element.
    m_iStartIndex = -1;
    m_iMode = kNoMode;
    m_iSlot = -1;
    m_iTargetIndex = -1;
    m_iSubIndex = -1;
    m_iStateHash = -1;
    m_iSessionIdA = -1;
    m_iSessionIdB = -1;
    m_iScreenCueIndex = -1;
    m_hScreenCueName = rt::NewString("");
    m_iSpawnListId = -1;
}

// stateLength is the divisor in StateTime. With a length of 0 the result is infinite or NaN, fails
// the test there, and an ungated state is not played.
void LevelElement::SetUpAnimatorState(Ref<Z::Animator> animator, int32_t stateHash, int32_t layer, bool loop, float stateLength, float crossFade)
{
    SetMode(24);
    m_hAnimator = animator;
    m_iStateHash = stateHash;
    m_iLayer = layer;
    m_bLoop = loop;
    m_fStateLength = stateLength;
    m_fCrossFade = crossFade;
}

// kind becomes the mode and later selects the animator: 19 takes the one of the player's model, 20
// the one of the rig. The animator is looked up when the element fires, so the player need not
// exist yet.
void LevelElement::SetUpPlayerAnimatorState(int32_t kind, int32_t slot, int32_t stateHash, bool loop, float stateLength, float crossFade)
{
    SetMode(kind);
    m_iTargetIndex = slot;
    m_iStateHash = stateHash;
    m_iLayer = 0;
    m_bLoop = loop;
    m_fStateLength = stateLength;
    m_fCrossFade = crossFade;
}

// params must not be null, as its length is read here. An authored length wins over the sound's
// own: 90 frames give 1.5 seconds, and 0 frames fall back to the length the channel manager
// reports.
void LevelElement::SetUpSound(int32_t soundId, int32_t targetIndex, int32_t subIndex, Ref<Z::Transform> anchor, Ref<SoundCueParams> params)
{
    SetMode(21);
    m_iSoundId = soundId;
    m_iTargetIndex = targetIndex;
    m_iSubIndex = subIndex;
    m_hSoundAnchor = anchor;
    m_hSoundParams = params;
    Ref<SoundChannelManager> channels = Services::GetObjectFactory()->GetSoundChannels();
    // Without a channel manager the length is 0. If no length was authored either, the window is
    // empty and PlaySound starts nothing.
    m_fSoundLength = channels != nullptr ? channels->GetSoundLength(soundId) : 0.0f;
    m_fDuration = params->m_iLengthFrames != 0 ? FrameTime::ToSeconds(params->m_iLengthFrames) : m_fSoundLength;
}

// The particle systems are collected once, inactive children included, because the object may
// still be switched off at this point. Systems added below it later are not played by this
// element.
void LevelElement::SetUpActivation(Ref<Z::GameObject> object, bool activate)
{
    SetMode(23);
    m_hActivationObject = object;
    m_bActivate = activate;
    m_aParticles = object->GetComponentsInChildren<Z::ParticleSystem>(true);
}

void LevelElement::SetMode(int32_t mode)
{
    m_iMode = mode;
    // The unsigned cast turns two comparisons into one: modes 19 to 34 belong to the late pass.
    // Mode 34 gives 15 and passes, 35 gives 16 and fails, and 18 wraps round to a huge value and
    // fails too. A mode moved across these bounds changes the pass it runs in.
    m_bLatePass = static_cast<uint32_t>(mode - 19) < 16u;
    PublishStart();
}

// Start times set after construction go through here, so that the runner hears of each change.
void LevelElement::SetActivationTime(float time)
{
    m_fActivationTime = time;
    PublishStart();
}

// Needs both a runner and a start index. An element without them changes its state silently.
void LevelElement::PublishStart()
{
    if (m_iStartIndex >= 0 && m_hRunner.Get() != nullptr)
        m_hRunner->SetElementStart(this);
}

// Linked elements ignore cues, since Fire releases them. The count starts at 0, so completions the
// cue already has count as new, and the element can fire on its next step once its time has come.
void LevelElement::AttachToCue(Ref<LevelCue> cue)
{
    if (m_bLinked)
        return;
    m_iGateCount = 0;
    m_hCue = cue;
    PublishStart();
}

bool LevelElement::IsSpent()
{
    // A manual element waits for its next release; a timed one that has
    // fired, for a seek, unless a cue's next completion may fire it again.
    return m_bLinked ? !m_bFired : m_bFired && m_hCue == nullptr;
}

bool LevelElement::HasNewCompletion()
{
    // Tests for a different count and not a higher one, so a cue whose count went back also reads
    // as changed. Step then checks for a count of 0 before it fires.
    return m_hCue != nullptr && m_iGateCount != m_hCue->GetCount();
}

// Turns a linked element into a timed one, at the given time or at its stored one. It does nothing
// on an element that is already timed, so a second call cannot move the start.
void LevelElement::Convert(bool useGivenTime, float time)
{
    if (!m_bLinked)
        return;
    m_bLinked = false;
    m_bConverted = true;
    if (useGivenTime)
        m_fTime = time;
    // m_bLinked is cleared before this publishes, so the runner receives an element that is
    // already timed.
    SetActivationTime(m_fTime);
}

// For a converted element the release has the reverse effect: the start moves to kNever, so a
// start still pending no longer comes. SeekState puts the stored time back.
void LevelElement::Fire(float time)
{
    if (m_bConverted)
    {
        SetActivationTime(kNever);
        return;
    }
    // Set before the start is published, so that a linked element no longer counts as spent when
    // the runner receives it.
    m_bFired = true;
    // With the stored time, elapsed counts from m_fTime and not from the release. Released at 5.0
    // with 4.5 stored, the action starts half a second in.
    SetActivationTime(m_bFireAtStoredTime ? m_fTime : time);
}

// Called for both passes; the one that does not match the mode returns at once. The checks run
// from cheap to specific: release or fired flag, start time, then the cue.
void LevelElement::Step(bool latePass, float t, bool snap)
{
    if (latePass != m_bLatePass)
        return;
    if (m_bLinked)
    {
        // A release alone is not enough: a stored time that lies ahead still has to be reached.
        if (!m_bFired || t < m_fActivationTime)
            return;
    }
    else
    {
        // A timed element that has fired stays quiet unless its cue has completed again, which
        // arms it once more.
        if (m_bFired)
        {
            if (!HasNewCompletion())
                return;
            m_bFired = false;
        }
        if (t < m_fActivationTime)
            return;
        if (m_hCue != nullptr)
        {
            // Complete once the action has been done at least once.
            if (m_hCue->GetCount() == 0)
                return;
            // Only the latest count is kept, so completions between two steps merge: a cue going
            // from 1 to 3 gives one firing, not two.
            m_iGateCount = m_hCue->GetCount();
        }
        // Set before Act, whatever Act then does. An action that finds no player or animator is
        // therefore not tried again on the next step.
        m_bFired = true;
    }
    ++m_iFireCount;
    // Steps rarely land exactly on the start, so the action is told how late it is. With a start
    // at 2.0 and a step at 2.05 it gets 0.05 and can join partway.
    Act(t - m_fActivationTime, snap);
    // Puts a linked element back to waiting, so each firing needs its own call to Fire.
    if (m_bLinked)
        m_bFired = false;
    // The start is published again once nothing more is due. A timed element with a cue is not
    // spent, as a later completion may fire it.
    if (IsSpent())
        PublishStart();
}

// ActOnPlayer has the first chance, and a true result ends the dispatch. A mode known to neither
// does nothing, though Step has already counted it as fired.
void LevelElement::Act(float elapsed, bool snap)
{
    if (ActOnPlayer(elapsed))
        return;
    switch (m_iMode)
    {
    case 2:
    case 4:
        StartRamp(elapsed);
        break;
    case 7:
        MovePlayerLateral(elapsed);
        break;
    case kOverlay:
        ShowAimPrompt(elapsed);
        break;
    case kCameraOffset:
        ShowRingPrompt(elapsed);
        break;
    case kPrompt:
        ShowActionPrompt(elapsed);
        break;
    case 14:
        if (m_hInts != nullptr)
            Services::GetAudio()->SetSoundSequence(m_hInts);
        break;
    case 18:
        // The runner gets the start on the level clock in place of elapsed, so a late step does
        // not shift the ramp.
        if (m_hRunner != nullptr)
            m_hRunner->PlayAudioRamp(m_iValueA, m_iValueB, m_fActivationTime, m_fDuration);
        break;
    case 11:
        RunSessionCue(elapsed);
        break;
    case 21:
        PlaySound(elapsed);
        break;
    case 23:
        ApplyActivation();
        break;
    case 19:
    case 20:
        PlayPlayerAnimatorState(elapsed, snap);
        break;
    case 24:
        PlayAnimatorState(elapsed);
        break;
    case 27:
        ShakeCamera(elapsed);
        break;
    case 29:
        ShowScreenCue(elapsed);
        break;
    case 25:
    case 26:
        SpawnPrefab();
        break;
    case 28:
        PlayReaction(elapsed);
        break;
    case kEffect:
        // A spawn definition's effect, started as late as the element is.
        if (m_hRunner != nullptr && elapsed < m_fDuration)
            m_hRunner->SpawnEffect(m_iValueA, m_iValueB != 0, elapsed);
        break;
    case 30:
        if (m_hRunner != nullptr)
            Services::GetSession(false)->Signal();
        break;
    case 31:
        HitPlayer();
        break;
    case 15:
        RunTimedCue(elapsed);
        break;
    case 33:
        ShowMeshSequence(elapsed);
        break;
    case 32:
        ShowScreenEffect(elapsed);
        break;
    case 3:
        // The runner keeps the weight on the curve from the start on.
        if (m_hRunner != nullptr && m_hCurve != nullptr)
            m_hRunner->PlayModelWeight(m_iSlot, m_iSubIndex, m_hCurve, m_fActivationTime, m_fActivationTime + m_fDuration);
        break;
    default:
        break;
    }
}

// With a window of 0.5 seconds and a step 0.1 late, the shift is given 0.4 seconds and still ends
// on time.
void LevelElement::MovePlayerLateral(float elapsed)
{
    // A kind set without its runner (no level) has no player to move.
    if (m_hRunner == nullptr)
        return;
    Ref<Character> player = m_hRunner->GetSession()->GetPlayer();
    if (player == nullptr)
        return;
    // Within the window the move eases over what is left of it; a later
    // first frame puts the player there at once.
    if (elapsed < m_fDuration)
        player->StartLateralShift(nullptr, m_fValue, m_fDuration - elapsed);
    else
        player->SetTargetLateralOffset(m_fValue, true);
}

void LevelElement::ShowAimPrompt(float elapsed)
{
    // The input service's aim window takes the overlay's values in the
    // order the event gave them: the four states and two flags, the time
    // left, the scale, then the seven pairs.
    if (m_hRunner == nullptr || m_hOverlay == nullptr || !(elapsed < m_fDuration) || m_hRunner->GetSession()->GetPlayer() == nullptr)
        return;
    // A borrowed pointer, valid as long as m_hOverlay keeps the object.
    ElementOverlay* o = m_hOverlay.Get();
    Services::GetInput()->ConfigureAim(o->m_iStateA, o->m_iStateB, o->m_iStateC, o->m_iStateD, o->m_bFlagA, o->m_bFlagB, m_fDuration - elapsed,
                                       o->m_fValueB, o->m_fValueC, o->m_fValueD, o->m_vSize.x, o->m_vSize.y, o->m_vPointA.x, o->m_vPointA.y,
                                       o->m_vPointB, o->m_vScreenA, o->m_vScreenB, o->m_vScreenC);
    // The camera is optional: without one, the aim window is still set up and only m_fValueA goes
    // unused.
    if (Ref<GameCamera> camera = m_hRunner->GetGameCamera(); camera != nullptr)
        camera->SetPromptValue(o->m_fValueA);
}

// Both the full length and the remainder are passed. One second in total, stepped 0.25 late, gives
// 1.0 and 0.75. After the window no ring is shown.
void LevelElement::ShowRingPrompt(float elapsed)
{
    // The ring shows at the event's point over the whole window, its lead
    // included.
    if (elapsed < m_fDuration)
        Services::GetInput()->ShowRing(m_fDuration, m_fDuration - elapsed, m_vPoint.x, m_vPoint.y, m_fValue);
}

void LevelElement::PlaySound(float elapsed)
{
    // A gated sound starts from its beginning whenever its action completes.
    if (m_hCue != nullptr)
        elapsed = 0.0f;
    // Written as a negated comparison so that a NaN elapsed also stops here.
    if (m_hSoundParams == nullptr || !(elapsed < m_fDuration))
        return;
    // The anchor applies only without a target index. With one, a sub-index selects an attachment
    // of that model, and -1 the player's body. Both lookups need the runner, and the body lookup
    // needs a player at that index.
    Ref<Z::Transform> follow = m_hSoundAnchor;
    if (m_iTargetIndex != -1)
        follow = m_iSubIndex != -1 ? m_hRunner->GetModelAttachment(m_iTargetIndex, m_iSubIndex)
                                   : m_hRunner->GetSession()->GetPlayerByIndex(m_iTargetIndex)->GetBodyTransform();
    SoundCueParams* p = m_hSoundParams.Get();
    // The authored volume applies only to a sound with nothing to follow. One that follows a
    // transform is passed full volume.
    const float volume = follow != nullptr ? 1.0f : p->m_fVolume;
    const float pitch = p->m_bRandomPitch ? Z::Random::Range(p->m_fPitchMin, p->m_fPitchMax) : p->m_fPitch;
    // elapsed goes in as the start position, so a sound entered late or after a seek joins
    // partway. A maximum distance of 0 also switches off the flag passed after the transform.
    Services::GetObjectFactory()->GetSoundChannels()->PlaySoundEx(
        m_iSoundId, false, follow, p->m_iMaxDistance != 0, elapsed, volume, pitch, FrameTime::ToSeconds(p->m_iFadeInFrames),
        FrameTime::ToSeconds(p->m_iFadeOutFrames), FrameTime::ToSeconds(p->m_iLengthFrames), p->m_vOffset, static_cast<float>(p->m_iMaxDistance));
}

// An object already in the wanted state is left alone, so applying the same switch again after a
// seek does not restart its particles. The test reads the object's own flag, not that of its
// parents.
void LevelElement::ApplyActivation()
{
    if (m_hActivationObject == nullptr || m_hActivationObject->get_activeSelf() == m_bActivate)
        return;
    // Has to come before the Play calls, as particle systems in an inactive hierarchy do not run.
    m_hActivationObject->SetActive(m_bActivate);
    if (!m_bActivate)
        return;
    for (int32_t i = 0; i < m_aParticles->get_Length(); ++i)
        m_aParticles->data()[i]->Play();
}

// Writes the normalized time to n and returns whether the state should still play. With a length
// of 2 and 5 seconds elapsed the quotient is 2.5: a looping state continues at 0.5, while any
// other is over and gives false. Exactly 1 still counts, which shows the last pose.
bool LevelElement::StateTime(float elapsed, float* n)
{
    // A gated state starts from its beginning whenever its action completes.
    *n = m_hCue != nullptr ? 0.0f : elapsed / m_fStateLength;
    if (m_bLoop)
        *n -= std::trunc(*n);
    return *n <= 1.0f;
}

void LevelElement::PlayPlayerAnimatorState(float elapsed, bool snap)
{
    if (m_hRunner == nullptr)
        return;
    Ref<GameSessionState> session = m_hRunner->GetSession();
    float n = 0.0f;
    // A blocked cue is dropped and not postponed, because Step has already marked the element as
    // fired.
    if (session->IsAnimationCueBlocked() || !StateTime(elapsed, &n))
        return;
    Ref<Character> player = session->GetPlayerByIndex(m_iTargetIndex);
    if (player == nullptr)
        return;
    Ref<Z::Animator> animator;
    // Mode 19 drives the model and mode 20 the rig. Either may be missing, which leaves the
    // animator null and ends the call below.
    if (m_iMode == 19)
        animator = player->GetModel() != nullptr ? player->GetModel()->GetAnimator() : nullptr;
    else
        animator = player->GetRig() != nullptr ? player->GetRig()->GetAnimator() : nullptr;
    if (animator == nullptr)
        return;
    // A snap (the apply after a seek) puts the state in place at once.
    if (snap || m_fCrossFade < FrameTime::kFrameLength)
        animator->Play(m_iStateHash, m_iLayer, n);
    else
        animator->CrossFade(m_iStateHash, m_fCrossFade, m_iLayer, n);
    // Makes the animator take up the new state now and not at its next regular update. The step is
    // the smallest positive one, so time in the state barely moves.
    animator->Update(Z::Mathf::Epsilon);
}

// Unlike the player's version this takes no snap, so a state with a cross-fade of a frame or more
// also fades in after a seek.
void LevelElement::PlayAnimatorState(float elapsed)
{
    // A disabled or inactive animator is passed over, and the element still counts as fired.
    if (m_hAnimator == nullptr || !m_hAnimator->get_enabled() || !m_hAnimator->get_gameObject()->get_activeInHierarchy())
        return;
    float n = 0.0f;
    if (!StateTime(elapsed, &n))
        return;
    if (m_fCrossFade >= FrameTime::kFrameLength)
        m_hAnimator->CrossFade(m_iStateHash, m_fCrossFade, m_iLayer, n);
    else
        m_hAnimator->Play(m_iStateHash, m_iLayer, n);
    m_hAnimator->Update(Z::Mathf::Epsilon);
}

// Sets m_bFired as if the level had run up to t. False lets the apply that follows fire the
// element if its start has passed, and true keeps it quiet. Linked and gated elements are settled
// first, since their start does not depend on time alone.
void LevelElement::SeekState(float t)
{
    // Fire may have moved a converted element to kNever. The seek brings the stored time back, so
    // that it can start again.
    if (m_bConverted)
        SetActivationTime(m_fTime);
    if (m_bLinked)
    {
        // An open release is forgotten: after a seek the element waits for a new call to Fire.
        m_bFired = false;
        SetActivationTime(kNever);
        return;
    }
    if (m_hCue != nullptr)
    {
        m_bFired = false;
        // Back to 0, so a cue that still reports completions fires the element again on the next
        // step that reaches its start.
        m_iGateCount = 0;
        return;
    }
    // Compared in whole frames, so small rounding differences in seconds do not decide whether the
    // seek landed on the start.
    const bool sameFrame = FrameTime::ToFrames(t) == FrameTime::ToFrames(m_fActivationTime);
    const float elapsed = t - m_fActivationTime;
    switch (m_iMode)
    {
    // Shown or faded at their frame: a seek onto it keeps them so.
    case 0: case 1:
        m_bFired = sameFrame || m_fActivationTime < t;
        break;
    // A hold still running at the seek point is taken up again at once.
    case 8:
        // Counted as fired so that the apply does not start it a second time; the call below takes
        // up the hold.
        m_bFired = sameFrame || m_fActivationTime < t;
        if (m_bFired)
            ReattachAfterSeek(t);
        break;
    // An object switched at or before the seek point is in that state at once.
    case 23:
        // The switch is made here and the element marked as fired, so the apply passes over it.
        m_bFired = sameFrame || m_fActivationTime < t;
        if (m_bFired)
            ApplyActivation();
        break;
    // Animator states started at or before the seek point play again in the
    // apply that follows, at their time there.
    case 19: case 20: case 24:
        // Left unfired however long ago the state began. StateTime then decides in the apply: a
        // finished state that does not loop is skipped there.
        m_bFired = false;
        break;
    // Moves, spawns and values at their frame wait for the apply.
    case 5: case 6: case 7: case 25: case 26: case 31: case 34:
        // For a start at 2.0, a seek to 3.0 marks it as done, while a seek to 2.0 leaves it for
        // the apply. A seek to 1.0 leaves it waiting for its time.
        m_bFired = !sameFrame && m_fActivationTime < t;
        break;
    // Windows still open are re-entered.
    case 2: case 4: case 9: case 11: case 12: case 13: case 15: case 16: case 17: case 21: case 22: case 27: case 28: case 29: case 32:
        // For a start at 2.0 and a duration of 1.5, a seek to 3.0 gives 1.0 and the apply enters
        // the window there. A seek to 4.0 gives 2.0, which is past the end, so it counts as fired.
        m_bFired = elapsed >= m_fDuration;
        break;
    case 10:
    {
        // This window's length comes from the tunables and not from m_fDuration, with m_bFlag
        // choosing between the two values.
        Ref<GameTunables> tunables = Services::GetTunables();
        m_bFired = elapsed >= (m_bFlag ? tunables->GetPreTimeFast() : tunables->GetPreTime());
        break;
    }
    default:
        // The remaining modes, among them 3, 14, 18, 30 and 33, fire again in the apply whenever
        // their start has passed.
        m_bFired = false;
        break;
    }
}

void LevelElement::SeekTo(float t)
{
    // Runs before the publication below because a converted element already publishes inside it,
    // while m_bFired still holds its value from before the seek.
    SeekState(t);
    // The seek decides afresh whether the element is spent.
    PublishStart();
    // A mesh sequence shows its base mesh again until it fires anew,
    // whatever its state.
    if (m_iMode == 33 && m_hMeshFilter != nullptr && m_hBaseMesh != nullptr)
        m_hMeshFilter->set_sharedMesh(m_hBaseMesh);
}

// Runs both passes for the one time t, early before late. Only the late pass takes snap, and the
// player's animator modes that use it lie there.
void LevelElement::Apply(bool snap, float t)
{
    StepEarly(t);
    StepLate(snap, t);
}

// Sets the fields whose start value is not zero. The forward vector begins as the unit z axis, so
// it has a length even before a section fills it in.
void CheckpointMarker::Ctor()
{
    trackPosition = LevelElement::kNever;
    modelState = -1;
    rigState = -1;
    poseIndex = -1;
    sectionForward = ZeruzEngine::Vector3{0.0f, 0.0f, 1.0f};
}
}  // namespace Game

// Lists the element's state for the runtime by name. m_iStartIndex alone is marked as not
// serialized, so a stored element does not carry over the index that lets PublishStart reach a
// runner.
void Game::LevelElement::rt_Describe(rt::ClassBuilder<LevelElement>& b)
{
    b.Field("m_hRunner", &LevelElement::m_hRunner, rt::kFieldPrivate)
        .Field("m_bLinked", &LevelElement::m_bLinked, rt::kFieldPrivate)
        .Field("m_fTime", &LevelElement::m_fTime, rt::kFieldPrivate)
        .Field("m_fActivationTime", &LevelElement::m_fActivationTime, rt::kFieldPrivate)
        .Field("m_bLatePass", &LevelElement::m_bLatePass, rt::kFieldPrivate)
        .Field("m_iStartIndex", &LevelElement::m_iStartIndex, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_iMode", &LevelElement::m_iMode, rt::kFieldPrivate)
        .Field("m_iSlot", &LevelElement::m_iSlot, rt::kFieldPrivate)
        .Field("m_iValueA", &LevelElement::m_iValueA, rt::kFieldPrivate)
        .Field("m_iValueB", &LevelElement::m_iValueB, rt::kFieldPrivate)
        .Field("m_bFlag", &LevelElement::m_bFlag, rt::kFieldPrivate)
        .Field("m_bFlagB", &LevelElement::m_bFlagB, rt::kFieldPrivate)
        .Field("m_fValue", &LevelElement::m_fValue, rt::kFieldPrivate)
        .Field("m_fValueB", &LevelElement::m_fValueB, rt::kFieldPrivate)
        .Field("m_fDuration", &LevelElement::m_fDuration, rt::kFieldPrivate)
        .Field("m_fEnd", &LevelElement::m_fEnd, rt::kFieldPrivate)
        .Field("m_vVector", &LevelElement::m_vVector, rt::kFieldPrivate)
        .Field("m_vPoint", &LevelElement::m_vPoint, rt::kFieldPrivate)
        .Field("m_hTransform", &LevelElement::m_hTransform, rt::kFieldPrivate)
        .Field("m_hCurve", &LevelElement::m_hCurve, rt::kFieldPrivate)
        .Field("m_hInts", &LevelElement::m_hInts, rt::kFieldPrivate)
        .Field("m_hCue", &LevelElement::m_hCue, rt::kFieldPrivate)
        .Field("m_hOverlay", &LevelElement::m_hOverlay, rt::kFieldPrivate)
        .Field("m_bFired", &LevelElement::m_bFired, rt::kFieldPrivate)
        .Field("m_bConverted", &LevelElement::m_bConverted, rt::kFieldPrivate)
        .Field("m_bFireAtStoredTime", &LevelElement::m_bFireAtStoredTime, rt::kFieldPrivate)
        .Field("m_iGateCount", &LevelElement::m_iGateCount, rt::kFieldPrivate)
        .Field("m_iTargetIndex", &LevelElement::m_iTargetIndex, rt::kFieldPrivate)
        .Field("m_iSubIndex", &LevelElement::m_iSubIndex, rt::kFieldPrivate)
        .Field("m_iFireCount", &LevelElement::m_iFireCount, rt::kFieldPrivate)
        .Field("m_hAnimator", &LevelElement::m_hAnimator, rt::kFieldPrivate)
        .Field("m_iStateHash", &LevelElement::m_iStateHash, rt::kFieldPrivate)
        .Field("m_iLayer", &LevelElement::m_iLayer, rt::kFieldPrivate)
        .Field("m_bLoop", &LevelElement::m_bLoop, rt::kFieldPrivate)
        .Field("m_fStateLength", &LevelElement::m_fStateLength, rt::kFieldPrivate)
        .Field("m_fCrossFade", &LevelElement::m_fCrossFade, rt::kFieldPrivate)
        .Field("m_iSoundId", &LevelElement::m_iSoundId, rt::kFieldPrivate)
        .Field("m_fSoundLength", &LevelElement::m_fSoundLength, rt::kFieldPrivate)
        .Field("m_hSoundAnchor", &LevelElement::m_hSoundAnchor, rt::kFieldPrivate)
        .Field("m_hSoundParams", &LevelElement::m_hSoundParams, rt::kFieldPrivate)
        .Field("m_hActivationObject", &LevelElement::m_hActivationObject, rt::kFieldPrivate)
        .Field("m_bActivate", &LevelElement::m_bActivate, rt::kFieldPrivate)
        .Field("m_aParticles", &LevelElement::m_aParticles, rt::kFieldPrivate)
        .Field("m_hSessionRecord", &LevelElement::m_hSessionRecord, rt::kFieldPrivate)
        .Field("m_iSessionIdA", &LevelElement::m_iSessionIdA, rt::kFieldPrivate)
        .Field("m_iSessionIdB", &LevelElement::m_iSessionIdB, rt::kFieldPrivate)
        .Field("m_fShakeAmplitude", &LevelElement::m_fShakeAmplitude, rt::kFieldPrivate)
        .Field("m_bShakeReverse", &LevelElement::m_bShakeReverse, rt::kFieldPrivate)
        .Field("m_iScreenCueIndex", &LevelElement::m_iScreenCueIndex, rt::kFieldPrivate)
        .Field("m_hScreenCueName", &LevelElement::m_hScreenCueName, rt::kFieldPrivate)
        .Field("m_bScreenInViewport", &LevelElement::m_bScreenInViewport, rt::kFieldPrivate)
        .Field("m_fScreenX", &LevelElement::m_fScreenX, rt::kFieldPrivate)
        .Field("m_fScreenY", &LevelElement::m_fScreenY, rt::kFieldPrivate)
        .Field("m_hRampCurve", &LevelElement::m_hRampCurve, rt::kFieldPrivate)
        .Field("m_aEffectTargets", &LevelElement::m_aEffectTargets, rt::kFieldPrivate)
        .Field("m_hMeshFilter", &LevelElement::m_hMeshFilter, rt::kFieldPrivate)
        .Field("m_hBaseMesh", &LevelElement::m_hBaseMesh, rt::kFieldPrivate)
        .Field("m_aMeshes", &LevelElement::m_aMeshes, rt::kFieldPrivate)
        .Field("m_iSpawnListId", &LevelElement::m_iSpawnListId, rt::kFieldPrivate)
        .Field("m_hPrefab", &LevelElement::m_hPrefab, rt::kFieldPrivate)
        .Field("m_hPrefabName", &LevelElement::m_hPrefabName, rt::kFieldPrivate)
        .Field("m_bAttachToPoint", &LevelElement::m_bAttachToPoint, rt::kFieldPrivate)
        .Field("m_hSpawnParent", &LevelElement::m_hSpawnParent, rt::kFieldPrivate)
        .Field("m_vSpawnOffset", &LevelElement::m_vSpawnOffset, rt::kFieldPrivate)
        .Field("m_bPooled", &LevelElement::m_bPooled, rt::kFieldPrivate)
        .Field("m_hReaction", &LevelElement::m_hReaction, rt::kFieldPrivate)
        .Field("m_hReactionRequest", &LevelElement::m_hReactionRequest, rt::kFieldPrivate)
        .Field("m_fRumbleA", &LevelElement::m_fRumbleA, rt::kFieldPrivate)
        .Field("m_fRumbleB", &LevelElement::m_fRumbleB, rt::kFieldPrivate)
        .Field("m_hScreenEffect", &LevelElement::m_hScreenEffect, rt::kFieldPrivate);
}

void Game::ElementScreenEffect::rt_Describe(rt::ClassBuilder<ElementScreenEffect>& b)
{
    b.Field("m_iIndex", &ElementScreenEffect::m_iIndex)
        .Field("m_hName", &ElementScreenEffect::m_hName)
        .Field("m_vPoint", &ElementScreenEffect::m_vPoint)
        .Field("m_bScaleX", &ElementScreenEffect::m_bScaleX)
        .Field("m_bUsesPlayerPoint", &ElementScreenEffect::m_bUsesPlayerPoint)
        .Field("m_bFlag", &ElementScreenEffect::m_bFlag)
        .Field("m_bEndAtOnce", &ElementScreenEffect::m_bEndAtOnce)
        .Field("m_fP1", &ElementScreenEffect::m_fP1)
        .Field("m_fP2", &ElementScreenEffect::m_fP2)
        .Field("m_fP3", &ElementScreenEffect::m_fP3)
        .Field("m_fP4", &ElementScreenEffect::m_fP4)
        .Field("m_bShowsHint", &ElementScreenEffect::m_bShowsHint);
}

// The record ShowAimPrompt reads when it fires. m_fValueA goes to the camera, the other values to
// the input service.
void Game::ElementOverlay::rt_Describe(rt::ClassBuilder<ElementOverlay>& b)
{
    b.Field("m_iStateA", &ElementOverlay::m_iStateA)
        .Field("m_iStateB", &ElementOverlay::m_iStateB)
        .Field("m_iStateC", &ElementOverlay::m_iStateC)
        .Field("m_iStateD", &ElementOverlay::m_iStateD)
        .Field("m_bFlagA", &ElementOverlay::m_bFlagA)
        .Field("m_bFlagB", &ElementOverlay::m_bFlagB)
        .Field("m_fValueA", &ElementOverlay::m_fValueA)
        .Field("m_fValueB", &ElementOverlay::m_fValueB)
        .Field("m_fValueC", &ElementOverlay::m_fValueC)
        .Field("m_fValueD", &ElementOverlay::m_fValueD)
        .Field("m_vSize", &ElementOverlay::m_vSize)
        .Field("m_vPointA", &ElementOverlay::m_vPointA)
        .Field("m_vPointB", &ElementOverlay::m_vPointB)
        .Field("m_vScreenA", &ElementOverlay::m_vScreenA)
        .Field("m_vScreenB", &ElementOverlay::m_vScreenB)
        .Field("m_vScreenC", &ElementOverlay::m_vScreenC);
}

// The constructor is registered along with the fields, so a marker the runtime creates by itself
// also gets the start values set in Ctor.
void Game::CheckpointMarker::rt_Describe(rt::ClassBuilder<CheckpointMarker>& b)
{
    b.Ctor<&CheckpointMarker::Ctor>()
        .Field("eventId", &CheckpointMarker::eventId)
        .Field("reached", &CheckpointMarker::reached)
        .Field("passed", &CheckpointMarker::passed)
        .Field("restartTime", &CheckpointMarker::restartTime)
        .Field("time", &CheckpointMarker::time)
        .Field("byDistance", &CheckpointMarker::byDistance)
        .Field("trackPosition", &CheckpointMarker::trackPosition)
        .Field("lateral", &CheckpointMarker::lateral)
        .Field("secondary", &CheckpointMarker::secondary)
        .Field("sectionAngle", &CheckpointMarker::sectionAngle)
        .Field("sectionOffset", &CheckpointMarker::sectionOffset)
        .Field("hasAltOffsets", &CheckpointMarker::hasAltOffsets)
        .Field("altLateral", &CheckpointMarker::altLateral)
        .Field("altSecondary", &CheckpointMarker::altSecondary)
        .Field("hasSpeedOverride", &CheckpointMarker::hasSpeedOverride)
        .Field("overrideA", &CheckpointMarker::overrideA)
        .Field("overrideB", &CheckpointMarker::overrideB)
        .Field("overrideC", &CheckpointMarker::overrideC)
        .Field("savedLateral", &CheckpointMarker::savedLateral)
        .Field("savedSecondary", &CheckpointMarker::savedSecondary)
        .Field("savedSectionAngle", &CheckpointMarker::savedSectionAngle)
        .Field("hasAnimStates", &CheckpointMarker::hasAnimStates)
        .Field("modelState", &CheckpointMarker::modelState)
        .Field("modelStateTime", &CheckpointMarker::modelStateTime)
        .Field("rigState", &CheckpointMarker::rigState)
        .Field("rigStateTime", &CheckpointMarker::rigStateTime)
        .Field("poseIndex", &CheckpointMarker::poseIndex)
        .Field("sectionForward", &CheckpointMarker::sectionForward);
}

// Placed outside the namespace, hence the qualified names.
ZERUZ_REGISTER(Game::LevelElement)
ZERUZ_REGISTER(Game::CheckpointMarker)
ZERUZ_REGISTER(Game::ElementOverlay)
ZERUZ_REGISTER(Game::ElementScreenEffect)
