// Decoded clips against sox's own decode of the same files, and the three
// ways of holding a sound (decoded, compressed, streamed) against each other.
#include "tests/platform/audiokit/KitTestUtil.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>

namespace
{
using namespace kittest;

struct Reference
{
    std::vector<float> samples;
    int channels = 0;
    int rate = 0;
};

// sox's decode as 32-bit floats, plus its idea of channels and rate.
bool SoxDecode(const std::string& path, const std::string& type, const zeruz_test::TempDir& dir, Reference* out)
{
    // A type, when given, overrides the format sox would infer from the file name. Channels are
    // written to the info file first and the rate is appended, the order in which they are read
    // back below. An unreadable info file leaves them at zero, and the function reports false.
    const std::string raw = dir.File("ref.raw");
    const std::string info = dir.File("ref.txt");
    const std::string in = (type.empty() ? "" : "-t " + type + " ") + Quote(path);
    if (!Shell("sox " + in + " -t raw -e floating-point -b 32 " + Quote(raw)) ||
        !Shell("soxi -c " + Quote(path) + " > " + Quote(info) + " && soxi -r " + Quote(path) + " >> " + Quote(info)))
        return false;
    std::ifstream f(info);
    f >> out->channels >> out->rate;
    out->samples = ReadFloats(raw);
    return out->channels > 0 && out->rate > 0;
}

// What one createSound call yielded. When result is not FMOD_OK the other fields keep their
// defaults, so the samples are empty.
struct Decoded
{
    std::vector<float> samples;
    int channels = 0;
    float rate = 0;
    unsigned lengthPcm = 0;
    FMOD_RESULT result = FMOD_OK;
};

// Opens a sound, copies out its format and samples, and releases it, so nothing stays open between
// calls. The name is a path, or the address of the clip itself when the mode has FMOD_OPENMEMORY;
// in that case ex must carry the length.
Decoded Decode(FMOD::System* s, const char* name, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* ex = nullptr)
{
    Decoded d;
    FMOD::Sound* sound = nullptr;
    d.result = s->createSound(name, mode, ex, &sound);
    if (d.result != FMOD_OK)
        return d;
    sound->getFormat(nullptr, nullptr, &d.channels, nullptr);
    sound->getDefaults(&d.rate, nullptr, nullptr, nullptr);
    sound->getLength(&d.lengthPcm, FMOD_TIMEUNIT_PCM);
    d.samples = ReadAll(sound);
    sound->release();
    return d;
}

// Looks only at the part both vectors share, so callers have to check the sizes first: an empty
// vector would differ from anything by 0.
float MaxDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    float worst = 0.0f;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        worst = std::fmax(worst, std::fabs(a[i] - b[i]));
    return worst;
}

TEST(AudioKitDecode, ClipsMatchSoxDecode)
{
    // Vorbis goes through a lossy float path in both decoders; 1e-4 is well
    // below one 16-bit step of the source (3e-5 is one step at full scale x 3).
    constexpr float kVorbisTolerance = 1e-4f;
    struct Case
    {
        const char* name;
        const char* make; // sox options for the output file, or "ogg:" to encode the 16-bit source
        const char* ext;
        float tolerance;
        bool blockPadded; // sox decodes ADPCM to whole blocks; the kit stops at the fact chunk's count
    };
    const Case cases[] = {
        {"pcm16 stereo 44.1k", "-r 44100 -c 2 -b 16 -e signed-integer", "wav", 0.0f, false},
        {"pcm8 mono 22.05k", "-r 22050 -c 1 -b 8 -e unsigned-integer", "wav", 0.0f, false},
        {"pcm24 mono 48k", "-r 48000 -c 1 -b 24 -e signed-integer", "wav", 0.0f, false},
        // A float holds 24 bits: sox rounds 32-bit samples to 25 bits first, the kit rounds once.
        {"pcm32 stereo 32k", "-r 32000 -c 2 -b 32 -e signed-integer", "wav", 1.0f / 16777216.0f, false},
        {"pcm16 six channels", "-r 48000 -c 6 -b 16 -e signed-integer", "wav", 0.0f, false},
        {"float stereo", "-r 44100 -c 2 -b 32 -e floating-point", "wav", 1.0f / 16777216.0f, false},
        {"ima adpcm stereo", "-r 44100 -c 2 -e ima-adpcm", "wav", 0.0f, true},
        {"ms adpcm mono", "-r 22050 -c 1 -e ms-adpcm", "wav", 0.0f, true},
        {"ms adpcm stereo", "-r 44100 -c 2 -e ms-adpcm", "wav", 0.0f, true},
        {"vorbis stereo", "ogg:-r 44100 -c 2 -b 16", "ogg", kVorbisTolerance, false},
        {"vorbis mono 48k", "ogg:-r 48000 -c 1 -b 16", "ogg", kVorbisTolerance, false},
    };
    zeruz_test::TempDir dir;
    SystemPtr sys = StartSystem();
    ASSERT_NE(nullptr, sys);
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        const std::string clip = dir.File(std::string("clip.") + k.ext);
        std::string make = k.make;
        // Six different tones, enough for one on each channel of the widest clip, so swapped
        // channels would show up as a difference.
        const char* tone = " synth 0.37 sine 300-2000 sine 440 sine 660 sine 880 sine 1000 sine 1200 vol 0.8";
        // rfind at position 0 is a prefix test. Such cases are first written as a WAV and then
        // encoded by oggenc, with the four marker characters cut off the sox options.
        if (make.rfind("ogg:", 0) == 0)
        {
            const std::string src = dir.File("src.wav");
            ASSERT_TRUE(Shell("sox -n " + make.substr(4) + " " + Quote(src) + tone));
            ASSERT_TRUE(Shell("oggenc -Q -q 4 -o " + Quote(clip) + " " + Quote(src)));
        }
        else
            ASSERT_TRUE(Shell("sox -n " + make + " " + Quote(clip) + tone));
        Reference ref;
        ASSERT_TRUE(SoxDecode(clip, "", dir, &ref));
        const Decoded d = Decode(sys.get(), clip.c_str(), FMOD_CREATESAMPLE | FMOD_LOOP_OFF);
        ASSERT_EQ(FMOD_OK, d.result) << FMOD_ErrorString(d.result);
        // The true length is worked out from the synth time: 0.37 * 44100 gives 16317 frames, and
        // 0.37 * 22050 = 8158.5 gives 8158. The tiny addend keeps a product that lands just below
        // a whole number from losing a frame.
        if (k.blockPadded)
        {
            // The clip's true length: what was synthesised, as its fact chunk says.
            const size_t frames = static_cast<size_t>(0.37 * ref.rate + 1e-9);
            // Without this check, resize could lengthen a reference that is too short with zeros
            // and hide the shortfall.
            ASSERT_GE(ref.samples.size(), frames * static_cast<size_t>(ref.channels));
            ref.samples.resize(frames * static_cast<size_t>(ref.channels));
        }
        EXPECT_EQ(ref.channels, d.channels);
        EXPECT_EQ(static_cast<float>(ref.rate), d.rate);
        // An ASSERT, because the difference below covers only the shared part. With a tolerance of
        // 0 that comparison demands identical samples.
        ASSERT_EQ(ref.samples.size(), d.samples.size());
        EXPECT_EQ(ref.samples.size() / static_cast<size_t>(ref.channels), d.lengthPcm);
        EXPECT_LE(MaxDifference(ref.samples, d.samples), k.tolerance);
    }
}

TEST(AudioKitDecode, DesktopSoundThemeClipsMatchSoxDecode)
{
    const char* names[] = {"bell.oga", "complete.oga", "dialog-warning.oga", "audio-channel-front-left.oga"};
    zeruz_test::TempDir dir;
    SystemPtr sys = StartSystem();
    ASSERT_NE(nullptr, sys);
    for (const char* n : names)
    {
        SCOPED_TRACE(n);
        const std::string path = std::string("/usr/share/sounds/freedesktop/stereo/") + n;
        Reference ref;
        // The type is named because these files end in .oga. A missing clip or tool fails the test
        // rather than skipping it.
        ASSERT_TRUE(SoxDecode(path, "ogg", dir, &ref)) << "sound-theme-freedesktop and sox are needed";
        const Decoded d = Decode(sys.get(), path.c_str(), FMOD_CREATESAMPLE);
        ASSERT_EQ(FMOD_OK, d.result) << FMOD_ErrorString(d.result);
        EXPECT_EQ(ref.channels, d.channels);
        EXPECT_EQ(static_cast<float>(ref.rate), d.rate);
        ASSERT_EQ(ref.samples.size(), d.samples.size());
        EXPECT_LE(MaxDifference(ref.samples, d.samples), 1e-4f);
    }
}

// The host's file callbacks over a bundle that holds the clip in the middle.
struct BundleFile
{
    // Opened by BundleOpen and owned through the handle until BundleClose closes it and deletes
    // the wrapper.
    std::FILE* f;
};
// Reports the size of the whole bundle, not of the clip inside it. Where the clip lies is known
// only from the offset and length given to createSound.
FMOD_RESULT BundleOpen(const char* name, int, unsigned* size, void** handle, void**)
{
    std::FILE* f = std::fopen(name, "rb");
    if (!f)
        return FMOD_ERR_FILE_NOTFOUND;
    std::fseek(f, 0, SEEK_END);
    *size = static_cast<unsigned>(std::ftell(f));
    std::fseek(f, 0, SEEK_SET);
    *handle = new BundleFile{f};
    return FMOD_OK;
}
FMOD_RESULT BundleClose(void* handle, void*)
{
    std::fclose(static_cast<BundleFile*>(handle)->f);
    delete static_cast<BundleFile*>(handle);
    return FMOD_OK;
}
// A short read returns end of file but still sets the number of bytes delivered, so the tail of
// the file is not lost. A read that ends exactly at the end of the file returns OK.
FMOD_RESULT BundleRead(void* handle, void* buffer, unsigned size, unsigned* read, void*)
{
    *read = static_cast<unsigned>(std::fread(buffer, 1, size, static_cast<BundleFile*>(handle)->f));
    return *read < size ? FMOD_ERR_FILE_EOF : FMOD_OK;
}
FMOD_RESULT BundleSeek(void* handle, unsigned pos, void*)
{
    // The position counts from the start of the bundle, so the clip's own offset must already be
    // in it.
    return std::fseek(static_cast<BundleFile*>(handle)->f, static_cast<long>(pos), SEEK_SET) == 0 ? FMOD_OK : FMOD_ERR_FILE_COULDNOTSEEK;
}

TEST(AudioKitDecode, EveryWayOfOpeningGivesTheSameSamples)
{
    zeruz_test::TempDir dir;
    for (const char* ext : {"wav", "ogg"})
    {
        SCOPED_TRACE(ext);
        const std::string src = dir.File("src.wav");
        ASSERT_TRUE(Shell("sox -n -r 44100 -c 2 -b 16 " + Quote(src) + " synth 0.6 sine 200-900 sine 350"));
        std::string clipPath = src;
        if (std::string(ext) == "ogg")
        {
            clipPath = dir.File("clip.ogg");
            ASSERT_TRUE(Shell("oggenc -Q -o " + Quote(clipPath) + " " + Quote(src)));
        }
        const std::string clip = zeruz_test::ReadFile(clipPath);
        ASSERT_FALSE(clip.empty());
        // Filler on both sides of the clip: a decoder that ignored the window's offset would meet
        // it instead of a header, and one that ran past its length would read into it.
        const std::string prefix(777, 'p'), suffix(333, 's');
        const std::string bundle = dir.Write("bundle.bin", prefix + clip + suffix);

        SystemPtr sys = StartSystem();
        ASSERT_NE(nullptr, sys);
        const Decoded base = Decode(sys.get(), clipPath.c_str(), FMOD_CREATESAMPLE);
        ASSERT_EQ(FMOD_OK, base.result);
        // 0.6 s of 44.1 kHz stereo is about 52920 samples. The floor makes sure the comparisons
        // below are not between empty vectors.
        ASSERT_GT(base.samples.size(), 40000u);

        FMOD_CREATESOUNDEXINFO mem{};
        mem.cbsize = sizeof(mem);
        mem.length = static_cast<unsigned>(clip.size());
        const Decoded fromMemory = Decode(sys.get(), clip.data(), FMOD_OPENMEMORY | FMOD_CREATESAMPLE, &mem);
        EXPECT_EQ(base.samples, fromMemory.samples);
        const Decoded compressed = Decode(sys.get(), clipPath.c_str(), FMOD_CREATECOMPRESSEDSAMPLE);
        EXPECT_EQ(base.samples, compressed.samples);
        const Decoded stream = Decode(sys.get(), clipPath.c_str(), FMOD_CREATESTREAM);
        EXPECT_EQ(base.samples, stream.samples);

        // Installed only after the plain opens above, so those go through the kit's own file
        // access. Each format starts a new system, so the callbacks don't carry over to the next
        // pass.
        KIT_OK(sys->setFileSystem(BundleOpen, BundleClose, BundleRead, BundleSeek));
        FMOD_CREATESOUNDEXINFO window{};
        window.cbsize = sizeof(window);
        window.fileoffset = static_cast<unsigned>(prefix.size());
        window.length = static_cast<unsigned>(clip.size());
        for (FMOD_MODE mode : {FMOD_CREATESAMPLE, FMOD_CREATECOMPRESSEDSAMPLE, FMOD_CREATESTREAM})
        {
            const Decoded viaCallbacks = Decode(sys.get(), bundle.c_str(), mode, &window);
            EXPECT_EQ(FMOD_OK, viaCallbacks.result) << mode;
            EXPECT_EQ(base.samples, viaCallbacks.samples) << mode;
        }
    }
}

TEST(AudioKitDecode, StreamedAndCompressedVoicesPlayLikeDecodedOnes)
{
    // Loop points, several passes round the loop and a decoder per channel.
    zeruz_test::TempDir dir;
    const std::string src = dir.File("src.wav");
    const std::string ogg = dir.File("clip.ogg");
    ASSERT_TRUE(Shell("sox -n -r 48000 -c 1 -b 16 " + Quote(src) + " synth 0.2 sine 300-1200"));
    ASSERT_TRUE(Shell("oggenc -Q -o " + Quote(ogg) + " " + Quote(src)));
    // Renders 30 blocks of the looping clip on a new system, so each mode starts with the clock at
    // zero and the captures line up frame by frame.
    auto render = [&](const std::string& path, FMOD_MODE mode) {
        SystemPtr sys = StartSystem();
        Capture cap;
        cap.Attach(sys.get());
        FMOD::Sound* sound = nullptr;
        EXPECT_EQ(FMOD_OK, sys->createSound(path.c_str(), mode | FMOD_LOOP_NORMAL, nullptr, &sound));
        // Both loop points are inclusive: 1000 to 5999 is a loop of 5000 frames.
        EXPECT_EQ(FMOD_OK, sound->setLoopPoints(1000, FMOD_TIMEUNIT_PCM, 5999, FMOD_TIMEUNIT_PCM));
        FMOD::Channel* a = nullptr;
        FMOD::Channel* b = nullptr;
        EXPECT_EQ(FMOD_OK, sys->playSound(FMOD_CHANNEL_FREE, sound, false, &a));
        EXPECT_EQ(FMOD_OK, a->setPan(-1.0f));
        // A stream has a single read position and plays on one channel at a time, so only the
        // other modes get a second voice.
        if (!(mode & FMOD_CREATESTREAM))
        {
            // A second voice of the same sound, later and at another pitch.
            EXPECT_EQ(FMOD_OK, sys->playSound(FMOD_CHANNEL_FREE, sound, true, &b));
            EXPECT_EQ(FMOD_OK, b->setPan(1.0f));
            // At 36000 Hz on a 48 kHz output this voice moves 0.75 clip frames per output frame,
            // so the two voices drift apart and can't share one decoding position.
            EXPECT_EQ(FMOD_OK, b->setFrequency(36000.0f));
            EXPECT_EQ(FMOD_OK, b->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, 0, 700));
            EXPECT_EQ(FMOD_OK, b->setPaused(false));
        }
        EXPECT_EQ(FMOD_OK, sys->stepOutput(30));
        unsigned pos = 0;
        EXPECT_EQ(FMOD_OK, a->getPosition(&pos, FMOD_TIMEUNIT_PCM));
        // 30 blocks are 30720 frames. The first pass uses up 6000 and leaves 24720, which is 4
        // whole loops and 4720 frames, so the position is 5720.
        EXPECT_EQ(1000u + (30u * 1024u - 6000u) % 5000u, pos);
        return cap.samples;
    };
    for (const std::string& path : {src, ogg})
    {
        SCOPED_TRACE(path);
        const std::vector<float> decoded = render(path, FMOD_CREATESAMPLE);
        const std::vector<float> compressed = render(path, FMOD_CREATECOMPRESSEDSAMPLE);
        std::vector<float> streamed = render(path, FMOD_CREATESTREAM);
        ASSERT_EQ(decoded.size(), compressed.size());
        EXPECT_EQ(decoded, compressed);
        // The stream played one voice: compare its (left) side.
        ASSERT_EQ(decoded.size(), streamed.size());
        // Steps over the right side, where the decoded render has its second voice and the stream
        // has none.
        for (size_t i = 0; i < decoded.size(); i += 2)
            ASSERT_EQ(decoded[i], streamed[i]) << "frame " << i / 2;
    }
}

// State behind a sound fed by callbacks, reached through the sound's user data. It must outlive
// the sound, which holds only its address.
struct Feed
{
    int reads = 0;
    unsigned next = 0; // frame the next read starts at
    unsigned lastSeek = ~0u;
};

FMOD_RESULT FeedRead(FMOD_SOUND* sound, void* data, unsigned bytes)
{
    void* ud = nullptr;
    sound->getUserData(&ud);
    auto* feed = static_cast<Feed*>(ud);
    ++feed->reads;
    auto* out = static_cast<int16_t*>(data);
    // Each sample encodes its own frame number, so a wrong position shows in the value. The peak
    // of 999 * 16 = 15984 fits in 16 bits, and the data is mono, so two bytes make one frame.
    for (unsigned i = 0; i < bytes / 2; ++i)
        out[i] = static_cast<int16_t>((feed->next + i) % 1000 * 16);
    feed->next += bytes / 2;
    return FMOD_OK;
}

FMOD_RESULT FeedSeek(FMOD_SOUND* sound, int, unsigned position, FMOD_TIMEUNIT)
{
    void* ud = nullptr;
    sound->getUserData(&ud);
    auto* feed = static_cast<Feed*>(ud);
    feed->lastSeek = position;
    // Moves the feed as well as recording the request, so the next read continues from the
    // position asked for.
    feed->next = position;
    return FMOD_OK;
}

TEST(AudioKitDecode, UserCallbacksFeedSamplesAndStreams)
{
    SystemPtr sys = StartSystem();
    ASSERT_NE(nullptr, sys);
    Capture cap;
    cap.Attach(sys.get());
    for (FMOD_MODE kind : {FMOD_CREATESAMPLE, FMOD_CREATESTREAM})
    {
        SCOPED_TRACE(kind == FMOD_CREATESAMPLE ? "sample" : "stream");
        Feed feed;
        FMOD_CREATESOUNDEXINFO ex{};
        ex.cbsize = sizeof(ex);
        ex.format = FMOD_SOUND_FORMAT_PCM16;
        ex.numchannels = 1;
        ex.defaultfrequency = 48000;
        // The length is in bytes: 48000 mono frames of two bytes, which the length check below
        // reads back as 48000 frames.
        ex.length = 48000 * 2;
        ex.decodebuffersize = 512;
        ex.pcmreadcallback = FeedRead;
        ex.pcmsetposcallback = FeedSeek;
        ex.userdata = &feed;
        FMOD::Sound* sound = nullptr;
        KIT_OK(sys->createSound(nullptr, FMOD_OPENUSER | kind | FMOD_LOOP_OFF | FMOD_2D, &ex, &sound));
        unsigned length = 0;
        KIT_OK(sound->getLength(&length, FMOD_TIMEUNIT_PCM));
        EXPECT_EQ(48000u, length);
        // Reading in pieces of 512 frames takes 48000 / 512 = 93 full reads and one partial one,
        // 94 in all. Creating a stream reads nothing yet.
        EXPECT_EQ(kind == FMOD_CREATESAMPLE ? 48000 / 512 + 1 : 0, feed.reads); // a sample is read whole at creation
        FMOD::Channel* c = nullptr;
        KIT_OK(sys->playSound(FMOD_CHANNEL_FREE, sound, true, &c));
        KIT_OK(c->setPosition(3000, FMOD_TIMEUNIT_PCM));
        KIT_OK(c->setPaused(false));
        // Drops what earlier passes rendered, so index 0 is the first frame of the step that
        // follows.
        cap.samples.clear();
        KIT_OK(sys->stepOutput(1));
        if (kind == FMOD_CREATESTREAM)
        {
            // Only a stream has to ask the feed to move; a sample finds frame 3000 in the data it
            // already decoded.
            EXPECT_EQ(3000u, feed.lastSeek);
        }
        for (unsigned f = 0; f < 1024; ++f)
            ASSERT_FLOAT_EQ(static_cast<float>((3000 + f) % 1000 * 16) / 32768.0f, cap.samples[2 * f]) << f;
        // The channel and sound must go before the pass ends, because feed, which the callbacks
        // write to, is destroyed with it.
        KIT_OK(c->stop());
        KIT_OK(sound->release());
    }
}
}
