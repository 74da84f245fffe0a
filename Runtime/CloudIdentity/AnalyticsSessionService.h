// The cloud user id that identifies this installation, kept in the player
// preferences under "zeruz.cloud_userid", and the stamps cloud services put
// on what they send (client clock, engine version, install mode, screen).
#pragma once
#include <cstdint>

#include "Runtime/Strings/String.h"

class Object;

class AnalyticsSessionService
{
public:
    AnalyticsSessionService() = default;
    virtual ~AnalyticsSessionService() = default;

    // The stored id; else the one an older analytics store left (stored, not
    // yet saved); else a new one, stored and saved.  The all-zero id counts
    // as unset.
    core::string GetCloudUserId();

private:
    core::string m_CloudUserId;
};

extern const char kCloudUserIdKey[];
extern const char kUnsetCloudUserId[];

// A fresh service's answer: every call reads the preference again.
core::string GetCloudUserIdOnce();
// The id in the older analytics store's "values" file under the persistent
// data path; empty when there is none.  A project id holding anything but
// letters, digits, '-' and '_' reads nothing, so no path leaves the store.
core::string ReadLegacyCloudUserId();
bool IsSafeCloudProjectId(const core::string& projectId);

// Milliseconds since 1970-01-01 UTC, anchored to the wall clock at the first
// call and advanced by the start-up clock from then on (monotonic in a run).
uint64_t GetClientTimestampMs();
// The engine version stamp is kEngineVersionText (Strings/Common/Version.h).
const char* GetInstallModeName(uint32_t installMode);
const char* GetInstallModeName();
// "W x H" of the screen's current resolution.
core::string GetScreenSizeText();
