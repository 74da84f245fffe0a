// Textures drawn straight to the screen on the GLES device over Mesa's
// software rasteriser: the GUI texture shader packed from data/, a
// texture whose texels name their column and row, read back where the
// rectangle lies; the pixel snapping, the grid sizes, pass choice and the
// rectangle properties.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/TextureBindingFacts.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Transform/Transform.h"
#include "platform/gl/EAGLContext.h"
#include "tests/Runtime/Camera/RenderLoops/RenderLoopTestScene.h"
#include "tests/Runtime/Shaders/GpuPrograms/ProgramCreationSupport.h"
#include "tests/Runtime/Utilities/LogCapture.h"
#include "tools/shaderpacker/ShaderPacker.h"

// Draws small textures, halos and flares into a 32 x 32 target on a real GLES device and compares
// the pixels read back with values worked out by hand. One environment registers the engine's
// types for the whole run, while the device fixture builds the context, device, shaders and camera
// target anew for each test and takes them down in the opposite sense. The GUI matrices, the GUI
// screen size, the platform hooks and the flare query are global state, so whatever a test sets
// there has to be put back before the next one. The snapping tests at the end use only that GUI
// state and a property sheet, without a device.
void RegisterTexture2DClass();
Object* MakeGUITestTexture(int width, int height);
Object* MakeHaloTestFalloff(int size);

namespace guitexturetest
{
// The type registrations come between the static initialisers and InitializeObjectModel, and the
// teardown runs the other way round: the render manager is cleaned up while the object model still
// exists, and the static cleanups come last.
class GUITextureEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterRenderLoopTestCameraTypes();
        RegisterTexture2DClass();
        RegisterLightClass();
        RegisterShaderRuntime();
        InitializeObjectModel();
        InstallMaterialTextureQuery();
    }
    void TearDown() override
    {
        CleanupRenderManager();
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
// The variable exists for its initialiser, which registers the environment before main runs.
// Googletest takes ownership of the pointer and deletes it, so nothing here may.
[[maybe_unused]] testing::Environment* const s_GUITextureEnvironment = testing::AddGlobalTestEnvironment(new GUITextureEnvironment);

// The platform hook is a plain function pointer and can carry no state, so the context it hands
// out has to live in a global. SetUp fills it before installing the hook.
std::shared_ptr<EAGLContext> g_GUIContext;
std::shared_ptr<EAGLContext> GUIGlesContext() { return g_GUIContext; }
int GUIGlesAPI() { return 3; }
// The same number SetUp passes to CreateGfxDeviceGLES; the two have to agree. Pack installs this
// answer only while it reads a shader.
int GUIRendererForReading() { return 11; }

constexpr int kScreen = 32;

// Channels are ints rather than bytes, so that sums and differences in the checks cannot wrap.
struct Texel
{
    int r, g, b;
};
// The colour the test textures give the texel at (column, row).
Texel TexelAt(int column, int row) { return Texel{20 + 40 * column, 20 + 40 * row, 200}; }

// Pixel x = a * GUI x + b maps the screen's pixels onto clip space and back.
Matrix4x4f PixelsToClip(float width, float height)
{
    // Get takes row, then column, so column 3 holds the offset. With a width of 32, pixel 0 goes
    // to -1, pixel 8 to 8 * 0.0625 - 1 = -0.5 and pixel 32 to 1.
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 0) = 2.0f / width;
    m.Get(0, 3) = -1.0f;
    m.Get(1, 1) = 2.0f / height;
    m.Get(1, 3) = -1.0f;
    return m;
}
Matrix4x4f ClipToPixels(float width, float height)
{
    // The inverse of PixelsToClip for the same size: at width 32, clip -0.5 goes to -0.5 * 16 + 16
    // = 8. SetGUIMatrices gets the two as a pair, so a change to one needs the matching change to
    // the other.
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 0) = width * 0.5f;
    m.Get(0, 3) = width * 0.5f;
    m.Get(1, 1) = height * 0.5f;
    m.Get(1, 3) = height * 0.5f;
    return m;
}

class GUITextureOnGles : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(IsEGLAvailable()) << "EGL with Mesa's surfaceless platform is needed";
        CreateJobQueue("Job", "Worker", 1);
        // The caps are global. They are copied before the device is created and written back after
        // it is deleted, so one test's device leaves no trace in the next test's caps.
        m_SavedCaps = GetGraphicsCaps();
        g_GUIContext = CreateEAGLContext(kEAGLRenderingAPIOpenGLES3);
        ASSERT_NE(g_GUIContext, nullptr);
        GlesPlatformHooks hooks;
        hooks.eaglContext = &GUIGlesContext;
        // Both sets of hooks have to be in place before CreateGfxDeviceGLES is called, and the
        // context before the hooks, since GUIGlesContext would otherwise hand out null.
        SetGlesPlatformHooks(hooks);
        GfxDeviceShellHooks shell;
        shell.selectedRenderingAPI = &GUIGlesAPI;
        SetGfxDeviceShellHooks(shell);
        m_Device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(11));
        ASSERT_NE(m_Device, nullptr);
        SetRealGfxDevice(m_Device);
        SetGfxDevice(m_Device);
        InstallRenderLoopTestTargets();
        // This is the largest 32-bit signed integer, so no LOD a shader declares can lie above the
        // limit.
        SetGlobalMaximumShaderLOD(2147483647);
        m_Mapper = static_cast<ScriptMapper*>(
            Object::Produce(TypeOf<ScriptMapper>(), TypeOf<ScriptMapper>(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(kScriptMapper, m_Mapper);
        Shader* error = Pack("Internal-ErrorShader.shader");
        ASSERT_NE(error, nullptr);
        Shader::SetDefaultRuntimeShader(error->GetShaderFormShader());
        Shader* gui = Pack("Internal-GUITexture.shader");
        ASSERT_NE(gui, nullptr);
        m_Mapper->AddShader(gui, "Hidden/Internal-GUITexture");
        m_Target = MakeRenderLoopTestCamera(kScreen);
        BindRenderLoopTestTarget(m_Target);
        m_Device->SetViewport(RectInt{0, 0, kScreen, kScreen});
        m_Device->DisableScissor();
        // The black background is what lets tests recognise an untouched pixel by r + g + b being
        // 0.
        m_Device->Clear(7, GfxColor(0, 0, 0, 1), 1.0f, 0);
        // GUI coordinates are pixels; the device draws them the same way.
        SetGUIMatrices(PixelsToClip(kScreen, kScreen), ClipToPixels(kScreen, kScreen));
        SetGUIScreenSize(kScreen, kScreen);
        Matrix4x4f identity;
        identity.SetIdentity();
        // With the device using the mapping the GUI code was given, GUIRect{8, 8, 16, 16} covers
        // target pixels 8 to 23 both ways. GUI y then grows in the same direction as the rows that
        // At reads; only the pixel space test flips it.
        m_Device->SetProjectionMatrix(PixelsToClip(kScreen, kScreen));
        m_Device->SetViewMatrix(identity);
        m_Device->SetWorldMatrix(identity);
    }
    void TearDown() override
    {
        // The shared GUI material goes before the packed shaders in m_Owned; a null answer means
        // there is none to destroy.
        if (Material* m = GetGUITextureMaterial())
            DestroySingleObject(m);
        ForgetGUIShaders();
        Matrix4x4f identity;
        identity.SetIdentity();
        SetGUIMatrices(identity, identity);
        SetGUIScreenSize(0, 0);
        DestroyRenderLoopTestCamera(m_Target);
        ClearStaticVertexFormats();
        // Googletest runs TearDown even after a fatal assertion has cut SetUp short, so the device
        // may never have been created.
        if (m_Device != nullptr)
        {
            m_Device->ReleasePerFrameGeometry();
            m_Device->ReleaseSharedGeometryBuffers();
        }
        // The default runtime shader belongs to the error shader held in m_Owned, so the global
        // pointer is dropped before that shader is destroyed.
        Shader::SetDefaultRuntimeShader(nullptr);
        // Backwards, so that a material goes before the shader it was made from: Pack adds the
        // shader first and the test adds the material after it. The condition compares before it
        // decrements, so the unsigned index is never used below zero and an empty list skips the
        // loop.
        for (size_t i = m_Owned.size(); i-- > 0;)
            DestroySingleObject(m_Owned[i]);
        m_Owned.clear();
        SetManagerPtrInContext(kScriptMapper, nullptr);
        DestroySingleObject(m_Mapper);
        ResetRenderLoopTestTargets();
        // Both global device pointers are cleared before the device is deleted, and the context
        // outlives the device, being released only after the delete.
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        delete m_Device;
        m_Device = nullptr;
        GetGraphicsCaps() = m_SavedCaps;
        SetGlesPlatformHooks(GlesPlatformHooks());
        SetGfxDeviceShellHooks(GfxDeviceShellHooks());
        SetCurrentEAGLContext(nullptr);
        g_GUIContext.reset();
        DestroyJobQueue();
    }

    // Packs a shader source from data/shaders into bytes, reads them into a new Shader and runs
    // its two awake steps, threaded first. A packing failure is recorded without stopping the
    // test, and the answer is null when no bytes came out. The fixture owns the result, so a test
    // must not destroy it. ZERUZ_SOURCE_DIR has to be set.
    Shader* Pack(const char* name)
    {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(PackShaderFile(std::string(std::getenv("ZERUZ_SOURCE_DIR")) + "/data/shaders/" + name, bytes, error)) << error;
        if (bytes.empty())
            return nullptr;
        // The query is global, so it is removed as soon as the bytes are read and does not answer
        // for the live device later.
        SetRealGfxDeviceRendererQuery(&GUIRendererForReading);
        Shader* shader = programtest::NewShader();
        ReadObjectFromVector(*shader, bytes);
        SetRealGfxDeviceRendererQuery(nullptr);
        shader->AwakeFromLoadThreaded();
        shader->AwakeFromLoad(0);
        m_Owned.push_back(shader);
        return shader;
    }
    Object* Texture(int width, int height)
    {
        Object* t = MakeGUITestTexture(width, height);
        m_Owned.push_back(t);
        return t;
    }
    // Row 0 is the bottom row of the target. Alpha is read but dropped.
    Texel At(int x, int y)
    {
        uint8_t p[4] = {};
        ReadRenderLoopTestPixel(*m_Device, m_Target, x, y, p);
        return Texel{p[0], p[1], p[2]};
    }
    // Only the difference between two readings counts; tests take one before drawing and do not
    // expect the counter to start at zero.
    uint32_t Draws() const { return m_Device->GetFrameStats().draws.counters[1]; }
    // 60 degrees vertically, square, near kNear, far kFar, set on the device.
    Matrix4x4f SetSquarePerspective()
    {
        // The tangent takes half the field of view, 30 degrees, which gives f of about 1.732.
        const float f = 1.0f / std::tan(30.0f * 3.14159265f / 180.0f);
        Matrix4x4f projection;
        projection.SetZero();
        projection.Get(0, 0) = f;
        projection.Get(1, 1) = f;
        // The two entries of this row send the near plane to -1 and the far plane to 1 after the
        // division by w, which the last row sets to -z. With 0.3 and 100 they are about -1.006 and
        // -0.602: at z = -0.3 clip z is 0.302 - 0.602 = -0.3 and w is 0.3, giving -1.
        projection.Get(2, 2) = (kFar + kNear) / (kNear - kFar);
        projection.Get(2, 3) = 2.0f * kFar * kNear / (kNear - kFar);
        projection.Get(3, 2) = -1.0f;
        m_Device->SetProjectionMatrix(projection);
        return projection;
    }
    static constexpr float kNear = 0.3f, kFar = 100.0f;
    // The flare shader, the square view set and the screen cleared to 0.1 grey.
    Material* FlareMaterialOverClearedScreen()
    {
        Material* material = Material::CreateMaterial(Pack("Internal-Flare.shader"), 0);
        m_Owned.push_back(material);
        // Kept because DrawFlares passes it as worldToClip. That holds only while the view is the
        // identity SetUp left on the device.
        m_FlareProjection = SetSquarePerspective();
        m_Device->Clear(7, GfxColor(0.1f, 0.1f, 0.1f, 1), 1.0f, 0);
        return material;
    }
    // The flares as a camera at the origin looking down -z sees them, a
    // second after the last draw.
    uint32_t DrawFlares(FlareManager& flares, Material* material, const int& camera)
    {
        FlareCameraView view;
        // The address identifies the camera, not the value of the int. AddCamera and DrawFlares
        // therefore have to be given the same variable; a copy or a literal would count as another
        // camera.
        view.camera = &camera;
        view.farClip = kFar;
        view.worldToClip = m_FlareProjection;
        view.deltaTime = 1.0f;
        Matrix4x4f identity;
        identity.SetIdentity();
        return RenderFlares(flares, material, view, identity, false, 0.0f, kNear);
    }
    Matrix4x4f m_FlareProjection;
    void ExpectTexel(int x, int y, int column, int row, const char* what)
    {
        // TexelAt has to stay in step with FillGUITestTexel, which writes the same formula into
        // bytes. It fits a byte up to index 5 (20 + 200 = 220); index 6 would give 260 and wrap in
        // the texture.
        const Texel got = At(x, y), want = TexelAt(column, row);
        EXPECT_NEAR(got.r, want.r, 1) << what << " at " << x << ", " << y;
        EXPECT_NEAR(got.g, want.g, 1) << what << " at " << x << ", " << y;
        EXPECT_NEAR(got.b, want.b, 1) << what << " at " << x << ", " << y;
    }

    GraphicsCaps m_SavedCaps;
    GfxDeviceGLES* m_Device = nullptr;
    ScriptMapper* m_Mapper = nullptr;
    RenderLoopTestCamera m_Target;
    std::vector<Object*> m_Owned;
};

// With all four bytes at 255 the tint leaves the texels as they are, which ExpectTexel relies on.
const uint32_t kWhite = 0xFFFFFFFFu;

TEST_F(GUITextureOnGles, AQuadShowsTheTexelsOfItsTextureAtTheRectanglesPixels)
{
    // 4 x 4 texels over 16 x 16 pixels from (8, 8): four pixels a texel.
    // The rectangle's bottom edge (its larger y) carries the texture's
    // first row.
    const uint32_t draws = Draws();
    {
        LogCapture log;
        DrawGUITexture(GUIRect{8, 8, 16, 16}, Texture(4, 4), kWhite, nullptr, -1);
        for (const CapturedLog& e : LogCapture::Entries())
            ADD_FAILURE() << e.message;
    }
    EXPECT_EQ(Draws() - draws, 1u);
    EXPECT_EQ(m_Device->GetDynamicVBO().GetChunkState().vertexCount, 4u);
    EXPECT_EQ(m_Device->GetDynamicVBO().GetChunkState().indexCount, 6u);
    // Corner takes the values 0 and 3, so two opposite corners of each 4 x 4 pixel block are read
    // and a shift of one pixel shows up. Column 1, row 0 is checked at (12, 23) and (15, 20),
    // inside the topmost block, y 20 to 23.
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            for (int corner = 0; corner < 4; corner += 3)
                ExpectTexel(8 + 4 * column + corner, 8 + 4 * (3 - row) + (3 - corner), column, row, "quad");
    // Outside the rectangle the clear colour stays.
    const int outside[4][2] = {{7, 12}, {24, 12}, {12, 7}, {12, 24}};
    // The points lie directly beside the four edges, as the rectangle covers pixels 8 to 23.
    for (const auto& p : outside)
    {
        const Texel t = At(p[0], p[1]);
        EXPECT_EQ(t.r + t.g + t.b, 0) << p[0] << ", " << p[1];
    }
}

// In the GUI pixel space of the target, (0, 0) is the target's top left
// corner and y grows down, whatever the device and GUI state were; they are
// back as they were afterwards.
TEST_F(GUITextureOnGles, TheGUIPixelSpaceOfATargetPutsGUIOriginAtItsTopLeftAndRestoresTheState)
{
    // The odd projection, the small viewport and the zero screen size would each misplace the quad
    // if the scope did not set its own. They also differ from what the scope sets, so the checks
    // after it can tell whether they came back.
    Matrix4x4f skewed;
    skewed.SetIdentity();
    skewed.Get(0, 0) = 0.5f;
    skewed.Get(1, 3) = 0.25f;
    m_Device->SetProjectionMatrix(skewed);
    m_Device->SetViewport(RectInt{4, 4, 8, 8});
    SetGUIScreenSize(0, 0);
    // A copy taken before the scope opens; the loop at the end compares with it.
    const Matrix4x4f guiMatrixBefore = GetGUIMatrix();
    int width = 0, height = 0;
    GetActiveGUITargetSize(*m_Device, width, height);
    EXPECT_EQ(width, kScreen);
    EXPECT_EQ(height, kScreen);
    {
        // The inner block ends the scope's lifetime, and its destructor restores the state. The
        // reads and checks below have to stay outside it.
        GUIPixelSpaceScope pixels(*m_Device, width, height);
        EXPECT_EQ(GetGUIScreenSize().x, float(kScreen));
        DrawGUITexture(GUIRect{0, 0, 8, 4}, Texture(4, 4), kWhite, nullptr, -1);
    }
    // Rows are read from the bottom: the top rows hold the texture, the
    // texel columns two pixels wide, the first texture row at the
    // rectangle's bottom edge.
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            ExpectTexel(2 * column, kScreen - 4 + row, column, row, "top left");
    const Texel below = At(4, kScreen - 6), right = At(10, kScreen - 2);
    EXPECT_EQ(below.r + below.g + below.b, 0);
    EXPECT_EQ(right.r + right.g + right.b, 0);
    const Matrix4x4f& projection = m_Device->GetProjectionMatrix();
    // The comparison is exact on purpose: the saved values themselves have to return, not a
    // recomputed matrix close to them.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(projection.m_Data[i], skewed.m_Data[i]) << i;
    const RectInt viewport = m_Device->GetViewport();
    EXPECT_EQ((std::vector<int>{viewport.x, viewport.y, viewport.width, viewport.height}), (std::vector<int>{4, 4, 8, 8}));
    EXPECT_EQ(GetGUIScreenSize().x, 0.0f);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(GetGUIMatrix().m_Data[i], guiMatrixBefore.m_Data[i]) << i;
}

TEST_F(GUITextureOnGles, ANineSliceDrawKeepsItsBorderTexelsAndStretchesTheMiddle)
{
    // 6 x 6 texels, two-texel borders, over 24 x 24 pixels from (4, 4):
    // the two outer pixel columns and rows are the border texels one to
    // one, the 20 pixels between them stretch texel columns 2 and 3.
    DrawGUITexture(GUIRect{4, 4, 24, 24}, Texture(6, 6), 2, 2, 2, 2, kWhite, nullptr, -1);
    // Three columns by three rows need a 4 x 4 grid of vertices, and 9 cells of two triangles make
    // 54 indices.
    EXPECT_EQ(m_Device->GetDynamicVBO().GetChunkState().vertexCount, 16u);
    EXPECT_EQ(m_Device->GetDynamicVBO().GetChunkState().indexCount, 54u);
    struct Case
    {
        int pixel, texel;
    };
    // Along x columns map straight; along y the texture's first row is at
    // the rectangle's larger y.
    const Case columns[] = {{4, 0}, {5, 1}, {10, 2}, {21, 3}, {26, 4}, {27, 5}};
    // The middle runs over pixels 6 to 25, ten for each texel: 6 to 15 show texel 2 and 16 to 25
    // texel 3, so 10 and 21 lie well inside. The rectangle covers 4 to 27, which 31 - pixel maps
    // onto itself in reverse, so pixel 4 is checked at y 27 for row 0.
    for (const Case& x : columns)
        for (const Case& y : columns)
            ExpectTexel(x.pixel, 31 - y.pixel, x.texel, y.texel, "nine-slice");
}

TEST_F(GUITextureOnGles, PassMinusOneDrawsEveryPassAndAPassBeyondTheCountLogsAndDrawsNothing)
{
    Material* twoPass = Material::CreateMaterial(Pack("Unlit-ForwardPasses.shader"), 0);
    m_Owned.push_back(twoPass);
    // The expected error message quotes this name.
    twoPass->SetName("TwoPasses");
    ASSERT_EQ(twoPass->GetPassCount(), 2);
    Object* texture = Texture(4, 4);
    struct Case
    {
        int pass;
        uint32_t draws;
        const char* error;
    };
    const Case cases[] = {
        {-1, 2, nullptr},
        {1, 1, nullptr},
        {3, 0, "Invalid pass number (3) for Graphics.DrawTexture. Material=TwoPasses, npasses=2"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        const uint32_t before = Draws();
        DrawGUITexture(GUIRect{0, 0, 8, 8}, texture, kWhite, twoPass, c.pass);
        EXPECT_EQ(Draws() - before, c.draws) << "pass " << c.pass;
        if (c.error == nullptr)
            EXPECT_TRUE(LogCapture::Entries().empty()) << "pass " << c.pass;
        else
        {
            ASSERT_EQ(LogCapture::Entries().size(), 1u);
            EXPECT_EQ(LogCapture::Entries()[0].message, c.error);
            // The mode may carry other bits, so only the error bits are compared.
            EXPECT_EQ(LogCapture::Entries()[0].mode & kError, kError);
        }
    }
}

TEST_F(GUITextureOnGles, ANullTextureLogsAndDrawsNothing)
{
    LogCapture log;
    const uint32_t before = Draws();
    // An unchanged chunk count shows that the null texture is turned away before vertices are
    // handed to the dynamic buffer, not merely before the draw.
    const uint64_t chunks = m_Device->GetDynamicVBO().GetReleasedChunkCount();
    DrawGUITexture(GUIRect{0, 0, 8, 8}, nullptr, kWhite, nullptr, -1);
    EXPECT_EQ(Draws(), before);
    EXPECT_EQ(m_Device->GetDynamicVBO().GetReleasedChunkCount(), chunks);
    ASSERT_EQ(LogCapture::Entries().size(), 1u);
    EXPECT_EQ(LogCapture::Entries()[0].message, "DrawGUITexture: texture is null");
}

TEST_F(GUITextureOnGles, APowerOfTwoTextureDrawsWithUnitScaleAndNoOffset)
{
    Object* texture = Texture(4, 4);
    // The draw has to come first, since the properties read below are the ones it left on the
    // shared GUI material.
    DrawGUITexture(GUIRect{0, 0, 8, 8}, texture, kWhite, nullptr, -1);
    Material* m = GetGUITextureMaterial();
    ASSERT_NE(m, nullptr);
    const ShaderPropertySheet& sheet = m->GetSharedMaterialData()->properties;
    const ShaderVector4f drawnST = sheet.GetVectorByName(FastPropertyName("_MainTex_ST"));
    EXPECT_EQ((std::vector<float>{drawnST.x, drawnST.y, drawnST.z, drawnST.w}), (std::vector<float>{1, 1, 0, 0}));
    const int rect = sheet.FindPropertyOfKind(FastPropertyName("_Rect"), kShaderPropFloat);
    // A negative index means the property is missing, so this has to stop the test before the
    // index is used to fetch values.
    ASSERT_GE(rect, 0);
    const float* r = sheet.GetFloatValues(rect);
    EXPECT_EQ((std::vector<float>{r[0], r[1], r[2], r[3]}), (std::vector<float>{0, 0, 8, 8}));
}

TEST_F(GUITextureOnGles, ALightHaloBrightensItsCentreByTheFalloffOverTheBackground)
{
    Material* material = Material::CreateMaterial(Pack("Internal-Halo.shader"), 0);
    m_Owned.push_back(material);
    Object* falloff = MakeHaloTestFalloff(64);
    m_Owned.push_back(falloff);
    material->SetTexture(FastPropertyName("_HaloFalloff"), falloff->GetInstanceID());
    SetSquarePerspective();
    m_Device->Clear(7, GfxColor(0.1f, 0.1f, 0.1f, 1), 1.0f, 0);

    HaloManager halos;
    const int32_t id = halos.AddHalo(1);
    halos.UpdateHalo(id, nullptr, ColorRGBA32(200, 100, 50, 255), 1, 1, 2.0f);
    // The position goes straight into the entry, past its const access. Ten units away, the radius
    // of 2 projects to 1.732 * 2 / 10 * 16, about 5.5 pixels.
    const_cast<HaloEntry&>(halos.GetEntries()[0]).worldPosition = Vector3f(0, 0, -10);
    Matrix4x4f view;
    view.SetIdentity();
    const uint32_t draws = Draws();
    EXPECT_EQ(halos.RenderHalos(material, view, ~0u, Vector3f(0, 0, 0), false), 21u);
    EXPECT_EQ(Draws() - draws, 1u);
    // The centre pixel lies 0.5 pixel from the halo's centre of about 5.5
    // pixels radius: the falloff there is about 0.98.
    const Texel centre = At(kScreen / 2, kScreen / 2), corner = At(1, 1);
    // The background of 0.1 is stored as about 26, so red comes to 26 + 196 = 222, below 255, and
    // clamping cannot hide a wrong sum. The pixel's centre is half a pixel off along both axes,
    // about 0.71 in all, and 1 - (0.71 / 5.5)^2 is about 0.98.
    EXPECT_NEAR(centre.r, 26 + 200 * 0.98f, 6);
    EXPECT_NEAR(centre.g, 26 + 100 * 0.98f, 6);
    EXPECT_NEAR(centre.b, 26 + 50 * 0.98f, 6);
    // Pixel (1, 1) lies about 20 pixels from the centre, far outside the halo, so it has to show
    // the background alone.
    EXPECT_NEAR(corner.r, 26, 1);
    EXPECT_NEAR(corner.g, 26, 1);
    // A culling mask without the halo's layer draws nothing.
    EXPECT_EQ(halos.RenderHalos(material, view, ~1u, Vector3f(0, 0, 0), false), 0u);
}

// The asset query is a plain function pointer, so the texture reaches it through this global. A
// test sets it before it draws.
int32_t g_FlareTestTexture = 0;
// Knows the single flare ID 77 and answers false for others, leaving out untouched. It appends its
// element, so out.elements has to arrive empty for that element to be the first.
bool AnswerFlareTestAsset(int32_t flareID, FlareAssetData& out)
{
    if (flareID != 77)
        return false;
    out.textureInstanceID = g_FlareTestTexture;
    out.layout = 2;
    FlareElement e;
    e.size = 20.0f;
    out.elements.push_back(e);
    return true;
}

TEST_F(GUITextureOnGles, AShownFlareAddsItsTextureAroundTheLightAndAHiddenOneNothing)
{
    Material* material = FlareMaterialOverClearedScreen();
    g_FlareTestTexture = Texture(4, 4)->GetInstanceID();
    SetFlareAssetQuery(&AnswerFlareTestAsset);

    FlareManager flares;
    const int camera = 0;
    const int index = flares.AddFlare(1);
    flares.UpdateFlare(index, 77, nullptr, false, ColorRGBAf(1, 1, 1, 1), 6, 1.0f, 3.0f);
    const_cast<FlareEntry&>(flares.GetEntries()[0]).position = Vector3f(0, 0, -10);
    // No fade list for the camera: nothing is shown.
    EXPECT_EQ(DrawFlares(flares, material, camera), 0u);
    // The same flare draws only once the camera has a fade list; the call above gave 0 with
    // everything else equal.
    flares.AddCamera(&camera);
    const uint32_t draws = Draws();
    EXPECT_EQ(DrawFlares(flares, material, camera), 1u);
    EXPECT_EQ(Draws() - draws, 1u);
    // The fade list is indexed like the flares. One draw with a step of a second has to bring the
    // fade to full, otherwise the brightness below would be lower.
    EXPECT_EQ((*flares.GetFades(&camera))[0], 1.0f);
    // Every test texel has blue 200: added over the background's 26.
    const Texel centre = At(kScreen / 2, kScreen / 2), corner = At(1, 1);
    // Blue is checked because it is the same in every texel, whereas red and green depend on which
    // texel the centre pixel meets. The sum stays below 255.
    EXPECT_NEAR(centre.b, 226, 2);
    EXPECT_NEAR(corner.b, 26, 1);
    SetFlareAssetQuery(nullptr);
}

// A light's flare whose element takes the light's colour: a 0.25 grey light
// in a gamma project draws the white-blue test texels at a quarter, added to
// the background (blue 26 + 200 x 64 / 255), not at the light's linear
// value, about 0.051 (26 + 10).
bool AnswerLightColouredFlare(int32_t flareID, FlareAssetData& out)
{
    // Builds on the plain answer and changes only its first element, so both tests share the ID,
    // texture and size.
    if (!AnswerFlareTestAsset(flareID, out))
        return false;
    out.elements[0].useLightColor = 1;
    return true;
}

TEST_F(GUITextureOnGles, ALightsFlareDrawsTheLightsColourAsStored)
{
    Material* material = FlareMaterialOverClearedScreen();
    g_FlareTestTexture = Texture(4, 4)->GetInstanceID();
    SetFlareAssetQuery(&AnswerLightColouredFlare);
    InstallLightFlares();
    GameObject* go = CreateGameObjectWithHideFlags("Lamp", true, 0, {"Transform", "Light"});
    go->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0, 0, -10));
    Light* light = go->QueryComponent<Light>();
    SharedLightData& data = light->GetWritableLightData();
    data.m_Type = kLightPoint;
    data.m_Color = ColorRGBAf(0.25f, 0.25f, 0.25f, 1.0f);
    data.m_Intensity = 1.0f;
    light->SetFlareInstanceID(77);
    // Has to follow the writes to the light's data and the flare ID. The handle checked next is 0,
    // the first entry of the flare manager, which DrawFlares then draws.
    light->RefreshDerivedData();
    ASSERT_EQ(light->GetFlareHandle(), 0);
    FlareManager& flares = *GetFlareManager();
    const int camera = 0;
    flares.AddCamera(&camera);
    EXPECT_EQ(DrawFlares(flares, material, camera), 1u);
    const float quarter = std::round(0.25f * 255.0f) / 255.0f;
    EXPECT_NEAR(At(kScreen / 2, kScreen / 2).b, 26 + 200 * quarter, 2);

    // The light goes first, while the hooks and the flare manager it was entered in still exist.
    // The hooks and the query are global and would otherwise reach the next test.
    DestroyObject(go);
    SetLightFlareHooks(LightFlareHooks());
    DestroyFlareManager();
    SetFlareAssetQuery(nullptr);
}

// The snapping and the rectangle properties need no device.
class GUISnapping : public testing::Test
{
protected:
    // The matrices and the screen size are global, and the tests set sizes such as 100 x 100 that
    // must not carry over.
    void TearDown() override
    {
        Matrix4x4f identity;
        identity.SetIdentity();
        SetGUIMatrices(identity, identity);
        SetGUIScreenSize(0, 0);
    }
};

TEST_F(GUISnapping, PointsSnapToTheNearestPixelAndMapBack)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    SetGUIMatrices(identity, identity);
    SetGUIScreenSize(100, 100);
    GUIPoint pixel;
    // With identity matrices a coordinate c lies at pixel (c * 0.5 + 0.5) * size: 0.3 gives 65 and
    // -0.2 gives 40. Both are whole pixels already, so the point comes back unchanged.
    const GUIPoint back = GUIPixelSnapPoint(GUIPoint{0.3f, -0.2f}, &pixel);
    EXPECT_EQ(pixel.x, 65.0f);
    EXPECT_EQ(pixel.y, 40.0f);
    EXPECT_NEAR(back.x, 0.3f, 1e-6f);
    EXPECT_NEAR(back.y, -0.2f, 1e-6f);
    // 0.53 of a pixel rounds up, 0.51 down.
    GUIPixelSnapPoint(GUIPoint{0.0106f, 0.0102f}, &pixel);
    // The coordinates map to 50.53 and 50.51. Together the two checks place the turning point
    // between those fractions, a little above one half.
    EXPECT_EQ(pixel.x, 51.0f);
    EXPECT_EQ(pixel.y, 50.0f);
    GUIRect pixels;
    // The width of 0.999 is 49.95 pixels and snaps to 50, so it comes back as 1.
    const GUIRect snapped = GUIPixelSnapRect(GUIRect{-0.5f, -0.5f, 0.999f, 1.0f}, &pixels);
    EXPECT_EQ((std::vector<float>{pixels.x, pixels.y, pixels.width, pixels.height}), (std::vector<float>{25, 25, 50, 50}));
    EXPECT_NEAR(snapped.width, 1.0f, 1e-6f);

    // Without a screen size nothing moves.
    SetGUIScreenSize(0, 100);
    // One zero dimension is enough to switch snapping off for both axes, and the pixel output then
    // holds the input point itself.
    const GUIPoint same = GUIPixelSnapPoint(GUIPoint{0.123f, 0.456f}, &pixel);
    EXPECT_EQ(same.x, 0.123f);
    EXPECT_EQ(pixel.y, 0.456f);
}

TEST_F(GUISnapping, RectanglePropertiesClampRadiusesAndBorderWidths)
{
    struct Case
    {
        const char* what;
        GUIRect rect;
        GUIVector4 borders, radii;
        std::vector<float> wantRect, wantBorders, wantRadii;
    };
    // In the first case the radius 4 is cut to 3, half the shorter side, and zero borders become
    // the full sides. In the second the widths are limited to 10 - 2 = 8 and 6 - 2 = 4, and -1 is
    // raised to 0. In the third the rectangle's width becomes 0 and the radiuses 0, while the
    // border widths keep the raw -4.
    const Case cases[] = {
        {"no borders: the whole rectangle", GUIRect{1, 2, 10, 6}, GUIVector4{}, GUIVector4{1, 2, 3, 4}, {1, 2, 10, 6}, {10, 6, 10, 6}, {1, 2, 3, 3}},
        {"widths within the sides less the radiuses", GUIRect{0, 0, 10, 6}, GUIVector4{20, 5, -1, 1}, GUIVector4{2, 2, 0, 0}, {0, 0, 10, 6},
         {8, 4, 0, 1}, {2, 2, 0, 0}},
        {"a negative size", GUIRect{5, 5, -4, 2}, GUIVector4{}, GUIVector4{1, 1, 1, 1}, {5, 5, 0, 2}, {-4, 2, -4, 2}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        // A new sheet for each case, so a property that was not written cannot pass on an earlier
        // case's value.
        ShaderPropertySheet sheet(kMemTempAlloc);
        SetGUIRectProperties(sheet, c.rect, c.borders, c.radii);
        auto values = [&](const char* name) {
            const int index = sheet.FindPropertyOfKind(FastPropertyName(name), kShaderPropFloat);
            EXPECT_GE(index, 0) << name;
            // EXPECT_GE does not return, and a fatal assertion cannot be used in a lambda that
            // returns a value. The empty vector makes the comparison below fail instead of reading
            // from a negative index.
            if (index < 0)
                return std::vector<float>();
            const float* f = sheet.GetFloatValues(index);
            return std::vector<float>(f, f + 4);
        };
        EXPECT_EQ(values("_Rect"), c.wantRect) << c.what;
        EXPECT_EQ(values("_BorderWidths"), c.wantBorders) << c.what;
        EXPECT_EQ(values("_CornerRadiuses"), c.wantRadii) << c.what;
    }
}
}  // namespace guitexturetest
