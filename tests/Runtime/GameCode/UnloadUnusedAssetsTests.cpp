/*
 * Builds small graphs of objects, runs UnloadUnusedAssets and checks by instance ID which objects
 * survive. RefAsset keeps its references as plain IDs that the VisitRefs callback reports to the
 * collector, while TransferAsset holds a PPtr for the test that runs without a visitor. The
 * fixture installs the visitor, remembers the ID of what it makes and deletes the leftovers after
 * each test. The environment registers both classes before the object model starts and keeps the
 * batch delete thread running for the whole test program.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BatchDelete/BatchDelete.h"
#include "Runtime/GameCode/UnloadUnusedAssets.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"

namespace
{
// An object that refers to others by instance ID.
class RefAsset : public NamedObject
{
    ZERUZ_OBJECT_TYPE(RefAsset)
public:
    explicit RefAsset(MemLabelId label) : NamedObject(label) {}
    // Held as IDs, not pointers, so an entry may be 0 or name an object that does not exist.
    std::vector<int32_t> refs;
};
// An object whose one reference is found only through its transfer.
class TransferAsset : public NamedObject
{
    ZERUZ_OBJECT_TYPE(TransferAsset)
    ZERUZ_DECLARE_TRANSFER(TransferAsset)
public:
    explicit TransferAsset(MemLabelId label) : NamedObject(label) {}
    PPtr<Object> target;
};
}  // namespace
RuntimeTypeRecord RefAsset::s_TypeRecord;
RuntimeTypeRecord TransferAsset::s_TypeRecord;
template<class TransferFunction>
void TransferAsset::Transfer(TransferFunction& transfer)
{
    // The base class transfers its own fields first, then the reference is added.
    NamedObject::Transfer(transfer);
    transfer.Transfer(target, "m_Target");
}
ZERUZ_IMPLEMENT_TRANSFER(TransferAsset)

namespace
{
// Reports the references of one object. Remap tells the collector that an ID is in use, and its
// result is stored back in place; objects of other types are passed over.
void VisitRefs(Object& object, GenericSlowGarbageCollector& collector)
{
    if (object.IsDerivedFromType(TypeOf<RefAsset>()))
        for (int32_t& id : static_cast<RefAsset&>(object).refs)
            id = collector.Remap(id);
}

std::vector<std::string> s_Console;
bool RecordConsole(int, const char* format, va_list args)
{
    // Longer output is cut to 511 characters and a terminator.
    char buffer[512];
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    s_Console.push_back(buffer);
    return true;
}

class UnloadEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTransformClasses();
        // Both test classes are registered with their base, factory and size before
        // InitializeObjectModel, so that Object::Produce can create them by type.
        RegisterObjectClass(&RefAsset::s_TypeRecord, {"RefAsset", "", 970001, TypeOf<NamedObject>(), false, false},
                            &ProduceObjectOfClass<RefAsset>, sizeof(RefAsset), "Test");
        RegisterObjectClass(&TransferAsset::s_TypeRecord, {"TransferAsset", "", 970002, TypeOf<NamedObject>(), false, false},
                            &ProduceObjectOfClass<TransferAsset>, sizeof(TransferAsset), "Test");
        InitializeObjectModel();
        CreateBatchDeleteThread();
    }
    void TearDown() override
    {
        // The thread was started last and is stopped first, while the object model still exists.
        ShutdownBatchDeleteThread();
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new UnloadEnvironment);

// The root callback receives only the collector, so the ID to mark reaches it through this
// variable.
int32_t s_ExtraRoot = 0;
void MarkExtraRoot(void* collector)
{
    MarkInstanceID(s_ExtraRoot, *static_cast<GenericSlowGarbageCollector*>(collector));
}

class UnloadTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetUnloadReferenceVisitor(&VisitRefs);
        s_Console.clear();
    }
    void TearDown() override
    {
        SetConsolePrintCallback(nullptr);
        SetUnloadReferenceVisitor(nullptr);
        // The list still holds the IDs of objects that the test has already unloaded, so the
        // delete call receives those as well.
        std::vector<int32_t> ids = m_Made;
        DeleteObjectsByInstanceID(ids.data(), ids.size());
    }
    // Creates a RefAsset. A persistent one plays the part of an asset, which needs something to
    // keep it; a non-persistent one plays a scene object, which can itself be a root.
    RefAsset* Make(bool persistent, std::vector<int32_t> refs = {})
    {
        RefAsset* a = static_cast<RefAsset*>(Object::Produce(TypeOf<RefAsset>(), TypeOf<RefAsset>(), 0, kMemBaseObject, kCreateObjectDefault));
        Object::SetPersistent(a, persistent);
        a->refs = std::move(refs);
        m_Made.push_back(a->GetInstanceID());
        return a;
    }
    // Takes an ID because a pointer to an unloaded object must not be used.
    static bool Alive(int32_t id) { return Object::IDToPointer(id) != nullptr; }
    std::vector<int32_t> m_Made;
};

TEST_F(UnloadTest, WithoutAVisitorReferencesAreFollowedThroughTheRemapTransfer)
{
    SetUnloadReferenceVisitor(nullptr);
    RefAsset* target = Make(true);
    RefAsset* orphan = Make(true);
    // Never made persistent, so it counts as a scene object and is a root in the call below.
    TransferAsset* scene = static_cast<TransferAsset*>(Object::Produce(TypeOf<TransferAsset>(), TypeOf<TransferAsset>(), 0, kMemBaseObject, kCreateObjectDefault));
    scene->target.m_InstanceID = target->GetInstanceID();
    m_Made.push_back(scene->GetInstanceID());
    // Copied before the unload, since the pointers may be dangling afterwards.
    const int32_t ids[3] = {scene->GetInstanceID(), target->GetInstanceID(), orphan->GetInstanceID()};
    UnloadUnusedAssets(false, true);
    EXPECT_TRUE(Alive(ids[0]));
    EXPECT_TRUE(Alive(ids[1]));
    // The orphan shows that the unload did delete something, so the survival of the target is due
    // to the PPtr.
    EXPECT_FALSE(Alive(ids[2]));
}

TEST_F(UnloadTest, ReachableAssetsSurviveAndTheRestAreDeleted)
{
    struct Case
    {
        const char* name;
        bool sceneRoots;
        // Survival of: scene object, asset it uses, asset that asset uses,
        // an unreferenced asset, an asset only another unreferenced one uses.
        bool expected[5];
    };
    const Case cases[] = {
        {"scene objects are roots", true, {true, true, true, false, false}},
        {"nothing is a root", false, {false, false, false, false, false}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Made from the far end backwards, because a reference needs the ID of its target. The
        // chain is scene, used, deep.
        RefAsset* deep = Make(true);
        RefAsset* used = Make(true, {deep->GetInstanceID(), 0, 123456789});  // 0 and unknown IDs are ignored
        RefAsset* scene = Make(false, {used->GetInstanceID()});
        RefAsset* orphanTarget = Make(true);
        RefAsset* orphan = Make(true, {orphanTarget->GetInstanceID()});
        // A cycle among unreferenced assets does not keep them.
        orphanTarget->refs.push_back(orphan->GetInstanceID());
        const int32_t ids[5] = {scene->GetInstanceID(), used->GetInstanceID(), deep->GetInstanceID(), orphan->GetInstanceID(),
                                orphanTarget->GetInstanceID()};
        // When scene objects are not roots, even the scene object is deleted, and the assets it
        // led to go with it.
        UnloadUnusedAssets(false, c.sceneRoots);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(Alive(ids[i]), c.expected[i]) << "object " << i;
    }
}

TEST_F(UnloadTest, HideFlagManagersExtraRootsAndSceneHierarchyAreKept)
{
    RefAsset* exempt = Make(true);
    // With scene roots turned off, only this flag keeps the asset, and the asset in turn keeps
    // what it refers to.
    exempt->SetHideFlags(32);
    RefAsset* exemptUses = Make(true);
    exempt->refs.push_back(exemptUses->GetInstanceID());
    // Nothing refers to this asset; it survives only because MarkExtraRoot marks its ID.
    RefAsset* marked = Make(true);
    const int32_t gone = Make(true)->GetInstanceID();
    Transform* transform = static_cast<Transform*>(Object::Produce(TypeOf<Transform>(), TypeOf<Transform>(), 0, kMemBaseObject, kCreateObjectDefault));
    m_Made.push_back(transform->GetInstanceID());
    TagManager* manager = static_cast<TagManager*>(Object::Produce(TypeOf<TagManager>(), TypeOf<TagManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    // Made persistent, so that its place in the manager context is what keeps it.
    Object::SetPersistent(manager, true);
    m_Made.push_back(manager->GetInstanceID());
    SetManagerPtrInContext(2, manager);
    s_ExtraRoot = marked->GetInstanceID();
    GetEngineCallbackRegistry().collectUnloadRoots.Register(&MarkExtraRoot);

    UnloadUnusedAssets(true, false);

    // Left registered, the callback would go on marking this ID in later tests.
    GetEngineCallbackRegistry().collectUnloadRoots.Unregister(&MarkExtraRoot);
    // Emptied before TearDown deletes the manager, so the context does not keep a dangling
    // pointer.
    SetManagerPtrInContext(2, nullptr);
    EXPECT_TRUE(Alive(exempt->GetInstanceID()));
    EXPECT_TRUE(Alive(exemptUses->GetInstanceID()));
    EXPECT_TRUE(Alive(s_ExtraRoot));
    EXPECT_TRUE(Alive(manager->GetInstanceID()));
    EXPECT_TRUE(Alive(transform->GetInstanceID()));  // non-persistent transforms are never unloaded here
    EXPECT_FALSE(Alive(gone));
}

TEST_F(UnloadTest, ReportNamesTheDeletedAndRemainingCounts)
{
    SetConsolePrintCallback(&RecordConsole);
    std::vector<int32_t> before;
    // Counted before the three objects are made. With 10 objects at first there are 13, two are
    // unloaded and the report must say 11.
    Object::FindInstanceIDsOfType(TypeOf<Object>(), before);
    RefAsset* keep = Make(false);
    Make(true);
    Make(true);
    UnloadUnusedAssets(false, true);
    std::string text;
    // The report may arrive in several prints, so the pieces are joined before comparing.
    for (const std::string& s : s_Console)
        text += s;
    char expected[160];
    std::snprintf(expected, sizeof(expected), "\nUnloading 2 unused Assets to reduce memory usage. Loaded Objects now: %d.\n",
                  static_cast<int>(before.size()) + 1);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The timings that follow vary and are not compared.
    EXPECT_EQ(text.rfind(expected, 0), 0u) << text;
    EXPECT_NE(text.find("ms  DeleteObjects: "), std::string::npos) << text;
    EXPECT_TRUE(Alive(keep->GetInstanceID()));

    // Nothing left to unload: the report says 0.
    s_Console.clear();
    // The kept object is still loaded, so the total stays at one more than the first count.
    UnloadUnusedAssets(false, true);
    text.clear();
    for (const std::string& s : s_Console)
        text += s;
    std::snprintf(expected, sizeof(expected), "\nUnloading 0 unused Assets to reduce memory usage. Loaded Objects now: %d.\n",
                  static_cast<int>(before.size()) + 1);
    EXPECT_EQ(text.rfind(expected, 0), 0u) << text;
}
}  // namespace
