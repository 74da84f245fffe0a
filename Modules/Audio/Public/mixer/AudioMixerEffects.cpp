// The mixer's own units: faders, the side-chain compressor, sends, receives
// and the sink tap, with the fast exponentials they share.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "Modules/Audio/Public/mixer/AudioMixer.h"
#include "Runtime/Memory/MemoryMacros.h"

namespace
{
// Four floats as one value: the compiler keeps it in a vector register on
// every target, and unaligned loads and stores go through memcpy.
typedef float MixerV4 __attribute__((vector_size(16)));
// Reads exactly p[0] to p[3], so a loop has to test i + 4 <= count before it calls this or the
// matching store.
inline MixerV4 MixerLoadV4(const float* p)
{
    MixerV4 v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}
inline void MixerStoreV4(float* p, MixerV4 v) { std::memcpy(p, &v, sizeof(v)); }

// A send at a steady level, eight floats a step where the processor has the
// wider registers: half the stores of the four-float loop for the same sums
// (a multiply and an add per float, never fused, so the results are equal).
#if defined(__x86_64__) && defined(__GNUC__)
#define MIXER_HAS_WIDE_SEND 1
// Built for AVX alone by the target attribute, so call it only after MixerHasWideRegisters has
// returned true. It returns how many floats it handled, a multiple of eight, and the caller goes
// on from there: with count 30 it returns 24, the four-float loop takes 24 to 27 and the scalar
// tail 28 and 29.
__attribute__((target("avx"))) int MixerSendSteadyWide(const float* in, float* out, float* side, float level, int count)
{
    typedef float V8 __attribute__((vector_size(32)));
    const V8 gain = {level, level, level, level, level, level, level, level};
    int i = 0;
    for (; i + 8 <= count; i += 8)
    {
        // Both loads come before either store, so out may be the same buffer as in.
        V8 x, s;
        std::memcpy(&x, in + i, sizeof(x));
        std::memcpy(&s, side + i, sizeof(s));
        std::memcpy(out + i, &x, sizeof(x));
        s = s + gain * x;
        std::memcpy(side + i, &s, sizeof(s));
    }
    return i;
}

bool MixerHasWideRegisters()
{
    // The processor is asked once; later calls read the cached answer, which keeps the test cheap
    // enough to make for every block.
    static const bool has = __builtin_cpu_supports("avx");
    return has;
}
#endif
}  // namespace

// Splits y into a whole part n and a fraction f, approximates 2^f with a quadratic and scales it
// by 2^n. The two factors add up to 1, so the curve reaches 2 as f nears 1 and meets the next
// octave without a jump. For y = 1.5, n is 1 and f is 0.5, which gives 1.4206 * 2 = 2.841 against
// an exact 2.828.
float MixerFastPow2(float y)
{
    // The lower bound keeps very negative input, minus infinity included, within what the cast to
    // int below can hold.
    y = std::max(y, -127.0f);
    const float n = std::floor(y);
    const float f = y - n;
    return (1.0f + 0.68227011f * f + 0.31772992f * f * f) * std::ldexp(1.0f, static_cast<int>(n));
}

float MixerFastLog2(float x)
{
    int k = 0;
    const float fr = std::frexp(x, &k); // x = fr 2^k, fr in [0.5, 1)
    // Moves fr from [0.5, 1) to m in [0, 1); the doubling is why k - 1 is used below.
    const float m = fr * 2.0f - 1.0f;
    return static_cast<float>(k - 1) + 1.4379071f * m + m * m * (0.19438113f * m - 0.6322882f);
}

float MixerDecibelsToGain(float decibels)
{
    // From -80 dB down the gain is exactly zero, so such a level is true silence and not a faint
    // remainder.
    if (decibels <= -80.0f)
        return 0.0f;
    // 10^(dB/20) written as a power of two, the last factor being about log2(10). For -20 dB the
    // exponent is -3.323 and the gain about 0.1.
    return MixerFastPow2(decibels * 0.05f * 3.3229959f);
}

// Sets the smoothing factor that MixerFaderProcess applies once per frame to its level meter. It
// is 1 - 0.01^(1/b), so after b frames the meter has covered about 99% of a jump; at 48000 Hz b is
// 14400 frames, or 0.3 seconds. A rate of zero or less gives 1, and the meter then follows the
// signal at once.
void InitFaderCoefficients(MixerFaderState& state, int sampleRate)
{
    const float b = 0.3f * static_cast<float>(sampleRate);
    state.coefficient = b <= 0.0f ? 1.0f : 1.0f - MixerFastPow2(MixerFastLog2(1.0f - 0.99f) / b);
}

// Applies the gain, or copies the block through, and then measures the result. The gain runs in a
// straight line from the one the last ramp ended on to the target, so a change of level is spread
// over the block instead of clicking.
void MixerFaderProcess(MixerFaderState& state, const float* in, float* out, unsigned frames, int channels)
{
    // Flags and target are read once, so a change made from elsewhere during the block takes
    // effect at the next one.
    const uint32_t flags = state.flags.load(std::memory_order_relaxed);
    const float target = state.targetGain.load(std::memory_order_relaxed);
    const size_t count = static_cast<size_t>(frames) * static_cast<size_t>(channels);
    // A target within 0.001 of unity takes the copy path below. The test on frames guards the
    // division by it.
    if ((flags & kFaderApplyGain) && std::fabs(target - 1.0f) >= 0.001f && frames > 0)
    {
        // Each frame's gain from its index, so the loop carries no sum.
        const float g = state.currentGain.load(std::memory_order_relaxed);
        // The first frame still gets the old gain and the last stops one step short of the target,
        // where the next block begins. From 0 to 0.5 over 4 frames the gains are 0, 0.125, 0.25
        // and 0.375, and 0.5 is stored.
        const float step = (target - g) / static_cast<float>(frames);
        if (channels == 2 && out != in)
        {
            // Eight frames a step: the gain is anchored at the first of them
            // and the others add whole steps, two frames to a vector.
            const MixerV4 o0 = {0.0f, 0.0f, step, step};
            const MixerV4 o1 = {2.0f * step, 2.0f * step, 3.0f * step, 3.0f * step};
            const MixerV4 o2 = {4.0f * step, 4.0f * step, 5.0f * step, 5.0f * step};
            const MixerV4 o3 = {6.0f * step, 6.0f * step, 7.0f * step, 7.0f * step};
            const int count = static_cast<int>(frames);
            int i = 0;
            for (; i + 8 <= count; i += 8)
            {
                const float base = g + step * static_cast<float>(i);
                const MixerV4 b = {base, base, base, base};
                MixerStoreV4(out + 2 * i, MixerLoadV4(in + 2 * i) * (b + o0));
                MixerStoreV4(out + 2 * i + 4, MixerLoadV4(in + 2 * i + 4) * (b + o1));
                MixerStoreV4(out + 2 * i + 8, MixerLoadV4(in + 2 * i + 8) * (b + o2));
                MixerStoreV4(out + 2 * i + 12, MixerLoadV4(in + 2 * i + 12) * (b + o3));
            }
            // Takes the frames left over from the steps of eight: of 20 frames, the last 4.
            for (; i < count; ++i)
            {
                const float gi = g + step * static_cast<float>(i);
                out[2 * i] = in[2 * i] * gi;
                out[2 * i + 1] = in[2 * i + 1] * gi;
            }
        }
        else
            for (unsigned i = 0; i < frames; ++i)
            {
                const float gi = g + step * static_cast<float>(i);
                for (int c = 0; c < channels; ++c)
                    out[i * channels + c] = in[i * channels + c] * gi;
            }
        state.currentGain.store(g + step * static_cast<float>(frames), std::memory_order_relaxed);
    }
    else if (out != in)
        std::memcpy(out, in, count * sizeof(float));
    // Reads out and not in, so the meter shows the level after the gain.
    if (flags & kFaderMeasure)
    {
        float level = state.level.load(std::memory_order_relaxed);
        for (unsigned i = 0; i < frames; ++i)
        {
            float m = 0.0f;
            for (int c = 0; c < channels; ++c)
                m = std::max(m, std::fabs(out[i * channels + c]));
            // The loudest channel's square is smoothed, so level is a power and not an amplitude.
            // The tiny constant keeps the value from decaying into denormal numbers during
            // silence, which are slow on many processors.
            level = level + (m * m - level) * state.coefficient + 1e-16f;
        }
        state.level.store(level, std::memory_order_relaxed);
        const int32_t countdown = state.countdown.load(std::memory_order_relaxed);
        // Counts down in frames and stops at zero: 1000 left and a block of 1024 gives 0, not -24.
        if (countdown > 0)
            state.countdown.store(std::max<int32_t>(0, countdown - static_cast<int32_t>(frames)), std::memory_order_relaxed);
    }
}

// Follows the power of the side signal, the input or a blend of both, and turns the input down as
// that power passes the threshold. The envelope moves every frame, while the costly curve is
// worked out every eighth frame and reached in a straight line. Envelope, gain, step and countdown
// carry over in q, so the block length does not have to be a multiple of eight.
void MixerDuckProcess(DuckVolumeState& q, const float* side, const float* in, float* out, unsigned frames, int channels, int sampleRate)
{
    const float* p = q.params;
    const float threshold = p[0], ratio = p[1], attack = p[2], release = p[3], makeupDb = p[4], knee = p[5], mix = p[6];
    // The share of the remaining distance covered per update, such that about 99% is covered after
    // the given number of steps. One channel, 0.1 s and 48000 Hz give 4800 steps. A time of zero
    // gives 1, an immediate jump. The power is taken in double because it lies so close to 1 that
    // float would lose much of the difference.
    auto coefficient = [&](float time) {
        const double steps = static_cast<double>(channels) * time * sampleRate;
        return steps <= 0.0 ? 1.0f : static_cast<float>(1.0 - std::pow(0.00999999, 1.0 / steps));
    };
    const float attackCoefficient = coefficient(attack), releaseCoefficient = coefficient(release);
    const float makeup = std::pow(10.0f, makeupDb * 0.05f);
    // Exponent from power over threshold to amplitude gain; the half turns power into amplitude.
    // Ratio 2 gives -0.25, so a signal 12 dB over the threshold is lowered by 6 dB. Ratio 1 gives
    // 0, no change.
    const float r = (1.0f / ratio - 1.0f) * 0.5f;
    // A knee of zero would divide by zero in c, so 1 stands in; the middle branch below then
    // applies only at v = 1, where d is 0 and the value of c does not matter.
    const float k = knee > 0.0f ? knee : 1.0f;
    // Scales the envelope so that the threshold lies at 1; for -10 dB the factor is 10.
    const float thresholdFactor = std::pow(10.0f, -threshold * 0.1f);
    // Lower edge of the knee on that scale, its inverse being the upper edge: a knee of 10 dB
    // spans v from 0.1 to 10.
    const float kneeFactor = std::pow(10.0f, -knee * 0.1f);
    const float c = r * 0.025f / k;
    // The state lives in locals for the block: stores to the output could
    // otherwise alias it and put a memory round trip in every frame.
    float envelope = q.envelope, gain = q.gain, gainStep = q.gainStep;
    int32_t countdown = q.countdown;
    for (unsigned i = 0; i < frames; ++i)
    {
        // Starting above zero keeps the envelope positive in silence, as the logarithms taken of
        // it need.
        float power = 1e-11f;
        for (int ch = 0; ch < channels; ++ch)
        {
            const float x = in[i * channels + ch];
            // Without a side signal the detector sees silence there, so at mix 1 nothing in the
            // input can trigger ducking.
            const float s = side ? side[i * channels + ch] : 0.0f;
            const float v = x + (s - x) * mix;
            power = std::max(power, v * v);
        }
        // A rising power uses the attack factor, a falling one the release factor.
        envelope = envelope + (power - envelope) * (power > envelope ? attackCoefficient : releaseCoefficient) + 1e-16f;
        if (--countdown > 0)
            gain += gainStep;
        else
        {
            // This frame takes the first of eight equal steps and the next seven take the rest, so
            // the gain arrives at the target just before the next one is computed.
            countdown = 8;
            const float v = envelope * thresholdFactor;
            float target;
            if (v < kneeFactor)
                target = makeup;
            else if (v <= 1.0f / kneeFactor)
            {
                // Decibels above the knee's lower edge, from 0 to twice the knee. The square in
                // the next line makes the curve meet both neighbours in value and slope. With
                // ratio 2 and knee 10, a signal right at the threshold has d = 10 and is lowered
                // by 1.25 dB.
                const float d = 10.0f * std::log10(v) + knee;
                target = makeup * std::pow(10.0f, c * d * d);
            }
            else
                target = makeup * std::pow(v, r);
            gainStep = (target - gain) * 0.125f;
            gain += gainStep;
        }
        for (int ch = 0; ch < channels; ++ch)
            out[i * channels + ch] = in[i * channels + ch] * gain;
    }
    q.envelope = envelope;
    q.gain = gain;
    q.gainStep = gainStep;
    q.countdown = countdown;
}

// Passes the block through unchanged and mixes it into side at the send level. The level moves
// from sendRampLevel to its new value sample by sample, counting across channels, and the end of
// the ramp is kept for the next block.
void MixerSendProcess(MixerEffectInstance& e, float* side, const float* in, float* out, unsigned frames, int channels)
{
    const size_t n = static_cast<size_t>(frames) * static_cast<size_t>(channels);
    const float level = e.level.load(std::memory_order_relaxed);
    const float a = e.sendRampLevel;
    const float step = n > 0 ? (level - e.sendRampLevel) / static_cast<float>(n) : 0.0f;
    if (side && side != in && side != out)
    {
        // One pass copies the block through and adds its share to the target.
        const int count = static_cast<int>(n);
        int i = 0;
        // A settled level needs no ramp, so one constant gain serves the whole block.
        if (step == 0.0f)
        {
#ifdef MIXER_HAS_WIDE_SEND
            if (MixerHasWideRegisters())
                i = MixerSendSteadyWide(in, out, side, a, count);
#endif
            const MixerV4 gain = {a, a, a, a};
            for (; i + 4 <= count; i += 4)
            {
                const MixerV4 x = MixerLoadV4(in + i);
                MixerStoreV4(out + i, x);
                MixerStoreV4(side + i, MixerLoadV4(side + i) + gain * x);
            }
        }
        else
        {
            // Each of the four floats has its own place on the ramp; base is the level at the
            // first.
            const MixerV4 offsets = {0.0f, step, 2.0f * step, 3.0f * step};
            for (; i + 4 <= count; i += 4)
            {
                const float base = a + step * static_cast<float>(i);
                const MixerV4 b = {base, base, base, base};
                const MixerV4 x = MixerLoadV4(in + i);
                MixerStoreV4(out + i, x);
                MixerStoreV4(side + i, MixerLoadV4(side + i) + (b + offsets) * x);
            }
        }
        // Finishes whatever the vector loops left, at most three floats; step is 0 here for a
        // steady send.
        for (; i < count; ++i)
        {
            const float x = in[i];
            out[i] = x;
            side[i] += (a + step * static_cast<float>(i)) * x;
        }
    }
    else
    {
        // The target is the output itself: it takes the block, then the share.
        if (out != in)
            std::memmove(out, in, n * sizeof(float));
        if (side && side != in)
            for (size_t i = 0; i < n; ++i)
                side[i] += (a + step * static_cast<float>(i)) * in[i];
    }
    e.sendRampLevel = a + step * static_cast<float>(n);
}

// Appends the block to the capture buffer, if there is one, then passes it on or silences it.
// Capturing comes first because out may be the same memory as in, and silencing would wipe the
// samples before they were stored.
void MixerSinkProcess(AudioMixerSink& sink, const float* in, float* out, unsigned frames, int channels)
{
    const uint32_t n = frames * static_cast<uint32_t>(channels);
    if (sink.captureBuffer)
    {
        const uint32_t at = sink.writePosition.load(std::memory_order_relaxed);
        // Only what still fits is kept. With capacity 1000 and position 900, a block of 256 stores
        // 100 and later blocks store none. The comparison comes before the subtraction because
        // unsigned values would wrap.
        const uint32_t k = std::min(n, sink.capacity > at ? sink.capacity - at : 0u);
        std::memcpy(sink.captureBuffer + at, in, k * sizeof(float));
        sink.writePosition.store(at + k, std::memory_order_relaxed);
    }
    if (sink.silenceOutput)
        std::memset(out, 0, n * sizeof(float));
    else if (out != in)
        std::memcpy(out, in, n * sizeof(float));
}

namespace
{
int MixerUnitFader(EffectState* s, float* in, float* out, unsigned length, int inch, int outch)
{
    (void)outch;
    MixerFaderProcess(*static_cast<MixerFaderState*>(s->effectdata), in, out, length, inch);
    return 0;
}

// The zeroed countdown makes the first processed frame compute a target at once, and the zeroed
// gain rises to it over eight frames.
int MixerUnitDuckCreate(EffectState* s)
{
    void* memory = ZERUZ_MALLOC_ALIGNED(kMemAudio, sizeof(DuckVolumeState), 4);
    std::memset(memory, 0, sizeof(DuckVolumeState));
    s->effectdata = memory;
    return 0;
}

int MixerUnitDuckRelease(EffectState* s)
{
    if (s->effectdata)
        ZERUZ_FREE(kMemAudio, s->effectdata);
    // Cleared so that a second release finds nothing to free.
    s->effectdata = nullptr;
    return 0;
}

// An index outside the seven parameters is ignored and still reported as success. Values are
// stored as given, without clamping to the ranges in the parameter table.
int MixerUnitDuckSet(EffectState* s, int index, float value)
{
    if (index >= 0 && index < 7)
        static_cast<DuckVolumeState*>(s->effectdata)->params[index] = value;
    return 0;
}

int MixerUnitDuckBuffer(EffectState* s, const char* name, float* buffer, int count)
{
    (void)name;
    (void)count;
    const DuckVolumeState* q = static_cast<DuckVolumeState*>(s->effectdata);
    // The envelope is a power and the gain an amplitude, hence 10 and 20: an envelope of 0.01 and
    // a gain of 0.1 both read -20 dB.
    buffer[0] = 10.0f * std::log10(q->envelope);
    buffer[1] = 20.0f * std::log10(q->gain);
    return 0;
}

int MixerUnitDuck(EffectState* s, float* in, float* out, unsigned length, int inch, int outch)
{
    (void)outch;
    MixerDuckProcess(*static_cast<DuckVolumeState*>(s->effectdata), s->sidechainbuffer, in, out, length, inch, static_cast<int>(s->samplerate));
    return 0;
}

int MixerUnitSend(EffectState* s, float* in, float* out, unsigned length, int inch, int outch)
{
    (void)outch;
    MixerEffectInstance& e = *static_cast<MixerEffectInstance*>(s->effectdata);
    MixerSendProcess(e, e.sideChain, in, out, length, inch);
    return 0;
}

// Adds the side-chain buffer to the input sample by sample; with no buffer the input passes
// unchanged.
int MixerUnitReceive(EffectState* s, float* in, float* out, unsigned length, int inch, int outch)
{
    (void)outch;
    const size_t n = static_cast<size_t>(length) * static_cast<size_t>(inch);
    for (size_t i = 0; i < n; ++i)
        out[i] = in[i] + (s->sidechainbuffer ? s->sidechainbuffer[i] : 0.0f);
    return 0;
}

int MixerUnitSink(EffectState* s, float* in, float* out, unsigned length, int inch, int outch)
{
    (void)outch;
    MixerSinkProcess(*static_cast<AudioMixerSink*>(s->effectdata), in, out, length, inch);
    return 0;
}

// The rows must stay in the order in which MixerDuckProcess reads params, since MixerUnitDuckSet
// stores by index alone.
EffectParameterDefinition g_MixerDuckParams[7] = {
    {"Threshold", "dB", "Sidechain threshold above which ducking is applied", -80, 0, -10, 1, 1},
    {"Ratio", "%", "Ducking ratio", 0.2f, 10, 2, 1, 1},
    {"Attack Time", "s", "Attack time for sidechain level detector", 0, 10, 0.1f, 1, 3},
    {"Release Time", "s", "Release time for sidechain level detector", 0, 10, 0.3f, 1, 3},
    {"Make-up Gain", "dB", "Make-up gain", -80, 40, 0, 1, 1},
    {"Knee", "dB", "Sharpness of compression curve knee", 0, 50, 10, 1, 1},
    {"Sidechain Mix", "%", "Sidechain/source mix. If set to 100% the compressor detects level entirely from sidechain signal.", 0, 1, 1, 100, 1},
};

EffectDefinition MixerDefinition(const char* name, uint64_t flags, EffectProcessCallback process)
{
    EffectDefinition d;
    // Must come before the fields are set. It leaves unassigned callbacks null and, with the copy
    // below limited to one less than the array, keeps the name terminated.
    std::memset(&d, 0, sizeof(d));
    d.structsize = 136;
    d.paramstructsize = 64;
    d.flags = flags;
    std::strncpy(d.name, name, sizeof(d.name) - 1);
    d.process = process;
    return d;
}

struct MixerDefinitionTable
{
    EffectDefinitionRef* fader = nullptr;
    EffectDefinitionRef* embedded = nullptr;
    EffectDefinitionRef* duck = nullptr;
    EffectDefinitionRef* send = nullptr;
    EffectDefinitionRef* receive = nullptr;
    EffectDefinitionRef* sink = nullptr;
};

// The first call builds the definitions and call_once makes other threads wait until they are
// complete; after that the table is only read.
MixerDefinitionTable& MixerDefinitions()
{
    static MixerDefinitionTable table;
    static std::once_flag once;
    std::call_once(once, [] {
        table.fader = CreateEffectDefinitionRef(MixerDefinition("VUFader", 0, MixerUnitFader));
        table.embedded = CreateEffectDefinitionRef(MixerDefinition("EmbeddedFader", 0, MixerUnitFader));
        EffectDefinition duck = MixerDefinition("Duck Volume", kEffectFlagIsSideChainTarget, MixerUnitDuck);
        // Only this unit creates and frees its own state. The others have no create callback, so
        // their effectdata has to be set by whoever sets up the unit.
        duck.numparameters = 7;
        duck.paramdefs = g_MixerDuckParams;
        duck.create = MixerUnitDuckCreate;
        duck.release = MixerUnitDuckRelease;
        duck.setfloatparameter = MixerUnitDuckSet;
        duck.getfloatbuffer = MixerUnitDuckBuffer;
        table.duck = CreateEffectDefinitionRef(duck);
        table.send = CreateEffectDefinitionRef(MixerDefinition("Send", 0, MixerUnitSend));
        table.receive = CreateEffectDefinitionRef(MixerDefinition("Receive", kEffectFlagIsSideChainTarget, MixerUnitReceive));
        table.sink = CreateEffectDefinitionRef(MixerDefinition("Mixer", 0, MixerUnitSink));
    });
    return table;
}
}

// Finds a unit by its exact, case-sensitive name and returns the shared definition, or null for an
// unknown name. The first call also builds the table.
EffectDefinitionRef* GetMixerEffectDefinition(const char* name)
{
    MixerDefinitionTable& t = MixerDefinitions();
    for (EffectDefinitionRef* ref : {t.fader, t.embedded, t.duck, t.send, t.receive, t.sink})
        if (std::strncmp(ref->Definition().name, name, 32) == 0)
            return ref;
    return nullptr;
}
