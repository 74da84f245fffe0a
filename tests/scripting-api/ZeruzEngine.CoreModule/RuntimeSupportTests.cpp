// The runtime support classes: memory-snapshot metadata, the clock, tracked
// references, delegate creation, the type-inference attribute, the text of
// an exception for the log, and the text asset through its internal calls.
#include <gtest/gtest.h>

#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Scripting/TextAsset.h"
#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/DateValues.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/RuntimeSupport.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TextAsset.h"
#include "scripting-api/ZeruzEngine.CoreModule/Logging/Assertions.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/ApiTestSupport.h"

using namespace ZeruzEngine;
using namespace ZeruzEngine::Profiling::Memory::Experimental;
using apitest::LogCapture;
using apitest::Thrown;
using rt::Ref;

namespace
{
Ref<System::String> S(const char* text)
{
    return rt::NewString(text);
}

// Goes from the class to its runtime type and from there to the reflection object, which is the
// form CreateDelegate takes a delegate type in.
Ref<System::Type> TypeOfClass(rt::RuntimeClass* klass)
{
    return static_cast<System::Type*>(RuntimeTypeGetObject(RuntimeClassGetType(klass)));
}

// Copies the whole array by its length, zeros included, so that a test can compare and print it as
// one value.
std::vector<uint8_t> Bytes(rt::Array<uint8_t>* a)
{
    return std::vector<uint8_t>(a->data(), a->data() + a->get_Length());
}

// The callback below is bound as a plain function and has no state of its own, so a test hands it
// each case through these two globals. Null leaves the field null, which is a different input from
// an empty string.
const char* g_Content = nullptr;
const char* g_Platform = nullptr;
void FillMetaData(Ref<MetaData> data)
{
    data->content = g_Content ? rt::NewString(g_Content) : nullptr;
    data->platform = g_Platform ? rt::NewString(g_Platform) : nullptr;
}

// One entry for each run of the callback, so both a missing and a repeated run show in the list.
// The test clears it before use.
std::vector<std::string> g_Finished;
void OnFinished(Ref<System::String> path, bool result)
{
    g_Finished.push_back(rt::ToUtf8(path.Get()) + (result ? ":ok" : ":failed"));
}
}  // namespace

// Without a callback the block is an empty array. With one it holds the content, then the
// platform, then a last part that is four zero bytes here. Each string is a 32-bit length, low
// byte first, followed by its UTF-16 code units of two bytes each.
TEST(MemoryProfiler, MetadataBlockHoldsLengthsAndCodeUnits)
{
    MemoryProfiler::createMetaData = nullptr;
    EXPECT_EQ(MemoryProfiler::PrepareMetadata()->get_Length(), 0);

    MemoryProfiler::createMetaData = System::ActionDelegate<Ref<MetaData>>::Bind<&FillMetaData>();
    struct Case
    {
        const char* content;
        const char* platform;
        std::vector<uint8_t> expected;
    };
    // The length counts code units, not bytes of the UTF-8 source: "i\xc3\xa9" is three bytes but
    // two units, so its length is 2 and its data is 'i' 0 0xe9 0. A null string and an empty one
    // both give just a zero length, so two nulls make 4 + 4 + 4 = 12 bytes, and "ab" adds 4 more
    // for 16.
    const Case cases[] = {
        {"ab", nullptr, {2, 0, 0, 0, 'a', 0, 'b', 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {nullptr, nullptr, std::vector<uint8_t>(12, 0)},
        {"", "i\xc3\xa9", {0, 0, 0, 0, 2, 0, 0, 0, 'i', 0, 0xe9, 0, 0, 0, 0, 0}},
    };
    LogCapture log;
    for (const Case& c : cases)
    {
        g_Content = c.content;
        g_Platform = c.platform;
        EXPECT_EQ(Bytes(MemoryProfiler::PrepareMetadata().Get()), c.expected) << (c.content ? c.content : "null");
    }
    EXPECT_TRUE(LogCapture::Entries().empty());  // the size check holds
    // The callback is static and would otherwise stay set for the tests that run after this one.
    MemoryProfiler::createMetaData = nullptr;
}

// The integer writer stores four bytes, low byte first, and the string writer two bytes per code
// unit with no length in front. Both return the offset just past what they wrote, so calls can be
// chained.
TEST(MemoryProfiler, WritersReturnTheNextOffsetAndRefuseOffsetsOutside)
{
    Ref<rt::Array<uint8_t>> a = rt::NewArray<uint8_t>(8);
    // -2 is 0xfffffffe, stored as fe ff ff ff; the next free offset is 0 + 4.
    EXPECT_EQ(MemoryProfiler::WriteIntToByteArray(a.Get(), 0, -2), 4);
    // An empty string takes no room, so the offset comes back unchanged and the next write starts
    // at 4 again.
    EXPECT_EQ(MemoryProfiler::WriteStringToByteArray(a.Get(), 4, S("").Get()), 4);
    EXPECT_EQ(MemoryProfiler::WriteStringToByteArray(a.Get(), 4, S("z").Get()), 6);
    EXPECT_EQ(Bytes(a.Get()), (std::vector<uint8_t>{0xfe, 0xff, 0xff, 0xff, 'z', 0, 0, 0}));
    // The array has 8 bytes. An integer at 5 would end at 9, and "xy" at 6 would end at 10
    // although its first unit still fits. The comparison after these calls shows that a refused
    // write leaves no partial bytes behind.
    EXPECT_EQ(Thrown([&] { MemoryProfiler::WriteIntToByteArray(a.Get(), 5, 1); }), "IndexOutOfRangeException");
    EXPECT_EQ(Thrown([&] { MemoryProfiler::WriteIntToByteArray(a.Get(), -1, 1); }), "IndexOutOfRangeException");
    EXPECT_EQ(Thrown([&] { MemoryProfiler::WriteStringToByteArray(a.Get(), 6, S("xy").Get()); }), "IndexOutOfRangeException");
    EXPECT_EQ(Bytes(a.Get()), (std::vector<uint8_t>{0xfe, 0xff, 0xff, 0xff, 'z', 0, 0, 0}));  // nothing written
}

// The callback serves one snapshot: FinalizeSnapshot runs it and clears the field, so the second
// snapshot reports to nobody until a new callback is assigned. A call with no callback set, as for
// "none", does nothing visible.
TEST(MemoryProfiler, TheFinishedCallbackRunsOncePerAssignment)
{
    g_Finished.clear();
    MemoryProfiler::FinalizeSnapshot(S("none"), true);
    MemoryProfiler::snapshotFinished = System::ActionDelegate<Ref<System::String>, bool>::Bind<&OnFinished>();
    MemoryProfiler::FinalizeSnapshot(S("/tmp/a.snap"), true);
    MemoryProfiler::FinalizeSnapshot(S("/tmp/b.snap"), false);
    EXPECT_EQ(g_Finished, (std::vector<std::string>{"/tmp/a.snap:ok"}));
    EXPECT_EQ(MemoryProfiler::snapshotFinished.Get(), nullptr);
}

TEST(SystemClock, EpochAndNow)
{
    // Ticks are 100 ns steps counted from the start of year 1. The start of 1970 lies 719162 days
    // later, at 864000000000 ticks a day.
    EXPECT_EQ(Api::DateTimeTicks(SystemClock::s_Epoch), 621355968000000000LL);
    EXPECT_EQ(Api::DateTimeKindOf(SystemClock::s_Epoch), Api::DateTimeKind::Utc);
    System::DateTime now = SystemClock::get_now();
    EXPECT_EQ(Api::DateTimeKindOf(now), Api::DateTimeKind::Local);
    // The two values differ in kind, local against UTC, and the raw ticks are compared without
    // conversion. A time zone shifts them by hours only, which cannot matter over decades.
    EXPECT_GT(Api::DateTimeTicks(now), Api::DateTimeTicks(SystemClock::s_Epoch));
}

TEST(TrackedReference, EqualityFollowsTheNativePointer)
{
    // The pointer values address nothing, so the test works only as long as equality and hashing
    // use the value itself and do not read through it.
    auto make = [](uintptr_t p) {
        TrackedReference* r = rt::New<TrackedReference>();
        r->m_Ptr = reinterpret_cast<void*>(p);
        return r;
    };
    TrackedReference* a = make(0x1234);
    TrackedReference* b = make(0x1234);
    TrackedReference* c = make(0x5678);
    TrackedReference* zero = make(0);
    struct Case
    {
        const TrackedReference* x;
        const TrackedReference* y;
        bool equal;
    };
    // A null reference and a wrapper around a zero pointer count as equal, whichever side they
    // stand on. Inequality is checked as the exact opposite in each case.
    const Case cases[] = {
        {a, b, true}, {a, c, false}, {zero, nullptr, true}, {nullptr, zero, true}, {a, nullptr, false}, {nullptr, nullptr, true},
    };
    for (const Case& k : cases)
    {
        EXPECT_EQ(TrackedReference::op_Equality(k.x, k.y), k.equal);
        EXPECT_EQ(TrackedReference::op_Inequality(k.x, k.y), !k.equal);
    }
    EXPECT_TRUE(a->Equals(b));
    EXPECT_FALSE(a->Equals(c));
    EXPECT_FALSE(a->Equals(S("not tracked").Get()));
    EXPECT_TRUE(zero->Equals(S("not tracked").Get()));  // a non-tracked object counts as null
    // For a small pointer value the hash is that value, and two wrappers of one pointer must hash
    // alike because they compare equal.
    EXPECT_EQ(a->GetHashCode(), 0x1234);
    EXPECT_EQ(a->GetHashCode(), b->GetHashCode());
}

namespace
{
// Sums the arguments instead of counting calls, so the result shows both that the call arrived and
// that its argument did.
int g_Calls = 0;
void Bump(int32_t n)
{
    g_Calls += n;
}
}  // namespace

TEST(DelegateUtility, CreatesDelegatesThatFitTheirTypeAndGivesTheirMethod)
{
    typedef Events::ZeruzAction<int32_t> IntAction;
    Ref<System::Reflection::MethodInfo> bump = System::Reflection::MethodInfo::For(Delegates::MethodOf<&Bump>());
    Ref<System::Type> intAction = TypeOfClass(rt::ClassOf<IntAction>());
    Ref<System::Delegate> d = ZeruzEngineInternal::DelegateUtility::CreateDelegate(bump, intAction);
    ASSERT_NE(d.Get(), nullptr);
    // The cast below relies on the delegate being of exactly this class.
    EXPECT_EQ(d->rt_class, rt::ClassOf<IntAction>());
    g_Calls = 0;
    static_cast<IntAction*>(d.Get())->Invoke(5);
    EXPECT_EQ(g_Calls, 5);
    EXPECT_TRUE(ZeruzEngineInternal::DelegateUtility::GetMethodInfo(d)->Equals(bump.Get()));

    // A method that does not fit, a static method with a target, a type that
    // is no delegate.
    Ref<System::Type> voidAction = TypeOfClass(rt::ClassOf<Events::ZeruzAction<>>());
    // Bump takes an int, while this action type passes no argument.
    EXPECT_EQ(Thrown([&] { ZeruzEngineInternal::DelegateUtility::CreateDelegate(bump, voidAction); }), "ArgumentException");
    EXPECT_EQ(Thrown([&] { ZeruzEngineInternal::DelegateUtility::CreateDelegate(bump, intAction, S("target")); }), "ArgumentException");
    EXPECT_EQ(Thrown([&] { ZeruzEngineInternal::DelegateUtility::CreateDelegate(bump, TypeOfClass(rt::ClassOf<System::String>())); }),
              "ArgumentException");
    // A missing method is told apart from one that does not fit by the class of the exception.
    EXPECT_EQ(Thrown([&] { ZeruzEngineInternal::DelegateUtility::CreateDelegate(nullptr, intAction); }), "ArgumentNullException");
}

TEST(TypeInferenceRuleAttribute, ItsTextIsTheRule)
{
    auto* attribute = rt::New<ZeruzEngineInternal::TypeInferenceRuleAttribute>(S("TypeReferencedByFirstArgument"));
    EXPECT_EQ(rt::ToUtf8(attribute->ToString().Get()), "TypeReferencedByFirstArgument");
    EXPECT_TRUE(RuntimeClassIsSubclassOf(attribute->rt_class, rt::ClassOf<System::Attribute>(), false));
}

namespace
{
// Fills the fields directly instead of throwing, so that the trace text is known exactly. A null
// message or trace leaves its field null, and inner links the exception to the one it wraps.
System::Exception* MakeException(const char* ns, const char* name, const char* message, const char* trace, System::Exception* inner)
{
    rt::RuntimeClass* k = RuntimeClassFromName(RuntimeGetCorlibImage(), ns, name);
    auto* e = static_cast<System::Exception*>(rt::NewObject(k));
    e->_message = message ? rt::NewString(message) : nullptr;
    e->_stackTraceString = trace ? rt::NewString(trace) : nullptr;
    e->_innerException = inner;
    return e;
}
}  // namespace

TEST(ExceptionText, InnerExceptionsGiveTheMessageAndRethrowLines)
{
    System::Exception* inner = MakeException("System", "ArgumentException", "bad value", "at Inner()", nullptr);
    System::Exception* outer = MakeException("System", "InvalidOperationException", "failed", "at Outer()", inner);
    Ref<System::String> message, trace;
    StackTraceUtility::ExtractStringFromExceptionInternal(outer, &message, &trace);
    EXPECT_EQ(rt::ToUtf8(message.Get()), "System.ArgumentException: bad value");
    // The text ends in the caller's stack, which varies, so only its start is compared: rfind with
    // position 0 can match nowhere but at the front, where it gives 0.
    const std::string text = rt::ToUtf8(trace.Get());
    // Innermost trace first; each outer trace follows the rethrow line of
    // the exception it wraps; then the caller's stack.
    EXPECT_EQ(text.rfind("at Inner()\nRethrow as System.InvalidOperationException: failed\nat Outer()\n", 0), 0u) << text;

    // Three levels: the rethrow lines stack up, innermost message wins.
    System::Exception* top = MakeException("System", "NotSupportedException", "top", "at Top()", outer);
    // The same two strings are passed again and are overwritten by each call.
    StackTraceUtility::ExtractStringFromExceptionInternal(top, &message, &trace);
    EXPECT_EQ(rt::ToUtf8(message.Get()), "System.ArgumentException: bad value");
    EXPECT_EQ(rt::ToUtf8(trace.Get()).rfind("at Inner()\nRethrow as System.InvalidOperationException: failed\nat Outer()\n"
                                            "Rethrow as System.NotSupportedException: top\nat Top()\n",
                                            0),
              0u)
        << rt::ToUtf8(trace.Get());

    // A blank message adds nothing to the type's name.
    System::Exception* blank = MakeException("System", "InvalidOperationException", " \t", nullptr, nullptr);
    // The message is only white space, so not even the ": " separator follows the type's name.
    StackTraceUtility::ExtractStringFromExceptionInternal(blank, &message, &trace);
    EXPECT_EQ(rt::ToUtf8(message.Get()), "System.InvalidOperationException");

    // Null and an object that is not an exception are refused in the same way.
    EXPECT_EQ(Thrown([&] { StackTraceUtility::ExtractStringFromExceptionInternal(nullptr, &message, &trace); }), "ArgumentException");
    EXPECT_EQ(Thrown([&] { StackTraceUtility::ExtractStringFromExceptionInternal(S("text"), &message, &trace); }), "ArgumentException");
}

TEST(TextAsset, TextAndBytesComeFromTheEngineAsset)
{
    InstallScriptingObjectHooks();  // wrappers reach their native objects
    auto* native = new ::TextAsset(kMemTextAsset);
    // The length is given because the text contains a zero, where a C string would end. The
    // temporary string dies with this statement, so the reads below depend on the asset having its
    // own copy.
    native->SetScript(std::string("a\0b", 3).c_str(), 3);
    Ref<ZeruzEngine::TextAsset> asset = rt::New<ZeruzEngine::TextAsset>();
    asset.Get()->m_CachedPtr = native;
    Ref<System::String> text = asset->get_text();
    // The zero counts as a character: 'a', 0 and 'b' make three.
    EXPECT_EQ(text->get_Length(), 3);
    EXPECT_EQ(rt::ToUtf8(asset->ToString().Get()), rt::ToUtf8(text.Get()));
    Ref<rt::Array<uint8_t>> bytes = asset->get_bytes();
    EXPECT_EQ(Bytes(bytes.Get()), (std::vector<uint8_t>{'a', 0, 'b'}));
    EXPECT_NE(asset->get_bytes().Get(), bytes.Get());  // a new array each time

    // The asset is gone: the engine refuses (called past the reference's
    // own null test, as a wrapper held elsewhere would be).
    ZeruzEngine::TextAsset* gone = asset.Get();
    gone->m_CachedPtr = nullptr;
    // Starts with a text the exception cannot have, so the empty message checked below must have
    // come from the exception.
    std::string message = "unset";
    EXPECT_EQ(Thrown([&] { gone->get_text(); }, &message), "NullReferenceException");
    EXPECT_EQ(message, "");
    EXPECT_EQ(Thrown([&] { gone->get_bytes(); }), "NullReferenceException");
    // The test owns the native asset. The wrapper's pointer was cleared above, so nothing refers
    // to the asset once it is deleted.
    delete native;
    SetScriptingObjectHooks(nullptr);
}
