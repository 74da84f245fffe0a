// The command stream's value rules and writer primitives, and the worker's
// reading loop, both on one thread: everything written fits the ring, so
// neither side ever waits.
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Memory/MemLabel.h"
#include "tests/Runtime/Graphics/GraphicsLogCapture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// These tests drive the command writer, the stream it fills and the worker that reads it back, all
// on the calling thread. The first group writes values and checks byte positions, alignment gaps,
// wrapping and what has been published. The second group goes through WorkerFixture: a test
// records commands with the fixture's writer, Run closes and publishes them, and the worker's loop
// performs them on a null device whose call log is then examined. Since no second thread exists,
// commands must be published before they are read, and no call may wait for the other side.
constexpr uint32_t kSmallRing = 65536;

std::vector<uint8_t> Pattern(size_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes(size);
    // The shifted term tells 4,096-byte chunks apart. 4,096 * 7 is a multiple of 256, so without
    // it each chunk would repeat the one before, and a chunk that was lost or swapped in streaming
    // would go unnoticed.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 12));
    return bytes;
}

struct Record16
{
    uint32_t a, b, c, d;
};

// Filling writes 16,382 values and stops at offset 65,528. A 16-byte record cannot be split over
// the remaining 8 bytes, so both sides must skip them by the same rule, or the reader would take
// its value from the tail.
TEST(GfxCommandStream, ValueThatDoesNotFitBeforeTheEndGoesToOffsetZero)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, kSmallRing, kMemThread);
    GfxCommandWriter writer(stream);
    // Fill to 8 bytes before the end, and let the reader consume it.
    for (uint32_t i = 0; i < (kSmallRing - 8) / 4; ++i)
        writer.WriteValue<uint32_t>(i);
    writer.Publish();
    for (uint32_t i = 0; i < (kSmallRing - 8) / 4; ++i)
        ASSERT_EQ(i, GfxStreamReadValue<uint32_t>(stream));
    // Hands the consumed bytes back to the writer. The record below needs the start of the ring,
    // which counts as occupied until the read position is published.
    stream.ReadReleaseData();

    writer.WriteValue(Record16{1, 2, 3, 4});
    EXPECT_EQ(16u, stream.GetWritePosition());
    writer.Publish();
    Record16 read = GfxStreamReadValue<Record16>(stream);
    EXPECT_EQ(16u, stream.GetReadPosition());
    // The pointer is the base of the ring, so this proves that the record's bytes lie at offset 0,
    // not merely that reader and writer agree with each other.
    EXPECT_EQ(0, std::memcmp(stream.GetReadDataPointer(), &read, sizeof(read)));
    EXPECT_EQ(3u, read.c);
    EXPECT_EQ(4u, read.d);
}

// Three uint32 values end at 12. The uint64 needs a multiple of 8, so it takes 16 to 24 and the
// address 24 to 32. The reader has to skip the same 4 bytes from 12 to 16.
TEST(GfxCommandStream, EightByteValueAfterOddFourByteValuesLeavesAGapOnBothSides)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, kSmallRing, kMemThread);
    GfxCommandWriter writer(stream);
    writer.WriteValue<uint32_t>(7);
    writer.WriteValue<uint32_t>(8);
    writer.WriteValue<uint32_t>(9);
    writer.WriteValue<uint64_t>(0x1122334455667788ull);
    writer.WriteAddr(&writer);
    EXPECT_EQ(32u, stream.GetWritePosition());
    writer.Publish();

    EXPECT_EQ(7u, GfxStreamReadValue<uint32_t>(stream));
    EXPECT_EQ(8u, GfxStreamReadValue<uint32_t>(stream));
    EXPECT_EQ(9u, GfxStreamReadValue<uint32_t>(stream));
    EXPECT_EQ(0x1122334455667788ull, GfxStreamReadValue<uint64_t>(stream));
    EXPECT_EQ(&writer, GfxStreamReadAddr<GfxCommandWriter>(stream));
    EXPECT_EQ(32u, stream.GetReadPosition());
}

TEST(GfxCommandStream, Bool32TakesFourBytesAndWritesOnlyTheFirst)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeGrowable, 0, kMemThread);
    GfxCommandWriter writer(stream);
    writer.WriteValue<uint32_t>(0xFFFFFFFFu);
    // Rewinds the stream but leaves the 0xFF bytes in memory, which is how the check on the second
    // byte can tell a one-byte write from a four-byte one.
    stream.ResetWriteData();
    writer.WriteBool32(true);
    writer.WriteValue<uint32_t>(0xAABBCCDDu);
    EXPECT_EQ(8u, stream.GetWritePosition());
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(stream.GetReadDataPointer());
    EXPECT_EQ(1, bytes[0]);
    EXPECT_EQ(0xFF, bytes[1]);  // untouched
    writer.Publish();
    EXPECT_TRUE(GfxStreamReadBool32(stream));
    EXPECT_EQ(0xAABBCCDDu, GfxStreamReadValue<uint32_t>(stream));
}

// The limit is inclusive: 4,194,304 bytes are written as one piece with no length in front, while
// 4,194,305 bytes take the chunked path. Reader and writer must pick the path from the same size.
TEST(GfxCommandStream, DataBlockOfHalfTheRingGoesInlineOneByteMoreIsStreamed)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, kGfxCommandRingSize, kMemThread);
    GfxCommandWriter writer(stream);
    const uint32_t half = kGfxCommandRingSize / 2;
    ASSERT_EQ(4194304u, half);

    std::vector<uint8_t> inlineBytes = Pattern(half, 1);
    writer.WriteDataBlock(inlineBytes.data(), inlineBytes.size(), false);
    EXPECT_EQ(half, stream.GetWritePosition());  // the bytes alone
    EXPECT_EQ(half, stream.GetPublishedWriteCount());
    EXPECT_EQ(0, std::memcmp(GfxStreamRead(stream, half, 4), inlineBytes.data(), half));
    // The streamed block takes 4,198,404 bytes of ring, counting its length, padding and the
    // skipped tail. That is more than the free half, so the inline block has to be released first
    // or the writer would wait with nobody reading.
    stream.ReadReleaseData();

    // A uint32 length, 1,024 chunks of 4,096 bytes and one of 1 byte padded
    // to 4; the chunks wrap past the ring's end one by one.
    std::vector<uint8_t> streamedBytes = Pattern(half + 1, 2);
    writer.WriteDataBlock(streamedBytes.data(), streamedBytes.size(), false);
    // The length ends at half + 4, so the 1,024th chunk no longer fits
    // before the end and goes alone to offset 0, the 1-byte chunk after it.
    EXPECT_EQ(4096u + 4u, stream.GetWritePosition());
    // The published count runs on past the ring's end and includes skipped bytes. After the
    // length, 1,023 chunks fit and leave 4,092 bytes unused; these bring the count to 8,388,608,
    // and the two chunks after the wrap add 4,100.
    EXPECT_EQ(kGfxCommandRingSize + 4096u + 4u, stream.GetPublishedWriteCount());
    std::vector<uint8_t> back(half + 1);
    stream.ReadStreamingData(back.data(), half + 1);
    EXPECT_EQ(streamedBytes, back);
}

TEST(GfxCommandStream, EmptyAndByReferenceBlocks)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, kSmallRing, kMemThread);
    GfxCommandWriter writer(stream);
    writer.WriteValue<uint32_t>(5);
    uint8_t byte = 0;
    writer.WriteDataBlock(&byte, 0, false);
    EXPECT_EQ(4u, stream.GetWritePosition());  // reserved nothing
    // Only the address travels, so the size of 100 is never used to read from the single byte
    // behind it. The address is aligned from 4 up to 8.
    writer.WriteDataBlock(&byte, 100, true);
    EXPECT_EQ(16u, stream.GetWritePosition());  // one address at 8
    // No Publish was called here: the by-reference block made itself and the value before it
    // visible.
    EXPECT_EQ(16u, stream.GetPublishedWriteCount());
}

// A growable stream can make room for the whole block, so even a size above the streaming limit
// stays in one piece. The 4,194,305 bytes are rounded up to 4,194,308 and start at offset 0, with
// no length before them.
TEST(GfxCommandStream, GrowingStreamNeverStreams)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeGrowable, 0, kMemThread);
    GfxCommandWriter writer(stream);
    std::vector<uint8_t> bytes = Pattern(kGfxCommandRingSize / 2 + 1, 3);
    writer.WriteDataBlock(bytes.data(), bytes.size(), false);
    EXPECT_EQ(GfxStreamRoundUp4(bytes.size()), stream.GetWritePosition());
    EXPECT_EQ(0, std::memcmp(stream.GetReadDataPointer(), bytes.data(), bytes.size()));
}

TEST(GfxCommandStream, StateCommandStaysInvisibleUntilAPublishingCommand)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, kSmallRing, kMemThread);
    GfxCommandWriter writer(stream);
    Matrix4x4f m;
    writer.SetWorldMatrix(m);
    writer.SetViewport(RectInt{1, 2, 3, 4});
    // Two command ids of 4 bytes, a matrix of 64 and a rectangle of 16 give 88 bytes written, yet
    // none of them is visible to a reader.
    EXPECT_EQ(4u + 64 + 4 + 16, stream.GetWritePosition());
    EXPECT_EQ(0u, stream.GetPublishedWriteCount());
    writer.DrawNullGeometry(1, 3, 1);
    // The draw publishes everything written so far, so the two state commands become visible
    // together with it and in their order.
    EXPECT_EQ(stream.GetWritePosition(), stream.GetPublishedWriteCount());
}

// ---- the worker's loop ----

// Notes the read count the stream had published each time it is called.
class PublishWatchingDevice : public GfxDeviceNull
{
public:
    // Not owned. It must be set before the first InvalidateState, which dereferences it.
    ThreadedStreamBuffer* stream = nullptr;
    std::vector<uint32_t> seen;
    std::vector<VertexStreamSource> drawStreams;
    std::vector<DrawBuffersRange> drawRanges;
    // Copies both arrays while the call runs, so a test can look at them after the worker has
    // moved on from the command's data in the stream.
    void DrawBuffers(GfxBuffer* indexBuffer, int indexFormat, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* draws,
                     int drawCount, VertexDeclaration* decl) override
    {
        GfxDeviceNull::DrawBuffers(indexBuffer, indexFormat, streams, streamCount, draws, drawCount, decl);
        drawStreams.assign(streams, streams + streamCount);
        drawRanges.assign(draws, draws + drawCount);
    }
    // Samples the read count during the call, that is, before the worker can publish anything for
    // this very command.
    void InvalidateState() override
    {
        GfxDeviceNull::InvalidateState();
        seen.push_back(stream->GetPublishedReadCount());
    }
};

struct WorkerFixture : ::testing::Test
{
    // The default ring size lets the test framework construct the fixture without arguments.
    explicit WorkerFixture(uint32_t ringSize = kSmallRing)
        : stream(ThreadedStreamBuffer::kModeThreaded, ringSize, kMemThread), writer(stream), worker(&stream)
    {
        device.stream = &stream;
        device.EnableCallLog(true);
        worker.SetRealDevice(&device, false);
        // With this semaphore a command that returns a result waits for the worker. On a single
        // thread such a wait would not end, so tests needing a result use a second writer without
        // it.
        writer.SetCompletionSemaphore(worker.GetCompletionSemaphore());
    }
    // Ends the written commands with the display-list end marker and reads
    // them all on this thread.
    void Run()
    {
        writer.PopRecordingContext();
        writer.Publish();
        // Drops calls made directly on the device, such as CreateBuffer, and those of earlier
        // runs, so the log's front belongs to the commands of this run.
        device.ClearCallLog();
        worker.RunCommandStream(&stream);
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const GfxCallRecord& r : device.GetCallLog())
            names.push_back(r.name);
        return names;
    }

    // Declaration order matters: the writer and the worker are constructed from the stream, so it
    // must come before them. Destruction runs the other way and removes the device last.
    PublishWatchingDevice device;
    ThreadedStreamBuffer stream;
    GfxCommandWriter writer;
    GfxDeviceWorker worker;
};

// Publishing the read position is batched for commands that only move forward. Calls 1 to 64 still
// see 0, and call 65 sees 256, which is 64 ids of 4 bytes.
TEST_F(WorkerFixture, SixtyFourForwardOnlyCommandsPublishTheReadPositionOnceAfterTheLast)
{
    for (int i = 0; i < 65; ++i)
        writer.InvalidateState();
    Run();
    ASSERT_EQ(65u, device.seen.size());
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(0u, device.seen[i]) << i;
    EXPECT_EQ(64u * 4, device.seen[64]);
    // The last id read is that of the end marker Run appended, not that of InvalidateState, which
    // is 10001.
    EXPECT_EQ(10137, worker.GetLastCommand());
}

// The command carries no value: the worker advances its own count. From UINT32_MAX the next value
// would be 0, which is skipped, so it becomes 1.
TEST_F(WorkerFixture, CpuFenceSkipsZeroOnWrapAndComparesSignedDifferences)
{
    worker.SetPassedCPUFence(UINT32_MAX);
    writer.InsertCPUFence();
    Run();
    EXPECT_EQ(1u, worker.GetPassedCPUFence());
    EXPECT_TRUE(worker.HasCPUFencePassed(1));
    // 1 - UINT32_MAX is 2 in 32-bit arithmetic, which is not negative, so the older fence counts
    // as passed. For fence 2 the difference is -1, so it does not.
    EXPECT_TRUE(worker.HasCPUFencePassed(UINT32_MAX));  // before the wrap
    EXPECT_FALSE(worker.HasCPUFencePassed(2));
    worker.WaitOnCPUFence(1);  // returns at once
}

TEST_F(WorkerFixture, PresentPicksTheOperationByDisplayAndSignalsOnlyWithBitZero)
{
    struct Case
    {
        int display;
        bool signal;
        const char* expected;
    };
    const Case cases[] = {
        {-1, false, "PresentFrame"},
        {-1, true, "PresentFrame"},
        {0, false, "PresentFrameForDisplay"},
        {0, true, "PresentFrameForDisplay"},
    };
    for (const Case& c : cases)
    {
        writer.PresentFrameForDisplay(c.signal, c.display, 9);
        Run();
        ASSERT_FALSE(device.GetCallLog().empty());
        EXPECT_STREQ(c.expected, device.GetCallLog().front().name) << c.display;
        if (c.display == 0)
        {
            EXPECT_EQ("0", device.GetCallLog().front().arguments);
        }
        // Taking the signal also empties the semaphore, so the next case does not inherit it. The
        // second attempt proves that one present gave no more than one signal.
        EXPECT_EQ(c.signal, worker.GetPresentSemaphore()->TryWaitForSignal()) << c.display;
        EXPECT_FALSE(worker.GetPresentSemaphore()->TryWaitForSignal());
    }
}

// A refused write must leave the buffer unchanged and still consume its 8 bytes of data, otherwise
// the worker would read that data as the next command id.
TEST_F(WorkerFixture, BufferWriteOutsideTheBufferIsRefusedAndTheStreamGoesOn)
{
    GfxBufferDesc desc;
    desc.size = 16;
    GfxBuffer* buffer = device.CreateBuffer(desc);
    std::vector<uint8_t> eight = Pattern(8, 9);
    struct Case
    {
        uint64_t offset;
        bool accepted;
    };
    // The buffer holds 16 bytes and each write has 8. Offset 9 would end at 17 and offset 8 ends
    // at 16. In the wrapping case a check of the sum alone would see 4 and accept it.
    const Case cases[] = {
        {9, false},                      // one byte past the end
        {UINT64_MAX - 3, false},         // offset + size wraps to 4
        {8, true},                       // exact fit
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        // A copy, not a reference, because the buffer's own storage may have changed by the time
        // of the comparison.
        std::vector<uint8_t> before = *GfxDeviceNull::GetBufferData(buffer);
        writer.EndBufferWrite(buffer, c.offset, eight.data(), eight.size());
        writer.InvalidateState();
        Run();
        const std::vector<uint8_t>& after = *GfxDeviceNull::GetBufferData(buffer);
        if (c.accepted)
        {
            EXPECT_TRUE(LogCapture::Entries().empty());
            EXPECT_EQ(0, std::memcmp(after.data() + 8, eight.data(), 8));
        }
        else
        {
            ASSERT_EQ(1u, LogCapture::Entries().size()) << c.offset;
            EXPECT_EQ("Illegal offset/size in BeginBufferWrite()", LogCapture::Entries()[0].message);
            EXPECT_EQ(before, after);
        }
        EXPECT_EQ("InvalidateState", Names().back()) << c.offset;
    }
    device.DeleteBuffer(buffer);
}

// Only the id is written, without a payload, so reading can resume right behind it. The message
// names 10001, the InvalidateState performed before.
TEST_F(WorkerFixture, UnassignedIdIsReportedWithThePreviousIdAndReadingGoesOn)
{
    LogCapture log;
    writer.InvalidateState();
    writer.WriteCommandId(10050);
    writer.SetWireframe(true);
    Run();
    ASSERT_EQ(1u, LogCapture::Entries().size());
    EXPECT_EQ("Gfx command not handled: 10050 (Last command: 10001)", LogCapture::Entries()[0].message);
    EXPECT_EQ((std::vector<std::string>{"InvalidateState", "SetWireframe"}), Names());
}

TEST_F(WorkerFixture, ConstantBufferCountsPastWhatTheCommandCarriesAreReportedAndReadingGoesOn)
{
    // Counts no writer can produce (more than its int, more than the ring
    // holds, or wrapping the array sizes) are refused before anything is
    // sized from them, as an unhandled command is.
    struct Case
    {
        uint32_t id;
        uint64_t count;
    };
    // At 8 bytes each, 2^61 + 1 entries come to 8 after 64-bit overflow, and 8,193 entries need
    // 65,544 bytes, just more than the ring of 65,536. The last case is the first count an int
    // cannot hold.
    const Case cases[] = {
        {10040, uint64_t(1) << 40},
        {10040, (uint64_t(1) << 61) + 1},
        {10040, kSmallRing / 8 + 1},
        {10041, uint64_t(1) << 40},
        {10041, (uint64_t(1) << 61) + 1},
        {10041, uint64_t(INT32_MAX) + 1},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        writer.InvalidateState();
        writer.WriteCommandId(c.id);
        // No array follows the count. The refused command must therefore consume exactly what is
        // written here, or SetWireframe would not be found.
        if (c.id == 10040)
            writer.WriteValue<uint64_t>(c.count);
        else
            writer.WriteValue(GfxConstantBuffersPayload{JobFence(), c.count});
        writer.SetWireframe(true);
        Run();
        ASSERT_EQ(1u, LogCapture::Entries().size()) << c.id << " count " << c.count;
        EXPECT_EQ("Gfx command not handled: " + std::to_string(c.id) + " (Last command: 10001)", LogCapture::Entries()[0].message);
        EXPECT_EQ((std::vector<std::string>{"InvalidateState", "SetWireframe"}), Names()) << c.id << " count " << c.count;
    }
}

TEST_F(WorkerFixture, DataBlockOfHalfTheRingIsReadInPlaceOneByteMoreIsStreamed)
{
    GfxBufferDesc desc;
    desc.size = kSmallRing;
    GfxBuffer* buffer = device.CreateBuffer(desc);
    const char* ring = stream.GetReadDataPointer();
    // 32,768 bytes are the largest block this ring takes inline; 32,769 have to be gathered
    // elsewhere before the device can get one contiguous pointer.
    for (uint32_t size : {kSmallRing / 2, kSmallRing / 2 + 1})
    {
        std::vector<uint8_t> bytes = Pattern(size, static_cast<uint8_t>(size));
        writer.SetComputeBufferData(buffer, bytes.data(), size, 0);
        Run();
        ASSERT_FALSE(device.GetCallLog().empty());
        const GfxCallRecord& call = device.GetCallLog().front();
        EXPECT_STREQ("SetComputeBufferData", call.name);
        // The null device logs the data address second.
        unsigned long long address = std::stoull(call.arguments.substr(call.arguments.find(", ") + 2), nullptr, 16);
        // An address inside the ring means the device was given the stream's own bytes without a
        // copy. Outside it, the data was put together in other memory.
        bool inRing = address >= reinterpret_cast<uintptr_t>(ring) && address < reinterpret_cast<uintptr_t>(ring) + kSmallRing;
        EXPECT_EQ(size == kSmallRing / 2, inRing) << size;
    }
    device.DeleteBuffer(buffer);
}

TEST_F(WorkerFixture, DrawBuffersCarriesCopiesOfItsStreamsAndRanges)
{
    VertexStreamSource streams[1];
    // Merely a recognisable address to compare later. It is no real buffer and must not be
    // dereferenced as one.
    streams[0].buffer = reinterpret_cast<GfxBuffer*>(&device);
    streams[0].stride = 24;
    DrawBuffersRange ranges[2];
    ranges[0].indexCount = 36;
    ranges[1].indexCount = 12;
    ranges[1].baseVertex = 7;
    writer.WriteValue<uint32_t>(1);  // an odd start: the stream array still sits at 8
    writer.Publish();
    // Consumed directly, outside the worker's loop, which would otherwise take the value for a
    // command id.
    EXPECT_EQ(1u, GfxStreamReadValue<uint32_t>(stream));
    writer.DrawBuffers(nullptr, 1, streams, 1, ranges, 2, nullptr);
    ranges[1].indexCount = 99;  // the caller's memory may change at once
    Run();
    ASSERT_EQ(1u, device.drawStreams.size());
    EXPECT_EQ(24u, device.drawStreams[0].stride);
    EXPECT_EQ(reinterpret_cast<GfxBuffer*>(&device), device.drawStreams[0].buffer);
    ASSERT_EQ(2u, device.drawRanges.size());
    EXPECT_EQ(36u, device.drawRanges[0].indexCount);
    EXPECT_EQ(12u, device.drawRanges[1].indexCount);
    EXPECT_EQ(7u, device.drawRanges[1].baseVertex);
}

TEST_F(WorkerFixture, NamesTravelAsTextAndResultsThroughTheCallersSlot)
{
    char name[] = "probe";
    writer.SetTextureName(TextureID(5), name);
    writer.SetBufferDebugName(nullptr, nullptr);
    std::strcpy(name, "later");  // the stream holds its own copy
    uint64_t tile = 0;
    // Without a completion semaphore CreateSparseTexture returns before the result exists. The
    // fixture's writer would wait here for a signal that only the later Run can give.
    GfxCommandWriter unwaited(stream);  // this thread is also the reader
    // The stream holds the address of the result, so the variable has to stay alive until Run has
    // written to it.
    unwaited.CreateSparseTexture(TextureID(6), 64, 32, 4, 1, &tile);
    Run();
    const std::vector<GfxCallRecord>& log = device.GetCallLog();
    ASSERT_EQ(3u, log.size());
    EXPECT_EQ(FormatGfxArguments(TextureID(5), static_cast<const char*>("probe")), log[0].arguments);
    EXPECT_EQ(FormatGfxArguments(static_cast<const void*>(nullptr), static_cast<const char*>(nullptr)), log[1].arguments);
    EXPECT_EQ(FormatGfxArguments(TextureID(6), 64, 32, 4, 1), log[2].arguments);
    EXPECT_EQ(0x100000001ull, tile);
    // The worker signals completion even though this writer did not wait for it, and the signal is
    // still there to be taken.
    EXPECT_TRUE(worker.GetCompletionSemaphore()->TryWaitForSignal());
}

// While the set commands are being written, the records have no real state yet. The worker fills
// it in at the create command and looks it up at the set command, so the records must outlive Run
// and creation must come first.
TEST_F(WorkerFixture, StateRecordsCarryTheDeviceStateCreatedOnTheRenderThread)
{
    ClientBlendState blend;
    blend.descriptor.rt[0].srcBlend = 5;
    ClientStencilState stencil;
    writer.CreateBlendState(&blend);
    writer.CreateStencilState(&stencil);
    writer.SetBlendState(&blend);
    writer.SetStencilState(&stencil, 3);
    Run();
    ASSERT_NE(nullptr, blend.real);
    EXPECT_EQ(5, blend.real->sourceState.rt[0].srcBlend);
    const std::vector<GfxCallRecord>& log = device.GetCallLog();
    ASSERT_EQ(4u, log.size());
    EXPECT_STREQ("SetBlendState", log[2].name);
    EXPECT_EQ(FormatGfxArguments(static_cast<const void*>(blend.real)), log[2].arguments);
    EXPECT_EQ(FormatGfxArguments(static_cast<const void*>(stencil.real), 3), log[3].arguments);
}
}
