/*
 * Looks up a kernel by handing this shader and the raw string pointer to the engine, whose result
 * returns unchanged.
 */
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/ComputeShader.h"

namespace ZeruzEngine
{
namespace
{
typedef int32_t FindKernelFn(void*, System::String*);
}  // namespace

int32_t ComputeShader::FindKernel(Ref<System::String> name)
{
    return ZERUZ_INTERNAL_CALL(FindKernelFn, "ZeruzEngine.ComputeShader::FindKernel(System.String)")(this, name.Get());
}
}  // namespace ZeruzEngine
ZERUZ_REGISTER(ZeruzEngine::ComputeShader)
