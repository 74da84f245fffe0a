/*
 * Turns audio files, or samples synthesised here, into bytes of a shared resource file and fills
 * in a clip's metadata to match. A build first calls BeginAudioResources, which sets the folder
 * and the set of started files that AppendResourceBytes relies on. ApplyAudioClipField then
 * dispatches on a field's key; the keys that carry sound produce a complete encoded file in memory
 * and hand it to StoreClipData. That step lets the audio kit read the bytes back, appends them to
 * the resource file and copies what was read into the clip, so the metadata comes from the encoded
 * data and not from the request.
 */
#include "tools/databuilder/AudioAssets.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include <vorbis/vorbisenc.h>

#include "Modules/Audio/Public/AudioClip.h"
#include "platform/audiokit/AudioKit.h"

namespace
{
std::string g_AudioOutputFolder;
// Full paths already written since the last BeginAudioResources. The first write to a path
// truncates the file and later ones append.
std::set<std::string> g_StartedResources;

// Writes the low byte first whatever the host's byte order, as RIFF fields need. Only the low 16
// bits of v survive.
void AssetPut16(std::string& s, unsigned v)
{
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void AssetPut32(std::string& s, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Builds a mono WAV file from the inside out, because each chunk's size precedes its content:
// first the format fields, then the body, then the RIFF header. No pad byte follows the data
// chunk, so data has to be even in length. Both callers meet this, with 2 bytes per sample or 256
// per block.
std::string WavFile(unsigned tag, unsigned rate, unsigned bits, unsigned align, unsigned byteRate, const std::string& extra, const std::string& data, uint32_t factFrames)
{
    std::string fmt;
    AssetPut16(fmt, tag);
    AssetPut16(fmt, 1);
    AssetPut32(fmt, rate);
    AssetPut32(fmt, byteRate);
    AssetPut16(fmt, align);
    AssetPut16(fmt, bits);
    // Plain PCM (tag 1) keeps the 16-byte format chunk. Other tags add a size field and the extra
    // bytes, so IMA ADPCM with its 2 extra bytes comes to 20.
    if (!extra.empty() || tag != 1)
    {
        AssetPut16(fmt, static_cast<unsigned>(extra.size()));
        fmt += extra;
    }
    std::string body = "WAVEfmt ";
    AssetPut32(body, static_cast<uint32_t>(fmt.size()));
    body += fmt;
    // Compressed data is padded to whole blocks, so the true number of frames has to be stated
    // apart from the data size.
    if (tag != 1)
    {
        body += "fact";
        AssetPut32(body, 4);
        AssetPut32(body, factFrames);
    }
    body += "data";
    AssetPut32(body, static_cast<uint32_t>(data.size()));
    body += data;
    std::string out = "RIFF";
    // The RIFF size counts what follows the size field itself. For PCM that is 36 bytes plus the
    // data.
    AssetPut32(out, static_cast<uint32_t>(body.size()));
    return out + body;
}

// Clamps before scaling, so that samples out of range saturate and do not wrap. The scale is the
// same both ways: 1.0 gives 32767, -1.0 gives -32767 and 0.8 gives 26214.
int16_t ToPcm16(float v)
{
    const float c = std::clamp(v, -1.0f, 1.0f);
    return static_cast<int16_t>(std::lround(c * 32767.0f));
}

// What the kit reads of an encoded file: its format and length.
struct ProbedAudio
{
    int frequency = 0;
    int channels = 0;
    int bits = 0;
    unsigned frames = 0;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE;
};

// Opens the bytes in a short-lived FMOD system and asks for format, default frequency and length
// in frames. Fills out only as far as the queries succeed, so it counts only when the answer is
// true.
bool ProbeAudio(const std::string& bytes, ProbedAudio& out, std::string& error)
{
    FMOD::System* system = nullptr;
    if (FMOD::System_Create(&system) != FMOD_OK)
        return error = "the audio kit cannot start", false;
    bool ok = false;
    // The stepped no-sound output needs no audio device, so this also works on a build machine
    // without one.
    if (system->setOutput(FMOD_OUTPUTTYPE_NOSOUND_STEPPED) == FMOD_OK && system->init(1, FMOD_INIT_NORMAL, nullptr) == FMOD_OK)
    {
        FMOD_CREATESOUNDEXINFO exinfo = {};
        exinfo.cbsize = sizeof(exinfo);
        exinfo.length = static_cast<unsigned>(bytes.size());
        FMOD::Sound* sound = nullptr;
        // Loading as a compressed sample keeps the encoded format visible to getFormat; a decoded
        // sample would report PCM and StoreClipData would choose the wrong compression format.
        // With FMOD_OPENMEMORY the size has to come through exinfo.length.
        const FMOD_RESULT r = system->createSound(bytes.data(), FMOD_OPENMEMORY | FMOD_CREATECOMPRESSEDSAMPLE | FMOD_2D | FMOD_SOFTWARE, &exinfo, &sound);
        if (r == FMOD_OK)
        {
            FMOD_SOUND_TYPE type;
            float frequency = 0;
            ok = sound->getFormat(&type, &out.format, &out.channels, &out.bits) == FMOD_OK && sound->getDefaults(&frequency, nullptr, nullptr, nullptr) == FMOD_OK &&
                 sound->getLength(&out.frames, FMOD_TIMEUNIT_PCM) == FMOD_OK;
            out.frequency = static_cast<int>(frequency);
            sound->release();
        }
        if (!ok)
            error = std::string("the audio kit cannot read it (") + FMOD_ErrorString(r) + ")";
    }
    else
        error = "the audio kit cannot start";
    // Reached whether or not the sound could be read. The sound was released above, before the
    // system that owns it.
    system->release();
    return ok;
}

// Appends the bytes to the clip's resource file and points the clip at them.
bool StoreClipData(AudioClip& clip, const std::string& resourceFile, const std::string& bytes, std::string& error)
{
    // Probing comes before appending, so bytes the kit cannot read leave both the resource file
    // and the clip untouched.
    ProbedAudio probe;
    if (!ProbeAudio(bytes, probe, error))
        return false;
    uint64_t offset = 0;
    if (!AppendResourceBytes(resourceFile, bytes, offset, error))
        return false;
    // The clip holds the file's name without the output folder, which only AppendResourceBytes
    // adds.
    clip.m_Resource.m_Source = resourceFile.c_str();
    clip.m_Resource.m_Offset = offset;
    clip.m_Resource.m_Size = bytes.size();
    clip.m_Frequency = probe.frequency;
    clip.m_Channels = probe.channels;
    clip.m_BitsPerSample = probe.bits;
    // Length in seconds: 22050 frames at 44100 Hz give 0.5. A frequency of zero gives 0 instead of
    // a division by zero.
    clip.m_Length = probe.frequency > 0 ? static_cast<float>(static_cast<double>(probe.frames) / probe.frequency) : 0.0f;
    // 0 plain PCM, 1 Vorbis, 2 ADPCM; compressed data stays compressed in memory.
    clip.m_CompressionFormat = probe.format == FMOD_SOUND_FORMAT_VORBIS ? 1 : (probe.format == FMOD_SOUND_FORMAT_IMAADPCM ? 2 : 0);
    // Overwrites an earlier choice, so a "loadtype" field takes effect only when it comes after
    // the field that supplies the sound.
    clip.m_LoadType = clip.m_CompressionFormat == 0 ? SampleClip::kLoadTypeDecompressOnLoad : SampleClip::kLoadTypeCompressedInMemory;
    return true;
}

// Accepts the text only if all of it is one finite number: an empty string, "44k", "inf" and "nan"
// are refused. Refusing NaN matters to the callers, whose range checks use comparisons that NaN
// would slip through.
bool ParseAudioNumber(const std::string& text, double& out)
{
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return end != text.c_str() && *end == '\0' && std::isfinite(out);
}
}

bool AppendResourceBytes(const std::string& resourceFile, const std::string& bytes, uint64_t& offset, std::string& error)
{
    const std::string path = g_AudioOutputFolder + "/" + resourceFile;
    const bool fresh = g_StartedResources.insert(path).second;
    std::ofstream out(path, std::ios::binary | (fresh ? std::ios::trunc : std::ios::app));
    if (!out)
        return error = "cannot write " + path, false;
    // In append mode the position before the first write need not be the end, so seek there before
    // asking for it. If the file already holds 1000 bytes, the new data starts at offset 1000.
    out.seekp(0, std::ios::end);
    offset = static_cast<uint64_t>(out.tellp());
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        return error = "cannot write " + path, false;
    return true;
}

// Deletes nothing itself. Forgetting the started paths is what makes the next write to each file
// truncate it.
void BeginAudioResources(const std::string& outputFolder)
{
    g_AudioOutputFolder = outputFolder;
    g_StartedResources.clear();
}

std::vector<float> MakeClickTrack(int rate, double bpm, int beats, float strength)
{
    // A beat is rounded to whole samples, so all beats have equal length and beat b starts at
    // exactly b * beat. At 48000 Hz and 120 BPM a beat is 24000 samples.
    const size_t beat = static_cast<size_t>(std::llround(rate * 60.0 / bpm));
    std::vector<float> out(beat * static_cast<size_t>(beats), 0.0f);
    // A 10 ms click: a decaying square wave that starts at full strength, so
    // its first sample marks the beat.
    const size_t length = std::min(beat, static_cast<size_t>(rate / 100));
    // The click length is capped at one beat, so even at a very high tempo a click cannot run into
    // the next beat or past the end of the buffer.
    for (int b = 0; b < beats; ++b)
        for (size_t k = 0; k < length; ++k)
        {
            // Falls linearly from strength at k = 0 to strength / length at the last sample; the
            // rest of the beat stays silent.
            const float envelope = strength * (1.0f - static_cast<float>(k) / static_cast<float>(length));
            // The sign flips every 24 samples, a period of 48, which is 1000 Hz at a rate of
            // 48000.
            const float sign = ((k / 24) % 2) ? -1.0f : 1.0f;
            out[static_cast<size_t>(b) * beat + k] = envelope * sign;
        }
    return out;
}

std::string EncodePcm16Wav(const std::vector<float>& samples, int rate)
{
    std::string data;
    for (float v : samples)
        AssetPut16(data, static_cast<uint16_t>(ToPcm16(v)));
    // Two bytes per mono frame give the alignment of 2 and the byte rate of twice the rate. The
    // frame count of 0 is not written, since tag 1 gets no fact chunk.
    return WavFile(1, static_cast<unsigned>(rate), 16, 2, static_cast<unsigned>(rate) * 2, std::string(), data, 0);
}

// Encodes blocks that can each be decoded alone: a 4-byte header with the first sample and the
// step index, then two 4-bit codes per byte. The encoder repeats the decoder's arithmetic as it
// goes, so each code corrects against what will really be heard and rounding errors do not pile
// up.
std::string EncodeImaAdpcmWav(const std::vector<float>& samples, int rate)
{
    static const int kSteps[89] = {7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 21, 23, 25, 28, 31, 34, 37, 41, 45, 50, 55, 60, 66, 73, 80, 88, 97, 107, 118,
                                   130, 143, 157, 173, 190, 209, 230, 253, 279, 307, 337, 371, 408, 449, 494, 544, 598, 658, 724, 796, 876, 963, 1060, 1166, 1282, 1411,
                                   1552, 1707, 1878, 2066, 2272, 2499, 2749, 3024, 3327, 3660, 4026, 4428, 4871, 5358, 5894, 6484, 7132, 7845, 8630, 9493, 10442,
                                   11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
    static const int kIndexAdjust[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
    constexpr unsigned kAlign = 256;
    // The 252 bytes after the header hold 504 codes, and the header's own sample makes 505.
    constexpr unsigned kPerBlock = (kAlign - 4) * 2 + 1;
    std::string data;
    // Carried over from block to block, so the step size stays adapted; each header records the
    // value its block starts with.
    int index = 0;
    for (size_t start = 0; start < samples.size(); start += kPerBlock)
    {
        int predictor = ToPcm16(samples[start]);
        AssetPut16(data, static_cast<uint16_t>(static_cast<int16_t>(predictor)));
        data.push_back(static_cast<char>(index));
        data.push_back(0);
        uint8_t pending = 0;
        for (unsigned i = 1; i < kPerBlock; ++i)
        {
            const size_t at = start + i;
            // The last block is filled up with silence, so every block is 256 bytes long. The fact
            // chunk keeps the real sample count.
            const int target = at < samples.size() ? ToPcm16(samples[at]) : 0;
            const int step = kSteps[index];
            int diff = target - predictor;
            int code = 0;
            if (diff < 0)
            {
                code = 8;
                diff = -diff;
            }
            // Each code bit adds its share of the step, plus the fixed eighth. With step 7 and a
            // difference of 5, the eighth is 0, bit 2 takes 3 and leaves 2, bit 1 adds 1: the code
            // is 3 and the predictor moves by 4.
            int delta = step >> 3;
            if (diff >= step) { code |= 4; diff -= step; delta += step; }
            if (diff >= step / 2) { code |= 2; diff -= step / 2; delta += step / 2; }
            if (diff >= step / 4) { code |= 1; delta += step / 4; }
            predictor = std::clamp((code & 8) ? predictor - delta : predictor + delta, -32768, 32767);
            // Small codes shrink the next step and large ones grow it. The clamp keeps the index
            // inside the 89 steps.
            index = std::clamp(index + kIndexAdjust[code & 7], 0, 88);
            // The earlier sample goes in the low half of the byte. As 504 is even, no code is left
            // pending at the end of a block.
            if (i % 2 == 1)
                pending = static_cast<uint8_t>(code);
            else
                data.push_back(static_cast<char>(pending | (code << 4)));
        }
    }
    std::string extra;
    AssetPut16(extra, kPerBlock);
    // The average byte rate, rounded down: 44100 Hz gives 44100 * 256 / 505 = 22355.
    return WavFile(0x11, static_cast<unsigned>(rate), 4, kAlign, static_cast<unsigned>(rate) * kAlign / kPerBlock, extra, data, static_cast<uint32_t>(samples.size()));
}

// Runs the libvorbis pipeline: samples become blocks, blocks become packets, and packets are
// gathered into Ogg pages that are appended to the result. The three header packets have to go in
// before any audio.
std::string EncodeVorbis(const std::vector<float>& samples, int rate)
{
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 1, rate, 0.4f) != 0)
    {
        vorbis_info_clear(&vi);
        return {};
    }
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
    // og only points into the stream state's memory, so each page has to be copied out before the
    // next call on the stream.
    auto page = [&] {
        out.append(reinterpret_cast<char*>(og.header), static_cast<size_t>(og.header_len));
        out.append(reinterpret_cast<char*>(og.body), static_cast<size_t>(og.body_len));
    };
    // Flushing forces the headers out now, so that audio starts on a new page, as the Vorbis
    // mapping of Ogg requires.
    while (ogg_stream_flush(&os, &og))
        page();
    size_t done = 0;
    // Feeds up to 1024 samples a round and ends with a round of zero, which tells the encoder that
    // the stream is over. 2500 samples go in as 1024, 1024, 452 and 0. The zero round still has to
    // drain the blocks below, or the tail would be lost.
    for (bool more = true; more;)
    {
        const size_t chunk = std::min<size_t>(1024, samples.size() - done);
        if (chunk > 0)
        {
            float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(chunk));
            std::copy(samples.begin() + static_cast<std::ptrdiff_t>(done), samples.begin() + static_cast<std::ptrdiff_t>(done + chunk), buf[0]);
        }
        vorbis_analysis_wrote(&vd, static_cast<int>(chunk));
        done += chunk;
        more = chunk > 0;
        while (vorbis_analysis_blockout(&vd, &vb) == 1)
        {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op))
            {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og))
                    page();
            }
        }
    }
    while (ogg_stream_flush(&os, &og))
        page();
    // Torn down in the reverse order of use: the block and the analysis state depend on vi, so vi
    // is cleared last.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

// Answers true when the field was applied. On false, error is set if the key was known but its
// values or data failed, and left alone if no branch matched the key with this number of values.
bool ApplyAudioClipField(AudioClip& clip, const std::string& resourceFile, const std::string& key, const std::vector<std::string>& values, std::string& error)
{
    auto joined = [&] {
        std::string s;
        for (const std::string& v : values)
            s += (s.empty() ? "" : " ") + v;
        return s;
    };
    if (key == "name" && !values.empty())
        return clip.SetName(joined().c_str()), true;
    if (key == "pack" && values.size() == 1)
    {
        std::ifstream in(values[0], std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        // A failed open shows here. An empty file passes and is left for the audio kit to judge.
        if (!in)
            return error = "cannot read " + values[0], false;
        if (!StoreClipData(clip, resourceFile, bytes.str(), error))
            return error = values[0] + ": " + error, false;
        return true;
    }
    if (key == "clicktrack" && values.size() >= 3 && values.size() <= 5)
    {
        double bpm = 0, beats = 0, rate = 0, strength = 0.8;
        // Beats and rate are parsed as doubles and cut to whole numbers further down, so 4.7 beats
        // make 4.
        if (!ParseAudioNumber(values[0], bpm) || !ParseAudioNumber(values[1], beats) || !ParseAudioNumber(values[2], rate) || bpm <= 0 || bpm > 1000
            || beats < 1 || beats > 10000 || rate < 8000 || rate > 96000
            || (values.size() == 5 && (!ParseAudioNumber(values[4], strength) || strength <= 0 || strength > 1)))
            return error = "clicktrack takes BPM BEATS RATE [pcm|adpcm|vorbis [STRENGTH]]", false;
        const std::vector<float> track = MakeClickTrack(static_cast<int>(rate), bpm, static_cast<int>(beats), static_cast<float>(strength));
        const std::string kind = values.size() >= 4 ? values[3] : "pcm";
        const std::string bytes = kind == "pcm" ? EncodePcm16Wav(track, static_cast<int>(rate))
            : kind == "adpcm" ? EncodeImaAdpcmWav(track, static_cast<int>(rate))
            : kind == "vorbis" ? EncodeVorbis(track, static_cast<int>(rate)) : std::string();
        // The WAV encoders write at least a header, so an empty result means an unknown kind or a
        // Vorbis encoder that could not start.
        if (bytes.empty())
            return error = "clicktrack encoding must be pcm, adpcm or vorbis", false;
        return StoreClipData(clip, resourceFile, bytes, error);
    }
    // "tone HZ SECONDS RATE [AMPLITUDE]": a sine, at half scale unless given,
    // 16-bit PCM.
    if (key == "tone" && (values.size() == 3 || values.size() == 4))
    {
        double hz = 0, seconds = 0, rate = 0, amplitude = 0.5;
        // A tone may not exceed half the sample rate, above which the samples could not represent
        // it.
        if (!ParseAudioNumber(values[0], hz) || !ParseAudioNumber(values[1], seconds) || !ParseAudioNumber(values[2], rate) || hz <= 0 ||
            rate < 8000 || rate > 96000 || hz > rate / 2 || seconds <= 0 || seconds > 60 ||
            (values.size() == 4 && (!ParseAudioNumber(values[3], amplitude) || amplitude <= 0 || amplitude > 1)))
            return error = "tone takes HZ SECONDS RATE [AMPLITUDE]", false;
        std::vector<float> samples(static_cast<size_t>(std::llround(seconds * rate)));
        // The phase is computed from i each time and not summed up, so no error builds up over a
        // long tone.
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / rate));
        return StoreClipData(clip, resourceFile, EncodePcm16Wav(samples, static_cast<int>(rate)), error);
    }
    // The remaining keys take exactly one value, which makes v safe to read.
    if (values.size() != 1)
        return false;
    const std::string& v = values[0];
    if (key == "loadtype" && (v == "0" || v == "1" || v == "2"))
        return clip.m_LoadType = v[0] - '0', true;
    if (key == "preload" && (v == "0" || v == "1"))
        return clip.m_PreloadAudioData = v == "1", true;
    if (key == "background" && (v == "0" || v == "1"))
        return clip.m_LoadInBackground = v == "1", true;
    return false;
}
