/*
 * Turns a target direction and strength into eased wind values, random gusts and shader vectors.
 * SetTarget opens a transition from the current values, timed from the last advance; Advance then
 * moves gust, direction and strength to the given time, in that order, so a new gust is sized
 * against the strength of the advance before. Gust and strength together pick the step at which
 * Curve reads, so Curve fits the current wind only after that step is set. All records draw from
 * one random generator, so each draw shifts the sequence for the others.
 */
#include "Runtime/GfxDevice/opengles/TreeWind.h"

#include <cmath>
#include <cstring>
#include <mutex>

namespace gleswind
{
namespace
{
TreeWindRandomState g_Random;
std::once_flag g_RandomOnce;

TreeWindRandomState& Random()
{
    // Each word is the previous one times 1812433253 plus 1.
    std::call_once(g_RandomOnce, [] { g_Random = {0u, 1u, 1812433254u, 1900727103u}; });
    return g_Random;
}

float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

double Clamp01(double v)
{
    return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
}

// Normalises in place; a zero vector stays zero.
void Normalize(float v[3])
{
    float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length == 0.0f)
    {
        v[0] = v[1] = v[2] = 0.0f;
        return;
    }
    v[0] /= length;
    v[1] /= length;
    v[2] /= length;
}

// 1.1920930e-7: one step above 2^-23, so the largest draw stays below 1.
float RandomScale()
{
    uint32_t bits = 0x34000001u;
    float scale;
    std::memcpy(&scale, &bits, sizeof(scale));
    return scale;
}
}  // namespace

TreeWindRandomState GetTreeWindRandomState()
{
    return Random();
}

float DrawTreeWindRandom()
{
    TreeWindRandomState& r = Random();
    uint32_t t = r.x ^ (r.x << 11);
    r.x = r.y;
    r.y = r.z;
    r.z = r.w;
    r.w = r.w ^ (r.w >> 19) ^ t ^ (t >> 8);
    // Only the low 23 bits of w count: 0x400000 in them gives about 0.5, whatever the higher bits
    // hold.
    return static_cast<float>(r.w & 0x7FFFFFu) * RandomScale();
}

// Called with an unchanged target it does nothing, so a running transition is not restarted each
// frame. A new target starts from the values reached so far, which keeps a change made midway from
// jumping.
void TreeWind::SetTarget(float dirX, float dirY, float dirZ, float strength)
{
    const double last = m_LastTime;
    const float d[3] = {dirX, dirY, dirZ};
    if (d[0] != m_TargetDirection[0] || d[1] != m_TargetDirection[1] || d[2] != m_TargetDirection[2])
    {
        // Turning round takes the full response time, a slight turn half of it.
        float dot = m_Direction[0] * d[0] + m_Direction[1] * d[1] + m_Direction[2] * d[2];
        // For unit vectors a quarter turn has dot 0, so e is 0.5 and the turn takes 0.75 of
        // params[1].
        float e = 1.0f - (dot + 1.0f) * 0.5f;
        m_DirectionStart = last;
        m_DirectionEnd = last + static_cast<double>(params[1] * (0.5f + 0.5f * e));
        for (int i = 0; i < 3; ++i)
        {
            m_DirectionAtStart[i] = m_Direction[i];
            m_TargetDirection[i] = d[i];
            m_MiddleDirection[i] = (m_Direction[i] + d[i]) * 0.5f;
        }
        Normalize(m_MiddleDirection);
    }
    if (strength != m_TargetStrength)
    {
        m_StrengthStart = last;
        // Going from 0.2 to 0.6 takes 0.5 + 0.5 * 0.4 = 0.7 of params[0].
        m_StrengthEnd = last + static_cast<double>(params[0] * (0.5f + 0.5f * std::fabs(strength - m_Strength)));
        m_StrengthAtStart = m_Strength;
        m_TargetStrength = strength;
    }
}

void TreeWind::UpdateGust(double time, double dt)
{
    const float* P = params;
    // A gust may start once the last one has ended or while it holds, not while it rises or falls.
    const bool eligible = time > m_GustEnd || (time > m_GustRiseEnd && time < m_GustHoldEnd);
    if (eligible)
    {
        double r = DrawTreeWindRandom();
        // For a positive dt the factor cancels out: P[326] of 5 starts a gust in about 5 percent
        // of eligible calls. A dt of 0 makes both sides 0, so none starts.
        if (dt * (1.0 - r) < static_cast<double>(P[326]) * dt * static_cast<double>(0.01f))
        {
            m_GustStart = time;
            m_GustStartValue = m_Gust;
            r = DrawTreeWindRandom();
            m_GustTarget = P[327] * r + P[328] * (1.0 - r);
            // Strength plus gust stays within 1.
            const double room = 1.0 - static_cast<double>(m_Strength);
            if (m_GustTarget > room)
                m_GustTarget = room;
            const double g = std::fabs(m_GustTarget - static_cast<double>(m_Strength));
            const double t = P[0] * (g + 0.5 * (1.0 - g));
            const double u = m_GustTarget > static_cast<double>(m_Gust) ? P[331] : P[332];
            r = DrawTreeWindRandom();
            // A draw of 1 gives a rise of u * t, a draw of 0 twice that; the fall below lasts
            // between 2 and 3 times P[332] * t.
            m_GustRiseEnd = time + u * (t * r + 2.0 * t * (1.0 - r));
            r = DrawTreeWindRandom();
            m_GustHoldEnd = m_GustRiseEnd + P[329] * r + P[330] * (1.0 - r);
            r = DrawTreeWindRandom();
            m_GustEnd = m_GustHoldEnd + P[332] * (2.0 * t * r + 3.0 * t * (1.0 - r));
        }
    }
    double gust = m_Gust;
    if (time < m_GustRiseEnd)
    {
        const double g = (time - m_GustStart) / (m_GustRiseEnd - m_GustStart);
        // Logistic curve: s is about 0.0025 at g = 0, 0.5 halfway and 0.9975 at the end.
        const double s = 1.0 / (1.0 + std::exp(-(12.0 * g - 6.0)));
        gust = m_GustTarget * s + m_GustStartValue * (1.0 - s);
    }
    else if (time > m_GustHoldEnd && m_GustEnd > 0.0 && m_GustEnd > m_GustHoldEnd)
    {
        const double g = (time - m_GustHoldEnd) / (m_GustEnd - m_GustHoldEnd);
        const double s = 0.5 * g + 0.5 / (1.0 + std::exp(-(12.0 * g - 6.0)));
        gust = m_GustTarget * (1.0 - s);
    }
    // Past the gust's end g goes on growing, s soon exceeds 1 and gust turns negative; the clamp
    // holds it at 0.
    m_Gust = static_cast<float>(Clamp01(gust));
}

float TreeWind::Curve(int first) const
{
    return params[first + m_Lower] * (1.0f - m_Fraction) + params[first + m_Upper] * m_Fraction;
}

void TreeWind::Advance(bool enabled, double time)
{
    // -1 marks a record that has never advanced; its first step has length 0.
    const double dtd = m_LastTime == -1.0 ? 0.0 : time - m_LastTime;
    // Stored even while disabled, so the first step after enabling covers one call and not the
    // whole pause.
    m_LastTime = time;
    if (!enabled)
        return;
    const float* P = params;
    if (gustingEnabled)
        UpdateGust(time, dtd);
    const float dt = static_cast<float>(dtd);

    // Direction: eased from the start through the middle to the target, so a
    // reversal does not pass through zero.
    {
        double f = m_DirectionStart == m_DirectionEnd
                       ? 1.0
                       : Clamp01((time - m_DirectionStart) / (m_DirectionEnd - m_DirectionStart));
        // Reaches 0.5 exactly at f = 0.5, where the path passes the middle direction.
        double h = 0.5 * f + 0.5 * f * f * (3.0 - 2.0 * f);
        float dir[3];
        for (int i = 0; i < 3; ++i)
        {
            if (h < 0.5)
            {
                const float k = static_cast<float>(2.0 * h);
                dir[i] = m_DirectionAtStart[i] * (1.0f - k) + m_MiddleDirection[i] * k;
            }
            else
            {
                const float k = static_cast<float>(2.0 * (h - 0.5));
                dir[i] = m_MiddleDirection[i] * (1.0f - k) + m_TargetDirection[i] * k;
            }
        }
        Normalize(dir);
        for (int i = 0; i < 3; ++i)
            m_Direction[i] = dir[i];
    }
    {
        const double w = m_StrengthStart == m_StrengthEnd
                             ? 0.0
                             : Clamp01((time - m_StrengthStart) / (m_StrengthEnd - m_StrengthStart));
        const float a = static_cast<float>(w * w * (3.0 - 2.0 * w));
        m_Strength = m_StrengthAtStart * (1.0f - a) + m_TargetStrength * a;
    }
    const float c = Clamp01(m_Gust + m_Strength);

    m_Offset[0] += dt * P[320] * m_Direction[0] * c;
    m_Offset[1] += dt * P[320] * m_Direction[1] * c;

    const float stepped = 9.0f * c;
    const int lower = static_cast<int>(stepped);
    // Only c = 1 gets here, where upper would be 10, past the ten entries of a curve. At c = 0.5
    // stepped is 4.5, so entries 4 and 5 are mixed half and half.
    if (lower > 8)
    {
        m_Lower = m_Upper = 9;
        m_Fraction = 0.0f;
    }
    else
    {
        m_Lower = lower;
        m_Upper = lower + 1;
        m_Fraction = stepped - static_cast<float>(lower);
    }

    for (int j = 0; j < kOscillatorCount; ++j)
    {
        m_Steps[j] = dt * Curve(4 + 10 * j);
        // Summed step by step, so a change of speed alters the rate from here on without making
        // the phase jump.
        m_Phases[j] += m_Steps[j];
    }

    float v[3] = {m_Direction[0], m_Direction[1] + P[2], m_Direction[2]};
    Normalize(v);
    const float reach = P[336] * P[3];
    const float a[3] = {P[333] + v[0] * reach, P[334] + v[1] * reach, P[335] + v[2] * reach};
    const float aLength = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);

    float(*o)[4] = m_Outputs;
    o[0][0] = m_Direction[0];
    o[0][1] = m_Direction[1];
    o[0][2] = m_Direction[2];
    o[0][3] = c;
    o[1][0] = m_Phases[0];
    o[1][1] = Curve(106);
    o[1][2] = P[104] == 0.0f ? 1.0f : 1.0f / P[104];
    o[1][3] = P[105];
    o[2][0] = m_Phases[1];
    o[2][1] = Curve(126);
    o[2][2] = m_Phases[2];
    o[2][3] = Curve(159);
    o[3][0] = P[157];
    o[3][1] = P[158];
    o[3][2] = P[190];
    o[3][3] = P[191];
    o[4][0] = Curve(146);
    o[4][1] = Curve(179);
    if (aLength == 0.0f)
    {
        o[5][0] = o[5][1] = o[5][2] = o[5][3] = 0.0f;
    }
    else
    {
        o[5][0] = a[0] / aLength;
        o[5][1] = a[1] / aLength;
        o[5][2] = a[2] / aLength;
        o[5][3] = aLength;
    }
    o[6][0] = Curve(116);
    o[6][1] = Curve(136) * (options[3] ? P[336] : 1.0f);
    o[6][2] = Curve(169) * (options[9] ? P[336] : 1.0f);
    o[7][0] = P[156];
    o[7][1] = P[189];
    o[8][0] = m_Phases[3];
    o[8][1] = Curve(192);
    o[8][2] = P[247];
    o[9][0] = m_Phases[4];
    o[9][1] = Curve(202);
    o[9][2] = Curve(212);
    o[9][3] = Curve(222);
    // Below 2^-23 the oscillator is taken as stopped.
    const float tiny = 1.0f / 8388608.0f;
    // These are the speed curves of oscillators 5 and 8: 4 + 10 * 5 = 54 and 4 + 10 * 8 = 84.
    const float speed5 = Curve(54);
    const float speed8 = Curve(84);
    o[10][0] = Curve(232);
    o[10][1] = speed5 < tiny ? 0.0f : 10.0f * P[242] / speed5;
    o[10][2] = m_Phases[5];
    o[11][0] = m_Phases[6];
    o[11][1] = Curve(248);
    o[11][2] = P[303];
    o[12][0] = m_Phases[7];
    o[12][1] = Curve(258);
    o[12][2] = Curve(268);
    o[12][3] = Curve(278);
    o[13][0] = Curve(288);
    o[13][1] = speed8 < tiny ? 0.0f : 10.0f * P[298] / speed8;
    o[13][2] = m_Phases[8];
    o[14][0] = m_Phases[9];
    o[14][1] = Curve(304);
    o[14][2] = P[314];
    o[14][3] = P[315];
}

}  // namespace gleswind
