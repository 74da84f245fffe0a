// The director manager: pools behind handles and port blocks, the graph
// command stack, the seven director phases run by ten player-loop systems,
// the frame values (with the audio clock) and the cache of managed playable
// classes' script callbacks.  Player-loop systems and commands run on the
// main thread; PostCommand and the pools are safe from any thread.
#pragma once
#include <atomic>
#include <map>
#include <vector>

#include "Runtime/Director/Core/HPlayableGraph.h"
#include "Runtime/Director/Core/HPlayableOutput.h"
#include "Runtime/Director/PlayableDirectorManager.h"

// Keeps graphs in a playing and a stopped list and, for each phase, job and main lists that pair a
// graph with its own copy of the frame values. Requests to change a graph travel as a handle and a
// code, and ProcessCommands handles them on the main thread. Port blocks and handle nodes are
// recycled through atomic stacks. The phase lists hold raw pointers, so an entry must not outlive
// its graph or output.
enum
{
    kDirectorPhaseCount = 7,
    kPortBlockClassCount = 5,
    kMaxCommandPasses = 10,
};

enum GraphCommandCode
{
    kGraphCommandStart = 0,
    kGraphCommandStop = 1,
    kGraphCommandDestroy = 2,
    kGraphCommandRecomputeJobFlag = 3,
    kGraphCommandClearJobFlag = 4,
    kGraphCommandProcessDestructions = 5,
};

// The script callbacks, in table order.
enum ScriptCallback
{
    kScriptPrepareData = 0,
    kScriptPrepareFrame,
    kScriptProcessFrame,
    kScriptOnPlayableDestroy,
    kScriptOnPlayableCreate,
    kScriptOnBehaviourDelay,
    kScriptOnBehaviourPlay,
    kScriptOnBehaviourPause,
    kScriptOnGraphStart,
    kScriptOnGraphStop,
    // Must stay last: it is 10 here, for callbacks 0 to 9, and sizes both the method table and the
    // name table, so a new callback needs its name at the same position.
    kScriptCallbackCount
};
extern const char* const kScriptCallbackNames[kScriptCallbackCount];

struct ScriptCallbackTable
{
    ScriptingMethodPtr methods[kScriptCallbackCount] = {};
};

struct DirectorFrameValues
{
    float timeScale = 1.0f;
    float delta = 0.0f;
    float unscaledDelta = 0.0f;
    float audioClockDelta = 0.0f;
    // An integer beside a separate double, so a growing position takes no precision from the
    // fraction; a lone double past 2^52 has no bits left for one.
    uint64_t audioClockPosition = 0;
    double audioClockFraction = 0.0;
    double drift = 0.0;
    uint64_t gameTimePosition = 0;
    double gameTimeFraction = 0.0;
    uint32_t sampleRate = 0;
    uint32_t bufferLength = 0;
    uint64_t lastAudioClock = 0;

    void ResetAudioClock();
};

struct PhaseGraphEntry
{
    DirectorFrameValues values;
    PlayableGraph* graph = nullptr;
};

struct ProcessFunctionEntry
{
    PlayableOutputProcessFunction function = nullptr;
    dynamic_array<PlayableOutput*> outputs;
};

// Carries the parts of a handle instead of a graph pointer, because the graph may be destroyed
// before the command runs. If version 4 was posted and destruction raised the node to 6, the
// handle no longer resolves.
struct GraphCommand : AtomicStackLink
{
    HandleNode* node = nullptr;
    uint32_t version = 0;
    int32_t code = 0;
};

class PortBlockPool
{
public:
    PortBlockPool();
    ~PortBlockPool();
    PlayablePortBlock* Acquire(uint32_t sizeClass);
    void Release(PlayablePortBlock* block);
    // The next class with both arrays copied, or double capacity in place at
    // the last class.
    PlayablePortBlock* Grow(PlayablePortBlock* block);
    void Refill();
    bool Grew() const { return m_Grew.load(std::memory_order_relaxed); }
    // The class is not checked and must be 0 to 4. The relaxed load orders no other memory, so the
    // count may be out of date while other threads use the pool.
    int32_t InUse(uint32_t sizeClass) const { return m_InUse[sizeClass].load(std::memory_order_relaxed); }
    int32_t Created(uint32_t sizeClass) const { return m_Created[sizeClass].load(std::memory_order_relaxed); }

private:
    PlayablePortBlock* Create(uint32_t sizeClass);
    static void Destroy(PlayablePortBlock* block);
    float m_GrowthFactor = 1.0f;
    std::atomic<bool> m_Grew{false};
    std::atomic<int32_t> m_Created[kPortBlockClassCount] = {};
    std::atomic<int32_t> m_InUse[kPortBlockClassCount] = {};
    AtomicStack m_Free[kPortBlockClassCount];
};

class DirectorManager : public PausableDirector
{
public:
    DirectorManager();
    ~DirectorManager() override;

    // Player-loop systems.
    void SampleTime();
    void FixedSampleTime();
    void RunPhase(int phase);
    void LateUpdate();
    void RenderImage();
    void DeferredEvaluate();

    void PostCommand(const HPlayableGraph& graph, int code);
    void ProcessCommands();
    void PreparePhase(int phase);
    void ProcessPhase(int phase);
    void RebuildPhaseLists();
    void SetPaused(bool paused) override;
    bool IsPaused() const { return m_Paused; }

    // Index 0 has a special meaning to playables: the default CanEvaluateInJob returns true only
    // for it, so a class with callbacks needs a nonzero index.
    int16_t LookupScriptCallbacks(ScriptingClassPtr klass);
    const ScriptCallbackTable& GetScriptCallbacks(int16_t index) const;
    // The cache's clearing (three engine events) and the delta reset.
    void ClearScriptCallbackCache();
    void ResetDeltas();

    PortBlockPool& GetPortBlockPool() { return m_PortBlocks; }
    HandleNode* AcquireHandleNode(int pool);
    void ReleaseHandleNode(int pool, HandleNode* node);

    // PushBack overwrites the graph's only pair of links without unlinking it first, so the graph
    // must be in neither list when it is added.
    void AddStoppedGraph(PlayableGraph* graph) { m_Stopped.PushBack(graph); }
    // The iterator reads the next link after the loop body, so fetch it beforehand if the body may
    // unlink or destroy the current graph.
    PlayableList<PlayableGraph>& GetPlayingGraphs() { return m_Playing; }
    PlayableList<PlayableGraph>& GetStoppedGraphs() { return m_Stopped; }
    const dynamic_array<PhaseGraphEntry>& GetJobGraphs(int phase) const { return m_JobGraphs[phase]; }
    const dynamic_array<PhaseGraphEntry>& GetMainGraphs(int phase) const { return m_MainGraphs[phase]; }
    DirectorFrameValues& GetFrameValues() { return m_Normal; }
    DirectorFrameValues& GetFixedFrameValues() { return m_Fixed; }
    uint32_t GetGeneration() const { return m_Generation; }

    // The frame's inputs; the defaults read the time manager.
    struct TimeSource
    {
        float (*timeScale)() = nullptr;
        float (*delta)() = nullptr;
        float (*unscaledDelta)() = nullptr;
        float (*fixedDelta)() = nullptr;
        bool (*shouldRender)() = nullptr;
    };
    // Replaces all five functions, including with null; to change one, start from a copy of
    // GetTimeSource().
    void SetTimeSource(const TimeSource& source) { m_TimeSource = source; }
    const TimeSource& GetTimeSource() const { return m_TimeSource; }
    // Advances the audio clock of the normal record from the unscaled delta.
    void RunAudioClock();

private:
    void ExecuteCommand(const HPlayableGraph& graph, int code, bool& listsChanged);
    void DestroyAllGraphs();

    DirectorFrameValues m_Normal;
    DirectorFrameValues m_Fixed;
    dynamic_array<PhaseGraphEntry> m_JobGraphs[kDirectorPhaseCount];
    dynamic_array<PhaseGraphEntry> m_MainGraphs[kDirectorPhaseCount];
    std::vector<ProcessFunctionEntry> m_ProcessFunctions[kDirectorPhaseCount];
    std::map<ScriptingClassPtr, int16_t> m_CallbackClasses;
    std::vector<ScriptCallbackTable> m_CallbackTable;
    // The end links of each list point at the root inside this object, so the manager must stay at
    // one address.
    PlayableList<PlayableGraph> m_Playing;
    PlayableList<PlayableGraph> m_Stopped;
    uint32_t m_Generation = 0;
    bool m_Paused = false;
    bool m_ProcessingCommands = false;
    bool m_ResetDeltas = false;
    PortBlockPool m_PortBlocks;
    AtomicStack m_Commands;
    AtomicStack m_HandlePools[3];
    TimeSource m_TimeSource;
};

// Indexes m_HandlePools, whose size is a literal 3; a further kind needs that array enlarged too.
enum HandlePoolKind
{
    kPlayableHandlePool = 0,
    kGraphHandlePool = 1,
    kOutputHandlePool = 2,
};

DirectorManager& GetDirectorManager();
