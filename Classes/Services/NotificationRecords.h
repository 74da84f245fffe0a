// The native records behind the managed local and remote notification
// handles: each holds its share of the platform's notification object and,
// for remote notifications, the texts copied out of it.  A handle's
// finalizer hands the record back through the notification helper's
// destroy calls, which release the objects and free the record.
#pragma once

#include <memory>
#include <string>

struct LocalNotificationRecord
{
    std::shared_ptr<void> notification;
};

struct RemoteNotificationRecord
{
    std::shared_ptr<void> notification;
    std::shared_ptr<void> userInfo;
    std::string alertBody;
    std::string soundName;
};
