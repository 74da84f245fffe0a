// Damaged and hostile clips are refused with the kit's codes, never read
// out of bounds (the sanitizer builds watch every byte).
#include "tests/platform/audiokit/KitTestUtil.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>

namespace
{
using namespace kittest;

std::string Le16(unsigned v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
std::string Le32(uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }

// The declared size is separate from the body so that a case can lie about it, such as 100 bytes
// declared as 400. The id must have at least four characters, as exactly four are read.
std::string Chunk(const char* id, const std::string& body, uint32_t declared)
{
    return std::string(id, 4) + Le32(declared) + body;
}

// A RIFF file of the given chunks.
std::string Riff(const std::string& chunks)
{
    // The RIFF size counts the four letters of "WAVE" as well as the chunks, but not the eight
    // bytes before them.
    return "RIFF" + Le32(static_cast<uint32_t>(chunks.size() + 4)) + "WAVE" + chunks;
}

// Builds the 16 bytes of a plain format chunk, or the start of a longer one. The byte rate is an
// unsigned product that wraps, so a rate of 0xFFFFFFFF with an align of 2 stores 0xFFFFFFFE
// instead of overflowing a signed type.
std::string Fmt(unsigned tag, unsigned channels, uint32_t rate, unsigned bits, unsigned align)
{
    return Le16(tag) + Le16(channels) + Le32(rate) + Le32(rate * align) + Le16(align) + Le16(bits);
}

// Opens the bytes as a clip and returns what createSound said. The result is fixed before the
// sound is played, so damage that shows up while decoding does not change it.
FMOD_RESULT OpenBytes(FMOD::System* s, const std::string& bytes, FMOD_MODE mode = FMOD_CREATESAMPLE, FMOD_SOUND_TYPE hint = FMOD_SOUND_TYPE_UNKNOWN)
{
    FMOD_CREATESOUNDEXINFO ex{};
    ex.cbsize = sizeof(ex);
    ex.length = static_cast<unsigned>(bytes.size());
    ex.suggestedsoundtype = hint;
    FMOD::Sound* sound = nullptr;
    // Memory the size of the clip exactly, so any over-read is caught.
    char* copy = static_cast<char*>(std::malloc(bytes.size() ? bytes.size() : 1));
    // Empty input still gets a one-byte block, so createSound receives a real pointer together
    // with a length of 0.
    std::memcpy(copy, bytes.data(), bytes.size());
    const FMOD_RESULT r = s->createSound(copy, mode | FMOD_OPENMEMORY, &ex, &sound);
    // Freed before playback on purpose: a sound that still pointed into the caller's bytes would
    // touch freed memory, which a sanitizer build reports.
    std::free(copy);
    if (sound)
    {
        // What was accepted must also play and read back safely.
        FMOD::Channel* c = nullptr;
        if (s->playSound(FMOD_CHANNEL_FREE, sound, false, &c) == FMOD_OK)
            s->stepOutput(2);
        // Reading to the end drives the decoder over the whole clip, not just over the part that
        // two mixed blocks needed.
        ReadAll(sound);
        sound->release();
    }
    return r;
}

TEST(AudioKitMalformed, DamagedClipsAreRefusedWithTheirCode)
{
    SystemPtr sys = StartSystem();
    ASSERT_NE(nullptr, sys);
    // 200 samples of 16 bits make 400 bytes, the size most data chunks below declare, so those
    // cases carry just the damage they are named for.
    const std::string pcm = Pcm16(std::vector<float>(200, 0.25f));
    const std::string goodFmt = Chunk("fmt ", Fmt(1, 1, 44100, 16, 2), 16);
    struct Case
    {
        const char* name;
        std::string bytes;
        FMOD_RESULT expected;
        bool foundWhenDecoding = false; // a stream opens; the damage shows when its voice decodes
    };
    // The header-only case passes its length because the literal contains zero bytes. The small
    // IMA block has 6 bytes where two channel headers need 8, and a 256-byte mono block holds (256
    // - 4) * 2 + 1 = 505 samples, not 60000. The MS ADPCM count of 200 coefficient pairs would
    // need 800 bytes in a 22-byte chunk. The predictor case has a valid header with one pair, but
    // its block starts with index 5, which is seen once the block is decoded.
    const Case cases[] = {
        {"valid, for reference", Riff(goodFmt + Chunk("data", pcm, static_cast<uint32_t>(pcm.size()))), FMOD_OK},
        {"not a sound at all", std::string("hello, this is text and not audio"), FMOD_ERR_FORMAT},
        {"no bytes", std::string(), FMOD_ERR_INVALID_PARAM},
        {"riff header only", std::string("RIFF\x10\0\0\0WAVE", 12), FMOD_ERR_FORMAT},
        {"truncated data", Riff(goodFmt + Chunk("data", pcm.substr(0, 100), 400)), FMOD_ERR_FILE_BAD},
        {"absurd data size", Riff(goodFmt + Chunk("data", pcm, 0xFFFFFFF0u)), FMOD_ERR_FILE_BAD},
        {"absurd format size", Riff(Chunk("fmt ", Fmt(1, 1, 44100, 16, 2), 0x7FFFFFFFu) + Chunk("data", pcm, 400)), FMOD_ERR_FORMAT},
        {"absurd unknown chunk", Riff(Chunk("LIST", "abcd", 0xFFFFFF00u) + goodFmt + Chunk("data", pcm, 400)), FMOD_ERR_FILE_BAD},
        {"data before format", Riff(Chunk("data", pcm, 400) + goodFmt), FMOD_ERR_FORMAT},
        {"no data chunk", Riff(goodFmt), FMOD_ERR_FILE_BAD},
        {"short format chunk", Riff(Chunk("fmt ", Fmt(1, 1, 44100, 16, 2).substr(0, 10), 10) + Chunk("data", pcm, 400)), FMOD_ERR_FORMAT},
        {"zero channels", Riff(Chunk("fmt ", Fmt(1, 0, 44100, 16, 2), 16) + Chunk("data", pcm, 400)), FMOD_ERR_FORMAT},
        {"300 channels", Riff(Chunk("fmt ", Fmt(1, 300, 44100, 16, 600), 16) + Chunk("data", pcm, 400)), FMOD_ERR_FORMAT},
        {"zero rate", Riff(Chunk("fmt ", Fmt(1, 1, 0, 16, 2), 16) + Chunk("data", pcm, 400)), FMOD_ERR_FORMAT},
        {"absurd rate", Riff(Chunk("fmt ", Fmt(1, 1, 0xFFFFFFFFu, 16, 2), 16) + Chunk("data", pcm, 400)), FMOD_ERR_FORMAT},
        {"12-bit pcm", Riff(Chunk("fmt ", Fmt(1, 1, 44100, 12, 2), 16) + Chunk("data", pcm, 400)), FMOD_ERR_FORMAT},
        {"block align lies", Riff(Chunk("fmt ", Fmt(1, 2, 44100, 16, 1), 16) + Chunk("data", pcm, 400)), FMOD_ERR_FORMAT},
        {"zero block align", Riff(Chunk("fmt ", Fmt(1, 1, 44100, 16, 0), 16) + Chunk("data", pcm, 400)), FMOD_ERR_FORMAT},
        {"ima block too small", Riff(Chunk("fmt ", Fmt(0x11, 2, 44100, 4, 6) + Le16(2) + Le16(1017), 20) + Chunk("data", pcm, 400)), FMOD_ERR_FORMAT},
        {"ima samples per block too many", Riff(Chunk("fmt ", Fmt(0x11, 1, 44100, 4, 256) + Le16(2) + Le16(60000), 20) + Chunk("data", pcm, 400)), FMOD_ERR_FORMAT},
        {"ms adpcm coefficient count past its chunk", Riff(Chunk("fmt ", Fmt(2, 1, 22050, 4, 256) + Le16(4) + Le16(500) + Le16(200), 22) + Chunk("data", pcm, 400)), FMOD_ERR_FORMAT},
        {"ms adpcm predictor out of table", Riff(Chunk("fmt ", Fmt(2, 1, 22050, 4, 64) + Le16(4) + Le16(116) + Le16(1) + Le16(256) + Le16(0), 26) + Chunk("data", std::string(64, '\x05'), 64)), FMOD_ERR_FORMAT, true},
        {"second format chunk", Riff(Chunk("fmt ", Fmt(2, 1, 22050, 4, 64), 16) + Chunk("fmt ", Fmt(1, 1, 48000, 24, 3), 16) + Chunk("data", std::string(64, '\x05'), 64)), FMOD_ERR_FORMAT},
        {"unknown codec", Riff(Chunk("fmt ", Fmt(0x55, 2, 44100, 16, 4), 16) + Chunk("data", pcm, 400)), FMOD_ERR_FORMAT},
        {"ogg page of garbage", std::string("OggS") + std::string(200, '\x7f'), FMOD_ERR_FORMAT},
    };
    // One system serves the whole table, so a refused clip must also leave it able to open the
    // next one.
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        // The second OpenBytes call sits in the failure message and runs just when the comparison
        // fails.
        EXPECT_EQ(k.expected, OpenBytes(sys.get(), k.bytes)) << FMOD_ErrorString(OpenBytes(sys.get(), k.bytes));
        EXPECT_EQ(k.foundWhenDecoding ? FMOD_OK : k.expected, OpenBytes(sys.get(), k.bytes, FMOD_CREATESTREAM));
    }
}

TEST(AudioKitMalformed, VorbisWithDamagedHeadersIsRefused)
{
    zeruz_test::TempDir dir;
    const std::string ogg = dir.File("clip.ogg");
    ASSERT_TRUE(Shell("sox -n -r 44100 -c 2 -b 16 " + Quote(dir.File("src.wav")) + " synth 0.3 sine 500"));
    ASSERT_TRUE(Shell("oggenc -Q -o " + Quote(ogg) + " " + Quote(dir.File("src.wav"))));
    const std::string good = zeruz_test::ReadFile(ogg);
    // Guarantees that the byte offsets patched below and the cut at 120 lie inside the file.
    ASSERT_GT(good.size(), 200u);
    SystemPtr sys = StartSystem();
    ASSERT_NE(nullptr, sys);
    // The undamaged file has to open first, otherwise the refusals below would prove nothing about
    // the damage.
    ASSERT_EQ(FMOD_OK, OpenBytes(sys.get(), good));
    // The identification header follows the first page header (27 bytes + one lacing byte).
    std::string badMagic = good;
    badMagic[29] = 'X'; // "vorbis" becomes "vXrbis"
    std::string badChannels = good;
    // The identification packet starts at offset 28 with a type byte, six signature letters from
    // offset 29 and a four-byte version. The channel count is therefore packet byte 11, which is
    // file byte 39.
    badChannels[28 + 11] = 0; // zero audio channels
    // The first page takes 28 + 30 = 58 bytes, so this cut ends inside the second page, before the
    // setup header is complete.
    const std::string cut = good.substr(0, 120);
    for (const std::string* bytes : std::vector<const std::string*>{&badMagic, &badChannels, &cut})
    {
        EXPECT_EQ(FMOD_ERR_FORMAT, OpenBytes(sys.get(), *bytes));
        EXPECT_EQ(FMOD_ERR_FORMAT, OpenBytes(sys.get(), *bytes, FMOD_CREATECOMPRESSEDSAMPLE));
    }
    // A hint for a container the kit does not carry is refused the same way,
    // so a caller can retry without the hint.
    EXPECT_EQ(FMOD_ERR_FORMAT, OpenBytes(sys.get(), good, FMOD_CREATESAMPLE, FMOD_SOUND_TYPE_SOUNDBANK));
    // The same bytes open without the hint, which shows that the hint alone caused the refusal
    // above.
    EXPECT_EQ(FMOD_OK, OpenBytes(sys.get(), good, FMOD_CREATESAMPLE, FMOD_SOUND_TYPE_UNKNOWN));
}

TEST(AudioKitMalformed, FilesAndWindowsOutsideTheFileAreRefused)
{
    zeruz_test::TempDir dir;
    // 100 samples give 200 data bytes and, with 44 bytes of headers, a 244-byte file. The offset
    // and the length used below both reach far beyond that.
    const std::string pcm = Pcm16(std::vector<float>(100, 0.5f));
    const std::string wav = dir.Write("a.wav", WavBytes(1, 1, 44100, 16, pcm));
    SystemPtr sys = StartSystem();
    ASSERT_NE(nullptr, sys);
    FMOD::Sound* sound = nullptr;
    EXPECT_EQ(FMOD_ERR_FILE_NOTFOUND, sys->createSound(dir.File("missing.wav").c_str(), FMOD_CREATESAMPLE, nullptr, &sound));
    // A directory exists but is no file, and it is reported like a missing one.
    EXPECT_EQ(FMOD_ERR_FILE_NOTFOUND, sys->createSound(dir.Path().c_str(), FMOD_CREATESAMPLE, nullptr, &sound));
    FMOD_CREATESOUNDEXINFO ex{};
    ex.cbsize = sizeof(ex);
    ex.fileoffset = 10000;
    EXPECT_EQ(FMOD_ERR_FILE_BAD, sys->createSound(wav.c_str(), FMOD_CREATESAMPLE, &ex, &sound));
    // Back to 0 so that the length alone is out of range in the next call.
    ex.fileoffset = 0;
    ex.length = 100000;
    EXPECT_EQ(FMOD_ERR_FILE_BAD, sys->createSound(wav.c_str(), FMOD_CREATESAMPLE, &ex, &sound));
    ex.cbsize = 100; // a record of the wrong size is not read
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, sys->createSound(wav.c_str(), FMOD_CREATESAMPLE, &ex, &sound));
    // One pointer is shared by all the calls above, so this checks that no refusal left a sound
    // behind.
    EXPECT_EQ(nullptr, sound);
}

TEST(AudioKitMalformed, RandomDamageNeverReadsOutOfBounds)
{
    // Each run tries different damage. The trace prints the seed with a failure, and putting that
    // value here repeats the run.
    const unsigned seed = static_cast<unsigned>(std::random_device{}());
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    zeruz_test::TempDir dir;
    const std::string src = dir.File("src.wav");
    ASSERT_TRUE(Shell("sox -n -r 22050 -c 2 -b 16 " + Quote(src) + " synth 0.1 sine 700"));
    ASSERT_TRUE(Shell("sox " + Quote(src) + " -e ima-adpcm " + Quote(dir.File("ima.wav"))));
    ASSERT_TRUE(Shell("sox " + Quote(src) + " -e ms-adpcm " + Quote(dir.File("ms.wav"))));
    ASSERT_TRUE(Shell("oggenc -Q -o " + Quote(dir.File("v.ogg")) + " " + Quote(src)));
    std::vector<std::string> seeds;
    for (const char* n : {"src.wav", "ima.wav", "ms.wav", "v.ogg"})
        seeds.push_back(zeruz_test::ReadFile(dir.File(n)));
    SystemPtr sys = StartSystem();
    ASSERT_NE(nullptr, sys);
    // Damage may be harmless, so success is allowed too. FMOD_ERR_INVALID_PARAM is left out
    // because the loop never produces an empty clip.
    const FMOD_RESULT allowed[] = {FMOD_OK, FMOD_ERR_FORMAT, FMOD_ERR_FILE_BAD, FMOD_ERR_TOOMANYCHANNELS};
    for (int i = 0; i < 160; ++i)
    {
        // The seed clip changes with every iteration and the mode with every fourth, so 12
        // iterations pair each of the 4 clips with each of the 3 modes. 160 iterations make 13
        // such rounds and 4 more.
        std::string bytes = seeds[static_cast<size_t>(i) % seeds.size()];
        if (rng() % 2)
            bytes.resize(1 + rng() % bytes.size());
        const int flips = 1 + static_cast<int>(rng() % 8);
        // Damage stays within the first 200 bytes, where the headers are, because random hits in
        // the sample data would rarely reach the parsing code.
        for (int f = 0; f < flips && !bytes.empty(); ++f)
            bytes[rng() % std::min<size_t>(bytes.size(), 200)] = static_cast<char>(rng());
        const FMOD_MODE mode = (i / 4) % 3 == 0 ? FMOD_CREATESAMPLE : ((i / 4) % 3 == 1 ? FMOD_CREATESTREAM : FMOD_CREATECOMPRESSEDSAMPLE);
        const FMOD_RESULT r = OpenBytes(sys.get(), bytes, mode);
        EXPECT_NE(std::end(allowed), std::find(std::begin(allowed), std::end(allowed), r)) << "iteration " << i << ": " << FMOD_ErrorName(r);
    }
}
}
