/*
 * Finds or creates the id of this installation and builds the stamps sent along with it. The id
 * lookup falls through from the member cache to the preferences, then to an older store's file,
 * then to a new GUID, and an id from the last two steps is written back to the preferences.
 * Timestamps rest on separate state: a function-local static pairs the start-up clock with the
 * wall clock once, and later stamps are computed from that pair.
 */
#include "Runtime/CloudIdentity/AnalyticsSessionService.h"

#include <chrono>
#include <cstdio>
#include <string>

#include "Classes/Services/ApplicationInfo.h"
#include "Classes/Services/PlayerPrefs.h"
#include "Runtime/File/FileSystemHandler.h"
#include "Runtime/File/ShellPaths.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Misc/EngineGUID.h"
#include "Runtime/Misc/ProjectSettings/PlayerSettings.h"
#include "Runtime/Misc/TimeSinceStartup.h"

const char kCloudUserIdKey[] = "zeruz.cloud_userid";
const char kUnsetCloudUserId[] = "00000000000000000000000000000000";

core::string AnalyticsSessionService::GetCloudUserId()
{
    // The cache lives as long as the service, so a preference changed after the first successful
    // call is not seen by the same object.
    if (!m_CloudUserId.empty())
        return m_CloudUserId;
    m_CloudUserId = PlayerPrefs::GetString(kCloudUserIdKey, core::string());
    if (!m_CloudUserId.empty() && m_CloudUserId != kUnsetCloudUserId)
        return m_CloudUserId;
    m_CloudUserId = ReadLegacyCloudUserId();
    if (!m_CloudUserId.empty())
    {
        PlayerPrefs::SetString(kCloudUserIdKey, m_CloudUserId);
        return m_CloudUserId;
    }
    m_CloudUserId = GUIDToString(GenerateGUID());
    PlayerPrefs::SetString(kCloudUserIdKey, m_CloudUserId);
    // Without this a run that ended early could lose the random id, and the next run would make a
    // different one.
    PlayerPrefs::Sync();
    return m_CloudUserId;
}

core::string GetCloudUserIdOnce()
{
    AnalyticsSessionService service;
    return service.GetCloudUserId();
}

bool IsSafeCloudProjectId(const core::string& projectId)
{
    // An empty id passes, as the loop finds nothing to reject; "a/b" fails on the '/' and ".." on
    // its first '.'.
    for (char c : projectId)
    {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok)
            return false;
    }
    return true;
}

namespace
{
bool OpenLegacyValues(FileAccessor& file, const std::string& folder)
{
    const std::string path = folder + "/values";
    return file.Open(path.c_str(), kFileOpenRead);
}
}

core::string ReadLegacyCloudUserId()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    const core::string projectId = settings != nullptr ? settings->cloudProjectId : core::string();
    if (!IsSafeCloudProjectId(projectId))
        return core::string();

    const std::string base = std::string(ShellDocumentsPath().c_str()) + "/Zeruz/" + projectId.c_str();
    FileAccessor file;
    if (!OpenLegacyValues(file, base + "/Analytics") && !OpenLegacyValues(file, base + "/Cloud/Analytics"))
        return core::string();

    const uint64_t size = file.GetSize();
    if (size == 0)
    {
        file.Close();
        return core::string();
    }
    std::string text(static_cast<size_t>(size), '\0');
    uint64_t actual = 0;
    const bool read = file.Read(size, text.data(), actual);
    file.Close();
    if (!read)
        return core::string();
    // A read may deliver less than the file's size; trimming keeps the search off the zero-filled
    // tail.
    text.resize(static_cast<size_t>(actual));

    static const char kMarker[] = "\"userid\":\"";
    const size_t start = text.find(kMarker);
    if (start == std::string::npos)
        return core::string();
    // sizeof counts the terminating null, hence the -1. In {"userid":"ab12"} the marker starts at
    // 1 and is 10 long, so begin is 11, end is 15 and the four characters between are the id.
    const size_t begin = start + sizeof(kMarker) - 1;
    const size_t end = text.find('"', begin);
    if (end == std::string::npos)
        return core::string();
    return core::string(text.substr(begin, end - begin).c_str());
}

namespace
{
struct ClientClockAnchor
{
    double startupSeconds;
    uint64_t wallMs;
};

const ClientClockAnchor& GetClientClockAnchor()
{
    // Initialised once even when several threads make the first call together.
    static const ClientClockAnchor anchor = [] {
        ClientClockAnchor a;
        a.startupSeconds = GetTimeSinceStartup();
        a.wallMs = static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count());
        return a;
    }();
    return anchor;
}
}

uint64_t GetClientTimestampMs()
{
    const ClientClockAnchor& anchor = GetClientClockAnchor();
    const double elapsed = GetTimeSinceStartup() - anchor.startupSeconds;
    // With an anchor of 2.0 s and 1000000 ms, a call at 3.5 s gives 1000000 + 1500 = 1001500. Wall
    // clock changes after the anchor have no effect.
    return static_cast<uint64_t>(static_cast<double>(anchor.wallMs) + 1000.0 * elapsed);
}

const char* GetInstallModeName(uint32_t installMode)
{
    switch (installMode)
    {
        case kInstallModeStore: return "store";
        case kInstallModeDeveloperBuild: return "dev_release";
        case kInstallModeAdhoc: return "adhoc";
        case kInstallModeEnterprise: return "enterprise";
        case kInstallModeEditor: return "editor";
        default: return "";
    }
}

const char* GetInstallModeName() { return GetInstallModeName(GetApplicationInfoCache().GetInstallMode()); }

core::string GetScreenSizeText()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    const ScreenResolution resolution = screen != nullptr ? screen->GetCurrentResolution() : ScreenResolution();
    // Two 32-bit numbers of ten digits, " x " and the null take 24 bytes, so the text is not cut.
    char text[48];
    std::snprintf(text, sizeof(text), "%u x %u", static_cast<unsigned>(resolution.width), static_cast<unsigned>(resolution.height));
    return core::string(text);
}
