/*
 * Checks the two-way link between an engine object and its managed wrapper. The tests make objects
 * with Make, reach wrappers through the object, its instance ID or a GC handle, and compare
 * pointers in both directions. DestroySingleObject cuts the link while the managed object can
 * still be examined, so several checks run after it, on IDs or references taken beforehand.
 */
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "tests/Runtime/Mono/MonoTestSupport.h"
#include "tests/Runtime/Mono/ScriptFixtures.h"

using namespace monotest;

namespace
{
// Looks the class up by name in the image that holds ZeruzEngine::Object, so the expected class
// does not come from the wrapper functions being checked.
ScriptingClassPtr EngineClassNamed(const char* name)
{
    return RuntimeClassFromName(rt::ClassOf<ZeruzEngine::Object>()->image, "ZeruzEngine", name);
}

TEST(ManagedWrappers, OneWrapperPerObjectOfItsClass)
{
    GameObject* go = Make<GameObject>();
    ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(go);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(ScriptingObjectGetClass(wrapper), EngineClassNamed("GameObject"));
    EXPECT_EQ(GetOrCreateScriptingWrapper(go), wrapper);
    EXPECT_EQ(GetCachedPtrFromScriptingWrapper(wrapper), go);
    EXPECT_EQ(GetInstanceIDFromScriptingWrapper(wrapper), go->GetInstanceID());
    EXPECT_EQ(InstanceIDToScriptingWrapper(go->GetInstanceID()), wrapper);

    // An engine type without a managed class of its own: the nearest base's.
    TestInternalManager* manager = Make<TestInternalManager>();
    ScriptingObjectPtr managerWrapper = GetOrCreateScriptingWrapper(manager);
    ASSERT_NE(managerWrapper, nullptr);
    EXPECT_EQ(ScriptingObjectGetClass(managerWrapper), EngineClassNamed("Object"));

    // A script component's managed instance comes from its script.
    MonoBehaviour* script = Make<MonoBehaviour>();
    // No script was assigned to this component, so there is no instance to return, and unlike the
    // manager above it gets no wrapper of a base class instead.
    EXPECT_EQ(GetOrCreateScriptingWrapper(script), nullptr);

    EXPECT_EQ(GetOrCreateScriptingWrapper(nullptr), nullptr);
    EXPECT_EQ(InstanceIDToScriptingWrapper(0), nullptr);
    EXPECT_EQ(GetInstanceIDFromScriptingWrapper(nullptr), 0);
    DestroySingleObject(go);
    DestroySingleObject(manager);
    DestroySingleObject(script);
}

TEST(ManagedWrappers, DestroyedObjectsWrapperEqualsNull)
{
    TestCamera* camera = Make<TestCamera>();
    // Copied out first, because camera must not be dereferenced once it is destroyed.
    const int32_t id = camera->GetInstanceID();
    rt::Ref<ZeruzEngine::Object> ref(static_cast<ZeruzEngine::Object*>(ToRuntimeObject(GetOrCreateScriptingWrapper(camera))));
    ASSERT_FALSE(ref == nullptr);
    EXPECT_TRUE(static_cast<bool>(ref));
    DestroySingleObject(camera);
    // ref is not reassigned between the two sets of checks; destroying the camera alone makes it
    // compare equal to null.
    EXPECT_TRUE(ref == nullptr);
    EXPECT_FALSE(static_cast<bool>(ref));
    EXPECT_EQ(GetCachedPtrFromScriptingWrapper(ref.GetObject()), nullptr);
    EXPECT_EQ(GetInstanceIDFromScriptingWrapper(ref.GetObject()), 0);
    // Reaching a member through such a reference throws as it would for a real null. The exception
    // travels as a pointer, hence the pointer type.
    EXPECT_THROW((void)ref->m_CachedPtr, System::NullReferenceException*);
    EXPECT_EQ(InstanceIDToScriptingWrapper(id), nullptr);
}

TEST(ManagedWrappers, SecondConnectReturnsTheFirstWrapper)
{
    GameObject* go = Make<GameObject>();
    // Two bare instances, tied to no engine object yet; the one connected first keeps the object.
    ScriptingObjectPtr first = ScriptingObjectNew(EngineClassNamed("GameObject"));
    ScriptingObjectPtr second = ScriptingObjectNew(EngineClassNamed("GameObject"));
    EXPECT_EQ(ConnectScriptingWrapperToObject(go, first), first);
    EXPECT_EQ(ConnectScriptingWrapperToObject(go, second), first);
    EXPECT_EQ(GetCachedPtrFromScriptingWrapper(first), go);
    // The refused instance stays unlinked, so it cannot pass for a second wrapper of go.
    EXPECT_EQ(GetCachedPtrFromScriptingWrapper(second), nullptr);
    EXPECT_EQ(NewScriptingWrapper(EngineClassNamed("GameObject"), go), first);
    DestroySingleObject(go);
}

TEST(ManagedWrappers, InstanceIDsResolveByType)
{
    GameObject* go = Make<GameObject>();
    TestCamera* camera = Make<TestCamera>();
    const int32_t goID = go->GetInstanceID();
    const int32_t cameraID = camera->GetInstanceID();
    const int32_t none = 0;
    EXPECT_EQ(InstanceIDToGameObject(&goID), go);
    EXPECT_EQ(InstanceIDToGameObject(&cameraID), nullptr);
    // A derived type is found through its base, while an ID of another kind of object gives null
    // rather than a wrongly cast pointer.
    EXPECT_EQ(InstanceIDToBehaviour(&cameraID), camera);
    EXPECT_EQ(InstanceIDToBehaviour(&goID), nullptr);
    EXPECT_EQ(InstanceIDToObject(&none), nullptr);
    EXPECT_EQ(InstanceIDToObject(static_cast<const int32_t*>(nullptr)), nullptr);
    DestroySingleObject(go);
    DestroySingleObject(camera);
    EXPECT_EQ(InstanceIDToGameObject(&goID), nullptr);
}

TEST(ManagedWrappers, TrackedReferenceWrapper)
{
    struct Record
    {
        ScriptingGCHandle handle;
        int payload;
    } record;
    ScriptingClassPtr klass = rt::ClassOf<fixture::Plain>();
    ScriptingObjectPtr wrapper = GetOrCreateTrackedReferenceWrapper(&record.handle, klass);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(record.handle.kind, kScriptingGCHandleStrong);
    EXPECT_EQ(GetOrCreateTrackedReferenceWrapper(&record.handle, klass), wrapper);
    // The address passed in is expected at byte 16 of the managed object. handle is the first
    // member of Record, so its address is also that of the record.
    EXPECT_EQ(*reinterpret_cast<void**>(static_cast<char*>(wrapper) + 16), &record);
    EXPECT_EQ(GetOrCreateTrackedReferenceWrapper(nullptr, klass), nullptr);
    ScriptingGCHandleRelease(record.handle);
    EXPECT_EQ(record.handle.handle, -1);
}
TEST(ManagedWrappers, ManagedObjectHostFromTheTypeAttribute)
{
    TestHostBehaviour* host = Make<TestHostBehaviour>();
    TestCamera* camera = Make<TestCamera>();
    // Both sides are reduced to raw addresses: the host must lie exactly at the start of the
    // object.
    EXPECT_EQ(reinterpret_cast<void*>(GetManagedObjectHost(host)), static_cast<void*>(host));
    EXPECT_EQ(GetManagedObjectHost(camera), nullptr);
    EXPECT_EQ(GetManagedObjectHost(nullptr), nullptr);
    DestroySingleObject(host);
    DestroySingleObject(camera);
}
}  // namespace
