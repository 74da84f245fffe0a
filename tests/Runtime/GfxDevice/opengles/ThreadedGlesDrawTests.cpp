// One instanced draw script on a real ES 3 context of Mesa's software
// rasteriser, performed on the GLES device directly, through the forwarding
// client and through the recording client with its render thread: the
// material and global values, the per-draw matrices and the bound instance
// count must reach the device alike, so the pixels are the same.
#include "Runtime/GfxDevice/GfxSharedObjects.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesFramebuffers.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "tests/Runtime/GfxDevice/opengles/GlesModeDevice.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "platform/gl/EAGLContext.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <memory>
#include <string>
#include <vector>

namespace threadedglesdraw
{

// Instances step by _Step; the green channel is scaled by the instancing
// array size the bound instance count compiles in (2 by default on this
// driver, 4 once four instances are bound).
const char kThreadedDrawProgram[] = R"(
#ifdef VERTEX
#version 300 es
#define ZERUZ_RUNTIME_INSTANCING_ARRAY_SIZE 2
// ZERUZ_RUNTIME_INSTANCING_ARRAY_SIZE
in vec4 in_POSITION0;
uniform mat4 zeruz_ObjectToWorld;
uniform vec4 _Step;
out float v_Level;
void main()
{
    gl_Position = zeruz_ObjectToWorld * in_POSITION0 + vec4(_Step.xy * float(gl_InstanceID), 0.0, 0.0);
    v_Level = float(ZERUZ_RUNTIME_INSTANCING_ARRAY_SIZE) * 0.25;
}
#endif
#ifdef FRAGMENT
#version 300 es
precision highp float;
uniform vec4 _Color;
in float v_Level;
out vec4 fragColor;
void main() { fragColor = vec4(_Color.r, _Color.g * v_Level, _Color.b, 1.0); }
#endif
)";

Matrix4x4f ThreadedDrawTranslation(float x, float y)
{
    Matrix4x4f m;
    m.SetIdentity();
    m.m_Data[12] = x;
    m.m_Data[13] = y;
    return m;
}

uint32_t ThreadedDrawRgba(uint32_t r, uint32_t g, uint32_t b)
{
    return r | (g << 8) | (b << 16) | (0xFFu << 24);
}

// The 32x32 target after the script, row by row from the bottom; empty when
// no device could be made.  With a play sheet (client modes only) the first
// draw is recorded into a display list and played with that sheet.
std::vector<uint32_t> RunThreadedDrawScript(int mode, const ShaderPropertySheet* playSheet = nullptr)
{
    std::vector<uint32_t> pixels;
    GlesModeDevice modeDevice(mode);
    if (!modeDevice.Ready())
        return pixels;
    GfxDevice* device = &modeDevice.Device();
    GfxDeviceGLES* real = &modeDevice.Real();
    GfxDeviceClient* client = modeDevice.Client();

    RenderSurfaceBase* target = device->CreateRenderColorSurface(AllocateTextureID(), 32, 32, 1, 1, 2, 8, 0);
    GpuProgramCreationParams params;
    const std::string code = kThreadedDrawProgram;
    GpuProgram* program = device->CreateGpuProgram(4, code.data(), code.size(), AsGpuProgramParameters(&params));
    const float quad[] = {-0.25f, -0.25f, 0, 0.25f, -0.25f, 0, -0.25f, 0.25f, 0, 0.25f, 0.25f, 0};
    GfxBufferDesc desc;
    desc.size = sizeof(quad);
    GfxBuffer* vertices = device->CreateBuffer(desc);
    device->InitializeBuffer(vertices, quad, sizeof(quad));
    VertexChannelsInfo layout = {};
    layout.channels[0] = ChannelInfo{0, 0, 0, 3};
    VertexDeclaration* decl = device->GetVertexDeclaration(layout);

    RenderTargetSetup setup;
    setup.color[0] = target;
    setup.colorCount = 1;
    setup.depthSlice = -1;
    device->SetRenderTargets(setup);
    device->SetViewport(RectInt{0, 0, 32, 32});
    GfxRasterState noCull;
    noCull.cullMode = 0;
    device->SetRasterState(device->CreateRasterState(noCull));
    device->Clear(1, GfxColor(0, 0, 1, 1), 1, 0);

    // The colour from the material, the step from the global sheet.
    ShaderPropertySheet material(kMemShader), global(kMemShader), cyan(kMemShader);
    material.SetVector(FastPropertyName("_Color"), ShaderVector4f{1, 1, 0, 1}, 0);
    global.SetVector(FastPropertyName("_Step"), ShaderVector4f{0.5f, 0, 0, 0}, 0);
    global.SetVector(FastPropertyName("_Color"), ShaderVector4f{1, 0, 1, 1}, 0);
    cyan.SetVector(FastPropertyName("_Color"), ShaderVector4f{0, 1, 1, 1}, 0);
    const ConstantBufferHandle none = 0;
    device->BindConstantBuffers(&none, &none, 0, 4);
    dynamic_array<uint8_t> packed(kMemTempAlloc);
    const bool asList = client != nullptr && playSheet != nullptr;
    if (asList)
    {
        EXPECT_TRUE(client->PushRecordingContext());
    }
    modeDevice.SetProgram(program, material, global, packed);
    // Two instances at the top left, one at the bottom right in cyan.
    const VertexStreamSource stream{vertices, 12};
    DrawBuffersRange range = {};
    range.topology = 1;
    range.vertexCount = 4;
    range.instanceCount = 2;
    device->SetWorldMatrix(ThreadedDrawTranslation(-0.5f, 0.5f));
    device->DrawBuffers(nullptr, kIndexFormat16, &stream, 1, &range, 1, decl);
    if (asList)
    {
        ThreadedDisplayList* list = nullptr;
        EXPECT_TRUE(client->PopRecordingContext(&list, &global));
        if (list != nullptr)
        {
            list->Call(playSheet);
            list->Release();
        }
    }
    device->ApplyShaderProperties(cyan);
    device->SetWorldMatrix(ThreadedDrawTranslation(0.5f, -0.5f));
    range.instanceCount = 1;
    device->DrawBuffers(nullptr, kIndexFormat16, &stream, 1, &range, 1, decl);
    device->BindConstantBuffers(nullptr, nullptr, 0, 0);
    if (client != nullptr)
        client->AcquireThreadOwnership();

    pixels = modeDevice.ReadPixels(target, 0, 0, 32, 32);
    real->SetShadersThreadable(nullptr, nullptr);
    delete program;
    if (client != nullptr)
        client->ReleaseThreadOwnership();

    device->DestroyRenderSurface(&target);
    device->DeleteBuffer(vertices);
    return pixels;
}

TEST(GlesThreadedDraws, ValuesMatricesAndInstanceCountReachTheDeviceInEveryMode)
{
    ASSERT_TRUE(IsEGLAvailable()) << "EGL with Mesa's surfaceless platform is needed";
    if (!ArePropertyNamesInitialized())
        InitPropertyNames();
    const std::vector<uint32_t> direct = RunThreadedDrawScript(kGfxThreadingModeDirect);
    ASSERT_EQ(direct.size(), 32u * 32u);
    // The quad spans 8 pixels; x and y from the bottom left.
    const uint32_t blue = ThreadedDrawRgba(0, 0, 255), yellow = ThreadedDrawRgba(255, 255, 0),
                   cyan = ThreadedDrawRgba(0, 255, 255);
    struct Probe
    {
        int x, y;
        uint32_t colour;
        const char* what;
    };
    const Probe probes[] = {
        {8, 24, yellow, "first instance, material colour at four instances"},
        {16, 24, yellow, "second instance, stepped by the global value"},
        {4, 20, yellow, "first instance's corner"},
        {3, 24, blue, "left of the first instance"},
        {24, 24, blue, "no third instance"},
        {24, 8, cyan, "second draw, its own matrix and colour"},
        {8, 8, blue, "nothing at the bottom left"},
        {16, 16, blue, "nothing at the centre"},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(direct[static_cast<size_t>(p.y * 32 + p.x)], p.colour) << p.what;
    for (int mode : {kGfxThreadingModeNonThreaded, kGfxThreadingModeThreaded})
    {
        const std::vector<uint32_t> other = RunThreadedDrawScript(mode);
        ASSERT_EQ(other.size(), direct.size()) << "mode " << mode;
        size_t differing = 0;
        for (size_t i = 0; i < direct.size(); ++i)
            differing += direct[i] != other[i] ? 1 : 0;
        EXPECT_EQ(differing, 0u) << "mode " << mode;
        for (const Probe& p : probes)
            EXPECT_EQ(other[static_cast<size_t>(p.y * 32 + p.x)], p.colour) << p.what << ", mode " << mode;
    }
}
// The active target read into an image on the main thread: the recording
// client hands the read to its render thread and waits for the bytes, as
// the device does them directly.
TEST(GlesThreadedDraws, AnImageReadBackOfTheActiveTargetReturnsItsPixelsInEveryMode)
{
    ASSERT_TRUE(IsEGLAvailable()) << "EGL with Mesa's surfaceless platform is needed";
    if (!ArePropertyNamesInitialized())
        InitPropertyNames();
    for (int mode : {kGfxThreadingModeDirect, kGfxThreadingModeNonThreaded, kGfxThreadingModeThreaded})
    {
        GlesModeDevice modeDevice(mode);
        ASSERT_TRUE(modeDevice.Ready()) << "mode " << mode;
        GfxDevice& device = modeDevice.Device();
        RenderSurfaceBase* target = device.CreateRenderColorSurface(AllocateTextureID(), 4, 4, 1, 1, 2, 8, 0);
        RenderTargetSetup setup;
        setup.color[0] = target;
        setup.colorCount = 1;
        setup.depthSlice = -1;
        device.SetRenderTargets(setup);
        device.SetViewport(RectInt{0, 0, 4, 4});
        device.Clear(1, GfxColor(1, 0.5f, 0, 1), 1, 0);
        std::vector<uint8_t> bytes(4 * 4 * 4, 0xEE);
        ImageReference image(4, 4, 16, kTexFormatRGBA32, bytes.data());
        EXPECT_TRUE(device.ReadbackImage(image, 0, 0, 4, 4, 0, 0)) << "mode " << mode;
        for (size_t i = 0; i < bytes.size(); i += 4)
        {
            EXPECT_EQ(bytes[i], 255) << "mode " << mode;
            EXPECT_NEAR(bytes[i + 1], 128, 1) << "mode " << mode;
            EXPECT_EQ(bytes[i + 2], 0) << "mode " << mode;
            EXPECT_EQ(bytes[i + 3], 255) << "mode " << mode;
        }
        device.DestroyRenderSurface(&target);
    }
}

// Values the list took from the global sheet are patched from the sheet of
// each play (the end of recording plays it once with the recorded sheet);
// the material's stay as recorded.
TEST(GlesThreadedDraws, RecordedBindingsTakeTheGlobalValuesOfThePlay)
{
    ASSERT_TRUE(IsEGLAvailable()) << "EGL with Mesa's surfaceless platform is needed";
    if (!ArePropertyNamesInitialized())
        InitPropertyNames();
    ShaderPropertySheet played(kMemShader);
    played.SetVector(FastPropertyName("_Step"), ShaderVector4f{0, -0.5f, 0, 0}, 0);
    played.SetVector(FastPropertyName("_Color"), ShaderVector4f{1, 0, 1, 1}, 0);
    const uint32_t blue = ThreadedDrawRgba(0, 0, 255), yellow = ThreadedDrawRgba(255, 255, 0),
                   cyan = ThreadedDrawRgba(0, 255, 255);
    for (int mode : {kGfxThreadingModeNonThreaded, kGfxThreadingModeThreaded})
    {
        const std::vector<uint32_t> pixels = RunThreadedDrawScript(mode, &played);
        ASSERT_EQ(pixels.size(), 32u * 32u) << "mode " << mode;
        EXPECT_EQ(pixels[24 * 32 + 8], yellow) << "first instance, mode " << mode;
        EXPECT_EQ(pixels[24 * 32 + 16], yellow) << "stepped right when played at the end of recording, mode " << mode;
        EXPECT_EQ(pixels[16 * 32 + 8], yellow) << "stepped down when played with the second sheet, mode " << mode;
        EXPECT_EQ(pixels[16 * 32 + 16], blue) << "no other step, mode " << mode;
        EXPECT_EQ(pixels[24 * 32 + 24], blue) << "no third instance, mode " << mode;
        EXPECT_EQ(pixels[8 * 32 + 24], cyan) << "the draw after the list, mode " << mode;
    }
}
// The GLES device keeps its projection upright in a flippable texture, so
// the client's mirror must give the main thread the same device projection
// and flag as the device itself, in every threading mode.
TEST(GlesThreadedDraws, TheMirrorsDeviceProjectionIsTheDevicesOwnUnderAnInvertRequest)
{
    ASSERT_TRUE(IsEGLAvailable()) << "EGL with Mesa's surfaceless platform is needed";
    Matrix4x4f projection;
    projection.SetIdentity();
    projection.m_Data[5] = 2.0f;
    projection.m_Data[13] = 0.25f;
    std::vector<float> expected;
    for (int mode : {kGfxThreadingModeDirect, kGfxThreadingModeNonThreaded, kGfxThreadingModeThreaded})
    {
        GlesModeDevice modeDevice(mode);
        ASSERT_TRUE(modeDevice.Ready()) << "mode " << mode;
        GfxDevice& device = modeDevice.Device();
        device.SetInvertProjectionMatrix(true);
        device.SetProjectionMatrix(projection);
        const Matrix4x4f& deviceProjection = device.GetDeviceProjectionMatrix();
        const std::vector<float> got(deviceProjection.m_Data, deviceProjection.m_Data + 16);
        EXPECT_FALSE(device.GetInvertProjectionMatrix()) << "mode " << mode;
        EXPECT_EQ(device.GetProjectionFlipSign(), 1.0f) << "mode " << mode;
        EXPECT_EQ(got[5], 2.0f) << "the y row stays upright, mode " << mode;
        if (expected.empty())
            expected = got;
        else
            EXPECT_EQ(got, expected) << "mode " << mode;
    }
}
}  // namespace threadedglesdraw
