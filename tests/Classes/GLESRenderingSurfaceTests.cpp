// The OpenGL ES display surface on real EGL contexts: which framebuffers a
// request builds, and the pixels that reach the layer through the resolve,
// the copy to the system buffer and the present.
#include "Classes/GLESRenderingSurface.h"
#include "platform/gl/EAGLContext.h"
#include "platform/gl/EAGLLayer.h"
#include "platform/gl/GLESFunctions.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct SurfaceCase
{
    const char* name;
    int api;
    bool packedDepthStencil;
    double viewWidth, viewHeight;
    uint32_t targetWidth, targetHeight;
    int samples;
    int disableDepth;
    // What must exist afterwards.
    bool target, msaa, resolved, depth;
};

class GLESRenderingSurfaceTest : public ::testing::TestWithParam<SurfaceCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(IsEGLAvailable());
        m_Saved[0] = SupportsDiscardFramebuffer;
        m_Saved[1] = SupportsMultisample;
        m_Saved[2] = SupportsPackedDepthStencil;
    }
    void TearDown() override
    {
        SupportsDiscardFramebuffer = m_Saved[0];
        SupportsMultisample = m_Saved[1];
        SupportsPackedDepthStencil = m_Saved[2];
        SetCurrentEAGLContext(nullptr);
    }
    bool m_Saved[3] = {};
};

const float kClear[4] = {0.25f, 0.5f, 0.75f, 1.0f};
const std::vector<uint8_t> kClearBytes = {64, 128, 191, 255};
const std::vector<uint8_t> kRed = {255, 0, 0, 255};

std::vector<uint8_t> Pixel(const EAGLFrame& frame, int x, int y)
{
    const uint8_t* p = &frame.pixels[(static_cast<size_t>(y) * static_cast<size_t>(frame.width) + static_cast<size_t>(x)) * 4];
    return std::vector<uint8_t>(p, p + 4);
}

bool Near(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    for (size_t i = 0; i < 4; ++i)
        if (a[i] + 1 < b[i] || b[i] + 1 < a[i])
            return false;
    return true;
}

TEST_P(GLESRenderingSurfaceTest, BuildsTheBuffersTheRequestNeedsAndPresentsTheEngineImage)
{
    const SurfaceCase& c = GetParam();
    SupportsDiscardFramebuffer = true;
    SupportsMultisample = c.api == 3;
    SupportsPackedDepthStencil = c.packedDepthStencil;

    std::shared_ptr<EAGLContext> engine = CreateEAGLContext(c.api);
    ASSERT_NE(engine, nullptr);
    CAEAGLLayer layer;
    layer.boundsWidth = c.viewWidth;
    layer.boundsHeight = c.viewHeight;
    ZeruzDisplaySurfaceGLES s;
    s.api = c.api;
    s.layer = &layer;
    s.context = CreateSharedEAGLContext(engine);
    ASSERT_NE(s.context, nullptr);
    s.systemWidth = static_cast<uint32_t>(c.viewWidth);
    s.systemHeight = static_cast<uint32_t>(c.viewHeight);
    s.targetWidth = c.targetWidth;
    s.targetHeight = c.targetHeight;
    s.sampleCount = SupportsMultisample ? c.samples : 0;
    s.disableDepthAndStencil = c.disableDepth;
    for (int i = 0; i < 4; ++i)
        s.clearColor[i] = kClear[i];

    // The caller's context is left current around every operation.
    ASSERT_TRUE(SetCurrentEAGLContext(engine));
    BuildSystemBuffersGLES(&s);
    BuildTargetBuffersGLES(&s);
    BuildDepthBufferGLES(&s);
    BuildEngineSurfacesGLES(&s);
    EXPECT_EQ(GetCurrentEAGLContext(), engine);

    EXPECT_NE(s.systemFramebuffer, 0u);
    EXPECT_NE(s.systemColorRenderbuffer, 0u);
    EXPECT_EQ(s.targetFramebuffer != 0, c.target);
    EXPECT_EQ(s.targetColorTexture != 0, c.target);
    EXPECT_EQ(s.msaaFramebuffer != 0, c.msaa);
    EXPECT_EQ(s.depthRenderbuffer != 0, c.depth);
    EXPECT_EQ(s.resolvedColorBuffer != nullptr, c.resolved);
    EXPECT_EQ(s.colorFormat, static_cast<unsigned>(GL_RGBA8));
    if (c.depth)
    {
        EXPECT_EQ(s.depthFormat, static_cast<unsigned>(c.packedDepthStencil ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT24));
    }
    // The engine's pair always exists; the system pair only beside a
    // target or multisampled framebuffer.
    ASSERT_NE(s.engineColorBuffer, nullptr);
    ASSERT_NE(s.engineDepthBuffer, nullptr);
    EXPECT_EQ(s.engineColorBuffer->width, static_cast<int>(c.targetWidth));
    EXPECT_EQ(s.engineColorBuffer->height, static_cast<int>(c.targetHeight));
    const auto* colour = static_cast<const GLESRenderSurface*>(s.engineColorBuffer);
    const auto* depth = static_cast<const GLESRenderSurface*>(s.engineDepthBuffer);
    EXPECT_EQ(colour->renderbufferName, c.msaa ? s.msaaColorRenderbuffer : c.target ? 0u : s.systemColorRenderbuffer);
    EXPECT_EQ(colour->textureName, !c.msaa && c.target ? s.targetColorTexture : 0u);
    EXPECT_EQ(depth->placeholder, !c.depth);
    EXPECT_EQ(s.systemColorBuffer != nullptr, c.target || c.msaa);
    EXPECT_EQ(s.systemDepthBuffer != nullptr, c.target || c.msaa);

    // The engine draws red into the left half of its own target.
    {
        ScopedEAGLContext scope(&s);
        const GLESFunctions& gl = *s.context->GL();
        const unsigned fb = c.msaa ? s.msaaFramebuffer : c.target ? s.targetFramebuffer : s.systemFramebuffer;
        gl.glBindFramebuffer(GL_FRAMEBUFFER, fb);
        ASSERT_EQ(gl.glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        // A scissored clear stands in for drawing.
        gl.glEnable(GL_SCISSOR_TEST);
        gl.glScissor(0, 0, static_cast<GLsizei>(c.targetWidth / 2), static_cast<GLsizei>(c.targetHeight));
        gl.glClearColor(1, 0, 0, 1);
        gl.glClear(GL_COLOR_BUFFER_BIT);
        gl.glDisable(GL_SCISSOR_TEST);
        gl.glFlush();
    }

    PreparePresentGLES(&s);
    PresentGLES(&s);
    EXPECT_EQ(GetCurrentEAGLContext(), engine);
    ASSERT_EQ(layer.PresentCount(), 1u);
    const EAGLFrame frame = layer.PresentedFrame();
    ASSERT_EQ(frame.width, static_cast<int>(c.viewWidth));
    ASSERT_EQ(frame.height, static_cast<int>(c.viewHeight));
    // Away from the seam (the copy scales with linear filtering).
    for (int y : {0, frame.height / 2, frame.height - 1})
    {
        EXPECT_TRUE(Near(Pixel(frame, frame.width / 8, y), kRed)) << y;
        EXPECT_TRUE(Near(Pixel(frame, frame.width - 1 - frame.width / 8, y), kClearBytes)) << y;
    }

    ReleaseSystemBuffersGLES(&s);
    ReleaseTargetBuffersGLES(&s);
    ReleaseDepthBufferGLES(&s);
    ReleaseEngineSurfacesGLES(&s);
    EXPECT_EQ(s.systemFramebuffer | s.systemColorRenderbuffer | s.targetFramebuffer | s.targetColorTexture | s.msaaFramebuffer |
                  s.msaaColorRenderbuffer | s.depthRenderbuffer,
              0u);
    EXPECT_EQ(s.engineColorBuffer, nullptr);
    EXPECT_EQ(s.resolvedColorBuffer, nullptr);
    EXPECT_EQ(GetCurrentEAGLContext(), engine);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, GLESRenderingSurfaceTest,
    ::testing::Values(
        // Same size, no multisampling: the system framebuffer and its depth.
        SurfaceCase{"Plain", 3, true, 96, 54, 96, 54, 1, 0, false, false, false, true},
        // A smaller target with 4 samples: resolved into the target texture,
        // which is then drawn over the system buffer.
        SurfaceCase{"ScaledMultisampled", 3, true, 133, 75, 64, 36, 4, 0, true, true, true, true},
        SurfaceCase{"Scaled", 3, true, 133, 75, 64, 36, 1, 0, true, false, false, true},
        SurfaceCase{"NoDepth", 3, true, 96, 54, 96, 54, 1, 1, false, false, false, false},
        // ES 2 without packed depth-stencil or the multisample extension.
        SurfaceCase{"Es2DepthOnly", 2, false, 96, 54, 96, 54, 4, 0, false, false, false, true}),
    [](const ::testing::TestParamInfo<SurfaceCase>& info) { return std::string(info.param.name); });

TEST(ScopedEAGLContextTest, SwitchesOnlyWhenNeededAndRestores)
{
    ASSERT_TRUE(IsEGLAvailable());
    std::shared_ptr<EAGLContext> a = CreateEAGLContext(3), b = CreateEAGLContext(3, a);
    ASSERT_TRUE(SetCurrentEAGLContext(a));
    {
        ScopedEAGLContext scope(b);
        EXPECT_EQ(GetCurrentEAGLContext(), b);
        {
            ScopedEAGLContext same(b);
            EXPECT_EQ(GetCurrentEAGLContext(), b);
        }
        EXPECT_EQ(GetCurrentEAGLContext(), b);
    }
    EXPECT_EQ(GetCurrentEAGLContext(), a);
    // A Metal surface gives an inert scope.
    ZeruzDisplaySurfaceBase metal;
    metal.api = 4;
    {
        ScopedEAGLContext scope(&metal);
        EXPECT_EQ(GetCurrentEAGLContext(), a);
    }
    EXPECT_EQ(GetCurrentEAGLContext(), a);
    SetCurrentEAGLContext(nullptr);
}
}
