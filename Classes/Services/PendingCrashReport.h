// Loading the crash report the previous run left behind: the package's
// pending report is read, turned into the engine's crash-report record,
// deleted, and handed to the caller for upload.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/Strings/String.h"
#include "platform/crash/CrashReporter.h"

// The engine's crash-report record, as far as the loading fills it.  The
// crash reporting of the web services owns the full record and its upload.
struct CrashReportFrame
{
    core::string image_uuid{kMemCrashReporter};
    core::string image_name{kMemCrashReporter};
    uint64_t image_base_address = 0;
    core::string pdb_name{kMemCrashReporter};
    bool is_user_image = false;
    uint64_t absolute_pc = 0;
    uint64_t relative_pc = 0;
    bool managed = false;
    core::string managed_frame_desc{kMemCrashReporter};
};

struct CrashReportThread
{
    static constexpr size_t kMaxFrames = 2048;
    int32_t number = 0;
    core::string name{kMemCrashReporter};
    bool crashed = false;
    std::vector<CrashReportFrame> frames;
    bool AddFrame(const CrashReportFrame& frame);
};

struct CrashReportSignal
{
    core::string signal_name{kMemCrashReporter};
    core::string signal_code{kMemCrashReporter};
    uint64_t signal_address = 0;
    uint64_t signal_pc = 0;
    std::vector<CrashReportFrame> frames;
};

struct CrashReportLogEntry
{
    core::string message{kMemCrashReporter};
    int64_t ts = 0;
    int32_t frame = 0;
    int32_t type = 0;
};

struct CrashReport
{
    static constexpr size_t kMaxThreads = 1024;
    bool nativeCrash = false;
    CrashReportSignal signal;
    std::vector<CrashReportThread> threads;
    bool managed = false;
    core::string type{kMemCrashReporter};
    core::string message{kMemCrashReporter};
    core::string stack_trace{kMemCrashReporter};
    std::vector<CrashReportLogEntry> log;
    std::vector<std::pair<core::string, core::string>> metadata;
    bool AddThread(const CrashReportThread& thread);
};

// The report of the previous crash, owned by the caller (free it with
// DestroyCrashReport); null when there is none or it cannot be read.
CrashReport* LoadPendingCrashReport();
void DestroyCrashReport(CrashReport* report);
core::string GetCrashReportsDirectory();
// The image holding an address (masked to the 47 bits of a user address),
// or null; isMain tells whether it is the report's first image.
const crash::ReportImage* FindImageForAddress(const crash::ReportReader& report, uint64_t address, bool* isMain);
