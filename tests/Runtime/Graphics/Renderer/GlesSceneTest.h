// Tests that draw a scene the data builder wrote, loaded back and awakened
// as the player loads it, on the GLES device over Mesa's software rasteriser
// into a square colour target whose texels cover world x, y in
// [-viewHalf, viewHalf]; probe pixels show where things were drawn.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxSharedObjects.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesFramebuffers.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Serialize/AwakeQueues.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GpuPrograms/PassPrograms.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/GfxDevice/opengles/MesaGfxDevice.h"
#include "tests/support/TempDir.h"
#include "tools/databuilder/DataBuilder.h"

// The process set-up the scene tests share: the data builder's types, the
// awake order, property names, every vertex component allowed and a null
// device as the current one between tests.
class GlesSceneEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        InitializeDataBuilder();
        InitializeAwakeQueueTable();
        if (!ArePropertyNamesInitialized())
            InitPropertyNames();
        for (uint32_t& mask : GetGraphicsCaps().vertexFormatComponents)
            mask = 0xF;
        m_Null = new GfxDeviceNull();
        SetGfxDevice(m_Null);
        Renderer::CreateIdentityTransform();
    }
    void TearDown() override
    {
        Renderer::DestroyIdentityTransform();
        SetGfxDevice(nullptr);
        delete m_Null;
    }

private:
    GfxDeviceNull* m_Null = nullptr;
};

inline uint32_t GlesSceneRgba(int r, int g, int b)
{
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | 0xFF000000u;
}

// A program drawing with `world` into the view: colour = |normal|, so faces
// seen head-on are blue; with `tinted`, the "_Color" property instead.
inline std::string GlesSceneProgramText(const Matrix4x4f& world, float viewHalf, bool tinted = false)
{
    std::string m;
    char number[32];
    for (int i = 0; i < 16; ++i)
    {
        std::snprintf(number, sizeof(number), "%s%.9g", i ? ", " : "", double(world[i]));
        m += number;
    }
    std::snprintf(number, sizeof(number), "%.9g", double(1.0f / viewHalf));
    return std::string("#ifdef VERTEX\n#version 300 es\nin vec4 in_POSITION0;\nin vec3 in_NORMAL0;\nout vec3 v_Color;\nvoid main()\n{\n") +
        "    mat4 world = mat4(" + m + ");\n    vec4 p = world * vec4(in_POSITION0.xyz, 1.0);\n" +
        "    gl_Position = vec4(p.xy * " + number + ", 0.0, 1.0);\n    v_Color = abs(in_NORMAL0);\n}\n#endif\n" +
        "#ifdef FRAGMENT\n#version 300 es\nprecision highp float;\nin vec3 v_Color;\nout vec4 fragColor;\n" +
        (tinted ? "uniform vec4 _Color;\nvoid main() { fragColor = vec4(_Color.rgb, 1.0); }\n#endif\n"
                : "void main() { fragColor = vec4(v_Color, 1.0); }\n#endif\n");
}

class GlesSceneTest : public testing::Test
{
protected:
    GlesSceneTest(int size, float viewHalf) : m_Size(size), m_ViewHalf(viewHalf) {}

    // Called by the fixture's SetUp with its device options.
    void SetUpScene(MesaGfxDeviceOptions options)
    {
        CreateFileSystem();
        ASSERT_NO_FATAL_FAILURE(m_Gles.Create(options));
        m_Device = m_Gles.Device();
        m_Target = m_Device->CreateRenderColorSurface(AllocateTextureID(), m_Size, m_Size, 1, 1, 2, 8, 0);
        RenderTargetSetup setup;
        setup.color[0] = m_Target;
        setup.colorCount = 1;
        setup.depthSlice = -1;
        m_Device->SetRenderTargets(setup);
        m_Device->SetViewport(RectInt{0, 0, m_Size, m_Size});
        GfxRasterState noCull;
        noCull.cullMode = 0;
        m_Device->SetRasterState(m_Device->CreateRasterState(noCull));
        m_Device->SetBlendState(m_Device->CreateBlendState(GfxBlendState()));
    }
    void TearDown() override
    {
        // Game objects take their components with them; the meshes go last.
        std::vector<int32_t> gameObjects, meshes;
        for (auto& [id, object] : s_Loaded)
        {
            if (object == nullptr)
                continue;
            if (object->GetType() == TypeOf<GameObject>())
                gameObjects.push_back(object->GetInstanceID());
            else if (object->GetType() == TypeOf<Mesh>())
                meshes.push_back(object->GetInstanceID());
        }
        for (int32_t id : gameObjects)
            if (Object* go = Object::IDToPointer(id))
                DestroyObject(go);
        for (int32_t id : meshes)
            if (Object* mesh = Object::IDToPointer(id))
                DestroySingleObject(mesh);
        s_Loaded.clear();
        if (m_Device != nullptr)
        {
            m_Device->DestroyRenderSurface(&m_Target);
            GetMeshVertexFormatManager().ClearCachedDeclarations();
        }
        m_Gles.Destroy();
        DestroyFileSystem();
    }

    // Loads one file of the scene and awakens its objects; with `afterRead`
    // each object also gets the call the persistent manager makes after
    // reading it (where textures schedule their streamed uploads).  Files
    // loaded one after another keep distinct path ids.
    void LoadScene(const std::string& path, bool afterRead = false)
    {
        SerializedFile* level = new SerializedFile();
        ASSERT_EQ(level->InitializeRead(core::string(path.c_str())), kSerializedFileOK);
        std::vector<Object*> loaded;
        for (const FileObjectEntry& e : level->GetObjects())
        {
            const RuntimeTypeRecord* type = level->GetTypes()[e.typeIndex].type;
            s_Loaded[e.pathID] = Object::Produce(type, type, 0, kMemBaseObject, kCreateObjectDefault);
            loaded.push_back(s_Loaded[e.pathID]);
        }
        static const PersistentReferenceHooks hooks{&ToFileID, &ToInstanceID};
        SetPersistentReferenceHooks(&hooks);
        for (const FileObjectEntry& e : level->GetObjects())
            ASSERT_TRUE(level->ReadObject(e.pathID, *s_Loaded[e.pathID], kReadWriteFromSerializedFile)) << e.pathID;
        SetPersistentReferenceHooks(nullptr);
        level->Release();
        if (afterRead)
            for (Object* object : loaded)
                object->AfterReadFromFile();
        AwakeQueues queues;
        for (Object* object : loaded)
            queues.Add(object);
        queues.RepairLoadedLinks(false);
        queues.AwakeAllSorted(kDefaultAwakeFromLoad);
    }

    // Makes and binds the program of `code` with the sheet's values (none:
    // an empty sheet), then calls draw with the program's channel mask.
    void DrawWithProgram(const std::string& code, const char* name, const ShaderPropertySheet* properties,
        const std::function<void(uint32_t channelMask)>& draw)
    {
        GpuProgramCreationParams params;
        params.shaderName = name;
        UsedPropertyNames used;
        params.usedPropertyNames = &used;
        GlslGpuProgramGLES program(m_Device->GetFunctionTable(), code.data(), code.size(), params);
        GpuProgramParameterTable table;
        if (params.ownedParameters != nullptr)
            table = *params.ownedParameters;
        ASSERT_TRUE(program.IsSupported());
        dynamic_array<uint8_t> packed;
        ShaderPropertySheet empty(kMemShader);
        table.PackValues(properties != nullptr ? properties : &empty, nullptr, packed, 0, nullptr, nullptr);
        GpuProgram* programs[kGfxShaderStageCount] = {};
        programs[1] = &program;
        GfxShaderStageParameters parameters;
        parameters.owners[1] = &table;
        parameters.blocks[1] = packed.data();
        parameters.sizes[1] = static_cast<uint32_t>(packed.size());
        m_Device->SetShadersThreadable(programs, &parameters);
        draw(program.channelMask);
    }

    void ReadFrame()
    {
        GlesFunctionTable& gl = m_Device->GetFunctionTable();
        GLint previous = 0;
        gl.glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
        gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, m_Device->GetFramebufferCache()->GetColorFramebuffer(m_Target).name);
        m_Pixels.assign(size_t(m_Size) * m_Size, 0);
        gl.glReadPixels(0, 0, m_Size, m_Size, GL_RGBA, GL_UNSIGNED_BYTE, m_Pixels.data());
        gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    }
    // The read frame's pixel at world (x, y).
    uint32_t At(float x, float y) const
    {
        const int px = static_cast<int>(std::floor((x / m_ViewHalf + 1.0f) * 0.5f * m_Size));
        const int py = static_cast<int>(std::floor((y / m_ViewHalf + 1.0f) * 0.5f * m_Size));
        return m_Pixels[size_t(py) * m_Size + size_t(px)];
    }

    // The loaded scene's objects by path id.
    static inline std::map<int64_t, Object*> s_Loaded;

    const int m_Size;
    const float m_ViewHalf;
    MesaGfxDevice m_Gles;
    GfxDeviceGLES* m_Device = nullptr;
    RenderSurfaceBase* m_Target = nullptr;
    std::vector<uint32_t> m_Pixels;
    zeruz_test::TempDir m_Dir;

private:
    static int32_t ToInstanceID(int32_t fileID, int64_t pathID)
    {
        auto it = s_Loaded.find(pathID);
        return fileID == 0 && it != s_Loaded.end() ? it->second->GetInstanceID() : 0;
    }
    static void ToFileID(int32_t, int32_t& fileID, int64_t& pathID) { fileID = 0, pathID = 0; }
};
