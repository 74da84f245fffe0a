// The process's start-up clock.
#pragma once

// Seconds since the first call in the process, on the monotonic clock.  The
// first call fixes time zero and returns 0; the shell makes it first thing so
// that the clock starts with the process.  Callable from any thread.
double GetTimeSinceStartup();
