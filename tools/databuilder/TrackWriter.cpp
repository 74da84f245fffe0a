/*
 * Turns text lines into a track description, and a track description into one flat run of bytes.
 * ApplyTrackLine fills a TrackDescription a line at a time; WriteTrack then walks it once and
 * appends to a single Out buffer. Nothing written is patched later, so the order of the calls is
 * the layout itself, and counts go out ahead of the items they count. The curves, platforms and
 * detours all lean on the frames computed from the centre line, and the range checks made while
 * parsing keep the later divisions and point lookups valid.
 */
#include "tools/databuilder/TrackWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace trackwriter
{
namespace
{
Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// Anything no longer than 1e-5 becomes exactly zero instead of being blown up by a huge factor.
// Frames depends on that exact zero to notice a missing direction.
Vec3 Normalized(Vec3 v)
{
    const float m = std::sqrt(Dot(v, v));
    return m > 1e-5f ? v * (1.0f / m) : Vec3{};
}
float Get(Vec3 v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }

// An append-only buffer. I32 copies the value as it lies in memory and F32 sends the float's bit
// pattern the same way, while U16 puts the low byte first; on a little-endian host these agree.
class Out
{
public:
    std::vector<uint8_t> bytes;
    void I32(int32_t v)
    {
        uint8_t b[4];
        std::memcpy(b, &v, 4);
        bytes.insert(bytes.end(), b, b + 4);
    }
    void F32(float f)
    {
        int32_t v;
        std::memcpy(&v, &f, 4);
        I32(v);
    }
    void U8(uint8_t v) { bytes.push_back(v); }
    void U16(uint16_t v)
    {
        U8(static_cast<uint8_t>(v & 0xFF));
        U8(static_cast<uint8_t>(v >> 8));
    }
    void V3(Vec3 v)
    {
        F32(v.x);
        F32(v.y);
        F32(v.z);
    }
    // One curve record: keys at times 0, 1, ... with the straight-line
    // slopes between neighbours, so the curve runs through the samples.
    void Curve(const std::vector<float>& values, float step = 1.0f)
    {
        // Each key is time, value, slope in, slope out. Values 6, 8, 7 at step 1 give (0, 6, 2,
        // 2), (1, 8, 2, -1) and (2, 7, -1, -1): the end keys have one neighbour, so they use its
        // slope on both sides. A single value gets slopes of 0, and an empty list writes just the
        // count. With two or more values step is a divisor and must not be 0.
        const size_t n = values.size();
        I32(static_cast<int32_t>(n));
        for (size_t i = 0; i < n; ++i)
        {
            const float in = i == 0 ? (n > 1 ? (values[1] - values[0]) / step : 0.0f) : (values[i] - values[i - 1]) / step;
            const float out = i + 1 < n ? (values[i + 1] - values[i]) / step : in;
            F32(float(i) * step);
            F32(values[i]);
            F32(in);
            F32(out);
        }
    }
    // A bundle record in the current form: the marker, then one curve a
    // channel.
    void Bundle(const std::vector<Vec3>& values, float step = 1.0f)
    {
        // The marker stands where a plain curve would have its key count, and a count is never
        // negative, so the two cannot be confused. The x, y and z curves follow, each with its own
        // count.
        I32(-1);
        for (int c = 0; c < 3; ++c)
        {
            std::vector<float> channel;
            for (Vec3 v : values)
                channel.push_back(Get(v, c));
            Curve(channel, step);
        }
    }
};

// Unit axes with right = up x forward. A track along +z has right = +x and up = +y.
struct Frame
{
    Vec3 forward, right, up;
};

std::vector<Frame> Frames(const std::vector<Vec3>& centre)
{
    std::vector<Frame> frames(centre.size());
    const Vec3 worldUp{0, 1, 0};
    for (size_t i = 0; i < centre.size(); ++i)
    {
        // The direction at a point runs from its previous to its next neighbour, which smooths
        // corners. At the two ends the index is clamped, so the point itself stands in for the
        // missing neighbour.
        const Vec3 a = centre[i == 0 ? 0 : i - 1], b = centre[std::min(i + 1, centre.size() - 1)];
        Frame& f = frames[i];
        f.forward = Normalized(b - a);
        if (Dot(f.forward, f.forward) == 0.0f)
            f.forward = {0, 0, 1};
        f.right = Normalized(Cross(worldUp, f.forward));
        f.up = Normalized(Cross(f.forward, f.right));
    }
    return frames;
}

// Looks for a full group for point i, then the first group for the whole track, then the fallback.
// A list that is too short goes back to its first group, not its last: widths 6, 7 over four
// points give 6, 7, 6, 6.
float At(const std::vector<float>& v, size_t i, size_t stride, size_t k, float fallback)
{
    if (v.size() >= (i + 1) * stride)
        return v[i * stride + k];
    if (v.size() >= stride)
        return v[k];
    return fallback;
}

// Plane, precomputed triangle, bounds: the section's part record.
void Part(Out& o, const std::vector<Vec3>& v, const std::vector<uint16_t>& ids)
{
    // The bounds start from v[0], so at least one triangle is required. Surface meets this, since
    // it makes no part when there are no triangles.
    const size_t n = v.size() / 3;
    o.I32(static_cast<int32_t>(n));
    Vec3 lo = v[0], hi = v[0];
    for (size_t t = 0; t < n; ++t)
    {
        const Vec3 a = v[3 * t], b = v[3 * t + 1], c = v[3 * t + 2];
        const Vec3 normal = Normalized(Cross(b - a, c - a));
        o.V3(normal);
        // The plane is stored as normal . p + d = 0, so d is minus the normal's dot product with
        // any corner.
        o.F32(-Dot(normal, a));
        for (Vec3 p : {a, b, c})
        {
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
    }
    o.I32(static_cast<int32_t>(n));
    for (size_t t = 0; t < n; ++t)
    {
        const Vec3 a = v[3 * t], ab = v[3 * t + 1] - a, ac = v[3 * t + 2] - a;
        const float abab = Dot(ab, ab), abac = Dot(ab, ac), acac = Dot(ac, ac);
        o.V3(ab);
        o.V3(ac);
        o.V3(a);
        o.F32(abab);
        o.F32(abac);
        o.F32(acac);
        // The inverse determinant that the barycentric coordinates of a point are scaled by. With
        // ab = (0, 0, 1) and ac = (6, 0, 0) it is 1 / (1 * 36 - 0) = 1/36.
        o.F32(1.0f / (abab * acac - abac * abac));
    }
    o.I32(static_cast<int32_t>(ids.size()));
    for (uint16_t id : ids)
        o.U16(id);
    // Grown by one and rounded to whole numbers, never cutting a triangle.
    Vec3 bmin, bmax;
    for (int i = 0; i < 3; ++i)
    {
        const float c = std::nearbyint((Get(lo, i) + Get(hi, i)) * 0.5f);
        float e = std::nearbyint((Get(hi, i) - Get(lo, i)) * 0.5f + 0.5f);
        // Rounding the centre can shift the box off one side. For 0.5 to 2.3 the centre 1.4
        // becomes 1 and the extent 1.4 becomes 1, so the box would end at 2 and miss 2.3; this
        // step raises the extent to 2 and the box to -1 to 3.
        e = std::max(e, std::ceil(std::max(c - Get(lo, i), Get(hi, i) - c)));
        (i == 0 ? bmin.x : i == 1 ? bmin.y : bmin.z) = c - e;
        (i == 0 ? bmax.x : i == 1 ? bmax.y : bmax.z) = c + e;
    }
    o.V3(bmin);
    o.V3(bmax);
}

void Surface(Out& o, const std::vector<Vec3>& left, const std::vector<Vec3>& right)
{
    // Two triangles a step, facing up, one face id a quad.
    std::vector<Vec3> all;
    // The corner order decides which way the normals point: left, next left, right gives +y on a
    // track along +z, and the second triangle matches it. Writing the test as i + 1 < size also
    // covers an empty list without wrapping below zero.
    for (size_t i = 0; i + 1 < left.size(); ++i)
        for (Vec3 p : {left[i], left[i + 1], right[i], right[i], left[i + 1], right[i + 1]})
            all.push_back(p);
    const size_t triangles = all.size() / 3;
    // Rounds up: 300 triangles make (300 + 255) / 256 = 2 parts, of 256 and 44. The limit has to
    // stay even, or a quad's two triangles would land in different parts and the ids would no
    // longer pair up.
    const size_t parts = (triangles + kMaxPartTriangles - 1) / kMaxPartTriangles;
    o.I32(kSurfaceMagic);
    o.I32(static_cast<int32_t>(parts));
    for (size_t p = 0; p < parts; ++p)
    {
        const size_t first = p * kMaxPartTriangles, count = std::min<size_t>(kMaxPartTriangles, triangles - first);
        std::vector<Vec3> v(all.begin() + long(3 * first), all.begin() + long(3 * (first + count)));
        std::vector<uint16_t> ids;
        // Ids number the quads along the whole track and do not restart with a part; the second
        // part begins at 256 / 2 = 128.
        for (size_t t = first; t < first + count; t += 2)
            ids.push_back(static_cast<uint16_t>(t / 2));
        Part(o, v, ids);
    }
}
}  // namespace

std::vector<uint8_t> WriteTrack(const TrackDescription& d)
{
    Out o;
    o.I32(kMagic);
    o.I32(kVersion);
    o.I32(static_cast<int32_t>(d.groundName.size()));
    for (char c : d.groundName)
        o.U8(static_cast<uint8_t>(c));
    const size_t n = d.centre.size();
    // Measured in steps between points, not in world distance: five points give length 4 however
    // far apart they lie.
    const float length = n > 1 ? float(n - 1) : 0.0f;
    o.F32(length);

    // A track with two or more points gets at least one entry, so the divisions below never see 0.
    const int32_t entries = n > 1 ? std::max(d.entryCount, 1) : 0;
    o.I32(entries);
    for (int32_t e = 0; e < entries; ++e)
    {
        // With five points and two entries, length is 4 and each span is 2: the first entry runs
        // from point 0 to point 2, the second from 2 to 4. Both indices are clamped to the last
        // point, and the direction is the chord between them.
        const float start = length * float(e) / float(entries), span = length / float(entries);
        const size_t at = std::min(static_cast<size_t>(start), n - 1), to = std::min(static_cast<size_t>(start + span), n - 1);
        o.U8(0);
        o.V3(d.centre[at]);
        o.F32(span);
        o.F32(start);
        o.V3(Normalized(d.centre[to] - d.centre[at]));
    }

    const std::vector<Frame> frames = Frames(d.centre);
    std::vector<float> widths;
    std::vector<Vec3> forward, right, up, leftUp, rightUp, leftWall, rightWall, walls, left, rightEdge;
    std::vector<float> colour[4];
    for (size_t i = 0; i < n; ++i)
    {
        const Frame& f = frames[i];
        const float w = At(d.widths, i, 1, 0, 6.0f);
        widths.push_back(w);
        forward.push_back(f.forward);
        right.push_back(f.right);
        up.push_back(f.up);
        leftUp.push_back(f.up);
        rightUp.push_back(f.up);
        // Wall planes facing the centre line: n . p + d = 0 at the wall.
        leftWall.push_back(f.right);
        rightWall.push_back(f.right * -1.0f);
        // With the centre at x = 2, right = +x and a distance of 4, the left wall has d = 4 - 2 =
        // 2 and is zero at x = -2; the right wall has normal -x and d = 4 + 2 = 6, zero at x = 6.
        // The third channel is filler, as a bundle has three.
        walls.push_back({d.wallDistance - Dot(f.right, d.centre[i]), d.wallDistance + Dot(f.right, d.centre[i]), 0});
        left.push_back(d.centre[i] - f.right * (w * 0.5f));
        rightEdge.push_back(d.centre[i] + f.right * (w * 0.5f));
        for (size_t k = 0; k < 4; ++k)
            colour[k].push_back(At(d.colours, i, 4, k, 1.0f));
    }
    o.Curve(widths);
    for (const std::vector<Vec3>* c : std::initializer_list<const std::vector<Vec3>*>{&d.centre, &forward, &right, &up, &leftUp, &rightUp, &leftWall, &rightWall, &walls})
        o.Bundle(*c);
    o.I32(-1);
    for (const std::vector<float>& c : colour)
        o.Curve(c);

    // Takes the nearest point instead of interpolating: at length 4, u = 0.3 gives 1.2 + 0.5, cut
    // to point 1. The empty test must come first because n - 1 wraps when n is 0. u must not be
    // negative, which ApplyTrackLine sees to.
    auto pointAt = [&](float u) { return d.centre.empty() ? Vec3{} : d.centre[std::min(size_t(u * length + 0.5f), n - 1)]; };
    auto frameAt = [&](float u) { return frames.empty() ? Frame{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}} : frames[std::min(size_t(u * length + 0.5f), n - 1)]; };
    o.I32(static_cast<int32_t>(d.platforms.size()));
    for (const Platform& p : d.platforms)
    {
        for (float f : {p.width, p.centre, p.restriction, 0.0f, 0.0f, 0.0f, p.start})
            o.F32(f);
        o.V3(pointAt(p.start));
        o.V3(frameAt(p.start).up);
        o.V3(frameAt(p.start).forward);
        o.F32(p.end);
        o.V3(pointAt(p.end));
        o.I32(p.tag);
    }

    o.I32(static_cast<int32_t>(d.detourGroups.size()));
    for (const std::vector<Detour>& group : d.detourGroups)
    {
        o.I32(static_cast<int32_t>(group.size()));
        for (const Detour& t : group)
        {
            // The frames at the start, the middle and the end. Only the start and end frames shift
            // the path sideways, so the path is a straight line between two offset points.
            const Frame a = frameAt(t.start), m = frameAt((t.start + t.end) * 0.5f), b = frameAt(t.end);
            for (float f : {t.duration, t.value, t.start})
                o.F32(f);
            o.V3(a.up);
            o.V3(a.forward);
            o.F32(t.blendIn);
            o.V3(m.up);
            o.V3(m.forward);
            o.F32(t.end);
            o.F32(t.blendOutStart);
            o.V3(b.up);
            o.V3(b.forward);
            o.I32(t.platformIndex);
            // Position and progress over the detour's own time, 0 to duration.
            o.Bundle({pointAt(t.start) + a.right * t.lateral, pointAt(t.end) + b.right * t.lateral}, t.duration);
            // Two keys, at times 0 and duration. Going from 0.2 to 0.6 over a duration of 2 gives
            // a slope of 0.2; the duration is the divisor here, which is why the parser insists on
            // a positive one.
            o.Curve({t.start, t.end}, t.duration);
        }
    }
    if (n > 1)
        Surface(o, left, rightEdge);
    else
    {
        o.I32(kSurfaceMagic);
        o.I32(0);
    }
    return o.bytes;
}

TrackDescription StraightTrack(float length)
{
    TrackDescription d;
    d.groundName = "Ground";
    // One point a unit, with any fraction dropped: 10.5 gives points 0 to 10. A length of 0 leaves
    // a single point, for which WriteTrack writes no entries and no surface parts.
    for (int32_t i = 0; float(i) <= length; ++i)
        d.centre.push_back({0, 0, float(i)});
    d.widths = {6};
    d.colours = {1, 0.5f, 0.25f, 1};
    return d;
}

namespace
{
// Every word from index from on must be a finite number to its last character, so "1.5x", "inf"
// and an empty word all fail. No words at all succeeds with out empty, which "detours" relies on.
// After a failure out may hold the numbers read so far.
bool Numbers(const std::vector<std::string>& words, size_t from, std::vector<float>& out)
{
    out.clear();
    for (size_t i = from; i < words.size(); ++i)
    {
        char* end = nullptr;
        const float f = std::strtof(words[i].c_str(), &end);
        if (end == words[i].c_str() || *end != '\0' || !std::isfinite(f))
            return false;
        out.push_back(f);
    }
    return true;
}

// The limits used with this stay within 1e6, where a float holds whole numbers exactly, so the
// casts to int32_t lose nothing.
bool WholeNumber(float f, float lo, float hi) { return f == std::floor(f) && f >= lo && f <= hi; }
}  // namespace

bool ApplyTrackLine(TrackDescription& d, const std::vector<std::string>& words, std::string& error)
{
    const std::string what = words.empty() ? std::string() : words[0];
    std::vector<float> v;
    // Sets error and yields false in one expression. Every check comes before the first change to
    // d, so a refused line leaves d as it was.
    auto fail = [&](const std::string& reason) { return error = "track " + what + ": " + reason, false; };
    if (what == "ground")
    {
        // The object's name, spaces and all.
        if (words.size() < 2)
            return fail("takes an object name");
        d.groundName = words[1];
        for (size_t i = 2; i < words.size(); ++i)
            d.groundName += " " + words[i];
        return true;
    }
    if (what == "straight")
    {
        // LENGTH [GROUND]: a fresh straight run replaces what came before.
        if ((words.size() != 2 && words.size() != 3) || !Numbers({words[0], words[1]}, 1, v) || v[0] < 0.0f || v[0] > 100000.0f)
            return fail("takes LENGTH [GROUND], a length from 0 to 100000");
        // Assigns the whole description, so points, platforms, detours, walls and entries set by
        // earlier lines are gone.
        d = StraightTrack(v[0]);
        d.groundName = words.size() == 3 ? words[2] : "";
        return true;
    }
    if (what.empty())
        return fail("a track line names what it sets");
    // The keys handled above carry names; from here on every word after the key has to be a
    // number.
    if (!Numbers(words, 1, v))
        return fail("malformed number");
    if (what == "point")
    {
        // Points are appended, so several lines build up one centre line, and six numbers on a
        // line add two points.
        if (v.empty() || v.size() % 3 != 0)
            return fail("takes X Y Z triples");
        for (size_t i = 0; i < v.size(); i += 3)
            d.centre.push_back({v[i], v[i + 1], v[i + 2]});
        return true;
    }
    if (what == "width" || what == "colour")
    {
        // A new list replaces the old one. Only whole groups are asked for here, not a match with
        // the number of points, since those may still be coming; At settles that when writing.
        const size_t stride = what == "width" ? 1 : 4;
        if (v.empty() || v.size() % stride != 0)
            return fail(stride == 1 ? "takes one width or one a point" : "takes R G B A, once or once a point");
        (stride == 1 ? d.widths : d.colours) = v;
        return true;
    }
    if (what == "walls")
    {
        if (v.size() != 1 || v[0] < 0.0f)
            return fail("takes one distance, not negative");
        d.wallDistance = v[0];
        return true;
    }
    if (what == "entries")
    {
        if (v.size() != 1 || !WholeNumber(v[0], 1.0f, 4096.0f))
            return fail("takes a count from 1 to 4096");
        d.entryCount = static_cast<int32_t>(v[0]);
        return true;
    }
    if (what == "platform")
    {
        if (v.size() != 6 || !WholeNumber(v[5], -1e6f, 1e6f))
            return fail("takes WIDTH CENTRE RESTRICTION START END TAG");
        if (!(v[3] >= 0.0f && v[3] <= v[4] && v[4] <= 1.0f))
            return fail("START and END are track parameters, 0 <= START <= END <= 1");
        Platform p;
        p.width = v[0], p.centre = v[1], p.restriction = v[2], p.start = v[3], p.end = v[4], p.tag = static_cast<int32_t>(v[5]);
        d.platforms.push_back(p);
        return true;
    }
    if (what == "detours")
    {
        if (!v.empty())
            return fail("takes nothing");
        d.detourGroups.emplace_back();
        return true;
    }
    if (what == "detour")
    {
        if (v.size() != 8 || !WholeNumber(v[7], -1.0f, 1e6f))
            return fail("takes START END DURATION VALUE BLENDIN BLENDOUTSTART LATERAL PLATFORM");
        if (!(v[0] >= 0.0f && v[0] <= v[1] && v[1] <= 1.0f) || !(v[2] > 0.0f))
            return fail("START and END are track parameters, 0 <= START <= END <= 1, and the duration is positive");
        // A detour with no "detours" line before it opens the first group by itself.
        if (d.detourGroups.empty())
            d.detourGroups.emplace_back();
        Detour t;
        t.start = v[0], t.end = v[1], t.duration = v[2], t.value = v[3], t.blendIn = v[4], t.blendOutStart = v[5], t.lateral = v[6];
        t.platformIndex = static_cast<int32_t>(v[7]);
        d.detourGroups.back().push_back(t);
        return true;
    }
    return fail("unknown: a track line is straight, ground, point, width, colour, walls, entries, platform, detours or detour");
}
}  // namespace trackwriter
