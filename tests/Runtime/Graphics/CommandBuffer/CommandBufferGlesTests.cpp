// Command buffers, blits and image filters on the GLES device over Mesa's
// software rasteriser, with the project's shaders packed from GLSL 450: a
// mesh drawn at the camera's after-opaque event, blits through materials
// read back per pixel, an inverting filter chain, and a camera filtered by
// a script behaviour's "OnRenderImage".
#include "tests/Runtime/Graphics/CommandBuffer/CommandBufferGlesFixture.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Renderer/Renderer.h"

namespace cmdgles
{
using programtest::NewShader;

// The variable exists only so that the call runs during static initialisation, before the test
// runner starts. The test framework takes ownership of the environment, so nothing here deletes
// it.
[[maybe_unused]] testing::Environment* const s_CommandGlesEnvironment = testing::AddGlobalTestEnvironment(new ScriptedGlesEnvironment);

// Two frames from the same camera: the buffer is attached for the first and detached for the
// second, so the red pixel can only come from the buffer.
TEST_F(CommandBuffersOnGles, MeshDrawnAtTheAfterOpaqueEventShowsAtItsProjectedPixel)
{
    m_Camera = MakeRenderLoopTestCamera(kSize);
    Mesh* quad = MakeQuad();
    Material* red = MakeMaterial(m_Unlit, 1, 0, 0);
    RenderingCommandBuffer* b = NewBuffer();
    Matrix4x4f m;
    m.SetIdentity();
    // The scale sits on the diagonal and the offset in the last column, so the offset is not
    // scaled: the mesh's origin lands at x = 1.5, where the red pixel is probed, and x = -1.5 is
    // left to the clear.
    m.Get(0, 0) = m.Get(1, 1) = 2.0f;
    m.Get(0, 3) = 1.5f;
    b->AddDrawMesh(quad->GetInstanceID(), m, red->GetInstanceID(), 0, -1, nullptr);
    AddCameraCommandBuffer(m_Camera.camera->GetInstanceID(), 12, b);
    Render();
    ExpectNear(CameraPixel(Vector3f(1.5f, 0, 0)), 1, 0, 0, "the command buffer's quad");
    ExpectNear(CameraPixel(Vector3f(-1.5f, 0, 0)), 0, 0, 0, "the camera's clear beside it");
    // Detached, the next frame shows only the clear.
    RemoveCameraCommandBuffer(m_Camera.camera->GetInstanceID(), 12, b);
    Render();
    ExpectNear(CameraPixel(Vector3f(1.5f, 0, 0)), 0, 0, 0, "after the buffer left the event");
}

// The matrix as the managed Matrix4x4 passes it.
// A custom pipeline's script side that renders each camera it is handed
// with the render manager's own per-camera function; each run's camera count
// is kept.
std::vector<int> g_GlesPipelineRuns;
// The count is stored before anything is rendered, so a run that is handed no cameras still leaves
// an entry, a 0. A null camera is counted too but skipped in the loop.
void GlesPipelineRendersEachCamera(ScriptingObjectPtr, ScriptableRenderContext* context)
{
    g_GlesPipelineRuns.push_back(context->GetNumberOfCameras());
    for (int i = 0; i < context->GetNumberOfCameras(); ++i)
        if (Camera* camera = context->GetCamera(i))
            context->RenderOneCamera(*camera);
}
// It answers yes unconditionally, so whether the pipeline is in use depends only on the hooks
// being installed or cleared.
bool GlesPipelineIsActive() { return true; }
// Each frame gets a fresh context on the stack. The cameras, callback and value pass through
// untouched, and the result is true even for an empty camera list.
bool GlesPipelineFrame(const std::vector<Camera*>& cameras, RenderManagerCameraCallback callback, void* value)
{
    ScriptableRenderContext context;
    context.RenderCameras(cameras, callback, value);
    return true;
}

TEST_F(CommandBuffersOnGles, CameraRenderedByAPipelineThroughTheCallbackDraws)
{
    m_Camera = MakeRenderLoopTestCamera(kSize);
    // A background other than black tells the camera's own clear apart from a texture that merely
    // holds zeros.
    m_Camera.camera->SetBackgroundColor(GfxColor(0.2f, 0.4f, 0.8f, 1));
    Mesh* quad = MakeQuad();
    Material* red = MakeMaterial(m_Unlit, 1, 0, 0);
    RenderingCommandBuffer* b = NewBuffer();
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 0) = m.Get(1, 1) = 2.0f;
    m.Get(0, 3) = 1.5f;
    b->AddDrawMesh(quad->GetInstanceID(), m, red->GetInstanceID(), 0, -1, nullptr);
    AddCameraCommandBuffer(m_Camera.camera->GetInstanceID(), 12, b);
    // The list is a global that outlives a test, so it is emptied first; the exact comparison with
    // {1, 0} would fail on entries left by an earlier run.
    g_GlesPipelineRuns.clear();
    SetRenderPipelineLoopInvoker(&GlesPipelineRendersEachCamera);
    SetRenderManagerPipelineHooks(&GlesPipelineIsActive, &GlesPipelineFrame);
    {
        // The capture covers just the two render calls and ends with the block, before the hooks
        // are taken out.
        LogCapture log;
        GetRenderManager().RenderOffscreenCameras();
        GetRenderManager().RenderCameras(0);
    }
    // Hooks and invoker are set globally, so they are taken out as soon as both calls are done, or
    // later tests would render through this pipeline. No ASSERT stands between installing and
    // clearing them, so an early return cannot leave them behind.
    SetRenderManagerPipelineHooks(nullptr, nullptr);
    SetRenderPipelineLoopInvoker(nullptr);
    // The camera draws into its texture: the off-screen call has it, the
    // display's call none.
    EXPECT_EQ(g_GlesPipelineRuns, (std::vector<int>{1, 0}));
    ExpectNear(CameraPixel(Vector3f(1.5f, 0, 0)), 1, 0, 0, "the camera's quad");
    ExpectNear(CameraPixel(Vector3f(-1.5f, 0, 0)), 0.2f, 0.4f, 0.8f, "the camera's clear beside it");
    RemoveCameraCommandBuffer(m_Camera.camera->GetInstanceID(), 12, b);
}

// Sixteen plain floats, passed by address to the internal call. The test fills it with a raw copy
// of a Matrix4x4f, so the element order has to be that of m_Data.
struct ByNameDrawMatrix
{
    float m[16];
};

// The test has two halves: first it inspects the intermediate renderer that the by-name call adds
// to the scene, then it renders the camera and checks where that renderer's pixels land.
TEST_F(CommandBuffersOnGles, DrawMeshCalledByNameIsDrawnByTheForwardLoop)
{
    // The draw call further down is looked up by its name, so the internal calls are registered
    // before anything else.
    RegisterAllInternalCalls();
    m_Camera = MakeRenderLoopTestCamera(kSize);
    // Submesh 0: a quad left of the origin; submesh 1: a unit cube on it.
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    m_Owned.push_back(mesh);
    std::vector<Vector3f> p;
    // The bits of i choose the corner: bit 0 the sign of x, bit 1 of y, bit 2 of z. For example i
    // = 5 gives (0.5, -0.5, 0.5).
    for (int i = 0; i < 8; ++i)
        p.push_back(Vector3f(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f));
    // These four follow the cube's corners and so become vertices 8 to 11. They span x from -1.5
    // to -1.0, which the draw's offset of 1.5 would move to 0 to 0.5.
    for (const Vector3f& q : {Vector3f(-1.5f, -0.5f, 0), Vector3f(-1.0f, -0.5f, 0), Vector3f(-1.0f, 0.5f, 0), Vector3f(-1.5f, 0.5f, 0)})
        p.push_back(q);
    mesh->SetVertices(p.data(), p.size());
    mesh->SetSubMeshCount(2);
    // Both submeshes index the one shared vertex array, so the quad starts at 8 and not at 0.
    const uint32_t quad[6] = {8, 9, 10, 8, 10, 11};
    // Two triangles for each face, in the order z = -0.5, z = 0.5, y = -0.5, y = 0.5, x = -0.5, x
    // = 0.5. Each corner number follows the bit scheme of the vertex loop.
    const uint32_t cube[36] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4, 2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    ASSERT_TRUE(mesh->SetIndices(quad, 6, 0, kPrimitiveTriangles, 0));
    ASSERT_TRUE(mesh->SetIndices(cube, 36, 1, kPrimitiveTriangles, 0));
    Material* red = MakeMaterial(m_Unlit, 1, 0, 0);

    Matrix4x4f world;
    world.SetIdentity();
    world.Get(0, 3) = 1.5f;
    ByNameDrawMatrix matrix;
    std::memcpy(matrix.m, world.m_Data, sizeof(matrix.m));
    RendererScene& scene = GetRendererScene();
    // The scene may already hold intermediate nodes. The old count serves both as the base for the
    // check and as the index of the node that the call appends.
    const int32_t before = scene.GetIntermediateNodeCount();
    // Submesh 1 and layer 5 differ from zero, so the checks below would notice if either argument
    // were dropped or the two were swapped.
    ZERUZ_INTERNAL_CALL(void(ScriptingObjectPtr, int32_t, const ByNameDrawMatrix*, ScriptingObjectPtr, int32_t, ScriptingObjectPtr, ScriptingObjectPtr,
                             int32_t, int32_t, ScriptingObjectPtr, int32_t, ScriptingObjectPtr),
                        "ZeruzEngine.Graphics::Internal_DrawMesh_Injected")(GetOrCreateScriptingWrapper(mesh), 1, &matrix, GetOrCreateScriptingWrapper(red), 5,
                                                                           nullptr, nullptr, 0, 0, nullptr, 0, nullptr);
    // This has to be an ASSERT: without a new node, the index used on the next line would lie past
    // the end of the list.
    ASSERT_EQ(scene.GetIntermediateNodeCount(), before + 1) << "one intermediate renderer for every camera";
    const RendererSceneNode& node = scene.GetIntermediateNodes()[before];
    // The cast gives null for any other kind of renderer, and the ASSERT after it stops the test
    // before the pointer is used.
    const MeshIntermediateRenderer* renderer = dynamic_cast<const MeshIntermediateRenderer*>(node.renderer);
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->GetMesh(), mesh);
    EXPECT_EQ(renderer->GetSubMeshIndex(), 1);
    EXPECT_EQ(renderer->GetLayer(), 5u);
    EXPECT_EQ(node.layer, 5);
    ASSERT_EQ(renderer->GetMaterialCount(), 1u);
    EXPECT_EQ(renderer->GetMaterialID(0), red->GetInstanceID());
    EXPECT_EQ(renderer->GetCastShadows(), 0);
    EXPECT_FALSE(renderer->GetReceiveShadows());
    // The matrix is compared byte for byte, so it must arrive without being recomputed or
    // transposed on the way.
    EXPECT_EQ(std::memcmp(renderer->GetTransformInfoRaw().worldMatrix.m_Data, world.m_Data, sizeof(world.m_Data)), 0);

    CullResults results;
    // Culling fills the results that Render then draws from, so the order is fixed, and the draw
    // call has to come before both for its renderer to take part.
    m_Camera.camera->Cull(results, 0);
    m_Camera.camera->Render(results, Camera::kRenderFlagSetRenderTarget);
    // The probes lie on the cube's z = -0.5 face. Moved by 1.5, the cube spans x from 1.0 to 2.0,
    // so 1.5 and 1.75 fall inside it and 2.3 falls outside.
    ExpectNear(CameraPixel(Vector3f(1.5f, 0, -0.5f)), 1, 0, 0, "the cube's centre, moved by the matrix");
    ExpectNear(CameraPixel(Vector3f(1.75f, 0.25f, -0.5f)), 1, 0, 0, "towards the cube's corner");
    ExpectNear(CameraPixel(Vector3f(2.3f, 0, -0.5f)), 0, 0, 0, "past the cube");
    // x = 0.25 is the middle of where the quad would be after the same offset, so black here shows
    // that submesh 1 alone was drawn.
    ExpectNear(CameraPixel(Vector3f(0.25f, 0, 0)), 0, 0, 0, "submesh 0's quad is not drawn");
    // The scene is shared between tests, so the renderer added here is removed before another test
    // can count or draw it.
    ClearGlobalIntermediateRenderers();
}

TEST_F(CommandBuffersOnGles, DrawMeshPassSelection)
{
    m_Camera = MakeRenderLoopTestCamera(kSize);
    // The buffer is executed directly and not by a camera's render, so the test binds the target
    // for the draws itself.
    BindRenderLoopTestTarget(m_Camera);
    Shader* threePasses = PackBlitShader("ThreePasses", "    SV_Target0 = vec4(0.0, 1.0, 0.0, 1.0);", 3);
    ASSERT_NE(threePasses, nullptr);
    Material* green = MakeMaterial(threePasses);
    Mesh* quad = MakeQuad();
    Matrix4x4f m;
    m.SetIdentity();
    // Pairs a pass argument with the draw calls it should cause on a three-pass shader: -1 draws
    // all three passes, 1 draws just that pass, and 3, one beyond the last index 2, draws nothing.
    struct Case
    {
        int pass;
        uint32_t draws;
    };
    // The capture spans the whole loop, so the count of one at the end also shows that the two
    // valid cases did not log this message.
    LogCapture log;
    for (const Case c : {Case{-1, 3}, Case{1, 1}, Case{3, 0}})
    {
        RenderingCommandBuffer* b = NewBuffer();
        b->AddDrawMesh(quad->GetInstanceID(), m, green->GetInstanceID(), 0, c.pass, nullptr);
        RenderNodeQueue nodes;
        // The counter keeps running across cases, so each case is judged by the difference and not
        // by the value itself.
        const uint32_t before = DrawCalls();
        b->ExecuteCommandBuffer(GetDefaultPassContext(), nodes);
        EXPECT_EQ(DrawCalls() - before, c.draws) << c.pass;
        nodes.Cleanup(false);
    }
    EXPECT_EQ(CountLogged("RenderingCommandBuffer: invalid pass index 3 in DrawMesh"), 1u);
}

TEST_F(CommandBuffersOnGles, ManyDistinctMeshDrawsSpanSeveralRecordPages)
{
    // Six quads in turn share no draw slot, so each draw keeps its own mesh
    // record: far more than one page of them.
    m_Camera = MakeRenderLoopTestCamera(kSize);
    BindRenderLoopTestTarget(m_Camera);
    Material* red = MakeMaterial(m_Unlit, 1, 0, 0);
    std::vector<Mesh*> quads;
    for (int i = 0; i < 6; ++i)
        quads.push_back(MakeQuad());
    RenderingCommandBuffer* b = NewBuffer();
    // With six quads in turn, each mesh is drawn 300 times. Pass 0 is named explicitly, so each
    // recorded command stands for exactly one draw call.
    const int kDraws = 1800;
    for (int i = 0; i < kDraws; ++i)
    {
        Matrix4x4f m;
        m.SetIdentity();
        // The offset cycles through seven values while the meshes cycle through six, so two
        // neighbouring draws differ in mesh and matrix, and a pairing repeats only after 42 draws.
        m.Get(0, 3) = 0.001f * static_cast<float>(i % 7);
        b->AddDrawMesh(quads[size_t(i) % quads.size()]->GetInstanceID(), m, red->GetInstanceID(), 0, 0, nullptr);
    }
    // The same recorded buffer runs twice. An equal count in the second frame shows that executing
    // it does not use up or damage its records.
    for (int frame = 0; frame < 2; ++frame)
    {
        RenderNodeQueue nodes;
        const uint32_t before = DrawCalls();
        b->ExecuteCommandBuffer(GetDefaultPassContext(), nodes);
        EXPECT_EQ(DrawCalls() - before, static_cast<uint32_t>(kDraws)) << frame;
        nodes.Cleanup(false);
    }
}

TEST_F(CommandBuffersOnGles, BlitThroughAGreyScaleMaterialReadsBackLuminance)
{
    // The shader's weights are repeated in the expected value below, so the two must be changed
    // together.
    Shader* grey = PackBlitShader("Grey", "    vec4 c = texture(_MainTex, vs_TEXCOORD0);\n"
                                          "    SV_Target0 = vec4(vec3(dot(c.rgb, vec3(0.299, 0.587, 0.114))), 1.0);");
    ASSERT_NE(grey, nullptr);
    Material* material = MakeMaterial(grey);
    RenderTexture* source = NewTexture(16);
    RenderTexture* destination = NewTexture(16);
    const float colours[][3] = {{1, 0, 0}, {0, 1, 0}, {0.2f, 0.4f, 0.8f}};
    for (const auto& c : colours)
    {
        // A new buffer for each colour holds the clear of the source and the blit that reads it,
        // in that order. Nothing reaches the textures until the buffer is executed.
        RenderingCommandBuffer* b = NewBuffer();
        b->AddSetRenderTarget(0, -1, CommandTestTextureID(source));
        const float colour[4] = {c[0], c[1], c[2], 1.0f};
        b->AddClearRenderTarget(false, true, colour, 1.0f);
        b->AddBlit(0, -1, CommandTestTextureID(source), 0, -1, CommandTestTextureID(destination), material->GetInstanceID(), -1);
        RenderNodeQueue nodes;
        b->ExecuteCommandBuffer(GetDefaultPassContext(), nodes);
        // For the last colour this is 0.0598 + 0.2348 + 0.0912 = 0.3858, expected in all three
        // channels. The first two colours test the red and the green weight alone.
        const float y = 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2];
        ExpectNear(TexturePixel(destination, 8, 8), y, y, y, "luminance of the cleared source");
    }
}

TEST_F(CommandBuffersOnGles, CopyTextureCommandsCarrySourceTexelsIntoTheDestination)
{
    RenderTexture* source = NewTexture(kSize);
    RenderTexture* whole = NewTexture(kSize);
    RenderTexture* region = NewTexture(kSize);
    const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1}, blue[4] = {0, 0, 1, 1};
    RenderingCommandBuffer* b = NewBuffer();
    // Source: red with a green 8 x 8 corner; the region destination blue.
    b->AddSetRenderTarget(0, -1, CommandTestTextureID(source));
    b->AddClearRenderTarget(false, true, red, 1.0f);
    // The scissor limits the second clear to the corner at the origin, which leaves the rest of
    // the source red.
    b->AddEnableScissorRect(0, 0, 8, 8);
    b->AddClearRenderTarget(false, true, green, 1.0f);
    // The scissor has to be off before the next clear, or only the corner of the region texture
    // would turn blue and the checks outside the copied area would fail.
    b->AddDisableScissorRect();
    b->AddSetRenderTarget(0, -1, CommandTestTextureID(region));
    b->AddClearRenderTarget(false, true, blue, 1.0f);
    b->AddCopyTexture(0, -1, CommandTestTextureID(source), 0, -1, CommandTestTextureID(whole), 1);
    // Only the size and the target offset are set; the source offset keeps its default. The green
    // 8 x 8 corner should land on pixels 16 to 23 in both directions, so the probe at 20 is inside
    // and those at 4 and 26 are outside.
    RenderCommandCopyArguments a;
    a.srcWidth = 8;
    a.srcHeight = 8;
    a.dstX = 16;
    a.dstY = 16;
    b->AddCopyTexture(0, -1, CommandTestTextureID(source), 0, -1, CommandTestTextureID(region), 4, a);
    RenderNodeQueue nodes;
    LogCapture log;
    b->ExecuteCommandBuffer(GetDefaultPassContext(), nodes);
    // Any captured message counts as a failure, so a copy that logs a complaint is caught even
    // when the pixels happen to match.
    for (const CapturedLog& e : LogCapture::Entries())
        ADD_FAILURE() << e.message;
    ExpectNear(TexturePixel(whole, 4, 4), 0, 1, 0, "whole copy, green corner");
    ExpectNear(TexturePixel(whole, 20, 20), 1, 0, 0, "whole copy, red rest");
    ExpectNear(TexturePixel(region, 20, 20), 0, 1, 0, "region copy lands at its offset");
    ExpectNear(TexturePixel(region, 4, 4), 0, 0, 1, "outside the region the destination stays");
    ExpectNear(TexturePixel(region, 26, 26), 0, 0, 1, "past the region's end the destination stays");
}

// A native plug-in that paints the texture it is handed: a left half of
// one colour and a right half of another, rows of the record's width.
struct TexturePaintingPlugin
{
    // Each event the callback receives, in order and including the ones it does not act on, so a
    // test can check that a begin is followed by its end.
    std::vector<int> events;
    uint32_t width = 0, height = 0, userValue = 0;
    std::vector<uint8_t> image;
};
// The callback is a plain function that gets only an event number and a record, so what it sees
// and paints has to live in a global.
TexturePaintingPlugin g_Painter;
// It is called twice for each update. The first call reads the size and supplies the pixels; the
// closing event, 8 or 10, is only recorded.
bool PaintTexture(int event, void* data)
{
    g_Painter.events.push_back(event);
    GfxTextureUpdateRecord& record = *static_cast<GfxTextureUpdateRecord*>(data);
    // The update begins with 7 (first layout) or 9 (second).
    if (event != 7 && event != 9)
        return true;
    g_Painter.width = record.Field(1);
    g_Painter.height = record.Field(2);
    g_Painter.userValue = record.UserValue();
    g_Painter.image.clear();
    // Rows are packed without padding, four bytes to a pixel in RGBA order. With an odd width the
    // middle column falls to the right half, because width / 2 rounds down.
    for (uint32_t y = 0; y < g_Painter.height; ++y)
        for (uint32_t x = 0; x < g_Painter.width; ++x)
            g_Painter.image.insert(g_Painter.image.end(), {uint8_t(x < g_Painter.width / 2 ? 255 : 0), 0, uint8_t(x < g_Painter.width / 2 ? 0 : 255), 255});
    // The record gets a pointer to the pixels. The vector belongs to the global, so the pointer
    // stays valid after this function returns; a local vector would be gone by then.
    record.SetData(g_Painter.image.data());
    return true;
}

// Both record layouts: the first names the texture by its id, the second
// by a render-buffer handle, which a command buffer cannot carry in its 32
// bits (it gives the texture's id), and a direct device call can.
TEST_F(CommandBuffersOnGles, PluginTextureUpdateReplacesTheTexturesPixels)
{
    // Each case gives the layout, the route the request takes and the begin and end events
    // expected for that layout.
    const struct
    {
        const char* name;
        uint8_t layout;
        bool throughCommandBuffer;
        std::vector<int> events;
    } cases[] = {
        {"first layout, command buffer", 0, true, {7, 8}},
        {"second layout, command buffer", 1, true, {9, 10}},
        {"second layout, surface handle", 1, false, {9, 10}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderTexture* target = NewTexture(kSize);
        const float green[4] = {0, 1, 0, 1};
        RenderingCommandBuffer* b = NewBuffer();
        b->AddSetRenderTarget(0, -1, CommandTestTextureID(target));
        // Green occurs in neither painted half, so a pixel the plug-in's data did not reach would
        // show.
        b->AddClearRenderTarget(false, true, green, 1.0f);
        if (c.throughCommandBuffer)
            b->AddIssuePluginCustomTextureUpdate(&PaintTexture, CommandTestDeviceTextureID(target), 0xBEEFu, c.layout);
        // Events and size from the previous case are wiped, or the event list would grow from case
        // to case and stop matching.
        g_Painter = TexturePaintingPlugin();
        RenderNodeQueue nodes;
        LogCapture log;
        b->ExecuteCommandBuffer(GetDefaultPassContext(), nodes);
        // The direct call comes after the buffer has run, so the green clear is already in the
        // texture and cannot cover the painted pixels.
        if (!c.throughCommandBuffer)
        {
            GfxTextureUpdateRecord record;
            // The first byte selects the layout, and it is set before the identifier, which here
            // is the address of the colour surface and not a texture id.
            record.bytes[0] = c.layout;
            record.SetIdentifier(reinterpret_cast<uintptr_t>(target->GetColorSurface()));
            record.SetUserValue(0xBEEFu);
            GetGfxDevice().IssuePluginCustomTextureUpdate(&PaintTexture, record);
        }
        for (const CapturedLog& e : LogCapture::Entries())
            ADD_FAILURE() << e.message;
        EXPECT_EQ(g_Painter.events, c.events);
        EXPECT_EQ(g_Painter.width, uint32_t(kSize));
        EXPECT_EQ(g_Painter.height, uint32_t(kSize));
        EXPECT_EQ(g_Painter.userValue, 0xBEEFu);
        ExpectNear(TexturePixel(target, 3, 5), 1, 0, 0, "left half painted by the plug-in");
        ExpectNear(TexturePixel(target, kSize - 3, kSize - 5), 0, 0, 1, "right half painted by the plug-in");
    }
}

TEST_F(CommandBuffersOnGles, BlitPassesAndSelfBlit)
{
    Shader* threePasses = PackBlitShader("BlitThree", "    SV_Target0 = texture(_MainTex, vs_TEXCOORD0);", 3);
    ASSERT_NE(threePasses, nullptr);
    Material* material = MakeMaterial(threePasses);
    // The name appears in the message checked below, so the two have to agree.
    material->SetName("Three");
    RenderTexture* source = NewTexture(8);
    RenderTexture* destination = NewTexture(8);
    ClearCommandTestTexture(source, 0, 0, 1);
    uint32_t before = DrawCalls();
    BlitCommandTestTexturesWith(source, destination, *material, -1);
    EXPECT_EQ(DrawCalls() - before, 3u);
    ExpectNear(TexturePixel(destination, 4, 4), 0, 0, 1, "copied by every pass");

    LogCapture log;
    // Passes run from 0 to 2, so 3 is the first invalid one. The blit is expected to log once and
    // issue no draw call.
    before = DrawCalls();
    BlitCommandTestTexturesWith(source, destination, *material, 3);
    EXPECT_EQ(DrawCalls(), before);
    EXPECT_EQ(CountLogged("Invalid pass number (3) for Graphics.Blit (Material \"Three\" with 3 passes)"), 1u);

    // A texture onto itself changes nothing; a plain copy draws once.
    ClearCommandTestTexture(destination, 1, 0, 0);
    // The counter is read again after the clear, so whatever the clear itself issues is not
    // counted.
    before = DrawCalls();
    BlitCommandTestTextures(destination, destination);
    EXPECT_EQ(DrawCalls(), before);
    ExpectNear(TexturePixel(destination, 4, 4), 1, 0, 0, "a self blit");
    BlitCommandTestTextures(source, destination);
    // The count still starts before the self blit. As that added nothing, the single draw belongs
    // to the plain copy.
    EXPECT_EQ(DrawCalls() - before, 1u);
    ExpectNear(TexturePixel(destination, 4, 4), 0, 0, 1, "the built-in copy");
}

TEST_F(CommandBuffersOnGles, InvertingFilterTurnsEveryChannelAround)
{
    Shader* invert = PackBlitShader("Invert", "    vec4 c = texture(_MainTex, vs_TEXCOORD0);\n"
                                              "    SV_Target0 = vec4(1.0 - c.rgb, 1.0);");
    ASSERT_NE(invert, nullptr);
    RenderTexture* source = NewTexture(16);
    RenderTexture* destination = NewTexture(16);
    // No back end fills the render-texture support level yet.
    GetGraphicsCaps().renderTextureSupport = 1;
    ClearCommandTestTexture(source, 0.2f, 0.4f, 0.8f);
    uint8_t before[4] = {};
    // The expected values come from the bytes the source really holds, so rounding in the clear
    // does not enter the comparison. A stored 51 should come back as 204, give or take 1.
    ReadCommandTestPixel(*m_Device, source, 3, 3, before);
    std::vector<CommandTestFilter> filters(1);
    filters[0].material = MakeMaterial(invert);
    RunCommandTestFilters(source, destination, filters);
    const std::vector<int> got = TexturePixel(destination, 3, 3);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(got[size_t(c)], 255 - before[c], 1) << c;
    // Two inverting filters: the temporary between them, then the source back.
    filters.resize(2);
    filters[1].material = filters[0].material;
    RunCommandTestFilters(source, destination, filters);
    const std::vector<int> twice = TexturePixel(destination, 3, 3);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(twice[size_t(c)], before[c], 1) << c;
}
TEST_F(CommandBuffersOnGles, BlitWithoutASourceCopiesTheBoundTarget)
{
    RenderTexture* drawn = NewTexture(16);
    RenderTexture* copy = NewTexture(16);
    GetGraphicsCaps().renderTextureSupport = 1;
    // The order of these two clears matters: the texture cleared last is the one left bound. The
    // other way round, the blit would find its own destination bound.
    ClearCommandTestTexture(copy, 0, 0, 0);
    ClearCommandTestTexture(drawn, 0.6f, 0.2f, 0.4f);
    // The cleared texture stays bound: the blit copies it.
    BlitCommandTestTextures(nullptr, copy);
    ExpectNear(TexturePixel(copy, 2, 2), 0.6f, 0.2f, 0.4f, "the grabbed target");
    ExpectNear(TexturePixel(copy, 13, 13), 0.6f, 0.2f, 0.4f, "the far corner");
    // The grabbed texture samples as what it holds.
    RenderTexture* sampled = NewTexture(16);
    // The new texture starts out black, so the colour found in it can only have come from the
    // blit.
    ClearCommandTestTexture(sampled, 0, 0, 0);
    BlitCommandTestTextures(copy, sampled);
    ExpectNear(TexturePixel(sampled, 5, 5), 0.6f, 0.2f, 0.4f, "the grab drawn through a blit");
}

TEST_F(CommandBuffersOnGles, RenderContextsShareOneCopyWithDepthMaterial)
{
    Shader* copyWithDepth = Pack(Source("BlitCopyWithDepth.shader"));
    ASSERT_NE(copyWithDepth, nullptr);
    m_Mapper->AddShader(copyWithDepth, "Hidden/BlitCopyWithDepth");
    m_Mapper->RebuildNameIndex();
    // A material cached by an earlier test could belong to another shader. Dropping it makes this
    // test obtain one after its own shader has been registered under the hidden name.
    ScriptableRenderContext::ForgetCopyWithDepthMaterial();
    Material* shared = nullptr;
    {
        LogCapture log;
        ScriptableRenderContext first;
        shared = ScriptableRenderContext::GetCopyWithDepthMaterial();
        // The second context is built while the first is alive. The material is compared after
        // both are gone, so it must be neither replaced by the second nor tied to the lifetime of
        // either.
        ScriptableRenderContext second;
        EXPECT_TRUE(LogCapture::Entries().empty());
    }
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(ScriptableRenderContext::GetCopyWithDepthMaterial(), shared);
    EXPECT_EQ(shared->GetShader(), copyWithDepth);
    // The cached pointer is dropped before the material is destroyed; in the reverse order the
    // cache would briefly point to a dead object.
    ScriptableRenderContext::ForgetCopyWithDepthMaterial();
    DestroySingleObject(shared);
}

// A script filter on the camera: the colour it is given, inverted through a
// material blit into the destination it is given.
Material* g_InvertingFilterMaterial = nullptr;
// The material comes through a global because the test adds this behaviour by its class and has no
// instance to hand it to. The global must be set before the camera renders.
struct InvertingCameraFilter : ZeruzEngine::MonoBehaviour
{
    void OnRenderImage(rt::Ref<ZeruzEngine::RenderTexture> source, rt::Ref<ZeruzEngine::RenderTexture> destination)
    {
        ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(g_InvertingFilterMaterial);
        ZeruzEngine::Graphics::Blit(source, destination, rt::Ref<ZeruzEngine::Material>(static_cast<ZeruzEngine::Material*>(ToRuntimeObject(wrapper))), -1);
    }
    ZERUZ_CLASS(InvertingCameraFilter, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "InvertingCameraFilter")
    {
        // The method is bound under this name because the engine looks it up on the script class,
        // as the GetMethod check in the test below shows.
        b.Method<&InvertingCameraFilter::OnRenderImage>("OnRenderImage");
    }
};
// The same filter marked to run after the opaque objects.
struct OpaqueInvertingCameraFilter : ZeruzEngine::MonoBehaviour
{
    void OnRenderImage(rt::Ref<ZeruzEngine::RenderTexture> source, rt::Ref<ZeruzEngine::RenderTexture> destination)
    {
        // A temporary instance is enough, because the filter uses only its arguments and the
        // global material and no state of its own.
        InvertingCameraFilter().OnRenderImage(source, destination);
    }
    ZERUZ_CLASS(OpaqueInvertingCameraFilter, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "OpaqueInvertingCameraFilter")
    {
        // The attribute is the only difference from the other filter, so a different result must
        // come from when the filter runs.
        b.Method<&OpaqueInvertingCameraFilter::OnRenderImage>("OnRenderImage").Attribute<ZeruzEngine::ImageEffectOpaque>();
    }
};


TEST_F(CommandBuffersOnGles, CameraWithAnOnRenderImageScriptShowsTheInvertedFrame)
{
    Shader* invert = PackBlitShader("InvertFrame", "    vec4 c = texture(_MainTex, vs_TEXCOORD0);\n"
                                                   "    SV_Target0 = vec4(1.0 - c.rgb, 1.0);");
    ASSERT_NE(invert, nullptr);
    g_InvertingFilterMaterial = MakeMaterial(invert);
    GetGraphicsCaps().renderTextureSupport = 1;
    m_Camera = MakeRenderLoopTestCamera(kSize);
    m_Camera.camera->SetBackgroundColor(GfxColor(0.2f, 0.4f, 0.8f, 1));
    Render();
    // The unfiltered pixel is kept as the reference, so the inverted frame is compared with the
    // bytes this camera really produced.
    const std::vector<int> plain = CameraPixel(Vector3f(0, 0, 0));
    ExpectNear(plain, 0.2f, 0.4f, 0.8f, "the clear without a filter");
    EXPECT_FALSE(m_Camera.camera->HasImageFilters());

    MonoBehaviour* filter = AddCameraScript(*m_Camera.go, rt::ClassOf<InvertingCameraFilter>());
    ASSERT_TRUE(filter->GetScriptReference().GetMethod(kOnRenderImage) != nullptr);
    ASSERT_TRUE(m_Camera.camera->HasImageFilters());
    Render();
    const std::vector<int> inverted = CameraPixel(Vector3f(0, 0, 0));
    for (size_t c = 0; c < 3; ++c)
        EXPECT_NEAR(inverted[c], 255 - plain[c], 1) << c;

    // A second inverter takes the first one's temporary: the frame turns back.
    MonoBehaviour* second = AddCameraScript(*m_Camera.go, rt::ClassOf<InvertingCameraFilter>());
    Render();
    ExpectNear(CameraPixel(Vector3f(0, 0, 0)), 0.2f, 0.4f, 0.8f, "twice inverted");
    // Both behaviours have to be disabled before the camera reports no filters; with one still
    // enabled, the check below would fail.
    second->SetEnabled(false);

    // Disabled, the behaviour leaves the camera's filters.
    filter->SetEnabled(false);
    EXPECT_FALSE(m_Camera.camera->HasImageFilters());
    Render();
    ExpectNear(CameraPixel(Vector3f(0, 0, 0)), 0.2f, 0.4f, 0.8f, "the clear after the filter left");
    // The global is cleared so that it does not keep pointing to this test's material after the
    // test has ended.
    g_InvertingFilterMaterial = nullptr;
}

TEST_F(CommandBuffersOnGles, OpaqueMarkedScriptFilterRunsBeforeTheLaterEvents)
{
    Shader* invert = PackBlitShader("InvertOpaque", "    vec4 c = texture(_MainTex, vs_TEXCOORD0);\n"
                                                    "    SV_Target0 = vec4(1.0 - c.rgb, 1.0);");
    ASSERT_NE(invert, nullptr);
    g_InvertingFilterMaterial = MakeMaterial(invert);
    GetGraphicsCaps().renderTextureSupport = 1;
    Mesh* quad = MakeQuad();
    Material* red = MakeMaterial(m_Unlit, 1, 0, 0);
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 0) = m.Get(1, 1) = 2.0f;
    m.Get(0, 3) = 1.5f;
    // A red quad drawn just after the opaque filters' point: an opaque
    // filter leaves it red, a final one inverts it with the clear.
    struct Case
    {
        ScriptingClassPtr klass;
        float quad[3];
    } const cases[] = {
        {rt::ClassOf<OpaqueInvertingCameraFilter>(), {1, 0, 0}},
        {rt::ClassOf<InvertingCameraFilter>(), {0, 1, 1}},
    };
    for (const Case& c : cases)
    {
        // Each case builds its own camera and destroys it at the end, so the script and buffer of
        // one case cannot affect the next.
        m_Camera = MakeRenderLoopTestCamera(kSize);
        m_Camera.camera->SetBackgroundColor(GfxColor(0.2f, 0.4f, 0.8f, 1));
        RenderingCommandBuffer* b = NewBuffer();
        b->AddDrawMesh(quad->GetInstanceID(), m, red->GetInstanceID(), 0, -1, nullptr);
        AddCameraCommandBuffer(m_Camera.camera->GetInstanceID(), 13, b);
        AddCameraScript(*m_Camera.go, c.klass);
        Render();
        // The class name goes into both messages, since the same two checks run for each filter.
        const std::string name = ScriptingClassGetName(c.klass);
        ExpectNear(CameraPixel(Vector3f(-1.5f, 0, 0)), 0.8f, 0.6f, 0.2f, (name + ": the inverted clear").c_str());
        ExpectNear(CameraPixel(Vector3f(1.5f, 0, 0)), c.quad[0], c.quad[1], c.quad[2], (name + ": the quad").c_str());
        DestroyRenderLoopTestCamera(m_Camera);
    }
    g_InvertingFilterMaterial = nullptr;
}

}  // namespace cmdgles

// Registration stands outside the namespace, so the classes are named in full.
ZERUZ_REGISTER(cmdgles::InvertingCameraFilter)
ZERUZ_REGISTER(cmdgles::OpaqueInvertingCameraFilter)
