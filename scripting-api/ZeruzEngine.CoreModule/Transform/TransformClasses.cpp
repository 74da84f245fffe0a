// The Transform class itself with the members its child enumerator needs,
// and the enumerator: the smallest part of the class, which every build of
// the core module carries.
#include "scripting-api/ZeruzEngine.CoreModule/Transform/TransformCalls.h"

namespace ZeruzEngine
{
using namespace TransformCalls;

int32_t Transform::get_childCount()
{
    return ZERUZ_INTERNAL_CALL(int32_t(void*), "ZeruzEngine.Transform::get_childCount()")(Self(this));
}

rt::Ref<Transform> Transform::GetChild(int32_t index)
{
    return AsTransform(
        ZERUZ_INTERNAL_CALL(void*(void*, int32_t), "ZeruzEngine.Transform::GetChild(System.Int32)")(Self(this), index));
}

rt::Ref<System::Collections::IEnumerator> Transform::GetEnumerator()
{
    return rt::Ref<System::Collections::IEnumerator>(rt::New<TransformEnumerator>(rt::Ref<Transform>(this)));
}

void TransformEnumerator::Ctor(rt::Ref<Transform> outerTransform)
{
    currentIndex = -1;
    outer = outerTransform;
}

bool TransformEnumerator::MoveNext()
{
    const int32_t count = outer->get_childCount();
    currentIndex = currentIndex + 1;
    return currentIndex < count;
}

rt::Ref<System::Object> TransformEnumerator::get_Current()
{
    return rt::Ref<System::Object>(outer->GetChild(currentIndex).Get());
}

void TransformEnumerator::Reset()
{
    currentIndex = -1;
}
}  // namespace ZeruzEngine

ZERUZ_REGISTER(ZeruzEngine::Space)
ZERUZ_REGISTER(ZeruzEngine::Transform)
ZERUZ_REGISTER(ZeruzEngine::TransformEnumerator)
