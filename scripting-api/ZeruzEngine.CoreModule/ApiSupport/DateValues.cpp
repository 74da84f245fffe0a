/*
 * Packs calendar dates into tick values and unpacks them, and reads the local clock. MakeDateTime
 * turns the date into a day count, scales days and seconds to ticks and lets FromTicks add the
 * kind bits. DateTimeNowLocal takes that route with whole seconds, then adds the fraction.
 */
#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/DateValues.h"

#include <ctime>

namespace ZeruzEngine
{
namespace Api
{
namespace
{
constexpr uint64_t kTicksMask = (uint64_t(1) << 62) - 1;
constexpr int64_t kTicksPerDay = 86400 * kTicksPerSecond;

// Days from 0001-01-01 to the date (proleptic Gregorian calendar).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d)
{
    // Years start in March, so the leap day ends the year.
    y -= m <= 2 ? 1 : 0;
    // Subtracting 399 makes the truncating division round down for negative years: -1 gives era -1
    // and yoe 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Day within the March-based year: 1 March gives 0, 1 January gives 1532 / 5 = 306.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // era * 146097 + doe counts days from 0000-03-01; 0001-01-01 is day 306.
    return era * 146097 + doe - 306;
}

System::DateTime FromTicks(int64_t ticks, DateTimeKind kind)
{
    System::DateTime value;
    // The mask keeps the tick count out of the two kind bits.
    value.dateData = (static_cast<uint64_t>(ticks) & kTicksMask) | (static_cast<uint64_t>(kind) << 62);
    return value;
}
}  // namespace

System::DateTime MakeDateTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second, DateTimeKind kind)
{
    const int64_t days = DaysFromCivil(year, month, day);
    const int64_t seconds = int64_t(hour) * 3600 + int64_t(minute) * 60 + second;
    return FromTicks(days * kTicksPerDay + seconds * kTicksPerSecond, kind);
}

int64_t DateTimeTicks(System::DateTime value)
{
    return static_cast<int64_t>(value.dateData & kTicksMask);
}

DateTimeKind DateTimeKindOf(System::DateTime value)
{
    return static_cast<DateTimeKind>(value.dateData >> 62);
}

System::DateTime DateTimeNowLocal()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const time_t seconds = now.tv_sec;
    tm local{};
    // tm_year counts from 1900 and tm_mon from 0, hence the additions below.
    localtime_r(&seconds, &local);
    System::DateTime value = MakeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                                          DateTimeKind::Local);
    // DateTimeTicks strips the kind, so it is given again; 250 ns add 2 ticks.
    return FromTicks(DateTimeTicks(value) + now.tv_nsec / 100, DateTimeKind::Local);
}
}  // namespace Api
}  // namespace ZeruzEngine
