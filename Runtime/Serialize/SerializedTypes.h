// Small value types with a fixed serialized form.
#pragma once
#include <cstdint>

struct GUID
{
    uint32_t data[4] = {0, 0, 0, 0};
    bool operator==(const GUID& o) const { return data[0] == o.data[0] && data[1] == o.data[1] && data[2] == o.data[2] && data[3] == o.data[3]; }
    bool IsZero() const { return (data[0] | data[1] | data[2] | data[3]) == 0; }
};

struct Hash128
{
    uint8_t bytes[16] = {};
    bool operator==(const Hash128& o) const
    {
        for (int i = 0; i < 16; ++i)
            if (bytes[i] != o.bytes[i])
                return false;
        return true;
    }
    bool IsZero() const
    {
        for (uint8_t b : bytes)
            if (b != 0)
                return false;
        return true;
    }
};

// A reference kept as an instance ID.
template<class T>
struct PPtr
{
    int32_t m_InstanceID = 0;
};
