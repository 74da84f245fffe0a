/*
 * Runs the screen side of a level's flow: SetState plays out the old state's exit and the new
 * state's entry, has ChooseDefinition pick a transition, copies it into one shared profile and
 * hands its start values to the overlay material. Initialise builds the cameras, quad, bars,
 * banners, services and pools in an order that later steps rely on, and LayoutScreen redoes
 * whatever depends on the screen's size. Layout code keeps a stored rest pose beside each
 * transform, and later moves start from that pose. Screen effects go into reused slots and are
 * reached through handles carrying a serial. At the end, GameViewPresenter puts the level's
 * picture, drawn into the overlay texture, on the screen.
 */
#include "game/flow/GameFlowController.h"

#include <algorithm>
#include <cmath>

#include "game/actors/LevelActorPool.h"
#include "game/camera/GameCamera.h"
#include "game/character/Character.h"
#include "game/character/CharacterFx.h"
#include "game/flow/LevelRunner.h"
#include "game/flow/GameViewPresenter.h"
#include "game/flow/OverlayQuadGate.h"
#include "game/flow/SoundChannelManager.h"
#include "game/flow/FlowRecords.h"
#include "game/frontend/FrontEndController.h"
#include "game/input/ActionJudge.h"
#include "game/input/GameInput.h"
#include "game/input/HintTracker.h"
#include "game/level2d/Level2DController.h"
#include "game/scene/Curves.h"
#include "game/scene/SceneNode.h"
#include "game/scene/SceneUtil.h"
#include "game/scene/TransformState.h"
#include "game/scoring/ScoreSystem.h"
#include "game/services/GameAudioManager.h"
#include "game/services/GameTunables.h"
#include "game/services/Localization.h"
#include "game/services/PrefabPool.h"
#include "game/services/ReactionTable.h"
#include "game/services/ObjectFactory.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "game/services/TunableRecords.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Rect.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/SmallRecords.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Shader.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Graphics.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Mesh.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/RenderTexture.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "scripting-api/ZeruzEngine.PhysicsModule/Physics.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// The largest finite float, used for times that have no real value yet: the section and prompt
// idle times start at it, and the slow motion's end starts at its negative, which lies before any
// clock reading.
constexpr float kLargest = 3.4028235e38f;
// Authored pixel positions are measured against this size. EdgeBarWidth and CreateOverlayTexture
// carry the same 1920 and 1080 as literals of their own, so a change of reference has to reach all
// three.
const Z::Vector2 kReferencePixels(1920.0f, 1080.0f);

Ref<System::String> Str(const char* s)
{
    return rt::NewString(s);
}

// Turns authored pixels into fractions of the reference size, independent of the real screen:
// (960, 270) becomes (0.5, 0.25). SetState uses it for the a and d pairs of a definition; the b
// and e pairs are copied unscaled.
Z::Vector2 Normalised(Z::Vector2 pixels)
{
    return Z::Vector2(pixels.x / kReferencePixels.x, pixels.y / kReferencePixels.y);
}

// A new camera that draws only what its layers hold, over what is drawn
// already: no clearing, no HDR, MSAA or occlusion culling.
Ref<Z::Camera> SetUpOverlayCamera(Ref<Z::Camera> cam, float depth, int32_t cullingMask, float screenHeight)
{
    cam->set_eventMask(0);
    cam->set_depth(depth);
    cam->set_allowHDR(false);
    cam->set_allowMSAA(false);
    cam->set_orthographic(true);
    cam->set_useOcclusionCulling(false);
    // Half the screen's height as orthographic size makes one world unit one screen pixel. At a
    // height of 1080 the camera sees y from -540 to 540, which is why the quad, bars and banners
    // below are placed and scaled in pixels. A change of height must set this again, as
    // LayoutScreen does.
    cam->set_orthographicSize(screenHeight * 0.5f);
    cam->set_cullingMask(cullingMask);
    cam->set_clearFlags(GameFlowController::kClearNothing);
    return cam;
}

Ref<SceneUtil> Util()
{
    return Services::GetObjectFactory()->GetSceneUtil();
}
}  // namespace

void TransitionProfile::Ctor()
{
    m_aStart = m_aEnd = m_bStart = m_bEnd = Z::Vector2(0.0f, 0.0f);
    m_dStart = m_dEnd = m_eStart = m_eEnd = Z::Vector2(0.0f, 0.0f);
}

void GameFlowController::Ctor()
{
    // Stands before the first section, so that index + 1 is 0 and IsNextSectionOnAlternate looks
    // at the first entry before a section has begun.
    m_iSectionIndex = -1;
    m_fSectionTime = kLargest;
    m_hSections = rt::New<List<Ref<LevelSectionEntry>>>();
    m_hLoadedScenes = rt::New<List<Ref<LoadedSceneEntry>>>();
    m_hSceneUnloadOps = rt::New<List<Ref<Z::AsyncOperation>>>();
    m_fEndOffset = -1.0f;
    m_fMusicFadeIn = 2.0f;
    m_fMusicFadeOut = 2.0f;
    m_fLoadStartTime = -1.0f;
    // Neither 2 nor 3, so GetIntroCurveValue answers 1 until an intro mode is set.
    m_iIntroMode = -1;
    m_hTransition = rt::New<TransitionProfile>();
    m_fPromptIdleTime = kLargest;
    m_iFlashRamp = -1;
    m_iPromptBlendA = m_iPromptBlendB = m_iPromptHandle = -1;
    m_fSlowMotionEnd = -kLargest;
    m_hUnlockQueue = rt::New<List<int32_t>>();
    m_hMessageQueue = rt::New<List<Ref<System::String>>>();
    for (int32_t& id : m_iSounds)
        id = 0;
    // Runs after the assignments above, so for an inherited field set in both places the base's
    // value would be the one that stands.
    GameSessionState::Ctor();
}

// Looks one section ahead without moving. With three sections, index 1 reads entry 2, while index
// 2 is the last and gives false; an empty list gives false as well.
bool GameFlowController::IsNextSectionOnAlternate()
{
    const int32_t n = m_hSections->get_Count();
    if (n == 0 || m_iSectionIndex >= n - 1)
        return false;
    return m_hSections->get_Item(m_iSectionIndex + 1)->m_bOnAlternateSession;
}

// ---------------------------------------------------------------- states

void GameFlowController::ResetOverlayMaterial()
{
    // Puts the material back to idle when SetState returns to state 0. Fade at exactly 0 is one of
    // the two values OverlayQuadGate tests before it skips drawing the quad, and the null textures
    // keep the finished transition's pictures from being held by the material.
    Ref<Z::Material> m = m_hOverlayMaterial;
    m->SetFloat(Str(kFadeProperty), 0.0f);
    m->EnableKeyword(Str(kOverlayKeyword));
    m->SetTexture(Str(kTextureProperties[1]), nullptr);
    m->SetTexture(Str(kTextureProperties[2]), nullptr);
    m->SetTexture(Str(kTextureProperties[0]), nullptr);
}

// Writes the profile's start values only; the end values stay in the profile. SetState must have
// filled the profile first, including a start point taken from the player, because nothing here
// reads the definition itself.
void GameFlowController::InitialiseOverlayMaterial()
{
    Ref<Z::Material> m = m_hOverlayMaterial;
    Ref<TransitionProfile> t = m_hTransition;
    if (IsFrontEndOverlayOpen())
        m->EnableKeyword(Str(kOverlayKeyword));
    else
        m->DisableKeyword(Str(kOverlayKeyword));
    // A transition without a progress curve starts at 0. One with a curve starts at the curve's
    // own value at time 0, which need not be 0.
    m->SetFloat(Str(kProgressProperty), t->m_hProgressCurve != nullptr ? t->m_hProgressCurve->Evaluate(0.0f) : 0.0f);
    m->SetTexture(Str(kTextureProperties[0]), t->m_hTexture0);
    m->SetFloat(Str(kFlagProperty), t->m_bFlag ? 1.0f : 0.0f);
    m->SetTexture(Str(kTextureProperties[1]), t->m_hTexture1);
    // The order has to match kValueProperties: entries 0 to 4 take a.x, a.y, b.x, b.y and c, and
    // entries 5 to 9 take d, e and f in the same pattern further down. Swapping two names in that
    // table would send values to the wrong shader inputs without any error.
    const float first[5] = {t->m_aStart.x, t->m_aStart.y, t->m_bStart.x, t->m_bStart.y, t->m_cStart};
    for (int32_t i = 0; i < 5; ++i)
        m->SetFloat(Str(kValueProperties[i]), first[i]);
    m->SetTexture(Str(kTextureProperties[2]), t->m_hTexture2);
    const float second[5] = {t->m_dStart.x, t->m_dStart.y, t->m_eStart.x, t->m_eStart.y, t->m_fStart};
    for (int32_t i = 0; i < 5; ++i)
        m->SetFloat(Str(kValueProperties[5 + i]), second[i]);
}

// Maps a state to its definition. States 1 to 6 and 9 read the tunables' table, 10 and 11 ask the
// runner, and 7 and 8 start from a table entry that the front end may replace. The call also has
// effects: for 7 and 8 it rewrites the fade flag, time, textures and colours of that direction,
// and it may fill textureOverride. A missing definition raises instead of returning null.
Ref<TransitionDef> GameFlowController::ChooseDefinition(int32_t state, Ref<Z::Texture>* textureOverride)
{
    Ref<TransitionTunables> tunables = Services::GetTunables()->GetTransitionTunables();
    Ref<rt::Array<Ref<TransitionDef>>> defs = tunables->m_hDefinitions;
    // Bounds are checked by hand so that a null or short table raises a clear exception for the
    // asked index instead of reading past the end.
    auto indexed = [&](int32_t k) -> Ref<TransitionDef> {
        if (defs == nullptr || k < 0 || k >= defs->get_Length())
            rt::RaiseNamed("System", "IndexOutOfRangeException", "no transition at that index");
        return (*defs)[k];
    };
    auto find = [&](Ref<System::String> key) { return tunables->FindNamed(key); };
    // Used for the runner's opening and closing names, where an unknown name raises. The story
    // lookup below differs on purpose: it warns and falls back to a table entry.
    auto named = [&](Ref<System::String> key) -> Ref<TransitionDef> {
        if (Ref<TransitionDef> d = find(key); d != nullptr)
            return d;
        rt::RaiseNamed("System", "ArgumentException", "no transition of that name");
    };
    // A story level's crash takes the named definition; tunables without
    // it give the crash the definition of a plain level (with a warning)
    // rather than raising in the middle of the level.
    auto story = [&](int32_t plain) -> Ref<TransitionDef> {
        if (Ref<TransitionDef> d = find(Str(kNamedTransitionKey)); d != nullptr)
            return d;
        Z::Debug::LogWarning(rt::NewString("GameFlow: no transition named Story, the crash takes the plain one"));
        return indexed(plain);
    };
    Ref<LevelRunner> runner = m_hRunner;
    switch (state)
    {
    // Option B matters for state 1 (entry 11 in place of 2) and option A for state 2 (entry 10 in
    // place of 3). On a story level those entries serve only as the fallback, since the named
    // definition is looked up first.
    case 1:
        if (m_hFrontEnd->IsStoryLevelSelected())
            return story(runner->m_bOptionB ? 11 : 2);
        return indexed(runner->m_bOptionB ? 11 : 2);
    case 2:
        if (m_hFrontEnd->IsStoryLevelSelected())
            return story(runner->m_bOptionA ? 10 : 3);
        return indexed(runner->m_bOptionA ? 10 : 3);
    case 3:
        // Option B is tested first, so its entry 12 is taken even on a run without a fail.
        // Otherwise a run with no fails takes entry 6 and one with at least one fail takes entry
        // 4.
        return indexed(runner->m_bOptionB ? 12 : (IsCrashFree() ? 6 : 4));
    case 4:
        return indexed(5);
    case 5:
        return indexed(7);
    case 6:
        return indexed(8);
    case 9:
        return indexed(9);
    case 10:
    case 11:
    {
        const bool opening = state == 10;
        const int32_t i = opening ? runner->m_iOpeningIndex : runner->m_iClosingIndex;
        *textureOverride = opening ? runner->m_hOpeningTexture : runner->m_hClosingTexture;
        // The runner's index is stored one higher than the table's, because 0 means that the name
        // is to be used: 3 reads entry 2, 0 looks up the opening or closing name.
        return i != 0 ? indexed(i - 1) : named(opening ? runner->m_hOpeningName : runner->m_hClosingName);
    }
    default:
        break;
    }
    // 7 and 8: the front end may give its own definition for its selection.
    const bool enter = state == 7;
    // Entry 0 is the default for entering and entry 1 for leaving. What the last selection left
    // for this direction is then cleared, because SetState's return to state 0 recolours the
    // background whenever the colours are not null, and old ones would recolour it for a selection
    // that gave none.
    Ref<TransitionDef> def = indexed(enter ? 0 : 1);
    if (enter)
        m_hFadeInSource = m_hFadeInTarget = nullptr, m_hFadeInColours = nullptr;
    else
        m_hFadeOutSource = m_hFadeOutTarget = nullptr, m_hFadeOutColours = nullptr;
    // References to the fields of the chosen direction, so the branches below and the front end's
    // calls write straight into the session's fade-in or fade-out.
    bool& fade = enter ? m_bFadeIn : m_bFadeOut;
    float& seconds = enter ? m_fFadeInTime : m_fFadeOutTime;
    if (UsesFrontEndSelection())
    {
        // A null definition from the front end keeps the default entry, while whatever the call
        // wrote through its pointers stays in force.
        Ref<TransitionDef> own = enter ? m_hFrontEnd->GetEnterTransition(&fade, &seconds, textureOverride, &m_hFadeInSource, &m_hFadeInTarget, &m_hFadeInColours)
                                       : m_hFrontEnd->GetLeaveTransition(&fade, &seconds, textureOverride, &m_hFadeOutSource, &m_hFadeOutTarget, &m_hFadeOutColours);
        if (own != nullptr)
            def = own;
    }
    else if (m_hFrontEnd->IsSelectionMode1())
        seconds = 5.0f, fade = true;
    else
        fade = false;
    // Comes last so that it overrides each branch above: with a modal overlay open, entering fades
    // in over the overlay's own time, whatever the selection asked for. Leaving under a modal
    // overlay is settled in SetState instead.
    if (enter && m_hFrontEnd->IsModalOverlayOpen())
        m_bFadeIn = true, m_fFadeInTime = m_hFrontEnd->GetModalFadeTime();
    return def;
}

// Order matters here. The effects of leaving the old state or entering the new one run first, then
// the definition is chosen and copied, then the material is set up, and the new state is recorded
// last. Going to 0 ends a transition and needs no definition; each other state up to 11 starts
// one.
void GameFlowController::SetState(int32_t state)
{
    // States above the transitions, and a level played before the flow is
    // set up or without a front end, only record and time the state: there
    // is no overlay to drive and nothing to tell.
    if (state > 11 || m_hOverlayQuad == nullptr || m_hFrontEnd == nullptr)
    {
        m_iState = state, m_fStateTime = 0.0f, m_bStateEntered = true;
        return;
    }
    const int32_t prev = m_iState;
    Ref<Z::Renderer> quad = m_hOverlayQuad->m_hRenderer;
    if (state == 0)
    {
        // The music restarts after 3, 4, 6, 7 and 9, but not after a pause (5) or on leaving the
        // level (8). The branches exclude one another, so a return from 1, 2, 10 or 11 runs none
        // of them and goes on to the quad and the material.
        if (prev == 3 || prev == 4 || prev == 6 || prev == 7 || prev == 9)
        {
            m_bRestartMusic = true;
            if (prev == 7 && m_hFadeInColours != nullptr)
                m_hFrontEnd->SetBackgroundColour(m_hFrontEnd->GetColourA());
            if (prev == 9)
                Services::GetHints()->CountRewind();
            m_hEffects2D->SetAlpha(1.0f);
            m_hFrontEnd->SetState(0);
        }
        else if (prev == 5)
            Services::GetHints()->CountPause();
        else if (prev == 8)
        {
            if (m_hFadeOutColours != nullptr)
                m_hFrontEnd->SetBackgroundColour(m_hFrontEnd->GetColourB());
            // The level has been left: its play stops, and the next frame's
            // flow ends it.
            StopRunners();
            // The judge and the scores are reset only on this way out. The level's result was
            // already taken when state 8 was entered, so it does not depend on what is cleared
            // here.
            m_hActionJudge->Reset();
            m_hScoreSystem->Reset(true, true);
            m_hFrontEnd->EnableMenuView();
            if (m_hFrontEnd->IsModalOverlayOpen())
                m_hFrontEnd->SetState(1);
        }
        // After the other transitions the quad is left enabled even though the idle material draws
        // nothing; OverlayQuadGate spares that draw. The check below it must come second, so that
        // the start of a story level ends with the quad off.
        if (prev != 5 && prev != 8)
            quad->set_enabled(true);
        if ((prev == 1 || prev == 2) && m_hFrontEnd != nullptr && m_hFrontEnd->IsStoryLevelSelected())
            quad->set_enabled(false);
        m_bOverlayBusy = false;
        ResetOverlayMaterial();
    }
    else
    {
        switch (state)
        {
        case 1:
        case 2:
            if (prev == 6)
                m_hFrontEnd->SetState(0);
            // A level's start brings its prompts and 2D effects in from
            // nothing.
            if (state == 1)
                m_hActionJudge->SetFade(0.0f), m_hEffects2D->ApplyAlpha(0.0f);
            // While the player is struggling, the front end's change of state is held back and
            // only the pending flag is set. Otherwise the flag is cleared, so one left from an
            // earlier start cannot linger, and the front end goes to 4 on a story level or 5 on
            // another.
            if (IsStruggling())
                m_bStrugglePromptPending = true;
            else
            {
                m_bStrugglePromptPending = false;
                if (m_hFrontEnd->IsStoryLevelSelected())
                {
                    Effect2DSpawn at;
                    at.hasPosition = true;
                    Effect2DHandle story = SpawnNamed2DEffect(Str(kStoryEffect2D), at);
                    story.SetPersistent();
                    story.SetIgnoreFade();
                }
                m_hFrontEnd->SetState(m_hFrontEnd->IsStoryLevelSelected() ? 4 : 5);
            }
            break;
        case 3:
        case 4:
            if (state == 3)
                m_hActionJudge->SetFade(0.0f);
            // The quad and its root go back to their rest pose.
            m_hOverlayQuad->m_hTransform->set_localPosition(m_hOverlayQuad->m_localPosition);
            m_hOverlayRoot->m_hTransform->set_localScale(m_hOverlayRoot->m_localScale);
            m_hOverlayRoot->m_hTransform->set_localPosition(m_hOverlayRoot->m_localPosition);
            break;
        case 5:
            m_hFrontEnd->SetState(2);
            break;
        case 7:
            // A selection with its own cue plays that, selection mode 1 enters silently, and the
            // rest play sound 0. State 8 has no silent case for mode 1: without a front end
            // selection it plays sound 1.
            if (UsesFrontEndSelection())
                m_hFrontEnd->PlaySelectionCue();
            else if (!m_hFrontEnd->IsSelectionMode1())
                Services::GetObjectFactory()->GetSoundChannels()->PlaySound(m_iSounds[0], false, nullptr, false, 0.0f, 0.0f);
            break;
        case 8:
            // With a modal overlay open, leaving takes no result, plays no cue and does not move
            // the front end.
            if (!m_hFrontEnd->IsModalOverlayOpen())
            {
                // Must happen on entry to state 8, because the return to state 0 resets the score
                // system.
                TakeLevelResult();
                if (UsesFrontEndSelection())
                    m_hFrontEnd->PlayLeaveCue();
                else
                    Services::GetObjectFactory()->GetSoundChannels()->PlaySound(m_iSounds[1], false, nullptr, false, 0.0f, 0.0f);
                m_hFrontEnd->SetState(m_hFrontEnd->IsSpecialSelection() ? 4 : 3);
            }
            break;
        default:
            break;
        }
        quad->set_enabled(true);
        // Cleared before ChooseDefinition, which may set it again for state 8. Cleared afterwards,
        // it would undo that choice; not cleared at all, an old fade-out would carry into this
        // transition.
        m_bFadeOut = false;
        Ref<Z::Texture> textureOverride;
        // A missing definition raises here, before the state is recorded.
        Ref<TransitionDef> def = ChooseDefinition(state, &textureOverride);
        Ref<TransitionProfile> t = m_hTransition;
        if (state == 8)
        {
            // Three cases for the length of leaving. A modal overlay gives 1 second with a fade
            // time of 0, a requested fade gives its own time, and the rest take the definition's.
            // In selection mode 1, for example, ChooseDefinition sets a fade of 5 seconds, so the
            // duration becomes 5.
            if (m_hFrontEnd->IsModalOverlayOpen())
                t->m_fDuration = 1.0f, m_fFadeOutTime = 0.0f, m_bFadeOut = true;
            else
                t->m_fDuration = m_bFadeOut ? m_fFadeOutTime : def->m_fDuration;
        }
        else
            t->m_fDuration = def->m_fDuration;
        t->m_bFlag = def->m_bFlag;
        // A texture given by the runner or the front end takes the place of the definition's first
        // texture only; the other two come from the definition.
        t->m_hTexture0 = textureOverride != nullptr ? textureOverride : def->m_hTexture0;
        // Curves the definition leaves out run the transition straight and
        // keep the quad's size.
        t->m_hProgressCurve = AuthoredCurve(def->m_hProgressCurve);
        t->m_hScaleCurve = AuthoredCurve(def->m_hScaleCurve);
        t->m_hTexture1 = def->m_hTexture1;
        t->m_aStart = Normalised(def->m_aStart);
        t->m_aEnd = Normalised(def->m_aEnd);
        t->m_bStart = def->m_bStart, t->m_bEnd = def->m_bEnd;
        t->m_cStart = def->m_cStart, t->m_cEnd = def->m_cEnd;
        t->m_hTexture2 = def->m_hTexture2;
        t->m_dStart = Normalised(def->m_dStart);
        t->m_dEnd = Normalised(def->m_dEnd);
        t->m_eStart = def->m_eStart, t->m_eEnd = def->m_eEnd;
        t->m_fStart = def->m_fStart, t->m_fEnd = def->m_fEnd;
        if (((state == 1 || state == 2) && !m_hFrontEnd->IsStoryLevelSelected()) || state == 3)
        {
            // The position is an offset from the view's centre, so the view spans -0.5 to 0.5 on
            // both axes, and z above 0 means in front of the camera. An offset of (0.2, -0.1) at
            // depth 8 becomes the start of both the a and d pairs; (0.6, 0) is off screen and
            // keeps the authored starts, as does a run with option A or B. The ends are not
            // changed.
            const Z::Vector3 v = GetPlayerViewportPosition();
            const bool optioned = m_hRunner->m_bOptionA || m_hRunner->m_bOptionB;
            if (!optioned && std::fabs(v.x) < 0.5f && v.z > 0.0f && std::fabs(v.y) < 0.5f)
                t->m_aStart = t->m_dStart = Z::Vector2(v.x, v.y);
        }
        InitialiseOverlayMaterial();
    }
    // Recorded only now, so the calls above still found the old state in m_iState, and a
    // definition that raised leaves the old state in place.
    m_iState = state, m_fStateTime = 0.0f, m_bStateEntered = true;
    if (state == kFlowLevelOpening)
        m_bOpeningPlayed = true;
    else if (state == kFlowLevelClosing)
        m_bClosingPlayed = true;
}

// ----------------------------------------------------------- frame times

void GameFlowController::UpdateFrameTimes()
{
    ReadFrameTimes(GetSpeedFactor(), m_bPaused);
}

// Pausing saves the time scale, drops it to the minimum, then silences channels and music.
// Resuming goes the other way, with the scale back before the sounds. Both directions may be
// called twice in a row.
void GameFlowController::SetPaused(bool pause)
{
    Ref<SoundChannelManager> channels = Services::GetObjectFactory()->GetSoundChannels();
    if (pause)
    {
        // A second pause keeps the time scale saved by the first, so the
        // resume brings the normal one back.
        if (!m_bPaused)
            m_fSavedTimeScale = Z::Time::get_timeScale();
        SetEngineTimeScale(kMinTimeScale);
        m_bPaused = true;
        channels->PauseAll();
        if (m_hMusicPlayer != nullptr)
            m_hMusicPlayer->Stop();
        return;
    }
    // A resume that follows no pause leaves the time scale alone, since the saved value would
    // belong to an older pause. The channels and the music are still brought back.
    if (m_bPaused)
        SetEngineTimeScale(m_fSavedTimeScale);
    m_bPaused = false;
    channels->ResumeAll();
    // The music comes back on the song time a sectioned level stands at,
    // unless its song has played out or the in-game pause menu still holds
    // the level (the menu's own close brings it back).
    if (m_hMusicPlayer != nullptr && !Z::Object::op_Equality(m_hRunner.Get(), nullptr) && IsLevelLoaded() && !IsMusicStarted() && !m_bInputLocked)
        m_hMusicPlayer->PlayFrom(m_fMusicTime);
}

// A pause takes effect at once, a resume only through CountDownResume. The second argument is not
// used.
void GameFlowController::RequestPause(bool pause, bool)
{
    if (pause)
    {
        // The press that paused is not also a press in the frames after.
        if (Ref<GameInput> input = Services::m_hInput; input != nullptr)
            input->ClearPlayerInput();
        SetPaused(true);
    }
    else
        m_iResumeDelay = 2;
}

// Counts down one per call and resumes on reaching 0. After a request sets 2, the first call
// leaves 1 and stays paused, the second leaves 0 and resumes, and later calls return early because
// the count would go below 0.
void GameFlowController::CountDownResume()
{
    const int32_t n = m_iResumeDelay - 1;
    if (n < 0)
        return;
    m_iResumeDelay = n;
    if (n == 0)
        SetPaused(false);
}

// ---------------------------------------------------------------- layout

float GameFlowController::EdgeBarWidth(int32_t referenceWidth, int32_t screenWidth)
{
    // Scales an authored width with the screen's width: 96 on a screen 1280 wide gives 96 / 1920 *
    // 1280 = 64.
    return static_cast<float>(referenceWidth) / 1920.0f * static_cast<float>(screenWidth);
}

// Bars 0 to 3 are left, right, bottom and top. The x scale is the thickness and the y scale the
// length in each case, because Initialise turns bars 2 and 3 by a quarter; hence their length
// comes from W. The extra 2 lets a bar reach one pixel past both ends. With W 1920 and vh 1080 the
// bottom bar sits at (0, -540) with a length of 1922. Top and bottom follow the view's height, not
// the screen's.
void GameFlowController::EdgeBarPose(int32_t bar, float W, float vh, float b, Z::Vector3* position, Z::Vector3* scale)
{
    switch (bar)
    {
    case 0:
        *position = Z::Vector3(W * -0.5f, 0.0f, 5.0f), *scale = Z::Vector3(b, vh + 2.0f, 1.0f);
        break;
    case 1:
        *position = Z::Vector3(W * 0.5f, 0.0f, 5.0f), *scale = Z::Vector3(b, vh + 2.0f, 1.0f);
        break;
    case 2:
        *position = Z::Vector3(0.0f, vh * -0.5f, 5.0f), *scale = Z::Vector3(b, W + 2.0f, 1.0f);
        break;
    default:
        *position = Z::Vector3(0.0f, vh * 0.5f, 5.0f), *scale = Z::Vector3(b, W + 2.0f, 1.0f);
        break;
    }
}

// Half of the rows left over, rounded to the nearest with halves going up. A screen of 1200 with a
// view of 1080 gives 60. With a single row over, 0.5 + 0.5 gives 1, so the bars overlap the view
// slightly rather than leave a gap.
int32_t GameFlowController::LetterboxBarHeight(int32_t screenHeight, int32_t viewHeight)
{
    return static_cast<int32_t>(static_cast<float>(screenHeight - viewHeight) * 0.5f + 0.5f);
}

void GameFlowController::ApplyStored(Ref<SceneNode> node)
{
    node->m_hTransform->set_localScale(node->m_localScale);
    node->m_hTransform->set_localPosition(node->m_localPosition);
}

// The edge and letterbox bars' poses from the screen, as the set-up and
// every re-layout place them.
void GameFlowController::LayoutBars()
{
    Ref<ScreenMetrics> metrics = Services::GetScreenMetrics();
    const int32_t Wi = metrics->GetScreenWidth(), Hi = metrics->GetScreenHeight();
    const float W = static_cast<float>(Wi), H = static_cast<float>(Hi);
    const float vh = static_cast<float>(metrics->GetViewHeight());
    // A bundle without the presentation record has bars of width 0.
    Ref<PresentationTunables> presentation = Services::GetTunables()->GetPresentationTunables();
    const float b = EdgeBarWidth(presentation != nullptr ? presentation->m_iEdgeBarWidth : 0, Wi);
    for (int32_t i = 0; i < 4; ++i)
    {
        Ref<SceneNode> bar = (*m_hEdgeBars)[i];
        Z::Vector3 position, scale;
        EdgeBarPose(i, W, vh, b, &position, &scale);
        bar->m_hTransform->set_localPosition(position);
        bar->m_hTransform->set_localScale(scale);
        // The stored scale and position are read back from the transform, so they match what the
        // engine holds.
        bar->m_localScale = bar->m_hTransform->get_localScale();
        bar->m_localPosition = bar->m_hTransform->get_localPosition();
    }
    const float hb = static_cast<float>(LetterboxBarHeight(Hi, metrics->GetViewHeight()));
    for (int32_t j = 0; j < 2; ++j)
    {
        Ref<SceneNode> bar = (*m_hLetterboxBars)[j];
        // Scale and position are each kept in three places, the pose record, the node's stored
        // values and the transform, and all are updated together. The z values come from the pose
        // and survive each layout. SetLetterboxAmount later works from the stored values.
        Ref<TransformState> pose = bar->m_hTransformState;
        pose->m_scale = Z::Vector3(W, hb, pose->m_scale.z);
        bar->m_localScale = pose->m_scale;
        bar->m_hTransform->set_localScale(pose->m_scale);
        // Centres each bar half its height inside the screen's edge. With H 1200 and hb 60, bar 0
        // sits at -570 and covers -600 to -540, and bar 1 mirrors it at the top.
        const float y = j == 0 ? hb * 0.5f - H * 0.5f : H * 0.5f - hb * 0.5f;
        pose->m_position = Z::Vector3(pose->m_position.x, y, pose->m_position.z);
        bar->m_localPosition = pose->m_position;
        bar->m_hTransform->set_localPosition(pose->m_position);
    }
}

void GameFlowController::CreateOverlayTexture()
{
    // The old texture's memory is released before another of the new size is made, so repeated
    // changes of size do not pile up render targets.
    if (m_hOverlayTexture != nullptr)
        m_hOverlayTexture->Release();
    Ref<ScreenMetrics> metrics = Services::GetScreenMetrics();
    const int32_t w = metrics->GetViewWidth(), h = metrics->GetViewHeight();
    metrics->SetUiScale(1.0f);
    m_hOverlayTexture = rt::New<Z::RenderTexture>(w, h, 24, 0);
    // Sets the UI scale that the banners' offset is multiplied by: a view 720 high gives 0.667.
    // LayoutScreen makes the texture first, so its own banner placing reads the new scale.
    metrics->SetUiScale(static_cast<float>(h) / 1080.0f);
    m_hOverlayTexture->set_name(Str(kOverlayTextureName));
}

void GameFlowController::BindOverlayTexture()
{
    m_hOverlayMaterial->set_mainTexture(m_hOverlayTexture);
}

void GameFlowController::LayoutScreen()
{
    CreateOverlayTexture();
    GameViewPresenter::Layout(this);
    Ref<ScreenMetrics> metrics = Services::GetScreenMetrics();
    m_iLayoutChangeCount = metrics->GetChangeCount();
    const float H = static_cast<float>(metrics->GetScreenHeight());
    m_hOverlayCamera->set_orthographicSize(H * 0.5f);
    m_hOverlayQuad->m_localScale = Z::Vector3(static_cast<float>(metrics->GetViewWidth()), static_cast<float>(metrics->GetViewHeight()), 1.0f);
    m_hOverlayQuad->m_hTransform->set_localScale(m_hOverlayQuad->m_localScale);
    m_hHudCamera->set_orthographicSize(H * 0.5f);
    m_hLetterboxCamera->set_orthographicSize(H * 0.5f);
    LayoutBars();
    // Needs the stored poses LayoutBars has just written. With a level running the bars stand in
    // place; otherwise they are moved fully out of the view.
    SetLetterboxAmount(IsLevelRunnerActive() ? 0.0f : 1.0f);
    if (Services::m_hInput != nullptr)
        Services::m_hInput->RefreshLayout();
    Services::GetLocalization()->RaiseLayoutChanged();
    if (m_hFrontEnd != nullptr)
        m_hFrontEnd->RefreshLayout();
    m_hScoreSystem->UpdateLayout();
    // The banners keep their distance from the screen's edges.
    const float bannerOffset = Services::GetTunables()->GetBannerTunables()->m_fBannerOffset * metrics->GetUiScale();
    // The offset is measured inward from each edge: with H 1080 and an offset of 100 the lower
    // banner goes to -440 and the upper to 440.
    PlaceBanner(m_hUnlockBanner, m_hUnlockBannerParts, bannerOffset - H * 0.5f);
    PlaceBanner(m_hMessageBanner, m_hMessageBannerParts, H * 0.5f - bannerOffset);
    if (m_hRunner == nullptr)
        return;
    // Every loaded section's runner, not only the one playing: the others
    // come on screen later with this layout.
    if (!IsLevelLoaded())
        m_hRunner->RefreshLayout();
    else
        for (int32_t i = 0; i < m_hSections->get_Count(); ++i)
            if (Ref<LevelRunner> runner = m_hLoadedScenes->get_Item(m_hSections->get_Item(i)->m_iSceneIndex)->m_hRunner; runner != nullptr)
                runner->RefreshLayout();
    BindOverlayTexture();
}

// ---------------------------------------------------------------- set-up

void GameFlowController::Initialise()
{
    Ref<ScreenMetrics> metrics = Services::GetScreenMetrics();
    // The set-up lays the screen out as the metrics measure it now.
    m_iLayoutChangeCount = metrics->GetChangeCount();
    const float H = static_cast<float>(metrics->GetScreenHeight());
    const float vw = static_cast<float>(metrics->GetViewWidth()), vh = static_cast<float>(metrics->GetViewHeight());
    Ref<SceneUtil> util = Util();
    Ref<GameTunables> tunables = Services::GetTunables();

    // 1-3: the overlay camera, its root and the full-view quad.
    Ref<Z::GameObject> overlayObject = rt::New<Z::GameObject>(Str(kOverlayCameraName));
    // A project without the overlay layer gives its camera nothing to draw.
    const int32_t overlayLayer = Z::LayerMask::NameToLayer(Str(kOverlayLayer));
    // The layer's number is tested before the shift, because shifting by the -1 of an unknown
    // layer would be undefined.
    m_hOverlayCamera = SetUpOverlayCamera(overlayObject->AddComponent<Z::Camera>(), 2.0f, overlayLayer >= 0 ? 1 << overlayLayer : 0, H);
    m_hOverlayCamera->set_backgroundColor(Z::Color(17.0f / 255.0f, 0.0f, 38.0f / 255.0f, 1.0f));
    overlayObject->get_transform()->SetSiblingIndex(0);
    m_hOverlayRoot = util->CreateNode(Str(kOverlayRootName), overlayObject);
    // The stored position set here is the rest pose that SetState returns the root to when states
    // 3 and 4 begin, so it has to be set along with the transform.
    m_hOverlayRoot->m_hTransformState->m_position = m_hOverlayRoot->m_localPosition = Z::Vector3(0.0f, 0.0f, 600.0f);
    m_hOverlayRoot->m_hTransform->set_localPosition(m_hOverlayRoot->m_localPosition);
    m_hOverlayQuad = util->InstantiateNamedPrefab(Str(kOverlayQuadPrefab));
    m_hOverlayQuad->m_hGameObject->set_name(Str(kOverlayQuadName));
    m_hOverlayQuad->m_hTransform->SetParent(m_hOverlayRoot->m_hTransform, false);
    m_hOverlayQuad->m_hTransformState->m_position = m_hOverlayQuad->m_localPosition = Z::Vector3(0.0f, 0.0f, 0.0f);
    m_hOverlayQuad->m_hTransform->set_localPosition(m_hOverlayQuad->m_localPosition);
    m_hOverlayQuad->m_localScale = Z::Vector3(vw, vh, 1.0f);
    m_hOverlayQuad->m_hTransform->set_localScale(m_hOverlayQuad->m_localScale);
    Ref<Z::Renderer> quadRenderer = m_hOverlayQuad->m_hRenderer;
    // The quad gets its own copy of the material. The flow writes to it for each transition, and
    // without the copy those writes would land in the prefab's shared material.
    m_hOverlayMaterial = Z::Object::Instantiate<Z::Material>(quadRenderer->get_sharedMaterial().Get());
    m_hOverlayMaterial->SetFloat(Str(kFadeProperty), 0.0f);
    quadRenderer->set_sharedMaterial(m_hOverlayMaterial);
    // With a front end the quad starts hidden and waits for SetState. This is why AttachFrontEnd
    // stores the front end before it calls Initialise.
    quadRenderer->set_enabled(m_hFrontEnd == nullptr);
    m_hOverlayMaterial->EnableKeyword(Str(kOverlayKeyword));
    // A quad made as a primitive brings its collider, which would stand
    // before every ray cast into the view.
    if (Ref<Z::Collider> collider = m_hOverlayQuad->m_hGameObject->GetComponent<Z::Collider>(); collider != nullptr)
        Z::Object::Destroy(collider.Get());
    // The gate sits on the overlay camera's object because its pre-cull and post-render calls
    // concern that camera. It is given the copied material, so it tests the same values the flow
    // writes.
    Ref<OverlayQuadGate> gate = overlayObject->AddComponent<OverlayQuadGate>();
    gate->m_hQuad = quadRenderer;
    gate->m_hMaterial = m_hOverlayMaterial;

    // 4: six ramps, bands 1 to 6 of the ramp texture cut into eight.
    m_hRampCurves = rt::NewArray<Ref<CurveRGBA>>(kRampCount);
    Ref<Z::Texture2D> rampTexture = tunables->GetRampSetTunables()->m_hRampTexture;
    // A texture 256 wide gives bands of 32. Ramp 0 starts at 32 and ramp 5 at 192, so the first
    // band and the last one are not used.
    const int32_t band = rampTexture->get_width() / 8;
    for (int32_t i = 0; i < kRampCount; ++i)
        (*m_hRampCurves)[i] = Services::GetObjectFactory()->GetRampCurve(rampTexture, (i + 1) * band, band);

    // 5-6: the HUD camera and its four edge bars growing inward from the
    // screen's sides.
    Ref<Z::GameObject> hudObject = rt::New<Z::GameObject>(Str(kHudCameraName));
    m_hHudCamera = SetUpOverlayCamera(hudObject->AddComponent<Z::Camera>(), 3.0f, kHudCullingMask, H);
    hudObject->get_transform()->SetSiblingIndex(1);
    m_hEdgeBars = rt::NewArray<Ref<SceneNode>>(4);
    Ref<Z::GameObject> barPrefab = util->LoadPrefab(Str(kEdgeBarPrefab));
    const int32_t hudLayer = Z::LayerMask::NameToLayer(Str(kHudLayer));
    // Same bar order as EdgeBarPose. The rotation turns each bar's own x axis into the view: right
    // from the left edge, left from the right edge, up from the bottom, down from the top.
    const float rotations[4] = {0.0f, 180.0f, 90.0f, -90.0f};
    m_hEdgeBarMaterial = nullptr;
    for (int32_t i = 0; i < 4; ++i)
    {
        Ref<SceneNode> bar = util->InstantiatePrefabAtRoot(barPrefab);
        (*m_hEdgeBars)[i] = bar;
        bar->m_hGameObject->set_name(Str(kEdgeBarName));
        bar->m_hGameObject->set_layer(hudLayer);
        bar->m_hTransform->SetParent(hudObject->get_transform(), false);
        // The mesh is made unique before its vertices move. On a shared mesh the half-unit shift
        // would add up over the four bars. The shift puts a mesh one unit wide on one side of the
        // node's origin, so scaling x thickens the bar inward from its edge.
        Ref<Z::Mesh> mesh = util->MakeNodeMeshUnique(bar);
        util->OffsetMeshVertices(mesh, Z::Vector3(0.5f, 0.0f, 0.0f));
        Ref<rt::Array<Z::Vector2>> uv = mesh->get_uv();
        // Caps at most the first four coordinates at 0.99 and leaves smaller ones as they are. The
        // loop edits the array that get_uv returned, so it has to be set back on the mesh
        // afterwards.
        for (int32_t k = 0; k < 4 && k < uv->get_Length(); ++k)
            (*uv)[k] = Z::Vector2(std::min((*uv)[k].x, 0.99f), std::min((*uv)[k].y, 0.99f));
        mesh->set_uv(uv);
        if (i != 0)
            bar->m_hTransform->set_localRotation(Z::Quaternion::Euler(0.0f, 0.0f, rotations[i]));
        // The first bar makes the material and the other three share it, so one write, such as the
        // fade in ResetRun, reaches all four. The field is nulled before the loop so that a second
        // set-up makes a fresh one.
        if (m_hEdgeBarMaterial == nullptr)
        {
            m_hEdgeBarMaterial = util->MakeNodeMaterialUnique(bar);
            m_hEdgeBarMaterial->set_color(Z::Color(0.0f, 0.0f, 0.0f, 1.0f));
        }
        else
            bar->m_hRenderer->set_sharedMaterial(m_hEdgeBarMaterial);
    }

    // 7-8: the letterbox camera (one left by an earlier session is used
    // again) and its two bars.
    Ref<Z::GameObject> letterboxObject = Z::GameObject::Find(Str(kLetterboxCameraName).Get());
    if (letterboxObject == nullptr)
    {
        letterboxObject = rt::New<Z::GameObject>(Str(kLetterboxCameraName));
        letterboxObject->AddComponent<Z::Camera>();
    }
    letterboxObject->set_layer(kLetterboxLayer);
    m_hLetterboxCamera = SetUpOverlayCamera(letterboxObject->GetComponent<Z::Camera>(), 9.0f, 1 << kLetterboxLayer, H);
    letterboxObject->get_transform()->SetSiblingIndex(1);
    m_hLetterboxBars = rt::NewArray<Ref<SceneNode>>(2);
    Ref<Z::GameObject> letterboxPrefab = util->LoadPrefab(Str(kLetterboxBarPrefab));
    for (int32_t j = 0; j < 2; ++j)
    {
        Ref<SceneNode> bar = util->InstantiatePrefabAtRoot(letterboxPrefab);
        (*m_hLetterboxBars)[j] = bar;
        bar->m_hTransform->SetParent(letterboxObject->get_transform(), false);
        bar->m_hGameObject->set_name(Str(kLetterboxBarName));
        bar->m_hGameObject->set_layer(kLetterboxLayer);
        bar->m_hTransformState->m_scale = Z::Vector3(1.0f, 1.0f, 1.0f);
        bar->m_hTransformState->m_position = Z::Vector3(0.0f, 0.0f, 5.0f);
        m_hLetterboxMaterial = bar->m_hRenderer->get_sharedMaterial();
    }
    // The edge bars' poses are the set-up's as much as the re-layout's.
    LayoutBars();
    // Relies on the poses LayoutBars has stored just before. AttachFrontEnd moves the bars out
    // again straight after the set-up.
    SetLetterboxAmount(0.0f);

    // 10-11: the lower and upper banners, each its offset from its edge.
    const float bannerOffset = tunables->GetBannerTunables()->m_fBannerOffset * metrics->GetUiScale();
    Banner lower, upper;
    CreateBanner(kUnlockBannerPrefab, kUnlockBannerName, bannerOffset - H * 0.5f, &lower);
    m_hUnlockBanner = lower.root, m_hUnlockBannerParts = lower.parts, m_hUnlockBannerMaterials = lower.materials;
    m_hUnlockBannerText = lower.text, m_hUnlockBannerRamps = lower.ramps;
    CreateBanner(kMessageBannerPrefab, kMessageBannerName, H * 0.5f - bannerOffset, &upper);
    m_hMessageBanner = upper.root, m_hMessageBannerParts = upper.parts, m_hMessageBannerMaterials = upper.materials;
    m_hMessageBannerText = upper.text, m_hMessageBannerRamps = upper.ramps;
    // 12: the spot node on the HUD, hidden and clear until a crash's intro
    // shows it over the player.  Content without the prefab has no spot.
    if (Ref<Z::GameObject> spot = util->LoadPrefab(Str(kSpotPrefab)); spot != nullptr)
    {
        m_hSpotNode = util->InstantiatePrefab(spot, hudObject, Z::Vector3(0.0f, 0.0f, 0.0f), Z::Vector3(1.0f, 1.0f, 1.0f), Z::Vector3(0.0f, 0.0f, 0.0f));
        m_hSpotNode->m_hTransformState->m_position = m_hSpotNode->m_localPosition = Z::Vector3(0.0f, 0.0f, 6.0f);
        m_hSpotNode->m_hTransform->set_localPosition(m_hSpotNode->m_localPosition);
        m_hSpotNode->m_hRenderer->set_enabled(false);
        m_hSpotNode->m_hRenderer->get_material()->SetColor(Str(kSpotColourProperty), Z::Color(0.0f, 0.0f, 0.0f, 0.0f));
    }
    // 13: the intro modes' overlay effect sets, and the curves and lengths
    // the ticks read.
    CreateOverlayFx();
    LoadTickTunables(tunables);

    // 14-15: the services and the sound ids.
    m_hScoreSystem = rt::New<ScoreSystem>();
    // Takes the HUD object and the edge bars' shared material, so it has to come after the HUD
    // camera and bars are built.
    m_hScoreSystem->Init(hudObject, m_hEdgeBarMaterial, m_hScoreHudSetup);
    m_hActionJudge = rt::New<ActionJudge>();
    m_hEffects2D = rt::New<Effect2DSystem>();
    Ref<GameAudioManager> audio = Services::GetAudio();
    // The ids keep the order of kSoundNames, and other methods address them by number: 0 and 1 are
    // the enter and leave sounds in SetState, 7 and 11 are stopped by CancelButtonPrompt.
    // Reordering the names would change which sound plays.
    for (int32_t i = 0; i < kSoundCount; ++i)
        m_iSounds[i] = audio->GetSoundId(Str(kSoundNames[i]));

    // 16: the input service's backend and handlers, once.
    Services::GetInput()->Setup(false);

    // 17: the screen effects' first use, then the slots freed again.
    StartScreenEffectAt(5, nullptr);
    StartScreenEffectAtPosition(5, nullptr, -100.0f, -100.0f);
    StartNamedScreenEffect(Str(kWarmUpScreenEffect));
    ClearScreenEffects();
    // 18: the 2D effects' roots and pool, shown.
    m_hEffects2D->Init(false, false);

    // 19: the overlay's texture.
    CreateOverlayTexture();
    BindOverlayTexture();
    GameViewPresenter::SetUp(this);
    // 20: the characters' after-images, the level actors' pool, the
    // strike's chain, muzzle and impact copies and the screen markers'
    // pool, made once up front so no effect allocates in play.
    CharacterFx::CreatePools();
    LevelActorPool::SetUp();
    // A strike part whose prefab is null gets no pool; the other parts are still set up.
    for (const char* name : {kStrikePrefab, kStrikeMuzzlePrefab, kStrikeImpactPrefab})
        if (Ref<Z::GameObject> prefab = StrikePrefab(name); prefab != nullptr)
            PrefabPool::EnsurePool(Str(name), prefab, kStrikePoolSize);
    CreateMarkerPool();
}

// Order matters: the preset library is provided before Initialise, which starts screen effects,
// and the front end is stored before it because the quad's first visibility depends on it. A
// library that is already there is kept. The letterbox amount is set last, replacing the 0 from
// the set-up.
void GameFlowController::AttachFrontEnd(Ref<FrontEndController> frontEnd)
{
    // The game's own presets serve until a level brings its library.
    if (GetWaveLibrary() == nullptr)
        if (Ref<GameTunables> tunables = Services::GetTunables(); tunables != nullptr)
            SetWaveLibrary(tunables->GetScreenWaveLibrary());
    m_hFrontEnd = frontEnd;
    Initialise();
    SetLetterboxAmount(1.0f);
}

// --------------------------------------------------------------- queries

bool GameFlowController::IsLevelRunnerActive()
{
    return m_hRunner != nullptr && m_hRunner->get_enabled();
}

// One unfinished scene unload is enough to answer true. Null entries and finished ones are passed
// over, and the unloading of assets is checked last.
bool GameFlowController::IsLoading()
{
    for (int32_t i = 0; i < m_hSceneUnloadOps->get_Count(); ++i)
        if (Ref<Z::AsyncOperation> op = m_hSceneUnloadOps->get_Item(i); op != nullptr && !op->get_isDone())
            return true;
    return m_hUnloadAssetsOp != nullptr && !m_hUnloadAssetsOp->get_isDone();
}

bool GameFlowController::IsCrashFree()
{
    return m_hScoreSystem->GetFailsTotal() == 0;
}

bool GameFlowController::IsStruggling()
{
    return m_hScoreSystem->IsStruggling();
}

bool GameFlowController::IsFrontEndOverlayOpen()
{
    return m_hFrontEnd != nullptr && m_hFrontEnd->IsModalOverlayOpen();
}

bool GameFlowController::IsCarryOverRun() { return m_hFrontEnd != nullptr && m_hFrontEnd->IsCampaignActive(); }

int32_t GameFlowController::GetCurrentSongIndex() { return m_hFrontEnd != nullptr ? m_hFrontEnd->GetCurrentSongIndex() : -1; }

Ref<Level2DController> GameFlowController::Get2DController()
{
    return m_hRunner != nullptr ? rt::Cast<Level2DController>(m_hRunner->GetLevelComponent()) : nullptr;
}

bool GameFlowController::IsStoryLevel() { return m_hFrontEnd != nullptr && m_hFrontEnd->IsStoryLevelSelected(); }

// Items count from 1 and levels from 0: item 1 gives level 0, and item 0 gives -1.
int32_t GameFlowController::GetSelectedLevelIndex() { return m_hFrontEnd->m_iSelectedItem - 1; }

// Copies into a new record on each call, so a record already handed out does not follow later
// scoring. The fail count travels in m_iSeconds and the collected mask in m_iFlags.
Ref<RunResult> GameFlowController::GetResults()
{
    Ref<ScoreResult> score = m_hScoreSystem->GetResult();
    Ref<RunResult> result = rt::New<RunResult>();
    result->m_iScore = score->m_score;
    result->m_iSeconds = score->m_fails;
    result->m_iFlags = score->m_collectedMask;
    return result;
}

// Modes 2 and 3 read their curve at the elapsed fraction of the intro: 0.5 seconds of 2 reads it
// at 0.25. Other modes answer 1.
float GameFlowController::GetIntroCurveValue()
{
    if (m_iIntroMode != 2 && m_iIntroMode != 3)
        return 1.0f;
    return TickCurve(m_iIntroMode == 3 ? FlowTickTunables::kOutro3 : FlowTickTunables::kOutro2, m_fIntroTime / m_fIntroDuration, 1.0f);
}

bool GameFlowController::UsesFrontEndSelection()
{
    return m_hFrontEnd != nullptr && (m_hFrontEnd->IsStoryLevelSelected() || m_hFrontEnd->HasSongSelection());
}

void GameFlowController::ShowSlowLoadNotice()
{
    if (m_hFrontEnd != nullptr)
        m_hFrontEnd->ShowSlowLoadNotice();
}

void GameFlowController::HideSlowLoadNotice(bool fade)
{
    if (m_hFrontEnd != nullptr)
        m_hFrontEnd->HideSlowLoadNotice(fade);
}

// Without a front end there is no notice to wait for, so the answer is true and a caller waiting
// on it is not held up.
bool GameFlowController::IsSlowLoadNoticeGone()
{
    return m_hFrontEnd == nullptr || m_hFrontEnd->IsNoticeGone();
}

bool GameFlowController::IsFrontEndItem26Selected()
{
    return m_hFrontEnd != nullptr && m_hFrontEnd->IsItem26Selected();
}

void GameFlowController::RefreshFrontEndItems()
{
    if (m_hFrontEnd != nullptr)
        m_hFrontEnd->RefreshItemsFromSave();
}

// The bars slide away from the view by their own height: 0 shows them,
// 1 hides them.
void GameFlowController::SetLetterboxAmount(float amount)
{
    const float t = Z::Mathf::Clamp01(amount);
    for (int32_t i = 0; i < 2; ++i)
    {
        Ref<SceneNode> bar = (*m_hLetterboxBars)[i];
        // The move starts from the stored pose, not from where the bar is now, so repeated calls
        // do not add up. A bar 60 high resting at -570 goes to -600 at 0.5 and -630 at 1, where
        // its upper edge just touches the bottom of a screen 1200 high.
        const float travel = bar->m_localScale.y;
        const float y = i == 0 ? bar->m_localPosition.y - t * travel : bar->m_localPosition.y + t * travel;
        bar->m_hTransform->set_localPosition(Z::Vector3(bar->m_localPosition.x, y, bar->m_localPosition.z));
    }
}

void GameFlowController::ScheduleCrash(bool final, float delay)
{
    // The first crash wins. A later call changes neither its delay nor its final flag until the
    // pending flag is cleared, as ResetRun does.
    if (m_bCrashPending)
        return;
    m_fCrashDelay = delay, m_bCrashPending = true, m_bCrashFinal = final;
}

void GameFlowController::SetEdgeBarsVisible(bool visible)
{
    for (int32_t i = 0; i < 4; ++i)
        if (Ref<SceneNode> bar = (*m_hEdgeBars)[i]; bar != nullptr && bar->m_hRenderer != nullptr)
            bar->m_hRenderer->set_enabled(visible);
}

// An id already waiting is not added again, so the queue holds each id at most once and keeps the
// order of first arrival.
void GameFlowController::QueueUnlock(int32_t id)
{
    for (int32_t i = 0; i < m_hUnlockQueue->get_Count(); ++i)
        if (m_hUnlockQueue->get_Item(i) == id)
            return;
    m_hUnlockQueue->Add(id);
}

float ScreenEffectHandle::GetDuration()
{
    return IsValid() ? (*m_hTable)[m_iSlot]->GetDuration() : -1.0f;
}

namespace
{
// What a screen effect follows: the object's transform (a game object's or
// a component's), none for anything else or a destroyed object.
Ref<Z::Transform> FollowTransform(Ref<Z::Object> object)
{
    if (Ref<Z::GameObject> go = rt::Cast<Z::GameObject>(object); go != nullptr)
        return go->get_transform();
    if (Ref<Z::Component> component = rt::Cast<Z::Component>(object); component != nullptr)
        return component->get_transform();
    return nullptr;
}
}  // namespace

// The effect slots are the session's wave slots, field for field in order:
// start time in priority, the handle's value in delay, curves A to D in
// curveAZ, curveBX, curveAW and curveBY with the weights in scaleBX and
// scaleAW, the follow object's transform in target, position in
// screenPosition, the id in tag, the anchor in targetSlot, centred in
// unscaledTime, pinned in follow and the user data in userData.
ScreenEffectHandle GameFlowController::StartScreenEffect(Ref<ScreenWavePreset> def, const Z::Vector2* position, Ref<Z::Object> follow,
                                                         Ref<System::Object> userData)
{
    // Slots are reused. Reset has to come before the assignments below, or fields this effect does
    // not set would keep the last wave's values.
    const int32_t index = ChooseScreenEffectSlot();
    Ref<ScreenWaveSlot> slot = (*m_hWaveSlots)[index];
    slot->Reset();
    // A slot whose start time is 0 or less counts as free, so a start while
    // the real-time clock still reads 0 takes the smallest positive time:
    // the wave runs and stays the oldest.
    slot->priority = std::max(Z::Time::get_realtimeSinceStartup(), Z::Mathf::Epsilon);
    slot->curveAZ = def->m_hCurveA, slot->curveBX = def->m_hCurveB, slot->curveAW = def->m_hCurveC, slot->curveBY = def->m_hCurveD;
    slot->unscaledTime = def->m_bCentred || def->m_iKind == 6 || def->m_iKind == 15;
    slot->follow = def->m_bPinned;
    if (position != nullptr)
        slot->screenPosition = *position, slot->targetSlot = -1;
    // Comes after the position, so both can be given. The anchor is dropped even when
    // FollowTransform finds no transform, in which case the target is null.
    if (follow != nullptr)
        slot->target = FollowTransform(follow), slot->targetSlot = -1;
    // Has to come after the two checks above, because these kinds ignore a caller's position and
    // follow object and put the wave at the origin. Kind 15 is also among the centred ones.
    if (def->m_iKind >= 15 && def->m_iKind <= 17)
        slot->follow = false, slot->screenPosition = Z::Vector2(0.0f, 0.0f), slot->target = nullptr;
    slot->userData = userData;
    // A new serial for each start. The handle keeps the same number, so a handle to an earlier
    // wave in this slot can be told from this one after the slot is reused.
    slot->tag = ++s_iScreenEffectSerial;
    ScreenEffectHandle handle;
    handle.m_iSlot = index, handle.m_iId = slot->tag, handle.m_hTable = m_hWaveSlots;
    return handle;
}

Ref<ScreenWavePreset> GameFlowController::CatalogEntry(int32_t index)
{
    return FindScreenCue(index);
}

Ref<ScreenWavePreset> GameFlowController::CatalogEntry(Ref<System::String> name)
{
    return FindScreenCue(name);
}

// This and the five starters below differ only in how the preset is found and in what they pass
// on. An unknown index or name gives an empty handle and starts nothing, so callers need not check
// the content first.
ScreenEffectHandle GameFlowController::StartScreenEffectAt(int32_t index, Ref<System::Object> userData)
{
    Ref<ScreenWavePreset> def = CatalogEntry(index);
    return def != nullptr ? StartScreenEffect(def, nullptr, nullptr, userData) : ScreenEffectHandle();
}

ScreenEffectHandle GameFlowController::StartScreenEffectAtPosition(int32_t index, Ref<System::Object> userData, float x, float y)
{
    Ref<ScreenWavePreset> def = CatalogEntry(index);
    // A local is enough, because StartScreenEffect copies the point into the slot before it
    // returns.
    const Z::Vector2 position(x, y);
    return def != nullptr ? StartScreenEffect(def, &position, nullptr, userData) : ScreenEffectHandle();
}

ScreenEffectHandle GameFlowController::StartScreenEffectFollowing(int32_t index, Ref<Z::Object> follow, Ref<System::Object> userData)
{
    Ref<ScreenWavePreset> def = CatalogEntry(index);
    return def != nullptr ? StartScreenEffect(def, nullptr, follow, userData) : ScreenEffectHandle();
}

ScreenEffectHandle GameFlowController::StartNamedScreenEffect(Ref<System::String> name)
{
    Ref<ScreenWavePreset> def = CatalogEntry(name);
    return def != nullptr ? StartScreenEffect(def, nullptr, nullptr, nullptr) : ScreenEffectHandle();
}

ScreenEffectHandle GameFlowController::StartNamedScreenEffectAtPosition(Ref<System::String> name, float x, float y)
{
    Ref<ScreenWavePreset> def = CatalogEntry(name);
    const Z::Vector2 position(x, y);
    return def != nullptr ? StartScreenEffect(def, &position, nullptr, nullptr) : ScreenEffectHandle();
}

ScreenEffectHandle GameFlowController::StartNamedScreenEffectFollowing(Ref<System::String> name, Ref<Z::Object> follow)
{
    Ref<ScreenWavePreset> def = CatalogEntry(name);
    return def != nullptr ? StartScreenEffect(def, nullptr, follow, nullptr) : ScreenEffectHandle();
}

// Ends a prompt in two parts: what it drove is stopped only if a handle is held, while the fields
// and the reaction layer are cleared in any case, so it may be called with no prompt running. With
// keepIdle the idle time runs on; otherwise it goes back to its unset value.
void GameFlowController::CancelButtonPrompt(bool keepIdle)
{
    if (m_iPromptHandle != -1)
    {
        for (int32_t layer : {m_iPromptBlendA, m_iPromptBlendB})
            if (layer != -1 && m_hRunner != nullptr)
                m_hRunner->SetTimelineLayerWeight(layer, 0.0f);
        // The characters the prompt drove go back to rest, not to the
        // intensity it last reached.
        DrivePromptCharacters(m_hPrompt, 0.0f);
        Ref<SoundChannelManager> channels = Services::GetObjectFactory()->GetSoundChannels();
        channels->StopSound(m_iSounds[7], nullptr);
        channels->StopSound(m_iSounds[11], nullptr);
    }
    // Cleared only after DrivePromptCharacters, which needs the prompt to know whom to return to
    // rest.
    m_hPrompt = nullptr;
    m_iPromptPresses = 0;
    m_iPromptBlendA = m_iPromptBlendB = m_iPromptHandle = -1;
    m_bPromptCommitted = false;
    if (!keepIdle)
        m_fPromptIdleTime = kLargest;
    m_fPromptHoldTime = m_fPromptIntensity = 0.0f;
    m_vPromptPosition = Z::Vector2(0.0f, 0.0f);
    Services::GetReactions()->ClearLayer(kPromptReaction);
}

// The base call records the request in either case. The pending flag is added only while a runner
// exists and the level has not ended; ResetRun clears it.
void GameFlowController::RequestRestart(bool soft, int32_t value)
{
    GameSessionState::RequestRestart(soft, value);
    // A run that ended (a crash) restarts through the crash's own path.
    if (m_hRunner != nullptr && !m_bLevelEnded)
        m_bRunRestartPending = true;
}

void GameFlowController::ResetRun(bool effectsVisible)
{
    // A new attempt starts with none of the last one's aim, targets or ring.
    ResetPlayInput();
    SetEngineTimeScale(1.0f);
    m_bInputLocked = m_bInputLockedThisFrame = false;
    m_fFlashTime = 0.0f, m_iFlashRamp = -1;
    m_bFlashNoFov = m_bFlashActive = false;
    m_fRampFadeTime = 0.0f, m_bRampFadeActive = false;
    m_fCrashDelay = 0.0f, m_bCrashPending = m_bCrashFinal = false;
    m_bRunRestartPending = false;
    m_bStrugglePromptPending = m_bSkipDeclined = false;
    m_hActionJudge->Reset();
    // The first argument is the reverse of visible. Initialise passes false there for effects that
    // are shown.
    m_hEffects2D->Init(!effectsVisible, false);
    CancelButtonPrompt(false);
    ResetPresentation();
    ClearScreenEffects();
    m_bSlowMotion = false, m_fSlowMotionEnd = -kLargest;
    if (m_hSpotNode != nullptr)
        m_hSpotNode->m_hRenderer->set_enabled(false);
    // The last attempt's markers and attached effects must not show in
    // the next one.
    if (m_hPromptMarkers != nullptr)
        m_hPromptMarkers->Clear();
    ReleaseAttachedEffects();
    m_bOverlayBusy = false;
    // Both fades go to 0 for the new attempt. The overlay's 0 lets OverlayQuadGate skip the quad
    // again, and the second write covers all four edge bars through their shared material.
    m_hOverlayMaterial->SetFloat(Str(kFadeProperty), 0.0f);
    m_hEdgeBarMaterial->SetFloat(Str(kEdgeBarFadeProperty), 0.0f);
}

void GameFlowController::SendScoreEvent(int32_t kind, int32_t id)
{
    // As with a placed event: without a score system nobody is told.
    if (m_hScoreSystem != nullptr)
        m_hScoreSystem->OnEvent(kind, id);
}

void GameFlowController::OnLevelEvent(int32_t kind, int32_t value)
{
    if (m_hScoreSystem != nullptr)
        SendScoreEvent(kind, value);
}

void GameFlowController::RaiseScoreEventAt(int32_t kind, int32_t value, float x, float y, float z)
{
    if (m_hScoreSystem != nullptr)
        SendScoreEventAt(kind, value, x, y, z);
}

void GameFlowController::SendScoreEventAt(int32_t kind, int32_t id, float x, float y, float z)
{
    // A level played without the flow's set-up and without a HUD of its
    // own has no score system to tell.
    if (m_hScoreSystem != nullptr)
        m_hScoreSystem->OnEventAt(kind, id, x, y, z);
}

bool GameFlowController::ViewportToHud(Z::Vector3 viewport, float farPlane, float viewWidth, float viewHeight, Z::Vector2* hud)
{
    // All bounds are strict, so a point exactly on the view's edge or on the far plane counts as
    // outside. Inside points become pixels from the centre: (0.75, 0.5) in a view of 1920 by 1080
    // gives (480, 0). Outside, the result is (0, 0), which a caller can tell from the true centre
    // only by the return value.
    const bool inside = viewport.z > 0.0f && viewport.z < farPlane && viewport.x > 0.0f && viewport.x < 1.0f && viewport.y > 0.0f && viewport.y < 1.0f;
    *hud = inside ? Z::Vector2((viewport.x - 0.5f) * viewWidth, (viewport.y - 0.5f) * viewHeight) : Z::Vector2(0.0f, 0.0f);
    return inside;
}

// The offset is added along the world's axes, not the transform's own. An event whose point is off
// screen is still sent, only without a place, so no score is lost. Runner, camera and transform
// must exist here; AddScoreEventAtTransform does the same job but tests for null first.
void GameFlowController::SendScoreEventAtWorld(int32_t kind, int32_t id, Ref<Z::Transform> transform, float ox, float oy, float oz)
{
    Ref<Z::Camera> cam = m_hRunner->m_hCamera->GetCamera();
    const Z::Vector3 p = transform->get_position();
    const Z::Vector3 vp = cam->WorldToViewportPoint(Z::Vector3(p.x + ox, p.y + oy, p.z + oz));
    Ref<ScreenMetrics> metrics = Services::GetScreenMetrics();
    Z::Vector2 hud;
    if (ViewportToHud(vp, cam->get_farClipPlane(), static_cast<float>(metrics->GetViewWidth()), static_cast<float>(metrics->GetViewHeight()), &hud))
        SendScoreEventAt(kind, id, hud.x, hud.y, 0.0f);
    else
        SendScoreEvent(kind, id);
}

void GameFlowController::AddScoreEventAtTransform(int32_t kind, Ref<Z::Transform> at, int32_t value, Z::Vector3 offset)
{
    Ref<Z::Camera> cam = m_hRunner != nullptr && m_hRunner->m_hCamera != nullptr ? m_hRunner->m_hCamera->GetCamera() : nullptr;
    Ref<ScreenMetrics> metrics = Services::GetScreenMetrics();
    Z::Vector2 hud;
    // A missing runner, camera or transform and a point off screen end the same way, with the
    // event sent without a place.
    if (cam != nullptr && at != nullptr
        && ViewportToHud(cam->WorldToViewportPoint(at->get_position() + offset), cam->get_farClipPlane(), static_cast<float>(metrics->GetViewWidth()),
            static_cast<float>(metrics->GetViewHeight()), &hud))
        RaiseScoreEventAt(kind, value, hud.x, hud.y, 0.0f);
    else
        OnLevelEvent(kind, value);
}

void GameFlowController::ShowScoreText(int32_t kind, int32_t id, Ref<System::String> text)
{
    m_hScoreSystem->ShowText(kind, id, text);
}

void GameFlowController::ResetScoreCounters()
{
    m_hScoreSystem->ClearFailRow();
}

Ref<ScoreResult> GameFlowController::GetScoreResult()
{
    return m_hScoreSystem != nullptr ? m_hScoreSystem->GetResult() : nullptr;
}

float GameFlowController::GetSecondsSinceBonusText()
{
    // With no score system this and the three getters below answer kNever, as though the event had
    // not happened yet.
    return m_hScoreSystem != nullptr ? m_hScoreSystem->GetSecondsSinceBonusText() : kNever;
}

float GameFlowController::GetSecondsSinceEvent3()
{
    return m_hScoreSystem != nullptr ? m_hScoreSystem->GetSecondsSinceEvent3() : kNever;
}

float GameFlowController::GetSecondsSinceEvent10()
{
    return m_hScoreSystem != nullptr ? m_hScoreSystem->GetSecondsSinceEvent10() : kNever;
}

float GameFlowController::GetSecondsSincePickup()
{
    return m_hScoreSystem != nullptr ? m_hScoreSystem->GetSecondsSincePickup() : kNever;
}

Z::Vector3 GameFlowController::GetPlayerViewportPosition()
{
    return GetPlayerViewportOffset(Z::Vector3(0.0f, 0.0f, 0.0f));
}

// Compares with exactly 0 because the reset code writes a literal 0. Both the fade and the
// colour's alpha must be 0; with either of them at 0.001 the quad is still drawn.
bool OverlayQuadGate::ShowsNothing(Ref<Z::Material> material)
{
    return material->GetFloat(Str(GameFlowController::kFadeProperty)) == 0.0f &&
           material->GetColor(Str(GameFlowController::kOverlayColourProperty)).a == 0.0f;
}

void OverlayQuadGate::OnPreCull()
{
    // Gives back a quad still held from a camera pass that did not reach OnPostRender. Otherwise
    // it would read as disabled below and stay hidden even once the material has something to
    // show.
    Release();
    // A quad or material the scene's end destroyed is left alone.
    if (Z::Object::op_Equality(m_hQuad.Get(), nullptr) || Z::Object::op_Equality(m_hMaterial.Get(), nullptr) || !m_hQuad->get_enabled() ||
        !ShowsNothing(m_hMaterial))
        return;
    // The quad is off only between this camera's cull and its post-render. Code that runs outside
    // that span sees the enabled state SetState chose.
    m_hQuad->set_enabled(false);
    m_bHeld = true;
}

void OverlayQuadGate::OnPostRender()
{
    Release();
}

void OverlayQuadGate::Release()
{
    // The flag means that the gate itself switched the quad off. Without it, a quad that SetState
    // disabled for a story level would be switched on again after each frame.
    if (!m_bHeld)
        return;
    m_bHeld = false;
    if (!Z::Object::op_Equality(m_hQuad.Get(), nullptr))
        m_hQuad->set_enabled(true);
}
}  // namespace Game

ZERUZ_REGISTER(Game::OverlayQuadGate)
ZERUZ_REGISTER(Game::TransitionProfile)
ZERUZ_REGISTER(Game::TransitionDef)

void Game::GameFlowController::rt_Describe(rt::ClassBuilder<GameFlowController>& b)
{
    // The name strings stand apart from the member pointers, and the compiler checks only the
    // pointers. Renaming a member therefore does not rename what the runtime knows it by.
    b.Ctor<&GameFlowController::Ctor>()
        .Field("m_iSectionIndex", &GameFlowController::m_iSectionIndex)
        .Field("m_fMusicTime", &GameFlowController::m_fMusicTime)
        .Field("m_fSectionTime", &GameFlowController::m_fSectionTime)
        .Field("m_hMusicPlayer", &GameFlowController::m_hMusicPlayer)
        .Field("m_bRestartMusic", &GameFlowController::m_bRestartMusic)
        .Field("m_bSongEndLeft", &GameFlowController::m_bSongEndLeft, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hLevelResult", &GameFlowController::m_hLevelResult, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hSections", &GameFlowController::m_hSections)
        .Field("m_hLoadedScenes", &GameFlowController::m_hLoadedScenes)
        .Field("m_fLoadProgress", &GameFlowController::m_fLoadProgress)
        .Field("m_bSlowLoadNotice", &GameFlowController::m_bSlowLoadNotice)
        .Field("m_iWarmupStep", &GameFlowController::m_iWarmupStep)
        .Field("m_fEndOffset", &GameFlowController::m_fEndOffset)
        .Field("m_hUnloadAssetsOp", &GameFlowController::m_hUnloadAssetsOp)
        .Field("m_hSceneUnloadOps", &GameFlowController::m_hSceneUnloadOps)
        .Field("m_iUnloadFrames", &GameFlowController::m_iUnloadFrames)
        .Field("m_fMusicFadeIn", &GameFlowController::m_fMusicFadeIn)
        .Field("m_fMusicFadeOut", &GameFlowController::m_fMusicFadeOut)
        .Field("m_fLoadStartTime", &GameFlowController::m_fLoadStartTime)
        .Field("m_iRunnerWaitFrames", &GameFlowController::m_iRunnerWaitFrames)
        .Field("m_bLoadFailed", &GameFlowController::m_bLoadFailed)
        .Field("m_bLevelEnded", &GameFlowController::m_bLevelEnded)
        .Field("m_iIntroMode", &GameFlowController::m_iIntroMode)
        .Field("m_hFrontEnd", &GameFlowController::m_hFrontEnd)
        .Field("m_hScoreSystem", &GameFlowController::m_hScoreSystem)
        .Field("m_fStateTime", &GameFlowController::m_fStateTime)
        .Field("m_bStateEntered", &GameFlowController::m_bStateEntered)
        .Field("m_iState", &GameFlowController::m_iState)
        .Field("m_bSlowMotion", &GameFlowController::m_bSlowMotion)
        .Field("m_fSlowMotionEnd", &GameFlowController::m_fSlowMotionEnd)
        .Field("m_bCrashPending", &GameFlowController::m_bCrashPending)
        .Field("m_bRunRestartPending", &GameFlowController::m_bRunRestartPending)
        .Field("m_fIntroTime", &GameFlowController::m_fIntroTime)
        .Field("m_fIntroDuration", &GameFlowController::m_fIntroDuration)
        .Field("m_hEffects2D", &GameFlowController::m_hEffects2D, rt::kFieldNotSerialized);
}

ZERUZ_REGISTER(Game::GameFlowController)

// ---------------------------------------------------------------- game view

namespace Game
{
namespace
{
// The flow whose game view is shown: one a session.
Ref<GameViewPresenter>& ActivePresenter()
{
    // Outlives the scene's objects, so it may hold a destroyed presenter. Readers compare it with
    // null through op_Equality, which also catches that case. A later SetUp replaces it.
    static Ref<GameViewPresenter> s_active;
    return s_active;
}

// A camera of the game view's that draws no objects of its own.
Ref<Z::Camera> NewViewCamera(const char* name, float depth, int32_t clearFlags)
{
    Ref<Z::GameObject> object = rt::New<Z::GameObject>(rt::NewString(name));
    Ref<Z::Camera> camera = object->AddComponent<Z::Camera>();
    camera->set_eventMask(0);
    camera->set_depth(depth);
    camera->set_allowHDR(false);
    camera->set_allowMSAA(false);
    camera->set_useOcclusionCulling(false);
    camera->set_cullingMask(0);
    camera->set_clearFlags(clearFlags);
    return camera;
}
}  // namespace

void GameViewPresenter::SetUp(Ref<GameFlowController> flow)
{
    Ref<Z::Shader> shader = Z::Shader::Find(rt::NewString(kShaderName));
    // Without the shader nothing further is made. GetTarget returns null for a flow that has no
    // presenter, and IsDrawn is then false for it.
    if (Z::Object::op_Equality(shader.Get(), nullptr))
        return;
    flow->m_hGameViewMaterial = rt::New<Z::Material>(shader);
    // After its (empty) frame the presenting camera shows the target.
    Ref<Z::Camera> camera = NewViewCamera(kCameraName, kCameraDepth, GameFlowController::kClearNothing);
    Ref<GameViewPresenter> presenter = camera->get_gameObject()->AddComponent<GameViewPresenter>();
    presenter->m_hFlow = flow;
    presenter->m_hMaterial = flow->m_hGameViewMaterial;
    Ref<Z::Camera> clear = NewViewCamera(kClearCameraName, kClearCameraDepth, GameCamera::kClearSolidColor);
    clear->set_backgroundColor(Z::Color(0.0f, 0.0f, 0.0f, 1.0f));
    // Starts off; LateUpdate switches it on for the frames that need it.
    clear->set_enabled(false);
    presenter->m_hClearCamera = clear;
    ActivePresenter() = presenter;
    // Only works once the active presenter is stored, because Layout looks it up and returns if it
    // belongs to another flow.
    Layout(flow);
}

void GameViewPresenter::Layout(Ref<GameFlowController> flow)
{
    Ref<GameViewPresenter> active = ActivePresenter();
    if (Z::Object::op_Equality(active.Get(), nullptr) || active->m_hFlow.Get() != flow.Get())
        return;
    Ref<ScreenMetrics> metrics = Services::GetScreenMetrics();
    const float W = static_cast<float>(metrics->GetScreenWidth()), H = static_cast<float>(metrics->GetScreenHeight());
    const float vw = static_cast<float>(metrics->GetViewWidth()), vh = static_cast<float>(metrics->GetViewHeight());
    // Guards the divisions below against a screen reported with no size. The last rectangle then
    // stays.
    if (!(W > 0.0f && H > 0.0f))
        return;
    // Centres the view as fractions of the screen. A 1920 by 1080 view on a 1920 by 1200 screen
    // gives x 0, y 0.05, width 1 and height 0.9, and the flag below becomes true because 1080 is
    // less than 1200.
    active->GetComponent<Z::Camera>()->set_rect(Z::Rect((W - vw) * 0.5f / W, (H - vh) * 0.5f / H, vw / W, vh / H));
    active->m_bLetterboxed = vw < W || vh < H;
}

// Answers only for the flow the active presenter serves, compared by identity. A null session,
// another session or a destroyed presenter gives null.
Ref<Z::RenderTexture> GameViewPresenter::GetTarget(Ref<GameSessionState> session)
{
    Ref<GameViewPresenter> active = ActivePresenter();
    if (session == nullptr || Z::Object::op_Equality(active.Get(), nullptr) || active->m_hFlow.Get() != session.Get())
        return nullptr;
    return active->m_hFlow->GetOverlayTexture();
}

// True only if the level's camera is active and draws into the very texture that is presented. The
// target is tested first, which also covers a null flow before it is dereferenced.
bool GameViewPresenter::IsDrawn(Ref<GameFlowController> flow)
{
    Ref<Z::RenderTexture> target = GetTarget(flow);
    if (target == nullptr || flow->m_hRunner == nullptr || flow->m_hRunner->GetGameCamera() == nullptr)
        return false;
    Ref<Z::Camera> camera = flow->m_hRunner->GetGameCamera()->GetCamera();
    return !Z::Object::op_Equality(camera.Get(), nullptr) && camera->get_isActiveAndEnabled() && camera->get_targetTexture().Get() == target.Get();
}

void GameViewPresenter::LateUpdate()
{
    // Before the frame's cameras draw: a clear only where the view leaves
    // some of the screen.
    if (Z::Object::op_Equality(m_hClearCamera.Get(), nullptr))
        return;
    const bool clear = m_bLetterboxed && m_hFlow != nullptr && IsDrawn(m_hFlow);
    // Writes only on a change, so the camera is not toggled in frames where the answer stays the
    // same.
    if (m_hClearCamera->get_enabled() != clear)
        m_hClearCamera->set_enabled(clear);
}

void GameViewPresenter::OnPostRender()
{
    // Only a frame the level drew: between levels the target holds the
    // last level's picture.
    if (m_hFlow == nullptr || Z::Object::op_Equality(m_hMaterial.Get(), nullptr) || !IsDrawn(m_hFlow))
        return;
    Z::Graphics::Internal_BlitMaterial(GetTarget(m_hFlow), nullptr, m_hMaterial, -1, false);
}
}  // namespace Game

ZERUZ_REGISTER(Game::GameViewPresenter)
