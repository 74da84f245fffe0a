/*
 * Translates shadow settings into shader keywords, cascade constants and decisions on what the
 * device and quality level permit. Setting a light's keywords rewrites the mode, softness and
 * split-sphere choices, while the single-cascade keyword is decided along with the cascade
 * constants. The support queries work on a device record built from the graphics caps. The
 * screen-space check shares a one-time warning flag with the function that resets it.
 */
#include "Runtime/Camera/ShadowKeywords.h"

#include <atomic>
#include <cmath>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GfxDeviceStats.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
struct ShadowKeywordIds
{
    ShaderKeyword depth = CreateShaderKeyword("SHADOWS_DEPTH");
    ShaderKeyword screen = CreateShaderKeyword("SHADOWS_SCREEN");
    ShaderKeyword cube = CreateShaderKeyword("SHADOWS_CUBE");
    ShaderKeyword soft = CreateShaderKeyword("SHADOWS_SOFT");
    ShaderKeyword splitSpheres = CreateShaderKeyword("SHADOWS_SPLIT_SPHERES");
    ShaderKeyword singleCascade = CreateShaderKeyword("SHADOWS_SINGLE_CASCADE");
};

const ShadowKeywordIds& ShadowKeywords()
{
    // Built on the first call, so these keywords are not created during static initialisation.
    static const ShadowKeywordIds s_Ids;
    return s_Ids;
}

// A name the lookup does not know is skipped silently. The store's changed flag is not touched, so
// the caller has to set it after writing.
void ShadowBuiltinVector(BuiltinValueStore& store, const char* name, float x, float y, float z, float w)
{
    int index = -1;
    if (FindBuiltinVectorName(name, &index) && index >= 0 && index < kBuiltinVectorCount)
        store.GetVector(index) = ShaderVector4f{x, y, z, w};
}

void ShadowBuiltinMatrix(BuiltinValueStore& store, const char* name, const Matrix4x4f& m)
{
    int index = -1;
    if (FindBuiltinMatrixName(name, &index) && index >= 0 && index < kBuiltinMatrixCount)
        store.GetMatrix(index) = m;
}

std::atomic<bool> s_ScreenSpaceDisabledWarned{false};
} // namespace

void SetLightShadowKeywords(ShaderKeywordSet& keywords, int lightType, int shadowType, int shadowProjection, bool screenSpace, bool softAllowed)
{
    const ShadowKeywordIds& k = ShadowKeywords();
    keywords.Disable(k.soft);
    keywords.Disable(k.splitSpheres);
    if (shadowType == 2 && softAllowed)
        keywords.Enable(k.soft);
    if (shadowProjection == 1 && shadowType != 0 && lightType == 1)
        keywords.Enable(k.splitSpheres);
    keywords.Disable(k.depth);
    keywords.Disable(k.screen);
    keywords.Disable(k.cube);
    // Exactly one of the three modes is left on. Screen space wins over the light type, so a type
    // 2 light gets the cube keyword only without it.
    keywords.Enable(screenSpace ? k.screen : (lightType == 2 ? k.cube : k.depth));
}

void ClearShadowKeywords(ShaderKeywordSet& keywords)
{
    const ShadowKeywordIds& k = ShadowKeywords();
    for (ShaderKeyword w : {k.depth, k.screen, k.cube, k.soft, k.splitSpheres, k.singleCascade})
        keywords.Disable(w);
}

// All four matrices and spheres and all five distances are read whatever cascadeCount says, so the
// arrays must be filled in full.
void SetCascadedShadowReceiverParams(const Matrix4x4f cascadeMatrices[4], int cascadeCount, const float splitDistances[5], const float splitSpheres[4][4],
                                     ShaderKeywordSet& keywords, BuiltinValueStore& builtins)
{
    ShadowBuiltinMatrix(builtins, "zeruz_WorldToShadow1", cascadeMatrices[1]);
    ShadowBuiltinMatrix(builtins, "zeruz_WorldToShadow2", cascadeMatrices[2]);
    ShadowBuiltinMatrix(builtins, "zeruz_WorldToShadow3", cascadeMatrices[3]);
    // Split i runs from distance i to i + 1: for 0, 10, 30, 70, 150 the near values are 0, 10, 30,
    // 70 and the far values 10, 30, 70, 150.
    ShadowBuiltinVector(builtins, "_LightSplitsNear", splitDistances[0], splitDistances[1], splitDistances[2], splitDistances[3]);
    ShadowBuiltinVector(builtins, "_LightSplitsFar", splitDistances[1], splitDistances[2], splitDistances[3], splitDistances[4]);
    const char* const sphereNames[4] = {"zeruz_ShadowSplitSpheres0", "zeruz_ShadowSplitSpheres1", "zeruz_ShadowSplitSpheres2", "zeruz_ShadowSplitSpheres3"};
    for (int i = 0; i < 4; ++i)
        ShadowBuiltinVector(builtins, sphereNames[i], splitSpheres[i][0], splitSpheres[i][1], splitSpheres[i][2], splitSpheres[i][3]);
    ShadowBuiltinVector(builtins, "zeruz_ShadowSplitSqRadii", splitSpheres[0][3], splitSpheres[1][3], splitSpheres[2][3], splitSpheres[3][3]);
    float scale[4];
    for (int i = 0; i < 4; ++i)
    {
        const Matrix4x4f& m = cascadeMatrices[i];
        // The length of the first column is how far shadow coordinates move per world unit along
        // x; cascades at 0.1 and 0.05 give a ratio of 2. The small addend keeps an all-zero matrix
        // from causing a division by zero.
        scale[i] = std::sqrt(m.Get(0, 0) * m.Get(0, 0) + m.Get(1, 0) * m.Get(1, 0) + m.Get(2, 0) * m.Get(2, 0)) + 1e-6f;
    }
    ShadowBuiltinVector(builtins, "zeruz_ShadowCascadeScales", 1.0f, scale[0] / scale[1], scale[0] / scale[2], scale[0] / scale[3]);
    builtins.changed = 1;
    const ShaderKeyword single = ShadowKeywords().singleCascade;
    if (cascadeCount <= 1)
        keywords.Enable(single);
    else
        keywords.Disable(single);
}

ShadowDeviceSupport GetShadowDeviceSupport()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    ShadowDeviceSupport s;
    s.depthTextures = caps.hasDepthTexture;
    s.shadowMaps = caps.hasShadowMaps;
    // The shadow shaders compare depth themselves, so a depth texture serves
    // where the device offers no compare sampler.
    s.shadowSamplers = caps.hasShadowSamplers || caps.hasDepthTexture;
    s.restricted = false;
    s.softFilter = s.shadowSamplers;
    return s;
}

bool ScreenSpaceShadowsSupported(const ShadowDeviceSupport& device)
{
    return device.depthTextures && device.shadowMaps && device.shadowSamplers;
}

bool ShadowsAvailable(const ShadowDeviceSupport& device, int qualityShadows, float shadowDistance, bool requireDistance)
{
    return ScreenSpaceShadowsSupported(device) && qualityShadows != 0 && (shadowDistance > 0.0f || !requireDistance);
}

bool SoftShadowsAllowed(const ShadowDeviceSupport& device, int qualityShadows, float shadowDistance)
{
    // A quality value of 1 can pass ShadowsAvailable but fails here, which gives shadows without
    // soft filtering.
    return !device.restricted && qualityShadows > 1 && shadowDistance > 0.0f;
}

ScreenSpaceShadowFilter ChooseScreenSpaceShadowFilter(bool soft, bool explicitNonAffineProjection)
{
    ScreenSpaceShadowFilter f;
    // Only soft filtering with an explicit projection names a second choice. With neither flag
    // set, both names keep their defaults.
    if (soft && explicitNonAffineProjection)
    {
        f.wanted = "PCF_SOFT_FORCE_INV_PROJECTION_IN_PS";
        f.fallback = "PCF_SOFT";
    }
    else if (soft)
        f.wanted = "PCF_SOFT";
    else if (explicitNonAffineProjection)
        f.wanted = "HardShadow_FORCE_INV_PROJECTION_IN_PS";
    return f;
}

bool IsProjectionNonAffine(const Matrix4x4f& p)
{
    // An affine matrix has the bottom row 0, 0, 0, 1. A usual perspective matrix ends in -1, 0 and
    // counts as non-affine, an orthographic one does not. The comparison is exact, without
    // tolerance.
    return p.Get(3, 0) != 0.0f || p.Get(3, 1) != 0.0f || p.Get(3, 2) != 0.0f || p.Get(3, 3) != 1.0f;
}

bool CheckScreenSpaceShadowsEnabled(int settingMode, bool haveMaterial)
{
    if (settingMode != 0 && haveMaterial)
        return true;
    // The exchange reads and sets the flag in one step, so simultaneous callers log one warning
    // between them. A missing material leads here as well as mode 0.
    if (!s_ScreenSpaceDisabledWarned.exchange(true))
        DebugStringToFile("Screenspace cascaded shadow map support is disabled in graphics settings", 0, __FILE__, __LINE__, kScriptingWarning, 0);
    return false;
}

// Lets the next failed check log its warning again.
void ForgetScreenSpaceShadowsWarning()
{
    s_ScreenSpaceDisabledWarned.store(false);
}
