// The manager's per-frame entry, on the time manager's frame and delta time.
#include "Runtime/Graphics/CustomRenderTexture.h"
#include "Runtime/Misc/TimeManager.h"

void CustomRenderTextureManager::Update(bool force)
{
    TimeManager* time = GetTimeManagerPtr();
    UpdateFrame(time != nullptr ? time->GetFrameCount() : 0, time != nullptr ? time->GetDeltaTime() : 0.0f, force);
}
