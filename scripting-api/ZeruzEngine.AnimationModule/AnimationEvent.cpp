/*
 * Builds managed animation events in two ways: empty ones through the constructor, and filled ones
 * from an engine event and its sender. The filling function reaches the engine through a static
 * two-entry table, which pairs it with a lookup of the managed class. A static initializer
 * installs that table, and its counterpart sets the engine's pointer back to null, so events are
 * converted through it only between those two points.
 */
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationEvent.h"

#include <cstring>

#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"

#include "Runtime/Animation/AnimationEventDispatch.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Mono/ScriptingWrappers.h"

ZERUZ_REGISTER(ZeruzEngine::AnimatorStateInfo)
ZERUZ_REGISTER(ZeruzEngine::AnimatorClipInfo)
ZERUZ_REGISTER(ZeruzEngine::AnimationEvent)

void ZeruzEngine::AnimationEvent::Ctor()
{
    m_Time = 0.0f;
    m_FunctionName = rt::NewString("", 0);
    m_StringParameter = rt::NewString("", 0);
    m_ObjectReferenceParameter = nullptr;
    m_FloatParameter = 0.0f;
    m_IntParameter = 0;
    m_MessageOptions = 0;
    m_Source = 0;
    m_StateSender = nullptr;
}

ScriptingObjectPtr ToManagedAnimationEvent(const ::AnimationEvent& event, const AnimationEventSender& sender)
{
    ZeruzEngine::AnimationEvent* managed = rt::New<ZeruzEngine::AnimationEvent>();
    managed->m_Time = event.time;
    managed->m_FunctionName = rt::NewString(event.functionName.c_str(), event.functionName.size());
    managed->m_StringParameter = rt::NewString(event.data.c_str(), event.data.size());
    // The event stores an instance ID, not a pointer, so the target is looked up now; an ID that
    // finds nothing gives a null reference.
    Object* target = Object::IDToPointer(event.objectReferenceParameter.m_InstanceID);
    managed->m_ObjectReferenceParameter =
        rt::Ref<ZeruzEngine::Object>(static_cast<ZeruzEngine::Object*>(target != nullptr ? GetOrCreateScriptingWrapper(target) : nullptr));
    managed->m_FloatParameter = event.floatParameter;
    managed->m_IntParameter = event.intParameter;
    managed->m_MessageOptions = event.messageOptions;
    // The legacy state wins over the clip record, and the clip record, not the state record,
    // decides 2: a sender with both a legacy state and a clip gives 1.
    managed->m_Source = sender.legacyState != nullptr ? 1 : (sender.animatorClipInfo != nullptr ? 2 : 0);
    managed->m_StateSender = nullptr;
    if (sender.legacyState != nullptr)
        managed->m_StateSender = rt::Ref<System::Object>(static_cast<System::Object*>(
            GetOrCreateTrackedReferenceWrapper(sender.legacyState, rt::ClassOf<ZeruzEngine::AnimationState>())));
    // Both records are zeroed first because either copy below may be skipped.
    managed->m_AnimatorStateInfo = ZeruzEngine::AnimatorStateInfo{};
    managed->m_AnimatorClipInfo = ZeruzEngine::AnimatorClipInfo{};
    // The raw copy takes its size from the managed struct, so the engine's record must have the
    // same field layout.
    if (sender.animatorStateInfo != nullptr)
        std::memcpy(static_cast<void*>(&managed->m_AnimatorStateInfo), sender.animatorStateInfo, sizeof managed->m_AnimatorStateInfo);
    if (sender.animatorClipInfo != nullptr)
        std::memcpy(static_cast<void*>(&managed->m_AnimatorClipInfo), sender.animatorClipInfo, sizeof managed->m_AnimatorClipInfo);
    return managed;
}

namespace
{
ScriptingClassPtr ManagedAnimationEventClass()
{
    return rt::ClassOf<ZeruzEngine::AnimationEvent>();
}

const ManagedAnimationEventMaker s_ManagedAnimationEventMaker = {&ManagedAnimationEventClass, &ToManagedAnimationEvent};

// A program that carries the managed animation module hands event methods
// that take the managed event a filled one.
void InstallManagedAnimationEventMaker(void*)
{
    SetManagedAnimationEventMaker(&s_ManagedAnimationEventMaker);
}

void RemoveManagedAnimationEventMaker(void*)
{
    SetManagedAnimationEventMaker(nullptr);
}
}  // namespace

ZERUZ_STATIC_INITIALIZER(s_ManagedAnimationEventMakerInit, InstallManagedAnimationEventMaker, RemoveManagedAnimationEventMaker, 0, nullptr);
