// What a custom render texture's update pass draws: its update zones as the
// arrays the shader reads, batched by pass (at most 16 zones a draw), with
// wrapped copies of zones that cross an edge; and the transitive set of
// custom render textures a texture reads.
#pragma once
#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "Runtime/Graphics/CustomRenderTexture.h"
#include "Runtime/Shaders/GfxDeviceStats.h"

struct CustomRenderTextureUpdateZone
{
    float center[3] = {0.5f, 0.5f, 0.5f};
    float size[3] = {1, 1, 1};
    float rotation = 0.0f;
    int32_t passIndex = -1;  // -1: the texture's shader pass
    bool needSwap = false;
};

struct CustomRenderTextureZoneArrays
{
    std::vector<ShaderVector4f> centers;
    std::vector<ShaderVector4f> sizesAndRotations;
    std::vector<float> primitiveIDs;
    std::vector<CustomRenderTextureZoneBatch> batches;
};

enum : int
{
    kCustomRenderTextureZonesPerBatch = 16,
};

// space 1: centres and sizes in pixels, else in 0..1 texture space.
void BuildCustomRenderTextureZones(const std::vector<CustomRenderTextureUpdateZone>& zones, bool wrap, int space, int width, int height,
                                   int depth, int shaderPass, CustomRenderTextureZoneArrays& out);

// Every texture reachable through the dependency sets, the texture itself
// left out; dependencies answers the direct set of an id.
std::set<int32_t> CollectCustomRenderTextureDependencies(int32_t texture,
                                                         const std::function<const std::set<int32_t>*(int32_t)>& dependencies);
