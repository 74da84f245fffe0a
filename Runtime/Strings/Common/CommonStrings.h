// The built-in block of common strings (type names and common field names)
// and SharedString, a one-pointer string that points into the block when its
// text is a common string and to a reference-counted heap copy otherwise.
//
// The block's byte offsets are part of the serialized type-tree format: a
// type-tree string offset with bit 31 set points into this block.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Runtime/Memory/MemLabel.h"
#include "Runtime/Utilities/dynamic_array.h"

// The block: 108 NUL-terminated strings without gaps, 1,153 bytes.
const char* GetCommonStringBlock();
constexpr size_t kCommonStringBlockSize = 1153;
constexpr size_t kCommonStringCount = 108;
// The text at an offset into the block; null for an offset outside it.
const char* GetCommonStringAtOffset(uint32_t offset);
// The offset of a pointer into the block, or -1 when it is not inside.
int32_t GetCommonStringOffset(const char* text);
inline bool IsCommonStringPointer(const char* p)
{
    const char* block = GetCommonStringBlock();
    return p >= block && p < block + kCommonStringBlockSize;
}

class CommonStringTable
{
public:
    static constexpr int kBucketCount = 21;

    struct Entry
    {
        uint32_t hash;
        const char* text;
    };

    explicit CommonStringTable(MemLabelId label);
    ~CommonStringTable();
    CommonStringTable(const CommonStringTable&) = delete;
    CommonStringTable& operator=(const CommonStringTable&) = delete;

    // A pointer into the block for a common string; null otherwise and for
    // a null text.  A pointer already inside the block is returned as is.
    const char* Find(const char* text) const;
    // The same for text that need not be NUL-terminated.
    const char* Find(const char* text, size_t length) const;

    size_t GetBucketSize(int bucket) const { return m_Buckets[bucket].size(); }
    size_t GetBucketCapacity(int bucket) const { return m_Buckets[bucket].capacity(); }
    const Entry& GetBucketEntry(int bucket, size_t i) const { return m_Buckets[bucket][i]; }
    MemLabelId GetMemoryLabel() const { return m_Label; }

private:
    MemLabelId m_Label;
    dynamic_array<Entry> m_Buckets[kBucketCount];
};

// 32-bit FNV-1a over bytes taken as unsigned.
uint32_t CommonStringHash(const char* text, size_t length);

// The table, built by a static initialiser of order -1; null before that.
const CommonStringTable* GetCommonStringTable();

class SharedString
{
public:
    SharedString() noexcept : m_Text(nullptr) {}
    SharedString(const char* text, MemLabelId label = kMemString) : m_Text(nullptr) { AssignCString(text, label); }
    SharedString(const SharedString& other) noexcept;
    SharedString& operator=(const SharedString& other) noexcept
    {
        Assign(other);
        return *this;
    }
    ~SharedString() { Release(); }

    // A null text gives a null string.
    void AssignCString(const char* text, MemLabelId label);
    void AssignText(const char* text, size_t length, MemLabelId label);
    void Assign(const SharedString& other) noexcept;
    // Leaves the (common) empty string, not a null string.
    void Clear() noexcept;

    const char* c_str() const noexcept { return m_Text; }
    bool IsNull() const noexcept { return m_Text == nullptr; }
    bool IsCommonString() const noexcept { return m_Text != nullptr && IsCommonStringPointer(m_Text); }
    // References to a heap text; 0 for null and common strings.
    int32_t GetRefCount() const noexcept;
    bool operator==(const SharedString& other) const noexcept;
    bool operator!=(const SharedString& other) const noexcept { return !(*this == other); }

private:
    void Release() noexcept;

    const char* m_Text;
};
