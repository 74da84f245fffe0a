// The shader asset's internal calls: finding a shader by name through the
// shader name registry, and whether a shader runs on this device.
#include <chrono>
#include <vector>

#include "Runtime/Export/BindingFrame.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
ScriptingObjectPtr Shader_Find(ScriptingStringPtr name)
{
    return BindingCall([&](ScriptingExceptionPtr*) -> ScriptingObjectPtr {
        ScriptingStringArgument text(name);
        if (text.IsNull())
            return nullptr;
        ScriptMapper* mapper = GetScriptMapper();
        Shader* shader = mapper != nullptr ? mapper->FindShader(text.ToCoreString()) : nullptr;
        return shader != nullptr ? BindingObjectResult(shader) : nullptr;
    });
}

int32_t Shader_get_isSupported(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> int32_t {
        Shader* shader = BindingSelf<Shader>(self, exception);
        return BindingBoolResult(shader != nullptr && shader->IsSupported());
    });
}

// Builds every loaded shader still waiting to be built, so that no program
// is first made in the middle of a frame; a combination is one pass.
void Shader_WarmupAllShaders()
{
    const auto start = std::chrono::steady_clock::now();
    std::vector<Object*> shaders;
    Object::FindObjectsOfType(TypeOf<Shader>(), shaders);
    int combinations = 0;
    for (Object* o : shaders)
    {
        Shader* shader = static_cast<Shader*>(o);
        if (shader->IsWaitingToBeBuilt())
            shader->BuildNow();
        if (const ParsedShader* parsed = shader->GetParsedShader())
            for (const ParsedSubShader* sub : parsed->subShaders)
                if (sub != nullptr)
                    combinations += static_cast<int>(sub->passes.size());
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    PrintConsole("Shader warmup: %i shaders %i combinations %.3fs\n", static_cast<int>(shaders.size()), combinations, seconds);
}
}  // namespace

ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Shader::Find", Shader_Find)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Shader::WarmupAllShaders", Shader_WarmupAllShaders)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Shader::get_isSupported", Shader_get_isSupported)
