// Fuzz target for the stored crash report reader: the input is the report
// file.  A refused report must say why and keep nothing; an accepted one is
// walked as the next start walks it, each frame looked up among the images.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/crash/CrashReporter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    crash::ReportReader report;
    std::string error;
    if (!report.CreateFromData(std::string(reinterpret_cast<const char*>(data), size), error))
    {
        if (error.empty() || !report.threads.empty() || !report.images.empty())
            std::abort();
        return 0;
    }
    // Frames outside every image become "Unknown" frames; the count only
    // keeps the lookups from being dropped.
    volatile size_t found = 0;
    for (const crash::ReportThread& thread : report.threads)
        for (uint64_t ip : thread.frames)
            for (const crash::ReportImage& image : report.images)
                if (ip >= image.baseAddress && ip - image.baseAddress < image.size)
                {
                    found = found + 1;
                    break;
                }
    return 0;
}
