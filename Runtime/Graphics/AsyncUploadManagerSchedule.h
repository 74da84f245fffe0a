// The per-frame upload slice with the current quality level's settings;
// called from the "AsyncUploadTimeSlicedUpdate" frame step and by the
// preload manager before it runs a loading operation.
#pragma once

void ScheduleAsyncUpload();
