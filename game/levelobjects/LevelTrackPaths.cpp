// The path layer of a level track: platforms, per-group detours with their
// blended frames, the frame queries over curves or baked samples, and the
// detour progress the player's movement reads.
#include "game/levelobjects/LevelTrack.h"

#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Geometry.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// x over a span as a fraction in [0, 1]; a span of no length counts as
// passed once reached, where the plain division would give NaN vectors.
float Fraction(float x, float span)
{
    // A span of 4 turns x = 3 into 0.75. A zero or negative span acts as a step instead: x = -1
    // gives 0, and x = 0 already gives 1.
    if (span > 0.0f)
        return Z::Mathf::Clamp01(x / span);
    return x >= 0.0f ? 1.0f : 0.0f;
}

// Zero stays zero, any other length becomes 1.
Z::Vector3 ExactNormalized(Z::Vector3 v)
{
    const float m = v.get_magnitude();
    return m == 0.0f ? v : v / m;
}

Z::Vector3 Zero() { return Z::Vector3(0.0f, 0.0f, 0.0f); }

Ref<Z::AnimationCurve> TwoKeyCurve(Z::Keyframe a, Z::Keyframe b)
{
    Ref<Z::AnimationCurve> c = rt::New<Z::AnimationCurve>();
    c->AddKey(a);
    c->AddKey(b);
    return c;
}

constexpr int32_t kVectorParts = TrackFrame::kPosition | TrackFrame::kUp | TrackFrame::kRight | TrackFrame::kForward;

// kCurveUp only says how to make the up vector and asks for nothing itself, so a frame left with
// just that bit has no work remaining.
bool FrameDone(const TrackFrame* f) { return f->flags == 0 || f->flags == TrackFrame::kCurveUp; }
}  // namespace

// Built on first use and then handed out as the same object to every detour, so a change to its
// keys would reshape all of them. The curve leaves 0 with slope 1 and arrives flat at 1, so the
// turn starts at once and settles gently.
Ref<Z::AnimationCurve> LevelTrack::DetourBlendInCurve()
{
    static Ref<Z::AnimationCurve> curve;
    if (curve.Get() == nullptr)
        curve = TwoKeyCurve(Z::Keyframe(0.0f, 0.0f, 1.0f, 1.0f), Z::Keyframe(1.0f, 1.0f, 0.0f, 0.0f));
    return curve;
}

// The mirror of the blend-in curve: flat at 0 and with slope 1 at the end, so the turn away from
// the middle vectors begins softly. It is shared in the same way.
Ref<Z::AnimationCurve> LevelTrack::DetourBlendOutCurve()
{
    static Ref<Z::AnimationCurve> curve;
    if (curve.Get() == nullptr)
        curve = TwoKeyCurve(Z::Keyframe(0.0f, 0.0f, 0.0f, 0.0f), Z::Keyframe(1.0f, 1.0f, 1.0f, 1.0f));
    return curve;
}

void TrackPlatform::Ctor()
{
    m_vUp = Z::Vector3(0.0f, 1.0f, 0.0f);
    m_vForward = Z::Vector3(0.0f, 0.0f, 1.0f);
}

// Both ends of u and both side edges count as inside. With centre 2 and width 4 the lateral range
// is 0 to 4. Two platforms that meet at one u both cover it, and the searches settle that by list
// order.
bool TrackPlatform::Covers(float u, float lateral)
{
    return m_fStart <= u && u <= m_fEnd && Z::Mathf::Abs(m_fCentre - lateral) <= m_fWidth / 2.0f;
}

bool TrackPlatform::IsEnabled() { return m_hObject == nullptr || m_hObject->get_activeInHierarchy(); }

void TrackDetour::Ctor()
{
    m_hPositionCurve = rt::New<CurveXYZ>();
    m_hProgressCurve = rt::New<Z::AnimationCurve>();
    m_vStartUp = m_vUp = m_vEndUp = Z::Vector3(0.0f, 1.0f, 0.0f);
    m_vStartForward = m_vForward = m_vEndForward = Z::Vector3(0.0f, 0.0f, 1.0f);
    // -1 ties a detour to no platform. It is the same value the queries pass when no platform is
    // meant, so such a detour is found from the base track.
    m_iPlatformIndex = -1;
}

float TrackDetour::LocalTime(float u)
{
    // A detour over a single u is at its start there.
    const float span = m_fEnd - m_fStart;
    // With start 0.2, end 0.6 and duration 8, u = 0.3 gives 8 * 0.1 / 0.4 = 2. Nothing is clamped:
    // a u outside the range gives a time below 0 or beyond the duration, so look the detour up by
    // u first.
    return span > 0.0f ? m_fDuration * (u - m_fStart) / span : 0.0f;
}

// Both turns use only nine tenths of their window. A blend-in of 2 holds the start vectors until
// 0.2 and reaches the middle ones at 2. With duration 10 and blend-out start 8, the second turn
// runs from 8 to 9.8, so the end vectors are reached just before the detour ends. A blend-in of 0
// gives full weight from local time 0.
void TrackDetour::GetBlendWeightsAt(float l, float* inWeight, float* outWeight)
{
    *inWeight = LevelTrack::DetourBlendInCurve()->Evaluate(Fraction(l - 0.1f * m_fBlendIn, 0.9f * m_fBlendIn));
    *outWeight = LevelTrack::DetourBlendOutCurve()->Evaluate(Fraction(l - m_fBlendOutStart, (m_fDuration - m_fBlendOutStart) * 0.9f));
}

float TrackDetour::RemapParam(float u)
{
    // The constructor makes an empty curve, not a null one, so u comes back unchanged only after
    // the field has been set to null.
    return m_hProgressCurve == nullptr ? u : m_hProgressCurve->Evaluate(LocalTime(u));
}

void DetourProgress::Reset()
{
    detourIndex = -1;
    duration = localTime = timeSinceBlendIn = value = weight = 0.0f;
    pastBlendIn = false;
}

namespace
{
// The start-to-middle-to-end turn of one vector pair; path queries
// normalize each step, the frame query neither clamps nor normalizes its
// slerps (its weights are clamped instead).
Z::Vector3 BlendPath(Z::Vector3 a, Z::Vector3 m, Z::Vector3 b, float in, float out)
{
    // The second slerp starts from the result of the first, so the turn stays continuous even if
    // the blend-out begins before the blend-in has finished. With out = 0 the result is the first
    // turn alone, with out = 1 it is the end vector.
    const Z::Vector3 first = Z::Vector3::Slerp(a, m, in).get_normalized();
    return Z::Vector3::Slerp(first, b, out).get_normalized();
}

Z::Vector3 BlendFrame(Z::Vector3 a, Z::Vector3 m, Z::Vector3 b, float in, float out)
{
    const Z::Vector3 first = Z::Vector3::SlerpUnclamped(a, m, Z::Mathf::Clamp01(in));
    return Z::Vector3::SlerpUnclamped(first, b, Z::Mathf::Clamp01(out));
}
}  // namespace

Z::Vector4 LevelTrack::EvaluateBounds(float u)
{
    const Z::Color c = EvaluateColor(u);
    return Z::Vector4(c.r, c.g, c.b, c.a);
}

void LevelTrack::EvaluateBounds(float u, float* lateralMin, float* lateralMax, float* heightMin, float* heightMax)
{
    const Z::Color c = EvaluateColor(u);
    *lateralMin = c.r;
    *lateralMax = c.g;
    *heightMin = c.b;
    *heightMax = c.a;
}

void LevelTrack::GetBakedBounds(int32_t sampleIndex, float* lateralMin, float* lateralMax, float* heightMin, float* heightMax)
{
    // The index goes straight to the sample array. EvaluateSampleFrame clamps its index but this
    // does not, so the caller must pass one inside the baked range.
    const Z::Color c = GetSampleColor(sampleIndex);
    *lateralMin = c.r;
    *lateralMax = c.g;
    *heightMin = c.b;
    *heightMax = c.a;
}

namespace
{
// A platform named by a detour: one past the track's list (a hostile
// file's index) counts as disabled rather than failing the query.
bool PlatformUsable(TrackPlatformList* platforms, int32_t index, float lateral, bool checkLateral, bool allowRestricted)
{
    if (index < 0 || index >= platforms->get_Count())
        return false;
    TrackPlatform* p = platforms->get_Item(index).Get();
    // With checkLateral off the lateral argument is ignored, and callers pass 0 as a filler. The
    // platform's range of u is not tested in either case.
    if (checkLateral && Z::Mathf::Abs(p->m_fCentre - lateral) > p->m_fWidth / 2.0f)
        return false;
    return p->IsEnabled() && (allowRestricted || !p->IsRestricted());
}
}  // namespace

Ref<TrackPlatform> LevelTrack::FindPlatform(Ref<TrackPlatformList> list, int32_t index, float u, float lateral)
{
    if (index != -1)
    {
        // An index counts in the track's own platform list, even when the caller passes a shorter
        // collected list; that list serves only the -1 search. A restricted platform can be
        // reached here, since naming it by index skips the restriction test.
        Ref<TrackPlatform> p = m_hPlatforms->get_Item(index);
        return p->Covers(u, lateral) && p->IsEnabled() ? p : nullptr;
    }
    const int32_t n = list->get_Count();
    for (int32_t i = 0; i < n; ++i)
    {
        Ref<TrackPlatform> p = list->get_Item(i);
        if (p->Covers(u, lateral) && !p->IsRestricted() && p->IsEnabled())
            return p;
    }
    return nullptr;
}

// Compares object identity, not contents, so a separate platform with equal values gives -1.
int32_t LevelTrack::IndexOfPlatform(Ref<TrackPlatform> platform)
{
    const int32_t n = m_hPlatforms->get_Count();
    for (int32_t i = 0; i < n; ++i)
        if (m_hPlatforms->get_Item(i).Get() == platform.Get())
            return i;
    return -1;
}

int32_t LevelTrack::SelectPlatform(int32_t slot, bool useDetours, bool allowRestricted, float u, float lateral)
{
    return SelectPlatformFrom(m_hPlatforms, useDetours ? GetDetourGroup(slot + 1) : nullptr, allowRestricted, u, lateral);
}

int32_t LevelTrack::SelectPlatformFrom(Ref<TrackPlatformList> list, Ref<TrackDetourList> detours, bool allowRestricted, float u, float lateral)
{
    const int32_t n = list->get_Count();
    for (int32_t i = 0; i < n; ++i)
    {
        Ref<TrackPlatform> p = list->get_Item(i);
        // The result must be an index into the track's list. If the caller's list holds the
        // track's platforms 2 and 5 and the second one matches, the answer is 5, not 1. Comparing
        // the list objects saves the search when both are the same list.
        if (p->Covers(u, lateral) && p->IsEnabled() && (allowRestricted || !p->IsRestricted()))
            return list.Get() == m_hPlatforms.Get() ? i : IndexOfPlatform(p);
    }
    if (detours == nullptr)
        return -1;
    // On this route the platform's own range of u is not looked at.
    const int32_t m = detours->get_Count();
    for (int32_t i = 0; i < m; ++i)
    {
        TrackDetour* d = detours->get_Item(i).Get();
        // Picks up a rider who is on the way to a platform but not yet within its range of u. The
        // index returned is the one the detour is filed under, so later path queries made with it
        // find this detour again.
        if (d->m_fStart <= u && u <= d->m_fEnd && d->m_iPlatformIndex != -1 &&
            PlatformUsable(m_hPlatforms.Get(), d->m_iPlatformIndex, lateral, true, allowRestricted))
            return d->m_iPlatformIndex;
    }
    return -1;
}

bool LevelTrack::IsBelowPlatform(int32_t index, Z::Vector3 point)
{
    if (index == -1)
        return false;
    TrackPlatform* p = m_hPlatforms->get_Item(index).Get();
    // The plane has no edges, so neither u nor the width plays a part; callers test those
    // themselves. With up (0, 1, 0) and a start point at height 5, points at 4.9 and at 5 count as
    // below and one at 5.1 does not.
    return !Z::Plane(p->m_vUp, p->m_vStartPoint).GetSide(point);
}

// Takes any index and answers null for one out of range. IsBelowPlatform and GetLateralLimits
// treat only -1 specially and use every other index as it is, so check doubtful indices here
// first.
Ref<TrackPlatform> LevelTrack::GetPlatform(int32_t index)
{
    if (index < 0 || index >= m_hPlatforms->get_Count())
        return nullptr;
    return m_hPlatforms->get_Item(index);
}

// The list is new but the platforms in it are the track's own objects: adding or removing entries
// leaves the track alone, while changing a platform's fields does not.
Ref<TrackPlatformList> LevelTrack::GetPlatformsCopy()
{
    const int32_t n = m_hPlatforms->get_Count();
    Ref<TrackPlatformList> copy = rt::New<TrackPlatformList>(n);
    for (int32_t i = 0; i < n; ++i)
        copy->Add(m_hPlatforms->get_Item(i));
    return copy;
}

Z::Vector2 LevelTrack::GetLateralLimits(int32_t index, Z::Vector3 point, float u, float lateral)
{
    // The extreme float values stand for no limit on that side, and they let Max and Min take the
    // first real bound as it is.
    float lo = -3.4028235e38f, hi = 3.4028235e38f;
    if (index != -1)
    {
        TrackPlatform* p = m_hPlatforms->get_Item(index).Get();
        if (p->m_fStart <= u && u <= p->m_fEnd && p->IsEnabled())
            return Z::Vector2(p->m_fCentre - p->m_fWidth / 2.0f, p->m_fCentre + p->m_fWidth / 2.0f);
    }
    const int32_t n = m_hPlatforms->get_Count();
    for (int32_t i = 0; i < n; ++i)
    {
        TrackPlatform* s = m_hPlatforms->get_Item(i).Get();
        // Restricted platforms limit only a rider who already has a platform index. For a platform
        // with centre 2 and width 4 above the point, lateral 3 raises the lower limit to 4 and
        // lateral 1 drops the upper limit to 0. A rider exactly at the centre is sent to the lower
        // side.
        if (!(s->m_fStart <= u && u <= s->m_fEnd) || !s->IsEnabled() || (index == -1 && s->IsRestricted()) || !IsBelowPlatform(i, point))
            continue;
        // Below a platform the rider stays on the side it is already on.
        if (lateral > s->m_fCentre)
            lo = Z::Mathf::Max(lo, s->m_fCentre + s->m_fWidth / 2.0f);
        else
            hi = Z::Mathf::Min(hi, s->m_fCentre - s->m_fWidth / 2.0f);
    }
    return Z::Vector2(lo, hi);
}

int32_t LevelTrack::FindDetourIndexIn(Ref<TrackDetourList> list, int32_t platformIndex, float u)
{
    const int32_t n = list->get_Count();
    for (int32_t i = 0; i < n; ++i)
    {
        TrackDetour* d = list->get_Item(i).Get();
        // The platform index must match exactly, so -1 finds only detours tied to no platform, not
        // detours in general. Where ranges overlap, the first in the list wins.
        if (!d->Covers(platformIndex, u))
            continue;
        // A detour onto a disabled platform is passed over.
        if (platformIndex != -1 && !PlatformUsable(m_hPlatforms.Get(), platformIndex, 0.0f, false, true))
            continue;
        return i;
    }
    return -1;
}

Ref<TrackDetour> LevelTrack::FindDetourIn(Ref<TrackDetourList> list, int32_t platformIndex, float u)
{
    const int32_t i = FindDetourIndexIn(list, platformIndex, u);
    return i == -1 ? nullptr : list->get_Item(i);
}

int32_t LevelTrack::FindDetourForPlatform(int32_t slot, int32_t platformIndex)
{
    // Without this test -1 would match the first detour that belongs to no platform. The search
    // below looks at neither u nor whether the platform is enabled.
    if (platformIndex == -1)
        return -1;
    Ref<TrackDetourList> list = GetDetourGroup(slot + 1);
    const int32_t n = list->get_Count();
    for (int32_t i = 0; i < n; ++i)
        if (list->get_Item(i)->m_iPlatformIndex == platformIndex)
            return i;
    return -1;
}

bool LevelTrack::GetDetourRange(int32_t slot, int32_t detourIndex, float* start, float* end)
{
    *start = *end = 0.0f;
    Ref<TrackDetourList> list = GetDetourGroup(slot + 1);
    // Both outputs are already 0 here, so a caller that ignores the result still reads defined
    // values.
    if (detourIndex < 0 || detourIndex >= list->get_Count())
        return false;
    TrackDetour* d = list->get_Item(detourIndex).Get();
    *start = d->m_fStart;
    *end = d->m_fEnd;
    return true;
}

bool LevelTrack::IsNearDetourEnd(int32_t slot, int32_t detourIndex, float u, float margin)
{
    Ref<TrackDetourList> list = GetDetourGroup(slot + 1);
    if (detourIndex < 0 || detourIndex >= list->get_Count())
        return false;
    // Compared as distances so that margin means the same on tracks of any length. With length
    // 200, end 0.5 and margin 10 this turns true at distance 90, which is u = 0.45. It stays true
    // past the detour's end.
    return m_fLength * u >= m_fLength * list->get_Item(detourIndex)->m_fEnd - margin;
}

float LevelTrack::RemapParam(int32_t group, int32_t platformIndex, float u)
{
    Ref<TrackDetour> d = FindDetour(group, platformIndex, u);
    return d == nullptr ? u : d->RemapParam(u);
}

bool LevelTrack::UpdateDetourProgress(int32_t platformIndex, Ref<TrackDetourList> list, Ref<DetourProgress> progress, float u)
{
    const int32_t b = FindDetourIndexIn(list, platformIndex, u);
    if (b == -1)
    {
        // duration keeps its earlier value on this path, so read it only after a true result.
        // Reset clears it as well.
        progress->detourIndex = -1;
        progress->pastBlendIn = false;
        progress->localTime = progress->timeSinceBlendIn = progress->value = progress->weight = 0.0f;
        return false;
    }
    TrackDetour* d = list->get_Item(b).Get();
    progress->detourIndex = b;
    progress->duration = d->m_fDuration;
    const float c = d->LocalTime(u);
    progress->localTime = c;
    // This picks the branch for weight below. With duration 10 and blend-in 2, local time 1 gives
    // 0.5, 2 gives 1, 6 gives 0.5 and 10 gives 0. A blend-in of 0 counts as past from the start,
    // which keeps it out of the branch that divides by it.
    progress->pastBlendIn = c >= d->m_fBlendIn;
    // Negative while the blend-in still runs: -1 at local time 1 with a blend-in of 2.
    progress->timeSinceBlendIn = c - d->m_fBlendIn;
    // Rises over the blend-in, then falls linearly to 0 at the detour's end.
    progress->weight = progress->pastBlendIn ? 1.0f - Fraction(c - d->m_fBlendIn, d->m_fDuration - d->m_fBlendIn)
                                             : Z::Mathf::Clamp01(c / d->m_fBlendIn);
    progress->value = d->m_fValue;
    return true;
}

Ref<DetourProgress> LevelTrack::GetDetourProgress(int32_t group, int32_t platformIndex, float u)
{
    // Makes a new object on each call; a caller that asks often can keep one and use the update
    // form. Without a covering detour, detourIndex is -1.
    Ref<DetourProgress> p = rt::New<DetourProgress>();
    UpdateDetourProgressInGroup(group, platformIndex, p, u);
    return p;
}

void LevelTrack::CollectInRange(int32_t group, Ref<TrackPlatformList> platformsOut, Ref<TrackDetourList> detoursOut, float u0, float u1)
{
    const int32_t n = m_hPlatforms->get_Count();
    for (int32_t i = 0; i < n; ++i)
    {
        Ref<TrackPlatform> p = m_hPlatforms->get_Item(i);
        // Two closed ranges overlap when each starts no later than the other ends, which needs u0
        // <= u1. A platform over [0.2, 0.4] is still collected for [0.4, 0.5]. Restricted
        // platforms are included, because the later searches filter them.
        if (p->m_fStart <= u1 && u0 <= p->m_fEnd && p->IsEnabled())
            platformsOut->Add(p);
    }
    Ref<TrackDetourList> list = GetDetourGroup(group);
    const int32_t m = list->get_Count();
    for (int32_t i = 0; i < m; ++i)
    {
        Ref<TrackDetour> d = list->get_Item(i);
        if (d->m_fStart <= u1 && u0 <= d->m_fEnd &&
            (d->m_iPlatformIndex == -1 || PlatformUsable(m_hPlatforms.Get(), d->m_iPlatformIndex, 0.0f, false, true)))
            detoursOut->Add(d);
    }
}

namespace
{
// The first source of a path query that applies: the platform, else the
// detour; both null means the base track.
struct PathSource
{
    Ref<TrackPlatform> platform;
    Ref<TrackDetour> detour;
};

Z::Vector3 PlatformPosition(TrackPlatform* p, float u)
{
    // lateral has no part in this: the point lies on the straight line from start to end. A
    // platform whose start and end are the same u gives its end point there.
    return Z::Vector3::Lerp(p->m_vStartPoint, p->m_vEndPoint, Fraction(u - p->m_fStart, p->m_fEnd - p->m_fStart));
}

PathSource ChoosePath(LevelTrack* track, int32_t group, int32_t platformIndex, bool skipPlatforms, float u, float lateral)
{
    PathSource src;
    // Setting the index to -1 also affects the detour search below: a path that skips platforms
    // must not follow a detour that leads onto one.
    if (skipPlatforms)
        platformIndex = -1;
    else
        src.platform = track->FindPlatform(track->m_hPlatforms, platformIndex, u, lateral);
    // Reached with a real index when the rider is not within that platform or it is disabled. The
    // detour search keeps the index, so a detour leading to the platform carries the rider until
    // the platform itself covers u.
    if (src.platform == nullptr)
        src.detour = track->FindDetourIn(track->GetDetourGroup(group), platformIndex, u);
    return src;
}
}  // namespace

Z::Vector3 LevelTrack::EvaluatePathPosition(int32_t group, int32_t platformIndex, bool skipPlatforms, float u, float lateral)
{
    const PathSource src = ChoosePath(this, group, platformIndex, skipPlatforms, u, lateral);
    if (src.platform != nullptr)
        return PlatformPosition(src.platform.Get(), u);
    // A detour's position curve runs over its local time, from 0 to the duration, whereas the base
    // curves run over distance along the track.
    if (src.detour != nullptr)
        return src.detour->m_hPositionCurve->Evaluate(src.detour->LocalTime(u));
    return EvaluatePosition(u);
}

Z::Vector3 LevelTrack::EvaluatePathUp(int32_t group, int32_t platformIndex, bool skipPlatforms, float u, float lateral)
{
    const PathSource src = ChoosePath(this, group, platformIndex, skipPlatforms, u, lateral);
    if (src.platform != nullptr)
        return src.platform->m_vUp;
    if (src.detour != nullptr)
    {
        TrackDetour* d = src.detour.Get();
        float in, out;
        d->GetBlendWeights(u, &in, &out);
        return BlendPath(d->m_vStartUp, d->m_vUp, d->m_vEndUp, in, out);
    }
    // On the base track the up vector can vary across the width, so lateral is used here. In the
    // branches above, it only helped to choose the platform.
    return EvaluateSurfaceUp(u, lateral).get_normalized();
}

Z::Vector3 LevelTrack::EvaluatePathForward(int32_t group, int32_t platformIndex, bool skipPlatforms, float u, float lateral)
{
    const PathSource src = ChoosePath(this, group, platformIndex, skipPlatforms, u, lateral);
    if (src.platform != nullptr)
        return src.platform->m_vForward;
    if (src.detour != nullptr)
    {
        TrackDetour* d = src.detour.Get();
        float in, out;
        d->GetBlendWeights(u, &in, &out);
        return BlendPath(d->m_vStartForward, d->m_vForward, d->m_vEndForward, in, out);
    }
    return EvaluateForward(u);
}

Z::Vector3 LevelTrack::EvaluatePathRight(int32_t group, int32_t platformIndex, bool skipPlatforms, float u, float lateral)
{
    const PathSource src = ChoosePath(this, group, platformIndex, skipPlatforms, u, lateral);
    // The order of the cross product matters: up (0, 1, 0) with forward (0, 0, 1) gives (1, 0, 0),
    // and swapping them would turn right into left.
    if (src.platform != nullptr)
        return Z::Vector3::Cross(src.platform->m_vUp, src.platform->m_vForward).get_normalized();
    if (src.detour != nullptr)
    {
        TrackDetour* d = src.detour.Get();
        float in, out;
        d->GetBlendWeights(u, &in, &out);
        return Z::Vector3::Cross(BlendPath(d->m_vStartUp, d->m_vUp, d->m_vEndUp, in, out),
                                 BlendPath(d->m_vStartForward, d->m_vForward, d->m_vEndForward, in, out))
            .get_normalized();
    }
    return EvaluateRight(u);
}

namespace
{
// The platform and detour stages of a frame query; true when nothing is
// left for the base stage.
bool FramePathStages(LevelTrack* track, TrackFrame* f, Ref<TrackPlatformList> platforms, Ref<TrackDetourList> detours,
                     int32_t platformIndex, bool skipPlatforms, float u, float lateral)
{
    if (FrameDone(f))
        return true;
    if (skipPlatforms)
        platformIndex = -1;
    else if (Ref<TrackPlatform> p = track->FindPlatform(platforms, platformIndex, u, lateral); p != nullptr)
    {
        if (f->flags & TrackFrame::kPosition)
            f->position = PlatformPosition(p.Get(), u);
        if (f->flags & TrackFrame::kUp)
            f->up = p->m_vUp;
        if (f->flags & TrackFrame::kForward)
            f->forward = p->m_vForward;
        if (f->flags & TrackFrame::kRight)
            f->right = Z::Vector3::Cross(p->m_vUp, p->m_vForward);
        // Clears every part, asked for or not, so the base stage cannot overwrite what the
        // platform filled. kCurveUp is left in place, and FrameDone allows for it.
        f->flags &= ~kVectorParts;
        return true;
    }
    Ref<TrackDetour> d = track->FindDetourIn(detours, platformIndex, u);
    if (d == nullptr)
        return false;
    const float l = d->LocalTime(u);
    if (f->flags & TrackFrame::kPosition)
        f->position = d->m_hPositionCurve->Evaluate(l);
    float in, out;
    d->GetBlendWeightsAt(l, &in, &out);
    // The right vector is made from up and forward, so it asks for both.
    if (f->flags & (TrackFrame::kUp | TrackFrame::kRight))
        f->up = BlendFrame(d->m_vStartUp, d->m_vUp, d->m_vEndUp, in, out);
    // A request for right alone therefore also writes up and forward on a detour, while on a
    // platform or the base track they stay zero. Read only the parts that were asked for.
    if (f->flags & (TrackFrame::kForward | TrackFrame::kRight))
        f->forward = BlendFrame(d->m_vStartForward, d->m_vForward, d->m_vEndForward, in, out);
    if (f->flags & TrackFrame::kRight)
        f->right = Z::Vector3::Cross(f->up, f->forward);
    f->flags &= ~kVectorParts;
    return true;
}

void StartFrame(TrackFrame* f, int32_t flags)
{
    // A part that was not asked for reads as zero instead of keeping a value from the last query.
    // request keeps the original bits while flags is used up by the stages.
    f->position = f->up = f->right = f->forward = Zero();
    f->request = f->flags = flags;
}
}  // namespace

void LevelTrack::EvaluateFrame(int32_t flags, TrackFrame* f, Ref<TrackPlatformList> platforms, Ref<TrackDetourList> detours,
                               int32_t platformIndex, bool skipPlatforms, float u, float lateral)
{
    StartFrame(f, flags);
    // The lists may be the shorter ones from CollectInRange, which saves searching the whole track
    // for every query. They must cover this u, or a platform or detour is missed and the base
    // track is used.
    if (FramePathStages(this, f, platforms, detours, platformIndex, skipPlatforms, u, lateral))
        return;
    const float t = m_fLength * u;
    if (f->flags & TrackFrame::kPosition)
        f->position = m_hPositionCurve->Evaluate(t);
    // kCurveUp takes the centre line's up and ignores lateral. The surface up is passed on as it
    // comes, without the normalizing that EvaluatePathUp adds.
    if (f->flags & TrackFrame::kUp)
        f->up = (f->flags & TrackFrame::kCurveUp) ? ExactNormalized(m_hUpCurve->Evaluate(t)) : EvaluateSurfaceUp(u, lateral);
    if (f->flags & TrackFrame::kForward)
        f->forward = ExactNormalized(m_hForwardCurve->Evaluate(t));
    if (f->flags & TrackFrame::kRight)
        f->right = ExactNormalized(m_hRightCurve->Evaluate(t));
    f->flags &= ~kVectorParts;
}

void LevelTrack::EvaluateSampleFrame(int32_t flags, TrackFrame* f, int32_t sampleIndex, Ref<TrackPlatformList> platforms,
                                     Ref<TrackDetourList> detours, int32_t platformIndex, bool skipPlatforms, float lateral)
{
    StartFrame(f, flags);
    const int32_t count = m_hSamples->get_Length();
    // An index outside the range uses the first or last sample. The clamp relies on at least one
    // sample being there, so the track must have been baked.
    const int32_t i = sampleIndex < 0 ? 0 : (sampleIndex > count - 1 ? count - 1 : sampleIndex);
    // Sample i belongs to curve time i, so index 50 on a track of length 200 means u = 0.25. It is
    // worked out from the clamped index, which keeps the platform and detour stages at the same
    // spot as the sample.
    const float u = static_cast<float>(i) / m_fLength;
    if (FramePathStages(this, f, platforms, detours, platformIndex, skipPlatforms, u, lateral))
        return;
    const TrackSample& s = (*m_hSamples)[i];
    if (f->flags & TrackFrame::kPosition)
        f->position = s.position;
    // Only the centre line's up is baked. The surface up depends on lateral, so it is evaluated
    // live even in a sample query.
    if (f->flags & TrackFrame::kUp)
        f->up = (f->flags & TrackFrame::kCurveUp) ? s.up : EvaluateSurfaceUp(u, lateral);
    if (f->flags & TrackFrame::kForward)
        f->forward = s.forward;
    if (f->flags & TrackFrame::kRight)
        f->right = s.right;
    f->flags &= ~kVectorParts;
}

bool LevelTrack::GetGroundHeight(int32_t group, int32_t platformIndex, bool skipPlatforms, float* height, float u, float lateral,
                                 Z::Vector3 point, Z::Vector3 direction)
{
    *height = 0.0f;
    if (!skipPlatforms && FindPlatform(m_hPlatforms, platformIndex, u, lateral) != nullptr)
        return true;
    // Passing -1 when platforms are skipped follows the same rule as the path queries. The two
    // must agree, or a rider on a detour would be given the height of the ground under it.
    if (FindDetour(group, skipPlatforms ? -1 : platformIndex, u) != nullptr)
        return true;
    return GetSurfaceHeight(height, u, lateral, point, direction);
}
}  // namespace Game

ZERUZ_REGISTER(Game::TrackFrame)
ZERUZ_REGISTER(Game::DetourProgress)
