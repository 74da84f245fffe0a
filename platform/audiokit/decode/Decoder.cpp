#include "platform/audiokit/decode/Decoder.h"

#include <cstring>

namespace audiokit
{
int PcmBytesPerSample(FMOD_SOUND_FORMAT format)
{
    switch (format)
    {
        case FMOD_SOUND_FORMAT_PCM8: return 1;
        case FMOD_SOUND_FORMAT_PCM16: return 2;
        case FMOD_SOUND_FORMAT_PCM24: return 3;
        case FMOD_SOUND_FORMAT_PCM32: return 4;
        case FMOD_SOUND_FORMAT_PCMFLOAT: return 4;
        default: return 0;
    }
}

void PcmToFloat(FMOD_SOUND_FORMAT format, const uint8_t* in, size_t count, float* out)
{
    switch (format)
    {
        case FMOD_SOUND_FORMAT_PCM8:
            for (size_t i = 0; i < count; ++i)
                out[i] = (static_cast<int>(in[i]) - 128) * (1.0f / 128.0f);
            break;
        case FMOD_SOUND_FORMAT_PCM16:
            for (size_t i = 0; i < count; ++i)
            {
                const int16_t s = static_cast<int16_t>(in[2 * i] | (in[2 * i + 1] << 8));
                out[i] = s * (1.0f / 32768.0f);
            }
            break;
        case FMOD_SOUND_FORMAT_PCM24:
            for (size_t i = 0; i < count; ++i)
            {
                int32_t s = in[3 * i] | (in[3 * i + 1] << 8) | (in[3 * i + 2] << 16);
                if (s & 0x800000)
                    s -= 0x1000000;
                out[i] = s * (1.0f / 8388608.0f);
            }
            break;
        case FMOD_SOUND_FORMAT_PCM32:
            for (size_t i = 0; i < count; ++i)
            {
                uint32_t u;
                std::memcpy(&u, in + 4 * i, 4);
                out[i] = static_cast<float>(static_cast<int32_t>(u) * (1.0 / 2147483648.0));
            }
            break;
        case FMOD_SOUND_FORMAT_PCMFLOAT:
            std::memcpy(out, in, count * sizeof(float));
            break;
        default:
            std::memset(out, 0, count * sizeof(float));
            break;
    }
}

namespace
{
class RawDecoder final : public Decoder
{
public:
    RawDecoder(std::unique_ptr<ByteSource> source, FMOD_SOUND_FORMAT format, int channels, int rate)
        : m_Source(std::move(source))
    {
        m_Info.type = FMOD_SOUND_TYPE_RAW;
        m_Info.format = format;
        m_Info.channels = channels;
        m_Info.rate = rate;
        m_Info.bits = PcmBytesPerSample(format) * 8;
        m_FrameBytes = PcmBytesPerSample(format) * channels;
        m_Info.lengthBytes = m_Source->Size();
        m_Info.lengthFrames = m_Source->Size() / m_FrameBytes;
    }

    unsigned Read(float* out, unsigned frames, FMOD_RESULT* result) override
    {
        const uint64_t left = m_Info.lengthFrames - m_Frame;
        if (frames > left)
            frames = static_cast<unsigned>(left);
        unsigned done = 0;
        uint8_t chunk[4096];
        const unsigned perChunk = sizeof(chunk) / m_FrameBytes;
        while (done < frames)
        {
            const unsigned n = frames - done < perChunk ? frames - done : perChunk;
            size_t got = 0;
            if (!m_Source->Read(chunk, static_cast<size_t>(n) * m_FrameBytes, &got))
            {
                *result = FMOD_ERR_FILE_BAD;
                break;
            }
            const unsigned whole = static_cast<unsigned>(got / m_FrameBytes);
            PcmToFloat(m_Info.format, chunk, static_cast<size_t>(whole) * m_Info.channels, out + static_cast<size_t>(done) * m_Info.channels);
            done += whole;
            m_Frame += whole;
            if (whole < n)
                break;
        }
        return done;
    }

    bool Seek(uint64_t frame) override
    {
        if (frame > m_Info.lengthFrames || !m_Source->Seek(frame * m_FrameBytes))
            return false;
        m_Frame = frame;
        return true;
    }

private:
    std::unique_ptr<ByteSource> m_Source;
    unsigned m_FrameBytes = 1;
    uint64_t m_Frame = 0;
};

class UserDecoder final : public Decoder
{
public:
    UserDecoder(FMOD::Sound* sound, const FMOD_CREATESOUNDEXINFO& ex) : m_Sound(sound), m_Read(ex.pcmreadcallback), m_SetPos(ex.pcmsetposcallback)
    {
        m_Info.type = FMOD_SOUND_TYPE_USER;
        m_Info.format = ex.format;
        m_Info.channels = ex.numchannels;
        m_Info.rate = ex.defaultfrequency;
        m_Info.bits = PcmBytesPerSample(ex.format) * 8;
        m_FrameBytes = PcmBytesPerSample(ex.format) * ex.numchannels;
        m_Info.lengthBytes = ex.length;
        m_Info.lengthFrames = ex.length / m_FrameBytes;
        m_Chunk = ex.decodebuffersize ? ex.decodebuffersize : 1024;
        if (m_Chunk > 16384)
            m_Chunk = 16384;
        m_Bytes.reset(new uint8_t[static_cast<size_t>(m_Chunk) * m_FrameBytes]);
    }

    unsigned Read(float* out, unsigned frames, FMOD_RESULT* result) override
    {
        const uint64_t left = m_Info.lengthFrames - m_Frame;
        if (frames > left)
            frames = static_cast<unsigned>(left);
        unsigned done = 0;
        while (done < frames)
        {
            const unsigned n = frames - done < m_Chunk ? frames - done : m_Chunk;
            std::memset(m_Bytes.get(), 0, static_cast<size_t>(n) * m_FrameBytes);
            const FMOD_RESULT r = m_Read(m_Sound, m_Bytes.get(), n * m_FrameBytes);
            if (r != FMOD_OK && r != FMOD_ERR_NOTREADY)
            {
                *result = r;
                break;
            }
            PcmToFloat(m_Info.format, m_Bytes.get(), static_cast<size_t>(n) * m_Info.channels, out + static_cast<size_t>(done) * m_Info.channels);
            done += n;
            m_Frame += n;
        }
        return done;
    }

    bool Seek(uint64_t frame) override
    {
        if (frame > m_Info.lengthFrames)
            return false;
        if (m_SetPos && m_SetPos(m_Sound, 0, static_cast<unsigned>(frame), FMOD_TIMEUNIT_PCM) != FMOD_OK)
            return false;
        m_Frame = frame;
        return true;
    }

private:
    FMOD::Sound* m_Sound;
    FMOD_SOUND_PCMREADCALLBACK m_Read;
    FMOD_SOUND_PCMSETPOSCALLBACK m_SetPos;
    unsigned m_FrameBytes = 1;
    unsigned m_Chunk = 1024;
    uint64_t m_Frame = 0;
    std::unique_ptr<uint8_t[]> m_Bytes;
};

bool ValidShape(FMOD_SOUND_FORMAT format, int channels, int rate)
{
    return PcmBytesPerSample(format) != 0 && channels >= 1 && channels <= kMaxSoundChannels && rate >= kMinSoundRate && rate <= kMaxSoundRate;
}
}

FMOD_RESULT OpenRawDecoder(std::unique_ptr<ByteSource> source, FMOD_SOUND_FORMAT format, int channels, int rate, std::unique_ptr<Decoder>& out)
{
    if (!ValidShape(format, channels, rate))
        return FMOD_ERR_FORMAT;
    out = std::make_unique<RawDecoder>(std::move(source), format, channels, rate);
    return FMOD_OK;
}

FMOD_RESULT OpenUserDecoder(FMOD::Sound* sound, const FMOD_CREATESOUNDEXINFO& exinfo, std::unique_ptr<Decoder>& out)
{
    if (!exinfo.pcmreadcallback)
        return FMOD_ERR_INVALID_PARAM;
    if (exinfo.format != FMOD_SOUND_FORMAT_PCM16 && exinfo.format != FMOD_SOUND_FORMAT_PCMFLOAT && exinfo.format != FMOD_SOUND_FORMAT_PCM8 &&
        exinfo.format != FMOD_SOUND_FORMAT_PCM24 && exinfo.format != FMOD_SOUND_FORMAT_PCM32)
        return FMOD_ERR_FORMAT;
    if (!ValidShape(exinfo.format, exinfo.numchannels, exinfo.defaultfrequency))
        return FMOD_ERR_FORMAT;
    out = std::make_unique<UserDecoder>(sound, exinfo);
    return FMOD_OK;
}

FMOD_RESULT OpenDecoder(std::unique_ptr<ByteSource> source, FMOD_MODE mode, const FMOD_CREATESOUNDEXINFO* exinfo, std::unique_ptr<Decoder>& out)
{
    const FMOD_SOUND_TYPE hint = exinfo ? exinfo->suggestedsoundtype : FMOD_SOUND_TYPE_UNKNOWN;
    if (mode & FMOD_OPENRAW)
    {
        if (!exinfo)
            return FMOD_ERR_INVALID_PARAM;
        return OpenRawDecoder(std::move(source), exinfo->format, exinfo->numchannels, exinfo->defaultfrequency, out);
    }
    switch (hint)
    {
        case FMOD_SOUND_TYPE_WAV: return OpenWavDecoder(std::move(source), out);
        case FMOD_SOUND_TYPE_OGGVORBIS: return OpenVorbisDecoder(std::move(source), out);
        case FMOD_SOUND_TYPE_RAW:
            return OpenRawDecoder(std::move(source), exinfo->format, exinfo->numchannels, exinfo->defaultfrequency, out);
        case FMOD_SOUND_TYPE_UNKNOWN: break;
        default: return FMOD_ERR_FORMAT; // containers and codecs this kit does not carry
    }
    uint8_t magic[12] = {};
    size_t got = 0;
    if (!source->Read(magic, sizeof(magic), &got))
        return FMOD_ERR_FILE_BAD;
    if (!source->Seek(0))
        return FMOD_ERR_FILE_COULDNOTSEEK;
    if (got >= 12 && std::memcmp(magic, "RIFF", 4) == 0 && std::memcmp(magic + 8, "WAVE", 4) == 0)
        return OpenWavDecoder(std::move(source), out);
    if (got >= 4 && std::memcmp(magic, "OggS", 4) == 0)
        return OpenVorbisDecoder(std::move(source), out);
    return FMOD_ERR_FORMAT;
}
}
