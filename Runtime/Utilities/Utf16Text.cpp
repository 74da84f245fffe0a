/*
 * Fills a UTF-16 text by converting UTF-8, copying units or pointing into a managed string.
 * Assign, BorrowManagedString and assignment first call Release, so an owned buffer is freed
 * before its pointer is replaced. Copies go through CopyUnits and therefore own their units even
 * when the source only borrowed them.
 */
#include "Runtime/Utilities/Utf16Text.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Strings/ConvertUTF.h"

Utf16Text::Utf16Text(const char* utf8, MemLabelId label) : m_Label(label)
{
    Assign(utf8, utf8 != nullptr ? std::strlen(utf8) : 0);
}

Utf16Text::Utf16Text(const Utf16Text& other, MemLabelId label) : m_Label(label)
{
    CopyUnits(other.m_Text, other.m_Length);
}

Utf16Text& Utf16Text::operator=(const Utf16Text& other)
{
    if (this != &other)
    {
        Release();
        CopyUnits(other.m_Text, other.m_Length);
    }
    return *this;
}

void Utf16Text::Release()
{
    if (m_Owns && m_Text != nullptr)
        FreeWithLabel(m_Text, m_Label);
    m_Text = nullptr;
    m_Length = 0;
    m_Owns = false;
}

// Expects the fields to be empty already, because a null or zero-length source returns without
// touching them.
void Utf16Text::CopyUnits(const uint16_t* units, int32_t length)
{
    if (units == nullptr || length <= 0)
        return;
    m_Text = static_cast<uint16_t*>(MallocWithLabel(static_cast<size_t>(length) * 2, 16, m_Label, kAllocateOptionNone, __FILE__, __LINE__));
    std::memcpy(m_Text, units, static_cast<size_t>(length) * 2);
    m_Length = length;
    m_Owns = true;
}

void Utf16Text::Assign(const char* utf8, size_t n)
{
    Release();
    if (utf8 == nullptr || n == 0)
        return;
    // The unit count must fit the int32 length.
    if (n > static_cast<size_t>(INT32_MAX))
    {
        ErrorStringMsg("Utf16Text: text of %zu bytes is too long", n);
        return;
    }
    // Two bytes per input byte are enough: a UTF-8 sequence of 1 to 3 bytes gives one unit, and
    // one of 4 bytes gives two. A 3-byte character reserves 6 bytes and uses 2.
    m_Text = static_cast<uint16_t*>(MallocWithLabel(2 * n, 16, m_Label, kAllocateOptionNone, __FILE__, __LINE__));
    m_Owns = true;
    size_t units = 0;
    if (!UTF8ToUTF16(utf8, n, m_Text, units))
        units = 0;
    m_Length = static_cast<int32_t>(units);
}

void Utf16Text::BorrowManagedString(const void* managedString)
{
    Release();
    if (managedString == nullptr)
        return;
    const char* bytes = static_cast<const char*>(managedString);
    int32_t length = 0;
    std::memcpy(&length, bytes + kManagedStringLengthOffset, sizeof(length));
    if (length <= 0)
        return;
    // The cast drops const only to fit the field. The pointer is good only while the string lives
    // and stays in place.
    m_Text = reinterpret_cast<uint16_t*>(const_cast<char*>(bytes + kManagedStringCharsOffset));
    m_Length = length;
    m_Owns = false;
}
