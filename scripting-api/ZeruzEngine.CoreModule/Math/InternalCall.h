// Call sites of internal calls from the math value types.  Each call site
// owns one slot that is resolved by the implementation's registered name the
// first time it runs; a name nobody registered raises MissingMethodException
// and leaves the slot empty, so a later registration is still found.
#pragma once
#include <atomic>

namespace ZeruzEngine::MathCalls
{
[[noreturn]] void RaiseMissing(const char* name);
const void* Lookup(const char* name);

template<class Fn>
inline Fn Resolve(std::atomic<const void*>& slot, const char* name)
{
    const void* p = slot.load(std::memory_order_relaxed);
    if (p == nullptr)
    {
        p = Lookup(name);
        if (p == nullptr)
            RaiseMissing(name);
        // A repeated store of the same address is harmless.
        slot.store(p, std::memory_order_relaxed);
    }
    return reinterpret_cast<Fn>(p);
}
}  // namespace ZeruzEngine::MathCalls

// The implementation of Name with the function type Sig, resolved once per
// call site.
#define ZERUZ_MATH_ICALL(Sig, Name)                                                     \
    ::ZeruzEngine::MathCalls::Resolve<Sig>(                                             \
        []() -> std::atomic<const void*>& {                                             \
            static std::atomic<const void*> s_Slot{nullptr};                            \
            return s_Slot;                                                              \
        }(),                                                                            \
        Name)
