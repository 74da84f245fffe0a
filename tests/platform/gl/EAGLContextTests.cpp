// EAGL contexts over EGL: creation per API, share groups, per-thread
// current contexts and the layer's drawable storage and present.
#include "platform/gl/EAGLContext.h"
#include "platform/gl/EAGLLayer.h"
#include "platform/gl/GLESFunctions.h"
#include "Runtime/Logging/LogAssert.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace
{
// Filled by CollectErrors and emptied in SetUp, so a test can demand an exact number of errors of
// its own.
std::vector<std::string> g_Errors;

bool CollectErrors(const LogEntry& entry)
{
    // mode is a set of flags, so the error bit is tested with a mask and an entry that carries
    // other bits as well is still collected.
    if (entry.mode & kError)
        g_Errors.push_back(entry.message);
    return false;
}

class EAGLContextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Errors.clear();
        SetLogEntryCallback(&CollectErrors);
        ASSERT_TRUE(IsEGLAvailable()) << "EGL with Mesa's surfaceless platform is needed";
    }
    void TearDown() override
    {
        // Releases whatever context the test left current, also after a failed ASSERT. Otherwise
        // the next test on this thread would start with it.
        SetCurrentEAGLContext(nullptr);
        SetLogEntryCallback(nullptr);
    }
};

// A framebuffer over a fresh renderbuffer of the given size, cleared to a
// colour; the framebuffer stays bound.
GLuint MakeClearedRenderbuffer(const GLESFunctions& gl, int width, int height, const float rgba[4], GLuint* framebuffer)
{
    // The new renderbuffer stays bound as well, replacing the caller's binding; a caller that
    // presents afterwards must bind its own again.
    GLuint rb = 0;
    gl.glGenRenderbuffers(1, &rb);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, rb);
    gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    gl.glGenFramebuffers(1, framebuffer);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, *framebuffer);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
    gl.glClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    return rb;
}

// A renderbuffer holding the layer's storage, under a bound framebuffer.
bool BindLayerStorage(EAGLContext& context, CAEAGLLayer& layer, GLuint* renderbuffer, GLuint* framebuffer)
{
    // The context must already be current on this thread, because GL calls act on the current
    // context whichever table they are reached through.
    const GLESFunctions& gl = *context.GL();
    gl.glGenRenderbuffers(1, renderbuffer);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, *renderbuffer);
    // The storage goes to the renderbuffer that is bound at this moment, so the bind has to come
    // first. The layer's bounds and scale must be set by now too, as they decide the size. On
    // failure no framebuffer is made.
    if (!context.renderbufferStorage(GL_RENDERBUFFER, &layer))
        return false;
    gl.glGenFramebuffers(1, framebuffer);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, *framebuffer);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, *renderbuffer);
    return true;
}

std::vector<uint8_t> ReadPixel(const GLESFunctions& gl, int x, int y)
{
    std::vector<uint8_t> px(4);
    // Reads from the bound framebuffer, where y counts from the bottom row. A single RGBA pixel is
    // exactly four bytes, so the pack alignment adds no padding.
    gl.glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
}

TEST_F(EAGLContextTest, ContextsForEachApiWithTheirExtensionsAndRefusedApis)
{
    struct Case
    {
        int api;
        bool made;
    };
    for (const Case& c : {Case{kEAGLRenderingAPIOpenGLES3, true}, Case{kEAGLRenderingAPIOpenGLES2, true}, Case{4, false},
                          Case{0, false}})
    {
        SCOPED_TRACE(c.api);
        std::shared_ptr<EAGLContext> context = CreateEAGLContext(c.api);
        // Also stops the test when a refused API does give a context; past this check, null simply
        // means a case that was meant to be refused.
        ASSERT_EQ(context != nullptr, c.made);
        if (!context)
            continue;
        EXPECT_EQ(context->API(), c.api);
        ASSERT_NE(context->GL(), nullptr);
        EXPECT_NE(context->sharegroup(), nullptr);
        // glGetString needs a current context, so this has to precede the version and extension
        // queries.
        ASSERT_TRUE(SetCurrentEAGLContext(context));
        EXPECT_EQ(GetCurrentEAGLContext(), context);
        const std::string version = reinterpret_cast<const char*>(context->GL()->glGetString(GL_VERSION));
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // prefix test.
        EXPECT_EQ(version.rfind("OpenGL ES ", 0), 0u) << version;
        // The list was read from the context itself: a name it reports is
        // found, a prefix of it or an unknown name is not.
        const std::string list = reinterpret_cast<const char*>(context->GL()->glGetString(GL_EXTENSIONS));
        // With a single name in the list there is no space, find gives npos and substr returns the
        // whole string.
        const std::string first = list.substr(0, list.find(' '));
        ASSERT_FALSE(first.empty());
        EXPECT_TRUE(context->HasExtension(first.c_str()));
        // The name without its last letter does occur inside the list, so a plain substring search
        // would wrongly accept it; names must match whole. The empty name below guards against the
        // same mistake.
        EXPECT_FALSE(context->HasExtension(first.substr(0, first.size() - 1).c_str()));
        EXPECT_FALSE(context->HasExtension("GL_ZERUZ_no_such_extension"));
        EXPECT_FALSE(context->HasExtension(""));
    }
    // A refused API answers null so the rendering API choice falls through.
    SetEAGLContextCreationFails(kEAGLRenderingAPIOpenGLES3, true);
    EXPECT_EQ(CreateEAGLContext(kEAGLRenderingAPIOpenGLES3), nullptr);
    EXPECT_NE(CreateEAGLContext(kEAGLRenderingAPIOpenGLES2), nullptr);
    // The failure switch outlives the context calls, so it is turned off again; the last check
    // shows that creation has recovered.
    SetEAGLContextCreationFails(kEAGLRenderingAPIOpenGLES3, false);
    EXPECT_NE(CreateEAGLContext(kEAGLRenderingAPIOpenGLES3), nullptr);
}

TEST_F(EAGLContextTest, SharedContextsSeeEachOthersObjectsAndOthersDoNot)
{
    std::shared_ptr<EAGLContext> main = CreateEAGLContext(kEAGLRenderingAPIOpenGLES3);
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(SetCurrentEAGLContext(main));
    const GLESFunctions& gl = *main->GL();
    const float colour[4] = {1.0f, 0.0f, 1.0f, 1.0f};
    GLuint fb = 0;
    const GLuint rb = MakeClearedRenderbuffer(gl, 8, 8, colour, &fb);
    // Completes the clear before another context looks at the renderbuffer, since commands still
    // queued here need not be visible there.
    gl.glFinish();

    std::shared_ptr<EAGLContext> shared = CreateEAGLContext(kEAGLRenderingAPIOpenGLES3, main);
    std::shared_ptr<EAGLContext> alone = CreateEAGLContext(kEAGLRenderingAPIOpenGLES3);
    ASSERT_NE(shared, nullptr);
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(shared->sharegroup(), main->sharegroup());
    EXPECT_NE(alone->sharegroup(), main->sharegroup());
    // The group outlives the context it was made with.
    main.reset();
    // The reset drops only the test's own pointer while the context was still current; this call
    // releases it from the thread. From here on gl is not used any more, as it belongs to that
    // context.
    SetCurrentEAGLContext(nullptr);

    struct Case
    {
        std::shared_ptr<EAGLContext> context;
        bool sees;
    };
    // The name rb means something only inside its share group. In the separate context it names no
    // renderbuffer, so the attach fails and the framebuffer stays incomplete.
    for (const Case& c : {Case{shared, true}, Case{alone, false}})
    {
        ASSERT_TRUE(SetCurrentEAGLContext(c.context));
        const GLESFunctions& g = *c.context->GL();
        GLuint readFb = 0;
        // Framebuffer objects are not shared between contexts, even within a share group, so each
        // one needs its own to look at rb.
        g.glGenFramebuffers(1, &readFb);
        g.glBindFramebuffer(GL_FRAMEBUFFER, readFb);
        g.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
        const bool complete = g.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        EXPECT_EQ(complete, c.sees);
        if (complete)
        {
            EXPECT_EQ(ReadPixel(g, 3, 3), (std::vector<uint8_t>{255, 0, 255, 255}));
        }
        // Empties the error queue, which holds the failed attach of the separate context.
        while (g.glGetError() != GL_NO_ERROR)
        {
        }
        g.glDeleteFramebuffers(1, &readFb);
    }
    SetCurrentEAGLContext(nullptr);
}

TEST_F(EAGLContextTest, ContextIsCurrentOnOneThreadAtATime)
{
    std::shared_ptr<EAGLContext> context = CreateEAGLContext(kEAGLRenderingAPIOpenGLES3);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(SetCurrentEAGLContext(context));

    // Starts as true so that only an actual refusal on the other thread can turn it false.
    bool taken = true;
    std::shared_ptr<EAGLContext> seen;
    // Joining at once keeps the captured locals alive for the thread and makes its results
    // readable here without a lock.
    std::thread([&] {
        taken = SetCurrentEAGLContext(context);
        seen = GetCurrentEAGLContext();
    }).join();
    EXPECT_FALSE(taken);
    // A refused call leaves the calling thread without a current context.
    EXPECT_EQ(seen, nullptr);
    ASSERT_EQ(g_Errors.size(), 1u);
    EXPECT_NE(g_Errors[0].find("current on another thread"), std::string::npos) << g_Errors[0];

    // Released here, the other thread may take it; its thread end releases
    // it again so that this thread gets it back.
    ASSERT_TRUE(SetCurrentEAGLContext(nullptr));
    std::thread([&] {
        taken = SetCurrentEAGLContext(context);
        // Issues a real GL call, so the context is used on the new thread and not merely recorded
        // as current.
        if (taken)
            context->GL()->glFinish();
    }).join();
    EXPECT_TRUE(taken);
    EXPECT_TRUE(SetCurrentEAGLContext(context));
    EXPECT_EQ(GetCurrentEAGLContext(), context);
}

TEST_F(EAGLContextTest, LayerStorageIsPresentedTopRowFirstAndBindingsSurvive)
{
    std::shared_ptr<EAGLContext> context = CreateEAGLContext(kEAGLRenderingAPIOpenGLES3);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(SetCurrentEAGLContext(context));
    const GLESFunctions& gl = *context->GL();

    CAEAGLLayer layer;
    layer.boundsWidth = 3;
    // In pixels the layer is 3 * 2 = 6 wide, and 2.2 * 2 = 4.4 high, which must become 4 whole
    // rows.
    layer.boundsHeight = 2.2;
    layer.contentsScale = 2.0f;
    ASSERT_EQ(layer.drawableWidth(), 6);
    ASSERT_EQ(layer.drawableHeight(), 4);

    GLuint rb = 0, fb = 0;
    ASSERT_TRUE(BindLayerStorage(*context, layer, &rb, &fb));
    ASSERT_EQ(gl.glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    // Blue everywhere, then red on GL's bottom row (the image's last row).
    gl.glClearColor(0, 0, 1, 1);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    GLuint bottomFb = 0;
    const float red[4] = {1, 0, 0, 1};
    GLuint bottomRb = MakeClearedRenderbuffer(gl, 6, 1, red, &bottomFb);
    // The helper left its framebuffer bound for reading and drawing. A blit needs the two apart:
    // read from the one-row red strip, draw into the layer's storage at y 0 to 1.
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, bottomFb);
    gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fb);
    gl.glBlitFramebuffer(0, 0, 6, 1, 0, 0, 6, 1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // GL_FRAMEBUFFER sets the read and draw bindings together; the check after the present expects
    // to find fb there.
    gl.glBindFramebuffer(GL_FRAMEBUFFER, fb);
    // Bindings the caller holds: a pack alignment and the renderbuffer.
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Making the strip left bottomRb bound, and a present takes the renderbuffer that is bound
    // now.
    gl.glBindRenderbuffer(GL_RENDERBUFFER, rb);

    EXPECT_EQ(layer.PresentCount(), 0u);
    ASSERT_TRUE(context->presentRenderbuffer(GL_RENDERBUFFER));
    EXPECT_EQ(layer.PresentCount(), 1u);
    const EAGLFrame frame = layer.PresentedFrame();
    ASSERT_EQ(frame.width, 6);
    ASSERT_EQ(frame.height, 4);
    ASSERT_EQ(frame.pixels.size(), 6u * 4u * 4u);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
        {
            // Rows are packed without gaps, four bytes a pixel: x 2, y 3 starts at byte (3 * 6 +
            // 2) * 4 = 80. Row 3 is the image's last, so it holds the red that GL drew at y 0.
            const uint8_t* p = &frame.pixels[(static_cast<size_t>(y) * 6 + x) * 4];
            const std::vector<uint8_t> want = y == 3 ? std::vector<uint8_t>{255, 0, 0, 255} : std::vector<uint8_t>{0, 0, 255, 255};
            EXPECT_EQ(std::vector<uint8_t>(p, p + 4), want) << x << "," << y;
        }
    GLint value = 0;
    // The present must leave the caller's state as it found it: framebuffer, pack alignment and
    // renderbuffer are each read back from GL.
    gl.glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &value);
    EXPECT_EQ(value, static_cast<GLint>(fb));
    gl.glGetIntegerv(GL_PACK_ALIGNMENT, &value);
    EXPECT_EQ(value, 1);
    gl.glGetIntegerv(GL_RENDERBUFFER_BINDING, &value);
    EXPECT_EQ(value, static_cast<GLint>(rb));

    // Without a layer the renderbuffer presents nothing; neither does a
    // renderbuffer that never had layer storage.
    ASSERT_TRUE(context->renderbufferStorage(GL_RENDERBUFFER, nullptr));
    EXPECT_FALSE(context->presentRenderbuffer(GL_RENDERBUFFER));
    gl.glBindRenderbuffer(GL_RENDERBUFFER, bottomRb);
    EXPECT_FALSE(context->presentRenderbuffer(GL_RENDERBUFFER));
    // The refused presents above did not count.
    EXPECT_EQ(layer.PresentCount(), 1u);
    // Not current: refused.
    SetCurrentEAGLContext(nullptr);
    EXPECT_FALSE(context->presentRenderbuffer(GL_RENDERBUFFER));
}
// Blending leaves the renderbuffer's alpha below 1; an opaque layer shows
// the colours alone, a see-through one keeps the alpha.
TEST_F(EAGLContextTest, OpaqueLayerPresentsFullAlphaWhateverTheRenderbufferHolds)
{
    std::shared_ptr<EAGLContext> context = CreateEAGLContext(kEAGLRenderingAPIOpenGLES3);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(SetCurrentEAGLContext(context));
    const GLESFunctions& gl = *context->GL();
    // Both passes draw the same pixels and differ only in the layer's flag, so a difference in
    // alpha can come from nothing else.
    for (const bool opaque : {true, false})
    {
        SCOPED_TRACE(opaque ? "opaque" : "see-through");
        CAEAGLLayer layer;
        layer.boundsWidth = 2;
        layer.boundsHeight = 2;
        layer.opaque = opaque;
        GLuint rb = 0, fb = 0;
        gl.glGenRenderbuffers(1, &rb);
        gl.glBindRenderbuffer(GL_RENDERBUFFER, rb);
        ASSERT_TRUE(context->renderbufferStorage(GL_RENDERBUFFER, &layer));
        gl.glGenFramebuffers(1, &fb);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, fb);
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
        // Chosen to land on a whole byte: 64 / 255 is stored as exactly 64 in an 8-bit channel.
        const float a = 64.0f / 255.0f;
        gl.glClearColor(1, 0, 0, a);
        gl.glClear(GL_COLOR_BUFFER_BIT);
        ASSERT_TRUE(context->presentRenderbuffer(GL_RENDERBUFFER));
        const EAGLFrame frame = layer.PresentedFrame();
        ASSERT_EQ(frame.pixels.size(), 2u * 2u * 4u);
        // Steps by one pixel of four bytes. The colour must come through unchanged in both passes,
        // while alpha is 255 for the opaque layer and 64 otherwise.
        for (size_t i = 0; i < frame.pixels.size(); i += 4)
            EXPECT_EQ(std::vector<uint8_t>(frame.pixels.begin() + long(i), frame.pixels.begin() + long(i) + 4),
                      (std::vector<uint8_t>{255, 0, 0, uint8_t(opaque ? 255 : 64)}));
        // Deleted inside the loop, before the layer that gave the renderbuffer its storage goes
        // out of scope.
        gl.glDeleteFramebuffers(1, &fb);
        gl.glDeleteRenderbuffers(1, &rb);
    }
}

// With read-back off a present is counted but reads nothing: no frame is
// kept (not even an older one), while a layer shown in a window still hands
// its frame to the window's sink.
int g_SinkFrames = 0;
// A global, because the sink is a plain function and its user pointer is passed as null in these
// tests.
std::vector<uint8_t> g_SinkFirstPixel;
void CountSinkFrame(const EAGLFrame& frame, void*)
{
    ++g_SinkFrames;
    // Copies the first pixel rather than pointing into the frame, which is only lent for the call.
    // A frame of fewer than four bytes gives an empty vector instead of reading past its end.
    g_SinkFirstPixel.assign(frame.pixels.begin(), frame.pixels.begin() + (frame.pixels.size() >= 4 ? 4 : 0));
}

TEST_F(EAGLContextTest, PresentsWithoutReadBackKeepNoFrameButWindowLayersStillGetTheirs)
{
    std::shared_ptr<EAGLContext> context = CreateEAGLContext(kEAGLRenderingAPIOpenGLES3);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(SetCurrentEAGLContext(context));
    const GLESFunctions& gl = *context->GL();
    CAEAGLLayer layer;
    layer.boundsWidth = 2;
    layer.boundsHeight = 2;
    GLuint rb = 0, fb = 0;
    ASSERT_TRUE(BindLayerStorage(*context, layer, &rb, &fb));
    gl.glClearColor(0, 1, 0, 1);
    gl.glClear(GL_COLOR_BUFFER_BIT);

    ASSERT_TRUE(EAGLPresentReadBack()) << "reading back is the default";
    // Stores a frame first, so that the next present has an older one to drop.
    ASSERT_TRUE(context->presentRenderbuffer(GL_RENDERBUFFER));
    ASSERT_EQ(layer.PresentedFrame().pixels.size(), 2u * 2u * 4u);

    SetEAGLPresentReadBack(false);
    EXPECT_TRUE(context->presentRenderbuffer(GL_RENDERBUFFER));
    // The present is counted although it keeps no frame, so PresentCount does not tell whether
    // PresentedFrame has pixels.
    EXPECT_EQ(layer.PresentCount(), 2u);
    const EAGLFrame none = layer.PresentedFrame();
    EXPECT_EQ(none.width, 0);
    EXPECT_TRUE(none.pixels.empty());

    struct Case
    {
        const char* name;
        bool showsInWindow;
        bool sink;
        int framesToSink;
    };
    // Read-back stays off for all three. A frame reaches the sink only when the layer shows in a
    // window and a sink is set; either one alone gives nothing.
    const Case cases[] = {
        {"window layer with a sink", true, true, 1},
        {"window layer, no sink", true, false, 0},
        {"off-screen layer with a sink", false, true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_SinkFrames = 0;
        g_SinkFirstPixel.clear();
        layer.showsInWindow = c.showsInWindow;
        SetEAGLPresentSink(c.sink ? &CountSinkFrame : nullptr, nullptr);
        // Context and renderbuffer are bound again so that no round depends on what the previous
        // present left bound.
        ASSERT_TRUE(SetCurrentEAGLContext(context));
        gl.glBindRenderbuffer(GL_RENDERBUFFER, rb);
        EXPECT_TRUE(context->presentRenderbuffer(GL_RENDERBUFFER));
        EXPECT_EQ(g_SinkFrames, c.framesToSink);
        if (c.framesToSink > 0)
        {
            EXPECT_EQ(g_SinkFirstPixel, (std::vector<uint8_t>{0, 255, 0, 255}));
        }
    }
    // The sink and the read-back switch outlive the test, so both go back to their defaults. The
    // present that follows shows that frames are kept again.
    SetEAGLPresentSink(nullptr, nullptr);
    SetEAGLPresentReadBack(true);
    layer.showsInWindow = false;
    ASSERT_TRUE(SetCurrentEAGLContext(context));
    gl.glBindRenderbuffer(GL_RENDERBUFFER, rb);
    ASSERT_TRUE(context->presentRenderbuffer(GL_RENDERBUFFER));
    EXPECT_EQ(layer.PresentedFrame().pixels.size(), 2u * 2u * 4u);
    gl.glDeleteFramebuffers(1, &fb);
    gl.glDeleteRenderbuffers(1, &rb);
}
TEST_F(EAGLContextTest, APresentWithoutReadBackHandsTheFrameToTheShareGroup)
{
    // The presenting context stays current on this thread; a context of its
    // share group reads the presented renderbuffer on another, as the
    // display would: it sees the frame only if the present submitted it.
    std::shared_ptr<EAGLContext> context = CreateEAGLContext(kEAGLRenderingAPIOpenGLES3);
    ASSERT_NE(context, nullptr);
    std::shared_ptr<EAGLContext> reader = CreateEAGLContext(kEAGLRenderingAPIOpenGLES3, context);
    ASSERT_NE(reader, nullptr);
    ASSERT_TRUE(SetCurrentEAGLContext(context));
    const GLESFunctions& gl = *context->GL();
    CAEAGLLayer layer;
    layer.boundsWidth = 64;
    layer.boundsHeight = 64;
    GLuint rb = 0, fb = 0;
    ASSERT_TRUE(BindLayerStorage(*context, layer, &rb, &fb));
    gl.glClearColor(1, 0, 0, 1);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    // Settles a first red picture. If a later present submitted nothing, the reader could find
    // this old colour, which is none of those expected below.
    gl.glFinish();
    SetEAGLPresentReadBack(false);

    // Each colour differs from the one before it, so a stale frame from an earlier pass cannot be
    // taken for the new one.
    const std::vector<uint8_t> colours[] = {{0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};
    for (const std::vector<uint8_t>& colour : colours)
    {
        // Packs the colour into one number for the failure message: green is 255 * 256 = 65280.
        SCOPED_TRACE(int(colour[0]) * 65536 + int(colour[1]) * 256 + int(colour[2]));
        gl.glClearColor(colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f, 1);
        gl.glClear(GL_COLOR_BUFFER_BIT);
        ASSERT_TRUE(context->presentRenderbuffer(GL_RENDERBUFFER));
        std::vector<uint8_t> seen;
        std::thread display([&] {
            // If the context cannot be taken, seen stays empty and the comparison after the join
            // fails.
            if (!SetCurrentEAGLContext(reader))
                return;
            const GLESFunctions& g = *reader->GL();
            GLuint readFb = 0;
            g.glGenFramebuffers(1, &readFb);
            g.glBindFramebuffer(GL_FRAMEBUFFER, readFb);
            // A new framebuffer is attached in each pass, after the present: GL promises another
            // context's changes to a shared object only once it is bound or attached again.
            g.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
            if (g.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
                seen = ReadPixel(g, 10, 20);
            g.glDeleteFramebuffers(1, &readFb);
            // Releases the reader before the thread ends, so that the next pass can make it
            // current on a new thread.
            SetCurrentEAGLContext(nullptr);
        });
        display.join();
        EXPECT_EQ(seen, colour);
    }
    EXPECT_EQ(layer.PresentCount(), 3u);
    EXPECT_TRUE(layer.PresentedFrame().pixels.empty());
    SetEAGLPresentReadBack(true);
    gl.glDeleteFramebuffers(1, &fb);
    gl.glDeleteRenderbuffers(1, &rb);
    // Covers the display threads too: a refused context switch there would have been logged as an
    // error.
    EXPECT_TRUE(g_Errors.empty());
}
}
