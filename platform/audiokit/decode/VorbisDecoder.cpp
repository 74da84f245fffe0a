// Ogg Vorbis through libvorbisfile, reading the byte source's window.
#include "platform/audiokit/decode/Decoder.h"

#include <cstdio>
#include <vorbis/vorbisfile.h>

namespace audiokit
{
namespace
{
// Returning zero means either the end or an error to libvorbisfile, which looks at errno to tell
// them apart. A failed source read therefore has to set it, or it would pass for a normal end of
// stream.
size_t ReadFn(void* ptr, size_t size, size_t nmemb, void* datasource)
{
    auto* source = static_cast<ByteSource*>(datasource);
    if (size == 0 || nmemb == 0)
        return 0;
    size_t got = 0;
    if (!source->Read(ptr, size * nmemb, &got))
    {
        errno = EIO;
        return 0;
    }
    // The count is in items, not bytes, so a partial last item is dropped.
    return got / size;
}

// Turns the three whence modes into one absolute offset. With a source of 1000 bytes, SEEK_END and
// -100 give 900; a negative target is refused before the unsigned cast could make it huge.
int SeekFn(void* datasource, ogg_int64_t offset, int whence)
{
    auto* source = static_cast<ByteSource*>(datasource);
    int64_t base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<int64_t>(source->Tell());
    else if (whence == SEEK_END)
        base = static_cast<int64_t>(source->Size());
    const int64_t target = base + offset;
    if (target < 0 || !source->Seek(static_cast<uint64_t>(target)))
        return -1;
    return 0;
}

long TellFn(void* datasource)
{
    return static_cast<long>(static_cast<ByteSource*>(datasource)->Tell());
}

// Open must succeed before Read or Seek. The library pulls bytes through the callbacks above, and
// Read interleaves the planar floats it hands back.
class VorbisDecoder final : public Decoder
{
public:
    explicit VorbisDecoder(std::unique_ptr<ByteSource> source) : m_Source(std::move(source)) {}
    ~VorbisDecoder() override
    {
        // Only a successful open leaves state to clear. This body runs before the members are
        // destroyed, so m_Source still exists here.
        if (m_Open)
            ov_clear(&m_File);
    }

    FMOD_RESULT Open()
    {
        // No close callback: the source belongs to m_Source, not to the library.
        ov_callbacks callbacks{ReadFn, SeekFn, nullptr, TellFn};
        if (ov_open_callbacks(m_Source.get(), &m_File, nullptr, 0, callbacks) != 0)
            return FMOD_ERR_FORMAT;
        m_Open = true;
        const vorbis_info* info = ov_info(&m_File, -1);
        if (!info || info->channels < 1 || info->channels > kMaxSoundChannels || info->rate < kMinSoundRate || info->rate > kMaxSoundRate)
            return FMOD_ERR_FORMAT;
        // One logical stream only: chained files with changing shapes are refused.
        if (ov_streams(&m_File) != 1)
            return FMOD_ERR_FORMAT;
        m_Info.type = FMOD_SOUND_TYPE_OGGVORBIS;
        m_Info.format = FMOD_SOUND_FORMAT_VORBIS;
        m_Info.channels = info->channels;
        m_Info.rate = static_cast<int>(info->rate);
        m_Info.bits = 16;
        m_Info.lengthBytes = m_Source->Size();
        const ogg_int64_t total = ov_pcm_total(&m_File, -1);
        if (total < 0)
            return FMOD_ERR_FORMAT;
        m_Info.lengthFrames = static_cast<uint64_t>(total);
        return FMOD_OK;
    }

    unsigned Read(float* out, unsigned frames, FMOD_RESULT* result) override
    {
        unsigned done = 0;
        const int ch = m_Info.channels;
        while (done < frames)
        {
            float** pcm = nullptr;
            int section = 0;
            // May give fewer frames than asked, so the loop goes on until the request is met or
            // the stream ends. The pcm arrays belong to the library and are copied out before the
            // next call.
            const long n = ov_read_float(&m_File, &pcm, static_cast<int>(frames - done), &section);
            if (n == OV_HOLE)
                continue; // a gap in the data: the decoder resynchronises
            if (n < 0)
            {
                *result = FMOD_ERR_FILE_BAD;
                break;
            }
            if (n == 0)
                break;
            for (long i = 0; i < n; ++i)
                for (int c = 0; c < ch; ++c)
                    out[(static_cast<size_t>(done) + i) * ch + c] = pcm[c][i];
            done += static_cast<unsigned>(n);
        }
        return done;
    }

    bool Seek(uint64_t frame) override
    {
        return ov_pcm_seek(&m_File, static_cast<ogg_int64_t>(frame)) == 0;
    }

private:
    std::unique_ptr<ByteSource> m_Source;
    OggVorbis_File m_File{};
    bool m_Open = false;
};
}

// Consumes the source even on failure, but sets out only on success.
FMOD_RESULT OpenVorbisDecoder(std::unique_ptr<ByteSource> source, std::unique_ptr<Decoder>& out)
{
    auto decoder = std::make_unique<VorbisDecoder>(std::move(source));
    const FMOD_RESULT r = decoder->Open();
    if (r != FMOD_OK)
        return r;
    out = std::move(decoder);
    return FMOD_OK;
}
}
