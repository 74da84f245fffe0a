// Format conversions on the null device: refusals and their messages, the
// pooled temporary, and the device copies out of it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Graphics/CopyTexture.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "tests/Runtime/Graphics/RenderTextureTestSupport.h"

using namespace rendertexturetest;

namespace
{
// Runs format conversions against a device that records its calls, then checks the return value,
// the logged message, the recorded copies and the pool's free count. The environment registers the
// object classes once for the whole program, and the fixture sets the device caps again for each
// test. A test makes its textures, clears the call log, converts, and reads back the recorded
// copies. Clearing after creation matters, because calls made while the textures are set up would
// otherwise be counted as the conversion's.
class ConvertTextureEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTexture2DClass();
        RegisterCubemapClass();
        RegisterTexture2DArrayClass();
        RegisterRenderTextureClass();
        RegisterPlayerSettingsClass();
        RegisterObjectClass(&RendererStandIn::s_TypeRecord, {"Renderer", "", 25, TypeOf<NamedObject>(), false, false},
                            &ProduceObjectOfClass<RendererStandIn>, sizeof(RendererStandIn), "Core");
        InitializeObjectModel();
    }
    void TearDown() override
    {
        // Teardown mirrors set-up: the object model goes first, while the static state is still
        // there, and the static cleanups run last.
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
// Initialising this static is what registers the environment, before main runs. googletest takes
// ownership of the pointer, so nothing here deletes it.
const testing::Environment* const s_ConvertTextureEnvironment = testing::AddGlobalTestEnvironment(new ConvertTextureEnvironment);

class ConvertTextureTest : public RenderTextureTest
{
protected:
    void SetUp() override
    {
        RenderTextureTest::SetUp();
        // The caps are written after the base set-up, so these values are the ones a test sees. 31
        // sets the five low bits of the copy support mask; the test for a device without render
        // texture copies clears bit 4 again.
        GetGraphicsCaps().copyTextureSupport = 31;
        GetGraphicsCaps().has3DAndArrayTextures = true;
        GetGraphicsCaps().maxTextureArraySlices = 64;
        GetGraphicsCaps().maxTextureSize = 4096;
        // DeviceCopies reads this log, so without it the tests would have no copies to inspect.
        m_Device.EnableCallLog(true);
    }
    Texture2D* Make2D(int size, TextureFormat format)
    {
        Texture2D* t = Texture2D::CreateFromCode(0x20, kMemBaseObject);
        // Flags of 0 leave out kTexInitMipChain, so the texture has a single mip. The check is an
        // EXPECT because googletest's ASSERT macros need a function that returns void.
        EXPECT_TRUE(t->InitTexture(size, size, format, 0u));
        m_Objects.push_back(t);
        return t;
    }
    Cubemap* MakeCube(int size)
    {
        Cubemap* c = Cubemap::CreateFromCode(0x20, kMemBaseObject);
        EXPECT_TRUE(c->InitTexture(size, size, kTexFormatRGBA32, 0u));
        m_Objects.push_back(c);
        return c;
    }
    std::vector<std::string> DeviceCopies() const
    {
        std::vector<std::string> out;
        // Only the first 11 characters, the length of "CopyTexture", are compared, so longer names
        // such as CopyTextureElement are collected too. Entries keep the order of the calls.
        for (const GfxCallRecord& r : m_Device.GetCallLog())
            if (std::strncmp(r.name, "CopyTexture", 11) == 0)
                out.push_back(std::string(r.name) + "(" + r.arguments + ")");
        return out;
    }
    // Counts the buffers waiting in the pool for reuse. A temporary that is still held is not
    // counted, which is how the tests notice one that was not given back.
    size_t PooledFree() const { return GetRenderBufferManager().GetTextures().GetFreeDescriptorCount(); }
};

// The arguments after the source's id of one element copy into dst.
std::string ConvertCopyTail(int srcElement, int srcMip, Texture* dst, int dstElement, int dstMip)
{
    // The source of these copies is the pooled temporary, whose id the test does not know, so the
    // text starts at the comma after that id and runs to the closing bracket.
    return ", " + FormatGfxArguments(srcElement, srcMip, dst->GetTextureIDValue(), dstElement, dstMip) + ")";
}
// The size test must come first: with a tail longer than s the subtraction would wrap around and
// compare would throw.
bool EndsWith(const std::string& s, const std::string& tail) { return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0; }
} // namespace

TEST_F(ConvertTextureTest, RefusalsLogOneMessageWithTheirContextAndCopyNothing)
{
    Texture2D* src = Make2D(16, kTexFormatRGBA32);
    Texture2D* dxt = Make2D(16, kTexFormatDXT1);
    Texture2D* rgb565 = Make2D(16, kTexFormatRGB565);
    RenderTexture* rt = Make(16, 16);
    Cubemap* cube = MakeCube(16);
    struct Case
    {
        const char* name;
        // A plain function pointer works because the lambdas capture nothing; each one gets all
        // five objects and uses those its case needs.
        bool (*run)(Texture2D*, Texture2D*, Texture2D*, RenderTexture*, Cubemap*);
        std::string message;
        int context;
    };
    // The expected context is the destination when the destination is refused and the source when
    // the source or the pairing is refused. With a null source there is no object to name, so it
    // is 0.
    const Case cases[] = {
        {"destination format without a render format", [](Texture2D* s, Texture2D* d, Texture2D*, RenderTexture*, Cubemap*) { return ConvertTexture(s, 0, d, 0); },
         "Unsupported destination format in Graphics.ConvertTexture (10). This is likely because the device does not support this format as a "
         "rendertarget format.",
         dxt->GetInstanceID()},
        {"render texture destination", [](Texture2D* s, Texture2D*, Texture2D*, RenderTexture* r, Cubemap*) { return ConvertTexture(s, 0, r, 0); },
         "Graphics.ConvertTexture called with a RenderTexture destination.  Please use Graphics.Blit instead.", rt->GetInstanceID()},
        {"null source", [](Texture2D*, Texture2D*, Texture2D* d, RenderTexture*, Cubemap*) { return ConvertTexture(nullptr, 0, d, 0); },
         "Graphics.CopyTexture called with null source texture", 0},
        {"element out of range", [](Texture2D* s, Texture2D*, Texture2D* d, RenderTexture*, Cubemap*) { return ConvertTexture(s, 1, d, 0); },
         "Graphics.CopyTexture called with invalid source element index (got 1, have 1 elements/layers)", src->GetInstanceID()},
        {"cube face into a 2D texture", [](Texture2D*, Texture2D*, Texture2D* d, RenderTexture*, Cubemap* c) { return ConvertTexture(c, 2, d, 0); },
         "Graphics.ConvertTexture called with unsupported source and destination texture types (src=4 dst=2)", cube->GetInstanceID()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Declared inside the loop so that each case counts its own messages.
        LogCapture capture;
        m_Device.ClearCallLog();
        EXPECT_FALSE(c.run(src, dxt, rgb565, rt, cube));
        // An ASSERT, since the next lines read entry 0.
        ASSERT_EQ(LogCapture::Entries().size(), 1u) << LogLast();
        EXPECT_EQ(LogCapture::Entries()[0].message, c.message);
        EXPECT_EQ(LogCapture::Entries()[0].instanceID, c.context);
        EXPECT_TRUE(DeviceCopies().empty());
    }
    // The refused cube conversion gave its temporary back to the pool.
    EXPECT_EQ(PooledFree(), 1u);

    // A render format the device cannot draw into is refused the same way.
    for (uint32_t& usage : GetGraphicsCaps().formatUsage)
        usage = 0;
    // With all format usage bits cleared, RGB565 is refused too, although the cases above got past
    // the format check with it.
    LogCapture capture;
    EXPECT_FALSE(ConvertTexture(src, 0, rgb565, 0));
    // The 60 characters reach just past the opening bracket and the 7 that names the format; the
    // full wording is compared in the table above.
    EXPECT_EQ(LogLast().substr(0, 60), "Unsupported destination format in Graphics.ConvertTexture (7");
}

TEST_F(ConvertTextureTest, DeviceWithoutRenderTextureCopiesRefusesWithoutContext)
{
    Texture2D* src = Make2D(16, kTexFormatRGBA32);
    Texture2D* dst = Make2D(16, kTexFormatRGB565);
    // 31 & ~16 leaves 15, so only bit 4 is missing. Both textures are otherwise valid, which
    // leaves the cap as the reason for the refusal.
    GetGraphicsCaps().copyTextureSupport = 31 & ~(1 << 4);
    LogCapture capture;
    EXPECT_FALSE(ConvertTexture(src, 0, dst, 0));
    ASSERT_EQ(LogCapture::Entries().size(), 1u);
    EXPECT_EQ(LogCapture::Entries()[0].message, "Graphics.ConvertTexture is not supported on the target device.");
    EXPECT_EQ(LogCapture::Entries()[0].instanceID, 0);
    EXPECT_TRUE(DeviceCopies().empty());
}

TEST_F(ConvertTextureTest, CubeFaceConvertsIntoItsDestinationElementThroughAPooledTemporary)
{
    Cubemap* src = MakeCube(8);
    Cubemap* dst = MakeCube(8);
    m_Device.ClearCallLog();
    {
        // No blit shader is loaded here: the draw is refused, the copy still runs.
        LogCapture capture;
        // Source element 3 and destination element 5 differ, so swapped indices would show in the
        // recorded copy.
        EXPECT_TRUE(ConvertTexture(src, 3, dst, 5));
    }
    const std::vector<std::string> copies = DeviceCopies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].substr(0, 19), "CopyTextureElement(");
    // The temporary is read at element 3, the source's own index, not at element 0.
    EXPECT_TRUE(EndsWith(copies[0], ConvertCopyTail(3, 0, dst, 5, 0))) << copies[0];
    // The temporary went back to the pool and is handed out again next time.
    EXPECT_EQ(PooledFree(), 1u);
    LogCapture capture;
    EXPECT_TRUE(ConvertTexture(src, 1, dst, 1));
    // Still 1 after a second conversion: a temporary that was kept would leave 0, and a newly made
    // one returned beside the first would give 2.
    EXPECT_EQ(PooledFree(), 1u);
}

TEST_F(ConvertTextureTest, MippedDestinationTakesEveryMipOfTheTemporary)
{
    Texture2D* src = Make2D(16, kTexFormatRGBA32);
    Texture2D* dst = Texture2D::CreateFromCode(0x20, kMemBaseObject);
    m_Objects.push_back(dst);
    ASSERT_TRUE(dst->InitTexture(16, 16, kTexFormatRGBA32, kTexInitMipChain));
    // 16, 8, 4, 2 and 1 make five mips.
    ASSERT_EQ(dst->GetMipmapCount(), 5);
    m_Device.ClearCallLog();
    {
        LogCapture capture;
        // The source has one mip, so the other four levels can come only from the temporary.
        EXPECT_TRUE(ConvertTexture(src, 0, dst, 0));
    }
    const std::vector<std::string> copies = DeviceCopies();
    ASSERT_EQ(copies.size(), 5u);
    // Mip m of the temporary must go to mip m of the destination, in rising order.
    for (int m = 0; m < 5; ++m)
        EXPECT_TRUE(EndsWith(copies[size_t(m)], ConvertCopyTail(0, m, dst, 0, m))) << copies[size_t(m)];
}

// An array source is drawn by nothing: what the temporary holds is copied
// and the call reports success.
TEST_F(ConvertTextureTest, ArraySourceCopiesTheUndrawnTemporary)
{
    Texture2DArray* src = static_cast<Texture2DArray*>(ProduceObjectOfClass<Texture2DArray>(kMemBaseObject, ObjectCreationMode(0)));
    Object::AllocateAndAssignInstanceID(src);
    src->Reset();
    m_Objects.push_back(src);
    // Three layers make element 2, used below, the last valid one.
    ASSERT_TRUE(src->InitTexture(8, 8, 3, kTexFormatRGBA32, false));
    Texture2D* dst = Make2D(8, kTexFormatRGBA32);
    m_Device.ClearCallLog();
    LogCapture capture;
    EXPECT_TRUE(ConvertTexture(src, 2, dst, 0));
    EXPECT_TRUE(LogCapture::Entries().empty()) << LogLast();
    ASSERT_EQ(DeviceCopies().size(), 1u);
    EXPECT_TRUE(EndsWith(DeviceCopies()[0], ConvertCopyTail(2, 0, dst, 0, 0))) << DeviceCopies()[0];
}

// The temporary is shaped by the destination; its sRGB reading and the
// device's sRGB writes follow a linear project's sRGB destinations, and the
// device's write state comes back afterwards.
TEST_F(ConvertTextureTest, TemporaryFollowsTheDestinationAndItsColourSpace)
{
    PlayerSettings* settings =
        static_cast<PlayerSettings*>(Object::Produce(TypeOf<PlayerSettings>(), TypeOf<PlayerSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    settings->Reset();
    // Installed as the player settings manager so that the conversion finds the colour space set
    // for each case.
    SetManagerPtrInContext(kPlayerSettings, settings);
    Texture2D* src = Make2D(16, kTexFormatRGBA32);
    Texture2D* dst = Texture2D::CreateFromCode(0x20, kMemBaseObject);
    m_Objects.push_back(dst);
    // 32 x 8 in RGB565 with mips differs from the 16 x 16 RGBA32 source in size, format and mip
    // count, so a temporary shaped by the source would fail the checks.
    ASSERT_TRUE(dst->InitTexture(32, 8, kTexFormatRGB565, kTexInitMipChain));
    // Marks the destination as sRGB. The first two cases share it and differ only in the project's
    // colour space, so that alone decides the sRGB flag.
    dst->SetStoredColorSpace(1);
    Cubemap* cubeSrc = MakeCube(8);
    Cubemap* cubeDst = MakeCube(8);
    struct Case
    {
        const char* name;
        int activeColorSpace;
        Texture *source, *destination;
        int width, height, colorFormat, dimension;
        bool sRGB, mips;
    };
    const Case cases[] = {
        {"linear project, sRGB destination", 1, src, dst, 32, 8, kRTFormatRGB565, kTexDim2D, true, true},
        {"gamma project", 0, src, dst, 32, 8, kRTFormatRGB565, kTexDim2D, false, true},
        {"cube into cube", 0, cubeSrc, cubeDst, 8, 8, kRTFormatARGB32, kTexDimCUBE, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        settings->m_ActiveColorSpace = c.activeColorSpace;
        m_Device.ClearCallLog();
        LogCapture capture;
        // Returns the temporary before anything is copied out of it. The caller now holds it and
        // must release it, as the end of the loop does.
        RenderTexture* temp = ConvertTextureIntoTemporary(c.source, 0, c.destination, 0);
        ASSERT_NE(temp, nullptr);
        const RenderTextureDesc& desc = temp->GetRenderTextureDesc();
        EXPECT_EQ(desc.width, c.width);
        EXPECT_EQ(desc.height, c.height);
        EXPECT_EQ(desc.colorFormat, c.colorFormat);
        EXPECT_EQ(desc.dimension, int(c.dimension));
        EXPECT_EQ(desc.depthBufferFormat, 0);
        EXPECT_EQ((desc.flags & kRTFlagSRGB) != 0, c.sRGB);
        EXPECT_EQ((desc.flags & kRTFlagMipMap) != 0, c.mips);
        EXPECT_EQ(desc.flags & kRTFlagAutoGenerateMips, 0u);
        std::vector<std::string> writes;
        for (const GfxCallRecord& r : m_Device.GetCallLog())
            if (std::strcmp(r.name, "SetSRGBWrite") == 0)
                writes.push_back(r.arguments);
        // The first write sets the state for the draw and the second restores it. The linear case
        // gives true then false; the others give false twice.
        const std::vector<std::string> expected = {c.sRGB ? "true" : "false", "false"};
        EXPECT_EQ(writes, expected);
        GetRenderBufferManager().GetTextures().ReleaseTempBuffer(temp);
    }
    // The context lets go of the settings before they are destroyed, so it never holds a dangling
    // pointer.
    SetManagerPtrInContext(kPlayerSettings, nullptr);
    DestroySingleObject(settings);
}
