// The resource id table: pages made on first write, the id range, and
// writers from two threads meeting on one missing page.
#include "Runtime/GfxDevice/ResourceIdMap.h"
#include "Runtime/Logging/LogAssert.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::vector<std::string> g_Errors;

bool Capture(const LogEntry& entry)
{
    g_Errors.emplace_back(entry.message);
    return false;
}

TEST(ResourceIdMap, PagesAreMadeOnFirstWriteAndIdsPastTheRangeAreRefused)
{
    auto map = std::make_unique<ResourceIdMap>();
    int a = 0, b = 0;
    EXPECT_EQ(map->GetResource(5), nullptr);
    EXPECT_FALSE(map->HasPage(0));
    map->UpdateResource(5, &a);
    EXPECT_TRUE(map->HasPage(0));
    EXPECT_EQ(map->GetResource(5), &a);
    EXPECT_EQ(map->GetResource(6), nullptr);
    EXPECT_EQ(map->GetResource(1024), nullptr) << "another page, still missing";

    // The last id works and makes the last page.
    map->UpdateResource(1048575, &b);
    EXPECT_TRUE(map->HasPage(1023));
    EXPECT_EQ(map->GetResource(1048575), &b);

    g_Errors.clear();
    SetLogEntryCallback(&Capture);
    map->UpdateResource(1048576, &a);
    EXPECT_EQ(map->GetResource(1048576), nullptr);
    SetLogEntryCallback(nullptr);
    ASSERT_EQ(g_Errors.size(), 2u);
    EXPECT_EQ(g_Errors[0], "Resource ID out of range in UpdateResource: 1048576 (max is 1048575)");
    EXPECT_EQ(g_Errors[1], "Resource ID out of range in GetResource: 1048576 (max is 1048575)");
}

TEST(ResourceIdMap, TwoThreadsWritingIntoOneMissingPageBothKeepTheirEntries)
{
    for (int round = 0; round < 20; ++round)
    {
        auto map = std::make_unique<ResourceIdMap>();
        std::vector<int> values(64);
        auto writer = [&](uint32_t first) {
            for (uint32_t i = first; i < 64; i += 2)
                map->UpdateResource(3 * 1024 + i, &values[i]);
        };
        std::thread t1(writer, 0), t2(writer, 1);
        // A reader sees either nothing or the written pointer, never junk.
        for (uint32_t i = 0; i < 64; ++i)
        {
            void* seen = map->GetResource(3 * 1024 + i);
            EXPECT_TRUE(seen == nullptr || seen == &values[i]);
        }
        t1.join();
        t2.join();
        for (uint32_t i = 0; i < 64; ++i)
            ASSERT_EQ(map->GetResource(3 * 1024 + i), &values[i]) << i;
    }
}
}
