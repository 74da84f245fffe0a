// Yield instructions written on the managed side: an enumerator whose
// MoveNext asks whether to keep waiting, so the engine runs it as a nested
// coroutine stepped once per frame.
#pragma once
#include "platform/managed/Corlib.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"

namespace ZeruzEngine
{
struct CustomYieldInstruction : System::Object, virtual System::Collections::IEnumerator
{
    void Ctor() {}
    virtual bool get_keepWaiting() = 0;
    bool MoveNext() override { return get_keepWaiting(); }
    // Null on every step: each step waits one frame.
    rt::Ref<System::Object> get_Current() override { return nullptr; }
    void Reset() override {}

    ZERUZ_CLASS(CustomYieldInstruction, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine", "CustomYieldInstruction")
    {
        b.Implements<System::Collections::IEnumerator>()
            .Method<&CustomYieldInstruction::MoveNext>("MoveNext")
            .Method<&CustomYieldInstruction::get_Current>("get_Current")
            .Method<&CustomYieldInstruction::Reset>("Reset");
    }
};

// Waits a duration of real time, unaffected by the time scale, counted from
// the first step; a finished instance can be yielded again.
struct WaitForSecondsRealtime : CustomYieldInstruction
{
    // The base's instance size counts its interface part, and the runtime
    // wants a subclass's fields past that size: skip the same 8 bytes.
    uint64_t m_BaseInterfacePart;
    float m_WaitTime;
    float m_WaitUntilTime;  // -1 while no wait runs

    void Ctor(float time);
    float get_waitTime() const { return m_WaitTime; }
    void set_waitTime(float v) { m_WaitTime = v; }
    bool get_keepWaiting() override;

    ZERUZ_CLASS(WaitForSecondsRealtime, CustomYieldInstruction, ZERUZ_CORE_MODULE, "ZeruzEngine", "WaitForSecondsRealtime")
    {
        b.Field("<waitTime>k__BackingField", &WaitForSecondsRealtime::m_WaitTime, rt::kFieldPrivate)
            .Field("m_WaitUntilTime", &WaitForSecondsRealtime::m_WaitUntilTime, rt::kFieldPrivate)
            .Ctor<&WaitForSecondsRealtime::Ctor>()
            .Method<&WaitForSecondsRealtime::get_keepWaiting>("get_keepWaiting");
    }
};
}  // namespace ZeruzEngine
