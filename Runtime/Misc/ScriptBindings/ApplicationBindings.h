// The internal calls behind the managed time and application classes, and
// the log forwarder that hands every log message to the managed log
// callbacks while scripts listen.
#pragma once

void RegisterTimeBindings();
void RegisterApplicationBindings();

// The engine version text scripts read.
extern const char kZeruzVersionText[];
// The last priority scripts gave the background loading thread.
int GetScriptBackgroundLoadingPriority();
// Whether the forwarder is in the log callback list.
bool IsScriptLogForwarderRegistered();
