// Argument and result conversions shared by the Transform and RectTransform
// call sites: engine objects cross as the address of their managed object.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/InternalCall.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace ZeruzEngine::TransformCalls
{
inline void* Self(System::Object* receiver)
{
    return receiver;
}

inline void* Arg(const rt::Ref<Transform>& t)
{
    return t.GetObject();
}

inline rt::Ref<Transform> AsTransform(void* wrapper)
{
    return rt::FromObject<Transform>(static_cast<System::Object*>(wrapper));
}
}  // namespace ZeruzEngine::TransformCalls
