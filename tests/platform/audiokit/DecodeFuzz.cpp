// Fuzz target for the kit's decoders: any bytes, opened every way a sound
// can be held, then played and read back.
#include "tests/platform/audiokit/KitFuzzSupport.h"

#include <cstdint>
#include <cstring>
#include <vector>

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
    FMOD::System* s = kitfuzz::Kit();
    FMOD::Sound* sound = nullptr;
    if (s->createSound(reinterpret_cast<const char*>(clip.data()), mode | FMOD_OPENMEMORY, &ex, &sound) != FMOD_OK)
        return 0;
    kitfuzz::PlayReadAndRelease(sound, data[0]);
    return 0;
}
