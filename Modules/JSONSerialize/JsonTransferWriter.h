// A transfer kind that builds a JSON document: a record transfers its fields
// one by one (name and meta flags) and the document is then written compact
// or indented.  The RapidJSON document stays inside the .cpp so that its
// headers reach no other unit.
#pragma once

#include "Runtime/Strings/String.h"

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

class JsonTransferWriter
{
public:
    // Instruction flag: fields marked kSkipWhenAsked are left out.
    static constexpr uint32_t kSkipMarkedFields = 2;
    static constexpr uint32_t kSkipWhenAsked = 0x80000;
    // Meta flag: an unsigned 64-bit value is written as 16 hexadecimal digits.
    static constexpr uint32_t kHex64 = 0x01000000;

    explicit JsonTransferWriter(uint32_t instructionFlags = 0, const char* rootName = nullptr);
    ~JsonTransferWriter();
    JsonTransferWriter(const JsonTransferWriter&) = delete;
    JsonTransferWriter& operator=(const JsonTransferWriter&) = delete;

    void Transfer(core::string& value, const char* name, uint32_t metaFlags = 0);
    void Transfer(bool& value, const char* name, uint32_t metaFlags = 0);
    void Transfer(uint8_t& value, const char* name, uint32_t metaFlags = 0);
    void Transfer(int32_t& value, const char* name, uint32_t metaFlags = 0);
    void Transfer(int16_t& value, const char* name, uint32_t metaFlags = 0);
    void Transfer(uint32_t& value, const char* name, uint32_t metaFlags = 0);
    void Transfer(uint64_t& value, const char* name, uint32_t metaFlags = 0);
    void Transfer(std::vector<core::string>& values, const char* name, uint32_t metaFlags = 0);

    // Arrays of records: an array whose elements are transferred as "data".
    template<class T>
    void Transfer(std::vector<T>& values, const char* name, uint32_t metaFlags = 0)
    {
        if (!BeginField(name, metaFlags))
            return;
        SetArray();
        for (T& v : values)
            Transfer(v, "data", 0);
        EndField();
    }

    // A record: an object of its own transfers, in their order.
    template<class T, class = std::enable_if_t<std::is_class_v<T>>>
    void Transfer(T& record, const char* name, uint32_t metaFlags = 0)
    {
        if (!BeginField(name, metaFlags))
            return;
        SetObject();
        record.Transfer(*this);
        EndField();
    }

    // The current node becomes a copy of the text (up to its first NUL).
    void SetString(const char* text);
    // Writes the document into `out`, replacing its contents; pretty output
    // indents by 4 blanks.
    void OutputToString(core::string& out, bool pretty = false) const;

    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return true; }
    void Align() {}
    void SetVersion(int) {}

private:
    struct Impl;
    // False when the field is to be skipped; otherwise pushes its flags and
    // starts a fresh current node under the name.
    bool BeginField(const char* name, uint32_t metaFlags);
    // Closes the current node in its parent and pops.
    void EndField();
    void SetObject();
    void SetArray();
    uint32_t EffectiveFlags() const;

    std::unique_ptr<Impl> m_Impl;
};
