/*
 * Checks how the curves of an AnimationClip become the constant that is played, and how the clip
 * reports its range, events, speed and changes. The helpers build curves from short key lists, and
 * a log recorder catches what a build says. Most tests follow the same path: make a clip, add
 * curves, call BuildRuntimeClip, then look at the constant, the bindings or the log. A build sorts
 * curves into streamed, dense and constant groups, in this value order, and many expected indices
 * rest on it. It also samples weighted segments into plain keys, and refuses a clip when that
 * would take too many.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationClipBuild.h"
#include "Runtime/Animation/HumanTrait/HumanTrait.h"
#include "Runtime/Animation/kinema/clipsampling.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "tests/Runtime/Animation/Clips/fuzz/AnimationClipFuzzSupport.h"

namespace
{
// Sets up the object model once and then the muscle binding table, whose names some tests use for
// animator curves. The table is released before the model shuts down.
class ClipTestEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterAnimationClipClass();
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
[[maybe_unused]] testing::Environment* const s_ClipEnvironment = testing::AddGlobalTestEnvironment(new ClipTestEnvironment);

// Records log entries for as long as it is in scope. It registers its own address as the
// callback's user pointer, so it must stay where it was made, and the destructor must pass the
// same pair to unregister.
struct ClipTestLog
{
    std::vector<std::string> messages;
    // Runs parallel to messages: entry i holds the mode and the context's instance ID of message
    // i.
    std::vector<std::pair<int, int>> modesAndContexts;
    static void Capture(const LogEntry& entry, void* user)
    {
        ClipTestLog& log = *static_cast<ClipTestLog*>(user);
        log.messages.push_back(entry.message);
        log.modesAndContexts.emplace_back(entry.mode, entry.instanceID);
    }
    ClipTestLog() { RegisterLogCallback(static_cast<LogCallbackFunc>(&Capture), this); }
    ~ClipTestLog() { UnregisterLogCallback(static_cast<LogCallbackFunc>(&Capture), this); }
};

// Gives each key the same slope on both sides. With the default 0 the curve is level at its keys;
// a straight line from (0, 0) to (1, 2) needs slope 2.
AnimationCurve ClipTestFloatCurve(const std::vector<std::pair<float, float>>& keys, float slope = 0.0f)
{
    std::vector<Keyframe> k;
    for (const auto& [t, v] : keys)
    {
        Keyframe key(t, v);
        key.inSlope = slope;
        key.outSlope = slope;
        k.push_back(key);
    }
    AnimationCurve curve;
    curve.Assign(k.data(), k.size());
    return curve;
}

// Sets just time and value and leaves slopes and weights at the key type's defaults.
AnimationCurveVec3 ClipTestVectorCurve(const std::vector<std::pair<float, Vector3f>>& keys)
{
    std::vector<KeyframeTpl<Vector3f>> k;
    for (const auto& [t, v] : keys)
    {
        KeyframeTpl<Vector3f> key;
        key.time = t;
        key.value = v;
        k.push_back(key);
    }
    AnimationCurveVec3 curve;
    curve.Assign(k.data(), k.size());
    return curve;
}

AnimationClip* ClipTestNewClip()
{
    return static_cast<AnimationClip*>(Object::Produce(TypeOf<AnimationClip>(), TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateObjectDefault));
}
}  // namespace

TEST(AnimationClipBuildTests, CurvesGoToTheGroupTheirSizeAndSpacingChoose)
{
    const float inf = std::numeric_limits<float>::infinity();
    // 400 keys at 1/40 s, so 0.025 s apart and closer than a frame of 1/30 s. Sampling once a
    // frame would miss keys, and the curve must be streamed.
    std::vector<std::pair<float, float>> spaced1010;
    for (int i = 0; i < 400; ++i)
        spaced1010.push_back({float(i) / 40.0f, std::sin(float(i))});
    // 101 keys at 0.1 s, three frames apart at 30 frames a second. The sine keeps the values
    // changing, so the curve cannot count as constant.
    std::vector<std::pair<float, float>> spaced101;
    for (int i = 0; i <= 100; ++i)
        spaced101.push_back({float(i) * 0.1f, std::sin(float(i))});
    AnimationCurve stepped = ClipTestFloatCurve(spaced101, 1.0f);
    // An infinite slope marks a step. The keys are those of the dense case, so this one slope is
    // what moves the curve to the streamed group.
    stepped.GetKey(0).outSlope = inf;
    struct Case
    {
        const char* name;
        AnimationCurve curve;
        // The group expected at 30 frames a second. Two keys over 10 s stream, for instance, where
        // a dense form would need about 300 samples.
        int group;
    } cases[] = {
        {"flat", ClipTestFloatCurve({{0.0f, 2.0f}, {1.0f, 2.0f}}), kClipGroupConstant},
        {"two keys over 10 s", ClipTestFloatCurve({{0.0f, 0.0f}, {10.0f, 1.0f}}), kClipGroupStreamed},
        {"keys closer than a frame", ClipTestFloatCurve(spaced1010, 1.0f), kClipGroupStreamed},
        {"keys a tenth of a second apart", ClipTestFloatCurve(spaced101, 1.0f), kClipGroupDense},
        {"stepped first key", stepped, kClipGroupStreamed},
        {"no keys", AnimationCurve(), kClipGroupRejected},
    };
    for (Case& c : cases)
        EXPECT_EQ(ClassifyFloatCurve(c.curve, 30.0f, false), c.group) << c.name;
    // The same curve is dense in the table above; with the last argument true it is streamed
    // instead.
    EXPECT_EQ(ClassifyFloatCurve(ClipTestFloatCurve(spaced101, 1.0f), 30.0f, true), kClipGroupStreamed);

    const Vector3f p(1.0f, 2.0f, 3.0f);
    EXPECT_EQ(ClassifyVector3Curve(ClipTestVectorCurve({{0.0f, p}, {1.0f, p}}), 30.0f, false), kClipGroupConstant);
    EXPECT_EQ(ClassifyVector3Curve(ClipTestVectorCurve({{0.0f, p}, {1.0f, Vector3f(0, 0, 0)}}), 30.0f, false), kClipGroupStreamed);
}

// The curves are added as position, float, animator but stored by group. The float curve changes
// and is streamed as value 0; the position holds still and takes constant values 1 to 3; the
// animator curve follows as value 4.
TEST(AnimationClipBuildTests, BuildPlacesGroupsAndAnimatorCurvesInValueOrder)
{
    AnimationClip* clip = ClipTestNewClip();
    const Vector3f p(1.0f, 2.0f, 3.0f);
    clip->AddPositionCurve(ClipTestVectorCurve({{0.0f, p}, {1.0f, p}}), "");
    clip->AddFloatCurve(ClipTestFloatCurve({{0.0f, 0.0f}, {10.0f, 1.0f}}), "Child", TypeOf<NamedObject>(), "m_Value");
    const RuntimeTypeRecord* animator = GetOrCreateUnregisteredTypeRecord(kClipBuildAnimatorTypeID);
    const core::string muscle = GetMuscleBindingTable().names[20];
    clip->AddFloatCurve(ClipTestFloatCurve({{0.0f, 0.5f}, {1.0f, 0.5f}}), "", animator, muscle);
    clip->BuildRuntimeClip();

    const kinema::ClipMuscleConstant* constant = clip->GetRuntimeConstant();
    ASSERT_NE(constant, nullptr);
    EXPECT_GT(clip->GetRuntimeConstantSize(), 0u);
    // The position curve has an empty path, which means the root's own transform.
    EXPECT_TRUE(clip->HasGenericRootTransform());
    const kinema::Clip& data = *constant->m_Clip;
    EXPECT_EQ(data.m_StreamedClip.curveCount, 1u);
    ASSERT_EQ(data.m_ConstantClip.curveCount, 4u);
    // The constant data is 1, 2, 3, 0.5: the position's y at index 1 and the animator curve at
    // index 3.
    EXPECT_FLOAT_EQ(data.m_ConstantClip.data[1], 2.0f);
    EXPECT_FLOAT_EQ(data.m_ConstantClip.data[3], 0.5f);
    // One streamed value comes first, then the three position values.
    EXPECT_EQ(constant->m_IndexArray[20], 4);
    const dynamic_array<GenericBinding>& bindings = clip->GetBindingConstant().genericBindings;
    // Bindings count curves, not values: the position has one binding for its three values. They
    // follow the value order, so "Child" comes first although it was added second.
    ASSERT_EQ(bindings.size(), 3u);
    EXPECT_EQ(bindings[0].path, HashClipBindingPath("Child"));
    EXPECT_EQ(bindings[1].attribute, uint32_t(kBindTransformPosition));
    // An animator curve is bound by its slot.
    EXPECT_EQ(bindings[2].attribute, 20u);
    EXPECT_EQ(bindings[2].customType, kClipBuildAnimatorCurveCustomType);
    DestroySingleObject(clip);
}

// Four curves that cannot be bound, each for a reason of its own or with another text: a float
// curve on a Transform, two without a type, and an object curve without one. The build logs each
// and goes on.
TEST(AnimationClipBuildTests, UnbindableCurvesAreLoggedAndDropped)
{
    AnimationClip* clip = ClipTestNewClip();
    clip->SetName("walk");
    const RuntimeTypeRecord* transform = GetOrCreateUnregisteredTypeRecord(kClipBuildTransformTypeID);
    clip->AddFloatCurve(ClipTestFloatCurve({{0.0f, 0.0f}, {1.0f, 1.0f}}), "", transform, "m_LocalPosition.x");
    clip->AddFloatCurve(ClipTestFloatCurve({{0.0f, 0.0f}, {1.0f, 1.0f}}), "", nullptr, "speed");
    clip->AddFloatCurve(ClipTestFloatCurve({{0.0f, 0.0f}, {1.0f, 1.0f}}), "Arm", nullptr, "speed");
    PPtrCurve pptr;
    pptr.attribute = "sprite";
    pptr.curve.push_back(PPtrKeyframe{});
    clip->AddPPtrCurve(pptr);
    // Starts listening after the curves are added, so the count of four covers the build alone.
    ClipTestLog log;
    clip->BuildRuntimeClip();
    ASSERT_EQ(log.messages.size(), 4u);
    EXPECT_EQ(log.messages[0], "Cannot bind generic curve on Transform component, only position, rotation and scale curve are supported.");
    EXPECT_EQ(log.messages[1], "Can't use curve 'speed' in clip 'walk', because curve type is invalid.");
    EXPECT_EQ(log.messages[2], "Can't use curve 'speed' (Arm) in clip 'walk', because curve type is invalid.");
    // The texts are compared exactly. This one has two blanks after the name where the path would
    // stand, while a float curve without a path has one.
    EXPECT_EQ(log.messages[3], "Can't use curve 'sprite'  in clip 'walk', because curve type is invalid.");
    EXPECT_EQ(clip->GetRuntimeConstantSize(), 0u);
    DestroySingleObject(clip);
}

TEST(AnimationClipTests, RangeAndLegacyClips)
{
    AnimationClip* clip = ClipTestNewClip();
    // A clip without curves reports the range from 0 to 1 instead of an empty one.
    EXPECT_EQ(clip->GetRange(), std::make_pair(0.0f, 1.0f));
    // Set before the build, which then makes no constant: the pointer is null, not merely a
    // constant of size 0.
    clip->SetLegacy(true);
    clip->AddFloatCurve(ClipTestFloatCurve({{0.5f, 0.0f}, {3.0f, 1.0f}}), "", TypeOf<NamedObject>(), "m_Value");
    AnimationEvent late;
    late.time = 4.0f;
    clip->AddEvent(late);
    clip->BuildRuntimeClip();
    EXPECT_EQ(clip->GetRuntimeConstant(), nullptr);
    // The range starts at the first key, 0.5, and ends at the event at 4, which lies behind the
    // last key at 3.
    EXPECT_EQ(clip->GetRange(), std::make_pair(0.5f, 4.0f));
    DestroySingleObject(clip);
}

namespace
{
// The user pointer must be a vector of strings; the names are collected in the order of firing.
void ClipTestRecordEvent(const AnimationEvent& event, void* user)
{
    static_cast<std::vector<std::string>*>(user)->push_back(event.functionName.c_str());
}
}  // namespace

TEST(AnimationClipTests, EventsOfALoopingClipFireOncePerPass)
{
    AnimationClip* clip = ClipTestNewClip();
    clip->AddFloatCurve(ClipTestFloatCurve({{0.0f, 0.0f}, {1.0f, 1.0f}}), "", TypeOf<NamedObject>(), "m_Value");
    AnimationEvent atZero, atLate;
    atZero.functionName = "Zero";
    atLate.time = 0.8f;
    atLate.functionName = "Late";
    // Added later event first, so the expected order shows that firing goes by time and not by
    // order of adding.
    clip->AddEvent(atLate);
    clip->AddEvent(atZero);
    clip->GetSettings().loopTime = true;
    clip->BuildRuntimeClip();
    ASSERT_FLOAT_EQ(clip->GetLength(), 1.0f);

    std::vector<std::string> fired;
    AnimationClipEventRange range;
    // The clip is 1 s long, so going from 0.5 to 2.5 meets Late at 0.8, Zero at 1.0, Late at 1.8
    // and Zero at 2.0. By default the last pass leaves out its event at zero, which drops the
    // fourth.
    range.previousTime = 0.5f;
    range.currentTime = 2.5f;
    clip->FireEvents(range, &ClipTestRecordEvent, &fired);
    EXPECT_EQ(fired, (std::vector<std::string>{"Late", "Zero", "Late"}));

    fired.clear();
    range.keepEventAtZeroInLastPass = true;
    clip->FireEvents(range, &ClipTestRecordEvent, &fired);
    EXPECT_EQ(fired, (std::vector<std::string>{"Late", "Zero", "Late", "Zero"}));

    fired.clear();
    // The time now runs backwards from 0.9 to 0.1 and crosses just the event at 0.8. Taken as a
    // wrap past the end, it would have met Zero and not Late.
    range.previousTime = 0.9f;
    range.currentTime = 0.1f;
    clip->FireEvents(range, &ClipTestRecordEvent, &fired);
    EXPECT_EQ(fired, std::vector<std::string>{"Late"});
    DestroySingleObject(clip);
}

TEST(AnimationClipBuildTests, TheBuildMeasuresRootMotionFromTheCurves)
{
    AnimationClip* clip = ClipTestNewClip();
    // The root walks 2 units forward along z over the clip's one second.
    const RuntimeTypeRecord* animator = GetOrCreateUnregisteredTypeRecord(kClipBuildAnimatorTypeID);
    // Slope 2 at both keys makes a straight line from 0 to 2, so the speed is the same 2 units a
    // second throughout.
    clip->AddFloatCurve(ClipTestFloatCurve({{0.0f, 0.0f}, {1.0f, 2.0f}}, 2.0f), "", animator, "RootT.z");
    // A w of 1 that does not change stands for no rotation, hence the angular speed of 0 below.
    clip->AddFloatCurve(ClipTestFloatCurve({{0.0f, 1.0f}, {1.0f, 1.0f}}), "", animator, "RootQ.w");
    clip->BuildRuntimeClip();
    const kinema::ClipMuscleConstant* constant = clip->GetRuntimeConstant();
    ASSERT_NE(constant, nullptr);
    EXPECT_NEAR(constant->m_StopX.t.z - constant->m_StartX.t.z, 2.0f, 1e-4f);
    EXPECT_NEAR(constant->m_AverageSpeed.z, 2.0f, 1e-3f);
    EXPECT_NEAR(clip->GetAverageSpeed().z, 2.0f, 1e-3f);
    EXPECT_NEAR(clip->GetAverageAngularSpeed(), 0.0f, 1e-4f);
    EXPECT_NEAR(clip->GetApparentSpeed(), 2.0f, 1e-3f);
    ASSERT_EQ(constant->m_ValueArrayCount, 2u);
    // Value 0 is RootT.z: it changes, while RootQ.w is constant and comes after it. Its stop value
    // is that of the last key, 2.
    EXPECT_NEAR(constant->m_ValueArrayDelta[0].m_Stop, 2.0f, 1e-4f);
    DestroySingleObject(clip);
}

// Builds a curve with weighted keys and plays it through the runtime evaluator. The result must
// follow the weighted curve, although the played form has sampled the weighted segment.
TEST(AnimationClipBuildTests, WeightedSegmentsAreSampledIntoThePlayedCurve)
{
    // Heavy weights pull the segment far from the plain curve with the
    // same slopes.
    AnimationCurve weighted = ClipTestFloatCurve({{0.0f, 0.0f}, {1.0f, 1.0f}}, 3.0f);
    weighted.GetKey(0).weightedMode = kWeightedModeOut;
    weighted.GetKey(0).outWeight = 0.9f;
    weighted.GetKey(1).weightedMode = kWeightedModeIn;
    weighted.GetKey(1).inWeight = 0.9f;
    AnimationCurve plain = ClipTestFloatCurve({{0.0f, 0.0f}, {1.0f, 1.0f}}, 3.0f);

    AnimationClip* clip = ClipTestNewClip();
    clip->SetSampleRate(30.0f);
    clip->AddFloatCurve(weighted, "", TypeOf<NamedObject>(), "m_Value");
    clip->BuildRuntimeClip();
    ASSERT_GT(clip->GetRuntimeConstantSize(), 0u);
    const kinema::Clip& data = *clip->GetRuntimeConstant()->m_Clip;
    // Evaluating needs a memory and an output that fit the clip. Both are made from its data and
    // are given back to the same allocator.
    kinema::memory::ChainedAllocator alloc{1 << 16, kMemAnimation};
    kinema::ClipMemory* memory = kinema::CreateClipMemory(data, alloc);
    kinema::ClipOutput* output = kinema::CreateClipOutput(data, alloc);
    for (float t : {0.2f, 0.3f, 0.8f})
    {
        kinema::EvaluateClip(data, t, *memory, *output);
        const float expected = weighted.EvaluateWithoutCache(t);
        // Makes sure the test can fail: at each time the weighted and plain curves differ by more
        // than 0.02, four times the tolerance of the next check. A build that ignored the weights
        // would be noticed.
        EXPECT_GT(std::fabs(expected - plain.EvaluateWithoutCache(t)), 0.02f) << t;
        EXPECT_NEAR(output->m_Values[0], expected, 5e-3f) << t;
    }
    kinema::DestroyClipOutput(output, alloc);
    kinema::DestroyClipMemory(memory, alloc);
    // The authored curve keeps its weighted keys.
    EXPECT_EQ(clip->GetFloatCurves()[0].curve.GetKeyCount(), 2);
    DestroySingleObject(clip);
}

namespace
{
// A curve of two keys at 0 and stop whose one segment is weighted.
template<class T>
AnimationCurveTpl<T> ClipTestWeightedSegment(float stop)
{
    // The values keep their defaults, since the number of baked keys depends on the length of the
    // segment and not on its shape.
    KeyframeTpl<T> keys[2];
    keys[1].time = stop;
    // The segment is weighted at both of its ends: going out of the first key and coming into the
    // second.
    keys[0].weightedMode = kWeightedModeOut;
    keys[1].weightedMode = kWeightedModeIn;
    AnimationCurveTpl<T> curve;
    curve.Assign(keys, 2);
    return curve;
}

// The part of the message between the clip's name and the number, so a search finds a refusal
// whatever these are.
const char* const kClipBakeRefusal = "is not built: its weighted curves would bake into";
}  // namespace

// Steps just below and just above the limit for float curves, position curves and a mix, and
// checks that the values of all curves are added up before the clip is accepted or refused.
TEST(AnimationClipBuildTests, WeightedCurvesBakingPastTheBudgetRefuseTheWholeClip)
{
    // At 64 frames a second a segment from 0 to f / 64 bakes f - 1 frames
    // between its two keys: f + 1 keys.  The clip may bake 2^18 key values.
    constexpr uint64_t kBudget = 1u << 18;
    struct Case
    {
        uint32_t floatFrames;   // one weighted float curve; 0 for none
        uint32_t floatCurves;
        uint32_t positionFrames;  // one weighted position curve; 0 for none
    };
    // The budget is 262,144. One float curve of 262,143 frames bakes exactly that and is built;
    // one frame more is refused. Two curves of 131,071 frames also reach it exactly. A position
    // key counts as three values: 87,380 frames give 87,381 x 3 = 262,143, and one more frame
    // gives 262,146. The mix is 131,072 + 43,690 x 3 = 262,142.
    const Case cases[] = {
        {uint32_t(kBudget) - 1, 1, 0},
        {uint32_t(kBudget), 1, 0},
        {uint32_t(kBudget / 2) - 1, 2, 0},
        {uint32_t(kBudget / 2), 2, 0},
        {0, 0, uint32_t(kBudget / 3) - 1},
        {0, 0, uint32_t(kBudget / 3)},
        {uint32_t(kBudget / 2) - 1, 1, uint32_t(kBudget / 6) - 1},
    };
    for (const Case& c : cases)
    {
        const uint64_t values = (c.floatFrames == 0 ? 0 : uint64_t(c.floatFrames + 1) * c.floatCurves) +
                                (c.positionFrames == 0 ? 0 : uint64_t(c.positionFrames + 1) * 3);
        const bool built = values <= kBudget;
        SCOPED_TRACE(testing::Message() << values << " baked values");
        AnimationClip* clip = ClipTestNewClip();
        clip->SetName("sway");
        // Times of f / 64 are exact in a float for these frame numbers, so rounding cannot shift a
        // case across the limit.
        clip->SetSampleRate(64.0f);
        // The second curve gets another attribute, so the two do not bind to the same property.
        for (uint32_t i = 0; i < c.floatCurves; ++i)
            clip->AddFloatCurve(ClipTestWeightedSegment<float>(float(c.floatFrames) / 64.0f), "", TypeOf<NamedObject>(),
                i == 0 ? "m_Value" : "m_Other");
        if (c.positionFrames != 0)
            clip->AddPositionCurve(ClipTestWeightedSegment<Vector3f>(float(c.positionFrames) / 64.0f), "Hips");
        ClipTestLog log;
        clip->BuildRuntimeClip();
        size_t refusals = 0;
        for (const std::string& m : log.messages)
            refusals += m.find(kClipBakeRefusal) != std::string::npos;
        if (built)
        {
            EXPECT_EQ(refusals, 0u);
            ASSERT_GT(clip->GetRuntimeConstantSize(), 0u);
            // The constant still counts curves by value: one for a float curve, three for a
            // position.
            EXPECT_EQ(clip->GetRuntimeConstant()->m_Clip->TotalCurveCount(), c.floatCurves + (c.positionFrames != 0 ? 3u : 0u));
        }
        else
        {
            // A refused clip logs this one message and nothing else, with the full total of the
            // clip and not that of a single curve.
            ASSERT_EQ(log.messages.size(), 1u);
            EXPECT_EQ(log.messages[0], "Clip 'sway' is not built: its weighted curves would bake into " + std::to_string(values) +
                                           " key values, more than 262144.");
            // Nothing of it is kept: the empty constant, as for a clip
            // without usable curves.
            EXPECT_EQ(clip->GetRuntimeConstantSize(), 0u);
            ASSERT_NE(clip->GetRuntimeConstant(), nullptr);
            EXPECT_EQ(clip->GetRuntimeConstant()->m_Clip->TotalCurveCount(), 0u);
        }
        DestroySingleObject(clip);
    }
}

TEST(AnimationClipBuildTests, SlowFuzzInputsAreRefusedBeforeBaking)
{
    // Clips whose one weighted segment spans about 10^18 to 10^29 seconds,
    // saved by the clip and animation set fuzz targets (byte 0: the reader).
    const char* root = std::getenv("ZERUZ_SOURCE_DIR");
    const std::string base = std::string(root != nullptr ? root : ".") + "/tests/Runtime/Animation/";
    size_t inputs = 0;
    for (const char* folder : {"Clips/regressions", "Controllers/regressions"})
    {
        for (const auto& entry : std::filesystem::directory_iterator(base + folder))
        {
            SCOPED_TRACE(entry.path().string());
            std::ifstream in(entry.path(), std::ios::binary);
            const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // One byte chooses the reader and the rest is the clip, so a usable file has at least
            // two.
            ASSERT_GT(file.size(), 1u);
            ++inputs;
            AnimationClip* clip = ClipTestNewClip();
            // The mask keeps the low two bits of the first byte, a reader number from 0 to 3.
            ASSERT_TRUE(clipfuzz::Read(*clip, std::vector<uint8_t>(file.begin() + 1, file.end()), file[0] & 3));
            ClipTestLog log;
            clip->BuildRuntimeClip();
            size_t refusals = 0;
            for (const std::string& m : log.messages)
                refusals += m.find(kClipBakeRefusal) != std::string::npos;
            // Counts refusals and not all messages, because these odd clips may log other things
            // too.
            EXPECT_EQ(refusals, 1u);
            EXPECT_EQ(clip->GetRuntimeConstantSize(), 0u);
            DestroySingleObject(clip);
        }
    }
    // An emptied folder would let the loop pass without testing anything. The number has to change
    // when an input is added or removed.
    EXPECT_EQ(inputs, 6u);
}

namespace
{
// Takes quaternions as x, y, z, w: (0, 0, 0, 1) is no rotation and (1, 0, 0, 0) half a turn about
// x.
AnimationCurveQuat ClipTestRotationCurve(const std::vector<std::pair<float, Quaternionf>>& keys)
{
    std::vector<KeyframeTpl<Quaternionf>> k;
    for (const auto& [t, q] : keys)
    {
        KeyframeTpl<Quaternionf> key;
        key.time = t;
        key.value = q;
        k.push_back(key);
    }
    AnimationCurveQuat curve;
    curve.Assign(k.data(), k.size());
    return curve;
}
}  // namespace

// Compressed rotations cannot hold negative key times: the first curve that
// has them is reported once per compression, with the clip as its context.
TEST(AnimationClipTests, CompressingRotationsWithNegativeTimesLogsOnceWithTheClip)
{
    AnimationClip* clip = ClipTestNewClip();
    clip->SetName("Early");
    clip->AddRotationCurve(ClipTestRotationCurve({{0.0f, Quaternionf(0, 0, 0, 1)}, {1.0f, Quaternionf(1, 0, 0, 0)}}), "Hips");
    // This curve and the next both start before 0, yet one message is expected for the two.
    clip->AddRotationCurve(ClipTestRotationCurve({{-0.5f, Quaternionf(0, 0, 0, 1)}, {1.0f, Quaternionf(1, 0, 0, 0)}}), "Hips/Leg");
    clip->AddRotationCurve(ClipTestRotationCurve({{-1.0f, Quaternionf(0, 0, 0, 1)}, {1.0f, Quaternionf(0, 1, 0, 0)}}), "Hips/Arm");
    std::vector<CompressedAnimationCurve> compressed;
    {
        ClipTestLog log;
        clip->CompressRotationCurves(compressed);
        // The warning drops nothing: the curves with negative times are compressed as well.
        EXPECT_EQ(compressed.size(), 3u);
        ASSERT_EQ(log.messages.size(), 1u);
        EXPECT_EQ(log.messages[0], "Animation Clip Early contains negative time keys. This may cause your animation to look wrong, as negative time keys "
                                   "are not supported in compressed animation clips!");
        EXPECT_EQ(log.modesAndContexts[0], std::make_pair(int(kLog), clip->GetInstanceID()));
    }
    // A time within 0.00001 of 0 is not negative.
    AnimationClip* onTime = ClipTestNewClip();
    onTime->AddRotationCurve(ClipTestRotationCurve({{-0.000005f, Quaternionf(0, 0, 0, 1)}, {1.0f, Quaternionf(1, 0, 0, 0)}}), "Hips");
    {
        ClipTestLog log;
        onTime->CompressRotationCurves(compressed);
        EXPECT_TRUE(log.messages.empty());
    }
    DestroySingleObject(onTime);
    DestroySingleObject(clip);
}

TEST(AnimationClipBuildTests, AdditiveClipsStoreTheReferencePoseOfEachValue)
{
    const RuntimeTypeRecord* animator = GetOrCreateUnregisteredTypeRecord(kClipBuildAnimatorTypeID);
    const core::string muscle = GetMuscleBindingTable().names[20];
    // The reference holds still: an arm position, the hips turned a quarter
    // about y as Euler angles, and an animator curve.
    AnimationClip* reference = ClipTestNewClip();
    reference->AddPositionCurve(ClipTestVectorCurve({{0.0f, Vector3f(5, 6, 7)}, {1.0f, Vector3f(5, 6, 7)}}), "Arm");
    // A quarter turn about y is the quaternion (0, sin 45°, 0, cos 45°), so about (0, 0.7071, 0,
    // 0.7071). The clip animates the same hips with a quaternion curve, so the two kinds of
    // rotation curve must find each other.
    reference->AddEulerCurve(ClipTestVectorCurve({{0.0f, Vector3f(0, 90, 0)}, {1.0f, Vector3f(0, 90, 0)}}), "Hips");
    reference->AddFloatCurve(ClipTestFloatCurve({{0.0f, 0.25f}, {1.0f, 0.25f}}), "", animator, muscle);

    // Every curve of the additive clip streams (two keys over ten seconds):
    // values arm 0-2, hips 3-6, the property 7, the animator curve 8.
    AnimationClip* clip = ClipTestNewClip();
    clip->AddPositionCurve(ClipTestVectorCurve({{0.0f, Vector3f(0, 0, 0)}, {10.0f, Vector3f(1, 1, 1)}}), "Arm");
    clip->AddRotationCurve(ClipTestRotationCurve({{0.0f, Quaternionf(0, 0, 0, 1)}, {10.0f, Quaternionf(1, 0, 0, 0)}}), "Hips");
    // The reference has no curve for this property, so its pose value comes from the clip itself:
    // a line of slope 1, read at the reference time 0.5, gives 0.5.
    clip->AddFloatCurve(ClipTestFloatCurve({{0.0f, 0.0f}, {10.0f, 10.0f}}, 1.0f), "", TypeOf<NamedObject>(), "m_Value");
    clip->AddFloatCurve(ClipTestFloatCurve({{0.0f, 0.0f}, {10.0f, 1.0f}}), "", animator, muscle);
    clip->GetSettings().hasAdditiveReferencePose = true;
    // The settings name the reference by instance ID, so it has to be alive while the clip is
    // built; it is destroyed last.
    clip->GetSettings().additiveReferencePoseClip.m_InstanceID = reference->GetInstanceID();
    clip->GetSettings().additiveReferencePoseTime = 0.5f;
    clip->BuildRuntimeClip();

    const kinema::ClipMuscleConstant* constant = clip->GetRuntimeConstant();
    ASSERT_NE(constant, nullptr);
    ASSERT_EQ(constant->m_ValueArrayCount, 9u);
    ASSERT_EQ(constant->m_ValueArrayReferencePoseCount, 9u);
    const float* pose = constant->m_ValueArrayReferencePose.Get();
    const float half = std::sqrt(0.5f);
    // In value order: the arm's position, the hips' quaternion, the property and the animator
    // curve.
    const float expected[] = {5, 6, 7, 0, half, 0, half, 0.5f, 0.25f};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(pose[i], expected[i], 1e-4f) << i;

    // Without the flag nothing is stored.
    clip->GetSettings().hasAdditiveReferencePose = false;
    clip->BuildRuntimeClip();
    // Asks the clip for its constant again instead of using the pointer from before the second
    // build.
    EXPECT_EQ(clip->GetRuntimeConstant()->m_ValueArrayReferencePoseCount, 0u);
    DestroySingleObject(clip);
    DestroySingleObject(reference);
}

namespace
{
struct ClipHookCall
{
    // Null when the call tells that a clip is going away.
    AnimationClip* clip;
    size_t users;
};
// Global because the hook is a plain function without a user pointer to carry a list.
std::vector<ClipHookCall> g_ClipHookCalls;
void ClipTestRecordHook(AnimationClip* clip, AnimationClipUserLink& users)
{
    size_t count = 0;
    // The links form a ring with users as its head. The walk ends on coming back to the head,
    // which is not counted.
    for (AnimationClipUserLink* l = users.next; l != &users; l = l->next)
        ++count;
    g_ClipHookCalls.push_back({clip, count});
}
}  // namespace

// Expects three calls: for the added curve, for the load and for the destruction. The last one
// passes null for the clip but still has both users in the list.
TEST(AnimationClipTests, TheChangedHookHearsChangesAndTheGoingAwayWithTheUsers)
{
    g_ClipHookCalls.clear();
    SetAnimationClipChangedHook(&ClipTestRecordHook);
    AnimationClip* clip = ClipTestNewClip();
    AnimationClipUserLink first(nullptr), second(nullptr);
    first.LinkBefore(clip->GetClipUsers());
    second.LinkBefore(clip->GetClipUsers());
    clip->AddFloatCurve(ClipTestFloatCurve({{0.0f, 0.0f}, {1.0f, 1.0f}}), "", TypeOf<NamedObject>(), "m_Value");
    clip->AwakeFromLoad(0);
    DestroySingleObject(clip);
    // The hook is shared by all clips, so it is taken out before other tests can trigger it.
    SetAnimationClipChangedHook(nullptr);

    ASSERT_EQ(g_ClipHookCalls.size(), 3u);
    // The clip is already destroyed here; its address is compared and not followed.
    EXPECT_EQ(g_ClipHookCalls[0].clip, clip);
    EXPECT_EQ(g_ClipHookCalls[1].clip, clip);
    EXPECT_EQ(g_ClipHookCalls[2].clip, nullptr);
    EXPECT_EQ(g_ClipHookCalls[2].users, 2u);
    // The users are unlinked from the clip that went away.
    EXPECT_FALSE(first.IsLinked());
    EXPECT_FALSE(second.IsLinked());
}
