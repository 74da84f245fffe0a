/*
 * Connects the text module to the player's frame: it supplies the frame count from the time
 * manager and puts the per-frame clean-up on the cachedDataCleanup hook. Removal undoes the
 * installation in reverse order.
 */
#include "Runtime/Misc/PlayerTextRendering.h"

#include "Modules/TextRendering/Public/FontImpl.h"
#include "Modules/TextRendering/Public/TextRendering.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Misc/PlayerFrameSteps.h"
#include "Runtime/Misc/TimeManager.h"

namespace
{
int32_t PlayerTextFrameCount()
{
    const TimeManager* time = GetTimeManagerPtr();
    // Without a time manager the count stays at 0.
    return time != nullptr ? static_cast<int32_t>(time->GetFrameCount()) : 0;
}
} // namespace

void PlayerCleanupCachedDataFrame(int, int)
{
    RenderBufferManagerFrameCollect();
    if (TextRendering::TextRenderingHook() != nullptr)
        TextRendering::TextRenderingHook()();
}

void InstallPlayerTextRendering()
{
    TextRendering::SetTextFrameCountSource(&PlayerTextFrameCount);
    TextRendering::TextRenderingModuleStart();
    PlayerFrameHooks& hooks = GetPlayerFrameHooks();
    // A clean-up hook that is already installed is kept.
    if (hooks.cachedDataCleanup == nullptr)
        hooks.cachedDataCleanup = &PlayerCleanupCachedDataFrame;
}

void RemovePlayerTextRendering()
{
    PlayerFrameHooks& hooks = GetPlayerFrameHooks();
    // Clears the hook only if it is still this one, so another module's hook survives.
    if (hooks.cachedDataCleanup == &PlayerCleanupCachedDataFrame)
        hooks.cachedDataCleanup = nullptr;
    TextRendering::TextRenderingModuleEnd();
    TextRendering::SetTextFrameCountSource(nullptr);
}
