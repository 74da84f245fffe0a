// The playable handle of the core module (a native handle record and the
// version it was made with), shared by every module whose playable values
// carry one, with the type checks the typed values run before taking one.
// A handle keeps its pair after its node is destroyed: validity and
// identity are always decided by pointer and version together.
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

    friend bool operator==(const PlayableHandle& a, const PlayableHandle& b) { return CompareVersion(a, b); }
    friend bool operator!=(const PlayableHandle& a, const PlayableHandle& b) { return !CompareVersion(a, b); }
    // Pointer and version compared together.
    static bool CompareVersion(const PlayableHandle& lhs, const PlayableHandle& rhs)
    {
        return lhs.m_Handle == rhs.m_Handle && lhs.m_Version == rhs.m_Version;
    }
    bool Equals(PlayableHandle other) const { return CompareVersion(*this, other); }
    // False unless p is a boxed PlayableHandle (exactly that type).
    bool Equals(const System::Object* p) const;
    // The low 32 bits of the native handle with the version.
    int32_t GetHashCode() const
    {
        return static_cast<int32_t>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_Handle)) ^ m_Version);
    }
    static bool op_Equality(PlayableHandle x, PlayableHandle y) { return CompareVersion(x, y); }
    static bool op_Inequality(PlayableHandle x, PlayableHandle y) { return !CompareVersion(x, y); }
    // The handle of no playable (a copy of the class static).
    static PlayableHandle get_Null() { return m_Null; }

    // Never raises: false for the null handle and for a destroyed node.
    bool IsValid();
    // The System.Type of the playable's class; raises for the null or a
    // stale handle.
    System::Object* GetPlayableType();
    // A valid handle whose playable is of the class (the type object's
    // class, by identity).
    bool IsPlayableOfType(rt::RuntimeClass* klass);
    template<class T>
    bool IsPlayableOfType()
    {
        return IsPlayableOfType(rt::ClassOf<T>());
    }

    static const PlayableHandle m_Null;

    ZERUZ_STRUCT(PlayableHandle, "ZeruzEngine.CoreModule.dll", "ZeruzEngine.Playables", "PlayableHandle", false)
    {
        b.Field("m_Handle", &PlayableHandle::m_Handle, rt::kFieldPrivate)
            .Field("m_Version", &PlayableHandle::m_Version, rt::kFieldPrivate)
            .Method<&PlayableHandle::op_Equality>("op_Equality")
            .Method<&PlayableHandle::op_Inequality>("op_Inequality")
            .Method<&PlayableHandle::get_Null>("get_Null")
            .Method<&PlayableHandle::GetHashCode>("GetHashCode")
            .Method<&PlayableHandle::IsValid>("IsValid");
    }
};

// The check a typed playable value runs on a handle it is given: a valid
// handle of another playable class raises InvalidCastException naming both.
void CheckPlayableHandleType(PlayableHandle& handle, rt::RuntimeClass* wanted);
}  // namespace ZeruzEngine::Playables
