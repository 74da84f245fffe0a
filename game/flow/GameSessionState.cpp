/*
 * Holds the state of a game session and turns the engine's clock into the frame's shared time
 * values. ReadFrameTimes gathers the clock and ComputeFrameTimes writes the results to statics, so
 * they are common to all session objects. A restart passes through three steps: OfferRestart keeps
 * the best offer, RequestRestart raises the restarting flag and resets the characters, and
 * BeginRun builds the checkpoint, lowers the flag and gives that one record to the characters and
 * the runner. The player has its own field while the extra characters share an array, so slot n is
 * entry n - 1. The last part describes the classes to the runtime by name and registers them.
 */
#include "game/flow/GameSessionState.h"

#include <algorithm>

#include "game/character/Player.h"
#include "game/character/Character.h"
#include "game/flow/CheckpointRecord.h"
#include "game/flow/FrameTime.h"
#include "game/scoring/ScoreSystem.h"
#include "game/services/ReactionTable.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"

namespace Game
{
namespace Z = ZeruzEngine;

// The -1 values are markers: no frame has that number, so IsRunStartFrame is false before the
// first run, and a negative restart key means that no offer is pending.
void GameSessionState::Ctor()
{
    m_bPaused = false;
    m_fSavedTimeScale = 1.0f;
    m_fSlowMotion = 0.0f;
    m_iActionFilter = -1;
    m_bRestarting = false;
    m_iRunStartFrame = -1;
    m_iPendingRestartValue = 0;
    m_fPendingRestartKey = -1.0f;
    m_fSlowMotionSpeed = kDefaultSlowMotionSpeed;
    m_hWaveSlots = rt::NewArray<Ref<ScreenWaveSlot>>(4);
    // The slots are filled here once and later only reset in place, because ClearScreenEffects
    // calls each entry without a null test.
    for (int32_t i = 0; i < 4; ++i)
        (*m_hWaveSlots)[i] = rt::New<ScreenWaveSlot>();
    m_hWaveParamsA = rt::NewArray<Z::Vector4>(4);
    m_hWaveParamsB = rt::NewArray<Z::Vector4>(4);
    m_hCameraShakes = rt::New<PooledList<CameraShake>>(64, nullptr);
    m_hRunner = nullptr;
    m_hCheckpoint = rt::New<CheckpointRecord>();
    m_hPlayer = nullptr;
    m_hDefaultPlayer = nullptr;
    m_hExtraCharacters = rt::NewArray<Ref<Character>>(kExtraCount);
    m_fFadeLevel = 0.0f;
}

// The real frame length is the engine's delta divided by the scale that delta was made with, then
// capped at maximumDelta. Example: a frame began at scale 1 with a delta of 0.02 and the scale is
// now 0.5. The unscaled time is 0.02 / 1 = 0.02 and the scaled time 0.02 * 0.5 = 0.01; dividing by
// the new scale would have made the frame 0.04 long.
void GameSessionState::ComputeFrameTimes(float engineTimeScale, float deltaTimeScale, float engineDelta, float maximumDelta, float speedFactor, bool paused)
{
    const float timeScale = std::max(engineTimeScale, kMinTimeScale);
    float unscaled = std::min(engineDelta / std::max(deltaTimeScale, kMinTimeScale), maximumDelta);
    // At a stopped clock the engine's delta is zero and says nothing about the real frame, so a
    // fixed frame length stands in. The scaled delta then stays slightly above zero, since
    // timeScale is floored at kMinTimeScale.
    if (engineTimeScale < kMinTimeScale)
        unscaled = kFrameDelta;
    s_fTimeScale = timeScale;
    s_fUnscaledDeltaTime = unscaled;
    s_fDeltaTime = unscaled * timeScale;
    // The static starts at zero, which marks the first frame: it takes the value as it is instead
    // of climbing up from zero. Afterwards a fifth of each new frame is blended in: with 0.016
    // smoothed, a frame of 0.036 gives 0.0072 + 0.0128 = 0.02. While paused the average follows
    // the raw value, so no old average is carried out of the pause.
    if (s_fSmoothedDeltaTime == 0.0f || paused)
        s_fSmoothedDeltaTime = unscaled;
    else
        s_fSmoothedDeltaTime = unscaled * 0.2f + s_fSmoothedDeltaTime * 0.8f;
    // Dividing by the speed factor lengthens these two steps in slow motion: at 0.75 a frame of
    // 0.015 counts as 0.02 before the time scale is applied. The factor must not be zero, and the
    // smoothed value has to be updated before it is used here.
    s_fSpeedDeltaTime = (unscaled / speedFactor) * timeScale;
    s_fSmoothedSpeedDeltaTime = (s_fSmoothedDeltaTime / speedFactor) * timeScale;
}

void GameSessionState::ReadFrameTimes(float speedFactor, bool paused)
{
    ComputeFrameTimes(Z::Time::get_timeScale(), GetDeltaTimeScale(), Z::Time::get_deltaTime(), Z::Time::get_maximumDeltaTime(), speedFactor, paused);
}

void GameSessionState::SetEngineTimeScale(float scale)
{
    // The old scale must be read before the write below. If a frame starting at 1 is set to 0 and
    // then to 0.5, the second write finds its frame number already stored and the kept scale
    // remains 1.
    if (const int32_t frame = Z::Time::get_frameCount(); frame != s_iTimeScaleWriteFrame)
    {
        s_iTimeScaleWriteFrame = frame;
        s_fFrameStartTimeScale = Z::Time::get_timeScale();
    }
    Z::Time::set_timeScale(scale);
}

Ref<ScoreResult> GameSessionState::GetScoreResult()
{
    return nullptr;
}

float GameSessionState::GetDeltaTimeScale()
{
    // The kept scale is valid only in the frame that stored it. In a frame without a write the
    // engine's current scale is still the one its delta was made with.
    return Z::Time::get_frameCount() == s_iTimeScaleWriteFrame ? s_fFrameStartTimeScale : Z::Time::get_timeScale();
}

float GameSessionState::GetSpeedFactor()
{
    // With a slow-motion speed of 0.75, an amount of 0.5 gives 0.875. Amounts outside 0..1 are
    // clamped, so the result stays between 1 and the slow-motion speed.
    return Z::Mathf::Lerp(1.0f, m_fSlowMotionSpeed, Z::Mathf::Clamp01(m_fSlowMotion));
}

// Empty slots are skipped, so callbacks never get a null character. The default player is not
// visited unless it was also set as the player or an extra character.
template<class F>
void GameSessionState::ForEachCharacter(F&& f)
{
    if (m_hPlayer.Get() != nullptr)
        f(m_hPlayer);
    for (int32_t i = 0; i < kExtraCount; ++i)
        if (Ref<Character> c = (*m_hExtraCharacters)[i]; c.Get() != nullptr)
            f(c);
}

// A null character is ignored and leaves the current player in place. The previous player is
// deactivated before the field changes, and a new one that is activated starts from the checkpoint
// record as it stands, which is not rebuilt here.
void GameSessionState::SetPlayer(Ref<Character> character, bool activate)
{
    if (character.Get() == nullptr)
        return;
    if (m_hPlayer.Get() != nullptr)
        m_hPlayer->SetActive(false, true);
    m_hPlayer = character;
    if (activate)
        character->BeginRun(m_hCheckpoint, false);
}

// Slot numbers come out in ascending order: a player plus an extra character in slot 3 gives 0 and
// 3.
Ref<List<int32_t>> GameSessionState::GetOccupiedSlots()
{
    Ref<List<int32_t>> slots = rt::New<List<int32_t>>(19);
    for (int32_t i = 0; i < kSlotCount; ++i)
        if (GetPlayerByIndex(i).Get() != nullptr)
            slots->Add(i);
    return slots;
}

Ref<Character> GameSessionState::GetPlayerByIndex(int32_t slot)
{
    if (slot == -1)
        return nullptr;
    if (slot == 0)
        return m_hPlayer;
    // Below -1 or above 17 the array raises its index error.
    return (*m_hExtraCharacters)[slot < 0 ? slot : slot - 1];
}

// Unlike GetPlayerByIndex, slot 0 answers null here instead of the player, and so do negative
// numbers. Slots above 17 still raise the array's index error.
Ref<Character> GameSessionState::GetExtraPlayer(int32_t slot)
{
    if (slot < 1)
        return nullptr;
    return (*m_hExtraCharacters)[slot - 1];
}

// Valid slots are 1 to 17; the player's slot 0 would become entry -1 and raise the index error. A
// character that is replaced is not released here.
void GameSessionState::SetExtraCharacter(int32_t slot, Ref<Character> character)
{
    (*m_hExtraCharacters)[slot - 1] = character;
}

// Created on first request and then shared until ReleaseLevel drops it, after which the next call
// makes a new one.
Ref<Player> GameSessionState::GetDefaultPlayer()
{
    if (m_hDefaultPlayer.Get() == nullptr)
        m_hDefaultPlayer = rt::New<Player>(false, true);
    return m_hDefaultPlayer;
}

void GameSessionState::ClearPendingRestart()
{
    m_iPendingRestartValue = 0;
    m_fPendingRestartKey = -1.0f;
}

void GameSessionState::OfferRestart(int32_t value, float key)
{
    if (m_bRestarting)
        return;
    // The strict comparison keeps the earlier offer on a tie: after keys 5, 3 and 3 the second
    // offer stands. Keys must be zero or more, since a stored negative key reads as no offer.
    if (m_fPendingRestartKey < 0.0f || key < m_fPendingRestartKey)
    {
        m_iPendingRestartValue = value;
        m_fPendingRestartKey = key;
    }
}

int32_t GameSessionState::ChooseScreenEffectSlot()
{
    // The flow's screen effects use the wave slots: priority holds the start
    // time, so a free slot has none and the oldest effect has the lowest.
    return PickScreenWaveSlot();
}

void GameSessionState::ClearScreenEffects()
{
    for (int32_t i = 0; i < m_hWaveSlots->get_Length(); ++i)
        (*m_hWaveSlots)[i]->Reset();
}

void GameSessionState::Tick(float dt)
{
    UpdateCameraShakes(dt);
}

// Each reference is cleared after its release, so a second call finds nothing left to release. The
// runner and the checkpoint are left alone; DetachLevel drops those.
void GameSessionState::ReleaseLevel()
{
    if (m_hPlayer.Get() != nullptr)
    {
        m_hPlayer->Release();
        m_hPlayer = nullptr;
    }
    if (m_hDefaultPlayer.Get() != nullptr)
    {
        m_hDefaultPlayer->Release();
        m_hDefaultPlayer = nullptr;
    }
    for (int32_t i = 0; i < kExtraCount; ++i)
        if (Ref<Character> c = (*m_hExtraCharacters)[i]; c.Get() != nullptr)
        {
            c->Release();
            (*m_hExtraCharacters)[i] = nullptr;
        }
}

// The checkpoint is replaced by a new record, not emptied, so a holder of the old one keeps its
// contents. With no runner, IsInLevel answers false from here on.
void GameSessionState::DetachLevel()
{
    m_hRunner = nullptr;
    m_hCheckpoint = rt::New<CheckpointRecord>();
}

// The flag goes up first, so offers made while the characters reset are refused, and the final
// clear drops those made earlier. It stays up until BeginRun, which reads it to resume from a
// checkpoint.
void GameSessionState::RequestRestart(bool soft, int32_t)
{
    m_bRestarting = true;
    if (!soft)
        m_hCameraShakes->Clear();
    ForEachCharacter([soft](Ref<Character> c) { c->ResetForRestart(soft); });
    ClearPendingRestart();
}

void GameSessionState::PlayReaction(Ref<System::String> name, Z::Vector2, float strength)
{
    if (Ref<ReactionTable> reactions = Services::GetReactions(); reactions != nullptr && name != nullptr)
        reactions->PlayByName(name, 0.0f, strength);
}

void GameSessionState::PlayReactionById(int32_t number, Z::Vector2, float strength)
{
    // Both a missing table and an unknown number end quietly without playing; the screen position
    // is not used.
    if (Ref<ReactionTable> reactions = Services::GetReactions(); reactions != nullptr)
        if (Ref<ReactionEntry> entry = reactions->GetById(number))
            reactions->Play(entry, nullptr, false, 0.0f, strength);
}

bool GameSessionState::IsInLevel()
{
    return m_hRunner != nullptr && m_hRunner->get_enabled();
}

bool GameSessionState::IsRestarting()
{
    return m_bRestarting;
}

bool GameSessionState::IsRunStartFrame()
{
    return m_iRunStartFrame == Z::Time::get_frameCount();
}

// The order matters: the checkpoint is built first because the characters and the final seek both
// read it. When starting from the music, the start frame is the music time in frames less the
// runner's beat offset, so 600 frames with an offset of 30 start at 570.
void GameSessionState::BeginRun(Ref<LevelRunner> runner, int32_t startFrame, int32_t b, bool fromMusicTime, bool d, int32_t e)
{
    m_hCameraShakes->Clear();
    m_hRunner = runner;
    // A start from the music's place ignores the wanted frame.
    if (fromMusicTime)
        startFrame = FrameTime::ToFrames(Services::GetSession(false)->GetMusicTime()) - runner->m_iBeatOffsetFrames;
    // A run that ended in a crash and starts again (d) resumes, like a
    // requested restart, from the last checkpoint it passed: started from
    // its start frame, a checkpoint passed before the crash would count
    // for nothing.
    runner->BuildCheckpoint(m_hCheckpoint, startFrame, b, m_bRestarting || d, e != 0);
    // Lowered only after BuildCheckpoint has read it; any earlier and a requested restart would
    // lose its resume. From here OfferRestart accepts offers again, though those made before the
    // clear below are dropped.
    m_bRestarting = false;
    m_iRunStartFrame = Z::Time::get_frameCount();
    ClearPendingRestart();
    runner->Resume();
    ForEachCharacter([&](Ref<Character> c) { c->BeginRun(m_hCheckpoint, fromMusicTime); });
    // The level's actor adjusts the players once they are set up again,
    // before the seek places them.
    runner->ForwardPlayersReset();
    runner->SeekTo(m_hCheckpoint);
}

void GameSessionState::RefreshLevel()
{
    ForEachCharacter([](Ref<Character> c) { c->OnLevelRefresh(); });
    // The engine's own conversion is used here in place of a plain null comparison, so a runner
    // object that was already destroyed also counts as absent.
    if (Z::Object::op_Implicit(m_hRunner.Get()))
        m_hRunner->RefreshLevelVisuals();
}

// The answer is taken from the session the locator returns, so this session's level events open
// and close with that one, and they still need a runner of their own. The returned session must
// not be this object, or the call would repeat without end.
bool AlternateSessionState::CuesEnabled()
{
    return Services::GetSession(false)->CuesEnabled();
}
}  // namespace Game

void Game::GameSessionState::rt_Describe(rt::ClassBuilder<GameSessionState>& b)
{
    // The exit request and the notice and report fields are marked as not serialized: they record
    // what happened in the running session.
    b.Field("m_bPaused", &GameSessionState::m_bPaused)
        .Field("m_fSavedTimeScale", &GameSessionState::m_fSavedTimeScale)
        .Field("m_fSlowMotion", &GameSessionState::m_fSlowMotion)
        .Field("m_iActionFilter", &GameSessionState::m_iActionFilter)
        .Field("m_bRestarting", &GameSessionState::m_bRestarting)
        .Field("m_iRunStartFrame", &GameSessionState::m_iRunStartFrame)
        .Field("m_iPendingRestartValue", &GameSessionState::m_iPendingRestartValue)
        .Field("m_fPendingRestartKey", &GameSessionState::m_fPendingRestartKey)
        .Field("m_fSlowMotionSpeed", &GameSessionState::m_fSlowMotionSpeed)
        .Field("m_hWaveSlots", &GameSessionState::m_hWaveSlots)
        .Field("m_hWaveParamsA", &GameSessionState::m_hWaveParamsA)
        .Field("m_hWaveParamsB", &GameSessionState::m_hWaveParamsB)
        .Field("m_hCameraShakes", &GameSessionState::m_hCameraShakes)
        .Field("m_hRunner", &GameSessionState::m_hRunner)
        .Field("m_hCheckpoint", &GameSessionState::m_hCheckpoint)
        .Field("m_hPlayer", &GameSessionState::m_hPlayer)
        .Field("m_hDefaultPlayer", &GameSessionState::m_hDefaultPlayer)
        .Field("m_hExtraCharacters", &GameSessionState::m_hExtraCharacters)
        .Field("m_bLookInputHeld", &GameSessionState::m_bLookInputHeld)
        .Field("m_bExitRequested", &GameSessionState::m_bExitRequested, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hGameViewMaterial", &GameSessionState::m_hGameViewMaterial)
        .Field("m_iNoticeCount", &GameSessionState::m_iNoticeCount, rt::kFieldNotSerialized)
        .Field("m_bNoticeFlag", &GameSessionState::m_bNoticeFlag, rt::kFieldNotSerialized)
        .Field("m_bNoticeHit", &GameSessionState::m_bNoticeHit, rt::kFieldNotSerialized)
        .Field("m_bReportFlag", &GameSessionState::m_bReportFlag, rt::kFieldNotSerialized)
        .Field("m_iNoticeEvent", &GameSessionState::m_iNoticeEvent, rt::kFieldNotSerialized)
        .Field("m_fNoticeLead", &GameSessionState::m_fNoticeLead, rt::kFieldNotSerialized)
        .Field("m_iReportCount", &GameSessionState::m_iReportCount, rt::kFieldNotSerialized)
        .Field("m_iReportKind", &GameSessionState::m_iReportKind, rt::kFieldNotSerialized)
        .Method<&GameSessionState::GetSpeedFactor>("GetSpeedFactor")
        .Method<&GameSessionState::OfferRestart>("OfferRestart")
        .Method<&GameSessionState::GetPlayerByIndex>("GetPlayerByIndex");
}

ZERUZ_REGISTER(Game::LevelRunner)
ZERUZ_REGISTER(Game::PlayerCheckpointState)
ZERUZ_REGISTER(Game::CheckpointRecord)
ZERUZ_REGISTER(Game::CameraShake)
void Game::ScreenWavePreset::rt_Describe(rt::ClassBuilder<ScreenWavePreset>& b)
{
    // Marked serializable, like ScreenWaveKind below, because the library component holds its
    // presets and kinds as plain objects in its own fields.
    b.Field("m_iKind", &ScreenWavePreset::m_iKind)
        .Field("m_hCurveA", &ScreenWavePreset::m_hCurveA)
        .Field("m_hCurveB", &ScreenWavePreset::m_hCurveB)
        .Field("m_hCurveC", &ScreenWavePreset::m_hCurveC)
        .Field("m_hCurveD", &ScreenWavePreset::m_hCurveD)
        .Field("m_bCentred", &ScreenWavePreset::m_bCentred)
        .Field("m_bPinned", &ScreenWavePreset::m_bPinned)
        .Field("m_hName", &ScreenWavePreset::m_hName)
        .Flags(rt::kClassSerializable);
}

void Game::ScreenWaveKind::rt_Describe(rt::ClassBuilder<ScreenWaveKind>& b)
{
    b.Field("m_iValue", &ScreenWaveKind::m_iValue).Flags(rt::kClassSerializable);
}

void Game::ScreenWaveLibrary::rt_Describe(rt::ClassBuilder<ScreenWaveLibrary>& b)
{
    // Awake and OnDestroy are described by name so that the runtime can find them on the
    // component.
    b.Ctor<&ScreenWaveLibrary::Ctor>()
        .Field("m_hKinds", &ScreenWaveLibrary::m_hKinds)
        .Field("m_hPresets", &ScreenWaveLibrary::m_hPresets)
        .Method<&ScreenWaveLibrary::Awake>("Awake")
        .Method<&ScreenWaveLibrary::OnDestroy>("OnDestroy");
}

ZERUZ_REGISTER(Game::ScreenWaveSlot)
ZERUZ_REGISTER(Game::ScreenWaveLibrary)
ZERUZ_REGISTER(Game::ScreenWavePreset)
ZERUZ_REGISTER(Game::ScreenWaveKind)
ZERUZ_REGISTER(Game::SessionHandle)
ZERUZ_REGISTER(Game::GameSessionState)
ZERUZ_REGISTER(Game::AlternateSessionState)
