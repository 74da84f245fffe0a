// Cameras clearing real targets on the GLES device over Mesa's software
// rasteriser: two cameras sharing one target, the second over its right
// half, read back pixel by pixel; clear flags that keep the colour.
#include "tests/Runtime/Camera/CameraTestSupport.h"

#include <memory>

#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesFramebuffers.h"
#include "Runtime/Graphics/RenderSurfaceRegistry.h"
#include "tests/Runtime/GfxDevice/opengles/MesaGfxDevice.h"

namespace camtest
{
namespace
{
[[maybe_unused]] testing::Environment* const s_CameraGlesEnvironment = testing::AddGlobalTestEnvironment(new Environment);

class CameraOnGles : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure inside Create returns only from Create. The wrapper ends SetUp as well,
        // so the device is not used after a failed creation.
        ASSERT_NO_FATAL_FAILURE(m_Gles.Create());
        m_Device = m_Gles.Device();
        CreateRenderSurfaceRegistry();
        GetRenderTextureCaps() = RenderTextureCaps();
        GetRenderTextureEnvironment() = RenderTextureEnvironment();
        InstallCameraRenderTextureHooks();
        Events().clear();
    }
    void TearDown() override
    {
        // Cameras go before the target they draw into, and the target before the surface registry
        // and the device.
        for (GameObject* go : m_Objects)
            DestroyObject(go);
        CleanupRenderManager();
        if (m_Target != nullptr)
            DestroySingleObject(m_Target);
        DestroyRenderSurfaceRegistry();
        m_Gles.Destroy();
        m_Device = nullptr;
        GetRenderTextureEnvironment() = RenderTextureEnvironment();
    }
    // Stores the texture in m_Target, which Make and Pixel use, so it has to be called before
    // either of them.
    RenderTexture* Target(int width, int height)
    {
        m_Target = RenderTexture::CreateFromCode(kMemBaseObject);
        m_Target->AwakeFromLoad(4);
        m_Target->SetWidth(width);
        m_Target->SetHeight(height);
        return m_Target;
    }
    Camera* Make(const char* name, float depth, uint32_t clearFlags, GfxColor background)
    {
        CameraObject c = MakeCamera(name);
        m_Objects.push_back(c.go);
        c.camera->SetDepth(depth);
        c.camera->SetClearFlags(clearFlags);
        c.camera->SetBackgroundColor(background);
        c.camera->SetTargetTexture(m_Target);
        return c.camera;
    }
    // RGBA bytes of one pixel of the target.
    uint32_t Pixel(int x, int y)
    {
        GlesFunctionTable& gl = m_Device->GetFunctionTable();
        // Pending device commands are finished before GL is called directly, so the read sees the
        // completed clears.
        m_Device->FinishCommands();
        BindGlFramebuffer(gl, 1, m_Device->GetFramebufferCache()->GetColorFramebuffer(m_Target->GetColorSurface()));
        uint32_t pixel = 0;
        gl.glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
        return pixel;
    }
    // Red goes in the lowest byte, matching the order in which glReadPixels writes bytes on a
    // little-endian machine. Rgba(51, 102, 153, 255) is 0xFF996633.
    static uint32_t Rgba(int r, int g, int b, int a) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24; }

    GfxDeviceGLES* m_Device = nullptr;
    MesaGfxDevice m_Gles;
    RenderTexture* m_Target = nullptr;
    std::vector<GameObject*> m_Objects;
};

TEST_F(CameraOnGles, SecondCameraOfHigherDepthClearsTheRightHalfOverTheFirst)
{
    Target(64, 32);
    // Created first but given the higher depth, so the result shows that depth and not creation
    // order decides who clears last.
    Camera* right = Make("Right", 1, Camera::kSolidColor, GfxColor(0.8f, 0.2f, 0.2f, 1.0f));
    // On a target 64 pixels wide, x 0.5 starts the viewport at pixel 32. The probes at 31 and 32
    // sit on either side of that edge.
    right->SetNormalizedViewportRect(CameraRectField{0.5f, 0.0f, 0.5f, 1.0f});
    Make("Full", 0, Camera::kSolidColor, GfxColor(0.2f, 0.4f, 0.6f, 1.0f));
    GetRenderManager().RenderOffscreenCameras();
    // The background colours times 255: 0.2 gives 51, 0.4 gives 102, 0.6 gives 153 and 0.8 gives
    // 204.
    const uint32_t blue = Rgba(51, 102, 153, 255), red = Rgba(204, 51, 51, 255);
    struct Probe { int x, y; uint32_t want; };
    for (const Probe& p : {Probe{0, 0, blue}, Probe{31, 31, blue}, Probe{32, 0, red}, Probe{63, 31, red}, Probe{40, 16, red}})
        EXPECT_EQ(Pixel(p.x, p.y), p.want) << p.x << "," << p.y;
}

TEST_F(CameraOnGles, DepthOnlyAndDontClearKeepTheColourSkyboxWithoutMaterialClearsIt)
{
    struct Case { uint32_t flags; bool colourCleared; };
    // The lower camera always clears to green and the upper one has a red background, so the pixel
    // tells whether the upper camera cleared the colour.
    for (const Case& k : {Case{Camera::kSkybox, true}, Case{Camera::kSolidColor, true}, Case{Camera::kDepthOnly, false}, Case{Camera::kDontClear, false}})
    {
        Target(16, 16);
        Make("Below", 0, Camera::kSolidColor, GfxColor(0, 1, 0, 1));
        Make("Above", 1, k.flags, GfxColor(1, 0, 0, 1));
        GetRenderManager().RenderOffscreenCameras();
        EXPECT_EQ(Pixel(8, 8), k.colourCleared ? Rgba(255, 0, 0, 255) : Rgba(0, 255, 0, 255)) << "clear flags " << k.flags;
        for (GameObject* go : m_Objects)
            DestroyObject(go);
        // Each case starts with a new target and new cameras. Emptying the list and nulling the
        // target keeps TearDown from destroying them a second time.
        m_Objects.clear();
        DestroySingleObject(m_Target);
        m_Target = nullptr;
    }
}
} // namespace
} // namespace camtest
