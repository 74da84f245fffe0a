// How the audio code reports the kit's failures and guards its main-thread
// operations.
#pragma once
#include <pthread.h>

#include "Runtime/Threads/MainThreadID.h"
#include "Runtime/Threads/Thread.h"
#include "platform/audiokit/AudioKit.h"

// Logs a failed kit call as "<file>(<line>) : Error executing <call> (<text>)"
// and answers the result unchanged.
FMOD_RESULT LogFMODFailure(FMOD_RESULT result, const char* file, int line, const char* call);
inline FMOD_RESULT LogFMODResult(FMOD_RESULT result, const char* file, int line, const char* call)
{
    return __builtin_expect(result == FMOD_OK, 1) ? result : LogFMODFailure(result, file, line, call);
}
#define FMOD_CHECK(call) LogFMODResult((call), __FILE__, __LINE__, #call)

// Errors and warnings of the audio code: one log entry with no file name.
void AudioError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void AudioWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void AudioErrorWithContext(int instanceID, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AudioWarningWithContext(int instanceID, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Off the main thread: logs "Function <signature> may only be called from
// main thread!" and stops the process through the engine's fatal hook.
[[noreturn]] void StopOffMainThread(const char* signature);
// The calling thread's id, asked once per thread: the check runs in every
// channel setter.
inline pthread_t AudioCurrentThread()
{
    static thread_local const pthread_t self = pthread_self();
    return self;
}
inline void CheckMainThread(const char* signature)
{
    if (__builtin_expect(!pthread_equal(AudioCurrentThread(), GetMainThreadIDInline()), 0))
        StopOffMainThread(signature);
}
#define AUDIO_MAIN_THREAD_CHECK(signature) CheckMainThread(signature)
