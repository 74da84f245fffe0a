/*
 * Ties the graphics module's start-up and shutdown steps to a static initialiser and holds the
 * mutex and two block pools that the accessors hand out. Start-up claims the real device for the
 * current thread if no device exists yet, then registers the instancing caps handler that shutdown
 * unregisters. The pools are built lazily, apart from those steps.
 */
#include "Runtime/GfxDevice/GfxModuleStartup.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/StaticInitializer.h"

namespace
{
// The parameter makes two distinct types, so each pool has its own name while block size, bubble
// size and flags are the same.
template<int Which>
struct IntermediateRendererPool
{
    BlockPool pool;
    IntermediateRendererPool()
    {
        pool.Init(kMemPoolAlloc, Which == 0 ? "InstancedMeshIntermediateRenderer" : "IndirectMeshIntermediateRenderer",
            kIntermediateRendererBlockSize, kIntermediateRendererBubbleSize, kIntermediateRendererPoolFlags);
    }
};

Mutex s_DynamicVBOMutex;
LazyStatic<IntermediateRendererPool<0>> s_InstancedMeshRendererPool(kMemPoolAlloc, "GfxDevice", "InstancedMeshIntermediateRenderer");
LazyStatic<IntermediateRendererPool<1>> s_IndirectMeshRendererPool(kMemPoolAlloc, "GfxDevice", "IndirectMeshIntermediateRenderer");

ZERUZ_STATIC_INITIALIZER(s_GfxModule, InitializeGfxModule, CleanupGfxModule, 0, nullptr);
}  // namespace

Mutex& GetDynamicVBOMutex() { return s_DynamicVBOMutex; }
BlockPool& GetInstancedMeshIntermediateRendererPool() { return s_InstancedMeshRendererPool->pool; }
BlockPool& GetIndirectMeshIntermediateRendererPool() { return s_IndirectMeshRendererPool->pool; }

void InitializeGfxModule(void*)
{
    // Until a device takes it, the real device belongs to the thread that
    // starts the engine.
    if (!IsGfxDeviceCreated())
        SetRealGfxDeviceThread(GetCurrentGfxThreadID());
    RegisterInstancingCapsHandler();
}

void CleanupGfxModule(void*) { UnregisterInstancingCapsHandler(); }
