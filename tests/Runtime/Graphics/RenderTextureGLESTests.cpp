// Render textures on the GLES device over Mesa's software rasteriser: a
// texture made active and cleared shows its colour, mip viewports, the
// resolve of a multisampled target when it is left, and cube faces.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/GfxDevice/DynamicResolutionScaler.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesFramebuffers.h"
#include "Runtime/GfxDevice/ShaderGlobals.h"
#include "Runtime/Graphics/RenderSurfaceRegistry.h"
#include "Runtime/Graphics/TextureBindingFacts.h"
#include "Runtime/Shaders/GpuPrograms/PassPrograms.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "tests/Runtime/GfxDevice/opengles/MesaGfxDevice.h"

namespace
{
// GoogleTest runs SetUp once before the first test of the program and TearDown once after the
// last, so the object model is up before any fixture makes a texture and is still there when the
// last fixture destroys its own.
class RenderTextureGlesEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        // The classes are registered between the static initialisers and InitializeObjectModel, so
        // the object model starts with all of them known. TearDown undoes the outer steps in
        // reverse: the model first, the statics last.
        RegisterCoreModuleTypes();
        RegisterRenderTextureClass();
        InitializeObjectModel();
    }
    void TearDown() override
    {
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
// GoogleTest takes ownership of the environment and deletes it. The pointer itself is not read; it
// exists so that the registration runs during static initialisation, ahead of the tests.
const testing::Environment* const s_RenderTextureGlesEnvironment = testing::AddGlobalTestEnvironment(new RenderTextureGlesEnvironment);

// Each test gets its own GL device and surface registry, with capabilities and environment hooks
// at their defaults, so the order in which tests run does not matter.
class RenderTextureOnGles : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure inside Create ends SetUp here, and GoogleTest then skips the test body,
        // so no test runs with m_Device still null.
        ASSERT_NO_FATAL_FAILURE(m_Gles.Create());
        m_Device = m_Gles.Device();
        CreateRenderSurfaceRegistry();
        GetRenderTextureCaps() = RenderTextureCaps();
        GetRenderTextureEnvironment() = RenderTextureEnvironment();
    }
    void TearDown() override
    {
        // Teardown goes from the users to the used: a texture that is still created has surfaces
        // which the registry lists and the device made, so textures go first, then the registry,
        // then the device.
        for (RenderTexture* t : m_Textures)
            DestroySingleObject(t);
        DestroyRenderSurfaceRegistry();
        m_Gles.Destroy();
        m_Device = nullptr;
        GetRenderTextureCaps() = RenderTextureCaps();
    }
    // Returns a texture that has a size but no surfaces yet. Tests set the remaining properties
    // before Create or SetActive, because most setters refuse once the surfaces exist. The fixture
    // owns the result and destroys it in TearDown, so a test must not.
    RenderTexture* Make(int width, int height)
    {
        RenderTexture* t = RenderTexture::CreateFromCode(kMemBaseObject);
        t->AwakeFromLoad(4);
        t->SetWidth(width);
        t->SetHeight(height);
        m_Textures.push_back(t);
        return t;
    }
    // RGBA bytes of one pixel of the colour the target shows: its own
    // framebuffer, or the framebuffer bound for drawing now.
    uint32_t Pixel(RenderSurfaceBase* surface, int x, int y)
    {
        GlesFunctionTable& gl = m_Device->GetFunctionTable();
        // Finishing the device's commands comes before the read, so that clears issued through the
        // device are what glReadPixels sees.
        m_Device->FinishCommands();
        if (surface != nullptr)
            BindGlFramebuffer(gl, 1, m_Device->GetFramebufferCache()->GetColorFramebuffer(surface));
        else
        {
            // glReadPixels reads from the read binding, so the framebuffer bound for drawing is
            // bound there as well. The cube test passes null for this reason: the draw framebuffer
            // holds the face that is active now. The read binding stays changed afterwards.
            GLint drawn = 0;
            gl.glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawn);
            gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(drawn));
        }
        // Starting from 0 means that a read which GL rejects returns 0, which equals none of the
        // colours the tests expect, all of which have full alpha.
        uint32_t pixel = 0;
        gl.glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
        return pixel;
    }
    // RGBA bytes of one pixel of one mip level, read through a framebuffer
    // of the test's own.
    uint32_t MipPixel(RenderTexture* t, int mip, int x, int y)
    {
        GlesFunctionTable& gl = m_Device->GetFunctionTable();
        m_Device->FinishCommands();
        // On this device the native texture pointer is the GL texture name widened to a pointer,
        // so it is cast back through uintptr_t rather than followed.
        const GLuint name = GLuint(reinterpret_cast<uintptr_t>(m_Device->GetNativeTexturePointer(t->GetTextureIDValue())));
        // The read binding is saved here and put back before the temporary framebuffer is deleted,
        // so the device finds the GL state as it left it.
        GLint previous = 0;
        gl.glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
        GLuint fb = 0;
        gl.glGenFramebuffers(1, &fb);
        gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, fb);
        // The level is attached as GL_TEXTURE_2D, so this helper suits plain 2D textures and not
        // cube faces. The coordinates count in texels of that level: at level 3 of a 64 x 64
        // texture they run from 0 to 7.
        gl.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, mip);
        uint32_t pixel = 0;
        gl.glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
        gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previous));
        gl.glDeleteFramebuffers(1, &fb);
        return pixel;
    }
    // Borrowed from m_Gles, which creates and destroys the device; null outside the span between
    // SetUp and TearDown.
    GfxDeviceGLES* m_Device = nullptr;
    MesaGfxDevice m_Gles;
    std::vector<RenderTexture*> m_Textures;
};

// Pixels arrive as the bytes R, G, B, A and are compared as one little-endian number, so alpha is
// the top byte. Opaque green is 00 FF 00 FF in memory and reads as 0xFF00FF00; opaque blue is 00
// 00 FF FF and reads as 0xFFFF0000.
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFFFF0000u;

// There is no call to Create: SetActive makes the surfaces of a texture that has none. Reading two
// opposite corners shows that the clear covered the whole target and not just a part of it.
TEST_F(RenderTextureOnGles, ActiveTextureClearedThroughTheDeviceShowsTheColour)
{
    RenderTexture* t = Make(64, 64);
    ASSERT_TRUE(RenderTexture::SetActive(t));
    ASSERT_TRUE(t->IsCreated());
    EXPECT_EQ(m_Device->GetViewport(), (RectInt{0, 0, 64, 64}));
    m_Device->Clear(1, GfxColor(0, 1, 0, 1), 1.0f, 0);
    EXPECT_EQ(Pixel(t->GetColorSurface(), 0, 0), kGreen);
    EXPECT_EQ(Pixel(t->GetColorSurface(), 63, 63), kGreen);
    EXPECT_EQ(RenderTexture::GetActive(0), t);
}

// A created render texture's GL texture carries the texture's name.
TEST_F(RenderTextureOnGles, ACreatedTargetsTextureIsLabelledWithItsName)
{
    GlesFunctionTable& gl = m_Device->GetFunctionTable();
    ASSERT_NE(gl.glGetObjectLabel, nullptr) << "Mesa's ES 3 context has KHR debug";
    RenderTexture* t = Make(16, 16);
    // The name is set before Create, so that it is there to be put on the GL texture when that is
    // made.
    t->SetName("Reflection Target");
    ASSERT_TRUE(t->Create());
    const GLuint name = GLuint(reinterpret_cast<uintptr_t>(m_Device->GetNativeTexturePointer(t->GetTextureIDValue())));
    ASSERT_NE(name, 0u);
    char label[64] = {};
    GLsizei length = 0;
    gl.glGetObjectLabel(GL_TEXTURE, name, sizeof label, &length, label);
    // GL reports the length without the terminating zero, so the string is built from exactly that
    // many characters.
    EXPECT_EQ(std::string(label, size_t(length)), "Reflection Target");
}

// GL keeps a render texture's rows in the order it draws them, so a target
// that allows a vertical flip asks for no flipped projection and keeps its
// texel height whichever way it is said to stand: the device projection is
// the camera's whether the camera set it before or after the target became
// active, here and on the recording client, which applies the flip itself.
TEST_F(RenderTextureOnGles, AFlipAllowingTargetKeepsTheProjectionWhicheverComesFirst)
{
    RenderTexture* t = Make(32, 32);
    t->SetFlags(kRTFlagAllowVerticalFlip);
    EXPECT_FALSE(RenderTexture::NeedsInvertedProjection(t));
    const float texelHeight = t->GetTexelSizeY();
    t->SetVerticalOrientation(false);
    EXPECT_EQ(t->GetTexelSizeY(), texelHeight);
    t->SetVerticalOrientation(true);
    EXPECT_EQ(t->GetTexelSizeY(), texelHeight);
    Matrix4x4f projection;
    projection.SetIdentity();
    // A vertical flip negates row 1 of the projection, so it would turn these two values into -2
    // and -0.5 and show up in the element-by-element comparison below.
    projection.Get(1, 1) = 2.0f;
    projection.Get(1, 3) = 0.5f;
    projection.Get(2, 2) = -1.0f;
    projection.Get(2, 3) = -1.0f;

    m_Device->SetProjectionMatrix(projection);
    ASSERT_TRUE(RenderTexture::SetActive(t));
    const Matrix4x4f setBefore = m_Device->GetDeviceProjectionMatrix();
    EXPECT_FALSE(m_Device->GetInvertProjectionMatrix());
    // Going back to the back buffer makes the next SetActive a real change of target, so the
    // second half covers the other order: target first, projection after.
    RenderTexture::SetBackBufferActive();
    ASSERT_TRUE(RenderTexture::SetActive(t));
    m_Device->SetProjectionMatrix(projection);
    const Matrix4x4f setAfter = m_Device->GetDeviceProjectionMatrix();
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(setBefore[i], projection[i]) << "element " << i << ", projection set before the target";
        EXPECT_EQ(setAfter[i], projection[i]) << "element " << i << ", projection set after the target";
    }
    EXPECT_FALSE(m_Device->GetInvertProjectionMatrix());
    RenderTexture::SetBackBufferActive();
}

TEST_F(RenderTextureOnGles, MipFiveOfSixtyFourGivesATwoByTwoViewport)
{
    // Level 5 of a 64-texel side is 64 >> 5 = 2 texels. The full chain is 64, 32, 16, 8, 4, 2, 1,
    // which makes 7 levels.
    RenderTexture* t = Make(64, 64);
    t->SetMipMap(true);
    t->SetAutoGenerateMips(false);
    ASSERT_TRUE(RenderTexture::SetActive(t, 5));
    EXPECT_EQ(t->GetMipmapCount(), 7);
    EXPECT_EQ(m_Device->GetViewport(), (RectInt{0, 0, 2, 2}));
}

TEST_F(RenderTextureOnGles, GenerateMipsRebuildsTheLowerLevelsFromLevelZero)
{
    RenderTexture* t = Make(64, 64);
    t->SetMipMap(true);
    // With automatic generation on, GenerateMips refuses to run. Turning it off also leaves the
    // levels cleared by hand below as they are until the explicit call.
    t->SetAutoGenerateMips(false);
    t->SetDepthBufferFormat(0);
    ASSERT_TRUE(RenderTexture::SetActive(t, 0));
    m_Device->Clear(1, GfxColor(0, 1, 0, 1), 1.0f, 0);
    // Levels 3 and 6 get a colour that level 0 does not have. If they are green after
    // GenerateMips, they must have been rewritten from level 0; the two ASSERT lines first prove
    // that the blue had arrived.
    for (int mip : {3, 6})
    {
        ASSERT_TRUE(RenderTexture::SetActive(t, mip));
        m_Device->Clear(1, GfxColor(0, 0, 1, 1), 1.0f, 0);
    }
    ASSERT_EQ(MipPixel(t, 3, 0, 0), kBlue);
    ASSERT_EQ(MipPixel(t, 6, 0, 0), kBlue);
    t->GenerateMips();
    EXPECT_EQ(MipPixel(t, 0, 63, 63), kGreen);
    // Level 3 is 8 x 8, so (7, 7) is its last texel; level 6 is a single texel.
    EXPECT_EQ(MipPixel(t, 3, 7, 7), kGreen) << "level 3 comes from level 0";
    EXPECT_EQ(MipPixel(t, 6, 0, 0), kGreen) << "so does the last level";
}

// The GLES device keeps no projection flip of its own, so the inverted
// projection is checked on the recording device only.
TEST_F(RenderTextureOnGles, DynamicallyScaledTargetGetsTheScaledViewport)
{
    GetRenderTextureCaps().dynamicResolution = true;
    DynamicResolutionScaler::Get().SetScales(0.5f, 0.5f);
    RenderTexture* scaled = Make(1001, 1001);
    scaled->SetUseDynamicScale(true);
    scaled->SetDepthBufferFormat(0);
    const bool active = RenderTexture::SetActive(scaled);
    // The scaler is shared by the whole process, so it goes back to full size before the ASSERT,
    // which would leave the test on failure and keep half scale for later tests. The viewport
    // expected below is 1001 x 0.5 = 500.5, rounded up to 501.
    DynamicResolutionScaler::Get().SetScales(1.0f, 1.0f);
    ASSERT_TRUE(active);
    EXPECT_EQ(m_Device->GetViewport(), (RectInt{0, 0, 501, 501}));
}

TEST_F(RenderTextureOnGles, MultisampledTargetResolvesWhenAnotherBecomesActive)
{
    GLint maxSamples = 0;
    m_Device->GetFunctionTable().glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    if (maxSamples < 4)
        GTEST_SKIP() << "the rasteriser has no 4-sample targets";
    // Both rounds use fresh textures. A plain switch away from the multisampled target copies its
    // blue into the resolved surface; with 0x20 among the flags the copy is left out.
    for (const bool skipResolve : {false, true})
    {
        SCOPED_TRACE(skipResolve ? "caller flag 0x20" : "plain switch");
        RenderTexture* ms = Make(32, 32);
        ms->SetAntiAliasing(4);
        ms->SetDepthBufferFormat(0);
        RenderTexture* other = Make(32, 32);
        ASSERT_TRUE(RenderTexture::SetActive(ms));
        ASSERT_NE(ms->GetResolvedColorSurface(), nullptr);
        m_Device->Clear(1, GfxColor(0, 0, 1, 1), 1.0f, 0);
        ASSERT_TRUE(RenderTexture::SetActive(other, 0, -1, 0, skipResolve ? 0x20u : 0u));
        const uint32_t resolved = Pixel(ms->GetResolvedColorSurface(), 16, 16);
        // Without a resolve nothing has put the blue there, so the test asks only that the pixel
        // is not blue and does not pin down what a new texture holds.
        if (skipResolve)
            EXPECT_NE(resolved, kBlue);
        else
            EXPECT_EQ(resolved, kBlue);
        RenderTexture::SetActive(other);
    }
}

TEST_F(RenderTextureOnGles, CubeFaceThreeIsClearedAndRead)
{
    RenderTexture* cube = Make(16, 16);
    cube->SetDimension(kTexDimCUBE);
    cube->SetDepthBufferFormat(0);
    ASSERT_TRUE(RenderTexture::SetActive(cube, 0, 3));
    EXPECT_EQ(m_Device->GetCurrentCubeFace(), 3);
    m_Device->Clear(1, GfxColor(0, 1, 0, 1), 1.0f, 0);
    EXPECT_EQ(Pixel(nullptr, 8, 8), kGreen);
    // Faces 3 and 1 get different colours, so a clear that landed on the wrong face would be seen
    // at one of the reads.
    ASSERT_TRUE(RenderTexture::SetActive(cube, 0, 1));
    m_Device->Clear(1, GfxColor(0, 0, 1, 1), 1.0f, 0);
    EXPECT_EQ(Pixel(nullptr, 8, 8), kBlue);
    // Back on face 3: a scissored clear of one corner binds it again, and
    // the rest of the face kept its colour.
    ASSERT_TRUE(RenderTexture::SetActive(cube, 0, 3));
    // The scissor limits the red clear to the texels 0 and 1 of each axis. Texel (8, 8) lies
    // outside and must still show the green from the first visit to face 3. Red is the bytes FF 00
    // 00 FF, read as 0xFF0000FF.
    m_Device->SetScissorRect(RectInt{0, 0, 2, 2});
    m_Device->Clear(1, GfxColor(1, 0, 0, 1), 1.0f, 0);
    m_Device->DisableScissor();
    EXPECT_EQ(Pixel(nullptr, 0, 0), 0xFF0000FFu);
    EXPECT_EQ(Pixel(nullptr, 8, 8), kGreen) << "face 3 kept its colour";
}
TEST_F(RenderTextureOnGles, ARenderPassBindsItsInputAttachmentAsAGlobalTexture)
{
    InstallMaterialTextureQuery();
    RenderTexture* target = Make(16, 16);
    RenderTexture* input = Make(16, 16);
    ASSERT_TRUE(target->Create());
    ASSERT_TRUE(input->Create());
    // Subpass 0 draws into the input texture, subpass 1 into the target
    // while reading the input.
    RenderPassSetup pass;
    // The numbers in the subpasses are indices into this attachment list: 0 is the target and 1 is
    // the input. Subpass 1 therefore writes attachment 0 and reads attachment 1, which subpass 0
    // has drawn.
    pass.attachmentCount = 2;
    pass.attachments[0].surface = target->GetColorSurface();
    pass.attachments[1].surface = input->GetColorSurface();
    pass.subPassCount = 2;
    pass.subPasses[0].colorCount = 1;
    pass.subPasses[0].colors[0] = 1;
    pass.subPasses[1].colorCount = 1;
    pass.subPasses[1].colors[0] = 0;
    pass.subPasses[1].inputCount = 1;
    pass.subPasses[1].inputs[0] = 1;
    m_Device->ValidateAndBeginRenderPass(pass);
    // The pass starts in subpass 0, which has no inputs. The binding is looked up after this step
    // and before the pass ends, while the subpass that reads the input is the current one.
    m_Device->ValidateAndNextSubPass();
    const ShaderPropertySheet& globals = GetGlobalShaderProperties();
    const int offset = globals.FindProperty(FastPropertyName("_ZeruzFBInput0"));
    // The offset is used as an index straight away, so a missing property has to end the test
    // here.
    ASSERT_GE(offset, 0) << "bound in the sheet the passes read";
    const TextureBinding& binding = globals.GetTextureBindingAtOffset(offset);
    EXPECT_EQ(binding.textureId, int32_t(input->GetTextureIDValue().m_ID));
    EXPECT_EQ(binding.textureDimension, int32_t(kTexDim2D));
    m_Device->ValidateAndEndRenderPass();
    // The global setter is process-wide state and is cleared so that later tests do not go through
    // it.
    SetGlobalShaderTextureSetter(nullptr);
}
} // namespace

namespace
{
// The platform hook is a plain function without any state, so the context it returns has to sit in
// a global. StartContext returns a shared pointer, and callers share ownership until the test
// resets this one.
std::shared_ptr<EAGLContext> g_StartContext;
std::shared_ptr<EAGLContext> StartContext() { return g_StartContext; }
int SelectGles3() { return 3; }
bool GlesRenderer(int renderer) { return renderer == 8 || renderer == 11 || renderer == 17; }
// Width and height differ, so a viewport with the two swapped would fail the comparison.
bool StartScreenSize(int& width, int& height)
{
    width = 64;
    height = 32;
    return true;
}
} // namespace

// The device the shell starts holds the back buffer as its target, with the
// screen's viewport, before any frame; the registry of the surfaces render
// textures own lives exactly as long as the device.
TEST(RenderTextureStartUp, TheStartedDeviceTargetsTheBackBufferAndOwnsTheSurfaceRegistry)
{
    ASSERT_TRUE(IsEGLAvailable());
    // Starting a device may change the capabilities, and this test has no fixture to restore them,
    // so it keeps a copy and writes it back at the end.
    const GraphicsCaps savedCaps = GetGraphicsCaps();
    // Any registry left from before is removed, so the one found after InitializeGfxDevice must
    // have been made by the start itself.
    DestroyRenderSurfaceRegistry();
    g_StartContext = CreateEAGLContext(kEAGLRenderingAPIOpenGLES3);
    ASSERT_NE(g_StartContext, nullptr);
    GlesPlatformHooks platform;
    platform.eaglContext = &StartContext;
    // Hooks, backend and screen size are all in place before InitializeGfxDevice, which starts the
    // device from them.
    SetGlesPlatformHooks(platform);
    GfxDeviceShellHooks shell;
    shell.selectedRenderingAPI = &SelectGles3;
    SetGfxDeviceShellHooks(shell);
    RegisterGfxDeviceBackend(GfxDeviceBackend{"gles", &GlesRenderer, &CreateGfxDeviceGLES});
    GetRenderTextureEnvironment() = RenderTextureEnvironment();
    GetRenderTextureEnvironment().screenSize = &StartScreenSize;

    ASSERT_TRUE(InitializeGfxDevice());
    GfxDevice& device = GetGfxDevice();
    EXPECT_EQ(device.GetRenderer(), 11);
    EXPECT_NE(GetRenderSurfaceRegistry(), nullptr);
    EXPECT_EQ(device.GetActiveRenderTargetCount(), 1);
    EXPECT_EQ(device.GetActiveRenderColorSurface(0), device.GetBackBufferColorSurface());
    EXPECT_EQ(device.GetActiveRenderDepthSurface(), device.GetBackBufferDepthSurface());
    EXPECT_EQ(device.GetViewport(), (RectInt{0, 0, 64, 32}));
    EXPECT_EQ(RenderTexture::GetActive(0), nullptr);

    DestroyGfxDevice();
    EXPECT_EQ(GetRenderSurfaceRegistry(), nullptr);
    GetRenderTextureEnvironment() = RenderTextureEnvironment();
    SetGfxDeviceShellHooks(GfxDeviceShellHooks());
    SetGlesPlatformHooks(GlesPlatformHooks());
    SetGfxThreadingMode(kGfxThreadingModeDirect);
    // The context stops being current before the test drops its own reference to it.
    SetCurrentEAGLContext(nullptr);
    g_StartContext.reset();
    GetGraphicsCaps() = savedCaps;
}
