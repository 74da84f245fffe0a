// Implementations behind the managed Resources: assets by resource path and
// type (a game object also answers with its component of the type),
// asynchronous loads as resource requests, built-in resources, and asset
// unloading.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/RuntimeTypeRegistry.h"
#include "Runtime/BatchDelete/BatchDelete.h"
#include "Runtime/BuiltinResources/BuiltinResourceManager.h"
#include "Runtime/Export/BindingFrame.h"
#include "Runtime/Export/Scenes/AsyncOperationBindings.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/ResourceManager/ResourceManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingObjectSearch.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/PreloadManager/LoadOperation.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingAPI.h"

namespace
{
std::string ResourcePath(ScriptingStringArgument& path)
{
    // Going through c_str() ends the copy at the first zero character. The copy is also what
    // allows the separators to be changed without touching the argument.
    std::string text = path.ToCoreString().c_str();
    // Resource paths are looked up with forward slashes: Textures\Wood becomes Textures/Wood.
    // Nothing else is changed, neither letter case nor a file extension.
    for (char& c : text)
        if (c == '\\')
            c = '/';
    return text;
}

// The first loadable object under the path whose class derives from the
// requested one; a game object answers with its component of that class.
ScriptingObjectPtr LoadResourceForScripting(const std::string& path, ScriptingObjectPtr type, ScriptingExceptionPtr* exception)
{
    ResourceManager* resources = GetResourceManagerPtr();
    ScriptingClassPtr klass = ScriptingClassFromSystemType(type);
    if (resources == nullptr || klass == nullptr)
        return nullptr;
    // A null engine type does not end the search. It only turns off the native filter in the loop,
    // and the managed class check then decides alone.
    const RuntimeTypeRecord* engineType = GetNativeTypeForScriptingClass(klass);
    // The ids are copied out before anything is loaded, so the loop below holds no iterators into
    // the path table while loading runs. Several objects may share one path, and their order in
    // the range decides which match wins.
    std::vector<int32_t> ids;
    const ResourceManager::Range range = resources->GetPathRange(path);
    for (auto it = range.first; it != range.second; ++it)
        ids.push_back(it->second.m_InstanceID);
    for (int32_t id : ids)
    {
        // Dependencies are requested before the object itself is fetched by its id.
        resources->PreloadDependencies(id);
        Object* object = InstanceIDToObject(id);
        if (object == nullptr)
            continue;
        // The native class rules out most objects before a wrapper is made.
        if (engineType == nullptr || object->IsDerivedFromType(engineType))
        {
            ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(object);
            // The native filter is not enough: different script classes share the native type
            // MonoBehaviour, and only the class of the wrapper tells them apart.
            if (wrapper != nullptr && ScriptingClassIsSubclassOf(ScriptingObjectGetClass(wrapper), klass))
                return wrapper;
        }
        // Not an else branch: a game object that passed the native filter but not the class check
        // still gets its components searched.
        if (GameObject* gameObject = dynamic_cast<GameObject*>(object))
        {
            // The values are positional and follow the field order of ScriptingComponentSearch, so
            // a reordered field would change this search without an error. No result list is
            // given.
            ScriptingComponentSearch search{gameObject, type, nullptr, 0, 1, 0, 0, 0};
            ScriptingObjectPtr component = FindComponentsForScripting(search, exception);
            // A failed search ends the whole load, so that a later object under the path cannot
            // answer while an exception is pending.
            if (*exception != nullptr)
                return nullptr;
            if (component != nullptr)
                return component;
        }
    }
    return nullptr;
}

ScriptingObjectPtr Resources_Load(ScriptingStringPtr path, ScriptingObjectPtr systemTypeInstance)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> ScriptingObjectPtr {
        // The type is checked before the path is even read, so a null type is reported whatever
        // the path is.
        if (!BindingRequiredReference(systemTypeInstance, "systemTypeInstance", exception))
            return nullptr;
        ScriptingStringArgument text(path);
        return LoadResourceForScripting(ResourcePath(text), systemTypeInstance, exception);
    });
}

ScriptingObjectPtr Resources_LoadAsyncInternal(ScriptingStringPtr path, ScriptingObjectPtr)
{
    ScriptingStringArgument text(path);
    LoadResourceOperation* operation = LoadResourceAsync(ResourcePath(text));
    // The reference on the load operation passes to the managed request, which is why nothing is
    // released here.
    return WrapAsyncOperationForScript(operation, GetCoreScriptingClasses().ResourceRequest);
}

ScriptingObjectPtr Resources_GetBuiltinResource(ScriptingObjectPtr type, ScriptingStringPtr path)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> ScriptingObjectPtr {
        if (!BindingRequiredReference(type, "type", exception))
            return nullptr;
        ScriptingStringArgument name(path);
        // An empty path is an error of the caller and raises, whereas an unknown class or a
        // missing resource below quietly answers null.
        if (name.ToCoreString().empty())
        {
            *exception = CreateArgumentException("Invalid path");
            return nullptr;
        }
        ScriptingClassPtr klass = ScriptingClassFromSystemType(type);
        const RuntimeTypeRecord* engineType = klass != nullptr ? GetNativeTypeForScriptingClass(klass) : nullptr;
        // The resource is looked up by native type and name, so a class without an engine type
        // cannot be served. This test also covers a null klass, which the check at the end relies
        // on.
        if (engineType == nullptr)
            return nullptr;
        Object* object = GetBuiltinResourceManager().GetResource(engineType, name.ToCString());
        ScriptingObjectPtr wrapper = object != nullptr ? GetOrCreateScriptingWrapper(object) : nullptr;
        // The found object must also fit the managed class that was asked for, otherwise the
        // answer is null.
        return wrapper != nullptr && ScriptingClassIsSubclassOf(ScriptingObjectGetClass(wrapper), klass) ? wrapper : nullptr;
    });
}

bool IsAssetBundle(const Object& object)
{
    // The type is found by name at run time, so this unit needs no AssetBundle header. If the type
    // is not registered, no object counts as a bundle.
    const RuntimeTypeRecord* bundle = FindTypeByName("AssetBundle");
    return bundle != nullptr && object.IsDerivedFromType(bundle);
}

void Resources_UnloadAsset(ScriptingObjectPtr assetToUnload)
{
    Object* object = BindingOptionalObject<Object>(assetToUnload);
    if (object == nullptr)
        return;
    // Tested before persistence, so a game object created at run time gets this message and not
    // the one about assets.
    if (object->Is<GameObject>() || object->Is<Zeruz::Component>() || IsAssetBundle(*object))
    {
        ErrorString("UnloadAsset may only be used on individual assets and can not be used on GameObject's / Components or AssetBundles");
        return;
    }
    // An object that is not persistent has no file to come back from, so deleting it would lose it
    // for good. It is refused with a log entry and left alone.
    if (!object->IsPersistent())
    {
        ErrorString("UnloadAsset can only be used on assets;");
        return;
    }
    // The object stays known to its file, so the next use loads it again.
    const int32_t id = object->GetInstanceID();
    // The deletion takes an array of ids; the single id is passed as an array of length 1.
    DeleteObjectsByInstanceID(&id, 1);
}

ScriptingObjectPtr Resources_UnloadUnusedAssets()
{
    UnloadUnusedAssetsOperation* operation = UnloadUnusedAssetsAsync(true, true);
    // Unloading runs as an operation that scripts can wait for. Its reference passes to the
    // wrapper, as with the asynchronous load.
    return WrapAsyncOperationForScript(operation, GetCoreScriptingClasses().AsyncOperation);
}
}  // namespace

ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Resources::Load", Resources_Load)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Resources::LoadAsyncInternal", Resources_LoadAsyncInternal)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Resources::GetBuiltinResource", Resources_GetBuiltinResource)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Resources::UnloadAsset", Resources_UnloadAsset)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Resources::UnloadUnusedAssets", Resources_UnloadUnusedAssets)
