// What the forward loop asks of the per-object lights, apart from the loop's
// shader headers.
#pragma once
#include <cstdint>
#include <vector>

struct CullResults;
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
    // Light modes 1 and 2 (vertex-lit) and 4 (forward base).  shadows is
    // the loop's shadow state; receives: the draw takes the shadows of its
    // lights' maps.
    void (*setupPassLights)(GfxDevice& device, const uint8_t* block, int lightMode, ShaderKeywordSet& keywords, const void* shadows,
                            bool receives) = nullptr;
    // Per-pixel light j of the block for one additive draw; answers whether
    // it set a scissor rectangle the caller restores after the draw.
    bool (*setupAddLight)(GfxDevice& device, const uint8_t* block, int j, ShaderKeywordSet& keywords, const RenderLoopContext& context,
                          int targetWidth, int targetHeight, const void* shadows, bool receives) = nullptr;
    // The loop's shadowed lights, kept by the lighting library: begun at the
    // loop's preparation, told each object's block (answers whether the node
    // is a receiver inside the camera's shadow volume), prepared before the
    // sort, their maps drawn before the draws (answers the loop's flag bits
    // 0 and 3) and released at the loop's clean-up.
    void* (*beginShadows)(RenderLoopContext& context, CullResults& results, bool opaque) = nullptr;
    bool (*addShadowReceivers)(void* shadows, const uint8_t* block, const RenderNode& node, bool additionalLightShadows, bool readsShadows) = nullptr;
    void (*prepareShadows)(void* shadows) = nullptr;
    uint8_t (*renderShadowMaps)(void* shadows, ShaderKeywordSet& keywords) = nullptr;
    void (*releaseShadows)(void* shadows) = nullptr;
    // When a draw's set-up changes: the object's lightmap textures and
    // keywords.
    void (*setupObjectLightmaps)(GfxDevice& device, const RenderNode& node, ShaderKeywordSet& keywords) = nullptr;
    // The baked occlusion of the shadow-mask channels the light probes give
    // the node ((1, 1, 1, 1) where none is stored or the node takes no
    // probes).
    void (*probesOcclusion)(const RenderNode& node, float out[4]) = nullptr;
};
ForwardLightingHooks& GetForwardLightingHooks();
