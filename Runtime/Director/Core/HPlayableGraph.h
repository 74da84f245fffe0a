// Playable graphs: the playables and outputs they own, the prepare pass
// that advances times and delivers play-state notifications depth first
// from each output, pending destructions, and a plain traversal with pre-
// and post-visit functions.  Created, started, stopped and destroyed on the
// main thread; a job-safe graph's prepare pass may run on a job worker.
#pragma once
#include <cstdint>

#include "Runtime/Director/Core/HPlayable.h"
#include "Runtime/Strings/String.h"

enum GraphUpdateMode
{
    kUpdateByAudioClock = 0,
    kUpdateByScaledTime = 1,
    kUpdateByUnscaledTime = 2,
    kUpdateManually = 3,
};

enum EvaluationKind
{
    kEvaluatePhaseFrame = 0,
    kEvaluateGraphStart = 1,
    kEvaluateGraphStop = 2,
    kEvaluateManual = 3,
    kEvaluateGraphDestruction = 4,
};

// One per graph per prepare pass, filled in place as the walk descends.
struct FrameInfo
{
    uint64_t frameNumber = 0;
    double delta = 0.0;
    double sourceTime = 0.0;
    uint64_t samplePosition = 0;
    uint32_t sampleRate = 0;
    float effectiveWeight = 1.0f;
    float weight = 1.0f;
    double effectiveParentDelay = 0.0;
    float effectiveParentSpeed = 1.0f;
    int32_t parentPlayState = kPlayStatePlaying;
    float effectiveSpeed = 1.0f;
    int32_t effectivePlayState = kPlayStatePlaying;
    int32_t evaluationKind = kEvaluatePhaseFrame;
    int32_t job = 0;
    PlayableOutput* output = nullptr;
};

// What script callbacks receive; the layout is shared with the scripting API.
struct ManagedFrameInfo
{
    uint64_t frameNumber;
    double delta;
    float weight;
    float effectiveWeight;
    double effectiveParentDelay;
    float effectiveParentSpeed;
    float effectiveSpeed;
    uint32_t flags;
    HandleNode* outputNode;
    uint32_t outputVersion;
};
enum ManagedFrameFlags : uint32_t
{
    kFrameManual = 0x1,
    kFrameTimeSet = 0x2,
    kFrameLooped = 0x4,
    kFrameHeld = 0x8,
    kFrameDelayed = 0x10,
    kFramePlaying = 0x20,
};
ManagedFrameInfo MakeManagedFrameInfo(const FrameInfo& info, const Playable& playable, double localDelta);

// One visit of the prepare walk.
struct PlayableVisit
{
    Playable* playable = nullptr;
    Playable* parent = nullptr;
    int port = 0;
    double localDelta = 0.0;
    float weight = 1.0f;
    bool changed = false;
    FrameInfo* info = nullptr;
};

enum PlayableGraphFlags : uint8_t
{
    kGraphPlaying = 0x1,
    kGraphJobSafe = 0x4,
    kGraphTopologyChanged = 0x8,
};

class PlayableGraph : public PlayableListLink
{
public:
    explicit PlayableGraph(const char* name);
    ~PlayableGraph();
    PlayableGraph(const PlayableGraph&) = delete;
    PlayableGraph& operator=(const PlayableGraph&) = delete;

    HPlayableGraph GetHandle();
    HandleNode* GetHandleNode() const { return m_HandleNode; }
    const core::string& GetName() const { return m_Name; }

    GraphUpdateMode GetUpdateMode() const { return static_cast<GraphUpdateMode>(m_UpdateMode); }
    void SetUpdateMode(GraphUpdateMode mode);
    int GetPhase() const { return m_Phase; }
    void SetPhase(int phase);
    bool IsPlaying() const { return (m_Flags & kGraphPlaying) != 0; }
    bool IsJobSafe() const { return (m_Flags & kGraphJobSafe) != 0; }
    void SetJobSafe(bool on) { m_Flags = on ? (m_Flags | kGraphJobSafe) : (m_Flags & ~kGraphJobSafe); }
    void SetTopologyChanged() { m_Flags |= kGraphTopologyChanged; }
    uint8_t GetFlags() const { return m_Flags; }
    uint64_t GetFrameNumber() const { return m_FrameNumber; }
    void IncrementFrameNumber() { ++m_FrameNumber; }
    double GetLastDelta() const { return m_LastDelta; }
    uint32_t GetPlayableCount() const { return m_PlayableCount; }
    PlayableList<Playable>& GetPlayables() { return m_Playables; }
    PlayableList<PlayableOutput>& GetOutputs() { return m_Outputs; }
    const dynamic_array<HPlayable>& GetPendingDestructions() const { return m_PendingDestructions; }

    void Play();
    void Stop();
    void AddPlayable(Playable* playable);
    void AddOutput(PlayableOutput* output);
    void CheckJobSafety();
    void RecheckJobSafety();
    // Job flag recomputed over the playables; true when it changed.
    bool RecomputeJobFlag();
    void DestroyPlayable(const HPlayable& handle);
    void DestroySubgraph(const HPlayable& handle);
    void ProcessPendingDestructions();
    // The destroy command's work: playables, then outputs.
    void DestroyContents();

    void PrepareFrame(int kind, uint64_t samplePosition, uint32_t sampleRate, int job, double delta);

private:
    void QueueDestruction(Playable* playable);
    void VisitOutput(PlayableOutput& output, FrameInfo& info, int index);
    bool Walk(PlayableVisit& visit, bool& jobSafe);
    bool VisitStep(PlayableVisit& visit);
    inline void SynchronisePlayState(PlayableVisit& visit);

    HandleNode* m_HandleNode = nullptr;
    int32_t m_UpdateMode = kUpdateByAudioClock;
    uint64_t m_FrameNumber = 0xdeadbeef;
    int32_t m_Phase = 2;
    uint32_t m_PlayableCount = 0;
    double m_LastDelta = 0.0;
    PlayableList<Playable> m_Playables;
    dynamic_array<HPlayable> m_PendingDestructions;
    PlayableList<PlayableOutput> m_Outputs;
    uint8_t m_Flags = kGraphJobSafe | kGraphTopologyChanged;
    bool m_Evaluating = false;
    core::string m_Name;
};

PlayableGraph* CreateGraph(const char* name);
// Kills every handle at once and posts the destroy command.
void DestroyGraph(const HPlayableGraph& handle);

inline int EffectiveState(int parentState, const Playable& playable)
{
    if (parentState == kPlayStatePaused)
        return playable.GetDelay() > 0.0 ? kPlayStateDelayed : kPlayStatePaused;
    if (parentState == kPlayStatePlaying)
        return playable.GetEffectivePlayState();
    return parentState;
}

// Depth first from a playable: pre before and post after each playable's
// inputs.  Each input comes with the product of the playable's weight and
// its input weight, and with this playable's index among the input's
// output ports.
typedef void (*PlayableTraversalFunction)(Playable& playable, Playable* parent, float weight, int outputIndex, void* userData);
void TraversePlayables(Playable& root, PlayableTraversalFunction pre, PlayableTraversalFunction post, void* userData);
