// What a camera's depth and depth-normals textures need before it draws, and
// which objects and chunks the depth and replacement passes draw: decisions
// read from the camera, its culling and the settings, kept apart from the
// drawing so each rule is plain to read.
#pragma once
#include <cstdint>

enum CameraDepthTextureBits : uint32_t
{
    kCameraDepthTexture = 1u << 0,
    kCameraDepthNormalsTexture = 1u << 1,
    kCameraMotionVectorsTexture = 1u << 2,
};

struct CameraDepthTextureInput
{
    bool orthographic = false;
    bool qualitySoftParticles = false;
    int renderingPath = 1;       // 2 and 3 are the deferred paths
    uint32_t depthTextureMode = 0;
    bool deferredProvidesDepth = false;
    // The culling results carry no replacement shader, or one that uses depth.
    bool replacementAllowsDepth = true;
    bool useCascadedShadowMaps = false;
    bool screenSpaceShadowsSupported = false;
    bool lightNeedsScreenSpaceShadows = false;
    bool shadowsOn = false;      // device support, quality level, distance > 0
    bool depthFormatRenderable = true;
    bool validToRender = true;
};

struct CameraDepthTextureDecision
{
    uint32_t needed = 0;         // textures to render
    bool softParticles = false;  // "SOFTPARTICLES_ON" set
};
CameraDepthTextureDecision DecideCameraDepthTextures(const CameraDepthTextureInput& input);

// A material slot becomes a depth-pass item: not a shadows-only node, queue
// at most 2500, a subshader found and a shadow caster pass in it.
bool IsDepthPassItem(uint32_t castShadowsMode, int renderQueue, int subShaderIndex, bool hasShadowCasterPass);
// Chunks of the depth and replacement passes: at most the device's count,
// at least 256 items each; the last one takes the rest.  Answers the count.
int SplitDepthPassChunks(int itemCount, int deviceJobCount, int* starts, int* counts, int capacity);
