// The generated operation list against the device's slot table (kept beside
// this file): names in slot order, the operations without a base body, the
// command ids; and the alias map.
#include "Runtime/GfxDevice/GfxDeviceOperationNames.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Reads the slot table from disk and holds the generated operation lists against it, then checks
// name lookup and the null device's call log. ReadSlotTable turns the text into SlotRow values in
// file order, and the first test pairs them with the device list by index, two rows apart. Rows
// past slot 280 are split off first and compared with the Metal list. The other two tests do not
// read the table: one resolves aliases to slots, the other makes calls on a null device and looks
// at what was recorded.
struct SlotRow
{
    int slot;
    std::string name;
    bool pure;
    int command;
};

// Splits each line at the bar character and keeps those with exactly four cells: slot, name, pure
// and command. Other lines are skipped silently. A table that can't be opened gives an empty
// vector, which the caller's size check turns into a failure.
std::vector<SlotRow> ReadSlotTable()
{
    std::ifstream in(ZERUZ_GFX_SLOT_TABLE);
    std::vector<SlotRow> rows;
    std::string line;
    while (std::getline(in, line))
    {
        std::vector<std::string> f;
        std::stringstream ss(line);
        std::string cell;
        while (std::getline(ss, cell, '|'))
            f.push_back(cell);
        if (f.size() != 4)
            continue;
        // A dash means no command and is stored as 0, the same value the range rows get.
        const int command = f[3] == "-" ? 0 : std::atoi(f[3].c_str());
        if (f[0].find(" to ") != std::string::npos)
        {
            // A range of empty operations.
            const int first = std::atoi(f[0].c_str());
            // For a cell such as "10 to 14", atoi stops at the space and gives 10, and the text
            // four characters after the match gives 14. Both ends are included, so five unnamed
            // rows are added and the row index keeps step with the slot number.
            const int last = std::atoi(f[0].substr(f[0].find(" to ") + 4).c_str());
            for (int s = first; s <= last; ++s)
                rows.push_back({s, "", false, 0});
            continue;
        }
        std::string name = f[1];
        // Per-class rows name the threadable device's operation first.
        const size_t paren = name.find(" (");
        // A name cell such as "Foo (Bar)" is cut to "Foo".
        if (paren != std::string::npos)
            name = name.substr(0, paren);
        rows.push_back({std::atoi(f[0].c_str()), name, f[2] == "pure", command});
    }
    return rows;
}
}

TEST(GfxDeviceOperationList, MatchesTheSlotTable)
{
    std::vector<SlotRow> table = ReadSlotTable();
    // The Metal device's own rows follow the device's and are checked below.
    std::vector<SlotRow> metal;
    // Takes rows from the back while their slot is above 280 and puts them at the front of the
    // other vector, so they keep their file order. This relies on those rows standing at the end
    // of the table.
    while (!table.empty() && table.back().slot > 280)
    {
        metal.insert(metal.begin(), table.back());
        table.pop_back();
    }
    ASSERT_EQ(table.size(), 281u) << "slots 0 to 280";
    size_t count = 0;
    const GfxOperationInfo* ops = GetGfxDeviceOperations(&count);
    // With 281 rows the list must hold 279 entries. The check has to stop the test on failure,
    // because the loop below indexes the table with i + 2.
    ASSERT_EQ(count + 2, table.size()) << "the list holds every slot after the two destructors";
    EXPECT_EQ(table[0].name, "destructor");
    EXPECT_EQ(table[1].name, "deleting destructor");
    int pure = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const SlotRow& row = table[i + 2];
        SCOPED_TRACE(testing::Message() << "slot " << row.slot << " " << ops[i].name);
        EXPECT_EQ(ops[i].slot, row.slot);
        EXPECT_EQ(ops[i].slot, static_cast<int>(i) + 2) << "slots follow one another";
        // Counted before the early continues below, so the total of 58 covers the whole list.
        pure += ops[i].pure ? 1 : 0;
        // Rows expanded from a range have an empty name. The operation's own name is not compared
        // here, but it must have a body and no command.
        if (row.name.empty() || row.name == "an empty query")
        {
            EXPECT_FALSE(ops[i].pure);
            EXPECT_EQ(ops[i].command, 0);
            continue;
        }
        // The table describes this slot instead of naming its operation, so the list's name can't
        // be compared with it.
        if (row.slot == 279)
        {
            EXPECT_EQ(row.name, "empty hook");
            continue;
        }
        EXPECT_EQ(row.name, ops[i].name);
        EXPECT_EQ(row.pure, ops[i].pure);
        // Slot 280 has its name and pure flag compared, but not its command.
        if (row.slot != 280)
        {
            EXPECT_EQ(row.command, ops[i].command);
        }
    }
    EXPECT_EQ(pure, 58) << "operations without a base body";

    size_t clientCount = 0;
    const GfxOperationInfo* client = GetGfxClientOperations(&clientCount);
    ASSERT_EQ(clientCount, 2u);
    EXPECT_STREQ(client[0].name, "PushRecordingContext");
    EXPECT_STREQ(client[1].name, "PopRecordingContext");
    EXPECT_EQ(client[1].command, 10137);

    size_t metalCount = 0;
    const GfxOperationInfo* metalOps = GetGfxMetalOperations(&metalCount);
    ASSERT_EQ(metalCount, metal.size());
    for (size_t i = 0; i < metalCount; ++i)
    {
        SCOPED_TRACE(testing::Message() << "slot " << metal[i].slot);
        EXPECT_EQ(metalOps[i].slot, metal[i].slot);
        EXPECT_EQ(metalOps[i].slot, 291 + static_cast<int>(i)) << "after the OpenGL ES device's 281 to 290";
        EXPECT_EQ(metal[i].name, metalOps[i].name);
        EXPECT_FALSE(metalOps[i].pure);
        // Name lookup also covers the Metal operations, not just the device's own list.
        EXPECT_EQ(FindGfxOperationSlot(metalOps[i].name), metalOps[i].slot);
    }
}

TEST(GfxDeviceOperationList, AliasesResolveToOneSlotOrAGLESOperation)
{
    size_t glesCount = 0;
    const GfxOperationInfo* gles = GetGfxGLESOperations(&glesCount);
    ASSERT_EQ(glesCount, 10u);
    for (size_t i = 0; i < glesCount; ++i)
        EXPECT_EQ(gles[i].slot, 281 + static_cast<int>(i));

    size_t count = 0;
    const GfxOperationAlias* aliases = GetGfxOperationAliases(&count);
    ASSERT_GT(count, 0u);
    for (size_t i = 0; i < count; ++i)
    {
        SCOPED_TRACE(aliases[i].alias);
        const int slot = FindGfxOperationSlot(aliases[i].alias);
        // Slot 2 is the first after the two destructors and 290 the last OpenGL ES one, so an
        // alias may not lead to a Metal operation.
        EXPECT_GE(slot, 2);
        EXPECT_LE(slot, 290);
        EXPECT_EQ(slot, FindGfxOperationSlot(aliases[i].canonical)) << "an alias names its canonical operation";
    }
    EXPECT_EQ(FindGfxOperationSlot("GetContextLevel"), 5);
    EXPECT_EQ(FindGfxOperationSlot("SynchronizeFrameStats"), 194);
    EXPECT_EQ(FindGfxOperationSlot("UpdateTextureByCallback"), 217);
    EXPECT_EQ(FindGfxOperationSlot("BlendBarrier"), 281);
    EXPECT_EQ(FindGfxOperationSlot("InvalidateDepthStencil"), 286);
    // An unknown name gives -1, which can't be mistaken for a slot.
    EXPECT_EQ(FindGfxOperationSlot("NoSuchOperation"), -1);
}

TEST(GfxDeviceOperationList, NullDeviceLogsOperationsAndArguments)
{
    GfxDeviceNull device;
    device.EnableCallLog(true);
    device.SetViewport(RectInt{1, 2, 30, 40});
    device.SetSRGBWrite(true);
    device.BeforeNativePluginEvent();
    const std::vector<GfxCallRecord>& log = device.GetCallLog();
    // Three calls leave four records, because BeforeNativePluginEvent goes on to call
    // InvalidateState.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_STREQ(log[0].name, "SetViewport");
    EXPECT_EQ(log[0].slot, 49);
    EXPECT_EQ(log[0].arguments, "(1,2,30,40)");
    EXPECT_EQ(log[1].arguments, "true");
    EXPECT_STREQ(log[2].name, "BeforeNativePluginEvent");
    EXPECT_STREQ(log[3].name, "InvalidateState") << "the base body's own call is logged too";
    EXPECT_EQ(device.GetCallCount(2), 1u);
    // The setters keep their values as well as logging them, so the getters return what was set.
    EXPECT_TRUE(device.GetSRGBWrite());
    EXPECT_EQ(device.GetViewport(), (RectInt{1, 2, 30, 40}));
}
