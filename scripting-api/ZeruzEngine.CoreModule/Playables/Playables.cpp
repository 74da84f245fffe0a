#include "scripting-api/ZeruzEngine.CoreModule/Playables/Playables.h"

#include <cstring>
#include <limits>

namespace ZeruzEngine::Playables
{
const Playable Playable::m_NullPlayable{PlayableHandle::get_Null()};
const PlayableOutputHandle PlayableOutputHandle::m_Null{};
const PlayableOutput PlayableOutput::m_NullPlayableOutput{PlayableOutputHandle{}};
const double PlayableOutputBinding::DefaultDuration = std::numeric_limits<double>::infinity();
Ref<rt::Array<PlayableOutputBinding>> PlayableOutputBinding::None;

bool PlayableOutputHandle::Equals(const System::Object* p) const
{
    return p != nullptr && p->rt_class == rt::ClassOf<PlayableOutputHandle>() &&
           CompareVersion(*this, rt::Unbox<PlayableOutputHandle>(const_cast<System::Object*>(p)));
}

Ref<System::Object> PlayableBehaviour::Clone()
{
    // Same class, same field bytes: the references are shared, not copied.
    System::Object* copy = rt::NewObject(rt_class);
    const size_t size = rt_class->instanceSize;
    if (size > 16)
        std::memcpy(reinterpret_cast<char*>(copy) + 16, reinterpret_cast<const char*>(this) + 16, size - 16);
    return copy;
}

PlayableOutput CreateOutputMethod::Invoke(PlayableGraph graph, Ref<System::String> name)
{
    void* slots[2] = {&graph, name.GetObject()};
    PlayableOutput result;
    const int32_t count = Delegates::HandlerCount(this);
    for (int32_t i = 0; i < count; ++i)
    {
        System::Delegate* handler = Delegates::Handler(this, i);
        System::Object* boxed = handler->method->invoke(handler->m_target.Get(), slots);
        result = boxed != nullptr ? rt::Unbox<PlayableOutput>(boxed) : PlayableOutput::get_Null();
    }
    return result;
}

PlayableOutput PlayableOutputBinding::CreateOutput(PlayableGraph graph) const
{
    if (m_CreateOutputMethod.Get() == nullptr)
        Api::RaiseNullReference();
    return m_CreateOutputMethod->Invoke(graph, m_StreamName);
}

Ref<rt::Array<PlayableOutputBinding>> PlayableAsset::get_outputs()
{
    if (PlayableOutputBinding::None.Get() == nullptr)
        PlayableOutputBinding::None = rt::NewArray<PlayableOutputBinding>(0);
    return PlayableOutputBinding::None;
}

void PlayableAsset::Internal_CreatePlayable(Ref<PlayableAsset> asset, PlayableGraph graph, Ref<GameObject> go, System::IntPtr destination)
{
    // A destroyed asset compares equal to null and is never called.
    const Playable result = asset ? asset->CreatePlayable(graph, go) : Playable::get_Null();
    std::memcpy(destination.m_value, &result, sizeof result);
}

void PlayableAsset::Internal_GetPlayableAssetDuration(Ref<PlayableAsset> asset, System::IntPtr destination)
{
    if (asset.Get() == nullptr)
        Api::RaiseNullReference();
    const double duration = asset.Get()->get_duration();
    std::memcpy(destination.m_value, &duration, sizeof duration);
}
}  // namespace ZeruzEngine::Playables

ZERUZ_REGISTER(ZeruzEngine::Playables::Playable)
ZERUZ_REGISTER(ZeruzEngine::Playables::PlayableOutputHandle)
ZERUZ_REGISTER(ZeruzEngine::Playables::PlayableOutput)
ZERUZ_REGISTER(ZeruzEngine::Playables::PlayableGraph)
ZERUZ_REGISTER(ZeruzEngine::Playables::FrameData)
ZERUZ_REGISTER(ZeruzEngine::Playables::IPlayableBehaviour)
ZERUZ_REGISTER(ZeruzEngine::Playables::PlayableBehaviour)
ZERUZ_REGISTER(ZeruzEngine::Playables::CreateOutputMethod)
ZERUZ_REGISTER(ZeruzEngine::Playables::PlayableOutputBinding)
ZERUZ_REGISTER(ZeruzEngine::Playables::PlayableAsset)
ZERUZ_REGISTER(ZeruzEngine::Experimental::Playables::CameraPlayable)
ZERUZ_REGISTER(ZeruzEngine::Experimental::Playables::MaterialEffectPlayable)
ZERUZ_REGISTER(ZeruzEngine::Experimental::Playables::TextureMixerPlayable)
