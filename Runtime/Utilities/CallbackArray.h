// A fixed list of up to kMaxCallback callbacks, invoked as a group.  Entries
// may be added and removed while the list is being invoked: removal leaves a
// gap that is closed when the invoke ends, and an added entry runs in the same
// invoke.  No allocation: the entries are part of the object, so a static
// list is usable from static-initialisation time on.
#pragma once
#include <cstdint>

enum { kMaxCallback = 128 };

class CallbackArrayCore
{
public:
    typedef void (*AnyFunction)();

    struct Entry
    {
        AnyFunction function = nullptr;
        const void* userData = nullptr;
        bool withUserData = false;
    };

    constexpr CallbackArrayCore() {}
    CallbackArrayCore(const CallbackArrayCore&) = delete;
    CallbackArrayCore& operator=(const CallbackArrayCore&) = delete;

    uint32_t GetNumRegistered() const { return m_Count; }
    const Entry& GetEntry(uint32_t index) const { return m_Entries[index]; }
    bool IsInvoking() const { return m_Invoking != nullptr; }

protected:
    void RegisterAny(AnyFunction withoutUserData, AnyFunction withUserData, const void* userData);
    void UnregisterAny(AnyFunction function, const void* userData);
    bool IsRegisteredAny(AnyFunction function, const void* userData, bool withUserData) const;

    // Returns the invoke that was running before (non-null when nested).
    const CallbackArrayCore* BeginInvoke()
    {
        const CallbackArrayCore* outer = m_Invoking;
        m_Invoking = this;
        return outer;
    }
    void EndInvoke(const CallbackArrayCore* outer);

    Entry m_Entries[kMaxCallback] = {};
    uint32_t m_Count = 0;
    const CallbackArrayCore* m_Invoking = nullptr;
    bool m_CompactionPending = false;
};

// Callbacks take the event's arguments; those registered with user data get
// it first.
template<class... Args>
class CallbackArrayBase : public CallbackArrayCore
{
public:
    typedef void (*FunctionType)(Args...);
    typedef void (*FunctionTypeWithUserData)(const void* userData, Args...);

    constexpr CallbackArrayBase() : CallbackArrayCore() {}

    // With f0 set the entry calls f0 without user data, otherwise f1 with it.
    void Register(FunctionType f0, FunctionTypeWithUserData f1 = nullptr, const void* userData = nullptr)
    {
        RegisterAny(reinterpret_cast<AnyFunction>(f0), reinterpret_cast<AnyFunction>(f1), userData);
    }
    void Unregister(FunctionType function, const void* userData = nullptr) { UnregisterAny(reinterpret_cast<AnyFunction>(function), userData); }
    void Unregister(FunctionTypeWithUserData function, const void* userData) { UnregisterAny(reinterpret_cast<AnyFunction>(function), userData); }

    // Whether the function is already registered without user data.
    bool IsRegistered(FunctionType function) const { return IsRegisteredAny(reinterpret_cast<AnyFunction>(function), nullptr, false); }
    bool IsRegistered(FunctionTypeWithUserData function, const void* userData) const { return IsRegisteredAny(reinterpret_cast<AnyFunction>(function), userData, true); }

    void Invoke(Args... args)
    {
        const CallbackArrayCore* outer = BeginInvoke();
        // The count is read again on every step so that callbacks registered
        // meanwhile run in this pass.
        for (uint32_t i = 0; i < m_Count; ++i)
        {
            const Entry entry = m_Entries[i];
            if (entry.function == nullptr)
                continue;
            if (entry.withUserData)
                reinterpret_cast<FunctionTypeWithUserData>(entry.function)(entry.userData, args...);
            else
                reinterpret_cast<FunctionType>(entry.function)(args...);
        }
        EndInvoke(outer);
    }
};

typedef CallbackArrayBase<> CallbackArray;
template<class A>
using CallbackArray1 = CallbackArrayBase<A>;
template<class A, class B>
using CallbackArray2 = CallbackArrayBase<A, B>;
template<class A, class B, class C>
using CallbackArray3 = CallbackArrayBase<A, B, C>;
