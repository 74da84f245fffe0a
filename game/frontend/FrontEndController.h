// The front end as the flow sees it, in the form of a game without menus:
// its state number, its selection and overlay flags, its two background
// colours and the camera they go to.  Nothing is selected, no overlay is
// open and no transition of its own is offered.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>
#include <functional>

#include "game/frontend/MenuBeatClock.h"
#include "game/frontend/MenuSettings.h"
#include "game/menu/MenuGroup.h"
#include "game/menu/MenuTextLabel.h"
#include "game/scoring/LevelSelectScoreDisplay.h"
#include "platform/managed/Corlib.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Color.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Rect.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/Behaviour.h"

namespace ZeruzEngine
{
struct AnimationCurve;
struct Animator;
struct AudioClip;
struct AudioSource;
struct Camera;
struct GameObject;
struct Material;
struct RenderTexture;
struct Renderer;
struct Texture;
struct Texture2D;
struct Transform;
}  // namespace ZeruzEngine

namespace Game
{
using rt::Ref;
struct CurveRGBA;
struct TransitionDef;
struct LevelSelectTunables;
struct MusicTrackPlayer;
struct GlyphTextMesh;
struct LoadingOverlay;
struct TextureSheetLoader;

struct GameSessionState;
struct PlatformProfile;
struct SceneNode;

// Whether an engine object is still there: a destroyed one compares equal to null.
inline bool IsMenuObjectAlive(ZeruzEngine::Object* o)
{
    return !ZeruzEngine::Object::op_Equality(o, nullptr);
}

// A touch button: its text slides right (flag set) or left while pressed;
// the sprite's rectangle is the area it answers in.
struct MenuHitRect : System::Object
{
    bool m_Direction;
    Ref<MenuTextLabel> m_hText;
    Ref<MenuQuad> m_hSprite;
    // The sprite's area as last refreshed, whether a finger holds it, and
    // the 0..1 press fade that slides and tints the text.
    ZeruzEngine::Rect m_Rect;
    bool m_Pressed;
    float m_fFade;
    ZERUZ_CLASS(MenuHitRect, System::Object, "Game.dll", "Game", "MenuHitRect");
};

// One page of the title menu: its root, its spare node and text, and its
// options' texts and nodes in option order.
struct MenuSlot : System::Object
{
    Ref<ZeruzEngine::Transform> m_hRoot;
    Ref<MenuTextLabel> m_hSpareText;
    Ref<SceneNode> m_hSpareNode;
    Ref<System::Collections::Generic::List<Ref<MenuTextLabel>>> m_hOptionTexts;
    Ref<System::Collections::Generic::List<Ref<SceneNode>>> m_hOptionNodes;
    void Ctor();
    ZERUZ_CLASS(MenuSlot, System::Object, "Game.dll", "Game", "MenuSlot");
};

// A mask wipe's tuning: two textured masks whose position (1920 x 1080
// reference pixels), size and angle run from begin to end while the
// progress follows `Transition`, with a ramp and a reverse flag.  The
// scene authors it on the front end's component.
struct MaskWipeTuning : System::Object
{
    float Duration;
    Ref<ZeruzEngine::AnimationCurve> LogoScale, TextAlpha;
    Ref<ZeruzEngine::Texture> MaskATexture;
    ZeruzEngine::Vector2 MaskAPosBegin, MaskAPosEnd;
    ZeruzEngine::Vector2 MaskASizeBegin, MaskASizeEnd;
    float MaskAAngleBegin, MaskAAngleEnd;
    Ref<ZeruzEngine::Texture> MaskBTexture;
    ZeruzEngine::Vector2 MaskBPosBegin, MaskBPosEnd;
    ZeruzEngine::Vector2 MaskBSizeBegin, MaskBSizeEnd;
    float MaskBAngleBegin, MaskBAngleEnd;
    Ref<ZeruzEngine::Texture> RampTexture;
    Ref<ZeruzEngine::AnimationCurve> Transition;
    bool ReverseMode;
    void Ctor();
    ZERUZ_CLASS(MaskWipeTuning, System::Object, "Game.dll", "Game", "MaskWipeTuning");
};

// The running wipe's working copy: positions already in screen units.
struct MaskTransitionState : System::Object
{
    bool ReverseMode;
    Ref<ZeruzEngine::Texture> RampTexture;
    Ref<ZeruzEngine::AnimationCurve> Transition;
    Ref<ZeruzEngine::Texture> MaskATexture;
    ZeruzEngine::Vector2 MaskAPosBegin, MaskAPosEnd, MaskASizeBegin, MaskASizeEnd;
    float MaskAAngleBegin, MaskAAngleEnd;
    Ref<ZeruzEngine::Texture> MaskBTexture;
    ZeruzEngine::Vector2 MaskBPosBegin, MaskBPosEnd, MaskBSizeBegin, MaskBSizeEnd;
    float MaskBAngleBegin, MaskBAngleEnd;
    ZERUZ_CLASS(MaskTransitionState, System::Object, "Game.dll", "Game", "MaskTransitionState");
};

// A level transition's tuning as the scene authors it (a level start,
// a return to the menu, a return with an unlock): curves over the
// transition's progress and two colour ramps, baked when the front end is
// built into the working record the transitions read.
struct LevelTransitionRecord : System::Object
{
    float Duration;
    Ref<ZeruzEngine::AnimationCurve> MusicVolume, BeatScaleMultiplied, BGAlpha;
    Ref<ZeruzEngine::Texture2D> BGOverlayRamp;
    Ref<ZeruzEngine::AnimationCurve> TextAlpha, CamOrthoOffset;
    Ref<ZeruzEngine::Texture2D> EmblemColorRamp;
    Ref<ZeruzEngine::AnimationCurve> EmblemAlpha, EmblemDissolve;
    bool EmblemDissolveReverse;
    Ref<ZeruzEngine::AnimationCurve> EmblemOffsetY, EmblemScaleMultiplied, LockedEmblemAlpha, LockedEmblemScaleMultiplied;
    void Ctor();
    ZERUZ_CLASS(LevelTransitionRecord, System::Object, "Game.dll", "Game", "LevelTransitionRecord");
};

// The front end's tuning groups as the scene authors them, one record
// per inspector group; the defaults are a new controller's.
struct LevelSelectTransitionTuning : System::Object
{
    float TransitionTimeSec;
    float FastTransitionTimeSec;
    float FastTransitionDelaySec;
    float FastTransitionAccTimeSec;
    float AbortThresholdNorm;
    float AdditivePitch;
    float MusicLowestVolume;
    float SwipeMovementScaler;
    Ref<ZeruzEngine::AnimationCurve> TransitionCurve;
    Ref<ZeruzEngine::Texture2D> PrevRamp;
    Ref<ZeruzEngine::Texture2D> NextRamp;
    Ref<ZeruzEngine::AnimationCurve> CamOrthoCurve;
    Ref<ZeruzEngine::AnimationCurve> CamRotationCurve;
    float DividerWidth;
    Ref<ZeruzEngine::AnimationCurve> DividerScaleCurve;
    Ref<ZeruzEngine::AnimationCurve> DividerAlphaCurve;
    Ref<ZeruzEngine::AnimationCurve> EmblemFadeInCurve;
    Ref<ZeruzEngine::AnimationCurve> EmblemFadeOutCurve;
    Ref<ZeruzEngine::AnimationCurve> ItemFadeInCurve;
    Ref<ZeruzEngine::AnimationCurve> ItemFadeOutCurve;
    void Ctor();
    ZERUZ_CLASS(LevelSelectTransitionTuning, System::Object, "Game.dll", "Game", "LevelSelectTransitionTuning");
};

struct PauseBasicsTuning : System::Object
{
    float SelectionChangeDuration;
    float SelectionChangeCooldown;
    Ref<ZeruzEngine::Texture2D> SelectedRamp;
    Ref<ZeruzEngine::Texture2D> NotSelectedRamp;
    Ref<ZeruzEngine::AnimationCurve> ButtonIdleScale;
    Ref<ZeruzEngine::AnimationCurve> ButtonIdleTranslateShared;
    Ref<ZeruzEngine::AnimationCurve> ButtonSelectionScaleShared;
    Ref<ZeruzEngine::AnimationCurve> ButtonSelectionCamOrtho;
    Ref<ZeruzEngine::AnimationCurve> ButtonSelectionCamRotation;
    float ButtonDeltaY;
    float ButtonDeltaYTouch;
    void Ctor();
    ZERUZ_CLASS(PauseBasicsTuning, System::Object, "Game.dll", "Game", "PauseBasicsTuning");
};

struct PauseCloseOnSelectTuning : System::Object
{
    float Duration;
    float SelectedFadePercent;
    Ref<ZeruzEngine::AnimationCurve> SelectedScale;
    Ref<ZeruzEngine::Texture2D> BGOverlayRamp;
    void Ctor();
    ZERUZ_CLASS(PauseCloseOnSelectTuning, System::Object, "Game.dll", "Game", "PauseCloseOnSelectTuning");
};

struct SkipSharedTuning : System::Object
{
    Ref<ZeruzEngine::Texture2D> DialogTextRamp;
    float SelectionChangeDuration;
    float SelectionChangeCooldown;
    void Ctor();
    ZERUZ_CLASS(SkipSharedTuning, System::Object, "Game.dll", "Game", "SkipSharedTuning");
};

struct SkipIntroTuning : System::Object
{
    float Duration;
    Ref<ZeruzEngine::AnimationCurve> MusicVolumeFadeIn;
    Ref<ZeruzEngine::AnimationCurve> BGAlpha;
    Ref<ZeruzEngine::Texture2D> BGOverlayRamp;
    Ref<System::String> CardAnim;
    float TextDelay;
    float DialogTextFadeInTime;
    float DialogTextFadeInDelayBetween;
    float MenuOptionsFadeTime;
    void Ctor();
    ZERUZ_CLASS(SkipIntroTuning, System::Object, "Game.dll", "Game", "SkipIntroTuning");
};

struct SkipOutroTuning : System::Object
{
    float Duration;
    float GameTransitionDelaySkip;
    float GameTransitionDelayContinue;
    Ref<ZeruzEngine::AnimationCurve> MusicVolumeFadeOut;
    Ref<ZeruzEngine::AnimationCurve> BGAlpha;
    Ref<ZeruzEngine::Texture2D> BGOverlayRamp;
    float SelectedFadePercent;
    Ref<ZeruzEngine::AnimationCurve> SelectedScale;
    Ref<System::String> CardAnimSkip;
    Ref<System::String> CardAnimContinue;
    float DialogTextFadeOutTime;
    float DialogTextFadeOutDelayBetween;
    void Ctor();
    ZERUZ_CLASS(SkipOutroTuning, System::Object, "Game.dll", "Game", "SkipOutroTuning");
};

struct ChapterUnlockTuning : System::Object
{
    float Duration;
    float PageStart;
    Ref<ZeruzEngine::AnimationCurve> CamOrthoCurve;
    Ref<ZeruzEngine::AnimationCurve> BGAlpha;
    ZeruzEngine::Color TextColor;
    Ref<ZeruzEngine::AnimationCurve> TextScaleTime;
    Ref<ZeruzEngine::AnimationCurve> HeartOverallAlpha;
    Ref<ZeruzEngine::AnimationCurve> TitleOffsetYTime;
    Ref<ZeruzEngine::AnimationCurve> SubtitleOffsetYTime;
    float TitleFadeInDelay;
    float TitleFadeInTime;
    float SubtitleFadeInDelay;
    float SubtitleFadeInTime;
    Ref<ZeruzEngine::AnimationCurve> PerHeartScaleBeat;
    Ref<ZeruzEngine::AnimationCurve> PerHeartAlphaBeat;
    float TitleFadeOutDelay;
    float TitleFadeOutTime;
    float SubtitleFadeOutDelay;
    float SubtitleFadeOutTime;
    void Ctor();
    ZERUZ_CLASS(ChapterUnlockTuning, System::Object, "Game.dll", "Game", "ChapterUnlockTuning");
};

struct TunnelUnlockTuning : System::Object
{
    float Duration;
    float PageStart;
    Ref<ZeruzEngine::AnimationCurve> MusicVolumeFadeIn;
    Ref<ZeruzEngine::AnimationCurve> BGAlpha;
    ZeruzEngine::Color TextColor;
    Ref<ZeruzEngine::AnimationCurve> TextScale;
    float Text01FadeInDelay;
    float Text02FadeInDelay;
    float Text03FadeInDelay;
    float Text04FadeInDelay;
    float TextFadeInTime;
    float Text01FadeOutDelay;
    float Text02FadeOutDelay;
    float Text03FadeOutDelay;
    float Text04FadeOutDelay;
    float TextFadeOutTime;
    // Text k (1 to 4) of the tunnel screen.
    float TextFadeInDelayOf(int32_t k) const
    {
        const float d[] = {Text01FadeInDelay, Text02FadeInDelay, Text03FadeInDelay, Text04FadeInDelay};
        return d[k - 1];
    }
    float TextFadeOutDelayOf(int32_t k) const
    {
        const float d[] = {Text01FadeOutDelay, Text02FadeOutDelay, Text03FadeOutDelay, Text04FadeOutDelay};
        return d[k - 1];
    }
    void Ctor();
    ZERUZ_CLASS(TunnelUnlockTuning, System::Object, "Game.dll", "Game", "TunnelUnlockTuning");
};

struct LevelUnlockTuning : System::Object
{
    float Duration;
    float PageStart;
    Ref<ZeruzEngine::AnimationCurve> MusicVolumeFadeIn;
    Ref<ZeruzEngine::AnimationCurve> BGAlpha;
    Ref<ZeruzEngine::AnimationCurve> TextScale;
    float TextFadeInDelay;
    float TextFadeInTime;
    float TextFadeOutDelay;
    float TextFadeOutTime;
    void Ctor();
    ZERUZ_CLASS(LevelUnlockTuning, System::Object, "Game.dll", "Game", "LevelUnlockTuning");
};

struct SettingsBasicsTuning : System::Object
{
    float SelectionChangeDuration;
    float SelectionChangeCooldown;
    Ref<ZeruzEngine::Texture2D> SelectedButtonRamp;
    Ref<ZeruzEngine::Texture2D> NotSelectedButtonRamp;
    Ref<ZeruzEngine::AnimationCurve> ButtonIdleScale;
    Ref<ZeruzEngine::AnimationCurve> ButtonIdleTranslate;
    Ref<ZeruzEngine::AnimationCurve> SelectedButtonIdleTranslate;
    Ref<ZeruzEngine::AnimationCurve> ButtonSelectionScale;
    Ref<ZeruzEngine::AnimationCurve> ButtonTransitionInScale;
    Ref<ZeruzEngine::AnimationCurve> ButtonSelectionCamOrtho;
    Ref<ZeruzEngine::AnimationCurve> ButtonSelectionCamRotation;
    Ref<ZeruzEngine::AnimationCurve> GoToSubmenuBGAlpha;
    Ref<ZeruzEngine::AnimationCurve> GoToSubmenuTextAlpha;
    float NotSelectedOptionAlpha;
    float ChangeOptionDuration;
    float ButtonVerticalOffset;
    float ButtonOptionHorizontalOffset;
    float TouchButtonVerticalOffset;
    float TouchButtonOptionHorizontalOffset;
    float ChangeGripDelay;
    float ChangeGripFadeTime;
    void Ctor();
    ZERUZ_CLASS(SettingsBasicsTuning, System::Object, "Game.dll", "Game", "SettingsBasicsTuning");
};

struct SettingsTooltipTuning : System::Object
{
    bool ShowTooltip;
    Ref<ZeruzEngine::Texture2D> TooltipRamp;
    Ref<ZeruzEngine::AnimationCurve> TooltipFade;
    float TooltipFadeTime;
    void Ctor();
    ZERUZ_CLASS(SettingsTooltipTuning, System::Object, "Game.dll", "Game", "SettingsTooltipTuning");
};

struct SettingsCloseTuning : System::Object
{
    float Duration;
    float SelectedFadePercent;
    float NotSelectedFadePercent;
    Ref<ZeruzEngine::AnimationCurve> SelectedScale;
    Ref<ZeruzEngine::AnimationCurve> NotSelectedScale;
    Ref<ZeruzEngine::Texture2D> BGOverlayRamp;
    void Ctor();
    ZERUZ_CLASS(SettingsCloseTuning, System::Object, "Game.dll", "Game", "SettingsCloseTuning");
};

struct TitlescreenMenuTuning : System::Object
{
    float OptionChangeTime;
    Ref<ZeruzEngine::AnimationCurve> OptionChangeTransition;
    Ref<ZeruzEngine::Texture2D> SelectedRamp;
    float CarouselTransitionOutDuration;
    Ref<ZeruzEngine::AnimationCurve> CarouselTransitionOutAlpha;
    Ref<ZeruzEngine::AnimationCurve> CarouselTransitionOutPosition;
    float CarouselTransitionInDuration;
    Ref<ZeruzEngine::AnimationCurve> CarouselTransitionInAlpha;
    Ref<ZeruzEngine::AnimationCurve> CarouselTransitionInPosition;
    void Ctor();
    ZERUZ_CLASS(TitlescreenMenuTuning, System::Object, "Game.dll", "Game", "TitlescreenMenuTuning");
};

using KeyMapObjects = System::Collections::Generic::Dictionary<int32_t, Ref<ZeruzEngine::GameObject>>;

// One sign of the wheel: whether it is unlocked, its weights as the top
// sign, its text's and unlocked mark's fades, its plate's wobble clocks,
// and its sign, header, unlocked mark, plate and name (or riddle).
struct MenuPointer : System::Object
{
    bool Unlocked;
    float SelectWeight, TextFade, UnlockedFade, SelectTime, DeselectTime;
    Ref<MenuQuad> m_hSprite1, m_hSprite2, m_hSprite3, m_hSprite4;
    Ref<MenuTextLabel> m_hText;
    void Ctor();
    ZERUZ_CLASS(MenuPointer, System::Object, "Game.dll", "Game", "MenuPointer");
};

struct FrontEndController : ZeruzEngine::MonoBehaviour
{
    // Items above this index of the level list are story levels.
    static constexpr int32_t kLastPlainItem = 24;

    // The numbered state (0 idle while a level plays, 1 the carousel, 2
    // pause, 3 back from a level, 4 campaign results, 5 loading, 6 skip
    // dialog, 7 to 10 the submenus), the one left last and its clocks.
    static constexpr int32_t kStateCount = 11;
    // The title music's channel and the save values of the two first hints.
    static constexpr int32_t kTitleMusicChannel = 7;
    static constexpr int32_t kHintValueA = 17, kHintValueB = 18;
    int32_t m_State;
    int32_t m_PreviousState;
    float m_fStateTime;
    float m_fRepeatTime;
    float m_fSelectionTime;
    // A return to the title is wanted; touch controls with a pad.
    bool m_ResetRequested;
    bool m_PadWithTouch;
    // The pause menu's and the skip dialog's highlight and choices.
    int32_t m_Selection;
    int32_t m_PauseChoice;
    int32_t m_SkipChoice;
    float m_fSkipChoiceTime;
    bool m_SkipSeenBefore;
    bool m_SkipDialogShown;
    bool m_SkipTextsShown;
    float m_fSkipChoiceClock;
    float m_fPauseCloseClock;
    float m_fPauseCloseTimer;
    bool m_PauseClosing;
    float m_fPausePanelOffset;
    // The title screen's opening and its clocks.
    bool m_OpeningPending;
    bool m_PrologMusic;
    bool m_ShortOpening;
    bool m_TitleIntroRestart;
    bool m_IdleHold;
    // The opening music's clock and the splash's dissolve (1 covering, 0
    // gone) as the reveal drives it.
    float m_fOpeningTime;
    float m_fSplashDissolve;
    // Where the opening animation stands, normalised over its clip.
    static constexpr float kOpeningClipLength = 10.367f;
    float m_fOpeningAnimation;
    // The opening's splash: its holder (with the Animator that plays the
    // opening's clip), the full-screen quad in front of the title page and
    // the renderers that fade with the reveal.  A scene without it opens
    // with no splash.
    static constexpr const char kSplashName[] = "OpeningSplash";
    static constexpr const char kSplashQuadName[] = "SplashQuad";
    static constexpr const char kOpeningState[] = "Opening";
    static constexpr const char kSplashAlpha[] = "_MenuAlpha";
    static constexpr const char kSplashColour[] = "_MenuColor";
    Ref<SceneNode> m_hBackdropNode, m_hBackdropQuad;
    Ref<System::Collections::Generic::List<Ref<ZeruzEngine::Renderer>>> m_hSplashRenderers;
    // The title logo's parts, the title page's segmented sprites.
    Ref<System::Collections::Generic::List<Ref<MenuEmblem>>> m_hLogoParts;
    Ref<ZeruzEngine::Animator> m_hOpeningAnimator;
    void FindOpeningSplash();
    // The splash at opening time t: shown until the logo's lead, dissolving
    // over it, gone from the logo on.
    void ApplyOpeningSplash(float t);
    void PlayOpeningAnimation();
    // Back in the carousel from the prolog: the opening goes on to the
    // logo (at its lead when the opening starts late).
    void PrepareOpeningAfterProlog();
    // The opening's clocks and flags from its start on the title page, the
    // whole title picture over a black menu scene, the cameras at rest.
    void RestartOpeningClocks();
    // The splash quad's base scale and its transform fitted to the screen.
    void FitSplashQuad();
    // The splash quad on, in the menu scene's colour, covering, over the
    // whole screen.
    void CoverWithSplashQuad(ZeruzEngine::Renderer* quad);
    void DriveOpeningClip(float t);
    // One frame of the opening while it runs, in place of the page input.
    void StepOpening(float dt);
    // The texts of the pages shown keep their glyphs drawn, each frame.
    void AnimateShownTexts(float dt);
    // A built front end follows a new screen size: its glyph request, its
    // scene texture, the screen quad, the cameras, the divider, the edge
    // anchors, the dots, the lift.
    void UpdateLayout();
    // The song pages' localized titles and subtitles are asked of the menu
    // font's shared builder at the carousel's size ahead of time, and again
    // when a language change destroyed the glyphs, so a page never waits on
    // the font as it comes in.
    static constexpr int32_t kMenuGlyphSize = 80;
    Ref<GlyphTextBuilder> m_hGlyphBuilder;
    Ref<System::String> m_MenuCharacters;
    Ref<System::Collections::Generic::Dictionary<int32_t, bool>> m_hCharacterSet;
    Ref<FontsChangedHandler> m_hOnGlyphsChanged;
    bool m_GlyphsReady;
    void InitGlyphs();
    void ReleaseGlyphs();
    void OnGlyphTexturesChanged(int32_t reasons);
    void RequestMenuGlyphs();
    void CollectMenuCharacters();
    void CollectCharacters(Ref<System::String> key);
    void OnDestroy();
    // The controller of the front end that started last, until it goes.
    static inline Ref<FrontEndController> s_hInstance;
    static void SetInstance(Ref<FrontEndController> fe) { s_hInstance = fe; }
    static Ref<FrontEndController> GetInstance() { return s_hInstance; }
    float OpeningLogoTime;
    float OpeningLeadTime;
    // The tuning the state changes read, by inspector group.
    // A skip dialog seen before shows its texts at once.
    static constexpr float kQuickRevealTime = 0.05f;
    static constexpr float kQuickRevealDelay = 0.025f;
    // The screen transition running (-1 none) and the motions a reset
    // waits for.
    int32_t m_TransitionKind;
    float m_fTransitionTime;
    bool m_LevelStartFlag;
    bool m_PageMoveSnap;
    bool m_EdgeNudge;
    bool m_RefusalShake;
    bool m_ShowUnlock;
    bool m_ShowChapterUnlock;
    float m_fUnlockRevealTime;
    int32_t m_TargetPage;
    // Queued unlock sequences wait for the next return to the carousel.
    bool m_UnlockQueuePending;
    float m_fUnlockQueueTimer;
    float m_fUnlockQueueLimit;
    // Where the session is asked to leave the level during a reset.
    bool m_AwaitSession;
    bool m_AccessPointOverride;
    // Screens by key, the loading screen chosen at entry, the menu's
    // render camera, the wipe quad's renderer, the overlay text of the
    // special last page, the sound channels and ids by entry.
    static constexpr int32_t kSoundCount = 65;
    Ref<KeyMapObjects> m_hScreens;
    int32_t m_LoadingScreen;
    Ref<ZeruzEngine::Camera> m_hRenderCamera;
    Ref<ZeruzEngine::Renderer> m_hWipeRenderer;
    Ref<MenuTextLabel> m_hOverlayText;
    Ref<rt::Array<int32_t>> m_Sounds;
    // The level flag, the selected level item (-1 none) and the two
    // overlay flags whose conjunction is the modal overlay.
    bool m_bLevelFlag;
    int32_t m_iSelectedItem;
    bool m_bOverlayShown;
    bool m_bOverlayModal;
    // The results were closed by a quit from them.
    bool m_bResultsClosed;
    float m_fModalFadeTime;
    ZeruzEngine::Color m_colourA;
    ZeruzEngine::Color m_colourB;
    Ref<ZeruzEngine::Camera> m_hCamera;
    int32_t m_iLayoutRefreshes;
    // The loading overlay a boot left over the screen (on the boot
    // camera's object, which survives the load), found at start; null
    // when the front end was opened without a boot.
    Ref<LoadingOverlay> m_hLoadingOverlay;
    void Start();
    // The overlay around loads: shown over the display camera when hidden
    // (false without an overlay), hidden (finishing, then gone when
    // hideFully), and whether it is out of the way.
    bool ShowLoadingOverlay();
    void HideLoadingOverlay(bool hideFully);
    bool IsLoadingOverlayDone();

    // Menu progress: the carousel's pages (0 the title page, song s on
    // page s + 1), the page whose level runs, the page a campaign started
    // from (-1 none, 26 the special last page), the finished level opens
    // the next page, the first finish of the last page of the first set,
    // the unlock sequences still to show, the sign wheel's side.
    static constexpr int32_t kLastFirstSetPage = 23;
    static constexpr int32_t kSpecialPage = 26;
    Ref<System::Collections::Generic::List<Ref<MenuPage>>> m_hPages;
    int32_t m_CurrentPage;
    int32_t m_ReturnPage;
    bool m_CampaignMode;
    bool m_UnlockNext;
    bool m_FinalPageFinished;
    Ref<System::Collections::Generic::List<int32_t>> m_UnlockQueue;
    bool m_WheelSideB;
    // The sign wheel: the sign at the top, the one it steps towards one sign
    // a frame, the way of the last asked move, the time since the last step.
    int32_t m_WheelSign, m_WheelTargetSign, m_WheelDirection;
    float m_fWheelStepTime;
    bool m_WheelDragging;
    // A finger drag turns the wheel from the sign it started on by its
    // angle; the time since the last side change, the blend of the sides'
    // music (0 the first, 1 the second).
    int32_t m_WheelDragStartSign;
    float m_fWheelDragAngle, m_fWheelSideTime, m_fWheelSideBlend;
    // The wheel's look: its signs, the names shown for locked and unlocked
    // signs (24 each), its centre and touch buttons, the spin factor that
    // rises while it turns, and its music's tempo.
    Ref<System::Collections::Generic::List<Ref<MenuPointer>>> m_hWheelEntries;
    Ref<rt::Array<Ref<System::String>>> m_WheelNamesA, m_WheelNamesB;
    Ref<MenuQuad> m_hWheelCentre, m_hWheelButtonA, m_hWheelButtonB, m_hWheelButtonC;
    float m_fWheelSpin;
    int32_t WheelTempo;
    static constexpr int32_t kWheelSpriteNameCount = 49, kWheelTextNameCount = 13;
    static const char* const kWheelSpriteNames[kWheelSpriteNameCount];
    static const char* const kWheelTextNames[kWheelTextNameCount];
    // The two further touch buttons' sprites and the second's text.
    static constexpr const char kWheelButtonBName[] = "ButtonSide", kWheelButtonCName[] = "ButtonPlatform", kWheelButtonTextB[] = "ButtonSideText";

    // The option lists: entry and choice sprites and texts by key, the
    // entries' labels and markers, each list's entry keys in screen order.
    template<class V>
    using KeyMap = System::Collections::Generic::Dictionary<int32_t, Ref<V>>;
    Ref<KeyMap<MenuQuad>> m_hSpriteItems;
    Ref<KeyMap<MenuQuad>> m_hChoiceSprites;
    Ref<KeyMap<MenuTextLabel>> m_hTextItems;
    Ref<KeyMap<MenuTextLabel>> m_hChoiceTexts;
    Ref<KeyMap<MenuTextLabel>> m_hEntryLabels;
    Ref<KeyMap<MenuQuad>> m_hEntryMarkers;
    Ref<System::Collections::Generic::List<int32_t>> m_SettingsKeys;
    Ref<System::Collections::Generic::List<int32_t>> m_DisplayKeys;
    Ref<System::Collections::Generic::List<int32_t>> m_ExtraSettingsKeys;
    // The lists' name tables (object name to index), made once.
    using NameTable = System::Collections::Generic::Dictionary<Ref<System::String>, int32_t>;
    static inline Ref<NameTable> s_hSettingsSprites, s_hSettingsLabels, s_hDisplaySprites, s_hExtraSprites, s_hExtraLabels;


    // The scene's objects by role.  Build looks each up by these names; a
    // missing one stops it with an error naming the role.
    static constexpr const char kMenuRootName[] = "MenuRoot";
    static constexpr const char kMenuStageName[] = "MenuStage";
    static constexpr const char kSceneCameraName[] = "MenuSceneCamera";
    static constexpr const char kDisplayCameraName[] = "MenuDisplayCamera";
    static constexpr const char kScreenQuadName[] = "MenuScreenQuad";
    static constexpr const char kSceneTextureName[] = "MenuSceneTexture";
    static constexpr const char kDividerPrefab[] = "FrontEnd/PageDivider";
    static constexpr const char kDividerName[] = "PageDivider";
    // The score rows' digit atlas by resource name: ten columns, two rows.
    static constexpr const char kDigitAtlasResource[] = "frontend/digits";
    // The campaign total's number atlas: ten columns, four colour rows,
    // the HUD digit quad's own.  Its digits are 64 x 96 quads 60 apart, the
    // atlas face's digit advance, so neighbours' strokes never meet.
    static constexpr const char kScoreDigitAtlasResource[] = "hud/scoredigits";
    static constexpr float kScoreDigitSpacing = 60.0f;
    static constexpr const char kMenuLayerName[] = "Menu";
    static constexpr const char kTransitionProperty[] = "_Transition";
    // Pages: the title page, the two variant children, the score, item
    // and dot rows, the digit holder's name.
    static constexpr const char kTitlePageName[] = "TitlePage";
    static constexpr const char kTouchVariant[] = "Touch";
    static constexpr const char kPadVariant[] = "Pad";
    static constexpr const char kBestRowName[] = "BestRow";
    static constexpr const char kClearRowName[] = "ClearRow";
    static constexpr const char kThresholdRowPrefix[] = "ThresholdRow";
    static constexpr const char kItemRowName[] = "ItemRow";
    static constexpr const char kDotRowName[] = "DotRow";
    static constexpr const char kDigitName[] = "Digits";
    static constexpr const char kCaptionName[] = "Caption";
    static constexpr const char kOverlayTextName[] = "OverlayText";
    static constexpr const char kTitleTextName[] = "TitleText";
    // The twelve page sprites: the two arrows, eight item icons, the two
    // buttons; the title's four buttons and their texts; the touch marker
    // sprites and the song pages' two button texts.
    static const char* const kPageSpriteNames[12];
    static const char* const kTitleButtonNames[4];
    static const char* const kTitleButtonTextNames[4];
    static const char* const kTouchMarkerNames[2];
    static const char* const kButtonTextNames[2];
    // The title menu's layouts ("Layout3"), options ("Option3_01") and
    // spare objects ("Spare3").
    static constexpr const char kLayoutPrefix[] = "Layout";
    static constexpr const char kOptionPrefix[] = "Option";
    static constexpr const char kOptionSeparator[] = "_";
    static constexpr const char kSparePrefix[] = "Spare";
    // Panels: the default and touch name tables, the copies of panel 14.
    static constexpr int32_t kPanelCount = 20;
    static const char* const kPanelNames[kPanelCount];
    static const char* const kTouchPanelNames[kPanelCount];
    static constexpr const char kPanelCopyName[] = "UnlockGroupCopy";
    // Sounds looked up by Build, "FrontEnd/Sound00" to "FrontEnd/Sound64".
    static constexpr const char kSoundPrefix[] = "FrontEnd/Sound";
    // The song set's pages that Build visits by index.
    static constexpr int32_t kRequiredPages = 23;

    // What Build made.  Until it has run to its end the front end is not
    // usable: `m_Built` stays false.
    bool m_Built;
    int32_t m_MenuLayer;
    Ref<ZeruzEngine::RenderTexture> m_hSceneTexture;
    Ref<SceneNode> m_hRenderCameraNode;
    Ref<SceneNode> m_hCameraNode;
    Ref<SceneNode> m_hScreenQuad;
    Ref<ZeruzEngine::Material> m_hTransitionMaterial;
    Ref<SceneNode> m_hDivider;
    Ref<ZeruzEngine::Material> m_hDividerMaterial;
    Ref<ZeruzEngine::AudioSource> m_hUnlockSource, m_hPageCueSourceA, m_hPageCueSourceB, m_hMusicSource, m_hAuxSource1, m_hLevelSource;
    // Every atlas tile under the menu stage, and every screen-edge anchor
    // of the pages and panels.
    Ref<System::Collections::Generic::List<Ref<MenuTile>>> m_hTextureUsers;
    // The page images: compressed sheets decoded while the menu shows
    // (the set the scene gives the controller, else one on its object),
    // released while a level plays; the flag keeps a load or a release
    // from running twice in a row.
    Ref<TextureSheetLoader> m_hTextureAssets;
    bool m_TexturesLoaded;
    void LoadPageImages();
    void ReleasePageImages();
    Ref<System::Collections::Generic::List<Ref<MenuScreenAnchor>>> m_hEdgeAnchors;
    // Panels as built by key, and the touch buttons of pages and panels.
    Ref<KeyMap<MenuGroup>> m_hPanels;
    Ref<System::Collections::Generic::List<Ref<MenuHitRect>>> m_hTouchButtons;
    // The title page's buttons, their touch button positions and its text.
    Ref<rt::Array<Ref<MenuQuad>>> m_hTitleButtons;
    Ref<rt::Array<int32_t>> m_TitleButtonIndex;
    // The button a game pad selects in the touch layout (grid: 1 0 below,
    // 2 3 above) and the time since it last changed.
    int32_t m_TitleButtonSelection;
    float m_fTitleButtonTime;
    // The touch buttons follow the finger each frame: pressed while it is
    // held on them, their texts sliding and tinted by the press fade.
    void UpdateTouchButtons(float deltaTime, const std::function<bool(const ZeruzEngine::Rect&)>& heldIn);
    Ref<MenuTextLabel> m_hTitleText;
    int32_t m_SongCount;
    // The title menu: one layout, nine pages of which the home page 3 has
    // the options, the committed and target options.
    int32_t m_TitleMenuLayout;
    Ref<rt::Array<Ref<MenuSlot>>> m_hTitleMenuPages;
    int32_t m_TitleMenuHomePage, m_TitleMenuPage, m_TitleMenuPreviousPage;
    int32_t m_TitleMenuCursor[2];
    int32_t m_SavedCursor;
    float m_fTitleMenuTime;
    // The selected option's colour (baked from the selected ramp when the
    // scene gives one) and the title page's idle fade: the splash's fade
    // and colour, the backdrops' fade and the texts' and sprites' alpha
    // over the fade value 0..1.
    Ref<CurveRGBA> m_hTitleOptionRamp, m_hIdleSplashRamp;
    Ref<ZeruzEngine::AnimationCurve> IdleSplashFade, IdleBackdropFade, IdleTitleAlpha, IdleLogoScale;
    void ApplyTitleIdleFade();
    // The panels' nodes, sprites and texts the screens animate.
    Ref<SceneNode> m_hPauseList;
    Ref<System::Collections::Generic::List<Ref<MenuQuad>>> m_hPauseButtonBacks;
    Ref<MenuQuad> m_hPauseMarker;
    Ref<ScoreDigitDisplay> m_hScoreDisplay;
    Ref<SceneNode> m_hSkipCard, m_hSkipBox;
    // The card's first Animator, which plays the dialog's card animations.
    Ref<ZeruzEngine::Animator> m_hSkipCardAnimator;
    Ref<System::Collections::Generic::List<Ref<MenuQuad>>> m_hSkipExtras;
    Ref<SceneNode> m_hSettingsFrame, m_hDisplayFrame, m_hExtraFrame;
    Ref<SceneNode> m_hSettingsTooltip, m_hDisplayTooltip, m_hExtraTooltip;
    Ref<SceneNode> m_hChapterSubtitle, m_hPanel10Subtitle;
    Ref<System::Collections::Generic::List<Ref<SceneNode>>> m_hChapterHearts;
    Ref<MenuTile> m_hUnlockTile;
    Ref<MenuQuad> m_hPanel18Button;
    Ref<SceneNode> m_hSubtitleNode, m_hWheelAnchor, m_hWheelOption, m_hWheelNodeA, m_hWheelNodeB, m_hWheelTouchNode;
    // Where the wheel anchor and the subtitle stand before the tall-screen
    // lift.
    ZeruzEngine::Vector3 m_WheelAnchorBase, m_SubtitleBase;
    float m_fScreenLift;
    // The title opening's music delay and whether a prolog waits.
    float m_fMusicDelay;
    bool m_PrologPending;
    bool m_PrologCuePending;
    // The prolog: the sign-in wait before its music, the least time it
    // plays, the object and player made for it and the behaviour on while
    // it plays (the player).
    float m_fPrologWait;
    float m_fPrologMinTime;
    Ref<ZeruzEngine::GameObject> m_hPrologObject;
    Ref<MusicTrackPlayer> m_hPrologPlayer;
    Ref<ZeruzEngine::Behaviour> m_hPrologBehaviour;
    void StepProlog(float dt);

    // The carousel's page move: progress 0..1, the held-move speed factor
    // taken when it began, the drag that follows the finger.
    float m_fMoveProgress;
    bool m_IsMoving;
    bool m_IsDragging;
    float m_fMoveSpeedBlend;
    float m_fDragAmount;
    int32_t m_DragDirection;
    float m_fMusicVolume;
    float m_fInputIdleTime;
    // Pages slide this far sideways during a move.
    static constexpr float kPageSlide = 3840.0f;
    // The held-move speed factor of the horizontal hold time.
    float FastMoveFactor(float holdTime);
    float GetFastMoveFactor();
    float GetMoveDuration();
    // One frame of a timed move (axis: the horizontal input); true once
    // the move has passed its end.
    bool AdvancePageMove(float dt, float axis);
    // One frame of a released drag; true once it has sprung back and the
    // move is given up.
    bool SpringBackDrag(float dt);
    int32_t m_LastBeatPair;
    // A move's start (the target placed beside the current page), its
    // undo after a drag springs back, and its completion.
    void BeginPageMove();
    void CancelPageMove();
    void CompletePageMove();
    // The locked overlay screen of a page: 15 on even pages, 16 on odd.
    static int32_t LockedOverlayOf(int32_t page) { return page % 2 + 15; }
    // Where the two pages stand at curve value s, and the divider's width.
    void PageMovePositions(float s, float* currentX, float* targetX);
    float DividerWidthForMove();

    // The carousel's frame: the running transition's length, the title
    // start's page and skips, the title page's idle fade to black.
    float m_fTransitionDuration;
    bool m_FirstStart;
    int32_t m_StartPage;
    bool m_TitleSkipped;
    float m_fTitleSkipAlpha;
    bool m_SubmenuSkipped;
    bool m_TitleMenuConfirmLatch;
    bool m_IsIdleFading;
    float m_fIdleFade;
    bool m_IdleFadeDone;
    float IdleFadeStart;
    float IdleFadeTime;
    ZeruzEngine::Color IdleBackgroundColor;
    // Cuts a running transition short once a fifth of it has run.
    void SkipRunningTransition(bool touch, bool cancel, bool confirm);
    // The idle fade at the title music's time; true once it has ended.
    bool UpdateIdleFade(float titleTime);
    // The locked layer joins the page music at its time within the layer.
    static float LockedLayerTime(float musicTime, float layerLength);
    // The layer's volume during a move: fading out over the first half, in
    // over the second onto a locked target; false when it is to stop.
    static bool LockedLayerMoveVolume(float p, bool targetLocked, float* volume);

    // The pages' music and the beat the menus follow: the title music's
    // tempo, a locked page's low-pass cutoff, the beat curve, the title
    // music's and the locked layer's channels, the layer's resync pending
    // for a move's second half, and the frame's beat with what the
    // transitions shape it by.
    static constexpr int32_t kLockedLayerChannel = 8;
    static constexpr float kOpenCutoff = 100000.0f;
    int32_t TitleTempo;
    int32_t LockedCutoff;
    Ref<ZeruzEngine::AnimationCurve> BeatCurve;
    int32_t m_ChTitleMusic;
    int32_t m_ChLockedLayer;
    bool m_LockedSyncPending;
    bool m_PageMusicReady;
    MenuBeat m_Beat;
    float m_fBeatValue, m_fBeatScale, m_fLift;
    // What the music stage hands the beat: the tempo, the music's time
    // while it plays (else 0) and the clock time (the music's, else the
    // state clock).
    struct BeatSource
    {
        float tempo = MenuBeatClock::kFallbackTempo;
        float musicTime = 0.0f;
        float clockTime = 0.0f;
    };
    void InitCarouselMusicDefaults();
    void PreparePageMusic();
    BeatSource StepPageMusic();
    BeatSource StepTitleMusic();
    BeatSource StepSongPageMusic();
    BeatSource PageBeatSource(int32_t page);
    void SetPageLowPass(int32_t page, bool locked);
    void SyncLockedLayer(Ref<ZeruzEngine::AudioSource> music);
    void SetLockedLayerVolume(float volume);
    void StepMenuBeat(const BeatSource& source);
    void AnimatePages(float dt);
    void AnimatePage(int32_t page, float dt, bool still);
    void AnimateLockedOverlay(MenuGroup* overlay, float dt, ZeruzEngine::Color beatColour);
    // The title logo's parts on the beat, the first at the frame's logo
    // scale (the idle fade's, the running title wipe's, else 1).
    void AnimateLogo();
    float LogoScaleForFrame();
    // The beat ramp's colour at the bar phase (clear without a ramp).
    ZeruzEngine::Color BeatColour();
    // The pages the frame's beat drove (-1 for none), so that a page's
    // texts are not animated twice in a frame.
    int32_t m_DrivenPages[4];
    bool IsPageDriven(int32_t page);
    // A move's curve at p, or the plain value when the curve is unset.
    static float MoveCurve(ZeruzEngine::AnimationCurve* curve, float p, float plain);
    void ApplyMoveVisuals(float p, float dt);
    // The song unlock's group and the page being left during its move.
    static constexpr int32_t kSongUnlockGroup = 14;
    static constexpr float kSongUnlockRestX = 3840.0f;
    void ApplyUnlockMoveVisuals(MenuPage* current, float curX, float dt);
    // The overlay group a locked page is drawn under, null for an open one.
    Ref<MenuGroup> LockedOverlayGroup(int32_t page);
    // A page's colour for the frame: its base colour towards the beat's
    // by the beat colour's alpha; false when the page has no base colour.
    bool GetPageColour(int32_t page, ZeruzEngine::Color* colour);
    // One frame of a move that follows the finger; true once a released
    // drag has sprung back.
    bool StepPageDrag(float dt);
    void RestartMoveWhoosh(bool next);
    // The game flow's hooks: after a level reset, on its state changes,
    // and its state-7 backdrop.
    Ref<ZeruzEngine::Behaviour> m_hCompanion;
    void OnLevelReset();
    void EnableCompanion();
    static constexpr int32_t kBackdropScreen = 17;
    void UpdateStateBackdrop(Ref<LayeredMenuItem> backdrop, Ref<ZeruzEngine::AnimationCurve> fadeCurve, bool finished, float dt, float time);
    // The platform's user changes: entries of the current user reload the
    // save (an identity change or a reset) or confirm the title menu.
    static constexpr int32_t kReloadSaveFlags = 6, kTitleConfirmFlag = 32;
    void OnPlatformUsersChanged(const std::vector<std::pair<Ref<PlatformProfile>, int32_t>>& changes, Ref<PlatformProfile> current);
    void ReloadSaveForAccount();
    void RequestTitleConfirm();
    // The handler joins the platform's profile changes once the platform
    // services have started (0 not yet).
    int32_t m_UserChangeToken;
    void SubscribeUserChanges();
    // At start: the handler joins now when the services run, else when
    // they start (their one-shot started callbacks).
    void SubscribePlatformEvents();
    // The engine's frame messages: without a running level the session's
    // frame runs from here; the late one draws the texts.
    void EngineUpdate();
    void EngineLateUpdate();

    // The song pages' input: what the pad and the touches said this frame,
    // the nudge at either end (`m_EdgeNudge`), the refusal shake of a locked
    // page (`m_RefusalShake`) and the locked page's beat effect.
    struct CarouselReadings
    {
        float axis = 0.0f;
        bool cancel = false, confirm = false, altConfirm = false;
        bool tapBack = false, tapStart = false, tapPrev = false, tapNext = false;
        bool swipeLeft = false, swipeRight = false, swiping = false;
        float dragX = 0.0f;
    };
    float m_fBumpTime;
    float m_fDeniedTime;
    float m_fBaseOrthoSize;
    bool m_BeatEffectMuted;
    bool m_SecondSet;
    // The reaction the locked effect played last (0 none, 1 or 2 its names)
    // and how often it played.
    int32_t m_LockedReaction;
    int32_t m_LockedReactionCount;
    static const char* const kLockedReactionNames[2];
    int32_t GetFirstSongPage() { return m_SecondSet ? kLastFirstSetPage + 1 : 1; }
    int32_t GetLastSongPage() { return m_SecondSet ? GetPageCount() - 1 : kLastFirstSetPage; }
    CarouselReadings ReadCarouselInput();
    // The input stage on a song page; beatPair is the menu beat's pair.
    void StepCarouselInput(float dt, const CarouselReadings& in, int32_t beatPair);
    static float EdgeNudgeOffset(float t, float amplitude);
    void StepEdgeNudge(float dt, float axis);
    void StepRefusalShake();

    // Level music: the intro clip fades out early in the level, a campaign
    // run's outro leads into the next level.
    bool m_PreviewActive;
    bool m_PreviewFadeIn;
    Ref<ZeruzEngine::AudioClip> m_hPreviewClip;
    float m_fPreviewLength;
    float m_fPreviewVolume;
    Ref<ZeruzEngine::AudioClip> m_hOutroClip;
    float m_fOutroLead;
    float m_fOutroVolume;
    // The special last page: the levels its run has played, the factor
    // the flow applies to the time scale, the last random track and the
    // tracks played since every one was last heard.
    int32_t m_CampaignLevelCount;
    float m_fTimeScaleFactor;
    int32_t m_RandomTrack;
    Ref<System::Collections::Generic::List<int32_t>> m_hRandomTrackHistory;
    // The level music player the hand-over made, until the launch takes it.
    Ref<MusicTrackPlayer> m_hLevelMusicPlayer;
    // A track index below count, neither the last one nor one played since
    // the history was last cleared (-1 without tracks).
    int32_t PickRandomTrack(int32_t count);
    void HandOverSpecialPageMusic();
    Ref<MusicTrackPlayer> TakeLevelMusicPlayer();
    float GetTimeScaleFactor() { return m_fTimeScaleFactor; }
    bool IsSpecialPageLevel() { return m_ReturnPage == kSpecialPage; }
    static constexpr float kBackdropPulsePeriod = 1.7910448f;
    static float IntroVolume(float sinceStart, float length, float factor, bool fadeIn);
    static float OutroBlend(float levelTime, float endTime, float lead);
    static float BackdropPulse(float time);
    // The special last page's music record while its level is the one
    // played; null for every other page or without the record.
    Ref<LevelSelectTunables> SpecialPageMusic();
    static void FollowSpecialCurves(ZeruzEngine::AudioSource* source, Ref<ZeruzEngine::AnimationCurve> pitch, Ref<ZeruzEngine::AnimationCurve> volume,
                                    float t);
    void RestartLevelIntro();
    void UpdateLevelMusic(bool firstPart, bool lastPart, float levelTime, float sinceStart, float endTime);
    // The flow's question each level frame: is there intro or outro music
    // to drive (or a pause to mute it through)?
    bool WantsLevelMusic();
    // A built front end standing on a song page with its record: the flow
    // then plays that level's cues.
    bool HasSongSelection();
    // The level start's first frame: the backgrounds and the intro that
    // the level music then fades out.
    void PrepareLevelStartMusic();
    // The current page's level cues on their one-shot sources (the flow's
    // states 7 and 8).
    void PlayPageCueA();
    void PlayPageCueB();
    bool IsWaitingForLevel() { return m_OpeningPending && m_PrologMusic; }

    // Turns the authored scene into the working front end, once, before
    // the first front-end frame.
    void Build();
    // The phases report false after the error line of what is missing.
    bool BuildPages(Ref<ZeruzEngine::GameObject> menuRoot);
    void BuildTitleMenu(Ref<MenuPage> page);
    static void HideMenuLayout(Ref<MenuPage> page, int32_t variant);
    void BuildMenuLayout(Ref<MenuPage> page, int32_t variant);
    void AnimateTitleMenuPage(int32_t page, float alpha, float offset);
    bool BuildPanels();
    bool SetUpPanel(int32_t key, Ref<MenuGroup> group, bool touch);
    bool m_TitleMenuMissing;
    // The wheel anchor and the subtitle lifted on screens taller than 16:9.
    void ApplyScreenLift();
    // The error line of a missing required object; Build stops after it.
    static void ReportMissing(const char* role, Ref<System::String> name);
    static int32_t ScreenLiftFor(int32_t width, int32_t height);

    void Ctor();
    void SetState(int32_t state);
    int32_t GetState() { return m_State; }
    void Update(float deltaTime);
    // The main session the front end asks, when one exists.
    Ref<GameSessionState> m_hSession;
    Ref<GameSessionState> Session();
    // The session's reactions at the beat's lift, full strength, and its
    // full-screen fade level; nothing without a session.
    void PlaySessionReaction(const char* name);
    void PlaySessionReactionById(int32_t number);
    void SetSessionFade(float level);
    static const char* const kUnlockReactionNames[2];
    // The reaction numbers of a level start: a plain one and one left from
    // the carousel with a return page.
    static constexpr int32_t kLevelStartReaction = 22, kReturnLevelStartReaction = 26;
    // A screen transition by code (1 to 9; 0 finishes the running one):
    // its duration, its mask wipe for codes 1 to 4 and its screens.
    void RunTransition(int32_t code);
    void StepSubmenuSlideIn(float dt);
    bool IsTransitionRunning() { return m_TransitionKind != 0; }
    // The five wipes, the three level transitions' lengths.
    // The screens' tuning groups, in the order the scene's author sees them.
    Ref<LevelSelectTransitionTuning> LevelSelectTransition;
    Ref<PauseBasicsTuning> PauseBasics;
    Ref<PauseCloseOnSelectTuning> PauseCloseOnSelect;
    Ref<SkipSharedTuning> SkipShared;
    Ref<SkipIntroTuning> SkipIntro;
    Ref<SkipOutroTuning> SkipOutro;
    Ref<ChapterUnlockTuning> ChapterUnlock;
    Ref<TunnelUnlockTuning> TunnelUnlock;
    Ref<LevelUnlockTuning> LevelUnlock;
    Ref<MaskWipeTuning> TitleScreenStart, TitleScreenToProlog, TitleScreenToSubmenu, ReturnToTitleScreen, TitleScreenFromSubmenu;
    struct LevelTransitionTuning
    {
        float Duration = 0.5f;
        // Curves over the transition's progress; one left without keys
        // leaves what it drives alone.
        Ref<ZeruzEngine::AnimationCurve> MusicVolume, BeatScaleMultiplied, BGAlpha, TextAlpha, CamOrthoOffset;
        Ref<ZeruzEngine::AnimationCurve> EmblemAlpha, EmblemDissolve, EmblemOffsetY, EmblemScaleMultiplied;
        Ref<ZeruzEngine::AnimationCurve> LockedEmblemAlpha, LockedEmblemScaleMultiplied;
        Ref<CurveRGBA> BGOverlayRamp;
        // The page's first tile takes this ramp's colour at 0 as the
        // transition starts; none leaves it clear.
        Ref<CurveRGBA> EmblemColour;
        bool EmblemDissolveReverse = false;
    } LevelStart, ReturnToMenu, ReturnWithUnlock;
    // The scene's three level records, read into the working ones above
    // when the front end is built.
    Ref<LevelTransitionRecord> m_hLevelStartRecord, m_hReturnToMenuRecord, m_hReturnWithUnlockRecord;
    Ref<SettingsBasicsTuning> SettingsBasics;
    Ref<SettingsTooltipTuning> SettingsTooltip;
    Ref<SettingsCloseTuning> SettingsClose;
    Ref<TitlescreenMenuTuning> TitlescreenMenu;
    void TakeLevelRecords();
    // A title start onto a locked page: its overlay group's sprites and
    // texts at alpha a, its emblems on the return record's locked curves.
    void ApplyLockedOverlayLook(int32_t page, float x, float a);
    // The song unlock's start during a title start or a return.
    void StepSongUnlockStart();
    // A page's first tile, null when it has none.
    MenuTile* FirstTileOf(int32_t page);
    // The level start's step on the first tile of the page it leaves.
    void ResetLevelStartTile(int32_t page);
    // A return's first frame on the first tile of the page it brings back.
    void ResetReturnTile(int32_t page, const LevelTransitionTuning& record);
    // A level record's look of a page at progress x: its backdrops, its
    // texts, sprites and score rows at alpha textAlpha (below 0: left
    // alone) and its tiles (only its first with firstTile).
    void ApplyLevelRecordLook(int32_t page, const LevelTransitionTuning& record, float x, float textAlpha, bool firstTile = false);
    // The page a level start or a return to the menu shows.
    int32_t LevelTransitionPage() { return m_ReturnPage >= 0 ? m_ReturnPage : m_CurrentPage; }
    float OpeningFadeTime;
    Ref<MaskTransitionState> m_hMaskTransition;
    // The title music's volume as the wipes fade it, the submenu chosen
    // and the one open (-1 none), the returning page may animate.
    float m_fTitleMusicVolume;
    float m_fTitleMusicTime;
    bool m_TitleMusicHeld;
    int32_t m_Submenu;
    int32_t m_OpenSubmenu;
    bool m_UnlockPageRelease;
    bool m_UseSecondColours;
    // Authored for the game flow: two option flags and the entry delay.
    bool m_OptionFlagA, m_OptionFlagB;
    float EntryDelay;
    bool GetOptionFlagA() { return m_OptionFlagA; }
    bool GetOptionFlagB() { return m_OptionFlagB; }
    bool UsesSecondColours() { return m_UseSecondColours; }
    float GetEntryDelay() { return EntryDelay; }
    // The application's pause message goes on to the main session.
    void ForwardAppEvent(bool flag);
    // The application's quit: the reaction table emptied, the platform
    // services shut down.
    void QuitToSystem();
    // The level start: handed over to the level, its first frame pending.
    bool m_LevelStarted;
    bool m_LevelStartInit;
    bool m_LevelStartPending;
    float m_fLevelStartTime;
    float m_fLevelStartRunTime;
    int32_t m_ReturnFrames;
    // True once per level start, when the level start has handed over.
    bool ConsumeLevelStart()
    {
        if (m_TransitionKind != 7 || !m_LevelStarted || !m_LevelStartPending)
            return false;
        m_LevelStartPending = false;
        return true;
    }
    int32_t m_SessionIdleFrames;
    // The wipe record a code uses (code 1 by the first start), null for
    // the codes without a mask.
    MaskWipeTuning* WipeRecordFor(int32_t code);
    void SetUpMaskWipe(const MaskWipeTuning& record);
    void StartWipeToTitle(const MaskWipeTuning& record);
    void ShowSubmenuScreen(int32_t key);
    // One frame of the running wipe at time t; the material's writes.
    void TickMaskWipe(float t);
    void WriteWipeValues(float progress, float clamped);
    void ResetDisplayCamera(bool renderCameraToo);
    void SetWipeShown(bool shown);
    // The screen quad on, showing its whole picture: no wipe running, no
    // ramp, not reversed.
    void ShowWholeWipe();
    void SetWipeFade(float fade);
    void ClearMaskTextures();
    void StartTransitionScreens(int32_t code);
    void MergeCloudSave();
    void FinishTransitionScreens(int32_t code);
    // The running transition's part of the state-one frame; ends it once
    // its time has passed (never code 7).
    void StepTransition(float dt);
    // The level of a song record id: its first page, 1 when none.
    int32_t FindPageOfLevel(int32_t level);
    int32_t ChooseStartPage();
    // Hides or restores a page's widgets around a transition.
    void SetPageWidgetsShown(int32_t page, bool shown);
    // Every widget of page p back as built: digits, sprites and texts at
    // alpha 1, backdrops faded in and untinted, tiles unshaded, without
    // highlight or tint.
    void RestorePageWidgets(int32_t p);
    void ShowChapterScreen(const MenuSongSettings& level);
    void PrepareSecondSetStart();
    // The level's preview on the music source from its start, silent, its
    // length and volume taken from the level.
    void StartSilentPreview(const MenuSongSettings& song, const Ref<ZeruzEngine::AudioSource>& source);
    void SetPageWidgetAlpha(int32_t page, float alpha);
    void ShowTitleMenuPage();
    void RefreshTitleMenu(int32_t code);
    // The display camera's size: 540 reference units, more on tall screens.
    static float OrthoSizeForScreen();
    // The material property names of the wipe.
    static const char* const kWipeProperties[10];
    static constexpr const char kWipeProgress[] = "_WipeProgress";
    static constexpr const char kWipeReverse[] = "_WipeReverse";
    static constexpr const char kWipeRamp[] = "_WipeRamp";
    static constexpr const char kWipeMaskA[] = "_WipeMaskA";
    static constexpr const char kWipeMaskB[] = "_WipeMaskB";
    // The session busy with its work: loading or with work pending.
    bool IsSessionBusy();
    void ShowScreen(int32_t key, bool shown);
    bool IsScreenShown(int32_t key);
    void StopSound(int32_t entry);
    void PlaySound(int32_t entry);
    void SetChannelVolume(int32_t entry, float volume);
    // The queued unlock sequences start on the next return to the carousel.
    void ArmUnlockQueue();
    void ShowUnlockDialog();
    void EndCampaign();
    bool IsResetBlocked();
    // The current page's object shown or hidden (a page without one, none).
    void SetCurrentPageShown(bool shown);
    void ResetToTitle();
    void StartTitleIntro(bool atLogo, bool prolog);
    void ResetTitleMenu();
    // The title menu's frame, read from the input (the wheel without touch
    // controls, the four buttons with them); its choice; an option placed
    // between two wheel slots.
    void UpdateTitleMenu(float dt);
    void ChooseTitleOption();
    void PlaceTitleOption(MenuTextLabel* text, ZeruzEngine::Transform* node, int32_t slotA, int32_t slotB, float t, float x, float alpha);
    // The steps of the states whose screens come later run empty.
    void StepCarousel(float dt) { UpdateDefaultState(dt); }
    // State 1's frame: clocks, the page move and the music's recovery.
    void UpdateDefaultState(float dt);
    // The move stage of a timed move: progress, positions, completion.
    void StepPageMove(float dt, float axis);
    bool StepResults(float dt) { return UpdateResults(false, dt); }
    // The settings and display lists swap while a page switch runs.
    void StepOptions(int32_t state, float dt) { UpdateSettingsPage((state == 7) != m_SwitchRunning ? 5 : 6, dt); }
    // The flow stages and runs the results screen itself for the runs of
    // the pages after the second set's first.
    bool IsStoryLevelSelected() { return (m_bLevelFlag && m_iSelectedItem > kLastPlainItem) || IsSpecialReturn(); }
    // The flow's leave out of a level asks for the results screen when a
    // run through the carousel has reached its last song.
    bool IsSpecialSelection() { return IsFinalSongReturn(); }
    bool IsCampaignActive() { return m_CampaignMode; }
    bool IsFinalSongReturn() { return m_CampaignMode && m_CurrentPage == kLastFirstSetPage; }
    bool IsSpecialReturn() { return m_CampaignMode && m_ReturnPage > kLastFirstSetPage + 1; }
    // The levels of the second set's pages are runs through the carousel.
    bool IsCarouselLevelPage(int32_t page) { return page > kLastFirstSetPage && page < GetPageCount(); }
    bool IsSelectionMode1() { return false; }
    // The flow holds a crash's state and the level's restart while the
    // skip dialog waits for its choice and then for the choice's delay.
    bool IsResultsStepActive() { return IsSkipDialogBusy(); }
    // Its pause screen has opened; a game without menus has none.
    virtual bool HasPendingRequest() { return false; }
    bool IsModalOverlayOpen() { return m_bOverlayShown && m_bOverlayModal; }
    // The flow's item 26 is the special last page whose level runs.
    bool IsItem26Selected() { return m_iSelectedItem == 26 || IsSpecialPageLevel(); }
    bool ConsumeRequest(int32_t kind, bool consume) { return TakePauseChoice(kind, consume); }
    // The current song page's staging of its level's start or end: its
    // record's fade, wipe texture, backdrop and the backdrop's fade curve,
    // the page's ramp, and the tunables' transition the record names
    // unless its own fade stands (null: the flow keeps its own).
    Ref<TransitionDef> GetLevelTransition(bool start, bool* fade, float* seconds, Ref<ZeruzEngine::Texture>* texture, Ref<System::Object>* a,
                                          Ref<System::Object>* b, Ref<CurveRGBA>* colours);
    Ref<TransitionDef> GetEnterTransition(bool* fade, float* seconds, Ref<ZeruzEngine::Texture>* texture, Ref<System::Object>* a,
                                          Ref<System::Object>* b, Ref<CurveRGBA>* colours)
    {
        return GetLevelTransition(true, fade, seconds, texture, a, b, colours);
    }
    Ref<TransitionDef> GetLeaveTransition(bool* fade, float* seconds, Ref<ZeruzEngine::Texture>* texture, Ref<System::Object>* a,
                                          Ref<System::Object>* b, Ref<CurveRGBA>* colours)
    {
        return GetLevelTransition(false, fade, seconds, texture, a, b, colours);
    }
    void AnimateTransition(Ref<System::Object>, Ref<System::Object>, bool, float, float) {}
    ZeruzEngine::Color GetColourA() { return m_colourA; }
    ZeruzEngine::Color GetColourB() { return m_colourB; }
    void SetBackgroundColour(ZeruzEngine::Color c);
    float GetModalFadeTime() { return m_fModalFadeTime; }
    float GetItem26TimeScale() { return m_fTimeScaleFactor; }
    void PlaySelectionCue() { PlayPageCueA(); }
    void PlayLeaveCue()
    {
        if (!IsWaitingForLevel())
            PlayPageCueB();
    }
    void EnableMenuView() {}
    void RefreshLayout()
    {
        ++m_iLayoutRefreshes;
        UpdateLayout();
    }
    // The flow's unlock banner presents a sign's unlock: the wheel reveals
    // it when it shows that sign's side.
    void MarkUnlocked(int32_t bit) { RevealWheelSign(bit); }
    // The end set's own seconds when its flag is set, else its preset's
    // length; -1 without a song page or a preset.
    float GetLevelEndValue();
    // The flow's end offset: the end value before the level's end, -1
    // without one.
    float GetSelectedStart();
    // The slow-load notice is the loading overlay: shown over a load that
    // takes long, hidden when it ends, and the load counts as busy until
    // the overlay is out of the way.
    void ShowSlowLoadNotice() { ShowLoadingOverlay(); }
    void HideSlowLoadNotice(bool fade) { HideLoadingOverlay(fade); }
    bool IsNoticeGone() { return IsLoadingOverlayDone(); }
    // The flow's refresh after the cloud's copy merged into the save: the
    // song pages' targets, best scores, item icons and locks again.
    void RefreshItemsFromSave() { RefreshSongProgress(); }

    bool IsActive() { return m_State != 0; }
    bool HasPauseChoice() { return m_PauseChoice != 0; }
    // The overlay's text (the slow load's words) at alpha a.
    void SetOverlayTextAlpha(float a);
    int32_t GetCurrentSongIndex() { return m_CurrentPage - 1; }
    int32_t GetPageCount() { return m_hPages != nullptr ? m_hPages->get_Count() : 0; }
    bool IsPageLocked(int32_t page);
    void RefreshSongProgress();
    void RefreshPageLocks();
    void RefreshMarkersFirstSet(int32_t page);
    void RefreshMarkersSecondSet(int32_t page);
    void LayoutScoreWidgets(int32_t page);
    void ResetProgress();
    // The finished level's score and collected-item bits, as the score
    // system's result gives them.
    void RecordLevelResult(int32_t score, int32_t itemBits);
    // The number of items a result's collected-item bits hold (the low 8).
    static int32_t CountItemBits(int32_t bits) { return __builtin_popcount(static_cast<uint32_t>(bits) & 0xFFu); }
    void RefreshPage(int32_t page);

    void BuildSettingsList(Ref<MenuGroup> group);
    void BuildDisplayList(Ref<MenuGroup> group);
    void BuildExtraList(Ref<MenuGroup> group);
    void RegisterSettingsEntry(int32_t key, Ref<MenuQuad> sprite);
    void RegisterDisplayEntry(int32_t key, Ref<MenuQuad> sprite);
    void RegisterExtraEntry(int32_t key, Ref<MenuQuad> sprite);
    void LoadSettingsChoices();
    // The 24 colours of the sign wheel, alpha 1.
    static ZeruzEngine::Color GetMenuColour(int32_t i);
    // The scene's object names of the lists' entries, choices, markers
    // and labels.
    static Ref<System::String> EntryName(int32_t key);
    static Ref<System::String> ChoiceName(int32_t value);
    static Ref<System::String> MarkerName(int32_t key);
    static Ref<System::String> LabelName(int32_t key);
    // The level number of the page's song record, 0 without one.
    int32_t LevelNumberOf(int32_t page);

    // The glyph texts that refreshed themselves since the last draw: each
    // is drawn once, then the list starts over (one front end a process).
    static inline Ref<System::Collections::Generic::List<Ref<GlyphTextMesh>>> s_hTexts;
    static void RegisterText(Ref<GlyphTextMesh> text);
    // The menu labels that animated while active this frame, drawn with
    // the texts.
    static inline Ref<System::Collections::Generic::List<Ref<MenuTextLabel>>> s_hLabels;
    static void AddLabelToDraw(Ref<MenuTextLabel> label);
    static void DrawTexts();
    static int32_t RegisteredTextCount() { return s_hTexts == nullptr ? 0 : s_hTexts->get_Count(); }

    // ---- The pause menu (state 2) and what the game flow reads of it.
    int32_t PauseTempo;
    // The label ramps (selected, not selected) and the closing backdrop's.
    Ref<CurveRGBA> m_hSelectedRamp, m_hNotSelectedRamp, m_hPauseOverlayRamp;
    int32_t m_PreviousSelection;
    float m_fSelectionDirection;
    bool m_TouchOnItem;
    // The finger's x at the settings list's last choice step: a drag steps
    // again once it has gone a step's distance from there.
    float m_fTouchAnchorX;
    bool m_PauseCloseRestart;
    float m_fPauseCloseTime;
    // The option the running close carries out: the flow may take the
    // choice itself before the close has played.
    int32_t m_PauseClosingChoice;
    bool m_SwitchRunning;
    bool m_OpenWithSwitch;
    // How often each pause choice's effect ran (7 to 11), for the flow's
    // and the tests' view of the once-only rule.
    int32_t m_PauseEffects[12];
    // What the menus read this frame: the raw stick, the confirm and pause
    // presses, touch controls and where a finger rests or lifts.
    struct MenuReadings
    {
        bool touch = false;
        float h = 0.0f, v = 0.0f;
        bool confirm = false, pause = false, swipeUp = false, swipeDown = false, swipeLeft = false, swipeRight = false;
        // A finger down and its offset from where it came down, in pixels.
        bool touchDown = false;
        float touchDragX = 0.0f;
        // Where the finger is across the screen, in pixels.
        float touchX = 0.0f;
        std::function<bool(const ZeruzEngine::Rect&)> heldIn, releasedIn;
    };
    MenuReadings ReadMenuInput();
    void StepTitleMenu(float dt, const MenuReadings& in);
    void StepTitleWheel(float dt, const MenuReadings& in);
    void StepTitleButtons(float dt, const MenuReadings& in);
    // A home option's action, as the wheel's confirm carries it out.
    void ChooseHomeOption(int32_t option);
    // The frame the pause menu opened in: the press that opened it is not
    // read again as the menu's own.
    int32_t m_PauseOpenFrame;
    // The volume last given to the pause music.
    float m_fPauseMusicVolume;
    void UpdatePauseMenu(float deltaTime) { StepPauseMenu(deltaTime, ReadMenuInput()); }
    void StepPauseMenu(float deltaTime, const MenuReadings& in);
    void SetPauseMusicVolume(float volume);
    // State 10's step: stick and cancel read once a frame.
    void UpdateSignWheel(float deltaTime);
    void StepSignWheel(float deltaTime, const MenuReadings& in, bool cancel, float holdTime);
    // The wheel as the wipe into it finds it: its side, at rest on its sign.
    void PrepareSignWheel();
    // The wheel's turn toward its sign, or with the finger while one drags.
    // Returns how far it turned this frame, in degrees.
    float TurnSignWheel(float deltaTime, const MenuReadings& in);
    void ChangeWheelSide();
    // Returns where the shown side's music stands in its bar (0..1).
    float StepWheelMusic(float deltaTime);
    float WheelSideChangeTime();
    // The backdrop and sign node of the side shown.
    void ShowWheelSide();
    // Build's share of the wheel: its signs' records, names and widgets.
    void BuildSignWheel(Ref<MenuGroup> group);
    // Every sign's record as a side shows it afresh (side changes, entry).
    void ResetWheelSigns();
    // A sign's name hidden, to fade in: its solved name or riddle (bit b)
    // in the side's ramp for it.
    void HideSignName(MenuPointer* e, int32_t bit);
    // The game flow's unlock of sign bit b (0 to 23): shown at once when the
    // wheel shows the sign's side, its mark and name fading in.
    void RevealWheelSign(int32_t bit);
    // The look of a frame: the screen's colours and fades (alpha a during
    // the way out), the wheel node, each sign and the camera.
    void StyleWheelScreen(MenuGroup* screen, float dt, float phase4, float beatValue, float a);
    void StyleWheel(MenuGroup* screen, float dt, float phase4, float turn, float a);
    // The wheel's idle scale and offset of the frame, as the way out shapes them.
    float m_fWheelIdleScale, m_fWheelIdleX, m_fWheelIdleY;
    // The panels over a running level: the display camera draws after the
    // level's cameras and keeps their picture; back in the menus it clears
    // beneath them again.
    static constexpr float kOverLevelDepth = 100.0f, kMenuDepth = -1.0f;
    void DrawOverLevel(bool over);
    // The same, clearing the level's picture: a screen that replaces it.
    void CoverLevel();
    // The layout poll stands still while a level plays: the menus over a
    // level read the pad beside the touches when they open.
    void RefreshPadWithTouch();
    void StepPauseClosing(float deltaTime, float w);
    void CarryOutPauseChoice(int32_t choice);
    // Kind 0 asks for option 9, 1 for 7, 2 for 10, 3 for 11.
    bool TakePauseChoice(int32_t kind, bool consume);
    bool IsPauseButtonPresent(int32_t id);
    // The column's target height for a selection.
    float PauseColumnTarget(int32_t selection, bool touch);
    // Restarts a sound by its entry in `m_Sounds` (a sound id, not a channel).
    void RestartSoundId(int32_t entry);
    // Plays it without stopping a playing one first.
    void PlaySoundId(int32_t entry);
    // The menus' stick rules: a move is allowed by the screen's cooldown
    // or by a release and a new push (0.04 s).
    bool MenuMoveAllowed(float cooldown);
    // A finger resting on one of the labels first..last selects it (only
    // the buttons shown, with presentOnly); lifted, the touch look ends.
    // A screen's music restarted looping when it stopped, its 4- and 8-beat
    // pulses, and the panel's background animated on them.
    void StepMenuMusic(int32_t entry, int32_t tempo, MenuGroup* panel, float dt, float* pulse4, float* pulse8);
    void SelectHeldLabel(int32_t first, int32_t last, const MenuReadings& in, bool presentOnly);

    // ---- The unlock announcement: five kinds, each with its texts, colour,
    // icon ramp and effect on the save data.
    struct UnlockEntry
    {
        Ref<System::String> Header, Description;
        ZeruzEngine::Color TextColor{1.0f, 1.0f, 1.0f, 1.0f};
        Ref<CurveRGBA> IconRamp;
    };
    static constexpr int32_t kUnlockKinds = 5;
    // In the order of the kinds 0 to 4.
    static const char* const kUnlockEntryNames[kUnlockKinds];
    UnlockEntry m_UnlockEntries[kUnlockKinds];
    bool m_UnlockDialogShown;
    int32_t m_UnlockIcon;
    Ref<CurveRGBA> m_hUnlockIconRamp;
    // The sound bound to the jingle channel by the last dialog (0 none).
    int32_t m_UnlockJingleSound;
    void ApplyUnlockEffect(int32_t kind);

    // ---- The skip dialog (state 6) before a level's intro.
    int32_t SkipTempo;
    Ref<CurveRGBA> m_hSkipSelectedRamp, m_hSkipNotSelectedRamp, m_hSkipIntroOverlayRamp, m_hSkipOutroOverlayRamp;
    float m_fSkipTextTime;
    bool m_SkipTextSoundPending, m_SkipPromptSoundPending;
    bool m_SkipClosing, m_SkipCloseRestart;
    // The options' fade (1 once they are in) and the music's volume, as
    // the last frame gave them.
    float m_fSkipOptionsFade;
    float m_fSkipMusicVolume;
    // The option box's stored height.
    float m_fSkipBoxY;
    // How often option 5 asked the session.
    int32_t m_SkipOption5Calls;
    void UpdateSkipDialog(float deltaTime) { StepSkipDialog(deltaTime, ReadMenuInput()); }
    void StepSkipDialog(float deltaTime, const MenuReadings& in);
    void StepSkipClosing(float deltaTime, float w);
    // The flow waits while the dialog is open and for the choice's delay.
    bool IsSkipDialogBusy();

    // ---- The campaign results (state 4): the score panel's show, idle and
    // hide phases, the idle cut, the hints and the loading backdrop.
    struct ResultsTuning
    {
        float TextRevealTime = 0.5f;
        float Show = 1.0f;
        float Idle = 4.0f;
        float Hide = 1.0f;
        Ref<ZeruzEngine::AnimationCurve> TransitionBGAlphaNorm;
        Ref<ZeruzEngine::AnimationCurve> ShowBGAlpha, ShowTextAlpha, ShowScoreAlpha, ShowCamOrtho, ShowMusicVolume;
        Ref<ZeruzEngine::AnimationCurve> HideBGAlpha, HideTextAlpha, HideScoreAlpha, HideCamOrtho, HideMusicVolume;
        // The rank texts: ranks 0 to 2, the post-game text, none reached.
        Ref<System::String> RankTexts[5];
        float Total() const { return Show + Idle + Hide; }
    } ResultsTunables;
    // Takes the game tunables' results record when there is one.
    void LoadResultsTuning();
    int32_t ResultsTempo;
    float m_fResultsTime;
    int32_t m_ResultsRank;
    bool m_ResultsManyItems;
    bool m_ResultsHintPending;
    bool m_ResultsSoundPending;
    Ref<CurveRGBA> m_hScoreRamp, m_hBeatRamp;
    // How often the idle cut and the hint check ran, for the once-only rules.
    int32_t m_ResultsCuts, m_ResultsHintChecks;
    // The entry of state 4: total, rank and its text, the many-items flag.
    // True when it counted the session's pending level result.
    bool EnterResults();
    bool UpdateResults(bool loading, float deltaTime);
    bool StepResultsScreen(bool loading, float deltaTime, bool actionPressed);

    // ---- The unlock presentations over a return to the carousel: the
    // dialog per queued unlock, the chapter, tunnel and level screens, and
    // the returning page once the presentation's limit has passed.
    struct UnlockPhasesTuning
    {
        float ShowTime = 1.0f, IdleTime = 3.0f, HideTime = 1.0f;
        Ref<ZeruzEngine::AnimationCurve> ShowBGAlpha, ShowIconAlpha, ShowTextAlpha, ShowCamOrtho, ShowMusicVolume;
        Ref<ZeruzEngine::AnimationCurve> HideBGAlpha, HideIconAlpha, HideTextAlpha, HideCamOrtho, HideMusicVolume;
    } UnlockPhases;
    // The heart ring's beat period; each heart starts a tenth of it later.
    static constexpr float kHeartPeriod = 2.2333333f;
    // The music level the last frame's presentation asked for, and what
    // played: the reveal sounds by kind, the skips, the returning page's cue.
    float m_fUnlockMusicLevel;
    int32_t m_UnlockRevealCounts[kUnlockKinds];
    int32_t m_UnlockSkips, m_UnlockReturnCues;
    void UpdateUnlockPresentation(float dt, float barPhase, float beatValue, ZeruzEngine::Color beatColour)
    {
        StepUnlockPresentation(dt, barPhase, beatValue, beatColour, UnlockActionPressed());
    }
    void StepUnlockPresentation(float dt, float barPhase, float beatValue, ZeruzEngine::Color beatColour, bool actionPressed);
    bool UnlockActionPressed();
    float StepUnlockDialog(float dt, bool actionPressed);
    float StepChapterScreen(float dt, float barPhase, float beatValue, ZeruzEngine::Color beatColour);
    float StepTunnelScreen(float dt, float barPhase, float beatValue, ZeruzEngine::Color beatColour);
    float StepLevelScreen(float dt, float barPhase, float beatValue, ZeruzEngine::Color beatColour);
    void StepReturningPage(float m);

    // ---- The song unlock sequence on the returning page: the emblem's
    // opening and reveal phases, the song's preview on the audio clock, the
    // unlock channel and page music on curves, the camera's zoom.
    struct UnlockTuningRecord
    {
        float CameraTime = 1.0f, TileScaleTime = 1.0f, StartTime = 1.0f, MoveTime = 0.4f, OpenTime = 2.0f, RevealTime = 2.0f;
        Ref<ZeruzEngine::AnimationCurve> CameraOrthoOffset, TileScale, StartChannelVolume, StartBackdropFade;
        Ref<ZeruzEngine::AnimationCurve> ChannelVolume, MusicPitch, MusicVolume, EmblemOffsetX, EmblemOffsetY, EmblemScale;
        Ref<ZeruzEngine::AnimationCurve> PageFade, TitleAlpha, TitleScale, EmblemShade, EmblemRevealOffsetX, EmblemRevealOffsetY, EmblemRevealScale;
        Ref<ZeruzEngine::AnimationCurve> TileShade, TileOffsetX, TileOffsetY, TileScaleReveal;
        Ref<CurveRGBA> RampA, RampB, RampC, RampD;
    } UnlockTuning;
    // The preview starts this long after phase 2 on the audio clock.
    static constexpr double kUnlockPreviewLead = 1.2;
    float m_fUnlockTime;
    bool m_UnlockRevealPending;
    float m_fUnlockCameraTime;
    // The audio clock read when phase 2 began and the start asked of the
    // preview (both -1 when nothing was scheduled), and how often.
    double m_UnlockClockRead, m_UnlockPreviewStart;
    int32_t m_UnlockPreviewsScheduled;
    void StepSongUnlock(float dt);

    // ---- The tuning prefabs and the title page's first colours.  The sign
    // wheel's and the song unlock's components come from prefabs; their
    // ramp textures are baked once (unset ones stay unset).  Two ramp
    // textures of the controller colour the title page before the opening.
    Ref<MenuSettings> m_hMenuSettings;
    Ref<Game::UnlockTuning> m_hUnlockSettings;
    Ref<rt::Array<Ref<CurveRGBA>>> m_hMenuRamps;
    Ref<ZeruzEngine::Texture2D> OpeningRampTexture, RevealRampTexture, BeatRampTexture;
    // Authored: the prolog's music and its one cue (the section id and the
    // scene the session plays it in).
    Ref<ZeruzEngine::AudioClip> PrologMusicClip;
    int32_t PrologCueValue;
    Ref<System::String> PrologCueText;
    Ref<CurveRGBA> m_hOpeningRamp, m_hRevealRamp;
    // Build's step 4: false after the error line of a missing prefab.
    bool LoadTuningPrefabs();
    // The title page's backdrops and sprites as the opening starts them.
    void ColourTitlePage();

    // ---- The settings screens (states 7 and 8): the settings list (screen
    // 5) and the display list (screen 6).  Changes stay in the entries'
    // committed choices until a closing entry (19 or 22) applies them once;
    // back leaves the save as it was.
    bool m_Closing;
    bool m_RestartCloseClock;
    float m_fCloseTime;
    bool m_SwitchRequested;
    float m_fSwitchTime;
    bool m_ApplySettingsPending, m_ApplyDisplayPending;
    int32_t m_ApplyCountdown;
    int32_t m_SelectedIndex;
    bool m_ChoiceLatch;
    int32_t m_ResolutionIndex;
    // The column's stored height, which the visible one follows.
    float m_fSettingsColumnY;
    int32_t SettingsTempo;
    // Slot look of the choice carousel, outer left to outer right.
    float m_SettingsSlotAlphas[5];
    ZeruzEngine::Vector3 m_SettingsSlotScales[5];
    Ref<CurveRGBA> m_hSettingsSelectedRamp, m_hSettingsNotSelectedRamp, m_hTooltipRamp, m_hCloseOverlayRamp, m_hSubmenuOverlayRamp;
    // How often each closing entry's apply ran, for the once-only rule.
    int32_t m_SettingsApplies, m_DisplayApplies;
    Ref<System::Collections::Generic::List<int32_t>> SettingsKeysOf(int32_t kind) { return kind == 5 ? m_SettingsKeys : m_DisplayKeys; }
    void OpenSettingsPage(int32_t kind);
    void FillDisplayChoices();
    void HideSettingsEntry(Ref<System::Collections::Generic::List<int32_t>> keys, int32_t key);
    void StackSettingsEntries(Ref<System::Collections::Generic::List<int32_t>> keys, bool touch);
    void LayoutChoiceSlots(int32_t key, bool touch);
    void AnimateChoiceCarousels(Ref<System::Collections::Generic::List<int32_t>> keys, bool highlight, float rampTime);
    void AnimateChoiceCarousel(int32_t key, bool highlight, float rampTime, bool twoChoices);
    void PlaceCarouselChoice(OptionSelector* entry, int32_t choice, int32_t fromSlot, int32_t toSlot, bool isCommitted, bool isSelected, float t,
                             float rampTime, bool highlight, bool changed);
    void UpdateSettingsPage(int32_t kind, float deltaTime) { StepSettingsPage(kind, deltaTime, ReadMenuInput(), ReadSettingsBack()); }
    void StepSettingsPage(int32_t kind, float deltaTime, const MenuReadings& in, bool back);
    // With touch controls: a finger held on an entry's text selects it.
    void SelectHeldSettingsEntry(System::Collections::Generic::List<int32_t>* keys, const MenuReadings& in, bool* highlight);
    // How far a finger drags for one choice step, in pixels of the view.
    float SettingsDragStep();
    bool ReadSettingsBack();
    void ActivateSettingsEntry(int32_t key);
    // The grip change (entry 14): the settings list fades out over the
    // delay, the third list's grip entry follows the grip query in one
    // frame between, and the list fades back in; input waits throughout.
    float m_fGripDelay, m_fGripShowTime, m_fGripFadeClock;
    bool m_GripSwapPending;
    void UpdateGripChange(float deltaTime);
    void SetSettingsListAlpha(float alpha);
    bool IsGripChangeRunning() { return m_fGripDelay >= 0.001f || m_fGripShowTime >= 0.001f; }
    // The settings step is busy while the grip changes, the list closes or
    // a page switch waits to start.
    bool IsOptionsStepBusy() { return IsGripChangeRunning() || m_Closing || m_SwitchRequested; }
    // The platform's access point shows over the settings list at rest,
    // with no transition; its button only on the list's own screen and
    // without the override.
    bool WantsAccessPoint() { return m_State == 7 && !IsTransitionRunning() && !IsOptionsStepBusy(); }
    bool IsPlatformButtonAllowed() { return WantsAccessPoint() && !m_SwitchRunning && !m_AccessPointOverride; }
    void StartSettingsClose();
    void UpdateSettingsClose(int32_t kind, float deltaTime);
    void AnimateSubmenuIn(int32_t screen, float t);
    void ApplySettingsList(Ref<System::Collections::Generic::List<int32_t>> keys);
    void ApplySettingsEntry(int32_t key);
    // The third list (state 9): each step commits at once, back saves.
    void OpenExtraSettingsPage();
    void HideExtraEntry(int32_t key);
    void StackExtraChoices();
    void SetExtraEntryShown(bool shown, int32_t key);
    void UpdateExtraSettingsPage(float deltaTime);
    void StepExtraSettingsPage(float deltaTime, const MenuReadings& in, bool back);
    void UpdateExtraSettingsClose(float deltaTime);
    // The name of the resolution `offset` places from the chosen one.
    Ref<System::String> ResolutionNameAt(int32_t offset);

    ZERUZ_CLASS(FrontEndController, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "FrontEndController");
};
}  // namespace Game
