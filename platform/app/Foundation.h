// The few Foundation services the shell's start-up uses: the main bundle's
// folder, the system log and the default notification centre.
#pragma once
#include <cstdarg>
#include <functional>
#include <map>
#include <string>

namespace app
{
// The application bundle: the folder that holds "Data".  Set by the process
// entry from the host options.
const std::string& MainBundlePath();
void SetMainBundlePath(const std::string& path);

// The system log: one record per call, newline added when missing; syslog(3)
// when the machine has one, else $XDG_STATE_HOME/zeruz/system.log (or
// ~/.local/state/zeruz/system.log).
void NSLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void NSLogv(const char* format, va_list args);

using NotificationUserInfo = std::map<std::string, std::string>;
using NotificationObserver = std::function<void(const std::string& name, const void* object, const NotificationUserInfo& userInfo)>;
// Observers of a name hear every post of it, in the order they were added.
int AddNotificationObserver(const std::string& name, NotificationObserver observer);
void RemoveNotificationObserver(int token);
void PostNotification(const std::string& name, const void* object, const NotificationUserInfo& userInfo = {});
}
