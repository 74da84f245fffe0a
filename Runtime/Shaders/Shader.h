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
