// Every serialized class built so far through the five transfer kinds:
// written, read back and written again; read by name against its own tree;
// its tree checked against the streamed bytes.
#include <gtest/gtest.h>

#include <functional>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/GameCode/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/StoredValueConversions.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Serialize/SerializeTestSupport.h"

// A class that older files stored under other class IDs.
class AliasedAsset : public NamedObject
{
    // Declares the static s_TypeRecord that is defined just below the class and filled in when
    // ObjectEnvironment registers it.
    ZERUZ_OBJECT_TYPE(AliasedAsset)
public:
    explicit AliasedAsset(MemLabelId label) : NamedObject(label) {}
};
RuntimeTypeRecord AliasedAsset::s_TypeRecord;

namespace
{
using namespace serializetest;

// The attributes below store the addresses of these constants, not their values, so the constants
// need static storage that outlives the registered class.
const int32_t kAliasSingle = 9999;
// The attribute carries a bare pointer with no length, so the list starts with its own count: 2,
// then the two aliases 5000 and 5001.
const int32_t kAliasList[3] = {2, 5000, 5001};
const RuntimeTypeAttribute kAliasAttributes[2] = {{GetClassIDAliasAttributeType(), &kAliasSingle}, {GetClassIDAliasListAttributeType(), kAliasList}};

// Brings the object model up once before the first test of the program and down after the last.
// The order matters: static initializers run first, then the built-in types are registered, then
// AliasedAsset, whose registration names TypeOf<NamedObject>() as its base, and the model is
// initialized once the types are in place.
class ObjectEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTransformClasses();
        RegisterRuntimeInitializeOnLoadManagerClass();
        // 910100 is the current class ID; the alias attributes passed at the end make 9999, 5000
        // and 5001 lead to it once the remap table is built.
        RegisterObjectClass(&AliasedAsset::s_TypeRecord, {"AliasedAsset", "", 910100, TypeOf<NamedObject>(), false, false},
            &ProduceObjectOfClass<AliasedAsset>, sizeof(AliasedAsset), "Test", nullptr, nullptr, nullptr, kAliasAttributes, 2);
        InitializeObjectModel();
        InitializeObjectModelGraphics();
        RegisterStoredValueConversions();
    }
    void TearDown() override
    {
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
// Runs during static initialization, so the environment is known before the tests start.
// GoogleTest takes ownership of the pointer, so nothing here deletes it.
const testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new ObjectEnvironment);

// Produces an object whose exact type is T, which is what makes the static_cast valid. The caller
// owns the result and ends it with DestroySingleObject, directly or through DestroyTree.
template<class T>
T* Make()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// Serializes with the given flags. Tests compare two objects by comparing the bytes from this
// function, which covers all stored fields at once but needs the same flags on both sides.
std::vector<uint8_t> Write(Object& o, uint32_t flags = 0)
{
    std::vector<uint8_t> bytes;
    WriteObjectToVector(o, bytes, flags);
    return bytes;
}

// Records the references that the remap transfer visits and hands each ID back unchanged, so
// running it over a live scene object leaves its links as they were.
struct CountingFunctor : GenerateIDFunctor
{
    std::vector<std::pair<int32_t, uint32_t>> seen;
    int32_t GenerateInstanceID(int32_t id, uint32_t metaFlags) override
    {
        seen.push_back({id, metaFlags});
        return id;
    }
};

// Raw pointers into the objects the fixture builds. The children hang under root and extra sits on
// go, so destroying the root tree frees them too; rect is a tree of its own, and tags and methods
// stand alone.
struct Scene
{
    GameObject* go = nullptr;
    Transform* root = nullptr;
    Transform* childA = nullptr;
    Transform* childB = nullptr;
    UI::RectTransform* rect = nullptr;
    Zeruz::Component* extra = nullptr;
    TagManager* tags = nullptr;
    RuntimeInitializeOnLoadManager* methods = nullptr;
};

// Builds a named game object with one transform on it. The component is appended without being
// awoken, so AwakeFromLoad is called by hand after the link to the game object exists.
Transform* MakeTransformOn(const char* name, bool rect = false)
{
    GameObject* go = Make<GameObject>();
    go->SetName(name);
    Transform* t = rect ? static_cast<Transform*>(Make<UI::RectTransform>()) : Make<Transform>();
    go->AppendComponentNoAwake(t);
    t->AwakeFromLoad(0);
    return t;
}

// Destroys a transform, its descendants, their game objects and the components on those. It
// gathers the pointers first and destroys afterwards, because the walk needs the child and
// component lists intact.
void DestroyTree(Transform* root)
{
    std::vector<Transform*> all{root};
    // Indexing is needed here: push_back may reallocate the vector during the walk, which would
    // invalidate iterators. For the fixture's root the list grows from Root to Root, A, B.
    for (size_t i = 0; i < all.size(); ++i)
        for (Transform* c : all[i]->GetChildren())
            all.push_back(c);
    std::vector<Zeruz::Component*> components;
    std::vector<GameObject*> objects;
    for (Transform* t : all)
    {
        GameObject* go = t->GetGameObjectPtr();
        objects.push_back(go);
        for (size_t i = 0; i < go->GetComponentCount(); ++i)
            components.push_back(go->ComponentAt(i));
    }
    // Components go before the game objects that list them. The transforms are in this list as
    // well, since they were appended to their game objects as components.
    for (Zeruz::Component* c : components)
        DestroySingleObject(c);
    for (GameObject* go : objects)
        DestroySingleObject(go);
}

struct Case
{
    const char* name;
    // Takes the scene as a parameter because the case table is written as constant data, while the
    // objects belong to the fixture of the running test.
    std::function<Object*(Scene&)> object;
    int references;                       // visited by the remap transfer
    std::vector<const char*> clonedAway;  // fields left out when copying
};

// Builds a fresh scene for each test with non-default values in the fields, so that a field lost
// on the way through a transfer shows up as a difference.
class ObjectTransferTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Root ends up with two components, its transform and the extra one, and two children. The
        // reference counts and the sizes expected by the tests follow from that shape.
        s.root = MakeTransformOn("Root");
        s.go = s.root->GetGameObjectPtr();
        s.go->SetLayer(8);
        s.extra = Make<Zeruz::Component>();
        s.go->AppendComponentNoAwake(s.extra);
        s.root->SetLocalPosition(Vector3f(1, 2, 3));
        s.root->SetLocalScale(Vector3f(2, 2, 2));
        s.childA = MakeTransformOn("A");
        s.childB = MakeTransformOn("B");
        s.childA->SetParent(s.root);
        s.childB->SetParent(s.root);
        s.rect = static_cast<UI::RectTransform*>(MakeTransformOn("Rect", true));
        // These values are looked for again when the anchored position is read back under its
        // older field name.
        s.rect->SetAnchoredPosition(Vector2f(5, -6));
        s.tags = Make<TagManager>();
        s.tags->RegisterTag(kFirstUserTag, "Enemy");
        s.tags->RegisterTag(kFirstUserTag + 1, "Pickup");
        s.tags->RegisterLayer(9, "Water Level");
        s.methods = Make<RuntimeInitializeOnLoadManager>();
        s.methods->m_AssemblyNames.push_back(core::string("Game.dll"));
        RuntimeInitializeClassInfo info;
        info.m_ClassName = "Boot";
        info.m_IsZeruzClass = true;
        s.methods->m_ClassInfos.push_back(info);
        RuntimeInitializeClassMethodInfo method;
        method.m_MethodName = "Init";
        method.m_OrderNumber = 3;
        s.methods->m_ClassMethodInfos.push_back(method);
        s.methods->m_BeforeMethodExecutionOrders.push_back(0);
    }
    // The root tree takes the children and the extra component with it, so those have no call of
    // their own.
    void TearDown() override
    {
        DestroySingleObject(s.methods);
        DestroySingleObject(s.tags);
        DestroyTree(s.root);
        DestroyTree(s.rect);
        for (Transform* t : m_Extra)
            DestroyTree(t);
    }
    // Hands a tree made inside a test to the fixture, so it is destroyed in TearDown even when a
    // failed ASSERT leaves the test early.
    Transform* Keep(Transform* t)
    {
        m_Extra.push_back(t);
        return t;
    }
    std::vector<Transform*> m_Extra;
    Scene s;
};

// A copy made only to be compared: read back a fresh object's bytes so it
// holds no references into the scene before it goes.
void DestroyCopy(Object* copy)
{
    Object* blank = Object::Produce(copy->GetType(), copy->GetType(), 0, kMemBaseObject, kCreateObjectDefault);
    // A copy of the Root game object lists the scene's own two components. Reading the blank
    // object's bytes replaces that list with an empty one, so destroying the copy can't reach
    // them.
    ReadObjectFromVector(*copy, Write(*blank));
    DestroySingleObject(blank);
    DestroySingleObject(copy);
}

// Takes each class through writing, tree generation, streamed reading, reading by name and
// reference remapping, then repeats tree and bytes with the cloning flag.
TEST_F(ObjectTransferTest, EveryClassRoundTripsThroughAllKinds)
{
    // The number is the count of references visited, null ones included. Root's transform gives 4:
    // its game object, two children and an empty parent link. The childless RectTransform gives 2:
    // its game object and an empty parent link. The game object gives 2, one for each component.
    const Case cases[] = {
        {"GameObject", [](Scene& s) { return static_cast<Object*>(s.go); }, 2, {"m_Component"}},
        {"Component", [](Scene& s) { return static_cast<Object*>(s.extra); }, 1, {"m_GameObject"}},
        {"Transform", [](Scene& s) { return static_cast<Object*>(s.root); }, 4, {"m_GameObject", "m_Children", "m_Father"}},
        {"RectTransform", [](Scene& s) { return static_cast<Object*>(s.rect); }, 2, {"m_Children", "m_Father"}},
        {"TagManager", [](Scene& s) { return static_cast<Object*>(s.tags); }, 0, {}},
        {"RuntimeInitializeOnLoadManager", [](Scene& s) { return static_cast<Object*>(s.methods); }, 0, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Object* object = c.object(s);
        const std::vector<uint8_t> bytes = Write(*object);

        TypeTree tree;
        GenerateTypeTree(*object, tree, 0);
        EXPECT_STREQ(tree.Root().Name(), "Base");
        EXPECT_STREQ(tree.Root().TypeName(), object->GetType()->className);
        // Walking the bytes by the tree has to end exactly at their end; a tree field missing or
        // of the wrong size would stop the walk short or carry it past.
        EXPECT_EQ(WalkBytes(tree.Root(), bytes, 0), bytes.size());
        // A byte size of -1 marks data of variable length, such as anything holding an array. A
        // class of fixed size can be checked directly: Component is 12, a 4 byte file ID and an 8
        // byte path ID.
        if (tree.Nodes()[0].m_ByteSize != -1)
        {
            EXPECT_EQ(static_cast<size_t>(tree.Nodes()[0].m_ByteSize), bytes.size());
        }

        Object* streamed = Object::Produce(object->GetType(), object->GetType(), 0, kMemBaseObject, kCreateObjectDefault);
        ReadObjectFromVector(*streamed, bytes);
        // Writing the copy again and comparing bytes checks the stored fields without listing them
        // per class.
        EXPECT_EQ(Write(*streamed), bytes);

        Object* safe = Object::Produce(object->GetType(), object->GetType(), 0, kMemBaseObject, kCreateObjectDefault);
        MemoryCacheReader cache(bytes);
        SafeBinaryReader reader(0, kMemBaseObject);
        // This reader finds fields by name through the stored tree, so it needs both the tree and
        // the byte range that the tree describes.
        reader.Init(tree.Root(), cache, 0, bytes.size());
        safe->VirtualRedirectTransfer(reader);
        EXPECT_FALSE(reader.GetCachedReader().IsOutOfBounds());
        EXPECT_EQ(Write(*safe), bytes);

        CountingFunctor functor;
        PPtrRemapper remapper(functor, 0, false);
        object->VirtualRedirectTransfer(remapper);
        EXPECT_EQ(static_cast<int>(functor.seen.size()), c.references);

        TypeTree cloned;
        GenerateTypeTree(*object, cloned, kIsCloningObject);
        for (const char* field : c.clonedAway)
        {
            // The field must exist in the full tree first; otherwise a misspelt name would pass
            // the absence check below without testing anything.
            EXPECT_TRUE(tree.Root().FindChildByPath(field)) << field;
            EXPECT_FALSE(cloned.Root().FindChildByPath(field)) << field;
        }
        // The tree and the bytes must be made with the same flag, since cloning drops fields from
        // both.
        EXPECT_EQ(WalkBytes(cloned.Root(), Write(*object, kIsCloningObject), 0), Write(*object, kIsCloningObject).size());

        DestroyCopy(streamed);
        DestroyCopy(safe);
    }
}

TEST_F(ObjectTransferTest, StoredFieldsFollowTheClassLayouts)
{
    // The expected lines list the tree depth first: depth, name and type, byte size, meta flags,
    // an array mark where it applies, and the version. Sizes add up from the leaves: ComponentPair
    // is 12 because its PPtr holds 4 + 8 bytes. A variable-length child makes its parents -1.
    const struct
    {
        Object* object;
        std::vector<std::string> expected;
    } cases[] = {
        {s.go,
            {"0 Base:GameObject -1 0x8000 v6", "1 m_Component:vector -1 0x10000041 v1", "2 Array:Array -1 0x10000041 array v1",
                "3 size:int 4 0x10000041 v1", "3 data:ComponentPair 12 0x10000041 v1", "4 component:PPtr<Component> 12 0x10000041 v1",
                "5 m_FileID:int 4 0x10000041 v1", "5 m_PathID:SInt64 8 0x10000041 v1", "1 m_Layer:unsigned int 4 0x0 v1",
                "1 m_Name:string -1 0x8000 v1", "2 Array:Array -1 0x4001 array v1", "3 size:int 4 0x1 v1", "3 data:char 1 0x1 v1",
                "1 m_Tag:UInt16 2 0x0 v1", "1 m_IsActive:bool 1 0x0 v1"}},
        {s.extra,
            {"0 Base:Component 12 0x0 v1", "1 m_GameObject:PPtr<GameObject> 12 0x41 v1", "2 m_FileID:int 4 0x41 v1",
                "2 m_PathID:SInt64 8 0x41 v1"}},
    };
    for (const auto& c : cases)
    {
        TypeTree tree;
        GenerateTypeTree(*c.object, tree, 0);
        EXPECT_EQ(DumpTree(tree), c.expected) << c.object->GetClassName();
    }
    // Fields inside the object record where they lie in it.
    TypeTree gameObject;
    GenerateTypeTree(*s.go, gameObject, 0);
    // m_Layer is a direct member, so its offset falls after the Object base and before the end of
    // GameObject. The elements of m_Component live in separately allocated storage and so have no
    // offset in the object, recorded as -1.
    const int32_t layerOffset = gameObject.Root().FindChildByPath("m_Layer").ByteOffset();
    EXPECT_GE(layerOffset, static_cast<int32_t>(sizeof(Object)));
    EXPECT_LT(layerOffset, static_cast<int32_t>(sizeof(GameObject)));
    EXPECT_EQ(gameObject.Root().FindChildByPath("m_Component.Array").ByteOffset(), -1);

    TypeTree transform;
    GenerateTypeTree(*s.root, transform, 0);
    // The streamed form has no names, so the declaration order is part of the format: moving a
    // field would shift the bytes of those after it.
    const char* const order[] = {"m_GameObject", "m_LocalRotation", "m_LocalPosition", "m_LocalScale", "m_Children", "m_Father"};
    TypeTreeIterator field = transform.Root().FirstChild();
    for (const char* name : order)
    {
        ASSERT_TRUE(field) << name;
        EXPECT_STREQ(field.Name(), name);
        field = field.NextSibling();
    }
    EXPECT_STREQ(transform.Root().FindChildByPath("m_Children.Array.data").TypeName(), "PPtr<Transform>");
    // The mask tests just the two bits of interest, 0x40 and 0x01, which together make 65; other
    // bits on the node don't matter.
    EXPECT_EQ(transform.Root().FindChildByPath("m_Children").GetNode()->m_MetaFlag & 0x41u, 65u);
    EXPECT_STREQ(transform.Root().FindChildByPath("m_LocalRotation.w").TypeName(), "float");
    EXPECT_EQ(transform.Root().FindChildByPath("m_Father.m_PathID").GetNode()->m_MetaFlag & 0x800001u, 0x800001u);

    TypeTree tags;
    GenerateTypeTree(*s.tags, tags, 0);
    // The current layout is version 2. The test of version one data relies on the difference to
    // reach the older reading path.
    EXPECT_EQ(tags.Nodes()[0].m_Version, 2);
    EXPECT_STREQ(tags.Root().FindChildByPath("m_SortingLayers.Array.data.uniqueID").TypeName(), "unsigned int");
    EXPECT_STREQ(tags.Root().FindChildByPath("layers.Array.data").TypeName(), "string");
}

TEST_F(ObjectTransferTest, RectTransformReadsItsOldPositionNameIntoItsLiveSlot)
{
    s.rect->SetLocalPosition(Vector3f(7, 8, 9));
    const std::vector<uint8_t> bytes = Write(*s.rect, kIsCloningObject);
    TypeTree tree;
    GenerateTypeTree(*s.rect, tree, kIsCloningObject);
    TypeTreeIterator field = tree.Root().FindChildByPath("m_AnchoredPosition");
    ASSERT_TRUE(field);
    // Changes the name in the tree and leaves the bytes alone, which makes the data look as if it
    // had been stored under the older name.
    tree.SetFieldName(field, "m_Position");
    UI::RectTransform* copy = static_cast<UI::RectTransform*>(Keep(MakeTransformOn("Copy", true)));
    MemoryCacheReader cache(bytes);
    // Uses the flag the bytes and tree were made with, so reader and data agree on which fields
    // are present.
    SafeBinaryReader reader(kIsCloningObject, kMemBaseObject);
    reader.Init(tree.Root(), cache, 0, bytes.size());
    copy->VirtualRedirectTransfer(reader);
    EXPECT_EQ(copy->GetAnchoredPosition().x, 5.0f);
    EXPECT_EQ(copy->GetAnchoredPosition().y, -6.0f);
    // A field that kept its name must still arrive, which shows that the renamed one didn't
    // disturb its neighbours.
    EXPECT_EQ(copy->GetLocalPosition().z, 9.0f);
    EXPECT_TRUE(copy->IsRectDirty());
}

// Version 1 tag manager data: 32 separate layer strings.
struct OldTags
{
    std::vector<core::string> tags{core::string("Old")};
    core::string layers[32];
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(tags, "tags");
        char name[32];
        for (int i = 0; i < 32; ++i)
        {
            // Field names depend on the index: 7 gives "Builtin Layer 7", 8 gives "User Layer 8"
            // and 12 gives "User Layer 12". These are the names the reader has to look up.
            snprintf(name, sizeof(name), i < 8 ? "Builtin Layer %d" : "User Layer %d", i);
            t.Transfer(layers[i], name);
        }
    }
};

TEST_F(ObjectTransferTest, TagManagerReadsVersionOneLayerFields)
{
    OldTags old;
    old.layers[0] = "Ignored";
    old.layers[12] = "Twelve";
    TypeTree tree;
    GenerateStructTree(old, tree, "TagManager");
    // The version is set by hand on the root node because OldTags is a plain struct; it is what
    // tells the manager that the data has the separate layer fields.
    tree.Nodes()[0].m_Version = 1;
    const std::vector<uint8_t> bytes = WriteStruct(old);
    TagManager* copy = Make<TagManager>();
    MemoryCacheReader cache(bytes);
    SafeBinaryReader reader(0, kMemBaseObject);
    reader.Init(tree.Root(), cache, 0, bytes.size());
    copy->VirtualRedirectTransfer(reader);
    EXPECT_EQ(copy->StringToTag("Old"), static_cast<int>(kFirstUserTag));
    EXPECT_STREQ(copy->LayerToString(12).c_str(), "Twelve");
    // The stored name of builtin layer 0 was "Ignored", yet the result is the builtin name: the
    // old data supplies names for user layers such as 12 but doesn't replace this one.
    EXPECT_STREQ(copy->LayerToString(0).c_str(), "Default");
    DestroySingleObject(copy);
}

// Game objects of class version 4 paired each component with a class number.
struct OldGameObject
{
    // The pair holds a class number and then the component, where the current form stores just the
    // reference.
    std::vector<std::pair<int32_t, Zeruz::Component*>> components;
    uint32_t layer = 5;
    core::string name = "Old";
    uint16_t tag = 0;
    uint8_t active = 1;
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(components, "m_Component");
        t.Transfer(layer, "m_Layer");
        t.Transfer(name, "m_Name");
        t.Transfer(tag, "m_Tag");
        // Stored from a byte but typed "bool" in the tree, matching the type name that the current
        // class gives m_IsActive.
        t.TransferWithTypeString(active, "m_IsActive", "bool");
    }
};

TEST_F(ObjectTransferTest, GameObjectReadsItsOldComponentPairs)
{
    OldGameObject old;
    // One pair names a live component and one is null; the null one must be dropped, which leaves
    // a count of 1.
    old.components = {{4, s.extra}, {1, nullptr}};
    TypeTree tree;
    GenerateStructTree(old, tree, "GameObject");
    tree.Nodes()[0].m_Version = 4;
    const std::vector<uint8_t> bytes = WriteStruct(old);
    GameObject* copy = Make<GameObject>();
    MemoryCacheReader cache(bytes);
    SafeBinaryReader reader(0, kMemBaseObject);
    reader.Init(tree.Root(), cache, 0, bytes.size());
    copy->VirtualRedirectTransfer(reader);
    ASSERT_EQ(copy->GetComponentCount(), 1u);
    EXPECT_EQ(copy->ComponentAt(0), s.extra);
    // The type index is compared with that of the component itself, not with the stored class
    // number 4.
    EXPECT_EQ(copy->ComponentTypeIndexAt(0), s.extra->GetType()->runtimeTypeIndex);
    EXPECT_STREQ(copy->GetName(), "Old");
    EXPECT_EQ(copy->GetLayer(), 5u);
    // The copy lists a component owned by the scene, so it is emptied before it is destroyed.
    DestroyCopy(copy);
}

// A file-level counter, because the log callback is a plain function and can't carry test state.
int s_Warnings = 0;
bool CountWarning(const LogEntry& entry)
{
    if (std::string(entry.message) == "GameObject contains a component type that is not recognized")
        ++s_Warnings;
    return false;
}

TEST_F(ObjectTransferTest, UnresolvedComponentsAreDroppedWithOneWarningPerTransfer)
{
    // The current form: count, then (file ID, path ID) per component.  Both
    // of the game object's entries are made to name objects that do not
    // exist.
    std::vector<uint8_t> current = Write(*s.go);
    const int32_t missing = 987654;
    // The first reference starts after the 4 byte count, at offset 4, and the second 12 bytes
    // later, at 16. Overwriting the file ID of both leaves the count at 2 and the total length
    // unchanged.
    std::memcpy(current.data() + 4, &missing, 4);
    std::memcpy(current.data() + 4 + 12, &missing, 4);
    TypeTree tree;
    GenerateTypeTree(*s.go, tree, 0);
    GameObject* streamed = Make<GameObject>();
    GameObject* byName = Make<GameObject>();
    s_Warnings = 0;
    SetLogEntryCallback(&CountWarning);
    ReadObjectFromVector(*streamed, current);
    MemoryCacheReader cache(current);
    SafeBinaryReader reader(0, kMemBaseObject);
    reader.Init(tree.Root(), cache, 0, current.size());
    byName->VirtualRedirectTransfer(reader);
    SetLogEntryCallback(nullptr);
    // Four components are dropped in total, two in each transfer, but a transfer warns once, so
    // the streamed and the by-name read give 2.
    EXPECT_EQ(s_Warnings, 2);
    EXPECT_EQ(streamed->GetComponentCount(), 0u);
    EXPECT_EQ(byName->GetComponentCount(), 0u);
    // The name is stored after the component list, so reading it correctly shows that dropping
    // entries didn't lose the place in the data.
    EXPECT_STREQ(byName->GetName(), "Root");
    DestroyCopy(streamed);
    DestroyCopy(byName);
}

TEST_F(ObjectTransferTest, CopySerializedCopiesPoseButNotLinks)
{
    Transform* copy = Keep(MakeTransformOn("Copy"));
    GameObject* owner = copy->GetGameObjectPtr();
    // The pose comes over from Root, so y becomes 2, while the game object and the child list stay
    // those of the target.
    CopySerialized(*s.root, *copy);
    EXPECT_EQ(copy->GetLocalPosition().y, 2.0f);
    EXPECT_EQ(copy->GetGameObjectPtr(), owner);
    EXPECT_EQ(copy->GetChildCount(), 0u);
    CopySerialized(*s.root, *s.go);  // different classes: refused
}

TEST_F(ObjectTransferTest, CollectPPtrsFollowsMarkedReferencesOnce)
{
    // Game objects, their component lists and transform children carry
    // 0x40; the parent link does not, so a child does not reach its root.
    std::set<int32_t> ids;
    CollectPPtrs(*s.root, ids);
    for (Object* o : std::initializer_list<Object*>{s.root, s.go, s.extra, s.childA, s.childB, s.childB->GetGameObjectPtr()})
        EXPECT_TRUE(ids.count(o->GetInstanceID())) << o->GetClassName();
    // Six are named in the loop above; the seventh is the game object of child A.
    EXPECT_EQ(ids.size(), 7u);
    std::set<int32_t> fromChild;
    CollectPPtrs(*s.childA, fromChild);
    // Collection includes the starting object, so the child gives two IDs: itself and its game
    // object.
    EXPECT_EQ(fromChild, (std::set<int32_t>{s.childA->GetInstanceID(), s.childA->GetGameObjectPtr()->GetInstanceID()}));
}
} // namespace

namespace
{
TEST(ClassIDRemap, BuiltFromTheAliasAttributesOfRegisteredClasses)
{
    ClassIDRemapTable::Build();
    EXPECT_EQ(ClassIDRemapTable::Remap(9999), 910100);
    EXPECT_EQ(ClassIDRemapTable::Remap(5000), 910100);
    EXPECT_EQ(ClassIDRemapTable::Remap(5001), 910100);
    // An ID without an alias comes back unchanged, so callers can pass any stored class ID through
    // the table.
    EXPECT_EQ(ClassIDRemapTable::Remap(5002), 5002);
    // The table is shared state; clearing it restores the plain pass-through, checked with an ID
    // that was an alias a moment ago.
    ClassIDRemapTable::Clear();
    EXPECT_EQ(ClassIDRemapTable::Remap(9999), 9999);
}
} // namespace
