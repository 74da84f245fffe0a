// The carousel's page move: its progress and speed, the drag's spring-back
// and where the pages and the divider stand.
#include <algorithm>
#include <cmath>

#include "game/frontend/FrontEndController.h"
#include "game/frontend/FrontEndPauseWidgets.h"
#include "game/frontend/MenuBeatClock.h"
#include "game/input/GameInput.h"
#include "game/menu/LayeredMenuItem.h"
#include "game/menu/MenuDigitCounter.h"
#include "game/scene/SceneNode.h"
#include "game/scene/TransformState.h"
#include "game/input/HintTracker.h"
#include "game/services/GameTunables.h"
#include "game/services/PlatformServices.h"
#include "platform/managed/ManagedRuntime.h"
#include "game/services/SaveData.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "game/services/TunableRecords.h"
#include "scripting-api/ZeruzEngine.AudioModule/AudioModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Shader.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
namespace Z = ZeruzEngine;

// Turns the time a direction has been held into a 0 to 1 blend: 0 up to the delay, then a straight
// rise over the acceleration time, held at 1 after that. With a delay of 0.5 s and an acceleration
// time of 1 s, a hold of 1 s gives (1 - 0.5) / 1 = 0.5.
float FrontEndController::FastMoveFactor(float holdTime)
{
    const LevelSelectTransitionTuning& t = *LevelSelectTransition;
    // Without a ramp time the division below has no usable divisor, so the blend becomes a plain
    // step at the delay. Written as a negated test, it also catches a value that is not a number.
    if (!(t.FastTransitionAccTimeSec > 0.0f))
        return holdTime > t.FastTransitionDelaySec ? 1.0f : 0.0f;
    return Z::Mathf::Clamp01((holdTime - t.FastTransitionDelaySec) / t.FastTransitionAccTimeSec);
}

// With no input service the hold counts as 0 s, so a move started then runs at normal speed for
// any delay of zero or more.
float FrontEndController::GetFastMoveFactor()
{
    Ref<GameInput> input = Services::m_hInput;
    return FastMoveFactor(input != nullptr ? input->GetRightLeftHoldTime() : 0.0f);
}

// Seconds a full move takes. BeginPageMove samples the blend when the move starts, so letting go
// of the stick halfway does not stretch the move being shown.
float FrontEndController::GetMoveDuration()
{
    // A song unlock moves on its own time.
    if (m_ShowUnlock)
        return UnlockTuning.MoveTime;
    return Z::Mathf::Lerp(LevelSelectTransition->TransitionTimeSec, LevelSelectTransition->FastTransitionTimeSec, m_fMoveSpeedBlend);
}

// Adds one frame to the move and tells StepPageMove whether it has run out. The end is strictly
// past 1: at a 0.5 s duration and frames of 0.125 s, progress goes 0.25, 0.5, 0.75, 1.0 and the
// fifth frame ends the move.
bool FrontEndController::AdvancePageMove(float dt, float axis)
{
    const LevelSelectTransitionTuning& t = *LevelSelectTransition;
    // Moving counts as activity. Keeping this at zero holds off the volume recovery in
    // UpdateDefaultState, which waits for 0.1 s of idle time and would otherwise work against the
    // ducking below.
    m_fInputIdleTime = 0.0f;
    // A held move ducks the page music; the music stage restores it.
    if (m_fMoveSpeedBlend > 0.1f)
        m_fMusicVolume = Z::Mathf::Clamp(m_fMusicVolume - dt, t.MusicLowestVolume, 1.0f);
    // Past the threshold a held direction finishes this move now so the
    // next one can start at once.
    const int32_t first = 1, last = GetPageCount() - 1;
    // The title page, index 0, lies outside this range, so a move leaving it runs its full time
    // whatever the stick does.
    if (m_CurrentPage >= first && m_CurrentPage <= last && m_fMoveProgress > t.AbortThresholdNorm)
    {
        // m_CurrentPage is still the page being left here, and it needs a neighbour on the side
        // the stick points to. Setting progress to 1 is enough: the step added below carries it
        // past 1, so the move ends in this same call as long as time has passed.
        if ((axis < -0.7f && m_CurrentPage > first) || (axis > 0.7f && m_CurrentPage < last))
            m_fMoveProgress = 1.0f;
    }
    const float d = GetMoveDuration();
    // A duration of zero or less adds a whole move at once instead of dividing by it. From 0 that
    // lands exactly on 1, so the end is reported one frame later.
    m_fMoveProgress += d > 0.0f ? dt / d : 1.0f;
    return m_fMoveProgress > 1.0f;
}

// Runs a released drag back to its start and returns true once the page is at rest again. Until
// then the caller keeps drawing the move at the shrinking progress.
bool FrontEndController::SpringBackDrag(float dt)
{
    // The pull is 16 times the remaining progress per second, so it slows as it nears rest: 0.5 at
    // a frame of 1/64 s loses 0.125 and becomes 0.375. A pure decay would not reach zero, so the
    // floor of 0.01 per second takes over below 0.000625.
    if (m_fMoveProgress > 0.0f)
        m_fMoveProgress -= std::max(16.0f * m_fMoveProgress, 0.01f) * dt;
    if (m_fMoveProgress > 0.0f)
        return false;
    m_fMoveProgress = 0.0f;
    m_IsMoving = false;
    m_IsDragging = false;
    // This must come before the target is reset, because CancelPageMove hides the page that
    // m_TargetPage names. With the target already equal to the current page, the neighbour would
    // stay on screen.
    CancelPageMove();
    m_TargetPage = m_CurrentPage;
    return true;
}

// Gives the x offsets of both pages from their rest places for a slide amount s. The two stay one
// kPageSlide apart: moving to a higher page with s = 0.25, the current page is at -0.25 slides and
// the target at 0.75; at s = 1 the target is at rest.
void FrontEndController::PageMovePositions(float s, float* currentX, float* targetX)
{
    const float dir = m_CurrentPage < m_TargetPage ? kPageSlide : -kPageSlide;
    *currentX = -dir * s;
    *targetX = dir - dir * s;
}

// The sign tells which side the divider's mesh extends to, so code that scales this width has to
// keep it.
float FrontEndController::DividerWidthForMove()
{
    return m_CurrentPage < m_TargetPage ? LevelSelectTransition->DividerWidth : -LevelSelectTransition->DividerWidth;
}
}  // namespace Game

namespace Game
{
// Skips a transition by moving its clock to the end instead of ending it here. UpdateDefaultState
// calls this before StepTransition, so the jump is seen in the same frame.
void FrontEndController::SkipRunningTransition(bool touch, bool cancel, bool confirm)
{
    // The first fifth of a transition cannot be skipped, so the press that started it does not
    // also end it at once. A 2 s transition takes a skip after 0.4 s.
    const bool elapsed = m_fTransitionTime > 0.2f * m_fTransitionDuration;
    // While touch controls are active, the cancel button counts for kinds 1 and 3 only if
    // m_PadWithTouch is set.
    const bool padOk = !touch || m_PadWithTouch;
    switch (m_TransitionKind)
    {
    case 1:
        if (!m_FirstStart && !m_UnlockQueuePending && elapsed && padOk && cancel)
        {
            m_fTransitionTime = m_fTransitionDuration;
            m_TitleSkipped = true;
            // Keeps the alpha the start page's best display has at the moment of the skip. An
            // index outside the page list, or a page without that display, gives 0.
            Ref<MenuPage> start = m_StartPage >= 0 && m_StartPage < GetPageCount() ? m_hPages->get_Item(m_StartPage) : nullptr;
            m_fTitleSkipAlpha = start != nullptr && start->m_hBestDisplay != nullptr ? start->m_hBestDisplay->GetAlpha() : 0.0f;
        }
        break;
    case 3:
        if (elapsed && padOk && cancel)
        {
            m_fTransitionTime = m_fTransitionDuration;
            m_SubmenuSkipped = true;
        }
        break;
    // These two kinds are skipped by confirm, not cancel, and not at all while touch is active,
    // whatever m_PadWithTouch says. A locked current page blocks the skip for kind 2 but not for
    // kind 4.
    case 2:
    case 4:
        if ((m_TransitionKind == 4 || !IsPageLocked(m_CurrentPage)) && !touch && elapsed && confirm)
            m_fTransitionTime = m_fTransitionDuration;
        break;
    default:
        break;
    }
}

// Fades the idle title page to black and returns true once the fade has fully run. With a start of
// 30 s and a fade time of 2 s, a title time of 31 s gives a fade of 0.5.
bool FrontEndController::UpdateIdleFade(float titleTime)
{
    // The time and the running transition matter only for starting. Once m_IsIdleFading is set the
    // fade goes on, even if a transition begins.
    if (!m_IsIdleFading && !(titleTime >= IdleFadeStart && !IsTransitionRunning()))
        return false;
    m_IsIdleFading = true;
    // Cleared on each frame of the fade, so a confirm latched just before it cannot act on the
    // title menu while the page goes dark.
    m_TitleMenuConfirmLatch = false;
    m_fIdleFade = IdleFadeTime > 0.0f ? Z::Mathf::Clamp01((titleTime - IdleFadeStart) / IdleFadeTime) : 1.0f;
    if (m_hRenderCamera != nullptr)
        m_hRenderCamera->set_backgroundColor(Z::Color::Lerp(IdleBackgroundColor, Z::Color(0.0f, 0.0f, 0.0f, 1.0f), m_fIdleFade));
    // This block runs on every frame after the end, not once. Resetting the menu and setting black
    // can be repeated, but counting a title start cannot, hence the test of m_IdleFadeDone before
    // that flag is set.
    if (titleTime > IdleFadeStart + IdleFadeTime)
    {
        // One title start for the hints each time the fade completes.
        if (!m_IdleFadeDone)
            Services::GetHints()->CountTitleStart();
        m_IdleFadeDone = true;
        ResetTitleMenu();
        SetBackgroundColour(Z::Color(0.0f, 0.0f, 0.0f, 1.0f));
    }
    return m_IdleFadeDone;
}

// Wraps the music's time into the layer's own length so a shorter layer loops in step with it:
// 37.5 s of music over a 16 s layer gives 5.5 s.
float FrontEndController::LockedLayerTime(float musicTime, float layerLength)
{
    // A layer without length would make fmod return a value that is not a number, so it starts
    // from 0 instead.
    if (!(layerLength > 0.0f))
        return 0.0f;
    // fmod keeps the sign of its first argument, so a negative music time is raised to 0 first to
    // keep the result inside the layer.
    return std::fmod(std::max(musicTime, 0.0f), layerLength);
}

// Volume of the locked layer at move progress p: the first half fades it out, the second fades it
// in again if the target is locked. Progress 0.25 and 0.75 both give 0.5, and the halves meet at
// 0, so there is no jump. The result is false only in the second half of a move to an open page.
bool FrontEndController::LockedLayerMoveVolume(float p, bool targetLocked, float* volume)
{
    if (p <= 0.5f)
    {
        *volume = Z::Mathf::Clamp01(1.0f - 2.0f * p);
        return true;
    }
    *volume = targetLocked ? Z::Mathf::Clamp01((p - 0.5f) * 2.0f) : 0.0f;
    return targetLocked;
}
}  // namespace Game

namespace Game
{
namespace
{
// Turns any index into a page or null, so callers can pass a target beyond either end and just
// test the result. The list itself has to exist.
Ref<MenuPage> PageAt(Ref<System::Collections::Generic::List<Ref<MenuPage>>> pages, int32_t i)
{
    return i >= 0 && i < pages->get_Count() ? pages->get_Item(i) : nullptr;
}

bool PageHasObject(Ref<SceneNode> node)
{
    return node != nullptr && !ZeruzEngine::Object::op_Equality(node->m_hGameObject.Get(), nullptr);
}

// A page node shown or hidden at its rest position moved by x.
void PlacePage(Ref<MenuPage> page, bool shown, float x)
{
    if (page == nullptr || !PageHasObject(page->m_hNode))
        return;
    page->m_hNode->m_hGameObject->SetActive(shown);
    // The page keeps the height and depth it was placed at; only its x
    // moves from where it rests.
    ZeruzEngine::Vector3 at = page->m_hNode->m_localPosition;
    // Height and depth come from the transform state when the node has one, and from the node's
    // stored local position otherwise.
    if (page->m_hNode->m_hTransformState != nullptr)
    {
        const ZeruzEngine::Vector3 placed = page->m_hNode->m_hTransformState->m_position;
        at.y = placed.y;
        at.z = placed.z;
    }
    // The offset is added to the stored rest x, not to where the transform is now. Calling this
    // every frame therefore does not add up, and an offset of 0 puts the page back at rest.
    at.x += x;
    page->m_hNode->m_hGameObject->get_transform()->set_localPosition(at);
}

// The page must not be null; the displays it holds may be. The threshold displays are an array
// whose entries can be missing one by one.
void SetDigitAlphas(Ref<MenuPage> page, float a)
{
    for (Ref<MenuDigitCounter> d : {page->m_hBestDisplay, page->m_hClearDisplay})
        if (d != nullptr)
            d->SetAlpha(a);
    if (page->m_hThresholdDisplays != nullptr)
        for (int32_t i = 0; i < page->m_hThresholdDisplays->get_Length(); ++i)
            if (Ref<MenuDigitCounter> d = (*page->m_hThresholdDisplays)[i]; d != nullptr)
                d->SetAlpha(a);
}

void SetDigitColours(Ref<MenuPage> page, ZeruzEngine::Color c)
{
    for (Ref<MenuDigitCounter> d : {page->m_hBestDisplay, page->m_hClearDisplay})
        if (d != nullptr)
            d->SetColor(c.r, c.g, c.b, c.a);
    if (page->m_hThresholdDisplays != nullptr)
        for (int32_t i = 0; i < page->m_hThresholdDisplays->get_Length(); ++i)
            if (Ref<MenuDigitCounter> d = (*page->m_hThresholdDisplays)[i]; d != nullptr)
                d->SetColor(c.r, c.g, c.b, c.a);
}

// Switches the renderer and not the object, and accepts a missing node or renderer so the move
// code can call it without checking.
void SetDividerShown(Ref<SceneNode> divider, bool shown)
{
    if (divider != nullptr && !ZeruzEngine::Object::op_Equality(divider->m_hRenderer.Get(), nullptr))
        divider->m_hRenderer->set_enabled(shown);
}
}  // namespace

// Starts a move to m_TargetPage, which the caller must have set first. It readies the target one
// slide away with its items invisible, so the first drawn frame shows nothing popping in.
void FrontEndController::BeginPageMove()
{
    m_fMoveProgress = 0.0f;
    m_IsMoving = true;
    // Sampled once here and kept for GetMoveDuration, so a direction already held when the move
    // starts makes the whole move fast.
    m_fMoveSpeedBlend = GetFastMoveFactor();
    m_LastBeatPair = -1;
    Ref<MenuPage> target = PageAt(m_hPages, m_TargetPage);
    if (target == nullptr)
        return;
    // A higher page waits at plus one slide and a lower one at minus one slide, matching what
    // PageMovePositions gives at a slide amount of 0.
    PlacePage(target, true, m_TargetPage > m_CurrentPage ? kPageSlide : -kPageSlide);
    // The divider's mesh starts at its left edge: a negative width puts it
    // on the left of the target page.
    if (m_hDivider != nullptr && !ZeruzEngine::Object::op_Equality(m_hDivider->m_hTransform.Get(), nullptr))
    {
        ZeruzEngine::Vector3 scale = m_hDivider->m_hTransform->get_localScale();
        scale.x = DividerWidthForMove();
        m_hDivider->m_hTransform->set_localScale(scale);
    }
    // The target's items fade in with the move.
    if (target->m_hQuads != nullptr)
        for (int32_t i = 0; i < target->m_hQuads->get_Count(); ++i)
            if (Ref<MenuQuad> q = target->m_hQuads->get_Item(i); !ZeruzEngine::Object::op_Equality(q.Get(), nullptr))
                q->SetAlphaA(0.0f);
    if (target->m_hLabels != nullptr)
        for (int32_t i = 0; i < target->m_hLabels->get_Count(); ++i)
            if (Ref<MenuTextLabel> t = target->m_hLabels->get_Item(i); !ZeruzEngine::Object::op_Equality(t.Get(), nullptr))
                t->SetAlpha(0.0f);
    SetDigitAlphas(target, 0.0f);
    // A locked target is represented by its overlay, since ApplyMoveVisuals keeps the page's own
    // items at zero. The overlay has to be up before the first frame of the move.
    if (IsPageLocked(m_TargetPage))
        ShowScreen(LockedOverlayOf(m_TargetPage), true);
}

// Takes back what a move put on screen. It leaves the moving flags, the progress and m_TargetPage
// alone; callers change those themselves, and must call this while the target still names the page
// to hide.
void FrontEndController::CancelPageMove()
{
    if (Ref<MenuPage> target = PageAt(m_hPages, m_TargetPage); target != nullptr)
    {
        if (PageHasObject(target->m_hNode))
            target->m_hNode->m_hGameObject->SetActive(false);
        if (target->m_hLayeredItems != nullptr && target->m_hLayeredItems->get_Count() > 0)
            if (Ref<LayeredMenuItem> b = target->m_hLayeredItems->get_Item(0); !ZeruzEngine::Object::op_Equality(b.Get(), nullptr))
                b->SetDepthOffset(0.0f);
    }
    SetDividerShown(m_hDivider, false);
    // The current page is shown last on purpose. When a drag starts, the target can still equal
    // the current page, and the lines above have then just hidden it.
    PlacePage(PageAt(m_hPages, m_CurrentPage), true, 0.0f);
}

// Ends a move for good: tidies the page being left, then makes the target current. The camera's
// zoom is not handled here; StepPageMove restores it before calling this.
void FrontEndController::CompletePageMove()
{
    m_fMoveProgress = 0.0f;
    m_IsMoving = false;
    SetDividerShown(m_hDivider, false);
    // Takes out the tilt that ApplyMoveVisuals gave the camera, whatever value the rotation curve
    // ended on.
    if (m_hCameraNode != nullptr && !ZeruzEngine::Object::op_Equality(m_hCameraNode->m_hTransform.Get(), nullptr))
        m_hCameraNode->m_hTransform->set_localRotation(ZeruzEngine::Quaternion::get_identity());
    if (Ref<MenuPage> current = PageAt(m_hPages, m_CurrentPage); current != nullptr)
    {
        // Undoes the depth offset of -1 that ApplyMoveVisuals set on this page's first layered
        // item.
        if (current->m_hLayeredItems != nullptr && current->m_hLayeredItems->get_Count() > 0)
            if (Ref<LayeredMenuItem> b = current->m_hLayeredItems->get_Item(0); !ZeruzEngine::Object::op_Equality(b.Get(), nullptr))
                b->SetDepthOffset(0.0f);
        if (PageHasObject(current->m_hNode))
            current->m_hNode->m_hGameObject->SetActive(false);
        if (!ZeruzEngine::Object::op_Equality(current->m_hPreviewSource.Get(), nullptr))
            current->m_hPreviewSource->Stop();
        if (IsPageLocked(m_CurrentPage))
            ShowScreen(LockedOverlayOf(m_CurrentPage), false);
    }
    // The switch point of this method: the clean-up above needs the index of the page being left,
    // and the start page saved below needs the new one.
    m_CurrentPage = m_TargetPage;
    // Only the first set's song pages are remembered as the start page;
    // the title page has no song to remember.
    if (m_CurrentPage >= 1 && m_CurrentPage <= kLastFirstSetPage)
        if (Ref<SaveData> save = Services::GetSaveData(); save != nullptr)
            save->SetValue(15, LevelNumberOf(m_CurrentPage));
}
}  // namespace Game

namespace Game
{
namespace
{
template<class T>
bool Live(T* o)
{
    return !Z::Object::op_Equality(o, nullptr);
}

// The page's sprites and texts at a fade, those hidden during a move
// left to the caller.
void FadePageItems(MenuPage* page, float fade, bool skipHidden)
{
    // A quad counts as hidden by a move if the same object is also listed among the page's marker
    // sprites. The comparison is by identity, and the search is skipped when skipHidden is false.
    auto hidden = [&](MenuQuad* q) {
        if (page->m_hMarkerSprites != nullptr)
            for (int32_t i = 0; i < page->m_hMarkerSprites->get_Count(); ++i)
                if (page->m_hMarkerSprites->get_Item(i).Get() == q)
                    return true;
        return false;
    };
    auto hiddenText = [&](MenuTextLabel* t) {
        if (page->m_hButtonTexts != nullptr)
            for (int32_t i = 0; i < page->m_hButtonTexts->get_Count(); ++i)
                if (page->m_hButtonTexts->get_Item(i).Get() == t)
                    return true;
        return false;
    };
    if (page->m_hQuads != nullptr)
        for (int32_t i = 0; i < page->m_hQuads->get_Count(); ++i)
            if (MenuQuad* q = page->m_hQuads->get_Item(i).Get(); Live(q) && !(skipHidden && hidden(q)))
                q->SetAlphaA(fade);
    if (page->m_hLabels != nullptr)
        for (int32_t i = 0; i < page->m_hLabels->get_Count(); ++i)
            if (MenuTextLabel* t = page->m_hLabels->get_Item(i).Get(); Live(t) && !(skipHidden && hiddenText(t)))
                t->SetAlpha(fade);
    // The digit displays follow the fade in either case; skipHidden does not apply to them.
    SetDigitAlphas(page, fade);
}

// The move-hidden sprites and texts alone.
void FadeHiddenItems(MenuPage* page, float fade)
{
    if (page->m_hMarkerSprites != nullptr)
        for (int32_t i = 0; i < page->m_hMarkerSprites->get_Count(); ++i)
            if (MenuQuad* q = page->m_hMarkerSprites->get_Item(i).Get(); Live(q))
                q->SetAlphaA(fade);
    if (page->m_hButtonTexts != nullptr)
        for (int32_t i = 0; i < page->m_hButtonTexts->get_Count(); ++i)
            if (MenuTextLabel* t = page->m_hButtonTexts->get_Item(i).Get(); Live(t))
                t->SetAlpha(fade);
}

// Every emblem tile of a page or overlay at a fade.
void FadeTiles(List<Ref<MenuTile>>* tiles, float fade)
{
    if (tiles != nullptr)
        for (int32_t i = 0; i < tiles->get_Count(); ++i)
            if (MenuTile* tile = tiles->get_Item(i).Get(); Live(tile))
                tile->SetGlow(fade);
}

// Looks for the same object, not an equal one. A null list holds nothing, so FadeOverlay then
// treats the item as an ordinary one and fades it.
template<class T>
bool Holds(List<Ref<T>>* list, T* item)
{
    if (list != nullptr)
        for (int32_t i = 0; i < list->get_Count(); ++i)
            if (list->get_Item(i).Get() == item)
                return true;
    return false;
}

// A locked page's overlay group: its sprites and texts at a fade (those a
// move hides left alone when skipHidden), and its emblems and extra
// sprites with them when withEmblems.
void FadeOverlay(MenuGroup* group, float fade, bool skipHidden, bool withEmblems)
{
    if (group == nullptr)
        return;
    if (group->m_hQuads != nullptr)
        for (int32_t i = 0; i < group->m_hQuads->get_Count(); ++i)
            if (MenuQuad* q = group->m_hQuads->get_Item(i).Get(); Live(q) && !(skipHidden && Holds(group->m_hMarkerSprites.Get(), q)))
                q->SetAlphaA(fade);
    if (group->m_hLabels != nullptr)
        for (int32_t i = 0; i < group->m_hLabels->get_Count(); ++i)
            if (MenuTextLabel* t = group->m_hLabels->get_Item(i).Get(); Live(t) && !(skipHidden && Holds(group->m_hButtonTexts.Get(), t)))
                t->SetAlpha(fade);
    // During a drag ApplyMoveVisuals passes false here, because StepPageDrag has already set the
    // emblems and extra sprites from the finger's distance and the curve would overwrite them.
    if (!withEmblems)
        return;
    FadeTiles(group->m_hTiles.Get(), fade);
    if (group->m_hExtraQuads != nullptr)
        for (int32_t i = 0; i < group->m_hExtraQuads->get_Count(); ++i)
            if (MenuQuad* q = group->m_hExtraQuads->get_Item(i).Get(); Live(q))
                q->SetAlphaA(fade);
}

}  // namespace

bool FrontEndController::GetPageColour(int32_t page, Z::Color* colour)
{
    MenuPage* p = PageAt(m_hPages, page).Get();
    if (p == nullptr || !Live(p->m_hColorSource.Get()))
        return false;
    // A missing or empty ramp becomes a colour with zero alpha, which leaves the plain tint in the
    // blend below.
    const Z::Color beat = CurveRGBA::IsNullOrEmpty(m_hBeatRamp) ? Z::Color(0.0f, 0.0f, 0.0f, 0.0f) : m_hBeatRamp->Evaluate(m_Beat.phase4);
    *colour = Z::Color::Lerp(p->m_hColorSource->m_tintColor, beat, beat.a);
    return true;
}

// Returns null for an open page as well as for a locked one whose group cannot be found.
// FadeOverlay accepts that null, and StepPageDrag uses it to choose the open page's way of hiding
// items.
Ref<MenuGroup> FrontEndController::LockedOverlayGroup(int32_t page)
{
    Ref<MenuGroup> group;
    if (!IsPageLocked(page) || m_hPanels == nullptr || !m_hPanels->TryGetValue(LockedOverlayOf(page), &group))
        return nullptr;
    return group;
}

// Draws one frame of the move from its progress. Places and fades are worked out afresh from p and
// not from the last frame, so the same code serves a timed move, a finger going back and forth,
// and the spring-back. Only the unlock animation uses dt.
void FrontEndController::ApplyMoveVisuals(float p, float dt)
{
    const LevelSelectTransitionTuning& t = *LevelSelectTransition;
    const bool up = m_CurrentPage < m_TargetPage;
    const bool curLocked = IsPageLocked(m_CurrentPage), tgtLocked = IsPageLocked(m_TargetPage);
    // The camera zooms by the curve's units and tilts towards the move.
    if (Live(m_hCamera.Get()) && m_fBaseOrthoSize > 0.0f)
        m_hCamera->set_orthographicSize(m_fBaseOrthoSize + MoveCurve(t.CamOrthoCurve.Get(), p, 0.0f));
    if (m_hCameraNode != nullptr && Live(m_hCameraNode->m_hTransform.Get()))
    {
        // The tilt about z mirrors with the direction: negative towards a higher page, positive
        // towards a lower one.
        const float z = MoveCurve(t.CamRotationCurve.Get(), p, 0.0f);
        m_hCameraNode->m_hTransform->set_localRotation(Z::Quaternion::Euler(0.0f, 0.0f, up ? -z : z));
    }
    float curX = 0.0f, tgtX = 0.0f;
    PageMovePositions(MoveCurve(t.TransitionCurve.Get(), p, Z::Mathf::Clamp01(p)), &curX, &tgtX);
    Ref<MenuPage> current = PageAt(m_hPages, m_CurrentPage), target = PageAt(m_hPages, m_TargetPage);
    PlacePage(current, true, curX);
    PlacePage(target, true, tgtX);
    // The last frame of a timed move arrives with p a little over 1. The linear fades use this
    // clamped copy, so 1 - q cannot drop below 0.
    const float q = Z::Mathf::Clamp01(p);
    const float itemOut = (m_ShowUnlock || curLocked) ? 0.0f : MoveCurve(t.ItemFadeOutCurve.Get(), p, 1.0f - q);
    const float itemIn = (m_ShowUnlock || tgtLocked) ? 0.0f : MoveCurve(t.ItemFadeInCurve.Get(), p, q);
    // A locked page's own items and emblems stay away: its overlay stands
    // for them and fades on the item curves in their place.
    const float emblemOut = curLocked ? 0.0f : MoveCurve(t.EmblemFadeOutCurve.Get(), p, 1.0f - q);
    const float emblemIn = tgtLocked ? 0.0f : MoveCurve(t.EmblemFadeInCurve.Get(), p, q);
    if (current != nullptr)
    {
        // The items a move hides are left out here and dealt with separately. A timed move sets
        // them to 0 at once, while in a drag StepPageDrag has already faded them by the finger's
        // distance and they must keep that value.
        FadePageItems(current.Get(), itemOut, true);
        if (!m_IsDragging)
            FadeHiddenItems(current.Get(), 0.0f);
        FadeTiles(current->m_hTiles.Get(), emblemOut);
    }
    if (target != nullptr)
    {
        // On the incoming page nothing is left out: its marker sprites and button texts fade in
        // together with the rest.
        FadePageItems(target.Get(), itemIn, false);
        FadeTiles(target->m_hTiles.Get(), emblemIn);
    }
    // Both pages' digits wear their page's colour for the frame.
    Z::Color colour;
    if (current != nullptr && GetPageColour(m_CurrentPage, &colour))
        SetDigitColours(current, colour);
    if (target != nullptr && GetPageColour(m_TargetPage, &colour))
        SetDigitColours(target, colour);
    if (m_ShowUnlock)
        ApplyUnlockMoveVisuals(current.Get(), curX, dt);
    // While the finger drags, the curve fades just the overlay's ordinary sprites and texts; what
    // StepPageDrag hides keeps its own fade. In a timed move the curve drives the whole overlay,
    // emblems included.
    if (!m_ShowUnlock && curLocked)
        FadeOverlay(LockedOverlayGroup(m_CurrentPage).Get(), MoveCurve(t.ItemFadeOutCurve.Get(), p, 1.0f - q), m_IsDragging, !m_IsDragging);
    if (!m_ShowUnlock && tgtLocked)
        FadeOverlay(LockedOverlayGroup(m_TargetPage).Get(), MoveCurve(t.ItemFadeInCurve.Get(), p, q), m_IsDragging, !m_IsDragging);
    // The locked overlays travel with their pages.
    auto placeOverlay = [&](int32_t page, float x) {
        Ref<Z::GameObject> overlay;
        if (m_hScreens->TryGetValue(LockedOverlayOf(page), &overlay) && overlay != nullptr)
        {
            // Unlike a page, an overlay gets the offset as its absolute x, without a rest x added.
            // Its height and depth stay as they are.
            Z::Vector3 at = overlay->get_transform()->get_localPosition();
            at.x = x;
            overlay->get_transform()->set_localPosition(at);
        }
    };
    if (!m_ShowUnlock && curLocked)
        placeOverlay(m_CurrentPage, curX);
    if (!m_ShowUnlock && tgtLocked)
        placeOverlay(m_TargetPage, tgtX);
    // The divider is placed against the target's backdrop, so without a target there is nothing to
    // attach it to.
    if (m_hDivider != nullptr && Live(m_hDivider->m_hTransform.Get()) && target != nullptr)
    {
        SetDividerShown(m_hDivider, true);
        if (Live(m_hDividerMaterial.Get()))
        {
            // The colour's id is looked up once: a frame of the move makes
            // no garbage.
            static const int32_t colorId = Z::Shader::PropertyToID(rt::NewString(Z::Material::kMainColorName));
            // The colour is read back first so that just its alpha changes and the material keeps
            // its red, green and blue.
            Z::Color c = m_hDividerMaterial->GetColor(colorId);
            c.a = MoveCurve(t.DividerAlphaCurve.Get(), p, 1.0f);
            m_hDividerMaterial->SetColor(colorId, c);
        }
        if (!curLocked && current != nullptr && current->m_hLayeredItems != nullptr && current->m_hLayeredItems->get_Count() > 0)
            if (LayeredMenuItem* b = current->m_hLayeredItems->get_Item(0).Get(); Live(b))
                b->SetDepthOffset(-1.0f);
        float backdrop = 0.0f;
        if (target->m_hLayeredItems != nullptr && target->m_hLayeredItems->get_Count() > 0)
            if (LayeredMenuItem* b = target->m_hLayeredItems->get_Item(0).Get(); Live(b))
                backdrop = b->GetScaleX();
        Z::Vector3 at = m_hDivider->m_hTransform->get_localPosition();
        // Half the backdrop's width from the target's centre, on the side given by the direction.
        // With a backdrop 20 wide and the target at 5, a move up puts the divider at 15 and a move
        // down at -5. Without a backdrop it sits at the target's own x.
        at.x = backdrop * (up ? 0.5f : -0.5f) + tgtX;
        m_hDivider->m_hTransform->set_localPosition(at);
        Z::Vector3 scale = m_hDivider->m_hTransform->get_localScale();
        // Starts from the signed full width on every frame, not from the present scale, so the
        // curve's factors do not multiply up over the move.
        scale.x = DividerWidthForMove() * MoveCurve(t.DividerScaleCurve.Get(), p, 1.0f);
        m_hDivider->m_hTransform->set_localScale(scale);
    }
}

// Runs after the general fades in ApplyMoveVisuals, so what it sets on the tiles of the page being
// left stands for the frame.
void FrontEndController::ApplyUnlockMoveVisuals(MenuPage* current, float curX, float dt)
{
    // The unlock group rides with the page being left, from its rest place
    // beside it, so it arrives with the page it reveals: its backdrops
    // whole, its sprites and texts away until the reveal.
    Ref<MenuGroup> group;
    if (m_hPanels != nullptr && m_hPanels->TryGetValue(kSongUnlockGroup, &group) && group != nullptr)
    {
        for (int32_t i = 0; group->m_hLayeredItems != nullptr && i < group->m_hLayeredItems->get_Count(); ++i)
            if (LayeredMenuItem* b = group->m_hLayeredItems->get_Item(i).Get(); Live(b))
                if (Ref<Z::Material> m = b->GetMaterial())
                    m->SetFloat(ShaderPropertyIds::Get(MenuScreens::kFadeEntry), 1.0f);
        for (int32_t i = 0; group->m_hQuads != nullptr && i < group->m_hQuads->get_Count(); ++i)
            if (MenuQuad* q = group->m_hQuads->get_Item(i).Get(); Live(q))
                q->SetAlphaA(0.0f);
        for (int32_t i = 0; group->m_hLabels != nullptr && i < group->m_hLabels->get_Count(); ++i)
            if (MenuTextLabel* l = group->m_hLabels->get_Item(i).Get(); Live(l))
                l->SetAlpha(0.0f);
        if (group->m_hNode != nullptr && Live(group->m_hNode->m_hTransform.Get()))
        {
            // Begins at the node's stored place each frame, so the page's offset is applied once
            // and does not build up.
            Z::Vector3 at = group->m_hNode->m_localPosition;
            at.x += curX;
            group->m_hNode->m_hTransform->set_localPosition(at);
        }
        group->Animate(dt, m_Beat.phase4, m_Beat.phase8, 1.0f);
    }
    // The page being left shows its emblems plain and lit.
    if (current != nullptr && current->m_hTiles != nullptr)
        for (int32_t i = 0; i < current->m_hTiles->get_Count(); ++i)
            if (MenuTile* tile = current->m_hTiles->get_Item(i).Get(); Live(tile))
            {
                tile->SetValue(0.0f);
                tile->SetSwitch(true);
            }
    if (Live(m_hUnlockTile.Get()))
        m_hUnlockTile->Animate(true, dt, 0.0f, m_fBeatValue, m_Beat.phase4, m_Beat.phase8);
}

// One frame of a timed move. The final frame is drawn first and the move closed after it, so the
// pages are seen at their end positions before the old one is hidden.
void FrontEndController::StepPageMove(float dt, float axis)
{
    const bool done = AdvancePageMove(dt, axis);
    ApplyMoveVisuals(m_fMoveProgress, dt);
    if (done)
    {
        // The zoom curve need not end at 0, so the size is put back to the stored base here.
        if (Live(m_hCamera.Get()) && m_fBaseOrthoSize > 0.0f)
            m_hCamera->set_orthographicSize(m_fBaseOrthoSize);
        if (MenuPage* target = PageAt(m_hPages, m_TargetPage).Get(); target != nullptr && Live(target->m_hSettings.Get()))
            SetBackgroundColour(m_CampaignMode || m_UseSecondColours ? target->m_hSettings->m_backgroundColorB : target->m_hSettings->m_backgroundColor);
        // This has to come before CompletePageMove, which makes m_CurrentPage the new page; after
        // it, the test and the call would concern the wrong one.
        if (IsPageLocked(m_CurrentPage))
            SetPageLowPass(m_CurrentPage, false);
        CompletePageMove();
    }
}

// One frame of a finger drag, where progress follows distance and not time. Returns true only when
// a released page has sprung all the way back; a drag still held, springing back or turned into a
// timed move gives false.
bool FrontEndController::StepPageDrag(float dt)
{
    const LevelSelectTransitionTuning& t = *LevelSelectTransition;
    m_fInputIdleTime = 0.0f;
    GameInput* input = Services::m_hInput.Get();
    Z::Vector2 drag;
    const bool swiping = input != nullptr && input->GetTouchDragVector(drag);
    m_fDragAmount = swiping ? drag.x : 0.0f;
    Ref<GameTunables> tunables = Services::GetTunables();
    const float swipe = tunables != nullptr && tunables->m_hTouchTunables != nullptr ? tunables->m_hTouchTunables->m_fSwipeDistance : 150.0f;
    Ref<ScreenMetrics> metrics = Services::GetScreenMetrics();
    // The swipe distance is meant for a view 1920 wide and scales with the real one: 150 on a view
    // 1280 wide becomes 100. If the view width is unknown, 1920 is assumed and the distance stays
    // as it is.
    const float maxDrag = swipe * static_cast<float>(metrics != nullptr && metrics->GetViewWidth() > 0 ? metrics->GetViewWidth() : 1920) / 1920.0f;
    // Uses the progress left by the last frame, and is down to 0 after a quarter of the full drag.
    // With a scaler of 0.4, progress 0.05 gives 1 - 4 * 0.05 / 0.4 = 0.5, and 0.1 gives 0. A
    // scaler of zero hides the items at once.
    const float hide = 1.0f - Z::Mathf::Clamp01(t.SwipeMovementScaler > 0.0f ? 4.0f * m_fMoveProgress / t.SwipeMovementScaler : 1.0f);
    MenuPage* current = PageAt(m_hPages, m_CurrentPage).Get();
    const int32_t first = GetFirstSongPage(), last = GetLastSongPage();
    // A swipe completed the way the finger pulled turns into a timed move.
    const bool completed = input != nullptr && ((m_DragDirection < 0 && input->IsSwipeLeft()) || (m_DragDirection > 0 && input->IsSwipeRight()));
    if (completed)
    {
        // m_IsMoving stays set from BeginPageMove, so the next update goes to StepPageMove, which
        // carries on from the progress the finger reached.
        m_IsDragging = false;
        RestartMoveWhoosh(m_DragDirection < 0);
        return false;
    }
    // A locked page hides its overlay and emblems under the finger, an open
    // one only what a move hides.
    Ref<MenuGroup> overlay = LockedOverlayGroup(m_CurrentPage);
    const auto hideUnderFinger = [&](float fade) {
        if (overlay != nullptr)
            FadeOverlay(overlay.Get(), fade, false, true);
        else if (current != nullptr)
            FadeHiddenItems(current, fade);
    };
    if (swiping)
    {
        hideUnderFinger(hide);
        // At either end the pull towards a page that does not exist is cut to 0, so the page does
        // not follow the finger that way.
        if (m_CurrentPage <= first)
            m_fDragAmount = std::min(m_fDragAmount, 0.0f);
        if (m_CurrentPage >= last)
            m_fDragAmount = std::max(m_fDragAmount, 0.0f);
        if (m_fDragAmount < 0.0f && m_CurrentPage < last)
        {
            m_DragDirection = -1;
            // Entered at the first pull and again when the finger crosses its starting point to
            // the other side. The old neighbour has to be cancelled before the target changes, or
            // it would stay visible.
            if (m_TargetPage != m_CurrentPage + 1)
            {
                CancelPageMove();
                m_TargetPage = m_CurrentPage + 1;
                BeginPageMove();
            }
            m_fDragAmount = Z::Mathf::Clamp(m_fDragAmount, -maxDrag, 0.0f);
        }
        else if (m_fDragAmount >= 0.0f && m_CurrentPage > first)
        {
            // A pull of exactly 0 also lands here when there is a previous page, which readies
            // that page at zero progress.
            m_DragDirection = 1;
            if (m_TargetPage != m_CurrentPage - 1)
            {
                CancelPageMove();
                m_TargetPage = m_CurrentPage - 1;
                BeginPageMove();
            }
            m_fDragAmount = Z::Mathf::Clamp(m_fDragAmount, 0.0f, maxDrag);
        }
        // Set before ApplyMoveVisuals, which reads it to leave the finger's fades alone.
        m_IsDragging = true;
        // The scaler limits how far a drag can bring the move: a pull of -50 out of 100 with a
        // scaler of 0.4 gives 0.2. This also replaces the zero that BeginPageMove may just have
        // written.
        m_fMoveProgress = maxDrag > 0.0f ? std::fabs(m_fDragAmount) / maxDrag * t.SwipeMovementScaler : 0.0f;
        // At an end page with the pull cut to 0, no neighbour may have been chosen, and then there
        // is no move to draw.
        if (m_TargetPage != m_CurrentPage)
            ApplyMoveVisuals(m_fMoveProgress, dt);
        return false;
    }
    // Released: the page springs back and the move is given up.
    hideUnderFinger(hide);
    if (SpringBackDrag(dt))
    {
        // The fade applied above still came from the progress before the last step, so the hidden
        // items are brought back to full here.
        hideUnderFinger(1.0f);
        return true;
    }
    ApplyMoveVisuals(m_fMoveProgress, dt);
    return false;
}

// The front end's frame in its default state. Skips and clocks come first, then music and beat,
// then the animations, and finally one branch that handles the opening, a drag, a move, an edge
// nudge or new input.
void FrontEndController::UpdateDefaultState(float dt)
{
    Ref<GameInput> input = Services::m_hInput;
    const bool touch = input != nullptr && input->IsTouchControlsActive(false);
    SkipRunningTransition(touch, input != nullptr && input->IsMenuBackDown(), input != nullptr && input->IsMenuAcceptDown());
    m_fMusicDelay -= dt;
    m_fTransitionTime += dt;
    m_fDeniedTime += dt;
    // The camera's own size is taken once, before the steps below can zoom it. The moves add their
    // curve to this base, so reading it in the middle of a move would make the zoom permanent.
    if (!(m_fBaseOrthoSize > 0.0f) && Live(m_hCamera.Get()))
        m_fBaseOrthoSize = m_hCamera->get_orthographicSize();
    // No page music while the opening's delay runs: the beat keeps the
    // fallback tempo on the state clock.
    BeatSource source;
    source.clockTime = m_fStateTime;
    if (m_fMusicDelay < 0.0f)
        source = StepPageMusic();
    StepMenuBeat(source);
    AnimatePages(dt);
    StepSongUnlock(dt);
    StepTransition(dt);
    const float axis = input != nullptr ? input->GetHorizontal(false) : 0.0f;
    // A page move's own transition leaves the input open: holding the
    // stick chains the next move before the last one has run out.
    const bool screenTransition = IsTransitionRunning() && m_TransitionKind != 5 && m_TransitionKind != 6;
    // The title page's menu answers while the page shows and while a wipe
    // brings it back; during the idle fade it only fades with the page.
    const bool titleShown = m_CurrentPage == 0 && !m_IsMoving && !m_OpeningPending;
    if (titleShown || m_TransitionKind == 2 || m_TransitionKind == 4)
        UpdateTitleMenu(dt);
    // The order of these tests matters. BeginPageMove sets m_IsMoving for a drag too, so the drag
    // is asked first; otherwise the timer would take the page from the finger. Idle time grows
    // here only when none of the other branches applies.
    if (m_OpeningPending)
        StepOpening(dt);
    else if (m_IsDragging)
        StepPageDrag(dt);
    else if (m_IsMoving)
        StepPageMove(dt, axis);
    else if (m_EdgeNudge)
        StepEdgeNudge(dt, axis);
    else if (!m_IsIdleFading && !screenTransition)
        StepCarouselInput(dt, ReadCarouselInput(), m_Beat.beatPair);
    else
        m_fInputIdleTime += dt;
    StepRefusalShake();
    // The page music comes back once the moves stop.
    if (m_fInputIdleTime > 0.1f)
        m_fMusicVolume = Z::Mathf::Clamp01(m_fMusicVolume + 5.0f * dt);
    AnimateShownTexts(dt);
}
}  // namespace Game

namespace Game
{
// Applies a batch of profile changes to the menu. With no current profile every entry is passed
// over.
void FrontEndController::OnPlatformUsersChanged(const std::vector<std::pair<Ref<PlatformProfile>, int32_t>>& changes, Ref<PlatformProfile> current)
{
    // Only the player in front of the game matters; entries run in order.
    for (const auto& [user, flags] : changes)
    {
        if (current == nullptr || user != current)
            continue;
        // One entry can carry both kinds of flag. The save is then reloaded first, and the confirm
        // is asked for afterwards.
        if ((flags & kReloadSaveFlags) != 0)
            ReloadSaveForAccount();
        if ((flags & kTitleConfirmFlag) != 0)
            RequestTitleConfirm();
    }
}

// Can be called repeatedly: a token other than zero means the handler is already in place. If the
// platform has not started or has no profiles, nothing is done and a later call can still
// subscribe.
void FrontEndController::SubscribeUserChanges()
{
    PlatformServices& platform = PlatformServices::GetInstance();
    if (m_UserChangeToken != 0 || !platform.IsStarted() || platform.GetProfiles() == nullptr)
        return;
    // The handler outlives no controller: it holds it weakly and asks
    // whether it is still there.
    const RuntimeGCHandle self = RuntimeGCHandleNewWeak(reinterpret_cast<RuntimeObject*>(this), false);
    m_UserChangeToken = platform.GetProfiles()->ProfilesChanged.Add([self](const ProfileChanges& changes) {
        auto* fe = reinterpret_cast<FrontEndController*>(RuntimeGCHandleGetTarget(self));
        // The weak handle gives null once the controller has been collected. One that is still in
        // memory but no longer alive as a menu object is turned away as well.
        if (fe == nullptr || !IsMenuObjectAlive(fe))
            return;
        std::vector<std::pair<Ref<PlatformProfile>, int32_t>> entries;
        entries.reserve(changes.size());
        for (const ProfileChange& c : changes)
            entries.emplace_back(c.profile, c.flags);
        // The current profile is asked for when the change arrives, not when the handler is added,
        // so a switch of player in between is respected.
        fe->OnPlatformUsersChanged(entries, PlatformServices::GetInstance().GetProfiles()->GetCurrentProfile());
    });
}

// Subscribes at once if the platform is running, and otherwise leaves a callback for its start.
// That callback holds the controller weakly too, so waiting does not keep it in memory.
void FrontEndController::SubscribePlatformEvents()
{
    PlatformServices& platform = PlatformServices::GetInstance();
    if (platform.IsStarted())
        return SubscribeUserChanges();
    const RuntimeGCHandle self = RuntimeGCHandleNewWeak(reinterpret_cast<RuntimeObject*>(this), false);
    platform.m_hOnStarted.push_back([self]() {
        auto* fe = reinterpret_cast<FrontEndController*>(RuntimeGCHandleGetTarget(self));
        // The target is fetched before the handle is freed, since a freed handle can no longer be
        // looked up. Freeing it here also means the callback may run only once.
        RuntimeGCHandleFree(self);
        if (fe != nullptr && IsMenuObjectAlive(fe))
            fe->SubscribeUserChanges();
    });
}

void FrontEndController::ReloadSaveForAccount()
{
    if (Ref<SaveData> save = Services::GetSaveData(); save != nullptr)
        save->Load();
    // Has to follow the load, so that the song progress is worked out from the new account's save.
    RefreshSongProgress();
    // Back to the title at the next chance, unless the opening still waits.
    m_ResetRequested = !m_OpeningPending;
}

// Latches a confirm for the title menu if the title page is settled. A request during the opening,
// the idle fade, a transition or on another page is dropped, not kept for later.
void FrontEndController::RequestTitleConfirm()
{
    if (!m_OpeningPending && !m_IsIdleFading && !IsTransitionRunning() && m_CurrentPage == 0)
        m_TitleMenuConfirmLatch = true;
}
}  // namespace Game
