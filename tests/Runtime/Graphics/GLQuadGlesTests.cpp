// The immediate-mode GL calls on the GLES device over Mesa's software
// rasteriser: a clear of the current target, then an orthographic quad drawn
// with a material's pass, read back at probe pixels inside and outside it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/BuiltinResources/BuiltinResourceManager.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesFramebuffers.h"
#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shaders/GpuPrograms/PassPrograms.h"
#include "Runtime/Shaders/Material.h"
#include "platform/gl/GLESCallRecorder.h"
#include "tests/Runtime/GfxDevice/opengles/MesaGfxDevice.h"
#include "tests/Runtime/GfxDevice/opengles/MesaPackedShader.h"
#include "tests/Runtime/Graphics/GlesClearShaderTest.h"
#include "tests/Runtime/Shaders/ShaderRuntimeSupport.h"
#include "tools/shaderpacker/ShaderPacker.h"

// Declared by hand, as this unit includes the material headers and those cannot share a unit with
// the render texture's own header.
void RegisterRenderTextureClass();

namespace
{
using namespace runtimetest;

// Makes the RenderTexture class known to the runtime, since MakeTarget creates its texture from
// code.
void GlesQuadRegisterClasses(void*)
{
    RegisterRenderTextureClass();
}
ZERUZ_STATIC_INITIALIZER(s_GlesQuadClasses, &GlesQuadRegisterClasses, nullptr, 100, nullptr);

class GlesImmediateQuad : public GlesClearShaderTest
{
};
}  // namespace

// The GL calls as registered for scripts.
void GL_LoadOrtho();
void GL_Begin(int32_t mode);
void GL_End();
void GL_Vertex3(float x, float y, float z);
void GL_PushMatrix();
void GL_PopMatrix();
void GL_GLClear_Injected(int32_t clearDepth, int32_t clearColor, const ColorRGBAf* color, float depth);
namespace glquadtest
{
// The texture crosses between the two units as a plain void pointer, so its type need not be known
// here. MakeTarget also creates the render surface registry and gives null when the texture could
// not be created.
void* MakeTarget(int size);
RenderSurfaceBase* TargetColour(void* target);
bool SetTargetByName(void* target);
// Deactivates the texture before destroying it, then destroys the registry that MakeTarget
// created.
void ReleaseTarget(void* target);
} // namespace glquadtest

// The target is cleared to red first, so a probe tells the quad's green from pixels the quad did
// not touch.
TEST_F(GlesImmediateQuad, OrthographicQuadWithAMaterialPassDrawsItsColour)
{
    const ColorRGBAf red = {1, 0, 0, 1};
    GL_GLClear_Injected(0, 1, &red, 1.0f);
    ASSERT_EQ(Pixel(0, 0), kRed);
    ASSERT_EQ(Pixel(kSize / 2, kSize / 2), kRed);

    Shader* unlit = Pack("Unlit-Color.shader");
    ASSERT_NE(unlit, nullptr);
    Material* material = Material::CreateMaterial(unlit, 0);
    ASSERT_NE(material, nullptr);
    // TearDown destroys this list from the back, and Pack has already put the shader in it, so the
    // material goes first.
    m_Owned.push_back(material);  // destroyed before its shader
    material->SetColor(FastPropertyName("_Color"), ColorRGBAf{0, 1, 0, 1});

    const Matrix4x4f projectionBefore = m_Device->GetProjectionMatrix();
    GL_PushMatrix();
    GL_LoadOrtho();
    // The pass is applied after the orthographic matrices are loaded and before the vertices are
    // sent; -1 reports that it could not be applied.
    ASSERT_NE(material->SetPass(0, GetDefaultPassContext(), 0), -1);
    GL_Begin(7);
    // In the 0 to 1 orthographic space these corners span pixels 8 to 23 of the 32 on both axes.
    GL_Vertex3(0.25f, 0.25f, 0.0f);
    GL_Vertex3(0.75f, 0.25f, 0.0f);
    GL_Vertex3(0.75f, 0.75f, 0.0f);
    GL_Vertex3(0.25f, 0.75f, 0.0f);
    GL_End();
    GL_PopMatrix();
    // The pop must bring back the very same projection, so the matrices are compared byte for
    // byte.
    EXPECT_EQ(std::memcmp(m_Device->GetProjectionMatrix().m_Data, projectionBefore.m_Data, sizeof(projectionBefore.m_Data)), 0);

    // The probes are (16,16), (9,9) and (22,22). The last two lie one pixel in from the quad's
    // border, so the rasteriser's rule for edges does not matter.
    const int inside[][2] = {{kSize / 2, kSize / 2}, {kSize / 4 + 1, kSize / 4 + 1}, {3 * kSize / 4 - 2, 3 * kSize / 4 - 2}};
    for (const auto& p : inside)
        EXPECT_EQ(Pixel(p[0], p[1]), kGreen) << p[0] << "," << p[1];
    const int outside[][2] = {{0, 0}, {kSize - 1, kSize - 1}, {kSize / 2, kSize / 8}, {kSize / 8, kSize / 2}};
    for (const auto& p : outside)
        EXPECT_EQ(Pixel(p[0], p[1]), kRed) << p[0] << "," << p[1];
}

TEST_F(GlesImmediateQuad, ClearReachesTheRenderTextureSetAsTarget)
{
    const ColorRGBAf red = {1, 0, 0, 1};
    GL_GLClear_Injected(0, 1, &red, 1.0f);
    ASSERT_EQ(Pixel(0, 0), kRed);
    void* rt = glquadtest::MakeTarget(8);
    ASSERT_NE(rt, nullptr);
    // Goes through the call registered under its script name and checks that the texture became
    // the active one.
    ASSERT_TRUE(glquadtest::SetTargetByName(rt));
    const ColorRGBAf green = {0, 1, 0, 1};
    GL_GLClear_Injected(1, 1, &green, 1.0f);

    GlesFunctionTable& gl = m_Device->GetFunctionTable();
    // Pixel reads the fixture's own target, so the texture's colour surface is bound for reading
    // here and its 8x8 texels are fetched at once.
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, m_Device->GetFramebufferCache()->GetColorFramebuffer(glquadtest::TargetColour(rt)).name);
    uint32_t texels[64] = {};
    gl.glReadPixels(0, 0, 8, 8, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    for (uint32_t t : texels)
        ASSERT_EQ(t, kGreen);
    EXPECT_EQ(Pixel(0, 0), kRed) << "the previous target keeps its colour";
    // Released inside the test, while the device that made its surfaces still exists; TearDown
    // destroys that device.
    glquadtest::ReleaseTarget(rt);
}
