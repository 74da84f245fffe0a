/*
 * Packs the error, copy and conversion shaders from source, reads them in for a chosen renderer
 * and makes the two blit shaders findable by name through a script mapper. The mapper and shaders
 * are kept in file-level variables, so one set is loaded at a time, and each load is to be
 * followed by an unload before the next.
 */
#include "tests/Runtime/Graphics/ConvertTextureGlesShaders.h"

#include <string>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Graphics/CommandBuffer/ImageFilters.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "tests/Runtime/Shaders/GpuPrograms/ProgramCreationSupport.h"
#include "tools/shaderpacker/ShaderPacker.h"

namespace
{
ScriptMapper* s_ConvertGlesMapper = nullptr;
std::vector<Shader*> s_ConvertGlesShaders;

// The renderer query takes no arguments, so the wanted renderer reaches it through this variable,
// which must be set before packing.
int s_ConvertRenderer = 11;
int ConvertGlesRenderer() { return s_ConvertRenderer; }

Shader* ConvertGlesPack(const std::string& sourceDir, const char* name, std::string& error)
{
    std::vector<uint8_t> bytes;
    std::string reason;
    // Empty output counts as a failure even when the packer reports success.
    if (!PackShaderFile(sourceDir + "/data/shaders/" + name, bytes, reason) || bytes.empty())
    {
        error += std::string(name) + ": " + reason + "\n";
        return nullptr;
    }
    // The query is in place only while the shader is being read, and is removed again straight
    // after.
    SetRealGfxDeviceRendererQuery(&ConvertGlesRenderer);
    Shader* shader = programtest::NewShader();
    ReadObjectFromVector(*shader, bytes);
    SetRealGfxDeviceRendererQuery(nullptr);
    shader->AwakeFromLoadThreaded();
    shader->AwakeFromLoad(0);
    s_ConvertGlesShaders.push_back(shader);
    return shader;
}
} // namespace

void RegisterConvertGlesShaderClasses() { RegisterShaderRuntime(); }

bool LoadConvertGlesShaders(const std::string& sourceDir, std::string& error, int renderer)
{
    s_ConvertRenderer = renderer;
    SetGlobalMaximumShaderLOD(2147483647);
    s_ConvertGlesMapper =
        static_cast<ScriptMapper*>(Object::Produce(TypeOf<ScriptMapper>(), TypeOf<ScriptMapper>(), 0, kMemBaseObject, kCreateObjectDefault));
    SetManagerPtrInContext(kScriptMapper, s_ConvertGlesMapper);
    Shader* fallback = ConvertGlesPack(sourceDir, "Internal-ErrorShader.shader", error);
    Shader* copy = ConvertGlesPack(sourceDir, "BlitCopy.shader", error);
    Shader* convert = ConvertGlesPack(sourceDir, "ConvertTexture.shader", error);
    // Checked after all three attempts, so the error text lists every failure. A false return
    // leaves the mapper and any finished shaders in place for the unload function to clear.
    if (fallback == nullptr || copy == nullptr || convert == nullptr)
        return false;
    Shader::SetDefaultRuntimeShader(fallback->GetShaderFormShader());
    s_ConvertGlesMapper->AddShader(copy, "Hidden/BlitCopy");
    s_ConvertGlesMapper->AddShader(convert, "Hidden/ConvertTexture");
    s_ConvertGlesMapper->RebuildNameIndex();
    return true;
}

void UnloadConvertGlesShaders()
{
    // The materials use the shaders, so they go first; the cached pointers to them are then
    // forgotten.
    for (int i = 0; i < kBlitMaterialCount; ++i)
        if (Material* m = ImageFilters::PeekBlitMaterial(i))
            DestroySingleObject(m);
    ImageFilters::ForgetBlitMaterials();
    Shader::SetDefaultRuntimeShader(nullptr);
    // Destroys in reverse order of loading. Testing before decrementing keeps the unsigned index
    // from wrapping: three shaders give 2, 1, 0, and an empty list gives nothing.
    for (size_t i = s_ConvertGlesShaders.size(); i-- > 0;)
        DestroySingleObject(s_ConvertGlesShaders[i]);
    s_ConvertGlesShaders.clear();
    if (s_ConvertGlesMapper != nullptr)
    {
        SetManagerPtrInContext(kScriptMapper, nullptr);
        DestroySingleObject(s_ConvertGlesMapper);
        // Resetting the pointer makes a repeated unload skip this block.
        s_ConvertGlesMapper = nullptr;
    }
}
