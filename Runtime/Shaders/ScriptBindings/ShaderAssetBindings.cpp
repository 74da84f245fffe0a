// The shader asset's internal calls: finding a shader by name through the
// shader name registry, whether a shader runs on this device, and the
// warm-up of every loaded shader at once or a step at a time.
#include "Runtime/Export/BindingFrame.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/GpuPrograms/ShaderWarmup.h"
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

void Shader_WarmupAllShaders()
{
    WarmupAllShaders();
}

// One run at a time, kept between the calls of a loading screen's frames
// and gone once it has warmed everything.  A call that has as many calls
// left as the one before, or more, begins a new spread (the one before was
// given up, as by a load that failed): its run starts over.
ShaderWarmupRun* s_WarmupRun = nullptr;
int32_t s_WarmupCallsLeft = 0;

int32_t Shader_WarmupAllShadersStep(int32_t callsLeft)
{
    if (s_WarmupRun != nullptr && callsLeft >= s_WarmupCallsLeft)
    {
        delete s_WarmupRun;
        s_WarmupRun = nullptr;
    }
    if (s_WarmupRun == nullptr)
        s_WarmupRun = new ShaderWarmupRun();
    s_WarmupCallsLeft = callsLeft;
    if (!s_WarmupRun->StepShare(callsLeft))
        return 0;
    delete s_WarmupRun;
    s_WarmupRun = nullptr;
    return 1;
}
}  // namespace

ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Shader::Find", Shader_Find)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Shader::WarmupAllShaders", Shader_WarmupAllShaders)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Shader::WarmupAllShadersStep", Shader_WarmupAllShadersStep)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Shader::get_isSupported", Shader_get_isSupported)
