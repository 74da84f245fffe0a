// The managed audio API through its internal calls, over a real audio
// manager on the host-stepped output, real sources, clips and mixers, and
// a scripting domain whose wrappers are the audio module's classes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioCustomFilter.h"
#include "Modules/Audio/Public/AudioFilter.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/AudioScriptingClasses.h"
#include "Modules/Audio/Public/AudioModule.h"
#include "Modules/Audio/Public/AudioSampleProvider.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Audio/Public/mixer/AudioMixer.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Export/Objects/ObjectBindings.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Mono/ManagedAttributeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Transform/Transform.h"
#include "platform/audiokit/HostSettings.h"
#include "platform/managed/ManagedRuntime.h"
#include "scripting-api/ZeruzEngine.AudioModule/AudioModule.h"
#include "tests/platform/audiokit/KitTestUtil.h"
#include "tests/scripting-api/ZeruzEngine.AudioModule/AudioScriptingDomain.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/ThrownException.h"
#include "tests/support/TempDir.h"
#include "tools/databuilder/AudioMixerAssets.h"

namespace ZE = ZeruzEngine;
using rt::Ref;

namespace
{
// Set once in SetUp and handed back to EndAudioScripting in TearDown, so one scripting domain
// serves the whole test program.
MonoManager* g_AudioApiMono = nullptr;
std::vector<std::string>* g_AudioApiLog = nullptr;
// The object each captured line names (0 for none), in the same order.
std::vector<int> g_AudioApiLogContexts;

// With no log listening, the entry is passed over with true. While one listens, the line and its
// instance ID are pushed together and false is returned. The two vectors match by index, so both
// pushes must stay. A null message is stored as an empty string, which keeps the indices aligned.
bool AudioApiCapture(const LogEntry& entry)
{
    if (g_AudioApiLog == nullptr)
        return true;
    g_AudioApiLog->push_back(entry.message ? entry.message : "");
    g_AudioApiLogContexts.push_back(entry.instanceID);
    return false;
}

class AudioApiEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        g_AudioApiMono = audiotest::StartAudioScripting(&AudioApiCapture);
        // Lines logged while the managers first awake go into this local vector and are dropped
        // with it. The global pointer must be cleared before SetUp returns, or the next captured
        // line would be written through a dangling pointer.
        std::vector<std::string> start;
        g_AudioApiLog = &start;
        g_AudioApiMono->AwakeFromLoad(0);
        g_AudioApiLog = nullptr;
    }
    void TearDown() override { audiotest::EndAudioScripting(g_AudioApiMono); }
};
// Registered during static initialisation, before gtest runs any test. gtest takes ownership of
// the environment, so nothing here deletes it.
[[maybe_unused]] testing::Environment* const s_AudioApiEnvironment = testing::AddGlobalTestEnvironment(new AudioApiEnvironment);

// Captures log lines for as long as it lives. The destructor sets the global pointer to null
// instead of restoring an earlier one, so these must not be nested: the end of an inner log would
// also silence the outer one.
struct AudioApiLog
{
    std::vector<std::string> lines;
    AudioApiLog()
    {
        g_AudioApiLog = &lines;
        // The context vector is global and outlives each log, so it is emptied here. Entries left
        // from an earlier log would shift the indices, and ContextOf would answer with the wrong
        // object.
        g_AudioApiLogContexts.clear();
    }
    ~AudioApiLog() { g_AudioApiLog = nullptr; }
    // Counts lines that hold the text, not occurrences: a line holding it twice adds one. An empty
    // text would match every line.
    size_t Count(const std::string& text) const
    {
        size_t n = 0;
        for (const std::string& l : lines)
            n += l.find(text) != std::string::npos;
        return n;
    }
    // The object the first line holding the text names; -1 when none holds it.
    int ContextOf(const std::string& text) const
    {
        for (size_t i = 0; i < lines.size() && i < g_AudioApiLogContexts.size(); ++i)
            if (lines[i].find(text) != std::string::npos)
                return g_AudioApiLogContexts[i];
        return -1;
    }
};

// Makes a bare object of type T with instance ID argument 0. Callers do the rest of the set-up
// themselves, such as Reset and AwakeFromLoad, and must destroy the object.
template<class T>
T* ProduceAudioApiObject()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// A started manager at 48 kHz with blocks of 1024, an impulse clip and
// a source playing nothing yet.
struct AudioApiRig
{
    zeruz_test::TempDir dir;
    AudioManager* manager = nullptr;
    kittest::Capture capture;
    AudioClip* clip = nullptr;
    GameObject* go = nullptr;
    AudioSource* source = nullptr;
    core::string previousFolder;

    // Order matters here. The working directory moves to the temporary folder so that the relative
    // name impulse.wav resolves. Output type, sample rate and block size are set before
    // AwakeFromLoad, and the capture attaches after it, to the system the manager then returns.
    AudioApiRig()
    {
        previousFolder = GetFileSystem()->SetCurrentDirectory(dir.Path().c_str());
        audiokit::SetAutomaticOutput(FMOD_OUTPUTTYPE_NOSOUND_STEPPED);
        manager = ProduceAudioApiObject<AudioManager>();
        manager->Reset();
        SetManagerPtrInContext(kAudioManager, manager);
        manager->m_SampleRate = 48000;
        manager->m_DSPBufferSize = 1024;
        manager->AwakeFromLoad(0);
        capture.Attach(manager->GetFMODSystem());
        // 4800 samples at 48000 Hz last 0.1 s, which m_Length below repeats by hand; change both
        // together. Only sample 0 is non-zero, so the first non-zero sample in the mix marks the
        // exact frame where playback began.
        std::vector<float> impulse(4800, 0.0f);
        impulse[0] = 0.9f;
        dir.Write("impulse.wav", kittest::WavBytes(1, 1, 48000, 16, kittest::Pcm16(impulse)));
        clip = ProduceAudioApiObject<AudioClip>();
        clip->Reset();
        clip->m_Resource.m_Source = "impulse.wav";
        clip->m_Resource.m_Size = zeruz_test::ReadFile(dir.File("impulse.wav")).size();
        clip->m_Frequency = 48000;
        clip->m_Channels = 1;
        clip->m_BitsPerSample = 16;
        clip->m_Length = 0.1f;
        go = CreateGameObjectWithComponents("Source", {"Transform", "AudioSource"});
        source = go->QueryComponent<AudioSource>();
    }
    // A test that destroys the game object itself must set go to null, or it would be destroyed
    // twice. The source goes before the clip it may play, and both go before the manager. The
    // automatic output and the working directory are process-wide, so they are put back for the
    // next rig.
    ~AudioApiRig()
    {
        if (go)
            DestroyObject(go);
        DestroySingleObject(clip);
        DestroySingleObject(manager);
        SetManagerPtrInContext(kAudioManager, nullptr);
        audiokit::SetAutomaticOutput(FMOD_OUTPUTTYPE_SDL);
        GetFileSystem()->SetCurrentDirectory(previousFolder.c_str());
    }
    template<class W>
    W* Wrap(Object* o)
    {
        // One engine object keeps one wrapper, so wrapping it again gives the same pointer. Tests
        // rely on this when they compare a getter's result with Wrap of the expected object.
        return rt::FromObject<W>(static_cast<System::Object*>(GetOrCreateScriptingWrapper(o)));
    }
    ZE::AudioSource* Script() { return Wrap<ZE::AudioSource>(source); }
};
}  // namespace

TEST(AudioApi, PlaybackSettersClampAndPlayScheduledIsSampleExact)
{
    AudioApiRig rig;
    ZE::AudioSource* s = rig.Script();
    s->set_clip(rig.Wrap<ZE::AudioClip>(rig.clip));
    EXPECT_EQ(s->get_clip().Get(), rig.Wrap<ZE::AudioClip>(rig.clip));
    EXPECT_EQ(s->get_clip()->get_frequency(), 48000);
    // Each row gives a setter, its getter, the value passed in and the value expected back. Volume
    // 2 comes back as 1, pan -3 as -1, and a maximum distance of -4 is raised to the source's
    // minimum distance.
    struct FloatCase { void (ZE::AudioSource::*set)(float); float (ZE::AudioSource::*get)(); float in, out; } floats[] = {
        {&ZE::AudioSource::set_volume, &ZE::AudioSource::get_volume, 2.0f, 1.0f},
        {&ZE::AudioSource::set_panStereo, &ZE::AudioSource::get_panStereo, -3.0f, -1.0f},
        {&ZE::AudioSource::set_maxDistance, &ZE::AudioSource::get_maxDistance, -4.0f, rig.source->m_MinDistance},
    };
    for (const FloatCase& c : floats)
    {
        (s->*c.set)(c.in);
        EXPECT_EQ((s->*c.get)(), c.out) << c.in;
    }
    s->set_priority(300);
    EXPECT_EQ(rig.source->m_Priority, 256);
    s->set_dopplerLevel(7.0f);
    EXPECT_EQ(rig.source->m_DopplerLevel, 5.0f);
    EXPECT_EQ(s->get_time(), 0.0f);

    // Play() logs nothing; PlayScheduled(-1) plays at once.
    {
        AudioApiLog log;
        s->Play();
        EXPECT_TRUE(s->get_isPlaying());
        EXPECT_TRUE(log.lines.empty());
        s->Stop();
        EXPECT_FALSE(s->get_isPlaying());
        s->PlayScheduled(-1.0);
        EXPECT_TRUE(s->get_isPlaying());
        s->Stop();
    }
    // A script reading the DSP clock schedules a sample-exact start.
    rig.manager->GetFMODSystem()->stepOutput(3);
    // The three blocks stepped above move the DSP clock off zero, so a start time wrongly taken as
    // relative would show. Clearing the samples here makes captured frame 0 fall on the clock
    // value read on the next line.
    rig.capture.samples.clear();
    const uint64_t clock = rig.manager->GetDSPClock();
    // 1/120 s at 48000 Hz is 400 samples, so the start lies 400 samples past the clock. That is
    // inside the first block of 1024, and the impulse must appear at captured frame 400.
    const double start = ZE::AudioSettings::get_dspTime() + 1.0 / 120.0;
    EXPECT_EQ(ZE::AudioSettings::get_dspTime(), static_cast<double>(clock) / 48000.0);
    s->PlayScheduled(start);
    rig.manager->Update(0.02f, 0.02f);
    rig.manager->GetFMODSystem()->stepOutput(2);
    EXPECT_EQ(kittest::FirstNonZero(rig.capture.samples, 2, 0), 400);
}

TEST(AudioApi, PitchCurvesAndDestroyedSources)
{
    AudioApiRig rig;
    ZE::AudioSource* s = rig.Script();
    s->set_pitch(1.5f);
    AudioApiLog log;
    // Neither infinity nor NaN may reach the source: each logs its own message once and the pitch
    // stays at the 1.5 set before.
    s->set_pitch(std::numeric_limits<float>::infinity());
    s->set_pitch(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(s->get_pitch(), 1.5f);
    EXPECT_EQ(log.Count("Attempt to set pitch to infinite value from script ignored!"), 1u);
    EXPECT_EQ(log.Count("Attempt to set pitch to NaN value from script ignored!"), 1u);

    Ref<ZE::AnimationCurve> curve = rt::New<ZE::AnimationCurve>();
    curve->AddKey(ZE::Keyframe(0.0f, 0.25f));
    // A copy taken before the two refused calls. Comparing with it afterwards shows that neither
    // an unknown curve type nor an empty curve altered the stored spread curve.
    const AnimationCurve before = rig.source->spreadCustomCurve;
    s->SetCustomCurve(static_cast<ZE::AudioSourceCurveType>(5), curve);
    EXPECT_EQ(log.Count("Unknown AudioSourceCurveType passed to AudioSource.SetCustomCurve."), 1u);
    EXPECT_EQ(log.ContextOf("Unknown AudioSourceCurveType"), rig.source->GetInstanceID()) << "the refusal names the source";
    s->SetCustomCurve(ZE::AudioSourceCurveType::Spread, rt::New<ZE::AnimationCurve>());
    EXPECT_EQ(log.Count("AudioSource.SetCustomCurve must be passed an AnimationCurve with at least 1 element."), 1u);
    EXPECT_EQ(log.ContextOf("with at least 1 element"), rig.source->GetInstanceID());
    EXPECT_TRUE(rig.source->spreadCustomCurve == before);
    s->SetCustomCurve(ZE::AudioSourceCurveType::Spread, curve);
    EXPECT_EQ(rig.source->spreadCustomCurve.GetKey(0).value, 0.25f);
    std::string parameter;
    // Caught by hand because the test needs the name of the offending parameter. If nothing is
    // thrown, parameter stays empty and the check below fails; an exception of another type leaves
    // the test.
    try
    {
        s->SetCustomCurve(ZE::AudioSourceCurveType::CustomRolloff, nullptr);
    }
    catch (System::ArgumentNullException* e)
    {
        parameter = e->m_paramName.Get() ? rt::ToUtf8(e->m_paramName.Get()) : "";
    }
    EXPECT_EQ(parameter, "curve");
    std::string message;

    // Destroying the game object takes its source along, while the managed wrapper s lives on.
    // Clearing go keeps the rig's destructor from destroying it again.
    DestroyObject(rig.go);
    rig.go = nullptr;
    // Starts as a text no exception would carry, so finding it empty afterwards proves that Thrown
    // wrote the exception's own, empty message.
    message = "unset";
    EXPECT_EQ(apitest::Thrown([&] { s->set_volume(0.5f); }, &message), "NullReferenceException");
    EXPECT_EQ(message, "");
}

TEST(AudioApi, MixerExposedParametersAndGroupSearch)
{
    AudioApiRig rig;
    // Group 0 is the master, 1 is Music and 2 is Music2; the indices used below follow this order.
    // The snapshot stores -6 for the volume of group 1, and the exposed name MusicVolume points at
    // that same value.
    MixerDescription d = audiotest::MasterWithChildren({"Music", "Music2"});
    MixerDescription::Snapshot snapshot;
    snapshot.name = "Snapshot";
    snapshot.values[d.Volume(1)] = -6.0f;
    d.snapshots.push_back(snapshot);
    d.exposed.push_back({"MusicVolume", d.Volume(1)});
    // Gathers every object made for the mixer so that the test can destroy them at the end. The
    // group and snapshot objects must be stored in the description before WriteMixerObjects reads
    // it, and the mixer awakes last.
    std::vector<Object*> objects;
    for (auto& g : d.groups)
        objects.push_back(g.object = ProduceAudioApiObject<AudioMixerGroup>());
    for (auto& s : d.snapshots)
        objects.push_back(s.object = ProduceAudioApiObject<AudioMixerSnapshot>());
    AudioMixer* mixer = ProduceAudioApiObject<AudioMixer>();
    objects.push_back(mixer);
    WriteMixerObjects(d, *mixer);
    mixer->AwakeFromLoad(0);

    ZE::Audio::AudioMixer* m = rig.Wrap<ZE::Audio::AudioMixer>(mixer);
    float value = 0.0f;
    // Before any script writes the parameter, the value read is the snapshot's -6. After SetFloat,
    // the same name answers -12.
    EXPECT_TRUE(m->GetFloat(rt::NewString("MusicVolume"), &value));
    EXPECT_EQ(value, -6.0f);
    EXPECT_TRUE(m->SetFloat(rt::NewString("MusicVolume"), -12.0f));
    EXPECT_TRUE(m->GetFloat(rt::NewString("MusicVolume"), &value));
    EXPECT_EQ(value, -12.0f);
    {
        AudioApiLog log;
        EXPECT_FALSE(m->SetFloat(rt::NewString("Nope"), 1.0f));
        EXPECT_EQ(log.Count("Exposed name does not exist: Nope"), 1u);
    }
    // The search text matches part of a name, so Music finds both Music and Music2, and the result
    // keeps the order of the description.
    Ref<rt::Array<Ref<ZE::Audio::AudioMixerGroup>>> found = m->FindMatchingGroups(rt::NewString("Music"));
    ASSERT_EQ(found->get_Length(), 2);
    EXPECT_EQ((*found.Get())[0].Get(), rig.Wrap<ZE::Audio::AudioMixerGroup>(d.groups[1].object));
    EXPECT_EQ((*found.Get())[1].Get(), rig.Wrap<ZE::Audio::AudioMixerGroup>(d.groups[2].object));

    // Routing a source by script.
    ZE::AudioSource* s = rig.Script();
    s->set_outputAudioMixerGroup((*found.Get())[0]);
    EXPECT_EQ(s->get_outputAudioMixerGroup().Get(), (*found.Get())[0].Get());
    // Looks beneath the script API: routing must hang the source's own channel group under the
    // mixer's runtime group for Music, index 1, not merely remember the reference.
    FMOD::ChannelGroup* parent = nullptr;
    rig.source->m_wetGroup->getParentGroup(&parent);
    EXPECT_EQ(parent, mixer->GetRuntime()->groups[1]);

    // Destroys in reverse order of creation: the mixer first, then the snapshot, then the groups
    // it refers to. The decrement inside the condition lets the unsigned index stop after 0
    // without wrapping.
    for (size_t i = objects.size(); i-- > 0;)
        DestroySingleObject(objects[i]);
}

namespace audiofilterscripts
{
struct FilterSeen
{
    int calls = 0;
    int length = 0;
    int channels = 0;
};
// Shared between HalfGain and the tests. Counts add up until a test resets them, so each check of
// calls starts by clearing this.
FilterSeen g_Seen;

// Halves every sample it is given.
struct HalfGain : ZE::MonoBehaviour
{
    void OnAudioFilterRead(Ref<rt::Array<float>> data, int32_t channels)
    {
        ++g_Seen.calls;
        g_Seen.length = data->get_Length();
        g_Seen.channels = channels;
        // The array holds the samples of all channels interleaved, so its length is frames times
        // channels: 1024 frames in stereo give 2048. The filter's result is whatever is left in
        // the array.
        for (int32_t i = 0; i < data->get_Length(); ++i)
            (*data.Get())[i] *= 0.5f;
    }
    ZERUZ_CLASS(HalfGain, ZE::MonoBehaviour, "Game.dll", "AudioScripts", "HalfGain")
    {
        b.Method<&HalfGain::OnAudioFilterRead>("OnAudioFilterRead");
    }
};

// Writes a constant level: a source without a clip plays it as its sound.
struct Level : ZE::MonoBehaviour
{
    void OnAudioFilterRead(Ref<rt::Array<float>> data, int32_t)
    {
        for (int32_t i = 0; i < data->get_Length(); ++i)
            (*data.Get())[i] = 0.25f;
    }
    ZERUZ_CLASS(Level, ZE::MonoBehaviour, "Game.dll", "AudioScripts", "Level")
    {
        b.Method<&Level::OnAudioFilterRead>("OnAudioFilterRead");
    }
};

// A ramp fed from script: sample n of the clip is (n + 1) / 10000.
int g_RampNext = 0;
std::vector<int> g_ReadLengths;
std::vector<int> g_Positions;
// The counter is raised before the division, so sample 0 is 1/10000 and not zero. That lets the
// test divide by the first mixed sample. The counter carries on between calls, so the ramp stays
// unbroken however the reads are cut up.
void FeedRamp(Ref<rt::Array<float>> data)
{
    g_ReadLengths.push_back(data->get_Length());
    for (int32_t i = 0; i < data->get_Length(); ++i)
        (*data.Get())[i] = static_cast<float>(++g_RampNext) / 10000.0f;
}
// Keeps the ramp tied to the clip position: after a move to 100, the next sample fed is 101/10000,
// the same value a straight read would give there.
void MoveRamp(int32_t position)
{
    g_Positions.push_back(position);
    g_RampNext = position;
}
}  // namespace audiofilterscripts
ZERUZ_REGISTER(audiofilterscripts::HalfGain)
ZERUZ_REGISTER(audiofilterscripts::Level)

namespace
{
// The script class is set before the component joins the game object. The pointer returned is
// looked up again by instance ID after the append, so the caller gets the object the ID stands for
// at that point.
MonoBehaviour* AddAudioScript(GameObject& go, rt::RuntimeClass* klass)
{
    auto* behaviour = ProduceAudioApiObject<MonoBehaviour>();
    behaviour->Reset();
    behaviour->SetScriptClass(klass);
    const int32_t id = behaviour->GetInstanceID();
    go.AppendComponent(behaviour);
    return static_cast<MonoBehaviour*>(Object::IDToPointer(id));
}

// Takes the absolute value, so negative samples count too. An empty buffer gives 0.
float PeakOf(const std::vector<float>& v)
{
    float peak = 0.0f;
    for (float x : v)
        peak = std::max(peak, std::fabs(x));
    return peak;
}

// Plays the rig's impulse now and answers the loudest mixed sample.
float PlayImpulsePeak(AudioApiRig& rig)
{
    // Stopping first makes each call a fresh start from sample 0, where the impulse sits. Clearing
    // the capture keeps an earlier, louder run out of the peak. Three blocks are then mixed, which
    // is why a filter is expected to see at least three calls.
    rig.source->Stop(true);
    rig.capture.samples.clear();
    rig.source->Play(0.0);
    rig.manager->Update(0.02f, 0.02f);
    rig.manager->GetFMODSystem()->stepOutput(3);
    return PeakOf(rig.capture.samples);
}
}  // namespace

TEST(AudioApi, ScriptFilterRunsOnEveryBlockAndFollowsItsBehaviour)
{
    using namespace audiofilterscripts;
    AudioApiRig rig;
    rig.source->SetClip(rig.clip);
    const float dry = PlayImpulsePeak(rig);
    // Guards the comparisons that follow: with a silent mix, dry and half of dry would both be 0
    // and the checks would pass without proving anything.
    ASSERT_GT(dry, 0.1f);

    g_Seen = FilterSeen();
    MonoBehaviour* half = AddAudioScript(*rig.go, rt::ClassOf<HalfGain>());
    EXPECT_FLOAT_EQ(PlayImpulsePeak(rig), dry * 0.5f);
    EXPECT_GE(g_Seen.calls, 3);
    EXPECT_EQ(g_Seen.channels, 2);
    EXPECT_EQ(g_Seen.length, 1024 * 2);
    ASSERT_NE(half->GetDSP(), nullptr);

    // Disabled, the unit stays in the chain bypassed; enabled again, it runs.
    half->SetEnabled(false);
    // The peak alone could match by chance of routing, so the call count is checked as well: a
    // bypassed filter must not be called at all.
    g_Seen.calls = 0;
    EXPECT_FLOAT_EQ(PlayImpulsePeak(rig), dry);
    EXPECT_EQ(g_Seen.calls, 0);
    half->SetEnabled(true);
    EXPECT_FLOAT_EQ(PlayImpulsePeak(rig), dry * 0.5f);

    // A restart of the kit's system keeps the bypass a script set.
    half->GetDSP()->setBypass(true);
    rig.manager->ReloadFMOD();
    // The capture was attached to the system from before the reload, so it has to be attached
    // again. The filter's unit is likewise fetched anew through GetDSP instead of being held in a
    // variable across the reload.
    rig.capture.Attach(rig.manager->GetFMODSystem());
    ASSERT_NE(half->GetDSP(), nullptr);
    bool bypass = false;
    half->GetDSP()->getBypass(&bypass);
    EXPECT_TRUE(bypass);
    half->GetDSP()->setBypass(false);
    EXPECT_FLOAT_EQ(PlayImpulsePeak(rig), dry * 0.5f);

    // Destroyed, the filter lets its unit go and the source plays dry.
    DestroyObject(half);
    g_Seen.calls = 0;
    EXPECT_FLOAT_EQ(PlayImpulsePeak(rig), dry);
    EXPECT_EQ(g_Seen.calls, 0);
}

TEST(AudioApi, ListenerFiltersTakeScriptsAndFiltersAddedLater)
{
    using namespace audiofilterscripts;
    AudioApiRig rig;
    rig.source->SetClip(rig.clip);
    const float dry = PlayImpulsePeak(rig);
    ASSERT_GT(dry, 0.1f);

    // A listener's script filter, added as a script adds it, runs on
    // everything heard from then on.
    GameObject* ear = CreateGameObjectWithComponents("Ear", {"Transform", "AudioListener"});
    Zeruz::Component* half = AddComponentForScripting(*ear, ScriptingClassGetTypeObject(rt::ClassOf<HalfGain>()));
    ASSERT_NE(half, nullptr);
    EXPECT_FLOAT_EQ(PlayImpulsePeak(rig), dry * 0.5f);
    DestroyObject(half);
    EXPECT_FLOAT_EQ(PlayImpulsePeak(rig), dry);

    // A filter component added to the listener's game object joins at once.
    std::string error;
    ASSERT_NE(AddComponentInternal(*ear, TypeOf<AudioLowPassFilter>(), &error), nullptr) << error;
    // A low-pass filter spreads a one-sample impulse over time, which lowers its peak. The test
    // asks for a drop of more than a tenth and does not depend on the exact filter response.
    EXPECT_LT(PlayImpulsePeak(rig), dry * 0.9f);
    DestroyObject(ear);
}

TEST(AudioApi, SourceWithoutClipPlaysItsScriptFilter)
{
    using namespace audiofilterscripts;
    AudioApiRig rig;
    AddAudioScript(*rig.go, rt::ClassOf<Level>());
    // Cleared before Play because the test expects IsPlaying to be true straight after the call,
    // before any manager update.
    rig.source->m_DeferredPlay = false;
    rig.source->Play(0.0);
    EXPECT_TRUE(rig.source->IsPlaying());
    rig.manager->Update(0.02f, 0.02f);
    rig.manager->GetFMODSystem()->stepOutput(2);
    // Level writes 0.25 to every sample. The lower bound of 0.05 proves sound without fixing the
    // gain applied on the way to the output.
    EXPECT_GT(PeakOf(rig.capture.samples), 0.05f);
    rig.source->Stop(true);
    rig.manager->Update(0.02f, 0.02f);
    // Blocks mixed before the stop still hold the constant level, so they are dropped; the silence
    // check then covers only the two blocks stepped after it.
    rig.capture.samples.clear();
    rig.manager->GetFMODSystem()->stepOutput(2);
    EXPECT_EQ(PeakOf(rig.capture.samples), 0.0f);
}

TEST(AudioApi, ScriptFedClipsReadTheirSamplesFromScript)
{
    using namespace audiofilterscripts;
    // Both kinds of clip must give the same sound. Each pass builds a new rig and resets the ramp
    // counter and both records, so the stream pass inherits nothing from the sample pass.
    for (bool stream : {false, true})
    {
        SCOPED_TRACE(stream ? "stream" : "sample");
        AudioApiRig rig;
        g_RampNext = 0;
        g_ReadLengths.clear();
        g_Positions.clear();
        auto* fed = ProduceAudioApiObject<AudioClip>();
        fed->Reset();
        ZE::AudioClip* script = rig.Wrap<ZE::AudioClip>(fed);
        // Both callbacks must be in place before CreateScriptFed, because a clip that does not
        // stream calls the reader for all its samples during that call.
        script->m_PCMReaderCallback = static_cast<ZE::AudioClipPCMReaderCallback*>(ZE::Delegates::Create(
            rt::ClassOf<ZE::AudioClipPCMReaderCallback>(), {rt::TypeOf<Ref<rt::Array<float>>>()}, nullptr, ZE::Delegates::MethodOf<&FeedRamp>()));
        script->m_PCMSetPositionCallback = static_cast<ZE::AudioClipPCMSetPositionCallback*>(ZE::Delegates::Create(
            rt::ClassOf<ZE::AudioClipPCMSetPositionCallback>(), {rt::TypeOf<int32_t>()}, nullptr, ZE::Delegates::MethodOf<&MoveRamp>()));
        ASSERT_TRUE(fed->CreateScriptFed(9000, 1, 48000, stream));
        EXPECT_EQ(fed->GetSampleCount(), 9000u);
        EXPECT_EQ(fed->GetFrequency(), 48000u);
        if (!stream)
        {
            // Read whole at creation, in pieces no longer than the array.
            int total = 0;
            // With at most 4096 samples a read, 9000 samples take at least three, for example
            // 4096, 4096 and 808. The sum shows that none is skipped or read twice.
            for (int n : g_ReadLengths)
            {
                EXPECT_LE(n, 4096);
                total += n;
            }
            EXPECT_EQ(total, 9000);
        }
        rig.source->SetClip(fed);
        rig.source->Play(0.0);
        rig.manager->Update(0.02f, 0.02f);
        rig.manager->GetFMODSystem()->stepOutput(2);
        const std::vector<float>& mixed = rig.capture.samples;
        ASSERT_GE(mixed.size(), 2048u * 2);
        // Left channel: the ramp times the pan gain, so sample 9 is ten times sample 0.
        ASSERT_GT(mixed[0], 0.0f);
        // Dividing by sample 0 cancels the unknown pan gain. Sample 9 is 10/10000 against 1/10000,
        // a ratio of 10; sample 1999 gives 2000 and lies in the second block, so a break at the
        // block edge would show. The factor 2 picks the left channel of the interleaved mix.
        EXPECT_NEAR(mixed[9 * 2] / mixed[0], 10.0f, 1e-3f);
        EXPECT_NEAR(mixed[1999 * 2] / mixed[0], 2000.0f, 0.5f);
        if (stream)
        {
            // Seeking a stream must tell the script the new position. Only the last entry is
            // compared, since starting playback may have recorded positions of its own.
            rig.source->SetTimeSamples(100);
            ASSERT_FALSE(g_Positions.empty());
            EXPECT_EQ(g_Positions.back(), 100);
        }
        // The source lets go of the clip before the clip is destroyed, because the rig, and its
        // source with it, lives until the end of the pass.
        rig.source->Stop(true);
        rig.source->SetClip(nullptr);
        DestroySingleObject(fed);
    }
}

namespace audioproviderscripts
{
std::vector<uint32_t> g_Overflows;
std::vector<uint32_t> g_Available;
void OnOverflow(Ref<ZE::Experimental::Audio::AudioSampleProvider>, uint32_t frames) { g_Overflows.push_back(frames); }
void OnAvailable(Ref<ZE::Experimental::Audio::AudioSampleProvider>, uint32_t frames) { g_Available.push_back(frames); }

// The first argument is not read: its type makes the compiler check the function's signature
// against what the handler will be called with. The delegate is built from method, so both
// arguments must name the same function.
ZE::Experimental::Audio::AudioSampleProviderSampleFramesHandler* Handler(void (*)(Ref<ZE::Experimental::Audio::AudioSampleProvider>, uint32_t), rt::RuntimeMethod* method)
{
    namespace EA = ZE::Experimental::Audio;
    return static_cast<EA::AudioSampleProviderSampleFramesHandler*>(ZE::Delegates::Create(
        rt::ClassOf<EA::AudioSampleProviderSampleFramesHandler>(), {rt::TypeOf<Ref<EA::AudioSampleProvider>>(), rt::TypeOf<uint32_t>()}, nullptr, method));
}
}  // namespace audioproviderscripts

TEST(AudioApi, ClassTableFindsEveryAudioClassAndMethodByName)
{
    AudioApiLog log;
    // The table is dropped and built again while the log listens, so a class or method that cannot
    // be found leaves its message in this log.
    ReleaseAudioScriptingClasses();
    BuildAudioScriptingClasses();
    EXPECT_EQ(log.Count("Unable to find"), 0u);
    const AudioScriptingClasses& table = GetAudioScriptingClasses();
    EXPECT_EQ(table.AudioClipPlayable, rt::ClassOf<ZE::Audio::AudioClipPlayable>());
    EXPECT_NE(table.AudioPlayableOutput, nullptr);
    EXPECT_NE(table.AudioSampleProvider_InvokeSampleFramesOverflow, nullptr);
}

TEST(AudioApi, BoundSampleProviderObjectsHearOverflowAndAvailableFrames)
{
    using namespace audioproviderscripts;
    using ScriptProvider = ZE::Experimental::Audio::AudioSampleProvider;
    AudioApiRig rig;
    g_Overflows.clear();
    g_Available.clear();
    const uint32_t id = ::AudioSampleProvider::Create(2, 48000);
    ::AudioSampleProvider* engine = ::AudioSampleProvider::Acquire(id);
    ASSERT_NE(engine, nullptr);
    Ref<ScriptProvider> script = rt::New<ScriptProvider>();
    script->id = id;
    script->sampleFramesOverflow = Handler(&OnOverflow, ZE::Delegates::MethodOf<&OnOverflow>());
    script->sampleFramesAvailable = Handler(&OnAvailable, ZE::Delegates::MethodOf<&OnAvailable>());
    // Binds the managed object to the engine provider with this id. The handlers are already set,
    // so no event can arrive before there is something to hear it.
    ScriptProvider::InternalSetScriptingPtr(id, script);
    engine->SetManagedAvailableEvents(true);
    engine->SetFreeCountThreshold(1000);

    std::vector<float> frames(50000 * 2, 0.1f);
    {
        AudioApiLog log;
        // The empty buffer takes 48000 of the 50000 frames and the other 2000 are dropped; the
        // return value counts the accepted ones. With no free frames left, the count lies under
        // the threshold of 1000, and one available event follows.
        EXPECT_EQ(engine->QueueSampleFrames(frames.data(), 50000), 48000u);
        EXPECT_EQ(log.Count("AudioSampleProvider buffer overflow. 2000 sample frames discarded."), 1u);
    }
    EXPECT_EQ(g_Overflows, std::vector<uint32_t>{2000});
    ASSERT_EQ(g_Available.size(), 1u);
    // Nothing played yet (the output is faded out): every held frame counts.
    EXPECT_EQ(g_Available[0], 48000u);

    // Disposed, the object is unbound: the engine raises nothing more.
    script->Dispose();
    EXPECT_EQ(script->get_id(), 0u);
    // A second Dispose must do no harm: the first has already set the id to 0.
    script->Dispose();
    {
        AudioApiLog log;
        // The buffer is still full, so all 10 frames are dropped and the engine still logs it. The
        // managed handler is no longer reached, so the overflow record keeps its single entry.
        engine->QueueSampleFrames(frames.data(), 10);
        EXPECT_EQ(log.Count("AudioSampleProvider buffer overflow. 10 sample frames discarded."), 1u);
    }
    EXPECT_EQ(g_Overflows.size(), 1u);
    // An unknown id binds nothing and raises nothing.
    ScriptProvider::InternalSetScriptingPtr(id + 1000, script);
    engine->Release();
    ::AudioSampleProvider::Destroy(id);
}

namespace audioextensionscripts
{
struct Counts
{
    int play = 0, stop = 0, update = 0;
};
Counts g_Counts;
// Counts the calls the extension manager makes. The overrides do not call their base versions, so
// the numbers reflect the manager's calls alone.
struct CountingExtension : ZE::AudioSourceExtension
{
    void Play() override { ++g_Counts.play; }
    void Stop() override { ++g_Counts.stop; }
    void ExtensionUpdate() override { ++g_Counts.update; }
    ZERUZ_CLASS(CountingExtension, ZE::AudioSourceExtension, "Game.dll", "AudioScripts", "CountingExtension") {}
};
}  // namespace audioextensionscripts
ZERUZ_REGISTER(audioextensionscripts::CountingExtension)

TEST(AudioApi, ExtensionsAreTrackedWhilePlayingAndStoppedWhenTheirSourceStops)
{
    using namespace audioextensionscripts;
    using ZE::AudioExtensionManager;
    AudioApiRig rig;
    ZE::AudioSource* s = rig.Script();
    s->set_clip(rig.Wrap<ZE::AudioClip>(rig.clip));
    // No plug-in definitions: playing and updating attach nothing.
    BuildAudioScriptingClasses();
    s->Play();
    rig.manager->Update(0.02f, 0.02f);
    EXPECT_FALSE(s->spatializerExtension);
    EXPECT_EQ(AudioExtensionManager::m_SourceExtensionsToUpdate->get_Count(), 0);

    g_Counts = Counts();
    Ref<CountingExtension> extension = rt::New<CountingExtension>();
    // An index of -1 marks an extension that is not tracked; once tracked, the index is its place
    // in the manager's update list, here 0.
    EXPECT_EQ(extension->m_ExtensionManagerUpdateIndex, -1);
    extension->audioSource = s;
    AudioExtensionManager::PrepareToPlay(extension);
    AudioExtensionManager::TrackExtension(extension);
    EXPECT_EQ(g_Counts.play, 1);
    EXPECT_EQ(extension->m_ExtensionManagerUpdateIndex, 0);
    EXPECT_EQ(AudioExtensionManager::m_SourceExtensionsToUpdate->get_Count(), 1);

    // The engine's audio update runs the extension; while its source plays it stays.
    rig.manager->Update(0.02f, 0.02f);
    EXPECT_EQ(g_Counts.update, 1);
    EXPECT_EQ(g_Counts.stop, 0);
    s->Stop();
    // The update after the stop still runs the extension once more, bringing the count to 2, then
    // stops it and takes it off the list.
    rig.manager->Update(0.02f, 0.02f);
    EXPECT_EQ(g_Counts.update, 2);
    EXPECT_EQ(g_Counts.stop, 1);
    EXPECT_EQ(extension->m_ExtensionManagerUpdateIndex, -1);
    EXPECT_EQ(AudioExtensionManager::m_SourceExtensionsToUpdate->get_Count(), 0);
    // Untracking an extension that is already off the list must change nothing: the index stays -1
    // and the list stays empty.
    AudioExtensionManager::UntrackExtension(extension);
    EXPECT_EQ(extension->m_ExtensionManagerUpdateIndex, -1);
    EXPECT_EQ(AudioExtensionManager::m_SourceExtensionsToUpdate->get_Count(), 0);
    // The extension was made by the test and belongs to no game object of the rig, so its engine
    // object is fetched from the wrapper and destroyed here.
    DestroyObject(static_cast<Object*>(GetCachedPtrFromScriptingWrapper(extension.GetObject())));
}
