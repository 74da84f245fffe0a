// Native audio effects inside the kit's DSP graph: the fixed-layout records
// effect providers write, the adapter that turns one into a DSP description,
// and the references the manager's registry holds.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/audiokit/AudioKit.h"

struct EffectState;

typedef int (*EffectCallback)(EffectState* state);
typedef int (*EffectProcessCallback)(EffectState* state, float* inbuffer, float* outbuffer, unsigned int length, int inchannels, int outchannels);
typedef int (*EffectSetPositionCallback)(EffectState* state, unsigned int pos);
typedef int (*EffectSetFloatParameterCallback)(EffectState* state, int index, float value);
typedef int (*EffectGetFloatParameterCallback)(EffectState* state, int index, float* value, char* valuestr);
typedef int (*EffectGetFloatBufferCallback)(EffectState* state, const char* name, float* buffer, int numsamples);

enum EffectDefinitionFlags : uint64_t
{
    kEffectFlagIsSideChainTarget = 1 << 0,
    kEffectFlagIsSpatializer = 1 << 1,
    kEffectFlagIsAmbisonicDecoder = 1 << 2,
    kEffectFlagAppliesDistanceAttenuation = 1 << 3,
    kEffectFlagNeedsSpatializerData = 1 << 4,
};

struct EffectParameterDefinition
{
    char name[16];
    char unit[16];
    const char* description;
    float min;
    float max;
    float defaultval;
    float displayscale;
    float displayexponent;
};
static_assert(sizeof(EffectParameterDefinition) == 64);

struct EffectDefinition
{
    uint32_t structsize;
    uint32_t paramstructsize;
    uint32_t apiversion;
    uint32_t pluginversion;
    uint32_t channels;
    uint32_t numparameters;
    uint64_t flags;
    char name[32];
    EffectCallback create;
    EffectCallback release;
    EffectCallback reset;
    EffectProcessCallback process;
    EffectSetPositionCallback setposition;
    EffectParameterDefinition* paramdefs;
    EffectSetFloatParameterCallback setfloatparameter;
    EffectGetFloatParameterCallback getfloatparameter;
    EffectGetFloatBufferCallback getfloatbuffer;
};
static_assert(sizeof(EffectDefinition) == 136);

// Shared by the main thread (rate, flags) and the mixer thread (tick); read
// by effects on the mixer thread.
struct HostTimingRecord
{
    std::atomic<uint64_t> dspTick{0};
    std::atomic<uint32_t> flags{0};     // bit 0 running, bit 1 player paused
    std::atomic<uint32_t> sampleRate{0};
    std::atomic<uint32_t> blockLength{0};
};
HostTimingRecord& GetHostTimingRecord();

struct EffectState;
// Per-source block a spatializer reads (owned by its DSP); the plugin may set
// the distance callback, the source writes the rest.
struct SpatializerData
{
    float listenermatrix[16];
    float sourcematrix[16];
    float spatialblend;
    float reverbzonemix;
    float spread;
    float stereopan;
    int (*distanceattenuationcallback)(EffectState* state, float distanceIn, float attenuationIn, float* attenuationOut);
    float mindistance;
    float maxdistance;
};
static_assert(sizeof(SpatializerData) == 160);
void InitSpatializerData(SpatializerData& data);

// Per-source block an ambisonic decoder reads (owned by the source); the
// decoder may set the distance callback, the source writes the rest.
struct AmbisonicData
{
    float listenermatrix[16];
    float sourcematrix[16];
    float spatialblend;
    float reverbzonemix;
    float spread;
    float stereopan;
    int (*distanceattenuationcallback)(EffectState* state, float distanceIn, float attenuationIn, float* attenuationOut);
    int32_t outputchannelcount;
    float volume;
    // The decoder's parameter values, +infinity meaning "not set".
    std::vector<float> parameters;
};
static_assert(offsetof(AmbisonicData, distanceattenuationcallback) == 144 && offsetof(AmbisonicData, parameters) == 160);
// Both matrices identity, the rest zero, volume 1.
void InitAmbisonicData(AmbisonicData& data);

struct EffectDefinitionWrapper;

struct EffectState
{
    uint32_t structsize;
    uint32_t samplerate;
    uint64_t currdsptick;
    uint64_t prevdsptick;
    float* sidechainbuffer;
    void* effectdata;
    uint32_t flags;
    uint32_t pad0;
    HostTimingRecord* hostTiming;
    SpatializerData* spatializerdata;
    uint32_t dspbuffersize;
    uint32_t hostapiversion;
    void* ambisonicdata;
    unsigned char reserved[32];
    EffectDefinitionWrapper* wrapper;
    FMOD::DSP* dsp;
};
static_assert(sizeof(EffectState) == 128);

enum : uint32_t
{
    kEffectStateFlagRunning = 1 << 0,
    kEffectStateFlagPaused = 1 << 1,
    kEffectStateFlagSideChainTarget = 1 << 3,
    kEffectHostVersion = 0x10402,
};

struct EffectDefinitionWrapper
{
    FMOD_DSP_DESCRIPTION description;
    EffectDefinition definition;
    FMOD_DSP_PARAMETERDESC* paramdescs;
    EffectParameterDefinition* paramdefs;
    std::atomic<int> refCount;
};

// Builds a wrapper (one reference held by the caller).
EffectDefinitionWrapper* CreateEffectDefinitionWrapper(const EffectDefinition& definition);
void RetainEffectDefinitionWrapper(EffectDefinitionWrapper* wrapper);
void ReleaseEffectDefinitionWrapper(EffectDefinitionWrapper* wrapper);

struct EffectDefinitionRef
{
    EffectDefinitionWrapper* wrapper = nullptr;
    bool keep = false;
    uint32_t builtinType = 0; // non-zero: the kit's own DSP of that type

    const EffectDefinition& Definition() const { return wrapper->definition; }
};
EffectDefinitionRef* CreateEffectDefinitionRef(const EffectDefinition& definition);
void DestroyEffectDefinitionRef(EffectDefinitionRef* ref);

// A DSP running the definition, or null when the kit cannot make it.
FMOD::DSP* CreateEffectDSP(EffectDefinitionRef* ref, FMOD::System* system, void* effectData, float* sideChainBuffer, void* ambisonicData,
    SpatializerData** spatializerOut);
