// Sprites and atlases written by the data builder read back through the
// engine's own transfers.
#include <gtest/gtest.h>

#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlas.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "tests/support/TempDir.h"
#include "tools/databuilder/DataBuilder.h"

namespace
{
// Builds a small data file from a text description, opens it as a SerializedFile and reads each
// object into a freshly produced engine object, whose fields are then compared with the
// description. GoogleTest makes a new fixture for each test, so the temporary directory is not
// shared between tests.
class SpriteFieldsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        InitializeDataBuilder();
        CreateFileSystem();
    }
    void TearDown() override { DestroyFileSystem(); }
    template<class T>
    T* Produce()
    {
        // The result is an object without any stored data until ReadObject fills it. The caller
        // owns it and hands it back with DestroySingleObject.
        return static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    }
    zeruz_test::TempDir m_Dir;
};

TEST_F(SpriteFieldsTest, SpritesAndTheirAtlasReadBack)
{
    // The number after "object" is the id that ReadObject takes later, and the lines "texture 1"
    // and "packed 2" refer to objects by the same ids.
    const char* description = R"(
file level
object 1 Texture2D
size 64 32
object 2 Sprite
name ship
rect 0 0 16 8
pivot 0.5 0.5
pixelsperunit 8
border 1 2 3 4
tag ships
key 1 2 3 4 99
texture 1
quad
object 3 SpriteAtlas
name fleet
tag ships
packed 2
entry 2 1 32 16
)";
    std::string error;
    ASSERT_TRUE(BuildDataFromDescription(description, m_Dir.Path(), error)) << error;
    SerializedFile* level = new SerializedFile();
    ASSERT_EQ(level->InitializeRead(core::string(m_Dir.File("level").c_str())), kSerializedFileOK);

    Sprite* sprite = Produce<Sprite>();
    ASSERT_TRUE(level->ReadObject(2, *sprite, kReadWriteFromSerializedFile));
    EXPECT_STREQ(sprite->GetName(), "ship");
    EXPECT_EQ(sprite->m_Rect.width, 16);
    EXPECT_EQ(sprite->m_PixelsToUnits, 8);
    EXPECT_EQ(sprite->m_Border.w, 4);
    ASSERT_EQ(sprite->m_AtlasTags.size(), 1u);
    EXPECT_STREQ(sprite->m_AtlasTags[0].c_str(), "ships");
    EXPECT_EQ(sprite->GetRenderDataKey().guid[3], 4u);
    EXPECT_EQ(sprite->GetRenderDataKey().id, 99);
    const SharedMeshData& g = *sprite->GetRenderData().GetGeometry();
    EXPECT_EQ(g.vertexData.GetVertexCount(), 4u);
    // The buffer size is in bytes: two triangles need six indices of two bytes each, so 12.
    EXPECT_EQ(g.indexBuffer.size(), 12u);
    dynamic_array<SpriteVector2f> positions;
    sprite->GetRenderData().GetVertices(positions);
    ASSERT_EQ(positions.size(), 4u);
    // The 16 by 8 rectangle at 8 pixels per unit is 2 by 1 units, and the centred pivot puts it
    // from -1 to 1 in x and from -0.5 to 0.5 in y.
    EXPECT_EQ(positions[0].x, -1.0f);
    EXPECT_EQ(positions[3].y, 0.5f);
    // Its own mapping samples its rectangle: x = -1 lands on pixel 0.
    const SpriteVector4f uvt = sprite->GetRenderData().uvTransform;
    // uvt.x is the horizontal scale and uvt.y the offset added after it, so the two must be equal
    // for x = -1 to give 0.
    EXPECT_EQ(uvt.x * -1 + uvt.y, 0.0f);

    SpriteAtlas* atlas = Produce<SpriteAtlas>();
    ASSERT_TRUE(level->ReadObject(3, *atlas, kReadWriteFromSerializedFile));
    EXPECT_STREQ(atlas->m_Tag.c_str(), "ships");
    ASSERT_EQ(atlas->m_PackedSpriteNamesToIndex.size(), 1u);
    EXPECT_STREQ(atlas->m_PackedSpriteNamesToIndex[0].c_str(), "ship");
    const SpriteAtlasData* d = atlas->GetAtlasData(*sprite);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->textureRect.x, 32);
    EXPECT_EQ(d->textureRect.width, 16);
    EXPECT_EQ(d->settingsRaw & kSpritePacked, uint32_t(kSpritePacked));
    // The same left edge, x = -1, now lands on pixel 32, where the atlas entry starts, and not on
    // pixel 0 as in the sprite's own mapping.
    EXPECT_EQ(d->uvTransform.x * -1 + d->uvTransform.y, 32.0f);
    DestroySingleObject(atlas);
    DestroySingleObject(sprite);
    level->Release();
}

TEST_F(SpriteFieldsTest, MalformedFieldsAreRefused)
{
    // Each field breaks one rule: a zero scale, three numbers where four are needed, an index
    // above the 16-bit limit of 65535, a key without all its five numbers, and a reference to an
    // id the file does not hold.
    const char* const bad[] = {"pixelsperunit 0", "rect 1 2 3", "indices 70000", "key 1 2 3", "texture 9"};
    for (const char* field : bad)
    {
        SCOPED_TRACE(field);
        const std::string description = std::string("file level\nobject 2 Sprite\n") + field + "\n";
        std::string error;
        EXPECT_FALSE(BuildDataFromDescription(description, m_Dir.Path(), error));
        EXPECT_FALSE(error.empty());
    }
}
} // namespace
