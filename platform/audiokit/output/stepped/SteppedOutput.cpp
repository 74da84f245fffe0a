// No sound, mixed only when the host steps it: block by block, on its thread.
#include "platform/audiokit/output/Output.h"

#include <vector>

namespace audiokit
{
namespace
{
class SteppedOutput final : public Output
{
public:
    FMOD_RESULT Start(const OutputSettings& settings, MixSource* mixer) override
    {
        m_Mixer = mixer;
        // One scratch block, overwritten by each mix and never read here.
        m_Block.assign(static_cast<size_t>(settings.blockLength) * settings.channels, 0.0f);
        return FMOD_OK;
    }
    // Dropping the mixer makes later steps return FMOD_ERR_UNINITIALIZED.
    void Stop() override { m_Mixer = nullptr; }
    bool HostStepped() const override { return true; }
    // Returns after the last block is mixed; zero blocks is a successful no-op.
    FMOD_RESULT Step(unsigned blocks) override
    {
        if (!m_Mixer)
            return FMOD_ERR_UNINITIALIZED;
        for (unsigned i = 0; i < blocks; ++i)
            m_Mixer->MixBlock(m_Block.data());
        return FMOD_OK;
    }

private:
    MixSource* m_Mixer = nullptr;
    std::vector<float> m_Block;
};
}

std::unique_ptr<Output> CreateSteppedOutput() { return std::make_unique<SteppedOutput>(); }
}
