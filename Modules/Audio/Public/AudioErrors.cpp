/*
 * Formats printf-style messages into fixed stack buffers and writes them to the engine log as
 * errors or scripting warnings. The variadic functions differ only in mode and instance id and
 * share LogV, and failed kit calls are reported through AudioError.
 */
#include "Modules/Audio/Public/AudioErrors.h"

#include <cstdarg>
#include <cstdio>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Thread.h"

namespace
{
void LogV(int mode, int instanceID, const char* format, va_list args)
{
    char buffer[4096];
    // Longer messages are cut to 4095 characters plus the terminator.
    vsnprintf(buffer, sizeof(buffer), format, args);
    DebugStringToFile(buffer, 0, "", 0, mode, instanceID);
}
}

FMOD_RESULT LogFMODFailure(FMOD_RESULT result, const char* file, int line, const char* call)
{
    // #call in FMOD_CHECK makes call the source text of the failed expression.
    AudioError("%s(%d) : Error executing %s (%s)", file, line, call, FMOD_ErrorString(result));
    return result;
}

void AudioError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogV(kError, 0, format, args);
    va_end(args);
}

void AudioWarning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogV(kScriptingWarning, 0, format, args);
    va_end(args);
}

void AudioErrorWithContext(int instanceID, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogV(kError, instanceID, format, args);
    va_end(args);
}

void AudioWarningWithContext(int instanceID, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogV(kScriptingWarning, instanceID, format, args);
    va_end(args);
}

void StopOffMainThread(const char* signature)
{
    char buffer[1024];
    snprintf(buffer, sizeof(buffer), "Function %s may only be called from main thread!", signature);
    // Logged before FatalStop, which does not return.
    DebugStringToFile(buffer, 0, "", 0, kError | kFatal);
    FatalStop();
}
