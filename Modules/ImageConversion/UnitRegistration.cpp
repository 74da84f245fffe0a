// Per-unit registration records, linked once each.
#include "Modules/ImageConversion/UnitRegistration.h"

#include <cstring>

#include "Runtime/Misc/StaticInitializer.h"

namespace
{
UnitRegistrationList g_UnitRegistrationList = {nullptr};
UnitRegistrationRecord g_ImageConversionUnitRecord = {};
const char g_ImageConversionUnitDescriptor[] = "ImageConversion";

void LinkImageConversionUnit(void*)
{
    RegisterUnitOnce(g_ImageConversionUnitRecord, g_ImageConversionUnitDescriptor);
}
ZERUZ_STATIC_INITIALIZER(s_ImageConversionUnit, &LinkImageConversionUnit, nullptr, 0, nullptr);
} // namespace

UnitRegistrationList& GetUnitRegistrationList()
{
    return g_UnitRegistrationList;
}

void RegisterUnitOnce(UnitRegistrationRecord& record, const void* descriptor)
{
    if (record.linked)
        return;
    std::memset(record.data, 0, sizeof(record.data));
    record.descriptor = descriptor;
    record.next = g_UnitRegistrationList.head;
    g_UnitRegistrationList.head = &record;
    record.linked = true;
}

const UnitRegistrationRecord& GetImageConversionUnitRecord()
{
    return g_ImageConversionUnitRecord;
}
