/*
 * Stores the current audio module pointer and never deletes it.
 */
#include "Runtime/Misc/ModuleGlue/IAudio.h"

namespace
{
IAudio* g_AudioModule = nullptr;
}

IAudio* GetAudioModuleInterface() { return g_AudioModule; }

void SetAudioModuleInterface(IAudio* audio) { g_AudioModule = audio; }
