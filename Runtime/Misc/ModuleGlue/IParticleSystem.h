// The particle module as the rest of the engine sees it: code that reads
// particle data (camera culling, rendering) completes every particle job
// first through it; null while the module is not running.  Main thread.
#pragma once

class IParticleSystem
{
public:
    virtual ~IParticleSystem() = default;
    virtual void SyncAllJobs() = 0;
};

IParticleSystem* GetParticleSystemModuleInterface();
// Null clears it.
void SetParticleSystemModuleInterface(IParticleSystem* particles);
