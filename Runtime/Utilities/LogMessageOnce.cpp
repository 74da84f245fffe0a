/*
 * Remembers each combination of message, mode and instance id in a lazily created ordered set and,
 * once that set exists, passes only the first occurrence to LogMessageEntry.
 * ClearLogMessageOnceCache empties the set, after which the same messages can log again.
 */
#include "Runtime/Utilities/LogMessageOnce.h"

#include <set>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Strings/String.h"
#include "Runtime/Utilities/stl_allocator.h"

namespace
{
struct LoggedMessage
{
    core::string message;
    int mode;
    int instanceID;
};

struct LoggedMessageLess
{
    bool operator()(const LoggedMessage& a, const LoggedMessage& b) const
    {
        // The integers come first, so the text is compared only when id and mode both match.
        if (a.instanceID != b.instanceID)
            return a.instanceID < b.instanceID;
        if (a.mode != b.mode)
            return a.mode < b.mode;
        return a.message.compare(b.message) < 0;
    }
};

struct LoggedMessageSet
{
    std::set<LoggedMessage, LoggedMessageLess, stl_allocator<LoggedMessage>> messages{LoggedMessageLess(), stl_allocator<LoggedMessage>(kMemUtility)};
};

LazyStatic<LoggedMessageSet> s_LoggedMessages(kMemUtility, "Log System", "LogMessages");
}

void LogMessageOnce(const char* message, int mode, int instanceID)
{
    if (message == nullptr)
        message = "";
    // Until its initialiser created the set, every call logs.
    if (s_LoggedMessages.IsCreated())
    {
        LoggedMessage key{core::string(message, kMemUtility), mode, instanceID};
        // The insert gives false in second when an equal key is already present, which ends the
        // call. The key may be moved from here, so the entry below is built from the parameters.
        if (!s_LoggedMessages->messages.insert(static_cast<LoggedMessage&&>(key)).second)
            return;
    }
    LogEntry entry;
    entry.message = message;
    entry.mode = mode;
    entry.instanceID = instanceID;
    LogMessageEntry(entry);
}

void ClearLogMessageOnceCache()
{
    if (s_LoggedMessages.IsCreated())
        s_LoggedMessages->messages.clear();
}
