// The persistent manager over real files in a temporary data folder: places
// on disk to instance IDs, files opened on demand through their references,
// whole-file loads, the awake order of integration, refusals, and a loading
// thread working beside the main thread.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <functional>
#include <mutex>
#include <thread>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/GameCode/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/InstanceIDMap.h"
#include "tests/support/DeathTest.h"
#include "tests/support/TempDir.h"
#include "tools/databuilder/DataBuilder.h"
#include "tools/serialize/SerializedFileWriter.h"

namespace
{
// Every AwakeFromLoad of a probe: (class, instance ID), and whether it ran
// on the thread that made the manager.
std::mutex s_AwakeMutex;
// Appended to under s_AwakeMutex. The tests read it without the lock, which is fine once no other
// thread is integrating, for example after the loader has been joined.
std::vector<std::pair<std::string, int32_t>> s_Awakes;
// Set in the fixture's SetUp, the thread that later creates the manager and is expected to run the
// awakes.
std::thread::id s_MainThread;
// Atomic because it is raised before the mutex is taken.
std::atomic<int> s_AwakesOffMainThread{0};
// While set, a probe being read dereferences its reference.
bool s_DereferenceWhileReading = false;
// Starts as a non-null marker that is never dereferenced. A null found here later proves that the
// lookup ran and was refused, rather than never having happened.
Object* s_DereferenceResult = reinterpret_cast<Object*>(1);

// Shared by the probe classes' AwakeFromLoad. The order of the entries is the order of the awakes,
// which is what the queue test compares.
void RecordAwake(const Object* object)
{
    if (std::this_thread::get_id() != s_MainThread)
        s_AwakesOffMainThread.fetch_add(1);
    std::lock_guard<std::mutex> lock(s_AwakeMutex);
    s_Awakes.push_back({object->GetClassName(), object->GetInstanceID()});
}
}

// A plain asset with a value and a reference (awake queue 7).
class ProbeAsset : public NamedObject
{
    ZERUZ_OBJECT_TYPE(ProbeAsset)
    ZERUZ_DECLARE_TRANSFER(ProbeAsset)
public:
    explicit ProbeAsset(MemLabelId label) : NamedObject(label) {}
    void AwakeFromLoad(int mode) override
    {
        // Keeps the mode so a test can tell how the object was awoken; 3 is expected after a load
        // or a reload from disk.
        awakeMode = mode;
        RecordAwake(this);
    }
    int32_t value = 0;
    PPtr<Object> reference;
    // -1 means that AwakeFromLoad hasn't run yet.
    int awakeMode = -1;
};
RuntimeTypeRecord ProbeAsset::s_TypeRecord;

// The base fields come first, then the value, then the reference. The tests with altered lengths
// rely on the reference being last: bytes added or cut at the end don't touch m_Value.
template<class TransferFunction>
void ProbeAsset::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(value, "m_Value");
    transfer.Transfer(reference, "m_Reference");
    // Runs inside the read of this object, which is the moment when a dereference must be refused.
    // Writing and tree generation skip it, so the flag has no effect on them.
    if (transfer.IsReading() && s_DereferenceWhileReading)
        s_DereferenceResult = InstanceIDToObject(reference.m_InstanceID);
}
ZERUZ_IMPLEMENT_TRANSFER(ProbeAsset)

// A project-wide manager (queue 0), a component (queue 16) and a
// script-backed behaviour (queue 20).
class ProbeManager : public GlobalGameManager
{
    ZERUZ_OBJECT_TYPE(ProbeManager)
public:
    explicit ProbeManager(MemLabelId label) : GlobalGameManager(label) {}
    void AwakeFromLoad(int) override { RecordAwake(this); }
};
RuntimeTypeRecord ProbeManager::s_TypeRecord;

class ProbeComponent : public Zeruz::Component
{
    ZERUZ_OBJECT_TYPE(ProbeComponent)
public:
    explicit ProbeComponent(MemLabelId label) : Zeruz::Component(label) {}
    void AwakeFromLoad(int) override { RecordAwake(this); }
};
RuntimeTypeRecord ProbeComponent::s_TypeRecord;

// Its code matches ProbeComponent. What moves it from queue 16 to queue 20 is the managed host
// attribute given when it is registered.
class ProbeScript : public Zeruz::Component
{
    ZERUZ_OBJECT_TYPE(ProbeScript)
public:
    explicit ProbeScript(MemLabelId label) : Zeruz::Component(label) {}
    void AwakeFromLoad(int) override { RecordAwake(this); }
};
RuntimeTypeRecord ProbeScript::s_TypeRecord;

namespace
{
// The attribute below stores this address, so the constant has to live as long as the registered
// class.
const bool kHosted = true;
const RuntimeTypeAttribute kScriptAttributes[1] = {{GetManagedHostAttributeType(), &kHosted}};

// One object model serves all the tests in this program; the manager and the file system are made
// anew by the fixture. Built-in types are registered before the probes, whose registrations name
// them as bases, and the model is initialized after both.
class PersistentEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTransformClasses();
        RegisterRuntimeInitializeOnLoadManagerClass();
        RegisterObjectClass(&ProbeAsset::s_TypeRecord, {"ProbeAsset", "", 920001, TypeOf<NamedObject>(), false, false},
            &ProduceObjectOfClass<ProbeAsset>, sizeof(ProbeAsset), "Test");
        RegisterObjectClass(&ProbeManager::s_TypeRecord, {"ProbeManager", "", 920002, TypeOf<GlobalGameManager>(), false, false},
            &ProduceObjectOfClass<ProbeManager>, sizeof(ProbeManager), "Test");
        RegisterObjectClass(&ProbeComponent::s_TypeRecord, {"ProbeComponent", "", 920003, TypeOf<Zeruz::Component>(), false, false},
            &ProduceObjectOfClass<ProbeComponent>, sizeof(ProbeComponent), "Test");
        // The last two arguments attach one attribute, the one that marks the class as backed by a
        // script.
        RegisterObjectClass(&ProbeScript::s_TypeRecord, {"ProbeScript", "", 920004, TypeOf<Zeruz::Component>(), false, false},
            &ProduceObjectOfClass<ProbeScript>, sizeof(ProbeScript), "Test", nullptr, nullptr, nullptr, kScriptAttributes, 1);
        InitializeObjectModel();
        InitializeObjectModelGraphics();
    }
    void TearDown() override
    {
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
const testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new PersistentEnvironment);

// Points at the log of the running test's fixture, since the callback is a plain function. It is
// null between tests, and the callback then drops the message.
std::vector<std::string>* s_Log = nullptr;
bool CaptureLog(const LogEntry& entry)
{
    if (s_Log != nullptr)
        s_Log->push_back(entry.message);
    return false;
}

// References written by the probe files: an ID of -(fileID * 10000 + pathID).
void EncodedToFileID(int32_t id, int32_t& fileID, int64_t& pathID)
{
    // The inverse of Encode: -10004 gives file 1 and object 4, -1 gives file 0 and object 1. Zero
    // and positive values decode to 0 and 0, a null reference.
    fileID = id < 0 ? -id / 10000 : 0;
    pathID = id < 0 ? -id % 10000 : 0;
}
// Fills the reading half of the hooks. It gives 0 because these hooks are installed just while
// probe files are being written.
int32_t NoInstanceID(int32_t, int64_t) { return 0; }
const PersistentReferenceHooks s_WriteHooks{&EncodedToFileID, &NoInstanceID};

// Packs both parts into one negative number, so the path ID has to stay below 10000 or it would
// spill into the file ID. File 0 is the file itself and 1 its first external: Encode(1, 4) is
// -10004.
int32_t Encode(int32_t fileID, int64_t pathID)
{
    return -static_cast<int32_t>(fileID * 10000 + pathID);
}

// Describes one object to be written. The value and the reference apply to ProbeAsset; for other
// types they are ignored.
struct ProbeSpec
{
    int64_t localID;
    const RuntimeTypeRecord* type;
    int32_t value = 0;
    int32_t reference = 0;  // Encode(fileID, pathID)
};

class PersistentManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The statics outlive a single test, so they are reset here. The log callback is set
        // before the file system is created, so its messages are captured as well.
        s_MainThread = std::this_thread::get_id();
        s_Awakes.clear();
        s_AwakesOffMainThread = 0;
        s_Log = &m_Log;
        SetLogEntryCallback(&CaptureLog);
        CreateFileSystem();
    }
    // The manager starts once the files are written (the writers install
    // reference hooks of their own).
    void Start(const std::string& folder = std::string())
    {
        // An empty argument means the temporary folder itself. A test passes a subfolder when it
        // needs files that lie outside the data folder.
        CreatePersistentManager(folder.empty() ? m_Dir.Path() : folder);
    }
    void TearDown() override
    {
        // Loaded objects go before the manager: components, then the rest.
        std::vector<Object*> all;
        // Asks the object model for what is alive instead of tracking what the tests loaded, so
        // objects pulled in through references are found too.
        Object::FindObjectsOfType(TypeOf<Zeruz::Component>(), all);
        for (Object* o : all)
            DestroySingleObject(o);
        for (const RuntimeTypeRecord* type : {TypeOf<GameObject>(), TypeOf<GameManager>(), TypeOf<ProbeAsset>()})
        {
            all.clear();
            Object::FindObjectsOfType(type, all);
            for (Object* o : all)
                DestroySingleObject(o);
        }
        // The reverse of the creation order: the manager reads through the file system, so it goes
        // first.
        DestroyPersistentManager();
        DestroyFileSystem();
        // The callback is removed before m_Log goes away with the fixture, so a later message
        // can't reach a dead vector.
        SetLogEntryCallback(nullptr);
        s_Log = nullptr;
    }

    // Builds a real serialized file from the specs: each object is produced, filled, written to
    // bytes and destroyed again, and the description is then written out as one file. The edit
    // function sees the finished description just before that, which lets a test damage it.
    void WriteProbeFile(const std::string& name, const std::vector<ProbeSpec>& objects, const std::vector<std::string>& externals = {},
        const std::function<void(SerializedFileDescription&)>& edit = {})
    {
        // With these hooks the encoded number in a reference is split into a file ID and a path ID
        // as it is written.
        SetPersistentReferenceHooks(&s_WriteHooks);
        SerializedFileDescription d;
        // The order sets the numbering: the first external becomes file ID 1 in the references.
        for (const std::string& e : externals)
            d.externals.push_back({e, GUID(), 0});
        // The type descriptions hold plain pointers to these trees. Allocating them separately
        // keeps the addresses stable while the vector grows, and they have to live until the file
        // has been written.
        std::vector<std::unique_ptr<TypeTree>> trees;
        std::map<const RuntimeTypeRecord*, uint32_t> typeIndex;
        for (const ProbeSpec& spec : objects)
        {
            Object* o = Object::Produce(spec.type, spec.type, 0, kMemBaseObject, kCreateObjectDefault);
            if (ProbeAsset* p = dynamic_cast<ProbeAsset*>(o))
                p->value = spec.value, p->reference.m_InstanceID = spec.reference;
            // Objects of one type share one type entry, made from the first object of that type
            // seen.
            if (typeIndex.count(spec.type) == 0)
            {
                trees.push_back(std::make_unique<TypeTree>());
                GenerateTypeTree(*o, *trees.back(), 0);
                SerializedFileTypeDescription t;
                t.classID = spec.type->persistentTypeID;
                t.tree = trees.back().get();
                // Taken before the push, so the size is the index that the new entry is about to
                // get.
                typeIndex[spec.type] = static_cast<uint32_t>(d.types.size());
                d.types.push_back(t);
            }
            SerializedFileObjectDescription od;
            od.pathID = spec.localID;
            od.typeIndex = typeIndex[spec.type];
            WriteObjectToVector(*o, od.bytes, kReadWriteFromSerializedFile);
            d.objects.push_back(std::move(od));
            DestroySingleObject(o);
        }
        // The write hooks are cleared before the manager starts, so its own handling of references
        // isn't mixed with the encoded numbers.
        SetPersistentReferenceHooks(nullptr);
        if (edit)
            edit(d);
        const std::vector<uint8_t> bytes = WriteSerializedFile(d);
        // Built from a range, so zero bytes in the data don't cut the string short.
        m_Dir.Write(name, std::string(bytes.begin(), bytes.end()));
    }

    // Counts messages that contain the text, not occurrences: a message holding it twice still
    // adds 1.
    size_t Logged(const std::string& part) const
    {
        size_t n = 0;
        for (const std::string& l : m_Log)
            n += l.find(part) != std::string::npos;
        return n;
    }

    PersistentManager& pm() { return GetPersistentManager(); }
    std::vector<std::string> m_Log;
    zeruz_test::TempDir m_Dir;
};

TEST_F(PersistentManagerTest, InstanceIDsAndPreallocatedRanges)
{
    InstanceIDRemapper r;
    // IDs are handed out in steps of two starting at 2, so the second object gets 4.
    EXPECT_EQ(r.GetOrCreateInstanceID(0, 7), 2);
    EXPECT_EQ(r.GetOrCreateInstanceID(0, 9), 4);
    EXPECT_EQ(r.GetOrCreateInstanceID(0, 7), 2) << "one place, one ID";
    // A slot of -1 stands for no file and gives the null ID instead of creating an entry.
    EXPECT_EQ(r.GetOrCreateInstanceID(-1, 7), 0);
    int slot = -1;
    int64_t local = 0;
    ASSERT_TRUE(r.InstanceIDToLocalIdentifier(4, slot, local));
    EXPECT_EQ(slot, 0);
    EXPECT_EQ(local, 9);

    // Reserves IDs for slot 3 with local IDs up to 5. The highest ID so far is 4, so the range
    // starts at 6, and local ID 5 maps to 6 + 2 x 5 = 16 by arithmetic.
    ASSERT_TRUE(r.BeginPreallocatedRange(3, 5));
    const int32_t start = r.GetPreallocatedStart();
    EXPECT_EQ(start, 6);
    EXPECT_EQ(r.GetOrCreateInstanceID(3, 5), start + 10);
    ASSERT_TRUE(r.InstanceIDToLocalIdentifier(start + 10, slot, local));
    EXPECT_EQ(slot, 3);
    EXPECT_EQ(local, 5);
    // A local ID above the reserved range gets an ID of its own, past it.
    const int32_t outside = r.GetOrCreateInstanceID(3, 6);
    EXPECT_GT(outside, start + 10);
    ASSERT_TRUE(r.InstanceIDToLocalIdentifier(outside, slot, local));
    EXPECT_EQ(local, 6);
    r.EndPreallocatedRange();
    // The reverse lookup worked for the same ID a few lines earlier; it came from the range, so it
    // ends with it.
    EXPECT_FALSE(r.InstanceIDToLocalIdentifier(start + 10, slot, local)) << "a closed range no longer maps to the file";
}

TEST_F(PersistentManagerTest, RunningOutOfInstanceIDsEndsTheProcess)
{
    InstanceIDRemapper r;
    r.SetHighestInstanceID(INT32_MAX - 3);
    // One more step of two still fits: INT32_MAX - 3 becomes INT32_MAX - 1. A further step would
    // pass the largest 32-bit value.
    EXPECT_EQ(r.GetOrCreateInstanceID(0, 1), INT32_MAX - 1);
    EXPECT_EQ(r.GetHighestInstanceID(), INT32_MAX - 1);
    // The next object would get no ID of its own: the message, then the end.
    // The dying child prints its log rather than capturing it.
    ZERUZ_EXPECT_DEATH(
        {
            SetLogEntryCallback(nullptr);
            r.GetOrCreateInstanceID(0, 2);
        },
        "The highest instance ID in the Remapper has overflown\\. The application will now exit\\.");
    ZERUZ_EXPECT_DEATH(
        {
            SetLogEntryCallback(nullptr);
            r.ReserveInstanceIDs(2);
        },
        "The application will now exit\\.");
    // The deaths above happen in child processes, so this remapper still stands at INT32_MAX - 1,
    // and asking for zero IDs must succeed even there.
    EXPECT_TRUE(r.ReserveInstanceIDs(0)) << "nothing more asked, nothing overflows";
}

TEST_F(PersistentManagerTest, ARangeWiderThanTheIDsLeftIsRefusedAndReservesNothing)
{
    // Twice a large local ID does not wrap in 32 bits.
    InstanceIDRemapper big;
    // Doubling 2^30 gives 2^31, one more than a signed 32-bit integer holds. 2^40 covers an input
    // whose low 32 bits are all zero, which would look like a tiny range if it were cut down.
    EXPECT_FALSE(big.BeginPreallocatedRange(0, int64_t(1) << 30));
    EXPECT_FALSE(big.BeginPreallocatedRange(0, int64_t(1) << 40));
    EXPECT_EQ(big.GetHighestInstanceID(), 0) << "a refused range reserves nothing";
    int slot = 0;
    int64_t local = 0;
    EXPECT_FALSE(big.InstanceIDToLocalIdentifier(2, slot, local));
    // The widest range that fits: 2 + 2 x max local ID up to the last ID.
    EXPECT_TRUE(big.BeginPreallocatedRange(0, (INT32_MAX - 3) / 2));
    EXPECT_EQ(big.GetPreallocatedStart(), 2);
    // With a maximum local ID of 1073741822 the last ID is 2 + 2147483644 = 2147483646, which is
    // INT32_MAX - 1.
    EXPECT_EQ(big.GetHighestInstanceID(), INT32_MAX - 1);
    big.EndPreallocatedRange();

    // A file whose local IDs ask for such a range is not loaded; the process
    // goes on and the IDs stay free for the next load.
    WriteProbeFile("wide", {{int64_t(1) << 31, TypeOf<ProbeAsset>(), 7}});
    WriteProbeFile("narrow", {{3, TypeOf<ProbeAsset>(), 9}});
    Start();
    // Noted before the refused load, so the test can show that the failure used up no IDs.
    const int32_t before = pm().GetRemapper().GetHighestInstanceID();
    // The return value is an error flag: true means that the load failed.
    EXPECT_TRUE(pm().LoadFileCompletely("wide", nullptr, nullptr, -1, kLoadFileAllocateRange, nullptr)) << "the error flag";
    EXPECT_EQ(Logged("The objects of '"), 1u);
    // The path stands in the middle of the message, so the text before and after it is matched
    // separately.
    EXPECT_EQ(Logged("wide' were not loaded: their local IDs need more instance IDs than are left."), 1u);
    EXPECT_EQ(Logged("will now exit"), 0u);
    EXPECT_EQ(pm().GetRemapper().GetHighestInstanceID(), before);
    int32_t id = 0;
    const int64_t three = 3;
    ASSERT_FALSE(pm().LoadFileCompletely("narrow", &three, &id, 1, kLoadFileAllocateRange, nullptr));
    // The range starts two past the previous highest ID, and local ID 3 adds 2 x 3. The result
    // would be larger if the refused file had kept anything reserved.
    EXPECT_EQ(id, before + 2 + 6);
}

TEST_F(PersistentManagerTest, PathsAreMatchedWithoutCaseAndStoredPathsStayInTheDataFolder)
{
    Start();
    // With true the path gets a slot if it has none; with false it is just looked up, and an
    // unknown path gives -1.
    const int a = pm().InsertPathName("Level0", true);
    EXPECT_EQ(pm().InsertPathName("LEVEL0", true), a);
    // The spelling of the first insertion is kept; asking again in capitals finds the same slot
    // and doesn't rename it.
    EXPECT_EQ(pm().PathIDToPathName(a), "Level0");
    EXPECT_EQ(pm().InsertPathName("level1", false), -1);

    const struct
    {
        const char* path;
        // The pairs mark the borders of the rule: two dots inside a name are fine, two dots as a
        // path step are not, even after a subfolder. Absolute paths, backslashes and the empty
        // path are refused too.
        bool inside;
    } cases[] = {{"sharedassets0.assets", true}, {"sub/file", true}, {"a..b", true}, {"/etc/passwd", false}, {"../outside", false},
        {"sub/../../x", false}, {"..", false}, {"sub\\x", false}, {"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsContainedDataPath(c.path), c.inside) << c.path;
}

TEST_F(PersistentManagerTest, ReferencedFilesLoadOnDemand)
{
    std::string error;
    ASSERT_TRUE(BuildDataFromDescription(R"(
file level0
external sharedassets0.assets
object 1 GameObject
name Hero
component 2
component 1:7
object 2 Transform
file sharedassets0.assets
object 7 Component
)",
        m_Dir.Path(), error))
        << error;
    Start();
    const int32_t heroID = pm().GetInstanceIDFromPathAndLocalID("level0", 1);
    // Asking for the ID opens no file; the first place asked for gets the first ID, 2.
    EXPECT_EQ(heroID, 2);
    std::vector<Object*> created;
    // The list travels through the untyped context pointer, so the cast has to match the type of
    // the vector passed at the end of the call.
    pm().SetObjectCreatedCallback([](void* list, Object* o) -> void* {
        static_cast<std::vector<Object*>*>(list)->push_back(o);
        return nullptr;
    }, &created);
    EXPECT_EQ(pm().GetSlotCount(), 1u);
    ASSERT_NE(pm().GetSerializedFileAtPath("level0"), nullptr);
    EXPECT_EQ(pm().GetSlotCount(), 2u) << "the external's slot is made when the referring file opens";
    EXPECT_EQ(pm().GetStoredTypeForInstanceID(heroID), TypeOf<GameObject>()) << "known without loading";

    // A dereference of an ID nobody holds goes through the manager.
    GameObject* hero = dynamic_cast<GameObject*>(InstanceIDToObject(heroID));
    ASSERT_NE(hero, nullptr);
    EXPECT_STREQ(hero->GetName(), "Hero");
    EXPECT_TRUE(hero->IsPersistent());
    // "component 2" is the transform in the same file and "component 1:7" is object 7 of the first
    // external, so both kinds of reference are followed.
    ASSERT_EQ(hero->GetComponentCount(), 2u);
    Object* shared = hero->ComponentAt(1);
    EXPECT_EQ(shared->GetType(), TypeOf<Zeruz::Component>());
    int slot = -1;
    int64_t local = 0;
    // Maps the ID back to its place on disk, which shows that the component came from the second
    // file and not from level0.
    ASSERT_TRUE(pm().InstanceIDToLocalIdentifier(shared->GetInstanceID(), slot, local));
    EXPECT_EQ(pm().PathIDToPathName(slot), "sharedassets0.assets");
    EXPECT_EQ(local, 7);
    EXPECT_EQ(InstanceIDToObject(shared->GetInstanceID()), shared) << "integrated with the object that referenced it";
    // Nothing waits for integration: the load triggered by the dereference finished the referenced
    // objects along with the hero.
    EXPECT_EQ(pm().GetPendingCount(), 0u);
    EXPECT_EQ(InstanceIDToObject(hero->ComponentAt(0)->GetInstanceID()), hero->ComponentAt(0));
    // Three objects are produced: the game object, its transform and the shared component.
    EXPECT_EQ(created.size(), 3u) << "the hook sees every object produced from a file";
    // Removed before the local vector goes out of scope, since TearDown and later loads still use
    // the manager.
    pm().SetObjectCreatedCallback(nullptr, nullptr);

    // A missing object or file gives null without a message.
    const size_t before = m_Log.size();
    EXPECT_EQ(InstanceIDToObject(pm().GetInstanceIDFromPathAndLocalID("level0", 99)), nullptr);
    EXPECT_EQ(InstanceIDToObject(pm().GetInstanceIDFromPathAndLocalID("nofile", 1)), nullptr);
    EXPECT_EQ(m_Log.size(), before);
}

TEST_F(PersistentManagerTest, StoredPathsOutsideTheDataFolderAreNeverOpened)
{
    // The data folder is Data/; a real serialized file sits beside it.
    m_Dir.Write("Data/placeholder", "");
    std::string error;
    // The file outside is real and holds object 7, so an empty component list is due to its
    // location and not to a missing file or object.
    ASSERT_TRUE(BuildDataFromDescription("file secret\nobject 7 Component\n", m_Dir.Path(), error)) << error;
    // Both forms of escape are covered: external 1 climbs with "..", and external 2 is the
    // absolute path of the same file.
    ASSERT_TRUE(BuildDataFromDescription(R"(
file level0
external ../secret
external )" + m_Dir.File("secret") + R"(
object 1 GameObject
component 1:7
component 2:7
)",
        m_Dir.File("Data"), error))
        << error;
    Start(m_Dir.File("Data"));
    GameObject* go = dynamic_cast<GameObject*>(InstanceIDToObject(pm().GetInstanceIDFromPathAndLocalID("level0", 1)));
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->GetComponentCount(), 0u) << "references into files outside the data folder read as null";
    EXPECT_EQ(Logged("which lies outside the data folder"), 2u);
    // The refused externals don't get slots, so just level0 is counted.
    EXPECT_EQ(pm().GetSlotCount(), 1u);
}

TEST_F(PersistentManagerTest, DuplicatedLocalIDsAreRefused)
{
    TagManager* tags = static_cast<TagManager*>(Object::Produce(TypeOf<TagManager>(), TypeOf<TagManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    TypeTree tree;
    GenerateTypeTree(*tags, tree, 0);
    SerializedFileDescription d;
    SerializedFileTypeDescription t;
    t.classID = TypeOf<TagManager>()->persistentTypeID;
    // The description keeps a pointer to the local tree, so the tree has to outlive
    // WriteSerializedFile.
    t.tree = &tree;
    d.types.push_back(t);
    for (int i = 0; i < 2; ++i)
    {
        SerializedFileObjectDescription o;
        // Both objects get path ID 3; apart from that the file is well formed, so the duplicate is
        // the one reason to refuse it.
        o.pathID = 3;
        WriteObjectToVector(*tags, o.bytes, kReadWriteFromSerializedFile);
        d.objects.push_back(std::move(o));
    }
    DestroySingleObject(tags);
    const std::vector<uint8_t> bytes = WriteSerializedFile(d);
    m_Dir.Write("twice", std::string(bytes.begin(), bytes.end()));
    Start();

    EXPECT_EQ(pm().GetSerializedFileAtPath("twice"), nullptr);
    EXPECT_FALSE(m_Log.empty()) << "the file reports why it was refused";
    // The failure stays contained: an ID can still be made for a place in the refused file, and
    // dereferencing it gives null.
    EXPECT_EQ(InstanceIDToObject(pm().GetInstanceIDFromPathAndLocalID("twice", 3)), nullptr);
    EXPECT_TRUE(pm().LoadFileCompletely("twice", nullptr, nullptr, -1, 0, nullptr)) << "the error flag";
}

TEST_F(PersistentManagerTest, AnObjectWhoseBytesDisagreeWithItsLayoutIsReported)
{
    // The second probe of each file holds four bytes more or less than its
    // fields; read in declaration order (stored tree equal to the class) and
    // by name (the stored tree renamed the reference).
    const struct
    {
        const char* what;
        int delta;
        bool byName;
        // False where the read runs out of bytes in declaration order; there the test matches the
        // message just up to "(Read " and leaves the numbers open.
        bool exactCounts;
    } cases[] = {
        {"extra bytes in order", 4, false, true},
        {"missing bytes in order", -4, false, false},
        {"extra bytes by name", 4, true, true},
        {"missing bytes by name", -4, true, true},
    };
    std::vector<std::pair<std::string, size_t>> files;
    // Declared outside the lambda because the description points at these trees after the lambda
    // has returned, when the file is written.
    TypeTree renamed[4];
    for (int i = 0; i < 4; ++i)
    {
        const std::string name = "shifted" + std::to_string(i);
        size_t size = 0;
        WriteProbeFile(name, {{1, TypeOf<ProbeAsset>(), 7}, {2, TypeOf<ProbeAsset>(), 9}}, {}, [&](SerializedFileDescription& d) {
            // Index 1 is the second object; the first stays intact as the control.
            std::vector<uint8_t>& bytes = d.objects[1].bytes;
            size = bytes.size();
            // Grows the data by four 0xEE bytes or cuts the last four off. The size noted before
            // is what a reader of the full layout consumes.
            bytes.resize(size + cases[i].delta, 0xEE);
            if (cases[i].byName)
            {
                renamed[i] = *d.types[0].tree;
                // With a stored name that the class doesn't have, the stored tree no longer equals
                // the class, which forces the read by name. Both objects share this type entry, so
                // the good one is read by name too.
                renamed[i].SetFieldName(renamed[i].Root().FindChildByPath("m_Reference"), "m_OldReference");
                d.types[0].tree = &renamed[i];
            }
        });
        files.push_back({name, size});
    }
    Start();
    for (int i = 0; i < 4; ++i)
    {
        const auto& c = cases[i];
        const std::string& name = files[i].first;
        const size_t size = files[i].second;
        // Cleared in each round, so the counts below belong to one file.
        m_Log.clear();
        ProbeAsset* good = dynamic_cast<ProbeAsset*>(InstanceIDToObject(pm().GetInstanceIDFromPathAndLocalID(name, 1)));
        ASSERT_NE(good, nullptr) << c.what;
        EXPECT_EQ(good->value, 7) << c.what;
        EXPECT_TRUE(m_Log.empty()) << c.what << ": an object of the right length reads quietly";

        ProbeAsset* shifted = dynamic_cast<ProbeAsset*>(InstanceIDToObject(pm().GetInstanceIDFromPathAndLocalID(name, 2)));
        ASSERT_NE(shifted, nullptr) << c.what << ": the object still loads";
        // The value lies before the changed tail, so it arrives intact even when bytes are
        // missing.
        EXPECT_EQ(shifted->value, 9) << c.what;
        // The first number is the unaltered size and the second the stored size: four extra bytes
        // read as size against size + 4, four missing by name as size against size - 4.
        const std::string head = c.exactCounts
            ? "Mismatched serialization in the builtin class 'ProbeAsset'. (Read " + std::to_string(size) + " bytes but expected " +
                std::to_string(size + c.delta) + " bytes)"
            : "Mismatched serialization in the builtin class 'ProbeAsset'. (Read ";
        EXPECT_EQ(Logged(head), 1u) << c.what;
        EXPECT_EQ(Logged("bytes)\n(object with path ID 2 in the file '"), 1u) << c.what;
        EXPECT_EQ(Logged(name + "')"), 1u) << c.what;
    }
}

TEST_F(PersistentManagerTest, WholeFileLoadWithARangeAndAwakeOrder)
{
    // The file order is mixed on purpose: script, asset, component, manager, asset, script. An
    // awake order that just followed the file or the IDs would fail the comparison.
    WriteProbeFile("assets", {{1, TypeOf<ProbeScript>()}, {2, TypeOf<ProbeAsset>(), 20}, {3, TypeOf<ProbeComponent>()},
                                 {4, TypeOf<ProbeManager>()}, {5, TypeOf<ProbeAsset>(), 50}, {6, TypeOf<ProbeScript>()}});
    Start();
    int32_t ids[6] = {};
    const int64_t locals[6] = {1, 2, 3, 4, 5, 6};
    LoadProgress progress;
    float output = 0;
    progress.output = &output;
    // The total matches the six objects of the file, so a complete load brings the output to 1.
    progress.total = 6;
    ASSERT_FALSE(pm().LoadFileCompletely("assets", locals, ids, 6, kLoadFileAllocateRange, &progress));
    EXPECT_FLOAT_EQ(output, 1.0f);
    // Local ID 1 lies two past the start, so the start is recovered from it. The rule can then be
    // checked for the rest, such as start + 10 for local ID 5.
    const int32_t start = ids[0] - 2;
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(ids[i], start + 2 * locals[i]);
    // Loading reads the objects but leaves them pending; the awakes compared below happen during
    // this call.
    pm().IntegrateAllPending();

    const std::vector<std::pair<std::string, int32_t>> expected = {{"ProbeManager", ids[3]}, {"ProbeAsset", ids[1]}, {"ProbeAsset", ids[4]},
        {"ProbeComponent", ids[2]}, {"ProbeScript", ids[0]}, {"ProbeScript", ids[5]}};
    EXPECT_EQ(s_Awakes, expected) << "queues 0, 7, 16, 20; ascending IDs inside a queue";
    ProbeAsset* asset = dynamic_cast<ProbeAsset*>(InstanceIDToObject(ids[4]));
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->value, 50);
    EXPECT_EQ(asset->awakeMode, 3);
    // Loaded through a temporary range, the object has no lasting tie to its place on disk, which
    // the failed reverse lookup below confirms.
    EXPECT_FALSE(asset->IsPersistent());
    int slot = 0;
    int64_t local = 0;
    EXPECT_FALSE(pm().InstanceIDToLocalIdentifier(ids[4], slot, local)) << "after the load the range no longer maps to the file";

    // The queue table of the engine's own classes.
    EXPECT_EQ(GetAwakeQueueIndex(TypeOf<TagManager>()), 0);
    EXPECT_EQ(GetAwakeQueueIndex(TypeOf<GameObject>()), 1);
    EXPECT_EQ(GetAwakeQueueIndex(TypeOf<Transform>()), 2);
    EXPECT_EQ(GetAwakeQueueIndex(TypeOf<UI::RectTransform>()), 2);
    EXPECT_EQ(GetAwakeQueueIndex(TypeOf<Zeruz::Component>()), 16);
    EXPECT_EQ(GetAwakeQueueIndex(TypeOf<ProbeAsset>()), 7);
}

TEST_F(PersistentManagerTest, PreallocatedReferencesAreReadLater)
{
    WriteProbeFile("other", {{4, TypeOf<ProbeAsset>(), 44}});
    // Object 1 points to object 4 of the external file and object 2 points back to object 1 of its
    // own file, so one reference leads outside and one doesn't.
    WriteProbeFile("main", {{1, TypeOf<ProbeAsset>(), 11, Encode(1, 4)}, {2, TypeOf<ProbeAsset>(), 22, Encode(0, 1)}}, {"other"});
    Start();
    ASSERT_FALSE(pm().LoadFileCompletely("main", nullptr, nullptr, -1, kLoadFilePreallocateReferences, nullptr));
    // Two objects come from the file itself and one from the other file; the reference within the
    // file adds none.
    EXPECT_EQ(pm().GetPendingCount(), 3u) << "the referenced object was made and read";
    const int32_t otherID = pm().GetInstanceIDFromPathAndLocalID("other", 4);
    // Before integration the object can be found as read but hasn't been awoken yet.
    EXPECT_NE(pm().FindReadCompleteObject(otherID), nullptr);
    pm().IntegrateAllPending();
    ProbeAsset* first = dynamic_cast<ProbeAsset*>(InstanceIDToObject(pm().GetInstanceIDFromPathAndLocalID("main", 1)));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->reference.m_InstanceID, otherID);
    ProbeAsset* other = dynamic_cast<ProbeAsset*>(InstanceIDToObject(otherID));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->value, 44);
    // One awake for each of the three objects, although object 1 is both listed in the file and
    // referenced.
    EXPECT_EQ(s_Awakes.size(), 3u);

    // Destroyed at run time with mode 1: it never loads again.
    pm().MakeObjectUnpersistent(otherID, 1);
    // The ID is asked for again by place instead of reusing otherID, so the check covers the
    // stored object itself and not just the old ID. The untouched object in the main file stays
    // available.
    EXPECT_FALSE(pm().IsObjectAvailable(pm().GetInstanceIDFromPathAndLocalID("other", 4)));
    EXPECT_TRUE(pm().IsObjectAvailable(pm().GetInstanceIDFromPathAndLocalID("main", 2)));
}

TEST_F(PersistentManagerTest, ResourceImagesAreReadWithTheirFile)
{
    WriteProbeFile("assets", {{1, TypeOf<ProbeAsset>(), 1}});
    // The image files are matched by name: the serialized file's name plus an extension.
    m_Dir.Write("assets.resG", std::string(40, 'g'));
    m_Dir.Write("assets.resS", std::string(8, 's'));
    WriteProbeFile("plain", {{1, TypeOf<ProbeAsset>(), 2}});
    Start();
    SerializedFile* file = pm().GetSerializedFileAtPath("assets");
    ASSERT_NE(file, nullptr);
    ASSERT_NE(file->GetResourceImage(kResourceImageGPU), nullptr);
    EXPECT_EQ(file->GetResourceImage(kResourceImageGPU)->size, 40u);
    // Reading the last of the 40 bytes checks that the whole file came in.
    EXPECT_EQ(file->GetResourceImage(kResourceImageGPU)->data[39], 'g');
    // The image data has to start on a 16 byte boundary.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(file->GetResourceImage(kResourceImageGPU)->data) % 16, 0u);
    EXPECT_EQ(file->GetResourceImage(kResourceImageMain), nullptr);
    // The file exists beside the others, so null here is a matter of rule and not of absence.
    EXPECT_EQ(file->GetResourceImage(kResourceImageStream), nullptr) << "the streamed resource file is never preloaded";
    SerializedFile* plain = pm().GetSerializedFileAtPath("plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetResourceImage(kResourceImageGPU), nullptr);
    EXPECT_NE(InstanceIDToObject(pm().GetInstanceIDFromPathAndLocalID("assets", 1)), nullptr);
}

TEST_F(PersistentManagerTest, BuiltInResourcesAreFoundByTheirRemapAndHidden)
{
    WriteProbeFile("zeruz default resources", {{1, TypeOf<ProbeAsset>(), 1}});
    // The same name apart from case, but in a subfolder and with a different value, so the value
    // read tells which of the two files was opened.
    WriteProbeFile("Library/Zeruz Default Resources", {{1, TypeOf<ProbeAsset>(), 2}});
    WriteProbeFile("ordinary", {{1, TypeOf<ProbeAsset>(), 3}});
    Start();
    // Another spelling of the engine's name is not remapped (it is opened
    // where it lies) but still reads as built-in resources.
    const struct
    {
        const char* path;
        int value;
        uint32_t hideFlags;
    } cases[] = {{"Library/Zeruz Default Resources", 2, 63}, {"ordinary", 3, 0}};
    for (const auto& c : cases)
    {
        ProbeAsset* asset = dynamic_cast<ProbeAsset*>(InstanceIDToObject(pm().GetInstanceIDFromPathAndLocalID(c.path, 1)));
        ASSERT_NE(asset, nullptr) << c.path;
        EXPECT_EQ(asset->value, c.value) << c.path;
        EXPECT_EQ(asset->GetHideFlags(), c.hideFlags) << c.path;
    }
}

TEST_F(PersistentManagerTest, TheDefaultResourcesNameIsRemappedIntoTheDataFolder)
{
    WriteProbeFile("zeruz default resources", {{1, TypeOf<ProbeAsset>(), 1}});
    Start();
    // No file exists under the library folder here, so a result with value 1 can come just from
    // the file in the data folder's root.
    ProbeAsset* asset = dynamic_cast<ProbeAsset*>(InstanceIDToObject(pm().GetInstanceIDFromPathAndLocalID("library/zeruz default resources", 1)));
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->value, 1);
    EXPECT_EQ(asset->GetHideFlags(), 63u);
}

TEST_F(PersistentManagerTest, DereferencingWhileReadingIsRefused)
{
    // Object 1 refers to object 2 of the same file, so the target exists and the refusal is due to
    // the timing alone.
    WriteProbeFile("main", {{1, TypeOf<ProbeAsset>(), 1, Encode(0, 2)}, {2, TypeOf<ProbeAsset>(), 2}});
    Start();
    s_DereferenceWhileReading = true;
    Object* first = InstanceIDToObject(pm().GetInstanceIDFromPathAndLocalID("main", 1));
    // Reset before the assertion, since a failed ASSERT would leave the flag set for later tests.
    s_DereferenceWhileReading = false;
    ASSERT_NE(first, nullptr) << "the outer load goes on";
    // The marker it started with is non-null, so null shows that the lookup ran during the read
    // and found nothing.
    EXPECT_EQ(s_DereferenceResult, nullptr);
    EXPECT_EQ(Logged("Recursive Serialization is not supported. You can't dereference a PPtr while loading."), 1u);
    // Outside a read the same reference loads.
    EXPECT_NE(InstanceIDToObject(static_cast<ProbeAsset*>(first)->reference.m_InstanceID), nullptr);
}

TEST_F(PersistentManagerTest, ReloadingFromDiskAndUnloadingAStream)
{
    WriteProbeFile("assets", {{1, TypeOf<ProbeAsset>(), 7}});
    Start();
    ProbeAsset* asset = dynamic_cast<ProbeAsset*>(InstanceIDToObject(pm().GetInstanceIDFromPathAndLocalID("assets", 1)));
    ASSERT_NE(asset, nullptr);
    // A change in memory that the file doesn't have, so that the reload has something to undo.
    asset->value = 99;
    EXPECT_TRUE(pm().ReloadFromDisk(asset));
    EXPECT_EQ(asset->value, 7);
    EXPECT_EQ(asset->awakeMode, 3);

    pm().RetainPath("assets");
    EXPECT_TRUE(pm().IsPathRetained("assets"));
    // Closes the file while the loaded object stays alive; the next reload has to open it again.
    pm().UnloadStream("assets", true);
    EXPECT_FALSE(pm().IsPathRetained("assets")) << "an unloaded stream is no longer retained";
    asset->value = 5;
    EXPECT_TRUE(pm().ReloadFromDisk(asset)) << "the file opens again";
    EXPECT_EQ(asset->value, 7);

    // Made at run time, so it has no place on disk to reload from and gets a message of its own.
    ProbeAsset* runtime = static_cast<ProbeAsset*>(Object::Produce(TypeOf<ProbeAsset>(), TypeOf<ProbeAsset>(), 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_FALSE(pm().ReloadFromDisk(runtime));
    EXPECT_EQ(Logged("Trying to reload asset from disk that is not stored on disk"), 1u);
    std::remove(m_Dir.File("assets").c_str());
    // Needed after the removal: a stream that is still open could go on serving the old contents.
    pm().UnloadStream("assets", true);
    EXPECT_FALSE(pm().ReloadFromDisk(asset));
    EXPECT_EQ(Logged("Trying to reload asset but can't find object on disk"), 1u);
    DestroySingleObject(runtime);
}

TEST_F(PersistentManagerTest, UnloadingStreamsKeepsFilesWithDestroyedObjects)
{
    WriteProbeFile("a", {{1, TypeOf<ProbeAsset>(), 1}});
    WriteProbeFile("b", {{1, TypeOf<ProbeAsset>(), 2}});
    Start();
    ASSERT_NE(InstanceIDToObject(pm().GetInstanceIDFromPathAndLocalID("a", 1)), nullptr);
    ASSERT_NE(InstanceIDToObject(pm().GetInstanceIDFromPathAndLocalID("b", 1)), nullptr);
    // Marks the object in file a as destroyed, while file b has no such record to keep.
    pm().MakeObjectUnpersistent(pm().GetInstanceIDFromPathAndLocalID("a", 1), 1);
    pm().UnloadNonDirtyStreams();
    std::vector<int64_t> locals;
    // Lists the local IDs that can still be loaded. If unloading had thrown away the state of file
    // a, local ID 1 would show up here again.
    pm().GetLoadableObjectsAtPath("a", locals, nullptr);
    EXPECT_TRUE(locals.empty()) << "the destroyed object stays destroyed";
    locals.clear();
    pm().GetLoadableObjectsAtPath("b", locals, nullptr);
    EXPECT_EQ(locals, std::vector<int64_t>{1}) << "a closed file opens again on use";
}

// The loading thread reads whole files and lists of objects while the main
// thread loads single objects and integrates what the loader handed over.
TEST_F(PersistentManagerTest, LoadingThreadAndMainThreadTogether)
{
    const int kCount = 60;
    std::vector<ProbeSpec> bulk, listed, single;
    for (int i = 1; i <= kCount; ++i)
    {
        // The references form a ring within the file: object 1 points to 2 and object 60 back to
        // 1.
        bulk.push_back({i, TypeOf<ProbeAsset>(), 1000 + i, Encode(0, i % kCount + 1)});
        // Object i points to object i of the bulk file, the first external; the final loop checks
        // this pairing.
        listed.push_back({i, TypeOf<ProbeAsset>(), 2000 + i, Encode(1, i)});
        single.push_back({i, TypeOf<ProbeAsset>(), 3000 + i});
    }
    WriteProbeFile("bulk", bulk);
    WriteProbeFile("listed", listed, {"bulk"});
    WriteProbeFile("single", single);
    Start();
    std::vector<int32_t> listedIDs, singleIDs;
    for (int i = 1; i <= kCount; ++i)
    {
        // The IDs are made before the thread starts, so both threads ask for the same objects by
        // the same numbers.
        listedIDs.push_back(pm().GetInstanceIDFromPathAndLocalID("listed", i));
        singleIDs.push_back(pm().GetInstanceIDFromPathAndLocalID("single", i));
    }

    std::atomic<bool> done{false};
    std::thread loader([&] {
        pm().LoadFileCompletely("bulk", nullptr, nullptr, -1, 0, nullptr);
        std::vector<int32_t> ids = listedIDs;
        // Six lists of ten. The vector is copied first, so the loader passes pointers into its own
        // data while the main thread reads listedIDs.
        for (int i = 0; i < kCount; i += 10)
            pm().LoadObjects(ids.data() + i, 10, nullptr, true);
        done.store(true);
    });
    for (int i = 0; i < kCount; ++i)
    {
        ProbeAsset* asset = dynamic_cast<ProbeAsset*>(InstanceIDToObject(singleIDs[i]));
        ASSERT_NE(asset, nullptr);
        // Index i holds local ID i + 1, so the value is 3000 + i + 1.
        EXPECT_EQ(asset->value, 3001 + i);
        // The same objects the loader's lists ask for: each is made once,
        // whoever reads it first.
        ProbeAsset* listedAsset = dynamic_cast<ProbeAsset*>(InstanceIDToObject(listedIDs[kCount - 1 - i]));
        ASSERT_NE(listedAsset, nullptr);
        EXPECT_EQ(listedAsset->value, 2000 + kCount - i);
        // Hand over whatever the loader finished so far.
        if (pm().TryLockIntegrationMutex())
        {
            std::vector<int32_t> ready;
            // The argument tells the manager that the caller already holds the integration lock,
            // which is given back right after the copy.
            pm().CopyPendingObjectsToQueue(ready, kPersistentIntegrationLock);
            pm().Unlock(kPersistentIntegrationLock);
            // The lock is taken anew for each object, and the integrating call releases it. An
            // object whose turn finds the lock taken is skipped and left to the final integration.
            for (int32_t id : ready)
                if (pm().TryLockIntegrationMutex())
                    pm().IntegrateObjectAndUnlockIntegrationMutex(id);
        }
    }
    // After the join no other thread loads or awakes objects, so the final integration is complete
    // and the statics can be read without a lock.
    loader.join();
    ASSERT_TRUE(done.load());
    pm().IntegrateAllPending();
    EXPECT_EQ(pm().GetPendingCount(), 0u);

    for (int i = 1; i <= kCount; ++i)
    {
        ProbeAsset* b = dynamic_cast<ProbeAsset*>(InstanceIDToObject(pm().GetInstanceIDFromPathAndLocalID("bulk", i)));
        ProbeAsset* l = dynamic_cast<ProbeAsset*>(InstanceIDToObject(listedIDs[i - 1]));
        ASSERT_NE(b, nullptr);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(b->value, 1000 + i);
        EXPECT_EQ(l->value, 2000 + i);
        // Both sides were loaded along different routes, yet the stored reference must resolve to
        // the ID under which the bulk object lives.
        EXPECT_EQ(l->reference.m_InstanceID, b->GetInstanceID());
    }
    // Three files of 60 objects make 180 awakes; an object read by both threads would push the
    // number higher if it were integrated twice.
    EXPECT_EQ(s_Awakes.size(), size_t(3 * kCount)) << "each object awoken once";
    std::set<int32_t> unique;
    for (const auto& a : s_Awakes)
        unique.insert(a.second);
    EXPECT_EQ(unique.size(), s_Awakes.size()) << "never two objects under one ID";
    EXPECT_EQ(s_AwakesOffMainThread.load(), 0) << "integration happens on the main thread only";
}
} // namespace
