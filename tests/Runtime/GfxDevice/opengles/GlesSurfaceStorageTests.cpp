// Render-surface storage, shared storage and framebuffer grabs, on Mesa's
// software rasteriser.
#include "Runtime/GfxDevice/opengles/GlesSurfaceStorage.h"
#include "GlesSurfaceFixture.h"

namespace
{
using CallList = std::vector<std::string>;

// Checks who owns a surface's GL storage, which objects get created for it, and how the back
// buffer or a depth buffer is copied out. The helpers query GL itself about renderbuffers and
// textures, make surfaces that share storage through a common count, and build a two-coloured
// 4-sample back buffer. Grab tests read pixels back from the destination, so the colour split at x
// = 16 tells which part of the source arrived. Display surfaces are made outside the fixture's
// list, so code here has to free them.
class GlesSurfaceStorage : public GlesSurfaceFixture
{
protected:
    int RenderbufferInt(uint32_t name, GLenum what)
    {
        // Starting at -1 keeps a failed query from looking like a real answer such as 0 samples.
        GLint value = -1;
        m_Table.glBindRenderbuffer(GL_RENDERBUFFER, name);
        m_Table.glGetRenderbufferParameteriv(GL_RENDERBUFFER, what, &value);
        m_Table.glBindRenderbuffer(GL_RENDERBUFFER, 0);
        return value;
    }
    int TextureInt(const GlesTextureRecord& record, GLenum what)
    {
        // Binds through the texture cache, so the cached binding stays in step with GL; the
        // texture remains bound afterwards.
        BindGlTexture(m_Table, record.name, record.target);
        GLint value = -1;
        m_Table.glGetTexParameteriv(record.target, what, &value);
        return value;
    }
    bool IsTexture(uint32_t name)
    {
        typedef GLboolean(GL_APIENTRY * IsTex)(GLuint);
        // GL reports a name as a texture only after it has first been bound and until it is
        // deleted, so this tests the object, not the id.
        return reinterpret_cast<IsTex>(GetGlProcAddress("glIsTexture"))(name) == GL_TRUE;
    }
    // A copy of the surface that shares its storage, under an id of its own
    // when the surface has one.
    RenderSurfaceGLES* Alias(const RenderSurfaceGLES* source)
    {
        // The size and sample values are placeholders that the copy on the next line overwrites,
        // along with the pointer to the shared count.
        RenderSurfaceGLES* alias = NewSurface(true, 1, 1, 1, false);
        *alias = *source;
        // The copy also took over the source's id. A new one is needed so that releasing the alias
        // drops its own record and leaves the source's in place.
        if (source->textureID.IsValid())
            alias->textureID = AllocateTextureID();
        RetainSurfaceStorage(alias, source->textureID);
        return alias;
    }
    static size_t Deletions(const CallList& calls)
    {
        // Counts delete calls, not names: one call that deletes several objects counts once.
        return Only(calls, "glDeleteTextures").size() + Only(calls, "glDeleteRenderbuffers").size();
    }

    // A 4-sample back buffer of 32 x 32 made the way the shell makes it:
    // left half red, right half green.
    void MakeMultisampledBackBuffer()
    {
        m_Caps.hasMultisampledRenderToTexture = false;
        m_Caps.defaultBackBufferFormat = 8;
        m_DisplayBuffer = CreateGlRenderbuffer(m_Table, 4, 8, 32, 32);
        GlesDisplaySurfaceDesc size;
        size.width = size.height = size.scaledWidth = size.scaledHeight = 32;
        size.samples = 4;
        // A back buffer surface around a renderbuffer the test made itself; the depth partner is a
        // dummy with no GL object behind it.
        m_Back = WrapDisplaySurface(*m_Link, nullptr, true, 2, TextureID(), m_DisplayBuffer, GL_RGBA8, 0, size);
        m_BackDepth = WrapDisplaySurface(*m_Link, nullptr, false, 2, TextureID(), 0, 0, kGlesSurfaceDummy, size);
        m_Cache->SetDefaultFramebuffer(m_Back, m_BackDepth);
        m_Cache->BindBackBuffer();
        // FillRect clears whatever GL has bound, so the pending back buffer binding must be
        // carried out first.
        m_Cache->CommitPending(true);
        FillRect(0, 0, 16, 32, 1, 0, 0, 1);
        FillRect(16, 0, 16, 32, 0, 1, 0, 1);
        RectInt full;
        full.width = full.height = 32;
        m_Device->SetViewport(full);
    }
    void TearDown() override
    {
        // These stay null in tests that never build a back buffer. The surfaces are not in the
        // fixture's list, and the renderbuffer belongs to the test, so the count and the record
        // are freed by hand and the renderbuffer separately. This has to come before the base
        // TearDown, which destroys the device.
        for (RenderSurfaceGLES* s : {m_Back, m_BackDepth})
            if (s != nullptr)
            {
                delete s->sharedCount;
                m_Device->DeallocRenderSurface(s);
            }
        DeleteGlRenderbuffer(m_Table, m_DisplayBuffer);
        GlesSurfaceFixture::TearDown();
    }
    uint32_t m_DisplayBuffer = 0;
    RenderSurfaceGLES* m_Back = nullptr;
    RenderSurfaceGLES* m_BackDepth = nullptr;
};
}

TEST_F(GlesSurfaceStorage, SharedStorageIsDeletedWithTheLastSurface)
{
    // Without a packed format, depth and stencil get a renderbuffer each, which is why this
    // surface expects two deletions and the textured one a single deletion.
    m_Caps.gles.hasPackedDepthStencil = false;
    RenderSurfaceGLES* textured = ColorTarget(16, 16);
    RenderSurfaceGLES* buffers = NewSurface(false, 16, 16, 1, false);
    CreateSurfaceDepthStorage(*m_Link, buffers, 92);
    ASSERT_NE(buffers->secondBuffer, 0u);
    struct Case
    {
        RenderSurfaceGLES* surface;
        size_t deletions;
    };
    for (const Case& c : {Case{textured, 1}, Case{buffers, 2}})
    {
        // The name is taken now because the record can no longer be looked up once the last
        // surface is released.
        const uint32_t texture = c.surface->textureID.IsValid() ? GetResource(c.surface->textureID)->name : 0;
        RenderSurfaceGLES* first = Alias(c.surface);
        RenderSurfaceGLES* second = Alias(c.surface);
        // One for the original and one for each alias.
        EXPECT_EQ(c.surface->sharedCount->load(), 3);
        if (texture != 0)
        {
            EXPECT_EQ(GetResource(first->textureID)->name, texture);
        }
        // The count goes from 3 to 1. Each alias loses its own id's record, but no GL object is
        // deleted while the original still holds the storage.
        for (RenderSurfaceGLES* alias : {first, second})
        {
            Record();
            ReleaseSurfaceStorage(*m_Cache, alias);
            ReleaseSurfaceStorage(*m_Cache, alias);  // a second release holds nothing
            EXPECT_EQ(Deletions(Calls()), 0u);
            if (texture != 0)
            {
                EXPECT_EQ(GetResource(alias->textureID), nullptr);
            }
        }
        if (texture != 0)
        {
            EXPECT_TRUE(IsTexture(texture));
        }
        Record();
        ReleaseSurfaceStorage(*m_Cache, c.surface);
        EXPECT_EQ(Deletions(Calls()), c.deletions);
        EXPECT_EQ(c.surface->sharedCount, nullptr);
        if (texture != 0)
        {
            EXPECT_FALSE(IsTexture(texture));
            EXPECT_EQ(GetResource(c.surface->textureID), nullptr);
        }
        // A released surface with a texture id ends with colour buffer 0, one without ends with
        // 0xFFFFFFFF.
        EXPECT_EQ(c.surface->colorBuffer, c.surface->textureID.IsValid() ? 0u : 0xFFFFFFFFu);
    }
    EXPECT_EQ(GlError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlesSurfaceStorage, RenderbufferStorageFollowsSamplesAndFormat)
{
    if (m_Caps.gles.maxSamples < 4 || !m_Caps.hasMSAA)
        GTEST_SKIP() << "the driver offers no 4-sample renderbuffers";
    // Without a texture id the colour storage is a renderbuffer, and default format 8 becomes
    // GL_RGBA8.
    RenderSurfaceGLES* color = ColorTarget(16, 16, 4, false);
    ASSERT_NE(color->colorBuffer, 0u);
    EXPECT_EQ(color->secondBuffer, 0u);
    EXPECT_EQ(RenderbufferInt(color->colorBuffer, GL_RENDERBUFFER_SAMPLES), 4);
    EXPECT_EQ(RenderbufferInt(color->colorBuffer, GL_RENDERBUFFER_INTERNAL_FORMAT), GL_RGBA8);

    // The same format 92 is created twice to show the choice: with the capability off, stencil
    // gets its own GL_STENCIL_INDEX8 buffer; with it on, a single GL_DEPTH24_STENCIL8 buffer holds
    // both and the second name stays 0.
    m_Caps.gles.hasPackedDepthStencil = false;
    RenderSurfaceGLES* depthStencil = NewSurface(false, 16, 16, 4, false);
    CreateSurfaceDepthStorage(*m_Link, depthStencil, 92);
    ASSERT_NE(depthStencil->secondBuffer, 0u);
    EXPECT_EQ(RenderbufferInt(depthStencil->secondBuffer, GL_RENDERBUFFER_INTERNAL_FORMAT), GL_STENCIL_INDEX8);
    EXPECT_EQ(RenderbufferInt(depthStencil->secondBuffer, GL_RENDERBUFFER_SAMPLES), 4);

    m_Caps.gles.hasPackedDepthStencil = true;
    RenderSurfaceGLES* packed = NewSurface(false, 16, 16, 4, false);
    CreateSurfaceDepthStorage(*m_Link, packed, 92);
    EXPECT_EQ(packed->secondBuffer, 0u);
    EXPECT_EQ(RenderbufferInt(packed->colorBuffer, GL_RENDERBUFFER_INTERNAL_FORMAT), GL_DEPTH24_STENCIL8);
    EXPECT_EQ(GlError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlesSurfaceStorage, DepthComparisonOnlyForSingleSampledShadowTextures)
{
    struct Case
    {
        int samples;
        int compareMode;
    };
    // Both surfaces carry the depth-compare flag, so the sample count alone decides: 1 sample
    // turns comparison on, 4 samples leave it off.
    for (const Case& c : {Case{1, GL_COMPARE_REF_TO_TEXTURE}, Case{4, GL_NONE}})
    {
        RenderSurfaceGLES* depth = NewSurface(false, 16, 16, c.samples, true, kGlesSurfaceDepthCompare);
        CreateSurfaceDepthStorage(*m_Link, depth, 92);
        const GlesTextureRecord* record = GetResource(depth->textureID);
        ASSERT_NE(record, nullptr);
        ASSERT_NE(record->name, 0u);
        EXPECT_EQ(TextureInt(*record, GL_TEXTURE_COMPARE_MODE), c.compareMode) << c.samples;
        // The compare function has no effect while the mode is GL_NONE, so it is checked just for
        // the single-sampled case.
        if (c.compareMode != GL_NONE)
        {
            EXPECT_EQ(TextureInt(*record, GL_TEXTURE_COMPARE_FUNC), GL_LEQUAL);
        }
    }
    EXPECT_EQ(GlError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlesSurfaceStorage, WholeMultisampledBackBufferResolvesStraightIntoTheTexture)
{
    if (m_Caps.gles.maxSamples < 4 || !m_Caps.hasMSAA)
        GTEST_SKIP() << "the driver offers no 4-sample renderbuffers";
    MakeMultisampledBackBuffer();
    EXPECT_EQ(m_Back->format, 8);
    EXPECT_TRUE(m_Back->backBuffer);
    EXPECT_EQ(m_BackDepth->flags, kGlesSurfaceDummy);
    // Same 32 x 32 size as the back buffer, so the grab covers the whole source and needs no
    // intermediate copy.
    RenderSurfaceGLES* destination = ColorTarget(32, 32);
    EXPECT_TRUE(NeedsResolve(*m_Cache, m_Back, destination));
    // Kept to show that the grab puts the draw framebuffer back after blitting into the texture.
    const GlesNamePair draw = m_Table.cache.drawFramebuffer;

    Record();
    GrabFramebuffer(*m_Cache, destination, 0, 0, 32, 32);
    const CallList calls = Calls();
    EXPECT_EQ(Only(calls, "glBlitFramebuffer").size(), 1u);
    EXPECT_TRUE(Only(calls, "glCopyTexSubImage2D").empty());
    EXPECT_EQ(m_Table.cache.drawFramebuffer, draw);
    const GlesNamePair copyFb = m_Cache->GetColorFramebuffer(destination);
    // x = 3 lies in the red half and x = 29 in the green half, so a mirrored or shifted copy would
    // fail.
    EXPECT_EQ(Pixel(copyFb, 3, 20), Rgba(255, 0, 0, 255));
    EXPECT_EQ(Pixel(copyFb, 29, 20), Rgba(0, 255, 0, 255));
    EXPECT_EQ(GlError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlesSurfaceStorage, SubRectangleGrabDrawsFromAResolvedCopy)
{
    if (m_Caps.gles.maxSamples < 4 || !m_Caps.hasMSAA)
        GTEST_SKIP() << "the driver offers no 4-sample renderbuffers";
    MakeMultisampledBackBuffer();
    RenderSurfaceGLES* destination = ColorTarget(16, 16);
    // Creates the destination's framebuffer before counting. Otherwise the grab would add it and
    // the count could not show that the temporary one was removed.
    m_Cache->GetColorFramebuffer(destination);
    const size_t framebuffers = m_Cache->GetFramebufferCount();

    Record();
    // GLES requires identical source and destination rectangles when a blit resolves samples. Here
    // (8, 4) has to land on (0, 0), so a resolve alone cannot do it.
    GrabFramebuffer(*m_Cache, destination, 8, 4, 16, 16);
    const CallList calls = Calls();
    EXPECT_EQ(Only(calls, "glBlitFramebuffer").size(), 1u);  // the resolve into the copy
    EXPECT_EQ(Only(calls, "glDrawElements").size(), 1u);     // the copy drawn into the destination
    EXPECT_EQ(m_Cache->GetFramebufferCount(), framebuffers);  // the copy's framebuffer is gone
    const GlesNamePair fb = m_Cache->GetColorFramebuffer(destination);
    // Destination (2, 2) comes from source (10, 6), left of the split at 16 and so red; (13, 13)
    // comes from (21, 17) and is green.
    EXPECT_EQ(Pixel(fb, 2, 2), Rgba(255, 0, 0, 255));
    EXPECT_EQ(Pixel(fb, 13, 13), Rgba(0, 255, 0, 255));
    EXPECT_EQ(GlError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlesSurfaceStorage, DepthIsBlittedIntoADepthTexture)
{
    RenderSurfaceGLES* color = ColorTarget(16, 16);
    RenderSurfaceGLES* depth = NewSurface(false, 16, 16, 1, false);
    // Source and copy both use format 92, because GL allows a depth blit only between matching
    // depth formats.
    CreateSurfaceDepthStorage(*m_Link, depth, 92);
    RenderSurfaceGLES* copy = NewSurface(false, 16, 16, 1, true);
    CreateSurfaceDepthStorage(*m_Link, copy, 92);
    // The setup is merely pending here; no framebuffer has been bound for it yet.
    m_Cache->SetPendingSetup(Setup(color, depth));

    m_Caps.gles.hasBlitFramebuffer = false;
    Record();
    // Without blit support the function returns before touching the binding, so the setup must
    // still be pending afterwards.
    ResolveDepthBlit(*m_Cache, copy);
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(m_Cache->IsBindingPending());

    m_Caps.gles.hasBlitFramebuffer = true;
    Record();
    ResolveDepthBlit(*m_Cache, copy);
    // 256 is GL_DEPTH_BUFFER_BIT and 9728 is GL_NEAREST, the filter GL demands for depth.
    EXPECT_EQ(Only(Calls(), "glBlitFramebuffer"),
              CallList{"glBlitFramebuffer(0, 0, 16, 16, 0, 0, 16, 16, 256, 9728)"});
    // The blit needs the source framebuffer to exist, so the pending setup has been carried out,
    // and it is the draw framebuffer again at the end.
    EXPECT_FALSE(m_Cache->IsBindingPending());
    EXPECT_EQ(m_Table.cache.drawFramebuffer, m_Cache->GetPendingFramebuffer());
    EXPECT_EQ(GlError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlesSurfaceStorage, DisplayTexturesGetIdsOfTheirOwn)
{
    // Texture name 0 yields an invalid id instead of a record for it.
    EXPECT_FALSE(WrapDisplayTexture(nullptr, 0).IsValid());
    GLuint name = 0;
    m_Table.glGenTextures(1, &name);
    const TextureID id = WrapDisplayTexture(nullptr, name);
    ASSERT_TRUE(id.IsValid());
    const GlesTextureRecord* record = GetResource(id);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->name, name);
    EXPECT_EQ(record->format, 8u);
    // The wrapper is given a name and no size, so the record reports a width of 1.
    EXPECT_EQ(record->width, 1u);

    // A display surface over that texture keeps its id and record.
    GlesDisplaySurfaceDesc size;
    size.width = size.height = 8;
    // The memoryless flag is what the two DontCare actions below check: contents are neither
    // loaded nor stored.
    RenderSurfaceGLES* surface = WrapDisplaySurface(*m_Link, nullptr, true, 2, id, 0, GL_RGBA8,
                                                    kSurfaceCreateMemoryless, size);
    EXPECT_EQ(surface->textureID, id);
    EXPECT_EQ(surface->loadAction, kLoadActionDontCare);
    EXPECT_EQ(surface->storeAction, kStoreActionDontCare);
    EXPECT_EQ(GetResource(id)->name, name);
    EXPECT_EQ(surface->sharedCount->load(), 1);
    ReleaseSurfaceStorage(*m_Cache, surface);
    // Releasing the storage drops the record but not the id, which is handed back separately at
    // the end. The surface is freed through the device because it never entered the fixture's
    // list.
    EXPECT_EQ(GetResource(id), nullptr);
    m_Device->DeallocRenderSurface(surface);
    ReleaseTextureID(id);
}
