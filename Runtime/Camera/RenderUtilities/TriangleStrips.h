// Triangle strips as triangle lists: degenerate positions (two equal
// indices) are skipped, odd positions swap their first two indices so every
// triangle keeps the strip's winding.
#pragma once
#include <cstdint>
#include <vector>

int CountStripTriangles(const uint16_t* indices, int count);
int CountStripTriangles(const uint32_t* indices, int count);
// Writes 3 x CountStripTriangles indices; answers how many were written.
int StripToTriangles(const uint16_t* indices, int count, uint32_t* output);
int StripToTriangles(const uint32_t* indices, int count, uint32_t* output);
void AppendStripAsTriangles(const uint16_t* indices, int count, std::vector<uint32_t>& triangles);
void AppendStripAsTriangles(const uint32_t* indices, int count, std::vector<uint32_t>& triangles);
