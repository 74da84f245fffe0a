// The core module's classes of coroutines: what a script yields to be
// resumed later, the handle of a running coroutine, and the helpers the
// engine calls to step enumerators and to call methods by name.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"

namespace ZeruzEngine
{
// The engine reads the fields directly, at byte 16: the delay of a
// WaitForSeconds, the native record of a Coroutine.
struct WaitForSeconds : YieldInstruction
{
    float m_Seconds;
    void Ctor(float seconds) { m_Seconds = seconds; }
    ZERUZ_CLASS(WaitForSeconds, YieldInstruction, ZERUZ_CORE_MODULE, "ZeruzEngine", "WaitForSeconds")
    {
        b.Field("m_Seconds", &WaitForSeconds::m_Seconds, rt::kFieldPrivate);
    }
};

struct WaitForFixedUpdate : YieldInstruction
{
    ZERUZ_CLASS(WaitForFixedUpdate, YieldInstruction, ZERUZ_CORE_MODULE, "ZeruzEngine", "WaitForFixedUpdate") {}
};

struct WaitForEndOfFrame : YieldInstruction
{
    ZERUZ_CLASS(WaitForEndOfFrame, YieldInstruction, ZERUZ_CORE_MODULE, "ZeruzEngine", "WaitForEndOfFrame") {}
};

// The script's handle of a running coroutine: the native record's address.
struct Coroutine : YieldInstruction
{
    void* m_Ptr;
    ZERUZ_CLASS(Coroutine, YieldInstruction, ZERUZ_CORE_MODULE, "ZeruzEngine", "Coroutine")
    {
        b.Field("m_Ptr", &Coroutine::m_Ptr, rt::kFieldPrivate);
    }
};

// Managed helpers the engine calls to step enumerators and to call a
// method by name when an argument does not fit its parameter directly.
struct SetupCoroutine : System::Object
{
    static void InvokeMoveNext(rt::Ref<System::Collections::IEnumerator> enumerator, void* returnValueAddress);
    static rt::Ref<System::Object> InvokeMember(rt::Ref<System::Object> behaviour, rt::Ref<System::String> name,
                                                rt::Ref<System::Object> variable);
    ZERUZ_CLASS(SetupCoroutine, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine", "SetupCoroutine")
    {
        b.Method<&SetupCoroutine::InvokeMoveNext>("InvokeMoveNext", rt::kMethodPublic)
            .Method<&SetupCoroutine::InvokeMember>("InvokeMember", rt::kMethodPublic);
    }
};

}  // namespace ZeruzEngine
