// Super-size captures over a recording null device: each of the device's
// read-backs is one sub-render, every pixel holding its own coordinates and
// the read's number, and the test looks at the scene's cameras and textures
// while each read happens and after the capture.
#include "tests/Runtime/Camera/CameraTestSupport.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>
#include <png.h>

#include "Modules/ScreenCapture/Public/ScreenCapture.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "tests/support/TempDir.h"

namespace
{
// Built on the first call and kept until the process ends, so the environment and the tests share
// one folder.
zeruz_test::TempDir& Sandbox()
{
    static zeruz_test::TempDir dir;
    return dir;
}

// The camera tests' object model with the texture classes, which must be
// registered before the model starts.
class SuperSizeEnvironment : public camtest::Environment
{
public:
    void SetUp() override
    {
        // Documents is fixed at its first use; the shell makes the folder.
        setenv("ZERUZ_SANDBOX_ROOT", Sandbox().File("sandbox").c_str(), 1);
        ASSERT_EQ(std::system(("mkdir -p " + Sandbox().File("sandbox/Documents")).c_str()), 0);
        CreateFileSystem();
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTransformClasses();
        RegisterRenderTextureClass();
        RegisterTexture2DClass();
        RegisterCubemapClass();
        RegisterCameraClass();
        RegisterGraphicsSettingsClass();
        RegisterObjectClass(&camtest::CameraProbe::s_TypeRecord, {"CameraProbe", "", 930001, TypeOf<Zeruz::Component>(), false, false},
            &ProduceObjectOfClass<camtest::CameraProbe>, sizeof(camtest::CameraProbe), "Test", &camtest::ProbeInit);
        InitializeObjectModel();
        InitializeObjectModelGraphics();
    }
    void TearDown() override
    {
        // The built-in textures the texture classes made at start-up.
        std::vector<Object*> textures;
        // The textures are gathered into a list before the first is destroyed, and all of this
        // comes before the base class's TearDown.
        Object::FindObjectsOfType(TypeOf<Texture>(), textures);
        for (Object* t : textures)
            DestroySingleObject(t);
        camtest::Environment::TearDown();
    }
};
// The variable exists for its initialiser, which registers the environment before main runs;
// googletest owns the object and deletes it.
[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new SuperSizeEnvironment);

// A fixed screen size, from which the expected results follow: super size 2 gives an image of 200
// x 100.
class Screen100x50 : public ScreenManager
{
public:
    int GetWidth() const override { return 100; }
    int GetHeight() const override { return 50; }
};

class SubRenderDevice : public GfxDeviceNull
{
public:
    // The hook runs before the failure check and before a pixel is written, so it sees the scene
    // as it stands during each read, a failing one included.
    bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX, int destY) override
    {
        ++reads;
        if (onRead)
            onRead(reads);
        // Reads are numbered from 1, so the default failingRead of 0 matches none. A failing read
        // still counts and leaves the image as it was.
        if (reads == failingRead)
            return false;
        EXPECT_EQ(left, 0);
        EXPECT_EQ(bottom, 0);
        EXPECT_EQ(destX, 0);
        EXPECT_EQ(destY, 0);
        // On the 100 x 50 screen both coordinates fit in a byte, so a pixel of the final image
        // tells which sub-render it came from and where it was there.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                uint8_t* p = image.GetRowPtr(y) + x * 4;
                p[0] = static_cast<uint8_t>(x);
                p[1] = static_cast<uint8_t>(y);
                p[2] = static_cast<uint8_t>(reads);
                p[3] = 255;
            }
        return true;
    }
    int reads = 0;
    // Number of the read that fails, counted over the device's whole life and not per capture.
    int failingRead = 0;
    std::function<void(int)> onRead;
};

// The bias starts at 0.5 rather than 0, so a capture that reset it instead of restoring it would
// be noticed.
Texture2D* MakeTexture(int size, int mips)
{
    Texture2D* t = Texture2D::CreateFromCode(0, kMemBaseObject);
    t->InitTexture(size, size, kTexFormatRGBA32, 0, 1, mips);
    t->GetSettings().m_MipBias = 0.5f;
    return t;
}

class SuperSizeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The same device is installed as the current and as the real one; the fixture owns it and
        // deletes it in TearDown.
        SetGfxDevice(m_Device = new SubRenderDevice());
        SetRealGfxDevice(m_Device);
        InstallCameraRenderTextureHooks();
        SetScreenManager(&m_Screen);
    }
    // Scene objects and textures go while the device is still installed; it is deleted last, once
    // neither global points to it.
    void TearDown() override
    {
        // A test may have destroyed a camera already, which leaves its stored pointer dangling.
        // The ID is looked up first, so DestroyObject only gets objects that still exist.
        for (const auto& [go, id] : m_Objects)
            if (Object::IDToPointer(id) != nullptr)
                DestroyObject(go);
        for (Texture* t : m_Textures)
            DestroySingleObject(t);
        CleanupRenderManager();
        SetScreenManager(nullptr);
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        delete m_Device;
    }
    camtest::CameraObject Camera(const char* name)
    {
        const camtest::CameraObject made = camtest::MakeCamera(name);
        m_Objects.emplace_back(made.go, made.go->GetInstanceID());
        return made;
    }
    // Hands its argument back so that a creation call can be wrapped in it; TearDown then destroys
    // the texture.
    template <class T>
    T* Keep(T* texture)
    {
        m_Textures.push_back(texture);
        return texture;
    }
    SubRenderDevice* m_Device = nullptr;
    Screen100x50 m_Screen;
    std::vector<std::pair<GameObject*, int32_t>> m_Objects;
    std::vector<Texture*> m_Textures;
};

TEST(ScreenCaptureSubPixel, ProjectionsShiftByTheSubRendersFractionOfAPixel)
{
    // The elements are 1 to 16, all different, so a shift that lands on the wrong element shows
    // up.
    Matrix4x4f base;
    for (int i = 0; i < 16; ++i)
        base[i] = static_cast<float>(i + 1);
    struct Case
    {
        bool orthographic;
        int column, row, n;
        float width, height;
        float dx, dy;  // (c / n - 0.5) / (w / 2), (r / n - 0.5) / (h / 2)
    };
    // First row: column 0 of 2 on a width of 100 gives (0 - 0.5) / 50 = -0.01, and row 0 on a
    // height of 50 gives (0 - 0.5) / 25 = -0.02. Column 1 of 2 gives 0.5 - 0.5 = 0, so that
    // sub-render is not moved sideways.
    const Case cases[] = {
        {false, 0, 0, 2, 100, 50, -0.01f, -0.02f},
        {false, 1, 0, 2, 100, 50, 0.0f, -0.02f},
        {true, 1, 1, 2, 100, 50, 0.0f, 0.0f},
        {true, 0, 2, 3, 200, 60, -1.0f / 200.0f, (2.0f / 3.0f - 0.5f) / 30.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.orthographic << " " << c.column << "," << c.row << " of " << c.n);
        const Matrix4x4f shifted = SubPixelProjection(base, c.orthographic, c.column, c.row, c.n, c.width, c.height);
        for (int i = 0; i < 16; ++i)
        {
            // In perspective, elements 8 and 9 are multiplied by the view depth and then divided
            // by its negation, so adding there moves the picture by the negative amount. An
            // orthographic projection has no such divide; its translation, elements 12 and 13,
            // takes the subtraction directly. The other elements must stay as they were.
            float want = base[i];
            if (!c.orthographic && i == 8)
                want += c.dx;
            else if (!c.orthographic && i == 9)
                want += c.dy;
            else if (c.orthographic && i == 12)
                want -= c.dx;
            else if (c.orthographic && i == 13)
                want -= c.dy;
            EXPECT_NEAR(shifted[i], want, 1e-6f) << i;
        }
    }
}

// Two by two on 100 x 50: four reads, the first at the even columns of the
// even rows; mip-mapped 2D textures sample two levels finer meanwhile,
// cameras render shifted; all is put back after, also past a camera that
// went away between two sub-renders.
TEST_F(SuperSizeTest, TwoByTwoInterleavesItsSubRendersAndPutsTheSceneBack)
{
    Texture2D* mipped = Keep(MakeTexture(64, 7));
    Texture2D* single = Keep(MakeTexture(64, 1));
    Cubemap* cube = Keep(Cubemap::CreateFromCode(0, kMemBaseObject));
    cube->InitTexture(16, 16, kTexFormatRGBA32, 0, 6, 5);
    cube->GetSettings().m_MipBias = 0.5f;
    // The bias checks below tell mip-mapped 2D textures from the rest, so the three textures must
    // really differ in this.
    ASSERT_GT(mipped->GetMipmapCount(), 1);
    ASSERT_EQ(single->GetMipmapCount(), 1);
    ASSERT_GT(cube->GetMipmapCount(), 1);

    camtest::CameraObject perspective = Camera("perspective");
    camtest::CameraObject explicitOrtho = Camera("ortho");
    explicitOrtho.camera->SetOrthographic(true);
    Matrix4x4f fixed;
    // Indices 0, 5, 10 and 15 are the diagonal, so this is the identity matrix.
    for (int i = 0; i < 16; ++i)
        fixed[i] = i % 5 == 0 ? 1.0f : 0.0f;
    explicitOrtho.camera->SetProjectionMatrix(fixed);
    camtest::CameraObject physical = Camera("physical");
    physical.camera->SetUsePhysicalProperties(true);
    camtest::CameraObject doomed = Camera("doomed");
    const int32_t doomedID = doomed.go->GetInstanceID();
    // Taken before the capture, as the base of the shifted matrices and as the value expected back
    // afterwards.
    const Matrix4x4f implicitPerspective = perspective.camera->GetProjectionMatrix();

    // Limits unlike the 16 and 16 expected during the capture, so both the change and the
    // restoring can be seen.
    Texture::SetAnisoLimits(2, 9);
    m_Device->onRead = [&](int read) {
        // Reads 1 to 4 are column and row (0, 0), (1, 0), (0, 1) and (1, 1): columns advance
        // first.
        const int c = (read - 1) % 2, r = (read - 1) / 2;
        // Two levels finer than the 0.5 set at creation: 0.5 - 2 = -1.5. The single-level texture
        // and the cubemap keep their 0.5.
        EXPECT_FLOAT_EQ(mipped->GetSettings().m_MipBias, -1.5f) << read;
        EXPECT_FLOAT_EQ(single->GetSettings().m_MipBias, 0.5f) << read;
        EXPECT_FLOAT_EQ(cube->GetSettings().m_MipBias, 0.5f) << read;
        int lo = 0, hi = 0;
        Texture::GetAnisoLimits(lo, hi);
        EXPECT_EQ(lo, 16);
        EXPECT_EQ(hi, 16);
        const Matrix4x4f want = SubPixelProjection(implicitPerspective, false, c, r, 2, 100.0f, 50.0f);
        const Matrix4x4f got = perspective.camera->GetProjectionMatrix();
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(got[i], want[i], 1e-5f) << read << " " << i;
        // An explicit matrix is shifted too. For column 0 the element becomes 0 - (0 - 0.5) / 50 =
        // 0.01, for column 1 it stays 0.
        EXPECT_NEAR(explicitOrtho.camera->GetProjectionMatrix()[12], fixed[12] - (c / 2.0f - 0.5f) / 50.0f, 1e-6f) << read;
        // Destroyed after the second read's checks, so two more sub-renders and the final
        // restoring have to cope with a camera that is gone.
        if (read == 2)
            DestroyObject(doomed.go);
    };
    std::unique_ptr<Image> image(CaptureScreenToImage(*m_Device, 2, 1));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(m_Device->reads, 4);
    ASSERT_EQ(image->GetWidth(), 200);
    ASSERT_EQ(image->GetHeight(), 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
        {
            // Pixel (3, 1), for example, must hold x 3 / 2 = 1, y 1 / 2 = 0 and read 1 + 1 * 2 + 1
            // = 4.
            const uint8_t* p = image->GetRowPtr(y) + x * 4;
            ASSERT_EQ(p[0], x / 2) << x << ", " << y;
            ASSERT_EQ(p[1], y / 2) << x << ", " << y;
            ASSERT_EQ(p[2], 1 + (y % 2) * 2 + x % 2) << x << ", " << y;
        }

    EXPECT_FLOAT_EQ(mipped->GetSettings().m_MipBias, 0.5f);
    EXPECT_FLOAT_EQ(single->GetSettings().m_MipBias, 0.5f);
    EXPECT_FLOAT_EQ(cube->GetSettings().m_MipBias, 0.5f);
    int lo = 0, hi = 0;
    Texture::GetAnisoLimits(lo, hi);
    EXPECT_EQ(lo, 2);
    EXPECT_EQ(hi, 9);
    // The mode has to come back as well as the matrix: a camera left with an explicit matrix would
    // report 0, as the orthographic one does below.
    EXPECT_EQ(perspective.camera->GetProjectionMatrixMode(), 1);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(perspective.camera->GetProjectionMatrix()[i], implicitPerspective[i]) << i;
    EXPECT_EQ(explicitOrtho.camera->GetProjectionMatrixMode(), 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(explicitOrtho.camera->GetProjectionMatrix()[i], fixed[i]) << i;
    EXPECT_EQ(physical.camera->GetProjectionMatrixMode(), 2);
    EXPECT_EQ(Object::IDToPointer(doomedID), nullptr);
    // The limits are shared by all textures, so the 2 and 9 must not reach later tests.
    Texture::SetAnisoLimits(1, 16);
}

// A super-size request waits for display 0 on the main thread; a read that
// fails leaves nothing written and says so, for every size.
TEST_F(SuperSizeTest, RequestsAreTakenAfterDisplayZeroAndFailedReadsWriteNothing)
{
    camtest::CameraLog log;
    const std::string documents = Sandbox().File("sandbox") + "/Documents/";
    QueueScreenshot("super.png", 2, 1);
    CaptureScreenshotImplementation capture;
    EXPECT_FALSE(capture.IsPending());  // not the present path's
    // Another display's turn neither takes the request nor drops it.
    CaptureScreenshotAfterDisplay(1);
    EXPECT_EQ(m_Device->reads, 0);
    CaptureScreenshotAfterDisplay(0);
    // The file is complete only once the writer has finished, so it is opened after this wait.
    WaitForScreenshotWriter();
    EXPECT_EQ(m_Device->reads, 4);
    FILE* file = fopen((documents + "super.png").c_str(), "rb");
    ASSERT_NE(file, nullptr) << testing::PrintToString(log.All());
    png_image png{};
    // libpng's simplified reader wants a zeroed structure with its version set. Only the header is
    // read, so png_image_free has to release the reader's state.
    png.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_stdio(&png, file));
    EXPECT_EQ(png.width, 200u);
    EXPECT_EQ(png.height, 100u);
    png_image_free(&png);
    fclose(file);
    // Taken once.
    CaptureScreenshotAfterDisplay(0);
    EXPECT_EQ(m_Device->reads, 4);

    struct Case
    {
        const char* name;
        int superSize;
        int failingRead;
    };
    // Failing reads continue the device's count of 4. The plain shot's single read is number 5;
    // the big one starts at 6 and fails at 7, after one sub-render has already succeeded.
    for (const Case& c : {Case{"plain.png", 1, 5}, Case{"big.png", 3, 7}})
    {
        SCOPED_TRACE(c.name);
        m_Device->failingRead = c.failingRead;
        QueueScreenshot(c.name, c.superSize, 1);
        // A plain shot is taken through the present path's object, a super-size one after display
        // 0.
        if (c.superSize < 2)
        {
            ASSERT_TRUE(capture.IsPending());
            capture.Capture();
        }
        else
            CaptureScreenshotAfterDisplay(0);
        WaitForScreenshotWriter();
        // The log is not cleared between the cases, so the second expects both messages.
        EXPECT_EQ(log.Count("Failed to capture screen shot"), c.superSize < 2 ? 1u : 2u);
        EXPECT_EQ(fopen((documents + c.name).c_str(), "rb"), nullptr);
        EXPECT_FALSE(capture.IsPending());
    }
}
}  // namespace
