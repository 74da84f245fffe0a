// One authored event of a song level: a kind, the frame it happens at and
// the parameters the kind needs, in the order the data builder writes them.
#pragma once
#include <cstdint>

#include "game/levelobjects/CameraKeySetup.h"
#include "game/levelobjects/LevelEventParams.h"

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

struct LevelEventText : System::Object
{
    int32_t m_iValue;
    float m_fA;
    float m_fB;
    Ref<System::String> m_sTextA;
    Ref<System::String> m_sTextB;
    void Ctor();
    ZERUZ_CLASS(LevelEventText, System::Object, "Game.dll", "Game", "LevelEventText");
};

struct LevelEventCurve : System::Object
{
    int32_t m_iA;
    int32_t m_iB;
    int32_t m_iC;
    bool m_bA;
    bool m_bB;
    Ref<ZeruzEngine::Object> m_hObject;
    Ref<ZeruzEngine::AnimationCurve> m_hCurve;
    void Ctor();
    ZERUZ_CLASS(LevelEventCurve, System::Object, "Game.dll", "Game", "LevelEventCurve");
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

// The caption style of the kinds that show text.
struct EventStyleParams : System::Object
{
    bool m_bEnabled;
    ZeruzEngine::Vector2 m_vA;
    ZeruzEngine::Vector2 m_vB;
    ZeruzEngine::Vector2 m_vC;
    ZeruzEngine::Vector2 m_vD;
    Ref<System::String> m_sText;
    int32_t m_iA;
    Ref<ZeruzEngine::Object> m_hObject;
    float m_fA;
    int32_t m_iB;
    float m_fB;
    float m_fC;
    int32_t m_iC;
    int32_t m_iD;
    float m_fD;
    float m_fE;
    float m_fF;
    float m_fG;
    float m_fH;
    void Ctor();
    void CopyFrom(Ref<EventStyleParams> other);
    using System::Object::Equals;
    bool Equals(Ref<EventStyleParams> other);
    ZERUZ_CLASS(EventStyleParams, System::Object, "Game.dll", "Game", "EventStyleParams");
};

// The motion of the kinds that move an object.
struct EventMotionParams : System::Object
{
    bool m_bEnabled;
    int32_t m_iA;
    int32_t m_iB;
    int32_t m_iC;
    ZeruzEngine::Vector3 m_vA;
    ZeruzEngine::Vector3 m_vB;
    int32_t m_iD;
    ZeruzEngine::Vector3 m_vC;
    ZeruzEngine::Vector3 m_vD;
    int32_t m_iE;
    float m_fA;
    float m_fB;
    float m_fC;
    float m_fD;
    Ref<ZeruzEngine::AnimationCurve> m_hCurveA;
    Ref<ZeruzEngine::AnimationCurve> m_hCurveB;
    Ref<ZeruzEngine::AnimationCurve> m_hCurveC;
    bool m_bA;
    bool m_bB;
    float m_fE;
    float m_fF;
    float m_fG;
    void Ctor();
    void CopyFrom(Ref<EventMotionParams> other);
    using System::Object::Equals;
    bool Equals(Ref<EventMotionParams> other);
    ZERUZ_CLASS(EventMotionParams, System::Object, "Game.dll", "Game", "EventMotionParams");
};

struct LevelEvent : System::Object
{
    static constexpr int32_t kKinds = 38;
    // Events on one frame compile in this order of their kinds: what
    // others refer to (cues, triggers, HUD items, checkpoints) before what
    // refers to them, the visual kinds last.
    static constexpr int32_t kPriorities[kKinds] = {0,  10, 2,  12, 14, 16, 16, 14, 20, 14, 18, 18, 18, 2,  4,  6,  3,  22, 24,
                                                    24, 20, 26, 26, 22, 26, 16, 16, 6,  8,  26, 14, 24, 26, 24, 22, 3,  14, 20};
    static const char* const kKindNames[kKinds];

    int32_t m_iId;
    int32_t m_iKind;
    int32_t m_iFrame;
    int32_t m_iValue;
    Ref<TransformCueParams> m_hTransformCue;
    Ref<TimedActionParams> m_hTimedAction;
    Ref<SessionCueParams> m_hSessionCue;
    Ref<Level2DSpawnParams> m_hCurveCue;
    Ref<EventStyleParams> m_hStyle;
    Ref<EventMotionParams> m_hMotion;
    Ref<MeshSequenceParams> m_hMeshSequence;
    Ref<ActionLink> m_hActionLink;
    Ref<ZeruzEngine::AnimationCurve> m_hCurve;
    Ref<List<Ref<LevelEventParam>>> m_aParams;
    Ref<List<Ref<LevelEventText>>> m_aTexts;
    Ref<List<Ref<LevelEventCurve>>> m_aCurves;
    Ref<List<int32_t>> m_aInts;
    Ref<SoundCueParams> m_hSoundCue;
    Ref<List<Ref<LevelEventTag>>> m_aTags;
    // Compiled only when the session allows such events.
    bool m_bEditorOnly;
    bool m_bDisabled;
    // Marks the event's cue.
    bool m_bFlagC;
    bool m_bFlagD;
    bool m_bFlagE;
    // The camera part of a camera key (the camera path reads it).
    Ref<CameraKeySetup> m_hCameraSetup;
    // A timed HUD item's settings (kind 35).
    Ref<HudSettingsParams> m_hHudSettings;

    void Ctor();
    // An empty event of a kind, its parameter slots prepared for the kind.
    void Ctor(int32_t id, int32_t kind, int32_t frame, int32_t value);
    // The number of parameter slots a kind starts with.
    static int32_t SlotsOf(int32_t kind);
    void CopyFrom(Ref<LevelEvent> other);
    using System::Object::Equals;
    bool Equals(Ref<LevelEvent> other);
    void AddTag(int32_t id, bool flag);
    bool HasTag(int32_t id);
    void RemoveTag(int32_t id);
    Ref<LevelEventParam> Param(int32_t index) { return m_aParams->get_Item(index); }
    bool HasLinks() { return m_aTags->get_Count() > 0; }
    // Kinds outside the table sort first rather than stopping the level's
    // set-up.
    static int32_t GetPriority(int32_t kind) { return kind >= 0 && kind < kKinds ? kPriorities[kind] : 0; }
    ZERUZ_CLASS(LevelEvent, System::Object, "Game.dll", "Game", "LevelEvent");
};
using TimelineEvent = LevelEvent;

// Orders the events: by frame, then by the kind's priority, then by the
// authored order.
struct TimelineSortKey
{
    int32_t m_iIndex;
    int32_t m_iFrame;
    int32_t m_iPriority;
    void Init(int32_t index, const LevelEvent* event)
    {
        m_iIndex = index;
        m_iFrame = event->m_iFrame;
        m_iPriority = LevelEvent::GetPriority(event->m_iKind);
    }
    static bool Before(const TimelineSortKey& a, const TimelineSortKey& b)
    {
        if (a.m_iFrame != b.m_iFrame)
            return a.m_iFrame < b.m_iFrame;
        if (a.m_iPriority != b.m_iPriority)
            return a.m_iPriority < b.m_iPriority;
        return a.m_iIndex < b.m_iIndex;
    }
};
using LevelEventSortKey = TimelineSortKey;
}  // namespace Game
