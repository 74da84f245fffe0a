// Writes the mix as a 32-bit float WAV file; stepped by the host, so a
// render is the same however fast the machine is.
#include "platform/audiokit/output/Output.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace audiokit
{
namespace
{
// Writes the low byte first whatever the machine's byte order, as WAV requires.
void Put32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}
void Put16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

class WavOutput final : public Output
{
public:
    ~WavOutput() override { Stop(); }

    // Opening truncates an existing file. The header written here counts no data yet; it holds the
    // space until Stop writes the real sizes.
    FMOD_RESULT Start(const OutputSettings& settings, MixSource* mixer) override
    {
        if (settings.fileName.empty())
            return FMOD_ERR_OUTPUT_INIT;
        m_File = std::fopen(settings.fileName.c_str(), "wb");
        if (!m_File)
            return FMOD_ERR_OUTPUT_INIT;
        m_Settings = settings;
        m_Mixer = mixer;
        m_DataBytes = 0;
        m_Block.assign(static_cast<size_t>(settings.blockLength) * settings.channels, 0.0f);
        if (!WriteHeader())
        {
            Stop();
            return FMOD_ERR_OUTPUT_FILE;
        }
        return FMOD_OK;
    }

    // Writes the header again over the first one, now with the final byte count, so the sizes are
    // right only after this. The null file makes a second call, such as the destructor's, do
    // nothing.
    void Stop() override
    {
        if (!m_File)
            return;
        if (std::fseek(m_File, 0, SEEK_SET) == 0)
            WriteHeader();
        std::fclose(m_File);
        m_File = nullptr;
        m_Mixer = nullptr;
    }

    bool HostStepped() const override { return true; }

    FMOD_RESULT Step(unsigned blocks) override
    {
        if (!m_File || !m_Mixer)
            return FMOD_ERR_UNINITIALIZED;
        const size_t blockBytes = m_Block.size() * sizeof(float);
        for (unsigned i = 0; i < blocks; ++i)
        {
            // Checked before mixing, so a block that would not fit is neither mixed nor written.
            // The limit leaves room for the header, which keeps the 32-bit sizes from wrapping.
            if (m_DataBytes + blockBytes > 0xFFFFFFF0ull - kHeaderBytes)
                return FMOD_ERR_OUTPUT_FILE; // a WAV file cannot say more
            m_Mixer->MixBlock(m_Block.data());
            if (std::fwrite(m_Block.data(), 1, blockBytes, m_File) != blockBytes)
                return FMOD_ERR_OUTPUT_FILE;
            // Counted only after a complete write, so the header never claims a block that was cut
            // short.
            m_DataBytes += blockBytes;
        }
        return FMOD_OK;
    }

private:
    // Writes at the current file position, so the caller must be at the start. One stereo block of
    // 1024 frames is 8192 data bytes: frameBytes is 8, the fact chunk says 1024 frames and the
    // RIFF size is 58 - 8 + 8192 = 8242.
    bool WriteHeader()
    {
        // Float samples: an 18-byte format chunk and a fact chunk with the frame count.
        const uint32_t frameBytes = static_cast<uint32_t>(m_Settings.channels * 4);
        uint8_t h[kHeaderBytes];
        std::memcpy(h, "RIFF", 4);
        Put32(h + 4, static_cast<uint32_t>(kHeaderBytes - 8 + m_DataBytes));
        std::memcpy(h + 8, "WAVEfmt ", 8);
        Put32(h + 16, 18);
        // Format tag 3 marks IEEE float samples.
        Put16(h + 20, 3);
        Put16(h + 22, static_cast<uint16_t>(m_Settings.channels));
        Put32(h + 24, static_cast<uint32_t>(m_Settings.rate));
        Put32(h + 28, static_cast<uint32_t>(m_Settings.rate) * frameBytes);
        Put16(h + 32, static_cast<uint16_t>(frameBytes));
        Put16(h + 34, 32);
        Put16(h + 36, 0);
        std::memcpy(h + 38, "fact", 4);
        Put32(h + 42, 4);
        Put32(h + 46, static_cast<uint32_t>(m_DataBytes / frameBytes));
        std::memcpy(h + 50, "data", 4);
        Put32(h + 54, static_cast<uint32_t>(m_DataBytes));
        return std::fwrite(h, 1, sizeof(h), m_File) == sizeof(h);
    }

    // Must equal the end of the last field in WriteHeader, 54 + 4.
    static constexpr size_t kHeaderBytes = 58;
    OutputSettings m_Settings;
    MixSource* m_Mixer = nullptr;
    std::FILE* m_File = nullptr;
    uint64_t m_DataBytes = 0;
    std::vector<float> m_Block;
};
}

std::unique_ptr<Output> CreateWavOutput() { return std::make_unique<WavOutput>(); }
}
