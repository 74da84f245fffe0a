// The draw function sprite renderers install on their render nodes: the
// sprite mesh streamed through the device's dynamic vertex buffer with the
// flips and the renderer colour baked into the vertices.
#pragma once
#include <cstdint>

struct RenderNodeQueue;
struct DeviceStencilState;
class GfxDevice;

void DrawSpriteRenderNode(const RenderNodeQueue& queue, uint32_t nodeIndex, uint32_t channelsNeeded, int materialSlot);

// The device stencil state of each mask interaction, filled by the sprite
// mask code; index 0 (no interaction) is never used.
void SetSpriteMaskInteractionStencil(int interaction, const DeviceStencilState* state);
const DeviceStencilState* GetSpriteMaskInteractionStencil(int interaction);
void SetSpriteMaskStencil(GfxDevice& device, const DeviceStencilState* state);
