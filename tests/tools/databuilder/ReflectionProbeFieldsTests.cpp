// Reflection probes written by the data builder read back through the
// engine's own transfer.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/ReflectionProbe.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "tests/support/TempDir.h"
#include "tools/databuilder/DataBuilder.h"

namespace
{
// Describes a cubemap and a reflection probe that uses it, builds them into one file and reads the
// probe back to compare its fields with the text. The probe is reset before the read, so values
// from the file land on top of its defaults. Further descriptions, each with one bad probe field,
// must be refused by the build.
class ReflectionProbeFieldsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        InitializeDataBuilder();
        CreateFileSystem();
    }
    void TearDown() override { DestroyFileSystem(); }
    zeruz_test::TempDir m_Dir;
};

TEST_F(ReflectionProbeFieldsTest, ProbesReadBackWithTheirBakedCubemap)
{
    // The baked line holds an object number, here that of the cubemap described first. The box has
    // a negative z size on purpose for the extents check below.
    const char* description = R"(
file level
object 1 Cubemap
name walls
size 4 4
format 4
pattern solid 200 10 10 255
object 2 ReflectionProbe
mode 1
refreshmode 2
timeslicing 1
resolution 64
importance 3
boxsize 4 3 -6
boxoffset 0 1 0
near 0.1
far 20
intensity 0.75
cullingmask 5
background 1 0 0 1
boxprojection 1
baked 1
)";
    std::string error;
    ASSERT_TRUE(BuildDataFromDescription(description, m_Dir.Path(), error)) << error;
    SerializedFile* level = new SerializedFile();
    ASSERT_EQ(level->InitializeRead(core::string(m_Dir.File("level").c_str())), kSerializedFileOK);
    ReflectionProbe* p = static_cast<ReflectionProbe*>(
        Object::Produce(TypeOf<ReflectionProbe>(), TypeOf<ReflectionProbe>(), 0, kMemBaseObject, kCreateObjectDefault));
    // Must come before ReadObject, as a reset afterwards would overwrite the values just read.
    p->Reset();
    ASSERT_TRUE(level->ReadObject(2, *p, kReadWriteFromSerializedFile));
    EXPECT_EQ(p->m_Mode, ReflectionProbe::kModeRealtime);
    EXPECT_EQ(p->m_RefreshMode, ReflectionProbe::kRefreshViaScripting);
    EXPECT_EQ(p->m_TimeSlicingMode, ReflectionProbe::kSliceIndividualFaces);
    EXPECT_EQ(p->m_Resolution, 64);
    EXPECT_EQ(p->m_Importance, 3);
    EXPECT_EQ(p->m_BoxSize.z, -6.0f);
    // The stored size keeps its sign while the extents are half its magnitude: -6 gives 3.
    EXPECT_EQ(p->GetBoxExtents().z, 3.0f);
    EXPECT_EQ(p->m_BoxOffset.y, 1.0f);
    EXPECT_EQ(p->m_FarClip, 20.0f);
    EXPECT_EQ(p->m_IntensityMultiplier, 0.75f);
    // Mask 5 is binary 101, so bits 0 and 2 are set.
    EXPECT_EQ(p->m_CullingMask.m_Bits, 5u);
    EXPECT_EQ(p->m_BackGroundColor.a, 1.0f);
    EXPECT_TRUE(p->m_BoxProjection);
    EXPECT_TRUE(p->m_HDR) << "unset fields keep their reset values";
    DestroySingleObject(p);
    level->Release();

    // Mode 3 is refused where 1 passed, and a box size needs three numbers, not two.
    EXPECT_FALSE(BuildDataFromDescription("file l\nobject 1 ReflectionProbe\nmode 3\n", m_Dir.Path(), error));
    EXPECT_FALSE(BuildDataFromDescription("file l\nobject 1 ReflectionProbe\nboxsize 1 2\n", m_Dir.Path(), error));
    // The baked texture must name a cubemap of the description.
    EXPECT_FALSE(BuildDataFromDescription("file l\nobject 1 ReflectionProbe\nbaked 1\n", m_Dir.Path(), error));
    // Number 7 matches no object at all, while the 1 in the case before names the probe itself.
    EXPECT_FALSE(BuildDataFromDescription("file l\nobject 1 ReflectionProbe\nbaked 7\n", m_Dir.Path(), error));
}
} // namespace
