// Engine messages sent to every active game object by name ("OnApplicationPause",
// "OnApplicationFocus").  A listener may watch them too (tests and
// diagnostics watch the shell's messages through it).  Main thread only.
#pragma once

typedef void (*MessageBroadcastListener)(const char* message, bool argument);

void SendMessageToEveryone(const char* message, bool argument);
// Replaces the listener; null removes it.
void SetMessageBroadcastListener(MessageBroadcastListener listener);
