// Writes the seed inputs of the avatar constant fuzz target: the data
// builder's humanoid and generic rigs, a small test constant and the default
// constant, written by the engine's own writer, for each reader.
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Animation/Avatar.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "tests/Runtime/Animation/kinema/AvatarTestSupport.h"
#include "tools/databuilder/AvatarRigs.h"
#include "tests/Runtime/Animation/kinema/ClipTestSupport.h"
#include "tools/serialize/SerializedFileWriter.h"

namespace
{
// Puts the reader byte in front of the record, the layout in which the fuzz target takes its input
// apart. An empty record still succeeds, as zero bytes written equals its size.
bool WriteAvatarSeed(const std::string& path, uint8_t reader, const std::vector<uint8_t>& record)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    bool ok = std::fwrite(&reader, 1, 1, f) == 1;
    ok = ok && std::fwrite(record.data(), 1, record.size(), f) == record.size();
    // fclose comes first in the condition so that the file is closed even after a failed write,
    // and an error on closing also fails the seed.
    return std::fclose(f) == 0 && ok;
}
}  // namespace

int main(int argc, char** argv)
{
    // A missing folder exits with 2, which keeps it apart from the 1 returned when building a rig
    // or writing a seed fails.
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    ExecuteStaticInitializers();
    RegisterCoreModuleTypes();
    RegisterAvatarClass();
    InitializeObjectModel();
    kinema::memory::ChainedAllocator alloc(4096, kMemAnimation);
    kinema::ScopedTransferAllocator scope(alloc);
    Avatar* humanoid = static_cast<Avatar*>(Object::Produce(TypeOf<Avatar>(), TypeOf<Avatar>(), 0, kMemBaseObject, kCreateObjectDefault));
    BuildHumanoidTestAvatar(*humanoid);
    Avatar* generic = static_cast<Avatar*>(Object::Produce(TypeOf<Avatar>(), TypeOf<Avatar>(), 0, kMemBaseObject, kCreateObjectDefault));
    std::string error;
    // This result starts the chain of ok: if the rig cannot be built, the loop still runs but
    // writes no seed.
    bool ok = BuildGenericAvatar(*generic, {{"Base", -1, {0, 0, 0}}, {"Arm", 0, {0, 1, 0}}, {"Hook", 1, {0.5f, 0, 0}}}, error);
    for (int seed = 0; seed < 4; ++seed)
    {
        // Seed 0 keeps this constant as built, seed 1 resets it, and seeds 2 and 3 replace the
        // pointer with an avatar's own constant. Those two are only written out, never modified,
        // despite the const_cast.
        kinema::AvatarConstant* c = avatartest::BuildAvatarConstant(alloc);
        if (seed == 1)
            kinema::ResetAvatarConstant(*c, alloc);
        if (seed == 2)
            c = const_cast<kinema::AvatarConstant*>(humanoid->GetAsset());
        if (seed == 3)
            c = const_cast<kinema::AvatarConstant*>(generic->GetAsset());
        const std::vector<uint8_t> bytes = cliptest::Write(*c);
        const TypeTree tree = cliptest::Tree(*c);
        const std::string base = folder + "/avatar" + std::to_string(seed);
        ok = ok && WriteAvatarSeed(base + "_streamed", 0, bytes);
        ok = ok && WriteAvatarSeed(base + "_safe", 1, bytes);
        // The streamed and safe seeds share the same bytes; only this one is converted, using the
        // type tree. For seed 2 the file is FOLDER/avatar2_swapped.
        ok = ok && WriteAvatarSeed(base + "_swapped", 2, SwapObjectBytes(tree, bytes));
    }
    // The avatars are destroyed only after the loop, since c points at their constants during
    // seeds 2 and 3.
    DestroySingleObject(humanoid);
    DestroySingleObject(generic);
    ShutdownObjectModel();
    ExecuteStaticCleanups();
    return ok ? 0 : 1;
}
