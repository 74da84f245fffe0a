// What the time and application internal calls keep: the engine version
// text and the log forwarder that hands
// every log message to the managed log callbacks while scripts listen.
#pragma once

// The engine version text scripts read.
extern const char kZeruzVersionText[];
// Whether the forwarder is in the log callback list.
bool IsScriptLogForwarderRegistered();
