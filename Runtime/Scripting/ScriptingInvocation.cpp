/*
 * Carries calls from native code into managed methods and turns failures into exceptions or log
 * entries. A record collects a method, a target and arguments, and the invoke helpers pass it to
 * InvokeScriptingMethod, which hands the exception back and, if the record asks, logs it. Logging
 * calls a managed helper through the same path to describe the exception, so a per-thread depth
 * counter bounds the recursion. The raw stack text is then cleaned line by line before the entry
 * is sent. The helper method and the fatal switch are atomics shared by all threads.
 */
#include "Runtime/Scripting/ScriptingInvocation.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/File/FileUtilities.h"
#include "Runtime/Logging/LogAssert.h"
#include "platform/managed/Corlib.h"

// --- the record ------------------------------------------------------------------

void ScriptingInvocation::InitForMethod(ScriptingInvocation& r, ScriptingMethodPtr method)
{
    // The whole pointer array is cleared because RuntimeInvoke receives it without a count. Values
    // and kinds are left alone, since the code here reads them only below count.
    std::memset(r.arguments, 0, sizeof r.arguments);
    r.count = 0;
    r.method = method;
    r.object = nullptr;
    r.fallbackObject = nullptr;
    r.contextInstanceID = 0;
    r.classContext = nullptr;
    r.extraPointer = nullptr;
    r.flag = true;
    r.logException = true;
}

void ScriptingInvocation::InitForObject(ScriptingInvocation& r, ScriptingObjectPtr object, ScriptingMethodPtr method)
{
    InitForMethod(r, method);
    r.object = object;
}

void ScriptingInvocation::InitForObjectAndName(ScriptingInvocation& r, ScriptingObjectPtr object, const char* name)
{
    InitForObject(r, object, ScriptingClassGetMethodByName(ScriptingObjectGetClass(object), name));
}

void ScriptingInvocation::InitForClassAndName(ScriptingInvocation& r, ScriptingClassPtr klass, const char* name)
{
    InitForMethod(r, ScriptingClassGetMethodByName(klass, name));
}

// Copies the value into the record and passes the address of that copy, so the caller's variable
// may go out of scope before the call. One index serves values, arguments and kinds, so count
// moves once, after all three are written. Callers here pass sizes of 1, 4 or 8 bytes.
void ScriptingInvocation::AddValue(int32_t kind, const void* value, size_t size)
{
    if (count >= kMaxArgs)
    {
        ErrorStringMsg("Too many arguments for a scripting invocation (at most %d)", kMaxArgs);
        return;
    }
    // Clears the bytes a short value does not write: a boolean copies 1 byte and leaves the rest
    // zero.
    values[count] = 0;
    std::memcpy(&values[count], value, size);
    arguments[count] = &values[count];
    kinds[count] = kind;
    ++count;
}

// Stores the pointer itself, so whatever it points to must live until the call is over. That holds
// for AddStruct's value and AddOutObject's slot, which are used in place.
void ScriptingInvocation::AddPointer(int32_t kind, void* pointer)
{
    if (count >= kMaxArgs)
    {
        ErrorStringMsg("Too many arguments for a scripting invocation (at most %d)", kMaxArgs);
        return;
    }
    arguments[count] = pointer;
    kinds[count] = kind;
    ++count;
}

void ScriptingInvocation::AddBoolean(bool v) { AddValue(kArgBoolean, &v, 1); }
void ScriptingInvocation::AddInt(int32_t v) { AddValue(kArgInt, &v, 4); }
void ScriptingInvocation::AddFloat(float v) { AddValue(kArgFloat, &v, 4); }
void ScriptingInvocation::AddDouble(double v) { AddValue(kArgDouble, &v, 8); }
void ScriptingInvocation::AddString(const char* utf8) { AddPointer(kArgString, ScriptingStringNewFromCString(utf8)); }
void ScriptingInvocation::AddStringObject(ScriptingStringPtr s) { AddPointer(kArgString, s); }
void ScriptingInvocation::AddObject(ScriptingObjectPtr o) { AddPointer(kArgObject, o); }
void ScriptingInvocation::AddStruct(void* value) { AddPointer(kArgStruct, value); }
void ScriptingInvocation::AddArray(ScriptingArrayPtr a) { AddPointer(kArgArray, a); }
void ScriptingInvocation::AddEnum(int32_t v) { AddValue(kArgEnum, &v, 4); }
void ScriptingInvocation::AddInt64(int64_t v) { AddValue(kArgInt64, &v, 8); }
void ScriptingInvocation::AddIntPtr(void* v) { AddValue(kArgIntPtr, &v, 8); }
void ScriptingInvocation::AddUInt64(uint64_t v) { AddValue(kArgUInt64, &v, 8); }
void ScriptingInvocation::AddOutObject(ScriptingObjectPtr* slot) { AddPointer(kArgOutObject, slot); }

// Relies on the order of the kind constants: values lie in two runs, boolean to double and enum to
// UInt64. A new value kind must fall inside a run, or CopyArguments would leave its pointer aimed
// at the source's storage.
static bool IsValueKind(int32_t kind)
{
    return (kind >= kArgBoolean && kind <= kArgDouble) || (kind >= kArgEnum && kind <= kArgUInt64);
}

// A value argument points into the record that owns it, so each value is copied and its pointer
// aimed at the destination's own storage; copying the pointer alone would tie the destination to
// the source's lifetime. Pointer kinds keep the same target. The method, the object and the
// logging settings are not touched.
void ScriptingInvocation::CopyArguments(ScriptingInvocation& destination, const ScriptingInvocation& source)
{
    // Without this test the memset below would wipe the pointers of a record copied onto itself.
    if (&destination == &source)
        return;
    std::memset(destination.arguments, 0, sizeof destination.arguments);
    destination.count = source.count;
    for (int i = 0; i < source.count; ++i)
    {
        destination.kinds[i] = source.kinds[i];
        if (IsValueKind(source.kinds[i]))
        {
            destination.values[i] = source.values[i];
            destination.arguments[i] = &destination.values[i];
        }
        else
            destination.arguments[i] = source.arguments[i];
    }
}

// Drops surplus arguments but adds none. With 3 arguments and a method taking 1, count becomes 1
// and 1 is returned; with 1 argument and a method taking 3, count stays 1 and 3 is returned, so
// the caller can see the shortfall.
int ScriptingInvocation::AdjustArgumentCount(ScriptingInvocation& r)
{
    int params = ScriptingMethodGetParamCount(r.method);
    if (params < r.count)
        r.count = params;
    return params;
}

// A null method is logged, while a wrong count just gives false. The null test comes first because
// the count is read from the method.
bool ScriptingInvocation::Check(const ScriptingInvocation& r)
{
    if (r.method == nullptr)
    {
        ErrorString("Failed to call function because it was null");
        return false;
    }
    return r.count == ScriptingMethodGetParamCount(r.method);
}

ScriptingObjectPtr ScriptingInvocation::InvokeChecked(ScriptingInvocation& r, ScriptingExceptionPtr* exception)
{
    ScriptingExceptionPtr local = nullptr;
    if (exception == nullptr)
        exception = &local;
    // A failed check returns before the caller's slot is written, so a null result can also mean
    // that nothing was called.
    if (!Check(r))
        return nullptr;
    return InvokeScriptingMethod(r, exception, false);
}

bool ScriptingInvocation::InvokeBool(ScriptingInvocation& r, ScriptingExceptionPtr* exception)
{
    ScriptingExceptionPtr local = nullptr;
    ScriptingObjectPtr result = InvokeScriptingMethod(r, exception ? exception : &local, false);
    // A thrown call (or a method that gave null) reads as false, never byte 16 of null.
    if (result == nullptr || (exception ? *exception : local) != nullptr)
        return false;
    return *static_cast<const bool*>(ScriptingObjectUnbox(result));
}

// Zero covers a thrown call and a null result as well as a real 0. Four bytes of the unboxed value
// are read, so the method must return a 32-bit integer or enum.
int32_t ScriptingInvocation::InvokeInt(ScriptingInvocation& r, ScriptingExceptionPtr* exception)
{
    ScriptingExceptionPtr local = nullptr;
    ScriptingObjectPtr result = InvokeScriptingMethod(r, exception ? exception : &local, false);
    if (result == nullptr || (exception ? *exception : local) != nullptr)
        return 0;
    int32_t v;
    std::memcpy(&v, ScriptingObjectUnbox(result), 4);
    return v;
}

ScriptingStringPtr ScriptingInvocation::InvokeString(ScriptingInvocation& r, ScriptingExceptionPtr* exception)
{
    ScriptingExceptionPtr local = nullptr;
    ScriptingObjectPtr result = InvokeScriptingMethod(r, exception ? exception : &local, false);
    return dynamic_cast<System::String*>(ToRuntimeObject(result));
}

// --- the call -------------------------------------------------------------------------

static std::atomic<bool> g_ScriptExceptionsFatal{false};
void SetScriptExceptionsFatal(bool fatal) { g_ScriptExceptionsFatal.store(fatal); }
bool AreScriptExceptionsFatal() { return g_ScriptExceptionsFatal.load(); }

// The slot is cleared before the call, so an old exception cannot be taken for a new failure. A
// null return means either an exception or a method that gave null; the slot tells which.
ScriptingObjectPtr InvokeScriptingMethod(ScriptingInvocation& r, ScriptingExceptionPtr* exception, bool convertArguments)
{
    ScriptingExceptionPtr local = nullptr;
    if (exception == nullptr)
        exception = &local;
    *exception = nullptr;
    // The fallback is used when object is null; if both are null the target is null, as for a
    // static method.
    void* target = r.object != nullptr ? r.object : r.fallbackObject;
    ScriptingObjectPtr result;
    // With conversion the arguments go in as objects together with their count; without it the
    // runtime gets no count, so the record must already match the method's parameters.
    if (convertArguments)
        result = RuntimeInvokeConvertArgs(r.method, target, reinterpret_cast<RuntimeObject**>(r.arguments), r.count, exception);
    else
        result = RuntimeInvoke(r.method, target, r.arguments, exception);
    if (*exception == nullptr)
        return result;
    // Logged before the fatal path, so the report exists even if the handler does not return.
    if (r.logException)
        LogScriptingException(*exception, r.contextInstanceID, nullptr, true);
    if (AreScriptExceptionsFatal())
        RuntimeUnhandledException(*exception);
    return nullptr;
}

// --- exceptions for scripts ----------------------------------------------------------------

static ScriptingExceptionPtr MakeFormatted(ScriptingImagePtr image, const char* ns, const char* klass, const char* format, va_list args)
{
    // Longer text is cut: vsnprintf writes at most 5119 bytes and the terminator.
    char buffer[5120];
    vsnprintf(buffer, sizeof buffer, format, args);
    return RuntimeExceptionFromName(image, ns, klass, buffer);
}

// Each expansion creates the exception object and returns it without raising it; the Raise
// functions are the ones that do not come back. The result goes through a local because va_end
// must run before the return.
#define ZERUZ_FORMATTED_EXCEPTION(Name, Ns, Class)                                          \
    ScriptingExceptionPtr Name(const char* format, ...)                                     \
    {                                                                                       \
        va_list args;                                                                       \
        va_start(args, format);                                                             \
        ScriptingExceptionPtr e = MakeFormatted(ScriptingGetCorlibImage(), Ns, Class, format, args); \
        va_end(args);                                                                       \
        return e;                                                                           \
    }

ZERUZ_FORMATTED_EXCEPTION(CreateArgumentException, "System", "ArgumentException")
ZERUZ_FORMATTED_EXCEPTION(CreateInvalidOperationException, "System", "InvalidOperationException")
ZERUZ_FORMATTED_EXCEPTION(CreateIndexOutOfRangeException, "System", "IndexOutOfRangeException")

ScriptingExceptionPtr CreateNullReferenceException()
{
    return RuntimeExceptionFromName(ScriptingGetCorlibImage(), "System", "NullReferenceException", "");
}

ScriptingExceptionPtr CreateArgumentNullException(const char* parameterName)
{
    return RuntimeArgumentNullException(parameterName);
}

static ScriptingImagePtr EngineCoreModuleImage()
{
    // Only an assembly named exactly so: the core module is always loaded.
    return RuntimeGetAssemblyImage(RuntimeOpenAssembly(RuntimeGetDomain(), "ZeruzEngine.CoreModule.dll"));
}

ScriptingExceptionPtr CreateZeruzException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ScriptingExceptionPtr e = MakeFormatted(EngineCoreModuleImage(), "ZeruzEngine", "ZeruzException", format, args);
    va_end(args);
    return e;
}

[[noreturn]] void RaiseScriptingException(ScriptingExceptionPtr exception)
{
    RuntimeRaise(exception);
}

[[noreturn]] static void RaiseOrFallback(ScriptingExceptionPtr e, const char* message)
{
    // A class that does not exist still raises, as a plain System.Exception.
    if (e == nullptr)
        e = RuntimeExceptionFromName(ScriptingGetCorlibImage(), "System", "Exception", message);
    RuntimeRaise(e);
}

[[noreturn]] void RaiseExceptionFormatted(const char* ns, const char* klass, const char* format, ...)
{
    // The text stays in a local buffer because it may be used twice: for the requested class and,
    // if that gives null, for the plain System.Exception.
    char buffer[5120];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    RaiseOrFallback(RuntimeExceptionFromName(ScriptingGetCorlibImage(), ns, klass, buffer), buffer);
}

[[noreturn]] void RaiseSystemExceptionFormatted(const char* klass, const char* format, ...)
{
    char buffer[5120];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    RaiseOrFallback(RuntimeExceptionFromName(ScriptingGetCorlibImage(), "System", klass, buffer), buffer);
}

[[noreturn]] void RaiseArgumentException(const char* format, ...)
{
    char buffer[5120];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    RaiseOrFallback(RuntimeExceptionFromName(ScriptingGetCorlibImage(), "System", "ArgumentException", buffer), buffer);
}

[[noreturn]] void RaiseNullReferenceExceptionFormatted(const char* format, ...)
{
    char buffer[5120];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    RaiseOrFallback(RuntimeExceptionFromName(ScriptingGetCorlibImage(), "System", "NullReferenceException", buffer), buffer);
}

[[noreturn]] void RaiseEmptyNullReferenceException()
{
    RaiseOrFallback(CreateNullReferenceException(), "");
}

// If the exception cannot be made, the fallback's message is just the parameter name.
[[noreturn]] void RaiseScriptingArgumentNullException(const char* parameterName)
{
    RaiseOrFallback(CreateArgumentNullException(parameterName), parameterName);
}

[[noreturn]] void RaiseZeruzException(const char* format, ...)
{
    char buffer[5120];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    RaiseOrFallback(RuntimeExceptionFromName(EngineCoreModuleImage(), "ZeruzEngine", "ZeruzException", buffer), buffer);
}

// The exception stops here: it is logged with instance ID 0 and the caller is not told, so the
// object may be only partly constructed on return.
void RunDefaultConstructorLogged(ScriptingObjectPtr object)
{
    if (object == nullptr)
        return;
    ScriptingExceptionPtr e = nullptr;
    RuntimeObjectInit(ToRuntimeObject(object), &e);
    if (e != nullptr)
        LogScriptingException(e, 0, nullptr, true);
}

// --- logging a managed exception -------------------------------------------------------------

static std::atomic<ScriptingMethodPtr> g_ExtractMethod{nullptr};
// While this is null, ExtractStringFromException falls back to the exception's own class and
// message.
void SetExtractStringFromExceptionMethod(ScriptingMethodPtr method) { g_ExtractMethod.store(method); }

// Nesting of exceptions thrown while an exception is being described.
static thread_local int t_ExtractDepth = 0;
// With 2, the helper runs nested at most three deep. At depths 0 and 1 an exception it throws is
// logged, and describing that one calls the helper again; at depth 2 logging is off, so the chain
// ends.
constexpr int kMaxExtractDepth = 2;

// A class in namespace "System" gives "System.ArgumentException", one without a namespace gives
// the bare name, and a null exception gives an empty string.
static std::string ExceptionClassName(ScriptingExceptionPtr e)
{
    ScriptingClassPtr k = e ? ScriptingObjectGetClass(e) : nullptr;
    if (k == nullptr)
        return std::string();
    std::string ns = ScriptingClassGetNamespace(k);
    return ns.empty() ? std::string(ScriptingClassGetName(k)) : ns + "." + ScriptingClassGetName(k);
}

void ExtractStringFromException(ScriptingExceptionPtr exception, ScriptingExceptionInfo& result)
{
    ScriptingMethodPtr method = g_ExtractMethod.load();
    if (method == nullptr)
    {
        // Without the managed helper, the exception's own class and message
        // still name what went wrong (an empty entry would hide it).
        auto* e = dynamic_cast<System::Exception*>(exception);
        std::string text = ExceptionClassName(exception);
        if (e != nullptr && e->_message.GetObject() != nullptr)
            text += ": " + rt::ToUtf8(e->_message.Get());
        result.message = core::string(text.c_str(), text.size(), kMemString);
        return;
    }
    // The helper fills both slots through its out arguments, so they must stay in scope until
    // their strings are copied below.
    ScriptingObjectPtr messageSlot = nullptr;
    ScriptingObjectPtr stackSlot = nullptr;
    ScriptingInvocation call(method);
    call.AddObject(exception);
    call.AddOutObject(&messageSlot);
    call.AddOutObject(&stackSlot);
    // Logging stays on, but past a small depth a failing helper is only
    // reported, not described again.
    call.logException = t_ExtractDepth < kMaxExtractDepth;
    // Raised before the call and lowered after it, because the nested description happens inside
    // the call.
    ++t_ExtractDepth;
    ScriptingExceptionPtr thrown = nullptr;
    InvokeScriptingMethod(call, &thrown, false);
    --t_ExtractDepth;
    if (thrown != nullptr)
    {
        std::string text = "Couldn't extract exception string from exception (another exception of class '" +
                           std::string(ScriptingClassGetName(ScriptingObjectGetClass(thrown))) +
                           "' was thrown while processing the stack trace)";
        ErrorString(text.c_str());
        return;
    }
    result.message = ScriptingStringToCoreString(static_cast<ScriptingStringPtr>(ToRuntimeObject(messageSlot)));
    result.rawStackTrace = ScriptingStringToCoreString(static_cast<ScriptingStringPtr>(ToRuntimeObject(stackSlot)));
    PostprocessStacktrace(result.rawStackTrace.c_str(), result.processedStackTrace);
    result.errorNum = 0;
    result.file = core::string("currently not available on da2vov", kMemString);
    result.line = -1;
}

void LogScriptingException(ScriptingExceptionPtr exception, int contextInstanceID, const char* prefix, bool flag)
{
    ScriptingExceptionInfo info;
    ExtractStringFromException(exception, info);
    std::string message = prefix ? std::string(prefix) + info.message.c_str() : std::string(info.message.c_str());
    // Reports key an exception by its class.
    const std::string className = ExceptionClassName(exception);
    // The entry holds bare pointers into info, message and className, so all three must outlive
    // LogMessageEntry.
    LogEntry entry;
    entry.message = message.c_str();
    entry.exceptionClassName = className.c_str();
    entry.strippedStacktrace = info.processedStackTrace.c_str();
    entry.stacktrace = info.rawStackTrace.c_str();
    entry.errorNum = info.errorNum;
    entry.file = info.file.c_str();
    entry.line = info.line;
    entry.mode = 0x420100;
    entry.instanceID = contextInstanceID;
    entry.notifyCallbacks = flag;
    LogMessageEntry(entry);
}

// --- stack traces ------------------------------------------------------------------------------

static bool StartsWith(const std::string& s, const char* p) { return s.compare(0, std::strlen(p), p) == 0; }

static bool IsEngineLine(const std::string& s)
{
    return StartsWith(s, "ZeruzEditor.") || StartsWith(s, "ZeruzEngine.") || StartsWith(s, "System.") ||
           StartsWith(s, "ZeruzScript.Lang.") || StartsWith(s, "Boo.Lang.");
}

static void ReplaceAll(std::string& s, const std::string& from, const std::string& to)
{
    // An empty search text matches at every position, so the loop below would never end.
    if (from.empty())
        return;
    // The search resumes after the inserted text, so a replacement that contains the searched text
    // is not replaced again: turning "a" into "aa" stops after one pass.
    for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
        s.replace(p, from.size(), to);
}

static std::string Trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return std::string();
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

void PostprocessStacktrace(const char* raw, core::string& result, const char* projectFolder)
{
    std::string folder = projectFolder ? projectFolder : "";
    if (!folder.empty())
    {
        // The slash is added so that "C:\proj" becomes "C:/proj/" and removing it takes the
        // separator too, leaving a relative path.
        folder += "/";
        ReplaceAll(folder, "\\", "/");
    }
    std::vector<std::string> lines;
    std::string text = raw ? raw : "";
    size_t start = 0;
    while (start <= text.size())
    {
        size_t nl = text.find('\n', start);
        std::string line = Trim(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (!line.empty())
            lines.push_back(line);
        if (nl == std::string::npos)
            break;
        start = nl + 1;
    }
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        std::string line = lines[i];
        if (line == "in (unmanaged)")
            continue;
        // This line and all below it are left out; what was gathered so far is kept.
        if (line == "ZeruzEditor.EditorGUIUtility:RenderGameViewCameras")
            break;
        // Of a run of engine lines the last survives, without its file position. For
        // "ZeruzEngine.A", "ZeruzEngine.B (at x.cs:3)", "Game.C" the output is "ZeruzEngine.B" and
        // "Game.C". The final line of the trace is exempt, as it has no successor.
        if (i + 1 < lines.size() && IsEngineLine(line))
        {
            if (IsEngineLine(lines[i + 1]))
                continue;
            size_t at = line.find(" (at");
            if (at != std::string::npos)
                line.erase(at);
        }
        // front and back need a non-empty line: blank lines were dropped at the split, and the cut
        // above leaves at least the engine prefix.
        if (line.find("(wrapper managed-to-native)") != std::string::npos ||
            line.find("(wrapper delegate-invoke)") != std::string::npos ||
            line.find("at <0x00000> <unknown method>") != std::string::npos ||
            (line.front() == '[' && line.back() == ']'))
            continue;
        if (StartsWith(line, "at "))
            line.erase(0, 3);
        size_t hex = line.find("[0x");
        if (hex != std::string::npos)
        {
            size_t close = line.find(']', hex);
            if (close != std::string::npos)
                line.erase(hex, close - hex + 1);
        }
        // Goes before the "  in " search, which would otherwise turn the unknown file into a
        // position.
        ReplaceAll(line, "  in <filename unknown>:0", "");
        // The folder was converted to forward slashes, so the line must be too before the two can
        // match.
        ReplaceAll(line, "\\", "/");
        if (!folder.empty())
            ReplaceAll(line, folder, "");
        size_t in = line.rfind("  in ");
        if (in != std::string::npos)
        {
            line.replace(in, 5, " (at ");
            line += ")";
        }
        out += line;
        out += "\n";
    }
    result = core::string(out.c_str(), out.size(), kMemString);
}

void PostprocessStacktrace(const char* raw, core::string& result)
{
    core::string folder = CurrentDirectory();
    PostprocessStacktrace(raw, result, folder.c_str());
}

void LogStackTraceProvider(const char*, core::string& strippedStackTrace, core::string& stackTrace, int, const char* file,
                           int line, int mode)
{
    // On this and the other early returns both outputs stay as the caller passed them.
    if ((mode & kDontExtractStacktrace) || !ScriptingIsThreadAttached())
        return;
    ScriptingClassPtr k = GetScriptingClass("ZeruzEngine.dll", "ZeruzEngine", "StackTraceUtility");
    ScriptingMethodPtr m = k ? FindScriptingMethodWithFlags(k, "ExtractStackTrace", 0, 0, nullptr) : nullptr;
    if (m == nullptr)
        return;
    ScriptingInvocation call(m);
    // A failure goes to the console instead of the log, because this code runs to supply the trace
    // for a log message.
    call.logException = false;
    ScriptingExceptionPtr thrown = nullptr;
    ScriptingObjectPtr r = InvokeScriptingMethod(call, &thrown, false);
    if (thrown != nullptr)
    {
        PrintConsole("Failed to extract da2vov stacktrace from Log message\n");
        return;
    }
    core::string trace = ScriptingStringToCoreString(static_cast<ScriptingStringPtr>(ToRuntimeObject(r)));
    if (trace.size() == 0)
        return;
    if (!(mode & kMayIgnoreLineNumber))
    {
        char buffer[64];
        snprintf(buffer, sizeof buffer, " line %d]", line);
        std::string t = std::string(trace.c_str()) + "\n[" + (file ? file : "") + buffer;
        trace = core::string(t.c_str(), t.size(), kMemString);
    }
    stackTrace = trace;
    PostprocessStacktrace(stackTrace.c_str(), strippedStackTrace);
}

void ScriptingStackTraceCallback(const std::string& message, std::string& scriptStackTrace, std::string& fullStackTrace, int errorNum,
                                 std::string& file, int& line, int mode, int)
{
    // Starts from empty strings, so when the provider returns early both outputs are cleared
    // instead of keeping old text. file and line are read but not changed, though they are passed
    // by reference.
    core::string stripped, trace;
    LogStackTraceProvider(message.c_str(), stripped, trace, errorNum, file.c_str(), line, mode);
    scriptStackTrace.assign(stripped.c_str(), stripped.size());
    fullStackTrace.assign(trace.c_str(), trace.size());
}
