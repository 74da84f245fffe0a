// Internal-call registration.  Each implementation has one registration
// function that binds its managed name "Namespace.Class::Method" to its
// address through RegisterInternalCall and does nothing else.  The
// functions of a module are filed in a linker section (per-module tables:
// each entry names its module), so RegisterAllInternalCalls finds every
// implementation the program links.  Binding units live in OBJECT
// libraries so that the linker cannot drop them.
#pragma once
#include <cstddef>
#include <vector>

#include "Runtime/Scripting/ScriptingAPI.h"
#include "platform/managed/InternalCallShape.h"

struct InternalCallRegistration
{
    const char* module;
    const char* name;
    void (*registerFunction)();
    // The entry point's calling shape (InternalCallShape), for comparing it
    // with the call sites that resolve to it.
    const char* shape;
};

#define ZERUZ_INTERNAL_CALL_SECTION __attribute__((used, section("zeruz_internal_calls"), aligned(sizeof(void*))))
#define ZERUZ_ICALL_CAT_(a, b) a##b
#define ZERUZ_ICALL_CAT(a, b) ZERUZ_ICALL_CAT_(a, b)

// The module name a binding unit files its registrations under; define it
// before including this header (default "Core").
#ifndef ZERUZ_INTERNAL_CALL_MODULE
#define ZERUZ_INTERNAL_CALL_MODULE "Core"
#endif

// At namespace scope, once per implementation.
#define ZERUZ_REGISTER_INTERNAL_CALL(Name, Function)                                                                  \
    static void ZERUZ_ICALL_CAT(Register_, Function)() { RegisterInternalCall(Name, reinterpret_cast<const void*>(&Function)); } \
    ZERUZ_INTERNAL_CALL_SECTION static const InternalCallRegistration ZERUZ_ICALL_CAT(zeruz_icall_, Function) = {         \
        ZERUZ_INTERNAL_CALL_MODULE, Name, &ZERUZ_ICALL_CAT(Register_, Function), ::rt::InternalCallShape<decltype(&Function)>::value};

// Each linked module (the program, or a shared library of the engine) has
// its own section of registrations; this library's own module is always
// known, and every other module files its section once at start-up.
void AddInternalCallSection(const InternalCallRegistration* begin, const InternalCallRegistration* end);

// Every registration the program links, module by module in link order.
std::vector<const InternalCallRegistration*> AllInternalCallRegistrations();
size_t InternalCallRegistrationCount();

// Runs every registration function, ordered by name (the order carries no
// meaning; a sorted run makes it the same in every link).  Observers added
// with AddInternalCallObserver before this call see every registration.
// Runs once; later calls do nothing.
void RegisterAllInternalCalls();
bool AreInternalCallsRegistered();
