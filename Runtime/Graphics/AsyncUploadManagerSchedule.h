// The per-frame upload slice with the current quality level's settings;
// called from the "AsyncUploadTimeSlicedUpdate" frame step and before each
// of the preload manager's loading steps.
#pragma once

// Hands the current quality level's upload buffer size and persistence to
// the upload manager; answers the level's time slice in ms (2 without
// quality settings, whose defaults then stay).
int ApplyAsyncUploadSettings();
void ScheduleAsyncUpload();
// Makes every preloading step run the upload slice first (the player does
// this once at start-up).
void InstallAsyncUploadForPreloading();
// Makes a wait for one upload (a texture's AwaitAsyncUpload) read the
// current quality level's buffer size and persistence when it runs.
void InstallAsyncUploadQualitySettings();
