/*
 * Finds shaders by name and carries the name map through serialization. m_ObjectToName is the
 * authoritative map, with one name for each shader, and m_NameToObject is an index derived from
 * it, so a bulk change to the first must be followed by RebuildNameIndex. A lookup tries the exact
 * name, then one legacy alias, and resolves the stored references on the way, which can load
 * shaders. FindShaderForShaderForm builds on this for shaders that refer to others by name, and
 * also builds waiting shaders and records dependencies.
 */
#include "Runtime/Shaders/ScriptMapper.h"

#include <algorithm>
#include <cstring>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Shaders/Shader.h"

RuntimeTypeRecord ScriptMapper::s_TypeRecord;

namespace
{
// Old names that only gained the "Legacy Shaders/" prefix. The count 38 is repeated in
// GetLegacyShaderAlias, for the allocation and both loops, and must change there together with
// this table.
const char* const kLegacyPrefixed[38] = {"Diffuse", "Bumped Specular", "Bumped Diffuse", "VertexLit", "Parallax Specular",
    "Parallax Diffuse", "Specular", "Diffuse Detail", "Decal", "Reflective/Bumped Diffuse", "Reflective/VertexLit",
    "Reflective/Parallax Specular", "Reflective/Parallax Diffuse", "Reflective/Specular", "Reflective/Diffuse",
    "Reflective/Bumped VertexLit", "Reflective/Bumped Specular", "Reflective/Bumped Unlit", "Self-Illumin/Bumped Diffuse",
    "Self-Illumin/Parallax Specular", "Self-Illumin/Parallax Diffuse", "Self-Illumin/Specular", "Self-Illumin/Diffuse",
    "Self-Illumin/Bumped Specular", "Self-Illumin/VertexLit", "Transparent/Bumped Diffuse", "Transparent/VertexLit",
    "Transparent/Parallax Specular", "Transparent/Parallax Diffuse", "Transparent/Specular", "Transparent/Diffuse",
    "Transparent/Bumped Specular", "Transparent/Cutout/VertexLit", "Transparent/Cutout/Soft Edge Unlit",
    "Transparent/Cutout/Specular", "Transparent/Cutout/Diffuse", "Transparent/Cutout/Bumped Specular",
    "Transparent/Cutout/Bumped Diffuse"};

// Each row is the old name, then the new one. Leading spaces are part of the old name: " Diffuse"
// matches here, while "Diffuse" matches the prefixed table. Several old names may share a target,
// as "Lightmapped/Glossy" and "Lightmapped/Specular" do.
const char* const kLegacyRenamed[40][2] = {
    {"RenderFX/Skybox Cubed", "Skybox/Cubemap"},
    {"RenderFX/Skybox", "Skybox/6 Sided"},
    {" VertexLit", "Legacy Shaders/VertexLit"},
    {" Diffuse", "Legacy Shaders/Diffuse"},
    {" Glossy", "Legacy Shaders/Specular"},
    {" Bumped", "Legacy Shaders/Bumped Diffuse"},
    {" BumpedSpecular", "Legacy Shaders/Bumped Specular"},
    {"ParallaxBump/Diffuse", "Legacy Shaders/Parallax Diffuse"},
    {"ParallaxBump/Specular", "Legacy Shaders/Parallax Specular"},
    {"Alpha/VertexLit", "Legacy Shaders/Transparent/VertexLit"},
    {"Alpha/Diffuse", "Legacy Shaders/Transparent/Diffuse"},
    {"Alpha/Glossy", "Legacy Shaders/Transparent/Specular"},
    {"Alpha/Bumped", "Legacy Shaders/Transparent/Bumped Diffuse"},
    {"Alpha/BumpedSpecular", "Legacy Shaders/Transparent/Bumped Specular"},
    {"ParallaxBump/AlphaDiffuse", "Legacy Shaders/Transparent/Parallax Diffuse"},
    {"ParallaxBump/AlphaSpecular", "Legacy Shaders/Transparent/Parallax Specular"},
    {"Reflective/Glossy", "Legacy Shaders/Reflective/Specular"},
    {"Reflective/Bumped", "Legacy Shaders/Reflective/Bumped Diffuse"},
    {"Reflective/BumpedSpecular", "Legacy Shaders/Reflective/Bumped Specular"},
    {"ParallaxBump/ReflectDiffuse", "Legacy Shaders/Reflective/Parallax Diffuse"},
    {"ParallaxBump/ReflectSpecular", "Legacy Shaders/Reflective/Parallax Specular"},
    {"Lightmapped/Glossy", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/BumpedSpecular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Lightmapped/VertexLit", "Legacy Shaders/Lightmapped/VertexLit"},
    {"Lightmapped/Diffuse", "Legacy Shaders/Lightmapped/Diffuse"},
    {"Lightmapped/Specular", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped Diffuse", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/Bumped Specular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Diffuse Fast", "Legacy Shaders/Diffuse Fast"},
    {"Self-Illumin/Glossy", "Legacy Shaders/Self-Illumin/Specular"},
    {"Self-Illumin/Bumped", "Legacy Shaders/Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/BumpedSpecular", "Legacy Shaders/Self-Illumin/Bumped Specular"},
    {"ParallaxBump/IlluminDiffuse", "Legacy Shaders/Self-Illumin/Parallax Diffuse"},
    {"ParallaxBump/IlluminSpecular", "Legacy Shaders/Self-Illumin/Parallax Specular"},
    {" DiffuseDetail", "Legacy Shaders/Diffuse Detail"},
    {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},
    {" Decal", "Legacy Shaders/Decal"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass", "Nature/Terrain/Diffuse"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-AddPass", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass"},
};

// 61 is binary 111101, so five bits must all be set. Flags of 1 give 1 & 61 = 1, which is not 61,
// and such a shader counts as visible.
const uint32_t kHideAndDontSave = 61;

// The map's stored form: pairs in map order.
struct NameToObjectMapRecord
{
    // A multimap, so repeated shaders in stored data survive until Transfer chooses which pair to
    // keep.
    std::multimap<PPtr<Shader>, core::string, ShaderPPtrLess> m_ObjectToName;
    static const char* GetTypeString() { return "NameToObjectMap"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(m_ObjectToName, "m_ObjectToName");
    }
};

// A name lookup uses the shader, so its reference is resolved as any use
// resolves one: loaded and integrated. A shader the loading thread is still
// reading is waited for (the load takes the stream lock that read holds),
// never handed out half read.
Shader* ResolveShader(const PPtr<Shader>& ref)
{
    // The cast yields null both for an id that resolves to nothing and for an object that is no
    // shader, so callers must test the result.
    return dynamic_cast<Shader*>(Object::IDToPointerOrLoad(ref.m_InstanceID, false));
}
}  // namespace

// Orders by bytes, then by length, independent of locale. For "Decal" and "Decal2" the first 5
// bytes are equal and 5 < 6, so "Decal" sorts first; an empty name sorts before all others.
bool ShaderNameLess::operator()(const core::string& a, const core::string& b) const
{
    const size_t n = std::min(a.size(), b.size());
    const int c = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);
    return c != 0 ? c < 0 : a.size() < b.size();
}

// Returns null when the name has no alias. The caller must not free the result: it points to a
// literal or to a string kept for the life of the process.
const char* GetLegacyShaderAlias(const core::string& name)
{
    // The prefixed rows come first in the table; every old name is unique,
    // so a single pass in table order finds the same row.
    static const core::string* s_Prefixed = [] {
        // Built once, on the first call, and never deleted, because callers receive pointers into
        // these strings. "Decal" at index 8 becomes "Legacy Shaders/Decal".
        core::string* names = new core::string[38];
        for (int i = 0; i < 38; ++i)
            names[i] = core::string("Legacy Shaders/") + kLegacyPrefixed[i];
        return names;
    }();
    for (int i = 0; i < 38; ++i)
        if (name == kLegacyPrefixed[i])
            return s_Prefixed[i].c_str();
    for (const auto& row : kLegacyRenamed)
        if (name == row[0])
            return row[1];
    return nullptr;
}

// Among shaders sharing a name the last visible one wins; a hidden one is returned only if it came
// first and no visible one follows. Hidden A then visible B gives B, and visible A then hidden B
// gives A.
Shader* ScriptMapper::FindShaderExact(const core::string& name) const
{
    Shader* result = nullptr;
    const auto range = m_NameToObject.equal_range(name);
    for (auto it = range.first; it != range.second; ++it)
    {
        // Every match is resolved, so a lookup may load shaders it does not return.
        Shader* shader = ResolveShader(it->second);
        if (shader == nullptr)
            continue;
        // A hidden built-in never displaces an earlier shader.
        if (result == nullptr || (shader->GetHideFlags() & kHideAndDontSave) != kHideAndDontSave)
            result = shader;
    }
    return result;
}

// The exact name goes first, so a shader that really bears an old name beats the alias. The alias
// is followed once, without chaining: "Alpha/Glossy" leads to "Legacy
// Shaders/Transparent/Specular" and stops there.
Shader* ScriptMapper::FindShader(const core::string& name) const
{
    if (Shader* shader = FindShaderExact(name))
        return shader;
    if (const char* alias = GetLegacyShaderAlias(name))
        return FindShaderExact(core::string(alias));
    return nullptr;
}

void ScriptMapper::AddShader(Shader* shader, const core::string& name)
{
    if (shader == nullptr)
        return;
    PPtr<Shader> ref;
    ref.m_InstanceID = shader->GetInstanceID();
    // The index grows only when the shader is new, which keeps the two maps in step. Adding a
    // known shader under a second name keeps the first name and ignores the second.
    if (m_ObjectToName.emplace(ref, name).second)
        m_NameToObject.emplace(name, ref);
}

// Entries with equal names end up in m_ObjectToName's order, not in the order they were added, and
// that order decides ties in FindShaderExact.
void ScriptMapper::RebuildNameIndex()
{
    m_NameToObject.clear();
    for (const auto& pair : m_ObjectToName)
        m_NameToObject.emplace(pair.second, pair.first);
}

// One body serves reading, writing and reference remapping; the order of the transfers is the
// stored layout.
template<class TransferFunction>
void ScriptMapper::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    // Builds that do not preload shaders leave the list out.
    const bool skipMap = (transfer.GetFlags() & (1u << 25)) != 0 && !preloadShaders;
    if (!skipMap)
    {
        NameToObjectMapRecord record;
        // Passes that do not read start from a copy of the live map; a read starts with an empty
        // record.
        if (!transfer.IsReading())
            record.m_ObjectToName.insert(m_ObjectToName.begin(), m_ObjectToName.end());
        transfer.Transfer(record, "m_Shaders");
        if (transfer.IsReading())
        {
            m_ObjectToName.clear();
            // The first pair of a shader wins.
            for (const auto& pair : record.m_ObjectToName)
                m_ObjectToName.emplace(pair.first, pair.second);
            RebuildNameIndex();
        }
        else if constexpr (std::is_same_v<TransferFunction, PPtrRemapper>)
        {
            // Remapping acted on the record's copy, so its references are copied back and the
            // index rebuilt. If two references now compare equal, the first pair stays. Other
            // passes that do not read leave both maps alone.
            m_ObjectToName.clear();
            for (const auto& pair : record.m_ObjectToName)
                m_ObjectToName.emplace(pair.first, pair.second);
            RebuildNameIndex();
        }
    }
    transfer.Transfer(preloadShaders, "m_PreloadShaders");
    transfer.Align();
}
ZERUZ_IMPLEMENT_TRANSFER(ScriptMapper)

ScriptMapper* GetScriptMapper()
{
    // Null when the context holds no such manager, which callers must allow for.
    return dynamic_cast<ScriptMapper*>(GetManagerFromContext(kScriptMapper));
}

// Nonzero flags confine the search to the given dependencies; flags of 0 ask the script mapper.
// Bit 0 set also leaves the dependency list unextended.
Shader* FindShaderForShaderForm(const core::string& name, std::vector<int32_t>& dependencies, int flags)
{
    Shader* found = nullptr;
    if (flags != 0)
    {
        const char* alias = GetLegacyShaderAlias(name);
        for (int32_t id : dependencies)
        {
            // Only looks the object up, without asking for a load as ResolveShader does; ids that
            // yield no shader are skipped.
            Shader* shader = dynamic_cast<Shader*>(Object::IDToPointer(id));
            if (shader == nullptr)
                continue;
            // Building comes before the name is read, so a waiting shader may be built here even
            // if it turns out not to match.
            if (shader->IsWaitingToBeBuilt())
                shader->BuildNow();
            const char* shaderName = shader->GetName();
            // The first match in list order wins, by name or by alias; an exact match later in the
            // list gets no preference, unlike in FindShader.
            if (name == shaderName || (alias != nullptr && std::strcmp(alias, shaderName) == 0))
            {
                found = shader;
                break;
            }
        }
        if (found == nullptr)
            return nullptr;
    }
    else
    {
        ScriptMapper* mapper = GetScriptMapper();
        found = mapper != nullptr ? mapper->FindShader(name) : nullptr;
        if (found == nullptr)
            return nullptr;
    }
    // Covers shaders from the script mapper, which may still be waiting; callers get the shader
    // after its build.
    if (found->IsWaitingToBeBuilt())
        found->BuildNow();
    if ((flags & 1) == 0)
    {
        const int32_t id = found->GetInstanceID();
        // Keeps each id in the list once, however often the same shader is asked for.
        if (std::find(dependencies.begin(), dependencies.end(), id) == dependencies.end())
            dependencies.push_back(id);
    }
    return found;
}

void RegisterScriptMapperClass()
{
    // Remembers the registration between calls, so BeginClassRegistration can turn a repeated one
    // away.
    static uint32_t s_RegisteredIn = 0;
    if (!BeginClassRegistration(s_RegisteredIn))
        return;
    RegisterObjectClass(&ScriptMapper::s_TypeRecord, {"ScriptMapper", "", 94, TypeOf<GlobalGameManager>(), false, true},
        &ProduceObjectOfClass<ScriptMapper>, sizeof(ScriptMapper), "Core");
}
