// The clip segments an animated object plays by frame, eight layers of
// them, and the sampler that puts the object's Animator into the state its
// timeline gives for a level time.  Authored data: the deserializer builds
// them, the game sorts and queries them and removes what it added at run
// time.
#pragma once
#include <cstdint>

#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/Object.h"

namespace ZeruzEngine
{
struct AnimationClip;
struct Animator;
}  // namespace ZeruzEngine

namespace Game
{
struct ClipSegment : System::Object
{
    int32_t m_iStartFrame;
    // -1: open, the clip loops.
    int32_t m_iEndFrame;
    int32_t m_iLayer;
    int32_t m_iStateHash;
    // Added at run time; a restart removes it again.
    bool m_bTransient;
    // The part of the clip already played at the start frame.
    float m_fStartPhase;
    Ref<ZeruzEngine::AnimationClip> m_hClip;

    void Ctor() { m_iStateHash = -1; }
    int32_t CompareTo(Ref<ClipSegment> other);
    // The segment in effect at a frame of a list sorted by start frame;
    // end frames are not looked at.
    static Ref<ClipSegment> FindAt(int32_t frame, Ref<List<Ref<ClipSegment>>> list);
    static int32_t RemoveTransientFrom(int32_t frame, Ref<List<Ref<ClipSegment>>> list);
    static void Sort(Ref<List<Ref<ClipSegment>>> list);
    ZERUZ_CLASS(ClipSegment, System::Object, "Game.dll", "Game", "ClipSegment");
};

struct ClipTimelineLayer : System::Object
{
    Ref<List<Ref<ClipSegment>>> m_aMain;
    Ref<List<Ref<ClipSegment>>> m_aAlternative;
    void Ctor();
    ZERUZ_CLASS(ClipTimelineLayer, System::Object, "Game.dll", "Game", "ClipTimelineLayer");
};

// What the sampler finds on a layer at a frame.
struct ClipSample
{
    enum State : int32_t
    {
        kNone = 0,
        kInside = 1,
        kBefore = 2,
        kAfter = 3,
    };
    int32_t state = kNone;
    float time = 0.0f;
    float normalized = 0.0f;
    Ref<ClipSegment> segment;
};

struct ClipTimeline : System::Object
{
    static constexpr int32_t kLayers = 8;
    Ref<rt::Array<Ref<ClipTimelineLayer>>> m_aLayers;

    void Ctor();
    void Add(Ref<ClipSegment> segment, bool alternative);
    void SortAll();
    void RemoveFrom(int32_t frame, int32_t layer);
    Ref<ZeruzEngine::AnimationClip> FindClip(int32_t stateHash, int32_t layer);
    ClipSample Sample(int32_t frame, int32_t layer);
    ZERUZ_CLASS(ClipTimeline, System::Object, "Game.dll", "Game", "ClipTimeline");

private:
    ClipTimelineLayer* Layer(int32_t layer);
};

// The clip timeline of one animated object of the level, kept with its
// Animator: an event naming one of the Animator's states finds the
// state's clip here.  Authored with the level.
struct AnimatorClipTable : System::Object
{
    Ref<ZeruzEngine::Animator> m_hAnimator;
    Ref<ClipTimeline> m_hTimeline;
    // The clip of the first segment of that state on that layer, or null,
    // also for a layer the timeline does not hold.
    Ref<ZeruzEngine::AnimationClip> FindClip(int32_t stateHash, int32_t layer);
    ZERUZ_CLASS(AnimatorClipTable, System::Object, "Game.dll", "Game", "AnimatorClipTable");
};

// Two lists of segments outside any layer.
struct ClipTrack : System::Object
{
    Ref<List<Ref<ClipSegment>>> m_aFirst;
    Ref<List<Ref<ClipSegment>>> m_aSecond;
    void Ctor();
    void SortAll();
    Ref<ClipSegment> FindAtFirst(int32_t frame) { return ClipSegment::FindAt(frame, m_aFirst); }
    Ref<ClipSegment> FindAtSecond(int32_t frame) { return ClipSegment::FindAt(frame, m_aSecond); }
    ZERUZ_CLASS(ClipTrack, System::Object, "Game.dll", "Game", "ClipTrack");
};

// Frame ranges of one shape, sortable by their start.
#define ZERUZ_FRAME_RANGE(Name, DefaultTarget)                                                        \
    struct Name : System::Object                                                                      \
    {                                                                                                 \
        int32_t m_iStart;                                                                             \
        int32_t m_iEnd;                                                                               \
        int32_t m_iTarget;                                                                            \
        void Ctor() { m_iTarget = DefaultTarget; }                                                    \
        void Ctor(int32_t target, int32_t start, int32_t end)                                         \
        {                                                                                             \
            m_iTarget = target;                                                                       \
            m_iStart = start;                                                                         \
            m_iEnd = end;                                                                             \
        }                                                                                             \
        int32_t CompareTo(Ref<Name> other) { return m_iStart < other->m_iStart ? -1 : m_iStart > other->m_iStart ? 1 : 0; } \
        ZERUZ_CLASS(Name, System::Object, "Game.dll", "Game", #Name);                                 \
    };
ZERUZ_FRAME_RANGE(FrameRangeA, -1)
ZERUZ_FRAME_RANGE(FrameRangeB, 0)
ZERUZ_FRAME_RANGE(FrameRangeC, 0)
#undef ZERUZ_FRAME_RANGE

struct StateTrack : System::Object
{
    Ref<List<Ref<FrameRangeA>>> m_aFirst;
    Ref<List<Ref<FrameRangeB>>> m_aSecond;
    void Ctor();
    void SortAll();
    ZERUZ_CLASS(StateTrack, System::Object, "Game.dll", "Game", "StateTrack");
};

// A player slot's animator states baked with the level: for each state
// name hash, whether its clip loops and its length in seconds.
struct SlotStateTable : System::Object
{
    Ref<List<int32_t>> m_aHashes;
    Ref<List<bool>> m_aLoops;
    Ref<List<float>> m_aLengths;
    void Ctor();
    void Add(int32_t hash, bool loop, float length);
    // False for a hash the table does not hold.
    bool Find(int32_t hash, bool* loop, float* length);
    ZERUZ_CLASS(SlotStateTable, System::Object, "Game.dll", "Game", "SlotStateTable");
};

struct AnimatorTimelineSampler : System::Object
{
    // Played on a layer before its first segment.
    static constexpr const char* kDefaultState = "Default";

    Ref<ZeruzEngine::Animator> m_hAnimator;
    Ref<ClipTimeline> m_hTimeline;
    bool m_bApplied;

    void Ctor(Ref<ZeruzEngine::Animator> animator, Ref<ClipTimeline> timeline);
    Ref<ZeruzEngine::Animator> GetAnimator() { return m_hAnimator; }
    bool IsApplied() { return m_bApplied; }
    void SeekTo(float levelTime);
    void Disable();
    // Back to before any seek: no pose applied, the animator stopped.
    void Reset();
    ZERUZ_CLASS(AnimatorTimelineSampler, System::Object, "Game.dll", "Game", "AnimatorTimelineSampler");
};

// One authored cue of a clip, as the editing tools keep it.
struct ClipCueDefinition : System::Object
{
    int32_t m_iKind;
    int32_t m_iTimeMode;
    float m_fValue;
    float m_fPosition;
    bool m_bActive;
    bool m_bMuted;
    bool m_bFlag;
    Ref<ZeruzEngine::AnimationCurve> m_hCurve;
    void Ctor() { m_hCurve = rt::New<ZeruzEngine::AnimationCurve>(); }
    ZERUZ_CLASS(ClipCueDefinition, System::Object, "Game.dll", "Game", "ClipCueDefinition");
};

struct ClipCueSource : System::Object
{
    Ref<List<Ref<ClipCueDefinition>>> m_aCues;
    void Ctor() { m_aCues = rt::New<List<Ref<ClipCueDefinition>>>(); }
    ZERUZ_CLASS(ClipCueSource, System::Object, "Game.dll", "Game", "ClipCueSource");
};

struct ClipMarkerCue : System::Object
{
    int32_t marker;
    int32_t markerValue;
    float time;
    ZERUZ_CLASS(ClipMarkerCue, System::Object, "Game.dll", "Game", "ClipMarkerCue");
};

struct ClipSwitchCue : System::Object
{
    bool on;
    float time;
    int32_t value;
    ZERUZ_CLASS(ClipSwitchCue, System::Object, "Game.dll", "Game", "ClipSwitchCue");
};

struct ClipFlagCue : System::Object
{
    float time;
    bool flag;
    ZERUZ_CLASS(ClipFlagCue, System::Object, "Game.dll", "Game", "ClipFlagCue");
};

// A clip's cues converted to their times in the clip.
struct ClipCueSet : System::Object
{
    bool clipLoops;
    float clipLength;
    Ref<List<Ref<ClipMarkerCue>>> markers;
    Ref<List<Ref<ClipSwitchCue>>> switches;
    Ref<List<Ref<ClipFlagCue>>> flags;
    void Ctor(Ref<ZeruzEngine::AnimationClip> clip, Ref<ClipCueSource> source);
    ZERUZ_CLASS(ClipCueSet, System::Object, "Game.dll", "Game", "ClipCueSet");
};
}  // namespace Game
