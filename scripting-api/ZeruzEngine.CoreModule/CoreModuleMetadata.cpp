// The core module's classes that the engine names but whose managed code is
// not written yet: each is declared as metadata (name, namespace, base,
// nesting and the methods the engine looks up), so that lookups by name
// succeed; an instance of one is an instance of its base.  Their methods have empty bodies: void methods return at once and
// others answer null.  Classes with a body live in EngineObjects.h.
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Scripting/CoreScriptingClassList.h"
#include "platform/managed/ManagedRuntime.h"
#include "scripting-api/ZeruzEngine.CoreModule/CoroutineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/InternalCall.h"
#include "scripting-api/ZeruzEngine.CoreModule/Logging/StackTraceFormat.h"

namespace ZeruzEngine
{
namespace
{
std::string g_ProjectFolder;

std::string FullName(const rt::RuntimeClass* k)
{
    return k->ns.empty() ? k->name : k->ns + "." + k->name;
}
}  // namespace

void StackTraceUtility::SetProjectFolder(rt::Ref<System::String> folder)
{
    g_ProjectFolder = folder.Get() ? StackTraceFormat::NormalizeFolder(rt::ToUtf8(folder.Get())) : std::string();
}

std::string StackTraceUtility::GetProjectFolder()
{
    return g_ProjectFolder;
}

rt::Ref<System::String> StackTraceUtility::ExtractStackTrace()
{
    // The frames the runtime knows are the methods entered through its
    // invocation, innermost first; the first is this call itself.
    rt::Ref<System::Diagnostics::StackTrace> trace = rt::New<System::Diagnostics::StackTrace>(1, true);
    return ExtractFormattedStackTrace(trace);
}

rt::Ref<System::String> StackTraceUtility::ExtractFormattedStackTrace(rt::Ref<System::Diagnostics::StackTrace> stackTrace)
{
    std::string text = StackTraceFormat::Format(stackTrace.Get(), g_ProjectFolder);
    return rt::NewString(text.c_str(), text.size());
}

namespace
{
bool IsBlank(const std::string& text)
{
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f')
            return false;
    return true;
}
}  // namespace

// The message is the innermost exception's "Type: message"; the trace is
// each exception's own trace, innermost first, every outer one introduced
// by a rethrow line, followed by the stack of the caller.
void StackTraceUtility::ExtractStringFromExceptionInternal(rt::Ref<System::Object> exception, rt::Ref<System::String>* message,
                                                           rt::Ref<System::String>* stackTrace)
{
    if (exception.Get() == nullptr)
        rt::RaiseNamed("System", "ArgumentException", "ExtractStringFromExceptionInternal called with null exception");
    auto* e = dynamic_cast<System::Exception*>(exception.Get());
    if (e == nullptr)
        rt::RaiseNamed("System", "ArgumentException", "ExtractStringFromExceptionInternal called with an exception that was not of type System.Exception");

    std::string text;
    std::string trace;
    for (System::Exception* current = e; current != nullptr; current = current->_innerException.Get())
    {
        const std::string own = current->_stackTraceString.Get() != nullptr ? rt::ToUtf8(current->_stackTraceString.Get()) : std::string();
        trace = trace.empty() ? own : own + "\n" + trace;
        text = FullName(current->rt_class);
        const std::string said = current->_message.Get() != nullptr ? rt::ToUtf8(current->_message.Get()) : std::string();
        if (!IsBlank(said))
            text += ": " + said;
        if (current->_innerException.Get() != nullptr)
            trace = "Rethrow as " + text + "\n" + trace;
    }
    rt::Ref<System::Diagnostics::StackTrace> caller = rt::New<System::Diagnostics::StackTrace>(1, true);
    const std::string full = trace + "\n" + StackTraceFormat::Format(caller.Get(), g_ProjectFolder);
    if (message != nullptr)
        *message = rt::NewString(text.c_str(), text.size());
    if (stackTrace != nullptr)
        *stackTrace = rt::NewString(full.c_str(), full.size());
}

void Coroutine::ReleaseCoroutine(void* ptr)
{
    ZERUZ_INTERNAL_CALL(void(void*), "ZeruzEngine.Coroutine::ReleaseCoroutine(System.IntPtr)")(ptr);
}

Coroutine::~Coroutine()
{
    ReleaseNativeQuietly(m_Ptr, &Coroutine::ReleaseCoroutine);
    m_Ptr = nullptr;
}

void SetupCoroutine::InvokeMoveNext(rt::Ref<System::Collections::IEnumerator> enumerator, void* returnValueAddress)
{
    // The address is tested before the enumerator is stepped.
    if (returnValueAddress == nullptr)
    {
        auto* e = static_cast<System::ArgumentException*>(
            RuntimeExceptionFromName(RuntimeGetCorlibImage(), "System", "ArgumentException", "Return value address cannot be 0."));
        e->m_paramName = rt::NewString("returnValueAddress");
        rt::RaiseObject(e);
    }
    *static_cast<bool*>(returnValueAddress) = enumerator->MoveNext();
}

namespace
{
// Whether a call argument can stand for a parameter of this type without
// conversion: references by class or base (null for any reference), values
// by their exact class.
bool ArgumentFits(const rt::RuntimeType* parameter, System::Object* argument)
{
    rt::RuntimeClass* p = parameter->klass;
    if (p == nullptr || parameter->byRef)
        return false;
    if (argument == nullptr)
        return !p->valueType;
    if (p->valueType)
        return argument->rt_class == p;
    return RuntimeClassIsSubclassOf(argument->rt_class, p, true);
}
}  // namespace

rt::Ref<System::Object> SetupCoroutine::InvokeMember(rt::Ref<System::Object> behaviour, rt::Ref<System::String> name,
                                                     rt::Ref<System::Object> variable)
{
    System::Object* self = behaviour.Get();
    if (self == nullptr)
        rt::RaiseNullReference();
    const std::string method = name.Get() != nullptr ? rt::ToUtf8(name.Get()) : std::string();
    for (rt::RuntimeClass* k = self->rt_class; k != nullptr; k = k->parent)
        for (rt::RuntimeMethod* m : k->methods)
        {
            if (m->name != method || (m->flags & rt::kMethodStatic) != 0 || m->params.size() != 1 ||
                !ArgumentFits(m->params[0], variable.Get()))
                continue;
            System::Object* arguments[1] = {variable.Get()};
            RuntimeException* thrown = nullptr;
            System::Object* result = RuntimeInvokeConvertArgs(m, self, arguments, 1, &thrown);
            if (thrown != nullptr)
                rt::RaiseObject(thrown);
            return result;
        }
    const std::string text = "Method '" + FullName(self->rt_class) + "." + method + "' not found.";
    rt::RaiseObject(rt::New<System::MissingMethodException>(rt::NewString(text.c_str())));
}
}  // namespace ZeruzEngine

// Filed before the named classes below are made, so that those find them.
ZERUZ_REGISTER(ZeruzEngine::WaitForSeconds)
ZERUZ_REGISTER(ZeruzEngine::WaitForFixedUpdate)
ZERUZ_REGISTER(ZeruzEngine::WaitForEndOfFrame)
ZERUZ_REGISTER(ZeruzEngine::Coroutine)
ZERUZ_REGISTER(ZeruzEngine::SetupCoroutine)

ZERUZ_REGISTER(ZeruzEngine::Object)
ZERUZ_REGISTER(ZeruzEngine::Component)
ZERUZ_REGISTER(ZeruzEngine::Behaviour)
ZERUZ_REGISTER(ZeruzEngine::MonoBehaviour)
ZERUZ_REGISTER(ZeruzEngine::ScriptableObject)
ZERUZ_REGISTER(ZeruzEngine::GameObject)
ZERUZ_REGISTER(ZeruzEngine::Texture)
ZERUZ_REGISTER(ZeruzEngine::RenderTexture)
ZERUZ_REGISTER(ZeruzEngine::Mesh)
ZERUZ_REGISTER(ZeruzEngine::YieldInstruction)
ZERUZ_REGISTER(ZeruzEngine::StackTraceUtility)
ZERUZ_REGISTER(ZeruzEngine::ZeruzException)
ZERUZ_REGISTER(ZeruzEngine::BootConfigData)

namespace
{
// Bases of the named classes where the engine tests them.
const std::pair<const char*, const char*> kBases[] = {
    {"AsyncOperation", "YieldInstruction"},   {"ResourceRequest", "AsyncOperation"},
    {"Coroutine", "YieldInstruction"},        {"WaitForEndOfFrame", "YieldInstruction"},
    {"WaitForFixedUpdate", "YieldInstruction"}, {"WaitForSeconds", "YieldInstruction"},
    {"Camera", "Behaviour"},                  {"Renderer", "Component"},
    {"MeshRenderer", "Renderer"},             {"MeshFilter", "Component"},
    {"Mesh", "Object"},                       {"AnimationCurve", "System.Object"},
    {"CustomRenderTexture", "RenderTexture"}, {"Texture2D", "Texture"},
    {"ComputeShader", "Object"},              {"PlayableAsset", "ScriptableObject"},
};

const char* const kInterfaces[] = {"ISerializationCallbackReceiver", "INotificationReceiver", "IPlayableBehaviour"};

System::Object* EmptyBody(void*, void**)
{
    return nullptr;
}

struct Builder
{
    rt::RuntimeImage* image;
    std::map<std::string, rt::RuntimeClass*> made;  // "ns|outer/inner"

    rt::RuntimeClass* Existing(const std::string& ns, const std::string& name)
    {
        for (rt::RuntimeClass* k : image->classes)
            if (k->declaring == nullptr && k->ns == ns && k->name == name)
                return k;
        return nullptr;
    }

    rt::RuntimeClass* Base(const std::string& name)
    {
        for (const auto& b : kBases)
            if (name == b.first)
            {
                if (std::strcmp(b.second, "System.Object") == 0)
                    return rt::ClassOf<System::Object>();
                rt::RuntimeClass* k = Existing("ZeruzEngine", b.second);
                if (k == nullptr)
                    k = Make("ZeruzEngine", b.second);
                return k;
            }
        if (name.size() > 9 && name.compare(name.size() - 9, 9, "Attribute") == 0)
            return rt::ClassOf<System::Attribute>();
        return rt::ClassOf<System::Object>();
    }

    rt::RuntimeClass* Make(const std::string& ns, const std::string& path)
    {
        std::string key = ns + "|" + path;
        auto it = made.find(key);
        if (it != made.end())
            return it->second;
        size_t slash = path.rfind('/');
        rt::RuntimeClass* declaring = nullptr;
        std::string name = path;
        if (slash != std::string::npos)
        {
            declaring = Make(ns, path.substr(0, slash));
            if (declaring == nullptr)
                return nullptr;
            name = path.substr(slash + 1);
        }
        else if (rt::RuntimeClass* k = Existing(ns, name))
        {
            made[key] = k;
            return k;
        }
        rt::RuntimeClass* k = rt::NewClassRecord(image->name.c_str(), declaring ? "" : ns.c_str(), name.c_str());
        rt::RuntimeClass* base = Base(name);
        rt::LinkClass(k, base, declaring);
        k->instanceSize = base->instanceSize;
        // No fields of its own: an instance is its base's object with this
        // class in its header, so engine objects of the type get wrappers.
        k->construct = base->construct;
        for (const char* i : kInterfaces)
            if (name == i)
            {
                k->isInterface = true;
                k->flags |= rt::kClassInterface | rt::kClassAbstract;
                k->instanceSize = 0;
                k->construct = nullptr;
            }
        size_t tick = name.find('`');
        if (tick != std::string::npos)
        {
            k->generic = true;
            k->construct = nullptr;
        }
        if (!rt::FinishClass(k))
            return nullptr;
        made[key] = k;
        return k;
    }

    void Method(const std::string& ns, const std::string& klass, const char* method)
    {
        rt::RuntimeClass* k = Make(ns, klass);
        if (k == nullptr)
            return;
        for (rt::RuntimeMethod* m : k->methods)
            if (m->name == method)
                return;
        bool instance = k->isInterface || std::strcmp(method, "Internal_ScriptableRuntimeReflectionSystemWrapper_TickRealtimeProbes") == 0;
        rt::ClassBuilderBase b{k, nullptr, 0};
        b.AddMethod(method, &EmptyBody, instance, rt::TypeOf<void>(), {}, rt::kMethodPublic);
    }
};

rt::RuntimeClass* BuildNamedCoreClasses();
}  // namespace

namespace
{
rt::RuntimeClass* BuildNamedCoreClasses()
{
    // Classes written in full come first, wherever the linker placed their
    // declarations, so that a name is never taken by an empty stand-in.
    for (const rt::ClassDecl* d : rt::AllClassDecls())
        if (d->build != &BuildNamedCoreClasses)
            d->build();
    Builder b{rt::ClassOf<ZeruzEngine::Object>()->image, {}};
#define ZERUZ_META_CLASS(slot, ns, name, lookup) b.Make(ns, name);
#define ZERUZ_META_METHOD(slot, ns, klass, method, lookup) b.Method(ns, klass, method);
    ZERUZ_CORE_SCRIPTING_CLASSES(ZERUZ_META_CLASS, ZERUZ_META_METHOD)
#undef ZERUZ_META_CLASS
#undef ZERUZ_META_METHOD
    return rt::ClassOf<ZeruzEngine::Object>();
}

ZERUZ_MANAGED_SECTION const rt::ClassDecl g_NamedCoreClasses = {&BuildNamedCoreClasses};
}  // namespace
