#include "game/actors/MountControllers.h"

#include <cmath>
#include <string>

#include "game/camera/GameCamera.h"
#include "game/character/Character.h"
#include "game/character/CharacterParts.h"
#include "game/character/Player.h"
#include "game/flow/FrameTime.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/flow/SoundChannelManager.h"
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
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"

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
constexpr int32_t kMountLongboardSoundSet = 3;
constexpr int32_t kMountFeetOnEvent = 10;
constexpr int32_t kMountFeetOffEvent = 11;

bool MountAlive(Ref<Z::Object> o)
{
    return o != nullptr && o->m_CachedPtr != nullptr;
}

void MountPlace(Ref<Z::Transform> what, Ref<Z::Transform> at)
{
    if (MountAlive(what) && MountAlive(at))
        what->SetPositionAndRotation(at->get_position(), at->get_rotation());
}

Ref<Z::Transform> MountBodyOf(Ref<Character> c)
{
    return c != nullptr && c->m_hBodyNode != nullptr ? c->m_hBodyNode->m_hTransform : nullptr;
}

Ref<Z::Transform> MountPivotOf(Ref<Character> c)
{
    return c != nullptr && c->m_hPivotNode != nullptr ? c->m_hPivotNode->m_hTransform : nullptr;
}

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
    solver->GetEffector(IKKit::kLeftFoot)->target = leftFoot;
    solver->GetEffector(IKKit::kRightFoot)->target = rightFoot;
    for (int32_t hand : {IKKit::kLeftHand, IKKit::kRightHand})
    {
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
    Ref<Player> player = session->GetDefaultPlayer();
    Ref<rt::Array<Ref<Z::Renderer>>> renderers = mount->GetComponentsInChildren<Z::Renderer>(true);
    for (int32_t i = 0; i < renderers->get_Length(); ++i)
    {
        Ref<Z::Renderer> r = (*renderers)[i];
        Ref<PlayerRendererEntry> e = rt::New<PlayerRendererEntry>();
        e->m_bOwnBlock = true;
        e->m_hRenderer = r;
        e->m_hMaterial = r->get_sharedMaterial();
        e->m_hBlock = rt::New<RendererPropertyBlock>(r);
        e->m_bAdded = true;
        player->m_hRendererEntries->Add(e);
    }
    return searchChildren ? mount->GetComponentInChildren<Z::Animator>(true) : mount->GetComponent<Z::Animator>();
}

// The default player takes the level character's place once (a restart
// while it already is player 0 keeps the first saved character), rides the
// board with its feet on the two targets and its hands free.
void MountStart(Ref<GameSessionState> session, Ref<Character>& saved, Ref<Z::Transform> leftFoot, Ref<Z::Transform> rightFoot)
{
    Ref<Player> player = session->GetDefaultPlayer();
    Ref<Character> current = session->GetPlayer();
    if (current != nullptr && !current->IsDefaultModel())
    {
        saved = current;
        session->SetPlayer(Ref<Character>(player), true);
        player->SetTargetLateralOffset(saved->GetLateralOffset(false), true);
        player->SetTargetHeightOffset(saved->m_fHeightOffset, true);
        player->MoveAlongTrack(true, false, CharacterTypes::V3(), -1, 0.0f, saved->GetTrackDistance(), 1.0f, 1.0f);
    }
    player->SetLongboardMode(true);
    player->SetSoundSet(kMountLongboardSoundSet);
    MountBindFeet(Ref<Character>(player), leftFoot, rightFoot);
}

void MountResetPivot(Ref<Character> c)
{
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
    Ref<Character> current = session->GetPlayer();
    if (!restore || current == nullptr || current.Get() != static_cast<Character*>(session->GetDefaultPlayer().Get()))
        return;
    MountResetPivot(current);
    if (saved != nullptr)
        session->SetPlayer(saved, false);
}

void MountFeetIK(Ref<GameSessionState> session, bool on)
{
    if (Ref<IKKit::BipedSolver> solver = MountSolverOf(Ref<Character>(session->GetDefaultPlayer())))
        solver->IKPositionWeight = on ? 1.0f : 0.0f;
}

// The board's animator follows the player's three parameters; the saved
// character's pivot animation shows on the default player.
void MountSync(Ref<GameSessionState> session, Ref<Z::Animator> board, Ref<Character> saved)
{
    Ref<Character> p0 = session->GetPlayer();
    Ref<Z::Animator> own = MountModelAnimator(p0);
    if (MountAlive(board) && MountAlive(own))
    {
        board->SetFloat(rt::NewString(kMountLeanParameter), own->GetFloat(rt::NewString(kMountLeanParameter)));
        board->SetFloat(rt::NewString(kMountSegmentParameter), own->GetFloat(rt::NewString(kMountSegmentParameter)));
        board->SetBool(rt::NewString(kMountOnSegmentParameter), own->GetBool(rt::NewString(kMountOnSegmentParameter)));
    }
    if (p0 == nullptr || p0.Get() != static_cast<Character*>(session->GetDefaultPlayer().Get()))
        return;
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
    if ((channel != 0 && channel != 6 && channel != 7) || !MountAlive(board))
        return;
    if (crossFade)
        board->CrossFadeInFixedTime(stateHash, duration, 0);
    else
        board->Play(stateHash, 0, 0.0f);
}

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
    MountStart(GetSession(), m_hSavedPlayer, m_hLeftFootTarget, m_hRightFootTarget);
}

void MountControllerBase::OnLevelStop(bool restore)
{
    MountStop(GetSession(), m_hSavedPlayer, restore);
}

void MountControllerBase::UpdateFeetIK(float, float)
{
    MountFeetIK(GetSession(), m_bFeetIK);
}

void MountControllerBase::SyncMountAnimator(float, float)
{
    MountSync(GetSession(), m_hMountAnimator, m_hSavedPlayer);
}

void MountControllerBase::FollowWhileAnimated(float, float)
{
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
    MountFollowBoards(GetSession(), m_hMount, m_hPartnerMount, m_iPartnerIndex);
}

// --- the solo board -------------------------------------------------------

void MountControllerSolo::Ctor()
{
    m_bFeetIK = true;
    m_iReplayFrame = 8220;
    m_iHandBackFrame = 9020;
    m_iFeetIKStartFrame = 4590;
    m_iBoardEndFrame = 8220;
    m_iCueFrame = 2620;
    m_fPumpInterval = kPumpIntervalMax;
    m_hPumpSounds = rt::NewArray<int32_t>(kPumpSoundCount);
    m_hPumpWindow = rt::New<FrameWindow>(1160, 1470);
}

void MountControllerSolo::Init(Ref<LevelRunner> runner)
{
    LevelObject::Init(runner);
    m_hMountAnimator = MountInit(GetSession(), m_hMount, false);
    m_hFeetIKWindow = rt::New<FrameWindow>(m_iFeetIKStartFrame, m_iBoardEndFrame);
    Ref<GameAudioManager> audio = Services::GetAudio();
    for (int32_t i = 0; i < kPumpSoundCount; ++i)
        (*m_hPumpSounds)[i] = audio != nullptr ? audio->GetSoundId(rt::NewString((kPumpSoundPrefix + std::to_string(i + 1)).c_str())) : -1;
}

void MountControllerSolo::OnLevelStart()
{
    Ref<GameSessionState> session = GetSession();
    const float t = m_hRunner != nullptr ? m_hRunner->GetLevelTime(false) : session->GetLevelTime();
    const int32_t frame = FrameTime::ToFrames(t);
    m_bReplayStarted = false;
    m_bCuePending = frame < m_iCueFrame;
    m_iPumpCount = 0;
    m_fPumpTime = 0.0f;
    m_fPumpInterval = kPumpIntervalMax;
    MountControllerBase::OnLevelStart();
    // The saved character stays switched off, as the swap left it.
    if (m_hSavedPlayer != nullptr)
        m_hSavedPlayer->SetActive(false, true);
    m_hEffectAnchor = nullptr;
    if (MountAlive(m_hBodyEffect))
        if (Ref<Z::GameObject> anchor = SceneUtil::FindChildByName(m_hBodyEffect->get_gameObject(), rt::NewString(kEffectAnchorName), true))
            m_hEffectAnchor = anchor->get_transform();
}

void MountControllerSolo::UpdateFeetIK(float, float levelTime)
{
    MountFeetIK(GetSession(), m_bFeetIK && m_hFeetIKWindow->Contains(levelTime));
}

void MountControllerSolo::FollowRiders(float dt, float levelTime)
{
    Ref<GameSessionState> session = GetSession();
    const int32_t frame = FrameTime::ToFrames(levelTime);
    if (m_bCuePending && frame >= m_iCueFrame)
    {
        m_bCuePending = false;
        session->RaiseScoreEventAt(kCueScoreEvent, -1, 0.0f, 0.0f, 0.0f);
    }
    Ref<Z::Transform> body = MountBodyOf(session->GetPlayer());
    MountPlace(m_hOptionalFollower, body);
    MountPlace(m_hBodyEffect, body);
    Ref<Player> player = session->GetDefaultPlayer();
    if (levelTime <= FrameTime::ToSeconds(m_iBoardEndFrame))
    {
        MountPlace(m_hMount, body);
        if (m_hPumpWindow->Contains(levelTime))
        {
            player->SetSoundSet(7);
            Pump(dt);
        }
        else
            player->SetSoundSet(kMountLongboardSoundSet);
    }
    else
        player->SetSoundSet(-1);
    MountPlace(m_hAnchorEffect, m_hEffectAnchor);
    MountPlace(m_hBodyFollower, body);
}

void MountControllerSolo::Pump(float dt)
{
    Ref<Player> player = GetSession()->GetDefaultPlayer();
    m_fPumpTime += dt;
    const bool hard = std::fabs(player->GetStick().x) > 0.5f;
    m_fPumpInterval = Z::Mathf::Clamp(m_fPumpInterval + (hard ? -dt : dt), kPumpIntervalMin, kPumpIntervalMax);
    if (!(m_fPumpInterval < m_fPumpTime))
        return;
    ++m_iPumpCount;
    m_fPumpTime = 0.0f;
    Ref<GameCamera> gameCamera = m_hRunner != nullptr ? m_hRunner->GetGameCamera() : nullptr;
    Ref<Z::Camera> camera = gameCamera != nullptr ? gameCamera->GetCamera() : nullptr;
    if (!MountAlive(camera) || !MountAlive(m_hMount))
        return;
    const Z::Vector3 v = camera->WorldToViewportPoint(m_hMount->get_position());
    if (!(v.x > 0.0f && v.x < 1.0f && v.y > 0.0f && v.y < 1.0f && v.z > 0.0f && v.z < camera->get_farClipPlane()))
        return;
    Ref<ScreenMetrics> screen = Services::GetScreenMetrics();
    const float x = (v.x - 0.5f) * static_cast<float>(screen->GetViewWidth());
    const float y = (v.y - 0.5f) * static_cast<float>(screen->GetViewHeight()) - 30.0f * screen->GetUiScale();
    GetSession()->RaiseScoreEventAt(kPumpScoreEvent, m_iPumpCount, x, y, 0.0f);
    if (Ref<SoundChannelManager> channels = Services::GetObjectFactory()->GetSoundChannels())
        channels->PlaySound(PumpSound(m_iPumpCount), false, nullptr, false, 0.0f, 0.0f);
}

int32_t MountControllerSolo::PumpSound(int32_t count)
{
    return (*m_hPumpSounds)[Z::Mathf::Clamp(count - 1, 0, kPumpSoundCount - 1)];
}

void MountControllerSolo::OnMountEvent(Ref<System::Object> sender, int32_t code, float time)
{
    MountControllerBase::OnMountEvent(sender, code, time);
    if (code == 357 && MountAlive(m_hMountAnimator))
        m_hMountAnimator->Play(Z::Animator::StringToHash(rt::NewString(kBoardStateName)), 0, 0.0f);
}

// --- the swing board ------------------------------------------------------

void MountControllerSwing::Ctor()
{
    m_iPartnerIndex = kPartner;
    m_hSwingCurve = rt::New<Z::AnimationCurve>();
    m_hSwingCurve->AddKey(Z::Keyframe(0.0f, 0.0f));
    m_hSwingCurve->AddKey(Z::Keyframe(1.0f, 1.0f));
    m_hYawCurve = rt::New<Z::AnimationCurve>();
    m_hYawCurve->AddKey(Z::Keyframe(0.0f, 1.0f));
    m_hYawCurve->AddKey(Z::Keyframe(1.0f, 1.0f));
    m_hSwingFrames = rt::New<List<int32_t>>();
    m_hSwingWindows = rt::New<List<Ref<FrameWindow>>>();
}

void MountControllerSwing::Init(Ref<LevelRunner> runner)
{
    LevelObject::Init(runner);
    m_hMountAnimator = MountInit(GetSession(), m_hMount, false);
    // Each window lasts as long as the swing curve.
    const int32_t keys = m_hSwingCurve->get_length();
    const int32_t length = keys > 0 ? FrameTime::ToFrames(m_hSwingCurve->get_Item(keys - 1).m_Time) : 0;
    m_hSwingWindows->Clear();
    for (int32_t i = 0; i < m_hSwingFrames->get_Count(); ++i)
    {
        const int32_t start = m_hSwingFrames->get_Item(i);
        m_hSwingWindows->Add(rt::New<FrameWindow>(start, start + length));
    }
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
        const float u = partner->GetLateralOffset(true), v = p0->GetLateralOffset(true);
        Ref<Z::Transform> body = MountBodyOf(partner);
        body->set_localPosition(Z::Vector3(Z::Mathf::Lerp(u, v, m_hSwingCurve->Evaluate(e)) - u, 0.0f, 0.0f));
        body->set_localRotation(Z::Quaternion::Euler(0.0f, kYawPerUnit * (u - v) * m_hYawCurve->Evaluate(e), 0.0f));
    }
}

void MountControllerSwing::FollowRiders(float, float)
{
    MountFollowBoards(GetSession(), m_hMount, m_hPartnerMount, m_iPartnerIndex);
}

// --- the anchor board -----------------------------------------------------

namespace
{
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
    m_hPlayerAnchor = MountModelAnchor(Ref<Character>(GetSession()->GetDefaultPlayer()), kAnchorName);
    m_hPartnerAnchor = MountModelAnchor(GetSession()->GetPlayerByIndex(m_iPartnerIndex), kAnchorName);
}

void MountControllerAnchor::OnLevelStart()
{
    MountControllerBase::OnLevelStart();
    const float t = m_hRunner != nullptr ? m_hRunner->GetLevelTime(false) : GetSession()->GetLevelTime();
    m_bPastStart = FrameTime::ToFrames(t) > m_iStartFrame;
}

void MountControllerAnchor::ResolveAnchors()
{
    Ref<GameSessionState> session = GetSession();
    if (!MountAlive(m_hPlayerAnchor))
        m_hPlayerAnchor = MountModelAnchor(Ref<Character>(session->GetDefaultPlayer()), kAnchorName);
    if (!MountAlive(m_hPartnerAnchor))
        m_hPartnerAnchor = MountModelAnchor(session->GetPlayerByIndex(m_iPartnerIndex), kAnchorName);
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
    ResolveAnchors();
    MountControllerBase::FollowWhileAnimated(dt, levelTime);
}

void MountControllerAnchor::UpdateProgressFlag(float, float levelTime)
{
    m_bPastStart = FrameTime::ToFrames(levelTime) > m_iStartFrame;
}

// --- the sword surf -------------------------------------------------------

void MountControllerSword::Ctor()
{
    m_iBlendStartFrame = 540;
    m_iBlendEndFrame = 600;
    m_iScoreFrame = 8550;
    m_hCompanions = rt::NewArray<Ref<Z::Transform>>(0);
    m_iWindowFadeFrames = 60;
    m_fLeapDuration = 4.0f;
    m_fLeapGap = 3.0f;
    m_hLeapCues = rt::New<List<Ref<LeapCue>>>();
    m_hTintCurve = rt::New<Z::AnimationCurve>();
    m_iRideStartFrame = 1200;
    m_iRideEndFrame = 1200;
    m_fTintTime = CharacterTypes::kMaxFloat;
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
    Ref<GameAudioManager> audio = Services::GetAudio();
    m_iLeapSound = audio != nullptr ? audio->GetSoundId(rt::NewString(kLeapSoundName)) : -1;
}

void MountControllerSword::RideOn()
{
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
    m_fTintTime = CharacterTypes::kMaxFloat;
    m_hActiveLeaps->Clear();
    m_hPlayedLeaps->Clear();
    m_fLastLeapSound = -1.0f;
    if (MountAlive(m_hEscortAnimator))
        m_hEscortAnimator->Play(Z::Animator::StringToHash(rt::NewString(kStartStateName)), 1, 0.0f);
    m_bRideOn = false;
    if (m_hRideWindow->Contains(t))
        RideOn();
    m_bScorePending = FrameTime::ToFrames(t) < m_iScoreFrame;
}

void MountControllerSword::UpdateCompanions(float, float levelTime)
{
    m_hActiveLeaps->Clear();
    for (int32_t i = 0; i < m_hLeapCues->get_Count(); ++i)
    {
        Ref<LeapCue> cue = m_hLeapCues->get_Item(i);
        const float start = FrameTime::ToSeconds(cue->m_iStartFrame);
        if (cue->m_iCompanion == -1 || levelTime < start || levelTime > start + m_fLeapDuration)
            continue;
        m_hActiveLeaps->Add(cue->m_iCompanion);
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
        m_hPlayedLeaps->Add(cue->m_iStartFrame);
    }
}

void MountControllerSword::UpdateEscort(float dt, float levelTime)
{
    m_fTintTime += dt;
    if (m_bScorePending && FrameTime::ToFrames(levelTime) >= m_iScoreFrame)
    {
        m_bScorePending = false;
        GetSession()->RaiseScoreEventAt(kClosingScoreEvent, -1, 0.0f, 0.0f, 0.0f);
    }
}

void MountControllerSword::OnMountEvent(Ref<System::Object>, int32_t code, float)
{
    switch (code)
    {
    case 12:
        RideOn();
        break;
    case 13:
        m_bRideOn = false;
        break;
    case 14:
        m_bRideHold = true;
        break;
    case 15:
        MountBindFeet(GetSession()->GetPlayer(), m_hLeftFootTarget, m_hRightFootTarget);
        break;
    case 30:
    {
        m_fTintTime = 0.0f;
        const int32_t keys = m_hTintCurve->get_length();
        m_fTintEnd = keys > 0 ? m_hTintCurve->get_Item(keys - 1).m_Time : 0.0f;
        break;
    }
    default:
        break;
    }
}
}  // namespace Game

void Game::MountControllerBase::rt_Describe(rt::ClassBuilder<MountControllerBase>& b)
{
    using A = MountControllerBase;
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
    constexpr uint32_t run = rt::kFieldPrivate | rt::kFieldNotSerialized;
    b.Ctor<&A::Ctor>()
        .Field("m_hBodyFollower", &A::m_hBodyFollower)
        .Field("m_iReplayFrame", &A::m_iReplayFrame)
        .Field("m_iHandBackFrame", &A::m_iHandBackFrame)
        .Field("m_iFeetIKStartFrame", &A::m_iFeetIKStartFrame)
        .Field("m_iBoardEndFrame", &A::m_iBoardEndFrame)
        .Field("m_iCueFrame", &A::m_iCueFrame)
        .Field("m_hOptionalFollower", &A::m_hOptionalFollower)
        .Field("m_hBodyEffect", &A::m_hBodyEffect)
        .Field("m_hAnchorEffect", &A::m_hAnchorEffect)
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
    constexpr uint32_t run = rt::kFieldPrivate | rt::kFieldNotSerialized;
    b.Ctor<&A::Ctor>()
        .Field("m_hPartnerMount", &A::m_hPartnerMount)
        .Field("m_iPartnerIndex", &A::m_iPartnerIndex, run)
        .Field("m_hSwingCurve", &A::m_hSwingCurve)
        .Field("m_hYawCurve", &A::m_hYawCurve)
        .Field("m_hSwingFrames", &A::m_hSwingFrames)
        .Field("m_hSwingWindows", &A::m_hSwingWindows, run);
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
    constexpr uint32_t run = rt::kFieldPrivate | rt::kFieldNotSerialized;
    b.Ctor<&A::Ctor>()
        .Field("m_iBlendStartFrame", &A::m_iBlendStartFrame)
        .Field("m_iBlendEndFrame", &A::m_iBlendEndFrame)
        .Field("m_iScoreFrame", &A::m_iScoreFrame)
        .Field("m_hEscort", &A::m_hEscort)
        .Field("m_hCompanions", &A::m_hCompanions)
        .Field("m_iWindowFadeFrames", &A::m_iWindowFadeFrames)
        .Field("m_fLeapDuration", &A::m_fLeapDuration)
        .Field("m_fLeapGap", &A::m_fLeapGap)
        .Field("m_hLeapCues", &A::m_hLeapCues)
        .Field("m_hTintCurve", &A::m_hTintCurve)
        .Field("m_hLeftFootTarget", &A::m_hLeftFootTarget)
        .Field("m_hRightFootTarget", &A::m_hRightFootTarget)
        .Field("m_iRideStartFrame", &A::m_iRideStartFrame)
        .Field("m_iRideEndFrame", &A::m_iRideEndFrame)
        .Field("m_hEscortAnimator", &A::m_hEscortAnimator, run)
        .Field("m_bScorePending", &A::m_bScorePending, run)
        .Field("m_fTintTime", &A::m_fTintTime, run)
        .Field("m_fTintEnd", &A::m_fTintEnd, run)
        .Field("m_fLastLeapSound", &A::m_fLastLeapSound, run)
        .Field("m_hActiveLeaps", &A::m_hActiveLeaps, run)
        .Field("m_hPlayedLeaps", &A::m_hPlayedLeaps, run)
        .Field("m_bRideOn", &A::m_bRideOn, run)
        .Field("m_bRideHold", &A::m_bRideHold, run)
        .Field("m_hBlendWindow", &A::m_hBlendWindow, run)
        .Field("m_hRideWindow", &A::m_hRideWindow, run)
        .Field("m_iLeapSound", &A::m_iLeapSound, run);
}

ZERUZ_REGISTER(Game::MountControllerAnchor)
ZERUZ_REGISTER(Game::LeapCue)
ZERUZ_REGISTER(Game::MountControllerSword)
