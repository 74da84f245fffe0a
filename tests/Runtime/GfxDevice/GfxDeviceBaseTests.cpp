// The shared base device's behaviour, exercised on the null device: transform
// state, surfaces and emulated render passes, shared vertex input buffers,
// statistics, texture ids and read-back.
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/FrameTimingManager.h"
#include "Runtime/GfxDevice/GfxDeviceHelpers.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderGlobals.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/GPUFenceManager.h"
#include "Runtime/GfxDevice/SharedGeometryBuffers.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgram.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "tests/Runtime/Graphics/GraphicsLogCapture.h"

#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/CallbackArray.h"
#include "tests/Runtime/GfxDevice/InertVRDevice.h"
#include <gtest/gtest.h>

#include <climits>
#include <thread>
#include <cstring>

namespace
{
// Position and first texture coordinate, as the blit quad declares it.
StaticVertexFormat s_SetupTestFormat(17u);
// The offsets go into entries 12 to 14, the fourth column in column-major storage, so
// Translation(1, 2, 3) moves the origin to (1, 2, 3).
Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetIdentity();
    m.m_Data[12] = x;
    m.m_Data[13] = y;
    m.m_Data[14] = z;
    return m;
}

// Compares bytes with no tolerance, so even 0 and -0 count as different. Use it where the result
// must be exact, and a float comparison where rounding is expected.
bool Equal(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

// Gives the captured texts in the order they were logged. Tests compare the whole list, so an
// extra message fails as surely as a missing or misplaced one.
std::vector<std::string> Messages()
{
    std::vector<std::string> out;
    for (const CapturedLog& e : LogCapture::Entries())
        out.push_back(e.message);
    return out;
}

// The seed goes into the second channel's format field and serves just to make keys differ. Two
// calls with the same seed give equal keys, which the cache test relies on.
VertexChannelsInfo Key(uint8_t seed)
{
    VertexChannelsInfo k;
    k.channels[0] = ChannelInfo{0, 0, 1, 3};
    k.channels[1] = ChannelInfo{0, 12, seed, 4};
    return k;
}
}

TEST(GfxDeviceTransform, WorldViewIsCachedAndViewResetsTheWorld)
{
    GfxDeviceNull d;
    const Matrix4x4f view = Translation(0, 0, -5);
    const Matrix4x4f world = Translation(1, 2, 3);
    d.SetViewMatrix(view);
    d.SetWorldMatrix(world);
    Matrix4x4f expected = view;
    // The product is view times world, in that order, so a point passes through the world matrix
    // first. Here the z offsets add to -5 + 3 = -2.
    expected *= world;
    EXPECT_TRUE(Equal(d.GetWorldViewMatrix(), expected));
    EXPECT_TRUE(Equal(d.GetWorldViewMatrix(), expected)) << "second read without changes";
    d.SetWorldMatrix(world);
    // Setting the view throws away the world set just before it, even though this view equals the
    // current one. Callers must therefore set the view first and the world after it.
    d.SetViewMatrix(view);
    EXPECT_TRUE(Equal(d.GetWorldMatrix(), Translation(0, 0, 0))) << "the view resets the world to identity";
    EXPECT_TRUE(Equal(d.GetWorldViewMatrix(), view));
    EXPECT_EQ(d.GetTransformChangeFlags() & 1u, 1u);
}

// The inverse view answers the view last set, whether it was set again
// unchanged, changed, or could not be inverted (identity then).
TEST(GfxDeviceTransform, InverseViewFollowsEachViewSetAgainChangedOrSingular)
{
    GfxDeviceNull d;
    Matrix4x4f identity, singular;
    identity.SetIdentity();
    singular.SetZero();
    const Matrix4x4f a = Translation(1, 2, 3), b = Translation(-4, 6, 5);
    // Each view is set twice in a row to catch an inverse that goes stale when nothing changed.
    // The last step returns to the first view after a singular one, where the identity fallback
    // must not linger.
    const struct
    {
        const Matrix4x4f* view;
        Matrix4x4f inverse;
    } steps[] = {
        {&a, Translation(-1, -2, -3)}, {&a, Translation(-1, -2, -3)}, {&b, Translation(4, -6, -5)},
        {&singular, identity},         {&singular, identity},         {&a, Translation(-1, -2, -3)},
    };
    int step = 0;
    for (const auto& s : steps)
    {
        d.SetViewMatrix(*s.view);
        EXPECT_TRUE(Equal(d.GetViewMatrix(), *s.view)) << "step " << step;
        EXPECT_TRUE(Equal(d.GetInverseViewMatrix(), s.inverse)) << "step " << step;
        ++step;
    }
}

TEST(GfxDeviceTransform, DeviceProjectionConversionAndInversion)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.usesOpenGLTextureCoords = false;
    caps.usesReverseZ = false;
    GfxDeviceNull d;
    Matrix4x4f p;
    p.SetIdentity();
    // row 2 (0, 0, -1, -0.2), row 3 (0, 0, -1, 0)
    p.Get(2, 2) = -1.0f;
    p.Get(2, 3) = -0.2f;
    p.Get(3, 2) = -1.0f;
    p.Get(3, 3) = 0.0f;
    d.SetProjectionMatrix(p);
    EXPECT_TRUE(Equal(d.GetProjectionMatrix(), p)) << "the user projection is kept as given";
    // Depth is mapped from -1..1 to 0..1 by replacing row 2 with half the sum of rows 2 and 3: (-1
    // + -1) / 2 = -1 and (-0.2 + 0) / 2 = -0.1.
    const Matrix4x4f& dp = d.GetDeviceProjectionMatrix();
    EXPECT_FLOAT_EQ(dp.Get(2, 0), 0.0f);
    EXPECT_FLOAT_EQ(dp.Get(2, 1), 0.0f);
    EXPECT_FLOAT_EQ(dp.Get(2, 2), -1.0f);
    EXPECT_FLOAT_EQ(dp.Get(2, 3), -0.1f);

    const Matrix4x4f before = d.GetDeviceProjectionMatrix();
    // The call sets a state and is not a toggle: with true given twice, the y row stays negated,
    // and one false brings back the earlier matrix exactly.
    d.SetInvertProjectionMatrix(true);
    d.SetInvertProjectionMatrix(true);
    EXPECT_FLOAT_EQ(d.GetDeviceProjectionMatrix().Get(1, 1), -before.Get(1, 1)) << "inverting twice flips once";
    EXPECT_EQ(d.GetProjectionFlipSign(), -1.0f);
    d.SetInvertProjectionMatrix(false);
    EXPECT_TRUE(Equal(d.GetDeviceProjectionMatrix(), before));

    struct Case
    {
        bool gl, reversed, invert;
        float row1, row2;  // resulting (1,1) and (2,2) of an identity
    };
    // With `gl` set the matrix keeps its y row even when a flip is asked for, and its depth range
    // is not halved. Otherwise identity depth becomes 0.5, and reversed depth negates it to -0.5.
    for (const Case& c : {Case{true, false, true, 1.0f, 1.0f}, Case{true, true, false, 1.0f, -1.0f}, Case{false, true, true, -1.0f, -0.5f},
                          Case{false, false, false, 1.0f, 0.5f}})
    {
        // Reversed depth is read from the shared capabilities at the time of the call, whereas the
        // other two choices are passed as arguments.
        caps.usesReverseZ = c.reversed;
        Matrix4x4f m;
        m.SetIdentity();
        d.CalculateDeviceProjectionMatrix(m, c.gl, c.invert);
        EXPECT_FLOAT_EQ(m.Get(1, 1), c.row1) << c.gl << c.reversed << c.invert;
        EXPECT_FLOAT_EQ(m.Get(2, 2), c.row2) << c.gl << c.reversed << c.invert;
    }
    // The capabilities outlive this test's device, so reversed depth is switched off again for the
    // tests that follow.
    caps.usesReverseZ = false;
}

TEST(GfxDeviceTransform, StateCopiesAndStereoMatrices)
{
    GfxDeviceNull a;
    GfxDeviceNull b;
    a.SetViewMatrix(Translation(4, 5, 6));
    a.SetGlobalDepthBias(1.5f, 2.5f);
    a.CopyStateFrom(a);
    EXPECT_TRUE(Equal(a.GetViewMatrix(), Translation(4, 5, 6))) << "copying from itself changes nothing";
    // The copy carries more than matrices: the depth bias pair set on the source arrives too.
    b.CopyStateFrom(a);
    EXPECT_TRUE(Equal(b.GetViewMatrix(), Translation(4, 5, 6)));
    float bias = 0, slope = 0;
    b.GetGlobalDepthBias(&bias, &slope);
    EXPECT_EQ(bias, 1.5f);
    EXPECT_EQ(slope, 2.5f);

    LogCapture capture;
    // A value that the device would not produce by itself, so a write to the output by the refused
    // call would be seen.
    Matrix4x4f out = Translation(9, 9, 9);
    a.GetStereoMatrixOfType(0, 2, &out);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Trying to get an unsupported stereo matrix."});
    EXPECT_TRUE(Equal(out, Translation(9, 9, 9))) << "the output is left alone";
    a.SetStereoMatrix(1, kStereoKindView, Translation(1, 0, 0));
    a.SaveStereoMatrices();
    a.SetStereoMatrix(1, kStereoKindView, Translation(2, 0, 0));
    // Restoring brings back what was saved, translation 1, and drops the 2 set in between. Both
    // the stereo matrices and the per-eye constants must return, or shaders would see another view
    // than the device reports.
    a.RestoreStereoMatrices();
    a.GetStereoMatrixOfType(1, kStereoKindView, &out);
    EXPECT_TRUE(Equal(out, Translation(1, 0, 0)));
    EXPECT_TRUE(Equal(a.GetStereoState().GetPerEyeImage().view[1], Translation(1, 0, 0))) << "the per-eye constants too";
    a.SetStereoMatrix(0, kStereoKindView, Translation(3, 0, 0));
    a.GetStereoMatrixOfType(2, kStereoKindView, &out);
    EXPECT_TRUE(Equal(out, Translation(3, 0, 0))) << "eye 2 is eye 0";
}

TEST(GfxDeviceGlobals, CreationFlagAndDepthFormats)
{
    // The device is global, so one left by an earlier test is removed before the flag is checked.
    DestroyGfxDevice();
    EXPECT_FALSE(IsGfxDeviceCreated());
    SetGfxDevice(new GfxDeviceNull());
    EXPECT_TRUE(IsGfxDeviceCreated());
    DestroyGfxDevice();
    EXPECT_FALSE(IsGfxDeviceCreated());

    GraphicsCaps& caps = GetGraphicsCaps();
    for (int f : {90, 92, 94})
        caps.SetFormatSupported(f, kUsageRender, false);
    // With none of the three formats renderable, kind 1 still gets 94 as a last resort, so a
    // non-zero answer does not prove support.
    EXPECT_EQ(GetDepthStencilFormatForKind(1), 94);
    caps.SetFormatSupported(92, kUsageRender, true);
    // Once 92 can be rendered to, it is picked for kinds 1 and 2 alike. Kind 0 gets 0 whatever is
    // supported.
    EXPECT_EQ(GetDepthStencilFormatForKind(1), 92);
    EXPECT_EQ(GetDepthStencilFormatForKind(2), 92);
    EXPECT_EQ(GetDepthStencilFormatForKind(0), 0);
    caps.SetFormatSupported(92, kUsageRender, false);
}

TEST(GfxDeviceSurfaces, BackBufferSurvivesDestroyAndStorageFailureFlags)
{
    GfxDeviceNull d;
    RenderSurfaceBase shell;
    shell.width = 320;
    shell.height = 240;
    d.SetBackBufferColorDepthSurface(&shell, nullptr);
    RenderSurfaceBase* back = d.GetBackBufferColorSurface();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->backBuffer, 1);
    // Destroying an ordinary surface sets the caller's pointer to null, as seen further down. For
    // the back buffer the call changes neither the pointer nor the surface.
    d.DestroyRenderSurface(&back);
    EXPECT_EQ(back, d.GetBackBufferColorSurface()) << "the back buffer is not destroyed";
    EXPECT_EQ(back->width, 320);

    d.SetSurfaceStorageFails(true);
    // A failed storage allocation still returns a surface, so callers have to look at the flag and
    // not for null. The mip count is also filled in: 64, 32, 16, 8, 4, 2, 1 makes seven levels.
    RenderSurfaceBase* s = d.CreateRenderColorSurface(TextureID(20), 64, 32, 1, 1, 2, 0, kSurfaceCreateMipmap);
    EXPECT_NE(s->flags & kSurfaceCreateNeverUsed, 0u) << "the surface exists but is marked";
    EXPECT_EQ(s->mipCount, 7);
    EXPECT_EQ(s->loadAction, kLoadActionDontCare);
    d.DestroyRenderSurface(&s);
    EXPECT_EQ(s, nullptr);

    RectInt r{0, 10, 50, 20};
    GfxDevice::FlipRectForSurface(back, r);
    // The rectangle is measured from the other edge of the 240-high surface: 240 - 10 - 20 = 210.
    // Position x and the size stay as they were.
    EXPECT_EQ(r, (RectInt{0, 210, 50, 20}));
}

TEST(GfxDeviceSurfaces, TargetValidation)
{
    GfxDeviceNull d;
    RenderSurfaceBase* color = d.CreateRenderColorSurface(TextureID(30), 8, 8, 1, 1, 2, 0, 0);
    RenderSurfaceBase* depth = d.CreateRenderDepthSurface(TextureID(30), 8, 8, 1, 1, 2, 0, 0);
    LogCapture capture;
    RenderTargetSetup rt;
    rt.colorCount = 1;
    // Each of the two refused setups has a single mistake, so each logs a single message. The
    // colour slot is put right before the depth slot is made wrong.
    rt.color[0] = depth;
    d.ValidateAndSetRenderTargets(rt);
    rt.color[0] = color;
    rt.depth = color;
    d.ValidateAndSetRenderTargets(rt);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"SetRenderTargets: Cannot set a depth surface as a color render target",
                                                    "SetRenderTargets: Cannot set a color surface as a depth render target"}));
    EXPECT_EQ(d.GetActiveRenderTargetCount(), 0) << "nothing was bound";
    rt.depth = depth;
    rt.mipLevel = 2;
    d.ValidateAndSetRenderTargets(rt);
    // The same setup with both slots right is bound whole, including its mip level. This shows
    // that the refusals came from the surface kinds.
    EXPECT_EQ(d.GetActiveRenderColorSurface(0), color);
    EXPECT_EQ(d.GetCurrentMipLevel(), 2);
    d.DestroyRenderSurface(&color);
    d.DestroyRenderSurface(&depth);
}

namespace
{
// Owns the device and the surfaces made for a pass. The destructor's body runs before either
// member is destroyed, so the surfaces go back to a device that still exists.
struct PassFixture
{
    GfxDeviceNull device;
    std::vector<RenderSurfaceBase*> surfaces;
    RenderSurfaceBase* Color(int w, int h, int samples = 1)
    {
        // The id comes from the number of surfaces made so far, so the first gets 40, the second
        // 41, and no two in a fixture share a texture.
        surfaces.push_back(device.CreateRenderColorSurface(TextureID(40 + static_cast<uint32_t>(surfaces.size())), w, h, samples, 1, 2, 0, 0));
        return surfaces.back();
    }
    ~PassFixture()
    {
        // The loop variable is a copy, so the device nulls that copy and the vector keeps its old
        // pointers until it is destroyed right after.
        for (RenderSurfaceBase* s : surfaces)
            device.DestroyRenderSurface(&s);
    }
};
}

TEST(GfxDeviceRenderPass, ValidationMessages)
{
    struct Case
    {
        const char* name;
        int w0, h0, w1, h1, samples1;
        const char* message;  // null: the pass begins
    };
    // The first attachment sets the size the others are compared with, unless it is 0x0; then the
    // next one takes over. An attachment of 0x0 is never a mismatch in these rows.
    const Case cases[] = {
        {"resolutions differ", 512, 512, 256, 256, 1, "BeginRenderPass: Attachment resolutions must match: (512x512) vs (256x256) in attachment 1"},
        {"a 0x0 attachment passes", 512, 512, 0, 0, 1, nullptr},
        {"a 0x0 first attachment is replaced as reference", 0, 0, 64, 64, 1, nullptr},
        {"sample counts differ", 64, 64, 64, 64, 4, "BeginRenderPass: Attachment AA sample counts must match"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new device for each row keeps a pass begun by one case from being open in the next.
        PassFixture f;
        RenderPassSetup pass;
        pass.attachmentCount = 2;
        pass.attachments[0].surface = f.Color(c.w0, c.h0);
        pass.attachments[1].surface = f.Color(c.w1, c.h1, c.samples1);
        pass.subPassCount = 1;
        pass.subPasses[0].colorCount = 1;
        pass.subPasses[0].colors[0] = 0;
        LogCapture capture;
        f.device.ValidateAndBeginRenderPass(pass);
        if (c.message != nullptr)
        {
            EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
            // A refused pass leaves the subpass index at -1, the value for being outside a pass; a
            // pass that begins stands at subpass 0.
            EXPECT_EQ(f.device.GetCurrentSubPassIndex(), -1);
        }
        else
        {
            EXPECT_TRUE(Messages().empty());
            EXPECT_EQ(f.device.GetCurrentSubPassIndex(), 0);
        }
    }

    PassFixture f;
    LogCapture capture;
    // Each step mends what the previous call complained about, so the messages show the order of
    // the checks: attachments, subpasses, surfaces, then index ranges. Reordering them in the
    // device changes which message a setup with several mistakes gets.
    RenderPassSetup empty;
    f.device.ValidateAndBeginRenderPass(empty);
    empty.attachmentCount = 1;
    f.device.ValidateAndBeginRenderPass(empty);
    empty.subPassCount = 1;
    f.device.ValidateAndBeginRenderPass(empty);
    empty.subPasses[0].colorCount = 1;
    // There is one attachment, so 0 is the only valid index and 5 is out of range.
    empty.subPasses[0].colors[0] = 5;
    empty.attachments[0].surface = f.Color(4, 4);
    f.device.ValidateAndBeginRenderPass(empty);
    // None of the calls above began a pass, so both of these report that they are outside one.
    f.device.ValidateAndNextSubPass();
    f.device.ValidateAndEndRenderPass();
    EXPECT_EQ(Messages(), (std::vector<std::string>{"BeginRenderPass: No attachments specified", "BeginRenderPass: No subpasses specified",
                                                    "BeginRenderPass: Attachment surface == NULL",
                                                    "BeginRenderPass: Attachment or subpass index out of range",
                                                    "NextSubPass: Not inside a renderpass", "EndRenderPass: Not inside a renderpass"}));
}

TEST(GfxDeviceRenderPass, EmulatedSubpassesClearOnceAndBindInputs)
{
    PassFixture f;
    // Attachment 0 is drawn in both subpasses, while attachment 1 is drawn in the first and read
    // as input in the second. Neither is to be stored after the pass, so each store seen between
    // subpasses comes from a later use.
    RenderPassSetup pass;
    pass.attachmentCount = 2;
    pass.attachments[0].surface = f.Color(16, 16);
    pass.attachments[0].loadAction = kLoadActionClear;
    pass.attachments[0].storeAction = kStoreActionDontCare;
    pass.attachments[0].clearColor = GfxColor(1, 0, 0, 1);
    pass.attachments[1].surface = f.Color(16, 16);
    pass.attachments[1].loadAction = kLoadActionDontCare;
    pass.attachments[1].storeAction = kStoreActionDontCare;
    pass.subPassCount = 2;
    pass.subPasses[0].colorCount = 2;
    pass.subPasses[0].colors[0] = 0;
    pass.subPasses[0].colors[1] = 1;
    pass.subPasses[1].colorCount = 1;
    pass.subPasses[1].colors[0] = 0;
    pass.subPasses[1].inputCount = 1;
    pass.subPasses[1].inputs[0] = 1;
    f.device.EnableCallLog(true);
    LogCapture capture;
    f.device.ValidateAndBeginRenderPass(pass);
    // The actions for every subpass are already worked out when the pass begins. A clear applies
    // at the first use and later uses load, while the pass's own store action applies at the last
    // use.
    const auto& actions = f.device.GetEmulatedPassActions();
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0].load[0], kLoadActionClear);
    EXPECT_EQ(actions[1].load[0], kLoadActionLoad) << "cleared in subpass 0, loaded in subpass 1";
    EXPECT_EQ(actions[0].store[0], kStoreActionStore) << "a later subpass draws to it";
    EXPECT_EQ(actions[1].store[0], kStoreActionDontCare);
    EXPECT_EQ(actions[0].store[1], kStoreActionStore) << "a later subpass reads it as input";
    f.device.ValidateAndNextSubPass();
    EXPECT_EQ(f.device.GetCallCount(8), 1u) << "one clear, in subpass 0";
    // Entering subpass 1 publishes its input 0 as a global texture under the framebuffer input
    // name, so shaders can sample what subpass 0 drew.
    EXPECT_EQ(GetGlobalShaderTexture(f.device.GetFramebufferInputName(0)), pass.attachments[1].surface->textureID);
    // Going past the last subpass logs one message and leaves the pass open, so the caller still
    // has to end it.
    f.device.ValidateAndNextSubPass();
    EXPECT_EQ(Messages(), std::vector<std::string>{"NextSubPass: Already at the last subpass"});
    f.device.ValidateAndEndRenderPass();
    EXPECT_EQ(f.device.GetCurrentSubPassIndex(), -1) << "the pass still ends";
    EXPECT_EQ(Messages().size(), 1u);
}

TEST(GfxDeviceRenderPass, ResolveFailuresAreLoggedEach)
{
    PassFixture f;
    RenderPassSetup pass;
    pass.attachmentCount = 2;
    pass.attachments[0].surface = f.Color(8, 8);
    // This attachment asks for a resolve but has no resolve surface.
    pass.attachments[0].storeAction = kStoreActionResolve;
    pass.attachments[1].surface = f.Color(8, 8);
    // This one has a target, but its surface has a single sample, so there is nothing to resolve.
    // Fixing the target thus brings out the second check, and both attachments are reported in
    // order.
    pass.attachments[1].surface->resolveSurface = pass.attachments[0].surface;
    pass.attachments[1].storeAction = kStoreActionStoreAndResolve;
    pass.subPassCount = 1;
    pass.subPasses[0].colorCount = 1;
    LogCapture capture;
    f.device.ValidateAndBeginRenderPass(pass);
    f.device.ValidateAndEndRenderPass();
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Error: Attempting to resolve render surface with no resolve target specified.",
                                                    "Error: Attempting to resolve a render surface that isn't antialiased."}));
}

TEST(GfxDeviceVertexInput, QuadIndexBuffers)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    GfxDeviceNull d;
    // 16384 quads have 65536 vertices, the most that 16-bit indices can address. The buffer holds
    // 16384 * 6 = 98304 indices of 2 bytes.
    GfxBuffer* b16 = d.GetQuadIndexBuffer(16384);
    ASSERT_NE(b16, nullptr);
    EXPECT_EQ(b16->GetSize(), 98304u * 2);
    const std::vector<uint8_t>& bytes = *GfxDeviceNull::GetBufferData(b16);
    uint16_t idx[12];
    std::memcpy(idx, bytes.data(), sizeof(idx));
    const uint16_t expected[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    EXPECT_EQ(std::memcmp(idx, expected, sizeof(idx)), 0);
    // A request for one quad returns the same full-size buffer, so smaller requests share it and
    // nothing is made again.
    EXPECT_EQ(d.GetQuadIndexBuffer(1), b16);
    caps.has32BitIndices = false;
    // One quad more needs vertex numbers above 65535. Without 32-bit indices the answer is null,
    // which callers must check.
    EXPECT_EQ(d.GetQuadIndexBuffer(16385), nullptr);
    caps.has32BitIndices = true;
    GfxBuffer* b32 = d.GetQuadIndexBuffer(16385);
    ASSERT_NE(b32, nullptr);
    EXPECT_EQ(b32->GetSize(), 16385u * 6 * 4);
    EXPECT_EQ(d.GetQuadIndexBuffer(16000 + 385), b32);
    // More quads than the 32-bit buffer holds make the device build a larger one, so b32 is not
    // used from here on.
    EXPECT_NE(d.GetQuadIndexBuffer(20000), nullptr);
    EXPECT_EQ(d.GetQuadIndexBuffer(20000)->GetSize(), 20000u * 6 * 4) << "remade for the larger count";
}

TEST(GfxDeviceVertexInput, DefaultVertexBuffers)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // With zero-stride streams off, the buffer must hold an element for each vertex, and this is
    // what makes the sizes below depend on the count.
    caps.hasZeroStrideVertexStreams = false;
    GfxDeviceNull d;
    uint32_t stride = 0;
    // Kind 1 holds a normal and a tangent, 3 + 4 floats or 28 bytes. The 100 elements asked for
    // are rounded up to 128, so the size is 128 * 28 = 3584.
    GfxBuffer* b = d.GetDefaultVertexBuffer(1, 100, &stride);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(stride, 28u);
    EXPECT_EQ(b->GetSize(), 3584u) << "128 elements";
    float normalTangent[7];
    // Element 127 is the last one, so this also shows that the rounded-up part is filled and not
    // just the 100 requested.
    std::memcpy(normalTangent, GfxDeviceNull::GetBufferData(b)->data() + 127 * 28, sizeof(normalTangent));
    EXPECT_EQ(normalTangent[2], -1.0f);
    EXPECT_EQ(normalTangent[3], 1.0f);
    EXPECT_EQ(normalTangent[6], -1.0f);
    EXPECT_EQ(d.GetDefaultVertexBuffer(1, 120, &stride), b) << "reused at 120";
    // A request for zero elements still makes one, so the result can always be bound.
    GfxBuffer* k0 = d.GetDefaultVertexBuffer(0, 0, &stride);
    EXPECT_EQ(stride, 16u);
    EXPECT_EQ(k0->GetSize(), 16u);
    EXPECT_EQ(GfxDeviceNull::GetBufferData(k0)->at(2), 0xFF);
    caps.hasZeroStrideVertexStreams = true;
    // With zero-stride streams every vertex reads the same element, so the count of 500 does not
    // matter and the stride comes back as 0.
    EXPECT_NE(d.GetDefaultVertexBuffer(0, 500, &stride), nullptr);
    EXPECT_EQ(stride, 0u);
    caps.hasZeroStrideVertexStreams = false;
}

// The front cache holds four declarations, and call 81 counts the lookups that got past it to the
// device. Each step below is read from how that count moves or stays.
TEST(GfxDeviceVertexInput, FrontCacheEvictsTheLeastRecent)
{
    GfxDeviceNull d;
    VertexDeclaration* first[4];
    for (int i = 0; i < 4; ++i)
        first[i] = d.FindVertexDeclaration(Key(static_cast<uint8_t>(i + 1)), 0);
    d.EnableCallLog(true);
    // Keys 1 to 4 were looked up in order, so key 1 was next to go; this hit moves it to the front
    // and leaves key 2 as the oldest. The count of 4 includes the lookups made before the log was
    // switched on.
    EXPECT_EQ(d.FindVertexDeclaration(Key(1), 0), first[0]) << "hit: key 1 becomes most recent";
    EXPECT_EQ(d.GetCallCount(81), 4u) << "a hit does not ask the device";
    d.FindVertexDeclaration(Key(5), 0);  // evicts key 2, the least recent
    EXPECT_EQ(d.GetCallCount(81), 5u);
    // The three survivors are asked for before key 2, because looking up key 2 puts it back and
    // pushes another one out.
    d.FindVertexDeclaration(Key(1), 0);
    d.FindVertexDeclaration(Key(3), 0);
    d.FindVertexDeclaration(Key(4), 0);
    EXPECT_EQ(d.GetCallCount(81), 5u) << "keys 1, 3 and 4 stayed";
    d.FindVertexDeclaration(Key(2), 0);
    EXPECT_EQ(d.GetCallCount(81), 6u) << "key 2 was evicted";
    // The second argument chooses the front cache. The pointer equals the one from the start
    // although key 2 was evicted, so eviction drops the cache entry and not the declaration.
    EXPECT_EQ(d.FindVertexDeclaration(Key(2), 1), first[1]) << "another front cache, the same declaration from the device";
}

TEST(GfxDeviceServices, TextureIdsStartAt11AndWaitBeforeReuse)
{
    // The allocator is shared by all devices, so without this reset the first id would depend on
    // the tests run before.
    ResetTextureIDAllocatorForTests();
    GfxDeviceNull d;
    const TextureID first = d.CreateTextureID();
    EXPECT_EQ(first.m_ID, 11u);
    d.FreeTextureID(TextureID());
    EXPECT_EQ(d.CreateTextureID().m_ID, 12u) << "freeing 0 changes nothing";
    d.FreeTextureID(first);
    std::vector<TextureID> others;
    // With one freed id waiting, 1024 new ids are handed out and none may be that one. A freed id
    // is held back so that a late use of it does not hit a new texture.
    for (int i = 0; i < 1024; ++i)
        others.push_back(d.CreateTextureID());
    for (TextureID id : others)
        EXPECT_NE(id, first);
    for (TextureID id : others)
        d.FreeTextureID(id);
    // 1025 freed ids wait now: the oldest, id 11, comes back.
    EXPECT_EQ(d.CreateTextureID(), first);
}

TEST(GfxDeviceServices, ReadbackStatisticsAndUnsupportedOperations)
{
    GfxDeviceNull d;
    LogCapture capture;
    GfxAsyncReadbackData* data = d.CreateAsyncReadbackData();
    // Starts at 0 so that INT_MAX below is seen to come from the refused request.
    data->status = 0;
    d.RequestAsyncReadback(data, GfxAsyncReadbackRequestDesc());
    // A null record is ignored without a message, which is why the two requests leave a single
    // line in the log.
    d.RequestAsyncReadback(nullptr, GfxAsyncReadbackRequestDesc());
    EXPECT_EQ(data->status, INT_MAX);
    d.DeleteAsyncReadbackData(data);
    d.CopyBuffer(nullptr, nullptr);
    d.SetShadersMainThread(nullptr, nullptr, nullptr);
    d.ReloadResources(2);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"This GfxDevice does not support asynchronous readback",
                                                    "CopyBuffer is not supported by this GfxDevice",
                                                    "Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead",
                                                    "Cannot reload shaders on this platform"}));

    // Static, so that the lambda can read it without a capture; the clock then moves only when the
    // test assigns it.
    static double now = 0.0;
    SetFrameStatsClock([] { return now; });
    d.ResetFrameStats();
    now = 1.0;
    d.BeginFrameStats();
    now = 1.5;
    d.EndFrameStats();
    now = 3.0;
    d.BeginFrameStats();
    now = 3.25;
    d.EndFrameStats();
    // Only the time between begin and end counts: 1.5 - 1.0 plus 3.25 - 3.0 is 0.75. The gap from
    // 1.5 to 3.0 is left out.
    EXPECT_FLOAT_EQ(d.GetFrameStats().mainThreadFrameTime, 0.75f) << "both intervals add up";
    d.AddBatchedDrawCallStat(10, 1);
    // The reset between saving and restoring clears the figures, so the values checked below must
    // come from the saved copy.
    d.SaveFrameStats();
    d.ResetFrameStats();
    d.RestoreFrameStats();
    EXPECT_EQ(d.GetFrameStats().draws.counters[3], 1u);
    EXPECT_FLOAT_EQ(d.GetFrameStats().mainThreadFrameTime, 0.75f);
    // Takes the test's clock out again, since the setting is not tied to this device.
    SetFrameStatsClock(nullptr);
}

TEST(GfxDeviceHelpers, ShaderLevelsAspectFitAndMipSkips)
{
    struct LevelCase
    {
        uint32_t flags;
        int level;
    };
    // No flags at all gives 30, which is above the 20 of flag 1 alone, so zero does not mean the
    // lowest level. A single high bit is enough to raise the level: bit 12 together with bit 0
    // gives 40 without the bits between them.
    for (const LevelCase& c : {LevelCase{0, 30}, LevelCase{1, 20}, LevelCase{0x21, 25}, LevelCase{0xE3, 30}, LevelCase{0xFEB, 35},
                               LevelCase{0x1FEB, 40}, LevelCase{0x13DFEB, 50}, LevelCase{0x10CFEB, 45}, LevelCase{0x131FEB, 46},
                               LevelCase{0x24000, 50}, LevelCase{1u << 18, 50}, LevelCase{1u << 12 | 1, 40}, LevelCase{1u << 3, 30}})
        EXPECT_EQ(GetShaderLevelForRequirements(c.flags), c.level) << std::hex << c.flags;

    // A source with no width has no aspect, so the result is an empty rectangle and no division by
    // zero takes place.
    EXPECT_EQ(FitRectKeepingAspect(0, 10, 100, 100), RectInt());
    // 100 * 9 / 16 is 56 after dropping the fraction, and the rest is shared above and below: (100
    // - 56) / 2 = 22.
    EXPECT_EQ(FitRectKeepingAspect(16, 9, 100, 100), (RectInt{0, 22, 100, 56})) << "width fills";
    EXPECT_EQ(FitRectKeepingAspect(9, 16, 100, 100), (RectInt{22, 0, 56, 100})) << "height fills";
    // The square takes the full height of 20, wider than the area of 10, so centring gives x = (10
    // - 20) / 2 = -5.
    EXPECT_EQ(FitRectKeepingAspect(-1, -1, 10, 20), (RectInt{-5, 0, 20, 20})) << "negative sizes divide by negation";

    GraphicsCaps& caps = GetGraphicsCaps();
    // The limit belongs to the shared capabilities and is put back after the mip checks.
    const int oldMax = caps.maxTextureSize;
    caps.maxTextureSize = 4096;
    // The last argument set to true makes the skip one less, so 2 becomes 1.
    EXPECT_EQ(ComputeMipSkip(2, 10, 512, 512, false), 2);
    EXPECT_EQ(ComputeMipSkip(2, 10, 512, 512, true), 1);
    // Skipping three mips of a 32-pixel texture would leave 4 pixels, so the skip stops at two,
    // which leaves 8.
    EXPECT_EQ(ComputeMipSkip(3, 5, 32, 32, false), 2) << "4 is too small, 8 is kept";
    EXPECT_EQ(ComputeMipSkip(5, 3, 1024, 1024, false), 2) << "clamped to the last mip";
    // The order shows here: 5 - 1 = 4 is then clamped to 2, the last of three mips. Clamping first
    // would give 1.
    EXPECT_EQ(ComputeMipSkip(5, 3, 1024, 1024, true), 2) << "one less before the clamp";
    caps.maxTextureSize = 256;
    // The size limit overrides the request: 1024 has to be halved twice to fit in 256, even though
    // no skip was asked for.
    EXPECT_EQ(ComputeMipSkip(0, 10, 1024, 512, false), 2) << "raised until the mip fits";
    // Starting at 100 shows that the skipped bytes are added to the offset and do not replace it.
    // The two largest mips at 4 bytes a pixel are 2097152 + 524288 bytes, so the result is
    // 2621540.
    int64_t offset = 100;
    int w = 1024, h = 512, skip = -1;
    EXPECT_TRUE(SkipMipsForTexture(0, kTexFormatRGBA32, 10, &offset, &w, &h, &skip, false));
    EXPECT_EQ(skip, 2);
    EXPECT_EQ(offset, 100 + 1024 * 512 * 4 + 512 * 256 * 4);
    EXPECT_EQ(w, 256);
    EXPECT_EQ(h, 128);
    caps.maxTextureSize = oldMax;

    // The fallback for this format depends on whether half-float textures can be sampled. If not,
    // plain 8-bit RGBA is used.
    caps.SetFormatSupported(kFormatR16G16B16A16_SFloat, kUsageSample, true);
    EXPECT_EQ(GetDecompressionFallbackFormat(kTexFormatBC6H), kTexFormatRGBAHalf);
    caps.SetFormatSupported(kFormatR16G16B16A16_SFloat, kUsageSample, false);
    EXPECT_EQ(GetDecompressionFallbackFormat(kTexFormatBC6H), kTexFormatRGBA32);
}

TEST(GfxDeviceGlobals, TheGPUFencePoolLivesWithADeviceThatFencesTheGPU)
{
    DestroyGfxDevice();
    GfxDeviceShellHooks hooks;
    // Start-up asks this hook which API was chosen, and a zero answer makes it fail, as the device
    // table test shows.
    hooks.selectedRenderingAPI = [] { return 4; };
    SetGfxDeviceShellHooks(hooks);
    GraphicsCaps& caps = GetGraphicsCaps();
    const bool hadFences = caps.hasGPUFences;

    // The capability is set before start-up because it decides there whether the pool is made.
    caps.hasGPUFences = false;
    ASSERT_TRUE(InitializeGfxDevice());
    EXPECT_EQ(GetGPUFenceManager(), nullptr) << "no pool for a device without GPU fences";
    DestroyGfxDevice();

    caps.hasGPUFences = true;
    ASSERT_TRUE(InitializeGfxDevice());
    GPUFenceManager* fences = GetGPUFenceManager();
    ASSERT_NE(fences, nullptr);
    GPUFenceRecord* fence = fences->CreateFence();
    // Stands for the reference held while the GPU has yet to pass the fence. The count goes from 1
    // to 2, and the sync below takes it back to 1.
    fence->refCount.fetch_add(1);
    EXPECT_EQ(fence->version, 1);
    // A sync point the device is not configured for leaves the pool alone;
    // the end-of-frame point syncs the job fences and the pool with them.
    GetGfxDevice().SetGfxJobsSyncPoint(0);
    GfxDevice::SyncJobsAtPoint(2);
    EXPECT_EQ(fence->version, 1);
    // The end-of-frame point works although the device is configured for point 0. A version that
    // has moved on from the one noted earlier tells a waiter that the fence has passed.
    GfxDevice::SyncJobsAtPoint(4);
    EXPECT_EQ(fence->version, 2) << "the null device has passed every fence";
    EXPECT_EQ(fence->refCount.load(), 1) << "the pending reference is dropped";
    // Gives up the remaining reference while the pool still exists; destroying the device frees
    // the pool.
    fences->ReleaseFence(fence);
    DestroyGfxDevice();
    EXPECT_EQ(GetGPUFenceManager(), nullptr) << "freed with the device's globals";

    caps.hasGPUFences = hadFences;
    SetGfxDeviceShellHooks(GfxDeviceShellHooks());
}

TEST(GfxDeviceGlobals, DeviceTableThreadOwnerTimingAndReload)
{
    int count = 0;
    const GfxDeviceBackend* backends = GetGfxDeviceBackends(&count);
    ASSERT_EQ(count, 1);
    // The last entry of the table is checked, which is also the first while there is just one back
    // end.
    EXPECT_STREQ(backends[count - 1].name, "null");
    EXPECT_TRUE(backends[count - 1].canRunHere(11));
    EXPECT_FALSE(backends[count - 1].canRunHere(4)) << "renderer 4 has no back end";

    DestroyGfxDevice();
    // Start-up finishes the capabilities once, and only with a device.
    // The counters are static for the capture-free callbacks: each run of
    // the case starts them again.
    static int capsReady;
    capsReady = 0;
    // Kept in a variable because the same callback has to be named again when it is unregistered.
    const auto countCapsReady = [] { ++capsReady; };
    GetGraphicsCapsReadyCallbacks().Register(countCapsReady);
    GfxDeviceShellHooks hooks;
    hooks.selectedRenderingAPI = [] { return 0; };
    SetGfxDeviceShellHooks(hooks);
    // An answer of 0 from the hook makes start-up fail before the capabilities callbacks run, so a
    // later attempt can still succeed.
    EXPECT_FALSE(InitializeGfxDevice()) << "no rendering API chosen";
    EXPECT_EQ(capsReady, 0);
    hooks.selectedRenderingAPI = [] { return 4; };
    SetGfxDeviceShellHooks(hooks);
    ASSERT_TRUE(InitializeGfxDevice());
    // Returns true without running the callbacks a second time, so calling it again when unsure
    // does no harm.
    EXPECT_TRUE(InitializeGfxDevice()) << "a second call finds the device";
    EXPECT_EQ(capsReady, 1);
    // The engine's fixed layouts get their records with the device, lose them with it.
    ASSERT_NE(s_SetupTestFormat.GetVertexFormat(), nullptr);
    // Walks the linked list of fixed layouts, so a layout added elsewhere is covered without a
    // change here.
    for (StaticVertexFormat* f = GetFirstStaticVertexFormat(); f != nullptr; f = f->GetNext())
        EXPECT_NE(f->GetVertexFormat(), nullptr) << "mask " << f->GetChannelMask();
    GetGraphicsCapsReadyCallbacks().Unregister(countCapsReady);
    EXPECT_STREQ(GetGfxDeviceBackendName(), "null");
    EXPECT_EQ(PeekRealGfxDevice(), PeekGfxDevice()) << "direct mode: the main-thread device is the real one";
    EXPECT_NE(PeekNullGfxDevice(), nullptr);
    EXPECT_EQ(&GetBuiltinValueStore(), &GetGfxDevice().GetBuiltinValues());
    DestroyGfxDevice();
    EXPECT_EQ(PeekRealGfxDevice(), nullptr);
    EXPECT_EQ(s_SetupTestFormat.GetVertexFormat(), nullptr);
    SetGfxDeviceShellHooks(GfxDeviceShellHooks());

    // The owning thread is recorded separately from the device, so it can be set before a real
    // device exists.
    SetRealGfxDeviceThread(GetCurrentGfxThreadID());
    EXPECT_TRUE(IsRealGfxDeviceThread()) << "recorded without a real device";
    // Starts as true so that the check fails if the thread never writes its answer. The join must
    // come before the read.
    bool other = true;
    std::thread([&] { other = IsRealGfxDeviceThread(); }).join();
    EXPECT_FALSE(other);

    GfxDeviceNull d;
    EXPECT_EQ(d.GetFrameTimingManager(), nullptr);
    d.SetFrameTimingManager(new FrameTimingManager());
    EXPECT_EQ(d.GetFrameTimingManager()->GetDisplayRefreshRate(), 0.0);
    EXPECT_EQ(d.GetFrameTimingManager()->GetCapturedFrameCount(), 0);

    static int textures, renderTextures;
    // Statics keep their values when the test is repeated in one process, so both start again from
    // 0.
    textures = renderTextures = 0;
    GfxReloadHooks reload;
    reload.reloadTextures = [] { ++textures; };
    reload.recreateRenderTextures = [] { ++renderTextures; };
    SetGfxReloadHooks(reload);
    // The re-creation list runs with flag 1, after the render textures.
    static int recreatedAfter;
    // -1 means the callback has not run; 0 would mean it ran before the render textures were
    // recreated. Storing the render texture count is what makes the order visible.
    recreatedAfter = -1;
    const auto recreated = [] { recreatedAfter = renderTextures; };
    GetGfxResourcesRecreatedCallbacks().Register(recreated);
    // Flag 4 reloads the textures alone.
    d.ReloadResources(4);
    EXPECT_EQ(recreatedAfter, -1);
    // Flags combine: the textures are reloaded a second time, and flag 1 adds the render textures
    // followed by the callback list, which therefore sees a count of 1.
    d.ReloadResources(1 | 4);
    EXPECT_EQ(textures, 2);
    EXPECT_EQ(renderTextures, 1);
    EXPECT_EQ(recreatedAfter, 1);
    GetGfxResourcesRecreatedCallbacks().Unregister(recreated);
    SetGfxReloadHooks(GfxReloadHooks());

    // Counts the draws that reach the back end, so the steps below can tell how many times one
    // stereo draw was repeated.
    struct CountingBackEnd : DefaultGfxDeviceImpl
    {
        void DrawStereo(const StereoDrawArguments&, bool) override { ++draws; }
        int draws = 0;
    } backEnd;
    d.GetStereoState().InitStereo(&backEnd, &d);
    d.GetStereoState().StereoDraw(StereoDrawArguments());
    EXPECT_EQ(backEnd.draws, 1) << "without stereo a draw passes through once";
    d.SetSinglePassStereoMode(1);
    EXPECT_EQ(d.GetStereoState().GetStereoRenderingMode(), 1);
    // Both eyes are in the mask by default, so this one call adds two draws, from 1 to 3.
    d.GetStereoState().StereoDraw(StereoDrawArguments());
    EXPECT_EQ(backEnd.draws, 3) << "mode 1 draws once per eye of the mask";
    // The mask has one bit per eye. With just the first bit set the next draw adds one, and 3
    // further down selects both eyes again.
    d.SetStereoActiveEyes(1);
    d.GetStereoState().StereoDraw(StereoDrawArguments());
    EXPECT_EQ(backEnd.draws, 4) << "one eye in the mask";
    d.SetStereoActiveEyes(3);
    EXPECT_TRUE(d.IsEyeSelected(1, 2, false));
    EXPECT_FALSE(d.IsEyeSelected(1, 2, true));
}

namespace
{
// A program that tells when it is destroyed.
class ProbeProgram : public GpuProgram
{
public:
    // Holds a reference to the caller's flag, so the flag must outlive the program.
    explicit ProbeProgram(bool& destroyed) : m_Destroyed(destroyed) {}
    ~ProbeProgram() override { m_Destroyed = true; }

private:
    bool& m_Destroyed;
};

// A head-mounted display that keeps the events the device passes on.
class EventProbeVRDevice : public InertVRDevice
{
public:
    // Stores the events in the order they arrive, with the argument in full width, for comparison
    // after the headset is detached.
    void HandleGfxDeviceEvent(int eventID, int64_t argument) override { events.emplace_back(eventID, argument); }

    std::vector<std::pair<int, int64_t>> events;
};
}

TEST(GfxDeviceBaseBodies, ReleasesProgramsReservesSharedGeometryAndForwardsToTheHeadset)
{
    GfxDeviceNull d;
    bool destroyed = false;
    // The device destroys the program it is given, so it must come from `new` and must not be used
    // afterwards. A null program is accepted and ignored.
    d.ReleaseNativeGpuProgram(new ProbeProgram(destroyed));
    EXPECT_TRUE(destroyed);
    d.ReleaseNativeGpuProgram(nullptr);

    // 10 vertices of 16 bytes, then 3 indices of 2: the next pieces of each
    // buffer start after them.
    d.ReserveSharedGeometryBuffer(1, 10, 16);
    d.ReserveSharedGeometryBuffer(2, 3, 2);
    const GfxGeometryChunk vertices = d.GetSharedGeometryBuffers().Reserve(1, 1, 16);
    const GfxGeometryChunk indices = d.GetSharedGeometryBuffers().Reserve(7, 1, 2);
    // Ten vertices of 16 bytes end at byte 160, already a multiple of 16, so the next piece starts
    // right there.
    EXPECT_EQ(vertices.offset, 160u);
    // The index buffer keeps its own position: three indices of 2 bytes end at byte 6, whatever
    // the vertices took.
    EXPECT_EQ(indices.offset, 6u);
    d.GetSharedGeometryBuffers().ReleaseAll();

    d.ForwardToVRDevice(3, 9);  // no headset: nothing to do
    EventProbeVRDevice headset;
    // The headset is registered globally as a pointer to a local object, so it is cleared below
    // before that object goes out of scope.
    SetVRDevice(&headset);
    d.ForwardToVRDevice(4, -2);
    // This value needs more than 32 bits, so an argument cut short on the way would arrive as 0.
    d.ForwardToVRDevice(5, int64_t(1) << 40);
    SetVRDevice(nullptr);
    const std::vector<std::pair<int, int64_t>> expected = {{4, -2}, {5, int64_t(1) << 40}};
    EXPECT_EQ(headset.events, expected);
}
