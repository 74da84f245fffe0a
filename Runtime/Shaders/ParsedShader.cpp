/*
 * Turns stored shader data into a ParsedShader of subshaders and passes, drops what the device
 * cannot run, and applies passes at draw time. BuildParsedShader builds the stored subshaders
 * first and appends copies from the fallback, so the shader's own ones are preferred.
 * ChooseSubShaders is a separate later step that derives path choices, queues and flags from tags,
 * the LOD limits and the global render pipeline, and it has to run again before a change of those
 * shows. Passes are reference counted because subshaders of different shaders can share them.
 */
#include "Runtime/Shaders/ParsedShader.h"

#include "Runtime/Shaders/GrabPassBinding.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <xxhash.h>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgramCreation.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// INT_MAX means no limit. A shader whose own maximumLOD is not -1 ignores this value.
int s_GlobalMaximumLOD = INT_MAX;
bool s_RuntimeGlobalsInitialised = false;
core::string& GlobalRenderPipeline()
{
    // Built on first use, so the name can be set or read during static initialisation in any
    // order.
    static core::string name;
    return name;
}

// Position in PassTypeTagIDs of the tag under which BuildPassLookup files passes that have no
// light mode.
const ShaderTagID kLightModeSRPDefaultUnlitIndex = 14;

// Zero stands for a missing tag, which lets callers test the result directly as a condition.
ShaderTagID FindTagIn(const std::map<ShaderTagID, ShaderTagID>& tags, ShaderTagID name)
{
    const auto it = tags.find(name);
    return it != tags.end() ? it->second : 0;
}

bool EqualsIgnoringCase(const core::string& a, const core::string& b)
{
    return ToUpperASCII(a) == ToUpperASCII(b);
}

// Light modes that are part of the vertex-lit path: such a pass failing
// dooms the whole subshader.
bool IsVertexLitLightMode(ShaderTagID value)
{
    return value == kShaderTagVertex || value == kShaderTagVertexLM || value == kShaderTagVertexLMRGBM;
}

// Reads the queue of a tag; false (with the error, naming the shader or
// "Unknown") when it does not parse.
bool QueueFromTag(const Shader* owner, ShaderTagID value, int& queue)
{
    const core::string text = GetShaderTagName(value);
    if (ParseQueueName(text, queue))
        return true;
    const core::string message =
        "Shader " + core::string(owner != nullptr ? owner->GetName() : "Unknown") + " uses undefined Queue: '" + text + "'";
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kError, owner != nullptr ? owner->GetInstanceID() : 0);
    return false;
}

// The caller takes over the new sheet; ParsedShader releases it in its destructor. Properties of a
// type outside 0 to 4 are left out.
ShaderPropertySheet* BuildDefaultSheet(const SerializedShader& stored)
{
    ShaderPropertySheet* sheet = ZERUZ_NEW(ShaderPropertySheet, kMemShader, kMemShader);
    for (const SerializedProperty& p : stored.m_PropInfo.m_Props)
    {
        FastPropertyName name(p.m_Name.c_str());
        switch (p.m_Type)
        {
            case 0:
            {
                // Type 0 is marked gamma unless bit 0x10 is set without 0x20: flags 0x00 and 0x30
                // give the gamma flag, 0x10 gives none. The vector and float types below work the
                // other way round and need 0x20 to get it.
                const uint32_t flags = ((p.m_Flags & 0x10u) != 0 && (p.m_Flags & 0x20u) == 0) ? 0u : uint32_t(kShaderPropFlagGammaColor);
                sheet->SetVector(name, ShaderVector4f{p.m_DefValue[0], p.m_DefValue[1], p.m_DefValue[2], p.m_DefValue[3]},
                    flags);
                break;
            }
            case 1:
                sheet->SetVector(name, ShaderVector4f{p.m_DefValue[0], p.m_DefValue[1], p.m_DefValue[2], p.m_DefValue[3]},
                    (p.m_Flags & 0x20u) != 0 ? uint32_t(kShaderPropFlagGammaColor) : 0u);
                break;
            case 2:
            case 3:
                sheet->SetFloat(name, (p.m_Flags & 0x20u) != 0 ? uint32_t(kShaderPropFlagGammaColor) : 0u, p.m_DefValue[0]);
                break;
            case 4:
                sheet->AddTextureProperty(TexturePropertyNames(name), p.m_DefTexture.m_TexDim,
                    FastPropertyName(p.m_DefTexture.m_DefaultName.c_str()));
                break;
            default:
                break;
        }
    }
    return sheet;
}
}  // namespace

// ---- passes ----

void ParsedPass::Release()
{
    // The object may be gone when this returns, so a caller must not touch the pass after giving
    // up its reference.
    if (--refCount == 0)
        delete this;
}

ShaderTagID ParsedPass::FindTag(ShaderTagID tagName) const
{
    return FindTagIn(tags, tagName);
}

// Derives lightMode and passFlags from the tags. It must run again after the tags change, because
// path selection and the removal of passes read these cached numbers.
void ParsedPass::UpdateTagFlags()
{
    lightMode = 0;
    const ShaderTagID mode = FindTag(kShaderTagLightMode);
    if (mode != 0)
    {
        // A light mode tag that matches no entry of PassTypeTagIDs ends up as 13, while a pass
        // without the tag stays at 0, so the two cases remain distinguishable.
        lightMode = 13;
        for (int i = 0; i < kPassTypeCount; ++i)
            if (PassTypeTagIDs[i] == mode)
                lightMode = i;
    }
    passFlags = 0;
    // The option is searched for as a substring of the upper-cased value, so several options may
    // share one tag in any letter case. A missing tag is looked up as id 0.
    if (ToUpperASCII(GetShaderTagName(FindTag(kShaderTagRequireOptions))).find("SOFTVEGETATION") != core::string::npos)
        passFlags |= 1;
    if (ToUpperASCII(GetShaderTagName(FindTag(kShaderTagPassFlags))).find("ONLYDIRECTIONAL") != core::string::npos)
        passFlags |= 2;
}

bool ParsedPass::IsSupported() const
{
    if (type == kParsedPassNever)
        return false;
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (type == kParsedPassGrab)
        return caps.renderTextureSupport > 0;
    // A normal pass needs programs in both slot 1 and slot 2; the other slots are optional.
    if (state.GetProgram(1) == nullptr || state.GetProgram(2) == nullptr || state.broken)
        return false;
    // Blend limits are checked against the first cached state only. With nothing cached there is
    // nothing to object to, and the pass counts as supported.
    if (state.stateCache.empty() || state.stateCache[0].blend == nullptr)
        return true;
    const GfxBlendState& blend = state.stateCache[0].blend->sourceState;
    if (blend.separateMRTBlend != 0 && !caps.hasSeparateMRTBlend)
        return false;
    // Without separate blending per target, only entry 0 is examined and the other seven are
    // ignored.
    const int targets = blend.separateMRTBlend != 0 ? 8 : 1;
    for (int i = 0; i < targets; ++i)
    {
        const int op = blend.rt[i].blendOp, opAlpha = blend.rt[i].blendOpAlpha;
        if ((op == 3 || op == 4 || opAlpha == 3 || opAlpha == 4) && !caps.hasBlendMinMax)
            return false;
        // Logic operations are not offered by any device here.
        if ((op >= 5 && op <= 20) || (opAlpha >= 5 && opAlpha <= 20))
            return false;
        // Operations 21 to 35 need the capability and the same value for colour and alpha: 21 with
        // 21 can pass, 21 with 0 is refused.
        if (op >= 21 && op <= 35 && (opAlpha != op || !caps.hasAdvancedBlend))
            return false;
        // The reverse mix, such as colour 0 with alpha 21, is refused whatever the device offers.
        if (!(op >= 21 && op <= 35) && opAlpha >= 21 && opAlpha <= 35)
            return false;
    }
    return true;
}

int ParsedPass::ApplyPass(uint32_t stateKey, const ShaderPropertySheet* material, const PassApplyContext& context,
    const Shader* shader, int, const void* preparedGrabs, ParsedSubProgram* output[kPassProgramSlots],
    const RenderStateOverride* override)
{
    // Counted before the type is looked at, so grab passes add to the state changes as well.
    if (GfxDevice* device = PeekGfxDevice())
        device->GetFrameStats().stateChanges.count += 1;
    if (type == kParsedPassNormal)
        return state.Apply(stateKey, material, context, shader, output, override);
    // A grab pass copies the target and binds the copy; it draws nothing.
    if (output != nullptr)
        std::fill(output, output + kPassProgramSlots, nullptr);
    if (type == kParsedPassGrab)
        if (GrabPassHandler handler = GetGrabPassHandler())
            handler(grabTextureName, context, preparedGrabs);
    // Callers get -1 and an output array of null programs for any pass that is not a normal one.
    return -1;
}

// Several light modes can share a path, for example 4 and 5 both give 2. The result is used as a
// bit number in pathMask and as an index into pathSubShaders, so it must stay below 6. Modes
// outside the paths, including 0 and 13, give -1.
int GetRenderingPathOfLightMode(int lightMode)
{
    switch (lightMode)
    {
        case 1: return 0;
        case 2:
        case 3: return 1;
        case 4:
        case 5: return 2;
        case 6:
        case 7: return 3;
        case 10: return 4;
        case 12: return 5;
        default: return -1;
    }
}

// Returns a pass whose reference belongs to the caller, or null when the device cannot use it.
// Grab passes take name and tags from the stored pass itself, normal ones from its stored state,
// and a grab pass returns early because it has no programs or render state to build.
ParsedPass* BuildParsedPass(SerializedPass& stored, const Shader* owner)
{
    ParsedPass* pass = new ParsedPass();
    pass->type = stored.m_Type == 2 ? kParsedPassGrab : kParsedPassNormal;
    pass->name = stored.m_Type == 2 ? stored.m_Name : stored.m_State.m_Name;
    pass->tags = stored.m_Type == 2 ? stored.m_Tags.tags : stored.m_State.m_Tags.tags;
    if (pass->type == kParsedPassGrab)
    {
        if (!stored.m_TextureName.empty())
            pass->grabTextureName = FastPropertyName(stored.m_TextureName.c_str()).index;
        pass->UpdateTagFlags();
        return pass;
    }
    const ShaderTagID mode = pass->FindTag(kShaderTagLightMode);
    // Only this pass is dropped; BuildParsedSubShader skips the null and keeps the rest of the
    // subshader.
    if (mode != 0 && mode == PassTypeTagIDs[10] && !GetGraphicsCaps().supportsDeferred)
    {
        pass->Release();
        return nullptr;
    }
    // The tag goes into the pass's own copy of the map, before UpdateTagFlags runs, so that
    // lightMode reflects it. An explicit light mode is never replaced.
    if (stored.m_State.lighting && mode == 0)
        pass->tags[kShaderTagLightMode] = GetShaderTagID("Vertex");
    pass->hasInstancingVariant = stored.m_HasInstancingVariant;
    pass->hasProceduralInstancingVariant = stored.m_HasProceduralInstancingVariant;
    for (int stage = 1; stage < kPassProgramSlots; ++stage)
    {
        // Bit n of the mask stands for slot n, with slot 0 unused here: a mask of 6 builds slots 1
        // and 2.
        if ((stored.m_ProgramMask & (1u << stage)) == 0)
            continue;
        ParsedProgram* program =
            CreateParsedProgram(stored.m_Programs[stage], stage, stored.m_State.gpuProgramID, &pass->usedNames, owner);
        pass->state.AddProgram(stage, program);
        // Gives up the creation reference, leaving the program's lifetime to the pass state.
        program->Release();
    }
    pass->state.MergeRejectedSets();
    pass->state.PurgeRejected();
    // All stages append to the same list, so a name used by two of them occurs twice. It is sorted
    // and made unique before the render state conversion receives it, and copied back only
    // afterwards so that names added there are kept.
    std::vector<int32_t> used(pass->usedNames.begin(), pass->usedNames.end());
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    ConvertPassRenderState(stored.m_State, pass->state, &used, pass->FindTag(kShaderTagLightMode) == kShaderTagShadowCaster);
    pass->usedNames.clear();
    for (int32_t id : used)
        pass->usedNames.push_back(id);
    pass->UpdateTagFlags();
    pass->state.PrepareStateKey(0, nullptr, GetDefaultPassContext().globalProperties);
    return pass;
}

int ApplyMaterialPass(uint32_t stateKey, const ShaderPropertySheet* material, PassApplyContext& context, ParsedPass& pass,
    const Shader* shader, int subShaderIndex, const void* preparedGrabs, ParsedSubProgram* output[kPassProgramSlots],
    const RenderStateOverride* override)
{
    // ApplyPass works on a complete local array that starts as nulls, so output may be null for
    // callers that do not need the chosen programs.
    ParsedSubProgram* chosen[kPassProgramSlots] = {};
    const int result = pass.ApplyPass(stateKey, material, context, shader, subShaderIndex, preparedGrabs, chosen, override);
    if (output != nullptr)
        std::copy(chosen, chosen + kPassProgramSlots, output);
    return result;
}

int ApplyMaterialPassWithKeywords(uint32_t stateKey, const ShaderPropertySheet* material, const ShaderKeywordSet& keywords,
    PassApplyContext& context, ParsedPass& pass, const Shader* shader, int subShaderIndex, const void* preparedGrabs,
    ParsedSubProgram* output[kPassProgramSlots], const RenderStateOverride* override)
{
    const ShaderKeywordSet saved = context.keywords;
    // The extra keywords are added to those of the context, not put in their place: words 1 and 4
    // combine to 5. The context is shared with the caller, so the saved set has to be restored
    // after the pass.
    for (int i = 0; i < 4; ++i)
        context.keywords.SetWord(i, saved.GetWord(i) | keywords.GetWord(i));
    const int result =
        ApplyMaterialPass(stateKey, material, context, pass, shader, subShaderIndex, preparedGrabs, output, override);
    context.keywords = saved;
    return result;
}

// Hashes the pass address, the four keyword words and the material values used by the selected
// variants. Two passes with equal values therefore still differ, and the result is meaningful only
// while the pass lives, not across runs.
uint32_t ComputePassValuesHash(const ParsedPass& pass, const ShaderKeywordSet& keywords, const ShaderPropertySheet& material,
    const Shader*)
{
    dynamic_array<uint8_t> buffer;
    const ParsedPass* self = &pass;
    // Room for the pointer plus four 8-byte keyword words; the packed values follow after them.
    buffer.resize_initialized(sizeof(self) + 32);
    std::memcpy(buffer.data(), &self, sizeof(self));
    for (int i = 0; i < 4; ++i)
    {
        const uint64_t word = keywords.GetWord(i);
        std::memcpy(buffer.data() + sizeof(self) + 8 * i, &word, 8);
    }
    for (int stage = 0; stage < kPassProgramSlots; ++stage)
    {
        ParsedProgram* program = pass.state.GetProgram(stage);
        if (program == nullptr)
            continue;
        int status = kSelectOk;
        // Only parameters of the variant these keywords select are packed, so a stage with no
        // matching variant contributes nothing.
        if (ParsedSubProgram* sub = program->SelectSubProgram(keywords, nullptr, &status))
            sub->parameters.PackSheetValues(material, buffer);
    }
    return XXH32(buffer.data(), buffer.size(), 0x8F37154Bu);
}

// ---- subshaders ----

ParsedSubShader::ParsedSubShader() = default;

ParsedSubShader::~ParsedSubShader()
{
    // Gives back one reference for each entry. Whatever adds to the list must have taken one.
    for (ParsedPass* pass : passes)
        pass->Release();
}

ShaderTagID ParsedSubShader::FindTag(ShaderTagID name) const
{
    return FindTagIn(tags, name);
}

// Maps a light mode tag to the index of its first pass. Tag id n is stored at n - 1, and gaps hold
// -1: a lone pass with tag 3 gives -1, -1, 0. The indices go stale as soon as passes are erased,
// so the table must then be rebuilt.
void ParsedSubShader::BuildPassLookup()
{
    passLookup.clear();
    const ShaderTagID unlit = PassTypeTagIDs[kLightModeSRPDefaultUnlitIndex];
    for (size_t i = 0; i < passes.size(); ++i)
    {
        ShaderTagID value = passes[i]->FindTag(kShaderTagLightMode);
        if (value == 0)
            value = unlit;
        if (value <= 0)
            continue;
        const size_t at = static_cast<size_t>(value - 1);
        if (passLookup.size() <= at)
            passLookup.resize(at + 1, -1);
        if (passLookup[at] == -1)
            passLookup[at] = static_cast<int16_t>(i);
    }
}

// Makes a new subshader that shares the passes, taking a reference to each so that they outlive
// the fallback shader if needed. Path masks and forward flags are not carried over, since
// ChooseSubShaders computes them again.
ParsedSubShader* ParsedSubShader::CopyForFallback() const
{
    ParsedSubShader* copy = new ParsedSubShader();
    copy->passes = passes;
    for (ParsedPass* pass : passes)
        pass->Retain();
    copy->passLookup = passLookup;
    copy->tags = tags;
    copy->lod = lod;
    copy->castsShadows = castsShadows;
    copy->shadowCasterPass = shadowCasterPass;
    copy->queue = -1;
    copy->fromFallback = true;
    return copy;
}

// Appends every match and takes a reference for it, which the owner of the list must release.
void ParsedSubShader::FindPassesByName(const core::string& passName, std::vector<ParsedPass*>& out) const
{
    for (ParsedPass* pass : passes)
        if (EqualsIgnoringCase(pass->name, passName))
        {
            pass->Retain();
            out.push_back(pass);
        }
}

// Returns false when the subshader as a whole is unusable, and the caller must then delete it. An
// early exit can leave passes in the list, which the destructor releases.
bool ParsedSubShader::RemoveUnsupportedPasses(const char* shaderName)
{
    if (!passes.empty())
    {
        std::vector<int> removedPaths;
        std::vector<int> removedModes;
        bool removedAny = false;
        for (size_t i = 0; i < passes.size();)
        {
            ParsedPass* pass = passes[i];
            // IsSupported does not need these flags, but the path lookup below and the second
            // sweep read lightMode.
            pass->UpdateTagFlags();
            if (pass->IsSupported())
            {
                ++i;
                continue;
            }
            const ShaderTagID mode = pass->FindTag(kShaderTagLightMode);
            // Without a light mode there is no path that could be given up on its own, so the
            // whole subshader is rejected.
            if (mode == 0 || IsVertexLitLightMode(mode))
                return false;
            const int path = GetRenderingPathOfLightMode(pass->lightMode);
            if (path >= 0)
                removedPaths.push_back(path);
            removedModes.push_back(pass->lightMode);
            pass->Release();
            passes.erase(passes.begin() + static_cast<std::ptrdiff_t>(i));
            removedAny = true;
        }
        // A path works only with all of its passes. If mode 5 was unsupported, a working mode 4
        // pass goes too, because both belong to path 2. Modes without a path are compared by
        // number alone.
        if (removedAny)
        {
            for (size_t i = 0; i < passes.size();)
            {
                ParsedPass* pass = passes[i];
                const int path = GetRenderingPathOfLightMode(pass->lightMode);
                const bool samePath = path >= 0 && std::find(removedPaths.begin(), removedPaths.end(), path) != removedPaths.end();
                const bool sameMode = std::find(removedModes.begin(), removedModes.end(), pass->lightMode) != removedModes.end();
                if (samePath || sameMode)
                {
                    pass->Release();
                    passes.erase(passes.begin() + static_cast<std::ptrdiff_t>(i));
                }
                else
                    ++i;
            }
            // Erasing has shifted the pass indices, so the lookup and the shadow caster index
            // taken from it are renewed.
            BuildPassLookup();
            const size_t at = static_cast<size_t>(kShaderTagShadowCaster - 1);
            shadowCasterPass = at < passLookup.size() ? passLookup[at] : -1;
        }
        // A single remaining grab pass draws nothing and does not make a usable subshader.
        if (passes.size() > 1 || (passes.size() == 1 && passes[0]->type != kParsedPassGrab))
            return true;
        for (ParsedPass* pass : passes)
            pass->Release();
        passes.clear();
    }
    PrintConsole("WARNING: Shader ");
    PrintConsole("Unsupported: '%s' - All passes removed\n", shaderName);
    return false;
}

// Builds the passes in stored order. Entries of type 1 borrow passes from another shader by name,
// and if one cannot be found the whole subshader is given up and null returned.
ParsedSubShader* BuildParsedSubShader(SerializedSubShader& stored, std::vector<int32_t>& dependencies, int flags,
    const Shader* owner)
{
    ParsedSubShader* sub = new ParsedSubShader();
    for (SerializedPass& storedPass : stored.m_Passes)
    {
        if (storedPass.m_Type == 1)
        {
            // The last slash separates shader and pass, as shader names may contain slashes:
            // "A/B/NAME" means pass NAME of shader "A/B".
            const size_t slash = storedPass.m_UseName.rfind('/');
            bool added = false;
            if (slash != core::string::npos)
            {
                core::string shaderName = storedPass.m_UseName.substr(0, slash);
                if (shaderName.size() > 255)
                    shaderName.resize(255);
                const core::string passName = storedPass.m_UseName.substr(slash + 1);
                Shader* other = FindShaderForShaderForm(shaderName, dependencies, flags);
                ParsedShader* parsed = other != nullptr ? other->GetShaderFormShader() : nullptr;
                if (parsed != nullptr && !parsed->subShaders.empty())
                {
                    // FindPassesByName reports nothing, so growth of the list shows whether there
                    // was a match. Only the other shader's first subshader is searched.
                    const size_t before = sub->passes.size();
                    parsed->subShaders[0]->FindPassesByName(passName, sub->passes);
                    added = sub->passes.size() > before;
                }
            }
            if (!added)
            {
                // Passes gathered so far are released by the destructor.
                delete sub;
                return nullptr;
            }
            continue;
        }
        if (ParsedPass* pass = BuildParsedPass(storedPass, owner))
            sub->passes.push_back(pass);
    }
    sub->tags = stored.m_Tags.tags;
    sub->lod = stored.m_LOD;
    sub->BuildPassLookup();
    return sub;
}

// ---- shaders ----

ParsedShader::ParsedShader() = default;

ParsedShader::~ParsedShader()
{
    for (ParsedSubShader* sub : subShaders)
        delete sub;
    if (defaults != nullptr)
        defaults->Release();
}

// Failure is only logged and leaves the list unchanged; whether the shader can live without its
// fallback is decided later by the count of subshaders.
void ParsedShader::ResolveFallback(const SerializedShader& stored, std::vector<int32_t>& deps, int flags)
{
    if (fallbackName.empty())
        return;
    Shader* fallback = FindShaderForShaderForm(fallbackName, deps, flags);
    if (fallback == nullptr)
    {
        PrintConsole("Shader '%s': fallback shader '%s' not found\n", stored.m_Name.c_str(), fallbackName.c_str());
        return;
    }
    // A fallback that itself fell back to the error shader has no form of
    // its own: copying the error shader's passes would make this shader
    // look supported while it draws the error colour.
    ParsedShader* parsed = fallback->GetShaderFormShader();
    if (parsed == nullptr || parsed == this || !fallback->IsSupported())
    {
        PrintConsole("Shader '%s': failed to set fallback shader '%s'\n", stored.m_Name.c_str(), fallbackName.c_str());
        return;
    }
    for (const ParsedSubShader* sub : parsed->subShaders)
        subShaders.push_back(sub->CopyForFallback());
}

// A missing dependency is only logged. Unsupported subshaders are removed before properties are
// collected, so that only surviving passes contribute, including those copied from the fallback.
void ParsedShader::ResolveDependencies(std::vector<int32_t>& deps, int flags)
{
    for (const auto& dependency : dependencies)
        if (FindShaderForShaderForm(dependency.second, deps, flags) == nullptr)
            PrintConsole("Shader '%s': dependency '%s' shader '%s' not found\n", name.c_str(), dependency.first.c_str(),
                dependency.second.c_str());
    RemoveUnsupportedSubShaders();
    for (ParsedSubShader* sub : subShaders)
        for (ParsedPass* pass : sub->passes)
            pass->state.CollectReferencedProperties(defaults, referencedProperties);
}

void ParsedShader::RemoveUnsupportedSubShaders()
{
    // Walking backwards keeps the indices still to be visited valid after an erase.
    for (size_t i = subShaders.size(); i-- > 0;)
    {
        if (!subShaders[i]->RemoveUnsupportedPasses(name.c_str()))
        {
            delete subShaders[i];
            subShaders.erase(subShaders.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

// Recomputes every derived field from scratch, so it can be repeated after a limit or the pipeline
// changes. The owner serves only to name the shader in queue errors.
void ParsedShader::ChooseSubShaders(const Shader* owner)
{
    simplePaths = false;
    for (ParsedSubShader* sub : subShaders)
    {
        sub->pathMask = 0;
        sub->hasForwardAdd = sub->forwardBaseDirectionalOnly = sub->forwardAddShadows = sub->usesSimplePath = false;
        bool hasAlways = false;
        for (ParsedPass* pass : sub->passes)
        {
            const int path = GetRenderingPathOfLightMode(pass->lightMode);
            if (path >= 0)
                sub->pathMask |= 1u << path;
            // 0xD covers paths 0, 2 and 3. The mask accumulates over the passes, so one such pass
            // marks the whole subshader.
            if ((sub->pathMask & 0xDu) != 0)
                sub->usesSimplePath = true;
            hasAlways = hasAlways || (pass->type == kParsedPassNormal && pass->lightMode == 0);
            if (pass->lightMode == 4 && (pass->passFlags & 2) != 0)
                sub->forwardBaseDirectionalOnly = true;
            if (pass->lightMode == 5)
            {
                sub->hasForwardAdd = true;
                bool shadowKeywords = pass->FindTag(kShaderTagShadowSupport) != 0;
                for (int stage = 0; stage < kPassProgramSlots; ++stage)
                    if (const ParsedProgram* program = pass->state.GetProgram(stage))
                        shadowKeywords = shadowKeywords || program->hasShadowKeywords;
                sub->forwardAddShadows = shadowKeywords;
            }
        }
        // A subshader with only untagged or mode 0 passes would serve no path at all; 5 enters it
        // for paths 0 and 2.
        if (sub->pathMask == 0 && hasAlways)
        {
            sub->pathMask = 5;
            sub->usesSimplePath = true;
        }
        simplePaths = simplePaths || sub->usesSimplePath;
        sub->shadowCasterPass = -1;
        for (size_t i = 0; i < sub->passes.size(); ++i)
            if (sub->passes[i]->FindTag(kShaderTagLightMode) == kShaderTagShadowCaster)
            {
                sub->shadowCasterPass = static_cast<int>(i);
                break;
            }
        sub->castsShadows = sub->FindTag(kShaderTagForceNoShadowCasting) != kShaderTagTrue;
        sub->queue = -1;
        // The queue stays at -1 when the tag is missing or does not parse, which makes
        // GetSubShaderQueue use the shader's queue.
        if (const ShaderTagID q = sub->FindTag(kShaderTagQueue))
        {
            int value = 0;
            if (QueueFromTag(owner, q, value))
                sub->queue = value;
        }
    }

    // The shader's own limit replaces the global one instead of being combined with it. With a
    // limit of 200, a subshader of LOD 300 is skipped.
    const int limit = maximumLOD == -1 ? s_GlobalMaximumLOD : maximumLOD;
    auto eligible = [&](const ParsedSubShader* sub) {
        if (sub->passes.empty() || sub->lod > limit)
            return false;
        const ShaderTagID pipeline = sub->FindTag(kShaderTagRenderPipeline);
        // A subshader without the tag suits any pipeline; otherwise the name must match exactly,
        // including letter case.
        return pipeline == 0 || GetShaderTagName(pipeline) == GlobalRenderPipeline();
    };
    int active = -1;
    // Each path takes the first eligible subshader that serves it. The active one is the first
    // eligible in list order, whichever paths it serves.
    for (int j = 0; j < 6; ++j)
    {
        pathSubShaders[j] = -1;
        for (size_t i = 0; i < subShaders.size(); ++i)
        {
            if (!eligible(subShaders[i]))
                continue;
            if (active == -1)
                active = static_cast<int>(i);
            if ((subShaders[i]->pathMask & (1u << j)) != 0)
            {
                pathSubShaders[j] = static_cast<int>(i);
                break;
            }
        }
    }
    // A path from 2 upwards is dropped if a lower-numbered path found an earlier subshader. With
    // path 2 on subshader 0 and path 3 on subshader 1, path 3 becomes -1, so a later subshader
    // does not win merely by offering a higher path.
    for (int j = 2; j < 6; ++j)
        for (int m = 0; m < j && pathSubShaders[j] != -1; ++m)
            if (pathSubShaders[m] != -1 && pathSubShaders[m] < pathSubShaders[j])
                pathSubShaders[j] = -1;
    // Falls back to index 0 when none is eligible, which is valid only if the list is not empty;
    // hence the check before it is used.
    activeSubShader = active == -1 ? 0 : active;

    queue = 2000;
    ignoreProjector = false;
    batchingMode = 0;
    if (subShaders.empty())
        return;
    const ParsedSubShader* chosen = subShaders[static_cast<size_t>(activeSubShader)];
    if (const ShaderTagID q = chosen->FindTag(kShaderTagQueue))
    {
        int value = 0;
        if (QueueFromTag(owner, q, value))
            queue = value;
    }
    ignoreProjector = EqualsIgnoringCase(GetShaderTagName(chosen->FindTag(kShaderTagIgnoreProjector)), "true");
    const core::string batching = GetShaderTagName(chosen->FindTag(kShaderTagDisableBatching));
    // Mode 1 stands for "true", 2 for "LodFading" and 0 for anything else, including a missing
    // tag.
    batchingMode = EqualsIgnoringCase(batching, "true") ? 1 : EqualsIgnoringCase(batching, "LodFading") ? 2 : 0;
}

// An index outside the list gets the shader's queue instead of an error.
int ParsedShader::GetSubShaderQueue(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= subShaders.size() || subShaders[static_cast<size_t>(index)]->queue == -1)
        return queue;
    return subShaders[static_cast<size_t>(index)]->queue;
}

// With activeOnly the other subshaders are not consulted even if the tag is missing; otherwise the
// first subshader that has it decides.
ShaderTagID ParsedShader::FindTagValue(ShaderTagID tagName, bool activeOnly) const
{
    if (activeOnly)
        return static_cast<size_t>(activeSubShader) < subShaders.size()
                   ? subShaders[static_cast<size_t>(activeSubShader)]->FindTag(tagName)
                   : 0;
    for (const ParsedSubShader* sub : subShaders)
        if (const ShaderTagID value = sub->FindTag(tagName))
            return value;
    return 0;
}

void ParsedShader::PrepareStateKey(uint32_t key, const ShaderPropertySheet* material, const ShaderPropertySheet* global)
{
    for (ParsedSubShader* sub : subShaders)
        for (ParsedPass* pass : sub->passes)
            if (pass->type == kParsedPassNormal)
                pass->state.PrepareStateKey(key, material, global);
}

// Bit 0 of flags keeps the dependency ids already in the list; without it the list starts empty.
// The result may have no subshaders, and the caller owns it either way.
ParsedShader* BuildParsedShader(SerializedShader& stored, std::vector<int32_t>& deps, int flags, Shader* owner)
{
    InitShaderRuntimeGlobals();
    if ((flags & 1) == 0)
        deps.clear();
    ParsedShader* shader = new ParsedShader();
    shader->name = stored.m_Name;
    shader->customEditorName = stored.m_CustomEditorName;
    // A shader naming itself as fallback is treated as having none.
    if (stored.m_FallbackName != stored.m_Name)
        shader->fallbackName = stored.m_FallbackName;
    for (const SerializedShaderDependency& d : stored.m_Dependencies)
        shader->dependencies.emplace_back(d.from, d.to);
    shader->defaults = BuildDefaultSheet(stored);
    for (SerializedSubShader& sub : stored.m_SubShaders)
        if (ParsedSubShader* built = BuildParsedSubShader(sub, deps, flags, owner))
            shader->subShaders.push_back(built);
    // The fallback comes before ResolveDependencies, whose removal step must see the copied
    // subshaders too.
    shader->ResolveFallback(stored, deps, flags);
    shader->ResolveDependencies(deps, flags);
    return shader;
}

// Hands out a shader only if it has a subshader left. Otherwise it is destroyed and null returned,
// with the message suppressed if the stored shader asks for that.
ParsedShader* BuildParsedShaderOrReport(SerializedShader& stored, std::vector<int32_t>& deps, int flags, Shader* owner)
{
    ParsedShader* shader = BuildParsedShader(stored, deps, flags, owner);
    if (!shader->subShaders.empty())
        return shader;
    if (!stored.m_DisableNoSubshadersMessage)
    {
        PrintConsole("ERROR: Shader ");
        PrintConsole("%s shader is not supported on this GPU (none of subshaders/fallbacks are suitable)\n",
            stored.m_Name.c_str());
    }
    delete shader;
    return nullptr;
}

// Accepts a known queue name with an optional signed offset, in any letter case: "Geometry+10"
// gives 2010 and "Transparent-1" gives 2999. On failure queue is left untouched.
bool ParseQueueName(const core::string& text, int& queue)
{
    static const struct
    {
        const char* name;
        int queue;
    } kQueues[] = {{"BACKGROUND", 1000}, {"GEOMETRY", 2000}, {"ALPHATEST", 2450}, {"TRANSPARENT", 3000}, {"OVERLAY", 4000}};
    const core::string upper = ToUpperASCII(text);
    for (const auto& q : kQueues)
    {
        const size_t length = std::strlen(q.name);
        if (upper.compare(0, length, q.name) != 0)
            continue;
        if (upper.size() == length)
        {
            queue = q.queue;
            return true;
        }
        const char* rest = upper.c_str() + length;
        char* end = nullptr;
        errno = 0;
        const long offset = std::strtol(rest, &end, 10);
        // No number follows the name, as in "GeometryX", so this entry does not match. Text after
        // a number is ignored.
        if (end == rest)
            continue;
        // Offsets beyond the int range saturate rather than wrap.
        const long clamped = std::max<long>(INT_MIN - static_cast<long>(q.queue),
            std::min<long>(INT_MAX - static_cast<long>(q.queue), offset));
        queue = q.queue + static_cast<int>(clamped);
        return true;
    }
    return false;
}

int GetGlobalMaximumShaderLOD()
{
    return s_GlobalMaximumLOD;
}

void SetGlobalMaximumShaderLOD(int lod)
{
    s_GlobalMaximumLOD = lod;
}

// BuildParsedShader calls this for every shader; the mark keeps later builds from resetting a
// limit that was set in between.
void InitShaderRuntimeGlobals()
{
    if (s_RuntimeGlobalsInitialised)
        return;
    s_RuntimeGlobalsInitialised = true;
    s_GlobalMaximumLOD = INT_MAX;
}

// The limit itself stays until the next initialisation, which then puts it back to INT_MAX.
void ClearShaderRuntimeGlobalsMark()
{
    s_RuntimeGlobalsInitialised = false;
}

// Stores the name only; shaders pick it up when ChooseSubShaders next runs for them.
void SetGlobalRenderPipeline(const core::string& pipeline)
{
    GlobalRenderPipeline() = pipeline;
}
