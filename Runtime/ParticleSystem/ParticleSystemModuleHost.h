// What the particle system asks of the player that runs it: the two
// player-loop slots of its manager and the clock it reads.  The player
// installs the host at start-up, so this library stays below the player.
#pragma once

typedef void (*ParticleLoopStepFunction)();

struct ParticleSystemModuleHost
{
    ParticleLoopStepFunction* beginUpdateAllSlot = nullptr;
    ParticleLoopStepFunction* endUpdateAllSlot = nullptr;
    // The frame clock's scaled and unscaled delta, the fixed step and the
    // largest particle step (0: no limit).
    float (*deltaTime)() = nullptr;
    float (*unscaledDeltaTime)() = nullptr;
    float (*fixedDeltaTime)() = nullptr;
    float (*maximumParticleTimestep)() = nullptr;
    // The game time of the current frame, in seconds.
    double (*currentTime)() = nullptr;
};

void SetParticleSystemModuleHost(const ParticleSystemModuleHost& host);
const ParticleSystemModuleHost& GetParticleSystemModuleHost();

// The host's readings, with the defaults of a player without a clock.
float ParticleHostDeltaTime();
float ParticleHostUnscaledDeltaTime();
float ParticleHostFixedDeltaTime();
float ParticleHostMaximumParticleTimestep();
double ParticleHostCurrentTime();

// Fills the installed host's player-loop slots with the manager's two steps.
void RegisterParticleSystemPlayerLoopSteps();
