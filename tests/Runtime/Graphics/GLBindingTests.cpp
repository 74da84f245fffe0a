// The immediate-mode GL calls and the render-texture target calls as
// scripts reach them by name, over the scripting host's test environment
// and the null device's call log.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Export/BindingFrame.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/ProjectSettings/PlayerSettings.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/InternalCall.h"
#include "tests/Runtime/Graphics/RenderTextureCaps.h"
#include "tests/Runtime/Mono/MonoTestSupport.h"
#include "tests/Runtime/Utilities/LogCapture.h"

namespace
{
// Matches the callback signature the static initializer below expects, so the classes are
// registered during start-up and not by the fixture. The unused pointer is the user data, passed
// as null.
void GLBindingTestRegisterClasses(void*)
{
    RegisterRenderTextureClass();
    RegisterPlayerSettingsClass();
}
ZERUZ_STATIC_INITIALIZER(s_GLBindingTestClasses, &GLBindingTestRegisterClasses, nullptr, 100, nullptr);

// The managed Color as the clear call receives it.
struct GLTestColour
{
    // The tests pass this by pointer through an untyped call, so field order and size are the
    // contract with the binding. Reordering the floats would still compile.
    float r, g, b, a;
};

// Passed by pointer in both directions: the getters fill it in and the render-target setter reads
// it. The tests expect instance ID 0 for the screen's buffers and the texture's own instance ID
// otherwise, with the device surface in `buffer`.
struct GLTestRenderBuffer
{
    int32_t instanceID;
    void* buffer;
};

// Builds a matrix whose entries depend on the seed, so a mixed-up or stale matrix shows in a
// comparison. With seed 100, m_Data[0] is 100, m_Data[1] is 101 and m_Data[4] is 104, while
// elements 3, 7 and 11 stay zero.
Matrix4x4f GLTestMatrix(float seed)
{
    Matrix4x4f m;
    // Affine, as world matrices are kept.
    for (int i = 0; i < 16; ++i)
        m.m_Data[i] = i % 4 == 3 ? 0.0f : seed + float(i);
    // The loop has just written zero here, because 15 % 4 is 3, so this has to follow it.
    m.m_Data[15] = 1.0f;
    return m;
}

// Gives each test its own null device with a back buffer and a running call log. Tests call
// bindings by name and then look at the device state or at the log.
class GLBindingTest : public testing::Test
{
protected:
    // Order matters: the bindings are registered before a test looks one up, and the caps are
    // saved before they are altered. The device is installed before the surface registry and back
    // buffer are set up.
    void SetUp() override
    {
        RegisterAllInternalCalls();
        m_SavedCaps = GetGraphicsCaps();
        AllowRenderTextureSurfaces(GetGraphicsCaps());
        SetRealGfxDevice(&m_Device);
        SetGfxDevice(&m_Device);
        CreateRenderSurfaceRegistry();
        // A back buffer, as a display would give.
        RenderSurfaceBase* color = m_Device.AllocRenderSurface(true);
        RenderSurfaceBase* depth = m_Device.AllocRenderSurface(false);
        color->width = depth->width = 64;
        color->height = depth->height = 64;
        m_Device.SetBackBufferColorDepthSurface(color, depth);
        // The two local surfaces only hand their description to the device and must not be used
        // after this. Tests that need the screen's surfaces ask the device for them.
        m_Device.DeallocRenderSurface(color);
        m_Device.DeallocRenderSurface(depth);
        RenderTexture::SetBackBufferActive();
        // Switched on last, so the calls made during set-up stay out of the log.
        m_Device.EnableCallLog(true);
    }
    // Undoes SetUp roughly in reverse. The active target is reset first so that no texture is
    // destroyed while active, and the textures go while the registry and device still exist.
    // Restoring the caps also undoes the flags a test has changed.
    void TearDown() override
    {
        RenderTexture::SetActive(nullptr);
        for (Object* o : m_Objects)
            DestroySingleObject(o);
        DestroyRenderSurfaceRegistry();
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        GetGraphicsCaps() = m_SavedCaps;
    }
    // The device calls whose name starts with `prefix`, as "name(arguments)".
    std::vector<std::string> Calls(const char* prefix) const
    {
        // Matching is by prefix and keeps log order, so "Immediate" gathers the begin, vertex and
        // end calls in sequence. An empty result means no call with that prefix since the log was
        // last cleared.
        std::vector<std::string> out;
        for (const GfxCallRecord& r : m_Device.GetCallLog())
            if (std::strncmp(r.name, prefix, std::strlen(prefix)) == 0)
                out.push_back(std::string(r.name) + "(" + r.arguments + ")");
        return out;
    }
    // Follows the path a script constructor takes: a bare wrapper is made first, then
    // Internal_Create attaches a native texture to it. The result is null if nothing was attached,
    // so callers assert on it. The texture has a size but no surfaces yet.
    RenderTexture* MakeByScript()
    {
        // The donor exists only to find the managed class of a render texture; it is destroyed as
        // soon as the new wrapper has been allocated.
        RenderTexture* donor = RenderTexture::CreateFromCode(kMemBaseObject);
        ScriptingObjectPtr wrapper = ScriptingObjectNew(ScriptingObjectGetClass(GetOrCreateScriptingWrapper(donor)));
        DestroySingleObject(donor);
        ZERUZ_INTERNAL_CALL(void(void*), "ZeruzEngine.RenderTexture::Internal_Create")(wrapper);
        RenderTexture* t = static_cast<RenderTexture*>(GetCachedPtrFromScriptingWrapper(wrapper));
        if (t != nullptr)
        {
            // TearDown destroys whatever is listed here, so a test that destroys its texture
            // itself must take it off the list first.
            m_Objects.push_back(t);
            t->SetWidth(16);
            t->SetHeight(16);
        }
        return t;
    }
    GfxDeviceNull m_Device;
    GraphicsCaps m_SavedCaps;
    std::vector<Object*> m_Objects;
};
} // namespace

// Covers refused modes, which must throw without reaching the device, and accepted ones, which
// must start the matching device primitive. The refused values include gaps between accepted modes
// (3 and 6) as well as both outer neighbours (0 and 8).
TEST_F(GLBindingTest, BeginChecksTheModeAndStartsItsPrimitive)
{
    auto& begin = ZERUZ_INTERNAL_CALL(void(int32_t), "ZeruzEngine.GL::Begin");
    for (int bad : {3, 6, 0, 8})
    {
        m_Device.ClearCallLog();
        try
        {
            begin(bad);
            // Records a failure without leaving the test, so the remaining modes are still tried.
            // Managed exceptions arrive as pointers, hence the catch by pointer.
            ADD_FAILURE() << "no exception for " << bad;
        }
        catch (System::ArgumentException* e)
        {
            ASSERT_NE(e->_message.Get(), nullptr);
            EXPECT_EQ(rt::ToUtf8(e->_message.Get()), "Invalid mode for GL.Begin: " + std::to_string(bad));
        }
        EXPECT_TRUE(Calls("ImmediateBegin").empty()) << bad;
    }
    // Without a pass the device's end logs; only the calls matter here.
    LogCapture quiet;
    // Each pair is the script's mode and the primitive number the device should log. The numbering
    // differs, for example mode 4 becomes primitive 0, so passing the mode straight through would
    // fail.
    const std::pair<int, int> modes[] = {{1, 3}, {2, 4}, {4, 0}, {5, 1}, {7, 2}};
    for (const auto& [mode, primitive] : modes)
    {
        m_Device.ClearCallLog();
        begin(mode);
        ZERUZ_INTERNAL_CALL(void(float, float, float), "ZeruzEngine.GL::TexCoord3")(0.5f, 0.25f, 0.0f);
        ZERUZ_INTERNAL_CALL(void(float, float, float), "ZeruzEngine.GL::Vertex3")(1.0f, 2.0f, 3.0f);
        ZERUZ_INTERNAL_CALL(void(), "ZeruzEngine.GL::End")();
        // Exactly four entries are expected: begin, texture coordinate, vertex, end. For the
        // middle two only the name is compared, up to and including the bracket; the logged
        // arguments are left unchecked.
        const std::vector<std::string> calls = Calls("Immediate");
        ASSERT_EQ(calls.size(), 4u) << mode;
        EXPECT_EQ(calls[0], "ImmediateBegin(" + std::to_string(primitive) + ")") << mode;
        EXPECT_EQ(calls[1].substr(0, 21), "ImmediateTexCoordAll(");
        EXPECT_EQ(calls[2].substr(0, 16), "ImmediateVertex(");
        EXPECT_EQ(calls[3], "ImmediateEnd()");
    }
}

// Three widely spaced seeds keep the matrices distinct, so restoring one into another's slot would
// be noticed. The pop has to follow the same order as the set-up here, or restoring the view would
// wipe the world matrix just restored.
TEST_F(GLBindingTest, PopMatrixRestoresProjectionViewAndWorldInThatOrder)
{
    const Matrix4x4f world = GLTestMatrix(1), view = GLTestMatrix(100), projection = GLTestMatrix(1000);
    // Setting the view resets the world matrix, so the world comes last.
    m_Device.SetViewMatrix(view);
    m_Device.SetProjectionMatrix(projection);
    m_Device.SetWorldMatrix(world);
    ZERUZ_INTERNAL_CALL(void(), "ZeruzEngine.GL::PushMatrix")();
    ZERUZ_INTERNAL_CALL(void(), "ZeruzEngine.GL::LoadOrtho")();
    Matrix4x4f ortho;
    ortho.SetOrtho(0, 1, 0, 1, -1, 100);
    // The comparison is bitwise, with no tolerance, so the ortho matrix must come out exactly as
    // SetOrtho builds it from these arguments.
    EXPECT_EQ(std::memcmp(m_Device.GetProjectionMatrix().m_Data, ortho.m_Data, sizeof(ortho.m_Data)), 0);
    Matrix4x4f identity;
    identity.SetIdentity();
    EXPECT_EQ(std::memcmp(m_Device.GetViewMatrix().m_Data, identity.m_Data, sizeof(identity.m_Data)), 0);
    // Makes the current world matrix differ from the pushed one, so the final comparison can only
    // pass if the pop really restored it.
    m_Device.SetWorldMatrix(identity);

    m_Device.ClearCallLog();
    ZERUZ_INTERNAL_CALL(void(), "ZeruzEngine.GL::PopMatrix")();
    std::vector<std::string> order;
    // Keeps only the matrix setters. Since the whole list is compared, a repeated or additional
    // setter fails the test as surely as a wrong order.
    for (const GfxCallRecord& r : m_Device.GetCallLog())
        if (std::strstr(r.name, "Matrix") != nullptr && std::strncmp(r.name, "Set", 3) == 0)
            order.push_back(r.name);
    EXPECT_EQ(order, (std::vector<std::string>{"SetProjectionMatrix", "SetViewMatrix", "SetWorldMatrix"}));
    EXPECT_EQ(std::memcmp(m_Device.GetProjectionMatrix().m_Data, projection.m_Data, sizeof(projection.m_Data)), 0);
    EXPECT_EQ(std::memcmp(m_Device.GetViewMatrix().m_Data, view.m_Data, sizeof(view.m_Data)), 0);
    EXPECT_EQ(std::memcmp(m_Device.GetWorldMatrix().m_Data, world.m_Data, sizeof(world.m_Data)), 0);
}

// With stereo on, push, load and pop must also cover the matrices of both eyes. The seeds are 10 *
// eye + k, giving 0, 1, 10 and 11, so swapping eyes or kinds on restore would be caught.
TEST_F(GLBindingTest, InStereoTheEyeMatricesArePushedLoadedAndRestored)
{
    m_Device.SetStereoEnabled(true);
    // The device stores projection and view per eye; kind 4 is derived.
    const int kinds[2] = {0, 1};
    for (int eye = 0; eye < 2; ++eye)
        for (int k = 0; k < 2; ++k)
            m_Device.SetStereoMatrix(eye, kinds[k], GLTestMatrix(float(10 * eye + k)));
    ZERUZ_INTERNAL_CALL(void(), "ZeruzEngine.GL::PushMatrix")();
    ZERUZ_INTERNAL_CALL(void(), "ZeruzEngine.GL::LoadOrtho")();
    Matrix4x4f identity, got;
    identity.SetIdentity();
    for (int eye = 0; eye < 2; ++eye)
    {
        // After LoadOrtho both eyes share the device's ordinary projection (kind 0) and have an
        // identity view (kind 1).
        m_Device.GetStereoMatrixOfType(eye, 0, &got);
        EXPECT_EQ(std::memcmp(got.m_Data, m_Device.GetProjectionMatrix().m_Data, sizeof(got.m_Data)), 0) << eye;
        m_Device.GetStereoMatrixOfType(eye, 1, &got);
        EXPECT_EQ(std::memcmp(got.m_Data, identity.m_Data, sizeof(got.m_Data)), 0) << eye;
    }
    ZERUZ_INTERNAL_CALL(void(), "ZeruzEngine.GL::PopMatrix")();
    for (int eye = 0; eye < 2; ++eye)
        for (int k = 0; k < 2; ++k)
        {
            m_Device.GetStereoMatrixOfType(eye, kinds[k], &got);
            const Matrix4x4f want = GLTestMatrix(float(10 * eye + k));
            EXPECT_EQ(std::memcmp(got.m_Data, want.m_Data, sizeof(got.m_Data)), 0) << eye << "," << kinds[k];
        }
    m_Device.SetStereoEnabled(false);
}

TEST_F(GLBindingTest, GpuProjectionAndClearGoThroughTheDevice)
{
    // The caps are global and decide the conversion, so both flags are fixed here to give one
    // expected result.
    GetGraphicsCaps().usesOpenGLTextureCoords = false;
    GetGraphicsCaps().usesReverseZ = false;
    Matrix4x4f in;
    in.SetIdentity();
    Matrix4x4f out;
    ZERUZ_INTERNAL_CALL(void(const Matrix4x4f*, int32_t, Matrix4x4f*), "ZeruzEngine.GL::GetGPUProjectionMatrix_Injected")(&in, 1, &out);
    EXPECT_FLOAT_EQ(out.m_Data[5], -1.0f) << "rendering into a texture flips y";
    // Depth is remapped from -1..1 to 0..1, which halves the z scale: z' = 0.5 * z + 0.5 takes -1
    // to 0 and 1 to 1.
    EXPECT_FLOAT_EQ(out.m_Data[10], 0.5f);
    ZERUZ_INTERNAL_CALL(void(const Matrix4x4f*, int32_t, Matrix4x4f*), "ZeruzEngine.GL::GetGPUProjectionMatrix_Injected")(&in, 0, &out);
    EXPECT_FLOAT_EQ(out.m_Data[5], 1.0f);
    GetGraphicsCaps().usesOpenGLTextureCoords = true;
    ZERUZ_INTERNAL_CALL(void(const Matrix4x4f*, int32_t, Matrix4x4f*), "ZeruzEngine.GL::GetGPUProjectionMatrix_Injected")(&in, 1, &out);
    EXPECT_FLOAT_EQ(out.m_Data[5], 1.0f) << "the flag wins over the argument";
    EXPECT_FLOAT_EQ(out.m_Data[10], 1.0f);

    m_Device.SetViewport(RectInt{0, 0, 0, 0});
    m_Device.ClearCallLog();
    const GLTestColour colour = {0.25f, 0.5f, 0.75f, 1.0f};
    ZERUZ_INTERNAL_CALL(void(int32_t, int32_t, const GLTestColour*, float), "ZeruzEngine.GL::GLClear_Injected")(1, 0, &colour, 0.5f);
    ZERUZ_INTERNAL_CALL(void(int32_t, int32_t, const GLTestColour*, float), "ZeruzEngine.GL::GLClear_Injected")(0, 1, &colour, 1.0f);
    const std::vector<std::string> clears = Calls("Clear");
    ASSERT_EQ(clears.size(), 2u);
    // The first flag alone yields mask 6 and the second alone yields 1. The masks share no bits,
    // so neither request spills into the other.
    EXPECT_EQ(clears[0].substr(0, 8), "Clear(6,");
    EXPECT_EQ(clears[1].substr(0, 8), "Clear(1,");
}

TEST_F(GLBindingTest, RenderTextureCreationDepthAndBuffers)
{
    RenderTexture* t = MakeByScript();
    ASSERT_NE(t, nullptr);
    EXPECT_NE(t->GetRenderTextureDesc().flags & kRTFlagCreatedFromScript, 0u);
    void* self = GetOrCreateScriptingWrapper(t);

    auto& setDepth = ZERUZ_INTERNAL_CALL(void(void*, int32_t), "ZeruzEngine.RenderTexture::set_depth");
    auto& getDepth = ZERUZ_INTERNAL_CALL(int32_t(void*), "ZeruzEngine.RenderTexture::get_depth");
    // Each entry is the requested bit count and the stored format index. Requests are rounded to a
    // supported depth: 8 is stored as index 1 and reads back as 16, 32 becomes index 2 and reads
    // back as 24, and -5 counts as none. Neighbouring entries differ in index, so a setter that
    // did nothing would be noticed.
    const std::pair<int, int> depths[][1] = {{{8, 1}}, {{32, 2}}, {{0, 0}}, {{16, 1}}, {{-5, 0}}, {{24, 2}}};
    const int bitsOfIndex[3] = {0, 16, 24};
    for (const auto& d : depths)
    {
        setDepth(self, d[0].first);
        EXPECT_EQ(t->GetRenderTextureDesc().depthBufferFormat, d[0].second) << d[0].first;
        EXPECT_EQ(getDepth(self), bitsOfIndex[d[0].second]) << d[0].first;
    }

    GLTestRenderBuffer colour{-1, nullptr}, depth{-1, nullptr};
    // The depth changes above must not have created the surfaces, otherwise the next call would
    // prove nothing about creation on demand.
    ASSERT_FALSE(t->IsCreated());
    ZERUZ_INTERNAL_CALL(void(void*, GLTestRenderBuffer*), "ZeruzEngine.RenderTexture::GetColorBuffer_Injected")(self, &colour);
    ASSERT_TRUE(t->IsCreated()) << "asking for a buffer creates the texture";
    ZERUZ_INTERNAL_CALL(void(void*, GLTestRenderBuffer*), "ZeruzEngine.RenderTexture::GetDepthBuffer_Injected")(self, &depth);
    EXPECT_EQ(colour.instanceID, t->GetInstanceID());
    EXPECT_EQ(colour.buffer, t->GetColorSurface());
    EXPECT_NE(colour.buffer, nullptr);
    EXPECT_EQ(depth.buffer, t->GetDepthSurface());

    ZERUZ_INTERNAL_CALL(void(void*), "ZeruzEngine.RenderTexture::SetActive")(self);
    EXPECT_EQ(RenderTexture::GetActive(), t);
    ZERUZ_INTERNAL_CALL(void(void*), "ZeruzEngine.RenderTexture::SetActive")(nullptr);
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
}

TEST_F(GLBindingTest, DestroyedRenderTextureRaisesTheNullReferenceErrorAfterDoingNothing)
{
    RenderTexture* t = MakeByScript();
    ASSERT_NE(t, nullptr);
    // The wrapper is fetched while the native texture is alive. It then outlives the texture, as a
    // script's reference would.
    void* self = GetOrCreateScriptingWrapper(t);
    // Taken off the list before the destroy, or TearDown would destroy the same texture a second
    // time.
    m_Objects.clear();
    DestroySingleObject(t);
    m_Device.ClearCallLog();
    // Starts with recognisable non-zero values, so the zero instance ID checked after the throw
    // shows that the output was reset before the exception was raised.
    GLTestRenderBuffer out{7, reinterpret_cast<void*>(uintptr_t(1))};
    EXPECT_THROW(ZERUZ_INTERNAL_CALL(void(void*, GLTestRenderBuffer*), "ZeruzEngine.RenderTexture::GetColorBuffer_Injected")(self, &out),
                 System::NullReferenceException*);
    EXPECT_EQ(out.instanceID, 0);
    EXPECT_THROW(ZERUZ_INTERNAL_CALL(void(void*, GLTestRenderBuffer*), "ZeruzEngine.RenderTexture::GetDepthBuffer_Injected")(self, &out),
                 System::NullReferenceException*);
    EXPECT_THROW(ZERUZ_INTERNAL_CALL(void(void*, int32_t), "ZeruzEngine.RenderTexture::set_depth")(self, 16), System::NullReferenceException*);
    EXPECT_TRUE(Calls("Create").empty());
}

TEST_F(GLBindingTest, SetRenderTargetValidatesThePairBeforeSettingIt)
{
    RenderTexture* t = MakeByScript();
    ASSERT_NE(t, nullptr);
    // The surfaces must exist before their pointers are copied into the structs below;
    // MakeByScript alone does not create them.
    ASSERT_TRUE(t->Create());
    const GLTestRenderBuffer screenColour{0, m_Device.GetBackBufferColorSurface()};
    const GLTestRenderBuffer screenDepth{0, m_Device.GetBackBufferDepthSurface()};
    const GLTestRenderBuffer rtColour{t->GetInstanceID(), t->GetColorSurface()};
    const GLTestRenderBuffer rtDepth{t->GetInstanceID(), t->GetDepthSurface()};
    ASSERT_NE(screenColour.buffer, nullptr);
    ASSERT_NE(rtDepth.buffer, nullptr);
    RenderSurfaceBase* depthSurface = static_cast<RenderSurfaceBase*>(rtDepth.buffer);
    auto& setRT = ZERUZ_INTERNAL_CALL(void(const GLTestRenderBuffer*, const GLTestRenderBuffer*, int32_t, int32_t, int32_t),
                                      "ZeruzEngine.Graphics::Internal_SetRTSimple_Injected");
    const GLTestRenderBuffer badDepth{0, nullptr};
    struct Case
    {
        const char* what;
        const GLTestRenderBuffer *colour, *depth;
        const char* message;
    };
    // Each case spoils one part of the pair and names the exact message expected. The last passes
    // a null pointer for the colour struct itself, whereas the bad depth is a valid struct with a
    // null buffer.
    const Case refused[] = {
        {"screen colour, texture depth", &screenColour, &rtDepth,
         "Graphics.SetRenderTarget called with color RenderBuffer from screen and depth RenderBuffer from RenderTexture"},
        {"texture colour, screen depth", &rtColour, &screenDepth,
         "Graphics.SetRenderTarget called with depth RenderBuffer from screen and color RenderBuffer from RenderTexture"},
        {"no depth", &rtColour, &badDepth, "Graphics.SetRenderTarget called with bad depth RenderBuffer."},
        {"no colour", nullptr, &rtDepth, "Graphics.SetRenderTarget called with empty (or null) color RenderBuffer array."},
    };
    for (const Case& c : refused)
    {
        m_Device.ClearCallLog();
        try
        {
            setRT(c.colour, c.depth, 0, -1, 0);
            ADD_FAILURE() << "no exception: " << c.what;
        }
        catch (System::ArgumentException* e)
        {
            ASSERT_NE(e->_message.Get(), nullptr);
            EXPECT_EQ(rt::ToUtf8(e->_message.Get()), c.message) << c.what;
        }
        // The device has two entry points for setting targets, and a refusal must reach neither.
        // The active texture must be unchanged too, so validation has to finish before any state
        // is touched.
        EXPECT_TRUE(Calls("SetRenderTargets").empty() && Calls("ValidateAndSetRenderTargets").empty()) << c.what;
        EXPECT_NE(RenderTexture::GetActive(), t) << c.what;
    }

    // A memoryless depth buffer must neither load nor store.
    depthSurface->flags |= kSurfaceCreateMemoryless;
    // Load action 2 is kept for both attempts and only the store action differs: 0 is refused
    // here, 3 is accepted further down.
    depthSurface->loadAction = 2;
    depthSurface->storeAction = 0;
    try
    {
        setRT(&rtColour, &rtDepth, 0, -1, 0);
        ADD_FAILURE() << "memoryless depth with store action 0 accepted";
    }
    catch (System::ArgumentException* e)
    {
        EXPECT_EQ(rt::ToUtf8(e->_message.Get()), "Memoryless depth RenderBuffer can't be used with load/store action.");
    }
    EXPECT_NE(RenderTexture::GetActive(), t);
    EXPECT_EQ(depthSurface->loadAction, 2) << "a refusal keeps the stored actions";
    EXPECT_EQ(depthSurface->storeAction, 0);
    depthSurface->loadAction = 2;
    depthSurface->storeAction = 3;
    m_Device.ClearCallLog();
    setRT(&rtColour, &rtDepth, 0, -1, 0);
    EXPECT_EQ(RenderTexture::GetActive(), t);
    // Either entry point will do; the test only requires that the device was told.
    EXPECT_FALSE(Calls("SetRenderTargets").empty() && Calls("ValidateAndSetRenderTargets").empty());
    EXPECT_EQ(depthSurface->loadAction, 0) << "the stored actions are used once";

    GLTestRenderBuffer active{-1, nullptr};
    ZERUZ_INTERNAL_CALL(void(GLTestRenderBuffer*), "ZeruzEngine.Graphics::GetActiveColorBuffer_Injected")(&active);
    EXPECT_EQ(active.instanceID, t->GetInstanceID());
    EXPECT_EQ(active.buffer, rtColour.buffer);
    ZERUZ_INTERNAL_CALL(void(GLTestRenderBuffer*), "ZeruzEngine.Graphics::GetActiveDepthBuffer_Injected")(&active);
    EXPECT_EQ(active.buffer, rtDepth.buffer);

    // Going back to the screen leaves no active texture, yet the getter still reports a usable
    // buffer: instance ID 0 with the back buffer's colour surface.
    ZERUZ_INTERNAL_CALL(void(), "ZeruzEngine.Graphics::Internal_SetNullRT")();
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    ZERUZ_INTERNAL_CALL(void(GLTestRenderBuffer*), "ZeruzEngine.Graphics::GetActiveColorBuffer_Injected")(&active);
    EXPECT_EQ(active.instanceID, 0);
    EXPECT_EQ(active.buffer, screenColour.buffer);
    EXPECT_EQ(ZERUZ_INTERNAL_CALL(int32_t(), "ZeruzEngine.Graphics::Internal_GetMaxDrawMeshInstanceCount")(), 1023);
}
