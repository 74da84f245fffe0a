// The crash and exception reporter: watches the engine log for managed
// exceptions and sends each distinct one at once as a report; repeats are
// counted and sent by the next flush.  Every report carries the recent
// ordinary log messages.  At its first initialisation it also sends the
// native crash report an earlier run left.  Driven by engine events and the
// log callback only.
#pragma once
#include <atomic>
#include <cstdint>
#include <map>

#include "Runtime/CrashReporting/CrashReport.h"
#include "Runtime/CrashReporting/CrashReportLogBuffer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/ProjectSettings/ZeruzConnectSettings.h"
#include "Runtime/Threads/Mutex.h"

struct CrashReportKey
{
    uint64_t first = 0;
    uint64_t second = 0;
    bool operator<(const CrashReportKey& o) const { return first != o.first ? first < o.first : second < o.second; }
    bool operator==(const CrashReportKey& o) const { return first == o.first && second == o.second; }
};

// SpookyHash V2 128 (seeds 0) of the class name, or the message when the
// class name is empty, followed by the stripped stack trace.
CrashReportKey ComputeExceptionKey(const char* className, const char* message, const char* strippedStackTrace);

class CrashReporting
{
public:
    static constexpr uint32_t kMaxRepeats = 10000;
    static constexpr size_t kMaxReports = 100;
    static constexpr double kShutdownUploadSeconds = 3.0;

    // Registers the engine-event handlers and the log hook; they reach the
    // most recently constructed reporter.
    CrashReporting();
    ~CrashReporting();
    CrashReporting(const CrashReporting&) = delete;
    CrashReporting& operator=(const CrashReporting&) = delete;

    void Initialize(const CrashReportingSettings& settings);
    // Above CrashReportLogBuffer::kMaxSlots the buffer is kept and `error`
    // holds the refusal.
    bool SetLogBufferSize(uint32_t size, core::string& error);
    void OnLogMessage(const char* className, const char* message, const char* strippedStackTrace, int logType);
    // Sends every report repeated since its last send, empties the table and
    // returns how many were sent.
    uint32_t FlushPending();
    void FillDeviceInfo(CrashReport& report, bool includeLog);
    void UploadReport(const CrashReport& report);
    void SendPendingNativeReport();
    // The log hook, registered once however often it is attached.
    void AttachLogHook();
    void UnregisterCallbacks();

    bool IsActive() const { return m_Active.load(std::memory_order_relaxed); }
    bool IsEnabled() const { return m_Enabled.load(std::memory_order_relaxed); }
    const core::string& GetUploadUrl() const { return m_UploadUrl; }
    CrashReportLogBuffer& GetLogBuffer() { return m_LogBuffer; }
    size_t GetPendingReportCount();

private:
    static void OnGlobalManagersLoaded();
    static void OnApplicationEvent(int event);
    static void OnShutdown();
    static void ReattachLogHookUnlessPlaying();
    static void ReattachLogHook();
    static void LogCallback(const LogEntry& entry, LogType type, bool onMainThread, void* userData);

    std::atomic<bool> m_Active{false};
    std::atomic<bool> m_Enabled{false};
    core::string m_UploadUrl{kMemCrashReporter};
    Mutex m_TableLock;
    std::map<CrashReportKey, CrashReport> m_Table;
    CrashReportLogBuffer m_LogBuffer;
    std::map<core::string, core::string> m_UserMetadata;
    uint32_t m_GpuApi = 0;
    uint32_t m_GpuCaps = 0;
};

// The engine's reporter (created at static initialisation in the player).
CrashReporting& GetCrashReporting();
