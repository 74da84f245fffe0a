// The realtime GI module in the player: the manager started with the engine
// over the engine's own objects (2D textures for the atlas outputs, the
// lightmap settings, the light probes, the build settings' scene paths) and
// its per-frame step in the player loop.
#pragma once

class IGITextureHost;
class Texture2D;
struct MemLabelId;

// The bundle's data folder: GI files are read only below it.  Also keeps
// the module's unit in every program that calls it.
void SetRealtimeGIDataFolder(const char* dataFolder);

// The atlas textures as engine 2D textures (kept out of saving, no mips).
IGITextureHost& GetTexture2DGIHost();

// The "EnlightenRuntimeUpdate" step; the player loop sits above the module,
// so engine start-up puts it in its slot.  Does nothing once the module is
// cleaned up.
void RealtimeGIPlayerLoopStep();

// A new per-system GI texture of a kind (name, format, colour space,
// filtering; clamped, zeroed and uploaded); pixels under the label when one
// is given.  Null when the texture cannot be made.
Texture2D* BuildSystemTexture(int width, int height, int kind, const MemLabelId* label);
