// Framebuffer objects, the per-context framebuffer cache and the context
// map, on Mesa's software rasteriser.
#include "Runtime/GfxDevice/opengles/GlesFramebuffers.h"
#include "GlesSurfaceFixture.h"

namespace
{
using CallList = std::vector<std::string>;

// The tests drive m_Cache, the framebuffer cache, with setups and surfaces made through the base.
// AttachmentInt and Status bind the framebuffer they look at for drawing and leave it bound, so
// later queries of draw state read that one.
class GlesFramebuffers : public GlesSurfaceFixture
{
protected:
    int AttachmentInt(const GlesNamePair& fb, GLenum attachment, GLenum what)
    {
        BindGlFramebuffer(m_Table, 0, fb);
        // Should GL refuse the query, -7 stays and cannot pass for GL_NONE or level 0.
        GLint value = -7;
        m_Table.glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment, what, &value);
        return value;
    }
    GLenum Status(const GlesNamePair& fb)
    {
        BindGlFramebuffer(m_Table, 0, fb);
        return m_Table.glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER);
    }
    bool IsFramebuffer(uint32_t name)
    {
        typedef GLboolean(GL_APIENTRY * IsFb)(GLuint);
        // GL answers yes for a name once it has been bound; a name that is generated but not yet
        // bound still counts as none.
        return reinterpret_cast<IsFb>(GetGlProcAddress("glIsFramebuffer"))(name) == GL_TRUE;
    }
    // A display of its own: a colour and a depth-stencil renderbuffer.
    void MakeBackBuffer(int width, int height)
    {
        m_BackColor = ColorTarget(width, height, 1, false);
        m_BackDepth = NewSurface(false, width, height, 1, false);
        CreateSurfaceDepthStorage(*m_Link, m_BackDepth, 92);
        // From here on the cache falls back to these renderbuffers, so a test about losing its
        // target calls this first.
        m_Cache->SetDefaultFramebuffer(m_BackColor, m_BackDepth);
    }
    RenderSurfaceGLES* m_BackColor = nullptr;
    RenderSurfaceGLES* m_BackDepth = nullptr;
};

std::vector<std::string>& ScriptedDrawBufferCalls()
{
    // The two functions below are plain GL entry points with no argument for a test object, so
    // they write to one shared list, which has to be cleared before each case.
    static std::vector<std::string> calls;
    return calls;
}
void GL_APIENTRY ScriptedDrawBuffers(GLsizei n, const GLenum*)
{
    ScriptedDrawBufferCalls().push_back("glDrawBuffers(" + std::to_string(n) + ")");
}
void GL_APIENTRY ScriptedDrawBuffer(GLenum buffer)
{
    ScriptedDrawBufferCalls().push_back("glDrawBuffer(" + std::to_string(buffer) + ")");
}
}

TEST_F(GlesFramebuffers, SetupsDifferingInLoadActionsShareOneFramebuffer)
{
    RenderSurfaceGLES* color = ColorTarget(32, 16);
    RenderSurfaceGLES* depth = NewSurface(false, 32, 16, 1, false);
    CreateSurfaceDepthStorage(*m_Link, depth, 92);
    RenderTargetSetup a = Setup(color, depth);
    // Load actions say how a pass starts, not what is attached, so they must stay out of the
    // lookup that finds a framebuffer.
    RenderTargetSetup b = a;
    b.colorLoadAction[0] = kLoadActionClear;
    b.depthLoadAction = kLoadActionDontCare;
    const size_t before = m_Cache->GetFramebufferCount();
    const GlesNamePair fa = m_Cache->GetFramebuffer(a);
    EXPECT_EQ(m_Cache->GetFramebuffer(b), fa);
    EXPECT_EQ(m_Cache->GetFramebufferCount(), before + 1);
    EXPECT_EQ(fa.context, m_Table.currentContext);
    EXPECT_EQ(Status(fa), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    // The renderbuffer's name sits in colorBuffer for a depth surface too, and that one buffer
    // also serves the stencil attachment.
    EXPECT_EQ(AttachmentInt(fa, GL_STENCIL_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME),
              static_cast<int>(depth->colorBuffer));

    int32_t bits[10];
    BindGlFramebuffer(m_Table, 0, fa);
    QueryGlFramebufferBits(m_Table, bits);
    EXPECT_EQ(std::vector<int32_t>(bits, bits + 6), (std::vector<int32_t>{8, 8, 8, 8, 24, 8}));
    EXPECT_EQ(bits[6], 0);  // single-sampled
    EXPECT_EQ(bits[8], 0);

    // Another mip level is another framebuffer.
    RenderTargetSetup c = a;
    c.mipLevel = 1;
    EXPECT_FALSE(m_Cache->GetFramebuffer(c) == fa);

    // Drawing through it reaches the texture.
    m_Cache->SetPendingSetup(b);
    // No commit is called: Clear itself brings the pending setup into force. (31, 15) is the far
    // corner of 32 x 16.
    m_Cache->Clear(1, GfxColor(0, 0, 1, 1), 1.0f, 0);
    EXPECT_EQ(m_Table.cache.drawFramebuffer, fa);
    EXPECT_EQ(Pixel(fa, 31, 15), Rgba(0, 0, 255, 255));
    EXPECT_EQ(GlError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlesFramebuffers, DummyColourWithRealDepthIsDepthOnly)
{
    RenderSurfaceGLES* dummy = NewSurface(true, 16, 16, 1, false, kGlesSurfaceDummy);
    // A dummy surface gets no GL object here, so its colorBuffer stays 0 and there is nothing to
    // attach.
    CreateSurfaceColorStorage(*m_Link, dummy, 8);
    EXPECT_EQ(dummy->colorBuffer, 0u);
    RenderSurfaceGLES* depth = NewSurface(false, 16, 16, 1, true);
    CreateSurfaceDepthStorage(*m_Link, depth, 92);
    m_Caps.gles.desktopCompatWorkaround = true;
    Record();
    const GlesNamePair fb = m_Cache->GetFramebuffer(Setup(dummy, depth));
    const CallList calls = Calls();
    // One draw buffer is still set, and its value is GL_NONE, as the GL_DRAW_BUFFER0 query below
    // shows.
    EXPECT_EQ(Only(calls, "glDrawBuffers"), CallList{"glDrawBuffers(1, p)"});
    // 36160 is GL_FRAMEBUFFER and 36064 is GL_COLOR_ATTACHMENT0: no renderbuffer goes into the
    // colour slot.
    EXPECT_TRUE(Only(calls, "glFramebufferRenderbuffer(36160, 36064").empty());
    EXPECT_EQ(GlesFramebufferKey::Of(Setup(dummy, depth)).colorCount, 0);
    EXPECT_EQ(Status(fb), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    EXPECT_EQ(GetGlInteger(m_Table, GL_DRAW_BUFFER0), GL_NONE);
    EXPECT_EQ(AttachmentInt(fb, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE), GL_TEXTURE);
    EXPECT_EQ(AttachmentInt(fb, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE), GL_NONE);
    EXPECT_EQ(GlError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlesFramebuffers, MipLevelsWithoutRenderToMipmapAttachLevelZero)
{
    CollectErrors();
    RenderSurfaceGLES* first = ColorTarget(64, 64, 1, true, 8, kSurfaceCreateMipmap);
    RenderSurfaceGLES* second = ColorTarget(64, 64, 1, true, 8, kSurfaceCreateMipmap);
    // 64 down to 1 is seven levels, 0 to 6, so level 2 exists and the fall to level 0 comes from
    // the missing capability.
    ASSERT_EQ(GetResource(first->textureID)->mipCount, 7u);
    RenderTargetSetup setup = Setup(first);
    setup.color[1] = second;
    setup.colorCount = 2;
    setup.mipLevel = 2;
    m_Caps.gles.hasFboRenderMipmap = false;
    const GlesNamePair fb = m_Cache->GetFramebuffer(setup);
    // Neither the second lookup nor the second attachment adds a further warning.
    m_Cache->GetFramebuffer(setup);
    EXPECT_EQ(m_Warnings,
              CallList{"Warning: Rendering to mipmap levels other than zero is not supported on this device"});
    for (GLenum attachment : {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1})
        EXPECT_EQ(AttachmentInt(fb, attachment, GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LEVEL), 0);

    // With render-to-mipmap, a level past the chain is the last one.
    m_Caps.gles.hasFboRenderMipmap = true;
    setup.mipLevel = 9;
    const GlesNamePair last = m_Cache->GetFramebuffer(setup);
    EXPECT_EQ(AttachmentInt(last, GL_COLOR_ATTACHMENT1, GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LEVEL), 6);
    EXPECT_EQ(m_Warnings.size(), 1u);
    EXPECT_EQ(GlError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlesFramebuffers, DestroyingThePendingTargetSwitchesToTheBackBuffer)
{
    MakeBackBuffer(32, 32);
    RenderSurfaceGLES* target = ColorTarget(16, 16);
    // The GL name has to be taken now, since the release removes the resource it is read from.
    const uint32_t texture = GetResource(target->textureID)->name;
    m_Cache->SetPendingSetup(Setup(target));
    const GlesNamePair fb = m_Cache->GetPendingFramebuffer();
    ASSERT_TRUE(IsFramebuffer(fb.name));
    const size_t before = m_Cache->GetFramebufferCount();

    CollectErrors();
    // Releasing the surface in use does more than free it: the pending setup becomes the default
    // one, its binding is left to the next commit, and the framebuffer and texture are deleted at
    // once.
    m_Cache->ReleaseSurface(target);
    EXPECT_EQ(m_Errors,
              CallList{"RenderTexture warning: Destroying active render texture. Switching to main context."});
    EXPECT_TRUE(m_Cache->IsPendingValid());
    EXPECT_TRUE(m_Cache->IsBindingPending());
    EXPECT_EQ(m_Cache->GetPendingSetup().color[0], m_Cache->GetDefaultSetup().color[0]);
    EXPECT_EQ(m_Cache->GetPendingFramebuffer(), m_Cache->GetDefaultFramebuffer());
    EXPECT_EQ(m_Cache->GetFramebufferCount(), before - 1);
    EXPECT_FALSE(IsFramebuffer(fb.name));
    typedef GLboolean(GL_APIENTRY * IsTex)(GLuint);
    EXPECT_FALSE(reinterpret_cast<IsTex>(GetGlProcAddress("glIsTexture"))(texture));
    EXPECT_EQ(GetResource(target->textureID), nullptr);

    // A surface that is not in use goes quietly.
    RenderSurfaceGLES* other = ColorTarget(8, 8);
    // A framebuffer is made for it first, so the release has something to delete, but the surface
    // is not in the pending setup and no second error is logged.
    m_Cache->GetColorFramebuffer(other);
    m_Cache->ReleaseSurface(other);
    EXPECT_EQ(m_Errors.size(), 1u);
    EXPECT_EQ(GlError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlesFramebuffers, SurfacesDestroyedInAnotherContextAreDroppedLater)
{
    MakeBackBuffer(32, 32);
    RenderSurfaceGLES* target = ColorTarget(16, 16);
    m_Cache->SetPendingSetup(Setup(target));
    const GlesNamePair fb = m_Cache->GetPendingFramebuffer();
    // ForgetSurface makes the pending setup invalid but leaves the framebuffer in GL; its deletion
    // waits for FlushReleases.
    m_Cache->ForgetSurface(target);
    EXPECT_FALSE(m_Cache->IsPendingValid());
    EXPECT_TRUE(IsFramebuffer(fb.name));  // not this context's turn yet

    // Committing never binds the forgotten surface's framebuffer.
    m_Cache->CommitPending(false);
    EXPECT_EQ(m_Table.cache.drawFramebuffer, m_Cache->GetDefaultFramebuffer());
    // By now the default framebuffer is bound, so the deletion leaves the binding as it was.
    m_Cache->FlushReleases();
    EXPECT_FALSE(IsFramebuffer(fb.name));
    EXPECT_EQ(m_Table.cache.drawFramebuffer, m_Cache->GetDefaultFramebuffer());
    EXPECT_EQ(GlError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlesFramebuffers, NamesOfOtherContextsAreNeverBound)
{
    const GlesNamePair own = GenGlFramebuffer(m_Table);
    // This is the same number with another context's handle. Framebuffer names are not shared
    // between contexts, so binding the bare number here would wrongly reach own.
    const GlesNamePair foreign = {own.name, m_Table.currentContext + 16};
    Record();
    BindGlFramebuffer(m_Table, 0, foreign);
    BindGlFramebuffer(m_Table, 0, foreign);  // cached
    BindGlFramebuffer(m_Table, 1, own);
    GlesNamePair doomed = foreign;
    DeleteGlFramebuffer(m_Table, doomed, m_Cache->GetDefaultFramebuffer());
    // 36009 is the draw target and 36008 the read target. The foreign name is replaced by
    // 4294967295, the repeat is dropped, and the delete first puts the default framebuffer, 0,
    // back on the draw target where the foreign pair was bound.
    EXPECT_EQ(Calls(), (CallList{"glBindFramebuffer(36009, 4294967295)",
                                 "glBindFramebuffer(36008, " + std::to_string(own.name) + ")",
                                 "glBindFramebuffer(36009, 0)", "glDeleteFramebuffers(1, p)"}));
    EXPECT_EQ(doomed, kNoGlFramebuffer);
    EXPECT_TRUE(IsFramebuffer(own.name));
    // The delete resets the pair it is given, so a copy goes in and own.name can still be checked.
    GlesNamePair mine = own;
    DeleteGlFramebuffer(m_Table, mine, m_Cache->GetDefaultFramebuffer());
    EXPECT_FALSE(IsFramebuffer(own.name));
    // own was bound for reading, so its deletion must also put the cached read binding back to 0.
    EXPECT_EQ(m_Table.cache.readFramebuffer.name, 0u);
}

TEST_F(GlesFramebuffers, DrawBuffersFollowTheLevel)
{
    GraphicsCaps caps;
    GlesFunctionTable table;
    table.caps = &caps;
    table.glDrawBuffers = &ScriptedDrawBuffers;
    table.glDrawBuffer = &ScriptedDrawBuffer;
    const uint32_t one[1] = {GL_COLOR_ATTACHMENT0};
    const uint32_t two[2] = {GL_COLOR_ATTACHMENT0, GL_NONE};
    struct Case
    {
        int level;
        int count;
        const char* call;
    };
    // A single buffer goes through glDrawBuffer at level 6 but through glDrawBuffers at 3 and 1;
    // two buffers at level 12 go through glDrawBuffers.
    const Case cases[] = {{6, 1, "glDrawBuffer(36064)"}, {3, 1, "glDrawBuffers(1)"}, {1, 1, "glDrawBuffers(1)"},
                          {12, 2, "glDrawBuffers(2)"}};
    for (const Case& c : cases)
    {
        caps.gles.level = c.level;
        ScriptedDrawBufferCalls().clear();
        SetGlDrawBuffers(table, c.count, c.count == 1 ? one : two);
        EXPECT_EQ(ScriptedDrawBufferCalls(), CallList{c.call}) << c.level;
    }
}

TEST_F(GlesFramebuffers, ScaledMultisampledBlitsResolveThroughTheIntermediate)
{
    if (m_Caps.gles.maxSamples < 4 || !m_Caps.hasMSAA)
        GTEST_SKIP() << "the driver offers no 4-sample renderbuffers";
    RenderSurfaceGLES* source = ColorTarget(64, 64, 4, false);
    RenderSurfaceGLES* intermediate = ColorTarget(64, 64, 1, false);
    RenderSurfaceGLES* destination = ColorTarget(32, 32);
    const GlesNamePair sourceFb = m_Cache->GetColorFramebuffer(source);
    const GlesNamePair tmpFb = m_Cache->GetColorFramebuffer(intermediate);
    const GlesNamePair dstFb = m_Cache->GetColorFramebuffer(destination);
    BindGlFramebuffer(m_Table, 0, sourceFb);
    m_Table.glViewport(0, 0, 64, 64);
    // The left half is red and the right half green, so a wrong offset in a blit can show in the
    // sampled pixels.
    FillRect(0, 0, 32, 64, 1, 0, 0, 1);
    FillRect(32, 0, 32, 64, 0, 1, 0, 1);
    const GlesNamePair draw = m_Table.cache.drawFramebuffer, read = m_Table.cache.readFramebuffer;

    // Without a scaled resolve the blit needs two steps, because ES does not scale while it
    // resolves a multisampled source.
    m_Caps.gles.hasBlitScaled = false;
    GlesRect from{0, 0, 64, 64}, to{0, 0, 32, 32};
    Record();
    BlitGlFramebuffer(m_Table, sourceFb, 1, dstFb, tmpFb, from, to, kGlesBlitColor);
    const CallList blits = Only(Calls(), "glBlitFramebuffer");
    ASSERT_EQ(blits.size(), 2u);
    // The resolve comes first, at 64 x 64 with GL_NEAREST (9728), then the reduction to 32 x 32
    // with GL_LINEAR (9729). 16384 is the colour bit.
    EXPECT_EQ(blits[0], "glBlitFramebuffer(0, 0, 64, 64, 0, 0, 64, 64, 16384, 9728)");
    EXPECT_EQ(blits[1], "glBlitFramebuffer(0, 0, 64, 64, 0, 0, 32, 32, 16384, 9729)");
    EXPECT_EQ(m_Table.cache.drawFramebuffer, draw);
    EXPECT_EQ(m_Table.cache.readFramebuffer, read);
    EXPECT_EQ(Pixel(dstFb, 4, 16), Rgba(255, 0, 0, 255));
    EXPECT_EQ(Pixel(dstFb, 28, 16), Rgba(0, 255, 0, 255));

    // Equal sizes resolve in one blit.
    Record();
    ResolveGlFramebuffer(m_Table, sourceFb, 1, tmpFb, 64, 64, kGlesBlitColor);
    EXPECT_EQ(Only(Calls(), "glBlitFramebuffer"),
              CallList{"glBlitFramebuffer(0, 0, 64, 64, 0, 0, 64, 64, 16384, 9728)"});
    EXPECT_EQ(Pixel(tmpFb, 40, 3), Rgba(0, 255, 0, 255));
    EXPECT_EQ(GlError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlesFramebuffers, LoadAndStoreActionsInvalidateOrClear)
{
    RenderSurfaceGLES* first = ColorTarget(16, 16);
    RenderSurfaceGLES* second = ColorTarget(16, 16);
    const GlesNamePair firstFb = m_Cache->GetColorFramebuffer(first);
    BindGlFramebuffer(m_Table, 0, firstFb);
    m_Table.glViewport(0, 0, 16, 16);
    FillRect(0, 0, 16, 16, 1, 0, 0, 1);

    // Contents not needed: invalidated where the device prefers it.
    m_Caps.gles.useFramebufferInvalidate = true;
    RenderTargetSetup setup = Setup(first);
    setup.colorLoadAction[0] = kLoadActionDontCare;
    m_Cache->SetPendingSetup(setup);
    // Recording starts after SetPendingSetup, so the call seen is made by the commit.
    Record();
    m_Cache->CommitPending(false);
    EXPECT_EQ(Only(Calls(), "glInvalidateFramebuffer"), CallList{"glInvalidateFramebuffer(36160, 1, p)"});

    // A discarded attachment is invalidated when the next setup comes.
    m_Cache->MarkDiscard(first);
    EXPECT_EQ(first->loadAction, kLoadActionDontCare);
    EXPECT_EQ(m_Cache->GetStoreAction(0), static_cast<uint32_t>(kStoreActionDontCare));
    Record();
    // Here the call comes from SetPendingSetup itself, before the commit, while the discarded
    // attachment is still on the bound framebuffer.
    m_Cache->SetPendingSetup(Setup(second));
    EXPECT_EQ(Only(Calls(), "glInvalidateFramebuffer"), CallList{"glInvalidateFramebuffer(36160, 1, p)"});
    m_Cache->CommitPending(false);

    // Where invalidation is off, a setup that loads nothing is cleared.
    m_Caps.gles.useFramebufferInvalidate = false;
    m_Caps.gles.framebufferInvalidateDisabled = true;
    // The red fill gives the clear something to remove: the pixel read below is opaque black. The
    // target is the one already committed, so the new load action alone must cause the clear.
    FillRect(0, 0, 16, 16, 1, 0, 0, 1);
    RenderTargetSetup again = Setup(second);
    again.colorLoadAction[0] = kLoadActionDontCare;
    m_Cache->SetPendingSetup(again);
    m_Cache->CommitPending(false);
    EXPECT_EQ(Pixel(m_Cache->GetColorFramebuffer(second), 5, 5), Rgba(0, 0, 0, 255));

    // Viewport and scissor reach GL only when they change.
    Record();
    m_Cache->SetViewport({0, 0, 8, 8});
    m_Cache->SetViewport({0, 0, 8, 8});
    m_Cache->SetScissor({0, 0, 16, 16});
    // Three calls leave one trace: the repeated viewport is dropped, and so is a scissor equal to
    // the one in force.
    EXPECT_EQ(Calls(), CallList{"glViewport(0, 0, 8, 8)"});
    EXPECT_EQ(GlError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlesFramebuffers, ContextMapKeepsARecordPerContext)
{
    m_Caps.gles.hasVertexArrayObject = true;
    GlesContextMap contexts(*m_Link);
    const uint64_t firstHandle = GetCurrentContextHandle();
    // The first record selected becomes the master and remains so when the second follows. With
    // hasVertexArrayObject set, Select also creates and binds the context's default vertex array.
    GlesContextRecord* master = contexts.Select(m_Table, firstHandle);
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(contexts.GetMaster(), master);
    ASSERT_NE(master->defaultVertexArray.name, 0u);
    EXPECT_EQ(master->defaultVertexArray.context, firstHandle);
    EXPECT_EQ(m_Table.cache.vertexArray, master->defaultVertexArray);
    EXPECT_EQ(GetGlInteger(m_Table, GL_VERTEX_ARRAY_BINDING), static_cast<int>(master->defaultVertexArray.name));

    std::shared_ptr<EAGLContext> second = CreateEAGLContext(kEAGLRenderingAPIOpenGLES3, m_Context);
    ASSERT_NE(second, nullptr);
    // The context has to be current before Select, which makes GL calls of its own and is told the
    // handle, not asked to switch.
    ASSERT_TRUE(SetCurrentEAGLContext(second));
    const uint64_t secondHandle = GetCurrentContextHandle();
    GlesContextRecord* other = contexts.Select(m_Table, secondHandle);
    ASSERT_NE(other, master);
    EXPECT_EQ(contexts.GetRecordCount(), 2u);
    EXPECT_EQ(contexts.GetMaster(), master);
    // Vertex arrays are not shared, even between contexts that share textures, so the second
    // record needs its own.
    EXPECT_EQ(other->defaultVertexArray.context, secondHandle);
    EXPECT_EQ(GetGlInteger(m_Table, GL_VERTEX_ARRAY_BINDING), static_cast<int>(other->defaultVertexArray.name));
    EXPECT_EQ(contexts.Select(m_Table, secondHandle), other);
    EXPECT_EQ(GetGlesFramebufferCache(contexts), other->framebuffers.get());

    // The current-context handle answers the master, whatever is current.
    EXPECT_EQ(contexts.Select(m_Table, GlesContextMap::kCurrentContext), master);
    // The call above answers with a record but does not select it: the table stays on the second
    // context.
    EXPECT_EQ(m_Table.currentContext, secondHandle);
    // Reading the error clears it, and each context keeps its own, so the second one is emptied
    // before the switch.
    GlError();

    ASSERT_TRUE(SetCurrentEAGLContext(m_Context));
    EXPECT_EQ(contexts.Select(m_Table, firstHandle), master);
    EXPECT_EQ(contexts.GetContextDefaultVertexArray(), master->defaultVertexArray);
    EXPECT_EQ(GlError(), static_cast<GLenum>(GL_NO_ERROR));
    contexts.ReleaseAll();
    EXPECT_EQ(contexts.GetCurrent(), nullptr);
    GlError();  // the other context's vertex array was refused here
}
