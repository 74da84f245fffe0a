#include "Runtime/Shaders/ComputeShader.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Strings/Format.h"

RuntimeTypeRecord ComputeShader::s_TypeRecord;

ComputeShader::ComputeShader(MemLabelId label) : NamedObject(label) {}

ComputeShader::~ComputeShader() = default;

int ComputeShader::FindKernelIndex(FastPropertyName name) const
{
    for (size_t i = 0; i < m_Kernels.size(); ++i)
        if (m_Kernels[i].name == name)
            return static_cast<int>(i);
    return -1;
}

int ComputeShader::FindKernel(FastPropertyName name) const
{
    const int index = FindKernelIndex(name);
    if (index < 0)
    {
        const char* text = name.GetName();
        const core::string message = Format("Kernel '%s' not found", text != nullptr ? text : "");
        DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kError, GetInstanceID());
    }
    return index;
}

void RegisterComputeShaderClass()
{
    static uint32_t s_RegisteredIn = 0;
    if (!BeginClassRegistration(s_RegisteredIn))
        return;
    RegisterObjectClass(&ComputeShader::s_TypeRecord, {"ComputeShader", "", 72, TypeOf<NamedObject>(), false, false},
        &ProduceObjectOfClass<ComputeShader>, sizeof(ComputeShader), "Core");
}
