// Runtime metadata records: classes, fields, methods and types.  The host sees
// them only as opaque pointers; script code builds them through ClassBuilder
// (ManagedObject.h) and the runtime owns them for the life of the process.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace System
{
struct Object;
}

namespace rt
{
// Element type codes of the metadata standard.
enum TypeKind : int
{
    kTypeVoid = 0x01,
    kTypeBoolean = 0x02,
    kTypeChar = 0x03,
    kTypeI1 = 0x04,
    kTypeU1 = 0x05,
    kTypeI2 = 0x06,
    kTypeU2 = 0x07,
    kTypeI4 = 0x08,
    kTypeU4 = 0x09,
    kTypeI8 = 0x0a,
    kTypeU8 = 0x0b,
    kTypeR4 = 0x0c,
    kTypeR8 = 0x0d,
    kTypeString = 0x0e,
    kTypePtr = 0x0f,
    kTypeValueType = 0x11,
    kTypeClass = 0x12,
    kTypeGenericInst = 0x15,
    kTypeI = 0x18,
    kTypeU = 0x19,
    kTypeObject = 0x1c,
    kTypeSZArray = 0x1d,
};

// Class flags (type attributes).
enum : uint32_t
{
    kClassPublic = 0x1,
    kClassNestedPublic = 0x2,
    kClassInterface = 0x20,
    kClassAbstract = 0x80,
    kClassSealed = 0x100,
    kClassSerializable = 0x2000,
};

// Field flags.
enum : uint32_t
{
    kFieldPrivate = 0x1,
    kFieldFamily = 0x4,
    kFieldPublic = 0x6,
    kFieldStatic = 0x10,
    kFieldInitOnly = 0x20,
    kFieldLiteral = 0x40,
    kFieldNotSerialized = 0x80,
};

// Method flags.
enum : uint32_t
{
    kMethodPublic = 0x6,
    kMethodStatic = 0x10,
    kMethodVirtual = 0x40,
    kMethodAbstract = 0x400,
};

// Parameter attributes.
enum : uint32_t
{
    kParamIn = 0x1,
    kParamOut = 0x2,
};

struct RuntimeClass;
struct RuntimeImage;
struct RuntimeAssembly;
struct RuntimeDomain;

struct RuntimeType
{
    int kind = 0;
    RuntimeClass* klass = nullptr;
    bool byRef = false;
    uint32_t attrs = 0;
};

struct RuntimeField
{
    std::string name;
    uint32_t flags = 0;
    RuntimeClass* parent = nullptr;
    uint32_t offset = 0;  // from the object start (boxed form for structs)
    const RuntimeType* type = nullptr;
    std::vector<RuntimeClass*> attributes;
    // Keys the field was stored under before (oldest last), read when its
    // own key is missing from stored data.
    std::vector<std::string> formerNames;
    void* staticAddress = nullptr;  // static fields only
};

// self is the object (null for static methods); args as the runtime's invoke
// receives them: value slots by address, references as the objects.
typedef System::Object* (*InvokerFn)(void* self, void** args);

struct RuntimeMethod
{
    std::string name;
    RuntimeClass* klass = nullptr;
    uint32_t flags = 0;
    const RuntimeType* returnType = nullptr;
    std::vector<const RuntimeType*> params;
    InvokerFn invoke = nullptr;
    // A static method's own function, for callers that bind a typed
    // function object to a method found by name; null otherwise.
    const void* native = nullptr;
    bool generic = false;
    bool inflated = false;
    std::vector<RuntimeClass*> attributes;
};

struct RuntimeClass
{
    std::string assembly;  // file name, "mscorlib.dll"
    std::string ns;
    std::string name;
    RuntimeClass* parent = nullptr;
    RuntimeClass* declaring = nullptr;
    RuntimeImage* image = nullptr;
    uint32_t flags = kClassPublic;
    uint32_t instanceSize = 0;
    uint32_t valueSize = 0;  // unboxed size of a value type
    int typeKind = kTypeClass;
    bool valueType = false;
    bool isEnum = false;
    bool isInterface = false;
    bool generic = false;
    bool inflated = false;
    bool hasReferences = true;
    RuntimeClass* enumBase = nullptr;
    RuntimeClass* elementClass = nullptr;  // arrays
    int rank = 0;
    uint32_t elementSize = 0;  // arrays
    RuntimeClass* genericDef = nullptr;
    std::vector<RuntimeClass*> genericArgs;
    std::vector<RuntimeClass*> interfaces;
    std::vector<RuntimeField*> fields;
    std::vector<RuntimeMethod*> methods;
    std::vector<RuntimeClass*> nested;
    std::vector<RuntimeClass*> attributes;
    RuntimeType byval;
    RuntimeType byref;
    void (*construct)(void* memory) = nullptr;       // raw object: vptrs only
    void (*finalize)(System::Object* object) = nullptr;  // only classes that declare one
    void (*raise)(System::Object* object) = nullptr;  // throws as the most-derived type; never returns
    std::atomic<System::Object*> typeObject{nullptr};
    std::atomic<RuntimeClass*> arrayClass{nullptr};
};

struct RuntimeImage
{
    std::string name;
    RuntimeAssembly* assembly = nullptr;
    std::vector<RuntimeClass*> classes;
};

struct RuntimeAssembly
{
    std::string name;
    RuntimeImage* image = nullptr;
};

struct RuntimeDomain
{
    std::string name;
    std::vector<RuntimeAssembly*> assemblies;
};

// A class declaration as it sits in the linker section.
struct ClassDecl
{
    RuntimeClass* (*build)();
};

// Each linked module (the program, or a shared library of the engine) has
// its own section of declarations; the runtime's own module is always known,
// and every other module files its section once at start-up.
void AddClassDeclSection(const ClassDecl* begin, const ClassDecl* end);
// Every declaration of every module, the runtime's own module first.
std::vector<const ClassDecl*> AllClassDecls();

// Builds (or returns) a class; internal entry of the metadata templates.
// Locks the metadata lock; build functions run under it and may recurse.
RuntimeClass* PublishClass(std::atomic<RuntimeClass*>& slot, RuntimeClass*& building, RuntimeClass* (*make)());
// Checks a finished table (field offsets follow member order, within size)
// and files the class under its assembly.  False (logged) rejects it.
bool FinishClass(RuntimeClass* klass);
const RuntimeType* MakeType(int kind, RuntimeClass* klass, bool byRef, uint32_t attrs);
RuntimeClass* PrimitiveClass(int kind);
RuntimeClass* ArrayClassOf(RuntimeClass* element, int rank);
}  // namespace rt
