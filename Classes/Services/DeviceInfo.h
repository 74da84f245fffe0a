// Device information and the engine's iOS-layer queries: what the device
// reports about itself (from the device profile and /proc), the generation
// code derived from the model identifier and what follows from it, the
// system language, the idle timer, backup flags and the blocking debug alert.
//
// C query answers are heap copies made on first use and kept for the life
// of the process; callers never free them.  Filled without a lock: two
// threads asking at once compute the same answer.
#pragma once
#include <cstdint>

#include "Runtime/Strings/String.h"

extern "C" {
const char* GetVendorIdentifier();
const char* GetDeviceName();
const char* GetSystemName();
const char* GetSystemVersion();
const char* GetDeviceModelString();
const char* GetPreferredLanguage();
int GetShellProcessorCount();
int GetPhysicalMemoryMB();
bool GetDisplayGamut();
int DeviceGenerationFromModel(const char* model);
int GetDeviceGeneration();
float GetDeviceDPI();
bool DeviceSupportsUpsideDown();
int GetSupportedOrientationMask();
bool IsPencilCapableGeneration(int generation);
}

// Engine system-information answers for this platform.
core::string GetOperatingSystemDescription();
bool IsARKitLoaded();
int GetOSVersionNumber();
int OSVersionNumberFromString(const char* version);
core::string GetProcessorType();
int GetGraphicsMemoryMB();
int GraphicsMemoryFromPhysicalMB(int physicalMB);
int GetSystemLanguageForInfo();
bool IsIPhoneForInfo();
int GetFixedZeroAnswer();          // the query that always answers 0
bool GetFixedCapabilityAnswer();   // the capability that is always there

// Engine iOS layer.
int GetSystemLanguage();
int SystemLanguageFromCode(const char* code);
const char* GetLaunchStoryboardName();
bool IsIPhone();
bool IsIdleTimerEnabled();
void SetIdleTimerEnabled(bool enabled);
// Sleep time-out of the screen manager built on the idle timer: 15 while it
// is enabled, -1 otherwise; setting -1 disables it, anything else enables it.
int GetScreenSleepTimeout();
void SetScreenSleepTimeout(int timeout);

// Backup flag bits of the file system's set-flags operation.
enum FileBackupFlags : uint32_t
{
    kFileFlagDontBackup = 1,
    kFileFlagExcludeFromBackup = 8,
};
bool SetFileBackupFlags(const char* path, uint32_t mask, uint32_t values);
// The exclude-from-backup mark of a file (an extended attribute).  The mark
// itself is the file layer's (Runtime/File/LocalFileSystem.h): 1 on success,
// 0 on failure.
int SetNoBackupFlag(const char* path, bool set);
bool HasNoBackupFlag(const char* path);

// Blocks the caller until the alert is dismissed, calling the callback and
// running the main run loop for 0.1 s in between.  Without an alert
// presenter (headless) the message is logged and the call returns at once.
typedef void (*DebugAlertCallback)();
void ShowBlockingDebugAlert(const char* message, DebugAlertCallback callback);
struct DebugAlertPresenter
{
    // Shows the alert titled "Debug" with one "Ok" button; dismissed() turns
    // true once the user pressed it.
    void (*present)(const char* title, const char* message, const char* button);
    bool (*dismissed)();
};
void SetDebugAlertPresenter(const DebugAlertPresenter* presenter);

// Resets the cached answers (tests and a newly installed device profile).
void ResetDeviceInfoCaches();
