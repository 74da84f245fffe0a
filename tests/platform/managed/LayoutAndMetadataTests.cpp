/*
 * Pins down the memory layout of managed objects and the answers of the metadata queries. The
 * layout test compares raw bytes of live objects with the offsets the class tables report; the
 * metadata tests walk classes, fields and methods through iterators that start as null and yield
 * null at the end. BadTables holds classes whose descriptions are out of order or mix fields with
 * methods, to test how a table is checked and how attributes are assigned. One test also shuts the
 * runtime down and starts it again many times, and must leave it running for the tests that
 * follow.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "Runtime/Logging/LogAssert.h"
#include "tests/platform/managed/ManagedFixtures.h"

using namespace Fixture;
using rt::Ref;

namespace
{
// Opens the assembly by a path with a directory, although the classes are declared under plain
// "Fixture.dll"; both must lead to the same image.
RuntimeImage* FixtureImage()
{
    return RuntimeGetAssemblyImage(RuntimeOpenAssembly(RuntimeGetDomain(), "Managed/Fixture.dll"));
}

// A missing field records a failure and gives 0, so the calling test carries on without reading
// through null.
uint32_t OffsetOf(RuntimeClass* k, const char* field)
{
    RuntimeField* f = RuntimeClassGetFieldFromName(k, field);
    EXPECT_NE(f, nullptr) << field;
    return f ? RuntimeFieldGetOffset(f) : 0;
}

// The returned name belongs to the caller, so it is copied into a string before RuntimeFree
// releases it. A null name becomes an empty string.
std::string TypeName(const RuntimeType* t)
{
    char* n = RuntimeTypeGetName(t);
    std::string s = n ? n : "";
    RuntimeFree(n);
    return s;
}
}  // namespace

TEST(ManagedLayout, HeaderFieldsArraysListsAndBoxes)
{
    // Byte offsets read from real objects, not only from the metadata.
    Derived* d = rt::New<Derived>();
    auto* raw = reinterpret_cast<char*>(d);
    // The object header takes 16 bytes, with the class pointer at byte 8, so the first declared
    // field starts at 16.
    EXPECT_EQ(reinterpret_cast<char*>(&d->id) - raw, 16);
    EXPECT_EQ(*reinterpret_cast<RuntimeClass**>(raw + 8), rt::ClassOf<Derived>());
    EXPECT_EQ(OffsetOf(rt::ClassOf<Base>(), "id"), 16u);
    EXPECT_EQ(OffsetOf(rt::ClassOf<Derived>(), "width"), static_cast<uint32_t>(reinterpret_cast<char*>(&d->width) - raw));
    EXPECT_EQ(d->id, 7) << "rt::New runs the managed constructor";

    auto* arr = rt::NewArray<int32_t>(5);
    (*arr)[3] = 42;
    auto* araw = reinterpret_cast<char*>(arr);
    // An array keeps its length at byte 24 and its elements from byte 32. Element 3 of an int32
    // array is therefore at 32 + 3 * 4 = 44.
    EXPECT_EQ(*reinterpret_cast<uintptr_t*>(araw + 24), 5u);
    EXPECT_EQ(*reinterpret_cast<int32_t*>(araw + 32 + 3 * 4), 42);

    System::String* s = rt::NewString("h\xC3\xA9llo");
    auto* sraw = reinterpret_cast<char*>(s);
    // The length counts UTF-16 units, not input bytes: the six UTF-8 bytes become 5 units.
    // Characters start at byte 20, so the second one is at 22.
    EXPECT_EQ(*reinterpret_cast<int32_t*>(sraw + 16), 5);
    EXPECT_EQ(*reinterpret_cast<char16_t*>(sraw + 20 + 2), u'\u00e9');

    auto* list = rt::New<System::Collections::Generic::List<float>>();
    list->Add(1.5f);
    list->Add(2.5f);
    auto* lraw = reinterpret_cast<char*>(list);
    // The list holds a reference to its backing array at byte 16 and its element count at 24; the
    // count is 2 after two Adds, whatever the array's capacity.
    EXPECT_EQ(*reinterpret_cast<void**>(lraw + 16), static_cast<void*>(list->_items.Get()));
    EXPECT_EQ(*reinterpret_cast<int32_t*>(lraw + 24), 2);
    RuntimeClass* lk = RuntimeObjectGetClass(list);
    EXPECT_EQ(OffsetOf(lk, "_items"), 16u);
    EXPECT_EQ(OffsetOf(lk, "_size"), 24u);

    int64_t v = 0x1122334455667788;
    RuntimeObject* box = RuntimeValueBox(rt::ClassOf<int64_t>(), &v);
    // Unboxing gives a pointer into the box, just past the 16-byte header, and not a copy of the
    // value.
    EXPECT_EQ(RuntimeObjectUnbox(box), reinterpret_cast<char*>(box) + 16);
    EXPECT_EQ(*static_cast<int64_t*>(RuntimeObjectUnbox(box)), v);
    // Within the bare struct y is at byte 4; the reported offset adds the 16-byte header, giving
    // 20.
    EXPECT_EQ(OffsetOf(rt::ClassOf<Point>(), "y"), 20u) << "struct fields report boxed offsets";
}

TEST(ManagedMetadata, FixtureClassesAnswerEveryQuery)
{
    RuntimeImage* image = FixtureImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(RuntimeOpenAssembly(RuntimeGetDomain(), "Missing.dll"), nullptr);

    RuntimeClass* object = rt::ClassOf<System::Object>();
    RuntimeClass* base = RuntimeClassFromName(image, "Fixture", "Base");
    RuntimeClass* derived = RuntimeClassFromName(image, "Fixture", "Derived");
    RuntimeClass* shape = RuntimeClassFromName(image, "Fixture", "IShape");
    RuntimeClass* mode = RuntimeClassFromName(image, "Fixture", "Mode");
    RuntimeClass* point = RuntimeClassFromName(image, "Fixture", "Point");
    // The name lookup yields the open generic definition, while ClassOf on Holder<int32_t> yields
    // the inflated class. They are different classes sharing one name.
    RuntimeClass* holderDef = RuntimeClassFromName(image, "Fixture", "Holder`1");
    RuntimeClass* holderInt = rt::ClassOf<Holder<int32_t>>();
    RuntimeClass* inner = rt::ClassOf<Derived::Inner>();
    ASSERT_TRUE(base && derived && shape && mode && point && holderDef && inner);
    EXPECT_EQ(RuntimeClassFromName(image, "Fixture", "Inner"), nullptr) << "nested classes are not top-level names";

    // One row holds the expected answers for one class, so a new fixture class is covered by
    // adding a row.
    struct Row
    {
        RuntimeClass* k;
        const char* name;
        const char* ns;
        RuntimeClass* parent;
        bool valueType, isEnum, generic, inflated, abstract, interface;
    };
    // The less obvious rows: an interface has no parent, a nested class reports an empty
    // namespace, and the two Holder`1 rows differ in being generic or inflated.
    const Row rows[] = {
        {base, "Base", "Fixture", object, false, false, false, false, false, false},
        {derived, "Derived", "Fixture", base, false, false, false, false, false, false},
        {shape, "IShape", "Fixture", nullptr, false, false, false, false, true, true},
        {mode, "Mode", "Fixture", rt::ClassOf<System::Enum>(), true, true, false, false, false, false},
        {point, "Point", "Fixture", rt::ClassOf<System::ValueType>(), true, false, false, false, false, false},
        {holderDef, "Holder`1", "Fixture", object, false, false, true, false, false, false},
        {holderInt, "Holder`1", "Fixture", object, false, false, false, true, false, false},
        {inner, "Inner", "", object, false, false, false, false, false, false},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        EXPECT_STREQ(RuntimeClassGetName(r.k), r.name);
        EXPECT_STREQ(RuntimeClassGetNamespace(r.k), r.ns);
        EXPECT_EQ(RuntimeClassGetParent(r.k), r.parent);
        EXPECT_EQ(RuntimeClassGetImage(r.k), image);
        EXPECT_STREQ(RuntimeClassGetAssemblyName(r.k), "Fixture.dll");
        EXPECT_EQ(RuntimeClassIsValueType(r.k), r.valueType);
        EXPECT_EQ(RuntimeClassIsEnum(r.k), r.isEnum);
        EXPECT_EQ(RuntimeClassIsGeneric(r.k), r.generic);
        EXPECT_EQ(RuntimeClassIsInflated(r.k), r.inflated);
        EXPECT_EQ(RuntimeClassIsAbstract(r.k), r.abstract);
        EXPECT_EQ(RuntimeClassIsInterface(r.k), r.interface);
        // A class counts as its own parent in this query.
        EXPECT_EQ(RuntimeClassHasParent(r.k, r.k), true);
        // The type and type object round-trip to the class.
        EXPECT_EQ(RuntimeClassFromType(RuntimeClassGetType(r.k)), r.k);
        // Type objects are compared by address further down, so asking twice must return the same
        // object.
        RuntimeObject* typeObject = RuntimeTypeGetObject(RuntimeClassGetType(r.k));
        EXPECT_EQ(RuntimeClassFromTypeObject(typeObject), r.k);
        EXPECT_EQ(RuntimeTypeGetObject(RuntimeClassGetType(r.k)), typeObject) << "one type object per class";
    }

    EXPECT_EQ(RuntimeClassGetDeclaringClass(inner), derived);
    EXPECT_EQ(RuntimeClassGetDeclaringClass(derived), nullptr);
    void* it = nullptr;
    // Each call moves the iterator on by one; Derived has a single nested class, so the second
    // call ends the walk.
    EXPECT_EQ(RuntimeClassGetNestedTypes(derived, &it), inner);
    EXPECT_EQ(RuntimeClassGetNestedTypes(derived, &it), nullptr);
    EXPECT_EQ(RuntimeClassGetEnumBaseType(mode), rt::ClassOf<uint8_t>());
    EXPECT_EQ(RuntimeClassGetEnumBaseType(base), nullptr);
    // Size of one element in an array of that class: the enum takes its uint8_t base's 1 byte,
    // Point its two floats' 8 bytes, and a reference class one 8-byte pointer.
    EXPECT_EQ(RuntimeClassArrayElementSize(mode), 1);
    EXPECT_EQ(RuntimeClassArrayElementSize(point), 8);
    EXPECT_EQ(RuntimeClassArrayElementSize(base), 8);
    // Instance size includes the header: 16 + 8 = 24.
    EXPECT_EQ(RuntimeClassGetInstanceSize(point), 24);

    // Subclass tests: interfaces count only when asked.
    EXPECT_TRUE(RuntimeClassIsSubclassOf(derived, shape, true));
    // The same question with the flag off follows parent classes alone, so the interface no longer
    // counts.
    EXPECT_FALSE(RuntimeClassIsSubclassOf(derived, shape, false));
    EXPECT_FALSE(RuntimeClassHasParent(derived, shape));
    EXPECT_TRUE(RuntimeClassIsSubclassOf(derived, object, false));
    EXPECT_FALSE(RuntimeClassIsSubclassOf(base, derived, true));
    EXPECT_TRUE(RuntimeClassHasAttribute(derived, rt::ClassOf<System::SerializableAttribute>()));
    EXPECT_TRUE(RuntimeClassHasAttribute(derived, rt::ClassOf<System::Attribute>())) << "attribute base classes match";
    EXPECT_FALSE(RuntimeClassHasAttribute(base, rt::ClassOf<System::SerializableAttribute>()));

    // Fields in declaration order, with flags, types and attributes.
    struct FieldRow
    {
        // Name, flags, type kind, class and SerializeField presence expected for one field of
        // Derived.
        const char* name;
        uint32_t flags;
        int kind;
        RuntimeClass* klass;
        bool serializeField;
    };
    // An enum field reports the value type kind, not that of its underlying integer. The fields of
    // Base are absent, since the walk covers just the class's own table.
    const FieldRow fields[] = {
        {"width", rt::kFieldPublic, rt::kTypeR4, rt::ClassOf<float>(), false},
        {"mode", rt::kFieldPublic, rt::kTypeValueType, mode, false},
        {"origin", rt::kFieldPublic, rt::kTypeValueType, point, false},
        {"m_Secret", rt::kFieldPrivate, rt::kTypeI4, rt::ClassOf<int32_t>(), true},
    };
    it = nullptr;
    // Zero works as the starting bound because offsets include the header, so even a first field
    // lies above it. From then on each offset must be strictly greater than the last.
    uint32_t lastOffset = 0;
    for (const FieldRow& r : fields)
    {
        RuntimeField* f = RuntimeClassGetFields(derived, &it);
        ASSERT_NE(f, nullptr) << r.name;
        EXPECT_STREQ(RuntimeFieldGetName(f), r.name);
        EXPECT_EQ(RuntimeFieldGetFlags(f), r.flags);
        EXPECT_EQ(RuntimeFieldGetParent(f), derived);
        EXPECT_GT(RuntimeFieldGetOffset(f), lastOffset);
        lastOffset = RuntimeFieldGetOffset(f);
        EXPECT_EQ(RuntimeTypeGetKind(RuntimeFieldGetType(f)), r.kind) << r.name;
        EXPECT_EQ(RuntimeTypeGetClass(RuntimeFieldGetType(f)), r.klass) << r.name;
        EXPECT_EQ(RuntimeFieldHasAttribute(f, rt::ClassOf<SerializeField>()), r.serializeField) << r.name;
    }
    EXPECT_EQ(RuntimeClassGetFields(derived, &it), nullptr);
    // Lookup by name, unlike the walk, goes on to base classes and returns the very same field
    // handle as asking Base.
    EXPECT_EQ(RuntimeClassGetFieldFromName(derived, "label"), RuntimeClassGetFieldFromName(base, "label"));
    EXPECT_EQ(RuntimeTypeGetKind(RuntimeFieldGetType(RuntimeClassGetFieldFromName(base, "label"))), rt::kTypeString);
    // In the inflated class the type parameter is already replaced, so value has the int32 kind.
    EXPECT_EQ(RuntimeTypeGetKind(RuntimeFieldGetType(RuntimeClassGetFieldFromName(holderInt, "value"))), rt::kTypeI4);

    // Methods: declaration order, instance-ness, parameters, override lookup.
    it = nullptr;
    // Follows the order of the Method calls in Derived's table. Kind is listed again there, so the
    // override belongs to Derived.
    const char* names[] = {"Area", "Kind", "Twice"};
    for (const char* n : names)
    {
        RuntimeMethod* m = RuntimeClassGetMethods(derived, &it);
        ASSERT_NE(m, nullptr);
        EXPECT_STREQ(RuntimeMethodGetName(m), n);
        EXPECT_EQ(RuntimeMethodGetClass(m), derived);
    }
    EXPECT_EQ(RuntimeClassGetMethods(derived, &it), nullptr);
    // The finished iterator cannot be reused, so the walk restarts from null and skips Area and
    // Kind to reach Twice.
    it = nullptr;
    RuntimeClassGetMethods(derived, &it);
    RuntimeClassGetMethods(derived, &it);
    RuntimeMethod* twice = RuntimeClassGetMethods(derived, &it);
    EXPECT_FALSE(RuntimeMethodIsInstance(twice));
    ASSERT_EQ(RuntimeMethodGetParamCount(twice), 1);
    EXPECT_TRUE(RuntimeTypeEqual(RuntimeMethodGetParamType(twice, 0), RuntimeClassGetType(rt::ClassOf<int32_t>())));
    // An index past the last parameter gives null, so callers can probe without knowing the count.
    EXPECT_EQ(RuntimeMethodGetParamType(twice, 1), nullptr);
    EXPECT_EQ(TypeName(RuntimeMethodGetReturnType(twice)), "System.Int32");
    EXPECT_FALSE(RuntimeMethodIsGeneric(twice));

    it = nullptr;
    // Base registers its constructor before Kind, so the first two steps return them in that
    // order; swapping them in the table would break the checks below.
    RuntimeMethod* baseCtor = RuntimeClassGetMethods(base, &it);
    RuntimeMethod* baseKind = RuntimeClassGetMethods(base, &it);
    EXPECT_TRUE(RuntimeMethodIsInstance(baseKind));
    Derived* d = rt::New<Derived>();
    // Resolves Base's method against the object's real class: a Derived object gives the override,
    // a Base object gives the same method back.
    RuntimeMethod* over = RuntimeObjectGetVirtualMethod(d, baseKind);
    EXPECT_EQ(RuntimeMethodGetClass(over), derived);
    EXPECT_EQ(RuntimeObjectGetVirtualMethod(rt::New<Base>(), baseKind), baseKind);
    EXPECT_STREQ(RuntimeMethodGetName(baseCtor), ".ctor");

    // Type names and by-reference types.
    EXPECT_EQ(TypeName(RuntimeClassGetType(inner)), "Fixture.Derived/Inner");
    EXPECT_EQ(TypeName(RuntimeClassGetType(holderInt)), "Fixture.Holder`1<System.Int32>");
    // A class carries both its plain and its by-reference type. They name the same class but
    // differ in the trailing "&" and do not compare equal.
    EXPECT_EQ(TypeName(&point->byref), "Fixture.Point&");
    EXPECT_TRUE(RuntimeTypeIsByRef(&point->byref));
    EXPECT_FALSE(RuntimeTypeEqual(&point->byref, &point->byval));
    RuntimeClass* pointArray = RuntimeArrayClassGet(point, 1);
    // Array classes are unique for an element class and rank, so a second request gives the same
    // pointer.
    EXPECT_EQ(RuntimeArrayClassGet(point, 1), pointArray);
    EXPECT_EQ(RuntimeArrayClassGetElementClass(pointArray), point);
    EXPECT_EQ(RuntimeClassArrayElementSize(pointArray), 8);
    // Rank 2 is written with a single comma between the brackets.
    EXPECT_EQ(TypeName(RuntimeClassGetType(RuntimeArrayClassGet(base, 2))), "Fixture.Base[,]");
}

namespace BadTables
{
// The members are declared first, second but described second, first. That mismatch is what the
// self check must reject.
struct OutOfOrder : System::Object
{
    int32_t first;
    int32_t second;
    ZERUZ_CLASS(OutOfOrder, System::Object, "Fixture.dll", "Fixture", "OutOfOrder")
    {
        b.Field("second", &OutOfOrder::second).Field("first", &OutOfOrder::first);
    }
};
// The counterpart with the same members described in declaration order, showing that it is the
// order that decides.
struct InOrder : System::Object
{
    int32_t first;
    int32_t second;
    ZERUZ_CLASS(InOrder, System::Object, "Fixture.dll", "Fixture", "InOrder")
    {
        b.Field("first", &InOrder::first).Field("second", &InOrder::second);
    }
};
// A receiver described before its fields, as a component implementing an
// interface is: each attribute belongs to the member just before it.
struct MethodsFirst : System::Object
{
    int32_t m_Kept;
    int32_t m_Plain;
    int32_t Poke() { return m_Kept; }
    int32_t Peek() { return m_Plain; }
    ZERUZ_CLASS(MethodsFirst, System::Object, "Fixture.dll", "Fixture", "MethodsFirst")
    {
        // The attribute and former name after m_Kept belong to that field. Those after Peek belong
        // to the method, even though a field was described shortly before.
        b.Method<&MethodsFirst::Poke>("Poke")
            .Field("m_Kept", &MethodsFirst::m_Kept, rt::kFieldPrivate)
            .Attribute<SerializeField>()
            .FormerName("kept")
            .Field("m_Plain", &MethodsFirst::m_Plain, rt::kFieldPrivate)
            .Method<&MethodsFirst::Peek>("Peek")
            .Attribute<SerializeField>()
            .FormerName("peek");
    }
};
int g_Errors = 0;
// Counts just error entries that mention OutOfOrder, so unrelated log output during the lookups
// does not change the result.
bool CountErrors(const LogEntry& e)
{
    if (LogTypeFromMode(e.mode) == LogType_Error && std::string(e.message).find("OutOfOrder") != std::string::npos)
        ++g_Errors;
    return false;
}
}  // namespace BadTables

TEST(ManagedRuntime, StartUpAfterShutdownTakesTheSameDomainUp)
{
    // The shell starts and stops the engine once per test in one process: a
    // few hundred cycles keep one root domain, named anew, whose assemblies
    // open again, and the fixture classes keep answering.
    RuntimeDomain* first = RuntimeGetDomain();
    ASSERT_NE(first, nullptr);
    // Even rounds use the first name and odd rounds the second. The last round is 299, which is
    // odd, so the runtime ends up under the name it had at the start; an odd number of rounds
    // would leave it as "Again".
    for (int round = 0; round < 300; ++round)
    {
        RuntimeShutdown();
        ASSERT_FALSE(RuntimeIsInitialized());
        RuntimeDomain* domain = RuntimeInit(round % 2 == 0 ? "Again" : "Test Root Domain");
        ASSERT_EQ(domain, first) << "round " << round;
        ASSERT_EQ(RuntimeGetDomain(), first);
        ASSERT_NE(FixtureImage(), nullptr) << "round " << round;
    }
    EXPECT_NE(RuntimeClassFromName(FixtureImage(), "Fixture", "Base"), nullptr);
}

TEST(ManagedMetadata, SelfCheckRejectsTableOutOfMemberOrder)
{
    BadTables::g_Errors = 0;  // counts this run's lookup only, when cases repeat
    // The callback is in place just around the two class lookups, so nothing logged before or
    // after them is counted.
    SetLogEntryCallback(&BadTables::CountErrors);
    RuntimeClass* bad = rt::ClassOf<BadTables::OutOfOrder>();
    RuntimeClass* good = rt::ClassOf<BadTables::InOrder>();
    SetLogEntryCallback(nullptr);
    EXPECT_EQ(bad, nullptr);
    EXPECT_EQ(BadTables::g_Errors, 1);
    EXPECT_NE(good, nullptr);
    // A rejected class must stay out of the image too, or a lookup by name would still hand it
    // out.
    EXPECT_EQ(RuntimeClassFromName(FixtureImage(), "Fixture", "OutOfOrder"), nullptr);
}

TEST(ManagedMetadata, AttributesGoToTheMemberDescribedJustBefore)
{
    RuntimeClass* k = rt::ClassOf<BadTables::MethodsFirst>();
    ASSERT_NE(k, nullptr);
    RuntimeField* kept = RuntimeClassGetFieldFromName(k, "m_Kept");
    RuntimeField* plain = RuntimeClassGetFieldFromName(k, "m_Plain");
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(RuntimeFieldHasAttribute(kept, rt::ClassOf<SerializeField>()));
    EXPECT_FALSE(RuntimeFieldHasAttribute(plain, rt::ClassOf<SerializeField>()));
    ASSERT_EQ(kept->formerNames.size(), 1u);
    EXPECT_EQ(kept->formerNames[0], "kept");
    EXPECT_TRUE(plain->formerNames.empty()) << "a former name after a method names no field";
    void* it = nullptr;
    // The walk keeps the table's method order even with fields described in between, so Poke comes
    // first and Peek second.
    RuntimeMethod* poke = RuntimeClassGetMethods(k, &it);
    RuntimeMethod* peek = RuntimeClassGetMethods(k, &it);
    ASSERT_NE(poke, nullptr);
    ASSERT_NE(peek, nullptr);
    EXPECT_STREQ(RuntimeMethodGetName(poke), "Poke");
    EXPECT_FALSE(RuntimeMethodHasAttribute(poke, rt::ClassOf<SerializeField>()));
    EXPECT_TRUE(RuntimeMethodHasAttribute(peek, rt::ClassOf<SerializeField>()));
}
