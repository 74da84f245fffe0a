// Shared pieces of the legacy animation tests: clips built with the clip's
// own curve operations, game objects with an Animation component, a log
// capture and a recorder of the events states fire.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/Transform.h"

namespace legacytest
{
struct LogCapture
{
    std::vector<std::string> messages;
    static void Capture(const LogEntry& entry, void* user) { static_cast<LogCapture*>(user)->messages.push_back(entry.message); }
    LogCapture() { RegisterLogCallback(static_cast<LogCallbackFunc>(&Capture), this); }
    ~LogCapture() { UnregisterLogCallback(static_cast<LogCallbackFunc>(&Capture), this); }
    size_t Count(const std::string& text) const
    {
        size_t n = 0;
        for (const std::string& m : messages)
            n += m.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
};

// Records "<state>@<event time>" for every event fired, and runs an
// optional action from inside the callback.
struct EventRecorder
{
    std::vector<std::pair<std::string, float>> fired;
    void (*action)(AnimationState& state, Animation* owner) = nullptr;
    EventRecorder();
    ~EventRecorder();
};

// A legacy clip with a constant position curve per (path, value) and the
// given events; its range is 0 to length.
AnimationClip* MakeClip(const char* name, const std::vector<std::pair<std::string, Vector3f>>& positions, float length = 1.0f,
    const std::vector<float>& eventTimes = {}, bool legacy = true);
AnimationCurve ConstantCurve(float value, float length = 1.0f);
AnimationCurveVec3 ConstantVectorCurve(const Vector3f& value, float length = 1.0f);

// An active game object with a transform and an Animation component
// holding the clips (states not yet made).
Animation* MakeAnimated(const char* name, const std::vector<AnimationClip*>& clips);
// An active child game object under the parent transform.
Transform* MakeChild(Transform& parent, const char* name, const std::vector<const char*>& components = {});
void DestroyGameObject(GameObject* go);
void DestroyClip(AnimationClip* clip);
}  // namespace legacytest
