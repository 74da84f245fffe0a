/*
 * Lets a stored value of one basic type be read into a field that now has another. Each converter
 * has the same shape: it reads the stored bytes at the reader's active position, converts them,
 * and writes the result through an untyped destination pointer. RegisterStoredValueConversions
 * enters the converters under a pair of type names, stored first and wanted second. Nothing checks
 * those names against the template arguments, so the two must be kept in step by hand.
 */
#include "Runtime/Serialize/StoredValueConversions.h"

#include <cstring>

#include "Runtime/Serialize/SafeBinaryReader.h"

namespace
{
// Takes sizeof(S) bytes at the reader's active position, so S must have exactly the stored width.
// The swap has to come before any conversion, while the value still has its stored size.
template<class S>
S ReadStored(SafeBinaryReader& reader)
{
    S value{};
    reader.GetCachedReader().ReadAt(&value, sizeof(S), reader.GetActivePosition());
    if (sizeof(S) > 1 && reader.ConvertEndianess())
        SwapEndianBytes(value);
    return value;
}

// Writes sizeof(D) bytes, so the field behind the destination must be as wide as D. Copying bytes
// puts no alignment demand on the pointer.
template<class D>
void Store(void* destination, const D& value)
{
    std::memcpy(destination, &value, sizeof(D));
}

// Integer to integer: narrower keeps the low bits, wider extends by the
// stored type's signedness (the stored "bool" is an unsigned byte).
template<class S, class D>
bool ConvertInteger(void* destination, SafeBinaryReader& reader)
{
    Store(destination, static_cast<D>(ReadStored<S>(reader)));
    return true;
}

// The whole stored value is compared with zero before it is narrowed: a stored int of 256 gives 1,
// while keeping its low byte would give 0.
template<class S>
bool ConvertToBool(void* destination, SafeBinaryReader& reader)
{
    const uint8_t value = ReadStored<S>(reader) != 0 ? 1 : 0;
    Store(destination, value);
    return true;
}

bool CopyBool(void* destination, SafeBinaryReader& reader)
{
    Store(destination, ReadStored<uint8_t>(reader));
    return true;
}

template<class S>
bool ConvertToType(void* destination, SafeBinaryReader& reader)
{
    const S value = ReadStored<S>(reader);
    const RuntimeTypeRecord* type = nullptr;
    // All bits set means "no type" in every width. A stored UInt16 of 65535 must be caught here,
    // because widened to int32_t it would be looked up as class 65535 instead of -1.
    if (value != static_cast<S>(~S(0)))
        type = FindTypeOrUnknown(static_cast<int32_t>(value));
    Store(destination, type);
    return true;
}

// Also serves int to float, where large values round: 16777217 becomes 16777216.
template<class S, class D>
bool ConvertFloat(void* destination, SafeBinaryReader& reader)
{
    Store(destination, static_cast<D>(ReadStored<S>(reader)));
    return true;
}

template<class S>
void RegisterIntegerRow(const char* stored)
{
    RegisterConversion(stored, "UInt64", &ConvertInteger<S, uint64_t>);
    RegisterConversion(stored, "SInt64", &ConvertInteger<S, int64_t>);
    RegisterConversion(stored, "int", &ConvertInteger<S, int32_t>);
    RegisterConversion(stored, "unsigned int", &ConvertInteger<S, uint32_t>);
    RegisterConversion(stored, "UInt16", &ConvertInteger<S, uint16_t>);
    RegisterConversion(stored, "SInt16", &ConvertInteger<S, int16_t>);
    RegisterConversion(stored, "UInt8", &ConvertInteger<S, uint8_t>);
    RegisterConversion(stored, "SInt8", &ConvertInteger<S, int8_t>);
    RegisterConversion(stored, "bool", &ConvertToBool<S>);
}

bool g_Registered = false;
} // namespace

void RegisterStoredValueConversions()
{
    if (g_Registered)
        return;
    g_Registered = true;
    RegisterIntegerRow<uint64_t>("UInt64");
    RegisterIntegerRow<int32_t>("int");
    RegisterIntegerRow<uint32_t>("unsigned int");
    RegisterIntegerRow<uint16_t>("UInt16");
    RegisterIntegerRow<int16_t>("SInt16");
    RegisterIntegerRow<uint8_t>("UInt8");
    RegisterIntegerRow<int8_t>("SInt8");
    RegisterIntegerRow<uint8_t>("bool");
    RegisterConversion("bool", "bool", &CopyBool);
    RegisterConversion("int", "float", &ConvertFloat<int32_t, float>);
    RegisterConversion("int", "Type*", &ConvertToType<int32_t>);
    RegisterConversion("unsigned int", "Type*", &ConvertToType<uint32_t>);
    RegisterConversion("UInt16", "Type*", &ConvertToType<uint16_t>);
    RegisterConversion("SInt16", "Type*", &ConvertToType<int16_t>);
    RegisterConversion("float", "double", &ConvertFloat<float, double>);
    RegisterConversion("double", "float", &ConvertFloat<double, float>);
}

void CleanupStoredValueConversions()
{
    ClearConversions();
}
