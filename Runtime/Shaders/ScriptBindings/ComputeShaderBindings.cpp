// The compute shader's internal call: kernel lookup by name, where a missing
// kernel is an argument error of the caller.
#include "Runtime/Export/BindingFrame.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Shaders/ComputeShader.h"

namespace
{
int32_t ComputeShader_FindKernel(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> int32_t {
        ComputeShader* shader = BindingSelf<ComputeShader>(self, exception);
        if (shader == nullptr)
            return -1;
        ScriptingStringArgument text(name);
        const core::string kernelName = text.IsNull() ? core::string() : text.ToCoreString();
        const int index = text.IsNull() ? -1 : shader->FindKernelIndex(FastPropertyName(kernelName.c_str()));
        if (index < 0)
            *exception = CreateArgumentException("Kernel '%s' not found.", kernelName.c_str());
        return index;
    });
}
}  // namespace

ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.ComputeShader::FindKernel", ComputeShader_FindKernel)
