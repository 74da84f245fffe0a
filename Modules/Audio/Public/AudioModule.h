// The audio module: the one IAudio of the process and its three player-loop
// steps.  Created and destroyed on the main thread by the module registry's
// initialisation and clean-up stages.
#pragma once
#include "Runtime/Misc/ModuleGlue/IAudio.h"

typedef void (*AudioLoopStepFunction)();

// Where the module writes its steps ("FixedUpdate/AudioFixedUpdate",
// "PostLateUpdate/UpdateAudio", "PostLateUpdate/UpdateVideoTextures"), and
// what the steps ask of the rest of the player.
struct AudioModuleHost
{
    AudioLoopStepFunction* fixedUpdateSlot = nullptr;
    AudioLoopStepFunction* updateSlot = nullptr;
    AudioLoopStepFunction* videoTexturesSlot = nullptr;
    bool (*isWorldPlaying)() = nullptr;        // null: playing
    bool (*isFrameRendered)() = nullptr;       // null: every frame is
    float (*deltaTime)() = nullptr;            // the frame's game delta
    float (*realDeltaTime)() = nullptr;        // the frame's real delta
};

void SetAudioModuleHost(const AudioModuleHost& host);
// Once each: a second create, or a destroy before create, does nothing.
void CreateAudioModule();
void DestroyAudioModule();
