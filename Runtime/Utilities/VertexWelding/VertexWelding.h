// Vertex welding: vertices at exactly the same position (and, when extra
// attributes are given, with nearly the same attributes) become one; the
// arrays are compacted in place and the index list rewritten to the kept
// vertices.
#pragma once
#include <cstdint>

#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

// The 32 bytes of extra data per vertex that take part in the comparison:
// four floats compared with a tolerance, four words compared bit for bit.
struct WeldAttributes
{
    float values[4];
    uint32_t words[4];
};
static_assert(sizeof(WeldAttributes) == 32, "32 bytes per vertex");

// Largest difference at which two attribute floats still count as equal.
inline constexpr float kWeldAttributeTolerance = 1e-6f;

// Answers true when at least one vertex was merged; remap then holds, for
// each input vertex, the index of the vertex that replaces it.  With nothing
// merged the arrays keep their size and remap is the identity.
// attributes may be empty; otherwise it holds one entry per position.
// Inputs that do not fit together (an index naming no vertex, an attribute
// count other than the vertex count) are refused with a log line and leave
// every array as it was.
bool WeldVertices(dynamic_array<Vector3f>& positions, dynamic_array<WeldAttributes>& attributes,
                  dynamic_array<uint32_t>& indices, dynamic_array<int32_t>& remap);
bool WeldVertices(dynamic_array<Vector3f>& positions, dynamic_array<uint32_t>& indices, dynamic_array<int32_t>& remap);
