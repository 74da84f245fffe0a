// Decoders turn encoded bytes into interleaved float frames.
#pragma once
#include "platform/audiokit/AudioKit.h"
#include "platform/audiokit/decode/ByteSource.h"
#include <cstdint>
#include <memory>

namespace audiokit
{
constexpr int kMaxSoundChannels = 8;
constexpr int kMinSoundRate = 1000;
constexpr int kMaxSoundRate = 384000;
constexpr uint64_t kUnknownLength = ~0ull;

struct SoundFormatInfo
{
    FMOD_SOUND_TYPE type = FMOD_SOUND_TYPE_UNKNOWN;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE;
    int channels = 0;
    int rate = 0;
    int bits = 0;
    uint64_t lengthFrames = kUnknownLength;
    uint64_t lengthBytes = 0; // encoded size
};

class Decoder
{
public:
    virtual ~Decoder() = default;
    const SoundFormatInfo& Info() const { return m_Info; }
    // Decodes up to frames frames; returns how many (0 at the end). A decode
    // failure sets *result and returns what was decoded before it.
    virtual unsigned Read(float* out, unsigned frames, FMOD_RESULT* result) = 0;
    virtual bool Seek(uint64_t frame) = 0;

protected:
    SoundFormatInfo m_Info;
};

// Which decoder the bytes ask for: by the suggested type, else by magic bytes.
FMOD_RESULT OpenWavDecoder(std::unique_ptr<ByteSource> source, std::unique_ptr<Decoder>& out);
FMOD_RESULT OpenVorbisDecoder(std::unique_ptr<ByteSource> source, std::unique_ptr<Decoder>& out);
FMOD_RESULT OpenRawDecoder(std::unique_ptr<ByteSource> source, FMOD_SOUND_FORMAT format, int channels, int rate, std::unique_ptr<Decoder>& out);
// Samples made by a user read callback (PCM16 or float) for a sound.
FMOD_RESULT OpenUserDecoder(FMOD::Sound* sound, const FMOD_CREATESOUNDEXINFO& exinfo, std::unique_ptr<Decoder>& out);

FMOD_RESULT OpenDecoder(std::unique_ptr<ByteSource> source, FMOD_MODE mode, const FMOD_CREATESOUNDEXINFO* exinfo, std::unique_ptr<Decoder>& out);

// Bytes per frame of a plain PCM format; 0 for others.
int PcmBytesPerSample(FMOD_SOUND_FORMAT format);
// Converts count samples of a plain PCM format to floats.
void PcmToFloat(FMOD_SOUND_FORMAT format, const uint8_t* in, size_t count, float* out);
}
