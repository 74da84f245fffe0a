/*
 * Native functions behind the managed Application class, bound to their managed names by the
 * registrations at the end; several only pass a call on to an engine service. The path getters
 * take a native path and return a new managed string. SetLogCallbackDefined puts
 * ForwardLogToScripts in the log callback list or takes it out; while it is there, logged messages
 * reach it on the thread that logged them and go on to the managed CallLogCallback. A per-thread
 * flag stops a message logged during that callback from entering it again.
 */
#include "Runtime/Misc/ScriptBindings/ApplicationBindings.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/File/FileUtilities.h"
#include "Runtime/File/ShellPaths.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Threads/Thread.h"
#include "platform/managed/Corlib.h"

const char kZeruzVersionText[] = "2018.4.27f1";

namespace
{
// True while this thread is inside ForwardLogToScripts. Being per thread, it silences only nested
// messages; other threads go on forwarding meanwhile.
thread_local bool t_Forwarding = false;

// The folder and its missing parents; false with errno set when one cannot
// be made.
bool CreateFolders(const std::string& path)
{
    struct stat st;
    // An existing directory ends the recursion. Anything else at the path fails with ENOTDIR: the
    // comma expression sets errno and then yields false.
    if (stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) || (errno = ENOTDIR, false);
    size_t slash = path.find_last_of('/');
    // Parents are made first. For "/a/b/c" with only "/a" present, the call for "/a/b" asks for
    // "/a", which exists, then makes "/a/b", and "c" follows. In "/a" the slash is at 0, so the
    // recursion stops before an empty path.
    if (slash != std::string::npos && slash > 0 && !CreateFolders(path.substr(0, slash)))
        return false;
    // EEXIST counts as success because another thread or process may make the folder after the
    // stat above. It also covers a trailing slash: for "/a/b/" the recursion has already made
    // "/a/b".
    return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

void Quit(int32_t exitCode) { GetInputManager().RequestQuit(exitCode); }
bool get_isPlaying() { return IsWorldPlaying(); }
int32_t get_platform() { return GetRuntimePlatform(); }
bool get_runInBackground() { return GetRunInBackground(); }

RuntimeString* get_persistentDataPath()
{
    std::string path = ShellDocumentsPath().c_str();
    if (!path.empty() && !CreateFolders(path))
    {
        // Saved first, since getcwd may overwrite errno before the message is formatted.
        const int error = errno;
        char cwd[4096];
        // getcwd returns null when the path does not fit the buffer or the directory is gone; the
        // message then shows an empty one.
        const char* current = getcwd(cwd, sizeof(cwd)) != nullptr ? cwd : "";
        DebugStringToFileFormat(__FILE__, __LINE__, kError, "CreateDirectory '%s' failed: %s (current dir: %s)\n", path.c_str(),
                                std::strerror(error), current);
        // Scripts get an empty string rather than a path that cannot be used.
        path.clear();
    }
    return ScriptingStringNew(path.c_str(), path.size());
}

RuntimeString* get_temporaryCachePath()
{
    // A cache folder that is gone (cleared by the system) is made again.
    core::string path = TemporaryCacheFolder();
    return ScriptingStringNew(path.c_str(), path.size());
}

RuntimeString* get_zeruzVersion() { return ScriptingStringNewFromCString(kZeruzVersionText); }
void set_targetFrameRate(int32_t fps) { SetTargetFrameRate(fps); }
// The loading thread's priority, which also picks the per-frame integration
// budget of loaded operations.
void set_backgroundLoadingPriority(int32_t priority) { GetPreloadManager().SetThreadPriority(priority); }

// Hands one log message to Application.CallLogCallback on the thread that
// logged it, when that thread is attached to the scripting runtime.
void ForwardLogToScripts(const LogEntry& entry, LogType logType, bool onMainThread, void*)
{
    // Messages logged before the runtime is up, or on a thread it does not know, are dropped for
    // scripts, because managed strings and calls need an attached thread.
    if (t_Forwarding || !RuntimeIsInitialized() || RuntimeGetCurrentThread() == nullptr)
        return;
    ScriptingMethodPtr method = FindScriptingMethod("ZeruzEngine.CoreModule.dll", "ZeruzEngine", "Application", "CallLogCallback");
    if (method == nullptr)
        return;
    // Set only after the early returns and cleared by the destructor on every way out. It lives to
    // the end of the function, so it also covers the string creation and the exception logging
    // below.
    struct Guard
    {
        Guard() { t_Forwarding = true; }
        ~Guard() { t_Forwarding = false; }
    } guard;
    RuntimeString* condition = ScriptingStringNewFromCString(entry.message != nullptr ? entry.message : "");
    RuntimeString* stackTrace = ScriptingStringNewFromCString(entry.stacktrace != nullptr ? entry.stacktrace : "");
    int32_t type = logType;
    bool mainThread = onMainThread;
    // Strings are passed as the objects themselves, the two value types by address, so the locals
    // must outlive the invoke. The null instance below marks a static method.
    void* args[4] = {condition, stackTrace, &type, &mainThread};
    RuntimeException* exception = nullptr;
    RuntimeInvoke(method, nullptr, args, &exception);
    // The callback's own failure is logged without a context object; the
    // forwarder is off while it does, so it is not forwarded again.
    if (exception != nullptr)
        LogScriptingException(exception, 0, nullptr, true);
}

void SetLogCallbackDefined(bool defined)
{
    if (!defined)
    {
        // The function together with the null user data identifies the entry, so every call here
        // passes the same pair.
        UnregisterLogCallback(&ForwardLogToScripts, nullptr);
        return;
    }
    // Repeated calls with true leave one entry, so a message is not forwarded twice.
    if (!IsLogCallbackRegistered(&ForwardLogToScripts, nullptr))
        RegisterLogCallback(&ForwardLogToScripts, nullptr);
}
}  // namespace

bool IsScriptLogForwarderRegistered()
{
    return IsLogCallbackRegistered(&ForwardLogToScripts, nullptr);
}

// Filed in the program's internal-call table.
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Application::Quit", Quit)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Application::get_isPlaying", get_isPlaying)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Application::get_platform", get_platform)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Application::get_runInBackground", get_runInBackground)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Application::get_persistentDataPath", get_persistentDataPath)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Application::get_temporaryCachePath", get_temporaryCachePath)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Application::get_zeruzVersion", get_zeruzVersion)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Application::set_targetFrameRate", set_targetFrameRate)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Application::SetLogCallbackDefined", SetLogCallbackDefined)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Application::set_backgroundLoadingPriority", set_backgroundLoadingPriority)
