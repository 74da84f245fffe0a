// Platform events and engine requests held back until a moment when scripts
// may run or the shell chooses: pending flags, each delivered once however
// often it was raised.  Display-list changes and the pause and resume
// messages go out in the player-loop step "EarlyUpdate/DeliverIosPlatformEvents";
// the keyboard request at the start of the shell's next repaint.  Main
// thread only.
#pragma once

void RaiseDisplayListChanged();
void RaisePausePending();
void RaiseResumePending();
void RaiseKeyboardShowPending();
bool IsPausePending();
bool IsResumePending();
// The player-loop step: the display list, then "OnApplicationPause" true,
// then false.
void DeliverIosPlatformEvents();
// The repaint step: shows the on-screen keyboard when asked for.
void ProcessDeferredShellRequests();
