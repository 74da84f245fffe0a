// The engine assembly's hook for exceptions nobody handled.  The runtime
// reports those itself (printed, then the process ends), so registering the
// catcher has nothing to install yet.
#include "platform/managed/Corlib.h"

namespace ZeruzEngine
{
struct UnhandledExceptionHandler : System::Object
{
    static void RegisterUECatcher() {}
    ZERUZ_CLASS(UnhandledExceptionHandler, System::Object, "ZeruzEngine.dll", "ZeruzEngine", "UnhandledExceptionHandler")
    {
        b.Method<&UnhandledExceptionHandler::RegisterUECatcher>("RegisterUECatcher", rt::kMethodPublic);
    }
};
}  // namespace ZeruzEngine

ZERUZ_REGISTER(ZeruzEngine::UnhandledExceptionHandler)
