// What the forward loop asks of the per-object lights, apart from the loop's
// shader headers.
#pragma once
#include <cstdint>
#include <vector>

struct RenderLoopContext;
struct RenderNode;
class ShaderKeywordSet;
class GfxDevice;

struct ForwardBlockRequest
{
    uint32_t nodeIndex = 0;         // into the context's queue
    bool vertexLit = false;         // the object draws a vertex-lit subshader
    bool vertexLitPath = false;     // the camera's path is vertex-lit: no per-pixel lights
    bool hasAddPass = true;         // the subshader has a per-pixel light pass
    bool baseDirectionalOnly = false;  // its base pass takes only directional lights
};

// What the loop asks of the per-object lights; the lighting library fills
// the members when it is linked in.  Blocks are opaque bytes in the loop's
// block buffer.
struct ForwardLightingHooks
{
    // Once per loop before its draws: the scene's ambient values.
    void (*beforeRendering)() = nullptr;
    // Appends the block of one object and answers its offset, or -1 for none.
    int32_t (*computeBlock)(std::vector<uint8_t>& buffer, const RenderLoopContext& context, const ForwardBlockRequest& request) = nullptr;
    int32_t (*pixelLightCount)(const uint8_t* block) = nullptr;
    bool (*equalBlocks)(const uint8_t* a, const uint8_t* b) = nullptr;
    // The block's seven SH vectors; answers its probe mode.
    int32_t (*blockSH)(const uint8_t* block, float out[7][4]) = nullptr;
    // Light modes 1 and 2 (vertex-lit) and 4 (forward base).
    void (*setupPassLights)(GfxDevice& device, const uint8_t* block, int lightMode, ShaderKeywordSet& keywords) = nullptr;
    // Per-pixel light j of the block for one additive draw; answers whether
    // it set a scissor rectangle the caller restores after the draw.
    bool (*setupAddLight)(GfxDevice& device, const uint8_t* block, int j, ShaderKeywordSet& keywords, const RenderLoopContext& context,
                          int targetWidth, int targetHeight) = nullptr;
    // When a draw's set-up changes: the object's lightmap textures and
    // keywords.
    void (*setupObjectLightmaps)(GfxDevice& device, const RenderNode& node, ShaderKeywordSet& keywords) = nullptr;
};
ForwardLightingHooks& GetForwardLightingHooks();
