// Playables: the nodes of a playable graph, their pooled port blocks and the
// checked handles that scripts and engine code keep instead of pointers.
// Main thread, except the time fields and read-only queries that a job
// prepare pass touches on its own graph.
#pragma once
#include <atomic>
#include <cfloat>
#include <cstdint>

#include "Runtime/BaseClasses/ScriptingObjectLink.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Threads/AtomicNode.h"
#include "Runtime/Utilities/dynamic_array.h"

class Playable;
class PlayableGraph;
class PlayableOutput;
class IAnimatedPropertyEvaluator;
class Object;
struct FrameInfo;
struct PlayableVisit;

// A pooled node shared by every handle of one target.  Destroying the target
// raises the version by 2, so outstanding handles stop matching.
struct HandleNode : AtomicStackLink
{
    std::atomic<uint32_t> version{0};
    std::atomic<void*> target{nullptr};
};

// (node, version); bit 0 of the version is not compared.
template<class T>
struct PlayableHandleOf
{
    HandleNode* node = nullptr;
    uint32_t version = 0;

    bool IsNull() const { return node == nullptr; }
    bool IsValid() const { return node != nullptr && node->version.load(std::memory_order_relaxed) == (version & ~1u); }
    T* Resolve() const { return IsValid() ? static_cast<T*>(node->target.load(std::memory_order_relaxed)) : nullptr; }
    friend bool operator==(const PlayableHandleOf& a, const PlayableHandleOf& b) { return a.node == b.node && a.version == b.version; }
};
typedef PlayableHandleOf<Playable> HPlayable;
typedef PlayableHandleOf<PlayableGraph> HPlayableGraph;
typedef PlayableHandleOf<PlayableOutput> HPlayableOutput;

// The intrusive link of graph members, in creation order.
struct PlayableListLink
{
    PlayableListLink* prev = nullptr;
    PlayableListLink* next = nullptr;
    bool IsLinked() const { return prev != nullptr; }
    void Unlink();
};

template<class T>
struct PlayableList
{
    PlayableListLink root;
    PlayableList() { root.prev = root.next = &root; }
    bool Empty() const { return root.next == &root; }
    void PushBack(T* element)
    {
        PlayableListLink* link = element;
        link->prev = root.prev;
        link->next = &root;
        root.prev->next = link;
        root.prev = link;
    }
    struct Iterator
    {
        PlayableListLink* at;
        T* operator*() const { return static_cast<T*>(at); }
        Iterator& operator++() { at = at->next; return *this; }
        bool operator!=(const Iterator& o) const { return at != o.at; }
    };
    Iterator begin() { return {root.next}; }
    Iterator end() { return {&root}; }
};

struct PlayableInputPort
{
    float weight = 0.0f;
    Playable* source = nullptr;
    int32_t sourceOutputPort = 0;
};

struct PlayablePortBlock : AtomicStackLink
{
    dynamic_array<PlayableInputPort> inputs;
    dynamic_array<Playable*> outputs;
    uint32_t sizeClass = 0;
};

enum TimeWrapMode
{
    kClampAtDuration = 0,
    kLoopAtDuration = 1,
    kStopAtDuration = 2,
};

enum PlayState
{
    kPlayStatePaused = 0,
    kPlayStatePlaying = 1,
    kPlayStateDelayed = 2,
};

enum PlayableFlags : uint32_t
{
    kPlayableBeingDestroyed = 0x1,
    kPlayableTimeSet = 0x2,
    kPlayableSetTimePropagates = 0x4,
    kPlayableGraphStartNotified = 0x8,
    kPlayableGraphStopNotified = 0x10,
    kPlayableDone = 0x20,
    kPlayableNormalStep = 0x40,
    kPlayableTopologyChanged = 0x80,
    kPlayableLooped = 0x100,
    kPlayableHeld = 0x200,
    kPlayablePassThrough = 0x400,
};

class Playable : public PlayableListLink
{
public:
    // The managed class, or an object of it (its class is used), or neither
    // for native playables.
    Playable(ScriptingClassPtr klass, ScriptingObjectPtr object, int kind);
    Playable(const Playable&) = delete;
    Playable& operator=(const Playable&) = delete;
    virtual ~Playable();

    virtual bool CanEvaluateInJob() const { return m_ScriptCallbackIndex == 0; }
    virtual void SetInputCount(int count);
    virtual void SetOutputCount(int count);
    virtual void SetInputWeight(int port, float weight);
    virtual float GetInputWeight(int port) const;
    virtual void PrepareData(const PlayableVisit& visit);
    virtual void PrepareFrame(const PlayableVisit& visit);
    virtual void SetLeadTime(float leadTime);
    virtual float GetLeadTime() const { return m_LeadTime; }
    virtual void SetTime(double time);
    virtual double GetTime() const { return m_Time; }
    virtual Object* GetSourceObject() const { return nullptr; }
    virtual void NotifyInputs(void* first, void* second);
    virtual void ProcessFrame(const FrameInfo& info, void* playerData);
    virtual ScriptingClassPtr GetPlayableType() const;
    virtual bool IsPlayableType(ScriptingClassPtr klass) const { return klass == GetPlayableType(); }
    virtual void OnPause(bool) {}
    virtual void* GetDerivedData() { return this + 1; }
    virtual void OnPlayStateChanged(int) {}
    virtual void OnDestroy();
    virtual void AdvanceTime(double delta);
    virtual bool ConnectInput(Playable* source, int port, int sourceOutputPort);
    virtual bool SetOutput(int port, Playable* target);
    virtual void DisconnectInput(int port);
    virtual void DisconnectOutput(int port);

    HPlayable GetHandle();
    PlayableGraph* GetGraph() const { return m_Graph; }
    void SetGraph(PlayableGraph* graph) { m_Graph = graph; }
    int GetKind() const { return m_Kind; }

    int GetInputCount() const { return static_cast<int>(m_Ports->inputs.size()); }
    int GetOutputCount() const { return static_cast<int>(m_Ports->outputs.size()); }
    const PlayableInputPort& GetInput(int port) const { return m_Ports->inputs[port]; }
    Playable* GetOutput(int port) const { return m_Ports->outputs[port]; }
    const PlayablePortBlock* GetPortBlock() const { return m_Ports; }

    double GetPreviousTime() const { return m_PreviousTime; }
    double GetDelay() const { return m_Delay; }
    void SetDelay(double delay) { m_Delay = delay; }
    double GetDuration() const { return m_Duration; }
    void SetDuration(double duration) { m_Duration = duration; }
    double GetSpeed() const { return m_Speed; }
    void SetSpeed(double speed) { m_Speed = speed; }
    int GetPlayState() const { return m_PlayState; }
    void SetPlayState(int state) { m_PlayState = state; }
    int GetEffectivePlayState() const { return m_Delay > 0.0 ? kPlayStateDelayed : m_PlayState; }
    TimeWrapMode GetTimeWrapMode() const { return static_cast<TimeWrapMode>(m_TimeWrapMode); }
    void SetTimeWrapMode(int mode) { m_TimeWrapMode = mode; }
    uint32_t GetFlags() const { return m_Flags; }
    bool HasFlag(uint32_t flag) const { return (m_Flags & flag) != 0; }
    void SetFlag(uint32_t flag, bool on) { m_Flags = on ? (m_Flags | flag) : (m_Flags & ~flag); }
    int16_t GetScriptCallbackIndex() const { return m_ScriptCallbackIndex; }
    ScriptingObjectPtr GetManagedObject() const { return m_ManagedObject.target; }
    // The playable owns the evaluator and deletes it through the animation
    // module when it is destroyed.
    void SetAnimatedPropertyEvaluator(IAnimatedPropertyEvaluator* evaluator) { m_PropertyEvaluator = evaluator; }

    // Script calls of the managed object (nothing without one).
    void CallScript(int callback, const FrameInfo* info, double localDelta, void* playerData);

private:
    void MarkTopologyChanged();
    void ReleaseManagedObject();
    void DestroyPropertyEvaluator();

    PlayablePortBlock* m_Ports = nullptr;

public:
    // The prepare pass's bookkeeping.
    uint64_t m_LastVisitedFrame = ~0ull;

private:
    double m_Delay = 0.0;
    double m_Time = 0.0;
    double m_PreviousTime = 0.0;
    double m_Duration = DBL_MAX;
    double m_Speed = 1.0;
    float m_LeadTime = 0.0f;
    int32_t m_PlayState = kPlayStatePlaying;

public:
    int8_t m_LastEffectiveState = -1;
    int8_t m_LastNotifiedState = -1;

private:
    // Read on every visit of the prepare walk: kept on the first cache
    // lines with the times.
    uint32_t m_Flags = kPlayableTopologyChanged;
    int32_t m_TimeWrapMode = kStopAtDuration;
    int32_t m_Kind = 0;
    IAnimatedPropertyEvaluator* m_PropertyEvaluator = nullptr;
    HandleNode* m_HandleNode = nullptr;
    int16_t m_ScriptCallbackIndex = 0;
    ScriptingGCHandle m_ManagedObject;
    [[maybe_unused]] const void* m_TypeRecord = nullptr;
    PlayableGraph* m_Graph = nullptr;
};

// Connection of source's output port to destination's input port; -1 ports
// append (input) or take port 0 (output).
bool Connect(Playable* source, int sourceOutputPort, Playable* destination, int destinationInputPort);
void Disconnect(Playable* playable, int inputPort);
void DisconnectAllInputs(Playable* playable);
void DisconnectAllOutputs(Playable* playable);
void PlayPlayable(Playable& playable);
void PausePlayable(Playable& playable);

// The checks behind the scripting API; the exception goes to the optional
// out slot and false comes back.
bool IsValidHandle(const HPlayable& handle, ScriptingExceptionPtr* exception);
bool IsValidNonNullHandle(const HPlayable& handle, ScriptingExceptionPtr* exception);
ScriptingObjectPtr GetPlayableTypeOfHandle(const HPlayable& handle, ScriptingExceptionPtr* exception);
// The failure of those checks as its message (null when the check passes):
// what the exception carries.
const char* PlayableHandleFailure(const HPlayable& handle, bool nullAllowed);
