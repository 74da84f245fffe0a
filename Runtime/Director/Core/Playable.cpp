/*
 * Keeps each playable's connections, clock, handle and script callbacks. A connection is stored
 * twice, as an input entry on the destination and an output slot on the source; the free functions
 * Connect and Disconnect edit both halves, the member functions one. The graph's prepare walk
 * drives AdvanceTime, PrepareFrame and PrepareData, and script calls go through CallScript.
 * Connection edits raise a topology flag that the next frame walk reads and clears. On destruction
 * OnDestroy has to run first, while the managed object can still be called; the destructor then
 * gives back the port block and handle node.
 */
#include "Runtime/Director/Core/HPlayable.h"

#include <cmath>

#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Interfaces/IAnimation.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

// A null prev marks a node that is in no list, which makes a second call harmless. A linked node
// must have both neighbours, as next is used untested.
void PlayableListLink::Unlink()
{
    if (prev == nullptr)
        return;
    prev->next = next;
    next->prev = prev;
    prev = next = nullptr;
}

Playable::Playable(ScriptingClassPtr klass, ScriptingObjectPtr object, int kind) : m_Kind(kind)
{
    m_Ports = GetDirectorManager().GetPortBlockPool().Acquire(0);
    // One empty output slot exists from the start, so a first Connect with output port 0 or -1
    // works without SetOutputCount.
    m_Ports->outputs.push_back(nullptr);
    if (object == nullptr && klass != nullptr)
        object = ScriptingObjectNew(klass);
    if (object != nullptr)
    {
        // The strong handle keeps the garbage collector from taking the script object while the
        // native playable still calls it.
        ScriptingGCHandleAcquireStrong(m_ManagedObject, object);
        m_ScriptCallbackIndex = GetDirectorManager().LookupScriptCallbacks(ScriptingObjectGetClass(object));
    }
}

Playable::~Playable()
{
    // Does nothing when OnDestroy has already run, since that leaves the evaluator null.
    DestroyPropertyEvaluator();
    DirectorManager& manager = GetDirectorManager();
    manager.GetPortBlockPool().Release(m_Ports);
    m_Ports = nullptr;
    if (m_HandleNode != nullptr)
        manager.ReleaseHandleNode(kPlayableHandlePool, m_HandleNode);
    m_HandleNode = nullptr;
}

// The handle node is acquired on first request, so a playable nobody refers to by handle takes
// none from the pool. Later calls return the same node with its current version.
HPlayable Playable::GetHandle()
{
    if (m_HandleNode == nullptr)
    {
        m_HandleNode = GetDirectorManager().AcquireHandleNode(kPlayableHandlePool);
        m_HandleNode->target.store(this, std::memory_order_relaxed);
    }
    return HPlayable{m_HandleNode, m_HandleNode->version.load(std::memory_order_relaxed)};
}

void Playable::MarkTopologyChanged()
{
    m_Flags |= kPlayableTopologyChanged;
    // A playable may be wired up before AddPlayable gives it a graph.
    if (m_Graph != nullptr)
        m_Graph->SetTopologyChanged();
}

void Playable::SetInputCount(int count)
{
    if (count < 0)
        RaiseArgumentException("Playable Input Count cannot be a negative number.");
    // Grows until the capacity exceeds count, which leaves a spare slot: a count of 4 needs room
    // for at least 5. Grow returns the block to use from then on, so pointers into the old port
    // arrays must not be kept across this call.
    while (static_cast<size_t>(count) >= m_Ports->inputs.capacity() && m_Ports->inputs.capacity() < static_cast<size_t>(count) + 1)
        m_Ports = GetDirectorManager().GetPortBlockPool().Grow(m_Ports);
    // Added inputs start with weight 0, and ConnectInput on an existing port leaves the weight
    // alone. Such an input contributes nothing until SetInputWeight is called, unlike one appended
    // with port -1, which starts at 1.
    m_Ports->inputs.resize_initialized(static_cast<size_t>(count), PlayableInputPort{0.0f, nullptr, 0});
}

void Playable::SetOutputCount(int count)
{
    if (count < 0)
        RaiseArgumentException("Playable Output Count cannot be a negative number.");
    while (static_cast<size_t>(count) > m_Ports->outputs.capacity())
        m_Ports = GetDirectorManager().GetPortBlockPool().Grow(m_Ports);
    m_Ports->outputs.resize_initialized(static_cast<size_t>(count), nullptr);
}

void Playable::SetInputWeight(int port, float weight)
{
    // Negative weights, NaN and bad ports are ignored without a message. As no negative weight
    // gets stored, the -1 from GetInputWeight can only mean a bad port.
    if (weight >= 0.0f && port >= 0 && port < GetInputCount())
        m_Ports->inputs[port].weight = weight;
}

float Playable::GetInputWeight(int port) const
{
    if (port < 0 || port >= GetInputCount())
        return -1.0f;
    return m_Ports->inputs[port].weight;
}

void Playable::PrepareData(const PlayableVisit& visit)
{
    CallScript(kScriptPrepareData, visit.info, visit.localDelta, nullptr);
}

void Playable::PrepareFrame(const PlayableVisit& visit)
{
    // CallScript would look up a missing callback index, but this returns first, so with index 0
    // neither the evaluator nor the script runs.
    if (m_ScriptCallbackIndex == 0)
        return;
    // The script sees its fields as the clip has them at the current time.
    if (m_PropertyEvaluator != nullptr)
        m_PropertyEvaluator->Evaluate(m_ManagedObject.target, float(m_Time));
    CallScript(kScriptPrepareFrame, visit.info, visit.localDelta, nullptr);
}

void Playable::SetLeadTime(float leadTime)
{
    if (leadTime < 0.0f)
    {
        WarningStringMsg("Can't set a negative lead time (%.2f), value clamped to 0.0f.", leadTime);
        leadTime = 0.0f;
    }
    m_LeadTime = leadTime;
}

void Playable::SetTime(double time)
{
    // Only the first set since the last advance records the previous time. From time 2, SetTime(5)
    // and then SetTime(7) leave the previous time at 2 and the time at 7.
    if (!HasFlag(kPlayableTimeSet))
        m_PreviousTime = m_Time;
    m_Time = time;
    m_Flags |= kPlayableTimeSet;
    // Each source applies its own propagate flag in turn, so the new time travels down until it
    // meets a playable without it.
    if (HasFlag(kPlayableSetTimePropagates))
        for (int i = 0; i < GetInputCount(); ++i)
            if (Playable* source = m_Ports->inputs[i].source)
                source->SetTime(time);
}

// The base version only forwards; a playable reachable by two paths is notified once for each.
void Playable::NotifyInputs(void* first, void* second)
{
    for (int i = 0; i < GetInputCount(); ++i)
        if (Playable* source = m_Ports->inputs[i].source)
            source->NotifyInputs(first, second);
}

void Playable::ProcessFrame(const FrameInfo& info, void* playerData)
{
    // Passes the frame's whole delta, where the prepare callbacks get the local delta that a
    // running or expiring delay has altered.
    CallScript(kScriptProcessFrame, &info, info.delta, playerData);
}

// The script object's own class wins. Without an object the core Playable class is used, or null
// while the core classes are not built yet.
ScriptingClassPtr Playable::GetPlayableType() const
{
    if (m_ManagedObject.target != nullptr)
        return ScriptingObjectGetClass(m_ManagedObject.target);
    return IsCoreScriptingClassesBuilt() ? GetCoreScriptingClasses().Playable : nullptr;
}

void Playable::OnDestroy()
{
    // A graph start that scripts were told of is balanced by a stop before the destroy callback.
    // The flags make sure a playable already stopped by a stop pass is not told twice.
    if (HasFlag(kPlayableGraphStartNotified) && !HasFlag(kPlayableGraphStopNotified))
    {
        CallScript(kScriptOnGraphStop, nullptr, 0.0, nullptr);
        m_Flags = (m_Flags | kPlayableGraphStopNotified) & ~kPlayableGraphStartNotified;
    }
    CallScript(kScriptOnPlayableDestroy, nullptr, 0.0, nullptr);
    DestroyPropertyEvaluator();
    // Comes last, because CallScript does nothing once the managed object is gone.
    if (m_ManagedObject.HasTarget())
        ReleaseManagedObject();
}

void Playable::DestroyPropertyEvaluator()
{
    if (m_PropertyEvaluator == nullptr)
        return;
    // The module made it and frees it; without the module it is freed here.
    if (IAnimation* animation = GetAnimationInterface())
        animation->DestroyModuleObject(&m_PropertyEvaluator);
    // The module gets the pointer by address; this delete is harmless after it only because
    // deleting null does nothing, so the module must have cleared the pointer.
    delete m_PropertyEvaluator;
    m_PropertyEvaluator = nullptr;
}

void Playable::ReleaseManagedObject()
{
    ScriptingGCHandleRelease(m_ManagedObject);
    m_ScriptCallbackIndex = 0;
    if (m_HandleNode != nullptr)
    {
        // Raising the version and clearing the target makes handles already given out go stale,
        // although the native playable still exists until its destructor runs.
        m_HandleNode->version.fetch_add(2, std::memory_order_relaxed);
        m_HandleNode->target.store(nullptr, std::memory_order_relaxed);
    }
}

// Moves the clock by one step unless SetTime was called since the last advance; a set time is then
// shown as it is for one frame. Looped and held describe this step alone and are cleared first,
// while done stays until the next graph start notification.
void Playable::AdvanceTime(double delta)
{
    m_Flags &= ~(kPlayableLooped | kPlayableHeld);
    const bool wasSet = HasFlag(kPlayableTimeSet);
    if (!wasSet)
    {
        const double old = m_Time;
        m_PreviousTime = m_Time;
        switch (m_TimeWrapMode)
        {
            case kStopAtDuration:
                // The minimum also pulls back a time already past the end: 12 with a duration of
                // 10 becomes 10.
                m_Time = std::min(m_Time + delta, m_Duration);
                if (std::fabs(m_Time - m_Duration) <= 1e-30)
                    m_Flags |= kPlayableDone;
                break;
            case kClampAtDuration:
                m_Time = std::min(m_Time + delta, m_Duration);
                if (m_Time == m_Duration)
                    m_Flags |= kPlayableHeld;
                break;
            case kLoopAtDuration:
            {
                double t = m_Time + delta;
                // A duration near zero gives 0, since fmod by zero would yield NaN and spoil all
                // later steps.
                if (t >= m_Duration)
                    t = std::fabs(m_Duration) <= 1e-6 ? 0.0 : std::fmod(t, m_Duration);
                m_Time = t;
                // A time that did not move forward counts as a loop: 9.5 plus 1 with duration 10
                // wraps to 0.5, below 9.5.
                if (m_Time <= old)
                    m_Flags |= kPlayableLooped;
                break;
            }
            default:
                m_Time += delta;
                break;
        }
    }
    // Remembers how this step was made after the time-set flag is cleared below;
    // MakeManagedFrameInfo turns its absence into kFrameTimeSet for scripts.
    SetFlag(kPlayableNormalStep, !wasSet);
    m_Flags &= ~kPlayableTimeSet;
}

// Writes only the destination's half of a connection. Port -1 appends a new input; any other port
// must already exist.
bool Playable::ConnectInput(Playable* source, int port, int sourceOutputPort)
{
    if (sourceOutputPort == -1)
        sourceOutputPort = 0;
    if (port == -1)
    {
        // Grows one step early to keep the same spare slot as SetInputCount: 3 inputs in a
        // capacity of 4 already grow.
        if (m_Ports->inputs.size() + 1 >= m_Ports->inputs.capacity())
            m_Ports = GetDirectorManager().GetPortBlockPool().Grow(m_Ports);
        m_Ports->inputs.push_back(PlayableInputPort{1.0f, source, sourceOutputPort});
    }
    else if (port >= 0 && port < GetInputCount())
    {
        m_Ports->inputs[port].source = source;
        m_Ports->inputs[port].sourceOutputPort = sourceOutputPort;
    }
    else
        return false;
    MarkTopologyChanged();
    return true;
}

bool Playable::SetOutput(int port, Playable* target)
{
    if (port == -1)
        port = 0;
    if (port < 0 || port >= GetOutputCount())
    {
        ErrorString("attempting to explicitely set an output connection to a non-existing port");
        return false;
    }
    // An output slot leads to one target at most. Overwriting it would leave the old target's
    // input still naming this playable.
    if (m_Ports->outputs[port] != nullptr)
    {
        ErrorStringMsg("Cannot connect output %d, it is already connected, the tree topology will be invalid. Disconnect it first", port);
        return false;
    }
    m_Ports->outputs[port] = target;
    MarkTopologyChanged();
    return true;
}

void Playable::DisconnectInput(int port)
{
    if (port < 0 || port >= GetInputCount())
    {
        ErrorStringMsg("Attempt to disconnect invalid input (%d)", port);
        return;
    }
    // The slot is emptied, not removed, so the numbers of the other inputs stay valid.
    m_Ports->inputs[port] = PlayableInputPort{1.0f, nullptr, -1};
    MarkTopologyChanged();
}

void Playable::DisconnectOutput(int port)
{
    if (port < 0 || port >= GetOutputCount())
    {
        ErrorStringMsg("Attempt to disconnect invalid output (%d)", port);
        return;
    }
    m_Ports->outputs[port] = nullptr;
    MarkTopologyChanged();
}

// Calls one script method if the object's class has it; a missing object or method is silently
// skipped. The lookup by class is done once and its index kept.
void Playable::CallScript(int callback, const FrameInfo* info, double localDelta, void* playerData)
{
    ScriptingObjectPtr object = m_ManagedObject.target;
    if (object == nullptr)
        return;
    DirectorManager& manager = GetDirectorManager();
    if (m_ScriptCallbackIndex == 0)
        m_ScriptCallbackIndex = manager.LookupScriptCallbacks(ScriptingObjectGetClass(object));
    ScriptingMethodPtr method = manager.GetScriptCallbacks(m_ScriptCallbackIndex).methods[callback];
    if (method == nullptr)
        return;
    HPlayable handle = GetHandle();
    ManagedFrameInfo frame = {};
    if (info != nullptr)
        frame = MakeManagedFrameInfo(*info, *this, localDelta);
    ScriptingInvocation invocation(object, method);
    invocation.AddStruct(&handle);
    // Arguments must be added in the order the script method declares them: handle, then frame,
    // then player data. The graph start, graph stop and destroy callbacks take the handle alone.
    if (callback != kScriptOnPlayableDestroy && callback != kScriptOnGraphStart && callback != kScriptOnGraphStop)
        invocation.AddStruct(&frame);
    if (callback == kScriptProcessFrame)
        invocation.AddObject(static_cast<ScriptingObjectPtr>(playerData));
    // An exception is logged with the object as context; the walk goes on.
    ScriptingInvocation::InvokeChecked(invocation, nullptr);
}

// Sets the output half first because it can refuse an occupied slot, and undoes it if the input
// half fails, so that the slot is not left taken. A null destination counts as success; a null
// source just empties the given input.
bool Connect(Playable* source, int sourceOutputPort, Playable* destination, int destinationInputPort)
{
    if (destination == nullptr)
        return true;
    if (source == nullptr)
        return destination->ConnectInput(nullptr, destinationInputPort, sourceOutputPort);
    if (!source->SetOutput(sourceOutputPort, destination))
        return false;
    if (sourceOutputPort == -1)
        sourceOutputPort = source->GetOutputCount() - 1;
    if (destination->ConnectInput(source, destinationInputPort, sourceOutputPort))
        return true;
    // SetOutput took port 0 for -1.
    source->DisconnectOutput(sourceOutputPort < 0 ? 0 : sourceOutputPort);
    return false;
}

void Disconnect(Playable* playable, int inputPort)
{
    if (playable == nullptr)
        return;
    if (inputPort < 0 || inputPort >= playable->GetInputCount())
    {
        ErrorStringMsg("Attempt to disconnect invalid input (%d)", inputPort);
        return;
    }
    // Copied by value, since DisconnectInput overwrites the entry that says which output to clear.
    const PlayableInputPort port = playable->GetInput(inputPort);
    playable->DisconnectInput(inputPort);
    if (port.source != nullptr && port.sourceOutputPort != -1)
        port.source->DisconnectOutput(port.sourceOutputPort);
}

void DisconnectAllInputs(Playable* playable)
{
    if (playable == nullptr)
        return;
    // Empty inputs are skipped, which keeps their weights and avoids a needless topology change.
    for (int i = 0; i < playable->GetInputCount(); ++i)
        if (playable->GetInput(i).source != nullptr)
            Disconnect(playable, i);
}

void DisconnectAllOutputs(Playable* playable)
{
    if (playable == nullptr)
        return;
    for (int o = 0; o < playable->GetOutputCount(); ++o)
    {
        Playable* target = playable->GetOutput(o);
        if (target == nullptr)
            continue;
        // An output slot names its target but not the target's input, so the input has to be
        // searched for before Disconnect can be used.
        for (int i = 0; i < target->GetInputCount(); ++i)
            if (target->GetInput(i).source == playable)
            {
                Disconnect(target, i);
                break;
            }
    }
}

void PlayPlayable(Playable& playable)
{
    playable.SetPlayState(kPlayStatePlaying);
    playable.SetDelay(0.0);
}

void PausePlayable(Playable& playable)
{
    playable.SetPlayState(kPlayStatePaused);
    // A delay left in place would be counted down by VisitStep, which sets the playable to playing
    // when it runs out and so would end the pause.
    playable.SetDelay(0.0);
}

// Returns null when the handle is acceptable, otherwise the message for the exception.
const char* PlayableHandleFailure(const HPlayable& handle, bool nullAllowed)
{
    if (handle.IsNull())
        return nullAllowed ? nullptr : "The Playable is null.";
    if (!handle.IsValid())
        return "The Playable is invalid. It has either been Disposed or was never created.";
    return nullptr;
}

bool IsValidHandle(const HPlayable& handle, ScriptingExceptionPtr* exception)
{
    if (const char* failure = PlayableHandleFailure(handle, true))
    {
        if (exception != nullptr)
            *exception = CreateArgumentException("%s", failure);
        return false;
    }
    return true;
}

// The null test follows the validity test because a null handle passes the first one; it gets its
// own exception type, an argument-null exception.
bool IsValidNonNullHandle(const HPlayable& handle, ScriptingExceptionPtr* exception)
{
    if (!IsValidHandle(handle, exception))
        return false;
    if (handle.IsNull())
    {
        if (exception != nullptr)
            *exception = CreateArgumentNullException(PlayableHandleFailure(handle, false));
        return false;
    }
    return true;
}

ScriptingObjectPtr GetPlayableTypeOfHandle(const HPlayable& handle, ScriptingExceptionPtr* exception)
{
    // Must come before the Resolve below, whose result is used without a null test.
    if (!IsValidNonNullHandle(handle, exception))
        return nullptr;
    ScriptingClassPtr klass = handle.Resolve()->GetPlayableType();
    return klass != nullptr ? ScriptingClassGetTypeObject(klass) : nullptr;
}
