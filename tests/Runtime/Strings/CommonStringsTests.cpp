/*
 * Checks the block of common strings, the hash table over it and the SharedString class that
 * points into it. The block is one run of zero-terminated texts, and a text's offset from the
 * start is its stored identity. WalkBlock recovers the offsets from the bytes themselves, and the
 * first two tests compare the lookups with that walk. The last two follow SharedString, which uses
 * the block's own pointer for a common text and a counted heap block for other text.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Strings/Common/CommonStrings.h"

namespace
{
struct CommonStrings : ::testing::Test
{
    // GoogleTest calls this once before the first test of the suite, not before each test.
    static void SetUpTestSuite() { ExecuteStaticInitializers(); }
};

// Offsets of the block's strings, walked from its start.
std::vector<std::pair<std::string, uint32_t>> WalkBlock()
{
    std::vector<std::pair<std::string, uint32_t>> out;
    const char* block = GetCommonStringBlock();
    for (uint32_t offset = 0; offset < kCommonStringBlockSize;)
    {
        std::string s(block + offset);
        out.emplace_back(s, offset);
        // The extra one steps over the terminator: "AABB" at 0 has 4 characters, so
        // "AnimationClip" starts at 5. An empty string still moves the walk on by one, so the loop
        // ends.
        offset += static_cast<uint32_t>(s.size()) + 1;
    }
    return out;
}
}

TEST_F(CommonStrings, BlockOffsetsAreTheFileFormat)
{
    auto strings = WalkBlock();
    ASSERT_EQ(kCommonStringCount, strings.size());
    // The last entry is the empty string, a lone terminator at 1152. That makes 1153 the first
    // offset outside the block, which is checked below.
    EXPECT_EQ(1152u, strings.back().second);
    EXPECT_EQ("", strings.back().first);
    struct Case { const char* text; uint32_t offset; };
    // Adding, removing or reordering a string shifts the offsets of those after it, and these
    // pinned values then fail.
    const Case cases[] = {
        {"AABB", 0}, {"AnimationClip", 5}, {"char", 81}, {"m_Name", 427}, {"string", 840}, {"UInt64", 921}, {"vector", 981},
    };
    for (const Case& c : cases)
    {
        EXPECT_STREQ(c.text, GetCommonStringAtOffset(c.offset));
        // GetCommonStringOffset goes by address, not by text. The SharedString supplies the
        // pointer into the block that it needs; the plain literal "AABB" further down has the
        // right text but gives -1.
        SharedString s(c.text);
        EXPECT_EQ(static_cast<int32_t>(c.offset), GetCommonStringOffset(s.c_str())) << c.text;
    }
    EXPECT_EQ(nullptr, GetCommonStringAtOffset(1153));
    EXPECT_EQ(nullptr, GetCommonStringAtOffset(0x7FFFFFFF));
    EXPECT_EQ(-1, GetCommonStringOffset("AABB"));
}

TEST_F(CommonStrings, TableFindsEveryStringOnce)
{
    const CommonStringTable* table = GetCommonStringTable();
    ASSERT_NE(nullptr, table);
    size_t total = 0;
    for (int b = 0; b < CommonStringTable::kBucketCount; ++b)
    {
        EXPECT_EQ(table->GetBucketSize(b), table->GetBucketCapacity(b)) << "bucket " << b << " not shrunk";
        for (size_t i = 0; i < table->GetBucketSize(b); ++i)
        {
            const CommonStringTable::Entry& e = table->GetBucketEntry(b, i);
            EXPECT_EQ(e.hash, CommonStringHash(e.text, std::strlen(e.text)));
            // An entry sits in the bucket given by its hash modulo the bucket count, so a lookup
            // has to search one bucket only.
            EXPECT_EQ(static_cast<uint32_t>(b), e.hash % CommonStringTable::kBucketCount);
            ++total;
        }
    }
    EXPECT_EQ(kCommonStringCount, total);
    // FNV-1a reference values.
    EXPECT_EQ(0x811C9DC5u, CommonStringHash("", 0));
    EXPECT_EQ(0xE40C292Cu, CommonStringHash("a", 1));
    EXPECT_EQ(0xBF9CF968u, CommonStringHash("foobar", 6));

    for (const auto& [text, offset] : WalkBlock())
    {
        // The walk includes the empty string, so both forms of Find must also turn a text of
        // length 0 into the pointer at 1152.
        std::string copy = text; // a pointer outside the block
        EXPECT_EQ(GetCommonStringBlock() + offset, table->Find(copy.c_str())) << text;
        EXPECT_EQ(GetCommonStringBlock() + offset, table->Find(copy.data(), copy.size())) << text;
    }
    EXPECT_EQ(nullptr, table->Find(nullptr));
    EXPECT_EQ(nullptr, table->Find("m_name")); // exact text only
    EXPECT_EQ(nullptr, table->Find("m_Name2"));
    // A pointer inside the block is returned as it is, even mid-string.
    const char* inside = GetCommonStringBlock() + 10;
    EXPECT_EQ(inside, table->Find(inside));
    // A length-bounded text that is a prefix of a common string is not it.
    EXPECT_EQ(nullptr, table->Find("m_Name", 3));
    // The length bounds the text, and no terminator is needed at its end: 4 characters of
    // "AABBxyz" are "AABB", found at offset 0.
    EXPECT_EQ(GetCommonStringAtOffset(0), table->Find("AABBxyz", 4));
}

TEST_F(CommonStrings, SharedStringSharesAndCounts)
{
    SharedString a("m_Name");
    SharedString b;
    // Length 6 cuts off the exclamation mark and leaves "m_Name", so b ends up on the same block
    // pointer as a.
    b.AssignText("m_Name!", 6, kMemDefault);
    EXPECT_TRUE(a.IsCommonString());
    EXPECT_EQ(a.c_str(), b.c_str());
    // Common texts are not counted, so the count stays 0 although two strings share the pointer.
    EXPECT_EQ(0, a.GetRefCount());

    SharedString h;
    h.AssignCString("not a common string", kMemTempAlloc);
    EXPECT_FALSE(h.IsCommonString());
    EXPECT_EQ(1, h.GetRefCount());
    const char* text = h.c_str();
    {
        SharedString c1(h);
        SharedString c2;
        c2 = c1;
        EXPECT_EQ(text, c1.c_str());
        EXPECT_EQ(text, c2.c_str());
        // The three holders are h, c1 and c2. The latter two go at the end of the scope, which
        // brings the count back to 1.
        EXPECT_EQ(3, h.GetRefCount());
        SharedString& alias = c2;
        c2 = alias; // self-assignment keeps the count
        EXPECT_EQ(3, h.GetRefCount());
    }
    EXPECT_EQ(1, h.GetRefCount()); // the last release below frees the block

    SharedString piece;
    piece.AssignCString("a longer shared text", kMemDefault);
    // The source lies inside the buffer that piece itself holds, so the new text must be copied
    // before the old buffer is released. Skipping 2 characters and taking 6 gives "longer".
    piece.AssignText(piece.c_str() + 2, 6, kMemDefault); // from its own text
    EXPECT_STREQ("longer", piece.c_str());
    EXPECT_TRUE(piece == SharedString("longer"));
    EXPECT_FALSE(piece == SharedString("longe"));

    // Clear leaves the empty common string, not null. The two states differ: n below stays null
    // and does not compare equal to the cleared h.
    h.Clear();
    EXPECT_FALSE(h.IsNull());
    EXPECT_STREQ("", h.c_str());
    EXPECT_EQ(GetCommonStringAtOffset(1152), h.c_str());

    SharedString n(nullptr);
    EXPECT_TRUE(n.IsNull());
    n.AssignCString(nullptr, kMemDefault);
    EXPECT_TRUE(n.IsNull());
    EXPECT_FALSE(n == h);
}

TEST_F(CommonStrings, CopiesReleasedOnManyThreads)
{
    SharedString source;
    source.AssignCString("shared across threads", kMemDefault);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        // Each round takes two references to the shared text and drops them again, 8000 rounds
        // over the four threads. A failing ASSERT leaves this lambda only, so the other threads
        // run on.
        threads.emplace_back([&source] {
            for (int i = 0; i < 2000; ++i)
            {
                SharedString copy(source);
                SharedString other;
                other = copy;
                ASSERT_STREQ("shared across threads", other.c_str());
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    // The count can be read only after the joins. A lost increment or decrement in any round would
    // leave it at something other than 1.
    EXPECT_EQ(1, source.GetRefCount());
}
