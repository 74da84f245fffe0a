// Fuzz target for the kit's decoders: any bytes, opened every way a sound
// can be held, then played and read back.
#include "platform/audiokit/AudioKit.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
FMOD::System* Kit()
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
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const FMOD_MODE kModes[] = {FMOD_CREATESAMPLE, FMOD_CREATESTREAM, FMOD_CREATECOMPRESSEDSAMPLE};
    const FMOD_MODE mode = kModes[data[0] % 3] | (data[0] & 4 ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF);
    // The clip in memory of exactly its size, so an over-read is caught.
    std::vector<uint8_t> clip(data + 1, data + size);
    if (clip.empty())
        return 0;
    FMOD_CREATESOUNDEXINFO ex{};
    ex.cbsize = sizeof(ex);
    ex.length = static_cast<unsigned>(clip.size());
    FMOD::System* s = Kit();
    FMOD::Sound* sound = nullptr;
    if (s->createSound(reinterpret_cast<const char*>(clip.data()), mode | FMOD_OPENMEMORY, &ex, &sound) != FMOD_OK)
        return 0;
    FMOD::Channel* c = nullptr;
    if (s->playSound(FMOD_CHANNEL_FREE, sound, false, &c) == FMOD_OK)
    {
        c->setFrequency(static_cast<float>(1000 + data[0] * 300));
        s->stepOutput(3);
    }
    float buffer[2048];
    unsigned got = 0;
    for (int i = 0; i < 4 && sound->readData(buffer, sizeof(buffer), &got) == FMOD_OK && got > 0; ++i)
    {
    }
    sound->release();
    s->update();
    return 0;
}
