/*
 * Judges timed presses against a queue of windows, runs the prompts that announce them and strikes
 * aimed targets. The judge asks its host for whatever lies outside it, and the default host
 * forwards to the session, input, audio, effects and reactions, doing nothing where one of them is
 * absent. Update(dt) runs the clock of the first window, turns a press into a grade and files the
 * outcome under the window's id until TakeWindowResult collects it. UpdatePrompts(dt) ages the
 * prompts, sets their common level and picks the current one, which Update reads in turn for the
 * hold state. A window finds its prompt by id, so the prompt has to be shown before its window
 * opens and stay shown until the press.
 */
#include "game/input/ActionJudge.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "game/camera/GameCamera.h"
#include "game/character/Character.h"
#include "game/character/Player.h"
#include "game/flow/FrameTime.h"
#include "game/flow/GameFlowController.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/flow/SoundChannelManager.h"
#include "game/input/GameInput.h"
#include "game/input/HintTracker.h"
#include "game/scene/Curves.h"
#include "game/scoring/ScoreSystem.h"
#include "game/services/GameAudioManager.h"
#include "game/services/ObjectFactory.h"
#include "game/services/GameTunables.h"
#include "game/services/Pools.h"
#include "game/services/ReactionTable.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"

namespace Game
{
using ZeruzEngine::Vector2;

namespace
{
// One frame at 60 a second, used as the smallest time that counts: a fade shorter than this is a
// cut, and a held window is kept open with this much late time.
constexpr float kJudgeMinStep = 1.0f / 60.0f;

float JudgeClamp01(float v) { return std::min(std::max(v, 0.0f), 1.0f); }

// Stays in 0 to 1 for negative input too: -0.25 gives 0.75.
float JudgeFrac(float v) { return v - std::floor(v); }

// Used wherever a judge or prompt was made with a null host, so the code below calls its host
// without a null check.
ActionJudgeHost g_DefaultJudgeHost;
}  // namespace

// UpdateStrike and the required-window check ask for this anew, while a prompt keeps the copy its
// Ctor took. Tunables that load later therefore reach the judge but not prompts already made.
ActionTiming ActionJudgeHost::GetTiming()
{
    // A kind's duration is its two phases: the lead-in and the after-time.
    // Only tunables already loaded: the judge is made in the flow's set-up,
    // before a level brings its tunables.
    ActionTiming t;
    Ref<GameTunables> g = Services::m_hTunables;
    if (g == nullptr)
        return t;
    // A pair is taken over only when both halves are positive; mixing one tuned phase with one
    // default would give a duration nobody set.
    if (g->GetPreTime() > 0.0f && g->GetPostTime() > 0.0f)
        t.phaseA0 = g->GetPreTime(), t.phaseB0 = g->GetPostTime();
    if (g->GetPreTimeFast() > 0.0f && g->GetPostTimeFast() > 0.0f)
        t.phaseA1 = g->GetPreTimeFast(), t.phaseB1 = g->GetPostTimeFast();
    return t;
}

bool ActionJudgeHost::HasPlayer() { return Services::HasSession() && Services::GetSession(false)->GetPlayer() != nullptr; }

bool ActionJudgeHost::IsActionPressed() { return GameInput::IsPlayerActionPressed(); }

// Returns the point even when no effect could be spawned, because Hit passes it on to the score
// event and the screen effect.
Vector2 ActionJudgeHost::SpawnEffect2D(int32_t index, bool hasPoint, Vector2 point)
{
    // The main session's 2D effects, once its set-up made them; the
    // effect shows where it was spawned.
    const Vector2 at = hasPoint ? point : Vector2(0.0f, 0.0f);
    // A session of another class has no 2D effects, so the cast failing is an ordinary case here
    // and not an error.
    GameFlowController* flow = Services::HasSession() ? dynamic_cast<GameFlowController*>(Services::GetSession(false).Get()) : nullptr;
    if (flow == nullptr || flow->m_hEffects2D == nullptr)
        return at;
    if (hasPoint)
        flow->Spawn2DEffectAt(index, point.x, point.y, Effect2DSpawn());
    else
        flow->Spawn2DEffect(index, Effect2DSpawn());
    return at;
}

// The main session's score system, when it has one.
static ScoreSystem* JudgeScoreSystem()
{
    return Services::m_hSession != nullptr ? Services::m_hSession->m_hScoreSystem.Get() : nullptr;
}

void ActionJudgeHost::OnScoreEventAt(int32_t event, int32_t value, Vector2 point)
{
    if (ScoreSystem* score = JudgeScoreSystem())
        score->OnEventAt(event, value, point.x, point.y, 0.0f);
}

void ActionJudgeHost::OnScoreEvent(int32_t event, int32_t value)
{
    if (ScoreSystem* score = JudgeScoreSystem())
        score->OnEvent(event, value);
}

// The main session hands the result through its runner to the level's
// main actor.
void ActionJudgeHost::OnActionResult(int32_t grade, int32_t actionId, int32_t value)
{
    // Without a runner the result is dropped; the score and the effects of the same hit have
    // already been raised by then.
    if (Services::m_hSession != nullptr && Services::m_hSession->m_hRunner != nullptr)
        Services::m_hSession->m_hRunner->ForwardFlowEvent(grade, actionId, value);
}

float ActionJudgeHost::GetUnscaledDeltaTime() { return GameSessionState::GetUnscaledDeltaTime(); }

namespace
{
GameFlowController* JudgeFlow()
{
    // Reads the field and creates nothing, so it can be asked before there is a session; callers
    // test for null.
    return Services::m_hSession.Get();
}

// Player 0 of the main session, when it is the controlled player.
Player* JudgePlayer()
{
    GameFlowController* flow = JudgeFlow();
    return flow != nullptr ? rt::Cast<Player>(flow->GetPlayer()).Get() : nullptr;
}
}  // namespace

// Without a controlled player nothing holds a press back.
bool ActionJudgeHost::CanAct()
{
    // Update has already stopped when the session has no player, so the null that matters there is
    // a player of another class than Player: its presses count.
    Player* player = JudgePlayer();
    return player == nullptr || player->CanAct();
}

void ActionJudgeHost::ExtendActionTime(float t)
{
    if (Player* player = JudgePlayer())
        player->ExtendActionTime(t);
}

// The judge's success cue is the session's flash.
void ActionJudgeHost::StartSuccessCue(bool noFov, int32_t ramp)
{
    if (GameFlowController* flow = JudgeFlow())
        flow->StartFlash(noFov, ramp);
}

void ActionJudgeHost::StartScreenEffect(int32_t index, Vector2 point)
{
    if (GameFlowController* flow = JudgeFlow())
    {
        // Prompt points are offsets from the screen's centre, while the screen effect is placed in
        // viewport coordinates.
        const Vector2 at = PromptPointToViewport(point);
        flow->StartScreenEffectAtPosition(index, nullptr, at.x, at.y);
    }
}

bool ActionJudgeHost::IsPresentationModeA()
{
    GameFlowController* flow = JudgeFlow();
    return flow != nullptr && flow->IsPresentationModeA();
}

bool ActionJudgeHost::IsPresentationModeB()
{
    GameFlowController* flow = JudgeFlow();
    return flow != nullptr && flow->IsPresentationModeB();
}

// The flow's presentation sequence is its transition.
bool ActionJudgeHost::IsInTransition()
{
    GameFlowController* flow = JudgeFlow();
    return flow != nullptr && flow->IsIntroActive();
}

bool ActionJudgeHost::IsSuspended()
{
    GameFlowController* flow = JudgeFlow();
    return flow != nullptr && flow->IsPaused();
}

int32_t ActionJudgeHost::GetFlowPhase()
{
    GameFlowController* flow = JudgeFlow();
    // Without a flow the phase is 0, which UpdatePrompts treats as ordinary play, so the prompts
    // fade in as usual.
    return flow != nullptr ? flow->GetState() : 0;
}

float ActionJudgeHost::GetFlowPhaseProgress()
{
    GameFlowController* flow = JudgeFlow();
    return flow != nullptr ? flow->GetStateProgress() : 0.0f;
}

void ActionJudgeHost::SetReactionLevel(int32_t code, float level)
{
    if (Services::m_hReactions != nullptr)
        Services::m_hReactions->SetLayerLevel(code, level);
}

void ActionJudgeHost::ClearReaction(int32_t code)
{
    if (Services::m_hReactions != nullptr)
        Services::m_hReactions->ClearLayer(code);
}

void ActionJudgeHost::TriggerReaction(int32_t code)
{
    if (Services::m_hReactions != nullptr)
        Services::m_hReactions->Trigger(code);
}

bool ActionJudgeHost::IsAimMode()
{
    Player* player = JudgePlayer();
    // False without a controlled player, which leaves UpdateStrike just its release path.
    return player != nullptr && player->IsAimMode();
}

bool ActionJudgeHost::IsStrikeBlocked()
{
    GameFlowController* flow = JudgeFlow();
    return flow != nullptr && flow->IsStrikeBlocked();
}

// The strike's 2D effect shows at the struck target's screen point.
void ActionJudgeHost::SpawnStrikeEffect2D(int32_t index, Vector2 point, float)
{
    GameFlowController* flow = JudgeFlow();
    if (flow != nullptr && flow->m_hEffects2D != nullptr)
        flow->Spawn2DEffectAt(index, point.x, point.y, Effect2DSpawn());
}

void ActionJudgeHost::SpawnNamedEffect2D(Ref<System::String> name, Vector2 point, float)
{
    GameFlowController* flow = JudgeFlow();
    // A strike set to use a named effect but given no name shows none.
    if (name != nullptr && flow != nullptr && flow->m_hEffects2D != nullptr)
        flow->SpawnNamed2DEffectAt(name, point.x, point.y, Effect2DSpawn());
}

void ActionJudgeHost::AddCameraShake(float amplitude, float duration)
{
    if (GameFlowController* flow = JudgeFlow())
        flow->AddCameraShake(false, amplitude, duration);
}

bool ActionJudgeHost::CanMarkTargets() { return Services::m_hInput != nullptr && Services::m_hInput->CanMarkTargets(); }

namespace
{
// The main session's running level, when it can project its props.
LevelRunner* AimRunner()
{
    GameSessionState* session = Services::m_hSession.Get();
    LevelRunner* runner = session != nullptr ? session->m_hRunner.Get() : nullptr;
    // Checks the whole chain once, so both aim methods can project through the camera without
    // testing it again.
    if (runner == nullptr || runner->GetGameCamera() == nullptr || runner->GetGameCamera()->GetCamera() == nullptr)
        return nullptr;
    return runner;
}
}  // namespace

// Fills a local query and copies it out only on success. After a miss the caller's query still
// holds its defaults, which UpdateStrike goes on to scale and report.
bool ActionJudgeHost::FindAimTarget(AimTargetQuery* q)
{
    LevelRunner* runner = AimRunner();
    if (runner == nullptr || Services::m_hInput == nullptr)
        return false;
    const ZeruzEngine::Vector3 aim = Services::m_hInput->GetReticleRootPosition();
    AimTargetQuery found;
    if (!runner->PickTarget(Vector2(aim.x, aim.y), &found.targetId, &found.value, &found.point, &found.lockOnly, &found.alternate, &found.fast))
        return false;
    *q = found;
    return true;
}

bool ActionJudgeHost::StrikeAimTarget(int32_t id, Vector2* point, Ref<ZeruzEngine::Transform>* struck, bool* bonus)
{
    LevelRunner* runner = AimRunner();
    // The id is an index into the runner's runtime props. A -1 or an id past the present count is
    // refused, and UpdateStrike then drops that target.
    if (runner == nullptr || id < 0 || id >= runner->GetRuntimePropCount())
        return false;
    return runner->AimAtTarget(id, point, struck, bonus);
}

void ActionJudgeHost::LaunchChainStrike(Ref<ZeruzEngine::Transform> struck)
{
    if (GameSessionState* session = Services::m_hSession.Get())
        session->LaunchChainStrike(struck, false, nullptr);
}

// Called on frames with no target as well, with found false, so the input side hears that nothing
// is aimed at.
void ActionJudgeHost::ReportTarget(bool found, const AimTargetQuery& q)
{
    if (Services::m_hInput != nullptr)
        Services::m_hInput->ReportTarget(found, q.targetId, q.lockOnly, q.alternate, q.fast, q.value, q.point.x, q.point.y);
}

// Without input the answer is -1, the same as no marked target, so UpdateStrike needs no case of
// its own for it.
int32_t ActionJudgeHost::GetFirstTargetId() { return Services::m_hInput != nullptr ? Services::m_hInput->GetFirstTargetId() : -1; }

float ActionJudgeHost::GetAimBlend() { return Services::m_hInput != nullptr ? Services::m_hInput->GetAimBlend() : 0.0f; }

bool ActionJudgeHost::IsLastActionReleased() { return Services::m_hInput != nullptr && Services::m_hInput->IsLastActionReleased(); }

bool ActionJudgeHost::IsAimHit() { return Services::m_hInput != nullptr && Services::m_hInput->IsAimHit(false); }

bool ActionJudgeHost::HasAimLockTime() { return Services::m_hInput != nullptr && Services::m_hInput->HasAimLockTime(); }

float ActionJudgeHost::GetFirstMarkerProgress()
{
    return Services::m_hInput != nullptr ? Services::m_hInput->GetFirstMarkerProgress() : 0.0f;
}

void ActionJudgeHost::ReleaseTarget(int32_t id)
{
    if (Services::m_hInput != nullptr)
        Services::m_hInput->ReleaseTarget(id);
}

void ActionJudgeHost::DropTarget(int32_t id)
{
    if (Services::m_hInput != nullptr)
        Services::m_hInput->DropTarget(id);
}

namespace
{
// The judge whose current prompt the open cue follows: one cue at a time,
// the last opened.
ActionJudge* g_pCueJudge = nullptr;

// Runs as the screen effect slot's update callback. The callback is given no judge, hence the
// global; the cue follows whatever prompt is current at that moment, which need not be the one it
// was opened for.
void FollowCurrentPrompt(ScreenWaveSlot* slot, int32_t)
{
    if (g_pCueJudge != nullptr && slot != nullptr)
        g_pCueJudge->FillCueVisual(*slot);
}
}  // namespace

void ActionJudgeHost::ShowScreenCue(int32_t index, ActionJudge* judge, Vector2 point)
{
    if (!Services::HasSession())
        return;
    GameFlowController* flow = dynamic_cast<GameFlowController*>(Services::GetSession(false).Get());
    if (flow == nullptr)
        return;
    const Vector2 at = PromptPointToViewport(point);
    ScreenEffectHandle h = flow->StartScreenEffectAtPosition(index, nullptr, at.x, at.y);
    if (!h.IsValid())
        return;
    // Set only once the effect has a slot: if the start was refused, a cue that is already open
    // keeps following its own judge.
    g_pCueJudge = judge;
    (*h.m_hTable)[h.m_iSlot]->onUpdate = &FollowCurrentPrompt;
}

// Takes an offset from the screen's centre. Until the screen has a positive size there is nothing
// to convert by, and the point comes back unchanged.
Vector2 ActionJudgeHost::PromptPointToViewport(Vector2 point)
{
    ScreenMetrics* m = Services::m_hScreenMetrics.Get();
    if (m == nullptr || m->GetScreenWidth() <= 0 || m->GetScreenHeight() <= 0)
        return point;
    return m->OffsetToViewport(point.x, point.y);
}

bool ActionJudgeHost::IsHudRotated() { return Services::HasSession() && Services::GetSession(false)->IsHudRotated(); }

void ActionJudgeHost::RequestFailure(float delay, bool flag)
{
    if (Services::HasSession())
        Services::GetSession(false)->RequestFailure(delay, flag);
}

void ActionJudgeHost::OnActionMissed(int32_t actionId)
{
    Services::GetHints()->OnActionMissed();
    // Nothing else reports a miss: the log line lets a run show when an
    // unpressed window closed.
    ZeruzEngine::Debug::Log(rt::NewString((std::string(kActionMissLogPrefix) + "miss action " + std::to_string(actionId) + " frame " +
                                           std::to_string(ZeruzEngine::Time::get_frameCount()))
                                              .c_str()));
}

namespace
{
// Null before the object factory exists. The loop and sound calls below then do nothing, and
// prompts run silently.
Ref<SoundChannelManager> JudgeChannels()
{
    return Services::m_hObjectFactory != nullptr ? Services::m_hObjectFactory->GetSoundChannels() : Ref<SoundChannelManager>();
}
}  // namespace

// An id of 0 stands for no sound; the playing, stopping and volume calls below ignore it.
int32_t ActionJudgeHost::FindSound(const char* name)
{
    return Services::m_hAudio != nullptr ? Services::m_hAudio->GetSoundId(rt::NewString(name)) : 0;
}

// Answers -1 for an unknown kind, an unknown sound or no channel manager. The prompt stores that
// -1 and passes it back freely, as the loop calls test for it.
int32_t ActionJudgeHost::CreateLoopChannel(int32_t kind)
{
    Ref<SoundChannelManager> channels = JudgeChannels();
    const int32_t id = kind >= 0 && kind < 3 ? FindSound(ActionPrompt::kLoopSoundNames[kind]) : 0;
    if (channels == nullptr || id == 0)
        return -1;
    return channels->AddChannelForSound(id);
}

// Starts the loop as if it had begun t seconds ago. With a 1.2 s clip, t 0.4 plays from 0.4, t
// -0.1 plays from the beginning, and t 1.5 ends up silent.
void ActionJudgeHost::RestartLoop(int32_t channel, float t)
{
    Ref<SoundChannelManager> channels = JudgeChannels();
    if (channels == nullptr || channel == -1)
        return;
    channels->PlayChannel(channel, false, false);
    // A start past the clip's end would wrap or fail in the source: the
    // clip is then over, so it stays silent.
    if (t >= channels->GetChannelLength(channel))
        channels->StopChannel(channel);
    else
        channels->SetChannelTime(channel, std::max(t, 0.0f));
}

void ActionJudgeHost::StopLoop(int32_t channel)
{
    if (Ref<SoundChannelManager> channels = JudgeChannels(); channels != nullptr && channel != -1)
        channels->StopChannel(channel);
}

void ActionJudgeHost::SetLoopVolume(int32_t channel, float volume)
{
    if (Ref<SoundChannelManager> channels = JudgeChannels(); channels != nullptr && channel != -1)
        channels->SetChannelVolume(channel, volume);
}

float ActionJudgeHost::GetLoopVolume(int32_t channel)
{
    Ref<SoundChannelManager> channels = JudgeChannels();
    return channels != nullptr && channel != -1 ? channels->GetChannelVolume(channel) : 0.0f;
}

bool ActionJudgeHost::IsSoundPlaying(int32_t id)
{
    Ref<SoundChannelManager> channels = JudgeChannels();
    // An id of 0 reports as not playing, so a prompt lacking the sound asks PlaySound again on
    // later frames, which ignores the 0 as well.
    return id > 0 && channels != nullptr && channels->IsSoundPlaying(id, nullptr);
}

void ActionJudgeHost::PlaySound(int32_t id, bool loop)
{
    if (Ref<SoundChannelManager> channels = JudgeChannels(); id > 0 && channels != nullptr)
        channels->PlaySound(id, loop, nullptr, false, 0.0f, 0.0f);
}

void ActionJudgeHost::StopSound(int32_t id)
{
    if (Ref<SoundChannelManager> channels = JudgeChannels(); id > 0 && channels != nullptr)
        channels->StopSound(id, nullptr);
}

void ActionJudgeHost::SetSoundVolume(int32_t id, float volume)
{
    if (Ref<SoundChannelManager> channels = JudgeChannels(); id > 0 && channels != nullptr)
        channels->SetSoundVolume(id, nullptr, volume);
}

// Run both on a window just taken from the pool and as the pool's own clean-up, so whatever is
// still needed from a window must be read before it leaves the queue.
void ActionWindow::Clear()
{
    m_iId = m_iPromptId = m_iType = -1;
    m_fLateSpan = m_fTimeToMoment = m_fLateLeft = m_fEarlySpan = 0.0f;
    // Starts open: a window accepts one early press, and Update closes this when it comes.
    m_bEarlyOpen = true;
    m_bJudged = false;
    m_fActionTime = m_fFailDelay = 0.0f;
    m_bRequired = m_bFailFlag = false;
    m_iActionId = -1;
    m_iValue = 0;
}

// ---- one prompt ----

void ActionPrompt::Ctor(int32_t kind, ActionJudgeHost* host)
{
    m_pHost = host != nullptr ? host : &g_DefaultJudgeHost;
    // The host has to be set first: the timing, the loop channel and the sound ids below come from
    // it.
    m_Timing = m_pHost->GetTiming();
    m_iKind = kind;
    m_iId = -1;
    m_iHold = -1;
    // Kind 2 has no fixed length; Show works out its span for each showing.
    m_fDuration = kind == 2 ? 0.0f : PhaseFirst() + PhaseLast();
    m_fSpan = 0.0f;
    m_fElapsedAtShow = 0.0f;
    // A time left of -1 is how a hidden prompt looks, so a new one counts as free for StartPrompt.
    m_fTimeLeft = -1.0f;
    m_fStartDelay = 0.0f;
    m_bFixedPoint = m_bTilt = false;
    m_vScreenShare = m_vOffset = m_vPoint = Vector2(0.0f, 0.0f);
    m_fEmphasis = 1.0f;
    m_bFadeStarted = false;
    m_fFadeElapsed = m_fFadeDelay = m_fFadeLength = 0.0f;
    m_bSoundPending = false;
    m_fSoundDelay = 0.0f;
    m_bSoundFading = false;
    m_fSoundStartVolume = m_fSoundFadeElapsed = m_fSoundFadeLength = 0.0f;
    m_bClosingPlayed = false;
    m_fPhase = 0.0f;
    m_bVisible = false;
    m_fFade = 1.0f;
    m_fAlpha0 = m_fAlpha1 = 0.0f;
    m_iSpriteFrame = 0;
    m_vSpriteOffset = Vector2(0.0f, 0.5f);
    // One channel per prompt, made here and reused for each showing.
    m_iLoopChannel = m_pHost->CreateLoopChannel(kind);
    m_iSoundA = kind == 2 ? m_pHost->FindSound(kSoundNameA) : 0;
    m_iSoundB = kind == 2 ? m_pHost->FindSound(kSoundNameB) : 0;
    m_iSoundC = kind == 2 ? m_pHost->FindSound(kSoundNameC) : 0;
    m_hRamps = rt::New<List<Ref<CurveRGBA>>>();
    m_vAnchor = Vector2(0.0f, 0.0f);
    BuildQuads();
}

// Reads the alpha curve of the first ramp by the share of time gone: with 0.25 s left of 1 s the
// curve is read at 0.75. Kind 2, or a prompt without a ramp, is fully opaque.
float ActionPrompt::GetPromptAlpha()
{
    if (m_iKind == 2)
        return 1.0f;
    if (m_hRamps->get_Count() == 0 || m_hRamps->get_Item(0) == nullptr)
        return 1.0f;
    // The tiny addend changes no ordinary duration but keeps a zero one from dividing 0 by 0. The
    // clamp covers prompts shown ahead of time and those past their end.
    const float gone = 1.0f - JudgeClamp01(m_fTimeLeft / (GetDuration() + std::numeric_limits<float>::denorm_min()));
    return m_hRamps->get_Item(0)->m_hA->Evaluate(gone);
}

// Starts a free prompt, elapsed seconds into its course: a 1 s prompt shown with 0.25 elapsed has
// 0.75 left. A negative elapsed shows it ahead of time and leaves it more than its duration.
void ActionPrompt::Show(int32_t id, bool fixedPoint, bool tilt, float startDelay, float elapsed, float span, float offsetX,
                        float offsetY, Vector2 screenPoint)
{
    m_iId = id;
    m_iHold = -1;
    m_fElapsedAtShow = elapsed;
    m_fTimeLeft = m_fDuration - elapsed;
    m_fStartDelay = startDelay;
    m_bFixedPoint = fixedPoint;
    // The point is kept as a share of the view, which the placement scales
    // back by the view's size then.
    ScreenMetrics* view = Services::GetScreenMetrics().Get();
    // A view that is missing or has no size yet gives a share of 0 instead of a division by zero.
    const float w = view != nullptr ? static_cast<float>(view->GetViewWidth()) : 0.0f;
    const float h = view != nullptr ? static_cast<float>(view->GetViewHeight()) : 0.0f;
    m_vScreenShare = Vector2(w > 0.0f ? screenPoint.x / w : 0.0f, h > 0.0f ? screenPoint.y / h : 0.0f);
    m_vPoint = screenPoint;
    m_bTilt = tilt;
    m_fPhase = 0.0f;
    m_bVisible = true;
    m_fAlpha0 = m_fAlpha1 = 0.0f;
    m_vOffset = fixedPoint ? Vector2(0.0f, 0.0f) : Vector2(offsetX, offsetY);
    // Starts without emphasis; Update raises it, for button prompts only while the prompt is the
    // current one.
    m_fEmphasis = 0.0f;
    m_bClosingPlayed = false;
    // Replaces the time left set above, which came from a zero duration. With a lead of 0.5, a
    // span of 2 and 0.25 elapsed both values are 2.25, so progress starts at 0.
    if (m_iKind == 2)
        m_fSpan = m_fTimeLeft = m_Timing.screenLead + span - elapsed;
    ShowQuads(offsetX, offsetY);
    if (m_iKind != 2)
    {
        const float r = m_Timing.reuseLimit;
        // The loop belongs -r seconds after the prompt's start. With a reuseLimit of -0.3, a
        // prompt shown at 0.1 waits another 0.2 s for its sound, and one shown at 0.5 starts 0.2 s
        // into the loop.
        if (elapsed < -r)
            m_bSoundPending = true, m_fSoundDelay = -r - elapsed;
        else
        {
            m_bSoundPending = false;
            m_pHost->RestartLoop(m_iLoopChannel, r + elapsed);
        }
        return;
    }
    // Kind 2 has no sound offset: its loop starts at once, at the elapsed time.
    m_pHost->RestartLoop(m_iLoopChannel, elapsed);
}

// Takes the picture away at once and lets the loop fade over soundFade seconds; Update carries
// that fade on after the prompt is hidden.
void ActionPrompt::Hide(float soundFade)
{
    // UpdatePrompts calls Hide(0) on free prompts every pass. Without this return, the pass after
    // a hit would cut off the sound fade that the hit began.
    if (m_iId == -1)
        return;
    m_iId = -1;
    m_fTimeLeft = -1.0f;
    m_bFadeStarted = false;
    m_fFadeElapsed = m_fFadeDelay = m_fFadeLength = 0.0f;
    m_fEmphasis = 1.0f;
    m_fSpan = 0.0f;
    m_bFixedPoint = false;
    m_vScreenShare = Vector2(0.0f, 0.0f);
    m_bVisible = false;
    HideQuads();
    m_fSoundDelay = 0.0f;
    m_bSoundPending = false;
    if (m_iKind == 2)
    {
        m_pHost->StopSound(m_iSoundA);
        m_pHost->StopSound(m_iSoundB);
    }
    // With no channel, or a fade shorter than a frame, the loop stops now. This also keeps a zero
    // length away from the division in Update.
    if (m_iLoopChannel == -1 || soundFade < kJudgeMinStep)
    {
        m_pHost->StopLoop(m_iLoopChannel);
        m_bSoundFading = false;
        m_fSoundFadeElapsed = m_fSoundFadeLength = m_fSoundStartVolume = 0.0f;
        return;
    }
    m_bSoundFading = true;
    m_fSoundFadeElapsed = 0.0f;
    m_fSoundFadeLength = soundFade;
    // The fade starts from the volume the channel has now, so the sound does not jump when the
    // prompt level was below 1.
    m_fSoundStartVolume = m_pHost->GetLoopVolume(m_iLoopChannel);
}

void ActionPrompt::StartFade(float delay, float length)
{
    // The first fade wins: a second call neither restarts nor shortens it. FadePromptById passes
    // on only lengths above kJudgeMinStep, since Update divides by the length.
    if (m_bFadeStarted)
        return;
    m_bFadeStarted = true;
    m_fFadeElapsed = 0.0f;
    m_fFadeDelay = delay;
    m_fFadeLength = length;
}

// A prompt is free once its fade has run out or its time has, below 0 for kind 2 and below
// reuseLimit for the others. It keeps its id until Hide is called, so finding a prompt by id does
// not prove that it still shows.
bool ActionPrompt::IsFree()
{
    if (m_bFadeStarted && m_fFadeElapsed > m_fFadeLength)
        return true;
    return m_iKind == 2 ? m_fTimeLeft < 0.0f : m_fTimeLeft < m_Timing.reuseLimit;
}

// Maps time left to progress in two straight pieces that meet at 0.5. It is not clamped: time
// beyond the span gives less than 0 and negative time gives more than 1, so callers clamp where it
// matters.
float ActionPrompt::GetProgress(bool shifted)
{
    float t = m_fTimeLeft;
    // The last half second is the second half of the progress. With a span of 2.5, 1.5 s left
    // gives 0.25, 0.5 s gives 0.5 and 0 gives 1. Show sets time left equal to the span, so
    // reaching the division means the span is above 0.5.
    if (m_iKind == 2)
        return t > 0.5f ? 0.5f - (t - 0.5f) / (m_fSpan - 0.5f) * 0.5f : 1.0f - t;
    // Measures the time until the prompt becomes free instead of until its end, so progress
    // reaches 1 as the prompt is freed. The cap holds it at 0 during the extra time this adds.
    if (shifted)
        t = std::min(t - m_Timing.reuseLimit, m_fDuration);
    const float q = PhaseFirst(), p = PhaseLast();
    // With a first phase of 0.6 and a last of 0.4, 0.7 s left gives 0.25, 0.4 s gives 0.5 and 0.2
    // s gives 0.75.
    return t > p ? 0.5f - (t - p) / q * 0.5f : 1.0f - 0.5f * t / p;
}

Vector2 ActionPrompt::GetScreenPoint() { return IsFree() ? Vector2(0.0f, 0.0f) : m_vPoint; }

void ActionPrompt::StopLoopSound()
{
    if (m_iLoopChannel != -1)
        m_pHost->StopLoop(m_iLoopChannel);
}

// Moves one prompt on by dt. Level is the judge's common prompt level and scales both the alphas
// and the loop volume; isCurrent lets a button prompt gain emphasis.
void ActionPrompt::Update(bool isCurrent, float dt, float level)
{
    // Comes before the free check because a prompt hidden by a hit is free already while its loop
    // is still fading.
    if (m_bSoundFading)
    {
        m_fSoundFadeElapsed += dt;
        m_pHost->SetLoopVolume(m_iLoopChannel, m_fSoundStartVolume * JudgeClamp01(1.0f - m_fSoundFadeElapsed / m_fSoundFadeLength));
        if (m_fSoundFadeElapsed > m_fSoundFadeLength)
        {
            m_bSoundFading = false;
            m_pHost->StopLoop(m_iLoopChannel);
        }
    }
    if (IsFree())
        return;
    m_fFade = 1.0f;
    if (m_bFadeStarted)
    {
        // The delay runs out first, then the fade: 0.2 s into a 0.5 s fade the picture is at 0.6.
        m_fFadeDelay -= dt;
        if (m_fFadeDelay < 0.0f)
        {
            m_fFadeElapsed += dt;
            m_fFade = 1.0f - JudgeClamp01(m_fFadeElapsed / m_fFadeLength);
        }
    }
    // While the start delay runs, the time left stands still, so a delayed prompt keeps its full
    // course. A delay of exactly 0 still waits until a step longer than 0 arrives.
    m_fStartDelay -= dt;
    if (m_fStartDelay >= 0.0f)
        return;
    // Runs on unscaled time, so this phase keeps its pace when the game's time is slowed.
    m_fPhase = JudgeFrac(m_fPhase + m_pHost->GetUnscaledDeltaTime());
    if (m_iKind != 2)
    {
        // Full emphasis takes an eighth of a second. Losing the current place does not take it
        // away again.
        if (isCurrent)
            m_fEmphasis = JudgeClamp01(m_fEmphasis + 8.0f * dt);
        m_fTimeLeft -= dt;
        const float p = GetProgress(false);
        // Spreads 16 frames over progress 0.2 to 0.8 and holds the first and last outside it.
        // Progress 0.6 gives 10.67, hence frame 10.
        m_iSpriteFrame = std::min(std::max(int32_t((p - 0.2f) / 0.6f * 16.0f), 0), 15);
        // The sheet has eight columns and two rows, with frames 0 to 7 at offset 0.5 and 8 to 15
        // at 0. Frame 10 is read at (0.25, 0).
        m_vSpriteOffset = Vector2(float(m_iSpriteFrame % 8) * 0.125f, m_iSpriteFrame < 8 ? 0.5f : 0.0f);
        m_fAlpha1 = m_fFade * level;
        m_fAlpha0 = m_fAlpha1 * m_fEmphasis;
        PlaceButtonQuads(p, m_fFade, level);
        if (m_bSoundPending)
        {
            m_fSoundDelay -= dt;
            if (m_fSoundDelay <= 0.0f)
            {
                m_bSoundPending = false;
                // What the step overshot becomes the start position, which keeps the loop in time
                // with the picture: 0.01 s to wait and a step of 0.03 start it 0.02 s in.
                m_pHost->RestartLoop(m_iLoopChannel, -m_fSoundDelay);
            }
        }
        m_pHost->SetLoopVolume(m_iLoopChannel, level);
        return;
    }
    m_fTimeLeft -= dt;
    const float s2 = m_fSpan, ta = m_Timing.screenAppear, tr = m_Timing.screenLead;
    m_fAlpha0 = m_fAlpha1 = m_fFade * level;
    // The rings' sounds wait for this point. With a span of 3, an appear time of 1 and a lead of
    // 0.5 it is 2.5 s left, half a second after the showing began.
    if (m_fTimeLeft < s2 - ta + tr)
    {
        m_fEmphasis = JudgeClamp01(m_fEmphasis + dt);
        // The near loop takes over from the far one as the rings close.
        const float s = JudgeClamp01(m_fTimeLeft / (s2 - ta + tr));
        // Both loops are started again if either is found stopped, since the volumes below assume
        // that both run.
        for (const int32_t sound : {m_iSoundA, m_iSoundB})
            if (!m_pHost->IsSoundPlaying(sound))
                m_pHost->PlaySound(sound, true);
        // The two shares add up to the emphasis, which itself takes a second to build. In the
        // example above, 1.25 s left gives each sound half.
        m_pHost->SetSoundVolume(m_iSoundA, s * m_fEmphasis);
        m_pHost->SetSoundVolume(m_iSoundB, (1.0f - s) * m_fEmphasis);
    }
    PlaceScreenQuads(m_fFade, level);
    if (m_fTimeLeft < 0.8f && !m_bClosingPlayed)
    {
        // Set before the sound is tried, so it is tried once per showing; Show clears the mark.
        m_bClosingPlayed = true;
        if (!m_pHost->IsSoundPlaying(m_iSoundC))
            m_pHost->PlaySound(m_iSoundC, false);
    }
}

// ---- the judge ----

void ActionJudge::Ctor(ActionJudgeHost* host)
{
    // Kept as a plain pointer and handed on to the prompts, so a host passed in has to outlive the
    // judge.
    m_pHost = host;
    m_bFailurePending = false;
    m_iFailedPromptId = -1;
    m_fPromptLevel = 1.0f;
    m_fPromptDelay = 0.0f;
    // Sixty seconds stands for no recent press, and the same value is put back when a window is
    // closed.
    m_fSincePress = 60.0f;
    m_iCurrentPrompt = -1;
    m_hWindows = rt::New<SharedPooledList<ActionWindow>>(kCapacity);
    m_hResults = rt::New<Dictionary<int32_t, bool>>();
    m_hPrompts = rt::New<List<Ref<ActionPrompt>>>(kPromptCount);
    // One prompt of kind 2 and five of each button kind: that is how many can show at once, as
    // StartPrompt makes no new ones.
    m_hPrompts->Add(rt::New<ActionPrompt>(2, Host()));
    for (int32_t kind = 0; kind < 2; ++kind)
        for (int32_t i = 0; i < 5; ++i)
            m_hPrompts->Add(rt::New<ActionPrompt>(kind, Host()));
    m_hResultKeys = rt::New<List<int32_t>>(kCapacity);
    ObjectPools::CreatePool<ActionWindow>(
        kCapacity, []() { return Ref<ActionWindow>(rt::New<ActionWindow>()); }, [](Ref<ActionWindow> w) { w->Clear(); });
}

ActionJudgeHost* ActionJudge::Host() { return m_pHost != nullptr ? m_pHost : &g_DefaultJudgeHost; }

// Empties the judge for a new run. Unlike after Ctor the prompt level starts at 0, with a wait of
// 0.1 s, so prompts fade in. m_iCurrentPrompt is left alone, since UpdatePrompts finds its prompt
// free and drops it.
void ActionJudge::Reset()
{
    m_bFailurePending = false;
    m_iFailedPromptId = -1;
    m_fPromptLevel = 0.0f;
    m_fPromptDelay = 0.1f;
    m_fSincePress = 60.0f;
    m_hWindows->Clear();
    // The dictionary has no clear: its keys go through a list kept for it.
    m_hResultKeys->Clear();
    // The keys are gathered first and removed afterwards, so the dictionary does not change while
    // it is being walked.
    m_hResults->ForEach([this](int32_t key, bool) { m_hResultKeys->Add(key); });
    for (int32_t i = 0; i < m_hResultKeys->get_Count(); ++i)
        m_hResults->Remove(m_hResultKeys->get_Item(i));
    for (int32_t i = 0; i < m_hPrompts->get_Count(); ++i)
        m_hPrompts->get_Item(i)->Hide(0.0f);
}

// Adds a window at the end of the queue and returns the id by which its result is asked for. Times
// are in seconds from now.
int32_t ActionJudge::OpenWindow(int32_t promptId, bool required, bool failFlag, int32_t actionId, int32_t value, float timeToMoment,
                                float earlySpan, float lateSpan, float actionTime, float failDelay)
{
    Ref<ActionWindow> w = m_hWindows->AddNew();
    // A pooled window may carry an earlier use; the fields not set below depend on this.
    w->Clear();
    // The counter is shared by all judges, so windows of two judges do not get the same id.
    w->m_iId = ActionWindow::s_iNextId++;
    w->m_iPromptId = promptId;
    // The type is read now and not looked up again; it stays -1 if the prompt is not showing yet.
    if (Ref<ActionPrompt> prompt = FindPrompt(promptId); prompt != nullptr)
        w->m_iType = prompt->GetKind();
    w->m_bRequired = required;
    w->m_bFailFlag = failFlag;
    w->m_iActionId = actionId;
    w->m_iValue = value;
    w->m_fTimeToMoment = timeToMoment;
    w->m_fEarlySpan = earlySpan;
    w->m_fLateSpan = w->m_fLateLeft = lateSpan;
    w->m_fActionTime = actionTime;
    w->m_fFailDelay = failDelay;
    return w->m_iId;
}

// Opens a cue's window, its frame counts turned into seconds, allowing for a cue that is noticed
// late.
int32_t ActionJudge::OpenActionWindow(const ActionCue& cue, int32_t actionId, float lateness)
{
    const float m = FrameTime::ToSeconds(cue.m_iMoment), l = FrameTime::ToSeconds(cue.m_iLate);
    float toMoment = m, late = l;
    if (lateness > 0.0f)
    {
        // Lateness first uses up the time to the moment, then the late time. With the moment at
        // 0.5 s and 0.2 s late time, a lateness of 0.3 leaves 0.2 and 0.2, while 0.6 leaves 0 and
        // 0.1. A lateness of 0.8 gives -0.1 late time, a window that is over when it opens.
        toMoment = std::max(m - lateness, 0.0f);
        late = m - lateness >= 0.0f ? l : l + (m - lateness);
    }
    return OpenWindow(cue.m_iPromptId, cue.m_bRequired, cue.m_bFailFlag, actionId, cue.m_iValue, toMoment,
                      FrameTime::ToSeconds(cue.m_iEarly), late, FrameTime::ToSeconds(cue.m_iActionTime),
                      FrameTime::ToSeconds(cue.m_iFailDelay));
}

// Returns 1 for a hit, and 0 both for a miss and for a window not yet decided, so a 0 alone does
// not say that the window has closed.
int32_t ActionJudge::TakeWindowResult(int32_t windowId, bool remove)
{
    bool hit = false;
    if (!m_hResults->TryGetValue(windowId, &hit))
        return 0;
    if (remove)
        m_hResults->Remove(windowId);
    return hit ? 1 : 0;
}

bool ActionJudge::IsButtonPromptId(int32_t id)
{
    if (id == -1)
        return false;
    for (int32_t i = 0; i < m_hPrompts->get_Count(); ++i)
    {
        Ref<ActionPrompt> p = m_hPrompts->get_Item(i);
        if (p->GetKind() != 2 && p->GetId() == id)
            return true;
    }
    return false;
}

// Pays out a hit: grade, effects, score, action time and result, then hides the prompt. Returns 0
// and does none of it when the prompt is gone, though Update still files the window as a hit.
int32_t ActionJudge::Hit(ActionWindow* w, bool early)
{
    Ref<ActionPrompt> prompt = FindPrompt(w->m_iPromptId);
    if (prompt == nullptr)
        return 0;
    ActionJudgeHost* host = Host();
    int32_t grade = 1;
    if (prompt->GetKind() != 2)
    {
        const Vector2 at = host->SpawnEffect2D(0, true, prompt->GetScreenPoint());
        // Grades run from 1 to 3, the best nearest the moment. For an early span of 0.5 s, a press
        // 0.4 s ahead gives 1, 0.2 s gives 2 and 0.1 s gives 3.
        if (early)
            grade = w->m_fTimeToMoment > 0.6f * w->m_fEarlySpan ? 1 : w->m_fTimeToMoment > 0.3f * w->m_fEarlySpan ? 2 : 3;
        else
            grade = w->m_fLateLeft > 0.9f * w->m_fLateSpan ? 3 : w->m_fLateLeft > 0.8f * w->m_fLateSpan ? 2 : 1;
        host->OnScoreEventAt(0, grade, at);
        if (!host->IsPresentationModeA())
            host->StartScreenEffect(5, at);
    }
    else
    {
        host->SpawnEffect2D(0, false, Vector2(0.0f, 0.0f));
        host->SpawnEffect2D(0, false, Vector2(0.0f, 0.0f));
        host->OnScoreEvent(0, 1);
    }
    if (!host->IsPresentationModeA())
        host->StartSuccessCue(false, -1);
    // Adding the time to the moment makes the action end at the same point whenever the press
    // came: an action time of 1 s becomes 1.2 for a press 0.2 s early and 0.9 for one 0.1 s late.
    if (w->m_fActionTime > 0.0f)
        host->ExtendActionTime(w->m_fActionTime + w->m_fTimeToMoment);
    host->OnActionResult(grade, w->m_iActionId, w->m_iValue);
    // Must come after the point has been read: a hidden prompt gives (0, 0), which would put the
    // effect and the score at the centre.
    HidePromptById(w->m_iPromptId);
    return grade;
}

// Runs the first window and the aimed strike for one frame. Windows behind the first stand still
// until it is removed, so their times count from when they come to the front.
void ActionJudge::Update(float dt)
{
    ActionJudgeHost* host = Host();
    m_fSincePress += dt;
    Ref<ActionWindow> w = m_hWindows->Count() > 0 ? m_hWindows->get_Item(0) : Ref<ActionWindow>();
    if (w != nullptr)
    {
        w->m_fTimeToMoment -= dt;
        if (w->m_fTimeToMoment < 0.0f)
        {
            w->m_fLateLeft -= dt;
            // While the current button prompt is held, the late time cannot fall below one step,
            // so the window does not expire under a held finger.
            if (GetHoldState(false) == 1)
                w->m_fLateLeft = std::max(w->m_fLateLeft, kJudgeMinStep);
        }
    }
    // The clocks above have run by now; without a player there is just nothing to judge, strike or
    // fail.
    if (!host->HasPlayer())
        return;
    // A press the player cannot act on is no press at all: it neither hits nor resets the time
    // since the last one.
    const bool pressed = host->IsActionPressed() && host->CanAct();
    if (pressed)
        m_fSincePress = 0.0f;
    bool handled = false;
    if (w != nullptr)
    {
        // An early press is graded at once, but the window stays in the queue, closed to further
        // early presses, until its moment comes.
        if (w->m_bEarlyOpen && w->m_fTimeToMoment > 0.0f && w->m_fTimeToMoment <= w->m_fEarlySpan && pressed)
        {
            w->m_bEarlyOpen = false;
            w->m_bJudged = true;
            Hit(w.Get(), true);
        }
        if (w->m_fTimeToMoment <= 0.0f)
        {
            // A window judged early is finished here, when its moment arrives; its result is not
            // available before that.
            handled = w->m_bJudged;
            if (!handled && pressed && w->m_fLateLeft >= 0.0f)
            {
                Hit(w.Get(), false);
                handled = true;
            }
        }
    }
    // Placed before the returns below, so strikes work with no window open as well.
    UpdateStrike();
    if (w == nullptr || w->m_fTimeToMoment > 0.0f)
        return;
    if (handled)
    {
        // File the result before removing the window, since the removal clears its id.
        m_hResults->set_Item(w->m_iId, true);
        m_hWindows->RemoveAt(0);
        m_fSincePress = 60.0f;
        return;
    }
    // A required window does not close as a plain miss: it is hit, or it asks the session for
    // failure, or it stays open and dims the prompts.
    if (w->m_bRequired)
    {
        const float t = FrameTime::ToSeconds(host->GetTiming().requiredFrames);
        // The failure is asked for early enough to leave room for the delay. With t at 0.5, a fail
        // delay of 0.8 asks when the late time is below 0, passing 0.3; a fail delay of 0.2 asks
        // as soon as less than 0.3 is left.
        if (!host->IsMissForgiven() && !host->IsInTransition() && w->m_fLateLeft < t - std::min(w->m_fFailDelay, t))
        {
            m_bFailurePending = true;
            // Remembered because the current prompt may go while the failure plays out;
            // GetCurrentPromptId answers with this id until Reset.
            m_iFailedPromptId = m_iCurrentPrompt == -1 ? -1 : Current()->GetId();
            host->RequestFailure(w->m_fFailDelay - t, w->m_bFailFlag);
            return;
        }
        m_fPromptLevel -= 8.0f * dt;
        return;
    }
    if (w->m_fLateLeft < 0.0f)
    {
        // The removal clears the pooled window.
        const int32_t actionId = w->m_iActionId;
        m_hResults->set_Item(w->m_iId, false);
        m_hWindows->RemoveAt(0);
        m_fSincePress = 60.0f;
        host->OnActionMissed(actionId);
    }
}

// Reports the target under the reticle, then strikes the first marked one if the aim was let go or
// a full hit is reported. A target that cannot be struck is dropped; a struck one is released
// after its effects.
void ActionJudge::UpdateStrike()
{
    ActionJudgeHost* host = Host();

    AimTargetQuery q;
    const bool found = host->CanMarkTargets() && host->FindAimTarget(&q);
    const float k = host->GetUiPointScale();
    // The query's point is in UI points; scale it before the report and the input gets the same
    // units as the screen.
    q.point = Vector2(q.point.x * k, q.point.y * k);
    host->ReportTarget(found, q);

    const ActionTiming timing = host->GetTiming();
    const int32_t first = host->GetFirstTargetId();
    // Letting the aim fall below half with a target marked strikes it without the hit, aim mode,
    // blocking and marker checks that an ordinary strike must pass.
    const bool release = first != -1 && host->GetAimBlend() < 0.5f;
    if (!release)
    {
        if (!timing.strikeOnRelease && !host->IsLastActionReleased())
            return;
        if (!host->IsAimHit() || !host->IsAimMode() || host->IsStrikeBlocked())
            return;
    }
    // Holds back both ways of striking.
    if (host->HasAimLockTime())
        return;
    const int32_t id = host->GetFirstTargetId();
    // Ordinary strikes wait for the first marker to be practically complete; a release does not.
    if (!release && (id == -1 || !(host->GetFirstMarkerProgress() > 0.99f)))
        return;
    Vector2 point(0.0f, 0.0f);
    Ref<ZeruzEngine::Transform> struck;
    bool bonus = false;
    if (!host->StrikeAimTarget(id, &point, &struck, &bonus))
    {
        host->DropTarget(id);
        return;
    }
    // Choice 0 takes the effect by name, others by index less one: choice 3 spawns effect 2.
    if (timing.strikeEffectChoice == 0)
        host->SpawnNamedEffect2D(timing.strikeEffectName, point, timing.strikeEffectValue);
    else
        host->SpawnStrikeEffect2D(timing.strikeEffectChoice - 1, point, timing.strikeEffectValue);
    host->LaunchChainStrike(struck);
    host->AddCameraShake(0.2f, 0.05f);
    host->TriggerReaction(1);
    host->OnScoreEventAt(bonus ? 4 : 1, -1, point);
    host->PlayPlayerEffect(11);
    host->ReleaseTarget(id);
}

// ---- prompt management ----

bool ActionJudge::HasWindow(bool queued)
{
    if (m_hWindows->Count() == 0)
        return false;
    // With queued false, a window that has already taken its early press does not count, though it
    // is still in the queue until its moment.
    return queued || m_hWindows->get_Item(0)->m_bEarlyOpen;
}

// Runs from 0 where the early span opens to 1 at the moment: 0.2 s ahead with a span of 0.5 gives
// 0.6. Windows further off clamp to 0; one past its moment or without an early span gives 1.
float ActionJudge::GetWindowProgress(bool queued)
{
    if (!HasWindow(queued))
        return 0.0f;
    Ref<ActionWindow> w = m_hWindows->get_Item(0);
    if (w->m_fTimeToMoment <= 0.0f || w->m_fEarlySpan <= 0.0f)
        return 1.0f;
    return std::clamp(1.0f - w->m_fTimeToMoment / w->m_fEarlySpan, 0.0f, 1.0f);
}

int32_t ActionJudge::GetWindowType(bool queued)
{
    return HasWindow(queued) ? m_hWindows->get_Item(0)->m_iType : -1;
}

Ref<ActionPrompt> ActionJudge::FindPrompt(int32_t id)
{
    // Hidden prompts carry -1, so without this test the search would return the first hidden one.
    if (id == -1)
        return Ref<ActionPrompt>();
    for (int32_t i = 0; i < m_hPrompts->get_Count(); ++i)
        if (m_hPrompts->get_Item(i)->GetId() == id)
            return m_hPrompts->get_Item(i);
    return Ref<ActionPrompt>();
}

// Shows the first free prompt of the kind; an id of -1 asks for a new one. The id comes back even
// when every prompt of the kind is busy and nothing was shown, so callers who care must ask
// IsPromptShown.
int32_t ActionJudge::StartPrompt(int32_t kind, int32_t id, bool fixedPoint, bool tilt, float startDelay, float elapsed, float span,
                                 float offsetX, float offsetY, Vector2 point)
{
    if (id == -1)
        id = ActionPrompt::NextId();
    for (int32_t i = 0; i < m_hPrompts->get_Count(); ++i)
    {
        Ref<ActionPrompt> p = m_hPrompts->get_Item(i);
        // A prompt whose loop is still fading is passed over, since the old fade would go on to
        // turn down and stop the sound of the new showing.
        if (p->GetKind() == kind && p->IsFree() && !p->IsSoundFading())
        {
            p->Show(id, fixedPoint, tilt, startDelay, elapsed, span, offsetX, offsetY, point);
            break;
        }
    }
    return id;
}

int32_t ActionJudge::ShowPrompt(int32_t kind, int32_t id, bool tilt, float startDelay, float elapsed, float span, float offsetX,
                                float offsetY)
{
    return StartPrompt(kind, id, false, tilt, startDelay, elapsed, span, offsetX, offsetY, Vector2(0.0f, 0.0f));
}

int32_t ActionJudge::ShowScreenPrompt(int32_t kind, int32_t id, float x, float y, float startDelay, float elapsed, float span)
{
    // Button kinds have no fixed point to show at. The caller still gets a usable id, but no
    // prompt carries it.
    if (kind != 2)
        return id == -1 ? ActionPrompt::NextId() : id;
    return StartPrompt(2, id, true, false, startDelay, elapsed, span, 0.0f, 0.0f, Vector2(x, y));
}

void ActionJudge::SetPromptHold(int32_t id, int32_t hold)
{
    if (id == -1)
        return;
    for (int32_t i = 0; i < m_hPrompts->get_Count(); ++i)
    {
        Ref<ActionPrompt> p = m_hPrompts->get_Item(i);
        if (p->GetId() == id && !p->IsFree())
            p->SetHold(hold);
    }
}

void ActionJudge::HidePromptById(int32_t id)
{
    if (Ref<ActionPrompt> p = FindPrompt(id))
        p->Hide(kHitSoundFade);
}

void ActionJudge::FadePromptById(int32_t id, float delay, float length)
{
    Ref<ActionPrompt> p = FindPrompt(id);
    if (p == nullptr)
        return;
    // A fade of a frame or less hides the prompt now, and its delay is ignored.
    if (length <= kJudgeMinStep)
        p->Hide(0.0f);
    else
        p->StartFade(delay, length);
}

bool ActionJudge::IsPromptShown(int32_t id)
{
    Ref<ActionPrompt> p = FindPrompt(id);
    // Both tests are needed, as a prompt that has run out keeps its id until the next
    // UpdatePrompts hides it.
    return p != nullptr && !p->IsFree();
}

float ActionJudge::GetPromptDuration(int32_t id)
{
    Ref<ActionPrompt> p = FindPrompt(id);
    return p != nullptr ? p->GetDuration() : 0.0f;
}

float ActionJudge::GetPromptTimeLeft(int32_t id)
{
    Ref<ActionPrompt> p = FindPrompt(id);
    return p != nullptr ? p->GetTimeLeft() : 0.0f;
}

Vector2 ActionJudge::GetPromptScreenPoint(int32_t id)
{
    Ref<ActionPrompt> p = FindPrompt(id);
    return p != nullptr ? p->GetScreenPoint() : Vector2(0.0f, 0.0f);
}

bool ActionJudge::IsPromptActive(bool withScreenPrompt)
{
    return m_iCurrentPrompt != -1 || (withScreenPrompt && ScreenPromptShown());
}

float ActionJudge::GetCurrentProgress(bool withScreenPrompt)
{
    // The screen prompt takes precedence and is read unshifted; a button prompt is read with the
    // time until it is freed.
    if (withScreenPrompt && ScreenPromptShown())
        return ScreenPrompt()->GetProgress(false);
    return m_iCurrentPrompt == -1 ? 0.0f : Current()->GetProgress(true);
}

int32_t ActionJudge::GetCurrentPromptId()
{
    if (m_bFailurePending)
        return m_iFailedPromptId;
    return m_iCurrentPrompt == -1 ? -1 : Current()->GetId();
}

// Gives 1 for held, 0 for holdable but not held and -1 for neither. A screen prompt counts as held
// until its fade starts. A button prompt with hold 0 turns to 1 when the host's hold level is
// above half and the held prompt is this one or unnamed.
int32_t ActionJudge::GetHoldState(bool withScreenPrompt)
{
    if (withScreenPrompt && ScreenPromptShown())
        return ScreenPrompt()->IsFadeStarted() ? -1 : 1;
    if (m_iCurrentPrompt == -1)
        return -1;
    Ref<ActionPrompt> current = Current();
    const int32_t h = current->GetHold();
    if (h != 0 || Host()->GetHoldLevel() <= 0.5f)
        return h;
    const int32_t held = Host()->GetHeldPromptId();
    return held == -1 || held == current->GetId() ? 1 : 0;
}

// Picks a curve by the hold state and reads it at the current progress; with no matching curve the
// value is a neutral 1.
float ActionJudge::GetPromptCurveValue()
{
    const int32_t s = GetHoldState(true);
    Ref<ZeruzEngine::AnimationCurve> curve = s == 1 ? (ScreenPromptShown() ? m_hScreenCurve : m_hHeldCurve)
                                             : s == 0 ? m_hHoldableCurve
                                                      : Ref<ZeruzEngine::AnimationCurve>();
    return curve == nullptr ? 1.0f : curve->Evaluate(GetCurrentProgress(true));
}

bool ActionJudge::TryGetPromptPoint(Vector2* point)
{
    if (!IsPromptActive(true))
        return false;
    // The check above ensures that one of the two exists. Adding half the screen turns the centre
    // offset into pixels: x -100 on a width of 1080 gives 440.
    Vector2 p = ScreenPromptShown() ? ScreenPrompt()->GetScreenPoint() : Current()->GetScreenPoint();
    *point = Vector2(p.x + 0.5f * float(ZeruzEngine::Screen::get_width()), p.y + 0.5f * float(ZeruzEngine::Screen::get_height()));
    return true;
}

void ActionJudge::SetPromptLoopVolumes(float currentVolume, float otherVolume)
{
    for (int32_t i = 0; i < m_hPrompts->get_Count(); ++i)
    {
        Ref<ActionPrompt> p = m_hPrompts->get_Item(i);
        // The volume is floored at 0.01. It lasts until the prompt's next Update, which sets the
        // loop back to the prompt level.
        if (p->GetKind() != 2 && !p->IsFree())
            Host()->SetLoopVolume(p->GetLoopChannel(), std::max(i == m_iCurrentPrompt ? currentVolume : otherVolume, 0.01f));
    }
}

// Rows of the table are types 1, 3 and 4, columns are mode B, mode A and neither, with B tested
// first. Type 3 in mode A gives effect 5. Other types show nothing and return -1.
int32_t ActionJudge::ShowFeedback(int32_t type, float x, float y)
{
    static const int32_t kIndex[3][3] = {{7, 4, 1}, {8, 5, 2}, {9, 6, 3}};
    const int32_t row = type == 1 ? 0 : type == 3 ? 1 : type == 4 ? 2 : -1;
    if (row < 0)
        return -1;
    ActionJudgeHost* host = Host();
    const int32_t index = kIndex[row][host->IsPresentationModeB() ? 0 : host->IsPresentationModeA() ? 1 : 2];
    host->SpawnEffect2D(index, true, Vector2(x, y));
    return index;
}

void ActionJudge::RefreshPrompts(float level)
{
    m_fPromptLevel = JudgeClamp01(level);
    // A step of 0 repaints the prompts at the new level while their time left stands still.
    for (int32_t i = 0; i < m_hPrompts->get_Count(); ++i)
        m_hPrompts->get_Item(i)->Update(i == m_iCurrentPrompt, 0.0f, m_fPromptLevel);
}

// Sets the common prompt level from the flow's state, moves the prompts on, hides those that have
// run out and chooses the current one. The level moves on unscaled time, so it still fades while
// the game's time is stopped.
void ActionJudge::UpdatePrompts(float dt)
{
    ActionJudgeHost* host = Host();
    const float u = host->GetUnscaledDeltaTime();
    float level = m_fPromptLevel;
    const int32_t phase = host->GetFlowPhase();
    // Paused or in the intro, prompts go out within a sixteenth of a second.
    if (host->IsSuspended() || host->IsInTransition())
        level -= 16.0f * u;
    else if (phase == 6)
    {
        m_fPromptDelay = 0.0f;
        // In phase 6 the level follows the second half of the progress, so 0.75 gives 0.5. The
        // cleared delay lets it rise without a wait afterwards.
        level = JudgeClamp01((host->GetFlowPhaseProgress() - 0.5f) * 2.0f);
    }
    else
    {
        // Up to 80 percent of these phases the delay is topped up each frame, so the level cannot
        // rise; past that it waits another 0.1 s.
        if ((phase == 3 || phase == 4 || phase == 9) && host->GetFlowPhaseProgress() < 0.8f)
            m_fPromptDelay = 0.1f;
        m_fPromptDelay -= u;
        if (m_fPromptDelay < 0.0f)
            level += 16.0f * u;
    }
    m_fPromptLevel = JudgeClamp01(level);

    // A current prompt hidden since the last pass (a hit, a reset) starts no
    // comparison: its -1 time left would beat every prompt before it.
    int32_t candidate = m_iCurrentPrompt != -1 && !Current()->IsFree() ? m_iCurrentPrompt : -1;
    for (int32_t i = 0; i < m_hPrompts->get_Count(); ++i)
    {
        Ref<ActionPrompt> p = m_hPrompts->get_Item(i);
        // Updated before the free check, so a prompt whose time ends in this step is hidden in the
        // same pass.
        p->Update(i == m_iCurrentPrompt, dt, m_fPromptLevel);
        if (p->IsFree())
        {
            p->Hide(0.0f);
            if (i == candidate)
                candidate = -1;
            continue;
        }
        // Screen prompts are aged here but do not compete for the current place.
        if (p->GetKind() == 2)
            continue;
        if (candidate == -1)
            candidate = i;
        else
        {
            Ref<ActionPrompt> c = m_hPrompts->get_Item(candidate);
            // The prompt due first wins, by time left plus lead: 0.5 with a lead of 0.1 beats 0.4
            // with a lead of 0.3. On a tie the present candidate stays.
            if (p->GetTimeLeft() + p->GetLead() < c->GetTimeLeft() + c->GetLead())
                candidate = i;
        }
    }
    if (candidate == -1)
    {
        m_iCurrentPrompt = -1;
        host->ClearReaction(20);
        return;
    }
    // Compared before the assignment below, so the cue opens when the current place changes hands
    // and not on every frame.
    if (candidate != m_iCurrentPrompt && !host->IsPresentationModeA() && !host->IsHudRotated())
        host->ShowScreenCue(8, this, m_hPrompts->get_Item(candidate)->GetScreenPoint());
    m_iCurrentPrompt = candidate;
    // Rises with the prompt and is full from half of its progress on.
    host->SetReactionLevel(20, JudgeClamp01(2.0f * Current()->GetProgress(true)));
}

void ActionJudge::FillCueVisual(ScreenCueVisual& cue)
{
    // With no current prompt the cue is left as it stands.
    if (m_iCurrentPrompt < 0 || m_iCurrentPrompt >= m_hPrompts->get_Count())
        return;
    Ref<ActionPrompt> p = Current();
    // The cue's clock is driven by the prompt and not by time: at progress 0.25 a 2 s cue stands
    // at 1 s, and from 0.5 on it stays at its end.
    cue.elapsed = JudgeClamp01(2.0f * p->GetProgress(false)) * cue.GetDuration();
    cue.screenPosition = Host()->PromptPointToViewport(p->GetScreenPoint());
    ActionJudgeHost* host = Host();
    // In phase 3 the cue stays at scale 0 until 80 percent and is full at 90: progress 0.85 gives
    // 0.5.
    if (host->GetFlowPhase() == 3)
        cue.scaleBX = cue.scaleAW = JudgeClamp01((host->GetFlowPhaseProgress() - 0.8f) / 0.1f);
}

void ActionWindow::rt_Describe(rt::ClassBuilder<ActionWindow>& b)
{
    b.Ctor<&ActionWindow::Ctor>()
        .Field("m_iId", &ActionWindow::m_iId)
        .Field("m_iPromptId", &ActionWindow::m_iPromptId)
        .Field("m_fLateSpan", &ActionWindow::m_fLateSpan)
        .Field("m_fTimeToMoment", &ActionWindow::m_fTimeToMoment)
        .Field("m_fLateLeft", &ActionWindow::m_fLateLeft)
        .Field("m_fEarlySpan", &ActionWindow::m_fEarlySpan)
        .Field("m_bEarlyOpen", &ActionWindow::m_bEarlyOpen)
        .Field("m_bJudged", &ActionWindow::m_bJudged)
        .Field("m_fActionTime", &ActionWindow::m_fActionTime)
        .Field("m_fFailDelay", &ActionWindow::m_fFailDelay)
        .Field("m_bRequired", &ActionWindow::m_bRequired)
        .Field("m_bFailFlag", &ActionWindow::m_bFailFlag)
        .Field("m_iActionId", &ActionWindow::m_iActionId)
        .Field("m_iValue", &ActionWindow::m_iValue)
        .Field("m_iType", &ActionWindow::m_iType);
}

void ActionPrompt::rt_Describe(rt::ClassBuilder<ActionPrompt>& b)
{
    // No constructor is registered here, as a prompt's Ctor needs its kind and host.
    b.Field("m_iKind", &ActionPrompt::m_iKind)
        .Field("m_iId", &ActionPrompt::m_iId)
        .Field("m_iHold", &ActionPrompt::m_iHold)
        .Field("m_fDuration", &ActionPrompt::m_fDuration)
        .Field("m_fSpan", &ActionPrompt::m_fSpan)
        .Field("m_fTimeLeft", &ActionPrompt::m_fTimeLeft)
        .Field("m_fStartDelay", &ActionPrompt::m_fStartDelay)
        .Field("m_fEmphasis", &ActionPrompt::m_fEmphasis)
        .Field("m_bFadeStarted", &ActionPrompt::m_bFadeStarted)
        .Field("m_iLoopChannel", &ActionPrompt::m_iLoopChannel)
        .Field("m_iSoundA", &ActionPrompt::m_iSoundA)
        .Field("m_iSoundB", &ActionPrompt::m_iSoundB)
        .Field("m_iSoundC", &ActionPrompt::m_iSoundC);
}

void ActionJudge::rt_Describe(rt::ClassBuilder<ActionJudge>& b)
{
    // The cast picks the Ctor without arguments from the overloads.
    b.Ctor<static_cast<void (ActionJudge::*)()>(&ActionJudge::Ctor)>()
        .Field("m_bFailurePending", &ActionJudge::m_bFailurePending)
        .Field("m_iFailedPromptId", &ActionJudge::m_iFailedPromptId)
        .Field("m_fPromptLevel", &ActionJudge::m_fPromptLevel)
        .Field("m_fPromptDelay", &ActionJudge::m_fPromptDelay)
        .Field("m_fSincePress", &ActionJudge::m_fSincePress)
        .Field("m_iCurrentPrompt", &ActionJudge::m_iCurrentPrompt)
        .Field("m_hWindows", &ActionJudge::m_hWindows)
        .Field("m_hResults", &ActionJudge::m_hResults)
        .Field("m_hPrompts", &ActionJudge::m_hPrompts)
        .Field("m_hResultKeys", &ActionJudge::m_hResultKeys, rt::kFieldPrivate)
        .Method<&ActionJudge::Reset>("Reset")
        .Method<&ActionJudge::Update>("Update")
        .Method<&ActionJudge::UpdatePrompts>("UpdatePrompts")
        .Method<&ActionJudge::IsButtonPromptId>("IsButtonPromptId")
        .Method<&ActionJudge::TakeWindowResult>("TakeWindowResult");
}
}  // namespace Game

ZERUZ_REGISTER(Game::ActionWindow)
ZERUZ_REGISTER(Game::ActionPrompt)
ZERUZ_REGISTER(Game::ActionJudge)
