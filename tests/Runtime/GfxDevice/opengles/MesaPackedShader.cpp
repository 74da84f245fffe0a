/*
 * Turns a shader description into a live Shader in two steps: PackOnce yields the packed bytes,
 * from a per-process cache where it can, and ReadPackedShaderForRenderer deserialises them while a
 * temporary query reports the wanted renderer. The GLES readers are thin layers over that
 * function. The renderer travels through a file-level variable, so reads for different renderers
 * must not overlap. The script mapper helpers work apart from this and only manage the manager
 * context's pointer.
 */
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
#include <map>
#include <mutex>
#include <vector>

namespace
{
// The query is a plain function without arguments, so the renderer it reports has to be held
// outside it.
int g_ReadRenderer = MesaGfxDevice::kRenderer;
int ReadRenderer()
{
    return g_ReadRenderer;
}

// The project's own descriptions do not change while the tests run, so each
// is packed once a process and its bytes read back for every case; files
// the tests write themselves are packed each time.
bool PackOnce(const std::string& path, std::vector<uint8_t>& bytes, std::string& error)
{
    const char* source = std::getenv("ZERUZ_SOURCE_DIR");
    const std::string shaders = source != nullptr ? std::string(source) + "/data/shaders/" : std::string();
    // Without the environment variable the prefix is empty and nothing is cached; otherwise only
    // paths that begin with the data/shaders directory go on to the cache.
    if (shaders.empty() || path.compare(0, shaders.size(), shaders) != 0)
        return PackShaderFile(path, bytes, error);
    static std::mutex lock;
    static std::map<std::string, std::vector<uint8_t>> packed;
    // Held during packing too, so two threads asking for the same path do not both pack it.
    std::lock_guard<std::mutex> hold(lock);
    const auto found = packed.find(path);
    if (found != packed.end())
    {
        bytes = found->second;
        return true;
    }
    // A failure is not stored, so the next request packs again and gets its own error text.
    if (!PackShaderFile(path, bytes, error))
        return false;
    packed.emplace(path, bytes);
    return true;
}
}

Shader* ReadPackedGlesShader(const std::string& path, std::string& error)
{
    return ReadPackedShaderForRenderer(path, MesaGfxDevice::kRenderer, error);
}

Shader* ReadPackedShaderForRenderer(const std::string& path, int renderer, std::string& error)
{
    std::vector<uint8_t> bytes;
    if (!PackOnce(path, bytes, error) || bytes.empty())
        return nullptr;
    // The value is set before the query is installed, and the query stays in place only for the
    // read. The cached bytes are keyed by path alone, so one packing serves every renderer.
    g_ReadRenderer = renderer;
    SetRealGfxDeviceRendererQuery(&ReadRenderer);
    Shader* shader = programtest::NewShader();
    ReadObjectFromVector(*shader, bytes);
    // The query is set to null, not to whatever was installed earlier, so a caller with its own
    // query has to install it again.
    SetRealGfxDeviceRendererQuery(nullptr);
    shader->AwakeFromLoadThreaded();
    shader->AwakeFromLoad(0);
    return shader;
}

Shader* PackGlesTestShader(const std::string& path)
{
    std::string error;
    Shader* shader = ReadPackedGlesShader(path, error);
    // This failure is not fatal, so the test runs on and the caller can receive null.
    EXPECT_NE(shader, nullptr) << path << ": " << error;
    return shader;
}

std::string DataShaderPath(const std::string& name)
{
    // Gives the same prefix that PackOnce looks for, so descriptions named this way are packed
    // once.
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
    // The context lets go of the mapper before it is destroyed, so no look-up can reach a dead
    // object.
    SetManagerPtrInContext(kScriptMapper, nullptr);
    if (mapper != nullptr)
        DestroySingleObject(mapper);
}
