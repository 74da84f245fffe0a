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
