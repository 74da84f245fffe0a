// Materials over built shaders on the null Metal device: saved properties
// against the sheet, copy-on-write blocks, keywords, instances, messages,
// the checksum and the stored form.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/StreamedBinaryWriter.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Misc/ProjectSettings/ProjectSettings.h"
#include "Runtime/Shaders/BuiltinShaderMaterial.h"
#include "Runtime/Shaders/Material.h"
#include "tests/Runtime/Shaders/ShaderRuntimeSupport.h"
#include "tools/shaderpacker/ShaderPacker.h"

namespace materialtest
{
using namespace runtimetest;

// The four default values are stored in red, green, blue, alpha order.
SerializedProperty ColorProperty(const char* name, float r, float g, float b, float a)
{
    SerializedProperty p;
    p.m_Name = name;
    p.m_Type = 0;
    p.m_Flags = 0x10;  // linear: no gamma conversion in the comparisons below
    p.m_DefValue[0] = r;
    p.m_DefValue[1] = g;
    p.m_DefValue[2] = b;
    p.m_DefValue[3] = a;
    return p;
}

SerializedProperty TextureProperty(const char* name)
{
    SerializedProperty p;
    p.m_Name = name;
    p.m_Type = 4;
    p.m_DefTexture.m_DefaultName = "white";
    p.m_DefTexture.m_TexDim = 2;
    return p;
}

// Keeps a list of the materials a test makes and destroys them at the end, so tests need no
// clean-up of their own.
class MaterialTest : public RuntimeTest
{
protected:
    void TearDown() override
    {
        // Newest first, and before the base class cleans up. The test i-- > 0 also handles an
        // empty list without wrapping the unsigned index.
        for (size_t i = m_Materials.size(); i-- > 0;)
            DestroySingleObject(m_Materials[i]);
        RuntimeTest::TearDown();
    }
    // The common shader of these tests: one subshader with two passes and one property each of the
    // colour, float and texture kinds. Many expected values below are the defaults given here.
    Shader* Lit(const char* name = "Test/Lit")
    {
        std::vector<SerializedPass> passes;
        passes.push_back(NormalPass("FIRST"));
        passes.push_back(NormalPass("SECOND"));
        return Register(BuildShader(name, {SubShader(std::move(passes))}, "",
            {ColorProperty("_Color", 1, 0.5f, 0.25f, 1), FloatProperty("_Cutoff", 0.5f), TextureProperty("_MainTex")}));
    }
    // Hands a material to TearDown. Each one may be added once, and a test that destroys a listed
    // material itself must also take it off the list.
    Material* Own(Material* m)
    {
        m_Materials.push_back(m);
        return m;
    }
    Material* New(Shader* shader) { return Own(Material::CreateMaterial(shader, 0)); }
    // A material that has been given no shader and has not been awakened, used as the target for
    // reading and for the cases without a shader.
    Material* Empty()
    {
        return Own(static_cast<Material*>(
            Object::Produce(TypeOf<Material>(), TypeOf<Material>(), 0, kMemBaseObject, kCreateObjectDefault)));
    }
    std::vector<uint8_t> Write(Material& m)
    {
        std::vector<uint8_t> bytes;
        WriteObjectToVector(m, bytes);
        return bytes;
    }
    // Reads the plain binary form, which must match the current layout field by field. Waking the
    // material afterwards completes the load, as the sheet values are checked on the result.
    Material* Read(const std::vector<uint8_t>& bytes)
    {
        Material* m = Empty();
        ReadObjectFromVector(*m, bytes);
        m->AwakeFromLoad(0);
        return m;
    }
    // Reads the same bytes with the help of a type tree that describes how they were stored, so
    // fields are matched by name and the stored layout may differ from the current one.
    Material* ReadByName(const std::vector<uint8_t>& bytes, const TypeTree& tree)
    {
        Material* m = Empty();
        MemoryCacheReader cache(bytes);
        SafeBinaryReader reader(0, kMemBaseObject);
        reader.Init(tree.Root(), cache, 0, bytes.size());
        m->VirtualRedirectTransfer(reader);
        // A tree that does not fit the bytes would show up here as a read past the end.
        EXPECT_FALSE(reader.GetCachedReader().IsOutOfBounds());
        m->AwakeFromLoad(0);
        return m;
    }
    std::vector<Material*> m_Materials;
};

// These three names are interned before any test body runs, so their ids do not depend on which
// test is run first.
const FastPropertyName kColor("_Color");
const FastPropertyName kCutoff("_Cutoff");
const FastPropertyName kMainTex("_MainTex");

TEST_F(MaterialTest, NewMaterialSavesEveryDeclaredPropertyWithTheShaderDefaults)
{
    Material* m = New(Lit());
    const ZeruzPropertySheet& saved = m->GetSavedProperties();
    ASSERT_EQ(saved.m_Floats.count(kCutoff.index), 1u);
    EXPECT_FLOAT_EQ(saved.m_Floats.at(kCutoff.index), 0.5f);
    ASSERT_EQ(saved.m_Colors.count(kColor.index), 1u);
    EXPECT_EQ(saved.m_Colors.at(kColor.index), ColorRGBAf(1, 0.5f, 0.25f, 1));
    // The texture's derived "_ST" vector is no saved colour of its own.
    EXPECT_EQ(saved.m_Colors.size(), 1u);
    ASSERT_EQ(saved.m_TexEnvs.count(kMainTex.index), 1u);
    // A texture property declares no scale, so the saved entry must start at 1, 1 and not at zero,
    // which would collapse the coordinates.
    EXPECT_EQ(saved.m_TexEnvs.at(kMainTex.index).m_Scale, (TexEnvVector2{1, 1}));
    EXPECT_STREQ(m->GetName(), "Test/Lit");
    // Creation has already built the shared block; no setter or acquire call is needed first.
    EXPECT_TRUE(m->IsSharedMaterialDataReady());
}

TEST_F(MaterialTest, SavedAndSheetValuesFollowTheSetterTable)
{
    Shader* lit = Lit();
    Material* m = New(lit);
    const FastPropertyName undeclared("_Undeclared");
    const FastPropertyName stray("_StrayColor");

    // A float the shader does not declare reaches the sheet only, until the
    // shader is set again.
    m->SetFloat(undeclared, 3.0f);
    EXPECT_EQ(m->GetSavedProperties().m_Floats.count(undeclared.index), 0u);
    EXPECT_FLOAT_EQ(m->GetFloat(undeclared), 3.0f);
    // Setting even the same shader builds the sheet anew from the saved values, and "_Undeclared"
    // was never among them.
    m->SetShader(lit);
    EXPECT_FALSE(m->HasProperty(undeclared));

    // SetVector leaves the saved colour, SetColor updates it.
    m->SetVector(kColor, ShaderVector4f{0, 1, 0, 1});
    EXPECT_EQ(m->GetSavedProperties().m_Colors.at(kColor.index), ColorRGBAf(1, 0.5f, 0.25f, 1));
    // GetColor reads the sheet, so it returns the green from SetVector while the saved colour is
    // still the default.
    EXPECT_EQ(m->GetColor(kColor), ColorRGBAf(0, 1, 0, 1));
    m->SetColor(kColor, ColorRGBAf(0.25f, 0.25f, 0.25f, 1));
    EXPECT_EQ(m->GetSavedProperties().m_Colors.at(kColor.index), ColorRGBAf(0.25f, 0.25f, 0.25f, 1));

    // A texture set under a name without a saved entry is in the sheet but
    // GetTexture reads the saved entries.
    const FastPropertyName other("_OtherTex");
    // 77 and 78 are plain instance ids. No texture object stands behind them, as the test compares
    // only the ids.
    m->SetTexture(other, 77);
    EXPECT_TRUE(m->HasProperty(other));
    EXPECT_EQ(m->GetTexture(other), 0);
    m->SetTexture(kMainTex, 78);
    EXPECT_EQ(m->GetTexture(kMainTex), 78);

    // A saved colour the shader does not declare survives a save and load
    // but never reaches the sheet.
    m->GetSavedProperties().m_Colors[stray.index] = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
    // Writing and reading back shows which values live in the saved properties: the grey from
    // SetColor and texture 78 return, and so does the stray colour.
    Material* loaded = Read(Write(*m));
    EXPECT_EQ(loaded->GetSavedProperties().m_Colors.at(stray.index), ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_FALSE(loaded->HasProperty(stray));
    EXPECT_EQ(loaded->GetColor(kColor), ColorRGBAf(0.25f, 0.25f, 0.25f, 1));
    EXPECT_EQ(loaded->GetTexture(kMainTex), 78);
}

TEST_F(MaterialTest, CopiesShareNothingAndHeldBlocksKeepTheirValues)
{
    Material* a = New(Lit());
    a->SetFloat(kCutoff, 0.25f);
    Material* b = Own(Material::CreateMaterialCopy(*a, 0));
    // The copy has its own block from the start, so the change to 0.75 below cannot reach the
    // original.
    EXPECT_NE(a->GetSharedMaterialData(), b->GetSharedMaterialData());
    EXPECT_FLOAT_EQ(b->GetFloat(kCutoff), 0.25f);
    b->SetFloat(kCutoff, 0.75f);
    EXPECT_FLOAT_EQ(a->GetFloat(kCutoff), 0.25f);

    // A render node's reference: the material moves on to a private copy.
    SharedMaterialData* held = a->AcquireSharedMaterialData();
    ASSERT_NE(held, nullptr);
    // One reference belongs to the material and one to this test.
    EXPECT_EQ(held->GetRefCount(), 2);
    // Writing to a block that someone else holds must first copy it. The material drops its
    // reference to the old block, so the count falls from 2 to 1.
    a->SetFloat(kCutoff, 0.9f);
    EXPECT_NE(a->GetSharedMaterialData(), held);
    EXPECT_EQ(held->GetRefCount(), 1);
    // The lookup goes through the held sheet itself, as the material now points to another block.
    // The index stays usable because nothing changes the held block any more.
    const int index = held->properties.FindPropertyOfKind(kCutoff, kShaderPropFloat);
    ASSERT_GE(index, 0);
    EXPECT_FLOAT_EQ(held->properties.GetFloat(index), 0.25f);
    // Destroying the material leaves the held block to its holder.
    DestroySingleObject(a);
    // Without this, TearDown would destroy the same material a second time. The pointer is only
    // compared here, not followed.
    m_Materials.erase(std::find(m_Materials.begin(), m_Materials.end(), a));
    EXPECT_FLOAT_EQ(held->properties.GetFloat(index), 0.25f);
    // Gives up the last reference, the one taken by AcquireSharedMaterialData above.
    held->Release();
}

TEST_F(MaterialTest, KeywordsAreStoredSortedAndEnablingTwiceChangesNothing)
{
    Material* m = New(Lit());
    // Enabled in reverse order, so the result "ZZ_A ZZ_B" can only come from sorting.
    m->EnableKeyword("ZZ_B");
    m->EnableKeyword("ZZ_A");
    EXPECT_EQ(std::string(m->GetShaderKeywords().c_str()), "ZZ_A ZZ_B");
    m->EnableKeyword("ZZ_A");
    EXPECT_EQ(std::string(m->GetShaderKeywords().c_str()), "ZZ_A ZZ_B");
    EXPECT_TRUE(m->IsKeywordEnabled("ZZ_B"));
    EXPECT_FALSE(m->IsSharedMaterialDataReady());  // keys stale until the next use
    m->DisableKeyword("ZZ_B");
    EXPECT_EQ(std::string(m->GetShaderKeywords().c_str()), "ZZ_A");
    EXPECT_FALSE(m->IsKeywordEnabled("ZZ_B"));
    // Acquiring brings the stale block up to date and also adds a reference, which must be
    // released below.
    SharedMaterialData* data = m->AcquireSharedMaterialData();
    EXPECT_TRUE(m->IsSharedMaterialDataReady());
    data->Release();
}

TEST_F(MaterialTest, InstancesAreMadeOncePerRenderer)
{
    Material* m = New(Lit());
    m->SetFloat(kCutoff, 0.125f);
    Material* renderer = New(nullptr);  // any object with an instance id stands for the renderer
    Material* instance = Own(Material::GetInstantiatedMaterial(m, *renderer));
    // An instance asked for again by its own renderer is returned as it is, so repeated access
    // does not pile up copies.
    EXPECT_EQ(Material::GetInstantiatedMaterial(instance, *renderer), instance);
    EXPECT_STREQ(instance->GetName(), "Test/Lit (Instance)");
    EXPECT_NE(instance->GetSharedMaterialData(), m->GetSharedMaterialData());
    EXPECT_FLOAT_EQ(instance->GetFloat(kCutoff), 0.125f);
    Material* other = New(nullptr);
    // For another renderer the instance counts as a source like any other: a new material is made
    // and the suffix is added once more.
    Material* second = Own(Material::GetInstantiatedMaterial(instance, *other));
    EXPECT_STREQ(second->GetName(), "Test/Lit (Instance) (Instance)");
}

TEST_F(MaterialTest, SetShaderResetsQueueAndRenderTypeWhileAwakeKeepsThem)
{
    Shader* lit = Lit();
    Material* m = New(lit);
    const ShaderTagID renderType = GetShaderTagID("RenderType");
    const ShaderTagID opaque = GetShaderTagID("Opaque");
    m->SetCustomRenderQueue(2450);
    m->SetOverrideTag(renderType, opaque);
    // Waking runs again on a material that already has its settings, and must not put back the
    // shader's own queue or tags.
    m->AwakeFromLoad(0);
    EXPECT_EQ(m->GetCustomRenderQueue(), 2450);
    EXPECT_EQ(m->GetOverrideTag(renderType), opaque);
    // The same shader is passed on purpose: the reset belongs to the call and not to a change of
    // shader.
    m->SetShader(lit);
    EXPECT_EQ(m->GetCustomRenderQueue(), -1);
    EXPECT_EQ(m->GetOverrideTag(renderType), kShaderTagInvalid);
}

TEST_F(MaterialTest, ChecksumIsCrc32OverTheListedBytes)
{
    Material* m = New(Lit());
    m->EnableKeyword("ZZ_A");
    m->SetTexture(kMainTex, 5);
    // The expected input is put together by hand: shader id 4 bytes, keyword bits 32, then 24 per
    // texture, 8 per float and 20 per colour. With one of each that is 4 + 32 + 24 + 8 + 20 = 88
    // bytes.
    std::vector<uint8_t> bytes;
    auto put = [&](const void* p, size_t n) { bytes.insert(bytes.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n); };
    const int32_t shader = m->GetShaderInstanceID();
    put(&shader, 4);
    ShaderKeywordSet keywords;
    // The checksum covers the bits of the keyword set, not the keyword string, so the set is built
    // again here from the same name.
    keywords.Enable(CreateShaderKeyword("ZZ_A"));
    for (int w = 0; w < 4; ++w)
    {
        const uint64_t word = keywords.GetWord(w);
        put(&word, 8);
    }
    for (const auto& t : m->GetSavedProperties().m_TexEnvs)
    {
        // The keys are interned name ids, not text. They depend on the order of interning, so the
        // test computes its expected value at run time instead of storing a constant.
        put(&t.first, 4);
        put(&t.second.m_Scale, 8);
        put(&t.second.m_Offset, 8);
        put(&t.second.m_Texture, 4);
    }
    for (const auto& f : m->GetSavedProperties().m_Floats)
    {
        put(&f.first, 4);
        put(&f.second, 4);
    }
    for (const auto& c : m->GetSavedProperties().m_Colors)
    {
        put(&c.first, 4);
        put(&c.second, 16);
    }
    EXPECT_EQ(m->ComputeCRC(), static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size()))));
    const uint32_t before = m->ComputeCRC();
    // The float is a saved property, so changing it from 0.5 to 0.0625 must show in the checksum.
    m->SetFloat(kCutoff, 0.0625f);
    EXPECT_NE(m->ComputeCRC(), before);
}

TEST_F(MaterialTest, MissingPropertiesAreReportedUnlessThereIsNoShader)
{
    Material* m = New(Lit());
    m->SetName("Mat");
    const FastPropertyName missing("_Missing");
    {
        // The inner block ends this capture before the second one below begins.
        OutputCapture out;
        EXPECT_EQ(m->GetFloat(missing), 0.0f);
        EXPECT_EQ(m->GetColor(missing), ColorRGBAf());
        EXPECT_EQ(m->GetTexture(missing), 0);
        // x and y hold the scale and z and w the offset, so a missing texture gives scale 1 and
        // offset 0.
        const ShaderVector4f st = m->GetTextureScaleAndOffset(missing);
        EXPECT_EQ(st.x, 1.0f);
        EXPECT_EQ(st.z, 0.0f);
        EXPECT_EQ(out.CountEntry("Material doesn't have a float or range property '_Missing'"), 1);
        EXPECT_EQ(out.CountEntry("Material doesn't have a color property '_Missing'"), 1);
        // Two, because GetTexture and GetTextureScaleAndOffset each report the missing name.
        EXPECT_EQ(out.CountEntry("Material doesn't have a texture property '_Missing'"), 2);
        ASSERT_FALSE(out.entries.empty());
        // The second part of a captured entry is the id of the object it concerns, here the
        // material.
        EXPECT_EQ(out.entries[0].second, m->GetInstanceID());
    }
    // With no shader, nothing can be said to be missing: the getter returns the same zero but
    // stays silent.
    Material* noShader = Empty();
    OutputCapture out;
    EXPECT_EQ(noShader->GetFloat(missing), 0.0f);
    EXPECT_TRUE(out.entries.empty());
}

TEST_F(MaterialTest, PassesApplyWithinRangeAndRestoreTheContextKeywords)
{
    Material* m = New(Lit());
    m->EnableKeyword("ZZ_PASS");
    EXPECT_EQ(m->GetPassCount(), 2);
    PassApplyContext context;
    // Valid passes are 0 and 1. An index beyond them must return -1 and leave the context alone.
    EXPECT_EQ(m->SetPass(3, context, 0), -1);
    EXPECT_NE(m->SetPass(1, context, 0), -1);
    // "ZZ_PASS" is on in the material, so an empty set here shows that SetPass took its keywords
    // out of the context again.
    EXPECT_TRUE(context.keywords.IsEmpty());
}

// The layout example: "_Color" at 0 and "_Cutoff" at 16 of a 64-byte
// "ZeruzPerMaterial" in both stages.
SerializedSubProgram PerMaterialProgram(int type, const char* code)
{
    SerializedSubProgram sub = MetalProgram(type, code);
    sub.AddConstantBuffer("ZeruzPerMaterial", 64);
    sub.AddVectorParam("_Color", 0, 0, 0, 4);
    sub.AddVectorParam("_Cutoff", 16, 0, 0, 1);
    sub.AddConstantBufferBinding("ZeruzPerMaterial", 1);
    return sub;
}

TEST_F(MaterialTest, PerMaterialBufferHoldsValuesAtTheirLayoutOffsets)
{
    SerializedPass pass = NormalPass("L");
    // Slot 1 holds the vertex stage and slot 2 the fragment stage. Both declare the same buffer,
    // so the shader can use one layout for the material.
    pass.m_Programs[1].m_SubPrograms[0] = PerMaterialProgram(23, "vertex");
    pass.m_Programs[2].m_SubPrograms[0] = PerMaterialProgram(24, "fragment");
    Shader* shader = Register(BuildShader("Test/Layout", {SubShader({pass})}, "",
        {ColorProperty("_Color", 1, 1, 1, 1), FloatProperty("_Cutoff", 0.5f)}));
    ASSERT_EQ(shader->GetPerMaterialBufferSize(), 64);
    Material* m = New(shader);
    m->SetColor(kColor, ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    m->SetFloat(kCutoff, 0.6f);
    // The block starts with the wrong size and with junk, so the call itself must resize it to 64
    // bytes and fill it.
    std::vector<uint8_t> block(3, 0xEE);
    ASSERT_TRUE(m->FillPerMaterialConstantBuffer(block));
    ASSERT_EQ(block.size(), 64u);
    float color[4];
    // Copying the bytes out avoids reading floats through a byte pointer.
    std::memcpy(color, block.data(), 16);
    EXPECT_FLOAT_EQ(color[0], 0.1f);
    EXPECT_FLOAT_EQ(color[3], 0.4f);
    float cutoff = 0;
    std::memcpy(&cutoff, block.data() + 16, 4);
    EXPECT_FLOAT_EQ(cutoff, 0.6f);
    // "_Cutoff" takes bytes 16 to 19. Byte 20 is the first unused one and 63 the last, and both
    // must be zero.
    EXPECT_EQ(block[20], 0);
    EXPECT_EQ(block[63], 0);
}

// The demo's default shader, packed from its description and read on Metal.
TEST_F(MaterialTest, PackedStandardShaderGivesTheDefaultMaterial)
{
    std::vector<uint8_t> bytes;
    std::string error;
    // ZERUZ_SOURCE_DIR must be set when the test runs, as a null pointer cannot be made into a
    // string.
    ASSERT_TRUE(PackShaderFile(std::string(std::getenv("ZERUZ_SOURCE_DIR")) + "/data/shaders/Standard.shader", bytes, error))
        << error;
    ReadRenderer() = 16;
    // The query answers with the renderer set above while the shader is read, and is removed
    // straight after so that later reads do not see it.
    SetRealGfxDeviceRendererQuery(&QueryReadRenderer);
    Shader* shader = NewShader();
    ReadObjectFromVector(*shader, bytes);
    SetRealGfxDeviceRendererQuery(nullptr);
    // The threaded part of waking comes before the main one, and the shader is registered after
    // both.
    shader->AwakeFromLoadThreaded();
    shader->AwakeFromLoad(0);
    Register(shader);
    ASSERT_STREQ(shader->GetName(), "Standard");

    Material* m = Own(Material::GetDefaultMaterial());
    EXPECT_EQ(m->GetShader(), shader);
    EXPECT_EQ(m->GetHideFlags(), 61u);
    EXPECT_EQ(m->GetSavedProperties().m_Colors.count(kColor.index), 1u);
    EXPECT_EQ(m->GetSavedProperties().m_TexEnvs.count(kMainTex.index), 1u);
    // The derived scale and offset vector exists in the sheet although it is no saved colour.
    EXPECT_TRUE(m->HasProperty(FastPropertyName("_MainTex_ST")));
    EXPECT_EQ(m->GetPassCount(), 1);
    PassApplyContext context;
    EXPECT_NE(m->SetPass(0, context, 0), -1);
    Material::ClearBuiltinMaterials();
}

// A built-in material destroyed (as a world reset does) is made anew on the
// next request instead of being handed out freed.
TEST_F(MaterialTest, ADestroyedBuiltinMaterialIsMadeAgainOnTheNextRequest)
{
    Material::ClearBuiltinMaterials();
    // The same rules are checked for two getters, each of which keeps its own material.
    for (Material* (*get)() : {&Material::GetDefaultMaterial, &Material::GetStencilWriteMaterial})
    {
        Material* first = get();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(get(), first) << "kept while it lives";
        // Taken before the material is destroyed, as the pointer must not be followed afterwards.
        const int32_t id = first->GetInstanceID();
        DestroySingleObject(first);
        Material* again = Own(get());
        ASSERT_NE(again, nullptr);
        // Ids are compared and not pointers, because the allocator may give the new material the
        // address of the old one.
        EXPECT_NE(again->GetInstanceID(), id);
        EXPECT_EQ(Object::IDToPointer(again->GetInstanceID()), again);
    }
    Material::ClearBuiltinMaterials();
}

// ---- stored form ----

TEST_F(MaterialTest, StoredFormHasTwoZeroCountsAndTwoPaddingBytes)
{
    Material* m = New(Lit());
    m->SetName("M");
    m->SetEnableInstancingVariants(true);
    m->SetCustomRenderQueue(-1);
    const std::vector<uint8_t> bytes = Write(*m);
    // "M" (4 + 1 + 3 pad), shader (4 + 8), empty keywords (4), flags (4).
    ASSERT_GT(bytes.size(), 44u);
    // The parts before add up to 8 + 12 + 4 = 24, and the field after them ends at 28. This byte
    // is the instancing flag, byte 29 is a second flag that is off, and 30 and 31 are the padding.
    EXPECT_EQ(bytes[28], 1);
    EXPECT_EQ(bytes[29], 0);
    EXPECT_EQ(bytes[30], 0);
    EXPECT_EQ(bytes[31], 0);
    int32_t values[3];
    std::memcpy(values, bytes.data() + 32, 12);
    EXPECT_EQ(values[0], -1);  // the queue right after the two padding bytes
    EXPECT_EQ(values[1], 0);
    EXPECT_EQ(values[2], 0);
}

TEST_F(MaterialTest, StoredMapsAreWrittenInNameOrderAndLoadInAnyOrder)
{
    Material* m = New(Lit());
    // Interned in the other order, so the ids sort unlike the names.
    m->GetSavedProperties().m_Floats[FastPropertyName("_Z").index] = 2.0f;
    // These go straight into the saved map. The shader declares none of them, but the stored form
    // must still hold them.
    m->GetSavedProperties().m_Floats[FastPropertyName("_Y").index] = 1.0f;
    m->GetSavedProperties().m_Floats[FastPropertyName("_b").index] = 3.0f;
    const std::vector<uint8_t> bytes = Write(*m);
    const std::string text(bytes.begin(), bytes.end());
    // Byte-wise: "_Cutoff", "_Y", "_Z", then the lower-case "_b".
    EXPECT_LT(text.find("_Cutoff"), text.find("_Y"));
    // Upper-case letters sort before lower-case ones when bytes are compared: 'Z' is 0x5A and 'b'
    // is 0x62.
    EXPECT_LT(text.find("_Z"), text.find("_b"));
    // Each entry is 12 bytes: 4 + 2 + 2 pad + 4.
    const size_t upper = text.find(std::string("\x02\0\0\0_Y", 6));
    const size_t lower = text.find(std::string("\x02\0\0\0_Z", 6));
    ASSERT_NE(upper, std::string::npos);
    ASSERT_EQ(lower, upper + 12);

    // Swapped in the file, they load the same and are written back sorted.
    std::vector<uint8_t> swapped = bytes;
    // The two entries are neighbours of equal size, so exchanging 12 bytes with the next 12 leaves
    // a well-formed map in the wrong order.
    std::swap_ranges(swapped.begin() + static_cast<long>(upper), swapped.begin() + static_cast<long>(upper) + 12,
        swapped.begin() + static_cast<long>(lower));
    // Makes sure that the swap changed something; otherwise the comparison at the end would prove
    // nothing.
    ASSERT_NE(swapped, bytes);
    Material* loaded = Read(swapped);
    EXPECT_FLOAT_EQ(loaded->GetSavedProperties().m_Floats.at(FastPropertyName("_Y").index), 1.0f);
    EXPECT_EQ(Write(*loaded), bytes);
}

TEST_F(MaterialTest, StoredFormRoundTripsByteExactStreamedAndByName)
{
    Shader* lit = Lit();
    // Never built: the shader is just assigned, so writing adds its defaults.
    Material* unbuilt = Empty();
    // Sets the id without building anything, which is why the saved properties are still empty on
    // the next line.
    unbuilt->SetShaderInstanceID(lit->GetInstanceID());
    ASSERT_TRUE(unbuilt->GetSavedProperties().m_Floats.empty());
    Material* fromUnbuilt = Read(Write(*unbuilt));
    EXPECT_EQ(fromUnbuilt->GetSavedProperties().m_Floats.count(kCutoff.index), 1u);
    EXPECT_EQ(fromUnbuilt->GetSavedProperties().m_TexEnvs.count(kMainTex.index), 1u);

    Material* m = New(lit);
    m->EnableKeyword("ZZ_K");
    m->SetTexture(kMainTex, 9);
    // Scale and offset get four different values, so swapped components would show in the checks
    // at the end.
    m->SetTextureScaleAndOffset(kMainTex, TexEnvVector2{2, 3}, TexEnvVector2{0.5f, 0.25f});
    m->SetOverrideTag(GetShaderTagID("RenderType"), GetShaderTagID("Cutout"));
    const std::vector<uint8_t> bytes = Write(*m);
    Material* streamed = Read(bytes);
    // Writing the loaded material again and comparing whole byte strings covers every stored
    // field, also those without a check of their own.
    EXPECT_EQ(Write(*streamed), bytes);
    EXPECT_EQ(streamed->GetOverrideTag(GetShaderTagID("RenderType")), GetShaderTagID("Cutout"));
    EXPECT_TRUE(streamed->IsKeywordEnabled("ZZ_K"));

    TypeTree tree;
    // The tree is made from the current layout, so reading by name must here give the same result
    // as the streamed read.
    GenerateTypeTree(*m, tree, 0);
    EXPECT_STREQ(tree.Root().TypeName(), "Material");
    Material* safe = ReadByName(bytes, tree);
    EXPECT_EQ(Write(*safe), bytes);
    const ShaderVector4f st = safe->GetTextureScaleAndOffset(kMainTex);
    EXPECT_EQ(st.x, 2.0f);
    EXPECT_EQ(st.w, 0.25f);
}

// An older layout, written by its own transfer: class version, whether the
// float entries carry their value, and an empty tag value.
struct OlderStoredMaterial
{
    int version = 3;
    bool floatValues = false;
    core::string name = "Old";
    core::string keywords = "ZZ_STORED";
    struct FloatEntry
    {
        core::string first;
        float second = 0;
        // Shared by all entries because an entry's Transfer cannot see the material it belongs to.
        // Store sets it before either pass runs.
        static inline bool withValue = false;
        static const char* GetTypeString() { return "pair"; }
        template<class TF>
        void Transfer(TF& t)
        {
            t.Transfer(first, "first");
            if (withValue)
                t.Transfer(second, "second");
        }
    };
    struct Sheet
    {
        // Points to the list in the outer struct, so the sheet adds a level to the stored layout
        // without owning data.
        std::vector<FloatEntry>* floats;
        static const char* GetTypeString() { return "ZeruzPropertySheet"; }
        template<class TF>
        void Transfer(TF& t)
        {
            t.SetVersion(3);
            // The vector is stored under the type name "map", so the reader meets the same kind of
            // field as in the current layout.
            t.TransferWithTypeString(*floats, "m_Floats", "map");
        }
    };
    std::vector<FloatEntry> floats;
    std::vector<std::pair<core::string, core::string>> tags;

    template<class TF>
    void Transfer(TF& t)
    {
        t.SetVersion(version);
        t.Transfer(name, "m_Name");
        t.Transfer(keywords, "m_ShaderKeywords");
        t.TransferWithTypeString(tags, "stringTagMap", "map");
        Sheet sheet{&floats};
        t.Transfer(sheet, "m_SavedProperties");
    }
    // Runs one Transfer twice, first to describe the layout and then to write the bytes, so that
    // tree and data agree. The flag for float values must not change in between.
    void Store(std::vector<uint8_t>& bytes, TypeTree& tree)
    {
        FloatEntry::withValue = floatValues;
        TypeTreeGenerator generator(tree, 0);
        generator.BeginTransfer("Base", "Material", this, 0);
        Transfer(generator);
        generator.EndTransfer();
        MemoryCacheWriter cache(bytes);
        StreamedBinaryWriter writer(0);
        writer.GetCachedWriter().InitWrite(cache);
        Transfer(writer);
        // Finishes the buffered output; the bytes are complete only after this call.
        writer.GetCachedWriter().CompleteWriting();
    }
};

TEST_F(MaterialTest, OlderLayoutsReadByNameKeepKeywordsAndZeroMissingValues)
{
    const struct
    {
        int version;
        bool floatValues;
        const char* keywordsAfter;
        // Where the entries carry no value the result is 0, although the shader default elsewhere
        // in these tests is 0.5.
        float cutoffAfter;
    } cases[] = {
        {3, false, "ZZ_KEPT", 0.0f},
        {6, false, "ZZ_STORED", 0.0f},
        {6, true, "ZZ_STORED", 0.75f},
    };
    for (const auto& c : cases)
    {
        // Gives 30, 60 and 61 for the three cases.
        SCOPED_TRACE(c.version * 10 + c.floatValues);
        OlderStoredMaterial stored;
        stored.version = c.version;
        stored.floatValues = c.floatValues;
        // The value is set in every case, but it reaches the bytes only when floatValues is on.
        stored.floats.push_back({"_Cutoff", 0.75f});
        stored.floats.push_back({"_Other", 0.5f});
        stored.tags.emplace_back("ZZTag", "");
        std::vector<uint8_t> bytes;
        TypeTree tree;
        stored.Store(bytes, tree);

        Material* m = Empty();
        // Set before reading, so the result tells whether the stored keywords replaced it (version
        // 6) or were passed over (version 3).
        m->EnableKeyword("ZZ_KEPT");
        MemoryCacheReader cache(bytes);
        SafeBinaryReader reader(0, kMemBaseObject);
        reader.Init(tree.Root(), cache, 0, bytes.size());
        // The material is not awakened here, so the checks see what the reader itself left behind.
        m->VirtualRedirectTransfer(reader);
        EXPECT_EQ(std::string(m->GetShaderKeywords().c_str()), c.keywordsAfter);
        // An entry without a value still creates its key; only the number is missing.
        ASSERT_EQ(m->GetSavedProperties().m_Floats.count(kCutoff.index), 1u);
        EXPECT_EQ(m->GetSavedProperties().m_Floats.at(kCutoff.index), c.cutoffAfter);
        // The tag with an empty value is kept, with value id 0.
        ASSERT_NE(m->GetSharedMaterialData(), nullptr);
        ASSERT_EQ(m->GetSharedMaterialData()->overrideTags.size(), 1u);
        EXPECT_EQ(m->GetSharedMaterialData()->overrideTags[0].first, GetShaderTagID("ZZTag"));
        EXPECT_EQ(m->GetSharedMaterialData()->overrideTags[0].second, 0);
    }
}

// A render loop's built-in feature material follows the settings' shader;
// a shader with too few passes is refused every time and the slot stays.
TEST_F(MaterialTest, BuiltinShaderMaterialFollowsTheSettingsShader)
{
    Shader* onePass = Register(BuildShader("Test/OnePass", {SubShader({NormalPass("ONLY")})}));
    Shader* twoPasses = Lit("Test/TwoPasses");
    Shader* threePasses = Register(BuildShader("Test/ThreePasses", {SubShader({NormalPass("A"), NormalPass("B"), NormalPass("C")})}));
    const std::string refused = "This custom render path shader needs to have at least 2 passes.";
    BuiltinShaderSettings setting;
    // The caller owns the slot. It starts null, and the calls below fill it or keep what it holds.
    Material* slot = nullptr;

    OutputCapture out;
    SetupBuiltinShaderMaterial(setting, slot, 2);  // no shader
    EXPECT_EQ(slot, nullptr);
    setting.m_Shader.m_InstanceID = onePass->GetInstanceID();
    SetupBuiltinShaderMaterial(setting, slot, 2);
    // Repeated on purpose: a refusal is not remembered, so the message appears a second time.
    SetupBuiltinShaderMaterial(setting, slot, 2);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(out.CountEntry(refused), 2);
    // Exactly two entries also shows that the call without a shader logged nothing.
    ASSERT_EQ(out.entries.size(), 2u);
    EXPECT_EQ(out.entries[0].second, onePass->GetInstanceID());
    SetupBuiltinShaderMaterial(setting, slot, 1);  // enough for a one-pass user
    ASSERT_NE(slot, nullptr);
    // Added once only. The later calls change the shader of this same material, so no further one
    // has to be destroyed.
    Own(slot);
    EXPECT_EQ(slot->GetShader(), onePass);
    EXPECT_EQ(slot->GetHideFlags(), 61u);

    Material* made = slot;
    setting.m_Shader.m_InstanceID = twoPasses->GetInstanceID();
    SetupBuiltinShaderMaterial(setting, slot, 2);
    // The material is kept and only its shader changes, so pointers held elsewhere stay valid.
    EXPECT_EQ(slot, made);
    EXPECT_EQ(slot->GetShader(), twoPasses);
    setting.m_Shader.m_InstanceID = onePass->GetInstanceID();
    SetupBuiltinShaderMaterial(setting, slot, 2);  // refused: keeps the last good shader
    EXPECT_EQ(slot->GetShader(), twoPasses);
    // Two refusals before and one now. The calls that succeeded added nothing.
    EXPECT_EQ(out.CountEntry(refused), 3);
    setting.m_Shader.m_InstanceID = threePasses->GetInstanceID();
    SetupBuiltinShaderMaterial(setting, slot, 3);
    EXPECT_EQ(slot, made);
    EXPECT_EQ(slot->GetShader(), threePasses);
}
}  // namespace materialtest

namespace materialtest
{
// A setter finds the built block's shader by its id; once the material is
// given another shader's id the next setter builds the sheet against that
// shader (its defaults arrive), and a material whose shader is destroyed
// goes on taking values.
TEST_F(MaterialTest, ASetterAfterTheShaderChangesBuildsAgainstTheNewShader)
{
    Shader* lit = Lit();
    std::vector<SerializedPass> passes;
    passes.push_back(NormalPass("ONLY"));
    Shader* other = Register(BuildShader("Test/Other", {SubShader(std::move(passes))}, "", {FloatProperty("_Other", 7.0f)}));
    const FastPropertyName kOther("_Other");
    Material* m = New(lit);
    // Works on the block built for the first shader, which gives the test its starting point.
    m->SetFloat(kCutoff, 0.25f);
    EXPECT_FALSE(m->HasProperty(kOther));

    // Changes only the stored id. The block still belongs to the first shader until the next
    // setter runs.
    m->SetShaderInstanceID(other->GetInstanceID());
    // "_Cutoff" is not declared by the new shader, yet setting it must still bring the sheet over
    // to that shader.
    m->SetFloat(kCutoff, 0.75f);
    EXPECT_EQ(m->GetShader(), other);
    ASSERT_TRUE(m->HasProperty(kOther));
    // 7 was never set on the material, so it can only be the default of the new shader.
    EXPECT_FLOAT_EQ(m->GetFloat(kOther), 7.0f);

    // Back on the first shader: its colour default again, not the second's
    // sheet.
    m->SetShaderInstanceID(lit->GetInstanceID());
    m->SetFloat(kCutoff, 0.5f);
    // "_Other" must be gone again, which shows that the sheet was built anew and not merely added
    // to.
    EXPECT_FALSE(m->HasProperty(kOther));
    EXPECT_EQ(m->GetColor(kColor), ColorRGBAf(1, 0.5f, 0.25f, 1));
}
}  // namespace materialtest
