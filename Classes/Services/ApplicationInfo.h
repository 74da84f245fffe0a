// Application information: bundle identifier and versions, how the package
// was installed (judged from the embedded provisioning profile), the
// executable and the other loaded images; and the clipboard text.
#pragma once
#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

#include "Runtime/Strings/String.h"
#include "platform/foundation/PropertyList.h"

enum InstallMode : uint32_t
{
    kInstallModeUnknown = 0,
    kInstallModeStore = 1,
    kInstallModeDeveloperBuild = 2,
    kInstallModeAdhoc = 3,
    kInstallModeEnterprise = 4,
    kInstallModeEditor = 5,
};

// The string caches are meant for the main thread; the install mode is
// safe from any thread.
class ApplicationInfoCache
{
public:
    core::string GetBundleIdentifier();
    core::string GetBundleVersion();
    core::string GetShortVersion();
    core::string GetInstallerName();
    uint32_t GetInstallMode();

private:
    core::string m_BundleIdentifier;
    core::string m_BundleVersion;
    core::string m_ShortVersion;
    core::string m_InstallerName;
    std::atomic<uint32_t> m_InstallMode{kInstallModeUnknown};
    std::once_flag m_InstallModeOnce;
};

// The process-wide cache (made by a static initialiser, or on first use).
ApplicationInfoCache& GetApplicationInfoCache();

// The install mode a provisioning profile (or none) stands for.
uint32_t InstallModeFromProfile(const foundation::Value* profile);

// The bundle's "embedded.mobileprovision" as a dictionary; none when absent,
// unreadable or without a property list inside.
std::optional<foundation::Value> GetProvisioningProfile();
// The property list inside a provisioning profile's bytes (read as ISO Latin 1).
std::optional<foundation::Value> ProvisioningProfileFromBytes(const std::string& bytes);

core::string GetExecutablePath();
std::vector<core::string> GetLoadedImageNames();

core::string GetClipboardText();
void SetClipboardText(const core::string& text);
