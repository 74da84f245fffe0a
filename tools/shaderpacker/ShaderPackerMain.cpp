// zeruz-shaderpacker <description> <output>: packs one shader description
// and writes the stored shader's bytes.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "tools/shaderpacker/ShaderPacker.h"

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s <shader description> <output file>\n", argv[0]);
        return 2;
    }
    ExecuteStaticInitializers();
    RegisterCoreModuleTypes();
    RegisterShaderClass();
    InitializeObjectModel();
    std::vector<uint8_t> bytes;
    std::string error;
    const bool packed = PackShaderFile(argv[1], bytes, error);
    ShutdownObjectModel();
    if (!packed)
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
    {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
