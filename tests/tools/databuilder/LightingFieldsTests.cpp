// Lights and render settings written by the data builder read back through
// the engine's own transfers.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "tests/support/TempDir.h"
#include "tools/databuilder/DataBuilder.h"

namespace
{
// Writes a light and a render settings object into one file through the data builder, then loads
// them by object number and compares fields with the description. The file system made in SetUp
// stays up for the whole test and is destroyed in TearDown. Out-of-range enum numbers are tried
// last and must make the build fail.
class LightingFieldsTest : public testing::Test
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

TEST_F(LightingFieldsTest, LightsAndRenderSettingsReadBack)
{
    // Enum fields are given as raw numbers: type 0 must come back as kLightSpot.
    const char* description = R"(
file level
object 1 Light
type 0
color 1 0.5 0.25 1
intensity 2
range 12
spotangle 45
rendermode 1
object 2 RenderSettings
fog 1
fogmode 1
fogstart 5
fogend 50
fogcolor 0.1 0.2 0.3 1
ambientmode 3
ambientsky 0.4 0.5 0.6 1
)";
    std::string error;
    ASSERT_TRUE(BuildDataFromDescription(description, m_Dir.Path(), error)) << error;
    SerializedFile* level = new SerializedFile();
    ASSERT_EQ(level->InitializeRead(core::string(m_Dir.File("level").c_str())), kSerializedFileOK);
    Light* light = static_cast<Light*>(Object::Produce(TypeOf<Light>(), TypeOf<Light>(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_TRUE(level->ReadObject(1, *light, kReadWriteFromSerializedFile));
    // A reference into the light, so it is used only before DestroySingleObject.
    const SharedLightData& d = light->GetLightData();
    EXPECT_EQ(d.m_Type, kLightSpot);
    EXPECT_EQ(d.m_Color.g, 0.5f);
    EXPECT_EQ(d.m_Intensity, 2.0f);
    EXPECT_EQ(d.m_Range, 12.0f);
    EXPECT_EQ(d.m_SpotAngle, 45.0f);
    EXPECT_EQ(d.m_RenderMode, 1);
    DestroySingleObject(light);

    RenderSettings* settings =
        static_cast<RenderSettings*>(Object::Produce(TypeOf<RenderSettings>(), TypeOf<RenderSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_TRUE(level->ReadObject(2, *settings, kReadWriteFromSerializedFile));
    EXPECT_TRUE(settings->m_Fog);
    EXPECT_EQ(settings->m_FogMode, 1);
    EXPECT_EQ(settings->m_LinearFogStart, 5.0f);
    EXPECT_EQ(settings->m_LinearFogEnd, 50.0f);
    // 0.3 has no exact binary form, so this exact comparison also demands that the builder parse
    // the text to the same float as the literal.
    EXPECT_EQ(settings->m_FogColor.b, 0.3f);
    EXPECT_EQ(settings->m_AmbientMode, 3);
    EXPECT_EQ(settings->m_AmbientSkyColor.g, 0.5f);
    // The description has no halo line and the test calls no Reset of its own.
    EXPECT_EQ(settings->m_HaloStrength, 0.5f) << "unset fields keep their reset values";
    DestroySingleObject(settings);
    level->Release();

    // Type 9 is refused where 0 passed above, and fog mode 0 is refused where 1 passed, so zero is
    // not valid for every enum field.
    EXPECT_FALSE(BuildDataFromDescription("file l\nobject 1 Light\ntype 9\n", m_Dir.Path(), error));
    EXPECT_FALSE(BuildDataFromDescription("file l\nobject 1 RenderSettings\nfogmode 0\n", m_Dir.Path(), error));
}
} // namespace
