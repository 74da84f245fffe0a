// Writes the seed inputs of the boot settings fuzz target: the project's own
// "boot.config" as the bundles carry it, and texts in the same form with the
// cases the parser tells apart (spaces around keys and values, keys without
// a value, repeated keys, CR-LF and NUL line ends, argument-style keys).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/fuzz/SeedFolder.h"

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    fuzzseeds::SeedFolder seeds(argv[1]);
    std::ifstream in(ZERUZ_BOOT_CONFIG_PATH, std::ios::binary);
    const std::string shipped((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (shipped.empty())
    {
        std::fprintf(stderr, "cannot read %s\n", ZERUZ_BOOT_CONFIG_PATH);
        return 1;
    }
    seeds.Add(shipped);
    seeds.Add(shipped + "player-connection-debug=1\nscripting-runtime-version=latest\n");
    seeds.Add("gfx-enable-gfx-jobs = 1\r\n  job-worker-count=3  \r\nvr-enabled\n\nwait-for-native-debugger=no\n");
    seeds.Add("key=first\nKEY=second\nkey=third\n=orphan value\nempty=\n");
    seeds.Add(std::string("a=1\0b=2\0c=true", 14));
    seeds.Add("-screen-width\n1280\n-screen-height\n720\n-batchmode\n-logFile\n/dev/null\n");
    seeds.Add("max-num-loops-no-job-before-going-idle=4294967296\nmemorysetup-bucket-allocator-granularity=-16\n");
    return seeds.Ok() ? 0 : 1;
}
