// Writes seed clips for the decoder fuzz target into the folder given:
// WAV in every format the kit reads, and an Ogg Vorbis clip. The first byte
// of each seed picks how the target holds the sound.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <vorbis/vorbisenc.h>

namespace
{
// Writes the low byte first, as WAV needs, whatever the host's byte order. Bits above the
// sixteenth are dropped.
void Put16(std::string& s, unsigned v)
{
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string& s, uint32_t v)
{
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

// Builds a WAV from the inside out, because each chunk states its size ahead of its data. The
// extra bytes lengthen the format chunk past its 16 basic bytes, to 20 for the IMA seed and 50 for
// the MS one. The RIFF size counts from "WAVE" on, without its own 8 bytes.
std::string Wav(unsigned tag, unsigned channels, unsigned rate, unsigned bits, unsigned align, const std::string& extra, const std::string& data, uint32_t factFrames = 0)
{
    std::string fmt;
    Put16(fmt, tag);
    Put16(fmt, channels);
    Put32(fmt, rate);
    Put32(fmt, rate * align);
    Put16(fmt, align);
    Put16(fmt, bits);
    fmt += extra;
    std::string body = "WAVEfmt ";
    Put32(body, static_cast<uint32_t>(fmt.size()));
    body += fmt;
    // Zero means no fact chunk. The ADPCM seeds give a count short of what their blocks hold, such
    // as 1400 frames against 3 * 505 = 1515, so decoding has to stop inside the last block.
    if (factFrames)
    {
        body += "fact";
        Put32(body, 4);
        Put32(body, factFrames);
    }
    body += "data";
    Put32(body, static_cast<uint32_t>(data.size()));
    body += data;
    std::string out = "RIFF";
    Put32(out, static_cast<uint32_t>(body.size()));
    return out + body;
}

// The peak of 0.6 leaves headroom, so scaling to full range at any width can't overflow.
double Tone(size_t i) { return std::sin(static_cast<double>(i) * 0.07) * 0.6; }

std::string Pcm(unsigned bits, unsigned channels, size_t frames)
{
    std::string d;
    for (size_t i = 0; i < frames * channels; ++i)
    {
        // Dividing by the channel count gives the frame index, so all channels of a frame carry
        // the same value.
        const double v = Tone(i / channels);
        // 8-bit WAV samples are unsigned around 128, so the tone spans 52 to 204. The wider
        // formats are signed; they convert to a signed integer first, because casting a negative
        // double straight to an unsigned type is undefined.
        if (bits == 8)
            d.push_back(static_cast<char>(static_cast<int>(v * 127) + 128));
        else if (bits == 16)
            Put16(d, static_cast<uint16_t>(static_cast<int16_t>(v * 32767)));
        else if (bits == 24)
        {
            const int32_t s = static_cast<int32_t>(v * 8388607);
            d.push_back(static_cast<char>(s & 0xFF));
            d.push_back(static_cast<char>((s >> 8) & 0xFF));
            d.push_back(static_cast<char>((s >> 16) & 0xFF));
        }
        else
            Put32(d, static_cast<uint32_t>(static_cast<int32_t>(v * 2147483647.0)));
    }
    return d;
}

std::string Float(unsigned channels, size_t frames)
{
    std::string d;
    for (size_t i = 0; i < frames * channels; ++i)
    {
        const float v = static_cast<float>(Tone(i / channels));
        // Bytes are copied in host order, which matches the file format on a little-endian
        // machine.
        d.append(reinterpret_cast<const char*>(&v), 4);
    }
    return d;
}

// ADPCM blocks: well-formed headers, nibbles from a fixed pattern.
std::string AdpcmBlocks(unsigned header, unsigned align, unsigned blocks, unsigned channels, bool ms)
{
    std::string d;
    for (unsigned b = 0; b < blocks; ++b)
    {
        std::string block;
        for (unsigned c = 0; c < channels; ++c)
        {
            // An MS block starts with a predictor index per channel, kept below 7 to stay within
            // the seven coefficient pairs that main writes. An IMA block starts with a 16-bit
            // sample, a step index kept within 0 to 88 and a zero byte, for each channel.
            if (ms)
                block.push_back(static_cast<char>((b + c) % 7));
            else
            {
                Put16(block, 0);
                block.push_back(static_cast<char>((b * 3) % 89));
                block.push_back(0);
            }
        }
        if (ms)
        {
            // MS headers group by field, not by channel: all the deltas, then all the first
            // samples, then all the second ones.
            for (unsigned c = 0; c < channels; ++c) Put16(block, 64);
            for (unsigned c = 0; c < channels; ++c) Put16(block, 100);
            for (unsigned c = 0; c < channels; ++c) Put16(block, 50);
        }
        // Fills the block to its declared alignment. The byte depends on position and block
        // number, so blocks differ but each run writes the same data: the first one after a mono
        // IMA header in block 0 is 4 * 37 = 148.
        while (block.size() < align)
            block.push_back(static_cast<char>((block.size() * 37 + b) & 0xFF));
        (void)header;
        d += block;
    }
    return d;
}

// Encodes a short stereo tone to Ogg Vorbis in memory. If the encoder refuses the settings the
// result is empty, which main turns into a failing exit code.
std::string Vorbis()
{
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 2, 22050, 0.2f) != 0)
        return {};
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1);
    ogg_packet h1, h2, h3;
    vorbis_analysis_headerout(&vd, &vc, &h1, &h2, &h3);
    ogg_stream_packetin(&os, &h1);
    ogg_stream_packetin(&os, &h2);
    ogg_stream_packetin(&os, &h3);
    std::string out;
    ogg_page og;
    // Flushing forces the three header packets out now, because Vorbis audio has to begin on a
    // fresh page.
    while (ogg_stream_flush(&os, &og))
    {
        out.append(reinterpret_cast<char*>(og.header), static_cast<size_t>(og.header_len));
        out.append(reinterpret_cast<char*>(og.body), static_cast<size_t>(og.body_len));
    }
    for (int chunk = 0; chunk < 3; ++chunk)
    {
        float** buf = vorbis_analysis_buffer(&vd, 1024);
        for (int i = 0; i < 1024; ++i)
        {
            buf[0][i] = static_cast<float>(Tone(static_cast<size_t>(chunk * 1024 + i)));
            buf[1][i] = -buf[0][i];
        }
        // Writing 0 frames marks the end of the stream, so the third pass drains the encoder and
        // its filled buffer is not used. The clip holds 2 * 1024 frames.
        vorbis_analysis_wrote(&vd, chunk == 2 ? 0 : 1024);
        while (vorbis_analysis_blockout(&vd, &vb) == 1)
        {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op))
            {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og))
                {
                    out.append(reinterpret_cast<char*>(og.header), static_cast<size_t>(og.header_len));
                    out.append(reinterpret_cast<char*>(og.body), static_cast<size_t>(og.body_len));
                }
            }
        }
    }
    // The loop above emits pages only as they fill up; this writes out the last, partly filled
    // one.
    while (ogg_stream_flush(&os, &og))
    {
        out.append(reinterpret_cast<char*>(og.header), static_cast<size_t>(og.header_len));
        out.append(reinterpret_cast<char*>(og.body), static_cast<size_t>(og.body_len));
    }
    // The info goes last, since the encoder state cleared before it still refers to it.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}
}

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    std::string imaExtra, msExtra;
    Put16(imaExtra, 2);
    Put16(imaExtra, 505); // (256 - 4) * 8 / 4 + 1
    // The byte count of what follows in the extension: 2 + 2 + 7 * 4 = 32.
    Put16(msExtra, 32);
    Put16(msExtra, 244); // (128 - 7) * 2 + 2
    Put16(msExtra, 7);
    const int coefs[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};
    for (auto& c : coefs)
    {
        // The cast keeps negative coefficients in two's complement, so -256 is stored as 0xFF00.
        Put16(msExtra, static_cast<uint16_t>(c[0]));
        Put16(msExtra, static_cast<uint16_t>(c[1]));
    }
    const struct
    {
        const char* name;
        std::string bytes;
    } seeds[] = {
        {"pcm16.wav", Wav(1, 2, 22050, 16, 4, "", Pcm(16, 2, 600))},
        {"pcm8.wav", Wav(1, 1, 11025, 8, 1, "", Pcm(8, 1, 700))},
        {"pcm24.wav", Wav(1, 1, 48000, 24, 3, "", Pcm(24, 1, 500))},
        {"pcm32.wav", Wav(1, 2, 32000, 32, 8, "", Pcm(32, 2, 300))},
        {"float.wav", Wav(3, 2, 44100, 32, 8, "", Float(2, 400))},
        {"ima.wav", Wav(0x11, 1, 22050, 4, 256, imaExtra, AdpcmBlocks(4, 256, 3, 1, false), 1400)},
        {"ms.wav", Wav(2, 1, 22050, 4, 128, msExtra, AdpcmBlocks(7, 128, 4, 1, true), 900)},
        {"vorbis.ogg", Vorbis()},
    };
    int index = 0;
    for (const auto& s : seeds)
    {
        if (s.bytes.empty())
            return 1;
        // The index runs on across the seeds, and with three files per seed its parity flips from
        // one clip to the next. The first clip gets lead bytes 0, 5, 2 and the second 4, 1, 6; the
        // added 4 is the bit the fuzz target reads as looping.
        for (char mode = 0; mode < 3; ++mode, ++index)
        {
            const std::string path = std::string(argv[1]) + "/" + std::to_string(mode) + "-" + s.name;
            std::FILE* f = std::fopen(path.c_str(), "wb");
            if (!f)
                return 1;
            std::fputc(mode + (index % 2 ? 4 : 0), f);
            std::fwrite(s.bytes.data(), 1, s.bytes.size(), f);
            std::fclose(f);
        }
    }
    return 0;
}
