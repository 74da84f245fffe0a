// The pipeline asset's default materials, asked of its script object.
#include "Runtime/BaseClasses/ScriptingObjectLink.h"
#include "Runtime/Graphics/CommandBuffer/RenderPipelineHooks.h"
#include "Runtime/Misc/ProjectSettings/ProjectSettings.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// Indexed directly by kind, so the rows must follow the order of
// RenderPipelineDefaultMaterialKind: kind 4 gives "GetDefaultUIMaterial". A missing row would
// still compile and leave a null name at the end, for which no script method is called.
const char* const kDefaultMaterialMethods[kPipelineDefaultMaterialKindCount] = {
    "GetDefaultMaterial",        "GetDefaultParticleMaterial",   "GetDefaultLineMaterial",           "GetDefaultTerrainMaterial",
    "GetDefaultUIMaterial",      "GetDefaultUIOverdrawMaterial", "GetDefaultUIETC1SupportedMaterial", "GetDefault2DMaterial",
};

// Looks the asset up from its instance ID on each call instead of keeping a pointer, so a changed
// or destroyed asset is noticed at the next query. An ID of 0 means no pipeline is set.
MonoBehaviour* PipelineAsset()
{
    GraphicsSettings* settings = GetGraphicsSettings();
    if (settings == nullptr || settings->GetCustomRenderPipeline() == 0)
        return nullptr;
    Object* asset = Object::IDToPointer(settings->GetCustomRenderPipeline());
    // The type test must come first, because static_cast does not check what the object really is.
    return asset != nullptr && asset->Is<MonoBehaviour>() ? static_cast<MonoBehaviour*>(asset) : nullptr;
}
}  // namespace

const char* GetDefaultMaterialMethodName(int kind)
{
    return kind >= 0 && kind < kPipelineDefaultMaterialKindCount ? kDefaultMaterialMethods[kind] : nullptr;
}

Material* GetDefaultMaterialFromPipeline(int kind)
{
    const char* name = GetDefaultMaterialMethodName(kind);
    return name != nullptr ? GetRenderPipelineDefaultMaterial(name) : nullptr;
}

Material* GetRenderPipelineDefaultMaterial(const char* methodName)
{
    MonoBehaviour* asset = PipelineAsset();
    if (asset == nullptr || asset->GetInstance() == nullptr)
        return nullptr;
    ScriptingMethodPtr method = asset->GetScriptReference().FindMethod(asset, methodName);
    if (method == nullptr)
        return nullptr;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = asset->InvokeMethodWithArgument(method, nullptr, &exception);
    // After an exception the result is not looked at; the error is logged against the asset and
    // the caller gets the same null as for a missing method.
    if (exception != nullptr)
    {
        LogScriptingException(exception, asset->GetInstanceID(), nullptr, true);
        return nullptr;
    }
    // The script result is only a wrapper. Its native pointer can be null and can belong to
    // another type, so both are tested before the cast.
    Object* native = result != nullptr ? static_cast<Object*>(GetCachedPtrFromScriptingWrapper(result)) : nullptr;
    return native != nullptr && native->Is<Material>() ? static_cast<Material*>(native) : nullptr;
}

bool IsScriptableRenderPipelineActive()
{
    // The runtime test comes first, so the asset is not looked up before scripting has started.
    return IsScriptingRuntimeStarted() && GetRenderPipelineScriptObject() != nullptr;
}

ScriptingObjectPtr GetRenderPipelineScriptObject()
{
    MonoBehaviour* asset = PipelineAsset();
    return asset != nullptr ? asset->GetInstance() : nullptr;
}

void InstallRenderPipelineHooks()
{
    SetRenderPipelineDefaultMaterialQuery(&GetDefaultMaterialFromPipeline);
    InstallRenderManagerPipelineFrame();
}
