/*
 * Measures the free sideways range around points of a track. Obstacles found by sphere overlap or
 * raycast are each reduced to a low and a high edge along the side axis, overlapping ones are
 * merged, and the rest narrow the track's own bounds. The window methods evaluate a run of samples
 * and hand each one's offset, held inside the range just found, to the next, so samples have to be
 * worked in order. The buffers belong to the probe object and are overwritten by its queries, so a
 * query must finish before the next begins. Ctor allocates them and has to run first.
 */
#include "game/probes/LateralProbe.h"

#include <cmath>

#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/SmallRecords.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
constexpr auto kIgnoreTriggers = Z::QueryTriggerInteraction::Ignore;

// Drops the references a physics query left in the first n slots, so the buffer doesn't hold on to
// those colliders between queries. n is the count the query returned.
void EmptySlots(rt::Array<Ref<Z::Collider>>* a, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        (*a)[i] = nullptr;
}

// The offset carried to the next sample, a body's radius inside the range.
float Carry(float x, const LateralProbe::LateralLimits& l, float radius)
{
    // With limits of -3 and 3 and a radius of 0.42 the offset is held between -2.58 and 2.58: 2.9
    // becomes 2.58, while 1 passes unchanged.
    const float lo = l.min + radius, hi = l.max - radius;
    if (x < lo)
        return lo;
    return x > hi ? hi : x;
}

// The samples compute frame as time scale times parameter, so the scale is the frame at parameter
// 1. Its whole part serves as the last frame: 600.5 gives 600.
int32_t LastFrame(LevelTrack* track) { return static_cast<int32_t>(track->GetTimeScale()); }

// Keeps baked lookups on the track when a window runs past either end: with a last frame of 600,
// -2 becomes 0 and 605 becomes 600.
int32_t ClampFrame(LevelTrack* track, int32_t frame)
{
    const int32_t last = LastFrame(track);
    return frame < 0 ? 0 : (frame > last ? last : frame);
}
}  // namespace

// Picks which end of the range this obstacle narrows. One wholly above x caps the range at its low
// edge, one wholly below x at its high edge.
void LateralProbe::LateralInterval::Classify(float x)
{
    if (low < x && x < high)
    {
        // x lies inside the obstacle, so the nearer edge becomes the limit. For 1 to 3, x = 1.5 is
        // under the midpoint 2 and gives side 2 with limit 1; x = 2.5 gives side 1 with limit 3.
        // The limit can thus lie past x itself, and Carry then moves the next sample's offset out
        // of the obstacle.
        if ((low + high) * 0.5f > x)
        {
            side = 2;
            limit = low;
        }
        else
        {
            side = 1;
            limit = high;
        }
    }
    else if (low > x)
    {
        side = 2;
        limit = low;
    }
    else
    {
        side = 1;
        limit = high;
    }
}

void LateralProbe::LateralLimits::StartFrom(Z::Vector4 b)
{
    // The far values start at the bounds too, because FoldIntervals only ever tightens them.
    min = farMin = b.x;
    max = farMax = b.y;
    carryZ = b.z;
    carryW = b.w;
    blocked = facing = 0;
    // Zeroed with the rest, so a caller that wants a stamp writes it after the probe.
    stamp = 0.0f;
}

void LateralProbe::TrackProbeSample::TakeFrame(const TrackFrame& f)
{
    position = f.position;
    up = f.up;
    side = f.right;
    forward = f.forward;
    requested = f.request;
    // kCurveUp is part of kSampleMask, but its bit is dropped from what the sample records as
    // pending.
    pending = f.flags & ~TrackFrame::kCurveUp;
}

// Reads the track's curves at t without looking up a platform, so segment stays -1. forward keeps
// its earlier value, and limits are left to the probe that follows.
void LateralProbe::TrackProbeSample::InitDirect(LevelTrack* track, float t, float lateralOffset)
{
    parameter = t;
    lateral = lateralOffset;
    frame = track->GetTimeScale() * t;
    segment = -1;
    requested = kSampleMask;
    pending = 0;
    position = track->EvaluatePosition(t);
    up = track->EvaluateRotationB(t);
    side = track->EvaluateSideDirection(t);
    bounds = track->EvaluateBoundsCurve(t);
}

// Needs no collected platform or detour lists, so it also works outside a window.
void LateralProbe::TrackProbeSample::InitNoScratch(LevelTrack* track, int32_t segmentHint, float t, float lateralOffset)
{
    parameter = t;
    lateral = lateralOffset;
    frame = track->GetTimeScale() * t;
    // A hint of -1 costs a search by parameter and offset; any other value is used as given,
    // without a check.
    segment = segmentHint != -1 ? segmentHint : track->FindSegmentAll(0, false, false, t, lateralOffset);
    TrackFrame f;
    track->EvaluateFrameInGroup(kSampleMask, &f, 0, segment, false, t, lateralOffset);
    TakeFrame(f);
    track->EvaluateBounds(t, &bounds.x, &bounds.y, &bounds.z, &bounds.w);
}

// Picks the platform from lists collected beforehand, so they have to cover t. In a window
// BeginWindow fills them for t0 to t1 before the samples are taken.
void LateralProbe::TrackProbeSample::InitAtParameter(LevelTrack* track, int32_t segmentHint, Ref<TrackPlatformList> entries,
                                                     Ref<TrackDetourList> links, float t, float lateralOffset)
{
    parameter = t;
    lateral = lateralOffset;
    frame = track->GetTimeScale() * t;
    segment = segmentHint != -1 ? segmentHint : track->SelectPlatformFrom(entries, links, false, t, lateralOffset);
    TrackFrame f;
    track->EvaluateSample(kSampleMask, &f, entries, links, segment, false, t, lateralOffset);
    TakeFrame(f);
    bounds = track->EvaluateBoundsCurve(t);
}

void LateralProbe::TrackProbeSample::InitAtFrame(LevelTrack* track, int32_t wholeFrame, int32_t segmentHint, Ref<TrackPlatformList> entries,
                                                 Ref<TrackDetourList> links, float lateralOffset)
{
    // The frame is clamped first and the parameter derived from it, so the sample and its baked
    // bounds agree. At a time scale of 600, frame 610 is evaluated as frame 600, parameter 1.
    const int32_t f0 = ClampFrame(track, wholeFrame);
    frame = static_cast<float>(f0);
    parameter = frame / track->GetTimeScale();
    lateral = lateralOffset;
    segment = segmentHint != -1 ? segmentHint : track->SelectPlatformFrom(entries, links, false, parameter, lateralOffset);
    TrackFrame f;
    track->EvaluateSampleAtFrame(kSampleMask, &f, f0, entries, links, segment, false, lateralOffset);
    TakeFrame(f);
    track->GetBakedBounds(f0, &bounds.x, &bounds.y, &bounds.z, &bounds.w);
}

void LateralProbe::Ctor()
{
    // overlap, hits and intervals share one capacity, so a query can't return more entries than
    // there are intervals to measure them into.
    overlap = rt::NewArray<Ref<Z::Collider>>(kBufferSize);
    // One slot is enough for IsOccupied, which only asks whether anything is there. Being a
    // separate array, it leaves a window's shared overlap intact.
    single = rt::NewArray<Ref<Z::Collider>>(1);
    intervals = rt::NewArray<LateralInterval>(kBufferSize);
    entryScratch = rt::New<TrackPlatformList>(8);
    linkScratch = rt::New<TrackDetourList>(8);
    layerMask = -1;
    mode = 2;
    occupancyCheck = true;
    bodyRadius = 0.42f;
    hits = rt::NewArray<Z::RaycastHit>(kBufferSize);
    layerName = rt::NewString(kDefaultLayer);
    filterClass = rt::ClassOf<Z::BoxCollider>();
}

// Looks the layer up on first use and caches the mask, so a later change of layerName has no
// effect until layerMask is set back to -1.
int32_t LateralProbe::ResolveLayerMask()
{
    if (layerMask == -1)
    {
        // A missing layer (-1) lands on bit 31.
        const int32_t layer = Z::LayerMask::NameToLayer(layerName);
        layerMask = static_cast<int32_t>(1u << (static_cast<uint32_t>(layer) % 32u));
    }
    return layerMask;
}

// Finds candidates with one sphere across the whole range, centred midway between the bounds: -3
// and 5 give centre 1 and radius 4. The exact edges come from the rays in ProbeColliders.
bool LateralProbe::ProbeAt(LateralLimits* limits, Z::Vector3 position, Z::Vector3 side, Z::Vector3 up, Z::Vector4 bounds, float lateral)
{
    const int32_t mask = ResolveLayerMask();
    // The cap also limits what is found: in bounds wider than 200, obstacles outside the sphere
    // don't count.
    const float half = Z::Mathf::Min((bounds.y - bounds.x) * 0.5f, 100.0f);
    float centre = (bounds.y + bounds.x) * 0.5f;
    // A centre this close to the track line counts as on it: bounds of -3 and 3.1 give 0.05, which
    // becomes 0.
    if (Z::Mathf::Abs(centre) < 0.1f)
        centre = 0.0f;
    const int32_t n = Z::Physics::OverlapSphereNonAlloc(position + side * centre, half, overlap, mask, kIgnoreTriggers);
    const bool result = ProbeColliders(position + up + side * lateral, position, side, up, bounds, n, limits, lateral);
    EmptySlots(overlap.Get(), n);
    return result;
}

bool LateralProbe::ProbeAtByRay(LateralLimits* limits, Z::Vector3 position, Z::Vector3 side, Z::Vector3 up, Z::Vector4 bounds, float lateral)
{
    const int32_t mask = ResolveLayerMask();
    // The ray covers 150 on each side of the track line and meets obstacles from the low side.
    // Each hit therefore already supplies a low edge, and ProbeHits casts one more ray per hit for
    // the high edge.
    const int32_t n = Z::Physics::RaycastNonAlloc(Z::Ray(position - side * 150.0f, side), hits, 300.0f, mask, kIgnoreTriggers);
    return ProbeHits(n, limits, position, side, up, bounds, lateral);
}

// Returns the narrowed limits in x and y and the bounds' own z and w. The blocked result is
// dropped; a caller that needs it uses ProbeAt.
Z::Vector4 LateralProbe::ProbeLimits(Z::Vector3 position, Z::Vector3 side, Z::Vector3 up, Z::Vector4 bounds, float lateral)
{
    LateralLimits l;
    ProbeAt(&l, position, side, up, bounds, lateral);
    return Z::Vector4(l.min, l.max, l.carryZ, l.carryW);
}

// Reads the first count slots of overlap, filled by ProbeAt for one point or by WindowOverlap for
// a whole window. It doesn't empty them, so a window can measure the same colliders again for its
// next sample.
bool LateralProbe::ProbeColliders(Z::Vector3 point, Z::Vector3, Z::Vector3 side, Z::Vector3, Z::Vector4 bounds, int32_t count,
                                  LateralLimits* limits, float lateral)
{
    // The plane stands at the sample's own offset, so distances to it are relative to lateral,
    // which MeasureCollider adds back.
    const Z::Plane plane(side, point);
    limits->StartFrom(bounds);
    if (count == 0)
        return false;
    const Z::Ray low(point - side * 500.0f, side), high(point + side * 500.0f, -side);
    int32_t k = 0;
    for (int32_t j = 0; j < count && k < kBufferSize; ++j)
    {
        // k advances only on success, so a rejected collider's slot is reused and the intervals
        // stay packed.
        LateralInterval& in = (*intervals)[k];
        if (MeasureCollider((*overlap)[j].Get(), plane, side, low, high, &in.low, &in.high, lateral))
        {
            in.Classify(lateral);
            ++k;
        }
    }
    // Merging has to come before folding. At offset 1.9, obstacles 1 to 2 and 1.8 to 4 taken
    // singly would give a minimum of 2 and a maximum of 1.8; merged into 1 to 4 they give a single
    // maximum of 1.
    MergeIntervals(k, lateral);
    FoldIntervals(k, limits);
    return limits->blocked != 0;
}

bool LateralProbe::ProbeHits(int32_t count, LateralLimits* limits, Z::Vector3 position, Z::Vector3 side, Z::Vector3 up, Z::Vector4 bounds,
                             float lateral)
{
    const Z::Plane plane(side, position + up + side * lateral);
    limits->StartFrom(bounds);
    if (count == 0)
        return false;
    // Starts 100 beyond the end of the first raycast and looks back, to meet the far face of what
    // that ray struck.
    const Z::Ray high(position + side * 250.0f, -side);
    int32_t k = 0;
    for (int32_t j = 0; j < count && k < kBufferSize; ++j)
    {
        LateralInterval& in = (*intervals)[k];
        if (MeasureHit((*hits)[j], plane, side, high, &in.low, &in.high, lateral))
        {
            in.Classify(lateral);
            ++k;
        }
    }
    MergeIntervals(k, lateral);
    FoldIntervals(k, limits);
    return limits->blocked != 0;
}

// Body-sized test at one point, used by ProbeOneSample as a gate before the full measurement.
bool LateralProbe::IsOccupied(Z::Vector3 point)
{
    const int32_t n = Z::Physics::OverlapSphereNonAlloc(point, bodyRadius, single, ResolveLayerMask(), kIgnoreTriggers);
    EmptySlots(single.Get(), n);
    return n != 0;
}

// Casts a ray from each side and turns the hit points into edges along the side axis. With lateral
// 1, hits 0.5 below and 2 above the plane give 0.5 and 3. After a false result the edges hold only
// lateral and mean nothing.
bool LateralProbe::MeasureCollider(Z::Collider* c, const Z::Plane& plane, Z::Vector3 side, Z::Ray low, Z::Ray high, float* lowEdge,
                                   float* highEdge, float lateral)
{
    *lowEdge = *highEdge = lateral;
    Z::RaycastHit a, b;
    // A miss rejects the collider, and so does a face nearly parallel to the ray, where a slight
    // shift of the ray would move the hit point a long way.
    if (!c->Raycast(low, &a, 1000.0f) || IsSideOn(a.get_normal(), -side))
        return false;
    if (!c->Raycast(high, &b, 1000.0f) || IsSideOn(b.get_normal(), side))
        return false;
    *highEdge += plane.GetDistanceToPoint(b.get_point());
    *lowEdge += plane.GetDistanceToPoint(a.get_point());
    return true;
}

bool LateralProbe::MeasureHit(const Z::RaycastHit& hit, const Z::Plane& plane, Z::Vector3 side, Z::Ray high, float* lowEdge,
                              float* highEdge, float lateral)
{
    *lowEdge = *highEdge = lateral;
    if (IsSideOn(hit.get_normal(), -side))
        return false;
    Z::RaycastHit back;
    // Casts against this hit's collider alone, so another obstacle further out can't hide its far
    // face.
    if (!hit.get_collider()->Raycast(high, &back, 1000.0f) || IsSideOn(back.get_normal(), side))
        return false;
    *highEdge += plane.GetDistanceToPoint(back.get_point());
    *lowEdge += plane.GetDistanceToPoint(hit.get_point());
    return true;
}

float LateralProbe::Angle(Z::Vector3 a, Z::Vector3 b)
{
    // Expects unit vectors. Rounding can push their dot product just past 1, where acos would
    // return NaN.
    const float d = Z::Mathf::Clamp(Z::Vector3::Dot(a, b), -1.0f, 1.0f);
    if (Z::Mathf::Abs(d) > 0.99999f)
        return d > 0.0f ? 0.0f : 180.0f;
    return std::acos(d) * 57.29578f;
}

bool LateralProbe::IsSideOn(Z::Vector3 normal, Z::Vector3 axis)
{
    const float angle = Z::Mathf::Abs(Angle(normal, axis));
    // The band is symmetric about 90 degrees, so passing side or -side gives the same answer.
    return angle > 85.0f && angle < 95.0f;
}

// Joins overlapping intervals until the remaining ones are apart. Each merge retires one interval
// for good, so there are at most count - 1 restarts and the loop ends.
void LateralProbe::MergeIntervals(int32_t count, float x)
{
    if (count <= 1)
        return;
    int32_t i = 0;
    while (i < count - 1)
    {
        LateralInterval& a = (*intervals)[i];
        bool merged = false;
        for (int32_t j = i + 1; j < count; ++j)
        {
            LateralInterval& b = (*intervals)[j];
            // Touching edges count as overlap: 1 to 2 and 2 to 3 become 1 to 3.
            if (b.side == 0 || !(b.low <= a.high && b.high >= a.low))
                continue;
            b.side = 0;
            if (b.low < a.low)
                a.low = b.low;
            if (b.high > a.high)
                a.high = b.high;
            // The union has a new midpoint, so its side and limit are worked out again.
            a.Classify(x);
            merged = true;
            break;
        }
        // A merge can make an earlier interval reach a later one: start over.
        i = merged ? 0 : i + 1;
    }
}

// Intervals only tighten the range, so their order doesn't matter, and merged ones match neither
// branch. Around offset 0 with bounds -3 and 3, an obstacle from -2 to -1 gives min -1 and farMin
// -2; one from 1 to 2 gives max 1 and farMax 2.
void LateralProbe::FoldIntervals(int32_t count, LateralLimits* l)
{
    for (int32_t i = 0; i < count; ++i)
    {
        const LateralInterval& in = (*intervals)[i];
        if (in.side == 1)
        {
            l->blocked |= 1;
            l->min = Z::Mathf::Max(l->min, in.limit);
            l->facing |= 2;
            l->farMin = Z::Mathf::Max(l->farMin, in.low);
        }
        else if (in.side == 2)
        {
            l->blocked |= 2;
            l->max = Z::Mathf::Min(l->max, in.limit);
            l->facing |= 1;
            l->farMax = Z::Mathf::Min(l->farMax, in.high);
        }
    }
}

int32_t LateralProbe::WindowOverlap(Z::Vector3 centre, float radius, int32_t* found)
{
    *found = Z::Physics::OverlapSphereNonAlloc(centre, radius, overlap, ResolveLayerMask(), kIgnoreTriggers);
    // Compacts in place; kept never passes i, so no unread slot is overwritten. Slots between kept
    // and found still hold references, which is why EndWindow is given found.
    int32_t kept = 0;
    for (int32_t i = 0; i < *found; ++i)
    {
        Ref<Z::Collider> c = (*overlap)[i];
        if (c != nullptr && RuntimeClassIsSubclassOf(c.GetObject()->rt_class, filterClass, false))
            (*overlap)[kept++] = c;
    }
    return kept;
}

int32_t LateralProbe::BeginWindow(rt::Array<TrackProbeSample>* samples, int32_t count, LevelTrack* track, int32_t segmentHint, float t0,
                                  float t1, float radius, float lateral, int32_t* found)
{
    // Needed in each mode, since the samples choose their platform from these lists.
    track->CollectInRange(0, entryScratch, linkScratch, t0, t1);
    *found = 0;
    if (mode != 1 || count <= 0)
        return 0;
    TrackProbeSample& first = (*samples)[0];
    // Evaluated here to give the shared sphere its centre.
    first.InitAtParameter(track, segmentHint, entryScratch, linkScratch, t0, lateral);
    return WindowOverlap(first.position, radius, found);
}

void LateralProbe::EndWindow(int32_t found)
{
    entryScratch->Clear();
    linkScratch->Clear();
    EmptySlots(overlap.Get(), found);
}

void LateralProbe::ProbeOneSample(TrackProbeSample* s, int32_t kept, bool* any)
{
    const Z::Vector3 p = s->GetProbePoint();
    // A free body position settles the sample with the track's bounds, so an obstacle near the
    // body that doesn't touch it leaves the range alone.
    if (occupancyCheck && !IsOccupied(p))
    {
        s->limits.StartFrom(s->bounds);
        return;
    }
    bool r = false;
    if (mode == 0)
        r = ProbeAt(&s->limits, s->position, s->side, s->up, s->bounds, s->lateral);
    else if (mode == 2)
        r = ProbeAtByRay(&s->limits, s->position, s->side, s->up, s->bounds, s->lateral);
    else if (mode == 1)
        r = ProbeColliders(p, s->position, s->side, s->up, s->bounds, kept, &s->limits, s->lateral);
    *any = *any || r;
}

namespace
{
// A window sees one synchronised state of the scene.
struct SyncOnce
{
    bool wasAuto;
    SyncOnce() : wasAuto(Z::Physics::get_autoSyncTransforms())
    {
        if (wasAuto)
        {
            Z::Physics::set_autoSyncTransforms(false);
            Z::Physics::SyncTransforms();
        }
    }
    // No destructor does this, so each way out of a window has to call it. If automatic syncing
    // was off beforehand, nothing was changed and nothing is restored.
    void Restore()
    {
        if (wasAuto)
            Z::Physics::set_autoSyncTransforms(true);
    }
};
}  // namespace

bool LateralProbe::ProbeWindowByFrame(Ref<rt::Array<TrackProbeSample>> samples, int32_t count, Ref<LevelTrack> track, int32_t startFrame,
                                      int32_t segmentHint, float lateral)
{
    SyncOnce sync;
    if (count > samples->get_Length())
        count = samples->get_Length();
    const float f = track->GetTimeScale();
    int32_t found = 0;
    // The radius grows by one unit per frame: a window of 20 frames searches 70 units around its
    // first sample.
    const int32_t kept = BeginWindow(samples.Get(), count, track.Get(), segmentHint, static_cast<float>(startFrame) / f,
                                     static_cast<float>(startFrame + count) / f, static_cast<float>(count) + 50.0f, lateral, &found);
    bool any = false;
    if (mode == 1 && count > 0 && kept == 0 && occupancyCheck)
    {
        // Nothing of the filter class near: the baked bounds stand.
        for (int32_t k = 0; k < count; ++k)
        {
            Z::Vector4 b;
            // Clamped as in InitAtFrame, so both branches read the same baked bounds.
            track->GetBakedBounds(ClampFrame(track.Get(), startFrame + k), &b.x, &b.y, &b.z, &b.w);
            (*samples)[k].limits.StartFrom(b);
        }
    }
    else
    {
        float x = lateral;
        for (int32_t k = 0; k < count; ++k)
        {
            TrackProbeSample& s = (*samples)[k];
            const int32_t frame = startFrame + k;
            s.InitAtFrame(track.Get(), frame, segmentHint, entryScratch, linkScratch, x);
            ProbeOneSample(&s, kept, &any);
            // Written after the probe, which zeroes it. This is the unclamped frame, so it can run
            // past the track's last frame while s.frame can't.
            s.limits.stamp = static_cast<float>(frame);
            // If this sample's maximum is 1 and the radius 0.42, the next sample is probed at 0.58
            // at most.
            x = Carry(x, s.limits, bodyRadius);
        }
    }
    EndWindow(found);
    sync.Restore();
    return any;
}

bool LateralProbe::ProbeWindowByTime(Ref<rt::Array<TrackProbeSample>> samples, int32_t count, Ref<LevelTrack> track, int32_t segmentHint,
                                     float t0, float lateral, float frameStep)
{
    SyncOnce sync;
    if (count > samples->get_Length())
        count = samples->get_Length();
    const float f = track->GetTimeScale();
    const float f0 = f * t0;
    const float span = static_cast<float>(count) * frameStep;
    int32_t found = 0;
    const int32_t kept = BeginWindow(samples.Get(), count, track.Get(), segmentHint, t0, (f0 + span) / f, span + 50.0f, lateral, &found);
    bool any = false;
    float x = lateral;
    for (int32_t k = 0; k < count; ++k)
    {
        TrackProbeSample& s = (*samples)[k];
        // Computed from k rather than summed, so rounding doesn't build up. With a scale of 600,
        // t0 of 0.5 and a step of 2, sample 3 lies at 306 / 600 = 0.51.
        const float t = (f0 + static_cast<float>(k) * frameStep) / f;
        s.InitAtParameter(track.Get(), segmentHint, entryScratch, linkScratch, t, x);
        ProbeOneSample(&s, kept, &any);
        // A parameter here, where ProbeWindowByFrame stores a frame number.
        s.limits.stamp = t;
        x = Carry(x, s.limits, bodyRadius);
    }
    EndWindow(found);
    sync.Restore();
    return any;
}

// Probes samples that have already been evaluated, always by sphere overlap whatever the mode.
// count isn't clipped to the array, so the caller keeps it within the length.
bool LateralProbe::ProbeSamples(Ref<rt::Array<TrackProbeSample>> samples, int32_t count)
{
    bool any = false;
    for (int32_t k = 0; k < count; ++k)
    {
        TrackProbeSample& s = (*samples)[k];
        // ProbeAt stands left of the || so that it still runs once any is true.
        any = ProbeAt(&s.limits, s.position, s.side, s.up, s.bounds, s.lateral) || any;
        s.limits.stamp = s.frame;
    }
    return any;
}
}  // namespace Game

// Ties field names to members for the runtime; filterClass, a raw class pointer, isn't listed.
void Game::LateralProbe::rt_Describe(rt::ClassBuilder<LateralProbe>& b)
{
    b.Field("overlap", &LateralProbe::overlap)
        .Field("single", &LateralProbe::single)
        .Field("intervals", &LateralProbe::intervals)
        .Field("entryScratch", &LateralProbe::entryScratch)
        .Field("linkScratch", &LateralProbe::linkScratch)
        .Field("layerMask", &LateralProbe::layerMask)
        .Field("mode", &LateralProbe::mode)
        .Field("occupancyCheck", &LateralProbe::occupancyCheck)
        .Field("bodyRadius", &LateralProbe::bodyRadius)
        .Field("hits", &LateralProbe::hits)
        .Field("layerName", &LateralProbe::layerName);
}

ZERUZ_REGISTER(Game::LateralProbe::LateralInterval)
ZERUZ_REGISTER(Game::LateralProbe::LateralLimits)
ZERUZ_REGISTER(Game::LateralProbe::TrackProbeSample)
ZERUZ_REGISTER(Game::LateralProbe)
