/*
 * Loads and unloads assets by handing managed strings and type objects to the engine and casting
 * the raw pointers it returns. Loading without a type goes through the typed overload, and the
 * asynchronous form also records its arguments on the request. Two Api helpers turn a runtime
 * class into its type object and check casts.
 */
#include "scripting-api/ZeruzEngine.CoreModule/Resources/Resources.h"

namespace ZeruzEngine
{
namespace
{
typedef void* LoadFn(System::String*, void*);
// Takes the type first and the path second, the reverse of LoadFn.
typedef void* BuiltinFn(void*, System::String*);
typedef void UnloadAssetFn(void*);
typedef void* NoArgumentFn();

// Goes through System::Object because the engine returns an untyped pointer. No class is checked,
// and null stays null.
Object* AsEngineObject(void* result)
{
    return static_cast<Object*>(static_cast<System::Object*>(result));
}
}  // namespace

namespace Api
{
// Goes from class to type to the managed object that stands for the type.
System::Type* TypeObjectOf(rt::RuntimeClass* klass)
{
    return static_cast<System::Type*>(RuntimeTypeGetObject(RuntimeClassGetType(klass)));
}

System::Object* CastTo(System::Object* object, rt::RuntimeClass* klass)
{
    // Null passes any cast, as in C#, so callers must still test the result for it.
    if (object != nullptr && !RuntimeClassIsSubclassOf(object->rt_class, klass, true))
        RaiseInvalidCast("Specified cast is not valid.");
    return object;
}
}  // namespace Api

rt::Ref<ZeruzEngine::Object> Resources::Load(rt::Ref<System::String> path)
{
    // Asking for the base Object type means the path alone chooses the asset.
    return Load(path, Api::TypeObject<ZeruzEngine::Object>());
}

rt::Ref<ZeruzEngine::Object> Resources::Load(rt::Ref<System::String> path, rt::Ref<System::Type> systemTypeInstance)
{
    return AsEngineObject(ZERUZ_INTERNAL_CALL(LoadFn, "ZeruzEngine.Resources::Load(System.String,System.Type)")(path.Get(), systemTypeInstance.Get()));
}

rt::Ref<ResourceRequest> Resources::LoadAsyncInternal(rt::Ref<System::String> path, rt::Ref<System::Type> type)
{
    void* request = ZERUZ_INTERNAL_CALL(LoadFn, "ZeruzEngine.Resources::LoadAsyncInternal(System.String,System.Type)")(path.Get(), type.Get());
    return static_cast<ResourceRequest*>(static_cast<System::Object*>(request));
}

rt::Ref<ResourceRequest> Resources::LoadAsync(rt::Ref<System::String> path, rt::Ref<System::Type> type)
{
    rt::Ref<ResourceRequest> request = LoadAsyncInternal(path, type);
    // Set after the engine call, because the request object comes from the engine; path and type
    // are then kept on it.
    request->m_Path = path;
    request->m_Type = type;
    return request;
}

rt::Ref<ZeruzEngine::Object> Resources::GetBuiltinResource(rt::Ref<System::Type> type, rt::Ref<System::String> path)
{
    return AsEngineObject(
        ZERUZ_INTERNAL_CALL(BuiltinFn, "ZeruzEngine.Resources::GetBuiltinResource(System.Type,System.String)")(type.Get(), path.Get()));
}

void Resources::UnloadAsset(rt::Ref<ZeruzEngine::Object> assetToUnload)
{
    ZERUZ_INTERNAL_CALL(UnloadAssetFn, "ZeruzEngine.Resources::UnloadAsset(ZeruzEngine.Object)")(assetToUnload.GetObject());
}

rt::Ref<AsyncOperation> Resources::UnloadUnusedAssets()
{
    void* operation = ZERUZ_INTERNAL_CALL(NoArgumentFn, "ZeruzEngine.Resources::UnloadUnusedAssets()")();
    return static_cast<AsyncOperation*>(static_cast<System::Object*>(operation));
}
}  // namespace ZeruzEngine

ZERUZ_REGISTER(ZeruzEngine::Resources)
