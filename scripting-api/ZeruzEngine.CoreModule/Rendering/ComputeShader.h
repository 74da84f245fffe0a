// Compute shaders as scripts see them: kernel lookup by name.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"

namespace ZeruzEngine
{
struct ComputeShader : Object
{
    // The index of the kernel; ArgumentException when the shader has none
    // of that name.
    int32_t FindKernel(Ref<System::String> name);

    ZERUZ_CLASS(ComputeShader, Object, ZERUZ_CORE_MODULE, "ZeruzEngine", "ComputeShader")
    {
        b.Method<&ComputeShader::FindKernel>("FindKernel");
    }
};
}  // namespace ZeruzEngine
