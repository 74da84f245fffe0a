/*
 * Checks the scripting API against a small family of fixture classes: class and method lookup,
 * string and array conversion, handle records and internal-call registration. The fixture starts
 * the runtime if it is not yet running, and nothing here shuts it down, so the cases share its
 * classes, bindings and observers. Log capture tells the optional lookups, which fail silently,
 * from the required ones, which log an error. Expected values such as array offsets and encoded
 * bytes are written out, so a change of layout or encoding shows up here.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "tests/Runtime/Scripting/ScriptingFixtures.h"

// Nested classes are registered one by one; registering Outer is not relied on to bring in Inner
// or Deepest.
ZERUZ_REGISTER(ScriptFixture::Outer)
ZERUZ_REGISTER(ScriptFixture::Outer::Inner)
ZERUZ_REGISTER(ScriptFixture::Outer::Inner::Deepest)
ZERUZ_REGISTER(ScriptFixture::Walker)
ZERUZ_REGISTER(ScriptFixture::Runner)

void EnsureScriptingRuntime()
{
    // The check makes repeated calls harmless, which matters because SetUp runs before each case
    // and another test file declares and calls this function too. For that reason it must stay
    // outside the unnamed namespace.
    if (!RuntimeIsInitialized())
        RuntimeInit("Test Root Domain");
}

namespace
{
class ScriptingAPI : public testing::Test
{
protected:
    void SetUp() override { EnsureScriptingRuntime(); }
};
}  // namespace

TEST_F(ScriptingAPI, CommonClassesFillWithoutALogLineAndClearToNull)
{
    CommonScriptingClasses table;
    {
        LogCapture capture;
        // The message expression after the check indexes entry 0, but googletest evaluates it only
        // when the check fails, and then there is at least one entry.
        FillCommonScriptingClasses(table);
        EXPECT_TRUE(LogCapture::Entries().empty()) << LogCapture::Entries()[0].message;
    }
    // Views the table as a plain run of pointers, so the checks cover slots without naming them.
    // This holds only while the struct starts with 33 pointer-sized members; a change to its
    // members has to be matched in both loops.
    void* const* slots = reinterpret_cast<void* const*>(&table);
    for (size_t i = 0; i < 33; ++i)
        EXPECT_NE(slots[i], nullptr) << "slot " << i;
    EXPECT_STREQ(RuntimeImageGetName(table.engineCoreModule), "ZeruzEngine.CoreModule.dll");
    EXPECT_STREQ(ScriptingClassGetName(table.floatSingleArray), "Single[]");
    EXPECT_EQ(ScriptingArrayElementSize(table.floatSingleArray), 4);
    EXPECT_STREQ(ScriptingMethodGetName(table.iEnumerator_Current), "get_Current");
    // The slots pointer still refers to the same table, so the second loop reads the cleared
    // members in place.
    ClearCommonScriptingClasses(table);
    for (size_t i = 0; i < 33; ++i)
        EXPECT_EQ(slots[i], nullptr);
}

TEST_F(ScriptingAPI, NestedNamesAndRequiredLookups)
{
    // A slash steps into a nested class, one level per segment.
    ScriptingClassPtr inner = FindScriptingClassNested("Game.dll", "Game", "Outer/Inner");
    EXPECT_EQ(inner, rt::ClassOf<ScriptFixture::Outer::Inner>());
    EXPECT_EQ(FindScriptingClassNested("Game.dll", "Game", "Outer/Inner/Deepest"), rt::ClassOf<ScriptFixture::Outer::Inner::Deepest>());
    LogCapture capture;
    EXPECT_EQ(FindScriptingClassNested("Game.dll", "Game", "Outer/Missing"), nullptr);
    // "Inne" is a prefix of the existing "Inner", so a comparison that stopped at the shorter
    // length would wrongly find it.
    EXPECT_EQ(FindScriptingClassNested("Game.dll", "Game", "Outer/Inne"), nullptr) << "segments match exactly";
    EXPECT_TRUE(LogCapture::Entries().empty()) << "optional lookups are silent";
    // The four required lookups each add one log line, and the checks below index those lines in
    // call order. Walker does exist, so its message names the missing method and not the type.
    EXPECT_EQ(RequireScriptingClass("Game.dll", "Game", "Outer/Missing"), nullptr);
    EXPECT_EQ(RequireScriptingMethod("Game.dll", "Game", "Walker", "Fly"), nullptr);
    EXPECT_EQ(RequireCorlibClass("System", "Nope"), nullptr);
    EXPECT_EQ(RequireCorlibMethod("System.Collections", "IEnumerator", "Nope"), nullptr);
    // Has to be an ASSERT: with fewer than four entries the indexing below would run past the end.
    ASSERT_EQ(LogCapture::Entries().size(), 4u);
    EXPECT_EQ(LogCapture::Entries()[0].message, "Unable to find type [Game.dll]Game.Outer/Missing");
    EXPECT_EQ(LogCapture::Entries()[1].message, "Unable to find method Fly in [Game.dll]Game.Walker");
    EXPECT_EQ(LogCapture::Entries()[2].message, "Unable to find corlib type System.Nope");
    EXPECT_EQ(LogCapture::Entries()[3].message, "Unable to find method Nope in corlib System.Collections.IEnumerator");
    EXPECT_EQ(LogTypeFromMode(LogCapture::Entries()[0].mode), LogType_Error);
}

TEST_F(ScriptingAPI, MethodSearchRules)
{
    ScriptingClassPtr runner = rt::ClassOf<ScriptFixture::Runner>();
    ScriptingClassPtr walker = rt::ClassOf<ScriptFixture::Walker>();
    ScriptingClassPtr intClass = RequireCorlibClass("System", "Int32");
    ScriptingClassPtr floatClass = RequireCorlibClass("System", "Single");
    ScriptingClassPtr stringClass = RequireCorlibClass("System", "String");
    // One search starting at Runner, whose base is Walker. A count of -1 accepts any number of
    // parameters, and a null param passes no type list at all.
    struct Case
    {
        const char* name;
        int count;
        int flags;
        ScriptingClassPtr param;
        ScriptingClassPtr expectedClass;  // null: no match
        bool instance;
    };
    // Runner's own Step takes a float, so an int or string argument falls through to Walker's
    // Step, where types are not compared. With kSearchThisClassOnly that fall-through is cut off
    // and the int case finds nothing. IsReady is static on Walker, so the instance-only search
    // misses it and the static-only search finds it.
    const Case cases[] = {
        {"Step", 1, 0, floatClass, runner, true},      // the class's own overload by parameter type
        {"Step", 1, 0, intClass, walker, true},        // a mismatch in the first class moves to the base
        {"Step", 1, 0, stringClass, walker, true},     // base methods match whatever the types given
        {"Step", -1, 0, nullptr, runner, true},
        {"Step", 2, 0, nullptr, nullptr, false},
        {"Step", 1, kSearchThisClassOnly, intClass, nullptr, false},
        {"IsReady", -1, kSearchInstanceOnly, nullptr, nullptr, false},
        {"IsReady", -1, kSearchStaticOnly, nullptr, walker, false},
        {"Sum", -1, kSearchNoParameters, nullptr, nullptr, false},
        {"Sum", 2, kSearchInstanceOnly, nullptr, runner, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " count " + std::to_string(c.count) + " flags " + std::to_string(c.flags));
        // Starts as the opposite of the expected value, so a search that never writes the flag
        // fails the check below.
        bool instance = !c.instance;
        ScriptingMethodPtr m = FindScriptingMethodWithFlags(runner, c.name, c.count, c.flags, c.param ? &c.param : nullptr, &instance);
        // In the rows without a match m is null, and the class of a null method has to come back
        // as null too.
        EXPECT_EQ(ScriptingMethodGetClass(m), c.expectedClass);
        if (m)
        {
            EXPECT_EQ(instance, c.instance);
        }
    }
    EXPECT_EQ(ScriptingClassGetMethodByName(nullptr, "Step"), nullptr);
    // The search starts at Runner and ends before Walker. Step is found because Runner has its
    // own; IsReady lives only on the stop class.
    EXPECT_EQ(ScriptingMethodGetClass(FindScriptingMethodBelow("Step", runner, walker)), runner);
    EXPECT_EQ(FindScriptingMethodBelow("IsReady", runner, walker), nullptr) << "the stop class is not searched";
    EXPECT_EQ(SkipGenericBaseClasses(RuntimeObjectGetClass(rt::New<System::Collections::Generic::List<int32_t>>()), nullptr),
              rt::ClassOf<System::Object>());

    ScriptingClassPtr list = RuntimeObjectGetClass(rt::New<System::Collections::Generic::List<float>>());
    EXPECT_TRUE(IsGenericListClass(list));
    // The open definition List`1 has to count as a list just like the constructed List<float>.
    EXPECT_TRUE(IsGenericListClass(RuntimeClassFromName(ScriptingGetCorlibImage(), "System.Collections.Generic", "List`1")));
    EXPECT_FALSE(IsGenericDictionaryClass(list));
    EXPECT_TRUE(IsGenericDictionaryClass(RuntimeObjectGetClass(rt::New<System::Collections::Generic::Dictionary<int32_t, float>>())));
    EXPECT_STREQ(ScriptingFieldGetName(GetListItemsField(list)), "_items");
    EXPECT_EQ(GetListItemsField(walker), nullptr);
}

TEST_F(ScriptingAPI, StringsArraysAndNullArguments)
{
    // Every third character, starting with the first, is a euro sign of three UTF-8 bytes, so byte
    // and character counts differ. For 500 characters that is 167 euro signs and 333 letters, 834
    // bytes in all.
    for (int n : {0, 1, 499, 500, 2000})
    {
        std::string text;
        for (int i = 0; i < n; ++i)
            text += (i % 3 == 0) ? "\xE2\x82\xAC" : "a";
        core::string back = ScriptingStringToCoreString(ScriptingStringNewFromCString(text.c_str()));
        EXPECT_EQ(std::string(back.c_str(), back.size()), text) << n << " characters";
    }
    const char16_t lone[] = {u'a', 0xD800, u'b'};
    const core::string loneText = ScriptingStringToCoreString(RuntimeStringNewUtf16(lone, 3));
    // 0xD800 encoded as an ordinary three-byte sequence gives ED A0 80. The literal is split
    // before "b" because b is a hex digit and would otherwise be read as part of the \x80 escape.
    EXPECT_EQ(std::string(loneText.c_str(), loneText.size()), "a\xED\xA0\x80" "b") << "a lone surrogate is encoded as it is";
    EXPECT_EQ(ScriptingStringToCoreString(nullptr).size(), 0u);
    // The length argument decides, not the terminator: 2 of the 3 characters are taken.
    ScriptingStringPtr ref = ScriptingStringNew("xyz", 2);
    EXPECT_EQ(std::string(ScriptingStringRefToCoreString(&ref).c_str()), "xy");

    EXPECT_EQ(ScriptingArrayLength(nullptr), 0u);
    EXPECT_EQ(ScriptingClassGetTypeObject(nullptr), nullptr);
    EXPECT_EQ(ScriptingClassFromSystemType(nullptr), nullptr);
    ScriptingClassPtr walker = rt::ClassOf<ScriptFixture::Walker>();
    EXPECT_EQ(ScriptingClassFromSystemType(ScriptingClassGetTypeObject(walker)), walker);

    // The arguments after the class are the element size, 8 bytes for a reference, and the length,
    // 3.
    ScriptingArrayPtr objects = ScriptingArrayNew(walker, 8, 3);
    ScriptingObjectPtr w = ScriptingObjectNew(walker);
    ScriptingArraySetElement(objects, 2, w);
    EXPECT_EQ(ScriptingArrayLength(objects), 3u);
    EXPECT_EQ(*static_cast<ScriptingObjectPtr*>(ScriptingArrayElementPtr(objects, 2, 8)), w);
    // Elements start 32 bytes into the array object, so element 1 of size 8 lies at 32 + 1 * 8 =
    // 40.
    EXPECT_EQ(ScriptingArrayElementPtr(objects, 1, 8), reinterpret_cast<char*>(objects) + 40);
    struct Size
    {
        const char* ns;
        const char* name;
        int size;
    };
    // Value types take their own size in an array, such as 16 for a Guid, while String is a
    // reference and takes 8, one pointer.
    for (Size s : {Size{"System", "Boolean", 1}, Size{"System", "Char", 2}, Size{"System", "Single", 4},
                   Size{"System", "Double", 8}, Size{"System", "Guid", 16}, Size{"System", "String", 8}})
        EXPECT_EQ(ScriptingClassArrayElementSize(RequireCorlibClass(s.ns, s.name)), s.size) << s.name;

    // An array type gives its element class; a type that is not an array gives its own class, as
    // the next check shows.
    EXPECT_EQ(ScriptingTypeGetClassOrElementClass(ScriptingClassGetType(ScriptingObjectGetClass(objects))), walker);
    EXPECT_EQ(ScriptingTypeGetClassOrElementClass(ScriptingClassGetType(walker)), walker);
    ScriptingFieldPtr steps = ScriptingClassGetField(walker, "steps");
    EXPECT_EQ(FormatUnsupportedEnumTypeMessage(steps), core::string("Unsupported enum type 'System.Int32' used for field 'steps' in class 'Walker'"));
}

TEST_F(ScriptingAPI, HandleRecordsAndInternalCallObservers)
{
    ScriptingGCHandle record;
    // A handle of -1 marks an empty record. Releasing it still has to reset kind and target, and
    // must not follow the target, since 0x10 is not a real object.
    record.handle = -1;
    record.kind = kScriptingGCHandleStrong;
    record.target = reinterpret_cast<void*>(0x10);
    ScriptingGCHandleRelease(record);
    EXPECT_EQ(record.handle, -1);
    EXPECT_EQ(record.kind, kScriptingGCHandleNone);
    EXPECT_EQ(record.target, nullptr);

    ScriptingObjectPtr o = ScriptingObjectNew(rt::ClassOf<ScriptFixture::Walker>());
    ScriptingGCHandleAcquireStrong(record, o);
    EXPECT_NE(record.handle, -1);
    EXPECT_EQ(record.target, o);
    EXPECT_EQ(ScriptingGCHandleGetTargetFromHandle(record.handle), o);
    ScriptingGCHandleRelease(record);
    // A weak record can be followed only through its handle, which is why the target is looked up
    // by handle below.
    ScriptingGCHandleAcquireWeak(record, o);
    EXPECT_EQ(record.kind, kScriptingGCHandleWeak);
    EXPECT_EQ(record.target, nullptr) << "weak records keep no target";
    EXPECT_EQ(ScriptingGCHandleGetTargetFromHandle(record.handle), o);
    ScriptingGCHandleRelease(record);
    // Acquiring null creates no handle, so the record stays empty and needs no release.
    ScriptingGCHandleAcquire(record, nullptr, kScriptingGCHandleStrong);
    EXPECT_EQ(record.handle, -1);

    // Static because the observers are plain function pointers made from lambdas without captures,
    // so they cannot refer to a local of the test.
    static std::vector<std::string> seen;
    // Observers stay for the process: a later run of the case finds its two
    // from the first and adds none.
    static const bool observed = [] {
        AddInternalCallObserver(+[](const char* name, const void*) { seen.push_back(std::string("first:") + name); });
        AddInternalCallObserver(+[](const char* name, const void* fn) {
            seen.push_back(std::string("second:") + name + (RuntimeLookupInternalCall(name) == fn ? ":bound" : ":unbound"));
        });
        return true;
    }();
    ASSERT_TRUE(observed);
    seen.clear();
    static int marker;
    // A name no earlier run bound: the table keeps its bindings too.
    static std::deque<std::string> names;
    // The first run in a process registers "Game.Walker::Native0", a repeated run
    // "Game.Walker::Native1". A deque keeps existing elements in place on push_back, so the c_str
    // pointers handed out in earlier runs stay valid; a vector could move its strings.
    names.push_back("Game.Walker::Native" + std::to_string(names.size()));
    const std::string& name = names.back();
    // Only the address of marker matters; it is never called. It is static so that the binding,
    // which outlasts the test, keeps pointing at something that exists.
    RegisterInternalCall(name.c_str(), &marker);
    // Exactly two entries show that each observer ran once, in the order they were added.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], "first:" + name);
    EXPECT_EQ(seen[1], "second:" + name + ":unbound") << "observers run before the binding";
    EXPECT_EQ(RuntimeLookupInternalCall(name.c_str()), &marker);

    int a = 1, b = 2;
    SetThreadScriptingPair(&a, &b);
    void *x, *y;
    GetThreadScriptingPair(&x, &y);
    EXPECT_EQ(x, &a);
    EXPECT_EQ(y, &b);
}
