// The compute shader asset as far as kernel lookup goes: the kernels of the
// variant that runs on this device, by property name.  Loading, variants,
// bindings and dispatch build on this record.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Shaders/FastPropertyName.h"

struct ComputeShaderKernel
{
    FastPropertyName name;
    uint32_t threadGroupSize[3] = {1, 1, 1};
};

class ComputeShader : public NamedObject
{
    ZERUZ_OBJECT_TYPE(ComputeShader)
public:
    explicit ComputeShader(MemLabelId label);
    ~ComputeShader() override;

    // The kernels of the running variant, in their stored order; their
    // positions are the kernel indices scripts and dispatches use.
    void SetKernels(std::vector<ComputeShaderKernel> kernels) { m_Kernels = std::move(kernels); }
    const std::vector<ComputeShaderKernel>& GetKernels() const { return m_Kernels; }

    // The kernel index of the name, or -1 after logging the error with this
    // shader as context.
    int FindKernel(FastPropertyName name) const;
    // The same without the message, for callers that report the failure
    // their own way.
    int FindKernelIndex(FastPropertyName name) const;

private:
    std::vector<ComputeShaderKernel> m_Kernels;
};

void RegisterComputeShaderClass();
