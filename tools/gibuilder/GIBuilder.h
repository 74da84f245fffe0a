// Writes a scene's GI folder (all eight kinds, hash-named) from a
// description of quads and probes, with the GI kit's payload layout: sample
// points at the centres of a quad's cells, point-to-point form factors
// cos_i cos_j A_j / (pi r^2) between quads, one texel weighing its nearest
// point, and probe weights that project each point's solid angle onto the
// nine SH basis functions.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Serialize/SerializedTypes.h"
#include "platform/gikit/GIKit.h"

namespace gibuilder
{
struct Quad
{
    float origin[3] = {};
    float edgeU[3] = { 1, 0, 0 };
    float edgeV[3] = { 0, 1, 0 };
    int pointsPerSide = 1;
    int texelsPerSide = 4;
    int chartX = 0;  // top-left texel in the system's output
    int chartY = 0;
    float albedo[3] = {};
    float emission[3] = {};
};

struct System
{
    Hash128 radiosityHash;
    Geo::GeoGuid guid;  // the input system hash
    int outputWidth = 0;
    int outputHeight = 0;
    std::vector<Quad> quads;
};

struct ProbeSet
{
    Hash128 hash;
    Geo::GeoGuid guid;
    std::vector<std::array<float, 3>> probes;
};

struct BuiltSystem
{
    std::vector<Enlighten::InputPoint> points;
    std::vector<float> albedo;    // rgb per point
    std::vector<float> emission;  // rgb per point
    std::vector<float> areas;     // per point
    std::vector<std::vector<Enlighten::WeightEntry>> texelWeights;  // per texel
    std::vector<std::vector<Enlighten::WeightEntry>> formFactors;   // per point
    std::vector<uint32_t> colour;      // RGBX per texel
    std::vector<uint32_t> chartIndex;  // per texel, quad index + 1 (0 none)
};

BuiltSystem BuildSystem(const System& system);
std::vector<std::vector<Enlighten::ProbeWeightEntry>> BuildProbeWeights(const ProbeSet& probeSet, const BuiltSystem& system);

// The bytes of each kind.
std::vector<uint8_t> InputWorkspaceBytes(const System& system, const BuiltSystem& built);
std::vector<uint8_t> VisibilityBytes();
std::vector<uint8_t> SystemCoreBytes(const System& system, const BuiltSystem& built);
std::vector<uint8_t> RGBXTextureBytes(const System& system, const BuiltSystem& built);
std::vector<uint8_t> ChartIndexMapBytes(const System& system, const BuiltSystem& built);
std::vector<uint8_t> MaterialDataBytes(const System& system, const BuiltSystem& built);
std::vector<uint8_t> ProbeSetCoreBytes(const ProbeSet& probeSet, const System& source, const BuiltSystem& built);
std::vector<uint8_t> ProbePositionsBytes(const ProbeSet& probeSet);

// The file of a kind below the folder ("iws.neo", "vis", ...).
std::string FilePath(const std::string& folder, const Hash128& hash, const char* extension);
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
bool WriteSystemFiles(const std::string& folder, const System& system);
bool WriteProbeSetFiles(const std::string& folder, const ProbeSet& probeSet, const System& source);

// Two facing unit quads a distance apart, one point each: the first emits,
// both reflect.  One system of output 8 x 4 texels (the quads side by side).
System TwoFacingQuads(float distance, const float emission[3], const float albedo1[3], const float albedo2[3]);
// A 2 x 1 floor (y = 0, facing +y, x from 0 to 2, z from -0.5 to 0.5; 4 x 4
// points, its U edge along z and its V edge along x) beside a 1 x 1 wall
// (x = 0, facing +x, one point, U along y and V along z).  Output 16 x 8:
// the floor's 8 x 8-texel chart first, the wall's beside it.
System FloorBesideWall(const float floorAlbedo[3], const float wallAlbedo[3], const float wallEmission[3]);
}  // namespace gibuilder
