// Compute on the Metal device: programs made from Metal source followed by
// their threadgroup size, their constants and resources, dispatches and
// indirect dispatches, and the random-write targets draws bind.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Runtime/GfxDevice/GfxSharedObjects.h"
#include "Runtime/GfxDevice/metal/BufferMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/metal/TextureBindingsMetal.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Shaders/GraphicsCaps.h"

// The device's compute program: the pipeline (strong) and the threadgroup
// size the blob's trailer gives; graphics-device memory.
struct ComputeProgramMetal
{
    // Retained in CreateComputeProgram and released in DestroyComputeProgram; the struct has no
    // destructor to do it.
    MTLComputePipelineState* pipeline = nullptr;
    uint32_t threadsX = 1, threadsY = 1, threadsZ = 1;
};

namespace
{
// Three 4-byte thread counts, X, Y and Z in that order, after the source.
constexpr size_t kMetalComputeTrailerBytes = 12;
constexpr uint32_t kMetalComputeCapsBit = 0x4000;
// Marks a random-write target as a texture; the remaining bits are its slot. 0x80000002 is a
// texture at slot 2, plain 2 a buffer at index 2.
constexpr uint32_t kMetalTargetTextureBit = 0x80000000u;

// The ComputeProgram handles callers hold are really ComputeProgramMetal pointers, so the cast is
// valid only for what CreateComputeProgram returned.
ComputeProgramMetal* AsMetal(ComputeProgram* program) { return reinterpret_cast<ComputeProgramMetal*>(program); }
} // namespace

// Splits the blob into source and trailer, compiles the source, and builds the pipeline for its
// computeMain function. With 1012 bytes the source is the first 1000 and the thread counts sit at
// 1000, 1004 and 1008. Each failure returns null before the program object is allocated.
ComputeProgram* GfxDeviceMetal::CreateComputeProgram(const uint8_t* code, size_t codeSize, const char* name)
{
    if ((GetGraphicsCaps().shaderCapsFlags & kMetalComputeCapsBit) == 0)
        return nullptr;
    // The source is all but the trailer; a blob without room for the
    // trailer has no source either.
    if (code == nullptr || codeSize < kMetalComputeTrailerBytes)
    {
        PrintConsole("Metal: Failed to create compute library\n");
        return nullptr;
    }
    const size_t sourceLength = codeSize - kMetalComputeTrailerBytes;
    MTLAutoreleasePool pool;
    MTLRef<MTLLibrary> library = MTLRef<MTLLibrary>::Adopt(CreateMetalLibrary(reinterpret_cast<const char*>(code), sourceLength, kMetalNoRemap));
    if (!library)
    {
        PrintConsole("Metal: Failed to create compute library\n");
        return nullptr;
    }
    MTLRef<MTLFunction> function = MTLRef<MTLFunction>::Adopt(library->newFunctionWithName("computeMain"));
    if (!function)
    {
        PrintConsole("Metal: Failed to get shader entry point\n");
        return nullptr;
    }
    if (name != nullptr && GetGraphicsCaps().metal.hasFunctionLabel)
        function->setLabel(name);
    ComputePipeKey key;
    // Fields not set below stay zero. That leaves stageInputProgram null, which
    // DestroyComputeProgram checks before it releases the function.
    std::memset(static_cast<void*>(&key), 0, sizeof key);
    key.function = function.get();
    MTLComputePipelineState* pipeline = GetComputePipelineState(key);
    if (pipeline == nullptr)
        return nullptr;
    // The cache keeps the function its key names alive with the entry.
    function->retain();
    ComputeProgramMetal* program = ZERUZ_NEW(ComputeProgramMetal, kMemGfxDevice);
    program->pipeline = pipeline;
    // The program's own reference, separate from the cache entry's; DestroyComputeProgram releases
    // both.
    MTLRetain(pipeline);
    // Copied bytewise because the source length decides where the trailer starts, so it need not
    // be aligned for a 32-bit read.
    std::memcpy(&program->threadsX, code + sourceLength, 4);
    std::memcpy(&program->threadsY, code + sourceLength + 4, 4);
    std::memcpy(&program->threadsZ, code + sourceLength + 8, 4);
    // Widened before multiplying: 65536 x 65536 x 1 would wrap to 0 in 32 bits and pass the check
    // below.
    const uint64_t threads = uint64_t(program->threadsX) * program->threadsY * program->threadsZ;
    const uint64_t maximum = pipeline->maxTotalThreadsPerThreadgroup();
    // Only reported; the program is still returned to the caller.
    if (threads > maximum)
    {
        char message[512];
        std::snprintf(message, sizeof message,
                      "Metal: Compute shader (%s) has %d threads in a threadgroup which is more than the supported max of %d in this device\n",
                      name != nullptr ? name : "", static_cast<int>(threads), static_cast<int>(maximum));
        PrintConsole("%s", message);
    }
    return reinterpret_cast<ComputeProgram*>(program);
}

// Accepts null, and nulls the caller's pointer at the end so the handle cannot be used again.
void GfxDeviceMetal::DestroyComputeProgram(ComputeProgram** reference)
{
    if (reference == nullptr || *reference == nullptr)
        return;
    ComputeProgramMetal* program = AsMetal(*reference);
    // The map is keyed by the pipeline's description, not by the pipeline, so the whole of it is
    // searched and each entry that holds this pipeline goes.
    for (auto it = m_ComputePipelines.begin(); it != m_ComputePipelines.end();)
    {
        if (it->second == program->pipeline)
        {
            // Gives back the entry's reference. The program's own keeps the pipeline alive for the
            // comparisons that follow.
            MTLRelease(it->second);
            // Matches the retain CreateComputeProgram takes on the function for a key without a
            // stage input program.
            if (it->first.stageInputProgram == nullptr && it->first.function != nullptr)
                it->first.function->release();
            it = m_ComputePipelines.erase(it);
        }
        else
            ++it;
    }
    if (m_CurrentCompute == program)
        m_CurrentCompute = nullptr;
    // A later pipeline could be allocated at the same address; with the old pointer left here,
    // MetalApplyComputeProgram would take it for already set and skip it.
    if (m_LastComputePipeline == program->pipeline)
        m_LastComputePipeline = nullptr;
    MTLRelease(program->pipeline);
    ZERUZ_DELETE(program, kMemGfxDevice);
    *reference = nullptr;
}

// Prepares one dispatch: opens a fresh encoder on the frame's command buffer and makes the program
// current. Constants and resources are set after this, then the dispatch call closes the encoder.
// A null program changes nothing.
void GfxDeviceMetal::SetComputeProgramCommandBuffer(ComputeProgram* program, void*)
{
    if (program == nullptr)
        return;
    // The context keeps the command buffer and the encoder; the framework's
    // autoreleased references go with this pool, also where no command loop
    // provides one (a dispatch before the frame's first pass).
    MTLAutoreleasePool pool;
    MetalEndPendingBlits(true);
    // Metal allows one open encoder per command buffer, and BeginComputeEncoder would hand back
    // the old one if it were still open.
    m_Context.EndComputeEncoder();
    m_Context.EnsureCommandBuffer();
    m_Context.BeginComputeEncoder();
    InvalidateState();
    m_CurrentCompute = AsMetal(program);
    // The new encoder has no pipeline yet, so forgetting the last one makes
    // MetalApplyComputeProgram set it even for the same program.
    m_LastComputePipeline = nullptr;
}

bool GfxDeviceMetal::MetalApplyComputeProgram()
{
    if (m_CurrentCompute == nullptr)
        return false;
    // GetComputeEncoder may record into the early buffer, and Commit submits that one only when a
    // frame buffer exists too.
    if (m_Context.GetCommandBuffer() == nullptr)
        m_Context.EnsureCommandBuffer();
    if (m_CurrentCompute->pipeline != m_LastComputePipeline)
    {
        if (MTLComputeCommandEncoder* encoder = m_Context.GetComputeEncoder())
            encoder->setComputePipelineState(m_CurrentCompute->pipeline);
        m_LastComputePipeline = m_CurrentCompute->pipeline;
    }
    return true;
}

// Buffer i takes sizes[i] bytes from block + offsets[i] and binds at bindPoints[i]. A negative
// bind point means the buffer is skipped throughout: bind points 0, -1 and 2 give two wanted
// buffers, i = 0 and i = 2.
void GfxDeviceMetal::UpdateComputeConstantBuffers(int count, ConstantBufferHandle*, uint32_t, size_t, const uint8_t* block,
                                                  const uint32_t* offsets, const uint32_t* sizes, const uint32_t* bindPoints)
{
    if (count <= 0 || block == nullptr)
        return;
    MetalConstantBuffers& constants = m_Context.GetConstantBuffers();
    // Registered as the last dispatch left them (nothing drawn since): the
    // records stay and only their bytes are written.
    size_t wanted = 0;
    bool registeredAlready = true;
    for (int i = 0; i < count; ++i)
    {
        if (static_cast<int32_t>(bindPoints[i]) < 0)
            continue;
        ++wanted;
        // The key is made from both the index and the size, so a buffer whose size changed is
        // looked up under a new key.
        const int found = constants.Find(MetalConstantBuffers::MakeKey(static_cast<uint32_t>(i), sizes[i]));
        if (found < 0)
        {
            registeredAlready = false;
            continue;
        }
        const MetalConstantBuffers::Record& record = constants.GetRecord(found);
        // Compute uses stage 0 alone. A record that is also bound to another stage, or to a
        // different index, does not fit and forces a new registration.
        for (int stage = 0; stage < MetalConstantBuffers::kStageCount; ++stage)
            registeredAlready = registeredAlready && record.argumentIndex[stage] == (stage == 0 ? static_cast<int32_t>(bindPoints[i]) : -1);
    }
    if (wanted == 0)
        return;
    // The count catches leftovers: if three records exist and this dispatch wants two of them,
    // both are found, yet the set is still rebuilt.
    if (!registeredAlready || constants.GetRecordCount() != wanted)
    {
        constants.Reset();
        for (int i = 0; i < count; ++i)
            if (static_cast<int32_t>(bindPoints[i]) >= 0)
                constants.AddConstantBuffer(MetalConstantBuffers::MakeKey(static_cast<uint32_t>(i), sizes[i]), sizes[i], false, 0,
                                            static_cast<int32_t>(bindPoints[i]));
    }
    else
    {
        // Each dispatch has an encoder of its own: unchanged buffers are
        // bound on it again.
        constants.MarkRebind();
    }
    // By now each wanted buffer has a record on either path, so the lookup finds it. The bytes go
    // in before BindAll hands the buffers to the encoder.
    for (int i = 0; i < count; ++i)
        if (static_cast<int32_t>(bindPoints[i]) >= 0)
            constants.Write(constants.Find(MetalConstantBuffers::MakeKey(static_cast<uint32_t>(i), sizes[i])), 0, block + offsets[i], sizes[i]);
    constants.BindAll(m_ConstantBinder);
}

// Binds one buffer to the compute stage; one that cannot be found is skipped silently. The
// read-only list passes written as false, the random-write targets as true.
void GfxDeviceMetal::MetalBindComputeBuffer(uint32_t bufferID, GfxBuffer* object, int index, bool written)
{
    // A buffer handed over as an object (a mesh's vertex buffer, say) needs
    // no compute id; the others are found by theirs.
    BufferMetal* buffer = object != nullptr ? static_cast<BufferMetal*>(object) : FindComputeBuffer(bufferID);
    if (buffer == nullptr)
        return;
    MetalScratchAllocation& a = buffer->GetAllocation();
    a.frame = MetalCurrentFrameNumber();
    // Kernels index a compute buffer's elements from its data region, past
    // the counter word.
    MetalSetBuffer(0, index, a.buffer.get(), a.offset + buffer->GetDataOffset(), false);
    // The write is noted against the command buffer that is current now, so this has to run before
    // that buffer is committed.
    if (written)
        buffer->RecordGPUWrite(m_Context.GetCommandBuffer());
    if (buffer->IsCounterBuffer())
        buffer->RecordGPUCounterUse(m_Context.GetCommandBuffer());
}

// Row 0 of textures and targets holds the slot and row 1 the texture id, where 0 means none. Needs
// a current program, so it follows SetComputeProgramCommandBuffer.
void GfxDeviceMetal::UpdateComputeResources(const GfxComputeResources* r)
{
    if (r == nullptr || !MetalApplyComputeProgram())
        return;
    bool anyTexture = false;
    for (uint32_t i = 0; i < r->textureCount && !anyTexture; ++i)
        anyTexture = r->textures[1][i] != 0;
    for (uint32_t i = 0; i < r->targetCount && !anyTexture; ++i)
        anyTexture = (r->targets[0][i] & kMetalTargetTextureBit) != 0 && r->targets[1][i] != 0;
    // A compute stage that held no texture and gets none is left as it is.
    if (anyTexture || m_ComputeTexturesBound)
    {
        TextureBindingsMetal& textures = GetTextureBindings();
        // Emptied first so that a slot this dispatch does not name cannot keep the previous
        // dispatch's texture.
        textures.ClearStages(0, 0);
        for (uint32_t i = 0; i < r->textureCount; ++i)
            if (r->textures[1][i] != 0)
                textures.BindTexture(0, static_cast<int>(r->textures[0][i]), static_cast<int>(r->textures[2][i]), -1,
                                     TextureID{r->textures[1][i]});
        for (uint32_t i = 0; i < r->targetCount; ++i)
            if ((r->targets[0][i] & kMetalTargetTextureBit) != 0 && r->targets[1][i] != 0)
                textures.BindTexture(0, static_cast<int>(r->targets[0][i] & ~kMetalTargetTextureBit), -1, static_cast<int>(r->targets[2][i]),
                                     TextureID{r->targets[1][i]});
        if (MTLComputeCommandEncoder* encoder = m_Context.GetComputeEncoder())
            textures.ApplyBindings(0, 0, encoder, true);
        // Remembered so that the first call without textures after one with them still clears the
        // stage, while further calls without any skip the work.
        m_ComputeTexturesBound = anyTexture;
    }
    for (uint32_t i = 0; i < r->bufferCount; ++i)
        MetalBindComputeBuffer(r->buffers[1][i], r->bufferObjects != nullptr ? r->bufferObjects[i] : nullptr, static_cast<int>(r->buffers[0][i]), false);
    // Targets without the texture bit are buffers the kernel may write.
    for (uint32_t i = 0; i < r->targetCount; ++i)
        if ((r->targets[0][i] & kMetalTargetTextureBit) == 0)
            MetalBindComputeBuffer(r->targetBufferIds[i], r->targetBuffers != nullptr ? r->targetBuffers[i] : nullptr, static_cast<int>(r->targets[0][i]),
                                   true);
    // Comes after both buffer loops, so one flush covers inputs and targets.
    MetalFlushBufferBindings(0, 0);
}

// Works only on an encoder that is already open and then closes it, so each dispatch needs its own
// SetComputeProgramCommandBuffer call before it.
void GfxDeviceMetal::DispatchComputeProgram(ComputeProgram* program, int x, int y, int z)
{
    if (program == nullptr)
        return;
    const ComputeProgramMetal* p = AsMetal(program);
    // Negative counts become 0; cast directly to the unsigned NSUInteger, -1 would turn into an
    // enormous group count.
    if (MTLComputeCommandEncoder* encoder = m_Context.GetOpenComputeEncoder())
        encoder->dispatchThreadgroups(MTLSizeMake(static_cast<NSUInteger>(std::max(x, 0)), static_cast<NSUInteger>(std::max(y, 0)),
                                                  static_cast<NSUInteger>(std::max(z, 0))),
                                      MTLSizeMake(p->threadsX, p->threadsY, p->threadsZ));
    m_Context.EndComputeEncoder();
}

// Takes the three group counts from a buffer, offset bytes into its data. Like the direct dispatch
// it ends the encoder, even when nothing was dispatched.
void GfxDeviceMetal::DispatchComputeProgramIndirect(ComputeProgram* program, GfxBuffer* args, uint32_t offset)
{
    if (program == nullptr)
        return;
    const ComputeProgramMetal* p = AsMetal(program);
    BufferMetal* a = static_cast<BufferMetal*>(args);
    MTLComputeCommandEncoder* encoder = m_Context.GetOpenComputeEncoder();
    const MTLSize threads = MTLSizeMake(p->threadsX, p->threadsY, p->threadsZ);
    if (a != nullptr && encoder != nullptr)
    {
        if (GetGraphicsCaps().metal.indirectDraws)
        {
            a->GetAllocation().frame = MetalCurrentFrameNumber();
            // The GPU reads the counts when the dispatch runs. The three offsets add up: an
            // allocation at 256 with data at 16 and an argument offset of 12 reads from byte 284.
            encoder->dispatchThreadgroupsWithIndirectBuffer(a->GetAllocation().buffer.get(), a->GetAllocation().offset + a->GetDataOffset() + offset,
                                                            threads);
        }
        else
        {
            // Read on the CPU, inside the buffer's data only.
            uint32_t groups[3] = {};
            const MetalScratchAllocation& allocation = a->GetAllocation();
            const uint64_t data = a->GetDataSize();
            // The first comparison keeps the subtraction from wrapping. With 16 data bytes, offset
            // 4 leaves exactly the 12 needed, offset 8 leaves too few, and offset 20 fails before
            // the subtraction.
            if (allocation.contents != nullptr && offset <= data && data - offset >= sizeof groups)
            {
                // These are the counts in memory while the dispatch is being encoded, not when the
                // GPU reaches it.
                std::memcpy(groups, allocation.contents + allocation.offset + a->GetDataOffset() + offset, sizeof groups);
                if (groups[0] != 0 || groups[1] != 0 || groups[2] != 0)
                    encoder->dispatchThreadgroups(MTLSizeMake(groups[0], groups[1], groups[2]), threads);
            }
            else
                ErrorStringMsg("Indirect dispatch arguments at offset %u lie outside the argument buffer's %llu bytes", offset,
                               static_cast<unsigned long long>(data));
        }
    }
    m_Context.EndComputeEncoder();
}

// A slot from 0 to 7 holds either a texture or a buffer, so setting one clears the other. An index
// out of range only warns.
void GfxDeviceMetal::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    if (index < 0 || index > 7)
    {
        WarningString("Random write target index out of bounds");
        return;
    }
    // Only grows here; ClearRandomWriteTargets is what brings it back down.
    m_HighestRandomWrite = std::max(m_HighestRandomWrite, index);
    m_RandomWriteTextures[index] = texture;
    m_RandomWriteBuffers[index] = 0;
}

void GfxDeviceMetal::SetRandomWriteTargetBuffer(int index, GfxBuffer* buffer)
{
    if (index < 0 || index > 7)
    {
        WarningString("Random write target index out of bounds");
        return;
    }
    m_HighestRandomWrite = std::max(m_HighestRandomWrite, index);
    // The buffer is kept by id, not by pointer. Null stores 0, the same value a cleared slot has,
    // though the highest index has still been raised.
    m_RandomWriteBuffers[index] = buffer != nullptr ? buffer->GetDesc().id : 0u;
    m_RandomWriteTextures[index] = TextureID();
}

void GfxDeviceMetal::ClearRandomWriteTargets()
{
    for (int i = 0; i < 8; ++i)
    {
        m_RandomWriteTextures[i] = TextureID();
        m_RandomWriteBuffers[i] = 0;
    }
    // No slot in use: below 0, so the next target set at any valid index raises it.
    m_HighestRandomWrite = -1;
}
