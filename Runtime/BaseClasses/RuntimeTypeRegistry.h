// Runtime type records of every engine class and the registry that maps class
// IDs and names to them.  After registration every type is numbered
// depth-first, so "is this type derived from that one" is one unsigned
// comparison of two indices.
//
// Registration, numbering and the callback runs happen on the main thread at
// start-up; afterwards the records and maps are read-only and read without a
// lock.  Only the placeholder map changes later, under its own lock.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Memory/MemLabel.h"

class Object;
struct RuntimeTypeRecord;

enum : uint32_t { kRuntimeTypeIndexUnset = 0x80000000u };
enum : int { kMaxRuntimeTypeIndexCount = 1024 };

// How an object is made by its factory and produced (Object::Produce).
enum ObjectCreationMode : int
{
    kCreateObjectDefault = 0,
    kCreateObjectFromNonMainThread = 1,  // registration deferred when an id is given
    kCreateObjectLockHeld = 2,           // the caller holds the object registry lock
};

typedef Object* (*ObjectFactoryFunction)(MemLabelId label, ObjectCreationMode mode);
typedef void (*TypeCallbackFunction)();

struct RuntimeTypeAttribute
{
    const RuntimeTypeRecord* attributeType;
    const void* value;
};

// Constant-initialised in the unregistered state, so a class may point at its
// base's record before the base has registered.
struct RuntimeTypeRecord
{
    const RuntimeTypeRecord* base = nullptr;
    ObjectFactoryFunction factory = nullptr;
    const char* className = "[UNREGISTERED]";
    const char* classNamespace = "";
    const char* moduleName = "undefined";
    int32_t persistentTypeID = -1;
    int32_t size = -1;
    uint32_t runtimeTypeIndex = kRuntimeTypeIndexUnset;
    uint32_t descendantCount = 0;
    uint8_t isAbstract = 0;
    uint8_t isSealed = 0;
    uint8_t isEditorOnly = 0;
    uint8_t isStripped = 0;
    const RuntimeTypeAttribute* attributes = nullptr;
    size_t attributeCount = 0;

    bool IsDerivedFrom(const RuntimeTypeRecord* b) const { return runtimeTypeIndex - b->runtimeTypeIndex < b->descendantCount; }
};

// What a class hands to the registry.
struct TypeRegistrationDescriptor
{
    RuntimeTypeRecord init;
    RuntimeTypeRecord* type = nullptr;
    TypeCallbackFunction initCallback = nullptr;
    TypeCallbackFunction postInitCallback = nullptr;
    TypeCallbackFunction cleanupCallback = nullptr;
};

// One bit per runtime type index for an attribute type that must be tested
// quickly.  Entries join a global list on first use.
struct TypeAttributeBitSet
{
    uint64_t bits[kMaxRuntimeTypeIndexCount / 64] = {};
    const RuntimeTypeRecord* attributeType = nullptr;
    TypeAttributeBitSet* next = nullptr;
    bool linked = false;

    bool Test(uint32_t index) const { return index < kMaxRuntimeTypeIndexCount && ((bits[index / 64] >> (index % 64)) & 1u) != 0; }
};
// Links the entry into the global list once.
void LinkTypeAttributeBitSet(TypeAttributeBitSet* entry, const RuntimeTypeRecord* attributeType);
bool HasTypeAttribute(const TypeAttributeBitSet& set, const RuntimeTypeRecord* record);

class RuntimeTypeRegistry
{
public:
    explicit RuntimeTypeRegistry(MemLabelId label = kMemBaseObject);
    ~RuntimeTypeRegistry();
    RuntimeTypeRegistry(const RuntimeTypeRegistry&) = delete;
    RuntimeTypeRegistry& operator=(const RuntimeTypeRegistry&) = delete;

    void RegisterType(const TypeRegistrationDescriptor& descriptor);
    void RegisterPlainType(int32_t persistentTypeID, RuntimeTypeRecord* destination, const char* className, const char* classNamespace);

    RuntimeTypeRecord* FindTypeByPersistentTypeID(int32_t id) const;
    RuntimeTypeRecord* FindTypeByName(const char* name, bool ignoreCase) const;
    // The record for an unknown class id, made once per id; thread-safe.
    RuntimeTypeRecord* GetOrCreatePlaceholderType(int32_t id);

    // The type and all its descendants in index order.
    void CollectDerivedTypes(const RuntimeTypeRecord* record, std::vector<const RuntimeTypeRecord*>& out, bool onlyConcrete) const;

    uint32_t AssignRuntimeTypeIndices();
    void FinishRegistration();
    void RunInitCallbacks();
    void RunPostInitCallbacks();
    void RunCleanupCallbacks();

    int32_t GetRuntimeTypeCount() const;
    const RuntimeTypeRecord* GetTypeByRuntimeTypeIndex(uint32_t index) const;
    // Every record in the class-id map, in no particular order.
    void GetAllTypes(std::vector<RuntimeTypeRecord*>& out) const;

private:
    struct Impl;
    Impl* m_Impl;
};

// The process-wide registry (null before the object unit's start-up ran).
RuntimeTypeRegistry* GetRuntimeTypeRegistry();
void SetRuntimeTypeRegistry(RuntimeTypeRegistry* registry);
// A class registers once per type registry: the registry goes with the
// object model at shutdown, and a start-up after it registers every class
// again.  True (and `registeredIn` noted) when the current registry has not
// seen this registration yet.
bool BeginClassRegistration(uint32_t& registeredIn);

void RegisterEngineType(const TypeRegistrationDescriptor& descriptor);
RuntimeTypeRecord* FindTypeByPersistentTypeID(int32_t id);
// ignoreCase 1 folds ASCII letters.
RuntimeTypeRecord* FindTypeByName(const char* name, int ignoreCase = 0);
void CollectDerivedTypes(const RuntimeTypeRecord* record, std::vector<const RuntimeTypeRecord*>& out, int onlyConcrete);
const RuntimeTypeRecord* GetTypeByRuntimeTypeIndex(uint32_t index);

inline bool IsDerivedFrom(const RuntimeTypeRecord* t, const RuntimeTypeRecord* b) { return t->IsDerivedFrom(b); }

// The plain types that messages carry as parameters.
struct MessageParameterTypes
{
    RuntimeTypeRecord intType, boolType, floatType, monoObjectType, collisionType, vector3fType, rootMotionDataType,
        collision2DType, audioMixerLiveUpdateFloatType, audioMixerLiveUpdateBoolType, polygon2DType, voidType;
};
MessageParameterTypes& GetMessageParameterTypes();
void RegisterMessageParameterTypes();
