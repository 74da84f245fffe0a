// The script reference of a script-backed engine object (its host): the
// script asset's instance ID, the script class's shared cache, and the
// operations that make the managed instance of the class, connect it to the
// host, release it, and transfer the script reference and the instance's
// serialized fields.  Where the instance lives and how an unusable script is
// explained are the derived forms' business.
//
// Thread rule: main thread, except the reading transfers, which may run on
// the loading thread (the script asset and the class's cache are then found
// under the object registry lock and the cache registry's lock).
#pragma once
#include <cstdint>
#include <string>

#include "Runtime/Scripting/ScriptingTypes.h"

class Object;
class MonoScript;
class PPtrRemapper;
class SafeBinaryReader;
class StreamedBinaryReader;
class StreamedBinaryWriter;
class TypeTreeGenerator;
struct MonoScriptCache;

class SerializableManagedRef
{
public:
    SerializableManagedRef() = default;
    // Ends the object only: hosts call Release first, which drops the cache.
    virtual ~SerializableManagedRef() = default;
    SerializableManagedRef(const SerializableManagedRef&) = delete;
    SerializableManagedRef& operator=(const SerializableManagedRef&) = delete;

    // The virtual operations, in their fixed order.  A null host is allowed
    // wherever one is passed.
    virtual bool IsInstanceNull(const Object* host) const = 0;
    virtual bool HasInstance(const Object* host) const = 0;
    virtual ScriptingObjectPtr GetInstance(const Object* host) const = 0;
    virtual void SetInstance(Object* host, ScriptingObjectPtr instance) = 0;
    virtual std::string GetScriptFullClassName(const Object*) const { return GetScriptFullClassName(); }
    // Whether the instance is still alive once the host let it know.
    virtual bool PrepareRelease(Object* host);
    // Drops the instance and the cache.
    virtual void Release(Object* host);
    virtual void RebuildInstance(Object* host, ScriptingClassPtr klass, ScriptingObjectPtr instance);
    virtual void ValidateScript(Object* host);
    virtual std::string GetInvalidScriptMessage() const = 0;
    virtual bool CanAssignScript(Object* host, int32_t scriptInstanceID);
    // Flags a derived form may report about itself; none here.
    virtual int32_t GetReferenceFlags() const { return 0; }
    virtual bool CanInstantiate(const MonoScript* script, ScriptingClassPtr klass);
    virtual bool IsValidScriptType(const Object* host, int32_t scriptType) const;
    virtual SerializableManagedRef* GetSerializableManagedRef() { return this; }
    // Holds one count of the cache and enters it in the cache registry.
    virtual void SetScriptCache(MonoScriptCache* cache);

    int32_t GetScriptInstanceID() const { return m_Script; }
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    ScriptingClassPtr GetClass() const;
    // -1 (not initialized) without a cache.
    int32_t GetScriptType() const;
    int32_t GetExecutionOrder() const;
    // "Namespace.Class" (the class alone without a namespace) of the loaded
    // script asset, else of the cached class, else empty.  Loads nothing.
    std::string GetScriptFullClassName() const;
    std::string GetScriptClassName() const;

    // The first script asset of the scripting manager's list bound to the
    // class, when an instance of it may be made.
    MonoScript* FindScriptForClass(ScriptingClassPtr klass);
    void SetClass(Object* host, ScriptingClassPtr klass, ScriptingObjectPtr instance);
    void SetScript(Object* host, int32_t scriptInstanceID, ScriptingObjectPtr instance);
    // A clone takes its source's script, or its class when it has none.
    void CopyScriptFrom(Object* host, const SerializableManagedRef& other);
    void AcquireScriptCache(Object* host, ScriptingClassPtr klass, const MonoScript* script);
    ScriptingMethodPtr FindMethod(const Object* host, const char* name) const;

    // The host calls each twice: the script reference first, then (with
    // scriptPart false) the instance's fields, which only an instance has.
    void Transfer(StreamedBinaryReader& transfer, Object* host, bool scriptPart);
    void Transfer(StreamedBinaryWriter& transfer, Object* host, bool scriptPart);
    void Transfer(SafeBinaryReader& transfer, Object* host, bool scriptPart);
    void Transfer(TypeTreeGenerator& transfer, Object* host, bool scriptPart);
    void Transfer(PPtrRemapper& transfer, Object* host, bool scriptPart);

private:
    template<class TransferFunction>
    void TransferFields(TransferFunction& transfer, Object* host);

    int32_t m_Script = 0;
    MonoScriptCache* m_ScriptCache = nullptr;
};

// The managed instance is the host object's own wrapper.
class ObjectStoredSerializableManagedRef : public SerializableManagedRef
{
public:
    bool IsInstanceNull(const Object* host) const override;
    bool HasInstance(const Object* host) const override { return !IsInstanceNull(host); }
    ScriptingObjectPtr GetInstance(const Object* host) const override;
    void SetInstance(Object* host, ScriptingObjectPtr instance) override;
};

// The script asset for an instance ID: the loaded one, found under the
// object registry lock, else loaded.
MonoScript* ResolveMonoScript(int32_t instanceID);
