/*
 * Owns a graph's playables and outputs and walks them once per prepare pass. PrepareFrame starts
 * one walk per output; Walk computes the inherited weight, speed, delay and state, VisitStep moves
 * each playable's time, and SynchronisePlayState tells scripts about state changes. A single
 * FrameInfo is rewritten as the walk descends, so values needed after a child's visit are saved
 * first. Starting, stopping and destroying are posted to the director manager as commands, while
 * the flags and handles involved change at once. Destruction takes two steps: playables are
 * disconnected and queued, then deleted in ProcessPendingDestructions.
 */
#include "Runtime/Director/Core/HPlayableGraph.h"

#include <vector>

#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"

ManagedFrameInfo MakeManagedFrameInfo(const FrameInfo& info, const Playable& playable, double localDelta)
{
    ManagedFrameInfo m = {};
    m.frameNumber = info.frameNumber;
    m.delta = localDelta;
    m.weight = info.weight;
    m.effectiveWeight = info.effectiveWeight;
    m.effectiveParentDelay = info.effectiveParentDelay;
    m.effectiveParentSpeed = info.effectiveParentSpeed;
    m.effectiveSpeed = info.effectiveSpeed;
    uint32_t flags = 0;
    if (info.evaluationKind == kEvaluateManual)
        flags |= kFrameManual;
    // Set when the last advance showed a time given by SetTime, and also before the first advance,
    // when no normal step has been recorded yet.
    if (!playable.HasFlag(kPlayableNormalStep))
        flags |= kFrameTimeSet;
    if (playable.HasFlag(kPlayableLooped))
        flags |= kFrameLooped;
    if (playable.HasFlag(kPlayableHeld))
        flags |= kFrameHeld;
    if (info.effectivePlayState == kPlayStateDelayed)
        flags |= kFrameDelayed;
    // A paused playable is reported by leaving both the delayed and the playing flag clear.
    if (info.effectivePlayState == kPlayStatePlaying)
        flags |= kFramePlaying;
    m.flags = flags;
    if (info.output != nullptr)
    {
        HPlayableOutput h = info.output->GetHandle();
        m.outputNode = h.node;
        m.outputVersion = h.version;
    }
    return m;
}


PlayableGraph::PlayableGraph(const char* name) : m_Name(name != nullptr ? name : "") {}

// Gives back only the handle node; playables and outputs are deleted in DestroyContents.
PlayableGraph::~PlayableGraph()
{
    if (m_HandleNode != nullptr)
        GetDirectorManager().ReleaseHandleNode(kGraphHandlePool, m_HandleNode);
}

HPlayableGraph PlayableGraph::GetHandle()
{
    if (m_HandleNode == nullptr)
    {
        m_HandleNode = GetDirectorManager().AcquireHandleNode(kGraphHandlePool);
        m_HandleNode->target.store(this, std::memory_order_relaxed);
    }
    return HPlayableGraph{m_HandleNode, m_HandleNode->version.load(std::memory_order_relaxed)};
}

PlayableGraph* CreateGraph(const char* name)
{
    PlayableGraph* graph = ZERUZ_NEW(PlayableGraph, kMemDirector, name);
    GetDirectorManager().AddStoppedGraph(graph);
    return graph;
}

void DestroyGraph(const HPlayableGraph& handle)
{
    PlayableGraph* graph = handle.Resolve();
    if (graph == nullptr)
        return;
    HandleNode* node = handle.node;
    // Handles given out earlier carry the old version and stop resolving here, while the posted
    // command carries the new one and can still reach the graph. From version 4 the node goes to
    // 6: a handle with 4 fails, the command's 6 works. fetch_add returns the old value, hence the
    // second + 2.
    const uint32_t version = node->version.fetch_add(2, std::memory_order_relaxed) + 2;
    node->target.store(graph, std::memory_order_relaxed);
    GetDirectorManager().PostCommand(HPlayableGraph{node, version}, kGraphCommandDestroy);
}

void PlayableGraph::SetUpdateMode(GraphUpdateMode mode)
{
    if (mode == kUpdateManually && IsPlaying())
        GetDirectorManager().PostCommand(GetHandle(), kGraphCommandStop);
    m_UpdateMode = mode;
}

void PlayableGraph::SetPhase(int phase)
{
    // The phase is fixed while playing, and values outside 0 to kDirectorPhaseCount - 1 are
    // ignored.
    if (!IsPlaying() && phase != m_Phase && phase >= 0 && phase < kDirectorPhaseCount)
        m_Phase = phase;
}

void PlayableGraph::Play()
{
    if (IsPlaying())
        return;
    // Can only withdraw the job flag: a graph already marked unsafe is not examined again here.
    if (IsJobSafe())
        RecomputeJobFlag();
    // A manual graph gets no start command; its playables receive their graph start notice in the
    // first manual pass instead.
    if (m_UpdateMode != kUpdateManually)
        GetDirectorManager().PostCommand(GetHandle(), kGraphCommandStart);
    m_Flags |= kGraphPlaying;
}

void PlayableGraph::Stop()
{
    if (!IsPlaying())
        return;
    GetDirectorManager().PostCommand(GetHandle(), kGraphCommandStop);
    m_Flags &= ~kGraphPlaying;
}

void PlayableGraph::AddPlayable(Playable* playable)
{
    m_Playables.PushBack(playable);
    ++m_PlayableCount;
    m_Flags |= kGraphTopologyChanged;
    playable->SetGraph(this);
    if (!playable->CanEvaluateInJob())
        CheckJobSafety();
}

void PlayableGraph::AddOutput(PlayableOutput* output)
{
    m_Outputs.PushBack(output);
}

// Clears the job flag without looking at any playable; callers have already found one that cannot
// run in a job. The command is posted only on the change from safe to unsafe in a playing graph,
// so the test must precede the clearing.
void PlayableGraph::CheckJobSafety()
{
    if (IsPlaying() && IsJobSafe())
        GetDirectorManager().PostCommand(GetHandle(), kGraphCommandClearJobFlag);
    SetJobSafe(false);
}

void PlayableGraph::RecheckJobSafety()
{
    if (IsPlaying())
        GetDirectorManager().PostCommand(GetHandle(), kGraphCommandRecomputeJobFlag);
}

bool PlayableGraph::RecomputeJobFlag()
{
    const bool before = IsJobSafe();
    // A graph without playables counts as safe.
    bool safe = true;
    for (Playable* p : m_Playables)
        safe = safe && p->CanEvaluateInJob();
    SetJobSafe(safe);
    return before != safe;
}

// The flag goes up first, so further destroy requests for this playable are ignored. Disconnecting
// keeps later walks from reaching it through its neighbours, though it stays in the graph's list
// until the pending pass deletes it.
void PlayableGraph::QueueDestruction(Playable* playable)
{
    playable->SetFlag(kPlayableBeingDestroyed, true);
    DisconnectAllInputs(playable);
    DisconnectAllOutputs(playable);
    m_PendingDestructions.push_back(playable->GetHandle());
}

void PlayableGraph::DestroyPlayable(const HPlayable& handle)
{
    Playable* playable = handle.Resolve();
    if (playable == nullptr || playable->GetGraph() != this || playable->HasFlag(kPlayableBeingDestroyed))
        return;
    // Read before queueing, so a batch posts one command: three calls in a row queue three handles
    // but post once.
    const bool wasEmpty = m_PendingDestructions.empty();
    QueueDestruction(playable);
    if (wasEmpty)
        GetDirectorManager().PostCommand(GetHandle(), kGraphCommandProcessDestructions);
}

void PlayableGraph::DestroySubgraph(const HPlayable& handle)
{
    Playable* root = handle.Resolve();
    if (root == nullptr || root->GetGraph() != this || root->HasFlag(kPlayableBeingDestroyed))
        return;
    const bool wasEmpty = m_PendingDestructions.empty();
    // Depth first; a playable's inputs are taken before its connections go.
    std::vector<Playable*> stack{root};
    while (!stack.empty())
    {
        Playable* p = stack.back();
        stack.pop_back();
        // A playable feeding two others is pushed twice; the second time it is already queued.
        if (p->HasFlag(kPlayableBeingDestroyed))
            continue;
        std::vector<Playable*> inputs;
        for (int i = 0; i < p->GetInputCount(); ++i)
            if (Playable* s = p->GetInput(i).source)
                inputs.push_back(s);
        QueueDestruction(p);
        // Pushed in reverse so that input 0 is popped first: a root with inputs A and B is queued
        // as root, A, everything under A, then B.
        for (auto it = inputs.rbegin(); it != inputs.rend(); ++it)
            stack.push_back(*it);
    }
    if (wasEmpty)
        GetDirectorManager().PostCommand(GetHandle(), kGraphCommandProcessDestructions);
}

void PlayableGraph::ProcessPendingDestructions()
{
    // Outputs check their sources while the queued playables still exist.
    for (PlayableOutput* output : m_Outputs)
        output->ValidateSource();
    dynamic_array<HPlayable> pending;
    // OnDestroy runs scripts, which may destroy more playables. Those go into the emptied member
    // list and post a new command, and the list being iterated stays unchanged.
    pending.swap(m_PendingDestructions);
    for (const HPlayable& handle : pending)
    {
        Playable* playable = handle.Resolve();
        if (playable == nullptr)
            continue;
        playable->OnDestroy();
        // Must come before the delete, or the neighbours in the list would point at freed memory.
        playable->Unlink();
        --m_PlayableCount;
        ZERUZ_DELETE(playable, kMemDirector);
    }
}

void PlayableGraph::DestroyContents()
{
    // Queueing does not unlink, so the list can be iterated here; playables already queued are not
    // added again.
    for (Playable* p : m_Playables)
        if (!p->HasFlag(kPlayableBeingDestroyed))
            QueueDestruction(p);
    ProcessPendingDestructions();
    while (!m_Outputs.Empty())
    {
        // The head is fetched anew each round because the previous output has been unlinked and
        // deleted.
        PlayableOutput* output = *m_Outputs.begin();
        output->OnBeforeDestroy();
        output->ReleaseHandle();
        output->Unlink();
        ZERUZ_DELETE(output, kMemDirector);
    }
}

namespace
{
// Clears the flag on every way out of PrepareFrame.
struct EvaluationGuard
{
    bool& flag;
    explicit EvaluationGuard(bool& f) : flag(f) { flag = true; }
    ~EvaluationGuard() { flag = false; }
};
}  // namespace

void PlayableGraph::PrepareFrame(int kind, uint64_t samplePosition, uint32_t sampleRate, int job, double delta)
{
    // Tested before the guard is made. A nested call's guard would otherwise clear the flag on
    // return while the outer pass was still running.
    if (m_Evaluating)
    {
        ErrorString("A PlayableGraph is being directly or indirectly evaluated recursively.");
        return;
    }
    EvaluationGuard guard(m_Evaluating);
    FrameInfo info;
    // The number is read, not raised, here. VisitStep skips playables already stamped with it, so
    // the caller must increment it before a pass that is meant to advance them.
    info.frameNumber = m_FrameNumber;
    info.delta = delta;
    info.evaluationKind = kind;
    info.job = job;
    info.samplePosition = samplePosition;
    info.sampleRate = sampleRate;
    m_LastDelta = delta;
    if (m_Outputs.Empty())
        WarningString("PlayableGraph being evaluated with no outputs. Playables will not be updated");
    int index = 0;
    // The output's position in the list becomes the port of its visit: with a pass-through source,
    // the second output follows input 1.
    for (PlayableOutput* output : m_Outputs)
        VisitOutput(*output, info, index++);
}

void PlayableGraph::VisitOutput(PlayableOutput& output, FrameInfo& info, int index)
{
    Playable* source = output.GetSourcePlayable();
    output.OnPrepareFrame(info);
    if (source == nullptr)
        return;
    // Rewritten for every input: on its own cache lines, away from the
    // frame's other stores.
    alignas(64) FrameInfo walkInfo = info;
    // Each output walks with its own copy, so what one walk leaves behind does not leak into the
    // next.
    walkInfo.output = &output;
    PlayableVisit visit;
    visit.playable = source;
    visit.port = index;
    visit.localDelta = walkInfo.delta;
    visit.info = &walkInfo;
    bool jobSafe = true;
    const bool changed = Walk(visit, jobSafe);
    if (!jobSafe && info.job != 0)
        CheckJobSafety();
    if (changed)
        output.SetDirty(true);
}

// Visits a playable and then its inputs, returning whether a topology change was found at or below
// it. The caller fills in the inherited values for a child; the source of an output sets its own
// here.
bool PlayableGraph::Walk(PlayableVisit& visit, bool& jobSafe)
{
    FrameInfo& info = *visit.info;
    Playable& p = *visit.playable;
    if (visit.parent == nullptr)
    {
        info.sourceTime = p.GetTime();
        info.effectiveWeight = info.weight = visit.weight;
        info.effectiveParentDelay = 0.0;
        info.effectiveParentSpeed = 1.0f;
        info.effectivePlayState = EffectiveState(info.effectivePlayState, p);
        info.effectiveSpeed = static_cast<float>(p.GetSpeed());
    }
    // Only a job pass acts on the answer.
    if (info.job != 0)
    {
        jobSafe = jobSafe && p.CanEvaluateInJob();
        // Stops before the playable is touched, and every level above stops too, so no further
        // playable is advanced in this job pass.
        if (!jobSafe)
            return visit.changed;
    }
    const bool walkInputs = VisitStep(visit);
    const bool passThrough = p.HasFlag(kPlayablePassThrough);
    // A playable visited earlier in the frame is not descended again. A pass-through one is,
    // because a visit through another port leads to another input.
    if (!walkInputs && !passThrough)
        return visit.changed;

    // Saved after VisitStep, which may turn a delayed state into playing, and before any child,
    // since each child overwrites info.
    const int state = info.effectivePlayState;
    const float speed = info.effectiveSpeed;
    const float eweight = info.effectiveWeight;
    // Own delay is scaled by speed and added to the inherited one: 1 second inherited, speed 2 and
    // an own delay of 0.5 give 2.
    const double delay = info.effectiveParentDelay + speed * p.GetDelay();
    auto visitInput = [&](const PlayableInputPort& port) {
        Playable& s = *port.source;
        // Multiplies from the saved weight, not from info, where the previous sibling left its
        // own: 0.5 with port weight 0.4 gives 0.2 for each such input.
        info.effectiveWeight = eweight * port.weight;
        info.weight = port.weight;
        info.effectiveParentDelay = delay;
        info.parentPlayState = state;
        info.effectiveParentSpeed = speed;
        info.effectivePlayState = EffectiveState(state, s);
        info.effectiveSpeed = speed * static_cast<float>(s.GetSpeed());
        PlayableVisit child;
        child.playable = &s;
        child.parent = &p;
        child.port = port.sourceOutputPort;
        // Takes the delta as VisitStep left it, so inputs of a delayed playable get 0 and those of
        // one whose delay just ended get the remainder.
        child.localDelta = visit.localDelta;
        child.weight = port.weight;
        child.info = &info;
        if (Walk(child, jobSafe))
            visit.changed = true;
    };
    const int count = p.GetInputCount();
    if (passThrough)
    {
        if (count == 0)
            return visit.changed;
        // A port beyond the inputs falls back to input 0.
        const int index = visit.port >= 0 && visit.port < count ? visit.port : 0;
        if (p.GetInput(index).source != nullptr)
            visitInput(p.GetInput(index));
        return visit.changed;
    }
    const PlayableInputPort* ports = p.GetPortBlock()->inputs.data();
    for (int i = 0; i < count && (jobSafe || info.job == 0); ++i)
    {
        // The walk is bound by loads of the next sibling; fetch it early.
        if (i + 1 < count && ports[i + 1].source != nullptr)
            __builtin_prefetch(ports[i + 1].source);
        if (ports[i].source != nullptr)
            visitInput(ports[i]);
    }
    return visit.changed;
}

// Advances one playable, at most once per frame number, and returns false on a repeat visit so
// that shared inputs do not run twice as fast.
bool PlayableGraph::VisitStep(PlayableVisit& visit)
{
    FrameInfo& info = *visit.info;
    Playable& p = *visit.playable;
    if (p.m_LastVisitedFrame == info.frameNumber)
        return false;
    p.m_LastVisitedFrame = info.frameNumber;
    // Start, stop and destruction passes only deliver notifications: no time or delay moves, and
    // the topology flag is left for the next frame pass.
    if (info.evaluationKind != kEvaluatePhaseFrame && info.evaluationKind != kEvaluateManual)
    {
        SynchronisePlayState(visit);
        return true;
    }
    if (info.parentPlayState == kPlayStatePlaying && p.GetDelay() > 0.0)
    {
        const double d = p.GetDelay() - visit.localDelta * info.effectiveParentSpeed;
        if (d > 0.0)
        {
            p.SetDelay(d);
            visit.localDelta = 0.0;
        }
        else
        {
            p.SetPlayState(kPlayStatePlaying);
            p.SetDelay(0.0);
            // The part of the delta left after the delay ended, in unscaled time. Delay 0.1, delta
            // 0.25 and parent speed 2 give d = -0.4, so 0.2 remains. The speed cannot be 0 here,
            // since d would then equal the positive delay.
            visit.localDelta = -d / info.effectiveParentSpeed;
            info.effectivePlayState = info.parentPlayState;
        }
    }
    if (info.parentPlayState == kPlayStateDelayed || p.GetDelay() > 0.0)
    {
        SynchronisePlayState(visit);
        // Data preparation starts once the remaining delay is within the lead time: with lead 0.5,
        // a delay of 0.8 gets no call and 0.4 does.
        if (p.GetLeadTime() >= p.GetDelay())
            p.PrepareData(visit);
    }
    else if (info.effectivePlayState == kPlayStatePlaying)
    {
        // Time moves before the notifications and PrepareFrame, so scripts read the new time.
        p.AdvanceTime(visit.localDelta * info.effectiveSpeed);
        if (visit.parent == nullptr)
            info.sourceTime = p.GetTime();
        SynchronisePlayState(visit);
        p.PrepareFrame(visit);
    }
    else
        SynchronisePlayState(visit);
    // Taken once and passed up through Walk, so the output ends up marked dirty.
    if (p.HasFlag(kPlayableTopologyChanged))
    {
        p.SetFlag(kPlayableTopologyChanged, false);
        visit.changed = true;
    }
    return true;
}

void PlayableGraph::SynchronisePlayState(PlayableVisit& visit)
{
    FrameInfo& info = *visit.info;
    Playable& p = *visit.playable;
    const int kind = info.evaluationKind;
    // The steady state of a phase frame: nothing to notify.
    if (kind == kEvaluatePhaseFrame && info.effectivePlayState == p.m_LastEffectiveState && info.effectivePlayState == p.m_LastNotifiedState)
        return;
    // A manual pass may be the first a graph ever gets, so it too can deliver the start notice.
    // This comes before the play or pause callback.
    if ((kind == kEvaluateGraphStart || kind == kEvaluateManual) && !p.HasFlag(kPlayableGraphStartNotified))
    {
        p.CallScript(kScriptOnGraphStart, nullptr, 0.0, nullptr);
        p.SetFlag(kPlayableGraphStartNotified, true);
        p.SetFlag(kPlayableGraphStopNotified | kPlayableDone, false);
    }
    const int state = info.effectivePlayState;
    // Stopping reports a pause whatever the real state. The two are remembered apart: after a
    // stop, effective is playing but notified is paused, so the next playing pass sees a
    // difference and sends play again.
    const int notified = (kind == kEvaluateGraphStop || kind == kEvaluateGraphDestruction) ? kPlayStatePaused : state;
    if (state != p.m_LastEffectiveState || notified != p.m_LastNotifiedState)
    {
        p.m_LastEffectiveState = static_cast<int8_t>(state);
        p.m_LastNotifiedState = static_cast<int8_t>(notified);
        p.OnPlayStateChanged(notified);
        const int callback = notified == kPlayStatePaused ? kScriptOnBehaviourPause
                             : notified == kPlayStatePlaying ? kScriptOnBehaviourPlay
                                                             : kScriptOnBehaviourDelay;
        p.CallScript(callback, &info, visit.localDelta, nullptr);
    }
    // Follows the pause callback. A destruction pass sends no graph stop here; OnDestroy sends it
    // when the playable goes.
    if (kind == kEvaluateGraphStop && p.HasFlag(kPlayableGraphStartNotified) && !p.HasFlag(kPlayableGraphStopNotified))
    {
        p.CallScript(kScriptOnGraphStop, nullptr, 0.0, nullptr);
        p.SetFlag(kPlayableGraphStopNotified, true);
        p.SetFlag(kPlayableGraphStartNotified, false);
    }
}

namespace
{
// No visited mark is kept: a playable shared by two parents is visited once per path, each time
// with that path's weight, and a cycle would not end.
void TraverseFrom(Playable& p, Playable* parent, float weight, int outputIndex, PlayableTraversalFunction pre,
                  PlayableTraversalFunction post, void* userData)
{
    // Either callback may be null.
    if (pre != nullptr)
        pre(p, parent, weight, outputIndex, userData);
    for (int i = 0; i < p.GetInputCount(); ++i)
    {
        Playable* s = p.GetInput(i).source;
        if (s == nullptr)
            continue;
        int index = 0;
        for (int o = 0; o < s->GetOutputCount(); ++o)
            if (s->GetOutput(o) == &p)
            {
                index = o;
                break;
            }
        TraverseFrom(*s, &p, weight * p.GetInputWeight(i), index, pre, post, userData);
    }
    if (post != nullptr)
        post(p, parent, weight, outputIndex, userData);
}
}  // namespace

void TraversePlayables(Playable& root, PlayableTraversalFunction pre, PlayableTraversalFunction post, void* userData)
{
    // The root is reported with no parent, weight 1 and output index 0.
    TraverseFrom(root, nullptr, 1.0f, 0, pre, post, userData);
}
