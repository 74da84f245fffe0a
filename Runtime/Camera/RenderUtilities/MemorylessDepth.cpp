/*
 * Keeps one lazily created flag that says whether automatic mode may still use memoryless depth.
 * The first query or grab creates it and registers a scene-unload handler; a grab clears it, the
 * handler sets it again, and release undoes both the allocation and the registration.
 */
#include "Runtime/Camera/RenderUtilities/MemorylessDepth.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"

namespace
{
bool* s_MemorylessDepthAllowed = nullptr;

void RearmMemorylessDepth(int)
{
    if (s_MemorylessDepthAllowed != nullptr)
        *s_MemorylessDepthAllowed = true;
}

bool& MemorylessDepthFlag()
{
    // Flag and handler are created together, so a non-null pointer also means the handler is
    // registered.
    if (s_MemorylessDepthAllowed == nullptr)
    {
        s_MemorylessDepthAllowed = new bool(true);
        GetEngineCallbackRegistry().sceneUnloaded.Register(&RearmMemorylessDepth);
    }
    return *s_MemorylessDepthAllowed;
}
}  // namespace

bool MemorylessDepthAllowed() { return MemorylessDepthFlag(); }
void ForbidMemorylessDepth() { MemorylessDepthFlag() = false; }

void ReleaseMemorylessDepthFlag()
{
    if (s_MemorylessDepthAllowed == nullptr)
        return;
    GetEngineCallbackRegistry().sceneUnloaded.Unregister(&RearmMemorylessDepth);
    delete s_MemorylessDepthAllowed;
    // Back at null, a later query starts over with a new flag set to true.
    s_MemorylessDepthAllowed = nullptr;
}

bool IsFramebufferDepthMemoryless(int mode, bool deviceSupportsMemoryless)
{
    if (!deviceSupportsMemoryless)
        return false;
    // Only mode 2 consults the flag, so a grab changes the answer there and not in mode 1.
    return mode == 1 || (mode == 2 && MemorylessDepthAllowed());
}

void OnGrabFromMemorylessDepth(int mode)
{
    if (mode == 1)
        DebugStringToFile("Metal: Cannot grab pixels into RenderTexture if current render target is framebuffer with memoryless depth, because "
                          "this would require depth store (In PlayerSettings change Memoryless Depth to 'Unused' or 'Automatic')",
                          0, __FILE__, __LINE__, kScriptingWarning);
    ForbidMemorylessDepth();
}
