// Materials: a shader bound to saved property values, keywords and a few
// flags.  What the renderer reads at draw time lives in a reference-counted
// SharedMaterialData; holders (render nodes, instancing layouts) keep the
// block alive, and a material about to change a block somebody else holds
// takes a private copy first.
//
// Thread rule: materials are created, changed and built on the main thread;
// holders release their references from any thread.
#pragma once
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GpuPrograms/PassPrograms.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderTags.h"

class ParsedPass;
class Shader;

struct TexEnvVector2
{
    float x = 0.0f;
    float y = 0.0f;
    friend bool operator==(const TexEnvVector2& a, const TexEnvVector2& b) { return a.x == b.x && a.y == b.y; }
};

struct ZeruzTexEnv
{
    TexEnvVector2 m_Scale{1.0f, 1.0f};
    TexEnvVector2 m_Offset{0.0f, 0.0f};
    int32_t m_Texture = 0;
};

// Keyed by the signed property name id.
struct ZeruzPropertySheet
{
    std::map<int32_t, ZeruzTexEnv> m_TexEnvs;
    std::map<int32_t, float> m_Floats;
    std::map<int32_t, ColorRGBAf> m_Colors;
};

enum SharedMaterialFlags : uint8_t
{
    kSharedMaterialBuilt = 1,
    kSharedMaterialInstancing = 2,
    kSharedMaterialStaleKeys = 4,
};

class SharedMaterialData : public ThreadSharedObject<SharedMaterialData>
{
public:
    explicit SharedMaterialData(MemLabelId label);
    SharedMaterialData(MemLabelId label, const SharedMaterialData& source);
    ~SharedMaterialData() override = default;

    bool IsBuilt() const { return (flags & kSharedMaterialBuilt) != 0 && shader != nullptr; }
    bool IsReady() const { return (flags & (kSharedMaterialBuilt | kSharedMaterialStaleKeys)) == kSharedMaterialBuilt; }

    Shader* shader = nullptr;
    ShaderPropertySheet properties;
    ShaderKeywordSet keywords;
    uint32_t shadowCasterHash = 0;
    uint32_t stateKey = 0;
    uint8_t flags = 0;
    int32_t ownerMaterial = 0;
    std::vector<ShaderTagID> disabledPasses;
    // Sorted by tag name id, one pair per name.
    std::vector<std::pair<ShaderTagID, ShaderTagID>> overrideTags;
};

// Where a texture instance id becomes something the sheet can bind; the
// texture library installs it.  Without it textures bind by id alone.
typedef const ShaderTextureQueries* (*MaterialTextureQuery)(int32_t textureInstanceID);
void SetMaterialTextureQuery(MaterialTextureQuery query);
MaterialTextureQuery GetMaterialTextureQuery();
// Binds the texture of that instance id (0 clears) to a sheet's property
// as a material binds its own: the global sheet binds its textures so too.
void BindSheetTextureByInstanceID(ShaderPropertySheet& sheet, FastPropertyName name, int32_t textureInstanceID);

// The texture-streaming refresh of a renderer whose own material changed.
typedef void (*MaterialStreamingRefresh)(int32_t rendererInstanceID);
void SetMaterialStreamingRefresh(MaterialStreamingRefresh refresh);

// The active render pipeline's default material, or null.
typedef class Material* (*RenderPipelineDefaultMaterialQuery)(int kind);
void SetRenderPipelineDefaultMaterialQuery(RenderPipelineDefaultMaterialQuery query);
// What the installed query answers for the kind; null without one.
class Material* GetRenderPipelineDefaultMaterialOfKind(int kind);

class Material : public NamedObject
{
    ZERUZ_OBJECT_TYPE(Material)
    ZERUZ_DECLARE_TRANSFER(Material)
public:
    explicit Material(MemLabelId label);
    ~Material() override;

    void CleanupBeforeDestroy() override;
    void AwakeFromLoad(int awakeMode) override;
    void Reset() override;
    int64_t GetRuntimeMemorySize() const override;

    static Material* CreateMaterial(Shader* shader, uint32_t hideFlags);
    static Material* CreateMaterialCopy(Material& source, uint32_t hideFlags);
    static Material* GetInstantiatedMaterial(Material* material, Object& renderer);

    void SetShader(Shader* shader);
    Shader* GetShader() const;
    int32_t GetShaderInstanceID() const { return m_Shader; }
    // Stores the reference as loading does; the material builds at its next use.
    void SetShaderInstanceID(int32_t id) { m_Shader = id; }
    void CopySettingsFrom(Material& source);

    void SetFloat(FastPropertyName name, float value);
    void SetColor(FastPropertyName name, const ColorRGBAf& color);
    void SetColorComponent(FastPropertyName name, int component, float value);
    void SetVector(FastPropertyName name, const ShaderVector4f& value);
    void SetMatrix(FastPropertyName name, const Matrix4x4f& value);
    void SetFloatArray(FastPropertyName name, const float* values, int count);
    void SetVectorArray(FastPropertyName name, const ShaderVector4f* values, int count);
    void SetMatrixArray(FastPropertyName name, const Matrix4x4f* values, int count);
    void SetTexture(FastPropertyName name, int32_t textureInstanceID);
    void SetTextureScaleAndOffset(FastPropertyName name, const TexEnvVector2& scale, const TexEnvVector2& offset);
    void SetTextureScaleAndOffsetComponent(FastPropertyName name, int component, float value);
    void SetTextureOffset(FastPropertyName name, const TexEnvVector2& offset);
    void SetTextureScale(FastPropertyName name, const TexEnvVector2& scale);

    float GetFloat(FastPropertyName name);
    ColorRGBAf GetColor(FastPropertyName name);
    // The instance id of the saved entry's texture; 0 when there is none.
    int32_t GetTexture(FastPropertyName name);
    ShaderVector4f GetTextureScaleAndOffset(FastPropertyName name);
    bool HasProperty(FastPropertyName name);

    void EnableKeyword(const core::string& name);
    void DisableKeyword(const core::string& name);
    bool IsKeywordEnabled(const core::string& name) const;
    const core::string& GetShaderKeywords() const { return m_ShaderKeywords; }
    // Un-shares and marks the keys stale, as keyword changes do.
    void MarkKeywordsChanged();

    int GetPassCount();
    int SetPass(int passIndex, PassApplyContext& context, int subShaderIndex);
    int ApplyPass(ParsedPass& pass, PassApplyContext& context, Shader* shader, int passIndex,
        ParsedSubProgram* output[kPassProgramSlots] = nullptr);

    SharedMaterialData* AcquireSharedMaterialData();
    SharedMaterialData* TryAcquireSharedMaterialData();
    bool IsSharedMaterialDataReady() const;
    const SharedMaterialData* GetSharedMaterialData() const { return m_SharedData; }

    uint32_t ComputeCRC() const;
    // Hands the shader and every saved texture, in key order, to mark.
    void MarkReferencedObjects(void (*mark)(void* userData, int32_t instanceID), void* userData) const;

    void SetOverrideTag(ShaderTagID tag, ShaderTagID value);
    ShaderTagID GetOverrideTag(ShaderTagID tag) const;
    void InvalidateProperties();
    void BuildProperties();
    void UpdateStateKeys();
    void UpdatePropertyState(FastPropertyName name);
    void UnshareMaterialData();

    int GetCustomRenderQueue() const { return m_CustomRenderQueue; }
    void SetCustomRenderQueue(int queue) { m_CustomRenderQueue = queue; }
    bool GetEnableInstancingVariants() const { return m_EnableInstancingVariants; }
    void SetEnableInstancingVariants(bool enable);
    bool GetDoubleSidedGI() const { return m_DoubleSidedGI; }
    void SetDoubleSidedGI(bool value) { m_DoubleSidedGI = value; }
    uint32_t GetLightmapFlags() const { return m_LightmapFlags; }
    void SetLightmapFlags(uint32_t flags) { m_LightmapFlags = flags; }
    int32_t GetOwnerRenderer() const { return m_OwnerRenderer; }
    ZeruzPropertySheet& GetSavedProperties() { return m_SavedProperties; }
    const ZeruzPropertySheet& GetSavedProperties() const { return m_SavedProperties; }

    // The per-material constant buffer of the built sheet laid out as the
    // shader's analysis found it; false without a layout.
    bool FillPerMaterialConstantBuffer(std::vector<uint8_t>& out);

    static Material* GetDefaultMaterial();
    static Material* GetStencilWriteMaterial();
    static Material* GetDefaultMaterialForRenderer();
    static Material* GetPlaceholderMaterial();
    static void CreatePlaceholderMaterial();
    static void ClearBuiltinMaterials();

private:
    void EnsureSharedData();
    // A material loaded before its shader was built against the default
    // shader: it is built again once its own shader is there.
    bool NeedsBuild() const;
    void BuildIfNeeded()
    {
        if (NeedsBuild())
            BuildProperties();
    }
    void ResetShaderState();
    void AddShaderDefaults(const ShaderPropertySheet& defaults);
    bool ReportsMissingProperties() const;
    void ReportMissing(const char* kind, FastPropertyName name) const;
    void ApplySetterEpilogue(FastPropertyName name);
    void ReadStoredTags(const std::vector<std::pair<core::string, core::string>>& tags, const std::vector<core::string>& passes);

    int32_t m_Shader = 0;
    int32_t m_CustomRenderQueue = -1;
    int32_t m_OwnerRenderer = 0;
    ZeruzPropertySheet m_SavedProperties;
    core::string m_ShaderKeywords;
    bool m_EnableInstancingVariants = false;
    bool m_DoubleSidedGI = false;
    uint32_t m_LightmapFlags = 4;
    SharedMaterialData* m_SharedData = nullptr;
};

// Every live material is made private; those whose data was built from the
// shader (or, for null, has no shader) get the error shader.
void ResetMaterialsUsingShader(Shader* shader);


void RegisterMaterialClass();
