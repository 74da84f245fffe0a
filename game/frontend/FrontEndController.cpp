/*
 * Gives the front end its default tuning and state, then serves the rest of the menu from them:
 * how a selected song's level is staged, the page images, the title glyphs, the loading overlay
 * and the queue of texts to draw. Start takes the shared instance, prepares the glyphs and finds
 * the overlay; OnDestroy undoes the first two. Images and glyphs each sit behind a flag, so their
 * load and release calls can be repeated without harm. Texts and labels queue in static lists that
 * DrawTexts draws and empties. The closing registrations tie fields and methods to the names the
 * engine side uses.
 */
#include "game/frontend/FrontEndController.h"

#include <limits>
#include <string>

#include "game/actors/TextureSheetLoader.h"
#include "game/camera/BootLoader.h"
#include "game/flow/GameSessionState.h"
#include "game/frontend/MenuSongSettings.h"
#include "game/menu/LoadingOverlay.h"
#include "game/menu/LayeredMenuItem.h"
#include "game/menu/MenuTextLabel.h"
#include "game/scene/Curves.h"
#include "game/services/GameTunables.h"
#include "game/services/GlyphTextMesh.h"
#include "game/services/Localization.h"
#include "game/services/PlatformServices.h"
#include "game/services/ReactionTable.h"
#include "game/services/Services.h"
#include "game/text/GlyphTextBuilder.h"
#include "game/services/TunableRecords.h"
#include "scripting-api/ZeruzEngine.AudioModule/AudioModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/FieldTexts.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture2D.h"

namespace Game
{
// Both masks start at size 1 by 1 at either end, so a wipe without tuned sizes does not scale
// them. LogoScale gets no curve here and may stay null; LogoScaleForFrame reads a null or empty
// curve as scale 1.
void MaskWipeTuning::Ctor()
{
    Duration = 1.0f;
    MaskASizeBegin = MaskASizeEnd = MaskBSizeBegin = MaskBSizeEnd = ZeruzEngine::Vector2(1.0f, 1.0f);
    Transition = rt::New<ZeruzEngine::AnimationCurve>();
    ReverseMode = true;
}

// Half a second and no reversed dissolve. The curves are not created here, so code that reads a
// record has to test them for null before evaluating, as StepMenuBeat does for the curves it uses.
void LevelTransitionRecord::Ctor()
{
    Duration = 0.5f;
    EmblemDissolveReverse = false;
}

// Builds every default before the tuned values can matter. Lists, maps and tuning objects are
// created here so that later code can use them without a null test, and -1 stands for no choice in
// the index fields. Some steps depend on earlier ones: the wipes and records must exist before
// single members of them are changed.
void FrontEndController::Ctor()
{
    m_iSelectedItem = -1;
    m_fWheelStepTime = std::numeric_limits<float>::max();
    m_WheelDragStartSign = 0;
    m_fWheelDragAngle = m_fWheelSideTime = m_fWheelSideBlend = 0.0f;
    m_hWheelEntries = rt::New<System::Collections::Generic::List<Ref<MenuPointer>>>();
    m_fWheelSpin = 0.0f;
    m_fWheelIdleScale = 1.0f;
    m_fWheelIdleX = m_fWheelIdleY = 0.0f;
    WheelTempo = 116;
    // Kind 0 matches none of the transition kinds the music and beat code tests for (1, 2, 4, 7
    // and 8), so the carousel starts with no transition running.
    m_TransitionKind = 0;
    m_hMaskTransition = rt::New<MaskTransitionState>();
    OpeningFadeTime = 1.5f;
    m_fPrologWait = m_fPrologMinTime = 0.0f;
    PrologCueValue = 0;
    m_OpenSubmenu = -1;
    // Full volume here also means silence for the page music beneath it: StepTitleMusic plays that
    // music at 1 minus this value, so a title volume of 0.25 leaves it 0.75.
    m_fTitleMusicVolume = 1.0f;
    // Every wipe's curves start empty but the prolog wipe's logo scale.
    for (Ref<MaskWipeTuning>* r : {&TitleScreenStart, &TitleScreenToProlog, &TitleScreenToSubmenu, &ReturnToTitleScreen, &TitleScreenFromSubmenu})
        *r = rt::New<MaskWipeTuning>();
    // Both keys have the value 1, so the logo keeps its size over the whole wipe. The range must
    // reach 1 because the curve is read at elapsed time over Duration.
    TitleScreenToProlog->LogoScale = ZeruzEngine::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 1.0f);
    // Each level transition exists twice: as a plain value, which StepMenuBeat reads, and as a
    // record object, which rt_Describe registers under the same name. A default changed in one has
    // to be changed in the other as well, as the dissolve direction below is.
    LevelStart = ReturnToMenu = ReturnWithUnlock = LevelTransitionTuning();
    m_hLevelStartRecord = rt::New<LevelTransitionRecord>();
    m_hReturnToMenuRecord = rt::New<LevelTransitionRecord>();
    m_hReturnWithUnlockRecord = rt::New<LevelTransitionRecord>();
    // The returns dissolve their emblems the other way.
    ReturnToMenu.EmblemDissolveReverse = ReturnWithUnlock.EmblemDissolveReverse = true;
    // The record objects get the same reversed dissolve as the plain values. The level start keeps
    // false in both forms.
    m_hReturnToMenuRecord->EmblemDissolveReverse = m_hReturnWithUnlockRecord->EmblemDissolveReverse = true;
    m_LoadingScreen = -1;
    OpeningLogoTime = 5.714f;
    m_OptionFlagA = true;
    m_OptionFlagB = false;
    EntryDelay = 3.0f;
    OpeningLeadTime = 0.5f;
    LevelSelectTransition = rt::New<LevelSelectTransitionTuning>();
    PauseBasics = rt::New<PauseBasicsTuning>();
    PauseCloseOnSelect = rt::New<PauseCloseOnSelectTuning>();
    SkipShared = rt::New<SkipSharedTuning>();
    SkipIntro = rt::New<SkipIntroTuning>();
    SkipOutro = rt::New<SkipOutroTuning>();
    ChapterUnlock = rt::New<ChapterUnlockTuning>();
    TunnelUnlock = rt::New<TunnelUnlockTuning>();
    LevelUnlock = rt::New<LevelUnlockTuning>();
    SettingsBasics = rt::New<SettingsBasicsTuning>();
    SettingsTooltip = rt::New<SettingsTooltipTuning>();
    SettingsClose = rt::New<SettingsCloseTuning>();
    TitlescreenMenu = rt::New<TitlescreenMenuTuning>();
    // The selected button grows by a quarter until the scene tunes it.
    PauseBasics->ButtonSelectionScaleShared = ZeruzEngine::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 1.25f);
    PauseTempo = 116;
    SkipTempo = 116;
    ResultsTunables = ResultsTuning();
    ResultsTempo = 132;
    m_ResultsRank = -1;
    UnlockPhases = UnlockPhasesTuning();
    UnlockTuning = UnlockTuningRecord();
    // Zero would be a valid clock reading, so a negative value marks both times as not taken yet.
    m_UnlockClockRead = m_UnlockPreviewStart = -1.0;
    for (int32_t& n : m_UnlockRevealCounts)
        n = 0;
    m_fSelectionDirection = 1.0f;
    for (int32_t& n : m_PauseEffects)
        n = 0;
    // One entry for each unlock kind, reset before it is filled. Header and Description both start
    // as the kind's own entry name, so neither is null. kUnlockEntryNames needs a name for each
    // index below kUnlockKinds.
    for (int32_t k = 0; k < kUnlockKinds; ++k)
    {
        m_UnlockEntries[k] = UnlockEntry();
        m_UnlockEntries[k].Header = rt::NewString(kUnlockEntryNames[k]);
        m_UnlockEntries[k].Description = rt::NewString(kUnlockEntryNames[k]);
    }
    m_UnlockIcon = 41;
    m_hScreens = rt::New<KeyMapObjects>();
    // One channel number for each sound, indexed by the sound's constant. PreparePageMusic copies
    // the title music and locked layer channels out of it just once, so those two slots must be
    // filled before the first StepPageMusic.
    m_Sounds = rt::NewArray<int32_t>(kSoundCount);
    // A fresh array holds zeros, and 0 would pass the music code's test for a usable channel (0 or
    // above). With -1 a sound that is not loaded is skipped instead.
    for (int32_t i = 0; i < kSoundCount; ++i)
        (*m_Sounds)[i] = -1;
    m_fModalFadeTime = 1.0f;
    // Seconds into the title music. Below this point StepTitleMusic resumes a title music that was
    // cut off, and during the idle fade StepMenuBeat holds the beat phases at this time, so
    // changing it moves both.
    IdleFadeStart = 78.0f;
    IdleFadeTime = 1.0f;
    IdleBackgroundColor = ZeruzEngine::Color(0.0f, 0.0f, 1.0f, 1.0f);
    // The title page stays whole through the idle fade until the scene
    // tunes how it fades.
    IdleSplashFade = ZeruzEngine::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 1.0f);
    IdleBackdropFade = ZeruzEngine::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 1.0f);
    IdleTitleAlpha = ZeruzEngine::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 1.0f);
    // Flat at 1, like the three curves before it. This one is read at m_fIdleFade, so the logo
    // does not shrink or grow during the fade until it is tuned.
    IdleLogoScale = ZeruzEngine::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 1.0f);
    // A negative slot is a free one. Left at 0, the slots would make IsPageDriven report the title
    // page as driven before AnimatePages had run.
    for (int32_t& d : m_DrivenPages)
        d = -1;
    m_TitleButtonSelection = 0;
    m_fTitleButtonTime = 0.0f;
    // The ceiling for a song page's music. During a move it is shared out by progress: at 0.25 the
    // page being left plays at 0.75 of it and the target at 0.25.
    m_fMusicVolume = 1.0f;
    // Sets the remaining music and beat defaults, among them -1 for the two music channels and a
    // beat value and scale of 1, so that pages are drawn at rest size before the first beat is
    // computed.
    InitCarouselMusicDefaults();
    m_fPreviewVolume = 1.0f;
    m_fOutroVolume = 1.0f;
    m_fTimeScaleFactor = 1.0f;
    m_RandomTrack = -1;
    m_hRandomTrackHistory = rt::New<System::Collections::Generic::List<int32_t>>();
    m_colourA = ZeruzEngine::Color(0.0f, 0.0f, 0.0f, 1.0f);
    m_colourB = ZeruzEngine::Color(0.0f, 0.0f, 0.0f, 1.0f);
    m_hPages = rt::New<System::Collections::Generic::List<Ref<MenuPage>>>();
    m_hCharacterSet = rt::New<System::Collections::Generic::Dictionary<int32_t, bool>>();
    // Must be a real string, not null: CollectCharacters reads its characters and length without a
    // test.
    m_MenuCharacters = rt::NewString("");
    m_GlyphsReady = false;
    m_ReturnPage = -1;
    m_LastBeatPair = -1;
    m_UnlockQueue = rt::New<System::Collections::Generic::List<int32_t>>();
    m_hSpriteItems = rt::New<KeyMap<MenuQuad>>();
    m_hChoiceSprites = rt::New<KeyMap<MenuQuad>>();
    m_hTextItems = rt::New<KeyMap<MenuTextLabel>>();
    m_hChoiceTexts = rt::New<KeyMap<MenuTextLabel>>();
    m_hEntryLabels = rt::New<KeyMap<MenuTextLabel>>();
    m_hEntryMarkers = rt::New<KeyMap<MenuQuad>>();
    m_SettingsKeys = rt::New<System::Collections::Generic::List<int32_t>>();
    m_DisplayKeys = rt::New<System::Collections::Generic::List<int32_t>>();
    m_ExtraSettingsKeys = rt::New<System::Collections::Generic::List<int32_t>>();
    // The settings screens: no close or apply running, the carousel's
    // outer slots hidden and smaller.
    m_Closing = m_RestartCloseClock = m_SwitchRequested = m_ApplySettingsPending = m_ApplyDisplayPending = m_ChoiceLatch = false;
    m_fCloseTime = m_fSwitchTime = m_fSettingsColumnY = 0.0f;
    m_ApplyCountdown = -1;
    m_SelectedIndex = 0;
    m_ResolutionIndex = -1;
    m_SettingsApplies = m_DisplayApplies = 0;
    SettingsTempo = 116;
    m_fGripDelay = m_fGripShowTime = m_fGripFadeClock = 0.0f;
    m_GripSwapPending = false;
    const float slotAlphas[5] = {0.0f, 1.0f, 1.0f, 1.0f, 0.0f}, slotScales[5] = {0.3f, 0.6f, 1.0f, 0.6f, 0.3f};
    // Slot 2 is the middle one at full size, and the slots mirror each other around it. Slot 1,
    // for example, gets alpha 1 and scale (0.6, 0.6, 1), while slot 0 gets alpha 0 and scale (0.3,
    // 0.3, 1). Depth keeps scale 1 in all five.
    for (int32_t i = 0; i < 5; ++i)
    {
        m_SettingsSlotAlphas[i] = slotAlphas[i];
        m_SettingsSlotScales[i] = ZeruzEngine::Vector3(slotScales[i], slotScales[i], 1.0f);
    }
}

namespace
{
// The tunables' transition a song record names for its level's start or
// end: by its 1-based place in the indexed list, or by name (the first of
// kind 0) for a place below 1; null when there is none.
Ref<TransitionDef> FindLevelPreset(const MenuLevelStaging& staging)
{
    // Asked of the tunables the session has; a question creates none.
    Ref<GameTunables> tunables = Services::m_hTunables;
    // A session without tunables, or tunables without transitions, ends in null, the same answer
    // as a preset that is not found.
    Ref<TransitionTunables> t = tunables != nullptr ? tunables->GetTransitionTunables() : nullptr;
    if (t == nullptr)
        return nullptr;
    // The place counts from 1 and the array from 0: with five definitions, place 3 reads index 2,
    // and place 6 gives null. A place past the end does not fall back to the name.
    if (staging.m_iPreset >= 1)
        return t->m_hDefinitions != nullptr && staging.m_iPreset <= t->m_hDefinitions->get_Length() ? (*t->m_hDefinitions)[staging.m_iPreset - 1] : nullptr;
    // Reached for places of 0 and below. Without a name there is nothing to look up.
    return staging.m_hPresetName != nullptr ? t->FindNamed(staging.m_hPresetName) : nullptr;
}
}  // namespace

// Splits a song's staging into its parts for the caller. There are two cases: with an override,
// fade is true, seconds holds the record's own length and the result is null; without one, fade is
// false, seconds is 0 and the result is the named preset, or null if none is found. A null result
// alone therefore does not mean that nothing was staged. The outputs are cleared first, so an
// early return leaves no old values in them.
Ref<TransitionDef> FrontEndController::GetLevelTransition(bool start, bool* fade, float* seconds, Ref<ZeruzEngine::Texture>* texture,
                                                          Ref<System::Object>* a, Ref<System::Object>* b, Ref<CurveRGBA>* colours)
{
    *fade = false;
    *seconds = 0.0f;
    *texture = nullptr;
    *a = nullptr;
    *b = nullptr;
    *colours = nullptr;
    // Only a song page's level is staged by its record; the title page and
    // places past the pages give nothing.
    if (!HasSongSelection())
        return nullptr;
    // HasSongSelection comes first because the page index and the page's settings are used from
    // here on without further tests.
    Ref<MenuPage> page = m_hPages->get_Item(m_CurrentPage);
    const MenuLevelStaging staging = page->m_hSettings->GetStaging(start);
    *fade = staging.m_bOverride;
    *seconds = staging.m_bOverride ? staging.m_fSeconds : 0.0f;
    *texture = staging.m_hTexture;
    // A backdrop that is no longer alive is left out, so a stays null. The texture, fade curve and
    // colours are passed on as they are, whether or not the record overrides the preset.
    if (IsMenuObjectAlive(staging.m_hBackdrop.Get()))
        *a = staging.m_hBackdrop;
    *b = staging.m_hFadeCurve;
    *colours = start ? page->m_hRampA : page->m_hRampB;
    return staging.m_bOverride ? nullptr : FindLevelPreset(staging);
}

// How long the selected song's level end takes, in the same order of choice as GetLevelTransition:
// the record's own seconds if it overrides, otherwise the duration of its preset. No song page or
// no preset gives -1, so callers test for a value below 0.
float FrontEndController::GetLevelEndValue()
{
    if (!HasSongSelection())
        return -1.0f;
    const MenuLevelStaging staging = m_hPages->get_Item(m_CurrentPage)->m_hSettings->GetStaging(false);
    if (staging.m_bOverride)
        return staging.m_fSeconds;
    Ref<TransitionDef> preset = FindLevelPreset(staging);
    return preset != nullptr ? preset->m_fDuration : -1.0f;
}

// Turns the length of the level's end into an offset back from the end: 2.5 seconds become -2.5.
// The missing value has to be caught before the sign changes, or -1 would come out as 1.
float FrontEndController::GetSelectedStart()
{
    // The flow reaches the level's final stretch that long before the
    // runner's end, so that the leave transition ends with the level.
    const float value = GetLevelEndValue();
    return value < 0.0f ? -1.0f : -value;
}

void FrontEndController::SetOverlayTextAlpha(float a)
{
    if (IsMenuObjectAlive(m_hOverlayText.Get()))
        m_hOverlayText->SetAlpha(a);
}

// Runs once the scene's object is up. The instance is set before the glyphs and overlay are
// prepared, and neither of those is required: without a font the glyphs stay unready, and without
// the boot camera's object there is just no overlay.
void FrontEndController::Start()
{
    SubscribePlatformEvents();
    SetInstance(this);
    set_useGUILayout(false);
    // The flow has prepared the services before it loads this scene; the
    // menu glyphs are this controller's own.
    InitGlyphs();
    // The boot's overlay lives on its camera's object, kept across the
    // load of the scene this controller is in.
    Ref<ZeruzEngine::GameObject> holder = ZeruzEngine::GameObject::Find(rt::NewString(BootLoader::kCameraName));
    // Null is an expected result. ShowLoadingOverlay then returns false and IsLoadingOverlayDone
    // returns true, so a caller waiting for the overlay is not held up.
    m_hLoadingOverlay = holder != nullptr ? holder->GetComponent<LoadingOverlay>() : nullptr;
}

// Removes the glyph handler, which is bound to this object and must not be called after it has
// gone. The shared instance is cleared only if it still points here, so a controller that has
// already taken the place keeps it.
void FrontEndController::OnDestroy()
{
    ReleaseGlyphs();
    if (s_hInstance.Get() == this)
        s_hInstance = nullptr;
}

// Registered under the engine name OnApplicationPause. Without a session the event is dropped, not
// kept for later.
void FrontEndController::ForwardAppEvent(bool flag)
{
    if (Ref<GameSessionState> session = Session())
        session->OnAppEvent(flag);
}

// Registered as OnApplicationQuit. The reactions are reset while the platform services are still
// up, because Stop comes last.
void FrontEndController::QuitToSystem()
{
    if (Services::m_hReactions != nullptr)
        Services::m_hReactions->Reset();
    PlatformServices::GetInstance().Stop();
}

// Loads the shared texture assets once and hands them to each living tile that uses them. If the
// assets are not alive, the flag stays false, so a later call can still load them.
void FrontEndController::LoadPageImages()
{
    if (m_TexturesLoaded || !IsMenuObjectAlive(m_hTextureAssets.Get()))
        return;
    m_TexturesLoaded = true;
    // The assets are loaded before any tile is given them, so that SetAtlas works on loaded
    // textures.
    m_hTextureAssets->Load();
    for (int32_t i = 0; m_hTextureUsers != nullptr && i < m_hTextureUsers->get_Count(); ++i)
        if (Ref<MenuTile> tile = m_hTextureUsers->get_Item(i); IsMenuObjectAlive(tile.Get()))
            tile->SetAtlas(m_hTextureAssets);
}

// Undoes LoadPageImages in the opposite order: the tiles let go of their textures first, then the
// assets are unloaded, so no tile is left pointing at an unloaded texture. Without an earlier load
// it does nothing.
void FrontEndController::ReleasePageImages()
{
    if (!m_TexturesLoaded)
        return;
    m_TexturesLoaded = false;
    for (int32_t i = 0; m_hTextureUsers != nullptr && i < m_hTextureUsers->get_Count(); ++i)
        if (Ref<MenuTile> tile = m_hTextureUsers->get_Item(i); IsMenuObjectAlive(tile.Get()))
            tile->ClearTexture();
    // The assets may have been destroyed since the load. The tiles have been cleared by then in
    // either case.
    if (IsMenuObjectAlive(m_hTextureAssets.Get()))
        m_hTextureAssets->Unload();
}

// Prepares the builder for the title glyphs and asks for the characters the pages need. With no
// localization or font it returns with the flag still false, so it can be called again later.
void FrontEndController::InitGlyphs()
{
    if (m_GlyphsReady)
        return;
    Ref<Localization> l = Services::GetLocalization();
    if (l == nullptr || ZeruzEngine::Object::op_Equality(l->GetFont().Get(), nullptr))
        return;
    m_hGlyphBuilder = GlyphTextBuilder::GetShared(l->GetFont(), 0, false);
    // Set before the request below, because RequestMenuGlyphs does nothing while this flag is
    // false.
    m_GlyphsReady = true;
    CollectMenuCharacters();
    RequestMenuGlyphs();
    // The handler is kept in a member so that ReleaseGlyphs can remove the very one that was
    // added.
    m_hOnGlyphsChanged = FontsChangedHandler::Bind<&FrontEndController::OnGlyphTexturesChanged>(this);
    GlyphTextBuilder::add_FontsChanged(m_hOnGlyphsChanged);
}

void FrontEndController::ReleaseGlyphs()
{
    if (!m_GlyphsReady)
        return;
    GlyphTextBuilder::remove_FontsChanged(m_hOnGlyphsChanged);
    m_hOnGlyphsChanged = nullptr;
    m_GlyphsReady = false;
}

// The reasons are bit flags, and only the one for destroyed glyphs matters here; a change without
// that bit leaves the requested glyphs in place. Otherwise the characters are collected afresh,
// since the localized titles may have changed, and requested again.
void FrontEndController::OnGlyphTexturesChanged(int32_t reasons)
{
    if ((reasons & GlyphTextBuilder::kGlyphsDestroyed) == 0)
        return;
    // A language change may bring its own font: the titles go to the
    // builder of the font they are now drawn in.
    Ref<Localization> l = Services::GetLocalization();
    // With no font to be had, the previous builder stays in use.
    if (l != nullptr && !ZeruzEngine::Object::op_Equality(l->GetFont().Get(), nullptr))
        m_hGlyphBuilder = GlyphTextBuilder::GetShared(l->GetFont(), 0, false);
    CollectMenuCharacters();
    RequestMenuGlyphs();
}

void FrontEndController::RequestMenuGlyphs()
{
    if (m_GlyphsReady && m_hGlyphBuilder != nullptr)
        m_hGlyphBuilder->Prefetch(m_MenuCharacters, kMenuGlyphSize, true);
}

// Starts over from nothing and gathers the characters of all page titles and subtitles, the
// chapters' included. The set and the string are reset together: the set records what the string
// already holds, so an old set would keep characters out of a new string.
void FrontEndController::CollectMenuCharacters()
{
    m_hCharacterSet = rt::New<System::Collections::Generic::Dictionary<int32_t, bool>>();
    m_MenuCharacters = rt::NewString("");
    for (int32_t p = 0; p < GetPageCount(); ++p)
    {
        MenuPage* page = m_hPages->get_Item(p).Get();
        // Pages without settings have no titles to offer and are passed over.
        if (page == nullptr || ZeruzEngine::Object::op_Equality(page->m_hSettings.Get(), nullptr))
            continue;
        CollectCharacters(page->m_hSettings->m_hTitleKey);
        CollectCharacters(page->m_hSettings->m_hSubtitleKey);
        CollectCharacters(page->m_hSettings->m_hChapterTitleKey);
        CollectCharacters(page->m_hSettings->m_hChapterSubtitleKey);
    }
}

// Adds the characters of one localized text that are not in the string yet, in order of first use.
// If the string holds A, the text ABBA adds only B and gives AB. Without localization the key
// itself is read as the text; a null text adds nothing.
void FrontEndController::CollectCharacters(Ref<System::String> key)
{
    Ref<Localization> l = Services::GetLocalization();
    Ref<System::String> text = l != nullptr ? l->LocalizeName(key) : key;
    if (text == nullptr)
        return;
    // Works on a local copy and stores the result once at the end, instead of making a new string
    // for each character.
    std::u16string chars(m_MenuCharacters->Chars(), size_t(m_MenuCharacters->get_Length()));
    const size_t before = chars.size();
    for (int32_t i = 0; i < text->get_Length(); ++i)
    {
        const char16_t c = text->Chars()[i];
        if (m_hCharacterSet->ContainsKey(int32_t(c)))
            continue;
        m_hCharacterSet->Add(int32_t(c), true);
        chars += c;
    }
    // The string only ever grows here, so an equal length means nothing was added and the old
    // string can stay.
    if (chars.size() != before)
        m_MenuCharacters = rt::NewStringUtf16(chars.data(), int32_t(chars.size()));
}

// The result tells whether there is an overlay at all, not whether this call showed it. Show is
// called only from the hidden state, so repeated calls do not restart an overlay that is already
// up.
bool FrontEndController::ShowLoadingOverlay()
{
    if (m_hLoadingOverlay == nullptr)
        return false;
    if (m_hLoadingOverlay->GetState() == LoadingOverlay::kHidden)
        m_hLoadingOverlay->Show(m_hCamera);
    return true;
}

void FrontEndController::HideLoadingOverlay(bool hideFully)
{
    if (m_hLoadingOverlay != nullptr && m_hLoadingOverlay->GetState() != LoadingOverlay::kHidden)
        m_hLoadingOverlay->Finish(hideFully);
}

// Finished counts as done as well as hidden, so a caller need not wait for the overlay to go away
// fully.
bool FrontEndController::IsLoadingOverlayDone()
{
    if (m_hLoadingOverlay == nullptr)
        return true;
    const int32_t state = m_hLoadingOverlay->GetState();
    return state == LoadingOverlay::kHidden || state == LoadingOverlay::kFinished;
}

void FrontEndController::SetBackgroundColour(ZeruzEngine::Color c)
{
    if (m_hCamera != nullptr)
        m_hCamera->set_backgroundColor(c);
}

// Queues a text for the next DrawTexts. The list is created on first use and shared by all
// callers, and a text that is already queued is not added again, so it is drawn once however often
// it is registered.
void FrontEndController::RegisterText(Ref<GlyphTextMesh> text)
{
    if (s_hTexts == nullptr)
        s_hTexts = rt::New<System::Collections::Generic::List<Ref<GlyphTextMesh>>>();
    for (int32_t i = 0; i < s_hTexts->get_Count(); ++i)
        if (s_hTexts->get_Item(i) == text)
            return;
    s_hTexts->Add(text);
}

// The same queue for labels, with the same guard against drawing one twice. The order of adding is
// the order of drawing.
void FrontEndController::AddLabelToDraw(Ref<MenuTextLabel> label)
{
    if (s_hLabels == nullptr)
        s_hLabels = rt::New<System::Collections::Generic::List<Ref<MenuTextLabel>>>();
    for (int32_t i = 0; i < s_hLabels->get_Count(); ++i)
        if (s_hLabels->get_Item(i) == label)
            return;
    s_hLabels->Add(label);
}

// Draws and empties both queues, so whatever should stay on screen has to be queued again before
// the next call. Labels come first: a text registered while a label draws is still drawn in this
// same pass.
void FrontEndController::DrawTexts()
{
    if (s_hLabels != nullptr)
    {
        for (int32_t i = 0; i < s_hLabels->get_Count(); ++i)
            if (Ref<MenuTextLabel> label = s_hLabels->get_Item(i); !ZeruzEngine::Object::op_Equality(label.Get(), nullptr))
                label->Draw();
        // Emptied only after the loop, since the loop reads the list by index.
        s_hLabels->Clear();
    }
    if (s_hTexts == nullptr)
        return;
    for (int32_t i = 0; i < s_hTexts->get_Count(); ++i)
        if (Ref<GlyphTextMesh> text = s_hTexts->get_Item(i); text != nullptr)
            text->Draw();
    s_hTexts->Clear();
}

// Registers the fields and methods by name. The strings are the outside names and need not match
// the members: LevelStart, ReturnToMenu and ReturnWithUnlock lead to the record objects, not to
// the plain values that share those names. Renaming a member is harmless here, while changing its
// string breaks the link to whatever uses the old name.
void FrontEndController::rt_Describe(rt::ClassBuilder<FrontEndController>& b)
{
    b.Ctor<&FrontEndController::Ctor>()
        .Field("m_State", &FrontEndController::m_State, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("OpeningLogoTime", &FrontEndController::OpeningLogoTime)
        .Field("OpeningLeadTime", &FrontEndController::OpeningLeadTime)
        .Field("m_bLevelFlag", &FrontEndController::m_bLevelFlag)
        .Field("m_iSelectedItem", &FrontEndController::m_iSelectedItem)
        .Field("m_bOverlayShown", &FrontEndController::m_bOverlayShown)
        .Field("m_bOverlayModal", &FrontEndController::m_bOverlayModal)
        .Field("m_fModalFadeTime", &FrontEndController::m_fModalFadeTime)
        .Field("m_colourA", &FrontEndController::m_colourA)
        .Field("m_colourB", &FrontEndController::m_colourB)
        .Field("m_hCamera", &FrontEndController::m_hCamera)
        .Field("m_iLayoutRefreshes", &FrontEndController::m_iLayoutRefreshes)
        .Field("m_hPages", &FrontEndController::m_hPages, rt::kFieldPrivate)
        .Field("m_CurrentPage", &FrontEndController::m_CurrentPage, rt::kFieldPrivate)
        .Field("m_ReturnPage", &FrontEndController::m_ReturnPage, rt::kFieldPrivate)
        .Field("m_CampaignMode", &FrontEndController::m_CampaignMode, rt::kFieldPrivate)
        .Field("m_UnlockNext", &FrontEndController::m_UnlockNext, rt::kFieldPrivate)
        .Field("m_FinalPageFinished", &FrontEndController::m_FinalPageFinished, rt::kFieldPrivate)
        .Field("m_UnlockQueue", &FrontEndController::m_UnlockQueue, rt::kFieldPrivate)
        .Field("m_WheelSideB", &FrontEndController::m_WheelSideB, rt::kFieldPrivate)
        .Field("WheelTempo", &FrontEndController::WheelTempo)
        .Field("m_hTextureAssets", &FrontEndController::m_hTextureAssets)
        .Field("IdleSplashFade", &FrontEndController::IdleSplashFade)
        .Field("IdleBackdropFade", &FrontEndController::IdleBackdropFade)
        .Field("IdleTitleAlpha", &FrontEndController::IdleTitleAlpha)
        .Field("IdleLogoScale", &FrontEndController::IdleLogoScale)
        .Field("IdleFadeStart", &FrontEndController::IdleFadeStart)
        .Field("IdleFadeTime", &FrontEndController::IdleFadeTime)
        .Field("IdleBackgroundColor", &FrontEndController::IdleBackgroundColor)
        .Field("TitleTempo", &FrontEndController::TitleTempo)
        .Field("LockedCutoff", &FrontEndController::LockedCutoff)
        .Field("BeatCurve", &FrontEndController::BeatCurve);
    // The tuning groups under the headings the scene's author sees.
    ZeruzEngine::WithTexts(b)
        .Field("LevelSelectTransition", &FrontEndController::LevelSelectTransition)
        .Attribute<ZeruzEngine::HeaderAttribute>("Level Select Transition")
        .Field("PauseBasics", &FrontEndController::PauseBasics)
        .Attribute<ZeruzEngine::HeaderAttribute>("Pause Basics")
        .Field("PauseCloseOnSelect", &FrontEndController::PauseCloseOnSelect)
        .Attribute<ZeruzEngine::HeaderAttribute>("Pause Close On Select")
        .Field("SkipShared", &FrontEndController::SkipShared)
        .Attribute<ZeruzEngine::HeaderAttribute>("Skip (Shared)")
        .Field("SkipIntro", &FrontEndController::SkipIntro)
        .Attribute<ZeruzEngine::HeaderAttribute>("Skip Intro")
        .Field("SkipOutro", &FrontEndController::SkipOutro)
        .Attribute<ZeruzEngine::HeaderAttribute>("Skip Outro")
        .Field("ChapterUnlock", &FrontEndController::ChapterUnlock)
        .Attribute<ZeruzEngine::HeaderAttribute>("Chapter Unlock")
        .Field("TunnelUnlock", &FrontEndController::TunnelUnlock)
        .Attribute<ZeruzEngine::HeaderAttribute>("Tunnel Unlock")
        .Field("LevelUnlock", &FrontEndController::LevelUnlock)
        .Attribute<ZeruzEngine::HeaderAttribute>("Level Unlock")
        .Field("TitleScreenStart", &FrontEndController::TitleScreenStart)
        .Attribute<ZeruzEngine::HeaderAttribute>("Title Screen Start")
        .Field("TitleScreenToProlog", &FrontEndController::TitleScreenToProlog)
        .Attribute<ZeruzEngine::HeaderAttribute>("Title Screen To Prolog")
        .Field("TitleScreenToSubmenu", &FrontEndController::TitleScreenToSubmenu)
        .Attribute<ZeruzEngine::HeaderAttribute>("Title Screen To Submenu")
        .Field("ReturnToTitleScreen", &FrontEndController::ReturnToTitleScreen)
        .Attribute<ZeruzEngine::HeaderAttribute>("Return To Title Screen")
        .Field("TitleScreenFromSubmenu", &FrontEndController::TitleScreenFromSubmenu)
        .Attribute<ZeruzEngine::HeaderAttribute>("Title Screen From Submenu")
        .Field("LevelStart", &FrontEndController::m_hLevelStartRecord)
        .Attribute<ZeruzEngine::HeaderAttribute>("Level Start")
        .Field("ReturnToMenu", &FrontEndController::m_hReturnToMenuRecord)
        .Attribute<ZeruzEngine::HeaderAttribute>("Return To Menu")
        .Field("ReturnWithUnlock", &FrontEndController::m_hReturnWithUnlockRecord)
        .Attribute<ZeruzEngine::HeaderAttribute>("Return With Unlock")
        .Field("SettingsBasics", &FrontEndController::SettingsBasics)
        .Attribute<ZeruzEngine::HeaderAttribute>("Settings Basics")
        .Field("SettingsTooltip", &FrontEndController::SettingsTooltip)
        .Attribute<ZeruzEngine::HeaderAttribute>("Settings Tooltip")
        .Field("SettingsClose", &FrontEndController::SettingsClose)
        .Attribute<ZeruzEngine::HeaderAttribute>("Settings Close")
        .Field("TitlescreenMenu", &FrontEndController::TitlescreenMenu)
        .Attribute<ZeruzEngine::HeaderAttribute>("Titlescreen Menu");
    // Continues on the plain builder, as these fields carry no heading. The methods at the end go
    // by engine message names, so QuitToSystem answers to OnApplicationQuit and EngineUpdate to
    // Update.
    b.Field("OpeningFadeTime", &FrontEndController::OpeningFadeTime)
        .Field("m_UseSecondColours", &FrontEndController::m_UseSecondColours)
        .Field("m_OptionFlagA", &FrontEndController::m_OptionFlagA)
        .Field("m_OptionFlagB", &FrontEndController::m_OptionFlagB)
        .Field("EntryDelay", &FrontEndController::EntryDelay)
        .Field("PauseTempo", &FrontEndController::PauseTempo)
        .Field("SkipTempo", &FrontEndController::SkipTempo)
        .Field("ResultsTempo", &FrontEndController::ResultsTempo)
        .Field("OpeningRampTexture", &FrontEndController::OpeningRampTexture)
        .Field("RevealRampTexture", &FrontEndController::RevealRampTexture)
        .Field("BeatRampTexture", &FrontEndController::BeatRampTexture)
        .Field("PrologMusicClip", &FrontEndController::PrologMusicClip)
        .Field("PrologCueValue", &FrontEndController::PrologCueValue)
        .Field("PrologCueText", &FrontEndController::PrologCueText)
        .Field("SettingsTempo", &FrontEndController::SettingsTempo)
        .StaticField("s_hTexts", &s_hTexts)
        .StaticField("s_hLabels", &s_hLabels)
        .StaticField("s_hSettingsSprites", &s_hSettingsSprites)
        .StaticField("s_hSettingsLabels", &s_hSettingsLabels)
        .StaticField("s_hDisplaySprites", &s_hDisplaySprites)
        .StaticField("s_hExtraSprites", &s_hExtraSprites)
        .StaticField("s_hExtraLabels", &s_hExtraLabels)
        .StaticField("s_hInstance", &s_hInstance)
        .Method<&FrontEndController::Start>("Start")
        .Method<&FrontEndController::OnDestroy>("OnDestroy")
        .Method<&FrontEndController::QuitToSystem>("OnApplicationQuit")
        .Method<&FrontEndController::ForwardAppEvent>("OnApplicationPause")
        .Method<&FrontEndController::EngineUpdate>("Update")
        .Method<&FrontEndController::EngineLateUpdate>("LateUpdate");
}
}  // namespace Game

// Describes one wipe's tuning. The serializable flag marks it as data that can be stored inside
// another object, as the controller holds five of them. Fields the constructor does not set still
// need their entry here to be known by name.
void Game::MaskWipeTuning::rt_Describe(rt::ClassBuilder<MaskWipeTuning>& b)
{
    b.Ctor<&MaskWipeTuning::Ctor>()
        .Field("Duration", &MaskWipeTuning::Duration)
        .Field("LogoScale", &MaskWipeTuning::LogoScale)
        .Field("TextAlpha", &MaskWipeTuning::TextAlpha)
        .Field("MaskATexture", &MaskWipeTuning::MaskATexture)
        .Field("MaskAPosBegin", &MaskWipeTuning::MaskAPosBegin)
        .Field("MaskAPosEnd", &MaskWipeTuning::MaskAPosEnd)
        .Field("MaskASizeBegin", &MaskWipeTuning::MaskASizeBegin)
        .Field("MaskASizeEnd", &MaskWipeTuning::MaskASizeEnd)
        .Field("MaskAAngleBegin", &MaskWipeTuning::MaskAAngleBegin)
        .Field("MaskAAngleEnd", &MaskWipeTuning::MaskAAngleEnd)
        .Field("MaskBTexture", &MaskWipeTuning::MaskBTexture)
        .Field("MaskBPosBegin", &MaskWipeTuning::MaskBPosBegin)
        .Field("MaskBPosEnd", &MaskWipeTuning::MaskBPosEnd)
        .Field("MaskBSizeBegin", &MaskWipeTuning::MaskBSizeBegin)
        .Field("MaskBSizeEnd", &MaskWipeTuning::MaskBSizeEnd)
        .Field("MaskBAngleBegin", &MaskWipeTuning::MaskBAngleBegin)
        .Field("MaskBAngleEnd", &MaskWipeTuning::MaskBAngleEnd)
        .Field("RampTexture", &MaskWipeTuning::RampTexture)
        .Field("Transition", &MaskWipeTuning::Transition)
        .Field("ReverseMode", &MaskWipeTuning::ReverseMode)
        .Flags(rt::kClassSerializable);
}

// Describes the record form of a level transition, used for the controller's three transition
// records. A new curve needs an entry here to be reachable by name.
void Game::LevelTransitionRecord::rt_Describe(rt::ClassBuilder<LevelTransitionRecord>& b)
{
    b.Ctor<&LevelTransitionRecord::Ctor>()
        .Field("Duration", &LevelTransitionRecord::Duration)
        .Field("MusicVolume", &LevelTransitionRecord::MusicVolume)
        .Field("BeatScaleMultiplied", &LevelTransitionRecord::BeatScaleMultiplied)
        .Field("BGAlpha", &LevelTransitionRecord::BGAlpha)
        .Field("BGOverlayRamp", &LevelTransitionRecord::BGOverlayRamp)
        .Field("TextAlpha", &LevelTransitionRecord::TextAlpha)
        .Field("CamOrthoOffset", &LevelTransitionRecord::CamOrthoOffset)
        .Field("EmblemColorRamp", &LevelTransitionRecord::EmblemColorRamp)
        .Field("EmblemAlpha", &LevelTransitionRecord::EmblemAlpha)
        .Field("EmblemDissolve", &LevelTransitionRecord::EmblemDissolve)
        .Field("EmblemDissolveReverse", &LevelTransitionRecord::EmblemDissolveReverse)
        .Field("EmblemOffsetY", &LevelTransitionRecord::EmblemOffsetY)
        .Field("EmblemScaleMultiplied", &LevelTransitionRecord::EmblemScaleMultiplied)
        .Field("LockedEmblemAlpha", &LevelTransitionRecord::LockedEmblemAlpha)
        .Field("LockedEmblemScaleMultiplied", &LevelTransitionRecord::LockedEmblemScaleMultiplied)
        .Flags(rt::kClassSerializable);
}

// The registrations stand outside the namespace and so use full names. Each type described above
// has its own line.
ZERUZ_REGISTER(Game::LevelTransitionRecord)
ZERUZ_REGISTER(Game::MaskWipeTuning)
ZERUZ_REGISTER(Game::FrontEndController)
