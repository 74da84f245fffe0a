/*
 * Counts, converts and appends strip triangles through templates shared by the 16-bit and 32-bit
 * index overloads. Appending counts first, grows the vector by exactly that much and then converts
 * into the new tail, so counting and conversion must skip the same degenerate triangles.
 */
#include "Runtime/Camera/RenderUtilities/TriangleStrips.h"

#include <cstddef>

namespace
{
template<class T>
int CountStripTrianglesOf(const T* indices, int count)
{
    int n = 0;
    // Fewer than three indices give no triangles.
    for (int j = 0; j + 2 < count; ++j)
    {
        const T a = indices[j], b = indices[j + 1], c = indices[j + 2];
        n += (a != b && a != c && b != c) ? 1 : 0;
    }
    return n;
}

template<class T>
int StripToTrianglesOf(const T* indices, int count, uint32_t* output)
{
    int written = 0;
    for (int j = 0; j + 2 < count; ++j)
    {
        const T a = indices[j], b = indices[j + 1], c = indices[j + 2];
        if (a == b || a == c || b == c)
            continue;
        // The strip 0 1 2 3 becomes 0 1 2 and 2 1 3. Parity follows the strip position j, not the
        // number of triangles written, so skipped degenerates still count towards the winding.
        output[written++] = (j & 1) == 0 ? a : b;
        output[written++] = (j & 1) == 0 ? b : a;
        output[written++] = c;
    }
    return written;
}

template<class T>
void AppendStripAsTrianglesOf(const T* indices, int count, std::vector<uint32_t>& triangles)
{
    // The old size is kept as an offset because the resize can move the storage; the write pointer
    // is taken only afterwards.
    const size_t start = triangles.size();
    triangles.resize(start + 3 * size_t(CountStripTrianglesOf(indices, count)));
    StripToTrianglesOf(indices, count, triangles.data() + start);
}
}  // namespace

int CountStripTriangles(const uint16_t* indices, int count) { return CountStripTrianglesOf(indices, count); }
int CountStripTriangles(const uint32_t* indices, int count) { return CountStripTrianglesOf(indices, count); }
int StripToTriangles(const uint16_t* indices, int count, uint32_t* output) { return StripToTrianglesOf(indices, count, output); }
int StripToTriangles(const uint32_t* indices, int count, uint32_t* output) { return StripToTrianglesOf(indices, count, output); }
void AppendStripAsTriangles(const uint16_t* indices, int count, std::vector<uint32_t>& triangles)
{
    AppendStripAsTrianglesOf(indices, count, triangles);
}
void AppendStripAsTriangles(const uint32_t* indices, int count, std::vector<uint32_t>& triangles)
{
    AppendStripAsTrianglesOf(indices, count, triangles);
}
