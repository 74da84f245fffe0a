// The command stream as recorded: record layouts and alignment, the clear
// flags, the side lists' shared references, and the lifetime of a buffer
// attached to camera events.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Graphics/CommandBuffer/CommandBufferEventLists.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// Copies the kind word out instead of reading through a cast pointer, so the byte position needs
// no particular alignment. Nothing checks the bounds: four bytes must remain in the stream from
// that position.
int32_t RecordedKindAt(const RenderingCommandBuffer& b, size_t position)
{
    int32_t kind = -1;
    std::memcpy(&kind, b.GetStreamData() + position, sizeof(kind));
    return kind;
}

TEST(CommandBufferRecording, NewBufferIsEmptyAndNamed)
{
    // Create hands over one reference, which the Release at the end gives back.
    RenderingCommandBuffer* b = RenderingCommandBuffer::Create();
    EXPECT_EQ(b->GetStreamSize(), 0u);
    EXPECT_STREQ(b->GetName(), "Unnamed command buffer");
    EXPECT_EQ(b->GetReferenceCount(), 1);
    EXPECT_EQ(b->GetAsyncQueue(), kAsyncQueueNone);
    EXPECT_EQ(b->GetStreamCapacity(), 256u);
    // Record offsets are aligned relative to the start of the stream, so the base must be aligned
    // too for an 8-aligned offset to be an 8-aligned address.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b->GetStreamData()) % 64, 0u);
    b->SetName("Outline");
    EXPECT_STREQ(b->GetName(), "Outline");
    b->Release();
}

TEST(CommandBufferRecording, ClearRenderTargetFlags)
{
    struct Case
    {
        bool depth, color;
        int32_t flags;
    };
    // Colour contributes 1 and depth contributes 6, that is bits 2 and 4 together, so asking for
    // both gives 7 and asking for neither still records a command with flags 0.
    const Case cases[] = {{true, false, 6}, {false, true, 1}, {false, false, 0}, {true, true, 7}};
    for (const Case& c : cases)
    {
        RenderingCommandBuffer b(kMemCommandBuffer);
        const float colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
        b.AddClearRenderTarget(c.depth, c.color, colour, 0.5f);
        // In an empty stream the kind word takes bytes 0 to 4 and this 4-aligned record follows at
        // once, without padding.
        ASSERT_EQ(b.GetStreamSize(), 4u + sizeof(rcmd::ClearRenderTarget));
        EXPECT_EQ(RecordedKindAt(b, 0), kRenderCommandClearRenderTarget);
        rcmd::ClearRenderTarget r;
        std::memcpy(&r, b.GetStreamData() + 4, sizeof(r));
        EXPECT_EQ(r.flags, c.flags) << c.depth << c.color;
        EXPECT_EQ(r.stencil, 0);
        EXPECT_FLOAT_EQ(r.depth, 0.5f);
        EXPECT_FLOAT_EQ(r.color[2], 0.75f);
    }
}

TEST(CommandBufferRecording, LayoutTableAlignsPointerRecordsToEight)
{
    const int eightAligned[] = {10, 14, 37, 38, 39, 40, 41, 44, 45, 46, 48, 49};
    // The loop visits the whole table, so a kind missing from the list is required to be
    // 4-aligned. A new kind with an 8-aligned record has to be added to the list as well.
    for (int kind = 0; kind < kRenderCommandKindCount; ++kind)
    {
        bool expectEight = false;
        for (int k : eightAligned)
            expectEight |= k == kind;
        const RenderCommandLayout& layout = GetRenderCommandLayout(kind);
        EXPECT_EQ(layout.alignment, expectEight ? 8u : 4u) << layout.name;
        if (expectEight)
        {
            // An aligned start plus a size divisible by 8 means the record also ends on a multiple
            // of 8, as with 16 + 16 = 32 in the next test.
            EXPECT_EQ(layout.size % 8, 0u) << layout.name;
        }
    }
    EXPECT_STREQ(GetRenderCommandLayout(0).name, "DrawRenderer");
    EXPECT_STREQ(GetRenderCommandLayout(28).name, "SetGlobalTexture");
    EXPECT_EQ(GetRenderCommandLayout(15).size, 0u);
    EXPECT_EQ(GetRenderCommandLayout(31).payloadElement, 16u);
}

// Only the address of this function is recorded; the test never plays the stream back.
void RecordingTestCallback(int, void*) {}

TEST(CommandBufferRecording, EightAlignedRecordAfterKindWord)
{
    // Append returns the offset of the record itself, not of the kind word in front of it.
    RenderingCommandBuffer b(kMemCommandBuffer);
    // kind at 0, record (name, value) at 4..12.
    EXPECT_EQ(b.Append(kRenderCommandSetGlobalFloat, rcmd::SetGlobalFloat{3, 1.0f}), 4u);
    // kind word at 12: its 8-aligned record starts at 16 and ends at 32.
    rcmd::IssuePluginEvent e{};
    e.callback = &RecordingTestCallback;
    e.eventID = 9;
    EXPECT_EQ(b.Append(kRenderCommandIssuePluginEvent, e), 16u);
    EXPECT_EQ(RecordedKindAt(b, 12), kRenderCommandIssuePluginEvent);
    EXPECT_EQ(b.GetStreamSize(), 32u);
    // A kind word at a multiple of 8 puts the record 8 bytes on.
    EXPECT_EQ(b.Append(kRenderCommandIssuePluginEvent, e), 40u);
    // The second event has its kind word at 32 to 36, then four bytes of padding, then its record
    // at 40 to 56. Padding always falls between kind and record here, so a kind word directly
    // follows the previous record.
    EXPECT_EQ(b.GetStreamSize(), 56u);
    // A 4-aligned record needs no gap after its kind word: kind at 56, record at 60.
    EXPECT_EQ(b.Append(kRenderCommandSetGlobalFloat, rcmd::SetGlobalFloat{3, 2.0f}), 60u);
    EXPECT_EQ(RecordedKindAt(b, 56), kRenderCommandSetGlobalFloat);
}

TEST(CommandBufferRecording, StreamGrowsPastItsFirstCapacity)
{
    RenderingCommandBuffer b(kMemCommandBuffer);
    Matrix4x4f m;
    m.SetIdentity();
    // Each command holds at least the 64 bytes of its matrix, so 200 of them take over 12800 bytes
    // and outgrow 256 + 8192. The stream therefore has to grow more than once.
    for (int i = 0; i < 200; ++i)
        b.AddSetGlobalMatrix(i, m);
    ASSERT_EQ(b.GetStreamSize(), 200u * (4 + sizeof(rcmd::SetGlobalMatrix)));
    EXPECT_GE(b.GetStreamCapacity(), b.GetStreamSize());
    // The last command is found by multiplication alone, which holds only while growth leaves no
    // gaps between commands.
    EXPECT_EQ(RecordedKindAt(b, 199 * (4 + sizeof(rcmd::SetGlobalMatrix))), kRenderCommandSetGlobalMatrix);
    const float values[3] = {1, 2, 3};
    b.AddSetGlobalFloatArray(7, values, 3);
    // The three floats, 12 bytes, lie directly behind the array record.
    EXPECT_EQ(b.GetStreamSize(), 200u * (4 + sizeof(rcmd::SetGlobalMatrix)) + 4 + sizeof(rcmd::SetGlobalArray) + 12);
}

TEST(CommandBufferRecording, StreamGrowsByEightKilobytesOrTheWholeRecord)
{
    // Each row appends one float array to a fresh buffer after `before`
    // matrices; the capacity steps from 256 as the growth rule says.
    struct Case
    {
        int before;
        int floats;
        size_t capacity;
    };
    const size_t matrixCommand = 4 + sizeof(rcmd::SetGlobalMatrix);
    const size_t arrayRecord = sizeof(rcmd::SetGlobalArray);
    // The expected sums count the record and its payload but not the 4-byte kind word, which
    // already fits in the old capacity. In the last row 150 matrices need more than 256 + 8192
    // bytes, so two steps of 8192 come first; the array's 12000 bytes of payload then exceed a
    // step and add their own size.
    const Case cases[] = {
        // fits the first 256 bytes
        {0, 3, 256},
        // a small record past 256 grows by 8 KB
        {3, 10, 256 + 8192},
        // a record larger than 8 KB grows by its own size, payload included
        {0, 3000, 256 + arrayRecord + 3000 * 4},
        // the record's head fits, its payload does not: still the whole record
        {3, 3000, 256 + arrayRecord + 3000 * 4},
        // a second growth adds to the grown capacity
        {150, 3000, 256 + 8192 + 8192 + arrayRecord + 3000 * 4},
    };
    Matrix4x4f m;
    m.SetIdentity();
    for (const Case& c : cases)
    {
        RenderingCommandBuffer b(kMemCommandBuffer);
        for (int i = 0; i < c.before; ++i)
            b.AddSetGlobalMatrix(i, m);
        std::vector<float> values(size_t(c.floats), 0.5f);
        // The last float differs from the rest, so reading the final four bytes of the stream
        // shows that the payload was copied to its very end.
        values.back() = 9.0f;
        b.AddSetGlobalFloatArray(7, values.data(), c.floats);
        const size_t at = size_t(c.before) * matrixCommand;
        ASSERT_EQ(b.GetStreamSize(), at + 4 + arrayRecord + size_t(c.floats) * 4) << c.before << " " << c.floats;
        EXPECT_EQ(b.GetStreamCapacity(), c.capacity) << c.before << " " << c.floats;
        EXPECT_EQ(RecordedKindAt(b, at), kRenderCommandSetGlobalFloatArray);
        float last = 0;
        std::memcpy(&last, b.GetStreamData() + b.GetStreamSize() - 4, 4);
        EXPECT_EQ(last, 9.0f);
    }
}

TEST(CommandBufferRecording, CopySharesPropertyBlocksWithSource)
{
    // The test holds the first reference. Recording the draw makes it two and copying the buffer
    // three, so the counts below show exactly who shares the sheet.
    ShaderPropertySheet* sheet = ZERUZ_NEW(ShaderPropertySheet, MemLabelId{1}, MemLabelId{1});
    {
        RenderingCommandBuffer source(kMemCommandBuffer);
        Matrix4x4f m;
        m.SetIdentity();
        source.AddDrawMesh(11, m, 12, 0, -1, sheet);
        EXPECT_EQ(sheet->GetRefCount(), 2);
        RenderingCommandBuffer copy(source);
        EXPECT_EQ(sheet->GetRefCount(), 3);
        // Clearing the source gives back only the source's reference; the copy must keep its own
        // stream, draw entries and property blocks.
        source.Clear();
        EXPECT_EQ(source.GetStreamSize(), 0u);
        EXPECT_TRUE(source.GetPropertyBlocks().empty());
        EXPECT_EQ(sheet->GetRefCount(), 2);
        ASSERT_EQ(copy.GetPropertyBlocks().size(), 1u);
        EXPECT_EQ(copy.GetPropertyBlocks()[0], sheet);
        ASSERT_EQ(copy.GetDrawEntries().size(), 1u);
        EXPECT_EQ(copy.GetDrawEntries()[0].meshID, 11);
        EXPECT_EQ(copy.GetStreamSize(), 4 + sizeof(rcmd::DrawMesh));
        // The reference count is not copied along with the contents: a copy starts with a count of
        // its own.
        EXPECT_EQ(copy.GetReferenceCount(), 1);
    }
    // Both buffers have ended with the inner scope, which leaves just the test's reference.
    EXPECT_EQ(sheet->GetRefCount(), 1);
    sheet->Release();
}

TEST(CommandBufferRecording, RepeatedMeshDrawsShareTheirSlots)
{
    RenderingCommandBuffer* b = RenderingCommandBuffer::Create();
    Matrix4x4f m;
    m.SetIdentity();
    b->AddDrawMesh(7, m, 20, 0, 0, nullptr);
    b->AddDrawMesh(7, m, 20, 1, 0, nullptr);            // same mesh and material
    b->AddDrawMesh(7, m, 21, 0, 0, nullptr);            // another material
    b->AddDrawMeshInstanced(7, 0, 20, 0, nullptr);      // instanced: its own node
    b->AddDrawRenderer(40, 20, 0, 0);                   // a renderer's node is its own
    b->AddDrawRenderer(40, 20, 0, 0);
    const dynamic_array<int32_t>& materials = b->GetMaterials();
    ASSERT_EQ(materials.size(), 2u);
    EXPECT_EQ(materials[0], 20);
    EXPECT_EQ(materials[1], 21);
    const dynamic_array<RenderCommandDrawEntry>& entries = b->GetDrawEntries();
    // Six draws make five entries. The first two share one, since the submesh is not part of the
    // match, then come material 21, the instanced draw, and one entry for each renderer draw even
    // though those two are identical. The material list holds 20 and 21 once each, and entries
    // refer to them by index.
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].materialIndex, 0);
    EXPECT_EQ(entries[1].materialIndex, 1);
    EXPECT_EQ(entries[2].flags, kRenderCommandDrawInstanced);
    EXPECT_EQ(entries[3].rendererID, 40);
    EXPECT_EQ(entries[4].rendererID, 40);
    b->Release();
}

TEST(CommandBufferRecording, AttachedBufferLivesUntilRemovedFromEveryEvent)
{
    // The buffer's property block shows when the buffer is gone.
    ShaderPropertySheet* sheet = ZERUZ_NEW(ShaderPropertySheet, MemLabelId{1}, MemLabelId{1});
    CommandBufferEventLists lists(kCameraEventCount);
    RenderingCommandBuffer* b = RenderingCommandBuffer::Create();
    Matrix4x4f m;
    m.SetIdentity();
    b->AddDrawMesh(1, m, 2, 0, 0, sheet);
    lists.Add(12, b, ~0u);
    lists.Add(20, b, ~0u);
    // Each Add took a reference of its own, so the buffer survives this Release and the pointer
    // stays usable until the last Remove.
    b->Release();
    EXPECT_EQ(lists.GetTotalCount(), 2u);
    EXPECT_EQ(sheet->GetRefCount(), 2);
    lists.Remove(12, b);
    EXPECT_EQ(sheet->GetRefCount(), 2);
    EXPECT_TRUE(lists.GetEventList(12).empty());
    lists.Remove(20, b);
    // The buffer is gone now and must not be touched. The sheet can still be asked because the
    // test owns a reference to it, and the drop from 2 to 1 is the buffer's share being returned.
    EXPECT_EQ(sheet->GetRefCount(), 1);
    EXPECT_EQ(lists.GetTotalCount(), 0u);
    sheet->Release();
}

TEST(CommandBufferRecording, RemoveTakesEveryOccurrenceAndKeepsMasksParallel)
{
    CommandBufferEventLists lists(kLightCommandEventCount);
    RenderingCommandBuffer* a = RenderingCommandBuffer::Create();
    RenderingCommandBuffer* b = RenderingCommandBuffer::Create();
    lists.Add(3, a, 1u);
    lists.Add(3, b, 2u);
    lists.Add(3, a, 4u);
    // One reference comes from Create and two from the two Adds; a single Remove returns both of
    // the latter.
    EXPECT_EQ(a->GetReferenceCount(), 3);
    lists.Remove(3, a);
    EXPECT_EQ(a->GetReferenceCount(), 1);
    ASSERT_EQ(lists.GetEventList(3).size(), 1u);
    EXPECT_EQ(lists.GetEventList(3)[0], b);
    // Mask 2 was added with b. Had the masks not been compacted along with the buffers, index 0
    // would still hold 1 from the removed entry.
    EXPECT_EQ(lists.GetEventMasks(3)[0], 2u);
    // Out-of-range events are refused without touching the buffer.
    lists.Add(6, a, ~0u);
    lists.Add(-1, a, ~0u);
    EXPECT_EQ(a->GetReferenceCount(), 1);
    lists.ClearAll();
    // ClearAll returned the list's reference to b, leaving the one from Create for the Release
    // below.
    EXPECT_EQ(b->GetReferenceCount(), 1);
    a->Release();
    b->Release();
}

TEST(CommandBufferRecording, CopiedListsHoldDistinctBuffersWithEqualContents)
{
    CommandBufferEventLists source(kLightCommandEventCount);
    RenderingCommandBuffer* b = RenderingCommandBuffer::Create();
    b->SetName("Shadow tweak");
    b->AddSetGlobalDepthBias(1.0f, 2.0f);
    source.Add(1, b, 5u);
    b->Release();
    // Copying gives the original buffer to the copy and leaves the source with a new duplicate. A
    // pointer taken from the source beforehand therefore belongs to the copy's list afterwards,
    // which is also what keeps b alive here after its Release.
    CommandBufferEventLists copy(source);
    ASSERT_EQ(copy.GetEventList(1).size(), 1u);
    ASSERT_EQ(source.GetEventList(1).size(), 1u);
    EXPECT_EQ(copy.GetEventList(1)[0], b);
    RenderingCommandBuffer* fresh = source.GetEventList(1)[0];
    EXPECT_NE(fresh, b);
    // The list is the duplicate's sole owner, whatever count the original had.
    EXPECT_EQ(fresh->GetReferenceCount(), 1);
    EXPECT_STREQ(fresh->GetName(), "Shadow tweak");
    ASSERT_EQ(fresh->GetStreamSize(), b->GetStreamSize());
    EXPECT_EQ(std::memcmp(fresh->GetStreamData(), b->GetStreamData(), b->GetStreamSize()), 0);
    EXPECT_EQ(copy.GetEventMasks(1)[0], 5u);
    EXPECT_EQ(source.GetEventMasks(1)[0], 5u);
}
}  // namespace
