// The GI debug view's drawing: a system's bounding box as a wireframe and
// a GI system texture fitted to the screen with a border.  Main thread;
// the device state the drawing changes is put back.
#pragma once
#include <cstdint>

struct AABB;
class Renderer;
class Texture;

// Writes both lightmap scale-offset built-ins.
void SetBuiltinLightmapST(const float st[4]);
// Sets up the texture-view material for a texture of the kind; the pass's
// result (-1 when it could not be set up, or without its shader).
int SetupTextureUVMaterial(Texture& texture, int kind, const float st[4], const float decode[4], float exposure);
void DrawBoundsWireframe(const AABB& box);
// A mesh renderer's static (baked kinds) or realtime lightmap UVs drawn as
// positions over the texture view, as a wireframe in one colour.
void DrawRendererUVWireframe(int kind, Renderer& renderer);
// fraction > 0: fitted to that share of the screen with a white border;
// 0: at the texture's own size with an orange one.  A fitted view of a
// mesh renderer shows its lightmap UVs over the texture.
void DrawSystemTextureView(Texture* texture, float fraction, Renderer* renderer, int kind);
// The debug materials go (graphics shutdown, tests).
void ReleaseGIDebugMaterials();
