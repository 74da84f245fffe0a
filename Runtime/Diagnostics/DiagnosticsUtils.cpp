#include "Runtime/Diagnostics/DiagnosticsUtils.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "Runtime/Logging/LogAssert.h"

// Outside an unnamed namespace: there the compiler knows every override and
// turns the call into a direct one.
namespace diagnostics_detail
{
// Calling the pure function from the base's constructor reaches the
// runtime's pure-virtual handler, which ends the process.
class PureVirtualCaller;
void CallPure(PureVirtualCaller* object);
// Through a volatile pointer, so the compiler cannot see (and drop) the call.
void (*volatile g_CallPure)(PureVirtualCaller*) = CallPure;

class PureVirtualCaller
{
public:
    PureVirtualCaller() { g_CallPure(this); }
    virtual ~PureVirtualCaller() = default;
    virtual void Pure() = 0;
};

void CallPure(PureVirtualCaller* object) { object->Pure(); }

class PureVirtualCallee : public PureVirtualCaller
{
public:
    void Pure() override {}
};
}

namespace DiagnosticsUtils_Bindings
{
core::string ForceCrash(int32_t category)
{
    switch (category)
    {
        case kForcedCrashAccessViolation:
            PrintConsole("Forcing a crash -- Intentionally Dereferencing NULL pointer\n");
            std::raise(SIGSEGV);
            break;
        case kForcedCrashFatalError:
            FatalErrorString("Intentionally caused fatal error");
            break;
        case kForcedCrashAbort:
            std::abort();
        case kForcedCrashPureVirtualFunction:
        {
            diagnostics_detail::PureVirtualCallee callee;
            (void)callee;
            break;
        }
        default:
            break;
    }
    char text[48];
    std::snprintf(text, sizeof(text), "Invalid crash type: %d", static_cast<int>(category));
    return core::string(text);
}
}
