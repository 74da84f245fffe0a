#include "Classes/Services/PendingCrashReport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Runtime/File/ShellPaths.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "platform/foundation/Foundation.h"

core::string GetCrashReportsDirectory()
{
    core::string caches = ShellCachesPath();
    caches.append("/CrashReports");
    return caches;
}

const crash::ReportImage* FindImageForAddress(const crash::ReportReader& report, uint64_t address, bool* isMain)
{
    // x86-64 user addresses use the low 47 bits.
    const uint64_t masked = address & ((uint64_t(1) << 47) - 1);
    for (size_t i = 0; i < report.images.size(); ++i)
    {
        const crash::ReportImage& image = report.images[i];
        if (masked >= image.baseAddress && masked - image.baseAddress < image.size)
        {
            if (isMain != nullptr)
                *isMain = i == 0;
            return &image;
        }
    }
    return nullptr;
}

void DestroyCrashReport(CrashReport* report)
{
    ZERUZ_DELETE(report, kMemCrashReporter);
}

CrashReport* LoadPendingCrashReport()
{
    core::string folder = GetCrashReportsDirectory();
    std::string path = std::string(folder.c_str()) + "/" + crash::kPendingReportFileName;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
    {
        PrintConsole("CrashReporter: No pending report exists at %s\n", path.c_str());
        return nullptr;
    }
    std::string data;
    if (!foundation::ReadWholeFile(path, data))
    {
        PrintConsole("CrashReporter: failed to load crash report data: %s\n", std::strerror(errno));
        return nullptr;
    }
    crash::ReportReader reader;
    std::string error;
    if (!reader.CreateFromData(data, error))
    {
        PrintConsole("CrashReporter: Could not parse crash report: %s\n", error.c_str());
        return nullptr;
    }

    CrashReport* report = ZERUZ_NEW(CrashReport, kMemCrashReporter);
    report->nativeCrash = true;
    report->signal.signal_name = reader.signalName.c_str();
    report->signal.signal_code = reader.signalCode.c_str();
    report->signal.signal_address = reader.signalAddress;
    report->signal.signal_pc = 0;

    for (const crash::ReportThread& t : reader.threads)
    {
        CrashReportThread thread;
        // The stored numbers and stamps are signed; a negative one (a
        // corrupt report) would read as a huge unsigned value, so it is 0.
        thread.number = t.number > 0 ? static_cast<uint32_t>(t.number) : 0u;
        thread.crashed = t.crashed;
        for (uint64_t ip : t.frames)
        {
            CrashReportFrame frame;
            bool isMain = false;
            if (const crash::ReportImage* image = FindImageForAddress(reader, ip, &isMain))
            {
                frame.image_uuid = core::string(image->uuid.c_str(), kMemCrashReporter);
                frame.image_name = core::string(image->name.c_str(), kMemCrashReporter);
                frame.image_base_address = image->baseAddress;
                frame.is_user_image = isMain;
                frame.absolute_pc = ip;
                frame.relative_pc = ip - image->baseAddress;
            }
            else
            {
                frame.image_name = "Unknown";
                frame.absolute_pc = ip;
                frame.relative_pc = 0;
            }
            if (!thread.AddFrame(frame))
                break;
        }
        if (!report->AddThread(thread))
            break;
    }
    if (reader.hasManagedException)
    {
        report->SetManagedException(reader.exceptionType.c_str(), reader.exceptionMessage.c_str(), reader.exceptionStackTrace.c_str());
    }
    for (const crash::ReportLogMessage& m : reader.logMessages)
    {
        CrashReportLogEntry entry;
        entry.message = m.message.c_str();
        entry.ts = m.timeStamp > 0 ? static_cast<uint64_t>(m.timeStamp) : 0u;
        entry.frame = m.frameCount > 0 ? static_cast<uint32_t>(m.frameCount) : 0u;
        entry.type = m.type;
        report->log.push_back(entry);
    }
    for (const auto& kv : reader.userMetadata)
        report->metadata.emplace_back(core::string(kv.first.c_str(), kMemCrashReporter), core::string(kv.second.c_str(), kMemCrashReporter));

    if (::unlink(path.c_str()) == 0)
        PrintConsole("CrashReporter: Successfully deleted pending crash report after sending it: %s\n", path.c_str());
    else
        PrintConsole("CrashReporter: Failed to delete pending crash report after sending it: %s - Error: %s\n", path.c_str(), std::strerror(errno));
    return report;
}
