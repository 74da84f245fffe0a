// The shader asset's runtime side: building on awake, the error shader and
// the deferred swaps to it, the clone error, the per-draw layout check and
// the constant-buffer layout analysis.
#include <gtest/gtest.h>

#include "Runtime/BuiltinResources/BuiltinResourceManager.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "tests/Runtime/Shaders/ShaderRuntimeSupport.h"

namespace shaderruntimetest
{
using namespace runtimetest;

// Failing shaders borrow the default form by pointer. RuntimeTest's TearDown detaches it from the
// shaders in owned and then deletes it once, so a shader that may take the form has to go through
// Keep, or it would be left with a dangling pointer.
class ShaderAsset : public RuntimeTest
{
protected:
    // An error shader whose runtime form every failing shader shares.
    Shader* InstallErrorShader()
    {
        Shader* error = Keep(BuildShader("Hidden/InternalErrorShader", {SubShader({NormalPass("Error")})}));
        Shader::SetDefaultRuntimeShader(error->GetShaderFormShader());
        return error;
    }
};

// Covers the two ways to end up unsupported, which print different lines: a shader with no
// subshaders at all, and one whose only subshader cannot run on this device.
TEST_F(ShaderAsset, AShaderWithoutSubShadersTakesTheDefaultRuntimeShader)
{
    Shader* error = InstallErrorShader();
    // Capturing starts after the error shader is built, so only output from the shaders under test
    // is collected.
    OutputCapture capture;
    Shader* empty = Keep(BuildShader("Empty", {}));
    EXPECT_FALSE(empty->IsSupported());
    EXPECT_EQ(error->GetShaderFormShader(), empty->GetShaderFormShader());
    EXPECT_NE(std::string::npos, capture.console.find("ERROR: Shader Empty - Has No SubShaders - Setting to default shader.\n"));
    ASSERT_EQ(1, capture.CountEntry("No valid subshaders in 'Empty'.shader"));
    for (const auto& e : capture.entries)
    {
        // Other entries may be logged as well, so the entry is found by its text before its
        // context id is compared with the failing shader's.
        if (e.first == "No valid subshaders in 'Empty'.shader")
        {
            EXPECT_EQ(empty->GetInstanceID(), e.second);
        }
    }
    // The name must outlive the stored form: after awake GetParsedForm gives null, yet GetName
    // still answers.
    EXPECT_STREQ("Empty", empty->GetName());
    EXPECT_EQ(nullptr, empty->GetParsedForm());

    // Subshaders that all fail here: the unsupported-on-this-GPU line instead.
    Shader* failing = Keep(BuildShader("Failing", {SubShader({NormalPass("P", {}, "unavailable")})}));
    EXPECT_FALSE(failing->IsSupported());
    EXPECT_NE(std::string::npos,
        capture.console.find("ERROR: Shader Failing shader is not supported on this GPU (none of subshaders/fallbacks are suitable)\n"));
}

// Cloning is played out as a write to bytes and a read into a new shader. The message is counted
// right after the write, before a clone exists, which pins it to the writing side.
TEST_F(ShaderAsset, CloningALoadedShaderLogsOnceAndTheCloneIsUnsupported)
{
    InstallErrorShader();
    Shader* built = Keep(BuildShader("Built", {SubShader({NormalPass("P")})}));
    ASSERT_TRUE(built->IsSupported());
    OutputCapture capture;
    std::vector<uint8_t> bytes;
    WriteObjectToVector(*built, bytes);
    EXPECT_EQ(1, capture.CountEntry("Trying to clone shader (Built) at runtime.\nAs we unload shader source data after loading "
                                    "it, we cannot create a copy, so error shader will be used instead."));
    Shader* clone = Keep(NewShader());
    ReadObjectFromVector(*clone, bytes);
    // The clone is awakened by the same two calls, in the same order, as in BuildShader.
    clone->AwakeFromLoadThreaded();
    clone->AwakeFromLoad(0);
    EXPECT_FALSE(clone->IsSupported());
}

// The runtime form is compared by address, so a second awake that swapped in a new form would fail
// here even if its contents were equal.
TEST_F(ShaderAsset, AwakeOfABuiltShaderDoesNothing)
{
    Shader* shader = Keep(BuildShader("Once", {SubShader({NormalPass("P")})}));
    ParsedShader* runtime = shader->GetShaderFormShader();
    ASSERT_NE(nullptr, runtime);
    shader->AwakeFromLoad(0);
    EXPECT_EQ(runtime, shader->GetShaderFormShader());
}

// The broken shader's pass can run, so a recheck alone would leave it supported, as recheckOnly
// shows. Queued on both lists, it must still take the default form, even though the recheck was
// queued first.
TEST_F(ShaderAsset, AShaderOnBothDeferredListsEndsOnTheDefault)
{
    Shader* error = InstallErrorShader();
    Shader* broken = Keep(BuildShader("Broken", {SubShader({NormalPass("P")})}));
    Shader* recheckOnly = Keep(BuildShader("Recheck", {SubShader({NormalPass("P")})}));
    Shader::QueueRecheckSubShaders(broken);
    Shader::QueueReplaceWithDefault(broken);
    Shader::QueueRecheckSubShaders(recheckOnly);
    // A null entry on the replace list must be passed over without stopping the others, and both
    // lists must be empty afterwards.
    Shader::QueueReplaceWithDefault(nullptr);
    Shader::ProcessDeferredShaderChanges();
    EXPECT_EQ(error->GetShaderFormShader(), broken->GetShaderFormShader());
    EXPECT_FALSE(broken->IsSupported());
    EXPECT_TRUE(recheckOnly->IsSupported()) << "its passes are still supported";
    EXPECT_TRUE(GetShaderReplaceList().empty());
    EXPECT_TRUE(GetShaderRecheckList().empty());
}

// The three subshaders cover the three outcomes: subshader 0 has its own caster, subshader 1
// forbids shadows by its tag and gives null, and subshader 2 has neither and borrows the caster of
// subshader 0.
TEST_F(ShaderAsset, ShadowCasterPassesAreFoundPerSubShader)
{
    Shader* shader = Keep(BuildShader("Shadows",
        {SubShader({NormalPass("F"), NormalPass("C", {{"LIGHTMODE", "ShadowCaster"}})}),
            SubShader({NormalPass("G")}, 0, {{"ForceNoShadowCasting", "True"}}), SubShader({NormalPass("H")})}));
    // Starts at a value that no pass index here has, so the 1 expected below must have been
    // written by the call.
    uint32_t index = 7;
    ParsedPass* own = shader->GetShadowCasterPass(0, index);
    ASSERT_NE(nullptr, own);
    EXPECT_EQ("C", own->name);
    EXPECT_EQ(1u, index);
    EXPECT_EQ(nullptr, shader->GetShadowCasterPass(1, index));
    // The index returned with a borrowed pass counts within the subshader that owns it: pass C is
    // number 1 of subshader 0, while subshader 2 has only pass 0.
    EXPECT_EQ(own, shader->GetShadowCasterPass(2, index)) << "the shader's first one";
    EXPECT_EQ(1u, index);
}

// InstallErrorShader is left out on purpose here: the first GetDefault call has to find the shader
// through the resource manager and set the default runtime form by itself.
TEST_F(ShaderAsset, TheErrorShaderComesFromTheBuiltinResourcesOnce)
{
    Shader* error = Keep(BuildShader("Hidden/InternalErrorShader", {SubShader({NormalPass("Error")})}));
    // The resolver lambda captures nothing, so the id has to reach it through static storage.
    static int32_t s_ErrorID = 0;
    s_ErrorID = error->GetInstanceID();
    BuiltinResourceManager& resources = GetBuiltinResourceManager();
    SetBuiltinResourceInstanceIDResolver([](const char*, int64_t localID) { return localID == 17 ? s_ErrorID : 0; });
    // The entry is registered, sorted and marked ready before GetDefault first asks for it. Its
    // local id, 17, is the only one the resolver answers with a shader.
    resources.RegisterResource(17, "Internal-ErrorShader.shader", TypeOf<Shader>(), 0);
    resources.SortEntries();
    resources.SetReady(true);
    EXPECT_EQ(error, Shader::GetDefault());
    EXPECT_EQ(error, Shader::GetDefaultIfLoaded());
    EXPECT_EQ(error->GetShaderFormShader(), Shader::GetDefaultRuntimeShader());
    Shader* failing = Keep(BuildShader("Failing", {}));
    EXPECT_EQ(error->GetShaderFormShader(), failing->GetShaderFormShader());
    // The manager and the resolver are global, so both are reset here to keep this shader's id
    // from reaching later tests.
    resources.Release();
    SetBuiltinResourceInstanceIDResolver(nullptr);
    // Destroying the error shader forgets it.
    owned.erase(std::find(owned.begin(), owned.end(), failing));
    // The borrower of the form goes before its owner. Each shader is taken out of owned first,
    // since TearDown destroys whatever is still listed there.
    DestroySingleObject(failing);
    Shader::SetDefaultRuntimeShader(nullptr);
    owned.erase(std::find(owned.begin(), owned.end(), error));
    DestroySingleObject(error);
    EXPECT_EQ(nullptr, Shader::GetDefaultIfLoaded());
}

// Two pieces are stored, so indices 0 and 1 are valid and 2, equal to the count, is the first one
// out of range.
TEST(ShaderPieces, APieceAtThePieceCountIsRefused)
{
    ShaderPtr shader = StoredShader("Pieces", {{1, 2, 3}, {4, 5}}, 16);
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    EXPECT_TRUE(shader->GetCompiledProgramPiece(1, data, size));
    EXPECT_FALSE(shader->GetCompiledProgramPiece(2, data, size));
}

// ---- the per-draw layout check ----

ValueParam Member(const char* name, int offset, int rows, int columns = 4, int type = 0)
{
    // Value-initialised, so the fields not set below are zero.
    ValueParam p{};
    p.nameId = FastPropertyName(name).index;
    p.index = offset;
    p.dataType = type;
    p.rows = static_cast<uint8_t>(rows);
    p.columns = static_cast<uint8_t>(columns);
    return p;
}

// A group's base is the member's offset less its place inside the group. SHAr at 176 and SHC at
// 272 agree on base 176 because SHC sits 96 bytes in. The mask has one bit for each group found,
// here groups 0 and 2.
TEST(PerDrawLayout, GroupsResolveToTheirBaseOffsets)
{
    PerDrawLayoutState state;
    state.SetBufferSize(704);
    state.AddMember(Member("zeruz_ObjectToWorld", 0, 4));
    state.AddMember(Member("zeruz_WorldToObject", 64, 4));
    state.AddMember(Member("zeruz_LODFade", 128, 1));
    state.AddMember(Member("zeruz_WorldTransformParams", 144, 1));
    state.AddMember(Member("zeruz_RenderingLayer", 160, 1));
    state.AddMember(Member("zeruz_SHAr", 176, 1));
    state.AddMember(Member("zeruz_SHC", 272, 1));
    // Offset 8 would be a breach for a known member such as SHAr, but a name outside the groups is
    // not held to that rule.
    state.AddMember(Member("_Unrelated", 8, 1));
    EXPECT_EQ(0, state.reason);
    int32_t offsets[kPerDrawGroupCount];
    ASSERT_TRUE(state.ResolveGroupOffsets(offsets));
    EXPECT_EQ(0b101u, state.groupMask);
    EXPECT_EQ(0, offsets[0]);
    EXPECT_EQ(176, offsets[2]);
    for (int g : {1, 3, 4, 5, 6, 7, 8})
        EXPECT_EQ(-1, offsets[g]);

    // One member is enough to place its group, even when it is not the first: LODFade at 128 gives
    // base 0, and the light indices at 1008, 32 bytes into their group, give 976.
    PerDrawLayoutState alone;
    alone.SetBufferSize(1024);
    alone.AddMember(Member("zeruz_LODFade", 128, 1));
    alone.AddMember(Member("zeruz_4LightIndices1", 1008, 1));  // row 63
    ASSERT_TRUE(alone.ResolveGroupOffsets(offsets));
    EXPECT_EQ(0, offsets[0]);
    EXPECT_EQ(1008 - 32, offsets[8]);
}

TEST(PerDrawLayout, ReasonCodes)
{
    // Each row breaks one rule: a wrong type gives 2, wrong rows or columns 3, an offset inside a
    // 16-byte row 4, an offset at the buffer's end 5. The last row shows that type 2 is refused
    // with 12 even for a name outside the groups.
    const struct
    {
        ValueParam member;
        int size;
        int reason;
    } cases[] = {
        {Member("zeruz_ObjectToWorld", 0, 4, 4, 1), 704, 2},
        {Member("zeruz_ObjectToWorld", 0, 3), 704, 3},
        {Member("zeruz_LODFade", 0, 1, 2), 704, 3},
        {Member("zeruz_SHAr", 8, 1), 704, 4},
        {Member("zeruz_SHAr", 704, 1), 704, 5},
        {Member("_Anything", 0, 1, 4, 2), 704, 12},
    };
    for (const auto& c : cases)
    {
        PerDrawLayoutState state;
        // The size is set before the member is added, because the end-of-buffer case depends on
        // it.
        state.SetBufferSize(c.size);
        state.AddMember(c.member);
        EXPECT_EQ(c.reason, state.reason) << c.member.nameId;
    }
    // Two different sizes for the same buffer give 7, and the name stays empty because no single
    // member is at fault.
    PerDrawLayoutState sizes;
    sizes.SetBufferSize(704);
    sizes.SetBufferSize(720);
    EXPECT_EQ(7, sizes.reason);
    EXPECT_TRUE(sizes.reasonName.empty());

    // SHAr at 176 and then at 192 implies two bases for one group, so resolving fails. SHAg is
    // then added at the offset SHAr had first, and the breach carries SHAg's name.
    PerDrawLayoutState moved;
    moved.SetBufferSize(704);
    moved.AddMember(Member("zeruz_SHAr", 176, 1));
    moved.AddMember(Member("zeruz_SHAr", 192, 1));
    int32_t offsets[kPerDrawGroupCount];
    EXPECT_FALSE(moved.ResolveGroupOffsets(offsets));
    moved.AddMember(Member("zeruz_SHAg", 176, 1));
    EXPECT_EQ(6, moved.reason);
    EXPECT_EQ("zeruz_SHAg", moved.reasonName);
}

// ---- the constant-buffer layout analysis ----

SerializedSubProgram LayoutProgram(int type, const char* code, int materialSize, bool cutoffIsInteger = false)
{
    // The parameter calls name no buffer, so their place after AddConstantBuffer decides which
    // buffer they belong to. That is why _Color and zeruz_ObjectToWorld can both sit at offset 0.
    SerializedSubProgram sub = MetalProgram(type, code);
    sub.AddConstantBuffer("ZeruzPerMaterial", materialSize);
    sub.AddVectorParam("_Color", 0, 0, 0, 4);
    sub.AddVectorParam("_Cutoff", 16, 0, cutoffIsInteger ? 2 : 0, 1);
    sub.AddConstantBufferBinding("ZeruzPerMaterial", 1);
    sub.AddConstantBuffer("ZeruzPerDraw", 704);
    sub.AddMatrixParam("zeruz_ObjectToWorld", 0, 0, 0, 4);
    sub.AddMatrixParam("zeruz_WorldToObject", 64, 0, 0, 4);
    sub.AddConstantBufferBinding("ZeruzPerDraw", 2);
    return sub;
}

SerializedPass LayoutPass(int vertexSize, int fragmentSize, bool integerCutoff = false)
{
    // Only the programs are replaced, so the pass keeps NormalPass's state and program mask.
    // Separate sizes let a test make the two stages disagree.
    SerializedPass pass = NormalPass("L");
    pass.m_Programs[1].m_SubPrograms[0] = LayoutProgram(23, "vertex", vertexSize, integerCutoff);
    pass.m_Programs[2].m_SubPrograms[0] = LayoutProgram(24, "fragment", fragmentSize, integerCutoff);
    return pass;
}

std::vector<SerializedProperty> LayoutProperties()
{
    // These match the two per-material parameters that LayoutProgram adds.
    SerializedProperty color;
    color.m_Name = "_Color";
    color.m_Type = 0;
    return {color, FloatProperty("_Cutoff", 0.5f)};
}

class LayoutAnalysis : public RuntimeTest
{
};

TEST_F(LayoutAnalysis, AConformingShaderGetsItsSortedLayout)
{
    Shader* shader = Keep(BuildShader("Conforming", {SubShader({LayoutPass(64, 64)})}, "", LayoutProperties()));
    ParsedSubShader* sub = shader->GetShaderFormShader()->subShaders[0];
    EXPECT_EQ(0, sub->perDrawLayout.reason);
    EXPECT_EQ(0, sub->perDrawLayout.groupOffsets[0]);
    EXPECT_TRUE(shader->IsBatchingCompatible());
    EXPECT_EQ(64, shader->GetPerMaterialBufferSize());
    const std::vector<PerMaterialLayoutEntry>& layout = shader->GetPerMaterialLayout();
    ASSERT_EQ(2u, layout.size());
    // Entries are ordered by name id, not by offset or declaration. The ids depend on
    // registration, so the loop below picks the expected kind by id rather than by position.
    EXPECT_LT(layout[0].nameId, layout[1].nameId);
    for (const PerMaterialLayoutEntry& e : layout)
    {
        EXPECT_EQ(e.nameId == FastPropertyName("_Color").index ? 1 : 0, e.kind);
    }
    ParsedSubProgram* fragment = sub->passes[0]->state.GetProgram(2)->GetVariant(0);
    EXPECT_EQ(1, fragment->perMaterialBindIndex);
    EXPECT_EQ(2, fragment->perDrawBindIndex);
}

TEST_F(LayoutAnalysis, BreachesGiveTheirCodes)
{
    // The stages declare 64 and 80 bytes for the same material buffer, which gives 14.
    Shader* sizes = Keep(BuildShader("Sizes", {SubShader({LayoutPass(64, 80)})}, "", LayoutProperties()));
    EXPECT_EQ(14, sizes->GetShaderFormShader()->subShaders[0]->perDrawLayout.reason);

    Shader* typed = Keep(BuildShader("Typed", {SubShader({LayoutPass(64, 64, true)})}, "", LayoutProperties()));
    EXPECT_EQ(13, typed->GetShaderFormShader()->subShaders[0]->perDrawLayout.reason);
    EXPECT_EQ(1u, typed->GetPerMaterialLayout().size()) << "the typed parameter is left out";

    // Lightmap in the vertex stage, cube in the fragment stage of one pass;
    // the same split over two passes is no breach.
    SerializedPass split = LayoutPass(64, 64);
    split.m_Programs[1].m_SubPrograms[0].AddTextureParam("zeruz_Lightmap", 0, 0, false, 2);
    split.m_Programs[2].m_SubPrograms[0].AddTextureParam("zeruz_SpecCube0", 1, 1, false, 4);
    SerializedPass lightmapOnly = LayoutPass(64, 64);
    lightmapOnly.m_Programs[1].m_SubPrograms[0].AddTextureParam("zeruz_Lightmap", 0, 0, false, 2);
    SerializedPass cubeOnly = LayoutPass(64, 64);
    cubeOnly.m_Programs[2].m_SubPrograms[0].AddTextureParam("zeruz_SpecCube0", 1, 1, false, 4);
    Shader* stages =
        Keep(BuildShader("Stages", {SubShader({split}), SubShader({lightmapOnly, cubeOnly})}, "", LayoutProperties()));
    EXPECT_EQ(11, stages->GetShaderFormShader()->subShaders[0]->perDrawLayout.reason);
    EXPECT_EQ(0, stages->GetShaderFormShader()->subShaders[1]->perDrawLayout.reason);
    // A breach in subshader 0 alone does not make the whole shader incompatible.
    EXPECT_TRUE(stages->IsBatchingCompatible());

    // Without a per-material buffer the size is -1 rather than 0.
    Shader* none = Keep(BuildShader("None", {SubShader({NormalPass("P")})}));
    EXPECT_EQ(-1, none->GetPerMaterialBufferSize());
    EXPECT_TRUE(none->GetPerMaterialLayout().empty());
}

TEST_F(LayoutAnalysis, MoreThanSixtyFourTexturesFillTheTableAndMarkTheSubShader)
{
    std::vector<SerializedProperty> properties = LayoutProperties();
    SerializedPass pass = LayoutPass(64, 64);
    for (int i = 0; i < 70; ++i)
    {
        const std::string name = "_Tex" + std::to_string(i);
        SerializedProperty t;
        t.m_Name = name.c_str();
        t.m_Type = 4;
        t.m_DefTexture.m_TexDim = 2;
        properties.push_back(t);
        pass.m_Programs[2].m_SubPrograms[0].AddTextureParam(name.c_str(), i, i, false, 2);
    }
    // Raised before the build so that 70 texture units fit the device limit; TearDown puts the
    // saved caps back.
    GetGraphicsCaps().maxTextureUnits = 128;
    Shader* shader = Keep(BuildShader("Many", {SubShader({pass}), SubShader({LayoutPass(64, 64)})}, "", properties));
    ASSERT_EQ(2u, shader->GetShaderFormShader()->subShaders.size());
    EXPECT_EQ(64u, shader->GetPerMaterialTextureCount());
    // The table holds 64 entries and fills in order, so _Tex63 is the last one in and _Tex64 to
    // _Tex69 are dropped. Only the subshader that uses the textures is marked.
    EXPECT_EQ(FastPropertyName("_Tex63").index, shader->GetPerMaterialTextures()[63].nameId);
    EXPECT_EQ(1, shader->GetShaderFormShader()->subShaders[0]->perDrawLayout.reason);
    EXPECT_EQ(0, shader->GetShaderFormShader()->subShaders[1]->perDrawLayout.reason);
    ParsedSubProgram* fragment = shader->GetShaderFormShader()->subShaders[0]->passes[0]->state.GetProgram(2)->GetVariant(0);
    EXPECT_EQ(64, fragment->perMaterialTextureCount);
}
}  // namespace shaderruntimetest
