// The realtime GI module in the player: the manager started with the engine
// over the engine's own objects (2D textures for the atlas outputs, the
// lightmap settings, the light probes, the build settings' scene paths) and
// its per-frame step in the player loop.
#pragma once
#include <cstdint>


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

class Camera;

// The GI system view: one selected renderer drawn with its system's
// bounds and a texture of one GI kind built from the live GI data.
// Nothing in this program selects a renderer, so by default it draws
// nothing.
struct GISystemViewState
{
    int32_t selectedObject = 0;
    int32_t kind = 3;
    uint64_t system[2] = {};
    uint64_t contentHash[2] = {};
    Texture2D* texture = nullptr;
    int32_t filterMode = 0;
    bool autoAdvance = false;
    bool hold = false;
    int32_t listPosition = 0;
    float interval = 2.0f;
    double nextAdvance = 0.0;
};
GISystemViewState& GetGISystemViewState();
// The per-camera hook: draws the view over the camera's image.
void DrawGISystemView(Camera& camera);
// Moves the selection along the scene mapping's renderers.
void AdvanceGISystemView(int steps);
// A texture of the kind for the system, filled and uploaded; null when the
// system or its data for the kind is missing.
Texture2D* RequestDebugViewTexture(uint64_t systemA, uint64_t systemB, int kind);
