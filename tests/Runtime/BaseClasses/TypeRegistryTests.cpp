#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/RuntimeTypeRegistry.h"
#include "tests/Runtime/BaseClasses/ObjectTestSupport.h"

namespace
{
// A private registry over private records, so numbering can be checked on
// a tree built for the test.
struct LocalTypes
{
    RuntimeTypeRegistry registry;
    std::vector<RuntimeTypeRecord*> records;

    ~LocalTypes()
    {
        for (RuntimeTypeRecord* r : records)
            delete r;
    }
    RuntimeTypeRecord* Add(const char* name, int id, RuntimeTypeRecord* base, bool stripped = false, bool isAbstract = false)
    {
        RuntimeTypeRecord* r = new RuntimeTypeRecord();
        records.push_back(r);
        TypeRegistrationDescriptor d;
        d.init.className = name;
        d.init.persistentTypeID = id;
        d.init.base = base;
        d.init.size = 8;
        d.init.isStripped = stripped ? 1 : 0;
        d.init.isAbstract = isAbstract ? 1 : 0;
        d.type = r;
        registry.RegisterType(d);
        return r;
    }
};

std::vector<std::string> NamesInIndexOrder(const RuntimeTypeRegistry& registry)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < registry.GetRuntimeTypeCount(); ++i)
        names.push_back(registry.GetTypeByRuntimeTypeIndex(static_cast<uint32_t>(i))->className);
    return names;
}
}

TEST(TypeRegistry, NumbersDepthFirstWithSiblingsByNameWhateverTheRegistrationOrder)
{
    // Registration orders of the same tree; the numbering must not change.
    const std::vector<std::vector<int>> orders = {{0, 1, 2, 3, 4, 5, 6}, {6, 5, 4, 3, 2, 1, 0}, {3, 6, 0, 5, 1, 4, 2}};
    for (const std::vector<int>& order : orders)
    {
        LocalTypes t;
        RuntimeTypeRecord* recs[7] = {};
        // Bases are created on demand so that derived classes may register
        // first; each record is registered in the given order.
        struct Def
        {
            const char* name;
            int id;
            int base;
        };
        const Def defs[7] = {{"Object", 0, -1}, {"Zebra", 10, 0}, {"Alpha", 11, 0}, {"Mid", 12, 0}, {"AlphaChildB", 13, 2}, {"AlphaChildA", 14, 2}, {"ZebraChild", 15, 1}};
        for (RuntimeTypeRecord*& r : recs)
        {
            r = new RuntimeTypeRecord();
            t.records.push_back(r);
        }
        for (int i : order)
        {
            TypeRegistrationDescriptor d;
            d.init.className = defs[i].name;
            d.init.persistentTypeID = defs[i].id;
            d.init.base = defs[i].base >= 0 ? recs[defs[i].base] : nullptr;
            d.type = recs[i];
            t.registry.RegisterType(d);
        }
        t.registry.FinishRegistration();
        EXPECT_EQ(NamesInIndexOrder(t.registry), (std::vector<std::string>{"Object", "Alpha", "AlphaChildA", "AlphaChildB", "Mid", "Zebra", "ZebraChild"}));
        EXPECT_EQ(recs[0]->descendantCount, 7u);
        EXPECT_EQ(recs[2]->descendantCount, 3u);
        EXPECT_EQ(recs[1]->descendantCount, 2u);

        struct Case
        {
            int type, base;
            bool derived;
        };
        const Case cases[] = {{4, 2, true}, {5, 2, true}, {4, 0, true}, {6, 1, true}, {6, 2, false}, {3, 2, false}, {2, 4, false}, {0, 2, false}};
        for (const Case& c : cases)
            EXPECT_EQ(IsDerivedFrom(recs[c.type], recs[c.base]), c.derived) << defs[c.type].name << " from " << defs[c.base].name;
        for (RuntimeTypeRecord* r : recs)
            EXPECT_TRUE(IsDerivedFrom(r, r)) << r->className;
    }
}

TEST(TypeRegistry, PlainRootsFollowTheObjectTreeAndStrippedClassesStayUnnumbered)
{
    LocalTypes t;
    RuntimeTypeRecord* object = t.Add("Object", 0, nullptr);
    RuntimeTypeRecord* a = t.Add("A", 5, object);
    RuntimeTypeRecord* stripped = t.Add("Stripped", 6, object, true);
    RuntimeTypeRecord plainInt, plainVoid;
    t.registry.RegisterPlainType(100011, &plainVoid, "void", nullptr);
    t.registry.RegisterPlainType(100000, &plainInt, "int", nullptr);
    t.registry.FinishRegistration();

    EXPECT_EQ(object->runtimeTypeIndex, 0u);
    EXPECT_EQ(object->descendantCount, 2u);
    EXPECT_EQ(a->runtimeTypeIndex, 1u);
    EXPECT_EQ(t.registry.GetRuntimeTypeCount(), 4);
    EXPECT_EQ(plainInt.runtimeTypeIndex, 2u);
    EXPECT_EQ(plainVoid.runtimeTypeIndex, 3u);
    EXPECT_EQ(plainInt.size, 0);
    EXPECT_STREQ(plainInt.moduleName, "undefined");

    EXPECT_EQ(stripped->runtimeTypeIndex, kRuntimeTypeIndexUnset);
    EXPECT_EQ(t.registry.FindTypeByName("Stripped", false), nullptr);
    EXPECT_EQ(t.registry.FindTypeByPersistentTypeID(6), stripped);
    for (RuntimeTypeRecord* base : {object, a, &plainInt})
        EXPECT_FALSE(IsDerivedFrom(stripped, base));

    std::vector<const RuntimeTypeRecord*> derived;
    t.registry.CollectDerivedTypes(object, derived, false);
    EXPECT_EQ(derived, (std::vector<const RuntimeTypeRecord*>{object, a}));
    derived.clear();
    t.registry.CollectDerivedTypes(object, derived, true);
    EXPECT_EQ(derived, (std::vector<const RuntimeTypeRecord*>{object, a}));
}

TEST(TypeRegistry, LookupsConflictsAndPlaceholders)
{
    LocalTypes t;
    RuntimeTypeRecord* object = t.Add("Object", 0, nullptr);
    RuntimeTypeRecord* go = t.Add("GameObject", 1, object);
    {
        objtest::LogCapture log;
        RuntimeTypeRecord* later = t.Add("Impostor", 1, object);
        EXPECT_EQ(log.Count("ClassID 1 (Impostor) conflicts with that of another class (GameObject). Please resolve the conflict."), 1u);
        EXPECT_EQ(t.registry.FindTypeByPersistentTypeID(1), later);
        EXPECT_EQ(t.registry.FindTypeByName("GameObject", false), go);
    }
    struct Case
    {
        const char* name;
        bool ignoreCase;
        const RuntimeTypeRecord* expected;
    };
    const Case cases[] = {
        {"GameObject", false, go}, {"gameobject", false, nullptr}, {"Object", true, object}, {"OBJECT", true, object}, {"Objec", true, nullptr}, {"Nothing", false, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(t.registry.FindTypeByName(c.name, c.ignoreCase), c.expected) << c.name;
    // The ignore-case scan walks the class-id map, where the impostor now
    // stands for id 1.
    EXPECT_EQ(t.registry.FindTypeByName("impostor", true)->persistentTypeID, 1);

    RuntimeTypeRecord* p1 = t.registry.GetOrCreatePlaceholderType(4242);
    EXPECT_EQ(t.registry.GetOrCreatePlaceholderType(4242), p1);
    EXPECT_NE(t.registry.GetOrCreatePlaceholderType(4243), p1);
    EXPECT_STREQ(p1->className, "[UNREGISTERED]");
    EXPECT_EQ(p1->persistentTypeID, 4242);
    EXPECT_EQ(p1->factory, nullptr);
    EXPECT_EQ(Object::Produce(nullptr, p1, 0, kMemBaseObject, kCreateObjectDefault), nullptr);
}

TEST(TypeRegistry, CallbacksRunByClassIDAndLateRegistrationsStayUnnumbered)
{
    static std::vector<int> calls;
    calls.clear();
    LocalTypes t;
    RuntimeTypeRecord* object = t.Add("Object", 0, nullptr);
    RuntimeTypeRecord r30, r10, late;
    auto add = [&](RuntimeTypeRecord* r, const char* name, int id, TypeCallbackFunction init, TypeCallbackFunction post, TypeCallbackFunction cleanup) {
        TypeRegistrationDescriptor d;
        d.init.className = name;
        d.init.persistentTypeID = id;
        d.init.base = object;
        d.type = r;
        d.initCallback = init;
        d.postInitCallback = post;
        d.cleanupCallback = cleanup;
        t.registry.RegisterType(d);
    };
    add(&r30, "Thirty", 30, [] { calls.push_back(30); }, [] { calls.push_back(130); }, [] { calls.push_back(230); });
    add(&r10, "Ten", 10, [] { calls.push_back(10); }, nullptr, [] { calls.push_back(210); });
    t.registry.FinishRegistration();
    t.registry.RunInitCallbacks();
    t.registry.RunPostInitCallbacks();
    t.registry.RunCleanupCallbacks();
    EXPECT_EQ(calls, (std::vector<int>{10, 30, 130, 230, 210}));

    add(&late, "Late", 40, nullptr, nullptr, nullptr);
    EXPECT_EQ(late.runtimeTypeIndex, kRuntimeTypeIndexUnset);
    EXPECT_FALSE(IsDerivedFrom(&late, object));
}

TEST(TypeRegistry, EngineClassesAndAttributeBitSets)
{
    struct Case
    {
        const char* name;
        int id;
        const char* ns;
        const char* base;
        bool isAbstract;
    };
    const Case cases[] = {
        {"Object", 0, "", nullptr, true},
        {"GameObject", 1, "", "EditorExtension", false},
        {"Component", 2, "Zeruz", "EditorExtension", false},
        {"LevelGameManager", 3, "", "GameManager", true},
        {"GlobalGameManager", 6, "", "GameManager", true},
        {"Behaviour", 8, "", "Component", true},
        {"GameManager", 9, "", "EditorExtension", true},
        {"EditorExtension", 18, "", "Object", true},
        {"TagManager", 78, "", "GlobalGameManager", false},
        {"NamedObject", 130, "", "EditorExtension", true},
    };
    for (const Case& c : cases)
    {
        const RuntimeTypeRecord* r = FindTypeByPersistentTypeID(c.id);
        ASSERT_NE(r, nullptr) << c.name;
        EXPECT_STREQ(r->className, c.name);
        EXPECT_STREQ(r->classNamespace, c.ns);
        EXPECT_STREQ(r->moduleName, "Core");
        EXPECT_EQ(r->isAbstract != 0, c.isAbstract) << c.name;
        EXPECT_EQ(r->factory == nullptr, c.isAbstract) << c.name;
        if (c.base != nullptr)
        {
            EXPECT_STREQ(r->base->className, c.base);
        }
        EXPECT_EQ(GetTypeByRuntimeTypeIndex(r->runtimeTypeIndex), r);
    }
    EXPECT_EQ(FindTypeByPersistentTypeID(78)->isSealed, 1);
    EXPECT_EQ(FindTypeByName("gameobject", 1), FindTypeByPersistentTypeID(1));
    EXPECT_EQ(FindTypeByName("gameobject", 0), nullptr);
    EXPECT_EQ(FindTypeByPersistentTypeID(100011)->size, 0);
    EXPECT_STREQ(FindTypeByPersistentTypeID(100003)->className, "MonoObject");

    // An attribute bit set marks exactly the numbered classes that carry it.
    LocalTypes t;
    static RuntimeTypeRecord attributeType;
    static TypeAttributeBitSet bits;
    LinkTypeAttributeBitSet(&bits, &attributeType);
    static const RuntimeTypeAttribute attributes[] = {{&attributeType, nullptr}};
    RuntimeTypeRecord* object = t.Add("Object", 0, nullptr);
    RuntimeTypeRecord* plain = t.Add("Plain", 1, object);
    RuntimeTypeRecord carrier;
    TypeRegistrationDescriptor d;
    d.init.className = "Carrier";
    d.init.persistentTypeID = 2;
    d.init.base = object;
    d.init.attributes = attributes;
    d.init.attributeCount = 1;
    d.type = &carrier;
    t.registry.RegisterType(d);
    t.registry.FinishRegistration();
    EXPECT_TRUE(HasTypeAttribute(bits, &carrier));
    EXPECT_FALSE(HasTypeAttribute(bits, plain));
    EXPECT_FALSE(HasTypeAttribute(bits, object));
}
