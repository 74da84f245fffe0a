// 100 legacy Animation components, each cross-fading between three states
// whose clips hold 30 transform curves (position, rotation and scale of ten
// transforms), against evaluating the same curves with the curves' own
// Evaluate, mixing them over the same fades and writing the
// transforms in a plain loop,
// measured in the same run; the cost ratio is printed at the end.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr int kLegacyBenchComponents = 100;
constexpr int kLegacyBenchBones = 10;
constexpr int kLegacyBenchClips = 3;
// The plain loop's frame counts rest on this step: 30 frames are the half second between fades and
// 15 frames are the 0.25 s fade. Changing it means changing those numbers too.
constexpr double kLegacyBenchFrame = 1.0 / 60.0;

// Five keys a quarter second apart cover 0 to 1 s. With phase 0 and scale 1, the key at 0.25 s has
// v = sin(1) = 0.841 and the value (0.841, 1.421, -0.841).
AnimationCurveVec3 LegacyBenchVectorCurve(float phase, float scale)
{
    std::vector<KeyframeTpl<Vector3f>> keys(5);
    for (int i = 0; i < 5; ++i)
    {
        keys[i].time = 0.25f * float(i);
        const float v = scale * std::sin(phase + float(i));
        keys[i].value = Vector3f(v, 1.0f + 0.5f * v, -v);
        keys[i].inSlope = keys[i].outSlope = Vector3f(0.1f, 0.2f, 0.3f);
    }
    AnimationCurveVec3 curve;
    curve.Assign(keys.data(), keys.size());
    return curve;
}

AnimationCurveQuat LegacyBenchRotationCurve(float phase)
{
    std::vector<KeyframeTpl<Quaternionf>> keys(5);
    for (int i = 0; i < 5; ++i)
    {
        keys[i].time = 0.25f * float(i);
        // Half the angle, as a quaternion needs: each key is a unit rotation about y, one radian
        // further than the key before.
        const float a = 0.5f * (phase + float(i));
        keys[i].value = Quaternionf(0.0f, std::sin(a), 0.0f, std::cos(a));
        keys[i].inSlope = keys[i].outSlope = Quaternionf(0.0f, 0.0f, 0.0f, 0.0f);
    }
    AnimationCurveQuat curve;
    curve.Assign(keys.data(), keys.size());
    return curve;
}

// Both benchmarks use this one scene. The three clips are shared by all the components, and
// bones[i] holds the child transforms of actor i in curve order.
struct LegacyBenchWorld
{
    std::vector<AnimationClip*> clips;
    std::vector<Animation*> animations;
    std::vector<std::vector<Transform*>> bones;
    LegacyBenchWorld()
    {
        // Types are registered before the object model is initialised, and the clips and game
        // objects are produced only after that.
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTransformClasses();
        RegisterAnimationClipClass();
        RegisterAnimationClass();
        InitializeObjectModel();
        const char* names[kLegacyBenchClips] = {"Walk", "Run", "Jump"};
        for (int c = 0; c < kLegacyBenchClips; ++c)
        {
            AnimationClip* clip = static_cast<AnimationClip*>(Object::Produce(TypeOf<AnimationClip>(), TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateObjectDefault));
            clip->SetName(names[c]);
            clip->SetLegacy(true);
            clip->SetWrapMode(2);
            for (int b = 0; b < kLegacyBenchBones; ++b)
            {
                // The path must match the names given to the child transforms below. Curves are
                // added in bone order because the plain loop takes curve b for bone b.
                const core::string path(("Bone" + std::to_string(b)).c_str());
                // The phase depends on both clip and bone, so the curves differ and a fade mixes
                // values that are not the same.
                clip->AddPositionCurve(LegacyBenchVectorCurve(float(c * 7 + b), 1.0f), path);
                clip->AddRotationCurve(LegacyBenchRotationCurve(float(c * 3 + b)), path);
                clip->AddScaleCurve(LegacyBenchVectorCurve(float(c + b), 0.1f), path);
            }
            clips.push_back(clip);
        }
        for (int i = 0; i < kLegacyBenchComponents; ++i)
        {
            GameObject* go = CreateGameObjectWithComponents(("Actor" + std::to_string(i)).c_str(), {"Transform", "Animation"});
            Transform* root = go->QueryComponent<Transform>();
            std::vector<Transform*> list;
            for (int b = 0; b < kLegacyBenchBones; ++b)
            {
                GameObject* bone = CreateGameObjectWithComponents(("Bone" + std::to_string(b)).c_str(), {"Transform"});
                Transform* t = bone->QueryComponent<Transform>();
                t->SetParent(root, 0);
                list.push_back(t);
            }
            bones.push_back(list);
            Animation* a = go->QueryComponent<Animation>();
            for (AnimationClip* clip : clips)
            {
                PPtr<AnimationClip> ref;
                // The components refer to the clips by instance ID, so 100 actors play the same
                // three clip objects and no curve data is duplicated here.
                ref.m_InstanceID = clip->GetInstanceID();
                a->m_Animations.push_back(ref);
            }
            // CrossFade finds its state by name, so it comes after the clips have been listed. The
            // zero fade length starts Walk without a blend, which the plain loop matches by not
            // fading before its first switch.
            a->CrossFade("Walk", 0.0f, kStopSameLayer);
            animations.push_back(a);
        }
    }
};

LegacyBenchWorld& GetLegacyBenchWorld()
{
    static LegacyBenchWorld s_World;
    return s_World;
}

void BM_LegacyAnimationCrossFades(benchmark::State& state)
{
    LegacyBenchWorld& w = GetLegacyBenchWorld();
    const char* names[kLegacyBenchClips] = {"Walk", "Run", "Jump"};
    // Time is simulated and advances by one fixed frame per iteration, so the animated work does
    // not depend on how fast the machine runs.
    double now = 0.0;
    int frame = 0;
    for (auto _ : state)
    {
        now += kLegacyBenchFrame;
        ++frame;
        // A new cross-fade every half second, staggered over the actors.
        for (int i = 0; i < kLegacyBenchComponents; ++i)
        {
            // Adding i staggers the actors, so each frame starts 3 or 4 fades instead of 100 at
            // once. Actor 0 goes to Run at frame 30, Jump at 60 and Walk at 90. The fade is
            // requested before the update, so it takes part in the same frame.
            if ((frame + i) % 30 == 0)
                w.animations[size_t(i)]->CrossFade(names[((frame + i) / 30) % kLegacyBenchClips], 0.25f, kStopSameLayer);
            w.animations[size_t(i)]->UpdateAnimation(now);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLegacyBenchComponents);
}

// The same curves the components blend: the clip faded in and, for the
// 15 frames of each fade, the clip faded out, mixed by the fade's weight.
void BM_PlainCurveLoop(benchmark::State& state)
{
    // The same scene as the component benchmark, so both write to the same transforms.
    LegacyBenchWorld& w = GetLegacyBenchWorld();
    int frame = 0;
    for (auto _ : state)
    {
        ++frame;
        for (int i = 0; i < kLegacyBenchComponents; ++i)
        {
            const int phase = (frame + i) % 30;
            // For frame + i = 65 the quotient is 2, so Jump fades in and Run, at (2 + 2) % 3 = 1,
            // fades out. The phase is 5, which gives win = 0.333, t = 0.083 and tout = 0.583.
            // Adding kLegacyBenchClips - 1 steps back one clip without going negative.
            AnimationClip& in = *w.clips[size_t(((frame + i) / 30) % kLegacyBenchClips)];
            AnimationClip& out = *w.clips[size_t(((frame + i) / 30 + kLegacyBenchClips - 1) % kLegacyBenchClips)];
            // Before the first switch at 30 there is no earlier clip to fade out, so Walk plays
            // alone at full weight.
            const bool fading = phase < 15 && frame + i >= 30;
            const float win = fading ? float(phase) / 15.0f : 1.0f;
            // The states' own times: the clip faded in started with its fade,
            // the one fading out half a second earlier.
            const float t = float(phase) * float(kLegacyBenchFrame);
            const float tout = t + 0.5f;
            const std::vector<Transform*>& bones = w.bones[size_t(i)];
            for (int b = 0; b < kLegacyBenchBones; ++b)
            {
                Transform* bone = bones[size_t(b)];
                Vector3f p = const_cast<AnimationCurveVec3&>(in.GetPositionCurves()[size_t(b)].curve).Evaluate(t);
                Quaternionf q = const_cast<AnimationCurveQuat&>(in.GetRotationCurves()[size_t(b)].curve).Evaluate(t);
                Vector3f s = const_cast<AnimationCurveVec3&>(in.GetScaleCurves()[size_t(b)].curve).Evaluate(t);
                if (fading)
                {
                    const float wout = 1.0f - win;
                    p = p * win + const_cast<AnimationCurveVec3&>(out.GetPositionCurves()[size_t(b)].curve).Evaluate(tout) * wout;
                    Quaternionf q2 = const_cast<AnimationCurveQuat&>(out.GetRotationCurves()[size_t(b)].curve).Evaluate(tout);
                    // Opposite signs can stand for nearly the same rotation and would cancel in
                    // the weighted sum, so q2 is moved to the side of q first.
                    if (Dot(q, q2) < 0.0f)
                        q2 = -q2;
                    // A weighted sum of two unit quaternions is generally shorter than 1, so it is
                    // scaled back before it is written as a rotation.
                    q = Normalize(q * win + q2 * wout);
                    s = s * win + const_cast<AnimationCurveVec3&>(out.GetScaleCurves()[size_t(b)].curve).Evaluate(tout) * wout;
                }
                bone->SetLocalPositionWithExtra(p, 0);
                bone->SetLocalRotationWithExtra(q, 0);
                bone->SetLocalScaleWithExtra(s, 0);
            }
            // All ten bones share one parent, so the changes are queued once per actor, after the
            // last bone has been written.
            bones[0]->GetParent()->QueueChanges();
        }
        benchmark::ClobberMemory();
    }
    // One item is one actor for one frame, as in the component benchmark; the ratio in main
    // depends on both counting alike.
    state.SetItemsProcessed(int64_t(state.iterations()) * kLegacyBenchComponents);
}

// Stores the item rates by run name while still printing the usual table, since the ratio needs
// both benchmarks to be done.
class LegacyRatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
        {
            auto it = r.counters.find("items_per_second");
            if (it != r.counters.end())
                rates[r.benchmark_name()] = it->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> rates;
};
}  // namespace

BENCHMARK(BM_LegacyAnimationCrossFades);
BENCHMARK(BM_PlainCurveLoop);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    LegacyRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Cost is the inverse of rate, so the cost ratio is plain / legacy: 2 million actors per
    // second against 3 million in the plain loop prints 1.5. If either run is missing its rate
    // reads as 0 and nothing is printed.
    const double legacy = reporter.rates["BM_LegacyAnimationCrossFades"], plain = reporter.rates["BM_PlainCurveLoop"];
    if (legacy > 0 && plain > 0)
        std::printf("Legacy animation: cost / plain curve loop %.3f\n", plain / legacy);
    benchmark::Shutdown();
    return 0;
}
