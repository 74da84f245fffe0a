// The platform device through SDL2: the device's callback thread mixes.
#include "platform/audiokit/output/Output.h"

#include <SDL.h>
#include <cstring>
#include <vector>

namespace audiokit
{
namespace
{
class SdlOutput final : public Output
{
public:
    ~SdlOutput() override { Stop(); }

    FMOD_RESULT Start(const OutputSettings& settings, MixSource* mixer) override
    {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return FMOD_ERR_OUTPUT_INIT;
        m_SubsystemUp = true;
        m_Settings = settings;
        m_Mixer = mixer;
        m_Block.assign(static_cast<size_t>(settings.blockLength) * settings.channels, 0.0f);
        // Block and position are set before the device opens, because the callback reads both. A
        // position at the end makes the first callback mix.
        m_Used = m_Block.size(); // nothing left over yet
        SDL_AudioSpec want{};
        want.freq = settings.rate;
        want.format = AUDIO_F32SYS;
        want.channels = static_cast<Uint8>(settings.channels);
        want.samples = static_cast<Uint16>(settings.blockLength);
        want.callback = &SdlOutput::Callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        // Driver 0 leaves the name null, which is SDL's default device; driver 1 is SDL's device
        // 0.
        const char* device = nullptr;
        if (settings.driver > 0)
            device = SDL_GetAudioDeviceName(settings.driver - 1, 0);
        // With no changes allowed, SDL converts to the wanted format itself, so the callback can
        // count on floats at this rate and channel count.
        m_Device = SDL_OpenAudioDevice(device, 0, &want, &have, 0);
        if (m_Device == 0)
        {
            Stop();
            return FMOD_ERR_OUTPUT_INIT;
        }
        SDL_PauseAudioDevice(m_Device, 0);
        return FMOD_OK;
    }

    // Closes the device first, which ends the callbacks, and then gives back the subsystem. Each
    // step clears its own mark, so a repeated call, or one after a failed Start, undoes only what
    // was done.
    void Stop() override
    {
        if (m_Device)
        {
            SDL_CloseAudioDevice(m_Device);
            m_Device = 0;
        }
        if (m_SubsystemUp)
        {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            m_SubsystemUp = false;
        }
    }

private:
    // Fits fixed mixer blocks to whatever length the device asks for. With blocks of 2048 floats
    // and requests of 1024, the first call mixes and copies half, and the second copies the other
    // half without mixing.
    static void Callback(void* userdata, Uint8* stream, int len)
    {
        auto* self = static_cast<SdlOutput*>(userdata);
        float* out = reinterpret_cast<float*>(stream);
        size_t want = static_cast<size_t>(len) / sizeof(float);
        while (want > 0)
        {
            if (self->m_Used == self->m_Block.size())
            {
                self->m_Mixer->MixBlock(self->m_Block.data());
                self->m_Used = 0;
            }
            const size_t n = std::min(want, self->m_Block.size() - self->m_Used);
            std::memcpy(out, self->m_Block.data() + self->m_Used, n * sizeof(float));
            self->m_Used += n;
            out += n;
            want -= n;
        }
    }

    OutputSettings m_Settings;
    MixSource* m_Mixer = nullptr;
    SDL_AudioDeviceID m_Device = 0;
    bool m_SubsystemUp = false;
    std::vector<float> m_Block;
    size_t m_Used = 0;
};
}

// Counts the audio drivers built into SDL, not the devices, so opening one can still fail.
bool SdlOutputCanRun() { return SDL_GetNumAudioDrivers() > 0; }
std::unique_ptr<Output> CreateSdlOutput() { return std::make_unique<SdlOutput>(); }
}
