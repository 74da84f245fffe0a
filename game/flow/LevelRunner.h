// The level's per-scene component: it runs one song level.  Its set-up
// runs as the engine's start message: it finds the level's named objects,
// its actors (each set up once, in search order), its timeline Animator
// (disabled: the runner evaluates the timeline itself), works out the
// tempo, adds the music sources unless the session owns the music, grows
// the per-slot curves to the 18 player slots, loads the tracks of a track
// level and hands itself to the session.  A runner in the alternate level
// scene talks to the alternate session, and its level objects copy that
// choice.
#pragma once
#include <cstdint>

#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Color.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"

namespace ZeruzEngine
{
struct AudioClip;
struct AudioSource;
struct Animator;
struct AnimationClip;
struct Texture;
struct Texture2D;
struct Renderer;
struct MeshFilter;
struct Mesh;
}  // namespace ZeruzEngine

namespace Game
{
struct LevelActor;
struct LevelObject;
struct MarkerSet;
struct LevelTrack;
struct TrackSnapshot;
struct TrackLibrary;
struct GameSessionState;
struct LevelEvent;
struct LevelCue;
struct LevelTrigger;
struct LevelElement;
struct CheckpointMarker;
struct FrameWindow;
struct TimelineSortKey;
struct GameCamera;
struct CameraInput;
struct RenderFxSettings;
struct BeatLightSettings;
struct LevelLightCycle;
struct CameraTargetSample;
struct CameraPathState;
struct SpawnedEffect;
struct MeshSequence;
struct AudioRamp;
struct DelayedPropTrigger;
struct ModelWeightRequest;
struct TwinZoneProp;
struct TrackObjectSource;
struct PadObject;
struct BoostObject;
struct SwitchEffect;
struct SceneNode;
struct TriggerZone;
struct DetourObstacleRegistry;
struct RendererPropertyBlock;
struct ParticleHandle;
struct CurveRGBA;
struct MirrorSection;
struct SlotStateTable;
struct AnimatorClipTable;
struct AnimatorTimelineSampler;
struct PlacedObjectRecord;
struct PresetLibraryPreset;
struct CharacterModel;
struct TrackRider;
struct PickupRowProp;
struct CameraReaction;
struct PlayerReaction;
struct TextLabelSet;
struct TimedHudSet;
struct Level2DController;
struct TrackEncounterSet;
struct TrackEncounterEntry;
struct TimedHudItem;
struct Character;
struct CheckpointRecord;
struct PlayerCheckpointState;
struct LevelPlayerEntry;
struct TimelineLayerEntry;
struct SlotAnimationSchedules;
struct AnimatorScheduleEntry;
struct SlotVisibility;
struct Spinner;
struct SpinnerList;
struct SpeedOverride;
struct TrackSection;
struct TriggerZoneRecord;
struct KQPickupInstance;
struct LevelProp;
struct ObjectSnapshot;
struct TrackedObject;

// An object made or switched on only to be drawn once while the level
// starts; the late step's countdown removes it.
struct WarmUpEntry : System::Object
{
    bool m_bDestroy;
    bool m_bDeactivate;
    Ref<ZeruzEngine::GameObject> m_hSource;
    Ref<ZeruzEngine::GameObject> m_hObject;
    ZERUZ_CLASS(WarmUpEntry, System::Object, "Game.dll", "Game", "WarmUpEntry")
    {
        b.Field("m_bDestroy", &WarmUpEntry::m_bDestroy)
            .Field("m_bDeactivate", &WarmUpEntry::m_bDeactivate)
            .Field("m_hSource", &WarmUpEntry::m_hSource)
            .Field("m_hObject", &WarmUpEntry::m_hObject);
    }
};

// A timed colour request: a tint fades a property block's colour along
// its curve; any other one colours a player slot while it lives.
struct ColorFade : System::Object
{
    Ref<RendererPropertyBlock> tintBlock;
    Ref<CurveRGBA> curve;
    int32_t targetSlot;
    float elapsed;
    float duration;
    bool isTint;
    bool done;
    ZERUZ_CLASS(ColorFade, System::Object, "Game.dll", "Game", "ColorFade");
};

// A span of track positions with rails.
struct RailSegment : System::Object
{
    float m_fStart;
    float m_fEnd;
    void Ctor(float start, float end)
    {
        m_fStart = start;
        m_fEnd = end;
    }
    ZERUZ_CLASS(RailSegment, System::Object, "Game.dll", "Game", "RailSegment")
    {
        b.Field("m_fStart", &RailSegment::m_fStart).Field("m_fEnd", &RailSegment::m_fEnd);
    }
};

// A frame of the timeline where an overlay section begins (flag set) or
// ends.
struct SectionMark : System::Object
{
    int32_t m_iFrame;
    bool m_bFlag;
    void Ctor()
    {
        m_iFrame = -1;
        m_bFlag = false;
    }
    void Ctor(int32_t frame, bool flag)
    {
        m_iFrame = frame;
        m_bFlag = flag;
    }
    ZERUZ_CLASS(SectionMark, System::Object, "Game.dll", "Game", "SectionMark")
    {
        b.Field("m_iFrame", &SectionMark::m_iFrame).Field("m_bFlag", &SectionMark::m_bFlag);
    }
};

// Three ints ordered by the second, then the third, then the first.
struct SlotKey
{
    int32_t first;
    int32_t second;
    int32_t third;
};

// The level's behaviour component that plays along with the level's own
// music; disabled when the session owns the music.
struct LevelBehaviour : ZeruzEngine::MonoBehaviour
{
    ZERUZ_CLASS(LevelBehaviour, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "LevelBehaviour") {}
};

struct LevelRunner : ZeruzEngine::MonoBehaviour
{
    static constexpr int32_t kPlayerSlots = 18;
    static constexpr float kDefaultBeatLength = 0.5f;
    static constexpr int32_t kColorFadeCapacity = 64;
    // The shared tint colour's entry in the game's shader property table.
    static constexpr int32_t kTintColorProperty = 2;
    // The tags of the level's particle systems that the runner steps and
    // tints itself, and of those that simulate in the main player's space.
    static constexpr const char kTintTag[] = "LevelTint";
    static constexpr const char kPlayerSpaceTag[] = "PlayerSpace";
    // The root's named children (the second anchor is under the timeline
    // object).
    static constexpr const char kTimelineName[] = "Timeline";
    static constexpr const char kLevelDataName[] = "LevelData";
    static constexpr const char kAnchorAName[] = "Anchor";
    static constexpr const char kAnchorBName[] = "CameraAnchor";
    // A track's resource path: prefix, separator, the level's resource
    // name and the main or alternate suffix; the track library's tracks
    // follow the same prefix.
    static constexpr const char kTrackPathPrefix[] = "tracks";
    static constexpr const char kTrackPathSeparator[] = "/";
    static constexpr const char kMainTrackSuffix[] = "";
    static constexpr const char kAltTrackSuffix[] = "_alt";
    // The level's four global shader textures: their resources, loaded
    // when a level does not name its own, and their property names.
    static constexpr int32_t kGlobalTextures = 4;
    static constexpr const char* kGlobalTextureResources[kGlobalTextures] = {"levels/globaltexture0", "levels/globaltexture1", "levels/globaltexture2",
                                                                            "levels/globaltexture3"};
    static constexpr const char* kGlobalTextureProperties[kGlobalTextures] = {"_LevelTex0", "_LevelTex1", "_LevelTex2", "_LevelTex3"};
    // The tempo table: music clip names and their beats per minute.
    static constexpr int32_t kTempoEntries = 5;
    static constexpr const char* kTempoClipNames[kTempoEntries] = {"Overdrive", "Clicktrack", "Skyline", "Lullaby", "Harbour"};
    static constexpr int32_t kTempoBpm[kTempoEntries] = {170, 120, 150, 80, 134};
    static constexpr const char* kPlayerSlotNames[kPlayerSlots] = {
        "Player", "Rival1", "Rival2", "Rival3", "Rival4", "Rival5", "Rival6", "Rival7", "Rival8",
        "Rival9", "Rival10", "Rival11", "Rival12", "Rival13", "Rival14", "Rival15", "Rival16", "Rival17"};

    // Authored.
    Ref<System::String> m_hResourceName;
    int32_t m_iTrackMode;
    int32_t m_iTimelineFrames;
    int32_t m_iPlayerMask;
    int32_t m_iStartFrame;
    int32_t m_iAltStartFrame;
    Ref<ZeruzEngine::AudioClip> m_hMusicClip;
    Ref<ZeruzEngine::AudioClip> m_hLayerClip;
    int32_t m_iBpm;
    int32_t m_iBeatOffsetFrames;
    // The level's own sounds for the respawn, the respawn after a final
    // crash, the crash and the final crash; 0 leaves the flow's own.
    int32_t m_iRespawnSoundId;
    int32_t m_iFinalRespawnSoundId;
    int32_t m_iCrashSoundId;
    int32_t m_iFinalCrashSoundId;
    Ref<rt::Array<Ref<ZeruzEngine::AnimationCurve>>> m_hSlotCurvesA;
    Ref<rt::Array<Ref<ZeruzEngine::AnimationCurve>>> m_hSlotCurvesB;
    bool m_bAltSession;
    bool m_b2DLevel;
    bool m_bLevelKindB;
    bool m_bLevelKindC;
    Ref<ZeruzEngine::AnimationClip> m_hTimelineClip;
    Ref<List<Ref<LevelEvent>>> m_hTimelineEvents;
    // The main and alternate tracks' motion data, when the level carries
    // them itself.
    Ref<TrackSnapshot> m_hTrackData;
    Ref<TrackSnapshot> m_hAltTrackData;
    Ref<ZeruzEngine::Texture> m_hGlobalTextureA;
    Ref<ZeruzEngine::Texture> m_hGlobalTextureB;
    Ref<ZeruzEngine::Texture> m_hGlobalTextureC;
    Ref<ZeruzEngine::Texture> m_hGlobalTextureD;
    // State.
    float m_fLevelTime;
    Ref<ZeruzEngine::Animator> m_hTimelineAnimator;
    Ref<System::String> m_hTimelineClipName;
    float m_fTimelineLength;
    Ref<LevelActor> m_hLevelComponent;
    // Every level object under the root, actors and plain objects alike.
    Ref<List<Ref<LevelObject>>> m_hActors;
    float m_fBeatLength;
    int32_t m_iBeatIndex;
    Ref<ZeruzEngine::AudioSource> m_hMusicSource;
    Ref<ZeruzEngine::AudioSource> m_hLayerSource;
    Ref<ZeruzEngine::Behaviour> m_hLevelBehaviour;
    Ref<ZeruzEngine::GameObject> m_hRoot;
    Ref<ZeruzEngine::GameObject> m_hTimelineObject;
    Ref<ZeruzEngine::GameObject> m_hLevelDataObject;
    Ref<ZeruzEngine::GameObject> m_hAnchorA;
    Ref<ZeruzEngine::GameObject> m_hAnchorB;
    Ref<LevelTrack> m_hTrack;
    Ref<LevelTrack> m_hAltTrack;
    Ref<TrackLibrary> m_hTrackLibrary;
    // The lateral bands and limits the level's objects put on the detours
    // of player 0's group, gathered afresh at every level start.
    Ref<DetourObstacleRegistry> m_hSegmentTable;
    // Run state the start, seek and per-frame steps keep.
    float m_fResumeTime;
    float m_fBeatPulse;
    bool m_bPlaying;
    bool m_bSeekSettled;
    // Seconds before the music may start (the seek sets it when the level
    // starts ahead of its music).
    float m_fMusicDelay;
    // Set while the slow-motion weight is between its ends, so that the
    // cross-fade reaching either end re-seeks the music once.
    bool m_bMixChanging;
    // What the timeline compiles to: flat arrays and index maps, so that
    // nothing is searched while the level runs.
    // The 2D cue switch: a 2D level's cues go to its controller.  The game
    // tunables name its record but list no prefab that carries it, so the
    // runner holds the switch (off).
    bool m_b2DCues;
    Ref<rt::Array<Ref<LevelCue>>> m_hCues;
    Ref<Dictionary<int32_t, int32_t>> m_hCueIndex;
    Ref<List<Ref<LevelTrigger>>> m_hTriggers;
    Ref<Dictionary<int32_t, int32_t>> m_hTriggerIndex;
    Ref<rt::Array<Ref<LevelElement>>> m_hElements;
    // Packed copies of each element's start for the pass it steps in (the
    // other pass's entry never comes), so the thousands of waiting elements
    // cost one read of a dense array each; the elements keep them current.
    // They index the element array they were made for.
    Ref<rt::Array<float>> m_hEarlyStarts;
    Ref<rt::Array<float>> m_hLateStarts;
    Ref<rt::Array<Ref<LevelElement>>> m_hIndexedElements;
    Ref<List<Ref<CheckpointMarker>>> m_hCheckpoints;
    Ref<List<Ref<FrameWindow>>> m_hTimedSections;
    Ref<List<Ref<SectionMark>>> m_hSectionMarks;
    // The start-up countdown of the late step: frames left (2 with the
    // intro object), what is drawn once meanwhile, and whether the section
    // loader began the level (it then waits hidden).
    int32_t m_iRunState;
    bool m_iStartMode;
    Ref<List<Ref<WarmUpEntry>>> m_hWarmUp;
    Ref<ZeruzEngine::GameObject> m_hIntroObject;
    Ref<List<Ref<RailSegment>>> m_hRailSegments;
    Ref<GameCamera> m_hCamera;
    // The level's captions and timed HUD items, made at set-up.
    Ref<TextLabelSet> m_hTextLabels;
    Ref<TimedHudSet> m_hHudRecords;
    // The level's track encounters: the authored entries and the set made
    // from them at set-up, stepped each frame, seeked and torn down with
    // the level.
    Ref<List<Ref<TrackEncounterEntry>>> m_hTrackEncounterEntries;
    Ref<TrackEncounterSet> m_hTrackEncounters;
    // The level's trigger markers of each kind with their attached copies
    // and trigger boxes, made at set-up (null for a kind the level lacks).
    Ref<MarkerSet> m_hMarkersA;
    Ref<MarkerSet> m_hMarkersB;
    Ref<MarkerSet> m_hMarkersC;
    // The timed HUD items the kind-35 events compile to, and their index by
    // event id (the triggers' HUD conditions name them).
    Ref<List<Ref<TimedHudItem>>> m_hHudItems;
    Ref<Dictionary<int32_t, int32_t>> m_hHudItemIndex;
    Ref<RenderFxSettings> m_hFxSettings;
    // Found beside the level settings at set-up; its outputs follow the
    // beat every running frame.
    Ref<BeatLightSettings> m_hBeatLightSettings;
    // The level's light cycles, gathered and set up at its start.
    Ref<List<Ref<LevelLightCycle>>> m_hLightCycles;
    // The shared property block of the level's tinted renderers (the level
    // start makes it) and the grey ambient colour it gets each frame, its
    // alpha from the beat-light settings.
    Ref<RendererPropertyBlock> m_hTintBlock;
    ZeruzEngine::Color m_cAmbient;
    // The tinted particle systems, stepped by the level's clock after
    // everything else each frame, restarted by a seek and cleared by a stop.
    Ref<List<Ref<ParticleHandle>>> m_hTintedParticles;
    // The animators under the second anchor that no prop owns, played by
    // the level's clock from their clip tables: disabled at the start,
    // posed by a seek, reset by a stop.
    Ref<List<Ref<AnimatorTimelineSampler>>> m_hClipSamplers;
    void BuildClipSamplers();
    Ref<PooledList<ColorFade>> m_hColorFades;
    // Clips the level's objects play, handed to the audio service's clip
    // collection at set-up.
    Ref<List<Ref<ZeruzEngine::AudioClip>>> m_hLevelClips;
    // One camera sample per player slot, made anew at set-up.
    Ref<rt::Array<Ref<CameraTargetSample>>> m_hCameraSamples;
    // The spawned effects, mesh sequences and audio ramps of the run.
    Ref<SharedPooledList<SpawnedEffect>> m_hEffects;
    Ref<PooledList<MeshSequence>> m_hMeshSequences;
    Ref<PooledList<AudioRamp>> m_hAudioRamps;
    // Props waiting for a delayed trigger; props added while playing; the
    // level's switch objects with the time and track position of the last
    // switch hit, and the time since the last pad hit (the clocks start at
    // the largest float, so the first scan may run at once; set with the
    // lists on first use).
    Ref<PooledList<DelayedPropTrigger>> m_hPooledItems;
    Ref<PooledList<ModelWeightRequest>> m_hModelWeightRequests;
    Ref<List<Ref<LevelProp>>> m_hRuntimeProps;
    Ref<List<Ref<TwinZoneProp>>> m_hSwitchObjects;
    float m_fSwitchTime;
    float m_fSwitchPosition;
    float m_fPadTime;
    // The level's pads; the camera effects of counted switch hits; the
    // boost flash's clock and flags; the ids of the run's sounds (0, no
    // sound, until the level's names give them).
    Ref<List<Ref<PadObject>>> m_hPadObjects;
    Ref<List<Ref<BoostObject>>> m_hDualTriggerObjects;
    Ref<List<Ref<SwitchEffect>>> m_hSwitches;
    float m_fBoostTime;
    bool m_bBoostActive;
    bool m_bBoostEventPending;
    Ref<rt::Array<int32_t>> m_aSoundIds;
    // The authored switches and pads the set-up builds them from, and the
    // components reset with the anchors (or restored after a seek).
    Ref<TrackObjectSource> m_hSwitchSource;
    Ref<TrackObjectSource> m_hPadSource;
    Ref<TrackObjectSource> m_hDualTriggerSource;
    Ref<List<Ref<ZeruzEngine::Component>>> m_hAnchorComponents;
    Ref<List<Ref<ZeruzEngine::Component>>> m_hPendingRestore;
    // The level's spinning scenery (every spinner under the root, found at
    // set-up) and the chain of the enabled ones that each frame turns.
    Ref<List<Ref<Spinner>>> m_hChainItems;
    Ref<SpinnerList> m_hItemChain;
    // What the run made and registered, thrown away on reset.
    Ref<List<Ref<ZeruzEngine::GameObject>>> m_hRuntimeObjects;
    Ref<List<Ref<ZeruzEngine::GameObject>>> m_hPooledObjects;
    Ref<List<Ref<SceneNode>>> m_hRuntimeNodes;
    // Things of the run disposed of when the run's content is reset.
    Ref<List<Ref<System::IDisposable>>> m_hDisposables;
    // The level's ready-made props (authored) and the props the runner
    // steps each frame.
    Ref<List<Ref<KQPickupInstance>>> m_hPickupInstances;
    Ref<List<Ref<LevelProp>>> m_hProps;
    // The props of the level itself: those built at set-up and by its
    // timeline.
    int32_t m_iBaseProps;
    // The stretches of track riders see mirrored (authored); the rows among
    // the props, whose reactions fill the camera and player reaction
    // records each frame before the main actor reads them.
    Ref<List<Ref<MirrorSection>>> m_hMirrorSections;
    Ref<List<Ref<PickupRowProp>>> m_hRowProps;
    Ref<CameraReaction> m_hCameraReaction;
    Ref<PlayerReaction> m_hPlayerReaction;
    // What the flow's transitions read: the two option flags and the
    // level's own opening and closing transitions (an index into the
    // transition array, 0 for none, else the named one; its texture; the
    // seconds it covers at the level's start or before its end) and the
    // flags a sectioned level uses to skip either.
    bool m_bOptionA;
    bool m_bOptionB;
    int32_t m_iOpeningIndex;
    Ref<System::String> m_hOpeningName;
    Ref<ZeruzEngine::Texture> m_hOpeningTexture;
    float m_fOpeningLength;
    int32_t m_iClosingIndex;
    Ref<System::String> m_hClosingName;
    Ref<ZeruzEngine::Texture> m_hClosingTexture;
    float m_fClosingLength;
    bool m_bNoOpening;
    bool m_bNoClosing;

    void Ctor();
    // The engine's start message.
    void Setup();
    // The engine's per-frame message: the pause and running gates, the
    // suspension hand-over, level time from the timeline Animator (held
    // back by a pending restart), the beat clock, the actors' five passes
    // and the end of an alternate-session run.  The steps that drive the
    // players, props, cues, camera and music come with their own parts.
    void Update();
    // The main session, or the alternate one for a runner of the
    // alternate level scene.
    Ref<GameSessionState> GetSession();
    // The camera step of the frame: the record from player 0 and the
    // settings, then the camera's snap (first frame) or follow.
    void DriveCamera(float dt);
    // Keeps the music sources on the level time: starts them once the
    // delay has run out, re-seeks them when they drift more than 0.1 s,
    // when the delay runs out and when the slow-motion weight (0 normal,
    // 1 full) finishes a move, and cross-fades main and layer music by the
    // weight.
    void ResyncMusic(float deltaTime, float slowMotion);
    // Compiles the authored events once into cues, triggers, elements,
    // checkpoints and timed sections, walking them by frame, then kind
    // priority, then authored order.
    void CompileTimeline();
    // Makes the packed starts for the current element array.
    void IndexElements();
    // The engine's late message: the start-up countdown (silent, then the
    // warm-up objects go and the session is told), else the session's idle
    // tick and, while playing, the elements' late ticks.
    void LateUpdate();
    // Run as the engine's destroy message: the captions give their glyphs
    // back and the HUD items go.
    void Release();
    // Layers above the base one only.
    void SetTimelineLayerWeight(int32_t layer, float weight);
    // Unknown cue ids do nothing (or answer false or 0).
    void FireCue(int32_t id, bool onlyWhileFading);
    void ResetCue(int32_t id);
    void ResetAllCues();
    int32_t GetCueCount(int32_t id);
    bool IsCueActive(int32_t id, bool fadeOnly);
    // A timed action is done while its cue stands fired (its fade runs); not
    // strict, also once it has fired at all.
    bool IsActionDone(int32_t id, bool strict) { return IsCueActive(id, strict); }
    // The first segment strictly containing the position.
    Ref<RailSegment> FindRailSegment(float position);
    static int32_t CompareSlotKeys(const SlotKey& a, const SlotKey& b);
    // The level's part of the session's refresh, after its characters':
    // the main actor's hook, then the tinted particles' shared block.
    void RefreshLevelVisuals();
    // The trigger compiled from the kind-16 event with this id, or none.
    Ref<LevelTrigger> GetTrigger(int32_t eventId);
    // The HUD item compiled from the kind-35 event with this id, or none.
    Ref<TimedHudItem> GetHudItem(int32_t eventId);
    // Where a player shows: its viewport point less 0.5 on both axes, the
    // vertical part scaled by the view's height over its width (so both
    // axes are in view widths), the depth as z; zero without that player.
    ZeruzEngine::Vector3 GetPlayerViewportPoint(int32_t player);
    // The session's character of a slot that takes part; null otherwise.
    Ref<Character> SlotCharacter(int32_t slot);
    // Projections through the game camera.  Screen offsets are pixels of
    // the 16:9 view from its centre; viewport offsets are viewport
    // coordinates from the centre, with the distance in front as z.
    ZeruzEngine::Vector3 GetObjectViewportOffset(Ref<ZeruzEngine::Transform> transform);
    // Player 0's body (moved by the offset when one is given) as an object
    // offset is; zero without slot 0.  In a 2D level both answers are the
    // 2D controller's own, from its playfield.
    ZeruzEngine::Vector3 GetPlayerViewportOffset(const ZeruzEngine::Vector3* offset);
    // The level component when this is a 2D level, else null.
    Ref<Level2DController> Get2DLevel();
    // A slot character's body as an object offset is, or its model
    // anchor with only 0.5 taken off both axes; zero without the slot.
    ZeruzEngine::Vector3 GetSlotViewportOffset(int32_t slot);
    ZeruzEngine::Vector3 GetCharacterViewportOffset(int32_t slot);
    ZeruzEngine::Vector3 GetSlotAnchorViewportOffset(int32_t slot);
    // Whether the slot's active character shows its model anchor inside the
    // view and in front of the camera (at any distance).
    bool IsSlotCharacterVisible(int32_t slot);
    // The length stored for the state in the slot's animator state table;
    // 0 when the table lacks it.
    float GetSlotStateValue(int32_t slot, int32_t stateHash);
    // Whether the sampler of that animator put a clip's pose on it at the
    // last seek; false for an animator without a sampler.
    bool GetClipSamplerFlag(Ref<ZeruzEngine::Object> object);
    // False (and a zero offset) for a point off the view or beyond the
    // far plane.
    bool WorldToScreenOffset(ZeruzEngine::Vector2* offset, ZeruzEngine::Vector3 world);
    // True for a point off the view (after the margin widens the test
    // toward the nearer sides): the marker's viewport point and the screen
    // offset of the point clamped just inside the view.
    bool GetEdgeMarker(ZeruzEngine::Vector2* offset, ZeruzEngine::Vector2* marker, const ZeruzEngine::Vector2* margin, ZeruzEngine::Vector3 world);
    // The authored tempo, else the tempo table's entry for the music
    // clip's name (kept), else -1.
    int32_t GetBpm();
    Ref<LevelActor> GetLevelComponent() { return m_hLevelComponent; }
    bool UsesAlternateSession() { return m_bAltSession; }
    // The camera's and the level objects' names for the two above: the
    // geometry root the camera frames, and the alternate-session flag.
    Ref<ZeruzEngine::GameObject> GetContentRoot() { return m_hRoot; }
    bool IsAlternateSession() { return m_bAltSession; }

    // Queries.  Level time relative to the start frame (the alternate one
    // when the main session asks for it and there is one).
    float GetLevelTime(bool relative);
    float GetResumeTime() { return m_fResumeTime; }
    bool HasReachedResumeTime(float offset) { return m_fLevelTime >= m_fResumeTime + offset; }
    float BeatsToSeconds(float beats) { return m_fBeatLength * beats; }
    int32_t GetBeatIndex() { return m_iBeatIndex; }
    float GetBeatPulseValue() { return m_fBeatPulse; }
    // Level time plus the beat offset.
    float GetMusicTime();
    // The falling sawtooth of the music time (plus an offset) over a beat
    // or a span of beats: 1 on each beat.
    float GetBeatPulseAt(float offset);
    float GetBeatPulse(float spanBeats);
    float GetBeatPulseSpanAt(float spanBeats, float offset);
    // The shared record pools' release action for spawned effects: the
    // record's reset (a null record raises).
    static void ReleaseSpawnedEffect(Ref<SpawnedEffect> record);
    // A released pooled object: the main actor hears of it, then it is
    // parked inactive; a released scene node goes back to the node pool.
    void DetachProp(Ref<ZeruzEngine::GameObject> prop);
    void RemoveTransientNode(Ref<SceneNode> node);
    // Every level clip, in order, into the audio service's clip collection.
    void RegisterAudioClips();
    static constexpr int32_t kSpawnedEffectRecords = 32;
    // The slot's colour in the level settings (white for a slot outside
    // the 18), then the slot's colour fades in list order: the first
    // replaces it, later ones blend the colour part by their alpha.
    ZeruzEngine::Color GetSlotTint(int32_t slot);
    bool HasSlot(int32_t slot) { return (static_cast<uint32_t>(m_iPlayerMask) >> (slot & 31) & 1u) != 0; }
    bool HasOtherSlots();
    Ref<ZeruzEngine::Transform> GetAnchorTransform(bool second);
    // --- ride actors: the spawned prop (among those made at set-up) whose
    // scene transform is the object's; null when none.
    Ref<LevelProp> FindEntryForObject(Ref<ZeruzEngine::Transform> object);
    // The seconds of the clip player `player`'s model table records for the
    // state, 0 when it has none; the level's colour of a slot is its tint.
    float GetClipLength(int32_t player, int32_t stateHash);
    ZeruzEngine::Color GetLevelColor(int32_t slot) { return GetSlotTint(slot); }
    Ref<LevelTrack> GetMainTrack() { return m_hTrack; }
    Ref<DetourObstacleRegistry> GetSegmentTable() { return m_hSegmentTable; }
    // Gathers the segment table from the level's obstacle sources.
    void BuildSegmentTable();
    // The level start's tinted and player-space particle systems.
    void PrepareLevelParticles();
    bool Is2DLevel() { return m_b2DLevel; }
    bool IsLevelKindB() { return m_bLevelKindB; }
    bool IsLevelKindC() { return m_bLevelKindC; }
    bool IsLevelPlaying() { return m_bPlaying; }
    // The level time from the start is still inside the opening (never
    // without an opening).
    bool IsInOpening();
    // A closing exists and the seconds left are within its length.
    bool IsInClosing(float remaining);
    // An index, else a name, picks the transition.
    bool HasOpening();
    bool HasClosing();
    bool IsTimelineRunning();
    // Copies the element's start and pass to its packed entry.
    void SetElementStart(LevelElement* element);
    // One of the frame's two element passes: steps, in order, the elements
    // of that pass whose start has come, scanning only the packed starts.
    void StepElements(bool latePass, float t);
    // Moves the slots' characters along the track and steps them.
    void StepCharacters(Ref<GameSessionState> session, float dt, float t);
    // A slot's values of the level's render settings that place its
    // character on the track (the component's defaults without one).
    struct SlotPlacement
    {
        float lateral, secondary, blend, ride, follow;
    };
    SlotPlacement GetSlotPlacement(int32_t slot);
    // A distance in track positions as a distance along the first track
    // (0 on a track of no length).
    float AlongFirstTrack(float d);
    // Whether the level lists the slot as one that keeps its distance to
    // the main player instead of riding its own curve.
    bool SlotFollowsMainPlayer(int32_t slot);
    // Every present slot's character takes its slot's tint of this frame
    // (its colour with the slot's colour fades), before it moves.
    void ApplySlotTints(Ref<GameSessionState> session);
    // The slot's glow light from the level's render settings (nothing in a
    // level without them).
    void ApplySlotGlow(int32_t slot, Ref<Character> c);
    // The late step of each slot's character, once every object has moved.
    void StepCharactersLate(Ref<GameSessionState> session, float dt, float t);
    static bool IsBehaviourEnabled(Ref<ZeruzEngine::Behaviour> behaviour) { return behaviour->get_enabled(); }
    void StopMusicSources();
    // Each global texture, in order: the level's own, else the one of its
    // fixed resource, bound under its property name for every shader.
    void BindGlobalTextures();
    // The set-up's track step: the main and alternate tracks and the track
    // library; false when the main track cannot be ridden.
    bool SetupTracks();
    // The props built from the level's ready-made records (kind 2 has none
    // to build), each collected once with its report held back, then begun.
    void CreatePropsFromInstances();
    // The coins' shared idle pose, then every prop; a prop that asks to be
    // dropped leaves the list and is released.
    void UpdateProps(float dt, float t);
    // With the runner's player: its input scales back to 1 (the third to
    // the player snapshot's blend), the records cleared, every collected
    // row's reactions added, then the records and the camera and player
    // snapshots handed to the main actor.
    void ApplyPropReactions();
    // The first mirror section strictly around the distance (curve units),
    // or null.
    Ref<MirrorSection> FindMirrorSection(float distance);
    Ref<CameraReaction> GetCameraReaction() { return m_hCameraReaction; }
    Ref<PlayerReaction> GetPlayerReaction() { return m_hPlayerReaction; }

    // The game camera and its pivot (the camera node's transform, which
    // the camera places every frame before the session's shakes).
    Ref<GameCamera> GetGameCamera() { return m_hCamera; }
    Ref<ZeruzEngine::Transform> GetCameraPivot();
    // After a screen change: the camera's render targets, the captions'
    // places and the level component's own layout.
    void RefreshLayout();
    // A set piece's extra offsets for a player: the snapshot of the
    // player's pivot transform while its slot is in the player mask, or
    // null. Its secondary offset's first component is lateral, its third
    // along the track.
    Ref<ObjectSnapshot> GetPlayerOffset(int32_t index);
    // The timed lists stepped each running frame after the cues' second
    // pass: spawned effects, colour fades, mesh sequences and audio
    // ramps (made on first use).
    void EnsureTimedLists();
    void StepTimedLists(float dt, float t);
    // The main player's track position this frame (0 without one or
    // without a track).
    float GetMainTrackPosition();
    // Before the zone pass: the delayed props on the unscaled clock.
    void StepDelayedProps();
    // The zone pass: the zones near the moved player, their ticks, the
    // pending zone of greatest priority, then the player's near-miss check
    // against the same zones when the player takes part. The scan is kept
    // for the rest of the frame. Answers the zone that fired, or null.
    static Ref<TriggerZone> StepPlayerZones(float dt, float t, Ref<Character> player);
    // After the restart decision, when no restart is pending: the obstacle
    // zones of the same scan take their tick.
    static void StepObstacleZones(float dt, float t);
    // After the zone pass: the restart decision; true when the second
    // zone list is to be ticked.
    bool StepRestartDecision();
    // After the props: the switch clock and the miss scan, then the pad
    // clock.
    void StepSwitchesAndPads(float dt, float position);
    // At the end of the lists: the first checkpoint due, taken with the
    // section and main-player values, unless the session holds them.
    void StepCheckpoints(float t, float position);
    // A prop made while playing: stepped with the others, dropped from
    // both lists when its step ends it.
    void AddRuntimeProp(Ref<LevelProp> prop);
    // A switch object reached by the player: ignored while the player is
    // busy or within one unit of the last counted switch (false, nothing
    // changed); a counted one restarts the switch clock at its position,
    // is marked hit and plays the player's switch states; with its kind's
    // curve set it also starts the speed effect, the camera shake and
    // effect, the reaction, colour, session events and sound of its side.
    bool OnSwitchHit(Ref<TwinZoneProp> s);
    bool OnTwinZoneHit(Ref<TwinZoneProp> s) { return OnSwitchHit(s); }
    // A speed pad reached: ignored while the player is busy or within
    // 0.5 s of the last counted pad; else as a switch, with the pad's
    // speed curve set and a speed override of its values.
    bool OnPadHit(Ref<PadObject> pad);
    // A boost gate fired: starts the boost flash and places the player on
    // the fired side.
    void OnBoostHit(Ref<BoostObject> boost);
    void OnTwinZoneHolderHit(Ref<BoostObject> boost) { OnBoostHit(boost); }
    // A seek's fresh start of the hits: no camera effect or boost flash
    // running, the hit clocks as at the start, every gate armed again and
    // the switches at or behind the new track position counted as passed.
    void ResetHitState();
    void ResetTrackHitObjects(float position);
    // A pad hit's gate: false within 0.5 s of the last counted one.
    bool AcceptPadHit();
    // Set-up of the track objects: switches (two models and two gates,
    // one side each) and pads (one model, one gate) from their sources,
    // each gate sized from its tuning record and told to report to its
    // object.  Nothing without a source.
    void BuildSwitchObjects();
    void BuildPadObjects();
    // Dual triggers: each side's model at its settings' point, each
    // authored gate (its own size) reporting to the object as a boost.
    void BuildDualTriggerObjects();
    // The chain of the level's spinners: made when there is at least one,
    // each linked in list order (the enabled ones go to its head).
    void BuildItemChain();
    // The encounter set from the authored entries, its effects preloaded
    // and its encounters placed at the current level time.
    void BuildTrackEncounters();
    // A gate of size m and depth d stands on the track and reaches back.
    static void PlaceGate(ZeruzEngine::Transform* gate, float size, float depth);
    // Within 20 of the start of a rail segment (ends never count).
    bool IsNearRail(float position);
    void RegisterAnchorComponent(Ref<ZeruzEngine::Component> component, bool anchor);
    // Drawn once before play: a copy (mode 0) or the object activated
    // (mode 1), once per object.
    void WarmUp(Ref<ZeruzEngine::GameObject> object, int32_t mode);
    // Copies of a marker kind's prefab with trigger boxes under every
    // marker of that kind below the two roots (null without markers).
    static Ref<MarkerSet> AttachMarkersA(Ref<ZeruzEngine::GameObject> root1, Ref<ZeruzEngine::GameObject> root2, bool destroyDeferred);
    static Ref<MarkerSet> AttachMarkersB(Ref<ZeruzEngine::GameObject> root1, Ref<ZeruzEngine::GameObject> root2, bool destroyDeferred);
    static Ref<MarkerSet> AttachMarkersC(Ref<ZeruzEngine::GameObject> root1, Ref<ZeruzEngine::GameObject> root2, bool destroyDeferred);
    static inline Ref<System::String> s_hMarkerPrefabA;
    static inline Ref<System::String> s_hMarkerPrefabB;
    static inline Ref<System::String> s_hMarkerPrefabC;
    // Every object of the list that exists and is inactive, activated.
    void WarmUpInactive(List<Ref<ZeruzEngine::GameObject>>* objects);
    // The start's warm-up of what the timeline's events use (events
    // disabled or past the timeline's end are not prepared): an object an
    // event switches on, activated; an object an event places, copied.
    void WarmUpTimelineEvents();
    // A seek in the frames a warm-up activation lasts: the warmed objects
    // go back to their own state before the replay; after it, one the
    // level left inactive is shown again until the warm-up ends, and one
    // the level switched on is left to the level.
    void HoldWarmUpActivations();
    void ResumeWarmUpActivations();
    // The hits' eight sound ids by their fixed names (0 for a name the
    // audio manager does not know).
    void LookUpSoundIds();
    static void ActivateRecursively(Ref<ZeruzEngine::GameObject> object);
    // Screen-space picking over the runtime props (offsets in pixels of
    // the view from its centre; the aim point is the game input's, passed
    // by the caller): the accepted prop nearest the aim point; the nearest
    // on screen, picked; a prop by index, picked; a prop of the level
    // owning the object, collected with its popup and event.
    bool PickTarget(ZeruzEngine::Vector2 aim, int32_t* index, float* distance, ZeruzEngine::Vector2* viewportOffset, bool* far, bool* flagA, bool* flagB);
    bool PickNearestTarget(ZeruzEngine::Vector2 aim, ZeruzEngine::Vector2* screenOffset, Ref<ZeruzEngine::Transform>* transform, bool* kind2);
    bool AimAtTarget(int32_t index, ZeruzEngine::Vector2* screenOffset, Ref<ZeruzEngine::Transform>* transform, bool* kind2);
    int32_t GetRuntimePropCount() { return m_hRuntimeProps != nullptr ? m_hRuntimeProps->get_Count() : 0; }
    Ref<ZeruzEngine::Transform> GetRuntimePropTransform(int32_t index);
    bool CollectProp(Ref<ZeruzEngine::GameObject> object);
    void ScheduleDelayedTrigger(Ref<LevelProp> prop, float delay);
    // The candidates of one pick, shared by every runner and empty between
    // picks.
    static inline Ref<List<Ref<LevelProp>>> s_hPickCandidates;
    // Events passed on to the level's main actor: true when it is alive
    // to hear them.
    bool ForwardFlowEvent(int32_t a, int32_t b, int32_t c);
    bool ForwardValueEvent(int32_t kind, int32_t value, int32_t flag, float time);
    // A state a prop's collect played on the player, for the level's actor.
    void NotifyPlayerAnimation(int32_t layer, int32_t stateHash, int32_t flag, float time) { ForwardValueEvent(layer, stateHash, flag, time); }
    // Pickups of riders with a secondary index react from the variant table
    // while it is set.
    bool GetReactionVariantFlag() { return m_bReactionVariant; }
    bool m_bReactionVariant;
    bool ForwardTimedObjectEvent(Ref<System::Object> object, int32_t value, float time);
    // The frame's tracks, once the elements stepped: the records of the
    // camera rig and of player 0, each null while the runner tracks none.
    bool ForwardTracksUpdated();
    // The session set its players up again for a run.
    bool ForwardPlayersReset();
    // The same to the level script's own hooks, answering what it answers
    // (false when it is not alive).
    bool ForwardLevelEvent(int32_t id, Ref<System::Object> object);
    bool ForwardTriggerFired(Ref<LevelTrigger> trigger);
    bool ForwardObjectEvent(Ref<System::Object> object, int32_t value);
    // A new prop under the first anchor (world pose kept), turned to the
    // rotation and lifted 0.6 along its own up axis from the position;
    // stepped with the level's props (not a runtime prop).
    Ref<LevelProp> PlaceProp(ZeruzEngine::Vector3 position, ZeruzEngine::Quaternion rotation);
    // A pooled pickup out of its parked container onto the scene's root,
    // turned to the rotation and lifted 0.6 along its own up axis from the
    // position, launched with the velocity and value when a velocity is
    // given, and stepped with the level's props until its life is up;
    // null in a level without the pickups' tunables.
    Ref<LevelProp> SpawnPickup(const ZeruzEngine::Vector3* velocity, ZeruzEngine::Vector3 position, ZeruzEngine::Quaternion rotation,
                               float launchValue);
    // Timed requests, each from its pooled list (durations floored at the
    // smallest float): a colour on a player slot, a tint on renderers, a
    // blend-shape weight curve, a mesh sequence and an audio group ramp.
    void PlaySlotColor(int32_t targetSlot, Ref<CurveRGBA> curve, float startElapsed, float duration);
    void PlayRendererTint(Ref<List<Ref<ZeruzEngine::Renderer>>> renderers, Ref<CurveRGBA> curve, float startElapsed, float duration);
    // The same with the curve the level registered for a colour-ramp
    // texture; a texture it never registered plays nothing.
    void PlaySlotColorByKey(int32_t targetSlot, Ref<ZeruzEngine::Texture2D> ramp, float startElapsed, float duration);
    void PlayRendererTintByKey(Ref<List<Ref<ZeruzEngine::Renderer>>> renderers, Ref<ZeruzEngine::Texture2D> ramp, float startElapsed,
                               float duration);
    // The level's colour curves by ramp texture, each read from its texture
    // the first time the timeline names it.
    Ref<Dictionary<Ref<ZeruzEngine::Texture2D>, Ref<CurveRGBA>>> m_hRendererGroups;
    Ref<CurveRGBA> RegisterRampCurve(Ref<ZeruzEngine::Texture2D> ramp);
    Ref<CurveRGBA> FindRampCurve(Ref<ZeruzEngine::Texture2D> ramp);
    void PlayModelWeight(int32_t playerSlot, int32_t weightIndex, Ref<ZeruzEngine::AnimationCurve> curve, float startTime, float endTime);
    void PlayMeshSequence(Ref<ZeruzEngine::MeshFilter> meshFilter, Ref<List<Ref<ZeruzEngine::Mesh>>> meshes, float startElapsed, float duration);
    void PlayAudioRamp(int32_t groupId, int32_t targetValue, float startTime, float duration);
    // One effect of the game's spawn definitions, started `offset` seconds
    // late: its life shortened, its detach moment and animator states
    // moved on by that much.  An unknown id or a definition without its
    // prefab spawns nothing.
    void SpawnEffect(int32_t definitionId, bool flag, float offset);
    // The run's registries (capacity 64, made on first use).  A release
    // of something never registered answers false and does nothing.
    void EnsureRegistries();
    bool RegisterRuntimeObject(int32_t id, Ref<ZeruzEngine::GameObject> object);
    bool RegisterPooledObject(int32_t id, Ref<ZeruzEngine::GameObject> object);
    void AddRuntimeObject(Ref<ZeruzEngine::GameObject> object);
    void AddPooledObject(Ref<ZeruzEngine::GameObject> object);
    bool ReleasePooledObject(Ref<ZeruzEngine::GameObject> object);
    void AddRuntimeNode(Ref<SceneNode> node);
    bool ReleaseRuntimeNode(Ref<SceneNode> node);
    void AddDisposable(Ref<System::IDisposable> item);
    bool ReleaseDisposable(Ref<System::IDisposable> item);
    // Runs: the checkpoint record, start, stop, reset and seek.
    // Authored: the default stop frame, the level's id, its players, the
    // rider's distance over level time and each slot's animator schedules
    // and shown and fade steps.
    int32_t m_iStopFrame;
    int32_t m_iLevelId;
    Ref<List<Ref<LevelPlayerEntry>>> m_hPlayers;
    // The timeline Animator's named layers a cue event may drive.
    Ref<List<Ref<TimelineLayerEntry>>> m_hTimelineLayers;
    Ref<ZeruzEngine::AnimationCurve> m_hRiderDistanceCurve;
    Ref<rt::Array<Ref<SlotAnimationSchedules>>> m_hSlotAnimations;
    Ref<rt::Array<Ref<SlotVisibility>>> m_hSlotVisibility;
    // Per slot, the model's and the rig's animator states an event may
    // name (null: none known for that slot).
    Ref<rt::Array<Ref<SlotStateTable>>> m_hSlotStatesA;
    Ref<rt::Array<Ref<SlotStateTable>>> m_hSlotStatesB;
    // The clip timeline of each animated object of the level, with its
    // Animator.
    Ref<List<Ref<AnimatorClipTable>>> m_hAnimatorClipTables;
    // The table kept for that Animator, or null.
    Ref<AnimatorClipTable> FindAnimatorClipTable(Ref<ZeruzEngine::Animator> animator);
    // Per slot, the model whose named parts are the player's attachment
    // points (null: none known), taken from the session's players when the
    // timeline compiles.
    Ref<rt::Array<Ref<CharacterModel>>> m_hSlotAttachments;
    // The index of the slot's named attachment point, -1 when none.
    int32_t FindModelAttachment(int32_t slot, Ref<System::String> name);
    // Entry `index` of the slot's attachment points, null when none.
    Ref<ZeruzEngine::Transform> GetModelAttachment(int32_t slot, int32_t index);

    // Shape-weight events: each slot's rig prefab lies under this prefix by
    // the slot's rig name; its model component names the blend shapes.
    static constexpr const char kRigPrefabPrefix[] = "prefabs/rigs/";
    static constexpr const char* kSlotRigNames[kPlayerSlots] = {
        "PlayerRig", "Rival1Rig", "Rival2Rig", "Rival3Rig", "Rival4Rig", "Rival5Rig", "Rival6Rig", "Rival7Rig", "Rival8Rig",
        "Rival9Rig", "Rival10Rig", "Rival11Rig", "Rival12Rig", "Rival13Rig", "Rival14Rig", "Rival15Rig", "Rival16Rig", "Rival17Rig"};
    // The index of the named blend shape on the slot's rig prefab, -1 when
    // the prefab, its model component or any blend shape is missing.
    static int32_t FindRigBlendShape(int32_t slot, Ref<System::String> name);

    // One reusable slot state per player entry.
    Ref<rt::Array<Ref<PlayerCheckpointState>>> m_hPlayerRecords;
    bool m_bPaused;
    bool m_bResumed;
    bool m_bUseIntro;
    bool m_bWarmUpFactoryObjects;
    float m_fSeekTime;
    Ref<List<Ref<SpeedOverride>>> m_hSpeedOverrides;
    void BuildPlayerRecords();
    // Fills the record for a wanted frame (-1: the start frame) and stop
    // frame (-1: the default), marking the checkpoints before it passed;
    // exact mode starts at a checkpoint's own frame, next mode at the one
    // after the last passed when the session allows it.
    void BuildCheckpoint(Ref<CheckpointRecord> record, int32_t frame, int32_t stopFrame, bool fromNext, bool exact);
    // A schedule entry's state at a frame and how far into it, in lengths
    // of its clip; a looping state wraps.
    static void SampleScheduledState(AnimatorScheduleEntry* entry, int32_t frame, float length, int32_t* hash, float* normalised);
    bool IsSlotShownAt(int32_t slot, int32_t frame);
    void GetSlotFadeAt(int32_t slot, int32_t frame, PlayerCheckpointState* state);
    int32_t GetCheckpointCount();
    bool AreCheckpointsDone();
    // The first checkpoint after the time, -1 when none.
    float GetNextCheckpointTime(float time);
    // The last checkpoint or timed-section end at or before the time, not
    // before the start frame.
    float GetRestartTime(float time);
    bool IsInTimedWindow();
    float GetTimedWindowEnd();
    bool GetModelPartsFlagAt(int32_t frame);
    // The library's track for the id, else the main track.
    Ref<LevelTrack> GetTrack(int32_t id);
    void BeginLevel(bool loaderStart, bool altSession, bool useIntro, bool warmUpFactoryObjects);
    void Resume();
    // The time from the music's place to the next beat, counted from the
    // last passed checkpoint, when pausing; else 0.
    float Stop(bool keepActive, bool pause);
    void ClearRuntimeState(bool keepActors);
    // Brings every time-driven part of the level to the record's time:
    // resets, elements and cues, the timeline, the players, the actors'
    // seek hooks, then the music and the beat clock.
    void SeekTo(Ref<CheckpointRecord> record);
    // Spin sections and trigger zones along the main track.
    Ref<List<Ref<TrackSection>>> m_hTrackSections;
    Ref<List<Ref<TriggerZoneRecord>>> m_hTriggerZones;
    int32_t m_iActiveSection;
    bool m_bSectionReversed;
    bool m_bSectionEnding;
    float m_fSectionRadius;
    float m_fSpinAccum;
    float m_fSectionAngle;
    float m_fSectionAngleShown;
    float m_fSpinScale;
    float m_fSectionCircumference;
    float m_fSpinVelocity;
    ZeruzEngine::Vector3 m_vSectionOffset;
    ZeruzEngine::Vector3 m_vSectionForward;
    // Enters the first section holding the track position, or follows the
    // active one; only a reset leaves it.
    void UpdateSection(float position);
    void ResetSectionState();
    // The spin of the frame inside a section that is not fading out: the
    // angle wrapped into [-180, 180], the damped velocity, and a full turn
    // one way counted once (the session hears of it when the presentation
    // tunables ask).
    void UpdateSpin(float spinInput, float dt);
    bool IsInTimedSection() { return m_iActiveSection != -1; }
    // Whether the level's characters leave the traces of their effects
    // (the after-images of an effect ended early): on unless the level
    // turns it off.
    bool m_bCharacterEffects;
    bool IsSectionEnding() { return m_bSectionEnding; }
    bool IsSectionReversed() { return m_bSectionReversed; }
    float GetSectionAngle() { return m_bSectionEnding ? m_fSectionAngleShown : m_fSectionAngle; }
    float GetSectionRadius() { return m_fSectionRadius; }
    float GetSectionCircumference() { return m_fSectionCircumference; }
    float GetSpinScale() { return m_fSpinScale; }
    void ApplySectionRotation(Ref<ZeruzEngine::Transform> transform, bool useExtra, bool addExtra, float extra);
    void ResetTriggerZones();
    // Rails: an extra slot's character rides the segment its distance lies
    // in on its entry's side; the main one is put on a segment's start up
    // to 20 track units before it, on the side of its lateral offset.
    void UpdateSlotRail(int32_t slot, Ref<Character> c, float distance);
    void UpdateMainRail(Ref<Character> c, float position);
    // The main player's track steps at its new track position: zones, rail
    // and section, then the active section's fade over its last stretch
    // (a reset once past its end).
    void FollowMainTrack(Ref<Character> c, float dt, float position);
    // The zones' weights follow the character in and out over a quarter
    // second; the product of their factors is the frame factor, which
    // becomes a player's shake scale and is returned.
    float UpdateTriggerZones(Ref<Character> character, int32_t passThrough, float dt, float position, float lateral);
    // The camera path: the camera keys' indices into the timeline events in
    // time order, the remap of normalised level time the blends read, the
    // rider's sample and switch, and the state the camera is given.
    Ref<List<int32_t>> m_hCameraKeyIndices;
    Ref<ZeruzEngine::AnimationCurve> m_hCameraTimeCurve;
    Ref<CameraTargetSample> m_hRiderSample;
    bool m_bRiderCamera;
    // What a rider level's camera follows along the alternate track: made
    // at set-up (or by the first seek) in such a level.
    Ref<TrackRider> m_hTrackRider;
    Ref<TrackRider> GetTrackRider() { return m_hTrackRider; }
    // The frame's rider step: to its distance on the level's curve in a
    // track level, on by its speed otherwise; the camera's rider sample
    // takes its pose.
    void StepRider(float dt, float t);
    Ref<CameraPathState> m_hCameraState;
    // One new sample per slot, facing +z with +y up.
    void ResetCameraSamples();
    // Samples the players in the mask, then evaluates at the normalised
    // timeline position x.
    void UpdateCameraPath(Ref<CameraPathState> state, float x);
    void EvaluateCameraPath(Ref<CameraPathState> state, Ref<rt::Array<Ref<CameraTargetSample>>> samples, bool riderMode,
                            Ref<CameraTargetSample> riderSample, float x);
    // The snapshot table the triggers move their objects through (made
    // once, when the level first begins), the stored poses that stand in
    // for an object's own when its snapshot is made, and the snapshots of
    // the camera rig and of the main player.
    bool m_bSnapshotsTaken;
    Ref<List<Ref<ObjectSnapshot>>> m_hBakedSnapshots;
    Ref<List<Ref<ObjectSnapshot>>> m_hSnapshots;
    Ref<Dictionary<Ref<ZeruzEngine::Transform>, int32_t>> m_hSnapshotIndex;
    Ref<ObjectSnapshot> m_hCameraSnapshot;
    Ref<ObjectSnapshot> m_hPlayerSnapshot;
    // The level start's part: the triggers built, a snapshot for each of
    // their targets (once), the camera's and the main player's, then
    // every snapshot restored.  The objects the triggers keep hidden at
    // the start go into `hidden` when the table is built.
    void BuildSnapshotTable(List<Ref<ZeruzEngine::GameObject>>* hidden);
    // The frame's first drive steps: every snapshot's offsets back to rest,
    // then each trigger adds its channels.
    void StepTriggers(float t);
    // After the triggers: the hits' effects added into the camera's and
    // the main player's snapshots, the switch effects from the last to
    // the first (one past its duration adds its values, then goes), the
    // speed effects (kept; each plays its sound once its weight passes
    // 0.8), then the boost flash.  The effects' sum and product stay for
    // the camera and the player, written only on frames with effects.
    void StepHitEffects(float dt, float t);
    float m_fEffectSum;
    float m_fEffectProduct;
    // After the players' frame steps: each snapshot applied once.
    void ApplySnapshots();
    // The seek's trigger steps: every trigger sought and replayed at the
    // time with activations held back and applied once; then the sums
    // applied whatever the counters say.
    void SeekTriggers(float t);
    void ApplySoughtSnapshots();
    // The camera's and the main player's sums are read by the camera and
    // the player; every other snapshot is worn by its object.
    void RestoreSnapshots();
    // End of the run block.

    // The objects the runner tracks besides its characters: a record made
    // once per Transform keeps the local position the object had then, and
    // after the snapshots each frame the object is placed there (or, when
    // the triggers wear it, where its snapshot just put it) plus the
    // record's lateral and forward offsets along its own axes and its
    // additive offset.  A seek puts every record back to rest.
    Ref<List<Ref<TrackedObject>>> m_hTrackedObjects;
    Ref<TrackedObject> TrackObject(Ref<ZeruzEngine::Transform> transform);
    Ref<TrackedObject> GetTrackedObject(Ref<ZeruzEngine::Transform> transform);
    // The record of a character's pivot while its slot is in the player
    // mask, else null.
    Ref<TrackedObject> GetPlayerTrackedObject(int32_t index);
    void PlaceTrackedObjects();
    void ResetTrackedObjects();

    // The objects the timeline places on the track: the authored spares
    // (the prefab copied under anchor A when they run out), the records of
    // the two sequences (into the object and out of it) and whether one
    // runs, with its progress.
    Ref<List<Ref<ZeruzEngine::GameObject>>> m_hSpareTrackObjects;
    Ref<PlacedObjectRecord> m_hTrackObjectA;
    Ref<PlacedObjectRecord> m_hTrackObjectB;
    bool m_bSequenceActive;
    float m_fSequenceProgress;
    Ref<ZeruzEngine::GameObject> GetSpareTrackObject();
    // Kind 18 at its event time: the object placed by the main track and
    // hidden, its record made.
    void PlaceTrackObject(LevelEvent* event, float t);
    // After the main player's frame step: the first sequence, then the
    // second, each at most one state further a frame.
    void StepPlacedObjects(Ref<Character> p, float t);
    void StepFirstSequence(Character* p, PlacedObjectRecord* k, float t);
    void StepSecondSequence(Character* p, PlacedObjectRecord* k, float t);
    // The seek's part: both records at their start again, or finished
    // when the time is past their last key.
    void ResetPlacedObjects(Ref<Character> p, float t);
    bool IsSequenceActive() { return m_bSequenceActive; }
    float GetSequenceProgress();
    void PlayRunnerSound(int32_t index);
    void SetOverlay(bool on);

    // The level's two presets (authored: whether each is used, its 1-based
    // place in the preset library's indexed presets, 0 to find it by name)
    // and the ones the start picked, with the queries on their times.
    bool m_bUsePresetA;
    int32_t m_iPresetAIndex;
    Ref<System::String> m_sPresetAName;
    bool m_bUsePresetB;
    int32_t m_iPresetBIndex;
    Ref<System::String> m_sPresetBName;
    Ref<PresetLibraryPreset> m_hPresetA;
    Ref<PresetLibraryPreset> m_hPresetB;
    void PickPresets();
    bool IsBeforePresetALimit();
    bool IsWithinPresetBLimit(float time);

    ZERUZ_CLASS(LevelRunner, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "LevelRunner");

private:
    // The named objects; false (one error naming the level and what is
    // missing logged) when one is not there.
    bool FindNamedObjects();
    void AddMusicSources();
    Ref<System::String> GetTrackPath(const char* suffix);
    void CompileCues(const TimelineSortKey* keys, int32_t count, List<Ref<LevelElement>>* elements, rt::Array<Ref<LevelElement>>* prompts);
    void CompileTriggers(const TimelineSortKey* keys, int32_t count);
    // What an event trigger (kind 1) or a zone-or-event trigger (kind 3)
    // on the object listens to: the target prop placed on it (its toggle
    // set) or, for kind 1 without one, a new trigger prop of the object
    // that shows from the time; the pickup placed on it for kind 3, or
    // none (its own zone then).
    Ref<System::Object> EventSourceOf(int32_t kind, Ref<ZeruzEngine::Object> object, bool toggle, bool second, float time);
    void CompileEvent(int32_t order, const TimelineSortKey* keys, int32_t count, List<Ref<LevelElement>>* elements,
                      rt::Array<Ref<LevelElement>>* prompts);
    Ref<LevelElement> AddElement(List<Ref<LevelElement>>* elements, LevelEvent* event, bool linked, float time, int32_t mode);
    bool IsCompiled(LevelEvent* event);
    // A state of a slot's model (or rig) table with a length above 0.
    bool FindSlotState(bool model, int32_t slot, int32_t hash, bool* loop, float* length);
    // The timeline Animator's layer of the name, -1 for none.
    int32_t FindNamedId(Ref<System::String> name);
    // The first named timeline layer of exactly that name, -1 for none.
    int32_t FindTimelineLayer(Ref<System::String> name);
    LevelCue* FindCue(int32_t id);
};
}  // namespace Game
