/*
 * Keeps class records by ID and by name, and turns their base links into a depth-first numbering.
 * Classes register first; FinishRegistration then assigns the indices, fills the index table and
 * sets the attribute bits, and only after that do index lookups and descendant queries give
 * results. Type callbacks are stored by class ID and run in separate passes. The free functions at
 * the end forward to one process-wide registry pointer, and the lookups among them return null
 * while it is unset.
 */
#include "Runtime/BaseClasses/RuntimeTypeRegistry.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Strings/Format.h"

namespace
{
RuntimeTypeRegistry* s_Registry = nullptr;
// Head of a list threaded through the entries' own next pointers. The entries are not owned here,
// so each must outlive its use in the list.
TypeAttributeBitSet* s_AttributeBitSets = nullptr;

uint32_t Fnv1a32(const char* s)
{
    uint32_t h = 2166136261u;
    // Each byte is taken as unsigned, so characters above 127 hash the same whether plain char is
    // signed or not.
    for (; *s != '\0'; ++s)
        h = (h ^ static_cast<uint8_t>(*s)) * 16777619u;
    return h;
}

// Hashing and comparing the text, not the pointer, lets a name in a caller's own buffer find its
// record.
struct NameHash
{
    size_t operator()(const char* s) const { return Fnv1a32(s); }
};
struct NameEqual
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) == 0; }
};

char FoldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoreCase(const char* a, const char* b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (FoldAscii(*a) != FoldAscii(*b))
            return false;
    // The loop stops at the end of the shorter string, so this is true only if both ended: "Mesh"
    // against "Meshes" compares the terminator with 'e'.
    return *a == *b;
}
}

struct RuntimeTypeRegistry::Impl
{
    MemLabelId label;
    // The type with runtime index i is at slot 1 + i. Slot 0 stays null here; the number of types
    // is held in typeCount.
    std::vector<const RuntimeTypeRecord*> indexTable{nullptr};  // slot 0 is the count
    int32_t typeCount = 0;
    std::unordered_map<int32_t, RuntimeTypeRecord*> byID;
    // The keys are the className pointers themselves, not copies, so a registered name must stay
    // alive and unchanged as long as the registry.
    std::unordered_map<const char*, RuntimeTypeRecord*, NameHash, NameEqual> byName;
    struct Callbacks
    {
        TypeCallbackFunction init, postInit, cleanup;
    };
    // An ordered map, so callbacks run in ascending class ID whatever order the classes registered
    // in.
    std::map<int32_t, Callbacks> callbacks;
    std::shared_mutex placeholderLock;
    // Unlike the records in byID, which belong to their classes, these are allocated and destroyed
    // by the registry.
    std::unordered_map<int32_t, RuntimeTypeRecord*> placeholders;
};

RuntimeTypeRegistry::RuntimeTypeRegistry(MemLabelId label)
    : m_Impl(ZERUZ_NEW(Impl, label))
{
    m_Impl->label = label;
}

RuntimeTypeRegistry::~RuntimeTypeRegistry()
{
    for (auto& entry : m_Impl->placeholders)
        ZERUZ_DELETE(entry.second, m_Impl->label);
    // The label is copied out because it lives inside the object being deleted.
    MemLabelId label = m_Impl->label;
    ZERUZ_DELETE(m_Impl, label);
}

// Copies the descriptor's record over the class's own one, which also resets its index to unset,
// so types registered after numbering have no index until the next FinishRegistration. Nothing
// here stops at a duplicate ID: after the message, the later record takes over the ID.
void RuntimeTypeRegistry::RegisterType(const TypeRegistrationDescriptor& d)
{
    RuntimeTypeRecord* destination = d.type;
    auto existing = m_Impl->byID.find(d.init.persistentTypeID);
    if (existing != m_Impl->byID.end())
    {
        ErrorStringMsg("ClassID %d (%s) conflicts with that of another class (%s). Please resolve the conflict.",
            d.init.persistentTypeID, d.init.className, existing->second->className);
    }
    *destination = d.init;
    m_Impl->byID[destination->persistentTypeID] = destination;
    if (d.initCallback != nullptr || d.postInitCallback != nullptr || d.cleanupCallback != nullptr)
        m_Impl->callbacks[destination->persistentTypeID] = {d.initCallback, d.postInitCallback, d.cleanupCallback};
    // A stripped type stays reachable by ID but gets no entry for exact name lookups.
    if (!destination->isStripped)
        m_Impl->byName[destination->className] = destination;
}

// The fields not set here keep their defaults. With no base and no factory, such a type becomes
// the root of its own one-member tree when numbered.
void RuntimeTypeRegistry::RegisterPlainType(int32_t persistentTypeID, RuntimeTypeRecord* destination, const char* className, const char* classNamespace)
{
    TypeRegistrationDescriptor d;
    d.init.persistentTypeID = persistentTypeID;
    d.init.className = className;
    d.init.classNamespace = classNamespace != nullptr ? classNamespace : "";
    d.init.size = 0;
    d.type = destination;
    RegisterType(d);
}

RuntimeTypeRecord* RuntimeTypeRegistry::FindTypeByPersistentTypeID(int32_t id) const
{
    auto it = m_Impl->byID.find(id);
    return it != m_Impl->byID.end() ? it->second : nullptr;
}

RuntimeTypeRecord* RuntimeTypeRegistry::FindTypeByName(const char* name, bool ignoreCase) const
{
    if (name == nullptr)
        return nullptr;
    if (!ignoreCase)
    {
        auto it = m_Impl->byName.find(name);
        return it != m_Impl->byName.end() ? it->second : nullptr;
    }
    // The name map hashes case-sensitively, so folding needs a scan of every registered type. If
    // two names differ only in case, hash order decides which one is returned.
    for (auto& entry : m_Impl->byID)
        if (EqualsIgnoreCase(entry.second->className, name))
            return entry.second;
    return nullptr;
}

// Looks up under the shared lock, then allocates with no lock held. Two threads may both miss and
// create a record for the same ID; emplace keeps the first, and the loser deletes its own and
// returns the winner's. The pointer stays valid until the registry is destroyed.
RuntimeTypeRecord* RuntimeTypeRegistry::GetOrCreatePlaceholderType(int32_t id)
{
    {
        std::shared_lock<std::shared_mutex> read(m_Impl->placeholderLock);
        auto it = m_Impl->placeholders.find(id);
        if (it != m_Impl->placeholders.end())
            return it->second;
    }
    RuntimeTypeRecord* created = ZERUZ_NEW(RuntimeTypeRecord, m_Impl->label);
    created->persistentTypeID = id;
    std::unique_lock<std::shared_mutex> write(m_Impl->placeholderLock);
    auto inserted = m_Impl->placeholders.emplace(id, created);
    if (!inserted.second)
        ZERUZ_DELETE(created, m_Impl->label);
    return inserted.first->second;
}

// Depth-first numbering puts a type and its descendants in one unbroken range, and descendantCount
// includes the type itself: index 5 with count 3 covers 5, 6 and 7. Results are appended to out,
// which is not cleared. An unnumbered type adds nothing.
void RuntimeTypeRegistry::CollectDerivedTypes(const RuntimeTypeRecord* record, std::vector<const RuntimeTypeRecord*>& out, bool onlyConcrete) const
{
    if (record == nullptr || record->runtimeTypeIndex == kRuntimeTypeIndexUnset)
        return;
    const uint32_t first = record->runtimeTypeIndex;
    const uint32_t end = std::min<uint32_t>(first + record->descendantCount, static_cast<uint32_t>(m_Impl->typeCount));
    for (uint32_t i = first; i < end; ++i)
    {
        const RuntimeTypeRecord* t = m_Impl->indexTable[1 + i];
        if (t != nullptr && !(onlyConcrete && t->isAbstract))
            out.push_back(t);
    }
}

// Works in two passes: the first builds a forest of nodes with siblings sorted by name, the second
// walks it depth-first to hand out the final indices. Returns how many types were numbered.
uint32_t RuntimeTypeRegistry::AssignRuntimeTypeIndices()
{
    struct Node
    {
        RuntimeTypeRecord* record;
        int firstChild;
        int nextSibling;
    };
    std::vector<Node> nodes;
    // The scratch node number of a record lives in its runtimeTypeIndex.
    auto addNode = [&](auto& self, RuntimeTypeRecord* r) -> void {
        // A base is added before its derived type, because the linking below uses the base's
        // scratch number to find its node.
        RuntimeTypeRecord* base = const_cast<RuntimeTypeRecord*>(r->base);
        if (base != nullptr && base->runtimeTypeIndex == kRuntimeTypeIndexUnset)
            self(self, base);
        // Read only after the recursion, which may have added nodes of its own.
        const int number = static_cast<int>(nodes.size());
        r->runtimeTypeIndex = static_cast<uint32_t>(number);
        nodes.push_back({r, -1, -1});
        if (base == nullptr)
            return;
        // References into the vector are taken after push_back, which may move its storage.
        Node& parent = nodes[base->runtimeTypeIndex];
        int* link = &parent.firstChild;
        // Walks to the first sibling whose name is not smaller and inserts in front of it. Adding
        // "C" to "B", "D" stops at "D", giving "B", "C", "D", so sibling order does not depend on
        // registration order.
        while (*link != -1 && std::strcmp(nodes[*link].record->className, r->className) < 0)
            link = &nodes[*link].nextSibling;
        nodes[number].nextSibling = *link;
        *link = number;
    };

    std::vector<RuntimeTypeRecord*> all;
    GetAllTypes(all);
    // Indices left by an earlier pass would be taken for scratch node
    // numbers, so every record and base starts unset.
    for (RuntimeTypeRecord* r : all)
        for (RuntimeTypeRecord* t = r; t != nullptr; t = const_cast<RuntimeTypeRecord*>(t->base))
            t->runtimeTypeIndex = kRuntimeTypeIndexUnset;

    // Object first, so its tree takes indices 0 .. N-1.
    if (RuntimeTypeRecord* root = FindTypeByPersistentTypeID(0); root != nullptr && !root->isStripped && root->runtimeTypeIndex == kRuntimeTypeIndexUnset)
        addNode(addNode, root);
    // Sorted by class id so that the numbering of unrelated roots does not
    // depend on hash order.
    std::sort(all.begin(), all.end(), [](const RuntimeTypeRecord* a, const RuntimeTypeRecord* b) { return a->persistentTypeID < b->persistentTypeID; });
    for (RuntimeTypeRecord* r : all)
        if (!r->isStripped && r->runtimeTypeIndex == kRuntimeTypeIndexUnset)
            addNode(addNode, r);

    // Every node's record is reset, also a base that never registered (it
    // would otherwise keep its scratch number as a bogus index).
    for (RuntimeTypeRecord* r : all)
        r->runtimeTypeIndex = kRuntimeTypeIndexUnset;
    for (Node& n : nodes)
        n.record->runtimeTypeIndex = kRuntimeTypeIndexUnset;

    uint32_t total = 0;
    // Gives a type its index before its children, and counts the subtree on the way back. For A
    // with children B and D, and C under B: A gets 0 with count 4, B 1 with 2, C 2 with 1, D 3
    // with 1. C derives from B since 2 - 1 < 2; D does not since 3 - 1 is not below 2; and testing
    // A against B wraps 0 - 1 to a huge unsigned value, also false.
    auto number = [&](auto& self, int node) -> uint32_t {
        RuntimeTypeRecord* r = nodes[node].record;
        r->runtimeTypeIndex = total++;
        uint32_t count = 1;
        for (int c = nodes[node].firstChild; c != -1; c = nodes[c].nextSibling)
            count += self(self, c);
        r->descendantCount = count;
        return count;
    };
    // Bases precede derived types in nodes, so a root is met first and its recursion numbers the
    // whole tree; the unset test then skips those members. Under a stripped root, each unstripped
    // child starts a tree of its own.
    for (size_t i = 0; i < nodes.size(); ++i)
        if (!nodes[i].record->isStripped && nodes[i].record->runtimeTypeIndex == kRuntimeTypeIndexUnset)
            number(number, static_cast<int>(i));
    return total;
}

// Rebuilds the index table from the fresh numbering and then sets the attribute bits, which are
// addressed by index and so must come second.
void RuntimeTypeRegistry::FinishRegistration()
{
    const uint32_t count = AssignRuntimeTypeIndices();
    m_Impl->typeCount = static_cast<int32_t>(count);
    m_Impl->indexTable.assign(1 + count, nullptr);
    std::vector<RuntimeTypeRecord*> all;
    GetAllTypes(all);
    std::vector<RuntimeTypeRecord*> numbered;
    for (RuntimeTypeRecord* r : all)
        if (r->runtimeTypeIndex != kRuntimeTypeIndexUnset && r->runtimeTypeIndex < count)
            m_Impl->indexTable[1 + r->runtimeTypeIndex] = r;
    // Bases that never registered are numbered too; they are not in the map.
    for (uint32_t i = 0; i < count; ++i)
        if (m_Impl->indexTable[1 + i] == nullptr)
            for (RuntimeTypeRecord* r : all)
                for (const RuntimeTypeRecord* b = r->base; b != nullptr; b = b->base)
                    if (b->runtimeTypeIndex == i)
                        m_Impl->indexTable[1 + i] = b;

    // Only attribute types with a linked bit set are found below, so a set has to be linked before
    // this runs to receive its bits.
    std::unordered_map<const RuntimeTypeRecord*, TypeAttributeBitSet*> sets;
    for (TypeAttributeBitSet* s = s_AttributeBitSets; s != nullptr; s = s->next)
        sets[s->attributeType] = s;
    for (RuntimeTypeRecord* r : all)
    {
        // The bit sets hold 1024 bits, so a type with a higher index gets none and Test returns
        // false for it. Index 70 would be bit 6 of word 1.
        if (r->isStripped || r->runtimeTypeIndex == kRuntimeTypeIndexUnset || r->runtimeTypeIndex >= kMaxRuntimeTypeIndexCount)
            continue;
        for (size_t a = 0; a < r->attributeCount; ++a)
        {
            auto it = sets.find(r->attributes[a].attributeType);
            if (it != sets.end())
                it->second->bits[r->runtimeTypeIndex / 64] |= uint64_t(1) << (r->runtimeTypeIndex % 64);
        }
    }
}

void RuntimeTypeRegistry::RunInitCallbacks()
{
    for (auto& entry : m_Impl->callbacks)
        if (entry.second.init != nullptr)
            entry.second.init();
}

void RuntimeTypeRegistry::RunPostInitCallbacks()
{
    for (auto& entry : m_Impl->callbacks)
        if (entry.second.postInit != nullptr)
            entry.second.postInit();
}

// Runs in descending class ID, the reverse of the init pass, so what was set up first is torn down
// last.
void RuntimeTypeRegistry::RunCleanupCallbacks()
{
    for (auto it = m_Impl->callbacks.rbegin(); it != m_Impl->callbacks.rend(); ++it)
        if (it->second.cleanup != nullptr)
            it->second.cleanup();
}

int32_t RuntimeTypeRegistry::GetRuntimeTypeCount() const
{
    return m_Impl->typeCount;
}

const RuntimeTypeRecord* RuntimeTypeRegistry::GetTypeByRuntimeTypeIndex(uint32_t index) const
{
    // The unset index 0x80000000 is out of range too, so an unnumbered type yields null.
    return index < static_cast<uint32_t>(m_Impl->typeCount) ? m_Impl->indexTable[1 + index] : nullptr;
}

void RuntimeTypeRegistry::GetAllTypes(std::vector<RuntimeTypeRecord*>& out) const
{
    for (auto& entry : m_Impl->byID)
        out.push_back(entry.second);
}

RuntimeTypeRegistry* GetRuntimeTypeRegistry()
{
    return s_Registry;
}

namespace
{
// Counts the registries set, so that a registration can tell a new one.
uint32_t s_RegistryGeneration = 0;
}

void SetRuntimeTypeRegistry(RuntimeTypeRegistry* registry)
{
    s_Registry = registry;
    // Clearing the pointer leaves the generation alone; only a new registry advances it. The first
    // one makes it 1, which differs from a caller's counter that starts at 0.
    if (registry != nullptr)
        ++s_RegistryGeneration;
}

bool BeginClassRegistration(uint32_t& registeredIn)
{
    if (registeredIn == s_RegistryGeneration)
        return false;
    // Noted before the caller has registered anything, so a second call for the same registry
    // returns false at once.
    registeredIn = s_RegistryGeneration;
    return true;
}

void LinkTypeAttributeBitSet(TypeAttributeBitSet* entry, const RuntimeTypeRecord* attributeType)
{
    // Linking the head entry again would point its next at itself, and the walk in
    // FinishRegistration would never end.
    if (entry->linked)
        return;
    entry->linked = true;
    entry->attributeType = attributeType;
    entry->next = s_AttributeBitSets;
    s_AttributeBitSets = entry;
}

bool HasTypeAttribute(const TypeAttributeBitSet& set, const RuntimeTypeRecord* record)
{
    return record->runtimeTypeIndex != kRuntimeTypeIndexUnset && set.Test(record->runtimeTypeIndex);
}

void RegisterEngineType(const TypeRegistrationDescriptor& descriptor)
{
    // Unlike the lookups below, this needs a registry to be set already.
    s_Registry->RegisterType(descriptor);
}

RuntimeTypeRecord* FindTypeByPersistentTypeID(int32_t id)
{
    return s_Registry != nullptr ? s_Registry->FindTypeByPersistentTypeID(id) : nullptr;
}

RuntimeTypeRecord* FindTypeByName(const char* name, int ignoreCase)
{
    // Only the value 1 folds case; any other number, such as 2, gives an exact match. onlyConcrete
    // below is treated the same way.
    return s_Registry != nullptr ? s_Registry->FindTypeByName(name, ignoreCase == 1) : nullptr;
}

void CollectDerivedTypes(const RuntimeTypeRecord* record, std::vector<const RuntimeTypeRecord*>& out, int onlyConcrete)
{
    if (s_Registry != nullptr)
        s_Registry->CollectDerivedTypes(record, out, onlyConcrete == 1);
}

const RuntimeTypeRecord* GetTypeByRuntimeTypeIndex(uint32_t index)
{
    return s_Registry != nullptr ? s_Registry->GetTypeByRuntimeTypeIndex(index) : nullptr;
}

MessageParameterTypes& GetMessageParameterTypes()
{
    // Built on the first call and kept until the program exits, so the record addresses stay valid
    // across registries.
    static MessageParameterTypes s_Types;
    return s_Types;
}

void RegisterMessageParameterTypes()
{
    MessageParameterTypes& t = GetMessageParameterTypes();
    struct Entry
    {
        int32_t id;
        RuntimeTypeRecord* record;
        const char* name;
    };
    const Entry entries[] = {
        {100000, &t.intType, "int"},
        {100001, &t.boolType, "bool"},
        {100002, &t.floatType, "float"},
        {100003, &t.monoObjectType, "MonoObject"},
        {100004, &t.collisionType, "Collision"},
        {100005, &t.vector3fType, "Vector3f"},
        {100006, &t.rootMotionDataType, "RootMotionData"},
        {100007, &t.collision2DType, "Collision2D"},
        {100008, &t.audioMixerLiveUpdateFloatType, "AudioMixerLiveUpdateFloat"},
        {100009, &t.audioMixerLiveUpdateBoolType, "AudioMixerLiveUpdateBool"},
        {100010, &t.polygon2DType, "Polygon2D"},
        {100011, &t.voidType, "void"},
    };
    // Registering again with a new registry resets these same records in place, so pointers to
    // them held elsewhere remain usable.
    for (const Entry& e : entries)
        s_Registry->RegisterPlainType(e.id, e.record, e.name, "");
}
