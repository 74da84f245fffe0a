/*
 * Writes sprites and atlases to memory and reads them back to pin down the stored format. One path
 * is the streamed read, which takes the fields strictly in order and so needs exactly the layout
 * that was written. The other is the by-name read, which is guided by a type tree and can
 * therefore accept older layouts. For those, a stand-alone record writes the earlier fields and
 * also generates the matching tree, and the tests check how the current sprite converts them.
 */
#include "tests/Runtime/2D/SpriteTestSupport.h"

#include <string>

#include "Runtime/2D/Common/SpriteTransfer.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Serialize/TypeTree.h"

using namespace spritetest;

namespace
{
// The body receives a ready writer and decides what is stored. CompleteWriting has to run before
// the return, because the cached writer may still hold bytes that have not reached the vector.
template<class Body>
std::vector<uint8_t> SpriteWriteBytes(Body body)
{
    std::vector<uint8_t> bytes;
    MemoryCacheWriter cache(bytes);
    StreamedBinaryWriter writer(0);
    writer.GetCachedWriter().InitWrite(cache);
    body(writer);
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}

// The bytes carry no field names, so they must have been written with the same layout the object
// reads. The result is false when reading ran past the end; too many bytes are not reported.
bool SpriteStreamedRead(Object& o, const std::vector<uint8_t>& bytes, uint32_t flags)
{
    MemoryCacheReader cache(bytes);
    StreamedBinaryReader reader(flags);
    reader.GetCachedReader().InitRead(cache, 0, bytes.size());
    o.VirtualRedirectTransfer(reader);
    // The state is taken before End closes the cached reader.
    const bool ok = !reader.GetCachedReader().IsOutOfBounds();
    reader.GetCachedReader().End();
    return ok;
}

// The tree must describe exactly these bytes, since the reader uses it to find each field. Fields
// of the object that the tree lacks keep their values, which is how a tree holding only the render
// data can be read into a whole sprite.
bool SpriteSafeRead(Object& o, const TypeTree& tree, const std::vector<uint8_t>& bytes)
{
    MemoryCacheReader cache(bytes);
    SafeBinaryReader reader(0);
    reader.Init(tree.Root(), cache, 0, bytes.size());
    o.VirtualRedirectTransfer(reader);
    return !reader.GetCachedReader().IsOutOfBounds();
}

// Render data as an older writer stored it: version 1 with vertex records
// and 16-bit indices, or version 2 with the current mesh fields.
struct OldSpriteRenderData
{
    int version = 1;
    std::vector<std::pair<Vector3f, SpriteVector2f>> vertices;
    std::vector<uint16_t> indices;
    // Must be set when version is 2, because Transfer then dereferences it; version 1 does not
    // touch it. The caller keeps ownership.
    VertexData* vertexData = nullptr;

    static const char* GetTypeString() { return "SpriteRenderData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version is recorded in the type tree, where the reader sees it and picks the
        // conversion for old data.
        transfer.SetVersion(version);
        PPtr<Texture2D> none;
        transfer.Transfer(none, "texture");
        transfer.Transfer(none, "alphaTexture");
        if (version == 1)
        {
            transfer.Transfer(vertices, "vertices");
            transfer.Transfer(indices, "indices");
        }
        else
        {
            dynamic_array<SubMesh> subs;
            dynamic_array<uint8_t> ib;
            transfer.Transfer(subs, "m_SubMeshes");
            transfer.Transfer(ib, "m_IndexBuffer");
            transfer.Transfer(*vertexData, "m_VertexData");
        }
        // Comes last and has four different values, so finding height 4 after a read shows that
        // the fields before it were stepped over correctly.
        SpriteRectf rect = {1, 2, 3, 4};
        transfer.Transfer(rect, "textureRect");
    }
};

// A root "Sprite" node holding only the render data.
template<class Record>
void SpriteOldForm(Record& rd, TypeTree& tree, std::vector<uint8_t>& bytes)
{
    // Tree and bytes both come from the same Transfer of the record, so they cannot disagree about
    // the layout. The tree must be new for each call, while bytes is replaced as a whole and may
    // be reused.
    TypeTreeGenerator generator(tree, 0);
    generator.BeginTransfer("Base", "Sprite", &rd, 0);
    generator.Transfer(rd, "m_RD");
    generator.EndTransfer();
    bytes = SpriteWriteBytes([&](StreamedBinaryWriter& w) { w.Transfer(rd, "m_RD"); });
}
}

// Vertex records of old data: "pos" then "uv".
template<>
struct SerializeTraits<std::pair<Vector3f, SpriteVector2f>>
{
    // The specialisation stands before the tests because it must be declared before anything
    // instantiates the transfer of such a pair.
    static const char* GetTypeString() { return "SpriteVertex"; }
    static constexpr bool kIsBasic = false;
    template<class TransferFunction>
    static void Transfer(std::pair<Vector3f, SpriteVector2f>& data, TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(data.first, "pos");
        transfer.Transfer(data.second, "uv");
    }
};

TEST_F(SpriteTest, StreamedRoundTripKeepsEveryField)
{
    Sprite* s = Make<Sprite>();
    s->SetName("gem");
    s->m_Rect = {1, 2, 30, 40};
    s->m_Offset = {-3, 4};
    s->m_Border = {1, 2, 3, 4};
    s->m_PixelsToUnits = 32;
    s->m_Pivot = {0.25f, 0.75f};
    s->m_Extrude = 2;
    s->m_IsPolygon = true;
    // One word of the key is set away from the first, and the id is negative, so a lost word or a
    // lost sign would show up in the key comparison.
    s->m_RenderDataKey.guid[2] = 0x1234;
    s->m_RenderDataKey.id = -77;
    s->m_AtlasTags = {core::string("ui"), core::string("items")};
    s->m_PhysicsShape.resize(1);
    s->m_PhysicsShape[0].push_back({0.5f, 0.25f});
    SpriteBone bone;
    bone.name = "root";
    bone.length = 2;
    bone.parentId = -1;
    s->m_Bones.push_back(bone);
    const float tri[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    FillQuad(s->m_RD, tri, 3);
    // Little-endian 16-bit indices 0, 1, 2: one triangle over the three vertices, all in range.
    const uint8_t indices[6] = {0, 0, 1, 0, 2, 0};
    s->m_RD.GetGeometry()->indexBuffer.assign(indices, indices + 6);
    s->m_RD.settingsRaw = 0x105;
    s->m_RD.uvTransform = {100, 64, 100, 32};
    const std::vector<uint8_t> bytes = SpriteWriteBytes([&](StreamedBinaryWriter& w) { s->VirtualRedirectTransfer(w); });

    Sprite* r = Make<Sprite>();
    ASSERT_TRUE(SpriteStreamedRead(*r, bytes, 0));
    EXPECT_STREQ(r->GetName(), "gem");
    EXPECT_EQ(r->m_Rect.height, 40);
    EXPECT_EQ(r->m_Offset.x, -3);
    EXPECT_EQ(r->m_Border.w, 4);
    EXPECT_EQ(r->m_PixelsToUnits, 32);
    EXPECT_EQ(r->m_Pivot.y, 0.75f);
    EXPECT_EQ(r->m_Extrude, 2u);
    EXPECT_TRUE(r->m_IsPolygon);
    EXPECT_TRUE(r->m_RenderDataKey == s->m_RenderDataKey);
    ASSERT_EQ(r->m_AtlasTags.size(), 2u);
    EXPECT_STREQ(r->m_AtlasTags[1].c_str(), "items");
    // The size checks are ASSERTs because the lines after them index into the arrays; a short
    // array then ends the test instead of reading out of bounds.
    ASSERT_EQ(r->m_PhysicsShape.size(), 1u);
    EXPECT_EQ(r->m_PhysicsShape[0][0].y, 0.25f);
    ASSERT_EQ(r->m_Bones.size(), 1u);
    EXPECT_STREQ(r->m_Bones[0].name.c_str(), "root");
    EXPECT_EQ(r->m_Bones[0].parentId, -1);
    EXPECT_EQ(r->m_RD.GetGeometry()->vertexData.GetVertexCount(), 3u);
    EXPECT_EQ(r->m_RD.GetGeometry()->indexBuffer.size(), 6u);
    EXPECT_EQ(r->m_RD.settingsRaw, 0x105u);
    EXPECT_EQ(r->m_RD.uvTransform.y, 64);
    // Writing the read sprite gives the same bytes.
    EXPECT_EQ(SpriteWriteBytes([&](StreamedBinaryWriter& w) { r->VirtualRedirectTransfer(w); }), bytes);

    // The type tree names the fields in order.
    TypeTree tree;
    TypeTreeGenerator generator(tree, 0);
    s->VirtualRedirectTransfer(generator);
    // A streamed read depends on this order alone, so moving a field breaks data already written
    // even though a by-name read would still work.
    const char* const order[] = {"m_Name", "m_Rect", "m_Offset", "m_Border", "m_PixelsToUnits", "m_Pivot", "m_Extrude", "m_IsPolygon",
                                 "m_RenderDataKey", "m_AtlasTags", "m_SpriteAtlas", "m_RD", "m_PhysicsShape", "m_Bones"};
    TypeTreeIterator field = tree.Root().FirstChild();
    for (const char* name : order)
    {
        ASSERT_FALSE(field.IsNull()) << name;
        EXPECT_STREQ(field.Name(), name);
        field = field.NextSibling();
    }
    EXPECT_STREQ(tree.Root().FindChildByPath("m_RD.settingsRaw").TypeName(), "unsigned int");
    // The current render data is version 3; the old records in this file use 1 and 2, which is
    // what sends them through conversion.
    EXPECT_EQ(tree.Root().FindChildByPath("m_RD").GetNode()->m_Version, 3);
    EXPECT_STREQ(tree.Root().FindChildByPath("m_RenderDataKey.second").TypeName(), "SInt64");
    // A by-name read of the current form restores the same sprite.
    Sprite* safe = Make<Sprite>();
    // Uses the same bytes as the streamed read, this time located through the tree, so both
    // readers must agree on one stored form.
    ASSERT_TRUE(SpriteSafeRead(*safe, tree, bytes));
    EXPECT_EQ(safe->m_RD.settingsRaw, 0x105u);
    EXPECT_EQ(safe->m_RD.GetGeometry()->vertexData.GetVertexCount(), 3u);
    EXPECT_STREQ(safe->m_Bones[0].name.c_str(), "root");
}

TEST_F(SpriteTest, OldVertexRecordsBecomeOneSubmesh)
{
    OldSpriteRenderData old;
    // A unit square whose texture coordinates equal its positions, split by the indices into the
    // triangles 0, 1, 2 and 0, 2, 3.
    old.vertices = {{Vector3f(0, 0, 0), {0, 0}}, {Vector3f(1, 0, 0), {1, 0}}, {Vector3f(1, 1, 0), {1, 1}}, {Vector3f(0, 1, 0), {0, 1}}};
    old.indices = {0, 1, 2, 0, 2, 3};
    TypeTree tree;
    std::vector<uint8_t> bytes;
    SpriteOldForm(old, tree, bytes);
    Sprite* s = Make<Sprite>();
    ASSERT_TRUE(SpriteSafeRead(*s, tree, bytes));
    const SharedMeshData& g = *s->m_RD.GetGeometry();
    EXPECT_EQ(g.vertexData.GetChannelMask(), (1u << kVertexChannelPosition) | (1u << kVertexChannelTexCoord0));
    EXPECT_EQ(g.vertexData.GetVertexCount(), 4u);
    // Old data has no submesh list, so one submesh covering everything is made: 6 indices, 4
    // vertices, and 6 x 2 = 12 index bytes.
    ASSERT_EQ(g.subMeshes.size(), 1u);
    EXPECT_EQ(g.subMeshes[0].indexCount, 6u);
    EXPECT_EQ(g.subMeshes[0].vertexCount, 4u);
    EXPECT_EQ(g.indexBuffer.size(), 12u);
    EXPECT_EQ(s->m_RD.textureRect.height, 4);
    // The stored coordinate of vertex 2 came through.
    EXPECT_EQ(UVOf(s->m_RD, 2).y, 1.0f);

    // No indices: the geometry stays as it was.
    OldSpriteRenderData empty;
    // The vertices are present and only the indices are missing, so this shows that missing
    // indices alone stop the conversion.
    empty.vertices = old.vertices;
    TypeTree tree2;
    SpriteOldForm(empty, tree2, bytes);
    Sprite* t = Make<Sprite>();
    const float tri[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    // The target gets three vertices beforehand. If the four stored ones were taken over after
    // all, the count would be 4 instead of 3.
    FillQuad(t->m_RD, tri, 3);
    ASSERT_TRUE(SpriteSafeRead(*t, tree2, bytes));
    EXPECT_EQ(t->m_RD.GetGeometry()->vertexData.GetVertexCount(), 3u);
    EXPECT_TRUE(t->m_RD.GetGeometry()->subMeshes.empty());
}

TEST_F(SpriteTest, VersionTwoWithoutSourceSkinDropsTheBlendChannels)
{
    VertexData vd;
    ChannelFormat formats[kVertexChannelCount];
    // Starts from the default formats and changes only the two blend channels, so position and
    // texture coordinate keep their usual layout.
    std::memcpy(formats, kDefaultChannelFormats, sizeof(formats));
    formats[kVertexChannelBlendWeight] = {kVertexFormatFloat, 4};
    formats[kVertexChannelBlendIndices] = {kVertexFormatSInt32, 4};
    const uint32_t mask = (1u << kVertexChannelPosition) | (1u << kVertexChannelTexCoord0) | (1u << kVertexChannelBlendWeight) |
                          (1u << kVertexChannelBlendIndices);
    vd.Resize(4, mask, 0, DefaultStreamsLayout(), formats);
    OldSpriteRenderData old;
    // Version 2 takes the branch with the mesh fields. The record writes nothing about a source
    // skin, which is the case under test.
    old.version = 2;
    old.vertexData = &vd;
    TypeTree tree;
    std::vector<uint8_t> bytes;
    SpriteOldForm(old, tree, bytes);
    Sprite* s = Make<Sprite>();
    ASSERT_TRUE(SpriteSafeRead(*s, tree, bytes));
    const VertexData& got = s->m_RD.GetGeometry()->vertexData;
    // Dropping channels must not drop vertices: all 4 remain, with only position and texture
    // coordinate left.
    EXPECT_EQ(got.GetVertexCount(), 4u);
    EXPECT_EQ(got.GetChannelMask(), (1u << kVertexChannelPosition) | (1u << kVertexChannelTexCoord0));
}

TEST_F(SpriteTest, AtlasReadKeepsTheFirstOfDuplicateKeys)
{
    SpriteAtlas* a = Make<SpriteAtlas>();
    a->SetName("pack");
    a->m_Tag = "ui";
    a->m_IsVariant = true;
    SpriteRenderDataKey key;
    key.guid[0] = 5;
    key.id = 11;
    SpriteAtlasData d;
    d.textureRect = {8, 0, 16, 16};
    a->AddRenderData(key, d);
    const std::vector<uint8_t> bytes = SpriteWriteBytes([&](StreamedBinaryWriter& w) { a->VirtualRedirectTransfer(w); });
    SpriteAtlas* r = Make<SpriteAtlas>();
    ASSERT_TRUE(SpriteStreamedRead(*r, bytes, 0));
    EXPECT_STREQ(r->m_Tag.c_str(), "ui");
    EXPECT_TRUE(r->m_IsVariant);
    ASSERT_EQ(r->m_RenderDataMap.size(), 1u);

    // Two entries of one key, as a streamed map: the first stays.
    std::vector<std::pair<SpriteStoredKey, SpriteAtlasData>> entries(2);
    entries[0] = {SpriteKeyToStored(key), d};
    entries[1] = {SpriteKeyToStored(key), d};
    entries[1].second.textureRect.x = 99;
    // Writes the atlas fields by hand in the order the streamed read expects them. Align after the
    // strings and the bool pads to the boundary the reader also skips to; leaving one out would
    // shift the fields that follow.
    const std::vector<uint8_t> dup = SpriteWriteBytes([&](StreamedBinaryWriter& w) {
        core::string name("dup"), tag("t");
        std::vector<PPtr<Sprite>> packed;
        std::vector<core::string> names;
        bool variant = false;
        w.Transfer(name, "m_Name");
        w.Align();
        w.Transfer(packed, "m_PackedSprites");
        w.Transfer(names, "m_PackedSpriteNamesToIndex");
        w.Transfer(entries, "m_RenderDataMap");
        w.Transfer(tag, "m_Tag");
        w.Align();
        w.Transfer(variant, "m_IsVariant");
        w.Align();
    });
    SpriteAtlas* twice = Make<SpriteAtlas>();
    ASSERT_TRUE(SpriteStreamedRead(*twice, dup, 0));
    ASSERT_EQ(twice->m_RenderDataMap.size(), 1u);
    Sprite* s = Make<Sprite>();
    s->m_RenderDataKey = key;
    // The atlas finds the entry through the sprite's m_RenderDataKey, so setting that field is all
    // the sprite needs. The ASSERT guards the dereference in the next check.
    ASSERT_NE(twice->GetAtlasData(*s), nullptr);
    EXPECT_EQ(twice->GetAtlasData(*s)->textureRect.x, 8);
}
