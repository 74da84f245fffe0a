// Streamed texture levels on the GLES device over Mesa's software rasteriser.
// The data builder writes a quality level with streaming on and a scene of
// two quads 200 units apart, each with a texture whose levels stream from the
// scene's resource file; the budget holds one texture whole and the other at
// the reduction limit.  The process's streaming manager sees the real
// renderers, meshes and materials, an extra camera travels from one quad to
// the other and back, and the device textures' texels show which level the
// upload service really loaded.
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/Renderer/RendererUpdateManager.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/TextureStreaming/TextureStreamingManager.h"
#include "Runtime/Graphics/TextureUploadService.h"
#include "Runtime/Shaders/Material.h"
#include "tests/Runtime/Graphics/Renderer/GlesSceneTest.h"
#include "tests/Runtime/Graphics/TextureStreaming/StreamedTextureProbe.h"
#include "tools/databuilder/TextureFields.h"

namespace
{
[[maybe_unused]] testing::Environment* const s_StreamingGlesEnvironment = testing::AddGlobalTestEnvironment(new GlesSceneEnvironment);

constexpr int kSize = 256;
// 0.41 MB (429,916 bytes): besides the textures that do not stream, one
// 256 x 256 RGBA32 chain whole (349,524 bytes) and one from level 2 (21,844),
// but not one whole and one from level 1 (87,380).
const char* const kScene = R"(
file settings
version 17
object 105500 QualitySettings
nolevels
level Streaming
levelfield textureQuality 0
levelfield streamingMipmapsActive 1
levelfield streamingMipmapsMemoryBudget 0.41
current 0

file level0
version 17
object 105510 Mesh
name Quad
primitive quad

object 105511 Texture2D
name Near Levels
format 4
size 256 256
mips 1
pattern levels
filter 0
readable 0
stream level0.resS
streamingmips 1
object 105512 Material
name Near Levels
texture _MainTex 105511
object 105513 Texture2D
name Far Levels
format 4
size 256 256
mips 1
pattern levels
filter 0
readable 0
stream level0.resS
streamingmips 1
object 105514 Material
name Far Levels
texture _MainTex 105513

object 105520 GameObject
name Near Quad
active 1
component 105521
component 105522
component 105523
object 105521 Transform
position 0 0 0
scale 2.56 2.56 1
object 105522 MeshFilter
mesh 105510
object 105523 MeshRenderer
material 105512

object 105530 GameObject
name Far Quad
active 1
component 105531
component 105532
component 105533
object 105531 Transform
position 0 0 200
scale 2.56 2.56 1
object 105532 MeshFilter
mesh 105510
object 105533 MeshRenderer
material 105514
)";

class StreamingOnGles : public GlesSceneTest
{
protected:
    StreamingOnGles() : GlesSceneTest(16, 1.0f) {}
    void SetUp() override
    {
        RegisterTextureStreamingManager();
        SetUpScene({.jobWorkers = 2, .currentOnly = true});
    }
    void TearDown() override
    {
        if (TextureStreamingManager* manager = GetTextureStreamingManager())
        {
            manager->WaitForJob();
            manager->SetActive(false);
        }
        GetTextureUploadService().Update();
        SetManagerPtrInContext(kQualitySettings, nullptr);
        // The textures leave the manager and the device while it exists.
        for (auto& [id, object] : s_Loaded)
            if (object != nullptr && (streamingprobe::AsTexture2D(object) != nullptr || object->Is<Material>() || object->Is<QualitySettings>()))
            {
                DestroySingleObject(object);
                object = nullptr;
            }
        streamingprobe::SetMasterTextureLimit(0);
        GlesSceneTest::TearDown();
    }

    // One player frame of the streaming manager's step with the camera at
    // (0, 0, z), then the upload service's step.
    void Frame(float z)
    {
        StreamingCamera camera;
        camera.position[2] = z;
        camera.fieldOfView = 60.0f;
        camera.viewportHeight = 1080;
        GetTextureStreamingManager()->GetExtraCameras().push_back(camera);
        streamingprobe::RunStreamingStep();
        GetTextureUploadService().Update();
    }

    // The level the device texture starts at, read from its texels: the
    // device texture is made from the loaded level down, so its top image is
    // kSize >> level wide and holds that level's pattern.
    int DeviceLevel(const Texture2D* t)
    {
        for (int level = 0; level <= 2; ++level)
        {
            const int w = kSize >> level;
            const std::vector<uint8_t> texels = m_Gles.ReadTexture(streamingprobe::DeviceTexture(t), w, w);
            bool match = true;
            for (int y = 0; y < w && match; y += w / 8 + 1)
                for (int x = 0; x < w && match; x += w / 8 + 1)
                {
                    const uint8_t* p = &texels[(size_t(y) * size_t(w) + size_t(x)) * 4];
                    uint8_t want[3] = {0, 0, 0};
                    if (level == 0)
                        want[0] = want[1] = want[2] = (x + y) % 2 == 0 ? 255 : 0;
                    else
                        for (int c = 0; c < 3; ++c)
                            want[c] = kLevelColors[level - 1][c];
                    match = p[0] == want[0] && p[1] == want[1] && p[2] == want[2] && p[3] == 255;
                }
            if (match)
                return level;
        }
        return -1;
    }

    Texture2D* TextureAt(int64_t id) { return streamingprobe::AsTexture2D(s_Loaded[id]); }
};
} // namespace

TEST_F(StreamingOnGles, LoadedLevelsFollowAnExtraCameraWithinTheBudgetAndShowOnTheDevice)
{
    std::string error;
    ASSERT_TRUE(BuildDataFromDescription(kScene, m_Dir.Path(), error)) << error;
    GetFileSystem()->SetCurrentDirectory(m_Dir.Path().c_str());
    // The managers first, as the player starts: streaming is on before the
    // scene's textures are read.
    LoadScene(m_Dir.File("settings"));
    QualitySettings* quality = dynamic_cast<QualitySettings*>(s_Loaded[105500]);
    ASSERT_NE(quality, nullptr);
    SetManagerPtrInContext(kQualitySettings, quality);
    quality->ApplySettings(-1, false);
    TextureStreamingManager* manager = GetTextureStreamingManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(manager->IsStreamingActive());
    const int R = manager->GetMipReductionLimit();
    ASSERT_EQ(R, 2);

    LoadScene(m_Dir.File("level0"), true);
    Texture2D* nearTexture = TextureAt(105511);
    Texture2D* farTexture = TextureAt(105513);
    ASSERT_NE(nearTexture, nullptr);
    ASSERT_NE(farTexture, nullptr);
    ASSERT_TRUE(streamingprobe::TextureStreams(nearTexture));
    ASSERT_GE(streamingprobe::StreamingSlot(nearTexture), 0);
    ASSERT_GE(streamingprobe::StreamingSlot(farTexture), 0);
    GetRendererUpdateManager().UpdateFrame();
    // Read at the reduction limit: both device textures start at level 2.
    EXPECT_EQ(manager->GetLoadedMip(nearTexture), R);
    EXPECT_EQ(DeviceLevel(nearTexture), R);
    EXPECT_EQ(DeviceLevel(farTexture), R);

    const uint64_t budget = manager->GetMemoryBudget();
    ASSERT_EQ(budget, uint64_t(0.41f * 1024.0f * 1024.0f));
    int32_t sizes[kStreamingSizeLevels];
    TextureStreamingManager::ComputeMipSizes(kSize, kSize, kTexFormatRGBA32, sizes);
    const uint64_t others = manager->GetNonStreamingMemory();
    ASSERT_LE(others + uint64_t(sizes[0] + sizes[R]), budget);
    ASSERT_GT(others + uint64_t(sizes[0] + sizes[1]), budget);
    int frames = 0;
    auto travel = [&](float z, int count) {
        for (int f = 0; f < count; ++f, ++frames)
        {
            Frame(z);
            const uint64_t current = manager->GetFigure(kFigureCurrent);
            if (current != ~uint64_t(0))
            {
                EXPECT_LE(current, budget) << "camera at " << z << ", frame " << frames;
            }
        }
    };
    auto loaded = [&]() { return std::vector<int>{manager->GetLoadedMip(nearTexture), manager->GetLoadedMip(farTexture)}; };
    auto onDevice = [&]() { return std::vector<int>{DeviceLevel(nearTexture), DeviceLevel(farTexture)}; };

    // 4 units from the near quad: t = 0.5 log2(4² · 256² / (K · 2.56²)) < 0
    // with K = (540 / tan 30°)², so level 0; the far quad 204 units off
    // asks for level 4 and keeps the limit.
    travel(-4.0f, 8);
    EXPECT_EQ(loaded(), (std::vector<int>{0, R}));
    EXPECT_EQ(onDevice(), (std::vector<int>{0, R}));
    EXPECT_GE(manager->GetMipRequestCount(), 1u);

    // Towards the far quad, away from the near one: the near texture's level
    // only rises, up to the limit, as the far one comes down to level 0.
    std::vector<int> last = loaded();
    for (float z : {20.0f, 60.0f, 100.0f, 150.0f, 180.0f, 196.0f})
    {
        travel(z, 6);
        const std::vector<int> now = loaded();
        EXPECT_GE(now[0], last[0]) << "camera at " << z;
        EXPECT_EQ(onDevice(), now) << "camera at " << z;
        last = now;
    }
    EXPECT_EQ(last, (std::vector<int>{R, 0}));

    // And back: the near texture comes down to level 0 again.
    for (float z : {100.0f, 20.0f, -4.0f})
        travel(z, 6);
    EXPECT_EQ(loaded(), (std::vector<int>{0, R}));
    EXPECT_EQ(onDevice(), (std::vector<int>{0, R}));
}
