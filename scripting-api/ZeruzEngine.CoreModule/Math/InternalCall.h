// Call sites of the math value types' internal calls, over the module's
// per-call-site slots: Sig is the entry point's pointer type, Name its
// signature string.
#pragma once
#include <type_traits>

#include "scripting-api/ZeruzEngine.CoreModule/InternalCall.h"

#define ZERUZ_MATH_ICALL(Sig, Name) ZERUZ_INTERNAL_CALL(std::remove_pointer_t<Sig>, Name)
