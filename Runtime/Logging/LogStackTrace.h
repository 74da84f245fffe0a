// Script stack traces for log entries: the sink asks an installed provider
// (the scripting manager's, while the scripting domain is up) for the stack
// traces of each error, assertion, warning and exception entry.
#pragma once
#include <string>

// Fills the stripped and the full stack trace of an entry (either may stay
// empty).  Called on the thread that logs.
typedef void (*LogStackTraceProviderFunc)(const char* message, std::string& strippedStackTrace, std::string& stackTrace,
                                          int errorNum, const char* file, int line, int mode);

// Installs the provider; null removes it.
void SetLogStackTraceProvider(LogStackTraceProviderFunc provider);
LogStackTraceProviderFunc GetLogStackTraceProvider();
