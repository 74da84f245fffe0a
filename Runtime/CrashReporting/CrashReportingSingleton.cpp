// The engine's one reporter: made at static initialisation (order 0) and
// destroyed at exit, so reporting follows the engine's events from start-up.
#include "Runtime/CrashReporting/CrashReporting.h"
#include "Runtime/Misc/StaticInitializer.h"

namespace
{
LazyStatic<CrashReporting> g_CrashReporting(kMemCrashReporter, "CrashReporting", "CrashReporting");
}

CrashReporting& GetCrashReporting()
{
    return *g_CrashReporting;
}
