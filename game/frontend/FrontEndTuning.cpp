// The front end's tuning prefabs, loaded and baked once by Build, and the
// title page's first colours before its opening.
#include "game/frontend/FrontEndController.h"
#include "game/frontend/MenuSettings.h"
#include "game/scene/Curves.h"
#include "game/scene/SceneUtil.h"
#include "game/services/ObjectFactory.h"
#include "game/services/Services.h"
#include "game/menu/LayeredMenuItem.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture2D.h"
#include <utility>

namespace Game
{
// Sets the values this group holds until something else assigns them. Each curve gets an object of
// its own, so code reading the group after Ctor finds a curve to ask rather than an empty
// reference. MusicLowestVolume, PrevRamp and NextRamp are described further down but not assigned
// here, so Ctor adds nothing to their initial state.
void LevelSelectTransitionTuning::Ctor()
{
    TransitionTimeSec = 0.4f;
    // The fast variant takes half the normal time, 0.2 against 0.4, and its delay is the same 0.2.
    // These are independent literals, so changing TransitionTimeSec does not rescale them.
    FastTransitionTimeSec = 0.2f;
    FastTransitionDelaySec = 0.2f;
    FastTransitionAccTimeSec = 1.0f;
    AbortThresholdNorm = 0.6f;
    AdditivePitch = 0.5f;
    SwipeMovementScaler = 0.04f;
    // A separate New for each curve field matters: if two fields shared one object, adding a key
    // through one would change the other as well.
    TransitionCurve = rt::New<ZeruzEngine::AnimationCurve>();
    CamOrthoCurve = rt::New<ZeruzEngine::AnimationCurve>();
    CamRotationCurve = rt::New<ZeruzEngine::AnimationCurve>();
    DividerWidth = 400.0f;
    DividerScaleCurve = rt::New<ZeruzEngine::AnimationCurve>();
    DividerAlphaCurve = rt::New<ZeruzEngine::AnimationCurve>();
    EmblemFadeInCurve = rt::New<ZeruzEngine::AnimationCurve>();
    EmblemFadeOutCurve = rt::New<ZeruzEngine::AnimationCurve>();
    ItemFadeInCurve = rt::New<ZeruzEngine::AnimationCurve>();
    ItemFadeOutCurve = rt::New<ZeruzEngine::AnimationCurve>();
}

// Fills in the pause group. SelectedRamp and NotSelectedRamp are left alone here;
// LoadTuningPrefabs bakes them if they hold textures, once for the pause screen and once more for
// the skip screen.
void PauseBasicsTuning::Ctor()
{
    // The cooldown of 0.25 is shorter than the change of 0.45, the reverse of
    // SettingsBasicsTuning, where 0.25 is longer than 0.2. Keep that difference in mind before
    // copying numbers from one group to the other.
    SelectionChangeDuration = 0.45f;
    SelectionChangeCooldown = 0.25f;
    ButtonIdleScale = rt::New<ZeruzEngine::AnimationCurve>();
    ButtonIdleTranslateShared = rt::New<ZeruzEngine::AnimationCurve>();
    ButtonSelectionScaleShared = rt::New<ZeruzEngine::AnimationCurve>();
    ButtonSelectionCamOrtho = rt::New<ZeruzEngine::AnimationCurve>();
    ButtonSelectionCamRotation = rt::New<ZeruzEngine::AnimationCurve>();
    // The touch spacing is a value of its own, not a factor of the other: 162 against 120. A
    // change to one must be carried to the other by hand if both layouts are to move.
    ButtonDeltaY = 120.0f;
    ButtonDeltaYTouch = 162.0f;
}

// BGOverlayRamp is not assigned here. When it stays unset, LoadTuningPrefabs bakes it to an empty
// reference in m_hPauseOverlayRamp.
void PauseCloseOnSelectTuning::Ctor()
{
    Duration = 0.5f;
    SelectedFadePercent = 1.0f;
    SelectedScale = rt::New<ZeruzEngine::AnimationCurve>();
}

// Repeats the two selection numbers of PauseBasicsTuning, 0.45 and 0.25, as literals. The groups
// are not linked, so retuning the pause screen leaves these as they are. DialogTextRamp is not
// assigned.
void SkipSharedTuning::Ctor()
{
    SelectionChangeDuration = 0.45f;
    SelectionChangeCooldown = 0.25f;
}

// Leaves BGOverlayRamp and CardAnim unassigned; the remaining described fields get a number or a
// new curve. LoadTuningPrefabs later bakes the overlay texture into m_hSkipIntroOverlayRamp.
void SkipIntroTuning::Ctor()
{
    Duration = 1.0f;
    MusicVolumeFadeIn = rt::New<ZeruzEngine::AnimationCurve>();
    BGAlpha = rt::New<ZeruzEngine::AnimationCurve>();
    TextDelay = 1.0f;
    DialogTextFadeInTime = 0.2f;
    DialogTextFadeInDelayBetween = 0.025f;
    MenuOptionsFadeTime = 0.5f;
}

// Leaves BGOverlayRamp, both CardAnim fields and DialogTextFadeOutDelayBetween unassigned. A
// reader of those fields has to cope with whatever they hold initially.
void SkipOutroTuning::Ctor()
{
    Duration = 1.0f;
    // Skip and continue start with the same delay but are separate fields, so either can be tuned
    // without touching the other. Both 1.6 values are greater than the group's Duration of 1.0.
    GameTransitionDelaySkip = 1.6f;
    GameTransitionDelayContinue = 1.6f;
    MusicVolumeFadeOut = rt::New<ZeruzEngine::AnimationCurve>();
    BGAlpha = rt::New<ZeruzEngine::AnimationCurve>();
    SelectedFadePercent = 1.0f;
    SelectedScale = rt::New<ZeruzEngine::AnimationCurve>();
    DialogTextFadeOutTime = 0.2f;
}

// Every field that rt_Describe lists for this group is assigned here, so no member relies on
// another source for its first value.
void ChapterUnlockTuning::Ctor()
{
    // PageStart repeats Duration's 9.0 as a second literal. Nothing here derives one from the
    // other, so a change to Duration leaves PageStart at 9.0.
    Duration = 9.0f;
    PageStart = 9.0f;
    CamOrthoCurve = rt::New<ZeruzEngine::AnimationCurve>();
    BGAlpha = rt::New<ZeruzEngine::AnimationCurve>();
    TextColor = ZeruzEngine::Color(1.0f, 1.0f, 1.0f, 1.0f);
    TextScaleTime = rt::New<ZeruzEngine::AnimationCurve>();
    HeartOverallAlpha = rt::New<ZeruzEngine::AnimationCurve>();
    TitleOffsetYTime = rt::New<ZeruzEngine::AnimationCurve>();
    SubtitleOffsetYTime = rt::New<ZeruzEngine::AnimationCurve>();
    TitleFadeInDelay = 1.0f;
    TitleFadeInTime = 1.0f;
    SubtitleFadeInDelay = 3.0f;
    SubtitleFadeInTime = 1.0f;
    PerHeartScaleBeat = rt::New<ZeruzEngine::AnimationCurve>();
    PerHeartAlphaBeat = rt::New<ZeruzEngine::AnimationCurve>();
    // For both title and subtitle, delay plus time comes to 7.0 + 2.0 = 9.0, which equals
    // Duration. Shortening Duration alone, or lengthening either fade, breaks that match. The
    // fade-in pairs add up to 1.0 + 1.0 = 2.0 for the title and 3.0 + 1.0 = 4.0 for the subtitle.
    TitleFadeOutDelay = 7.0f;
    TitleFadeOutTime = 2.0f;
    SubtitleFadeOutDelay = 7.0f;
    SubtitleFadeOutTime = 2.0f;
}

// The four texts have a delay each but share one fade-in time and one fade-out time, so a change
// to a shared time affects all four.
void TunnelUnlockTuning::Ctor()
{
    Duration = 9.0f;
    PageStart = 9.0f;
    MusicVolumeFadeIn = rt::New<ZeruzEngine::AnimationCurve>();
    BGAlpha = rt::New<ZeruzEngine::AnimationCurve>();
    TextColor = ZeruzEngine::Color(1.0f, 1.0f, 1.0f, 1.0f);
    TextScale = rt::New<ZeruzEngine::AnimationCurve>();
    // The delays step by 1.0, which is also TextFadeInTime. Text01's delay plus the fade is 1.0 +
    // 1.0 = 2.0, exactly Text02's delay, and Text04's sum is 4.0 + 1.0 = 5.0. A longer fade time
    // would make neighbouring sums overrun the next delay unless the steps grow too.
    Text01FadeInDelay = 1.0f;
    Text02FadeInDelay = 2.0f;
    Text03FadeInDelay = 3.0f;
    Text04FadeInDelay = 4.0f;
    TextFadeInTime = 1.0f;
    Text01FadeOutDelay = 1.0f;
    Text02FadeOutDelay = 2.0f;
    Text03FadeOutDelay = 3.0f;
    Text04FadeOutDelay = 4.0f;
    TextFadeOutTime = 1.0f;
}

// Unlike the chapter and tunnel groups this one has no text colour. The fade-in sum is 1.0 + 1.0 =
// 2.0 and the fade-out sum 3.5 + 1.0 = 4.5, both well below the Duration of 9.0.
void LevelUnlockTuning::Ctor()
{
    Duration = 9.0f;
    PageStart = 9.0f;
    MusicVolumeFadeIn = rt::New<ZeruzEngine::AnimationCurve>();
    BGAlpha = rt::New<ZeruzEngine::AnimationCurve>();
    TextScale = rt::New<ZeruzEngine::AnimationCurve>();
    TextFadeInDelay = 1.0f;
    TextFadeInTime = 1.0f;
    TextFadeOutDelay = 3.5f;
    TextFadeOutTime = 1.0f;
}

// Assigns numbers and curves but neither button ramp. LoadTuningPrefabs bakes those two textures
// into m_hSettingsSelectedRamp and m_hSettingsNotSelectedRamp, which come out empty if the
// textures are unset.
void SettingsBasicsTuning::Ctor()
{
    SelectionChangeDuration = 0.2f;
    SelectionChangeCooldown = 0.25f;
    ButtonIdleScale = rt::New<ZeruzEngine::AnimationCurve>();
    ButtonIdleTranslate = rt::New<ZeruzEngine::AnimationCurve>();
    SelectedButtonIdleTranslate = rt::New<ZeruzEngine::AnimationCurve>();
    ButtonSelectionScale = rt::New<ZeruzEngine::AnimationCurve>();
    ButtonTransitionInScale = rt::New<ZeruzEngine::AnimationCurve>();
    ButtonSelectionCamOrtho = rt::New<ZeruzEngine::AnimationCurve>();
    ButtonSelectionCamRotation = rt::New<ZeruzEngine::AnimationCurve>();
    GoToSubmenuBGAlpha = rt::New<ZeruzEngine::AnimationCurve>();
    GoToSubmenuTextAlpha = rt::New<ZeruzEngine::AnimationCurve>();
    NotSelectedOptionAlpha = 0.25f;
    ChangeOptionDuration = 0.5f;
    // The touch offsets begin equal to the plain ones, 120 and 60, yet remain separate fields. In
    // PauseBasicsTuning the touch spacing differs, so do not assume that one value can stand for
    // both.
    ButtonVerticalOffset = 120.0f;
    ButtonOptionHorizontalOffset = 60.0f;
    TouchButtonVerticalOffset = 120.0f;
    TouchButtonOptionHorizontalOffset = 60.0f;
    ChangeGripDelay = 0.06f;
    ChangeGripFadeTime = 0.04f;
}

// ShowTooltip and TooltipRamp are not assigned here; only the fade curve and its time are.
void SettingsTooltipTuning::Ctor()
{
    TooltipFade = rt::New<ZeruzEngine::AnimationCurve>();
    TooltipFadeTime = 0.5f;
}

// Selected and unselected entries have their own fade share and scale curve, both shares starting
// at 1.0. BGOverlayRamp is left for the group's data to supply.
void SettingsCloseTuning::Ctor()
{
    Duration = 0.5f;
    SelectedFadePercent = 1.0f;
    NotSelectedFadePercent = 1.0f;
    SelectedScale = rt::New<ZeruzEngine::AnimationCurve>();
    NotSelectedScale = rt::New<ZeruzEngine::AnimationCurve>();
}

// The carousel's way out and way in mirror each other: a duration of 1.0, an alpha curve and a
// position curve for each. They are separate objects, so the two directions can be shaped
// differently. SelectedRamp is not assigned here.
void TitlescreenMenuTuning::Ctor()
{
    OptionChangeTime = 0.2f;
    OptionChangeTransition = rt::New<ZeruzEngine::AnimationCurve>();
    CarouselTransitionOutDuration = 1.0f;
    CarouselTransitionOutAlpha = rt::New<ZeruzEngine::AnimationCurve>();
    CarouselTransitionOutPosition = rt::New<ZeruzEngine::AnimationCurve>();
    CarouselTransitionInDuration = 1.0f;
    CarouselTransitionInAlpha = rt::New<ZeruzEngine::AnimationCurve>();
    CarouselTransitionInPosition = rt::New<ZeruzEngine::AnimationCurve>();
}

namespace
{
namespace Z = ZeruzEngine;

// Turns a ramp texture into a colour curve through the object factory. The texture must pass both
// the plain reference test and the engine's own equality operator; otherwise the factory is not
// called and the result is an empty reference. Callers therefore have to test the result before
// calling Evaluate.
Ref<CurveRGBA> TuningRampOf(Ref<Z::Texture2D> texture)
{
    return texture != nullptr && !Z::Object::op_Equality(texture.Get(), nullptr) ? Services::GetObjectFactory()->GetRampCurve(texture, 0, 0)
                                                                                  : Ref<CurveRGBA>();
}

// A curve the prefab authored replaces the default; one it left without
// keys keeps it.
void TuningTakeCurve(Ref<Z::AnimationCurve>& into, const Ref<Z::AnimationCurve>& from)
{
    // The null test has to come first because get_length is called on the curve itself. With null
    // or zero keys, into keeps whatever it held; with one key or more it takes over the reference,
    // so it then points at the same curve object as the source instead of holding a copy of the
    // keys.
    if (from != nullptr && from->get_length() > 0)
        into = from;
}
}  // namespace

// Fetches both prefabs, stops with false at the first that is missing, and only then bakes ramps
// and copies values. A false result thus leaves the ramps and working records as they were, though
// m_hMenuSettings or m_hUnlockSettings may already have been assigned. The tuning groups read
// below, such as PauseBasics and SkipIntro, must exist before the call, as they are dereferenced
// directly.
bool FrontEndController::LoadTuningPrefabs()
{
    m_hMenuSettings = rt::Cast<MenuSettings>(SceneUtil::GetPrefabComponent(rt::NewString(MenuSettings::kPrefab), rt::NewString(MenuSettings::kComponent)));
    // Checked before anything else is loaded because RampTexture is called on this object in the
    // loop below.
    if (m_hMenuSettings == nullptr || Z::Object::op_Equality(m_hMenuSettings.Get(), nullptr))
    {
        ReportMissing("sign wheel tuning prefab", rt::NewString(MenuSettings::kPrefab));
        return false;
    }
    // The type is written Game::UnlockTuning because plain UnlockTuning names the controller's
    // working record here, the one bound to u below. Dropping the qualifier would pick the record
    // instead of the prefab's class.
    m_hUnlockSettings = rt::Cast<Game::UnlockTuning>(SceneUtil::GetPrefabComponent(rt::NewString(Game::UnlockTuning::kPrefab), rt::NewString(Game::UnlockTuning::kComponent)));
    // The order of the three tests matters: the last reads a member through the reference that the
    // first has proved to be set. m_hValues is part of the check since v is bound to what it
    // points at just below. A prefab without values is reported the same way as a missing one.
    if (m_hUnlockSettings == nullptr || Z::Object::op_Equality(m_hUnlockSettings.Get(), nullptr) || m_hUnlockSettings->m_hValues == nullptr)
    {
        ReportMissing("song unlock tuning prefab", rt::NewString(Game::UnlockTuning::kPrefab));
        return false;
    }
    // Slot i matches RampTexture(i), and the array always has kRampCount slots. A missing texture
    // leaves an empty slot instead of shifting the later ones, so readers can index by ramp number
    // but must test the entry.
    m_hMenuRamps = rt::NewArray<Ref<CurveRGBA>>(MenuSettings::kRampCount);
    for (int32_t i = 0; i < MenuSettings::kRampCount; ++i)
        (*m_hMenuRamps)[i] = TuningRampOf(m_hMenuSettings->RampTexture(i));

    // The song unlock reads its working record: the prefab's values go
    // there, its four ramps baked.
    const UnlockTuningValues& v = *m_hUnlockSettings->m_hValues;
    // A reference, not a copy: the assignments below write straight into the controller's record.
    UnlockTuningRecord& u = UnlockTuning;
    // The times are copied unconditionally, unlike the curves. A prefab time of zero therefore
    // replaces the record's default, while a curve without keys would not.
    u.CameraTime = v.CameraTime;
    u.TileScaleTime = v.TileScaleTime;
    u.StartTime = v.StartTime;
    u.MoveTime = v.MoveTime;
    u.OpenTime = v.OpenTime;
    u.RevealTime = v.RevealTime;
    // Pairs each destination with its source by address, so that one loop can apply the same rule
    // to all of them. Both halves of an entry must name the same field: they have the same type,
    // so a mismatched pair would compile and quietly load the wrong curve. A new curve field in
    // the record needs an entry here to receive the prefab's curve.
    const std::pair<Ref<Z::AnimationCurve>*, const Ref<Z::AnimationCurve>*> curves[] = {
        {&u.CameraOrthoOffset, &v.CameraOrthoOffset}, {&u.TileScale, &v.TileScale},
        {&u.StartChannelVolume, &v.StartChannelVolume}, {&u.StartBackdropFade, &v.StartBackdropFade},
        {&u.ChannelVolume, &v.ChannelVolume},         {&u.MusicPitch, &v.MusicPitch},
        {&u.MusicVolume, &v.MusicVolume},             {&u.EmblemOffsetX, &v.EmblemOffsetX},
        {&u.EmblemOffsetY, &v.EmblemOffsetY},         {&u.EmblemScale, &v.EmblemScale},
        {&u.PageFade, &v.PageFade},                   {&u.TitleAlpha, &v.TitleAlpha},
        {&u.TitleScale, &v.TitleScale},               {&u.EmblemShade, &v.EmblemShade},
        {&u.EmblemRevealOffsetX, &v.EmblemRevealOffsetX}, {&u.EmblemRevealOffsetY, &v.EmblemRevealOffsetY},
        {&u.EmblemRevealScale, &v.EmblemRevealScale}, {&u.TileShade, &v.TileShade},
        {&u.TileOffsetX, &v.TileOffsetX},             {&u.TileOffsetY, &v.TileOffsetY},
        {&u.TileScaleReveal, &v.TileScaleReveal}};
    // The first pointer is dereferenced so that the record's own reference is replaced, not a
    // temporary one.
    for (const auto& c : curves)
        TuningTakeCurve(*c.first, *c.second);
    // Ramps have no fallback at this point: an unset texture stores an empty reference over
    // whatever the record held. TakeLevelRecords treats its ramps the other way and keeps the old
    // one.
    u.RampA = TuningRampOf(v.RampA);
    u.RampB = TuningRampOf(v.RampB);
    u.RampC = TuningRampOf(v.RampC);
    u.RampD = TuningRampOf(v.RampD);

    // ColourTitlePage reads this ramp at position 0, so it has to be baked before that method runs
    // for the layered items to be tinted.
    m_hOpeningRamp = TuningRampOf(OpeningRampTexture);
    // The screens' ramps, baked from their groups' textures; an unset one
    // leaves the screen on its fallback colours.
    m_hSelectedRamp = TuningRampOf(PauseBasics->SelectedRamp);
    m_hNotSelectedRamp = TuningRampOf(PauseBasics->NotSelectedRamp);
    m_hPauseOverlayRamp = TuningRampOf(PauseCloseOnSelect->BGOverlayRamp);
    // The skip screen has no button ramps of its own in the skip groups; it bakes the pause
    // group's textures into its own members. Changing a ramp texture in PauseBasics therefore
    // recolours both screens.
    m_hSkipSelectedRamp = TuningRampOf(PauseBasics->SelectedRamp);
    m_hSkipNotSelectedRamp = TuningRampOf(PauseBasics->NotSelectedRamp);
    m_hSkipIntroOverlayRamp = TuningRampOf(SkipIntro->BGOverlayRamp);
    m_hSkipOutroOverlayRamp = TuningRampOf(SkipOutro->BGOverlayRamp);
    m_hSettingsSelectedRamp = TuningRampOf(SettingsBasics->SelectedButtonRamp);
    m_hSettingsNotSelectedRamp = TuningRampOf(SettingsBasics->NotSelectedButtonRamp);
    m_hTooltipRamp = TuningRampOf(SettingsTooltip->TooltipRamp);
    m_hCloseOverlayRamp = TuningRampOf(SettingsClose->BGOverlayRamp);
    m_hTitleOptionRamp = TuningRampOf(TitlescreenMenu->SelectedRamp);
    // Also needed by ColourTitlePage, which takes the splash renderers' first colour from it. If
    // it is empty, those materials are left alone.
    m_hRevealRamp = TuningRampOf(RevealRampTexture);
    m_hBeatRamp = TuningRampOf(BeatRampTexture);
    // Missing level records are no failure: that method skips them, and the load still returns
    // true.
    TakeLevelRecords();
    return true;
}

// Copies each level transition record that is present over the matching tuning, field by field.
// Numbers are always taken, while curves and ramps are taken only when the record really has them,
// so a partly filled record changes part of the tuning and leaves the rest.
void FrontEndController::TakeLevelRecords()
{
    // Each row ties a tuning to the record that feeds it. The record pointers are plain ones from
    // Get, so they own nothing; the controller's members keep the records alive while the loop
    // runs.
    const std::pair<LevelTransitionTuning*, LevelTransitionRecord*> records[] = {
        {&LevelStart, m_hLevelStartRecord.Get()}, {&ReturnToMenu, m_hReturnToMenuRecord.Get()}, {&ReturnWithUnlock, m_hReturnWithUnlockRecord.Get()}};
    for (const auto& [into, from] : records)
    {
        // A missing record affects only its own row: for example, without m_hReturnToMenuRecord,
        // ReturnToMenu stays as it is while ReturnWithUnlock is still filled.
        if (from == nullptr)
            continue;
        // Taken without a test, so a Duration of zero in the record replaces the tuning's value.
        into->Duration = from->Duration;
        into->EmblemDissolveReverse = from->EmblemDissolveReverse;
        // Built anew for each row because the addresses depend on into and from. As with the
        // unlock curves, an entry whose two sides name different fields would still compile.
        const std::pair<Ref<Z::AnimationCurve>*, const Ref<Z::AnimationCurve>*> curves[] = {
            {&into->MusicVolume, &from->MusicVolume},
            {&into->BeatScaleMultiplied, &from->BeatScaleMultiplied},
            {&into->BGAlpha, &from->BGAlpha},
            {&into->TextAlpha, &from->TextAlpha},
            {&into->CamOrthoOffset, &from->CamOrthoOffset},
            {&into->EmblemAlpha, &from->EmblemAlpha},
            {&into->EmblemDissolve, &from->EmblemDissolve},
            {&into->EmblemOffsetY, &from->EmblemOffsetY},
            {&into->EmblemScaleMultiplied, &from->EmblemScaleMultiplied},
            {&into->LockedEmblemAlpha, &from->LockedEmblemAlpha},
            {&into->LockedEmblemScaleMultiplied, &from->LockedEmblemScaleMultiplied}};
        // A record curve that is null or has no keys leaves the tuning's current curve in place.
        for (const auto& c : curves)
            TuningTakeCurve(*c.first, *c.second);
        // The condition both bakes the ramp and tests it, so the tuning's ramp is replaced only by
        // one that exists. Assigning directly would wipe the present ramp whenever the record has
        // no texture.
        if (Ref<CurveRGBA> r = TuningRampOf(from->BGOverlayRamp))
            into->BGOverlayRamp = r;
        // The two sides have different names: the record's EmblemColorRamp is a texture, the
        // tuning's EmblemColour the curve baked from it.
        if (Ref<CurveRGBA> r = TuningRampOf(from->EmblemColorRamp))
            into->EmblemColour = r;
    }
}

// Puts the title page into the state of the opening's first moment: layered items and splash
// materials take their ramps' colour at position 0, and the page's quads get zero alpha. Run it
// after LoadTuningPrefabs, which bakes both ramps. Each part is skipped by itself if its ramp or
// list is missing, so the quads are still hidden when there is no ramp.
void FrontEndController::ColourTitlePage()
{
    // The title is the page at index 0. The count is tested first, so item 0 is not asked for when
    // there are no pages.
    MenuPage* title = GetPageCount() > 0 ? m_hPages->get_Item(0).Get() : nullptr;
    if (title == nullptr)
        return;
    // Without the ramp the items keep the tint they have, since there is no colour to give them.
    if (m_hOpeningRamp != nullptr && title->m_hLayeredItems != nullptr)
    {
        // Evaluated once before the loop; each live item gets this same colour, including its
        // alpha.
        const Z::Color c = m_hOpeningRamp->Evaluate(0.0f);
        // The list may hold entries that are null or no longer alive. They are passed over and the
        // loop goes on, so one dead item does not keep the later ones from being tinted.
        for (int32_t i = 0; i < title->m_hLayeredItems->get_Count(); ++i)
            if (LayeredMenuItem* b = title->m_hLayeredItems->get_Item(i).Get(); IsMenuObjectAlive(b))
                b->SetTint(c.r, c.g, c.b, c.a);
    }
    // Independent of the opening ramp above: either block can run without the other.
    if (m_hRevealRamp != nullptr && m_hSplashRenderers != nullptr)
    {
        const Z::Color c = m_hRevealRamp->Evaluate(0.0f);
        // Writes to the shared material, so a renderer without one is skipped. If several
        // renderers hold the same material it is set more than once, but always to the same
        // colour, so their order does not matter.
        for (int32_t i = 0; i < m_hSplashRenderers->get_Count(); ++i)
            if (Z::Renderer* r = m_hSplashRenderers->get_Item(i).Get(); IsMenuObjectAlive(r))
                if (Ref<Z::Material> m = r->get_sharedMaterial(); m != nullptr)
                    m->SetColor(rt::NewString(kSplashColour), c);
    }
    // The opening's reveal brings the page's sprites in from nothing.
    if (title->m_hQuads != nullptr)
        for (int32_t i = 0; i < title->m_hQuads->get_Count(); ++i)
            if (MenuQuad* q = title->m_hQuads->get_Item(i).Get(); IsMenuObjectAlive(q))
                q->SetAlphaA(0.0f);
}
}  // namespace Game

// Describes the class to the runtime: Ctor is bound as a template argument, and each field pairs a
// name string with a member pointer. The compiler does not compare the two, so renaming a member
// leaves its string as it was. The fields Ctor does not assign, MusicLowestVolume and the two
// ramps, are listed as well. The unqualified class name works in the parameter list because it is
// looked up inside the class.
void Game::LevelSelectTransitionTuning::rt_Describe(rt::ClassBuilder<LevelSelectTransitionTuning>& b)
{
    b.Ctor<&LevelSelectTransitionTuning::Ctor>()
        .Field("TransitionTimeSec", &LevelSelectTransitionTuning::TransitionTimeSec)
        .Field("FastTransitionTimeSec", &LevelSelectTransitionTuning::FastTransitionTimeSec)
        .Field("FastTransitionDelaySec", &LevelSelectTransitionTuning::FastTransitionDelaySec)
        .Field("FastTransitionAccTimeSec", &LevelSelectTransitionTuning::FastTransitionAccTimeSec)
        .Field("AbortThresholdNorm", &LevelSelectTransitionTuning::AbortThresholdNorm)
        .Field("AdditivePitch", &LevelSelectTransitionTuning::AdditivePitch)
        .Field("MusicLowestVolume", &LevelSelectTransitionTuning::MusicLowestVolume)
        .Field("SwipeMovementScaler", &LevelSelectTransitionTuning::SwipeMovementScaler)
        .Field("TransitionCurve", &LevelSelectTransitionTuning::TransitionCurve)
        .Field("PrevRamp", &LevelSelectTransitionTuning::PrevRamp)
        .Field("NextRamp", &LevelSelectTransitionTuning::NextRamp)
        .Field("CamOrthoCurve", &LevelSelectTransitionTuning::CamOrthoCurve)
        .Field("CamRotationCurve", &LevelSelectTransitionTuning::CamRotationCurve)
        .Field("DividerWidth", &LevelSelectTransitionTuning::DividerWidth)
        .Field("DividerScaleCurve", &LevelSelectTransitionTuning::DividerScaleCurve)
        .Field("DividerAlphaCurve", &LevelSelectTransitionTuning::DividerAlphaCurve)
        .Field("EmblemFadeInCurve", &LevelSelectTransitionTuning::EmblemFadeInCurve)
        .Field("EmblemFadeOutCurve", &LevelSelectTransitionTuning::EmblemFadeOutCurve)
        .Field("ItemFadeInCurve", &LevelSelectTransitionTuning::ItemFadeInCurve)
        .Field("ItemFadeOutCurve", &LevelSelectTransitionTuning::ItemFadeOutCurve)
        .Flags(rt::kClassSerializable);
}

// Both ramps are listed although Ctor leaves them unset; they are the textures that
// LoadTuningPrefabs bakes for the pause and skip screens.
void Game::PauseBasicsTuning::rt_Describe(rt::ClassBuilder<PauseBasicsTuning>& b)
{
    b.Ctor<&PauseBasicsTuning::Ctor>()
        .Field("SelectionChangeDuration", &PauseBasicsTuning::SelectionChangeDuration)
        .Field("SelectionChangeCooldown", &PauseBasicsTuning::SelectionChangeCooldown)
        .Field("SelectedRamp", &PauseBasicsTuning::SelectedRamp)
        .Field("NotSelectedRamp", &PauseBasicsTuning::NotSelectedRamp)
        .Field("ButtonIdleScale", &PauseBasicsTuning::ButtonIdleScale)
        .Field("ButtonIdleTranslateShared", &PauseBasicsTuning::ButtonIdleTranslateShared)
        .Field("ButtonSelectionScaleShared", &PauseBasicsTuning::ButtonSelectionScaleShared)
        .Field("ButtonSelectionCamOrtho", &PauseBasicsTuning::ButtonSelectionCamOrtho)
        .Field("ButtonSelectionCamRotation", &PauseBasicsTuning::ButtonSelectionCamRotation)
        .Field("ButtonDeltaY", &PauseBasicsTuning::ButtonDeltaY)
        .Field("ButtonDeltaYTouch", &PauseBasicsTuning::ButtonDeltaYTouch)
        .Flags(rt::kClassSerializable);
}

// A member added to this group needs its own Field entry here, and a first value in Ctor if its
// initial state is not enough.
void Game::PauseCloseOnSelectTuning::rt_Describe(rt::ClassBuilder<PauseCloseOnSelectTuning>& b)
{
    b.Ctor<&PauseCloseOnSelectTuning::Ctor>()
        .Field("Duration", &PauseCloseOnSelectTuning::Duration)
        .Field("SelectedFadePercent", &PauseCloseOnSelectTuning::SelectedFadePercent)
        .Field("SelectedScale", &PauseCloseOnSelectTuning::SelectedScale)
        .Field("BGOverlayRamp", &PauseCloseOnSelectTuning::BGOverlayRamp)
        .Flags(rt::kClassSerializable);
}

// DialogTextRamp is the only entry here without a value from Ctor.
void Game::SkipSharedTuning::rt_Describe(rt::ClassBuilder<SkipSharedTuning>& b)
{
    b.Ctor<&SkipSharedTuning::Ctor>()
        .Field("DialogTextRamp", &SkipSharedTuning::DialogTextRamp)
        .Field("SelectionChangeDuration", &SkipSharedTuning::SelectionChangeDuration)
        .Field("SelectionChangeCooldown", &SkipSharedTuning::SelectionChangeCooldown)
        .Flags(rt::kClassSerializable);
}

// BGOverlayRamp and CardAnim are described but get no value from Ctor.
void Game::SkipIntroTuning::rt_Describe(rt::ClassBuilder<SkipIntroTuning>& b)
{
    b.Ctor<&SkipIntroTuning::Ctor>()
        .Field("Duration", &SkipIntroTuning::Duration)
        .Field("MusicVolumeFadeIn", &SkipIntroTuning::MusicVolumeFadeIn)
        .Field("BGAlpha", &SkipIntroTuning::BGAlpha)
        .Field("BGOverlayRamp", &SkipIntroTuning::BGOverlayRamp)
        .Field("CardAnim", &SkipIntroTuning::CardAnim)
        .Field("TextDelay", &SkipIntroTuning::TextDelay)
        .Field("DialogTextFadeInTime", &SkipIntroTuning::DialogTextFadeInTime)
        .Field("DialogTextFadeInDelayBetween", &SkipIntroTuning::DialogTextFadeInDelayBetween)
        .Field("MenuOptionsFadeTime", &SkipIntroTuning::MenuOptionsFadeTime)
        .Flags(rt::kClassSerializable);
}

// The Skip and Continue entries differ only in the ending of their names, so check that string and
// pointer agree when editing either pair.
void Game::SkipOutroTuning::rt_Describe(rt::ClassBuilder<SkipOutroTuning>& b)
{
    b.Ctor<&SkipOutroTuning::Ctor>()
        .Field("Duration", &SkipOutroTuning::Duration)
        .Field("GameTransitionDelaySkip", &SkipOutroTuning::GameTransitionDelaySkip)
        .Field("GameTransitionDelayContinue", &SkipOutroTuning::GameTransitionDelayContinue)
        .Field("MusicVolumeFadeOut", &SkipOutroTuning::MusicVolumeFadeOut)
        .Field("BGAlpha", &SkipOutroTuning::BGAlpha)
        .Field("BGOverlayRamp", &SkipOutroTuning::BGOverlayRamp)
        .Field("SelectedFadePercent", &SkipOutroTuning::SelectedFadePercent)
        .Field("SelectedScale", &SkipOutroTuning::SelectedScale)
        .Field("CardAnimSkip", &SkipOutroTuning::CardAnimSkip)
        .Field("CardAnimContinue", &SkipOutroTuning::CardAnimContinue)
        .Field("DialogTextFadeOutTime", &SkipOutroTuning::DialogTextFadeOutTime)
        .Field("DialogTextFadeOutDelayBetween", &SkipOutroTuning::DialogTextFadeOutDelayBetween)
        .Flags(rt::kClassSerializable);
}

// The Title and Subtitle entries run in parallel and have the same types, so a swapped member
// pointer would compile without complaint.
void Game::ChapterUnlockTuning::rt_Describe(rt::ClassBuilder<ChapterUnlockTuning>& b)
{
    b.Ctor<&ChapterUnlockTuning::Ctor>()
        .Field("Duration", &ChapterUnlockTuning::Duration)
        .Field("PageStart", &ChapterUnlockTuning::PageStart)
        .Field("CamOrthoCurve", &ChapterUnlockTuning::CamOrthoCurve)
        .Field("BGAlpha", &ChapterUnlockTuning::BGAlpha)
        .Field("TextColor", &ChapterUnlockTuning::TextColor)
        .Field("TextScaleTime", &ChapterUnlockTuning::TextScaleTime)
        .Field("HeartOverallAlpha", &ChapterUnlockTuning::HeartOverallAlpha)
        .Field("TitleOffsetYTime", &ChapterUnlockTuning::TitleOffsetYTime)
        .Field("SubtitleOffsetYTime", &ChapterUnlockTuning::SubtitleOffsetYTime)
        .Field("TitleFadeInDelay", &ChapterUnlockTuning::TitleFadeInDelay)
        .Field("TitleFadeInTime", &ChapterUnlockTuning::TitleFadeInTime)
        .Field("SubtitleFadeInDelay", &ChapterUnlockTuning::SubtitleFadeInDelay)
        .Field("SubtitleFadeInTime", &ChapterUnlockTuning::SubtitleFadeInTime)
        .Field("PerHeartScaleBeat", &ChapterUnlockTuning::PerHeartScaleBeat)
        .Field("PerHeartAlphaBeat", &ChapterUnlockTuning::PerHeartAlphaBeat)
        .Field("TitleFadeOutDelay", &ChapterUnlockTuning::TitleFadeOutDelay)
        .Field("TitleFadeOutTime", &ChapterUnlockTuning::TitleFadeOutTime)
        .Field("SubtitleFadeOutDelay", &ChapterUnlockTuning::SubtitleFadeOutDelay)
        .Field("SubtitleFadeOutTime", &ChapterUnlockTuning::SubtitleFadeOutTime)
        .Flags(rt::kClassSerializable);
}

// The four numbered texts are separate fields rather than an array, so a further text needs a
// delay entry for each fade here and in Ctor.
void Game::TunnelUnlockTuning::rt_Describe(rt::ClassBuilder<TunnelUnlockTuning>& b)
{
    b.Ctor<&TunnelUnlockTuning::Ctor>()
        .Field("Duration", &TunnelUnlockTuning::Duration)
        .Field("PageStart", &TunnelUnlockTuning::PageStart)
        .Field("MusicVolumeFadeIn", &TunnelUnlockTuning::MusicVolumeFadeIn)
        .Field("BGAlpha", &TunnelUnlockTuning::BGAlpha)
        .Field("TextColor", &TunnelUnlockTuning::TextColor)
        .Field("TextScale", &TunnelUnlockTuning::TextScale)
        .Field("Text01FadeInDelay", &TunnelUnlockTuning::Text01FadeInDelay)
        .Field("Text02FadeInDelay", &TunnelUnlockTuning::Text02FadeInDelay)
        .Field("Text03FadeInDelay", &TunnelUnlockTuning::Text03FadeInDelay)
        .Field("Text04FadeInDelay", &TunnelUnlockTuning::Text04FadeInDelay)
        .Field("TextFadeInTime", &TunnelUnlockTuning::TextFadeInTime)
        .Field("Text01FadeOutDelay", &TunnelUnlockTuning::Text01FadeOutDelay)
        .Field("Text02FadeOutDelay", &TunnelUnlockTuning::Text02FadeOutDelay)
        .Field("Text03FadeOutDelay", &TunnelUnlockTuning::Text03FadeOutDelay)
        .Field("Text04FadeOutDelay", &TunnelUnlockTuning::Text04FadeOutDelay)
        .Field("TextFadeOutTime", &TunnelUnlockTuning::TextFadeOutTime)
        .Flags(rt::kClassSerializable);
}

// Field names such as Duration and BGAlpha recur in other groups; the class in the member pointer
// decides which one is meant, so a copied entry must have it changed.
void Game::LevelUnlockTuning::rt_Describe(rt::ClassBuilder<LevelUnlockTuning>& b)
{
    b.Ctor<&LevelUnlockTuning::Ctor>()
        .Field("Duration", &LevelUnlockTuning::Duration)
        .Field("PageStart", &LevelUnlockTuning::PageStart)
        .Field("MusicVolumeFadeIn", &LevelUnlockTuning::MusicVolumeFadeIn)
        .Field("BGAlpha", &LevelUnlockTuning::BGAlpha)
        .Field("TextScale", &LevelUnlockTuning::TextScale)
        .Field("TextFadeInDelay", &LevelUnlockTuning::TextFadeInDelay)
        .Field("TextFadeInTime", &LevelUnlockTuning::TextFadeInTime)
        .Field("TextFadeOutDelay", &LevelUnlockTuning::TextFadeOutDelay)
        .Field("TextFadeOutTime", &LevelUnlockTuning::TextFadeOutTime)
        .Flags(rt::kClassSerializable);
}

// SelectedButtonRamp and NotSelectedButtonRamp are the entries Ctor does not fill; the others
// match its assignments one for one.
void Game::SettingsBasicsTuning::rt_Describe(rt::ClassBuilder<SettingsBasicsTuning>& b)
{
    b.Ctor<&SettingsBasicsTuning::Ctor>()
        .Field("SelectionChangeDuration", &SettingsBasicsTuning::SelectionChangeDuration)
        .Field("SelectionChangeCooldown", &SettingsBasicsTuning::SelectionChangeCooldown)
        .Field("SelectedButtonRamp", &SettingsBasicsTuning::SelectedButtonRamp)
        .Field("NotSelectedButtonRamp", &SettingsBasicsTuning::NotSelectedButtonRamp)
        .Field("ButtonIdleScale", &SettingsBasicsTuning::ButtonIdleScale)
        .Field("ButtonIdleTranslate", &SettingsBasicsTuning::ButtonIdleTranslate)
        .Field("SelectedButtonIdleTranslate", &SettingsBasicsTuning::SelectedButtonIdleTranslate)
        .Field("ButtonSelectionScale", &SettingsBasicsTuning::ButtonSelectionScale)
        .Field("ButtonTransitionInScale", &SettingsBasicsTuning::ButtonTransitionInScale)
        .Field("ButtonSelectionCamOrtho", &SettingsBasicsTuning::ButtonSelectionCamOrtho)
        .Field("ButtonSelectionCamRotation", &SettingsBasicsTuning::ButtonSelectionCamRotation)
        .Field("GoToSubmenuBGAlpha", &SettingsBasicsTuning::GoToSubmenuBGAlpha)
        .Field("GoToSubmenuTextAlpha", &SettingsBasicsTuning::GoToSubmenuTextAlpha)
        .Field("NotSelectedOptionAlpha", &SettingsBasicsTuning::NotSelectedOptionAlpha)
        .Field("ChangeOptionDuration", &SettingsBasicsTuning::ChangeOptionDuration)
        .Field("ButtonVerticalOffset", &SettingsBasicsTuning::ButtonVerticalOffset)
        .Field("ButtonOptionHorizontalOffset", &SettingsBasicsTuning::ButtonOptionHorizontalOffset)
        .Field("TouchButtonVerticalOffset", &SettingsBasicsTuning::TouchButtonVerticalOffset)
        .Field("TouchButtonOptionHorizontalOffset", &SettingsBasicsTuning::TouchButtonOptionHorizontalOffset)
        .Field("ChangeGripDelay", &SettingsBasicsTuning::ChangeGripDelay)
        .Field("ChangeGripFadeTime", &SettingsBasicsTuning::ChangeGripFadeTime)
        .Flags(rt::kClassSerializable);
}

// ShowTooltip and TooltipRamp appear here without a value from Ctor; TooltipRamp is what
// LoadTuningPrefabs bakes into m_hTooltipRamp.
void Game::SettingsTooltipTuning::rt_Describe(rt::ClassBuilder<SettingsTooltipTuning>& b)
{
    b.Ctor<&SettingsTooltipTuning::Ctor>()
        .Field("ShowTooltip", &SettingsTooltipTuning::ShowTooltip)
        .Field("TooltipRamp", &SettingsTooltipTuning::TooltipRamp)
        .Field("TooltipFade", &SettingsTooltipTuning::TooltipFade)
        .Field("TooltipFadeTime", &SettingsTooltipTuning::TooltipFadeTime)
        .Flags(rt::kClassSerializable);
}

// BGOverlayRamp, which Ctor leaves unset, is baked into m_hCloseOverlayRamp by LoadTuningPrefabs.
void Game::SettingsCloseTuning::rt_Describe(rt::ClassBuilder<SettingsCloseTuning>& b)
{
    b.Ctor<&SettingsCloseTuning::Ctor>()
        .Field("Duration", &SettingsCloseTuning::Duration)
        .Field("SelectedFadePercent", &SettingsCloseTuning::SelectedFadePercent)
        .Field("NotSelectedFadePercent", &SettingsCloseTuning::NotSelectedFadePercent)
        .Field("SelectedScale", &SettingsCloseTuning::SelectedScale)
        .Field("NotSelectedScale", &SettingsCloseTuning::NotSelectedScale)
        .Field("BGOverlayRamp", &SettingsCloseTuning::BGOverlayRamp)
        .Flags(rt::kClassSerializable);
}

// SelectedRamp has no value from Ctor and is baked into m_hTitleOptionRamp by LoadTuningPrefabs.
void Game::TitlescreenMenuTuning::rt_Describe(rt::ClassBuilder<TitlescreenMenuTuning>& b)
{
    b.Ctor<&TitlescreenMenuTuning::Ctor>()
        .Field("OptionChangeTime", &TitlescreenMenuTuning::OptionChangeTime)
        .Field("OptionChangeTransition", &TitlescreenMenuTuning::OptionChangeTransition)
        .Field("SelectedRamp", &TitlescreenMenuTuning::SelectedRamp)
        .Field("CarouselTransitionOutDuration", &TitlescreenMenuTuning::CarouselTransitionOutDuration)
        .Field("CarouselTransitionOutAlpha", &TitlescreenMenuTuning::CarouselTransitionOutAlpha)
        .Field("CarouselTransitionOutPosition", &TitlescreenMenuTuning::CarouselTransitionOutPosition)
        .Field("CarouselTransitionInDuration", &TitlescreenMenuTuning::CarouselTransitionInDuration)
        .Field("CarouselTransitionInAlpha", &TitlescreenMenuTuning::CarouselTransitionInAlpha)
        .Field("CarouselTransitionInPosition", &TitlescreenMenuTuning::CarouselTransitionInPosition)
        .Flags(rt::kClassSerializable);
}

// Each class described above has one line here, with its full name because these lines stand
// outside the namespace. A new tuning group needs all three parts: Ctor, rt_Describe and a
// registration.
ZERUZ_REGISTER(Game::LevelSelectTransitionTuning)
ZERUZ_REGISTER(Game::PauseBasicsTuning)
ZERUZ_REGISTER(Game::PauseCloseOnSelectTuning)
ZERUZ_REGISTER(Game::SkipSharedTuning)
ZERUZ_REGISTER(Game::SkipIntroTuning)
ZERUZ_REGISTER(Game::SkipOutroTuning)
ZERUZ_REGISTER(Game::ChapterUnlockTuning)
ZERUZ_REGISTER(Game::TunnelUnlockTuning)
ZERUZ_REGISTER(Game::LevelUnlockTuning)
ZERUZ_REGISTER(Game::SettingsBasicsTuning)
ZERUZ_REGISTER(Game::SettingsTooltipTuning)
ZERUZ_REGISTER(Game::SettingsCloseTuning)
ZERUZ_REGISTER(Game::TitlescreenMenuTuning)
