// Messages logged at most once per (message, mode, instance id) until the
// cache is cleared (once per activated scene).  Main thread only.
#pragma once

void LogMessageOnce(const char* message, int mode, int instanceID);
void ClearLogMessageOnceCache();
