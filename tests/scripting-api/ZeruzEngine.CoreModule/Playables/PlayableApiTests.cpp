// Playable values, assets and behaviours through the core module's API,
// over real playable graphs of the director and with the scripting host up:
// handle identity and validity, the typed check, the callbacks the graph
// makes on a script behaviour, and the two asset methods the engine calls
// by name.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Playables/Playables.h"
#include "tests/Runtime/Director/DirectorTestSupport.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourTestSupport.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/ThrownException.h"

namespace playabletest
{
namespace P = ZeruzEngine::Playables;

// One PrepareFrame call as the behaviour saw it. The values are copied out because the arguments
// last only for the call.
struct FrameSeen
{
    P::Playable playable;
    double delta;
    float weight;
};
// One list for all FrameCounter objects, built on first use and alive until the program ends. The
// fixture clears it before each test, so entries from an earlier test cannot change the counts.
std::vector<FrameSeen>& PreparedFrames()
{
    static std::vector<FrameSeen> frames;
    return frames;
}

// A script behaviour that records the frames the graph prepares.
struct FrameCounter : P::PlayableBehaviour
{
    // Has no initializer: the count of exactly 2 expected after two frames relies on a new script
    // object starting with zeroed fields.
    int32_t hits;
    rt::Ref<System::String> label;
    void PrepareFrame(P::Playable playable, P::FrameData info) override
    {
        ++hits;
        PreparedFrames().push_back({playable, info.m_DeltaTime, info.m_Weight});
    }
    ZERUZ_CLASS(FrameCounter, P::PlayableBehaviour, "Game.dll", "Game", "FrameCounter")
    {
        b.Field("hits", &FrameCounter::hits).Field("label", &FrameCounter::label).Method<&FrameCounter::PrepareFrame>("PrepareFrame");
    }
};

// Makes a playable in the graph it is given, with a duration of its own.
struct TimedAsset : P::PlayableAsset
{
    static int s_Calls;
    static P::PlayableGraph s_Graph;
    // The handle CreatePlayable returns. The fixture does not reset it, so a test that needs a
    // certain value sets it before the call.
    static P::PlayableHandle s_Made;
    static rt::Ref<ZeruzEngine::GameObject> s_Owner;
    P::Playable CreatePlayable(P::PlayableGraph graph, rt::Ref<ZeruzEngine::GameObject> owner) override
    {
        ++s_Calls;
        s_Graph = graph;
        s_Owner = owner;
        // No node is added to the graph. The prepared handle goes back unchanged, so the test can
        // recognise it at the destination.
        return P::Playable(s_Made);
    }
    double get_duration() override { return 2.5; }
    // Registers no methods of its own: the engine enters through the methods of PlayableAsset, and
    // these reach the overrides here by virtual call.
    ZERUZ_CLASS(TimedAsset, P::PlayableAsset, "Game.dll", "Game", "TimedAsset") {}
};
int TimedAsset::s_Calls = 0;
P::PlayableGraph TimedAsset::s_Graph;
P::PlayableHandle TimedAsset::s_Made;
rt::Ref<ZeruzEngine::GameObject> TimedAsset::s_Owner;

// Makes an output named after its stream in the graph it is given.
struct OutputMaker : System::Object
{
    rt::Ref<System::String> seen;
    P::PlayableOutput Make(P::PlayableGraph graph, rt::Ref<System::String> name)
    {
        seen = name;
        P::PlayableOutputHandle h;
        h.m_Handle = graph.m_Handle;
        // Derived from the graph so that the result proves which graph arrived: version 4 gives an
        // output of version 5 with the same pointer.
        h.m_Version = graph.m_Version + 1;
        return P::PlayableOutput(h);
    }
    ZERUZ_CLASS(OutputMaker, System::Object, "Game.dll", "Game", "OutputMaker")
    {
        b.Field("seen", &OutputMaker::seen).Method<&OutputMaker::Make>("Make");
    }
};

// Keeps the defaults.
struct PlainAsset : P::PlayableAsset
{
    P::Playable CreatePlayable(P::PlayableGraph, rt::Ref<ZeruzEngine::GameObject>) override { return P::Playable::get_Null(); }
    ZERUZ_CLASS(PlainAsset, P::PlayableAsset, "Game.dll", "Game", "PlainAsset") {}
};
}  // namespace playabletest

ZERUZ_REGISTER(playabletest::FrameCounter)
ZERUZ_REGISTER(playabletest::TimedAsset)
ZERUZ_REGISTER(playabletest::PlainAsset)
ZERUZ_REGISTER(playabletest::OutputMaker)

namespace
{
namespace Z = ZeruzEngine;
namespace P = ZeruzEngine::Playables;
using apitest::Thrown;
using playabletest::FrameCounter;
using playabletest::PlainAsset;
using playabletest::TimedAsset;
using rt::Ref;

// Turns an engine handle into the managed value by copying its bytes, the way it crosses between
// the two sides. The assertion covers the size; the order of the fields has to match as well.
P::PlayableHandle ManagedHandle(const HPlayable& native)
{
    static_assert(sizeof(P::PlayableHandle) == sizeof(HPlayable), "the handle crosses by value");
    P::PlayableHandle handle;
    std::memcpy(static_cast<void*>(&handle), &native, sizeof handle);
    return handle;
}

// Builds a handle from plain numbers. The pointer names no node, so such handles serve for
// comparing, hashing and passing through, not for calls that would ask the engine about the node.
P::PlayableHandle HandleOf(uintptr_t pointer, uint32_t version)
{
    P::PlayableHandle h;
    h.m_Handle = reinterpret_cast<void*>(pointer);
    h.m_Version = version;
    return h;
}

class PlayableApi : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterAllInternalCalls();
        behaviourtest::ResetWorld();
        // A fixed step makes the time of a frame predictable; the frame test expects a delta of
        // 0.1 from it.
        directortest::UseFixedDelta(0.1f);
        playabletest::PreparedFrames().clear();
        TimedAsset::s_Calls = 0;
        TimedAsset::s_Owner = nullptr;
    }
    void TearDown() override
    {
        // Dropped before the world is reset, so that the static reference does not carry a game
        // object of this test past its end.
        TimedAsset::s_Owner = nullptr;
        behaviourtest::ResetWorld();
    }
};

TEST_F(PlayableApi, HandlesAreEqualOnlyWithTheSamePointerAndVersion)
{
    struct Case
    {
        P::PlayableHandle a, b;
        bool equal;
    };
    // The last row has a null pointer but version 1: a null pointer alone does not make the null
    // handle, since both fields count.
    const Case cases[] = {
        {HandleOf(0x5000, 1), HandleOf(0x5000, 2), false},
        {HandleOf(0x5000, 2), HandleOf(0x5000, 2), true},
        {HandleOf(0x5000, 2), HandleOf(0x6000, 2), false},
        {P::PlayableHandle::get_Null(), P::PlayableHandle{}, true},
        {P::PlayableHandle::get_Null(), HandleOf(0, 1), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.a.m_Handle << "/" << c.a.m_Version << " vs " << c.b.m_Handle << "/" << c.b.m_Version);
        EXPECT_EQ(P::PlayableHandle::op_Equality(c.a, c.b), c.equal);
        EXPECT_EQ(P::PlayableHandle::op_Inequality(c.a, c.b), !c.equal);
        EXPECT_EQ(c.a.Equals(c.b), c.equal);
        EXPECT_EQ(c.a.Equals(rt::Box(c.b)), c.equal);
        EXPECT_EQ(P::Playable(c.a).Equals(P::Playable(c.b)), c.equal);
        // Hashes are compared just for equal handles, because unequal ones are allowed to collide.
        if (c.equal)
        {
            EXPECT_EQ(c.a.GetHashCode(), c.b.GetHashCode());
        }
    }
    // The low 32 bits of the pointer with the version.
    EXPECT_EQ(HandleOf(0x1234567890ull, 5).GetHashCode(), static_cast<int32_t>(0x34567890u ^ 5u));
    // 0x5000 ^ 1 is 0x5001 and 0x5000 ^ 2 is 0x5002, so a new version at the same address changes
    // the hash.
    EXPECT_EQ(HandleOf(0x5000, 1).GetHashCode() == HandleOf(0x5000, 2).GetHashCode(), false);

    // Only a boxed handle of the very type compares.
    const P::PlayableHandle h = HandleOf(0x5000, 2);
    // Same pointer and version in the other handle type, so the type is the one thing left that
    // can make the comparison fail.
    P::PlayableOutputHandle sameOutput;
    sameOutput.m_Handle = h.m_Handle;
    sameOutput.m_Version = h.m_Version;
    EXPECT_FALSE(h.Equals(rt::Box(sameOutput)));
    EXPECT_FALSE(h.Equals(static_cast<const System::Object*>(nullptr)));
    EXPECT_FALSE(sameOutput.Equals(rt::Box(h)));
    EXPECT_TRUE(sameOutput.Equals(rt::Box(sameOutput)));

    EXPECT_TRUE(P::Playable::get_Null().Equals(P::Playable(P::PlayableHandle{})));
    EXPECT_FALSE(P::Playable::get_Null().Equals(P::Playable(h)));
}

TEST_F(PlayableApi, OutputHandlesAndTheExperimentalPlayablesFollowTheSameRules)
{
    P::PlayableOutputHandle a, b, c;
    // All three share the pointer, so the differences below come from the version alone. The
    // expected hash is 0x7000 ^ 3, or 0x7003.
    a.m_Handle = b.m_Handle = c.m_Handle = reinterpret_cast<void*>(0x7000);
    a.m_Version = b.m_Version = 3;
    c.m_Version = 4;
    EXPECT_TRUE(P::PlayableOutputHandle::op_Equality(a, b));
    EXPECT_FALSE(P::PlayableOutputHandle::op_Equality(a, c));
    EXPECT_TRUE(P::PlayableOutputHandle::op_Inequality(a, c));
    EXPECT_EQ(a.GetHashCode(), b.GetHashCode());
    EXPECT_EQ(a.GetHashCode(), static_cast<int32_t>(0x7000u ^ 3u));
    EXPECT_TRUE(P::PlayableOutputHandle::op_Equality(P::PlayableOutputHandle::get_Null(), P::PlayableOutputHandle{}));
    EXPECT_TRUE(P::PlayableOutput(a).Equals(P::PlayableOutput(b)));
    EXPECT_FALSE(P::PlayableOutput(a).Equals(P::PlayableOutput(c)));
    EXPECT_TRUE(P::PlayableOutput::get_Null().Equals(P::PlayableOutput(P::PlayableOutputHandle{})));

    namespace X = ZeruzEngine::Experimental::Playables;
    const P::PlayableHandle one = HandleOf(0x9000, 1), two = HandleOf(0x9000, 2);
    EXPECT_TRUE((X::CameraPlayable{one}).Equals(X::CameraPlayable{one}));
    EXPECT_FALSE((X::CameraPlayable{one}).Equals(X::CameraPlayable{two}));
    EXPECT_TRUE((X::MaterialEffectPlayable{two}).Equals(X::MaterialEffectPlayable{two}));
    EXPECT_FALSE((X::MaterialEffectPlayable{one}).Equals(X::MaterialEffectPlayable{two}));
    EXPECT_TRUE((X::TextureMixerPlayable{one}).Equals(X::TextureMixerPlayable{one}));
    EXPECT_FALSE((X::TextureMixerPlayable{two}).Equals(X::TextureMixerPlayable{one}));
}

TEST_F(PlayableApi, AHandleOfARealGraphKeepsItsValueWhenItsNodeGoes)
{
    PlayableGraph* graph = CreateGraph("managed handles");
    graph->SetUpdateMode(kUpdateByScaledTime);
    directortest::RecordingPlayable* root = directortest::AddPlayable(*graph);
    directortest::AddOutput(*graph, root);
    Playable* scripted = ZERUZ_NEW(Playable, kMemDirector, rt::ClassOf<FrameCounter>(), nullptr, 0);
    graph->AddPlayable(scripted);
    ASSERT_TRUE(Connect(scripted, 0, root, -1));
    // The downcast holds because the node was built with the class of FrameCounter. The pointer is
    // not used once the graph is destroyed.
    auto* behaviour = static_cast<FrameCounter*>(static_cast<System::Object*>(scripted->GetManagedObject()));
    ASSERT_NE(behaviour, nullptr);

    P::PlayableHandle handle = ManagedHandle(scripted->GetHandle());
    P::PlayableHandle lowBitSet = handle;
    // The inequality below needs this bit to be clear in the live version, so that setting it
    // changes the value, as 2 would become 3.
    lowBitSet.m_Version |= 1u;
    EXPECT_TRUE(handle.IsValid());
    EXPECT_TRUE(lowBitSet.IsValid()) << "the engine ignores the version's lowest bit";
    EXPECT_FALSE(P::PlayableHandle::op_Equality(handle, lowBitSet)) << "identity compares the whole version";
    EXPECT_TRUE(handle.IsPlayableOfType(rt::ClassOf<FrameCounter>()));
    EXPECT_FALSE(handle.IsPlayableOfType<P::PlayableBehaviour>()) << "the very class, not a base";
    // Follows the same exact rule as IsPlayableOfType: even the direct base of the behaviour's
    // class is refused.
    EXPECT_EQ(Thrown([&] { P::CheckPlayableHandleType(handle, rt::ClassOf<P::PlayableBehaviour>()); }), "InvalidCastException");
    EXPECT_EQ(Thrown([&] { P::CheckPlayableHandleType(handle, rt::ClassOf<FrameCounter>()); }), "");

    // The graph calls the behaviour with its own handle and the frame.
    graph->Play();
    GetDirectorManager().ProcessCommands();
    directortest::Frame();
    directortest::Frame();
    ASSERT_EQ(behaviour->hits, 2);
    ASSERT_EQ(playabletest::PreparedFrames().size(), 2u);
    for (const playabletest::FrameSeen& seen : playabletest::PreparedFrames())
    {
        EXPECT_TRUE(seen.playable.Equals(P::Playable(handle)));
        EXPECT_FLOAT_EQ(seen.weight, 1.0f);
    }
    // The step is given as a float and read as a double, so the value is near 0.1 and not equal to
    // it.
    EXPECT_NEAR(playabletest::PreparedFrames()[1].delta, 0.1, 1e-6) << "the second frame advances by the step";

    const P::PlayableHandle kept = handle;
    directortest::DestroyNow(graph);
    EXPECT_FALSE(handle.IsValid());
    EXPECT_TRUE(P::PlayableHandle::op_Equality(handle, kept)) << "the value itself is unchanged";
    // A handle whose node is gone raises a different exception from the null handle at the end, so
    // the two states can be told apart.
    EXPECT_EQ(Thrown([&] { handle.GetPlayableType(); }), "ArgumentException");
    EXPECT_EQ(Thrown([&] { handle.IsPlayableOfType(rt::ClassOf<FrameCounter>()); }), "ArgumentException");
    // The same handle and class raised a cast exception while the node was alive; the class is
    // compared just for valid handles.
    EXPECT_EQ(Thrown([&] { P::CheckPlayableHandleType(handle, rt::ClassOf<P::PlayableBehaviour>()); }), "")
        << "an invalid handle is taken as it is";
    P::PlayableHandle none = P::PlayableHandle::get_Null();
    EXPECT_FALSE(none.IsValid());
    EXPECT_EQ(Thrown([&] { none.GetPlayableType(); }), "ArgumentNullException");
}

TEST_F(PlayableApi, BehavioursCloneTheirFieldsIntoANewObjectOfTheirClass)
{
    Ref<FrameCounter> original = rt::New<FrameCounter>();
    original->hits = 42;
    original->label = rt::NewString("left");
    Ref<System::Object> copy = original->Clone();
    ASSERT_NE(copy.Get(), nullptr);
    ASSERT_NE(copy.Get(), original.GetObject());
    ASSERT_EQ(copy->rt_class, rt::ClassOf<FrameCounter>());
    auto* counter = static_cast<FrameCounter*>(copy.Get());
    EXPECT_EQ(counter->hits, 42);
    EXPECT_EQ(counter->label.Get(), original->label.Get()) << "shallow";
    counter->hits = 1;
    EXPECT_EQ(original->hits, 42);
}

TEST_F(PlayableApi, BindingsMakeTheirOutputThroughTheirCreationMethod)
{
    Ref<playabletest::OutputMaker> maker = rt::New<playabletest::OutputMaker>();
    P::PlayableOutputBinding binding;
    binding.m_StreamName = rt::NewString("Animation");
    binding.m_CreateOutputMethod = P::CreateOutputMethod::Bind<&playabletest::OutputMaker::Make>(maker);
    P::PlayableGraph graph;
    graph.m_Handle = reinterpret_cast<void*>(0x3330);
    graph.m_Version = 4;
    P::PlayableOutputHandle expected;
    expected.m_Handle = graph.m_Handle;
    expected.m_Version = 5;
    EXPECT_TRUE(binding.CreateOutput(graph).Equals(P::PlayableOutput(expected)));
    EXPECT_EQ(rt::ToUtf8(maker->seen.Get()), "Animation");
    EXPECT_EQ(rt::ToUtf8(binding.get_streamName().Get()), "Animation");

    // Has no creation method, and calling through it raises instead of giving a null output.
    P::PlayableOutputBinding without;
    EXPECT_EQ(Thrown([&] { without.CreateOutput(graph); }), "NullReferenceException");
    // Sign bit clear, exponent all ones and fraction zero: positive infinity as an IEEE double,
    // compared bit by bit.
    EXPECT_EQ(std::bit_cast<uint64_t>(P::PlayableOutputBinding::DefaultDuration), 0x7FF0000000000000ull);
}

// The engine's call of an asset method by name, with the destination.
ScriptingExceptionPtr CallAssetMethod(ScriptingMethodPtr method, Z::Object* asset, P::PlayableGraph* graph, Z::Object* owner, void* destination)
{
    // An expectation, because the asserting macros return without a value and cannot be used in a
    // function that returns one.
    EXPECT_NE(method, nullptr);
    ScriptingInvocation invocation(method);
    // The arguments go in the order the method takes them: asset, then graph and owner where
    // present, then destination. The asset is an ordinary first argument, which is what allows a
    // null one to be passed.
    invocation.AddObject(asset);
    // A null graph selects the duration form, which has no graph or owner argument.
    if (graph != nullptr)
    {
        invocation.AddStruct(graph);
        invocation.AddObject(owner);
    }
    // The method writes its result here, so the storage must fit the method: a Playable for
    // creation, a double for a duration.
    invocation.AddIntPtr(destination);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingInvocation::InvokeChecked(invocation, &exception);
    return exception;
}

TEST_F(PlayableApi, TheEngineGetsPlayablesAndDurationsFromAssets)
{
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    Ref<TimedAsset> timed = Z::ScriptableObject::CreateInstance<TimedAsset>();
    Ref<PlainAsset> plain = Z::ScriptableObject::CreateInstance<PlainAsset>();
    ASSERT_TRUE(timed);
    ASSERT_TRUE(plain);
    Ref<Z::GameObject> owner = rt::New<Z::GameObject>(rt::NewString("Owner"));
    TimedAsset::s_Made = HandleOf(0xABC0, 6);
    P::PlayableGraph graph;
    graph.m_Handle = reinterpret_cast<void*>(0x4440);
    graph.m_Version = 8;

    // Starts with a value that no asset here returns, so a destination left unwritten would fail
    // the comparison.
    P::Playable written(HandleOf(0xDEAD, 77));
    EXPECT_EQ(CallAssetMethod(core.PlayableAsset_Internal_CreatePlayable, timed.Get(), &graph, owner.Get(), &written), nullptr);
    EXPECT_EQ(TimedAsset::s_Calls, 1);
    EXPECT_TRUE(written.Equals(P::Playable(TimedAsset::s_Made)));
    EXPECT_EQ(TimedAsset::s_Graph.m_Handle, graph.m_Handle);
    EXPECT_EQ(TimedAsset::s_Graph.m_Version, graph.m_Version);
    EXPECT_EQ(TimedAsset::s_Owner.Get(), owner.Get());

    // Null and destroyed assets are never called: the null playable.
    written = P::Playable(HandleOf(0xDEAD, 77));
    EXPECT_EQ(CallAssetMethod(core.PlayableAsset_Internal_CreatePlayable, nullptr, &graph, owner.Get(), &written), nullptr);
    EXPECT_TRUE(written.Equals(P::Playable::get_Null()));
    Z::Object::DestroyImmediate(timed.Get());
    // The reference still holds the managed object but tests false, since the engine object behind
    // it is gone. Get still gives the pointer used below.
    ASSERT_FALSE(timed);
    written = P::Playable(HandleOf(0xDEAD, 77));
    EXPECT_EQ(CallAssetMethod(core.PlayableAsset_Internal_CreatePlayable, timed.Get(), &graph, owner.Get(), &written), nullptr);
    EXPECT_TRUE(written.Equals(P::Playable::get_Null()));
    EXPECT_EQ(TimedAsset::s_Calls, 1);

    // Durations: the asset's own, else positive infinity.
    double duration = 0.0;
    // The asset was destroyed above, yet its own 2.5 is returned: the duration call does not test
    // for a destroyed asset, unlike the creation call.
    EXPECT_EQ(CallAssetMethod(core.PlayableAsset_Internal_GetPlayableAssetDuration, timed.Get(), nullptr, nullptr, &duration), nullptr);
    EXPECT_EQ(duration, 2.5);
    EXPECT_EQ(CallAssetMethod(core.PlayableAsset_Internal_GetPlayableAssetDuration, plain.Get(), nullptr, nullptr, &duration), nullptr);
    EXPECT_EQ(std::bit_cast<uint64_t>(duration), 0x7FF0000000000000ull);
    behaviourtest::LogCapture log;
    // Nor does it accept a null asset: it raises, where creation writes the null playable.
    ScriptingExceptionPtr failure = CallAssetMethod(core.PlayableAsset_Internal_GetPlayableAssetDuration, nullptr, nullptr, nullptr, &duration);
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(static_cast<System::Object*>(failure)->rt_class->name, "NullReferenceException");

    // The default outputs: one empty array, the same every time.
    Ref<rt::Array<P::PlayableOutputBinding>> first = plain->get_outputs();
    ASSERT_NE(first.Get(), nullptr);
    EXPECT_EQ(first->get_Length(), 0);
    // Compares the object itself, not its contents: callers share this array, and it is also the
    // one behind None.
    EXPECT_EQ(plain->get_outputs().Get(), first.Get());
    EXPECT_EQ(P::PlayableOutputBinding::None.Get(), first.Get());
    Z::Object::DestroyImmediate(plain.Get());
}
}  // namespace
