// Command buffers: queue order on the GPU-order thread, completed handlers
// on the completion thread, manual completion and the command trace.
#include "MetalTestSupport.h"

#include <atomic>
#include <dirent.h>
#include <chrono>
#include <mutex>
#include <semaphore>
#include <thread>

using metal_test::Fixture;

// Enqueue order and commit order are set against each other: six buffers are enqueued 0 to 5 and
// committed 5 to 0, and the handlers must still run 0 to 5. The handlers record what they see in
// shared vectors under the mutex, and the test thread judges those records once the wait has
// returned.
TEST(MetalCommandBuffers, CompletedHandlersRunOnceOnAnotherThreadAfterTheWorkInQueueOrder)
{
    Fixture f;
    constexpr int kBuffers = 6;
    MTLRef<MTLBuffer> source = f.Buffer(64);
    MTLRef<MTLBuffer> target = f.Buffer(64 * kBuffers);
    auto* src = static_cast<uint8_t*>(source->contents());
    // The pattern runs 1, 4, 7 up to 190, so no byte is zero and no two are equal. A slice that
    // was left unwritten or copied from a shifted offset therefore fails the memcmp.
    for (int i = 0; i < 64; ++i)
        src[i] = static_cast<uint8_t>(i * 3 + 1);

    std::mutex mutex;
    std::vector<int> order;
    std::vector<int> calls(kBuffers, 0);
    std::vector<std::thread::id> threads;
    std::vector<bool> sawCopy(kBuffers, false);
    std::vector<MTLRef<MTLCommandBuffer>> buffers;
    for (int i = 0; i < kBuffers; ++i)
    {
        MTLCommandBuffer* cb = f.queue->commandBuffer();
        MTLBlitCommandEncoder* blit = cb->blitCommandEncoder();
        // Buffer i fills its own 64-byte slice, so buffer 2 writes bytes 128 to 191 and no copy
        // can hide the absence of another.
        blit->copyFromBuffer(source.get(), 0, target.get(), 64 * i, 64);
        blit->endEncoding();
        uint8_t* dst = static_cast<uint8_t*>(target->contents()) + 64 * i;
        // i and dst are captured by value because they belong to one loop pass and the handler
        // runs after that pass has ended. The vectors and the mutex are captured by reference and
        // so must outlive the handlers.
        cb->addCompletedHandler([&, i, dst, src](MTLCommandBuffer* done) {
            std::lock_guard<std::mutex> lock(mutex);
            order.push_back(i);
            ++calls[i];
            threads.push_back(std::this_thread::get_id());
            // The copy is checked inside the handler, which proves that the bytes and the times
            // are already there when it runs. Elements of a std::vector<bool> can share a machine
            // word, so writing even separate entries needs the lock.
            sawCopy[i] = done->status() == MTLCommandBufferStatusCompleted && memcmp(dst, src, 64) == 0 &&
                         done->GPUStartTime() > 0 && done->GPUEndTime() >= done->GPUStartTime();
        });
        // Enqueueing reserves the buffer's place in the queue, which is what the reversed commits
        // below cannot change.
        cb->enqueue();
        buffers.emplace_back(cb);
    }
    // Committed in reverse: the enqueue order still decides.
    for (int i = kBuffers - 1; i >= 0; --i)
        buffers[i]->commit();
    // The last element is buffer 5, the first one committed but the last in queue order, so
    // waiting for it covers the five before it.
    buffers.back()->waitUntilCompleted();

    std::lock_guard<std::mutex> lock(mutex);
    // This has to be an ASSERT, because the loop below indexes order and threads, which grow only
    // as handlers run.
    ASSERT_EQ(order.size(), static_cast<size_t>(kBuffers));
    for (int i = 0; i < kBuffers; ++i)
    {
        EXPECT_EQ(order[i], i);
        EXPECT_EQ(calls[i], 1);
        EXPECT_TRUE(sawCopy[i]) << i;
        EXPECT_NE(threads[i], std::this_thread::get_id());
        EXPECT_EQ(threads[i], threads[0]);
        EXPECT_EQ(buffers[i]->status(), MTLCommandBufferStatusCompleted);
    }
    EXPECT_TRUE(f.device->validationReports().empty());
}

// Three threads, each with its own queue, commit their pairs in the wrong order at the same time.
// Order is promised within one queue only, so the numbers are kept per queue and nothing is
// expected of how the queues interleave.
TEST(MetalCommandBuffers, QueuesCommittingFromSeveralThreadsEachKeepTheirOrder)
{
    Fixture f;
    constexpr int kQueues = 3, kPairs = 10;
    std::mutex mutex;
    // The outer vector gets its full size before any thread starts, so handlers only append to the
    // inner vectors and never move the outer one.
    std::vector<std::vector<int>> seen(kQueues);
    std::vector<std::thread> threads;
    for (int q = 0; q < kQueues; ++q)
    {
        threads.emplace_back([&, q] {
            // Autorelease pools belong to a thread, so each worker needs its own for the command
            // buffers it is handed. It is declared before the queue, hence drained after the queue
            // reference is dropped.
            MTLAutoreleasePool pool;
            MTLRef<MTLCommandQueue> queue = MTLRef<MTLCommandQueue>::Adopt(f.device->newCommandQueue());
            for (int i = 0; i < 2 * kPairs; i += 2)
            {
                MTLCommandBuffer* a = queue->commandBuffer();
                MTLCommandBuffer* b = queue->commandBuffer();
                for (auto [cb, n] : {std::pair{a, i}, std::pair{b, i + 1}})
                {
                    // The init-capture copies the number into the closure, as the structured
                    // binding is gone by the time the handler runs.
                    cb->addCompletedHandler([&mutex, &seen, q, n = n](MTLCommandBuffer*) {
                        std::lock_guard<std::mutex> lock(mutex);
                        seen[q].push_back(n);
                    });
                }
                a->enqueue();
                b->enqueue();
                b->commit();
                a->commit();
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    // Joining shows only that everything was committed. The handlers may still be running, and
    // they write to seen, so the device must be idle before the comparison.
    f.device->waitUntilIdle();
    std::vector<int> expected(2 * kPairs);
    for (int i = 0; i < 2 * kPairs; ++i)
        expected[i] = i;
    std::lock_guard<std::mutex> lock(mutex);
    for (int q = 0; q < kQueues; ++q)
        EXPECT_EQ(seen[q], expected) << "queue " << q;
}

// Manual completion holds the buffer at each stage long enough to look at it; with automatic
// completion the Scheduled state could pass before the test reads it.
TEST(MetalCommandBuffers, StatusMovesThroughEveryStateAndWaitsReturnInOrder)
{
    Fixture f;
    f.device->setManualCompletion(true);
    MTLCommandBuffer* cb = f.queue->commandBuffer();
    EXPECT_EQ(cb->status(), MTLCommandBufferStatusNotEnqueued);
    cb->enqueue();
    EXPECT_EQ(cb->status(), MTLCommandBufferStatusEnqueued);
    cb->commit();
    // Another thread may already have moved the buffer on to Scheduled, so only a lower bound can
    // be checked here.
    EXPECT_GE(cb->status(), MTLCommandBufferStatusCommitted);
    cb->waitUntilScheduled();
    EXPECT_EQ(cb->status(), MTLCommandBufferStatusScheduled);
    EXPECT_EQ(cb->GPUStartTime(), 0.0);  // only valid once completed
    EXPECT_EQ(f.device->pendingCompletionCount(), 1u);
    // An ASSERT, since the waitUntilCompleted below would otherwise block on a buffer that nobody
    // completes.
    ASSERT_TRUE(f.device->completeNextCommandBuffer());
    cb->waitUntilCompleted();
    EXPECT_EQ(cb->status(), MTLCommandBufferStatusCompleted);
    EXPECT_GT(cb->GPUStartTime(), 0.0);
    EXPECT_FALSE(f.device->completeNextCommandBuffer(0.01));
}

// The back end keeps at most four frames in flight: its completed handler
// gives a frame slot back.
TEST(MetalCommandBuffers, AFifthFrameInFlightBlocksUntilTheFirstCompletes)
{
    Fixture f;
    f.device->setManualCompletion(true);
    // Four slots for five frames: the fifth acquire has to block until a handler releases one.
    std::counting_semaphore<4> slots(4);
    std::atomic<int> submitted{0};
    std::atomic<int> completed{0};
    std::atomic<int> submittedAtFirstCompletion{-1};
    std::thread render([&] {
        MTLAutoreleasePool pool;
        for (int frame = 0; frame < 5; ++frame)
        {
            slots.acquire();
            MTLCommandBuffer* cb = f.queue->commandBuffer();
            // fetch_add returns the old value, so only the first handler sees 0 and records the
            // count. It reads submitted before releasing its slot; after the release the render
            // thread could already have counted the fifth frame.
            cb->addCompletedHandler([&](MTLCommandBuffer*) {
                if (completed.fetch_add(1) == 0)
                    submittedAtFirstCompletion.store(submitted.load());
                slots.release();
            });
            // Counted before the commit, so a count of four pending
            // buffers has all four counted.
            submitted.fetch_add(1);
            cb->commit();
        }
    });
    while (f.device->pendingCompletionCount() < 4)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Nothing completes until the test completes it; the render thread
    // cannot take a fifth slot before the first buffer's handler gives one
    // back, so that handler sees exactly four submitted.
    EXPECT_EQ(completed.load(), 0);
    ASSERT_TRUE(f.device->completeNextCommandBuffer());
    // The join returns only after the fifth commit, which makes the final count of five exact.
    render.join();
    EXPECT_EQ(submittedAtFirstCompletion.load(), 4);
    EXPECT_EQ(submitted.load(), 5);
    // One of the five buffers was completed above, so four remain. The idle wait after them lets
    // the handlers finish before the locals they refer to go out of scope.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(f.device->completeNextCommandBuffer());
    f.device->waitUntilIdle();
    EXPECT_EQ(f.device->pendingCompletionCount(), 0u);
}

TEST(MetalCommandBuffers, TheTraceListsEncodedCommandsPerEncoder)
{
    Fixture f;
    MTLRef<MTLTexture> target = f.Texture(MTLPixelFormatBGRA8Unorm, 8, 8);
    MTLRef<MTLRenderPipelineDescriptor> pd = MTLRef<MTLRenderPipelineDescriptor>::Adopt(new MTLRenderPipelineDescriptor());
    NSError* error = nullptr;
    MTLRef<MTLLibrary> lib = MTLRef<MTLLibrary>::Adopt(f.device->newLibraryWithSource(
        "vertex float4 v() { return 0; } fragment half4 p() { return 1; }", nullptr, &error));
    ASSERT_TRUE(lib);
    pd->vertexFunction = MTLRef<MTLFunction>::Adopt(lib->newFunctionWithName("v"));
    pd->fragmentFunction = MTLRef<MTLFunction>::Adopt(lib->newFunctionWithName("p"));
    pd->colorAttachments[0].pixelFormat = MTLPixelFormatBGRA8Unorm;
    MTLRef<MTLRenderPipelineState> pipeline =
        MTLRef<MTLRenderPipelineState>::Adopt(f.device->newRenderPipelineStateWithDescriptor(pd.get(), &error));
    ASSERT_TRUE(pipeline);

    MTLCommandBuffer* cb = f.queue->commandBuffer();
    MTLRenderCommandEncoder* enc = cb->renderCommandEncoderWithDescriptor(Fixture::ClearPass(target.get(), {0, 0, 0, 1}));
    enc->setRenderPipelineState(pipeline.get());
    enc->setViewport({0, 0, 8, 8, 0, 1});
    enc->drawPrimitives(MTLPrimitiveTypeTriangle, 0, 3, 2, 0);
    enc->endEncoding();
    MTLBlitCommandEncoder* blit = cb->blitCommandEncoder();
    blit->generateMipmapsForTexture(target.get());  // one level: nothing to filter, still traced
    blit->endEncoding();
    // There is no explicit enqueue in this test, yet the trace must show one just before the
    // commit, because committing enqueues a buffer that was not enqueued yet.
    cb->commit();
    cb->waitUntilCompleted();

    // One expected trace entry. The index counts encoders within the buffer, render 0 and then
    // blit 1, and is -1 for commands of the command buffer itself.
    struct Expect
    {
        MTLTraceEncoder encoder;
        int index;
        const char* op;
    } expected[] = {
        {MTLTraceEncoder::kRender, 0, "renderCommandEncoderWithDescriptor:"},
        {MTLTraceEncoder::kRender, 0, "setRenderPipelineState:"},
        {MTLTraceEncoder::kRender, 0, "setViewport:"},
        {MTLTraceEncoder::kRender, 0, "drawPrimitives:vertexStart:vertexCount:instanceCount:baseInstance:"},
        {MTLTraceEncoder::kRender, 0, "endEncoding"},
        {MTLTraceEncoder::kBlit, 1, "blitCommandEncoder"},
        {MTLTraceEncoder::kBlit, 1, "generateMipmapsForTexture:"},
        {MTLTraceEncoder::kBlit, 1, "endEncoding"},
        {MTLTraceEncoder::kCommandBuffer, -1, "enqueue"},
        {MTLTraceEncoder::kCommandBuffer, -1, "commit"},
    };
    std::vector<MTLTraceCommand> trace = cb->trace();
    ASSERT_EQ(trace.size(), std::size(expected));
    for (size_t i = 0; i < trace.size(); ++i)
    {
        EXPECT_EQ(trace[i].encoder, expected[i].encoder) << i;
        EXPECT_EQ(trace[i].encoderIndex, expected[i].index) << i;
        EXPECT_EQ(trace[i].op, expected[i].op) << i;
    }
    // Entry 3 is the draw, whose arguments appear in call order: triangle type, start 0, three
    // vertices, two instances, base instance 0.
    EXPECT_EQ(trace[3].args, (std::vector<int64_t>{MTLPrimitiveTypeTriangle, 0, 3, 2, 0}));
    // The pass start lists attachment 0 with its clear load and store actions.
    EXPECT_EQ(trace[0].args, (std::vector<int64_t>{0, MTLLoadActionClear, MTLStoreActionStore}));
    EXPECT_TRUE(f.device->validationReports().empty());
}

namespace
{
// Linux lists one directory per thread under /proc/self/task, so counting the entries counts the
// threads. Names starting with a dot are the directory's own links and are skipped; if the
// directory can't be opened the result is 0.
int ProcessThreadCount()
{
    DIR* dir = opendir("/proc/self/task");
    int n = 0;
    while (dirent* entry = dir != nullptr ? readdir(dir) : nullptr)
        n += entry->d_name[0] != '.';
    if (dir != nullptr)
        closedir(dir);
    return n;
}
}  // namespace

TEST(MetalCommandBuffers, TheLastReleaseOnTheCompletionThreadShutsTheDeviceDown)
{
    // A sanitizer starts its helper thread with the first thread created:
    // let that happen before counting.
    std::thread([] {}).join();
    // Devices of earlier tests end their threads on their own: wait until
    // the count has held still for 50 ms so none of them is counted.
    int threadsBefore = ProcessThreadCount();
    // Every change of the count restarts the 50 ms window, while give_up stays fixed at five
    // seconds from the start, so a count that never settles cannot hang the test.
    for (auto still = std::chrono::steady_clock::now(), give_up = still + std::chrono::seconds(5);
         std::chrono::steady_clock::now() - still < std::chrono::milliseconds(50) && std::chrono::steady_clock::now() < give_up;)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const int now = ProcessThreadCount();
        if (now != threadsBefore)
            threadsBefore = now, still = std::chrono::steady_clock::now();
    }
    std::atomic<bool> ran{false};
    MTLDevice* device = new MTLDevice();
    device->setManualCompletion(true);
    {
        // The inner scope drains the pool and releases the queue, so the test keeps no reference
        // to the command buffer and cannot ask it for its status later. That is why the handler
        // reports through ran.
        MTLAutoreleasePool pool;
        MTLCommandQueue* queue = device->newCommandQueue();
        MTLCommandBuffer* cb = queue->commandBuffer();
        cb->addCompletedHandler([&ran](MTLCommandBuffer*) { ran.store(true); });
        cb->commit();
        queue->release();
    }
    EXPECT_EQ(ProcessThreadCount(), threadsBefore + 2) << "the device's GPU-order and completion threads";
    // Only the committed buffer holds the device now; it goes when the
    // completion thread lets go of the buffer, and both of the device's
    // threads end.
    device->release();
    ASSERT_TRUE(device->completeNextCommandBuffer());
    while (!ran.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Threads end some time after the handler has run, so the count is polled. The ten-second
    // limit turns a leaked thread into a failed expectation instead of a hang.
    while (ProcessThreadCount() > threadsBefore && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_LE(ProcessThreadCount(), threadsBefore) << "the device's threads are still running";
}
