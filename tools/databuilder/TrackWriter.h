// Track motion files from a track description: the centre line and the
// per-point widths and colours are sampled into curves keyed at whole curve
// times, the frames follow the centre line with the world's up, and the
// ground between the edges becomes a collision surface in parts of at most
// 256 triangles.  The bytes go into a text asset as they are.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace trackwriter
{
struct Vec3
{
    float x = 0, y = 0, z = 0;
};

struct Platform
{
    float width = 2, centre = 0, restriction = 0;
    float start = 0, end = 1;  // track parameter
    int32_t tag = 0;
};

struct Detour
{
    float start = 0, end = 1;  // track parameter
    float duration = 1, value = 0, blendIn = 0.1f, blendOutStart = 0.9f;
    float lateral = 2;  // the detour runs this far to the right of the centre line
    int32_t platformIndex = -1;
};

struct TrackDescription
{
    std::string groundName;
    // Centre-line points at curve times 0, 1, 2, ...; the length is the
    // last point's time.
    std::vector<Vec3> centre;
    // One width and colour (r, g, b, a) a point, or one for the whole track.
    std::vector<float> widths;
    std::vector<float> colours;
    // Distance of the wall planes from the centre line, each side.
    float wallDistance = 4;
    // Straight entries: the track is cut into this many, end to end.
    int32_t entryCount = 2;
    std::vector<Platform> platforms;
    std::vector<std::vector<Detour>> detourGroups;
};

constexpr int32_t kMagic = 16081976;
constexpr int32_t kVersion = 26;
constexpr int32_t kSurfaceMagic = 354423047;
constexpr int32_t kMaxPartTriangles = 256;

std::vector<uint8_t> WriteTrack(const TrackDescription& d);
// A straight track along +z of the given length, width 6, one colour.
TrackDescription StraightTrack(float length);
// One "track" line of a description, its words after the key: "straight
// LENGTH [GROUND]" starts over with a straight run; "ground NAME", "point X
// Y Z ...", "width W ...", "colour R G B A ...", "walls D", "entries N",
// "platform WIDTH CENTRE RESTRICTION START END TAG", "detours" (a new
// group) and "detour START END DURATION VALUE BLENDIN BLENDOUTSTART
// LATERAL PLATFORM" (into the last group) add to d.  False with a reason in
// error for a line that does not read.
bool ApplyTrackLine(TrackDescription& d, const std::vector<std::string>& words, std::string& error);
}  // namespace trackwriter
