/*
 * Turns aiming state into plain numbers for drawing and sound: sheet frames, trail counts, cursor
 * positions, meter steps, volumes, colours and poses. ComposeReticle and ComposeRing start from
 * one base clip sample and layer the others on it, multiplying scales and adding turns and shifts.
 * Turns are sampled in whole turns and come out as negative degrees, while shifts are multiplied
 * by the UI scale. Only SheetFrame keeps state between calls; AdvanceCycle and StepRestValue take
 * the previous value from the caller and return the next.
 */
#include "game/input/AimVisuals.h"

#include <algorithm>
#include <cmath>

namespace Game
{
namespace AimVisuals
{
namespace Z = ZeruzEngine;

// Gives -1 without a usable table. Progress 0.6 over 4 entries picks index 2, and progress 1 stays
// on the last entry.
int32_t PickFrame(const int32_t* table, int32_t length, float progress)
{
    if (table == nullptr || length <= 0)
        return -1;
    const float last = static_cast<float>(length - 1);
    // NaN progress falls to the first entry instead of an undefined cast.
    float k = static_cast<float>(length) * progress;
    k = k >= 0.0f ? std::min(k, last) : 0.0f;
    return table[static_cast<int32_t>(k)];
}

Z::Vector2 SheetOffset(int32_t frame, int32_t columns, Z::Vector2 frameSize)
{
    if (columns <= 0 || frame < 0)
        return Z::Vector2(0.0f, 0.0f);
    const float column = static_cast<float>(frame % columns);
    const float row = static_cast<float>(frame / columns);
    // Frames count from the top row while texture v grows upward. Frame 9 of 8 columns sized
    // (0.125, 0.5) is column 1, row 1, giving (0.125, 0).
    return Z::Vector2(frameSize.x * column, 1.0f - frameSize.y - frameSize.y * row);
}

// True only when the frame changes, so a caller can skip updating the material; otherwise the
// stored offset stays as it was.
bool SheetFrame::Pick(const int32_t* table, int32_t length, float progress, int32_t columns, Z::Vector2 frameSize)
{
    const int32_t frame = PickFrame(table, length, progress);
    if (frame < 0 || frame == m_iFrame)
        return false;
    m_iFrame = frame;
    m_vOffset = SheetOffset(frame, columns, frameSize);
    return true;
}

int32_t TrailPieceCount(float density, Z::Vector2 move)
{
    const float length = std::sqrt(move.x * move.x + move.y * move.y);
    float n = density * length;
    // Caps the count at 8 and turns negative or NaN input into 0. Density 0.5 over a move of (6,
    // 8), length 10, gives 5.
    n = n > 0.0f ? std::min(n, 8.0f) : 0.0f;
    return static_cast<int32_t>(std::trunc(n) + 0.85f);
}

// A point behind the camera, beyond the far clip, or on or outside the viewport's edge yields (0,
// 0), the same as one at the exact centre.
Z::Vector2 ViewportToCursor(Z::Vector3 v, float farClip, float viewWidth, float viewHeight)
{
    if (v.z > 0.0f && v.x > 0.0f && v.x < 1.0f && v.y > 0.0f && v.y < 1.0f && v.z < farClip)
        return Z::Vector2((v.x - 0.5f) * viewWidth, (v.y - 0.5f) * viewHeight);
    return Z::Vector2(0.0f, 0.0f);
}

int32_t RingLitCount(float fill, int32_t meterCount)
{
    // From 0.9 on every step is lit: in floats (0.9 - 0.36) / 0.54 lands
    // just under 1 and would leave the last step dark.
    float share = fill >= 0.9f ? 1.0f : (fill - 0.36f) / 0.54f;
    // Fills up to 0.36 light nothing. A fill of 0.7 with 12 steps gives about 0.63 of them, 7.55,
    // cut to 7.
    share = share > 0.0f ? std::min(share, 1.0f) : 0.0f;
    return static_cast<int32_t>(share * static_cast<float>(meterCount));
}

// Each segment spans four steps but has frames 0 to 3: with 6 lit, segments 0, 1 and 2 show 3, 2
// and 0.
int32_t RingSegmentFrame(int32_t lit, int32_t segment) { return std::clamp(lit - 4 * segment, 0, 3); }

float RingHumVolume(float humCurveAtLevel, float effectLevel, bool shown, float close)
{
    // The close value lowers the hum only while the ring is not shown.
    return humCurveAtLevel * (1.0f - effectLevel) * (shown ? 1.0f : 1.0f - close);
}

float AdvanceCycle(float cycle, float step)
{
    cycle += step;
    // Without this reset a single infinite or NaN step would stay in the cycle for good.
    if (!std::isfinite(cycle))
        return 0.0f;
    // Whole turns come off while above 1, so exactly 1 (or 2 → 1) stays 1.
    if (cycle > 1.0f)
        cycle -= std::ceil(cycle - 1.0f);
    return cycle;
}

namespace
{
// The six combinations the loop, lock and rest clips share (and the
// release clip without its alphas).
void Combine(ReticlePose& p, const ReticleClipSample& s, float ui)
{
    // Alphas are left out on purpose here, so ComposeReticle multiplies in the release clip's own.
    p.m_fRingScale *= s.m_fRingScale;
    p.m_fInnerScale *= s.m_fInnerScale;
    p.m_fInnerTurn += -360.0f * s.m_fInnerTurn;
    p.m_fRingDrop += s.m_fRingDrop * ui;
    p.m_fReticleScale *= s.m_fReticleScale;
    p.m_fReticleTurn += -360.0f * s.m_fReticleTurn;
}
}  // namespace

ReticlePose ComposeReticle(const ReticleClips& clips, float colourAlpha, float ui, float charge, bool releasing)
{
    const ReticleClipSample& c0 = clips.m_charge;
    ReticlePose p;
    p.m_fInnerScale = c0.m_fInnerScale;
    p.m_fInnerTurn = -360.0f * c0.m_fInnerTurn;
    p.m_fRingAlpha = 0.5f * colourAlpha * c0.m_fRingAlpha;
    p.m_fRingScale = c0.m_fRingScale;
    p.m_fRingDrop = c0.m_fRingDrop * ui;
    p.m_fReticleAlpha = 0.5f * colourAlpha * c0.m_fReticleAlpha;
    p.m_fReticleScale = c0.m_fReticleScale;
    p.m_fReticleTurn = -360.0f * c0.m_fReticleTurn;

    // The beat pulses the sizes only as far as the window has charged.
    const ReticleClipSample& b = clips.m_beat;
    // At charge 0 the factor is 1 and at charge 1 the full sample: 1.2 at half charge gives 1.1.
    // The beat's turn below is added unweighted.
    auto weighed = [charge](float x) { return 1.0f + (x - 1.0f) * charge; };
    p.m_fRingScale *= weighed(b.m_fRingScale);
    p.m_fInnerScale *= weighed(b.m_fInnerScale);
    p.m_fInnerTurn += -360.0f * b.m_fInnerTurn;
    p.m_fRingDrop += b.m_fRingDrop * ui * charge;
    p.m_fReticleScale *= weighed(b.m_fReticleScale);
    p.m_fReticleTurn += -360.0f * b.m_fReticleTurn;

    if (releasing)
    {
        p.m_fRingAlpha *= clips.m_release.m_fRingAlpha;
        p.m_fReticleAlpha *= clips.m_release.m_fReticleAlpha;
        Combine(p, clips.m_release, ui);
    }
    Combine(p, clips.m_loop, ui);
    Combine(p, clips.m_lock, ui);
    Combine(p, clips.m_rest, ui);
    return p;
}

float StepRestValue(float rest, float restTime, float charge, float u, float restClipDuration)
{
    // Without a clip duration the value jumps straight to 0 or 1. A u of 0.1 over 0.5 moves it by
    // 0.2.
    const float step = restClipDuration > 0.0f ? u / restClipDuration : 1.0f;
    rest += (restTime < 0.04f && charge > 0.99f) ? step : -step;
    return std::clamp(rest, 0.0f, 1.0f);
}

Z::Color ReticleColour(Z::Color base, Z::Color rest, Z::Color lock, float restValue, float lockProgress)
{
    // Lock is blended last, so at full lock progress it replaces both other colours.
    return Z::Color::Lerp(Z::Color::Lerp(base, rest, restValue), lock, lockProgress);
}
TintChoice SelectTint(float aimTimeLeft, bool engaged, bool over, float charge, float release)
{
    if (aimTimeLeft > 0.0f && (engaged || over))
        return TintChoice{TintKind::Engaged, charge};
    // Reached with time left but neither flag set, or with no time left and over false, even if
    // engaged is true.
    if ((aimTimeLeft > 0.0f) || !over)
        return TintChoice{TintKind::Release, release};
    return TintChoice{TintKind::None, 0.0f};
}

namespace
{
// The pulse and close clips add their turns and raises and multiply the
// scales (the close clip's alphas are applied by the caller).
void CombineRing(RingPose& p, const RingClipSample& s, float ui)
{
    p.m_fRootTurn += -360.0f * s.m_fB;
    p.m_fRootScale *= s.m_fA;
    p.m_fHubRaise += s.m_fH * ui;
    p.m_fSegmentRaise += s.m_fE * ui;
    p.m_fHubScale *= s.m_fG;
    p.m_fSegmentScale *= s.m_fD;
}
}  // namespace

RingPose ComposeRing(const RingClips& clips, float colourAlpha, float ui, bool pulsing, bool closing)
{
    const RingClipSample& f = clips.m_fill;
    RingPose p;
    p.m_fRootScale = f.m_fA;
    p.m_fRootTurn = -360.0f * f.m_fB;
    p.m_fSegmentScale = f.m_fD;
    p.m_fSegmentRaise = f.m_fE * ui;
    p.m_fHubScale = f.m_fG;
    p.m_fHubRaise = f.m_fH * ui;
    if (pulsing)
        CombineRing(p, clips.m_pulse, ui);
    // Assigned after the pulse and before the close clip: the pulse leaves alphas alone, while
    // closing multiplies these values and needs them set.
    p.m_fHubAlpha = 0.5f * colourAlpha * f.m_fF;
    p.m_fSegmentAlpha = 0.5f * colourAlpha * f.m_fC;
    if (closing)
    {
        p.m_fHubAlpha *= clips.m_close.m_fF;
        p.m_fSegmentAlpha *= clips.m_close.m_fC;
        CombineRing(p, clips.m_close, ui);
    }
    // The scale and level clips multiply the scales and add to the turn
    // and raises; they never touch the alphas.
    const RingClipSample& a = clips.m_scale;
    const RingClipSample& b = clips.m_level;
    p.m_fRootScale *= a.m_fA * b.m_fA;
    p.m_fRootTurn += -360.0f * a.m_fB - 360.0f * b.m_fB;
    p.m_fHubScale *= a.m_fG * b.m_fG;
    p.m_fHubRaise += a.m_fH * ui + b.m_fH * ui;
    p.m_fSegmentScale *= a.m_fD * b.m_fD;
    p.m_fSegmentRaise += a.m_fE * ui + b.m_fE * ui;
    return p;
}
}  // namespace AimVisuals
}  // namespace Game
