// The decode passes' use of textures and render targets.
#include <cstdint>

#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"

// Null becomes ID 0, which is how the composite draw empties its texture slot.
int32_t GetVideoTextureInstanceID(Texture* texture) { return texture != nullptr ? texture->GetInstanceID() : 0; }

// A null target is accepted and nothing is discarded.
void DiscardVideoTargetContents(RenderTexture* target)
{
    if (target != nullptr)
        target->DiscardContents(true, true);
}

RenderTexture* GetActiveVideoTarget() { return RenderTexture::GetActive(0); }

void SetActiveVideoTarget(RenderTexture* target) { RenderTexture::SetActive(target, 0, -1, 0); }
