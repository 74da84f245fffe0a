/*
 * Keeps one pointer to the particle module; replacing or clearing it destroys nothing here.
 */
#include "Runtime/Misc/ModuleGlue/IParticleSystem.h"

namespace
{
IParticleSystem* g_ParticleSystemModule = nullptr;
}

IParticleSystem* GetParticleSystemModuleInterface() { return g_ParticleSystemModule; }

void SetParticleSystemModuleInterface(IParticleSystem* particles) { g_ParticleSystemModule = particles; }
