// Compute on the GLES device: programs and their reflection into the
// kernel records, constant buffers and loose uniforms, buffers, images and
// atomic counters, dispatches, compute-buffer data and counters, random-write
// targets, and the memory-barrier bookkeeping draws, dispatches, copies and
// uploads share.
#include <algorithm>
#include <cstring>
#include <string>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxSharedObjects.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesBuffers.h"
#include "Runtime/GfxDevice/opengles/GlesPrograms.h"
#include "Runtime/GfxDevice/opengles/GlesState.h"
#include "Runtime/GfxDevice/opengles/GlesSurfaceStorage.h"
#include "Runtime/GfxDevice/opengles/GlesTextures.h"
#include "Runtime/GfxDevice/opengles/GlesTranslation.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgramParameterTable.h"

// The holder of a compute program: the GL program and, by storage binding,
// where its blocks' counters live (the kernels' records carry them, the
// resources a dispatch binds do not).
struct ComputeProgramGLES
{
    // GL program name, owned by this holder: DestroyComputeProgram deletes the GL program first
    // and then the holder.
    uint32_t program = 0;
    struct Counter
    {
        int32_t binding;
        // Byte offset of the counter. BindComputeCounter divides it by 4 to get the slot in the
        // shared counter buffer, so 12 means slot 3.
        int32_t offset;
    };
    std::map<uint32_t, Counter> counters;
    // Storage blocks the source declares read-only, by name id.
    std::vector<int32_t> readOnlyBlocks;
};

namespace
{
constexpr uint32_t kComputeCapsBit = 0x4000;
constexpr uint32_t kRandomWriteDrawCapsBit = 0x8000;
constexpr uint32_t kBarrierTextureFetch = 0x8;
constexpr uint32_t kBarrierImageAccess = 0x20;
constexpr uint32_t kBarrierCommand = 0x40;
constexpr uint32_t kBarrierBufferUpdate = 0x200;
constexpr uint32_t kBarrierFramebuffer = 0x400;
constexpr uint32_t kBarrierAtomicCounter = 0x1000;
constexpr uint32_t kBarrierStorage = 0x2000;
// The position of a bit in this array is its index in lastBarrierTimes, so the order and the
// length of 13 must match that array. The bits are not contiguous: 0x10 is absent, which puts 0x20
// at index 4 rather than 5. That is why the index is looked up instead of computed from the bit.
constexpr uint32_t kBarrierBits[13] = {0x1, 0x2, 0x4, 0x8, 0x20, 0x40, 0x80, 0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000};
// The top bits of a buffer binding say how the buffer is seen, and the low 16 bits then hold the
// texture or image unit. A binding with neither bit set is a storage block binding point.
constexpr uint32_t kBindingSampledView = 0x80000000u;
constexpr uint32_t kBindingImageView = 0x40000000u;
// This value has the image-view bit set as well, so BindComputeBuffer has to compare against it
// before it tests the view bits. Otherwise a buffer bound just for its counter would be bound as
// an image.
constexpr uint32_t kBindingCounterOnly = 0x7FFFFFFFu;
// Room for 256 counters of 4 bytes, which is the limit BindComputeCounter puts on slots. The two
// must change together.
constexpr uint32_t kCounterBufferBytes = 1024;
constexpr int kCounterDataKind = 9;
constexpr int kConstantDataKind = 8;
constexpr int kTextureBufferFormat = 49;
constexpr uint32_t kIndirectArgsTarget = 0x100;
constexpr uint32_t kGlSrgb8 = 0x8C41;
constexpr uint32_t kGlSrgb8Alpha8 = 0x8C43;
constexpr uint32_t kGlRgb8 = 0x8051;
constexpr uint32_t kGlRgba8 = 0x8058;
constexpr uint32_t kGlComputeWorkGroupSize = 0x8267;

// ComputeProgram serves as an opaque handle here. The cast is valid just for pointers that
// CreateComputeProgram returned, since those really point to a ComputeProgramGLES.
ComputeProgramGLES* AsGles(ComputeProgram* program) { return reinterpret_cast<ComputeProgramGLES*>(program); }

// Prefers the format stored in the record and falls back to the translation table when that is 0.
// The result is 0 when there is no table or the record's format index lies outside it.
uint32_t TextureInternalFormat(const GlesFunctionTable& gl, const GlesTextureRecord& r)
{
    if (r.internalFormat != 0 || gl.translation == nullptr || r.format >= GlesTranslation::kFormatCount)
        return r.internalFormat;
    return gl.translation->GetFormat(int(r.format)).internalFormat;
}

// The names of the storage blocks a GLSL text declares "readonly": the
// word among the qualifiers before "buffer", the name after it.
std::vector<int32_t> ReadOnlyStorageBlocks(const std::string& text)
{
    std::vector<int32_t> out;
    auto isName = [](char c) { return c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    for (size_t at = text.find("buffer"); at != std::string::npos; at = text.find("buffer", at + 6))
    {
        // Accepts "buffer" as a whole word, so an identifier such as bufferSize or mybuffer is
        // passed over.
        if ((at > 0 && isName(text[at - 1])) || (at + 6 < text.size() && isName(text[at + 6])))
            continue;
        // The qualifiers of a declaration start after the last ";" or "}" before it. In "};
        // layout(std430) readonly buffer Src {" the text examined is " layout(std430) readonly ",
        // and Src is the name recorded. Without this cut, a readonly on an earlier block would be
        // credited to this one.
        const size_t start = text.find_last_of(";}", at);
        const std::string qualifiers = text.substr(start == std::string::npos ? 0 : start + 1, at - (start == std::string::npos ? 0 : start + 1));
        const size_t word = qualifiers.find("readonly");
        if (word == std::string::npos || (word > 0 && isName(qualifiers[word - 1])) ||
            (word + 8 < qualifiers.size() && isName(qualifiers[word + 8])))
            continue;
        // Skips whatever separates the keyword from the block name, then takes the longest run of
        // name characters. The name becomes a property id so that it can be compared with the name
        // ids that reflection reports.
        size_t from = at + 6;
        while (from < text.size() && !isName(text[from]))
            ++from;
        size_t to = from;
        while (to < text.size() && isName(text[to]))
            ++to;
        if (to > from)
            out.push_back(FastPropertyName(text.substr(from, to - from).c_str()).index);
    }
    return out;
}

// Both 0 and 0xFFFFFFFF count as having no GL texture, and callers skip the binding in that case.
bool KnownTexture(const GlesTextureRecord* r) { return r != nullptr && r->name != 0 && r->name != 0xFFFFFFFFu; }

// Sets both names to the same id. A later resolved pass matches textures on generatedName and
// buffers on name, so records made here can be found either way.
ComputeShaderResource ResolvedResource(int32_t nameId, int32_t bindPoint)
{
    ComputeShaderResource r;
    r.name.index = nameId;
    r.generatedName.index = nameId;
    r.bindPoint = bindPoint;
    return r;
}
} // namespace

// ---- memory barriers ----

int GlesBarrierIndex(uint32_t bit)
{
    // A value that is not exactly one of the listed bits, including a combination of two, gives
    // -1, and the callers then do nothing.
    for (int i = 0; i < 13; ++i)
        if (kBarrierBits[i] == bit)
            return i;
    return -1;
}

// Records that a barrier is needed before the next command without issuing it, so that several
// resources bound for one dispatch share a single glMemoryBarrier call in FlushGlesBarriers. A
// write no newer than the last barrier of this kind is already covered and adds nothing.
void OweGlesBarrier(GlesDeviceState& state, uint32_t bit, uint64_t lastWrite)
{
    const int i = GlesBarrierIndex(bit);
    if (i >= 0 && lastWrite > state.lastBarrierTimes[i])
        state.pendingBarriers |= bit;
}

// For copies, uploads and maps, which happen at once and cannot wait for the next flush. Returns
// whether a barrier was due. It also drops the bit from the pending set, so the next flush does
// not repeat it.
bool IssueGlesBarrierNow(GlesDeviceState& state, uint32_t bit, uint64_t lastWrite)
{
    const int i = GlesBarrierIndex(bit);
    if (i < 0 || lastWrite <= state.lastBarrierTimes[i])
        return false;
    if (state.gl != nullptr && state.gl->glMemoryBarrier != nullptr)
        state.gl->glMemoryBarrier(bit);
    // The clock is read here but not advanced; FlushGlesBarriers is what moves it on. A write
    // stamped for a command still to come is one ahead of this time, so it stays newer than the
    // barrier and will still owe one.
    state.lastBarrierTimes[i] = state.barrierCounter;
    state.pendingBarriers &= ~bit;
    return true;
}

// Issues the owed barriers that matter to the coming command and advances the barrier clock. Say
// the clock is 5: a kernel output bound now is stamped 6, the flush records 5 for what it issues
// and moves the clock to 6. A later read sees 6 > 5 and owes a barrier; once one is recorded at 6,
// further reads owe nothing.
void FlushGlesBarriers(GlesDeviceState& state)
{
    // Nothing owed and nothing written: the barrier time stays.
    if (state.pendingBarriers == 0 && !state.writesMarked)
        return;
    // Marked writes are reason enough to go on even when no barrier is owed, because their stamps
    // are one ahead of the clock and the clock has to catch up with them.
    state.writesMarked = false;
    // Owed bits that the coming command does not care about stay pending for a later one that
    // does.
    const uint32_t issued = state.pendingBarriers & state.relevantBarriers;
    if (issued != 0 && state.gl != nullptr && state.gl->glMemoryBarrier != nullptr)
        state.gl->glMemoryBarrier(issued);
    for (int i = 0; i < 13; ++i)
        if ((issued & kBarrierBits[i]) != 0)
            state.lastBarrierTimes[i] = state.barrierCounter;
    state.pendingBarriers &= ~issued;
    ++state.barrierCounter;
    // Relevance holds for a single flush. Dispatches set their own mask just before flushing, and
    // everything else gets the draw mask by default.
    state.relevantBarriers = kGlesBarrierRelevantDraw;
}

// ---- compute buffers ----

BufferGLES* GfxDeviceGLES::FindComputeBuffer(uint32_t id) const
{
    // The map holds pointers it does not own, so a buffer must be taken out through
    // ForgetComputeBuffer before it goes away.
    const auto it = m_ComputeBuffers.find(id);
    return it != m_ComputeBuffers.end() ? it->second : nullptr;
}

void GfxDeviceGLES::ForgetComputeBuffer(BufferGLES* buffer)
{
    // The entry is erased just when it still points to this buffer, so that another buffer
    // registered under the same id is left in place.
    const auto it = m_ComputeBuffers.find(buffer->GetDesc().id);
    if (it != m_ComputeBuffers.end() && it->second == buffer)
        m_ComputeBuffers.erase(it);
    // A stale owner would later be handed to ReturnCounterSlot, which reads and writes through the
    // pointer.
    for (BufferGLES*& owner : m_CounterOwners)
        if (owner == buffer)
            owner = nullptr;
    // Random-write slots store ids, and 0 marks an empty slot, hence the test that keeps a buffer
    // without an id from matching the empty ones.
    for (int i = 0; i < 8; ++i)
        if (m_State.randomWriteBuffers[i] == buffer->GetDesc().id && buffer->GetDesc().id != 0)
            m_State.randomWriteBuffers[i] = 0;
    if (buffer->gpu && buffer->gpu->textureName != 0)
    {
        // The texture view is unbound and dropped from the device's records while its name is
        // still valid, and deleted after that. Clearing both fields below makes a second call skip
        // this block.
        UnbindGlTextureEverywhere(m_Table, buffer->gpu->textureName);
        ForgetDeviceTexture(m_Table, textures, buffer->gpu->textureName);
        DeleteGlTexture(m_Table, buffer->gpu->textureName);
        ReleaseTextureID(TextureID{buffer->gpu->textureId});
        buffer->gpu->textureName = 0;
        buffer->gpu->textureId = 0;
    }
}

void GfxDeviceGLES::ReleaseComputeBuffers()
{
    ReleaseDataBuffer(m_CounterBuffer);
    m_CounterBuffer = nullptr;
    for (auto& entry : m_ComputeConstantBuffers)
    {
        ReleaseDataBuffer(entry.second);
        // Constant buffer handles are drawn from the texture id allocator, so they have to be
        // given back to it.
        ReleaseTextureID(TextureID{static_cast<uint32_t>(entry.first)});
    }
    m_ComputeConstantBuffers.clear();
    std::fill(std::begin(m_CounterOwners), std::end(m_CounterOwners), nullptr);
    m_ComputeBuffers.clear();
    m_CurrentCompute = nullptr;
}

void GfxDeviceGLES::SetComputeBufferData(GfxBuffer* buffer, const void* data, size_t size, size_t offset)
{
    UseDeviceContext();
    auto* b = static_cast<BufferGLES*>(buffer);
    if (b == nullptr || !b->gpu || data == nullptr)
        return;
    const uint64_t total = b->GetSize();
    // Size 0 stands for the whole buffer, which works just with offset 0. For a 64-byte buffer and
    // offset 16, the size becomes 64, exceeds the 48 bytes left and is refused below.
    if (size == 0)
        size = static_cast<size_t>(total);
    // Never past the buffer's end.
    if (offset > total || size > total - offset)
    {
        ErrorStringMsg("SetComputeBufferData: %zu bytes at offset %zu lie outside the buffer's %llu bytes", size, offset,
                       static_cast<unsigned long long>(total));
        return;
    }
    // Shader writes made earlier must be ordered before the upload, or they could land on top of
    // the new data.
    IssueGlesBarrierNow(m_State, kBarrierBufferUpdate, b->gpu->lastWrite);
    if (b->data == nullptr)
        b->EnsureDataBuffer(b->data, total, b->kind);
    b->data->UploadRange(offset, size, data);
    // The upload takes place now rather than in the next command, so it gets the current time
    // without the extra one that shader writes get.
    b->gpu->lastWrite = m_State.barrierCounter;
    OweGlesBarrier(m_State, kBarrierBufferUpdate, b->gpu->lastWrite);
}

void GfxDeviceGLES::GetComputeBufferData(GfxBuffer* buffer, void* destination, size_t size, size_t offset)
{
    UseDeviceContext();
    auto* b = static_cast<BufferGLES*>(buffer);
    if (b == nullptr || destination == nullptr || b->data == nullptr)
        return;
    const uint64_t total = b->GetSize();
    // What lies inside the buffer is copied.
    if (offset >= total)
        return;
    // Asking for 100 bytes at offset 48 of a 64-byte buffer copies 16. The rest of the destination
    // is left as it was, and nothing tells the caller that the read was shortened.
    size = static_cast<size_t>(std::min<uint64_t>(size, total - offset));
    if (size == 0)
        return;
    // A buffer no kernel ever bound has no GPU writes to wait for.
    if (b->gpu)
        IssueGlesBarrierNow(m_State, kBarrierBufferUpdate, b->gpu->lastWrite);
    b->data->EnsureStorage(total);
    // When mapping yields no pointer, the destination stays untouched.
    if (const void* mapped = b->data->Map(offset, size, GL_MAP_READ_BIT))
    {
        std::memcpy(destination, mapped, size);
        b->data->Unmap();
    }
}

void GfxDeviceGLES::SetComputeBufferCounterValue(GfxBuffer* buffer, uint32_t value)
{
    UseDeviceContext();
    auto* b = static_cast<BufferGLES*>(buffer);
    if (b == nullptr || !b->gpu)
        return;
    // A counter can live in two places: the buffer's own 4-byte counter buffer, and a slot in the
    // shared counter buffer while the buffer owns that slot. The own copy is written in either
    // case, since it is what gets loaded when a slot is taken later.
    if (b->counter == nullptr)
        b->EnsureDataBuffer(b->counter, 4, kCounterDataKind);
    b->counter->UploadRange(0, 4, &value);
    // While the buffer owns its slot, the live value is the one in the shared buffer.
    // BindComputeCounter does not reload it for a buffer that is already the owner, so without
    // this write the next dispatch would go on counting from the old value.
    const int slot = b->gpu->counterSlot;
    if (slot >= 0 && m_CounterOwners[slot] == b && m_CounterBuffer != nullptr)
        m_CounterBuffer->UploadRange(uint64_t(slot) * 4, 4, &value);
}

void GfxDeviceGLES::CopyComputeBufferCount(GfxBuffer* source, GfxBuffer* destination, uint32_t offset)
{
    UseDeviceContext();
    auto* s = static_cast<BufferGLES*>(source);
    auto* d = static_cast<BufferGLES*>(destination);
    if (s == nullptr || d == nullptr || !s->gpu || !d->gpu || s->gpu->counterSlot < 0 || m_CounterBuffer == nullptr)
        return;
    if (d->data == nullptr)
        d->EnsureDataBuffer(d->data, d->GetSize(), d->kind);
    // Widened to 64 bits because an offset near the top of the 32-bit range, such as 0xFFFFFFFC,
    // would wrap to 0 when 4 is added and pass the test.
    if (uint64_t(offset) + 4 > d->data->size)
        return;
    IssueGlesBarrierNow(m_State, kBarrierBufferUpdate, s->gpu->lastWrite);
    IssueGlesBarrierNow(m_State, kBarrierAtomicCounter, s->gpu->counterWrite);
    IssueGlesBarrierNow(m_State, kBarrierBufferUpdate, d->gpu->lastWrite);
    const int slot = s->gpu->counterSlot;
    // The shared slot is current as long as the source still owns it. Otherwise the slot may hold
    // another buffer's count, and the source's own counter buffer is used.
    if (m_CounterOwners[slot] == s)
        d->data->CopyFrom(*m_CounterBuffer, uint64_t(slot) * 4, offset, 4);
    else if (s->counter != nullptr)
        d->data->CopyFrom(*s->counter, 0, offset, 4);
}

void GfxDeviceGLES::CopyBuffer(GfxBuffer* source, GfxBuffer* destination)
{
    UseDeviceContext();
    auto* s = static_cast<BufferGLES*>(source);
    auto* d = static_cast<BufferGLES*>(destination);
    // Both buffers need data of exactly equal size. Any mismatch ends the copy silently, with no
    // partial result.
    if (s == nullptr || d == nullptr || s->data == nullptr || d->data == nullptr || s->data->size != d->data->size)
        return;
    // Either side may lack a GPU record, in which case there are no tracked shader writes to wait
    // for.
    if (s->gpu)
        IssueGlesBarrierNow(m_State, kBarrierBufferUpdate, s->gpu->lastWrite);
    if (d->gpu)
        IssueGlesBarrierNow(m_State, kBarrierBufferUpdate, d->gpu->lastWrite);
    s->data->EnsureStorage(s->data->size);
    d->data->CopyFrom(*s->data, 0, 0, s->data->size);
}

// ---- random-write targets ----

void GfxDeviceGLES::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    if (index < 0 || index > 7)
    {
        AssertMsg(false, "Random write target index out of bounds");
        return;
    }
    // Bounds the loops that bind and clear the targets, so slots above the highest one set are not
    // visited.
    m_State.highestRandomWrite = std::max(m_State.highestRandomWrite, index);
    m_State.randomWriteTextures[index] = texture.m_ID;
    // A slot holds a texture or a buffer. The other kind is cleared because BindRandomWriteTargets
    // looks at the texture first and would ignore a buffer set beside it.
    m_State.randomWriteBuffers[index] = 0;
}

void GfxDeviceGLES::SetRandomWriteTargetBuffer(int index, GfxBuffer* buffer)
{
    if (index < 0 || index > 7)
    {
        AssertMsg(false, "Random write target index out of bounds");
        return;
    }
    m_State.highestRandomWrite = std::max(m_State.highestRandomWrite, index);
    // Stored as an id rather than a pointer, so a buffer that has since been forgotten is not
    // found at bind time instead of being used after its end. A null buffer, or one whose id is 0,
    // leaves the slot empty.
    m_State.randomWriteBuffers[index] = buffer != nullptr ? buffer->GetDesc().id : 0u;
    m_State.randomWriteTextures[index] = 0;
}

void GfxDeviceGLES::ClearRandomWriteTargets()
{
    for (int i = 0; i <= m_State.highestRandomWrite && i < 8; ++i)
    {
        m_State.randomWriteTextures[i] = 0;
        m_State.randomWriteBuffers[i] = 0;
    }
    // With -1 the loops over the slots do not run at all.
    m_State.highestRandomWrite = -1;
}

void GfxDeviceGLES::BindRandomWriteTargets()
{
    for (int i = 0; i <= m_State.highestRandomWrite && i < 8; ++i)
    {
        if (m_State.randomWriteTextures[i] != 0)
            BindComputeImage(TextureID{m_State.randomWriteTextures[i]}, i, 0);
        else if (BufferGLES* b = FindComputeBuffer(m_State.randomWriteBuffers[i]))
        {
            // Both stay -1 unless the active program's table has an entry at position i, and
            // BindComputeBuffer then binds no counter for this target.
            int32_t counterBinding = -1, counterOffset = -1;
            if (m_ActiveTable != nullptr && m_ActiveTable->buffers.size() > static_cast<size_t>(i))
            {
                counterBinding = m_ActiveTable->buffers[static_cast<size_t>(i)].extra[0];
                counterOffset = m_ActiveTable->buffers[static_cast<size_t>(i)].extra[1];
            }
            BindComputeBuffer(b, static_cast<uint32_t>(i), counterBinding, counterOffset, true);
        }
    }
}

// ---- programs ----

ComputeProgram* GfxDeviceGLES::CreateComputeProgram(const uint8_t* code, size_t codeSize, const char* name)
{
    UseDeviceContext();
    if ((m_Table.Caps().shaderCapsFlags & kComputeCapsBit) == 0 || code == nullptr || codeSize == 0)
        return nullptr;
    // The code comes with a length and need not end in a zero byte, while the compile call takes a
    // C string. The copy supplies the terminator and is reused for the scan of read-only blocks.
    const std::string source(reinterpret_cast<const char*>(code), codeSize);
    uint32_t shader = CompileGlShader(m_Table, 5, source.c_str());
    if (!CheckGlShader(m_Table, shader, 0))
        return nullptr;
    uint32_t program = CreateGlComputeProgram(m_Table, shader);
    // A linked program no longer needs its shader object. Detaching it first lets the deletion
    // take effect at once, and the link status queried next belongs to the program, so it is
    // unaffected.
    m_Table.glDetachShader(program, shader);
    DeleteGlShader(m_Table, shader);
    GLint linked = 0;
    m_Table.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked == 0)
    {
        ErrorString("ERROR: Unable to link compute shader!");
        DeleteGlProgram(m_Table, program);
        return nullptr;
    }
    if (name != nullptr && *name != '\0')
        SetGlObjectLabel(m_Table, 2, program, name);
    ComputeProgramGLES* holder = new ComputeProgramGLES();
    holder->program = program;
    // The block qualifiers are taken from the source text now, because the text is not kept.
    // ResolveComputeProgramResources uses them to sort buffers into inputs and outputs.
    holder->readOnlyBlocks = ReadOnlyStorageBlocks(source);
    return reinterpret_cast<ComputeProgram*>(holder);
}

void GfxDeviceGLES::DestroyComputeProgram(ComputeProgram** reference)
{
    if (reference == nullptr || *reference == nullptr)
        return;
    UseDeviceContext();
    ComputeProgramGLES* holder = AsGles(*reference);
    // UpdateComputeResources looks up counters through m_CurrentCompute, so it must not keep
    // pointing to a deleted holder.
    if (m_CurrentCompute == holder)
        m_CurrentCompute = nullptr;
    DeleteGlProgram(m_Table, holder->program);
    delete holder;
    *reference = nullptr;
}

uint32_t GfxDeviceGLES::GetComputeProgramName(const ComputeProgram* program)
{
    return program != nullptr ? reinterpret_cast<const ComputeProgramGLES*>(program)->program : 0u;
}

// Reflects the linked program into one kernel's records. With resolved false, the textures and
// buffers are rebuilt from what GL reports. With resolved true, the lists are already declared,
// and just their bind points and counters are brought in line with the program. Constant buffers
// are rebuilt in both cases, and loose uniforms are appended to whatever the caller's list holds.
void GfxDeviceGLES::ResolveComputeProgramResources(ComputeProgram* program, int kernelIndex, void* variantPointer,
                                                   void* uniformsPointer, bool resolved)
{
    auto* variant = static_cast<ComputeShaderVariant*>(variantPointer);
    ComputeProgramGLES* holder = AsGles(program);
    if (holder == nullptr || variant == nullptr || kernelIndex < 0 ||
        static_cast<size_t>(kernelIndex) >= variant->kernels.size())
        return;
    UseDeviceContext();
    ComputeShaderKernel& kernel = variant->kernels[static_cast<size_t>(kernelIndex)];
    auto* uniforms = static_cast<std::vector<ComputeShaderUniform>*>(uniformsPointer);
    if (!resolved)
    {
        kernel.textures.clear();
        kernel.builtinSamplers.clear();
        kernel.inBuffers.clear();
        kernel.outBuffers.clear();
    }
    kernel.cbs.clear();

    SetActiveGlProgram(m_Table, flags, holder->program, 0, 0, 0);
    GpuProgramParameterTable table;
    ReflectGlslProgram(m_Table, holder->program, table, nullptr, nullptr);
    // Starts at 1 so that a query that writes nothing still leaves a usable group size. The max
    // below likewise keeps each dimension from being 0.
    GLint size[3] = {1, 1, 1};
    m_Table.glGetProgramiv(holder->program, kGlComputeWorkGroupSize, size);
    for (int i = 0; i < 3; ++i)
        kernel.threadGroupSize[i] = static_cast<uint32_t>(std::max(size[i], 1));

    // Loose uniforms: vectors are one column of their components.
    if (uniforms != nullptr)
        for (const ValueParam& p : table.values)
        {
            ComputeShaderUniform u;
            u.name.index = p.nameId;
            u.location = p.index;
            u.type = p.dataType;
            u.arraySize = p.arraySize;
            // A vec3 is reflected with 3 columns and is stored as 3 rows by 1 column.
            // SetComputeUniform relies on this: one column selects the vector calls, and rows
            // gives the component count.
            const bool matrix = (p.flags & 1) != 0;
            u.rows = matrix ? p.rows : p.columns;
            u.columns = matrix ? p.columns : 1;
            uniforms->push_back(u);
        }

    for (const ConstantBufferParam& cb : table.constantBuffers)
    {
        kernel.cbs.push_back(ResolvedResource(cb.nameId, cb.bindPoint));
        // Constant buffer layouts belong to the variant and are shared by its kernels, so a buffer
        // that an earlier kernel already described is reused by name.
        auto found = std::find_if(variant->constantBuffers.begin(), variant->constantBuffers.end(),
                                  [&](const ComputeShaderCB& c) { return c.name.index == cb.nameId; });
        if (found == variant->constantBuffers.end())
        {
            ComputeShaderCB added;
            added.name.index = cb.nameId;
            added.byteSize = cb.size;
            variant->constantBuffers.push_back(added);
            // push_back may move the vector's storage and invalidate the iterator, so it is taken
            // again from the end.
            found = variant->constantBuffers.end() - 1;
        }
        // Parameters are filled in once. A layout that already has some is left alone, which
        // avoids duplicates when several kernels use the same buffer.
        if (found->params.empty())
            for (const ValueParam& v : cb.values)
            {
                ComputeShaderParam p;
                p.name.index = v.nameId;
                p.type = v.dataType;
                p.offset = v.index;
                p.arraySize = v.arraySize;
                p.rowCount = v.rows;
                p.colCount = v.columns;
                found->params.push_back(p);
            }
    }

    // Rebuilt on each call, so bindings from an earlier reflection do not linger. An entry needs
    // both a counter binding and an offset; blocks without a counter get none, and the lookup at
    // bind time then yields -1 for both.
    holder->counters.clear();
    for (const BufferParam& b : table.buffers)
    {
        if (b.index < 0)
            continue;
        if (b.extra[0] >= 0 && b.extra[1] >= 0)
            holder->counters[static_cast<uint32_t>(b.index)] = {b.extra[0], b.extra[1]};
        const bool sampled = (static_cast<uint32_t>(b.index) & kBindingSampledView) != 0;
        if (resolved)
        {
            // Matches by name. Inputs are searched first, then outputs, and a buffer that neither
            // list declares is passed over.
            auto named = [&](std::vector<ComputeShaderResource>& list) {
                return std::find_if(list.begin(), list.end(), [&](const ComputeShaderResource& r) { return r.name.index == b.nameId; });
            };
            auto it = named(kernel.inBuffers);
            if (it == kernel.inBuffers.end())
                it = named(kernel.outBuffers);
            if (it == kernel.outBuffers.end())
                continue;
            it->bindPoint = b.index;
            it->resolved[0] = b.extra[0];
            it->resolved[1] = b.extra[1];
            continue;
        }
        // A storage block the kernel may write is an output, so that the
        // write is known to the barriers; read-only and sampled buffers are
        // inputs.
        const bool readOnly = sampled || std::find(holder->readOnlyBlocks.begin(), holder->readOnlyBlocks.end(), b.nameId) !=
                                             holder->readOnlyBlocks.end();
        ComputeShaderResource r = ResolvedResource(b.nameId, b.index);
        r.resolved[0] = b.extra[0];
        r.resolved[1] = b.extra[1];
        (readOnly ? kernel.inBuffers : kernel.outBuffers).push_back(r);
    }

    if (resolved)
    {
        // Runs from the back so that erasing an entry does not shift those still to be visited.
        // Declared textures that the linked program does not use are dropped, and builtinSamplers
        // is kept in step because the two lists are paired by index.
        for (size_t t = kernel.textures.size(); t-- > 0;)
        {
            ComputeShaderResource& declared = kernel.textures[t];
            const auto match = std::find_if(table.textures.begin(), table.textures.end(),
                                            [&](const TextureParam& p) { return p.nameId == declared.generatedName.index; });
            if (match == table.textures.end())
            {
                kernel.textures.erase(kernel.textures.begin() + static_cast<std::ptrdiff_t>(t));
                if (t < kernel.builtinSamplers.size())
                    kernel.builtinSamplers.erase(kernel.builtinSamplers.begin() + static_cast<std::ptrdiff_t>(t));
                continue;
            }
            // Replaces the low 16 bits, which hold the unit, and keeps the high ones. A declared
            // 0x00030005 matched to unit 2 becomes 0x00030002.
            declared.bindPoint = static_cast<int32_t>((static_cast<uint32_t>(declared.bindPoint) & 0xFFFF0000u) |
                                                      (static_cast<uint32_t>(match->index) & 0xFFFFu));
            if (t < kernel.builtinSamplers.size())
                kernel.builtinSamplers[t].bindPoint = match->index;
        }
    }
    else
        for (const TextureParam& p : table.textures)
        {
            ComputeShaderResource r = ResolvedResource(p.nameId, p.index);
            r.texDimension = p.dimension;
            kernel.textures.push_back(r);
            // Each texture gets a sampler entry, even if a blank one, so that equal indices keep
            // referring to the same texture in both lists.
            ComputeShaderBuiltinSampler s;
            s.sampler = 0xFFFFFFFFu;
            s.bindPoint = 0;
            kernel.builtinSamplers.push_back(s);
        }

    for (uint64_t image : table.imageUniforms)
    {
        // The name id is packed in the low half and the image unit in the high half:
        // 0x0000000300000011 is name 17 on unit 3.
        const int32_t nameId = static_cast<int32_t>(image & 0xFFFFFFFFu);
        const int32_t unit = static_cast<int32_t>(image >> 32);
        if (resolved)
        {
            for (ComputeShaderResource& r : kernel.outBuffers)
                if (r.name.index == nameId)
                {
                    r.bindPoint = unit;
                    // Images have no counter, so both fields are set to the value that means none.
                    r.resolved[0] = r.resolved[1] = -1;
                }
        }
        else
            kernel.outBuffers.push_back(ResolvedResource(nameId, unit));
    }
}

// ---- constants ----

void GfxDeviceGLES::CreateComputeConstantBuffers(int count, const uint32_t* sizes, ConstantBufferHandle* handles)
{
    if (handles == nullptr)
        return;
    const bool compute = (m_Table.Caps().shaderCapsFlags & kComputeCapsBit) != 0;
    for (int i = 0; i < count; ++i)
    {
        // Zeroed first, so that a caller sees 0 for each buffer that was not created, be it for
        // lack of compute support or of sizes.
        handles[i] = 0;
        if (!compute || sizes == nullptr)
            continue;
        UseDeviceContext();
        const ConstantBufferHandle handle = AllocateTextureID().m_ID;
        m_ComputeConstantBuffers[handle] = AcquireDataBuffer(GetGlesBufferManager(m_Table), sizes[i], kConstantDataKind, false);
        handles[i] = handle;
    }
}

void GfxDeviceGLES::DestroyComputeConstantBuffers(int count, ConstantBufferHandle* handles)
{
    if (handles == nullptr)
        return;
    for (int i = 0; i < count; ++i)
    {
        const auto it = m_ComputeConstantBuffers.find(handles[i]);
        if (it != m_ComputeConstantBuffers.end())
        {
            UseDeviceContext();
            ReleaseDataBuffer(it->second);
            m_ComputeConstantBuffers.erase(it);
            ReleaseTextureID(TextureID{static_cast<uint32_t>(handles[i])});
        }
        // Cleared even when the handle was unknown, so destroying the same array twice does
        // nothing the second time.
        handles[i] = 0;
    }
}

void GfxDeviceGLES::SetComputeUniform(ComputeProgram* program, const void* uniform, size_t size, const void* data)
{
    ComputeProgramGLES* holder = AsGles(program);
    const auto* u = static_cast<const ComputeShaderUniform*>(uniform);
    if (holder == nullptr || u == nullptr || data == nullptr)
        return;
    // An array size of 0 marks a plain uniform and counts as one element.
    const int count = std::max(u->arraySize, 1);
    const int expected = count * u->rows * u->columns;
    // The size is in bytes and each component takes 4. For a four-component vector array of 2, 8
    // components are expected: 48 bytes give 12, which is logged and cut to 8, while 16 bytes give
    // 4 and nothing is set.
    const int given = static_cast<int>(size / 4);
    if (given > expected)
        DebugStringToFileFormat(__FILE__, __LINE__, kAssert,
                                "ComputeShader: Trying to set uniform with %i elements whereas only %i were expected. The excess data is being discarded.",
                                given, expected);
    else if (given < expected)
    {
        ErrorStringMsg("ComputeShader: Trying to set uniform with %i elements whereas %i were expected. Could not set uniform.", given,
                       expected);
        return;
    }
    UseDeviceContext();
    GlesFunctionTable& gl = m_Table;
    // The glProgramUniform calls name their program, so a uniform can be set without making the
    // program active and disturbing the current one.
    const GLuint p = holder->program;
    const GLint at = u->location;
    const auto* f = static_cast<const GLfloat*>(data);
    const auto* i = static_cast<const GLint*>(data);
    const auto* ui = static_cast<const GLuint*>(data);
    const int rows = u->rows, columns = u->columns;
    if (u->type == 0)
    {
        if (columns == 1)
        {
            switch (rows)
            {
                case 1: gl.glProgramUniform1fv(p, at, count, f); break;
                case 2: gl.glProgramUniform2fv(p, at, count, f); break;
                case 3: gl.glProgramUniform3fv(p, at, count, f); break;
                case 4: gl.glProgramUniform4fv(p, at, count, f); break;
                default: break;
            }
            return;
        }
        // The key is columns, then rows, in the order GL uses in its function names: 2 columns and
        // 3 rows make 23 and call glProgramUniformMatrix2x3fv. GL_FALSE means the data is read
        // column by column. Shapes outside the list set nothing.
        switch (columns * 10 + rows)
        {
            case 22: gl.glProgramUniformMatrix2fv(p, at, count, GL_FALSE, f); break;
            case 33: gl.glProgramUniformMatrix3fv(p, at, count, GL_FALSE, f); break;
            case 44: gl.glProgramUniformMatrix4fv(p, at, count, GL_FALSE, f); break;
            case 23: gl.glProgramUniformMatrix2x3fv(p, at, count, GL_FALSE, f); break;
            case 24: gl.glProgramUniformMatrix2x4fv(p, at, count, GL_FALSE, f); break;
            case 32: gl.glProgramUniformMatrix3x2fv(p, at, count, GL_FALSE, f); break;
            case 34: gl.glProgramUniformMatrix3x4fv(p, at, count, GL_FALSE, f); break;
            case 42: gl.glProgramUniformMatrix4x2fv(p, at, count, GL_FALSE, f); break;
            case 43: gl.glProgramUniformMatrix4x3fv(p, at, count, GL_FALSE, f); break;
            default: break;
        }
        return;
    }
    if (u->type == 5)
    {
        // For integer types just the rows pick the call; columns count toward the expected size
        // above but play no part here.
        switch (rows)
        {
            case 1: gl.glProgramUniform1uiv(p, at, count, ui); break;
            case 2: gl.glProgramUniform2uiv(p, at, count, ui); break;
            case 3: gl.glProgramUniform3uiv(p, at, count, ui); break;
            case 4: gl.glProgramUniform4uiv(p, at, count, ui); break;
            default: break;
        }
        return;
    }
    switch (rows)
    {
        case 1: gl.glProgramUniform1iv(p, at, count, i); break;
        case 2: gl.glProgramUniform2iv(p, at, count, i); break;
        case 3: gl.glProgramUniform3iv(p, at, count, i); break;
        case 4: gl.glProgramUniform4iv(p, at, count, i); break;
        default: break;
    }
}

void GfxDeviceGLES::UpdateComputeConstantBuffers(int count, ConstantBufferHandle* handles, uint32_t dirtyMask, size_t totalSize,
                                                 const uint8_t* block, const uint32_t* offsets, const uint32_t* sizes,
                                                 const uint32_t* bindPoints)
{
    if (handles == nullptr || block == nullptr || offsets == nullptr || sizes == nullptr || bindPoints == nullptr)
        return;
    UseDeviceContext();
    // The dirty mask has one bit per buffer, so 32 is the most it can describe. A larger index
    // would also make the shift below undefined.
    for (int i = 0; i < count && i < 32; ++i)
    {
        // A bind point with its top bit set means this kernel does not use the buffer.
        if (static_cast<int32_t>(bindPoints[i]) < 0)
            continue;
        const auto it = m_ComputeConstantBuffers.find(handles[i]);
        if (it == m_ComputeConstantBuffers.end() || it->second == nullptr)
            continue;
        // A reference into the map, so that replacing the buffer below updates the entry while the
        // caller's handle stays the same.
        DataBufferGLES*& buffer = it->second;
        // A dirty range that does not fit the block is not uploaded, but the buffer is still bound
        // below with what it held before. The sum is made in 64 bits so that it cannot wrap.
        if ((dirtyMask & (1u << i)) != 0 && uint64_t(offsets[i]) + sizes[i] <= totalSize)
        {
            // A buffer the GPU may still read is not waited for.
            if (buffer->IsInUse())
            {
                // Read before the release, since the buffer must not be touched afterwards. The
                // replacement needs nothing from the old contents because the upload covers the
                // full size.
                const int kind = buffer->kind;
                ReleaseDataBuffer(buffer);
                buffer = AcquireDataBuffer(GetGlesBufferManager(m_Table), sizes[i], kind, false);
            }
            buffer->UploadRange(0, sizes[i], block + offsets[i]);
        }
        buffer->EnsureStorage(sizes[i]);
        BindGlUniformBufferBase(m_Table, static_cast<int>(bindPoints[i]), buffer->name);
        // This mark is what IsInUse reports on at a later update, so it has to follow each
        // binding.
        buffer->MarkUsedByGpu();
    }
}

// ---- resources ----

void GfxDeviceGLES::BindComputeCounter(BufferGLES* b, int32_t counterBinding, int32_t counterOffset)
{
    const int slot = counterOffset / 4;
    if (slot < 0 || slot >= 256 || !b->gpu)
        return;
    GlesComputeBufferRecord& g = *b->gpu;
    if (m_CounterBuffer == nullptr)
    {
        m_CounterBuffer = AcquireDataBuffer(GetGlesBufferManager(m_Table), kCounterBufferBytes, kCounterDataKind, true);
        m_CounterBuffer->EnsureStorage(kCounterBufferBytes);
    }
    if (b->counter == nullptr)
        b->EnsureDataBuffer(b->counter, 4, kCounterDataKind);
    BufferGLES* owner = m_CounterOwners[slot];
    // The value of the present owner is saved to its own counter buffer before the slot is
    // overwritten, or its count would be lost.
    if (owner != nullptr && owner != b)
        ReturnCounterSlot(owner);
    // Loading is needed just when the slot changes hands. For the buffer that already owns it, the
    // shared buffer holds the newest count, and reloading would set it back.
    if (owner != b)
    {
        // The copy below runs right away, so the counter's earlier atomics have to be finished
        // now. The branch without a copy can leave its barrier to the next flush.
        IssueGlesBarrierNow(m_State, kBarrierAtomicCounter, g.counterWrite);
        // A buffer moving from slot 2 to slot 5 still has its live value in slot 2, so bytes 8 to
        // 11 are copied to bytes 20 to 23. Its own counter buffer would be out of date in that
        // case.
        const bool ownsPrevious = g.counterSlot >= 0 && m_CounterOwners[g.counterSlot] == b;
        if (ownsPrevious)
            m_CounterBuffer->CopyFrom(*m_CounterBuffer, uint64_t(g.counterSlot) * 4, uint64_t(slot) * 4, 4);
        else
            m_CounterBuffer->CopyFrom(*b->counter, 0, uint64_t(slot) * 4, 4);
    }
    else
        OweGlesBarrier(m_State, kBarrierAtomicCounter, g.counterWrite);
    // Atomics of the next command write it.
    g.counterWrite = m_State.barrierCounter + 1;
    m_State.writesMarked = true;
    // Gives up the former slot, so that a buffer owns one slot at most. This has to come after the
    // copy above, which reads that slot.
    if (g.counterSlot >= 0 && g.counterSlot != slot && m_CounterOwners[g.counterSlot] == b)
        m_CounterOwners[g.counterSlot] = nullptr;
    m_CounterOwners[slot] = b;
    g.counterSlot = slot;
    g.counterBinding = counterBinding;
    g.counterOffset = static_cast<uint32_t>(counterOffset);
    BindGlAtomicCounterBufferBase(m_Table, counterBinding, m_CounterBuffer->name);
    m_CounterBuffer->MarkUsedByGpu();
}

// Saves the live count to the owner's own counter buffer and frees the slot. It does nothing when
// the record's slot is no longer held by this buffer, since the value there would be someone
// else's.
void GfxDeviceGLES::ReturnCounterSlot(BufferGLES* owner)
{
    if (owner == nullptr || !owner->gpu || m_CounterBuffer == nullptr)
        return;
    GlesComputeBufferRecord& g = *owner->gpu;
    const int slot = g.counterSlot;
    if (slot < 0 || m_CounterOwners[slot] != owner)
        return;
    IssueGlesBarrierNow(m_State, kBarrierAtomicCounter, g.counterWrite);
    if (owner->counter == nullptr)
        owner->EnsureDataBuffer(owner->counter, 4, kCounterDataKind);
    owner->counter->CopyFrom(*m_CounterBuffer, uint64_t(slot) * 4, 0, 4);
    m_CounterOwners[slot] = nullptr;
    g.counterSlot = -1;
}

// Binds a buffer as a storage block, a sampled view or an image view, and notes which barriers the
// next command needs. With writing set, it also stamps the write that the command will make. A
// null buffer is ignored, so callers can pass a failed lookup straight on.
void GfxDeviceGLES::BindComputeBuffer(BufferGLES* b, uint32_t binding, int32_t counterBinding, int32_t counterOffset, bool writing)
{
    if (b == nullptr)
        return;
    // A plain vertex or index buffer a kernel reads or writes as it is (a
    // skinned mesh's output has no compute id) is tracked from its first
    // binding on, so that later reads wait for the kernel's writes.
    if (!b->gpu && (m_Table.Caps().shaderCapsFlags & kComputeCapsBit) != 0)
        b->gpu = std::make_unique<GlesComputeBufferRecord>();
    if (!b->gpu)
        return;
    GlesComputeBufferRecord& g = *b->gpu;
    if (b->data == nullptr)
        b->EnsureDataBuffer(b->data, b->GetSize(), b->kind);
    b->data->EnsureStorage(b->GetSize());
    if (binding != kBindingCounterOnly)
    {
        if ((binding & (kBindingSampledView | kBindingImageView)) != 0)
        {
            if (m_Table.Caps().gles.hasTextureBuffer)
            {
                // The buffer texture is made on the first view binding and kept in the record for
                // later ones; ForgetComputeBuffer deletes it.
                if (g.textureName == 0)
                {
                    g.textureId = AllocateTextureID().m_ID;
                    m_Table.glGenTextures(1, &g.textureName);
                    AttachGlTextureBuffer(m_Table, g.textureName, kTextureBufferFormat, b->data->name);
                }
                if ((binding & kBindingSampledView) != 0)
                {
                    // A sampled read goes through texture fetch, so it needs that barrier in
                    // addition to the storage one owed below.
                    OweGlesBarrier(m_State, kBarrierTextureFetch, g.lastWrite);
                    BindDeviceTexture(m_Table, textures, g.textureName, 0x8C2A, static_cast<int>(binding & 0xFFFFu), -1);
                }
                else
                {
                    const uint32_t internal = m_Table.translation != nullptr
                                                  ? m_Table.translation->GetFormat(kTextureBufferFormat).internalFormat
                                                  : 0x8236u;
                    m_Table.glBindImageTexture(binding & 0xFFFFu, g.textureName, 0, GL_FALSE, 0, GL_READ_WRITE, internal);
                }
            }
        }
        else
            BindGlShaderStorageBufferBase(m_Table, static_cast<int>(binding), b->data->name);
    }
    // The barriers must be worked out before lastWrite is restamped below. In the other order the
    // coming write would be taken for an earlier one, and each output would owe a barrier on every
    // binding.
    OweGlesBarrier(m_State, kBarrierStorage, g.lastWrite);
    // A buffer that can hold indirect arguments may be read as a command next, which the storage
    // barrier does not cover.
    if ((b->GetDesc().target & kIndirectArgsTarget) != 0)
        OweGlesBarrier(m_State, kBarrierCommand, g.lastWrite);
    if (writing)
    {
        // One ahead of the clock, because the write happens in the command after the next flush,
        // and that flush records the present time for the barriers it issues.
        g.lastWrite = m_State.barrierCounter + 1;
        b->data->MarkUpdated();
        m_State.writesMarked = true;
    }
    b->data->MarkUsedByGpu();
    // Reached for counter-only bindings too, for which the block binding above was skipped.
    if (counterBinding >= 0 && counterOffset >= 0)
        BindComputeCounter(b, counterBinding, counterOffset);
}

void GfxDeviceGLES::BindComputeImage(TextureID texture, int unit, int mip)
{
    GlesTextureRecord* record = GetResource(texture);
    if (!KnownTexture(record))
        return;
    uint32_t format = TextureInternalFormat(m_Table, *record);
    uint32_t name = record->name;
    int level = mip;
    if (format == kGlSrgb8 || format == kGlSrgb8Alpha8)
    {
        // Images have no sRGB formats: the same storage seen as linear.
        if (!m_Table.Caps().gles.hasTextureView || m_Table.glTextureView == nullptr)
            return;
        format = format == kGlSrgb8 ? kGlRgb8 : kGlRgba8;
        if (record->viewName == 0 || record->viewName == 0xFFFFFFFFu)
        {
            m_Table.glGenTextures(1, &record->viewName);
            // The layer count follows GL's rules for views: a cube map has 6 faces, a 3D texture
            // must be given 1, and other targets use the record's depth, raised to 1 if it is 0.
            const uint32_t layers = record->target == GL_TEXTURE_CUBE_MAP ? 6u : record->target == GL_TEXTURE_3D ? 1u : record->depth;
            m_Table.glTextureView(record->viewName, record->target, record->name, format, static_cast<GLuint>(mip), 1, 0,
                                  std::max(layers, 1u));
        }
        name = record->viewName;
        level = 0;
    }
    // Owed against the previous write before the new stamp is set, for the same reason as in
    // BindComputeBuffer.
    OweGlesBarrier(m_State, kBarrierImageAccess, record->lastGpuWrite);
    record->lastGpuWrite = m_State.barrierCounter + 1;
    m_State.writesMarked = true;
    // GL_TRUE binds the level with all its layers, so a kernel can write any slice of an array or
    // volume. Access is write-only, so the kernel cannot load from the image through this binding.
    m_Table.glBindImageTexture(static_cast<GLuint>(unit), name, level, GL_TRUE, 0, GL_WRITE_ONLY, format);
}

void GfxDeviceGLES::SetComputeProgramCommandBuffer(ComputeProgram* program, void*)
{
    // GL needs no encoder; the program's counters are looked up when its
    // resources are bound.
    if (program != nullptr)
        m_CurrentCompute = AsGles(program);
}

// Binds what the next dispatch uses and collects the barriers it needs; the dispatch then issues
// them. SetComputeProgramCommandBuffer has to come first, because counters are looked up by
// storage binding in the program it selected.
void GfxDeviceGLES::UpdateComputeResources(const GfxComputeResources* r)
{
    if (r == nullptr)
        return;
    UseDeviceContext();
    auto counterOf = [&](uint32_t binding, int32_t& counterBinding, int32_t& counterOffset) {
        counterBinding = counterOffset = -1;
        if (m_CurrentCompute == nullptr)
            return;
        const auto it = m_CurrentCompute->counters.find(binding);
        if (it != m_CurrentCompute->counters.end())
        {
            counterBinding = it->second.binding;
            counterOffset = it->second.offset;
        }
    };
    for (uint32_t i = 0; i < r->textureCount; ++i)
    {
        // Row 0 holds the bindings and row 1 the texture ids; an id of 0 is an empty entry.
        const uint32_t id = r->textures[1][i];
        if (id == 0)
            continue;
        const GlesTextureRecord* record = GetResource(TextureID{id});
        if (!KnownTexture(record))
            continue;
        OweGlesBarrier(m_State, kBarrierTextureFetch, record->lastGpuWrite);
        BindDeviceTexture(m_Table, textures, record->name, record->target, static_cast<int>(r->textures[0][i] & 0xFFFFu), -1);
    }
    for (uint32_t i = 0; i < r->bufferCount; ++i)
    {
        // A direct object is preferred to the id, which lets buffers without a compute id be bound
        // as well.
        BufferGLES* b = r->bufferObjects != nullptr ? static_cast<BufferGLES*>(r->bufferObjects[i]) : nullptr;
        if (b == nullptr)
            b = FindComputeBuffer(r->buffers[1][i]);
        int32_t counterBinding, counterOffset;
        counterOf(r->buffers[0][i], counterBinding, counterOffset);
        BindComputeBuffer(b, r->buffers[0][i], counterBinding, counterOffset, false);
    }
    for (uint32_t i = 0; i < r->targetCount; ++i)
    {
        // One bit of the binding tells image targets from buffers. For images the remaining bits
        // are the unit, row 1 is the texture id and row 2 the mip level; buffers come from their
        // own arrays.
        const uint32_t binding = r->targets[0][i];
        if ((binding & kComputeOutputTextureBit) != 0)
        {
            BindComputeImage(TextureID{r->targets[1][i]}, static_cast<int>(binding & ~kComputeOutputTextureBit),
                             static_cast<int>(r->targets[2][i]));
            continue;
        }
        BufferGLES* b = r->targetBuffers != nullptr ? static_cast<BufferGLES*>(r->targetBuffers[i]) : nullptr;
        if (b == nullptr && r->targetBufferIds != nullptr)
            b = FindComputeBuffer(r->targetBufferIds[i]);
        int32_t counterBinding, counterOffset;
        counterOf(binding, counterBinding, counterOffset);
        BindComputeBuffer(b, binding, counterBinding, counterOffset, true);
    }
}

// ---- dispatches ----

void GfxDeviceGLES::DispatchComputeProgram(ComputeProgram* program, int x, int y, int z)
{
    ComputeProgramGLES* holder = AsGles(program);
    if (holder == nullptr)
        return;
    UseDeviceContext();
    SetActiveGlProgram(m_Table, flags, holder->program, 0, 0, 0);
    // Must be set right before the flush, which uses the mask once and puts the draw mask back.
    m_State.relevantBarriers = kGlesBarrierRelevantDispatch;
    FlushGlesBarriers(m_State);
    // Negative group counts are raised to 0, for which GL does no work. Cast directly, -1 would
    // turn into an enormous count.
    DispatchGlCompute(m_Table, static_cast<uint32_t>(std::max(x, 0)), static_cast<uint32_t>(std::max(y, 0)),
                      static_cast<uint32_t>(std::max(z, 0)));
}

void GfxDeviceGLES::DispatchComputeProgramIndirect(ComputeProgram* program, GfxBuffer* args, uint32_t offset)
{
    ComputeProgramGLES* holder = AsGles(program);
    auto* a = static_cast<BufferGLES*>(args);
    // The argument buffer must be registered under its id as this very object and already have
    // data; otherwise the dispatch is dropped silently.
    if (holder == nullptr || a == nullptr || a->GetDesc().id == 0 || FindComputeBuffer(a->GetDesc().id) != a || a->data == nullptr)
        return;
    // Three words inside the buffer, or GL would refuse the dispatch.
    if (uint64_t(offset) + 12 > a->GetSize())
    {
        ErrorStringMsg("Indirect dispatch arguments at offset %u lie outside the argument buffer's %llu bytes", offset,
                       static_cast<unsigned long long>(a->GetSize()));
        return;
    }
    UseDeviceContext();
    SetActiveGlProgram(m_Table, flags, holder->program, 0, 0, 0);
    // The argument buffer need not be among the resources bound for the kernel, so its barrier is
    // owed here. This is what makes a dispatch see group counts that an earlier kernel wrote.
    if (a->gpu)
        OweGlesBarrier(m_State, kBarrierCommand, a->gpu->lastWrite);
    // The arguments are read as a command: their barrier is needed too.
    m_State.relevantBarriers = kGlesBarrierRelevantDispatch | kBarrierCommand;
    FlushGlesBarriers(m_State);
    a->data->EnsureStorage(a->GetSize());
    DispatchGlComputeIndirect(m_Table, a->data->name, offset);
    a->data->MarkUsedByGpu();
}
