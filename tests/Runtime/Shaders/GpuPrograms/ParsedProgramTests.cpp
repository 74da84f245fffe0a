// Variant choice per requested keyword set on a Metal-typed null device,
// whose placeholder programs are real and whose failing programs come from
// a back-end hook of the test.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Shaders/GpuPrograms/ParsedProgram.h"
#include "Runtime/Threads/Thread.h"

namespace
{
// Checks how a ParsedProgram picks the variant for a requested keyword set. Selection scores the
// variants, makes the winner's GPU program when it is first chosen and remembers the answer; the
// search counter shows whether that memory was used. A variant whose program cannot run is
// returned once with kSelectFailed and then passed over, until PurgeRejected removes it and resets
// the cache. The fixture installs the device and back-end hook before any selection, because
// program creation goes through them.
enum
{
    kA = 40,
    kB = 41,
    kC = 42,
};

ShaderKeywordSet Set(std::initializer_list<int> keywords)
{
    ShaderKeywordSet set;
    for (int k : keywords)
        set.Enable(k);
    return set;
}

std::atomic<int> g_FailingCreations{0};
// Fragment programs with code "bad" cannot run; others are fine.
GpuProgram* MetalBackEnd(int, const void* code, size_t size, GpuProgramCreationParams&)
{
    GpuProgram* program = new GpuProgram();
    program->stage = kGpuProgramStageFragment;
    // The size is compared first so that memcmp cannot read past shorter code. Failure is a flag
    // on a real program, not a null return.
    if (size == 3 && std::memcmp(code, "bad", 3) == 0)
    {
        program->notSupported = true;
        ++g_FailingCreations;
    }
    return program;
}

// The null device answering as the Metal renderer.
class MetalNullDevice : public GfxDeviceNull
{
public:
    // Renderer 16 accepts types 23 and 24, the two that Variant creates.
    MetalNullDevice() { SetRendererKind(16, 3, 0); }
};

class SelectionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetRealGfxDevice(&m_Device);
        SetGpuProgramFactoryMetal(&MetalBackEnd);
        g_FailingCreations = 0;
    }
    void TearDown() override
    {
        // m_Device dies with the fixture, so the global pointer is cleared first.
        SetRealGfxDevice(nullptr);
        SetGpuProgramFactoryMetal(nullptr);
    }

    // Empty code gives type 23, whose placeholder is made without the back end; other code gives
    // type 24, which goes through MetalBackEnd. The program a variant is added to destroys it.
    static ParsedSubProgram* Variant(const ShaderKeywordSet& keywords, const char* code = "")
    {
        return new ParsedSubProgram("variant", code[0] != 0 ? 24 : 23, code, std::strlen(code), nullptr, keywords);
    }

    MetalNullDevice m_Device;
};
}  // namespace

// The variant's set comes first, the request second. {kA, kB, kC} against {kA, kB} scores 2 - 16 =
// -14. A requested keyword that the variant lacks costs nothing, so the empty variant scores 0.
TEST(VariantScore, MatchedKeywordsCountOneExtraOnesCostSixteen)
{
    EXPECT_EQ(ScoreVariant(Set({kA}), Set({kA, kB})), 1);
    EXPECT_EQ(ScoreVariant(Set({kA, kB, kC}), Set({kA, kB})), -14);
    EXPECT_EQ(ScoreVariant(Set({}), Set({kA, kB})), 0);
    EXPECT_EQ(ScoreVariant(Set({kA}), Set({})), -16);
    EXPECT_EQ(ScoreVariant(Set({200, 255}), Set({200, 255})), 2);
    EXPECT_NE(HashKeywordSet(Set({kA})), HashKeywordSet(Set({kB})));
}

// For {kA, kB} the variants score 1, -14, 0 and 1, and variant 0 beats variant 3 by position. For
// the empty request they score -16, -48, 0 and -16.
TEST_F(SelectionTest, BestScoreWinsEarlierOnTies)
{
    ParsedProgram* program = new ParsedProgram(3, 0);
    program->AddSubProgram(Variant(Set({kA})));
    program->AddSubProgram(Variant(Set({kA, kB, kC})));
    program->AddSubProgram(Variant(Set({})));
    program->AddSubProgram(Variant(Set({kB})));
    int status = -1;
    EXPECT_EQ(program->SelectSubProgram(Set({kA, kB}), nullptr, &status), program->GetVariant(0));
    EXPECT_EQ(status, kSelectOk);
    EXPECT_EQ(program->SelectSubProgram(Set({}), nullptr, &status), program->GetVariant(2));
    EXPECT_NE(program->GetVariant(0)->GetGpuProgram(), nullptr);
    EXPECT_EQ(program->GetVariant(1)->GetGpuProgram(), nullptr);  // never chosen, never made
    program->Release();

    ParsedProgram* only = new ParsedProgram(1, 0);
    only->AddSubProgram(Variant(Set({kA})));
    // There is no minimum score: a lone variant at -16 is still chosen.
    EXPECT_EQ(only->SelectSubProgram(Set({}), nullptr, &status), only->GetVariant(0));
    only->Release();
}

TEST_F(SelectionTest, RepeatedSetSearchesNothing)
{
    ParsedProgram* program = new ParsedProgram(2, 0);
    program->AddSubProgram(Variant(Set({kA})));
    program->AddSubProgram(Variant(Set({kB})));
    int status = 0;
    ParsedSubProgram* first = program->SelectSubProgram(Set({kB}), nullptr, &status);
    EXPECT_EQ(program->GetSearchCount(), 1u);
    EXPECT_EQ(program->SelectSubProgram(Set({kB}), nullptr, &status), first);
    // An unchanged counter shows that the repeated request was answered from memory.
    EXPECT_EQ(program->GetSearchCount(), 1u);
    program->SelectSubProgram(Set({kA}), nullptr, &status);
    EXPECT_EQ(program->GetSearchCount(), 2u);
    program->Release();
}

// More sets than the thread's memo of last answers holds, taken in turn:
// each is searched once, answered the same from then on, and searched again
// once a purge resets the cache.
TEST_F(SelectionTest, AlternatingSetsKeepTheirAnswersUntilTheCacheIsReset)
{
    ParsedProgram* program = new ParsedProgram(2, 0);
    program->AddSubProgram(Variant(Set({kA})));
    program->AddSubProgram(Variant(Set({kB})));
    std::vector<ShaderKeywordSet> sets;
    // No variant has the keywords 50 to 61. They make the twelve sets distinct for the cache
    // without changing the winner, which scores 1 against -16.
    for (int i = 0; i < 12; ++i)
        sets.push_back(Set({i % 2 == 0 ? kA : kB, 50 + i}));
    int status = 0;
    for (int round = 0; round < 3; ++round)
        for (size_t i = 0; i < sets.size(); ++i)
        {
            EXPECT_EQ(program->SelectSubProgram(sets[i], nullptr, &status), program->GetVariant(uint32_t(i % 2))) << i;
            EXPECT_EQ(status, kSelectOk);
        }
    EXPECT_EQ(program->GetSearchCount(), 12u);
    // An empty list removes no variant, so the indices below stay valid, but the cache is reset
    // all the same.
    program->PurgeRejected({});
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < sets.size(); ++i)
        {
            EXPECT_EQ(program->SelectSubProgram(sets[i], nullptr, &status), program->GetVariant(uint32_t(i % 2))) << i;
        }
    EXPECT_EQ(program->GetSearchCount(), 24u);
    program->Release();
}

TEST_F(SelectionTest, UnsupportedVariantIsRejectedAndNeverMadeAgain)
{
    ParsedProgram* program = new ParsedProgram(2, 1);
    program->AddSubProgram(Variant(Set({kA}), "bad"));
    program->AddSubProgram(Variant(Set({}), "good"));
    ShaderKeywordSet substituted;
    int status = 0;
    // Variant 0 scores 1 against 0 and is tried first. The failing variant itself is returned, so
    // the status has to tell the caller that it cannot be used.
    ParsedSubProgram* failed = program->SelectSubProgram(Set({kA}), &substituted, &status);
    EXPECT_EQ(status, kSelectFailed);
    EXPECT_EQ(failed, program->GetVariant(0));
    EXPECT_EQ(substituted, Set({kA}));
    EXPECT_EQ(g_FailingCreations, 1);

    // The retry of the same application takes the next best one.
    ParsedSubProgram* next = program->SelectSubProgram(Set({kA}), &substituted, &status);
    EXPECT_EQ(status, kSelectOk);
    EXPECT_EQ(next, program->GetVariant(1));
    EXPECT_EQ(program->SelectSubProgram(Set({kA}), &substituted, &status), next);
    EXPECT_EQ(g_FailingCreations, 1);

    // Purging drops the rejected variant and the cached choices.
    program->PurgeRejected(program->GetRejectedSets());
    // Removal moves the good variant down to index 0, while its pointer stays the same.
    ASSERT_EQ(program->GetVariantCount(), 1u);
    EXPECT_EQ(program->GetVariant(0), next);
    EXPECT_TRUE(program->IsUsable());
    const uint32_t searches = program->GetSearchCount();
    EXPECT_EQ(program->SelectSubProgram(Set({kA}), &substituted, &status), next);
    EXPECT_EQ(program->GetSearchCount(), searches + 1);
    program->Release();
}

TEST_F(SelectionTest, AllVariantsFailing)
{
    ParsedProgram* program = new ParsedProgram(1, 1);
    program->AddSubProgram(Variant(Set({kA}), "bad"));
    ShaderKeywordSet substituted;
    int status = 0;
    EXPECT_NE(program->SelectSubProgram(Set({kA}), &substituted, &status), nullptr);
    EXPECT_EQ(status, kSelectFailed);
    // With no variant left to try, the answer is null while the status is kSelectOk, so a caller
    // has to test the pointer as well.
    EXPECT_EQ(program->SelectSubProgram(Set({kA}), &substituted, &status), nullptr);
    EXPECT_EQ(status, kSelectOk);
    program->PurgeRejected(program->GetRejectedSets());
    EXPECT_FALSE(program->IsUsable());
    program->Release();

    ParsedProgram empty(0, 0);
    EXPECT_EQ(empty.SelectSubProgram(Set({}), nullptr, &status), nullptr);
    EXPECT_FALSE(empty.IsUsable());
}

TEST_F(SelectionTest, SelectionFromFourThreads)
{
    ParsedProgram* program = new ParsedProgram(64, 0);
    // Each 100 + k is unique, so the exact variant scores 2 and any other at most 1 - 16 = -15.
    for (int k = 0; k < 64; ++k)
        program->AddSubProgram(Variant(Set({kA + (k % 8), 100 + k})));
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t)
    {
        // t is captured by value because the loop changes it while the threads run.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round)
            {
                // 7 and 64 share no factor, so 64 consecutive rounds reach all 64 variants and 200
                // rounds ask for each at least three times. Adding t makes the threads ask in
                // different orders.
                const int k = (round * 7 + t) % 64;
                int status = 0;
                ParsedSubProgram* chosen = program->SelectSubProgram(Set({kA + (k % 8), 100 + k}), nullptr, &status);
                if (chosen == nullptr || status != kSelectOk || chosen->keywords != Set({kA + (k % 8), 100 + k}) ||
                    chosen->GetGpuProgram() == nullptr)
                    ++wrong;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
    // Threads may search the same set before one of them has stored the answer. Four threads
    // searching 64 sets once each gives the limit of 256, against 800 selections.
    EXPECT_LE(program->GetSearchCount(), 64u * 4);
    program->Release();
}

namespace
{
// The main-thread device, noting the programs handed back to it.
class ReleaseRecordingDevice : public MetalNullDevice
{
public:
    void ReleaseNativeGpuProgram(GpuProgram* program) override
    {
        // Noted before the base call, which may free the program; the stored pointers are compared
        // but never dereferenced.
        released.push_back(program);
        MetalNullDevice::ReleaseNativeGpuProgram(program);
    }
    std::vector<const GpuProgram*> released;
};
}  // namespace

// A variant's program may be bound on the device or named by queued
// commands: destroying the variant, purging it or destroying its stage
// program hands it back to the main-thread device, which unbinds and frees
// it; off the main thread the variant frees it itself.
TEST_F(SelectionTest, DestroyedVariantsHandTheirProgramsBackToTheDevice)
{
    ReleaseRecordingDevice device;
    SetGfxDevice(&device);
    const ThreadId mainThread = GetMainThreadID();
    // Programs go back to the device on the main thread, so the test thread is recorded as main
    // and the earlier id is restored at the end.
    RecordMainThreadID();

    ParsedProgram* program = new ParsedProgram(2, 1);
    program->AddSubProgram(Variant(Set({kA}), "bad"));
    program->AddSubProgram(Variant(Set({}), "good"));
    ShaderKeywordSet substituted;
    int status = 0;
    // The rejected variant still has a program, which must be handed back like a working one.
    const GpuProgram* failed = program->SelectSubProgram(Set({kA}), &substituted, &status)->GetGpuProgram();
    const GpuProgram* chosen = program->SelectSubProgram(Set({kA}), &substituted, &status)->GetGpuProgram();
    ASSERT_NE(failed, nullptr);
    ASSERT_NE(chosen, nullptr);
    program->PurgeRejected(program->GetRejectedSets());
    ASSERT_EQ(device.released.size(), 1u);
    EXPECT_EQ(device.released[0], failed);
    program->Release();
    ASSERT_EQ(device.released.size(), 2u);
    EXPECT_EQ(device.released[1], chosen);

    // A variant destroyed on another thread does not reach the device.
    ParsedSubProgram* variant = Variant(Set({}), "good");
    variant->EnsureGpuProgram();
    ASSERT_NE(variant->GetGpuProgram(), nullptr);
    // Joining makes sure the destruction is over before the count is checked; it must still be 2.
    std::thread([variant] { DestroyParsedSubProgram(variant); }).join();
    EXPECT_EQ(device.released.size(), 2u);

    SetMainThreadID(mainThread);
    // The device is a local, so the global pointer must not outlive it.
    SetGfxDevice(nullptr);
}
