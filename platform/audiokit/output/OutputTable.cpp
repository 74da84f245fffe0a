#include "platform/audiokit/output/Output.h"

namespace audiokit
{
namespace
{
bool Always() { return true; }

const OutputEntry kOutputs[] = {
    {FMOD_OUTPUTTYPE_SDL, "sdl", "Default audio device", SdlOutputCanRun, CreateSdlOutput},
    {FMOD_OUTPUTTYPE_NOSOUND, "nosound", "No sound (real time)", Always, CreateNullOutput},
    {FMOD_OUTPUTTYPE_WAVWRITER, "wavwriter", "WAV file writer", Always, CreateWavOutput},
    {FMOD_OUTPUTTYPE_NOSOUND_STEPPED, "nosound-stepped", "No sound (stepped by the host)", Always, CreateSteppedOutput},
};
}

const OutputEntry* FindOutput(FMOD_OUTPUTTYPE type)
{
    if (type == FMOD_OUTPUTTYPE_AUTODETECT)
        type = FMOD_OUTPUTTYPE_SDL; // the platform device; its failure is the caller's to handle
    for (const OutputEntry& e : kOutputs)
        if (e.type == type)
            return &e;
    return nullptr;
}
}
