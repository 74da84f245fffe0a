// RIFF WAVE: integer PCM (8/16/24/32), float (32/64), IMA and MS ADPCM.
// Every size in the header is checked against the bytes that remain.
#include "platform/audiokit/decode/Decoder.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace audiokit
{
namespace
{
// Format tags from the start of the "fmt " chunk. The two ADPCM values are also kept in m_Adpcm to
// choose the block decoder.
enum : uint16_t
{
    kTagPcm = 1,
    kTagMsAdpcm = 2,
    kTagFloat = 3,
    kTagImaAdpcm = 0x11,
    kTagExtensible = 0xFFFE,
};

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// The top byte is widened to unsigned before the shift, because a value of 0x80 or more would
// otherwise run into the sign bit of int. Bytes 10 27 00 00 (hex) give 10000.
uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
int16_t S16(const uint8_t* p) { return static_cast<int16_t>(U16(p)); }

// Step index change for each nibble. Bit 3 is only the sign, so the second half repeats the first;
// magnitudes 0 to 3 shrink the step and 4 to 7 grow it.
const int kImaIndexTable[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};
// Has 89 entries, so an index must stay within 0 to 88.
const int kImaStepTable[89] = {
    7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 21, 23, 25, 28, 31, 34, 37, 41, 45, 50, 55, 60, 66, 73, 80, 88, 97, 107, 118, 130, 143,
    157, 173, 190, 209, 230, 253, 279, 307, 337, 371, 408, 449, 494, 544, 598, 658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552,
    1707, 1878, 2066, 2272, 2499, 2749, 3024, 3327, 3660, 4026, 4428, 4871, 5358, 5894, 6484, 7132, 7845, 8630, 9493, 10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Step multipliers in 1/256 units, indexed by the raw nibble: 230 shrinks the step to about 0.9 of
// its size, 768 triples it. Entry 8 stands for the signed value -8.
const int kMsAdaptTable[16] = {230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230};
// Weights for the previous sample and the one before it, in 1/256 units. The pair {512, -256}
// predicts 2 * s1 - s2, a straight line through the last two samples.
const int kMsDefaultCoefs[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};

int Clamp16(int v) { return v < -32768 ? -32768 : (v > 32767 ? 32767 : v); }

// Parse walks the chunks once, fills m_Info and leaves the source at the first data byte, so Read
// can follow without a Seek. PCM and float go straight from the source to the output, while ADPCM
// is decoded a whole block at a time into m_Decoded and handed out from there. The source position
// is part of the state: DecodeBlock works out from it how much data is left.
class WavDecoder final : public Decoder
{
public:
    explicit WavDecoder(std::unique_ptr<ByteSource> source) : m_Source(std::move(source)) {}

    FMOD_RESULT Parse()
    {
        uint8_t header[12];
        size_t got = 0;
        if (!m_Source->Read(header, 12, &got) || got < 12 || std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0)
            return FMOD_ERR_FORMAT;
        bool haveFormat = false;
        uint32_t factFrames = 0;
        bool haveFact = false;
        for (;;)
        {
            uint8_t chunk[8];
            if (!m_Source->Read(chunk, 8, &got))
                return FMOD_ERR_FILE_BAD;
            // Running out of chunks after a valid format is a damaged file; without one it is not
            // accepted as this format at all.
            if (got < 8)
                return haveFormat ? FMOD_ERR_FILE_BAD : FMOD_ERR_FORMAT; // no data chunk
            const uint32_t size = U32(chunk + 4);
            const uint64_t remaining = m_Source->Remaining();
            if (std::memcmp(chunk, "fmt ", 4) == 0)
            {
                // A second format chunk would describe data already set up
                // for the first (an ADPCM block size under a PCM layout).
                if (haveFormat || size < 16 || size > 4096 || size > remaining)
                    return FMOD_ERR_FORMAT;
                // The size limits above keep this allocation small and guarantee the 16 bytes that
                // ParseFormat reads without checking.
                std::vector<uint8_t> fmt(size);
                if (!m_Source->Read(fmt.data(), size, &got) || got < size)
                    return FMOD_ERR_FILE_BAD;
                const FMOD_RESULT r = ParseFormat(fmt);
                if (r != FMOD_OK)
                    return r;
                haveFormat = true;
            }
            else if (std::memcmp(chunk, "fact", 4) == 0 && size >= 4 && size <= remaining)
            {
                uint8_t fact[4];
                if (!m_Source->Read(fact, 4, &got) || got < 4)
                    return FMOD_ERR_FILE_BAD;
                factFrames = U32(fact);
                haveFact = true;
                // Four bytes of the chunk are already consumed, so only size - 4 remain to skip.
                if (!m_Source->Seek(m_Source->Tell() + size - 4))
                    return FMOD_ERR_FILE_BAD;
            }
            else if (std::memcmp(chunk, "data", 4) == 0)
            {
                // The data can't be measured in frames until the block size is known, so the
                // format has to come first.
                if (!haveFormat)
                    return FMOD_ERR_FORMAT;
                if (size > remaining)
                    return FMOD_ERR_FILE_BAD; // truncated: the header promises more than the file holds
                m_DataStart = m_Source->Tell();
                m_DataSize = size;
                // Ends the walk with the source on the first sample byte. Chunks after the data
                // are not looked at, so a "fact" chunk counts only when it comes earlier.
                break;
            }
            else
            {
                if (size > remaining)
                    return FMOD_ERR_FILE_BAD;
                if (!m_Source->Seek(m_Source->Tell() + size))
                    return FMOD_ERR_FILE_BAD;
            }
            // Chunks are padded to even sizes.
            if ((size & 1) && m_Source->Remaining() > 0)
                m_Source->Seek(m_Source->Tell() + 1);
        }

        m_Info.type = FMOD_SOUND_TYPE_WAV;
        m_Info.lengthBytes = m_DataSize;
        if (m_Adpcm)
        {
            // Whole blocks plus what a short last block yields. Mono IMA with 256-byte blocks
            // holds 505 frames each, so 612 data bytes give 2 * 505 + 193 = 1203 frames.
            const uint64_t blocks = m_DataSize / m_BlockAlign;
            const uint64_t tail = m_DataSize % m_BlockAlign;
            uint64_t frames = blocks * m_SamplesPerBlock + FramesInPartialBlock(static_cast<unsigned>(tail));
            // The "fact" count can only shorten the sound, as when the encoder padded its last
            // block: 1200 against 1203 gives 1200. A larger count is ignored because the data
            // could not supply it.
            if (haveFact && factFrames <= frames)
                frames = factFrames;
            m_Info.lengthFrames = frames;
            // Sized once here for a full block; DecodeBlock reuses both buffers and never needs
            // more.
            m_Block.resize(m_BlockAlign);
            m_Decoded.resize(static_cast<size_t>(m_SamplesPerBlock) * m_Info.channels);
        }
        else
            m_Info.lengthFrames = m_DataSize / m_BlockAlign;
        return FMOD_OK;
    }

    unsigned Read(float* out, unsigned frames, FMOD_RESULT* result) override
    {
        // Clamping to the frames left keeps PCM reads out of any chunks that follow the data.
        const uint64_t left = m_Info.lengthFrames - m_Frame;
        if (frames > left)
            frames = static_cast<unsigned>(left);
        return m_Adpcm ? ReadAdpcm(out, frames, result) : ReadPcm(out, frames, result);
    }

    bool Seek(uint64_t frame) override
    {
        // Seeking to exactly the end is allowed.
        if (frame > m_Info.lengthFrames)
            return false;
        if (m_Adpcm)
        {
            // ADPCM can only start at a block header, which carries the predictor state, so the
            // seek goes to the block's start and the rest is skipped after decoding. With 505
            // frames per block, frame 1200 gives block 2, m_Frame 1010 and 190 frames to skip.
            const uint64_t block = frame / m_SamplesPerBlock;
            if (!m_Source->Seek(m_DataStart + block * m_BlockAlign))
                return false;
            // Emptying the decoded block makes the next read decode from the new position instead
            // of serving old samples.
            m_DecodedFrames = 0;
            m_DecodedPos = 0;
            m_Frame = block * m_SamplesPerBlock;
            m_SkipFrames = static_cast<unsigned>(frame - m_Frame);
            return true;
        }
        if (!m_Source->Seek(m_DataStart + frame * m_BlockAlign))
            return false;
        m_Frame = frame;
        return true;
    }

private:
    // Checks the format chunk and sets the layout fields that the rest of the class divides by and
    // sizes buffers with. The caller guarantees at least 16 bytes; every field beyond those is
    // guarded by a size check here.
    FMOD_RESULT ParseFormat(const std::vector<uint8_t>& f)
    {
        uint16_t tag = U16(&f[0]);
        const unsigned channels = U16(&f[2]);
        const uint32_t rate = U32(&f[4]);
        m_BlockAlign = U16(&f[12]);
        const unsigned bits = U16(&f[14]);
        if (channels < 1 || channels > static_cast<unsigned>(kMaxSoundChannels) || rate < static_cast<uint32_t>(kMinSoundRate) || rate > static_cast<uint32_t>(kMaxSoundRate) || m_BlockAlign == 0)
            return FMOD_ERR_FORMAT;
        if (tag == kTagExtensible)
        {
            // The sub-format identifier occupies bytes 24 to 39, so a shorter chunk can't hold it.
            if (f.size() < 40)
                return FMOD_ERR_FORMAT;
            tag = U16(&f[24]); // first two bytes of the sub-format identifier
        }
        m_Info.channels = static_cast<int>(channels);
        m_Info.rate = static_cast<int>(rate);
        m_Info.bits = static_cast<int>(bits);
        if (tag == kTagPcm)
        {
            switch (bits)
            {
                case 8: m_Info.format = FMOD_SOUND_FORMAT_PCM8; break;
                case 16: m_Info.format = FMOD_SOUND_FORMAT_PCM16; break;
                case 24: m_Info.format = FMOD_SOUND_FORMAT_PCM24; break;
                case 32: m_Info.format = FMOD_SOUND_FORMAT_PCM32; break;
                default: return FMOD_ERR_FORMAT;
            }
            // Only tightly packed frames are accepted: stereo 24-bit must have a block size of 6.
            // With at most 8 channels of 32 bits this also bounds a frame to 32 bytes.
            if (m_BlockAlign != channels * bits / 8)
                return FMOD_ERR_FORMAT;
            return FMOD_OK;
        }
        if (tag == kTagFloat)
        {
            if (bits != 32 && bits != 64)
                return FMOD_ERR_FORMAT;
            if (m_BlockAlign != channels * bits / 8)
                return FMOD_ERR_FORMAT;
            m_Info.format = FMOD_SOUND_FORMAT_PCMFLOAT;
            // 64-bit samples are reported as PCMFLOAT too, so this flag is what tells ReadPcm to
            // narrow them itself.
            m_Double = bits == 64;
            return FMOD_OK;
        }
        if (tag == kTagImaAdpcm)
        {
            // Each channel needs its 4-byte header and at least one 4-byte group of nibbles, and
            // the groups must divide evenly among the channels.
            if (bits != 4 || m_BlockAlign < 4 * channels + 4 * channels || (m_BlockAlign - 4 * channels) % (4 * channels) != 0)
                return FMOD_ERR_FORMAT;
            // Two samples per byte after the headers, plus the one stored in each header. Stereo
            // with 2048-byte blocks gives 2040 * 8 / 8 + 1 = 2041.
            const unsigned maxPerBlock = (m_BlockAlign - 4 * channels) * 8 / (4 * channels) + 1;
            m_SamplesPerBlock = maxPerBlock;
            if (f.size() >= 20 && U16(&f[16]) >= 2)
            {
                const unsigned declared = U16(&f[18]);
                // A declared count may be smaller than the block can hold but not larger, or
                // decoding would run past the block. Zero would become a divisor in Seek.
                if (declared == 0 || declared > maxPerBlock)
                    return FMOD_ERR_FORMAT;
                m_SamplesPerBlock = declared;
            }
            m_Info.format = FMOD_SOUND_FORMAT_IMAADPCM;
            m_Adpcm = kTagImaAdpcm;
            return FMOD_OK;
        }
        if (tag == kTagMsAdpcm)
        {
            // The header takes 7 bytes per channel: one predictor index and three 16-bit values.
            if (bits != 4 || m_BlockAlign < 7 * channels + 1)
                return FMOD_ERR_FORMAT;
            // Each header holds two samples, hence the 2. Mono with 256-byte blocks gives 249 * 8
            // / 4 + 2 = 500.
            const unsigned maxPerBlock = (m_BlockAlign - 7 * channels) * 8 / (4 * channels) + 2;
            m_SamplesPerBlock = maxPerBlock;
            // The standard pairs are the fallback when the chunk has no extension with its own
            // table.
            for (int i = 0; i < 7; ++i)
            {
                m_Coefs[i][0] = kMsDefaultCoefs[i][0];
                m_Coefs[i][1] = kMsDefaultCoefs[i][1];
            }
            m_NumCoefs = 7;
            if (f.size() >= 22 && U16(&f[16]) >= 4)
            {
                const unsigned declared = U16(&f[18]);
                const unsigned numCoefs = U16(&f[20]);
                // The limit of 256 matches the size of m_Coefs, and the last test makes sure the
                // whole table lies inside the chunk: 7 pairs need 50 bytes.
                if (declared == 0 || declared > maxPerBlock || numCoefs < 1 || numCoefs > 256 || f.size() < 22 + 4 * numCoefs)
                    return FMOD_ERR_FORMAT;
                m_SamplesPerBlock = declared;
                m_NumCoefs = numCoefs;
                for (unsigned i = 0; i < numCoefs; ++i)
                {
                    m_Coefs[i][0] = S16(&f[22 + 4 * i]);
                    m_Coefs[i][1] = S16(&f[24 + 4 * i]);
                }
            }
            m_Info.format = FMOD_SOUND_FORMAT_MSADPCM;
            m_Adpcm = kTagMsAdpcm;
            return FMOD_OK;
        }
        return FMOD_ERR_FORMAT;
    }

    // Frames held by a block cut short at the end of the data, never more than a full block's. IMA
    // counts only complete 4-byte groups for all channels: 24 stereo bytes give (24 - 8) / 8 * 8 +
    // 1 = 17. A block too short for its headers gives 0.
    unsigned FramesInPartialBlock(unsigned bytes) const
    {
        const unsigned ch = static_cast<unsigned>(m_Info.channels);
        if (m_Adpcm == kTagImaAdpcm)
            return bytes < 4 * ch ? 0 : std::min(m_SamplesPerBlock, (bytes - 4 * ch) / (4 * ch) * 8 + 1);
        return bytes < 7 * ch ? 0 : std::min(m_SamplesPerBlock, (bytes - 7 * ch) * 2 / ch + 2);
    }

    unsigned ReadPcm(float* out, unsigned frames, FMOD_RESULT* result)
    {
        uint8_t chunk[8192];
        // Whole frames per pass, 2048 for 16-bit stereo. The largest accepted frame is 64 bytes,
        // so this is at least 128 and the loop moves forward.
        const unsigned perChunk = sizeof(chunk) / m_BlockAlign;
        unsigned done = 0;
        const int ch = m_Info.channels;
        while (done < frames)
        {
            const unsigned n = std::min(frames - done, perChunk);
            size_t got = 0;
            if (!m_Source->Read(chunk, static_cast<size_t>(n) * m_BlockAlign, &got))
            {
                *result = FMOD_ERR_FILE_BAD;
                break;
            }
            // Bytes of an incomplete frame are not converted.
            const unsigned whole = static_cast<unsigned>(got / m_BlockAlign);
            float* dst = out + static_cast<size_t>(done) * ch;
            if (m_Double)
            {
                // The doubles sit in a plain byte buffer, so memcpy is used instead of a pointer
                // cast.
                for (unsigned i = 0; i < whole * ch; ++i)
                {
                    double d;
                    std::memcpy(&d, chunk + 8 * i, 8);
                    dst[i] = static_cast<float>(d);
                }
            }
            else
                PcmToFloat(m_Info.format, chunk, static_cast<size_t>(whole) * ch, dst);
            done += whole;
            m_Frame += whole;
            if (whole < n)
            {
                *result = FMOD_ERR_FILE_BAD; // the file shrank under us
                break;
            }
        }
        return done;
    }

    // Serves frames from the decoded block and calls DecodeBlock when it runs out. A request may
    // start and end in the middle of a block; m_DecodedPos carries the place over to the next
    // call.
    unsigned ReadAdpcm(float* out, unsigned frames, FMOD_RESULT* result)
    {
        const int ch = m_Info.channels;
        unsigned done = 0;
        while (done < frames)
        {
            if (m_DecodedPos >= m_DecodedFrames)
            {
                // DecodeBlock returns false both at the end and on failure; only a failure sets
                // *result.
                if (!DecodeBlock(result))
                    break;
                if (m_SkipFrames)
                {
                    // A short last block may hold fewer frames than the seek wanted to skip.
                    m_DecodedPos = std::min(m_SkipFrames, m_DecodedFrames);
                    m_Frame += m_DecodedPos;
                    m_SkipFrames = 0;
                    // The skip may have used up the whole block, so the test for an empty block
                    // has to run again before copying.
                    continue;
                }
            }
            const unsigned n = std::min(frames - done, m_DecodedFrames - m_DecodedPos);
            // Scales to -1.0 up to just under 1.0: -32768 becomes -1.0 and 16384 becomes 0.5.
            for (unsigned i = 0; i < n * ch; ++i)
                out[static_cast<size_t>(done) * ch + i] = m_Decoded[static_cast<size_t>(m_DecodedPos) * ch + i] * (1.0f / 32768.0f);
            m_DecodedPos += n;
            done += n;
            m_Frame += n;
        }
        return done;
    }

    // Reads and decodes the block at the current source position, which must be a block boundary;
    // Parse, Seek and earlier full blocks leave it there. False without an error in *result means
    // there is nothing more to decode.
    bool DecodeBlock(FMOD_RESULT* result)
    {
        const uint64_t offsetInData = m_Source->Tell() - m_DataStart;
        if (offsetInData >= m_DataSize)
            return false;
        // The last block may be shorter than the rest, and reading a full one would take in bytes
        // after the data chunk.
        const unsigned bytes = static_cast<unsigned>(std::min<uint64_t>(m_BlockAlign, m_DataSize - offsetInData));
        size_t got = 0;
        if (!m_Source->Read(m_Block.data(), bytes, &got) || got < bytes)
        {
            *result = FMOD_ERR_FILE_BAD;
            return false;
        }
        const unsigned frames = bytes == m_BlockAlign ? m_SamplesPerBlock : FramesInPartialBlock(bytes);
        if (frames == 0)
            return false;
        if (m_Adpcm == kTagImaAdpcm)
            DecodeIma(bytes, frames);
        else if (!DecodeMs(frames))
        {
            *result = FMOD_ERR_FORMAT;
            return false;
        }
        m_DecodedFrames = frames;
        m_DecodedPos = 0;
        return true;
    }

    // Decodes one channel at a time, each with its own predictor and step index from its 4-byte
    // header, writing to every ch-th slot so the result comes out interleaved.
    void DecodeIma(unsigned bytes, unsigned frames)
    {
        const int ch = m_Info.channels;
        const uint8_t* b = m_Block.data();
        for (int c = 0; c < ch; ++c)
        {
            int predictor = S16(b + 4 * c);
            // The header byte can be up to 255, far past the end of the step table.
            int index = std::clamp<int>(b[4 * c + 2], 0, 88);
            // The header's predictor is itself the first output sample, so nibbles start at frame
            // 1.
            m_Decoded[c] = static_cast<int16_t>(predictor);
            unsigned frame = 1;
            // After the headers: per channel, runs of 4 bytes (8 samples) interleaved by channel.
            for (unsigned group = 0; frame < frames; ++group)
            {
                // In stereo, group 1 of channel 1 starts at 8 + (1 * 2 + 1) * 4 = 20.
                const unsigned at = 4 * ch + (group * ch + c) * 4;
                if (at + 4 > bytes)
                    break;
                for (unsigned k = 0; k < 8 && frame < frames; ++k)
                {
                    // The low nibble of each byte comes first, the reverse of DecodeMs.
                    const int nibble = (b[at + k / 2] >> ((k & 1) * 4)) & 0xF;
                    const int step = kImaStepTable[index];
                    // Builds the difference from the nibble's magnitude bits without multiplying.
                    // With step 7, nibble 7 gives 0 + 1 + 3 + 7 = 11, and the index then rises by
                    // 8, making the next step 16.
                    int diff = step >> 3;
                    if (nibble & 1) diff += step >> 2;
                    if (nibble & 2) diff += step >> 1;
                    if (nibble & 4) diff += step;
                    predictor = Clamp16(nibble & 8 ? predictor - diff : predictor + diff);
                    index = std::clamp(index + kImaIndexTable[nibble], 0, 88);
                    m_Decoded[static_cast<size_t>(frame) * ch + c] = static_cast<int16_t>(predictor);
                    ++frame;
                }
            }
            // Holds the last value if the groups run out, so samples from the previous block don't
            // remain in m_Decoded.
            for (; frame < frames; ++frame)
                m_Decoded[static_cast<size_t>(frame) * ch + c] = static_cast<int16_t>(predictor);
        }
    }

    // Unlike IMA, all channels advance together because their nibbles alternate. Fails if a header
    // names a coefficient pair that the format doesn't have.
    bool DecodeMs(unsigned frames)
    {
        const int ch = m_Info.channels;
        const uint8_t* b = m_Block.data();
        int coef1[kMaxSoundChannels], coef2[kMaxSoundChannels], delta[kMaxSoundChannels], s1[kMaxSoundChannels], s2[kMaxSoundChannels];
        for (int c = 0; c < ch; ++c)
        {
            const unsigned predictor = b[c];
            if (predictor >= m_NumCoefs)
                return false;
            coef1[c] = m_Coefs[predictor][0];
            coef2[c] = m_Coefs[predictor][1];
            // The header is grouped by field, not by channel: in stereo the steps start at byte 2,
            // s1 at 6, s2 at 10 and the nibbles at 14.
            delta[c] = S16(b + ch + 2 * c);
            s1[c] = S16(b + 3 * ch + 2 * c);
            s2[c] = S16(b + 5 * ch + 2 * c);
            // s2 is the older of the two stored samples, so it is played first.
            m_Decoded[c] = static_cast<int16_t>(s2[c]);
            // With a declared block of one frame, m_Decoded has no room for a second.
            if (frames > 1)
                m_Decoded[ch + c] = static_cast<int16_t>(s1[c]);
        }
        const uint8_t* data = b + 7 * ch;
        unsigned nibbleIndex = 0;
        for (unsigned frame = 2; frame < frames; ++frame)
        {
            // nibbleIndex runs on across channels: in stereo the high nibble of each byte is for
            // the first channel and the low one for the second.
            for (int c = 0; c < ch; ++c, ++nibbleIndex)
            {
                const uint8_t byte = data[nibbleIndex / 2];
                const int nibble = (nibbleIndex & 1) ? (byte & 0xF) : (byte >> 4);
                const int signedNibble = nibble >= 8 ? nibble - 16 : nibble;
                // Weights are in 1/256 units. With the pair {256, 0}, s1 = 100, step 16 and nibble
                // 14 (-2), the prediction is 100 and the sample 100 - 32 = 68.
                const int predicted = (s1[c] * coef1[c] + s2[c] * coef2[c]) >> 8;
                // In 64 bits: a hostile block can grow the step without bound.
                const int64_t next = static_cast<int64_t>(predicted) + static_cast<int64_t>(signedNibble) * delta[c];
                const int sample = static_cast<int>(std::clamp<int64_t>(next, -32768, 32767));
                // The older sample must be replaced before s1 is overwritten.
                s2[c] = s1[c];
                s1[c] = sample;
                const int64_t step = (static_cast<int64_t>(kMsAdaptTable[nibble]) * delta[c]) >> 8;
                // The floor of 16 keeps the step from shrinking to zero, where nibbles would no
                // longer have an effect: 230 * 16 >> 8 is 14 and goes back to 16.
                delta[c] = static_cast<int>(std::clamp<int64_t>(step, 16, 0x7FFFFFFF));
                m_Decoded[static_cast<size_t>(frame) * ch + c] = static_cast<int16_t>(sample);
            }
        }
        return true;
    }

    std::unique_ptr<ByteSource> m_Source;
    uint64_t m_DataStart = 0;
    uint64_t m_DataSize = 0;
    // Next frame to hand out. After an ADPCM seek it stands at the block's start until ReadAdpcm
    // has applied m_SkipFrames.
    uint64_t m_Frame = 0;
    // Bytes per frame for PCM and float, bytes per compressed block for ADPCM. ParseFormat refuses
    // zero, since it is used as a divisor.
    unsigned m_BlockAlign = 0;
    bool m_Double = false;
    // The ADPCM format tag, or 0 for PCM and float, so it also serves as a flag.
    uint16_t m_Adpcm = 0;
    unsigned m_SamplesPerBlock = 0;
    int m_Coefs[256][2] = {};
    unsigned m_NumCoefs = 0;
    std::vector<uint8_t> m_Block;
    // Interleaved samples of the current block; only the first m_DecodedFrames frames are valid.
    std::vector<int16_t> m_Decoded;
    unsigned m_DecodedFrames = 0;
    unsigned m_DecodedPos = 0;
    // Frames to drop from the next decoded block, set by Seek and cleared once applied.
    unsigned m_SkipFrames = 0;
};
}

// Takes over the source in either case, but leaves out unchanged unless parsing succeeds.
FMOD_RESULT OpenWavDecoder(std::unique_ptr<ByteSource> source, std::unique_ptr<Decoder>& out)
{
    auto decoder = std::make_unique<WavDecoder>(std::move(source));
    const FMOD_RESULT r = decoder->Parse();
    if (r != FMOD_OK)
        return r;
    out = std::move(decoder);
    return FMOD_OK;
}
}
