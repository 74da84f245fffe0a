// Rendering threads read the published lightmap record while the main thread
// keeps changing the lightmaps: every reader sees the record it was handed,
// whole, and the last holder frees it on whatever thread drops it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/StaticInitializer.h"

namespace
{
// GoogleTest runs SetUp before the first test and TearDown after the last. The texture and
// lightmap classes are registered before InitializeObjectModel, as in the other programs here.
class LightmapThreadsEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTexture2DClass();
        RegisterLightmapSettingsClass();
        InitializeObjectModel();
    }
    void TearDown() override
    {
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
const testing::Environment* const s_LightmapThreadsEnvironment = testing::AddGlobalTestEnvironment(new LightmapThreadsEnvironment);

TEST(LightmapSharedData, ReadersKeepTheirRecordWhileTheMainThreadChangesIt)
{
    auto* settings = static_cast<LightmapSettings*>(
        Object::Produce(TypeOf<LightmapSettings>(), TypeOf<LightmapSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    constexpr int kRounds = 200;
    // Declared before the threads that capture it by reference, and read only after the last join,
    // so relaxed increments are enough.
    std::atomic<int> mismatches{0};
    std::vector<std::thread> readers;
    for (int round = 1; round <= kRounds; ++round)
    {
        // Each round appends one entry, so the record published in round n holds n IDs.
        settings->AppendLightmaps(round, std::vector<LightmapData>(1));
        SharedLightmapSettingsData* handed = settings->GetSharedData();
        // The reference is taken on this thread before the reader starts. Taken inside the reader,
        // it could come after the next append had already dropped the record.
        handed->AddRef();
        const size_t expected = size_t(round);
        readers.emplace_back([handed, expected, &mismatches] {
            if (handed->m_LightmapIDs.size() != expected)
                mismatches.fetch_add(1, std::memory_order_relaxed);
            handed->Release();
        });
        // At most eight readers are alive at once. As 200 is 25 batches of eight, the join after
        // the loop finds none left.
        if (readers.size() == 8)
        {
            for (std::thread& t : readers)
                t.join();
            readers.clear();
        }
    }
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(settings->GetSharedData()->m_LightmapIDs.size(), size_t(kRounds));
    // With every reader joined and its reference released, only the settings object still holds
    // the record.
    EXPECT_EQ(settings->GetSharedData()->GetRefCount(), 1);
    DestroySingleObject(settings);
}
} // namespace
