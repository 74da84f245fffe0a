// The authored per-slot records a run's start reads: the level's player
// entries, each slot's animator schedules and its shown and fade steps,
// and the speed overrides a start may restore.
#pragma once
#include <cstdint>

#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

namespace ZeruzEngine
{
struct AnimationClip;
}

namespace Game
{
// One of the level's players: its slot, whether it is placed relative to
// the main player, the character's restart flag and start offset, and
// its rail side.
struct LevelPlayerEntry : System::Object
{
    int32_t m_iSlot;
    bool m_bFollowsMainPlayer;
    bool m_bSecondFlag;
    ZeruzEngine::Vector3 m_vStartOffset;
    int32_t m_iValue;
    ZERUZ_CLASS(LevelPlayerEntry, System::Object, "Game.dll", "Game", "LevelPlayerEntry")
    {
        b.Flags(rt::kClassSerializable)
            .Field("m_iSlot", &LevelPlayerEntry::m_iSlot)
            .Field("m_bFollowsMainPlayer", &LevelPlayerEntry::m_bFollowsMainPlayer)
            .Field("m_bSecondFlag", &LevelPlayerEntry::m_bSecondFlag)
            .Field("m_vStartOffset", &LevelPlayerEntry::m_vStartOffset)
            .Field("m_iValue", &LevelPlayerEntry::m_iValue);
    }
};

// A named layer of the level's timeline Animator.
struct TimelineLayerEntry : System::Object
{
    Ref<System::String> m_sName;
    int32_t m_iIndex;
    ZERUZ_CLASS(TimelineLayerEntry, System::Object, "Game.dll", "Game", "TimelineLayerEntry")
    {
        b.Flags(rt::kClassSerializable).Field("m_sName", &TimelineLayerEntry::m_sName).Field("m_iIndex", &TimelineLayerEntry::m_iIndex);
    }
};

// An animator state a slot enters at a frame; -1 as the repeat marker
// means the state loops.  The start offset is in clip lengths.
struct AnimatorScheduleEntry : System::Object
{
    int32_t m_iStartFrame;
    int32_t m_iRepeat;
    int32_t m_iStateHash;
    float m_fStartOffset;
    Ref<ZeruzEngine::AnimationClip> m_hClip;
    ZERUZ_CLASS(AnimatorScheduleEntry, System::Object, "Game.dll", "Game", "AnimatorScheduleEntry");
};

// A slot's two animator schedules, each ordered by start frame.
struct SlotAnimationSchedules : System::Object
{
    Ref<List<Ref<AnimatorScheduleEntry>>> m_hBase;
    Ref<List<Ref<AnimatorScheduleEntry>>> m_hSecond;
    void Ctor()
    {
        m_hBase = rt::New<List<Ref<AnimatorScheduleEntry>>>();
        m_hSecond = rt::New<List<Ref<AnimatorScheduleEntry>>>();
    }
    // The last entry starting at or before the frame; none before the
    // first.
    static AnimatorScheduleEntry* EntryAt(List<Ref<AnimatorScheduleEntry>>* schedule, int32_t frame);
    ZERUZ_CLASS(SlotAnimationSchedules, System::Object, "Game.dll", "Game", "SlotAnimationSchedules");
};

struct VisibilityStep : System::Object
{
    int32_t m_iFrame;
    bool m_bShown;
    ZERUZ_CLASS(VisibilityStep, System::Object, "Game.dll", "Game", "VisibilityStep")
    {
        b.Flags(rt::kClassSerializable).Field("m_iFrame", &VisibilityStep::m_iFrame).Field("m_bShown", &VisibilityStep::m_bShown);
    }
};

// A fade of a slot's character towards shown or hidden; an end frame of -1
// switches at once.
struct SlotFade : System::Object
{
    int32_t m_iStartFrame;
    int32_t m_iEndFrame;
    bool m_bTarget;
    ZERUZ_CLASS(SlotFade, System::Object, "Game.dll", "Game", "SlotFade")
    {
        b.Flags(rt::kClassSerializable).Field("m_iStartFrame", &SlotFade::m_iStartFrame).Field("m_iEndFrame", &SlotFade::m_iEndFrame).Field("m_bTarget", &SlotFade::m_bTarget);
    }
};

// A slot's shown steps and fades, each ordered by frame.
struct SlotVisibility : System::Object
{
    Ref<List<Ref<VisibilityStep>>> m_hSteps;
    Ref<List<Ref<SlotFade>>> m_hFades;
    void Ctor()
    {
        m_hSteps = rt::New<List<Ref<VisibilityStep>>>();
        m_hFades = rt::New<List<Ref<SlotFade>>>();
    }
    ZERUZ_CLASS(SlotVisibility, System::Object, "Game.dll", "Game", "SlotVisibility")
    {
        b.Ctor<&SlotVisibility::Ctor>().Flags(rt::kClassSerializable).Field("m_hSteps", &SlotVisibility::m_hSteps).Field("m_hFades", &SlotVisibility::m_hFades);
    }
};

// A camera and placement effect on the main player; one made by a start
// begins before every level time.
struct SpeedOverride : System::Object
{
    bool fromSeek;
    bool soundPending;
    float startTime;
    float valueA;
    float valueB;
    float valueC;
    int32_t curveSet;
    ZERUZ_CLASS(SpeedOverride, System::Object, "Game.dll", "Game", "SpeedOverride")
    {
        b.Field("fromSeek", &SpeedOverride::fromSeek)
            .Field("soundPending", &SpeedOverride::soundPending)
            .Field("startTime", &SpeedOverride::startTime)
            .Field("valueA", &SpeedOverride::valueA)
            .Field("valueB", &SpeedOverride::valueB)
            .Field("valueC", &SpeedOverride::valueC)
            .Field("curveSet", &SpeedOverride::curveSet);
    }
};
}  // namespace Game

namespace Game
{
// A stretch of track in which objects turn about an axis along it.
struct TrackSection : System::Object
{
    bool m_bReverse;
    float m_fRadius;
    float m_fFadeLength;
    float m_fSpeedFactor;
    float m_fStart;
    float m_fEnd;
    ZERUZ_CLASS(TrackSection, System::Object, "Game.dll", "Game", "TrackSection")
    {
        b.Flags(rt::kClassSerializable)
            .Field("m_bReverse", &TrackSection::m_bReverse)
            .Field("m_fRadius", &TrackSection::m_fRadius)
            .Field("m_fFadeLength", &TrackSection::m_fFadeLength)
            .Field("m_fSpeedFactor", &TrackSection::m_fSpeedFactor)
            .Field("m_fStart", &TrackSection::m_fStart)
            .Field("m_fEnd", &TrackSection::m_fEnd);
    }
};

// A box of track positions and lateral offsets that scales one of the
// player's frame factors and is announced by name on entering and leaving.
struct TriggerZoneRecord : System::Object
{
    float m_fStart;
    float m_fEnd;
    float m_fLateralMin;
    float m_fLateralMax;
    float m_fAddA;
    float m_fAddB;
    float m_fFactor;
    Ref<System::String> m_sName;
    bool m_bInside;
    float m_fWeight;
    int32_t m_iNameHash;
    bool Contains(float p, float l) { return m_fStart <= p && p <= m_fEnd && m_fLateralMin <= l && l <= m_fLateralMax; }
    ZERUZ_CLASS(TriggerZoneRecord, System::Object, "Game.dll", "Game", "TriggerZoneRecord")
    {
        b.Flags(rt::kClassSerializable)
            .Field("m_fStart", &TriggerZoneRecord::m_fStart)
            .Field("m_fEnd", &TriggerZoneRecord::m_fEnd)
            .Field("m_fLateralMin", &TriggerZoneRecord::m_fLateralMin)
            .Field("m_fLateralMax", &TriggerZoneRecord::m_fLateralMax)
            .Field("m_fAddA", &TriggerZoneRecord::m_fAddA)
            .Field("m_fAddB", &TriggerZoneRecord::m_fAddB)
            .Field("m_fFactor", &TriggerZoneRecord::m_fFactor)
            .Field("m_sName", &TriggerZoneRecord::m_sName)
            .Field("m_bInside", &TriggerZoneRecord::m_bInside, rt::kFieldNotSerialized)
            .Field("m_fWeight", &TriggerZoneRecord::m_fWeight, rt::kFieldNotSerialized)
            .Field("m_iNameHash", &TriggerZoneRecord::m_iNameHash, rt::kFieldNotSerialized);
    }
};
}  // namespace Game
