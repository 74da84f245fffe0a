// The Metal device's command buffers and encoders: the frame's command
// buffer, an early one for compute work that must run before the frame's
// passes, and at most one open encoder of each kind.
#pragma once
#include <cstdint>
#include <utility>

#include "Runtime/GfxDevice/GfxSharedObjects.h"
#include "Runtime/GfxDevice/metal/MetalConstantBuffers.h"
#include "platform/metal/Metal.h"

// What a pass ends with, as the render-target setup gives it: each colour
// attachment's and the depth attachment's store action (0 store, 1 resolve,
// 2 store and resolve, 3 discard) and each colour surface's resolve-request
// word (bit 2: single-sample rendering requested).
struct MetalPassStoreSetup
{
    uint8_t colorStoreActions[kMTLMaxColorAttachments] = {};
    uint32_t colorResolveRequests[kMTLMaxColorAttachments] = {};
    uint8_t depthStoreAction = 0;
};
constexpr uint32_t kMetalResolveRequestSingleSample = 1u << 2;

// The Metal store action of a setup's action for an attachment.
MTLStoreAction GetMetalStoreAction(int action, uint32_t resolveRequest, MTLStorageMode storageMode, bool hasResolveTexture,
                                   bool resolveFlag);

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
    // A split commit asked for inside a pass: the pass's end commits and
    // opens the next command buffer.
    void SetSplitCommitPending(bool pending) { m_SplitCommitPending = pending; }
    bool IsSplitCommitPending() const { return m_SplitCommitPending; }
    // The store actions the open pass settles at its end when they were
    // left unknown.
    void SetPassStoreSetup(const MetalPassStoreSetup& setup) { m_StoreSetup = setup; }
    const MetalPassStoreSetup& GetPassStoreSetup() const { return m_StoreSetup; }
    void SetColorResolveFlag(int index, bool value)
    {
        if (index >= 0 && index < kMTLMaxColorAttachments)
            m_ResolveFlags[index] = value;
    }
    bool GetColorResolveFlag(int index) const { return index >= 0 && index < kMTLMaxColorAttachments && m_ResolveFlags[index]; }

    MTLCommandBuffer* GetCommandBuffer() const { return m_CommandBuffer.get(); }
    MTLCommandBuffer* GetEarlyCommandBuffer() const { return m_EarlyCommandBuffer.get(); }
    MTLRenderCommandEncoder* GetRenderEncoder() const { return m_RenderEncoder.get(); }
    // The descriptor of the open render pass, null between passes.
    MTLRenderPassDescriptor* GetPassDescriptor() const { return m_PassDescriptor.get(); }
    MTLComputeCommandEncoder* GetOpenComputeEncoder() const { return m_ComputeEncoder.get(); }
    bool InRenderPass() const { return m_InRenderPass; }
    bool RendersToBackBuffer() const { return m_RendersToBackBuffer; }
    MetalConstantBuffers& GetConstantBuffers() { return m_ConstantBuffers; }
    // The program and parameter set of each shader stage (0 is none).
    void SetStage(int stage, GpuProgram* program, const void* parameters)
    {
        if (stage > 0 && stage < kGfxShaderStageCount)
        {
            m_StagePrograms[stage] = program;
            m_StageParameters[stage] = parameters;
        }
    }
    GpuProgram* GetStageProgram(int stage) const { return stage > 0 && stage < kGfxShaderStageCount ? m_StagePrograms[stage] : nullptr; }
    const void* GetStageParameters(int stage) const
    {
        return stage > 0 && stage < kGfxShaderStageCount ? m_StageParameters[stage] : nullptr;
    }

private:
    MTLRef<MTLCommandBuffer> m_CommandBuffer;
    MTLRef<MTLCommandBuffer> m_EarlyCommandBuffer;
    MTLRef<MTLRenderCommandEncoder> m_RenderEncoder;
    MTLRef<MTLComputeCommandEncoder> m_ComputeEncoder;
    MTLRef<MTLRenderPassDescriptor> m_PassDescriptor;
    bool m_RendersToBackBuffer = false;
    bool m_InRenderPass = false;
    bool m_SplitCommitPending = false;
    bool m_ResolveFlags[kMTLMaxColorAttachments] = {};
    MetalPassStoreSetup m_StoreSetup;
    MetalConstantBuffers m_ConstantBuffers;
    GpuProgram* m_StagePrograms[kGfxShaderStageCount] = {};
    const void* m_StageParameters[kGfxShaderStageCount] = {};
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
