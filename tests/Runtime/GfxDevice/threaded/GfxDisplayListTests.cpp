// Display lists with their patches, the threaded dynamic vertex buffer, and
// one scripted scenario that must reach the real device identically in
// direct, forwarding and threaded mode.
#include "tests/Runtime/GfxDevice/threaded/ClientTestRig.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgramParameterTable.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// Records client commands into display lists, replays them and checks what a null device received,
// with the client in non-threaded and threaded mode. Commands go in through the rig's client, and
// FinishCommands has to come before the device's captured data is read, since the render thread
// may still be playing them. A patch names a byte offset in the recorded commands, and each play
// fills that place from the property sheet given to it. The dynamic vertex buffer tests compare
// stream positions and released bytes, and the last test uses a run straight on the device as the
// reference for both client modes.
const int kListModes[] = {kGfxThreadingModeNonThreaded, kGfxThreadingModeThreaded};

// Records body into a list; the offset of the last 64 bytes written is the
// place of the value a patch should refresh.
ThreadedDisplayList* RecordClientList(GfxDeviceClient& client, const std::function<void()>& body, const ShaderPropertySheet* sheet = nullptr)
{
    EXPECT_TRUE(client.PushRecordingContext());
    body();
    ThreadedDisplayList* list = nullptr;
    // The pop also plays the list once, using this sheet, so the device sees one play more than
    // the test's own Call count. The caller gets a reference to the list and has to drop it with
    // Release.
    EXPECT_TRUE(client.PopRecordingContext(&list, sheet));
    return list;
}

// The patch stores the index of the name, not a place in some sheet, so the same list can be
// played with sheets that hold the property at different places or lack it. The count is in array
// elements: 4 for a four-vector array, 1 for a single matrix.
DisplayListPatch ClientPatchByName(uint32_t offset, const char* name, uint16_t count)
{
    DisplayListPatch patch;
    patch.offset = offset;
    patch.source = PatchSourceByName(FastPropertyName(name).index);
    patch.count = count;
    return patch;
}

// The comparison is bitwise and therefore stricter than comparing floats: a -0.0 where the
// identity has 0.0 would fail.
bool IsListIdentityMatrix(const Matrix4x4f& m)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    return std::memcmp(&m, &identity, sizeof(m)) == 0;
}

TEST(GfxDisplayList, ListWithoutPatchesReplaysUnchanged)
{
    // Constructed before the rigs, so it is still alive while each rig's destructor runs.
    ClientRigWatchdog watchdog(60);
    for (int mode : kListModes)
    {
        ClientRig rig(mode);
        ThreadedDisplayList* list = RecordClientList(*rig.client, [&] {
            rig.client->SetViewport(RectInt{1, 2, 3, 4});
            rig.client->SetWorldMatrix(ClientRigTranslation(7));
        });
        ASSERT_NE(nullptr, list);
        // Graphics-device memory, freed to it by the last reference.
        if (!GetMemoryManager().IsMallocOnly())
        {
            EXPECT_EQ(GetMemoryManager().GetAllocator(kMemGfxDevice), GetMemoryManager().FindOwner(list)) << mode;
        }
        EXPECT_EQ(0u, list->GetPatchValueBytes());
        // Nothing has to be looked up in a list without patches, so a null sheet will do. Release
        // may follow at once, because a play that is still pending holds its own reference.
        list->Call(nullptr);
        list->Call(nullptr);
        list->Release();
        rig.client->FinishCommands();
        ASSERT_EQ(3u, rig.device->worldMatrices.size()) << mode;  // the pop plays it once
        for (const Matrix4x4f& m : rig.device->worldMatrices)
            EXPECT_EQ(7.0f, m.m_Data[12]) << mode;
        EXPECT_EQ(3u, rig.device->CountCalls("SetViewport")) << mode;
        EXPECT_EQ((RectInt{1, 2, 3, 4}), rig.device->GetViewport()) << mode;
    }
}

TEST(GfxDisplayList, ShortVectorArrayIsFilledWithZeroVectors)
{
    ClientRigWatchdog watchdog(60);
    EnsureClientRigPropertyNames();
    ShaderPropertySheet sheet(kMemTempAlloc);
    // Eight floats make two vectors, while the patch below asks for four. Bytes 0 to 31 of the
    // block therefore come from the sheet and bytes 32 to 63 must turn into zeros.
    const float vectors[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    sheet.SetArray(FastPropertyName("_ListVectors"), kShaderPropVector, vectors, 2);
    for (int mode : kListModes)
    {
        ClientRig rig(mode);
        // The 0xFF filler reads back as NaN, which equals nothing, so a float the patch failed to
        // overwrite cannot pass the checks.
        std::vector<uint8_t> recorded(64, 0xFF);
        ThreadedDisplayList* list = RecordClientList(
            *rig.client,
            [&] {
                rig.client->UpdateConstantBuffer(77, recorded.data(), 64);
                // The patch must be added directly after the update: the offset is counted back
                // from the write position, and another command in between would make it point at
                // the wrong bytes.
                rig.client->AddDisplayListPatch(kPatchVector, ClientPatchByName(rig.client->GetCurrentWritePosition() - 64, "_ListVectors", 4));
            },
            &sheet);
        ASSERT_NE(nullptr, list);
        // Four vectors of 16 bytes: the full requested count is stored, including the two vectors
        // the sheet does not have.
        EXPECT_EQ(64u, list->GetPatchValueBytes());
        // There is no Call in this test; the single buffer checked below comes from the play made
        // by the pop.
        list->Release();
        rig.client->FinishCommands();
        ASSERT_EQ(1u, rig.device->constantBuffers.size()) << mode;
        float played[16];
        std::memcpy(played, rig.device->constantBuffers[0].data(), 64);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(i < 8 ? vectors[i] : 0.0f, played[i]) << mode << " " << i;
    }
}

TEST(GfxDisplayList, MissingMatrixBecomesIdentityAndEachSheetIsPlayedInOrder)
{
    ClientRigWatchdog watchdog(60);
    EnsureClientRigPropertyNames();
    ShaderPropertySheet first(kMemTempAlloc), second(kMemTempAlloc), empty(kMemTempAlloc);
    first.SetMatrix(FastPropertyName("_ListMatrix"), ClientRigTranslation(1), 0);
    second.SetMatrix(FastPropertyName("_ListMatrix"), ClientRigTranslation(2), 0);
    for (int mode : kListModes)
    {
        ClientRig rig(mode);
        Matrix4x4f garbage;
        // The recorded matrix is neither an identity nor one of the two translations, so a play
        // that skipped its patch would be noticed.
        std::memset(&garbage, 0x7F, sizeof(garbage));
        ThreadedDisplayList* list = RecordClientList(
            *rig.client,
            [&] {
                rig.client->SetWorldMatrix(garbage);
                rig.client->AddDisplayListPatch(kPatchMatrix, ClientPatchByName(rig.client->GetCurrentWritePosition() - 64, "_ListMatrix", 1));
                rig.client->DrawBuffers(nullptr, kIndexFormatNone, nullptr, 0, nullptr, 0, nullptr);
            },
            &empty);
        ASSERT_NE(nullptr, list);
        // Together with the pop this makes three plays: the empty sheet gives the identity, then
        // the first sheet gives 1 and the second gives 2 in element 12. The device has to see them
        // in that order.
        list->Call(&first);
        list->Call(&second);
        list->Release();
        rig.client->FinishCommands();
        ASSERT_EQ(3u, rig.device->worldMatrices.size()) << mode;
        EXPECT_TRUE(IsListIdentityMatrix(rig.device->worldMatrices[0])) << mode;
        EXPECT_EQ(1.0f, rig.device->worldMatrices[1].m_Data[12]) << mode;
        EXPECT_EQ(2.0f, rig.device->worldMatrices[2].m_Data[12]) << mode;
        EXPECT_EQ(3u, rig.device->CountCalls("DrawBuffers")) << mode;
    }
}

TEST(GfxDisplayList, PendingPlayKeepsTheListAliveAfterTheCallerLetsGo)
{
    ClientRigWatchdog watchdog(60);
    // Threaded mode only, because a play can stay pending only while another thread is there to be
    // held back.
    ClientRig rig(kGfxThreadingModeThreaded);
    ThreadedDisplayList* list = RecordClientList(*rig.client, [&] { rig.client->SetWorldMatrix(ClientRigTranslation(4)); });
    ASSERT_NE(nullptr, list);
    // Lets the play made by the pop finish and drop its reference. The count of 2 below is then
    // exactly the caller's reference plus that of the one held play.
    rig.client->FinishCommands();
    rig.HoldRenderThread();
    list->Call(nullptr);
    EXPECT_EQ(2, list->GetRefCount());
    list->Release();
    EXPECT_EQ(1, list->GetRefCount());  // the pending play's
    // The render thread has to be let go before FinishCommands, which would otherwise wait for a
    // thread that is itself waiting.
    rig.Open();
    rig.client->FinishCommands();  // the play ran and dropped the last reference
    // One matrix from the pop and one from the held play, which still found its data after the
    // caller's Release.
    ASSERT_EQ(2u, rig.device->worldMatrices.size());
    EXPECT_EQ(4.0f, rig.device->worldMatrices[1].m_Data[12]);
}

TEST(GfxDisplayList, PackedParameterValuesAreRefreshedFromTheSheetOfEachPlay)
{
    ClientRigWatchdog watchdog(60);
    EnsureClientRigPropertyNames();
    GpuProgramParameterTable table;
    table.AddVectorParam("_PackedTint", 0, 0, 0, 4, -1, -1, nullptr);
    table.Finish();
    // The material stays empty, so packing has to fall back to the global sheet. The later sheet
    // holds different numbers to tell the second play from the first.
    ShaderPropertySheet material(kMemTempAlloc), global(kMemTempAlloc), later(kMemTempAlloc);
    global.SetVector(FastPropertyName("_PackedTint"), ShaderVector4f{1, 2, 3, 4}, 0);
    later.SetVector(FastPropertyName("_PackedTint"), ShaderVector4f{5, 6, 7, 8}, 0);
    dynamic_array<uint8_t> packed(kMemTempAlloc);
    ParameterPatchList patches;
    // Taken from the global sheet, not the material: the value is patched.
    table.PackValues(&material, &global, packed, 0, &patches, nullptr);
    ASSERT_EQ(1u, patches.vectors.size());
    for (int mode : kListModes)
    {
        ClientRig rig(mode);
        int size = static_cast<int>(packed.size());
        ThreadedDisplayList* list = RecordClientList(*rig.client, [&] {
            rig.client->UpdateConstantBuffer(5, packed.data(), size);
            // Patch positions count from the start of the packed block. Subtracting the block's
            // size from the write position gives the place where the block begins in the recorded
            // commands.
            rig.client->AddParameterPatches(patches, rig.client->GetCurrentWritePosition() - static_cast<uint32_t>(size));
        }, &global);
        ASSERT_NE(nullptr, list);
        list->Call(&later);
        list->Release();
        rig.client->FinishCommands();
        ASSERT_EQ(2u, rig.device->constantBuffers.size()) << mode;
        for (int play = 0; play < 2; ++play)
        {
            float value[4];
            // The four floats are read from 4 bytes past the patch's position, so the position
            // itself is not where the first component lies.
            std::memcpy(value, rig.device->constantBuffers[play].data() + patches.vectors[0].position + 4, 16);
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(static_cast<float>(play * 4 + c + 1), value[c]) << mode << " " << play;
        }
    }
}

TEST(GfxDisplayList, TextureAndBufferPatchesTakeTheSheetsBindingAndHandle)
{
    ClientRigWatchdog watchdog(60);
    EnsureClientRigPropertyNames();
    ShaderPropertySheet sheet(kMemTempAlloc);
    sheet.SetTextureIds(FastPropertyName("_ListTexture"), 33, 2, 1);
    sheet.SetBuffer(FastPropertyName("_ListBuffer"), 99, 0);
    // This offset is a place inside this particular sheet, unlike a patch by name. The list is
    // therefore played with no other sheet.
    int textureOffset = sheet.FindProperty(FastPropertyName("_ListTexture"));
    ASSERT_GE(textureOffset, 0);
    for (int mode : kListModes)
    {
        ClientRig rig(mode);
        // The 24 bytes divide into 16 for the texture patch and 4 for each of the two buffer
        // patches. With the 0xEE filler, the zeros expected in words 2 and 5 can only come from
        // the patches.
        std::vector<uint8_t> recorded(24, 0xEE);
        ThreadedDisplayList* list = RecordClientList(*rig.client, [&] {
            rig.client->UpdateConstantBuffer(6, recorded.data(), 24);
            // Taken once, before the patches are added, so that all three offsets count from the
            // same start of the block.
            uint32_t at = rig.client->GetCurrentWritePosition() - 24;
            DisplayListPatch texture;
            texture.offset = at;
            texture.source = PatchSourceAtOffset(static_cast<uint32_t>(textureOffset));
            texture.textureUnit = 3;
            texture.samplerFlags = 4;
            rig.client->AddDisplayListPatch(kPatchTexture, texture);
            DisplayListPatch buffer;
            buffer.offset = at + 16;
            buffer.source = PatchSourceBuffer(FastPropertyName("_ListBuffer").index, -1);
            rig.client->AddDisplayListPatch(kPatchBuffer, buffer);
            DisplayListPatch missing = buffer;
            missing.offset = at + 20;
            missing.source = PatchSourceBuffer(FastPropertyName("_ListNoBuffer").index, -1);
            rig.client->AddDisplayListPatch(kPatchBuffer, missing);
        }, &sheet);
        ASSERT_NE(nullptr, list);
        list->Release();
        rig.client->FinishCommands();
        ASSERT_EQ(1u, rig.device->constantBuffers.size()) << mode;
        int32_t words[6];
        std::memcpy(words, rig.device->constantBuffers[0].data(), 24);
        EXPECT_EQ(3, words[0]) << mode;   // unit
        EXPECT_EQ(4, words[1]) << mode;   // sampler
        EXPECT_EQ(0, words[2]) << mode;   // not multisampled
        EXPECT_EQ(33, words[3]) << mode;  // texture id
        EXPECT_EQ(99, words[4]) << mode;
        EXPECT_EQ(0, words[5]) << mode;   // an absent buffer gives 0
    }
}

// ---------------------------------------------------------------------------
// Threaded dynamic vertex buffer

TEST(GfxThreadedDynamicVBO, EmptyAndUnfinishedChunksWriteNothing)
{
    ClientRigWatchdog watchdog(60);
    ClientRig rig(kGfxThreadingModeThreaded);
    DynamicVBO& vbo = rig.client->GetDynamicVBO();
    // Both pointers start out non-null, so the checks below prove that an empty request clears
    // them instead of leaving them alone.
    void* vertices = &rig;
    void* indices = &rig;
    // An unchanged write position is the proof that a call put nothing into the command stream.
    uint32_t before = rig.Written();
    ASSERT_TRUE(vbo.GetChunk(16, 0, 2, 0, 0, &vertices, &indices));
    EXPECT_EQ(nullptr, vertices);
    EXPECT_EQ(nullptr, indices);
    vbo.ReleaseChunk(0, 0);
    vbo.DrawChunk(nullptr);  // 0 vertices released: no draw
    EXPECT_EQ(before, rig.Written());

    // Indices were handed out but none written: the chunk is not sent,
    // though its draw is.
    ASSERT_TRUE(vbo.GetChunk(16, 4, 2, 6, 0, &vertices, &indices));
    ASSERT_NE(nullptr, vertices);
    ASSERT_NE(nullptr, indices);
    std::memset(vertices, 1, 64);
    // The 4 vertices were filled in, but 0 of the 6 requested indices are released, which is what
    // makes this chunk unfinished.
    vbo.ReleaseChunk(4, 0);
    EXPECT_EQ(before, rig.Written());
    vbo.DrawChunk(nullptr);
    EXPECT_NE(before, rig.Written());
    rig.client->FinishCommands();
    // The draw was sent without its chunk, so the real buffer must not count a released one.
    EXPECT_EQ(0u, rig.device->GetDynamicVBO().GetReleasedChunkCount());
}

TEST(GfxThreadedDynamicVBO, ChunksReachTheRealBufferOrAreSkippedInStep)
{
    ClientRigWatchdog watchdog(60);
    // More than one 4,096-byte piece of vertices, and indices.
    const uint32_t kVertices = 1000, kStride = 32, kIndices = 300;
    // 32,000 bytes of vertices make seven full pieces and a last one of 3,328 bytes, so the short
    // final piece is covered too. The indices take 600 bytes.
    std::vector<uint8_t> vertexBytes(kVertices * kStride), indexBytes(kIndices * 2);
    for (size_t i = 0; i < vertexBytes.size(); ++i)
        vertexBytes[i] = static_cast<uint8_t>(i * 13);
    for (size_t i = 0; i < indexBytes.size(); ++i)
        indexBytes[i] = static_cast<uint8_t>(i * 5);
    // A second null device gets the same bytes directly, with no stream in between. Its hash is
    // the expected result for the threaded path.
    GfxDeviceNull reference;
    DynamicVBO& expected = reference.GetDynamicVBO();
    void* v = nullptr;
    void* x = nullptr;
    expected.GetChunk(kStride, kVertices, 2, kIndices, 0, &v, &x);
    std::memcpy(v, vertexBytes.data(), vertexBytes.size());
    std::memcpy(x, indexBytes.data(), indexBytes.size());
    expected.ReleaseChunk(kVertices, kIndices);

    for (bool lost : {false, true})
    {
        ClientRig rig(kGfxThreadingModeThreaded);
        // On a lost device the chunk's bytes are still in the stream and have to be stepped over.
        // If the reader stopped short or went too far, it would misread the viewport command that
        // follows.
        rig.device->SetDeviceLost(lost, true);
        DynamicVBO& vbo = rig.client->GetDynamicVBO();
        void* vertices = nullptr;
        void* indices = nullptr;
        ASSERT_TRUE(vbo.GetChunk(kStride, kVertices, 2, kIndices, 0, &vertices, &indices));
        std::memcpy(vertices, vertexBytes.data(), vertexBytes.size());
        std::memcpy(indices, indexBytes.data(), indexBytes.size());
        vbo.ReleaseChunk(kVertices, kIndices);
        vbo.DrawChunk(nullptr);
        rig.client->SetViewport(RectInt{9, 8, 7, 6});
        vbo.ReleaseRetiredBuffers();
        rig.client->FinishCommands();
        // What follows the chunk is read as it was written.
        EXPECT_EQ((RectInt{9, 8, 7, 6}), rig.device->GetViewport()) << lost;
        const DynamicVBO& real = rig.device->GetDynamicVBO();
        EXPECT_EQ(lost ? 0u : 1u, real.GetReleasedChunkCount()) << lost;
        EXPECT_EQ(lost ? 0u : 1u, rig.device->CountCalls("DrawBuffers")) << lost;
        // Retiring buffers is expected to reach the real device in both cases, unlike the chunk
        // and its draw.
        EXPECT_EQ(1u, real.GetRetireCount()) << lost;
        if (!lost)
        {
            EXPECT_EQ(expected.GetReleasedBytesHash(), real.GetReleasedBytesHash());
        }
    }
}

// ---------------------------------------------------------------------------
// The same scenario in direct, forwarding and threaded mode

struct ClientScenarioResult
{
    // One run's observable outcome. The call texts show order and arguments, while the other
    // fields hold contents that the log may not show: final buffer bytes, bound constant buffers
    // and a hash of the dynamic vertex data.
    std::vector<std::string> calls;
    std::vector<std::vector<uint8_t>> buffers;
    std::vector<std::vector<ConstantBufferHandle>> bindings;
    uint64_t dynamicHash = 0;
};

// Operations that differ by mode by design: fences and ownership are the
// client's and the render thread's, the rest are queries the client makes of
// the real device on its own account.
bool IsModeSpecificCall(const char* name)
{
    // The filter is applied to the direct run as well, so both sides lose the same names. A name
    // added here is no longer compared in any mode.
    for (const char* skip : {"InsertCPUFence", "WaitOnCPUFence", "HasCPUFencePassed", "AcquireThreadOwnership", "ReleaseThreadOwnership",
                             "ThreadableDeviceHook", "GetGraphicsJobsMode", "GetBackBufferColorSurface", "GetBackBufferDepthSurface",
                             "IsValidState", "InitRenderSurfaceBackBufferFlags", "GetDefaultVertexBuffer"})
    {
        if (std::strcmp(name, skip) == 0)
            return true;
    }
    return false;
}

// Addresses differ between runs; every "0x..." word becomes "p".
std::string WithoutAddresses(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        // For example "0x7f10, 3" becomes "p, 3": the prefix and the hex digits after it are
        // consumed together, whatever their number.
        if (text.compare(i, 2, "0x") == 0)
        {
            out += 'p';
            i += 2;
            while (i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])))
                ++i;
            // The for loop advances once more, so this steps back to the last digit; without it
            // the character after the address would be lost.
            --i;
        }
        else
            out += text[i];
    }
    return out;
}

// All the work goes through d. The client is the same object seen as its own type, needed for
// recording, and is null when d is the device itself.
void RunClientScenario(GfxDevice& d, GfxDeviceClient* client, std::vector<std::vector<uint8_t>>& finalBuffers)
{
    // Resources are made up front, with the render thread idle.
    d.FinishCommands();
    GfxBufferDesc desc;
    desc.size = 256;
    GfxBuffer* buffers[2] = {d.CreateBuffer(desc), d.CreateBuffer(desc)};
    // The client asks the real device for the records' flags on this
    // thread, so the render thread is idle before each storage.
    RenderSurfaceBase* color = d.AllocRenderSurface(true);
    color->width = color->height = 64;
    d.FinishCommands();
    d.CreateColorSurfaceStorage(color, 8);
    RenderSurfaceBase* depth = d.AllocRenderSurface(false);
    depth->width = depth->height = 64;
    d.FinishCommands();
    d.CreateDepthSurfaceStorage(depth, 2);
    GfxBlendState blendDesc;
    DeviceBlendState* blends[2] = {d.CreateBlendState(blendDesc), nullptr};
    blendDesc.rt[0].dstBlend = 3;
    blends[1] = d.CreateBlendState(blendDesc);
    GfxRasterState rasterDesc;
    DeviceRasterState* raster = d.CreateRasterState(rasterDesc);
    d.FinishCommands();

    std::vector<uint8_t> bytes(256);
    std::vector<uint8_t> pixels(64, 3);
    DrawBuffersRange range;
    range.vertexCount = 3;
    VertexStreamSource stream;
    stream.stride = 12;

    // One list of state and a draw; without a client it is done in place.
    auto listBody = [&](int frame) {
        d.SetBlendState(blends[frame & 1]);
        d.SetViewport(RectInt{0, 0, 64, 64});
        d.DrawBuffers(nullptr, kIndexFormatNone, &stream, 1, &range, 1, nullptr);
    };
    ThreadedDisplayList* list = nullptr;
    if (client != nullptr)
    {
        // The pop plays the list once, and the direct path matches that with its own listBody(0).
        // Dropping either one would make the logs differ by one round.
        client->PushRecordingContext();
        listBody(0);
        client->PopRecordingContext(&list, nullptr);
    }
    else
        listBody(0);

    for (int frame = 0; frame < 20; ++frame)
    {
        d.BeginFrame();
        RenderTargetSetup setup;
        setup.color[0] = color;
        setup.depth = depth;
        setup.colorCount = 1;
        d.SetRenderTargets(setup);
        d.SetViewMatrix(ClientRigTranslation(static_cast<float>(frame)));
        d.SetProjectionMatrix(ClientRigTranslation(0.5f));
        d.SetRasterState(raster);
        // Instanced keys change per draw in one array the caller reuses.
        ConstantBufferHandle instanceKeys[2] = {};
        for (int draw = 0; draw < 6; ++draw)
        {
            // The array is overwritten on the next draw, possibly before the render thread gets
            // there, so the client has to take the values during the call. In frame 2, draw 3 the
            // new key is 24, the previous one 23 and the last argument 96.
            instanceKeys[1] = static_cast<ConstantBufferHandle>(frame * 10 + draw + 1);
            d.BindConstantBuffers(&instanceKeys[0], &instanceKeys[1], 1, draw * 32);
            instanceKeys[0] = instanceKeys[1];
            d.SetWorldMatrix(ClientRigTranslation(static_cast<float>(frame * 10 + draw)));
            d.SetBlendState(blends[draw & 1]);
            range.vertexCount = static_cast<uint32_t>(3 + draw);
            d.DrawBuffers(nullptr, kIndexFormatNone, &stream, 1, &range, 1, nullptr);
        }
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(frame + i);
        d.UpdateBuffer(buffers[0], bytes.data(), bytes.size());
        // A null result skips the write. Otherwise bytes 16 to 47 of the second buffer are filled;
        // the ranges below touch 64 to 71 and 200 to 215, so neither update hides the other in the
        // final contents.
        if (void* mapped = d.BeginBufferWrite(buffers[1], 16, 32))
        {
            std::memset(mapped, frame, 32);
            d.EndBufferWrite(buffers[1], 32);
        }
        GfxBufferRange ranges[2] = {{64, 8, bytes.data() + 64}, {200, 16, bytes.data() + 200}};
        d.UpdateBufferRanges(buffers[1], ranges, 2, 0, nullptr, 0);
        d.UploadTexture2D(TextureID(50), 2, pixels.data(), pixels.size(), 4, 4, 4, 1, 0);
        DynamicVBO& vbo = d.GetDynamicVBO();
        void* vertices = nullptr;
        void* indices = nullptr;
        if (vbo.GetChunk(12, 4, 2, 6, 0, &vertices, &indices))
        {
            // 48 bytes are 4 vertices of 12 bytes, and the 12 bytes below are 6 two-byte indices,
            // so the whole chunk is written before it is released.
            std::memset(vertices, frame + 1, 48);
            std::memset(indices, frame + 2, 12);
            vbo.ReleaseChunk(4, 6);
            vbo.DrawChunk(nullptr);
        }
        // The list was recorded with frame 0 and replays that blend state in every frame, so the
        // direct path also passes 0 and not the current frame.
        if (list != nullptr)
            list->Call(nullptr);
        else
            listBody(0);
        uint32_t fence = d.InsertCPUFence();
        d.WaitOnCPUFence(fence);
        d.EndFrame();
        d.PresentFrame();
    }
    if (list != nullptr)
        list->Release();
    // The contents are read straight from the device's buffers, so all writes must have been
    // played first, and the copies must be made before the buffers are deleted.
    d.FinishCommands();
    for (GfxBuffer* buffer : buffers)
        finalBuffers.push_back(*GfxDeviceNull::GetBufferData(buffer));
    d.DeleteBuffer(buffers[0]);
    d.DeleteBuffer(buffers[1]);
    d.DeallocRenderSurface(color);
    d.DeallocRenderSurface(depth);
    d.FinishCommands();
}

ClientScenarioResult CollectClientScenario(CapturingNullDevice& device, GfxDevice& d, GfxDeviceClient* client)
{
    ClientScenarioResult result;
    RunClientScenario(d, client, result.buffers);
    // The log can be read here without locking because the scenario ends with FinishCommands,
    // which leaves the render thread nothing to add.
    for (const GfxCallRecord& r : device.GetCallLog())
    {
        if (!IsModeSpecificCall(r.name))
            result.calls.push_back(std::string(r.name) + "(" + WithoutAddresses(r.arguments) + ")");
    }
    result.bindings = device.bindings;
    result.dynamicHash = device.GetDynamicVBO().GetReleasedBytesHash();
    return result;
}

TEST(GfxDeviceClientDeterminism, DirectForwardingAndThreadedModesReachTheDeviceAlike)
{
    ClientRigWatchdog watchdog(120);
    std::vector<ClientScenarioResult> results;
    {
        CapturingNullDevice direct;
        direct.EnableCallLog(true);
        // The device serves both as the one observed and as the one driven, which makes this run
        // the reference at index 0.
        results.push_back(CollectClientScenario(direct, direct, nullptr));
    }
    for (int mode : kListModes)
    {
        ClientRig rig(mode);
        // The result owns its copies, so it stays valid when the rig is destroyed at the end of
        // this pass.
        results.push_back(CollectClientScenario(*rig.device, *rig.client, rig.client));
    }
    // Guards against comparing logs that are empty or cut short. The draw loop alone issues 20 x 6
    // x 4 = 480 operations, so a complete run is well above this limit.
    ASSERT_GT(results[0].calls.size(), 300u);
    for (size_t m = 1; m < results.size(); ++m)
    {
        // Equal lengths are required first, since the loop below uses one index for both logs. It
        // stops at the first difference, as one extra or missing call would shift all that follow.
        ASSERT_EQ(results[0].calls.size(), results[m].calls.size()) << m;
        for (size_t i = 0; i < results[0].calls.size(); ++i)
            ASSERT_EQ(results[0].calls[i], results[m].calls[i]) << "mode index " << m << ", call " << i;
        EXPECT_EQ(results[0].dynamicHash, results[m].dynamicHash) << m;
        EXPECT_EQ(results[0].buffers, results[m].buffers) << m;
        EXPECT_EQ(results[0].bindings, results[m].bindings) << m;
    }
}
}
