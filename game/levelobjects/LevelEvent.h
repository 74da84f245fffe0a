// One authored event of a song level and its parameter records, in the
// order the data builder writes them.  Only the records the level runner's
// compilation reads are here; the others join with their own uses.
#pragma once
#include <cstdint>

#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/Object.h"

namespace Game
{
// One parameter slot: a kind reads only the slots it needs.
struct LevelEventParam : System::Object
{
    int32_t m_iValue;
    bool m_bFlag;
    float m_fValue;
    Ref<System::String> m_sName;
    ZeruzEngine::Vector3 m_vVector;
    Ref<ZeruzEngine::Object> m_hObject;
    Ref<ZeruzEngine::Object> m_hObject2;
    void Ctor() { m_sName = rt::NewString(""); }
    ZERUZ_CLASS(LevelEventParam, System::Object, "Game.dll", "Game", "LevelEventParam");
};
using TimelineParam = LevelEventParam;

// The timed action (cue window) of a kind-2 or kind-13 event.
struct TimedActionParams : System::Object
{
    bool m_bEnabled;
    int32_t m_iPromptParam;
    bool m_bAltLead;
    int32_t m_iFramesA;
    int32_t m_iFramesB;
    int32_t m_iFramesC;
    int32_t m_iPromptId;
    int32_t m_iValueA;
    int32_t m_iValueB;
    bool m_bFlagA;
    bool m_bFlagB;
    ZeruzEngine::Vector2 m_vPrompt;
    bool m_bPromptFlag;
    int32_t m_iValue;
    void Ctor()
    {
        m_iFramesB = 20;
        m_iFramesC = 20;
        m_iPromptId = -1;
    }
    ZERUZ_CLASS(TimedActionParams, System::Object, "Game.dll", "Game", "TimedActionParams");
};

// Attaches an event's elements to a cue.
struct ActionLink : System::Object
{
    bool m_bEnabled;
    int32_t m_iActionId;
    void Ctor() { m_iActionId = -1; }
    ZERUZ_CLASS(ActionLink, System::Object, "Game.dll", "Game", "ActionLink");
};

// A link to another event (trigger, HUD item) with its flag.
struct LevelEventTag : System::Object
{
    int32_t m_iId;
    bool m_bFlag;
    void Ctor() { m_iId = -1; }
    void Ctor(int32_t id, bool flag)
    {
        m_iId = id;
        m_bFlag = flag;
    }
    ZERUZ_CLASS(LevelEventTag, System::Object, "Game.dll", "Game", "LevelEventTag");
};

struct LevelEvent : System::Object
{
    static constexpr int32_t kKinds = 38;
    // Events on one frame compile in this order of their kinds: what
    // others refer to (cues, triggers, HUD items, checkpoints) before what
    // refers to them, the visual kinds last.
    static constexpr int32_t kPriorities[kKinds] = {0,  10, 2,  12, 14, 16, 16, 14, 20, 14, 18, 18, 18, 2,  4,  6,  3,  22, 24,
                                                    24, 20, 26, 26, 22, 26, 16, 16, 6,  8,  26, 14, 24, 26, 24, 22, 3,  14, 20};

    int32_t m_iId;
    int32_t m_iKind;
    int32_t m_iFrame;
    int32_t m_iValue;
    Ref<TimedActionParams> m_hTimedAction;
    Ref<ActionLink> m_hActionLink;
    Ref<ZeruzEngine::AnimationCurve> m_hCurve;
    Ref<List<Ref<LevelEventParam>>> m_aParams;
    Ref<List<Ref<LevelEventTag>>> m_aTags;
    // Compiled only when the session allows such events.
    bool m_bEditorOnly;
    bool m_bDisabled;
    // Marks the event's cue.
    bool m_bFlagC;
    bool m_bFlagD;
    bool m_bFlagE;

    void Ctor();
    // An empty event of a kind with the given number of parameter slots.
    void Ctor(int32_t id, int32_t kind, int32_t frame, int32_t params);
    Ref<LevelEventParam> Param(int32_t index) { return m_aParams->get_Item(index); }
    bool HasLinks() { return m_aTags->get_Count() > 0; }
    static int32_t GetPriority(int32_t kind) { return kind >= 0 && kind < kKinds ? kPriorities[kind] : 0; }
    ZERUZ_CLASS(LevelEvent, System::Object, "Game.dll", "Game", "LevelEvent");
};
using TimelineEvent = LevelEvent;

// Orders the events: by frame, then by the kind's priority, then by the
// authored order.
struct TimelineSortKey
{
    int32_t index;
    int32_t frame;
    int32_t priority;
    static bool Before(const TimelineSortKey& a, const TimelineSortKey& b)
    {
        if (a.frame != b.frame)
            return a.frame < b.frame;
        if (a.priority != b.priority)
            return a.priority < b.priority;
        return a.index < b.index;
    }
};
}  // namespace Game
