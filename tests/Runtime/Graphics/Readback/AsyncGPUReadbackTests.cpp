// Read-back records on a device double that completes copies when asked,
// and on the null device, which refuses them.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/Graphics/AsyncGPUReadback.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "tests/Runtime/Graphics/GraphicsLogCapture.h"
#include "tests/Runtime/Graphics/TextureTestSupport.h"

using namespace texturetest;
// Tests read-back validation and the life of a record, from Init through a request and its updates
// to Dispose. The validators answer with a byte count, or 0 plus a logged message; a record turns
// a request into a descriptor for the device and reports 1 while in flight, 0 when done and
// INT_MAX when there is no data. The fixture swaps in a double that completes copies after a set
// number of updates, and the last test uses the base double instead. The environment is registered
// during static initialisation, so it is in place before the first test runs.
const testing::Environment* const s_ReadbackEnvironment = testing::AddGlobalTestEnvironment(new TextureEnvironment);

namespace
{
// Keeps each request in flight until an update with the wait flag, or the
// second plain update, then writes byte i = i ^ 0x5A into the destination.
class CompletingReadbackDevice : public RecordingTextureDevice
{
public:
    void RequestAsyncReadback(GfxAsyncReadbackData* data, const GfxAsyncReadbackRequestDesc& request) override
    {
        requests.push_back(*request.region);
        data->status = 1;
        // One counter serves the whole device, so the double is meant for a single request in
        // flight at a time.
        pendingUpdates = 2;
    }
    void UpdateAsyncReadbackData(GfxAsyncReadbackData* data) override
    {
        // Logged before the status check, so updates of finished requests are recorded too.
        updateWaits.push_back(data->waitRequested);
        if (data->status != 1)
            return;
        // The counter starts at 2: the first plain update lowers it to 1 and returns, the second
        // reaches 0 and goes on to write. A wait request skips the counter and completes at once.
        if (!data->waitRequested && --pendingUpdates > 0)
            return;
        const AsyncReadbackRequestDesc& last = requests.back();
        // Dimension 0 marks a buffer, whose width is already in bytes. Textures are taken as 4
        // bytes per pixel, so a 4x4x1 region fills 64 bytes; the cast keeps the product in 64
        // bits.
        uint64_t bytes = last.dimension == 0 ? last.width : uint64_t(last.width) * last.height * last.depth * 4;
        uint8_t* dst = static_cast<uint8_t*>(last.dst);
        for (uint64_t i = 0; i < bytes; ++i)
            dst[i] = uint8_t(i ^ 0x5A);
        data->status = 0;
    }
    void DeleteAsyncReadbackData(GfxAsyncReadbackData* data) override
    {
        // The status is noted before the base class gets the data, so a test can tell whether the
        // copy had ended by then.
        deletedWhileInFlight.push_back(data->status == 1);
        RecordingTextureDevice::DeleteAsyncReadbackData(data);
    }
    std::vector<AsyncReadbackRequestDesc> requests;
    std::vector<bool> updateWaits;
    std::vector<bool> deletedWhileInFlight;
    int pendingUpdates = 0;
};

class AsyncReadback : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        // Comes after the base SetUp, so the completing double is the one installed when the test
        // body runs.
        SetRealGfxDevice(&m_Completing);
        SetGfxDevice(&m_Completing);
    }
    void TearDown() override
    {
        // Puts the base fixture's own device back before its TearDown runs.
        SetGfxDevice(&m_Device);
        SetRealGfxDevice(&m_Device);
        TextureTest::TearDown();
    }
    ReadbackComputeBuffer MakeBuffer(uint32_t count, uint32_t stride, uint32_t id)
    {
        GfxBufferDesc desc;
        desc.size = uint64_t(count) * stride;
        desc.stride = stride;
        desc.id = id;
        // The fixture owns the buffers through pointers, so the handle inside a returned
        // ReadbackComputeBuffer stays valid while the vector grows and until the fixture goes.
        m_Buffers.emplace_back(new GfxBuffer(desc));
        return ReadbackComputeBuffer{m_Buffers.back().get(), count, stride};
    }
    // Describes an RGBA32 texture without creating one. The ID must be non-zero, because 0 is
    // refused as invalid; tests change single fields to provoke a particular refusal.
    static ReadbackTextureSource Source(int dimension, uint32_t width, uint32_t height, uint32_t depth, uint32_t mips)
    {
        ReadbackTextureSource s;
        s.textureID = 77;
        s.textureFormat = kTexFormatRGBA32;
        s.mipCount = mips;
        s.width = width;
        s.height = height;
        s.depth = depth;
        s.dimension = dimension;
        return s;
    }
    CompletingReadbackDevice m_Completing;
    std::vector<std::unique_ptr<GfxBuffer>> m_Buffers;
};
} // namespace

// The good buffer holds 64 * 4 = 256 bytes. Offset 240 plus 16 ends exactly at 256 and is
// accepted, while size 257 is one byte too many. In the last case a 32-bit sum would be 0x100, or
// 256, and would pass as in range.
TEST_F(AsyncReadback, BufferValidationBoundsAreSixtyFourBitAndMessagesExact)
{
    LogCapture capture;
    const ReadbackComputeBuffer good = MakeBuffer(64, 4, 9);
    const ReadbackComputeBuffer noId = MakeBuffer(64, 4, 0);
    const ReadbackComputeBuffer noHandle{nullptr, 64, 4};
    struct Case
    {
        const ReadbackComputeBuffer* buffer;
        // The answer is the accepted size in bytes, with 0 standing for a refusal.
        uint32_t size, offset, answer;
        const char* message;
    } cases[] = {
        {nullptr, 4, 0, 0, "AsyncGPUReadback - ComputeBuffer is NULL"},
        {&noHandle, 4, 0, 0, "AsyncGPUReadback - ComputeBufferID is invalid"},
        {&noId, 4, 0, 0, "AsyncGPUReadback - ComputeBufferID is invalid"},
        {&good, 0, 0, 0, "AsyncGPUReadback - Out of bounds arguments - src offset:0 dst size:0 src size:256"},
        {&good, 256, 0, 256, ""},
        {&good, 257, 0, 0, "AsyncGPUReadback - Out of bounds arguments - src offset:0 dst size:257 src size:256"},
        {&good, 16, 240, 16, ""},
        // Wraps to 0x100 in 32 bits.
        {&good, 0x200, 0xFFFFFF00u, 0, "AsyncGPUReadback - Out of bounds arguments - src offset:4294967040 dst size:512 src size:256"},
    };
    for (const Case& c : cases)
    {
        // Emptied for each case, so an accepted one, which expects an empty message, cannot pick
        // up the text of the case before it.
        LogCapture::Entries().clear();
        EXPECT_EQ(c.answer, ValidateBufferReadback(c.buffer, c.size, c.offset)) << c.message;
        EXPECT_EQ(std::string(c.message), LogLast());
    }
}

// Level sizes decide most cases. Level 3 of the 16x16 array is 16 >> 3 = 2 pixels wide and still
// has 6 layers, so 5 layers from layer 1 fit and 6 do not. Level 2 of the volume is 4x4 with 8 >>
// 2 = 2 slices.
TEST_F(AsyncReadback, TextureValidationBoundsPerDimensionAndFormats)
{
    LogCapture capture;
    const ReadbackTextureSource array = Source(kTexDim2DArray, 16, 16, 6, 5);
    const ReadbackTextureSource volume = Source(kTexDim3D, 16, 16, 8, 5);
    ReadbackTextureSource compressed = Source(kTexDim2D, 16, 16, 1, 1);
    compressed.textureFormat = kTexFormatETC_RGB4;
    ReadbackTextureSource noId = Source(kTexDim2D, 16, 16, 1, 1);
    noId.textureID = 0;
    struct Case
    {
        const ReadbackTextureSource* texture;
        uint32_t mip, x, w, y, h, z, d;
        int format;
        // Bytes of the region in the destination format: 2x2 pixels of 4 bytes over 5 layers give
        // 80, and 16x16 in R8 gives 256.
        uint32_t answer;
        const char* message;
    } cases[] = {
        {nullptr, 0, 0, 1, 0, 1, 0, 1, kTexFormatRGBA32, 0, "AsyncGPUReadback - Texture is NULL"},
        {&noId, 0, 0, 1, 0, 1, 0, 1, kTexFormatRGBA32, 0, "AsyncGPUReadback - TextureID is invalid"},
        {&compressed, 0, 0, 4, 0, 4, 0, 1, kTexFormatRGBA32, 0, "AsyncGPUReadback - Compressed texture format is not supported"},
        {&array, 5, 0, 1, 0, 1, 0, 1, kTexFormatRGBA32, 0, "AsyncGPUReadback - Invalid mipIndex: 5"},
        {&array, 0, 0, 0, 0, 1, 0, 1, kTexFormatRGBA32, 0, "AsyncGPUReadback - width, height and depth cannot be 0"},
        // An array keeps its length at every level.
        {&array, 3, 0, 2, 0, 2, 1, 5, kTexFormatRGBA32, 2 * 2 * 4 * 5, ""},
        {&array, 3, 0, 2, 0, 2, 1, 6, kTexFormatRGBA32, 0,
         "AsyncGPUReadback - Out of bounds arguments - src offset:(0,0,1) dst dim:(2,2,6) src dim:(2,2,6)"},
        // A volume halves: 8 slices at level 0, 2 at level 2, 1 from level 3.
        {&volume, 2, 0, 4, 0, 4, 0, 2, kTexFormatRGBA32, 4 * 4 * 4 * 2, ""},
        {&volume, 2, 0, 4, 0, 4, 1, 2, kTexFormatRGBA32, 0,
         "AsyncGPUReadback - Out of bounds arguments - src offset:(0,0,1) dst dim:(4,4,2) src dim:(4,4,2)"},
        {&volume, 4, 0, 1, 0, 1, 0, 1, kTexFormatRGBA32, 4, ""},
        // The destination format sizes the answer.
        {&array, 0, 0, 16, 0, 16, 0, 1, kTexFormatR8, 256, ""},
        // x + width wraps in 32 bits.
        {&array, 0, 0xFFFFFFF0u, 0x20, 0, 1, 0, 1, kTexFormatRGBA32, 0,
         "AsyncGPUReadback - Out of bounds arguments - src offset:(4294967280,0,0) dst dim:(32,1,1) src dim:(16,16,6)"},
    };
    // In the wrapping case 0xFFFFFFF0 + 0x20 would come to 16 in 32 bits, exactly the width of the
    // texture, so only a wider sum refuses it.
    for (const Case& c : cases)
    {
        LogCapture::Entries().clear();
        EXPECT_EQ(c.answer, ValidateTextureReadback(c.texture, c.mip, c.x, c.w, c.y, c.h, c.z, c.d, c.format)) << c.message;
        EXPECT_EQ(std::string(c.message), LogLast());
    }
}

TEST_F(AsyncReadback, RegionCheckOfDescriptors)
{
    AsyncReadbackRequestDesc d;
    uint8_t dst[4];
    d.srcID = 1;
    d.dst = dst;
    // The descriptor has no dimension or format yet, so it is checked as a one-byte buffer region.
    d.width = d.height = d.depth = 1;
    EXPECT_TRUE(ValidateReadbackRegion(d, 1, 1, 1, 1));
    d.graphicsFormat = kFormatR8G8B8A8_UNorm;  // a format without a dimension
    EXPECT_FALSE(ValidateReadbackRegion(d, 1, 1, 1, 1));
    d.dimension = 2;
    // Slice 1 plus a depth of 2 needs three slices, but level 1 of a volume 4 deep has 4 >> 1 = 2.
    d.mipIndex = 1;
    d.z = 1;
    d.depth = 2;
    EXPECT_FALSE(ValidateReadbackRegion(d, 4, 4, 4, 2));  // 3D: two slices at level 1
    d.z = 0;
    EXPECT_TRUE(ValidateReadbackRegion(d, 4, 4, 4, 2));
    // Dimension 4 is the 2D array, which keeps its 4 layers at level 1, so a depth of 4 passes
    // where a volume would refuse it.
    d.dimension = 4;
    d.depth = 4;
    EXPECT_TRUE(ValidateReadbackRegion(d, 4, 4, 4, 2));
    // The same region has just passed, so the missing destination alone causes the refusal.
    d.dst = nullptr;
    EXPECT_FALSE(ValidateReadbackRegion(d, 4, 4, 4, 2));
}

TEST_F(AsyncReadback, BufferRequestCompletesIntoTheDestination)
{
    LogCapture capture;
    const ReadbackComputeBuffer buffer = MakeBuffer(64, 4, 9);
    AsyncGPUReadbackBuffer record;
    record.Init(200, true);
    EXPECT_FALSE(record.UsesEmbeddedArea());
    // Offset 16 plus 200 ends at 216, within the 256 bytes of the source. The result 1 means the
    // request is in flight.
    EXPECT_EQ(1, record.RequestBuffer(&buffer, 200, 16));
    EXPECT_EQ(9u, record.GetDesc().srcID);
    EXPECT_EQ(16u, record.GetDesc().x);
    EXPECT_EQ(200u, record.GetDesc().width);
    EXPECT_EQ(200u, record.GetLayerDataSize());
    // The first plain update leaves the copy in flight; the second completes it, so the data may
    // be read after that.
    EXPECT_EQ(1, record.Update(false));
    EXPECT_EQ(0, record.Update(false));
    const uint8_t* out = static_cast<const uint8_t*>(record.GetData());
    EXPECT_EQ(0x5A, out[0]);
    EXPECT_EQ(uint8_t(199 ^ 0x5A), out[199]);
    // A refused request leaves the record armed with a cleared descriptor.
    EXPECT_EQ(INT_MAX, record.RequestBuffer(&buffer, 256, 1));
    EXPECT_EQ(0u, record.GetDesc().srcID);
    EXPECT_EQ(1, record.RequestBuffer(&buffer, 8, 0));
    // The accepted request in between logs nothing, so the refusal is still the last message.
    EXPECT_TRUE(LogLast().find("Out of bounds") != std::string::npos);

    // 240 bytes fit the 256-byte source, so it is the record's own capacity of 200 that refuses
    // this.
    EXPECT_EQ(INT_MAX, record.RequestBuffer(&buffer, 240, 0));
    EXPECT_EQ("AsyncGPUReadback - Not enough space in the destination buffer: 240/200", LogLast());
}

TEST_F(AsyncReadback, SmallRecordsUseTheEmbeddedAreaAndJoinTheLiveList)
{
    AsyncGPUReadbackBuffer small, large;
    // 64 bytes is the largest size that stays inside the record; 65 is the first to need separate
    // storage.
    small.Init(64, true);
    large.Init(65, false);
    EXPECT_TRUE(small.UsesEmbeddedArea());
    EXPECT_FALSE(large.UsesEmbeddedArea());
    std::vector<AsyncGPUReadbackBuffer*> live;
    for (AsyncGPUReadbackBuffer* b = AsyncGPUReadbackBuffer::GetFirstLive(); b != nullptr; b = b->GetNextLive())
        live.push_back(b);
    // The list runs newest first: large was initialised last and so heads it.
    EXPECT_EQ((std::vector<AsyncGPUReadbackBuffer*>{&large, &small}), live);
    // Removes the entry at the tail, which must leave the head in place with no next record. The
    // disposed record then reports no status and no data.
    small.Dispose();
    EXPECT_EQ(&large, AsyncGPUReadbackBuffer::GetFirstLive());
    EXPECT_EQ(nullptr, large.GetNextLive());
    EXPECT_EQ(INT_MAX, small.GetStatus());
    EXPECT_EQ(nullptr, small.GetData());
    // Re-initialising keeps one list entry.
    large.Init(8, true);
    large.Init(8, true);
    EXPECT_EQ(&large, AsyncGPUReadbackBuffer::GetFirstLive());
    EXPECT_EQ(nullptr, large.GetNextLive());
    large.Dispose();
    EXPECT_EQ(nullptr, AsyncGPUReadbackBuffer::GetFirstLive());

    LogCapture capture;
    const ReadbackComputeBuffer buffer = MakeBuffer(4, 4, 3);
    EXPECT_EQ(INT_MAX, small.RequestBuffer(&buffer, 4, 0));
    EXPECT_EQ("AsyncGPUReadback - Buffer has been disposed", LogLast());
    EXPECT_EQ(INT_MAX, small.Update(true));
}

// The record goes out of scope with its copy in flight, and the destination memory goes with it.
// Its destructor therefore has to update once with the wait flag and delete the device data after
// the status has left 1.
TEST_F(AsyncReadback, DisposingInFlightWaitsForTheDevice)
{
    const ReadbackComputeBuffer buffer = MakeBuffer(16, 4, 3);
    {
        AsyncGPUReadbackBuffer record;
        record.Init(64, true);
        ASSERT_EQ(1, record.RequestBuffer(&buffer, 64, 0));
    }
    ASSERT_EQ(1u, m_Completing.updateWaits.size());
    EXPECT_TRUE(m_Completing.updateWaits[0]);
    ASSERT_EQ(1u, m_Completing.deletedWhileInFlight.size());
    EXPECT_FALSE(m_Completing.deletedWhileInFlight[0]);
}

TEST_F(AsyncReadback, TextureRequestsDescribeTheRegion)
{
    LogCapture capture;
    Texture2D* texture = MakePattern(8, 8, true);
    texture->UploadToGfxDevice();
    AsyncGPUReadbackBuffer record;
    record.Init(4 * 4 * 4, true);
    // Level 1 of the 8x8 texture is 4x4, and 16 pixels of 4 bytes fill the 64-byte record exactly.
    EXPECT_EQ(1, record.RequestTexture(texture, 1, 0, 4, 0, 4, 0, 1, kTexFormatRGBA32));
    EXPECT_EQ(texture->GetTextureID(false), record.GetDesc().srcID);
    EXPECT_EQ(1u, record.GetDesc().dimension);
    EXPECT_EQ(uint32_t(kFormatR8G8B8A8_UNorm), record.GetDesc().graphicsFormat);
    EXPECT_EQ(1u, record.GetDesc().mipIndex);
    // The wait flag completes the copy in this one update instead of two.
    EXPECT_EQ(0, record.Update(true));

    // A compressed destination passes validation but not the region check,
    // silently.
    LogCapture::Entries().clear();
    // Shows that the validator accepts the request, so the INT_MAX below comes from the later
    // region check, which logs nothing.
    EXPECT_NE(0u, ValidateTextureReadback(texture, 0, 0, 4, 0, 4, 0, 1, kTexFormatDXT1));
    EXPECT_EQ(INT_MAX, record.RequestTexture(texture, 0, 0, 4, 0, 4, 0, 1, kTexFormatDXT1));
    EXPECT_EQ(0u, LogCount());
    EXPECT_EQ(0u, record.GetDesc().srcID);

    ReadbackTextureSource odd = Source(kTexDimAny, 4, 4, 1, 1);
    EXPECT_EQ(INT_MAX, record.RequestTexture(&odd, 0, 0, 1, 0, 1, 0, 1, kTexFormatRGBA32));
    EXPECT_EQ("AsyncGPUReadback - Invalid texture dimension: 1", LogLast());

    ReadbackTextureSource layers = Source(kTexDim2DArray, 2, 2, 4, 1);
    // Three layers starting at layer 1 use up the four there are, and their 48 bytes fit the
    // record's 64.
    EXPECT_EQ(1, record.RequestTexture(&layers, 0, 0, 2, 0, 2, 1, 3, kTexFormatRGBA32));
    // The size of one layer, 2 * 2 * 4 = 16, not of the three requested.
    EXPECT_EQ(16u, record.GetLayerDataSize());
    EXPECT_EQ(4u, record.GetDesc().dimension);
    EXPECT_EQ(1u, record.GetDesc().z);
}

// Stands outside the fixture and installs the base double, without the overrides that complete
// copies. The request covers exactly the 64 bytes that the buffer and the record hold, so no
// bounds check refuses it, and the record is destroyed before the device is removed.
TEST(AsyncReadbackOnNullDevice, EveryRequestIsRefusedWithTheNoDataStatus)
{
    RecordingTextureDevice device;
    SetGfxDevice(&device);
    {
        LogCapture capture;
        GfxBufferDesc desc;
        desc.size = 64;
        desc.id = 5;
        GfxBuffer handle(desc);
        const ReadbackComputeBuffer buffer{&handle, 16, 4};
        AsyncGPUReadbackBuffer record;
        record.Init(64, true);
        EXPECT_EQ(INT_MAX, record.RequestBuffer(&buffer, 64, 0));
        EXPECT_EQ(INT_MAX, record.Update(false));
    }
    SetGfxDevice(nullptr);
}
