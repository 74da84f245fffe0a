// A value of a save record as the player leaves it on disk, for the
// player cases that read a sandbox's save.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

#include "game/services/SaveData.h"

namespace zeruz_test
{
// Entries of key and value after the record's header, keys counted from
// the record's base; -1 when absent.
inline int32_t SavedRecordValue(const std::string& record, int32_t index)
{
    for (size_t at = 12; at + 8 <= record.size(); at += 8)
    {
        int32_t key = 0, value = 0;
        std::memcpy(&key, record.data() + at, 4);
        std::memcpy(&value, record.data() + at + 4, 4);
        if (key == Game::SaveData::kKeyBase + index)
            return value;
    }
    return -1;
}
}  // namespace zeruz_test
