// MonoBehaviour: the engine component whose behaviour comes from a script
// class (and the carrier of scriptable-object instances, which have no game
// object).  It calls the script's builtin methods when the behaviour wakes,
// is enabled, started, updated by the three behaviour managers, disabled and
// destroyed; runs the script's coroutines; calls script methods by handle
// and by name; and receives the engine's native messages for its script.
//
// Every call into the script may destroy the behaviour: after each one the
// code re-checks that the managed instance still has its native object
// before touching the behaviour again.
//
// Thread rule: main thread only; nothing here locks.
#pragma once
#include <cstdint>
#include <string>

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/IMGUI/IMGUIInterface.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/SerializableManagedRef.h"
#include "Runtime/Strings/String.h"

class MonoScript;
struct CoroutineRecord;
class AudioCustomFilter;
namespace FMOD
{
class DSP;
}

// A behaviour's script: the script asset and the class's shared cache (in
// the base), the cache's method table, and the managed instance, which is
// the host behaviour's own wrapper.
class ManagedMonoBehaviourRef : public ObjectStoredSerializableManagedRef
{
public:
    using SerializableManagedRef::GetScriptFullClassName;
    using SerializableManagedRef::FindMethod;

    // The host's name, "(null)" without one.
    std::string GetScriptFullClassName(const Object* host) const override;
    // Lets the instance know it is disabled; whether it is still alive.
    bool PrepareRelease(Object* host) override;
    // Keeps the behaviour managers' lists in step with the new instance.
    void RebuildInstance(Object* host, ScriptingClassPtr klass, ScriptingObjectPtr instance) override;
    void ValidateScript(Object* host) override;
    std::string GetInvalidScriptMessage() const override;
    bool CanAssignScript(Object* host, int32_t scriptInstanceID) override;
    int32_t GetReferenceFlags() const override { return 0; }
    bool CanInstantiate(const MonoScript* script, ScriptingClassPtr klass) override;
    // Behaviours and scriptable objects only.
    bool IsValidScriptType(const Object* host, int32_t scriptType) const override;
    SerializableManagedRef* GetSerializableManagedRef() override { return this; }
    void SetScriptCache(MonoScriptCache* cache) override;

    MonoScriptCache* GetCache() const { return GetScriptCache(); }
    // The cached method table; null without a cache (a released cache
    // leaves the cached pointer behind until the next one is set).
    const ScriptingMethodPtr* GetMethodTable() const { return GetScriptCache() != nullptr ? m_Methods : nullptr; }
    ScriptingMethodPtr GetMethod(int slot) const { return GetScriptCache() != nullptr ? GetScriptCache()->GetMethod(slot) : nullptr; }
    bool IsStateMachineBehaviour() const { return GetScriptCache() != nullptr && GetScriptCache()->isStateMachineBehaviour != 0; }

private:
    const ScriptingMethodPtr* m_Methods = nullptr;
};

// The script side of an engine object whose managed instance comes from its
// script: its script reference, and the release of the instance.
struct IManagedObjectHost
{
    virtual SerializableManagedRef& GetManagedReference() = 0;
    virtual void ReleaseManagedInstance() = 0;

protected:
    ~IManagedObjectHost() = default;
};

// The intrusive list of a behaviour's running coroutines.
struct CoroutineListLinks
{
    CoroutineListLinks* previous = nullptr;
    CoroutineListLinks* next = nullptr;
    bool IsInList() const { return next != nullptr; }
};

// The conversions of native message arguments that other modules own: the
// managed collision of a native collision record, in 3D and 2D.  Null
// converters pass null.
struct NativeMessageArgumentConverters
{
    ScriptingObjectPtr (*collision)(void* nativeCollision) = nullptr;
    ScriptingObjectPtr (*collision2D)(void* nativeCollision) = nullptr;
};
void SetNativeMessageArgumentConverters(const NativeMessageArgumentConverters* converters);

class MonoBehaviour : public Behaviour, public IManagedObjectHost
{
    ZERUZ_OBJECT_TYPE(MonoBehaviour)
    ZERUZ_DECLARE_TRANSFER(MonoBehaviour)
public:
    explicit MonoBehaviour(MemLabelId label);
    ~MonoBehaviour() override;

    // Object.
    void CleanupBeforeDestroy() override;
    void AwakeFromLoad(int awakeMode) override;
    void AfterReset() override;
    bool IsScriptComponent() const override { return true; }
    const char* GetName() const override;
    void SetName(const char* name) override;
    bool HasManagedLayout() const override { return true; }
    bool HasInstanceDependentLayout() const override { return true; }

    // Component.
    uint32_t GetMessageMask() const override { return GetSupportedMessages(); }
    void PrepareForDestroy() override { WillDestroyComponent(); }
    void Deactivate(int operation) override;

    // Behaviour.
    void Update() override { CallBehaviourUpdateMethod(0); }
    void LateUpdate() override { CallBehaviourUpdateMethod(1); }
    void FixedUpdate() override { CallBehaviourUpdateMethod(2); }
    void AddToManager() override;
    void RemoveFromManager() override;

    // IManagedObjectHost.
    SerializableManagedRef& GetManagedReference() override { return m_Script; }
    // Drops the instance and the cache.
    void ReleaseManagedInstance() override { m_Script.Release(this); }

    // The script.  Both make the managed instance; the behaviour must not be
    // awake yet (call before adding it to a game object).
    void SetScript(MonoScript* script);
    // The class's script asset (found in the scripting manager's list or
    // made for it), so that copies find the class through it.
    void SetScriptClass(ScriptingClassPtr klass);
    // Binds the class as SetScriptClass does but takes the given managed
    // object (of exactly that class, not yet bound) as the instance.
    void AdoptScriptInstance(ScriptingClassPtr klass, ScriptingObjectPtr instance);
    ManagedMonoBehaviourRef& GetScriptReference() { return m_Script; }
    const ManagedMonoBehaviourRef& GetScriptReference() const { return m_Script; }
    ScriptingObjectPtr GetInstance() const { return GetCachedScriptingObject(); }
    ScriptingClassPtr GetScriptClass() const { return m_Script.GetClass(); }
    bool IsScriptableObjectType() const;
    // The script asset's class name, else the cached class's, else empty.
    std::string GetScriptClassName() const;

    // Lifecycle steps.
    void CallAwake();
    void RunStartMethods();
    void CallBehaviourUpdateMethod(int index);
    void CallOnRenderObject();
    // The "OnRenderImage" call of a camera's filter chain: Start first when
    // it has not run, then the method with the two textures' wrappers.
    void RenderImageFilter(Object* source, Object* destination);
    // Where a behaviour with "OnRenderImage" joins and leaves the filters of
    // its game object's camera (installed by the image filter code).
    typedef void (*ImageFilterHook)(MonoBehaviour& behaviour);
    static void SetImageFilterHooks(ImageFilterHook add, ImageFilterHook remove);
    // An instance call without arguments, exceptions logged against this
    // behaviour; true when nothing was thrown.
    bool CallBuiltinMethod(ScriptingMethodPtr method);
    uint32_t GetSupportedMessages() const;
    void WillDestroyComponent();

    // Calls by handle and by name.
    CoroutineRecord* CallMethodOrCoroutine(ScriptingMethodPtr method, ScriptingObjectPtr argument);
    ScriptingObjectPtr InvokeMethodWithArgument(ScriptingMethodPtr method, ScriptingObjectPtr argument, ScriptingExceptionPtr* exception);
    bool CallMethodByName(const char* name);

    // Native messages (the message handler's route for this class).
    static void HandleNativeMessage(void* receiver, int messageIndex, MessageData& data);
    static bool CanHandleNativeMessage(void* receiver, int messageIndex, MessageData& data);

    // Coroutines.
    bool StartCoroutine(ScriptingObjectPtr enumerator, ScriptingMethodPtr method, CoroutineRecord** record);
    CoroutineRecord* StartCoroutineByName(const char* name, ScriptingObjectPtr argument);
    ScriptingObjectPtr StartCoroutineFromEnumerator(ScriptingObjectPtr enumerator);
    CoroutineRecord* TryStartCoroutineFromResult(ScriptingMethodPtr method, ScriptingObjectPtr result);
    void StopCoroutineByName(const char* name);
    void StopCoroutineFromEnumerator(ScriptingObjectPtr enumerator);
    void StopCoroutineObject(CoroutineRecord* record);
    void StopAllCoroutines();
    CoroutineListLinks& GetCoroutineList() { return m_Coroutines; }
    size_t GetCoroutineCount() const;

    // The script's audio filter, made through the audio module when the
    // script reads audio blocks and its game object is active; its unit is
    // bypassed while the behaviour is disabled.
    FMOD::DSP* GetOrCreateDSP();
    FMOD::DSP* GetDSP() const;
    AudioCustomFilter* GetAudioCustomFilter() const { return m_AudioCustomFilter; }

    bool DidAwake() const { return m_DidAwake != 0; }
    bool DidStart() const { return m_DidStart != 0; }
    bool GetUseGUILayout() const { return m_UseGUILayout != 0; }
    void SetUseGUILayout(bool use) { m_UseGUILayout = use ? 1 : 0; }

    // The behaviour's "OnGUI" through the GUI module; false when it has no
    // managed object, no "OnGUI" or there is no module, else whether the
    // event was used.
    bool DoGUI(int layoutMode, int skinMode, int displayIndex);
    // What the GUI module keeps per behaviour: its link in the module's list
    // of GUI behaviours, the displays it draws on and its control IDs.
    BehaviourListNode& GetGUINode() { return m_GUINode; }
    int32_t GetGUIDisplayMask() const { return m_GUIDisplayMask; }
    ControlIDList& GetGUIControlIDs() { return m_GUIControlIDs; }

private:
    bool IsActive() const;
    void UnlinkFromManagers();

    core::string m_Name;
    CoroutineListLinks m_Coroutines;
    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedUpdateNode;
    BehaviourListNode m_LateUpdateNode;
    BehaviourListNode m_RenderObjectNode;
    BehaviourListNode m_GUINode;
    int32_t m_GUIDisplayMask = 1;
    ControlIDList m_GUIControlIDs;
    ManagedMonoBehaviourRef m_Script;
    AudioCustomFilter* m_AudioCustomFilter = nullptr;
    uint8_t m_DidAwake = 0;
    uint8_t m_DidStart = 0;
    uint8_t m_UseGUILayout = 1;
    uint8_t m_IsDestroying = 0;
};

// Per engine type, by runtime type index: (load order, execution order),
// (21, 0) until set.  Made when the MonoBehaviour class initializes, with
// one entry per registered type; freed at its cleanup.
struct TypeOrderEntry
{
    int32_t loadOrder;
    int32_t executionOrder;
};
void CreateTypeOrderTable();
void DestroyTypeOrderTable();
int32_t GetTypeLoadOrder(const RuntimeTypeRecord* type);
// A type without a runtime index is ignored; the table grows as needed.
void SetTypeOrder(const RuntimeTypeRecord* type, int32_t loadOrder, int32_t executionOrder);
// The script's execution order for a script-backed object, else the type's.
int32_t GetExecutionOrderFor(int32_t instanceID, const RuntimeTypeRecord* type);
int32_t GetExecutionOrderForInstanceID(int32_t instanceID);
bool CompareExecutionOrder(int32_t a, int32_t b);

// What animation curves drive on a behaviour: its enabled flag, through
// the attribute "m_Enabled".  The animation module registers it for the
// MonoBehaviour type when present.
class MonoBehaviourPropertyBinding
{
public:
    float GetFloatValue(const Behaviour& behaviour) const { return behaviour.GetEnabled() ? 1.0f : 0.0f; }
    // Enabled exactly when the animated value is away from 0.
    void SetFloatValue(Behaviour& behaviour, float value) const { behaviour.SetEnabled(value < -0.001f || value > 0.001f); }
    // The attribute name is compared exactly; the low bit of the second
    // argument marks a form this binding does not take.
    bool AcceptsAttribute(const char* attribute, uint32_t flags) const;
    static constexpr int kBindingNumber = 24;
};

// The components a script class requires (its attribute), for the object
// model's component rules.
void GetRequiredComponentsOfScript(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& result);

// True when the object has an instance ID and is a MonoBehaviour.
bool IsScriptBehaviourObject(const Object* object);

// The delayed-call callback that runs a behaviour's Start.
int RunStartMethodsCallback(Object* object, void* userData);

void RegisterMonoBehaviourClass();
