// The class library's date values: 100-ns ticks since 0001-01-01 00:00:00
// in the low 62 bits of System.DateTime, the kind in the top two.
#pragma once
#include <cstdint>

#include "platform/managed/Corlib.h"

namespace ZeruzEngine
{
namespace Api
{
enum class DateTimeKind : uint64_t
{
    Unspecified = 0,
    Utc = 1,
    Local = 2,
};

inline constexpr int64_t kTicksPerSecond = 10000000;

// The date value of a proleptic Gregorian date and time; month 1-12, day
// 1-31 (not checked beyond what the arithmetic needs).
System::DateTime MakeDateTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second, DateTimeKind kind);
int64_t DateTimeTicks(System::DateTime value);
DateTimeKind DateTimeKindOf(System::DateTime value);
// The current local date and time.
System::DateTime DateTimeNowLocal();
}  // namespace Api
}  // namespace ZeruzEngine
