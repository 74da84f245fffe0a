// The meta-pass rendering around its draws: no rendering without a real
// device, the shader controls it leaves behind and which materials an
// emission pass draws.  The draws themselves run in the player's realtime
// GI cases on GLES.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/GI/Enlighten/GIAlbedoRendering.h"
#include "Runtime/GI/Enlighten/GIEnvironmentCapture.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GpuPrograms/PassPrograms.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "tests/Runtime/GI/Enlighten/GITestSupport.h"

namespace
{
ShaderVector4f Global(const char* name) { return GetGlobalShaderProperties().GetVectorByName(FastPropertyName(name)); }

void ExpectVector(const ShaderVector4f& v, float x, float y, float z, float w, const char* name)
{
    EXPECT_EQ(v.x, x) << name;
    EXPECT_EQ(v.y, y) << name;
    EXPECT_EQ(v.z, z) << name;
    EXPECT_EQ(v.w, w) << name;
}
}  // namespace

TEST(GIAlbedoRendering, WithoutARealGraphicsDeviceNothingIsRenderedAndTheErrorIsLogged)
{
    const char* const kError = "Error: Global Illumination requires a graphics device to render albedo.";
    std::vector<uint8_t> destination(2 * 1 * 4, 0xAB);
    {
        // No device at all.
        gitest::LogRecorder log;
        EXPECT_FALSE(RenderAlbedo(4, 2, {}, destination.data(), 1, 1, kMetaAlbedo, true, nullptr));
        EXPECT_EQ(log.Messages(), std::vector<std::string>{ kError });
    }
    {
        // The null device has no graphics back end behind it.
        GfxDeviceNull* device = new GfxDeviceNull();
        SetGfxDevice(device);
        gitest::LogRecorder log;
        EXPECT_FALSE(RenderAlbedo(4, 2, {}, destination.data(), 1, 1, kMetaAlbedo, true, nullptr));
        EXPECT_EQ(log.Messages(), std::vector<std::string>{ kError });
        EXPECT_FALSE(RenderEmissive(4, 2, {}, destination.data(), 1, 1, kMetaRealtimeEmission, true, nullptr));
        SetGfxDevice(nullptr);
        delete device;
    }
    for (uint8_t byte : destination)
        EXPECT_EQ(byte, 0xAB);
}

TEST(GIAlbedoRendering, AfterTheMetaPassBothControlVectorsReadZeroAndTheOutputLimitsStay)
{
    GfxDeviceNull* device = new GfxDeviceNull();
    SetGfxDevice(device);
    ShaderVector4f stale;
    stale.x = 3, stale.y = 4, stale.z = 5, stale.w = 6;
    GetGlobalShaderProperties().SetVector(FastPropertyName("zeruz_MetaVertexControl"), stale, 0);
    GetGlobalShaderProperties().SetVector(FastPropertyName("zeruz_MetaFragmentControl"), stale, 0);
    // An entry naming no renderer draws nothing; the controls are still
    // set for the pass and reset after it.
    std::vector<AlbedoRenderEntry> entries(1);
    entries[0].instanceID = 987654;
    for (uint32_t flags : { uint32_t(kMetaAlbedo), uint32_t(kMetaRealtimeEmission | kMetaFirstVertexControl) })
    {
        RenderMetaPass(flags, entries, flags == kMetaAlbedo ? 0 : 1);
        ExpectVector(Global("zeruz_MetaVertexControl"), 0, 0, 0, 0, "zeruz_MetaVertexControl");
        ExpectVector(Global("zeruz_MetaFragmentControl"), 0, 0, 0, 0, "zeruz_MetaFragmentControl");
        // Without lightmap settings the albedo boost is 1; gamma colour space.
        EXPECT_FLOAT_EQ(Global("zeruz_MaxOutputValue").x, 0.97f);
        EXPECT_FLOAT_EQ(Global("zeruz_OneOverOutputBoost").x, 1.0f);
        EXPECT_EQ(Global("zeruz_UseLinearSpace").x, 0.0f);
    }
    SetGfxDevice(nullptr);
    delete device;
}

TEST(GIAlbedoRendering, AnEmissionPassDrawsOnlyMaterialsMarkedForItsKindOfEmission)
{
    // Lightmap flags: bit 1 realtime, bit 2 baked, bit 4 no emission.
    struct Case
    {
        uint32_t passFlags, lightmapFlags;
        bool draws;
    };
    const Case cases[] = {
        { kMetaRealtimeEmission, 1, true },  { kMetaRealtimeEmission, 3, true },  { kMetaRealtimeEmission, 5, false },
        { kMetaRealtimeEmission, 2, false }, { kMetaRealtimeEmission, 0, false }, { kMetaRealtimeEmission, 4, false },
        { kMetaBakedEmission, 2, true },     { kMetaBakedEmission, 3, true },     { kMetaBakedEmission, 6, false },
        { kMetaBakedEmission, 1, false },    { kMetaRealtimeEmission | kMetaBakedEmission, 2, true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(MetaPassDrawsEmission(c.passFlags, c.lightmapFlags), c.draws) << c.passFlags << " " << c.lightmapFlags;
}

TEST(GIEnvironmentCapture, AFaceImageBecomesLinearRadianceByItsFormatAndTheLinearizeFlag)
{
    // Two ARGB texels: A ignored, then red, green, blue.
    uint8_t bytes[2 * 4] = { 7, 255, 128, 0, 0, 51, 10, 255 };
    const ImageReference argb8(2, 1, 8, kTexFormatARGB32, bytes);
    float floats[2 * 4] = { 0.0f, 0.5f, 0.25f, 2.0f, 9.0f, 0.0f, 1.0f, 0.001f };
    const ImageReference argbFloat(2, 1, 32, kTexFormatARGBFloat, floats);
    struct Case
    {
        const ImageReference* image;
        float scale;
        bool linearize;
        float expected[8];
    };
    const Case cases[] = {
        // Linearize: gamma-to-linear(scale x c).
        { &argb8, 1.0f, true, { 1.0f, 0.2158605f, 0.0f, 1.0f, 0.0331048f, 0.0030353f, 1.0f, 1.0f } },
        { &argb8, 0.5f, true, { 0.2140411f, 0.0512695f, 0.0f, 1.0f, 0.0100228f, 0.0015176f, 0.2140411f, 1.0f } },
        // Without: the channels are linear already; scaled in gamma.
        { &argbFloat, 1.0f, false, { 0.5f, 0.25f, 2.0f, 1.0f, 0.0f, 1.0f, 0.001f, 1.0f } },
        { &argbFloat, 0.5f, false, { 0.1113316f, 0.0586208f, 0.4271667f, 1.0f, 0.0f, 0.2140411f, 0.0005f, 1.0f } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " linearize " << c.linearize);
        // Face 1 of 1 x 2 faces starts after face 0's two texels.
        std::vector<float> values(16, -1.0f);
        ConvertEnvironmentFace(values.data(), c.scale, *c.image, 1, c.linearize);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(values[size_t(i)], -1.0f) << i;
        for (int i = 0; i < 8; ++i)
            EXPECT_NEAR(values[size_t(8 + i)], c.expected[i], 2e-5f) << i;
    }
    // Other formats write nothing.
    uint8_t rgba[8] = {};
    std::vector<float> values(16, -1.0f);
    ConvertEnvironmentFace(values.data(), 1.0f, ImageReference(2, 1, 8, kTexFormatRGBA32, rgba), 1, true);
    for (float v : values)
        EXPECT_EQ(v, -1.0f);
}
