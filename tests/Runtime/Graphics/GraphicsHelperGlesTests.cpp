// Clears on the GLES device over Mesa's software rasteriser, with the
// internal clear shader packed from data/ by the shader packer and served
// as the built-in resource.
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/BuiltinResources/BuiltinResourceManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesFramebuffers.h"
#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "platform/gl/GLESCallRecorder.h"
#include "tests/Runtime/GfxDevice/opengles/MesaGfxDevice.h"
#include "tests/Runtime/GfxDevice/opengles/MesaPackedShader.h"
#include "tests/Runtime/Graphics/GlesClearShaderTest.h"
#include "tests/Runtime/Shaders/ShaderRuntimeSupport.h"
#include "tools/shaderpacker/ShaderPacker.h"

namespace
{
using namespace runtimetest;

class GlesClear : public GlesClearShaderTest
{
};
}  // namespace

TEST_F(GlesClear, AHalfViewportWithoutScissoredClearsDrawsTheClearShadersPass)
{
    ASSERT_EQ(Shader::GetClearShader(), m_Clear);
    ASSERT_EQ(m_Clear->GetShaderFormShader()->subShaders[0]->passes.size(), 8u);
    PassApplyContext context;
    context.globalProperties = &m_Global;
    // The whole target: one device clear, the scissor test left alone.
    StartGLESCallRecording();
    GraphicsHelper::Clear(7, GfxColor(1, 0, 0, 1), 1.0f, 0, context);
    const std::vector<std::string> whole = StopGLESCallRecording();
    EXPECT_EQ(Calls(whole, {"glClear("}).size(), 1u);
    EXPECT_TRUE(Calls(whole, {"glEnable(3089)", "glDisable(3089)"}).empty());
    EXPECT_EQ(Pixel(kSize - 1, kSize - 1), kRed);

    GetGraphicsCaps().noScissoredClear = true;
    m_Device->SetViewport(RectInt{0, 0, kSize / 2, kSize});
    StartGLESCallRecording();
    GraphicsHelper::Clear(1, GfxColor(0, 1, 0, 1), 1.0f, 0, context);
    const std::vector<std::string> half = StopGLESCallRecording();
    EXPECT_TRUE(Calls(half, {"glClear("}).empty());
    EXPECT_EQ(Calls(half, {"glDrawArrays(", "glDrawElements("}).size(), 1u);
    const int probes[][2] = {{0, 0}, {kSize / 2 - 1, kSize - 1}, {kSize / 4, kSize / 2}};
    for (const auto& p : probes)
        EXPECT_EQ(Pixel(p[0], p[1]), kGreen) << p[0] << "," << p[1];
    const int outside[][2] = {{kSize / 2, 0}, {kSize - 1, kSize - 1}, {3 * kSize / 4, kSize / 2}};
    for (const auto& p : outside)
        EXPECT_EQ(Pixel(p[0], p[1]), kRed) << p[0] << "," << p[1];

    // Flags 0 pick pass 0, which writes no colour.
    GraphicsHelper::Clear(0, GfxColor(0, 0, 1, 1), 1.0f, 0, context);
    EXPECT_EQ(Pixel(kSize / 4, kSize / 2), kGreen);
    EXPECT_EQ(Pixel(3 * kSize / 4, kSize / 2), kRed);
}

// The quad is drawn with the winding a mirrored camera inverted put back
// (and the inversion restored after it); a stereo target is cleared through
// the shader even when the viewport covers it.
TEST_F(GlesClear, TheShaderClearDrawsWithTheWindingUninvertedAndClearsStereoTargets)
{
    PassApplyContext context;
    context.globalProperties = &m_Global;
    GetGraphicsCaps().noScissoredClear = true;
    m_Device->SetViewport(RectInt{0, 0, kSize / 2, kSize});
    m_Device->SetUserBackfaceMode(true);
    StartGLESCallRecording();
    GraphicsHelper::Clear(1, GfxColor(0, 1, 0, 1), 1.0f, 0, context);
    const std::vector<std::string> calls = StopGLESCallRecording();
    EXPECT_TRUE(m_Device->GetUserBackfaceMode());
    size_t draw = calls.size();
    for (size_t i = 0; i < calls.size() && draw == calls.size(); ++i)
        if (calls[i].rfind("glDraw", 0) == 0)
            draw = i;
    ASSERT_LT(draw, calls.size());
    std::string before, after;
    for (size_t i = 0; i < calls.size(); ++i)
        if (calls[i].rfind("glFrontFace(", 0) == 0)
            (i < draw ? before : after) = calls[i];
    ASSERT_FALSE(before.empty()) << "the winding is put back before the quad";
    ASSERT_FALSE(after.empty()) << "and inverted again after it";
    EXPECT_NE(before, after);
    EXPECT_EQ(Pixel(kSize / 4, kSize / 2), kGreen);
    m_Device->SetUserBackfaceMode(false);

    // Stereo: the whole target goes through the shader, unless the
    // single-pass kind clears both eyes at once.
    GetGraphicsCaps().noScissoredClear = false;
    m_Device->SetViewport(RectInt{0, 0, kSize, kSize});
    m_Device->SetStereoEnabled(true);
    StartGLESCallRecording();
    GraphicsHelper::Clear(1, GfxColor(0, 0, 1, 1), 1.0f, 0, context);
    const std::vector<std::string> stereo = StopGLESCallRecording();
    EXPECT_TRUE(Calls(stereo, {"glClear("}).empty());
    EXPECT_EQ(Calls(stereo, {"glDraw"}).size(), 1u);
    EXPECT_EQ(Pixel(kSize - 1, kSize - 1), 0xFFFF0000u) << "blue";
    m_Device->SetSinglePassStereoMode(3);
    StartGLESCallRecording();
    GraphicsHelper::Clear(1, GfxColor(0, 1, 0, 1), 1.0f, 0, context);
    const std::vector<std::string> both = StopGLESCallRecording();
    m_Device->SetSinglePassStereoMode(0);
    m_Device->SetStereoEnabled(false);
    EXPECT_EQ(Calls(both, {"glClear("}).size(), 1u);
    EXPECT_EQ(Pixel(kSize - 1, kSize - 1), kGreen);
}
