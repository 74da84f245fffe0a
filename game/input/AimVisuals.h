// The arithmetic behind the aim visuals: sprite-sheet frames picked from
// frame tables, the touch trail's piece count, the cursor position of a
// viewport point, the ring's lit steps and its hum volume, and the way the
// reticle's clips compose into one pose per frame.  Kept apart from the
// scene nodes so each rule can be checked on its own numbers.
#pragma once
#include <cstdint>

#include "scripting-api/ZeruzEngine.CoreModule/Math/Color.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

namespace Game
{
namespace AimVisuals
{
// Entry k of a frame table, k = trunc(clamp(L x progress, 0, L - 1));
// -1 for an empty table.
int32_t PickFrame(const int32_t* table, int32_t length, float progress);

// The main texture offset of a frame on a sheet counted row by row from
// the top-left, for frames of size (w, h) and c columns.
ZeruzEngine::Vector2 SheetOffset(int32_t frame, int32_t columns, ZeruzEngine::Vector2 frameSize);

// One sheet frame kept by a quad: picking from a table rewrites the
// offset only when the frame changes.
struct SheetFrame
{
    int32_t m_iFrame = -1;
    ZeruzEngine::Vector2 m_vOffset{0.0f, 0.0f};
    // True when the frame changed (and the offset was recomputed).
    bool Pick(const int32_t* table, int32_t length, float progress, int32_t columns, ZeruzEngine::Vector2 frameSize);
};

// Pieces of touch trail for a finger move d at a density: the integer part
// of clamp(density x |d|, 0, 8) + 0.85.
int32_t TrailPieceCount(float density, ZeruzEngine::Vector2 move);

// View pixels from the view centre of a viewport point, or (0, 0) when the
// point is behind the camera, outside the view or past the far plane.
ZeruzEngine::Vector2 ViewportToCursor(ZeruzEngine::Vector3 viewport, float farClip, float viewWidth, float viewHeight);

// The ring's lit steps for a fill and the player's meter count, and the
// sheet frame (0..3) segment i shows at a lit count.
int32_t RingLitCount(float fill, int32_t meterCount);
int32_t RingSegmentFrame(int32_t lit, int32_t segment);
// The segment sheet has four frames side by side; frame 3 sits leftmost.
inline float RingSegmentOffsetX(int32_t frame) { return 0.75f - 0.25f * static_cast<float>(frame); }

// The ring hum: its volume, and whether it should sound at that volume.
float RingHumVolume(float humCurveAtLevel, float effectLevel, bool shown, float close);
inline bool RingHumAudible(float volume) { return volume > 0.05f; }

// A free-running cycle clock: adds and loses whole turns while above 1.
float AdvanceCycle(float cycle, float step);

// One reticle clip's curves evaluated at its clock.
struct ReticleClipSample
{
    float m_fInnerScale = 1.0f, m_fInnerTurn = 0.0f;
    float m_fRingAlpha = 1.0f, m_fRingScale = 1.0f, m_fRingDrop = 0.0f;
    float m_fReticleAlpha = 1.0f, m_fReticleScale = 1.0f, m_fReticleTurn = 0.0f;
};

// The composed values of the reticle's quads for one frame: inner node
// scale and turn (degrees), ring quad alpha, scale and drop (pixels),
// reticle quad alpha, scale and turn (degrees).
struct ReticlePose
{
    float m_fInnerScale, m_fInnerTurn;
    float m_fRingAlpha, m_fRingScale, m_fRingDrop;
    float m_fReticleAlpha, m_fReticleScale, m_fReticleTurn;
};

// The clips of one frame: the charge clip, the beat clip, the release clip
// (applied only while releasing), then the loop, lock and rest clips.
struct ReticleClips
{
    ReticleClipSample m_charge, m_beat, m_release, m_loop, m_lock, m_rest;
};

// Composes the pose from the clips at colour alpha a, UI scale ui and aim
// charge; the beat clip's scales are weighted by the charge.
ReticlePose ComposeReticle(const ReticleClips& clips, float colourAlpha, float ui, float charge, bool releasing);

// The rest value rises at the rest clip's speed while the stick rests
// (under 0.04 s) on a full charge, falls otherwise, and stays in 0..1.
float StepRestValue(float rest, float restTime, float charge, float u, float restClipDuration);

// The reticle's colour: from the base ramp toward the rest ramp by the
// rest value, then toward the lock ramp by the lock progress.
ZeruzEngine::Color ReticleColour(ZeruzEngine::Color base, ZeruzEngine::Color rest, ZeruzEngine::Color lock, float restValue,
                                 float lockProgress);
// The screen tint while aiming: the engaged ramp at the charge while the
// window runs engaged or over, the release ramp at the release share while
// it runs neither or has ended without being over; no tint otherwise.
enum class TintKind
{
    None,
    Engaged,
    Release
};
struct TintChoice
{
    TintKind m_kind;
    float m_fTime;
};
TintChoice SelectTint(float aimTimeLeft, bool engaged, bool over, float charge, float release);

// One ring clip's curves evaluated at its clock: the segments root's scale
// (A) and turn in turns (B), the segments' alpha (C), scale (D) and raise
// (E), the hub's alpha (F), scale (G) and raise (H).
struct RingClipSample
{
    float m_fA = 1.0f, m_fB = 0.0f, m_fC = 1.0f, m_fD = 1.0f, m_fE = 0.0f, m_fF = 1.0f, m_fG = 1.0f, m_fH = 0.0f;
};

// The clips of one ring frame: fill, pulse (used while full), close (used
// while closing), the free-running scale clip and the level clip.
struct RingClips
{
    RingClipSample m_fill, m_pulse, m_close, m_scale, m_level;
};

// The composed ring for one frame: the segments root's scale and turn
// (degrees), and the alpha, scale factor and raise (pixels) of the
// segments and of the hub.
struct RingPose
{
    float m_fRootScale, m_fRootTurn;
    float m_fSegmentAlpha, m_fSegmentScale, m_fSegmentRaise;
    float m_fHubAlpha, m_fHubScale, m_fHubRaise;
};

// Composes the ring at colour alpha a and UI scale ui; the pulse clip acts
// while pulsing (a full ring), the close clip while closing.
RingPose ComposeRing(const RingClips& clips, float colourAlpha, float ui, bool pulsing, bool closing);
}  // namespace AimVisuals
}  // namespace Game
