// Mixers over a real kit system on the host-stepped output at 48 kHz: the
// graph, routing, mute and solo, the update with snapshots and exposed
// parameters, the built-in units, and stored constants that do not hold.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Audio/Public/mixer/AudioMixer.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "tests/Modules/Audio/AudioTestSupport.h"
#include "tests/platform/audiokit/KitTestUtil.h"
#include "tests/support/TempDir.h"
#include "tools/databuilder/AudioMixerAssets.h"

namespace
{
constexpr int kMixRate = 48000;
constexpr unsigned kMixBlock = 1024;

// The object comes back without being woken and belongs to the caller, which normally puts it into
// the rig's assets.
template<class T>
T* ProduceMixerObject()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// A manager, a temporary folder and a recording of the output for one test. Audio advances when
// Step is called and mixers when Update is called, so results do not depend on real time.
struct MixerRig
{
    zeruz_test::TempDir dir;
    AudioManagerFixture fixture{FMOD_OUTPUTTYPE_NOSOUND_STEPPED, false};
    kittest::Capture capture;
    // Destroyed from back to front, so the position in this list decides what outlives what.
    std::vector<Object*> assets;
    std::vector<GameObject*> objects;
    core::string previousFolder;

    MixerRig()
    {
        // Clips name their files by relative path, so the temporary folder becomes the current
        // directory until the rig is destroyed.
        previousFolder = GetFileSystem()->SetCurrentDirectory(dir.Path().c_str());
        // Rate and block size are set before waking the manager, which is why the fixture is made
        // with awake false. The capture attaches afterwards because it needs the running system.
        fixture.manager->m_SampleRate = kMixRate;
        fixture.manager->m_DSPBufferSize = kMixBlock;
        fixture.manager->AwakeFromLoad(0);
        capture.Attach(fixture.manager->GetFMODSystem());
    }
    // Game objects go first, since their sources refer to clips and groups. Assets follow in
    // reverse, which takes a mixer before its snapshots and groups and leaves the clips to the
    // end. The manager goes after everything that may still hold its sounds or channel groups.
    ~MixerRig()
    {
        for (GameObject* go : objects)
            DestroyObject(go);
        for (size_t i = assets.size(); i-- > 0;)
            DestroySingleObject(assets[i]);
        fixture.Destroy();
        GetFileSystem()->SetCurrentDirectory(previousFolder.c_str());
    }
    AudioManager& Manager() { return *fixture.manager; }
    // A fatal assertion here ends this helper but not the calling test, which carries on with its
    // next line.
    void Step(unsigned blocks) { ASSERT_EQ(FMOD_OK, Manager().GetFMODSystem()->stepOutput(blocks)); }
    void Update(float dt = 0.02f) { Manager().Update(dt, dt); }

    // A mixer of the description, with an object for every group and snapshot.
    AudioMixer* Mixer(MixerDescription& d, const char* name = "Mixer")
    {
        // The description is taken by reference and its object fields are filled in, so tests can
        // later reach a group as d.groups[i].object. The objects must exist before
        // WriteMixerObjects connects them to the mixer.
        for (auto& g : d.groups)
            assets.push_back(g.object = ProduceMixerObject<AudioMixerGroup>());
        for (auto& s : d.snapshots)
            assets.push_back(s.object = ProduceMixerObject<AudioMixerSnapshot>());
        AudioMixer* mixer = ProduceMixerObject<AudioMixer>();
        assets.push_back(mixer);
        mixer->SetName(name);
        WriteMixerObjects(d, *mixer);
        mixer->AwakeFromLoad(0);
        return mixer;
    }
    // A looping mono clip of constant value.
    AudioSource* Tone(float value, AudioMixerGroup* output, const char* file = "tone.wav")
    {
        // 4800 frames at 48 kHz last 0.1 s, matching m_Length below. That is less than five blocks
        // of 1024, so the source loops to keep sounding through longer steps.
        dir.Write(file, kittest::WavBytes(1, 1, kMixRate, 16, kittest::Pcm16(std::vector<float>(4800, value))));
        AudioClip* clip = ProduceMixerObject<AudioClip>();
        // Put at the front so that the backward teardown destroys clips after the mixers and
        // groups.
        assets.insert(assets.begin(), clip);
        clip->Reset();
        clip->m_Resource.m_Source = file;
        clip->m_Resource.m_Size = zeruz_test::ReadFile(dir.File(file)).size();
        clip->m_Frequency = kMixRate;
        clip->m_Channels = 1;
        clip->m_BitsPerSample = 16;
        clip->m_Length = 0.1f;
        GameObject* go = CreateGameObjectWithComponents(file, {"Transform", "AudioSource"});
        objects.push_back(go);
        AudioSource* source = go->QueryComponent<AudioSource>();
        source->m_Loop = true;
        // Without a group the ID is 0 and the source is not routed into a mixer.
        source->m_OutputAudioMixerGroup.m_InstanceID = output ? output->GetInstanceID() : 0;
        source->SetClip(clip);
        return source;
    }
    // The largest left sample of the last block mixed.
    float LastBlockPeak() const
    {
        float peak = 0.0f;
        const size_t n = capture.samples.size();
        // Samples are interleaved stereo, so one block is 2048 floats and a step of 2 stays on the
        // left channel. With 8192 floats captured the scan starts at 6144. With less than a block
        // it starts at 0, and with nothing captured the peak is 0.
        for (size_t i = n >= kMixBlock * 2 ? n - kMixBlock * 2 : 0; i < n; i += 2)
            peak = std::max(peak, std::fabs(capture.samples[i]));
        return peak;
    }
};

MixerDescription::Snapshot MixerSnapshotNamed(const char* name)
{
    MixerDescription::Snapshot s;
    s.name = name;
    return s;
}

// Group 0 is the master and the children follow in the order given, all directly under it:
// {"Music", "SFX"} become groups 1 and 2. Snapshot 0 has no values of its own, so it stands for
// the defaults.
MixerDescription MasterWith(std::initializer_list<const char*> children, const char* master = "Master")
{
    MixerDescription d;
    d.groups.push_back({master});
    for (const char* c : children)
    {
        MixerDescription::Group g;
        g.name = c;
        g.parent = 0;
        d.groups.push_back(g);
    }
    d.snapshots.push_back(MixerSnapshotNamed("Snapshot"));
    return d;
}

// A kit low-pass on the group with a wet level.
MixerDescription::Effect LowpassWithWet(int group, float wetDecibels)
{
    MixerDescription::Effect lowpass;
    lowpass.type = FMOD_DSP_TYPE_LOWPASS;
    lowpass.group = group;
    lowpass.hasWet = true;
    lowpass.wetDecibels = wetDecibels;
    return lowpass;
}

// Returns null when the group has no parent or the call fails.
FMOD::ChannelGroup* ParentOf(FMOD::ChannelGroup* group)
{
    FMOD::ChannelGroup* parent = nullptr;
    group->getParentGroup(&parent);
    return parent;
}
}

TEST(AudioMixerGraph, SoloMutesTheMasterAndRoutesItsSourcesToTheMuteGroup)
{
    MixerRig rig;
    MixerDescription d = MasterWith({"Music", "SFX"});
    d.groups[1].solo = true;
    AudioMixer* mixer = rig.Mixer(d);
    ASSERT_TRUE(mixer->PrepareRuntime());
    AudioMixerRuntime& r = *mixer->GetRuntime();
    // With Music soloed, sources aimed at the master or at SFX are sent to the mute group, while
    // Music keeps its own group. The master's group cannot simply be silenced, because Music is
    // heard through it.
    EXPECT_EQ(mixer->GetGroupChannelGroup(d.groups[0].object->m_GroupID), r.muteGroup);
    EXPECT_EQ(mixer->GetGroupChannelGroup(d.groups[2].object->m_GroupID), r.muteGroup);
    EXPECT_EQ(mixer->GetGroupChannelGroup(d.groups[1].object->m_GroupID), r.groups[1]);
    // The master itself plays, under the manager's effect group.
    EXPECT_EQ(ParentOf(r.groups[0]), rig.Manager().GetChannelGroup_FX_UseVolume());

    AudioSource* straight = rig.Tone(0.5f, d.groups[0].object, "straight.wav");
    straight->Play();
    // The update comes before the steps so that routing is in place when mixing starts. The peak
    // is read from the last of the four blocks, which leaves the start of playback out of the
    // measurement.
    rig.Update();
    rig.Step(4);
    EXPECT_EQ(rig.LastBlockPeak(), 0.0f);
    EXPECT_EQ(ParentOf(straight->m_wetGroup), r.muteGroup);
    // Stopped so that the next peak can come from the soloed source alone.
    straight->Stop(true);
    AudioSource* soloed = rig.Tone(0.5f, d.groups[1].object, "soloed.wav");
    soloed->Play();
    rig.Update();
    rig.Step(4);
    EXPECT_GT(rig.LastBlockPeak(), 0.1f);
}

TEST(AudioMixerGraph, ExposedVolumeScalesTheMusicByTheDecibelConversion)
{
    MixerRig rig;
    MixerDescription d = MasterWith({"Music"});
    // The snapshot holds the group at -6 dB, and exposing the same value lets SetFloat replace it
    // with 0 dB later.
    d.snapshots[0].values[d.Volume(1)] = -6.0f;
    d.exposed.push_back({"MusicVolume", d.Volume(1)});
    rig.Mixer(d);
    AudioMixer* mixer = static_cast<AudioMixer*>(d.groups[1].object->GetAudioMixer());
    AudioSource* music = rig.Tone(0.5f, d.groups[1].object);
    // PrepareRuntime is not called in this test; the mixer has to be brought up by the source
    // playing into it, and SetFloat below succeeds just if that happened.
    music->Play();
    rig.Update();
    rig.Step(4);
    const float quiet = rig.LastBlockPeak();
    ASSERT_TRUE(mixer->SetFloat("MusicVolume", 0.0f));
    rig.Update();
    rig.Step(4);
    const float full = rig.LastBlockPeak();
    ASSERT_GT(full, 0.1f);
    // Comparing two peaks cancels any other gain on the path, leaving the ratio 10^(-6/20), about
    // 0.501. The next check pins the conversion to that number, so the function is not merely
    // compared with itself.
    EXPECT_NEAR(quiet / full, MixerDecibelsToGain(-6.0f), 1e-4f);
    EXPECT_NEAR(MixerDecibelsToGain(-6.0f), 0.501f, 0.003f);
    float read = 0.0f;
    EXPECT_TRUE(mixer->GetFloat("MusicVolume", &read));
    EXPECT_EQ(read, 0.0f);
}

TEST(AudioMixerGraph, SubPathsMatchAsPlainSubstringsInTreeOrder)
{
    MixerRig rig;
    MixerDescription d = MasterWith({"Music", "SFX", "Music2"});
    AudioMixer* mixer = rig.Mixer(d);
    // Turns indices in the description into instance IDs, the form in which FindMatchingGroups
    // answers. Order matters in the comparison.
    auto ids = [&](std::initializer_list<int> groups) {
        std::vector<int32_t> v;
        for (int g : groups)
            v.push_back(d.groups[static_cast<size_t>(g)].object->GetInstanceID());
        return v;
    };
    // The paths are Master, Master/Music, Master/SFX and Master/Music2, so "Music" is found in
    // groups 1 and 3.
    EXPECT_EQ(mixer->FindMatchingGroups("Music"), ids({1, 3}));
    EXPECT_EQ(mixer->FindMatchingGroups(""), ids({0, 1, 2, 3}));
    EXPECT_EQ(mixer->FindMatchingGroups("Master/SFX"), ids({2}));
    // Here both "MusicMaster" and "MusicMaster/Music" contain the text, so the match covers the
    // whole path and not just its last part.
    MixerDescription named = MasterWith({"Music"}, "MusicMaster");
    EXPECT_EQ(rig.Mixer(named, "Other")->FindMatchingGroups("Music").size(), 2u);
}

TEST(AudioMixerGraph, OutputsIntoOtherMixersAndTheirFailures)
{
    {
        MixerRig rig;
        MixerDescription top = MasterWith({"Music"});
        MixerDescription nested = MasterWith({});
        AudioMixer* a = rig.Mixer(top, "Top");
        AudioMixer* b = rig.Mixer(nested, "Nested");
        b->m_OutputGroup.m_InstanceID = top.groups[1].object->GetInstanceID();
        // Preparing the nested mixer also brings up the one it feeds: a is not prepared by the
        // test, yet its runtime is read on the next line.
        ASSERT_TRUE(b->PrepareRuntime());
        EXPECT_EQ(ParentOf(b->GetRuntime()->groups[0]), a->GetRuntime()->groups[1]);
        AudioLogCapture log;
        // b's master sits under a group that belongs to a, so b cannot stay loaded once a is gone.
        a->UnloadRuntime();
        EXPECT_EQ(b->GetRuntime(), nullptr);
        rig.Update();
        EXPECT_EQ(log.CountContaining("Mixer is not initialized"), 2u); // each mixer's update
        EXPECT_FALSE(b->SetFloat("x", 1.0f));
    }
    {
        // A group the other mixer's constant does not know.
        MixerRig rig;
        MixerDescription top = MasterWith({"Music"});
        MixerDescription nested = MasterWith({});
        rig.Mixer(top, "Top");
        AudioMixer* b = rig.Mixer(nested, "Nested");
        // The other mixer's constant was built with the old GUID, so the group object still
        // resolves but its ID is no longer found there. Preparing still succeeds, with the output
        // falling back to the manager's effect group.
        top.groups[1].object->m_GroupID = GenerateRandomGUID();
        b->m_OutputGroup.m_InstanceID = top.groups[1].object->GetInstanceID();
        AudioLogCapture log;
        ASSERT_TRUE(b->PrepareRuntime());
        EXPECT_GE(log.CountContaining("Invalid AudioMixerGroup output for mixer: Nested, routing directly to device output."), 1u);
        EXPECT_EQ(ParentOf(b->GetRuntime()->groups[0]), rig.Manager().GetChannelGroup_FX_UseVolume());
    }
}

TEST(AudioMixerGraph, UnloadingAMixerUnloadsTheChainRoutedIntoIt)
{
    // Chain a <- b <- c (each routed into the one before), d stands alone.
    struct Case
    {
        int unload;
        bool loadedAfter[4];
    };
    // Unloading spreads towards the mixers that feed the unloaded one and not towards its target.
    // Unloading 1 takes 2 with it, while 0 stays.
    const Case cases[] = {
        {0, {false, false, false, true}},
        {1, {true, false, false, true}},
        {2, {true, true, false, true}}, // nothing is routed into the last one
        {3, {true, true, true, false}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.unload);
        MixerRig rig;
        // The first two mixers have a child group to act as the target of the next one in the
        // chain.
        MixerDescription d[4] = {MasterWith({"Into"}), MasterWith({"Into"}), MasterWith({}), MasterWith({})};
        AudioMixer* m[4];
        for (int i = 0; i < 4; ++i)
            m[i] = rig.Mixer(d[i], ("Mixer" + std::to_string(i)).c_str());
        m[1]->m_OutputGroup.m_InstanceID = d[0].groups[1].object->GetInstanceID();
        m[2]->m_OutputGroup.m_InstanceID = d[1].groups[1].object->GetInstanceID();
        for (AudioMixer* mixer : m)
            ASSERT_TRUE(mixer->PrepareRuntime());
        ASSERT_EQ(ParentOf(m[2]->GetRuntime()->groups[0]), m[1]->GetRuntime()->groups[1]);
        // A fresh rig per case means that each unload starts from four loaded mixers. The constant
        // is expected to go together with the runtime.
        m[c.unload]->UnloadRuntime();
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(m[i]->GetRuntime() != nullptr, c.loadedAfter[i]) << i;
            EXPECT_EQ(m[i]->GetConstant() != nullptr, c.loadedAfter[i]) << i;
        }
    }
}

TEST(AudioMixerGraph, MissingPluginAndSendsWithoutTargets)
{
    MixerRig rig;
    MixerDescription d = MasterWith({"Music"});
    // An effect whose plug-in cannot be found costs one error and its DSP, but the mixer still
    // loads.
    MixerDescription::Effect plugin;
    plugin.group = 1;
    plugin.plugin = "Nowhere Reverb";
    d.effects.push_back(plugin);
    // A send with no target is not an error: the single line logged belongs to the plug-in above.
    MixerDescription::Effect lonelySend;
    lonelySend.type = -3;
    lonelySend.group = 1;
    lonelySend.hasWet = true;
    d.effects.push_back(lonelySend);
    AudioMixer* mixer = rig.Mixer(d);
    AudioLogCapture log;
    ASSERT_TRUE(mixer->PrepareRuntime());
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(log.Contains("Audio effect Nowhere Reverb could not be found. Check that the project contains the correct native audio plugin libraries and that the importer settings are set up correctly."));
    // Both effects keep their places in the array with a null DSP, so effect indices still agree
    // with the description.
    EXPECT_EQ(mixer->GetRuntime()->effects[0].dsp, nullptr);
    EXPECT_EQ(mixer->GetRuntime()->effects[1].dsp, nullptr);
}

TEST(AudioMixerUpdate, TransitionsOverridesAndSuspension)
{
    MixerRig rig;
    MixerDescription d = MasterWith({"Music"});
    d.snapshots.push_back(MixerSnapshotNamed("Loud"));
    d.snapshots[1].values[d.Volume(1)] = -20.0f; // linear
    d.snapshots[1].values[d.Pitch(1)] = 2.0f;    // type 4
    d.snapshots[1].values[d.Volume(0)] = -40.0f; // type 5
    // The transition list belongs to the snapshot being moved to. Values it does not mention, such
    // as Volume(1), move linearly.
    d.snapshots[1].transitions = {{d.Pitch(1), 4}, {d.Volume(0), 5}};
    d.exposed.push_back({"Held", d.Volume(1)});
    AudioMixer* mixer = rig.Mixer(d);
    ASSERT_TRUE(mixer->PrepareRuntime());
    AudioMixerRuntime& r = *mixer->GetRuntime();
    // Duration 0 reaches the target in the same update.
    mixer->JumpToSnapshot(d.snapshots[1].object);
    mixer->UpdateMixer(0.0f);
    EXPECT_EQ(r.currentValues[d.Volume(1)], -20.0f);
    EXPECT_EQ(r.currentValues[d.Volume(0)], -40.0f);
    // A timed transition back: types 0, 4 and 5 after a quarter.
    r.StartTransition(0, 1.0f);
    // A quarter of the way from -20 to 0 is -15, and from pitch 2 to 1 it is 1.75.
    mixer->UpdateMixer(0.25f);
    EXPECT_FLOAT_EQ(r.currentValues[d.Volume(1)], -15.0f);
    EXPECT_FLOAT_EQ(r.currentValues[d.Pitch(1)], 1.75f); // snapshot 0 has no transition list: linear
    r.StartTransition(1, 1.0f);
    // A step this small leaves a linear value almost where it was, so reaching exactly 2 proves
    // the immediate switch.
    mixer->UpdateMixer(1e-6f);
    EXPECT_EQ(r.currentValues[d.Pitch(1)], 2.0f); // type 4 switches at once
    EXPECT_NE(r.currentValues[d.Volume(0)], -40.0f); // type 5 waits
    // Remembered to show that asking again for the same target changes the duration without
    // starting over.
    const float progress = r.progress;
    r.StartTransition(1, 4.0f); // same target: progress kept
    EXPECT_EQ(r.progress, progress);
    EXPECT_EQ(r.duration, 4.0f);
    // Four seconds cover the whole new duration, and the type 5 value switches at the end.
    mixer->UpdateMixer(4.0f);
    EXPECT_EQ(r.currentValues[d.Volume(0)], -40.0f);

    // An override holds against every transition until unset.
    ASSERT_TRUE(mixer->SetFloat("Held", -3.0f));
    // The snapshots want 0 and -20 dB here. Each transition is replaced after 0.3 of its 0.5 s, so
    // the override is tested against unfinished ones as well.
    for (int s : {0, 1, 0})
    {
        r.StartTransition(s, 0.5f);
        mixer->UpdateMixer(0.3f);
        EXPECT_EQ(r.currentValues[d.Volume(1)], -3.0f);
    }
    ASSERT_TRUE(mixer->UnsetFloat("Held"));
    // The last transition had run 0.3 of 0.5 s. Another 0.3 s finishes it, and the value lands on
    // snapshot 0's 0 dB.
    mixer->UpdateMixer(0.3f);
    EXPECT_EQ(r.currentValues[d.Volume(1)], 0.0f);

    AudioLogCapture log;
    EXPECT_FALSE(mixer->SetFloat("Nope", 1.0f));
    EXPECT_EQ(log.CountContaining("Exposed name does not exist: Nope"), 1u);
    EXPECT_EQ(log.lines.size(), 1u);

    // Nothing plays: suspended by the first update (threshold 10000).
    FMOD::DSP* head = nullptr;
    // Suspension shows as an inactive DSP head on the group, together with a countdown of -1.
    r.groups[0]->getDSPHead(&head);
    bool active = true;
    head->getActive(&active);
    EXPECT_FALSE(active);
    EXPECT_EQ(r.groupFaders[0].countdown.load(), -1);

    // Never suspended when suspension is off.
    MixerDescription awake = MasterWith({});
    AudioMixer* never = rig.Mixer(awake, "Awake");
    never->m_EnableSuspend = false;
    ASSERT_TRUE(never->PrepareRuntime());
    // 250 silent blocks, 256000 frames or about 5.3 s, with updates in between: far more than the
    // threshold that suspended the other mixer.
    for (int i = 0; i < 5; ++i)
    {
        rig.Step(50);
        rig.Update();
    }
    never->GetRuntime()->groups[0]->getDSPHead(&head);
    head->getActive(&active);
    EXPECT_TRUE(active);
}

TEST(AudioMixerUpdate, MinusEightyDecibelsIsSilenceAndBypassesTheEffect)
{
    // The plain formula would give 0.0001 at -80 dB; the conversion treats that value as exact
    // silence, while -79.9 still gives a small gain.
    EXPECT_EQ(MixerDecibelsToGain(-80.0f), 0.0f);
    EXPECT_GT(MixerDecibelsToGain(-79.9f), 0.0f);
    MixerRig rig;
    MixerDescription d = MasterWith({"Music"});
    // The effect starts at the silent wet level, and the second snapshot raises it to 0 dB, which
    // is a gain of 1.
    d.effects.push_back(LowpassWithWet(1, -80.0f));
    d.snapshots.push_back(MixerSnapshotNamed("Wet"));
    d.snapshots[1].values[d.Wet(0)] = 0.0f;
    AudioMixer* mixer = rig.Mixer(d);
    ASSERT_TRUE(mixer->PrepareRuntime());
    MixerEffectInstance& fx = mixer->GetRuntime()->effects[0];
    ASSERT_NE(fx.dsp, nullptr);
    bool bypass = false;
    // Read before the first UpdateMixer, so preparing the runtime must already have applied the
    // starting values.
    fx.dsp->getBypass(&bypass);
    EXPECT_TRUE(bypass);
    EXPECT_EQ(fx.level.load(), 0.0f);
    mixer->JumpToSnapshot(d.snapshots[1].object);
    mixer->UpdateMixer(0.0f);
    fx.dsp->getBypass(&bypass);
    EXPECT_FALSE(bypass);
    EXPECT_EQ(fx.level.load(), 1.0f);
}

TEST(AudioMixerEffects, FaderRampsCopiesAndMeasures)
{
    constexpr unsigned frames = 1024;
    std::vector<float> in(frames * 2), out(frames * 2);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = std::sin(static_cast<float>(i) * 0.01f) * 0.7f;
    MixerFaderState state;
    // Drives the fader directly, without a mixer: the gain goes from 1 to 0 in the first block
    // while the countdown runs.
    state.flags = kFaderApplyGain | kFaderMeasure;
    state.currentGain = 1.0f;
    state.targetGain = 0.0f;
    state.countdown = 1500;
    InitFaderCoefficients(state, 48000);
    MixerFaderProcess(state, in.data(), out.data(), frames, 2);
    EXPECT_EQ(state.currentGain.load(), 0.0f);
    EXPECT_EQ(out[0], in[0]);
    // The ramp is linear over the block: frame 0 has gain 1 and frame 1023 has 1 - 1023/1024 =
    // 1/1024.
    EXPECT_FLOAT_EQ(out[(frames - 1) * 2], in[(frames - 1) * 2] / static_cast<float>(frames));
    // The countdown falls by the frames processed, 1500 to 476. The next block is longer than what
    // is left, and the result stops at 0 instead of turning negative.
    EXPECT_EQ(state.countdown.load(), 1500 - 1024);
    MixerFaderProcess(state, in.data(), out.data(), frames, 2);
    EXPECT_EQ(state.countdown.load(), 0);
    for (float v : out)
        ASSERT_EQ(v, 0.0f);
    // Within 0.001 of 1: bit for bit, current gain left where it was.
    state.targetGain = 1.0009f;
    MixerFaderProcess(state, in.data(), out.data(), frames, 2);
    EXPECT_EQ(std::memcmp(in.data(), out.data(), in.size() * sizeof(float)), 0);
    // Still 0 from the fade above, which shows that the plain copy does not touch the ramp's
    // state.
    EXPECT_EQ(state.currentGain.load(), 0.0f);
    // The smoothing covers 99% of a step in 0.3 s.
    EXPECT_NEAR(std::pow(1.0f - state.coefficient, 0.3f * 48000.0f), 0.01f, 0.004f);
}

TEST(AudioMixerEffects, DuckSendAndReceive)
{
    constexpr unsigned frames = 256;
    std::vector<float> in(frames * 2, 0.5f), out(frames * 2), side(frames * 2, 0.0f);
    DuckVolumeState duck{};
    const float params[7] = {-10, 2, 0.1f, 0.3f, 6.0f, 10, 1};
    std::memcpy(duck.params, params, sizeof(params));
    // The side chain is silent, so nothing is ducked and just the 6 dB of makeup gain from the
    // fifth parameter remains: 0.5 x 1.995, about 0.998.
    MixerDuckProcess(duck, side.data(), in.data(), out.data(), frames, 2, 48000);
    const float makeup = std::pow(10.0f, 6.0f * 0.05f);
    EXPECT_NEAR(out.back(), 0.5f * makeup, 1e-5f);
    // Attack 0 follows a loud side chain at once and ducks.
    duck = DuckVolumeState{};
    const float fast[7] = {-30, 10, 0, 0.3f, 0, 0, 1};
    std::memcpy(duck.params, fast, sizeof(fast));
    std::fill(side.begin(), side.end(), 0.9f);
    MixerDuckProcess(duck, side.data(), in.data(), out.data(), frames, 2, 48000);
    // The envelope follows the squared level, 0.9 x 0.9 = 0.81, and with attack 0 it gets there
    // within this one block.
    EXPECT_NEAR(duck.envelope, 0.81f, 1e-5f);
    EXPECT_LT(out.back(), 0.5f * 0.2f);

    // A send from 0 to 1 ramps over one block; a receive adds what it got.
    MixerEffectInstance send;
    send.level = 1.0f;
    std::fill(side.begin(), side.end(), 0.0f);
    MixerSendProcess(send, side.data(), in.data(), out.data(), frames, 2);
    EXPECT_EQ(out, in);
    EXPECT_EQ(side[0], 0.0f);
    // Index 256 in interleaved stereo is the left sample of frame 128, halfway through the ramp:
    // level 0.5 times input 0.5 adds 0.25.
    EXPECT_NEAR(side[frames], 0.5f * 0.5f, 1e-5f);
    EXPECT_NEAR(send.sendRampLevel, 1.0f, 1e-5f);
    // At a steady level the next block adds exactly level x input; the
    // output still passes the input through.
    send.level = 0.5f;
    // Setting the ramp's level equal to the target means there is nothing left to ramp.
    send.sendRampLevel = 0.5f;
    std::fill(side.begin(), side.end(), 0.25f);
    // Multiples of 1/64 keep these products and sums exact in float, so equality can be tested.
    // Sample 64 is 1.0 and gives 0.25 + 0.5 = 0.75.
    std::vector<float> ramp(frames * 2);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i) / 64.0f;
    MixerSendProcess(send, side.data(), ramp.data(), out.data(), frames, 2);
    EXPECT_EQ(out, ramp);
    for (size_t i = 0; i < side.size(); ++i)
        ASSERT_EQ(side[i], 0.25f + 0.5f * ramp[i]) << i;
}

TEST(AudioMixerConstantChecks, BrokenConstantsAreRefusedWithOneError)
{
    // Each case damages one thing in an otherwise good constant and names a piece of the expected
    // error. "no snapshot" also clears the GUID list, so that the two arrays stay equally long and
    // the check on parallel arrays is not the one that answers.
    struct Case
    {
        const char* name;
        std::function<void(AudioMixerConstant&)> damage;
        const char* why;
    } cases[] = {
        {"self parent", [](AudioMixerConstant& c) { c.groups[1].parentConstantIndex = 1; }, "invalid parent index"},
        {"cycle", [](AudioMixerConstant& c) { c.groups[1].parentConstantIndex = 2; c.groups[2].parentConstantIndex = 1; }, "parent cycle"},
        {"parent past count", [](AudioMixerConstant& c) { c.groups[2].parentConstantIndex = 9; }, "invalid parent index"},
        {"send target", [](AudioMixerConstant& c) { c.effects[0].sendTargetEffectIndex = 5; }, "effect index out of range"},
        {"effect group", [](AudioMixerConstant& c) { c.effects[0].groupConstantIndex = 3; }, "belongs to no group"},
        {"short values", [](AudioMixerConstant& c) { c.snapshots[1].values.pop_back(); }, "values for"},
        {"parameter index", [](AudioMixerConstant& c) { c.effects[0].parameterIndices.push_back(99); }, "past the parameter count"},
        {"group names", [](AudioMixerConstant& c) { c.groupNameBuffer.resize(c.groupNameBuffer.size() - 1); }, "past the name buffer"},
        {"no snapshot", [](AudioMixerConstant& c) { c.snapshots.clear(); c.snapshotGUIDs.clear(); }, "no snapshots"},
        {"uneven arrays", [](AudioMixerConstant& c) { c.groupGUIDs.pop_back(); }, "parallel arrays"},
    };
    for (const Case& k : cases)
    {
        MixerRig rig;
        // Gives groups 0 to 2, two snapshots and one effect, which the damage functions rely on.
        // Group index 3 is therefore the first invalid one.
        MixerDescription d = MasterWith({"Music", "SFX"});
        d.snapshots.push_back(MixerSnapshotNamed("Other"));
        MixerDescription::Effect send;
        send.type = -3;
        send.group = 1;
        d.effects.push_back(send);
        AudioMixer* mixer = rig.Mixer(d);
        std::unique_ptr<AudioMixerConstant> constant = BuildMixerConstant(d);
        k.damage(*constant);
        // Replaces the good constant that Mixer wrote, so loading sees the damaged one.
        mixer->SetConstant(std::move(constant));
        AudioLogCapture log;
        EXPECT_FALSE(mixer->PrepareRuntime()) << k.name;
        // Exactly one line: checking stops at the first problem and the refusal is not reported
        // again further up.
        ASSERT_EQ(log.lines.size(), 1u) << k.name;
        EXPECT_TRUE(log.Contains(k.why)) << k.name << ": " << log.lines[0];
        // After the refusal there is no runtime, so SetFloat fails too and logs its own error.
        EXPECT_FALSE(mixer->SetFloat("x", 0.0f));
        EXPECT_EQ(log.CountContaining("Mixer is not initialized"), 1u) << k.name;
    }
}

TEST(AudioMixerConstantChecks, StoredFormRoundTripsAndAliasIdsLoadTheClasses)
{
    MixerRig rig;
    MixerDescription d = MasterWith({"Music"});
    MixerDescription::Effect duck;
    duck.type = -5;
    duck.group = 1;
    duck.parameters = {-10, 2, 0.1f, 0.3f, 0, 10, 1};
    d.effects.push_back(duck);
    d.exposed.push_back({"MusicVolume", d.Volume(1)});
    AudioMixer* mixer = rig.Mixer(d);
    std::vector<uint8_t> bytes;
    WriteObjectToVector(*mixer, bytes, kReadWriteFromSerializedFile);
    AudioMixer* back = ProduceMixerObject<AudioMixer>();
    rig.assets.push_back(back);
    ReadObjectFromVector(*back, bytes, kReadWriteFromSerializedFile);
    ASSERT_NE(back->GetConstant(), nullptr);
    EXPECT_EQ(back->GetConstant()->effects[0].parameterIndices.size(), 7u);
    // Exposed names are stored as hashes, not as text.
    EXPECT_EQ(back->GetConstant()->exposedParameterNames[0], MixerNameHash("MusicVolume"));
    EXPECT_EQ(back->GetConstant()->groupNameBuffer, mixer->GetConstant()->groupNameBuffer);
    std::vector<uint8_t> again;
    WriteObjectToVector(*back, again, kReadWriteFromSerializedFile);
    // Writing the copy again and comparing bytes also covers stored fields that the checks above
    // do not look at.
    EXPECT_EQ(again, bytes);

    // Without a constant: one error, and a constant of zero counts written.
    AudioMixer* empty = ProduceMixerObject<AudioMixer>();
    rig.assets.push_back(empty);
    empty->SetName("Empty");
    AudioLogCapture log;
    std::vector<uint8_t> emptyBytes;
    WriteObjectToVector(*empty, emptyBytes, kReadWriteFromSerializedFile);
    EXPECT_EQ(log.CountContaining("Unable to generate valid runtime data for serialization of AudioMixer: Empty."), 1u);
    AudioMixer* emptyBack = ProduceMixerObject<AudioMixer>();
    rig.assets.push_back(emptyBack);
    ReadObjectFromVector(*emptyBack, emptyBytes, kReadWriteFromSerializedFile);
    // Reading gives an empty constant, not a null one, so a loaded mixer differs here from one
    // that was just produced.
    ASSERT_NE(emptyBack->GetConstant(), nullptr);
    EXPECT_TRUE(emptyBack->GetConstant()->groups.empty());

    // The table has to be built before the lookups that follow.
    ClassIDRemapTable::Build();
    EXPECT_EQ(ClassIDRemapTable::Remap(241), 240);
    EXPECT_EQ(ClassIDRemapTable::Remap(243), 273);
    EXPECT_EQ(ClassIDRemapTable::Remap(245), 272);
}

// A description's exposed effect parameter: the name set by a script moves
// the effect's own parameter in the kit, and the wet level its mix; names of
// effects or parameters the mixer lacks are refused with a clear error.
TEST(AudioMixerUpdate, ExposedEffectParametersReachTheirEffects)
{
    MixerRig rig;
    MixerDescription d = MasterWith({"Music"});
    d.effects.push_back(LowpassWithWet(1, 0.0f));
    // Two parameters make 0 and 1 the valid indices, which is why "2" is refused further down.
    d.effects[0].parameters = {5000.0f, 1.0f};
    AudioMixer* mixer = rig.Mixer(d);
    std::string error;
    // The values are the exposed name, the kind, the effect index, and then a parameter index or
    // the word "wet".
    ASSERT_TRUE(ApplyMixerField(d, *mixer, "expose", {"Cutoff", "effect", "0", "0"}, nullptr, nullptr, error)) << error;
    ASSERT_TRUE(ApplyMixerField(d, *mixer, "expose", {"Wet", "effect", "0", "wet"}, nullptr, nullptr, error)) << error;
    EXPECT_EQ(d.exposed[0].second, d.EffectParameter(0, 0));
    EXPECT_EQ(d.exposed[1].second, d.Wet(0));
    // The rig woke the mixer before anything was exposed, so it is woken again to take in the
    // changed description.
    mixer->AwakeFromLoad(0);
    ASSERT_TRUE(mixer->PrepareRuntime());
    mixer->UpdateMixer(0.0f);
    MixerEffectInstance& fx = mixer->GetRuntime()->effects[0];
    ASSERT_NE(fx.dsp, nullptr);
    float cutoff = 0.0f;
    ASSERT_EQ(FMOD_OK, fx.dsp->getParameter(0, &cutoff, nullptr, 0));
    EXPECT_EQ(cutoff, 5000.0f);
    EXPECT_EQ(fx.level.load(), 1.0f);
    ASSERT_TRUE(mixer->SetFloat("Cutoff", 800.0f));
    ASSERT_TRUE(mixer->SetFloat("Wet", -6.0f));
    // SetFloat records the value; the test runs an update before reading the kit, since that is
    // what carries values to the DSP and the wet level.
    mixer->UpdateMixer(0.0f);
    ASSERT_EQ(FMOD_OK, fx.dsp->getParameter(0, &cutoff, nullptr, 0));
    EXPECT_EQ(cutoff, 800.0f);
    EXPECT_NEAR(fx.level.load(), MixerDecibelsToGain(-6.0f), 1e-6f);
    float read = 0.0f;
    EXPECT_TRUE(mixer->GetFloat("Cutoff", &read));
    EXPECT_EQ(read, 800.0f);

    struct Refused
    {
        std::vector<std::string> values;
        const char* error;
    };
    // Covers an index past the end, a negative one, and a parameter given by name, which is
    // refused because parameters are addressed by number.
    const Refused refused[] = {
        {{"X", "effect", "1", "0"}, "no mixer effect '1'"},
        {{"X", "effect", "-1", "0"}, "no mixer effect '-1'"},
        {{"X", "effect", "0", "2"}, "mixer effect 0 has no parameter '2'"},
        {{"X", "effect", "0", "cutoff"}, "mixer effect 0 has no parameter 'cutoff'"},
    };
    for (const Refused& r : refused)
    {
        // Cleared so that a message from the previous case cannot satisfy the comparison.
        error.clear();
        EXPECT_FALSE(ApplyMixerField(d, *mixer, "expose", r.values, nullptr, nullptr, error));
        EXPECT_EQ(error, r.error);
    }
    // The same effect with its wet level switched off: "wet" was accepted above and is now
    // refused.
    d.effects[0].hasWet = false;
    error.clear();
    EXPECT_FALSE(ApplyMixerField(d, *mixer, "expose", {"X", "effect", "0", "wet"}, nullptr, nullptr, error));
    EXPECT_EQ(error, "mixer effect 0 has no wet level");
    // Still just Cutoff and Wet: a refused request leaves the description unchanged.
    EXPECT_EQ(d.exposed.size(), 2u);
}
