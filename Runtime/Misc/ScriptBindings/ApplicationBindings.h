// What the time and application internal calls keep: the engine version
// text, the loading priority scripts set, and the log forwarder that hands
// every log message to the managed log callbacks while scripts listen.
#pragma once

// The engine version text scripts read.
extern const char kZeruzVersionText[];
// The last priority scripts gave the background loading thread.
int GetScriptBackgroundLoadingPriority();
// Whether the forwarder is in the log callback list.
bool IsScriptLogForwarderRegistered();
