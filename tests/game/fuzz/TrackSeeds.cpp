// Writes the seed inputs of the track fuzz target with the data builder's
// track writer: a straight track of length 10, a curved one with a platform
// and two detour groups, an empty one, and truncated and hostile copies.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "tests/support/fuzz/SeedFolder.h"
#include "tools/databuilder/TrackWriter.h"

namespace
{
using namespace trackwriter;

std::string Bytes(const std::vector<uint8_t>& v) { return std::string(reinterpret_cast<const char*>(v.data()), v.size()); }

TrackDescription CurvedWithPaths()
{
    TrackDescription d;
    for (int i = 0; i <= 20; ++i)
        d.centre.push_back({8.0f * std::sin(0.1f * float(i)), 0.0f, 8.0f * float(i)});
    for (int i = 0; i <= 20; ++i)
        d.widths.push_back(6.0f + 0.1f * float(i));
    d.colours = {0.2f, 0.4f, 0.8f, 1.0f};
    d.entryCount = 4;
    d.platforms.push_back({});
    d.platforms[0].start = 0.25f;
    d.platforms[0].end = 0.5f;
    d.platforms[0].restriction = 1.0f;
    d.detourGroups.resize(2);
    d.detourGroups[0].push_back({});
    d.detourGroups[1].push_back({});
    d.detourGroups[1][0].platformIndex = 0;
    d.detourGroups[1].push_back({});
    return d;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    fuzzseeds::SeedFolder seeds(argv[1]);
    const std::string straight = Bytes(WriteTrack(StraightTrack(10.0f)));
    const std::string curved = Bytes(WriteTrack(CurvedWithPaths()));
    seeds.Add(straight);
    seeds.Add(curved);
    seeds.Add(Bytes(WriteTrack(TrackDescription{})));
    // Cut short inside the header, the entries, the curves and the surface.
    for (size_t cut : {size_t(6), size_t(30), straight.size() / 2, straight.size() - 3})
        seeds.Add(straight.substr(0, cut));
    // Hostile counts: the entry count (after magic, version, a name of six
    // and the length) huge and negative, and more detour groups than a
    // track has.
    const size_t entryCount = 4 * 3 + 6 + 4;
    for (int32_t v : {0x7fffffff, -1, 0x01000000})
    {
        std::string s = straight;
        std::memcpy(&s[entryCount], &v, 4);
        seeds.Add(s);
    }
    TrackDescription many = StraightTrack(3.0f);
    many.detourGroups.resize(20);
    seeds.Add(Bytes(WriteTrack(many)));
    return seeds.Ok() ? 0 : 1;
}
