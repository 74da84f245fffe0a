// Canvases, canvas groups and canvas renderers written by the data builder
// read back through the engine's own transfers.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "tests/support/TempDir.h"
#include "tools/databuilder/DataBuilder.h"

namespace
{
// Builds a canvas, a canvas group and a canvas renderer into one file, reads each by its id and
// compares the fields with the description. The builder and the file system are set up before each
// test and the file system is torn down after it.
class UIFieldsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        InitializeDataBuilder();
        CreateFileSystem();
    }
    void TearDown() override { DestroyFileSystem(); }
    template<class T>
    T* Read(SerializedFile& file, int64_t id)
    {
        // The read is checked with EXPECT because ASSERT can only be used in a function returning
        // void. The object is returned even after a failed read, and the caller must destroy it.
        T* o = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
        EXPECT_TRUE(file.ReadObject(id, *o, kReadWriteFromSerializedFile));
        return o;
    }
    zeruz_test::TempDir m_Dir;
};

TEST_F(UIFieldsTest, CanvasGroupAndRendererReadBack)
{
    // The group leaves out its raycast setting on purpose, since the test also checks that a field
    // without a line keeps its default.
    const char* description = R"(
file level
object 1 Canvas
rendermode 0
planedistance 7.5
pixelperfect 1
bucketsize 0.5
channels 24
sortingorder -4
targetdisplay 1
object 2 CanvasGroup
alpha 0.25
interactable 0
ignoreparentgroups 1
object 3 CanvasRenderer
culltransparentmesh 1
)";
    std::string error;
    ASSERT_TRUE(BuildDataFromDescription(description, m_Dir.Path(), error)) << error;
    SerializedFile* level = new SerializedFile();
    ASSERT_EQ(level->InitializeRead(core::string(m_Dir.File("level").c_str())), kSerializedFileOK);
    UI::Canvas* c = Read<UI::Canvas>(*level, 1);
    EXPECT_EQ(c->m_RenderMode, 0);
    EXPECT_EQ(c->m_PlaneDistance, 7.5f);
    EXPECT_TRUE(c->m_PixelPerfect);
    EXPECT_EQ(c->m_SortingBucketNormalizedSize, 0.5f);
    // The channels value is a set of bits, here 8 and 16, and comes back as the same 24.
    EXPECT_EQ(c->m_AdditionalShaderChannelsFlag, 24);
    EXPECT_EQ(c->m_SortingOrder, -4);
    EXPECT_EQ(c->m_TargetDisplay, 1);
    DestroySingleObject(c);
    UI::CanvasGroup* g = Read<UI::CanvasGroup>(*level, 2);
    EXPECT_EQ(g->m_Alpha, 0.25f);
    EXPECT_FALSE(g->m_Interactable);
    EXPECT_TRUE(g->m_BlocksRaycasts) << "unset fields keep their defaults";
    EXPECT_TRUE(g->m_IgnoreParentGroups);
    DestroySingleObject(g);
    UI::CanvasRenderer* r = Read<UI::CanvasRenderer>(*level, 3);
    EXPECT_TRUE(r->m_CullTransparentMesh);
    DestroySingleObject(r);
    // All three objects are read from this file, so it is released only after the last of them.
    level->Release();

    // Both values lie just outside what is accepted: render mode 0 and alpha 0.25 pass above,
    // while mode 3 and alpha 2 are refused.
    EXPECT_FALSE(BuildDataFromDescription("file l\nobject 1 Canvas\nrendermode 3\n", m_Dir.Path(), error));
    EXPECT_FALSE(BuildDataFromDescription("file l\nobject 1 CanvasGroup\nalpha 2\n", m_Dir.Path(), error));
}
} // namespace
