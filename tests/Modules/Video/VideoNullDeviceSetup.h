// The object model with the shader, material and texture classes over the
// null device, as the video tests that use the decode passes need it.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "Modules/Video/Public/VideoDecode.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "tools/shaderpacker/ShaderPacker.h"

void RegisterTexture2DClass();

inline GfxDevice* StartVideoNullDevice()
{
    ExecuteStaticInitializers();
    RegisterCoreModuleTypes();
    RegisterShaderClass();
    RegisterScriptMapperClass();
    RegisterMaterialClass();
    RegisterTexture2DClass();
    InitializeObjectModel();
    InitializeObjectModelGraphics();
    for (uint32_t& usage : GetGraphicsCaps().formatUsage)
        usage = 0xFFFFFFFFu;
    GfxDevice* device = CreateNullGfxDevice();
    SetRealGfxDevice(device);
    SetGfxDevice(device);
    return device;
}

inline void StopVideoNullDevice(GfxDevice* device)
{
    ReleaseVideoDecodeResources();
    ShutdownObjectModel();
    SetGfxDevice(nullptr);
    SetRealGfxDevice(nullptr);
    delete device;
}

// The engine's decode shader packed from data/shaders and listed in a script
// mapper under its name, for as long as the object lives.
class PackedVideoDecodeShader
{
public:
    // False with the reason in `error` when the description does not pack.
    bool Pack(std::string& error)
    {
        const char* root = std::getenv("ZERUZ_SOURCE_DIR");
        const std::string folder = std::string(root ? root : ".") + "/data/shaders";
        std::ifstream in(folder + "/VideoDecode.shader");
        std::stringstream text;
        text << in.rdbuf();
        ShaderDescription parsed;
        if (!ParseShaderDescription(text.str(), parsed, error))
            return false;
        m_Shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
        if (!PackShader(parsed, folder, *m_Shader, m_Blobs, error))
            return false;
        m_Shader->SetName(parsed.name.c_str());
        m_Shader->AwakeFromLoad(0);
        m_Mapper = static_cast<ScriptMapper*>(Object::Produce(TypeOf<ScriptMapper>(), TypeOf<ScriptMapper>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Mapper->AddShader(m_Shader, core::string("Hidden/VideoDecode"));
        SetManagerPtrInContext(kScriptMapper, m_Mapper);
        return true;
    }
    void Unpack()
    {
        ReleaseVideoDecodeResources();
        SetManagerPtrInContext(kScriptMapper, nullptr);
        if (m_Mapper != nullptr)
            DestroySingleObject(m_Mapper);
        if (m_Shader != nullptr)
            DestroySingleObject(m_Shader);
        m_Mapper = nullptr;
        m_Shader = nullptr;
    }

private:
    Shader* m_Shader = nullptr;
    ScriptMapper* m_Mapper = nullptr;
    ShaderProgramBlobs m_Blobs;
};
