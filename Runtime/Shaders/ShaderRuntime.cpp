// The shader asset's runtime side: building the runtime form on awake, the
// error and clear shaders, the deferred swaps to the error shader, and the
// constant-buffer layout analysis.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/BuiltinResources/BuiltinResourceManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgramCreation.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/InstancingLayout.h"
#include "Runtime/Shaders/GraphicsCaps.h"

namespace
{
// Filled by GetDefault on first use and cleared by CleanupShader when that same shader goes away,
// so the cached pointer does not outlive the object.
Shader* s_ErrorShader = nullptr;
Shader* s_ClearShader = nullptr;
// Both hooks stay null until a setter below is called, so each call through them is guarded by a
// null check.
ShaderMaterialRefreshHook s_MaterialRefresh = nullptr;
ImmediatePassRecordHook s_ImmediatePassRecord = nullptr;

// The position in this list is the slot number used for builtinTextureSlots: a texture named
// zeruz_Lightmap lands in slot 2. Reordering the names therefore changes the slots that variants
// report.
const char* const kBuiltinTextureNames[kBuiltinTextureSlotCount] = {"zeruz_DynamicLightmap", "zeruz_DynamicDirectionality",
    "zeruz_Lightmap", "zeruz_LightmapInd", "zeruz_ProbeVolumeSH", "zeruz_SpecCube0", "zeruz_SpecCube1"};

// The argument is handed to the hook as it is. CleanupShader passes the shader concerned, while
// ProcessDeferredShaderChanges passes null once after a whole batch.
void RefreshMaterials(Shader* shader)
{
    if (s_MaterialRefresh != nullptr)
        s_MaterialRefresh(shader);
}

ScriptPassRecord s_ScriptPass;

// Must run before a runtime form is destroyed or replaced, because the recorded script pass refers
// to the shader whose passes are about to go.
void ForgetImmediatePass(Shader& shader)
{
    // By address: a shader being destroyed has already lost its id.
    if (s_ScriptPass.shader == &shader)
        s_ScriptPass = ScriptPassRecord();
    // Called even when the record above belonged to another shader, as the hook's owner keeps its
    // own record, keyed by instance id.
    if (s_ImmediatePassRecord != nullptr)
        s_ImmediatePassRecord(shader.GetInstanceID());
}

// Null is accepted, since delete ignores it. The default runtime form is shared by many shaders,
// so callers compare against it first and only pass a form that the shader alone holds.
void DestroyRuntimeShader(ParsedShader* runtime)
{
    delete runtime;
}

// Reads the shared default form and does not load it; the result is null until a form with at
// least one pass in its first subshader has been set. The pointer goes into that form and is good
// only as long as the form lives.
const PassRenderState* ErrorShaderFirstPass()
{
    ParsedShader* runtime = Shader::GetDefaultRuntimeShader();
    if (runtime == nullptr || runtime->subShaders.empty() || runtime->subShaders[0]->passes.empty())
        return nullptr;
    return &runtime->subShaders[0]->passes[0]->state;
}

// Run after each change of the runtime form by construction or build: subshaders are chosen for
// this shader first, then the shadow caster pass is looked up in the same form.
void ShadowPassSetUp(Shader& shader)
{
    ParsedShader* runtime = shader.GetShaderFormShader();
    if (runtime == nullptr)
    {
        // Without a form there is nothing to point into, so the old pass pointer is dropped
        // instead of being left behind.
        shader.SetShadowCasterPass(nullptr, 0);
        return;
    }
    runtime->ChooseSubShaders(&shader);
    shader.FindShadowCasterPass();
}

// A new shader starts out on the shared default form, so it has something to draw with before
// BuildShader gives it a form of its own.
void ConstructShader(Shader& shader)
{
    if (Shader::GetDefaultRuntimeShader() == nullptr)
        InitShaderRuntimeGlobals();
    shader.SetShaderFormShader(Shader::GetDefaultRuntimeShader());
    ShadowPassSetUp(shader);
}

// Replaces the shader's runtime form with one built from the parsed form, and falls back to the
// shared default when there is no parsed form, the build yields nothing or no subshader is left.
void BuildShader(Shader& shader)
{
    // Cleared up front, so the shader no longer counts as waiting while the build below runs.
    shader.SetNeedsBuild(false);
    ParsedShader* runtime = shader.GetShaderFormShader();
    // Only a form of the shader's own is destroyed; on a first build the shader still points at
    // the shared default, which other shaders use too.
    if (runtime != Shader::GetDefaultRuntimeShader())
    {
        ForgetImmediatePass(shader);
        DestroyRuntimeShader(runtime);
        // The pointer is cleared at once, so that code reached during the build cannot follow it
        // to the deleted form.
        shader.SetShaderFormShader(nullptr);
    }
    SerializedShader* parsed = shader.GetParsedForm();
    // An empty parsed name leaves the name the shader already has.
    if (parsed != nullptr && !parsed->m_Name.empty())
        shader.SetNameField(parsed->m_Name);

    runtime = nullptr;
    if (parsed != nullptr)
    {
        // The builder works on plain instance ids, so the references are converted to ids here
        // and, for a shader that is not baked, converted back afterwards.
        std::vector<int32_t> deps;
        for (const PPtr<Shader>& d : shader.GetDependencies())
            deps.push_back(d.m_InstanceID);
        // A stored form that had subshaders but kept none here is reported
        // as unsupported on this GPU; one that never had any is reported by
        // the check below.
        runtime = parsed->m_SubShaders.empty()
                      ? BuildParsedShader(*parsed, deps, shader.GetShaderIsBaked() ? 1 : 0, &shader)
                      : BuildParsedShaderOrReport(*parsed, deps, shader.GetShaderIsBaked() ? 1 : 0, &shader);
        // Only a shader that is not baked takes over the ids as they stand after the build; a
        // baked one keeps its stored dependency list.
        if ((shader.GetShaderIsBaked() ? 1 : 0) == 0)
        {
            shader.GetDependencies().clear();
            for (int32_t id : deps)
            {
                PPtr<Shader> ref;
                ref.m_InstanceID = id;
                shader.GetDependencies().push_back(ref);
            }
        }
    }
    // The form is attached before the analysis, because AnalyseConstantBufferLayout reads
    // m_RuntimeShader and does nothing while that is null.
    shader.SetShaderFormShader(runtime);
    shader.AnalyseConstantBufferLayout();
    shader.DiscardParsedForm();
    shader.DiscardProgramBlob();
    // The recorded pass pointed into the previous form. ShadowPassSetUp at the end looks it up
    // again in whichever form the shader ends up with.
    shader.SetShadowCasterPass(nullptr, 0);

    // A form without subshaders cannot draw, so it is reported and destroyed. The shader still
    // points at it until the fallback below, which is why runtime is set to null here.
    if (runtime != nullptr && runtime->subShaders.empty())
    {
        PrintConsole("ERROR: Shader ");
        PrintConsole("%s - Has No SubShaders - Setting to default shader.\n", shader.GetNameField().c_str());
        char message[256];
        std::snprintf(message, sizeof(message), "No valid subshaders in '%s'.shader", shader.GetShaderName());
        DebugStringToFile(message, 0, __FILE__, __LINE__, kError, shader.GetInstanceID());
        DestroyRuntimeShader(runtime);
        runtime = nullptr;
    }
    // Covers both a build that returned nothing and the empty form just destroyed.
    if (runtime == nullptr)
        shader.SetShaderFormShader(Shader::GetDefaultRuntimeShader());
    ShadowPassSetUp(shader);
}

// Undoes construction and build: records that name the shader go first, then its own form, then
// the cached global pointers, and the materials are told last, when the shader no longer holds a
// form of its own.
void CleanupShader(Shader& shader)
{
    ForgetImmediatePass(shader);
    // If the shader uses the shared default form, as the error shader itself does, the form stays
    // alive for its other users and for ReleaseDefaultShaders to destroy.
    if (shader.GetShaderFormShader() != Shader::GetDefaultRuntimeShader())
    {
        DestroyRuntimeShader(shader.GetShaderFormShader());
        shader.SetShaderFormShader(nullptr);
    }
    shader.DiscardParsedForm();
    if (s_ErrorShader == &shader)
        s_ErrorShader = nullptr;
    if (s_ClearShader == &shader)
        s_ClearShader = nullptr;
    RefreshMaterials(&shader);
}

// Registered by address in RegisterShaderRuntime, so the table has to have static lifetime.
const ShaderRuntimeHooks kShaderRuntimeHooks = {&ConstructShader, &BuildShader, &CleanupShader};

// Matches a property of whatever kind; a runtime form without a defaults sheet declares none, so
// the answer is false.
bool IsShaderProperty(const ParsedShader& runtime, int32_t nameId)
{
    if (runtime.defaults == nullptr)
        return false;
    FastPropertyName name;
    name.index = nameId;
    return runtime.defaults->HasProperty(name);
}

// Narrower than IsShaderProperty: a float or vector property with the same name does not count.
bool IsShaderTextureProperty(const ParsedShader& runtime, int32_t nameId)
{
    if (runtime.defaults == nullptr)
        return false;
    FastPropertyName name;
    name.index = nameId;
    return runtime.defaults->FindPropertyOfKind(name, kShaderPropTexture) >= 0;
}

const char* NameOf(int32_t nameId)
{
    FastPropertyName name;
    name.index = nameId;
    return name.GetName();
}
}  // namespace

void RegisterShaderRuntime()
{
    RegisterShaderClass();
    RegisterScriptMapperClass();
    RegisterMaterialClass();
    RegisterComputeShaderClass();
    // The instancing capabilities follow the graphics capabilities: the
    // graphics module's one handler runs this step.
    SetInstancingCapsStep(&InstancingCaps::Update);
    SetShaderRuntimeHooks(&kShaderRuntimeHooks);
    SetErrorShaderPassQuery(&ErrorShaderFirstPass);
}

void SetShaderMaterialRefreshHook(ShaderMaterialRefreshHook hook)
{
    s_MaterialRefresh = hook;
}

void SetImmediatePassRecordHook(ImmediatePassRecordHook hook)
{
    s_ImmediatePassRecord = hook;
}

// The shader is kept as a bare pointer without ownership. ForgetImmediatePass resets the record
// when that shader is rebuilt, cleaned up or moved to the default form.
void SetCurrentScriptPass(int channels, const Shader* shader)
{
    s_ScriptPass.channels = channels;
    s_ScriptPass.shader = shader;
}

ScriptPassRecord GetCurrentScriptPass()
{
    return s_ScriptPass;
}

// 0 is also the answer when there is no runtime form, so the result alone does not prove that a
// subshader exists.
uint32_t Shader::GetActiveSubShaderIndex() const
{
    return m_RuntimeShader != nullptr ? static_cast<uint32_t>(m_RuntimeShader->activeSubShader) : 0;
}

// Takes the first pass tagged as shadow caster in subshader order, whichever subshader is active.
// Both fields are reset first, so a form without such a pass leaves null and 0.
void Shader::FindShadowCasterPass()
{
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
    if (m_RuntimeShader == nullptr)
        return;
    for (ParsedSubShader* sub : m_RuntimeShader->subShaders)
        for (size_t i = 0; i < sub->passes.size(); ++i)
            if (sub->passes[i]->FindTag(kShaderTagLightMode) == kShaderTagShadowCaster)
            {
                m_ShadowCasterPass = sub->passes[i];
                // The index counts within the subshader that holds the pass, not over the whole
                // shader.
                m_ShadowCasterPassIndex = static_cast<uint32_t>(i);
                return;
            }
}

// Gives the pass that casts shadows for one subshader, or null with passIndex 0 when the index is
// out of range or the subshader casts none.
ParsedPass* Shader::GetShadowCasterPass(int subShaderIndex, uint32_t& passIndex) const
{
    passIndex = 0;
    if (m_RuntimeShader == nullptr || subShaderIndex < 0 ||
        static_cast<size_t>(subShaderIndex) >= m_RuntimeShader->subShaders.size())
        return nullptr;
    const ParsedSubShader* sub = m_RuntimeShader->subShaders[static_cast<size_t>(subShaderIndex)];
    if (!sub->castsShadows)
        return nullptr;
    // A negative index means the subshader has no caster pass of its own, so it borrows the one
    // found by FindShadowCasterPass. That pass may sit in another subshader, and passIndex then
    // counts within that one.
    if (sub->shadowCasterPass < 0)
    {
        passIndex = m_ShadowCasterPassIndex;
        return m_ShadowCasterPass;
    }
    passIndex = static_cast<uint32_t>(sub->shadowCasterPass);
    return sub->passes[static_cast<size_t>(sub->shadowCasterPass)];
}

// Returns the first subshader whose tag has exactly this value, or -1; a subshader without the tag
// is passed over.
int Shader::GetSubShaderWithTagValue(int32_t tagName, int32_t tagValue) const
{
    if (m_RuntimeShader == nullptr)
        return -1;
    for (size_t i = 0; i < m_RuntimeShader->subShaders.size(); ++i)
    {
        const auto& tags = m_RuntimeShader->subShaders[i]->tags;
        const auto it = tags.find(tagName);
        if (it != tags.end() && it->second == tagValue)
            return static_cast<int>(i);
    }
    return -1;
}

// Loads the error shader on first use and makes its runtime form the shared default. A failed load
// is not remembered, so the next call tries again.
Shader* Shader::GetDefault()
{
    if (s_ErrorShader != nullptr)
        return s_ErrorShader;
    s_ErrorShader = dynamic_cast<Shader*>(
        GetBuiltinResourceManager().GetResource(TypeOf<Shader>(), "Internal-ErrorShader.shader"));
    // The build has to come before the form is read below, otherwise the form made shared would
    // not be the built one.
    if (s_ErrorShader != nullptr && s_ErrorShader->IsWaitingToBeBuilt())
        s_ErrorShader->BuildNow();
    if (s_ErrorShader != nullptr)
        SetDefaultRuntimeShader(s_ErrorShader->GetShaderFormShader());
    return s_ErrorShader;
}

// Unlike GetDefault this never starts a load, so null means only that nothing has been cached.
Shader* Shader::GetDefaultIfLoaded()
{
    return s_ErrorShader;
}

Shader* Shader::GetClearShader()
{
    if (s_ClearShader == nullptr)
        s_ClearShader =
            dynamic_cast<Shader*>(GetBuiltinResourceManager().GetResource(TypeOf<Shader>(), "Internal-Clear.shader"));
    return s_ClearShader;
}

// The form is read and unset as the default before it is deleted, so no later call can fetch it
// through the getter.
void Shader::ReleaseDefaultShaders()
{
    ParsedShader* runtime = GetDefaultRuntimeShader();
    SetDefaultRuntimeShader(nullptr);
    // The error shader holds the same form; detaching it here keeps it from pointing at deleted
    // memory.
    if (s_ErrorShader != nullptr && s_ErrorShader->GetShaderFormShader() == runtime)
        s_ErrorShader->SetShaderFormShader(nullptr);
    DestroyRuntimeShader(runtime);
    ClearShaderRuntimeGlobalsMark();
    s_ClearShader = nullptr;
}

int Shader::GetGlobalMaximumLOD()
{
    return GetGlobalMaximumShaderLOD();
}

// Works in two passes: shaders to recheck lose their unsupported subshaders, and those left with
// none join the replace list, which then moves its shaders to the default form.
void Shader::ProcessDeferredShaderChanges()
{
    std::vector<int32_t> recheck, replace;
    TakeDeferredShaderChanges(recheck, replace);
    if (recheck.empty() && replace.empty())
        return;
    for (int32_t id : recheck)
    {
        Shader* shader = dynamic_cast<Shader*>(Object::IDToPointer(id));
        // Ids are resolved late, so a shader destroyed since it was queued gives null and is
        // skipped. The shared default form is never trimmed here.
        if (shader == nullptr || shader->m_RuntimeShader == GetDefaultRuntimeShader() || shader->m_RuntimeShader == nullptr)
            continue;
        shader->m_RuntimeShader->RemoveUnsupportedSubShaders();
        // The chosen subshader indices name places in the list just shortened.
        if (!shader->m_RuntimeShader->subShaders.empty())
            shader->m_RuntimeShader->ChooseSubShaders(shader);
        // The recorded pass may have belonged to a removed subshader, so it is looked up again;
        // with an empty list the lookup leaves null.
        if (shader->m_ShadowCasterPass != nullptr)
            shader->FindShadowCasterPass();
        if (shader->m_RuntimeShader->subShaders.empty())
            replace.push_back(id);
    }
    // Taken after the recheck loop, so the ids it appended are handled too.
    const size_t count = replace.size();
    for (size_t i = 0; i < count; ++i)
    {
        Shader* shader = dynamic_cast<Shader*>(Object::IDToPointer(replace[i]));
        // An id that appears twice is harmless: the second time the shader is already on the
        // default form and is skipped.
        if (shader == nullptr || shader->m_RuntimeShader == GetDefaultRuntimeShader())
            continue;
        ForgetImmediatePass(*shader);
        DestroyRuntimeShader(shader->m_RuntimeShader);
        shader->m_RuntimeShader = GetDefaultRuntimeShader();
        shader->SetShadowCasterPass(nullptr, 0);
    }
    RefreshMaterials(nullptr);
}

// Works out whether per-material and per-draw values can live in persistent buffers. It walks each
// variant of each pass, records texture and buffer placements, and gives each subshader a reason
// code, 0 meaning compatible. The return value says only that an analysis ran, not that it
// succeeded.
bool Shader::AnalyseConstantBufferLayout()
{
    if (m_RuntimeShader == nullptr)
        return false;
    // Swapping with an empty vector also releases the old storage, which clear would keep.
    std::vector<PerMaterialLayoutEntry>().swap(m_PerMaterialLayout);
    m_PerMaterialTextureCount = 0;
    // -1 marks that no per-material buffer has been met; the first one found sets the size that
    // the others must equal, across all subshaders.
    m_PerMaterialBufferSize = -1;
    m_BatchingCompatible = false;
    // Runs parallel to m_PerMaterialTextures, so a position here is also the index into that
    // table.
    std::vector<int32_t> textureNames;
    const FastPropertyName perMaterial("ZeruzPerMaterial");
    const FastPropertyName perDraw("ZeruzPerDraw");
    const ParsedShader& runtime = *m_RuntimeShader;

    for (ParsedSubShader* sub : runtime.subShaders)
    {
        // One checker per subshader gathers the per-draw members of all its passes, stages and
        // variants, so they are judged together as one layout.
        PerDrawLayoutState checker;
        ResetPerDrawLayoutResult(sub->perDrawLayout);
        // Stands when no rule is broken and the checker has no complaint, yet the group offsets
        // cannot be resolved.
        sub->perDrawLayout.reason = 1;
        // Holds the last broken rule found, since a later one overwrites an earlier one. The walk
        // goes on regardless, so the bind slots of the remaining variants are still filled in.
        int breach = 0;
        for (ParsedPass* pass : sub->passes)
        {
            // Within one pass the built-in textures may be used by a single stage only; a second
            // stage using one gives reason 11. The next pass starts afresh.
            int builtinStage = -1;
            for (int stage = 0; stage < kPassProgramSlots; ++stage)
            {
                ParsedProgram* program = pass->state.GetProgram(stage);
                if (program == nullptr)
                    continue;
                for (size_t v = 0; v < program->GetVariantCount(); ++v)
                {
                    ParsedSubProgram& variant = *program->GetVariant(v);
                    variant.ResetBatchingItems();
                    const GpuProgramParameterTable& table = variant.parameters;
                    for (const TextureParam& t : table.textures)
                    {
                        const char* name = NameOf(t.nameId);
                        int builtin = -1;
                        for (int b = 0; b < kBuiltinTextureSlotCount; ++b)
                            if (std::strcmp(name, kBuiltinTextureNames[b]) == 0)
                                builtin = b;
                        if (builtin >= 0)
                        {
                            if (builtinStage == -1)
                                builtinStage = stage;
                            else if (builtinStage != stage)
                                breach = 11;
                            // Texture index in the low 16 bits, sampler index in the high 16:
                            // texture 3 with sampler 2 packs to 0x00020003.
                            variant.builtinTextureSlots[builtin] = static_cast<int32_t>(
                                (static_cast<uint32_t>(t.index) & 0xFFFFu) | (static_cast<uint32_t>(t.samplerIndex) << 16));
                            ++variant.builtinTextureCount;
                            continue;
                        }
                        // A texture that is neither built in nor a declared texture property does
                        // not come from the material, so it is passed over without breaking a
                        // rule.
                        if (!IsShaderTextureProperty(runtime, t.nameId))
                            continue;
                        auto at = std::find(textureNames.begin(), textureNames.end(), t.nameId);
                        if (at == textureNames.end())
                        {
                            // The table holds 64 textures: later ones are not
                            // recorded and the subshader cannot keep them in
                            // its persistent buffers.
                            if (m_PerMaterialTextureCount >= kMaxPerMaterialTextures)
                            {
                                breach = kPerMaterialTextureOverflow;
                                continue;
                            }
                            textureNames.push_back(t.nameId);
                            m_PerMaterialTextures[m_PerMaterialTextureCount++] = {t.nameId, t.dimension};
                            // push_back may have moved the storage, so the iterator is taken
                            // again; the new name is the last one.
                            at = textureNames.end() - 1;
                        }
                        if (variant.perMaterialTextureCount >= kMaxPerMaterialTextures)
                        {
                            breach = kPerMaterialTextureOverflow;
                            continue;
                        }
                        // The variant stores the table position, not the name: the third distinct
                        // texture of the shader is stored as 2, whichever variant met it first.
                        variant.perMaterialTextures[variant.perMaterialTextureCount++] = {
                            static_cast<int32_t>(at - textureNames.begin()), static_cast<uint16_t>(t.index),
                            static_cast<uint16_t>(t.samplerIndex)};
                    }
                    for (const ConstantBufferParam& cb : table.constantBuffers)
                    {
                        if (cb.nameId == perMaterial.index)
                        {
                            if (m_PerMaterialBufferSize == -1)
                                m_PerMaterialBufferSize = cb.size;
                            // A buffer of another size cannot share one persistent copy, so it
                            // breaks the rule and its members are not recorded.
                            if (m_PerMaterialBufferSize != cb.size)
                                breach = 14;
                            else
                            {
                                if (variant.perMaterialBindIndex == -1)
                                    variant.perMaterialBindIndex = cb.bindPoint;
                                for (const ValueParam& p : cb.values)
                                {
                                    // The list is shared by all subshaders, so a name is recorded
                                    // once and its first placement is the one kept.
                                    const bool listed = std::any_of(m_PerMaterialLayout.begin(), m_PerMaterialLayout.end(),
                                        [&](const PerMaterialLayoutEntry& e) { return e.nameId == p.nameId; });
                                    if (listed)
                                        continue;
                                    if (p.dataType == 0 || p.dataType == 1 || p.dataType == 5)
                                    {
                                        PerMaterialLayoutEntry entry;
                                        entry.nameId = p.nameId;
                                        // Bit 0 of the flags decides before the column count.
                                        // Without it, two or more columns give 1 and a single
                                        // column gives 0.
                                        entry.kind = (p.flags & 1) != 0 ? 2 : p.columns >= 2 ? 1 : 0;
                                        entry.offset = p.index;
                                        // Counted in components. Array rows take four each
                                        // whatever their width, so ten 1x1 elements give 10 * 1 *
                                        // 4 = 40, while a lone 1x3 value gives 3 and a lone 4x4
                                        // gives 16.
                                        entry.size = p.arraySize >= 1 ? p.arraySize * p.rows * 4 : p.rows * p.columns;
                                        entry.integer = p.dataType == 1 || p.dataType == 5;
                                        m_PerMaterialLayout.push_back(entry);
                                    }
                                    else
                                        breach = 13;
                                }
                            }
                        }
                        else
                        {
                            // A material property in another constant buffer would be missed by
                            // the per-material copy. One hit is enough, so the scan of this buffer
                            // stops.
                            for (const ValueParam& p : cb.values)
                                if (IsShaderProperty(runtime, p.nameId))
                                {
                                    breach = 9;
                                    break;
                                }
                        }
                        // A separate test, not an else of the one above: the per-material buffer
                        // is also searched for built-in per-draw names.
                        if (cb.nameId == perDraw.index)
                        {
                            checker.SetBufferSize(cb.size);
                            for (const ValueParam& p : cb.values)
                                checker.AddMember(p);
                            if (variant.perDrawBindIndex == -1)
                                variant.perDrawBindIndex = cb.bindPoint;
                        }
                        else
                        {
                            for (const ValueParam& p : cb.values)
                                if (IsBuiltinPerDrawName(NameOf(p.nameId)))
                                    breach = 8;
                        }
                    }
                    // The two built-in matrices are described apart from the ordinary values, so
                    // they need their own look-up: 0 is object to world, 1 is world to object.
                    for (int m = 0; m < 2; ++m)
                    {
                        const BuiltinMatrixSlot& slot = table.builtinMatrices[m];
                        if (slot.index < 0)
                            continue;
                        const ConstantBufferParam* holder = nullptr;
                        // The key holds the name id in the low 32 bits and the size in the high
                        // 32: id 7 with size 256 is 0x0000010000000007. Going through uint32_t
                        // keeps a negative id from spreading its sign into the size half.
                        for (const ConstantBufferParam& cb : table.constantBuffers)
                            if ((static_cast<uint64_t>(static_cast<uint32_t>(cb.nameId)) |
                                    (static_cast<uint64_t>(static_cast<uint32_t>(cb.size)) << 32)) == slot.constantBufferKey)
                                holder = &cb;
                        if (holder != nullptr && holder->nameId == perDraw.index)
                        {
                            // Builds the record an ordinary member would have had, so the checker
                            // sees the matrix beside the other per-draw values. In another buffer,
                            // or in none, it breaks rule 8 instead.
                            ValueParam record{};
                            record.nameId = FastPropertyName(m == 0 ? "zeruz_ObjectToWorld" : "zeruz_WorldToObject").index;
                            record.index = slot.index;
                            record.dataType = 0;
                            record.rows = static_cast<uint8_t>(slot.rows);
                            record.columns = static_cast<uint8_t>(slot.columns);
                            checker.AddMember(record);
                        }
                        else
                            breach = 8;
                    }
                    // Values outside every constant buffer.
                    for (const ValueParam& p : table.values)
                        if (IsShaderProperty(runtime, p.nameId))
                            breach = 10;
                }
            }
        }
        // A broken rule takes precedence over what the checker found, and the layout fields then
        // stay as they were reset.
        if (breach != 0)
            sub->perDrawLayout.reason = breach;
        else
        {
            int32_t offsets[kPerDrawGroupCount];
            if (checker.reason == 0 && checker.ResolveGroupOffsets(offsets))
            {
                sub->perDrawLayout.groupMask = checker.groupMask;
                sub->perDrawLayout.bufferSize = checker.bufferSize;
                std::copy(offsets, offsets + kPerDrawGroupCount, sub->perDrawLayout.groupOffsets);
                sub->perDrawLayout.reason = 0;
                // One compatible subshader is enough to set this for the whole shader; the others
                // keep their own reason codes.
                m_BatchingCompatible = true;
            }
            else if (checker.reason != 0)
                sub->perDrawLayout.reason = checker.reason;
        }
    }
    // Ordered by name id, not by offset, and only once all subshaders have added their entries.
    if (m_PerMaterialLayout.size() >= 2)
        std::sort(m_PerMaterialLayout.begin(), m_PerMaterialLayout.end(),
            [](const PerMaterialLayoutEntry& a, const PerMaterialLayoutEntry& b) { return a.nameId < b.nameId; });
    return true;
}
