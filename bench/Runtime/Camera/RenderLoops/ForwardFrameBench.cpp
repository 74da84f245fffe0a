// One frame of the demo at 1280 x 720 on the GLES device over Mesa's
// software rasteriser: the main camera and the right-half camera each clear
// and draw the orange box, the grey backdrop and the half-transparent green
// pane through the render loop (lists, pass choice, sort job, batch
// renderer, device), ending with glFinish.  The peer is a raw GLES loop that
// issues the same clears and draws with the same programs, constants,
// vertex layouts and state, captured from one engine frame; it uploads the
// constants again every frame.  Prints each as a share of 16.6 ms and the
// ratio engine / raw.  The lit demo frame adds the Lambert floor and two
// cubes under a directional and a point light (base and additive passes).
// The many-lights frame lights them with 32 small point lights instead of
// the lamp, drawn by the main camera forward and, in the same run, through
// the deferred shading path (G-buffer, one pass per light, final pass).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/LightCullingStage.h"
#include "Runtime/Camera/PerObjectLights.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/GfxDevice/MeshRenderNodes.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Transform/Transform.h"
#include "platform/gl/EAGLContext.h"
#include "tests/Runtime/Camera/LightCullingTestSupport.h"
#include "tests/Runtime/Camera/RenderLoops/RenderLoopTestScene.h"
#include "tools/shaderpacker/ShaderPacker.h"

namespace
{
// Draws a scene through the engine's render loop, records the clears and indexed draws that GL
// receives during one such frame, and replays the record as a bare GL loop. SetUp draws one
// unrecorded frame, swaps entries of the device's function table for recording versions during a
// second one, restores them, and then builds the objects the replay needs. The benches share one
// device and keep a scene and record each. The main function sets them up before the benchmarks
// run, and afterwards prints ratios from the globals that the timing functions filled.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
// About one frame at 60 per second: 1000 / 60 is roughly 16.7 ms.
constexpr double kFrameBudgetMs = 16.6;

// The platform hook takes no arguments, so it reads the context from here.
std::shared_ptr<EAGLContext> g_FrameBenchContext;
std::shared_ptr<EAGLContext> FrameBenchContext() { return g_FrameBenchContext; }
int FrameBenchApi() { return 3; }
int FrameBenchRenderer() { return 11; }

// One clear or draw of the engine frame, with the GL state it ran under.
struct RawAttrib
{
    GLuint index;
    GLint buffer, size, type, normalized, stride, integer;  // no instanced attributes here
    // With a buffer bound this is a byte offset into that buffer, not an address.
    const void* pointer;
};
// One uniform block of a draw: the bytes that were bound at its binding point when the draw was
// issued, and the buffer the replay uploads them to.
struct RawBlock
{
    GLuint binding;
    std::vector<uint8_t> data;
    GLuint buffer = 0;  // the raw loop's own
};
// A uniform that lives outside any block, stored per array element.
struct RawUniform
{
    GLint location;
    GLenum type;
    // Sized for a mat4; a vec4 uses the first four floats and a float just the first.
    float values[16];
};
// A clear fills the target state and the clear fields and leaves the rest at its defaults. The
// framebuffer, program and buffer names belong to the engine's device, so a record can be replayed
// just as long as the device keeps those objects.
struct RawOp
{
    bool clear = false;
    GLbitfield mask = 0;
    GLfloat clearColor[4] = {};
    GLfloat clearDepth = 1;
    GLint framebuffer = 0, viewport[4] = {}, scissorTest = 0, scissor[4] = {};
    GLint program = 0;
    GLenum mode = 0, indexType = 0;
    GLsizei count = 0;
    // A byte offset into the element buffer when one is bound, passed on unchanged by the replay.
    const void* indices = nullptr;
    GLint baseVertex = 0;
    GLint elementBuffer = 0;
    std::vector<RawAttrib> attribs;
    std::vector<RawBlock> blocks;
    std::vector<RawUniform> uniforms;
    GLint depthTest = 0, depthFunc = 0, depthMask = 0, blend = 0, blendFunc[4] = {}, blendEquation[2] = {}, cull = 0, cullMode = 0,
          frontFace = 0, colorMask[4] = {};
    GLuint vertexArray = 0;  // the raw loop's own
};

// The recording functions have GL's own signatures and so can't be handed a bench; they reach the
// function table and the record through these globals.
GlesFunctionTable* g_Gl = nullptr;
// Set for the length of the recorded frame and null otherwise.
std::vector<RawOp>* g_Capture = nullptr;
// The table's own entries, saved before the swap. The recording versions forward to them, and they
// are put back afterwards.
decltype(GlesFunctionTable::glDrawElements) g_RealDrawElements = nullptr;
decltype(GlesFunctionTable::glDrawElementsBaseVertex) g_RealDrawElementsBaseVertex = nullptr;
decltype(GlesFunctionTable::glClear) g_RealClear = nullptr;
void(GL_APIENTRY* g_GetUniformfv)(GLuint, GLint, GLfloat*) = nullptr;
void(GL_APIENTRY* g_GetVertexAttribPointerv)(GLuint, GLenum, void**) = nullptr;
void(GL_APIENTRY* g_GetFloatv)(GLenum, GLfloat*) = nullptr;

// Reads the state that a clear and a draw have in common. glClear obeys the scissor box and the
// write masks, so a clear can't be repeated from its mask alone.
void CaptureTargetState(RawOp& op)
{
    GlesFunctionTable& gl = *g_Gl;
    gl.glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &op.framebuffer);
    gl.glGetIntegerv(GL_VIEWPORT, op.viewport);
    op.scissorTest = gl.glIsEnabled(GL_SCISSOR_TEST);
    gl.glGetIntegerv(GL_SCISSOR_BOX, op.scissor);
    gl.glGetIntegerv(GL_COLOR_WRITEMASK, op.colorMask);
    gl.glGetIntegerv(GL_DEPTH_WRITEMASK, &op.depthMask);
}

// Reads the state back from GL rather than from the engine, so the record holds what the driver
// will use for this draw. It must run before the next draw changes that state. The one binding it
// disturbs, the uniform buffer, is restored.
void CaptureDraw(GLenum mode, GLsizei count, GLenum type, const void* indices, GLint baseVertex)
{
    GlesFunctionTable& gl = *g_Gl;
    RawOp op;
    CaptureTargetState(op);
    op.mode = mode;
    op.count = count;
    op.indexType = type;
    op.indices = indices;
    op.baseVertex = baseVertex;
    gl.glGetIntegerv(GL_CURRENT_PROGRAM, &op.program);
    gl.glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &op.elementBuffer);
    // OpenGL ES 3 guarantees at least 16 attributes. Disabled ones are skipped, so the list is
    // packed and each entry carries its own index: arrays 0 and 3 give two entries.
    for (GLuint i = 0; i < 16; ++i)
    {
        GLint enabled = 0;
        gl.glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        if (!enabled)
            continue;
        RawAttrib a{};
        a.index = i;
        gl.glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &a.buffer);
        gl.glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_SIZE, &a.size);
        gl.glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_TYPE, &a.type);
        gl.glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &a.normalized);
        gl.glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &a.stride);
        gl.glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_INTEGER, &a.integer);
        void* pointer = nullptr;
        g_GetVertexAttribPointerv(i, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
        a.pointer = pointer;
        op.attribs.push_back(a);
    }
    const GLuint program = static_cast<GLuint>(op.program);
    GLint blocks = 0;
    gl.glGetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
    // Reading a block binds its buffer to the general uniform target. The old binding is put back
    // afterwards, so that the engine's frame goes on with the binding it had.
    GLint savedUniformBuffer = 0;
    gl.glGetIntegerv(GL_UNIFORM_BUFFER_BINDING, &savedUniformBuffer);
    for (GLint b = 0; b < blocks; ++b)
    {
        GLint binding = 0, size = 0, buffer = 0, start = 0;
        gl.glGetActiveUniformBlockiv(program, static_cast<GLuint>(b), GL_UNIFORM_BLOCK_BINDING, &binding);
        gl.glGetActiveUniformBlockiv(program, static_cast<GLuint>(b), GL_UNIFORM_BLOCK_DATA_SIZE, &size);
        // A block leads to a binding point, and the binding point to a buffer and a start offset.
        // Several draws can share one buffer at different offsets, so the start is needed to copy
        // the bytes of this draw.
        gl.glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, static_cast<GLuint>(binding), &buffer);
        gl.glGetIntegeri_v(GL_UNIFORM_BUFFER_START, static_cast<GLuint>(binding), &start);
        RawBlock block;
        block.binding = static_cast<GLuint>(binding);
        // The zeros stay when no buffer is bound or the mapping fails, so the block still has its
        // full size for the replay.
        block.data.assign(static_cast<size_t>(size), 0);
        if (buffer != 0)
        {
            gl.glBindBuffer(GL_UNIFORM_BUFFER, static_cast<GLuint>(buffer));
            // The bytes are copied now because the engine may refill the buffer for a later draw.
            if (const void* p = gl.glMapBufferRange(GL_UNIFORM_BUFFER, start, size, GL_MAP_READ_BIT))
            {
                std::memcpy(block.data.data(), p, static_cast<size_t>(size));
                gl.glUnmapBuffer(GL_UNIFORM_BUFFER);
            }
        }
        op.blocks.push_back(std::move(block));
    }
    gl.glBindBuffer(GL_UNIFORM_BUFFER, static_cast<GLuint>(savedUniformBuffer));
    GLint uniforms = 0;
    gl.glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &uniforms);
    for (GLint u = 0; u < uniforms; ++u)
    {
        const GLuint index = static_cast<GLuint>(u);
        // GL reports -1 for a uniform outside any block.
        GLint block = -1;
        gl.glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_BLOCK_INDEX, &block);
        char name[256];
        GLsizei length = 0;
        GLint arraySize = 0;
        GLenum type = 0;
        gl.glGetActiveUniform(program, index, sizeof(name), &length, &arraySize, &type, name);
        // Members of blocks are already in the bytes copied above. Uniforms of other types, such
        // as samplers, aren't recorded; they keep the value held by the program object, which the
        // replay shares.
        if (block != -1 || (type != GL_FLOAT && type != GL_FLOAT_VEC4 && type != GL_FLOAT_MAT4))
            continue;
        std::string base(name, static_cast<size_t>(length));
        // GL names an array by its first element. The suffix is cut so that each element can be
        // named in turn: "c[0]" of size 3 becomes "c", then "c[0]", "c[1]" and "c[2]".
        if (base.size() > 3 && base.compare(base.size() - 3, 3, "[0]") == 0)
            base.resize(base.size() - 3);
        for (GLint e = 0; e < arraySize; ++e)
        {
            const std::string element = arraySize > 1 ? base + "[" + std::to_string(e) + "]" : base;
            RawUniform v{};
            v.location = gl.glGetUniformLocation(program, element.c_str());
            v.type = type;
            // A negative location means the element can't be read or set, so it is left out.
            if (v.location < 0)
                continue;
            g_GetUniformfv(program, v.location, v.values);
            op.uniforms.push_back(v);
        }
    }
    // State from here on affects draws but not clears, which is why it isn't read in
    // CaptureTargetState.
    op.depthTest = gl.glIsEnabled(GL_DEPTH_TEST);
    gl.glGetIntegerv(GL_DEPTH_FUNC, &op.depthFunc);
    op.blend = gl.glIsEnabled(GL_BLEND);
    // Colour and alpha factors are queried apart, as they can differ and the replay sets them with
    // the separate form of the call.
    gl.glGetIntegerv(GL_BLEND_SRC_RGB, &op.blendFunc[0]);
    gl.glGetIntegerv(GL_BLEND_DST_RGB, &op.blendFunc[1]);
    gl.glGetIntegerv(GL_BLEND_SRC_ALPHA, &op.blendFunc[2]);
    gl.glGetIntegerv(GL_BLEND_DST_ALPHA, &op.blendFunc[3]);
    gl.glGetIntegerv(GL_BLEND_EQUATION_RGB, &op.blendEquation[0]);
    gl.glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &op.blendEquation[1]);
    op.cull = gl.glIsEnabled(GL_CULL_FACE);
    gl.glGetIntegerv(GL_CULL_FACE_MODE, &op.cullMode);
    gl.glGetIntegerv(GL_FRONT_FACE, &op.frontFace);
    g_Capture->push_back(std::move(op));
}

// Takes the place of glDrawElements during the recorded frame. The base vertex of 0 makes the
// replay choose the plain call again.
void GL_APIENTRY CapturingDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    CaptureDraw(mode, count, type, indices, 0);
    g_RealDrawElements(mode, count, type, indices);
}

// The base vertex is recorded with the draw because GL adds it to every index before fetching a
// vertex.
void GL_APIENTRY CapturingDrawElementsBaseVertex(GLenum mode, GLsizei count, GLenum type, const void* indices, GLint baseVertex)
{
    CaptureDraw(mode, count, type, indices, baseVertex);
    g_RealDrawElementsBaseVertex(mode, count, type, indices, baseVertex);
}

// The clear values are GL state and not arguments, so they are read back beside the mask. The real
// clear follows, which keeps the recorded frame's image complete.
void GL_APIENTRY CapturingClear(GLbitfield mask)
{
    RawOp op;
    op.clear = true;
    op.mask = mask;
    CaptureTargetState(op);
    g_GetFloatv(GL_COLOR_CLEAR_VALUE, op.clearColor);
    g_GetFloatv(GL_DEPTH_CLEAR_VALUE, &op.clearDepth);
    g_Capture->push_back(std::move(op));
    g_RealClear(mask);
}

// A unit quad and a unit cube of positions, as node meshes on the device.
struct FrameBenchMesh
{
    // Its vertex and index pointers refer to the two vectors below, so these must not change once
    // FillMesh has run.
    RenderNodeMesh mesh;
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;
};

// Positions, or positions and normals interleaved when withNormals.
void FillMesh(GfxDeviceGLES& device, FrameBenchMesh& m, const std::vector<float>& positions, const std::vector<uint16_t>& indices,
              bool withNormals = false)
{
    m.vertices.assign(reinterpret_cast<const uint8_t*>(positions.data()), reinterpret_cast<const uint8_t*>(positions.data() + positions.size()));
    m.indices = indices;
    // Positions start at byte 0 with three components. Normals, when present, start at byte 12,
    // after three 4-byte floats, and the stride doubles from 12 to 24.
    m.mesh.channels.channels[0] = ChannelInfo{0, 0, 0, 3};
    if (withNormals)
        m.mesh.channels.channels[1] = ChannelInfo{0, 12, 0, 3};
    m.mesh.vertexStride = withNormals ? 24 : 12;
    // Floats per vertex are 3 or 6: the lit cube's 144 floats make 24 vertices.
    m.mesh.vertexCount = static_cast<uint32_t>(positions.size() / (withNormals ? 6 : 3));
    m.mesh.vertices = m.vertices.data();
    m.mesh.indices = m.indices.data();
    GfxBufferDesc desc;
    desc.size = m.vertices.size();
    m.mesh.vertexBuffer = device.CreateBuffer(desc);
    device.UpdateBuffer(m.mesh.vertexBuffer, m.vertices.data(), m.vertices.size());
    // The descriptor is reused for the indices, so both size and target have to be replaced: the
    // cube's 36 indices take 72 bytes.
    desc.size = m.indices.size() * sizeof(uint16_t);
    desc.target = kGfxBufferTargetIndex;
    m.mesh.indexBuffer = device.CreateBuffer(desc);
    device.UpdateBuffer(m.mesh.indexBuffer, m.indices.data(), desc.size);
    m.mesh.declaration = device.GetVertexDeclaration(m.mesh.channels);
    // A single submesh covers the whole mesh; fields not set here keep their defaults.
    MeshSubMeshRecord s;
    s.indexCount = static_cast<uint32_t>(m.indices.size());
    s.vertexCount = m.mesh.vertexCount;
    m.mesh.subMeshes.push_back(s);
}

// One scene with its cameras, its engine frame and the replay of that frame. Call SetUp before
// anything else; a failed one leaves ready false, and the timing functions then skip the bench.
struct FrameBench
{
    GfxDeviceGLES* device = nullptr;
    ScriptMapper* mapper = nullptr;
    std::vector<Object*> owned;
    FrameBenchMesh quad, cube, litCube;
    // Nodes point into these lists. A deque leaves its elements in place while it grows at the
    // end, so earlier nodes' pointers stay valid.
    std::deque<std::vector<RenderNodeMaterial>> materialLists;
    SharedRenderSceneData* data = nullptr;
    RenderLoopTestCamera main, right;
    // The clears and draws of one engine frame in the order GL received them, which is also the
    // order of the replay.
    std::vector<RawOp> raw;
    bool ready = false;
    // The main camera's rendering path: 1 for the forward frames, 3 for the deferred one, which
    // needs extra shaders in SetUp.
    int path = 1;

    // Packs a shader from its source and reads it back as a live object kept in owned. Prints the
    // reason and returns null when the packing fails, so callers must test the result.
    Shader* Pack(const char* name)
    {
        std::vector<uint8_t> bytes;
        std::string error;
        if (!PackShaderFile(std::string(ZERUZ_BENCH_SOURCE_DIR) + "/data/shaders/" + name, bytes, error))
        {
            std::fprintf(stderr, "%s: %s\n", name, error.c_str());
            return nullptr;
        }
        // In place just while the bytes are read, so that anything asking for the renderer then
        // gets the number the device is created with.
        SetRealGfxDeviceRendererQuery(&FrameBenchRenderer);
        Shader* shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
        ReadObjectFromVector(*shader, bytes);
        SetRealGfxDeviceRendererQuery(nullptr);
        shader->AwakeFromLoadThreaded();
        shader->AwakeFromLoad(0);
        owned.push_back(shader);
        return shader;
    }

    Material* MakeMaterial(Shader* shader, float r, float g, float b, float a)
    {
        Material* m = Material::CreateMaterial(shader, 0);
        m->SetColor(FastPropertyName("_Color"), ColorRGBAf{r, g, b, a});
        owned.push_back(m);
        return m;
    }

    // Adds a node that is already prepared for drawing. The mesh is kept by pointer and so must
    // outlive the scene data.
    void AddNode(RenderNodeMesh& mesh, const Vector3f& p, const Vector3f& scale, Material* material)
    {
        RenderNode node;
        node.worldMatrix.SetIdentity();
        // Scale on the diagonal and position in the last column, with no rotation. The meshes span
        // -0.5..0.5, so half the scale gives the bounds: the floor at y -0.5 with height 1 reaches
        // from -1 to 0.
        node.worldMatrix.Get(0, 0) = scale.x;
        node.worldMatrix.Get(1, 1) = scale.y;
        node.worldMatrix.Get(2, 2) = scale.z;
        node.worldMatrix.Get(0, 3) = p.x;
        node.worldMatrix.Get(1, 3) = p.y;
        node.worldMatrix.Get(2, 3) = p.z;
        node.worldAABB = AABB{p, Vector3f(scale.x * 0.5f, scale.y * 0.5f, scale.z * 0.5f)};
        node.mesh = &mesh;
        node.draw = &DrawRenderNodeMesh;
        node.drawBatch = &DrawMeshRenderNodeBatch;
        materialLists.push_back({RenderNodeMaterial{material->AcquireSharedMaterialData(), material->GetCustomRenderQueue()}});
        node.materials = materialLists.back().data();
        node.materialCount = 1;
        data->nodes.nodes.push_back(node);
        // Kept equal to the number of nodes, since each one is complete when it is added.
        ++data->nodes.preparedCount;
    }

    // The process-wide part: the object model, the job queue, the context
    // and the device, once for every bench.
    static GfxDeviceGLES*& SharedDevice()
    {
        static GfxDeviceGLES* s_Device = nullptr;
        return s_Device;
    }
    static ScriptMapper*& SharedMapper()
    {
        static ScriptMapper* s_Mapper = nullptr;
        return s_Mapper;
    }

    bool SetUpShared()
    {
        // The first call does the work and later calls repeat its answer. The flag is set before
        // the first step that can fail, so a failed set-up isn't tried again by the next bench.
        static bool s_Tried = false, s_Ready = false;
        if (s_Tried)
        {
            device = SharedDevice();
            mapper = SharedMapper();
            return s_Ready;
        }
        s_Tried = true;
        if (!IsEGLAvailable())
            return false;
        // Types are registered before the object model is initialised, and the context and hooks
        // exist before the device is created from them.
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterRenderLoopTestCameraTypes();
        RegisterShaderRuntime();
        InitializeObjectModel();
        InitializeObjectModelGraphics();
        CreateJobQueue("Job", "Worker", 2);
        g_FrameBenchContext = CreateEAGLContext(kEAGLRenderingAPIOpenGLES3);
        if (g_FrameBenchContext == nullptr)
            return false;
        GlesPlatformHooks hooks;
        hooks.eaglContext = &FrameBenchContext;
        SetGlesPlatformHooks(hooks);
        GfxDeviceShellHooks shell;
        shell.selectedRenderingAPI = &FrameBenchApi;
        SetGfxDeviceShellHooks(shell);
        device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(11));
        if (device == nullptr)
            return false;
        SetRealGfxDevice(device);
        SetGfxDevice(device);
        InstallRenderLoopTestTargets();
        // The largest 32-bit int, so no shader is ruled out by its LOD.
        SetGlobalMaximumShaderLOD(2147483647);
        mapper = static_cast<ScriptMapper*>(Object::Produce(TypeOf<ScriptMapper>(), TypeOf<ScriptMapper>(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(kScriptMapper, mapper);
        Shader* error = Pack("Internal-ErrorShader.shader");
        if (error == nullptr)
            return false;
        Shader::SetDefaultRuntimeShader(error->GetShaderFormShader());
        InstallLightCullingStage();
        // The pointers are published after the last step that can fail, so after a failure later
        // callers receive null together with false.
        SharedDevice() = device;
        SharedMapper() = mapper;
        return s_Ready = true;
    }

    // pointLights: that many small point lights instead of the lamp; path:
    // the main camera's rendering path.
    bool SetUp(bool lit, int pointLights = 0, int renderingPath = 1)
    {
        // The steps build on each other: device, shaders, meshes, nodes, lights, cameras,
        // recording. Every false return leaves ready unset.
        if (!SetUpShared())
            return false;
        path = renderingPath;
        if (path == 3)
        {
            // The capabilities are brought up to date before supportsDeferred is tested below.
            GetGraphicsCaps().UpdateDeferredSupport(device->GetRenderer(), 0);
            Shader* deferredShading = Pack("Internal-DeferredShading.shader");
            if (!GetGraphicsCaps().supportsDeferred || deferredShading == nullptr)
                return false;
            SetRenderLoopTestBuiltinShader(0, deferredShading->GetInstanceID(), 1);
            // The lights' volumes and their stencil pre-pass, as the player
            // has them; the meshes live as long as the process, as the
            // bench's other objects do.
            Shader* stencilWrite = Pack("Internal-StencilWrite.shader");
            if (stencilWrite == nullptr)
                return false;
            mapper->AddShader(stencilWrite, "Hidden/Internal-StencilWrite");
            // Made once and reused if another deferred bench is set up.
            static RenderLoopTestLightVolumes* s_Volumes = new RenderLoopTestLightVolumes(0.0f);
            if (!s_Volumes->Ready())
                return false;
        }
        Shader* unlit = Pack("Unlit-Color.shader");
        Shader* transparent = Pack("Unlit-Transparent.shader");
        Shader* lambert = lit ? Pack("Lambert.shader") : nullptr;
        if (unlit == nullptr || transparent == nullptr || (lit && lambert == nullptr))
            return false;

        // Two triangles that share the diagonal from corner 0 to corner 2.
        FillMesh(*device, quad, {-0.5f, -0.5f, 0, 0.5f, -0.5f, 0, 0.5f, 0.5f, 0, -0.5f, 0.5f, 0}, {0, 1, 2, 0, 2, 3});
        std::vector<float> corners;
        std::vector<uint16_t> faces;
        // Four corners per face, each face two triangles.
        const int axes[6][3] = {{0, 1, 2}, {0, 1, 2}, {1, 2, 0}, {1, 2, 0}, {2, 0, 1}, {2, 0, 1}};
        for (int f = 0; f < 6; ++f)
        {
            // Each row of axes holds the two axes the face spans and then the one it is fixed on;
            // odd faces lie on the positive side. Face 3 has {1, 2, 0}: its square spans y and z
            // at x = 0.5.
            const float side = (f & 1) ? 0.5f : -0.5f;
            const float square[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
            // Vertices stored so far: before face 2 there are 24 floats, so its indices start at
            // 8. Corners aren't shared between faces, which leaves room for a normal per face.
            const uint16_t first = static_cast<uint16_t>(corners.size() / 3);
            for (const auto& s : square)
            {
                float v[3];
                v[axes[f][0]] = s[0];
                v[axes[f][1]] = s[1];
                v[axes[f][2]] = side;
                corners.insert(corners.end(), v, v + 3);
            }
            const uint16_t tri[6] = {0, 1, 2, 0, 2, 3};
            for (uint16_t t : tri)
                faces.push_back(static_cast<uint16_t>(first + t));
        }
        FillMesh(*device, cube, corners, faces);
        // The same cube with each face's normal beside its corners.
        std::vector<float> litCorners;
        // Three floats make a corner and twelve make a face: i = 39 is corner 13 on face 39 / 12 =
        // 3, whose normal is +x.
        for (size_t i = 0; i < corners.size(); i += 3)
        {
            const int f = static_cast<int>(i / 12);
            float n[3] = {0, 0, 0};
            n[axes[f][2]] = (f & 1) ? 1.0f : -1.0f;
            litCorners.insert(litCorners.end(), corners.begin() + static_cast<std::ptrdiff_t>(i), corners.begin() + static_cast<std::ptrdiff_t>(i) + 3);
            litCorners.insert(litCorners.end(), n, n + 3);
        }
        FillMesh(*device, litCube, litCorners, faces, true);

        // The demo's scene: the box resting on the floor, the backdrop
        // behind it and the pane in front of the backdrop's left half.
        data = ZERUZ_NEW(SharedRenderSceneData, kMemTempJobAlloc, kMemTempJobAlloc);
        AddNode(cube.mesh, Vector3f(0, 0.5f, 0), Vector3f(1, 1, 1), MakeMaterial(unlit, 1, 0.5f, 0, 1));
        AddNode(quad.mesh, Vector3f(0, 2, 4), Vector3f(4, 4, 1), MakeMaterial(unlit, 0.6f, 0.6f, 0.6f, 1));
        // The pane spans x -2.5 to -0.5 and y 1 to 3 at z = 2, nearer to the cameras at z = -10
        // than the backdrop at z = 4.
        AddNode(quad.mesh, Vector3f(-1.5f, 2, 2), Vector3f(2, 2, 1), MakeMaterial(transparent, 0, 1, 0, 0.5f));
        if (lit)
        {
            // The lit floor and cubes; the sun and the lamp beside the right
            // cube, as the light stage leaves them, with whole-screen rects.
            AddNode(litCube.mesh, Vector3f(0, -0.5f, 0), Vector3f(10, 1, 10), MakeMaterial(lambert, 0.7f, 0.7f, 0.7f, 1));
            AddNode(litCube.mesh, Vector3f(-3.5f, 0.5f, -1), Vector3f(1, 1, 1), MakeMaterial(lambert, 0.8f, 0.3f, 0.3f, 1));
            AddNode(litCube.mesh, Vector3f(3, 0.75f, 1), Vector3f(1.5f, 1.5f, 1.5f), MakeMaterial(lambert, 0.3f, 0.5f, 0.8f, 1));
            data->visibleLights = ZERUZ_NEW(VisibleLights, kMemTempJobAlloc);
            VisibleLights& lights = *data->visibleLights;
            // The sun goes in first and the point lights follow, in step with the counts set
            // below.
            lights.lights.push_back(lightcull::EntryFor(lightcull::NewLightData(kLightDirectional, Vector3f(0, 0, 0))));
            std::vector<VisibleLight> lamps;
            // Without a count the single lamp is used; otherwise the grid below fills the list,
            // eight to a row. Light 9 is in column 1 of row 1: x = -4.5 + 9 / 7, about -3.2, and z
            // = -2 + 6 / 3 = 0.
            if (pointLights == 0)
                lamps.push_back(lightcull::EntryFor(lightcull::NewLightData(kLightPoint, Vector3f(3, 2, -1.5f), 5.0f, 1.5f)));
            // A grid of lamps of range 1.5 just above the floor.
            for (int i = 0; i < pointLights; ++i)
                lamps.push_back(lightcull::EntryFor(
                    lightcull::NewLightData(kLightPoint, Vector3f(-4.5f + 9.0f * float(i % 8) / 7.0f, 0.6f, -2.0f + 6.0f * float(i / 8) / 3.0f), 1.5f, 1.0f)));
            for (VisibleLight& lamp : lamps)
            {
                // For the grid lamps this is a first value, replaced further down once there is a
                // main camera to project their bounds with.
                lamp.screenRects[0] = lamp.screenRects[1] = LightScreenRect{0, 0, 1, 1};
                lights.lights.push_back(lamp);
            }
            lights.directionalCount = 1;
            lights.visiblePointCount = lamps.size();
            lights.hasMainLight = 1;
            data->perObjectLights = ZERUZ_NEW(PerObjectLightLists, kMemTempJobAlloc);
            PerObjectLightsInput input;
            // This points into the node vector, so every node has to be added before the light
            // lists are scheduled; a later addition could move the array.
            input.nodes = data->nodes.nodes.data();
            input.nodeCount = static_cast<int32_t>(data->nodes.nodes.size());
            input.lights = data->visibleLights;
            SchedulePerObjectLights(input, *data->perObjectLights);
        }

        main = MakeRenderLoopTestCamera(kWidth, kHeight);
        main.go->QueryComponent<Transform>()->SetPosition(Vector3f(0, 1, -10));
        main.camera->SetRenderingPath(path);
        // The small lamps' screen rectangles: their bounds seen by the main
        // camera, as the light stage finds them.
        if (pointLights > 0)
            for (VisibleLight& lamp : data->visibleLights->lights)
            {
                if (lamp.type != kLightPoint)
                    continue;
                // Starts inside out, so that the first corner sets both ends.
                float lo[2] = {1, 1}, hi[2] = {0, 0};
                for (int c = 0; c < 8; ++c)
                {
                    // The three low bits of c pick the sign on each axis: c = 5 gives +x, -y and
                    // +z. Together the eight corners bound the light's sphere.
                    const Vector3f corner(lamp.position.x + ((c & 1) ? lamp.range : -lamp.range), lamp.position.y + ((c & 2) ? lamp.range : -lamp.range),
                                          lamp.position.z + ((c & 4) ? lamp.range : -lamp.range));
                    const Vector3f p = main.camera->WorldToScreenPoint(corner);
                    const float v[2] = {p.x / float(kWidth), p.y / float(kHeight)};
                    for (int k = 0; k < 2; ++k)
                        lo[k] = std::min(lo[k], std::max(v[k], 0.0f)), hi[k] = std::max(hi[k], std::min(v[k], 1.0f));
                }
                // The ends were clamped to the screen. Corners from -128 to 320 pixels across 1280
                // give -0.1 to 0.25, so a left edge of 0 and a width of 0.25. A lamp wholly off
                // one side gets a width or height of 0.
                lamp.screenRects[0] = lamp.screenRects[1] = LightScreenRect{lo[0], lo[1], std::max(hi[0] - lo[0], 0.0f), std::max(hi[1] - lo[1], 0.0f)};
            }
        main.camera->SetBackgroundColor(GfxColor(0.2f, 0.4f, 0.6f, 1));
        right = MakeRenderLoopTestCamera(16);
        right.go->QueryComponent<Transform>()->SetPosition(Vector3f(0, 1, -10));
        right.camera->SetBackgroundColor(GfxColor(0.8f, 0.2f, 0.2f, 1));
        // Both cameras draw into one image from here on, in place of the small target the right
        // camera was made with.
        right.camera->SetTargetTexture(main.target);
        CameraRectField half;
        // The right half of the 1280-pixel target: 640 pixels starting at x = 640.
        half.x = 0.5f;
        half.width = 0.5f;
        right.camera->SetNormalizedViewportRect(half);
        right.camera->SetDepth(1);

        // One frame with the draws and clears recorded as GL receives them.
        EngineFrame();
        // The frame just drawn used the real functions, which keeps work the engine does once out
        // of the record.
        GlesFunctionTable& gl = device->GetFunctionTable();
        g_Gl = &gl;
        g_GetUniformfv = reinterpret_cast<decltype(g_GetUniformfv)>(GetGlProcAddress("glGetUniformfv"));
        g_GetVertexAttribPointerv = reinterpret_cast<decltype(g_GetVertexAttribPointerv)>(GetGlProcAddress("glGetVertexAttribPointerv"));
        g_GetFloatv = reinterpret_cast<decltype(g_GetFloatv)>(GetGlProcAddress("glGetFloatv"));
        if (g_GetUniformfv == nullptr || g_GetVertexAttribPointerv == nullptr || g_GetFloatv == nullptr)
            return false;
        // The record and the real functions have to be in place before the table is changed,
        // because the replacements use them from the first call on.
        g_Capture = &raw;
        g_RealDrawElements = gl.glDrawElements;
        g_RealDrawElementsBaseVertex = gl.glDrawElementsBaseVertex;
        g_RealClear = gl.glClear;
        gl.glDrawElements = &CapturingDrawElements;
        // This call became core in OpenGL ES 3.2, so the entry can be null. It then stays null,
        // rather than leading to a wrapper with nothing to forward to.
        if (gl.glDrawElementsBaseVertex != nullptr)
            gl.glDrawElementsBaseVertex = &CapturingDrawElementsBaseVertex;
        gl.glClear = &CapturingClear;
        EngineFrame();
        // Restored before the replay exists. RawFrame calls through the same table and would
        // otherwise append to the very record it is walking.
        gl.glDrawElements = g_RealDrawElements;
        gl.glDrawElementsBaseVertex = g_RealDrawElementsBaseVertex;
        gl.glClear = g_RealClear;
        g_Capture = nullptr;
        PrepareRaw();
        ready = true;
        return true;
    }

    // Hands the camera results already marked as culled, with the prepared scene attached, so
    // culling is no part of the measured frame.
    void RenderCamera(RenderLoopTestCamera& c)
    {
        CullResults results;
        results.culled = true;
        results.renderingPath = c.camera->CalculateRenderingPath();
        // Each render gets a reference of its own, because the bench goes on using the same data
        // in later frames.
        data->AddRef();
        results.sharedData = data;
        c.camera->Render(results, Camera::kRenderFlagSetRenderTarget);
    }

    void EngineFrame()
    {
        // The order matters: the right camera clears and redraws half of the image the main camera
        // has just filled.
        RenderCamera(main);
        RenderCamera(right);
        device->FinishCommands();
    }

    // The raw loop's own vertex arrays (over the device's buffers) and
    // constant buffers.
    void PrepareRaw()
    {
        GlesFunctionTable& gl = device->GetFunctionTable();
        for (RawOp& op : raw)
        {
            // A clear needs neither vertex arrays nor constants.
            if (op.clear)
                continue;
            gl.glGenVertexArrays(1, &op.vertexArray);
            gl.glBindVertexArray(op.vertexArray);
            for (const RawAttrib& a : op.attribs)
            {
                // glVertexAttribPointer takes the buffer bound at the time of the call, so each
                // attribute's buffer is bound just before it.
                gl.glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(a.buffer));
                gl.glEnableVertexAttribArray(a.index);
                if (a.integer)
                    gl.glVertexAttribIPointer(a.index, a.size, static_cast<GLenum>(a.type), a.stride, a.pointer);
                else
                    gl.glVertexAttribPointer(a.index, a.size, static_cast<GLenum>(a.type), static_cast<GLboolean>(a.normalized), a.stride, a.pointer);
            }
            // The element buffer binding is part of the vertex array, so it is made while the
            // array is bound and doesn't have to be repeated per draw.
            gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(op.elementBuffer));
            gl.glBindVertexArray(0);
            for (RawBlock& b : op.blocks)
            {
                gl.glGenBuffers(1, &b.buffer);
                gl.glBindBuffer(GL_UNIFORM_BUFFER, b.buffer);
                // Reserves the size without contents; RawFrame uploads the bytes.
                gl.glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(b.data.size()), nullptr, GL_DYNAMIC_DRAW);
            }
        }
        gl.glBindBuffer(GL_UNIFORM_BUFFER, 0);
        // The bindings were changed behind the device's back, so what it remembers of the GL state
        // no longer holds.
        device->InvalidateState();
    }

    static void SetEnabled(GlesFunctionTable& gl, GLenum cap, GLint on)
    {
        if (on)
            gl.glEnable(cap);
        else
            gl.glDisable(cap);
    }

    // Replays the record in order and sets every recorded state for each entry without comparing
    // it with the last one; the framebuffer is the exception.
    void RawFrame()
    {
        GlesFunctionTable& gl = device->GetFunctionTable();
        // No framebuffer has the name -1, while 0 is a valid one, so the first entry is sure to
        // bind its own.
        GLint framebuffer = -1;
        for (const RawOp& op : raw)
        {
            if (op.framebuffer != framebuffer)
            {
                gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(op.framebuffer));
                framebuffer = op.framebuffer;
            }
            gl.glViewport(op.viewport[0], op.viewport[1], op.viewport[2], op.viewport[3]);
            SetEnabled(gl, GL_SCISSOR_TEST, op.scissorTest);
            if (op.scissorTest)
                gl.glScissor(op.scissor[0], op.scissor[1], op.scissor[2], op.scissor[3]);
            // The masks come before the clear because glClear obeys them: with the depth mask off,
            // the depth buffer would keep its old contents.
            gl.glColorMask(op.colorMask[0], op.colorMask[1], op.colorMask[2], op.colorMask[3]);
            gl.glDepthMask(static_cast<GLboolean>(op.depthMask));
            if (op.clear)
            {
                gl.glClearColor(op.clearColor[0], op.clearColor[1], op.clearColor[2], op.clearColor[3]);
                gl.glClearDepthf(op.clearDepth);
                gl.glClear(op.mask);
                continue;
            }
            gl.glUseProgram(static_cast<GLuint>(op.program));
            for (const RawBlock& b : op.blocks)
            {
                gl.glBindBuffer(GL_UNIFORM_BUFFER, b.buffer);
                gl.glBufferSubData(GL_UNIFORM_BUFFER, 0, static_cast<GLsizeiptr>(b.data.size()), b.data.data());
                // The copy begins at the block's first byte, so the whole buffer is bound and the
                // engine's start offset isn't needed.
                gl.glBindBufferBase(GL_UNIFORM_BUFFER, b.binding, b.buffer);
            }
            for (const RawUniform& u : op.uniforms)
            {
                // The values were read back from GL in its own column order, so no transpose is
                // asked for.
                if (u.type == GL_FLOAT_MAT4)
                    gl.glUniformMatrix4fv(u.location, 1, GL_FALSE, u.values);
                else if (u.type == GL_FLOAT_VEC4)
                    gl.glUniform4fv(u.location, 1, u.values);
                else
                    gl.glUniform1fv(u.location, 1, u.values);
            }
            SetEnabled(gl, GL_DEPTH_TEST, op.depthTest);
            gl.glDepthFunc(static_cast<GLenum>(op.depthFunc));
            SetEnabled(gl, GL_BLEND, op.blend);
            gl.glBlendFuncSeparate(static_cast<GLenum>(op.blendFunc[0]), static_cast<GLenum>(op.blendFunc[1]), static_cast<GLenum>(op.blendFunc[2]),
                                   static_cast<GLenum>(op.blendFunc[3]));
            gl.glBlendEquationSeparate(static_cast<GLenum>(op.blendEquation[0]), static_cast<GLenum>(op.blendEquation[1]));
            SetEnabled(gl, GL_CULL_FACE, op.cull);
            gl.glCullFace(static_cast<GLenum>(op.cullMode));
            gl.glFrontFace(static_cast<GLenum>(op.frontFace));
            gl.glBindVertexArray(op.vertexArray);
            // A base vertex of 0 takes the plain call, so the other entry isn't touched where the
            // table has none.
            if (op.baseVertex != 0)
                gl.glDrawElementsBaseVertex(op.mode, op.count, op.indexType, op.indices, op.baseVertex);
            else
                gl.glDrawElements(op.mode, op.count, op.indexType, op.indices);
        }
        // Unbound so that later element buffer bindings can't alter the last draw's vertex array.
        gl.glBindVertexArray(0);
        // Waits until the drawing is done, so the time covers the rendering and not just the
        // issuing of calls.
        gl.glFinish();
    }

    int Draws() const
    {
        return static_cast<int>(std::count_if(raw.begin(), raw.end(), [](const RawOp& op) { return !op.clear; }));
    }
    // Each entry is either a clear or a draw, so what is left after the draws are clears.
    int Clears() const { return static_cast<int>(raw.size()) - Draws(); }

    // The pixel at the centre of the pane's part over the backdrop, as the
    // last frame left it.
    void Probe(uint8_t out[4])
    {
        // The point lies inside the pane, which spans x -2.5 to -0.5 and y 1 to 3. It is projected
        // with the main camera because the pixel is read from that camera's target.
        const Vector3f s = main.camera->WorldToScreenPoint(Vector3f(-1.0f, 2, 2));
        ReadRenderLoopTestPixel(*device, main, static_cast<int>(s.x), static_cast<int>(s.y), out);
    }
};

// Each accessor has a static bench of its own, so the frames keep separate scenes and records.
// Creating one touches no device; main decides when and in which order SetUp runs.
FrameBench& Bench()
{
    static FrameBench s_Bench;
    return s_Bench;
}

FrameBench& LitBench()
{
    static FrameBench s_Bench;
    return s_Bench;
}

FrameBench& ManyLightsForwardBench()
{
    static FrameBench s_Bench;
    return s_Bench;
}

FrameBench& ManyLightsDeferredBench()
{
    static FrameBench s_Bench;
    return s_Bench;
}

// Mean milliseconds per frame. A value of 0 means the benchmark didn't run, for instance because a
// filter left it out, and main then omits its summary line.
double g_EngineMs = 0, g_RawMs = 0, g_LitEngineMs = 0, g_LitRawMs = 0, g_ManyForwardMs = 0, g_ManyDeferredMs = 0;
constexpr int kManyLights = 32;

void ReportShare(benchmark::State& state, double ms)
{
    // A fraction and not a percentage: 8.3 ms gives 0.5.
    state.counters["share_of_16.6ms"] = benchmark::Counter(ms / kFrameBudgetMs);
}

void EngineFrames(benchmark::State& state, FrameBench& b, double& ms)
{
    if (!b.ready)
    {
        state.SkipWithError("EGL with Mesa's surfaceless platform is needed");
        return;
    }
    // Another loop may have changed GL state since this device last drew, so the device must set
    // everything anew. The untimed frame after it takes that cost.
    b.device->InvalidateState();
    b.EngineFrame();
    // Timed by hand as well, because main needs the figure after the run. The library may call
    // this several times with growing iteration counts; each call overwrites ms, so the last run's
    // mean remains.
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        b.EngineFrame();
    ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / static_cast<double>(state.iterations());
    ReportShare(state, ms);
}

void RawFrames(benchmark::State& state, FrameBench& b, double& ms)
{
    if (!b.ready)
    {
        state.SkipWithError("EGL with Mesa's surfaceless platform is needed");
        return;
    }
    // One untimed replay first, so the loop doesn't begin with the change over from the engine's
    // state.
    b.RawFrame();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        b.RawFrame();
    ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / static_cast<double>(state.iterations());
    ReportShare(state, ms);
    // The replay has left its own state in GL, which the device has to be told before it draws
    // again.
    b.device->InvalidateState();
}

// The engine and raw benchmarks of one scene use the same bench, so the replay draws from the
// buffers and into the target of the engine frame it is compared with.
void BM_DemoFrameThroughTheRenderLoop(benchmark::State& state) { EngineFrames(state, Bench(), g_EngineMs); }
BENCHMARK(BM_DemoFrameThroughTheRenderLoop)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
void BM_DemoFrameRawGles(benchmark::State& state) { RawFrames(state, Bench(), g_RawMs); }
BENCHMARK(BM_DemoFrameRawGles)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
void BM_LitDemoFrameThroughTheRenderLoop(benchmark::State& state) { EngineFrames(state, LitBench(), g_LitEngineMs); }
BENCHMARK(BM_LitDemoFrameThroughTheRenderLoop)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
void BM_LitDemoFrameRawGles(benchmark::State& state) { RawFrames(state, LitBench(), g_LitRawMs); }
BENCHMARK(BM_LitDemoFrameRawGles)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
// The many-lights frames have no raw peer; forward and deferred are compared with each other.
void BM_ManyLightsFrameForward(benchmark::State& state) { EngineFrames(state, ManyLightsForwardBench(), g_ManyForwardMs); }
BENCHMARK(BM_ManyLightsFrameForward)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
void BM_ManyLightsFrameDeferred(benchmark::State& state) { EngineFrames(state, ManyLightsDeferredBench(), g_ManyDeferredMs); }
BENCHMARK(BM_ManyLightsFrameDeferred)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    FrameBench& b = Bench();
    FrameBench& lit = LitBench();
    // Whichever SetUp comes first also creates the shared device. The deferred bench is set up
    // just when the forward one succeeded, and a bench without a finished set-up skips its
    // benchmarks.
    if (!ManyLightsForwardBench().SetUp(true, kManyLights, 1) || !ManyLightsDeferredBench().SetUp(true, kManyLights, 3))
        std::fprintf(stderr, "the many-lights set-up failed: its benchmarks are skipped\n");
    if (!b.SetUp(false) || !lit.SetUp(true))
        std::fprintf(stderr, "the GLES set-up failed: the benchmarks are skipped\n");
    else
        std::printf("captured engine frames: %d clears, %d draws; lit: %d clears, %d draws\n", b.Clears(), b.Draws(), lit.Clears(), lit.Draws());
    benchmark::RunSpecifiedBenchmarks();
    // Both times must be there, since the ratio divides by the raw one.
    if (g_EngineMs > 0 && g_RawMs > 0)
    {
        uint8_t pixel[4] = {};
        // Reads the image left by the last frame drawn into this bench's target, a visible check
        // that the frames drew the scene.
        b.Probe(pixel);
        std::printf("demo frame %dx%d: render loop %.3f ms (%.1f%% of 16.6 ms), raw GLES %.3f ms (%.1f%%), ratio %.3fx\n",
                    kWidth, kHeight, g_EngineMs, 100.0 * g_EngineMs / kFrameBudgetMs, g_RawMs, 100.0 * g_RawMs / kFrameBudgetMs, g_EngineMs / g_RawMs);
        std::printf("pane over backdrop after the raw frames: %d %d %d\n", pixel[0], pixel[1], pixel[2]);
    }
    if (g_LitEngineMs > 0 && g_LitRawMs > 0)
        std::printf("lit demo frame %dx%d: render loop %.3f ms (%.1f%% of 16.6 ms), raw GLES %.3f ms (%.1f%%), ratio %.3fx\n",
                    kWidth, kHeight, g_LitEngineMs, 100.0 * g_LitEngineMs / kFrameBudgetMs, g_LitRawMs, 100.0 * g_LitRawMs / kFrameBudgetMs,
                    g_LitEngineMs / g_LitRawMs);
    // The ratio here is deferred over forward, so 8 ms against 10 ms prints 0.800 and a value
    // below 1 means deferred was faster.
    if (g_ManyForwardMs > 0 && g_ManyDeferredMs > 0)
        std::printf("%d point lights %dx%d: deferred %.3f ms (%.1f%% of 16.6 ms), forward %.3f ms (%.1f%%), ratio %.3fx\n",
                    kManyLights, kWidth, kHeight, g_ManyDeferredMs, 100.0 * g_ManyDeferredMs / kFrameBudgetMs, g_ManyForwardMs,
                    100.0 * g_ManyForwardMs / kFrameBudgetMs, g_ManyDeferredMs / g_ManyForwardMs);
    benchmark::Shutdown();
    return 0;
}
