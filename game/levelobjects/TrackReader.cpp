/*
 * Answers position, direction and frame queries on a level track, evaluating the stored track
 * first and reflecting the result last when the mode is mirrored. Single values go through
 * MirrorPoint or MirrorDirection, and whole frames through MirrorFrame. The group forms fetch the
 * track's own platforms and the group's detours, then hand over to the general frame query.
 * EvaluatePathRight alone writes to the reader, using its scratch frame.
 */
#include "game/levelobjects/TrackReader.h"

namespace Game
{
namespace Z = ZeruzEngine;

Z::Vector3 Reader::MirrorPoint(Z::Vector3 p) const
{
    // The point is taken relative to the pivot, reflected and moved back. With pivot (2,0,0) and
    // normal (1,0,0), the point (5,1,0) becomes (3,1,0), then (-3,1,0), then (-1,1,0).
    return mode == kMirrored ? mirrorPivot + Z::Vector3::Reflect(p - mirrorPivot, mirrorNormal) : p;
}

Z::Vector3 Reader::MirrorDirection(Z::Vector3 d) const
{
    // The pivot is left out because a direction has no place: moving the plane must not change it.
    return mode == kMirrored ? Z::Vector3::Reflect(d, mirrorNormal) : d;
}

Z::Vector3 Reader::EvaluatePosition(float u) const { return MirrorPoint(m_hClipSurface->EvaluatePosition(u)); }
Z::Vector3 Reader::EvaluateForward(float u) const { return MirrorDirection(m_hClipSurface->EvaluateForward(u)); }
Z::Vector3 Reader::EvaluateUp(float u) const { return MirrorDirection(m_hClipSurface->EvaluateUp(u)); }

Z::Vector3 Reader::EvaluateRight(float u) const
{
    if (mode != kMirrored)
        return m_hClipSurface->EvaluateRight(u);
    // A reflection flips handedness, so right is not reflected itself. With up (0,1,0), forward
    // (0,0,1) and normal (1,0,0), the cross product gives (1,0,0), where reflecting right would
    // give (-1,0,0).
    return Z::Vector3::Cross(EvaluateUp(u), EvaluateForward(u));
}

Z::Vector3 Reader::EvaluateSurfaceUp(float u, float lateral) const
{
    return MirrorDirection(m_hClipSurface->EvaluateSurfaceUp(u, lateral));
}

Z::Vector3 Reader::EvaluateSurfacePoint(float u, float lateral) const
{
    LevelTrack* t = m_hClipSurface.operator->();
    const Z::Vector3 pos = t->EvaluatePosition(u);
    const Z::Vector3 up = t->EvaluateSurfaceUp(u, lateral);
    const Z::Vector3 p = pos + t->EvaluateRight(u) * lateral;
    // The mirrored return adds the height without testing onGround, so it relies on this 0 when no
    // ground is found.
    float height = 0.0f;
    const bool onGround = t->GetSurfaceHeight(&height, u, lateral, p, up);
    if (mode != kMirrored)
        return onGround ? p + up * height : p;
    // This is not the mirror image of p. With pos and pivot at the origin, normal (1,0,0), right
    // (1,0,0) and lateral 2, p is (2,0,0) and its image (-2,0,0), but the result stays at (2,0,0),
    // plus the height.
    return MirrorPoint(pos) + EvaluateRight(u) * lateral + MirrorDirection(up) * height;
}

Z::Vector3 Reader::EvaluatePathPosition(int32_t group, int32_t platformIndex, bool skipPlatforms, float u, float lateral) const
{
    return MirrorPoint(m_hClipSurface->EvaluatePathPosition(group, platformIndex, skipPlatforms, u, lateral));
}

Z::Vector3 Reader::EvaluatePathUp(int32_t group, int32_t platformIndex, bool skipPlatforms, float u, float lateral) const
{
    return MirrorDirection(m_hClipSurface->EvaluatePathUp(group, platformIndex, skipPlatforms, u, lateral));
}

Z::Vector3 Reader::EvaluatePathForward(int32_t group, int32_t platformIndex, bool skipPlatforms, float u, float lateral) const
{
    return MirrorDirection(m_hClipSurface->EvaluatePathForward(group, platformIndex, skipPlatforms, u, lateral));
}

Z::Vector3 Reader::EvaluatePathRight(int32_t group, int32_t platformIndex, bool skipPlatforms, float u, float lateral)
{
    if (mode != kMirrored)
        return m_hClipSurface->EvaluatePathRight(group, platformIndex, skipPlatforms, u, lateral);
    // Right need not be requested, as MirrorFrame derives it from up and forward. The call
    // overwrites the scratch frame, which is why this query is not const.
    EvaluateFrameInGroup(TrackFrame::kUp | TrackFrame::kForward, &frame, group, platformIndex, skipPlatforms, u, lateral);
    return frame.right;
}

namespace
{
int32_t WidenedRequest(int32_t mode, int32_t flags)
{
    // Without the added flags, a request for right alone would let MirrorFrame cross an up and
    // forward that were never asked for.
    if (mode == Reader::kMirrored && (flags & TrackFrame::kRight))
        flags |= TrackFrame::kUp | TrackFrame::kForward;
    return flags;
}
}  // namespace

void Reader::MirrorFrame(TrackFrame* f) const
{
    if (mode != kMirrored)
        return;
    // All four vectors are changed whatever was requested, so fields outside the request should
    // not be read. Up and forward must be mirrored before the cross product, and the frame only
    // once per fill, since a second pass would reflect it back.
    f->position = MirrorPoint(f->position);
    f->up = MirrorDirection(f->up);
    f->forward = MirrorDirection(f->forward);
    f->right = Z::Vector3::Cross(f->up, f->forward);
}

void Reader::EvaluateFrame(int32_t flags, TrackFrame* out, Ref<TrackPlatformList> platforms, Ref<TrackDetourList> detours,
                           int32_t platformIndex, bool skipPlatforms, float u, float lateral) const
{
    m_hClipSurface->EvaluateFrame(WidenedRequest(mode, flags), out, platforms, detours, platformIndex, skipPlatforms, u, lateral);
    MirrorFrame(out);
}

void Reader::EvaluateFrameInGroup(int32_t flags, TrackFrame* out, int32_t group, int32_t platformIndex, bool skipPlatforms, float u,
                                  float lateral) const
{
    LevelTrack* t = m_hClipSurface.operator->();
    EvaluateFrame(flags, out, t->m_hPlatforms, t->GetDetourGroup(group), platformIndex, skipPlatforms, u, lateral);
}

void Reader::EvaluateSampleFrame(int32_t flags, TrackFrame* out, int32_t sampleIndex, Ref<TrackPlatformList> platforms,
                                 Ref<TrackDetourList> detours, int32_t platformIndex, bool skipPlatforms, float lateral) const
{
    // Same steps as EvaluateFrame, with the place on the track given by a sample index instead of
    // u.
    m_hClipSurface->EvaluateSampleFrame(WidenedRequest(mode, flags), out, sampleIndex, platforms, detours, platformIndex, skipPlatforms,
                                        lateral);
    MirrorFrame(out);
}

void Reader::EvaluateSampleFrameInGroup(int32_t flags, TrackFrame* out, int32_t sampleIndex, int32_t group, int32_t platformIndex,
                                        bool skipPlatforms, float lateral) const
{
    LevelTrack* t = m_hClipSurface.operator->();
    EvaluateSampleFrame(flags, out, sampleIndex, t->m_hPlatforms, t->GetDetourGroup(group), platformIndex, skipPlatforms, lateral);
}
}  // namespace Game

// The field list sits in the header with the struct, so only the registration is needed here.
ZERUZ_REGISTER(Game::Reader)
