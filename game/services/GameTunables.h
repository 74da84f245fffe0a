// The game's tuning data: one prefab set for the process (the front end's
// or one loaded from the resources), the tuning records found on its
// prefabs, the values per-frame code reads most with their conversions done
// once, and the ramp curves of the records' ramp textures, built once per
// texture and shared with the object factory.
#pragma once
#include <cstdint>

#include "game/actors/PresetLibrary.h"
#include "game/level2d/Level2DTables.h"
#include "game/services/HitTunables.h"
#include "game/services/Localization.h"
#include "game/services/ObjectFactory.h"
#include "game/services/TunableRecords.h"

namespace Game
{
// The prefab references, in their serialized order.
#define ZERUZ_TUNING_PREFABS(X)                                                                                                 \
    X(GlobalCurveTexture) X(Flow) X(Cycle) X(LevelColor) X(InputVisual) X(Action) X(ActionPrompt) X(Runner) X(FalloffSettings) \
    X(RunnerCurve) X(Section) X(Overlay) X(SectionFade) X(Presentation) X(SessionStart) X(RampSet) X(Effect2D) X(Element)      \
    X(HudAnimA) X(HudAnimB) X(Mount) X(PropA) X(PropB) X(PropC) X(PropY) X(PropD) X(ScoreHud) X(Localization) X(Streaming)     \
    X(MenuScore) X(Menu) X(FlowTiming) X(Transition) X(Title)

// A serializable plain set of the tuning prefabs.
struct PrefabSettings : System::Object
{
    static constexpr int32_t kPrefabs = 34;
    // The resource folder of the six prefabs the level runner names.
    static constexpr const char kRunnerFolder[] = "Tunables/Runner/";
    static constexpr const char* kRunnerNames[6] = {"RunnerCurves", "Sections", "Overlays", "SectionFades", "HudAnimA", "HudAnimB"};

#define ZERUZ_PREFAB_MEMBER(name) Ref<ZeruzEngine::GameObject> m_h##name##Prefab;
    ZERUZ_TUNING_PREFABS(ZERUZ_PREFAB_MEMBER)
#undef ZERUZ_PREFAB_MEMBER
    Ref<Level2DPrefabTable> m_hLevel2DPrefabs;
    Ref<Level2DPrefabTable> m_hDefaultLevel2DPrefabs;
    bool m_bLoaded;
    Ref<RampCurveCache> m_hRampCurves;

    void Ctor();
    static Ref<PrefabSettings> GetInstance();
    static Ref<PrefabSettings> LoadFromResources();
    // The resource path of prefab i, in serialized order.
    static const char* GetResourcePath(int32_t index);
    // The ramp curve of the texture's bottom row; null for a null or
    // destroyed texture; built once per texture for this set.
    Ref<CurveRGBA> GetRampCurve(Ref<ZeruzEngine::Texture2D> texture);
    void PublishRampCurves(Ref<ObjectFactory> factory);
    void ResetLevel2DPrefabs() { m_hLevel2DPrefabs = m_hDefaultLevel2DPrefabs; }
    Ref<ZeruzEngine::GameObject> GetPrefab(int32_t index);
    void SetPrefab(int32_t index, Ref<ZeruzEngine::GameObject> prefab);

    // How many times the resources were asked for a set, for the check that
    // an offered loaded set needs none.
    static inline int32_t s_iResourceLoads;
    ZERUZ_CLASS(PrefabSettings, System::Object, "Game.dll", "Game", "PrefabSettings");
};

// (type, property): the values converted once, in declaration order.
#define ZERUZ_FLAT_TUNABLES(X)                                                                                                   \
    X(float, CycleDuration) X(int32_t, ActionBasicsA) X(int32_t, ActionBasicsB) X(Curve, ActionCurve0) X(Curve, ActionCurve1)    \
    X(Curve, ActionCurve2) X(Curve, ActionCurve3) X(Curve, ActionCurve4) X(Curve, ActionCurve5) X(Curve, ActionCurve6)           \
    X(Curve, ActionCurve7) X(float, ActionOffsetY) X(float, ActionWindow) X(float, ActionUiTimeOffset) X(float, PreTime)         \
    X(float, PostTime) X(float, ActionWindowFast) X(float, PreTimeFast) X(float, PostTimeFast) X(Curve, HeartAlpha)              \
    X(Curve, LinesAlpha) X(Curve, HeartScale) X(Curve, LinesScale) X(Curve, HeartRotation) X(Curve, LinesRotation)               \
    X(Curve, PlayerOverlay) X(Curve, TargetPosAdjust) X(float, InputPulseValue) X(Curve, InputPulseCurve0)                       \
    X(Curve, InputPulseCurve1) X(float, ActionPromptFactor) X(float, PromptValue) X(Curve, PromptCurve0) X(Curve, PromptCurve1) \
    X(Curve, PromptCurve2) X(Curve, PromptCurve3) X(Curve, PromptCurve4) X(bool, MotionFlag) X(float, Motion2) X(float, Motion3) \
    X(float, Motion1) X(float, RunnerValue) X(float, RunnerFirstEntryValue) X(Curve, MotionCurve1) X(float, Motion4)             \
    X(float, Motion5) X(int32_t, MotionInt1) X(float, Motion6) X(float, Motion7) X(float, Motion8) X(int32_t, MotionInt2)       \
    X(Curve, MotionCurve2) X(Curve, MotionCurve3) X(Curve, MotionCurve4) X(float, Motion9) X(float, Motion10)                    \
    X(float, Motion12) X(Curve, MotionCurve5) X(Curve, MotionCurve6) X(Curve, MotionCurve7) X(Curve, MotionCurve8)              \
    X(Curve, MotionCurve9) X(Curve, MotionCurve10) X(float, Motion11) X(Curve, RunnerCurve0) X(Curve, RunnerCurve1)             \
    X(Curve, RunnerCurve2) X(Curve, RunnerCurve3) X(Curve, RunnerCurve4) X(float, SectionEntryDuration0)                         \
    X(float, SectionEntryDuration1) X(float, SectionEntryDuration2) X(float, SectionEntryDuration3) X(float, SectionDuration)    \
    X(Ramp, SectionRamp) X(float, SectionTime) X(float, OverlayCurveDuration) X(float, PlayerOverlayDuration)                   \
    X(Ramp, PlayerOverlayRamp) X(float, BoatOverlayDuration) X(Ramp, BoatOverlayRamp) X(float, FadeDuration) X(Ramp, FadeRamp)  \
    X(float, FadeTime)

// (class, property): the records, in the order of the record table.
#define ZERUZ_TUNING_RECORDS(X)                                                                                                  \
    X(GlobalCurveTexture, GlobalCurveTexture) X(ActorTunables, ActorTunables) X(TouchTunables, TouchTunables)                    \
    X(PresentationTunables, PresentationTunables) X(FlowTunables, FlowTunables) X(LevelColorTunables, LevelColorTunables)        \
    X(InputVisualTunables, InputVisualTunables) X(ActionTunables, ActionTunables) X(ActionPromptTunables, ActionPromptTunables)  \
    X(RunnerTunables, RunnerTunables) X(RunnerCurveTunables, RunnerCurveTunables) X(SectionTunables, SectionTunables)            \
    X(OverlayTunables, OverlayTunables) X(SectionFadeTunables, SectionFadeTunables) X(SessionStartTunables, SessionStartTunables) \
    X(RampSetTunables, RampSetTunables) X(ElementTunables, ElementTunables) X(HudAnimTunables, HudAnimTunablesA)                 \
    X(HudAnimTunables, HudAnimTunablesB) X(MountTunables, MountTunables) X(PropTunables, PropTunablesA)                          \
    X(PropTunables, PropTunablesB) X(PropTunables, PropTunablesC) X(PropTunables, PropTunablesD) X(PropTunablesX, PropTunablesX) \
    X(PropTunablesY, PropTunablesY) X(PropTunablesZ, PropTunablesZ) X(ScoreHudTunables, ScoreHudTunables)                        \
    X(LocalizationSource, LocalizationSource) X(StreamingTunables, StreamingTunables) X(MenuScoreTunables, MenuScoreTunables)    \
    X(MenuTunables, MenuTunables) X(FlowTimingTunables, FlowTimingTunables) X(TransitionTunables, TransitionTunables)            \
    X(TitleTunables, TitleTunables) X(BannerTunables, BannerTunables)          \
    X(ResultsTunables, ResultsTunables)

}  // namespace Game
namespace ZeruzEngine
{
struct AudioClip;
}  // namespace ZeruzEngine
namespace Game
{
struct ScreenWaveLibrary;

// The special last page's music: the random-track clip its level starts
// under and how long it runs on, the curves its intro and the outro into
// the next level follow (pitch and volume), what the next level's outro
// plays, and the two backgrounds.
struct LevelSelectTunables : System::Object
{
    Ref<ZeruzEngine::AnimationCurve> m_hIntroPitch, m_hIntroVolume, m_hOutroPitch, m_hOutroVolume;
    Ref<ZeruzEngine::AudioClip> m_hRandomTrackClip;
    float m_fRandomTrackLength;
    Ref<ZeruzEngine::AudioClip> m_hNextClip;
    float m_fNextVolume;
    ZeruzEngine::Color m_levelColor;
    Ref<rt::Array<ZeruzEngine::Color>> m_hMenuColours;
    // A run through the page plays faster every m_iSpeedUpInterval levels,
    // by m_fSpeedUpStep up to m_fMaxTimeScale; 0 levels never speeds up.
    int32_t m_iSpeedUpInterval;
    float m_fSpeedUpStep;
    float m_fMaxTimeScale;
    // The tracks the page's level music is drawn from, none twice before
    // every one has played.
    Ref<rt::Array<Ref<ZeruzEngine::AudioClip>>> m_hRandomTracks;
    ZERUZ_CLASS(LevelSelectTunables, System::Object, "Game.dll", "Game", "LevelSelectTunables");
};

struct GameTunables : System::Object
{
    using Curve = Ref<ZeruzEngine::AnimationCurve>;
    using Ramp = Ref<CurveRGBA>;
    static constexpr float kActionPromptFactor = 0.6f;
    // The records found by name rather than through the prefab set.
    static constexpr const char kActorPrefab[] = "Tunables/ActorTunables";
    static constexpr const char kActorComponent[] = "ActorTunables";
    static constexpr const char kTouchPrefab[] = "Tunables/TouchTunables";
    static constexpr const char kTouchComponent[] = "TouchTunables";
    static constexpr const char kHitPrefab[] = "Tunables/Runner/Hits";

#define ZERUZ_FLAT_MEMBER(T, name) \
    T m_##name;                    \
    T Get##name() { return m_##name; }
    ZERUZ_FLAT_TUNABLES(ZERUZ_FLAT_MEMBER)
#undef ZERUZ_FLAT_MEMBER
#define ZERUZ_RECORD_MEMBER(Class, name) \
    Ref<Class> m_h##name;                \
    Ref<Class> Get##name() { return m_h##name; }
    ZERUZ_TUNING_RECORDS(ZERUZ_RECORD_MEMBER)
#undef ZERUZ_RECORD_MEMBER
    // The level select's digit settings live in the menu score record.
    Ref<MenuScoreTunables> GetLevelSelectDigits() { return m_hMenuScoreTunables; }
    // Filled only while a 2D controller sets its level up.
    Ref<Level2DConfigTable> m_hLevel2DConfigs;
    Ref<Level2DConfigTable> GetLevel2DConfigTable() { return m_hLevel2DConfigs; }
    // The track objects' hit records on their prefab; null when it is
    // missing or carries none.
    Ref<SwitchEffectTunables> m_hSwitchEffects;
    Ref<SpeedEffectTunables> m_hSpeedEffects;
    Ref<HitTunables> m_hHitTunables;
    Ref<TargetingTunables> m_hTargetingTunables;
    // Null when the element prefab carries none: timed cues then have no window.
    Ref<HoldTunables> m_hHoldTunables;
    // The screen-wave presets beside the presentation record, which a
    // front end's session starts from while no level has set its own;
    // null when the prefab carries none.
    Ref<ScreenWaveLibrary> m_hScreenWaveLibrary;
    Ref<ScreenWaveLibrary> GetScreenWaveLibrary() { return m_hScreenWaveLibrary; }
    Ref<SwitchEffectTunables> GetSwitchEffects() { return m_hSwitchEffects; }
    Ref<SpeedEffectTunables> GetSpeedEffects() { return m_hSpeedEffects; }
    Ref<HitTunables> GetHitTunables() { return m_hHitTunables; }
    Ref<TargetingTunables> GetTargetingTunables() { return m_hTargetingTunables; }
    Ref<HoldTunables> GetHoldTunables() { return m_hHoldTunables; }
    // The leads of the runner's text cues and camera offsets: the runner
    // record's one lead serves both.
    float GetTextLead() { return m_RunnerFirstEntryValue; }
    float GetCameraLead() { return m_RunnerFirstEntryValue; }
    // The game's presets and its baked ramp: the record on the first
    // tuning prefab.
    Ref<PresetLibrary> GetPresetLibrary() { return m_hGlobalCurveTexture; }
    // None until the game's data has a special last page.
    Ref<LevelSelectTunables> m_hLevelSelectTunables;
    Ref<LevelSelectTunables> GetLevelSelectTunables() { return m_hLevelSelectTunables; }
    // The placed-object sequences' curves, from the hit records (null
    // without them).
    Curve GetEntryCurveXY() { return m_hHitTunables != nullptr ? m_hHitTunables->m_hEntryCurveXY : nullptr; }
    Curve GetEntryCurveZ() { return m_hHitTunables != nullptr ? m_hHitTunables->m_hEntryCurveZ : nullptr; }
    Curve GetExitCurveXY() { return m_hHitTunables != nullptr ? m_hHitTunables->m_hExitCurveXY : nullptr; }
    Curve GetExitCurveZ() { return m_hHitTunables != nullptr ? m_hHitTunables->m_hExitCurveZ : nullptr; }
    Curve GetExitSquashCurve() { return m_hHitTunables != nullptr ? m_hHitTunables->m_hExitSquashCurve : nullptr; }
    static inline Ref<PrefabSettings> s_hPrefabSettings;

    void Ctor();
    static void SetPrefabSettings(Ref<PrefabSettings> settings);
    static Ref<CurveRGBA> GetRampCurve(Ref<ZeruzEngine::Texture2D> texture);
    // The table becomes the current one and fills the configurations.
    void SetLevel2DTable(Ref<Level2DPrefabTable> table);
    // The default table becomes current again; the configurations empty.
    void ResetLevel2DTable();
    ZERUZ_CLASS(GameTunables, System::Object, "Game.dll", "Game", "GameTunables");
};
}  // namespace Game
