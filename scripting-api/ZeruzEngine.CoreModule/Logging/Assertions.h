// The console writer that routes the class library's console output to the
// engine's console print, and the assertion classes.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"

namespace System::IO
{
// The writer base: every writing form comes down to the three Write
// overloads; a line end is written as its own character array.
struct TextWriter : Object
{
    // Holds the single character '\n', set by Ctor. WriteLine reads it without a null check, so a
    // writer must be constructed before use.
    Ref<rt::Array<char16_t>> CoreNewLine;

    void Ctor();
    virtual void Write(char16_t value);
    virtual void Write(Ref<String> value);
    // Takes count characters starting at index, not an end position.
    virtual void Write(Ref<rt::Array<char16_t>> buffer, int32_t index, int32_t count);
    void WriteLine();
    void WriteLine(Ref<String> value);
    ZERUZ_CLASS(TextWriter, Object, "mscorlib.dll", "System.IO", "TextWriter")
    {
        b.Field("CoreNewLine", &TextWriter::CoreNewLine, rt::kFieldPrivate);
    }
};
}  // namespace System::IO

namespace System
{
// The console's output writer (only what the engine installs and uses).
struct Console : Object
{
    // Raises an argument-null exception for null, so an installed writer can be replaced but not
    // removed.
    static void SetOut(Ref<IO::TextWriter> writer);
    // Null until SetOut has been called.
    static Ref<IO::TextWriter> get_Out();
    static void Write(Ref<String> value);
    static void WriteLine(Ref<String> value);
    ZERUZ_CLASS(Console, Object, "mscorlib.dll", "System", "Console")
    {
        b.Method<&Console::SetOut>("SetOut").Method<&Console::get_Out>("get_Out");
    }
};
}  // namespace System

namespace ZeruzEngine
{
// Overrides all three Write forms so that a string or a character range reaches the engine as one
// piece; the inherited array form would otherwise make one native call per character.
struct ZeruzLogWriter : System::IO::TextWriter
{
    static void Init();
    // The base Ctor has to run, as it creates the CoreNewLine array that the inherited WriteLine
    // uses.
    void Ctor() { TextWriter::Ctor(); }
    Ref<System::Text::Encoding> get_Encoding();
    void Write(char16_t value) override;
    void Write(Ref<System::String> value) override;
    void Write(Ref<rt::Array<char16_t>> buffer, int32_t index, int32_t count) override;
    static void WriteStringToZeruzLog(Ref<System::String> s);
    static void WriteStringToZeruzLogImpl(Ref<System::String> s);
    ZERUZ_CLASS(ZeruzLogWriter, System::IO::TextWriter, ZERUZ_CORE_MODULE, "ZeruzEngine", "ZeruzLogWriter")
    {
        b.Method<&ZeruzLogWriter::Init>("Init")
            .Method<&ZeruzLogWriter::get_Encoding>("get_Encoding")
            .Method<&ZeruzLogWriter::WriteStringToZeruzLog>("WriteStringToZeruzLog")
            .Method<&ZeruzLogWriter::WriteStringToZeruzLogImpl>("WriteStringToZeruzLogImpl");
    }
};

namespace Assertions
{
// Raised by Assert::Fail when raiseExceptions is set. The generated text is kept in the inherited
// _message, apart from the caller's own.
struct AssertionException : System::Exception
{
    // May be null, in which case get_Message returns the generated text alone.
    Ref<System::String> m_UserMessage;

    void Ctor(Ref<System::String> message, Ref<System::String> userMessage);
    Ref<System::String> get_Message();
    ZERUZ_CLASS(AssertionException, System::Exception, ZERUZ_CORE_MODULE, "ZeruzEngine.Assertions", "AssertionException")
    {
        b.Field("m_UserMessage", &AssertionException::m_UserMessage, rt::kFieldPrivate)
            .Method<&AssertionException::get_Message>("get_Message");
    }
};

// Builds failure texts only; it neither compares the values nor reports anything.
struct AssertionMessageUtil : System::Object
{
    static Ref<System::String> GetMessage(Ref<System::String> failureMessage);
    static Ref<System::String> GetMessage(Ref<System::String> failureMessage, Ref<System::String> expected);
    // expectEqual tells which condition was required: true words the failure as "not equal" with
    // "==", false as "equal" with "!=".
    static Ref<System::String> GetEqualityMessage(Ref<System::Object> actual, Ref<System::Object> expected, bool expectEqual);
    ZERUZ_CLASS(AssertionMessageUtil, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine.Assertions", "AssertionMessageUtil") {}
};

struct Assert : System::Object
{
    // False by default, so failures are logged. Registered as a static field below, and read again
    // at each failure, so a change takes effect at once.
    static bool raiseExceptions;

    // message is the generated text and userMessage the caller's; either may be null when the
    // failure is logged.
    static void Fail(Ref<System::String> message, Ref<System::String> userMessage);
    static void AreEqual(Ref<ZeruzEngine::Object> expected, Ref<ZeruzEngine::Object> actual, Ref<System::String> message);
    static void AreEqual(int32_t expected, int32_t actual);
    // The generic form over the default equality of T (values by value,
    // strings by text, other objects through Equals).
    template<class T>
    static void AreEqual(T expected, T actual, Ref<System::String> message)
    {
        // Engine objects need their own equality, under which a destroyed object equals null. The
        // call does not recurse: for two Ref<ZeruzEngine::Object> arguments the non-template
        // overload is preferred over this template, so that overload must stay declared.
        if constexpr (IsEngineObjectRef<T>())
            AreEqual(Ref<ZeruzEngine::Object>(expected), Ref<ZeruzEngine::Object>(actual), message);
        else if (!rt::KeyEquals(actual, expected))
            Fail(AssertionMessageUtil::GetEqualityMessage(Box(actual), Box(expected), true), message);
    }
    ZERUZ_CLASS(Assert, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine.Assertions", "Assert")
    {
        b.StaticField("raiseExceptions", &Assert::raiseExceptions);
    }

private:
    // True when T is a Ref to ZeruzEngine::Object or to a class derived from it.
    template<class T>
    static constexpr bool IsEngineObjectRef()
    {
        // Has to be if constexpr, so that Pointee is looked up only for a T that is a Ref; plain
        // values such as int32_t take the other branch.
        if constexpr (rt::IsRef<T>::value)
            return std::is_base_of_v<ZeruzEngine::Object, typename rt::IsRef<T>::Pointee>;
        else
            return false;
    }
    // Used only once a comparison has failed, so passing assertions do not pay for the conversion
    // to an object.
    template<class T>
    static Ref<System::Object> Box(const T& v)
    {
        return rt::ResultToObject(T(v));
    }
};
}  // namespace Assertions
}  // namespace ZeruzEngine
