// Assets the build packs under resource paths, loaded by path and type
// synchronously or as a request, the engine's built-in resources, and the
// release of assets.  Main thread.
#pragma once
#include "platform/managed/ManagedRuntime.h"
#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"
#include "scripting-api/ZeruzEngine.CoreModule/CoroutineObjects.h"

namespace ZeruzEngine
{
namespace Api
{
// typeof(T): the class library's type object of a managed class.
System::Type* TypeObjectOf(rt::RuntimeClass* klass);
template<class T>
System::Type* TypeObject()
{
    return TypeObjectOf(rt::ClassOf<T>());
}

// A reference cast as the language makes it: null stays null, an object of
// another class raises InvalidCastException.
System::Object* CastTo(System::Object* object, rt::RuntimeClass* klass);
template<class T>
T* Cast(System::Object* object)
{
    return static_cast<T*>(CastTo(object, rt::ClassOf<T>()));
}
}  // namespace Api

struct Resources : System::Object
{
    typedef rt::Array<rt::Ref<ZeruzEngine::Object>> ObjectArray;

    static rt::Ref<ZeruzEngine::Object> Load(rt::Ref<System::String> path);
    static rt::Ref<ZeruzEngine::Object> Load(rt::Ref<System::String> path, rt::Ref<System::Type> systemTypeInstance);
    template<class T>
    static rt::Ref<T> Load(rt::Ref<System::String> path)
    {
        return Api::Cast<T>(Load(path, Api::TypeObject<T>()).Get());
    }

    static rt::Ref<ResourceRequest> LoadAsync(rt::Ref<System::String> path, rt::Ref<System::Type> type);
    static rt::Ref<ResourceRequest> LoadAsyncInternal(rt::Ref<System::String> path, rt::Ref<System::Type> type);

    static rt::Ref<ZeruzEngine::Object> GetBuiltinResource(rt::Ref<System::Type> type, rt::Ref<System::String> path);
    template<class T>
    static rt::Ref<T> GetBuiltinResource(rt::Ref<System::String> path)
    {
        return Api::Cast<T>(GetBuiltinResource(Api::TypeObject<T>(), path).Get());
    }

    static void UnloadAsset(rt::Ref<ZeruzEngine::Object> assetToUnload);
    static rt::Ref<AsyncOperation> UnloadUnusedAssets();

    // Every element cast to T; the first that is not a T raises.
    template<class T>
    static rt::Ref<rt::Array<rt::Ref<T>>> ConvertObjects(rt::Ref<ObjectArray> rawObjects)
    {
        if (rawObjects.Get() == nullptr)
            return nullptr;
        const int32_t length = rawObjects->get_Length();
        rt::Ref<rt::Array<rt::Ref<T>>> result = rt::NewArray<rt::Ref<T>>(length);
        for (int32_t i = 0; i < length; ++i)
            result->data()[i] = Api::Cast<T>(rawObjects->data()[i].Get());
        return result;
    }

    ZERUZ_CLASS(Resources, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine", "Resources")
    {
        typedef rt::Ref<ZeruzEngine::Object> (*LoadTyped)(rt::Ref<System::String>, rt::Ref<System::Type>);
        typedef rt::Ref<ZeruzEngine::Object> (*LoadUntyped)(rt::Ref<System::String>);
        b.Method<static_cast<LoadTyped>(&Resources::Load)>("Load", rt::kMethodPublic)
            .template Method<static_cast<LoadUntyped>(&Resources::Load)>("Load", rt::kMethodPublic)
            .Method<&Resources::LoadAsync>("LoadAsync", rt::kMethodPublic)
            .Method<&Resources::LoadAsyncInternal>("LoadAsyncInternal")
            .Method<static_cast<rt::Ref<ZeruzEngine::Object> (*)(rt::Ref<System::Type>, rt::Ref<System::String>)>(&Resources::GetBuiltinResource)>(
                "GetBuiltinResource", rt::kMethodPublic)
            .Method<&Resources::UnloadAsset>("UnloadAsset", rt::kMethodPublic)
            .Method<&Resources::UnloadUnusedAssets>("UnloadUnusedAssets", rt::kMethodPublic);
    }
};
}  // namespace ZeruzEngine
