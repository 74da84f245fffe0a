/*
 * Keeps two parallel tables with a current and a saved stack-trace type per log type; setters go
 * through SetOne, while GetStackTraceType reads only the current table.
 */
#include "Runtime/Misc/StackTraceTypes.h"

#include <atomic>

namespace
{
// Read by logging on any thread, written at start-up.
std::atomic<int> s_Current[kLogTypeCount];
std::atomic<int> s_Saved[kLogTypeCount];

void SetOne(int logType, int type)
{
    if (type == -1)
    {
        s_Current[logType].store(s_Saved[logType].load(std::memory_order_relaxed), std::memory_order_relaxed);
        return;
    }
    // A type outside the known range leaves both tables as they were.
    if (type < kStackTraceNone || type > kStackTraceFull)
        return;
    // Relaxed order is enough, as each value stands alone and guards no other data.
    s_Current[logType].store(type, std::memory_order_relaxed);
    s_Saved[logType].store(type, std::memory_order_relaxed);
}
}

void SetAllStackTraceTypes(int type)
{
    for (int i = 0; i < kLogTypeCount; ++i)
        SetOne(i, type);
}

void SetStackTraceTypeForLogType(int logType, int type)
{
    if (logType < 0 || logType >= kLogTypeCount)
        return;
    SetOne(logType, type);
}

int GetStackTraceType(int logType)
{
    // An unknown log type reads as no stack trace instead of indexing past the table.
    if (logType < 0 || logType >= kLogTypeCount)
        return kStackTraceNone;
    return s_Current[logType].load(std::memory_order_relaxed);
}
