// Fills a folder with small serialized files of every read version in both
// byte orders, holding the engine's own classes: the seed corpus of the
// serialized-file reader's fuzz target, some of them behind the prefix
// that makes their reads fail.
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/GameCode/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Transform/Transform.h"
#include "tools/serialize/SerializedFileWriter.h"

namespace
{
// Writes the prefix, if there is one, and then the file's bytes unchanged. The folder must exist
// already, since fopen does not create it.
bool WriteSeed(const std::string& path, const std::vector<uint8_t>& prefix, const std::vector<uint8_t>& file)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool ok = (prefix.empty() || std::fwrite(prefix.data(), 1, prefix.size(), f) == prefix.size()) && std::fwrite(file.data(), 1, file.size(), f) == file.size();
    // fclose stands first so that it runs even after a failed write. Its result counts too,
    // because buffered bytes may only reach the disk here.
    return std::fclose(f) == 0 && ok;
}

// The cast relies on Produce being given T's own type. The caller keeps the pointer; main holds
// its four objects until the process ends.
template<class T>
T* Make()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}
}

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // Type registration comes before the object model starts, and all of this before the first
    // Make.
    ExecuteStaticInitializers();
    RegisterCoreModuleTypes();
    RegisterTransformClasses();
    RegisterRuntimeInitializeOnLoadManagerClass();
    InitializeObjectModel();
    InitializeObjectModelGraphics();

    TagManager* tags = Make<TagManager>();
    tags->RegisterTag(kFirstUserTag, "Enemy");
    RuntimeInitializeOnLoadManager* methods = Make<RuntimeInitializeOnLoadManager>();
    methods->m_AssemblyNames.push_back(core::string("Game.dll"));
    methods->m_BeforeMethodExecutionOrders.push_back(1);
    GameObject* go = Make<GameObject>();
    go->SetName("Seed");
    Transform* transform = Make<Transform>();
    go->AppendComponentNoAwake(transform);
    // The position in this array sets both numbers in the files: entry i gets type index i and
    // path ID i + 1.
    Object* objects[] = {tags, methods, go, transform};
    // The descriptions below hold pointers into this array, so it must outlive each call that
    // writes a file. Trees and object bytes are made once and reused for all variants.
    TypeTree trees[4];
    std::vector<uint8_t> bytes[4];
    for (int i = 0; i < 4; ++i)
    {
        GenerateTypeTree(*objects[i], trees[i], 0);
        WriteObjectToVector(*objects[i], bytes[i], kReadWriteFromSerializedFile);
    }
    int written = 0;
    for (int version : {7, 9, 10, 11, 14, 15, 16, 17})
    {
        for (bool bigEndian : {false, true})
        {
            for (bool typeTrees : {true, false})
            {
                // Versions 7, 9, 10 and 11 are written only with type trees, giving 2 files each;
                // the other four give 4 each. That makes 8 + 16 = 24 plain seeds.
                if (!typeTrees && version < 13)
                    continue;
                SerializedFileDescription d;
                d.version = version;
                d.bigEndian = bigEndian;
                d.typeTrees = typeTrees;
                for (int i = 0; i < 4; ++i)
                {
                    SerializedFileTypeDescription type;
                    type.classID = objects[i]->GetType()->persistentTypeID;
                    type.tree = &trees[i];
                    d.types.push_back(type);
                    SerializedFileObjectDescription object;
                    object.pathID = i + 1;
                    object.typeIndex = static_cast<uint32_t>(i);
                    object.bytes = bytes[i];
                    d.objects.push_back(object);
                }
                SerializedFileExternalDescription external;
                external.path = "sharedassets0.assets";
                d.externals.push_back(external);
                d.scriptTypes.push_back({1, 12000});
                const std::vector<uint8_t> file = WriteSerializedFile(d);
                // Each variant needs its own name or it would overwrite another, for example
                // seed_v17_be_notrees.assets.
                const std::string name = std::string("v") + std::to_string(version) + (bigEndian ? "_be" : "_le") + (typeTrees ? "" : "_notrees");
                if (!WriteSeed(std::string(argv[1]) + "/seed_" + name + ".assets", {}, file))
                    return 1;
                ++written;
                // The same file on a file system whose reads fail: the
                // header, the metadata, an object's first block, and one
                // block on for the rest of the reads.
                if (version == 7 || version == 17)
                {
                    // The last mode is 0x80 | 4 = 132, and to_string prints the number, so its
                    // files start with seed_fail132. Version 7 has 2 variants and version 17 has
                    // 4, so this adds 6 * 4 = 24 seeds, for 48 in all.
                    for (uint8_t mode : {uint8_t(1), uint8_t(2), uint8_t(3), uint8_t(0x80 | 4)})
                    {
                        // Five bytes go before the file: the four letters and the mode.
                        const std::vector<uint8_t> prefix = {'F', 'A', 'I', 'L', mode};
                        if (!WriteSeed(std::string(argv[1]) + "/seed_fail" + std::to_string(mode) + "_" + name + ".assets", prefix, file))
                            return 1;
                        // Counts only seeds that were written; a failure ends the run with code 1
                        // and leaves the earlier ones in the folder.
                        ++written;
                    }
                }
            }
        }
    }
    std::printf("%d seeds\n", written);
    return 0;
}
