// The managed runtime: collector set-up, metadata, objects, handles,
// exceptions, invocation and the reachability pass.
#define GC_THREADS
#define GC_NO_THREAD_REDIRECTS
#include <algorithm>
#include <atomic>
#include <gc/gc.h>
#include <gc/javaxfc.h>
#include <gc/gc_mark.h>

#include <pthread.h>
#include <link.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/managed/LinkerSections.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/ProcessorCount.h"
#include "platform/managed/Corlib.h"
#include "platform/managed/ManagedRuntime.h"

#if defined(__SANITIZE_THREAD__)
// Thread-sanitizer builds run without collections: EnsureCollector calls GC_disable after set-up,
// and RuntimeCollectionEnabled answers false so that callers can tell. One compiler announces the
// sanitizer through a predefined macro, the other through __has_feature, hence the two tests that
// lead to the same define.
#define ZERUZ_MANAGED_NO_COLLECTION 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZERUZ_MANAGED_NO_COLLECTION 1
#endif
#endif

// Hidden: this module's own section, never another module's of the same name.
extern "C" {
// The linker supplies the __start_ and __stop_ symbols for a section whose name is a valid C
// identifier. They are weak so that a module which declares no class still links; both addresses
// are then null.
extern const rt::ClassDecl __start_zeruz_managed_classes[] __attribute__((weak, visibility("hidden")));
extern const rt::ClassDecl __stop_zeruz_managed_classes[] __attribute__((weak, visibility("hidden")));
}

namespace
{
// A function-local static is constructed on first use. Other modules file their sections from
// start-up code, which may run before the namespace-scope objects of this file are initialised.
LinkerSectionRanges<rt::ClassDecl>& DeclSections()
{
    static LinkerSectionRanges<rt::ClassDecl> sections;
    return sections;
}
}  // namespace

void rt::AddClassDeclSection(const ClassDecl* begin, const ClassDecl* end)
{
    DeclSections().Add(begin, end, __start_zeruz_managed_classes);
}

std::vector<const rt::ClassDecl*> rt::AllClassDecls()
{
    return DeclSections().All(__start_zeruz_managed_classes, __stop_zeruz_managed_classes);
}

namespace
{
// Recursive because class building nests: PublishClass holds the lock while a build function runs,
// and that function may call MakeType, PrimitiveClass, ArrayClassOf, FinishClass or PublishClass
// for another class, each of which takes the lock again on the same thread.
std::recursive_mutex& MetaLock()
{
    static std::recursive_mutex m;
    return m;
}

// Process-wide state. The image and class lists grow under MetaLock and their records are never
// deleted, so a RuntimeClass pointer stays valid once handed out. The internal-call table has its
// own mutex, so looking up a call doesn't wait for a class being built.
struct RuntimeState
{
    bool initialized = false;
    std::string dataDir;
    std::string configDir;
    rt::RuntimeDomain* domain = nullptr;
    std::vector<rt::RuntimeImage*> images;
    // Every class accepted by FinishClass, plus primitives and arrays. This is wider than the
    // per-image lists, which leave out arrays and inflated generics; the liveness pass depends on
    // it to recognise object blocks.
    std::vector<rt::RuntimeClass*> classes;
    std::vector<rt::RuntimeClass*> rejected;
    std::mutex icallMutex;
    std::unordered_map<std::string, const void*> icalls;
    pthread_t mainThread{};
};

RuntimeState& State()
{
    static RuntimeState* s = new RuntimeState();  // lives to process exit
    return *s;
}

std::once_flag g_CollectorOnce;
const int kMaxMarkers = 8;
const size_t kInitialHeapBytes = 16u << 20;

void EnsureCollector()
{
    // Runs once per process, whichever entry point gets here first: RuntimeInit, a thread attach,
    // an allocation or a handle. The settings before GC_INIT have to come first because the
    // collector reads them while it initialises.
    std::call_once(g_CollectorOnce, [] {
        // Interface references point inside their object rather than at its start. With interior
        // pointers recognised everywhere, such a reference alone keeps the whole object alive.
        GC_set_all_interior_pointers(1);
        // Finalizers are only queued by a collection and run when GC_invoke_finalizers is called.
        // Without this they could run inside any allocation, on whatever thread made it;
        // RuntimeRunFinalizers relies on the queue to keep them on the main thread.
        GC_set_finalize_on_demand(1);
        // One marker per processor the process may run on (not per online
        // processor), so a full collection of a large heap is marked in
        // parallel.  GC_MARKERS still chooses otherwise.
        if (std::getenv("GC_MARKERS") == nullptr)
            GC_set_markers_count(static_cast<unsigned>(std::min(UsableProcessorCount(), kMaxMarkers)));
        // Marker count is min(usable processors, 8) when the environment doesn't set one: 4
        // processors give 4 markers, 32 give 8.
        GC_INIT();
        // Script calls box their results: on the collector's small starting
        // heap they would start a collection, and wake every marker, every
        // few thousand calls.  A heap that starts larger collects as often as
        // the live data needs.  GC_INITIAL_HEAP_SIZE still chooses otherwise.
        if (std::getenv("GC_INITIAL_HEAP_SIZE") == nullptr && GC_get_heap_size() < kInitialHeapBytes)
            GC_expand_hp(kInitialHeapBytes - GC_get_heap_size());
        // Needed before any GC_register_my_thread call, which RuntimeAttachThread makes for
        // threads the collector did not see being created.
        GC_allow_register_threads();
#if ZERUZ_MANAGED_NO_COLLECTION
        GC_disable();
#endif
    });
}

// Per-thread attachment. `attached` means the runtime accepts the thread; `registered` means this
// record itself registered it with the collector and so must undo that. The initialising thread is
// attached but not registered here, so neither the destructor nor a detach unregisters it.
struct ThreadRecord
{
    bool attached = false;
    bool registered = false;
    // A thread that ends without RuntimeDetachThread is still unregistered here. Otherwise the
    // collector would go on treating the stack of a finished thread as a root range.
    ~ThreadRecord()
    {
        if (registered)
            GC_unregister_my_thread();
    }
};
// The address of this record doubles as the RuntimeThread handle returned to the host, so it is
// meaningful only while its thread is running.
thread_local ThreadRecord t_Thread;

// Finds an image by exact file name or creates it together with its assembly, the two pointing at
// each other. Images therefore come into being with the first class that names them. The callers
// hold MetaLock, since the list is searched and extended without locking here.
rt::RuntimeImage* ImageFor(const std::string& assembly)
{
    RuntimeState& s = State();
    for (rt::RuntimeImage* i : s.images)
        if (i->name == assembly)
            return i;
    auto* image = new rt::RuntimeImage();
    image->name = assembly;
    image->assembly = new rt::RuntimeAssembly();
    image->assembly->name = assembly;
    image->assembly->image = image;
    s.images.push_back(image);
    return image;
}

// Bytes a field of this type takes inside its object. A by-ref type is a pointer whatever it
// refers to, so that test precedes the switch; kinds not listed count as 8 bytes. A struct reports
// the valueSize of its class, so that class must have its size set before a field of its type is
// measured.
uint32_t SizeOfType(const rt::RuntimeType* t)
{
    if (t->byRef)
        return 8;
    switch (t->kind)
    {
        case rt::kTypeBoolean:
        case rt::kTypeI1:
        case rt::kTypeU1:
            return 1;
        case rt::kTypeChar:
        case rt::kTypeI2:
        case rt::kTypeU2:
            return 2;
        case rt::kTypeI4:
        case rt::kTypeU4:
        case rt::kTypeR4:
            return 4;
        case rt::kTypeValueType:
            return t->klass ? t->klass->valueSize : 0;
        default:
            return 8;
    }
}

bool IsReferenceKind(int kind)
{
    return kind == rt::kTypeClass || kind == rt::kTypeString || kind == rt::kTypeObject || kind == rt::kTypeSZArray ||
           kind == rt::kTypeGenericInst;
}

struct PrimitiveInfo
{
    int kind;
    const char* name;
    uint32_t size;
};
const PrimitiveInfo kPrimitives[] = {
    {rt::kTypeBoolean, "Boolean", 1}, {rt::kTypeChar, "Char", 2},    {rt::kTypeI1, "SByte", 1},
    {rt::kTypeU1, "Byte", 1},         {rt::kTypeI2, "Int16", 2},     {rt::kTypeU2, "UInt16", 2},
    {rt::kTypeI4, "Int32", 4},        {rt::kTypeU4, "UInt32", 4},    {rt::kTypeI8, "Int64", 8},
    {rt::kTypeU8, "UInt64", 8},       {rt::kTypeR4, "Single", 4},    {rt::kTypeR8, "Double", 8},
    {rt::kTypeI, "IntPtr", 8},        {rt::kTypeU, "UIntPtr", 8},    {rt::kTypeVoid, "Void", 0},
};
// Indexed directly by type kind, so PrimitiveClass may only be called with kinds from 0 to 0x1f.
// Entries are filled on demand.
std::atomic<rt::RuntimeClass*> g_Primitives[0x20];

// --- handles ----------------------------------------------------------------
// Slots live in fixed chunks that never move: weak slots are registered with
// the collector by address.  Strong chunks are scanned roots; weak chunks
// are not scanned and hold hidden pointers.
constexpr uint32_t kChunk = 1024;
// An index is split into chunk and slot: index 2500 is chunk 2, slot 452. The outer vectors may
// reallocate as they grow, but the chunks they point to stay put. `strongUsed` and `weakUsed` are
// high-water marks that never fall; freed indices go to the free lists and are handed out again
// first.
struct HandleTable
{
    std::mutex mutex;
    std::vector<void**> strong;
    std::vector<GC_word*> weak;
    std::vector<uint32_t> strongFree;
    std::vector<uint32_t> weakFree;
    uint32_t strongUsed = 0;
    uint32_t weakUsed = 0;
};
HandleTable& Handles()
{
    static HandleTable* t = new HandleTable();
    return *t;
}

// The kind sits in the low two bits of a handle and index + 1 in the rest, so no valid handle is
// 0. Strong index 0 becomes (1 << 2) | 2 = 6; weak index 5 becomes (6 << 2) | 1 = 25.
enum : uint32_t
{
    kHandleWeak = 1,
    kHandleStrong = 2,
};

// Called back by the collector with its allocation lock held. Zero means the slot was emptied or
// its object has been collected; it has to be tested before revealing, because revealing 0 would
// give a non-null bit pattern.
void* ReadWeak(void* slot)
{
    GC_word w = *static_cast<GC_word*>(slot);
    return w == 0 ? nullptr : GC_REVEAL_POINTER(w);
}
}  // namespace

namespace rt
{
// --- metadata -----------------------------------------------------------------

RuntimeClass* PublishClass(std::atomic<RuntimeClass*>& slot, RuntimeClass*& building, RuntimeClass* (*make)())
{
    std::lock_guard<std::recursive_mutex> lock(MetaLock());
    // The acquire load pairs with the release store below, so a thread that sees the pointer also
    // sees the finished record. Under the lock this test also catches a class that another thread
    // completed while this one waited.
    if (RuntimeClass* k = slot.load(std::memory_order_acquire))
        return k;
    // `make` is expected to set `building` to its unfinished record before it asks for other
    // classes. A class with a field of its own type comes back here while still being built and
    // gets that record, instead of recursing without end. Callers on this path must use only the
    // pointer, not sizes or fields.
    if (building != nullptr)
        return building;  // a cycle through field or parameter types
    RuntimeClass* k = make();
    // Cleared whether or not `make` succeeded. After a null result the slot stays empty, so a
    // later request builds the class again.
    building = nullptr;
    if (k != nullptr)
        slot.store(k, std::memory_order_release);
    return k;
}

// Creates a bare record that belongs to no image yet. It becomes findable only when FinishClass,
// or the primitive builder, files it.
RuntimeClass* NewClassRecord(const char* assembly, const char* ns, const char* name)
{
    auto* k = new RuntimeClass();
    k->assembly = assembly;
    k->ns = ns;
    k->name = name;
    return k;
}

void LinkClass(RuntimeClass* klass, RuntimeClass* parent, RuntimeClass* declaring)
{
    klass->parent = parent;
    klass->declaring = declaring;
    // A nested class trades the plain public flag for the nested one and is listed with its
    // declaring class. RuntimeClassFromName skips it later because `declaring` is set.
    if (declaring != nullptr)
    {
        klass->flags = (klass->flags & ~kClassPublic) | kClassNestedPublic;
        declaring->nested.push_back(klass);
    }
}

const RuntimeType* MakeType(int kind, RuntimeClass* klass, bool byRef, uint32_t attrs)
{
    // Type records are interned: equal kind, class, by-ref mark and attributes give the same
    // pointer, and records are never freed. The `byval` and `byref` records inside a class are
    // separate objects, though, so types from different sources should be compared with
    // RuntimeTypeEqual rather than by address.
    std::lock_guard<std::recursive_mutex> lock(MetaLock());
    static std::map<std::tuple<int, RuntimeClass*, bool, uint32_t>, RuntimeType*> types;
    auto key = std::make_tuple(kind, klass, byRef, attrs);
    auto it = types.find(key);
    if (it != types.end())
        return it->second;
    auto* t = new RuntimeType{kind, klass, byRef, attrs};
    types.emplace(key, t);
    return t;
}

static void InitTypes(RuntimeClass* k)
{
    k->byval = RuntimeType{k->typeKind, k, false, 0};
    k->byref = RuntimeType{k->typeKind, k, true, 0};
}

// Returns the open definition that an inflated class belongs to, matched by namespace and name
// within the same image. No declaration describes the definition itself, so the first inflated
// class seen supplies its shape, and later ones with the same name share the result.
static RuntimeClass* GenericDefinition(RuntimeClass* inflated)
{
    RuntimeImage* image = ImageFor(inflated->assembly);
    for (RuntimeClass* c : image->classes)
        if (c->generic && !c->inflated && c->ns == inflated->ns && c->name == inflated->name)
            return c;
    auto* def = new RuntimeClass();
    def->assembly = inflated->assembly;
    def->ns = inflated->ns;
    def->name = inflated->name;
    def->parent = inflated->parent;
    def->image = image;
    def->flags = inflated->flags;
    def->instanceSize = inflated->instanceSize;
    def->generic = true;
    // The vectors are copied but the records they point to are shared, so a field's `parent` and a
    // method's `klass` still name the inflated class. The definition gets no `construct` function,
    // which makes NewObject return null for it.
    def->fields = inflated->fields;
    def->methods = inflated->methods;
    def->interfaces = inflated->interfaces;
    def->typeKind = kTypeClass;
    InitTypes(def);
    for (RuntimeMethod* m : def->methods)
        m->inflated = false;
    image->classes.push_back(def);
    return def;
}

// Last step of building a class: checks the field table, settles the type kind and files the
// record. A mistake in a table would make reflection read or write the wrong bytes of live
// objects, which is why the layout is checked before the class can be found by name.
bool FinishClass(RuntimeClass* k)
{
    std::lock_guard<std::recursive_mutex> lock(MetaLock());
    // The table must follow member order: each instance field after the
    // previous one (and after the base part), inside the instance.
    uint32_t floor = k->valueType ? 16 : (k->parent ? k->parent->instanceSize : 0);
    if (k->isEnum)
        floor = 16;
    // A base that implements interfaces carries them as virtual bases at
    // the end of its own complete object; a subclass's fields come before
    // that tail, after the base's last field.
    if (!k->valueType && !k->isEnum && k->parent != nullptr && !k->parent->interfaces.empty())
    {
        // Example: a base with instanceSize 40 whose last field starts at 24 and takes 4 bytes has
        // dataEnd 28, so a subclass field at 28 is accepted although it lies before 40. The whole
        // ancestor chain is searched, since the nearest base may declare no fields. With no
        // instance field at all, dataEnd stays 0 and the floor is unchanged.
        uint32_t dataEnd = 0;
        for (RuntimeClass* a = k->parent; a != nullptr; a = a->parent)
            for (RuntimeField* f : a->fields)
                if (!(f->flags & kFieldStatic) && f->offset + SizeOfType(f->type) > dataEnd)
                    dataEnd = f->offset + SizeOfType(f->type);
        if (dataEnd != 0 && dataEnd < floor)
            floor = dataEnd;
    }
    uint32_t last = 0;
    bool first = true;
    for (RuntimeField* f : k->fields)
    {
        if (f->flags & kFieldStatic)
            continue;
        uint32_t size = SizeOfType(f->type);
        // The first instance field may start exactly at the floor; later ones must start strictly
        // after the previous one, so two fields at one offset are rejected. An instanceSize of 0
        // means the size isn't known and turns off the upper bound only.
        bool inOrder = first ? f->offset >= floor : f->offset > last;
        if (!inOrder || (k->instanceSize != 0 && f->offset + size > k->instanceSize))
        {
            ErrorStringMsg("Managed class %s.%s rejected: field '%s' at offset %u does not follow member order",
                           k->ns.c_str(), k->name.c_str(), f->name.c_str(), f->offset);
            State().rejected.push_back(k);  // kept: other records may point at it
            return false;
        }
        last = f->offset;
        first = false;
    }
    // Set after the layout check, which gives enums a floor of 16 and needs no parent for it.
    if (k->isEnum)
        k->parent = EnumClass();
    // The String class may arrive here while it is still being built, so its slot's `building`
    // pointer is compared first, then its name. Its size of 20 is the fixed part: NewStringUtf16
    // adds the characters and a terminator after it.
    if (k == ClassSlot<System::String>::building || (k->ns == "System" && k->name == "String" && k->assembly == "mscorlib.dll"))
    {
        k->typeKind = kTypeString;
        k->instanceSize = 20;
        k->hasReferences = false;
        k->flags |= kClassSealed;
    }
    else if (k->ns == "System" && k->name == "Object" && k->assembly == "mscorlib.dll")
        k->typeKind = kTypeObject;
    else if (k->inflated)
        k->typeKind = kTypeGenericInst;
    else if (k->valueType)
        k->typeKind = kTypeValueType;
    // Has to follow the choice of typeKind, because the embedded type records copy it.
    InitTypes(k);
    k->image = ImageFor(k->assembly);
    // An inflated class isn't listed in its image, so a lookup by name finds the definition rather
    // than one arbitrary instance. It still enters the global class list, so the liveness pass
    // knows its objects.
    if (k->inflated)
        k->genericDef = GenericDefinition(k);
    else
        k->image->classes.push_back(k);
    State().classes.push_back(k);
    return true;
}

// Builds a primitive's class on first request. The unlocked test serves the common case; it is
// repeated under the lock because another thread may have built the class in between. A kind
// missing from the table, such as kTypeString, returns null.
RuntimeClass* PrimitiveClass(int kind)
{
    if (RuntimeClass* k = g_Primitives[kind].load(std::memory_order_acquire))
        return k;
    std::lock_guard<std::recursive_mutex> lock(MetaLock());
    if (RuntimeClass* k = g_Primitives[kind].load(std::memory_order_acquire))
        return k;
    const PrimitiveInfo* info = nullptr;
    for (const PrimitiveInfo& p : kPrimitives)
        if (p.kind == kind)
            info = &p;
    if (info == nullptr)
        return nullptr;
    RuntimeClass* k = NewClassRecord("mscorlib.dll", "System", info->name);
    LinkClass(k, ClassOf<System::ValueType>(), nullptr);
    k->valueType = kind != kTypeVoid;
    k->typeKind = kind;
    k->valueSize = info->size;
    // A boxed primitive is the 16-byte object header followed by the value: Int32 has valueSize 4,
    // instanceSize 20, and its `m_value` field at offset 16.
    k->instanceSize = 16 + info->size;
    k->hasReferences = false;
    k->flags |= kClassSealed;
    k->construct = [](void* m) { new (m) Boxed<uint64_t>; };
    k->byval = RuntimeType{kind, k, false, 0};
    k->byref = RuntimeType{kind, k, true, 0};
    // Void has a class so that return types can name one, but it is no value type and has no value
    // field.
    if (kind != kTypeVoid)
    {
        auto* f = new RuntimeField();
        f->name = "m_value";
        f->flags = kFieldPrivate;
        f->parent = k;
        f->offset = 16;
        f->type = &k->byval;
        k->fields.push_back(f);
    }
    k->image = ImageFor(k->assembly);
    k->image->classes.push_back(k);
    State().classes.push_back(k);
    // Stored last with release order, because readers outside the lock may use the record as soon
    // as they see the pointer.
    g_Primitives[kind].store(k, std::memory_order_release);
    return k;
}

// Returns the one array class for an element class and rank, creating it on demand. Rank 1 is also
// cached on the element itself, so the usual case needs no lock; higher ranks go through the map
// under MetaLock. A null element or a rank below 1 gives null.
RuntimeClass* ArrayClassOf(RuntimeClass* element, int rank)
{
    if (element == nullptr || rank < 1)
        return nullptr;
    if (rank == 1)
        if (RuntimeClass* k = element->arrayClass.load(std::memory_order_acquire))
            return k;
    std::lock_guard<std::recursive_mutex> lock(MetaLock());
    static std::map<std::pair<RuntimeClass*, int>, RuntimeClass*> arrays;
    auto it = arrays.find({element, rank});
    if (it != arrays.end())
        return it->second;
    // One comma fewer than the rank: Int32 with rank 1 is named "Int32[]", with rank 3
    // "Int32[,,]". FullClassName cuts the element's name off the front to get the brackets back,
    // so the name has to start with it.
    std::string name = element->name + "[" + std::string(static_cast<size_t>(rank - 1), ',') + "]";
    RuntimeClass* k = NewClassRecord("mscorlib.dll", element->ns.c_str(), name.c_str());
    LinkClass(k, ClassOf<System::Array>(), nullptr);
    k->elementClass = element;
    k->rank = rank;
    k->typeKind = rank == 1 ? kTypeSZArray : 0x14;
    k->instanceSize = 32;
    // Structs and primitives are stored inline, so an element takes its unboxed size; an element
    // of any other class is an 8-byte reference.
    k->elementSize = element->valueType ? element->valueSize : 8;
    // An array of plain values has no references, so its memory is allocated unscanned. If this
    // were false for elements that do hold references, the collector would free objects that only
    // the array refers to.
    k->hasReferences = !element->valueType || element->hasReferences;
    k->flags |= kClassSealed;
    k->construct = [](void* m) { new (m) System::Array; };
    k->byval = RuntimeType{k->typeKind, k, false, 0};
    k->byref = RuntimeType{k->typeKind, k, true, 0};
    k->image = ImageFor(k->assembly);
    // Filed in the global list only. RuntimeClassFromName therefore never returns an array class;
    // it is reached through its element.
    State().classes.push_back(k);
    arrays.emplace(std::make_pair(element, rank), k);
    if (rank == 1)
        element->arrayClass.store(k, std::memory_order_release);
    return k;
}

void ClassBuilderBase::AddField(const char* name, uint32_t offset, const RuntimeType* type, uint32_t flags)
{
    auto* f = new RuntimeField();
    f->name = name;
    f->flags = flags;
    f->parent = klass;
    f->offset = offset;
    f->type = type;
    klass->fields.push_back(f);
    // Attributes and former names that follow go to this field, not to a
    // method described before it.
    lastField = f;
    lastMethod = nullptr;
    // A struct with even one reference field must have its boxes and arrays allocated as scanned
    // memory, or the objects it refers to could be collected.
    if (klass->valueType && IsReferenceKind(type->kind))
        klass->hasReferences = true;
}

// A static field is described by its address; its offset stays 0 and FinishClass leaves it out of
// the order check. RuntimeLivenessFromStatics reads the address to find what the field holds.
void ClassBuilderBase::AddStaticField(const char* name, void* address, const RuntimeType* type, uint32_t flags)
{
    auto* f = new RuntimeField();
    f->name = name;
    f->flags = flags;
    f->parent = klass;
    f->type = type;
    f->staticAddress = address;
    klass->fields.push_back(f);
    lastField = f;
    lastMethod = nullptr;
}

void ClassBuilderBase::AddMethod(const char* name, InvokerFn fn, bool instance, const RuntimeType* ret,
                                 std::vector<const RuntimeType*> params, uint32_t flags)
{
    auto* m = new RuntimeMethod();
    m->name = name;
    m->klass = klass;
    // The static flag is derived from `instance`, and RuntimeInvoke uses it to decide whether a
    // null object is an error.
    m->flags = flags | (instance ? 0u : kMethodStatic);
    m->returnType = ret;
    m->params = std::move(params);
    m->invoke = fn;
    m->inflated = klass->inflated;
    klass->methods.push_back(m);
    lastMethod = m;
    lastField = nullptr;
}

// Attaches to whatever was described last: a method, a field, or the class itself when no member
// has been added yet. Class attributes must therefore be added before the first field or method.
void ClassBuilderBase::AddAttribute(RuntimeClass* attribute)
{
    if (lastMethod)
        lastMethod->attributes.push_back(attribute);
    else if (lastField)
        lastField->attributes.push_back(attribute);
    else
        klass->attributes.push_back(attribute);
}

void ClassBuilderBase::AddInterface(RuntimeClass* iface)
{
    if (iface)
        klass->interfaces.push_back(iface);
}

// --- objects ----------------------------------------------------------------------

void* AllocateManaged(size_t size, bool hasReferences)
{
    // Memory may be asked for before RuntimeInit has run, so the collector is started here if
    // necessary.
    EnsureCollector();
    // Scanned memory comes back cleared. Unscanned memory is cheaper to collect, but a pointer
    // stored in it keeps nothing alive, so `hasReferences` may be false only for blocks that hold
    // no managed reference.
    void* m = hasReferences ? GC_MALLOC(size) : GC_MALLOC_ATOMIC(size);
    if (m == nullptr)
    {
        ErrorStringMsg("Could not allocate memory: System out of memory! (managed heap, %zu bytes)", size);
        FatalStop();
    }
    if (!hasReferences)
        std::memset(m, 0, size);  // atomic memory comes uncleared
    return m;
}

// The finalizer is looked up through the object's class when it runs. The registration carries no
// data of its own.
static void RunFinalizer(void* object, void*)
{
    auto* o = static_cast<System::Object*>(object);
    if (o->rt_class && o->rt_class->finalize)
        o->rt_class->finalize(o);
}

void RegisterFinalizer(System::Object* object)
{
    // The no-order form also finalizes objects that refer to one another in a cycle, which ordered
    // finalization would keep for ever. In return, a finalizer may meet objects whose own
    // finalizers have already run.
    GC_REGISTER_FINALIZER_NO_ORDER(object, &RunFinalizer, nullptr, nullptr, nullptr);
}

// Registering a null function removes the earlier registration. The object is then collected like
// one without a finalizer.
void SuppressFinalize(System::Object* object)
{
    if (object != nullptr)
        GC_REGISTER_FINALIZER_NO_ORDER(object, nullptr, nullptr, nullptr, nullptr);
}

// Allocates an object and sets its header without running its script constructor;
// RuntimeObjectInit does that. Interfaces, and classes without a `construct` function, give null.
System::Object* NewObject(RuntimeClass* klass)
{
    if (klass == nullptr || klass->construct == nullptr || klass->isInterface)
        return nullptr;
    void* m = AllocateManaged(klass->instanceSize < 16 ? 16 : klass->instanceSize, klass->hasReferences);
    // `construct` runs a C++ constructor over the memory to set the virtual table pointers, so the
    // class pointer is written after it. The finalizer is registered last, once the object has the
    // class that RunFinalizer will read.
    klass->construct(m);
    auto* o = static_cast<System::Object*>(m);
    o->rt_class = klass;
    if (klass->finalize)
        RegisterFinalizer(o);
    return o;
}

// For a value type, `value` is the address of the raw bytes, which are copied behind the 16-byte
// header of a new box. For any other class it is the address of a reference, and that reference is
// returned without allocating.
System::Object* BoxValue(RuntimeClass* klass, const void* value)
{
    if (klass == nullptr)
        return nullptr;
    if (!klass->valueType)
        return *static_cast<System::Object* const*>(value);
    System::Object* o = NewObject(klass);
    std::memcpy(reinterpret_cast<char*>(o) + 16, value, klass->valueSize);
    return o;
}

System::Array* NewArrayOf(RuntimeClass* element, int64_t length)
{
    RuntimeClass* k = ArrayClassOf(element, 1);
    if (k == nullptr)
        return nullptr;
    // Caps the element data at 2^40 bytes, so the size computed next cannot wrap around. With
    // 8-byte elements the greatest length is 2^37. Dividing the limit, rather than multiplying the
    // length, keeps the test itself from overflowing; an element size of 0 counts as 1 to avoid a
    // division by zero.
    if (length < 0 || static_cast<uint64_t>(length) > (uint64_t(1) << 40) / (k->elementSize ? k->elementSize : 1))
        RaiseNamed("System", "OverflowException", "Arithmetic operation resulted in an overflow.");
    size_t size = 32 + static_cast<size_t>(length) * k->elementSize;
    void* m = AllocateManaged(size, k->hasReferences);
    k->construct(m);
    auto* a = static_cast<System::Array*>(m);
    a->rt_class = k;
    a->max_length = static_cast<uintptr_t>(length);
    return a;
}

// UTF-8 to UTF-16; malformed bytes become U+FFFD.
static std::u16string DecodeUtf8(const char* s, size_t n)
{
    std::u16string out;
    out.reserve(n);
    const auto* p = reinterpret_cast<const uint8_t*>(s);
    size_t i = 0;
    while (i < n)
    {
        uint32_t c = p[i];
        // The lead byte gives the number of continuation bytes: 0xC3 asks for 1, 0xE2 for 2, 0xF0
        // for 3. A continuation byte in lead position, or 0xF8 and above, gives -1. The next test
        // also refuses a sequence that would run past the end of the input.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0 || i + static_cast<size_t>(extra) >= n + (extra == 0 ? 1 : 0))
        {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The mask keeps the payload bits of the lead byte: 0x1F for two-byte sequences, 0x0F for
        // three, 0x07 for four. E2 82 AC starts with 2 and ends as U+20AC.
        uint32_t cp = extra == 0 ? c : c & (0x3Fu >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k)
        {
            uint8_t cc = p[i + static_cast<size_t>(k)];
            if ((cc & 0xC0) != 0x80)
            {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        static const uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        // Refuses overlong forms, values beyond Unicode and encoded surrogates. Only one byte is
        // skipped after an error, so a good character right after a broken lead byte survives; C0
        // 80 becomes two U+FFFD, one for each byte.
        if (!ok || cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        i += static_cast<size_t>(extra) + 1;
        if (cp >= 0x10000)
        {
            // Splits a code point above the 16-bit range into a surrogate pair: 0x1F600 less
            // 0x10000 is 0xF600, giving 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        }
        else
            out.push_back(static_cast<char16_t>(cp));
    }
    return out;
}

// Lays a string out as its 20-byte fixed part, then `length` UTF-16 units and one zero unit. The
// terminator is never written explicitly; it is there because AllocateManaged clears unscanned
// memory. A length of 0 gives an empty string and `chars` isn't read; a negative length gives
// null.
System::String* NewStringUtf16(const char16_t* chars, int32_t length)
{
    if (length < 0)
        return nullptr;
    RuntimeClass* k = ClassOf<System::String>();
    size_t size = 20 + 2 * (static_cast<size_t>(length) + 1);
    void* m = AllocateManaged(size, false);
    k->construct(m);
    auto* s = static_cast<System::String*>(m);
    s->rt_class = k;
    s->m_stringLength = length;
    if (length > 0)
        std::memcpy(s->Chars(), chars, 2 * static_cast<size_t>(length));
    return s;
}

System::String* NewString(const char* utf8, size_t byteLength)
{
    if (utf8 == nullptr)
        return nullptr;
    std::u16string u = DecodeUtf8(utf8, byteLength);
    // The managed length counts UTF-16 units, not input bytes: the three bytes E2 82 AC make a
    // string of length 1. Zero bytes inside the input are kept, since the length is passed along.
    return NewStringUtf16(u.data(), static_cast<int32_t>(u.size()));
}

System::String* NewString(const char* utf8)
{
    return utf8 ? NewString(utf8, std::strlen(utf8)) : nullptr;
}

// Encodes a managed string as UTF-8; a null string gives an empty result. A surrogate without its
// partner becomes U+FFFD, so the output is well formed, but such a string does not survive a round
// trip.
std::string ToUtf8(const System::String* s)
{
    std::string out;
    if (s == nullptr)
        return out;
    const char16_t* c = s->Chars();
    int32_t n = s->m_stringLength;
    for (int32_t i = 0; i < n; ++i)
    {
        uint32_t cp = c[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && c[i + 1] >= 0xDC00 && c[i + 1] <= 0xDFFF)
        {
            // Joins the pair and skips its second half: D83D DE00 gives 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600, written as F0 9F 98 80.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (c[i + 1] - 0xDC00);
            ++i;
        }
        else if (cp >= 0xD800 && cp <= 0xDFFF)
            cp = 0xFFFD;
        if (cp < 0x80)
            out.push_back(static_cast<char>(cp));
        else if (cp < 0x800)
        {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
        else if (cp < 0x10000)
        {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
        else
        {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

// --- raising ------------------------------------------------------------------------

// The thrown pointer lives in the C++ exception object, which the collector
// does not scan; the last raised exceptions stay rooted here (static data is
// scanned) until well after any unwinding that raised them has finished.
static std::atomic<System::Object*> g_RecentlyRaised[64];
static std::atomic<uint32_t> g_RecentlyRaisedNext{0};

// Common end of every raise. The class's own `raise` function throws a pointer of the most-derived
// type, so C++ handlers for that type match. Without one, the exception is thrown as a plain
// Exception pointer, which the handler in RuntimeInvoke also catches.
[[noreturn]] void RaiseObject(System::Object* exception)
{
    g_RecentlyRaised[g_RecentlyRaisedNext.fetch_add(1, std::memory_order_relaxed) % 64].store(exception, std::memory_order_relaxed);
    if (exception != nullptr && exception->rt_class && exception->rt_class->raise)
        exception->rt_class->raise(exception);
    throw static_cast<System::Exception*>(exception);
}

[[noreturn]] void RaiseNamed(const char* ns, const char* name, const char* message)
{
    RuntimeException* e = RuntimeExceptionFromName(RuntimeGetCorlibImage(), ns, name, message);
    // If the named class can't be created, the same message travels in a plain System.Exception,
    // so the caller still gets a raise and never a return.
    if (e == nullptr)
        e = RuntimeExceptionFromName(RuntimeGetCorlibImage(), "System", "Exception", message);
    RaiseObject(e);
}

[[noreturn]] void RaiseNullReference()
{
    RaiseNamed("System", "NullReferenceException", "");
}

[[noreturn]] void RaiseIndexOutOfRange()
{
    RaiseNamed("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
}
}  // namespace rt

// =================================================================================
// The runtime's operations.

void RuntimeSetUnhandledExceptionPolicy(int) {}
void RuntimeSetCommandLine(int, const char* const*) {}
void RuntimeSetConfigDir(const char* dir) { State().configDir = dir ? dir : ""; }
void RuntimeSetDataDir(const char* dir) { State().dataDir = dir ? dir : ""; }
// The pointer belongs to the stored string and is valid only until the directory is set again.
const char* RuntimeGetDataDir() { return State().dataDir.c_str(); }
void RuntimeSetDebuggerAgentOptions(const char*) {}

namespace
{
std::atomic<const void*> s_TlsInterface{nullptr};
}
void RuntimeInstallTlsInterface(const void* tlsInterface)
{
    s_TlsInterface.store(tlsInterface, std::memory_order_release);
}
const void* RuntimeGetTlsInterface()
{
    return s_TlsInterface.load(std::memory_order_acquire);
}
void RuntimeSetConfig(const char*) {}

// Starts the runtime, or returns the running domain if it is already up. The calling thread
// becomes the main thread, the one RuntimeRunFinalizers drains on and the one RuntimeDetachThread
// refuses to detach.
RuntimeDomain* RuntimeInit(const char* rootDomainName)
{
    EnsureCollector();
    RuntimeState& s = State();
    std::lock_guard<std::recursive_mutex> lock(MetaLock());
    if (s.initialized)
        return s.domain;
    s.mainThread = pthread_self();
    t_Thread.attached = true;  // the collector knows the initialising thread
    rt::CorlibAnchor();
    // Builds every declared class now, because RuntimeClassFromName only searches the finished
    // lists and would not find a class nobody had asked for yet. Classes built before a restart
    // come straight back from their slots.
    for (const rt::ClassDecl* d : rt::AllClassDecls())
        d->build();
    // A start-up after a shutdown takes the root domain up again: the one
    // record lives as long as the metadata it names.
    if (s.domain == nullptr)
        s.domain = new rt::RuntimeDomain();
    s.domain->name = rootDomainName ? rootDomainName : "";
    s.domain->assemblies.clear();
    s.initialized = true;
    return s.domain;
}

bool RuntimeIsInitialized() { return State().initialized; }

namespace
{
// Objects still alive when the domain stops hold native records that only
// their finalizers give back, so each registered finalizer runs once here,
// on the stopping thread.  Those a collection queued earlier run first.  The
// collector frees no object whose finalizer has not run, so none runs on
// freed memory, and a finalizer that ran is no longer registered, so none
// runs twice.  Finalizers that make finalizable objects are run in turn.
void FinalizeLiveObjects()
{
    // GC_finalize_all queues every object that still has a finalizer, reachable or not. The loop
    // repeats as long as finalizers are waiting, so a finalizer that creates finalizable objects
    // each time it runs would keep shutdown from ending.
    do
    {
        GC_invoke_finalizers();
        GC_finalize_all();
    } while (GC_should_invoke_finalizers());
}
}  // namespace

void RuntimeShutdown()
{
    RuntimeState& s = State();
    // Tested here without the lock and again below with it. Finalizers run script code in between,
    // so they must run unlocked, and another shutdown may have finished meanwhile.
    if (!s.initialized)
        return;
    // The scripts have stopped: what they kept is finalized while the
    // domain's metadata and internal calls still answer.
    FinalizeLiveObjects();
    // What nothing refers to any more goes with the domain.
    if (RuntimeCollectionEnabled())
        GC_gcollect();
    std::lock_guard<std::recursive_mutex> lock(MetaLock());
    if (!s.initialized)
        return;
    // Metadata stays: class slots in static storage still point at it.
    s.domain->assemblies.clear();
    s.initialized = false;
    // The event's subscribers belonged to the domain.
    RuntimeSetUnhandledExceptionEvent(nullptr);
}

RuntimeDomain* RuntimeGetDomain() { return State().domain; }

RuntimeAssembly* RuntimeOpenAssembly(RuntimeDomain* domain, const char* fileName)
{
    // Nothing is loaded: the classes are linked in, so opening an assembly means finding the image
    // whose name equals the last path component. "/data/Managed/Game.dll" looks for "Game.dll". An
    // unknown name gives null.
    if (domain == nullptr || fileName == nullptr)
        return nullptr;
    const char* base = std::strrchr(fileName, '/');
    base = base ? base + 1 : fileName;
    std::lock_guard<std::recursive_mutex> lock(MetaLock());
    for (rt::RuntimeImage* i : State().images)
    {
        if (i->name != base)
            continue;
        // Opening the same assembly twice returns the same record and lists it only once in the
        // domain.
        bool known = false;
        for (rt::RuntimeAssembly* a : domain->assemblies)
            known |= a == i->assembly;
        if (!known)
            domain->assemblies.push_back(i->assembly);
        return i->assembly;
    }
    return nullptr;
}

RuntimeImage* RuntimeGetAssemblyImage(RuntimeAssembly* assembly) { return assembly ? assembly->image : nullptr; }

RuntimeImage* RuntimeGetCorlibImage()
{
    // Going through the class of System.Object builds it if necessary, so the core image is
    // available even before RuntimeInit.
    return rt::ClassOf<System::Object>()->image;
}

const char* RuntimeImageGetName(RuntimeImage* image) { return image ? image->name.c_str() : nullptr; }

int32_t RuntimeGetImageCount()
{
    std::lock_guard<std::recursive_mutex> lock(MetaLock());
    return static_cast<int32_t>(State().images.size());
}

RuntimeImage* RuntimeGetImage(int32_t index)
{
    std::lock_guard<std::recursive_mutex> lock(MetaLock());
    const std::vector<rt::RuntimeImage*>& images = State().images;
    return index >= 0 && static_cast<size_t>(index) < images.size() ? images[static_cast<size_t>(index)] : nullptr;
}

RuntimeThread* RuntimeGetCurrentThread() { return t_Thread.attached ? &t_Thread : nullptr; }

// Makes the calling thread usable for managed work; calling it again has no further effect. The
// collector must know the thread's stack before the thread holds references there, since it scans
// only registered stacks.
RuntimeThread* RuntimeAttachThread(RuntimeDomain*)
{
    EnsureCollector();
    if (!t_Thread.attached)
    {
        if (!GC_thread_is_registered())
        {
            GC_stack_base sb;
            GC_get_stack_base(&sb);
            GC_register_my_thread(&sb);
            // Recorded only when this call did the registering, so a later detach doesn't remove a
            // thread that was registered by other means.
            t_Thread.registered = true;
        }
        t_Thread.attached = true;
    }
    return &t_Thread;
}

// Does nothing for the main thread, which stays attached for the life of the runtime. After a
// detach the thread must not keep managed references on its stack, because the collector no longer
// scans it.
void RuntimeDetachThread()
{
    if (!t_Thread.attached || pthread_equal(pthread_self(), State().mainThread))
        return;
    if (t_Thread.registered)
    {
        GC_unregister_my_thread();
        t_Thread.registered = false;
    }
    t_Thread.attached = false;
}

void RuntimeAddInternalCall(const char* name, const void* function)
{
    if (name == nullptr)
        return;
    RuntimeState& s = State();
    std::lock_guard<std::mutex> lock(s.icallMutex);
    // A second registration under the same name replaces the first.
    s.icalls[name] = function;
}

const void* RuntimeLookupInternalCall(const char* name)
{
    RuntimeState& s = State();
    std::lock_guard<std::mutex> lock(s.icallMutex);
    auto it = s.icalls.find(name ? name : "");
    return it == s.icalls.end() ? nullptr : it->second;
}

// --- classes ------------------------------------------------------------------------

RuntimeClass* RuntimeClassFromName(RuntimeImage* image, const char* ns, const char* name)
{
    if (image == nullptr || ns == nullptr || name == nullptr)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(MetaLock());
    // Only top-level classes match; a nested class is reached through RuntimeClassGetNestedTypes
    // on its declaring class. The comparison is exact and case-sensitive.
    for (rt::RuntimeClass* k : image->classes)
        if (k->declaring == nullptr && k->name == name && k->ns == ns)
            return k;
    return nullptr;
}

RuntimeClass* RuntimeClassFromTypeObject(RuntimeObject* typeObject)
{
    // The checked cast makes an object of another class give null instead of a misread pointer.
    auto* t = dynamic_cast<System::Type*>(typeObject);
    return t ? t->_impl : nullptr;
}

RuntimeClass* RuntimeClassFromType(const RuntimeType* type) { return type ? type->klass : nullptr; }
const RuntimeType* RuntimeClassGetType(RuntimeClass* klass) { return klass ? &klass->byval : nullptr; }

RuntimeObject* RuntimeTypeGetObject(const RuntimeType* type)
{
    if (type == nullptr || type->klass == nullptr)
        return nullptr;
    rt::RuntimeClass* k = type->klass;
    if (System::Object* o = k->typeObject.load(std::memory_order_acquire))
        return o;
    std::lock_guard<std::recursive_mutex> lock(MetaLock());
    // Repeated under the lock so that two threads can't each create a type object. Scripts compare
    // types by reference, so a class must have exactly one.
    if (System::Object* o = k->typeObject.load(std::memory_order_acquire))
        return o;
    // Type objects live as long as their class: uncollectable memory, scanned.
    rt::RuntimeClass* tk = rt::ClassOf<System::Type>();
    EnsureCollector();
    void* m = GC_MALLOC_UNCOLLECTABLE(tk->instanceSize);
    std::memset(m, 0, tk->instanceSize);
    tk->construct(m);
    auto* t = static_cast<System::Type*>(m);
    t->rt_class = tk;
    t->_impl = k;
    k->typeObject.store(t, std::memory_order_release);
    return t;
}

const char* RuntimeClassGetName(RuntimeClass* klass) { return klass ? klass->name.c_str() : nullptr; }
const char* RuntimeClassGetNamespace(RuntimeClass* klass) { return klass ? klass->ns.c_str() : nullptr; }
RuntimeClass* RuntimeClassGetParent(RuntimeClass* klass) { return klass ? klass->parent : nullptr; }
RuntimeClass* RuntimeClassGetDeclaringClass(RuntimeClass* klass) { return klass ? klass->declaring : nullptr; }
RuntimeImage* RuntimeClassGetImage(RuntimeClass* klass) { return klass ? klass->image : nullptr; }
const char* RuntimeClassGetAssemblyName(RuntimeClass* klass) { return klass ? klass->assembly.c_str() : nullptr; }
uint32_t RuntimeClassGetFlags(RuntimeClass* klass) { return klass ? klass->flags : 0; }
int32_t RuntimeClassGetInstanceSize(RuntimeClass* klass) { return klass ? static_cast<int32_t>(klass->instanceSize) : 0; }

// For an array class, the size of its elements; for any other class, the size a value of it takes
// as an element. Int32[] and Int32 both give 4, String gives 8.
int32_t RuntimeClassArrayElementSize(RuntimeClass* klass)
{
    if (klass == nullptr)
        return 0;
    if (klass->rank > 0)
        return static_cast<int32_t>(klass->elementSize);
    return klass->valueType ? static_cast<int32_t>(klass->valueSize) : 8;
}

RuntimeClass* RuntimeClassGetEnumBaseType(RuntimeClass* klass) { return klass && klass->isEnum ? klass->enumBase : nullptr; }
bool RuntimeClassIsValueType(RuntimeClass* klass) { return klass && klass->valueType; }
bool RuntimeClassIsEnum(RuntimeClass* klass) { return klass && klass->isEnum; }
bool RuntimeClassIsGeneric(RuntimeClass* klass) { return klass && klass->generic && !klass->inflated; }
bool RuntimeClassIsInflated(RuntimeClass* klass) { return klass && klass->inflated; }
bool RuntimeClassIsAbstract(RuntimeClass* klass) { return klass && (klass->flags & rt::kClassAbstract); }
bool RuntimeClassIsInterface(RuntimeClass* klass) { return klass && klass->isInterface; }

bool RuntimeClassHasAttribute(RuntimeClass* klass, RuntimeClass* attribute)
{
    if (klass == nullptr || attribute == nullptr)
        return false;
    for (rt::RuntimeClass* a : klass->attributes)
        if (RuntimeClassHasParent(a, attribute))
            return true;
    return false;
}

// A class counts as its own parent. An inflated class also matches its definition, at any level of
// the chain, so a class derived from an inflated generic passes a test against the open generic. A
// null argument gives false.
bool RuntimeClassHasParent(RuntimeClass* klass, RuntimeClass* base)
{
    for (rt::RuntimeClass* k = klass; k && base; k = k->parent)
        if (k == base || (k->inflated && k->genericDef == base))
            return true;
    return false;
}

// Walks the base classes, and for each listed interface the interfaces that one extends in turn,
// so neither an inherited implementation nor an inherited interface is missed.
static bool ImplementsInterface(rt::RuntimeClass* klass, rt::RuntimeClass* iface)
{
    for (rt::RuntimeClass* k = klass; k; k = k->parent)
        for (rt::RuntimeClass* i : k->interfaces)
            if (i == iface || ImplementsInterface(i, iface))
                return true;
    return false;
}

bool RuntimeClassIsSubclassOf(RuntimeClass* klass, RuntimeClass* base, bool checkInterfaces)
{
    if (klass == nullptr || base == nullptr)
        return false;
    if (RuntimeClassHasParent(klass, base))
        return true;
    return checkInterfaces && base->isInterface && ImplementsInterface(klass, base);
}

// Steps through a member list with the caller's `void*` as the position. The value is an index
// rather than an address, so the caller starts with null, which reads as 0. At the end null is
// returned and the position stays, so further calls return null too.
template<class T>
static T* NextOf(const std::vector<T*>& v, void** iter)
{
    auto i = reinterpret_cast<uintptr_t>(*iter);
    if (i >= v.size())
        return nullptr;
    *iter = reinterpret_cast<void*>(i + 1);
    return v[i];
}

RuntimeField* RuntimeClassGetFields(RuntimeClass* klass, void** iter) { return klass && iter ? NextOf(klass->fields, iter) : nullptr; }
RuntimeClass* RuntimeClassGetNestedTypes(RuntimeClass* klass, void** iter) { return klass && iter ? NextOf(klass->nested, iter) : nullptr; }
RuntimeMethod* RuntimeClassGetMethods(RuntimeClass* klass, void** iter) { return klass && iter ? NextOf(klass->methods, iter) : nullptr; }

RuntimeField* RuntimeClassGetFieldFromName(RuntimeClass* klass, const char* name)
{
    // Searches from the class up to its bases, so a field that hides a base field of the same name
    // is the one returned. Private fields of base classes are found as well.
    for (rt::RuntimeClass* k = klass; k && name; k = k->parent)
        for (rt::RuntimeField* f : k->fields)
            if (f->name == name)
                return f;
    return nullptr;
}

RuntimeClass* RuntimeArrayClassGet(RuntimeClass* element, int rank) { return rt::ArrayClassOf(element, rank); }
RuntimeClass* RuntimeArrayClassGetElementClass(RuntimeClass* arrayClass) { return arrayClass ? arrayClass->elementClass : nullptr; }

// --- methods, fields, types --------------------------------------------------------------

const char* RuntimeMethodGetName(RuntimeMethod* m) { return m ? m->name.c_str() : nullptr; }
int RuntimeMethodGetParamCount(RuntimeMethod* m) { return m ? static_cast<int>(m->params.size()) : 0; }
const RuntimeType* RuntimeMethodGetParamType(RuntimeMethod* m, int index)
{
    return m && index >= 0 && static_cast<size_t>(index) < m->params.size() ? m->params[static_cast<size_t>(index)] : nullptr;
}
const RuntimeType* RuntimeMethodGetReturnType(RuntimeMethod* m) { return m ? m->returnType : nullptr; }
bool RuntimeMethodIsInstance(RuntimeMethod* m) { return m && !(m->flags & rt::kMethodStatic); }
bool RuntimeMethodIsGeneric(RuntimeMethod* m) { return m && m->generic; }
bool RuntimeMethodIsInflated(RuntimeMethod* m) { return m && m->inflated; }
RuntimeClass* RuntimeMethodGetClass(RuntimeMethod* m) { return m ? m->klass : nullptr; }

bool RuntimeMethodHasAttribute(RuntimeMethod* m, RuntimeClass* attribute)
{
    if (m == nullptr || attribute == nullptr)
        return false;
    for (rt::RuntimeClass* a : m->attributes)
        if (RuntimeClassHasParent(a, attribute))
            return true;
    return false;
}

// Finds the implementation a virtual call would reach, by searching from the object's own class
// upwards for the same name and parameter types. The first match is the most derived one. The
// return type plays no part in the match.
RuntimeMethod* RuntimeObjectGetVirtualMethod(RuntimeObject* object, RuntimeMethod* method)
{
    if (object == nullptr || method == nullptr)
        return nullptr;
    for (rt::RuntimeClass* k = object->rt_class; k; k = k->parent)
    {
        for (rt::RuntimeMethod* m : k->methods)
        {
            if (m == method)
                return m;
            if (m->name != method->name || m->params.size() != method->params.size())
                continue;
            bool same = true;
            for (size_t i = 0; i < m->params.size(); ++i)
                same &= RuntimeTypeEqual(m->params[i], method->params[i]);
            if (same)
                return m;
        }
        // Classes above the one that declares the method can't override it, so the search stops
        // there. When the chain never yields a match, as for a method declared on an interface,
        // the method itself is returned.
        if (k == method->klass)
            break;
    }
    return method;
}

const char* RuntimeFieldGetName(RuntimeField* f) { return f ? f->name.c_str() : nullptr; }
uint32_t RuntimeFieldGetFlags(RuntimeField* f) { return f ? f->flags : 0; }
RuntimeClass* RuntimeFieldGetParent(RuntimeField* f) { return f ? f->parent : nullptr; }
uint32_t RuntimeFieldGetOffset(RuntimeField* f) { return f ? f->offset : 0; }
const RuntimeType* RuntimeFieldGetType(RuntimeField* f) { return f ? f->type : nullptr; }
void* RuntimeFieldGetStaticAddress(RuntimeField* f) { return f ? f->staticAddress : nullptr; }

bool RuntimeFieldHasAttribute(RuntimeField* f, RuntimeClass* attribute)
{
    if (f == nullptr || attribute == nullptr)
        return false;
    for (rt::RuntimeClass* a : f->attributes)
        if (RuntimeClassHasParent(a, attribute))
            return true;
    return false;
}

int RuntimeTypeGetKind(const RuntimeType* t) { return t ? t->kind : 0; }
RuntimeClass* RuntimeTypeGetClass(const RuntimeType* t) { return t ? t->klass : nullptr; }
bool RuntimeTypeIsByRef(const RuntimeType* t) { return t && t->byRef; }
uint32_t RuntimeTypeGetAttrs(const RuntimeType* t) { return t ? t->attrs : 0; }

// Attributes are left out of the comparison, so a parameter marked `out` equals an unmarked one of
// the same by-ref type.
bool RuntimeTypeEqual(const RuntimeType* a, const RuntimeType* b)
{
    if (a == b)
        return true;
    return a && b && a->kind == b->kind && a->klass == b->klass && a->byRef == b->byRef;
}

// Builds the full name recursively: nested classes as "Ns.Outer/Inner", inflated ones with their
// arguments in angle brackets. For an array the element's full name comes first and the brackets
// are taken from the array's short name, so "Int32[]" becomes "System.Int32[]".
static std::string FullClassName(const rt::RuntimeClass* k)
{
    if (k->rank > 0)
        return FullClassName(k->elementClass) + k->name.substr(k->elementClass->name.size());
    std::string n;
    if (k->declaring)
        n = FullClassName(k->declaring) + "/";
    else if (!k->ns.empty())
        n = k->ns + ".";
    n += k->name;
    if (k->inflated && !k->genericArgs.empty())
    {
        n += "<";
        for (size_t i = 0; i < k->genericArgs.size(); ++i)
        {
            if (i != 0)
                n += ",";
            n += k->genericArgs[i] ? FullClassName(k->genericArgs[i]) : std::string("?");
        }
        n += ">";
    }
    return n;
}

char* RuntimeTypeGetName(const RuntimeType* t)
{
    if (t == nullptr || t->klass == nullptr)
        return nullptr;
    std::string n = FullClassName(t->klass);
    if (t->byRef)
        n += "&";
    // Allocated with malloc because the caller owns the result and gives it back through
    // RuntimeFree.
    char* out = static_cast<char*>(std::malloc(n.size() + 1));
    std::memcpy(out, n.c_str(), n.size() + 1);
    return out;
}

void RuntimeFree(void* memory) { std::free(memory); }

// --- objects, strings, arrays ---------------------------------------------------------

RuntimeObject* RuntimeObjectNew(RuntimeClass* klass) { return rt::NewObject(klass); }

// Runs the nearest parameterless constructor, searching up from the object's class. An object
// without one is left as allocated and reports no exception. The out parameter is cleared first,
// so a value left from an earlier call can't be taken for a failure.
void RuntimeObjectInit(RuntimeObject* object, RuntimeException** exception)
{
    if (exception)
        *exception = nullptr;
    if (object == nullptr)
        return;
    for (rt::RuntimeClass* k = object->rt_class; k; k = k->parent)
        for (rt::RuntimeMethod* m : k->methods)
            if (m->name == ".ctor" && m->params.empty() && !(m->flags & rt::kMethodStatic))
            {
                RuntimeInvoke(m, object, nullptr, exception);
                return;
            }
}

RuntimeClass* RuntimeObjectGetClass(RuntimeObject* object) { return object ? object->rt_class : nullptr; }
// Points at the bytes behind the object header, inside the box itself; writes through it change
// the box. The class isn't checked, so the caller must know that the object is a boxed value.
void* RuntimeObjectUnbox(RuntimeObject* object) { return object ? reinterpret_cast<char*>(object) + 16 : nullptr; }
RuntimeObject* RuntimeValueBox(RuntimeClass* klass, const void* value) { return rt::BoxValue(klass, value); }
RuntimeString* RuntimeStringNew(const char* utf8) { return rt::NewString(utf8); }
RuntimeString* RuntimeStringNewLen(const char* utf8, size_t byteLength) { return rt::NewString(utf8, byteLength); }
RuntimeString* RuntimeStringNewUtf16(const char16_t* chars, int32_t length) { return rt::NewStringUtf16(chars, length); }
int32_t RuntimeStringLength(RuntimeString* s) { return s ? s->m_stringLength : 0; }
const char16_t* RuntimeStringChars(RuntimeString* s) { return s ? s->Chars() : nullptr; }
// A length of 2^63 or more turns negative in the cast, and NewArrayOf raises an overflow for it.
RuntimeArray* RuntimeArrayNew(RuntimeClass* element, uintptr_t length) { return rt::NewArrayOf(element, static_cast<int64_t>(length)); }
uintptr_t RuntimeArrayLength(RuntimeArray* array) { return array ? array->max_length : 0; }

// --- handles ---------------------------------------------------------------------------

RuntimeGCHandle RuntimeGCHandleNew(RuntimeObject* object, bool)
{
    EnsureCollector();
    HandleTable& t = Handles();
    std::lock_guard<std::mutex> lock(t.mutex);
    uint32_t index;
    if (!t.strongFree.empty())
    {
        index = t.strongFree.back();
        t.strongFree.pop_back();
    }
    else
    {
        index = t.strongUsed++;
        if (index / kChunk >= t.strong.size())
        {
            // Uncollectable memory is never freed by the collector but is scanned, which is what
            // makes a strong handle keep its target alive. The chunk is cleared so that unused
            // slots read as null.
            void* chunk = GC_MALLOC_UNCOLLECTABLE(kChunk * sizeof(void*));
            std::memset(chunk, 0, kChunk * sizeof(void*));
            t.strong.push_back(static_cast<void**>(chunk));
        }
    }
    t.strong[index / kChunk][index % kChunk] = object;
    return ((index + 1) << 2) | kHandleStrong;
}

RuntimeGCHandle RuntimeGCHandleNewWeak(RuntimeObject* object, bool)
{
    EnsureCollector();
    HandleTable& t = Handles();
    std::lock_guard<std::mutex> lock(t.mutex);
    uint32_t index;
    if (!t.weakFree.empty())
    {
        index = t.weakFree.back();
        t.weakFree.pop_back();
    }
    else
    {
        index = t.weakUsed++;
        if (index / kChunk >= t.weak.size())
        {
            // Unscanned, so a weak handle doesn't keep its object alive; the pointer is stored
            // hidden as well, so that it isn't taken for a reference if a copy of it lies in
            // scanned memory.
            void* chunk = GC_MALLOC_ATOMIC_UNCOLLECTABLE(kChunk * sizeof(GC_word));
            std::memset(chunk, 0, kChunk * sizeof(GC_word));
            t.weak.push_back(static_cast<GC_word*>(chunk));
        }
    }
    GC_word* slot = &t.weak[index / kChunk][index % kChunk];
    *slot = 0;
    if (object != nullptr)
    {
        *slot = GC_HIDE_POINTER(object);
        // Short weak link: cleared as soon as the object is unreachable,
        // before any finalizer could bring it back.
        GC_general_register_disappearing_link(reinterpret_cast<void**>(slot), object);
    }
    return ((index + 1) << 2) | kHandleWeak;
}

// Undoes the encoding: 25 gives kind 1 and index (25 >> 2) - 1 = 5. Values below 4 hold no index
// and are refused, which covers the zero handle. Whether the index was ever given out is for the
// caller to check against the used count.
static bool DecodeHandle(RuntimeGCHandle h, uint32_t& index, uint32_t& kind)
{
    kind = h & 3;
    if (h < 4 || (kind != kHandleWeak && kind != kHandleStrong))
        return false;
    index = (h >> 2) - 1;
    return true;
}

// Returns the object behind a handle, or null for a malformed handle, an index never given out, a
// freed slot or a weak target that was collected. The result is a plain pointer, so the caller's
// own stack keeps the object alive from then on.
RuntimeObject* RuntimeGCHandleGetTarget(RuntimeGCHandle handle)
{
    uint32_t index, kind;
    if (!DecodeHandle(handle, index, kind))
        return nullptr;
    HandleTable& t = Handles();
    std::lock_guard<std::mutex> lock(t.mutex);
    if (kind == kHandleStrong)
        return index < t.strongUsed ? static_cast<RuntimeObject*>(t.strong[index / kChunk][index % kChunk]) : nullptr;
    if (index >= t.weakUsed)
        return nullptr;
    // Read under the collector's lock so a collection cannot clear the link
    // between the read and the reveal.
    void* slot = &t.weak[index / kChunk][index % kChunk];
    return static_cast<RuntimeObject*>(GC_call_with_alloc_lock(&ReadWeak, slot));
}

void RuntimeGCHandleFree(RuntimeGCHandle handle)
{
    uint32_t index, kind;
    if (!DecodeHandle(handle, index, kind))
        return;
    HandleTable& t = Handles();
    std::lock_guard<std::mutex> lock(t.mutex);
    if (kind == kHandleStrong)
    {
        if (index >= t.strongUsed)
            return;
        t.strong[index / kChunk][index % kChunk] = nullptr;
        t.strongFree.push_back(index);
        return;
    }
    if (index >= t.weakUsed)
        return;
    GC_word* slot = &t.weak[index / kChunk][index % kChunk];
    // The link must go before the index is reused. A registration left behind for the old object
    // would zero the slot when that object dies, although the slot then belongs to another handle.
    GC_unregister_disappearing_link(reinterpret_cast<void**>(slot));
    *slot = 0;
    t.weakFree.push_back(index);
}

// --- exceptions ------------------------------------------------------------------------

RuntimeException* RuntimeExceptionFromName(RuntimeImage* image, const char* ns, const char* name, const char* message)
{
    // Creates an exception without raising it. Null comes back when the class is unknown or can't
    // be instantiated, or when it isn't derived from System.Exception, so callers must check.
    rt::RuntimeClass* k = RuntimeClassFromName(image, ns, name);
    if (k == nullptr)
        return nullptr;
    auto* e = dynamic_cast<System::Exception*>(rt::NewObject(k));
    if (e == nullptr)
        return nullptr;
    System::String* text = rt::NewString(message ? message : "");
    // A class that declares its own message constructor gets it run (it may
    // set more than the message); otherwise the message is stored directly.
    for (rt::RuntimeMethod* m : k->methods)
        if (m->name == ".ctor" && m->params.size() == 1 && m->params[0]->kind == rt::kTypeString && !(m->flags & rt::kMethodStatic))
        {
            void* args[1] = {text};
            RuntimeException* failed = nullptr;
            // A constructor that itself raises is not passed on: its exception is dropped, and the
            // message is stored directly in the object already made.
            RuntimeInvoke(m, e, args, &failed);
            if (failed == nullptr)
                return e;
            break;
        }
    e->_message = text;
    return e;
}

RuntimeException* RuntimeArgumentNullException(const char* paramName)
{
    // The cast is unchecked, so ArgumentNullException must remain derived from ArgumentException
    // in the class tables.
    auto* e = static_cast<System::ArgumentException*>(RuntimeExceptionFromName(
        RuntimeGetCorlibImage(), "System", "ArgumentNullException", "Value cannot be null."));
    if (e)
        e->m_paramName = rt::NewString(paramName ? paramName : "");
    return e;
}

[[noreturn]] void RuntimeRaise(RuntimeException* exception) { rt::RaiseObject(exception); }

namespace
{
std::atomic<RuntimeUnhandledExceptionEvent> g_UnhandledExceptionEvent{nullptr};
}

void RuntimeSetUnhandledExceptionEvent(RuntimeUnhandledExceptionEvent raise)
{
    g_UnhandledExceptionEvent.store(raise, std::memory_order_release);
}

// Last stop for an exception nobody caught: tells the registered event, logs class and message,
// then ends the process. A null exception is logged as "(null)" with no message.
[[noreturn]] void RuntimeUnhandledException(RuntimeException* exception)
{
    if (RuntimeUnhandledExceptionEvent raise = g_UnhandledExceptionEvent.load(std::memory_order_acquire))
    {
        // A handler that raises itself ends there; the process still stops.
        try
        {
            raise(exception);
        }
        catch (...)
        {
        }
    }
    std::string cls = exception && exception->rt_class ? exception->rt_class->ns + "." + exception->rt_class->name : "(null)";
    auto* e = dynamic_cast<System::Exception*>(exception);
    std::string msg = e ? rt::ToUtf8(e->_message.Get()) : std::string();
    ErrorStringMsg("Unhandled Exception: %s: %s", cls.c_str(), msg.c_str());
    FatalStop();
}

// --- invocation --------------------------------------------------------------------------

namespace
{
// The calling thread's invocations, outermost first.  Methods are metadata
// and live as long as their images.
thread_local std::vector<RuntimeMethod*> t_InvocationFrames;

// Keeps the frame stack balanced on every way out of RuntimeInvoke, including an exception passing
// through. It can't be copied, since a copy would pop a second time.
struct InvocationFrame
{
    explicit InvocationFrame(RuntimeMethod* method) { t_InvocationFrames.push_back(method); }
    ~InvocationFrame() { t_InvocationFrames.pop_back(); }
    InvocationFrame(const InvocationFrame&) = delete;
    InvocationFrame& operator=(const InvocationFrame&) = delete;
};
}

std::vector<RuntimeMethod*> RuntimeGetInvocationFrames()
{
    // Reversed, so the innermost call comes first. The result is a copy and stays as it was while
    // further calls are made.
    return std::vector<RuntimeMethod*>(t_InvocationFrames.rbegin(), t_InvocationFrames.rend());
}

// Calls a method through its invoker. With an `exception` pointer, a managed exception is stored
// there and null is returned; without one it propagates to the caller. Null is also a legitimate
// result, so callers have to look at the exception to detect failure. C++ exceptions of other
// types pass through in both cases.
RuntimeObject* RuntimeInvoke(RuntimeMethod* method, void* object, void** params, RuntimeException** exception)
{
    if (exception)
        *exception = nullptr;
    if (method == nullptr || method->invoke == nullptr)
        return nullptr;
    InvocationFrame frame(method);
    try
    {
        // Raised inside the try block, so a null target or missing arguments are reported in the
        // same way as an exception from the method itself.
        if (!(method->flags & rt::kMethodStatic) && object == nullptr)
            rt::RaiseNullReference();
        // A method without parameters still receives a real one-slot array, so its invoker never
        // sees a null argument pointer.
        void* none[1] = {nullptr};
        if (params == nullptr && !method->params.empty())
            rt::RaiseNamed("System", "ArgumentException", "Parameter count mismatch.");
        return method->invoke(object, params ? params : none);
    }
    catch (System::Exception* e)
    {
        if (exception == nullptr)
            throw;  // the caller is managed code: let it propagate
        *exception = e;
        return nullptr;
    }
}

// Like RuntimeInvoke, but takes all arguments as objects and unboxes those the method wants as
// values. Too few arguments are a parameter mismatch; surplus ones are ignored.
RuntimeObject* RuntimeInvokeConvertArgs(RuntimeMethod* method, void* object, RuntimeObject** params, int count,
                                        RuntimeException** exception)
{
    if (exception)
        *exception = nullptr;
    if (method == nullptr)
        return nullptr;
    size_t n = method->params.size();
    if (count < 0 || static_cast<size_t>(count) < n)
    {
        RuntimeException* e = RuntimeExceptionFromName(RuntimeGetCorlibImage(), "System", "ArgumentException",
                                                       "Parameter count mismatch.");
        if (exception == nullptr)
            rt::RaiseObject(e);
        *exception = e;
        return nullptr;
    }
    std::vector<void*> args(n ? n : 1, nullptr);
    std::vector<uint64_t> zeros(n ? n : 1, 0);
    std::vector<std::vector<uint8_t>> zeroStructs(n);
    for (size_t i = 0; i < n; ++i)
    {
        const rt::RuntimeType* t = method->params[i];
        RuntimeObject* o = params[i];
        // Value parameters (by value or by reference) take the boxed value.
        bool value = t->klass && t->klass->valueType;
        if (!value)
            args[i] = o;
        else if (o != nullptr)
            args[i] = RuntimeObjectUnbox(o);
        else
        {
            zeroStructs[i].assign(t->klass->valueSize + 8, 0);  // a null box passes the default value
            args[i] = zeroStructs[i].data();
        }
    }
    return RuntimeInvoke(method, object, args.data(), exception);
}

// --- collector -----------------------------------------------------------------------------

bool RuntimeCollectionEnabled()
{
#if ZERUZ_MANAGED_NO_COLLECTION
    return false;
#else
    return true;
#endif
}

void RuntimeGCCollect()
{
    EnsureCollector();
    GC_gcollect();
}

int RuntimeRunFinalizers()
{
    // Before start-up and after shutdown there is no main thread to respect, so any thread may
    // drain the queue. The result is the number of finalizers run.
    if (State().initialized && !pthread_equal(pthread_self(), State().mainThread))
        return 0;  // finalizers run only in the main thread's drain
    return GC_invoke_finalizers();
}

// A set of block addresses, open addressing: a pass over a large heap
// looks every reached block up several times.
class BlockSet
{
public:
    // The size must stay a power of two, since probing wraps with a mask; Grow keeps that by
    // doubling. Zero marks an empty slot, so the address 0 can't be a member.
    BlockSet() : m_Slots(1024, 0) {}
    // True when the address was not in the set yet.
    bool Insert(uintptr_t block)
    {
        // Keeps the table at most half full, which guarantees that a probe meets an empty slot and
        // ends. The first 1024 slots take 512 entries; the next insert doubles the table.
        if ((m_Count + 1) * 2 > m_Slots.size())
            Grow();
        return Place(m_Slots, block);
    }
    bool Contains(uintptr_t block) const
    {
        const size_t mask = m_Slots.size() - 1;
        for (size_t i = Hash(block) & mask;; i = (i + 1) & mask)
        {
            if (m_Slots[i] == block)
                return true;
            if (m_Slots[i] == 0)
                return false;
        }
    }
    size_t Count() const { return m_Count; }

private:
    // Blocks are aligned, so the lowest four bits carry no information and are dropped. The
    // multiplication spreads the rest, and the shift moves well-mixed bits down to where the mask
    // picks them.
    static size_t Hash(uintptr_t block) { return static_cast<size_t>((block >> 4) * 0x9E3779B97F4A7C15ull >> 16); }
    bool Place(std::vector<uintptr_t>& slots, uintptr_t block)
    {
        const size_t mask = slots.size() - 1;
        for (size_t i = Hash(block) & mask;; i = (i + 1) & mask)
        {
            if (slots[i] == block)
                return false;
            if (slots[i] == 0)
            {
                slots[i] = block;
                ++m_Count;
                return true;
            }
        }
    }
    void Grow()
    {
        std::vector<uintptr_t> bigger(m_Slots.size() * 2, 0);
        // Reset because Place counts each address again as it goes into the bigger table.
        // Positions depend on the mask, so the old slots can't simply be copied.
        m_Count = 0;
        for (uintptr_t block : m_Slots)
            if (block != 0)
                Place(bigger, block);
        m_Slots.swap(bigger);
    }
    std::vector<uintptr_t> m_Slots;
    size_t m_Count = 0;
};

// State of one reachability pass, from RuntimeLivenessBegin to RuntimeLivenessEnd. Several roots
// may be fed in between; `visited` carries over, so a block reached from two roots is scanned and
// reported only once.
struct RuntimeLivenessState
{
    rt::RuntimeClass* filter;
    RuntimeLivenessCallback found;
    void* userData;
    // The classes that exist when the pass starts: a block whose class word
    // is one of them is a managed object, any other block is raw collector
    // memory (coroutine frames) and is scanned whole.
    BlockSet classes;
    // Remembers the filter's answer per class, because the subclass test walks parents and
    // interfaces and a heap has far more objects than classes.
    std::unordered_map<const rt::RuntimeClass*, bool> passes;
    BlockSet visited;
    // Blocks reached but not yet scanned. An explicit stack instead of recursion, so a linked list
    // of any length can't exhaust the thread's stack.
    std::vector<char*> pending;
    std::vector<RuntimeObject*> hits;
    // Whether a page is heap, by page number: module data holds long runs of
    // code and data addresses beside the heap, each looked up only once.
    struct PageEntry
    {
        uintptr_t page = ~uintptr_t(0);
        bool heap = false;
    };
    // A direct-mapped cache: page 0x7f0012345 uses entry 0x345, and another page with the same low
    // bits simply replaces it. Entries start with an impossible page number, so none matches by
    // accident.
    PageEntry pages[4096];
};

RuntimeLivenessState* RuntimeLivenessBegin(RuntimeClass* filter, RuntimeLivenessCallback found, void* userData)
{
    EnsureCollector();
    auto* s = new RuntimeLivenessState();
    s->filter = filter;
    s->found = found;
    s->userData = userData;
    {
        std::lock_guard<std::recursive_mutex> lock(MetaLock());
        for (const rt::RuntimeClass* k : State().classes)
            s->classes.Insert(reinterpret_cast<uintptr_t>(k));
    }
    // The handle tables are collector blocks too: scanned as such, every
    // handle would count, the engine objects' own links to their wrappers
    // among them.  Handles are roots only through
    // RuntimeLivenessFromStrongHandles.
    HandleTable& t = Handles();
    std::lock_guard<std::mutex> lock(t.mutex);
    for (void** chunk : t.strong)
        s->visited.Insert(reinterpret_cast<uintptr_t>(chunk));
    for (GC_word* chunk : t.weak)
        s->visited.Insert(reinterpret_cast<uintptr_t>(chunk));
    return s;
}

// The pass follows references as the collector does: a word that points
// anywhere into a block of the managed heap reaches the whole block.  So
// interface references (which point inside their object), fields that no
// class table lists and raw frames all count, as they do for collection.
static void PushBlock(RuntimeLivenessState* s, uintptr_t word)
{
    // GC_base turns an address anywhere inside a block into the block's start and gives null for
    // one that lies in no block. Marking the block visited before it is pushed is what ends the
    // pass on cyclic references.
    void* base = GC_base(reinterpret_cast<void*>(word));
    if (base != nullptr && s->visited.Insert(reinterpret_cast<uintptr_t>(base)))
        s->pending.push_back(static_cast<char*>(base));
}

// Reads memory the sanitizers do not own (module data with its redzones,
// collector blocks) word by word; the test of each word stays in this loop.
#if defined(__clang__)
#define ZERUZ_RAW_SCAN __attribute__((no_sanitize("address", "thread", "memory"))) __attribute__((noinline))
#else
#define ZERUZ_RAW_SCAN __attribute__((no_sanitize_address)) __attribute__((noinline))
#endif
ZERUZ_RAW_SCAN static void ScanWords(RuntimeLivenessState* s, const char* begin, const char* end)
{
    // The collector's own bounds first: most words of module data are no
    // heap address at all.  Then whole pages: the heap is made of them, and
    // module data holds long runs of code and data addresses beside it.
    const uintptr_t low = reinterpret_cast<uintptr_t>(GC_least_plausible_heap_addr);
    const uintptr_t high = reinterpret_cast<uintptr_t>(GC_greatest_plausible_heap_addr);
    RuntimeLivenessState::PageEntry* pages = s->pages;
    // Rounds up to a word boundary, since references are stored aligned: a range starting at
    // 0x1003 is read from 0x1008. The loop also stops before a word that would reach past the end.
    const uintptr_t first = (reinterpret_cast<uintptr_t>(begin) + sizeof(void*) - 1) & ~(sizeof(void*) - 1);
    for (uintptr_t at = first; at + sizeof(void*) <= reinterpret_cast<uintptr_t>(end); at += sizeof(void*))
    {
        const uintptr_t word = *reinterpret_cast<const uintptr_t*>(at);
        if (word < low || word > high)
            continue;
        const uintptr_t page = word >> 12;
        RuntimeLivenessState::PageEntry& entry = pages[page & 4095];
        if (entry.page != page)
        {
            entry.page = page;
            entry.heap = GC_is_heap_ptr(reinterpret_cast<void*>(page << 12)) != 0;
        }
        if (entry.heap)
            PushBlock(s, word);
    }
}

// Without a filter nothing is reported, though the pass still marks blocks as visited. Otherwise a
// class passes if it is the filter class, derives from it or implements it as an interface.
static bool PassesFilter(RuntimeLivenessState* s, rt::RuntimeClass* k)
{
    if (s->filter == nullptr)
        return false;
    auto it = s->passes.find(k);
    if (it != s->passes.end())
        return it->second;
    const bool passes = RuntimeClassIsSubclassOf(k, s->filter, true);
    s->passes.emplace(k, passes);
    return passes;
}

// Works the pending stack down until nothing new is reached, then reports all matches in one call.
// The array given to the callback belongs to the state and is emptied right afterwards, so the
// callback must copy what it wants to keep.
static void Drain(RuntimeLivenessState* s)
{
    while (!s->pending.empty())
    {
        char* block = s->pending.back();
        s->pending.pop_back();
        const size_t size = GC_size(block);
        // An object keeps its class pointer at offset 8, after the virtual table pointer. The
        // value is only compared with the known classes before it is trusted, because in a raw
        // block that word may be anything. Blocks under 16 bytes have no room for a header.
        rt::RuntimeClass* k = size >= 16 ? *reinterpret_cast<rt::RuntimeClass* const*>(block + 8) : nullptr;
        if (k == nullptr || !s->classes.Contains(reinterpret_cast<uintptr_t>(k)))
        {
            ScanWords(s, block, block + size);
            continue;
        }
        auto* o = reinterpret_cast<RuntimeObject*>(block);
        if (PassesFilter(s, k))
            s->hits.push_back(o);
        if (!k->hasReferences)
            continue;  // strings, primitive arrays, plain structs: never scanned
        if (k->rank > 0)
        {
            // Array data starts at offset 32. The collector rounds blocks up, so the length limits
            // the scan to real elements: 3 references mean 24 bytes. The block size is the other
            // limit.
            const uintptr_t length = reinterpret_cast<System::Array*>(o)->max_length;
            const size_t bytes = std::min<size_t>(size - 32, static_cast<size_t>(length) * k->elementSize);
            ScanWords(s, block + 32, block + 32 + bytes);
            continue;
        }
        // Everything behind the header is scanned, not just the listed fields, so members missing
        // from the class table count too.
        ScanWords(s, block + 16, block + size);
    }
    if (!s->hits.empty() && s->found)
        s->found(s->hits.data(), static_cast<int>(s->hits.size()), s->userData);
    s->hits.clear();
}

void RuntimeLivenessFromRoot(RuntimeObject* root, RuntimeLivenessState* state)
{
    if (state == nullptr || root == nullptr)
        return;
    // Treats the parameter itself as a one-word memory range, so a root goes through the same
    // checks as any other reference. The root object is reported as well if it passes the filter.
    const char* slot = reinterpret_cast<const char*>(&root);
    ScanWords(state, slot, slot + sizeof(root));
    Drain(state);
}

namespace
{
struct ModuleScan
{
    RuntimeLivenessState* state;
    // Addresses of class declarations: the modules that hold script code
    // hold them, and only those modules hold script statics.
    std::vector<uintptr_t> decls;
};

// True if any class declaration lies inside one of the module's loaded segments. The first
// declaration at or after the segment start is enough to test, but this needs `decls` to be
// sorted.
bool HoldsScriptCode(const struct dl_phdr_info* info, const ModuleScan& scan)
{
    for (int i = 0; i < info->dlpi_phnum; ++i)
    {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD)
            continue;
        const uintptr_t begin = info->dlpi_addr + ph.p_vaddr;
        auto it = std::lower_bound(scan.decls.begin(), scan.decls.end(), begin);
        if (it != scan.decls.end() && *it < begin + ph.p_memsz)
            return true;
    }
    return false;
}

bool IsCollectorModule(const char* name)
{
    // The collector's own tables (free lists, heap sections) point into the
    // heap without holding anything.
    const char* file = name != nullptr ? std::strrchr(name, '/') : nullptr;
    file = file != nullptr ? file + 1 : name;
    // The dot matters: "libgc.so.1" is the collector, while "libgcc_s.so.1" is the compiler's
    // support library and must not match.
    return file != nullptr && std::strncmp(file, "libgc.", 6) == 0;
}

// The module's .data and .bss (and their per-symbol .data.*/.bss.*
// sections), as offsets from its load address: the only writable data
// where a static can be set at run time.  The rest of a writable segment
// (relocated constants, the offset tables, the coverage counters and
// tables an instrumented build adds) is large and never holds one.
// Empty when the file cannot be read.
std::vector<std::pair<uintptr_t, uintptr_t>> ReadStaticDataSections(const char* path)
{
    std::vector<std::pair<uintptr_t, uintptr_t>> ranges;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return ranges;
    struct stat st;
    void* map = MAP_FAILED;
    if (fstat(fd, &st) == 0 && st.st_size > static_cast<off_t>(sizeof(ElfW(Ehdr))))
        map = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    // The mapping stays valid after the descriptor is closed, so both the good and the failed path
    // can close it here.
    close(fd);
    if (map == MAP_FAILED)
        return ranges;
    const size_t size = static_cast<size_t>(st.st_size);
    const auto* bytes = static_cast<const unsigned char*>(map);
    const auto* eh = reinterpret_cast<const ElfW(Ehdr)*>(bytes);
    // Checks that the section header table lies within the file before anything reads it. A file
    // cut short, or one stripped of its section headers, gives an empty list, and StaticDataOf
    // then falls back to the segments.
    const bool valid = std::memcmp(eh->e_ident, ELFMAG, SELFMAG) == 0 && eh->e_shentsize == sizeof(ElfW(Shdr)) && eh->e_shoff < size &&
                       eh->e_shnum <= (size - eh->e_shoff) / sizeof(ElfW(Shdr)) && eh->e_shstrndx < eh->e_shnum;
    if (valid)
    {
        const auto* sh = reinterpret_cast<const ElfW(Shdr)*>(bytes + eh->e_shoff);
        const ElfW(Shdr)& names = sh[eh->e_shstrndx];
        for (int i = 0; i < eh->e_shnum && names.sh_offset < size; ++i)
        {
            if ((sh[i].sh_flags & (SHF_ALLOC | SHF_WRITE)) != (SHF_ALLOC | SHF_WRITE) || sh[i].sh_name >= size - names.sh_offset)
                continue;
            const char* name = reinterpret_cast<const char*>(bytes + names.sh_offset + sh[i].sh_name);
            const size_t room = size - names.sh_offset - sh[i].sh_name;
            // Matches the section name itself or the name followed by a dot: ".data" and
            // ".data.foo" match ".data", ".data1" does not. That rule would also take in
            // ".data.rel.ro", which is why the test below excludes it explicitly.
            const auto is = [&](const char* section) {
                const size_t n = std::strlen(section);
                return strnlen(name, room) >= n && std::strncmp(name, section, n) == 0 && (name[n] == '\0' || name[n] == '.');
            };
            if (is(".data") && !is(".data.rel.ro"))
                ranges.emplace_back(sh[i].sh_addr, sh[i].sh_addr + sh[i].sh_size);
            else if (is(".bss"))
                ranges.emplace_back(sh[i].sh_addr, sh[i].sh_addr + sh[i].sh_size);
        }
    }
    munmap(map, size);
    return ranges;
}

// A module's static data, read from its file once per load address.  A
// module whose sections cannot be read falls back to its whole writable
// segments, so nothing a script holds is missed.
const std::vector<std::pair<uintptr_t, uintptr_t>>& StaticDataOf(const struct dl_phdr_info* info)
{
    // Only ever reached inside dl_iterate_phdr, whose lock serialises it.
    static std::map<std::pair<uintptr_t, std::string>, std::vector<std::pair<uintptr_t, uintptr_t>>> known;
    const std::string name = info->dlpi_name != nullptr ? info->dlpi_name : "";
    // The load address is part of the key because a module may be unloaded and loaded again
    // elsewhere. The returned reference stays valid, since a std::map doesn't move its entries
    // when others are added.
    auto [it, added] = known.try_emplace({info->dlpi_addr, name});
    if (!added)
        return it->second;
    // The dynamic linker reports the main program with an empty name, so its file is opened
    // through /proc/self/exe.
    it->second = ReadStaticDataSections(name.empty() ? "/proc/self/exe" : name.c_str());
    if (it->second.empty())
        for (int i = 0; i < info->dlpi_phnum; ++i)
        {
            const ElfW(Phdr)& ph = info->dlpi_phdr[i];
            if (ph.p_type == PT_LOAD && (ph.p_flags & PF_W) != 0)
                it->second.emplace_back(ph.p_vaddr, ph.p_vaddr + ph.p_memsz);
        }
    return it->second;
}

// Callback of dl_iterate_phdr, called once per loaded module; returning 0 keeps the iteration
// going. The stored ranges are relative to the module, so the load address is added before
// scanning.
int ScanModuleData(struct dl_phdr_info* info, size_t, void* data)
{
    ModuleScan& scan = *static_cast<ModuleScan*>(data);
    if (IsCollectorModule(info->dlpi_name) || !HoldsScriptCode(info, scan))
        return 0;
    for (const auto& [begin, end] : StaticDataOf(info))
        ScanWords(scan.state, reinterpret_cast<const char*>(info->dlpi_addr + begin), reinterpret_cast<const char*>(info->dlpi_addr + end));
    return 0;
}
}  // namespace

void RuntimeLivenessFromStatics(RuntimeLivenessState* state)
{
    if (state == nullptr)
        return;
    std::vector<rt::RuntimeClass*> classes;
    {
        std::lock_guard<std::recursive_mutex> lock(MetaLock());
        // Copied so that the lock is released before the scan, which may take long; the class
        // records themselves are never freed.
        classes = State().classes;
    }
    // The declared static fields, wherever they live, then every module's
    // writable data, where script code's statics sit whether a class table
    // lists them or not.
    for (rt::RuntimeClass* k : classes)
        for (rt::RuntimeField* f : k->fields)
            if ((f->flags & rt::kFieldStatic) && f->staticAddress && !f->type->byRef &&
                (IsReferenceKind(f->type->kind) || (f->type->klass && f->type->klass->hasReferences && f->type->klass->valueType)))
            {
                const char* at = static_cast<const char*>(f->staticAddress);
                // A reference field is one word. A struct field is scanned over its whole unboxed
                // size, because its references may sit anywhere inside it.
                const size_t bytes = IsReferenceKind(f->type->kind) ? sizeof(void*) : f->type->klass->valueSize;
                ScanWords(state, at, at + bytes);
            }
    ModuleScan scan{state, {}};
    for (const rt::ClassDecl* decl : rt::AllClassDecls())
        scan.decls.push_back(reinterpret_cast<uintptr_t>(decl));
    // HoldsScriptCode searches this list by bisection, so it must be sorted before the modules are
    // visited.
    std::sort(scan.decls.begin(), scan.decls.end());
    dl_iterate_phdr(&ScanModuleData, &scan);
    // One drain for all statics: matches from every module reach the callback together.
    Drain(state);
}

// Takes the strong handles as roots, except those for which `skip` returns true; a null `skip`
// takes them all. Weak handles never count as roots.
void RuntimeLivenessFromStrongHandles(RuntimeLivenessState* state, bool (*skip)(RuntimeGCHandle handle, void* userData), void* userData)
{
    if (state == nullptr)
        return;
    std::vector<std::pair<RuntimeGCHandle, RuntimeObject*>> targets;
    {
        HandleTable& t = Handles();
        std::lock_guard<std::mutex> lock(t.mutex);
        // The handle value is rebuilt from the index just as RuntimeGCHandleNew made it, so `skip`
        // can compare it with handles the host has stored. Freed slots hold null and are passed
        // over.
        for (uint32_t index = 0; index < t.strongUsed; ++index)
            if (void* target = t.strong[index / kChunk][index % kChunk])
                targets.emplace_back(((index + 1) << 2) | kHandleStrong, static_cast<RuntimeObject*>(target));
    }
    // Outside the table's lock: the skip test and the pass may make handles.
    for (const auto& [handle, target] : targets)
        if (skip == nullptr || !skip(handle, userData))
        {
            const char* slot = reinterpret_cast<const char*>(&target);
            ScanWords(state, slot, slot + sizeof(target));
        }
    Drain(state);
}

// Frees only the bookkeeping; the objects found belong to the collector. A null state is allowed.
void RuntimeLivenessEnd(RuntimeLivenessState* state) { delete state; }
