// Per-unit registration records, linked once each.
#include "Modules/ImageConversion/UnitRegistration.h"

#include <cstring>

#include "Runtime/Misc/StaticInitializer.h"

namespace
{
UnitRegistrationList g_UnitRegistrationList = {nullptr};
// Zeroed statically, so linked is false before any initializer runs; RegisterUnitOnce depends on
// that.
UnitRegistrationRecord g_ImageConversionUnitRecord = {};
const char g_ImageConversionUnitDescriptor[] = "ImageConversion";

void LinkImageConversionUnit(void*)
{
    RegisterUnitOnce(g_ImageConversionUnitRecord, g_ImageConversionUnitDescriptor);
}
ZERUZ_STATIC_INITIALIZER(s_ImageConversionUnit, &LinkImageConversionUnit, nullptr, 0, nullptr);

MathSignVector g_ImageConversionSignVectors[kUnitSignVectorCount] = {};
MathSignVector g_ImageConversionEpsilonVector = {};

// Fills both the sign table and the epsilon vector, so one initializer covers the two.
void FillImageConversionSignVectors(void*)
{
    static const float kSigns[kUnitSignVectorCount][4] = {
        {1, 1, 1, 1}, {-1, 1, -1, 1}, {1, 1, 1, 1}, {1, 1, -1, -1}, {1, -1, 1, 1}, {-1, 1, 1, 1},
        {1, 1, 1, 1}, {-1, 1, 1, -1}, {1, -1, 1, 1}, {1, 1, -1, 1}, {1, -1, 1, 1}, {1, 1, 1, -1},
    };
    // A raw copy of 12 x 4 floats, 192 bytes; it relies on MathSignVector being exactly four
    // packed floats.
    std::memcpy(g_ImageConversionSignVectors, kSigns, sizeof(kSigns));
    for (float& v : g_ImageConversionEpsilonVector.v)
        v = 0.00001f;
}
ZERUZ_STATIC_INITIALIZER(s_ImageConversionSignVectors, &FillImageConversionSignVectors, nullptr, 0, nullptr);

SpriteMaskPropertyNames g_SpriteMaskPropertyNames;

// After the property-name registry (order 0), so the names are interned
// at once.
void InternSpriteMaskPropertyNames(void*)
{
    // These strings must match the property names in the shaders letter for letter.
    g_SpriteMaskPropertyNames.mainTex.Init("_MainTex");
    g_SpriteMaskPropertyNames.mainTexTexelSize.Init("_MainTex_TexelSize");
    g_SpriteMaskPropertyNames.maskInteraction.Init("_MaskInteraction");
    g_SpriteMaskPropertyNames.companionValue = 0;
}

// The registry's ids end with it.
void ForgetSpriteMaskPropertyNames(void*)
{
    // Back to default-constructed names, so no id outlives the registry that issued it.
    g_SpriteMaskPropertyNames.mainTex = FastPropertyName();
    g_SpriteMaskPropertyNames.mainTexTexelSize = FastPropertyName();
    g_SpriteMaskPropertyNames.maskInteraction = FastPropertyName();
}
// Order 1 is what puts this after the registry; the other initializers here use 0 and depend on no
// interned names.
ZERUZ_STATIC_INITIALIZER(s_SpriteMaskPropertyNames, &InternSpriteMaskPropertyNames, &ForgetSpriteMaskPropertyNames, 1, nullptr);

TilemapOrientationTable g_TilemapOrientationTable = {};

void FillTilemapOrientations(void*)
{
    // The 3 x 3 part of each matrix, column by column.
    static const float kColumns[kTilemapOrientationCount][3][3] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},
    };
    for (int i = 0; i < kTilemapOrientationCount; ++i)
    {
        Matrix4x4f& m = g_TilemapOrientationTable.matrices[i];
        // Starting from identity sets the fourth row and column, which the loops below never
        // touch.
        m = kIdentityMatrix4x4f;
        for (int column = 0; column < 3; ++column)
            for (int row = 0; row < 3; ++row)
                m.Get(row, column) = kColumns[i][column][row];
    }
    g_TilemapOrientationTable.companionId = -1;
}
ZERUZ_STATIC_INITIALIZER(s_TilemapOrientations, &FillTilemapOrientations, nullptr, 0, nullptr);
} // namespace

UnitRegistrationList& GetUnitRegistrationList()
{
    return g_UnitRegistrationList;
}

// The linked test must come first. Linking the head record again would make its next point to
// itself, and a walk of the list would never end; its data would be wiped as well. Linking A and
// then B leaves the head at B, followed by A. The record and descriptor are kept by pointer and
// must outlive the list.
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

// Points at kUnitSignVectorCount entries, all zero until the start-up initializer has run.
const MathSignVector* GetImageConversionSignVectors()
{
    return g_ImageConversionSignVectors;
}

const MathSignVector& GetImageConversionEpsilonVector()
{
    return g_ImageConversionEpsilonVector;
}

const SpriteMaskPropertyNames& GetSpriteMaskPropertyNames()
{
    return g_SpriteMaskPropertyNames;
}

// The matrices are all zero, not identity, until start-up has filled them.
const TilemapOrientationTable& GetTilemapOrientationTable()
{
    return g_TilemapOrientationTable;
}
