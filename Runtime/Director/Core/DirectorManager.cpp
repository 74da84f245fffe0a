/*
 * Drives the playable graphs through the frame: time is sampled, then each phase runs queued
 * commands, prepares its graphs and calls the output functions. Graph changes are posted as
 * commands on an atomic stack and carried out in ProcessCommands, which then rebuilds the
 * per-phase lists from the playing graphs. Phases 0 and 1 use the fixed-step values and later ones
 * the normal values. The manager also owns the pools for handle nodes and port blocks, a smoothed
 * audio clock and a cache of script callbacks that domain changes clear.
 */
#include "Runtime/Director/Core/DirectorManager.h"

#include <cmath>
#include <new>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Misc/ModuleGlue/IAudio.h"
#include "Runtime/Misc/PlayerFrameSteps.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Mono/ScriptingObjectOperations.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"

// The position of a name is its index in ScriptCallbackTable::methods, so the order must match
// whoever reads that table.
const char* const kScriptCallbackNames[kScriptCallbackCount] = {
    "PrepareData",      "PrepareFrame",     "ProcessFrame",    "OnPlayableDestroy", "OnPlayableCreate",
    "OnBehaviourDelay", "OnBehaviourPlay",  "OnBehaviourPause", "OnGraphStart",     "OnGraphStop",
};

namespace
{
// Moves a position of whole samples plus a fraction below 1, so no part of a sample gets lost
// between frames. From 100 and 0.75, adding 2.5 gives 102 and 1.25, carried over to 103 and 0.25.
// One carry is enough as both parts are below 1. `samples` must not be negative, because the whole
// part is cast to unsigned.
void AddSamples(uint64_t& position, double& fraction, double samples)
{
    const double whole = std::floor(samples);
    position += static_cast<uint64_t>(whole);
    fraction += samples - whole;
    if (fraction >= 1.0)
    {
        position += 1;
        fraction -= 1.0;
    }
}

double DeltaForMode(const DirectorFrameValues& v, int mode)
{
    switch (mode)
    {
        case kUpdateByAudioClock: return v.audioClockDelta;
        case kUpdateByScaledTime: return v.delta;
        case kUpdateByUnscaledTime: return v.unscaledDelta;
        // A graph in some other update mode is still prepared, but its time stands still.
        default: return 0.0;
    }
}

void PreparePhaseEntry(PhaseGraphEntry& entry, int job)
{
    PlayableGraph& g = *entry.graph;
    const int mode = g.GetUpdateMode();
    // Graphs on the audio clock get the smoothed audio position; the other modes get the one built
    // up from unscaled time.
    const uint64_t position = mode == kUpdateByAudioClock ? entry.values.audioClockPosition : entry.values.gameTimePosition;
    g.PrepareFrame(kEvaluatePhaseFrame, position, entry.values.sampleRate, job, DeltaForMode(entry.values, mode));
}

void PrepareGraphJob(void* userData, unsigned index)
{
    // Each index touches its own entry, and so its own graph, which is what lets the entries run
    // in parallel.
    PreparePhaseEntry(static_cast<PhaseGraphEntry*>(userData)[index], 1);
}

float DefaultTimeScale() { return GetTimeManager().GetTimeScale(); }
float DefaultDelta() { return GetTimeManager().GetDeltaTime(); }
float DefaultUnscaledDelta() { return GetTimeManager().GetUnscaledDeltaTime(); }
float DefaultFixedDelta() { return GetTimeManager().GetFixedDeltaTime(); }
// The order matters: the device is asked for its state only after it is known to exist.
bool DefaultShouldRender() { return ShouldRenderFrame() && IsGfxDeviceCreated() && GetGfxDevice().IsValidState(); }

// The player loop slots take plain functions, so these pass the calls on to the manager. The
// numbers are the phases; LateUpdate runs phase 5 and RenderImage phase 6.
void SystemSampleTime() { GetDirectorManager().SampleTime(); }
void SystemFixedSampleTime() { GetDirectorManager().FixedSampleTime(); }
void SystemFixedUpdate() { GetDirectorManager().RunPhase(0); }
void SystemFixedUpdatePostPhysics() { GetDirectorManager().RunPhase(1); }
void SystemUpdate() { GetDirectorManager().RunPhase(2); }
void SystemAnimationBegin() { GetDirectorManager().RunPhase(3); }
void SystemAnimationEnd() { GetDirectorManager().RunPhase(4); }
void SystemLateUpdate() { GetDirectorManager().LateUpdate(); }
void SystemRenderImage() { GetDirectorManager().RenderImage(); }
void SystemDeferredEvaluate() { GetDirectorManager().DeferredEvaluate(); }

void ClearCallbackCacheEvent() { GetDirectorManager().ClearScriptCallbackCache(); }
void ResetDeltasEvent() { GetDirectorManager().ResetDeltas(); }

bool HandleRecordIsNull(const void* record) { return record == nullptr; }
// A handle's record is a HandleNode, and the version stored beside it tells whether the node still
// serves the same playable.
bool HandleIsValid(const PlayableHandle& h) { return HPlayable{static_cast<HandleNode*>(h.record), h.version}.IsValid(); }
ScriptingClassPtr HandlePlayableClass(const PlayableHandle& h)
{
    Playable* p = HPlayable{static_cast<HandleNode*>(h.record), h.version}.Resolve();
    return p != nullptr ? p->GetPlayableType() : nullptr;
}
const PlayableHandleOperations kDirectorHandleOperations{&HandleRecordIsNull, &HandleIsValid, &HandlePlayableClass};

template<class Event>
void RegisterOnce(Event& event, void (*function)())
{
    if (!event.IsRegistered(function))
        event.Register(function);
}
}  // namespace

// The zeros also mean "not started": RunAudioClock takes the current clock when it finds a
// position or last clock of 0. The sample rate and buffer length stay as they are.
void DirectorFrameValues::ResetAudioClock()
{
    audioClockDelta = 0.0f;
    audioClockPosition = 0;
    audioClockFraction = 0.0;
    drift = 0.0;
    gameTimePosition = 0;
    gameTimeFraction = 0.0;
    lastAudioClock = 0;
}

PortBlockPool::PortBlockPool() = default;

// Frees the blocks lying in the free stacks, so blocks in use have to be released first. The
// manager destroys its graphs in its destructor body, which runs before this member goes.
PortBlockPool::~PortBlockPool()
{
    for (AtomicStack& stack : m_Free)
        while (AtomicStackLink* link = stack.Pop())
            Destroy(static_cast<PlayablePortBlock*>(link));
}

void PortBlockPool::Destroy(PlayablePortBlock* block)
{
    // The block was built by placement new in raw memory, so its destructor is called by hand
    // before the memory is freed.
    block->~PlayablePortBlock();
    ZERUZ_FREE(kMemDirector, block);
}

PlayablePortBlock* PortBlockPool::Create(uint32_t sizeClass)
{
    // Both arrays sit right behind the block, so a walk that reads a
    // playable's inputs touches one allocation.
    const size_t capacity = 4u << sizeClass;
    const size_t bytes = sizeof(PlayablePortBlock) + capacity * (sizeof(PlayableInputPort) + sizeof(Playable*));
    PlayablePortBlock* block = new (ZERUZ_MALLOC(kMemDirector, bytes)) PlayablePortBlock();
    block->sizeClass = sizeClass;
    PlayableInputPort* inputs = reinterpret_cast<PlayableInputPort*>(block + 1);
    Playable** outputs = reinterpret_cast<Playable**>(inputs + capacity);
    block->inputs.set_memory_label(kMemDirector);
    block->outputs.set_memory_label(kMemDirector);
    block->inputs.assign_external(inputs, inputs + capacity);
    block->outputs.assign_external(outputs, outputs + capacity);
    // Leaves both arrays empty over the storage behind the block.
    block->inputs.clear();
    block->outputs.clear();
    return block;
}

PlayablePortBlock* PortBlockPool::Acquire(uint32_t sizeClass)
{
    PlayablePortBlock* block = static_cast<PlayablePortBlock*>(m_Free[sizeClass].Pop());
    if (block == nullptr)
    {
        block = Create(sizeClass);
        m_Created[sizeClass].fetch_add(1, std::memory_order_relaxed);
        bool expected = false;
        // Tells Refill that a free stack ran dry and a block had to be allocated in the middle of
        // the work.
        m_Grew.compare_exchange_strong(expected, true, std::memory_order_relaxed);
    }
    m_InUse[sizeClass].fetch_add(1, std::memory_order_relaxed);
    // Release leaves the old ports in place, so a reused block is emptied here.
    block->inputs.clear();
    block->outputs.clear();
    return block;
}

void PortBlockPool::Release(PlayablePortBlock* block)
{
    if (block == nullptr)
        return;
    m_InUse[block->sizeClass].fetch_sub(1, std::memory_order_relaxed);
    m_Free[block->sizeClass].Push(block);
}

// The caller must go on with the returned block: below the largest class it is a new one and the
// old one is already back in the pool. A full class 0 block with 4 inputs becomes a class 1 block
// with room for 8. In the largest class the block stays and its arrays double.
PlayablePortBlock* PortBlockPool::Grow(PlayablePortBlock* block)
{
    if (block->sizeClass + 1 < kPortBlockClassCount)
    {
        PlayablePortBlock* bigger = Acquire(block->sizeClass + 1);
        bigger->inputs.assign(block->inputs.begin(), block->inputs.end());
        bigger->outputs.assign(block->outputs.begin(), block->outputs.end());
        // Only after both copies, as another thread may take the block as soon as it is released.
        Release(block);
        return bigger;
    }
    block->inputs.reserve(block->inputs.capacity() * 2, true);
    block->outputs.reserve(block->outputs.capacity() * 2, true);
    return block;
}

// Tops up the empty classes in proportion to what was ever created for them, and does nothing
// unless Acquire had to allocate since the last time. With 5 blocks created and a growth factor of
// 0.5, the product 2.5 is cut to 2 new blocks. A class never used gets none.
void PortBlockPool::Refill()
{
    if (!m_Grew.load(std::memory_order_relaxed))
        return;
    for (uint32_t c = 0; c < kPortBlockClassCount; ++c)
    {
        if (!m_Free[c].IsEmpty())
            continue;
        const int32_t count = static_cast<int32_t>(m_Created[c].load(std::memory_order_relaxed) * m_GrowthFactor);
        for (int32_t i = 0; i < count; ++i)
            m_Free[c].Push(Create(c));
        m_Created[c].fetch_add(count, std::memory_order_relaxed);
    }
    m_Grew.store(false, std::memory_order_relaxed);
}

DirectorManager::DirectorManager()
{
    m_TimeSource = TimeSource{&DefaultTimeScale, &DefaultDelta, &DefaultUnscaledDelta, &DefaultFixedDelta, &DefaultShouldRender};
    for (int i = 0; i < 128; ++i)
    {
        HandleNode* node = ZERUZ_NEW(HandleNode, kMemDirector);
        // ReleaseHandleNode adds 2 on each return, so a handle that remembers version 2 no longer
        // matches the node once it has been given back.
        node->version.store(2, std::memory_order_relaxed);
        m_HandlePools[kPlayableHandlePool].Push(node);
    }
    PlayerLoopSlot(kPlayerLoop_EarlyUpdate_DirectorSampleTime) = &SystemSampleTime;
    PlayerLoopSlot(kPlayerLoop_FixedUpdate_DirectorFixedSampleTime) = &SystemFixedSampleTime;
    PlayerLoopSlot(kPlayerLoop_FixedUpdate_DirectorFixedUpdate) = &SystemFixedUpdate;
    PlayerLoopSlot(kPlayerLoop_FixedUpdate_DirectorFixedUpdatePostPhysics) = &SystemFixedUpdatePostPhysics;
    PlayerLoopSlot(kPlayerLoop_Update_DirectorUpdate) = &SystemUpdate;
    PlayerLoopSlot(kPlayerLoop_PreLateUpdate_DirectorUpdateAnimationBegin) = &SystemAnimationBegin;
    PlayerLoopSlot(kPlayerLoop_PreLateUpdate_DirectorUpdateAnimationEnd) = &SystemAnimationEnd;
    PlayerLoopSlot(kPlayerLoop_PostLateUpdate_DirectorLateUpdate) = &SystemLateUpdate;
    PlayerLoopSlot(kPlayerLoop_PostLateUpdate_DirectorRenderImage) = &SystemRenderImage;
    PlayerLoopSlot(kPlayerLoop_PreLateUpdate_DirectorDeferredEvaluate) = &SystemDeferredEvaluate;
    EngineCallbackRegistry& events = GetEngineCallbackRegistry();
    // The managed classes behind the cache may be gone after any of these.
    RegisterOnce(events.beforeDomainUnload, &ClearCallbackCacheEvent);
    RegisterOnce(events.domainSetUp, &ClearCallbackCacheEvent);
    RegisterOnce(events.playerQuit, &ClearCallbackCacheEvent);
    RegisterOnce(events.timeReset, &ResetDeltasEvent);
    SetPlayableHandleOperations(&kDirectorHandleOperations);
    // The engine's pause flag is handed on from its director manager.
    PlayableDirectorManager& pauses = GetPlayableDirectorManager();
    // Read before registering, so the manager starts with the current state and does not wait for
    // the next change.
    m_Paused = pauses.IsPaused();
    pauses.Register(this);
}

DirectorManager::~DirectorManager()
{
    GetPlayableDirectorManager().Unregister(this);
    // Operations that somebody else has installed since are left alone.
    if (GetPlayableHandleOperations() == &kDirectorHandleOperations)
        SetPlayableHandleOperations(nullptr);
    // Comes before the pools are emptied: a handle node released while a graph goes down lands in
    // its pool and is freed by the last loop. Commands still waiting are freed without being run.
    DestroyAllGraphs();
    while (AtomicStackLink* link = m_Commands.Pop())
        ZERUZ_DELETE(static_cast<GraphCommand*>(link), kMemTempJobAlloc);
    for (AtomicStack& pool : m_HandlePools)
        while (AtomicStackLink* link = pool.Pop())
            ZERUZ_DELETE(static_cast<HandleNode*>(link), kMemDirector);
}

void DirectorManager::DestroyAllGraphs()
{
    for (PlayableList<PlayableGraph>* list : {&m_Playing, &m_Stopped})
        while (!list->Empty())
        {
            // Takes the first graph anew each time, because Unlink changes the list being walked.
            PlayableGraph* graph = *list->begin();
            graph->Unlink();
            graph->DestroyContents();
            ZERUZ_DELETE(graph, kMemDirector);
        }
}

HandleNode* DirectorManager::AcquireHandleNode(int pool)
{
    if (AtomicStackLink* link = m_HandlePools[pool].Pop())
        return static_cast<HandleNode*>(link);
    return ZERUZ_NEW(HandleNode, kMemDirector);
}

void DirectorManager::ReleaseHandleNode(int pool, HandleNode* node)
{
    // Version and target change before the push, since another thread may take the node as soon as
    // it is in the pool.
    node->version.fetch_add(2, std::memory_order_relaxed);
    node->target.store(nullptr, std::memory_order_relaxed);
    m_HandlePools[pool].Push(node);
}

// Only queues the request, so the lists stay unchanged while a phase walks them. The command keeps
// node and version and not the graph's address, so one whose graph is gone by then resolves to
// null and is skipped.
void DirectorManager::PostCommand(const HPlayableGraph& graph, int code)
{
    GraphCommand* command = ZERUZ_NEW(GraphCommand, kMemTempJobAlloc);
    command->node = graph.node;
    command->version = graph.version;
    command->code = code;
    m_Commands.Push(command);
}

void DirectorManager::ProcessCommands()
{
    // A command can lead back here while it runs. The inner call returns at once and whatever was
    // posted meanwhile is picked up by the outer loop's next pass.
    if (m_ProcessingCommands)
        return;
    m_ProcessingCommands = true;
    bool listsChanged = false;
    struct PoppedCommand
    {
        HandleNode* node;
        uint32_t version;
        int32_t code;
    };
    std::vector<PoppedCommand> batch;
    // The limit keeps commands that post new commands from looping without end; what is left stays
    // queued for the next call.
    for (int pass = 0; pass < kMaxCommandPasses; ++pass)
    {
        AtomicStackLink* link = m_Commands.PopAll();
        if (link == nullptr)
            break;
        batch.clear();
        while (link != nullptr)
        {
            GraphCommand* command = static_cast<GraphCommand*>(link);
            // The next link is read before the command that holds it is deleted. The batch has its
            // own copies, so running it needs none of the freed memory.
            link = link->next.load(std::memory_order_acquire);
            batch.push_back(PoppedCommand{command->node, command->version, command->code});
            ZERUZ_DELETE(command, kMemTempJobAlloc);
        }
        // The stack gives the newest first.
        for (auto it = batch.rbegin(); it != batch.rend(); ++it)
            ExecuteCommand(HPlayableGraph{it->node, it->version}, it->code, listsChanged);
    }
    m_ProcessingCommands = false;
    // Rebuilt once after all passes, however many commands changed the lists. Until then the phase
    // lists may still point to deleted graphs, so nothing run by a command may walk them.
    if (listsChanged)
        RebuildPhaseLists();
}

void DirectorManager::ExecuteCommand(const HPlayableGraph& handle, int code, bool& listsChanged)
{
    PlayableGraph* graph = handle.Resolve();
    if (graph == nullptr)
        return;
    switch (code)
    {
        case kGraphCommandStart:
            graph->IncrementFrameNumber();
            graph->Unlink();
            // The graph is on neither list during its start evaluation, which passes no time. The
            // number steps again afterwards, so the first phase evaluation does not share a frame
            // number with this one.
            graph->PrepareFrame(kEvaluateGraphStart, 0, 0, 0, 0.0);
            graph->IncrementFrameNumber();
            m_Playing.PushBack(graph);
            listsChanged = true;
            break;
        case kGraphCommandStop:
            graph->IncrementFrameNumber();
            graph->Unlink();
            graph->PrepareFrame(kEvaluateGraphStop, 0, 0, 0, 0.0);
            // A stopped graph is kept here, so a later start or DestroyAllGraphs still finds it.
            m_Stopped.PushBack(graph);
            listsChanged = true;
            break;
        case kGraphCommandDestroy:
            graph->IncrementFrameNumber();
            graph->Unlink();
            // Evaluated once more while its contents still exist; they are destroyed next and the
            // graph itself last.
            graph->PrepareFrame(kEvaluateGraphDestruction, 0, 0, 0, 0.0);
            graph->DestroyContents();
            ZERUZ_DELETE(graph, kMemDirector);
            // Needed because the phase lists hold plain pointers to the graph just deleted.
            listsChanged = true;
            break;
        case kGraphCommandRecomputeJobFlag:
            graph->IncrementFrameNumber();
            // A changed flag moves the graph between the job list and the main list of its phase.
            if (graph->RecomputeJobFlag())
                listsChanged = true;
            break;
        case kGraphCommandClearJobFlag:
            graph->IncrementFrameNumber();
            graph->SetJobSafe(false);
            listsChanged = true;
            break;
        case kGraphCommandProcessDestructions:
            graph->IncrementFrameNumber();
            graph->ProcessPendingDestructions();
            break;
        default:
            break;
    }
}

// Starts from m_Playing alone, so stopped graphs are not evaluated. Outputs are grouped by process
// function within each phase: two graphs whose outputs name the same function in phase 3 give one
// entry with two outputs, and the function is called once for both.
void DirectorManager::RebuildPhaseLists()
{
    for (int p = 0; p < kDirectorPhaseCount; ++p)
    {
        m_JobGraphs[p].clear();
        m_MainGraphs[p].clear();
        m_ProcessFunctions[p].clear();
    }
    std::vector<PlayableOutputProcessCallback> callbacks;
    for (PlayableGraph* graph : m_Playing)
    {
        PhaseGraphEntry entry;
        entry.graph = graph;
        // Used as an index right away, so a graph's phase must lie from 0 to kDirectorPhaseCount -
        // 1.
        const int phase = graph->GetPhase();
        (graph->IsJobSafe() ? m_JobGraphs[phase] : m_MainGraphs[phase]).push_back(entry);
        for (PlayableOutput* output : graph->GetOutputs())
        {
            callbacks.clear();
            output->GetProcessCallbacks(callbacks);
            for (const PlayableOutputProcessCallback& c : callbacks)
            {
                if (c.phase < 0 || c.phase >= kDirectorPhaseCount)
                    continue;
                std::vector<ProcessFunctionEntry>& entries = m_ProcessFunctions[c.phase];
                ProcessFunctionEntry* found = nullptr;
                for (ProcessFunctionEntry& e : entries)
                    if (e.function == c.function)
                        found = &e;
                if (found == nullptr)
                {
                    entries.emplace_back();
                    // Taken after the vector has grown, because growing may move the entries and
                    // leave older pointers behind.
                    found = &entries.back();
                    found->function = c.function;
                    found->outputs.set_memory_label(kMemDirector);
                }
                found->outputs.push_back(output);
            }
        }
    }
}

// Prepares the job graphs first and waits for them, then prepares the others on this thread.
// Changed outputs are applied only when both lists are done, so no job is running by then.
void DirectorManager::PreparePhase(int phase)
{
    const DirectorFrameValues& values = phase < 2 ? m_Fixed : m_Normal;
    dynamic_array<PhaseGraphEntry>& jobs = m_JobGraphs[phase];
    if (!jobs.empty())
    {
        // The jobs are handed just the entry array, so each entry carries its own copy of the
        // frame's values.
        for (PhaseGraphEntry& entry : jobs)
            entry.values = values;
        if (JobQueueExists())
        {
            JobWaitHandle handle;
            ScheduleJobForEach(handle, &PrepareGraphJob, jobs.data(), static_cast<unsigned>(jobs.size()), nullptr);
            WaitForJobAndClear(handle);
        }
        else
            for (PhaseGraphEntry& entry : jobs)
                PreparePhaseEntry(entry, 1);
    }
    for (PhaseGraphEntry& entry : m_MainGraphs[phase])
    {
        entry.values = values;
        PreparePhaseEntry(entry, 0);
    }
    for (dynamic_array<PhaseGraphEntry>* list : {&jobs, &m_MainGraphs[phase]})
        for (PhaseGraphEntry& entry : *list)
            for (PlayableOutput* output : entry.graph->GetOutputs())
                if (output->IsDirty())
                {
                    output->ApplyChanges();
                    output->SetDirty(false);
                }
}

void DirectorManager::ProcessPhase(int phase)
{
    for (ProcessFunctionEntry& entry : m_ProcessFunctions[phase])
        if (entry.function != nullptr)
            entry.function(entry.outputs, phase);
}

void DirectorManager::SampleTime()
{
    m_PortBlocks.Refill();
    m_Normal.timeScale = m_TimeSource.timeScale();
    m_Normal.delta = m_TimeSource.delta();
    m_Normal.unscaledDelta = m_TimeSource.unscaledDelta();
    // Reads the unscaled delta just sampled, so it has to come after it and before a pending reset
    // sets it to zero.
    RunAudioClock();
    if (m_ResetDeltas)
    {
        m_Normal.delta = 0.0f;
        m_Normal.unscaledDelta = 0.0f;
        m_ResetDeltas = false;
    }
    // Steps the graphs of phases 2 and up once a frame; FixedSampleTime does so for phases 0 and 1
    // at each fixed step. With two fixed steps in a frame, the fixed graphs advance by two and the
    // others by one.
    for (int p = 2; p < kDirectorPhaseCount; ++p)
        for (dynamic_array<PhaseGraphEntry>* list : {&m_JobGraphs[p], &m_MainGraphs[p]})
            for (PhaseGraphEntry& entry : *list)
                entry.graph->IncrementFrameNumber();
}

void DirectorManager::FixedSampleTime()
{
    m_Fixed.timeScale = m_TimeSource.timeScale();
    m_Fixed.delta = m_TimeSource.fixedDelta();
    m_Fixed.unscaledDelta = m_TimeSource.unscaledDelta();
    for (int p = 0; p < 2; ++p)
        for (dynamic_array<PhaseGraphEntry>* list : {&m_JobGraphs[p], &m_MainGraphs[p]})
            for (PhaseGraphEntry& entry : *list)
                entry.graph->IncrementFrameNumber();
}

void DirectorManager::RunPhase(int phase)
{
    // Run first, so graphs started, stopped or destroyed since the last phase are already in or
    // out of the lists walked next.
    ProcessCommands();
    PreparePhase(phase);
    ProcessPhase(phase);
}

void DirectorManager::LateUpdate()
{
    RunPhase(5);
    // Carries out what phase 5 itself has posted, without leaving it to a later phase.
    ProcessCommands();
}

void DirectorManager::RenderImage()
{
    // A missing shouldRender counts as yes. When the frame is not rendered, the commands also wait
    // for the next call that processes them.
    if (m_TimeSource.shouldRender != nullptr && !m_TimeSource.shouldRender())
        return;
    RunPhase(6);
}

void DirectorManager::DeferredEvaluate()
{
    ProcessCommands();
    ProcessCommands();
}

// Advances m_Normal's two sample positions by the frame's unscaled time and pulls them towards the
// audio system's clock. The game-time position jumps to the clock when it is too far off. The
// audio position is steered gently, so graphs following it see smooth deltas although the clock
// itself may stand still between frames.
void DirectorManager::RunAudioClock()
{
    DirectorFrameValues& v = m_Normal;
    IAudio* audio = GetAudioModuleInterface();
    if (audio == nullptr)
    {
        v.ResetAudioClock();
        // A rate of 0 makes the next call with an audio module read rate and buffer length again;
        // otherwise they are read once.
        v.sampleRate = 0;
        v.bufferLength = 0;
        return;
    }
    if (v.sampleRate == 0)
    {
        v.sampleRate = static_cast<uint32_t>(audio->GetOutputSampleRate());
        v.bufferLength = audio->GetDSPBufferSize();
    }
    const uint64_t clock = audio->GetDSPClock();
    if (v.lastAudioClock == 0)
        v.lastAudioClock = clock;
    // At 48000 samples a second, a frame of 0.02 seconds is 960 samples.
    double samples = static_cast<double>(v.sampleRate) * v.unscaledDelta;
    AddSamples(v.gameTimePosition, v.gameTimeFraction, samples);
    // Subtracts the smaller from the larger, since the unsigned difference would wrap the other
    // way round. With a buffer of 1024, a gap above 2048 makes the position jump.
    const uint64_t distance = v.gameTimePosition > clock ? v.gameTimePosition - clock : clock - v.gameTimePosition;
    if (distance > 2ull * v.bufferLength)
    {
        v.gameTimePosition = clock;
        v.gameTimeFraction = 0.0;
    }
    if (v.audioClockPosition == 0)
    {
        v.audioClockPosition = clock;
        v.audioClockFraction = 0.0;
        v.drift = 0.0;
        // The position has just been set to the clock, so the first frame takes no step and its
        // delta is 0.
        samples = 0.0;
    }
    // Measured only when the clock has moved; a clock standing still would look like drift. The
    // cast to signed lets the position be ahead: clock 1000 and position 1300 give -300, and with
    // an old drift of 100 the new one is 50 - 150 = -100.
    if (clock != v.lastAudioClock)
        v.drift = 0.5 * v.drift + 0.5 * static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(clock - v.audioClockPosition)));
    // Drift up to half a buffer is left alone. With a buffer of 1024, a drift of 800 and a frame
    // of 0.02 seconds, 8 samples are added, so 960 becomes 968.
    const double correction = std::fabs(v.drift) > static_cast<double>(v.bufferLength / 2) ? v.drift * v.unscaledDelta * 0.5 : 0.0;
    // A large negative correction can stop the position but not turn it back.
    const double step = std::max(samples + correction, 0.0);
    AddSamples(v.audioClockPosition, v.audioClockFraction, step);
    // Worked out from the corrected step, so the delta given to graphs agrees with how far the
    // position moved.
    v.audioClockDelta = v.sampleRate != 0 ? static_cast<float>(step / v.sampleRate) : 0.0f;
    v.lastAudioClock = clock;
}

void DirectorManager::SetPaused(bool paused)
{
    m_Paused = paused;
    for (PlayableGraph* graph : m_Playing)
        for (Playable* p : graph->GetPlayables())
            p->OnPause(paused);
    // The audio clock may have moved on during the pause. Starting over from the current clock
    // keeps that gap from being taken for drift.
    if (!paused)
    {
        m_Normal.ResetAudioClock();
        m_Fixed.ResetAudioClock();
    }
}

void DirectorManager::ClearScriptCallbackCache()
{
    m_CallbackClasses.clear();
    m_CallbackTable.clear();
    // The generation is kept in the low two bits of each index, so indexes handed out before this
    // no longer match. It runs from 0 to 3 and starts over.
    m_Generation = (m_Generation + 1) & 3;
}

void DirectorManager::ResetDeltas()
{
    // SampleTime clears the flag after giving one frame with zero deltas.
    m_ResetDeltas = true;
    m_Normal.ResetAudioClock();
    m_Fixed.ResetAudioClock();
}

// Finds the callbacks a script class defines below PlayableBehaviour and answers an index for
// GetScriptCallbacks, or -1 when there are none. Both results are cached, so the method search
// runs once per key until the cache is cleared.
int16_t DirectorManager::LookupScriptCallbacks(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return -1;
    auto found = m_CallbackClasses.find(klass);
    if (found != m_CallbackClasses.end())
        return found->second;
    ScriptingClassPtr behaviour = IsCoreScriptingClassesBuilt() ? GetCoreScriptingClasses().PlayableBehaviour : nullptr;
    ScriptingClassPtr stop = nullptr;
    for (ScriptingClassPtr c = klass; c != nullptr; c = ScriptingClassGetParent(c))
    {
        // Ends as PlayableBehaviour, or as the topmost ancestor when that class is not in the
        // chain or the core classes are not built yet.
        stop = c;
        if (c == behaviour)
            break;
    }
    ScriptingClassPtr key = klass;
    // A generic class uses the entry of its nearest ancestor that is not generic, going no higher
    // than `stop`. Only that ancestor is stored in the cache.
    while (key != stop && ScriptingClassIsGeneric(key) && ScriptingClassGetParent(key) != nullptr)
        key = ScriptingClassGetParent(key);
    found = m_CallbackClasses.find(key);
    if (found != m_CallbackClasses.end())
        return found->second;
    ScriptCallbackTable entry;
    bool any = false;
    for (int i = 0; i < kScriptCallbackCount; ++i)
    {
        entry.methods[i] = key == stop ? nullptr : FindScriptingMethodBelow(kScriptCallbackNames[i], key, stop);
        any = any || entry.methods[i] != nullptr;
    }
    if (!any)
    {
        m_CallbackClasses[key] = -1;
        return -1;
    }
    m_CallbackTable.push_back(entry);
    // The size is read after the push, so positions count from 1 and no valid index is 0 or less.
    // The first entry in generation 2 gives 2 | 1 << 2 = 6. The position has 13 bits in a positive
    // int16_t, enough for 8191 entries.
    const int16_t index = static_cast<int16_t>(m_Generation | (m_CallbackTable.size() << 2));
    m_CallbackClasses[key] = index;
    return index;
}

// Takes the index apart again: 6 has generation 2 and position 1, which is element 0. An index of
// 0 or less, or one from another generation, gives the empty table. The reference points into
// m_CallbackTable, so it must not be kept across a lookup that adds an entry or a clearing of the
// cache.
const ScriptCallbackTable& DirectorManager::GetScriptCallbacks(int16_t index) const
{
    static const ScriptCallbackTable empty;
    if (index <= 0 || static_cast<uint32_t>(index & 3) != m_Generation)
        return empty;
    const size_t position = static_cast<size_t>(index >> 2);
    if (position == 0 || position > m_CallbackTable.size())
        return empty;
    return m_CallbackTable[position - 1];
}

namespace
{
DirectorManager* g_DirectorManager = nullptr;

void CreateDirectorManagerRecord(void*)
{
    GetDirectorManager();
}

void DestroyDirectorManagerRecord(void*)
{
    if (g_DirectorManager == nullptr)
        return;
    // The pointer still holds during the destructor, so a call to GetDirectorManager from there
    // reaches this manager and does not make another.
    ZERUZ_DELETE(g_DirectorManager, kMemDirector);
    g_DirectorManager = nullptr;
}
}  // namespace

// Made by the static-initialiser pass, or by whoever needs it first.
DirectorManager& GetDirectorManager()
{
    if (g_DirectorManager == nullptr)
        g_DirectorManager = ZERUZ_NEW(DirectorManager, kMemDirector);
    return *g_DirectorManager;
}

ZERUZ_STATIC_INITIALIZER(s_DirectorManagerRecord, CreateDirectorManagerRecord, DestroyDirectorManagerRecord, 0, nullptr);
