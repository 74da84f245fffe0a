// Seeds of the scene-load fuzz target: the demo's first scene as the data
// builder writes it, a small scene with a deeper hierarchy, and the damaged
// scene files kept as regression inputs.  Usage: zeruz_scene_load_seeds OUTDIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/databuilder/DataBuilder.h"

namespace
{
std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

const char kHierarchy[] =
    "file level0\n"
    "external globalgamemanagers\n"
    "object 1 GameObject\nname Root\nactive 1\ncomponent 2\n"
    "object 2 Transform\nposition 1 2 3\n"
    "object 3 GameObject\nname Child\nactive 0\ncomponent 4\n"
    "object 4 Transform\nparent 2\n"
    "object 5 GameObject\nname Grandchild\nactive 1\ncomponent 6\n"
    "object 6 Transform\nparent 4\nscale 2 2 2\n"
    "object 7 GameObject\nname Panel\nactive 1\ncomponent 8\n"
    "object 8 RectTransform\nparent 2\n"
    "object 9 TextAsset\nname notes\ntext scene notes\n";
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path out = argv[1];
    const fs::path source = ZERUZ_SOURCE_DIR;
    const fs::path work = out / "build.tmp";
    fs::create_directories(work);
    InitializeDataBuilder();
    std::string error;
    const std::string demo = ReadText(source / "data/descriptions/globalgamemanagers.txt") + "\n" + ReadText(source / "data/descriptions/level0.txt");
    if (!StartDataBuilderScripting(error) || !BuildDataFromDescription(demo, work.string(), error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    fs::copy_file(work / "level0", out / "demo-level0", fs::copy_options::overwrite_existing);
    if (!BuildDataFromDescription(kHierarchy, work.string(), error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    fs::copy_file(work / "level0", out / "hierarchy-level0", fs::copy_options::overwrite_existing);
    StopDataBuilderScripting();
    fs::remove_all(work);
    for (const fs::directory_entry& entry : fs::directory_iterator(source / "tests/Classes/regressions"))
        if (entry.path().filename().string().rfind("level0-", 0) == 0)
        {
            std::ofstream copy(out / entry.path().filename(), std::ios::binary | std::ios::trunc);
            copy << ReadText(entry.path());
        }
    return 0;
}
