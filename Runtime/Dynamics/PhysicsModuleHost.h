// What the physics module asks of the player that runs it: the three
// player-loop slots it fills and the clock it reads.  The player installs
// the host at start-up, so this library stays below the player.
#pragma once

typedef void (*PhysicsLoopStepFunction)();

struct PhysicsModuleHost
{
    PhysicsLoopStepFunction* resetInterpolatedSlot = nullptr;
    PhysicsLoopStepFunction* fixedUpdateSlot = nullptr;
    PhysicsLoopStepFunction* updateSlot = nullptr;
    // The fixed clock's frame time and step, the frame clock's time and delta.
    double (*fixedFrameTime)() = nullptr;
    float (*fixedDeltaTime)() = nullptr;
    double (*frameTime)() = nullptr;
    float (*deltaTime)() = nullptr;
    // Whether the fixed clock has a step to run this frame.
    bool (*fixedStepDue)() = nullptr;
};

void SetPhysicsModuleHost(const PhysicsModuleHost& host);
const PhysicsModuleHost& GetPhysicsModuleHost();

// The host's readings, with the defaults of a player without a clock.
double PhysicsHostFixedFrameTime();
float PhysicsHostFixedDeltaTime();
double PhysicsHostFrameTime();
float PhysicsHostDeltaTime();
bool PhysicsHostFixedStepDue();

// Fills the installed host's player-loop slots with the physics systems.
void RegisterPhysicsPlayerLoopSteps();
