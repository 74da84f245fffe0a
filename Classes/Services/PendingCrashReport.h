// Loading the crash report the previous run left behind: the package's
// pending report is read, turned into the engine's crash-report record,
// deleted, and handed to the caller for upload.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/CrashReporting/CrashReport.h"
#include "Runtime/Strings/String.h"
#include "platform/crash/CrashReporter.h"

// The report of the previous crash, owned by the caller (free it with
// DestroyCrashReport); null when there is none or it cannot be read.
CrashReport* LoadPendingCrashReport();
void DestroyCrashReport(CrashReport* report);
core::string GetCrashReportsDirectory();
// The image holding an address (masked to the 47 bits of a user address),
// or null; isMain tells whether it is the report's first image.
const crash::ReportImage* FindImageForAddress(const crash::ReportReader& report, uint64_t address, bool* isMain);
