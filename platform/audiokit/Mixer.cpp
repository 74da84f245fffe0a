// The mixer: voices render first (so every send is complete), then the DSP
// graph is pulled from the root unit, once per block.
#include "platform/audiokit/Internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace audiokit
{
// Produces the output one block at a time from the playing voices and a graph of DSP units.
// MixBlock holds the system lock, moves to a new stamp, chooses the reverb region, ranks the
// voices, has RenderVoice fill their head buffers and the shared reverbSend, then calls Process on
// the root. Process pulls inputs recursively and uses the stamp to compute a unit once per block.
// RenderVoice takes source frames from FeedFrames, which counts them in linear frames: a loop is
// unrolled, so the number keeps growing. Heads and sends must be complete before the pull, and the
// clock moves last.
float MillibelGain(int mb);

namespace
{
// Mixes n frames of a straight run src (sc channels) into out (oc channels)
// with a 32.32 fixed-point read position.
template <int SC, int OC>
void MixRun(const float* src, uint64_t pos, uint64_t step, unsigned n, float* out, const float (*g)[kMaxOutputChannels])
{
    // The gains are copied to a local array because out and g both point to floats. Without the
    // copy the compiler would have to assume that a write to out may change a gain, and reload it
    // for each sample.
    float gain[SC][OC];
    for (int s = 0; s < SC; ++s)
        for (int o = 0; o < OC; ++o)
            gain[s][o] = g[s][o];
    // At one source frame per output frame, starting on a whole frame, there is nothing to
    // interpolate. This path reads exactly n frames and does not touch the one after them.
    if (step == (1ull << 32) && (pos & 0xFFFFFFFFull) == 0)
    {
        const float* p = src + (pos >> 32) * SC;
        for (unsigned i = 0; i < n; ++i)
            for (int o = 0; o < OC; ++o)
            {
                float acc = out[i * OC + o];
                for (int s = 0; s < SC; ++s)
                    acc += p[i * SC + s] * gain[s][o];
                out[i * OC + o] = acc;
            }
        return;
    }
    for (unsigned i = 0; i < n; ++i, pos += step)
    {
        // The high 32 bits are the frame and the low 32 bits the fraction: pos 0x180000000 gives
        // idx 1 and frac 0.5, so v lies halfway between frames 1 and 2. The last output frame
        // therefore needs one source frame beyond its own, which RenderVoice includes in its
        // count.
        const uint64_t idx = pos >> 32;
        const float frac = static_cast<float>(static_cast<uint32_t>(pos)) * (1.0f / 4294967296.0f);
        const float* a = src + idx * SC;
        float v[SC];
        for (int s = 0; s < SC; ++s)
            v[s] = a[s] + (a[SC + s] - a[s]) * frac;
        for (int o = 0; o < OC; ++o)
        {
            float acc = out[i * OC + o];
            for (int s = 0; s < SC; ++s)
                acc += v[s] * gain[s][o];
            out[i * OC + o] = acc;
        }
    }
}

// Does the interpolating arithmetic of MixRun with channel counts known only at run time. It has
// no shortcut for a unity step, so it reads the frame after the current one even when the fraction
// is 0.
void MixRunAny(int sc, int oc, const float* src, uint64_t pos, uint64_t step, unsigned n, float* out, const float (*g)[kMaxOutputChannels])
{
    for (unsigned i = 0; i < n; ++i, pos += step)
    {
        const uint64_t idx = pos >> 32;
        const float frac = static_cast<float>(static_cast<uint32_t>(pos)) * (1.0f / 4294967296.0f);
        const float* a = src + idx * sc;
        for (int s = 0; s < sc; ++s)
        {
            const float v = a[s] + (a[sc + s] - a[s]) * frac;
            for (int o = 0; o < oc; ++o)
                out[i * oc + o] += v * g[s][o];
        }
    }
}

// Sends the common layouts to a MixRun with fixed channel counts, whose inner loops the compiler
// can unroll. Other pairs, such as a mono source into 6 channels, take the general loop.
void Mix(int sc, int oc, const float* src, uint64_t pos, uint64_t step, unsigned n, float* out, const float (*g)[kMaxOutputChannels])
{
    if (oc == 2 && sc == 1)
        return MixRun<1, 2>(src, pos, step, n, out, g);
    if (oc == 2 && sc == 2)
        return MixRun<2, 2>(src, pos, step, n, out, g);
    if (oc == 1 && sc == 1)
        return MixRun<1, 1>(src, pos, step, n, out, g);
    if (oc == 6 && sc == 6)
        return MixRun<6, 6>(src, pos, step, n, out, g);
    if (oc == 8 && sc == 8)
        return MixRun<8, 8>(src, pos, step, n, out, g);
    MixRunAny(sc, oc, src, pos, step, n, out, g);
}

// Second-order low-pass or high-pass filter, run in place on interleaved samples. The coefficients
// are worked out again on each call, so a parameter change takes effect at the next block.
void Biquad(DspImpl* dsp, float* buf, unsigned frames, int channels, int rate, bool highpass)
{
    // The cutoff stays below half the rate, where the filter formulas stop being meaningful: at
    // 48000 Hz the highest value is 21600 Hz. With no parameters set, 5000 Hz and a q of 1 apply.
    const float cutoff = std::clamp(dsp->params.empty() ? 5000.0f : dsp->params[0], 10.0f, rate * 0.45f);
    const float q = std::clamp(dsp->params.size() > 1 ? dsp->params[1] : 1.0f, 0.1f, 10.0f);
    const float w = 2.0f * 3.14159265f * cutoff / rate;
    const float alpha = std::sin(w) / (2.0f * q);
    const float cw = std::cos(w);
    float b0, b1, b2;
    if (highpass)
    {
        b0 = (1 + cw) / 2;
        b1 = -(1 + cw);
        b2 = (1 + cw) / 2;
    }
    else
    {
        // For a constant input these three terms sum to 2 * (1 - cw), and so do a0 + a1 + a2, so
        // the low-pass keeps the level at 0 Hz. The high-pass terms above sum to 0 and remove it.
        b0 = (1 - cw) / 2;
        b1 = 1 - cw;
        b2 = (1 - cw) / 2;
    }
    const float a0 = 1 + alpha, a1 = -2 * cw, a2 = 1 - alpha;
    BiquadState& st = dsp->biquad;
    for (int c = 0; c < channels; ++c)
    {
        // Each channel has its own history of two inputs and two outputs, carried over from the
        // previous block. Starting from zero instead would make a click at the block border.
        float x1 = st.x1[c], x2 = st.x2[c], y1 = st.y1[c], y2 = st.y2[c];
        for (unsigned i = 0; i < frames; ++i)
        {
            const float x = buf[i * channels + c];
            const float y = (b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2) / a0;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            buf[i * channels + c] = y;
        }
        st.x1[c] = x1;
        st.x2[c] = x2;
        st.y1[c] = y1;
        st.y2[c] = y2;
    }
}
}

// Sizes the delay lines for the output rate and empties them. The lengths are given for 44100 Hz
// and scaled, cutting the fraction: 1557 becomes 1694 at 48000 Hz. A line has at least one cell,
// since ProcessReverb reads a cell before it checks for the wrap.
void ReverbEngine::Setup(int rate)
{
    static const unsigned kCombLengths[kCombs] = {1557, 1617, 1491, 1422};
    static const unsigned kAllpassLengths[kAllpasses] = {225, 556};
    for (int i = 0; i < kCombs; ++i)
        comb[i].assign(std::max(1u, static_cast<unsigned>(kCombLengths[i] * static_cast<double>(rate) / 44100.0)), 0.0f);
    for (int i = 0; i < kAllpasses; ++i)
        allpass[i].assign(std::max(1u, static_cast<unsigned>(kAllpassLengths[i] * static_cast<double>(rate) / 44100.0)), 0.0f);
    Clear();
}

// Also puts the positions back to 0, which Setup needs because a line may have become shorter than
// its old position.
void ReverbEngine::Clear()
{
    for (int i = 0; i < kCombs; ++i)
    {
        std::fill(comb[i].begin(), comb[i].end(), 0.0f);
        combPos[i] = 0;
        combStore[i] = 0.0f;
    }
    for (int i = 0; i < kAllpasses; ++i)
    {
        std::fill(allpass[i].begin(), allpass[i].end(), 0.0f);
        allpassPos[i] = 0;
    }
    silent = true;
}

// Adds up the channels' sends and the unit's own input per frame, runs the sum through parallel
// combs and then through allpasses in series, and overwrites buffer with the wet signal only.
void SystemImpl::ProcessReverb(DspImpl*, float* buffer)
{
    const unsigned frames = blockLength;
    const int oc = outputChannels;
    ReverbEngine& rv = reverbEngine;
    // No region reaches the listener: the output is silent whatever goes in,
    // so nothing is computed, and no stale tail is kept for a later region.
    if (reverbWet <= 0.0f)
    {
        std::memset(buffer, 0, static_cast<size_t>(frames) * oc * sizeof(float));
        if (!rv.silent)
        {
            rv.Clear();
            rv.silent = true;
        }
        return;
    }
    // The unit's graph inputs join the channels' sends.
    const float decay = std::clamp(reverbProps.DecayTime, 0.1f, 20.0f);
    // A smaller high-frequency ratio gives more damping: a ratio of 1 gives 0.5, and a ratio of 2
    // or more gives 0. The limit of 0.9 keeps some new signal flowing into combStore.
    const float damp = std::clamp(1.0f - 0.5f * reverbProps.DecayHFRatio, 0.0f, 0.9f);
    float feedback[ReverbEngine::kCombs];
    // Each comb's feedback is set so that its loop falls by 60 dB in decay seconds, whatever its
    // length. A comb of 1694 cells at 48000 Hz lasts about 0.035 s, so with a decay of 1 s it gets
    // 10^(-0.106), about 0.78.
    for (int k = 0; k < ReverbEngine::kCombs; ++k)
        feedback[k] = std::pow(10.0f, -3.0f * (static_cast<float>(rv.comb[k].size()) / sampleRate) / decay);
    const float wet = reverbWet * MillibelGain(std::min(reverbProps.Reverb, 2000)) * 0.25f;
    for (unsigned i = 0; i < frames; ++i)
    {
        // The frame's input is read in full before its output is written below, which is why
        // buffer can serve as both. Dividing by oc averages the channels to mono.
        float in = reverbSend[i];
        for (int o = 0; o < oc; ++o)
            in += buffer[i * oc + o] / oc;
        float acc = 0.0f;
        for (int k = 0; k < ReverbEngine::kCombs; ++k)
        {
            float& cell = rv.comb[k][rv.combPos[k]];
            // cell is a reference into the delay line, so the old value must be saved before the
            // line is written. combStore is a one-pole low-pass in the feedback path: high
            // frequencies die away faster than low ones.
            const float outSample = cell;
            rv.combStore[k] = outSample * (1.0f - damp) + rv.combStore[k] * damp;
            cell = in + rv.combStore[k] * feedback[k];
            if (++rv.combPos[k] >= rv.comb[k].size())
                rv.combPos[k] = 0;
            acc += outSample;
        }
        for (int k = 0; k < ReverbEngine::kAllpasses; ++k)
        {
            float& cell = rv.allpass[k][rv.allpassPos[k]];
            const float delayed = cell;
            cell = acc + delayed * 0.5f;
            acc = delayed - acc;
            if (++rv.allpassPos[k] >= rv.allpass[k].size())
                rv.allpassPos[k] = 0;
        }
        const float v = acc * wet;
        // Odd channels get the signal with its sign turned, so the two sides of a stereo pair
        // differ although the reverb itself is mono.
        for (int o = 0; o < oc; ++o)
            buffer[i * oc + o] = (o & 1) ? -v : v;
    }
    rv.silent = false;
}

// Returns the unit's output for the current block. The pointer may lead to an input's buffer
// instead of the unit's own, so callers read from it and do not write to it.
const float* SystemImpl::Process(DspImpl* dsp)
{
    const unsigned frames = blockLength;
    const int oc = outputChannels;
    const size_t samples = static_cast<size_t>(frames) * oc;
    if (dsp->buffer.size() != samples)
        dsp->buffer.assign(samples, 0.0f);
    // A unit that feeds several outputs is computed once; later callers in the same block get the
    // same result. The stamp is set before the inputs are pulled, so a loop in the graph would end
    // here instead of recursing without end.
    if (dsp->stamp == stamp)
        return dsp->output ? dsp->output : dsp->buffer.data();
    dsp->stamp = stamp;
    float* buf = dsp->buffer.data();
    dsp->output = buf;
    dsp->silent = false;
    // RenderVoice has already stamped the heads of the voices it rendered, and those returned
    // above. A head that gets this far had no voice rendered in this block.
    if (dsp->kind == DspKind::ChannelHead)
    {
        std::memset(buf, 0, samples * sizeof(float)); // not playing this block
        dsp->silent = true;
        return buf;
    }
    if (!dsp->active)
    {
        std::memset(buf, 0, samples * sizeof(float));
        dsp->silent = true;
        return buf; // an inactive unit is silent and pulls nothing
    }
    // A fader at unity over one full input changes nothing: its output is
    // that input's, without a copy (each source's own groups are such).
    if (dsp->kind == DspKind::GroupFader && dsp->inputs.size() == 1 && dsp->inputs[0]->mix == 1.0f && !dsp->group->mute && dsp->group->volume == 1.0f)
    {
        // The input's buffer stays as it is for the rest of the block because the stamp keeps it
        // from being computed again, so pointing to it is enough.
        dsp->output = Process(dsp->inputs[0]->input);
        dsp->silent = dsp->inputs[0]->input->silent;
        return dsp->output;
    }
    // Most inputs of a busy graph are silent (groups with no voice playing).
    // A silent input at its level (finite, not negative: setMix) adds only
    // +0, which changes no value but a -0 (to +0): one pass adding +0 at
    // the end gives what adding each of them would have.
    bool written = false, skipped = false;
    for (ConnectionImpl* in : dsp->inputs)
    {
        // The input is processed before its level is looked at, so a unit connected at mix 0 still
        // runs and its delay lines and filters keep moving.
        const float* src = Process(in->input);
        const float mix = in->mix;
        if (mix == 0.0f)
            continue;
        if (in->input->silent && mix > 0.0f && std::isfinite(mix))
        {
            skipped = true;
            continue;
        }
        // The first audible input overwrites the buffer and later ones add to it. This saves
        // clearing the block, which still holds the previous block's samples.
        if (!written)
        {
            if (mix == 1.0f)
                std::memcpy(buf, src, samples * sizeof(float));
            else
                for (size_t i = 0; i < samples; ++i)
                    buf[i] = src[i] * mix;
            written = true;
        }
        else if (mix == 1.0f)
            for (size_t i = 0; i < samples; ++i)
                buf[i] += src[i];
        else
            for (size_t i = 0; i < samples; ++i)
                buf[i] += src[i] * mix;
    }
    if (!written)
    {
        std::memset(buf, 0, samples * sizeof(float));
        dsp->silent = true;
    }
    else if (skipped)
        for (size_t i = 0; i < samples; ++i)
            buf[i] += 0.0f;
    switch (dsp->kind)
    {
        case DspKind::GroupFader:
        {
            // The mute flag leaves the stored volume alone, so unmuting brings back the old level.
            const float g = dsp->group->mute ? 0.0f : dsp->group->volume;
            // +0 times a level that is not negative stays +0.
            if (g != 1.0f && !(dsp->silent && g >= 0.0f && std::isfinite(g)))
            {
                for (size_t i = 0; i < samples; ++i)
                    buf[i] *= g;
                dsp->silent = false;
            }
            break;
        }
        case DspKind::User:
            // A read callback may make sound from silent input, so the unit counts as silent only
            // when its input is silent and no callback will run.
            dsp->silent = dsp->silent && (dsp->bypass || !dsp->description.read);
            if (!dsp->bypass && dsp->description.read && dsp->description.channels > 0 && dsp->description.channels <= kMaxOutputChannels &&
                dsp->description.channels != oc)
            {
                // The unit works in its own channel count: the block is mixed into it and back.
                const int dc = dsp->description.channels;
                const size_t own = static_cast<size_t>(frames) * dc;
                // Both buffers are zeroed for each block: convertIn because the loop below adds
                // into it, convertOut so that samples the callback leaves unwritten are silent.
                dsp->convertIn.assign(own, 0.0f);
                dsp->convertOut.assign(own, 0.0f);
                float down[kMaxSoundChannels][kMaxOutputChannels];
                ChannelMatrix(oc, dc, down);
                for (unsigned i = 0; i < frames; ++i)
                    for (int s = 0; s < oc; ++s)
                        for (int d = 0; d < dc; ++d)
                            dsp->convertIn[i * dc + d] += buf[i * oc + s] * down[s][d];
                // The flag tells API calls made from within the callback that a block is being
                // mixed; Sound::release refuses a playing sound on that basis. The old value is
                // restored, not false, so that nested calls keep it.
                const bool wasInCallback = inCallback;
                inCallback = true;
                const FMOD_RESULT r = dsp->description.read(&dsp->state, dsp->convertIn.data(), dsp->convertOut.data(), frames, dc, dc);
                inCallback = wasInCallback;
                // If the callback fails, buf is left alone and the unmodified input mix goes on as
                // the output.
                if (r == FMOD_OK)
                {
                    float up[kMaxSoundChannels][kMaxOutputChannels];
                    ChannelMatrix(dc, oc, up);
                    std::memset(buf, 0, samples * sizeof(float));
                    for (unsigned i = 0; i < frames; ++i)
                        for (int d = 0; d < dc; ++d)
                            for (int o = 0; o < oc; ++o)
                                buf[i * oc + o] += dsp->convertOut[i * dc + d] * up[d][o];
                }
            }
            else if (!dsp->bypass && dsp->description.read)
            {
                if (dsp->scratch.size() != samples)
                    dsp->scratch.assign(samples, 0.0f);
                std::memset(dsp->scratch.data(), 0, samples * sizeof(float));
                const bool wasInCallback = inCallback;
                inCallback = true;
                const FMOD_RESULT r = dsp->description.read(&dsp->state, buf, dsp->scratch.data(), frames, oc, oc);
                inCallback = wasInCallback;
                // The swap makes the callback's result the unit's buffer without copying. buf and
                // output must be fetched again afterwards, because the old pointer now leads to
                // scratch, which holds the input.
                if (r == FMOD_OK)
                    dsp->buffer.swap(dsp->scratch);
                buf = dsp->buffer.data();
                dsp->output = buf;
            }
            break;
        case DspKind::Builtin:
            if (!dsp->bypass && (dsp->type == FMOD_DSP_TYPE_LOWPASS || dsp->type == FMOD_DSP_TYPE_HIGHPASS))
            {
                Biquad(dsp, buf, frames, oc, sampleRate, dsp->type == FMOD_DSP_TYPE_HIGHPASS);
                // The filter's history can still ring after its input has gone silent, so its
                // output may not be skipped. Other built-in types pass their mixed input through
                // unchanged.
                dsp->silent = false;
            }
            break;
        case DspKind::Reverb:
            if (!dsp->bypass)
            {
                ProcessReverb(dsp, buf);
                dsp->silent = reverbWet <= 0.0f;
            }
            break;
        default:
            break;
    }
    return buf;
}

// Multiplies the channel's frequency by the pitch of its group and of all groups above it: 44100
// with group pitches 0.5 and 1.5 gives 33075 frames per second.
float SystemImpl::EffectivePitch(const ChannelImpl* c) const
{
    float f = c->frequency;
    for (const GroupImpl* g = c->group; g; g = g->parent)
        f *= g->pitch;
    return f;
}

// A pause anywhere up the group chain holds the voice, while the channel's own flag stays as the
// host set it.
bool SystemImpl::EffectivePaused(const ChannelImpl* c) const
{
    if (c->paused)
        return true;
    for (const GroupImpl* g = c->group; g; g = g->parent)
        if (g->paused)
            return true;
    return false;
}

// Estimates loudness for ranking from volumes, mutes and the groups' audibility factors. The
// factor is not applied to the sound: the group fader in Process multiplies by the volume alone.
float SystemImpl::Audibility(const ChannelImpl* c) const
{
    float a = c->mute ? 0.0f : c->volume;
    for (const GroupImpl* g = c->group; g; g = g->parent)
        a *= (g->mute ? 0.0f : g->volume) * g->audibility;
    return a;
}

// Collects the voices that sound in this block and marks as virtual those beyond softwareChannels.
// The marks are made afresh each time, so a voice can become real again as soon as others stop.
void SystemImpl::RankVoices(uint64_t blockStart)
{
    ranked.clear();
    const uint64_t blockEnd = blockStart + blockLength;
    for (auto& c : channels)
    {
        c->isVirtual = false;
        // Voices waiting for a later start take no real voice yet.
        if (c->state == ChannelState::Playing && !EffectivePaused(c.get()) && c->delayClock[FMOD_DELAYTYPE_DSPCLOCK_START] < blockEnd)
            ranked.push_back(c.get());
    }
    if (static_cast<int>(ranked.size()) <= softwareChannels)
        return;
    // Beyond the real voices, the least important voices only keep time.
    std::vector<std::pair<float, ChannelImpl*>> keyed;
    keyed.reserve(ranked.size());
    for (ChannelImpl* c : ranked)
        keyed.emplace_back(Audibility(c), c);
    // A lower priority number wins, then the louder voice. The sort is stable, so equal voices
    // keep their channel order and do not swap places from block to block. With 3 voices and 2
    // software channels, the third in this order becomes virtual.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (a.second->priority != b.second->priority)
            return a.second->priority < b.second->priority;
        return a.first > b.first;
    });
    for (size_t i = static_cast<size_t>(softwareChannels); i < keyed.size(); ++i)
        keyed[i].second->isVirtual = true;
}

// Drops what was decoded and forgets the known end, so that feeding starts again at linear. A
// failed seek puts the end at linear itself, which makes the voice finish at its next rendered
// block.
void SystemImpl::ResetFeeder(ChannelImpl* c, uint64_t linear)
{
    Feeder& f = c->feeder;
    f.start = linear;
    f.frames = 0;
    f.error = FMOD_OK;
    f.endLinear = ~0ull;
    if (f.decoder)
    {
        // Map the linear frame to the sound and position the decoder there.
        SoundImpl* s = c->sound;
        uint64_t frame = linear;
        const bool loop = (c->mode & FMOD_LOOP_NORMAL) != 0;
        // Both loop points are inclusive. With a loop from 100 to 199, linear frame 250 is 50
        // frames into the second pass: 100 + (250 - 199 - 1) % 100 = 150.
        if (loop && frame > s->loopEnd && s->loopEnd >= s->loopStart)
            frame = s->loopStart + (frame - s->loopEnd - 1) % (s->loopEnd - s->loopStart + 1);
        if (!f.decoder->Seek(frame))
        {
            f.error = FMOD_ERR_FILE_COULDNOTSEEK;
            f.endLinear = linear;
        }
        f.decodePos = frame;
    }
}

// Returns count consecutive interleaved frames from linear on, with loops unrolled and silence
// after the end. The result points into the sound's samples, the feeder's scratch or its window,
// so it must be used before the channel is fed again.
const float* SystemImpl::FeedFrames(ChannelImpl* c, uint64_t linear, unsigned count)
{
    SoundImpl* s = c->sound;
    Feeder& f = c->feeder;
    const int sc = s->info.channels;
    const bool loop = (c->mode & FMOD_LOOP_NORMAL) != 0 && s->loopEnd >= s->loopStart && s->length > 0;
    if (!f.decoder)
    {
        const uint64_t length = s->length;
        if (!loop)
        {
            // The end of a sound in memory is known at once. RenderVoice compares the position
            // with it to see that the voice has finished.
            f.endLinear = length;
            if (linear + count <= length)
                return s->samples.data() + linear * sc;
        }
        else if (linear + count <= s->loopEnd + 1)
            return s->samples.data() + linear * sc;
        // Assemble the run: unrolled loop or silence past the end.
        if (f.scratch.size() < static_cast<size_t>(count) * sc)
            f.scratch.resize(static_cast<size_t>(count) * sc);
        float* dst = f.scratch.data();
        const uint64_t loopLength = s->loopEnd - s->loopStart + 1;
        unsigned done = 0;
        // Each pass copies one run that is contiguous in the sound. Without a loop, a length of
        // 1000 with linear 998 and count 4 gives two copied frames and then two silent ones.
        while (done < count)
        {
            const uint64_t at = linear + done;
            uint64_t frame;
            uint64_t runEnd;
            if (!loop)
            {
                if (at >= length)
                {
                    std::memset(dst + static_cast<size_t>(done) * sc, 0, static_cast<size_t>(count - done) * sc * sizeof(float));
                    break;
                }
                frame = at;
                runEnd = length;
            }
            else
            {
                frame = at <= s->loopEnd ? at : s->loopStart + (at - s->loopEnd - 1) % loopLength;
                runEnd = s->loopEnd + 1;
            }
            const unsigned n = static_cast<unsigned>(std::min<uint64_t>(count - done, runEnd - frame));
            std::memcpy(dst + static_cast<size_t>(done) * sc, s->samples.data() + frame * sc, static_cast<size_t>(n) * sc * sizeof(float));
            done += n;
        }
        return dst;
    }

    // Decoder: keep a window of decoded linear frames starting at 'linear'.
    if (linear < f.start || linear > f.start + f.frames)
        ResetFeeder(c, linear);
    const unsigned drop = static_cast<unsigned>(linear - f.start);
    if (drop)
    {
        // Successive blocks overlap by the frame kept for interpolation. At unity step, 512 output
        // frames need source frames 0 to 512; the next block starts at 512, so 512 frames are
        // dropped and one is kept. The regions may overlap, hence memmove.
        std::memmove(f.window.data(), f.window.data() + static_cast<size_t>(drop) * sc, static_cast<size_t>(f.frames - drop) * sc * sizeof(float));
        f.frames -= drop;
        f.start = linear;
    }
    if (f.window.size() < static_cast<size_t>(count) * sc)
        f.window.resize(static_cast<size_t>(count) * sc);
    int stalls = 0;
    while (f.frames < count)
    {
        float* dst = f.window.data() + static_cast<size_t>(f.frames) * sc;
        const unsigned want = count - f.frames;
        // Once the end is known the decoder is not asked again; the rest of the window is filled
        // with silence.
        if (f.endLinear != ~0ull)
        {
            std::memset(dst, 0, static_cast<size_t>(want) * sc * sizeof(float));
            f.frames = count;
            break;
        }
        unsigned limit = want;
        // The read stops at the loop's last frame: with loopEnd 199 and decodePos 150 it takes at
        // most 50 frames, so that nothing after the loop gets into the window.
        if (loop && f.decodePos <= s->loopEnd)
            limit = static_cast<unsigned>(std::min<uint64_t>(want, s->loopEnd + 1 - f.decodePos));
        FMOD_RESULT r = FMOD_OK;
        const unsigned got = f.decoder->Read(dst, limit, &r);
        f.frames += got;
        f.decodePos += got;
        if (r != FMOD_OK)
        {
            f.error = r;
            // A decoding error ends the sound after the frames already received, which are still
            // played.
            f.endLinear = f.start + f.frames;
            continue;
        }
        const bool atLoopEnd = loop && f.decodePos > s->loopEnd;
        if (got == 0 || atLoopEnd)
        {
            if (loop && stalls++ < 2 && f.decoder->Seek(s->loopStart))
            {
                f.decodePos = s->loopStart;
                continue;
            }
            if (got == 0 || !loop)
                f.endLinear = f.start + f.frames;
        }
        else
            stalls = 0;
    }
    return f.window.data();
}

// Fills the head's buffer for one block and moves the voice's position on. A virtual voice does
// the same work except for mixing, so it keeps time and ends when it should.
void SystemImpl::RenderVoice(ChannelImpl* c, uint64_t blockStart)
{
    const unsigned frames = blockLength;
    const int oc = outputChannels;
    DspImpl* head = c->head;
    const size_t samples = static_cast<size_t>(frames) * oc;
    if (head->buffer.size() != samples)
        head->buffer.assign(samples, 0.0f);
    std::memset(head->buffer.data(), 0, samples * sizeof(float));
    // Stamping the head makes Process return this buffer during the pull instead of clearing it.
    head->stamp = stamp;
    head->output = head->buffer.data();
    head->silent = true;
    if (EffectivePaused(c))
        return;
    const uint64_t blockEnd = blockStart + frames;
    const uint64_t start = c->delayClock[FMOD_DELAYTYPE_DSPCLOCK_START];
    if (start >= blockEnd)
        return;
    // f0 and f1 bound the audible part of the block. For a block of 512 from clock 1024, a start
    // at 1100 and an end at 1300 give 76 and 276. A clock value of 0 means no end or pause is set.
    const unsigned f0 = start > blockStart ? static_cast<unsigned>(start - blockStart) : 0;
    unsigned f1 = frames;
    bool endHere = false;
    bool pauseHere = false;
    const uint64_t endAt = c->delayClock[FMOD_DELAYTYPE_DSPCLOCK_END];
    if (endAt && endAt < blockEnd)
    {
        endHere = true;
        f1 = endAt > blockStart + f0 ? static_cast<unsigned>(endAt - blockStart) : f0;
    }
    const uint64_t pauseAt = c->delayClock[FMOD_DELAYTYPE_DSPCLOCK_PAUSE];
    // A pause that comes before the end wins, and the end is kept for later. If both fall on the
    // same clock, the comparison fails and the voice ends.
    if (pauseAt && pauseAt < blockStart + f1)
    {
        pauseHere = true;
        endHere = false;
        f1 = pauseAt > blockStart + f0 ? static_cast<unsigned>(pauseAt - blockStart) : f0;
    }
    const unsigned n = f1 - f0;
    float* out = head->buffer.data() + static_cast<size_t>(f0) * oc;
    bool finished = false;
    if (n > 0 && c->playedDsp)
    {
        const float* src = Process(c->playedDsp);
        const float g = c->mute || c->isVirtual ? 0.0f : c->volume;
        for (size_t i = 0; i < static_cast<size_t>(n) * oc; ++i)
            out[i] = src[static_cast<size_t>(f0) * oc + i] * g;
        head->silent = false;
    }
    else if (n > 0 && c->sound)
    {
        const float pitch = EffectivePitch(c);
        const double ratio = pitch > 0.0f ? static_cast<double>(pitch) / sampleRate : 0.0;
        // The step is the number of source frames per output frame in 32.32 form: 44100 into 48000
        // gives 0.91875. The cap of 64 bounds how many frames one block can ask for.
        const uint64_t step = static_cast<uint64_t>(std::min(ratio, 64.0) * 4294967296.0);
        const uint64_t first = c->position >> 32;
        const uint64_t lastPos = c->position + step * (n - 1);
        // The frames run from the first read position to the last, plus the neighbour for
        // interpolation. From position 10.5 at step 1, 4 output frames end at 13.5, so 13 - 10 + 2
        // = 5 frames, 10 to 14, are fetched.
        const unsigned count = static_cast<unsigned>((lastPos >> 32) - first + 2);
        const float* src = FeedFrames(c, first, count);
        const uint64_t local = c->position - (first << 32);
        if (!c->isVirtual)
        {
            float gains[kMaxSoundChannels][kMaxOutputChannels];
            float send = 0.0f;
            ComputeGains(c, gains, &send);
            Mix(c->sound->info.channels, oc, src, local, step, n, out, gains);
            head->silent = false;
            if (send > 0.0f)
            {
                // The send is the sum of the source's channels, taken at the whole frame without
                // interpolation. It is placed at f0 so that it lines up with the dry sound.
                const int sc = c->sound->info.channels;
                uint64_t p = local;
                for (unsigned i = 0; i < n; ++i, p += step)
                {
                    const float* a = src + (p >> 32) * sc;
                    float v = 0.0f;
                    for (int s = 0; s < sc; ++s)
                        v += a[s];
                    reverbSend[f0 + i] += v * send;
                }
            }
        }
        c->position += step * n;
        if ((c->position >> 32) >= c->feeder.endLinear)
            finished = true;
    }
    if (pauseHere)
    {
        c->paused = true;
        // The pause clock is cleared because it now lies in the past: left in place, it would
        // pause the voice again as soon as the host resumes it.
        c->delayClock[FMOD_DELAYTYPE_DSPCLOCK_PAUSE] = 0;
        c->delayWords[FMOD_DELAYTYPE_DSPCLOCK_PAUSE][0] = c->delayWords[FMOD_DELAYTYPE_DSPCLOCK_PAUSE][1] = 0;
    }
    if (finished || endHere)
        EndChannel(c, false);
}

// Renders one block into out. The lock is held throughout, so API calls from other threads take
// effect between blocks; being recursive, it still lets a DSP callback on this thread call the
// API.
void SystemImpl::MixBlock(float* out)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    const size_t samples = static_cast<size_t>(blockLength) * outputChannels;
    if (!initialised)
    {
        std::memset(out, 0, samples * sizeof(float));
        return;
    }
    const uint64_t blockStart = dspClock.load(std::memory_order_relaxed);
    // A new stamp makes the outputs stored in all units out of date at once.
    ++stamp;
    // The strongest reverb region around the listener sets the shared reverb.
    reverbWet = 0.0f;
    for (ReverbImpl* r : reverbs)
    {
        if (!r->active || !r->positioned)
            continue;
        const float dx = listenerPos.x - r->position.x, dy = listenerPos.y - r->position.y, dz = listenerPos.z - r->position.z;
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        // Full strength up to minDistance, then a straight fall to 0 at maxDistance: with 10 and
        // 30, a distance of 20 gives 0.5. When both are equal one of the first two cases applies,
        // so the division by 0 is not reached.
        float w = d <= r->minDistance ? 1.0f : (d >= r->maxDistance ? 0.0f : (r->maxDistance - d) / (r->maxDistance - r->minDistance));
        w *= MillibelGain(std::min(r->properties.Room, 0));
        // Regions are not blended. The strongest one supplies the properties, and of two equal
        // ones the first in the list stays.
        if (w > reverbWet)
        {
            reverbWet = w;
            reverbProps = r->properties;
        }
    }
    try
    {
        if (reverbSend.size() != blockLength)
            reverbSend.assign(blockLength, 0.0f);
        std::fill(reverbSend.begin(), reverbSend.end(), 0.0f);
        RankVoices(blockStart);
        for (ChannelImpl* c : ranked)
            RenderVoice(c, blockStart);
        const float* mix = Process(root);
        std::memcpy(out, mix, samples * sizeof(float));
    }
    catch (const std::bad_alloc&)
    {
        // Out of memory for a buffer: this block is silent, the clock still moves on.
        std::memset(out, 0, samples * sizeof(float));
    }
    // Voices that ended in this block were heard to their last frame; now they leave the graph.
    for (ChannelImpl* c : ranked)
        if (c->state == ChannelState::Ended && c->group)
            DetachChannel(c);
    dspClock.store(blockStart + blockLength, std::memory_order_release);
}
}
