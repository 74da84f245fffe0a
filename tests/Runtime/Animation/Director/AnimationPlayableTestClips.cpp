// The clip side of the test rig, and the object model the clips need.
#include <gtest/gtest.h>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationClipBuild.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/HumanTrait/HumanTrait.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "tests/Runtime/Animation/Director/AnimationPlayableTestRig.h"
#include "tests/Runtime/Animation/Director/AnimationPlayableTestSupport.h"

namespace animplaytest
{
namespace
{
class PlayableClipEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterAnimationClipClass();
        RegisterAnimatorControllerClass();
        InitializeObjectModel();
        BuildMuscleBindingTable();
    }
    void TearDown() override
    {
        ReleaseMuscleBindingTable();
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
[[maybe_unused]] testing::Environment* const s_PlayableClipEnvironment = testing::AddGlobalTestEnvironment(new PlayableClipEnvironment);

AnimationCurve RigLinearCurve(float length, float from, float to)
{
    const float slope = length > 0.0f ? (to - from) / length : 0.0f;
    Keyframe a(0.0f, from), b(length, to);
    a.inSlope = a.outSlope = b.inSlope = b.outSlope = slope;
    Keyframe keys[2] = {a, b};
    AnimationCurve curve;
    curve.Assign(keys, length > 0.0f ? 2 : 1);
    return curve;
}
}  // namespace

uint32_t RigPathHash(const std::string& path)
{
    return HashClipBindingPath(core::string(path.c_str()));
}

AnimationClip* Rig::MakeClip(const std::vector<std::pair<int, std::pair<float, float>>>& floats, float length, bool loop,
                             const std::vector<std::pair<int, std::pair<float, float>>>& positionsX)
{
    AnimationClip* clip =
        static_cast<AnimationClip*>(Object::Produce(TypeOf<AnimationClip>(), TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateObjectDefault));
    for (const auto& [index, values] : floats)
        clip->AddFloatCurve(RigLinearCurve(length, values.first, values.second), ("f" + std::to_string(index)).c_str(), TypeOf<NamedObject>(),
                            "m_Value");
    for (const auto& [index, values] : positionsX)
    {
        const float slope = length > 0.0f ? (values.second - values.first) / length : 0.0f;
        KeyframeTpl<Vector3f> a, b;
        a.time = 0.0f;
        a.value = Vector3f(values.first, 0.0f, 0.0f);
        b.time = length;
        b.value = Vector3f(values.second, 0.0f, 0.0f);
        a.inSlope = a.outSlope = b.inSlope = b.outSlope = Vector3f(slope, 0.0f, 0.0f);
        KeyframeTpl<Vector3f> keys[2] = {a, b};
        AnimationCurveVec3 curve;
        curve.Assign(keys, length > 0.0f ? 2 : 1);
        clip->AddPositionCurve(curve, ("p" + std::to_string(index)).c_str());
    }
    clip->GetSettings().loopTime = loop;
    clip->GetSettings().startTime = 0.0f;
    clip->GetSettings().stopTime = length;
    clip->BuildRuntimeClip();

    // Each binding of the clip to the rig's value on the same path.
    std::vector<AnimationClipValueBinding> bound;
    uint32_t offset = 0;
    for (const GenericBinding& b : clip->GetBindingConstant().genericBindings)
    {
        AnimationClipValueBinding v;
        v.offset = offset;
        const bool position = b.typeID == kClipBuildTransformTypeID && b.attribute == kBindTransformPosition;
        v.type = position ? kAnimationPositionValue : kAnimationFloatValue;
        for (const AnimationGenericBindingEntry& g : impl->generic)
            if (g.pathHash == b.path && int32_t(g.type) == v.type)
                v.index = int32_t(g.index);
        bound.push_back(v);
        offset += position ? 3 : 1;
    }
    impl->clips.push_back(clip);
    impl->clipValues.push_back(bound);
    impl->clipEntries.clear();
    for (size_t i = 0; i < impl->clips.size(); ++i)
        impl->clipEntries.push_back({impl->clips[i], impl->clipValues[i].data(), uint32_t(impl->clipValues[i].size()), 0});
    constant.clipBindings = impl->clipEntries.data();
    constant.clipBindingCount = uint32_t(impl->clipEntries.size());
    return clip;
}

void Rig::AddEvent(AnimationClip* clip, float time, const char* name)
{
    AnimationEvent e;
    e.time = time;
    e.functionName = name;
    clip->AddEvent(e);
    clip->BuildRuntimeClip();
}

void Rig::Impl::DestroyClips()
{
    for (AnimationClip* clip : clips)
        DestroySingleObject(clip);
    clips.clear();
}
}  // namespace animplaytest
