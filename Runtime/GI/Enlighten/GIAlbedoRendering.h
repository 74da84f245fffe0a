// The albedo and emission of a radiosity system's renderers, drawn with
// their materials' "META" passes into a small image laid out in the
// system's realtime lightmap space and read back for the solver.  Main
// thread, with the main thread's graphics device.
#pragma once
#include <cstdint>
#include <vector>

class Material;

struct AlbedoRenderEntry
{
    int32_t instanceID = 0;  // the renderer component
    float lightmapST[4] = { 1, 1, 0, 0 };  // realtime lightmap UVs into the system's image
    float secondST[4] = { 1, 1, 0, 0 };
};

// Meta-pass flags.
enum
{
    kMetaAlbedo = 1,
    kMetaRealtimeEmission = 2,
    kMetaBakedEmission = 4,
    kMetaFirstVertexControl = 8,
};

// Renders width x height texels; with postProcess one dilation pass per
// dilationPasses and downsampleCount halvings go before the copy into
// destination (4 bytes a texel, R G B A).  False without a usable device or
// render texture.
bool RenderAlbedo(int width, int height, const std::vector<AlbedoRenderEntry>& entries, void* destination, int downsampleCount,
    int dilationPasses, uint32_t flags, bool postProcess, const int32_t* chartIndexMap);
// The same with four half floats a texel.
bool RenderEmissive(int width, int height, const std::vector<AlbedoRenderEntry>& entries, void* destination, int downsampleCount,
    int dilationPasses, uint32_t flags, bool postProcess, const int32_t* chartIndexMap);

// Draws every entry's renderer with its materials' meta passes into the
// active target (mode 0 albedo, 1 emission).
void RenderMetaPass(uint32_t flags, const std::vector<AlbedoRenderEntry>& entries, int mode);
// Whether an emission pass draws a material of these lightmap flags: for
// realtime emission bit 1 set and bit 4 clear, for baked bit 2 set and bit 4
// clear.
bool MetaPassDrawsEmission(uint32_t flags, uint32_t lightmapFlags);
// The last pass of the material's active subshader whose light mode is
// "META", or -1.
int FindMetaPass(const Material& material);
