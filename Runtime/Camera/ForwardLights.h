// The forward light split of one object: which visible lights light it per
// pixel, which per vertex and which are folded into its spherical
// harmonics, with fades at the group boundaries, and the built-in values
// and light keywords of the base, additional and vertex-lit passes.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/PerObjectLights.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Math/SphericalHarmonicsL2.h"
#include "Runtime/Shaders/GfxDeviceStats.h"
#include "Runtime/Shaders/ShaderKeywords.h"

class ShaderPropertySheet;
class ShaderTextureQueries;
class GfxDevice;

// LightAttenuation(x), x = d^2 / r^2, is shared with the built-in
// attenuation texture.
// 1 / (25 d^2 / r^2 + 1) of four lights at once, and its one-lane twin.
void LightAttenuation4(const float sqrDistances[4], const float sqrRanges[4], float out[4]);
void LightAttenuation4Scalar(const float sqrDistances[4], const float sqrRanges[4], float out[4]);

enum { kForwardMaxPixelLights = 64 };

enum ForwardLightsFlags : uint8_t
{
    kForwardLightsLightmapped = 1u << 0,
    kForwardLightsVertexLit = 1u << 1,
    kForwardLightsProbeModeShift = 2,  // bits 2-4
    kForwardLightsNoPixelLights = 1u << 5,
    kForwardLightsNoAdditionalLights = 1u << 6,
};

struct ForwardLightsSettings
{
    uint8_t flags = 0;
    int32_t maxPixelLights = 4;
    SphericalHarmonicsL2 ambientSH;
    uint8_t probeOcclusionAvailable = 0;
    int ProbeMode() const { return (flags >> kForwardLightsProbeModeShift) & 7; }
};

// The fixed part of one object's block; the light pointers and their
// occlusion values follow it in the buffer.
struct ForwardLightsBlock
{
    float sh[27];
    int32_t probeMode;
    const ActiveLight* mainLight;
    float mainLightOcclusion;
    int32_t pixelLightCount;
    int32_t vertexLightCount;
    float lastPixelLightFade;
    float lastVertexLightFade;

    int LightCount() const { return pixelLightCount + vertexLightCount; }
    const ActiveLight* const* GetLights() const { return reinterpret_cast<const ActiveLight* const*>(this + 1); }
    const float* GetOcclusion() const { return reinterpret_cast<const float*>(GetLights() + LightCount()); }
    size_t ByteSize() const;
};

// Appends one block to buffer; answers its offset.  candidates are sorted
// by the caller, most important first.
size_t ComputeForwardLightsBlock(std::vector<uint8_t>& buffer, const LightIndexAndImportance* candidates, int count,
                                 const VisibleLights& activeLights, const RenderNode& node, const ShaderPropertySheet* sheet,
                                 bool filterOffscreen, const ForwardLightsSettings& settings, float occlusionBias);
inline const ForwardLightsBlock& GetForwardLightsBlock(const std::vector<uint8_t>& buffer, size_t offset)
{
    return *reinterpret_cast<const ForwardLightsBlock*>(buffer.data() + offset);
}

void AddLightToSH(SphericalHarmonicsL2& sh, const Vector3f& centre, const Vector3f& extents, const SharedLightData& light, float weight);

// Textures bound to "_LightTexture0"; any may be null.
struct ForwardLightTextures
{
    ShaderPropertySheet* sheet = nullptr;
    const ShaderTextureQueries* cookie = nullptr;
    const ShaderTextureQueries* defaultSpot = nullptr;
    const ShaderTextureQueries* defaultPoint = nullptr;
};

void SetupForwardBaseLights(BuiltinValueStore& store, const ForwardLightsBlock& block, ShaderKeywordSet& keywords,
                            const ForwardLightTextures& textures);
void SetupForwardAddLight(BuiltinValueStore& store, const SharedLightData& light, ShaderKeywordSet& keywords,
                          const ForwardLightTextures& textures, float multiplier);
void SetupVertexLitLights(BuiltinValueStore& store, const ForwardLightsBlock& block, ShaderKeywordSet& keywords);
// Up to 8 lights in view space ("zeruz_MatrixV" of the store).
void SetupVertexLightParameters(BuiltinValueStore& store, const VertexLightData* lights, int count, ShaderKeywordSet& keywords);
void SetLightTypeKeywords(const SharedLightData& light, ShaderKeywordSet& keywords);
Matrix4x4f CalculateWorldToLightMatrix(const SharedLightData& light, bool& written);

// The light's eye-0 rectangle (or the current eye's when useEye) in pixels of
// the viewport (x, y, width, height), set as the device's scissor.
void SetLightScissorRect(const LightScreenRect rects[2], bool useEye, int currentEye, const int viewport[4], GfxDevice& device);
void SetOrDisableScissor(bool enable, const RectInt& rect, GfxDevice& device);

bool IsLightValidToRender(const SharedLightData& light);
int GetLightmapMixingKind(const SharedLightData& light);
// Probe mode 0..5 of a node from its probe-usage bits.
int GetRendererProbeMode(uint32_t probeContextFlags, const RenderNode& node, bool lowerLODProbes);
