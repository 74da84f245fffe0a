/*
 * Thin wrappers let command buffers and blits work on materials, keywords and property sheets
 * through plain pointers, ids and float arrays, without including the shader headers. A caller
 * looks up a material by instance id, wraps its drawing in a keyword scope, sets a pass, and
 * writes values into either a global sheet or a blit's own sheet. Name ids and texture instance
 * ids are turned into the sheet's own types here. References taken through the acquire, add-ref
 * and create functions have to be given back through their counterparts.
 */
#include "Runtime/Graphics/CommandBuffer/CommandBufferShading.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/TextureBindingAnswers.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Shaders/GpuPrograms/PassPrograms.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// Wraps an id that is already resolved, so no string is looked up. The id is taken as it stands,
// with no check.
FastPropertyName CommandShadingName(int32_t id)
{
    FastPropertyName name;
    name.index = id;
    return name;
}

const TexturePropertyNames& CommandShadingMainTexNames()
{
    // Built on the first call and kept for the life of the process, so the names are not looked up
    // during static initialization.
    static const TexturePropertyNames s_Names = [] {
        TexturePropertyNames names(FastPropertyName("_MainTex"));
        names.scaleOffset = FastPropertyName("_MainTex_ST");
        names.texelSize = FastPropertyName("_MainTex_TexelSize");
        names.hdr = FastPropertyName("_MainTex_HDR");
        return names;
    }();
    return s_Names;
}
}  // namespace

Material* CommandMaterialOf(int32_t instanceID)
{
    // Null for id 0, for an id that yields no object and for an object of another type, so callers
    // can use the result as a test that a remembered id still names a material.
    return instanceID != 0 ? dynamic_cast<Material*>(Object::IDToPointer(instanceID)) : nullptr;
}

int CommandMaterialPassCount(Material& material)
{
    return material.GetPassCount();
}

// The given shader does not replace the material's own. It serves only to pick the subshader
// index, with the material's shader as fallback and index 0 when there is neither.
int CommandMaterialSetPass(Material& material, int pass, PassApplyContext& context, const Shader* shader)
{
    const Shader* s = shader != nullptr ? shader : material.GetShader();
    return material.SetPass(pass, context, s != nullptr ? static_cast<int>(s->GetActiveSubShaderIndex()) : 0);
}

Shader* CommandMaterialShader(const Material& material)
{
    return material.GetShader();
}

const char* CommandMaterialName(const Material& material)
{
    return material.GetName();
}

bool CommandMaterialHasProperty(Material& material, const char* name)
{
    return material.HasProperty(FastPropertyName(name));
}

bool CommandMaterialEnablesInstancing(const Material& material)
{
    return material.GetEnableInstancingVariants();
}

SharedMaterialData* CommandMaterialAcquireData(Material& material)
{
    return material.AcquireSharedMaterialData();
}

// Gives back the reference taken by CommandMaterialAcquireData; null is accepted.
void CommandMaterialReleaseData(SharedMaterialData* data)
{
    if (data != nullptr)
        data->Release();
}

const SharedMaterialData* CommandMaterialCurrentData(const Material& material)
{
    return material.GetSharedMaterialData();
}

// The old words are saved even when data is null, because the destructor writes all four back
// regardless. For example, a context word 0101 and a material word 0011 give 0111 inside the scope
// and 0101 again after it.
CommandKeywordScope::CommandKeywordScope(PassApplyContext& context, const SharedMaterialData* data) : m_Context(context)
{
    for (int w = 0; w < 4; ++w)
    {
        m_Saved[w] = context.keywords.GetWord(w);
        if (data != nullptr)
            context.keywords.SetWord(w, m_Saved[w] | data->keywords.GetWord(w));
    }
}

// Whole words are restored, so a keyword switched on or off in this context during the scope is
// undone as well.
CommandKeywordScope::~CommandKeywordScope()
{
    for (int w = 0; w < 4; ++w)
        m_Context.keywords.SetWord(w, m_Saved[w]);
}

void CommandSetKeyword(PassApplyContext& context, int keyword, bool enable)
{
    // An index outside 0 to kMaxShaderKeywords - 1 is ignored, so -1 can stand for "no keyword";
    // CommandIsKeywordEnabled answers false for the same range.
    if (keyword < 0 || keyword >= kMaxShaderKeywords)
        return;
    if (enable)
        context.keywords.Enable(keyword);
    else
        context.keywords.Disable(keyword);
}

bool CommandIsKeywordEnabled(const PassApplyContext& context, int keyword)
{
    return keyword >= 0 && keyword < kMaxShaderKeywords && context.keywords.IsEnabled(keyword);
}

PassApplyContext& CommandDefaultContext()
{
    return GetDefaultPassContext();
}

ShaderPropertySheet& CommandGlobalsOf(PassApplyContext& context)
{
    // The context holds a pointer to const, while callers need to write, hence the cast. It is
    // valid only while the sheet behind the pointer was not itself created const.
    if (context.globalProperties != nullptr && context.globalProperties != &GetGlobalShaderProperties())
        return const_cast<ShaderPropertySheet&>(*context.globalProperties);
    return GetGlobalShaderProperties();
}

void CommandSheetSetFloat(ShaderPropertySheet& sheet, int32_t nameID, float value)
{
    sheet.SetFloat(CommandShadingName(nameID), 0, value);
}

void CommandSheetSetVector(ShaderPropertySheet& sheet, int32_t nameID, const float value[4])
{
    sheet.SetVector(CommandShadingName(nameID), ShaderVector4f{value[0], value[1], value[2], value[3]}, 0);
}

void CommandSheetSetMatrix(ShaderPropertySheet& sheet, int32_t nameID, const float value[16])
{
    Matrix4x4f m;
    std::memcpy(m.m_Data, value, sizeof(m.m_Data));
    sheet.SetMatrix(CommandShadingName(nameID), m, 0);
}

void CommandSheetSetBuffer(ShaderPropertySheet& sheet, int32_t nameID, int32_t buffer)
{
    sheet.SetBuffer(CommandShadingName(nameID), buffer, 0);
}

void CommandSheetSetArray(ShaderPropertySheet& sheet, int32_t nameID, int kind, const void* values, int count)
{
    // Every kind other than 0 and 1 is treated as matrices, so values must then hold 16 floats per
    // element; count is in elements, not floats.
    const ShaderPropertyKind k = kind == 0 ? kShaderPropFloat : kind == 1 ? kShaderPropVector : kShaderPropMatrix;
    sheet.SetArray(CommandShadingName(nameID), k, values, count);
}

// An id that yields no texture still writes the property, with null, so an earlier binding under
// that name does not linger. BlitSheetBindMainTex differs: it leaves the sheet untouched.
void CommandSheetSetTexture(ShaderPropertySheet& sheet, int32_t nameID, int32_t textureInstanceID)
{
    TextureBindingAnswers answers;
    if (textureInstanceID != 0 && GetTextureBindingFacts(textureInstanceID, answers.facts))
        sheet.SetTextureByName(CommandShadingName(nameID), &answers);
    else
        sheet.SetTextureByName(CommandShadingName(nameID), nullptr);
}

bool CommandSheetGetVector(const ShaderPropertySheet& sheet, int32_t nameID, float out[4])
{
    const int offset = sheet.FindVectorValue(CommandShadingName(nameID));
    // A negative offset means the sheet has no such vector; out then keeps what the caller put in
    // it.
    if (offset < 0)
        return false;
    std::memcpy(out, static_cast<const uint8_t*>(sheet.GetValuePtr(offset)), sizeof(float) * 4);
    return true;
}

void CommandSheetAddRef(const ShaderPropertySheet* sheet)
{
    if (sheet != nullptr)
        sheet->AddRef();
}

void CommandSheetRelease(const ShaderPropertySheet* sheet)
{
    if (sheet != nullptr)
        sheet->Release();
}

ShaderPropertySheet* CreateBlitPropertySheet()
{
    // The device's render thread may hold the last reference, so the sheet
    // cannot live in the main thread's temporary allocator.
    ShaderPropertySheet* sheet = ZERUZ_NEW(ShaderPropertySheet, kMemShader, kMemShader);
    sheet->Reserve(8);
    sheet->ReserveValues(160);
    return sheet;
}

// Drops the creator's reference instead of deleting, since another holder may still be using the
// sheet.
void DestroyBlitPropertySheet(ShaderPropertySheet* sheet)
{
    if (sheet != nullptr)
        sheet->Release();
}

// With id 0 or an id without texture facts nothing is written, so the sheet does not override
// _MainTex.
void BlitSheetBindMainTex(ShaderPropertySheet& sheet, int32_t textureInstanceID)
{
    TextureBindingAnswers answers;
    if (textureInstanceID != 0 && GetTextureBindingFacts(textureInstanceID, answers.facts))
        sheet.SetTexture(CommandShadingMainTexNames(), &answers);
}

void BlitSheetSetMainTexST(ShaderPropertySheet& sheet, const float scaleOffset[4])
{
    sheet.SetVector(CommandShadingMainTexNames().scaleOffset, ShaderVector4f{scaleOffset[0], scaleOffset[1], scaleOffset[2], scaleOffset[3]}, 0);
}

Material* CreateBlitMaterialForShader(Shader& shader)
{
    return Material::CreateMaterial(&shader, 61);
}

// Gives 0 for null, the same id that CommandMaterialOf maps back to null, so a failed creation can
// be stored like any other id.
int32_t BlitMaterialInstanceID(const Material* material)
{
    return material != nullptr ? material->GetInstanceID() : 0;
}
