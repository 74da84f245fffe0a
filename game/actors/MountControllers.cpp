/*
 * Puts a rider on a board, sword or dragon and keeps the two together through a level. On the
 * board and dragon levels the session's default player takes player 0's place at the start, and
 * the replaced character is remembered so a final stop can bring it back; the sword level keeps
 * player 0 as it is. The free functions hold the shared steps, the base class exposes them as
 * hooks, and the derived classes extend those hooks with frame-timed effects. Init gathers the
 * animators, windows and property blocks, so it must run before a level start or any per-step
 * method. Colours and fades are first stored in property blocks and reach the renderers when a
 * block is applied.
 */
#include "game/actors/MountControllers.h"

#include <cmath>
#include <string>

#include "game/camera/GameCamera.h"
#include "game/camera/RenderFxSettings.h"
#include "game/character/Character.h"
#include "game/character/CharacterFx.h"
#include "game/character/CharacterParts.h"
#include "game/character/MeshMorph.h"
#include "game/character/Player.h"
#include "game/flow/CameraPath.h"
#include "game/flow/FrameTime.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/flow/SoundChannelManager.h"
#include "game/input/GameInput.h"
#include "game/actors/TrackRider.h"
#include "game/levelobjects/LevelProp.h"
#include "game/levelobjects/LevelTrack.h"
#include "game/levelobjects/PropReactions.h"
#include "game/levelobjects/SpawnedEffect.h"
#include "game/scoring/ShaderPropertyIds.h"
#include "game/services/GameTunables.h"
#include "game/services/ReactionTable.h"
#include "game/scene/Curves.h"
#include "game/scene/RendererPropertyBlock.h"
#include "game/scene/SceneNode.h"
#include "game/scene/SceneUtil.h"
#include "game/services/GameAudioManager.h"
#include "game/services/ObjectFactory.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "platform/ikkit/IKKit.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Mesh.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/SmallRecords.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// The player's animator parameters the board mirrors: the steering lean,
// the segment progress and the on-segment flag.
constexpr const char kMountLeanParameter[] = "Lean";
constexpr const char kMountSegmentParameter[] = "Segment";
constexpr const char kMountOnSegmentParameter[] = "OnSegment";
// The solo board also switches the default player to other sets during a run, so each start
// through MountStart selects this one again.
constexpr int32_t kMountLongboardSoundSet = 3;
// Codes 10 and 11 are the two mount events that MountFeetEvent turns into the feet flag: 10 sets
// it, 11 clears it.
constexpr int32_t kMountFeetOnEvent = 10;
constexpr int32_t kMountFeetOffEvent = 11;
// Entries of the shared property-id table: the fade value and the tint
// colour the character's own blocks carry; and the tinted part's colour.
constexpr int32_t kMountFadeEntry = 1;
constexpr int32_t kMountTintEntry = 5;
constexpr const char kMountRampColourProperty[] = "_Color";

// A reference can still be set after its engine object is gone, which shows as an empty cached
// pointer. The null test has to come first, because the second test reads through the reference.
bool MountAlive(Ref<Z::Object> o)
{
    return o != nullptr && o->m_CachedPtr != nullptr;
}

// Copies the world position and rotation and leaves the scale alone. When either side is missing
// the target simply keeps its last pose, which is why callers pass optional parts here without
// checking them.
void MountPlace(Ref<Z::Transform> what, Ref<Z::Transform> at)
{
    if (MountAlive(what) && MountAlive(at))
        what->SetPositionAndRotation(at->get_position(), at->get_rotation());
}

// The body node gives the place that boards, effects and followers are put on. A missing character
// or node gives null, which MountPlace accepts.
Ref<Z::Transform> MountBodyOf(Ref<Character> c)
{
    return c != nullptr && c->m_hBodyNode != nullptr ? c->m_hBodyNode->m_hTransform : nullptr;
}

// The pivot is a separate node from the body: its local pose is what MountMirrorPivot copies from
// the saved character and MountResetPivot clears.
Ref<Z::Transform> MountPivotOf(Ref<Character> c)
{
    return c != nullptr && c->m_hPivotNode != nullptr ? c->m_hPivotNode->m_hTransform : nullptr;
}

// Walks from the character to its model, the model's IK component and that component's solver. A
// break at any link gives null, so callers need a single test on the result.
Ref<IKKit::BipedSolver> MountSolverOf(Ref<Character> c)
{
    Ref<CharacterModel> model = c != nullptr ? c->GetModel() : nullptr;
    Ref<IKKit::BipedComponent> ik = MountAlive(model) ? model->GetIKComponent() : nullptr;
    return MountAlive(ik) ? ik->GetSolver() : nullptr;
}

// The feet of the character's model on the two targets, its hands free.
void MountBindFeet(Ref<Character> c, Ref<Z::Transform> leftFoot, Ref<Z::Transform> rightFoot)
{
    Ref<IKKit::BipedSolver> solver = MountSolverOf(c);
    if (solver == nullptr)
        return;
    // This sets the targets only; how strongly the feet are pulled to them is the solver weight,
    // which MountFeetIK writes separately.
    solver->GetEffector(IKKit::kLeftFoot)->target = leftFoot;
    solver->GetEffector(IKKit::kRightFoot)->target = rightFoot;
    for (int32_t hand : {IKKit::kLeftHand, IKKit::kRightHand})
    {
        // With both weights at zero the hand effectors pull nothing, so the hands keep the pose of
        // the animation while the feet are held.
        Ref<IKKit::Effector> e = solver->GetEffector(hand);
        e->positionWeight = e->rotationWeight = 0.0f;
    }
}

Ref<Z::Animator> MountModelAnimator(Ref<Character> c)
{
    Ref<CharacterModel> model = c != nullptr ? c->GetModel() : nullptr;
    return MountAlive(model) ? model->GetAnimator() : nullptr;
}

// Every renderer under the board joins the default player's renderer
// entries, so its per-renderer effects reach the board too; the board's
// animator is the first under it.
Ref<Z::Animator> MountInit(Ref<GameSessionState> session, Ref<Z::Transform> mount, bool searchChildren)
{
    // The renderers go to the default player, not to whoever is player 0 now, because this runs at
    // Init, before MountSwap puts the default player on the board.
    session->GetDefaultPlayer()->AddExtraRenderers(mount);
    // With the flag the animator may sit on a child, even a switched-off one; without it the
    // animator must be on the mount's own object. The anchor board passes true, the pair, solo and
    // swing boards false.
    return searchChildren ? mount->GetComponentInChildren<Z::Animator>(true) : mount->GetComponent<Z::Animator>();
}

// The default player takes the level character's place once (a restart
// while it already is player 0 keeps the first saved character), rides the
// board with its feet on the two targets and its hands free.
Ref<Player> MountSwap(Ref<GameSessionState> session, Ref<Character>& saved)
{
    Ref<Player> player = session->GetDefaultPlayer();
    Ref<Character> current = session->GetPlayer();
    if (current != nullptr && !current->IsDefaultModel())
    {
        // Saved before SetPlayer, since the offsets and the track distance below are read from it
        // after the swap. The reference is the caller's own member, so the character is still
        // known when the level stops.
        saved = current;
        session->SetPlayer(Ref<Character>(player), true);
        // The rider takes over the lateral offset, the height offset and the track distance of the
        // character it replaces, so it appears where that character stood and not at its own last
        // place.
        player->SetTargetLateralOffset(saved->GetLateralOffset(false), true);
        player->SetTargetHeightOffset(saved->m_fHeightOffset, true);
        player->MoveAlongTrack(true, false, CharacterTypes::V3(), -1, 0.0f, saved->GetTrackDistance(), 1.0f, 1.0f);
    }
    return player;
}

void MountStart(Ref<GameSessionState> session, Ref<Character>& saved, Ref<Z::Transform> leftFoot, Ref<Z::Transform> rightFoot)
{
    // MountSwap returns the default player whether or not it had to swap, so a restart with the
    // default player already riding still gets its mode, sound set and foot targets set again.
    Ref<Player> player = MountSwap(session, saved);
    player->SetLongboardMode(true);
    player->SetSoundSet(kMountLongboardSoundSet);
    MountBindFeet(Ref<Character>(player), leftFoot, rightFoot);
}

void MountResetPivot(Ref<Character> c)
{
    // Clears the pose that MountMirrorPivot wrote. Without this the default player would keep the
    // last mirrored scale, offset and rotation after it stops riding.
    if (Ref<Z::Transform> pivot = MountPivotOf(c))
    {
        pivot->set_localScale(Z::Vector3(1.0f, 1.0f, 1.0f));
        pivot->set_localPosition(Z::Vector3(0.0f, 0.0f, 0.0f));
        pivot->set_localRotation(Z::Quaternion::get_identity());
    }
}

// Player 0 goes back to the saved character only when the level stops for
// good while the default player still rides.
void MountStop(Ref<GameSessionState> session, Ref<Character> saved, bool restore)
{
    // The addresses are compared as Character pointers because the two references have different
    // types. With restore false nothing changes: the default player stays player 0, and the next
    // MountSwap then leaves the saved character as it is.
    Ref<Character> current = session->GetPlayer();
    if (!restore || current == nullptr || current.Get() != static_cast<Character*>(session->GetDefaultPlayer().Get()))
        return;
    // The pivot is cleared before the saved character is tested, so the rider loses the mirrored
    // pose even when there is no character to hand back to.
    MountResetPivot(current);
    if (saved != nullptr)
        session->SetPlayer(saved, false);
}

// This is the weight of the whole solver. Zero leaves the animated pose untouched, yet the targets
// from MountBindFeet stay bound, so the feet can be switched on again without binding them a
// second time.
void MountFeetIK(Ref<GameSessionState> session, bool on)
{
    if (Ref<IKKit::BipedSolver> solver = MountSolverOf(Ref<Character>(session->GetDefaultPlayer())))
        solver->IKPositionWeight = on ? 1.0f : 0.0f;
}

void MountMirrorPivot(Ref<GameSessionState> session, Ref<Character> saved);

// The board's animator follows the player's three parameters; the saved
// character's pivot animation shows on the default player.
void MountSync(Ref<GameSessionState> session, Ref<Z::Animator> board, Ref<Character> saved)
{
    // The source is the current player 0, so after a hand-back the board follows the saved
    // character's animator. Both animators must be alive for the copy.
    Ref<Character> p0 = session->GetPlayer();
    Ref<Z::Animator> own = MountModelAnimator(p0);
    if (MountAlive(board) && MountAlive(own))
    {
        board->SetFloat(rt::NewString(kMountLeanParameter), own->GetFloat(rt::NewString(kMountLeanParameter)));
        board->SetFloat(rt::NewString(kMountSegmentParameter), own->GetFloat(rt::NewString(kMountSegmentParameter)));
        board->SetBool(rt::NewString(kMountOnSegmentParameter), own->GetBool(rt::NewString(kMountOnSegmentParameter)));
    }
    // Outside the test above on purpose of the flow: a mount without an animator still gets the
    // pivot of the saved character shown on its rider.
    MountMirrorPivot(session, saved);
}

// While the default player rides, the saved character's pivot animation
// shows on it.
void MountMirrorPivot(Ref<GameSessionState> session, Ref<Character> saved)
{
    Ref<Character> p0 = session->GetPlayer();
    if (p0 == nullptr || p0.Get() != static_cast<Character*>(session->GetDefaultPlayer().Get()))
        return;
    // Local values are copied, not world ones, so only the pivot's own animation carries over and
    // the rider keeps its own place on the track. A missing saved character leaves the rider's
    // pivot unchanged.
    Ref<Z::Transform> to = MountPivotOf(p0), from = MountPivotOf(saved);
    if (MountAlive(to) && MountAlive(from))
    {
        to->set_localScale(from->get_localScale());
        to->set_localRotation(from->get_localRotation());
        to->set_localPosition(from->get_localPosition());
    }
}

// Only the character's channels 0, 6 and 7 reach the board.
void MountMirrorRequest(Ref<Z::Animator> board, int32_t channel, int32_t stateHash, bool crossFade, float duration)
{
    // Whichever of the three channels a request comes from, it lands on layer 0 of the board's
    // animator. Requests for other channels are dropped here.
    if ((channel != 0 && channel != 6 && channel != 7) || !MountAlive(board))
        return;
    // The cross-fade takes its duration in seconds, so 0.25 blends over a quarter of a second
    // whatever the clip's length. Without a cross-fade the state restarts from its beginning.
    if (crossFade)
        board->CrossFadeInFixedTime(stateHash, duration, 0);
    else
        board->Play(stateHash, 0, 0.0f);
}

// Returns whether the code was one of the two feet events. Any other code leaves the flag as it
// was, so events meant for something else cannot lift or plant the feet.
bool MountFeetEvent(int32_t code, bool& feet)
{
    if (code == kMountFeetOnEvent || code == kMountFeetOffEvent)
    {
        feet = code == kMountFeetOnEvent;
        return true;
    }
    return false;
}

void MountFollowWhileAnimated(Ref<GameSessionState> session, Ref<Z::Animator> board, Ref<Z::Transform> mount)
{
    // A board that is switched off is left where it is. This sets the board's pose only; the
    // partner's board is not touched.
    if (MountAlive(board) && board->get_isActiveAndEnabled())
        MountPlace(mount, MountBodyOf(session->GetPlayer()));
}

// The board on player 0's body, the partner's board on the partner's.
void MountFollowBoards(Ref<GameSessionState> session, Ref<Z::Transform> mount, Ref<Z::Transform> partnerMount, int32_t partner)
{
    MountPlace(mount, MountBodyOf(session->GetPlayer()));
    MountPlace(partnerMount, MountBodyOf(session->GetPlayerByIndex(partner)));
}
}  // namespace

// --- what the board members share ---------------------------------------

void MountControllerBase::OnLevelStart()
{
    // The saved player is handed over by reference, because MountSwap fills it in. Overrides that
    // use the saved character must therefore call this first, as the solo board does.
    MountStart(GetSession(), m_hSavedPlayer, m_hLeftFootTarget, m_hRightFootTarget);
}

void MountControllerBase::OnLevelStop(bool restore)
{
    MountStop(GetSession(), m_hSavedPlayer, restore);
}

void MountControllerBase::UpdateFeetIK(float, float)
{
    // The flag changes only on events, but the weight is written on each call. The solo board
    // overrides this to add a time window to the flag.
    MountFeetIK(GetSession(), m_bFeetIK);
}

void MountControllerBase::SyncMountAnimator(float, float)
{
    MountSync(GetSession(), m_hMountAnimator, m_hSavedPlayer);
}

void MountControllerBase::FollowWhileAnimated(float, float)
{
    // The anchor board overrides this hook to resolve its anchors first and then comes back here.
    MountFollowWhileAnimated(GetSession(), m_hMountAnimator, m_hMount);
}

void MountControllerBase::OnAnimationRequest(int32_t channel, int32_t stateHash, bool crossFade, float duration)
{
    MountMirrorRequest(m_hMountAnimator, channel, stateHash, crossFade, duration);
}

void MountControllerBase::OnMountEvent(Ref<System::Object>, int32_t code, float)
{
    MountFeetEvent(code, m_bFeetIK);
}

// --- the pair -------------------------------------------------------------

void MountControllerPair::Ctor()
{
    m_iPartnerIndex = kPartner;
}

void MountControllerPair::Init(Ref<LevelRunner> runner)
{
    LevelObject::Init(runner);
    m_hMountAnimator = MountInit(GetSession(), m_hMount, false);
}

void MountControllerPair::FollowRiders(float, float)
{
    // The partner's board is looked up by index on each call, so it follows whichever character
    // holds that index at the moment.
    MountFollowBoards(GetSession(), m_hMount, m_hPartnerMount, m_iPartnerIndex);
}

// --- the solo board -------------------------------------------------------

void MountControllerSolo::Ctor()
{
    // The solo board's feet are held without waiting for event 10; the constructors of the other
    // boards leave this flag alone.
    m_bFeetIK = true;
    // These numbers are frames, at the 60 per second that the fade lengths are divided by: 8220
    // frames are 137 seconds. The same default frame ends the board's following and starts the
    // replay.
    m_iReplayFrame = 8220;
    m_iHandBackFrame = 9020;
    m_iFeetIKStartFrame = 4590;
    m_iBoardEndFrame = 8220;
    m_iCueFrame = 2620;
    m_iRampFrames = 60;
    m_iModelSwapFrame = 3865;
    m_iModelFadeFrames = 30;
    m_iFlashFrame = 4790;
    m_iFlashFrames = 30;
    // Starting at the longest interval makes the first pump of a run the slowest one, unless the
    // stick shortens the wait.
    m_fPumpInterval = kPumpIntervalMax;
    m_hPumpSounds = rt::NewArray<int32_t>(kPumpSoundCount);
    // This window has fixed frames and can be built here. The feet window depends on fields that
    // may be filled in after construction, so it has to wait for Init.
    m_hPumpWindow = rt::New<FrameWindow>(1160, 1470);
}

void MountControllerSolo::Init(Ref<LevelRunner> runner)
{
    LevelObject::Init(runner);
    m_hMountAnimator = MountInit(GetSession(), m_hMount, false);
    // Built from the authored frames, which is why it is made in Init; changing those fields later
    // has no effect on the window.
    m_hFeetIKWindow = rt::New<FrameWindow>(m_iFeetIKStartFrame, m_iBoardEndFrame);
    // Created even without a body effect, because FollowRiders and ApplyVisuals use the block
    // without a null test. It then holds no renderers.
    m_hEffectBlock = rt::New<RendererPropertyBlock>();
    if (MountAlive(m_hBodyEffect))
    {
        // Passing true takes in switched-off renderers as well, so an effect that is shown later
        // in the level already carries the tint.
        Ref<rt::Array<Ref<Z::Renderer>>> effect = m_hBodyEffect->GetComponentsInChildren<Z::Renderer>(true);
        for (int32_t i = 0; i < effect->get_Length(); ++i)
            m_hEffectBlock->AddRenderer((*effect)[i]);
    }
    // The tinted part's active renderers share one copy of the first's
    // material, which the ramp colours.
    m_hTintRenderers = MountAlive(m_hTintedPart) ? m_hTintedPart->GetComponentsInChildren<Z::Renderer>(false) : rt::NewArray<Ref<Z::Renderer>>(0);
    m_hTintMaterial = nullptr;
    if (m_hTintRenderers->get_Length() > 0 && MountAlive((*m_hTintRenderers)[0]->get_sharedMaterial()))
    {
        // The ramp colours a copy, so other objects drawn with the source material keep their
        // colour. One copy for the whole part also means that SyncMountAnimator has a single
        // colour to write.
        m_hTintMaterial = rt::New<Z::Material>((*m_hTintRenderers)[0]->get_sharedMaterial());
        for (int32_t i = 0; i < m_hTintRenderers->get_Length(); ++i)
            (*m_hTintRenderers)[i]->set_sharedMaterial(m_hTintMaterial);
    }
    // Without a ramp texture this stays null, and SyncMountAnimator then leaves the tinted part's
    // colour alone.
    m_hTintRamp = MountAlive(m_hRampTexture) ? Services::GetObjectFactory()->GetRampCurve(m_hRampTexture, 0, 0) : nullptr;
    m_hAnchorRenderer = MountAlive(m_hAnchorEffect) ? m_hAnchorEffect->GetComponentInChildren<Z::Renderer>(true) : nullptr;
    // The renderer's own material is remembered here because UpdateFlash replaces it. Both the end
    // of the flash and a restart in the middle of one put it back from this field.
    m_hAnchorMaterial = MountAlive(m_hAnchorRenderer) ? m_hAnchorRenderer->get_sharedMaterial() : nullptr;
    // The sound names end in a number counted from 1, so index 0 holds the sound with suffix 1.
    // Without an audio manager each entry is -1.
    Ref<GameAudioManager> audio = Services::GetAudio();
    for (int32_t i = 0; i < kPumpSoundCount; ++i)
        (*m_hPumpSounds)[i] = audio != nullptr ? audio->GetSoundId(rt::NewString((kPumpSoundPrefix + std::to_string(i + 1)).c_str())) : -1;
}

void MountControllerSolo::OnLevelStart()
{
    Ref<GameSessionState> session = GetSession();
    // A run can start part way through the level, so the one-shot flags are worked out from the
    // actual time and not simply reset.
    const float t = m_hRunner != nullptr ? m_hRunner->GetLevelTime(false) : session->GetLevelTime();
    const int32_t frame = FrameTime::ToFrames(t);
    m_bReplayStarted = false;
    // With the default cue frame 2620, a start at frame 3000 leaves this false and the cue is not
    // raised late; a start exactly on 2620 skips it too.
    m_bCuePending = frame < m_iCueFrame;
    m_iPumpCount = 0;
    m_fPumpTime = 0.0f;
    m_fPumpInterval = kPumpIntervalMax;
    // Has to run before the saved character is switched off below, since on a first start it is
    // the swap inside that fills the field in.
    MountControllerBase::OnLevelStart();
    // The saved character stays switched off, as the swap left it.
    if (m_hSavedPlayer != nullptr)
        m_hSavedPlayer->SetActive(false, true);
    // Clearing both flags lets UpdateModelSwap and UpdateFlash decide afresh from the time. A
    // start past the swap frame therefore swaps the material on its first step.
    m_bModelSwapped = m_bFlashActive = false;
    m_hAnchorBlock = nullptr;
    if (MountAlive(m_hAnchorRenderer))
    {
        // A run stopped during the flash leaves the flash material on the renderer, so the
        // original goes back before the new block is made. The new block replaces the one that
        // held the last run's fade value.
        m_hAnchorRenderer->set_sharedMaterial(m_hAnchorMaterial);
        m_hAnchorBlock = rt::New<RendererPropertyBlock>(m_hAnchorRenderer);
    }
    // Looked up again at each start. If the child is not found the reference stays null, and
    // MountPlace then leaves the anchor effect where it is.
    m_hEffectAnchor = nullptr;
    if (MountAlive(m_hBodyEffect))
        if (Ref<Z::GameObject> anchor = SceneUtil::FindChildByName(m_hBodyEffect->get_gameObject(), rt::NewString(kEffectAnchorName), true))
            m_hEffectAnchor = anchor->get_transform();
}

void MountControllerSolo::UpdateFeetIK(float, float levelTime)
{
    // Both conditions are needed: event 11 can lift the feet inside the window, and outside it, by
    // default frames 4590 to 8220, the weight is zero whatever the flag says.
    MountFeetIK(GetSession(), m_bFeetIK && m_hFeetIKWindow->Contains(levelTime));
}

void MountControllerSolo::FollowRiders(float dt, float levelTime)
{
    Ref<GameSessionState> session = GetSession();
    const int32_t frame = FrameTime::ToFrames(levelTime);
    // The test is for reaching the frame, not for hitting it exactly, because a step may jump over
    // it. Clearing the flag keeps the event to one per run.
    if (m_bCuePending && frame >= m_iCueFrame)
    {
        m_bCuePending = false;
        session->RaiseScoreEventAt(kCueScoreEvent, -1, 0.0f, 0.0f, 0.0f);
    }
    Ref<Z::Transform> body = MountBodyOf(session->GetPlayer());
    MountPlace(m_hOptionalFollower, body);
    MountPlace(m_hBodyEffect, body);
    Ref<Player> player = session->GetDefaultPlayer();
    // Up to the end frame the board follows the body. After it the board is no longer placed here
    // and stays at its last pose, and the default player's sound set becomes -1.
    if (levelTime <= FrameTime::ToSeconds(m_iBoardEndFrame))
    {
        MountPlace(m_hMount, body);
        if (m_hPumpWindow->Contains(levelTime))
        {
            // Inside the pump window the rider uses a different sound set; the branch below
            // returns to the board's set on the first step outside it.
            player->SetSoundSet(7);
            Pump(dt);
        }
        else
            player->SetSoundSet(kMountLongboardSoundSet);
    }
    else
        player->SetSoundSet(-1);
    if (Ref<Character> p0 = session->GetPlayer())
        m_hEffectBlock->SetColor(ShaderPropertyIds::Get(kMountTintEntry), p0->GetTint());
    // These run after the body effect has been placed. They store material and fade changes; the
    // anchor block's values go out later, in ApplyVisuals.
    UpdateModelSwap(levelTime);
    UpdateFlash(levelTime);
    // The anchor is a child of the body effect, which was moved to the body above. Reading it
    // before that move would place the anchor effect one step behind.
    MountPlace(m_hAnchorEffect, m_hEffectAnchor);
    MountPlace(m_hBodyFollower, body);
}

void MountControllerSolo::UpdateFlash(float levelTime)
{
    const int32_t frame = FrameTime::ToFrames(levelTime);
    // The end frame itself is outside the flash. With the defaults it covers frames 4790 up to,
    // but not including, 4820.
    const int32_t end = m_iFlashFrame + m_iFlashFrames;
    // A run that starts inside the range, say at frame 4800, begins the flash on its first step,
    // because the start cleared the flag. A run that starts after the range skips the flash
    // altogether.
    if (!m_bFlashActive && frame >= m_iFlashFrame && frame < end)
    {
        m_bFlashActive = true;
        if (MountAlive(m_hAnchorRenderer))
            m_hAnchorRenderer->set_sharedMaterial(m_hFlashMaterial);
    }
    else if (m_bFlashActive && frame >= end)
    {
        m_bFlashActive = false;
        if (MountAlive(m_hAnchorRenderer))
            m_hAnchorRenderer->set_sharedMaterial(m_hAnchorMaterial);
    }
    if (m_bFlashActive && m_hAnchorBlock != nullptr)
    {
        // Thirty frames give 0.5 seconds. A quarter of a second into the flash the ratio is 0.5,
        // so the stored fade value is 1 - 0.5 = 0.5; it falls from 1 to 0 over the flash.
        const float length = static_cast<float>(m_iFlashFrames) / 60.0f;
        const float passed = levelTime - FrameTime::ToSeconds(m_iFlashFrame);
        m_hAnchorBlock->SetFloat(ShaderPropertyIds::Get(kMountFadeEntry), 1.0f - (length > 0.0f ? Z::Mathf::Clamp01(passed / length) : 1.0f));
    }
}

void MountControllerSolo::UpdateModelSwap(float levelTime)
{
    const float at = FrameTime::ToSeconds(m_iModelSwapFrame);
    if (levelTime < at)
        return;
    Ref<Character> p0 = GetSession()->GetPlayer();
    Ref<CharacterModel> model = p0 != nullptr ? p0->GetModel() : nullptr;
    if (!m_bModelSwapped)
    {
        // Set before the material is tested, so a model without a finish material is not tried
        // again on each step. The fade further down does not depend on this swap having worked.
        m_bModelSwapped = true;
        if (MountAlive(model) && MountAlive(model->m_hMainRenderer) && MountAlive(model->m_hFinishMaterial))
            model->m_hMainRenderer->set_sharedMaterial(model->m_hFinishMaterial);
    }
    // The cast gives null when player 0 is not a Player, and the empty-list test guards the read
    // of entry 0 below.
    Ref<Player> player = rt::Cast<Player>(p0);
    if (player == nullptr || player->m_hRendererEntries->get_Count() == 0)
        return;
    Ref<RendererPropertyBlock> block = player->m_hRendererEntries->get_Item(0)->m_hBlock;
    // The fade rises from the swap frame on: with 30 frames, 0.25 seconds after the swap gives
    // 0.5, and from 0.5 seconds it stays at 1. A length of zero goes straight to 1.
    const float length = static_cast<float>(m_iModelFadeFrames) / 60.0f;
    if (block != nullptr)
        block->SetFloat(ShaderPropertyIds::Get(kMountFadeEntry), length > 0.0f ? Z::Mathf::Clamp01((levelTime - at) / length) : 1.0f);
}

// Starts the closing clip on the saved character, then later gives player 0 back to it.
// SyncMountAnimator calls this after it has cleared the tints of switched-off characters.
void MountControllerSolo::UpdateReplay(float levelTime)
{
    Ref<GameSessionState> session = GetSession();
    const float at = FrameTime::ToSeconds(m_iReplayFrame);
    if (!m_bReplayStarted && levelTime >= at)
    {
        // Set before the clip is checked. A missing or finished clip is thus tried once, and the
        // hand-back below, which depends on this flag, still takes place.
        m_bReplayStarted = true;
        const int32_t hash = Z::Animator::StringToHash(rt::NewString(kClosingStateName));
        const float length = m_hRunner != nullptr ? m_hRunner->GetClipLength(0, hash) : 0.0f;
        // This is the animator of the saved character, not of the rider. While the default player
        // rides, MountMirrorPivot carries that character's pivot over to it.
        Ref<Z::Animator> animator = MountModelAnimator(m_hSavedPlayer);
        // A clip already past its end is not started.
        if (length > 0.0f && MountAlive(animator) && (levelTime - at) / length <= 1.0f)
        {
            // Play expects the time as a fraction of the clip. Arriving one second late in a four
            // second clip starts it at 0.25, so the pose matches the level time after a late
            // start.
            animator->Play(hash, 0, (levelTime - at) / length);
            // A tiny step makes the animator evaluate the new state now; otherwise the pose would
            // change only at its next regular update.
            animator->Update(Z::Mathf::Epsilon);
        }
    }
    // The test for an active saved character also ends the hand-back: once the steps below have
    // switched it on, later calls return here.
    if (!m_bReplayStarted || m_hSavedPlayer == nullptr || m_hSavedPlayer->IsActive())
        return;
    // The saved character is still switched off, so SyncMountAnimator has just set its tint to
    // zero. Writing the level colour here, later in the same step, is what makes the colour last.
    if (m_hRunner != nullptr)
        m_hSavedPlayer->SetTint(m_hRunner->GetLevelColor(0));
    Ref<Player> player = session->GetDefaultPlayer();
    // Before the hand-back frame only the tint is kept up. With the defaults that wait is 9020 -
    // 8220 = 800 frames, about 13.3 seconds after the replay begins.
    if (levelTime < FrameTime::ToSeconds(m_iHandBackFrame) || player == nullptr || !player->IsActive())
        return;
    if (session->GetPlayer().Get() == static_cast<Character*>(player.Get()))
    {
        // The rider's pivot is cleared while it is still player 0. Once SetPlayer has run,
        // MountMirrorPivot no longer writes to it.
        MountResetPivot(Ref<Character>(player));
        session->SetPlayer(m_hSavedPlayer, false);
    }
    m_hSavedPlayer->SetActive(true, true);
    // The saved character takes the rider's current track distance, the reverse of MountSwap, so
    // the run goes on from where the rider is and not from where the character was left.
    m_hSavedPlayer->MoveAlongTrack(true, false, CharacterTypes::V3(), -1, 0.0f, player->GetTrackDistance(), 1.0f, 1.0f);
}

void MountControllerSolo::SyncMountAnimator(float dt, float levelTime)
{
    // A switched-off rider shows no tint.
    for (Ref<Character> c : {m_hSavedPlayer, Ref<Character>(GetSession()->GetDefaultPlayer())})
        if (c != nullptr && !c->IsActive())
            c->SetTint(Z::Color(0.0f, 0.0f, 0.0f, 0.0f));
    // Comes after the tint loop and before the replay. If the loop ran last it would wipe the
    // level colour that UpdateReplay gives to the switched-off character.
    MountControllerBase::SyncMountAnimator(dt, levelTime);
    UpdateReplay(levelTime);
    // The ramp runs from its start frame over its frames, then holds its end.
    if (m_hTintMaterial == nullptr || m_hTintRamp == nullptr)
        return;
    // With 60 ramp frames, half a second past the start frame gives 0.5. The ratio is not limited
    // above 1 here, so holding the end colour rests on how the curve evaluates past its last key.
    const float c = levelTime < FrameTime::ToSeconds(m_iRampStartFrame)
                        ? 0.0f
                        : (levelTime - FrameTime::ToSeconds(m_iRampStartFrame)) / (static_cast<float>(m_iRampFrames) / 60.0f);
    m_hTintMaterial->SetColor(rt::NewString(kMountRampColourProperty), m_hTintRamp->Evaluate(c));
}

void MountControllerSolo::ApplyVisuals()
{
    // FollowRiders only stores the tint and the flash fade in these blocks, so a change is not
    // visible until this runs after it. The anchor block is absent when there is no anchor
    // renderer.
    m_hEffectBlock->Apply();
    if (m_hAnchorBlock != nullptr)
        m_hAnchorBlock->Apply();
}

void MountControllerSolo::Pump(float dt)
{
    Ref<Player> player = GetSession()->GetDefaultPlayer();
    // The timer grows by dt on each call. With the stick past half way the interval shrinks by dt
    // as well, so the gap between them closes twice as fast until the interval reaches its
    // minimum.
    m_fPumpTime += dt;
    const bool hard = std::fabs(player->GetStick().x) > 0.5f;
    // With the stick released both the timer and the interval grow by dt, so the gap between them
    // stays the same until the interval reaches its maximum. The clamp is what lets the timer
    // catch up in the end.
    m_fPumpInterval = Z::Mathf::Clamp(m_fPumpInterval + (hard ? -dt : dt), kPumpIntervalMin, kPumpIntervalMax);
    if (!(m_fPumpInterval < m_fPumpTime))
        return;
    // The count goes up and the timer restarts before the visibility test. A pump with the board
    // out of view therefore still counts, and the next visible one reports a higher number and
    // uses the matching sound.
    ++m_iPumpCount;
    m_fPumpTime = 0.0f;
    Ref<GameCamera> gameCamera = m_hRunner != nullptr ? m_hRunner->GetGameCamera() : nullptr;
    Ref<Z::Camera> camera = gameCamera != nullptr ? gameCamera->GetCamera() : nullptr;
    if (!MountAlive(camera) || !MountAlive(m_hMount))
        return;
    const Z::Vector3 v = camera->WorldToViewportPoint(m_hMount->get_position());
    // Viewport x and y run from 0 to 1 across the view and z is the distance in front of the
    // camera. A board outside these limits or beyond the far plane raises no score event and plays
    // no sound.
    if (!(v.x > 0.0f && v.x < 1.0f && v.y > 0.0f && v.y < 1.0f && v.z > 0.0f && v.z < camera->get_farClipPlane()))
        return;
    Ref<ScreenMetrics> screen = Services::GetScreenMetrics();
    // Moves the origin to the middle of the view: v.x of 0.75 on a view 1000 wide gives 250, and
    // 0.5 gives 0. The y value then loses 30 units times the interface scale.
    const float x = (v.x - 0.5f) * static_cast<float>(screen->GetViewWidth());
    const float y = (v.y - 0.5f) * static_cast<float>(screen->GetViewHeight()) - 30.0f * screen->GetUiScale();
    GetSession()->RaiseScoreEventAt(kPumpScoreEvent, m_iPumpCount, x, y, 0.0f);
    if (Ref<SoundChannelManager> channels = Services::GetObjectFactory()->GetSoundChannels())
        channels->PlaySound(PumpSound(m_iPumpCount), false, nullptr, false, 0.0f, 0.0f);
}

int32_t MountControllerSolo::PumpSound(int32_t count)
{
    // Counts start at 1 and the table at 0, so the first pump reads entry 0. Counts past the
    // table's size keep reading its last entry.
    return (*m_hPumpSounds)[Z::Mathf::Clamp(count - 1, 0, kPumpSoundCount - 1)];
}

void MountControllerSolo::OnMountEvent(Ref<System::Object> sender, int32_t code, float time)
{
    // The base handles the two feet codes first; 357 is an extra code that restarts the board's
    // own state on layer 0.
    MountControllerBase::OnMountEvent(sender, code, time);
    if (code == 357 && MountAlive(m_hMountAnimator))
        m_hMountAnimator->Play(Z::Animator::StringToHash(rt::NewString(kBoardStateName)), 0, 0.0f);
}

// --- the swing board ------------------------------------------------------

void MountControllerSwing::Ctor()
{
    m_iPartnerIndex = kPartner;
    // The default swing goes from 0 to 1 over one second, which carries the partner all the way
    // across to player 0. The default yaw curve stays at 1, so the turn is not changed over time.
    m_hSwingCurve = rt::New<Z::AnimationCurve>();
    m_hSwingCurve->AddKey(Z::Keyframe(0.0f, 0.0f));
    m_hSwingCurve->AddKey(Z::Keyframe(1.0f, 1.0f));
    m_hYawCurve = rt::New<Z::AnimationCurve>();
    m_hYawCurve->AddKey(Z::Keyframe(0.0f, 1.0f));
    m_hYawCurve->AddKey(Z::Keyframe(1.0f, 1.0f));
    m_hSwingFrames = rt::New<List<int32_t>>();
    m_hMorphMeshes = rt::NewArray<Ref<Z::Mesh>>(0);
    m_hSwingWindows = rt::New<List<Ref<FrameWindow>>>();
    m_fMorphDuration = 0.3f;
}

void MountControllerSwing::Init(Ref<LevelRunner> runner)
{
    LevelObject::Init(runner);
    m_hMountAnimator = MountInit(GetSession(), m_hMount, false);
    // Each window lasts as long as the swing curve.
    const int32_t keys = m_hSwingCurve->get_length();
    // The last key's time sets the length. The default curve ends at 1 second, so at 60 frames a
    // second a swing starting at frame 300 gets the window 300 to 360. A curve without keys gives
    // zero length.
    const int32_t length = keys > 0 ? FrameTime::ToFrames(m_hSwingCurve->get_Item(keys - 1).m_Time) : 0;
    // Cleared first so that a second Init does not leave each window in the list twice.
    m_hSwingWindows->Clear();
    for (int32_t i = 0; i < m_hSwingFrames->get_Count(); ++i)
    {
        const int32_t start = m_hSwingFrames->get_Item(i);
        m_hSwingWindows->Add(rt::New<FrameWindow>(start, start + length));
    }
    Ref<Character> partner = GetSession()->GetPlayerByIndex(m_iPartnerIndex);
    Ref<CharacterModel> model = partner != nullptr ? partner->GetModel() : nullptr;
    Ref<Z::Renderer> part = MountAlive(model) ? model->m_hPartRenderer : nullptr;
    // The morph works on the partner's part, not on the player's. If the partner, its model or the
    // part is missing, the filter and the block both stay null.
    m_hMorphFilter = MountAlive(part) ? part->GetComponent<Z::MeshFilter>() : nullptr;
    m_hMorphBlock = MountAlive(part) ? rt::New<RendererPropertyBlock>(part) : nullptr;
    m_hMorphColours = MountAlive(m_hMorphRamp) ? Services::GetObjectFactory()->GetRampCurve(m_hMorphRamp, 0, 0) : nullptr;
}

void MountControllerSwing::OnLevelStart()
{
    MountControllerBase::OnLevelStart();
    // A run may have stopped in the middle of a morph, so the morph is stopped before the new
    // run's steps begin.
    Morph().Stop();
}

// Puts a MeshMorph together from this class's fields for a single call. No MeshMorph is kept as a
// member, so its inputs, such as the meshes, the ramp and the timing, are found in those fields.
MeshMorph MountControllerSwing::Morph()
{
    return MeshMorph{m_hMorphFilter, m_hMorphMeshes, m_hMorphBlock, m_hMorphColours, m_bMorphActive, m_bMorphForward,
                     m_fMorphTime, m_fMorphDuration, ShaderPropertyIds::Get(kMountTintEntry)};
}

void MountControllerSwing::StepMorph(float dt)
{
    // The partner's tint is read only when there is a block to colour and no morph is running. In
    // the other cases the step gets a colour of zeros.
    Ref<Character> partner = m_hMorphBlock != nullptr && !m_bMorphActive ? GetSession()->GetPlayerByIndex(m_iPartnerIndex) : nullptr;
    Morph().Step(dt, partner != nullptr ? partner->GetTint() : Z::Color(0.0f, 0.0f, 0.0f, 0.0f));
}

void MountControllerSwing::OnMountEvent(Ref<System::Object> sender, int32_t code, float time)
{
    MountControllerBase::OnMountEvent(sender, code, time);
    // The base has already handled the feet codes; the morph then sees the same code and decides
    // for itself whether it applies.
    Morph().OnCode(code);
}

void MountControllerSwing::SyncMountAnimator(float dt, float levelTime)
{
    Ref<GameSessionState> session = GetSession();
    MountControllerBase::SyncMountAnimator(dt, levelTime);
    // Every window that holds the time writes the partner's pivot, so the
    // later of two overlapping ones wins.
    Ref<Character> partner = session->GetPlayerByIndex(m_iPartnerIndex);
    Ref<Character> p0 = session->GetPlayer();
    for (int32_t i = 0; i < m_hSwingWindows->get_Count(); ++i)
    {
        Ref<FrameWindow> w = m_hSwingWindows->get_Item(i);
        if (!w->Contains(levelTime))
            continue;
        const float e = w->GetElapsed(levelTime);
        // Offsets are read afresh on each step, so the swing still heads for player 0 when either
        // rider changes its lateral position during the window.
        const float u = partner->GetLateralOffset(true), v = p0->GetLateralOffset(true);
        Ref<Z::Transform> body = MountBodyOf(partner);
        // The local x is the way covered from the partner's own offset. With u = -2, v = 2 and the
        // curve at 0.5, the blend gives 0 and x is 2; at 1 it is 4, level with player 0.
        body->set_localPosition(Z::Vector3(Z::Mathf::Lerp(u, v, m_hSwingCurve->Evaluate(e)) - u, 0.0f, 0.0f));
        // The yaw grows with the distance between the two and its sign depends on the side. With u
        // = -2 and v = 2 it is -4 times the yaw per unit, scaled by the yaw curve.
        body->set_localRotation(Z::Quaternion::Euler(0.0f, kYawPerUnit * (u - v) * m_hYawCurve->Evaluate(e), 0.0f));
    }
    StepMorph(dt);
}

void MountControllerSwing::UpdateCameraRecord(Ref<CameraPathState> record, float, float)
{
    Ref<GameSessionState> session = GetSession();
    // Outside a timed section the record is left exactly as it came in, so the camera's usual
    // lateral values stand.
    if (!session->IsInTimedSection())
        return;
    record->ignoreTimedSection = true;
    // An angle of -90 gives 1, -45 gives 0.5 and 90 gives -1; angles beyond those are held at the
    // ends.
    const float side = Z::Mathf::Clamp(session->GetSectionAngle() / -90.0f, -1.0f, 1.0f);
    record->lateral = side;
    // Turns the ratio into a distance: 0.5 with a lateral range of 4 gives 2. The side offset
    // below uses the same distance along the right axis of the player's effect space.
    record->rawLateral = side * session->GetFxSettings()->m_fLateralRange;
    Ref<Player> player = rt::Cast<Player>(session->GetPlayer());
    record->sideOffset = player->GetFxSpaceTransform()->get_right() * record->rawLateral;
}

void MountControllerSwing::FollowRiders(float, float)
{
    MountFollowBoards(GetSession(), m_hMount, m_hPartnerMount, m_iPartnerIndex);
}

// --- the anchor board -----------------------------------------------------

namespace
{
// Finds a named child of the character's model. No model or no such child gives null, which the
// callers keep as "no anchor" and MountPlace then ignores.
Ref<Z::Transform> MountModelAnchor(Ref<Character> c, const char* name)
{
    Ref<CharacterModel> model = c != nullptr ? c->GetModel() : nullptr;
    Ref<Z::GameObject> found = MountAlive(model) ? model->FindChild(rt::NewString(name)) : nullptr;
    return MountAlive(found) ? found->get_transform() : nullptr;
}
}  // namespace

void MountControllerAnchor::Ctor()
{
    m_iPartnerIndex = kPartner;
    m_iStartFrame = 500;
}

void MountControllerAnchor::Init(Ref<LevelRunner> runner)
{
    LevelObject::Init(runner);
    m_hMountAnimator = MountInit(GetSession(), m_hMount, true);
    // Taken from the default player, because at Init player 0 can still be the character that
    // MountSwap will replace.
    m_hPlayerAnchor = MountModelAnchor(Ref<Character>(GetSession()->GetDefaultPlayer()), kAnchorName);
    m_hPartnerAnchor = MountModelAnchor(GetSession()->GetPlayerByIndex(m_iPartnerIndex), kAnchorName);
}

void MountControllerAnchor::OnLevelStart()
{
    MountControllerBase::OnLevelStart();
    const float t = m_hRunner != nullptr ? m_hRunner->GetLevelTime(false) : GetSession()->GetLevelTime();
    // The comparison is strict: with the default start frame 500 the flag is false at frame 500
    // and true from 501. Setting it here means a start part way through has the right value before
    // the first update.
    m_bPastStart = FrameTime::ToFrames(t) > m_iStartFrame;
}

void MountControllerAnchor::ResolveAnchors()
{
    Ref<GameSessionState> session = GetSession();
    // An anchor can go away together with its model, so a dead one is looked up again. A living
    // one is reused, which saves searching the model by name on each step.
    if (!MountAlive(m_hPlayerAnchor))
        m_hPlayerAnchor = MountModelAnchor(Ref<Character>(session->GetDefaultPlayer()), kAnchorName);
    if (!MountAlive(m_hPartnerAnchor))
        m_hPartnerAnchor = MountModelAnchor(session->GetPlayerByIndex(m_iPartnerIndex), kAnchorName);
    // The two boards are placed differently: the player's goes on the default player's body, the
    // partner's on the named anchor inside the partner's model.
    MountPlace(m_hMount, MountBodyOf(Ref<Character>(session->GetDefaultPlayer())));
    MountPlace(m_hPartnerMount, m_hPartnerAnchor);
}

void MountControllerAnchor::FollowRiders(float, float)
{
    ResolveAnchors();
    MountPlace(m_hPartnerRider, MountBodyOf(GetSession()->GetPlayerByIndex(m_iPartnerIndex)));
}

void MountControllerAnchor::FollowWhileAnimated(float dt, float levelTime)
{
    // The order decides the final pose. The base call puts the board on player 0's body while its
    // animator is enabled, and so overrides the placement that ResolveAnchors just made.
    ResolveAnchors();
    MountControllerBase::FollowWhileAnimated(dt, levelTime);
}

void MountControllerAnchor::UpdateProgressFlag(float, float levelTime)
{
    // Worked out from the time on each call and not latched, so the flag goes back to false if the
    // level time moves back.
    m_bPastStart = FrameTime::ToFrames(levelTime) > m_iStartFrame;
}

// --- the sword surf -------------------------------------------------------

namespace
{
// Gives the effect component of the character's model, or null if either is missing, so the
// fade-out code needs one test.
Ref<CharacterFx> MountFxOf(Ref<Character> c)
{
    Ref<CharacterModel> model = c != nullptr ? c->GetModel() : nullptr;
    return MountAlive(model) && MountAlive(model->m_hFx) ? model->m_hFx : nullptr;
}

// The up of the player's effect space; world up for a character without one.
Z::Vector3 MountFxUp(Ref<Character> c)
{
    Player* player = c != nullptr ? dynamic_cast<Player*>(c.Get()) : nullptr;
    return player != nullptr && player->m_hFxSpace != nullptr && MountAlive(player->m_hFxSpace->m_hTransform) ? player->m_hFxSpace->m_hTransform->get_up()
                                                                                                        : Z::Vector3(0.0f, 1.0f, 0.0f);
}
}  // namespace

void MountControllerSword::Ctor()
{
    m_iBlendStartFrame = 540;
    m_iBlendEndFrame = 600;
    m_iScoreFrame = 8550;
    m_hCompanions = rt::NewArray<Ref<Z::Transform>>(0);
    m_iWindowFadeFrames = 60;
    m_hCompanionWindowFrames = rt::New<List<Ref<SwordWindowFrames>>>();
    m_hTurnWindowFrames = rt::New<List<Ref<SwordWindowFrames>>>();
    m_hFastShotWindowFrames = rt::New<List<Ref<SwordWindowFrames>>>();
    m_fLeapDuration = 4.0f;
    m_fLeapGap = 3.0f;
    m_hLeapDistanceCurve = rt::New<Z::AnimationCurve>();
    m_hLeapLateralCurve = rt::New<Z::AnimationCurve>();
    m_hLeapHeightCurve = rt::New<Z::AnimationCurve>();
    m_hLeapPitchCurve = rt::New<Z::AnimationCurve>();
    m_hScaleCurve = rt::New<Z::AnimationCurve>();
    // The two keys are both 0 and the shape comes from the tangents: the curve is 2t(1 - t)^2. It
    // gives 0.25 at half way and peaks at about 0.30 near one third, so companions grow quickly,
    // then shrink back to nothing.
    m_hScaleCurve->AddKey(Z::Keyframe(0.0f, 0.0f, 2.0f, 2.0f));
    m_hScaleCurve->AddKey(Z::Keyframe(1.0f, 0.0f, 0.0f, 0.0f));
    m_fCameraLimit = 10.0f;
    m_hCameraCurveA = rt::New<Z::AnimationCurve>();
    m_hCameraCurveB = rt::New<Z::AnimationCurve>();
    m_hCameraCurveC = rt::New<Z::AnimationCurve>();
    m_hCompanionWindows = rt::New<List<Ref<FrameWindow>>>();
    m_hTurnWindows = rt::New<List<Ref<FrameWindow>>>();
    m_hFastShotWindows = rt::New<List<Ref<FrameWindow>>>();
    m_fShotDurationSlow = 1.0f;
    m_fShotDurationFast = 0.3f;
    m_fAimHeightSlow = 0.5f;
    m_fAimHeightFast = 0.5f;
    // Eight shots are made once and move between the two lists. When the free list is empty
    // OnEffectSpawned refuses a further shot, so a shot has to be returned to the free list when
    // it ends.
    m_hShots = rt::New<List<Ref<SwordShot>>>(8);
    m_hFreeShots = rt::New<List<Ref<SwordShot>>>(8);
    for (int32_t i = 0; i < 8; ++i)
        m_hFreeShots->Add(rt::New<SwordShot>());
    m_hLeapCues = rt::New<List<Ref<LeapCue>>>();
    m_hTintCurve = rt::New<Z::AnimationCurve>();
    m_iRideStartFrame = 1200;
    m_iRideEndFrame = 1200;
    m_iFadeOutFrame = 8770;
    m_iFadeOutEndFrame = 9070;
    m_qSwordRotation = Z::Quaternion::get_identity();
    // The largest float means "no tint running", since it is not below the tint's end time. Event
    // 30 sets the time to 0 to start one.
    m_fTintTime = CharacterTypes::kMaxFloat;
    // A negative value stands for "no leap sound yet this run", so the first leap does not have to
    // wait for the gap.
    m_fLastLeapSound = -1.0f;
    m_hActiveLeaps = rt::New<List<int32_t>>(64);
    m_hPlayedLeaps = rt::New<List<int32_t>>(64);
}

void MountControllerSword::Init(Ref<LevelRunner> runner)
{
    LevelObject::Init(runner);
    m_hBlendWindow = rt::New<FrameWindow>(m_iBlendStartFrame, m_iBlendEndFrame);
    m_hRideWindow = rt::New<FrameWindow>(m_iRideStartFrame, m_iRideEndFrame);
    m_hEscortAnimator = MountAlive(m_hEscort) ? m_hEscort->GetComponentInChildren<Z::Animator>(true) : nullptr;
    m_hEscortRider = MountAlive(m_hEscort) ? m_hEscort->GetComponentInChildren<TrackRider>(true) : nullptr;
    // Turns a list of authored frame pairs into time windows. The target is cleared first, so Init
    // can run again, and a missing source list gives no windows.
    auto windows = [](Ref<List<Ref<SwordWindowFrames>>> frames, Ref<List<Ref<FrameWindow>>> into) {
        into->Clear();
        for (int32_t i = 0; frames != nullptr && i < frames->get_Count(); ++i)
            into->Add(rt::New<FrameWindow>(frames->get_Item(i)->m_iStartFrame, frames->get_Item(i)->m_iEndFrame));
    };
    windows(m_hCompanionWindowFrames, m_hCompanionWindows);
    windows(m_hTurnWindowFrames, m_hTurnWindows);
    windows(m_hFastShotWindowFrames, m_hFastShotWindows);
    Ref<Z::GameObject> muzzle = MountAlive(m_hEscort) ? SceneUtil::FindChildByName(m_hEscort->get_gameObject(), rt::NewString(kMuzzleName), true) : nullptr;
    // Without an escort or a child of this name the muzzle is null, and OnEffectSpawned then takes
    // over no spawned effect.
    m_hMuzzle = MountAlive(muzzle) ? muzzle->get_transform() : nullptr;
    Ref<GameAudioManager> audio = Services::GetAudio();
    m_iLeapSound = audio != nullptr ? audio->GetSoundId(rt::NewString(kLeapSoundName)) : -1;
    Ref<GameSessionState> session = GetSession();
    Ref<Z::GameObject> part = MountAlive(m_hEscort) ? SceneUtil::FindChildByName(m_hEscort->get_gameObject(), rt::NewString(kEscortPartName), true) : nullptr;
    m_hEscortPart = MountAlive(part) ? part->GetComponent<Z::Renderer>() : nullptr;
    m_hEscortPartBlock = MountAlive(m_hEscortPart) ? rt::New<RendererPropertyBlock>(m_hEscortPart) : nullptr;
    // The sword's renderer joins player 0's entries, so the player's
    // effects reach it too.
    if (MountAlive(m_hSword))
        if (Ref<Z::Renderer> r = m_hSword->GetComponentInChildren<Z::Renderer>(true))
            if (Player* p = dynamic_cast<Player*>(session->GetPlayer().Get()))
                p->AddExtraRenderer(r);
    // This class does not swap player 0, so the transforms taken here can be used again on later
    // steps without another search.
    m_hBodyPivot = MountBodyOf(session->GetPlayer());
    m_hModelAnchor = MountModelAnchor(session->GetPlayer(), kSwordAnchorName);
    m_hFadeBlock = nullptr;
    if (MountAlive(m_hFadeRenderer))
    {
        m_hFadeBlock = rt::New<RendererPropertyBlock>(m_hFadeRenderer);
        m_hFadeBlock->SetFloat(ShaderPropertyIds::Get(0), 1.0f);
    }
    m_hRiderBody = MountBodyOf(session->GetPlayerByIndex(kRider));
}

void MountControllerSword::RideOn()
{
    // Set before the cast, so the sword moves to the body even if player 0 is not a Player; only
    // the surf mode and the sound set need one.
    m_bRideOn = true;
    if (Player* p = dynamic_cast<Player*>(GetSession()->GetPlayer().Get()))
    {
        p->SetSwordSurfMode(true);
        p->SetSoundSet(kSwordSoundSet);
    }
}

void MountControllerSword::OnLevelStart()
{
    const float t = m_hRunner != nullptr ? m_hRunner->GetLevelTime(false) : GetSession()->GetLevelTime();
    m_fTurnBlend = 0.0f;
    // Shots in flight are dropped: their instances end on their next step.
    for (int32_t i = 0; i < m_hShots->get_Count(); ++i)
    {
        Ref<SwordShot> shot = m_hShots->get_Item(i);
        // A shot without an instance has nothing to end, but it still goes back to the free list
        // with the others.
        if (shot->m_hInstance != nullptr)
            shot->m_hInstance->remaining = -1.0f;
        shot->m_hInstance = nullptr;
        m_hFreeShots->Add(shot);
    }
    // Emptied after the loop, not entry by entry, so the indices stay valid while the shots are
    // moved to the free list.
    m_hShots->Clear();
    m_fTintTime = CharacterTypes::kMaxFloat;
    m_hActiveLeaps->Clear();
    m_hPlayedLeaps->Clear();
    m_fLastLeapSound = -1.0f;
    if (MountAlive(m_hEscortAnimator))
        m_hEscortAnimator->Play(Z::Animator::StringToHash(rt::NewString(kStartStateName)), 1, 0.0f);
    // Cleared first, then set again by RideOn if the start time lies in the ride window. Such a
    // start begins on the sword without event 12.
    m_bRideOn = false;
    ApplyRideBlend(t);
    if (m_hRideWindow->Contains(t))
        RideOn();
    // A start at or after the score frame does not raise the closing event; only a run that passes
    // the frame does so, in UpdateEscort.
    m_bScorePending = FrameTime::ToFrames(t) < m_iScoreFrame;
    // A start past the fade-out shows the effect at once.
    m_bFadeOutStarted = t > FrameTime::ToSeconds(m_iFadeOutFrame);
    if (m_bFadeOutStarted)
        if (Ref<CharacterFx> fx = MountFxOf(GetSession()->GetPlayer()))
            fx->Reset(true, false, 0.0f);
}

void MountControllerSword::ApplyRideBlend(float levelTime)
{
    Ref<Character> p0 = GetSession()->GetPlayer();
    if (p0 == nullptr)
        return;
    // Zero before the blend window, the window's progress inside it and one after it. Because it
    // depends on the time alone, a start at any point gives the right pose scale at once.
    const float blend = m_hBlendWindow->Contains(levelTime) ? m_hBlendWindow->GetProgress(levelTime)
                        : levelTime < m_hBlendWindow->GetStart()  ? 0.0f
                                                                   : 1.0f;
    p0->SetPoseScale(blend);
}

void MountControllerSword::UpdateRide(float, float levelTime)
{
    ApplyRideBlend(levelTime);
    if (m_bFadeOutStarted || FrameTime::ToFrames(levelTime) < m_iFadeOutFrame)
        return;
    m_bFadeOutStarted = true;
    // The length comes from the two authored frames: by default 9070 - 8770 = 300 frames, or 5
    // seconds. The flag above keeps this from starting again on later steps.
    if (Ref<CharacterFx> fx = MountFxOf(GetSession()->GetPlayer()))
        fx->End(false, static_cast<float>(m_iFadeOutEndFrame - m_iFadeOutFrame) / 60.0f);
}

// Returns how far the companions' window has faded in or out, and through the pointer how far the
// time has got through it. Outside the windows both are 0; if windows overlap, the first in the
// list is used.
float MountControllerSword::WindowValue(float levelTime, float* progress)
{
    *progress = 0.0f;
    for (int32_t i = 0; i < m_hCompanionWindows->get_Count(); ++i)
    {
        Ref<FrameWindow> w = m_hCompanionWindows->get_Item(i);
        if (!w->Contains(levelTime))
            continue;
        *progress = w->GetProgress(levelTime);
        const float fade = static_cast<float>(m_iWindowFadeFrames) / 60.0f;
        // In the window's first second the value rises over the fade length: a 30 frame fade
        // reaches 1 after half a second and stays there. In a window shorter than two seconds this
        // test comes before the fade-out test and wins.
        if (levelTime - w->GetStart() < 1.0f)
            return fade > 0.0f ? Z::Mathf::Clamp01((levelTime - w->GetStart()) / fade) : 1.0f;
        // The last second falls straight to 0: for a window that ends at 20 seconds, time 19.25
        // gives 1 - 0.25 = 0.75.
        if (levelTime > w->GetEnd() - 1.0f)
            return 1.0f - (levelTime - (w->GetEnd() - 1.0f));
        return 1.0f;
    }
    return 0.0f;
}

void MountControllerSword::PlaceLeap(Ref<Z::Transform> companion, float u)
{
    Ref<LevelTrack> track = m_hRunner != nullptr ? m_hRunner->GetTrack(0) : nullptr;
    // The length test also protects the division below. Without a usable track the companion keeps
    // its last place.
    if (track == nullptr || !MountAlive(companion) || track->GetLength() <= 0.0f)
        return;
    const float escort = m_hEscortRider != nullptr ? m_hEscortRider->m_fTrackTime : 0.0f;
    // Track positions are fractions of its length, so the curve's distance is divided by that
    // length: 20 units ahead on a track of 200 adds 0.1 to the escort's position.
    const float at = escort + m_hLeapDistanceCurve->Evaluate(u) / track->GetLength();
    const Z::Vector3 forward = track->EvaluateForward(at), up = track->EvaluateUp(at);
    const Z::Vector3 right = Z::Vector3::Cross(up, forward).get_normalized();
    const Z::Vector3 p = track->EvaluatePosition(at) + right * m_hLeapLateralCurve->Evaluate(u) + up * m_hLeapHeightCurve->Evaluate(u);
    // The companion first faces along the track, then pitches about its own x axis. The order of
    // the product matters: reversed, the pitch would turn about the world's axis.
    companion->SetPositionAndRotation(p, Z::Quaternion::LookRotation(forward, up) * Z::Quaternion::Euler(m_hLeapPitchCurve->Evaluate(u), 0.0f, 0.0f));
}

void MountControllerSword::UpdateCompanions(float dt, float levelTime)
{
    float progress = 0.0f;
    m_fWindowValue = WindowValue(levelTime, &progress);
    // The scale comes from the window's progress, not from the fade value. Outside the windows the
    // progress is 0, where the default curve is 0, so the companions shrink away.
    const float scale = m_hScaleCurve->Evaluate(progress);
    for (int32_t i = 0; m_hCompanions != nullptr && i < m_hCompanions->get_Length(); ++i)
        if (Ref<Z::Transform> c = (*m_hCompanions)[i]; MountAlive(c))
            c->set_localScale(Z::Vector3(scale, scale, scale));

    m_hActiveLeaps->Clear();
    // The amounts of overlapping leaps add up here. They start from zero on each step, so the
    // camera loses its additions as soon as no leap is running.
    float camera[3] = {0.0f, 0.0f, 0.0f};
    for (int32_t i = 0; i < m_hLeapCues->get_Count(); ++i)
    {
        Ref<LeapCue> cue = m_hLeapCues->get_Item(i);
        const float start = FrameTime::ToSeconds(cue->m_iStartFrame);
        // A companion index of -1 marks a cue that is not used. A leap runs from its start frame
        // for the leap duration, both ends included.
        if (cue->m_iCompanion == -1 || levelTime < start || levelTime > start + m_fLeapDuration)
            continue;
        // One second into the default four second leap gives 0.25. A duration of zero reads the
        // curves at their end.
        const float u = m_fLeapDuration > 0.0f ? (levelTime - start) / m_fLeapDuration : 1.0f;
        // An index past the array moves no companion, but the cue still adds to the camera and can
        // still play its sound.
        if (m_hCompanions != nullptr && cue->m_iCompanion < m_hCompanions->get_Length())
            PlaceLeap((*m_hCompanions)[cue->m_iCompanion], u);
        camera[0] += m_hCameraCurveA->Evaluate(u);
        camera[1] += m_hCameraCurveB->Evaluate(u);
        camera[2] += m_hCameraCurveC->Evaluate(u);
        m_hActiveLeaps->Add(cue->m_iCompanion);
        // Cues are remembered by their start frame, so two cues that share a frame give one
        // animation and one sound between them.
        bool played = false;
        for (int32_t k = 0; k < m_hPlayedLeaps->get_Count() && !played; ++k)
            played = m_hPlayedLeaps->get_Item(k) == cue->m_iStartFrame;
        if (played)
            continue;
        // No earlier leap sound this run counts as long enough ago.
        if (m_fLastLeapSound < 0.0f || levelTime - m_fLastLeapSound > m_fLeapGap)
        {
            if (MountAlive(m_hEscortAnimator))
                m_hEscortAnimator->Play(Z::Animator::StringToHash(rt::NewString(kLeapStateName)), 0, 0.0f);
            if (Ref<SoundChannelManager> channels = Services::GetObjectFactory()->GetSoundChannels())
                channels->PlaySound(m_iLeapSound, false, nullptr, false, 0.0f, 0.0f);
            m_fLastLeapSound = levelTime;
        }
        // Marked as played even when the gap kept the sound back. Otherwise a leap starting 1
        // second after another would sound late, once the 3 second gap had passed.
        m_hPlayedLeaps->Add(cue->m_iStartFrame);
    }
    if (Ref<GameCamera> gameCamera = m_hRunner != nullptr ? m_hRunner->GetGameCamera() : nullptr)
    {
        // Written on each step, also with zeros, because that is what takes the additions away
        // after a leap. Of the three, only the second is capped.
        gameCamera->SetFieldOfViewAdd(camera[0]);
        gameCamera->SetNoiseIntensityAdd(Z::Mathf::Min(camera[1], m_fCameraLimit));
        gameCamera->SetNoiseAmplitudeAdd(camera[2]);
    }

    UpdateShots(levelTime);

    // The escort turns towards the player inside its turn windows.
    bool turning = false;
    for (int32_t i = 0; i < m_hTurnWindows->get_Count() && !turning; ++i)
        turning = m_hTurnWindows->get_Item(i)->Contains(levelTime);
    // The blend moves by one per second in either direction, so it takes a full second to turn
    // fully on or off, and leaving a window early eases back from where it had got to.
    m_fTurnBlend = Z::Mathf::Clamp01(m_fTurnBlend + (turning ? dt : -dt));
    Ref<Character> p0 = GetSession()->GetPlayer();
    if (!MountAlive(m_hEscort) || p0 == nullptr || p0->m_hRootNode == nullptr)
        return;
    const Z::Vector3 up = MountFxUp(p0);
    const Z::Vector3 towards = p0->m_hRootNode->m_hTransform->get_position() - m_hEscort->get_position();
    // The half turn about the up axis makes the escort's back axis, not its forward axis, point at
    // the player.
    const Z::Quaternion look = Z::Quaternion::LookRotation(towards, up) * Z::Quaternion::Euler(0.0f, -180.0f, 0.0f);
    // The blend starts from the escort's present rotation on each step, so the turn closes in on
    // the player over several steps, and follows if the player moves.
    m_hEscort->set_localRotation(Z::Quaternion::Slerp(m_hEscort->get_localRotation(), look, ObjectFactory::SineEase(m_fTurnBlend)));
}

// Places the spawned effects that belong to the escort and returns true for those. One kind is
// fixed to the muzzle, the other becomes a flying shot; false means this class did not place the
// effect.
bool MountControllerSword::OnEffectSpawned(Ref<SpawnDefinition> definition, Ref<SpawnedEffect> effect, bool, float)
{
    if (definition == nullptr || effect == nullptr || !MountAlive(effect->instance) || !MountAlive(m_hMuzzle))
        return false;
    Ref<Z::Transform> instance = effect->instance->get_transform();
    if (definition->m_hName != nullptr && definition->m_hName->Equals(rt::NewString(kShotMountName)))
    {
        // Parented without keeping the world pose, then zeroed, so the effect sits exactly on the
        // muzzle and moves with it.
        instance->SetParent(m_hMuzzle, false);
        instance->set_localPosition(Z::Vector3(0.0f, 0.0f, 0.0f));
        instance->set_localRotation(Z::Quaternion::get_identity());
        return true;
    }
    if (definition->m_hName == nullptr || !definition->m_hName->Equals(rt::NewString(kShotName)))
        return false;
    Ref<Character> p0 = GetSession()->GetPlayer();
    if (p0 == nullptr || p0->m_hRootNode == nullptr || m_hFreeShots->get_Count() == 0)
        return false;
    const float t = m_hRunner != nullptr ? m_hRunner->GetLevelTime(false) : GetSession()->GetLevelTime();
    // Taken from the end of the list, so removing it shifts no other entry.
    Ref<SwordShot> shot = m_hFreeShots->get_Item(m_hFreeShots->get_Count() - 1);
    m_hFreeShots->RemoveAt(m_hFreeShots->get_Count() - 1);
    shot->m_bFast = false;
    // The time of the spawn decides between fast and slow, and the choice holds for the shot's
    // whole flight even if the window ends meanwhile.
    for (int32_t i = 0; i < m_hFastShotWindows->get_Count() && !shot->m_bFast; ++i)
        shot->m_bFast = m_hFastShotWindows->get_Item(i)->Contains(t);
    shot->m_fDuration = shot->m_bFast ? m_fShotDurationFast : m_fShotDurationSlow;
    shot->m_fStartTime = t;
    const Z::Vector3 up = MountFxUp(p0);
    const Z::Vector3 root = p0->m_hRootNode->m_hTransform->get_position();
    // The aim is a point above the player's root, fixed at this moment; the shot flies straight
    // and does not follow the player until it has arrived.
    const Z::Vector3 aim = root + up * (shot->m_bFast ? m_fAimHeightFast : m_fAimHeightSlow);
    shot->m_vStartPoint = m_hMuzzle->get_position();
    shot->m_vDirection = aim - shot->m_vStartPoint;
    shot->m_vTargetOffset = aim - root;
    // Has to be worked out before the direction is normalised, as it needs the full distance.
    // Twelve units give 12 per second for the default slow shot and 12 / 0.3 = 40 for the fast
    // one.
    shot->m_fSpeed = shot->m_fDuration > 0.0f ? shot->m_vDirection.get_magnitude() / shot->m_fDuration : 0.0f;
    shot->m_vDirection = shot->m_vDirection.get_normalized();
    shot->m_hInstance = effect;
    instance->SetPositionAndRotation(shot->m_vStartPoint, Z::Quaternion::LookRotation(shot->m_vDirection));
    m_hShots->Add(shot);
    return true;
}

void MountControllerSword::UpdateShots(float levelTime)
{
    Ref<Character> p0 = GetSession()->GetPlayer();
    // Goes backwards because finished shots are removed inside the loop; going forwards would skip
    // the entry after each removal.
    for (int32_t i = m_hShots->get_Count() - 1; i >= 0; --i)
    {
        Ref<SwordShot> shot = m_hShots->get_Item(i);
        const float elapsed = levelTime - shot->m_fStartTime;
        // A fast shot goes as it lands; a slow one lingers two seconds.
        const bool done = elapsed > shot->m_fDuration + (shot->m_bFast ? 0.0f : 2.0f);
        Ref<Z::GameObject> instance = shot->m_hInstance != nullptr ? shot->m_hInstance->instance : nullptr;
        // An instance that has already gone ends its shot too, so the shot returns to the free
        // list and does not stay blocked.
        if (done || !MountAlive(instance))
        {
            if (shot->m_hInstance != nullptr)
                shot->m_hInstance->remaining = -1.0f;
            shot->m_hInstance = nullptr;
            m_hShots->RemoveAt(i);
            m_hFreeShots->Add(shot);
            continue;
        }
        Ref<Z::Transform> t = instance->get_transform();
        if (elapsed <= shot->m_fDuration)
        {
            // The position is worked out from the start point and the time passed, not added up
            // step by step, so uneven steps cause no drift and the shot arrives exactly at its
            // duration.
            t->set_position(shot->m_vStartPoint + shot->m_vDirection * (shot->m_fSpeed * elapsed));
            continue;
        }
        // After arriving, a slow shot shrinks to nothing over one second: 0.25 seconds after
        // landing the scale is 0.75. It stays at zero for the rest of its two seconds.
        const float scale = 1.0f - Z::Mathf::Clamp01(elapsed - shot->m_fDuration);
        t->set_localScale(Z::Vector3(scale, scale, scale));
        // The offset stored at the spawn is added to the player's present root, so the shrinking
        // shot stays with the player as it moves.
        if (p0 != nullptr && p0->m_hRootNode != nullptr)
            t->set_position(p0->m_hRootNode->m_hTransform->get_position() + shot->m_vTargetOffset);
    }
}

void MountControllerSword::UpdateEscort(float dt, float levelTime)
{
    Ref<GameSessionState> session = GetSession();
    if (m_hEscortPartBlock != nullptr)
    {
        // The tint the renderer carries now is read back and put into the escort's own block.
        // Applying the block would otherwise put an old tint over one that something else has set.
        Ref<Z::MaterialPropertyBlock> current = rt::New<Z::MaterialPropertyBlock>();
        m_hEscortPart->GetPropertyBlock(current);
        m_hEscortPartBlock->SetColor(ShaderPropertyIds::Get(kMountTintEntry), current->GetColor(ShaderPropertyIds::Get(kMountTintEntry)));
        // The tint runs until the curve's last key. Outside it the two properties take their
        // resting values, 0.02 and 20.
        const bool tinting = m_fTintTime < m_fTintEnd;
        m_hEscortPartBlock->SetFloat(rt::NewString(kEscortTintAmount), tinting ? m_hTintCurve->Evaluate(m_fTintTime) : 0.02f);
        m_hEscortPartBlock->SetFloat(rt::NewString(kEscortTintPower), tinting ? 30.0f : 20.0f);
    }
    // Advanced after it was used, so the step after event 30 reads the curve at 0. At the largest
    // float adding dt changes nothing, and the idle mark holds.
    m_fTintTime += dt;
    if (MountAlive(m_hSword) && m_hSword->get_isActiveAndEnabled())
    {
        // Either flag puts the sword on the body. After event 14 it stays there even when event 13
        // clears the other flag; with both clear it hangs on the model's anchor.
        MountPlace(m_hSword->get_transform(), m_bRideOn || m_bRideHold ? m_hBodyPivot : m_hModelAnchor);
        if (Ref<Z::Animator> own = MountModelAnimator(session->GetPlayer()); MountAlive(own))
        {
            m_hSword->SetFloat(rt::NewString(kMountLeanParameter), own->GetFloat(rt::NewString(kMountLeanParameter)));
            m_hSword->SetFloat(rt::NewString(kMountSegmentParameter), own->GetFloat(rt::NewString(kMountSegmentParameter)));
        }
        // Remembered for HoldSword, which puts the sword back to exactly this pose. That only
        // works if this method has run earlier.
        m_vSwordPosition = m_hSword->get_transform()->get_position();
        m_qSwordRotation = m_hSword->get_transform()->get_rotation();
    }
    if (m_hFadeBlock != nullptr)
    {
        Ref<CharacterModel> model = session->GetPlayer() != nullptr ? session->GetPlayer()->GetModel() : nullptr;
        float fade = 0.0f;
        if (MountAlive(model) && MountAlive(model->m_hMainRenderer))
        {
            Ref<Z::MaterialPropertyBlock> current = rt::New<Z::MaterialPropertyBlock>();
            model->m_hMainRenderer->GetPropertyBlock(current);
            fade = current->GetFloat(ShaderPropertyIds::Get(kMountFadeEntry));
        }
        // The opposite of the fade the player's model carries: 0.3 on the model gives 0.7 here, so
        // one appears as the other goes. Without a model the value is 1.
        m_hFadeBlock->SetFloat(ShaderPropertyIds::Get(kMountFadeEntry), 1.0f - fade);
    }
    if (m_bScorePending && FrameTime::ToFrames(levelTime) >= m_iScoreFrame)
    {
        m_bScorePending = false;
        session->RaiseScoreEventAt(kClosingScoreEvent, -1, 0.0f, 0.0f, 0.0f);
    }
    MountPlace(m_hRiderFollower, m_hRiderBody);
}

void MountControllerSword::HoldSword()
{
    // Undoes whatever moved the sword after UpdateEscort. A sword that is switched off is skipped,
    // as UpdateEscort records no new pose for it either.
    if (MountAlive(m_hSword) && m_hSword->get_isActiveAndEnabled())
        m_hSword->get_transform()->SetPositionAndRotation(m_vSwordPosition, m_qSwordRotation);
}

void MountControllerSword::ApplyVisuals()
{
    if (m_hEscortPartBlock != nullptr)
        m_hEscortPartBlock->Apply();
    if (m_hFadeBlock != nullptr)
        m_hFadeBlock->Apply();
}

void MountControllerSword::OnMountEvent(Ref<System::Object>, int32_t code, float)
{
    switch (code)
    {
    case 12:
        RideOn();
        break;
    case 13:
        // Only the flag is cleared; the surf mode and the sound set that RideOn chose stay on the
        // player.
        m_bRideOn = false;
        break;
    case 14:
        m_bRideHold = true;
        break;
    case 15:
        // This binds the feet of the current player 0, as the sword level has no swap to the
        // default player.
        MountBindFeet(GetSession()->GetPlayer(), m_hLeftFootTarget, m_hRightFootTarget);
        break;
    case 30:
    {
        // Restarts the tint from the beginning, even if one is still running. A curve without keys
        // gives an end time of 0, so no tint shows.
        m_fTintTime = 0.0f;
        const int32_t keys = m_hTintCurve->get_length();
        m_fTintEnd = keys > 0 ? m_hTintCurve->get_Item(keys - 1).m_Time : 0.0f;
        if (Ref<ReactionTable> reactions = Services::GetReactions())
            if (Ref<ReactionEntry> e = reactions->GetByName(rt::NewString(kTintReaction)))
                reactions->TriggerScaled(e->m_iTriggerCode, 1.0f, 1.0f);
        break;
    }
    default:
        break;
    }
}

// --- the dragon -----------------------------------------------------------

namespace
{
bool DragonScoresCue(int32_t id)
{
    // The accepted ids are not one unbroken range: 23337 to 23339 and 23349 lie between accepted
    // ones and are left out.
    return id == 23336 || (id >= 23340 && id <= 23348) || id == 23350 || id == 23351 || id == 23352;
}

Ref<Z::Transform> DragonNamedObject(const char* name)
{
    Ref<Z::GameObject> go = Z::GameObject::Find(rt::NewString(name));
    return MountAlive(go) ? go->get_transform() : nullptr;
}

// Every renderer under the anchor drawn with one of the world materials
// and a shared mesh joins the block; each such mesh grows once, so the
// bending world shader is not culled.
void DragonCollectWorld(Ref<Z::Transform> anchor, Ref<rt::Array<Ref<Z::Material>>> materials, Ref<RendererPropertyBlock> block,
                        Ref<List<Ref<Z::Mesh>>> grown)
{
    if (!MountAlive(anchor) || materials == nullptr)
        return;
    Ref<rt::Array<Ref<Z::Renderer>>> renderers = anchor->GetComponentsInChildren<Z::Renderer>(true);
    for (int32_t i = 0; i < renderers->get_Length(); ++i)
    {
        Ref<Z::Renderer> r = (*renderers)[i];
        Ref<Z::Material> shared = r->get_sharedMaterial();
        bool world = false;
        // Materials are compared by identity, so a renderer drawn with its own copy of a world
        // material is not counted. Empty entries in the array are passed over.
        for (int32_t m = 0; m < materials->get_Length() && !world; ++m)
            world = MountAlive((*materials)[m]) && (*materials)[m].Get() == shared.Get();
        Ref<Z::MeshFilter> filter = world ? r->GetComponent<Z::MeshFilter>() : nullptr;
        Ref<Z::Mesh> mesh = MountAlive(filter) ? filter->get_sharedMesh() : nullptr;
        if (!MountAlive(mesh))
            continue;
        // The renderer is added before the mesh is checked: several renderers may share one mesh,
        // and each of them needs the block even though the mesh grows once.
        block->AddRenderer(r);
        bool seen = false;
        for (int32_t k = 0; k < grown->get_Count() && !seen; ++k)
            seen = grown->get_Item(k).Get() == mesh.Get();
        if (seen)
            continue;
        grown->Add(mesh);
        Z::Bounds b = mesh->get_bounds();
        // Extents are half sizes, so the box becomes 200 units wider in x and z and 400 taller.
        // Growing it once per renderer would enlarge a shared mesh again and again.
        b.set_extents(b.get_extents() + Z::Vector3(100.0f, 200.0f, 100.0f));
        mesh->set_bounds(b);
    }
}
}  // namespace

void MountControllerDragon::Ctor()
{
    m_hWorldCurve = rt::New<Z::AnimationCurve>();
    m_fWorldConstant = 450.0f;
    m_fLevelValueA = 3.0f;
    m_fLevelValueB = 0.1f;
    m_fLevelValueC = 0.05f;
    m_fLevelValueD = 3.0f;
    m_fLevelValueE = 0.02f;
    m_fLevelValueF = 0.05f;
    m_hWorldMaterials = rt::NewArray<Ref<Z::Material>>(4);
    m_fRotorSpeed = 60.0f;
    m_vZoneHalfSize = Z::Vector3(1.0f, 0.0f, 1.0f);
    m_vZoneForward = Z::Vector3(0.0f, 0.0f, 1.0f);
    m_vZoneRight = Z::Vector3(1.0f, 0.0f, 0.0f);
    m_vZonePosition = Z::Vector3(kNoZone, 0.0f, kNoZone);
    m_iActiveZone = -1;
    m_hZones = rt::New<List<Ref<SceneNode>>>();
    m_iNearestIndex = -1;
    m_fNearestDistance = CharacterTypes::kMaxFloat;
    m_hProps = rt::New<List<Ref<DragonPropRecord>>>();
    m_hPosedParts = rt::New<List<Ref<DragonPosedPart>>>();
    m_hRotors = rt::New<List<Ref<DragonRotor>>>();
    m_iLastRoar = -1;
    m_hRoarSounds = rt::New<List<int32_t>>();
}

void MountControllerDragon::Init(Ref<LevelRunner> runner)
{
    LevelObject::Init(runner);
    Ref<GameSessionState> session = GetSession();
    session->GetDefaultPlayer();
    // A runner without its anchors has no world to find.
    Ref<Z::Transform> first = runner != nullptr && MountAlive(runner->m_hAnchorA) ? runner->GetAnchorTransform(false) : nullptr;
    Ref<Z::Transform> second = runner != nullptr && MountAlive(runner->m_hAnchorB) ? runner->GetAnchorTransform(true) : nullptr;
    Ref<ObjectFactory> factory = Services::GetObjectFactory();
    Ref<SceneUtil> util = factory != nullptr ? factory->GetSceneUtil() : nullptr;
    m_hZones->Clear();
    if (MountAlive(first) && util != nullptr)
    {
        Ref<SceneUtil::ObjectList> found = rt::New<SceneUtil::ObjectList>();
        // The zones are looked for under the first anchor only, while the world's renderers are
        // collected from both.
        util->FindChildrenWithTag(first->get_gameObject(), rt::NewString(kZoneTag), found, true);
        for (int32_t i = 0; i < found->get_Count(); ++i)
            m_hZones->Add(util->WrapGameObject(found->get_Item(i)));
    }
    m_hWorldBlock = rt::New<RendererPropertyBlock>();
    // One list serves both calls below, so a mesh used under both anchors is still enlarged a
    // single time.
    Ref<List<Ref<Z::Mesh>>> grown = rt::New<List<Ref<Z::Mesh>>>();
    DragonCollectWorld(first, m_hWorldMaterials, m_hWorldBlock, grown);
    DragonCollectWorld(second, m_hWorldMaterials, m_hWorldBlock, grown);
    CollectSceneParts();
    m_hDragonAnimator = MountAlive(m_hDragon) ? m_hDragon->GetComponent<Z::Animator>() : nullptr;
    // An unknown name gives id 0, so the list always holds four sounds.
    Ref<GameAudioManager> audio = Services::GetAudio();
    m_hRoarSounds->Clear();
    for (int32_t i = 0; i < kRoarCount; ++i)
        m_hRoarSounds->Add(audio != nullptr ? audio->GetSoundId(rt::NewString((kRoarSoundPrefix + std::to_string(i + 1)).c_str())) : 0);
}

// Finds the scene's props, posed parts and rotors by the names of their root objects and records
// them. Each list is cleared first, and a root that is not found leaves its list empty.
void MountControllerDragon::CollectSceneParts()
{
    m_hProps->Clear();
    if (Ref<Z::Transform> props = m_hRunner != nullptr ? DragonNamedObject(kPropsName) : nullptr)
    {
        // The flag marks a prop inside a group, which UpdateParts then turns against the group's
        // rotation; a prop placed directly under the root is not turned.
        auto add = [this](Ref<LevelProp> prop, bool counterRotate) {
            Ref<DragonPropRecord> r = rt::New<DragonPropRecord>();
            r->m_bCounterRotate = counterRotate;
            r->m_hProp = prop;
            r->m_hPropTransform = prop->GetTransform();
            m_hProps->Add(r);
        };
        // A child without a spawn entry is a group: its own children are
        // the props, turning with it.
        for (int32_t i = 0; i < props->get_childCount(); ++i)
        {
            Ref<Z::Transform> child = props->GetChild(i);
            if (Ref<LevelProp> prop = m_hRunner->FindEntryForObject(child))
                add(prop, false);
            else
                for (int32_t k = 0; k < child->get_childCount(); ++k)
                    if (Ref<LevelProp> nested = m_hRunner->FindEntryForObject(child->GetChild(k)))
                        add(nested, true);
        }
    }
    m_hPosedParts->Clear();
    if (Ref<Z::Transform> posed = DragonNamedObject(kPosedPartsName))
        for (int32_t i = 0; i < posed->get_childCount(); ++i)
        {
            Ref<DragonPosedPart> part = rt::New<DragonPosedPart>();
            part->m_hPart = posed->GetChild(i);
            // The rest pose is recorded before anything has moved the part, since UpdateDragon
            // builds each later pose from it.
            part->m_vRestPosition = part->m_hPart->get_localPosition();
            part->m_qRestRotation = part->m_hPart->get_localRotation();
            m_hPosedParts->Add(part);
        }
    m_hRotors->Clear();
    if (Ref<Z::Transform> rotors = DragonNamedObject(kRotorsName))
        for (int32_t i = 0; i < rotors->get_childCount(); ++i)
        {
            Ref<DragonRotor> rotor = rt::New<DragonRotor>();
            rotor->m_hRotor = rotors->GetChild(i);
            for (int32_t k = 0; k < rotor->m_hRotor->get_childCount(); ++k)
                rotor->m_hChildren->Add(rotor->m_hRotor->GetChild(k));
            m_hRotors->Add(rotor);
        }
}

void MountControllerDragon::OnLevelStart()
{
    Ref<GameSessionState> session = GetSession();
    // Only the swap is shared with the boards: the dragon's rider gets its own mode and sound set
    // below and no foot targets.
    Ref<Player> player = MountSwap(session, m_hSavedPlayer);
    m_iNearestIndex = -1;
    m_fNearestDistance = CharacterTypes::kMaxFloat;
    m_fBoostA = m_fBoostB = 0.0f;
    m_bHeightCatchUpDone = false;
    m_iCueCount = 0;
    player->SetDragonMode(true);
    // The largest float as a duration keeps the zones suspended for longer than any level lasts.
    player->SuspendZones(CharacterTypes::kMaxFloat);
    player->SetSoundSet(6);
    for (int32_t i = 0; i < m_hPosedParts->get_Count(); ++i)
    {
        Ref<DragonPosedPart> part = m_hPosedParts->get_Item(i);
        part->m_qOffset = part->m_qRestRotation;
        if (MountAlive(part->m_hPart))
            part->m_hPart->set_localRotation(part->m_qRestRotation);
    }
}

void MountControllerDragon::OnLevelStop(bool restore)
{
    MountStop(GetSession(), m_hSavedPlayer, restore);
}

void MountControllerDragon::UpdateWorldShader(float dt, float levelTime)
{
    int32_t active = -1;
    // The first active zone in the list is used, so with two active at once the list's order
    // decides.
    for (int32_t i = 0; i < m_hZones->get_Count() && active < 0; ++i)
    {
        Ref<SceneNode> zone = m_hZones->get_Item(i);
        if (zone != nullptr && MountAlive(zone->m_hGameObject) && zone->m_hGameObject->get_activeInHierarchy())
            active = i;
    }
    // When the last zone goes, its position moves to the "no zone" value. The axes and the half
    // size keep their last values and are still sent to the shader.
    if (active != m_iActiveZone && active < 0)
        m_vZonePosition = Z::Vector3(kNoZone, 0.0f, kNoZone);
    m_iActiveZone = active;
    if (active >= 0)
    {
        Ref<Z::Transform> t = m_hZones->get_Item(active)->m_hTransform;
        m_vZonePosition = t->get_position();
        m_vZoneForward = t->get_forward();
        m_vZoneRight = t->get_right();
        // The zone's scale is its full size, so a scale of 4, 2, 6 gives half sizes of 2, 1, 3.
        m_vZoneHalfSize = t->get_localScale() * 0.5f;
    }
    m_iNearestIndex = -1;
    m_fNearestDistance = CharacterTypes::kMaxFloat;
    // Each step takes away a share of what is left. At 60 steps a second that share is 8 / 60,
    // about 0.13, so a boost of 1 is 0.87 after one step and fades quickly, then slowly.
    m_fBoostA = Z::Mathf::Lerp(m_fBoostA, 0.0f, 8.0f * dt);
    m_fBoostB = Z::Mathf::Lerp(m_fBoostB, 0.0f, 8.0f * dt);

    Ref<Character> p0 = GetSession()->GetPlayer();
    Z::Vector3 fx, body;
    float lateral = 0.0f;
    if (p0 != nullptr)
    {
        Player* player = dynamic_cast<Player*>(p0.Get());
        if (player != nullptr && player->m_hFxSpace != nullptr && MountAlive(player->m_hFxSpace->m_hTransform))
            fx = player->m_hFxSpace->m_hTransform->get_position();
        if (Ref<Z::Transform> b = MountBodyOf(p0))
            body = b->get_position();
        // A track without a lateral bound gives no ratio rather than a
        // division by zero.
        const float bound = p0->GetLateralBounds().y;
        // An offset of 1.5 with a bound of 3 gives 0.5. Offsets on the negative side are held at
        // 0.
        lateral = bound != 0.0f ? Z::Mathf::Clamp01(p0->GetLateralOffset(false) / bound) : 0.0f;
    }
    auto id = [](int32_t entry) { return ShaderPropertyIds::Get(entry); };
    Ref<RendererPropertyBlock> w = m_hWorldBlock;
    // All the world's values are written on each step, then go to the renderers in one Apply at
    // the end. A value stored in the block after that would wait for the next step.
    w->SetFloat(id(23), m_hWorldCurve != nullptr ? m_hWorldCurve->Evaluate(levelTime) : 0.0f);
    w->SetFloat(id(24), m_fLevelValueA);
    w->SetFloat(id(25), m_fLevelValueD);
    w->SetFloat(id(26), m_fWorldConstant);
    w->SetVector(id(27), Z::Vector4(fx.x, fx.y, fx.z, 1.0f));
    w->SetVector(id(28), Z::Vector4(body.x, body.y, body.z, 0.0f));
    w->SetFloat(id(29), 0.0f);
    w->SetFloat(rt::NewString(kLateralProperty), lateral);
    w->SetFloat(id(30), m_fLevelValueB);
    w->SetFloat(id(31), m_fLevelValueC);
    w->SetFloat(id(32), m_fLevelValueE);
    w->SetFloat(id(33), m_fLevelValueF);
    w->SetVector(id(34), Z::Vector4(m_vZonePosition.x, m_vZonePosition.y, m_vZonePosition.z, 0.0f));
    w->SetVector(id(35), Z::Vector4(m_vZoneForward.x, m_vZoneForward.y, m_vZoneForward.z, 0.0f));
    w->SetVector(id(36), Z::Vector4(m_vZoneRight.x, m_vZoneRight.y, m_vZoneRight.z, 0.0f));
    w->SetFloat(id(37), m_vZoneHalfSize.x);
    w->SetFloat(id(38), m_vZoneHalfSize.y);
    w->SetFloat(id(39), m_vZoneHalfSize.z);
    w->Apply();
}

void MountControllerDragon::UpdateDragon(float dt, float)
{
    Ref<GameSessionState> session = GetSession();
    Ref<Z::Animator> own = MountModelAnimator(session->GetPlayer());
    if (MountAlive(m_hDragonAnimator) && MountAlive(own))
    {
        // The dragon takes two of the three parameters that MountSync copies; the on-segment flag
        // is not passed on to it.
        m_hDragonAnimator->SetFloat(rt::NewString(kMountLeanParameter), own->GetFloat(rt::NewString(kMountLeanParameter)));
        m_hDragonAnimator->SetFloat(rt::NewString(kMountSegmentParameter), own->GetFloat(rt::NewString(kMountSegmentParameter)));
    }
    MountMirrorPivot(session, m_hSavedPlayer);
    // The props sit on the ground the world shader bends, not on an offset.
    for (int32_t i = 0; i < m_hProps->get_Count(); ++i)
        if (Ref<LevelProp> prop = m_hProps->get_Item(i)->m_hProp; !prop->IsAttached())
            prop->SetHeightOffset(0.0f);
    for (int32_t i = 0; i < m_hPosedParts->get_Count(); ++i)
    {
        Ref<DragonPosedPart> part = m_hPosedParts->get_Item(i);
        part->m_qOffset = Z::Quaternion::Slerp(part->m_qOffset, Z::Quaternion::get_identity(), 4.0f * dt);
        if (!MountAlive(part->m_hPart))
            continue;
        // Only the height returns to its rest value; x and z keep what they have, so movement
        // along the ground is not undone.
        Z::Vector3 p = part->m_hPart->get_localPosition();
        p.y = part->m_vRestPosition.y;
        part->m_hPart->set_localPosition(p);
        part->m_hPart->set_localRotation(part->m_qRestRotation * part->m_qOffset);
    }
    TurnRotors(dt);
}

void MountControllerDragon::TurnRotors(float dt)
{
    for (int32_t i = 0; i < m_hRotors->get_Count(); ++i)
    {
        Ref<Z::Transform> rotor = m_hRotors->get_Item(i)->m_hRotor;
        // Neighbouring rotors turn in opposite directions, even indices negative. At the default
        // 60 degrees a second, a step of 1/60 second turns each by one degree.
        if (MountAlive(rotor))
            rotor->Rotate(0.0f, 0.0f, (i % 2 == 0 ? -1.0f : 1.0f) * m_fRotorSpeed * dt);
    }
}

void MountControllerDragon::UpdateParts(float, float)
{
    Ref<Z::Transform> body = MountBodyOf(GetSession()->GetPlayer());
    MountPlace(m_hDragon, body);
    MountPlace(m_hDragonShadow, body);
    m_bHeightCatchUp = false;
    for (int32_t i = 0; i < m_hProps->get_Count(); ++i)
    {
        Ref<DragonPropRecord> r = m_hProps->get_Item(i);
        if (!r->m_bCounterRotate || r->m_hProp->IsAttached() || !MountAlive(r->m_hPropTransform) || r->m_hPropTransform->get_parent() == nullptr)
            continue;
        // Setting the opposite of the parent's yaw cancels it: under a group turned by 90 degrees
        // the prop gets -90 and keeps facing as before. An attached prop is left alone.
        const float yaw = r->m_hPropTransform->get_parent()->get_eulerAngles().y;
        r->m_hPropTransform->set_localRotation(Z::Quaternion::Euler(0.0f, -yaw, 0.0f));
    }
    KeepRotorChildrenUpright();
}

void MountControllerDragon::KeepRotorChildrenUpright()
{
    for (int32_t i = 0; i < m_hRotors->get_Count(); ++i)
    {
        Ref<DragonRotor> rotor = m_hRotors->get_Item(i);
        if (!MountAlive(rotor->m_hRotor))
            continue;
        // The children get the opposite of the rotor's roll: at 30 degrees they are set to -30, so
        // they hang upright while the rotor carries them round. This must follow TurnRotors to
        // match the present angle.
        const float z = rotor->m_hRotor->get_eulerAngles().z;
        for (int32_t k = 0; k < rotor->m_hChildren->get_Count(); ++k)
            if (Ref<Z::Transform> child = rotor->m_hChildren->get_Item(k); MountAlive(child))
                child->set_localRotation(Z::Quaternion::Euler(0.0f, 0.0f, -z));
    }
}

void MountControllerDragon::ApplyMountBoost(Ref<CameraReaction> camera, Ref<PlayerReaction> player)
{
    Ref<GameTunables> tunables = Services::GetTunables();
    Ref<MountTunables> t = tunables != nullptr ? tunables->GetMountTunables() : nullptr;
    if (t == nullptr || camera == nullptr || player == nullptr)
        return;
    const float a = t->m_hBoostCurve != nullptr ? t->m_hBoostCurve->Evaluate(m_fBoostB) : 0.0f;
    // These amounts are added to what the records already hold, so they come on top of other
    // reactions. The mode fields below are overwritten with 2.
    camera->m_fDisplaceAmount += a * t->m_fBoostFactorA;
    camera->m_fDisplacePhase += a * t->m_fBoostFactorB;
    // A zero distance scale reads the curve's far end rather than a NaN.
    const float d = t->m_fDistanceScale != 0.0f ? m_fNearestDistance / t->m_fDistanceScale : CharacterTypes::kMaxFloat;
    player->m_fDisplace += t->m_hDistanceCurve != nullptr ? t->m_hDistanceCurve->Evaluate(d) : 0.0f;
    camera->m_iModeA = camera->m_iModeB = 2;
    player->m_iModeA = player->m_iModeB = 2;
}

void MountControllerDragon::OnCue(int32_t senderId)
{
    if (!DragonScoresCue(senderId))
        return;
    // Counted after the id test, so only scoring cues raise the number. The first one of a run
    // reports 1, because the start sets the count to 0.
    ++m_iCueCount;
    const Z::Vector3 at = MountAlive(MountBodyOf(GetSession()->GetPlayer())) ? MountBodyOf(GetSession()->GetPlayer())->get_position() : Z::Vector3();
    GetSession()->RaiseScoreEventAt(kCueScoreEvent, m_iCueCount, at.x, at.y, at.z);
}

void MountControllerDragon::Roar()
{
    const int32_t count = m_hRoarSounds->get_Count();
    if (count == 0)
        return;
    // The upper end of an integer range is left out, so the index stays inside the list.
    int32_t index = Z::Random::Range(0, count);
    // One sound cannot differ from itself; otherwise draw until it does.
    while (count > 1 && index == m_iLastRoar)
        index = Z::Random::Range(0, count);
    // The strength depends on the dragon's segment value: 0 or more gives 1, -0.25 gives 0.5, and
    // -0.5 or less gives 0. Without an animator the roar has full strength.
    const float v = Z::Mathf::Clamp01(2.0f * (MountAlive(m_hDragonAnimator) ? m_hDragonAnimator->GetFloat(rt::NewString(kMountSegmentParameter)) : 0.0f) + 1.0f);
    if (Ref<SoundChannelManager> channels = Services::GetObjectFactory()->GetSoundChannels())
        channels->PlaySoundEx(m_hRoarSounds->get_Item(index), false, m_hDragon, false, 0.0f, v, 1.0f, 0.0f, 0.0f, 0.0f, Z::Vector3(), 0.0f);
    // Remembered so that the next roar picks a different sound. It is not reset at a level start,
    // so this also holds across a restart.
    m_iLastRoar = index;
    if (Ref<ReactionTable> reactions = Services::GetReactions())
        if (Ref<ReactionEntry> e = reactions->GetByName(rt::NewString(kRoarReaction)))
            reactions->TriggerScaled(e->m_iTriggerCode, v, 1.0f);
    if (Ref<GameInput> input = Services::GetInput())
        input->Rumble(0.4f * v, 0.4f * v, 0.8f);
}
}  // namespace Game

void Game::MountControllerBase::rt_Describe(rt::ClassBuilder<MountControllerBase>& b)
{
    using A = MountControllerBase;
    // Fields with these flags are run-time state that Init or a level start fills in, and are kept
    // out of the saved data. The fields without them are set up in the scene.
    constexpr uint32_t run = rt::kFieldPrivate | rt::kFieldNotSerialized;
    b.Field("m_hMount", &A::m_hMount)
        .Field("m_hLeftFootTarget", &A::m_hLeftFootTarget)
        .Field("m_hRightFootTarget", &A::m_hRightFootTarget)
        .Field("m_hSavedPlayer", &A::m_hSavedPlayer, run)
        .Field("m_hMountAnimator", &A::m_hMountAnimator, run)
        .Field("m_bFeetIK", &A::m_bFeetIK, run);
}

ZERUZ_REGISTER(Game::MountControllerBase)

void Game::MountControllerPair::rt_Describe(rt::ClassBuilder<MountControllerPair>& b)
{
    using A = MountControllerPair;
    constexpr uint32_t run = rt::kFieldPrivate | rt::kFieldNotSerialized;
    b.Ctor<&A::Ctor>()
        .Field("m_hPartnerMount", &A::m_hPartnerMount)
        .Field("m_iPartnerIndex", &A::m_iPartnerIndex, run);
}

void Game::MountControllerSolo::rt_Describe(rt::ClassBuilder<MountControllerSolo>& b)
{
    using A = MountControllerSolo;
    // The frame numbers are saved fields, so the constructor's values are defaults. The pump
    // window carries the run-time flags and keeps its constructor frames.
    constexpr uint32_t run = rt::kFieldPrivate | rt::kFieldNotSerialized;
    b.Ctor<&A::Ctor>()
        .Field("m_hBodyFollower", &A::m_hBodyFollower)
        .Field("m_iReplayFrame", &A::m_iReplayFrame)
        .Field("m_iHandBackFrame", &A::m_iHandBackFrame)
        .Field("m_iFeetIKStartFrame", &A::m_iFeetIKStartFrame)
        .Field("m_iBoardEndFrame", &A::m_iBoardEndFrame)
        .Field("m_iCueFrame", &A::m_iCueFrame)
        .Field("m_hOptionalFollower", &A::m_hOptionalFollower)
        .Field("m_hTintedPart", &A::m_hTintedPart)
        .Field("m_hRampTexture", &A::m_hRampTexture)
        .Field("m_iRampStartFrame", &A::m_iRampStartFrame)
        .Field("m_iRampFrames", &A::m_iRampFrames)
        .Field("m_hBodyEffect", &A::m_hBodyEffect)
        .Field("m_iModelSwapFrame", &A::m_iModelSwapFrame)
        .Field("m_iModelFadeFrames", &A::m_iModelFadeFrames)
        .Field("m_hAnchorEffect", &A::m_hAnchorEffect)
        .Field("m_iFlashFrame", &A::m_iFlashFrame)
        .Field("m_iFlashFrames", &A::m_iFlashFrames)
        .Field("m_hFlashMaterial", &A::m_hFlashMaterial)
        .Field("m_hEffectBlock", &A::m_hEffectBlock, run)
        .Field("m_hTintMaterial", &A::m_hTintMaterial, run)
        .Field("m_hTintRenderers", &A::m_hTintRenderers, run)
        .Field("m_hTintRamp", &A::m_hTintRamp, run)
        .Field("m_hAnchorRenderer", &A::m_hAnchorRenderer, run)
        .Field("m_hAnchorMaterial", &A::m_hAnchorMaterial, run)
        .Field("m_hAnchorBlock", &A::m_hAnchorBlock, run)
        .Field("m_bModelSwapped", &A::m_bModelSwapped, run)
        .Field("m_bFlashActive", &A::m_bFlashActive, run)
        .Field("m_bReplayStarted", &A::m_bReplayStarted, run)
        .Field("m_bCuePending", &A::m_bCuePending, run)
        .Field("m_hFeetIKWindow", &A::m_hFeetIKWindow, run)
        .Field("m_iPumpCount", &A::m_iPumpCount, run)
        .Field("m_fPumpTime", &A::m_fPumpTime, run)
        .Field("m_fPumpInterval", &A::m_fPumpInterval, run)
        .Field("m_hPumpSounds", &A::m_hPumpSounds, run)
        .Field("m_hEffectAnchor", &A::m_hEffectAnchor, run)
        .Field("m_hPumpWindow", &A::m_hPumpWindow, run);
}

void Game::MountControllerSwing::rt_Describe(rt::ClassBuilder<MountControllerSwing>& b)
{
    using A = MountControllerSwing;
    // The morph's duration is run-time state here, so the constructor's 0.3 seconds is not
    // replaced by saved data, unlike the two curves.
    constexpr uint32_t run = rt::kFieldPrivate | rt::kFieldNotSerialized;
    b.Ctor<&A::Ctor>()
        .Field("m_hPartnerMount", &A::m_hPartnerMount)
        .Field("m_iPartnerIndex", &A::m_iPartnerIndex, run)
        .Field("m_hSwingCurve", &A::m_hSwingCurve)
        .Field("m_hYawCurve", &A::m_hYawCurve)
        .Field("m_hSwingFrames", &A::m_hSwingFrames)
        .Field("m_hMorphMeshes", &A::m_hMorphMeshes)
        .Field("m_hMorphRamp", &A::m_hMorphRamp)
        .Field("m_hSwingWindows", &A::m_hSwingWindows, run)
        .Field("m_bMorphActive", &A::m_bMorphActive, run)
        .Field("m_bMorphForward", &A::m_bMorphForward, run)
        .Field("m_hMorphFilter", &A::m_hMorphFilter, run)
        .Field("m_fMorphDuration", &A::m_fMorphDuration, run)
        .Field("m_fMorphTime", &A::m_fMorphTime, run)
        .Field("m_hMorphColours", &A::m_hMorphColours, run)
        .Field("m_hMorphBlock", &A::m_hMorphBlock, run);
}

ZERUZ_REGISTER(Game::MountControllerPair)
ZERUZ_REGISTER(Game::MountControllerSolo)
void Game::MountControllerAnchor::rt_Describe(rt::ClassBuilder<MountControllerAnchor>& b)
{
    using A = MountControllerAnchor;
    constexpr uint32_t run = rt::kFieldPrivate | rt::kFieldNotSerialized;
    b.Ctor<&A::Ctor>()
        .Field("m_hPartnerMount", &A::m_hPartnerMount)
        .Field("m_iPartnerIndex", &A::m_iPartnerIndex, run)
        .Field("m_hPartnerRider", &A::m_hPartnerRider)
        .Field("m_hPlayerAnchor", &A::m_hPlayerAnchor, run)
        .Field("m_hPartnerAnchor", &A::m_hPartnerAnchor, run)
        .Field("m_iStartFrame", &A::m_iStartFrame)
        .Field("m_bPastStart", &A::m_bPastStart, run);
}

ZERUZ_REGISTER(Game::MountControllerSwing)
void Game::MountControllerSword::rt_Describe(rt::ClassBuilder<MountControllerSword>& b)
{
    using A = MountControllerSword;
    // The foot targets are described here because this class does not take them from the board
    // base. The window lists of frames are saved; the time windows made from them are not.
    constexpr uint32_t run = rt::kFieldPrivate | rt::kFieldNotSerialized;
    b.Ctor<&A::Ctor>()
        .Field("m_iBlendStartFrame", &A::m_iBlendStartFrame)
        .Field("m_iBlendEndFrame", &A::m_iBlendEndFrame)
        .Field("m_iScoreFrame", &A::m_iScoreFrame)
        .Field("m_hEscort", &A::m_hEscort)
        .Field("m_hCompanions", &A::m_hCompanions)
        .Field("m_iWindowFadeFrames", &A::m_iWindowFadeFrames)
        .Field("m_hCompanionWindowFrames", &A::m_hCompanionWindowFrames)
        .Field("m_hTurnWindowFrames", &A::m_hTurnWindowFrames)
        .Field("m_hFastShotWindowFrames", &A::m_hFastShotWindowFrames)
        .Field("m_fLeapDuration", &A::m_fLeapDuration)
        .Field("m_fLeapGap", &A::m_fLeapGap)
        .Field("m_hLeapDistanceCurve", &A::m_hLeapDistanceCurve)
        .Field("m_hLeapLateralCurve", &A::m_hLeapLateralCurve)
        .Field("m_hLeapHeightCurve", &A::m_hLeapHeightCurve)
        .Field("m_hLeapPitchCurve", &A::m_hLeapPitchCurve)
        .Field("m_hScaleCurve", &A::m_hScaleCurve)
        .Field("m_fCameraLimit", &A::m_fCameraLimit)
        .Field("m_hCameraCurveA", &A::m_hCameraCurveA)
        .Field("m_hCameraCurveB", &A::m_hCameraCurveB)
        .Field("m_hCameraCurveC", &A::m_hCameraCurveC)
        .Field("m_hLeapCues", &A::m_hLeapCues)
        .Field("m_fShotDurationSlow", &A::m_fShotDurationSlow)
        .Field("m_fShotDurationFast", &A::m_fShotDurationFast)
        .Field("m_fAimHeightSlow", &A::m_fAimHeightSlow)
        .Field("m_fAimHeightFast", &A::m_fAimHeightFast)
        .Field("m_hTintCurve", &A::m_hTintCurve)
        .Field("m_hSword", &A::m_hSword)
        .Field("m_hLeftFootTarget", &A::m_hLeftFootTarget)
        .Field("m_hRightFootTarget", &A::m_hRightFootTarget)
        .Field("m_iRideStartFrame", &A::m_iRideStartFrame)
        .Field("m_iRideEndFrame", &A::m_iRideEndFrame)
        .Field("m_hFadeRenderer", &A::m_hFadeRenderer)
        .Field("m_iFadeOutFrame", &A::m_iFadeOutFrame)
        .Field("m_iFadeOutEndFrame", &A::m_iFadeOutEndFrame)
        .Field("m_hRiderFollower", &A::m_hRiderFollower)
        .Field("m_hEscortAnimator", &A::m_hEscortAnimator, run)
        .Field("m_hEscortRider", &A::m_hEscortRider, run)
        .Field("m_hMuzzle", &A::m_hMuzzle, run)
        .Field("m_bScorePending", &A::m_bScorePending, run)
        .Field("m_fTurnBlend", &A::m_fTurnBlend, run)
        .Field("m_hCompanionWindows", &A::m_hCompanionWindows, run)
        .Field("m_hTurnWindows", &A::m_hTurnWindows, run)
        .Field("m_hFastShotWindows", &A::m_hFastShotWindows, run)
        .Field("m_hShots", &A::m_hShots, run)
        .Field("m_hFreeShots", &A::m_hFreeShots, run)
        .Field("m_fWindowValue", &A::m_fWindowValue, run)
        .Field("m_fTintTime", &A::m_fTintTime, run)
        .Field("m_fTintEnd", &A::m_fTintEnd, run)
        .Field("m_fLastLeapSound", &A::m_fLastLeapSound, run)
        .Field("m_hActiveLeaps", &A::m_hActiveLeaps, run)
        .Field("m_hPlayedLeaps", &A::m_hPlayedLeaps, run)
        .Field("m_bRideOn", &A::m_bRideOn, run)
        .Field("m_bRideHold", &A::m_bRideHold, run)
        .Field("m_hBlendWindow", &A::m_hBlendWindow, run)
        .Field("m_hRideWindow", &A::m_hRideWindow, run)
        .Field("m_hBodyPivot", &A::m_hBodyPivot, run)
        .Field("m_hModelAnchor", &A::m_hModelAnchor, run)
        .Field("m_vSwordPosition", &A::m_vSwordPosition, run)
        .Field("m_qSwordRotation", &A::m_qSwordRotation, run)
        .Field("m_hEscortPart", &A::m_hEscortPart, run)
        .Field("m_hEscortPartBlock", &A::m_hEscortPartBlock, run)
        .Field("m_iLeapSound", &A::m_iLeapSound, run)
        .Field("m_hFadeBlock", &A::m_hFadeBlock, run)
        .Field("m_bFadeOutStarted", &A::m_bFadeOutStarted, run)
        .Field("m_hRiderBody", &A::m_hRiderBody, run);
}

ZERUZ_REGISTER(Game::MountControllerAnchor)
ZERUZ_REGISTER(Game::LeapCue)
ZERUZ_REGISTER(Game::SwordWindowFrames)
void Game::SwordShot::rt_Describe(rt::ClassBuilder<SwordShot>& b)
{
    using A = SwordShot;
    b.Field("m_fStartTime", &A::m_fStartTime)
        .Field("m_fDuration", &A::m_fDuration)
        .Field("m_bFast", &A::m_bFast)
        .Field("m_vDirection", &A::m_vDirection)
        .Field("m_vStartPoint", &A::m_vStartPoint)
        .Field("m_vTargetOffset", &A::m_vTargetOffset)
        .Field("m_fSpeed", &A::m_fSpeed)
        .Field("m_hInstance", &A::m_hInstance);
}
ZERUZ_REGISTER(Game::SwordShot)
ZERUZ_REGISTER(Game::MountControllerSword)

void Game::MountControllerDragon::rt_Describe(rt::ClassBuilder<MountControllerDragon>& b)
{
    using A = MountControllerDragon;
    // The saved player is described here as well, since the dragon keeps its own and calls the
    // shared swap and stop functions directly.
    constexpr uint32_t run = rt::kFieldPrivate | rt::kFieldNotSerialized;
    b.Ctor<&A::Ctor>()
        .Field("m_hWorldCurve", &A::m_hWorldCurve)
        .Field("m_fWorldConstant", &A::m_fWorldConstant)
        .Field("m_fLevelValueA", &A::m_fLevelValueA)
        .Field("m_fLevelValueB", &A::m_fLevelValueB)
        .Field("m_fLevelValueC", &A::m_fLevelValueC)
        .Field("m_fLevelValueD", &A::m_fLevelValueD)
        .Field("m_fLevelValueE", &A::m_fLevelValueE)
        .Field("m_fLevelValueF", &A::m_fLevelValueF)
        .Field("m_hWorldMaterials", &A::m_hWorldMaterials)
        .Field("m_hDragon", &A::m_hDragon)
        .Field("m_hDragonShadow", &A::m_hDragonShadow)
        .Field("m_fRotorSpeed", &A::m_fRotorSpeed)
        .Field("m_vZoneHalfSize", &A::m_vZoneHalfSize, run)
        .Field("m_vZoneForward", &A::m_vZoneForward, run)
        .Field("m_vZoneRight", &A::m_vZoneRight, run)
        .Field("m_vZonePosition", &A::m_vZonePosition, run)
        .Field("m_hWorldBlock", &A::m_hWorldBlock, run)
        .Field("m_bHeightCatchUp", &A::m_bHeightCatchUp)
        .Field("m_iActiveZone", &A::m_iActiveZone, run)
        .Field("m_hZones", &A::m_hZones, run)
        .Field("m_iNearestIndex", &A::m_iNearestIndex, run)
        .Field("m_fNearestDistance", &A::m_fNearestDistance, run)
        .Field("m_fBoostA", &A::m_fBoostA, run)
        .Field("m_fBoostB", &A::m_fBoostB, run)
        .Field("m_bHeightCatchUpDone", &A::m_bHeightCatchUpDone, run)
        .Field("m_hProps", &A::m_hProps, run)
        .Field("m_hPosedParts", &A::m_hPosedParts, run)
        .Field("m_iCueCount", &A::m_iCueCount, run)
        .Field("m_hRotors", &A::m_hRotors, run)
        .Field("m_hSavedPlayer", &A::m_hSavedPlayer, run)
        .Field("m_hDragonAnimator", &A::m_hDragonAnimator, run)
        .Field("m_iLastRoar", &A::m_iLastRoar, run)
        .Field("m_hRoarSounds", &A::m_hRoarSounds, run);
}

void Game::DragonPropRecord::rt_Describe(rt::ClassBuilder<DragonPropRecord>& b)
{
    b.Field("m_bCounterRotate", &DragonPropRecord::m_bCounterRotate)
        .Field("m_hProp", &DragonPropRecord::m_hProp)
        .Field("m_hPropTransform", &DragonPropRecord::m_hPropTransform);
}

ZERUZ_REGISTER(Game::DragonPropRecord)
ZERUZ_REGISTER(Game::DragonPosedPart)
ZERUZ_REGISTER(Game::DragonRotor)
ZERUZ_REGISTER(Game::MountControllerDragon)
