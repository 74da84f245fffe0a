// The fixture of the camera and command buffer tests on the GLES device:
// a Mesa device, the project's shaders packed from GLSL 450, quads, render
// textures and the camera the tests render and read back.
#pragma once
#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "scripting-api/ZeruzEngine.CoreModule/InternalCall.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferEventLists.h"
#include "Runtime/Graphics/CommandBuffer/ImageFilters.h"
#include "Runtime/Graphics/CommandBuffer/RenderPipelineHooks.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Mono/ManagedAttributeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shaders/GpuPrograms/PassPrograms.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Utilities/LogMessageOnce.h"
#include "tests/Runtime/Camera/RenderLoops/RenderLoopTestScene.h"
#include "tests/Runtime/GfxDevice/opengles/MesaGfxDevice.h"
#include "tests/Runtime/GfxDevice/opengles/MesaPackedShader.h"
#include "tests/Runtime/Graphics/CommandBuffer/CommandBufferGlesTextures.h"
#include "tests/Runtime/Shaders/GpuPrograms/ProgramCreationSupport.h"
#include "tests/Runtime/Utilities/LogCapture.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/Attributes.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Graphics.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "tools/shaderpacker/ShaderPacker.h"

namespace cmdgles
{
// Each test gets its own device, shaders and temporary folder. The helpers that pack shaders or
// make materials, quads, buffers and textures also record what they make in m_Owned, m_Buffers or
// m_Textures, and TearDown destroys it from there, so a test must not free these itself. SetUp
// leaves m_Camera unfilled: a test has to set it up before it calls Render or CameraPixel.
class CommandBuffersOnGles : public testing::Test
{
protected:
    // A failed assertion leaves this method at once, yet gtest still runs TearDown. That is why
    // TearDown has to cope with a null device and an empty folder name.
    void SetUp() override
    {
        // A fatal failure inside Create only returns from Create, so the wrapping macro is needed
        // to stop SetUp as well.
        ASSERT_NO_FATAL_FAILURE(m_Gles.Create());
        m_Device = m_Gles.Device();
        InstallRenderLoopTestTargets();
        InstallCameraCommandBufferHooks();
        InstallBehaviourImageFilters();
        // This is the largest 32-bit signed value, so the global limit rules out no shader by its
        // LOD.
        SetGlobalMaximumShaderLOD(2147483647);
        m_Mapper = InstallTestScriptMapper();
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal. m_Folder is set only once the folder exists.
        char folder[] = "/tmp/zeruz-cmdbuffer-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_Folder = folder;
        m_Error = Pack(Source("Internal-ErrorShader.shader"));
        ASSERT_NE(m_Error, nullptr);
        Shader::SetDefaultRuntimeShader(m_Error->GetShaderFormShader());
        m_Unlit = Pack(Source("Unlit-Color.shader"));
        m_BlitCopy = Pack(Source("BlitCopy.shader"));
        ASSERT_TRUE(m_Unlit && m_BlitCopy);
        m_Mapper->AddShader(m_BlitCopy, "Hidden/BlitCopy");
        m_Mapper->RebuildNameIndex();
        // The blit materials and the record of messages already logged once outlive a single test.
        // Without these two calls a message that an earlier test triggered could stay silent here,
        // and a count from CountLogged would depend on test order.
        ImageFilters_Forget();
        ClearLogMessageOnceCache();
    }
    // Everything that may still use the device goes first and the device itself goes near the end;
    // a new cleanup step that touches graphics objects belongs before m_Gles.Destroy.
    void TearDown() override
    {
        // Buffers go before the textures, materials and meshes that their recorded commands may
        // refer to.
        for (RenderingCommandBuffer* b : m_Buffers)
            b->Release();
        m_Buffers.clear();
        DestroyRenderLoopTestCamera(m_Camera);
        for (RenderTexture* t : m_Textures)
            DestroyCommandTestTexture(t);
        m_Textures.clear();
        if (m_Device != nullptr)
        {
            m_Device->SetShadersThreadable(nullptr, nullptr);
            m_Device->ReleasePerFrameGeometry();
            m_Device->ReleaseSharedGeometryBuffers();
            // The cached declarations belong to this device.
            GetMeshVertexFormatManager().ClearCachedDeclarations();
        }
        // The default shader is m_Error, which m_Owned also holds, so the global pointer is
        // cleared before the loop below destroys it.
        Shader::SetDefaultRuntimeShader(nullptr);
        // Runs from newest to oldest, so a material goes before the shader it was made from. With
        // three entries the indices are 2, 1, 0; with none the body is never entered.
        for (size_t i = m_Owned.size(); i-- > 0;)
            DestroySingleObject(m_Owned[i]);
        m_Owned.clear();
        RemoveTestScriptMapper(m_Mapper);
        ImageFilters_Forget();
        // Pooled temporaries belong to this test's device.
        ForgetCommandTestTemporaries();
        ResetRenderLoopTestTargets();
        m_Gles.Destroy();
        m_Device = nullptr;
        if (!m_Folder.empty())
            std::system(("rm -rf '" + m_Folder + "'").c_str());
    }
    static void ImageFilters_Forget();

    // ZERUZ_SOURCE_DIR must be set, as a std::string cannot be built from a null pointer. With
    // "/src" and "BlitCopy.vert" the result is "/src/data/shaders/BlitCopy.vert".
    static std::string Source(const char* name) { return std::string(std::getenv("ZERUZ_SOURCE_DIR")) + "/data/shaders/" + name; }

    // Returns null when packing fails and records nothing then, so the caller has to check the
    // result.
    Shader* Pack(const std::string& path)
    {
        Shader* shader = PackGlesTestShader(path);
        if (shader != nullptr)
            m_Owned.push_back(shader);
        return shader;
    }
    // A shader of the blit quad's vertex stage with a fragment stage of the
    // test's own, passCount times.
    Shader* PackBlitShader(const std::string& name, const std::string& fragmentBody, int passCount = 1)
    {
        // The shader text below names its stages by bare file name, so the vertex stage is copied
        // next to it in the temporary folder.
        std::ifstream in(Source("BlitCopy.vert"));
        std::ofstream(m_Folder + "/BlitCopy.vert") << in.rdbuf();
        // fragmentBody becomes the whole body of main, so it has to write SV_Target0 itself. The
        // stream is a temporary that closes at the end of the statement, which completes the file
        // before Pack reads it. Using a name twice in one test overwrites the earlier files.
        std::ofstream(m_Folder + "/" + name + ".frag") << "#version 450\n"
                                                          "layout(location = 0) in vec2 vs_TEXCOORD0;\n"
                                                          "layout(location = 0) out vec4 SV_Target0;\n"
                                                          "layout(binding = 0) uniform sampler2D _MainTex;\n"
                                                          "void main()\n{\n"
                                                       << fragmentBody << "\n}\n";
        std::ofstream shader(m_Folder + "/" + name + ".shader");
        shader << "Shader \"Test/" << name << "\"\nProperty _MainTex \"Texture\" Texture 2D white\nSubShader\n";
        // Each round writes the same pass again: a passCount of 2 gives two passes that share both
        // stages and the same state.
        for (int i = 0; i < passCount; ++i)
            shader << "  Pass\n    Tag LIGHTMODE ALWAYS\n    State zTest 8\n    State zWrite 0\n    State culling 0\n    Vertex BlitCopy.vert\n    Fragment "
                   << name << ".frag\n";
        shader << "Fallback \"\"\n";
        // This stream is a named variable that would otherwise stay open until the return, so it
        // is closed here to flush the text before Pack reads the file.
        shader.close();
        return Pack(m_Folder + "/" + name + ".shader");
    }
    // The colour is applied only if the shader has a _Color property. PackBlitShader declares just
    // _MainTex, so for its shaders r, g and b have no effect.
    Material* MakeMaterial(Shader* shader, float r = 1, float g = 1, float b = 1)
    {
        Material* m = Material::CreateMaterial(shader, 0);
        if (m->HasProperty(FastPropertyName("_Color")))
            m->SetColor(FastPropertyName("_Color"), ColorRGBAf{r, g, b, 1.0f});
        m_Owned.push_back(m);
        return m;
    }
    // A quad of side 1 around the origin in the plane z = 0, with positions only. Its triangles 0,
    // 1, 2 and 0, 2, 3 share the diagonal from corner 0 to corner 2 and wind the same way.
    Mesh* MakeQuad()
    {
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
        const Vector3f p[4] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
        mesh->SetVertices(p, 4);
        const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
        // EXPECT is used because gtest's ASSERT macros only work in functions that return void.
        EXPECT_TRUE(mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles, 0));
        m_Owned.push_back(mesh);
        return mesh;
    }
    RenderingCommandBuffer* NewBuffer()
    {
        m_Buffers.push_back(RenderingCommandBuffer::Create());
        return m_Buffers.back();
    }
    RenderTexture* NewTexture(int size)
    {
        m_Textures.push_back(MakeCommandTestTexture(size, size));
        return m_Textures.back();
    }
    // The results are filled in by hand and marked as culled, so the camera renders from them
    // without a culling call here.
    void Render()
    {
        SharedRenderSceneData* data = ZERUZ_NEW(SharedRenderSceneData, kMemTempJobAlloc, kMemTempJobAlloc);
        CullResults results;
        results.culled = true;
        results.renderingPath = 1;
        results.sharedData = data;
        m_Camera.camera->Render(results, Camera::kRenderFlagSetRenderTarget);
    }
    // Projects the world point and reads the pixel that contains it: a screen x of 16.7 reads
    // column 16. Alpha is dropped, and the channels come back as ints so that a failed comparison
    // prints numbers and not characters.
    std::vector<int> CameraPixel(const Vector3f& world)
    {
        const Vector3f s = m_Camera.camera->WorldToScreenPoint(world);
        uint8_t p[4] = {};
        ReadRenderLoopTestPixel(*m_Device, m_Camera, static_cast<int>(std::floor(s.x)), static_cast<int>(std::floor(s.y)), p);
        return {p[0], p[1], p[2]};
    }
    std::vector<int> TexturePixel(RenderTexture* t, int x, int y)
    {
        uint8_t p[4] = {};
        ReadCommandTestPixel(*m_Device, t, x, y, p);
        return {p[0], p[1], p[2]};
    }
    uint32_t DrawCalls() { return m_Device->GetFrameStats().draws.counters[0]; }
    // Expected channels are in the range 0 to 1, while got holds at least three values from 0 to
    // 255. The tolerance absorbs rounding: 0.5 becomes 127.5, so 126 to 129 pass.
    static void ExpectNear(const std::vector<int>& got, float r, float g, float b, const char* what)
    {
        EXPECT_NEAR(got[0], r * 255.0f, 1.5f) << what;
        EXPECT_NEAR(got[1], g * 255.0f, 1.5f) << what;
        EXPECT_NEAR(got[2], b * 255.0f, 1.5f) << what;
    }
    // Counts exact matches of the whole message; each comparison adds 0 or 1.
    static size_t CountLogged(const std::string& text)
    {
        size_t n = 0;
        for (const CapturedLog& e : LogCapture::Entries())
            n += e.message == text;
        return n;
    }

    static constexpr int kSize = 32;
    GfxDeviceGLES* m_Device = nullptr;
    ScriptMapper* m_Mapper = nullptr;
    Shader* m_Error = nullptr;
    Shader* m_Unlit = nullptr;
    Shader* m_BlitCopy = nullptr;
    // Kept in order of creation, which the reverse loop in TearDown relies on.
    std::vector<Object*> m_Owned;
    std::vector<RenderingCommandBuffer*> m_Buffers;
    std::vector<RenderTexture*> m_Textures;
    std::string m_Folder;
    RenderLoopTestCamera m_Camera;
    MesaGfxDevice m_Gles;
};

// Slots without a material are skipped, so a call on an empty cache is harmless. The cache is
// cleared after the loop because until then it still points at the destroyed materials.
inline void CommandBuffersOnGles::ImageFilters_Forget()
{
    // The cache only forgets its materials; the test destroys them.
    for (int i = 0; i < kBlitMaterialCount; ++i)
        if (Material* m = ImageFilters::PeekBlitMaterial(i))
            DestroySingleObject(m);
    ForgetCommandTestBlitMaterials();
}
// A script behaviour of the class, added to the object.
inline MonoBehaviour* AddCameraScript(GameObject& go, ScriptingClassPtr klass)
{
    // The script class is set before the component joins the object. The behaviour is not added to
    // any of the fixture's lists.
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(Object::Produce(nullptr, TypeOf<MonoBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
    behaviour->Reset();
    behaviour->SetScriptClass(klass);
    go.AppendComponent(behaviour);
    return behaviour;
}

// The object model, the GLES classes and a scripting domain over the
// engine's and the game's assemblies, for a whole test program; a program
// adds its own classes before the model starts and releases what they made
// before it ends.
class ScriptedGlesEnvironment : public testing::Environment
{
public:
    // Classes have to be registered before InitializeObjectModel, so RegisterExtraClasses is
    // called ahead of it. The scripting runtime starts after the model, and the manager comes last
    // because it is an object of that model.
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterRenderLoopTestCameraTypes();
        RegisterExtraClasses();
        RegisterMeshClass();
        RegisterRendererClasses();
        RegisterShaderRuntime();
        RegisterMonoBehaviourClass();
        RegisterMonoScriptClass();
        RegisterMonoManagerClass();
        InitializeObjectModel();
        InitializeObjectModelGraphics();
        // The script classes of the tests are classes of "Game.dll".
        const char* const args[] = {""};
        ASSERT_TRUE(InitializeScriptingRuntime(".", ".", 1, args));
        CreateManagedAttributeManager();
        m_Manager = static_cast<MonoManager*>(Object::Produce(nullptr, TypeOf<MonoManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        for (const char* assembly : {"ZeruzEngine.dll", "ZeruzEngine.CoreModule.dll", "Game.dll"})
            m_Manager->m_AssemblyNames.push_back(core::string(assembly, kMemString));
        // One entry for each name above, in the same order: 2 for the two engine assemblies and 1
        // for "Game.dll". An added assembly needs an entry in both lists, before AwakeFromLoad.
        m_Manager->m_AssemblyTypes = {2, 2, 1};
        m_Manager->AwakeFromLoad(0);
    }
    void TearDown() override
    {
        // The script assets made for the tests' script classes.
        std::vector<int32_t> scripts;
        // The IDs are collected first and the objects destroyed afterwards, so the search is
        // finished before the set of objects changes.
        Object::FindInstanceIDsOfType(TypeOf<MonoScript>(), scripts);
        for (int32_t id : scripts)
            DestroySingleObject(Object::IDToPointer(id));
        DestroySingleObject(m_Manager);
        DestroyManagedAttributeManager();
        CleanupScriptingRuntime();
        CleanupRenderManager();
        // Runs while the object model is still up, so an override can still destroy objects here,
        // but scripting has already been shut down.
        ReleaseExtraObjects();
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }

protected:
    // Override to register a program's own classes; the object model has not started when this is
    // called.
    virtual void RegisterExtraClasses() {}
    virtual void ReleaseExtraObjects() {}

private:
    MonoManager* m_Manager = nullptr;
};
}  // namespace cmdgles
