// Script stack traces for log entries: while the scripting runtime is up,
// the scripting manager installs the callback that the sink asks for the
// stack traces of entries whose log type is ScriptOnly.
#pragma once
#include <string>

// Fills the script (short) and the full stack trace; may rewrite the file and
// line the console line shows.  Called on the thread that logs.
typedef void (*LogStackTraceCallback)(const std::string& message, std::string& scriptStackTrace, std::string& fullStackTrace,
                                      int errorNum, std::string& file, int& line, int mode, int instanceID);

// Installs the callback; null removes it.
void SetLogStackTraceCallback(LogStackTraceCallback callback);
LogStackTraceCallback GetLogStackTraceCallback();
