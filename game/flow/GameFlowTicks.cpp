// The main session's play tick (audio groups that follow judge windows,
// pulses and transitions, the 2D effect fade, the overlay sway, the level's
// music fades, the HUD edge bars on the beat, a delayed crash, the shader
// noise and attached effects), the rest of its presentation tick (fades,
// flash, intro curves and the in-game pause) and the level's exits.
#include <algorithm>
#include <cmath>

#include "game/actors/LevelActor.h"
#include "game/camera/GameCamera.h"
#include "game/character/Player.h"
#include "game/flow/CheckpointRecord.h"
#include "game/flow/FlowRecords.h"
#include "game/flow/FrameTime.h"
#include "game/flow/GameFlowController.h"
#include "game/flow/LevelRunner.h"
#include "game/flow/MusicTrackPlayer.h"
#include "game/flow/SoundChannelManager.h"
#include "game/frontend/FrontEndController.h"
#include "game/input/ActionJudge.h"
#include "game/menu/LayeredMenuItem.h"
#include "game/levelobjects/FrameWindow.h"
#include "game/scene/Curves.h"
#include "game/scene/SceneNode.h"
#include "game/scene/SceneUtil.h"
#include "game/scoring/ScoreCounter.h"
#include "game/scoring/ScoreSystem.h"
#include "game/services/GameAudioManager.h"
#include "game/services/GameTunables.h"
#include "game/services/ObjectFactory.h"
#include "game/services/PrefabPool.h"
#include "game/services/SaveData.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "game/input/GameInput.h"
#include "scripting-api/ZeruzEngine.AudioModule/AudioModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/SmallRecords.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Shader.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Z = ZeruzEngine;

namespace Game
{
namespace
{
Ref<System::String> Str(const char* s)
{
    return rt::NewString(s);
}
using TC = FlowTickTunables;
}  // namespace

void FlowTickTunables::Ctor()
{
    m_hCurves = rt::NewArray<Ref<Z::AnimationCurve>>(kCurveCount);
    m_fFlashLength = 0.5f;
    m_fRampFadeLength = 1.0f;
    m_fPulseDuration = 1.0f;
    m_fPauseThreshold = 0.0f;
    m_fIdleLimit = 0.5f;
    m_fSlowMotionSpeedA = m_fSlowMotionSpeedB = 0.75f;
}

void GameFlowController::LoadTickTunables(Ref<GameTunables> tunables)
{
    Ref<PresentationTunables> p = tunables->GetPresentationTunables();
    Ref<FlowTunables> f = tunables->GetFlowTunables();
    Ref<FlowTimingTunables> timing = tunables->GetFlowTimingTunables();
    Ref<FlowTickTunables> t = rt::New<FlowTickTunables>();
    Ref<Z::AnimationCurve>* c = t->m_hCurves->data();
    c[TC::kEdgeBar] = p->m_hEdgeCurve;
    c[TC::kAimZoom] = p->m_hAimZoomCurve;
    c[TC::kSectionIntro] = p->m_hSectionIntroCurve;
    c[TC::kIntroA] = p->m_hIntroCurveA, c[TC::kIntroB] = p->m_hIntroCurveB;
    c[TC::kOutro2] = p->m_hOutroCurve2, c[TC::kOutro3] = p->m_hOutroCurve3;
    c[TC::kFlash] = p->m_hFlashCurve;
    t->m_fFlashLength = p->m_fFlashLength;
    t->m_hFadeRamp = Services::GetObjectFactory()->GetRampCurve(p->m_hFadeRamp, 0, 0);
    t->m_fRampFadeLength = p->m_fFadeLength;
    c[TC::kFlowA] = f->m_hTimeScaleCurveA, c[TC::kFlowB] = f->m_hTimeScaleCurveB;
    c[TC::kTransitionEnter] = timing->m_hEnterTimeScale, c[TC::kTransitionLeave] = timing->m_hLeaveTimeScale;
    c[TC::kWindowVolume0] = timing->m_hWindowVolume0, c[TC::kWindowVolume1] = timing->m_hWindowVolume1;
    c[TC::kWindowVolume1Prompt] = timing->m_hWindowVolume1Prompt, c[TC::kWindowVolume2] = timing->m_hWindowVolume2;
    c[TC::kWindowCamera0] = timing->m_hWindowCamera0, c[TC::kWindowCamera1] = timing->m_hWindowCamera1;
    c[TC::kWindowCamera2] = timing->m_hWindowCamera2;
    c[TC::kPulseVolume] = timing->m_hPulseVolume, c[TC::kPulseVolumeAlt] = timing->m_hPulseVolumeAlt;
    c[TC::kPulseCamera] = timing->m_hPulseCamera, c[TC::kPulseCameraAlt] = timing->m_hPulseCameraAlt;
    c[TC::kPulseTimeScale] = timing->m_hPulseTimeScale, c[TC::kPulseTimeScaleAlt] = timing->m_hPulseTimeScaleAlt;
    c[TC::kLevelEnterVolume] = timing->m_hLevelEnterVolume, c[TC::kLevelLeaveVolume] = timing->m_hLevelLeaveVolume;
    c[TC::kLevelEnterCamera] = timing->m_hLevelEnterCamera, c[TC::kLevelLeaveCamera] = timing->m_hLevelLeaveCamera;
    t->m_hLevelEnterColours = Services::GetObjectFactory()->GetRampCurve(timing->m_hLevelEnterColours, 0, 0);
    t->m_hLevelLeaveColours = Services::GetObjectFactory()->GetRampCurve(timing->m_hLevelLeaveColours, 0, 0);
    // A curve the data leaves out is unset, not a curve of zeros that
    // would silence the windows and freeze the level's transitions.
    for (int32_t i = 0; i < TC::kCurveCount; ++i)
        c[i] = AuthoredCurve(c[i]);
    t->m_fPulseDuration = timing->m_fPulseDuration;
    t->m_bPauseDisabled = timing->m_bPauseDisabled, t->m_bPauseButton = timing->m_bPauseButton;
    t->m_fPauseThreshold = timing->m_fPauseThreshold, t->m_fIdleLimit = timing->m_fIdleLimit;
    t->m_bSlowMotionEnabled = timing->m_bSlowMotionEnabled;
    t->m_fSlowMotionSpeedA = timing->m_fSlowMotionSpeedA, t->m_fSlowMotionLength = timing->m_fSlowMotionLength;
    t->m_fSlowMotionSpeedB = timing->m_fSlowMotionSpeedB, t->m_fSlowMotionExtension = timing->m_fSlowMotionExtension;
    // Intro mode 0's length per crash kind (the variants), then modes 1 to 3.
    const int32_t variants = f->m_hEntries->get_Count();
    t->m_hIntroDurations = rt::NewArray<float>(variants + 3);
    for (int32_t i = 0; i < variants; ++i)
        (*t->m_hIntroDurations)[i] = f->m_hEntries->get_Item(i)->m_fDuration;
    (*t->m_hIntroDurations)[variants] = f->m_fDuration1;
    (*t->m_hIntroDurations)[variants + 1] = f->m_fDuration2;
    (*t->m_hIntroDurations)[variants + 2] = f->m_fDuration3;
    m_hTickTunables = t;
}

float GameFlowController::TickCurve(FlowTickTunables::Curve curve, float t, float neutral)
{
    if (m_hTickTunables == nullptr)
        return neutral;
    Ref<Z::AnimationCurve> c = (*m_hTickTunables->m_hCurves)[curve];
    return c != nullptr ? c->Evaluate(t) : neutral;
}

Ref<Z::AnimationCurve> GameFlowController::AuthoredCurve(const Ref<Z::AnimationCurve>& curve)
{
    return curve != nullptr && curve->get_length() > 0 ? curve : nullptr;
}

float GameFlowController::EdgeBarScale(float beat)
{
    // The live record's curve first; one the data left out leaves the bars
    // at the ticks' curve, else at their size, not scaled to nothing.
    Ref<PresentationTunables> presentation = Services::m_hTunables != nullptr ? Services::GetTunables()->GetPresentationTunables() : nullptr;
    if (Ref<Z::AnimationCurve> edge = presentation != nullptr ? AuthoredCurve(presentation->m_hEdgeCurve) : nullptr; edge != nullptr)
        return edge->Evaluate(beat);
    return TickCurve(TC::kEdgeBar, beat, 1.0f);
}

void GameFlowController::SetNoiseValue(int32_t index, Z::Vector4 value)
{
    if (index < 2)
        Z::Shader::SetGlobalFloat(Str(kNoiseNames[index]), value.x);
    else
        Z::Shader::SetGlobalVector(Str(kNoiseNames[index]), value);
}

void GameFlowController::AddAttachedEffect(Ref<AttachedEffect> effect)
{
    if (m_hAttachedEffects == nullptr)
        m_hAttachedEffects = rt::New<List<Ref<AttachedEffect>>>();
    m_hAttachedEffects->Add(effect);
}

Ref<Z::GameObject> GameFlowController::StrikePrefab(const char* name)
{
    // A session without the scene services has no content to show.
    Ref<ObjectFactory> factory = Services::m_hObjectFactory;
    Ref<SceneUtil> util = factory != nullptr ? factory->GetSceneUtil() : nullptr;
    return util != nullptr ? util->LoadPrefab(Str(name)) : nullptr;
}

namespace
{
// A copy of the named strike prefab at the point, from its pool when the
// set-up made one, its effect component bound to it; without the component
// nothing would step or end the copy, so it goes at once.
template <class T>
Ref<T> SpawnStrikeEffect(const char* prefabName, Z::Vector3 at)
{
    Ref<SceneNode> node;
    if (Ref<System::String> name = rt::NewString(prefabName); PrefabPool::HasPool(name))
        node = NodePool::SpawnNode(name, nullptr, at, Z::Vector3(1.0f, 1.0f, 1.0f), Z::Vector3(0.0f, 0.0f, 0.0f));
    else if (Ref<Z::GameObject> prefab = GameFlowController::StrikePrefab(prefabName); prefab != nullptr)
        node = Services::GetObjectFactory()->GetSceneUtil()->InstantiatePrefab(prefab, at, Z::Vector3(1.0f, 1.0f, 1.0f), Z::Vector3(0.0f, 0.0f, 0.0f));
    else
        return nullptr;
    Ref<T> effect = node->m_hGameObject->GetComponent<T>();
    if (effect == nullptr)
    {
        node->Destroy();
        return nullptr;
    }
    effect->SetNode(node);
    effect->ClearFinished();
    return effect;
}
}  // namespace

void GameFlowController::LaunchChainStrike(Ref<Z::Transform> target, bool noMuzzle, const Z::Quaternion* launchRotation)
{
    // At the root: the segments are placed in world space.
    Ref<ChainStrike> strike = SpawnStrikeEffect<ChainStrike>(kStrikePrefab, Z::Vector3(0.0f, 0.0f, 0.0f));
    if (strike == nullptr)
        return;
    if (target != nullptr)
        strike->SetTarget(target);
    if (launchRotation != nullptr)
        strike->SetLaunchRotation(*launchRotation);
    AddSpawnedEffect(strike);
    if (!noMuzzle)
        AttachEffect(kStrikeMuzzlePrefab, ChainStrike::StrikePoint());
}

void GameFlowController::StrikeImpact(Ref<Z::Transform> target)
{
    AttachEffect(kStrikeImpactPrefab, target);
}

void GameFlowController::AddSpawnedEffect(Ref<SpawnedEffectBehaviour> effect)
{
    if (m_hSpawnedEffects == nullptr)
        m_hSpawnedEffects = rt::New<List<Ref<SpawnedEffectBehaviour>>>();
    m_hSpawnedEffects->Add(effect);
}

void GameFlowController::AttachEffect(const char* prefabName, Ref<Z::Transform> followed)
{
    if (followed == nullptr)
        return;
    // Its time comes with the prefab's component.
    Ref<AttachedEffectBehaviour> effect = SpawnStrikeEffect<AttachedEffectBehaviour>(prefabName, followed->get_position());
    if (effect == nullptr)
        return;
    effect->Follow(followed);
    AddSpawnedEffect(effect);
}

void GameFlowController::ResetPlayInput()
{
    // A level played without the input service has none to reset.
    if (Ref<GameInput> input = Services::m_hInput; input != nullptr)
        input->ResetLevel();
}

void GameFlowController::ResetInputHoldTime()
{
    if (Ref<GameInput> input = Services::m_hInput; input != nullptr)
        input->ResetActionHoldTime();
}

void GameFlowController::ReleaseAttachedEffects()
{
    if (m_hSpawnedEffects != nullptr)
    {
        for (int32_t i = 0; i < m_hSpawnedEffects->get_Count(); ++i)
            m_hSpawnedEffects->get_Item(i)->Release();
        m_hSpawnedEffects->Clear();
    }
    if (m_hAttachedEffects == nullptr)
        return;
    for (int32_t i = 0; i < m_hAttachedEffects->get_Count(); ++i)
        m_hAttachedEffects->get_Item(i)->Release();
    m_hAttachedEffects->Clear();
}

bool GameFlowController::IsPauseButtonPressed()
{
    Ref<GameInput> input = Services::m_hInput;
    return input != nullptr && input->IsPausePressed();
}

float GameFlowController::GetAimAmount()
{
    Ref<GameInput> input = Services::m_hInput;
    return input != nullptr ? input->GetAimBlend() : 0.0f;
}

Z::Vector2 GameFlowController::GetAimDirection()
{
    Ref<GameInput> input = Services::m_hInput;
    return input != nullptr ? input->m_vLookOffset : Z::Vector2(0.0f, 0.0f);
}

float GameFlowController::GetAimHoldTime()
{
    Ref<GameInput> input = Services::m_hInput;
    return input != nullptr ? input->GetActionHoldTime() : 0.0f;
}

bool GameFlowController::IsWindowOpen(bool queued)
{
    return m_hActionJudge != nullptr && m_hActionJudge->HasWindow(queued);
}

float GameFlowController::GetPulseProgress()
{
    const float length = m_hTickTunables != nullptr ? m_hTickTunables->m_fPulseDuration : 1.0f;
    return Z::Mathf::Clamp01(m_fPulseTime / std::max(length, Z::Mathf::Epsilon));
}

float GameFlowController::GetTimeScaleOverride()
{
    if (!m_bPulseActive)
        return 1.0f;
    return TickCurve(m_bPulseAlt ? TC::kPulseTimeScaleAlt : TC::kPulseTimeScale, GetPulseProgress(), 1.0f);
}

void GameFlowController::Tick(float dt)
{
    // Before the set-up there is nothing of the flow's to drive but the
    // base tick's camera shakes, the level's timed actions, whose judge
    // steps with the level (with its prompts and the flow's button prompt
    // and markers) once a level asked for it, and the screen waves the
    // level's cues start during its run.
    if (m_hEdgeBars == nullptr || m_hEffects2D == nullptr)
    {
        GameSessionState::Tick(dt);
        if (m_hActionJudge != nullptr && m_hRunner != nullptr)
        {
            m_hActionJudge->Update(dt);
            // The flow's button prompt counts, commits and marks its
            // presses here as the presentation tick would.
            UpdatePrompt(dt);
            m_hActionJudge->UpdatePrompts(dt);
        }
        if (m_hRunner != nullptr)
        {
            UpdateMarkers(dt);
            UpdateScreenWaves();
        }
        return;
    }
    TickPlay(dt);
}

void GameFlowController::TickPlay(float dt)
{
    const float unscaled = GetUnscaledDeltaTime();
    Ref<GameAudioManager> audio = Services::GetAudio();
    Ref<LevelRunner> runner = m_hRunner;

    // 1-2: camera shakes, then the camera's shader values from the shaken
    // pose; the voices that follow objects; the input's step.
    GameSessionState::Tick(dt);
    if (Ref<GameCamera> camera = runner != nullptr ? runner->GetGameCamera() : nullptr; camera != nullptr)
        camera->Publish();
    if (Services::m_hObjectFactory != nullptr)
        if (Ref<SoundChannelManager> channels = Services::m_hObjectFactory->GetSoundChannels(); channels != nullptr)
            channels->UpdateFollow();
    // The pad's rumble follows the reaction table's levels through play.
    if (Ref<GameInput> input = Services::m_hInput; input != nullptr)
        input->TickRumble();

    // 3: the audio groups and camera blend that follow judge windows.
    if (m_hActionJudge == nullptr || !m_hActionJudge->HasWindow(true))
    {
        if (HasTimeScaleOverride())
        {
            const float p = GetPulseProgress();
            const bool alt = IsPulseAlt();
            audio->SetGroupScale0(true, TickCurve(alt ? TC::kPulseVolumeAlt : TC::kPulseVolume, p, 1.0f));
            m_fCameraBlendA = TickCurve(alt ? TC::kPulseCameraAlt : TC::kPulseCamera, p, 0.0f);
        }
        else
            m_fCameraBlendA = 0.0f;
    }
    else
    {
        const float p = m_hActionJudge->GetWindowProgress(true);
        switch (m_hActionJudge->GetWindowType(true))
        {
        case 2:
            audio->SetGroupScale0(true, TickCurve(TC::kWindowVolume2, p, 1.0f));
            m_fCameraBlendA = TickCurve(TC::kWindowCamera2, p, 0.0f);
            break;
        case 1:
        {
            const float v = TickCurve(IsPromptOpen() ? TC::kWindowVolume1Prompt : TC::kWindowVolume1, p, 1.0f);
            audio->SetGroupScale1And9(true, v)->SetGroupScale0(true, v);
            audio->SetGroupScale8(true, v);
            m_fCameraBlendA = TickCurve(TC::kWindowCamera1, p, 0.0f);
            break;
        }
        case 0:
            audio->SetGroupScale0(true, TickCurve(TC::kWindowVolume0, p, 1.0f));
            m_fCameraBlendA = TickCurve(TC::kWindowCamera0, p, 0.0f);
            break;
        default:
            // A type the judge does not know leaves the groups and blend.
            break;
        }
    }
    if (runner != nullptr)
        if (Ref<GameCamera> camera = runner->GetGameCamera(); camera != nullptr)
            camera->SetPulseInputA(m_fCameraBlendA);

    // 4: what the flow states do to the 2D effects and the groups.
    if (m_iState != kFlowIdle)
    {
        const float x = GetStateProgress();
        if (m_iState == kFlowLevelEndB)
            m_hEffects2D->SetAlpha(Z::Mathf::Clamp01(1.0f - 1.75f * x));
        else if (m_iState == kFlowPauseOut)
        {
            if (!IsIntroActive() && !IsInGamePaused())
            {
                m_hEffects2D->SetAlphaHold(0.0f);
                m_hEffects2D->SetAlpha(Z::Mathf::Clamp01((x - 0.5f) * 2.0f));
                const float v = Z::Mathf::Clamp01(x / 0.9f);
                audio->SetGroupScale1And9(false, v)->SetGroupScale0(true, v);
                audio->SetGroupScale8(false, v);
            }
        }
        else if (!IsIntroActive() && !IsInGamePaused())
        {
            if (m_iState == kFlowSectionStartA || m_iState == kFlowSectionStartB || m_iState == kFlowRewind)
                m_hEffects2D->SetAlphaHold(x < 0.8f ? 0.1f : 0.0f);
            m_hEffects2D->FadeIn(unscaled);
        }
    }

    // 5: the overlay sways with the aim, only while no state runs.
    if (m_iState == kFlowIdle && m_hOverlayRoot != nullptr && m_hOverlayQuad != nullptr)
    {
        const float a = GetAimAmount();
        Ref<Z::Transform> root = m_hOverlayRoot->m_hTransform, quad = m_hOverlayQuad->m_hTransform;
        if (a > 0.0f)
        {
            const float s = ObjectFactory::SineEase(a);
            const Z::Vector2 d = GetAimDirection();
            const Z::Vector3 p(s * d.x, s * d.y, m_hOverlayRoot->m_localPosition.z);
            m_hOverlayRoot->m_hTransformState->m_position = p;
            m_hOverlayQuad->m_hTransformState->m_position = Z::Vector3(-p.x, -p.y, m_hOverlayQuad->m_localPosition.z);
            root->set_localPosition(p);
            quad->set_localPosition(m_hOverlayQuad->m_hTransformState->m_position);
            const float hold = GetAimHoldTime();
            const float k = hold == 0.0f ? 1.0f : TickCurve(TC::kAimZoom, hold, 1.0f);
            Z::Vector3 scale = root->get_localScale();
            const float step = unscaled * 24.0f;
            scale.x = Z::Mathf::Lerp(scale.x, k, step);
            scale.y = Z::Mathf::Lerp(scale.y, k, step);
            root->set_localScale(scale);
            m_hOverlayRoot->m_hTransformState->m_scale = scale;
        }
        else
        {
            m_hOverlayRoot->m_hTransformState->m_position = m_hOverlayRoot->m_localPosition;
            m_hOverlayRoot->m_hTransformState->m_scale = m_hOverlayRoot->m_localScale;
            m_hOverlayQuad->m_hTransformState->m_position = m_hOverlayQuad->m_localPosition;
            root->set_localPosition(m_hOverlayRoot->m_localPosition);
            root->set_localScale(m_hOverlayRoot->m_localScale);
            quad->set_localPosition(m_hOverlayQuad->m_localPosition);
            quad->set_localScale(m_hOverlayQuad->m_localScale);
        }
    }

    // 6: the music fades at the level's start and end, the rewind's dip.
    if (IsLevelLoaded() && runner != nullptr)
    {
        const bool item26 = m_hFrontEnd != nullptr && m_hFrontEnd->IsItem26Selected();
        const float t = Z::Mathf::Clamp01(m_fStateTime / std::max(m_hTransition->m_fDuration, Z::Mathf::Epsilon));
        if (item26 && (m_iState == kFlowLeaveLevel || m_iState == kFlowEnterLevel))
        {
            // The front end's own level is entered and left on the front
            // end's curves: the music, the camera's second blend and the
            // menu's background.
            const bool leave = m_iState == kFlowLeaveLevel;
            const float v = TickCurve(leave ? TC::kLevelLeaveVolume : TC::kLevelEnterVolume, t, 1.0f);
            audio->SetGroupScale1And9(true, v)->SetGroupScale0(true, v);
            audio->SetGroupScale8(true, v);
            m_fCameraBlendB = TickCurve(leave ? TC::kLevelLeaveCamera : TC::kLevelEnterCamera, t, 0.0f);
            if (Ref<GameCamera> camera = runner->GetGameCamera(); camera != nullptr)
                camera->SetPulseInputB(m_fCameraBlendB);
            if (m_hTickTunables != nullptr)
                if (Ref<CurveRGBA> colours = leave ? m_hTickTunables->m_hLevelLeaveColours : m_hTickTunables->m_hLevelEnterColours; colours != nullptr)
                    m_hFrontEnd->SetBackgroundColour(colours->Evaluate(t));
        }
        else
        {
            const float end = runner->m_fTimelineLength, time = runner->GetLevelTime(false);
            const float fromStart = runner->GetLevelTime(true);
            float f = -1.0f;
            if (m_iSectionIndex <= 0 && fromStart < m_fMusicFadeIn)
                f = fromStart / m_fMusicFadeIn;
            else if (IsLastSectionAhead() && m_fMusicFadeOut > end - time)
                f = Z::Mathf::Clamp01((end - time) / m_fMusicFadeOut);
            if (f >= 0.0f)
            {
                audio->SetGroupScale1And9(true, f);
                audio->SetGroupScale8(true, f);
            }
            if (m_iState == kFlowRewind)
            {
                const float v = TickCurve(TC::kSectionIntro, t, 1.0f);
                audio->SetGroupScale1And9(true, v)->SetGroupScale0(true, v);
                audio->SetGroupScale8(true, v);
            }
        }
    }

    // 7: the 2D effects fade out under the pause.
    if (Services::GetSession(false)->IsPaused())
        m_hEffects2D->FadeOut(unscaled);

    // 8: the HUD edge bars breathe with the beat, by the presentation
    // record's edge curve.
    const float beat = runner != nullptr ? runner->GetBeatPulseValue() : 0.0f;
    const float pulse = EdgeBarScale(beat);
    for (int32_t i = 0; i < 4; ++i)
    {
        Ref<SceneNode> bar = (*m_hEdgeBars)[i];
        bar->m_hTransform->set_localScale(Z::Vector3(bar->m_localScale.x * pulse, bar->m_localScale.y, bar->m_localScale.z));
    }

    // 9: what runs only while the game is not paused.
    if (!m_bInputLocked)
    {
        if (m_bCrashPending)
        {
            m_fCrashDelay -= dt;
            if (m_fCrashDelay <= 0.0f)
            {
                m_bCrashPending = false;
                OnCrash(m_bCrashFinal, 0);
            }
        }
        // No level component carries the two effect speed factors (the
        // runner's fields name the component, not its class), so they stay 1
        // as for a destroyed one.
        const float a = unscaled, b = unscaled;
        m_fNoiseTime += a;
        m_vNoiseTimes.x += b;
        m_vNoiseTimes.y += dt;
        if (m_fNoiseTime > 0.08f)
        {
            m_fNoiseTime = 0.0f;
            SetNoiseValue(0, Z::Vector4(Z::Random::Range(0.0f, 1.0f), 0.0f, 0.0f, 0.0f));
        }
        if (m_vNoiseTimes.x > 0.08f)
        {
            m_vNoiseTimes.x = 0.0f;
            SetNoiseValue(1, Z::Vector4(Z::Random::Range(0.0f, 1.0f), 0.0f, 0.0f, 0.0f));
        }
        if (m_vNoiseTimes.y > 0.04f)
        {
            m_vNoiseTimes.y = 0.0f;
            SetNoiseValue(2, Z::Vector4(Z::Random::Range(0.0f, 0.999f), Z::Random::Range(0.0f, 0.999f), 0.0f, 0.0f));
        }
        SetNoiseValue(3, Z::Vector4(Z::Random::Range(0.0f, 0.999f), Z::Random::Range(0.0f, 0.999f), 0.0f, 0.0f));
        // In order: an impact a strike reports this frame is listed after
        // it and takes its first step in the same frame.
        if (m_hSpawnedEffects != nullptr)
            for (int32_t i = 0; i < m_hSpawnedEffects->get_Count();)
            {
                Ref<SpawnedEffectBehaviour> effect = m_hSpawnedEffects->get_Item(i);
                effect->Update(dt);
                if (!effect->IsFinished())
                {
                    ++i;
                    continue;
                }
                m_hSpawnedEffects->RemoveAt(i);
                effect->Release();
            }
        if (m_hAttachedEffects != nullptr)
            for (int32_t i = 0; i < m_hAttachedEffects->get_Count();)
            {
                Ref<AttachedEffect> effect = m_hAttachedEffects->get_Item(i);
                if (!effect->Step(dt))
                {
                    ++i;
                    continue;
                }
                m_hAttachedEffects->RemoveAt(i);
                effect->Release();
            }
        UpdateMarkers(dt);
        UpdateScreenWaves();
        m_hEffects2D->Update();
    }

    // 10: the music setting, then the groups into the mixer.
    if (audio->GetMixer() != nullptr)
    {
        audio->SetMixerParameterDLinear(MusicMixerLevel(Services::GetSaveData()->GetValue(11)));
        audio->ApplyGroupVolumes(false);
    }
}

// ------------------------------------------------------------ frame flow

void GameFlowController::TickFrame(float dt)
{
    // 1-3: a requested resume, the frame's time values, the hard pause.
    CountDownResume();
    m_bInputLockedThisFrame = false;
    UpdateFrameTimes();
    if (m_bPaused)
    {
        // The judge stands still while paused; its prompts only take the level.
        if (m_hActionJudge != nullptr)
            m_hActionJudge->RefreshPrompts(0.0f);
        return;
    }
    const float unscaled = GetUnscaledDeltaTime();
    const bool setUp = m_hEdgeBars != nullptr && m_hEffects2D != nullptr;
    // 4: the menus' input (their hold timers) and 2D effects.
    if (!IsLevelRunnerActive())
    {
        Services::GetInput()->UpdatePrompts(false, dt, unscaled);
        if (setUp)
            m_hEffects2D->Update();
    }
    // 5: the banners, once the set-up made them.
    if (m_hUnlockBanner != nullptr)
    {
        UpdateUnlockBanner();
        UpdateMessageBanner();
    }
    Ref<LevelRunner> runner = m_hRunner;
    // A level without a front end still runs; without a runner there is
    // no level flow.
    if (runner == nullptr)
        return;

    // 7: the pause action, refused while a window is open, in the in-game
    // pause and within the idle limit after a prompt.
    {
        Ref<FlowTickTunables> t = m_hTickTunables;
        const bool disabled = t != nullptr && t->m_bPauseDisabled;
        const float threshold = t != nullptr ? t->m_fPauseThreshold : 0.0f;
        const float idle = t != nullptr ? t->m_fIdleLimit : 0.5f;
        if (!disabled && threshold < 1.0f && !m_bInputLocked && !IsWindowOpen(false) && m_fPromptIdleTime > idle)
        {
            if (t != nullptr && t->m_bPauseButton && IsPauseButtonPressed())
                RequestPause(true, true);
            else if (IsPauseActionPressed())
                RequestPause(true, false);
        }
    }

    const bool musicWaiting = IsLevelLoaded() && (m_hMusicPlayer == nullptr || !m_hMusicPlayer->IsStarted());
    if (!musicWaiting)
    {
        // 9: the state's clock, not advanced in the frame it was entered.
        if (m_bStateEntered)
            m_bStateEntered = false;
        else
            m_fStateTime += unscaled;
        // 10: the overlay transition of the state.
        if (m_iState != kFlowIdle && m_hOverlayQuad != nullptr)
            StepTransition(dt);
        // 11-13: the input's per-frame update (reduced while presentation
        // mode 0 runs), the pose its gesture starts, then the play time.
        m_fIntroTime += unscaled;
        if (IsLevelRunnerActive())
        {
            Services::GetInput()->UpdatePrompts(m_iIntroMode == 0, dt, unscaled);
            if (Ref<Player> player = rt::Cast<Player>(GetPlayer()); player.Get() != nullptr)
                player->StartPose();
        }
        if (m_iIntroMode == 0)
            StepCrashFreeze(unscaled);
        else if (!m_bInputLocked)
            StepPlayTime(dt);
        // The level's component steps at the real time scale with the flow,
        // while no transition covers the screen and through a crash's freeze.
        if (m_iState == kFlowIdle || m_iIntroMode == 0)
            if (Ref<LevelActor> level = runner->GetLevelComponent(); level != nullptr)
                level->OnFlowTick(unscaled, runner->GetLevelTime(false));
    }
    // 15: the level flow.  A single scene's runner is the flow's only once
    // the flow is set up: hosts that run a level without it drive their
    // runner themselves.
    if (IsLevelLoaded())
        StepSections(dt);
    else if (setUp)
        StepSingleScene();
    // Then the level's end (the last own section's timeline at its length)
    // completes the level.  The song's leave may have taken the result
    // already; the level's result still shows at its end.
    if (IsLevelLoaded() && !IsOwnSectionAhead() && IsLevelEndReached())
        OnLevelComplete();
    // Last, the input's late step over the frame's final picture: the pad's
    // vibration, the aim's screen tint, the target markers and the touch
    // trail.
    if (Ref<GameInput> input = Services::m_hInput; input != nullptr)
        input->LateUpdate();
}

void GameFlowController::StepCrashFreeze(float unscaled)
{
    // The overlay eases back from the pose the aim's sway left it in.
    const float e = ObjectFactory::SineEase(m_fIntroTime / std::max(m_fIntroDuration, Z::Mathf::Epsilon));
    if (m_hOverlayRoot != nullptr && m_hOverlayQuad != nullptr)
    {
        Ref<SceneNode> root = m_hOverlayRoot, quad = m_hOverlayQuad;
        quad->m_hTransform->set_localPosition(Z::Vector3::Lerp(quad->m_hTransformState->m_position, quad->m_localPosition, e));
        root->m_hTransform->set_localPosition(Z::Vector3::Lerp(root->m_hTransformState->m_position, root->m_localPosition, e));
        root->m_hTransform->set_localScale(Z::Vector3::Lerp(root->m_hTransformState->m_scale, root->m_localScale, e));
    }
    // The level stands still at the freeze's time scale; the player goes on
    // at the real one (the level's component too, by the flow's frame hook).
    if (Ref<Character> player = GetPlayer(); player.Get() != nullptr)
        player->Tick(unscaled, m_hRunner->GetLevelTime(false));
    // A flash's colour left on the overlay dies away.
    if (m_hOverlayMaterial != nullptr)
    {
        const float fade = m_hOverlayMaterial->GetFloat(Str(kFadeProperty));
        m_hOverlayMaterial->SetFloat(Str(kFadeProperty), Z::Mathf::Lerp(fade, 0.0f, unscaled * 24.0f));
    }
}

void GameFlowController::NeutraliseOverlay()
{
    Ref<Z::Material> m = m_hOverlayMaterial;
    if (m == nullptr)
        return;
    m->EnableKeyword(Str(kOverlayKeyword));
    m->SetFloat(Str(kProgressProperty), 0.0f);
    m->SetFloat(Str(kFlagProperty), 0.0f);
    for (const char* value : kValueProperties)
        m->SetFloat(Str(value), 0.0f);
    for (const char* texture : kTextureProperties)
        m->SetTexture(Str(texture), nullptr);
    if (m_hOverlayQuad != nullptr)
        m_hOverlayQuad->m_hTransform->set_localScale(m_hOverlayQuad->m_localScale);
}

void GameFlowController::StepSingleScene()
{
    Ref<LevelRunner> runner = m_hRunner;
    // 1: the front end's quit request.
    if (m_hFrontEnd != nullptr && m_hFrontEnd->ConsumeRequest(1, true))
    {
        runner->Stop(true, false);
        ResetRun(false);
        m_hScoreSystem->Reset(false, true);
        Services::GetAudio()->StopSounds(true);
        SetState(kFlowPauseOut);
        return;
    }
    if (TakeRunRestart(runner, nullptr))
        return;
    const float end = runner->m_fTimelineLength;
    const bool ended = runner->GetLevelTime(false) >= end;
    // 2: a level still playing towards its end, which enters its closing
    // once the time left is within it.
    if (runner->IsLevelPlaying() && !ended && m_iIntroMode != 0 && m_iIntroMode != 1)
    {
        if (m_iState != kFlowLevelClosing && !m_bClosingPlayed && runner->IsInClosing(end - runner->GetLevelTime(false)))
            SetState(kFlowLevelClosing);
        return;
    }
    // 3: at the end, the overlay goes neutral.
    if (ended && !IsStruggling() && m_iState == kFlowIdle)
        NeutraliseOverlay();
    const bool results = m_hFrontEnd != nullptr && m_hFrontEnd->IsResultsStepActive();
    // 4: by the intro mode.
    switch (m_iIntroMode)
    {
    case 1:
        if (m_fIntroTime > m_fIntroDuration)
        {
            // A level run with an option starts its restart with the input
            // afresh.
            if (runner->m_bOptionA || runner->m_bOptionB)
                ResetPlayInput();
            if (runner->IsLevelPlaying())
                StopAfterCrash(runner, nullptr);
            if (!m_bStrugglePromptPending && !results)
                StartSection(runner, runner->m_iStartFrame, -1, false, false, false);
        }
        break;
    case 0:
        if (runner->IsLevelPlaying())
            StopAfterCrash(runner, nullptr);
        // A prompt waiting for the crash's end holds the restart here too.
        else if (m_fIntroTime > m_fIntroDuration && !m_bStrugglePromptPending && !results)
            StartSection(runner, runner->m_iStartFrame, -1, false, false, false);
        break;
    case -1:
        if (runner->IsLevelPlaying())
        {
            // The run is over: everything of it goes before the next start.
            runner->Stop(true, false);
            m_hScoreSystem->Reset(false, true);
            m_hActionJudge->Reset();
            ResetPresentation();
            ClearScreenEffects();
            m_hEffects2D->Init(false, false);
            Services::GetAudio()->StopSounds(true);
        }
        else
            StartSection(runner, runner->m_iStartFrame, -1, false, false, false);
        break;
    default:
        break;
    }
    // 5: a level playing inside its opening shows it.  Only from the idle
    // state: entered again on every frame it would never get past its
    // first frame, and it must not cut off a crash, pause or entry.
    if (m_iState == kFlowIdle && !m_bOpeningPlayed && runner->IsLevelPlaying() && runner->IsInOpening())
        SetState(kFlowLevelOpening);
}

void GameFlowController::StepTransition(float dt)
{
    Ref<TransitionProfile> T = m_hTransition;
    const float duration = T->m_fDuration;
    // A closing that has played out holds its last picture (see below).
    const float u = m_iState == kFlowLevelClosing ? std::min(m_fStateTime / duration, 1.0f) : m_fStateTime / duration;
    const float p = T->m_hProgressCurve != nullptr ? T->m_hProgressCurve->Evaluate(u) : u;
    float v = p;
    if (m_iState == kFlowLeaveLevel || m_iState == kFlowEnterLevel)
    {
        const bool leave = m_iState == kFlowLeaveLevel;
        if (leave ? m_bFadeOut : m_bFadeIn)
            v = leave ? 0.0f : 1.0f;
        else if (m_hFrontEnd != nullptr)
        {
            Ref<System::Object> source = leave ? m_hFadeOutSource : m_hFadeInSource;
            Ref<CurveRGBA> colours = leave ? m_hFadeOutColours : m_hFadeInColours;
            if (source != nullptr)
            {
                Ref<System::Object> target = leave ? m_hFadeOutTarget : m_hFadeInTarget;
                // Entering a level, a backdrop given by the front end pulses
                // on the state's clock, faded by the curve given with it.
                Ref<LayeredBackdrop> backdrop = leave ? nullptr : rt::Cast<LayeredBackdrop>(source);
                if (backdrop != nullptr)
                    m_hFrontEnd->UpdateStateBackdrop(backdrop, rt::Cast<Z::AnimationCurve>(target), m_fStateTime > duration, dt, m_fStateTime);
                else
                    m_hFrontEnd->AnimateTransition(source, target, m_fStateTime > duration, dt, m_fStateTime);
            }
            else if (colours != nullptr)
            {
                const Z::Color c = colours->Evaluate(u);
                const Z::Color from = leave ? m_hFrontEnd->GetColourB() : m_hFrontEnd->GetColourA();
                const Z::Color to(c.r, c.g, c.b, from.a);
                m_hFrontEnd->SetBackgroundColour(Z::Color(Z::Mathf::Lerp(from.r, to.r, c.a), Z::Mathf::Lerp(from.g, to.g, c.a),
                                                          Z::Mathf::Lerp(from.b, to.b, c.a), from.a));
            }
        }
    }
    if (m_hOverlayMaterial != nullptr)
    {
        m_hOverlayMaterial->SetFloat(Str(kProgressProperty), v);
        const float values[10][2] = {{T->m_aStart.x, T->m_aEnd.x}, {T->m_aStart.y, T->m_aEnd.y}, {T->m_bStart.x, T->m_bEnd.x},
                                     {T->m_bStart.y, T->m_bEnd.y}, {T->m_cStart, T->m_cEnd},     {T->m_dStart.x, T->m_dEnd.x},
                                     {T->m_dStart.y, T->m_dEnd.y}, {T->m_eStart.x, T->m_eEnd.x}, {T->m_eStart.y, T->m_eEnd.y},
                                     {T->m_fStart, T->m_fEnd}};
        for (int32_t k = 0; k < 10; ++k)
            m_hOverlayMaterial->SetFloat(Str(kValueProperties[k]), Z::Mathf::Lerp(values[k][0], values[k][1], v));
    }
    if (m_hOverlayQuad != nullptr)
    {
        const float scale = T->m_hScaleCurve != nullptr ? T->m_hScaleCurve->Evaluate(v) : 1.0f;
        const Z::Vector3 stored = m_hOverlayQuad->m_localScale;
        m_hOverlayQuad->m_hTransform->set_localScale(Z::Vector3(stored.x * scale, stored.y * scale, stored.z));
    }
    const bool timeUp = m_fStateTime > duration;
    if ((m_iState == kFlowLevelEndA || m_iState == kFlowLevelEndB) && (m_bStrugglePromptPending || timeUp))
    {
        if (IsLevelLoaded())
        {
            if (m_hMusicPlayer != nullptr)
                m_hMusicPlayer->Stop();
        }
        else if (m_hRunner != nullptr)
            m_hRunner->StopMusicSources();
        // The crash's picture plays out before the prompt asks: the prompt
        // opens as the transition ends, while its pending flag holds the
        // restart meanwhile; the music stops at once.
        if (m_bStrugglePromptPending && timeUp)
        {
            m_bStrugglePromptPending = false;
            // The prompt offers the level again: its input starts afresh.
            ResetPlayInput();
            if (m_hFrontEnd != nullptr)
                m_hFrontEnd->SetState(6);
        }
    }
    // A closing shorter than the span it covers is kept at its end until the
    // section switch or the level's end moves the flow on: ended, it would
    // show the level again before either.
    if (timeUp && m_iState == kFlowLevelClosing)
        return;
    const bool pauseScreen = m_iState == kFlowPauseIn && m_hFrontEnd != nullptr && m_hFrontEnd->HasPendingRequest();
    if (timeUp || pauseScreen)
    {
        const bool results = m_hFrontEnd != nullptr && m_hFrontEnd->IsResultsStepActive();
        if ((m_iState == kFlowLevelEndA || m_iState == kFlowLevelEndB) && results)
        {
            if (m_hOverlayQuad != nullptr)
                m_hOverlayQuad->m_hRenderer->set_enabled(false);
        }
        else
            SetState(kFlowIdle);
    }
}

void GameFlowController::StepPlayTime(float dt)
{
    Ref<LevelRunner> runner = m_hRunner;
    // 13.1: the judge, then slow motion fading past its end.
    if (m_iIntroMode != 1)
    {
        if (m_hActionJudge != nullptr)
            m_hActionJudge->Update(dt);
        if (runner->GetLevelTime(false) > m_fSlowMotionEnd)
        {
            m_iSlowMotionKind = -1;
            m_fSlowMotion = Z::Mathf::Clamp01(m_fSlowMotion - dt * 15.0f);
        }
    }
    // 13.2-6: the time scale from slow motion and the sequences' curves,
    // never below 0.001 of the speed factor through a curve.
    float scale = GetSpeedFactor();
    const float duration = std::max(m_hTransition->m_fDuration, Z::Mathf::Epsilon);
    if (m_iIntroMode == 3)
        scale *= std::max(TickCurve(TC::kFlowA, m_fIntroTime / m_fIntroDuration, 1.0f), 0.001f);
    else if (m_iIntroMode == 2)
        scale *= std::max(TickCurve(TC::kFlowB, m_fIntroTime / m_fIntroDuration, 1.0f), 0.001f);
    else if (m_iState == kFlowPauseOut)
        scale *= std::max(TickCurve(TC::kFlowA, m_fStateTime / duration, 1.0f), 0.001f);
    if (m_hFrontEnd != nullptr && m_hFrontEnd->IsItem26Selected())
        scale *= m_hFrontEnd->GetItem26TimeScale();
    if (m_iState == kFlowLeaveLevel)
        scale *= std::max(TickCurve(TC::kTransitionLeave, m_fStateTime / duration, 1.0f), 0.001f);
    else if (m_iState == kFlowEnterLevel)
        scale *= std::max(TickCurve(TC::kTransitionEnter, m_fStateTime / duration, 1.0f), 0.001f);
    if (!m_bLevelEnded && m_hActionJudge != nullptr && m_hActionJudge->HasWindow(true))
    {
        const float m = m_hActionJudge->GetSlowdown();
        m_hActionJudge->SetTimeScales(scale, m * scale);
        scale *= std::max(m, 0.00001f);
    }
    if (HasTimeScaleOverride())
        scale *= std::max(GetTimeScaleOverride(), 0.00001f);
    SetEngineTimeScale(scale);

    // 13.7: the music follows the level's timeline.
    if (runner->IsLevelPlaying() && runner->IsTimelineRunning())
        m_fMusicTime = FrameTime::ToSeconds(runner->m_iBeatOffsetFrames) + runner->GetLevelTime(false);
    if (IsLevelLoaded() && !IsMusicStarted())
    {
        if (m_hMusicPlayer != nullptr && !(m_bSlowMotion && m_fSlowMotion < 0.99f))
            m_hMusicPlayer->Play(m_bRestartMusic, false, m_fMusicTime);
        m_bRestartMusic = false;
    }
    // 13.8: slow motion's end: its sound and the music back in step.
    if (m_bSlowMotion && m_fSlowMotion < 0.99f)
    {
        m_bSlowMotion = false;
        PlayFlowSound(m_iSounds[6]);
        if (IsLevelLoaded() && m_hMusicPlayer != nullptr)
            m_hMusicPlayer->Play(false, true, m_fMusicTime);
    }
    if (m_hMusicPlayer != nullptr)
        m_hMusicPlayer->Update(dt);
    if (Ref<GameAudioManager> audio = Services::GetAudio(); audio->GetMixer() != nullptr)
    {
        audio->SetMixerParameterB(GetTimeScale());
        audio->SetMixerParameterA(GetTimeScale());
        audio->SetMixerParameterC(GetTimeScale());
    }
}

void GameFlowController::PlayFlowSound(int32_t id)
{
    if (Services::m_hObjectFactory != nullptr)
        if (Ref<SoundChannelManager> channels = Services::m_hObjectFactory->GetSoundChannels(); channels != nullptr)
            channels->PlaySound(id, false, nullptr, false, 0.0f, 0.0f);
}

bool GameFlowController::IsMusicStarted()
{
    Ref<MusicTrackPlayer> player = m_hMusicPlayer;
    if (player == nullptr || !player->IsStarted() || player->m_hMusicSource == nullptr || player->m_hMusicSource->get_clip() == nullptr)
        return false;
    return m_fMusicTime >= player->m_hMusicSource->get_clip()->get_length() - MusicTrackPlayer::kEndMargin;
}

bool GameFlowController::IsSongEndPending()
{
    if (m_bSongEndLeft)
        return false;
    Ref<MusicTrackPlayer> player = m_hMusicPlayer;
    if (!IsLevelLoaded() || m_iIntroMode == 0 || m_iIntroMode == 1 || player == nullptr || !player->IsStarted() || player->m_hMusicSource == nullptr ||
        player->m_hMusicSource->get_clip() == nullptr)
        return false;
    // Two frames' slack: the song time the flow last read trails the
    // level's clock by up to a frame.
    const float left = player->m_hMusicSource->get_clip()->get_length() - MusicTrackPlayer::kEndMargin - m_fMusicTime;
    return left > 0.0f && left <= 2.0f / 60.0f + MusicTrackPlayer::kEndMargin;
}

bool GameFlowController::IsOwnSectionAhead()
{
    const int32_t count = m_hSections->get_Count();
    return m_iSectionIndex < count - (IsNextSectionOnAlternate() ? 2 : 1);
}

bool GameFlowController::IsAtRunnersLastCheckpoint(Ref<LevelRunner> runner)
{
    const int32_t count = runner->GetCheckpointCount();
    if (count == 0)
        return true;
    // The checkpoint the attempt started from, as the run's record keeps it.
    return m_hCheckpoint != nullptr && m_hCheckpoint->marker == runner->m_hCheckpoints->get_Item(count - 1);
}

void GameFlowController::StartSectionAttempt(Ref<LevelRunner> runner, bool skipped)
{
    Ref<LevelSectionEntry> section = m_hSections->get_Item(m_iSectionIndex);
    StartSection(runner, section->m_iStartFrame, section->m_iEndFrame, false, skipped, false);
    // A linked section plays along while the attempt's start lies within it.
    if (IsNextSectionOnAlternate())
    {
        Ref<LevelRunner> linked = m_hLoadedScenes->get_Item(m_hSections->get_Item(m_iSectionIndex + 1)->m_iSceneIndex)->m_hRunner;
        const int32_t from = m_hCheckpoint != nullptr ? FrameTime::ToFrames(m_hCheckpoint->time) : 0;
        if (from - runner->m_iStartFrame < linked->m_iStopFrame - linked->m_iStartFrame)
            StartLinkedSection(m_iSectionIndex + 1, -1, false, skipped, false);
    }
    if (m_hMusicPlayer != nullptr)
        m_hMusicPlayer->PlayFrom(m_fMusicTime);
}

bool GameFlowController::TakeRunRestart(Ref<LevelRunner> runner, Ref<LevelRunner> next)
{
    if (!m_bRunRestartPending)
        return false;
    m_bRunRestartPending = false;
    // A run that stopped or crashed meanwhile starts again its own way.
    if (m_bLevelEnded || m_iIntroMode == 0 || m_iIntroMode == 1 || !runner->IsLevelPlaying())
        return false;
    // Held as a crash holds it, so that the checkpoints it passed stay
    // passed; the session, still restarting, starts from the last one.
    StopAfterCrash(runner, next);
    if (IsLevelLoaded())
        StartSectionAttempt(runner, false);
    else
        StartSection(runner, runner->m_iStartFrame, -1, false, false, false);
    return true;
}

void GameFlowController::StepSections(float dt)
{
    m_fSectionTime += dt;
    Ref<LevelRunner> runner = GetSectionRunner();
    if (runner == nullptr)
        return;
    const bool alternate = IsNextSectionOnAlternate();
    Ref<LevelRunner> nextRunner;
    if (alternate)
        nextRunner = m_hLoadedScenes->get_Item(m_hSections->get_Item(m_iSectionIndex + 1)->m_iSceneIndex)->m_hRunner;
    if (m_iIntroMode == 0 || m_iIntroMode == 1)
    {
        // After a crash: the section starts again once the intro is over.
        if (runner->IsLevelPlaying() && m_iIntroMode == 0)
        {
            StopAfterCrash(runner, nextRunner);
            return;
        }
        if (m_fIntroTime <= m_fIntroDuration)
            return;
        if (runner->IsLevelPlaying())
            StopAfterCrash(runner, nextRunner);
        if (m_bStrugglePromptPending || (m_hFrontEnd != nullptr && (m_hFrontEnd->IsResultsStepActive() || m_hFrontEnd->IsStoryLevelSelected())))
            return;
        // A player who keeps crashing where no checkpoint is left to start
        // from is let on to the next section, as a respawn.
        bool skipped = false;
        if (!m_bSkipDeclined && IsOwnSectionAhead() && IsStruggling() && IsAtRunnersLastCheckpoint(runner))
        {
            ResetPlayInput();
            runner->Stop(false, false);
            if (nextRunner != nullptr)
                nextRunner->Stop(false, false);
            m_iSectionIndex += alternate ? 2 : 1;
            m_fSectionTime = 0.0f;
            runner = GetSectionRunner();
            if (runner == nullptr)
                return;
            skipped = true;
        }
        StartSectionAttempt(runner, skipped);
        return;
    }
    if (TakeRunRestart(runner, nextRunner))
        return;
    if (m_hMusicPlayer == nullptr || !m_hMusicPlayer->IsStarted())
        return;
    if (IsMusicStarted())
    {
        // The song has played out: a runner that stopped ends the level; one
        // that plays on is led out of it once, and the score counter goes
        // in the leave's last second once it has counted up.
        if (!runner->IsLevelPlaying())
        {
            if (m_iState == kFlowIdle)
                EndLevel(true, false, -1);
            return;
        }
        if (m_iState != kFlowLeaveLevel)
        {
            if (m_bSongEndLeft)
                return;
            m_bSongEndLeft = true;
            SetState(kFlowLeaveLevel);
        }
        const float duration = m_hTransition->m_fDuration;
        if (duration > 1.0f && m_fStateTime < duration - 1.0f)
            return;
        if (m_hScoreSystem == nullptr || m_hScoreSystem->IsCounterBusy())
            return;
        m_hScoreSystem->HideCounter(false);
        return;
    }
    if (IsOwnSectionAhead())
    {
        // The next own section takes over on the first frame the song
        // reaches its start.
        const int32_t n = m_iSectionIndex + (alternate ? 2 : 1);
        Ref<LevelSectionEntry> next = m_hSections->get_Item(n);
        Ref<LevelRunner> following = m_hLoadedScenes->get_Item(next->m_iSceneIndex)->m_hRunner;
        if (following == nullptr)
            return;
        const float s = FrameTime::ToSeconds(following->m_iBeatOffsetFrames + next->m_iStartFrame);
        if (m_fMusicTime >= s)
        {
            // A closing held at its end gives way at the switch.
            if (m_iState == kFlowLevelClosing)
                SetState(kFlowIdle);
            // The next section is a new attempt for the input: no aim or
            // marked target of the last one carries over.
            ResetPlayInput();
            runner->Stop(false, false);
            if (nextRunner != nullptr)
                nextRunner->Stop(false, false);
            m_iSectionIndex = n;
            m_fSectionTime = 0.0f;
            StartSection(following, next->m_iStartFrame, next->m_iEndFrame, true, false, false);
            if (IsNextSectionOnAlternate())
                StartLinkedSection(n + 1, -1, true, false, false);
            return;
        }
        // Before the switch: the section's own opening, else its closing
        // as the next section's start comes near.  Only from the idle
        // state, as for a single scene: entered over another transition
        // they would cut off the section's entry, a crash or a pause.
        if (m_iState != kFlowIdle)
            return;
        if (!runner->m_bNoOpening && !m_bOpeningPlayed && runner->IsInOpening())
        {
            SetState(kFlowLevelOpening);
            return;
        }
        if (!runner->m_bNoClosing && !m_bClosingPlayed && runner->IsInClosing(s - m_fMusicTime))
            SetState(kFlowLevelClosing);
        return;
    }
    // The last own section has only its opening.
    if (m_iState == kFlowIdle && !runner->m_bNoOpening && !m_bOpeningPlayed && runner->IsInOpening())
        SetState(kFlowLevelOpening);
}

// ------------------------------------------------------ presentation tick

void GameFlowController::TickPresentation(float dt)
{
    const bool setUp = m_hEdgeBars != nullptr && m_hEffects2D != nullptr;
    const bool musicWaiting = IsLevelLoaded() && (m_hMusicPlayer == nullptr || !m_hMusicPlayer->IsStarted());
    // 1: the layout when asked for or when the screen changed since the
    // last layout, whoever measured the change.
    if (setUp && m_bLayoutDirty)
    {
        m_bLayoutDirty = false;
        LayoutScreen();
    }
    else if (setUp && !musicWaiting && Services::GetScreenMetrics()->TakeChange(m_iLayoutChangeCount))
    {
        m_bLayoutDirty = false;
        LayoutScreen();
    }
    // 2: the sound channels finish their registrations and step voices.
    if (Services::m_hObjectFactory != nullptr)
        if (Ref<SoundChannelManager> channels = Services::m_hObjectFactory->GetSoundChannels(); channels != nullptr)
            channels->Update(dt);
    const float unscaled = GetUnscaledDeltaTime();
    // 3-4: the front end and the HUD's score, which stands still under
    // the in-game pause of a running level.
    if (m_hFrontEnd != nullptr)
        m_hFrontEnd->Update(unscaled);
    if (!setUp)
        return;
    m_hScoreSystem->Update(m_hRunner == nullptr, m_hRunner != nullptr && IsInGamePaused() ? 0.0f : unscaled);
    if (m_hRunner == nullptr)
        return;
    // The placed game camera starts each frame from its base view, which
    // the flash and the camera's step add to (a rider camera keeps its own
    // view).  The whole-level view before the first placement is left
    // alone.
    Ref<GameCamera> placed = m_hRunner->GetGameCamera();
    if (placed != nullptr && !placed->IsPlaced())
        placed = nullptr;
    if (placed != nullptr && !m_hRunner->m_bRiderCamera)
        placed->RestoreBaseFieldOfView();
    // The level's component takes the presentation frame while no
    // transition covers the screen.
    if (m_iState == kFlowIdle)
        if (Ref<LevelActor> level = m_hRunner->GetLevelComponent(); level != nullptr)
            level->OnPresentationTick(unscaled, m_hRunner->GetLevelTime(false));
    // 7: the front end's music under the level (its intro, a campaign's
    // outro), while it has any and no crash is on its way.
    if (!m_bCrashPending && m_hFrontEnd != nullptr && m_hFrontEnd->WantsLevelMusic())
        m_hFrontEnd->UpdateLevelMusic(m_iSectionIndex <= 0, IsLastSectionAhead(), m_hRunner->GetLevelTime(false), m_hRunner->GetLevelTime(true),
                                      m_hRunner->m_fTimelineLength);
    // 9: the pulse and the button prompt (none in the frame of intro mode
    // 0).  The judge's windows are stepped by the frame tick alone; a
    // second step here would run their clocks twice a frame.
    if (m_iIntroMode != 0)
    {
        if (m_bPulseActive)
        {
            m_fPulseTime += dt;
            if (m_fPulseTime > (m_hTickTunables != nullptr ? m_hTickTunables->m_fPulseDuration : 1.0f))
                m_bPulseActive = false;
        }
        UpdatePrompt(dt);
    }
    // The judge's prompts take the presentation step.
    if (m_hActionJudge != nullptr)
        m_hActionJudge->UpdatePrompts(dt);
    // Then, before this frame's shakes, the camera goes back to its stored
    // pose, so last frame's shakes neither stay on it nor pile up while
    // nothing places it (a crash's freeze, the results).  The prompts above
    // follow the player through the pose the last frame was drawn with.
    if (placed != nullptr)
        placed->RestorePose();
    StepFadesAndIntro(unscaled);
    // 13: the in-game pause toggle.
    if (!musicWaiting)
    {
        if (m_hFrontEnd != nullptr && m_hFrontEnd->IsModalOverlayOpen())
            return;
        const bool overlay = IsPlatformOverlayShowing();
        if (m_iState == kFlowIdle && m_iIntroMode == -1)
        {
            const bool asked = !m_bInputLocked && (overlay || IsPauseButtonPressed());
            if (asked || (m_hFrontEnd != nullptr && m_hFrontEnd->ConsumeRequest(0, true)))
                TogglePause();
        }
    }
    // 14: intro mode 0 puts the groups into the mixer here.
    if (m_iIntroMode == 0)
        if (Ref<GameAudioManager> audio = Services::GetAudio(); audio->GetMixer() != nullptr)
            audio->ApplyGroupVolumes(false);
}

void GameFlowController::StartRampFade()
{
    m_fRampFadeTime = 0.0f, m_bRampFadeActive = true;
    StartScreenEffectAt(2, nullptr);
}

void GameFlowController::ColourOverlay(Ref<CurveRGBA> ramp, float u)
{
    if (ramp == nullptr || m_hOverlayMaterial == nullptr)
        return;
    const Z::Color c = ramp->Evaluate(u);
    m_bOverlayBusy = true;
    m_hOverlayMaterial->SetFloat(Str(kFadeProperty), c.a);
    m_hOverlayMaterial->SetColor(Str(kOverlayColourProperty), c);
}

void GameFlowController::StepFadesAndIntro(float unscaled)
{
    Ref<LevelRunner> runner = m_hRunner;
    Ref<FlowTickTunables> t = m_hTickTunables;
    // 10: a flash, else a ramp fade.
    if (m_bFlashActive)
    {
        m_fFlashTime += unscaled;
        // The flash kicks the game camera's field of view along its curve,
        // from the camera's base unless a rider camera drives its own.
        if (!m_bFlashNoFov)
            if (Ref<GameCamera> camera = runner->GetGameCamera(); camera != nullptr && camera->GetCamera() != nullptr)
            {
                if (!runner->m_bRiderCamera)
                    camera->RestoreBaseFieldOfView();
                Ref<Z::Camera> view = camera->GetCamera();
                view->set_fieldOfView(view->get_fieldOfView() + TickCurve(TC::kFlash, m_fFlashTime, 0.0f));
            }
        if (m_fFlashTime < 0.2f && m_iFlashRamp != -1)
            ColourOverlay((*m_hRampCurves)[m_iFlashRamp], Z::Mathf::Clamp01(m_fFlashTime / 0.2f));
        if (m_fFlashTime > (t != nullptr ? t->m_fFlashLength : 0.5f))
            m_fFlashTime = 0.0f, m_bFlashActive = false;
    }
    else if (m_bRampFadeActive)
    {
        m_fRampFadeTime += unscaled;
        const float length = t != nullptr ? t->m_fRampFadeLength : 1.0f;
        ColourOverlay(t != nullptr ? t->m_hFadeRamp : nullptr, m_fRampFadeTime / length);
        if (m_fRampFadeTime > length)
            m_fRampFadeTime = 0.0f, m_bRampFadeActive = false;
    }
    // 11: the level's fade-out at its end, the fade-in at its start.
    const float time = runner->GetLevelTime(false), end = runner->m_fTimelineLength, fromStart = runner->GetLevelTime(true);
    const float fo = m_fFadeOutTime, fi = m_fFadeInTime;
    Z::Color colour;
    float fade = -1.0f;
    if (m_bFadeOut && fo > 0.0f && IsLastSectionAhead() && time >= end - fo)
    {
        fade = Z::Mathf::Clamp01((time - (end - fo)) / std::max(fo - 0.1f, Z::Mathf::Epsilon));
        colour = m_hFrontEnd != nullptr ? m_hFrontEnd->GetColourB() : Z::Color(0.0f, 0.0f, 0.0f, 1.0f);
    }
    else if (m_bFadeIn && fi > 0.0f && m_iSectionIndex <= 0 && fromStart < fi)
    {
        fade = 1.0f - Z::Mathf::Clamp01(fromStart / std::max(fi, Z::Mathf::Epsilon));
        colour = m_hFrontEnd != nullptr ? m_hFrontEnd->GetColourA() : Z::Color(0.0f, 0.0f, 0.0f, 1.0f);
    }
    if (fade >= 0.0f)
    {
        m_bOverlayBusy = true;
        m_hOverlayMaterial->SetColor(Str(kOverlayColourProperty), colour);
        m_hOverlayMaterial->SetFloat(Str(kFadeProperty), fade);
    }
    else if (m_bOverlayBusy && !m_bFlashActive && !m_bRampFadeActive)
    {
        m_bOverlayBusy = false;
        m_hOverlayMaterial->SetFloat(Str(kFadeProperty), 0.0f);
    }
    // 12: the intro and outro curves on the audio groups.
    Ref<GameAudioManager> audio = Services::GetAudio();
    const float u = Z::Mathf::Clamp01(m_fIntroTime / std::max(m_fIntroDuration, Z::Mathf::Epsilon));
    // The volume falls to 0 over the last part of an intro.
    const float tail = 1.0f - Z::Mathf::Clamp01((u - 0.96f) / 0.02f);
    const int32_t mode = m_iIntroMode;
    if (m_iIntroMode == 1)
    {
        const float v = TickCurve(TC::kIntroB, u, 1.0f) * tail;
        if (audio->GetMixer() != nullptr)
            audio->SetMixerParameterA(TickCurve(TC::kIntroA, u, 1.0f) * GetSpeedFactor());
        audio->SetGroupScale0(false, v)->SetGroupScale1And9(false, v);
        audio->SetGroupScale8(false, v);
    }
    else if (m_iIntroMode == 0)
    {
        if (audio->GetMixer() != nullptr)
            audio->SetMixerParameterA(TickCurve(TC::kIntroA, u, 1.0f) * m_fBaseVolumeA);
        audio->SetGroupScale0(false, TickCurve(TC::kIntroB, u, 1.0f) * tail * m_fBaseVolumeB);
        GameSessionState::Tick(unscaled);
        StepSpot(u);
    }
    else if (m_iIntroMode == 2 || m_iIntroMode == 3)
    {
        const float v = TickCurve(m_iIntroMode == 3 ? TC::kOutro3 : TC::kOutro2, u, 1.0f);
        audio->SetGroupScale1And9(false, v)->SetGroupScale0(false, v);
        audio->SetGroupScale8(false, v);
        if (m_fIntroTime > m_fIntroDuration)
        {
            // The hint tracker has no step for an ended outro: none is told.
            m_iIntroMode = -1;
        }
    }
    else if (!m_bInputLocked)
    {
        audio->SetGroupScale1And9(false, 1.0f)->SetGroupScale0(false, 1.0f);
        audio->SetGroupScale8(false, 1.0f);
        m_fCameraBlendB = 0.0f;
    }
    // The intro's own camera curve drives the camera's second effect blend:
    // the crash variant's in mode 0, the set's only one otherwise; a story
    // level's intro follows the transition rather than the intro clock.
    if (mode >= 0 && mode <= 3)
    {
        Ref<OverlayFxSet> set;
        if (m_hOverlayFx != nullptr && m_hOverlayFx->TryGetValue(mode, &set) && set != nullptr)
        {
            const int32_t index = mode == 0 ? m_iOverlayFxVariant : 0;
            const bool story = mode <= 1 && m_hFrontEnd != nullptr && m_hFrontEnd->IsStoryLevelSelected();
            if (index >= 0 && index < set->GetCount())
                if (Ref<Z::AnimationCurve> curve = set->GetCameraCurve(index); curve != nullptr)
                    m_fCameraBlendB = curve->Evaluate(story ? GetStateProgress() : u);
        }
    }
    if (Ref<GameCamera> camera = runner->GetGameCamera(); camera != nullptr)
        camera->SetPulseInputB(m_fCameraBlendB);
    // A story level's results screen runs on the flow's clock, standing
    // while the flow is in a transition; once it has shown, the level ends
    // and the menu takes over.
    if ((m_iIntroMode == 0 || m_iIntroMode == 1) && m_hFrontEnd != nullptr && m_hFrontEnd->IsStoryLevelSelected() &&
        m_hFrontEnd->UpdateResults(IsInState(), unscaled))
    {
        Services::GetSaveData()->SaveAndSync();
        EndLevel(true, false, -1);
        if (m_hOverlayQuad != nullptr && m_hOverlayQuad->m_hRenderer != nullptr)
            m_hOverlayQuad->m_hRenderer->set_enabled(false);
        m_iIntroMode = -1;
        m_hFrontEnd->SetState(1);
    }
}

void GameFlowController::TogglePause()
{
    Ref<GameAudioManager> audio = Services::GetAudio();
    Ref<SoundChannelManager> channels = Services::GetObjectFactory()->GetSoundChannels();
    const bool mixer = audio->GetMixer() != nullptr;
    int32_t next;
    if (m_bInputLocked)
    {
        SetEngineTimeScale(m_fSavedTimeScale);
        if (mixer)
            audio->SetMixerParameterA(m_fSavedTimeScale);
        channels->ResumeAll();
        if (m_hMusicPlayer != nullptr)
            m_hMusicPlayer->PlayFrom(m_fMusicTime);
        // The frame of the resume still counts as paused.
        m_bInputLockedThisFrame = true;
        // A story level's finished run keeps its counter away.
        if (!(IsStoryLevel() && m_hScoreSystem->IsInRun()))
            m_hScoreSystem->ShowCounter(false, m_fSavedScoreValue);
        next = kFlowPauseOut;
    }
    else
    {
        m_fSavedTimeScale = Z::Time::get_timeScale();
        m_fSavedScoreValue = static_cast<float>(m_hScoreSystem->GetScore());
        SetEngineTimeScale(kPauseTimeScale);
        if (mixer)
            audio->SetMixerParameterA(1.0f);
        audio->SetGroupScale1And9(false, 0.0f)->SetGroupScale0(false, 0.0f);
        audio->SetGroupScale8(false, 0.0f);
        channels->PauseAll();
        if (m_hMusicPlayer != nullptr)
            m_hMusicPlayer->Stop();
        m_hScoreSystem->HideCounter(false);
        m_hActionJudge->SetFade(0.0f);
        m_hEffects2D->SetAlpha(0.0f);
        audio->SetGroupScale0(false, 0.0f);
        next = kFlowPauseIn;
    }
    m_bInputLocked = !m_bInputLocked;
    SetState(next);
}

// ------------------------------------------------------ restarts and exits

float GameFlowController::GetIntroDuration(int32_t mode, int32_t variant)
{
    if (m_hTickTunables != nullptr && m_hTickTunables->m_hIntroDurations != nullptr)
    {
        // Modes 1 to 3 follow the crash kinds of mode 0 in the table.
        Ref<rt::Array<float>> d = m_hTickTunables->m_hIntroDurations;
        const int32_t variants = d->get_Length() - 3;
        const int32_t index = mode == 0 ? (variant < variants ? variant : -1) : variants - 1 + mode;
        if (index >= 0 && index < d->get_Length())
            return (*d)[index];
    }
    return 1.0f;
}

int32_t GameFlowController::GetActiveWindowStartFrame()
{
    Ref<LevelRunner> runner = m_hRunner;
    if (runner == nullptr || runner->m_hTimedSections == nullptr)
        return -1;
    const float t = runner->GetLevelTime(false);
    for (int32_t i = 0; i < runner->m_hTimedSections->get_Count(); ++i)
        if (Ref<FrameWindow> w = runner->m_hTimedSections->get_Item(i); w->Contains(t))
            return FrameTime::ToFrames(w->GetStart());
    return -1;
}

void GameFlowController::StopAfterCrash(Ref<LevelRunner> runner, Ref<LevelRunner> next)
{
    // A crash only holds the run: the runner and what the run made stay,
    // and so do the checkpoints it passed, which the restart starts from.
    runner->Stop(true, true);
    if (next != nullptr)
        next->Stop(true, true);
}

void GameFlowController::StopRunners()
{
    if (m_hRunner != nullptr)
        m_hRunner->Stop(false, false);
    if (IsLevelLoaded() && IsNextSectionOnAlternate())
        if (Ref<LevelRunner> next = m_hLoadedScenes->get_Item(m_hSections->get_Item(m_iSectionIndex + 1)->m_iSceneIndex)->m_hRunner; next != nullptr)
            next->Stop(false, false);
}

void GameFlowController::ResetOverlay()
{
    if (m_hOverlayQuad != nullptr)
        m_hOverlayQuad->m_hRenderer->set_enabled(false);
    m_bOverlayBusy = false;
    if (m_hOverlayMaterial != nullptr)
        ResetOverlayMaterial();
}

void GameFlowController::RestartAtCheckpoint()
{
    Ref<LevelRunner> runner = m_hRunner;
    if (runner == nullptr)
        return;
    const int32_t c = GetActiveWindowStartFrame();
    if (IsLevelLoaded())
    {
        StopRunners();
        EndLevel(false, false, c);
    }
    else
    {
        if (m_hScoreSystem != nullptr)
            m_hScoreSystem->ShowCounter(false, 0.0f);
        if (IsFlowSetUp())
            ResetRun(false);
        Services::GetAudio()->StopSounds(true);
        runner->Stop(false, false);
        StartSection(runner, c, runner->m_iStopFrame, false, false, true);
    }
    SetState(kFlowRewind);
}

void GameFlowController::ExitToRetry()
{
    StopRunners();
    EndLevel(false, true, -1);
}

void GameFlowController::ExitLevel()
{
    StopRunners();
    EndLevel(true, false, -1);
    if (m_hScoreSystem != nullptr)
    {
        m_hScoreSystem->Reset(true, true);
        m_hScoreSystem->HideCounter(false);
    }
}

void GameFlowController::QuitToMenu()
{
    if (m_hRunner != nullptr && m_hRunner->IsLevelPlaying())
        StopRunners();
    if (m_hActionJudge != nullptr)
        m_hActionJudge->Reset();
    if (m_hScoreSystem != nullptr)
    {
        m_hScoreSystem->Reset(true, true);
        m_hScoreSystem->HideCounter(false);
    }
    if (m_hFrontEnd != nullptr)
    {
        m_hFrontEnd->SetState(0);
        m_hFrontEnd->SetState(1);
    }
    ResetOverlay();
    m_iIntroMode = -1;
    EndLevel(true, false, -1);
}

void GameFlowController::QuitFromResults()
{
    if (!IsFrontEndOverlayOpen())
        return;
    m_hFrontEnd->m_bResultsClosed = true;
    StopRunners();
    if (m_hActionJudge != nullptr)
        m_hActionJudge->Reset();
    if (m_hScoreSystem != nullptr)
        m_hScoreSystem->Reset(true, true);
    m_hFrontEnd->EnableMenuView();
    m_hFrontEnd->SetState(1);
    ResetOverlay();
    EndLevel(true, false, -1);
}

void GameFlowController::SetSlowMotion(int32_t mode, bool pulse)
{
    Ref<FlowTickTunables> t = m_hTickTunables;
    const float speedA = t != nullptr ? t->m_fSlowMotionSpeedA : kDefaultSlowMotionSpeed;
    const float speedB = t != nullptr ? t->m_fSlowMotionSpeedB : kDefaultSlowMotionSpeed;
    const float time = m_hRunner != nullptr ? m_hRunner->GetLevelTime(false) : 0.0f;
    if (mode == 1 && pulse)
    {
        if (m_fSlowMotion < 0.5f)
            PlayFlowSound(m_iSounds[13]);
        m_fSlowMotion = 1.0f, m_bSlowMotion = true, m_fSlowMotionSpeed = speedB;
        m_fSlowMotionEnd = time + 0.04f;
    }
    else if (mode == 1)
    {
        if (m_fSlowMotion >= 0.5f)
        {
            m_fSlowMotionEnd = time + (t != nullptr ? t->m_fSlowMotionExtension : 0.0f);
            return;
        }
        m_fSlowMotion = 1.0f, m_bSlowMotion = true, m_fSlowMotionEnd = kNever, m_fSlowMotionSpeed = speedB;
        PlayFlowSound(m_iSounds[13]);
    }
    else if (mode == 0)
        m_fSlowMotion = 1.0f, m_bSlowMotion = true, m_fSlowMotionSpeed = speedA;
}

int32_t GameFlowController::ApplySavedScreenSettings()
{
    Ref<SaveData> save = Services::GetSaveData();
    // The device's screen keeps its own size: the saved entry is only
    // taken from the list, wrapped into it.
    Services::GetScreenMetrics()->GetResolution(save->GetValue(9));
    return save->GetValue(8);
}

void GameFlowController::OnLevelComplete()
{
    if (!IsLevelLoaded() || !IsFlowSetUp() || m_hScoreSystem == nullptr)
        return;
    // A story level's run that has finished is counted at its results.
    if (m_hFrontEnd != nullptr && m_hFrontEnd->IsStoryLevelSelected() && m_hScoreSystem->IsInRun())
        return;
    // The end stays reached for the frames until the level is left: once
    // the counter shows the result, or a campaign's level has carried its
    // score over (it shows none), the level is complete.
    if (Ref<ScoreCounter> counter = m_hScoreSystem->GetCounter(); counter != nullptr && counter->IsResultShown())
        return;
    if (IsCarryOverRun() && m_hScoreSystem->IsInRun())
        return;
    SendScoreEvent(27, -1);
    // The front end records the completed level (a built one keeps its
    // best score and unlocks) unless the song's leave has; the leave then
    // finds the result taken.
    TakeLevelResult();
}
}  // namespace Game

void Game::FlowTickTunables::rt_Describe(rt::ClassBuilder<FlowTickTunables>& b)
{
    b.Ctor<&FlowTickTunables::Ctor>()
        .Field("m_hCurves", &FlowTickTunables::m_hCurves)
        .Field("m_fFlashLength", &FlowTickTunables::m_fFlashLength)
        .Field("m_fRampFadeLength", &FlowTickTunables::m_fRampFadeLength)
        .Field("m_fPulseDuration", &FlowTickTunables::m_fPulseDuration)
        .Field("m_hFadeRamp", &FlowTickTunables::m_hFadeRamp)
        .Field("m_hLevelEnterColours", &FlowTickTunables::m_hLevelEnterColours)
        .Field("m_hLevelLeaveColours", &FlowTickTunables::m_hLevelLeaveColours)
        .Field("m_bPauseDisabled", &FlowTickTunables::m_bPauseDisabled)
        .Field("m_bPauseButton", &FlowTickTunables::m_bPauseButton)
        .Field("m_fPauseThreshold", &FlowTickTunables::m_fPauseThreshold)
        .Field("m_fIdleLimit", &FlowTickTunables::m_fIdleLimit)
        .Field("m_bSlowMotionEnabled", &FlowTickTunables::m_bSlowMotionEnabled)
        .Field("m_fSlowMotionSpeedA", &FlowTickTunables::m_fSlowMotionSpeedA)
        .Field("m_fSlowMotionLength", &FlowTickTunables::m_fSlowMotionLength)
        .Field("m_fSlowMotionSpeedB", &FlowTickTunables::m_fSlowMotionSpeedB)
        .Field("m_fSlowMotionExtension", &FlowTickTunables::m_fSlowMotionExtension)
        .Field("m_hIntroDurations", &FlowTickTunables::m_hIntroDurations);
}

ZERUZ_REGISTER(Game::FlowTickTunables)
