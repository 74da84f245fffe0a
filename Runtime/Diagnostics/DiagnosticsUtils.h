// Ending the process on purpose, in one of the ways a real fault would.
#pragma once
#include <cstdint>

#include "Runtime/Strings/String.h"

namespace DiagnosticsUtils_Bindings
{
enum ForcedCrashCategory : int32_t
{
    kForcedCrashAccessViolation = 0,  // the segmentation-fault signal
    kForcedCrashFatalError = 1,       // a fatal error in the log
    kForcedCrashAbort = 2,
    kForcedCrashPureVirtualFunction = 3,
};

// Does not return for categories 0 to 3.  Any other category answers the
// text of the argument exception the caller raises ("Invalid crash type: 7").
core::string ForceCrash(int32_t category);
}
