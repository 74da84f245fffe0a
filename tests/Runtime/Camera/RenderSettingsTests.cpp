// The render settings' shader state, their stored form and the cube-face
// projection of the ambient probe.
#include "tests/Runtime/Camera/LightTestSupport.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/CubeFaceProjection.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/SafeBinaryReader.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GfxDeviceStats.h"
#include "Runtime/Camera/RenderSettingsShaderState.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"
#include "tests/Runtime/Serialize/SerializeTestSupport.h"

namespace lighttest
{
namespace
{
// Each case gets its RenderSettings from Settings(). Called without an argument it yields the
// current settings, the ones whose applying reaches the shader state; Settings(false) yields
// settings that are not current. Keywords and built-in vectors are global, so values left by one
// case are still there in the next.
class RenderSettingsTest : public LightTest
{
};

// Reads back what the settings wrote to the global built-in store. The name must resolve to a
// built-in vector, because the lookup goes by built-in index. The check is an EXPECT since gtest's
// ASSERT macros cannot be used in a function that returns a value.
ShaderVector4f BuiltinVector(const char* name)
{
    const FastPropertyName property(name);
    EXPECT_TRUE(property.IsBuiltinVector()) << name;
    return GetBuiltinValueStore().GetVector(property.BuiltinIndex());
}

bool KeywordOn(const char* name) { return IsGlobalShaderKeywordEnabled(name); }

// ---------------------------------------------------------------------------
// Render settings

TEST_F(RenderSettingsTest, FogOffAndLinearFogParams)
{
    RenderSettings* s = Settings();
    s->m_Fog = false;
    // The mode is set although fog is off, to show that m_Fog wins over it. With fog on, mode 1
    // selects FOG_LINEAR, 2 FOG_EXP and 3 FOG_EXP2.
    s->m_FogMode = 3;
    s->ApplyToShaderState();
    EXPECT_FALSE(KeywordOn("FOG_LINEAR"));
    EXPECT_FALSE(KeywordOn("FOG_EXP"));
    EXPECT_FALSE(KeywordOn("FOG_EXP2"));
    // Turning fog off still writes the distances, and pushes them far out.
    EXPECT_EQ(BuiltinVector("zeruz_FogStart").x, 10000.0f);
    EXPECT_EQ(BuiltinVector("zeruz_FogEnd").w, 20000.0f);

    s->m_Fog = true;
    s->m_FogMode = 1;
    s->m_LinearFogStart = 5.0f;
    // Equal start and end would make the linear ramp divide by zero. CheckConsistency has to run
    // before ApplyFog so that the end is moved to 5.01.
    s->m_LinearFogEnd = 5.0f;
    s->CheckConsistency();
    s->ApplyFog();
    EXPECT_TRUE(KeywordOn("FOG_LINEAR"));
    // With a range of 5.01 - 5 = 0.01, z is -1 / 0.01 = -100 and w is 5.01 / 0.01 = 501. The
    // tolerances absorb the rounding of that small float difference.
    EXPECT_NEAR(BuiltinVector("zeruz_FogParams").z, -100.0f, 0.05f);
    EXPECT_NEAR(BuiltinVector("zeruz_FogParams").w, 5.01f * 100.0f, 0.5f);

    s->m_FogMode = 2;
    s->m_FogDensity = 0.5f;
    s->ApplyFog();
    EXPECT_TRUE(KeywordOn("FOG_EXP"));
    EXPECT_FALSE(KeywordOn("FOG_LINEAR"));
    // 1.442695 is 1 / ln 2, which lets a shader use a base-2 exponential: 2^(-x / ln 2) equals
    // e^(-x). Density 0.5 gives about 0.7213.
    EXPECT_FLOAT_EQ(BuiltinVector("zeruz_FogParams").y, 0.5f * 1.442695f);
    // Density times distance is 0.5 * 2 = 1, so the factor is 1 - 1/e, about 0.632.
    EXPECT_NEAR(FogFactorExp2(0.5f, 2.0f), 1.0f - std::exp(-1.0f), 1e-6f);
}

// Two settings objects hold different fog modes and both are applied. The keyword of the current
// one must survive the second call.
TEST_F(RenderSettingsTest, SettingsNotCurrentApplyNothing)
{
    RenderSettings* current = Settings();
    current->m_Fog = true;
    current->m_FogMode = 2;
    current->ApplyToShaderState();
    RenderSettings* other = Settings(false);
    other->m_Fog = true;
    other->m_FogMode = 3;
    other->ApplyToShaderState();
    EXPECT_TRUE(KeywordOn("FOG_EXP"));
    EXPECT_FALSE(KeywordOn("FOG_EXP2"));
}

TEST_F(RenderSettingsTest, DefaultReflectionResolutionRounding)
{
    // Pairs of input and expected result. Values go to the nearest power of two, and the midpoint
    // goes up: 96 lies halfway between 64 and 128 and becomes 128, while 80 is nearer to 64. The
    // result is then held between 16 and 2048, which is where 0 and 5000 end up.
    const int32_t cases[][2] = {{100, 128}, {96, 128}, {80, 64}, {5000, 2048}, {0, 16}, {256, 256}};
    RenderSettings* s = Settings();
    for (const auto& c : cases)
    {
        s->m_DefaultReflectionResolution = c[0];
        s->CheckConsistency();
        EXPECT_EQ(s->m_DefaultReflectionResolution, c[1]) << c[0];
    }
}

// Stands in for the settings as version 1 stored them, with only the fields the upgrade needs.
struct VersionOneRenderSettings
{
    CameraColorField ambient{0.2f, 0.4f, 0.6f, 1.0f};
    float intensity = 0.5f;
    // The same Transfer yields both the type tree and the bytes, so the two agree on field order.
    // The name strings are what the reader matches against the current fields, so they must stay
    // as the old data spelled them.
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(ambient, "m_AmbientLight");
        t.Transfer(intensity, "m_AmbientIntensity");
    }
};

TEST_F(RenderSettingsTest, VersionOneAmbientLightBecomesFlatScaledColours)
{
    VersionOneRenderSettings v1;
    TypeTree tree;
    serializetest::GenerateStructTree(v1, tree, "RenderSettings");
    // The upgrade is chosen by the version on the tree's root node, so it is set before the reader
    // is initialised with that root.
    tree.Nodes()[0].m_Version = 1;
    const std::vector<uint8_t> bytes = serializetest::WriteStruct(v1);
    RenderSettings* s = Settings(false);
    MemoryCacheReader cache(bytes);
    SafeBinaryReader reader(0, kMemBaseObject);
    reader.Init(tree.Root(), cache, 0, bytes.size());
    s->VirtualRedirectTransfer(reader);
    // Mode 3 is the flat ambient mode. Old data had one colour, so it is copied to sky, equator
    // and ground alike.
    EXPECT_EQ(s->m_AmbientMode, 3);
    for (const ColorRGBAf* c : {&s->m_AmbientSkyColor, &s->m_AmbientEquatorColor, &s->m_AmbientGroundColor})
    {
        // Every channel is multiplied by the intensity 0.5, alpha included: 0.2 becomes 0.1 and
        // alpha 1 becomes 0.5.
        EXPECT_FLOAT_EQ(c->r, 0.1f);
        EXPECT_FLOAT_EQ(c->g, 0.2f);
        EXPECT_FLOAT_EQ(c->b, 0.3f);
        EXPECT_FLOAT_EQ(c->a, 0.5f);
    }
    EXPECT_FALSE(s->m_UseRadianceAmbientProbe);
}

// The oldest files name the ambient colour and its intensity differently.
struct OldNamedRenderSettings
{
    CameraColorField ambient{0.5f, 0.25f, 1.0f, 1.0f};
    float amount = 2.0f;
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(ambient, "m_Ambient");
        t.Transfer(amount, "m_AmbientSkyboxAmount");
    }
};

// Goes through the same version 1 upgrade, but only after the two old names have been matched to
// the current fields. If either name were not recognised, the scaled colours below would come out
// differently.
TEST_F(RenderSettingsTest, OldAmbientNamesReadAsTheirSuccessors)
{
    OldNamedRenderSettings old;
    TypeTree tree;
    serializetest::GenerateStructTree(old, tree, "RenderSettings");
    tree.Nodes()[0].m_Version = 1;
    const std::vector<uint8_t> bytes = serializetest::WriteStruct(old);
    RenderSettings* s = Settings(false);
    MemoryCacheReader cache(bytes);
    SafeBinaryReader reader(0, kMemBaseObject);
    reader.Init(tree.Root(), cache, 0, bytes.size());
    s->VirtualRedirectTransfer(reader);
    EXPECT_EQ(s->m_AmbientMode, 3);
    // The intensity is folded into the colours and also kept in its own field.
    EXPECT_EQ(s->m_AmbientIntensity, 2.0f);
    for (const ColorRGBAf* c : {&s->m_AmbientSkyColor, &s->m_AmbientEquatorColor, &s->m_AmbientGroundColor})
    {
        // Scaling by 2 turns 0.5, 0.25 and 1 into 1, 0.5 and 2. The blue value shows that the
        // result is not clamped to 1.
        EXPECT_FLOAT_EQ(c->r, 1.0f);
        EXPECT_FLOAT_EQ(c->g, 0.5f);
        EXPECT_FLOAT_EQ(c->b, 2.0f);
    }
}

// Version 5 data: the shadow colour still has its old name, and the reflection intensity is stored
// as a linear value.
struct VersionFiveRenderSettings
{
    CameraColorField mixedShadow{0.1f, 0.2f, 0.3f, 1.0f};
    float reflectionIntensity = 0.5f;
    int32_t ambientMode = 1;
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(mixedShadow, "m_MixedShadowColor");
        t.Transfer(reflectionIntensity, "m_ReflectionIntensity");
        t.Transfer(ambientMode, "m_AmbientMode");
    }
};

TEST_F(RenderSettingsTest, VersionFiveShadowColourAndGammaReflectionIntensity)
{
    VersionFiveRenderSettings v5;
    TypeTree tree;
    serializetest::GenerateStructTree(v5, tree, "RenderSettings");
    tree.Nodes()[0].m_Version = 5;
    const std::vector<uint8_t> bytes = serializetest::WriteStruct(v5);
    RenderSettings* s = Settings(false);
    MemoryCacheReader cache(bytes);
    SafeBinaryReader reader(0, kMemBaseObject);
    reader.Init(tree.Root(), cache, 0, bytes.size());
    s->VirtualRedirectTransfer(reader);
    EXPECT_FLOAT_EQ(s->m_SubtractiveShadowColor.g, 0.2f);
    // The stored 0.5 is converted from linear to gamma on reading, once, because the version is 5.
    EXPECT_NEAR(s->m_ReflectionIntensity, LightLinearToGamma(0.5f), 1e-6f);
    // The stored data has no ambient intensity, so this 1.0 does not come from the bytes. Mode 1
    // is trilight, for which the upgrade leaves the field alone.
    EXPECT_EQ(s->m_AmbientIntensity, 1.0f) << "trilight keeps its intensity";
}

TEST_F(RenderSettingsTest, AwakeAppliesOnlyTheCurrentSettings)
{
    Settings()->ApplyToShaderState();  // fog off, whatever an earlier case left
    // Clears the context so that no settings are current. The first AwakeFromLoad then has to
    // leave the keywords untouched, and the second one, after s is put into the context, applies
    // them.
    SetManagerPtrInContext(kRenderSettings, nullptr);
    RenderSettings* s = Settings(false);
    s->m_Fog = true;
    s->m_FogMode = 2;
    s->AwakeFromLoad(0);
    EXPECT_FALSE(KeywordOn("FOG_EXP"));
    SetManagerPtrInContext(kRenderSettings, s);
    s->AwakeFromLoad(0);
    EXPECT_TRUE(KeywordOn("FOG_EXP"));
    // The setter updates the shader state by itself; no ApplyFog call follows it.
    s->SetUseFog(false);
    EXPECT_FALSE(KeywordOn("FOG_EXP"));
    EXPECT_EQ(BuiltinVector("zeruz_FogDensity").x, 0.0f);
}

TEST_F(RenderSettingsTest, ActiveSceneChangeSwitchesFogAtOnce)
{
    RenderSettings* a = Settings();
    a->m_Fog = true;
    a->m_FogMode = 1;
    a->ApplyToShaderState();
    RenderSettings* b = Settings(false);
    b->m_Fog = true;
    b->m_FogMode = 3;
    EXPECT_TRUE(KeywordOn("FOG_LINEAR"));
    // What the scene manager does on a switch: the new scene's managers go
    // into the context, then the change event fires.
    SetManagerPtrInContext(kRenderSettings, b);
    // b was never applied directly, so FOG_EXP2 can only come from this event. The pointer is
    // replaced before the event fires because the settings applied are those found in the context.
    GetEngineCallbackRegistry().activeSceneChanged.Invoke(1, 2);
    EXPECT_FALSE(KeywordOn("FOG_LINEAR"));
    EXPECT_TRUE(KeywordOn("FOG_EXP2"));
}

TEST_F(RenderSettingsTest, EffectiveAmbientProbeByMode)
{
    RenderSettings* s = Settings();
    s->m_AmbientSkyColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    s->m_AmbientMode = 3;
    s->ComputeEffectiveAmbientProbe();
    // Colours are stored in gamma space, and the probe is built from linear light, so the
    // reference needs the conversion too.
    const float skyLinear = LightGammaToLinear(0.5f);
    SphericalHarmonicsL2 flat;
    flat.AddAmbient(ColorRGBAf(skyLinear, skyLinear, skyLinear, 1.0f));
    // 27 coefficients are nine per colour channel, one channel after another.
    for (int k = 0; k < 27; ++k)
        EXPECT_FLOAT_EQ(s->m_EffectiveAmbientProbe.sh[k], flat.sh[k]) << k;

    // Mode 4 copies the stored probe.
    s->m_AmbientMode = 4;
    s->m_AmbientProbe.sh[3] = 0.75f;
    s->ComputeEffectiveAmbientProbe();
    EXPECT_EQ(s->m_EffectiveAmbientProbe.sh[3], 0.75f);

    // Trilight through the cube faces clamps colours above 1; the analytic
    // projection does not.
    s->m_AmbientMode = 1;
    // Three equal colours make the ambient the same in all directions, so the constant term alone
    // tells whether clamping took place.
    s->m_AmbientSkyColor = s->m_AmbientEquatorColor = s->m_AmbientGroundColor = ColorRGBAf(4.0f, 4.0f, 4.0f, 1.0f);
    s->m_UseRadianceAmbientProbe = false;
    s->ComputeEffectiveAmbientProbe();
    // A constant white environment gives 0.2820948 * 4pi = 3.5449. Getting this from a colour of 4
    // shows that it was clamped to 1.
    EXPECT_NEAR(s->m_EffectiveAmbientProbe.sh[0], 3.5449f, 2e-3f);
    s->m_UseRadianceAmbientProbe = true;
    s->ComputeEffectiveAmbientProbe();
    EXPECT_GT(s->m_EffectiveAmbientProbe.sh[0], 3.6f);
}

TEST_F(RenderSettingsTest, SkyLightWithoutSunAndWithOne)
{
    RenderSettings* s = Settings();
    // Starts as white so that the zeros below prove the outputs are written even when there is no
    // sun.
    ColorRGBAf color(1, 1, 1, 1);
    Vector3f dir;
    GetSkyLightValues(*s, ~0ull, color, dir);
    EXPECT_EQ(color.r, 0.0f);
    EXPECT_EQ(color.a, 0.0f);
    EXPECT_EQ(dir.z, -1.0f);
    EXPECT_EQ(dir.x, 0.0f);

    LightObject sun = Make("sun", kLightDirectional);
    s->m_Sun.m_InstanceID = sun.light->GetInstanceID();
    GetSkyLightValues(*s, ~0ull, color, dir);
    // The fallback direction without a sun also has z = -1, so it is the colour that shows the sun
    // was found through its instance ID.
    EXPECT_FLOAT_EQ(color.r, sun.light->GetLightData().m_FinalColor.r);
    EXPECT_FLOAT_EQ(dir.z, -1.0f);  // forward +z, the sky gets the light's direction towards it
}

// ---------------------------------------------------------------------------
// Cube-face projection

TEST(CubeFaceProjection, SixWhiteFacesGiveTheConstantTerm)
{
    uint8_t pixels[8 * 8 * 4];
    std::fill(std::begin(pixels), std::end(pixels), uint8_t(255));
    // The row size is 8 pixels * 4 bytes = 32.
    ImageReference face(8, 8, 32, static_cast<TextureFormat>(5), pixels);
    SphericalHarmonicsL2 probe;
    // ProjectCubeFaceToSH adds to the probe, so it takes all six faces to cover the sphere. Each
    // gives 4pi / 6 of the constant term, and the higher terms cancel between the faces.
    for (int f = 0; f < 6; ++f)
    {
        Vector3f u, v, d;
        GetCubeFaceBasis(f, u, v, d);
        ProjectCubeFaceToSH(probe, face, f, u, v, d, false);
    }
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_NEAR(probe.sh[9 * k], 3.5449f, 1e-3f) << k;
        for (int n = 1; n < 9; ++n)
            EXPECT_NEAR(probe.sh[9 * k + n], 0.0f, 1e-4f) << k << " " << n;
    }

    // Another format adds nothing.
    SphericalHarmonicsL2 untouched;
    // Same pixels and row size as before, so only the format can be the reason that the probe
    // stays at zero.
    ImageReference other(8, 8, 32, static_cast<TextureFormat>(4), pixels);
    ProjectCubeFaceToSH(untouched, other, 0, Vector3f(0, 0, -1), Vector3f(0, -1, 0), Vector3f(1, 0, 0), false);
    for (float c : untouched.sh)
        EXPECT_EQ(c, 0.0f);
}

TEST(CubeFaceProjection, SRGBConversionOfBytesAndFloats)
{
    // One +Z face: the constant term is (colour) * 0.2820948 * 4pi / 6.
    const float scale = 0.2820948f * 12.566371f / 6.0f;
    // Red is read from the second byte: taking the 255 would give the full scale of about 0.591.
    // 10 / 255 = 0.039 lies on the linear part of the sRGB curve, hence the division by 12.92.
    uint8_t bytes[4] = {255, 10, 10, 10};
    ImageReference b(1, 1, 4, static_cast<TextureFormat>(5), bytes);
    SphericalHarmonicsL2 pb;
    ProjectCubeFaceToSH(pb, b, 4, Vector3f(1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, 1), true);
    EXPECT_NEAR(pb.sh[0], (10.0f / 255.0f) / 12.92f * scale, 1e-6f);

    float floats[4] = {1.0f, 2.0f, 2.0f, 2.0f};
    ImageReference f(1, 1, 16, static_cast<TextureFormat>(6), floats);
    SphericalHarmonicsL2 pf;
    ProjectCubeFaceToSH(pf, f, 4, Vector3f(1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, 1), true);
    // Index 18 is the constant term of blue, 9 * 2. Floats above 1 are not clamped but raised to
    // 2.2: 2 becomes about 4.595, times 0.5908 gives about 2.715.
    EXPECT_NEAR(pf.sh[18], std::pow(2.0f, 2.2f) * scale, 1e-4f);
}
} // namespace
} // namespace lighttest
