// Every engine call into managed code: the invocation record, argument
// adders, the call with its exception handling, the exceptions scripts
// receive and the logging of a managed exception with a cleaned stack trace.
#pragma once
#include <cstdint>
#include <string>

#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Strings/String.h"

enum ScriptingArgumentKind : int32_t
{
    kArgBoolean = 0,
    kArgInt = 1,
    kArgFloat = 2,
    kArgDouble = 3,
    kArgString = 4,
    kArgObject = 5,
    kArgStruct = 6,
    kArgArray = 7,
    kArgEnum = 8,
    kArgInt64 = 9,
    kArgIntPtr = 10,
    kArgUInt64 = 11,
    kArgOutObject = 12,
};

struct ScriptingInvocation
{
    static constexpr int kMaxArgs = 12;

    uint64_t values[kMaxArgs];
    void* arguments[kMaxArgs];
    int32_t kinds[kMaxArgs];
    int32_t count;
    ScriptingMethodPtr method;
    ScriptingObjectPtr object;
    ScriptingObjectPtr fallbackObject;
    int32_t contextInstanceID;
    ScriptingClassPtr classContext;
    void* extraPointer;
    bool flag;
    bool logException;

    static void InitForMethod(ScriptingInvocation& r, ScriptingMethodPtr method);
    static void InitForObject(ScriptingInvocation& r, ScriptingObjectPtr object, ScriptingMethodPtr method);
    static void InitForObjectAndName(ScriptingInvocation& r, ScriptingObjectPtr object, const char* name);
    static void InitForClassAndName(ScriptingInvocation& r, ScriptingClassPtr klass, const char* name);

    ScriptingInvocation() { InitForMethod(*this, nullptr); }
    explicit ScriptingInvocation(ScriptingMethodPtr m) { InitForMethod(*this, m); }
    ScriptingInvocation(ScriptingObjectPtr o, ScriptingMethodPtr m) { InitForObject(*this, o, m); }

    void AddBoolean(bool v);
    void AddInt(int32_t v);
    void AddFloat(float v);
    void AddDouble(double v);
    void AddString(const char* utf8);
    void AddStringObject(ScriptingStringPtr s);
    void AddObject(ScriptingObjectPtr o);
    void AddStruct(void* value);
    void AddArray(ScriptingArrayPtr a);
    void AddEnum(int32_t v);
    void AddInt64(int64_t v);
    void AddIntPtr(void* v);
    void AddUInt64(uint64_t v);
    void AddOutObject(ScriptingObjectPtr* slot);

    static void CopyArguments(ScriptingInvocation& destination, const ScriptingInvocation& source);
    static int AdjustArgumentCount(ScriptingInvocation& r);
    static bool Check(const ScriptingInvocation& r);
    static ScriptingObjectPtr InvokeChecked(ScriptingInvocation& r, ScriptingExceptionPtr* exception);
    static bool InvokeBool(ScriptingInvocation& r, ScriptingExceptionPtr* exception);
    static int32_t InvokeInt(ScriptingInvocation& r, ScriptingExceptionPtr* exception);
    static ScriptingStringPtr InvokeString(ScriptingInvocation& r, ScriptingExceptionPtr* exception);

private:
    void AddValue(int32_t kind, const void* value, size_t size);
    void AddPointer(int32_t kind, void* pointer);
};

ScriptingObjectPtr InvokeScriptingMethod(ScriptingInvocation& r, ScriptingExceptionPtr* exception, bool convertArguments);

// Whether a managed exception from a script call ends the process after it
// is logged.  Off until the shell sets it (on in the player, from the shell's
// AbortOnManagedException); off, the call is abandoned and the caller sees
// the exception.
void SetScriptExceptionsFatal(bool fatal);
bool AreScriptExceptionsFatal();

// The managed method that turns an exception into message and stack trace
// (StackTraceUtility.ExtractStringFromExceptionInternal), set by the core
// class table once it is built.
void SetExtractStringFromExceptionMethod(ScriptingMethodPtr method);

ScriptingExceptionPtr CreateArgumentException(const char* format, ...) __attribute__((format(printf, 1, 2)));
ScriptingExceptionPtr CreateInvalidOperationException(const char* format, ...) __attribute__((format(printf, 1, 2)));
ScriptingExceptionPtr CreateIndexOutOfRangeException(const char* format, ...) __attribute__((format(printf, 1, 2)));
ScriptingExceptionPtr CreateNullReferenceException();
ScriptingExceptionPtr CreateArgumentNullException(const char* parameterName);
ScriptingExceptionPtr CreateZeruzException(const char* format, ...) __attribute__((format(printf, 1, 2)));

[[noreturn]] void RaiseScriptingException(ScriptingExceptionPtr exception);
[[noreturn]] void RaiseExceptionFormatted(const char* ns, const char* klass, const char* format, ...) __attribute__((format(printf, 3, 4)));
[[noreturn]] void RaiseSystemExceptionFormatted(const char* klass, const char* format, ...) __attribute__((format(printf, 2, 3)));
[[noreturn]] void RaiseArgumentException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseNullReferenceExceptionFormatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseEmptyNullReferenceException();
[[noreturn]] void RaiseScriptingArgumentNullException(const char* parameterName);
[[noreturn]] void RaiseZeruzException(const char* format, ...) __attribute__((format(printf, 1, 2)));

template<class T>
inline T* RequireNonNullOrRaise(T* pointer)
{
    if (pointer == nullptr)
        RaiseNullReferenceExceptionFormatted("(null)");
    return pointer;
}

void RunDefaultConstructorLogged(ScriptingObjectPtr object);

struct ScriptingExceptionInfo
{
    core::string message;
    core::string processedStackTrace;
    core::string rawStackTrace;
    int errorNum = 0;
    core::string file;
    int line = -1;
};

void LogScriptingException(ScriptingExceptionPtr exception, int contextInstanceID, const char* prefix, bool flag);
void ExtractStringFromException(ScriptingExceptionPtr exception, ScriptingExceptionInfo& result);
void PostprocessStacktrace(const char* raw, core::string& result);
// The same with the project folder given (the other form uses the current directory).
void PostprocessStacktrace(const char* raw, core::string& result, const char* projectFolder);
// The log sink's provider of script stack traces.
void LogStackTraceProvider(const char* message, core::string& strippedStackTrace, core::string& stackTrace, int errorNum,
                           const char* file, int line, int mode);
// The scripting manager's stack-trace callback, in the form the log sink
// installs (SetLogStackTraceCallback).
void ScriptingStackTraceCallback(const std::string& message, std::string& scriptStackTrace, std::string& fullStackTrace, int errorNum,
                                 std::string& file, int& line, int mode, int instanceID);
