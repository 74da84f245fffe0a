// Drawing built canvas batches: overlay canvases batch by batch straight
// into the display, the clip-rect keyword switched around each batch, the
// vertex layout of a canvas's channel mask, and the player's frame hooks
// that run the canvas frame.  Main thread.
#pragma once
#include <cstdint>

#include "Runtime/UI/UIStructs.h"

class Material;
class MeshVertexFormat;

namespace UI
{
class Canvas;

// The layout of canvas vertices for a channel mask (Part of the batch data).
MeshVertexFormat* GetCanvasVertexFormat(int32_t channelMask);
// Enables "ZERUZ_UI_CLIP_RECT" on the material when some draw clips and
// disables it when none does; answers the state before, for RestoreClipKeyword.
bool SwitchClipKeyword(Material& material, bool anyClipping);
void RestoreClipKeyword(Material& material, bool before);
bool BatchUsesClipping(const CanvasBatchData& data, const CanvasBatchRecord& batch);

void DrawCanvasBatch(Canvas& canvas, const CanvasBatchRecord& batch);
void BeginOverlayRendering(int display);
void DrawOverlayCanvas(Canvas& canvas);
void SetGUIZTestMode(float mode);

void InstallCanvasFrameHooks();
void RemoveCanvasFrameHooks();
} // namespace UI
