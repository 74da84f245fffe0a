// zeruz-databuilder DESCRIPTION OUTDIR: writes the files a description names.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tools/databuilder/DataBuilder.h"

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s DESCRIPTION OUTDIR\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in)
    {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    InitializeDataBuilder();
    std::string error;
    if (!BuildDataFromDescription(text.str(), argv[2], error))
    {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    return 0;
}
