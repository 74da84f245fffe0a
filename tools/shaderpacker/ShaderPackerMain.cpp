// zeruz-shaderpacker <description> <output>: packs one shader description
// and writes the stored shader's bytes.
// zeruz-shaderpacker --metal-stage vertex|fragment|compute <glsl> <output> [<entry>]:
// writes one stage's Metal source with its GLSL ES twin, its function
// named <entry> when given.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "tools/shaderpacker/ShaderPacker.h"

namespace
{
// Returns the process exit code that main passes on: 2 for a stage name it doesn't know, 1 when
// packing or writing fails, 0 on success.
int WriteMetalStage(const std::string& stageName, const char* input, const char* output, const char* entry)
{
    PackerStage stage;
    if (stageName == "vertex")
        stage = PackerStage::kVertex;
    else if (stageName == "fragment")
        stage = PackerStage::kFragment;
    else if (stageName == "compute")
        stage = PackerStage::kCompute;
    else
    {
        std::fprintf(stderr, "unknown stage %s\n", stageName.c_str());
        return 2;
    }
    std::string source, error;
    // A missing entry arrives as null, which must not be turned into a std::string, so it becomes
    // "", the header's default for keeping the entry point's own name.
    if (!PackMetalStageFile(stage, input, source, error, entry != nullptr ? entry : ""))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::ofstream out(output, std::ios::binary);
    out << source;
    // A failed open also leaves the stream in a failed state, so this one test covers both opening
    // and writing.
    if (!out)
    {
        std::fprintf(stderr, "cannot write %s\n", output);
        return 1;
    }
    return 0;
}
}

int main(int argc, char** argv)
{
    // The count includes the program name: 5 without <entry>, 6 with it. It is tested first so
    // that argv[1] exists when read. This mode returns before the object model is set up.
    if ((argc == 5 || argc == 6) && std::string(argv[1]) == "--metal-stage")
        return WriteMetalStage(argv[2], argv[3], argv[4], argc == 6 ? argv[5] : nullptr);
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
    // The result is held so that the object model is shut down on failure too; bytes and error are
    // plain locals that stay valid afterwards.
    const bool packed = PackShaderFile(argv[1], bytes, error);
    ShutdownObjectModel();
    if (!packed)
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // Opened only once packing has succeeded, because opening truncates: a failed pack leaves an
    // earlier output file as it was.
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
    {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
