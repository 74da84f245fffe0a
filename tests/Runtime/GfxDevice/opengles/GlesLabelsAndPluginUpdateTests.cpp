// The GLES device's debug labels, native handles, stereo draw buffer, vertex
// declarations and plug-in texture updates on a real ES 3 context of Mesa's
// software rasteriser: labels read back through glGetObjectLabel, updates
// read back from the texture.
#include "MesaGfxDevice.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GlesBuffers.h"
#include "Runtime/GfxDevice/opengles/GlesSurfaceStorage.h"
#include "Runtime/GfxDevice/opengles/GlesVertexDeclarations.h"
#include "Runtime/Memory/MemoryManager.h"
#include "tests/Runtime/Utilities/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Each test builds its own MesaGfxDevice and stops at once if that fails. It then drives the
// device through its calls and checks the outcome on the GL side or in the device's own records.
// Callbacks cannot hand anything back to a test directly, so what they see travels through static
// state, the caught draw buffers and g_Plugin. That state outlives a test and is reset before each
// use.
constexpr int kRGBA8 = 8;  // graphics format R8G8B8A8_UNorm, 4 bytes a pixel
// At 4 bytes a pixel a 4 x 4 image is 64 bytes. The label test also uses that image as the source
// of its 64-byte buffer, so a smaller size here would make the buffer upload read past the vector.
constexpr int kSize = 4;

// Only a message equal to the whole text counts, so one with another number in it is not taken for
// a match.
size_t CountLogged(const std::string& text)
{
    size_t n = 0;
    for (const CapturedLog& e : LogCapture::Entries())
        n += e.message == text;
    return n;
}

std::string LabelOf(GlesFunctionTable& gl, GLenum kind, uint32_t name)
{
    // The buffer holds 127 characters and the terminator, and GL cuts a longer label to fit. If
    // the call fails, length stays 0 and the result is an empty string, which no expected label
    // equals.
    char text[128] = {};
    GLsizei length = 0;
    gl.glGetObjectLabel(kind, name, sizeof text, &length, text);
    return std::string(text, static_cast<size_t>(length));
}

TEST(GlesDeviceLabels, TextureRenderSurfaceAndBufferCarryTheirNames)
{
    MesaGfxDevice mesa;
    ASSERT_NO_FATAL_FAILURE(mesa.Create());
    GfxDeviceGLES& device = *mesa.Device();
    GlesFunctionTable& gl = mesa.GL();
    // The label entry is a pointer in the table, so it is checked here before LabelOf calls
    // through it.
    ASSERT_NE(gl.glGetObjectLabel, nullptr) << "Mesa's ES 3 context has KHR debug";

    const std::vector<uint8_t> pixels(kSize * kSize * 4, 0x40);
    const TextureID texture = AllocateTextureID();
    device.UploadTexture2D(texture, 2, pixels.data(), pixels.size(), kSize, kSize, kRGBA8, 1, 0);
    device.SetTextureName(texture, "Probe Texture");

    RenderSurfaceBase* surface = device.CreateRenderColorSurface(AllocateTextureID(), kSize, kSize, 1, 1, 2, kRGBA8, 0);
    ASSERT_NE(surface, nullptr);
    device.SetRenderSurfaceDebugName(surface, "Probe Surface");

    GfxBufferDesc desc;
    desc.size = 64;
    GfxBuffer* buffer = device.CreateBuffer(desc);
    device.InitializeBuffer(buffer, pixels.data(), 64);
    device.SetBufferDebugName(buffer, "Probe Buffer");

    // The native pointer is the GL texture name widened to pointer size. It is turned back into a
    // number and must not be dereferenced.
    const uint32_t textureName = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(device.GetNativeTexturePointer(texture)));
    // A surface is labelled on the texture behind it, so the GL name comes from the record of the
    // surface's texture id.
    const GlesTextureRecord* surfaceTexture = GetResource(surface->textureID);
    ASSERT_NE(surfaceTexture, nullptr);
    auto* glesBuffer = static_cast<BufferGLES*>(buffer);
    ASSERT_NE(glesBuffer->data, nullptr);
    EXPECT_EQ(LabelOf(gl, GL_TEXTURE, textureName), "Probe Texture");
    EXPECT_EQ(LabelOf(gl, GL_TEXTURE, surfaceTexture->name), "Probe Surface");
    EXPECT_EQ(LabelOf(gl, GL_BUFFER, glesBuffer->data->name), "Probe Buffer");
    // A GL error stays set until it is read, so this one check covers the labelling and the
    // read-back calls before it.
    EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));

    device.DeleteBuffer(buffer);
    device.DestroyRenderSurface(&surface);
    device.DeleteTexture(texture);
}

TEST(GlesDeviceNativeHandles, BufferPointerIsItsGlNameAndNullWithoutABuffer)
{
    MesaGfxDevice mesa;
    ASSERT_NO_FATAL_FAILURE(mesa.Create());
    GfxDeviceGLES& device = *mesa.Device();
    EXPECT_EQ(device.GetNativeBufferPointer(nullptr), nullptr);

    const std::vector<uint8_t> bytes(64, 0x11);
    GfxBufferDesc desc;
    desc.size = 64;
    GfxBuffer* buffer = device.CreateBuffer(desc);
    device.InitializeBuffer(buffer, bytes.data(), 64);
    auto* glesBuffer = static_cast<BufferGLES*>(buffer);
    ASSERT_NE(glesBuffer->data, nullptr);
    const auto name = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(device.GetNativeBufferPointer(buffer)));
    // GL never hands out 0 as a buffer name. Without this check, a handle and a record that were
    // both 0 would pass the comparison below.
    EXPECT_NE(name, 0u);
    EXPECT_EQ(name, glesBuffer->data->name);
    device.DeleteBuffer(buffer);
}

// The draw buffers the stereo target asks for, caught in place of the
// driver's entry point.
std::vector<std::vector<GLenum>>& CaughtDrawBuffers()
{
    // A GL entry point has no user argument, so the hook and the test meet in this static list.
    static std::vector<std::vector<GLenum>> caught;
    return caught;
}
// The list is copied because the caller's array need not outlive the call. Nothing is passed on to
// the driver, so the eye buffers, which ES does not accept as draw buffers, raise no GL error.
void GL_APIENTRY CatchDrawBuffers(GLsizei n, const GLenum* buffers)
{
    CaughtDrawBuffers().emplace_back(buffers, buffers + n);
}

TEST(GlesDeviceStereoTarget, EyeZeroDrawsIntoTheLeftBackBufferAnyOtherIntoTheRight)
{
    MesaGfxDevice mesa;
    ASSERT_NO_FATAL_FAILURE(mesa.Create());
    GfxDeviceGLES& device = *mesa.Device();
    // This is a reference to the device's own table, so the hook set below is what the device
    // calls. A copy would leave the device on the driver's entry.
    GlesFunctionTable& gl = device.GetFunctionTable();
    ASSERT_LT(gl.Caps().gles.level, 5) << "Mesa's context is an ES one: the list form is used";
    auto* const real = gl.glDrawBuffers;
    gl.glDrawBuffers = &CatchDrawBuffers;
    CaughtDrawBuffers().clear();
    // Going back to eye 0 after eye 1 shows that the left buffer is asked for again, and 7 shows
    // that any eye but 0 means the right one. Each call must yield one list holding one buffer.
    for (int eye : {0, 1, 0, 7})
        device.SetStereoTarget(eye);
    // The real entry goes back before the check and before the device is destroyed, so later calls
    // reach the driver again.
    gl.glDrawBuffers = real;
    const GLenum left = 0x0402, right = 0x0403;  // GL_BACK_LEFT, GL_BACK_RIGHT
    const std::vector<std::vector<GLenum>> expected = {{left}, {right}, {left}, {right}};
    EXPECT_EQ(CaughtDrawBuffers(), expected);
}

TEST(GlesDeviceVertexDeclarations, OneGraphicsDeviceBlockPerLayoutHoldingTheLayout)
{
    MesaGfxDevice mesa;
    ASSERT_NO_FATAL_FAILURE(mesa.Create());
    GfxDeviceGLES& device = *mesa.Device();
    VertexChannelsInfo layout;
    // The whole struct is zeroed, any padding included, because the layout is compared byte by
    // byte with memcmp further down.
    std::memset(static_cast<void*>(&layout), 0, sizeof layout);
    layout.channels[0] = ChannelInfo{0, 0, 0, 3};
    // The second number is the byte offset: channel 0 takes three 4-byte floats, so channel 4
    // starts at 12.
    layout.channels[4] = ChannelInfo{0, 12, 0, 2};
    VertexDeclaration* declaration = device.GetVertexDeclaration(layout);
    ASSERT_NE(declaration, nullptr);
    // Asking again with an equal layout must give the same pointer, not a second block with the
    // same contents.
    EXPECT_EQ(device.GetVertexDeclaration(layout), declaration);
    auto* gles = dynamic_cast<VertexDeclarationGLES*>(declaration);
    ASSERT_NE(gles, nullptr);
    EXPECT_EQ(std::memcmp(&gles->channels, &layout, sizeof layout), 0);
    // Graphics-device memory, not the process heap: seen where the labels
    // have allocators of their own (the labelled run of the suite).
    if (!GetMemoryManager().IsMallocOnly())
    {
        EXPECT_TRUE(GetMemoryManager().GetAllocator(kMemGfxDevice)->Contains(declaration));
    }
}

// What the test plug-in saw and what it hands back.
struct PluginState
{
    std::vector<int> events;
    uint32_t format = 0, width = 0, height = 0, bytesPerPixel = 0;
    uint32_t userValue = 0;
    // It starts as a non-null marker, so the later check for null passes only if the plug-in
    // really ran and found the record's data cleared.
    const void* dataAtBegin = reinterpret_cast<const void*>(1);
    std::vector<uint8_t> image;  // handed over at the begin event when not empty
};
PluginState g_Plugin;

bool TestPlugin(int event, void* data)
{
    auto* record = static_cast<GfxTextureUpdateRecord*>(data);
    g_Plugin.events.push_back(event);
    // 7 and 9 open an update, for a texture id and for a render surface; 8 and 10 close it and are
    // only noted. Data() is read before SetData, so dataAtBegin keeps what the device had put
    // there.
    if (event == 7 || event == 9)
    {
        g_Plugin.format = record->Field(0);
        g_Plugin.width = record->Field(1);
        g_Plugin.height = record->Field(2);
        g_Plugin.bytesPerPixel = record->Field(3);
        g_Plugin.userValue = record->UserValue();
        g_Plugin.dataAtBegin = record->Data();
        // The record gets a pointer into g_Plugin.image, not a copy made here, so the vector must
        // stay unchanged until the device has finished the update.
        if (!g_Plugin.image.empty())
            record->SetData(g_Plugin.image.data());
    }
    return true;
}

// Both layouts: a texture id, or a render surface as the render-buffer
// handle; with and without an image from the plug-in; ids the device does
// not know.
TEST(GlesDevicePluginTextureUpdate, FillsTheRecordUploadsLevelZeroBetweenItsEvents)
{
    MesaGfxDevice mesa;
    ASSERT_NO_FATAL_FAILURE(mesa.Create());
    GfxDeviceGLES& device = *mesa.Device();
    enum Target
    {
        kTexture,
        kSurface,
        kUnknownId,
        kOutOfRangeId,
    };
    struct Case
    {
        const char* name;
        Target target;
        bool givesImage;
        // The events expected in order; an empty list means that the plug-in must not be called at
        // all.
        std::vector<int> events;
    };
    const Case cases[] = {
        {"texture id, image", kTexture, true, {7, 8}},
        {"texture id, no image", kTexture, false, {7, 8}},
        {"render buffer, image", kSurface, true, {9, 10}},
        {"unknown id", kUnknownId, true, {}},
        {"id past the map", kOutOfRangeId, true, {}},
    };
    const uint8_t before = 0x20;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> initial(kSize * kSize * 4, before);
        const TextureID texture = AllocateTextureID();
        device.UploadTexture2D(texture, 2, initial.data(), initial.size(), kSize, kSize, kRGBA8, 1, 0);
        RenderSurfaceBase* surface = device.CreateRenderColorSurface(AllocateTextureID(), kSize, kSize, 1, 1, 2, kRGBA8, 0);
        ASSERT_NE(surface, nullptr);
        // The surface starts as the texture does, so either target reads the same before.
        device.UploadTextureSubData2D(surface->textureID, initial.data(), initial.size(), 0, 0, 0, kSize, kSize, kRGBA8);

        g_Plugin = PluginState();
        // Each pixel differs, so a shifted or flipped upload shows. Pixel 3, for example, is {48,
        // 207, 3, 255}, and i stops at 15, which keeps i * 16 at 240 or less.
        if (c.givesImage)
            for (int i = 0; i < kSize * kSize; ++i)
                g_Plugin.image.insert(g_Plugin.image.end(), {uint8_t(i * 16), uint8_t(255 - i * 16), uint8_t(i), 255});
        GfxTextureUpdateRecord record;
        // The first byte chooses how the identifier is read: 1 for a render surface pointer, 0 for
        // a texture id.
        record.bytes[0] = c.target == kSurface ? 1 : 0;
        record.SetUserValue(0xC0FFEEu);
        record.SetData(reinterpret_cast<void*>(2));  // the device clears it before the plug-in sees it
        // The two cases with ids the device does not know read this texture as well, which must
        // still be 0x20 throughout.
        TextureID read = texture;
        switch (c.target)
        {
            case kTexture: record.SetIdentifier(texture.m_ID); break;
            case kSurface:
                record.SetIdentifier(reinterpret_cast<uintptr_t>(surface));
                read = surface->textureID;
                break;
            // A freshly allocated id is within range but has no texture behind it, so the update
            // ends without an event and without the range message.
            case kUnknownId: record.SetIdentifier(AllocateTextureID().m_ID); break;
            // 0x100000 is 1048576, one past the highest id of 1048575, so it takes the path that
            // logs the range message once.
            case kOutOfRangeId: record.SetIdentifier(0x100000u); break;
        }
        LogCapture log;
        device.IssuePluginCustomTextureUpdate(&TestPlugin, record);
        EXPECT_EQ(g_Plugin.events, c.events);
        EXPECT_EQ(CountLogged("Resource ID out of range in GetResource: 1048576 (max is 1048575)"), c.target == kOutOfRangeId ? 1u : 0u);
        if (!c.events.empty())
        {
            EXPECT_EQ(g_Plugin.format, uint32_t(kRGBA8));
            EXPECT_EQ(g_Plugin.width, uint32_t(kSize));
            EXPECT_EQ(g_Plugin.height, uint32_t(kSize));
            EXPECT_EQ(g_Plugin.bytesPerPixel, 4u);
            EXPECT_EQ(g_Plugin.userValue, 0xC0FFEEu);
            EXPECT_EQ(g_Plugin.dataAtBegin, nullptr);
        }
        // An image alone is not enough: the unknown ids have one ready, but the plug-in is never
        // asked for it. Without an image the record's data stays null and the old pixels must
        // remain.
        const bool uploaded = c.givesImage && !c.events.empty();
        const std::vector<uint8_t> pixels = mesa.ReadTexture(read, kSize, kSize);
        EXPECT_EQ(pixels, uploaded ? g_Plugin.image : initial);
        device.DestroyRenderSurface(&surface);
        device.DeleteTexture(texture);
    }
}
}  // namespace
