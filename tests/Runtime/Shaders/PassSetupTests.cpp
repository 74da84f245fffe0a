// Applying a pass on a device that remembers its states: render-state values
// from literals and properties, clamping, stencil sides, shadow-caster
// biases, dynamic states, the stencil flag, the state cache and support.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/Runtime/Shaders/ShaderRuntimeSupport.h"

namespace passsetuptest
{
using namespace runtimetest;

// Each test builds shaders, applies a pass and then reads what the device of the base fixture
// remembers. The two sheets stand for the material's values and the global ones; both start empty.
class PassSetup : public RuntimeTest
{
protected:
    // The shader's one pass, applied with the material sheet.
    ParsedPass* Pass(Shader* shader) { return shader->GetShaderFormShader()->subShaders[0]->passes[0]; }
    // The key is computed from the values of the referenced properties, and the state for that key
    // is prepared from the same sheets before the pass is applied with it. All three steps must
    // see the same material, or the key would name a state made from other values. The result is
    // -1 when nothing was applied. A null material is accepted and leaves the global sheet as the
    // source.
    int Apply(Shader* shader, const ShaderPropertySheet* material, PassApplyContext& context)
    {
        ParsedShader* runtime = shader->GetShaderFormShader();
        const uint32_t key = ComputeStateKey(runtime->referencedProperties, material, context.globalProperties);
        runtime->PrepareStateKey(key, material, context.globalProperties);
        return Pass(shader)->ApplyPass(key, material, context, shader, 0, nullptr, nullptr, nullptr);
    }
    // The context holds a pointer to the fixture's global sheet, not a copy, so values set later
    // in m_Global are seen by a context made earlier.
    PassApplyContext Context()
    {
        PassApplyContext context;
        context.globalProperties = &m_Global;
        return context;
    }
    ShaderPropertySheet m_Global{kMemShader};
    ShaderPropertySheet m_Material{kMemShader};
};

TEST_F(PassSetup, PropertyDrivenValuesAreClampedAndTruncated)
{
    SerializedPass pass = NormalPass("P");
    pass.m_State.zWrite = Property("_ZWrite");
    pass.m_State.zTest = Property("_ZTest");
    pass.m_State.rtBlend[0].blendOp = Property("_Op");
    pass.m_State.rtBlend[0].srcBlend = Property("_Src");
    pass.m_State.culling = Property("_Cull");
    // Declaring the properties with defaults keeps the state static, so their values go into the
    // key instead of being read afresh at every apply.
    Shader* shader = Keep(BuildShader("Clamp", {SubShader({pass})}, "",
        {FloatProperty("_ZWrite", 1), FloatProperty("_ZTest", 4), FloatProperty("_Op", 0), FloatProperty("_Src", 1),
            FloatProperty("_Cull", 2)}));
    ASSERT_TRUE(shader->IsSupported());
    // Each value shows one conversion. Depth write is a flag and 0.4 counts as on, where
    // truncation would have turned it off. 9.7 is limited to 8, 40 to 35 and -3 to 0, and 1.9 is
    // cut to 1, not rounded to 2.
    m_Material.SetFloat(FastPropertyName("_ZWrite"), 0, 0.4f);
    m_Material.SetFloat(FastPropertyName("_ZTest"), 0, 9.7f);
    m_Material.SetFloat(FastPropertyName("_Op"), 0, 40.0f);
    m_Material.SetFloat(FastPropertyName("_Src"), 0, -3.0f);
    m_Material.SetFloat(FastPropertyName("_Cull"), 0, 1.9f);
    PassApplyContext context = Context();
    EXPECT_NE(-1, Apply(shader, &m_Material, context));
    ASSERT_NE(nullptr, device.depth);
    EXPECT_TRUE(device.depth->sourceState.depthWrite);
    EXPECT_EQ(8, device.depth->sourceState.depthFunc);
    EXPECT_EQ(35, device.blend->sourceState.rt[0].blendOp);
    EXPECT_EQ(0, device.blend->sourceState.rt[0].srcBlend);
    EXPECT_EQ(1, device.raster->sourceState.cullMode);

    // Another value set gives another key and another state.
    m_Material.SetFloat(FastPropertyName("_ZWrite"), 0, 0.0f);
    // Only _ZWrite has changed since the first apply. Because its value is part of the key, the
    // state cached for 0.4 is not reused.
    Apply(shader, &m_Material, context);
    EXPECT_FALSE(device.depth->sourceState.depthWrite);
    EXPECT_EQ(3u, Pass(shader)->state.stateCache.size()) << "key 0 and the two material keys";
}

TEST_F(PassSetup, StencilOperationsFillTheSidesTheCullModeNames)
{
    // The general block uses pass operation 5 and the front block 3, so the number found on a side
    // tells which block filled it. In the second row, cull 1, the front side shows 3 from its own
    // block and the back side shows 5 from the general one.
    struct Case
    {
        bool general, front;
        float cull;
        int frontPass, backPass;
        bool enabled;
    } cases[] = {
        {false, true, 2, 3, 0, true},   // front alone: only the front side
        {true, true, 1, 3, 5, true},    // cull front: back takes the general operation
        {true, false, 2, 5, 0, true},   // cull back: front takes the general operation
        {true, false, 0, 5, 5, true},   // no culling: both
        {false, false, 2, 0, 0, false}, // nothing set: test off
    };
    for (const Case& c : cases)
    {
        SerializedPass pass = NormalPass("S");
        // The cull mode decides which side the general operation goes to, so it is set in every
        // case, also where no stencil operation is given.
        pass.m_State.culling = Literal(c.cull);
        if (c.general)
        {
            pass.m_State.stencilOp.comp = Literal(3);
            pass.m_State.stencilOp.pass = Literal(5);
        }
        if (c.front)
        {
            pass.m_State.stencilOpFront.comp = Literal(6);
            pass.m_State.stencilOpFront.pass = Literal(3);
        }
        Shader* shader = Keep(BuildShader("Stencil", {SubShader({pass})}));
        PassApplyContext context = Context();
        Apply(shader, nullptr, context);
        ASSERT_NE(nullptr, device.stencil);
        const GfxStencilState& s = device.stencil->sourceState;
        EXPECT_EQ(c.enabled, s.enabled) << c.cull;
        EXPECT_EQ(c.frontPass, s.frontPass) << c.cull;
        EXPECT_EQ(c.backPass, s.backPass) << c.cull;
        if (!c.general && c.front)
        {
            // The back side was named by nobody: it keeps comparison 8 and operation 0 while the
            // test as a whole is on.
            EXPECT_EQ(8, s.backCompare);
        }
    }
}

// Both passes carry the same literal biases and differ in the light mode, so the tag alone
// explains the different raster states: 0 and 0 for the caster, 1 and 1 for the plain pass.
TEST_F(PassSetup, ShadowCasterLiteralBiasesOfOneDrawWithoutBias)
{
    SerializedPass caster = NormalPass("Caster", {{"LIGHTMODE", "ShadowCaster"}});
    caster.m_State.offsetUnits = Literal(1);
    caster.m_State.offsetFactor = Literal(1);
    SerializedPass plain = NormalPass("Plain");
    plain.m_State.offsetUnits = Literal(1);
    plain.m_State.offsetFactor = Literal(1);
    Shader* shader = Keep(BuildShader("Biased", {SubShader({caster, plain})}));
    PassApplyContext context = Context();
    ParsedSubShader* sub = shader->GetShaderFormShader()->subShaders[0];
    // The pass is applied with key 0 and no preparing step. That works because nothing here refers
    // to a property: an empty property list has the key 0, and the state for it already exists
    // after the build.
    sub->passes[0]->ApplyPass(0, nullptr, context, shader, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(0, device.raster->sourceState.depthBias);
    EXPECT_EQ(0.0f, device.raster->sourceState.slopeScaledDepthBias);
    sub->passes[1]->ApplyPass(0, nullptr, context, shader, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(1, device.raster->sourceState.depthBias);
    EXPECT_EQ(1.0f, device.raster->sourceState.slopeScaledDepthBias);
}

TEST_F(PassSetup, AnUndeclaredPropertyMakesTheStateFollowTheGlobalValue)
{
    SerializedPass pass = NormalPass("Dyn");
    pass.m_State.zTest = Property("_GlobalZTest");
    // No property list is given, so _GlobalZTest is undeclared, and that is what makes the state
    // dynamic.
    Shader* shader = Keep(BuildShader("Dynamic", {SubShader({pass})}));
    EXPECT_TRUE(Pass(shader)->state.dynamic);
    PassApplyContext context = Context();
    m_Global.SetFloat(FastPropertyName("_GlobalZTest"), 0, 3);
    // The material is null and the key is 0 in both applies, so nothing but the global sheet can
    // bring in the change from 3 to 6. The state has to be worked out again at apply time, without
    // adding an entry to the cache.
    Pass(shader)->ApplyPass(0, nullptr, context, shader, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(3, device.depth->sourceState.depthFunc);
    m_Global.SetFloat(FastPropertyName("_GlobalZTest"), 0, 6);
    Pass(shader)->ApplyPass(0, nullptr, context, shader, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(6, device.depth->sourceState.depthFunc);
    EXPECT_EQ(1u, Pass(shader)->state.stateCache.size()) << "no new key";

    // A declared property keeps the state static.
    SerializedPass declared = NormalPass("Static");
    declared.m_State.zTest = Property("_ZTest");
    Shader* other = Keep(BuildShader("Static", {SubShader({declared})}, "", {FloatProperty("_ZTest", 4)}));
    EXPECT_FALSE(Pass(other)->state.dynamic);
    // The list holds exactly the declared property the pass uses. ComputeStateKey reads these
    // indices, so a property absent from it could change without changing the key.
    EXPECT_EQ(std::vector<int32_t>{FastPropertyName("_ZTest").index}, other->GetShaderFormShader()->referencedProperties);
}

TEST_F(PassSetup, WithoutTheStencilFlagOnlyTheReferenceIsRecorded)
{
    // The passes differ in the front comparison, 3 against 5, so that a stencil state applied by
    // mistake in the second step would show.
    SerializedPass first = NormalPass("A");
    first.m_State.stencilOpFront.comp = Literal(3);
    first.m_State.stencilRef = Literal(7);
    SerializedPass second = NormalPass("B");
    second.m_State.stencilOpFront.comp = Literal(5);
    second.m_State.stencilRef = Property("_Ref");
    Shader* shader = Keep(BuildShader("Ref", {SubShader({first, second})}, "", {FloatProperty("_Ref", 0)}));
    ParsedSubShader* sub = shader->GetShaderFormShader()->subShaders[0];
    PassApplyContext context = Context();
    sub->passes[0]->ApplyPass(0, nullptr, context, shader, 0, nullptr, nullptr, nullptr);
    // The pointer is kept for comparing identity: the device must still hold this very state after
    // the second pass.
    const DeviceStencilState* applied = device.stencil;
    EXPECT_EQ(3, applied->sourceState.frontCompare);
    EXPECT_EQ(7, device.stencilRef);

    context.applyStencil = 0;
    m_Material.SetFloat(FastPropertyName("_Ref"), 0, 12.8f);
    // The key is still 0 although _Ref has changed, so the reference cannot come from a state
    // cached for the new value. It is read from the material during the apply, and 12.8 is cut to
    // 12.
    sub->passes[1]->ApplyPass(0, &m_Material, context, shader, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(applied, device.stencil) << "the stencil state stays";
    EXPECT_EQ(12, device.stencilRef);
}

TEST_F(PassSetup, OverridesReplaceTheNamedStatesAndOutputsTheChosenPrograms)
{
    Shader* shader = Keep(BuildShader("Override", {SubShader({NormalPass("P")})}));
    GfxDepthState noWrite;
    noWrite.depthWrite = false;
    RenderStateOverride override;
    override.depth = device.CreateDepthState(noWrite);
    // Bit 1 of the pipeline's mask is the depth state; the raster state,
    // bit 2, stays the pass's.
    override.flags = 2;
    GfxRasterState culled;
    culled.cullMode = 0;
    override.raster = device.CreateRasterState(culled);
    PassApplyContext context = Context();
    ParsedSubProgram* out[kPassProgramSlots] = {};
    // The result is the channel mask of the program in slot 1, the vertex program. Slot 2 holds
    // the fragment program, and slot 0, for which the pass has none, stays null.
    const int mask = Pass(shader)->ApplyPass(0, nullptr, context, shader, 0, nullptr, out, &override);
    EXPECT_EQ(override.depth, device.depth);
    EXPECT_NE(override.raster, device.raster);
    ASSERT_NE(nullptr, out[1]);
    ASSERT_NE(nullptr, out[2]);
    EXPECT_EQ(out[1]->channelMask, mask);
    EXPECT_EQ(nullptr, out[0]);
}

TEST_F(PassSetup, KeywordVariantRestoresTheContextKeywords)
{
    Shader* shader = Keep(BuildShader("Keywords", {SubShader({NormalPass("P")})}));
    PassApplyContext context = Context();
    // Keyword 3 is in the context and keyword 9 only in the material, so the checks after the call
    // tell a restored set from one that was replaced or merged.
    context.keywords.Enable(3);
    ShaderKeywordSet material;
    material.Enable(9);
    ApplyMaterialPassWithKeywords(0, nullptr, material, context, *Pass(shader), shader, 0, nullptr, nullptr, nullptr);
    EXPECT_TRUE(context.keywords.IsEnabled(3));
    EXPECT_FALSE(context.keywords.IsEnabled(9));
}

TEST_F(PassSetup, SupportFollowsTheBlendCapabilities)
{
    SerializedPass minBlend = NormalPass("Min");
    minBlend.m_State.rtBlend[0].blendOp = Literal(3);
    SerializedPass logic = NormalPass("Logic");
    logic.m_State.rtBlend[0].blendOp = Literal(7);
    // Only the color operation is set to 22 and the alpha operation keeps its default. An advanced
    // operation has to be the same for both, so the pass is refused even with the capability on.
    SerializedPass advancedMismatch = NormalPass("Advanced");
    advancedMismatch.m_State.rtBlend[0].blendOp = Literal(22);
    SerializedPass separate = NormalPass("Separate");
    separate.m_State.rtSeparateBlend = true;
    std::vector<ParsedPass*> passes;
    // These passes belong to no shader, so the test holds their references and releases them at
    // the end. The order of this list gives the indices used below.
    for (SerializedPass* p : {&minBlend, &logic, &advancedMismatch, &separate})
        passes.push_back(BuildParsedPass(*p, nullptr));
    SerializedPass opaque = NormalPass("Opaque");
    passes.push_back(BuildParsedPass(opaque, nullptr));
    // The capabilities change after the passes are built and the answers change with them, so
    // support is worked out when asked and not stored at build time.
    GetGraphicsCaps().hasBlendMinMax = false;
    GetGraphicsCaps().hasAdvancedBlend = true;
    GetGraphicsCaps().hasSeparateMRTBlend = false;
    EXPECT_FALSE(passes[0]->IsSupported());
    EXPECT_FALSE(passes[1]->IsSupported());
    EXPECT_FALSE(passes[2]->IsSupported()) << "the alpha operation differs";
    EXPECT_FALSE(passes[3]->IsSupported());
    // The plain pass is the control: it needs none of the capabilities that were switched off.
    EXPECT_TRUE(passes[4]->IsSupported());
    GetGraphicsCaps().hasBlendMinMax = true;
    GetGraphicsCaps().hasSeparateMRTBlend = true;
    EXPECT_TRUE(passes[0]->IsSupported());
    EXPECT_TRUE(passes[3]->IsSupported());
    // Without a fragment program a pass never runs.
    SerializedPass vertexOnly = NormalPass("V");
    // The mask has one bit for each program slot; 1 << 1 leaves the vertex program alone and
    // clears bit 2, the fragment program.
    vertexOnly.m_ProgramMask = 1u << 1;
    passes.push_back(BuildParsedPass(vertexOnly, nullptr));
    EXPECT_FALSE(passes.back()->IsSupported());
    for (ParsedPass* pass : passes)
        pass->Release();
}

TEST_F(PassSetup, PassFlagsAndLightModeComeFromTheTags)
{
    Shader* shader = Keep(BuildShader("Tags",
        {SubShader({NormalPass("P", {{"LIGHTMODE", "ForwardBase"}, {"PassFlags", "OnlyDirectional"},
                                        {"RequireOptions", "softvegetation"}}),
            NormalPass("Q", {{"LIGHTMODE", "Whatever"}}), NormalPass("R")})}));
    ParsedSubShader* sub = shader->GetShaderFormShader()->subShaders[0];
    EXPECT_EQ(4, sub->passes[0]->lightMode);
    // PassFlags and RequireOptions each contribute a bit of their own, and together they make 3.
    // The option is recognized in lower case.
    EXPECT_EQ(3, sub->passes[0]->passFlags);
    // An unknown light mode has a number of its own, 13, and is not confused with a pass that has
    // no LIGHTMODE tag, which gets 0.
    EXPECT_EQ(13, sub->passes[1]->lightMode);
    EXPECT_EQ(0, sub->passes[2]->lightMode);
}

TEST_F(PassSetup, ValuesHashFollowsTheMaterialValues)
{
    SerializedPass pass = NormalPass("P");
    VectorParameter color;
    color.m_Name = "_Color";
    color.m_Index = 0;
    color.m_Dim = 4;
    // The parameter is added to the fragment program before the build, so that _Color is among the
    // values the pass reads and its value can count in the hash.
    pass.m_Programs[2].m_SubPrograms[0].m_VectorParams.push_back(color);
    Shader* shader = Keep(BuildShader("Hash", {SubShader({pass})}));
    ShaderKeywordSet none;
    m_Material.SetVector(FastPropertyName("_Color"), ShaderVector4f{1, 0, 0, 1}, 0);
    const uint32_t red = ComputePassValuesHash(*Pass(shader), none, m_Material, shader);
    // Unchanged input must give the same hash again; without this check, the difference tested
    // below would prove nothing.
    EXPECT_EQ(red, ComputePassValuesHash(*Pass(shader), none, m_Material, shader));
    m_Material.SetVector(FastPropertyName("_Color"), ShaderVector4f{0, 1, 0, 1}, 0);
    EXPECT_NE(red, ComputePassValuesHash(*Pass(shader), none, m_Material, shader));
}
}  // namespace passsetuptest

namespace passsetuptest
{
TEST_F(PassSetup, AVariantFailingOnTheDeviceDrawsWithTheErrorShader)
{
    Shader* error = Keep(BuildShader("Hidden/InternalErrorShader", {SubShader({NormalPass("Error", {}, "error")})}));
    Shader::SetDefaultRuntimeShader(error->GetShaderFormShader());
    // The "bad" program passes the support check of the build, unlike the "unavailable" kind, and
    // fails only when the apply asks the device for it.
    Shader* failing = Keep(BuildShader("Failing", {SubShader({NormalPass("P", {}, "bad")})}));
    ASSERT_TRUE(failing->IsSupported()) << "the failure shows only when the program is made";
    PassApplyContext context = Context();
    ParsedSubProgram* out[kPassProgramSlots] = {};
    Pass(failing)->ApplyPass(0, nullptr, context, failing, 0, nullptr, out, nullptr);
    ASSERT_NE(nullptr, out[2]);
    const ParsedProgram* errorFragment = error->GetShaderFormShader()->subShaders[0]->passes[0]->state.GetProgram(2);
    // The chosen program is compared by address with variant 0 of the error shader's own fragment
    // program, so it is shared and not copied.
    EXPECT_EQ(errorFragment->GetVariant(0), out[2]);
    EXPECT_NE(nullptr, device.depth) << "the pass's own states are set";

    // Without an error shader nothing is applied.
    Shader::SetDefaultRuntimeShader(nullptr);
    Shader* alone = Keep(BuildShader("Alone", {SubShader({NormalPass("P", {}, "bad")})}));
    // The earlier apply left a depth state on the device. Clearing it first makes the null check
    // afterwards show that this apply set nothing.
    device.depth = nullptr;
    EXPECT_EQ(-1, Pass(alone)->ApplyPass(0, nullptr, context, alone, 0, nullptr, nullptr, nullptr));
    EXPECT_EQ(nullptr, device.depth);
    // The default form is static and shared by all shaders, so the null set above is undone before
    // the test ends.
    Shader::SetDefaultRuntimeShader(error->GetShaderFormShader());
}

TEST_F(PassSetup, AShaderWhosePassFailsLosesItAtTheNextDeferredChanges)
{
    Shader* error = Keep(BuildShader("Hidden/InternalErrorShader", {SubShader({NormalPass("Error", {}, "error")})}));
    Shader::SetDefaultRuntimeShader(error->GetShaderFormShader());
    // A failing first subshader with a working one behind it, and a shader
    // with nothing but the failing pass.
    Shader* rescued = Keep(BuildShader("Rescued", {SubShader({NormalPass("P", {}, "bad")}), SubShader({NormalPass("Q")})}));
    Shader* lost = Keep(BuildShader("Lost", {SubShader({NormalPass("P", {}, "bad")})}));
    PassApplyContext context = Context();
    ParsedSubProgram* out[kPassProgramSlots] = {};
    // Applying is what uncovers the failure. The shader's form is left as it is for now, so the
    // pass and subshader pointers in use stay valid until the deferred changes run.
    Pass(rescued)->ApplyPass(0, nullptr, context, rescued, 0, nullptr, out, nullptr);
    Pass(lost)->ApplyPass(0, nullptr, context, lost, 0, nullptr, out, nullptr);
    ASSERT_EQ(2u, rescued->GetShaderFormShader()->subShaders.size()) << "nothing changes before the deferred pass";
    ASSERT_NE(error->GetShaderFormShader(), lost->GetShaderFormShader());

    // Here the failing pass takes its subshader along. Rescued still has the subshader with Q,
    // while Lost has none left and takes over the error shader's form.
    Shader::ProcessDeferredShaderChanges();
    EXPECT_EQ(error->GetShaderFormShader(), lost->GetShaderFormShader());
    // The form is fetched anew, since the deferred step may change which form a shader has, as it
    // does for Lost.
    const ParsedShader* form = rescued->GetShaderFormShader();
    ASSERT_NE(error->GetShaderFormShader(), form);
    ASSERT_EQ(1u, form->subShaders.size());
    // With the first subshader gone the indices move down, so the active one, formerly at 1, is
    // now 0.
    EXPECT_EQ(0, form->activeSubShader);
    EXPECT_EQ("Q", std::string(Pass(rescued)->name.c_str()));
    // The array still holds the error shader's program from the first apply; it is cleared so that
    // the last check can only pass with a program written now.
    std::fill(out, out + kPassProgramSlots, nullptr);
    EXPECT_NE(-1, Pass(rescued)->ApplyPass(0, nullptr, context, rescued, 0, nullptr, out, nullptr));
    EXPECT_EQ(Pass(rescued)->state.GetProgram(2)->GetVariant(0), out[2]) << "its own fragment program now";
}
}  // namespace passsetuptest

namespace passsetuptest
{
TEST(StateKeys, KeysFollowTheReferencedValuesMaterialFirst)
{
    ShaderPropertySheet material(kMemShader), global(kMemShader);
    const std::vector<int32_t> none;
    // With no referenced properties the sheets do not matter and the key is 0, the one under which
    // a pass keeps its basic state.
    EXPECT_EQ(0u, ComputeStateKey(none, &material, &global));
    const std::vector<int32_t> ids{FastPropertyName("_KeyA").index, FastPropertyName("_KeyB").index};
    const uint32_t missing = ComputeStateKey(ids, &material, &global);
    global.SetFloat(FastPropertyName("_KeyA"), 0, 2.0f);
    const uint32_t fromGlobal = ComputeStateKey(ids, &material, &global);
    EXPECT_NE(missing, fromGlobal);
    // The material now has the 2 that the global sheet had, and the global value moves to 5. An
    // equal key shows that only the value counts, not the sheet it came from.
    material.SetFloat(FastPropertyName("_KeyA"), 0, 2.0f);
    global.SetFloat(FastPropertyName("_KeyA"), 0, 5.0f);
    EXPECT_EQ(fromGlobal, ComputeStateKey(ids, &material, &global)) << "the material's value comes first";
    // A 0 set in the material still hides the global 5, so the key equals the one computed when
    // neither sheet had the property.
    material.SetFloat(FastPropertyName("_KeyA"), 0, 0.0f);
    EXPECT_EQ(missing, ComputeStateKey(ids, &material, &global)) << "a missing value reads as 0";
}
}  // namespace passsetuptest
