/*
 * Checks the bytes that BlobWriter produces for pointers, which are stored as distances from the
 * pointer field to its target. The target platform given to the constructor decides whether such
 * an offset takes 8 or 4 bytes. Tests follow an offset by adding it to the field's own position,
 * and the last one checks that equal targets can share their bytes.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Serialize/BlobWriter.h"

namespace
{
// Copies the bytes out because the position need not be aligned for a direct read. A 4-byte offset
// is widened with its sign, so negative distances survive.
int64_t OffsetAt(const std::vector<uint8_t>& data, size_t at, bool wide)
{
    if (wide)
    {
        int64_t v;
        std::memcpy(&v, data.data() + at, 8);
        return v;
    }
    int32_t v;
    std::memcpy(&v, data.data() + at, 4);
    return v;
}

TEST(BlobWriter, OffsetWidthFollowsTheTargetPlatform)
{
    const struct
    {
        int platform;
        bool wide;
    } cases[] = {{-2, true}, {19, true}, {24, true}, {25, true}, {9, false}, {13, false}};
    for (const auto& c : cases)
    {
        std::vector<uint8_t> data;
        BlobWriter writer(data, c.platform);
        EXPECT_EQ(writer.UsesWideOffsets(), c.wide) << c.platform;
    }
}

TEST(BlobWriter, PointersStoreTheDistanceToTheirTargets)
{
    for (int platform : {-2, 9})
    {
        std::vector<uint8_t> data;
        BlobWriter writer(data, platform);
        const bool wide = writer.UsesWideOffsets();
        const size_t width = wide ? 8 : 4;
        // A record: one int, a pointer to a float, a null pointer, one int.
        const int32_t first = 11, last = 22;
        writer.Transfer(first);
        BlobOffsetPtrInfo info;
        writer.TransferOffsetPtr(true, 4, &info);
        const float target = 1.5f;
        writer.Transfer(target);
        EXPECT_EQ(info.fieldPosition % width, 0u);
        // The target directly follows its field, so the stored distance equals the width: 8 or 4.
        EXPECT_EQ(info.targetPosition, info.fieldPosition + width);
        const int64_t offset = OffsetAt(data, info.fieldPosition, wide);
        float read;
        std::memcpy(&read, data.data() + info.fieldPosition + offset, 4);
        EXPECT_EQ(read, 1.5f) << platform;
        // A null pointer stores 0 and the next value follows it directly.
        BlobOffsetPtrInfo none;
        const size_t before = data.size();
        writer.TransferOffsetPtr(false, 4, &none);
        EXPECT_EQ(none.fieldPosition, 0xFFFFFu);
        // Leaves room for the field itself and for up to one width of alignment padding before it.
        EXPECT_LE(data.size(), before + 2 * width);
        EXPECT_EQ(OffsetAt(data, data.size() - width, wide), 0);
        writer.Transfer(last);
        int32_t after;
        std::memcpy(&after, data.data() + data.size() - 4, 4);
        EXPECT_EQ(after, 22);
    }
}

TEST(BlobWriter, ReduceCopySharesAnIdenticalTarget)
{
    std::vector<uint8_t> data;
    BlobWriter writer(data, 9);
    writer.SetReduceCopy(true);
    const int32_t value = 0x12345678;
    const int32_t head = 1;
    writer.Transfer(head);
    BlobOffsetPtrInfo a, b;
    writer.TransferOffsetPtr(true, 4, &a);
    writer.Transfer(value);
    writer.ReduceCopy(a, 4);
    const size_t before = data.size();
    // The second pointer is a field of the first area; its target equals
    // the first target.
    writer.TransferOffsetPtr(true, 4, &b);
    writer.Transfer(value);
    writer.ReduceCopy(b, 4);
    // The second target's 4 bytes are taken back, so the blob grows by no more than the new offset
    // field.
    EXPECT_LE(data.size(), before + 4);
    int32_t shared;
    // Follows b's own offset, which must now lead to an equal value that is already in the blob.
    std::memcpy(&shared, data.data() + b.fieldPosition + OffsetAt(data, b.fieldPosition, false), 4);
    EXPECT_EQ(shared, value);
}

} // namespace
