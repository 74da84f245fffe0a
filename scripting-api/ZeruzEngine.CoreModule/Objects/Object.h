// ZeruzEngine.Object: the handle every engine object is seen through.  The
// handle keeps its native object's address in m_CachedPtr (byte 16), written
// by the engine only; zero means unbound or destroyed, and then the handle
// compares equal to null, converts to false and has instance id 0.
// Creation, cloning, search and destruction are static operations here.
//
// Thread rule: main thread (the engine's object registry).
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/managed/Corlib.h"
#include "platform/managed/ManagedRuntime.h"

#ifndef ZERUZ_CORE_MODULE
#define ZERUZ_CORE_MODULE "ZeruzEngine.CoreModule.dll"
#endif

namespace ZeruzEngine
{
struct Transform;
struct Vector3;
struct Quaternion;

enum class HideFlags : int32_t
{
    None = 0,
    HideInHierarchy = 1,
    HideInInspector = 2,
    DontSaveInEditor = 4,
    NotEditable = 8,
    DontSaveInBuild = 16,
    DontUnloadUnusedAsset = 32,
    DontSave = 52,
    HideAndDontSave = 61,
};
}  // namespace ZeruzEngine

ZERUZ_ENUM(ZeruzEngine::HideFlags, ZERUZ_CORE_MODULE, "ZeruzEngine", "HideFlags")

namespace ZeruzEngine
{
// The System.Type object of a managed class.
System::Type* TypeObjectOf(rt::RuntimeClass* klass);
template<class T>
System::Type* TypeOf()
{
    return TypeObjectOf(rt::ClassOf<T>());
}

// A managed cast of an engine-API result: null stays null, anything that is
// not a T raises InvalidCastException.
[[noreturn]] void RaiseInvalidCastTo(rt::RuntimeClass* target, System::Object* value);
template<class T>
rt::Ref<T> CastResult(System::Object* value)
{
    if (value == nullptr)
        return nullptr;
    if (!RuntimeClassIsSubclassOf(value->rt_class, rt::ClassOf<T>(), true))
        RaiseInvalidCastTo(rt::ClassOf<T>(), value);
    return rt::FromObject<T>(value);
}
// The same for an array result whose elements must be T.
System::Array* CastArrayResult(System::Array* value, rt::RuntimeClass* element);

struct Object : System::Object
{
    void* m_CachedPtr;
    // The string the last name read returned, handed out again while the
    // native name is unchanged so that reading a name allocates once.
    // Written by the engine only.
    rt::Ref<System::String> m_CachedName;

    bool ScriptingEqualsNull() const override { return m_CachedPtr == nullptr; }

    // Comparison: the one rule behind ==, != and the bool conversion.
    static bool CompareBaseObjects(const Object* lhs, const Object* rhs);
    static bool IsNativeObjectAlive(const Object* o);
    static bool op_Equality(const Object* x, const Object* y) { return CompareBaseObjects(x, y); }
    static bool op_Inequality(const Object* x, const Object* y) { return !CompareBaseObjects(x, y); }
    static bool op_Implicit(const Object* x) { return !CompareBaseObjects(x, nullptr); }
    bool Equals(const System::Object* other) const override;

    int32_t GetInstanceID() const;
    void* GetCachedPtr() const { return m_CachedPtr; }
    rt::Ref<System::String> get_name();
    void set_name(rt::Ref<System::String> value);
    void set_hideFlags(HideFlags value);
    rt::Ref<System::String> ToString();
    static rt::Ref<Object> FindObjectFromInstanceID(int32_t instanceID);

    // Creation and cloning.
    static rt::Ref<Object> Instantiate(Object* original);
    static rt::Ref<Object> Instantiate(Object* original, Transform* parent, bool instantiateInWorldSpace);
    static rt::Ref<Object> Instantiate(Object* original, const Vector3& position, const Quaternion& rotation);
    static rt::Ref<Object> Internal_InstantiateSingle(Object* original, Vector3 position, Quaternion rotation);
    template<class T>
    static rt::Ref<T> Instantiate(T* original);
    template<class T>
    static rt::Ref<T> Instantiate(T* original, Transform* parent) { return Instantiate<T>(original, parent, false); }
    template<class T>
    static rt::Ref<T> Instantiate(T* original, Transform* parent, bool worldPositionStays)
    {
        return CastResult<T>(Instantiate(static_cast<Object*>(original), parent, worldPositionStays).Get());
    }
    template<class T>
    static rt::Ref<T> Instantiate(T* original, const Vector3& position, const Quaternion& rotation)
    {
        return CastResult<T>(Instantiate(static_cast<Object*>(original), position, rotation).Get());
    }

    // Destruction.
    static void Destroy(Object* obj, float t);
    static void Destroy(Object* obj) { Destroy(obj, 0.0f); }
    static void DestroyImmediate(Object* obj, bool allowDestroyingAssets);
    static void DestroyImmediate(Object* obj) { DestroyImmediate(obj, false); }
    static void DontDestroyOnLoad(Object* target);

    // Search among live objects.
    static rt::Ref<rt::Array<rt::Ref<Object>>> FindObjectsOfType(System::Type* type);
    static rt::Ref<Object> FindObjectOfType(System::Type* type);
    template<class T>
    static rt::Ref<T> FindObjectOfType()
    {
        return CastResult<T>(FindObjectOfType(TypeOf<T>()).Get());
    }
    template<class T>
    static rt::Ref<rt::Array<rt::Ref<T>>> FindObjectsOfType();

    ZERUZ_CLASS(Object, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine", "Object")
    {
        b.Field("m_CachedPtr", &Object::m_CachedPtr, rt::kFieldPrivate)
            .Field("m_CachedName", &Object::m_CachedName, rt::kFieldPrivate)
            .Method<&Object::GetInstanceID>("GetInstanceID", rt::kMethodPublic)
            .Method<&Object::ToString>("ToString", rt::kMethodPublic)
            .Method<&Object::get_name>("get_name", rt::kMethodPublic)
            .Method<&Object::set_name>("set_name", rt::kMethodPublic);
    }

private:
    static System::Object* CloneSingle(Object* original);
    static rt::Ref<Object> CheckClone(Object* clone);
    static void CheckSource(const Object* original);
    // The byte offset of the instance id inside a native object, fetched
    // from the engine once; -1 until then.
    static inline std::atomic<int32_t> s_OffsetOfInstanceID{-1};
};

// A clone is checked after the cast, so a clone destroyed while it was made
// raises the engine API's exception, not a cast failure.
template<class T>
rt::Ref<T> Object::Instantiate(T* original)
{
    CheckSource(original);
    rt::Ref<T> clone = CastResult<T>(CloneSingle(original));
    CheckClone(clone.Get());
    return clone;
}

template<class T>
rt::Ref<rt::Array<rt::Ref<T>>> Object::FindObjectsOfType()
{
    rt::Ref<rt::Array<rt::Ref<Object>>> found = FindObjectsOfType(TypeOf<T>());
    const int32_t count = found.Get() != nullptr ? found->get_Length() : 0;
    rt::Ref<rt::Array<rt::Ref<T>>> typed = rt::NewArray<rt::Ref<T>>(count);
    for (int32_t i = 0; i < count; ++i)
        (*typed.Get())[i] = CastResult<T>((*found.Get())[i].Get());
    return typed;
}
}  // namespace ZeruzEngine
