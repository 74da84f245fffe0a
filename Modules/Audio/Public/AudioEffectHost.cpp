/*
 * Turns a provider's effect definition into a kit DSP and runs the effect's callbacks from inside
 * that DSP. A definition is copied once into a reference-counted wrapper, whose description names
 * the adapter callbacks. CreateEffectDSP gives a DSP its own EffectState, which holds one wrapper
 * reference and reaches the kit as user data. An adapter fetches the state from there, calls the
 * effect's matching callback if there is one and translates its answer. AdapterRelease frees the
 * state and drops the reference, so a wrapper outlives its EffectDefinitionRef while DSPs still
 * use it.
 */
#include "Modules/Audio/Public/AudioEffectHost.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

#include "Modules/Audio/Public/AudioManager.h"
#include "Runtime/Memory/MemoryMacros.h"

namespace
{
HostTimingRecord g_HostTiming;

// Effects answer 0 for success. Any other answer, 1 or -1 alike, becomes FMOD_ERR_UNSUPPORTED, so
// the effect's own code does not reach the kit.
FMOD_RESULT ToKitResult(int answer) { return answer != 0 ? FMOD_ERR_UNSUPPORTED : FMOD_OK; }

// The adapter callbacks find their state through the DSP's user data.
FMOD_RESULT StateOf(FMOD_DSP_STATE* dspState, EffectState*& state)
{
    void* userData = nullptr;
    const FMOD_RESULT r = dspState->instance->getUserData(&userData);
    if (r != FMOD_OK)
        return r;
    state = static_cast<EffectState*>(userData);
    // Null user data is answered with an error instead of a state; that is what a callback meets
    // once AdapterRelease has cleared the pointer.
    return state ? FMOD_OK : FMOD_ERR_INVALID_HANDLE;
}

void RefreshFromHost(EffectState* state)
{
    const HostTimingRecord& host = *state->hostTiming;
    // Only bits 0 and 1 follow the host; the others, such as the side-chain target bit, belong to
    // the state and must survive. With state flags 9 and host flags 2, 9 & ~3 leaves 8 and the
    // result is 10.
    state->flags = (state->flags & ~3u) | (host.flags.load(std::memory_order_relaxed) & 3u);
    state->currdsptick = host.dspTick.load(std::memory_order_relaxed);
    state->samplerate = host.sampleRate.load(std::memory_order_relaxed);
    state->dspbuffersize = host.blockLength.load(std::memory_order_relaxed);
}

FMOD_RESULT AdapterCreate(FMOD_DSP_STATE* dspState)
{
    EffectState* state = nullptr;
    if (const FMOD_RESULT r = StateOf(dspState, state); r != FMOD_OK)
        return r;
    // Done before the effect's create callback, which can then already read the sample rate and
    // block size.
    RefreshFromHost(state);
    state->dsp = dspState->instance;
    const EffectDefinition& def = state->wrapper->definition;
    if (def.flags & kEffectFlagIsSpatializer)
    {
        // The block exists before create runs, so that the effect can set its distance callback
        // there. AdapterRelease frees it.
        auto* data = static_cast<SpatializerData*>(ZERUZ_MALLOC_ALIGNED(kMemAudio, sizeof(SpatializerData), 16));
        InitSpatializerData(*data);
        state->spatializerdata = data;
    }
    FMOD_RESULT result = FMOD_OK;
    if (def.create)
        result = ToKitResult(def.create(state));
    dspState->plugindata = state;
    return result;
}

FMOD_RESULT AdapterRelease(FMOD_DSP_STATE* dspState)
{
    EffectState* state = nullptr;
    if (const FMOD_RESULT r = StateOf(dspState, state); r != FMOD_OK)
        return r;
    // Cleared before the state is freed, so that StateOf cannot hand out a dangling pointer
    // afterwards.
    dspState->instance->setUserData(nullptr);
    const EffectDefinition& def = state->wrapper->definition;
    FMOD_RESULT result = FMOD_OK;
    if (def.release)
        result = ToKitResult(def.release(state));
    // Only a spatializer owns its block. An effect that has just kEffectFlagNeedsSpatializerData
    // points at the manager's shared default, which must not be freed here.
    if ((def.flags & kEffectFlagIsSpatializer) && state->spatializerdata)
        ZERUZ_FREE(kMemAudio, state->spatializerdata);
    // This may free the wrapper, and def refers into it, so it has to follow the last use of def.
    ReleaseEffectDefinitionWrapper(state->wrapper);
    ZERUZ_FREE(kMemAudio, state);
    return result;
}

FMOD_RESULT AdapterReset(FMOD_DSP_STATE* dspState)
{
    EffectState* state = nullptr;
    if (const FMOD_RESULT r = StateOf(dspState, state); r != FMOD_OK)
        return r;
    const EffectDefinition& def = state->wrapper->definition;
    return def.reset ? ToKitResult(def.reset(state)) : FMOD_OK;
}

FMOD_RESULT AdapterSetPosition(FMOD_DSP_STATE* dspState, unsigned int pos)
{
    EffectState* state = nullptr;
    if (const FMOD_RESULT r = StateOf(dspState, state); r != FMOD_OK)
        return r;
    const EffectDefinition& def = state->wrapper->definition;
    return def.setposition ? ToKitResult(def.setposition(state, pos)) : FMOD_OK;
}

FMOD_RESULT AdapterSetParameter(FMOD_DSP_STATE* dspState, int index, float value)
{
    EffectState* state = nullptr;
    if (const FMOD_RESULT r = StateOf(dspState, state); r != FMOD_OK)
        return r;
    const EffectDefinition& def = state->wrapper->definition;
    return def.setfloatparameter ? ToKitResult(def.setfloatparameter(state, index, value)) : FMOD_OK;
}

FMOD_RESULT AdapterGetParameter(FMOD_DSP_STATE* dspState, int index, float* value, char* valuestr)
{
    EffectState* state = nullptr;
    if (const FMOD_RESULT r = StateOf(dspState, state); r != FMOD_OK)
        return r;
    const EffectDefinition& def = state->wrapper->definition;
    return def.getfloatparameter ? ToKitResult(def.getfloatparameter(state, index, value, valuestr)) : FMOD_OK;
}

FMOD_RESULT AdapterRead(FMOD_DSP_STATE* dspState, float* in, float* out, unsigned int length, int inchannels, int outchannels)
{
    EffectState* state = nullptr;
    if (const FMOD_RESULT r = StateOf(dspState, state); r != FMOD_OK)
        return r;
    RefreshFromHost(state);
    const bool sideChain = state->sidechainbuffer && (state->flags & kEffectStateFlagSideChainTarget);
    // Samples are interleaved floats: 1024 samples of 2 channels make 1024 * 2 * 4 = 8192 bytes. A
    // negative channel count is taken as 0, which keeps the cast from producing a huge size.
    const size_t sideChainBytes = static_cast<size_t>(length) * static_cast<size_t>(inchannels > 0 ? inchannels : 0) * sizeof(float);
    // An effect that missed blocks must not hear a stale side chain.
    const bool missedBlocks = state->currdsptick - state->prevdsptick > static_cast<uint64_t>(state->dspbuffersize);
    // With blocks of 1024, going from tick 4096 to 5120 is a step of 1024 and counts as in
    // sequence; going to 6144 is a step of 2048 and counts as missed. The subtraction is unsigned,
    // so a tick that went backwards wraps to a large step and counts as missed too.
    if (sideChain && missedBlocks)
        std::memset(state->sidechainbuffer, 0, sideChainBytes);
    const EffectDefinition& def = state->wrapper->definition;
    FMOD_RESULT result = FMOD_OK;
    if (def.process)
        result = ToKitResult(def.process(state, in, out, length, inchannels, outchannels));
    // For a block in sequence the clear waits until the effect has read the buffer; done earlier,
    // it would hand the effect silence.
    if (sideChain && !missedBlocks)
        std::memset(state->sidechainbuffer, 0, sideChainBytes);
    // Advanced even when process fails or is absent, so that the next block is measured from this
    // one.
    state->prevdsptick = state->currdsptick;
    return result;
}

void CopyText(char* out, size_t size, const char* in)
{
    // The zero fill and the size - 1 limit together guarantee a terminator, and a null input gives
    // an empty string. size must be at least 1, since size - 1 would wrap at 0.
    std::memset(out, 0, size);
    if (in)
        std::strncpy(out, in, size - 1);
}
}

HostTimingRecord& GetHostTimingRecord() { return g_HostTiming; }

void InitSpatializerData(SpatializerData& data)
{
    std::memset(&data, 0, sizeof(data));
    // In a 4x4 matrix, i * 5 gives 0, 5, 10 and 15, the diagonal, so both matrices become
    // identity.
    for (int i = 0; i < 4; ++i)
        data.listenermatrix[i * 5] = data.sourcematrix[i * 5] = 1.0f;
}

void InitAmbisonicData(AmbisonicData& data)
{
    // Set member by member, unlike SpatializerData, because this struct holds a std::vector that a
    // memset would corrupt.
    std::fill(std::begin(data.listenermatrix), std::end(data.listenermatrix), 0.0f);
    std::fill(std::begin(data.sourcematrix), std::end(data.sourcematrix), 0.0f);
    for (int i = 0; i < 4; ++i)
        data.listenermatrix[i * 5] = data.sourcematrix[i * 5] = 1.0f;
    data.spatialblend = data.reverbzonemix = data.spread = data.stereopan = 0.0f;
    data.distanceattenuationcallback = nullptr;
    data.outputchannelcount = 0;
    data.volume = 1.0f;
    data.parameters.clear();
}

// Copies the parameter table and its description texts, so the provider's own may go away
// afterwards. The callbacks are copied as plain pointers and must stay callable as long as the
// wrapper is in use.
EffectDefinitionWrapper* CreateEffectDefinitionWrapper(const EffectDefinition& definition)
{
    void* memory = ZERUZ_MALLOC_ALIGNED(kMemAudio, sizeof(EffectDefinitionWrapper), 16);
    std::memset(memory, 0, sizeof(EffectDefinitionWrapper));
    auto* w = new (memory) EffectDefinitionWrapper();
    std::memset(&w->description, 0, sizeof(w->description));
    w->definition = definition;
    w->paramdescs = nullptr;
    w->paramdefs = nullptr;
    w->refCount.store(1);
    // A count without a table is taken as 0: numparameters of 5 with null paramdefs gives no
    // parameters, and later loops over the count never touch a null table.
    const uint32_t count = definition.paramdefs ? definition.numparameters : 0;
    w->definition.numparameters = count;
    // The provider's name may fill all 32 bytes with no terminator; the 33rd byte stays zero and
    // ends it.
    char name[33] = {};
    std::memcpy(name, definition.name, 32);
    CopyText(w->description.name, sizeof(w->description.name), name);
    w->description.numparameters = static_cast<int>(count);
    if (count > 0)
    {
        w->paramdefs = static_cast<EffectParameterDefinition*>(ZERUZ_MALLOC_ALIGNED(kMemAudio, sizeof(EffectParameterDefinition) * count, 16));
        w->paramdescs = static_cast<FMOD_DSP_PARAMETERDESC*>(ZERUZ_MALLOC_ALIGNED(kMemAudio, sizeof(FMOD_DSP_PARAMETERDESC) * count, 16));
        for (uint32_t i = 0; i < count; ++i)
        {
            const EffectParameterDefinition& p = definition.paramdefs[i];
            w->paramdefs[i] = p;
            FMOD_DSP_PARAMETERDESC& d = w->paramdescs[i];
            std::memset(&d, 0, sizeof(d));
            d.min = p.min;
            d.max = p.max;
            d.defaultval = p.defaultval;
            std::memcpy(d.name, p.name, sizeof(d.name));
            // A name that fills the whole field loses its last character to the terminator; the
            // label below is treated alike.
            d.name[sizeof(d.name) - 1] = '\0';
            std::memcpy(d.label, p.unit, sizeof(d.label));
            d.label[sizeof(d.label) - 1] = '\0';
            char* text = nullptr;
            if (p.description)
            {
                const size_t n = std::strlen(p.description);
                text = static_cast<char*>(ZERUZ_MALLOC_ALIGNED(kMemAudio, n + 1, 1));
                std::memcpy(text, p.description, n + 1);
            }
            // Both tables share this one text, so it must be freed through only one of them.
            d.description = text;
            w->paramdefs[i].description = text;
        }
    }
    // Turns the copied definition from the provider's table to the wrapper's own, or to null when
    // there are no parameters.
    w->definition.paramdefs = w->paramdefs;
    w->description.paramdesc = w->paramdescs;
    w->description.create = AdapterCreate;
    w->description.release = AdapterRelease;
    w->description.reset = AdapterReset;
    w->description.read = AdapterRead;
    w->description.setposition = AdapterSetPosition;
    w->description.setparameter = AdapterSetParameter;
    w->description.getparameter = AdapterGetParameter;
    return w;
}

// Relaxed order is enough because the caller already holds a reference, so the count cannot reach
// zero meanwhile.
void RetainEffectDefinitionWrapper(EffectDefinitionWrapper* wrapper) { wrapper->refCount.fetch_add(1, std::memory_order_relaxed); }

void ReleaseEffectDefinitionWrapper(EffectDefinitionWrapper* wrapper)
{
    // fetch_sub answers the count before the decrement, so 1 means this was the last reference.
    // The acquire-release order makes the other holders' writes visible before the memory is
    // freed.
    if (!wrapper || wrapper->refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // Texts are freed through paramdescs alone; paramdefs holds the same pointers.
    for (int i = 0; i < wrapper->description.numparameters; ++i)
        if (wrapper->paramdescs[i].description)
            ZERUZ_FREE(kMemAudio, const_cast<char*>(wrapper->paramdescs[i].description));
    if (wrapper->paramdescs)
        ZERUZ_FREE(kMemAudio, wrapper->paramdescs);
    if (wrapper->paramdefs)
        ZERUZ_FREE(kMemAudio, wrapper->paramdefs);
    // The object was built with placement new, so its destructor is called by hand before the
    // memory goes back.
    wrapper->~EffectDefinitionWrapper();
    ZERUZ_FREE(kMemAudio, wrapper);
}

EffectDefinitionRef* CreateEffectDefinitionRef(const EffectDefinition& definition)
{
    void* memory = ZERUZ_MALLOC_ALIGNED(kMemAudio, sizeof(EffectDefinitionRef), 16);
    auto* ref = new (memory) EffectDefinitionRef();
    ref->wrapper = CreateEffectDefinitionWrapper(definition);
    return ref;
}

void DestroyEffectDefinitionRef(EffectDefinitionRef* ref)
{
    if (!ref)
        return;
    // Gives up only this holder's reference; a DSP still running keeps the wrapper alive through
    // its state.
    ReleaseEffectDefinitionWrapper(ref->wrapper);
    ref->~EffectDefinitionRef();
    ZERUZ_FREE(kMemAudio, ref);
}

FMOD::DSP* CreateEffectDSP(EffectDefinitionRef* ref, FMOD::System* system, void* effectData, float* sideChainBuffer, void* ambisonicData,
    SpatializerData** spatializerOut)
{
    if (!ref || !system)
        return nullptr;
    FMOD::DSP* dsp = nullptr;
    // A built-in type needs no wrapper or state: the effect arguments are ignored and
    // spatializerOut is left untouched.
    if (ref->builtinType != 0)
        return system->createDSPByType(static_cast<FMOD_DSP_TYPE>(ref->builtinType), &dsp) == FMOD_OK ? dsp : nullptr;

    auto* state = static_cast<EffectState*>(ZERUZ_MALLOC_ALIGNED(kMemAudio, sizeof(EffectState), 16));
    // The code below relies on these zeros: spatializerdata stays null unless AdapterCreate sets
    // it, and prevdsptick starts at 0.
    std::memset(state, 0, sizeof(EffectState));
    // Counts the fields up to and including ambisonicdata. The reserved bytes (32) and the two
    // host pointers (16) after them make up the 128 of the whole struct.
    state->structsize = 80;
    state->effectdata = effectData;
    state->sidechainbuffer = sideChainBuffer;
    state->ambisonicdata = ambisonicData;
    state->hostTiming = &GetHostTimingRecord();
    state->hostapiversion = kEffectHostVersion;
    // Taken before createDSP, because AdapterCreate already reads the definition through
    // state->wrapper during that call.
    RetainEffectDefinitionWrapper(ref->wrapper);
    state->wrapper = ref->wrapper;
    if (ref->wrapper->definition.flags & kEffectFlagIsSideChainTarget)
        state->flags |= kEffectStateFlagSideChainTarget;

    // The kit keeps a copy of the description; its user data becomes the DSP's.
    FMOD_DSP_DESCRIPTION description = ref->wrapper->description;
    description.userdata = state;
    const FMOD_RESULT r = system->createDSP(&description, &dsp);
    if (r == FMOD_OK && dsp)
    {
        // Written only when the effect has a block of its own, so the caller should set its
        // pointer to null beforehand.
        if (spatializerOut && state->spatializerdata)
            *spatializerOut = state->spatializerdata;
        // Borrowed from the manager and attached after creation, so the effect's create callback
        // still sees null here.
        if (!state->spatializerdata && (ref->wrapper->definition.flags & kEffectFlagNeedsSpatializerData))
            if (AudioManager* manager = GetAudioManagerPtr())
                state->spatializerdata = &manager->m_DefaultSpatializerData;
        return dsp;
    }
    // A failed create callback already ran the kit's clean-up without release.
    if ((ref->wrapper->definition.flags & kEffectFlagIsSpatializer) && state->spatializerdata)
        ZERUZ_FREE(kMemAudio, state->spatializerdata);
    // Returns the reference taken above for this state; ref keeps its own, so the definition can
    // be used again.
    ReleaseEffectDefinitionWrapper(state->wrapper);
    ZERUZ_FREE(kMemAudio, state);
    return nullptr;
}
