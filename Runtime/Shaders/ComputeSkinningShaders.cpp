// The compute shader operations the device's skinning uses, over the
// built-in resources: a shader that is not there yet is no error, since
// the device asks again on its next call.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BuiltinResources/BuiltinResourceManager.h"
#include "Runtime/GfxDevice/ComputeSkinning.h"
#include "Runtime/Shaders/ComputeShader.h"

namespace
{
ComputeShader* FindBuiltinComputeShader(const char* name)
{
    const BuiltinResourceEntry* entry = GetBuiltinResourceManager().FindEntry(TypeOf<ComputeShader>(), name);
    if (entry == nullptr || entry->instanceID == 0)
        return nullptr;
    Object* object = InstanceIDToObject(entry->instanceID);
    return object != nullptr && object->IsDerivedFromType(TypeOf<ComputeShader>()) ? static_cast<ComputeShader*>(object) : nullptr;
}

void SetSkinningValue(ComputeShader& shader, FastPropertyName name, int byteCount, const void* data)
{
    shader.SetValueParam(name, byteCount, data, false);
}

void SetSkinningBuffer(ComputeShader& shader, int kernel, FastPropertyName name, GfxBuffer* buffer)
{
    shader.SetDeviceBufferParam(kernel, name, buffer);
}

void DispatchSkinning(ComputeShader& shader, int kernel, int x, int y, int z)
{
    shader.Dispatch(kernel, x, y, z);
}

const ComputeSkinningShaderOps kBuiltinComputeSkinningOps = {&FindBuiltinComputeShader, &SetSkinningValue, &SetSkinningBuffer, &DispatchSkinning};
} // namespace

void InstallComputeSkinningShaderOps()
{
    SetComputeSkinningShaderOps(&kBuiltinComputeSkinningOps);
}
