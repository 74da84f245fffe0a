// The native effect host: descriptions built from definitions, the registry
// fed by plug-in libraries, the adapter's results and the side chain.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Misc/NativePlugins/NativePluginCallbacks.h"
#include "tests/Modules/Audio/AudioTestSupport.h"

namespace
{
// What the callbacks saw and what they should answer. The -1 in sideChainAtEntry means that no
// side chain has been seen, which differs from both the 0 and the 1 the test looks for.
struct EffectProbe
{
    int processCalls = 0;
    float sideChainAtEntry = -1.0f;
    int setParameterAnswer = 0;
};
// The callbacks are plain functions, so they report through this global. A test that counts calls
// must reset it first.
EffectProbe g_Probe;

// Samples the side chain before doing anything else, which lets the test tell clearing before the
// callback from clearing after it. The copy uses the input channel count, so the output must be at
// least that wide.
int Process(EffectState* state, float* in, float* out, unsigned length, int inchannels, int)
{
    ++g_Probe.processCalls;
    if (state->sidechainbuffer)
        g_Probe.sideChainAtEntry = state->sidechainbuffer[0];
    std::memcpy(out, in, sizeof(float) * length * static_cast<size_t>(inchannels));
    return 0;
}
int SetParameter(EffectState*, int, float) { return g_Probe.setParameterAnswer; }
int OtherProcess(EffectState*, float*, float*, unsigned, int, int) { return 0; }

// The second description is null on purpose, to check that a null text stays null when copied.
EffectParameterDefinition g_Params[2] = {
    {"Gain", "dB", "How loud", -80.0f, 20.0f, 0.0f, 1.0f, 1.0f},
    {"Mix", "%", nullptr, 0.0f, 100.0f, 50.0f, 1.0f, 1.0f},
};

// The struct starts zeroed, so a definition has no parameters until a test sets numparameters and
// paramdefs. Copying at most size - 1 characters keeps the name terminated.
EffectDefinition Definition(const char* name, uint64_t flags, EffectProcessCallback process)
{
    EffectDefinition d = {};
    d.structsize = sizeof(EffectDefinition);
    d.paramstructsize = sizeof(EffectParameterDefinition);
    d.flags = flags;
    std::strncpy(d.name, name, sizeof(d.name) - 1);
    d.process = process;
    d.setfloatparameter = SetParameter;
    return d;
}

// Two in-process libraries; the second also offers the first one's name and
// a spatializer it can stop offering.
EffectDefinition g_First[2];
EffectDefinition g_Second[2];
EffectDefinition* g_FirstList[2] = {&g_First[0], &g_First[1]};
EffectDefinition* g_SecondList[2] = {&g_Second[0], &g_Second[1]};
// Lowering this to 1 makes the second library stop offering its last definition, the spatializer.
int g_SecondCount = 2;
// Assignment binds tighter than the comma, so this stores the list in the caller's pointer and
// then returns the count, 2.
int FirstQuery(void* out) { return *static_cast<EffectDefinition***>(out) = g_FirstList, 2; }
int SecondQuery(void* out) { return *static_cast<EffectDefinition***>(out) = g_SecondList, g_SecondCount; }

// Several tests call this, and the static flag keeps the libraries from being registered twice.
// The definitions are filled in before registration, and the order of registration decides who
// keeps a shared name.
void RegisterLibrariesOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    g_First[0] = Definition("Probe", kEffectFlagIsSideChainTarget, Process);
    g_First[0].numparameters = 2;
    g_First[0].paramdefs = g_Params;
    g_First[1] = Definition("Plain", 0, Process);
    g_Second[0] = Definition("Probe", 0, OtherProcess);
    g_Second[1] = Definition("Spat", kEffectFlagIsSpatializer, OtherProcess);
    NativePluginEntry first, second;
    first.audioEffectDefinitions = FirstQuery;
    second.audioEffectDefinitions = SecondQuery;
    ASSERT_TRUE(RegisterNativePlugin(first));
    ASSERT_TRUE(RegisterNativePlugin(second));
}

// Fetches the list anew on each call, so a withdrawn definition is no longer found. Returns null
// when no name matches.
EffectDefinitionRef* Find(AudioManager& m, const char* name)
{
    int count = 0;
    EffectDefinitionRef** refs = m.GetEffectDefinitions(count);
    for (int i = 0; i < count; ++i)
        if (std::strcmp(refs[i]->Definition().name, name) == 0)
            return refs[i];
    return nullptr;
}
}

TEST(EffectHost, DescriptionsCopyTheParameterDefinitions)
{
    EffectDefinition none = Definition("None", 0, Process);
    EffectDefinitionWrapper* w = CreateEffectDefinitionWrapper(none);
    EXPECT_EQ(w->description.numparameters, 0);
    EXPECT_EQ(w->description.paramdesc, nullptr);
    EXPECT_STREQ(w->description.name, "None");
    ReleaseEffectDefinitionWrapper(w);

    EffectDefinition two = Definition("TwoParams", 0, Process);
    two.numparameters = 2;
    two.paramdefs = g_Params;
    w = CreateEffectDefinitionWrapper(two);
    ASSERT_EQ(w->description.numparameters, 2);
    const FMOD_DSP_PARAMETERDESC& gain = w->description.paramdesc[0];
    EXPECT_STREQ(gain.name, "Gain");
    EXPECT_STREQ(gain.label, "dB");
    EXPECT_EQ(gain.min, -80.0f);
    EXPECT_EQ(gain.max, 20.0f);
    EXPECT_EQ(w->description.paramdesc[1].defaultval, 50.0f);
    ASSERT_NE(gain.description, nullptr);
    EXPECT_STREQ(gain.description, "How loud");
    // Differing addresses with equal text show that the wrapper does not lean on the plug-in's own
    // strings; the parameter array is checked the same way below.
    EXPECT_NE(gain.description, g_Params[0].description) << "a copy of its own";
    EXPECT_EQ(w->description.paramdesc[1].description, nullptr);
    EXPECT_NE(w->definition.paramdefs, g_Params);
    ReleaseEffectDefinitionWrapper(w);
}

TEST(EffectHost, RegistryKeepsTheFirstOfferAndDropsWithdrawnOnes)
{
    RegisterLibrariesOnce();
    AudioManagerFixture f;
    AudioManager& m = *f.manager;
    int count = 0;
    m.GetEffectDefinitions(count);
    // The two libraries make four offers, but "Probe" is offered twice, leaving Probe, Plain and
    // Spat.
    EXPECT_EQ(count, 3);
    EffectDefinitionRef* probe = Find(m, "Probe");
    ASSERT_NE(probe, nullptr);
    // The two "Probe" definitions differ in their process function, so the pointer tells which
    // library won.
    EXPECT_EQ(probe->Definition().process, &Process) << "the first library offering a name keeps it";

    m.m_SpatializerPlugin = "Spat";
    EXPECT_STREQ(m.GetSpatializerPluginName().c_str(), "Spat");
    EXPECT_STREQ(m.m_CachedSpatializerName.c_str(), "Spat");
    std::vector<EffectDefinitionRef*> spatializers;
    m.GetEffectDefinitionsOfKind(spatializers, kEffectFlagIsSpatializer);
    EXPECT_EQ(spatializers.size(), 1u);

    // The second library now offers just its "Probe", a name already taken, so the count falls
    // from 3 to 2.
    g_SecondCount = 1; // the spatializer's library no longer offers it
    m.m_CachedSpatializerName = "";
    m.GetEffectDefinitions(count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(Find(m, "Spat"), nullptr);
    EXPECT_STREQ(m.GetSpatializerPluginName().c_str(), "");
    EXPECT_STREQ(m.m_CachedSpatializerName.c_str(), "") << "a failed lookup leaves the cache";
    // "Plain" exists but was defined with flags 0, so a lookup by name alone would wrongly accept
    // it.
    m.m_AmbisonicDecoderPlugin = "Plain";
    EXPECT_STREQ(m.GetAmbisonicDecoderPluginName(kEffectFlagIsAmbisonicDecoder).c_str(), "") << "not a decoder";
    // The count is global and registration does not run again, so it is put back for other tests.
    g_SecondCount = 2;
}

TEST(EffectHost, FailingCallbacksAnswer80AndAMissedBlockZeroesTheSideChain)
{
    RegisterLibrariesOnce();
    AudioManagerFixture f;
    AudioManager& m = *f.manager;
    EffectDefinitionRef* probe = Find(m, "Probe");
    ASSERT_NE(probe, nullptr);
    std::vector<float> sideChain(1024 * 8, 1.0f);
    FMOD::DSP* dsp = CreateEffectDSP(probe, m.GetFMODSystem(), nullptr, sideChain.data(), nullptr, nullptr);
    ASSERT_NE(dsp, nullptr);
    ASSERT_EQ(m.GetChannelGroup_FX_IgnoreVolume()->addDSP(dsp, nullptr), FMOD_OK);
    // The adapter keeps its EffectState as the DSP's user data, which is how the test reaches it.
    void* userData = nullptr;
    dsp->getUserData(&userData);
    auto* state = static_cast<EffectState*>(userData);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->structsize, 80u);
    EXPECT_EQ(state->hostapiversion, 0x10402u);
    EXPECT_EQ(state->flags & kEffectStateFlagSideChainTarget, kEffectStateFlagSideChainTarget);

    g_Probe = EffectProbe();
    // A nonzero answer from the plug-in is turned into FMOD_ERR_UNSUPPORTED; the 7 itself does not
    // reach the caller.
    g_Probe.setParameterAnswer = 7;
    EXPECT_EQ(dsp->setParameter(0, 1.0f), FMOD_ERR_UNSUPPORTED);
    g_Probe.setParameterAnswer = 0;
    EXPECT_EQ(dsp->setParameter(0, 1.0f), FMOD_OK);

    FMOD::System* system = m.GetFMODSystem();
    ASSERT_EQ(system->stepOutput(2), FMOD_OK);
    EXPECT_EQ(g_Probe.processCalls, 2) << "the DSP still runs";
    // Refilled after the two steps above, so the next block starts with ones. The callback sees 1
    // and the buffer is zero afterwards.
    std::fill(sideChain.begin(), sideChain.end(), 1.0f);
    system->stepOutput(1);
    EXPECT_EQ(g_Probe.sideChainAtEntry, 1.0f) << "in step: cleared only after processing";
    EXPECT_EQ(sideChain[0], 0.0f);
    std::fill(sideChain.begin(), sideChain.end(), 1.0f);
    // Moving the host's tick on by 4096 makes it look as if blocks went by without this effect
    // running. The buffer's contents then count as stale and are zeroed before the callback, which
    // sees 0.
    GetHostTimingRecord().dspTick.fetch_add(4096);
    system->stepOutput(1);
    EXPECT_EQ(g_Probe.sideChainAtEntry, 0.0f) << "missed blocks: cleared before processing";
    // Locals are destroyed in reverse order, so sideChain would go before the fixture closes the
    // system. The DSP was given a pointer into it and has to be released first.
    dsp->release();
}
