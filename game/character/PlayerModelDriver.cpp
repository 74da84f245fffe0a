/*
 * Runs a frame-timed set piece on player 0 and player 6 by turning the level time into a frame
 * number and comparing it with fixed or authored frames. Init looks up the sounds, the morph's
 * targets and the restartable props; Reset then rebuilds the counters, the carried object and the
 * pieces for the time a seek ends on. The three ticks advance from there, so they rely on both
 * having run. Level events and object codes arrive separately, and stop sounds, drive the morph or
 * change the state of player 0's second animator.
 */
#include "game/character/PlayerModelDriver.h"

#include "game/character/Character.h"
#include "game/character/CharacterParts.h"
#include "game/character/Player.h"
#include "game/character/PlayerAnimDriver.h"
#include "game/flow/FrameTime.h"
#include "game/flow/LevelRunner.h"
#include "game/flow/RunRecords.h"
#include "game/flow/SoundChannelManager.h"
#include "game/levelobjects/LevelProp.h"
#include "game/levelobjects/LevelTrack.h"
#include "game/scoring/ShaderPropertyIds.h"
#include "game/services/GameAudioManager.h"
#include "game/services/ObjectFactory.h"
#include "game/services/ReactionTable.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/SmallRecords.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Shader.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture2D.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// Parameter names and state names go through the same hash, so one record serves both the ticks
// and the code hook.
struct ModelDriverParameters
{
    int32_t toggle = PlayerAnimDriver::AnimatorHash(PlayerModelDriver::kToggleParameter);
    int32_t a = PlayerAnimDriver::AnimatorHash(PlayerModelDriver::kAnimParameterA);
    int32_t b = PlayerAnimDriver::AnimatorHash(PlayerModelDriver::kAnimParameterB);
    int32_t stateA = PlayerAnimDriver::AnimatorHash(PlayerModelDriver::kSecondStateA);
    int32_t stateB = PlayerAnimDriver::AnimatorHash(PlayerModelDriver::kSecondStateB);
};
const ModelDriverParameters& ModelDriverHashes()
{
    static const ModelDriverParameters p;
    return p;
}
}  // namespace

void PlayerModelDriver::Ctor()
{
    m_iPiecesStartFrame = 10140;
    m_iBurstCount = 8;
    m_fBurstInterval = 0.06f;
    m_fBurstAngleMin = 4.0f;
    m_fBurstAngleMax = 20.0f;
    m_fBurstTimer = std::numeric_limits<float>::max();
    // Minus one marks a sound that has not been looked up; ModelDriverSound gives the same value
    // when there is no audio manager.
    m_iLoopSoundA = m_iLoopSoundB = m_iStopSoundA = m_iStopSoundB = -1;
    m_fMorphDuration = 0.3f;
}

namespace
{
// A reference can be set while its m_CachedPtr is already null, so a plain null test is not enough
// before using an engine object.
bool ModelDriverAlive(Z::Object* o)
{
    return o != nullptr && o->m_CachedPtr != nullptr;
}

// Gives null when there is no object factory, so callers test the result before playing or
// stopping anything.
Ref<SoundChannelManager> ModelDriverChannels()
{
    Ref<ObjectFactory> factory = Services::GetObjectFactory();
    return factory != nullptr ? factory->GetSoundChannels() : nullptr;
}

int32_t ModelDriverSound(const char* name)
{
    Ref<GameAudioManager> audio = Services::GetAudio();
    return audio != nullptr ? audio->GetSoundId(rt::NewString(name)) : -1;
}

}  // namespace

void PlayerModelDriver::Init(Ref<LevelRunner> runner)
{
    LevelActor::Init(runner);
    m_iLoopSoundA = ModelDriverSound(kLoopSoundA);
    m_iLoopSoundB = ModelDriverSound(kLoopSoundB);
    m_iStopSoundA = ModelDriverSound(kStopSoundA);
    m_iStopSoundB = ModelDriverSound(kStopSoundB);
    Ref<CharacterModel> model = GetSession()->GetPlayerByIndex(kPartnerSlot)->GetModel();
    Ref<Z::Renderer> renderer = ModelDriverAlive(model.Get()) ? model->m_hMainRenderer : nullptr;
    // Without a live renderer on player 6's model, the morph's mesh filter and property block are
    // left unassigned here.
    if (ModelDriverAlive(renderer.Get()))
    {
        m_hMorphFilter = renderer->GetComponent<Z::MeshFilter>();
        m_hMorphBlock = rt::New<RendererPropertyBlock>(renderer);
    }
    // The field holds a general texture. The cast gives null for any other kind than a 2D texture,
    // and the morph then gets no colour curve.
    Ref<Z::Texture2D> ramp = Ref<Z::Texture2D>(dynamic_cast<Z::Texture2D*>(m_hMorphRamp.Get()));
    m_hMorphColours = ModelDriverAlive(ramp.Get()) ? Services::GetObjectFactory()->GetRampCurve(ramp, 0, 0) : nullptr;
    // The props placed under the spawn parent come back with the level's
    // resets.
    if (m_hSpawnParent != nullptr)
        for (int32_t i = 0; i < m_hSpawnParent->get_childCount(); ++i)
            if (Ref<LevelProp> entry = runner->FindEntryForObject(m_hSpawnParent->GetChild(i)))
                entry->EnableRestart();
}

// The morph's state is kept in this driver's fields, and a MeshMorph is put together from them at
// each call. Callers use it at once as a temporary and hold on to none.
MeshMorph PlayerModelDriver::Morph()
{
    return MeshMorph{m_hMorphFilter, m_hMorphMeshes, m_hMorphBlock, m_hMorphColours, m_bMorphing, m_bMorphForward,
                     m_fMorphStart, m_fMorphDuration, ShaderPropertyIds::Get(kMorphColourEntry)};
}

float PlayerModelDriver::FadeAt(int32_t frame)
{
    // Frame 215 gives 5 / 20 = 0.25, while frame 200 gives -0.5. A caller that can be outside the
    // window and needs a range of 0 to 1 has to clamp, as TickB does.
    return FrameTime::ToSeconds(frame - kFadeStartFrame) / FrameTime::ToSeconds(kFadeFrames);
}

void PlayerModelDriver::OnSeekCompleted()
{
    LevelActor::OnSeekCompleted();
    Reset(m_hRunner->GetLevelTime(false));
}

// Must give a usable state for any start time, not just the level's beginning, since a seek can
// end anywhere.
void PlayerModelDriver::Reset(float levelTime)
{
    const int32_t f = FrameTime::ToFrames(levelTime);
    Ref<GameSessionState> session = GetSession();
    Ref<Character> partner = session->GetPlayerByIndex(kPartnerSlot);
    const float b = FadeAt(f);
    session->GetPlayerByIndex(0)->SetRigLoopVolume(b);
    partner->SetRigLoopVolume(b);
    // The flag replays every toggle the level has passed.
    m_iToggleIndex = 0;
    // The frames must be in ascending order, because the loop stops at the first one not yet
    // passed. With toggles at 100, 200, 300 and 400, a reset at frame 250 leaves the index at 2
    // and the flag false. A toggle exactly on the reset frame is left to TickA, whose comparison
    // includes it.
    m_bToggle = false;
    if (m_hToggleFrames != nullptr)
        for (int32_t i = 0; i < m_hToggleFrames->get_Length() && m_hToggleFrames->data()[i] < f; ++i)
        {
            ++m_iToggleIndex;
            m_bToggle = !m_bToggle;
        }
    if (m_hCarried != nullptr)
    {
        // Parenting without keeping the world pose and then clearing the local position and angles
        // puts the object exactly on the partner's body. Reparent takes it off again when the
        // level resets.
        Ref<Z::Transform> carried = m_hCarried->get_transform();
        carried->SetParent(partner->GetBodyTransform(), false);
        carried->set_localPosition(Z::Vector3());
        carried->set_localEulerAngles(Z::Vector3());
    }
    // A missing list counts as zero pieces. The arrays below are then still created, with no
    // entries, so PosePieces can run without a test of its own.
    const int32_t pieces = m_hPieces != nullptr ? m_hPieces->get_Count() : 0;
    // Captured at the first reset only. By a later reset the pieces may be scaled to zero or
    // partway through their motion, and capturing again would take that for their rest pose.
    if (m_hPieceStates == nullptr)
    {
        m_hPieceSpeeds = rt::NewArray<float>(pieces);
        m_hPieceStates = rt::NewArray<Ref<TransformState>>(pieces);
        for (int32_t i = 0; i < pieces; ++i)
        {
            // Used as a divisor in PosePieces, so a larger number makes a slower piece: 0.5 runs
            // at double rate and 1.5 at two thirds. The range also keeps the divisor away from
            // zero.
            m_hPieceSpeeds->data()[i] = Z::Random::Range(0.5f, 1.5f);
            m_hPieceStates->data()[i] = rt::New<TransformState>();
            m_hPieceStates->data()[i]->CaptureFrom(m_hPieces->get_Item(i));
        }
    }
    // Past the start frame the pieces are posed straight from the frame number; up to and
    // including it they are hidden by a zero scale. TickA uses the same strict comparison, so the
    // two agree on the start frame itself.
    if (f > m_iPiecesStartFrame)
        PosePieces(f);
    else
        for (int32_t i = 0; i < pieces; ++i)
            m_hPieces->get_Item(i)->set_localScale(Z::Vector3());
    // Counter and timer are rearmed together. With the counter alone cleared, the first burst
    // after a reset would wait for the interval to run out.
    m_iBurstsDone = 0;
    m_fBurstTimer = std::numeric_limits<float>::max();
    if (Ref<SoundChannelManager> channels = ModelDriverChannels())
        for (int32_t id : {m_iLoopSoundA, m_iLoopSoundB})
        {
            // Each loop is started and at once set to zero volume, so a reset brings both in
            // silent.
            channels->PlaySound(id, true, nullptr, false, 0.0f, 0.0f);
            channels->SetSoundVolume(id, nullptr, 0.0f);
        }
    // A morph that was running before the seek must not carry on at the new level time.
    Morph().Stop();
}

bool PlayerModelDriver::OnLevelEvent(int32_t id, Ref<System::Object> object)
{
    // The set piece looks first, and the base class sees an id only if it was not taken here.
    // OnObjectEvent follows the same order.
    return OnEventId(id) || LevelActor::OnLevelEvent(id, object);
}

bool PlayerModelDriver::OnObjectEvent(Ref<System::Object> object, int32_t code)
{
    return OnEventCode(code) || LevelActor::OnObjectEvent(object, code);
}

bool PlayerModelDriver::OnEventId(int32_t id)
{
    if (id != kStopEventA && id != kStopEventB)
        return false;
    if (Ref<SoundChannelManager> channels = ModelDriverChannels())
        channels->StopSound(id == kStopEventA ? m_iStopSoundA : m_iStopSoundB, nullptr);
    // The id counts as handled even when there is no channel manager to stop the sound, so it does
    // not go on to the base class.
    return true;
}

bool PlayerModelDriver::OnEventCode(int32_t code)
{
    // The morph has first claim on a code; one it accepts never reaches the animator states below.
    if (Morph().OnCode(code))
        return true;
    if (code != kSecondStateCodeA && code != kSecondStateCodeB)
        return false;
    Ref<Z::Animator> second = GetSession()->GetPlayerByIndex(0)->GetModel()->m_hSecondAnimator;
    // Plays on layer 0 from the start of the state, so a repeated code restarts it.
    second->Play(code == kSecondStateCodeA ? ModelDriverHashes().stateA : ModelDriverHashes().stateB, 0, 0.0f);
    return true;
}

// Finds the track section the player is in or close to, and feeds its position and turn to the
// shaders. Runs on each late tick and does nothing without a section list or section objects.
void PlayerModelDriver::TickSections(Ref<Character> player, Ref<Character> partner)
{
    Ref<List<Ref<TrackSection>>> sections = m_hRunner != nullptr ? m_hRunner->m_hTrackSections : nullptr;
    if (sections == nullptr || m_hSectionObjects == nullptr)
        return;
    Ref<LevelTrack> track = m_hRunner->GetMainTrack();
    // The section bounds are compared with the track distance multiplied by the main track's time
    // scale; with no main track the distance is used as it is.
    const float d = player->GetTrackDistance() * (track != nullptr ? track->GetTimeScale() : 1.0f);
    for (int32_t i = 0; i < sections->get_Count(); ++i)
    {
        TrackSection* s = sections->get_Item(i).Get();
        // A section counts from 500 before its start up to and including its end. With sections
        // 1000 to 2000 and 2000 to 3000, a value of 1800 fits both and the earlier list entry
        // wins; the second takes over only past 2000.
        if (!(s->m_fStart - kSectionLead <= d && d <= s->m_fEnd))
            continue;
        // The first section in range decides, even without an object.
        Ref<Z::Transform> object = i < m_hSectionObjects->get_Count() ? m_hSectionObjects->get_Item(i) : nullptr;
        Ref<Z::Object> check(dynamic_cast<Z::Object*>(m_hSectionCheck.Get()));
        // An engine object has to be alive, while an object of another type only has to be set. An
        // empty field fails the check.
        const bool checkAlive = check != nullptr ? ModelDriverAlive(check.Get()) : m_hSectionCheck != nullptr;
        // Leaving here writes nothing, so the shader globals keep the values from the last
        // successful call.
        if (!ModelDriverAlive(object.Get()) || !checkAlive)
            return;
        Ref<List<PartObject>> attachments = partner->GetModel()->m_hNamedChildren;
        // The attachment is entry 3, so the list needs at least four entries; otherwise the
        // model's own position stands in.
        const Z::Vector3 at = attachments != nullptr && kAttachment < attachments->get_Count()
                                  ? attachments->get_Item(kAttachment)->get_transform()->get_position()
                                  : partner->GetModel()->get_transform()->get_position();
        ApplyShaderGlobals(at, player->GetRootNode()->m_hTransform->get_position(), object->get_localPosition(), m_hRunner->GetSectionAngle(), 0.0f);
        return;
    }
}

// The first three vectors are positions and the next two unit directions, the first of those
// turned about the z axis by the angle. The w component carries the value or zero, with the sign
// turned for the attachment.
void PlayerModelDriver::ApplyShaderGlobals(Z::Vector3 attachment, Z::Vector3 player, Z::Vector3 section, float angle, float value)
{
    auto set = [](int32_t k, Z::Vector3 v, float w) { Z::Shader::SetGlobalVector(rt::NewString(kGlobalNames[k]), Z::Vector4(v.x, v.y, v.z, w)); };
    const Z::Vector3 a = attachment + m_vGlobalsOffset;
    set(0, a, -value);
    set(1, player, 0.0f);
    set(2, section, 0.0f);
    set(3, (Z::Quaternion::Euler(0.0f, 0.0f, angle) * m_vGlobalsDir).get_normalized(), value);
    set(4, m_vGlobalsDir.get_normalized(), value);
    // The turn is sent as a fraction of a full circle, shifted by three quarters: 0 degrees gives
    // 0.75 and 90 degrees gives 1.0. It is not wrapped, so larger angles go above 1.
    Z::Shader::SetGlobalFloat(rt::NewString(kGlobalNames[5]), angle / 360.0f + 0.75f);
}

void PlayerModelDriver::OnLevelReset(bool deactivating)
{
    LevelActor::OnLevelReset(deactivating);
    Reparent();
}

void PlayerModelDriver::Reparent()
{
    Ref<Z::Transform> anchor = m_hRunner != nullptr ? m_hRunner->GetAnchorTransform(false) : nullptr;
    // The local pose is kept, so an object cleared by Reset ends up at the anchor's origin.
    // Without a runner or an anchor it stays where it is.
    if (m_hCarried != nullptr && anchor != nullptr)
        m_hCarried->get_transform()->SetParent(anchor, false);
}

void PlayerModelDriver::TickLast(float, float levelTime)
{
    TickC(levelTime);
}

void PlayerModelDriver::TickC(float levelTime)
{
    // Copying starts at frame 12420, the same frame from which TickA forces the player's pose.
    if (FrameTime::ToFrames(levelTime) <= kPoseForcedAfterFrame)
        return;
    Ref<CharacterModel> model = GetSession()->GetPlayerByIndex(0)->GetModel();
    Ref<System::String> name = rt::NewString(kCopiedParameter);
    // The second animator takes the parameter's value from the model's main animator on each tick,
    // so the two stay matched on it.
    model->m_hSecondAnimator->SetFloat(name.Get(), model->GetAnimator()->GetFloat(name.Get()));
}

// Applies the three curves to the captured rest pose rather than to the current one, so calls do
// not build on each other. The position curve moves a piece along the line from its parent's
// origin: 0 is the origin and 1 the captured place.
void PlayerModelDriver::PosePiece(int32_t i, float u)
{
    Ref<Z::Transform> t = m_hPieces->get_Item(i);
    TransformState* s = m_hPieceStates->data()[i].Get();
    t->set_localScale(s->m_scale * m_hPieceScaleCurve->Evaluate(u));
    t->set_localPosition(s->m_position * m_hPiecePosCurve->Evaluate(u));
    // A curve value of 0.25 gives 480 degrees. Multiplying the yaw on the left turns the piece
    // about its parent's y axis, not about its own tilted one.
    t->set_localRotation(Z::Quaternion::Euler(0.0f, m_hPieceYawCurve->Evaluate(u) * kPieceYawDegrees, 0.0f) * s->m_rotation);
}

void PlayerModelDriver::PosePieces(int32_t frame)
{
    // Pieces captured at the first reset; any added later stay as they are.
    const int32_t n = m_hPieceStates->get_Length();
    // Each piece has its own clock: half a second after the start frame, a piece with divisor 0.5
    // is at curve time 1.0. The pose depends only on the frame, so a seek and steady play agree.
    for (int32_t i = 0; i < n; ++i)
        PosePiece(i, FrameTime::ToSeconds(frame - m_iPiecesStartFrame) / m_hPieceSpeeds->data()[i]);
}

void PlayerModelDriver::Tick(float dt, float levelTime)
{
    TickA(dt, levelTime);
}

void PlayerModelDriver::TickLate(float dt, float levelTime)
{
    TickB(dt, levelTime);
}

void PlayerModelDriver::TickA(float dt, float levelTime)
{
    const int32_t f = FrameTime::ToFrames(levelTime);
    Ref<GameSessionState> session = GetSession();
    Ref<Character> player = session->GetPlayerByIndex(0);
    Ref<Character> partner = session->GetPlayerByIndex(kPartnerSlot);
    // Both ends are included, so frame 210 writes 0 and frame 230 writes 1. Outside the window the
    // ticks leave the volumes alone.
    if (f >= kFadeStartFrame && f <= kFadeStartFrame + kFadeFrames)
    {
        player->SetRigLoopVolume(FadeAt(f));
        partner->SetRigLoopVolume(FadeAt(f));
    }
    // Handles at most one toggle a tick. If a long frame passes two of them, the second follows on
    // the next tick, so none is lost. The index test keeps the read inside the array once all are
    // done.
    if (m_hToggleFrames != nullptr && m_iToggleIndex < m_hToggleFrames->get_Length() && f >= m_hToggleFrames->data()[m_iToggleIndex])
    {
        m_bToggle = !m_bToggle;
        player->GetRig()->GetAnimator()->SetFloat(ModelDriverHashes().toggle, m_bToggle ? 1.0f : 0.0f);
        ++m_iToggleIndex;
    }
    if (f >= kFxEndFrame)
    {
        Ref<CharacterFx> fx = partner->GetModel()->m_hFx;
        // Once the effect reports itself off, End is no longer called, although this branch runs
        // on every later tick.
        if (fx != nullptr && !fx->IsOff())
            fx->End(false, 0.0f);
    }
    // The states do not exist until the first reset has captured them.
    if (f > m_iPiecesStartFrame && m_hPieceStates != nullptr)
        PosePieces(f);
    // The session hands out the base type, and the pose flag belongs to Player. It is written on
    // each tick in both directions, so a seek back to an earlier frame clears it.
    if (Player* p = dynamic_cast<Player*>(player.Get()))
        p->SetPoseForced(f > kPoseForcedAfterFrame);
    if (f >= kBurstFrame && m_iBurstsDone < m_iBurstCount)
    {
        // The timer starts at the largest float (which a frame's delta
        // leaves unchanged), so the first tick from the burst frame fires.
        m_fBurstTimer += dt;
        // The timer restarts from zero and drops any overshoot, so bursts fall on whole ticks:
        // with an interval of 0.06 and ticks of 0.025 seconds, one comes every third tick.
        if (m_fBurstTimer > m_fBurstInterval)
        {
            m_fBurstTimer = 0.0f;
            // Counted before the call, so the first burst is the one that sees a count of 1.
            ++m_iBurstsDone;
            StartBurst(m_iBurstsDone == 1);
        }
    }
}

void PlayerModelDriver::StartBurst(bool first)
{
    if (!first)
        return;
    // Camera shake and reaction go with the first burst alone, so they come once per reset,
    // however high the burst count is.
    GetSession()->AddCameraShake(false, kBurstShakeAmplitude, kBurstShakeDuration);
    Services::GetReactions()->Trigger(kBurstReaction);
}

void PlayerModelDriver::TickB(float dt, float levelTime)
{
    const int32_t f = FrameTime::ToFrames(levelTime);
    Ref<GameSessionState> session = GetSession();
    Ref<Character> partner = session->GetPlayerByIndex(kPartnerSlot);
    // A partner whose rig has no Animator (the game's bikes have none) has
    // no layer to weigh: the driver passes over it rather than end the
    // level.
    Ref<CharacterRig> rig = partner->GetRig();
    Ref<Z::Animator> rigAnimator = rig != nullptr ? rig->GetAnimator() : nullptr;
    // Runs from the level's start, where the clamp turns negative fades into weight 0, up to frame
    // 230, where it reaches 1. After that the weight is not touched here.
    if (f <= kFadeStartFrame + kFadeFrames && ModelDriverAlive(rigAnimator.Get()))
        rigAnimator->SetLayerWeight(1, Z::Mathf::Clamp01(FadeAt(f)));
    // The curve is read at the raw level frame, so its keys are laid out in frames, not seconds.
    // An animator that is inactive in the hierarchy is skipped.
    if (m_hSideAnimator != nullptr && m_hSideAnimator->get_gameObject()->get_activeInHierarchy())
        m_hSideAnimator->SetLayerWeight(1, m_hSideWeightCurve->Evaluate(float(f)));
    TickSections(session->GetPlayerByIndex(0), partner);
    Morph().Step(dt, partner->GetTint());
    // These curves count frames from their own start: with m_iAnimFrame at 840, frame 900 reads
    // them at 60. Layer 4 goes to full weight in the same step, and stays so on later ticks.
    if (f >= m_iAnimFrame && m_hAnimCurveA != nullptr)
    {
        Ref<Z::Animator> animator = session->GetPlayerByIndex(0)->GetModel()->GetAnimator();
        animator->SetFloat(ModelDriverHashes().a, m_hAnimCurveA->Evaluate(float(f - m_iAnimFrame)));
        animator->SetFloat(ModelDriverHashes().b, m_hAnimCurveB->Evaluate(float(f - m_iAnimFrame)));
        animator->SetLayerWeight(4, 1.0f);
    }
    if (m_hPoseCopy != nullptr)
    {
        Ref<Z::Transform> body = partner->GetBodyTransform();
        // Copies the body's world position and rotation, so the copy can sit under any parent; its
        // scale is left alone.
        m_hPoseCopy->SetPositionAndRotation(body->get_position(), body->get_rotation());
    }
}
}  // namespace Game

void Game::PlayerModelDriver::rt_Describe(rt::ClassBuilder<PlayerModelDriver>& b)
{
    // Marks the running state the driver keeps for itself, such as counters, sound ids and
    // captured poses. The fields without it are the set piece's settings, the morph's duration
    // among them.
    constexpr uint32_t hidden = rt::kFieldPrivate;
    b.Ctor<&PlayerModelDriver::Ctor>()
        .Field("m_hSectionCheck", &PlayerModelDriver::m_hSectionCheck)
        .Field("m_vGlobalsDir", &PlayerModelDriver::m_vGlobalsDir)
        .Field("m_vGlobalsOffset", &PlayerModelDriver::m_vGlobalsOffset)
        .Field("m_hSectionObjects", &PlayerModelDriver::m_hSectionObjects)
        .Field("m_hCarried", &PlayerModelDriver::m_hCarried)
        .Field("m_hSideAnimator", &PlayerModelDriver::m_hSideAnimator)
        .Field("m_hSideWeightCurve", &PlayerModelDriver::m_hSideWeightCurve)
        .Field("m_iPiecesStartFrame", &PlayerModelDriver::m_iPiecesStartFrame)
        .Field("m_hPiecePosCurve", &PlayerModelDriver::m_hPiecePosCurve)
        .Field("m_hPieceYawCurve", &PlayerModelDriver::m_hPieceYawCurve)
        .Field("m_hPieceScaleCurve", &PlayerModelDriver::m_hPieceScaleCurve)
        .Field("m_hPieces", &PlayerModelDriver::m_hPieces)
        .Field("m_hMixCurve", &PlayerModelDriver::m_hMixCurve)
        .Field("m_hMorphMeshes", &PlayerModelDriver::m_hMorphMeshes)
        .Field("m_hMorphRamp", &PlayerModelDriver::m_hMorphRamp)
        .Field("m_iAnimFrame", &PlayerModelDriver::m_iAnimFrame)
        .Field("m_hAnimCurveA", &PlayerModelDriver::m_hAnimCurveA)
        .Field("m_hAnimCurveB", &PlayerModelDriver::m_hAnimCurveB)
        .Field("m_hBurstObject", &PlayerModelDriver::m_hBurstObject)
        .Field("m_iBurstCount", &PlayerModelDriver::m_iBurstCount)
        .Field("m_fBurstInterval", &PlayerModelDriver::m_fBurstInterval)
        .Field("m_fBurstAngleMin", &PlayerModelDriver::m_fBurstAngleMin)
        .Field("m_fBurstAngleMax", &PlayerModelDriver::m_fBurstAngleMax)
        .Field("m_hPoseCopy", &PlayerModelDriver::m_hPoseCopy)
        .Field("m_hSpawnParent", &PlayerModelDriver::m_hSpawnParent)
        .Field("m_hToggleFrames", &PlayerModelDriver::m_hToggleFrames)
        .Field("m_iToggleIndex", &PlayerModelDriver::m_iToggleIndex, hidden)
        .Field("m_bToggle", &PlayerModelDriver::m_bToggle, hidden)
        .Field("m_hPieceSpeeds", &PlayerModelDriver::m_hPieceSpeeds, hidden)
        .Field("m_hPieceStates", &PlayerModelDriver::m_hPieceStates, hidden)
        .Field("m_iBurstsDone", &PlayerModelDriver::m_iBurstsDone, hidden)
        .Field("m_fBurstTimer", &PlayerModelDriver::m_fBurstTimer, hidden)
        .Field("m_iLoopSoundA", &PlayerModelDriver::m_iLoopSoundA, hidden)
        .Field("m_iLoopSoundB", &PlayerModelDriver::m_iLoopSoundB, hidden)
        .Field("m_iStopSoundA", &PlayerModelDriver::m_iStopSoundA, hidden)
        .Field("m_iStopSoundB", &PlayerModelDriver::m_iStopSoundB, hidden)
        .Field("m_bMorphing", &PlayerModelDriver::m_bMorphing, hidden)
        .Field("m_hMorphFilter", &PlayerModelDriver::m_hMorphFilter, hidden)
        .Field("m_fMorphDuration", &PlayerModelDriver::m_fMorphDuration)
        .Field("m_fMorphStart", &PlayerModelDriver::m_fMorphStart, hidden)
        .Field("m_bMorphForward", &PlayerModelDriver::m_bMorphForward, hidden)
        .Field("m_hMorphColours", &PlayerModelDriver::m_hMorphColours, hidden)
        .Field("m_hMorphBlock", &PlayerModelDriver::m_hMorphBlock, hidden);
}

ZERUZ_REGISTER(Game::PlayerModelDriver)
