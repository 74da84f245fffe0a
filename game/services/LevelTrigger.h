// A level trigger as the runner's compilation builds it: what fires it
// (time, an event source, a zone, either, or watched cues), the elements
// it releases, the other triggers and HUD items it waits on, and the curve
// channels and one-shot actions each firing plays on its target objects.
// The channels add into per-object accumulators the runner owns and
// applies once per object after every trigger has run.
#pragma once
#include <cstdint>

#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/Object.h"

namespace Game
{
struct LevelRunner;
struct LevelCue;
struct LevelElement;
struct LevelEvent;
struct LevelEventCurve;

// One trigger's claim on a channel type of an object, by its run's start:
// a looping channel stops its phase where a later claim begins.
struct ChannelClaim : System::Object
{
    int32_t triggerId;
    float start;
    void Ctor(int32_t id, float t)
    {
        triggerId = id;
        start = t;
    }
    ZERUZ_CLASS(ChannelClaim, System::Object, "Game.dll", "Game", "ChannelClaim")
    {
        b.Field("triggerId", &ChannelClaim::triggerId).Field("start", &ChannelClaim::start);
    }
};

// What the level's triggers and effects add to one object in a frame, and
// the object's own pose the sums are applied over.
struct ObjectSnapshot : System::Object
{
    Ref<ZeruzEngine::Transform> target;
    bool active;
    bool live;
    ZeruzEngine::Vector3 basePosition;
    ZeruzEngine::Vector3 baseScale;
    ZeruzEngine::Quaternion baseRotation;
    Ref<ZeruzEngine::Component> lookComponent;
    ZeruzEngine::Vector3 positionOffset;
    ZeruzEngine::Vector3 scaleOffset;
    ZeruzEngine::Vector3 eulerOffset;
    ZeruzEngine::Vector3 secondaryOffset;
    float distanceOffset;
    float blendOffset;
    ZeruzEngine::Vector2 planarOffset;
    ZeruzEngine::Vector3 placementOffset;
    int32_t positionChanged;
    int32_t scaleChanged;
    int32_t rotationChanged;
    Ref<Dictionary<int32_t, Ref<List<Ref<ChannelClaim>>>>> claims;

    void Ctor();
    // Every offset back to rest; the changed counters are left alone.
    void ClearOffsets();
    // The saved active state and local pose back on the object, the
    // offsets at rest and the claims dropped; a seek has the active state
    // held back with the replay's activations.
    void Restore(bool deferActive = false);
    // The sums applied: a live object moves from where it stands, any
    // other from its saved pose; only the groups whose counter is 1 or
    // more, each counter then counting down, or (a seek) every group with
    // the counters left alone.
    void Apply(bool all);
    ZERUZ_CLASS(ObjectSnapshot, System::Object, "Game.dll", "Game", "ObjectSnapshot");
};
using SnapshotList = List<Ref<ObjectSnapshot>>;
using SnapshotIndex = Dictionary<Ref<ZeruzEngine::Transform>, int32_t>;

// One channel as built for its target.
struct TriggerChannel : System::Object
{
    int32_t type;
    int32_t delay;
    bool loop;
    int32_t param;
    bool stagger;
    Ref<ZeruzEngine::AnimationCurve> curve;
    ZERUZ_CLASS(TriggerChannel, System::Object, "Game.dll", "Game", "TriggerChannel");
};

struct TriggerTarget : System::Object
{
    Ref<ZeruzEngine::GameObject> object;
    Ref<ZeruzEngine::Transform> transform;
    Ref<List<Ref<TriggerChannel>>> channels;
    ZERUZ_CLASS(TriggerTarget, System::Object, "Game.dll", "Game", "TriggerTarget");
};

// One firing: its clock and one value per channel of every target (a
// curve's current value, or 0 / 1 for an action not yet / already fired),
// the targets' spans laid end to end in one list.
struct TriggerRun : System::Object
{
    bool active;
    bool blocked;
    bool started;
    float start;
    float offset;
    Ref<List<int32_t>> spans;
    Ref<List<float>> values;
    void Ctor()
    {
        spans = rt::New<List<int32_t>>(16);
        values = rt::New<List<float>>(32);
    }
    ZERUZ_CLASS(TriggerRun, System::Object, "Game.dll", "Game", "TriggerRun");
};

struct TimedHudItem;

struct LevelTrigger : System::Object
{
    enum Kind : int32_t
    {
        kTime = 0,
        kEvent = 1,
        kZone = 2,
        kZoneOrEvent = 3,
        kInput = 4,
    };

    int32_t m_iId;
    int32_t m_iKind;
    bool m_bNoRestartOnSeek;
    bool m_bWaitForTriggers;
    bool m_bResumeOnSeek;
    Ref<LevelRunner> m_hRunner;
    Ref<ZeruzEngine::Object> m_hTriggerObject;
    float m_fStartTime;
    float m_fDelay;
    Ref<System::Object> m_hEventSource;
    Ref<System::Object> m_hZoneSource;
    Ref<List<Ref<LevelCue>>> m_hInputs;
    Ref<LevelEvent> m_hEvent;
    int32_t m_iTriggerCount;
    Ref<List<Ref<LevelElement>>> m_hElements;
    Ref<List<bool>> m_hElementFlags;
    // Ids of the triggers and HUD items this one waits on, with their flags.
    Ref<List<int32_t>> m_hTriggerConditions;
    Ref<List<bool>> m_hTriggerConditionFlags;
    Ref<List<int32_t>> m_hHudConditions;
    Ref<List<bool>> m_hHudConditionFlags;
    // The event's channel entries, the targets built from them and their
    // extent, the resolved condition triggers, the runs and the zone
    // entries counted.
    Ref<List<Ref<LevelEventCurve>>> m_hEntries;
    Ref<List<Ref<TriggerTarget>>> m_hTargets;
    float m_fFirstKeyTime;
    float m_fEndTime;
    bool m_bCountTriggers;
    int32_t m_iCount;
    Ref<List<Ref<LevelTrigger>>> m_hConditionTriggers;
    // The HUD items of the HUD conditions, resolved when the trigger is
    // built; a run waits while any of them is not done.
    Ref<List<Ref<TimedHudItem>>> m_hHudConditionItems;
    Ref<PooledList<TriggerRun>> m_hRuns;
    Ref<ZeruzEngine::GameObject> m_hZoneObject;
    bool m_bBuilt;

    // Objects whose activation a seek's replay holds back, with the state
    // wanted last, in the order first recorded.
    static inline Ref<List<Ref<ZeruzEngine::GameObject>>> s_hDeferredObjects;
    static inline Ref<Dictionary<Ref<ZeruzEngine::GameObject>, bool>> s_hDeferredStates;

    void Ctor(int32_t id, int32_t kind, bool noRestartOnSeek, bool waitForTriggers, bool resumeOnSeek, Ref<LevelRunner> runner,
              Ref<ZeruzEngine::Object> triggerObject, float startTime, float delay, Ref<System::Object> eventSource,
              Ref<System::Object> zoneSource, Ref<List<Ref<LevelCue>>> inputs, Ref<LevelEvent> event);
    void AddElement(Ref<LevelElement> element, bool flag);
    // Every element the trigger holds fired at the time.
    void FireElements(float time);
    void AddTriggerCondition(int32_t id, bool flag);
    void AddHudCondition(int32_t id, bool flag);
    // Zone kinds fire on the count-th entry only.
    void SetTriggerCount(int32_t count);
    int32_t GetId() { return m_iId; }
    int32_t GetKind() { return m_iKind; }
    Ref<ZeruzEngine::GameObject> GetZoneObject() { return m_hZoneObject; }
    // Once, when the level begins: targets and channels from the entries,
    // the objects a type-0 channel shows later added to initiallyHidden,
    // the start moved by the first key, and the conditions resolved.
    void Build(Ref<List<Ref<ZeruzEngine::GameObject>>> initiallyHidden);
    // The targets' transforms in order; the runner keeps a snapshot each.
    void GetTargets(List<Ref<ZeruzEngine::Transform>>* out);
    void StartRun(float time, float offset);
    bool IsRunning();
    void OnZoneTriggered();
    void OnTriggered() { OnZoneTriggered(); }
    // Kind 1: a run from the level time each time its prop's event comes.
    void OnEvent();
    void OnInput();
    // Every run dropped and the trigger restarted as it stands at t; the
    // claim lists its curve channels need are made here.
    void Seek(SnapshotList* snapshots, SnapshotIndex* index, float t);
    void Update(SnapshotList* snapshots, SnapshotIndex* index, bool deferActivation, float t);
    // The object's wanted active state recorded in the pending table (the
    // last one recorded wins).
    static void DeferActivation(Ref<ZeruzEngine::GameObject> object, bool state);
    static void ClearDeferred();
    static void ApplyDeferred();

    ZERUZ_CLASS(LevelTrigger, System::Object, "Game.dll", "Game", "LevelTrigger");
};
}  // namespace Game
