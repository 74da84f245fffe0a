// Light probes and lightmap settings written by the data builder read back
// through the engine's own transfers.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "tests/support/TempDir.h"
#include "tools/databuilder/DataBuilder.h"

namespace
{
// Builds small data files from text descriptions, loads their objects with
// SerializedFile::ReadObject and compares the fields with the numbers in the text. A description
// goes through BuildDataFromDescription into a temporary directory, and the file named on its
// "file" line is opened from there. Objects that refer to others are read with the local hooks
// installed, which turn a stored reference into a plain number the test can compare. Descriptions
// with bad values must make the build return false.
class LightProbeFieldsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Runs before each test with no counterpart in TearDown, so it must bear repeated calls in
        // one process.
        InitializeDataBuilder();
        CreateFileSystem();
    }
    void TearDown() override { DestroyFileSystem(); }
    zeruz_test::TempDir m_Dir;
};

// References of the file read back as their local ids.
void NoInstanceToFile(int32_t, int32_t& fileID, int64_t& pathID)
{
    fileID = 0;
    pathID = 0;
}
// A reference within the same file has file ID 0, so its result is just the object's number: 0 *
// 1000 + 2 = 2 for object 2.
int32_t LocalReference(int32_t fileID, int64_t pathID) { return fileID * 1000 + static_cast<int32_t>(pathID); }
const PersistentReferenceHooks s_LocalHooks{&NoInstanceToFile, &LocalReference};

template<class T>
T* Produce()
{
    // The cast relies on Produce being given exactly T's type. The caller owns the object and ends
    // it with DestroySingleObject.
    return static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

TEST_F(LightProbeFieldsTest, LatticeProbesAndLightmapSettingsReadBack)
{
    // The lattice line holds origin (-1, 0, -2), spacing (2, 1, 4) and counts 2 x 3 x 2, giving 12
    // probes. Its last one lies at -1 + 2, 0 + 2 * 1, -2 + 4, that is (1, 2, 2), the position the
    // probe line names. The numbers after lightprobes and lightmap are object numbers of this same
    // description.
    const char* description = R"(
file level
object 1 LightProbes
lattice -1 0 -2 2 1 4 2 3 2
ambient 0.5 0.25 1
probe 1 2 2 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26
object 2 Texture2D
name lightmap
size 4 4
format 4
pattern checker 1
object 3 LightmapSettings
lightprobes 1
lightmap 2
lightmapsmode 0
shadowmask 0
)";
    std::string error;
    ASSERT_TRUE(BuildDataFromDescription(description, m_Dir.Path(), error)) << error;
    SerializedFile* level = new SerializedFile();
    ASSERT_EQ(level->InitializeRead(core::string(m_Dir.File("level").c_str())), kSerializedFileOK);

    LightProbes* probes = Produce<LightProbes>();
    ASSERT_TRUE(level->ReadObject(1, *probes, kReadWriteFromSerializedFile));
    // Checked apart from ReadObject's result, since the object keeps its own record of refusing
    // its data.
    EXPECT_FALSE(probes->WasRefusedAtLoad());
    ASSERT_EQ(probes->m_Data.GetProbeCount(), 12);
    EXPECT_EQ(probes->m_Data.m_Positions.back(), Vector3f(1, 2, 2)) << "x fastest, then y, then z";
    ASSERT_EQ(probes->m_BakedCoefficients.size(), 12u);
    EXPECT_EQ(probes->m_BakedLightOcclusion.size(), 12u);
    SphericalHarmonicsL2 expected;
    expected.SetZero();
    expected.AddAmbient(ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f));
    // Probe 5 is x 1, y 2, z 0 in lattice steps (1 + 2 * 2), at (1, 2, -2), so the probe line must
    // not have touched it.
    for (int i = 0; i < 27; ++i)
        EXPECT_EQ(probes->m_BakedCoefficients[5].sh[i], expected.sh[i]) << i;
    // The probe named by its position took its own coefficients; the others kept the ambient.
    for (int i = 0; i < 27; ++i)
        EXPECT_EQ(probes->m_BakedCoefficients.back().sh[i], float(i)) << i;
    // A point inside the lattice lands in an inner cell whose weights sum to one.
    int32_t hint = -1;
    TetrahedronWeights weights;
    // The search starts from a hint of -1 and leaves the index of the cell it found in the same
    // variable, which then indexes the tetrahedra.
    LightProbeData::FindTetrahedron(probes->m_Data, Vector3f(-0.3f, 1.2f, -1.5f), hint, weights);
    ASSERT_GE(hint, 0);
    EXPECT_GE(probes->m_Data.m_Tetrahedralization.m_Tetrahedra[size_t(hint)].indices[3], 0);
    EXPECT_NEAR(weights.w[0] + weights.w[1] + weights.w[2] + weights.w[3], 1.0f, 1e-5f);
    DestroySingleObject(probes);

    LightmapSettings* settings = Produce<LightmapSettings>();
    // The hooks are global state: they must be in place before the references are read, and are
    // cleared afterwards so that later reads do not use them.
    SetPersistentReferenceHooks(&s_LocalHooks);
    ASSERT_TRUE(level->ReadObject(3, *settings, kReadWriteFromSerializedFile));
    SetPersistentReferenceHooks(nullptr);
    EXPECT_EQ(settings->GetLightmapsMode(), 0);
    EXPECT_FALSE(settings->GetUseShadowmask());
    ASSERT_EQ(settings->GetLightmaps().size(), 1u);
    EXPECT_EQ(settings->GetLightmaps()[0].m_Lightmap, 2);
    DestroySingleObject(settings);
    level->Release();
}

TEST_F(LightProbeFieldsTest, RenderersKeepTheirLightmapIndexAndScaleOffset)
{
    std::string error;
    ASSERT_TRUE(BuildDataFromDescription("file level\nobject 1 MeshRenderer\nlightmapindex 3\nlightmapst 0.5 0.25 0.125 0.75\nlightprobeusage 1\n",
                                         m_Dir.Path(), error))
        << error;
    SerializedFile* level = new SerializedFile();
    ASSERT_EQ(level->InitializeRead(core::string(m_Dir.File("level").c_str())), kSerializedFileOK);
    MeshRenderer* renderer = Produce<MeshRenderer>();
    SetPersistentReferenceHooks(&s_LocalHooks);
    // A failed read does not end the test here, so the hooks are still cleared on the next line.
    EXPECT_TRUE(level->ReadObject(1, *renderer, kReadWriteFromSerializedFile));
    SetPersistentReferenceHooks(nullptr);
    EXPECT_EQ(renderer->GetLightmapIndex(), 3);
    EXPECT_EQ(renderer->GetLightProbeUsage(), 1);
    const float expected[4] = {0.5f, 0.25f, 0.125f, 0.75f};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(renderer->GetLightmapST()[i], expected[i]) << i;
    DestroySingleObject(renderer);
    level->Release();
    // Index 70000 is outside the range the builder accepts, and the second description gives three
    // of the four scale and offset values.
    EXPECT_FALSE(BuildDataFromDescription("file l\nobject 1 MeshRenderer\nlightmapindex 70000\n", m_Dir.Path(), error));
    EXPECT_FALSE(BuildDataFromDescription("file l\nobject 1 MeshRenderer\nlightmapst 1 1 0\n", m_Dir.Path(), error));
}

TEST_F(LightProbeFieldsTest, MalformedProbeFieldsAreRefused)
{
    std::string error;
    // One fault at a time: a count of 1 along x, then a spacing of 0 along x, then an ambient with
    // no lattice to apply it to.
    EXPECT_FALSE(BuildDataFromDescription("file l\nobject 1 LightProbes\nlattice 0 0 0 1 1 1 1 2 2\n", m_Dir.Path(), error));
    EXPECT_FALSE(BuildDataFromDescription("file l\nobject 1 LightProbes\nlattice 0 0 0 0 1 1 2 2 2\n", m_Dir.Path(), error));
    EXPECT_FALSE(BuildDataFromDescription("file l\nobject 1 LightProbes\nambient 1 1 1\n", m_Dir.Path(), error));
    // A probe position off the lattice, and a probe with too few coefficients.
    const std::string lattice = "file l\nobject 1 LightProbes\nlattice 0 0 0 1 1 1 2 2 2\nprobe ";
    std::string coefficients;
    for (int i = 0; i < 27; ++i)
        coefficients += " 0.5";
    // The accepted case comes first: (1, 1, 1) is the far corner of the 2 x 2 x 2 lattice and has
    // all 27 coefficients, so the refusals below stem from what they change.
    EXPECT_TRUE(BuildDataFromDescription(lattice + "1 1 1" + coefficients + "\n", m_Dir.Path(), error)) << error;
    // With spacing 1 from origin 0 the x positions are 0 and 1, and 0.5 falls between them.
    EXPECT_FALSE(BuildDataFromDescription(lattice + "0.5 1 1" + coefficients + "\n", m_Dir.Path(), error));
    EXPECT_FALSE(BuildDataFromDescription(lattice + "1 1 1 0.5 0.5\n", m_Dir.Path(), error));
    // Object 1 exists but is a texture, so lightprobes may not name it.
    EXPECT_FALSE(BuildDataFromDescription("file l\nobject 1 Texture2D\nsize 4 4\nformat 4\nobject 2 LightmapSettings\nlightprobes 1\n",
                                          m_Dir.Path(), error));
    EXPECT_FALSE(BuildDataFromDescription("file l\nobject 1 LightmapSettings\nlightmapsmode 2\n", m_Dir.Path(), error));
}
} // namespace
