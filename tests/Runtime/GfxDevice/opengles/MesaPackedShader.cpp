#include "MesaPackedShader.h"

#include "MesaGfxDevice.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "tests/Runtime/Shaders/GpuPrograms/ProgramCreationSupport.h"
#include "tools/shaderpacker/ShaderPacker.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
int g_ReadRenderer = MesaGfxDevice::kRenderer;
int ReadRenderer()
{
    return g_ReadRenderer;
}
}

Shader* ReadPackedGlesShader(const std::string& path, std::string& error)
{
    return ReadPackedShaderForRenderer(path, MesaGfxDevice::kRenderer, error);
}

Shader* ReadPackedShaderForRenderer(const std::string& path, int renderer, std::string& error)
{
    std::vector<uint8_t> bytes;
    if (!PackShaderFile(path, bytes, error) || bytes.empty())
        return nullptr;
    g_ReadRenderer = renderer;
    SetRealGfxDeviceRendererQuery(&ReadRenderer);
    Shader* shader = programtest::NewShader();
    ReadObjectFromVector(*shader, bytes);
    SetRealGfxDeviceRendererQuery(nullptr);
    shader->AwakeFromLoadThreaded();
    shader->AwakeFromLoad(0);
    return shader;
}

Shader* PackGlesTestShader(const std::string& path)
{
    std::string error;
    Shader* shader = ReadPackedGlesShader(path, error);
    EXPECT_NE(shader, nullptr) << path << ": " << error;
    return shader;
}

std::string DataShaderPath(const std::string& name)
{
    return std::string(std::getenv("ZERUZ_SOURCE_DIR")) + "/data/shaders/" + name;
}

ScriptMapper* InstallTestScriptMapper()
{
    ScriptMapper* mapper = static_cast<ScriptMapper*>(
        Object::Produce(TypeOf<ScriptMapper>(), TypeOf<ScriptMapper>(), 0, kMemBaseObject, kCreateObjectDefault));
    SetManagerPtrInContext(kScriptMapper, mapper);
    return mapper;
}

void RemoveTestScriptMapper(ScriptMapper* mapper)
{
    SetManagerPtrInContext(kScriptMapper, nullptr);
    if (mapper != nullptr)
        DestroySingleObject(mapper);
}
