// Platform events the shell defers to the next frame: pause and resume
// messages for the scripts and display-list changes, delivered by the
// player-loop step "EarlyUpdate/DeliverIosPlatformEvents".
#pragma once

void QueueDeferredPauseEvent(bool pause);
void QueueDeferredDisplaysUpdated();
bool IsDeferredPauseEventPending();
bool IsDeferredResumeEventPending();
void DeliverIosPlatformEvents();
