/*
 * Fills the crash log buffer with numbered messages and compares what it returns, oldest first,
 * after wrapping, cutting and resizing. Since each message carries its number, the expected lists
 * show directly which entries were dropped and whether the order held.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/CrashReporting/CrashReportLogBuffer.h"

namespace
{
// Both ends are included. Message i gets time 1000 + i and frame i, so the fields follow from the
// text: "m12" has 1012 and 12.
void AddNumbered(CrashReportLogBuffer& buffer, int from, int to)
{
    for (int i = from; i <= to; ++i)
        buffer.Add(("m" + std::to_string(i)).c_str(), 1000 + i, i, 3);
}

std::vector<std::string> Messages(CrashReportLogBuffer& buffer)
{
    std::vector<std::string> out;
    for (const CrashReportLogEntry& e : buffer.GetOrdered())
        out.push_back(e.message.c_str());
    return out;
}

typedef std::vector<std::string> Texts;

TEST(CrashReportLogBufferTest, StartsWithTenSlotsAndWrapsOldestFirst)
{
    CrashReportLogBuffer buffer;
    EXPECT_EQ(buffer.GetSlotCount(), 10u);
    EXPECT_TRUE(buffer.GetOrdered().empty());
    // Twelve messages for ten slots: m11 and m12 replace m1 and m2, so the list starts at m3.
    AddNumbered(buffer, 1, 12);
    EXPECT_EQ(Messages(buffer), (Texts{"m3", "m4", "m5", "m6", "m7", "m8", "m9", "m10", "m11", "m12"}));
    const CrashReportLogEntry last = buffer.GetOrdered().back();
    EXPECT_EQ(last.ts, 1012u);
    EXPECT_EQ(last.frame, 12u);
    EXPECT_EQ(last.type, 3);
}

TEST(CrashReportLogBufferTest, KeepsTheFirst1024BytesOfALongMessage)
{
    CrashReportLogBuffer buffer;
    const std::string exact(1024, 'a');
    // The two-byte character would fill bytes 1024 and 1025. Half a character may not be kept, so
    // the cut falls back to 1023 bytes.
    const std::string longer = std::string(1023, 'b') + "\xC3\xA9" + "tail";  // the second byte of the character is byte 1025
    buffer.Add(exact.c_str(), 1, 0, 3);
    buffer.Add(longer.c_str(), 2, 0, 3);
    EXPECT_EQ(Messages(buffer), (Texts{exact, std::string(1023, 'b')}));
}

TEST(CrashReportLogBufferTest, ASizeAboveFiftyIsRefusedAndTheBufferKept)
{
    CrashReportLogBuffer buffer;
    AddNumbered(buffer, 1, 2);
    core::string error;
    // The setter refuses a size above the limit and changes nothing, whereas Resize lowers it to
    // 50. The limit itself is accepted.
    EXPECT_FALSE(SetCrashReportLogBufferSize(buffer, 60, error));
    EXPECT_STREQ(error.c_str(), "logBufferSize must be less than or equal to 50");
    EXPECT_EQ(buffer.GetSlotCount(), 10u);
    EXPECT_EQ(Messages(buffer), (Texts{"m1", "m2"}));

    core::string none;
    EXPECT_TRUE(SetCrashReportLogBufferSize(buffer, 50, none));
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(buffer.GetSlotCount(), 50u);
    // Resize itself caps what it is asked for.
    buffer.Resize(80);
    EXPECT_EQ(buffer.GetSlotCount(), 50u);
}

TEST(CrashReportLogBufferTest, NoSlotsKeepNothing)
{
    CrashReportLogBuffer buffer;
    AddNumbered(buffer, 1, 4);
    // Going to zero slots discards m1 to m4, and the two messages added afterwards must be dropped
    // without failing.
    buffer.Resize(0);
    AddNumbered(buffer, 5, 6);
    EXPECT_EQ(buffer.GetSlotCount(), 0u);
    EXPECT_TRUE(buffer.GetOrdered().empty());
}

TEST(CrashReportLogBufferTest, ResizeKeepsTheNewestOldestFirstAndContinuesAfterThem)
{
    // Ten slots holding three, made five: the three stay and the next goes
    // into slot 3.
    CrashReportLogBuffer grow;
    AddNumbered(grow, 1, 3);
    grow.Resize(5);
    EXPECT_EQ(Messages(grow), (Texts{"m1", "m2", "m3"}));
    AddNumbered(grow, 4, 4);
    EXPECT_EQ(Messages(grow), (Texts{"m1", "m2", "m3", "m4"}));
    AddNumbered(grow, 5, 6);  // full at 5, then the oldest goes
    EXPECT_EQ(Messages(grow), (Texts{"m2", "m3", "m4", "m5", "m6"}));

    // Three slots after five messages: the last three, and the next
    // replaces the oldest.
    CrashReportLogBuffer shrink;
    AddNumbered(shrink, 1, 5);
    shrink.Resize(3);
    EXPECT_EQ(Messages(shrink), (Texts{"m3", "m4", "m5"}));
    AddNumbered(shrink, 6, 6);
    EXPECT_EQ(Messages(shrink), (Texts{"m4", "m5", "m6"}));

    // A wrapped buffer shrunk keeps its newest in order.
    CrashReportLogBuffer wrapped;
    // With ten slots, m11 to m13 overwrite the first three, so the newest four run across the end
    // of the storage. A resize that copied slots in storage order would mix them up.
    AddNumbered(wrapped, 1, 13);
    wrapped.Resize(4);
    EXPECT_EQ(Messages(wrapped), (Texts{"m10", "m11", "m12", "m13"}));
}
}
