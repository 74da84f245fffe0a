/*
 * Reads and writes the cloud-service settings as one nested crash-reporting block, registers their
 * class, and gives access to the loaded manager and that block.
 */
#include "Runtime/Misc/ProjectSettings/ZeruzConnectSettings.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/TransferImplementation.h"

RuntimeTypeRecord ZeruzConnectSettings::s_TypeRecord;

ZeruzConnectSettings* GetZeruzConnectSettings()
{
    return dynamic_cast<ZeruzConnectSettings*>(GetManagerPtrFromContext(kZeruzConnectSettings));
}

const CrashReportingSettings* GetCrashReportingSettings()
{
    ZeruzConnectSettings* settings = GetZeruzConnectSettings();
    // Points into the manager, so the result is valid only as long as the manager lives.
    return settings != nullptr ? &settings->m_CrashReportingSettings : nullptr;
}

void RegisterZeruzConnectSettingsClass()
{
    RegisterObjectClass(&ZeruzConnectSettings::s_TypeRecord, {"ZeruzConnectSettings", "", 310, TypeOf<GlobalGameManager>(), false, true},
        &ProduceObjectOfClass<ZeruzConnectSettings>, sizeof(ZeruzConnectSettings), "Core", nullptr, nullptr, nullptr);
}

template<class TransferFunction>
void ZeruzConnectSettings::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    // The block is stored under its own name, so its fields can share names with fields of the
    // manager.
    transfer.Transfer(m_CrashReportingSettings, "CrashReportingSettings");
}
ZERUZ_IMPLEMENT_TRANSFER(ZeruzConnectSettings)
