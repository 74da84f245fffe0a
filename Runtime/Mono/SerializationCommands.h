// Script fields as flat command lists: once per managed class and transfer
// kind the class's serialized fields are compiled into a list of commands,
// each a function plus the arguments it needs, so a transfer of a script
// object only walks the list.  Lists are built on first use and published
// into the class's script cache with one compare-and-swap; after that they
// are read-only and shared by every thread without locks.
#pragma once
#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

struct MonoScriptCache;
class StreamedBinaryReader;
class StreamedBinaryWriter;
class SafeBinaryReader;
class TypeTreeGenerator;
class PPtrRemapper;

enum SerializationKind : uint8_t
{
    kSerializationKindStreamedReader = 1,
    kSerializationKindStreamedWriter = 3,
    kSerializationKindSafeReader = 5,
    kSerializationKindTypeTree = 6,
    kSerializationKindRemapper = 7,
};

// Transfer kind, then the references-only flag; as one number kind 7 with
// references only is 263.
struct SerializationCommandKey
{
    uint8_t kind = 0;
    uint8_t referencesOnly = 0;
    uint16_t Value() const { return static_cast<uint16_t>(kind | (referencesOnly << 8)); }
    bool operator==(const SerializationCommandKey& o) const { return kind == o.kind && referencesOnly == o.referencesOnly; }
};
inline constexpr uint16_t kRemapperCommandKey = 263;

struct ManagedArrayRef
{
    ScriptingArrayPtr array = nullptr;
    int32_t length = -1;  // -1: no array was found
};

struct SerializationCommandIterator;
struct SerializationCommandArgs;

struct SerializationCommandContext
{
    uint8_t isObject = 1;
    void* base = nullptr;
    ScriptingClassPtr klass = nullptr;
    int32_t valueOffset = -1;
    SerializationCommandIterator* iterator = nullptr;
    void* transfer = nullptr;
    ManagedArrayRef* arrayRef = nullptr;

    // Field offsets of value types include the 16-byte object header.
    uint8_t* FieldAddress(uint32_t fieldOffset) const
    {
        uint8_t* b = static_cast<uint8_t*>(base);
        return isObject ? b + fieldOffset : b + valueOffset + fieldOffset - 16;
    }
};

typedef void (*SerializationCommandFunction)(const SerializationCommandArgs& args, SerializationCommandContext& context);

struct SerializationCommandArgs
{
    ScriptingFieldPtr field = nullptr;
    const char* fieldName = nullptr;
    const char* typeName = nullptr;
    ScriptingClassPtr fieldClass = nullptr;
    uint32_t typeKind = 0;
    uint32_t fieldOffset = 0;
    uint32_t metaFlags = 0;
    ScriptingClassPtr elementClass = nullptr;
    uint32_t elementTypeKind = 0;
    const char* elementClassName = nullptr;
    SerializationCommandFunction elementFunction = nullptr;
    int32_t nestedCount = 0;
    uint8_t valueType = 0;
    // Callback commands only.
    ScriptingMethodPtr method = nullptr;
    uint8_t isBefore = 0;
    uint8_t isAfter = 0;
};

struct SerializationCommand
{
    SerializationCommandFunction execute = nullptr;
    SerializationCommandArgs args;
};

struct SerializationCommandList
{
    dynamic_array<SerializationCommand> commands;
    uint8_t depthErrorReported = 0;
    SerializationCommandList();
};

struct SerializationCommandIterator
{
    const SerializationCommand* begin = nullptr;
    const SerializationCommand* next = nullptr;
    const SerializationCommand* end = nullptr;
    int32_t remaining = 0;
    int32_t count = 0;
};

struct ClassSerializationCommands
{
    struct Slot
    {
        SerializationCommandKey key;
        SerializationCommandList list;
    };
    uint32_t used = 0;
    Slot slots[9];
};

struct BuiltinSerializationEntry
{
    ScriptingClassPtr klass = nullptr;
    SerializationCommandFunction single = nullptr;
    SerializationCommandFunction arrayElements = nullptr;
    SerializationCommandFunction fixedBuffer = nullptr;
    uint32_t metaFlags = 0;
    uint32_t references = 0;
};

struct BuiltinSerializationTable
{
    dynamic_array<BuiltinSerializationEntry> entries;
    SerializationCommandFunction callback = nullptr;
    SerializationCommandFunction arrayDriver = nullptr;
    SerializationCommandFunction nestedClass = nullptr;
    SerializationCommandFunction nestedClassArray = nullptr;
    BuiltinSerializationEntry objectEntry;
    BuiltinSerializationTable();
};

// Builds the tables of kinds 1, 3, 6, 7 and 5 from the domain's classes; the
// scripting manager calls it once the domain is up.
void RegisterBuiltinSerializationTables();
void CleanupBuiltinSerializationTables();
const BuiltinSerializationTable* GetBuiltinSerializationTable(SerializationCommandKey key);
const BuiltinSerializationEntry* FindBuiltinSerializationEntry(const BuiltinSerializationTable& table, ScriptingClassPtr klass,
                                                               ScriptingFieldPtr field);

// Whether the rules serialize a field at the given depth.  The list's flag
// makes the depth-limit message appear once.
bool IsFieldSerialized(SerializationCommandList& list, ScriptingClassPtr declaringClass, ScriptingFieldPtr field, int depth,
                       const struct SerializationFieldInfo* enclosing);
bool IsSerializableNestedClass(ScriptingClassPtr klass);
// The field's type, kind, flags and name, as the rules read them.
void DescribeSerializationField(struct SerializationFieldInfo& info, ScriptingFieldPtr field);
// Whether the rules serialize the field of a stored object itself (depth 0).
bool IsFieldStoredAtTopLevel(ScriptingFieldPtr field);

// Builds one list of a class for a key; reportedFlag carries whether the
// depth-limit message was logged already.
void BuildSerializationCommandList(ScriptingClassPtr klass, SerializationCommandKey key, SerializationCommandList& list);
ClassSerializationCommands* BuildClassSerializationCommands(ScriptingClassPtr klass, uint8_t reportedFlag);
void DestroyClassSerializationCommands(ClassSerializationCommands* commands);
// The cached list of the cache's class (built and published on first use);
// null without a cache.
const SerializationCommandList* GetSerializationCommands(MonoScriptCache* cache, SerializationCommandKey key, uint8_t reportedFlag = 0);

void ExecuteSerializationCommands(const SerializationCommand* first, int32_t count, SerializationCommandContext& context);

void TransferScriptingObject(StreamedBinaryReader& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass, MonoScriptCache* cache);
void TransferScriptingObject(StreamedBinaryWriter& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass, MonoScriptCache* cache);
void TransferScriptingObject(SafeBinaryReader& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass, MonoScriptCache* cache);
void TransferScriptingObject(TypeTreeGenerator& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass, MonoScriptCache* cache);
void TransferScriptingObject(PPtrRemapper& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass, MonoScriptCache* cache);

// One field while a list is built; enclosing is the field that holds the
// nested object the field belongs to (null at the top and in base classes).
struct SerializationFieldInfo
{
    ScriptingFieldPtr field = nullptr;
    ScriptingClassPtr fieldClass = nullptr;
    ScriptingTypePtr fieldType = nullptr;
    int typeKind = 0;
    uint32_t attributes = 0;
    const char* name = nullptr;
    SerializationCommandKey key;
    uint32_t metaFlags = 0;
    int depth = 0;
    const SerializationFieldInfo* enclosing = nullptr;
};
