/*
 * Turns a polyline into the data a ribbon needs and packs ribbon vertices into a byte stream.
 * Preparation runs in dependent passes over the same arrays: points are transformed, segments
 * measured and given a sideways direction, the directions around short segments smoothed, and the
 * resulting directions intersected into join offsets. The vertex writers share no state with it;
 * they transform one point and move the caller's write pointer past the bytes stored.
 */
#include "Runtime/Graphics/TrailStrip.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// The matrix is read column by column with the translation in elements 12 to 14, and p counts as
// having w 1. Nothing here divides by the resulting w.
TrailFloat4 Transform(const Matrix4x4f& m, const Vector3f& p)
{
    TrailFloat4 r;
    r.x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
    r.y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
    r.z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
    r.w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    return r;
}

Vector3f Difference(const TrailFloat4& a, const TrailFloat4& b) { return Vector3f(a.x - b.x, a.y - b.y, a.z - b.z); }
float SquaredLength(const Vector3f& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }

// A zero vector stays zero.
TrailFloat2 Normalize(float x, float y)
{
    const float length = std::sqrt(x * x + y * y);
    if (length == 0.0f)
        return TrailFloat2{0.0f, 0.0f};
    return TrailFloat2{x / length, y / length};
}

// Keeps v when it is too short to have a direction.
void NormalizeInto(TrailFloat2& out, float x, float y)
{
    if (x * x + y * y <= 1e-30f)
        return;
    out = Normalize(x, y);
}

// Keeps the sign, so -0.002 becomes -0.01.
float AwayFromZero(float v)
{
    return std::fabs(v) >= 0.01f ? v : std::copysign(0.01f, v);
}

// Slope of the line perpendicular to d: (0.6, 0.8) gives -0.75. A vertical line gets a steep
// finite slope instead of a division by zero.
float EdgeSlope(const TrailFloat2& d)
{
    if (d.y == 0.0f)
        return d.x > 0.0f ? -1e5f : 1e5f;
    return std::clamp(-d.x / d.y, -1e5f, 1e5f);
}

// The byte copy needs no alignment of write and leaves no padding between values; the caller must
// provide the room.
template<class T>
void Put(uint8_t*& write, const T& value)
{
    std::memcpy(write, &value, sizeof(value));
    write += sizeof(value);
}
}

void PrepareTrailStrip(TrailStrip& strip, float& totalLength, const Matrix4x4f& matrix, const Vector3f* points, float width)
{
    totalLength = 0.0f;
    // The count is unsigned, so the check below must come before any count - 3, which would wrap
    // round for smaller values.
    const uint64_t count = strip.count;
    // A loop needs one point of its own besides the three copies.
    if (count == 0 || (strip.closed && count < 4))
    {
        totalLength = 1e-6f;
        return;
    }

    if (strip.closed)
    {
        for (uint64_t i = 1; i <= count - 3; ++i)
            strip.positions[i] = Transform(matrix, points[i - 1]);
        // With count 6, the three points sit in 1 to 3, and entries 0, 4 and 5 repeat 3, 1 and 2.
        // With count 4, entry 3 reads entry 2, so that one has to be written first.
        strip.positions[0] = strip.positions[count - 3];
        strip.positions[count - 2] = strip.positions[1];
        strip.positions[count - 1] = strip.positions[2];
    }
    else
    {
        for (uint64_t i = 0; i < count; ++i)
            strip.positions[i] = Transform(matrix, points[i]);
    }

    Vector3f lastGood(1.0f, 0.0f, 0.0f);
    for (uint64_t i = 0; i < count; ++i)
    {
        // Point 0 has no segment before it and borrows the one to point 1. Segments run backwards,
        // from the current point to the previous one.
        const uint64_t j = std::max<uint64_t>(i, 1);
        Vector3f segment = count > 1 ? Difference(strip.positions[j - 1], strip.positions[j]) : Vector3f(0.0f, 0.0f, 0.0f);
        const float length = std::sqrt(SquaredLength(segment));
        // For a loop of count 6 this takes segments 2, 3 and 4, each edge of the triangle once.
        const bool counted = strip.closed ? (i > 1 && i < count - 1) : i > 0;
        strip.segmentLengths[i] = counted ? length : 0.0f;
        if (counted)
            totalLength += length;
        const float flatLength = std::sqrt(segment.x * segment.x + segment.y * segment.y);
        // A ribbon without width has no ratio to speak of.
        strip.widthRatios[i] = width > 0.0f ? flatLength / (2.0f * width) : 0.0f;

        // Below a length of 0.001 the segment gives no usable direction, so the following one
        // stands in, or failing that the last one used, which starts as the x axis.
        if (SquaredLength(segment) < 1e-6f)
        {
            Vector3f next = i + 1 < count ? Difference(strip.positions[i], strip.positions[i + 1]) : Vector3f(0.0f, 0.0f, 0.0f);
            segment = SquaredLength(next) < 1e-6f ? lastGood : next;
        }
        lastGood = segment;

        if (strip.viewAligned != 0)
        {
            strip.directions[i] = Normalize(segment.y, -segment.x);
        }
        else
        {
            const TrailFloat4& p = strip.positions[i];
            // These are the x and y of the cross product of position and segment. Keeping the
            // components off zero stops a point at the origin from giving a zero product.
            const float px = AwayFromZero(p.x), py = AwayFromZero(p.y), pz = AwayFromZero(p.z);
            strip.directions[i] = Normalize(py * segment.z - pz * segment.y, pz * segment.x - px * segment.z);
        }
    }

    // Short segments against the width: the two directions are pulled
    // towards their mean, the more the shorter the segment.
    for (uint64_t i = 1; i < count; ++i)
    {
        if (!(strip.segmentLengths[i] < 2.0f * width) || (strip.closed && i >= count - 2))
            continue;
        const TrailFloat2 a = strip.directions[i - 1];
        const TrailFloat2 b = strip.directions[i];
        const TrailFloat2 mid{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
        // A ratio of 0.5 or less gives 0 and both directions become the mean; 0.75 gives 0.5,
        // halfway. Results are written in place, so the next step starts from the direction
        // adjusted here.
        const float k = 2.0f * std::max(strip.widthRatios[i] - 0.5f, 0.0f);
        NormalizeInto(strip.directions[i - 1], mid.x + (a.x - mid.x) * k, mid.y + (a.y - mid.y) * k);
        NormalizeInto(strip.directions[i], mid.x + (b.x - mid.x) * k, mid.y + (b.y - mid.y) * k);
    }

    if (count > 2)
    {
        // The last two entries of joinOffsets are not written.
        for (uint64_t i = 0; i + 2 < count; ++i)
        {
            const TrailFloat2 s = strip.directions[i + 1];
            const TrailFloat2 t = strip.directions[i + 2];
            TrailFloat2 offset{-s.x, -s.y};
            const float ms = EdgeSlope(s);
            const float mt = EdgeSlope(t);
            if (std::fabs(ms - mt) >= 1e-5f)
            {
                // The ribbon's edges through -s and -t (perpendicular to each
                // direction) meet here.
                const float x = (mt * t.x - t.y - ms * s.x + s.y) / (ms - mt);
                const float y = -s.y + ms * (x + s.x);
                // Nearly parallel neighbours keep the plain offset, clearly
                // bent ones take the whole intersection.
                const float dx = s.x - t.x, dy = s.y - t.y;
                // Reaches 1 once the squared difference is 0.02, roughly an 8 degree bend.
                const float blend = std::clamp(50.0f * (dx * dx + dy * dy), 0.0f, 1.0f);
                offset.x += (x - offset.x) * blend;
                offset.y += (y - offset.y) * blend;
            }
            // Caps the spike at sharp bends. Directions (0, 1) and (1, 0) meet near (-1, -1),
            // length 1.41: a ratio of 1 allows 3 and keeps it, a ratio of 0.2 shortens it to 1.
            const float limit = std::max(1.0f, 3.0f * std::clamp(strip.widthRatios[i], 0.0f, 1.0f));
            const float length = std::sqrt(offset.x * offset.x + offset.y * offset.y);
            if (length > limit)
            {
                offset.x *= limit / length;
                offset.y *= limit / length;
            }
            strip.joinOffsets[i] = offset;
        }
    }
    totalLength = std::max(totalLength, 1e-6f);
}

void WriteTrailVertex(uint8_t*& write, const Matrix4x4f& matrix, const Vector3f& point, ColorRGBA32 colour, float u, float v)
{
    const TrailFloat4 p = Transform(matrix, point);
    Put(write, p.x);
    Put(write, p.y);
    Put(write, p.z);
    Put(write, colour);
    Put(write, u);
    Put(write, v);
}

void WriteTrailVertexWithTangent(uint8_t*& write, const Matrix4x4f& matrix, const Vector3f& point, ColorRGBA32 colour, float u,
                                 TrailFloat2 direction, float v)
{
    const TrailFloat4 p = Transform(matrix, point);
    Put(write, p.x);
    Put(write, p.y);
    Put(write, p.z);
    Put(write, matrix[8]);
    Put(write, matrix[9]);
    Put(write, matrix[10]);
    // The tangent is the direction turned a quarter, along the ribbon: with an identity matrix,
    // (0, 1) gives (1, 0, 0). It is not normalised, so a scaling matrix changes its length.
    for (int row = 0; row < 3; ++row)
        Put(write, matrix[row] * direction.y - matrix[4 + row] * direction.x);
    Put(write, 1.0f);
    Put(write, colour);
    Put(write, u);
    Put(write, v);
}
