// The playable handle of the core module (a native handle record and the
// version it was made with), shared by every module whose playable values
// carry one, with the type checks the typed values run before taking one.
//
// Thread rule: main thread.
#pragma once
#include <cstdint>

#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"

namespace ZeruzEngine::Playables
{
struct PlayableHandle
{
    void* m_Handle = nullptr;
    uint32_t m_Version = 0;

    friend bool operator==(const PlayableHandle& a, const PlayableHandle& b) { return a.m_Handle == b.m_Handle && a.m_Version == b.m_Version; }
    bool Equals(PlayableHandle other) const { return *this == other; }
    static bool op_Equality(PlayableHandle x, PlayableHandle y) { return x == y; }
    static bool op_Inequality(PlayableHandle x, PlayableHandle y) { return !(x == y); }
    // The handle of no playable.
    static PlayableHandle get_Null() { return PlayableHandle{}; }

    bool IsValid();
    // The System.Type of the playable's class; raises for the null or a
    // stale handle.
    System::Object* GetPlayableType();
    // A valid handle whose playable is of the class.
    bool IsPlayableOfType(rt::RuntimeClass* klass);

    ZERUZ_STRUCT(PlayableHandle, "ZeruzEngine.CoreModule.dll", "ZeruzEngine.Playables", "PlayableHandle", false)
    {
        b.Field("m_Handle", &PlayableHandle::m_Handle, rt::kFieldPrivate)
            .Field("m_Version", &PlayableHandle::m_Version, rt::kFieldPrivate)
            .Method<&PlayableHandle::op_Equality>("op_Equality")
            .Method<&PlayableHandle::get_Null>("get_Null")
            .Method<&PlayableHandle::IsValid>("IsValid");
    }
};

// The check a typed playable value runs on a handle it is given: a valid
// handle of another playable class raises InvalidCastException naming both.
void CheckPlayableHandleType(PlayableHandle& handle, rt::RuntimeClass* wanted);
}  // namespace ZeruzEngine::Playables
