// The project's connection to its cloud services: the global manager in slot
// 17 of the manager table.  Of its services this player uses the crash and
// exception reports, whose settings are read once the managers are loaded.
#pragma once
#include <cstdint>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Strings/String.h"

struct CrashReportingSettings
{
    bool m_Enabled = false;
    // First part of the report upload URL.
    core::string m_ServiceBaseUrl;
    // Wanted number of recent log messages kept for each report.
    uint32_t m_LogBufferSize = 10;

    static const char* GetTypeString() { return "CrashReportingSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Align();
        transfer.Transfer(m_ServiceBaseUrl, "m_ServiceBaseUrl");
        transfer.Align();
        transfer.Transfer(m_LogBufferSize, "m_LogBufferSize");
    }
};

class ZeruzConnectSettings : public GlobalGameManager
{
    ZERUZ_OBJECT_TYPE(ZeruzConnectSettings)
    ZERUZ_DECLARE_TRANSFER(ZeruzConnectSettings)
public:
    explicit ZeruzConnectSettings(MemLabelId label) : GlobalGameManager(label) {}

    CrashReportingSettings m_CrashReportingSettings;
};

// The loaded project's manager, or null when it has none.
ZeruzConnectSettings* GetZeruzConnectSettings();
// Its crash-reporting member, or null without the manager.
const CrashReportingSettings* GetCrashReportingSettings();

void RegisterZeruzConnectSettingsClass();
