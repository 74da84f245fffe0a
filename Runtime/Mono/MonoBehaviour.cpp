/*
 * Drives the native side of a script component: it calls the script's methods out of a per-class
 * method table and links the behaviour into the update, render and GUI lists it has methods for.
 * AddToManager links, awakes and enables; the per-frame entries run the start methods once before
 * their own method; RemoveFromManager unlinks and disables. A script call may destroy the
 * behaviour, so sequences of calls keep the managed instance in a local and ask IsAlive between
 * them. The rest covers native messages, coroutine starts, the stored form, a per-type order table
 * and the registration of the class.
 */
#include "Runtime/Mono/MonoBehaviour.h"

#include <cstring>
#include <map>

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/ModuleGlue/IAudio.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/ManagedAttributeManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Serialize/AwakeQueues.h"
#include "Runtime/Serialize/SafeBinaryReader.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/SerializedTypes.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "platform/managed/Metadata.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Strings/Format.h"

RuntimeTypeRecord MonoBehaviour::s_TypeRecord;

namespace
{
// Null until set. Collision messages then reach their handlers with a null argument.
const NativeMessageArgumentConverters* g_Converters = nullptr;

// Delayed-call modes of the start call: the first fixed-update, update or
// startup-frame pass, due at once.
constexpr int32_t kStartCallModes = kRunFixedFrameRate | kRunDynamicFrameRate | kRunStartupFrame;
constexpr float kStartCallDelay = -10.0f;

// The instance still has its native object: the script did not destroy
// the behaviour during the call.
bool IsAlive(ScriptingObjectPtr instance)
{
    // Reads only the managed wrapper, so it can be asked when the behaviour's own memory is
    // already gone. The instance has to be fetched before the script call, not after it.
    return instance != nullptr && GetCachedPtrFromScriptingWrapper(instance) != nullptr;
}

ScriptingObjectPtr InvokeOn(ScriptingObjectPtr instance, ScriptingMethodPtr method, int32_t context, ScriptingExceptionPtr* exception)
{
    ScriptingInvocation call(instance, method);
    call.contextInstanceID = context;
    return InvokeScriptingMethod(call, exception, false);
}

// Both hooks are null until SetImageFilterHooks runs, and each use tests for that.
MonoBehaviour::ImageFilterHook g_AddImageFilterHook = nullptr;
MonoBehaviour::ImageFilterHook g_RemoveImageFilterHook = nullptr;

void LogFor(const core::string& message, int mode, const Object* context)
{
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, mode, context != nullptr ? context->GetInstanceID() : 0);
}
}  // namespace

void SetNativeMessageArgumentConverters(const NativeMessageArgumentConverters* converters)
{
    // The pointer is kept and not the table's contents, so the table must stay alive for as long
    // as it is installed.
    g_Converters = converters;
}

// --- the script reference ---------------------------------------------------------------

std::string ManagedMonoBehaviourRef::GetScriptFullClassName(const Object* host) const
{
    // This yields the name of the host object, not that of a class; no host, no name and an empty
    // name all give "(null)".
    const char* name = host != nullptr ? host->GetName() : nullptr;
    return name != nullptr && *name != '\0' ? std::string(name) : std::string("(null)");
}

// Returns whether the managed instance still has its native object after the disable calls made
// here; having no instance counts as true. OnDisable goes first and the internal disable method
// second, the reverse of the enabling order.
bool ManagedMonoBehaviourRef::PrepareRelease(Object* host)
{
    ScriptingObjectPtr instance = GetInstance(host);
    if (instance == nullptr)
        return true;
    const MonoScriptCache* cache = GetScriptCache();
    MonoBehaviour* behaviour = host != nullptr && host->Is<MonoBehaviour>() ? static_cast<MonoBehaviour*>(host) : nullptr;
    if (cache == nullptr || behaviour == nullptr)
        return IsAlive(instance);
    const bool scriptable = cache->scriptType == kScriptTypeScriptableObject || cache->scriptType == kScriptTypeEditorScriptableObject;
    // Ordinary components get no disable call here, since RemoveFromManager makes theirs. A state
    // machine behaviour qualifies by the same test that lets AwakeFromLoad enable it: one that is
    // not shared between animators and sits in a persistent host was not enabled there, so it
    // gives false here.
    const bool disables = cache->isStateMachineBehaviour == 0 ? scriptable : (cache->sharedBetweenAnimators != 0 || !host->IsPersistent());
    if (!disables)
        return IsAlive(instance);
    // Both looked up first: OnDisable may destroy the host and this reference.
    ScriptingMethodPtr disable = GetMethod(kOnDisable);
    ScriptingMethodPtr disableInternal = GetMethod(kOnDisableInternal);
    if (disable != nullptr)
        behaviour->CallBuiltinMethod(disable);
    if (disableInternal != nullptr && IsAlive(instance))
        behaviour->CallBuiltinMethod(disableInternal);
    return IsAlive(instance);
}

// The manager lists a behaviour belongs to depend on which methods its class has, so it is taken
// out under the old class and put back under the new one. A new class with an Update method joins
// the update list even if the old class had none. Doing it in this order also sends OnDisable to
// the old instance and OnEnable to the new one.
void ManagedMonoBehaviourRef::RebuildInstance(Object* host, ScriptingClassPtr klass, ScriptingObjectPtr instance)
{
    MonoBehaviour* behaviour = host != nullptr && host->Is<MonoBehaviour>() ? static_cast<MonoBehaviour*>(host) : nullptr;
    const bool inManagers = behaviour != nullptr && behaviour->IsAddedToManager();
    if (inManagers)
        behaviour->RemoveFromManager();
    ObjectStoredSerializableManagedRef::RebuildInstance(host, klass, instance);
    if (inManagers)
        behaviour->AddToManager();
}

void ManagedMonoBehaviourRef::ValidateScript(Object* host)
{
    // Warns only while playing, and only if the reference did not resolve to a class.
    if (!IsWorldPlaying() || GetClass() != nullptr)
        return;
    const Zeruz::Component* component = host != nullptr && host->Is<Zeruz::Component>() ? static_cast<const Zeruz::Component*>(host) : nullptr;
    const GameObject* go = component != nullptr ? component->GetGameObjectPtr() : nullptr;
    const char* name = go != nullptr ? go->GetName() : nullptr;
    const core::string text = Format("The referenced script on this Behaviour (Game Object '%s') is missing!",
                                     name != nullptr && *name != '\0' ? name : "<null>");
    DebugStringToFile(text.c_str(), 0, __FILE__, __LINE__, kScriptingWarning, host != nullptr ? host->GetInstanceID() : 0);
}

std::string ManagedMonoBehaviourRef::GetInvalidScriptMessage() const
{
    const std::string name = GetScriptFullClassName();
    return BehaviourInvalidScriptMessage(GetScriptType(), core::string(name.c_str(), name.size(), kMemString)).c_str();
}

bool ManagedMonoBehaviourRef::CanAssignScript(Object* host, int32_t scriptInstanceID)
{
    const Zeruz::Component* component = host != nullptr && host->Is<Zeruz::Component>() ? static_cast<const Zeruz::Component*>(host) : nullptr;
    // The first argument tells whether the host is a component attached to a game object; a host
    // of another kind, or none, counts as not attached.
    return BehaviourCanAssignScript(component != nullptr && component->GetGameObjectPtr() != nullptr, GetScriptInstanceID(), scriptInstanceID);
}

bool ManagedMonoBehaviourRef::CanInstantiate(const MonoScript* script, ScriptingClassPtr klass)
{
    return CanInstantiateScript(script, klass != nullptr ? ScriptingClassGetName(klass) : "");
}

bool ManagedMonoBehaviourRef::IsValidScriptType(const Object*, int32_t scriptType) const
{
    return IsValidBehaviourScriptType(scriptType);
}

void ManagedMonoBehaviourRef::SetScriptCache(MonoScriptCache* cache)
{
    ObjectStoredSerializableManagedRef::SetScriptCache(cache);
    // A borrowed pointer into the cache's own array, refreshed with each change of cache. It holds
    // only while that cache lives and its array is not resized. A cache without methods gives
    // null, the same as no cache.
    m_Methods = cache != nullptr && cache->methods.size() != 0 ? cache->methods.data() : nullptr;
}

// --- the behaviour ----------------------------------------------------------------------------

MonoBehaviour::MonoBehaviour(MemLabelId label)
    : Behaviour(label), m_Name(label), m_UpdateNode(this), m_FixedUpdateNode(this), m_LateUpdateNode(this), m_RenderObjectNode(this), m_GUINode(this)
{
}

MonoBehaviour::~MonoBehaviour()
{
    // The list nodes are members of this object, so one left linked would leave a manager's list
    // pointing into freed memory.
    UnlinkFromManagers();
    // A behaviour freed without being registered (a load that gave up on it)
    // still carries its ID here; a destroyed one gave its waits up already.
    if (GetInstanceID() != 0)
        DropDeferredScriptReferences(GetInstanceID());
}

// Looks at the game object alone. The enabled flag is a separate condition, which callers test
// with GetEnabled where it matters. A behaviour without a game object is never active.
bool MonoBehaviour::IsActive() const
{
    return m_GameObject != nullptr && m_GameObject->IsActive();
}

// An attached component goes by its game object's name; the stored m_Name shows only when there is
// no game object.
const char* MonoBehaviour::GetName() const
{
    return m_GameObject != nullptr ? m_GameObject->GetName() : m_Name.c_str();
}

void MonoBehaviour::SetName(const char* name)
{
    // Renaming an attached component renames the whole game object and leaves m_Name as it was.
    if (m_GameObject != nullptr)
        m_GameObject->SetName(name);
    else
        m_Name = name != nullptr ? name : "";
}

std::string MonoBehaviour::GetScriptClassName() const
{
    return m_Script.GetScriptClassName();
}

bool MonoBehaviour::IsScriptableObjectType() const
{
    const int32_t type = m_Script.GetScriptType();
    // Without a script cache the answer is no, whatever type the script reports.
    return m_Script.GetCache() != nullptr && (type == kScriptTypeScriptableObject || type == kScriptTypeEditorScriptableObject);
}

void MonoBehaviour::SetScript(MonoScript* script)
{
    // Null leaves the present script in place and does not clear it.
    if (script == nullptr)
        return;
    m_Script.SetScript(this, script->GetInstanceID(), nullptr);
}

void MonoBehaviour::SetScriptClass(ScriptingClassPtr klass)
{
    AdoptScriptInstance(klass, nullptr);
}

// Binds a class by the first way that works: a registered script asset for the class, a script
// created for it, or the class alone. The first two record a script instance ID in the reference.
// A null instance leaves the making of one to the reference.
void MonoBehaviour::AdoptScriptInstance(ScriptingClassPtr klass, ScriptingObjectPtr instance)
{
    if (klass == nullptr)
        return;
    MonoScript* script = nullptr;
    if (MonoManager* manager = GetMonoManagerPtr())
        script = FindMonoScriptForClass(manager->m_Scripts.data(), manager->m_Scripts.size(), klass);
    if (script == nullptr)
        script = CreateMonoScriptForClass(klass);
    if (script != nullptr && script->GetScriptCache() != nullptr)
    {
        m_Script.SetScript(this, script->GetInstanceID(), instance);
        return;
    }
    // Without a script asset the class is bound directly.
    m_Script.RebuildInstance(this, klass, instance);
}

size_t MonoBehaviour::GetCoroutineCount() const
{
    size_t n = 0;
    // The list is circular with m_Coroutines itself as its end marker. A null next pointer means
    // nothing was ever linked, which counts as zero.
    for (const CoroutineListLinks* l = m_Coroutines.next; l != nullptr && l != &m_Coroutines; l = l->next)
        ++n;
    return n;
}

// Reached from RemoveFromManager, CleanupBeforeDestroy and the destructor, so a node may be
// unlinked already, or never have been linked, when this runs.
void MonoBehaviour::UnlinkFromManagers()
{
    m_UpdateNode.RemoveFromList();
    m_FixedUpdateNode.RemoveFromList();
    m_LateUpdateNode.RemoveFromList();
    m_RenderObjectNode.RemoveFromList();
    m_GUINode.RemoveFromList();
}

FMOD::DSP* MonoBehaviour::GetOrCreateDSP()
{
    IAudio* audio = GetAudioModuleInterface();
    if (audio == nullptr)
        return nullptr;
    // The filter is made on first demand, and only for an active behaviour whose script has an
    // OnAudioFilterRead method. While either condition fails the result is null and a later call
    // tries again. Once the filter exists the conditions are not tested any more.
    if (m_AudioCustomFilter == nullptr)
    {
        if (m_Script.GetMethod(kOnAudioFilterRead) == nullptr || !IsActive())
            return nullptr;
        m_AudioCustomFilter = audio->CreateCustomFilter(this);
        if (m_AudioCustomFilter == nullptr)
            return nullptr;
        // Made after the behaviour was enabled: the unit follows it now.
        if (FMOD::DSP* dsp = audio->GetCustomFilterDSP(m_AudioCustomFilter))
            audio->SetDSPBypass(dsp, !(GetEnabled() && IsAddedToManager()));
    }
    return audio->GetOrCreateCustomFilterDSP(m_AudioCustomFilter);
}

// Looks up and never creates, so AddToManager and RemoveFromManager can switch the bypass without
// bringing a filter into being for scripts that were never asked for one.
FMOD::DSP* MonoBehaviour::GetDSP() const
{
    IAudio* audio = GetAudioModuleInterface();
    if (audio == nullptr || m_AudioCustomFilter == nullptr)
        return nullptr;
    return audio->GetCustomFilterDSP(m_AudioCustomFilter);
}

void MonoBehaviour::CleanupBeforeDestroy()
{
    if (m_AudioCustomFilter != nullptr)
    {
        if (IAudio* audio = GetAudioModuleInterface())
            audio->DestroyCustomFilter(m_AudioCustomFilter);
        // Cleared even when the audio module is gone, so that GetDSP returns null from here on.
        m_AudioCustomFilter = nullptr;
    }
    UnlinkFromManagers();
    // Records still listed would point back at this behaviour (a wait on
    // another behaviour's coroutine, a handle kept by a script): take them
    // off before the behaviour goes.
    StopAllCoroutines();
    // References still waiting for this component's instance never get it.
    DropDeferredScriptReferences(GetInstanceID());
    // The reference is handed this behaviour as its host, so it is released while the base part is
    // still intact, after the coroutines have been taken off.
    m_Script.Release(this);
    Behaviour::CleanupBeforeDestroy();
}

void MonoBehaviour::AfterReset()
{
    Behaviour::AfterReset();
    // The reset hook ("Reset") runs only outside play; the player always plays.
    ScriptingObjectPtr instance = GetInstance();
    if (instance != nullptr && !IsWorldPlaying())
        if (ScriptingMethodPtr reset = FindScriptingMethodInHierarchy(GetScriptClass(), "Reset", kSearchNoParameters))
            CallBuiltinMethod(reset);
}

// True means only that the script did not throw. It says nothing about whether the behaviour still
// exists, so callers with more to do ask IsAlive as well. The method must not be null; callers
// look it up and test it first.
bool MonoBehaviour::CallBuiltinMethod(ScriptingMethodPtr method)
{
    ScriptingExceptionPtr exception = nullptr;
    InvokeOn(GetInstance(), method, GetInstanceID(), &exception);
    return exception == nullptr;
}

void MonoBehaviour::CallAwake()
{
    // Set before any script code runs, so that an Awake which leads back into AddToManager or
    // AwakeFromLoad does not run a second time.
    m_DidAwake = 1;
    ScriptingObjectPtr instance = GetInstance();
    if (ScriptingMethodPtr internalAwake = m_Script.GetMethod(kInternalAwake))
        CallBuiltinMethod(internalAwake);
    if (!IsAlive(instance))
        return;
    // An Awake that throws disables the behaviour. AddToManager then finds it disabled and leaves
    // out OnEnable. An exception in the internal awake method has no such effect.
    if (ScriptingMethodPtr awake = m_Script.GetMethod(kAwake))
        if (!CallBuiltinMethod(awake) && IsAlive(instance))
            SetEnabled(false);
}

// Runs the script's Main and then its Start, once in the behaviour's life. The scheduled call and
// the per-frame entries all come through here, so whichever arrives first does the work and the
// others return at once. Either method may return an enumerator, which then starts as a coroutine.
void MonoBehaviour::RunStartMethods()
{
    if (m_DidStart != 0)
        return;
    // Set first, so that a start method that triggers another entry does not start the behaviour
    // again.
    m_DidStart = 1;
    ScriptingObjectPtr instance = GetInstance();
    if (ScriptingMethodPtr main = m_Script.GetMethod(kCoroutineMain))
    {
        CallMethodOrCoroutine(main, nullptr);
        if (!IsAlive(instance))
            return;
    }
    if (ScriptingMethodPtr start = m_Script.GetMethod(kCoroutineStart))
        CallMethodOrCoroutine(start, nullptr);
}

// The render manager's walk of its OnRenderObject list.
static void CallRenderObjectOf(Behaviour& behaviour)
{
    // AddToManager passes this function together with the behaviour's own node, so the cast holds.
    static_cast<MonoBehaviour&>(behaviour).CallOnRenderObject();
}

// The object is null when the behaviour went away before the call came due, and the call then does
// nothing.
int RunStartMethodsCallback(Object* object, void*)
{
    if (object != nullptr && object->Is<MonoBehaviour>())
        static_cast<MonoBehaviour*>(object)->RunStartMethods();
    return 0;
}

// The index is a slot of the script's method table, such as kUpdate. The start methods run first,
// so no update reaches a script before its Start.
void MonoBehaviour::CallBehaviourUpdateMethod(int index)
{
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr || m_Script.IsStateMachineBehaviour())
        return;
    RunStartMethods();
    if (!IsAlive(instance))
        return;
    ScriptingMethodPtr method = m_Script.GetMethod(index);
    // Activity is asked after the start methods, since these may have deactivated the game object.
    if (method != nullptr && IsActive())
        CallBuiltinMethod(method);
}

void MonoBehaviour::CallOnRenderObject()
{
    // State machine behaviours need no test here: AddToManager returns before it links them.
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr)
        return;
    RunStartMethods();
    if (!IsAlive(instance))
        return;
    if (ScriptingMethodPtr method = m_Script.GetMethod(kOnRenderObject))
        if (IsActive())
            CallBuiltinMethod(method);
}

void MonoBehaviour::SetImageFilterHooks(ImageFilterHook add, ImageFilterHook remove)
{
    g_AddImageFilterHook = add;
    g_RemoveImageFilterHook = remove;
}

void MonoBehaviour::RenderImageFilter(Object* source, Object* destination)
{
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr || m_Script.IsStateMachineBehaviour())
        return;
    RunStartMethods();
    if (!IsAlive(instance))
        return;
    ScriptingMethodPtr method = m_Script.GetMethod(kOnRenderImage);
    if (method == nullptr)
        return;
    ScriptingInvocation call(instance, method);
    call.contextInstanceID = GetInstanceID();
    // A null source or destination is passed on to the script as a null argument, so the handler
    // always gets both parameters.
    call.AddObject(source != nullptr ? GetOrCreateScriptingWrapper(source) : nullptr);
    call.AddObject(destination != nullptr ? GetOrCreateScriptingWrapper(destination) : nullptr);
    ScriptingExceptionPtr exception = nullptr;
    InvokeScriptingMethod(call, &exception, false);
}

// Links the behaviour, then awakes and enables it. Linking comes before any awake or enable call,
// so if one of these disables or destroys the behaviour, the removal finds its nodes in the lists
// and can take them out. State machine behaviours and behaviours without an instance are not
// linked at all.
void MonoBehaviour::AddToManager()
{
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr || m_Script.IsStateMachineBehaviour())
        return;
    if (FMOD::DSP* dsp = GetDSP())
        GetAudioModuleInterface()->SetDSPBypass(dsp, false);
    const int32_t id = GetInstanceID();
    // The delayed call brings Start to scripts that have no per-frame method to trigger it. If a
    // per-frame call comes first, m_DidStart turns the scheduled one into a no-op. The behaviour
    // is named by ID, not by pointer, so it may be destroyed in between.
    if (m_Script.GetMethod(kCoroutineStart) != nullptr || m_Script.GetMethod(kCoroutineMain) != nullptr)
        if (DelayedCallManager* calls = DelayedCallManager::Instance())
            calls->Schedule(&RunStartMethodsCallback, id, nullptr, nullptr, kStartCallModes, kStartCallDelay, 0.0f);

    // The script's execution order places it within the three update lists. The render-object and
    // GUI lists are given no order.
    const int32_t order = m_Script.GetExecutionOrder();
    if (m_Script.GetMethod(kUpdate) != nullptr)
        BehaviourManager::Instance().AddBehaviour(m_UpdateNode, order);
    if (m_Script.GetMethod(kFixedUpdate) != nullptr)
        FixedBehaviourManager::Instance().AddBehaviour(m_FixedUpdateNode, order);
    if (m_Script.GetMethod(kLateUpdate) != nullptr)
        LateBehaviourManager::Instance().AddBehaviour(m_LateUpdateNode, order);
    if (m_Script.GetMethod(kOnRenderObject) != nullptr)
        RenderObjectBehaviourManager::Instance().Add(m_RenderObjectNode, &CallRenderObjectOf);
    if (m_Script.GetMethod(kOnGUI) != nullptr)
    {
        if (IIMGUI* gui = GetIMGUIModuleInterface())
        {
            m_GUIDisplayMask = gui->GetOnGUITargetDisplays(m_Script.GetClass());
            gui->AddGUIBehaviour(m_GUINode);
        }
        else
            PrintConsole("OnGUI function detected on MonoBehaviour, but not called, because IMGUI module is stripped.\n");
    }

    // A behaviour that is enabled again has awoken before and goes straight to its enable methods.
    if (m_DidAwake == 0)
    {
        CallAwake();
        // An Awake that turned the behaviour off, or threw, ends the sequence here, so OnEnable is
        // not sent to a disabled script.
        if (!IsAlive(instance) || !GetEnabled())
            return;
    }
    if (IsActive())
    {
        if (ScriptingMethodPtr enableInternal = m_Script.GetMethod(kOnEnableInternal))
        {
            CallBuiltinMethod(enableInternal);
            if (!IsAlive(instance))
                return;
        }
        if (ScriptingMethodPtr enable = m_Script.GetMethod(kOnEnable))
        {
            // Asked again because the internal enable method may have deactivated the game object.
            if (IsActive())
                CallBuiltinMethod(enable);
            if (!IsAlive(instance) || !GetEnabled())
                return;
        }
    }
    // Comes last, so a script that was destroyed or disabled while enabling is not registered as
    // an image filter.
    if (g_AddImageFilterHook != nullptr && m_Script.GetMethod(kOnRenderImage) != nullptr)
        g_AddImageFilterHook(*this);
}

bool MonoBehaviour::DoGUI(int layoutMode, int skinMode, int displayIndex)
{
    ScriptingObjectPtr instance = GetInstance();
    ScriptingMethodPtr onGUI = m_Script.GetMethod(kOnGUI);
    IIMGUI* gui = GetIMGUIModuleInterface();
    // False when there is nothing to draw with: no instance, no OnGUI method or no IMGUI module.
    if (instance == nullptr || onGUI == nullptr || gui == nullptr)
        return false;
    // A behaviour drawn before its start ran runs its start first.
    if (m_DidStart == 0)
    {
        RunStartMethods();
        if (!IsAlive(instance))
            return false;
    }
    return gui->DoGUI(displayIndex, m_GUIControlIDs, layoutMode, skinMode, onGUI, GetInstanceID());
}

// The behaviour leaves the lists before its disable methods run, so OnDisable already sees it
// unlinked. Coroutines are not stopped here; Deactivate does that.
void MonoBehaviour::RemoveFromManager()
{
    UnlinkFromManagers();
    if (FMOD::DSP* dsp = GetDSP())
        GetAudioModuleInterface()->SetDSPBypass(dsp, true);
    if (g_RemoveImageFilterHook != nullptr && GetInstance() != nullptr && m_Script.GetMethod(kOnRenderImage) != nullptr)
        g_RemoveImageFilterHook(*this);
    if (m_Script.IsStateMachineBehaviour())
        return;
    ScriptingObjectPtr instance = GetInstance();
    // The ID and the start test are taken before the disable methods run, since these may destroy
    // the behaviour.
    const int32_t id = GetInstanceID();
    const bool hasStart = m_Script.GetMethod(kCoroutineStart) != nullptr || m_Script.GetMethod(kCoroutineMain) != nullptr;
    // A behaviour that never awoke was never enabled, so it gets no disable call either. OnDisable
    // precedes the internal method, the mirror image of enabling.
    if (IsAlive(instance) && m_DidAwake != 0)
    {
        if (ScriptingMethodPtr disable = m_Script.GetMethod(kOnDisable))
            CallBuiltinMethod(disable);
        if (IsAlive(instance))
            if (ScriptingMethodPtr disableInternal = m_Script.GetMethod(kOnDisableInternal))
                CallBuiltinMethod(disableInternal);
    }
    // Takes back a start call that has not come due. Adding the behaviour again schedules a new
    // one, so a Start that has not run yet is put off and not lost.
    if (IsAlive(instance) && hasStart)
        if (DelayedCallManager* calls = DelayedCallManager::Instance())
            calls->Cancel(id, &RunStartMethodsCallback, nullptr, nullptr);
}

void MonoBehaviour::Deactivate(int operation)
{
    // RemoveFromManager leaves coroutines running; deactivation is what ends them.
    StopAllCoroutines();
    Behaviour::Deactivate(operation);
}

// Awakes scripts that AddToManager would not awake, then hands on to the base class. Without an
// instance there is nothing to call and only the base class runs.
void MonoBehaviour::AwakeFromLoad(int awakeMode)
{
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr)
    {
        Behaviour::AwakeFromLoad(awakeMode);
        return;
    }
    const bool stateMachine = m_Script.IsStateMachineBehaviour();
    // With this bit of the mode set, an active script is told through its
    // kOnDidApplyAnimationProperties method before anything else happens.
    if ((awakeMode & 0x10) != 0 && IsActive() && !stateMachine)
        if (ScriptingMethodPtr applied = m_Script.GetMethod(kOnDidApplyAnimationProperties))
        {
            CallBuiltinMethod(applied);
            if (!IsAlive(instance))
                return;
        }
    // An enabled component on an active game object is not awoken here. AddToManager does it, with
    // OnEnable directly after.
    if (!stateMachine && GetEnabled() && IsActive())
    {
        Behaviour::AwakeFromLoad(awakeMode);
        return;
    }
    const MonoScriptCache* cache = m_Script.GetCache();
    const bool scriptable = IsScriptableObjectType();
    // Three cases that still need Awake. For a disabled component on an active game object the
    // test above fails on GetEnabled, so a is true while b and c are false: it gets Awake now and
    // OnEnable only when it is enabled. Case b is a scriptable object. Case c is an enabled state
    // machine behaviour that is shared between animators or not persistent. The m_DidAwake test
    // keeps a later load from repeating any of them.
    const bool a = !stateMachine && m_DidAwake == 0 && IsActive();
    const bool b = !stateMachine && m_DidAwake == 0 && scriptable;
    const bool c = stateMachine && m_DidAwake == 0 && GetEnabled() &&
                   ((cache != nullptr && cache->sharedBetweenAnimators != 0) || !IsPersistent());
    if (a || b || c)
    {
        CallAwake();
        if (!IsAlive(instance))
            return;
    }
    // Scriptable objects and state machine behaviours get OnEnable here because AddToManager would
    // not send it: it returns early for state machine behaviours, and its IsActive test fails
    // without a game object.
    if (b || c)
    {
        if (ScriptingMethodPtr enableInternal = m_Script.GetMethod(kOnEnableInternal))
            CallBuiltinMethod(enableInternal);
        if (IsAlive(instance))
            if (ScriptingMethodPtr enable = m_Script.GetMethod(kOnEnable))
                CallBuiltinMethod(enable);
        if (!IsAlive(instance))
            return;
    }
    Behaviour::AwakeFromLoad(awakeMode);
}

void MonoBehaviour::WillDestroyComponent()
{
    // A script's OnDestroy can ask for the destruction of the same object again. That second entry
    // is reported and refused, so OnDestroy does not run twice.
    if (m_IsDestroying != 0)
    {
        LogFor(core::string("DestroyImmediate should not be called on the same game object when destroying a MonoBehaviour"), kError, this);
        return;
    }
    m_IsDestroying = 1;
    ScriptingObjectPtr instance = GetInstance();
    // A script that never awoke is not told of its end either.
    if (instance == nullptr || m_DidAwake == 0)
        return;
    // Components get their disable calls from RemoveFromManager; a scriptable object gets them
    // here, ahead of OnDestroy.
    if (IsScriptableObjectType())
    {
        if (ScriptingMethodPtr disable = m_Script.GetMethod(kOnDisable))
            CallBuiltinMethod(disable);
        if (IsAlive(instance))
            if (ScriptingMethodPtr disableInternal = m_Script.GetMethod(kOnDisableInternal))
                CallBuiltinMethod(disableInternal);
    }
    if (IsAlive(instance))
        if (ScriptingMethodPtr destroy = m_Script.GetMethod(kOnDestroy))
            CallBuiltinMethod(destroy);
}

uint32_t MonoBehaviour::GetSupportedMessages() const
{
    if (GetInstance() == nullptr || m_Script.GetCache() == nullptr)
        return 0;
    uint32_t mask = 0;
    // The loop ends at the first index without a message. Slots of the method table from
    // kBuiltinScriptMethodsUsed on follow the message indices, so message i has its handler at
    // kBuiltinScriptMethodsUsed + i. Only messages that go to scripts and are tracked for them
    // count.
    for (int i = 0; const MessageIdentifier* message = GetMessageByIndex(i); ++i)
    {
        const int options = message->options;
        if ((options & MessageIdentifier::kSendToScripts) == 0 || (options & MessageIdentifier::kTrackedInScriptMask) == 0)
            continue;
        // The bit is the message index modulo 32, so index 37 sets bit 5. Messages whose indices
        // lie 32 apart share a bit, and a set bit means that at least one of them has a handler.
        if (m_Script.GetMethod(kBuiltinScriptMethodsUsed + i) != nullptr)
            mask |= 1u << (static_cast<uint32_t>(message->messageIndex) % 32u);
    }
    return mask;
}

// --- calls by handle and by name ---------------------------------------------------------------

ScriptingObjectPtr MonoBehaviour::InvokeMethodWithArgument(ScriptingMethodPtr method, ScriptingObjectPtr argument, ScriptingExceptionPtr* exception)
{
    // Callers that do not care about the exception may pass null; the rest of the function can
    // then write through the pointer without testing it.
    ScriptingExceptionPtr local = nullptr;
    if (exception == nullptr)
        exception = &local;
    *exception = nullptr;
    ScriptingObjectPtr instance = GetInstance();
    ScriptingInvocation call(instance, method);
    call.contextInstanceID = GetInstanceID();
    // The exception is handed back and not logged by the invocation; CallMethodOrCoroutine does
    // the logging.
    call.logException = false;
    const int n = ScriptingMethodGetParamCount(method);
    // With no parameters the method is called and any argument ignored. One parameter needs a
    // non-null argument. Two or more fail even with an argument, as there is only one to give. A
    // failure is logged against this behaviour and returns null without setting an exception.
    if (n > 0 && (argument == nullptr || n > 1))
    {
        const std::string className = GetScriptClassName();
        const core::string text = Format("Failed to call function %s of class %s\n", ScriptingMethodGetName(method), className.c_str());
        const core::string detail = argument == nullptr
            ? Format("Calling function %s with no parameters but the function requires %d.", ScriptingMethodGetName(method), n)
            : Format("Calling function %s with 1 parameter but the function requires %d.", ScriptingMethodGetName(method), n);
        const std::string message = std::string(text.c_str()) + detail.c_str();
        DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kError, GetInstanceID());
        return nullptr;
    }
    // The argument is not null here, since a one-parameter call without one has returned above.
    if (n == 1)
    {
        ScriptingTypePtr parameter = ScriptingMethodGetParamType(method, 0);
        const int k = ScriptingTypeGetKind(parameter);
        ScriptingClassPtr parameterClass = ScriptingTypeGetClassOrElementClass(parameter);
        ScriptingClassPtr argumentClass = ScriptingObjectGetClass(argument);
        const int a = ScriptingTypeGetKind(ScriptingClassGetType(argumentClass));
        bool added = false;
        // The range test relies on the primitive kinds lying between Boolean and R8. Equal kinds
        // pass unchanged, and int32, float and double convert into each other. Other pairs, such
        // as a 16-bit integer for an int32 parameter, are left to the call by name below.
        if (k >= rt::kTypeBoolean && k <= rt::kTypeR8)
        {
            const void* value = ScriptingObjectUnbox(argument);
            if (a == k)
            {
                call.AddStruct(const_cast<void*>(value));
                added = true;
            }
            else if (k == rt::kTypeR8 && (a == rt::kTypeR4 || a == rt::kTypeI4))
            {
                // The boxed value is read by its own kind and widened to double: an int32 of 3
                // arrives as 3.0.
                double d = a == rt::kTypeR4 ? static_cast<double>(*static_cast<const float*>(value)) : static_cast<double>(*static_cast<const int32_t*>(value));
                call.AddDouble(d);
                added = true;
            }
            else if (k == rt::kTypeR4 && (a == rt::kTypeR8 || a == rt::kTypeI4))
            {
                float f = a == rt::kTypeR8 ? static_cast<float>(*static_cast<const double*>(value)) : static_cast<float>(*static_cast<const int32_t*>(value));
                call.AddFloat(f);
                added = true;
            }
            else if (k == rt::kTypeI4 && (a == rt::kTypeR8 || a == rt::kTypeR4))
            {
                // Toward zero, as a cast does.
                int32_t i = a == rt::kTypeR8 ? static_cast<int32_t>(*static_cast<const double*>(value)) : static_cast<int32_t>(*static_cast<const float*>(value));
                call.AddInt(i);
                added = true;
            }
        }
        else if (k == rt::kTypeString)
        {
            if (a == rt::kTypeString)
            {
                call.AddObject(argument);
                added = true;
            }
        }
        else if (k == rt::kTypeObject)
        {
            call.AddObject(argument);
            added = true;
        }
        else if (k == rt::kTypeValueType)
        {
            // Structures have no conversion, so the class must be the very same one.
            if (argumentClass == parameterClass)
            {
                call.AddStruct(ScriptingObjectUnbox(argument));
                added = true;
            }
        }
        else if (k == rt::kTypeClass)
        {
            // A derived object fits a parameter of its base class; an unrelated class goes to the
            // call by name.
            if (argumentClass == parameterClass || ScriptingClassIsSubclassOf(argumentClass, parameterClass))
            {
                call.AddObject(argument);
                added = true;
            }
        }
        if (!added)
        {
            // The managed side matches the argument by name, or says why not.
            ScriptingInvocation byName(GetCoreScriptingClasses().SetupCoroutine_InvokeMember);
            byName.contextInstanceID = GetInstanceID();
            byName.logException = false;
            byName.AddObject(instance);
            byName.AddStringObject(ScriptingStringNewFromCString(ScriptingMethodGetName(method)));
            byName.AddObject(argument);
            return InvokeScriptingMethod(byName, exception, false);
        }
    }
    return InvokeScriptingMethod(call, exception, false);
}

// Calls a script method and, if it returns an object, tries to start that as a coroutine. Returns
// the coroutine's record, or null if the method threw, returned nothing or destroyed the
// behaviour. ID and instance are read first because neither may be fetched from the behaviour once
// the script has run.
CoroutineRecord* MonoBehaviour::CallMethodOrCoroutine(ScriptingMethodPtr method, ScriptingObjectPtr argument)
{
    const int32_t id = GetInstanceID();
    ScriptingObjectPtr instance = GetInstance();
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = InvokeMethodWithArgument(method, argument, &exception);
    if (exception != nullptr)
    {
        LogScriptingException(exception, id, nullptr, true);
        if (AreScriptExceptionsFatal())
            RuntimeUnhandledException(exception);
        return nullptr;
    }
    // An enumerator whose owner was destroyed during the call is never started.
    if (result == nullptr || !IsAlive(instance))
        return nullptr;
    return TryStartCoroutineFromResult(method, result);
}

// True tells that a parameterless method of this name was found and called, not that it ran
// without an exception.
bool MonoBehaviour::CallMethodByName(const char* name)
{
    ScriptingClassPtr klass = GetScriptClass();
    ScriptingMethodPtr method = klass != nullptr && name != nullptr ? FindScriptingMethodInHierarchy(klass, name, kSearchNoParameters) : nullptr;
    if (method == nullptr)
        return false;
    CallBuiltinMethod(method);
    return true;
}

// Tells whether a handler exists, without regard to whether the behaviour is enabled.
// HandleNativeMessage makes that test at delivery.
bool MonoBehaviour::CanHandleNativeMessage(void* receiver, int messageIndex, MessageData&)
{
    MonoBehaviour* self = static_cast<MonoBehaviour*>(receiver);
    return self->GetInstance() != nullptr && self->m_Script.GetMethod(kBuiltinScriptMethodsUsed + messageIndex) != nullptr;
}

// Delivers one native message: finds the handler by message index, turns the native payload into a
// managed argument, invokes, and starts a returned enumerator as a coroutine. A message without a
// handler is dropped silently.
void MonoBehaviour::HandleNativeMessage(void* receiver, int messageIndex, MessageData& data)
{
    MonoBehaviour* self = static_cast<MonoBehaviour*>(receiver);
    ScriptingObjectPtr instance = self->GetInstance();
    if (instance == nullptr || self->m_Script.IsStateMachineBehaviour() || self->m_Script.GetMethodTable() == nullptr)
        return;
    ScriptingMethodPtr method = self->m_Script.GetMethod(kBuiltinScriptMethodsUsed + messageIndex);
    const MessageIdentifier* message = GetMessageByIndex(messageIndex);
    if (method == nullptr || message == nullptr)
        return;
    // A disabled behaviour still gets messages that lack this option.
    if (!self->GetEnabled() && (message->options & MessageIdentifier::kDontSendToDisabled) != 0)
        return;
    const int32_t id = self->GetInstanceID();
    ScriptingInvocation call(instance, method);
    call.contextInstanceID = id;
    MessageParameterTypes& types = GetMessageParameterTypes();
    const RuntimeTypeRecord* type = data.type;
    // The argument is built only for a handler that takes one, which saves making a managed object
    // that would be thrown away.
    const bool wantsArgument = ScriptingMethodGetParamCount(method) > 0;
    // Parameter types are told apart by the address of their type record. A bool travels as a
    // 32-bit integer, and a type not listed here is taken to be a native object pointer, which is
    // passed as its wrapper.
    if (type != nullptr && wantsArgument)
    {
        if (type == &types.intType)
            call.AddInt(data.GetData<int32_t>());
        else if (type == &types.floatType)
            call.AddFloat(data.GetData<float>());
        else if (type == &types.boolType)
            call.AddBoolean(data.GetData<int32_t>() != 0);
        else if (type == &types.collisionType)
            call.AddObject(g_Converters != nullptr && g_Converters->collision != nullptr ? g_Converters->collision(data.GetData<void*>()) : nullptr);
        else if (type == &types.collision2DType)
            call.AddObject(g_Converters != nullptr && g_Converters->collision2D != nullptr ? g_Converters->collision2D(data.GetData<void*>()) : nullptr);
        else if (type == &types.monoObjectType)
        {
            ScriptingObjectPtr object = data.GetData<ScriptingObjectPtr>();
            ScriptingClassPtr expected = ScriptingTypeGetClassOrElementClass(ScriptingMethodGetParamType(method, 0));
            ScriptingClassPtr actual = ScriptingObjectGetClass(object);
            // A managed payload can be of a class the handler does not accept, so a mismatch is
            // logged and the call left out. Null fits any handler.
            if (object != nullptr && expected != nullptr && actual != expected && !ScriptingClassIsSubclassOf(actual, expected))
            {
                const core::string text = Format("%s couldn't be called because the expected parameter %s doesn't match %s.",
                                                 ScriptingMethodGetName(method), ScriptingClassGetName(expected), ScriptingClassGetName(actual));
                DebugStringToFile(text.c_str(), 0, __FILE__, __LINE__, kError, id);
                return;
            }
            call.AddObject(object);
        }
        else
            call.AddObject(GetOrCreateScriptingWrapper(data.GetData<Object*>()));
    }
    // A handler declared without the parameter is called without it.
    ScriptingInvocation::AdjustArgumentCount(call);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = InvokeScriptingMethod(call, &exception, false);
    // This is what lets a message handler be written as a coroutine. The handler may have
    // destroyed the behaviour, hence the IsAlive test before self is used again.
    if (exception == nullptr && result != nullptr && IsAlive(instance))
        self->TryStartCoroutineFromResult(method, result);
}

bool IsScriptBehaviourObject(const Object* object)
{
    return object != nullptr && object->GetInstanceID() != 0 && object->Is<MonoBehaviour>();
}

// --- per-type order table ----------------------------------------------------------------

namespace
{
// Indexed by the runtime type index.
dynamic_array<TypeOrderEntry>* g_TypeOrder = nullptr;
// Load order 21 and execution order 0 apply to a type that has no entry.
constexpr TypeOrderEntry kDefaultTypeOrder = {21, 0};

const TypeOrderEntry* TypeOrderOf(const RuntimeTypeRecord* type)
{
    // Null covers no table, no type, a type without an index and an index past the end; callers
    // then use the default. The pointer goes into a growing array, so it must not be kept across
    // SetTypeOrder.
    if (g_TypeOrder == nullptr || type == nullptr || type->runtimeTypeIndex == kRuntimeTypeIndexUnset ||
        type->runtimeTypeIndex >= g_TypeOrder->size())
        return nullptr;
    return &(*g_TypeOrder)[type->runtimeTypeIndex];
}
}  // namespace

void CreateTypeOrderTable()
{
    // SetTypeOrder calls this too, so an order can be set before the class is initialized. An
    // existing table and its entries are kept.
    if (g_TypeOrder != nullptr)
        return;
    g_TypeOrder = new dynamic_array<TypeOrderEntry>(kMemBaseObject);
    const RuntimeTypeRegistry* registry = GetRuntimeTypeRegistry();
    const int32_t count = registry != nullptr ? registry->GetRuntimeTypeCount() : 0;
    g_TypeOrder->resize_initialized(static_cast<size_t>(count > 0 ? count : 0), kDefaultTypeOrder);
}

void DestroyTypeOrderTable()
{
    delete g_TypeOrder;
    g_TypeOrder = nullptr;
}

int32_t GetTypeLoadOrder(const RuntimeTypeRecord* type)
{
    const TypeOrderEntry* entry = TypeOrderOf(type);
    return entry != nullptr ? entry->loadOrder : kDefaultTypeOrder.loadOrder;
}

void SetTypeOrder(const RuntimeTypeRecord* type, int32_t loadOrder, int32_t executionOrder)
{
    if (type == nullptr || type->runtimeTypeIndex == kRuntimeTypeIndexUnset)
        return;
    CreateTypeOrderTable();
    if (type->runtimeTypeIndex >= g_TypeOrder->size())
        g_TypeOrder->resize_initialized(type->runtimeTypeIndex + 1, TypeOrderEntry{0, 0});
    (*g_TypeOrder)[type->runtimeTypeIndex] = {loadOrder, executionOrder};
}

int32_t GetExecutionOrderFor(int32_t instanceID, const RuntimeTypeRecord* type)
{
    Object* object = instanceID != 0 ? Object::IDToPointer(instanceID) : nullptr;
    // Script behaviours all share one native type, so the order comes from the script's class and
    // the table is not consulted. Other objects, and IDs that are not loaded, go by the given
    // type.
    if (object != nullptr && object->Is<MonoBehaviour>())
        return static_cast<MonoBehaviour*>(object)->GetScriptReference().GetExecutionOrder();
    const TypeOrderEntry* entry = TypeOrderOf(type);
    return entry != nullptr ? entry->executionOrder : kDefaultTypeOrder.executionOrder;
}

int32_t GetExecutionOrderForInstanceID(int32_t instanceID)
{
    Object* object = instanceID != 0 ? Object::IDToPointer(instanceID) : nullptr;
    // An ID that resolves to no object sorts with order 0.
    return object != nullptr ? GetExecutionOrderFor(instanceID, object->GetType()) : 0;
}

bool CompareExecutionOrder(int32_t a, int32_t b)
{
    // Strictly less, as sorting needs: two objects of equal order compare false both ways.
    return GetExecutionOrderForInstanceID(a) < GetExecutionOrderForInstanceID(b);
}

bool MonoBehaviourPropertyBinding::AcceptsAttribute(const char* attribute, uint32_t flags) const
{
    // Only the enabled flag can be bound, and only with the lowest flag bit clear.
    return attribute != nullptr && std::strcmp(attribute, "m_Enabled") == 0 && (flags & 1u) == 0;
}

void GetRequiredComponentsOfScript(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& result)
{
    GetRequiredComponentClasses(klass, result);
}

// --- stored form ---------------------------------------------------------------------------

namespace
{
// The former keys a script class's fields declare (FormerlySerializedAs),
// as renames of its top-level fields (whose frame the reader names after
// the script class), built once per class.
const SerializedFieldRenameTable* FormerNamesOf(ScriptingClassPtr klass)
{
    // The map and its tables live until the program ends, so a returned table stays valid for any
    // reader holding it. A class without former names is remembered as null and not searched
    // again.
    static std::map<ScriptingClassPtr, SerializedFieldRenameTable*>* s_Tables = new std::map<ScriptingClassPtr, SerializedFieldRenameTable*>();
    auto it = s_Tables->find(klass);
    if (it != s_Tables->end())
        return it->second;
    SerializedFieldRenameTable* table = nullptr;
    // Fields of base classes are stored in the same frame as the class's own, so they are added
    // under the name of the class asked for. A base class field now called speed and formerly
    // velocity is entered as velocity to speed under the derived class's name.
    for (rt::RuntimeClass* k = klass; k != nullptr; k = k->parent)
        for (rt::RuntimeField* f : k->fields)
            for (const std::string& former : f->formerNames)
            {
                if (table == nullptr)
                    table = new SerializedFieldRenameTable();
                table->Add(klass->name.c_str(), former.c_str(), f->name.c_str());
            }
    (*s_Tables)[klass] = table;
    return table;
}
}  // namespace

// The order of these steps is the stored layout, so moving one would misread existing data. The
// script reference is transferred in two passes, and the first has to come before the name and the
// fields: it tells which script class the fields belong to, and GetScriptClass below depends on
// it.
template<class TransferFunction>
void MonoBehaviour::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    m_Script.Transfer(transfer, this, true);
    transfer.Transfer(m_Name, "m_Name", 0x80001);
    transfer.Align();
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryReader>)
    {
        // Stored data older than the script's fields is read under their
        // former keys; the reader's own renames come back afterwards.
        const SerializedFieldRenameTable* own = transfer.GetRenameTable();
        const SerializedFieldRenameTable* former = GetScriptClass() != nullptr ? FormerNamesOf(GetScriptClass()) : nullptr;
        // A reader that brings its own rename table keeps it; the class's former names are used
        // only when it has none.
        if (former != nullptr && own == nullptr)
            transfer.SetRenameTable(former);
        m_Script.Transfer(transfer, this, false);
        // Put back even when it is null. The reader goes on to other objects, to which this
        // class's renames must not apply.
        transfer.SetRenameTable(own);
    }
    else
        m_Script.Transfer(transfer, this, false);
}
ZERUZ_IMPLEMENT_TRANSFER(MonoBehaviour)

// --- class ----------------------------------------------------------------------------------

namespace
{
// Loading, activation and instantiation awake behaviours in execution
// order, each without the thread's scripting context.
const AwakeScriptingHooks kAwakeHooks = [] {
    AwakeScriptingHooks hooks;
    hooks.executionOrder = &GetExecutionOrderFor;
    hooks.getContext = &GetThreadScriptingPair;
    hooks.setContext = &SetThreadScriptingPair;
    return hooks;
}();

// The layout report names the script a behaviour's data was written for.
core::string ScriptNameOfBehaviour(const Object* object)
{
    if (object == nullptr || !object->Is<MonoBehaviour>())
        return core::string();
    // The accessor is not const, hence the cast; the reference is only read.
    const int32_t scriptID = const_cast<MonoBehaviour*>(static_cast<const MonoBehaviour*>(object))->GetManagedReference().GetScriptInstanceID();
    if (scriptID == 0)
        return core::string();
    // Taken before the lookup and held until the name has been read from the script.
    ObjectRegistryLock lock;
    Object* script = Object::IDToPointer(scriptID, true);
    return script != nullptr && script->Is<MonoScript>() ? static_cast<MonoScript*>(script)->GetScriptFullClassName() : core::string();
}

// Run by the class registration. What it installs is taken back by CleanupMonoBehaviourClass,
// apart from the message dispatch and the field renames.
void InitializeMonoBehaviourClass()
{
    SetAwakeScriptingHooks(&kAwakeHooks);
    SetScriptNameOfHostedObject(&ScriptNameOfBehaviour);
    MessageHandler::Get().SetScriptDispatch(TypeOf<MonoBehaviour>(), &MonoBehaviour::HandleNativeMessage, &MonoBehaviour::CanHandleNativeMessage);
    // Older data is read under today's field names.
    RegisterSerializedFieldRename("GUISkin", "customStyles", "m_CustomStyles");
    RegisterSerializedFieldRename("MonoBehaviour", "m_EditorClassIdentifier", "m_ScriptingClassIdentifier");
    CreateTypeOrderTable();
}

void CleanupMonoBehaviourClass()
{
    // The hooks come off before the order table goes, since the execution-order hook reads that
    // table.
    SetAwakeScriptingHooks(nullptr);
    SetScriptNameOfHostedObject(nullptr);
    DestroyTypeOrderTable();
}

IManagedObjectHost* HostOfBehaviour(Object* object)
{
    // The cast goes through MonoBehaviour so that the pointer is adjusted to its host base; a
    // direct reinterpretation of the object pointer could be off.
    return object != nullptr && object->Is<MonoBehaviour>() ? static_cast<MonoBehaviour*>(object) : nullptr;
}

// Marks the class a managed-object host, for the scripting host and for
// loading (script-backed objects awake after the other components).
RuntimeTypeAttribute g_HostAttributes[2];
}  // namespace

void RegisterMonoBehaviourClass()
{
    // Filled before RegisterObjectClass receives the array. The array is static, so its address
    // stays valid after this function returns.
    g_HostAttributes[0] = {GetManagedObjectHostAttributeType(), reinterpret_cast<const void*>(&HostOfBehaviour)};
    g_HostAttributes[1] = {GetManagedHostAttributeType(), reinterpret_cast<const void*>(&HostOfBehaviour)};
    RegisterObjectClass(&MonoBehaviour::s_TypeRecord, {"MonoBehaviour", "", 114, TypeOf<Behaviour>(), false, false},
                        &ProduceObjectOfClass<MonoBehaviour>, sizeof(MonoBehaviour), "Core", &InitializeMonoBehaviourClass, nullptr,
                        &CleanupMonoBehaviourClass, g_HostAttributes, 2);
}
