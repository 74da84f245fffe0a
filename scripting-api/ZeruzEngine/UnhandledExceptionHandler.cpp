// The engine assembly's hook for exceptions nobody handled.  The handler
// itself (logging the exception chain, handing it to the engine's crash
// record) lives in the core module; the engine looks the catcher up here
// first, so this one subscribes the core module's, found by name as the
// engine's lookup would find it.
#include "platform/managed/Corlib.h"
#include "platform/managed/ManagedRuntime.h"

#include <cstring>

namespace ZeruzEngine
{
struct UnhandledExceptionHandler : System::Object
{
    static void RegisterUECatcher()
    {
        RuntimeImage* image = RuntimeGetAssemblyImage(RuntimeOpenAssembly(RuntimeGetDomain(), "ZeruzEngine.CoreModule.dll"));
        RuntimeClass* klass = image != nullptr ? RuntimeClassFromName(image, "ZeruzEngine", "UnhandledExceptionHandler") : nullptr;
        if (klass == nullptr)
            return;
        void* iter = nullptr;
        while (RuntimeMethod* method = RuntimeClassGetMethods(klass, &iter))
        {
            if (std::strcmp(RuntimeMethodGetName(method), "RegisterUECatcher") != 0 || RuntimeMethodGetParamCount(method) != 0)
                continue;
            RuntimeException* exception = nullptr;
            RuntimeInvoke(method, nullptr, nullptr, &exception);
            if (exception != nullptr)
                RuntimeRaise(exception);
            return;
        }
    }
    ZERUZ_CLASS(UnhandledExceptionHandler, System::Object, "ZeruzEngine.dll", "ZeruzEngine", "UnhandledExceptionHandler")
    {
        b.Method<&UnhandledExceptionHandler::RegisterUECatcher>("RegisterUECatcher", rt::kMethodPublic);
    }
};
}  // namespace ZeruzEngine

ZERUZ_REGISTER(ZeruzEngine::UnhandledExceptionHandler)
