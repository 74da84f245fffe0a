// Reference counts on engine objects: the last release destroys, slots
// retain and release, and an object destroyed while retained leaves no
// count for the next object under its id.
#include "Runtime/BaseClasses/ObjectReferenceCount.h"
#include "tests/Runtime/BaseClasses/ObjectTestSupport.h"

using namespace objtest;

TEST(ObjectReferenceCount, LastReleaseDestroysTheObject)
{
    TestAsset* asset = Make<TestAsset>();
    const int32_t id = asset->GetInstanceID();
    EXPECT_EQ(GetObjectReferenceCount(asset), 1);
    RetainObject(asset);
    EXPECT_EQ(GetObjectReferenceCount(asset), 2);

    ReleaseObject(asset);
    ASSERT_EQ(Object::IDToPointer(id), asset);
    EXPECT_EQ(GetObjectReferenceCount(asset), 1);
    EXPECT_FALSE(asset->HasEventCallbacks());

    ReleaseObject(asset);
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
}

TEST(ObjectReferenceCount, SlotRetainsTheNewObjectAndReleasesTheOld)
{
    TestAsset* first = Make<TestAsset>();
    TestAsset* second = Make<TestAsset>();
    const int32_t firstID = first->GetInstanceID(), secondID = second->GetInstanceID();
    Object* slot = nullptr;

    SetObjectReference(slot, first);
    EXPECT_EQ(slot, first);
    EXPECT_EQ(GetObjectReferenceCount(first), 2);
    SetObjectReference(slot, first);
    EXPECT_EQ(GetObjectReferenceCount(first), 2);

    SetObjectReference(slot, second);
    EXPECT_EQ(slot, second);
    EXPECT_EQ(GetObjectReferenceCount(first), 1);
    EXPECT_EQ(GetObjectReferenceCount(second), 2);

    // The slot held the only reference left to the first once its creator
    // let go; replacing the second by nothing keeps the creator's.
    ReleaseObject(first);
    EXPECT_EQ(Object::IDToPointer(firstID), nullptr);
    SetObjectReference(slot, nullptr);
    EXPECT_EQ(slot, nullptr);
    ASSERT_EQ(Object::IDToPointer(secondID), second);
    EXPECT_EQ(GetObjectReferenceCount(second), 1);
    ReleaseObject(second);
    EXPECT_EQ(Object::IDToPointer(secondID), nullptr);
}

TEST(ObjectReferenceCount, DestroyedWhileRetainedLeavesNoCountForItsID)
{
    const int32_t id = 7342;
    Object* asset = Object::Produce(TypeOf<TestAsset>(), TypeOf<TestAsset>(), id, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(asset, nullptr);
    RetainObject(asset);
    RetainObject(asset);
    EXPECT_EQ(GetObjectReferenceCount(asset), 3);
    DestroySingleObject(asset);

    Object* again = Object::Produce(TypeOf<TestAsset>(), TypeOf<TestAsset>(), id, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(GetObjectReferenceCount(again), 1);
    ReleaseObject(again);
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
}
