// The stack-trace type of each log type (0 None, 1 ScriptOnly, 2 Full), as
// the command line sets it.  Each log type keeps a current and a saved value.
#pragma once

enum StackTraceLogType : int
{
    kStackTraceNone = 0,
    kStackTraceScriptOnly = 1,
    kStackTraceFull = 2,
};

enum : int { kLogTypeCount = 6 };

// Sets the type of all six log types.  A type of 0 to 2 sets both the current
// and the saved value; -1 changes only the current one, back to the saved one.
void SetAllStackTraceTypes(int type);
// The same for one log type (0 Error, 1 Assert, 2 Warning, 3 Log,
// 4 Exception, 5 Debug); an index outside 0..5 is ignored.
void SetStackTraceTypeForLogType(int logType, int type);
// The current type of a log type (None for an index outside 0..5).
int GetStackTraceType(int logType);
