/*
 * Exercises an AnimatorController through its stored form, its load step and its clean-up.
 * FillController compiles a small two-state description into a controller, and the write and read
 * helpers push it through the same transfer routine with different transfer objects, so bytes can
 * be compared, patched and read again. Other tests load a controller to see when its clip bindings
 * are built, how it links itself to its clips, and how a change in a clip travels through the
 * controller to the components that use it. A global environment sets up the object model, and
 * each test destroys the objects it made.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/kinema/controllerconstant.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "tools/databuilder/ControllerAssets.h"

namespace
{
// A user of controllers: counts "OnDidModifyAnimatorController".
class ControllerUser : public Zeruz::Component
{
    ZERUZ_OBJECT_TYPE(ControllerUser)
public:
    // The link is constructed with this component as its owner, which is how a message sent along
    // a user list finds its way back here.
    explicit ControllerUser(MemLabelId label) : Zeruz::Component(label), link(this) {}
    DependentLink link;
    int modified = 0;
};
}  // namespace

RuntimeTypeRecord ControllerUser::s_TypeRecord;

namespace
{
void ControllerUserModified(void* receiver, int, MessageData&)
{
    ++static_cast<ControllerUser*>(receiver)->modified;
}

void ControllerUserInit()
{
    MessageHandler::Get().RegisterMessageCallback(TypeOf<ControllerUser>(), kOnDidModifyAnimatorController, &ControllerUserModified, nullptr);
}

// Classes must be registered before the object model is initialised, and the core types before
// ControllerUser, whose base is Component. TearDown runs in the opposite order.
class AnimatorControllerEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterAnimationClipClass();
        RegisterAnimatorControllerClass();
        RegisterObjectClass(&ControllerUser::s_TypeRecord, {"ControllerUser", "", 910091, TypeOf<Zeruz::Component>(), false, false},
                            &ProduceObjectOfClass<ControllerUser>, sizeof(ControllerUser), "Test", &ControllerUserInit);
        InitializeObjectModel();
        // Resolves the message callbacks the classes registered.
        InitializeObjectModelGraphics();
    }
    void TearDown() override
    {
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
[[maybe_unused]] testing::Environment* const s_ControllerEnvironment = testing::AddGlobalTestEnvironment(new AnimatorControllerEnvironment);

// The cast down from Object holds because the type asked for is T itself. The caller must pass the
// result to DestroySingleObject.
template<class T>
T* ProduceControllerObject()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// The writer works through the cache, which fills bytes, so writing has to be completed before the
// vector is returned.
std::vector<uint8_t> WriteController(AnimatorController& c)
{
    std::vector<uint8_t> bytes;
    MemoryCacheWriter cache(bytes);
    StreamedBinaryWriter writer(0);
    writer.GetCachedWriter().InitWrite(cache);
    c.VirtualRedirectTransfer(writer);
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}

// The result says only whether the read stayed within the bytes. A controller constant that is
// refused still returns true, so tests for that case count refusals as well. The bounds are asked
// for before End closes the read.
bool ReadController(AnimatorController& c, const std::vector<uint8_t>& bytes)
{
    MemoryCacheReader cache(bytes);
    StreamedBinaryReader reader(0);
    reader.GetCachedReader().InitRead(cache, 0, bytes.size());
    c.VirtualRedirectTransfer(reader);
    const bool ok = !reader.GetCachedReader().IsOutOfBounds();
    reader.GetCachedReader().End();
    return ok;
}

// Runs the transfer with a generator that records field names and types, giving the layout that
// SafeReadController later follows.
TypeTree ControllerTree(AnimatorController& c)
{
    TypeTree tree;
    TypeTreeGenerator generator(tree, 0);
    c.VirtualRedirectTransfer(generator);
    return tree;
}

// Reads by the given type tree, so fields are matched against a described layout and not just
// taken in sequence.
bool SafeReadController(AnimatorController& c, const TypeTree& tree, const std::vector<uint8_t>& bytes)
{
    MemoryCacheReader cache(bytes);
    SafeBinaryReader reader(0);
    reader.Init(tree.Root(), cache, 0, bytes.size());
    c.VirtualRedirectTransfer(reader);
    return !reader.GetCachedReader().IsOutOfBounds();
}

// Counts refusals for as long as the object is in scope. Its own address is registered with the
// log, and the destructor must unregister the same pair, so an instance must not be copied or
// moved. Matching is by message text: changing that wording in the engine would leave the count at
// zero.
struct ControllerRefusals
{
    int count = 0;
    ControllerRefusals() { RegisterLogCallback(&ControllerRefusals::Seen, this); }
    ~ControllerRefusals() { UnregisterLogCallback(&ControllerRefusals::Seen, this); }
    static void Seen(const LogEntry& entry, void* self)
    {
        if (std::strstr(entry.message, "Animator controller constant refused") != nullptr)
            ++static_cast<ControllerRefusals*>(self)->count;
    }
};

// One idle state on a clip and a blend tree over two more.
databuilder::ControllerDescription TwoStateController()
{
    using namespace databuilder;
    ControllerDescription d;
    // Speed is declared here because the blend tree of the Move state refers to it by name.
    d.parameters = {{"Speed", kControllerFloat, 0.0f, 0, false}};
    ControllerStateMachine sm;
    sm.name = "Base";
    ControllerState idle;
    idle.name = "Idle";
    idle.clip = "idle";
    ControllerState move;
    move.name = "Move";
    move.blendParameter = "Speed";
    // With the clip of the Idle state these make three clips, the number FillController and its
    // callers rely on.
    move.blendChildren = {{"walk", 0.0f, 1.0f}, {"run", 1.0f, 1.0f}};
    sm.states = {idle, move};
    d.stateMachines = {sm};
    ControllerLayer base;
    base.name = "Base Layer";
    base.weight = 1.0f;
    d.layers = {base};
    return d;
}

// A controller carrying the compiled description, its clips made as
// objects; the clips are returned for clean-up.
std::vector<AnimationClip*> FillController(AnimatorController& c, size_t clipObjects)
{
    // Compiled into the controller's own allocator, so the constant lives in the controller's
    // memory and goes when that is released.
    databuilder::CompiledController compiled = databuilder::CompileController(TwoStateController(), c.GetAllocator());
    c.SetController(compiled.constant, 4096);
    for (const auto& entry : compiled.tos)
        c.GetTOS()[entry.first] = core::string(entry.second.c_str());
    std::vector<AnimationClip*> clips;
    for (size_t i = 0; i < compiled.clips.size(); ++i)
    {
        PPtr<AnimationClip> ref;
        // The first clipObjects entries refer to real clips. The rest get ids meant to match no
        // object: with two objects, entry 2 gets 999999 + 2 = 1000001 and should resolve to null.
        if (i < clipObjects)
        {
            clips.push_back(ProduceControllerObject<AnimationClip>());
            ref.m_InstanceID = clips.back()->GetInstanceID();
        }
        else
            ref.m_InstanceID = 999999 + static_cast<int32_t>(i);
        c.GetAnimationClipsForWrite().push_back(ref);
    }
    return clips;
}

struct BuiltBindings
{
    std::vector<AnimationClip*> clips;
    int builds = 0;
};
// Global because the builder is installed as a plain function and has nowhere else to leave its
// results. A test that uses it resets it first.
BuiltBindings gBuiltBindings;

// Copies the clip list, since the array belongs to the caller. The 16 bytes returned hold no
// constructed set; the tests only compare the pointer with null.
AnimationSet* BuildTestBindings(const dynamic_array<AnimationClip*>& clips, RuntimeBaseAllocator& alloc)
{
    ++gBuiltBindings.builds;
    gBuiltBindings.clips.assign(clips.begin(), clips.end());
    return static_cast<AnimationSet*>(alloc.Allocate(16, 16));
}

TEST(AnimatorController, StoredFormRoundTrips)
{
    AnimatorController* c = ProduceControllerObject<AnimatorController>();
    std::vector<AnimationClip*> clips = FillController(*c, 3);
    StateMachineBehaviourVectorDescription& d = c->GetStateMachineBehaviourVectorDescriptionForWrite();
    // Key 7 is added before key 3 and is expected first again after reading, so the ranges keep
    // their stored order and are not sorted by key, although the type tree calls them a map. The
    // counts 2 and 1 add up to the three indices that follow.
    d.m_StateMachineBehaviourRanges.push_back({StateKey{7, 0}, StateRange{1, 2}});
    d.m_StateMachineBehaviourRanges.push_back({StateKey{3, 0}, StateRange{0, 1}});
    d.m_StateMachineBehaviourIndices.push_back(1);
    d.m_StateMachineBehaviourIndices.push_back(0);
    d.m_StateMachineBehaviourIndices.push_back(1);
    c->GetStateMachineBehavioursForWrite().push_back(StateMachineBehaviourRef{55});
    // The default is true, so only a stored false can show that the flag was really read.
    c->SetMultiThreadedStateMachine(false);
    const std::vector<uint8_t> bytes = WriteController(*c);

    AnimatorController* r = ProduceControllerObject<AnimatorController>();
    ControllerRefusals refusals;
    ASSERT_TRUE(ReadController(*r, bytes));
    EXPECT_EQ(refusals.count, 0);
    EXPECT_EQ(r->GetControllerSize(), 4096u);
    const kinema::ControllerConstant* k = r->GetControllerConstant();
    ASSERT_NE(k, nullptr);
    ASSERT_EQ(k->m_StateMachineCount, 1u);
    EXPECT_EQ(k->m_StateMachineArray[0]->m_StateConstantCount, 2u);
    // The reserve put the whole constant in the first chunk.
    const kinema::memory::ChainedAllocator::Chunk* chunk = r->GetAllocator().FirstChunk();
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(chunk->next, nullptr);
    EXPECT_EQ(r->StringFromID(databuilder::ControllerNameID("Base.Move")), "Base.Move");
    EXPECT_EQ(r->StringFromID(12345), "");
    ASSERT_EQ(r->GetAnimationClips().size(), 3u);
    EXPECT_EQ(r->GetAnimationClips()[2].m_InstanceID, clips[2]->GetInstanceID());
    const StateMachineBehaviourVectorDescription& rd = r->GetBehaviourDescription();
    ASSERT_EQ(rd.m_StateMachineBehaviourRanges.size(), 2u);
    EXPECT_EQ(rd.m_StateMachineBehaviourRanges[0].first.m_StateID, 7u);
    EXPECT_EQ(rd.m_StateMachineBehaviourRanges[0].second.m_Count, 2u);
    EXPECT_EQ(rd.m_StateMachineBehaviourIndices.size(), 3u);
    ASSERT_EQ(r->GetStateMachineBehaviours().size(), 1u);
    EXPECT_EQ(r->GetStateMachineBehaviours()[0].m_InstanceID, 55);
    EXPECT_FALSE(r->GetMultiThreadedStateMachine());
    EXPECT_EQ(r->GetOverrideClipPairs(), nullptr);
    // Writing the copy again must give identical bytes, which covers the fields that have no check
    // of their own.
    EXPECT_EQ(WriteController(*r), bytes);

    const TypeTree tree = ControllerTree(*c);
    EXPECT_EQ(tree.Root().GetNode()->m_Version, 5);
    EXPECT_STREQ(tree.Root().FindChildByPath("m_TOS").TypeName(), "map");
    EXPECT_STREQ(tree.Root().FindChildByPath("m_TOS.Array.data.second").TypeName(), "string");
    EXPECT_STREQ(tree.Root().FindChildByPath("m_AnimationClips.Array.data").TypeName(), "PPtr<AnimationClip>");
    EXPECT_STREQ(tree.Root().FindChildByPath("m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourRanges").TypeName(), "map");
    EXPECT_STREQ(tree.Root().FindChildByPath("m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourRanges.Array.data.first").TypeName(),
                 "StateKey");
    EXPECT_STREQ(tree.Root().FindChildByPath("m_StateMachineBehaviours.Array.data").TypeName(), "PPtr<MonoBehaviour>");
    EXPECT_STREQ(tree.Root().FindChildByPath("m_Controller").TypeName(), "ControllerConstant");
    AnimatorController* safe = ProduceControllerObject<AnimatorController>();
    // The layout comes from c and the bytes were written from c too, so this read must match the
    // direct one, without a refusal.
    ASSERT_TRUE(SafeReadController(*safe, tree, bytes));
    EXPECT_EQ(refusals.count, 0);
    EXPECT_EQ(WriteController(*safe), bytes);
    DestroySingleObject(safe);

    // A list shorter than the clips the blend trees play is refused.
    AnimatorController* s = ProduceControllerObject<AnimatorController>();
    // Shrinking keeps the first two clips, while the compiled constant still refers to three.
    c->GetAnimationClipsForWrite().resize_uninitialized(2);
    const std::vector<uint8_t> twoClips = WriteController(*c);
    // The read itself succeeds. The refusal shows in the log count and in the constant, which is
    // replaced by one with no layers and not left null.
    ASSERT_TRUE(ReadController(*s, twoClips));
    EXPECT_EQ(refusals.count, 1);
    EXPECT_EQ(s->GetControllerConstant()->m_LayerCount, 0u);
    for (Object* o : std::vector<Object*>{c, r, s})
        DestroySingleObject(o);
    for (AnimationClip* clip : clips)
        DestroySingleObject(clip);
}

// An object that was never filled must still write a complete form, and reading that form must
// yield an empty constant, not a null one.
TEST(AnimatorController, NeverReadWritesAnEmptyConstantAndSizeZeroStillReads)
{
    AnimatorController* c = ProduceControllerObject<AnimatorController>();
    const std::vector<uint8_t> bytes = WriteController(*c);
    // Name, size, four empty arrays and two empty value records, the table,
    // the clips, the behaviour description and behaviours, then the flag.
    std::vector<uint8_t> expected(4 + 4 + 36 + 4 + 4 + 8 + 4, 0);
    // The default of the multi-threaded flag is true, so the last four bytes start with 1.
    // Together with the 64 zeros before them the form is 68 bytes long.
    expected.insert(expected.end(), {1, 0, 0, 0});
    EXPECT_EQ(bytes, expected);
    AnimatorController* r = ProduceControllerObject<AnimatorController>();
    ASSERT_TRUE(ReadController(*r, bytes));
    ASSERT_NE(r->GetControllerConstant(), nullptr);
    EXPECT_EQ(r->GetControllerConstant()->m_LayerCount, 0u);
    // Even a stored size of 0 must leave a chunk, because the empty constant needs somewhere to
    // live.
    EXPECT_NE(r->GetAllocator().FirstChunk(), nullptr);

    // A stored size far beyond what the stream holds reserves no more than
    // the stream can fill.
    std::vector<uint8_t> huge = bytes;
    // Just 16 short of 4 GiB, written over the size field, which starts at byte 4 behind the empty
    // name's length. The stream is still 68 bytes long, so the first chunk must stay below 64 KiB.
    const uint32_t size = 0xFFFFFFF0u;
    std::memcpy(huge.data() + 4, &size, 4);
    AnimatorController* h = ProduceControllerObject<AnimatorController>();
    ASSERT_TRUE(ReadController(*h, huge));
    ASSERT_NE(h->GetAllocator().FirstChunk(), nullptr);
    EXPECT_LT(h->GetAllocator().FirstChunk()->size, 64u * 1024u);
    EXPECT_EQ(h->GetControllerConstant()->m_LayerCount, 0u);
    DestroySingleObject(h);
    DestroySingleObject(c);
    DestroySingleObject(r);
}

TEST(AnimatorController, TableOfStringsKeepsTheFirstOfARepeatedKey)
{
    AnimatorController* c = ProduceControllerObject<AnimatorController>();
    c->GetTOS()[1] = "a";
    c->GetTOS()[2] = "b";
    std::vector<uint8_t> bytes = WriteController(*c);
    // Name, size and constant, the count, then per entry key, length,
    // the character and its padding.
    const size_t second = 4 + 4 + 36 + 4 + 12;
    uint32_t key = 0;
    std::memcpy(&key, bytes.data() + second, 4);
    // Confirms the computed offset before anything is overwritten: 4 + 4 + 36 + 4 + 12 = 60 is
    // where the second entry's key begins. A change to the stored layout stops the test here.
    ASSERT_EQ(key, 2u);
    key = 1;
    // Both entries now have key 1, with "a" stored before "b", so the value that survives shows
    // which one wins.
    std::memcpy(bytes.data() + second, &key, 4);
    AnimatorController* r = ProduceControllerObject<AnimatorController>();
    ASSERT_TRUE(ReadController(*r, bytes));
    ASSERT_EQ(r->GetTOS().size(), 1u);
    EXPECT_EQ(r->StringFromID(1), "a");
    // Key 0 is added last but must be written first, so the table is stored in ascending key order
    // whatever the order of insertion.
    r->GetTOS()[0] = "z";
    const std::vector<uint8_t> back = WriteController(*r);
    int32_t count = 0;
    // The count lies 16 bytes before the second entry, at 60 - 12 - 4 = 44, and the first entry's
    // key follows it at 48.
    std::memcpy(&count, back.data() + second - 12 - 4, 4);
    EXPECT_EQ(count, 2);
    std::memcpy(&key, back.data() + second - 12, 4);
    EXPECT_EQ(key, 0u);
    std::memcpy(&key, back.data() + second, 4);
    EXPECT_EQ(key, 1u);
    DestroySingleObject(c);
    DestroySingleObject(r);
}

TEST(AnimatorController, AwakeBuildsOnceAndCleanupEmptiesIt)
{
    // The builder is shared by all controllers, so it is set back to null below; otherwise later
    // tests that load a controller would call it too.
    SetControllerClipBindingBuilder(&BuildTestBindings);
    gBuiltBindings = BuiltBindings();
    AnimatorController* empty = ProduceControllerObject<AnimatorController>();
    // Without a constant or clips there is nothing to bind, so loading neither calls the builder
    // nor links to a clip.
    empty->AwakeFromLoad(0);
    EXPECT_EQ(gBuiltBindings.builds, 0);
    EXPECT_EQ(empty->GetClipUserList().entries.size(), 0u);

    AnimatorController* c = ProduceControllerObject<AnimatorController>();
    std::vector<AnimationClip*> clips = FillController(*c, 2);
    c->AwakeFromLoad(0);
    // The repeated load must neither build a second set nor link the controller to its clips
    // again; the single entry in the first clip's user list checks the latter.
    c->AwakeFromLoad(0);
    EXPECT_EQ(gBuiltBindings.builds, 1);
    ASSERT_EQ(gBuiltBindings.clips.size(), 3u);
    EXPECT_EQ(gBuiltBindings.clips[1], clips[1]);
    // The clip that doesn't resolve is passed as null and not left out, so positions still match
    // the controller's clip list. It gets no link, which is why there are two links for three
    // entries.
    EXPECT_EQ(gBuiltBindings.clips[2], nullptr);
    EXPECT_NE(c->GetAnimationSet(), nullptr);
    EXPECT_EQ(c->GetClipUserList().entries.size(), 2u);
    EXPECT_EQ(clips[0]->GetUserList().entries.size(), 1u);

    std::vector<int> events;
    // The vector's address travels as the callback's integer user value. The lambda captures
    // nothing, so it can convert to a plain function pointer.
    ChangeCallback listener(&c->GetDependencyCallbacks(), reinterpret_cast<uint64_t>(&events),
                            [](uint64_t user, int event) { reinterpret_cast<std::vector<int>*>(user)->push_back(event); });
    c->SetMultiThreadedStateMachine(false);
    c->CleanupBeforeDestroy();
    // Exactly two events are expected over the setter and the clean-up, with the owner's deletion
    // last, so a listener hears nothing after it.
    EXPECT_EQ(events, (std::vector<int>{0, kChangeCallbackOwnerDeleted}));
    EXPECT_EQ(c->GetControllerConstant(), nullptr);
    EXPECT_EQ(c->GetAnimationSet(), nullptr);
    EXPECT_TRUE(c->GetMultiThreadedStateMachine());
    EXPECT_TRUE(c->GetAnimationClips().empty());
    EXPECT_TRUE(c->GetTOS().empty());
    EXPECT_EQ(c->GetAllocator().FirstChunk(), nullptr);
    // Clips outlive the controller here, so the clean-up has to take it out of their user lists,
    // or a later clip message would go to a dead object.
    EXPECT_EQ(clips[0]->GetUserList().entries.size(), 0u);
    SetControllerClipBindingBuilder(nullptr);
    DestroySingleObject(c);
    DestroySingleObject(empty);
    for (AnimationClip* clip : clips)
        DestroySingleObject(clip);
}

TEST(AnimatorController, ClipChangesReachEveryUser)
{
    AnimatorController* c = ProduceControllerObject<AnimatorController>();
    std::vector<AnimationClip*> clips = FillController(*c, 3);
    // Loading is what links the controller to its clips. Before it, the notifications below would
    // not reach the controller.
    c->AwakeFromLoad(0);
    ControllerUser* a = ProduceControllerObject<ControllerUser>();
    ControllerUser* b = ProduceControllerObject<ControllerUser>();
    LinkSingle(c->GetUserList(), a->link);
    LinkSingle(c->GetUserList(), b->link);
    const kinema::ControllerConstant* before = c->GetControllerConstant();
    // Two different messages, one deletion and one change, are each passed on to every linked user
    // once, which gives 2 per user.
    clips[1]->NotifyUsers(kOnDidDeleteMotion);
    clips[2]->NotifyUsers(kOnDidModifyMotion);
    EXPECT_EQ(a->modified, 2);
    EXPECT_EQ(b->modified, 2);
    // The same pointer and all three entries remain: a clip message tells the users to refresh but
    // leaves the controller's own data alone, even when a clip is reported deleted.
    EXPECT_EQ(c->GetControllerConstant(), before);
    EXPECT_EQ(c->GetAnimationClips().size(), 3u);
    // The users go first, then the controller they are linked to, and the clips last.
    for (Object* o : std::vector<Object*>{a, b, c})
        DestroySingleObject(o);
    for (AnimationClip* clip : clips)
        DestroySingleObject(clip);
}
}  // namespace
