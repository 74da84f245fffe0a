// The draw function sprite renderers install on their render nodes: the
// sprite mesh streamed through the device's dynamic vertex buffer with the
// flips and the renderer colour baked into the vertices.
#pragma once
#include <cstdint>

struct RenderNodeQueue;
struct DeviceStencilState;
class GfxDevice;

void DrawSpriteRenderNode(const RenderNodeQueue& queue, uint32_t nodeIndex, uint32_t channelsNeeded, int materialSlot);

// The stencil test of a sprite mask interaction, shared by sprite and
// particle renderers: 0 the test off, 1 drawn inside masks (where the
// stencil is at least the reference), 2 drawn outside them (below it);
// other values have none.
const DeviceStencilState* GetSpriteMaskStencilState(GfxDevice& device, int interaction);
// Binds a mask state with the mask reference 1.
void ApplySpriteMaskStencilState(GfxDevice& device, const DeviceStencilState* state);
