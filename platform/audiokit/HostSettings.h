// Settings the host makes before it creates a system: which output the
// automatic output type stands for, and a switch that makes every output
// refuse to start (so hosts can check how they cope with no audio at all).
#pragma once
#include "platform/audiokit/AudioKit.h"

namespace audiokit
{
// FMOD_OUTPUTTYPE_SDL (the default), FMOD_OUTPUTTYPE_NOSOUND_STEPPED or
// FMOD_OUTPUTTYPE_WAVWRITER; any other type is refused (false).
bool SetAutomaticOutput(FMOD_OUTPUTTYPE type);
FMOD_OUTPUTTYPE GetAutomaticOutput();
// The file the WAV writer writes when the automatic output stands for it
// and the system named none of its own.
void SetAutomaticOutputFile(const char* path);
// One tick of the host's virtual display at the given rate: every started
// system whose output the host steps mixes the whole blocks that bring its
// output up to (ticks x rate / ticksPerSecond) samples, so the mix follows
// the virtual clock exactly and never runs ahead of it.
void StepHostOutputs(unsigned ticksPerSecond);
// While set, every output reports no driver and fails to start.
void SetAllOutputsUnavailable(bool unavailable);
// The platform reports that its list of output devices changed: the
// system's callback hears of it in its next update.
void NotifyDeviceListChanged(FMOD::System* system);
}
