// The dynamic resolution scaler on a device that reports support: which
// surfaces join it at creation and leave at destruction, the storage they
// are remade with while scaled and when restored, and the frame-record ring
// handed to the device.
#include "Runtime/GfxDevice/DynamicResolutionScaler.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// One remake request as the device received it. The equality operator lets whole vectors of these
// be compared with EXPECT_EQ; it compares the floats exactly, so a scale has to arrive just as it
// was set.
struct Remade
{
    RenderSurfaceBase* surface;
    float widthScale, heightScale;
    bool operator==(const Remade& o) const { return surface == o.surface && widthScale == o.widthScale && heightScale == o.heightScale; }
};

// Stands in for a device that can scale: it logs the requests and remakes nothing, since neither
// override calls its base. The tests read the scaler's decisions from the two vectors.
class ScalingDevice : public GfxDeviceNull
{
public:
    void RecreateRenderSurfaceStorage(RenderSurfaceBase* surface, float widthScale, float heightScale) override
    {
        remade.push_back({surface, widthScale, heightScale});
    }
    void SetNativeRenderTargetHint(void* hint) override { hints.push_back(hint); }
    std::vector<Remade> remade;
    std::vector<void*> hints;
};

class DynamicResolution : public testing::Test
{
protected:
    void SetUp() override
    {
        // The device is made current before the scaler is touched. The scaler is reached through a
        // static accessor, not built per test, so both scales are put back to 1 here and again in
        // TearDown; otherwise one test's scales would carry into the next.
        SetGfxDevice(&m_Device);
        Scaler().SetScales(1.0f, 1.0f);
    }
    void TearDown() override
    {
        // Restored while the device is still current, in the reverse order of SetUp.
        Scaler().SetScales(1.0f, 1.0f);
        SetGfxDevice(nullptr);
    }
    static DynamicResolutionScaler& Scaler() { return DynamicResolutionScaler::Get(); }
    ScalingDevice m_Device;
};

TEST_F(DynamicResolution, ScalableSurfacesRegisterTakeTheScalingAndLeaveAtDestruction)
{
    struct Case
    {
        const char* name;
        bool color;
        uint32_t flags;
        bool storageFails;
        // The expected outcome; the three fields before it are inputs to the creation call.
        bool registers;
    };
    // The flag that opts out of scaling is tried on both kinds together with the scaling flag: it
    // keeps depth out, while colour joins regardless.
    const Case cases[] = {
        {"scalable colour", true, kSurfaceCreateDynamicScale, false, true},
        {"scalable depth", false, kSurfaceCreateDynamicScale, false, true},
        {"depth kept out of scaling", false, kSurfaceCreateDynamicScale | kSurfaceCreateNoDynamicScale, false, false},
        {"colour kept out is still scaled", true, kSurfaceCreateDynamicScale | kSurfaceCreateNoDynamicScale, false, true},
        {"colour whose storage failed", true, kSurfaceCreateDynamicScale, true, false},
        {"not scalable", true, kSurfaceCreateMipmap, false, false},
    };
    // Full size comes first, where joining causes no remake. The second pair differs per axis, so
    // swapped width and height would show up.
    const float scales[][2] = {{1.0f, 1.0f}, {0.5f, 0.75f}};
    for (const auto& scale : scales)
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.name << " at " << scale[0] << " x " << scale[1]);
            Scaler().SetScales(scale[0], scale[1]);
            // Cleared after the scale change, so that only requests caused by the creation below
            // are counted.
            m_Device.remade.clear();
            m_Device.SetSurfaceStorageFails(c.storageFails);
            // Counts are compared with this starting value, not with zero, so surfaces already
            // registered do not matter.
            const size_t before = Scaler().GetSurfaceCount();
            RenderSurfaceBase* s = c.color ? m_Device.CreateRenderColorSurface(AllocateTextureID(), 64, 32, 1, 1, 2, 8, c.flags)
                                           : m_Device.CreateRenderDepthSurface(AllocateTextureID(), 64, 32, 1, 1, 2, 2, c.flags);
            EXPECT_EQ(Scaler().IsRegistered(s), c.registers);
            EXPECT_EQ(Scaler().GetSurfaceCount(), before + (c.registers ? 1 : 0));
            // One axis away from 1 is enough to count as scaled.
            const bool scaled = scale[0] != 1.0f || scale[1] != 1.0f;
            std::vector<Remade> expected;
            // At 0.5 x 0.75 a surface that joins gives exactly one request, {s, 0.5, 0.75}; at 1 x
            // 1 it joins with none.
            if (c.registers && scaled)
                expected.push_back({s, scale[0], scale[1]});
            EXPECT_EQ(m_Device.remade, expected);
            // An alias of a registered surface registers itself.
            RenderSurfaceBase* alias = m_Device.AliasRenderSurface(AllocateTextureID(), s);
            EXPECT_EQ(Scaler().IsRegistered(alias), c.registers);
            m_Device.remade.clear();
            // Destruction is handed the address of s and can change it, so the pointer value is
            // kept for the lookup afterwards.
            RenderSurfaceBase* gone = s;
            m_Device.DestroyRenderSurface(&alias);
            m_Device.DestroyRenderSurface(&s);
            EXPECT_FALSE(Scaler().IsRegistered(gone));
            EXPECT_EQ(Scaler().GetSurfaceCount(), before);
            EXPECT_TRUE(m_Device.remade.empty()) << "destruction does not restore storage that goes away";
        }
}

TEST_F(DynamicResolution, UnregisteringRestoresFullSizeOnlyWhenAskedAndScaled)
{
    struct Case
    {
        float widthScale, heightScale;
        bool restore;
        bool remakes;
    };
    // A remake needs both conditions: the caller asks for it, and at least one axis is scaled. The
    // third row has only its height scaled and still remakes; the last asks at full size and gets
    // nothing.
    const Case cases[] = {
        {0.5f, 0.5f, true, true},
        {0.5f, 0.5f, false, false},
        {1.0f, 0.25f, true, true},
        {1.0f, 1.0f, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.widthScale << " x " << c.heightScale << " restore " << c.restore);
        Scaler().SetScales(c.widthScale, c.heightScale);
        RenderSurfaceBase* s = m_Device.CreateRenderColorSurface(AllocateTextureID(), 64, 64, 1, 1, 2, 8, kSurfaceCreateDynamicScale);
        ASSERT_TRUE(Scaler().IsRegistered(s));
        // Drops the request made when the surface was created under scaling, leaving only what
        // unregistering causes.
        m_Device.remade.clear();
        Scaler().UnregisterSurface(s, c.restore);
        EXPECT_FALSE(Scaler().IsRegistered(s));
        std::vector<Remade> expected;
        // Restoring is a remake at 1 x 1, whatever the current scales are.
        if (c.remakes)
            expected.push_back({s, 1.0f, 1.0f});
        EXPECT_EQ(m_Device.remade, expected);
        m_Device.DestroyRenderSurface(&s);
    }
}

TEST_F(DynamicResolution, FrameRecordsFillTheThreeEntryRingInTurn)
{
    // Four rounds on a ring of three, so the index wraps at least once and one slot is written a
    // second time.
    const float scales[][2] = {{0.5f, 0.5f}, {0.75f, 1.0f}, {1.0f, 0.25f}, {0.3f, 0.6f}};
    for (const auto& scale : scales)
    {
        // The starting slot is read, not assumed to be 0, because earlier tests may have advanced
        // the ring. SetScales leaves the index alone; the hand-over fills slot 'at' and then steps
        // on, from 2 back to 0.
        const int at = Scaler().GetRingIndex();
        Scaler().SetScales(scale[0], scale[1]);
        m_Device.hints.clear();
        Scaler().HandNextFrameRecord();
        EXPECT_EQ(Scaler().GetRingIndex(), (at + 1) % DynamicResolutionScaler::kRingSize);
        const DynamicResolutionScaler::FrameRecord& record = Scaler().GetFrameRecord(at);
        EXPECT_EQ(record.widthScale, scale[0]);
        EXPECT_EQ(record.heightScale, scale[1]);
        ASSERT_EQ(m_Device.hints.size(), 1u);
        // The device receives the address of the ring's own entry, not of a copy, so a record must
        // stay in place after it has been handed over.
        EXPECT_EQ(m_Device.hints[0], &record);
    }
}
}  // namespace
