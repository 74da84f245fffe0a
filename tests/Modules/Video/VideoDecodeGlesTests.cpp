// The decode shader's planar pass on the GLES device over Mesa's software
// rasteriser, against the CPU conversion of the same planes: every channel
// within 1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "Modules/Video/Public/VideoClip.h"
#include "Modules/Video/Public/VideoDecode.h"
#include "Modules/Video/Public/VideoManager.h"
#include "Modules/Video/Public/VideoPlayer.h"
#include "Modules/Video/Public/VideoYUVConversion.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "tests/Runtime/GfxDevice/opengles/MesaGfxDevice.h"
#include "tests/support/video/TestVideoPlayback.h"
#include "tools/shaderpacker/ShaderPacker.h"

// The material class registers beside the shader (its header is kept out:
// it defines the texture dimensions the texture headers define).
void RegisterMaterialClass();
void InstallMaterialTextureQuery();
void RegisterGraphicsSettingsClass();

namespace
{
constexpr int kWidth = 16, kHeight = 8;

class DecodeGlesEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTransformClasses();
        RegisterCameraClass();
        RegisterGraphicsSettingsClass();
        RegisterVideoClipClass();
        RegisterVideoPlayerClass();
        // The shader with its runtime side, which builds the passes the
        // device runs.
        RegisterShaderRuntime();
        RegisterScriptMapperClass();
        RegisterMaterialClass();
        RegisterTexture2DClass();
        RegisterRenderTextureClass();
        // Materials bind their textures by the textures' instance ids.
        InstallMaterialTextureQuery();
        InitializeObjectModel();
        InitializeObjectModelGraphics();
        SetIsWorldPlaying(true);
        InstallTestVideoPlaybackFactory();
    }
    void TearDown() override
    {
        SetVideoPlaybackBackend(nullptr);
        CleanupRenderManager();
        ShutdownObjectModel();
    }
};
[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new DecodeGlesEnvironment);

// One plane's bytes, written into a texture's level 0 by its fill function.
const std::vector<uint8_t>* g_FillPlane = nullptr;
void FillPlaneTexel(Texture2D*, uint8_t* pixel, int x, int y, int width, int)
{
    *pixel = (*g_FillPlane)[static_cast<size_t>(y) * width + x];
}

// The decode shader packed from data/shaders and read for the GLES device,
// listed in a script mapper of the manager context.
void LoadDecodeShader(std::vector<Object*>& owned)
{
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(PackShaderFile(std::string(std::getenv("ZERUZ_SOURCE_DIR")) + "/data/shaders/VideoDecode.shader", bytes, error)) << error;
    SetRealGfxDeviceRendererQuery(&MesaGfxDevice::Renderer);
    Shader* shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    ReadObjectFromVector(*shader, bytes);
    SetRealGfxDeviceRendererQuery(nullptr);
    shader->AwakeFromLoadThreaded();
    shader->AwakeFromLoad(0);
    owned.push_back(shader);
    ScriptMapper* mapper = static_cast<ScriptMapper*>(Object::Produce(TypeOf<ScriptMapper>(), TypeOf<ScriptMapper>(), 0, kMemBaseObject, kCreateObjectDefault));
    mapper->AddShader(shader, core::string("Hidden/VideoDecode"));
    SetManagerPtrInContext(kScriptMapper, mapper);
    owned.push_back(mapper);
}

void UnloadDecodeShader(std::vector<Object*>& owned)
{
    // Pooled frame textures belong to this test's device.
    GetRenderBufferManager().GetTextures().Cleanup();
    ReleaseVideoDecodeResources();
    SetManagerPtrInContext(kScriptMapper, nullptr);
    for (Object* o : owned)
        DestroySingleObject(o);
    owned.clear();
}

Texture2D* PlaneTexture(const std::vector<uint8_t>& bytes, int width, int height)
{
    g_FillPlane = &bytes;
    Texture2D* t = CreateBuiltinTexture2D(nullptr, width, height, kTexFormatAlpha8, &FillPlaneTexel, 0, false);
    g_FillPlane = nullptr;
    // Chroma is taken sample for sample, as the CPU conversion takes it.
    t->SetFilterMode(0);
    return t;
}
}  // namespace

TEST(VideoDecodeGles, PlanarPassMatchesTheCpuConversion)
{
    MesaGfxDevice gles;
    ASSERT_NO_FATAL_FAILURE(gles.Create());
    std::vector<Object*> owned;
    ASSERT_NO_FATAL_FAILURE(LoadDecodeShader(owned));
    ReleaseVideoDecodeResources();
    ASSERT_TRUE(IsVideoDecodeAvailable());

    // Planes of every level, the colours of the Part's table among them.
    std::mt19937 random(42);
    std::vector<uint8_t> y(kWidth * kHeight), u(kWidth * kHeight / 4), v(kWidth * kHeight / 4);
    for (auto* plane : {&y, &u, &v})
        for (uint8_t& b : *plane)
            b = static_cast<uint8_t>(random());
    y[0] = 16, u[0] = 128, v[0] = 128;
    y[2] = 235, u[1] = 128, v[1] = 128;
    y[4] = 81, u[2] = 90, v[2] = 240;
    Texture2D* planeY = PlaneTexture(y, kWidth, kHeight);
    Texture2D* planeU = PlaneTexture(u, kWidth / 2, kHeight / 2);
    Texture2D* planeV = PlaneTexture(v, kWidth / 2, kHeight / 2);
    RenderTexture* target = RenderTexture::CreateFromCode(kMemBaseObject);
    target->SetWidth(kWidth);
    target->SetHeight(kHeight);
    ASSERT_TRUE(target->Create());
    ASSERT_TRUE(BlitVideoDecodePlanes3(0, planeY, planeU, planeV, target));
    const std::vector<uint8_t> gpu = gles.ReadTexture(TextureID(target->GetTextureID(false)), kWidth, kHeight);

    std::vector<uint8_t> cpu(kWidth * kHeight * 4);
    VideoYUVPlanes planes;
    planes.y = y.data(), planes.u = u.data(), planes.v = v.data();
    planes.yStride = kWidth, planes.uStride = kWidth / 2, planes.vStride = kWidth / 2;
    ConvertYUV420ToRGBA(planes, ImageReference(kWidth, kHeight, kWidth * 4, kTexFormatRGBA32, cpu.data()));
    ASSERT_EQ(gpu.size(), cpu.size());
    int worst = 0;
    for (size_t i = 0; i < cpu.size(); ++i)
        worst = std::max(worst, std::abs(int(gpu[i]) - int(cpu[i])));
    EXPECT_LE(worst, 1) << "pixel 0: " << int(gpu[0]) << "," << int(gpu[1]) << "," << int(gpu[2]) << "," << int(gpu[3]) << " cpu " << int(cpu[0]) << ","
                        << int(cpu[1]) << "," << int(cpu[2]);

    DestroySingleObject(target);
    for (Texture2D* t : {planeY, planeU, planeV})
        DestroySingleObject(t);
    UnloadDecodeShader(owned);
    gles.Destroy();
}

namespace
{
// RGBA bytes of one pixel of a bottom-up read back.
uint32_t PixelAt(const std::vector<uint8_t>& image, int width, int x, int y)
{
    const uint8_t* p = &image[(static_cast<size_t>(y) * width + x) * 4];
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
constexpr uint32_t kOpaqueRed = 0xFF0000FFu;
constexpr uint32_t kCleared = 0;

// A video player on its own game object playing a 640 x 360 test playback
// whose every frame is painted opaque red, prepared and with its first frame
// fetched.
struct RedVideo
{
    GameObject* go = nullptr;
    Zeruz::VideoPlayer* player = nullptr;
    TestVideoPlayback* playback = nullptr;

    RedVideo(int renderMode, int aspect, int32_t targetTexture, int32_t targetCamera, uint32_t aspectNumerator = 1, float alpha = 1.0f)
    {
        go = CreateGameObjectWithComponents("Video", {"Transform", "VideoPlayer"});
        player = go->QueryComponent<Zeruz::VideoPlayer>();
        playback = new TestVideoPlayback();
        playback->width = 640;
        playback->height = 360;
        playback->aspectNumerator = aspectNumerator;
        playback->ready = true;
        playback->painter = [](RenderTexture* frame, int64_t) {
            RenderTexture* previous = RenderTexture::GetActive(0);
            RenderTexture::SetActive(frame, 0, -1, 0);
            GetGfxDevice().Clear(7, GfxColor(1, 0, 0, 1), 1.0f, 0);
            RenderTexture::SetActive(previous, 0, -1, 0);
        };
        QueueTestVideoPlayback(playback);
        player->m_DataSource = kVideoSourceUrl;
        player->m_Url = "clip.webm";
        player->m_AudioOutputMode = kVideoAudioNone;
        player->m_RenderMode = renderMode;
        player->m_TargetTexture.m_InstanceID = targetTexture;
        player->m_TargetCamera.m_InstanceID = targetCamera;
        player->m_TargetCameraAlpha = alpha;
        player->m_AspectRatio = aspect;
        player->Play(Zeruz::VideoPlayer::kPlayConditionScript);
        VideoManager& manager = *GetVideoManagerPtr();
        manager.Update(); // prepared and started
        manager.Update(); // the first frame fetched
    }
    ~RedVideo() { DestroyObject(go); }
};

struct FrameProbe
{
    int x0, y0, x1, y1;
};

// Inside the frame's rectangle by two pixels, and outside it by three.
void ExpectFrameAt(const std::vector<uint8_t>& image, int W, int H, const FrameProbe& c, uint32_t inside, uint32_t outside, const std::string& what)
{
    const int cx = (c.x0 + c.x1) / 2, cy = (c.y0 + c.y1) / 2;
    EXPECT_EQ(PixelAt(image, W, cx, cy), inside) << what;
    EXPECT_EQ(PixelAt(image, W, c.x0 + 2, c.y0 + 2), inside) << what;
    EXPECT_EQ(PixelAt(image, W, c.x1 - 3, c.y1 - 3), inside) << what;
    if (c.x0 >= 3)
    {
        EXPECT_EQ(PixelAt(image, W, c.x0 - 3, cy), outside) << what;
    }
    if (c.y0 >= 3)
    {
        EXPECT_EQ(PixelAt(image, W, cx, c.y0 - 3), outside) << what;
    }
    if (c.y1 <= H - 3)
    {
        EXPECT_EQ(PixelAt(image, W, cx, c.y1 + 2), outside) << what;
    }
}
constexpr int W = 800, H = 600;

// The device, the decode shader and an 800 x 600 target, undone in reverse.
struct GlesVideoRig
{
    MesaGfxDevice gles;
    std::vector<Object*> owned;
    RenderTexture* target = nullptr;

    void Create()
    {
        ASSERT_NO_FATAL_FAILURE(gles.Create());
        ASSERT_NO_FATAL_FAILURE(LoadDecodeShader(owned));
        ReleaseVideoDecodeResources();
        target = RenderTexture::CreateFromCode(kMemBaseObject);
        target->SetWidth(W);
        target->SetHeight(H);
        ASSERT_TRUE(target->Create());
    }
    ~GlesVideoRig()
    {
        RenderTexture::SetActive(nullptr, 0, -1, 0);
        if (target != nullptr)
            DestroySingleObject(target);
        UnloadDecodeShader(owned);
        gles.Destroy();
    }
};
}  // namespace

TEST(VideoDecodeGles, RenderTextureTargetsFitTheFrameByAspectMode)
{
    GlesVideoRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.Create());
    MesaGfxDevice& gles = rig.gles;
    RenderTexture* target = rig.target;
    // A 640 x 360 frame on an 800 x 600 target: which pixels are the frame's,
    // from each mode's rectangle (x0, y0, x1, y1 in pixels).
    struct Case { int mode; int x0, y0, x1, y1; } cases[] = {
        {0, 80, 120, 720, 480}, {1, 0, 0, W, H}, {2, 0, 75, W, 525}, {3, 0, 75, W, 525}, {4, 0, 0, W, H}, {5, 0, 0, W, H}};
    for (const Case& c : cases)
    {
        RedVideo video(kVideoRenderRenderTexture, c.mode, target->GetInstanceID(), 0, c.mode == 2 ? 2 : 1);
        ASSERT_FALSE(video.player->UsesTargetTextureDirectly());
        GetVideoManagerPtr()->UpdateRenderTextures();
        const std::vector<uint8_t> image = gles.ReadTexture(TextureID(target->GetTextureID(false)), W, H);
        ASSERT_EQ(image.size(), size_t(W) * H * 4);
        // Mode 2 plays a 2:1 pixel aspect, which render textures ignore.
        ExpectFrameAt(image, W, H, FrameProbe{c.x0, c.y0, c.x1, c.y1}, kOpaqueRed, kCleared, "mode " + std::to_string(c.mode));
    }
}

TEST(VideoDecodeGles, CameraPlanesFitTheFrameAndBlendTheNearPlane)
{
    GlesVideoRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.Create());
    MesaGfxDevice& gles = rig.gles;
    RenderTexture* target = rig.target;
    GameObject* cameraObject = CreateGameObjectWithComponents("Camera", {"Transform", "Camera"});
    Camera* camera = cameraObject->QueryComponent<Camera>();
    camera->SetClearFlags(Camera::kSolidColor);
    camera->SetBackgroundColor(GfxColor(0, 0, 1, 1));
    camera->SetTargetTexture(target);
    const uint32_t blue = 0xFFFF0000u;
    // The far plane for every aspect mode, and a 2:1 pixel aspect in mode 2:
    // the frame twice as wide, so 225 of the 600 rows.
    struct Case { int mode; uint32_t pixelAspect; FrameProbe at; } cases[] = {
        {0, 1, {80, 120, 720, 480}}, {1, 1, {0, 0, W, H}}, {2, 1, {0, 75, W, 525}}, {3, 1, {0, 75, W, 525}}, {4, 1, {0, 0, W, H}},
        {5, 1, {0, 0, W, H}}, {2, 2, {0, 188, W, 412}}};
    for (const Case& c : cases)
    {
        RedVideo video(kVideoRenderCameraFarPlane, c.mode, 0, camera->GetInstanceID(), c.pixelAspect);
        ASSERT_EQ(video.player->GetHookedStage(), 0);
        GetRenderManager().RenderOffscreenCameras();
        const std::vector<uint8_t> image = gles.ReadTexture(TextureID(target->GetTextureID(false)), W, H);
        ASSERT_EQ(image.size(), size_t(W) * H * 4);
        ExpectFrameAt(image, W, H, c.at, kOpaqueRed, blue, "far plane mode " + std::to_string(c.mode) + " aspect " + std::to_string(c.pixelAspect));
    }
    {
        // The near plane at alpha 0.5 blends half the frame over the blue.
        RedVideo video(kVideoRenderCameraNearPlane, 5, 0, camera->GetInstanceID(), 1, 0.5f);
        ASSERT_EQ(video.player->GetHookedStage(), 2);
        GetRenderManager().RenderOffscreenCameras();
        const std::vector<uint8_t> image = gles.ReadTexture(TextureID(target->GetTextureID(false)), W, H);
        const uint8_t* p = &image[(size_t(300) * W + 400) * 4];
        EXPECT_NEAR(p[0], 127.5, 1.0);
        EXPECT_EQ(p[1], 0);
        EXPECT_NEAR(p[2], 127.5, 1.0);
    }
    DestroyObject(cameraObject);
}

// A camera that draws to the screen fits the frame to its own viewport: the
// left half of an 800 x 600 screen, 400 x 600, so a 640 x 360 frame fitted to
// the width is 225 rows high (450 with the whole screen's width).
TEST(VideoDecodeGles, ACameraWithoutATargetTextureFitsTheFrameToItsPixelRectangle)
{
    GlesVideoRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.Create());
    struct Screen : ScreenManager
    {
        int GetWidth() const override { return W; }
        int GetHeight() const override { return H; }
    } screen;
    ScreenManager* previousScreen = GetScreenManagerPtr();
    SetScreenManager(&screen);
    GameObject* cameraObject = CreateGameObjectWithComponents("Camera", {"Transform", "Camera"});
    Camera* camera = cameraObject->QueryComponent<Camera>();
    camera->SetNormalizedViewportRect(CameraRectField{0.0f, 0.0f, 0.5f, 1.0f});
    {
        RedVideo video(kVideoRenderCameraFarPlane, 2, 0, camera->GetInstanceID());
        ASSERT_EQ(video.player->GetHookedStage(), 0);
        // The render event's callback, drawing into a texture the screen's size.
        RenderTexture::SetActive(rig.target, 0, -1, 0);
        GetGfxDevice().Clear(7, GfxColor(0, 0, 1, 1), 1.0f, 0);
        Zeruz::VideoPlayer::OnCameraRender(*camera, video.player);
        RenderTexture::SetActive(nullptr, 0, -1, 0);
        const std::vector<uint8_t> image = rig.gles.ReadTexture(TextureID(rig.target->GetTextureID(false)), W, H);
        ASSERT_EQ(image.size(), size_t(W) * H * 4);
        ExpectFrameAt(image, W, H, FrameProbe{0, 188, W, 412}, kOpaqueRed, 0xFFFF0000u, "fitted to the camera's 400 x 600");
    }
    DestroyObject(cameraObject);
    SetScreenManager(previousScreen);
}

namespace
{
// The colour of one half of a cube cell: column and row coded in red and
// green, the half (0 lower in v, 1 upper) in blue.
uint32_t CellColour(int column, int row, int half)
{
    return uint32_t(30 + 40 * column) | uint32_t(30 + 40 * row) << 8 | uint32_t(half ? 220 : 60) << 16 | 0xFF000000u;
}

// Paints a frame as a grid of cells, each with a lower and an upper half.
void PaintCells(RenderTexture* frame, int columns, int rows)
{
    GfxDevice& device = GetGfxDevice();
    RenderTexture* previous = RenderTexture::GetActive(0);
    RenderTexture::SetActive(frame, 0, -1, 0);
    const int cw = frame->GetWidth() / columns, ch = frame->GetHeight() / rows;
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r)
            for (int half = 0; half < 2; ++half)
            {
                device.SetScissorRect(RectInt{c * cw, r * ch + half * ch / 2, cw, ch / 2});
                const uint32_t k = CellColour(c, r, half);
                device.Clear(1, GfxColor((k & 0xFF) / 255.0f, ((k >> 8) & 0xFF) / 255.0f, ((k >> 16) & 0xFF) / 255.0f, 1), 1.0f, 0);
            }
    device.DisableScissor();
    RenderTexture::SetActive(previous, 0, -1, 0);
}
}  // namespace

TEST(VideoDecodeGles, CubeTargetsShowEachCellOnItsFace)
{
    GlesVideoRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.Create());
    constexpr int kFace = 16;
    RenderTexture* cube = RenderTexture::CreateFromCode(kMemBaseObject);
    cube->SetWidth(kFace);
    cube->SetHeight(kFace);
    cube->SetDimension(kTexDimCUBE);
    ASSERT_TRUE(cube->Create());
    struct Layout { uint32_t width, height; int columns, rows; } layouts[] = {{96, 72, 4, 3}, {96, 16, 6, 1}, {72, 96, 3, 4}};
    for (const Layout& l : layouts)
    {
        GameObject* go = CreateGameObjectWithComponents("Video", {"Transform", "VideoPlayer"});
        Zeruz::VideoPlayer* player = go->QueryComponent<Zeruz::VideoPlayer>();
        TestVideoPlayback* playback = new TestVideoPlayback();
        playback->width = l.width;
        playback->height = l.height;
        playback->ready = true;
        const int columns = l.columns, rows = l.rows;
        playback->painter = [columns, rows](RenderTexture* frame, int64_t) { PaintCells(frame, columns, rows); };
        QueueTestVideoPlayback(playback);
        player->m_DataSource = kVideoSourceUrl;
        player->m_Url = "cube.webm";
        player->m_AudioOutputMode = kVideoAudioNone;
        player->m_RenderMode = kVideoRenderRenderTexture;
        player->m_TargetTexture.m_InstanceID = cube->GetInstanceID();
        player->Play(Zeruz::VideoPlayer::kPlayConditionScript);
        GetVideoManagerPtr()->Update();
        GetVideoManagerPtr()->Update();
        GetVideoManagerPtr()->UpdateRenderTextures();
        const float r = float(l.width) / float(l.height);
        for (int face = 0; face < 6; ++face)
        {
            const VideoCubeCell cell = GetVideoCubeCell(r, face);
            ASSERT_EQ(cell.columns, l.columns);
            MesaTextureImage image;
            image.cubeFace = face;
            const std::vector<uint8_t> pixels = rig.gles.ReadTexture(TextureID(cube->GetTextureID(false)), kFace, kFace, image);
            ASSERT_EQ(pixels.size(), size_t(kFace) * kFace * 4);
            // The face's top shows the cell's lower half, unless it is turned.
            const uint32_t top = PixelAt(pixels, kFace, kFace / 2, kFace - 3), bottom = PixelAt(pixels, kFace, kFace / 2, 2);
            const std::string what = std::to_string(l.columns) + "x" + std::to_string(l.rows) + " face " + std::to_string(face);
            EXPECT_EQ(top, CellColour(cell.column, cell.row, cell.turned ? 1 : 0)) << what;
            EXPECT_EQ(bottom, CellColour(cell.column, cell.row, cell.turned ? 0 : 1)) << what;
        }
        DestroyObject(go);
    }
    DestroySingleObject(cube);
}
