/*
 * Checks a sprite's bounds, texture coordinates, dirty flags, GPU buffers, index checks and
 * clean-up against a null graphics device. The tests set fields directly, run one step and compare
 * the result with numbers worked out by hand. In the render data tests FillQuad supplies the
 * geometry, GenerateUVs turns positions into coordinates, clearing the UV dirty flag and setting
 * the GPU one, and UploadToGPU clears the GPU flag. Textures are referred to by instance ID, so a
 * texture has to exist before coordinates can be generated.
 */
#include "tests/Runtime/2D/SpriteTestSupport.h"

#include "Runtime/Graphics/Mesh/IdPool.h"

using namespace spritetest;

namespace
{
// The initialiser of this global runs before main, so the environment is known before the first
// test starts. GoogleTest takes ownership and deletes it. The transfer tests register no
// environment themselves and rely on this one being linked in.
testing::Environment* const g_SpriteEnvironment = testing::AddGlobalTestEnvironment(new SpriteEnvironment);
}

// The rectangle is 100 x 50 pixels and the expected half size 0.5 x 0.25, so a fresh sprite must
// have 100 pixels per unit. The half depth is 0.1 in each row.
TEST_F(SpriteTest, BoundsTable)
{
    struct Case
    {
        const char* name;
        SpriteVector2f offset, pivot;
        bool flipX, symmetric;
        Vector3f center, extents;
    };
    // With the pivot at the lower left, the centre lies half the size away, at (0.5, 0.25), and
    // flipping in x negates its x. The symmetric row keeps the centre on the pivot and doubles the
    // extents to (1, 0.5), so that the box still reaches the far corner.
    const Case cases[] = {
        {"centred", {0, 0}, {0.5f, 0.5f}, false, false, {0, 0, 0}, {0.5f, 0.25f, 0.1f}},
        {"lower-left pivot", {-50, -25}, {0, 0}, false, false, {0.5f, 0.25f, 0}, {0.5f, 0.25f, 0.1f}},
        {"lower-left pivot, flipped in x", {-50, -25}, {0, 0}, true, false, {-0.5f, 0.25f, 0}, {0.5f, 0.25f, 0.1f}},
        {"symmetric about a corner pivot", {-50, -25}, {0, 0}, false, true, {0, 0, 0}, {1.0f, 0.5f, 0.1f}},
    };
    Sprite* s = Make<Sprite>();
    s->m_Rect = {0, 0, 100, 50};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        s->m_Offset = c.offset;
        s->m_Pivot = c.pivot;
        const SpriteBounds b = s->GetBounds(c.flipX, false, c.symmetric);
        EXPECT_FLOAT_EQ(b.center.x, c.center.x);
        EXPECT_FLOAT_EQ(b.center.y, c.center.y);
        EXPECT_FLOAT_EQ(b.center.z, c.center.z);
        EXPECT_FLOAT_EQ(b.extents.x, c.extents.x);
        EXPECT_FLOAT_EQ(b.extents.y, c.extents.y);
        EXPECT_FLOAT_EQ(b.extents.z, c.extents.z);
    }
}

TEST_F(SpriteTest, OuterInnerUVsAndPadding)
{
    Sprite* s = Make<Sprite>();
    // Without a texture both rectangles are the whole texture.
    const SpriteVector4f none = s->GetOuterUVs();
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(none.w, 1);
    EXPECT_EQ(s->GetInnerUVs().z, 1);

    s->m_RD.texture.m_InstanceID = MakeTexture(256, 256)->GetInstanceID();
    s->m_Rect = {0, 0, 64, 32};
    s->m_RD.textureRect = {64, 0, 64, 32};
    s->m_Border = {8, 4, 16, 2};
    // Outer coordinates are the texture rectangle over the texture size: left 64 / 256 = 0.25,
    // right (64 + 64) / 256 = 0.5, top 32 / 256 = 0.125.
    const SpriteVector4f outer = s->GetOuterUVs();
    EXPECT_FLOAT_EQ(outer.x, 0.25f);
    EXPECT_FLOAT_EQ(outer.y, 0.0f);
    EXPECT_FLOAT_EQ(outer.z, 0.5f);
    EXPECT_FLOAT_EQ(outer.w, 0.125f);
    // The border is taken as left, bottom, right, top and moves each edge inwards: 64 + 8 = 72, 0
    // + 4 = 4, 128 - 16 = 112 and 32 - 2 = 30, each over 256.
    const SpriteVector4f inner = s->GetInnerUVs();
    EXPECT_FLOAT_EQ(inner.x, 72.0f / 256);
    EXPECT_FLOAT_EQ(inner.y, 4.0f / 256);
    EXPECT_FLOAT_EQ(inner.z, 112.0f / 256);
    EXPECT_FLOAT_EQ(inner.w, 30.0f / 256);
    const SpriteVector4f padding = s->GetPadding();
    EXPECT_EQ(padding.x, 0);
    EXPECT_EQ(padding.z, 0);
    // A trimmed sprite: 10 transparent pixels cut on the left, 6 on the right.
    s->m_Rect = {0, 0, 80, 32};
    // The right padding is what remains of the full width: 80 - 64 - 10 = 6. Both heights are 32,
    // so the top padding stays 0.
    s->m_RD.textureRectOffset = {10, 0};
    EXPECT_FLOAT_EQ(s->GetPadding().x, 10);
    EXPECT_FLOAT_EQ(s->GetPadding().z, 6);
    EXPECT_FLOAT_EQ(s->GetPadding().w, 0);
}

TEST_F(SpriteTest, GeneratedUVsTable)
{
    Texture2D* tex = MakeTexture(256, 128);
    const float quad[4][2] = {{0.5f, 0.25f}, {-0.5f, 0.25f}, {0.5f, -0.25f}, {-0.5f, -0.25f}};
    struct Case
    {
        const char* name;
        uint32_t rotation;
        float downscale;
        float u0, v0;
    };
    // uvTransform (100, 64, 100, 32): u = (100 x + 64) / 256, v = (100 y + 32) / 128.
    // The rectangle's u range [uMin, uMax] = [0, 128] / 256 and v [0, 64] / 128
    // (textureRect 128 x 64 at the origin, rect the same, pivot 0.5 with
    // uvTransform.y = 64 = rect.width x pivot.x).
    const Case cases[] = {
        {"plain", 0, 1.0f, 0.4453125f, 57.0f / 128},
        {"downscaled", 0, 0.5f, 0.22265625f, 28.5f / 128},
        {"mirrored in u", 1, 1.0f, (0.0f + 128.0f - 114.0f) / 256, 57.0f / 128},
        {"mirrored in v", 2, 1.0f, 0.4453125f, (64.0f - 57.0f) / 128},
        {"mirrored in both", 3, 1.0f, 14.0f / 256, 7.0f / 128},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each row needs its own render data, because GenerateUVs changes the stored coordinates
        // and the dirty flags that the row then checks.
        SpriteRenderData rd;
        FillQuad(rd, quad, 4);
        rd.texture.m_InstanceID = tex->GetInstanceID();
        rd.uvTransform = {100, 64, 100, 32};
        rd.textureRect = {0, 0, 128, 64};
        rd.downscaleMultiplier = c.downscale;
        rd.settingsRaw = c.rotation << kSpriteRotationShift;
        rd.GenerateUVs(false, {0.5f, 0.5f}, {0, 0, 128, 64});
        EXPECT_FLOAT_EQ(UVOf(rd, 0).x, c.u0);
        EXPECT_FLOAT_EQ(UVOf(rd, 0).y, c.v0);
        // New coordinates exist only in main memory at this point, so the UV flag is cleared while
        // the GPU flag asks for an upload.
        EXPECT_FALSE(rd.UVsDirty());
        EXPECT_TRUE(rd.GPUDirty());
    }
}

TEST_F(SpriteTest, GenerationSkipsAndForces)
{
    Texture2D* tex = MakeTexture(256, 256);
    const float quad[4][2] = {{0.5f, 0.5f}, {-0.5f, 0.5f}, {0.5f, -0.5f}, {-0.5f, -0.5f}};
    // Rotation 5: the stored coordinates stay, the dirty bytes still move.
    {
        SpriteRenderData rd;
        FillQuad(rd, quad, 4);
        rd.texture.m_InstanceID = tex->GetInstanceID();
        rd.settingsRaw = 5u << kSpriteRotationShift;
        rd.GenerateUVs(false, {0.5f, 0.5f}, {0, 0, 100, 100});
        EXPECT_EQ(UVOf(rd, 0).x, 0.0f);
        EXPECT_FALSE(rd.UVsDirty());
        EXPECT_TRUE(rd.GPUDirty());
    }
    // Bit 7: a plain generation does nothing; a forced one generates and clears it.
    {
        SpriteRenderData rd;
        FillQuad(rd, quad, 4);
        rd.texture.m_InstanceID = tex->GetInstanceID();
        rd.settingsRaw = kSpriteUVsFinal;
        rd.GenerateUVs(false, {0.5f, 0.5f}, {0, 0, 100, 100});
        EXPECT_TRUE(rd.UVsDirty());
        EXPECT_EQ(rd.settingsRaw, uint32_t(kSpriteUVsFinal));
        EXPECT_EQ(UVOf(rd, 0).x, 0.0f);
        rd.GenerateUVs(true, {0.5f, 0.5f}, {0, 0, 100, 100});
        EXPECT_EQ(rd.settingsRaw, 0u);
        EXPECT_FALSE(rd.UVsDirty());
        // uvTransform was left at its default, which has to act as scale 1 and offset 0 here: x =
        // 0.5 becomes 0.5 / 256.
        EXPECT_FLOAT_EQ(UVOf(rd, 0).x, 0.5f / 256);
    }
    // No texture: nothing changes.
    {
        SpriteRenderData rd;
        FillQuad(rd, quad, 4);
        // Even a forced call gives up without a texture, since there is no size to divide by, and
        // it leaves the UV flag set for a later try.
        rd.GenerateUVs(true, {0.5f, 0.5f}, {0, 0, 100, 100});
        EXPECT_TRUE(rd.UVsDirty());
    }
}

TEST_F(SpriteTest, SharedGeometryIsCopiedBeforeUVsChange)
{
    Texture2D* tex = MakeTexture(256, 256);
    const float quad[4][2] = {{10, 10}, {-10, 10}, {10, -10}, {-10, -10}};
    SpriteRenderData rd;
    FillQuad(rd, quad, 4);
    rd.texture.m_InstanceID = tex->GetInstanceID();
    SharedMeshData* node = rd.GetGeometry();
    // The extra reference makes the block shared, which is what forces the copy. It also keeps the
    // block alive once the render data lets go of it.
    node->AddRef();  // a render node holding the block
    rd.GenerateUVs(false, {0.5f, 0.5f}, {0, 0, 20, 20});
    EXPECT_NE(rd.GetGeometry(), node);
    // The render data has dropped its reference to the old block, so only the one taken above
    // remains.
    EXPECT_EQ(node->GetRefCount(), 1);
    float nodeUV[2];
    const VertexData& vd = node->vertexData;
    // Reads the coordinate of vertex 0 straight from the old block, as UVOf would look at the new
    // copy. It must still be the zero from FillQuad, while the copy holds 10 / 256.
    std::memcpy(nodeUV, vd.GetDataPtr() + vd.GetChannel(kVertexChannelTexCoord0).offset, 8);
    EXPECT_EQ(nodeUV[0], 0.0f);
    EXPECT_FLOAT_EQ(UVOf(rd, 0).x, 10.0f / 256);
    // This gives back the last reference, so neither node nor vd may be used after it.
    node->Release();
}

TEST_F(SpriteTest, UploadMakesNamedBuffersOnlyForWhatExists)
{
    const float quad[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    SpriteRenderData rd;
    FillQuad(rd, quad, 4);
    rd.UploadToGPU(m_Device);
    // Position and texture coordinate share stream 0, so stream 1 has nothing to hold and gets no
    // buffer.
    EXPECT_NE(rd.GetGPUBuffers()->vertexStreams[0].buffer, nullptr);
    EXPECT_EQ(rd.GetGPUBuffers()->vertexStreams[1].buffer, nullptr);
    EXPECT_EQ(rd.GetGPUBuffers()->indexBuffer, nullptr);  // no indices
    EXPECT_FALSE(rd.GPUDirty());
    // Twelve bytes stand for six 16-bit indices; only the size matters here. The geometry is
    // edited directly and the last upload cleared the GPU flag, so MarkDirty has to come before
    // the next upload.
    rd.GetGeometry()->indexBuffer.resize_initialized(12, 0);
    rd.MarkDirty();
    rd.UploadToGPU(m_Device);
    EXPECT_NE(rd.GetGPUBuffers()->indexBuffer, nullptr);
    // Render data without any geometry must still return a buffers object, because the checks read
    // through its pointer.
    SpriteRenderData empty;
    empty.UploadToGPU(m_Device);
    EXPECT_EQ(empty.GetGPUBuffers()->vertexStreams[0].buffer, nullptr);
    EXPECT_EQ(empty.GetGPUBuffers()->indexBuffer, nullptr);
}

TEST_F(SpriteTest, ReadFlagsMarkDirtyOnlyWhenExactlyTheRebuildFlag)
{
    Texture2D* tex = MakeTexture(64, 64);
    // The second value also contains the 0x4000 bit but adds bit 0. A bit test would mark both
    // sprites dirty; only a comparison of the whole value tells them apart.
    for (uint32_t flags : {0x4000u, 0x4001u})
    {
        SCOPED_TRACE(flags);
        Sprite* s = Make<Sprite>();
        s->m_RD.texture.m_InstanceID = tex->GetInstanceID();
        // Generating first clears both flags, so a flag found set below can only come from
        // AfterRead.
        s->GenerateGeometry(true);
        ASSERT_FALSE(s->m_RD.UVsDirty());
        ASSERT_FALSE(s->m_RD.GPUDirty());
        s->AfterRead(flags);
        EXPECT_EQ(s->m_RD.UVsDirty(), flags == 0x4000u);
        EXPECT_EQ(s->m_RD.GPUDirty(), flags == 0x4000u);
    }
}

TEST_F(SpriteTest, IndicesOutsideTheVerticesAreRefused)
{
    const float quad[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    struct Case
    {
        const char* name;
        std::vector<uint8_t> indexBytes;
        bool sound;
    };
    // The bytes are little-endian 16-bit indices: {0, 0, 1, 0, 2, 0} is 0, 1, 2. With three
    // vertices the highest valid index is 2, and five bytes do not make up whole indices.
    const Case cases[] = {
        {"in range", {0, 0, 1, 0, 2, 0}, true},
        {"index 3 of 3 vertices", {0, 0, 1, 0, 3, 0}, false},
        {"odd index bytes", {0, 0, 1, 0, 2}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Sprite* s = Make<Sprite>();
        s->SetName("hero");
        FillQuad(s->m_RD, quad, 3);
        s->m_RD.GetGeometry()->indexBuffer.assign(c.indexBytes.begin(), c.indexBytes.end());
        // Capturing starts right before the call under test, so that messages from the set-up are
        // not counted.
        LogCapture log;
        s->AfterRead(0);
        if (c.sound)
        {
            EXPECT_TRUE(LogCapture::Entries().empty());
            EXPECT_EQ(s->m_RD.GetGeometry()->vertexData.GetVertexCount(), 3u);
        }
        else
        {
            ASSERT_EQ(LogCapture::Entries().size(), 1u);
            EXPECT_NE(LogCapture::Entries()[0].message.find("hero"), std::string::npos);
            // Refusing drops the vertices along with the indices, so no half of the mesh is left
            // for later code to use. The single message names the sprite.
            EXPECT_TRUE(s->m_RD.GetGeometry()->indexBuffer.empty());
            EXPECT_EQ(s->m_RD.GetGeometry()->vertexData.GetVertexCount(), 0u);
        }
    }
}

TEST_F(SpriteTest, DestroyNotifiesEachUserOnceAndFreesTheId)
{
    Sprite* s = Make<Sprite>();
    s->AwakeFromLoad(0);
    const uint32_t id = s->GetSpriteID();
    ASSERT_NE(id, 0u);
    // The users live on the stack and the sprite outlives them, so they have to be unlinked before
    // the test returns; the clean-up below does that.
    RecordingSpriteUser a, b;
    s->AddUser(a);
    s->AddUser(b);
    s->CleanupBeforeDestroy();
    EXPECT_EQ(a.destroying, 1);
    EXPECT_EQ(b.destroying, 1);
    EXPECT_FALSE(a.IsLinked());
    EXPECT_EQ(s->GetSpriteID(), 0u);
    // A second clean-up must find no users and no ID left, or a user would hear twice and the ID
    // would be released twice.
    s->CleanupBeforeDestroy();
    EXPECT_EQ(a.destroying, 1);
    // The freed slot is handed out next.
    EXPECT_EQ(GetSpriteIDGenerator().Allocate() & 0xFFFFFFu, id);
    GetSpriteIDGenerator().Release(id);
}

TEST_F(SpriteTest, TextureReloadMarksEverySpriteDirty)
{
    Texture2D* tex = MakeTexture(64, 64);
    Sprite* a = Make<Sprite>();
    Sprite* b = Make<Sprite>();
    for (Sprite* s : {a, b})
    {
        s->m_RD.texture.m_InstanceID = tex->GetInstanceID();
        // Both sprites start with the UV flag cleared, so the reload alone accounts for it being
        // set on a afterwards.
        ASSERT_TRUE(s->GenerateGeometry(true));
        ASSERT_FALSE(s->m_RD.UVsDirty());
    }
    Texture::ReloadAll(true, true, false);
    EXPECT_TRUE(a->m_RD.UVsDirty());
    EXPECT_TRUE(b->m_RD.GPUDirty());
}
