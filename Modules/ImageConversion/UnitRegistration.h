// The process-wide list of per-unit registration records: each unit of the
// module links its record once, at the head, during start-up.
//
// Thread rule: main thread, during start-up.
#pragma once
#include <cstdint>

struct UnitRegistrationRecord
{
    uint8_t data[128];
    const void* descriptor;
    UnitRegistrationRecord* next;
    bool linked;
};

struct UnitRegistrationList
{
    UnitRegistrationRecord* head;
};
UnitRegistrationList& GetUnitRegistrationList();

// Clears the record, stores the descriptor and links it at the head; a
// record already linked is left as it is.
void RegisterUnitOnce(UnitRegistrationRecord& record, const void* descriptor);

// The image conversion units' own record, linked at start-up.
const UnitRegistrationRecord& GetImageConversionUnitRecord();
