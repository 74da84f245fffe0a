// Shared by the runtime-shader tests: stored shaders made with the engine's
// records whose programs are Metal programs of the test back end (code
// starting "bad" cannot run), a device that remembers the states it was
// given, and built shader objects.
#pragma once
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "tests/Runtime/Shaders/GpuPrograms/ProgramCreationSupport.h"

namespace runtimetest
{
// The console text printed while it lives, and the log entries (message,
// context instance id).
class OutputCapture
{
public:
    OutputCapture()
    {
        s_Active = this;
        SetPrintConsoleCallback(&OnPrint);
        SetLogEntryCallback(&OnEntry);
    }
    ~OutputCapture()
    {
        SetPrintConsoleCallback(nullptr);
        SetLogEntryCallback(nullptr);
        s_Active = nullptr;
    }
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;
    std::string console;
    std::vector<std::pair<std::string, int>> entries;
    int CountEntry(const std::string& message) const
    {
        int n = 0;
        for (const auto& e : entries)
            n += e.first == message ? 1 : 0;
        return n;
    }

private:
    static int OnPrint(int, const char* format, va_list args)
    {
        char text[2048];
        std::vsnprintf(text, sizeof(text), format, args);
        if (s_Active != nullptr)
            s_Active->console += text;
        return 0;
    }
    static bool OnEntry(const LogEntry& entry)
    {
        if (s_Active != nullptr)
            s_Active->entries.emplace_back(entry.message, entry.instanceID);
        return false;
    }
    static inline OutputCapture* s_Active = nullptr;
};

using namespace programtest;

// Classes a test binary registers beside the shader runtime's, before the
// object model starts.
inline std::vector<void (*)()>& RuntimeTestClassRegistrations()
{
    static std::vector<void (*)()> registrations;
    return registrations;
}
inline void AddRuntimeTestClassRegistration(void (*registration)())
{
    RuntimeTestClassRegistrations().push_back(registration);
}

class RuntimeEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterShaderRuntime();
        for (void (*registration)() : RuntimeTestClassRegistrations())
            registration();
        InitializeObjectModel();
    }
    void TearDown() override
    {
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};

// One set-up for the whole binary.
inline const testing::Environment* const s_RuntimeEnvironment = testing::AddGlobalTestEnvironment(new RuntimeEnvironment);

// Remembers the last state handles and stencil reference it was given.
class StateDevice : public RendererDevice
{
public:
    StateDevice() : RendererDevice(16) {}
    void SetBlendState(const DeviceBlendState* s) override
    {
        blend = s;
        RendererDevice::SetBlendState(s);
    }
    void SetDepthState(const DeviceDepthState* s) override
    {
        depth = s;
        RendererDevice::SetDepthState(s);
    }
    void SetRasterState(const DeviceRasterState* s) override
    {
        raster = s;
        RendererDevice::SetRasterState(s);
    }
    void SetStencilState(const DeviceStencilState* s, int ref) override
    {
        stencil = s;
        stencilRef = ref;
        RendererDevice::SetStencilState(s, ref);
    }
    const DeviceBlendState* blend = nullptr;
    const DeviceDepthState* depth = nullptr;
    const DeviceRasterState* raster = nullptr;
    const DeviceStencilState* stencil = nullptr;
    int stencilRef = -1;
};

inline SerializedShaderFloatValue Literal(float v)
{
    SerializedShaderFloatValue value;
    value.val = v;
    return value;
}
inline SerializedShaderFloatValue Property(const char* name)
{
    SerializedShaderFloatValue value;
    value.name.Init(name);
    return value;
}

inline void SetTags(SerializedTagMap& map, const std::map<std::string, std::string>& tags)
{
    for (const auto& t : tags)
        map.tags[GetShaderTagID(t.first.c_str())] = GetShaderTagID(t.second.c_str());
}

inline SerializedSubProgram MetalProgram(int type, const char* code)
{
    SerializedSubProgram sub;
    sub.m_GpuProgramType = type;
    sub.m_Code.assign(code, code + std::strlen(code));
    return sub;
}

// A normal pass with one vertex and one fragment program; the fragment
// code is given: "bad..." makes a program that fails on the device when it
// is first used, "unavailable" one of a type this device never offers.
inline SerializedPass NormalPass(const char* name, const std::map<std::string, std::string>& tags = {},
    const char* fragmentCode = "fragment")
{
    SerializedPass pass;
    pass.m_Type = 0;
    pass.m_State.m_Name = name;
    SetTags(pass.m_State.m_Tags, tags);
    pass.m_ProgramMask = (1u << 1) | (1u << 2);
    pass.m_Programs[1].m_SubPrograms.push_back(MetalProgram(23, "vertex"));
    const bool unavailable = std::strcmp(fragmentCode, "unavailable") == 0;
    pass.m_Programs[2].m_SubPrograms.push_back(MetalProgram(unavailable ? kGpuProgramTypeGLFirst : 24, fragmentCode));
    // Opaque defaults: write depth, compare LessEqual, cull back, no blending.
    pass.m_State.zWrite = Literal(1);
    pass.m_State.zTest = Literal(4);
    pass.m_State.culling = Literal(2);
    pass.m_State.zClip = Literal(1);
    pass.m_State.stencilReadMask = Literal(255);
    pass.m_State.stencilWriteMask = Literal(255);
    for (SerializedShaderRTBlendState& rt : pass.m_State.rtBlend)
    {
        rt.srcBlend = Literal(1);
        rt.destBlend = Literal(0);
        rt.srcBlendAlpha = Literal(1);
        rt.destBlendAlpha = Literal(0);
        rt.colMask = Literal(15);
    }
    for (SerializedStencilOp* op : {&pass.m_State.stencilOp, &pass.m_State.stencilOpFront, &pass.m_State.stencilOpBack})
        op->comp = Literal(8);
    return pass;
}

inline SerializedPass GrabPass()
{
    SerializedPass pass;
    pass.m_Type = 2;
    return pass;
}

inline SerializedPass UsePass(const char* name)
{
    SerializedPass pass;
    pass.m_Type = 1;
    pass.m_UseName = name;
    return pass;
}

inline SerializedSubShader SubShader(std::vector<SerializedPass> passes, int lod = 0,
    const std::map<std::string, std::string>& tags = {})
{
    SerializedSubShader sub;
    sub.m_Passes = std::move(passes);
    sub.m_LOD = lod;
    SetTags(sub.m_Tags, tags);
    return sub;
}

inline SerializedProperty FloatProperty(const char* name, float value)
{
    SerializedProperty p;
    p.m_Name = name;
    p.m_Type = 2;
    p.m_DefValue[0] = value;
    return p;
}

// A shader object with the stored form, built as loading does.
inline Shader* BuildShader(const char* name, std::vector<SerializedSubShader> subShaders, const char* fallback = "",
    std::vector<SerializedProperty> properties = {})
{
    Shader* shader = NewShader();
    SerializedShader& form = *shader->GetParsedForm();
    form.m_Name = name;
    form.m_FallbackName = fallback;
    form.m_SubShaders = std::move(subShaders);
    form.m_PropInfo.m_Props = std::move(properties);
    shader->AwakeFromLoadThreaded();
    shader->AwakeFromLoad(0);
    return shader;
}

// Installs a device of the Metal renderer and the test back end; makes a
// fresh name registry; destroys the shaders it was given.
class RuntimeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedCaps = GetGraphicsCaps();
        SetRealGfxDevice(&device);
        SetGfxDevice(&device);
        SetGpuProgramFactoryMetal(&TestMetalBackEnd);
        SetGlobalMaximumShaderLOD(2147483647);
        mapper = static_cast<ScriptMapper*>(
            Object::Produce(TypeOf<ScriptMapper>(), TypeOf<ScriptMapper>(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(kScriptMapper, mapper);
    }
    void TearDown() override
    {
        // The shared error form goes once, as graphics shut-down does.
        if (ParsedShader* shared = Shader::GetDefaultRuntimeShader())
        {
            for (Shader* s : owned)
                if (s->GetShaderFormShader() == shared)
                    s->SetShaderFormShader(nullptr);
            Shader::SetDefaultRuntimeShader(nullptr);
            delete shared;
        }
        for (size_t i = owned.size(); i-- > 0;)
            DestroySingleObject(owned[i]);
        // Failed selections queue their shaders; none outlives the case.
        std::vector<int32_t> recheck, replace;
        TakeDeferredShaderChanges(recheck, replace);
        SetManagerPtrInContext(kScriptMapper, nullptr);
        DestroySingleObject(mapper);
        Shader::SetDefaultRuntimeShader(nullptr);
        SetGpuProgramFactoryMetal(nullptr);
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        GetGraphicsCaps() = m_SavedCaps;
    }
    Shader* Keep(Shader* shader)
    {
        owned.push_back(shader);
        return shader;
    }
    // Built and registered under its name.
    Shader* Register(Shader* shader)
    {
        Keep(shader);
        mapper->AddShader(shader, shader->GetName());
        return shader;
    }

    StateDevice device;
    ScriptMapper* mapper = nullptr;
    std::vector<Shader*> owned;
    GraphicsCaps m_SavedCaps;
};
}  // namespace runtimetest
