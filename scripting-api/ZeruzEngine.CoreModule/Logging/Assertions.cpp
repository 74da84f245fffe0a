/*
 * Carries console text and failed assertions from managed code to the engine. Console keeps a
 * single writer in g_Out, and ZeruzLogWriter::Init installs one whose three Write overrides hand
 * their text to a native call; until a writer is set, console output is dropped. Assertions take
 * another path: a failed comparison builds its text through AssertionMessageUtil, and Assert::Fail
 * then either raises an AssertionException or logs through Debug.
 */
#include "scripting-api/ZeruzEngine.CoreModule/Logging/Assertions.h"

namespace System::IO
{
void TextWriter::Ctor()
{
    CoreNewLine = rt::NewArray<char16_t>(1);
    CoreNewLine->data()[0] = u'\n';
}

// The base discards the character. The string form calls the array form, which calls this one per
// character, so a subclass that overrides only this overload still receives the text.
void TextWriter::Write(char16_t) {}

void TextWriter::Write(Ref<String> value)
{
    // A null string writes nothing, but WriteLine(null) still emits the line end, because that is
    // a separate call.
    if (value.Get() == nullptr)
        return;
    auto* chars = rt::NewArray<char16_t>(value->get_Length());
    for (int32_t i = 0; i < value->get_Length(); ++i)
        chars->data()[i] = value->Chars()[i];
    Write(chars, 0, chars->get_Length());
}

void TextWriter::Write(Ref<rt::Array<char16_t>> buffer, int32_t index, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        Write(buffer->data()[index + i]);
}

void TextWriter::WriteLine()
{
    // Goes through the virtual array overload, so with ZeruzLogWriter installed a WriteLine("a")
    // reaches the engine as two strings, "a" and then the line end.
    Write(CoreNewLine, 0, CoreNewLine->get_Length());
}

void TextWriter::WriteLine(Ref<String> value)
{
    Write(value);
    WriteLine();
}
}  // namespace System::IO

namespace System
{
namespace
{
IO::TextWriter* g_Out = nullptr;  // static data: scanned by the collector
}

void Console::SetOut(Ref<IO::TextWriter> writer)
{
    if (writer.Get() == nullptr)
        rt::RaiseObject(RuntimeArgumentNullException("newOut"));
    // The release store pairs with the acquire loads below: a thread that sees the new pointer
    // also sees the fields its constructor filled in, CoreNewLine among them.
    __atomic_store_n(&g_Out, writer.Get(), __ATOMIC_RELEASE);
}

Ref<IO::TextWriter> Console::get_Out()
{
    return __atomic_load_n(&g_Out, __ATOMIC_ACQUIRE);
}

void Console::Write(Ref<String> value)
{
    // Loaded once into a local, so the writer that was tested for null is the one called even if
    // SetOut runs on another thread in between.
    if (IO::TextWriter* out = __atomic_load_n(&g_Out, __ATOMIC_ACQUIRE))
        out->Write(value);
}

void Console::WriteLine(Ref<String> value)
{
    if (IO::TextWriter* out = __atomic_load_n(&g_Out, __ATOMIC_ACQUIRE))
        out->WriteLine(value);
}
}  // namespace System

namespace ZeruzEngine
{
void ZeruzLogWriter::Init()
{
    System::Console::SetOut(rt::New<ZeruzLogWriter>());
}

Ref<System::Text::Encoding> ZeruzLogWriter::get_Encoding()
{
    // Created on the first call and shared by later ones.
    static System::Text::UTF8Encoding* const utf8 = rt::New<System::Text::UTF8Encoding>();
    return utf8;
}

void ZeruzLogWriter::Write(char16_t value)
{
    WriteStringToZeruzLog(rt::NewStringUtf16(&value, 1));
}

void ZeruzLogWriter::Write(Ref<System::String> value)
{
    WriteStringToZeruzLog(value);
}

void ZeruzLogWriter::Write(Ref<rt::Array<char16_t>> buffer, int32_t index, int32_t count)
{
    // The string construction checks the range, as the class library's does.
    if (buffer.Get() == nullptr)
        Api::RaiseArgumentNull("value");
    // Subtracting count instead of adding it to index avoids integer overflow. For a length of 5,
    // index 3 with count 3 raises because 3 > 2, while index 5 with count 0 passes and gives an
    // empty string.
    if (index < 0 || count < 0 || index > buffer->get_Length() - count)
        rt::RaiseNamed("System", "ArgumentOutOfRangeException", "Index and length must refer to a location within the string.");
    WriteStringToZeruzLogImpl(rt::NewStringUtf16(buffer->data() + index, count));
}

void ZeruzLogWriter::WriteStringToZeruzLog(Ref<System::String> s)
{
    // Null is dropped here, before the native call; the Impl method passes on whatever it is
    // given.
    if (s.Get() == nullptr)
        return;
    WriteStringToZeruzLogImpl(s);
}

void ZeruzLogWriter::WriteStringToZeruzLogImpl(Ref<System::String> s)
{
    ZERUZ_INTERNAL_CALL(LogCalls::WriteStringFn, "ZeruzEngine.ZeruzLogWriter::WriteStringToZeruzLogImpl(System.String)")(s.Get());
}

namespace Assertions
{
bool Assert::raiseExceptions = false;

void AssertionException::Ctor(Ref<System::String> message, Ref<System::String> userMessage)
{
    _message = message;
    m_UserMessage = userMessage;
}

Ref<System::String> AssertionException::get_Message()
{
    // With a user message the generated text comes first and the user's follows on the next line,
    // the reverse of the order Fail uses when it logs.
    if (m_UserMessage.Get() == nullptr)
        return _message;
    return Api::Str(Api::Text(_message.Get()) + "\n" + Api::Text(m_UserMessage.Get()));
}

Ref<System::String> AssertionMessageUtil::GetMessage(Ref<System::String> failureMessage)
{
    return Api::Format("{0} {1}", Api::ObjectArray({Api::Str("Assertion failure."), Ref<System::Object>(failureMessage)}).Get());
}

Ref<System::String> AssertionMessageUtil::GetMessage(Ref<System::String> failureMessage, Ref<System::String> expected)
{
    return GetMessage(Api::Format("{0}{1}{2} {3}", Api::ObjectArray({Ref<System::Object>(failureMessage), Api::Str("\n"),
                                                                      Api::Str("Expected:"), Ref<System::Object>(expected)})
                                                       .Get()));
}

// For expected 3 and actual 5 with expectEqual true, first is "Values are not equal." and second
// is "5 == 3". The result is "Assertion failure. Values are not equal.", a line break, then
// "Expected: 5 == 3": the condition that had to hold, with the actual value on the left.
Ref<System::String> AssertionMessageUtil::GetEqualityMessage(Ref<System::Object> actual, Ref<System::Object> expected, bool expectEqual)
{
    Ref<System::String> first = Api::Format("Values are {0}equal.", Api::ObjectArray({Api::Str(expectEqual ? "not " : "")}).Get());
    Ref<System::String> second =
        Api::Format("{0} {2} {1}", Api::ObjectArray({actual, expected, Api::Str(expectEqual ? "==" : "!=")}).Get());
    return GetMessage(first, second);
}

void Assert::Fail(Ref<System::String> message, Ref<System::String> userMessage)
{
    // No managed debugger attaches to this runtime, so only the flag decides.
    if (raiseExceptions)
        rt::RaiseObject(rt::New<AssertionException>(message, userMessage));
    // Reached only when exceptions are off. The failure is logged and control returns to the
    // caller, so code after a failed assertion still runs.
    std::string text = message.Get() != nullptr ? Api::Text(message.Get()) : std::string("Assertion has failed");
    if (userMessage.Get() != nullptr)
        text = Api::Text(userMessage.Get()) + "\n" + text;
    Debug::LogAssertion(Api::Str(text));
}

void Assert::AreEqual(Ref<ZeruzEngine::Object> expected, Ref<ZeruzEngine::Object> actual, Ref<System::String> message)
{
    // The engine-object inequality: a destroyed object equals null.
    if (!(actual == expected))
        Fail(AssertionMessageUtil::GetEqualityMessage(Ref<System::Object>(actual), Ref<System::Object>(expected), true), message);
}

void Assert::AreEqual(int32_t expected, int32_t actual)
{
    // Equal integers leave here without any message being built; the generic form repeats the
    // comparison and reports the failure.
    if (expected == actual)
        return;
    AreEqual<int32_t>(expected, actual, nullptr);
}
}  // namespace Assertions
}  // namespace ZeruzEngine

ZERUZ_REGISTER(System::IO::TextWriter)
ZERUZ_REGISTER(System::Console)
ZERUZ_REGISTER(ZeruzEngine::ZeruzLogWriter)
ZERUZ_REGISTER(ZeruzEngine::Assertions::AssertionException)
ZERUZ_REGISTER(ZeruzEngine::Assertions::AssertionMessageUtil)
ZERUZ_REGISTER(ZeruzEngine::Assertions::Assert)
