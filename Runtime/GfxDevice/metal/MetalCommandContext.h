// The Metal device's command buffers and encoders: the frame's command
// buffer, an early one for compute work that must run before the frame's
// passes, and at most one open encoder of each kind.
#pragma once
#include <cstdint>
#include <utility>

#include "Runtime/GfxDevice/metal/MetalConstantBuffers.h"
#include "platform/metal/Metal.h"

class MetalCommandContext
{
public:
    enum CommitMode { kCommitNoWait = 0, kCommitWaitScheduled = 1, kCommitWaitCompleted = 2 };
    using EndOfPassHook = void (*)(void*);

    void Init(MetalScratchBuffer* constantScratch);
    void Destroy();

    void EnsureCommandBuffer();
    void CreateCommandBuffer();
    void Commit(int mode);
    MTLRenderCommandEncoder* BeginRenderEncoder(MTLRenderPassDescriptor* descriptor);
    void EndRenderEncoder();
    MTLComputeCommandEncoder* GetComputeEncoder();
    MTLComputeCommandEncoder* BeginComputeEncoder(MTLCommandBuffer* commandBuffer);
    MTLComputeCommandEncoder* BeginComputeEncoder();
    void EndComputeEncoder();
    MTLBlitCommandEncoder* GetBlitEncoder();
    void SetEndOfPassHook(EndOfPassHook hook, void* argument);

    MTLCommandBuffer* GetCommandBuffer() const { return m_CommandBuffer.get(); }
    MTLCommandBuffer* GetEarlyCommandBuffer() const { return m_EarlyCommandBuffer.get(); }
    MTLRenderCommandEncoder* GetRenderEncoder() const { return m_RenderEncoder.get(); }
    MTLComputeCommandEncoder* GetOpenComputeEncoder() const { return m_ComputeEncoder.get(); }
    bool InRenderPass() const { return m_InRenderPass; }
    bool RendersToBackBuffer() const { return m_RendersToBackBuffer; }
    MetalConstantBuffers& GetConstantBuffers() { return m_ConstantBuffers; }

private:
    MTLRef<MTLCommandBuffer> m_CommandBuffer;
    MTLRef<MTLCommandBuffer> m_EarlyCommandBuffer;
    MTLRef<MTLRenderCommandEncoder> m_RenderEncoder;
    MTLRef<MTLComputeCommandEncoder> m_ComputeEncoder;
    MTLRef<MTLRenderPassDescriptor> m_PassDescriptor;
    bool m_RendersToBackBuffer = false;
    bool m_InRenderPass = false;
    MetalConstantBuffers m_ConstantBuffers;
    EndOfPassHook m_EndOfPassHook = nullptr;
    void* m_EndOfPassArgument = nullptr;
};

// The process-wide current queue the context takes command buffers from.
MTLCommandQueue* GetMetalCurrentCommandQueue();
// Adds a command buffer's GPU time to the frame being timed.
void MetalGpuTimeHandler(MTLCommandBuffer* commandBuffer);
// Runs one render-thread command inside its own autorelease pool.
template<class Object, class Function, class Argument>
auto MetalRunInAutoreleasePool(Object* object, Function function, Argument&& argument)
{
    MTLAutoreleasePool pool;
    return (object->*function)(std::forward<Argument>(argument));
}

// The shell's entry to the device's current command buffer (retained and
// autoreleased), or nil.
extern "C" MTLCommandBuffer* ZeruzCurrentMTLCommandBuffer();
