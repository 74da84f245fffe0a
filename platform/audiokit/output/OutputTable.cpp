/*
 * Looks up an output by type and keeps the process-wide choices that steer the lookup. FindOutput
 * swaps AUTODETECT for the automatic type, then searches a constant table; the caller asks the
 * row's canRun and create for the rest. The automatic type and the unavailable switch are
 * independent atomics, so relaxed order is enough, while the file path is a string and needs a
 * mutex.
 */
#include "platform/audiokit/output/Output.h"
#include "platform/audiokit/HostSettings.h"

#include <atomic>
#include <mutex>
#include <string>

namespace audiokit
{
namespace
{
std::atomic<FMOD_OUTPUTTYPE> g_Automatic{FMOD_OUTPUTTYPE_SDL};
std::atomic<bool> g_Unavailable{false};
std::mutex g_AutomaticFileMutex;
std::string g_AutomaticFile;

bool Always() { return !g_Unavailable.load(std::memory_order_relaxed); }
bool SdlCanRun() { return Always() && SdlOutputCanRun(); }

const OutputEntry kOutputs[] = {
    {FMOD_OUTPUTTYPE_SDL, "sdl", "Default audio device", SdlCanRun, CreateSdlOutput},
    {FMOD_OUTPUTTYPE_NOSOUND, "nosound", "No sound (real time)", Always, CreateNullOutput},
    {FMOD_OUTPUTTYPE_WAVWRITER, "wavwriter", "WAV file writer", Always, CreateWavOutput},
    {FMOD_OUTPUTTYPE_NOSOUND_STEPPED, "nosound-stepped", "No sound (stepped by the host)", Always, CreateSteppedOutput},
};
}

bool SetAutomaticOutput(FMOD_OUTPUTTYPE type)
{
    // AUTODETECT must be refused: FindOutput resolves it only once and no row carries it.
    if (type != FMOD_OUTPUTTYPE_SDL && type != FMOD_OUTPUTTYPE_NOSOUND_STEPPED && type != FMOD_OUTPUTTYPE_WAVWRITER)
        return false;
    g_Automatic.store(type, std::memory_order_relaxed);
    return true;
}

FMOD_OUTPUTTYPE GetAutomaticOutput() { return g_Automatic.load(std::memory_order_relaxed); }

void SetAutomaticOutputFile(const char* path)
{
    std::lock_guard<std::mutex> lock(g_AutomaticFileMutex);
    g_AutomaticFile = path ? path : "";
}

// Returns a copy made under the lock, so a later set cannot change it under the caller.
std::string GetAutomaticOutputFile()
{
    std::lock_guard<std::mutex> lock(g_AutomaticFileMutex);
    return g_AutomaticFile;
}

void SetAllOutputsUnavailable(bool unavailable) { g_Unavailable.store(unavailable, std::memory_order_relaxed); }

const OutputEntry* FindOutput(FMOD_OUTPUTTYPE type)
{
    if (type == FMOD_OUTPUTTYPE_AUTODETECT)
        type = GetAutomaticOutput(); // the platform device unless the host chose otherwise
    // A row is found even while outputs are switched unavailable; only canRun reports that.
    for (const OutputEntry& e : kOutputs)
        if (e.type == type)
            return &e;
    return nullptr;
}
}
