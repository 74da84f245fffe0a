// The Metal form of one shader program (a vertex or a fragment program).
// Programs arrive as Metal source text: the program compiles a library from
// it at run time, once per distinct attachment remap, and caches the entry
// point's function for each remap.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "Runtime/GfxDevice/metal/GfxDoubleCache.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgram.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgramParameterTable.h"
#include "platform/metal/Metal.h"

// Sixteen 4-bit fields: the low word's field i is input attachment i's remap,
// the high word's field i output attachment i's.  This value maps each
// attachment to itself.
constexpr uint64_t kMetalNoRemap = 0x0123456701234567ull;

// The remap hash: each 32-bit half through the integer mix, folded.
uint32_t MetalRemapHash(uint64_t key);

// The per-program function cache: open addressing keyed by the remap value,
// with triangular probing over a power-of-two table kept at most two thirds
// full.
class MetalFunctionCache
{
public:
    MetalFunctionCache() = default;
    ~MetalFunctionCache() { Clear(); }
    MetalFunctionCache(const MetalFunctionCache&) = delete;
    MetalFunctionCache& operator=(const MetalFunctionCache&) = delete;

    MTLFunction* Find(uint64_t key) const;
    // Retains the function; an existing entry for the key is replaced.
    void Insert(uint64_t key, MTLFunction* function);
    bool Erase(uint64_t key);
    void Clear();

    size_t Size() const { return m_Live; }
    size_t BucketCount() const { return m_Entries.size(); }

private:
    static constexpr uint32_t kEmpty = 0xFFFFFFFFu;
    static constexpr uint32_t kDeleted = 0xFFFFFFFEu;
    struct Entry
    {
        uint32_t hash = kEmpty;
        uint64_t key = 0;
        MTLRef<MTLFunction> function;
    };
    // The bucket holding the key, or the count when absent.
    size_t Locate(uint64_t key, uint32_t hash) const;
    void Rehash(size_t buckets);

    std::vector<Entry> m_Entries;
    size_t m_Live = 0;
    size_t m_Free = 0;  // slots an insert may still fill before a rehash
};

// The header of a compiled program blob (little-endian words).
struct MetalProgramBlobHeader
{
    uint32_t magic = 0xF00DCAFEu;
    uint32_t nameOffset = 36;
    uint32_t version = 2;
    uint32_t sourceOffset = 0;
    uint32_t partitionMode = 0;
    uint32_t windingOrder = 0;
    uint32_t maxTessFactor = 0;
    uint32_t patchesPerThreadgroup = 0;
    uint32_t tessBufferIndex = 0;
};
constexpr uint32_t kMetalProgramBlobMagic = 0xF00DCAFEu;

// Reads the header of either layout; false when the blob cannot give a
// program (too short for its header, or a name or source offset outside it,
// or a name without its terminator before the end).
bool ReadMetalProgramBlob(const void* blob, size_t size, MetalProgramBlobHeader& header);

// Compiles a library from source text, with the remap defines in front when
// the remap is not kMetalNoRemap.  Errors print with the whole source; the
// library (+1), if any, is returned even then.
MTLLibrary* CreateMetalLibrary(const char* source, size_t length, uint64_t remap);
// The remap defines for a value, as they precede the source.
std::string MetalRemapDefines(uint64_t remap);
// The named function (+1), or null with a message.
MTLFunction* GetMetalFunction(MTLLibrary* library, const char* name);

class GfxDevice;
class GpuProgramMetal;
class VertexDeclarationMetal;
struct DeviceBlendState;

namespace metal
{
// The render pipeline key, hashed and compared as its bytes (zero-filled
// before use).  Stream strides: 0xFF an unbound stream, 0 a constant one.
// The fragment program's serial is part of the key: a program made later
// at a destroyed one's address never meets the old one's pipelines.
struct PipeKey
{
    const GpuProgramMetal* vertexProgram;
    const GpuProgramMetal* fragmentProgram;
    const VertexDeclarationMetal* vertexDeclaration;
    const DeviceBlendState* blendState;
    uint64_t subpassRemap;
    uint64_t fragmentSerial;
    uint16_t attachmentFormatsIndex;
    uint16_t firstVertexBufferIndex;
    uint8_t tessellated;
    uint8_t streamStrides[4];
    uint8_t padding[7];
};
static_assert(sizeof(PipeKey) == 64, "the pipeline key is 64 bytes");
static_assert(std::has_unique_object_representations_v<PipeKey>, "every byte of the key is a member");
}

// A new render pipeline state (+1) for a key, or null (with a message when
// Metal refused it).
MTLRenderPipelineState* CreateRenderPipelineState(const metal::PipeKey& key);

class GpuProgramParameterTable;
class MetalConstantBuffers;
struct ValueParam;

class GpuProgramMetal : public GpuProgram
{
public:
    enum Kind { kKindVertex = 1, kKindFragment = 2 };

    GpuProgramMetal();
    ~GpuProgramMetal() override;
    // Shader memory, whichever path makes or deletes the program.
    static void* operator new(size_t size);
    static void operator delete(void* p);
    static void* operator new(size_t, void* place) noexcept { return place; }
    static void operator delete(void*, void*) noexcept {}

    // From the shader system's program type (23 vertex, else fragment).
    void CreateFromShaderFormSource(int programType, const char* entryName, const char* source, size_t length);
    // Built-in programs: kind 1 vertex, anything else fragment; true when the
    // function exists.
    bool CreateFromSource(int kind, const char* source, size_t length, const char* entryName);
    // The entry point's function for a remap, compiled and cached at first
    // use; null on failure (and then nothing is cached).
    MTLFunction* GetFunction(uint64_t remap);
    MTLFunction* GetPatchKernel() const { return m_PatchKernel.get(); }

    void SetHeader(const MetalProgramBlobHeader& header) { m_Header = header; }
    const MetalProgramBlobHeader& GetHeader() const { return m_Header; }
    int GetKind() const { return m_Kind; }
    const std::string& GetSource() const { return m_Source; }
    const std::string& GetEntryName() const { return m_EntryName; }
    void SetName(const char* name) { m_Name = name != nullptr ? name : ""; }
    const std::string& GetName() const { return m_Name; }
    const MetalFunctionCache& GetFunctionCache() const { return m_Functions; }

    // Writes the packed values of the program's constant buffers into the
    // device's constant buffers (values outside any buffer are stepped
    // over), then hands the texture part to the device.  Answers the stream
    // position after the buffer pairs, or null for a malformed stream.
    // The render pipeline state of a key whose vertex program this is, made
    // at the first lookup and kept (a null one too) for this program's life.
    MTLRenderPipelineState* GetPipelineState(const metal::PipeKey& key);
    // Never reused within the process, unlike the program's address.
    uint64_t GetSerial() const { return m_Serial; }
    void SetTessellationStrides(uint32_t controlPoint, uint32_t patch)
    {
        m_ControlPointStride = controlPoint;
        m_PatchDataStride = patch;
    }
    uint32_t GetControlPointStride() const { return m_ControlPointStride; }
    uint32_t GetPatchDataStride() const { return m_PatchDataStride; }
    // The buffer argument vertex stream 0 is bound at: the packer numbers
    // a stage's buffer arguments from 0, so the streams follow the last.
    uint16_t GetFirstVertexBufferIndex() const { return m_FirstVertexBufferIndex; }
    void SetFirstVertexBufferIndex(uint16_t index) { m_FirstVertexBufferIndex = index; }
    // The parameter table the program was made with: the recording client
    // packs a stage's values by it when rendering is threaded.
    const GpuProgramParameterTable& GetParameters() const { return m_Parameters; }
    void SetParameters(const GpuProgramParameterTable& parameters) { m_Parameters = parameters; }

    const uint8_t* ApplyParameters(const GpuProgramParameterTable& parameters, const uint8_t* values, MetalConstantBuffers& constants,
                                   GfxDevice* device) const;

    // Tessellation settings, read from the blob and settled when the
    // post-tessellation vertex function is first fetched.
    uint64_t GetTessFactorStepFunction() const { return m_TessFactorStepFunction; }
    uint64_t GetPatchType() const { return m_PatchType; }
    int64_t GetControlPointCount() const { return m_ControlPointCount; }
    // The debug display of a tessellated program: 0 normal, 1 wireframe,
    // 2 shaded with a wireframe overlay.
    uint32_t GetTessellationDisplayMode() const { return m_TessDisplayMode; }
    void SetTessellationDisplayMode(uint32_t mode) { m_TessDisplayMode = mode; }

private:
    void TakeSource(int kind, const char* entryName, const char* source, size_t length);

    std::string m_Name;
    MetalProgramBlobHeader m_Header;
    uint64_t m_TessFactorStepFunction = 0;
    uint64_t m_PatchType = 0;
    int64_t m_ControlPointCount = -1;
    std::string m_Source;
    std::string m_EntryName;
    MetalFunctionCache m_Functions;
    MTLRef<MTLFunction> m_PatchKernel;
    int m_Kind = kKindFragment;
    uint64_t m_Serial;
    uint32_t m_ControlPointStride = 0;
    uint32_t m_PatchDataStride = 0;
    uint16_t m_FirstVertexBufferIndex = 0;
    uint32_t m_TessDisplayMode = 0;
    GpuProgramParameterTable m_Parameters;
    GfxDoubleCache<metal::PipeKey, MTLRenderPipelineState*> m_Pipelines;
};

// One past the highest constant-buffer bind point of a program's
// parameters; 0 without constant buffers.
uint16_t MetalFirstVertexBufferIndex(const GpuProgramParameterTable& parameters);

// The shader system's factory for program types 23 and 24: a program from a
// valid blob, else an empty one (no source, no function).
GpuProgram* CreateGpuProgramMetal(int programType, const void* blob, size_t size);
void InstallGpuProgramFactoryMetal();
