/*
 * Turns shader property texts into 32-bit ids and back. Before set-up, Init goes through
 * RecordPending under a mutex, which works out the id in advance; InitPropertyNames then builds
 * the sorted built-in tables, opens the registry and interns the recorded texts in the same order,
 * so that the ids already handed out hold. From then on Init tries the hash index under a read
 * lock, next the built-in tables, and last inserts under the write lock. The map owns the text
 * copies, while the list leads from an ordinary id back to its text. CleanupPropertyNames frees
 * all this and puts Init back on the recording path.
 */
#include "Runtime/Shaders/FastPropertyName.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Memory/ReadWriteSpinLock.h"
#include "Runtime/Misc/Crc32.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Shaders/BuiltinPropertyNameTables.h"
#include "Runtime/Shaders/NameHashIndex.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
const char kNoninit[] = "<noninit>";

// Orders by characters, not by pointer, so a caller's buffer and the registry's own copy of the
// same text meet as one key.
struct TextLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};
typedef std::map<const char*, int32_t, TextLess> NameMap;

// Several entries may share an index: an alias or array name sits beside the canonical text and
// leads to the same id.
struct TableEntry
{
    const char* text;
    uint32_t index;
};

struct BuiltinTable
{
    dynamic_array<TableEntry> entries{kMemDynamicArray};
    // Looked up by an entry's index, not by its place in entries, so sorting the entries leaves it
    // valid. Empty for tables filled without counts.
    dynamic_array<uint16_t> counts{kMemDynamicArray};
};

struct BuiltinTables
{
    BuiltinTable perDraw;
    BuiltinTable vectors;
    BuiltinTable matrices;
    BuiltinTable textures;
};

// Guards the map, the hash index, the list and s_NextId while the registry is open. The built-in
// tables are outside it: they are finished before s_Initialized is set and stay unchanged until
// cleanup.
ReadWriteSpinLock s_Lock;
// Owns its key texts, those of built-in names included, and holds the full id with its family
// bits.
NameMap* s_NameMap = nullptr;
// Hash index over the map's keys: known names are found without walking the tree.
NameHashIndex* s_NameIndex = nullptr;
// Position equals id for ordinary names, and the pointers are the map's keys. Built-in names stay
// out, as they would shift the positions.
dynamic_array<const char*>* s_NameList = nullptr;
int32_t s_NextId = 0;
BuiltinTables* s_Builtins = nullptr;
// Stored with release once the containers exist and loaded with acquire, so a thread that reads
// true also sees the finished pointers.
std::atomic<bool> s_Initialized{false};

// Names met before set-up, kept by value: copies of their texts, each text
// once, in recording order.  Set-up interns "" first and then these, so the
// id a name will get is known when it is met and the object takes it at
// once: nothing is written later into objects that may have moved or gone.
// Plain heap: the memory manager may not exist yet during static
// construction.
std::mutex s_PendingMutex;
char** s_PendingTexts = nullptr;
int s_PendingTextCount = 0;
int s_PendingTextCapacity = 0;
// Counts calls, not texts: one name met three times adds 3 here and 1 to s_PendingTextCount.
int s_PendingCount = 0;

// The built-in id of a text from the fixed tables alone (set-up builds the
// sorted ones later), else -1; vectors first, then matrices, then textures.
int32_t FindBuiltinIdBeforeSetUp(const char* name)
{
    // kNames is one run of per-draw matrices, vectors, matrices and textures, so each family
    // starts where the one before it ends.
    const char* const* vectors = builtin_names::kNames + builtin_names::kPerDrawMatrixCount;
    const char* const* matrices = vectors + builtin_names::kVectorCount;
    const char* const* textures = matrices + builtin_names::kMatrixCount;
    // Linear search of one family: canonical texts, then aliases, then array names. A hit at
    // position 2 among the vectors gives 0x40000000 | 2 = 0x40000002.
    const auto find = [name](const char* const* names, int count, const auto& aliases, const auto& arrays,
                             uint32_t bits) -> int32_t {
        for (int i = 0; i < count; ++i)
            if (std::strcmp(names[i], name) == 0)
                return static_cast<int32_t>(bits | static_cast<uint32_t>(i));
        for (const builtin_names::Alias& alias : aliases)
            if (std::strcmp(alias.name, name) == 0)
                return static_cast<int32_t>(bits | alias.index);
        for (const builtin_names::ArrayName& array : arrays)
            if (std::strcmp(array.name, name) == 0)
                return static_cast<int32_t>(bits | array.firstIndex);
        return -1;
    };
    int32_t id = find(vectors, builtin_names::kVectorCount, builtin_names::kVectorAliases,
        builtin_names::kVectorArrays, FastPropertyName::kBuiltinVectorBits);
    // The family order must stay the same as in FastPropertyName::Init, or a text present in two
    // families would get one id before set-up and another after it.
    if (id == -1)
        id = find(matrices, builtin_names::kMatrixCount, builtin_names::kMatrixAliases,
            builtin_names::kMatrixArrays, FastPropertyName::kBuiltinMatrixBits);
    if (id == -1)
    {
        for (int i = 0; i < builtin_names::kTextureCount; ++i)
            if (std::strcmp(textures[i], name) == 0)
                return static_cast<int32_t>(FastPropertyName::kBuiltinTextureBits | static_cast<uint32_t>(i));
    }
    return id;
}

// Records a text met before set-up and answers the id it will have.
// Called with the pending lock held.
int32_t RecordPending(const char* text)
{
    ++s_PendingCount;
    // These early returns store no text, because set-up must not spend a number on them:
    // "<noninit>" has no id, a built-in has a fixed one, and "" gets 0 by being interned first.
    if (std::strcmp(text, kNoninit) == 0)
        return -1;
    const int32_t builtin = FindBuiltinIdBeforeSetUp(text);
    if (builtin != -1)
        return builtin;
    if (text[0] == '\0')
        return 0;
    // Position i becomes id i + 1, since 0 belongs to "". The second distinct text stored sits at
    // position 1 and gets id 2, and meeting it again returns 2 as well.
    for (int i = 0; i < s_PendingTextCount; ++i)
        if (std::strcmp(s_PendingTexts[i], text) == 0)
            return i + 1;
    if (s_PendingTextCount == s_PendingTextCapacity)
    {
        const int capacity = s_PendingTextCapacity == 0 ? 64 : s_PendingTextCapacity * 2;
        void* grown = std::realloc(s_PendingTexts, sizeof(char*) * static_cast<size_t>(capacity));
        if (grown == nullptr)
            std::abort();
        s_PendingTexts = static_cast<char**>(grown);
        s_PendingTextCapacity = capacity;
    }
    // The caller's buffer may be gone by set-up, so the text itself is kept; set-up frees the copy
    // after interning it.
    const size_t length = std::strlen(text);
    char* copy = static_cast<char*>(std::malloc(length + 1));
    if (copy == nullptr)
        std::abort();
    std::memcpy(copy, text, length + 1);
    s_PendingTexts[s_PendingTextCount++] = copy;
    // Already incremented, so this is the new text's position plus one.
    return s_PendingTextCount;
}

void FillTable(BuiltinTable& table, const char* const* names, int count, bool withCounts)
{
    table.entries.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        table.entries.push_back({names[i], static_cast<uint32_t>(i)});
    if (withCounts)
        table.counts.resize_initialized(static_cast<size_t>(count), 1);
}

// An alias adds only a search entry. With index 5 it yields the id of the fifth-index name, and
// GetName then returns that canonical text, not the alias.
template<size_t N>
void AppendAliases(BuiltinTable& table, const builtin_names::Alias (&aliases)[N])
{
    for (const builtin_names::Alias& alias : aliases)
        table.entries.push_back({alias.name, alias.index});
}

// Needs a table filled with withCounts true, because it writes into counts at the array's first
// index.
template<size_t N>
void AppendArrays(BuiltinTable& table, const builtin_names::ArrayName (&arrays)[N])
{
    for (const builtin_names::ArrayName& array : arrays)
    {
        table.entries.push_back({array.name, array.firstIndex});
        table.counts[array.firstIndex] = array.count;
    }
}

// Must run after the last append: FindInTable's binary search relies on this same strcmp order.
void SortTable(BuiltinTable& table)
{
    std::sort(table.entries.begin(), table.entries.end(),
        [](const TableEntry& a, const TableEntry& b) { return std::strcmp(a.text, b.text) < 0; });
}

void InitBuiltinShaderNames()
{
    if (s_Builtins != nullptr)
        return;
    BuiltinTables* tables = ZERUZ_NEW(BuiltinTables, kMemShader);
    const char* const* names = builtin_names::kNames;
    FillTable(tables->perDraw, names, builtin_names::kPerDrawMatrixCount, false);
    AppendAliases(tables->perDraw, builtin_names::kPerDrawMatrixAliases);
    SortTable(tables->perDraw);
    names += builtin_names::kPerDrawMatrixCount;

    FillTable(tables->vectors, names, builtin_names::kVectorCount, true);
    AppendAliases(tables->vectors, builtin_names::kVectorAliases);
    AppendArrays(tables->vectors, builtin_names::kVectorArrays);
    SortTable(tables->vectors);
    names += builtin_names::kVectorCount;

    FillTable(tables->matrices, names, builtin_names::kMatrixCount, true);
    AppendAliases(tables->matrices, builtin_names::kMatrixAliases);
    AppendArrays(tables->matrices, builtin_names::kMatrixArrays);
    SortTable(tables->matrices);
    names += builtin_names::kMatrixCount;

    FillTable(tables->textures, names, builtin_names::kTextureCount, false);
    SortTable(tables->textures);
    // Published only when all four tables are filled and sorted.
    s_Builtins = tables;
}

bool FindInTable(const BuiltinTable* table, const char* name, int* index)
{
    if (table == nullptr)
        return false;
    const TableEntry* first = table->entries.begin();
    const TableEntry* last = table->entries.end();
    const TableEntry* found = std::lower_bound(first, last, name,
        [](const TableEntry& entry, const char* text) { return std::strcmp(entry.text, text) < 0; });
    // lower_bound gives the first entry not less than the name, which may be a different text, so
    // equality is checked too.
    if (found == last || std::strcmp(found->text, name) != 0)
        return false;
    *index = static_cast<int>(found->index);
    return true;
}

const char* TableName(int offset, int count, int index)
{
    if (index < 0 || index >= count)
        return kNoninit;
    return builtin_names::kNames[offset + index];
}

// Answers 1 for a missing table, an index out of range or a table without counts.
int TableArraySize(const BuiltinTable* table, int index)
{
    if (table == nullptr || index < 0 || static_cast<size_t>(index) >= table->counts.size())
        return 1;
    return table->counts[static_cast<size_t>(index)];
}

void InitPropertyNamesThunk(void*) { InitPropertyNames(); }
void CleanupPropertyNamesThunk(void*) { CleanupPropertyNames(); }

ZERUZ_STATIC_INITIALIZER(s_PropertyNames, InitPropertyNamesThunk, CleanupPropertyNamesThunk, 0, nullptr);
} // namespace

void FastPropertyName::Init(const char* name)
{
    if (!s_Initialized.load(std::memory_order_acquire))
    {
        // The mutex makes recording and set-up exclude each other: a name is either stored before
        // the replay starts or waits and then takes the normal path below.
        std::unique_lock<std::mutex> lock(s_PendingMutex);
        // Set-up may have finished while this thread waited.
        if (!s_Initialized.load(std::memory_order_acquire))
        {
            index = RecordPending(name);
            return;
        }
    }
    if (std::strcmp(name, kNoninit) == 0)
    {
        index = -1;
        return;
    }

    // Length and hash are computed once and serve both the search here and the insert further
    // down.
    const size_t length = std::strlen(name);
    const uint64_t hash = NameHashIndex::Hash(name, length);
    s_Lock.ReadLock();
    int32_t knownId;
    if (s_NameIndex->Find(name, length, hash, &knownId))
    {
        index = knownId;
        s_Lock.ReadUnlock();
        return;
    }
    s_Lock.ReadUnlock();

    // Built-in names reach this point only on first use, as their ids are then cached in the map
    // and index. Per-draw matrix names are not looked up, so being in that table alone gives a
    // name an ordinary id.
    int builtinIndex = 0;
    int32_t builtinId = -1;
    if (FindBuiltinVectorName(name, &builtinIndex))
        builtinId = static_cast<int32_t>(kBuiltinVectorBits | static_cast<uint32_t>(builtinIndex));
    else if (FindBuiltinMatrixName(name, &builtinIndex))
        builtinId = static_cast<int32_t>(kBuiltinMatrixBits | static_cast<uint32_t>(builtinIndex));
    else if (FindBuiltinTextureName(name, &builtinIndex))
        builtinId = static_cast<int32_t>(kBuiltinTextureBits | static_cast<uint32_t>(builtinIndex));
    const bool builtin = builtinId != -1;

    // Allocated before taking the write lock to keep the locked part short; the copy is freed
    // again if the insert finds the text present.
    char* copy = static_cast<char*>(ZERUZ_MALLOC_ALIGNED(kMemShader, length + 1, 16));
    std::memcpy(copy, name, length + 1);

    s_Lock.WriteLock();
    int32_t id = builtinId;
    if (!builtin)
        id = s_NextId++;
    std::pair<NameMap::iterator, bool> inserted = s_NameMap->insert(NameMap::value_type(copy, id));
    // The number taken above is handed back while the write lock is still held, so no other thread
    // can have seen it and ids keep matching list positions.
    if (!inserted.second)
    {
        // Another thread interned it since the read above: keep its id.
        if (!builtin)
            --s_NextId;
        id = inserted.first->second;
        s_Lock.WriteUnlock();
        ZERUZ_FREE(kMemShader, copy);
        index = id;
        return;
    }
    s_NameIndex->Insert(copy, length, hash, id);
    if (!builtin)
        s_NameList->push_back(copy);
    s_Lock.WriteUnlock();
    index = id;
}

const char* FastPropertyName::GetName() const
{
    if (index == -1)
        return kNoninit;
    const uint32_t bits = Bits();
    const int tableIndex = static_cast<int>(bits & kIndexMask);
    switch (bits & kKindMask)
    {
        case kBuiltinMatrixBits: return BuiltinMatrixName(tableIndex);
        case kBuiltinTextureBits: return BuiltinTextureName(tableIndex);
        case kBuiltinVectorBits: return BuiltinVectorName(tableIndex);
        default: break;
    }
    // An ordinary id handed out before set-up has no text to show yet.
    if (!s_Initialized.load(std::memory_order_acquire))
        return kNoninit;
    const char* text = kNoninit;
    s_Lock.ReadLock();
    if (static_cast<size_t>(index) < s_NameList->size())
        text = (*s_NameList)[static_cast<size_t>(index)];
    s_Lock.ReadUnlock();
    return text;
}

void InitPropertyNames(void*)
{
    if (s_Initialized.load(std::memory_order_acquire))
        return;
    // Held until the replay is over, so a thread that was about to record cannot add to the
    // pending texts while they are being read and freed.
    std::lock_guard<std::mutex> pendingLock(s_PendingMutex);
    if (s_Initialized.load(std::memory_order_acquire))
        return;
    InitBuiltinShaderNames();
    s_NameMap = ZERUZ_NEW(NameMap, kMemShader);
    s_NameIndex = ZERUZ_NEW(NameHashIndex, kMemShader);
    s_NameList = ZERUZ_NEW(dynamic_array<const char*>, kMemShader, kMemDynamicArray);
    s_NextId = 0;
    // Must come after the containers exist and before the first Init below: with the flag still
    // false, Init would lock s_PendingMutex, which this thread already holds.
    s_Initialized.store(true, std::memory_order_release);

    FastPropertyName empty;
    empty.Init("");

    // In recording order: each gets the id its objects already hold.
    for (int i = 0; i < s_PendingTextCount; ++i)
    {
        FastPropertyName interned;
        interned.Init(s_PendingTexts[i]);
        std::free(s_PendingTexts[i]);
    }
    std::free(s_PendingTexts);
    s_PendingTexts = nullptr;
    s_PendingTextCount = 0;
    s_PendingTextCapacity = 0;
    s_PendingCount = 0;
}

void CleanupPropertyNames(void*)
{
    if (!s_Initialized.load(std::memory_order_acquire))
        return;
    // Cleared first, so that later Init calls record instead of touching the containers freed
    // below.
    s_Initialized.store(false, std::memory_order_release);
    // Walks the map, not the list, because only the map also holds the copies of built-in names.
    for (NameMap::value_type& entry : *s_NameMap)
        ZERUZ_FREE(kMemShader, const_cast<char*>(entry.first));
    ZERUZ_DELETE(s_NameMap, kMemShader);
    s_NameMap = nullptr;
    ZERUZ_DELETE(s_NameIndex, kMemShader);
    s_NameIndex = nullptr;
    ZERUZ_DELETE(s_NameList, kMemShader);
    s_NameList = nullptr;
    s_NextId = 0;
    ZERUZ_DELETE(s_Builtins, kMemShader);
    // Back to null so that a later set-up rebuilds the tables; InitBuiltinShaderNames returns
    // early otherwise.
    s_Builtins = nullptr;
}

bool ArePropertyNamesInitialized() { return s_Initialized.load(std::memory_order_acquire); }

// Built-in names do not count, but "" does.
int32_t GetInternedPropertyNameCount()
{
    s_Lock.ReadLock();
    const int32_t count = s_NextId;
    s_Lock.ReadUnlock();
    return count;
}

int GetPendingPropertyNameCount()
{
    std::lock_guard<std::mutex> lock(s_PendingMutex);
    return s_PendingCount;
}

uint32_t ComputePropertyNameHash(const char* name)
{
    return Crc32End(Crc32Feed(Crc32Begin(), name, std::strlen(name))) & 0x0FFFFFFFu;
}

int32_t FindPropertyNameByHash(uint32_t hash)
{
    if (!s_Initialized.load(std::memory_order_acquire))
        return -1;
    int32_t found = -1;
    s_Lock.ReadLock();
    // Hashes each known text on every call, so the cost grows with the registry. Going on after a
    // match is what lets the last in text order win.
    for (const NameMap::value_type& entry : *s_NameMap)
    {
        if (ComputePropertyNameHash(entry.first) == hash)
            found = entry.second;
    }
    s_Lock.ReadUnlock();
    return found;
}

bool FindBuiltinVectorName(const char* name, int* index) { return FindInTable(s_Builtins ? &s_Builtins->vectors : nullptr, name, index); }
bool FindBuiltinMatrixName(const char* name, int* index) { return FindInTable(s_Builtins ? &s_Builtins->matrices : nullptr, name, index); }
bool FindBuiltinTextureName(const char* name, int* index) { return FindInTable(s_Builtins ? &s_Builtins->textures : nullptr, name, index); }
bool FindPerDrawMatrixName(const char* name, int* index) { return FindInTable(s_Builtins ? &s_Builtins->perDraw : nullptr, name, index); }

const char* PerDrawMatrixName(int index) { return TableName(0, builtin_names::kPerDrawMatrixCount, index); }
const char* BuiltinVectorName(int index) { return TableName(builtin_names::kPerDrawMatrixCount, builtin_names::kVectorCount, index); }
const char* BuiltinMatrixName(int index)
{
    return TableName(builtin_names::kPerDrawMatrixCount + builtin_names::kVectorCount, builtin_names::kMatrixCount, index);
}
const char* BuiltinTextureName(int index)
{
    return TableName(builtin_names::kPerDrawMatrixCount + builtin_names::kVectorCount + builtin_names::kMatrixCount,
        builtin_names::kTextureCount, index);
}

int BuiltinVectorArraySize(int index) { return TableArraySize(s_Builtins ? &s_Builtins->vectors : nullptr, index); }
int BuiltinMatrixArraySize(int index) { return TableArraySize(s_Builtins ? &s_Builtins->matrices : nullptr, index); }

int32_t ShaderPropertyNameToID(const char* name)
{
    // A stack object must not be recorded for set-up, so before it there is no id.
    if (name == nullptr || !ArePropertyNamesInitialized())
        return -1;
    // An unknown text is interned here, not refused, and stays until cleanup.
    FastPropertyName property;
    property.Init(name);
    return property.index;
}
