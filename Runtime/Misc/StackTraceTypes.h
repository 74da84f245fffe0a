// The stack-trace type of each log type (0 None, 1 ScriptOnly, 2 Full) as the
// command line forces it; the log sink keeps the tables.
#pragma once
#include "Runtime/Logging/LogAssert.h"

// Forces the type of all six log types; -1 lifts the force.
inline void SetAllStackTraceTypes(int type) { ForceStackTraceTypeForAll(type); }
// The same for one log type (0 Error, 1 Assert, 2 Warning, 3 Log,
// 4 Exception, 5 Debug); an index outside 0..5 is ignored.
inline void SetStackTraceTypeForLogType(int logType, int type) { ForceStackTraceType(logType, type); }
