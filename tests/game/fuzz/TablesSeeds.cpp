// Writes the seed inputs of the table fuzz target with the tables' own
// writers: spawn tables of 0, 1 and 3 definitions, texts in and beyond
// ASCII and non-default numbers.
#include <cstdio>
#include <string>

#include "game/services/DataRegistry.h"
#include "tests/game/fuzz/RecordsFuzzSupport.h"
#include "tests/support/fuzz/SeedFolder.h"

namespace
{
using rt::Ref;

std::string SpawnTable(int definitions)
{
    Ref<Game::DataRegistry> r = rt::New<Game::DataRegistry>();
    for (int i = 0; i < definitions; ++i)
    {
        Ref<Game::SpawnDefinition> d = rt::New<Game::SpawnDefinition>();
        d->m_iId = 10 * i + 1;
        d->m_hName = rt::NewString(i % 2 ? "\xc3\xa9" "clat" : "spark");
        d->m_hPrefabPath = rt::NewString("Prefabs/Spawn/Spark");
        d->m_hStateName = rt::NewString("Burst");
        d->m_iLayerMask = 0x81 >> i;
        (*d->m_hLayerDurations)[i] = 0.5f * float(i + 1);
        d->m_iStartFrame = 15 * i;
        d->m_bUseState = i == 2;
        d->m_hBoneName = rt::NewString(i ? "hand" : "");
        d->m_iDetachFrame = i - 1;
        r->m_hRecords->Add(d);
    }
    Ref<System::IO::MemoryStream> out = rt::New<System::IO::MemoryStream>();
    r->WriteTable(rt::New<System::IO::BinaryWriter>(out));
    Ref<rt::Array<uint8_t>> a = out->ToArray();
    return std::string(reinterpret_cast<const char*>(a->data()), static_cast<size_t>(a->get_Length()));
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    gamefuzz::StartRuntime();
    fuzzseeds::SeedFolder seeds(argv[1]);
    for (int definitions : {0, 1, 3})
        seeds.Add(0, SpawnTable(definitions));
    return seeds.Ok() ? 0 : 1;
}
