// ZeruzEngine.Behaviour (a component that can be switched on and off),
// ZeruzEngine.MonoBehaviour (the base of every script component: delayed
// calls by name, coroutines) and ZeruzEngine.ScriptableObject (script
// objects outside game objects).  A script component gets its native object
// from the engine when the engine makes it; a scriptable object asks the
// engine for one in its own constructor.
//
// Thread rule: main thread.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"

namespace ZeruzEngine
{
struct Coroutine;

struct Behaviour : Component
{
    bool get_enabled();
    void set_enabled(bool value);
    bool get_isActiveAndEnabled();
    ZERUZ_CLASS(Behaviour, Component, ZERUZ_CORE_MODULE, "ZeruzEngine", "Behaviour") {}
};

struct MonoBehaviour : Behaviour
{
    bool IsInvoking();
    void CancelInvoke();
    void Invoke(System::String* methodName, float time);
    void InvokeRepeating(System::String* methodName, float time, float repeatRate);
    void CancelInvoke(System::String* methodName);
    bool IsInvoking(System::String* methodName);

    rt::Ref<Coroutine> StartCoroutine(System::String* methodName);
    rt::Ref<Coroutine> StartCoroutine(System::String* methodName, System::Object* value);
    rt::Ref<Coroutine> StartCoroutine(System::Collections::IEnumerator* routine);
    rt::Ref<Coroutine> StartCoroutine_Auto(System::Collections::IEnumerator* routine) { return StartCoroutine(routine); }
    void StopCoroutine(System::Collections::IEnumerator* routine);
    void StopCoroutine(Coroutine* routine);
    void StopCoroutine(System::String* methodName);
    void StopAllCoroutines();

    bool get_useGUILayout();
    void set_useGUILayout(bool value);
    rt::Ref<System::String> GetScriptClassName();
    static void print(System::Object* message);

    ZERUZ_CLASS(MonoBehaviour, Behaviour, ZERUZ_CORE_MODULE, "ZeruzEngine", "MonoBehaviour") {}

private:
    // The receiver check of the coroutine operations.
    void CheckIsScriptComponent();
};

struct ScriptableObject : Object
{
    void Ctor();
    static rt::Ref<ScriptableObject> CreateInstance(System::Type* type);
    template<class T>
    static rt::Ref<T> CreateInstance()
    {
        return CastResult<T>(CreateInstance(TypeOf<T>()).GetObject());
    }
    ZERUZ_CLASS(ScriptableObject, Object, ZERUZ_CORE_MODULE, "ZeruzEngine", "ScriptableObject")
    {
        b.Ctor<&ScriptableObject::Ctor>();
    }
};
}  // namespace ZeruzEngine
