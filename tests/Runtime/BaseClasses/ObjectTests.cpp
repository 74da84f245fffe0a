/*
 * Checks the life of engine objects from ID allocation and production through lookup, flags,
 * events and wrapper links to destruction. The types come from the test environment, which has
 * registered them and started the object model before any test here runs. The registry is shared
 * by the whole process, so tests compare with counts taken at their start and destroy what they
 * produce. Callbacks are plain functions without captures, so the tests that use them pass results
 * through static variables.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Utilities/InstanceIDMap.h"
#include "tests/Runtime/BaseClasses/ObjectTestSupport.h"

using namespace objtest;

namespace
{
// Counts every registered object in the process, including any that existed before the test, so
// only differences from an earlier reading mean anything.
size_t MapSize()
{
    return GetInstanceIDToObjectMap()->size();
}
}

// The environment recorded the first three IDs before any test ran, so this holds whatever order
// the tests run in. Allocating an ID only reserves a number: no object stands behind it, and both
// lookups give null.
TEST(ObjectBase, RuntimeIDsCountDownFromMinusTwelveInStepsOfTwo)
{
    EXPECT_EQ(g_FirstRuntimeIDs[0], -12);
    EXPECT_EQ(g_FirstRuntimeIDs[1], -14);
    EXPECT_EQ(g_FirstRuntimeIDs[2], -16);
    const int32_t a = Object::AllocateFreeInstanceID();
    const int32_t b = Object::AllocateFreeInstanceID();
    EXPECT_EQ(b, a - 2);
    EXPECT_EQ(a % 2, 0);
    EXPECT_EQ(InstanceIDToObject(a), nullptr);
    EXPECT_EQ(LoadObjectForInstanceID(a), nullptr);
}

// Produces one object per row, checks lookup by ID and by type, then destroys them all and expects
// the starting counts back.
TEST(ObjectBase, ProduceAndDestroyKeepTheIDMapAndPerTypeSetsRight)
{
    const size_t before = MapSize();
    const size_t componentsBefore = Object::CountObjectsOfExactType(TypeOf<Zeruz::Component>());

    // Produced under every creation mode; the lock-held mode with the lock
    // taken by the caller.
    struct Case
    {
        const RuntimeTypeRecord* type;
        int32_t id;
        ObjectCreationMode mode;
        // Whether Produce enters the object in the ID map before it returns.
        bool registered;
    };
    // Only the last row is deferred. The non-main-thread mode with ID 0 registers at once, while
    // the same mode with a given ID leaves registration to the caller.
    const Case cases[] = {
        {TypeOf<Zeruz::Component>(), 0, kCreateObjectDefault, true},
        {TypeOf<TestReceiver>(), 0, kCreateObjectDefault, true},
        {TypeOf<TestDerivedReceiver>(), 0, kCreateObjectFromNonMainThread, true},
        {TypeOf<TestDerivedReceiver>(), 1000, kCreateObjectDefault, true},
        {TypeOf<TestReceiver>(), 1002, kCreateObjectLockHeld, true},
        {TypeOf<TestReceiver>(), 1004, kCreateObjectFromNonMainThread, false},
    };
    std::vector<Object*> objects;
    for (const Case& c : cases)
    {
        Object* o;
        if (c.mode == kCreateObjectLockHeld)
        {
            ObjectRegistryLock lock;
            o = Object::Produce(TypeOf<Zeruz::Component>(), c.type, c.id, kMemBaseObject, c.mode);
        }
        else
            o = Object::Produce(TypeOf<Zeruz::Component>(), c.type, c.id, kMemBaseObject, c.mode);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->GetType(), c.type);
        EXPECT_EQ(o->GetRuntimeTypeIndex(), c.type->runtimeTypeIndex);
        EXPECT_EQ(o->GetMemoryLabel(), kMemBaseObject);
        if (c.id != 0)
            EXPECT_EQ(o->GetInstanceID(), c.id);
        else
            EXPECT_LT(o->GetInstanceID(), 0);
        // A deferred object already carries its ID, 1004, but looking that ID up still gives null.
        EXPECT_EQ(Object::IDToPointer(o->GetInstanceID()), c.registered ? o : nullptr);
        EXPECT_EQ(Object::IDToPointer(o->GetInstanceID(), true), c.registered ? o : nullptr);
        objects.push_back(o);
    }
    // Six objects were produced and five of them registered.
    EXPECT_EQ(MapSize(), before + 5);
    // A deferred object is registered later, as the loader does.
    Object::RegisterInstanceLocked(objects.back());
    EXPECT_EQ(Object::IDToPointer(1004), objects.back());
    // Subclasses are not counted here: of the six objects only the first is exactly a Component.
    EXPECT_EQ(Object::CountObjectsOfExactType(TypeOf<Zeruz::Component>()), componentsBefore + 1);
    EXPECT_TRUE(Object::IsInstanceIDValid(1000));

    // A base class finds every derived object; sorted, run-time (negative)
    // ids come before the file ids.
    std::vector<Object*> found;
    Object::FindObjectsOfType(TypeOf<TestReceiver>(), found, true);
    std::vector<int32_t> ids;
    Object::FindInstanceIDsOfType(TypeOf<TestReceiver>(), ids, true);
    // Three TestReceiver and two TestDerivedReceiver objects; the plain Component is left out. Two
    // of them have run-time IDs, so ids[0] and ids[1] are negative and the last three are the
    // given IDs.
    ASSERT_EQ(found.size(), 5u);
    ASSERT_EQ(ids.size(), 5u);
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_LT(ids[1], 0);
    EXPECT_EQ(std::vector<int32_t>(ids.end() - 3, ids.end()), (std::vector<int32_t>{1000, 1002, 1004}));
    for (size_t i = 0; i < found.size(); ++i)
        EXPECT_EQ(found[i]->GetInstanceID(), ids[i]);

    // Entries that belong to live objects are set to 0 in place. 77777 belongs to none and stays.
    int32_t live[] = {objects[0]->GetInstanceID(), 77777, 1000};
    Object::ClearIDsOfLiveObjects(live, 3);
    EXPECT_EQ(live[0], 0);
    EXPECT_EQ(live[1], 77777);
    EXPECT_EQ(live[2], 0);

    for (Object* o : objects)
    {
        // Read before the destroy, since the object cannot be asked afterwards.
        const int32_t id = o->GetInstanceID();
        DestroySingleObject(o);
        EXPECT_EQ(Object::IDToPointer(id), nullptr);
        EXPECT_FALSE(Object::IsInstanceIDValid(id));
    }
    EXPECT_EQ(MapSize(), before);
    found.clear();
    Object::FindObjectsOfType(TypeOf<TestReceiver>(), found);
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(Object::CountObjectsOfExactType(TypeOf<Zeruz::Component>()), componentsBefore);
    // Destroying null is accepted and does nothing.
    DestroySingleObject(nullptr);
}

// A refused call returns null and leaves nothing behind, neither a map entry nor the requested ID.
TEST(ObjectBase, ProduceRefusesAbstractClassesAndTheWrongBase)
{
    const size_t before = MapSize();
    // With a null base there is no base to check against, so the refusal comes from the class
    // itself: Behaviour is abstract. The next call has no class at all.
    EXPECT_EQ(Object::Produce(nullptr, TypeOf<Behaviour>(), 0, kMemBaseObject, kCreateObjectDefault), nullptr);
    EXPECT_EQ(Object::Produce(nullptr, nullptr, 0, kMemBaseObject, kCreateObjectDefault), nullptr);
    EXPECT_EQ(Object::Produce(TypeOf<GameObject>(), TypeOf<Zeruz::Component>(), 0, kMemBaseObject, kCreateObjectDefault), nullptr);
    // The base check runs one way only: a TestReceiver is a Component, but a Component is not a
    // TestReceiver.
    EXPECT_EQ(Object::Produce(TypeOf<TestReceiver>(), TypeOf<Zeruz::Component>(), 2000, kMemBaseObject, kCreateObjectDefault), nullptr);
    EXPECT_EQ(Object::IDToPointer(2000), nullptr);
    EXPECT_EQ(MapSize(), before);
}

// Hide flags, type index and memory label are read back together because a write to one must not
// disturb the others.
TEST(ObjectBase, FlagWordHideFlagsPersistenceAndNames)
{
    Zeruz::Component* c = Make<Zeruz::Component>();
    const uint32_t typeIndex = c->GetRuntimeTypeIndex();
    struct Case
    {
        uint32_t set;
        uint32_t stored;
    };
    // Seven bits are kept: 0xFF is stored as 0x7F, and 0x80 alone is stored as 0. The last row
    // leaves 0x7F in place for the persistence check below.
    for (const Case& k : {Case{0xFF, 0x7F}, Case{0x04, 0x04}, Case{0x80, 0}, Case{0x7F, 0x7F}})
    {
        c->SetHideFlags(k.set);
        EXPECT_EQ(c->GetHideFlags(), k.stored);
        EXPECT_EQ(c->GetRuntimeTypeIndex(), typeIndex);
        EXPECT_EQ(c->GetMemoryLabel(), kMemBaseObject);
        EXPECT_EQ(Object::HasHideFlag4(c), (k.stored & 4) != 0);
    }
    Object::SetPersistent(c, true);
    EXPECT_TRUE(c->IsPersistent());
    EXPECT_EQ(c->GetHideFlags(), 0x7Fu);
    Object::SetPersistent(c, false);
    EXPECT_FALSE(c->IsPersistent());
    DestroySingleObject(c);

    // NamedObject keeps its storage when the name does not change.
    TestAsset* asset = Make<TestAsset>();
    EXPECT_STREQ(asset->GetName(), "");
    const char* longName = "a name well past the inline capacity";
    asset->SetName(longName);
    const char* storage = asset->GetName();
    asset->SetName(longName);
    // Compares addresses, not text: setting an equal name must not reallocate, so a pointer
    // obtained earlier stays usable.
    EXPECT_EQ(asset->GetName(), storage);
    asset->SetName("other");
    EXPECT_STREQ(asset->GetName(), "other");
    DestroySingleObject(asset);

    TestManager<99>* manager = Make<TestManager<99>>();
    EXPECT_STREQ(manager->GetName(), "PreloadData");  // managers are named after their class
    DestroySingleObject(manager);
}

// The clean-up runs once the object has left the map and its type set, but
// still under its own ID, so a class can drop what it filed under that ID;
// the ID reads 0 only afterwards.  The destroy event comes first.
TEST(ObjectBase, CleanupRunsUnderTheObjectsIDAfterItLeftTheRegistry)
{
    // The defaults for id, resolved and eventFirst are the failing answers, so a clean-up that
    // never runs cannot pass.
    struct Seen
    {
        int32_t id = 0;
        bool resolved = true;
        size_t inTypeSet = 0;
        bool eventFirst = false;
    };
    static Seen seen;
    static bool eventRan;
    static size_t setBefore;
    setBefore = Object::CountObjectsOfExactType(TypeOf<TestAsset>());
    TestAsset::s_OnCleanup = [](TestAsset& asset) {
        seen.id = asset.GetInstanceID();
        seen.resolved = Object::IDToPointer(seen.id) != nullptr || Object::IDToPointer(seen.id, true) != nullptr;
        seen.inTypeSet = Object::CountObjectsOfExactType(TypeOf<TestAsset>());
        seen.eventFirst = eventRan;
    };
    // Kind 2 is the destroy event. The clean-up copies this flag, which shows whether the event
    // had already been sent.
    const ObjectEventCallback onEvent = [](void*, Object*, int kind) { eventRan = kind == 2; };

    TestAsset* runtimeAsset = Make<TestAsset>();
    Object* fileAsset = Object::Produce(TypeOf<TestAsset>(), TypeOf<TestAsset>(), 424242, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(fileAsset, nullptr);
    // Covers both kinds of ID, one handed out at run time and one given by the caller.
    for (Object* o : {static_cast<Object*>(runtimeAsset), fileAsset})
    {
        const int32_t id = o->GetInstanceID();
        SCOPED_TRACE(id);
        seen = Seen();
        eventRan = false;
        Object::AddEventCallback(o, onEvent, nullptr);
        // Taken on each pass because the set shrinks: with n assets before the test, the clean-up
        // must see n + 1 on the first pass and n on the second.
        const size_t setCount = Object::CountObjectsOfExactType(TypeOf<TestAsset>());
        DestroySingleObject(o);
        EXPECT_EQ(seen.id, id);
        EXPECT_FALSE(seen.resolved);
        EXPECT_EQ(seen.inTypeSet, setCount - 1);
        EXPECT_TRUE(seen.eventFirst);
    }
    // The hook is shared by the whole class, so it is cleared before other tests destroy their
    // assets.
    TestAsset::s_OnCleanup = nullptr;
    EXPECT_EQ(Object::CountObjectsOfExactType(TypeOf<TestAsset>()), setBefore);
}

// Callbacks change the list while it is being walked: one removes itself, another removes a later
// node or adds a new one. The walk must skip removed nodes, still reach the rest and not call a
// node added meanwhile.
TEST(ObjectBase, EventListSurvivesRemovalDuringInvoke)
{
    struct Recorder
    {
        std::vector<std::string> calls;
        Object* target = nullptr;
        void* removeUserData = nullptr;
        ObjectEventCallback removeCallback = nullptr;
        bool addDuringInvoke = false;
    };
    static Recorder rec;
    // Static so that the captureless lambdas can name each other and themselves when they add or
    // remove callbacks.
    static ObjectEventCallback first, second, third, added;
    added = [](void*, Object*, int) { rec.calls.push_back("added"); };
    // The trailing u shows that the user data arrived, so "first:1u" means kind 1 with a non-null
    // pointer.
    first = [](void* u, Object* sender, int kind) {
        rec.calls.push_back("first:" + std::to_string(kind) + (u != nullptr ? "u" : ""));
        if (rec.removeCallback != nullptr)
            Object::RemoveEventCallback(sender, rec.removeCallback, rec.removeUserData);
        if (rec.addDuringInvoke)
            Object::AddEventCallback(sender, added, nullptr);
    };
    second = [](void*, Object*, int kind) { rec.calls.push_back("second:" + std::to_string(kind)); };
    third = [](void*, Object* sender, int) {
        rec.calls.push_back("third");
        Object::RemoveEventCallback(sender, third, nullptr);  // removes itself
    };

    struct Case
    {
        const char* name;
        ObjectEventCallback removeCallback;
        void* removeUserData;
        bool add;
        std::vector<std::string> expected;
    };
    // Only its address is used, as a user data value different from null.
    static int marker;
    // Nodes are pushed at the head: added third, second, first, so first
    // runs first.
    const Case cases[] = {
        {"plain", nullptr, nullptr, false, {"first:1u", "second:1", "third"}},
        {"removes a later node", second, nullptr, false, {"first:1u", "third"}},
        {"unknown pair ignored", second, &marker, false, {"first:1u", "second:1", "third"}},
        {"added during invoke not called", nullptr, nullptr, true, {"first:1u", "second:1", "third"}},
    };
    for (const Case& c : cases)
    {
        Zeruz::Component* o = Make<Zeruz::Component>();
        rec = Recorder();
        rec.removeCallback = c.removeCallback;
        rec.removeUserData = c.removeUserData;
        rec.addDuringInvoke = c.add;
        Object::AddEventCallback(o, third, nullptr);
        Object::AddEventCallback(o, second, nullptr);
        Object::AddEventCallback(o, first, &marker);
        EXPECT_TRUE(Object::HasEventCallback(o, first, &marker));
        // A registration is identified by callback and user data together, so the same function
        // with other data is not found.
        EXPECT_FALSE(Object::HasEventCallback(o, first, nullptr));
        Object::InvokeEventCallbacks(o, 1);
        EXPECT_EQ(rec.calls, c.expected) << c.name;
        EXPECT_FALSE(Object::HasEventCallback(o, third, nullptr)) << c.name;
        // The second callback is gone only in the case that removes it with null, the data it was
        // added with. Removing it with &marker matches nothing and leaves it registered.
        EXPECT_EQ(Object::HasEventCallback(o, second, nullptr), c.removeCallback != second || c.removeUserData != nullptr) << c.name;

        // Destruction sends kind 2 to what is left, once.
        rec = Recorder();
        // The recorder was reset, so the first callback no longer adds or removes anything here. A
        // node added during the earlier invoke is now part of the list and runs once.
        DestroySingleObject(o);
        EXPECT_EQ(std::count(rec.calls.begin(), rec.calls.end(), "added"), c.add ? 1 : 0) << c.name;
        EXPECT_EQ(std::count(rec.calls.begin(), rec.calls.end(), "first:2u"), 1) << c.name;
    }
}

// The link has two sides, a handle held by the object and a native pointer kept in the wrapper.
// Destruction must undo both.
TEST(ObjectBase, ManagedWrapperLinkAndRelease)
{
    InstallFakeScriptingHooks();
    FakeWrapper w1, w2;
    Zeruz::Component* o = Make<Zeruz::Component>();
    EXPECT_EQ(ConnectScriptingWrapperToObject(o, &w1), &w1);
    // The call returns the wrapper that is linked, not the one passed in. The refused wrapper gets
    // no native pointer, and no second handle is taken on the first.
    EXPECT_EQ(ConnectScriptingWrapperToObject(o, &w2), &w1);  // the first link stays
    EXPECT_EQ(w1.cachedPtr, o);
    EXPECT_EQ(w2.cachedPtr, nullptr);
    EXPECT_EQ(w1.handles, 1);
    EXPECT_EQ(o->GetCachedScriptingObject(), &w1);
    const int32_t id = o->GetInstanceID();
    DestroySingleObject(o);
    EXPECT_EQ(w1.cachedPtr, nullptr);  // the wrapper now compares equal to null
    EXPECT_EQ(w1.handles, 0);
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
    // Comes after the destroy, which needs the hooks to clear the pointer and release the handle.
    RemoveFakeScriptingHooks();
}

// Setting the flags replaces the whole word and returns the old one, so a caller adds a bit with
// OR and later puts back exactly what it found.
TEST(ObjectBase, CallbackGuardFlagsSwapAndRestore)
{
    const uint32_t original = GetObjectCallbackGuardFlags();
    const uint32_t previous = SetObjectCallbackGuardFlags(original | kGuardNoSendMessage);
    EXPECT_EQ(previous, original);
    EXPECT_EQ(GetObjectCallbackGuardFlags() & kGuardNoSendMessage, kGuardNoSendMessage);
    EXPECT_EQ(SetObjectCallbackGuardFlags(previous), original | kGuardNoSendMessage);
    EXPECT_EQ(GetObjectCallbackGuardFlags(), original);
    EXPECT_TRUE(IsWorldPlaying());
}
