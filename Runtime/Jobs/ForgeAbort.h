// The abort routine offered to separately compiled jobs: turns an exception
// inside such a job into a log message and a jump back to the job's landing
// point.
#pragma once
#include <csetjmp>

enum { kForgeLandingSlotCount = 128 };

// Takes a free landing slot for the calling thread (its index), or -1 when
// all are in use.  The caller then does
//   if (setjmp(*GetForgeLandingBuffer(slot)) == 0) { run the job } else { aborted }
// and releases the slot afterwards on both paths.
int AcquireForgeLandingSlot();
void ReleaseForgeLandingSlot(int slot);
jmp_buf* GetForgeLandingBuffer(int slot);
// The calling thread's slot, or -1.
int GetCurrentForgeLandingSlot();

[[noreturn]] void ForgeAbort(const char* exceptionType, const char* message);
