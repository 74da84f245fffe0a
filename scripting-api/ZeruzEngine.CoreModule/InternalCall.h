// The managed side of an internal call.  Every wrapper owns one entry-point
// slot, zero at start, resolved on first use from its signature string
// "Namespace.Class::Method(ParamType,...)": the full signature first, then
// the bare name before the first "(" (the engine registers bare names).  A
// name that is not registered raises MissingMethodException carrying the
// full signature and leaves the slot zero, so the next call resolves again.
// Two wrappers never share a slot, even for the same name.
//
//   int32_t Transform::get_childCount()
//   {
//       return ZERUZ_INTERNAL_CALL(int32_t(void*), "ZeruzEngine.Transform::get_childCount()")(this);
//   }
//
// The wrapper passes its arguments unchanged: engine objects and other
// references as void* (null included; the engine tests m_CachedPtr), strings
// as System::String*, arrays as System::Array*, bools as int32_t.  Struct
// arguments of "_Injected" calls go by address, and a struct result comes
// back through one final address (InjectedResult::Out, zero-filled).
//
// Every site also enrols itself, at static initialisation, in one list of
// all call sites the program links (signature, calling shape, slot), so a
// test can walk them and check each against the registered bindings
// without calling any.
//
// Thread rule: none; a slot written by two threads at once gets the same
// value twice.  The enrolment runs during static initialisation only.
#pragma once
#include <atomic>
#include <cstring>
#include <string>

#include "platform/managed/Corlib.h"
#include "platform/managed/InternalCallShape.h"
#include "platform/managed/ManagedRuntime.h"

namespace rt
{
// Looks the signature up, full then bare; raises MissingMethodException.
inline const void* ResolveInternalCall(const char* signature)
{
    if (const void* f = RuntimeLookupInternalCall(signature))
        return f;
    if (const char* paren = std::strchr(signature, '('))
        if (const void* f = RuntimeLookupInternalCall(std::string(signature, static_cast<size_t>(paren - signature)).c_str()))
            return f;
    RaiseNamed("System", "MissingMethodException", signature);
}

// One enrolled call site.  Nodes are static objects linked at static
// initialisation; the list is never changed afterwards.
struct InternalCallSiteRecord
{
    const char* signature;
    const char* shape;                  // InternalCallShape of the site's function type
    const void* (*resolved)();          // the site's slot as it stands (null until first use)
    const InternalCallSiteRecord* next;

    InternalCallSiteRecord(const char* s, const char* sh, const void* (*r)()) : signature(s), shape(sh), resolved(r), next(s_First)
    {
        s_First = this;
    }
    static const InternalCallSiteRecord* First() { return s_First; }

private:
    static inline constinit const InternalCallSiteRecord* s_First = nullptr;
};

// Instantiated once per call site through the site's own local tag type.
template<class Tag>
struct InternalCallSiteEnrolment
{
    static inline const InternalCallSiteRecord record{Tag::SiteSignature(), Tag::SiteShape(), &Tag::SiteSlot};
};

template<class Fn>
class InternalCallSite;

template<class R, class... A>
class InternalCallSite<R(A...)>
{
public:
    typedef R (*Function)(A...);
    constexpr explicit InternalCallSite(const char* signature) : m_Signature(signature), m_Slot(nullptr) {}
    InternalCallSite(const InternalCallSite&) = delete;
    InternalCallSite& operator=(const InternalCallSite&) = delete;

    const char* Signature() const { return m_Signature; }
    Function Resolved() const { return m_Slot.load(std::memory_order_relaxed); }

    Function Get()
    {
        Function f = m_Slot.load(std::memory_order_relaxed);
        if (f == nullptr)
        {
            f = reinterpret_cast<Function>(const_cast<void*>(ResolveInternalCall(m_Signature)));
            m_Slot.store(f, std::memory_order_relaxed);
        }
        return f;
    }
    R operator()(A... args) { return Get()(args...); }

private:
    const char* m_Signature;
    std::atomic<Function> m_Slot;
};

// A struct result of an "_Injected" call: zero-filled before the call, so an
// entry point that writes nothing yields the all-zero struct.
template<class T>
struct InjectedResult
{
    T value;
    InjectedResult() { std::memset(static_cast<void*>(&value), 0, sizeof value); }
    T* Out() { return &value; }
};
}  // namespace rt

// One call site: its own constant-initialised slot, never shared.  Fn is the
// entry point's type written as a function type, e.g. int32_t(void*, float).
// The site enrols itself (InternalCallSiteRecord) through a tag type local
// to it, which costs nothing at the call.
#define ZERUZ_INTERNAL_CALL(Fn, SignatureText)                                                            \
    ([]() -> ::rt::InternalCallSite<Fn>& {                                                            \
        static constinit ::rt::InternalCallSite<Fn> zeruz_internal_call_site{SignatureText};              \
        struct zeruz_internal_call_tag                                                                \
        {                                                                                             \
            static const char* SiteSignature() { return zeruz_internal_call_site.Signature(); }           \
            static const char* SiteShape() { return ::rt::InternalCallShape<Fn>::value; }                 \
            static const void* SiteSlot() { return reinterpret_cast<const void*>(zeruz_internal_call_site.Resolved()); } \
        };                                                                                            \
        (void)&::rt::InternalCallSiteEnrolment<zeruz_internal_call_tag>::record;                      \
        return zeruz_internal_call_site;                                                              \
    }())
