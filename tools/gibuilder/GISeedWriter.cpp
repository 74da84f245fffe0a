// Writes the seeds of the GI data readers' fuzz target: each of the eight
// kinds of the two-quad fixture (with a probe set), led by its kind byte.
#include <cstdio>
#include <cstring>
#include <string>

#include "tests/support/fuzz/SeedFolder.h"
#include "tools/gibuilder/GIBuilder.h"

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const float e[3] = { 2, 1, 0.5f }, r1[3] = { 0.5f, 0.5f, 0.5f }, r2[3] = { 0.8f, 0.4f, 0.8f };
    gibuilder::System system = gibuilder::TwoFacingQuads(1.0f, e, r1, r2);
    system.guid = { 1, 2 };
    const gibuilder::BuiltSystem built = gibuilder::BuildSystem(system);
    gibuilder::ProbeSet probes;
    probes.guid = { 3, 4 };
    probes.probes = { { { 0, 0, 0.5f } }, { { 0.2f, 0.1f, 0.5f } } };
    const std::vector<uint8_t> kinds[8] = {
        gibuilder::InputWorkspaceBytes(system, built),
        gibuilder::VisibilityBytes(),
        gibuilder::SystemCoreBytes(system, built),
        gibuilder::RGBXTextureBytes(system, built),
        gibuilder::ChartIndexMapBytes(system, built),
        gibuilder::MaterialDataBytes(system, built),
        gibuilder::ProbeSetCoreBytes(probes, system, built),
        gibuilder::ProbePositionsBytes(probes),
    };
    fuzzseeds::SeedFolder seeds(argv[1]);
    for (int k = 0; k < 8; ++k)
        seeds.Add(uint8_t(k), std::string(kinds[k].begin(), kinds[k].end()));
    return seeds.Ok() ? 0 : 1;
}
