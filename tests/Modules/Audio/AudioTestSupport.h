// A real audio manager over the kit on a chosen output, and a log capture.
#pragma once
#include <string>
#include <vector>

#include "Modules/Audio/Public/AudioManager.h"

struct AudioLogCapture
{
    std::vector<std::string> lines;
    std::vector<int> modes;
    AudioLogCapture();
    ~AudioLogCapture();
    bool Contains(const std::string& text) const;
    size_t CountContaining(const std::string& text) const;
};

// Makes the manager in slot 3 with the given automatic output; destroyed
// (system released) with the fixture.
struct AudioManagerFixture
{
    AudioManager* manager = nullptr;
    explicit AudioManagerFixture(FMOD_OUTPUTTYPE automaticOutput = FMOD_OUTPUTTYPE_NOSOUND_STEPPED, bool awake = true);
    ~AudioManagerFixture();
    void Destroy();
};

AudioManager* MakeAudioManager();

// A mono 16-bit PCM WAV file of the given rate and length, written here.
std::string MakeWav(int rate, int frames);
