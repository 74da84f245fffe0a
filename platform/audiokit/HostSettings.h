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
// One engine frame of the host at frameTime (seconds on the host's clock,
// the display link's timestamp); framePeriod is the time since the frame
// before it, used only by a system's first step.  Every started system whose
// output the host steps mixes the whole blocks that bring its output up to
// the time since its first frame's previous one, so the mix follows the
// same clock as game time and never runs ahead of it.
void StepHostOutputs(double frameTime, double framePeriod);
// While set, every output reports no driver and fails to start.
void SetAllOutputsUnavailable(bool unavailable);
// The platform reports that its list of output devices changed: the
// system's callback hears of it in its next update.
void NotifyDeviceListChanged(FMOD::System* system);
}
