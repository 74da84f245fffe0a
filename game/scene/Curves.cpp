/*
 * Fills, simplifies, saves and loads bundles of animation curves, one curve per component of a
 * vector or colour. Each bundle method lists its curves in a small array of pointers and hands it
 * to a template shared by both bundle types, which takes the channel count from the array's
 * length. The builders read component c of point i through a callable, so lists of vectors and
 * arrays of colours take the same path. A build replaces the old curves before it adds keys, and
 * loading accepts both the marked form written here and the packed form.
 */
#include "game/scene/Curves.h"

#include <limits>

#include "game/services/ObjectFactory.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// Used as a tangent, infinity makes a segment hold its left value instead of running towards the
// next key.
constexpr float kHeld = std::numeric_limits<float>::infinity();

// Any index other than 0 or 1 lands on z, so callers must keep c below their channel count.
float Channel(const Z::Vector3& v, int c)
{
    return c == 0 ? v.x : c == 1 ? v.y : v.z;
}

float Channel(const Z::Vector4& v, int c)
{
    return c == 0 ? v.x : c == 1 ? v.y : c == 2 ? v.z : v.w;
}

float Channel(const Z::Color& v, int c)
{
    return c == 0 ? v.r : c == 1 ? v.g : c == 2 ? v.b : v.a;
}

// Puts a new curve in each field instead of emptying the old one, so a reference held elsewhere to
// an old curve keeps its keys. The builders rely on this to have a curve in each field before they
// add keys.
template<int N>
void ClearAll(Ref<Z::AnimationCurve>* const (&curves)[N])
{
    for (Ref<Z::AnimationCurve>* c : curves)
        *c = rt::New<Z::AnimationCurve>();
}

template<int N>
void SimplifyAll(Ref<Z::AnimationCurve>* const (&curves)[N], float tolerance)
{
    for (Ref<Z::AnimationCurve>* c : curves)
        ObjectFactory::SimplifyCurve(*c, tolerance);
}

// Keys at i * step; each key's in tangent is the slope before it, its out
// tangent the slope after it, the last key's both the last slope.
template<int N, class Value>
void BuildStepped(Ref<Z::AnimationCurve>* const (&curves)[N], int32_t n, float step, const Value& value)
{
    ClearAll(curves);
    // No segment leads into the first key, so its in tangent is 0. Values 0, 2, 6 at step 0.5 have
    // slopes 4 and 8, which gives keys with (in, out) of (0, 4), (4, 8) and (8, 8). A single point
    // gives one flat key.
    float previous[N] = {};
    for (int32_t i = 0; i < n; ++i)
    {
        const float time = static_cast<float>(i) * step;
        for (int c = 0; c < N; ++c)
        {
            const float out = i < n - 1 ? (value(i + 1, c) - value(i, c)) / step : previous[c];
            (*curves[c])->AddKey(Z::Keyframe(time, value(i, c), previous[c], out));
            previous[c] = out;
        }
    }
}

// The timed builders: flags null is the plain form (stepped holds every
// segment), flags given holds the segments into flagged values.
template<int N, class Value>
void BuildTimed(Ref<Z::AnimationCurve>* const (&curves)[N], List<float>* times, int32_t n, const Value& value, bool stepped,
                List<bool>* flags, Z::AnimationCurve* remap, float duration)
{
    ClearAll(curves);
    if (n <= 0)
        return;
    // The remap curve works on fractions of the duration: with duration 4, time 1 asks it for
    // 0.25, and an answer of 0.5 puts the key at time 2.
    auto keyTime = [&](int32_t i) {
        const float t = times->get_Item(i);
        return remap != nullptr ? remap->Evaluate(t / duration) * duration : t;
    };
    float slope[N];
    // This becomes the in tangent of the first key, infinite only in the plain stepped form.
    for (float& s : slope)
        s = stepped && flags == nullptr ? kHeld : 0.0f;
    for (int32_t i = 0; i + 1 < n; ++i)
    {
        const float t0 = keyTime(i);
        const float span = keyTime(i + 1) - t0;
        // The flag belongs to the value at the segment's end, so flag 0, which has no segment
        // before it, is not read.
        const bool held = flags != nullptr ? flags->get_Item(i + 1) : stepped;
        for (int c = 0; c < N; ++c)
        {
            const float previous = slope[c];
            slope[c] = held ? kHeld : (value(i + 1, c) - value(i, c)) / span;
            (*curves[c])->AddKey(Z::Keyframe(t0, value(i, c), previous, slope[c]));
        }
    }
    // The loop above leaves out the last value, which gets its key here. With one value the loop
    // does not run at all, and the lone key takes the starting slope on both sides.
    for (int c = 0; c < N; ++c)
        (*curves[c])->AddKey(Z::Keyframe(duration, value(n - 1, c), slope[c], slope[c]));
}

template<int N>
void WriteAll(Ref<Z::AnimationCurve>* const (&curves)[N], System::IO::BinaryWriter* w)
{
    Ref<System::IO::BinaryWriter> writer(w);
    writer->WriteInt32(kCurveBundleMarker);
    for (Ref<Z::AnimationCurve>* c : curves)
        ObjectFactory::WriteCurve(writer, *c);
}

template<int N>
void ReadAll(Ref<Z::AnimationCurve>* const (&curves)[N], System::IO::BinaryReader* r)
{
    Ref<System::IO::BinaryReader> reader(r);
    // Either the marker or a key count. The size check below multiplies the count by 48 or 64
    // bytes per key in 64 bits, since a damaged count could overflow an int32.
    const int32_t first = reader->ReadInt32();
    if (first == kCurveBundleMarker)
    {
        for (Ref<Z::AnimationCurve>* c : curves)
            ObjectFactory::ReadCurve(reader, c);
        return;
    }
    // Each packed key holds four floats per channel.
    if (first > 0 && static_cast<int64_t>(first) * N * 16 > BytesLeft(r))
        RaiseEndOfData();
    // Cleared only after the size check, so a count that is too large leaves the old curves in
    // place. A count of zero, or a negative one other than the marker, gives empty curves.
    ClearAll(curves);
    if (first <= 0)
        return;
    FloatBlockReader* floats = ObjectFactory::FloatReader();
    for (int32_t k = 0; k < first; ++k)
    {
        // One call loads a whole key, 12 floats for three channels or 16 for four. Each channel
        // takes four in a row as time, value, in tangent and out tangent, so channel 1 sits at 4
        // to 7.
        floats->Read(reader, N * 4);
        for (int c = 0; c < N; ++c)
            (*curves[c])->AddKey(
                Z::Keyframe(floats->Value(c * 4), floats->Value(c * 4 + 1), floats->Value(c * 4 + 2), floats->Value(c * 4 + 3)));
    }
}

template<class T>
auto ValuesOf(List<T>* list)
{
    // The callable holds a bare pointer, so it must not outlive the caller's reference to the
    // list.
    return [list](int32_t i, int c) { return Channel(list->get_Item(i), c); };
}
}  // namespace

// The order of the fields is part of the file format: curves are written and read in this order
// with nothing to name them.
#define GAME_XYZ_CURVES {&m_hX, &m_hY, &m_hZ}
#define GAME_RGBA_CURVES {&m_hR, &m_hG, &m_hB, &m_hA}

void CurveXYZ::Clear()
{
    Ref<Z::AnimationCurve>* const curves[] = GAME_XYZ_CURVES;
    ClearAll(curves);
}

void CurveXYZ::Simplify(float tolerance)
{
    Ref<Z::AnimationCurve>* const curves[] = GAME_XYZ_CURVES;
    SimplifyAll(curves, tolerance);
}

void CurveXYZ::BuildFromPoints(Ref<List<Z::Vector3>> points, float step)
{
    Ref<Z::AnimationCurve>* const curves[] = GAME_XYZ_CURVES;
    BuildStepped(curves, points->get_Count(), step, ValuesOf(points.Get()));
}

void CurveXYZ::BuildFromTimedPoints(Ref<List<float>> times, Ref<List<Z::Vector3>> values, bool stepped,
                                    Ref<Z::AnimationCurve> remap, float duration)
{
    Ref<Z::AnimationCurve>* const curves[] = GAME_XYZ_CURVES;
    // With null flags, stepped alone decides whether the segments are held.
    BuildTimed(curves, times.Get(), values->get_Count(), ValuesOf(values.Get()), stepped, nullptr, remap.Get(), duration);
}

void CurveXYZ::BuildFromTimedPointsStepped(Ref<List<float>> times, Ref<List<Z::Vector3>> values, Ref<List<bool>> flags,
                                           Ref<Z::AnimationCurve> remap, float duration)
{
    Ref<Z::AnimationCurve>* const curves[] = GAME_XYZ_CURVES;
    // The flags decide segment by segment here; a null list would give the plain linear form.
    BuildTimed(curves, times.Get(), values->get_Count(), ValuesOf(values.Get()), false, flags.Get(), remap.Get(), duration);
}

void CurveXYZ::Write(Ref<System::IO::BinaryWriter> w)
{
    Ref<Z::AnimationCurve>* const curves[] = GAME_XYZ_CURVES;
    WriteAll(curves, w.Get());
}

void CurveXYZ::Read(Ref<System::IO::BinaryReader> r)
{
    Ref<Z::AnimationCurve>* const curves[] = GAME_XYZ_CURVES;
    ReadAll(curves, r.Get());
}

void CurveRGBA::Clear()
{
    Ref<Z::AnimationCurve>* const curves[] = GAME_RGBA_CURVES;
    ClearAll(curves);
}

void CurveRGBA::Simplify(float tolerance)
{
    Ref<Z::AnimationCurve>* const curves[] = GAME_RGBA_CURVES;
    SimplifyAll(curves, tolerance);
}

void CurveRGBA::BuildFromPoints(Ref<List<Z::Vector4>> points, float step)
{
    Ref<Z::AnimationCurve>* const curves[] = GAME_RGBA_CURVES;
    BuildStepped(curves, points->get_Count(), step, ValuesOf(points.Get()));
}

void CurveRGBA::BuildFromTimedPoints(Ref<List<float>> times, Ref<List<Z::Vector4>> values, bool stepped,
                                     Ref<Z::AnimationCurve> remap, float duration)
{
    Ref<Z::AnimationCurve>* const curves[] = GAME_RGBA_CURVES;
    BuildTimed(curves, times.Get(), values->get_Count(), ValuesOf(values.Get()), stepped, nullptr, remap.Get(), duration);
}

void CurveRGBA::BuildFromTimedPointsStepped(Ref<List<float>> times, Ref<List<Z::Vector4>> values, Ref<List<bool>> flags,
                                            Ref<Z::AnimationCurve> remap, float duration)
{
    Ref<Z::AnimationCurve>* const curves[] = GAME_RGBA_CURVES;
    BuildTimed(curves, times.Get(), values->get_Count(), ValuesOf(values.Get()), false, flags.Get(), remap.Get(), duration);
}

void CurveRGBA::SetFromColors(Ref<rt::Array<Z::Color>> colors, float step)
{
    Ref<Z::AnimationCurve>* const curves[] = GAME_RGBA_CURVES;
    rt::Array<Z::Color>* row = colors.Get();
    BuildStepped(curves, row->get_Length(), step, [row](int32_t i, int c) { return Channel((*row)[i], c); });
}

float CurveRGBA::GetDuration()
{
    const int32_t n = m_hR->get_length();
    // After SetFromColors this is (n - 1) * step, so 5 colours at step 0.25 last 1.0.
    return n > 0 ? m_hR->GetKey(n - 1).m_Time : 0.0f;
}

void CurveRGBA::Write(Ref<System::IO::BinaryWriter> w)
{
    Ref<Z::AnimationCurve>* const curves[] = GAME_RGBA_CURVES;
    WriteAll(curves, w.Get());
}

void CurveRGBA::Read(Ref<System::IO::BinaryReader> r)
{
    Ref<Z::AnimationCurve>* const curves[] = GAME_RGBA_CURVES;
    ReadAll(curves, r.Get());
}

#undef GAME_XYZ_CURVES
#undef GAME_RGBA_CURVES
}  // namespace Game

ZERUZ_REGISTER(Game::CurveXYZ)
ZERUZ_REGISTER(Game::CurveRGBA)
