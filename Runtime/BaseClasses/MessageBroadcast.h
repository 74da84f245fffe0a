// Engine messages sent to every active game object.  Until the object model
// exists there are no game objects: a message reaches only the installed
// listener (tests and diagnostics watch the shell's messages through it).
#pragma once

typedef void (*MessageBroadcastListener)(const char* message, bool argument);

void SendMessageToEveryone(const char* message, bool argument);
// Replaces the listener; null removes it.  Main thread only.
void SetMessageBroadcastListener(MessageBroadcastListener listener);
