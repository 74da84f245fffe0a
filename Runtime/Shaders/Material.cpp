/*
 * Keeps a material's values in two forms: the saved properties, which are serialized, and a
 * reference-counted block with the property sheet, keywords and hashes that drawing uses. Building
 * starts the block's sheet from the shader's defaults and lays the saved values over them. Setters
 * write the sheet, update the saved entry where one exists, and mark the hashes stale when the
 * shader depends on the name. Code that changes a block's values unshares it first, so another
 * holder keeps the state it acquired. Applying a pass or acquiring the block builds it if needed
 * and then recomputes stale hashes, so several changes in a row cost one recompute.
 */
#include "Runtime/Shaders/Material.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Shaders/InstancingLayout.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/SerializedShaderTransfer.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderRuntime.h"

// RegisterMaterialClass passes this record to the object system when it registers the class.
RuntimeTypeRecord Material::s_TypeRecord;

namespace
{
// These three hooks are installed through the setters below. Null means no one has installed the
// hook, and the code that calls one tests for that first.
MaterialTextureQuery g_MaterialTextureQuery = nullptr;
MaterialStreamingRefresh g_MaterialStreamingRefresh = nullptr;
RenderPipelineDefaultMaterialQuery g_PipelineDefaultMaterial = nullptr;
// The first two are paired with the ids declared further down, which LiveBuiltinMaterial uses to
// notice that the object is gone. The placeholder has no such id and is made by an explicit call.
Material* g_DefaultMaterial = nullptr;
Material* g_StencilWriteMaterial = nullptr;
Material* g_PlaceholderMaterial = nullptr;

// The saved maps are keyed by the index of a FastPropertyName, so a key turns back into a name
// without any text lookup.
FastPropertyName MaterialPropertyName(int32_t index)
{
    FastPropertyName name;
    name.index = index;
    return name;
}

// Gives null for id 0, for an id with no object behind it and for an object that is not a Shader.
// There is no fallback to the default shader here; GetShader adds that.
Shader* DereferenceShader(int32_t id)
{
    return id != 0 ? dynamic_cast<Shader*>(InstanceIDToObject(id)) : nullptr;
}

TexturePropertyNames MaterialTextureNames(FastPropertyName name)
{
    return TexturePropertyNames(name);
}

// Binds a texture by instance id: through the texture library's record when
// it is installed, else by id alone.
void BindMaterialTexture(ShaderPropertySheet& sheet, FastPropertyName name, int32_t textureID, const float scaleOffset[4])
{
    // Id 0 means no texture, so the library is not asked and the sheet is given a null record.
    const ShaderTextureQueries* queries = g_MaterialTextureQuery != nullptr && textureID != 0 ? g_MaterialTextureQuery(textureID) : nullptr;
    const TexturePropertyNames names = MaterialTextureNames(name);
    if (scaleOffset != nullptr)
        sheet.SetTextureWithScaleOffset(names, queries, scaleOffset[0], scaleOffset[1], scaleOffset[2], scaleOffset[3], false);
    else
        sheet.SetTexture(names, queries);
    // The library had no record for a real texture, so the calls above stored none. The id is
    // written on its own here, or the binding would lose track of which texture was assigned.
    if (queries == nullptr && textureID != 0)
    {
        // FindProperty yields a value offset, which GetTextureBindingAtOffset takes, not the
        // property index that FindPropertyOfKind yields. The declared dimension is kept when it is
        // a specific one; a missing property or one at or below kTexDimAny falls back to 2D.
        const int offset = sheet.FindProperty(name);
        const int dimension = offset >= 0 ? sheet.GetTextureBindingAtOffset(offset).propertyDimension : kTexDim2D;
        sheet.SetTextureIds(name, textureID, dimension > kTexDimAny ? dimension : kTexDim2D, 1);
    }
}

// Finds the vector that holds a texture's scale (x, y) and offset (z, w). The stored index counts
// from the first vector property: with vectors beginning at 4 and an index of 2, the value is
// property 6. A negative index means the texture has no such vector, and the identity (scale 1,
// offset 0) is returned.
ShaderVector4f ScaleOffsetOfSheetTexture(const ShaderPropertySheet& sheet, int textureOffset)
{
    const int st = sheet.GetTextureBindingAtOffset(textureOffset).scaleOffsetIndex;
    if (st < 0)
        return ShaderVector4f{1, 1, 0, 0};
    return sheet.GetVector(sheet.GetKindBegin(kShaderPropVector) + st);
}

// Lookup table of the reflected CRC-32 with polynomial 0xEDB88320, filled by the first
// MaterialCrcUpdate call.
uint32_t g_MaterialCrcTable[256];
bool g_MaterialCrcTableReady = false;

void MaterialCrcUpdate(uint32_t& crc, const void* data, size_t size)
{
    if (!g_MaterialCrcTableReady)
    {
        for (uint32_t i = 0; i < 256; ++i)
        {
            uint32_t c = i;
            // One step per bit of the index. For i = 128, seven shifts bring the set bit down to
            // 1, and the eighth step turns that into 0xEDB88320, which is entry 128.
            for (int k = 0; k < 8; ++k)
                c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            g_MaterialCrcTable[i] = c;
        }
        g_MaterialCrcTableReady = true;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // The running value is neither preset nor inverted here. That is left to ComputeCRC, so that
    // many calls chain into one checksum as if their bytes were a single run.
    for (size_t i = 0; i < size; ++i)
        crc = g_MaterialCrcTable[(crc ^ bytes[i]) & 0xFFu] ^ (crc >> 8);
}

// Hashes the raw bytes of the value. T must therefore have no padding and hold no pointers, and
// the result follows the machine's byte order.
template<class T>
void MaterialCrcValue(uint32_t& crc, const T& value)
{
    MaterialCrcUpdate(crc, &value, sizeof(value));
}
}  // namespace

void SetMaterialTextureQuery(MaterialTextureQuery query)
{
    g_MaterialTextureQuery = query;
}

MaterialTextureQuery GetMaterialTextureQuery()
{
    return g_MaterialTextureQuery;
}

// Passes no scale and offset, so this goes through the sheet's plain SetTexture and leaves the
// tiling to it.
void BindSheetTextureByInstanceID(ShaderPropertySheet& sheet, FastPropertyName name, int32_t textureInstanceID)
{
    BindMaterialTexture(sheet, name, textureInstanceID, nullptr);
}

void SetMaterialStreamingRefresh(MaterialStreamingRefresh refresh)
{
    g_MaterialStreamingRefresh = refresh;
}

void SetRenderPipelineDefaultMaterialQuery(RenderPipelineDefaultMaterialQuery query)
{
    g_PipelineDefaultMaterial = query;
}

// Null means that no pipeline has installed a query or that the query has nothing for this kind;
// GetDefaultMaterialForRenderer then falls back to the built-in material.
Material* GetRenderPipelineDefaultMaterialOfKind(int kind)
{
    return g_PipelineDefaultMaterial != nullptr ? g_PipelineDefaultMaterial(kind) : nullptr;
}

// ---------------------------------------------------------------------------
// The shared block.

SharedMaterialData::SharedMaterialData(MemLabelId label)
    : ThreadSharedObject<SharedMaterialData>(label), properties(label)
{
}

// The copy that unsharing relies on. Flags are copied along with the values, so the copy of a
// built block counts as built, and stale hashes stay marked stale. The base is constructed from
// the label alone, so the source's reference count is not carried over. The owner id still names
// the source's owner until someone changes it.
SharedMaterialData::SharedMaterialData(MemLabelId label, const SharedMaterialData& source)
    : ThreadSharedObject<SharedMaterialData>(label), shader(source.shader), properties(label, source.properties),
      keywords(source.keywords), shadowCasterHash(source.shadowCasterHash), stateKey(source.stateKey),
      flags(source.flags), ownerMaterial(source.ownerMaterial), disabledPasses(source.disabledPasses),
      overrideTags(source.overrideTags)
{
}

// ---------------------------------------------------------------------------
// Construction and lifetime.

Material::Material(MemLabelId label) : NamedObject(label), m_ShaderKeywords(label) {}

// Gives up this material's own reference; the block lives on while others hold it. The pointer is
// already null when CleanupBeforeDestroy ran first.
Material::~Material()
{
    if (m_SharedData != nullptr)
        m_SharedData->Release();
    m_SharedData = nullptr;
}

void Material::EnsureSharedData()
{
    if (m_SharedData == nullptr)
        m_SharedData = ZERUZ_NEW(SharedMaterialData, kMemMaterial, kMemMaterial);
}

// Copy on write: a count of 1 means this material is the sole holder and may write in place. With
// a count of 3, the old block keeps the 2 other references and this material moves to a new copy.
// The copy is made before the release, so the source is still alive while it is read. Pointers and
// references taken into the block before this call may afterwards refer to the old one. A missing
// block is not created here; that is EnsureSharedData's job.
void Material::UnshareMaterialData()
{
    if (m_SharedData == nullptr || m_SharedData->GetRefCount() == 1)
        return;
    SharedMaterialData* copy = ZERUZ_NEW(SharedMaterialData, kMemMaterial, kMemMaterial, *m_SharedData);
    m_SharedData->Release();
    m_SharedData = copy;
}

// The built flag is cleared without unsharing, unlike in other methods, because the other holders
// are the ones that have to see it. Setting the pointer to null keeps the destructor from
// releasing the block a second time.
void Material::CleanupBeforeDestroy()
{
    if (m_SharedData != nullptr)
    {
        // Holders still drawing with the block rebuild it before their next use.
        m_SharedData->flags &= static_cast<uint8_t>(~kSharedMaterialBuilt);
        m_SharedData->Release();
        m_SharedData = nullptr;
    }
    NamedObject::CleanupBeforeDestroy();
}

void Material::Reset()
{
    NamedObject::Reset();
    EnsureSharedData();
    UnshareMaterialData();
    m_SharedData->properties.Clear(false);
    m_SharedData->flags &= static_cast<uint8_t>(~kSharedMaterialBuilt);
    // Saved values go before the build in ResetShaderState, which then refills them from the
    // shader's defaults.
    m_SavedProperties = ZeruzPropertySheet();
    Shader* shader = DereferenceShader(m_Shader);
    m_SharedData->shader = shader;
    // With neither an assigned shader nor a default one there is nothing to build from, so the
    // block stays unbuilt and the remaining settings keep their values.
    if (shader == nullptr && Shader::GetDefault() == nullptr)
        return;
    m_EnableInstancingVariants = false;
    m_DoubleSidedGI = false;
    ResetShaderState();
}

// Rederives the block from the serialized fields after a load: the keyword set from its string,
// the instancing flag from its bool, and the sheet from the saved properties.
void Material::AwakeFromLoad(int awakeMode)
{
    NamedObject::AwakeFromLoad(awakeMode);
    EnsureSharedData();
    UnshareMaterialData();
    m_SharedData->keywords.Reset();
    ParseShaderKeywordString(m_ShaderKeywords.c_str(), m_SharedData->keywords);
    // If BuildProperties below returns early because the shader has no parsed form yet, the
    // cleared flag leaves the block unbuilt, and NeedsBuild goes on asking for a build.
    m_SharedData->properties.Clear(false);
    m_SharedData->flags &= static_cast<uint8_t>(~kSharedMaterialBuilt);
    // This has to be set before BuildProperties, because the hashes computed at its end read the
    // flag to choose the shadow caster's instancing keyword.
    if (m_EnableInstancingVariants)
        m_SharedData->flags |= kSharedMaterialInstancing;
    else
        m_SharedData->flags &= static_cast<uint8_t>(~kSharedMaterialInstancing);
    BuildProperties();
}

// Stores the shader's id and not a pointer; null becomes id 0, which builds against the default
// shader. Saved properties are kept, so a value whose name and kind the new shader also declares
// carries over.
void Material::SetShader(Shader* shader)
{
    m_Shader = shader != nullptr ? shader->GetInstanceID() : 0;
    ResetShaderState();
}

// Drops the queue override and the render type tag, which belong to the previous shader; a tag
// value of 0 removes the entry. Keywords survive the change because they are parsed again from the
// saved string.
void Material::ResetShaderState()
{
    m_CustomRenderQueue = -1;
    SetOverrideTag(kShaderTagRenderType, 0);
    EnsureSharedData();
    UnshareMaterialData();
    m_SharedData->keywords.Reset();
    ParseShaderKeywordString(m_ShaderKeywords.c_str(), m_SharedData->keywords);
    BuildProperties();
}

// The fallback does not alter m_Shader, so a shader that turns up later under the stored id is
// picked up, and NeedsBuild then sees that the block was built from another one.
Shader* Material::GetShader() const
{
    Shader* shader = DereferenceShader(m_Shader);
    return shader != nullptr ? shader : Shader::GetDefault();
}

void Material::SetEnableInstancingVariants(bool enable)
{
    m_EnableInstancingVariants = enable;
    EnsureSharedData();
    UnshareMaterialData();
    if (enable)
        m_SharedData->flags |= kSharedMaterialInstancing;
    else
        m_SharedData->flags &= static_cast<uint8_t>(~kSharedMaterialInstancing);
    // The instancing flag takes part in the shadow caster hash, so the hash is recomputed before
    // the next use.
    m_SharedData->flags |= kSharedMaterialStaleKeys;
}

namespace
{
// Runs Reset and then AwakeFromLoad, so the caller gets a material that already has a block, built
// against the default shader when no other is assigned.
Material* NewMaterialObject(uint32_t hideFlags)
{
    Material* material = static_cast<Material*>(
        Object::Produce(TypeOf<Material>(), TypeOf<Material>(), 0, kMemBaseObject, kCreateObjectDefault));
    material->Reset();
    material->AwakeFromLoad(4);
    material->SetHideFlags(hideFlags);
    return material;
}
}  // namespace

Material* Material::CreateMaterial(Shader* shader, uint32_t hideFlags)
{
    Material* material = NewMaterialObject(hideFlags);
    if (shader != nullptr)
        material->SetName(shader->GetName());
    material->m_Shader = shader != nullptr ? shader->GetInstanceID() : 0;
    material->EnsureSharedData();
    material->UnshareMaterialData();
    // Set here as well because BuildProperties returns before its own assignment when the shader
    // has no parsed form.
    material->m_SharedData->shader = shader;
    material->BuildProperties();
    return material;
}

// Carries over the shader, the saved properties and the settings. Values that live in the source's
// sheet alone, such as a matrix from SetMatrix, are not copied; GetInstantiatedMaterial keeps
// those because it copies the whole block.
Material* Material::CreateMaterialCopy(Material& source, uint32_t hideFlags)
{
    Material* material = NewMaterialObject(hideFlags);
    material->SetName(source.GetName());
    material->m_Shader = source.m_Shader;
    material->EnsureSharedData();
    material->UnshareMaterialData();
    material->m_SharedData->shader = DereferenceShader(source.m_Shader);
    ZeruzPropertySheet& to = material->m_SavedProperties;
    to.m_TexEnvs.insert(source.m_SavedProperties.m_TexEnvs.begin(), source.m_SavedProperties.m_TexEnvs.end());
    to.m_Floats.insert(source.m_SavedProperties.m_Floats.begin(), source.m_SavedProperties.m_Floats.end());
    to.m_Colors.insert(source.m_SavedProperties.m_Colors.begin(), source.m_SavedProperties.m_Colors.end());
    material->BuildProperties();
    material->CopySettingsFrom(source);
    return material;
}

// Copies settings, not property values. Both materials are built first, so that a build pending on
// either side does not come after the copy.
void Material::CopySettingsFrom(Material& source)
{
    BuildIfNeeded();
    source.BuildIfNeeded();
    m_ShaderKeywords = source.m_ShaderKeywords;
    m_EnableInstancingVariants = source.m_EnableInstancingVariants;
    m_DoubleSidedGI = source.m_DoubleSidedGI;
    m_CustomRenderQueue = source.m_CustomRenderQueue;
    m_LightmapFlags = source.m_LightmapFlags;
    EnsureSharedData();
    UnshareMaterialData();
    // Without a source block there are no keyword bits, tags or pass lists to take; the serialized
    // fields above have been copied by then.
    if (source.m_SharedData == nullptr)
        return;
    m_SharedData->keywords = source.m_SharedData->keywords;
    // After the unshare above, the two pointers agree only when a material is copied onto itself,
    // and then there is nothing to copy.
    if (source.m_SharedData != m_SharedData)
    {
        m_SharedData->overrideTags = source.m_SharedData->overrideTags;
        m_SharedData->disabledPasses = source.m_SharedData->disabledPasses;
    }
    // Takes just the instancing bit from the source. The remaining bits describe this block's own
    // sheet, so copying them could mark an unbuilt sheet as built.
    m_SharedData->flags = static_cast<uint8_t>((m_SharedData->flags & ~kSharedMaterialInstancing) |
                                               (source.m_SharedData->flags & kSharedMaterialInstancing));
    m_SharedData->flags |= kSharedMaterialStaleKeys;
}

// Gives a renderer its private material. A material that this renderer already owns is returned as
// it is, so asking again with the earlier result makes no second copy. Any other is duplicated and
// marked with the renderer's id, which also lets SetTexture notify streaming for it.
Material* Material::GetInstantiatedMaterial(Material* material, Object& renderer)
{
    if (material == nullptr)
        material = GetDefaultMaterialForRenderer();
    if (material == nullptr)
        return nullptr;
    if (material->m_OwnerRenderer == renderer.GetInstanceID())
        return material;
    // Building the source first means the copied block arrives built, and the instance needs no
    // build of its own.
    material->BuildIfNeeded();
    Material* instance = NewMaterialObject(0);
    core::string name(material->GetName());
    name += " (Instance)";
    instance->SetName(name.c_str());
    instance->m_Shader = material->m_Shader;
    instance->m_OwnerRenderer = renderer.GetInstanceID();
    // NewMaterialObject gave the instance a block; it is released before the pointer is replaced,
    // or it would leak.
    if (instance->m_SharedData != nullptr)
        instance->m_SharedData->Release();
    instance->m_SharedData = nullptr;
    if (material->m_SharedData != nullptr)
        instance->m_SharedData = ZERUZ_NEW(SharedMaterialData, kMemMaterial, kMemMaterial, *material->m_SharedData);
    else
        instance->EnsureSharedData();
    // The copied block still names the source as its owner, so the id is changed to the
    // instance's.
    instance->m_SharedData->ownerMaterial = instance->GetInstanceID();
    instance->CopySettingsFrom(*material);
    // A full assignment, not an insert: it replaces the entries that the build inside
    // NewMaterialObject had put there.
    instance->m_SavedProperties = material->m_SavedProperties;
    return instance;
}

// ---------------------------------------------------------------------------
// Building.

void Material::AddShaderDefaults(const ShaderPropertySheet& defaults)
{
    // emplace leaves an existing entry alone, so a value that was already saved wins over the
    // shader's default and just the missing names are added.
    for (int i = defaults.GetKindBegin(kShaderPropFloat); i < defaults.GetKindEnd(kShaderPropFloat); ++i)
        m_SavedProperties.m_Floats.emplace(defaults.GetName(i).index, defaults.GetFloat(i));
    for (int i = defaults.GetKindBegin(kShaderPropVector); i < defaults.GetKindEnd(kShaderPropVector); ++i)
    {
        // Derived vectors are passed over, so this step does not turn them into saved colors of
        // their own.
        if ((defaults.GetDescriptor(i) & kShaderPropDerivedBit) != 0)
            continue;
        const ShaderVector4f v = defaults.GetVector(i);
        m_SavedProperties.m_Colors.emplace(defaults.GetName(i).index, ColorRGBAf(v.x, v.y, v.z, v.w));
    }
    for (int i = defaults.GetKindBegin(kShaderPropTexture); i < defaults.GetKindEnd(kShaderPropTexture); ++i)
    {
        const int32_t name = defaults.GetName(i).index;
        if (m_SavedProperties.m_TexEnvs.count(name) != 0)
            continue;
        // The default vector is split into scale (x, y) and offset (z, w). The texture id is left
        // as ZeruzTexEnv initializes it.
        const ShaderVector4f st = ScaleOffsetOfSheetTexture(defaults, defaults.GetValueOffset(i));
        ZeruzTexEnv env;
        env.m_Scale = TexEnvVector2{st.x, st.y};
        env.m_Offset = TexEnvVector2{st.z, st.w};
        m_SavedProperties.m_TexEnvs.emplace(name, env);
    }
}

// Rebuilds the sheet from the assigned shader, or from the default one when that is not there.
// With saved {A: 0.3} and defaults {A: 1, B: 2}, the defaults step saves B as 2 and leaves A
// alone; the sheet starts as A 1, B 2 and ends as A 0.3, B 2. If the shader has no parsed form,
// the method returns without touching the block.
void Material::BuildProperties()
{
    Shader* shader = DereferenceShader(m_Shader);
    if (shader == nullptr)
        shader = Shader::GetDefault();
    ParsedShader* parsed = shader != nullptr ? shader->GetShaderFormShader() : nullptr;
    if (parsed == nullptr)
        return;
    EnsureSharedData();
    UnshareMaterialData();
    ShaderPropertySheet& sheet = m_SharedData->properties;
    if (parsed->defaults != nullptr)
    {
        // The copy comes first because it gives the sheet the shader's set of names. The loops
        // below then write just the names that the sheet has with the same kind.
        sheet.CopyFrom(*parsed->defaults);
        AddShaderDefaults(*parsed->defaults);
    }
    else
        sheet.Clear(true);

    // A saved value that this shader does not declare stays in the saved map but is kept out of
    // the sheet, so it comes back if a shader that declares it is assigned.
    for (const auto& f : m_SavedProperties.m_Floats)
        if (sheet.FindPropertyOfKind(MaterialPropertyName(f.first), kShaderPropFloat) >= 0)
            sheet.SetFloat(MaterialPropertyName(f.first), 0, f.second);
    for (const auto& c : m_SavedProperties.m_Colors)
        if (sheet.FindPropertyOfKind(MaterialPropertyName(c.first), kShaderPropVector) >= 0)
            sheet.SetVector(MaterialPropertyName(c.first), ShaderVector4f{c.second.r, c.second.g, c.second.b, c.second.a}, 0);
    for (const auto& t : m_SavedProperties.m_TexEnvs)
    {
        const FastPropertyName name = MaterialPropertyName(t.first);
        if (sheet.FindPropertyOfKind(name, kShaderPropTexture) < 0)
            continue;
        const float st[4] = {t.second.m_Scale.x, t.second.m_Scale.y, t.second.m_Offset.x, t.second.m_Offset.y};
        BindMaterialTexture(sheet, name, t.second.m_Texture, st);
    }
    // This can be the default shader while m_Shader names one that is not loaded.
    // IsSharedMaterialDataReady and NeedsBuild both detect that difference.
    m_SharedData->shader = shader;
    // Must be set before the two steps below. UpdateStateKeys leaves zero hashes for an unbuilt
    // block, and SetTexture calls BuildIfNeeded, which would find the block unbuilt in the middle
    // of this build.
    m_SharedData->flags |= kSharedMaterialBuilt;
    m_SharedData->ownerMaterial = GetInstanceID();
    UpdateStateKeys();
    // Runs after the saved textures are bound, so the shader's fixed textures replace whatever the
    // material had saved under those names.
    for (const auto& entry : shader->GetNonModifiableTextures())
        SetTexture(FastPropertyName(entry.first.c_str()), entry.second.m_InstanceID);
}

// Recomputes the shadow caster hash and the state key from the block's current contents.
void Material::UpdateStateKeys()
{
    EnsureSharedData();
    UnshareMaterialData();
    // The mark is cleared and both hashes are zeroed before any early return, so a material
    // without a loaded shader ends with zero hashes and is not recomputed on every use.
    m_SharedData->flags &= static_cast<uint8_t>(~kSharedMaterialStaleKeys);
    m_SharedData->shadowCasterHash = 0;
    m_SharedData->stateKey = 0;
    Shader* shader = DereferenceShader(m_Shader);
    if (shader == nullptr || !m_SharedData->IsBuilt())
        return;
    ParsedShader* parsed = shader->GetShaderFormShader();
    if (parsed == nullptr)
        return;
    uint32_t passIndex = 0;
    if (ParsedPass* caster = shader->GetShadowCasterPass(static_cast<int>(shader->GetActiveSubShaderIndex()), passIndex))
    {
        // A local copy, so the instancing keyword chosen below goes into the hash but does not
        // become one of the material's own keywords.
        ShaderKeywordSet keywords = m_SharedData->keywords;
        if (IsInstancingAvailable())
        {
            // Chooses at most one instancing keyword. For a caster with both variants, a material
            // with instancing on gets 25 and one with it off gets 26; for a caster with just the
            // procedural variant, both get 26.
            if ((m_SharedData->flags & kSharedMaterialInstancing) != 0)
            {
                if (caster->hasInstancingVariant)
                    keywords.Enable(25);
                else if (caster->hasProceduralInstancingVariant)
                    keywords.Enable(26);
            }
            else if (caster->hasProceduralInstancingVariant)
                keywords.Enable(26);
        }
        m_SharedData->shadowCasterHash = ComputePassValuesHash(*caster, keywords, m_SharedData->properties, shader);
    }
    // The key covers the properties that the parsed shader refers to, looked up with the
    // material's sheet and the global one. PrepareStateKey gets the same two sheets, so the key
    // and what is prepared for it agree.
    const ShaderPropertySheet* global = GetDefaultPassContext().globalProperties;
    m_SharedData->stateKey = ComputeStateKey(parsed->referencedProperties, &m_SharedData->properties, global);
    parsed->PrepareStateKey(m_SharedData->stateKey, &m_SharedData->properties, global);
}

bool Material::NeedsBuild() const
{
    if (m_SharedData == nullptr || !m_SharedData->IsBuilt())
        return true;
    // Every setter asks: while the block's shader has the assigned id it is
    // the assigned shader (see UpdatePropertyState), found without a lookup.
    if (m_SharedData->shader != nullptr && m_SharedData->shader->GetInstanceID() == m_Shader)
        return false;
    // The ids differ, usually because the assigned shader is missing. A block built from the
    // default matches GetShader until the real shader is loaded; from then on the pointers differ
    // and a rebuild is due.
    return m_SharedData->shader != GetShader();
}

// Decides whether a change to this name affects the hashes, and marks them stale if so. An unbuilt
// block needs no mark, since its build computes the hashes anyway.
void Material::UpdatePropertyState(FastPropertyName name)
{
    if (m_SharedData == nullptr || !m_SharedData->IsBuilt())
        return;
    // The block's shader is the assigned one while their ids agree (a shader
    // being destroyed is swapped out of every block first), which spares the
    // object lookup on every setter.
    Shader* shader = m_SharedData->shader->GetInstanceID() == m_Shader ? m_SharedData->shader : DereferenceShader(m_Shader);
    if (shader == nullptr)
        return;
    UnshareMaterialData();
    m_SharedData->shader = shader;
    uint32_t passIndex = 0;
    const ParsedPass* caster = shader->GetShadowCasterPass(static_cast<int>(shader->GetActiveSubShaderIndex()), passIndex);
    // The binary search needs usedNames sorted by index. The referenced properties further down
    // are searched linearly and may be in any order.
    if (caster != nullptr && std::binary_search(caster->usedNames.begin(), caster->usedNames.end(), name.index))
    {
        // This just marks the hashes; ApplyPass or AcquireSharedMaterialData does the work later,
        // so ten setters in a row lead to one recompute.
        m_SharedData->flags |= kSharedMaterialStaleKeys;
        return;
    }
    const ParsedShader* parsed = shader->GetShaderFormShader();
    if (parsed != nullptr &&
        std::find(parsed->referencedProperties.begin(), parsed->referencedProperties.end(), name.index) != parsed->referencedProperties.end())
        m_SharedData->flags |= kSharedMaterialStaleKeys;
}

// Forces a rebuild at the next use. Saved values return with it, while values written to the sheet
// alone, such as vectors from SetVector, matrices and arrays, do not.
void Material::InvalidateProperties()
{
    if (m_SharedData == nullptr)
        return;
    UnshareMaterialData();
    m_SharedData->properties.Clear(false);
    m_SharedData->flags &= static_cast<uint8_t>(~kSharedMaterialBuilt);
}

// ---------------------------------------------------------------------------
// Setters and getters.

void Material::ApplySetterEpilogue(FastPropertyName name)
{
    UpdatePropertyState(name);
}

// The saved entry is written before BuildIfNeeded, so a build that runs here already uses the new
// value. A name with no saved entry is not added to the map by this setter; the value then goes to
// the sheet.
void Material::SetFloat(FastPropertyName name, float value)
{
    auto it = m_SavedProperties.m_Floats.find(name.index);
    if (it != m_SavedProperties.m_Floats.end())
        it->second = value;
    BuildIfNeeded();
    // There may still be no block here: BuildProperties returns before creating one when no parsed
    // shader is available.
    if (m_SharedData == nullptr)
        return;
    UnshareMaterialData();
    m_SharedData->properties.SetFloat(name, 0, value);
    ApplySetterEpilogue(name);
}

// Colors live in the sheet as vectors, with r, g, b, a in x, y, z, w. The saved entry is written
// before the build for the same reason as in SetFloat.
void Material::SetColor(FastPropertyName name, const ColorRGBAf& color)
{
    auto it = m_SavedProperties.m_Colors.find(name.index);
    if (it != m_SavedProperties.m_Colors.end())
        it->second = color;
    BuildIfNeeded();
    if (m_SharedData == nullptr)
        return;
    UnshareMaterialData();
    m_SharedData->properties.SetVector(name, ShaderVector4f{color.r, color.g, color.b, color.a}, 0);
    ApplySetterEpilogue(name);
}

// Components 0 to 3 are r, g, b, a; any other number is ignored without a message.
void Material::SetColorComponent(FastPropertyName name, int component, float value)
{
    if (component < 0 || component > 3)
        return;
    // The component is reached by indexing from the address of r, which relies on ColorRGBAf
    // holding r, g, b, a as four adjacent floats.
    auto it = m_SavedProperties.m_Colors.find(name.index);
    if (it != m_SavedProperties.m_Colors.end())
        (&it->second.r)[component] = value;
    BuildIfNeeded();
    if (m_SharedData == nullptr)
        return;
    UnshareMaterialData();
    m_SharedData->properties.SetVectorComponent(name, component, ShaderVector4f{0, 0, 0, 0}, 0, value);
    ApplySetterEpilogue(name);
}

// Writes the sheet and leaves the saved colors alone, unlike SetColor. A later rebuild therefore
// starts again from the saved color or the shader's default, and saving the material does not
// store this value.
void Material::SetVector(FastPropertyName name, const ShaderVector4f& value)
{
    BuildIfNeeded();
    if (m_SharedData == nullptr)
        return;
    UnshareMaterialData();
    m_SharedData->properties.SetVector(name, value, 0);
    ApplySetterEpilogue(name);
}

// There is no saved map for matrices, so the value lasts as long as the sheet does. The same holds
// for the three array setters below.
void Material::SetMatrix(FastPropertyName name, const Matrix4x4f& value)
{
    BuildIfNeeded();
    if (m_SharedData == nullptr)
        return;
    UnshareMaterialData();
    m_SharedData->properties.SetMatrix(name, value, 0);
    ApplySetterEpilogue(name);
}

void Material::SetFloatArray(FastPropertyName name, const float* values, int count)
{
    BuildIfNeeded();
    if (m_SharedData == nullptr)
        return;
    UnshareMaterialData();
    m_SharedData->properties.SetArray(name, kShaderPropFloat, values, count);
    ApplySetterEpilogue(name);
}

void Material::SetVectorArray(FastPropertyName name, const ShaderVector4f* values, int count)
{
    BuildIfNeeded();
    if (m_SharedData == nullptr)
        return;
    UnshareMaterialData();
    m_SharedData->properties.SetArray(name, kShaderPropVector, values, count);
    ApplySetterEpilogue(name);
}

void Material::SetMatrixArray(FastPropertyName name, const Matrix4x4f* values, int count)
{
    BuildIfNeeded();
    if (m_SharedData == nullptr)
        return;
    UnshareMaterialData();
    m_SharedData->properties.SetArray(name, kShaderPropMatrix, values, count);
    ApplySetterEpilogue(name);
}

// Unlike the other setters, this one touches the sheet only when the assigned shader is loaded and
// parsed. Otherwise an existing saved entry takes the id, and a later build binds it.
void Material::SetTexture(FastPropertyName name, int32_t textureInstanceID)
{
    auto it = m_SavedProperties.m_TexEnvs.find(name.index);
    if (it != m_SavedProperties.m_TexEnvs.end())
        it->second.m_Texture = textureInstanceID;
    Shader* shader = DereferenceShader(m_Shader);
    if (shader != nullptr && shader->GetShaderFormShader() != nullptr)
    {
        BuildIfNeeded();
        if (m_SharedData != nullptr)
        {
            UnshareMaterialData();
            BindMaterialTexture(m_SharedData->properties, name, textureInstanceID, nullptr);
        }
    }
    ApplySetterEpilogue(name);
    // Only materials made for one renderer have an owner id, so a texture change on a shared
    // material does not trigger a refresh.
    if (g_MaterialStreamingRefresh != nullptr && m_OwnerRenderer != 0)
        g_MaterialStreamingRefresh(m_OwnerRenderer);
}

void Material::SetTextureScaleAndOffset(FastPropertyName name, const TexEnvVector2& scale, const TexEnvVector2& offset)
{
    auto it = m_SavedProperties.m_TexEnvs.find(name.index);
    if (it != m_SavedProperties.m_TexEnvs.end())
    {
        it->second.m_Scale = scale;
        it->second.m_Offset = offset;
    }
    BuildIfNeeded();
    if (m_SharedData == nullptr)
        return;
    UnshareMaterialData();
    m_SharedData->properties.SetTextureScaleOffset(MaterialTextureNames(name), scale.x, scale.y, offset.x, offset.y);
    ApplySetterEpilogue(name);
}

void Material::SetTextureScaleAndOffsetComponent(FastPropertyName name, int component, float value)
{
    if (component < 0 || component > 3)
        return;
    auto it = m_SavedProperties.m_TexEnvs.find(name.index);
    if (it != m_SavedProperties.m_TexEnvs.end())
    {
        // Components 0 and 1 are the scale and 2 and 3 the offset, in the sheet's x, y, z, w
        // order: component 2 with value 0.5 sets the x offset to 0.5.
        float* parts[4] = {&it->second.m_Scale.x, &it->second.m_Scale.y, &it->second.m_Offset.x, &it->second.m_Offset.y};
        *parts[component] = value;
    }
    BuildIfNeeded();
    if (m_SharedData == nullptr)
        return;
    UnshareMaterialData();
    m_SharedData->properties.SetTextureScaleOffsetComponent(MaterialTextureNames(name), component, value);
    ApplySetterEpilogue(name);
}

void Material::SetTextureOffset(FastPropertyName name, const TexEnvVector2& offset)
{
    // The current scale is read and written back, because the setter below replaces both parts. If
    // the texture is unknown, the read reports it and yields scale 1.
    const ShaderVector4f st = GetTextureScaleAndOffset(name);
    SetTextureScaleAndOffset(name, TexEnvVector2{st.x, st.y}, offset);
}

void Material::SetTextureScale(FastPropertyName name, const TexEnvVector2& scale)
{
    const ShaderVector4f st = GetTextureScaleAndOffset(name);
    SetTextureScaleAndOffset(name, scale, TexEnvVector2{st.z, st.w});
}

// Tells whether a missing property is worth a message. Without a loaded shader, or while the error
// or default runtime shader is in use, names are expected to be missing and the log stays quiet.
bool Material::ReportsMissingProperties() const
{
    Shader* shader = DereferenceShader(m_Shader);
    if (shader == nullptr)
        return false;
    const ParsedShader* parsed = shader->GetShaderFormShader();
    if (parsed == nullptr)
        return false;
    Shader* error = Shader::GetDefaultIfLoaded();
    if (error != nullptr && parsed == error->GetShaderFormShader())
        return false;
    return parsed != Shader::GetDefaultRuntimeShader();
}

void Material::ReportMissing(const char* kind, FastPropertyName name) const
{
    if (!ReportsMissingProperties())
        return;
    core::string message("Material doesn't have a ");
    message += kind;
    message += " property '";
    message += name.IsValid() ? name.GetName() : "";
    message += "'";
    // The instance id is passed along so that the message is tied to this material.
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kError, GetInstanceID());
}

// Reads the sheet and not the saved map, so it also sees values that are not saved. A name that is
// missing or of another kind is reported and yields 0.
float Material::GetFloat(FastPropertyName name)
{
    BuildIfNeeded();
    const int index = m_SharedData != nullptr ? m_SharedData->properties.FindPropertyOfKind(name, kShaderPropFloat) : -1;
    if (index < 0)
    {
        ReportMissing("float or range", name);
        return 0.0f;
    }
    return m_SharedData->properties.GetFloat(index);
}

// Any vector property qualifies, so a value written with SetVector can be read back here as a
// color.
ColorRGBAf Material::GetColor(FastPropertyName name)
{
    BuildIfNeeded();
    const int index = m_SharedData != nullptr ? m_SharedData->properties.FindPropertyOfKind(name, kShaderPropVector) : -1;
    if (index < 0)
    {
        ReportMissing("color", name);
        return ColorRGBAf();
    }
    const ShaderVector4f v = m_SharedData->properties.GetVector(index);
    return ColorRGBAf(v.x, v.y, v.z, v.w);
}

// Reads the saved map, unlike GetFloat and GetColor. A result of 0 can mean an entry with no
// texture assigned or a name that is not there; the second case is reported.
int32_t Material::GetTexture(FastPropertyName name)
{
    BuildIfNeeded();
    auto it = m_SavedProperties.m_TexEnvs.find(name.index);
    if (it == m_SavedProperties.m_TexEnvs.end())
    {
        ReportMissing("texture", name);
        return 0;
    }
    return it->second.m_Texture;
}

ShaderVector4f Material::GetTextureScaleAndOffset(FastPropertyName name)
{
    BuildIfNeeded();
    if (m_SharedData != nullptr)
    {
        // The sheet is asked first because it holds what drawing uses. The saved entry answers for
        // textures that the current shader does not declare, and a message appears only when both
        // lack the name.
        const int offset = m_SharedData->properties.FindProperty(name);
        if (offset >= 0)
            return ScaleOffsetOfSheetTexture(m_SharedData->properties, offset);
    }
    auto it = m_SavedProperties.m_TexEnvs.find(name.index);
    if (it != m_SavedProperties.m_TexEnvs.end())
        return ShaderVector4f{it->second.m_Scale.x, it->second.m_Scale.y, it->second.m_Offset.x, it->second.m_Offset.y};
    ReportMissing("texture", name);
    return ShaderVector4f{1, 1, 0, 0};
}

// Asks the sheet, so a value saved for some other shader does not count as a property of this
// material.
bool Material::HasProperty(FastPropertyName name)
{
    BuildIfNeeded();
    return m_SharedData != nullptr && m_SharedData->properties.HasProperty(name);
}

// ---------------------------------------------------------------------------
// Keywords.

void Material::MarkKeywordsChanged()
{
    EnsureSharedData();
    UnshareMaterialData();
    m_SharedData->flags |= kSharedMaterialStaleKeys;
}

void Material::EnableKeyword(const core::string& name)
{
    EnsureSharedData();
    UnshareMaterialData();
    const ShaderKeyword keyword = CreateShaderKeyword(name.c_str());
    // A negative keyword is one that could not be created. Returning when the keyword is already
    // on avoids marking the hashes stale for no change.
    if (keyword < 0 || m_SharedData->keywords.IsEnabled(keyword))
        return;
    m_SharedData->keywords.Enable(keyword);
    // The string is the lasting form: AwakeFromLoad and ResetShaderState parse the set from it
    // again, so a change made to the set alone would be lost there.
    ShaderKeywordSetToString(m_SharedData->keywords, m_ShaderKeywords);
    MarkKeywordsChanged();
}

void Material::DisableKeyword(const core::string& name)
{
    EnsureSharedData();
    UnshareMaterialData();
    const ShaderKeyword keyword = CreateShaderKeyword(name.c_str());
    if (keyword < 0 || !m_SharedData->keywords.IsEnabled(keyword))
        return;
    m_SharedData->keywords.Disable(keyword);
    ShaderKeywordSetToString(m_SharedData->keywords, m_ShaderKeywords);
    MarkKeywordsChanged();
}

bool Material::IsKeywordEnabled(const core::string& name) const
{
    if (m_SharedData == nullptr)
        return false;
    const ShaderKeyword keyword = CreateShaderKeyword(name.c_str());
    return keyword >= 0 && m_SharedData->keywords.IsEnabled(keyword);
}

// ---------------------------------------------------------------------------
// Passes.

int Material::GetPassCount()
{
    Shader* shader = GetShader();
    const ParsedShader* parsed = shader != nullptr ? shader->GetShaderFormShader() : nullptr;
    if (parsed == nullptr || parsed->subShaders.empty())
        return 0;
    // Clamps the active index into the list: with three subshaders, -1 gives 0 and 7 gives 2. The
    // empty list is ruled out above, because size() - 1 would wrap around for it.
    const size_t active = std::min(static_cast<size_t>(std::max(parsed->activeSubShader, 0)), parsed->subShaders.size() - 1);
    return static_cast<int>(parsed->subShaders[active]->passes.size());
}

// Takes the subshader from the caller and not from the shader's active one. An index out of range,
// or a shader without a parsed form, gives -1 and leaves the context as it was.
int Material::SetPass(int passIndex, PassApplyContext& context, int subShaderIndex)
{
    Shader* shader = GetShader();
    ParsedShader* parsed = shader != nullptr ? shader->GetShaderFormShader() : nullptr;
    if (parsed == nullptr || subShaderIndex < 0 || static_cast<size_t>(subShaderIndex) >= parsed->subShaders.size())
        return -1;
    ParsedSubShader* sub = parsed->subShaders[static_cast<size_t>(subShaderIndex)];
    if (passIndex < 0 || static_cast<size_t>(passIndex) >= sub->passes.size())
        return -1;
    return ApplyPass(*sub->passes[static_cast<size_t>(passIndex)], context, shader, passIndex);
}

int Material::ApplyPass(ParsedPass& pass, PassApplyContext& context, Shader* shader, int passIndex,
    ParsedSubProgram* output[kPassProgramSlots])
{
    (void)passIndex;
    // The context belongs to the caller and outlives this pass. Its keywords are put back before
    // returning, so this material's keywords do not reach the next draw.
    const ShaderKeywordSet saved = context.keywords;
    BuildIfNeeded();
    // Setters mark the hashes and do not recompute them, so this has to happen before stateKey is
    // used below. A build that has just run has already cleared the mark.
    if (m_SharedData != nullptr && (m_SharedData->flags & kSharedMaterialStaleKeys) != 0)
        UpdateStateKeys();
    int result = -1;
    if (m_SharedData != nullptr)
    {
        // The material's keywords are added to those of the context and none are removed: a
        // context word of 0x1 and a material word of 0x4 give 0x5.
        for (int w = 0; w < 4; ++w)
            context.keywords.SetWord(w, context.keywords.GetWord(w) | m_SharedData->keywords.GetWord(w));
        const int subShader = shader != nullptr ? static_cast<int>(shader->GetActiveSubShaderIndex()) : 0;
        result = pass.ApplyPass(m_SharedData->stateKey, &m_SharedData->properties, context, shader, subShader, nullptr, output, nullptr);
    }
    context.keywords = saved;
    return result;
}

// The caller receives a reference of its own and must release it. While it is held, a setter on
// this material finds a count above 1 and moves to a copy, so the caller's block keeps its values.
SharedMaterialData* Material::AcquireSharedMaterialData()
{
    BuildIfNeeded();
    // A build without any parsed shader can leave no block, so one is made here and the result is
    // not null, though it may be unbuilt.
    EnsureSharedData();
    if ((m_SharedData->flags & kSharedMaterialStaleKeys) != 0)
        UpdateStateKeys();
    m_SharedData->AddRef();
    return m_SharedData;
}

// Neither builds nor recomputes anything; null tells the caller that the block must first be
// prepared by AcquireSharedMaterialData.
SharedMaterialData* Material::TryAcquireSharedMaterialData()
{
    if (!IsSharedMaterialDataReady())
        return nullptr;
    m_SharedData->AddRef();
    return m_SharedData;
}

// The flag test wants bit 0 set and bit 2 clear, so 1 and 3 pass while 4 and 5 fail.
bool Material::IsSharedMaterialDataReady() const
{
    // Data built against the default while the material's own shader was
    // not there yet (a shader later in the same file) is not ready: the
    // main thread builds it again once the shader is.
    return m_SharedData != nullptr && (m_SharedData->flags & 5) == 1 && m_SharedData->shader != nullptr &&
           m_SharedData->shader->GetInstanceID() == m_Shader;
}

// Covers the shader, the keywords and the saved properties, but not values that live in the sheet
// alone. Names and textures go in as indices and instance ids, not as text, and entries are taken
// in map order.
uint32_t Material::ComputeCRC() const
{
    // Starting from all ones and inverting at the end is the usual CRC-32 convention.
    uint32_t crc = 0xFFFFFFFFu;
    MaterialCrcValue(crc, m_Shader);
    ShaderKeywordSet keywords;
    if (m_SharedData != nullptr)
        keywords = m_SharedData->keywords;
    // The four words are hashed even without a block, as an empty set, so a material with no block
    // and one with no keywords contribute the same bytes.
    for (int w = 0; w < 4; ++w)
        MaterialCrcValue(crc, keywords.GetWord(w));
    for (const auto& t : m_SavedProperties.m_TexEnvs)
    {
        MaterialCrcValue(crc, t.first);
        MaterialCrcValue(crc, t.second.m_Scale.x);
        MaterialCrcValue(crc, t.second.m_Scale.y);
        MaterialCrcValue(crc, t.second.m_Offset.x);
        MaterialCrcValue(crc, t.second.m_Offset.y);
        MaterialCrcValue(crc, t.second.m_Texture);
    }
    for (const auto& f : m_SavedProperties.m_Floats)
    {
        MaterialCrcValue(crc, f.first);
        MaterialCrcValue(crc, f.second);
    }
    for (const auto& c : m_SavedProperties.m_Colors)
    {
        MaterialCrcValue(crc, c.first);
        MaterialCrcValue(crc, c.second);
    }
    return ~crc;
}

// Ids of 0 are passed on as well, for a missing shader or an empty texture slot, so the callback
// has to accept them.
void Material::MarkReferencedObjects(void (*mark)(void* userData, int32_t instanceID), void* userData) const
{
    mark(userData, m_Shader);
    for (const auto& t : m_SavedProperties.m_TexEnvs)
        mark(userData, t.second.m_Texture);
}

// Keeps overrideTags sorted by tag id with one entry per tag, as lower_bound requires: setting tag
// 3 in a list with 2 and 5 inserts it between them. A value of 0 or less removes the entry, and
// removing an absent tag does nothing.
void Material::SetOverrideTag(ShaderTagID tag, ShaderTagID value)
{
    EnsureSharedData();
    UnshareMaterialData();
    auto& tags = m_SharedData->overrideTags;
    auto it = std::lower_bound(tags.begin(), tags.end(), tag,
        [](const std::pair<ShaderTagID, ShaderTagID>& p, ShaderTagID t) { return p.first < t; });
    const bool present = it != tags.end() && it->first == tag;
    if (value <= 0)
    {
        if (present)
            tags.erase(it);
        return;
    }
    if (present)
        it->second = value;
    else
        tags.insert(it, {tag, value});
}

ShaderTagID Material::GetOverrideTag(ShaderTagID tag) const
{
    if (m_SharedData == nullptr)
        return kShaderTagInvalid;
    for (const auto& p : m_SharedData->overrideTags)
        if (p.first == tag)
            return p.second;
    return kShaderTagInvalid;
}

// The sheet is counted once it is built. Materials that share a block each count it in full.
int64_t Material::GetRuntimeMemorySize() const
{
    int64_t size = NamedObject::GetRuntimeMemorySize();
    if (m_SharedData != nullptr && m_SharedData->IsBuilt())
        size += static_cast<int64_t>(m_SharedData->properties.GetSerializedSize() + sizeof(ShaderPropertySheet));
    return size;
}

bool Material::FillPerMaterialConstantBuffer(std::vector<uint8_t>& out)
{
    BuildIfNeeded();
    Shader* shader = DereferenceShader(m_Shader);
    // A negative size means the shader has no per-material layout, and the caller gets false with
    // the output untouched.
    if (shader == nullptr || m_SharedData == nullptr || shader->GetPerMaterialBufferSize() < 0)
        return false;
    // Zero filling gives a defined value to gaps and to properties that the sheet lacks, since the
    // loop skips those.
    out.assign(static_cast<size_t>(shader->GetPerMaterialBufferSize()), 0);
    const ShaderPropertySheet& sheet = m_SharedData->properties;
    static const ShaderPropertyKind kKinds[3] = {kShaderPropFloat, kShaderPropVector, kShaderPropMatrix};
    for (const PerMaterialLayoutEntry& e : shader->GetPerMaterialLayout())
    {
        if (e.kind < 0 || e.kind > 2 || e.offset < 0 || e.size <= 0)
            continue;
        const int index = sheet.FindPropertyOfKind(MaterialPropertyName(e.nameId), kKinds[e.kind]);
        if (index < 0)
            continue;
        // Counts the four-byte words that the sheet can supply, treating a property that is not an
        // array as one element. A 16-byte element with an array size of 3 gives 16 / 4 * 3 = 12
        // words; a layout size of 8 then copies 8.
        const size_t available = kShaderPropElementBytes[kKinds[e.kind]] / 4 * static_cast<size_t>(std::max(1, sheet.GetArraySize(index)));
        size_t words = std::min(static_cast<size_t>(e.size), available);
        // Never past the end of the buffer the layout sized.
        if (static_cast<size_t>(e.offset) >= out.size())
            continue;
        // Offsets are in bytes and sizes in words. In a 64-byte buffer an entry at offset 56 has
        // room for (64 - 56) / 4 = 2 words, whatever its size says.
        words = std::min(words, (out.size() - static_cast<size_t>(e.offset)) / 4);
        const float* values = sheet.GetFloatValues(index);
        for (size_t w = 0; w < words; ++w)
        {
            uint8_t* to = out.data() + e.offset + 4 * w;
            if (e.integer)
            {
                // Integer fields get the converted number and not the float's bits: 3.0 is stored
                // as the integer 3 and 2.7 as 2. The copy goes through memcpy because the target
                // is a plain byte buffer.
                const int32_t i = static_cast<int32_t>(values[w]);
                std::memcpy(to, &i, 4);
            }
            else
                std::memcpy(to, &values[w], 4);
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Built-in materials.

namespace
{
Material* CreateBuiltinMaterial(const char* shaderName)
{
    Shader* shader = nullptr;
    if (ScriptMapper* mapper = GetScriptMapper())
        shader = mapper->FindShader(core::string(shaderName));
    // A shader that cannot be found, or a missing mapper, falls back to the default shader. That
    // may be null too, which CreateMaterial accepts.
    if (shader == nullptr)
        shader = Shader::GetDefault();
    return Material::CreateMaterial(shader, 61);
}
}  // namespace

namespace
{
// A built-in material made on first use and made again once it was
// destroyed (its instance id no longer names it), so no caller gets a
// pointer to a freed object.
Material* LiveBuiltinMaterial(Material*& cached, int32_t& id, const char* shaderName)
{
    if (cached == nullptr || Object::IDToPointer(id) != cached)
    {
        cached = CreateBuiltinMaterial(shaderName);
        id = cached != nullptr ? cached->GetInstanceID() : 0;
    }
    return cached;
}
// ClearBuiltinMaterials leaves these ids alone, since a null pointer by itself makes
// LiveBuiltinMaterial create a new object.
int32_t g_DefaultMaterialID = 0;
int32_t g_StencilWriteMaterialID = 0;
}  // namespace

Material* Material::GetDefaultMaterial() { return LiveBuiltinMaterial(g_DefaultMaterial, g_DefaultMaterialID, "Standard"); }

Material* Material::GetStencilWriteMaterial()
{
    return LiveBuiltinMaterial(g_StencilWriteMaterial, g_StencilWriteMaterialID, "Hidden/Internal-StencilWrite");
}

// The pipeline's material comes first; the built-in one is used when no query is installed or the
// query returns null.
Material* Material::GetDefaultMaterialForRenderer()
{
    if (g_PipelineDefaultMaterial != nullptr)
        if (Material* material = g_PipelineDefaultMaterial(0))
            return material;
    return GetDefaultMaterial();
}

// Null until CreatePlaceholderMaterial has run; unlike the two materials above, it is not made on
// demand.
Material* Material::GetPlaceholderMaterial()
{
    return g_PlaceholderMaterial;
}

void Material::CreatePlaceholderMaterial()
{
    if (g_PlaceholderMaterial != nullptr)
        return;
    g_PlaceholderMaterial = NewMaterialObject(61);
}

// Forgets the pointers without destroying the objects.
void Material::ClearBuiltinMaterials()
{
    g_DefaultMaterial = nullptr;
    g_StencilWriteMaterial = nullptr;
    g_PlaceholderMaterial = nullptr;
}

// Replaces the shader pointer in each material's block with the error shader, or with null if that
// is not loaded. The id in m_Shader stays, so when a shader is found under that id again,
// NeedsBuild asks for a rebuild.
void ResetMaterialsUsingShader(Shader* shader)
{
    std::vector<Object*> materials;
    Object::FindObjectsOfType(TypeOf<Material>(), materials);
    Shader* error = Shader::GetDefaultIfLoaded();
    for (Object* o : materials)
    {
        Material* material = static_cast<Material*>(o);
        // Done before the pointer is fetched, so the write below goes to a block that this
        // material alone holds.
        material->UnshareMaterialData();
        SharedMaterialData* data = const_cast<SharedMaterialData*>(material->GetSharedMaterialData());
        if (data != nullptr && data->shader == shader)
            data->shader = error;
    }
}

// ---------------------------------------------------------------------------
// Serialized form.

namespace
{
using namespace shaderserialize;

// The wrappers from here on give values the type names and field names of the stored form. Those
// strings and the order of the fields are part of the file format, so changing them would break
// existing files.
struct StoredTextureReference
{
    int32_t m_InstanceID = 0;
    static const char* GetTypeString() { return "PPtr<Texture>"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.TransferPPtr(m_InstanceID);
    }
};

struct StoredVector2
{
    // Points at the caller's vector, so reading fills it directly; the vector must outlive the
    // transfer.
    TexEnvVector2* value;
    static const char* GetTypeString() { return "Vector2f"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(value->x, "x");
        transfer.Transfer(value->y, "y");
    }
};

struct StoredTexEnv
{
    ZeruzTexEnv env;
    static const char* GetTypeString() { return "ZeruzTexEnv"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        // The id is lent to a wrapper that carries the reference's type name and is copied back
        // afterwards, which matters when reading and changes nothing when writing.
        StoredTextureReference texture{env.m_Texture};
        transfer.Transfer(texture, "m_Texture");
        env.m_Texture = texture.m_InstanceID;
        StoredVector2 scale{&env.m_Scale};
        transfer.Transfer(scale, "m_Scale", kTransferAsArrayEntryFlag);
        StoredVector2 offset{&env.m_Offset};
        transfer.Transfer(offset, "m_Offset", kTransferAsArrayEntryFlag);
    }
};

// Has no Transfer of its own: TransferStoredValue reads the number directly under "second", with
// no record around it.
struct StoredFloat
{
    float value = 0.0f;
    static const char* GetTypeString() { return "float"; }
};

struct StoredColor
{
    ColorRGBAf color;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(color.r, "r");
        transfer.Transfer(color.g, "g");
        transfer.Transfer(color.b, "b");
        transfer.Transfer(color.a, "a");
    }
};

struct StoredShaderReference
{
    int32_t m_InstanceID = 0;
    static const char* GetTypeString() { return "PPtr<Shader>"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.TransferPPtr(m_InstanceID);
    }
};

// A map entry as stored: the name's text and the value.
template<class V>
struct StoredEntry
{
    // Files hold the property's text, because the in-memory key is an index and not a name.
    core::string first;
    V second{};
    static const char* GetTypeString() { return "pair"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second", std::is_same_v<V, StoredColor> ? uint32_t(kTransferAsArrayEntryFlag) : 0u);
    }
};

// The key of a saved property as files before version 3 stored it.
struct StoredLegacyPropertyName
{
    core::string name;
    static const char* GetTypeString() { return "FastPropertyName"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(name, "name");
    }
};

template<class V>
void TransferStoredValue(SafeBinaryReader& transfer, V& value)
{
    if constexpr (std::is_same_v<V, StoredFloat>)
        transfer.Transfer(value.value, "second");
    else
        transfer.Transfer(value, "second", kTransferAsArrayEntryFlag);
}

// One saved-property map read by name.  The entry record is set up once and
// reused, so a field missing from a stored entry keeps the previous entry's
// value (the first entry's value part starts at zero).
template<class V, class M, class Convert>
void SafeReadPropertyMap(SafeBinaryReader& transfer, const char* name, bool legacyKeys, M& map, Convert convert)
{
    // A map that is absent from the file leaves the target as it was; it is cleared only once its
    // array has been opened.
    if (transfer.BeginTransfer(name, "map", nullptr, true) == 0)
        return;
    int32_t size = 0;
    if (transfer.BeginArrayTransfer("Array", "Array", size))
    {
        map.clear();
        int32_t key = -1;
        V value{};
        CachedReader& cache = transfer.GetCachedReader();
        // The bounds test ends the loop when the stored size promises more entries than the data
        // holds.
        for (int32_t i = 0; i < size && !cache.IsOutOfBounds(); ++i)
        {
            if (transfer.BeginTransfer("data", "pair", nullptr, true) == 0)
                continue;
            // Older files wrap the name in a record of its own, which has to be opened and closed
            // around the text; newer ones store the text directly.
            if (legacyKeys)
            {
                StoredLegacyPropertyName legacy;
                if (transfer.BeginTransfer("first", "FastPropertyName", nullptr, true) != 0)
                {
                    transfer.Transfer(legacy.name, "name");
                    if (transfer.DidReadLastProperty())
                        key = FastPropertyName(legacy.name.c_str()).index;
                    transfer.EndTransfer();
                }
            }
            else
            {
                core::string text;
                transfer.Transfer(text, "first");
                if (transfer.DidReadLastProperty())
                    key = FastPropertyName(text.c_str()).index;
            }
            TransferStoredValue(transfer, value);
            transfer.EndTransfer();
            // emplace keeps the first of two entries with the same name.
            map.emplace(key, convert(value));
        }
        transfer.EndArrayTransfer();
    }
    transfer.EndTransfer();
}

template<class M, class V, class Convert>
void FillPropertyMap(M& map, const std::vector<StoredEntry<V>>& stored, Convert convert)
{
    map.clear();
    for (const auto& entry : stored)
        map.emplace(FastPropertyName(entry.first.c_str()).index, convert(entry.second));
}

// Sorts by the name's text because the index order depends on how names were numbered in this run;
// the same contents are thus written in the same order each time.
template<class M, class V, class Convert>
std::vector<StoredEntry<V>> SortedByName(const M& map, Convert convert)
{
    std::vector<StoredEntry<V>> out;
    out.reserve(map.size());
    for (const auto& entry : map)
        out.push_back(StoredEntry<V>{core::string(MaterialPropertyName(entry.first).GetName()), convert(entry.second)});
    std::sort(out.begin(), out.end(),
        [](const auto& a, const auto& b) { return std::strcmp(a.first.c_str(), b.first.c_str()) < 0; });
    return out;
}

struct StoredPropertySheet
{
    ZeruzPropertySheet* sheet;
    static const char* GetTypeString() { return "ZeruzPropertySheet"; }

    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.SetVersion(3);
        const auto toEnv = [](const ZeruzTexEnv& e) { return StoredTexEnv{e}; };
        const auto fromEnv = [](const StoredTexEnv& e) { return e.env; };
        const auto toColor = [](const ColorRGBAf& c) { return StoredColor{c}; };
        const auto fromColor = [](const StoredColor& c) { return c.color; };
        const auto same = [](float f) { return f; };
        if constexpr (kIsSafeReader<TF>)
        {
            // Versions up to 2 use the nested form of the key.
            const bool legacy = transfer.IsVersionSmallerOrEqual(2);
            SafeReadPropertyMap<StoredTexEnv>(transfer, "m_TexEnvs", legacy, sheet->m_TexEnvs, fromEnv);
            SafeReadPropertyMap<StoredFloat>(transfer, "m_Floats", legacy, sheet->m_Floats,
                [](const StoredFloat& f) { return f.value; });
            SafeReadPropertyMap<StoredColor>(transfer, "m_Colors", legacy, sheet->m_Colors, fromColor);
        }
        else if constexpr (std::is_same_v<TF, PPtrRemapper>)
        {
            // Remapping is concerned with object references alone, so just the texture ids are
            // visited and updated in place; floats, colors and keys stay as they are.
            for (auto& entry : sheet->m_TexEnvs)
            {
                StoredTextureReference texture{entry.second.m_Texture};
                transfer.Transfer(texture, "data");
                entry.second.m_Texture = texture.m_InstanceID;
            }
        }
        else
        {
            auto envs = SortedByName<decltype(sheet->m_TexEnvs), StoredTexEnv>(sheet->m_TexEnvs, toEnv);
            auto floats = SortedByName<decltype(sheet->m_Floats), float>(sheet->m_Floats, same);
            auto colors = SortedByName<decltype(sheet->m_Colors), StoredColor>(sheet->m_Colors, toColor);
            if constexpr (TF::IsReading())
            {
                // The three arrays are read in the same order as the branch below writes them. The
                // maps are refilled from the lists afterwards, turning text back into indices.
                ReadRecordArray(transfer, envs, "m_TexEnvs");
                ReadRecordArray(transfer, floats, "m_Floats");
                ReadRecordArray(transfer, colors, "m_Colors");
                FillPropertyMap(sheet->m_TexEnvs, envs, fromEnv);
                FillPropertyMap(sheet->m_Floats, floats, same);
                FillPropertyMap(sheet->m_Colors, colors, fromColor);
            }
            else
            {
                transfer.TransferWithTypeString(envs, "m_TexEnvs", "map");
                transfer.TransferWithTypeString(floats, "m_Floats", "map");
                transfer.TransferWithTypeString(colors, "m_Colors", "map");
            }
        }
    }
};
}  // namespace

// Turns stored text into tag ids. The file lists tags by text while overrideTags is ordered by id,
// so each one is inserted at its sorted place. If a name occurs twice, the last value wins; an
// empty value is kept as an entry with the invalid tag.
void Material::ReadStoredTags(const std::vector<std::pair<core::string, core::string>>& tags, const std::vector<core::string>& passes)
{
    EnsureSharedData();
    UnshareMaterialData();
    m_SharedData->overrideTags.clear();
    for (const auto& t : tags)
    {
        const ShaderTagID name = GetShaderTagID(t.first);
        const ShaderTagID value = t.second.empty() ? kShaderTagInvalid : GetShaderTagID(t.second);
        auto& list = m_SharedData->overrideTags;
        auto it = std::lower_bound(list.begin(), list.end(), name,
            [](const std::pair<ShaderTagID, ShaderTagID>& p, ShaderTagID id) { return p.first < id; });
        if (it != list.end() && it->first == name)
            it->second = value;
        else
            list.insert(it, {name, value});
    }
    m_SharedData->disabledPasses.clear();
    for (const core::string& p : passes)
        m_SharedData->disabledPasses.push_back(GetShaderTagID(p));
}

// One routine serves writing, reading and reference remapping, so the order of the calls is the
// layout of the file. Reading restores the serialized fields, tags and disabled passes;
// AwakeFromLoad then derives the keywords and the sheet from them.
template<class TF>
void Material::Transfer(TF& transfer)
{
    transfer.SetVersion(6);
    NamedObject::Transfer(transfer);
    if constexpr (std::is_same_v<TF, StreamedBinaryWriter>)
    {
        // The file always holds a value for every declared property.
        if (NeedsBuild())
        {
            Shader* shader = DereferenceShader(m_Shader);
            if (shader != nullptr && shader->GetShaderFormShader() != nullptr && shader->GetShaderFormShader()->defaults != nullptr)
                AddShaderDefaults(*shader->GetShaderFormShader()->defaults);
        }
    }
    StoredShaderReference shaderRef{m_Shader};
    transfer.Transfer(shaderRef, "m_Shader");
    // Takes over the id after a read or a remap; after a write it is the same id.
    m_Shader = shaderRef.m_InstanceID;
    if constexpr (std::is_same_v<TF, PPtrRemapper>)
    {
        // Besides the shader, the saved textures are the references held here, so the remaining
        // fields are skipped.
        StoredPropertySheet saved{&m_SavedProperties};
        saved.Transfer(transfer);
        return;
    }
    else
    {
        bool readKeywords = true;
        // Files up to version 3 do not have their keyword field read here, and m_ShaderKeywords
        // keeps its value.
        if constexpr (kIsSafeReader<TF>)
            readKeywords = !transfer.IsVersionSmallerOrEqual(3);
        if (readKeywords)
            transfer.Transfer(m_ShaderKeywords, "m_ShaderKeywords");
        transfer.Transfer(m_LightmapFlags, "m_LightmapFlags");
        transfer.Transfer(m_EnableInstancingVariants, "m_EnableInstancingVariants");
        // The flag pads the stream after the two bools, so the integer that follows starts
        // aligned.
        transfer.Transfer(m_DoubleSidedGI, "m_DoubleSidedGI", kAlignBytesFlag);
        transfer.Transfer(m_CustomRenderQueue, "m_CustomRenderQueue");

        std::vector<std::pair<core::string, core::string>> tags;
        std::vector<core::string> passes;
        if constexpr (TF::IsWriting())
        {
            if (m_SharedData != nullptr)
            {
                for (const auto& t : m_SharedData->overrideTags)
                    tags.emplace_back(GetShaderTagName(t.first), GetShaderTagName(t.second));
                // The block orders tags by id; sorting by text makes the written order independent
                // of how ids were given out.
                std::sort(tags.begin(), tags.end(),
                    [](const auto& a, const auto& b) { return std::strcmp(a.first.c_str(), b.first.c_str()) < 0; });
                for (ShaderTagID id : m_SharedData->disabledPasses)
                    passes.push_back(GetShaderTagName(id));
            }
        }
        if constexpr (TF::IsReading() && !kIsSafeReader<TF>)
        {
            ReadRecordArray(transfer, tags, "stringTagMap");
            ReadRecordArray(transfer, passes, "disabledShaderPasses");
            transfer.Align();
        }
        else
        {
            transfer.TransferWithTypeString(tags, "stringTagMap", "map");
            TransferAlignedVector(transfer, passes, "disabledShaderPasses");
        }
        // Stores the lists in the block before any build. AwakeFromLoad resets the keywords and
        // properties but leaves the tags and disabled passes in place.
        if constexpr (TF::IsReading())
            ReadStoredTags(tags, passes);

        StoredPropertySheet saved{&m_SavedProperties};
        TransferRecord(transfer, saved, "m_SavedProperties");
    }
}
ZERUZ_IMPLEMENT_TRANSFER(Material)

void RegisterMaterialClass()
{
    static uint32_t s_RegisteredIn = 0;
    // Makes a repeated call harmless: the class and the hook below are registered once for each
    // registration that BeginClassRegistration lets through.
    if (!BeginClassRegistration(s_RegisteredIn))
        return;
    RegisterObjectClass(&Material::s_TypeRecord, {"Material", "", 21, TypeOf<NamedObject>(), false, false},
        &ProduceObjectOfClass<Material>, sizeof(Material), "Core");
    // Lets the shader side clear its pointer out of the materials. UpdatePropertyState depends on
    // this, as it reads the id through the block's shader pointer without looking the object up
    // first.
    SetShaderMaterialRefreshHook(&ResetMaterialsUsingShader);
}
