// Speaker layouts and panning gains.
#include "platform/audiokit/Internal.h"

#include <cmath>
#include <limits>

namespace audiokit
{
namespace
{
// NaN marks the low-frequency slot, which has no direction. NaN equals nothing, itself included,
// so tests for it must use std::isnan.
constexpr float kLfe = std::numeric_limits<float>::quiet_NaN();
// Azimuths are in degrees, 0 ahead and positive to the right. Their order is the channel order,
// and Gains2D relies on left at index 0 and right at index 1.
const float kMono[] = {0};
const float kStereo[] = {-30, 30};
const float kThree[] = {-30, 30, 0};
const float kQuad[] = {-45, 45, -135, 135};
const float kFive[] = {-30, 30, 0, -110, 110};
const float kSix[] = {-30, 30, 0, kLfe, -110, 110};
const float kSeven[] = {-30, 30, 0, -150, 150, -90, 90};
const float kEight[] = {-30, 30, 0, kLfe, -150, 150, -90, 90};
// Indexed by channel count, hence the null first entry.
const float* const kLayouts[] = {nullptr, kMono, kStereo, kThree, kQuad, kFive, kSix, kSeven, kEight};
constexpr float kPi = 3.14159265358979f;

// Brings an angle into one turn. fmod keeps the sign, so -390 becomes -30 and then 330.
float Wrap(float a)
{
    a = std::fmod(a, 360.0f);
    if (a < 0)
        a += 360.0f;
    return a;
}
}

int SpeakerCount(FMOD_SPEAKERMODE mode)
{
    switch (mode)
    {
        case FMOD_SPEAKERMODE_MONO: return 1;
        case FMOD_SPEAKERMODE_QUAD: return 4;
        case FMOD_SPEAKERMODE_SURROUND: return 5;
        case FMOD_SPEAKERMODE_5POINT1: return 6;
        case FMOD_SPEAKERMODE_7POINT1: return 8;
        default: return 2;
    }
}

const float* SpeakerAzimuths(int channels)
{
    return channels >= 1 && channels <= 8 ? kLayouts[channels] : nullptr;
}

// Fills the first `channels` gains so that their squares add up to 1, which keeps the loudness
// steady as a source moves. The layout is read unchecked, so channels must lie in 1 to 8.
void PanAzimuth(float azimuth, int channels, float* gains)
{
    for (int i = 0; i < channels; ++i)
        gains[i] = 0.0f;
    if (channels == 1)
    {
        gains[0] = 1.0f;
        return;
    }
    if (channels == 2)
    {
        // Fold the rear half onto the front, then a constant-power pan.
        float a = Wrap(azimuth + 180.0f) - 180.0f;
        // 150 becomes 30 and -120 becomes -60, so a source behind the listener keeps its side.
        if (a > 90.0f)
            a = 180.0f - a;
        else if (a < -90.0f)
            a = -180.0f - a;
        // Maps -90..90 degrees onto 0..pi/2; straight ahead gives pi/4, or 0.707 on both sides.
        const float p = (a / 90.0f + 1.0f) * 0.25f * kPi;
        gains[0] = std::cos(p);
        gains[1] = std::sin(p);
        return;
    }
    // Between the two neighbouring speakers on the ring (the low-frequency channel takes no part).
    const float* layout = SpeakerAzimuths(channels);
    const float a = Wrap(azimuth);
    int below = -1, above = -1;
    // Larger than any gap Wrap returns, so the first real speaker is taken for both neighbours.
    float belowGap = 361.0f, aboveGap = 361.0f;
    for (int i = 0; i < channels; ++i)
    {
        if (std::isnan(layout[i]))
            continue;
        const float s = Wrap(layout[i]);
        const float down = Wrap(a - s);
        const float up = Wrap(s - a);
        if (down < belowGap)
        {
            belowGap = down;
            below = i;
        }
        if (up < aboveGap)
        {
            aboveGap = up;
            above = i;
        }
    }
    if (below < 0)
        return;
    // Both gaps are zero when the source sits exactly on a speaker, and the division below would
    // be 0/0.
    if (below == above || belowGap + aboveGap <= 0.0f)
    {
        gains[below] = 1.0f;
        return;
    }
    // With five channels and azimuth 10, the centre lies 10 below and the right speaker 20 above:
    // t is 30 degrees and the gains are 0.866 and 0.5.
    const float t = belowGap / (belowGap + aboveGap) * 0.5f * kPi;
    gains[below] = std::cos(t);
    gains[above] = std::sin(t);
}

namespace
{
// Hundredths of a decibel to a linear factor: -600 gives about 0.5. The floor yields exact silence
// instead of 0.00001.
float Millibels(int mb)
{
    if (mb <= -10000)
        return 0.0f;
    return std::pow(10.0f, mb / 2000.0f);
}

void Gains2D(int sc, int oc, float pan, float g[kMaxSoundChannels][kMaxOutputChannels])
{
    for (int s = 0; s < sc; ++s)
        for (int o = 0; o < oc; ++o)
            g[s][o] = 0.0f;
    // Works as a balance: pan 0.5 gives left 0.5 and right 1, so the nearer side is not boosted.
    const float left = std::fmin(1.0f, 1.0f - pan);
    const float right = std::fmin(1.0f, 1.0f + pan);
    if (oc == 1)
    {
        // Averaging keeps full-scale channels from adding up beyond 1; pan has no effect here.
        for (int s = 0; s < sc; ++s)
            g[s][0] = 1.0f / sc;
        return;
    }
    if (sc == 1)
    {
        g[0][0] = left;
        g[0][1] = right;
        return;
    }
    // One-channel cases have returned above, so index 1 exists on both sides.
    if (sc == oc || sc == 2)
    {
        for (int s = 0; s < sc && s < oc; ++s)
            g[s][s] = 1.0f;
        g[0][0] *= left;
        g[1][1] *= right;
        return;
    }
    const float* in = SpeakerAzimuths(sc);
    const float* out = SpeakerAzimuths(oc);
    int outLfe = -1;
    for (int o = 0; o < oc; ++o)
        if (std::isnan(out[o]))
            outLfe = o;
    for (int s = 0; s < sc; ++s)
    {
        // Tested before panning because a NaN angle would make stereo gains NaN. Without a
        // low-frequency output this source channel is dropped.
        if (std::isnan(in[s]))
        {
            if (outLfe >= 0)
                g[s][outLfe] = 1.0f;
            continue;
        }
        PanAzimuth(in[s], oc, g[s]);
    }
    for (int s = 0; s < sc; ++s)
    {
        g[s][0] *= left;
        g[s][1] *= right;
    }
}

float Length(const FMOD_VECTOR& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
float Dot(const FMOD_VECTOR& a, const FMOD_VECTOR& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
FMOD_VECTOR Cross(const FMOD_VECTOR& a, const FMOD_VECTOR& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
}

float MillibelGain(int mb) { return Millibels(mb); }

void ChannelMatrix(int sc, int oc, float gains[kMaxSoundChannels][kMaxOutputChannels]) { Gains2D(sc, oc, 0.0f, gains); }

void SystemImpl::ComputeGains(const ChannelImpl* c, float gains[kMaxSoundChannels][kMaxOutputChannels], float* reverbSendGain) const
{
    const int oc = outputChannels;
    int sc = oc;
    if (c->sound)
        sc = c->sound->info.channels;
    const float volume = c->mute ? 0.0f : c->volume;
    const float direct = Millibels(c->reverb.Direct);
    float attenuation = 1.0f;
    Gains2D(sc, oc, c->pan, gains);
    if ((c->mode & FMOD_3D) && c->panLevel > 0.0f)
    {
        const FMOD_VECTOR d{c->pos.x - listenerPos.x, c->pos.y - listenerPos.y, c->pos.z - listenerPos.z};
        const float distance = Length(d) / (distanceFactor > 0 ? distanceFactor : 1.0f);
        float att;
        if (rolloffCallback)
            att = rolloffCallback(ChannelHandle(c), distance);
        else
        {
            // Inverse distance: with minDistance 1, a distance of 4 gives 0.25, and a rolloffScale
            // of 2 squares that to 0.0625. Past maxDistance the level stops falling.
            const float clamped = std::fmin(std::fmax(distance, c->minDistance), c->maxDistance);
            att = clamped > 0 ? std::fmin(1.0f, c->minDistance / clamped * 1.0f) : 1.0f;
            if (rolloffScale != 1.0f && clamped > c->minDistance && c->minDistance > 0)
                att = std::pow(att, rolloffScale);
        }
        // A host callback can return anything; NaN, infinity and negatives become silence.
        if (!std::isfinite(att) || att < 0)
            att = 0;
        // panLevel softens the distance effect: 0.25 at panLevel 0.5 becomes 0.625.
        attenuation = 1.0f + (att - 1.0f) * c->panLevel;
        const FMOD_VECTOR right = Cross(listenerUp, listenerForward);
        float azimuth = 0.0f;
        if (Length(d) > 1e-6f)
            azimuth = std::atan2(Dot(d, right), Dot(d, listenerForward)) * (180.0f / kPi);
        float g3[kMaxSoundChannels][kMaxOutputChannels] = {};
        for (int s = 0; s < sc; ++s)
        {
            // Spaces the source channels evenly across the spread: stereo with spread 60 lands at
            // -15 and +15 degrees.
            const float offset = sc > 1 ? c->spread * ((s + 0.5f) / sc - 0.5f) : 0.0f;
            if (sc == 1 && c->spread > 0.0f)
            {
                // A wide mono source: the power average of points across the spread.
                constexpr int kPoints = 8;
                float sum[kMaxOutputChannels] = {};
                for (int k = 0; k < kPoints; ++k)
                {
                    float p[kMaxOutputChannels];
                    PanAzimuth(azimuth + c->spread * ((k + 0.5f) / kPoints - 0.5f), oc, p);
                    for (int o = 0; o < oc; ++o)
                        sum[o] += p[o] * p[o];
                }
                for (int o = 0; o < oc; ++o)
                    g3[s][o] = std::sqrt(sum[o] / kPoints);
            }
            else
                PanAzimuth(azimuth + offset, oc, g3[s]);
            // Each row has a total power of 1, so this holds the power of all rows together at 1.
            if (sc > 1)
                for (int o = 0; o < oc; ++o)
                    g3[s][o] *= 1.0f / std::sqrt(static_cast<float>(sc));
        }
        const float level = std::fmin(1.0f, c->panLevel);
        for (int s = 0; s < sc; ++s)
            for (int o = 0; o < oc; ++o)
                gains[s][o] = gains[s][o] * (1.0f - level) + g3[s][o] * level;
    }
    // The reverb send below uses Room in place of Direct, so the dry path can be silenced while
    // the send stays audible.
    const float scale = volume * attenuation * direct;
    for (int s = 0; s < sc; ++s)
        for (int o = 0; o < oc; ++o)
            gains[s][o] *= scale;
    *reverbSendGain = reverbWet > 0.0f ? volume * attenuation * Millibels(c->reverb.Room) / sc : 0.0f;
}
}
