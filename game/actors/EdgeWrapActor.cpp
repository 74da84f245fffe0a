/*
 * Tests the first player's track position against the wrap zones on every tick, measures its
 * distance to both corridor edges, and from these moves it across, pushes it or sets the edge
 * sounds. UpdateWrap leads: it calls Wrap for the effects, Assist for the push and
 * UpdateEdgeSounds last, once the proximities are known. UpdateCompanion runs after the players'
 * updates, places the companion and sends the popup a wrap left pending. The two halves share
 * m_bPopupPending and m_fSinceWrap, which ClearWrapState resets on a seek and outside a zone. Init
 * must come first, as it fills the follow delay, animator and sound ids.
 */
#include "game/actors/EdgeWrapActor.h"

#include <cfloat>

#include "game/character/Character.h"
#include "game/character/CharacterParts.h"
#include "game/character/Player.h"
#include "game/flow/GameFlowController.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/flow/SoundChannelManager.h"
#include "game/input/GameInput.h"
#include "game/input/HintTracker.h"
#include "game/levelobjects/LevelTrack.h"
#include "game/scene/Curves.h"
#include "game/services/GameAudioManager.h"
#include "game/services/ObjectFactory.h"
#include "game/services/ReactionTable.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
Ref<Character> WrapPlayer(Ref<GameSessionState> session) { return session != nullptr ? session->GetPlayerByIndex(0) : nullptr; }

Ref<Z::Animator> WrapPlayerAnimator(Ref<Character> p)
{
    Ref<CharacterModel> model = p ? p->GetModel() : nullptr;
    return model ? model->GetAnimator() : nullptr;
}

Ref<SoundChannelManager> WrapChannels()
{
    Ref<ObjectFactory> factory = Services::m_hObjectFactory;
    return factory != nullptr ? factory->GetSoundChannels() : nullptr;
}

// Without an input service the result is 0, which lies inside the 0.1 dead band: it keeps a
// running assist going but cannot restart one that has ended near the same edge.
float WrapRawHorizontal()
{
    Ref<GameInput> input = Services::m_hInput;
    return input != nullptr ? input->GetHorizontal(true) : 0.0f;
}

// Hashes the bare state name without a layer, the form get_shortNameHash reports, so one value
// serves both for comparing the current state and for Play.
int32_t WrapHash(const char* name) { return Z::Animator::StringToHash(rt::NewString(name)); }

// The wrap puts the player exactly where it reappears: the corridor's own
// bounds must not pull it back in by its radius.
void WrapPlace(Ref<Character> p, float x) { p->m_fLateralOffset = p->m_fTargetLateralOffset = x; }
}  // namespace

void EdgeWrapActor::Ctor()
{
    m_iFollowDelay = 300;
    m_vHomePosition = Z::Vector3(0.0f, 0.0f, 0.0f);
    m_bEdgeAssist = false;
    m_fAssistDistance = 4.0f;
    // The default curve falls from 1 at the edge to 0 at the assist distance, so the push grows
    // smoothly from nothing as the player comes nearer.
    m_hAssistCurve = Z::AnimationCurve::EaseInOut(0.0f, 1.0f, 1.0f, 0.0f);
    m_fProximityDistance = 4.0f;
    m_hWrapZones = rt::New<List<Ref<WrapZone>>>();
    m_hGlideWindowA = rt::New<FrameWindow>(1500, 2160);
    m_hGlideWindowB = rt::New<FrameWindow>(3180, 3720);
    m_fFollowDelay = 0.0f;
    m_iAssistSide = 0;
    m_bAssisting = m_bInZone = m_bAssistArmed = m_bPopupPending = false;
    // FLT_MAX means no wrap has happened. Adding a frame's dt to it rounds back to FLT_MAX, so the
    // running count cannot overflow.
    m_fSinceWrap = FLT_MAX;
    m_fLeftProximity = m_fLeftLevel = m_fRightProximity = m_fRightLevel = 0.0f;
    m_iWrapSound = m_iLeftEdgeSound = m_iRightEdgeSound = 0;
    m_fFlashDuration = 0.3f;
}

void EdgeWrapActor::Init(Ref<LevelRunner> runner)
{
    LevelActor::Init(runner);
    // Without a companion object the animator, the follow delay in seconds and the sound ids all
    // keep their constructor values.
    if (m_hVisual == nullptr)
        return;
    m_hVisualAnimator = m_hVisual->GetComponent<Z::Animator>();
    m_fFollowDelay = FrameTime::ToSeconds(m_iFollowDelay);
    // Without the game's audio (no sound table loaded) the ids stay 0.
    if (Ref<GameAudioManager> audio = Services::m_hAudio)
    {
        m_iWrapSound = audio->GetSoundId(rt::NewString(kWrapSound));
        m_iLeftEdgeSound = audio->GetSoundId(rt::NewString(kLeftEdgeSound));
        m_iRightEdgeSound = audio->GetSoundId(rt::NewString(kRightEdgeSound));
    }
}

// Drops the assist and a popup still waiting, but leaves proximities and levels to the caller: a
// seek zeroes them at once, while leaving a zone lets the levels fade.
void EdgeWrapActor::ClearWrapState()
{
    m_iAssistSide = 0;
    m_bAssisting = m_bInZone = m_bAssistArmed = m_bPopupPending = false;
    m_fSinceWrap = FLT_MAX;
}

void EdgeWrapActor::OnSeek()
{
    if (Ref<Player> p = rt::Cast<Player>(WrapPlayer(GetSession())))
    {
        p->SetHeartTunnelMode(true);
        p->SetRideModeCode(2);
    }
    ClearWrapState();
    m_fLeftProximity = m_fLeftLevel = m_fRightProximity = m_fRightLevel = 0.0f;
}

void EdgeWrapActor::UpdateWrap(float dt, float)
{
    Ref<GameSessionState> session = GetSession();
    Ref<Character> c = WrapPlayer(session);
    Ref<Player> p = rt::Cast<Player>(c);
    Ref<Z::Animator> model = WrapPlayerAnimator(c);
    if (model != nullptr && m_hVisualAnimator != nullptr)
    {
        // Copied on every tick, inside a zone or not, so the companion's animation blends by the
        // same values as the player's model between wraps too.
        for (const char* name : kParameters)
            m_hVisualAnimator->SetFloat(rt::NewString(name), model->GetFloat(rt::NewString(name)));
    }
    m_bInZone = false;
    float y = 0.0f;
    Ref<LevelTrack> track = m_hRunner != nullptr ? m_hRunner->GetMainTrack() : nullptr;
    // Without a character the distance is 0, which a zone starting at 0 would still match; the
    // null test on c further down is therefore needed as well as m_bInZone.
    const float distance = c != nullptr ? c->GetTrackDistance() : 0.0f;
    const float d = track != nullptr ? distance * track->GetTimeScale() : 0.0f;
    for (int32_t i = 0; track != nullptr && i < m_hWrapZones->get_Count(); ++i)
    {
        Ref<WrapZone> zone = m_hWrapZones->get_Item(i);
        // Both ends belong to the zone, and the first match in list order wins where zones
        // overlap. A distance of 100 at time scale 1.2 gives d = 120, which lies in a zone from
        // 110 to 130.
        if (zone != nullptr && zone->m_fStart <= d && d <= zone->m_fEnd)
        {
            m_bInZone = true;
            // Turns lines from the centre into a share of the screen height: 270 becomes 0.25.
            y = static_cast<float>(zone->m_iScreenY) / 1080.0f;
            break;
        }
    }
    if (p != nullptr)
        p->SetWrapZoneActive(m_bInZone);
    m_fSinceWrap += dt;
    if (!m_bInZone || c == nullptr)
    {
        if (p != nullptr)
        {
            p->SetLeftPush(false, 0.0f);
            p->SetRightPush(false, 0.0f);
        }
        // This also discards a pending popup, so a wrap made less than kPopupDelay before the zone
        // ends shows none.
        ClearWrapState();
        m_bInZone = false;
        m_fLeftProximity = m_fRightProximity = 0.0f;
        UpdateEdgeSounds(dt);
        return;
    }
    // The track's colour curve at d carries the corridor's limits.
    const Z::Color limits = track->EvaluateColor(distance);
    // A zone is only found when there is a track, so track is valid here. With L = -5, R = 5 and x
    // = -5.2, left is -0.2 and right is 10.2: the player has gone out on the left.
    const float L = limits.r, R = limits.g;
    const float x = c->GetLateralOffset(false);
    float left = x - L, right = R - x;
    if (left < 0.0f || right < 0.0f)
    {
        const bool leftSide = left < 0.0f;
        const int32_t current = model != nullptr ? model->GetCurrentAnimatorStateInfo(0).get_shortNameHash() : 0;
        // The Alt states are chosen from the base state or from another Alt state; any other
        // current state, or no model, leads to the plain ones. The choice must be made before Play
        // below changes the current state.
        const bool chained = current == WrapHash(kBaseState) || current == WrapHash(kWrapLeftAltState) || current == WrapHash(kWrapRightAltState);
        const int32_t state = WrapHash(leftSide ? (chained ? kWrapLeftAltState : kWrapLeftState) : (chained ? kWrapRightAltState : kWrapRightState));
        // Landing 0.1 inside the opposite edge keeps the next tick from seeing the player outside
        // again and wrapping it straight back.
        if (leftSide)
            WrapPlace(c, R - 0.1f), right = 0.1f;
        else
            WrapPlace(c, L + 0.1f), left = 0.1f;
        // Disarming makes Assist, later in this same tick, end a running assist and clear its
        // push. m_iAssistSide keeps the old side, so the edge just reached starts no push until
        // the player steers towards it.
        m_bAssistArmed = false;
        m_bPopupPending = true;
        m_fSinceWrap = 0.0f;
        if (model != nullptr)
            model->Play(state, 0, 0.0f);
        if (m_hVisualAnimator != nullptr)
            m_hVisualAnimator->Play(state, 0, 0.0f);
        Wrap(leftSide, y);
    }
    else if (m_bEdgeAssist && !m_bAssisting)
    {
        // Only getting clear of both edges resets the side to 0. From 0 an approach starts the
        // assist without input; after an assist has ended near an edge, steering towards the edge
        // by more than 0.1 is needed to start it again.
        if (left >= m_fAssistDistance && right >= m_fAssistDistance)
            m_iAssistSide = 0;
        else if (left < m_fAssistDistance)
        {
            if (m_iAssistSide == 0 || WrapRawHorizontal() < -0.1f)
                m_iAssistSide = -1, m_bAssistArmed = m_bAssisting = true;
        }
        else if (m_iAssistSide == 0 || WrapRawHorizontal() > 0.1f)
            m_iAssistSide = 1, m_bAssistArmed = m_bAssisting = true;
    }
    // Gives 1 at the edge and 0 from the proximity distance outwards: 1 unit away with a distance
    // of 4 gives 0.75.
    m_fLeftProximity = 1.0f - Z::Mathf::Clamp01(left / m_fProximityDistance);
    m_fRightProximity = 1.0f - Z::Mathf::Clamp01(right / m_fProximityDistance);
    if (m_bAssisting && p != nullptr)
        Assist(left, right);
    UpdateEdgeSounds(dt);
}

// Relies on the caller having checked that the character is a Player. The left push is negative
// and the right one positive; at half the assist distance the default curve gives 0.5. Beyond that
// distance the clamp holds the curve at its end, so the push is 0 though the assist still runs.
void EdgeWrapActor::Assist(float left, float right)
{
    Ref<Player> p = rt::Cast<Player>(WrapPlayer(GetSession()));
    const float input = WrapRawHorizontal();
    // Pushing towards the edge keeps the assist; letting go or steering
    // away ends it.
    if (m_iAssistSide < 0)
    {
        if (m_bAssistArmed && input < 0.1f)
            p->SetLeftPush(true, -m_hAssistCurve->Evaluate(Z::Mathf::Clamp01(left / m_fAssistDistance)));
        else
            m_bAssisting = false, p->SetLeftPush(false, 0.0f);
    }
    else if (m_iAssistSide > 0)
    {
        if (m_bAssistArmed && input > -0.1f)
            p->SetRightPush(true, m_hAssistCurve->Evaluate(Z::Mathf::Clamp01(right / m_fAssistDistance)));
        else
            m_bAssisting = false, p->SetRightPush(false, 0.0f);
    }
}

// Plays the wrap's feedback, each part skipped when its service is absent. The player has already
// been moved, so leftSide names the edge it left and the effects go to the opposite one.
void EdgeWrapActor::Wrap(bool leftSide, float y)
{
    Ref<GameSessionState> session = GetSession();
    if (session != nullptr)
        session->AddCameraShake(false, 1.0f, 0.5f);
    if (Ref<ReactionTable> reactions = Services::m_hReactions)
        reactions->Trigger(kWrapReaction);
    // A runner not yet set up has no colour requests to join.
    if (m_hRunner != nullptr && m_hRunner->m_hColorFades != nullptr && m_hFlashColors != nullptr)
        m_hRunner->PlaySlotColor(0, m_hFlashColors, 0.0f, m_fFlashDuration);
    Ref<ScreenMetrics> screen = Services::GetScreenMetrics();
    if (GameFlowController* flow = dynamic_cast<GameFlowController*>(session.Get()))
    {
        // This call takes shares of the screen from 0 to 1, hence y + 0.5, while the 2D effect
        // below takes pixels from the centre: on a width of 1920 a left exit gives 1.0 here and
        // +960 there.
        flow->StartNamedScreenEffectAtPosition(rt::NewString(kWrapEffect), leftSide ? 1.0f : 0.0f, y + 0.5f);
        if (flow->m_hEffects2D != nullptr)
            flow->SpawnNamed2DEffectAt(rt::NewString(kWrapEffect), (leftSide ? 0.5f : -0.5f) * static_cast<float>(screen->GetScreenWidth()),
                                       y * static_cast<float>(screen->GetScreenHeight()), Effect2DSpawn());
    }
    if (Ref<SoundChannelManager> channels = WrapChannels())
        channels->PlaySound(m_iWrapSound, false, nullptr, false, 0.0f, 0.0f);
    if (Ref<HintTracker> hints = Services::m_hHints)
        hints->OnEdgeWrap();
}

void EdgeWrapActor::UpdateEdgeSounds(float dt)
{
    // The levels follow quickly inside a zone and fade slowly outside it: at 60 frames a second a
    // step covers half the gap inside and about a fifteenth outside.
    const float k = m_bInZone ? 30.0f : 4.0f;
    m_fLeftLevel = Z::Mathf::Lerp(m_fLeftLevel, m_fLeftProximity, k * dt);
    m_fRightLevel = Z::Mathf::Lerp(m_fRightLevel, m_fRightProximity, k * dt);
    Ref<SoundChannelManager> channels = WrapChannels();
    if (channels == nullptr)
        return;
    for (int32_t side = 0; side < 2; ++side)
    {
        const int32_t id = side == 0 ? m_iLeftEdgeSound : m_iRightEdgeSound;
        // Both loops are kept running even at volume 0; the test avoids starting another copy on
        // each tick.
        if (!channels->IsSoundPlaying(id, nullptr))
            channels->PlaySound(id, true, nullptr, false, 0.0f, 0.0f);
        channels->SetSoundVolume(id, nullptr, side == 0 ? m_fLeftLevel : m_fRightLevel);
    }
}

void EdgeWrapActor::UpdateCompanion(float, float levelTime)
{
    if (Ref<GameInput> input = Services::m_hInput)
        input->SetTouchGlide(m_hGlideWindowA->Contains(levelTime) || m_hGlideWindowB->Contains(levelTime));
    Ref<Character> p = WrapPlayer(GetSession());
    if (m_hVisual != nullptr)
    {
        // With the delay over but no player, neither branch applies and the companion stays where
        // it is.
        if (levelTime >= m_fFollowDelay && p != nullptr)
        {
            Ref<Z::Transform> body = p->GetBodyTransform();
            m_hVisual->SetPositionAndRotation(body->get_position(), body->get_rotation());
        }
        else if (levelTime < m_fFollowDelay)
            m_hVisual->SetPositionAndRotation(m_vHomePosition, Z::Quaternion::get_identity());
    }
    // The flag is cleared before the event goes out, so one wrap gives at most one popup.
    if (m_bPopupPending && m_fSinceWrap > kPopupDelay)
    {
        m_bPopupPending = false;
        // The score system's text popup of that kind.
        if (Ref<GameSessionState> session = GetSession())
            session->OnLevelEvent(kPopupKind, -1);
    }
}

// Mirrors the player's animation changes on the companion for kinds 0, 1, 4 and 5 alone. The time
// argument matters only for a cross-fade; a plain Play starts the state from its beginning.
void EdgeWrapActor::OnCharacterAnimation(int32_t kind, int32_t stateHash, int32_t crossFade, float time)
{
    if (m_hVisualAnimator == nullptr || !(kind == 0 || kind == 1 || kind == 4 || kind == 5))
        return;
    if (crossFade != 0)
        m_hVisualAnimator->CrossFadeInFixedTime(stateHash, time, 0);
    else
        m_hVisualAnimator->Play(stateHash, 0, 0.0f);
}
}  // namespace Game

void Game::EdgeWrapActor::rt_Describe(rt::ClassBuilder<EdgeWrapActor>& b)
{
    using A = EdgeWrapActor;
    // Fields with these flags are runtime state and are not serialized; the others are the
    // section's settings.
    constexpr uint32_t run = rt::kFieldPrivate | rt::kFieldNotSerialized;
    b.Ctor<&A::Ctor>()
        .Field("m_iFollowDelay", &A::m_iFollowDelay)
        .Field("m_vHomePosition", &A::m_vHomePosition)
        .Field("m_hVisual", &A::m_hVisual)
        .Field("m_bEdgeAssist", &A::m_bEdgeAssist)
        .Field("m_fAssistDistance", &A::m_fAssistDistance)
        .Field("m_hAssistCurve", &A::m_hAssistCurve)
        .Field("m_fProximityDistance", &A::m_fProximityDistance)
        .Field("m_hWrapZones", &A::m_hWrapZones)
        .Field("m_hGlideWindowA", &A::m_hGlideWindowA)
        .Field("m_hGlideWindowB", &A::m_hGlideWindowB)
        .Field("m_fFollowDelay", &A::m_fFollowDelay, run)
        .Field("m_hVisualAnimator", &A::m_hVisualAnimator, run)
        .Field("m_iAssistSide", &A::m_iAssistSide, run)
        .Field("m_bAssisting", &A::m_bAssisting, run)
        .Field("m_bInZone", &A::m_bInZone, run)
        .Field("m_bAssistArmed", &A::m_bAssistArmed, run)
        .Field("m_bPopupPending", &A::m_bPopupPending, run)
        .Field("m_fSinceWrap", &A::m_fSinceWrap, run)
        .Field("m_fLeftProximity", &A::m_fLeftProximity, run)
        .Field("m_fLeftLevel", &A::m_fLeftLevel, run)
        .Field("m_fRightProximity", &A::m_fRightProximity, run)
        .Field("m_fRightLevel", &A::m_fRightLevel, run)
        .Field("m_iWrapSound", &A::m_iWrapSound, run)
        .Field("m_iLeftEdgeSound", &A::m_iLeftEdgeSound, run)
        .Field("m_iRightEdgeSound", &A::m_iRightEdgeSound, run)
        .Field("m_hFlashColors", &A::m_hFlashColors)
        .Field("m_fFlashDuration", &A::m_fFlashDuration);
}

ZERUZ_REGISTER(Game::WrapZone)
ZERUZ_REGISTER(Game::EdgeWrapActor)
