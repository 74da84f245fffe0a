// The crash-report package: signal handlers that write one pending report
// file when the process crashes, and the reader the next start uses.
//
// Capture: handlers for SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP and
// SIGSYS run on an alternate signal stack, walk the crashed thread's stack
// with libunwind, list the loaded images with their GNU build-ids as image
// identifiers, and add the managed exception, recent log messages and user
// metadata recorded beforehand.  The report is written to a temporary file
// and renamed into place, so a half-written report is never pending.  The
// collector's signals (SIGPWR, SIGXCPU) and every other signal are left
// alone.  After writing, the previous handler is restored and the signal
// raised again, so the process still ends as it would have.
//
// Report file: lines of tab-separated fields, text fields escaped
// (\\ \t \n); the first line names the format, the last one is "end".
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace crash
{
// File name of the pending report inside the reports folder.
extern const char* const kPendingReportFileName;

// Installs the handlers (once per process; a second call only changes the
// folder) and an alternate stack for the calling thread.
bool InstallCrashHandlers(const std::string& reportsFolder);
// Threads other than the installing one call this to crash on a stack of
// their own when their stack overflows.
bool InstallAlternateStackForCurrentThread();
void UninstallCrashHandlers();

// Material the next report carries.  Texts are cut to fit fixed slots
// (the handler cannot allocate).
void SetManagedException(const char* type, const char* message, const char* stackTrace);
void ClearManagedException();
void AddLogMessage(const char* message, int64_t timeStamp, int32_t frameCount, int32_t type);
void SetUserMetadata(const char* key, const char* value);

// ---- Reader ----------------------------------------------------------------
struct ReportImage
{
    std::string name;
    std::string uuid;  // the build-id as lower-case hex; empty when none
    uint64_t baseAddress = 0;
    uint64_t size = 0;
};

struct ReportThread
{
    int32_t number = 0;
    bool crashed = false;
    std::vector<uint64_t> frames;  // instruction pointers, innermost first
};

struct ReportLogMessage
{
    std::string message;
    int64_t timeStamp = 0;
    int32_t frameCount = 0;
    int32_t type = 0;
};

class ReportReader
{
public:
    // Parses report bytes; false with a description for anything malformed.
    bool CreateFromData(const std::string& data, std::string& error);

    std::string signalName;
    std::string signalCode;
    uint64_t signalAddress = 0;
    std::vector<ReportThread> threads;
    std::vector<ReportImage> images;
    bool hasManagedException = false;
    std::string exceptionType, exceptionMessage, exceptionStackTrace;
    std::vector<ReportLogMessage> logMessages;
    std::vector<std::pair<std::string, std::string>> userMetadata;
};
}
