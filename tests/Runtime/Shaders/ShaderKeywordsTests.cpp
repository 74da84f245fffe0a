/*
 * Checks the two process-wide registries that turn shader keywords and shader tags into small
 * integers, and the 256-bit set that holds keywords by index. Both registries start with built-in
 * names at fixed indices and hand out the next free number for a new name, so an index depends on
 * what ran before. Tests therefore compare with the current count and use names made fresh, or
 * rebuild the registry with its cleanup and init calls. Keywords are case-sensitive and limited to
 * 256, while tags ignore ASCII case.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Utilities/LogMessageOnce.h"
#include "tests/Runtime/Shaders/LogCapture.h"
#include "tests/support/FreshName.h"

namespace
{
std::string SetToString(const ShaderKeywordSet& set)
{
    core::string text;
    ShaderKeywordSetToString(set, text);
    return text.c_str();
}

TEST(ShaderKeywords, BuiltinIndicesAndTheFirstNewOne)
{
    EXPECT_EQ(CreateShaderKeyword("SPOT"), 0);
    EXPECT_EQ(CreateShaderKeyword("FOG_EXP"), 18);
    EXPECT_EQ(CreateShaderKeyword("ZERUZ_HDR_ON"), 23);
    EXPECT_EQ(CreateShaderKeyword("EDITOR_VISUALIZATION"), 32);
    EXPECT_EQ(GetShaderKeywordIndex("_EMISSION"), 20);
    const int count = GetShaderKeywordCount();
    // The built-in keywords take 0 to 32. Other tests may have added more, so only a lower bound
    // holds here.
    ASSERT_GE(count, 33);
    // Case matters.
    const ShaderKeyword spot = CreateShaderKeyword("spot");
    EXPECT_GE(spot, 33);
    EXPECT_EQ(CreateShaderKeyword("spot"), spot);
    EXPECT_EQ(std::string(GetShaderKeywordName(spot).c_str()), "spot");
    // The registry lives as long as the process: a name no case used yet is
    // the one that comes next.
    const int next = GetShaderKeywordCount();
    const std::string fresh = FreshName("FRESH_KEYWORD");
    EXPECT_EQ(CreateShaderKeyword(fresh.c_str()), next);
    EXPECT_EQ(GetShaderKeywordCount(), next + 1);
    EXPECT_EQ(std::string(GetShaderKeywordName(0).c_str()), "SPOT");
    // Holds while fewer than 256 keywords are registered; the test that fills the registry
    // rebuilds it for this reason.
    EXPECT_TRUE(GetShaderKeywordName(255).empty());
    EXPECT_TRUE(GetShaderKeywordName(-1).empty());
    EXPECT_TRUE(GetShaderKeywordName(1000).empty());
}

TEST(ShaderKeywords, ParseAndPrint)
{
    ShaderKeywordSet set;
    // Set before parsing to show that parsing replaces the contents: the count afterwards is 2,
    // not 3.
    set.Enable(200);
    ParseShaderKeywordString(" FOG_EXP  SPOT ", set);
    EXPECT_EQ(set.Count(), 2);
    EXPECT_TRUE(set.IsEnabled(18));
    EXPECT_TRUE(set.IsEnabled(0));
    EXPECT_EQ(set.GetWord(0), (uint64_t(1) << 18) | 1u);
    // Not ascending index order, since SPOT is 0 and FOG_EXP is 18. The texts here and below agree
    // with the byte order of the names, where 'Z' (0x5A) comes before '_' (0x5F).
    EXPECT_EQ(SetToString(set), "FOG_EXP SPOT");

    ShaderKeywordSet emission;
    emission.Enable(CreateShaderKeyword("_EMISSION"));
    emission.Enable(CreateShaderKeyword("ZERUZ_HDR_ON"));
    EXPECT_EQ(SetToString(emission), "ZERUZ_HDR_ON _EMISSION");

    ShaderKeywordSet empty;
    ParseShaderKeywordString("", empty);
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(SetToString(empty), "");
    ParseShaderKeywordString("   ", empty);
    EXPECT_TRUE(empty.IsEmpty());

    // High words and a text longer than the stack scratch buffer.
    std::string longText(2500, ' ');
    longText += "SPOT ";
    longText += std::string(2100, 'K');
    ShaderKeywordSet high;
    ParseShaderKeywordString(longText.c_str(), high);
    const ShaderKeyword longKeyword = CreateShaderKeyword(std::string(2100, 'K').c_str());
    EXPECT_EQ(high.Count(), 2);
    EXPECT_TRUE(high.IsEnabled(longKeyword));
    EXPECT_TRUE(high.IsEnabled(0));
    ShaderKeywordSet bit255;
    bit255.Enable(255);
    // 255 is 3 * 64 + 63, the top bit of the last word.
    EXPECT_EQ(bit255.GetWord(3), uint64_t(1) << 63);
}

TEST(ShaderKeywords, ThreadsRegisteringKeywordsGetDistinctIndicesOncePerName)
{
    const int before = GetShaderKeywordCount();
    const std::string stem = FreshName("_THREAD_KEYWORD");
    ShaderKeyword results[4][8];
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        // t is captured by value because the loop goes on changing it. Each thread writes only its
        // own row of results, so the array needs no lock, and it is read only after the joins.
        threads.emplace_back([&results, &stem, t] {
            for (int i = 0; i < 8; ++i)
            {
                // Threads 0 and 1 share their names, 2 and 3 share theirs.
                const std::string name = stem + "_" + std::to_string(t / 2) + "_" + std::to_string(i);
                results[t][i] = CreateShaderKeyword(name.c_str());
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Two groups of 8 names make 16 new keywords, although 32 calls were made.
    EXPECT_EQ(GetShaderKeywordCount(), before + 16);
    std::vector<ShaderKeyword> seen;
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(results[0][i], results[1][i]);
        EXPECT_EQ(results[2][i], results[3][i]);
        seen.push_back(results[0][i]);
        seen.push_back(results[2][i]);
    }
    std::sort(seen.begin(), seen.end());
    // The sorted indices must run on without a gap, so a thread that loses the race for a name may
    // not use up an index.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(seen[static_cast<size_t>(i)], before + i);
}

// Fills the registry; it is rebuilt afterwards for the tests that follow.
TEST(ShaderKeywords, LimitOf256LogsOnceAndReturns255)
{
    // The overflow message is logged once per process, so an earlier report would otherwise keep
    // it from appearing here.
    ClearLogMessageOnceCache();
    int registered = GetShaderKeywordCount();
    const int firstFill = registered;
    for (int i = 0; registered < 256; ++i)
    {
        const std::string name = "_FILL_" + std::to_string(i);
        // Relies on no _FILL_ name being registered yet. Starting from 60 keywords, _FILL_0 gets
        // 60 and _FILL_195 gets 255.
        EXPECT_EQ(CreateShaderKeyword(name.c_str()), registered);
        ++registered;
    }
    ASSERT_EQ(GetShaderKeywordCount(), 256);

    std::string expected =
        "Maximum number (256) of shader keywords exceeded, keyword OVERFLOW_ONE will be ignored.\nYou will have to "
        "delete some shaders or make them use less keywords.\nKeywords used in project now:";
    {
        std::vector<std::string> names;
        for (ShaderKeyword i = 0; i < 256; ++i)
            names.push_back(GetShaderKeywordName(i).c_str());
        std::sort(names.begin(), names.end());
        for (const std::string& name : names)
            expected += " " + name;
    }
    LogCapture log;
    // 255 is also the index of the last keyword registered above, so the refusal shows in the log
    // and in the unchanged count, not in the returned value.
    EXPECT_EQ(CreateShaderKeyword("OVERFLOW_ONE"), 255);
    EXPECT_EQ(CreateShaderKeyword("OVERFLOW_ONE"), 255);
    // A full registry still finds the names it already holds.
    EXPECT_EQ(CreateShaderKeyword("SPOT"), 0);
    EXPECT_EQ(CreateShaderKeyword("_FILL_0"), firstFill);
    EXPECT_EQ(GetShaderKeywordCount(), 256);
    ASSERT_EQ(log.Size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, expected);
    EXPECT_EQ(log.Entries()[0].mode & 1, 1);

    // Indices handed out before this point no longer belong to their names, apart from the
    // built-in ones.
    CleanupShaderKeywords();
    InitShaderKeywords();
    EXPECT_EQ(GetShaderKeywordCount(), 33);
    EXPECT_EQ(CreateShaderKeyword("SPOT"), 0);
}

TEST(ShaderTags, BuiltinIdsCaseFoldingAndNames)
{
    EXPECT_EQ(GetShaderTagID(core::string("vertex")), 4);
    EXPECT_EQ(GetShaderTagID(core::string("VERTEX")), 4);
    EXPECT_EQ(GetShaderTagID(core::string("Vertex")), 4);
    EXPECT_EQ(std::string(GetShaderTagName(4).c_str()), "Vertex");
    EXPECT_EQ(GetShaderTagID("LightMode"), kShaderTagLightMode);
    EXPECT_EQ(GetShaderTagID("renderpipeline"), kShaderTagRenderPipeline);

    // Indexed by pass type. The ids are not in ascending order, so the table is written out in
    // full.
    const int32_t expectedPassIds[kPassTypeCount] = {18, 4, 5, 6, 19, 20, 21, 22, 2, 3, 23, 24, 25, 26, 27};
    for (int i = 0; i < kPassTypeCount; ++i)
        EXPECT_EQ(PassTypeTagIDs[i], expectedPassIds[i]) << i;
    EXPECT_EQ(std::string(GetShaderTagName(27).c_str()), "SRPDEFAULTUNLIT");

    const int before = GetShaderTagCount();
    // The empty name maps to the reserved id 0 and registers nothing, as the unchanged count
    // shows.
    EXPECT_EQ(GetShaderTagID(core::string()), 0);
    EXPECT_EQ(GetShaderTagCount(), before);
    EXPECT_TRUE(GetShaderTagName(0).empty());
    EXPECT_EQ(std::string(GetShaderTagName(100000).c_str()), "<unknown tag>");
    EXPECT_EQ(std::string(GetShaderTagName(-5).c_str()), "<unknown tag>");

    const std::string text = FreshName("Opaque_Tag_Test");
    const ShaderTagID fresh = GetShaderTagID(text.c_str());
    EXPECT_EQ(fresh, before);
    // The upper-case lookup finds the same id, and the name returned afterwards keeps the spelling
    // it was registered with.
    EXPECT_EQ(GetShaderTagID(ToUpperASCII(core::string(text.c_str()))), fresh);
    EXPECT_EQ(std::string(GetShaderTagName(fresh).c_str()), text);
}

TEST(ShaderTags, FirstNewNameAfterStartUpIs28)
{
    // Rebuilt first because tags made by earlier tests would have taken 28. Ids 0 to 27 are in use
    // after start-up.
    CleanupShaderTags();
    InitShaderTags();
    EXPECT_EQ(GetShaderTagCount(), 28);
    EXPECT_EQ(GetShaderTagID("Transparent"), 28);
    // Folding only touches ASCII letters: '[' sorts below 'a' but above 'Z'.
    EXPECT_NE(GetShaderTagID("A["), GetShaderTagID("a{"));
}

TEST(ShaderTags, ToUpperASCII)
{
    // The two escaped bytes are one non-ASCII character in UTF-8 and must pass through unchanged.
    // The letter after them has to be no hex digit, or the escape would swallow it.
    const core::string upper = ToUpperASCII(core::string("ab_Z09\xc3\xa9z"));
    EXPECT_EQ(std::string(upper.c_str()), "AB_Z09\xc3\xa9Z");
}
} // namespace
