// zeruz-databuilder DESCRIPTION... OUTDIR: writes the files the descriptions
// name.  Several descriptions are built as one, so that objects of one (a
// scene's script components) may take objects of another (the script
// assets beside the global managers).
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tools/databuilder/DataBuilder.h"

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: %s DESCRIPTION... OUTDIR\n", argv[0]);
        return 2;
    }
    std::stringstream text;
    for (int i = 1; i < argc - 1; ++i)
    {
        std::ifstream in(argv[i]);
        if (!in)
        {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            return 1;
        }
        text << in.rdbuf() << '\n';
    }
    InitializeDataBuilder();
    std::string error;
    const bool scripts = DescriptionHasScriptComponents(text.str());
    if (scripts && !StartDataBuilderScripting(error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const bool built = BuildDataFromDescription(text.str(), argv[argc - 1], error);
    if (scripts)
        StopDataBuilderScripting();
    if (!built)
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
