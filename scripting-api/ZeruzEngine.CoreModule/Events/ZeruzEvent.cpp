/*
 * Turns an event's stored listeners and its runtime listeners into one list of callable objects
 * that an invocation walks by index. Stored records are resolved lazily: the event's PrepareInvoke
 * has the group find a method for each usable record, wrap it in a call and hand it to the call
 * list, which then merges both kinds. Two flags drive this, one on the event for unresolved
 * records and one on the call list for a stale merge, so code that changes a source must set the
 * matching flag. Lookup works from names kept as text, and a method that cannot be found drops its
 * listener.
 */
#include "scripting-api/ZeruzEngine.CoreModule/Events/ZeruzEvent.h"

#include "platform/managed/ManagedRuntime.h"
#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"

namespace ZeruzEngine
{
namespace Events
{
using System::Collections::Generic::List;

// --- call list -----------------------------------------------------------------

void InvokableCallList::Ctor()
{
    // Stored and runtime calls sit in separate lists so that ClearPersistent can drop the first
    // kind without losing the second.
    m_PersistentCalls = rt::New<CallVector>();
    m_RuntimeCalls = rt::New<CallVector>();
    m_ExecutingCalls = rt::New<CallVector>();
    m_NeedsUpdate = true;
}

// Called while a group is initialised; marking the list stale is what makes the next PrepareInvoke
// pick up the new call.
void InvokableCallList::AddPersistentInvokableCall(Ref<BaseInvokableCall> call)
{
    m_PersistentCalls->Add(call);
    m_NeedsUpdate = true;
}

void InvokableCallList::AddListener(Ref<BaseInvokableCall> call)
{
    m_RuntimeCalls->Add(call);
    m_NeedsUpdate = true;
}

// Works on runtime calls only; a stored listener stays. With calls [A, B, C] where A and C match,
// doomed holds A and C, B moves to slot 0, kept ends at 1 and two tail removals leave [B].
void InvokableCallList::RemoveListener(Ref<System::Object> targetObj, Ref<MethodInfo> method)
{
    // The Find calls all finish before the list is touched, so an exception from one of them
    // leaves the list as it was.
    std::vector<BaseInvokableCall*> doomed;
    for (int32_t i = 0; i < m_RuntimeCalls->get_Count(); ++i)
    {
        BaseInvokableCall* c = m_RuntimeCalls->get_Item(i).Get();
        if (c == nullptr)
            Api::RaiseNullReference();
        if (c->Find(targetObj, method))
            doomed.push_back(c);
    }
    // One pass, by reference: every duplicate goes at once.
    int32_t kept = 0;
    for (int32_t i = 0; i < m_RuntimeCalls->get_Count(); ++i)
    {
        BaseInvokableCall* c = m_RuntimeCalls->get_Item(i).Get();
        bool remove = false;
        for (BaseInvokableCall* d : doomed)
            remove |= d == c;
        if (!remove)
            m_RuntimeCalls->_items->data()[kept++] = c;
    }
    // The slots from kept onwards hold leftovers. Removing from the tail shifts no elements and
    // leaves the count to the list itself.
    while (m_RuntimeCalls->get_Count() > kept)
        m_RuntimeCalls->RemoveAt(m_RuntimeCalls->get_Count() - 1);
    m_NeedsUpdate = true;
}

void InvokableCallList::ClearPersistent()
{
    m_PersistentCalls->Clear();
    m_NeedsUpdate = true;
}

// Returns the same list object each time, not a copy, so a caller must not edit it or expect its
// contents to stay the same across a later invocation.
Ref<CallVector> InvokableCallList::PrepareInvoke()
{
    if (!m_NeedsUpdate)
        return m_ExecutingCalls;
    // Rebuilt in place: an invocation already walking the list sees the new
    // contents by index.
    m_ExecutingCalls->Clear();
    for (int32_t i = 0; i < m_PersistentCalls->get_Count(); ++i)
        m_ExecutingCalls->Add(m_PersistentCalls->get_Item(i));
    for (int32_t i = 0; i < m_RuntimeCalls->get_Count(); ++i)
        m_ExecutingCalls->Add(m_RuntimeCalls->get_Item(i));
    m_NeedsUpdate = false;
    return m_ExecutingCalls;
}

// --- stored arguments ---------------------------------------------------------

void ArgumentCache::TidyAssemblyTypeName()
{
    // Null and empty names are left as they are, so a null name does not turn into an empty
    // string.
    if (m_ObjectArgumentAssemblyTypeName.Get() == nullptr || m_ObjectArgumentAssemblyTypeName->get_Length() == 0)
        return;
    std::string name = Api::Text(m_ObjectArgumentAssemblyTypeName.Get());
    size_t cut = std::string::npos;
    for (const char* marker : {", Version=", ", Culture=", ", PublicKeyToken="})
        cut = std::min(cut, name.find(marker));
    if (cut != std::string::npos)
        name.erase(cut);
    static const char kModulePrefix[] = ", ZeruzEngine.";
    static const char kModuleSuffix[] = "Module";
    // The version parts must be gone by now, because the suffix test looks at the very end of the
    // text. "ZeruzEngine.Texture, ZeruzEngine.CoreModule" becomes "ZeruzEngine.Texture,
    // ZeruzEngine"; a second run finds no ", ZeruzEngine." with its dot and changes nothing more.
    size_t module = name.find(kModulePrefix);
    // Subtracting one leaves out the array's terminating zero, giving 6.
    const size_t suffixLength = sizeof(kModuleSuffix) - 1;
    if (module != std::string::npos && name.size() >= suffixLength && name.compare(name.size() - suffixLength, suffixLength, kModuleSuffix) == 0)
        name = name.substr(0, module) + ", ZeruzEngine";
    m_ObjectArgumentAssemblyTypeName = Api::Str(name);
}

// --- persistent calls -----------------------------------------------------------

void PersistentCall::Ctor()
{
    m_Target = nullptr;
    m_MethodName = nullptr;
    m_Mode = PersistentListenerMode::EventDefined;
    // Created up front because the method lookup raises on a null cache in every mode, even one
    // that passes no stored value.
    m_Arguments = rt::New<ArgumentCache>();
    m_CallState = ZeruzEventCallState::RuntimeOnly;
}

// Initialize asks this before GetRuntimeCall, which matters because GetValidMethodInfo raises on a
// null target instead of reporting no match.
bool PersistentCall::IsValid()
{
    // A destroyed target counts as null.
    return m_Target && m_MethodName.Get() != nullptr && m_MethodName->get_Length() != 0;
}

namespace
{
// The method lookup and GetObjectCall both take the type from here, so the parameter type searched
// for and the type the call is built for agree. A null, empty or unresolvable name falls back to
// ZeruzEngine::Object.
rt::RuntimeClass* TypeFromCache(ArgumentCache* arguments)
{
    if (arguments == nullptr)
        Api::RaiseNullReference();
    rt::RuntimeClass* type = rt::ClassOf<ZeruzEngine::Object>();
    if (arguments->m_ObjectArgumentAssemblyTypeName.Get() != nullptr && arguments->m_ObjectArgumentAssemblyTypeName->get_Length() != 0)
    {
        if (rt::RuntimeClass* found = ZeruzEventBase::FindStoredType(Api::Text(arguments->m_ObjectArgumentAssemblyTypeName.Get())))
            type = found;
    }
    return type;
}
}  // namespace

// A null result means that the listener is to be skipped, and Initialize leaves it out without
// raising.
Ref<BaseInvokableCall> PersistentCall::GetRuntimeCall(Ref<ZeruzEventBase> theEvent)
{
    if (theEvent.Get() == nullptr || m_CallState == ZeruzEventCallState::Off)
        return nullptr;
    Ref<MethodInfo> method = theEvent->FindMethod(this);
    // A stored method that does not resolve gives no call and no message.
    if (method.Get() == nullptr)
        return nullptr;
    switch (m_Mode)
    {
        // The event builds this call itself, so that it takes the arguments of the invocation. The
        // cases below bind either no argument or the stored one.
        case PersistentListenerMode::EventDefined:
            return theEvent->GetDelegate(Ref<System::Object>(m_Target), method);
        case PersistentListenerMode::Void:
            return rt::New<InvokableCall<>>(Ref<System::Object>(m_Target), method);
        case PersistentListenerMode::Object:
            return GetObjectCall(m_Target, method, m_Arguments);
        case PersistentListenerMode::Int:
            if (m_Arguments.Get() == nullptr)
                Api::RaiseNullReference();
            return rt::New<CachedInvokableCall<int32_t>>(m_Target, method, m_Arguments->m_IntArgument);
        case PersistentListenerMode::Float:
            if (m_Arguments.Get() == nullptr)
                Api::RaiseNullReference();
            return rt::New<CachedInvokableCall<float>>(m_Target, method, m_Arguments->m_FloatArgument);
        case PersistentListenerMode::String:
            if (m_Arguments.Get() == nullptr)
                Api::RaiseNullReference();
            return rt::New<CachedInvokableCall<Ref<System::String>>>(m_Target, method, m_Arguments->m_StringArgument);
        case PersistentListenerMode::Bool:
            if (m_Arguments.Get() == nullptr)
                Api::RaiseNullReference();
            return rt::New<CachedInvokableCall<bool>>(m_Target, method, m_Arguments->m_BoolArgument);
        default:
            return nullptr;
    }
}

Ref<BaseInvokableCall> PersistentCall::GetObjectCall(Ref<ZeruzEngine::Object> target, Ref<MethodInfo> method, Ref<ArgumentCache> arguments)
{
    // Must stay ahead of the first use of arguments, since the null check for it is inside
    // TypeFromCache.
    rt::RuntimeClass* type = TypeFromCache(arguments.Get());
    // Every reference type shares one code body; the call is closed over the
    // stored type through its delegate's parameter type.
    Ref<ZeruzEngine::Object> argument = arguments->m_ObjectArgument;
    System::Object* raw = argument.GetObject();
    // An argument that does not fit the stored type is replaced by null, and the listener still
    // gets its call. A null or destroyed argument fails the first test, so raw is not dereferenced
    // for it.
    if (argument && !RuntimeClassIsSubclassOf(raw->rt_class, type, true))
        argument = nullptr;
    typedef CachedInvokableCall<Ref<ZeruzEngine::Object>> ObjectCall;
    // Allocation and construction are separate steps here because the call is set up through
    // CtorForClass, which also takes the runtime type.
    ObjectCall* call = static_cast<ObjectCall*>(rt::NewObject(rt::ClassOf<ObjectCall>()));
    call->CtorForClass(target, method, type, argument);
    return call;
}

void PersistentCallGroup::Ctor()
{
    m_Calls = rt::New<List<Ref<PersistentCall>>>();
}

// Appends calls in stored order and does not clear the target list, so its persistent calls must
// be empty beforehand or listeners would run twice. DirtyPersistentCalls sees to that before a
// rebuild.
void PersistentCallGroup::Initialize(Ref<InvokableCallList> invokableList, Ref<ZeruzEventBase> theEvent)
{
    List<Ref<PersistentCall>>* calls = m_Calls.Get();
    if (calls == nullptr)
        Api::RaiseNullReference();
    // Resolving a record goes through virtual methods of the event, which could edit this list.
    // The version is compared after each record, the last one included, much as a managed foreach
    // does.
    const int32_t version = calls->_version;
    for (int32_t i = 0; i < calls->get_Count(); ++i)
    {
        PersistentCall* record = calls->get_Item(i).Get();
        if (record == nullptr)
            Api::RaiseNullReference();
        // A half-filled record is passed over quietly and does not keep the others from being
        // resolved.
        if (record->IsValid())
        {
            Ref<BaseInvokableCall> call = record->GetRuntimeCall(theEvent);
            if (call.Get() != nullptr)
                invokableList->AddPersistentInvokableCall(call);
        }
        if (calls->_version != version)
            rt::RaiseNamed("System", "InvalidOperationException", "Collection was modified; enumeration operation may not execute.");
    }
}

// --- event base -------------------------------------------------------------------

void ZeruzEventBase::Ctor()
{
    // Starts dirty so that the first invocation resolves the stored listeners.
    m_CallsDirty = true;
    m_Calls = rt::New<InvokableCallList>();
    m_PersistentCalls = rt::New<PersistentCallGroup>();
}

// The two steps belong together: clearing alone would lose the stored listeners until something
// else set the flag, and flagging alone would make the rebuild append a second set.
void ZeruzEventBase::DirtyPersistentCalls()
{
    m_Calls->ClearPersistent();
    m_CallsDirty = true;
}

void ZeruzEventBase::RebuildPersistentCallsIfNeeded()
{
    if (!m_CallsDirty)
        return;
    m_PersistentCalls->Initialize(m_Calls, this);
    m_CallsDirty = false;
}

void ZeruzEventBase::AddCall(Ref<BaseInvokableCall> call)
{
    m_Calls->AddListener(call);
}

void ZeruzEventBase::RemoveListener(Ref<System::Object> targetObj, Ref<MethodInfo> method)
{
    m_Calls->RemoveListener(targetObj, method);
}

// Resolving must come first, since it adds calls to m_Calls and marks the merged list stale.
// Merging first would return a list without them.
Ref<CallVector> ZeruzEventBase::PrepareInvoke()
{
    RebuildPersistentCallsIfNeeded();
    return m_Calls->PrepareInvoke();
}

Ref<MethodInfo> ZeruzEventBase::FindMethod(Ref<PersistentCall> call)
{
    if (call.Get() == nullptr)
        Api::RaiseNullReference();
    // The type is worked out for every mode, although only Object mode goes on to use it.
    rt::RuntimeClass* type = TypeFromCache(call->m_Arguments.Get());
    return FindMethod(call->m_MethodName, Ref<System::Object>(call->m_Target), call->m_Mode, type);
}

// EventDefined searches with the event's own parameter types through FindMethod_Impl. The other
// modes fix the signature here, for example a single int32_t for Int.
Ref<MethodInfo> ZeruzEventBase::FindMethod(Ref<System::String> name, Ref<System::Object> listener, PersistentListenerMode mode,
                                           rt::RuntimeClass* argumentType)
{
    switch (mode)
    {
        case PersistentListenerMode::EventDefined: return FindMethod_Impl(name, listener);
        case PersistentListenerMode::Void: return GetValidMethodInfo(listener, name, {});
        case PersistentListenerMode::Object:
            return GetValidMethodInfo(listener, name, {argumentType != nullptr ? argumentType : rt::ClassOf<ZeruzEngine::Object>()});
        case PersistentListenerMode::Int: return GetValidMethodInfo(listener, name, {rt::ClassOf<int32_t>()});
        case PersistentListenerMode::Float: return GetValidMethodInfo(listener, name, {rt::ClassOf<float>()});
        case PersistentListenerMode::String: return GetValidMethodInfo(listener, name, {rt::ClassOf<System::String>()});
        case PersistentListenerMode::Bool: return GetValidMethodInfo(listener, name, {rt::ClassOf<bool>()});
        default: return nullptr;
    }
}

namespace
{
// Enums, strings and other structs count as not primitive; GetValidMethodInfo relies on this to
// compare argument and parameter.
bool IsPrimitive(const rt::RuntimeClass* k)
{
    if (k == nullptr || !k->valueType || k->isEnum || k->ns != "System")
        return false;
    switch (k->typeKind)
    {
        case rt::kTypeBoolean: case rt::kTypeChar: case rt::kTypeI1: case rt::kTypeU1: case rt::kTypeI2: case rt::kTypeU2:
        case rt::kTypeI4: case rt::kTypeU4: case rt::kTypeI8: case rt::kTypeU8: case rt::kTypeR4: case rt::kTypeR8:
        case rt::kTypeI: case rt::kTypeU:
            return true;
        default:
            return false;
    }
}

// The default binder's choice among a type's own instance methods: an exact
// parameter match first, else one whose parameters accept the requested
// types (a base class, or object for anything).
rt::RuntimeMethod* BindOn(rt::RuntimeClass* k, const std::string& name, const std::vector<rt::RuntimeClass*>& types)
{
    // Only k's own methods are searched; GetValidMethodInfo does the climb to the base classes.
    // The first loose match is kept while the loop goes on looking for an exact one.
    rt::RuntimeMethod* loose = nullptr;
    for (rt::RuntimeMethod* m : k->methods)
    {
        if (m->name != name || (m->flags & rt::kMethodStatic) != 0 || m->params.size() != types.size() || m->generic)
            continue;
        bool exact = true;
        bool accepts = true;
        for (size_t i = 0; i < types.size(); ++i)
        {
            rt::RuntimeClass* p = m->params[i]->klass;
            // A by-reference parameter can match neither exactly nor loosely, so the method is
            // ruled out at once.
            if (m->params[i]->byRef || p == nullptr)
            {
                exact = accepts = false;
                break;
            }
            if (p == types[i])
                continue;
            exact = false;
            // A value type is accepted only by its own type or by object, so an int32_t argument
            // does not widen to an int64_t parameter.
            accepts &= p == rt::ClassOf<System::Object>() || (!types[i]->valueType && RuntimeClassIsSubclassOf(types[i], p, true));
        }
        // With no requested types the loop above does not run, so the first suitable method
        // without parameters counts as exact.
        if (exact)
            return m;
        if (accepts && loose == nullptr)
            loose = m;
    }
    return loose;
}
}  // namespace

// Takes the first class, from the object's own upwards, that has an acceptable method. A loose
// match on a derived class therefore wins over an exact one on its base: for a string, Set(object)
// on the derived class hides Set(string) on the base.
Ref<MethodInfo> ZeruzEventBase::GetValidMethodInfo(Ref<System::Object> obj, Ref<System::String> functionName,
                                                   const std::vector<rt::RuntimeClass*>& argumentTypes)
{
    if (obj.Get() == nullptr)
        Api::RaiseNullReference();
    const std::string name = Api::Text(functionName.Get());
    rt::RuntimeClass* root = rt::ClassOf<System::Object>();
    // The walk stops before System::Object, so methods declared only there are not found, while
    // overrides of them in a class on the way are.
    for (rt::RuntimeClass* k = obj.Get()->rt_class; k != nullptr && k != root; k = k->parent)
    {
        rt::RuntimeMethod* m = BindOn(k, name, argumentTypes);
        if (m == nullptr)
            continue;
        bool valid = true;
        // A primitive may bind only to a primitive. An int32_t against an object parameter passes
        // BindOn but fails here, and the search moves on to the parent; a string against object
        // passes, as neither side is primitive.
        for (size_t i = 0; i < argumentTypes.size(); ++i)
            valid &= IsPrimitive(argumentTypes[i]) == IsPrimitive(m->params[i]->klass);
        if (valid)
            return MethodInfo::For(m);
    }
    return nullptr;
}

Ref<System::String> ZeruzEventBase::ToString()
{
    return Api::Str(Api::ClassFullName(rt_class) + " " + Api::ClassFullName(rt_class));
}

rt::RuntimeClass* ZeruzEventBase::FindStoredType(const std::string& assemblyTypeName)
{
    std::string typeName = assemblyTypeName;
    std::string assembly;
    size_t comma = typeName.find(',');
    if (comma != std::string::npos)
    {
        assembly = typeName.substr(comma + 1);
        typeName.erase(comma);
        size_t next = assembly.find(',');
        if (next != std::string::npos)
            assembly.erase(next);
        while (!assembly.empty() && assembly.front() == ' ')
            assembly.erase(0, 1);
        while (!assembly.empty() && assembly.back() == ' ')
            assembly.pop_back();
    }
    std::string ns;
    std::string name = typeName;
    size_t dot = typeName.rfind('.');
    if (dot != std::string::npos)
    {
        ns = typeName.substr(0, dot);
        name = typeName.substr(dot + 1);
    }
    // A name without an assembly, or one recorded against "ZeruzEngine" as TidyAssemblyTypeName
    // writes it, does not point to a single file, so several are tried and the first hit wins.
    std::vector<std::string> files;
    // Types of the engine assembly live in its modules, the core module first.
    if (assembly.empty() || assembly == "ZeruzEngine")
        files = {ZERUZ_CORE_MODULE, "ZeruzEngine.dll", "mscorlib.dll"};
    else
        files = {assembly + ".dll"};
    for (const std::string& file : files)
    {
        RuntimeAssembly* a = RuntimeOpenAssembly(RuntimeGetDomain(), file.c_str());
        RuntimeImage* image = a != nullptr ? RuntimeGetAssemblyImage(a) : nullptr;
        // A file that cannot be opened is skipped, so the final null covers a missing assembly as
        // well as a missing type.
        if (image == nullptr)
            continue;
        if (rt::RuntimeClass* k = RuntimeClassFromName(image, ns.c_str(), name.c_str()))
            return k;
    }
    return nullptr;
}
}  // namespace Events
}  // namespace ZeruzEngine

// Of the event template, only the form without arguments is registered in this list.
ZERUZ_REGISTER(ZeruzEngine::Events::PersistentListenerMode)
ZERUZ_REGISTER(ZeruzEngine::Events::ZeruzEventCallState)
ZERUZ_REGISTER(ZeruzEngine::Events::InvokableCallList)
ZERUZ_REGISTER(ZeruzEngine::Events::ArgumentCache)
ZERUZ_REGISTER(ZeruzEngine::Events::PersistentCall)
ZERUZ_REGISTER(ZeruzEngine::Events::PersistentCallGroup)
ZERUZ_REGISTER(ZeruzEngine::Events::ZeruzEventBase)
ZERUZ_REGISTER(ZeruzEngine::Events::ZeruzEvent<>)
