// The audio kit as its fuzz targets drive it: one system on the host-stepped
// silent output, and a sound played for a few blocks and read back.
#pragma once
#include "platform/audiokit/AudioKit.h"

#include <cstdint>

namespace kitfuzz
{
inline FMOD::System* Kit()
{
    static FMOD::System* system = [] {
        FMOD::System* s = nullptr;
        FMOD::System_Create(&s);
        s->setOutput(FMOD_OUTPUTTYPE_NOSOUND_STEPPED);
        s->setDSPBufferSize(256, 2);
        s->init(8, FMOD_INIT_NORMAL, nullptr);
        return s;
    }();
    return system;
}

// Plays the sound at a rate chosen by the pick byte, steps the mixer, reads
// a few blocks and releases the sound.
inline void PlayReadAndRelease(FMOD::Sound* sound, uint8_t pick)
{
    FMOD::System* s = Kit();
    FMOD::Channel* c = nullptr;
    if (s->playSound(FMOD_CHANNEL_FREE, sound, false, &c) == FMOD_OK)
    {
        c->setFrequency(static_cast<float>(1000 + pick * 300));
        s->stepOutput(3);
    }
    float buffer[2048];
    unsigned got = 0;
    for (int i = 0; i < 4 && sound->readData(buffer, sizeof(buffer), &got) == FMOD_OK && got > 0; ++i)
    {
    }
    sound->release();
    s->update();
}
}  // namespace kitfuzz
