/*
 * Builds the clips, curves and animated objects the legacy animation tests run on, and records the
 * events that playing states fire. Recording goes through a global handler: a living EventRecorder
 * installs it, and each fired event is stored there before the test's own action runs. Clips come
 * from MakeClip and are handed to MakeAnimated, which refers to them by instance ID; the test
 * destroys clips and game objects itself.
 */
#include "tests/Runtime/Animation/Legacy/LegacyAnimationTestSupport.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "tests/Runtime/Graphics/Renderer/RendererTestSupport.h"

namespace legacytest
{
namespace
{
void RegisterLegacyTestClasses(void*)
{
    RegisterAnimationClipClass();
    RegisterAnimationClass();
}
// Before the renderer environment initialises the object model.
ZERUZ_STATIC_INITIALIZER(s_LegacyTestClasses, &RegisterLegacyTestClasses, nullptr, 5, nullptr);

// One slot for all tests, so only one recorder may live at a time: a second would take over the
// events, and the end of either clears the slot and the handler for both.
EventRecorder* g_Recorder = nullptr;

void RecordLegacyEvent(const AnimationEvent& event, AnimationState& state, Animation* owner)
{
    if (g_Recorder == nullptr)
        return;
    // Stored before the action runs, so a callback that changes the state's time or speed cannot
    // alter the entry. The time is the event's own place in the clip, not the state's play time.
    g_Recorder->fired.emplace_back(state.GetName().c_str(), event.time);
    if (g_Recorder->action != nullptr)
        g_Recorder->action(state, owner);
}
}  // namespace

EventRecorder::EventRecorder()
{
    g_Recorder = this;
    SetLegacyAnimationEventHandler(&RecordLegacyEvent);
}

EventRecorder::~EventRecorder()
{
    g_Recorder = nullptr;
    SetLegacyAnimationEventHandler(nullptr);
}

AnimationCurve ConstantCurve(float value, float length)
{
    // Equal values with flat slopes keep the curve at one value throughout; the second key is
    // there to give it its length.
    Keyframe keys[2] = {Keyframe(0.0f, value), Keyframe(length, value)};
    for (Keyframe& k : keys)
        k.inSlope = k.outSlope = 0.0f;
    AnimationCurve curve;
    curve.Assign(keys, 2);
    return curve;
}

AnimationCurveVec3 ConstantVectorCurve(const Vector3f& value, float length)
{
    KeyframeTpl<Vector3f> keys[2];
    for (int i = 0; i < 2; ++i)
    {
        keys[i].time = i == 0 ? 0.0f : length;
        keys[i].value = value;
        keys[i].inSlope = keys[i].outSlope = Vector3f(0.0f, 0.0f, 0.0f);
    }
    AnimationCurveVec3 curve;
    curve.Assign(keys, 2);
    return curve;
}

// The length reaches the clip only through the position curves, so with an empty positions list it
// has no effect. The caller owns the result and ends it with DestroyClip.
AnimationClip* MakeClip(const char* name, const std::vector<std::pair<std::string, Vector3f>>& positions, float length,
    const std::vector<float>& eventTimes, bool legacy)
{
    AnimationClip* clip = static_cast<AnimationClip*>(Object::Produce(TypeOf<AnimationClip>(), TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateObjectDefault));
    clip->SetName(name);
    clip->SetLegacy(legacy);
    for (const auto& [path, value] : positions)
        clip->AddPositionCurve(ConstantVectorCurve(value, length), core::string(path.c_str()));
    for (float t : eventTimes)
    {
        AnimationEvent e;
        e.time = t;
        // All events share one function name; tests tell them apart by their time.
        e.functionName = "OnStep";
        clip->AddEvent(e);
    }
    return clip;
}

Animation* MakeAnimated(const char* name, const std::vector<AnimationClip*>& clips)
{
    GameObject* go = renderertest::MakeObject(name, {"Animation"});
    Animation* animation = go->QueryComponent<Animation>();
    for (AnimationClip* clip : clips)
    {
        PPtr<AnimationClip> ref;
        // A null clip still adds an entry, with ID 0, so the list keeps the size and order of the
        // input.
        ref.m_InstanceID = clip != nullptr ? clip->GetInstanceID() : 0;
        animation->m_Animations.push_back(ref);
    }
    return animation;
}

Transform* MakeChild(Transform& parent, const char* name, const std::vector<const char*>& components)
{
    GameObject* go = renderertest::MakeObject(name, components);
    Transform* t = go->QueryComponent<Transform>();
    t->SetParent(&parent, 0);
    return t;
}

void DestroyGameObject(GameObject* go) { renderertest::DestroyObjectTree(go); }

void DestroyClip(AnimationClip* clip) { DestroySingleObject(clip); }
}  // namespace legacytest
