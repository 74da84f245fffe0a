// The shader asset as stored: its parsed form and this device's compiled
// programs, picked from the per-platform entries of the stored program blob
// while the asset is read.  Building the runtime shader from them is done
// elsewhere.
//
// Thread rule: read on the loading thread before the object is published;
// everything else on the main thread.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/SerializedTypes.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Strings/String.h"

class IDecompressor;
class ParsedPass;
class ParsedShader;
class Shader;

// Where the runtime form comes from: installed by the shader runtime
// (RegisterShaderRuntime), which sits above this library.  Without it a
// shader never builds and draws nothing.
struct ShaderRuntimeHooks
{
    void (*construct)(Shader& shader);
    void (*build)(Shader& shader);
    void (*cleanup)(Shader& shader);
};
void SetShaderRuntimeHooks(const ShaderRuntimeHooks* hooks);

// Where a material property lies in the per-material constant buffer.
struct PerMaterialLayoutEntry
{
    int32_t nameId;
    int32_t kind;    // 0 scalar, 1 vector, 2 matrix
    int32_t offset;
    int32_t size;    // 32-bit words
    bool integer;
};
struct PerMaterialTexture
{
    int32_t nameId = -1;
    int32_t dimension = 0;
};
inline constexpr int kMaxPerMaterialTextures = 64;

// A texture reference of a shader ("PPtr<Texture>"), kept as an instance ID.
struct ShaderTextureReference
{
    int32_t m_InstanceID = 0;
    static const char* GetTypeString() { return "PPtr<Texture>"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The five stored fields that carry the per-platform program entries.
struct ShaderProgramBlobs
{
    std::vector<uint32_t> platforms;
    std::vector<uint32_t> offsets;
    std::vector<uint32_t> compressedLengths;
    std::vector<uint32_t> decompressedLengths;
    std::vector<uint8_t> compressedBlob;
};

class Shader : public NamedObject
{
    ZERUZ_OBJECT_TYPE(Shader)
    ZERUZ_DECLARE_TRANSFER(Shader)
public:
    explicit Shader(MemLabelId label);
    ~Shader() override;

    void AwakeFromLoad(int awakeMode) override;
    // On the loading thread: a shader still on the default runtime shader
    // drops it and builds at the next awake.
    void AwakeFromLoadThreaded();
    void CleanupBeforeDestroy() override;

    ParsedShader* GetShaderFormShader() const { return m_RuntimeShader; }
    ParsedShader* GetParsedShader() const { return m_RuntimeShader; }
    void SetShaderFormShader(ParsedShader* shader) { m_RuntimeShader = shader; }
    uint32_t GetActiveSubShaderIndex() const;
    // True unless the shader draws with the error shader's runtime form.
    bool IsSupported() const;
    ParsedPass* GetShadowCasterPass(int subShaderIndex, uint32_t& passIndex) const;
    int GetSubShaderWithTagValue(int32_t tagName, int32_t tagValue) const;
    bool IsWaitingToBeBuilt() const { return m_NeedsBuild; }
    void SetNeedsBuild(bool needs) { m_NeedsBuild = needs; }
    // Builds the runtime form now (as the awake does).
    void BuildNow();
    // Finds the first shadow-caster pass again.
    void FindShadowCasterPass();
    void SetShadowCasterPass(ParsedPass* pass, uint32_t index)
    {
        m_ShadowCasterPass = pass;
        m_ShadowCasterPassIndex = index;
    }
    void DiscardParsedForm();
    void DiscardProgramBlob();
    const core::string& GetNameField() const { return m_ShaderName; }
    void SetNameField(const core::string& name) { m_ShaderName = name; }

    // Records the per-material constant buffer and texture layout of the
    // runtime form; false without one.
    bool AnalyseConstantBufferLayout();
    const std::vector<PerMaterialLayoutEntry>& GetPerMaterialLayout() const { return m_PerMaterialLayout; }
    int32_t GetPerMaterialBufferSize() const { return m_PerMaterialBufferSize; }
    uint32_t GetPerMaterialTextureCount() const { return m_PerMaterialTextureCount; }
    const PerMaterialTexture* GetPerMaterialTextures() const { return m_PerMaterialTextures; }
    bool IsBatchingCompatible() const { return m_BatchingCompatible; }

    // The error shader, loaded from the built-in resources on first call.
    static Shader* GetDefault();
    static Shader* GetDefaultIfLoaded();
    static Shader* GetClearShader();
    static void ReleaseDefaultShaders();
    static ParsedShader* GetDefaultRuntimeShader();
    static void SetDefaultRuntimeShader(ParsedShader* shader);
    static void QueueReplaceWithDefault(Shader* shader);
    static void QueueRecheckSubShaders(Shader* shader);
    static void ProcessDeferredShaderChanges();
    static int GetGlobalMaximumLOD();

    const char* GetName() const override { return GetShaderName(); }
    void SetName(const char* name) override { m_ShaderName = name; }
    // The parsed form's "m_Name" while it is there and not empty, else the
    // name last given.
    const char* GetShaderName() const;

    SerializedShader* GetParsedForm() { return m_ParsedForm.get(); }
    const SerializedShader* GetParsedForm() const { return m_ParsedForm.get(); }
    const std::vector<uint8_t>& GetProgramBlob() const { return m_ProgramBlob; }
    // Piece k of the program blob; false when the blob is empty, k is not
    // below its piece count, or its table or piece lies outside the blob.
    bool GetCompiledProgramPiece(uint32_t index, const uint8_t*& data, uint32_t& size) const;

    const std::vector<PPtr<Shader>>& GetDependencies() const { return m_Dependencies; }
    std::vector<PPtr<Shader>>& GetDependencies() { return m_Dependencies; }
    std::map<core::string, ShaderTextureReference>& GetNonModifiableTextures() { return m_NonModifiableTextures; }
    bool GetShaderIsBaked() const { return m_ShaderIsBaked; }

    // For the shader packer: the entries the next write stores in place of
    // the empty ones the engine writes (null to write empty ones again).
    void SetProgramBlobsForWriting(const ShaderProgramBlobs* blobs) { m_BlobsForWriting = blobs; }

private:
    friend struct ShaderRuntimeAccess;
    ParsedShader* m_RuntimeShader = nullptr;
    ParsedPass* m_ShadowCasterPass = nullptr;
    uint32_t m_ShadowCasterPassIndex = 0;
    bool m_NeedsBuild = false;
    uint32_t m_PerMaterialTextureCount = 0;
    PerMaterialTexture m_PerMaterialTextures[kMaxPerMaterialTextures];
    std::vector<PerMaterialLayoutEntry> m_PerMaterialLayout;
    int32_t m_PerMaterialBufferSize = -1;
    bool m_BatchingCompatible = false;
    core::string m_ShaderName;
    std::vector<uint8_t> m_ProgramBlob;
    std::vector<PPtr<Shader>> m_Dependencies;
    bool m_ShaderIsBaked = false;
    std::unique_ptr<SerializedShader> m_ParsedForm;
    std::map<core::string, ShaderTextureReference> m_NonModifiableTextures;
    const ShaderProgramBlobs* m_BlobsForWriting = nullptr;
};

// The shader compiler platform a renderer's programs are compiled for (21,
// no platform, for a renderer without one or outside the table).
uint32_t GetShaderCompilerPlatformForRenderer(int renderer);

// Where the blob step learns the real device's renderer; until a device
// installs its query the null device (renderer 4) is assumed.
void SetRealGfxDeviceRendererQuery(int (*query)());
int PeekRealGfxDeviceRenderer();

// The entry of the running renderer: the first with its platform, else 0
// (with an error unless the renderer is the null device).
uint32_t FindShaderBlobPlatformIndex(const std::vector<uint32_t>& platforms);
uint32_t FindShaderBlobPlatformIndex(const std::vector<uint32_t>& platforms, int renderer);

// Decompresses one entry into the program blob.  A zero length or an
// offset not inside the compressed bytes leaves the blob as it was; a range
// past the compressed bytes, a length LZ4 cannot reach from the compressed
// length, or a failed or short decode leaves the blob empty.
void DecompressShaderBlob(IDecompressor* decompressor, const std::vector<uint8_t>& compressedBlob, std::vector<uint8_t>& programBlob,
    uint32_t decompressedLength, uint32_t compressedLength, uint32_t offset);

void RegisterShaderClass();

// Instance ids waiting for ProcessDeferredShaderChanges.
std::vector<int32_t>& GetShaderReplaceList();
std::vector<int32_t>& GetShaderRecheckList();
// Moves both lists out (into empty vectors), leaving them empty.
void TakeDeferredShaderChanges(std::vector<int32_t>& recheck, std::vector<int32_t>& replace);
