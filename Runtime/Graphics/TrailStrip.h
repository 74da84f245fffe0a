// Preparation of a trail polyline for ribbon vertices, and the two vertex
// writers.  Pure functions over the caller's arrays.
#pragma once
#include <cstdint>

#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

struct TrailFloat2
{
    float x, y;
};

struct TrailFloat4
{
    float x, y, z, w;
};

// The caller's working record; every array holds count entries.
struct TrailStrip
{
    TrailFloat4* positions;
    float* segmentLengths;  // the segment ending at each point
    float* widthRatios;     // the segment's x-y length over twice the width
    TrailFloat2* directions;  // unit sideways direction per point
    TrailFloat2* joinOffsets;  // entry i belongs to inner point i + 1
    uint64_t count;
    int32_t viewAligned;  // 0: camera-facing from each point's position
    bool closed;          // a loop: count - 3 input points and three wrap-around copies
};

// Transforms the points, measures the segments into totalLength (at least
// 1e-6), and computes the sideways directions and the join offsets.  With
// closed set, count - 3 points are read and land in positions 1 .. count - 3;
// positions 0, count - 2 and count - 1 repeat count - 3, 1 and 2, and the
// segments they add are not counted in the total.
void PrepareTrailStrip(TrailStrip& strip, float& totalLength, const Matrix4x4f& matrix, const Vector3f* points, float width);

// 24 bytes: position (the point through the matrix), colour, u, v.
void WriteTrailVertex(uint8_t*& write, const Matrix4x4f& matrix, const Vector3f& point, ColorRGBA32 colour, float u, float v);
// 52 bytes: position, normal (the matrix's third column), tangent (column 0
// times direction.y minus column 1 times direction.x, w 1), colour, u, v.
void WriteTrailVertexWithTangent(uint8_t*& write, const Matrix4x4f& matrix, const Vector3f& point, ColorRGBA32 colour, float u,
                                 TrailFloat2 direction, float v);
