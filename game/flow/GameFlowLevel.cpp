// The game flow's level sections: the launch hands over a music player and
// its section list, every scene of the level is requested additively at
// once with activation held until 90 %, each scene's runner registers and
// is begun for streamed play, the music data loads and the warm-up runs;
// on the way back the scenes unload, unused assets go and ten frames
// settle.  Main thread only.
#include <cmath>
#include <string>

#include "game/character/Player.h"
#include "game/flow/AnimatorStateActions.h"
#include "game/flow/CheckpointRecord.h"
#include "game/flow/FlowRecords.h"
#include "game/flow/FrameTime.h"
#include "game/flow/GameFlowController.h"
#include "game/flow/MusicTrackPlayer.h"
#include "game/flow/SoundChannelManager.h"
#include "game/frontend/FrontEndController.h"
#include "game/input/ActionJudge.h"
#include "game/input/HintTracker.h"
#include "game/levelobjects/LevelElement.h"
#include "game/scene/SceneNode.h"
#include "game/scoring/ScoreSystem.h"
#include "game/services/GameAudioManager.h"
#include "game/services/GameTunables.h"
#include "game/services/MaterialUtil.h"
#include "game/services/ObjectFactory.h"
#include "game/services/PlatformServices.h"
#include "game/services/PrefabPool.h"
#include "game/services/ReactionTable.h"
#include "game/services/SaveData.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "platform/managed/ManagedRuntime.h"
#include "scripting-api/ZeruzEngine.AudioModule/AudioModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/CoroutineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/Object.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Shader.h"
#include "scripting-api/ZeruzEngine.CoreModule/Resources/Resources.h"
#include "scripting-api/ZeruzEngine.CoreModule/SceneManagement/SceneManager.h"

namespace Game
{
namespace Z = ZeruzEngine;
namespace ZS = ZeruzEngine::SceneManagement;

namespace
{
bool IsClipLoading(Ref<Z::AudioClip> clip)
{
    return clip != nullptr && clip->get_loadState() == Z::AudioDataLoadState::Loading;
}

void UnloadClipData(Ref<Z::AudioClip> clip)
{
    if (clip != nullptr && clip->get_loadState() == Z::AudioDataLoadState::Loaded)
        clip->UnloadAudioData();
}

// The players the runner's mask names and the session lacks: player 0,
// then an extra character for every further slot, each begun at once.
void MakePlayers(Ref<GameSessionState> session, Ref<LevelRunner> runner)
{
    if (session->GetPlayer() == nullptr && runner->HasSlot(0))
        session->SetPlayer(rt::New<Player>(session->IsAlternateSession(), false), true);
    for (int32_t k = 1; k < GameSessionState::kSlotCount; ++k)
        if (session->GetExtraPlayer(k) == nullptr && runner->HasSlot(k))
        {
            Ref<Character> extra = rt::New<ExtraCharacter>(k, session->IsAlternateSession());
            session->SetExtraCharacter(k, extra);
            extra->BeginRun(session->m_hCheckpoint, false);
        }
}
}  // namespace

void LoadedSceneEntry::Ctor()
{
    m_iLoadState = 0;
    m_sSceneName = rt::NewString("");
}

float GameFlowController::GetRealtime()
{
    return Z::Time::get_realtimeSinceStartup();
}

void GameFlowController::BeginLevel(Ref<MusicTrackPlayer> player, Ref<List<Ref<LevelSectionEntry>>> specs)
{
    m_hMusicPlayer = player;
    m_fEndOffset = -1.0f;
    // A level picked in the front end may end early by its item's offset.
    if (UsesFrontEndSelection())
        m_fEndOffset = m_hFrontEnd->GetSelectedStart();
    m_bLoadFailed = false;
    m_iRunnerWaitFrames = 0;
    const int32_t count = specs != nullptr ? specs->get_Count() : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<LevelSectionEntry> spec = specs->get_Item(i);
        // Sections of one id share a scene (the first one's name).
        int32_t scene = -1;
        for (int32_t j = 0; j < m_hSections->get_Count() && scene == -1; ++j)
            if (m_hSections->get_Item(j)->m_iId == spec->m_iId)
                scene = m_hSections->get_Item(j)->m_iSceneIndex;
        if (scene == -1)
        {
            Ref<LoadedSceneEntry> loaded = rt::New<LoadedSceneEntry>();
            loaded->m_sSceneName = spec->m_hSceneName;
            scene = m_hLoadedScenes->get_Count();
            m_hLoadedScenes->Add(loaded);
        }
        Ref<LevelSectionEntry> section = rt::New<LevelSectionEntry>();
        section->m_iId = spec->m_iId;
        section->m_hSceneName = spec->m_hSceneName;
        section->m_iSceneIndex = scene;
        section->m_iEndFrame = spec->m_iEndFrame;
        section->m_iStartFrame = spec->m_iStartFrame;
        section->m_bOnAlternateSession = false;
        section->m_bOverrideMusicOffset = spec->m_bOverrideMusicOffset;
        section->m_iMusicOffsetFrames = spec->m_iMusicOffsetFrames;
        m_hSections->Add(section);
    }
    for (int32_t i = 0; i + 1 < m_hSections->get_Count(); ++i)
        m_hSections->get_Item(i)->m_iEndFrame = kInnerSectionEndFrame;
    m_iSectionIndex = 0;
    m_fLoadProgress = 0.0f;
    m_bSlowLoadNotice = false;
    m_fSectionTime = kNever;
    if (player != nullptr)
    {
        m_fMusicFadeIn = player->GetFadeInSeconds();
        m_fMusicFadeOut = player->GetFadeOutSeconds();
    }
    // The overlay shows the view's texture again; a flow never set up has
    // no overlay to bind it to.
    if (m_hOverlayMaterial != nullptr)
        BindOverlayTexture();
}

float GameFlowController::GetLoadProgress()
{
    const int32_t count = m_hLoadedScenes->get_Count();
    if (count == 0)
        return 1.0f;
    float sum = 0.0f;
    for (int32_t i = 0; i < count; ++i)
        if (Ref<Z::AsyncOperation> op = m_hLoadedScenes->get_Item(i)->m_hLoadOp; op != nullptr)
            sum += op->get_progress() * 100.0f;
    return sum / static_cast<float>(count);
}

bool GameFlowController::UpdateLevelLoading(bool active)
{
    if (!active)
        return true;
    if (m_bLoadFailed)
        return true;
    const int32_t n = m_hSections->get_Count();
    Ref<LevelSectionEntry> section = m_hSections->get_Item(m_iSectionIndex);
    Ref<LoadedSceneEntry> entry = m_hLoadedScenes->get_Item(section->m_iSceneIndex);
    Ref<LevelRunner> runner = entry->m_hRunner;
    m_fLoadProgress = GetLoadProgress();
    auto fail = [&](const std::string& why) {
        m_bLoadFailed = true;
        Z::Debug::LogError(rt::NewString(("Level section " + std::to_string(section->m_iId) + " cannot start: " + why).c_str()));
        return true;
    };
    switch (entry->m_iLoadState)
    {
    case 0:
        if (m_iSectionIndex == 0)
        {
            m_fLoadStartTime = GetRealtime();
            if (m_hUnloadAssetsOp == nullptr)
                m_hUnloadAssetsOp = Z::Resources::UnloadUnusedAssets();
        }
        if (m_hUnloadAssetsOp != nullptr && !m_hUnloadAssetsOp->get_isDone())
            break;
        entry->m_iLoadState = 1;
        // Every scene of the level is requested now; none activates by itself.
        for (int32_t i = -1; i < m_hLoadedScenes->get_Count(); ++i)
        {
            Ref<LoadedSceneEntry> e = i < 0 ? entry : m_hLoadedScenes->get_Item(i);
            if (e->m_hLoadOp != nullptr)
                continue;
            e->m_hLoadOp = ZS::SceneManager::LoadSceneAsync(e->m_sSceneName, ZS::LoadSceneMode::Additive);
            if (e->m_hLoadOp == nullptr)
                return fail("its scene \"" + rt::ToUtf8(e->m_sSceneName.Get()) + "\" cannot be loaded");
            e->m_hLoadOp->set_allowSceneActivation(false);
        }
        break;
    case 1:
        if (entry->m_hLoadOp->get_progress() >= 0.9f && !entry->m_hLoadOp->get_allowSceneActivation())
            entry->m_hLoadOp->set_allowSceneActivation(true);
        // A scene that came up without a runner registering never will.
        if (entry->m_hLoadOp->get_isDone() && ++m_iRunnerWaitFrames > kRunnerWaitFrames)
            return fail("no level runner of its scene \"" + rt::ToUtf8(entry->m_sSceneName.Get()) + "\" was set up");
        break;
    case 2:
        entry->m_iLoadState = 3;
        // Streamed: the runner hides itself once its countdown ends; the
        // intro belongs to the first section and the factory's warm-up to
        // the last.
        runner->BeginLevel(true, section->m_bOnAlternateSession, m_iSectionIndex == 0, m_iSectionIndex == n - 1);
        if (IsFrontEndItem26Selected())
            m_hMusicPlayer->SetMusicClip(runner->m_hMusicClip);
        else if (UsesAltStartFrame() && runner->m_iAltStartFrame != -1)
            section->m_iStartFrame = runner->m_iAltStartFrame;
        break;
    case 3:
        break;
    case 4:
        if (m_iSectionIndex < n - 1)
        {
            entry->m_iLoadState = 7;
            ++m_iSectionIndex;
        }
        else
        {
            Services::GetAudio()->LoadClips();
            entry->m_iLoadState = 5;
        }
        break;
    case 5:
    {
        // The sound channels count only once the game has made them.
        Ref<SoundChannelManager> channels = Services::m_hObjectFactory != nullptr ? Services::m_hObjectFactory->GetSoundChannels() : nullptr;
        if (IsClipLoading(runner->m_hMusicClip) || IsClipLoading(runner->m_hLayerClip) || (channels != nullptr && channels->IsLoading()) ||
            Services::GetAudio()->IsAnyClipLoading())
            break;
        entry->m_iLoadState = 6;
        m_iWarmupStep = 0;
        break;
    }
    case 6:
        // The shader warm-up is shared among all nine steps, so that no
        // loading frame holds more than a ninth of it (the software
        // rasteriser compiles each variant as it is first drawn) and the
        // load takes the frames it always took; step 8 warms what is left
        // before the level starts.
        if (m_iWarmupStep <= 8)
            Z::Shader::WarmupAllShadersStep(9 - m_iWarmupStep);
        switch (m_iWarmupStep)
        {
        case 4:
            if (PlatformServices& platform = PlatformServices::GetInstance(); platform.IsStarted() && platform.GetCloud() != nullptr)
                platform.GetCloud()->MergeInto(Services::GetSaveData().Get());
            RefreshFrontEndItems();
            break;
        case 6:
            RuntimeGCCollect();
            break;
        case 8:
            entry->m_iLoadState = 7;
            break;
        default:
            break;
        }
        ++m_iWarmupStep;
        break;
    case 7:
        m_iSectionIndex = 0;
        m_fLoadProgress = 100.0f;
        m_hUnloadAssetsOp = nullptr;
        if (!IsFrontEndModalOpen() && m_bSlowLoadNotice)
            HideSlowLoadNotice(true);
        if (!m_bSlowLoadNotice)
            return false;
        return !IsSlowLoadNoticeGone();
    default:
        break;
    }
    if (IsFrontEndModalOpen())
        return true;
    if (!(GetRealtime() - m_fLoadStartTime > kSlowLoadSeconds))
        return true;
    m_bSlowLoadNotice = true;
    ShowSlowLoadNotice();
    return true;
}

void GameFlowController::OnRunnerSetUp(Ref<LevelRunner> runner)
{
    if (IsLevelLoaded())
    {
        for (int32_t i = 0; i < m_hSections->get_Count(); ++i)
        {
            Ref<LevelSectionEntry> section = m_hSections->get_Item(i);
            if (section->m_iId != runner->m_iLevelId)
                continue;
            Ref<LoadedSceneEntry> entry = m_hLoadedScenes->get_Item(section->m_iSceneIndex);
            entry->m_iLoadState = 2;
            entry->m_hRunner = runner;
            MakePlayers(Services::GetSession(section->m_bOnAlternateSession), runner);
            return;
        }
        return;
    }
    // A level scene played by itself: its runner drives the session.  Its
    // players, begin and camera come from the level's own start until the
    // flow's set-up takes them over.
    m_hRunner = runner;
}

void GameFlowController::OnRunnerDespawned(Ref<LevelRunner> runner)
{
    if (!IsLevelLoaded())
        return;
    for (int32_t i = 0; i < m_hSections->get_Count(); ++i)
    {
        Ref<LevelSectionEntry> section = m_hSections->get_Item(i);
        if (section->m_iId != runner->m_iLevelId)
            continue;
        Ref<LoadedSceneEntry> entry = m_hLoadedScenes->get_Item(section->m_iSceneIndex);
        entry->m_iLoadState = 4;
        entry->m_hRunner = runner;
        if (section->m_bOverrideMusicOffset)
            runner->m_iBeatOffsetFrames = section->m_iMusicOffsetFrames;
        return;
    }
}

void GameFlowController::UnloadLevel()
{
    ReleaseLevel();
    ResetPlayInput();
    // The edge bars back at their laid-out depth: the level's last beat
    // would otherwise hold them deep over the menus.
    if (m_hEdgeBars != nullptr)
        for (int32_t i = 0; i < 4; ++i)
            if (Ref<SceneNode> bar = (*m_hEdgeBars)[i]; bar != nullptr)
                bar->m_hTransform->set_localScale(bar->m_localScale);
    Services::GetSession(true)->ReleaseLevel();
    if (m_hMusicPlayer != nullptr)
        UnloadSections();
    // The level's own pools go with its scenes; their names keep their slots.
    PoolRegistry::ClearLevelPools();
}

void GameFlowController::UnloadSections()
{
    UnloadClipData(m_hMusicPlayer->m_hMusicClip);
    UnloadClipData(m_hMusicPlayer->m_hLayerClip);
    m_hUnloadAssetsOp = nullptr;
    m_iUnloadFrames = 0;
    // One request per section, also for a scene sections share.
    for (int32_t i = 0; i < m_hSections->get_Count(); ++i)
    {
        Ref<LoadedSceneEntry> entry = m_hLoadedScenes->get_Item(m_hSections->get_Item(i)->m_iSceneIndex);
        // A scene already on its way out refuses a second request; that
        // request counts as done.
        Ref<Z::AsyncOperation> op;
        try
        {
            op = ZS::SceneManager::UnloadSceneAsync(entry->m_sSceneName);
        }
        catch (System::ArgumentException*)
        {
            op = nullptr;
        }
        m_hSceneUnloadOps->Add(op);
    }
    m_iSectionIndex = -1;
    m_hSections->Clear();
    m_hLoadedScenes->Clear();
    Z::Object::Destroy(m_hMusicPlayer->get_gameObject().Get());
    m_hMusicPlayer = nullptr;
    m_hRunner = nullptr;
    // The sections' animators go with their scenes: the states they last
    // entered are forgotten.
    if (Ref<ObjectFactory> factory = Services::m_hObjectFactory; factory != nullptr)
        if (Ref<AnimatorStateTracker> states = factory->GetAnimatorStates(); states != nullptr)
            states->Clear();
}

bool GameFlowController::UpdateUnloading()
{
    // A request that made no operation (its scene already going) is done.
    for (int32_t i = 0; i < m_hSceneUnloadOps->get_Count(); ++i)
        if (Ref<Z::AsyncOperation> op = m_hSceneUnloadOps->get_Item(i); op != nullptr && !op->get_isDone())
            return true;
    m_hSceneUnloadOps->Clear();
    if (m_hUnloadAssetsOp == nullptr)
    {
        Services::GetAudio()->UnloadClips();
        m_hUnloadAssetsOp = Z::Resources::UnloadUnusedAssets();
    }
    if (m_hUnloadAssetsOp != nullptr && !m_hUnloadAssetsOp->get_isDone())
        return true;
    return ++m_iUnloadFrames < kUnloadSettleFrames;
}

bool GameFlowController::IsLastSectionAhead()
{
    if (!IsLevelLoaded())
        return true;
    const int32_t last = m_hSections->get_Count() - 1;
    return m_iSectionIndex == last || (m_iSectionIndex == last - 1 && IsNextSectionOnAlternate());
}

float GameFlowController::GetTimeToNextSection()
{
    if (IsLevelLoaded())
    {
        const int32_t next = m_iSectionIndex + (IsNextSectionOnAlternate() ? 2 : 1);
        if (next >= 0 && next < m_hSections->get_Count())
        {
            Ref<LevelRunner> runner = m_hLoadedScenes->get_Item(m_hSections->get_Item(next)->m_iSceneIndex)->m_hRunner;
            return FrameTime::ToSeconds(runner->m_iStartFrame + runner->m_iBeatOffsetFrames) - m_fMusicTime;
        }
    }
    if (Ref<LevelRunner> runner = m_hRunner; runner != nullptr)
        return runner->m_fTimelineLength - runner->GetLevelTime(false);
    return kNever;
}

bool GameFlowController::IsFinalStretchReached()
{
    if (!IsLevelLoaded() || m_hRunner == nullptr)
        return false;
    if (m_hRunner->GetLevelTime(false) < m_hRunner->m_fTimelineLength + m_fEndOffset)
        return false;
    return IsLastSectionAhead();
}
}  // namespace Game

void Game::LoadedSceneEntry::rt_Describe(rt::ClassBuilder<LoadedSceneEntry>& b)
{
    b.Ctor<&LoadedSceneEntry::Ctor>()
        .Field("m_hRunner", &LoadedSceneEntry::m_hRunner)
        .Field("m_iLoadState", &LoadedSceneEntry::m_iLoadState)
        .Field("m_sSceneName", &LoadedSceneEntry::m_sSceneName)
        .Field("m_hLoadOp", &LoadedSceneEntry::m_hLoadOp);
}

ZERUZ_REGISTER(Game::LoadedSceneEntry)

namespace Game
{
Ref<LevelRunner> GameFlowController::GetSectionRunner()
{
    if (!IsLevelLoaded())
        return m_hRunner;
    const int32_t index = m_iSectionIndex < 0 ? 0 : m_iSectionIndex;
    return m_hLoadedScenes->get_Item(m_hSections->get_Item(index)->m_iSceneIndex)->m_hRunner;
}

void GameFlowController::StartLinkedSection(int32_t index, int32_t frame, bool fromMusic, bool respawn, bool direct)
{
    Ref<LevelSectionEntry> section = m_hSections->get_Item(index);
    Ref<LevelRunner> runner = m_hLoadedScenes->get_Item(section->m_iSceneIndex)->m_hRunner;
    Services::GetSession(true)->BeginRun(runner, frame == -1 ? section->m_iStartFrame : frame, section->m_iEndFrame, fromMusic, respawn, direct ? 1 : 0);
}

bool GameFlowController::IsLevelEndReached()
{
    Ref<LevelRunner> runner = m_hRunner;
    return runner != nullptr && runner->IsLevelPlaying() && runner->GetLevelTime(false) >= runner->m_fTimelineLength;
}

void GameFlowController::StartSection(Ref<LevelRunner> runner, int32_t startFrame, int32_t endFrame, bool fromMusic, bool respawn, bool direct)
{
    const bool setUp = IsFlowSetUp();
    m_bOpeningPlayed = m_bClosingPlayed = false;
    m_bCrashPending = false;
    // A keep-trying answer counts for the restart it was given before.
    m_bSkipDeclined = false;
    m_bSongEndLeft = false;
    m_hLevelResult = nullptr;
    // A start inside the final crash's intro ends its prompt first.
    if (m_iIntroMode == 1)
    {
        m_fFlashTime = 0.0f, m_iFlashRamp = -1, m_bFlashActive = m_bFlashNoFov = false;
        m_fRampFadeTime = 0.0f, m_bRampFadeActive = false;
        if (setUp)
        {
            CancelButtonPrompt(false);
            m_hActionJudge->Reset();
        }
        ResetPresentation();
        ResetInputHoldTime();
    }
    // 2: the 2D effects shown at once, or hidden a moment behind an intro;
    // a section the music runs on into keeps its persistent effects.
    if (setUp)
        m_hEffects2D->Init(m_iIntroMode != -1, fromMusic);
    if (fromMusic)
        startFrame = FrameTime::ToFrames(m_fMusicTime) - runner->m_iBeatOffsetFrames;
    BeginRun(runner, startFrame, endFrame, fromMusic, m_bLevelEnded && !respawn, direct);
    m_hRunner = runner;
    m_bLevelEnded = false;
    // The runner's start as its seek leaves it: shown, enabled and playing
    // on its timeline from the start.
    if (runner->m_hRoot != nullptr)
        runner->m_hRoot->SetActive(true);
    runner->set_enabled(true);
    if (runner->m_hTimelineAnimator != nullptr)
        runner->m_hTimelineAnimator->set_enabled(true);
    runner->m_bPlaying = true;
    // 4: the score system's sounds and counter follow the level's kind.
    if (setUp)
        m_hScoreSystem->SelectSoundSet();
    m_fMusicTime = FrameTime::ToSeconds(runner->m_iBeatOffsetFrames) + runner->GetLevelTime(false);
    Ref<FlowTickTunables> t = m_hTickTunables;
    if (m_iIntroMode == -1)
    {
        SetEngineTimeScale(1.0f);
        m_fSlowMotion = 0.0f;
        m_iSlowMotionKind = -1;
        m_bSlowMotion = false;
        m_fSlowMotionEnd = -kNever;
        if (setUp)
            SendScoreEvent(22, -1);
    }
    else
    {
        // A respawn after a crash, from the checkpoint the level record
        // starts at (none: -1).  A record the runner moved on to the
        // checkpoint after the last one passed is a forced respawn, as the
        // caller's respawn is.
        Ref<CheckpointRecord> record = m_hCheckpoint;
        const bool forced = record != nullptr && record->fromNextCheckpoint;
        const int32_t checkpoint = record != nullptr && record->marker != nullptr ? record->marker->eventId : -1;
        if (setUp)
            SendScoreEvent(forced || respawn ? 25 : 26, forced || respawn ? -1 : checkpoint);
        ArmIntro(2);
        int32_t sound;
        if (forced || respawn)
        {
            SetEngineTimeScale(kCrashTimeScale);
            m_fSlowMotion = 0.0f, m_iSlowMotionKind = -1, m_bSlowMotion = false, m_fSlowMotionEnd = -kNever;
            SetState(kFlowSectionStartB);
            ArmIntro(3);
            sound = runner->m_iFinalRespawnSoundId != 0 ? runner->m_iFinalRespawnSoundId : m_iSounds[2];
        }
        else
        {
            if (t != nullptr && t->m_bSlowMotionEnabled)
            {
                SetEngineTimeScale(t->m_fSlowMotionSpeedA * 0.001f);
                RequestPause(false, false);
            }
            SetState(kFlowSectionStartA);
            sound = runner->m_iRespawnSoundId != 0 ? runner->m_iRespawnSoundId : m_iSounds[3];
        }
        PlayFlowSound(sound);
    }
    // The markers a run left pending do not show in the next.
    if (m_hPromptMarkers != nullptr)
        m_hPromptMarkers->Clear();
    ReleaseAttachedEffects();
    if (Ref<GameAudioManager> audio = Services::GetAudio(); audio != nullptr && audio->GetMixer() != nullptr)
    {
        const float scale = Z::Time::get_timeScale();
        audio->SetMixerParameterB(scale);
        audio->SetMixerParameterA(scale);
        audio->SetMixerParameterC(scale);
    }
    if (m_hSpotNode != nullptr)
        m_hSpotNode->m_hRenderer->set_enabled(false);
    ClearScreenEffects();
}

void GameFlowController::ArmIntro(int32_t mode)
{
    m_iIntroMode = mode;
    m_fIntroTime = 0.0f;
    m_fIntroDuration = GetIntroDuration(mode, 0);
}

void GameFlowController::ArmSpot(int32_t kind)
{
    if (m_hSpotNode == nullptr)
        return;
    Ref<OverlayFxSet> set;
    const bool known = m_hOverlayFx != nullptr && m_hOverlayFx->TryGetValue(0, &set) && kind >= 0 && kind < set->GetCount();
    Ref<Z::Material> m = m_hSpotNode->m_hRenderer->get_material();
    m->SetColor(rt::NewString(kSpotColourProperty), Z::Color(0.0f, 0.0f, 0.0f, 0.0f));
    MaterialUtil::SetTexture(m, known ? set->GetTexture(kind) : nullptr);
    m_hSpotNode->m_hRenderer->set_enabled(m_hRunner != nullptr && m_hRunner->HasSlot(0));
}

void GameFlowController::StepSpot(float t)
{
    if (m_hSpotNode == nullptr || !m_hSpotNode->m_hRenderer->get_enabled() || m_hPlayer == nullptr)
        return;
    Ref<OverlayFxSet> set;
    const int32_t v = m_iOverlayFxVariant;
    const bool known = m_hOverlayFx != nullptr && m_hOverlayFx->TryGetValue(0, &set) && v >= 0 && v < set->GetCount();
    Ref<ScreenMetrics> metrics = Services::GetScreenMetrics();
    const float s = metrics->GetUiScale();
    // The HUD camera draws a pixel a unit about the screen's centre: the
    // player's place relative to the centre times the view is its pixel.
    const Z::Vector3 p = GetPlayerViewportPosition();
    if (p.z > 0.0f)
        m_hSpotNode->m_hTransform->set_localPosition(Z::Vector3(p.x * static_cast<float>(metrics->GetViewWidth()),
                                                                p.y * static_cast<float>(metrics->GetViewHeight()), m_hSpotNode->m_localPosition.z));
    Ref<Z::AnimationCurve> sizeCurve = known ? AuthoredCurve(set->GetSizeCurve(v)) : nullptr;
    const float size = (known ? set->GetSize(v) : 0.0f) * (sizeCurve != nullptr ? sizeCurve->Evaluate(t) : 1.0f) * s;
    m_hSpotNode->m_hTransform->set_localScale(Z::Vector3(size, size, 1.0f));
    Ref<CurveRGBA> ramp = known ? set->GetColourRamp(v) : nullptr;
    const Z::Color c = ramp != nullptr ? ramp->Evaluate(t) : Z::Color(1.0f, 1.0f, 1.0f, 1.0f);
    m_hSpotNode->m_hRenderer->get_material()->SetColor(rt::NewString(kSpotColourProperty), Z::Color(c.r * 0.5f, c.g * 0.5f, c.b * 0.5f, c.a * 0.5f));
}

void GameFlowController::OnCrash(bool final, int32_t kind)
{
    // Only the first crash of a run counts.
    if (m_bLevelEnded)
        return;
    const bool setUp = IsFlowSetUp();
    m_bLevelEnded = true;
    if (!final)
        m_hCameraShakes->Clear();
    m_bCrashPending = false;
    if (setUp)
        SendScoreEvent(24, -1);
    // Past the last checkpoint of the last section no restart comes nearer:
    // the crashes there do not add up to a struggle.
    if (setUp && IsLastSectionAhead() && m_hRunner != nullptr && m_hRunner->AreCheckpointsDone())
        ResetScoreCounters();
    Ref<FlowTickTunables> t = m_hTickTunables;
    if (t != nullptr && t->m_bSlowMotionEnabled)
    {
        // The slow motion belongs to the window the crash came in.
        m_iSlowMotionKind = m_hActionJudge != nullptr ? m_hActionJudge->GetCurrentWindowHandle() : -1;
        m_fSlowMotionEnd = t->m_fSlowMotionLength + (m_hRunner != nullptr ? m_hRunner->GetLevelTime(false) : 0.0f);
    }
    else
    {
        m_fSlowMotion = 0.0f, m_iSlowMotionKind = -1, m_bSlowMotion = false;
        m_fSlowMotionEnd = -kNever;
    }
    // The run's one-shot effect sounds end with it.
    Ref<GameAudioManager> audio = Services::GetAudio();
    audio->StopSounds(true);
    if (final)
    {
        SetState(kFlowLevelEndB);
        ArmIntro(1);
        if (m_hSpotNode != nullptr)
            m_hSpotNode->m_hRenderer->set_enabled(false);
        PlayFlowSound(m_hRunner != nullptr && m_hRunner->m_iFinalCrashSoundId != 0 ? m_hRunner->m_iFinalCrashSoundId : m_iSounds[4]);
        return;
    }
    // A freeze frame, never a stop: time-scaled code still moves.
    SetEngineTimeScale(kCrashTimeScale);
    ResetInputHoldTime();
    SetState(kFlowLevelEndA);
    m_iOverlayFxVariant = kind;
    m_iIntroMode = 0;
    m_fIntroTime = 0.0f;
    m_fIntroDuration = GetIntroDuration(0, kind);
    ArmSpot(kind);
    m_fFlashTime = 0.0f, m_iFlashRamp = -1, m_bFlashActive = m_bFlashNoFov = false;
    m_fRampFadeTime = 0.0f, m_bRampFadeActive = false;
    if (setUp)
    {
        CancelButtonPrompt(false);
        m_hActionJudge->Reset();
    }
    ResetPresentation();
    m_fBaseVolumeA = audio->GetMixerParameterA();
    m_fBaseVolumeB = audio->GetGroupScale0();
    if (audio->GetMixer() != nullptr)
    {
        audio->SetMixerParameterB(1.0f);
        audio->SetMixerParameterC(1.0f);
    }
    audio->SetGroupScale1And9(false, 0.0f);
    audio->SetGroupScale8(false, 0.0f);
    int32_t sound = m_hRunner != nullptr && m_hRunner->m_iCrashSoundId != 0 ? m_hRunner->m_iCrashSoundId : m_iSounds[5];
    PlayCrashFeedback(kind, setUp, &sound);
    PlayFlowSound(sound);
}

void GameFlowController::PlayCrashFeedback(int32_t kind, bool setUp, int32_t* sound)
{
    int32_t reaction = 0;
    if (IsSpecialLevel())
    {
        reaction = 29;
        if (setUp)
            StartScreenEffectAt(15, nullptr);
    }
    else if (kind <= 0)
    {
        AddCameraShake(false, 1.0f, 0.3f);
        if (setUp)
            StartScreenEffectAt(6, nullptr);
    }
    else if (Ref<CrashFeedback> entry = CrashFeedbackOf(kind); entry != nullptr)
    {
        // A kind the table does not list keeps the plain crash's sound and
        // shakes nothing.
        *sound = entry->m_iSoundId;
        AddCameraShake(false, entry->m_fShakeAmplitude, entry->m_fShakeDuration);
        if (setUp && entry->m_hEffectName != nullptr && entry->m_hEffectName->get_Length() > 0)
            StartNamedScreenEffect(entry->m_hEffectName);
    }
    if (Ref<ReactionTable> reactions = Services::GetReactions(); reactions != nullptr)
        reactions->Trigger(reaction);
}

Ref<CrashFeedback> GameFlowController::CrashFeedbackOf(int32_t kind)
{
    Ref<GameTunables> tunables = Services::m_hTunables;
    Ref<PresentationTunables> presentation = tunables != nullptr ? tunables->GetPresentationTunables() : nullptr;
    Ref<rt::Array<Ref<CrashFeedback>>> table = presentation != nullptr ? presentation->m_hCrashTable : nullptr;
    return table != nullptr && kind < table->get_Length() ? (*table)[kind] : nullptr;
}

void GameFlowController::TakeLevelResult()
{
    if (m_hScoreSystem == nullptr || m_hLevelResult != nullptr)
        return;
    m_hLevelResult = m_hScoreSystem->GetResult();
    if (m_hFrontEnd != nullptr && m_hFrontEnd->m_Built)
        m_hFrontEnd->RecordLevelResult(m_hLevelResult->m_score, m_hLevelResult->m_collectedMask & 0xFF);
}

bool GameFlowController::HasPendingResult() { return m_bLevelEnded && m_hLevelResult == nullptr && m_hScoreSystem != nullptr; }

bool GameFlowController::TakePendingResult(int32_t* score, int32_t* itemBits)
{
    if (!HasPendingResult())
        return false;
    // Kept as the level's result, so the way back does not count it again.
    m_hLevelResult = m_hScoreSystem->GetResult();
    *score = m_hLevelResult->m_score;
    *itemBits = m_hLevelResult->m_collectedMask & 0xFF;
    return true;
}

void GameFlowController::EndLevel(bool toMenu, bool restart, int32_t frame)
{
    DetachLevel();
    Services::GetSession(true)->DetachLevel();
    if (IsFlowSetUp())
        ResetRun(toMenu);
    Ref<GameAudioManager> audio = Services::GetAudio();
    if (audio->GetMixer() != nullptr)
    {
        audio->SetMixerParameterB(1.0f);
        audio->SetMixerParameterA(1.0f);
        audio->SetMixerParameterC(1.0f);
    }
    audio->SetGroupScale1And9(false, 0.0f)->SetGroupScale0(false, 0.0f);
    audio->SetGroupScale8(false, 0.0f);
    audio->StopSounds(true);
    const bool keepMusic = m_hFrontEnd != nullptr && m_hFrontEnd->m_bOverlayShown && !m_hFrontEnd->m_bResultsClosed;
    if (m_hMusicPlayer != nullptr && !keepMusic)
        m_hMusicPlayer->Stop();
    if (toMenu)
        return;
    if (restart)
    {
        // A story level's retry carries the run's score on.
        if (IsStoryLevel() && IsFlowSetUp())
            m_hScoreSystem->SaveCarriedValues();
        m_iSectionIndex = 0;
        m_fSectionTime = kNever;
        // A retry hears the level's intro again, faded in.
        if (m_hFrontEnd != nullptr)
            m_hFrontEnd->RestartLevelIntro();
    }
    RestartSection(frame, restart, false);
}

void GameFlowController::RestartSection(int32_t frame, bool resetRun, bool relayout)
{
    m_bLayoutDirty = relayout;
    ResetPlayInput();
    if (IsFlowSetUp())
    {
        m_hScoreSystem->Reset(false, resetRun);
        m_hActionJudge->Reset();
    }
    // A run from the level's start is a new play for the hints' counts; a
    // story level's counter starts from the score its run has carried in.
    if (resetRun)
    {
        if (IsFlowSetUp())
            m_hScoreSystem->SetRunBaseScore(m_hFrontEnd != nullptr && m_hFrontEnd->IsStoryLevelSelected() ? Services::GetSaveData()->GetValue(13) : 0);
        Services::GetHints()->OnPlayStart();
    }
    if (m_hFrontEnd != nullptr)
        m_hFrontEnd->OnLevelReset();
    Ref<LevelRunner> runner = GetSectionRunner();
    if (runner == nullptr)
        return;
    Ref<LevelSectionEntry> section = IsLevelLoaded() ? m_hSections->get_Item(m_iSectionIndex < 0 ? 0 : m_iSectionIndex) : nullptr;
    const int32_t start = section != nullptr ? section->m_iStartFrame : runner->m_iStartFrame;
    const int32_t end = section != nullptr ? section->m_iEndFrame : -1;
    if (frame == -1)
        StartSection(runner, start, end, false, false, false);
    else
        StartSection(runner, frame, end, false, false, true);
    // A next section linked to this one plays along on the alternate session.
    if (IsLevelLoaded() && IsNextSectionOnAlternate())
        StartLinkedSection(m_iSectionIndex + 1, frame, false, false, frame != -1);
    if (m_hMusicPlayer != nullptr)
        m_hMusicPlayer->Restart(m_fMusicTime);
    if (frame == -1)
        SetState(7);
}

}  // namespace Game
