// Writes the seed inputs of the record fuzz target with the records' own
// writers: curves of 0, 1, 5 and 40 keys, strings in and beyond ASCII, and
// runs mixing the two.
#include <cstdio>
#include <string>

#include "game/services/ObjectFactory.h"
#include "tests/game/fuzz/RecordsFuzzSupport.h"
#include "tests/support/fuzz/SeedFolder.h"

namespace
{
namespace Z = ZeruzEngine;
using rt::Ref;

Ref<Z::AnimationCurve> Curve(int keys)
{
    Ref<Z::AnimationCurve> c = rt::New<Z::AnimationCurve>();
    for (int i = 0; i < keys; ++i)
        c->AddKey(Z::Keyframe(float(i) * 0.5f, float(i % 7) - 2.0f, 0.25f * float(i), -1.0f));
    return c;
}

// The records written in order; kinds bit i set for a string.
struct Run
{
    Ref<System::IO::MemoryStream> stream = rt::New<System::IO::MemoryStream>();
    Ref<System::IO::BinaryWriter> writer = rt::New<System::IO::BinaryWriter>(stream);
    uint8_t kinds = 0;
    int count = 0;
    void AddCurve(int keys) { Game::ObjectFactory::WriteCurve(writer, Curve(keys)), ++count; }
    void AddString(const char* utf8)
    {
        Game::ObjectFactory::WriteString(writer, rt::NewString(utf8));
        kinds |= static_cast<uint8_t>(1u << (count++ % 8));
    }
    std::string Bytes()
    {
        Ref<rt::Array<uint8_t>> a = stream->ToArray();
        return std::string(reinterpret_cast<const char*>(a->data()), static_cast<size_t>(a->get_Length()));
    }
};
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
    for (int keys : {0, 1, 5, 40})
    {
        Run run;
        run.AddCurve(keys);
        seeds.Add(run.kinds, run.Bytes());
    }
    for (const char* text : {"", "abc", "\xc3\xa9", "x\xf0\x9f\x99\x82y"})
    {
        Run run;
        run.AddString(text);
        seeds.Add(run.kinds, run.Bytes());
    }
    Run mixed;
    mixed.AddCurve(3);
    mixed.AddString("name");
    mixed.AddCurve(9);
    mixed.AddString("\xe2\x82\xac");
    seeds.Add(mixed.kinds, mixed.Bytes());
    return seeds.Ok() ? 0 : 1;
}
