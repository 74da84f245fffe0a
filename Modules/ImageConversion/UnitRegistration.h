// The process-wide list of per-unit registration records: each unit of the
// module links its record once, at the head, during start-up.
//
// Thread rule: main thread, during start-up.
#pragma once
#include <cstdint>

#include "Runtime/Math/MathConstants.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/FastPropertyName.h"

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

// The unit's own copy of the four-wide sign vectors of the vector-math
// code, in their fixed order, and a four-wide 0.00001; both are filled at
// start-up.
inline constexpr int kUnitSignVectorCount = 12;
const MathSignVector* GetImageConversionSignVectors();
const MathSignVector& GetImageConversionEpsilonVector();

// The shader properties the sprite mask sets, interned at start-up (-1
// before), and the value kept beside them (0 once set up).
struct SpriteMaskPropertyNames
{
    FastPropertyName mainTex;
    FastPropertyName mainTexTexelSize;
    FastPropertyName maskInteraction;
    int32_t companionValue;
};
const SpriteMaskPropertyNames& GetSpriteMaskPropertyNames();

// The tilemap's six orientation matrices (rotations without translation)
// and the id kept beside them (-1 once set up).
inline constexpr int kTilemapOrientationCount = 6;
struct TilemapOrientationTable
{
    Matrix4x4f matrices[kTilemapOrientationCount];
    int32_t companionId;
};
const TilemapOrientationTable& GetTilemapOrientationTable();
