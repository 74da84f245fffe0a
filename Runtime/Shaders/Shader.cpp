/*
 * Holds the stored side of a shader and decides when its runtime form gets built. Transfer reads
 * the parsed form, picks one platform's entry out of the stored arrays and unpacks it into
 * m_ProgramBlob, from which GetCompiledProgramPiece hands out pieces. The awake steps compare the
 * runtime pointer with the shared default to see whether a build is due, and BuildNow passes the
 * work to the installed hooks. Shaders that need a later replacement or recheck are queued by
 * instance ID under one mutex until TakeDeferredShaderChanges empties the queues.
 */
#include "Runtime/Shaders/Shader.h"

#include <cstring>
#include <mutex>

#include "Runtime/Archive/Decompressor.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/SerializedShaderTransfer.h"

using namespace shaderserialize;

RuntimeTypeRecord Shader::s_TypeRecord;

namespace
{
// Kept as a bare pointer, not copied, so the struct must outlive the shaders that call through it.
const ShaderRuntimeHooks* s_RuntimeHooks = nullptr;
ParsedShader* s_DefaultRuntimeShader = nullptr;
std::vector<int32_t> s_ReplaceList;
std::vector<int32_t> s_RecheckList;
// Pass set-up may queue from more than one thread (render jobs, warm-up).
std::mutex s_DeferredListsMutex;
}  // namespace

void SetShaderRuntimeHooks(const ShaderRuntimeHooks* hooks)
{
    s_RuntimeHooks = hooks;
}

ParsedShader* Shader::GetDefaultRuntimeShader()
{
    return s_DefaultRuntimeShader;
}

void Shader::SetDefaultRuntimeShader(ParsedShader* shader)
{
    s_DefaultRuntimeShader = shader;
}

std::vector<int32_t>& GetShaderReplaceList()
{
    return s_ReplaceList;
}

std::vector<int32_t>& GetShaderRecheckList()
{
    return s_RecheckList;
}

// Queues the ID rather than the pointer, so the list holds no pointer to a shader destroyed in the
// meantime. Null goes in as 0, and repeats are kept.
void Shader::QueueReplaceWithDefault(Shader* shader)
{
    std::lock_guard<std::mutex> lock(s_DeferredListsMutex);
    s_ReplaceList.push_back(shader != nullptr ? shader->GetInstanceID() : 0);
}

void Shader::QueueRecheckSubShaders(Shader* shader)
{
    std::lock_guard<std::mutex> lock(s_DeferredListsMutex);
    s_RecheckList.push_back(shader != nullptr ? shader->GetInstanceID() : 0);
}

// Swapping keeps the lock brief, and the caller can work through the IDs while other threads queue
// new ones. Whatever the two vectors held would land in the queues, so they must come in empty.
void TakeDeferredShaderChanges(std::vector<int32_t>& recheck, std::vector<int32_t>& replace)
{
    std::lock_guard<std::mutex> lock(s_DeferredListsMutex);
    recheck.swap(s_RecheckList);
    replace.swap(s_ReplaceList);
}

Shader::Shader(MemLabelId label) : NamedObject(label), m_ParsedForm(new SerializedShader())
{
    if (s_RuntimeHooks != nullptr)
        s_RuntimeHooks->construct(*this);
    else
        m_RuntimeShader = s_DefaultRuntimeShader;
}

Shader::~Shader() = default;

// A pointer comparison only: once AwakeFromLoadThreaded has set the runtime shader to null, this
// returns true as long as a default is set, though nothing is built yet.
bool Shader::IsSupported() const
{
    return m_RuntimeShader != s_DefaultRuntimeShader;
}

void Shader::AwakeFromLoadThreaded()
{
    if (m_RuntimeShader == s_DefaultRuntimeShader)
    {
        // The pass pointer is dropped along with the runtime shader, and m_NeedsBuild carries the
        // request over to AwakeFromLoad.
        m_ShadowCasterPass = nullptr;
        m_ShadowCasterPassIndex = 0;
        m_RuntimeShader = nullptr;
        m_NeedsBuild = true;
    }
}

void Shader::AwakeFromLoad(int awakeMode)
{
    NamedObject::AwakeFromLoad(awakeMode);
    // A shader read on the main thread never passed the threaded step: it
    // still draws with the default while its stored form waits to be built.
    const bool unbuilt = m_RuntimeShader == s_DefaultRuntimeShader && m_ParsedForm != nullptr && !m_ParsedForm->m_SubShaders.empty();
    // Three cases build: the flag is set, there is no runtime shader, or the default is in use
    // while stored sub-shaders wait. A shader on a non-null default with no stored sub-shaders
    // stays as it is.
    if (!m_NeedsBuild && m_RuntimeShader != nullptr && !unbuilt)
        return;
    BuildNow();
}

void Shader::BuildNow()
{
    if (s_RuntimeHooks != nullptr)
        s_RuntimeHooks->build(*this);
    else
        m_NeedsBuild = false;
}

void Shader::CleanupBeforeDestroy()
{
    if (s_RuntimeHooks != nullptr)
        s_RuntimeHooks->cleanup(*this);
    NamedObject::CleanupBeforeDestroy();
}

void Shader::DiscardParsedForm()
{
    m_ParsedForm.reset();
}

void Shader::DiscardProgramBlob()
{
    // Swapping with an empty temporary gives the memory back; clear() would keep the capacity.
    std::vector<uint8_t>().swap(m_ProgramBlob);
}

// The result points into one of the two strings, so it lasts only until that string changes or the
// parsed form is discarded. DiscardParsedForm copies no name, so m_ShaderName must be set
// separately if the name is to survive it.
const char* Shader::GetShaderName() const
{
    if (m_ParsedForm != nullptr && !m_ParsedForm->m_Name.empty())
        return m_ParsedForm->m_Name.c_str();
    return m_ShaderName.c_str();
}

template<class TF>
void ShaderTextureReference::Transfer(TF& transfer)
{
    transfer.TransferPPtr(m_InstanceID);
}

// The order of the calls is the stored field order, which a reader that goes by position depends
// on, so the fields must not be moved.
template<class TF>
void Shader::Transfer(TF& transfer)
{
    NamedObject::Transfer(transfer);
    if constexpr (TF::IsWriting())
    {
        if (m_ParsedForm == nullptr)
        {
            ErrorStringMsg("Trying to clone shader (%s) at runtime.\nAs we unload shader source data after loading it, we cannot create a copy, so error shader will be used instead.",
                GetName());
            m_ParsedForm.reset(new SerializedShader());
        }
    }
    if (m_ParsedForm == nullptr)
        m_ParsedForm.reset(new SerializedShader());
    TransferRecord(transfer, *m_ParsedForm, "m_ParsedForm");

    // The entries of every platform live only for this transfer.
    ShaderProgramBlobs blobs;
    if constexpr (TF::IsWriting())
    {
        if (m_BlobsForWriting != nullptr)
            blobs = *m_BlobsForWriting;
    }
    TransferAlignedVector(transfer, blobs.platforms, "platforms");
    TransferAlignedVector(transfer, blobs.offsets, "offsets");
    TransferAlignedVector(transfer, blobs.compressedLengths, "compressedLengths");
    TransferAlignedVector(transfer, blobs.decompressedLengths, "decompressedLengths");
    TransferAlignedVector(transfer, blobs.compressedBlob, "compressedBlob");
    if constexpr (TF::IsReading())
    {
        if (!blobs.platforms.empty())
        {
            IDecompressor* decompressor = CreateDecompressor(3, kMemTempAlloc);
            const uint32_t i = FindShaderBlobPlatformIndex(blobs.platforms);
            // The index was looked up in platforms alone. The other arrays are stored separately
            // and may be shorter, so it is checked against each before use.
            if (i < blobs.decompressedLengths.size() && i < blobs.compressedLengths.size() && i < blobs.offsets.size())
                DecompressShaderBlob(decompressor, blobs.compressedBlob, m_ProgramBlob, blobs.decompressedLengths[i],
                    blobs.compressedLengths[i], blobs.offsets[i]);
            DestroyDecompressor(decompressor, kMemTempAlloc);
        }
    }
    blobs = ShaderProgramBlobs();

    TransferAlignedVector(transfer, m_Dependencies, "m_Dependencies");
    transfer.Transfer(m_NonModifiableTextures, "m_NonModifiableTextures");
    if constexpr (TF::IsWriting())
    {
        // What is written is always the baked form.
        bool baked = true;
        transfer.Transfer(baked, "m_ShaderIsBaked");
    }
    else
        transfer.Transfer(m_ShaderIsBaked, "m_ShaderIsBaked");
    transfer.Align();
}
ZERUZ_IMPLEMENT_TRANSFER(Shader)

bool Shader::GetCompiledProgramPiece(uint32_t index, const uint8_t*& data, uint32_t& size) const
{
    // The table is read from stored bytes: every offset and length is
    // checked against the blob before a piece is handed out.
    const size_t blobSize = m_ProgramBlob.size();
    if (blobSize < 4)
        return false;
    // The blob starts with a 4-byte count, followed by a 4-byte offset and a 4-byte length per
    // piece. With a count of 2 the table ends at byte 20, and piece 1 has its offset at byte 12
    // and its length at byte 16.
    uint32_t count = 0;
    std::memcpy(&count, m_ProgramBlob.data(), 4);
    if (index >= count || 4 + 8 * uint64_t(count) > blobSize)
        return false;
    uint32_t offset = 0, length = 0;
    std::memcpy(&offset, m_ProgramBlob.data() + 4 + 8 * size_t(index), 4);
    std::memcpy(&length, m_ProgramBlob.data() + 8 + 8 * size_t(index), 4);
    // Offsets count from the start of the blob: offset 20 with length 10 needs at least 30 bytes.
    // The sum is taken in 64 bits so that it cannot wrap.
    if (uint64_t(offset) + length > blobSize)
        return false;
    // Points into m_ProgramBlob without copying, so the piece is valid only until the blob is
    // discarded or read again.
    data = m_ProgramBlob.data() + offset;
    size = length;
    return true;
}

uint32_t GetShaderCompilerPlatformForRenderer(int renderer)
{
    static const uint32_t kPlatforms[24] = {21, 21, 4, 21, 21, 21, 21, 21, 5, 21, 21, 9, 21, 11, 12, 21, 14, 15, 4, 21, 21, 18, 19, 20};
    if (renderer < 0 || renderer >= 24)
        return 21;
    return kPlatforms[renderer];
}

namespace
{
int (*s_RendererQuery)() = nullptr;
}

void SetRealGfxDeviceRendererQuery(int (*query)())
{
    s_RendererQuery = query;
}

int PeekRealGfxDeviceRenderer()
{
    return s_RendererQuery != nullptr ? s_RendererQuery() : 4;
}

uint32_t FindShaderBlobPlatformIndex(const std::vector<uint32_t>& platforms)
{
    return FindShaderBlobPlatformIndex(platforms, PeekRealGfxDeviceRenderer());
}

// With platforms {4, 18}, renderer 21 wants platform 18 and gets index 1. The fallback 0 is
// returned even for an empty list, so callers must check the index against their arrays.
uint32_t FindShaderBlobPlatformIndex(const std::vector<uint32_t>& platforms, int renderer)
{
    if (renderer == 4)
        return 0;
    const uint32_t wanted = GetShaderCompilerPlatformForRenderer(renderer);
    for (size_t i = 0; i < platforms.size(); ++i)
        if (platforms[i] == wanted)
            return static_cast<uint32_t>(i);
    ErrorStringMsg("Desired shader compiler platform %u is not available in shader blob", wanted);
    return 0;
}

void DecompressShaderBlob(IDecompressor* decompressor, const std::vector<uint8_t>& compressedBlob, std::vector<uint8_t>& programBlob,
    uint32_t decompressedLength, uint32_t compressedLength, uint32_t offset)
{
    if (compressedLength == 0 || decompressedLength == 0 || offset >= compressedBlob.size())
        return;
    // Stored lengths are untrusted: the range must lie in the compressed
    // bytes, and no LZ4 block expands more than 255 times.
    if (decompressor == nullptr || uint64_t(offset) + compressedLength > compressedBlob.size() ||
        uint64_t(decompressedLength) > uint64_t(compressedLength) * 255)
    {
        programBlob.clear();
        return;
    }
    // Sized only after the checks, which cap the allocation: 10 compressed bytes allow at most
    // 2550.
    programBlob.resize(decompressedLength);
    size_t sourceSize = compressedLength;
    size_t destinationSize = decompressedLength;
    // destinationSize is compared after the call, so a decode that succeeds with a length other
    // than the stored one also empties the blob.
    if (!decompressor->Decompress(compressedBlob.data() + offset, sourceSize, programBlob.data(), destinationSize) ||
        destinationSize != decompressedLength)
        programBlob.clear();
}

void RegisterShaderClass()
{
    static uint32_t s_RegisteredIn = 0;
    if (!BeginClassRegistration(s_RegisteredIn))
        return;
    RegisterObjectClass(&Shader::s_TypeRecord, {"Shader", "", 48, TypeOf<NamedObject>(), false, false}, &ProduceObjectOfClass<Shader>,
        sizeof(Shader), "Core");
}
