// The wave actor's height for the water shader's pixel test, kept apart
// from the engine's headers the test draws with.
#pragma once
#include <cstdint>
#include <vector>

namespace watergles
{
struct WaterValues
{
    float phase = 0.6f, ampA = 2.0f, ampB = 3.0f, radius = 14.0f;
    float fax = 0.35f, faz = 0.1f, fbx = 0.2f, fbz = 0.27f;
    float centre[3] = {3.0f, 0.0f, -2.0f};
    // A relief rectangle turned 30 degrees, 18 by 14, 1.5 high.
    float zoneCentre[3] = {1.0f, 0.0f, 2.0f};
    float zoneForward[3] = {0.5f, 0.0f, 0.8660254f};
    float zoneRight[3] = {0.8660254f, 0.0f, -0.5f};
    float halfSize[3] = {9.0f, 1.5f, 7.0f};
};

// The name behind an entry of the game's shader property table.
const char* WaterPropertyName(int32_t entry);

// A wave actor holding the values and the relief bytes (width by height,
// row by row), asked for its surface height at world (x, y, z).
class WaterSurfaceProbe
{
public:
    WaterSurfaceProbe(const WaterValues& values, int32_t width, int32_t height, const std::vector<uint8_t>& relief);
    ~WaterSurfaceProbe();
    WaterSurfaceProbe(const WaterSurfaceProbe&) = delete;
    WaterSurfaceProbe& operator=(const WaterSurfaceProbe&) = delete;
    float Height(float x, float y, float z) const;

private:
    void* m_Actor;
    uint32_t m_Handle;
    WaterValues m_Values;
};
}  // namespace watergles
