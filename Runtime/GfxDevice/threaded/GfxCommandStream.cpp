/*
 * Records graphics device calls as numbered commands in a ring that the render thread reads. A
 * method writes a command id, then its fields, and in nearly every case ends with FinishCommand
 * under the same id. The reader has to take the fields in the order and widths written here, so a
 * change to a record needs the same change on the reading side. Bulk bytes go through
 * WriteDataBlock or are written straight into reserved space. Whatever is sent as an address is
 * not copied and has to stay valid until the command has run.
 */
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"

#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Threads/Semaphore.h"

// Sends bulk bytes in one of three forms: the bare address, a chunked stream, or one reserved
// block. Neither the length nor the chosen form is written here, so the reader has to know both
// from the fields before the block or from the object concerned.
void GfxCommandWriter::WriteDataBlock(const void* data, size_t length, bool byReference)
{
    if (byReference)
    {
        // Only the pointer travels and length is ignored; the caller keeps the bytes alive and
        // unchanged until the command has been read.
        WriteAddr(data);
        Publish();
        return;
    }
    // A single reservation cannot exceed this limit. A block of exactly the limit still goes in
    // one piece.
    if (length > static_cast<size_t>(m_Stream.GetLargestUnstreamedBlock()))
    {
        // Publishes each chunk as soon as it is written.
        m_Stream.WriteStreamingData(data, static_cast<uint32_t>(length), 0, 4, kGfxCommandChunkSize);
        return;
    }
    // Published first, so that a wait for space never holds commands back.
    Publish();
    // An empty block reserves nothing, and a null data pointer never reaches memcpy.
    if (length != 0)
        std::memcpy(Reserve(length, 4), data, length);
    Publish();
}

// The order matters: commands are published before the reader is woken, and the wait comes last.
// Waiting first would block on commands the reader cannot see yet. Without a completion semaphore
// the method returns right after the wake.
void GfxCommandWriter::PublishAndWait()
{
    Publish();
    Wake();
    if (m_Completion != nullptr)
        m_Completion->WaitForSignal();
}

// The state record goes by address, while the reference value is copied; a negative one keeps its
// bits through the cast.
void GfxCommandWriter::SetStencilState(const void* record, int stencilRef)
{
    WriteCommandId(10014);
    WriteAddr(record);
    WriteValue<uint32_t>(static_cast<uint32_t>(stencilRef));
    FinishCommand(10014);
}

void GfxCommandWriter::ApplyShaderProperties(const ShaderPropertySheet& sheet)
{
    // Asked once and used for the size field, the reservation and the write, so the sheet must not
    // change before this method returns.
    uint64_t size = sheet.GetSerializedSize();
    WriteCommandId(10035);
    WriteValue<uint64_t>(size);
    // The sheet writes itself into the stream: the block is reserved the
    // way WriteDataBlock would reserve it.
    if (size > static_cast<uint64_t>(m_Stream.GetLargestUnstreamedBlock()))
    {
        // The sheet needs contiguous memory to write into, which the ring cannot give at this
        // size. The temporary may go at the end of the scope because WriteDataBlock is told to
        // copy.
        std::vector<uint8_t> flat(size);
        sheet.SerializeTo(flat.data());
        WriteDataBlock(flat.data(), flat.size(), false);
    }
    else
    {
        Publish();
        if (size != 0)
            sheet.SerializeTo(static_cast<uint8_t*>(Reserve(size, 4)));
        Publish();
    }
    FinishCommand(10035);
}

void GfxCommandWriter::PresentFrameForDisplay(bool signalPresent, int display, uint32_t presentNumber)
{
    struct Payload
    {
        uint8_t flag;
        uint8_t unused[3];
        int32_t display;
        uint32_t presentNumber;
    };
    WriteCommandId(10098);
    // Filled in place. The three spare bytes put display at offset 4, and the whole record takes
    // 12 bytes.
    auto* payload = static_cast<Payload*>(Reserve(sizeof(Payload), 4));
    payload->flag = signalPresent ? 1 : 0;
    payload->display = display;
    payload->presentNumber = presentNumber;
    FinishCommand(10098);
}

// Carries the id alone and does not wait; a caller that has to block needs a separate wait such as
// PublishAndWait.
void GfxCommandWriter::InsertCPUFence()
{
    WriteCommandId(10103);
    FinishCommand(10103);
}

void GfxCommandWriter::EndOfStream()
{
    WriteCommandId(10123);
    FinishCommand(10123);
}

// Records the buffer's address, whether data follows, the flags and then perhaps the data. The
// data size is not written: it comes from the buffer, which must still report the same size when
// the command is read.
void GfxCommandWriter::InitializeBuffer(GfxBuffer* buffer, const void* data, uint32_t flags)
{
    WriteCommandId(10124);
    WriteAddr(buffer);
    // Tells the reader whether a data block follows. With null data none is written, and reading
    // one anyway would take the next command's bytes for content.
    WriteBool32(data != nullptr);
    WriteValue<uint32_t>(flags);
    // Bit 0 of flags selects the by-reference form, so with flags 1 the caller must keep data
    // alive, while with flags 0 it may free data on return.
    if (data != nullptr)
        WriteDataBlock(data, buffer->GetSize(), (flags & 1u) != 0);
    FinishCommand(10124);
}

// Follows the same rules as InitializeBuffer for size and bit 0 of flags, but packs the fields
// into one 16-byte record.
void GfxCommandWriter::UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags)
{
    struct Payload
    {
        uint64_t buffer;
        uint32_t flags;
        uint32_t hasData;
    };
    WriteCommandId(10126);
    WriteValue(Payload{reinterpret_cast<uintptr_t>(buffer), flags, data != nullptr ? 1u : 0u});
    if (data != nullptr)
        WriteDataBlock(data, buffer->GetSize(), (flags & 1u) != 0);
    FinishCommand(10126);
}

void GfxCommandWriter::EndBufferWrite(GfxBuffer* buffer, uint64_t offset, const void* data, uint64_t size)
{
    struct Payload
    {
        uint64_t buffer;
        uint64_t offset;
        uint64_t size;
    };
    // An empty write leaves no trace in the stream, not even the command id.
    if (size == 0)
        return;
    WriteCommandId(10127);
    WriteValue(Payload{reinterpret_cast<uintptr_t>(buffer), offset, size});
    WriteDataBlock(data, size, false);
    FinishCommand(10127);
}

// Unlike EndBufferWrite, a size of 0 still produces a command, with an empty block behind it. The
// data is copied whatever its size. Note the order of the fields: size comes before offset here,
// the reverse of EndBufferWrite.
void GfxCommandWriter::SetComputeBufferData(GfxBuffer* buffer, const void* data, uint64_t size, uint64_t offset)
{
    WriteCommandId(10167);
    WriteAddr(buffer);
    WriteValue<uint64_t>(size);
    WriteValue<uint64_t>(offset);
    WriteDataBlock(data, size, false);
    FinishCommand(10167);
}

void GfxCommandWriter::AllocRenderSurface(void* surfaceRecord, bool colorSurface)
{
    WriteCommandId(10147);
    WriteAddr(surfaceRecord);
    WriteBool32(colorSurface);
    FinishCommand(10147);
}

// Neither record is read here. Both addresses must stay valid, and the source must keep the wanted
// contents, until the command has run.
void GfxCommandWriter::CopyRenderSurfaceDescription(void* destinationRecord, const void* sourceRecord)
{
    WriteCommandId(10148);
    WriteAddr(destinationRecord);
    WriteAddr(sourceRecord);
    FinishCommand(10148);
}

// The request is copied into the stream, so the caller may reuse it at once; the readback object
// goes by address and has to live on.
void GfxCommandWriter::RequestAsyncReadback(void* readback, const GfxAsyncReadbackRequestDesc& request, uint32_t requestNumber)
{
    WriteCommandId(10174);
    WriteAddr(readback);
    WriteValue(request);
    WriteValue<uint32_t>(requestNumber);
    FinishCommand(10174);
}

// Publishes by itself instead of calling FinishCommand. With wait set it also wakes the reader and
// blocks on the completion semaphore, if there is one; otherwise it returns without waiting.
void GfxCommandWriter::UpdateAsyncReadbackData(void* readback, bool wait, uint32_t requestNumber)
{
    WriteCommandId(10175);
    WriteAddr(readback);
    WriteBool32(wait);
    WriteValue<uint32_t>(requestNumber);
    if (wait)
        PublishAndWait();
    else
        Publish();
}

// Writes a fixed record followed by two arrays whose lengths stand in that record. Both arrays are
// copied, so the caller may reuse them on return; the index buffer and the declaration go by
// address.
void GfxCommandWriter::DrawBuffers(GfxBuffer* indexBuffer, int indexFormat, const VertexStreamSource* streams, int streamCount,
                                   const DrawBuffersRange* draws, int drawCount, VertexDeclaration* decl)
{
    // A negative count becomes 0 here; cast directly, -1 would turn into 4294967295 entries.
    uint32_t streamsN = streamCount > 0 ? static_cast<uint32_t>(streamCount) : 0u;
    uint32_t drawsN = drawCount > 0 ? static_cast<uint32_t>(drawCount) : 0u;
    WriteCommandId(10131);
    // Stored field by field into the ring: a record built on the stack and
    // copied whole stalls on its mixed-width stores.
    auto* payload = static_cast<GfxDrawBuffersPayload*>(Reserve(sizeof(GfxDrawBuffersPayload), 8));
    payload->indexBuffer = reinterpret_cast<uintptr_t>(indexBuffer);
    payload->indexFormat = static_cast<uint32_t>(indexFormat);
    payload->streamCount = streamsN;
    payload->drawCount = drawsN;
    payload->declaration = reinterpret_cast<uintptr_t>(decl);
    // The streams are aligned to 8 bytes and the draws to 4; the reader has to apply the same
    // alignments to find where each array starts.
    WriteArray(streams, streamsN, 8);
    WriteArray(draws, drawsN, 4);
    FinishCommand(10131);
}

void GfxCommandWriter::UpdateConstantBuffer(ConstantBufferHandle key, const void* data, int size)
{
    struct Payload
    {
        uint64_t key;
        uint64_t size;
    };
    // Null data or a size of 0 or less gives length 0. The command is still sent, but no block
    // follows it.
    uint64_t length = data != nullptr && size > 0 ? static_cast<uint64_t>(size) : 0;
    WriteCommandId(10039);
    WriteValue(Payload{key, length});
    if (length != 0)
        WriteDataBlock(data, length, false);
    FinishCommand(10039);
}

void GfxCommandWriter::BindConstantBuffers(const ConstantBufferHandle* oldKeys, const ConstantBufferHandle* newKeys,
                                           int count, int instanceCount)
{
    // Without both arrays only the instance count is bound.
    uint64_t n = count > 0 && oldKeys != nullptr && newKeys != nullptr ? static_cast<uint64_t>(count) : 0u;
    WriteCommandId(10040);
    WriteValue<uint64_t>(n);
    // All old keys come first, then all new ones: with n = 2 the order is old0, old1, new0, new1.
    // Both arrays share the single count written above.
    WriteArray(oldKeys, n, 8);
    WriteArray(newKeys, n, 8);
    WriteValue<uint32_t>(static_cast<uint32_t>(instanceCount));
    FinishCommand(10040);
}

// The outcome is delivered through result, which goes as an address. Nothing here waits, so the
// caller must keep it valid and must not expect a value on return.
void GfxCommandWriter::CreateSparseTexture(TextureID texture, int width, int height, int format, int mipCount, uint64_t* result)
{
    struct Payload
    {
        uint32_t values[5];
        // Five 32-bit values take 20 bytes; this word brings result to offset 24, a multiple of 8.
        uint32_t pad;
        uint64_t result;
    };
    WriteCommandId(10089);
    WriteValue(Payload{{texture.m_ID, static_cast<uint32_t>(width), static_cast<uint32_t>(height), static_cast<uint32_t>(format),
                        static_cast<uint32_t>(mipCount)},
                       0, reinterpret_cast<uintptr_t>(result)});
    FinishCommand(10089);
}

void GfxCommandWriter::SetTextureName(TextureID texture, const char* name)
{
    // The terminator is counted: "Oak" gives 4 and an empty name gives 1, so length 0 stands for a
    // null name only.
    uint32_t length = name != nullptr ? static_cast<uint32_t>(std::strlen(name) + 1) : 0u;
    WriteCommandId(10206);
    WriteValue<uint32_t>(texture.m_ID);
    WriteValue<uint32_t>(length);
    WriteText(name, length);
    FinishCommand(10206);
}

void GfxCommandWriter::SetTextureParams(TextureID texture, const TextureSamplerParams& params)
{
    WriteCommandId(10216);
    WriteValue<uint32_t>(texture.m_ID);
    WriteValue(params);
    FinishCommand(10216);
}

// Shared form for commands that attach a name to an object. Id, object and length come first, then
// the text; the length counts the terminator and is 0 for a null name. The name is copied, the
// object goes by address.
void GfxCommandWriter::WriteNamedCommand(uint32_t id, const void* object, const char* name)
{
    uint32_t length = name != nullptr ? static_cast<uint32_t>(std::strlen(name) + 1) : 0u;
    WriteCommandId(id);
    WriteValue(GfxNamedObjectPayload{reinterpret_cast<uintptr_t>(object), length, 0});
    WriteText(name, length);
    FinishCommand(id);
}

void GfxCommandWriter::PopRecordingContext()
{
    WriteCommandId(10137);
    FinishCommand(10137);
}

void GfxCommandWriter::ReleaseThreadOwnership()
{
    WriteCommandId(10150);
    FinishCommand(10150);
}

void GfxCommandWriter::AcquireThreadOwnership()
{
    WriteCommandId(10151);
    FinishCommand(10151);
}

void GfxCommandWriter::CreateGpuProgram()
{
    // The caller waits on its request's own semaphore.
    WriteCommandId(10205);
    // Published before the wake, so that the woken reader finds the command. The id is all that is
    // sent, and FinishCommand is not used.
    Publish();
    Wake();
}

// The count leads, since the reader has no other way to tell where the list ends. The function
// pointers are copied one by one, so the caller's array may be reused on return.
void GfxCommandWriter::ExecuteEndOfFrameCallbacks(const GfxDeviceFunction* callbacks, uint64_t count)
{
    WriteCommandId(10099);
    WriteValue<uint64_t>(count);
    for (uint64_t i = 0; i < count; ++i)
        WriteAddr(reinterpret_cast<const void*>(callbacks[i]));
    FinishCommand(10099);
}

// The size decides what the callback's data means in the stream. A size of 16 copies 16 bytes, and
// the caller may free them on return; a size of 0 sends the pointer itself, which must then stay
// valid until the callback has run. The reader tells the two apart by the size field alone.
void GfxCommandWriter::RunRenderThreadCallback(RenderThreadCallback callback, int eventID, void* data, uint64_t size)
{
    WriteCommandId(10165);
    WriteAddr(reinterpret_cast<const void*>(callback));
    WriteValue<uint32_t>(static_cast<uint32_t>(eventID));
    WriteValue<uint64_t>(size);
    if (size != 0)
        std::memcpy(Reserve(size, 4), data, size);
    else
        WriteAddr(data);
    FinishCommand(10165);
}

// The record carries both lengths ahead of the variable parts: first the name, with its
// terminator, then the code. The holder goes by address and must outlive the command; the caller's
// name and code need not.
void GfxCommandWriter::CreateComputeProgram(ComputeProgram** holder, const uint8_t* code, size_t codeSize, const char* name)
{
    uint32_t length = name != nullptr ? static_cast<uint32_t>(std::strlen(name) + 1) : 0u;
    WriteCommandId(10179);
    WriteValue(GfxComputeProgramPayload{reinterpret_cast<uintptr_t>(holder), length, codeSize});
    WriteText(name, length);
    // Code is copied: the caller may free it as soon as this returns.
    WriteDataBlock(code, codeSize, false);
    FinishCommand(10179);
}

void GfxCommandWriter::UpdateComputeConstantBuffers(int count, const ConstantBufferHandle* handles, uint32_t dirtyMask, size_t totalSize,
                                                    const uint8_t* block, const uint32_t* offsets, const uint32_t* sizes,
                                                    const uint32_t* bindPoints)
{
    // With nothing to update, no command is written.
    if (count <= 0)
        return;
    WriteCommandId(10184);
    WriteValue<uint32_t>(static_cast<uint32_t>(count));
    WriteValue<uint32_t>(dirtyMask);
    // The fields are interleaved by buffer, so the reader takes handle, offset, size and bind
    // point together, count times. The dirty mask is passed along and filters nothing here.
    for (int i = 0; i < count; ++i)
    {
        WriteValue<uint64_t>(handles[i]);
        WriteValue<uint32_t>(offsets[i]);
        WriteValue<uint32_t>(sizes[i]);
        WriteValue<uint32_t>(bindPoints[i]);
    }
    WriteValue<uint64_t>(totalSize);
    // The whole block is copied once, whatever the mask says; the offsets and sizes written above
    // are not checked against totalSize.
    WriteDataBlock(block, totalSize, false);
    FinishCommand(10184);
}

// Flattens a nested setup into one run of counts and arrays. Sub-passes vary in length, so the
// reader cannot skip to one: it has to walk them in order. Everything is copied, so setup may go
// away on return.
void GfxCommandWriter::BeginRenderPass(const RenderPassSetup& setup)
{
    // Limits a count to between 0 and most: with most 8, -1 gives 0 and 12 gives 8. The limited
    // count is both written and used for the array, so the two agree; entries beyond the limit are
    // dropped.
    auto clamp = [](int n, int most) { return static_cast<uint32_t>(n < 0 ? 0 : n > most ? most : n); };
    uint32_t subPassCount = clamp(setup.subPassCount, kMaxRenderSubPasses);
    WriteCommandId(10199);
    WriteValue<uint64_t>(subPassCount);
    for (uint32_t i = 0; i < subPassCount; ++i)
    {
        const RenderSubPass& sub = setup.subPasses[i];
        uint32_t inputs = clamp(sub.inputCount, kMaxSubPassInputs);
        uint32_t colors = clamp(sub.colorCount, kMaxColorRenderTargets);
        // Each sub-pass is written as input count, inputs, color count, colors and the depth flag.
        // An empty array still has its count of 0 in the stream.
        WriteValue<uint64_t>(inputs);
        WriteArray(sub.inputs, inputs, 4);
        WriteValue<uint64_t>(colors);
        WriteArray(sub.colors, colors, 4);
        WriteBool32(sub.readOnlyDepth);
    }
    uint32_t attachmentCount = clamp(setup.attachmentCount, kMaxRenderPassAttachments);
    WriteValue<uint64_t>(attachmentCount);
    WriteArray(setup.attachments, attachmentCount, 8);
    // Not limited like the counts: a negative index travels as its 32-bit pattern and is restored
    // by a cast back to int.
    WriteValue<uint32_t>(static_cast<uint32_t>(setup.depthAttachment));
    FinishCommand(10199);
}

// The order is backbuffer color, backbuffer depth, client color, client depth. All four have the
// same type, so a swapped pair would compile unnoticed.
void GfxCommandWriter::SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth, RenderSurfaceBase* clientColor,
                                                      RenderSurfaceBase* clientDepth)
{
    WriteCommandId(10077);
    WriteAddr(color);
    WriteAddr(depth);
    WriteAddr(clientColor);
    WriteAddr(clientDepth);
    FinishCommand(10077);
}

// The native surfaces go as one address that is not read here, so the data behind it must last
// until the command has run.
void GfxCommandWriter::SetBackBufferSurfacesFromNative(const void* nativeSurfaces, RenderSurfaceBase* clientColor, RenderSurfaceBase* clientDepth)
{
    WriteCommandId(10114);
    WriteAddr(nativeSurfaces);
    WriteAddr(clientColor);
    WriteAddr(clientDepth);
    FinishCommand(10114);
}

void GfxCommandWriter::SetActiveDisplay(int display, RenderSurfaceBase* clientColor, RenderSurfaceBase* clientDepth)
{
    WriteCommandId(10210);
    WriteValue<uint32_t>(static_cast<uint32_t>(display));
    WriteAddr(clientColor);
    WriteAddr(clientDepth);
    FinishCommand(10210);
}

void GfxCommandWriter::WriteSurfaceStorage(uint32_t id, const RenderSurfaceBase* surface, int format)
{
    WriteCommandId(id);
    // The address is sent beside the copy because the copy alone could not tell the reader which
    // surface it belongs to. The copy covers the RenderSurfaceBase part only, not the fields of a
    // derived record.
    WriteValue(GfxSurfaceStoragePayload{static_cast<uint32_t>(format), 0, reinterpret_cast<uintptr_t>(surface)});
    // The description as it is now: the client goes on changing its record
    // (pending load and store actions) while the render thread makes the
    // storage.
    WriteValue(static_cast<const RenderSurfaceBase&>(*surface));
    FinishCommand(id);
}

// The reference is taken before the command is written, so the sheet cannot vanish while the
// command is on its way. It then travels with the command: nothing in this method gives it back. A
// null sheet is sent too, without a reference.
void GfxCommandWriter::ApplyShaderPropertiesCopied(const ShaderPropertySheet* sheet)
{
    if (sheet != nullptr)
        sheet->AddRef();
    WriteProxyCommand(10036, sheet);
}

// Writes the program and owner tables for all stages, then a size and a parameter block for each
// stage that has a program. With programs at stages 0 and 1 only, two such pairs follow, in stage
// order. The fill callback runs before this method returns, so user need not live longer than the
// call.
void GfxCommandWriter::SetShadersMainThread(GpuProgram* const* programs, const void* const* owners, const uint32_t* sizes,
                                            ShaderParameterFill fill, void* user)
{
    struct Payload
    {
        uint64_t programs[kGfxShaderStageCount];
        uint64_t owners[kGfxShaderStageCount];
    };
    WriteCommandId(10037);
    auto* payload = static_cast<Payload*>(Reserve(sizeof(Payload), 8));
    for (int stage = 0; stage < kGfxShaderStageCount; ++stage)
    {
        payload->programs[stage] = reinterpret_cast<uintptr_t>(programs[stage]);
        payload->owners[stage] = reinterpret_cast<uintptr_t>(owners[stage]);
    }
    for (int stage = 0; stage < kGfxShaderStageCount; ++stage)
    {
        // No size or block is written for an empty stage; the reader has to skip the same stages
        // by looking for null in the program table.
        if (programs[stage] == nullptr)
            continue;
        uint32_t size = sizes[stage];
        WriteValue<uint32_t>(size);
        // The parameter code writes the values straight into the stream;
        // only a block too large for the ring goes through a copy.
        if (size > static_cast<uint32_t>(m_Stream.GetLargestUnstreamedBlock()))
        {
            std::vector<uint8_t> flat(size);
            fill(stage, flat.data(), size, user);
            WriteDataBlock(flat.data(), size, false);
            continue;
        }
        // Published before reserving, for the same reason as in WriteDataBlock: the reader may
        // have to free space first. fill must write all size bytes, since the reserved space is
        // not cleared here.
        Publish();
        if (size != 0)
            fill(stage, static_cast<uint8_t*>(Reserve(size, 4)), size, user);
        Publish();
    }
    FinishCommand(10037);
}

// Sends addresses of the buffer contents, not the contents. The memory blocks must therefore stay
// valid until the command has run, while the arrays of pointers, keys and sizes are copied.
void GfxCommandWriter::UpdateConstantBuffers(JobFence& fence, void** memory, const ConstantBufferHandle* keys, const int* sizes, int count)
{
    uint64_t n = count > 0 ? static_cast<uint64_t>(count) : 0u;
    WriteCommandId(10041);
    WriteValue(GfxConstantBuffersPayload{fence, n});
    // The command now carries the fence, and the caller is left with an empty one, so it can no
    // longer wait on it through this variable.
    fence = JobFence();
    if (n != 0)
    {
        auto* sizesOut = static_cast<uint64_t*>(Reserve(n * 8, 8));
        // Sizes are widened to 64 bits, and a negative one becomes 0. The three arrays follow as
        // sizes, keys and addresses, each n * 8 bytes: 24 bytes apiece for n = 3.
        for (uint64_t i = 0; i < n; ++i)
            sizesOut[i] = static_cast<uint64_t>(sizes[i] > 0 ? sizes[i] : 0);
        WriteArray(keys, n, 8);
        auto* memoryOut = static_cast<uint64_t*>(Reserve(n * 8, 8));
        for (uint64_t i = 0; i < n; ++i)
            memoryOut[i] = reinterpret_cast<uintptr_t>(memory[i]);
    }
    FinishCommand(10041);
}

// Common form of the texture uploads: a record made by the caller, then the pixels. length is not
// written here, so the record must let the reader work out the same number.
template<class Record>
void GfxCommandWriter::WriteUpload(uint32_t id, const Record& record, const uint8_t* data, uint64_t length, bool byReference)
{
    WriteCommandId(id);
    WriteValue(record);
    WriteDataBlock(data, static_cast<size_t>(length), byReference);
    FinishCommand(id);
}

void GfxCommandWriter::UploadTexture2D(TextureID texture, int dim, const uint8_t* data, size_t dataSize, int width, int height, int format,
                                       int mipCount, uint32_t uploadFlags)
{
    uint64_t size = dataSize;
    // The 64-bit size is split into a low and a high word: 0x100000010 travels as 0x10 and 1. The
    // reader has to join them again before it takes the pixels.
    WriteUpload(10082,
                GfxUploadTexture2DPayload{texture.m_ID, static_cast<uint32_t>(dim), static_cast<uint32_t>(size), static_cast<uint32_t>(size >> 32),
                                          static_cast<uint32_t>(width), static_cast<uint32_t>(height), static_cast<uint32_t>(format),
                                          static_cast<uint32_t>(mipCount), uploadFlags},
                data, size, (uploadFlags & 1u) != 0);
}

void GfxCommandWriter::UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int mipLevel, int x, int y, int width,
                                              int height, int format)
{
    uint64_t size = dataSize;
    // No flags select the by-reference form here: the pixels are copied.
    WriteUpload(10083,
                GfxUploadSubData2DPayload{texture.m_ID, static_cast<uint32_t>(size), static_cast<uint32_t>(size >> 32),
                                          static_cast<uint32_t>(mipLevel), static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                                          static_cast<uint32_t>(width), static_cast<uint32_t>(height), static_cast<uint32_t>(format)},
                data, size, false);
}

void GfxCommandWriter::UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, int faceDataSize, int size, int format,
                                         int mipCount, uint32_t uploadFlags)
{
    // The size travels as one 32-bit word, and the block length gets the same cast, so record and
    // block agree. The face size is only passed along and plays no part in the block length.
    WriteUpload(10084,
                GfxUploadCubePayload{texture.m_ID, static_cast<uint32_t>(dataSize), static_cast<uint32_t>(faceDataSize), static_cast<uint32_t>(size),
                                     static_cast<uint32_t>(format), static_cast<uint32_t>(mipCount), uploadFlags},
                data, static_cast<uint32_t>(dataSize), (uploadFlags & 1u) != 0);
}

void GfxCommandWriter::UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int width, int height, int depth, int format,
                                       int mipCount, uint32_t uploadFlags)
{
    // Uses a 32-bit size like the cube upload, with no high word as in the 2D form. Bit 0 of
    // uploadFlags again sends the address instead of the pixels.
    WriteUpload(10085,
                GfxUpload3DPayload{texture.m_ID, static_cast<uint32_t>(dataSize), static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                   static_cast<uint32_t>(depth), static_cast<uint32_t>(format), static_cast<uint32_t>(mipCount), uploadFlags},
                data, static_cast<uint32_t>(dataSize), (uploadFlags & 1u) != 0);
}

void GfxCommandWriter::UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize, int width, int height, int depth,
                                            int format, int mipCount, uint32_t uploadFlags)
{
    GfxUploadArrayPayload record{texture.m_ID, 0, elementSize,
                                 {static_cast<uint32_t>(width), static_cast<uint32_t>(height), static_cast<uint32_t>(depth),
                                  static_cast<uint32_t>(format), static_cast<uint32_t>(mipCount), uploadFlags}};
    // values[2] is the depth, so 4 elements of 1024 bytes make a 4096-byte block. The reader can
    // repeat this product from the record, which holds both factors. Reordering values would
    // change the length without any compile error.
    WriteUpload(10086, record, data, uint64_t(elementSize) * record.values[2], (uploadFlags & 1u) != 0);
}

void GfxCommandWriter::UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t elementSize, int size, int count, int format,
                                              int mipCount, uint32_t uploadFlags)
{
    GfxUploadArrayPayload record{texture.m_ID, 0, elementSize,
                                 {static_cast<uint32_t>(size), static_cast<uint32_t>(count), static_cast<uint32_t>(format),
                                  static_cast<uint32_t>(mipCount), uploadFlags, 0}};
    // Here values[1] is the cube count, and elementSize stands for one face: 2 cubes with
    // 1024-byte faces give 1024 * 2 * 6 = 12288 bytes.
    WriteUpload(10087, record, data, uint64_t(elementSize) * record.values[1] * 6u, (uploadFlags & 1u) != 0);
}

void GfxCommandWriter::UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mip, const uint8_t* data, int dataSize,
                                               int dataStride)
{
    // Null data or a size of 0 or less gives length 0; the tile command is still sent, without a
    // block. Otherwise the bytes are copied.
    uint32_t length = data != nullptr && dataSize > 0 ? static_cast<uint32_t>(dataSize) : 0u;
    WriteCommandId(10090);
    WriteValue(GfxSparseTilePayload{texture.m_ID, static_cast<uint32_t>(tileX), static_cast<uint32_t>(tileY), static_cast<uint32_t>(mip), length,
                                    static_cast<uint32_t>(dataStride)});
    if (length != 0)
        WriteDataBlock(data, length, false);
    FinishCommand(10090);
}

// Only records the request. The image and the result flag go by address and hold nothing new until
// the command has run, so the caller has to keep both alive and wait before looking at them.
void GfxCommandWriter::ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX, int destY, bool* result)
{
    WriteCommandId(10111);
    WriteValue(GfxReadbackImagePayload{static_cast<uint32_t>(left), static_cast<uint32_t>(bottom), static_cast<uint32_t>(width),
                                       static_cast<uint32_t>(height), reinterpret_cast<uintptr_t>(&image), reinterpret_cast<uintptr_t>(result),
                                       destX, destY});
    FinishCommand(10111);
}

void GfxCommandWriter::ReadbackRenderTarget(RenderSurfaceBase* surface, ImageReference& image, bool* result)
{
    WriteCommandId(10112);
    WriteValue(GfxReadbackTargetPayload{reinterpret_cast<uintptr_t>(surface), reinterpret_cast<uintptr_t>(&image),
                                        reinterpret_cast<uintptr_t>(result)});
    FinishCommand(10112);
}

// Destination is filled when the command runs, not on return; it needs room for size bytes and
// must stay valid until then.
void GfxCommandWriter::GetComputeBufferData(GfxBuffer* buffer, void* destination, size_t size, size_t offset)
{
    WriteCommandId(10168);
    WriteAddr(buffer);
    WriteValue<uint64_t>(size);
    WriteValue<uint64_t>(offset);
    WriteAddr(destination);
    FinishCommand(10168);
}

void GfxCommandWriter::ResolveComputeProgramResources(ComputeProgram** holder, int kernel, void* constantBuffers, void* uniforms,
                                                      bool alreadyResolved)
{
    WriteCommandId(10181);
    auto* payload = static_cast<GfxResolveComputePayload*>(Reserve(sizeof(GfxResolveComputePayload), 8));
    payload->holder = reinterpret_cast<uintptr_t>(holder);
    payload->constantBuffers = reinterpret_cast<uintptr_t>(constantBuffers);
    payload->uniforms = reinterpret_cast<uintptr_t>(uniforms);
    // Widened through int64_t so that the sign is kept: -1 becomes 64 set bits, not 4294967295.
    payload->kernel = static_cast<uint64_t>(static_cast<int64_t>(kernel));
    // Clears the flag's whole 8-byte slot first, so the bytes beside the flag do not keep old ring
    // contents.
    std::memset(&payload->alreadyResolved, 0, 8);
    payload->alreadyResolved = alreadyResolved ? 1 : 0;
    FinishCommand(10181);
}

// Shared by creation and destruction, which differ only in the id. The holder addresses are copied
// from the array, but the holders themselves must outlive the command. A negative count is sent as
// 0.
void GfxCommandWriter::WriteHolders(uint32_t id, int count, ComputeConstantBufferHolder* const* holders)
{
    uint32_t n = count > 0 ? static_cast<uint32_t>(count) : 0u;
    WriteCommandId(id);
    WriteValue<uint32_t>(n);
    for (uint32_t i = 0; i < n; ++i)
        WriteAddr(holders[i]);
    FinishCommand(id);
}

void GfxCommandWriter::CreateComputeConstantBuffers(int count, ComputeConstantBufferHolder* const* holders)
{
    WriteHolders(10182, count, holders);
}

void GfxCommandWriter::DestroyComputeConstantBuffers(int count, ComputeConstantBufferHolder* const* holders)
{
    WriteHolders(10183, count, holders);
}

// Sends several pieces of a buffer in one command. Bit 0 of flags passes the address of the range
// array; otherwise the ranges and their source bytes are gathered into one block, so that the
// caller may free them on return.
void GfxCommandWriter::UpdateBufferRanges(GfxBuffer* buffer, const GfxBufferRange* ranges, int count, uint64_t value, void* address,
                                          uint32_t flags)
{
    uint32_t n = count > 0 ? static_cast<uint32_t>(count) : 0u;
    WriteCommandId(10128);
    WriteValue(GfxBufferRangesPayload{reinterpret_cast<uintptr_t>(buffer), flags, n, value, reinterpret_cast<uintptr_t>(address)});
    if (n == 0)
        Publish();
    if ((flags & 1u) != 0)
    {
        // By reference, so the length of 0 is not used. The range array and the sources it points
        // at must both stay valid until the command has been read.
        WriteDataBlock(ranges, 0, true);
        FinishCommand(10128);
        return;
    }
    // count pairs {offset, size}, then the bytes of every range in order.
    uint64_t total = 8ull * n;
    // Two ranges of 16 and 4 bytes need 2 * 8 for the pairs plus 20, so total is 36.
    for (uint32_t i = 0; i < n; ++i)
        total += ranges[i].size;
    uint8_t onStack[kGfxRangeGatherStackBytes];
    // Small gathers avoid an allocation. The comparison with onStack further down decides on the
    // free, so scratch must keep its first value; bytes is the pointer that moves.
    uint8_t* scratch = total <= sizeof(onStack) ? onStack : static_cast<uint8_t*>(ZERUZ_MALLOC(kMemTempAlloc, total));
    uint8_t* bytes = scratch + 8ull * n;
    for (uint32_t i = 0; i < n; ++i)
    {
        std::memcpy(scratch + 8ull * i, &ranges[i].offset, 4);
        std::memcpy(scratch + 8ull * i + 4, &ranges[i].size, 4);
        if (ranges[i].size != 0)
            std::memcpy(bytes, ranges[i].source, ranges[i].size);
        // Moves on by the same size that went into total, which keeps the copies within scratch.
        // The sources must not change size or move during the two passes.
        bytes += ranges[i].size;
    }
    WriteValue<uint64_t>(total);
    WriteDataBlock(scratch, static_cast<size_t>(total), false);
    // Freed right after the block is written, which is possible because the block was sent as a
    // copy.
    if (scratch != onStack)
        ZERUZ_FREE(kMemTempAlloc, scratch);
    FinishCommand(10128);
}

// Writes four groups in turn: textures, samplers, buffers and targets. Each starts with its count,
// and then every column is written whole, not entry by entry. The reader has to know the number of
// columns in each group, as it is not in the stream.
void GfxCommandWriter::UpdateComputeResources(const GfxComputeResources& r)
{
    auto arrays = [this](const uint32_t* const* columns, int columnCount, uint32_t count) {
        for (int c = 0; c < columnCount; ++c)
            WriteArray(columns[c], count, 4);
    };
    auto addresses = [this](GfxBuffer* const* objects, uint32_t count) {
        if (count == 0)
            return;
        auto* out = static_cast<uint8_t*>(Reserve(count * 8ull, 4));
        for (uint32_t i = 0; i < count; ++i)
        {
            uint64_t a = reinterpret_cast<uintptr_t>(objects[i]);
            // Copied as bytes because the space is reserved with 4-byte alignment only, and a
            // direct 64-bit store could be misaligned.
            std::memcpy(out + 8ull * i, &a, 8);
        }
    };
    WriteCommandId(10186);
    WriteValue<uint32_t>(r.textureCount);
    arrays(r.textures, 4, r.textureCount);
    WriteValue<uint32_t>(r.samplerCount);
    arrays(r.samplers, 2, r.samplerCount);
    WriteValue<uint32_t>(r.bufferCount);
    arrays(r.buffers, 2, r.bufferCount);
    addresses(r.bufferObjects, r.bufferCount);
    WriteValue<uint32_t>(r.targetCount);
    arrays(r.targets, 3, r.targetCount);
    WriteArray(r.targetKinds, r.targetCount, 4);
    WriteArray(r.targetBufferIds, r.targetCount, 4);
    // The targets end with their buffer addresses, after three plain columns, the kinds and the
    // buffer ids, all targetCount long.
    addresses(r.targetBuffers, r.targetCount);
    FinishCommand(10186);
}

void GfxCommandWriter::WriteFenceCommand(uint32_t id, GPUFence* fence, int stage)
{
    // Taken before the command is written, since the caller may drop its own reference on return.
    // The added one stays with the command; nothing here releases it.
    if (fence != nullptr)
        fence->AddRef();
    WriteCommandId(id);
    WriteAddr(fence);
    WriteValue<uint32_t>(static_cast<uint32_t>(stage));
    FinishCommand(id);
}

// ---------------------------------------------------------------------------
// Geometry jobs and their draws.

void GfxCommandWriter::ReleaseGeometryJobFence(uint32_t fence)
{
    // The fence is sent as a plain number, in the same form that the draw and scheduling commands
    // below carry.
    WriteCommandId(10045);
    WriteValue<uint32_t>(fence);
    FinishCommand(10045);
}

void GfxCommandWriter::DrawBatchedDynamicGeometry(const GfxGeometryChunk& vertexChunk, uint32_t stride, const GfxGeometryChunk& indexChunk,
                                                  int indexFormat, uint32_t fence, const DrawBuffersRange* draws, int drawCount,
                                                  VertexDeclaration* decl)
{
    const uint64_t n = drawCount > 0 ? uint64_t(drawCount) : 0u;
    WriteCommandId(10047);
    // Zeroed first, so a field not set below reaches the reader as 0. The chunks are copied by
    // value, the declaration goes by address.
    GfxBatchedGeometryPayload payload {};
    payload.vertexChunk = vertexChunk;
    payload.indexChunk = indexChunk;
    payload.stride = stride;
    payload.indexFormat = indexFormat;
    payload.fence = fence;
    payload.declaration = decl;
    payload.count = n;
    WriteValue(payload);
    // The draw ranges follow only for a positive count; the reader learns this from payload.count.
    if (n != 0)
        WriteArray(draws, n, 4);
    FinishCommand(10047);
}

// The tasks are copied into the stream, so the caller's array may go on return. A count of 0 or
// less still sends the command, with no tasks behind it.
void GfxCommandWriter::ScheduleGeometryJobs(JobFunc function, const GeometryJobTask* tasks, int count)
{
    const uint32_t n = count > 0 ? uint32_t(count) : 0u;
    WriteCommandId(10048);
    WriteValue(GfxGeometryJobsPayload{function, n, 0});
    if (n != 0)
        WriteArray(tasks, n, 8);
    FinishCommand(10048);
}

void GfxCommandWriter::ScheduleDynamicVBOGeometryJobs(uint32_t fence, JobForEachFunc function, JobFunc completion, GeometryJobSetupFunc setup,
                                                      void* userData, DynamicVBOGeometryJobData* jobs, int count,
                                                      const GfxGeometryChunk& vertexChunk, const GfxGeometryChunk& indexChunk)
{
    WriteCommandId(10049);
    GfxDynamicVBOJobsPayload payload {};
    payload.fence = fence;
    payload.userData = userData;
    payload.function = function;
    payload.completion = completion;
    // Only the address is sent, unlike the tasks of ScheduleGeometryJobs. The job array and
    // userData must therefore stay valid for as long as the reader and the jobs use them.
    payload.jobs = jobs;
    payload.count = count > 0 ? uint32_t(count) : 0u;
    payload.vertexChunk = vertexChunk;
    payload.indexChunk = indexChunk;
    payload.setup = setup;
    WriteValue(payload);
    FinishCommand(10049);
}
