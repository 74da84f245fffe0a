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

// Logs the exception and long-jumps to the calling thread's landing slot.
// A thread without one (key 0) is stopped with a fatal error instead: there
// is no frame to return to.
[[noreturn]] void ForgeAbort(const char* exceptionType, const char* message);

// Runs separately compiled job code with a landing slot held for exactly the
// duration of the call.  The code is plain functions (C calling convention,
// no objects with destructors), so an abort from inside it skips no frame
// that owns engine resources: it lands back here, the slot is released and
// the answer is false.  True when the job returned normally; false also
// when every slot is taken (logged; the job does not run).  Runs nested
// inside another such job keep the outer landing point afterwards.
extern "C" typedef void (*ForgeCompiledJobFunction)(void* userData);
bool RunForgeCompiledJob(ForgeCompiledJobFunction job, void* userData);
