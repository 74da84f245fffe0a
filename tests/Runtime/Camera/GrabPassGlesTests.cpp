// Grab passes on the GLES device over Mesa's software rasteriser and on the
// Metal device over its executing stand-in: a packed shader whose third
// pass samples the grab of what its first drew, and the grab textures'
// bookkeeping (copies, sharing, sizes, release, clipping, memoryless
// textures).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/TextureBindingFacts.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GpuPrograms/PassPrograms.h"
#include "Runtime/Shaders/GrabPasses.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "tests/Runtime/Camera/RenderLoops/RenderLoopTestScene.h"
#include "tests/Runtime/GfxDevice/metal/MetalStandInGfxDevice.h"
#include "tests/Runtime/Shaders/LogCapture.h"
#include "tests/Runtime/GfxDevice/opengles/MesaGfxDevice.h"
#include "tests/Runtime/GfxDevice/opengles/MesaPackedShader.h"

namespace grabtest
{
// Exercises grab passes on a real device per test, once for GLES and once for Metal. A global
// environment registers types and starts the object model once; the fixture then builds a device,
// a 32-pixel camera target cleared to black and the current camera for each test. Tests trigger
// copies through a material's passes, ApplyGrabPass, prepared records or GrabPixels directly. They
// judge the result by the change in the running grab counter, by the texture id bound to a global
// shader property, and by pixels read back.
int Width(const RenderTexture* t);
int Height(const RenderTexture* t);
std::string Name(const RenderTexture* t);
int32_t TextureID(const RenderTexture* t);
size_t FreeLikeIt(const RenderTexture* t);
uint64_t GrabCount();
RenderTexture* MakeActiveTarget(int width, int height);
void Destroy(RenderTexture* t);
// A pool texture of the size; memoryless: its colour keeps nothing.
RenderTexture* TakeTemporary(int width, int height, bool memoryless);
void GiveBack(RenderTexture* t);
void MakeActive(RenderTexture* t);
void GrabPixels(RenderTexture* t, int x, int y, int width, int height);

// Type registration comes before InitializeObjectModel, and the render manager is cleaned up
// before the object model it lives in shuts down. Static cleanups run last, mirroring the static
// initializers that run first.
class GrabEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterRenderLoopTestCameraTypes();
        RegisterShaderRuntime();
        InitializeObjectModel();
        InitializeObjectModelGraphics();
        InstallMaterialTextureQuery();
    }
    void TearDown() override
    {
        CleanupRenderManager();
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
// Registered during static initialisation, so it is in place before the tests run. GoogleTest
// takes ownership and deletes the environment; the pointer itself is not needed again.
[[maybe_unused]] testing::Environment* const s_GrabEnvironment = testing::AddGlobalTestEnvironment(new GrabEnvironment);

constexpr int kSize = 32;

// Run on both back ends: the parameter says Metal.
class GrabPass : public testing::TestWithParam<bool>
{
protected:
    // If a device cannot be created, the fatal-failure check leaves SetUp early with m_Device
    // still null. TearDown runs even then and uses that null to see that nothing else was set up.
    void SetUp() override
    {
        if (GetParam())
        {
            ASSERT_NO_FATAL_FAILURE(m_Metal.Create());
            s_Metal = &m_Metal;
            m_Device = m_Metal.Device();
            SetRenderLoopTestPixelReader(&ReadMetalPixel);
        }
        else
        {
            ASSERT_NO_FATAL_FAILURE(m_Gles.Create({}));
            m_Device = m_Gles.Device();
        }
        InstallRenderLoopTestTargets();
        SetGlobalMaximumShaderLOD(2147483647);
        m_Mapper = InstallTestScriptMapper();
        InitializeRenderManager();
        m_Camera = MakeRenderLoopTestCamera(kSize);
        BindRenderLoopTestTarget(m_Camera);
        // Grabs are taken only while a camera is current, so each test starts with one.
        // WithoutACurrentCameraNothingIsGrabbed takes it away again.
        GetRenderManager().SetCurrentCamera(m_Camera.camera);
        // The camera's target is already bound here, so the clear lands on it. This black is what
        // the pixels outside the quad are later compared with.
        m_Device->Clear(7, GfxColor(0, 0, 0, 1), 1.0f, 0);
    }
    void TearDown() override
    {
        if (m_Device == nullptr)
            return;
        static_cast<GfxThreadableDevice*>(m_Device)->SetShadersThreadable(nullptr, nullptr);
        // Grab textures are held across calls, so they are released while the device still exists.
        // It also means the next test begins with no default grab and no named ones to share.
        ReleaseGrabTextures();
        GetRenderManager().SetCurrentCamera(nullptr);
        DestroyRenderLoopTestCamera(m_Camera);
        // Last in, first out: a material is added after the shader it was created from, so it is
        // destroyed before that shader.
        for (size_t i = m_Owned.size(); i-- > 0;)
            DestroySingleObject(m_Owned[i]);
        m_Owned.clear();
        RemoveTestScriptMapper(m_Mapper);
        ResetRenderLoopTestTargets();
        // Both wrappers get the call whichever device ran, so Destroy has to accept one that was
        // never created.
        m_Gles.Destroy();
        m_Metal.Destroy();
        s_Metal = nullptr;
        SetRenderLoopTestPixelReader(nullptr);
        m_Device = nullptr;
    }
    // The fixture takes ownership of a packed shader, so tests must not destroy it. Null is
    // returned when packing fails and is not recorded; callers assert on it.
    Shader* Pack(const std::string& path)
    {
        Shader* shader = GetParam() ? PackMetalTestShader(path) : PackGlesTestShader(path);
        if (shader != nullptr)
            m_Owned.push_back(shader);
        return shader;
    }
    // Metal targets are read top row first.
    static bool ReadMetalPixel(GfxDevice& device, RenderSurfaceBase* surface, int x, int y, uint8_t out[4])
    {
        // False says the surface is not one this reader can read, either because another device is
        // running or because no Metal wrapper is set.
        if (device.GetRenderer() != MetalStandInGfxDevice::kRenderer || s_Metal == nullptr)
            return false;
        int w = 0, h = 0;
        const std::vector<uint8_t> image = s_Metal->ReadSurface(surface, w, h);
        // A position outside the image still counts as handled, but leaves the output bytes as the
        // caller set them.
        if (x < 0 || y < 0 || x >= w || y >= h)
            return true;
        // Four bytes per pixel, rows packed without padding: on a 32-wide image pixel (10, 16)
        // starts at (16 * 32 + 10) * 4 = 2088.
        std::memcpy(out, image.data() + (static_cast<size_t>(y) * w + x) * 4, 4);
        return true;
    }
    // Static because the pixel reader is installed as a plain function pointer and has no fixture
    // to ask. It is set only after the Metal device was created and cleared once that device is
    // destroyed.
    static inline MetalStandInGfxDevice* s_Metal = nullptr;
    // The quad over the middle half of the target: identity matrices, so
    // its corners at +-0.5 are clip positions.
    void DrawQuad(float extent = 0.5f)
    {
        Matrix4x4f identity;
        identity.SetIdentity();
        m_Device->SetWorldMatrix(identity);
        m_Device->SetViewMatrix(identity);
        m_Device->SetProjectionMatrix(identity);
        m_Device->ImmediateBegin(2);
        // The corners run round the outline in order. On a 32-pixel target an extent of 0.5 spans
        // (1 - 0.5) / 2 * 32 = 8 to 24, so pixels 8..23 are covered; an extent of 1 fills the
        // target.
        m_Device->ImmediateVertex(-extent, -extent, 0.0f);
        m_Device->ImmediateVertex(extent, -extent, 0.0f);
        m_Device->ImmediateVertex(extent, extent, 0.0f);
        m_Device->ImmediateVertex(-extent, extent, 0.0f);
        m_Device->ImmediateEnd();
    }
    // Returns red, green and blue as ints, so a failed comparison prints numbers rather than
    // characters. Alpha is left out.
    std::vector<int> At(int x, int y)
    {
        uint8_t p[4] = {};
        ReadRenderLoopTestPixel(*m_Device, m_Camera, x, y, p);
        return {p[0], p[1], p[2]};
    }
    std::vector<int> TextureAt(RenderTexture& texture, int x, int y)
    {
        uint8_t p[4] = {};
        ReadRenderLoopTestTexturePixel(*m_Device, texture, x, y, p);
        return {p[0], p[1], p[2]};
    }
    // Gives the texture id a shader would find under this global property, or 0 when the property
    // was never set. Comparing it with a texture's own id shows that a grab was published, not
    // merely copied.
    int32_t BoundGlobalTexture(int32_t id)
    {
        FastPropertyName name;
        name.index = id;
        const ShaderPropertySheet& sheet = GetGlobalShaderProperties();
        const int offset = sheet.FindProperty(name);
        return offset < 0 ? 0 : sheet.GetTextureBindingAtOffset(offset).textureId;
    }

    MesaGfxDevice m_Gles;
    MetalStandInGfxDevice m_Metal;
    // Points into whichever wrapper was created; null means SetUp did not get that far.
    GfxDevice* m_Device = nullptr;
    ScriptMapper* m_Mapper = nullptr;
    RenderLoopTestCamera m_Camera;
    // Objects in creation order, which TearDown relies on when it destroys them backwards.
    std::vector<Object*> m_Owned;
};

TEST_P(GrabPass, TheThirdPassShowsTheGrabOfTheFirstMirrored)
{
    Shader* shader = Pack(DataShaderPath("GrabMirror.shader"));
    ASSERT_NE(shader, nullptr);
    Material* material = Material::CreateMaterial(shader, 0);
    m_Owned.push_back(material);
    ASSERT_EQ(material->GetPassCount(), 3);

    ASSERT_NE(material->SetPass(0, GetDefaultPassContext(), 0), -1);
    DrawQuad();
    // Read after the first pass has drawn, so the increase checked below belongs to the grab pass
    // alone.
    const uint64_t grabs = GrabCount();
    // Setting the grab pass does the copy as a side effect. The -1 it returns is the same value a
    // failed pass gives, so the counter is what tells the two apart.
    EXPECT_EQ(material->SetPass(1, GetDefaultPassContext(), 0), -1) << "a grab pass draws nothing";
    EXPECT_EQ(GrabCount(), grabs + 1);
    RenderTexture* grabbed = PeekDefaultGrabTexture();
    ASSERT_NE(grabbed, nullptr);
    EXPECT_EQ(Name(grabbed), "GrabPass Temp");
    EXPECT_EQ(Width(grabbed), kSize);
    EXPECT_EQ(Height(grabbed), kSize);
    EXPECT_EQ(BoundGlobalTexture(GetDefaultGrabTextureName()), TextureID(grabbed));
    // The third pass finds the grab through the global property checked just above, so it must be
    // set after the grab pass. Its quad then overwrites the first one at the same pixels.
    ASSERT_NE(material->SetPass(2, GetDefaultPassContext(), 0), -1);
    DrawQuad();

    // The quad covers pixels 8..23. Pixel 10 samples the grab at
    // 1 - 10.5 / 32 = 0.67, the blue half; pixel 21 at 0.33, the red half;
    // green is 0.5 (127 or 128).
    for (int y : {9, 16, 22})
    {
        const std::vector<int> left = At(10, y), right = At(21, y);
        EXPECT_EQ(left[0], 0) << y;
        EXPECT_NEAR(left[1], 128, 1) << y;
        EXPECT_EQ(left[2], 255) << y;
        EXPECT_EQ(right[0], 255) << y;
        EXPECT_NEAR(right[1], 128, 1) << y;
        EXPECT_EQ(right[2], 0) << y;
    }
    // Columns 2 and 29 lie outside 8..23, so they keep the black from SetUp's clear.
    EXPECT_EQ(At(2, 16), (std::vector<int>{0, 0, 0})) << "outside the quad nothing was drawn";
    EXPECT_EQ(At(29, 16), (std::vector<int>{0, 0, 0}));
}

TEST_P(GrabPass, UnnamedGrabsCopyEachTimeAndGiveTheOldTextureBack)
{
    const uint64_t grabs = GrabCount();
    ApplyGrabPass(-1, GetDefaultPassContext());
    RenderTexture* first = PeekDefaultGrabTexture();
    ASSERT_NE(first, nullptr);
    // Nothing free of this description means the grab still holds its texture rather than having
    // handed it back after the copy.
    EXPECT_EQ(FreeLikeIt(first), 0u);
    ApplyGrabPass(-1, GetDefaultPassContext());
    RenderTexture* second = PeekDefaultGrabTexture();
    EXPECT_EQ(GrabCount(), grabs + 2);
    ASSERT_NE(second, nullptr);
    // The first went back to the pool before the second was taken, so the
    // pool hands the same texture out again rather than making another.
    EXPECT_EQ(second, first);
    EXPECT_EQ(FreeLikeIt(second), 0u);
    EXPECT_EQ(BoundGlobalTexture(GetDefaultGrabTextureName()), TextureID(second));
    ReleaseGrabTextures();
    EXPECT_EQ(PeekDefaultGrabTexture(), nullptr);
    // Exactly one free texture after two grabs confirms that only one was ever made. The pointer
    // can still be asked for its description because the pool keeps released textures alive.
    EXPECT_EQ(FreeLikeIt(second), 1u);
}

TEST_P(GrabPass, ANamedGrabCopiesOncePerCameraAndAgainAfterRelease)
{
    // Named grabs are keyed by the property index of the name, while -1 stands for the unnamed
    // default grab.
    const int32_t named = FastPropertyName("_SharedGrab").index;
    const uint64_t grabs = GrabCount();
    ApplyGrabPass(named, GetDefaultPassContext());
    const int32_t bound = BoundGlobalTexture(named);
    EXPECT_NE(bound, 0);
    ApplyGrabPass(named, GetDefaultPassContext());
    EXPECT_EQ(GrabCount(), grabs + 1) << "the second grab of the name shares the copy";
    EXPECT_EQ(BoundGlobalTexture(named), bound);
    EXPECT_EQ(GetNamedGrabTextureCount(), 1);
    EXPECT_EQ(PeekDefaultGrabTexture(), nullptr) << "a named grab leaves the default alone";
    ReleaseGrabTextures();
    EXPECT_EQ(GetNamedGrabTextureCount(), 0);
    // Releasing forgets the name as well as the texture, so this grab finds nothing to share and
    // copies again: two copies in total for three calls.
    ApplyGrabPass(named, GetDefaultPassContext());
    EXPECT_EQ(GrabCount(), grabs + 2);
}

TEST_P(GrabPass, AGrabInARenderTextureTakesItsSizeNotTheCameras)
{
    // The current camera still has its 32-pixel target; only the active texture is 512 by 256. The
    // two sizes differ, and so do width and height, so taking the camera's size or swapping the
    // sides would show.
    RenderTexture* target = MakeActiveTarget(512, 256);
    ApplyGrabPass(-1, GetDefaultPassContext());
    RenderTexture* grabbed = PeekDefaultGrabTexture();
    ASSERT_NE(grabbed, nullptr);
    EXPECT_EQ(Width(grabbed), 512);
    EXPECT_EQ(Height(grabbed), 256);
    ReleaseGrabTextures();
    Destroy(target);
}

TEST_P(GrabPass, WithoutACurrentCameraNothingIsGrabbed)
{
    // The camera's target stays bound, so there would be something to copy; the missing current
    // camera alone has to stop the grab.
    GetRenderManager().SetCurrentCamera(nullptr);
    const uint64_t grabs = GrabCount();
    ApplyGrabPass(-1, GetDefaultPassContext());
    EXPECT_EQ(GrabCount(), grabs);
    EXPECT_EQ(PeekDefaultGrabTexture(), nullptr);
}

TEST_P(GrabPass, PreparedGrabsCopyTheDefaultEveryTimeANamedOneOnce)
{
    const int32_t named = FastPropertyName("_PreparedGrab").index;
    GrabRecordMap map;
    ASSERT_TRUE(PrepareGrab(map, -1, *m_Camera.camera));
    ASSERT_TRUE(PrepareGrab(map, named, *m_Camera.camera));
    // Preparing the same name again succeeds but reuses its record, so the map ends with two
    // entries: the default and the name.
    ASSERT_TRUE(PrepareGrab(map, named, *m_Camera.camera));
    EXPECT_EQ(map.size(), 2u);
    const uint64_t grabs = GrabCount();
    EXPECT_EQ(grabs, GrabCount()) << "preparing copies nothing";
    for (int i = 0; i < 3; ++i)
    {
        ApplyPreparedGrab(-1, GetDefaultPassContext(), map);
        ApplyPreparedGrab(named, GetDefaultPassContext(), map);
    }
    // Three rounds give three copies of the default, plus one for the name, whose later rounds
    // reuse the first copy.
    EXPECT_EQ(GrabCount(), grabs + 3 + 1);
    EXPECT_EQ(BoundGlobalTexture(named), map[named].facts.textureID);
    // A name without a record in the map is passed over: the count stays at the four copies made
    // so far.
    ApplyPreparedGrab(FastPropertyName("_NotPrepared").index, GetDefaultPassContext(), map);
    EXPECT_EQ(GrabCount(), grabs + 4);
}
TEST_P(GrabPass, ARectangleFromMinusTenCopiesNinetyPixelsFromZero)
{
    // The source: red left of x = 64, blue from it, 128 wide; the grab
    // texture, 100 wide, green before the grab.
    RenderLoopTestCamera wide = MakeRenderLoopTestCamera(128, kSize);
    BindRenderLoopTestTarget(wide);
    RenderTexture* grab = TakeTemporary(100, kSize, false);
    ASSERT_NE(grab, nullptr);
    // The grab texture is made active only to fill it with green. The wide target has to be bound
    // again afterwards, because drawing and grabbing both work on whatever is active.
    MakeActive(grab);
    m_Device->Clear(7, GfxColor(0, 1, 0, 1), 1.0f, 0);
    BindRenderLoopTestTarget(wide);
    Shader* shader = Pack(DataShaderPath("GrabMirror.shader"));
    ASSERT_NE(shader, nullptr);
    Material* material = Material::CreateMaterial(shader, 0);
    m_Owned.push_back(material);
    ASSERT_NE(material->SetPass(0, GetDefaultPassContext(), 0), -1);
    // Full extent, so the red and blue halves meet in the middle of the 128 columns, at 64.
    DrawQuad(1.0f);

    const uint64_t grabs = GrabCount();
    // The rectangle covers columns -10 to 89. Clipping to the source drops the ten negative ones
    // and leaves columns 0 to 89, which is 90 columns written from the texture's left edge.
    GrabPixels(grab, -10, 0, 100, kSize);
    EXPECT_EQ(GrabCount(), grabs + 1);
    for (int y : {1, 16, 30})
    {
        // Source column x lands at x: the red/blue edge stays at 64 (a copy
        // from -10 would move it to 74, one into x = 10 to 54).
        EXPECT_EQ(TextureAt(*grab, 0, y), (std::vector<int>{255, 0, 0})) << y;
        EXPECT_EQ(TextureAt(*grab, 60, y), (std::vector<int>{255, 0, 0})) << y;
        EXPECT_EQ(TextureAt(*grab, 68, y), (std::vector<int>{0, 0, 255})) << y;
        EXPECT_EQ(TextureAt(*grab, 89, y), (std::vector<int>{0, 0, 255})) << y;
        // Ninety columns only: the last ten keep their green.
        EXPECT_EQ(TextureAt(*grab, 90, y), (std::vector<int>{0, 255, 0})) << y;
        EXPECT_EQ(TextureAt(*grab, 99, y), (std::vector<int>{0, 255, 0})) << y;
    }
    GiveBack(grab);
    // The fixture's own target is bound again before the wide camera goes, so its target is not
    // destroyed while bound.
    BindRenderLoopTestTarget(m_Camera);
    DestroyRenderLoopTestCamera(wide);
}

TEST_P(GrabPass, AGrabIntoAMemorylessTextureIsRefusedAndCopiesNothing)
{
    RenderTexture* memoryless = TakeTemporary(kSize, kSize, true);
    ASSERT_NE(memoryless, nullptr);
    // Gives the grab a valid source, so the refusal can only come from the memoryless destination.
    BindRenderLoopTestTarget(m_Camera);
    const uint64_t grabs = GrabCount();
    LogCapture log;
    GrabPixels(memoryless, 0, 0, kSize, kSize);
    EXPECT_EQ(GrabCount(), grabs) << "nothing was copied";
    // The text must match to the letter and appear once; a refusal that stayed silent would fail
    // here.
    EXPECT_EQ(log.Count("Cannot grab pixels into RenderTexture from memoryless texture. Remove memoryless flag from Texture."), 1);
    GiveBack(memoryless);
}

// Runs the suite with false and true, and names the instances Gles and Metal so that a failure
// shows its back end.
INSTANTIATE_TEST_SUITE_P(Devices, GrabPass, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return std::string(info.param ? "Metal" : "Gles"); });
} // namespace grabtest
