/*
 * Checks how a shader property name is resolved to a value and how a texture is then bound to a
 * sampler. The fixture installs its own device store, and the tests fill a material sheet and a
 * global sheet, run a lookup, and check both where the value came from and what it points at.
 * Sheets are tried in the order material, global, while built-in names read the active store, and
 * misses end in readable defaults. The store pointer and the default textures are shared outside
 * the fixture, so teardown resets them for the next test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Runtime/Shaders/PropertyValueLookup.h"
#include "tests/Runtime/Shaders/LogCapture.h"

namespace
{
FastPropertyName LookupName(const char* text)
{
    FastPropertyName name;
    name.Init(text);
    return name;
}

// A device store of the test's own, installed for the test's duration.
class LookupTest : public testing::Test
{
protected:
    // Built-in lookups take no store argument, so the one they read has to be made active before a
    // test body runs.
    void SetUp() override { SetActiveBuiltinValueStore(&m_Store); }
    void TearDown() override
    {
        // The active store is a member of this fixture. The pointer is cleared here, before the
        // member is destroyed, so that no later lookup reads through it.
        SetActiveBuiltinValueStore(nullptr);
        // Default textures are set per dimension outside the fixture. Without this loop and the
        // alternative reset after it, ids such as 900 or 902 would still be bound in later tests.
        for (int d = 0; d < 7; ++d)
            SetDefaultTextureBinding(d, TextureValue{});
        SetAlternativeDefaultTextureBinding(TextureValue{});
    }

    // Sets the id and the dimension only. The multisample flag keeps its default, which the
    // multisample test relies on for its first, non-multisampled case.
    static TextureValue Texture(int32_t id, int dimension)
    {
        TextureValue value;
        value.textureId = id;
        value.textureDimension = dimension;
        return value;
    }

    BuiltinValueStore m_Store;
    ShaderPropertySheet m_Material{kMemShader};
    ShaderPropertySheet m_Global{kMemShader};
};

// Material is asked before global. A miss still returns a pointer that can be read, so callers
// tell a miss by source and position, not by a null value.
TEST_F(LookupTest, MaterialHidesGlobalAndMissingValuesReadDefaults)
{
    m_Material.SetFloat(LookupName("_Shared"), 0, 1.0f);
    m_Global.SetFloat(LookupName("_Shared"), 0, 2.0f);
    m_Global.SetFloat(LookupName("_OnlyGlobal"), 0, 3.0f);

    PropertyValueRef ref = LookupFloatProperty(&m_Material, &m_Global, LookupName("_Shared"));
    EXPECT_EQ(ref.source, kPropertySourceMaterial);
    EXPECT_EQ(*static_cast<const float*>(ref.value), 1.0f);
    EXPECT_EQ(ref.position, 0);
    EXPECT_EQ(ref.arraySize, 1);
    // The position is an offset within the sheet that held the value: _Shared takes the first 4
    // bytes of the global sheet as one float, so _OnlyGlobal starts at 4.
    ref = LookupFloatProperty(&m_Material, &m_Global, LookupName("_OnlyGlobal"));
    EXPECT_EQ(ref.source, kPropertySourceGlobal);
    EXPECT_EQ(*static_cast<const float*>(ref.value), 3.0f);
    EXPECT_EQ(ref.position, 4);

    ref = LookupFloatProperty(&m_Material, &m_Global, LookupName("_Absent"));
    EXPECT_EQ(ref.source, kPropertySourceNotFound);
    EXPECT_EQ(ref.position, -1);
    EXPECT_EQ(*static_cast<const float*>(ref.value), 0.0f);
    // Both sheets may be null. A missing matrix reads as identity: i % 5 == 0 picks elements 0, 5,
    // 10 and 15, the diagonal.
    ref = LookupMatrixProperty(nullptr, nullptr, LookupName("_AbsentMatrix"));
    const float* m = static_cast<const float*>(ref.value);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m[i], (i % 5 == 0) ? 1.0f : 0.0f);
    // A default-constructed name is reported as having no name, which is a different source from a
    // valid name that no sheet holds. Reading index 3 shows that the default has room for a full
    // vector.
    ref = LookupVectorProperty(&m_Material, nullptr, FastPropertyName());
    EXPECT_EQ(ref.source, kPropertySourceNoName);
    EXPECT_EQ(static_cast<const float*>(ref.value)[3], 0.0f);
    // The same name of another kind is not found.
    EXPECT_EQ(LookupVectorProperty(&m_Material, &m_Global, LookupName("_Shared")).source, kPropertySourceNotFound);
}

// For a built-in name the kind comes from the name itself, not from the lookup function called, so
// the caller has to expect a value of another type than it asked for.
TEST_F(LookupTest, BuiltinIdsReadTheDeviceStoreByTheirOwnKind)
{
    // Index 10 is the slot that glstate_light2_position resolves to. For built-in values the
    // reported position is this index, not a byte offset in a sheet.
    m_Store.GetVector(10) = ShaderVector4f{1, 2, 3, 4};
    m_Store.GetMatrix(6)[0] = 9.0f;
    PropertyValueRef ref = LookupVectorProperty(&m_Material, &m_Global, LookupName("glstate_light2_position"));
    EXPECT_EQ(ref.source, kPropertySourceBuiltin);
    EXPECT_EQ(ref.position, 10);
    EXPECT_EQ(static_cast<const float*>(ref.value)[1], 2.0f);
    // Asked as a float, a built-in matrix still gives the matrix and its count.
    ref = LookupFloatProperty(nullptr, nullptr, LookupName("zeruz_WorldToShadow"));
    // Addresses are compared, not contents: the result points into the store itself, so it shows
    // later writes to the store and must not outlive it.
    EXPECT_EQ(ref.value, m_Store.GetMatrix(6).GetPtr());
    EXPECT_EQ(ref.arraySize, 4);
    // A vector lookup of a texture name likewise gives the address of the store's texture entry,
    // with a count of 1.
    ref = LookupVectorProperty(nullptr, nullptr, LookupName("white"));
    EXPECT_EQ(ref.value, &m_Store.GetTexture(0));
    EXPECT_EQ(ref.arraySize, 1);
    EXPECT_EQ(LookupVectorProperty(nullptr, nullptr, LookupName("zeruz_LightColor")).arraySize, 8);
}

// A buffer handle of 0 counts as not set even though the property exists in the sheet. The search
// then goes on to the next sheet instead of stopping at the material.
TEST_F(LookupTest, ZeroBufferHandlesFallThrough)
{
    m_Material.SetBuffer(LookupName("_Data"), 0, 0);
    m_Global.SetBuffer(LookupName("_Data"), 17, 0);
    PropertyValueRef ref = LookupBufferProperty(&m_Material, &m_Global, LookupName("_Data"));
    EXPECT_EQ(ref.source, kPropertySourceGlobal);
    EXPECT_EQ(*static_cast<const int32_t*>(ref.value), 17);
    m_Material.SetBuffer(LookupName("_Data"), 5, 0);
    EXPECT_EQ(LookupBufferProperty(&m_Material, &m_Global, LookupName("_Data")).source, kPropertySourceMaterial);
    // With 0 in both sheets the result is the same as for an absent name, and the value still
    // points at a readable 0.
    m_Global.SetBuffer(LookupName("_Data"), 0, 0);
    m_Material.SetBuffer(LookupName("_Data"), 0, 0);
    ref = LookupBufferProperty(&m_Material, &m_Global, LookupName("_Data"));
    EXPECT_EQ(ref.source, kPropertySourceNotFound);
    EXPECT_EQ(*static_cast<const int32_t*>(ref.value), 0);
    EXPECT_EQ(LookupBufferProperty(&m_Material, &m_Global, FastPropertyName()).source, kPropertySourceNoName);
}

// Each candidate texture has its own id, so the id in the result tells which step of the search
// supplied it.
TEST_F(LookupTest, TexturesFallBackToTheDeclaredBuiltinThenTheDefault)
{
    SetDefaultTextureBinding(kTexDimCube, Texture(900, kTexDimCube));
    SetDefaultTextureBinding(kTexDim2D, Texture(902, kTexDim2D));
    SetAlternativeDefaultTextureBinding(Texture(901, kTexDim2D));
    const TexturePropertyNames names(LookupName("_Env"));
    m_Material.AddTextureProperty(names, kTexDimCube, LookupName("blackCube"));
    // The property is declared as a cube but holds a 2D texture. A cube request therefore can't
    // use id 42 and has to go on to the declared default, blackCube.
    m_Material.SetTextureIds(LookupName("_Env"), 42, kTexDim2D, 0);

    // The declared built-in is not set on the device yet: the default cube.
    TextureLookupResult result = LookupTextureForSampler(&m_Material, &m_Global, LookupName("_Env"), kTexDimCube, false);
    EXPECT_EQ(result.source, kPropertySourceNotFound);
    EXPECT_EQ(result.binding->textureId, 900);
    // The last argument selects the alternative default. It is returned as it is, here a 2D
    // texture for a cube request, so the dimension is not matched on this path.
    result = LookupTextureForSampler(&m_Material, &m_Global, LookupName("_Env"), kTexDimCube, true);
    EXPECT_EQ(result.binding->textureId, 901);
    // The lookup in a single sheet stops before the default textures: with an empty blackCube it
    // gives null where the full lookup gave 900.
    EXPECT_EQ(LookupTextureInSheet(m_Material, LookupName("_Env"), kTexDimCube), nullptr);

    // Texture slot 10 is the one blackCube resolves to. Once it holds a cube, both the full lookup
    // and the single-sheet lookup find it, and the full one reports a built-in source although the
    // name was _Env.
    m_Store.GetTexture(10) = Texture(77, kTexDimCube);
    result = LookupTextureForSampler(&m_Material, &m_Global, LookupName("_Env"), kTexDimCube, false);
    EXPECT_EQ(result.source, kPropertySourceBuiltin);
    EXPECT_EQ(result.binding->textureId, 77);
    EXPECT_EQ(LookupTextureInSheet(m_Material, LookupName("_Env"), kTexDimCube)->textureId, 77);

    // Asked as 2D or as any, the sheet's own texture serves.
    result = LookupTextureForSampler(&m_Material, &m_Global, LookupName("_Env"), kTexDim2D, false);
    EXPECT_EQ(result.source, kPropertySourceMaterial);
    EXPECT_EQ(result.binding->textureId, 42);
    EXPECT_EQ(LookupTextureForSampler(&m_Material, &m_Global, LookupName("_Env"), kTexDimAny, false).binding->textureId, 42);

    // The global sheet comes second.
    m_Global.SetTextureIds(LookupName("_GlobalOnly"), 55, kTexDim3D, 0);
    result = LookupTextureForSampler(&m_Material, &m_Global, LookupName("_GlobalOnly"), kTexDim3D, false);
    EXPECT_EQ(result.source, kPropertySourceGlobal);
    EXPECT_EQ(result.binding->textureId, 55);
    // A sheet binding without a built-in default is returned unusable.
    EXPECT_EQ(LookupTextureInSheet(m_Global, LookupName("_GlobalOnly"), kTexDim2D)->textureId, 55);
    EXPECT_EQ(LookupTextureInSheet(m_Global, LookupName("_Missing"), kTexDim2D), nullptr);

    // A built-in name asked directly.
    m_Store.GetTexture(0) = Texture(3, kTexDim2D);
    result = LookupTextureForSampler(nullptr, nullptr, LookupName("white"), kTexDim2D, false);
    EXPECT_EQ(result.source, kPropertySourceBuiltin);
    EXPECT_EQ(result.binding->textureId, 3);
    // A built-in texture of the wrong dimension is refused with null: slot 0 holds a 2D texture
    // and a cube is asked for.
    EXPECT_EQ(LookupBuiltinTexture(LookupName("white"), kTexDimCube), nullptr);
    // Without a name nothing is searched for, and the default of the requested dimension, 902 for
    // 2D, is bound.
    EXPECT_EQ(LookupTextureForSampler(nullptr, nullptr, FastPropertyName(), kTexDim2D, false).binding->textureId, 902);
}

// Texture and sampler have to agree on multisampling. On a mismatch the default texture is bound
// instead and one error is logged for each direction.
TEST_F(LookupTest, MultisampleMismatchBindsTheDefault)
{
    SetDefaultTextureBinding(kTexDim2D, Texture(500, kTexDim2D));
    LogCapture log;
    TextureValue texture = Texture(8, kTexDim2D);
    // The two indices are copied through to the result, and the last argument says whether the
    // sampler expects a multisampled texture.
    SamplerTextureBinding out = ResolveSamplerTexture(texture, 3, 4, false);
    EXPECT_EQ(out.textureIndex, 3);
    EXPECT_EQ(out.samplerIndex, 4);
    EXPECT_EQ(out.multisampled, 0);
    EXPECT_EQ(out.textureId, 8);
    EXPECT_EQ(log.Size(), 0u);

    texture.bindMultisampled = 1;
    out = ResolveSamplerTexture(texture, 0, 0, false);
    EXPECT_EQ(out.textureId, 500);
    // The multisampled field follows the flag of the texture that was passed in, not the sampler
    // and not the default bound in its place. The reverse case below gives 0 for the same reason.
    EXPECT_EQ(out.multisampled, 1);
    EXPECT_EQ(log.Count("A multisampled texture being bound to a non-multisampled sampler. Disabling in order to avoid "
                        "undefined behavior. Please use Texture2DMS in the shader."),
        1);
    texture.bindMultisampled = 0;
    out = ResolveSamplerTexture(texture, 0, 0, true);
    EXPECT_EQ(out.textureId, 500);
    EXPECT_EQ(out.multisampled, 0);
    EXPECT_EQ(log.Count("A non-multisampled texture being bound to a multisampled sampler. Disabling in order to avoid "
                        "undefined behavior. Please enable the bindMS flag on the texture."),
        1);
    EXPECT_EQ(log.Size(), 2u);
    // Matching multisampled binding; an empty one takes the default.
    texture.bindMultisampled = 1;
    out = ResolveSamplerTexture(texture, 0, 0, true);
    EXPECT_EQ(out.multisampled, 1);
    EXPECT_EQ(out.textureId, 8);
    // Id 0 means no texture. It is replaced by the default of its dimension without a message, so
    // the log stays at the two mismatch errors.
    out = ResolveSamplerTexture(Texture(0, kTexDim2D), 0, 0, false);
    EXPECT_EQ(out.textureId, 500);
    EXPECT_EQ(log.Size(), 2u);
}

// The arguments are the time 10, a time step of 0.001 and a second step of 0.5. Both steps lie
// outside the range kept for zeruz_DeltaTime, so the test shows the limits.
TEST_F(LookupTest, ShaderTimeValues)
{
    EXPECT_STREQ(BuiltinVectorName(75), "_Time");
    EXPECT_STREQ(BuiltinVectorName(80), "zeruz_DeltaTime");
    SetShaderTimeValues(m_Store, 10.0f, 0.001f, 0.5f);
    EXPECT_EQ(m_Store.changed, 1);
    // Resolves the name to its built-in index and returns a copy of that vector, so the checks go
    // through the same name mapping as a shader property.
    auto vec = [&](const char* name) { return m_Store.GetVector(LookupName(name).BuiltinIndex()); };
    const ShaderVector4f time = vec("_Time");
    EXPECT_FLOAT_EQ(time.x, 0.5f);
    EXPECT_EQ(time.y, 10.0f);
    EXPECT_EQ(time.z, 20.0f);
    EXPECT_EQ(time.w, 30.0f);
    const float pi = 3.1415927f;
    // The _PiTime values are remainders by pi: 10 holds pi three times, leaving about 0.575, and
    // 40 holds it twelve times, leaving about 2.301.
    EXPECT_FLOAT_EQ(vec("_PiTime").x, static_cast<float>(10.0 - 3.0 * static_cast<double>(pi)));
    EXPECT_FLOAT_EQ(vec("_PiTime").w, std::fmod(40.0f, pi));
    // The previous time is found with the step as passed, 0.001, not with the limited one checked
    // below.
    EXPECT_FLOAT_EQ(vec("_LastTime").y, 10.0f - 0.001f);
    EXPECT_FLOAT_EQ(vec("_SinTime").x, std::sin(10.0f / 8.0f));
    EXPECT_FLOAT_EQ(vec("_CosTime").w, std::cos(10.0f));
    const ShaderVector4f delta = vec("zeruz_DeltaTime");
    // The step 0.001 is raised to 0.005 and 0.5 is lowered to 0.2. The y and w parts are the
    // reciprocals of the limited values, 200 and 5, and the lower limit keeps y finite for a zero
    // step.
    EXPECT_EQ(delta.x, 0.005f);
    EXPECT_FLOAT_EQ(delta.y, 200.0f);
    EXPECT_EQ(delta.z, 0.2f);
    EXPECT_FLOAT_EQ(delta.w, 5.0f);
}
} // namespace
