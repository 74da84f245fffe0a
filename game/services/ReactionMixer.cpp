/*
 * Mixes playing reactions, one background layer and a hum into a published two-band signal. Play
 * and the layer level calls change the class-wide state and then republish at once through MixNow,
 * while the worker in Run publishes, advances the clocks and re-evaluates the channels on each
 * step. Both paths go through LayerValue, MixChannels, ApplyHum and Publish with the mixer lock
 * held. Constructing a mixer ends an earlier worker and starts a new one; Stop joins it and leaves
 * the channels in place.
 */
#include "game/services/ReactionMixer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

#include "platform/managed/ManagedRuntime.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
std::mutex g_MixerLock;
std::mutex g_OutputLock;
// Joined by Stop (or by the next constructor); never destroyed at exit, so
// a process ending with the mixer running does not terminate on it.
std::thread* g_Worker = nullptr;
std::atomic<ReactionMixer::Clock> g_Clock{nullptr};

// A steady clock never runs backwards when the wall clock is set, so the worker's time differences
// do not turn negative.
int64_t SteadyMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// f reduced into one period, the whole number of periods truncated toward
// zero.  A period of no frames leaves f as it is rather than dividing by 0.
float ReduceIntoPeriod(float f, float periodFrames)
{
    // Written as a negated test so that a NaN period also leaves f alone. With a period of 60, f =
    // 130 gives 130 - 60 * 2 = 10, and f = -130 gives -10.
    if (!(periodFrames > 0.0f))
        return f;
    return f - periodFrames * std::trunc(f / periodFrames);
}

float Eval(const Ref<Z::AnimationCurve>& curve, float t)
{
    return curve != nullptr ? curve->Evaluate(t) : 0.0f;
}

// The caller must not hold the mixer lock: the worker needs it to finish its step, and the join
// would wait forever. Clearing the pointer lets Stop and the constructor call this one after the
// other.
void JoinWorker()
{
    if (g_Worker == nullptr)
        return;
    if (g_Worker->joinable())
        g_Worker->join();
    delete g_Worker;
    g_Worker = nullptr;
}
}  // namespace

void ReactionMixer::Ctor(Ref<ReactionOutputDevice> device, bool preview)
{
    // One mixer per process: a worker still running from an earlier mixer
    // ends before this one's state is made.
    s_bRunning.store(false, std::memory_order_release);
    JoinWorker();
    Ref<List<Ref<MixerChannel>>> channels = rt::New<List<Ref<MixerChannel>>>(kChannels);
    for (int32_t i = 0; i < kChannels; ++i)
        channels->Add(rt::New<MixerChannel>());
    {
        std::lock_guard<std::mutex> lock(g_MixerLock);
        // Stored only when all eight channels exist, since the loops up to kChannels index the
        // list without checking its size.
        s_hChannels = channels;
        s_hLayer20 = rt::New<MixerLayer>();
        s_hLayer18 = rt::New<MixerLayer>();
        s_hLayer19 = rt::New<MixerLayer>();
        s_hDevice = device;
        s_bPreview = preview;
        // The new worker counts time from its own start, so a value left from an earlier mixer
        // would make its first time difference wrong.
        s_fPreviousTime = 0.0f;
        s_fHumRamp = 1.0f;
    }
    s_iSteps.store(0, std::memory_order_release);
    // Must be set before the thread is made: Run tests it first and would otherwise return at
    // once.
    s_bRunning.store(true, std::memory_order_release);
    // The stopwatch starts with the mixer, not when the thread first runs,
    // so time the thread waited to be scheduled is not lost.
    Clock clock = g_Clock.load(std::memory_order_acquire);
    if (clock == nullptr)
        clock = &SteadyMilliseconds;
    g_Worker = new std::thread(&ReactionMixer::Run, clock, clock());
}

void ReactionMixer::SetClock(Clock clock)
{
    g_Clock.store(clock, std::memory_order_release);
}

// Null for any other code, which the layer calls take as nothing to do.
MixerLayer* ReactionMixer::LayerFor(int32_t code)
{
    switch (code)
    {
    case 20: return s_hLayer20.Get();
    case 18: return s_hLayer18.Get();
    case 19: return s_hLayer19.Get();
    default: return nullptr;
    }
}

// Times are in seconds and curves in frames at 60 a second. The envelope is read at the unreduced
// frame while the entry's curves loop over the period: at 1.5 s, a 60-frame entry has f = 90, so
// the envelope is read at 90 and the curves at 30. Gain and envelope scale the two amplitudes and
// leave the frequencies alone. The caller holds the mixer lock.
void ReactionMixer::EvaluateChannel(MixerChannel* c)
{
    ReactionEntry* e = c->m_hEntry.Get();
    if (e == nullptr)
    {
        c->m_vOutput = Z::Vector4();
        return;
    }
    float f = c->m_fTime * 60.0f;
    float env = c->m_hEnvelope != nullptr ? c->m_hEnvelope->Evaluate(f) : 1.0f;
    float p = ReduceIntoPeriod(f, c->m_fPeriod * 60.0f);
    c->m_vOutput = Z::Vector4(c->m_fGain * env * Eval(e->m_hAmplitude1, p) * e->m_fGain1, Eval(e->m_hFrequency1, p),
                              c->m_fGain * env * Eval(e->m_hAmplitude2, p) * e->m_fGain2, Eval(e->m_hFrequency2, p));
}

// Outside preview the first inactive channel is taken, and with all eight busy the reaction is
// dropped. Preview always overwrites channel 0. With inactive set, the channel is filled in but
// stays silent and free for the next call.
void ReactionMixer::Play(Ref<ReactionEntry> entry, Ref<ReactionModifier> modifier, bool inactive, float startTime, float gain)
{
    if (entry == nullptr || s_hChannels == nullptr)
        return;
    {
        std::lock_guard<std::mutex> lock(g_MixerLock);
        MixerChannel* c = nullptr;
        if (s_bPreview)
            c = s_hChannels->get_Item(0).Get();
        else
            for (int32_t i = 0; i < kChannels && c == nullptr; ++i)
                if (!s_hChannels->get_Item(i)->m_bActive)
                    c = s_hChannels->get_Item(i).Get();
        if (c == nullptr)
            return;
        c->m_bActive = !inactive;
        c->m_fTime = startTime;
        // Without a modifier the period and the end agree, so the entry runs once: 90 frames give
        // 1.5 s for both. An end override of 180 moves only the end, to 3 s, and the curves go
        // round twice.
        c->m_fPeriod = c->m_fEnd = float(entry->m_iDuration) / 60.0f;
        c->m_hEntry = entry;
        c->m_vOutput = Z::Vector4();
        c->m_fGain = gain;
        // A reused channel still holds its last envelope, so it is cleared first. A modifier
        // without an end override changes nothing; its envelope is ignored too.
        c->m_hEnvelope = nullptr;
        if (modifier != nullptr && !s_bPreview && modifier->m_iEndOverride != -1)
        {
            c->m_fEnd = float(modifier->m_iEndOverride) / 60.0f;
            c->m_hEnvelope = modifier->m_hEnvelope;
        }
        // Evaluated here so that the mix below already contains the reaction, without waiting for
        // the worker's next step.
        EvaluateChannel(c);
    }
    // MixNow takes the mixer lock itself and std::mutex is not recursive, so the block above has
    // to close first.
    MixNow();
}

// Keeps the layer's time and level and does not republish; the new entry is heard from the next
// mix on.
void ReactionMixer::SetLayerEntry(int32_t code, Ref<ReactionEntry> entry)
{
    std::lock_guard<std::mutex> lock(g_MixerLock);
    if (MixerLayer* layer = LayerFor(code))
        layer->m_hEntry = entry;
}

void ReactionMixer::SetLayerLevel(int32_t code, float level)
{
    MixerLayer* layer = LayerFor(code);
    if (layer == nullptr)
        return;
    layer->m_fLevel.store(level, std::memory_order_release);
    MixNow();
}

// Any level not above zero silences a layer; -1 is also the level a new layer starts with. Its
// time goes back to zero so that the loop starts afresh next time.
void ReactionMixer::ClearLayer(int32_t code)
{
    MixerLayer* layer = LayerFor(code);
    if (layer == nullptr)
        return;
    {
        std::lock_guard<std::mutex> lock(g_MixerLock);
        layer->m_fTime = 0.0f;
        layer->m_fLevel.store(-1.0f, std::memory_order_release);
    }
    MixNow();
}

// Only one layer sounds: the first in the order 20, 18, 19 that has a level above zero and an
// entry. The level is a position along the curves, not a volume: 0.5 on a 120-frame entry reads
// frame 60. Layer 18 differs in its frequencies, which follow its own looping time: after 2.5 s,
// frame 150 is reduced to 30.
Z::Vector4 ReactionMixer::LayerValue()
{
    if (s_bPreview)
        return Z::Vector4();
    MixerLayer* layers[3] = {s_hLayer20.Get(), s_hLayer18.Get(), s_hLayer19.Get()};
    for (MixerLayer* layer : layers)
    {
        if (layer == nullptr)
            continue;
        float level = layer->m_fLevel.load(std::memory_order_acquire);
        ReactionEntry* e = layer->m_hEntry.Get();
        if (!(level > 0.0f) || e == nullptr)
            continue;
        float d = float(e->m_iDuration);
        float b = level * d;
        float a = layer == s_hLayer18.Get() ? ReduceIntoPeriod(layer->m_fTime * 60.0f, d) : b;
        return Z::Vector4(Eval(e->m_hAmplitude1, b) * e->m_fGain1, Eval(e->m_hFrequency1, a), Eval(e->m_hAmplitude2, b) * e->m_fGain2,
                          Eval(e->m_hFrequency2, a));
    }
    return Z::Vector4();
}

float ReactionMixer::AmplitudeRatio(float weak, float strong)
{
    return Clamp01(weak / std::max(strong, 0.0001f));
}

Z::Vector4 ReactionMixer::Combine(Z::Vector4 p, Z::Vector4 q)
{
    // Ties go to q; band 2 follows the choice made on band 1.
    const Z::Vector4& s = p.x > q.x ? p : q;
    const Z::Vector4& w = p.x > q.x ? q : p;
    float r1 = AmplitudeRatio(w.x, s.x);
    float v1 = s.y + (w.y - s.y) * r1;
    float r2 = AmplitudeRatio(w.z, s.z);
    float v2 = s.w + (w.w - s.w) * r2;
    return Z::Vector4(Clamp01(p.x + q.x), (s.y + v1) / 2.0f, Clamp01(p.z + q.z), (s.w + v2) / 2.0f);
}

// Folds the active channels into the layer's value in index order. Blending frequencies in pairs
// depends on the order, so visiting the channels differently would change the result.
Z::Vector4 ReactionMixer::MixChannels(Z::Vector4 mix)
{
    for (int32_t i = 0; i < kChannels; ++i)
    {
        MixerChannel* c = s_hChannels->get_Item(i).Get();
        if (c->m_bActive)
            mix = Combine(mix, c->m_vOutput);
    }
    return mix;
}

// The hum fills in only while band 2's frequency is below 50. At 50 or more the ramp drops to
// zero, and afterwards it climbs by 15 a second: a 5 ms step adds 0.075, so the full hum is back
// after 14 steps. A dt of zero, as MixNow passes, does not advance it.
void ReactionMixer::ApplyHum(Z::Vector4* m, Z::Vector4* a, Z::Vector4* b, float dt)
{
    if (m->w >= 50.0f)
    {
        s_fHumRamp = 0.0f;
        return;
    }
    s_fHumRamp = Clamp01(s_fHumRamp + dt * 15.0f);
    m->z += s_vHum.y * s_fHumRamp;
    m->w = 50.0f;
    // Both sides build on m->z after the hum was added to it. With a silent mix, full ramp and hum
    // y 0.2, z 0.5, w 0.3, the mix gets 0.2, side a 0.25 at 55 and side b 0.23 at 53.
    a->z = s_vHum.z * 0.1f * s_fHumRamp + m->z;
    a->w = s_vHum.z * 10.0f + 50.0f;
    b->z = s_vHum.w * 0.1f * s_fHumRamp + m->z;
    b->w = s_vHum.w * 10.0f + 50.0f;
}

// The three values change under one lock, so GetOutputs never pairs a mix with the sides of
// another step.
void ReactionMixer::Publish(const Z::Vector4& mix, const Z::Vector4& a, const Z::Vector4& b)
{
    std::lock_guard<std::mutex> lock(g_OutputLock);
    s_vMix = mix;
    s_vSideA = a;
    s_vSideB = b;
}

// Uses the outputs the channels already hold and moves no time forward, so extra calls between
// worker steps do not speed up a reaction.
void ReactionMixer::MixNow()
{
    std::lock_guard<std::mutex> lock(g_MixerLock);
    if (s_hChannels == nullptr)
        return;
    Z::Vector4 mix = MixChannels(LayerValue());
    Z::Vector4 a = mix, b = mix;
    ApplyHum(&mix, &a, &b, 0.0f);
    Publish(mix, a, b);
}

void ReactionMixer::SetHum(Z::Vector4 hum)
{
    std::lock_guard<std::mutex> lock(g_MixerLock);
    s_vHum = hum;
}

// The worker keeps running and the hum parameters stay. Unless they were zeroed beforehand, as
// ReactionTable::ResetMixer does, the next step brings the hum back at full ramp.
void ReactionMixer::Reset()
{
    std::lock_guard<std::mutex> lock(g_MixerLock);
    if (s_hDevice != nullptr)
        s_hDevice->Reset();
    s_fHumRamp = 1.0f;
    if (s_hChannels != nullptr)
        for (int32_t i = 0; i < kChannels; ++i)
        {
            MixerChannel* c = s_hChannels->get_Item(i).Get();
            c->m_bActive = false;
            c->m_fTime = 0.0f;
            c->m_fEnd = 0.0f;
            c->m_hEntry = nullptr;
            c->m_hEnvelope = nullptr;
            c->m_fGain = 1.0f;
            c->m_vOutput = Z::Vector4();
        }
    for (MixerLayer* layer : {s_hLayer20.Get(), s_hLayer18.Get(), s_hLayer19.Get()})
        if (layer != nullptr)
        {
            layer->m_fTime = 0.0f;
            layer->m_fLevel.store(-1.0f, std::memory_order_release);
        }
    Publish(Z::Vector4(), Z::Vector4(), Z::Vector4());
}

void ReactionMixer::Stop()
{
    s_bRunning.store(false, std::memory_order_release);
    JoinWorker();
    // Taken only after the join, because the worker may still need this lock for its last step.
    std::lock_guard<std::mutex> lock(g_MixerLock);
    if (s_hDevice != nullptr)
        s_hDevice->Reset();
}

void ReactionMixer::GetOutputs(Z::Vector4* mix, Z::Vector4* sideA, Z::Vector4* sideB)
{
    std::lock_guard<std::mutex> lock(g_OutputLock);
    if (mix != nullptr)
        *mix = s_vMix;
    if (sideA != nullptr)
        *sideA = s_vSideA;
    if (sideB != nullptr)
        *sideB = s_vSideB;
}

// An index out of range, or a call before the first mixer exists, gives an all-zero state.
ReactionMixer::ChannelState ReactionMixer::GetChannelState(int32_t index)
{
    std::lock_guard<std::mutex> lock(g_MixerLock);
    ChannelState s{};
    if (s_hChannels == nullptr || index < 0 || index >= kChannels)
        return s;
    MixerChannel* c = s_hChannels->get_Item(index).Get();
    s = ChannelState{c->m_bActive, c->m_fTime, c->m_fEnd, c->m_hEntry.Get(), c->m_vOutput};
    return s;
}

void ReactionMixer::Run(Clock clock, int64_t start)
{
    // The worker reads managed entries and curves, so the collector must
    // know its stack.
    RuntimeAttachThread(RuntimeGetDomain());
    while (s_bRunning.load(std::memory_order_acquire))
    {
        int64_t t0 = clock() - start;
        {
            std::lock_guard<std::mutex> lock(g_MixerLock);
            float now = float(t0) / 1000.0f;
            // Measured time rather than the nominal 5 ms, so a late step does not slow the
            // reactions down.
            float dt = now - s_fPreviousTime;
            s_fPreviousTime = now;
            Z::Vector4 layer = LayerValue();
            Z::Vector4 mix;
            MixerChannel* first = s_hChannels->get_Item(0).Get();
            // Preview passes channel 0 through unmixed; the layer value is zero there, so an idle
            // channel means silence.
            if (s_bPreview)
                mix = first->m_bActive ? first->m_vOutput : layer;
            else
                mix = MixChannels(layer);
            Z::Vector4 a = mix, b = mix;
            if (s_hDevice != nullptr)
            {
                if (s_bPreview)
                {
                    s_hDevice->SendPreview();
                    if (first->m_hEntry != nullptr && s_hDevice->WantsPreviewRestart())
                    {
                        first->m_bActive = true;
                        first->m_fTime = 0.0f;
                    }
                }
                else
                    ApplyHum(&mix, &a, &b, dt);
                s_hDevice->Send();
            }
            else
                // The input service's own per-step output does nothing here.
                ApplyHum(&mix, &a, &b, dt);
            Publish(mix, a, b);
            // Picks the same layer as LayerValue and stops there, so layers that are not heard do
            // not advance.
            for (MixerLayer* l : {s_hLayer20.Get(), s_hLayer18.Get(), s_hLayer19.Get()})
                if (l->m_fLevel.load(std::memory_order_acquire) > 0.0f && l->m_hEntry != nullptr)
                {
                    if (!s_bPreview)
                        l->m_fTime += dt;
                    break;
                }
            for (int32_t i = 0; i < kChannels; ++i)
            {
                MixerChannel* c = s_hChannels->get_Item(i).Get();
                if (!c->m_bActive)
                    continue;
                c->m_fTime += dt;
                // The mix above used the output of the previous evaluation; this prepares the next
                // one. The end itself still sounds, and only a later time frees the channel for
                // Play.
                if (c->m_fTime > c->m_fEnd)
                {
                    c->m_bActive = false;
                    c->m_vOutput = Z::Vector4();
                }
                else
                    EvaluateChannel(c);
            }
        }
        s_iSteps.fetch_add(1, std::memory_order_acq_rel);
        // What is left of the step: after 2 ms of work it sleeps 3, and after 7 ms the result is
        // -2, raised to 0 below. Lost time is not caught up with extra steps. The sleep is outside
        // the mixer lock, so other threads can get in.
        int64_t wait = t0 - (clock() - start) + kStepMs;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::max<int64_t>(wait, 0)));
    }
    // Pairs with the attach above and has to run on this same thread before it ends.
    RuntimeDetachThread();
}
}  // namespace Game

void Game::ReactionModifier::rt_Describe(rt::ClassBuilder<ReactionModifier>& b)
{
    b.Ctor<&ReactionModifier::Ctor>().Field("m_iEndOverride", &ReactionModifier::m_iEndOverride).Field("m_hEnvelope", &ReactionModifier::m_hEnvelope);
}

void Game::MixerChannel::rt_Describe(rt::ClassBuilder<MixerChannel>& b)
{
    b.Ctor<&MixerChannel::Ctor>()
        .Field("m_bActive", &MixerChannel::m_bActive)
        .Field("m_fTime", &MixerChannel::m_fTime)
        .Field("m_fPeriod", &MixerChannel::m_fPeriod)
        .Field("m_fEnd", &MixerChannel::m_fEnd)
        .Field("m_fGain", &MixerChannel::m_fGain)
        .Field("m_hEntry", &MixerChannel::m_hEntry)
        .Field("m_hEnvelope", &MixerChannel::m_hEnvelope)
        .Field("m_vOutput", &MixerChannel::m_vOutput);
}

void Game::MixerLayer::rt_Describe(rt::ClassBuilder<MixerLayer>& b)
{
    b.Ctor<&MixerLayer::Ctor>().Field("m_fTime", &MixerLayer::m_fTime).Field("m_hEntry", &MixerLayer::m_hEntry);
}

// Of the statics only the managed references are described; plain values such as the ramp, the hum
// and the outputs are not.
void Game::ReactionMixer::rt_Describe(rt::ClassBuilder<ReactionMixer>& b)
{
    b.StaticField("s_hDevice", &s_hDevice, rt::kFieldPrivate)
        .StaticField("s_hChannels", &s_hChannels, rt::kFieldPrivate)
        .StaticField("s_hLayer20", &s_hLayer20, rt::kFieldPrivate)
        .StaticField("s_hLayer18", &s_hLayer18, rt::kFieldPrivate)
        .StaticField("s_hLayer19", &s_hLayer19, rt::kFieldPrivate)
        .Method<&ReactionMixer::MixNow>("MixNow")
        .Method<&ReactionMixer::Reset>("Reset")
        .Method<&ReactionMixer::Stop>("Stop");
}

ZERUZ_REGISTER(Game::ReactionOutputDevice)
ZERUZ_REGISTER(Game::ReactionModifier)
ZERUZ_REGISTER(Game::MixerChannel)
ZERUZ_REGISTER(Game::MixerLayer)
ZERUZ_REGISTER(Game::ReactionMixer)
