// UTF-16 text that is either owned (converted here from UTF-8) or borrowed
// from a managed string, which is never freed here.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Runtime/Memory/MemLabel.h"

class Utf16Text
{
public:
    explicit Utf16Text(MemLabelId label = kMemUtility) : m_Label(label) {}
    Utf16Text(const char* utf8, MemLabelId label);
    Utf16Text(const Utf16Text& other) : Utf16Text(other, other.m_Label) {}
    Utf16Text(const Utf16Text& other, MemLabelId label);
    Utf16Text& operator=(const Utf16Text& other);
    ~Utf16Text() { Release(); }

    // Converts n bytes of UTF-8; invalid text gives length 0.
    void Assign(const char* utf8, size_t n);
    // Refers to a managed string's characters without copying; null or empty
    // gives no text.
    void BorrowManagedString(const void* managedString);

    const uint16_t* GetText() const { return m_Text; }
    int32_t GetLength() const { return m_Length; }
    bool OwnsText() const { return m_Owns; }

private:
    void Release();
    void CopyUnits(const uint16_t* units, int32_t length);

    uint16_t* m_Text = nullptr;
    int32_t m_Length = 0;
    bool m_Owns = false;
    MemLabelId m_Label;
};

// Managed string layout: int32 length at byte 16, UTF-16 characters from 20.
enum : size_t { kManagedStringLengthOffset = 16, kManagedStringCharsOffset = 20 };
