// The mix: group trees, user DSPs, panning, virtual voices, reverb, and the
// WAV writer's renders.
#include "tests/platform/audiokit/KitTestUtil.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
using namespace kittest;

// Opens an in-memory WAV as a sample. The length has to be given because a bare pointer does not
// say where the clip ends. On failure the test is marked failed and the pointer may be null.
FMOD::Sound* MixSound(FMOD::System* s, const std::string& wav, FMOD_MODE mode)
{
    FMOD_CREATESOUNDEXINFO ex{};
    ex.cbsize = sizeof(ex);
    ex.length = static_cast<unsigned>(wav.size());
    FMOD::Sound* sound = nullptr;
    EXPECT_EQ(FMOD_OK, s->createSound(wav.data(), mode | FMOD_OPENMEMORY | FMOD_CREATESAMPLE, &ex, &sound));
    return sound;
}

// A looping clip of constant 0.5 in 32-bit float, 4800 frames or 0.1 s long. With a constant
// input, any output sample divided by 0.5 is the gain on its way. The temporary vector lives until
// the end of the full expression, so the pointer into it is still valid when the string copies it.
FMOD::Sound* DcSound(FMOD::System* s, FMOD_MODE mode = FMOD_LOOP_NORMAL | FMOD_2D)
{
    return MixSound(s, WavBytes(3, 1, 48000, 32, std::string(reinterpret_cast<const char*>(std::vector<float>(4800, 0.5f).data()), 4800 * 4)), mode);
}

// What a user unit leaves behind for the test, reached through the unit's user data. HalfGain
// fills in the block format, AddTone uses the phase, and both count their calls.
struct BlockLog
{
    unsigned length = 0;
    int inChannels = 0, outChannels = 0;
    int calls = 0;
    double phase = 0;
};

// Halves each sample and notes the format of the latest block, so a test can check what the mixer
// handed over.
FMOD_RESULT HalfGain(FMOD_DSP_STATE* state, float* in, float* out, unsigned length, int inch, int outch)
{
    void* ud = nullptr;
    state->instance->getUserData(&ud);
    auto* log = static_cast<BlockLog*>(ud);
    log->length = length;
    log->inChannels = inch;
    log->outChannels = outch;
    ++log->calls;
    for (unsigned i = 0; i < length * static_cast<unsigned>(inch); ++i)
        out[i] = in[i] * 0.5f;
    return FMOD_OK;
}

// Adds a 1 kHz tone of amplitude 0.1 to what passes through.
FMOD_RESULT AddTone(FMOD_DSP_STATE* state, float* in, float* out, unsigned length, int inch, int)
{
    void* ud = nullptr;
    state->instance->getUserData(&ud);
    auto* log = static_cast<BlockLog*>(ud);
    ++log->calls;
    // The phase lives in the log rather than in a local, so the tone runs on without a jump from
    // block to block. It advances once per frame, not per sample, which gives all channels the
    // same tone value. At 1000 Hz and 48000 frames per second a cycle takes 48 frames.
    for (unsigned f = 0; f < length; ++f)
    {
        const float tone = 0.1f * static_cast<float>(std::sin(log->phase));
        log->phase += 2 * 3.141592653589793 * 1000.0 / 48000.0;
        for (int c = 0; c < inch; ++c)
            out[f * static_cast<unsigned>(inch) + static_cast<unsigned>(c)] = in[f * static_cast<unsigned>(inch) + static_cast<unsigned>(c)] + tone;
    }
    return FMOD_OK;
}

// The units' logs outlive the system that wrote them, so the test can read them after the render.
// Each render needs a new Scene, because the tone must start at phase 0 and the call count at 0.
struct Scene
{
    BlockLog half, tone;
};

// 96 voices over three clips through a tree of five groups with two user DSPs.
std::vector<float> RenderScene(const zeruz_test::TempDir& dir, const std::string& out, bool toneBypassed, Scene* scene)
{
    const std::string clips[3] = {dir.File("a.wav"), dir.File("b.wav"), dir.File("c.ogg")};
    // The clips are made on the first call and reused after that, so all renders mix the same
    // input. The Ogg file is written last, which is why its presence stands for all three.
    if (!Shell("test -f " + Quote(clips[2])))
    {
        EXPECT_TRUE(Shell("sox -n -r 48000 -c 1 -b 16 " + Quote(clips[0]) + " synth 0.5 sine 220-880"));
        EXPECT_TRUE(Shell("sox -n -r 44100 -c 2 -b 16 " + Quote(clips[1]) + " synth 0.3 square 330 sine 500 vol 0.5"));
        EXPECT_TRUE(Shell("sox -n -r 22050 -c 1 -b 16 " + Quote(dir.File("c.wav")) + " synth 0.7 triangle 150"));
        EXPECT_TRUE(Shell("oggenc -Q -o " + Quote(clips[2]) + " " + Quote(dir.File("c.wav"))));
    }
    SystemOptions o;
    o.output = FMOD_OUTPUTTYPE_WAVWRITER;
    o.file = out;
    SystemPtr sys = StartSystem(o);
    if (!sys)
        return {};
    FMOD::System* s = sys.get();
    FMOD::ChannelGroup *a, *a1, *a2, *b, *b1, *master;
    s->getMasterChannelGroup(&master);
    s->createChannelGroup("A", &a);
    s->createChannelGroup("A1", &a1);
    s->createChannelGroup("A2", &a2);
    s->createChannelGroup("B", &b);
    s->createChannelGroup("B1", &b1);
    // Moves A1 and A2 below A, and B1 below B. A voice in B1 then passes B at 0.8 and the master
    // at 0.5, while one in A1 or A2 passes A at 0.7 and the master.
    a->addGroup(a1);
    a->addGroup(a2);
    b->addGroup(b1);
    a->setVolume(0.7f);
    a2->setPitch(1.5f);
    b->setVolume(0.8f);
    master->setVolume(0.5f);
    FMOD_DSP_DESCRIPTION half{};
    std::strcpy(half.name, "half");
    half.read = HalfGain;
    half.userdata = &scene->half;
    FMOD_DSP_DESCRIPTION tone{};
    std::strcpy(tone.name, "tone");
    tone.read = AddTone;
    tone.userdata = &scene->tone;
    FMOD::DSP *halfDsp, *toneDsp;
    EXPECT_EQ(FMOD_OK, s->createDSP(&half, &halfDsp));
    EXPECT_EQ(FMOD_OK, s->createDSP(&tone, &toneDsp));
    EXPECT_EQ(FMOD_OK, a1->addDSP(halfDsp, nullptr));
    EXPECT_EQ(FMOD_OK, b1->addDSP(toneDsp, nullptr));
    // Bypassing removes the tone and leaves the rest of the graph as it was, so two renders that
    // differ in this flag differ by the tone alone.
    EXPECT_EQ(FMOD_OK, toneDsp->setBypass(toneBypassed));
    FMOD::Sound* sounds[3];
    // The Ogg clip stays compressed and is decoded while it plays, which puts that path into the
    // same mix as the decoded samples.
    const FMOD_MODE modes[3] = {FMOD_CREATESAMPLE, FMOD_CREATESAMPLE, FMOD_CREATECOMPRESSEDSAMPLE};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(FMOD_OK, s->createSound(clips[i].c_str(), modes[i] | FMOD_LOOP_NORMAL | FMOD_3D, nullptr, &sounds[i]));
    FMOD::ChannelGroup* targets[4] = {a1, a2, b1, b};
    // Clips repeat every 3 voices and groups every 4, so each of the 12 pairs gets 8 of the 96
    // voices. The other settings use different cycles to vary the combinations.
    for (int v = 0; v < 96; ++v)
    {
        FMOD::Channel* c = nullptr;
        // Started paused, so that no block is mixed before pitch, volume, group, position and
        // start time are set.
        EXPECT_EQ(FMOD_OK, s->playSound(FMOD_CHANNEL_FREE, sounds[v % 3], true, &c));
        float freq = 0;
        c->getFrequency(&freq);
        // Scales the clip's own rate by 0.75 to 1.24, so the voices need resampling at many
        // different ratios.
        c->setFrequency(freq * (0.75f + 0.01f * static_cast<float>(v % 50)));
        c->setVolume(0.2f + 0.008f * static_cast<float>(v));
        c->setChannelGroup(targets[v % 4]);
        const FMOD_VECTOR pos{std::sin(static_cast<float>(v)) * 5.0f, 0.0f, std::cos(static_cast<float>(v)) * 5.0f};
        c->set3DAttributes(&pos, nullptr);
        c->set3DMinMaxDistance(2.0f, 50.0f);
        c->set3DPanLevel(static_cast<float>(v % 5) / 4.0f);
        // Starts are 997 frames apart, which is not a multiple of the 1024-frame block, so voices
        // begin in the middle of blocks. The last one starts at 95 * 997 = 94715, before the
        // render ends at 122880.
        c->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, 0, static_cast<unsigned>(v * 997));
        c->setPaused(false);
    }
    // 120 blocks of 1024 frames make 122880 frames, or 2.56 s at 48 kHz.
    EXPECT_EQ(FMOD_OK, s->stepOutput(120));
    sys.reset(); // the writer completes its header on close
    SystemPtr reader = StartSystem();
    FMOD::Sound* wav = nullptr;
    EXPECT_EQ(FMOD_OK, reader->createSound(out.c_str(), FMOD_CREATESAMPLE, nullptr, &wav));
    return wav ? ReadAll(wav) : std::vector<float>{};
}

// Renders the scene twice and expects identical files, then renders it without the tone and checks
// that the difference is the tone at the level its group path gives it.
TEST(AudioKitMix, NinetySixVoicesThroughAGroupTreeRenderIdenticallyToWav)
{
    zeruz_test::TempDir dir;
    Scene first, second, bypassed;
    const std::vector<float> one = RenderScene(dir, dir.File("one.wav"), false, &first);
    const std::vector<float> two = RenderScene(dir, dir.File("two.wav"), false, &second);
    // Fatal, because the loops below index both renders by this size: 120 blocks * 1024 frames * 2
    // channels = 245760 samples.
    ASSERT_EQ(120u * 1024u * 2u, one.size());
    // Compares the raw files, headers included, so even a difference in the last bit of one sample
    // fails.
    EXPECT_EQ(zeruz_test::ReadFile(dir.File("one.wav")), zeruz_test::ReadFile(dir.File("two.wav")));
    // An outside tool reads the header here, so the writer is not judged by the kit's own reader
    // alone. soxi -s prints the sample count per channel.
    EXPECT_TRUE(Shell("test \"$(soxi -s " + Quote(dir.File("one.wav")) + ")\" = 122880"));
    // The user DSPs ran on every block, on interleaved stereo blocks of 1024 frames.
    EXPECT_EQ(120, first.half.calls);
    EXPECT_EQ(1024u, first.half.length);
    EXPECT_EQ(2, first.half.inChannels);
    EXPECT_EQ(2, first.half.outChannels);
    // The tone DSP's output reaches the file through B (0.8) and the master (0.5).
    const std::vector<float> without = RenderScene(dir, dir.File("bypassed.wav"), true, &bypassed);
    ASSERT_EQ(one.size(), without.size());
    // The largest deviation over both channels, after the expected tone is taken out.
    double worst = 0;
    double peak = 0;
    for (size_t f = 0; f < one.size() / 2; ++f)
    {
        // The tone starts at phase 0 with the first frame, so its value follows from the frame
        // index. Its peak in the file is 0.1 * 0.8 * 0.5 = 0.04.
        const double tone = 0.1 * std::sin(2 * 3.141592653589793 * 1000.0 / 48000.0 * static_cast<double>(f)) * 0.8 * 0.5;
        for (int c = 0; c < 2; ++c)
            worst = std::fmax(worst, std::fabs(one[2 * f + static_cast<size_t>(c)] - without[2 * f + static_cast<size_t>(c)] - tone));
        // Needed because two silent renders plus a correct tone would pass the difference check as
        // well.
        peak = std::fmax(peak, std::fabs(without[2 * f]));
    }
    EXPECT_LT(worst, 1e-5);
    EXPECT_GT(peak, 0.05); // the voices themselves are heard
}

TEST(AudioKitMix, PanningPlacesVoicesOnTheSpeakers)
{
    // One voice in one speaker layout. The threeD flag decides which fields count: pan applies to
    // 2D voices, while azimuth, panLevel and spread apply to 3D ones.
    struct Case
    {
        const char* name;
        FMOD_SPEAKERMODE speakers;
        bool threeD;
        float pan;       // 2D pan
        float azimuth;   // 3D: degrees, 0 ahead, 90 to the right
        float panLevel;
        float spread;
        std::vector<float> gains; // per output channel
    };
    // Equal-power gain for a voice midway between two speakers: 0.7071 on each, whose squares add
    // up to 1.
    const float h = std::sqrt(0.5f);
    // The gains are given in output channel order. 2D panning lowers the far side alone, so pan
    // 0.5 gives {0.5, 1}. A pan level of 0.5 averages the 2D gains {1, 1} and the 3D gains {0, 1}
    // into {0.5, 1}. The voice at -135 degrees leans left with cos 22.5° = 0.924 against sin 22.5°
    // = 0.383.
    const Case cases[] = {
        {"2D centre", FMOD_SPEAKERMODE_STEREO, false, 0.0f, 0, 1, 0, {1, 1}},
        {"2D hard left", FMOD_SPEAKERMODE_STEREO, false, -1.0f, 0, 1, 0, {1, 0}},
        {"2D half right", FMOD_SPEAKERMODE_STEREO, false, 0.5f, 0, 1, 0, {0.5f, 1}},
        {"2D mono output", FMOD_SPEAKERMODE_MONO, false, 0.0f, 0, 1, 0, {1}},
        {"3D ahead", FMOD_SPEAKERMODE_STEREO, true, 0, 0, 1, 0, {h, h}},
        {"3D right", FMOD_SPEAKERMODE_STEREO, true, 0, 90, 1, 0, {0, 1}},
        {"3D left behind folds to left", FMOD_SPEAKERMODE_STEREO, true, 0, -135, 1, 0, {std::cos(0.125f * 3.14159265f), std::sin(0.125f * 3.14159265f)}},
        {"3D level 0 is 2D", FMOD_SPEAKERMODE_STEREO, true, 0, 90, 0, 0, {1, 1}},
        {"3D level 0.5 blends", FMOD_SPEAKERMODE_STEREO, true, 0, 90, 0.5f, 0, {0.5f, 1}},
        {"quad front right", FMOD_SPEAKERMODE_QUAD, true, 0, 45, 1, 0, {0, 1, 0, 0}},
        {"quad behind", FMOD_SPEAKERMODE_QUAD, true, 0, 180, 1, 0, {0, 0, h, h}},
        {"surround centre", FMOD_SPEAKERMODE_SURROUND, true, 0, 0, 1, 0, {0, 0, 1, 0, 0}},
        {"5.1 centre, nothing on the low channel", FMOD_SPEAKERMODE_5POINT1, true, 0, 0, 1, 0, {0, 0, 1, 0, 0, 0}},
        {"5.1 right surround", FMOD_SPEAKERMODE_5POINT1, true, 0, 110, 1, 0, {0, 0, 0, 0, 0, 1}},
        {"7.1 right side", FMOD_SPEAKERMODE_7POINT1, true, 0, 90, 1, 0, {0, 0, 0, 0, 0, 0, 0, 1}},
        {"full spread is even", FMOD_SPEAKERMODE_STEREO, true, 0, 90, 1, 360, {h, h}},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        SystemOptions o;
        o.speakers = k.speakers;
        // The speaker mode is set before init, so each case needs a system of its own.
        SystemPtr sys = StartSystem(o);
        ASSERT_NE(nullptr, sys);
        Capture cap;
        cap.Attach(sys.get());
        FMOD::Sound* dc = DcSound(sys.get(), FMOD_LOOP_NORMAL | (k.threeD ? FMOD_3D : FMOD_2D));
        FMOD::Channel* c = nullptr;
        KIT_OK(sys->playSound(FMOD_CHANNEL_FREE, dc, true, &c));
        if (k.threeD)
        {
            // Turns the angle into a point at distance 1 from the origin: 0 degrees gives (0, 0,
            // 1), straight ahead, and 90 degrees gives (1, 0, 0), to the right.
            const float r = k.azimuth * 3.14159265f / 180.0f;
            const FMOD_VECTOR pos{std::sin(r), 0.0f, std::cos(r)};
            KIT_OK(c->set3DAttributes(&pos, nullptr));
            KIT_OK(c->set3DPanLevel(k.panLevel));
            KIT_OK(c->set3DSpread(k.spread));
        }
        else
            KIT_OK(c->setPan(k.pan));
        KIT_OK(c->setPaused(false));
        KIT_OK(sys->stepOutput(1));
        // Fatal, because the loop below reads one captured sample per expected gain.
        ASSERT_EQ(static_cast<int>(k.gains.size()), cap.channels);
        // The first captured frame is the one compared, so the gains must be fully in place from
        // the first sample, without a fade-in. Spread voices get a wider tolerance of 0.03.
        for (size_t ch = 0; ch < k.gains.size(); ++ch)
            EXPECT_NEAR(k.gains[ch], cap.samples[ch] / 0.5f, k.spread > 0 ? 0.03f : 1e-5f) << "channel " << ch;
    }
}

// Runs four channels on two real voices, where a lower number means a more important voice. It
// checks which voices are mixed, which one moves up when a place is freed, which one is stolen,
// and that a delayed voice takes no place while it waits.
TEST(AudioKitMix, PrioritiesDecideRealVoicesAndSteals)
{
    SystemOptions o;
    o.softwareChannels = 2;
    o.maxChannels = 4;
    SystemPtr sys = StartSystem(o);
    ASSERT_NE(nullptr, sys);
    Capture cap;
    cap.Attach(sys.get());
    FMOD::Sound* dc = DcSound(sys.get());
    FMOD::Channel* voices[4] = {};
    // Voices 1 and 3, with priorities 0 and 10, should win the two real places over 20 and 30.
    const int priorities[4] = {30, 0, 20, 10};
    for (int i = 0; i < 4; ++i)
    {
        KIT_OK(sys->playSound(FMOD_CHANNEL_FREE, dc, true, &voices[i]));
        KIT_OK(voices[i]->setPriority(priorities[i]));
        // Hard left keeps a gain of 1 on the left channel, so the left sample divided by 0.5
        // counts the voices that were mixed.
        KIT_OK(voices[i]->setPan(-1.0f));
        KIT_OK(voices[i]->setPaused(false));
    }
    KIT_OK(sys->stepOutput(1));
    EXPECT_FLOAT_EQ(1.0f, cap.samples[0]); // two real voices of 0.5
    bool isVirtual[4];
    for (int i = 0; i < 4; ++i)
        KIT_OK(voices[i]->isVirtual(&isVirtual[i]));
    EXPECT_TRUE(isVirtual[0]);
    EXPECT_FALSE(isVirtual[1]);
    EXPECT_TRUE(isVirtual[2]);
    EXPECT_FALSE(isVirtual[3]);
    KIT_OK(voices[1]->stop());
    KIT_OK(sys->stepOutput(1));
    KIT_OK(voices[2]->isVirtual(&isVirtual[2]));
    EXPECT_FALSE(isVirtual[2]); // the next in line became real
    // Index 2048 is the first left sample of the second block, as the capture was not cleared in
    // between. Voices 3 and 2 now supply 0.5 each.
    EXPECT_FLOAT_EQ(1.0f, cap.samples[2048]);
    // All four channels busy again: a more important sound steals the least
    // important voice, an equally unimportant one gets nothing.
    KIT_OK(sys->playSound(FMOD_CHANNEL_FREE, dc, false, &voices[1]));
    KIT_OK(voices[1]->setPriority(0));
    FMOD::Channel* extra = nullptr;
    // The priority has to come from the sound's defaults, because the choice of a victim is made
    // inside playSound, before the new channel could be given one.
    KIT_OK(dc->setDefaults(48000, 1.0f, 0.0f, 5));
    KIT_OK(sys->playSound(FMOD_CHANNEL_FREE, dc, false, &extra));
    bool playing = true;
    KIT_OK(voices[0]->isPlaying(&playing));
    EXPECT_FALSE(playing); // priority 30 was stolen
    // 256 is the least important priority. The voices left have 0, 20, 10 and 5, so there is none
    // this sound may replace.
    KIT_OK(dc->setDefaults(48000, 1.0f, 0.0f, 256));
    EXPECT_EQ(FMOD_ERR_CHANNEL_ALLOC, sys->playSound(FMOD_CHANNEL_FREE, dc, false, &extra));

    // A voice waiting for a later start does not hold a real voice meanwhile.
    for (FMOD::Channel* v : voices)
        v->stop();
    // These stop results are not checked, since the handle in voices[0] belongs to a voice that
    // was already stolen.
    extra->stop();
    FMOD::Channel *later = nullptr, *now1 = nullptr, *now2 = nullptr;
    KIT_OK(sys->playSound(FMOD_CHANNEL_FREE, dc, true, &later));
    // With priority 0 this voice would get a real place first if waiting voices were counted.
    KIT_OK(later->setPriority(0));
    unsigned hi = 0, lo = 0;
    KIT_OK(sys->getDSPClock(&hi, &lo));
    // The start is four blocks ahead and one block is stepped below, so the voice is still waiting
    // when the others are checked.
    KIT_OK(later->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, hi, lo + 4096));
    KIT_OK(later->setPaused(false));
    KIT_OK(sys->playSound(FMOD_CHANNEL_FREE, dc, false, &now1));
    KIT_OK(sys->playSound(FMOD_CHANNEL_FREE, dc, false, &now2));
    KIT_OK(sys->stepOutput(1));
    bool v1 = true, v2 = true;
    KIT_OK(now1->isVirtual(&v1));
    KIT_OK(now2->isVirtual(&v2));
    EXPECT_FALSE(v1);
    EXPECT_FALSE(v2);
}

// Checks that group volume, connection mix, mute, active state and pause act on a voice two groups
// down, and that the voice survives the release of its group.
TEST(AudioKitMix, GroupsConnectionsAndUnitsShapeTheMix)
{
    SystemPtr sys = StartSystem();
    ASSERT_NE(nullptr, sys);
    FMOD::System* s = sys.get();
    Capture cap;
    cap.Attach(s);
    FMOD::Sound* dc = DcSound(s);
    FMOD::ChannelGroup *parent, *child;
    KIT_OK(s->createChannelGroup("parent", &parent));
    KIT_OK(s->createChannelGroup("child", &child));
    KIT_OK(parent->addGroup(child));
    // The child already hangs below the parent, so the reverse link would close a loop in the mix
    // graph.
    EXPECT_EQ(FMOD_ERR_CHANNELGROUP_CYCLE, child->addGroup(parent));
    FMOD::Channel* c = nullptr;
    KIT_OK(s->playSound(FMOD_CHANNEL_FREE, dc, false, &c));
    KIT_OK(c->setPan(-1.0f));
    KIT_OK(c->setChannelGroup(child));
    KIT_OK(parent->setVolume(0.5f));
    KIT_OK(child->setVolume(0.5f));
    FMOD::DSP* childHead = nullptr;
    KIT_OK(child->getDSPHead(&childHead));
    FMOD::DSPConnection* link = nullptr;
    // Fetches the connection that leaves the child group. Its mix level is a gain of its own,
    // separate from the volume of either group.
    KIT_OK(childHead->getOutput(0, nullptr, &link));
    KIT_OK(link->setMix(0.5f));
    // Mixes one more block and returns the gain of its first left sample. It returns -1 when
    // nothing was captured, which matches no expected level.
    auto level = [&] {
        cap.samples.clear();
        EXPECT_EQ(FMOD_OK, s->stepOutput(1));
        return cap.samples.empty() ? -1.0f : cap.samples[0] / 0.5f;
    };
    // Child volume 0.5 * connection mix 0.5 * parent volume 0.5 = 0.125.
    EXPECT_FLOAT_EQ(0.125f, level());
    KIT_OK(parent->setMute(true));
    EXPECT_FLOAT_EQ(0.0f, level());
    KIT_OK(parent->setMute(false));
    FMOD::DSP* parentHead = nullptr;
    KIT_OK(parent->getDSPHead(&parentHead));
    // Switching off the parent's head unit silences everything that feeds it, without touching
    // mute or volume.
    KIT_OK(parentHead->setActive(false));
    EXPECT_FLOAT_EQ(0.0f, level());
    KIT_OK(parentHead->setActive(true));
    // A paused group holds its voices where they are.
    unsigned before = 0, after = 0;
    KIT_OK(parent->setPaused(true));
    KIT_OK(c->getPosition(&before, FMOD_TIMEUNIT_PCM));
    EXPECT_FLOAT_EQ(0.0f, level());
    KIT_OK(c->getPosition(&after, FMOD_TIMEUNIT_PCM));
    EXPECT_EQ(before, after);
    KIT_OK(parent->setPaused(false));
    // Releasing a group hands its voices to the master group.
    KIT_OK(child->release());
    FMOD::ChannelGroup* now = nullptr;
    FMOD::ChannelGroup* master = nullptr;
    KIT_OK(c->getChannelGroup(&now));
    KIT_OK(s->getMasterChannelGroup(&master));
    EXPECT_EQ(master, now);
    // Back to full level: the voice no longer passes the child, its connection or the parent, so
    // none of the three halvings applies.
    EXPECT_FLOAT_EQ(1.0f, level());
}

// The channel count of the latest Generate call. Generate uses no user data, so the test reads the
// count from here.
int g_GeneratorChannels = 0;
FMOD_RESULT Generate(FMOD_DSP_STATE*, float*, float* out, unsigned length, int, int outch)
{
    g_GeneratorChannels = outch;
    for (unsigned i = 0; i < length * static_cast<unsigned>(outch); ++i)
        out[i] = 0.25f;
    return FMOD_OK;
}

// Plays a user unit as a voice of its own and puts a filter on a sound's channel. The generator
// feeds both sides and the filtered sound just the right one, so the left channel shows the
// generator alone.
TEST(AudioKitMix, UnitsPlayAsVoicesAndRideOnChannels)
{
    SystemPtr sys = StartSystem();
    ASSERT_NE(nullptr, sys);
    FMOD::System* s = sys.get();
    Capture cap;
    cap.Attach(s);
    FMOD_DSP_DESCRIPTION gen{};
    std::strcpy(gen.name, "generator");
    gen.read = Generate;
    FMOD::DSP* source = nullptr;
    KIT_OK(s->createDSP(&gen, &source));
    FMOD::Channel* voice = nullptr;
    KIT_OK(s->playDSP(FMOD_CHANNEL_FREE, source, true, &voice));
    // A unit can feed one voice at a time, and the paused voice above already holds this one.
    EXPECT_EQ(FMOD_ERR_DSP_INUSE, s->playDSP(FMOD_CHANNEL_FREE, source, true, nullptr));
    KIT_OK(voice->setVolume(0.5f));
    KIT_OK(voice->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, 0, 100));
    KIT_OK(voice->setPaused(false));
    // A filter on a sound's own channel: a deep low-pass on a fast square wave.
    std::vector<float> square(4800);
    // Two samples low and two high make a period of 4 frames, a 12 kHz square wave at 48 kHz.
    for (size_t i = 0; i < square.size(); ++i)
        square[i] = (i / 2) % 2 ? 0.5f : -0.5f;
    FMOD::Sound* buzz = MixSound(s, WavBytes(3, 1, 48000, 32, std::string(reinterpret_cast<const char*>(square.data()), square.size() * 4)), FMOD_LOOP_NORMAL | FMOD_2D);
    FMOD::Channel* filtered = nullptr;
    KIT_OK(s->playSound(FMOD_CHANNEL_FREE, buzz, false, &filtered));
    KIT_OK(filtered->setPan(1.0f)); // right only; the generator is on both sides
    FMOD::DSP* lowpass = nullptr;
    KIT_OK(s->createDSPByType(FMOD_DSP_TYPE_LOWPASS, &lowpass));
    // Parameter 0 of the low-pass is its cutoff, here 200 Hz, far below the square wave.
    KIT_OK(lowpass->setParameter(0, 200.0f));
    KIT_OK(filtered->addDSP(lowpass, nullptr));
    KIT_OK(s->stepOutput(2));
    // The start delay is exact to the frame: frame 99 is still silent, and frame 100 carries 0.25
    // * 0.5 = 0.125.
    EXPECT_EQ(0.0f, cap.samples[2 * 99]);
    EXPECT_FLOAT_EQ(0.125f, cap.samples[2 * 100]);
    float ripple = 0;
    // Measured in the second block, after the filter has had 1024 frames to settle. The right
    // channel holds the generator's 0.125 plus what is left of the square, so the distance from
    // 0.125 is the remainder.
    for (size_t f = 1024; f < 2048; ++f)
        ripple = std::fmax(ripple, std::fabs(cap.samples[2 * f + 1] - 0.125f));
    EXPECT_LT(ripple, 0.05f); // the filter took the 12 kHz square almost away
    KIT_OK(voice->stop());
    KIT_OK(lowpass->setBypass(true));
    cap.samples.clear();
    KIT_OK(s->stepOutput(1));
    // With the generator stopped, the left side is silent, because the square is panned hard
    // right.
    EXPECT_EQ(0.0f, cap.samples[0]);
    EXPECT_GT(std::fabs(cap.samples[1]), 0.4f); // bypassed: the square passes
    KIT_OK(source->release());

    // A unit with a channel count of its own runs in it; its output is laid onto the speakers.
    gen.channels = 1;
    KIT_OK(s->createDSP(&gen, &source));
    KIT_OK(s->playDSP(FMOD_CHANNEL_FREE, source, false, &voice));
    // Stopped so that the right channel holds the generator alone when it is compared below.
    KIT_OK(filtered->stop());
    cap.samples.clear();
    KIT_OK(s->stepOutput(1));
    EXPECT_EQ(1, g_GeneratorChannels);
    // The one generated channel arrives on both speakers at full level, as the new voice has its
    // default volume.
    EXPECT_FLOAT_EQ(0.25f, cap.samples[0]);
    EXPECT_FLOAT_EQ(0.25f, cap.samples[1]);
}

TEST(AudioKitMix, ReverbRegionsAddATailThatRoutesLikeAnyUnit)
{
    zeruz_test::TempDir dir;
    // What reaches the output (the file), for a click with the listener inside or outside the region.
    auto render = [&](bool rerouted, float zoneX) {
        SystemOptions o;
        o.output = FMOD_OUTPUTTYPE_WAVWRITER;
        o.file = dir.File("reverb.wav");
        SystemPtr sys = StartSystem(o);
        EXPECT_NE(nullptr, sys);
        FMOD::System* s = sys.get();
        FMOD::ChannelGroup* master = nullptr;
        EXPECT_EQ(FMOD_OK, s->getMasterChannelGroup(&master));
        FMOD::ChannelGroup* fx = nullptr;
        EXPECT_EQ(FMOD_OK, s->createChannelGroup("FX", &fx));
        FMOD::DSP* unit = nullptr;
        EXPECT_EQ(FMOD_OK, s->createDSPByType(FMOD_DSP_TYPE_MIXER, &unit));
        EXPECT_EQ(FMOD_OK, master->addDSP(unit, nullptr)); // a unit at the master head, as hosts add one
        // In this variant the reverb unit is unhooked from the output and fed into the graph below
        // the master head. It must still sound when the listener is in the region.
        if (rerouted)
        {
            // The walk a host makes: the master head's output, its inputs by name.
            FMOD::DSP *head, *parent, *target;
            EXPECT_EQ(FMOD_OK, master->getDSPHead(&head));
            EXPECT_EQ(FMOD_OK, head->getOutput(0, &parent, nullptr));
            EXPECT_EQ(FMOD_OK, head->getInput(0, &target, nullptr));
            EXPECT_EQ(FMOD_OK, target->getInput(0, &target, nullptr));
            int inputs = 0;
            EXPECT_EQ(FMOD_OK, parent->getNumInputs(&inputs));
            int moved = 0;
            for (int n = 0; n < inputs; ++n)
            {
                FMOD::DSP* input = nullptr;
                char name[32];
                EXPECT_EQ(FMOD_OK, parent->getInput(n, &input, nullptr));
                EXPECT_EQ(FMOD_OK, input->getInfo(name, nullptr, nullptr, nullptr, nullptr));
                if (std::strcmp(name, "SFX Reverb") == 0)
                {
                    // Cuts the unit's outputs and keeps its inputs, so the voices go on feeding
                    // the reverb at its new place.
                    EXPECT_EQ(FMOD_OK, input->disconnectAll(false, true));
                    EXPECT_EQ(FMOD_OK, target->addInput(input, nullptr));
                    ++moved;
                    // Moving the unit changed the parent's input list, so the loop must not go on
                    // with the old count.
                    break;
                }
            }
            EXPECT_EQ(1, moved);
        }
        FMOD::Reverb* zone = nullptr;
        EXPECT_EQ(FMOD_OK, s->createReverb(&zone));
        FMOD_REVERB_PROPERTIES props{};
        props.Room = -1000;
        props.DecayTime = 1.5f;
        props.DecayHFRatio = 0.8f;
        props.Reverb = 200;
        EXPECT_EQ(FMOD_OK, zone->setProperties(&props));
        const FMOD_VECTOR at{zoneX, 0, 0};
        // Full effect within 10 units and none beyond 15. The listener stays at the origin, so
        // zoneX 0 puts it at the centre and zoneX 100 well outside.
        EXPECT_EQ(FMOD_OK, zone->set3DAttributes(&at, 10.0f, 15.0f));
        EXPECT_EQ(FMOD_OK, zone->setActive(true));
        // A burst of 480 frames at 0.8, or 10 ms, that does not loop. Everything after it must
        // come from the reverb.
        FMOD::Sound* click = MixSound(s, WavBytes(1, 1, 48000, 16, Pcm16(std::vector<float>(480, 0.8f))), FMOD_LOOP_OFF | FMOD_2D);
        FMOD::Channel* c = nullptr;
        EXPECT_EQ(FMOD_OK, s->playSound(FMOD_CHANNEL_FREE, click, false, &c));
        EXPECT_EQ(FMOD_OK, s->stepOutput(20));
        // Closing the system completes the WAV file, so this has to happen before the reader opens
        // it.
        sys.reset();
        SystemPtr reader = StartSystem();
        FMOD::Sound* wav = nullptr;
        EXPECT_EQ(FMOD_OK, reader->createSound(o.file.c_str(), FMOD_CREATESAMPLE, nullptr, &wav));
        float tail = 0;
        const std::vector<float> out = wav ? ReadAll(wav) : std::vector<float>{};
        // Starts right behind the click: 480 stereo frames are 960 samples. The largest value from
        // there on is the tail.
        for (size_t i = 2 * 480; i < out.size(); ++i)
            tail = std::fmax(tail, std::fabs(out[i]));
        return tail;
    };
    for (bool rerouted : {false, true})
    {
        SCOPED_TRACE(rerouted ? "rerouted below the master head" : "as built");
        EXPECT_GT(render(rerouted, 0.0f), 1e-3f);
        EXPECT_EQ(0.0f, render(rerouted, 100.0f)); // outside the region nothing follows the click
    }
}

// Zeros of both signs, a negative and a positive value, frame by frame.
FMOD_RESULT SignedZeros(FMOD_DSP_STATE*, float*, float* out, unsigned length, int, int outch)
{
    // Four frames per turn divide the 1024-frame block evenly, so each block starts again at -0.
    static const float kPattern[4] = {-0.0f, 0.0f, -0.25f, 0.5f};
    for (unsigned f = 0; f < length; ++f)
        for (int c = 0; c < outch; ++c)
            out[f * static_cast<unsigned>(outch) + static_cast<unsigned>(c)] = kPattern[f % 4];
    return FMOD_OK;
}

// Silent groups beside a playing one are mixed as their zeros would be:
// a silent input's +0 turns the voice's -0 into +0, unless its level is 0.
TEST(AudioKitMix, SilentInputsMixAsTheirZerosWould)
{
    SystemPtr sys = StartSystem();
    ASSERT_NE(nullptr, sys);
    FMOD::System* s = sys.get();
    Capture cap;
    cap.Attach(s);
    FMOD::ChannelGroup *live = nullptr, *empty = nullptr;
    KIT_OK(s->createChannelGroup("live", &live));
    FMOD_DSP_DESCRIPTION gen{};
    std::strcpy(gen.name, "signed zeros");
    gen.read = SignedZeros;
    FMOD::DSP* source = nullptr;
    KIT_OK(s->createDSP(&gen, &source));
    FMOD::Channel* voice = nullptr;
    KIT_OK(s->playDSP(FMOD_CHANNEL_FREE, source, true, &voice));
    KIT_OK(voice->setChannelGroup(live));
    KIT_OK(voice->setPaused(false));
    // The sign bits of the first four frames' left samples as the master
    // group's head receives them.
    auto block = [&] {
        // Compares sign bits because -0.0f == 0.0f is true, so an ordinary comparison could not
        // tell the two zeros apart.
        cap.samples.clear();
        EXPECT_EQ(FMOD_OK, s->stepOutput(1));
        std::vector<int> signs;
        for (size_t f = 0; f < 4 && 2 * f < cap.samples.size(); ++f)
            signs.push_back(std::signbit(cap.samples[2 * f]) ? 1 : 0);
        return signs;
    };
    EXPECT_EQ((std::vector<int> {1, 0, 1, 0}), block()); // the voice alone
    KIT_OK(s->createChannelGroup("empty", &empty));
    // The new group plays nothing but still adds +0, and -0 + +0 is +0. That clears the first sign
    // bit, while the sign of -0.25 stays.
    EXPECT_EQ((std::vector<int> {0, 0, 1, 0}), block());
    ASSERT_EQ(2048u, cap.samples.size());
    // Index 4 is the left sample of frame 2 and index 6 that of frame 3: adding a silent input
    // must not change real values.
    EXPECT_FLOAT_EQ(-0.25f, cap.samples[4]);
    EXPECT_FLOAT_EQ(0.5f, cap.samples[6]);
    FMOD::DSP* emptyHead = nullptr;
    FMOD::DSPConnection* emptyLink = nullptr;
    KIT_OK(empty->getDSPHead(&emptyHead));
    KIT_OK(emptyHead->getOutput(0, nullptr, &emptyLink));
    KIT_OK(emptyLink->setMix(0.0f));
    // At level 0 the empty group is left out of the sum, so the voice's -0 comes through again.
    EXPECT_EQ((std::vector<int> {1, 0, 1, 0}), block());
    KIT_OK(emptyLink->setMix(0.5f));
    // The group's level is now 0.5 * 0.25, small but not 0, so its +0 counts again.
    KIT_OK(empty->setVolume(0.25f));
    EXPECT_EQ((std::vector<int> {0, 0, 1, 0}), block());
    // Nothing playing: a block of +0.
    KIT_OK(voice->setPaused(true));
    EXPECT_EQ((std::vector<int> {0, 0, 0, 0}), block());
    // block() looked at the signs of the first four frames, and this loop checks the values of the
    // whole block.
    for (float v : cap.samples)
        ASSERT_EQ(0.0f, v);
    KIT_OK(source->release());
}
}
