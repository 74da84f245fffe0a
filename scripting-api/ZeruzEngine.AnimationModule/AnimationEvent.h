// The managed animation event: what a clip's event method receives when its
// one parameter is of this class, with the records of the state that fired it.
#pragma once
#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"
#include "platform/managed/Corlib.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"

#define ZERUZ_ANIMATION_MODULE "ZeruzEngine.AnimationModule.dll"

struct AnimationEvent;
struct AnimationEventSender;

namespace ZeruzEngine
{
struct AnimatorStateInfo
{
    int32_t m_Name;
    int32_t m_Path;
    int32_t m_FullPath;
    float m_NormalizedTime;
    float m_Length;
    float m_Speed;
    float m_SpeedMultiplier;
    int32_t m_Tag;
    int32_t m_Loop;
    int32_t get_shortNameHash() const { return m_Name; }
    int32_t get_fullPathHash() const { return m_FullPath; }
    float get_normalizedTime() const { return m_NormalizedTime; }
    float get_length() const { return m_Length; }
    ZERUZ_STRUCT(AnimatorStateInfo, ZERUZ_ANIMATION_MODULE, "ZeruzEngine", "AnimatorStateInfo", false)
    {
        b.Method<&AnimatorStateInfo::get_shortNameHash>("get_shortNameHash")
            .Method<&AnimatorStateInfo::get_fullPathHash>("get_fullPathHash")
            .Method<&AnimatorStateInfo::get_normalizedTime>("get_normalizedTime")
            .Method<&AnimatorStateInfo::get_length>("get_length");
        b.Field("m_Name", &AnimatorStateInfo::m_Name)
            .Field("m_Path", &AnimatorStateInfo::m_Path)
            .Field("m_FullPath", &AnimatorStateInfo::m_FullPath)
            .Field("m_NormalizedTime", &AnimatorStateInfo::m_NormalizedTime)
            .Field("m_Length", &AnimatorStateInfo::m_Length)
            .Field("m_Speed", &AnimatorStateInfo::m_Speed)
            .Field("m_SpeedMultiplier", &AnimatorStateInfo::m_SpeedMultiplier)
            .Field("m_Tag", &AnimatorStateInfo::m_Tag)
            .Field("m_Loop", &AnimatorStateInfo::m_Loop);
    }
};

struct AnimatorClipInfo
{
    int32_t m_ClipInstanceID;
    float m_Weight;
    ZERUZ_STRUCT(AnimatorClipInfo, ZERUZ_ANIMATION_MODULE, "ZeruzEngine", "AnimatorClipInfo", false)
    {
        b.Field("m_ClipInstanceID", &AnimatorClipInfo::m_ClipInstanceID).Field("m_Weight", &AnimatorClipInfo::m_Weight);
    }
};

struct AnimationEvent : System::Object
{
    float m_Time;
    rt::Ref<System::String> m_FunctionName;
    rt::Ref<System::String> m_StringParameter;
    rt::Ref<Object> m_ObjectReferenceParameter;
    float m_FloatParameter;
    int32_t m_IntParameter;
    int32_t m_MessageOptions;
    // 1 when a legacy animation state fired the event, 2 an animator state, else 0.
    int32_t m_Source;
    rt::Ref<System::Object> m_StateSender;
    AnimatorStateInfo m_AnimatorStateInfo;
    AnimatorClipInfo m_AnimatorClipInfo;
    // A script's new event: time 0, both texts empty, everything else zero.
    void Ctor();
    ZERUZ_CLASS(AnimationEvent, System::Object, ZERUZ_ANIMATION_MODULE, "ZeruzEngine", "AnimationEvent")
    {
        b.Field("m_Time", &AnimationEvent::m_Time)
            .Field("m_FunctionName", &AnimationEvent::m_FunctionName)
            .Field("m_StringParameter", &AnimationEvent::m_StringParameter)
            .Field("m_ObjectReferenceParameter", &AnimationEvent::m_ObjectReferenceParameter)
            .Field("m_FloatParameter", &AnimationEvent::m_FloatParameter)
            .Field("m_IntParameter", &AnimationEvent::m_IntParameter)
            .Field("m_MessageOptions", &AnimationEvent::m_MessageOptions)
            .Field("m_Source", &AnimationEvent::m_Source)
            .Field("m_StateSender", &AnimationEvent::m_StateSender)
            .Field("m_AnimatorStateInfo", &AnimationEvent::m_AnimatorStateInfo)
            .Field("m_AnimatorClipInfo", &AnimationEvent::m_AnimatorClipInfo)
            .Ctor<&AnimationEvent::Ctor>();
    }
};
}  // namespace ZeruzEngine

// A new managed event filled from a clip's event: its strings, its object
// reference resolved and wrapped (null when it does not resolve), and what
// fired it: source 1 with the legacy state's wrapper, else 2 with the
// animator's state and clip records, else 0.
ScriptingObjectPtr ToManagedAnimationEvent(const ::AnimationEvent& event, const AnimationEventSender& sender);
