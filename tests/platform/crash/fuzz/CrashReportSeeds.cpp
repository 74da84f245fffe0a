// Writes the seed inputs of the crash report fuzz target: reports the
// project's own crash handlers write.  Each seed is a child process that
// installs the handlers, records a managed exception, log messages and user
// metadata, and aborts (or raises an illegal-instruction signal, which the
// sanitizers leave alone); its pending report becomes the seed.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/crash/CrashReporter.h"
#include "tests/support/fuzz/SeedFolder.h"

namespace
{
[[noreturn]] void CrashWithMaterial(const std::string& folder, int variant)
{
    if (!crash::InstallCrashHandlers(folder))
        _exit(3);
    if (variant > 0)
    {
        crash::SetManagedException("System.NullReferenceException", "Object reference not set\tto an instance",
            "at Game.Update () [0x00001]\nat Game.Tick ()");
        for (int i = 0; i < 3 * variant; ++i)
            crash::AddLogMessage(("frame " + std::to_string(i) + " \\ done").c_str(), 1000 + i, i, i % 4);
        crash::SetUserMetadata("build", "seed");
        crash::SetUserMetadata("level", "line\nbreak");
    }
    if (variant == 2)
        std::raise(SIGILL);
    std::abort();
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    fuzzseeds::SeedFolder seeds(argv[1]);
    const std::string work = std::string(argv[1]) + "/.reports";
    for (int variant = 0; variant < 3; ++variant)
    {
        std::remove((work + "/" + crash::kPendingReportFileName).c_str());
        std::system(("mkdir -p '" + work + "'").c_str());
        const pid_t child = fork();
        if (child == 0)
            CrashWithMaterial(work, variant);
        int status = 0;
        waitpid(child, &status, 0);
        std::ifstream in(work + "/" + crash::kPendingReportFileName, std::ios::binary);
        const std::string report((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (report.empty())
        {
            std::fprintf(stderr, "the crashing child (variant %d) left no report\n", variant);
            return 1;
        }
        seeds.Add(report);
    }
    std::system(("rm -rf '" + work + "'").c_str());
    return seeds.Ok() ? 0 : 1;
}
