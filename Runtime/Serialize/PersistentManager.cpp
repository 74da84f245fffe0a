/*
 * Maps instance IDs to places on disk, each a path slot plus a local ID, and turns those places
 * into live objects. A load runs in stages: the slot's file is opened on demand, an object is
 * produced and entered in m_Pending, its data is read, and integration later takes it out,
 * registers it and awakes it. Reading and integration may run on different threads: the stream
 * mutex covers slots, files, ID maps and the active read slot, the integration mutex covers
 * m_Pending. Code that needs both takes the stream mutex first, and lockFlags tells a method which
 * ones its caller already holds. The hooks near the end let the object system reach the process's
 * single manager.
 */
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/BaseClasses/GameObject.h"

#include <algorithm>
#include <climits>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/File/FileUtilities.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/PPtrRemapper.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/StoredValueConversions.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Utilities/InstanceIDMap.h"

namespace
{
// Set before the hooks are installed and cleared after they are removed, which is what lets most
// hooks use it without a null check.
PersistentManager* s_Manager = nullptr;

// Kept in lower case because EqualsNoCase folds only its first argument.
const char kDefaultResourcesPath[] = "library/zeruz default resources";
const char kEditorResourcesPath[] = "library/zeruz editor resources";

// Folds only the ASCII letters A to Z, independent of locale; other bytes, such as those of UTF-8
// sequences, pass through unchanged.
std::string ToLower(const std::string& text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// b must already be lower case, or the comparison cannot succeed.
bool EqualsNoCase(const std::string& a, const char* b)
{
    return ToLower(a) == b;
}

// A registered object only: never loads (unlike a dereference).
Object* LiveObject(int32_t id)
{
    ObjectRegistryLock lock;
    InstanceIDToObjectMap* map = GetInstanceIDToObjectMap();
    if (map == nullptr)
        return nullptr;
    InstanceIDToObjectMap::iterator it = map->find(id);
    return it != map->end() ? it->value() : nullptr;
}

// Callers erase the m_Pending entry and call this under one hold of the integration mutex, so no
// thread that takes that mutex finds the ID neither pending nor live.
void RegisterLoaded(Object* object)
{
    ObjectRegistryLock lock;
    Object::SetTypeIndexAndRegister(object);
}

// Objects produced from a file but never integrated were never registered;
// their places on disk stay mapped so they can load later.
void DropUnintegrated(Object* object)
{
    Object::SetPersistent(object, false);
    DestroySingleObjectNotPersistent(object);
}
}

// Accepts a non-empty relative path with forward slashes and no ".." component. "a/../b" is
// refused, while "a..b/c" passes because only whole components are compared.
bool IsContainedDataPath(const std::string& path)
{
    if (path.empty() || path[0] == '/' || path.find('\\') != std::string::npos)
        return false;
    size_t start = 0;
    // The bound includes size() so that a path ending in '/' gets one last, empty component;
    // compare accepts a start equal to the length. After the last component start becomes size() +
    // 1 and the loop ends.
    while (start <= path.size())
    {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (path.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Instance IDs.

bool InstanceIDRemapper::ReserveInstanceIDs(int64_t n)
{
    // Compares n with the room left instead of adding first, so the check itself cannot overflow.
    // With m_Highest at INT32_MAX - 1, a request for 2 fails because 1 < 2. A negative n is
    // refused too, which keeps m_Highest from moving back.
    if (n < 0 || static_cast<int64_t>(INT32_MAX) - m_Highest < n)
    {
        FatalErrorString("The highest instance ID in the Remapper has overflown. The application will now exit.");
        return false;
    }
    m_Highest = static_cast<int32_t>(m_Highest + n);
    return true;
}

// Slot -1 means that no range is active. The largest local ID is inclusive; negative local IDs lie
// outside the range.
bool InstanceIDRemapper::InRange(int slot, int64_t localID) const
{
    return m_PreallocatedSlot != -1 && slot == m_PreallocatedSlot && localID >= 0 && localID <= m_PreallocatedMaxLocalID;
}

// Gives the same place the same ID for as long as its mapping stands, and 0 when the slot is -1 or
// no IDs are left. Inside the reserved range the ID is computed and no map entry is made: with a
// start of 1000, local ID 3 gives 1006.
int32_t InstanceIDRemapper::GetOrCreateInstanceID(int slot, int64_t localID)
{
    if (slot == -1)
        return 0;
    // Local IDs outside the reserved range go through the maps, so no two
    // places ever share an ID.
    if (InRange(slot, localID))
        return static_cast<int32_t>(m_PreallocatedStart + 2 * localID);
    auto it = m_ByIdentifier.find({slot, localID});
    if (it != m_ByIdentifier.end())
        return it->second;
    // New IDs step by two, just as the range does with 2 * localID, so the IDs reserved here all
    // have the same parity.
    if (!ReserveInstanceIDs(2))
        return 0;
    // Both maps are written together and must stay exact inverses, since RemoveInstanceID finds
    // the entry of one through the other.
    m_ByIdentifier[{slot, localID}] = m_Highest;
    m_ByInstanceID[m_Highest] = {slot, localID};
    return m_Highest;
}

// Inverse of GetOrCreateInstanceID: the range is answered by arithmetic, everything else by the
// map. With a start of 1000, ID 1006 gives local ID 3, while 1005 has an odd offset and falls
// through to the map.
bool InstanceIDRemapper::InstanceIDToLocalIdentifier(int32_t id, int& slot, int64_t& localID) const
{
    if (m_PreallocatedSlot != -1 && id >= m_PreallocatedStart && id <= m_PreallocatedEnd && ((id - m_PreallocatedStart) & 1) == 0)
    {
        slot = m_PreallocatedSlot;
        localID = (static_cast<int64_t>(id) - m_PreallocatedStart) / 2;
        return true;
    }
    auto it = m_ByInstanceID.find(id);
    if (it == m_ByInstanceID.end())
    {
        // The outputs are set on failure as well; LoadRemainingPendingObjects ignores the result
        // and tests for slot -1 instead.
        slot = -1;
        localID = 0;
        return false;
    }
    slot = it->second.first;
    localID = it->second.second;
    return true;
}

// Forgets the place but does not give the number back, as m_Highest stays where it is. The place
// gets a new ID when it is next asked for. IDs computed from the reserved range have no map entry,
// so nothing happens for them.
void InstanceIDRemapper::RemoveInstanceID(int32_t id)
{
    auto it = m_ByInstanceID.find(id);
    if (it == m_ByInstanceID.end())
        return;
    // Goes first because the key is read through the iterator that the next line invalidates.
    m_ByIdentifier.erase(it->second);
    m_ByInstanceID.erase(it);
}

// Reserves a block in which IDs follow from local IDs without map entries. With m_Highest at 100
// and maxLocalID 5 the start is 102 and the end 112, so local ID 0 maps to 102, 5 maps to 112, and
// the next ID outside the range is 114.
bool InstanceIDRemapper::BeginPreallocatedRange(int slot, int64_t maxLocalID)
{
    // Counted in 64 bits: 2 x a large local ID must not wrap.
    if (maxLocalID < 0 || maxLocalID > INT32_MAX || static_cast<int64_t>(INT32_MAX) - m_Highest < 2 + 2 * maxLocalID)
        return false;
    // The results of both reservations can be ignored: the check above covered their sum, 2 + 2 *
    // maxLocalID.
    ReserveInstanceIDs(2);
    const int32_t start = m_Highest;
    ReserveInstanceIDs(2 * maxLocalID);
    m_PreallocatedStart = start;
    m_PreallocatedEnd = m_Highest;
    m_PreallocatedMaxLocalID = maxLocalID;
    m_PreallocatedSlot = slot;
    return true;
}

// After this the IDs of the range no longer resolve to a place, because none of them was entered
// in the maps. m_Highest stays beyond them, so they are not handed out a second time.
void InstanceIDRemapper::EndPreallocatedRange()
{
    m_PreallocatedStart = 0;
    m_PreallocatedEnd = 0;
    m_PreallocatedMaxLocalID = -1;
    m_PreallocatedSlot = -1;
}

// Counts a step whether or not the object loaded, so object may be null and the callbacks must
// cope with that. done is capped at total: with total 4 and scale 0.9 the third step reports
// 0.675, and a total of 0 reports 1.
void LoadProgress::Advance(Object* object)
{
    done = std::min(done + 1, total);
    if (output != nullptr)
        *output = total == 0 ? 1.0f : static_cast<float>(done) * scale / static_cast<float>(total);
    for (auto& callback : callbacks)
        callback.first(callback.second, object);
}

// ---------------------------------------------------------------------------
// Locks: only what the caller does not hold yet, stream before integration.

class PersistentManager::ScopedLock
{
public:
    // Takes just the difference between what is wanted and what is held. With both locks wanted
    // and the stream lock held, only the integration mutex is locked here, and the destructor
    // releases only that one.
    ScopedLock(PersistentManager& manager, int wanted, int held) : m_Manager(manager), m_Taken(wanted & ~held)
    {
        m_Manager.Lock(m_Taken);
    }
    ~ScopedLock() { m_Manager.Unlock(m_Taken); }
    // A copy would unlock the same mutexes a second time.
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    PersistentManager& m_Manager;
    int m_Taken;
};

// The one place that fixes the order when both are requested: stream, then integration. Two
// threads taking them in opposite orders could deadlock. The mutexes are recursive, so a thread
// may lock again what it already holds.
void PersistentManager::Lock(int lockFlags)
{
    if (lockFlags & kPersistentStreamLock)
        m_StreamMutex.lock();
    if (lockFlags & kPersistentIntegrationLock)
        m_IntegrationMutex.lock();
}

void PersistentManager::Unlock(int lockFlags)
{
    if (lockFlags & kPersistentIntegrationLock)
        m_IntegrationMutex.unlock();
    if (lockFlags & kPersistentStreamLock)
        m_StreamMutex.unlock();
}

// ---------------------------------------------------------------------------
// Paths and files.

PersistentManager::PersistentManager() = default;

// Runs after the destructor of PathNamePersistentManager, so that class's path lookups are out of
// reach here; CloseSlot gets by with the slot number alone.
PersistentManager::~PersistentManager()
{
    std::lock_guard<std::recursive_mutex> stream(m_StreamMutex);
    for (size_t i = 0; i < m_Streams.size(); ++i)
        CloseSlot(static_cast<int>(i), true);
    std::lock_guard<std::recursive_mutex> integration(m_IntegrationMutex);
    // Objects produced but never integrated were never registered: free them.
    for (auto& entry : m_Pending)
        if (entry.second.object != nullptr)
            DropUnintegrated(entry.second.object);
    m_Pending.clear();
}

// Locked entry point; InsertPathNameInternal takes no lock and expects the stream mutex to be
// held.
int PersistentManager::InsertPathName(const std::string& path, bool create)
{
    std::lock_guard<std::recursive_mutex> stream(m_StreamMutex);
    return InsertPathNameInternal(path, create);
}

// The three vectors share the slot number as index and must grow together. Growing can reallocate
// them, so a reference to an element does not survive a call that may add a slot.
void PersistentManager::AddSlot()
{
    m_Streams.emplace_back();
    m_GlobalToLocal.emplace_back();
    m_LocalToGlobal.emplace_back();
}

void PersistentManager::SetDataFolder(const std::string& folder)
{
    std::lock_guard<std::recursive_mutex> stream(m_StreamMutex);
    m_DataFolder = folder;
}

// An empty target removes the entry. The key must match the path's exact spelling, unlike the slot
// lookup, which ignores case.
void PersistentManager::SetPathRemap(const std::string& path, const std::string& target)
{
    std::lock_guard<std::recursive_mutex> stream(m_StreamMutex);
    if (target.empty())
        m_PathRemaps.erase(path);
    else
        m_PathRemaps[path] = target;
}

// The first rule that applies wins: a remap, whose target is returned as it stands, then a path
// that is already absolute, then the data folder, then ToAbsolutePath. With the data folder
// "Data", "level0" becomes "Data/level0". Takes no lock of its own; the caller holds the stream
// mutex.
std::string PersistentManager::RemapToAbsolutePath(const std::string& path) const
{
    auto it = m_PathRemaps.find(path);
    if (it != m_PathRemaps.end())
        return it->second;
    if (!path.empty() && path[0] == '/')
        return path;
    if (!m_DataFolder.empty())
        return m_DataFolder + "/" + path;
    return ToAbsolutePath(core::string(path.c_str())).c_str();
}

// The retained set has its own mutex, so marking or asking does not wait for a read that holds the
// stream mutex.
void PersistentManager::RetainPath(const std::string& path)
{
    std::lock_guard<std::recursive_mutex> lock(m_PathMutex);
    m_RetainedPaths.insert(path);
}

bool PersistentManager::IsPathRetained(const std::string& path) const
{
    std::lock_guard<std::recursive_mutex> lock(m_PathMutex);
    return m_RetainedPaths.count(path) != 0;
}

// Opens the slot's file on first use and returns the stored pointer afterwards. Null means a slot
// out of range, a slot without a path, a file not on disk or a failed open. The slot owns the file
// until CloseSlot releases it, so callers keep the stream mutex while they use the pointer.
SerializedFile* PersistentManager::GetSerializedFile(int slot, int lockFlags)
{
    ScopedLock lock(*this, kPersistentStreamLock, lockFlags);
    if (slot < 0 || static_cast<size_t>(slot) >= m_Streams.size())
        return nullptr;
    if (m_Streams[slot].file != nullptr)
        return m_Streams[slot].file;

    const std::string path = PathIDToPathName(slot);
    if (path.empty())
        return nullptr;
    const std::string absolute = RemapToAbsolutePath(path);
    if (!FileExists(core::string(absolute.c_str())))
        return nullptr;
    // This option is looked at again in LoadAndReadObject, where it decides whether the loaded
    // objects get hide flags.
    const uint32_t options = EqualsNoCase(path, kDefaultResourcesPath) || EqualsNoCase(path, kEditorResourcesPath) ? static_cast<uint32_t>(kSerializedFileBuiltinResourcesOption) : 0u;

    SerializedFile* file = new SerializedFile(kMemSerialization);
    // Resource files read whole up front; the streamed one stays on disk.
    file->SetResourceImage(kResourceImageGPU, LoadResourceImage(absolute + ".resG"));
    file->SetResourceImage(kResourceImageMain, LoadResourceImage(absolute + ".res"));
    const int result = file->InitializeRead(core::string(absolute.c_str()), 7168, false, options);
    // The slot does not own the file yet, so the failing path has to release it here.
    if (result != kSerializedFileOK)
    {
        // The file reported why; the next access tries again.
        file->Release();
        return nullptr;
    }
    m_Streams[slot].file = file;

    // Local file ID k (1-based) of this file names the k-th external.  A
    // stored path must stay inside the data folder; one that leaves it is
    // never opened and its references read as null.
    int k = 0;
    // Externals only get a slot and a number here; their files are opened when first asked for, so
    // files that name each other cause no recursion.
    for (const ExternalReference& external : file->GetExternals())
    {
        // Counts before the path check, so a refused external still uses up its number. For
        // externals A, "../B" and C, A is 1 and C is 3; number 2 has no entry, and
        // FileIDToInstanceID returns 0 for it.
        ++k;
        const std::string externalPath(external.path.c_str());
        if (!IsContainedDataPath(externalPath))
        {
            ErrorStringMsg("The file '%s' refers to '%s', which lies outside the data folder; its references are ignored.", path.c_str(), externalPath.c_str());
            continue;
        }
        // May add a slot and reallocate the vectors, which is why the next two lines index them
        // afresh.
        const int global = InsertPathNameInternal(externalPath, true);
        m_GlobalToLocal[slot][global] = k;
        m_LocalToGlobal[slot][k] = global;
    }
    // Number 0 stands for the file itself. Written after the loop so that a file listing itself as
    // an external still ends up with 0 as its own number.
    m_GlobalToLocal[slot][slot] = 0;
    m_LocalToGlobal[slot][0] = slot;
    return file;
}

// Adds a slot for an unknown path even when there is no such file. Both steps run under one hold
// of the stream mutex.
SerializedFile* PersistentManager::GetSerializedFileAtPath(const std::string& path, int lockFlags)
{
    ScopedLock lock(*this, kPersistentStreamLock, lockFlags);
    return GetSerializedFile(InsertPathNameInternal(path, true), lockFlags | kPersistentStreamLock);
}

// The caller holds the stream mutex. The slot number and its path remain, so instance IDs that
// refer to the slot stay valid, and the two reference maps are rebuilt when GetSerializedFile
// opens the file again. Without freeDestroyed the list of destroyed local IDs outlives the
// closing, and those objects stay hidden after a reopen.
void PersistentManager::CloseSlot(int slot, bool freeDestroyed)
{
    StreamSlot& s = m_Streams[slot];
    if (s.file != nullptr)
    {
        s.file->Release();
        s.file = nullptr;
    }
    if (freeDestroyed)
    {
        delete s.destroyedLocalIDs;
        s.destroyedLocalIDs = nullptr;
    }
    m_GlobalToLocal[slot].clear();
    m_LocalToGlobal[slot].clear();
}

// The inner scope ends before the path mutex is taken, so the two mutexes are not held together.
void PersistentManager::UnloadStream(const std::string& path, bool destroyDestroyedList)
{
    {
        std::lock_guard<std::recursive_mutex> stream(m_StreamMutex);
        const int slot = InsertPathNameInternal(path, false);
        // An unknown path or a file that is not open ends the call here, which leaves a retained
        // mark in place.
        if (slot == -1 || m_Streams[slot].file == nullptr)
            return;
        CloseSlot(slot, destroyDestroyedList);
    }
    std::lock_guard<std::recursive_mutex> lock(m_PathMutex);
    m_RetainedPaths.erase(path);
}

void PersistentManager::UnloadNonDirtyStreams()
{
    std::lock_guard<std::recursive_mutex> stream(m_StreamMutex);
    int closed = 0;
    int kept = 0;
    for (size_t i = 0; i < m_Streams.size(); ++i)
    {
        if (m_Streams[i].file == nullptr)
            continue;
        // A file with destroyed local IDs counts as changed and stays open. An empty list does not
        // count, and CloseSlot is told to leave it allocated.
        if (m_Streams[i].destroyedLocalIDs != nullptr && !m_Streams[i].destroyedLocalIDs->empty())
        {
            ++kept;
            continue;
        }
        CloseSlot(static_cast<int>(i), false);
        ++closed;
    }
    PrintConsole("Unloading %d Unused Serialized files (Serialized files now loaded: %d)\n", closed, kept);
}

size_t PersistentManager::GetSlotCount()
{
    std::lock_guard<std::recursive_mutex> stream(m_StreamMutex);
    return m_Streams.size();
}

// ---------------------------------------------------------------------------
// Identifiers.

int32_t PersistentManager::GetInstanceIDFromPathAndLocalID(const std::string& path, int64_t localID)
{
    // Gives the place an ID without opening the file or checking that the object exists; the path
    // gets a slot if it has none.
    std::lock_guard<std::recursive_mutex> stream(m_StreamMutex);
    return m_Remapper.GetOrCreateInstanceID(InsertPathNameInternal(path, true), localID);
}

bool PersistentManager::InstanceIDToLocalIdentifier(int32_t id, int& slot, int64_t& localID)
{
    std::lock_guard<std::recursive_mutex> stream(m_StreamMutex);
    return m_Remapper.InstanceIDToLocalIdentifier(id, slot, localID);
}

// Turns a reference as stored in a file into an instance ID. File ID 0 means the referring file,
// other values go through its table of externals. If slot 4 has the table {0: 4, 1: 7}, the
// reference (1, 25) becomes the ID of local ID 25 in slot 7. A path ID of 0, an external without
// an entry, or no referring slot gives 0.
int32_t PersistentManager::FileIDToInstanceID(int32_t fileID, int64_t pathID, int referringSlot, int lockFlags)
{
    if (pathID == 0)
        return 0;
    int32_t id = 0;
    bool preallocate = false;
    {
        ScopedLock lock(*this, kPersistentStreamLock, lockFlags);
        // Without an explicit slot the reference belongs to the file being read right now, which
        // the reading code announces through m_ActiveReadSlot.
        const int from = referringSlot != -1 ? referringSlot : m_ActiveReadSlot;
        if (from < 0 || static_cast<size_t>(from) >= m_Streams.size())
            return 0;
        int slot = from;
        if (fileID != 0)
        {
            auto it = m_LocalToGlobal[from].find(fileID);
            if (it == m_LocalToGlobal[from].end())
                return 0;
            slot = it->second;
        }
        id = m_Remapper.GetOrCreateInstanceID(slot, pathID);
        // Read while the stream mutex is held, since LoadFileCompletely switches this flag under
        // the same mutex.
        preallocate = m_PreallocateReferences && id != 0;
    }
    // Passes the caller's own flags: the lock of the block above is already released and must not
    // be reported as held.
    if (preallocate)
        PreallocateObject(id, lockFlags);
    return id;
}

// The writing counterpart of FileIDToInstanceID, relative to m_ActiveWriteSlot. Both outputs stay
// 0, a null reference, when the ID is 0, no file is being written or the ID has no place.
void PersistentManager::InstanceIDToFileID(int32_t id, int32_t& fileID, int64_t& pathID)
{
    std::lock_guard<std::recursive_mutex> stream(m_StreamMutex);
    fileID = 0;
    pathID = 0;
    int slot = -1;
    int64_t localID = 0;
    if (id == 0 || m_ActiveWriteSlot < 0 || static_cast<size_t>(m_ActiveWriteSlot) >= m_Streams.size() ||
        !m_Remapper.InstanceIDToLocalIdentifier(id, slot, localID))
        return;
    std::map<int, int>& toLocal = m_GlobalToLocal[m_ActiveWriteSlot];
    auto it = toLocal.find(slot);
    int local = 0;
    if (it != toLocal.end())
        local = it->second;
    else
    {
        // A file not referenced yet becomes the written file's next external.
        local = 1;
        // Takes one more than the highest number in use and at least 1, since 0 is the file
        // itself. Existing numbers 0, 1 and 3 give 4; gaps left by refused externals are not
        // reused.
        for (const auto& entry : m_LocalToGlobal[m_ActiveWriteSlot])
            local = std::max(local, entry.first + 1);
        if (slot == m_ActiveWriteSlot)
            local = 0;
        toLocal[slot] = local;
        m_LocalToGlobal[m_ActiveWriteSlot][local] = slot;
        // A reference to the written file itself has number 0 and needs no external entry.
        if (SerializedFile* file = m_Streams[m_ActiveWriteSlot].file; file != nullptr && local != 0)
        {
            ExternalReference external;
            external.path = core::string(PathIDToPathName(slot).c_str());
            file->GetExternals().push_back(external);
        }
    }
    fileID = local;
    pathID = localID;
}

// The caller must hold the stream mutex. An object whose local ID is on the destroyed list is
// treated as missing although the file still has an entry for it.
SerializedFile* PersistentManager::GetSerializedFileIfObjectAvailable(int slot, int64_t localID)
{
    SerializedFile* file = GetSerializedFile(slot, kPersistentStreamLock);
    if (file == nullptr || file->FindObject(localID) == nullptr)
        return nullptr;
    const std::vector<int64_t>* destroyed = m_Streams[slot].destroyedLocalIDs;
    if (destroyed != nullptr && std::find(destroyed->begin(), destroyed->end(), localID) != destroyed->end())
        return nullptr;
    return file;
}

// Looks the type up in the file's tables without producing the object. The destroyed list is not
// consulted here, unlike in IsObjectAvailable.
const RuntimeTypeRecord* PersistentManager::GetStoredTypeForInstanceID(int32_t id)
{
    std::lock_guard<std::recursive_mutex> stream(m_StreamMutex);
    int slot = -1;
    int64_t localID = 0;
    if (!m_Remapper.InstanceIDToLocalIdentifier(id, slot, localID))
        return nullptr;
    SerializedFile* file = GetSerializedFile(slot, kPersistentStreamLock);
    const FileObjectEntry* entry = file != nullptr ? file->FindObject(localID) : nullptr;
    return entry != nullptr ? file->GetTypes()[entry->typeIndex].type : nullptr;
}

bool PersistentManager::IsObjectAvailable(int32_t id)
{
    std::lock_guard<std::recursive_mutex> stream(m_StreamMutex);
    int slot = -1;
    int64_t localID = 0;
    if (!m_Remapper.InstanceIDToLocalIdentifier(id, slot, localID))
        return false;
    SerializedFile* file = GetSerializedFileIfObjectAvailable(slot, localID);
    if (file == nullptr)
        return false;
    // FindObject cannot return null here: the availability check just found the entry, and the
    // stream mutex has been held since.
    const RuntimeTypeRecord* type = file->GetTypes()[file->FindObject(localID)->typeIndex].type;
    // Knowing the place is not enough: a type without a record, without a factory or marked
    // abstract cannot be produced.
    return type != nullptr && type->factory != nullptr && !type->isAbstract;
}

// Appends to both vectors without clearing them. An entry added to classes belongs to the local ID
// added in the same step, so the two stay parallel if they start out equally long.
void PersistentManager::GetLoadableObjectsAtPath(const std::string& path, std::vector<int64_t>& localIDs, std::vector<const RuntimeTypeRecord*>* classes)
{
    std::lock_guard<std::recursive_mutex> stream(m_StreamMutex);
    const int slot = InsertPathNameInternal(path, true);
    SerializedFile* file = GetSerializedFile(slot, kPersistentStreamLock);
    if (file == nullptr)
        return;
    const std::vector<int64_t>* destroyed = m_Streams[slot].destroyedLocalIDs;
    for (const FileObjectEntry& entry : file->GetObjects())
    {
        const RuntimeTypeRecord* type = file->GetTypes()[entry.typeIndex].type;
        if (type == nullptr || type->factory == nullptr || type->isAbstract)
            continue;
        if (destroyed != nullptr && std::find(destroyed->begin(), destroyed->end(), entry.pathID) != destroyed->end())
            continue;
        localIDs.push_back(entry.pathID);
        if (classes != nullptr)
            classes->push_back(type);
    }
}

// Cuts the link between an ID and its place on disk. Mode 1 also puts the local ID on the
// destroyed list, so the stored object is no longer found; with another mode the place can still
// be loaded, under a new ID.
void PersistentManager::MakeObjectUnpersistent(int32_t id, int mode)
{
    std::lock_guard<std::recursive_mutex> stream(m_StreamMutex);
    // A live object that is already not persistent ends the call. An ID without a live object goes
    // on and loses its mapping.
    Object* live = LiveObject(id);
    if (live != nullptr && !live->IsPersistent())
        return;
    int slot = -1;
    int64_t localID = 0;
    // Must come before RemoveInstanceID, because afterwards the place can no longer be looked up.
    if (mode == 1 && m_Remapper.InstanceIDToLocalIdentifier(id, slot, localID))
    {
        std::vector<int64_t>*& destroyed = m_Streams[slot].destroyedLocalIDs;
        if (destroyed == nullptr)
            destroyed = new std::vector<int64_t>();
        destroyed->push_back(localID);
    }
    m_Remapper.RemoveInstanceID(id);
    if (live != nullptr)
        Object::SetPersistent(live, false);
}

// ---------------------------------------------------------------------------
// Producing and reading objects.

Object* PersistentManager::ProduceObjectFromFile(SerializedFile& file, int slot, int64_t localID, int32_t id, int lockFlags)
{
    (void)slot;
    (void)lockFlags;
    // Creates the object but reads none of its data; the caller enters it in m_Pending while still
    // holding the integration mutex.
    const FileObjectEntry* entry = file.FindObject(localID);
    if (entry == nullptr)
        return nullptr;
    const FileTypeEntry& typeEntry = file.GetTypes()[entry->typeIndex];
    Object* object = Object::Produce(nullptr, typeEntry.type, id, kMemBaseObject, kCreateObjectFromNonMainThread);
    if (object == nullptr)
    {
        if (typeEntry.type != nullptr)
            ErrorStringMsg("Could not produce class with ID %d.\nThis could be caused by a class being stripped from the build even though it is needed. "
                           "Try disabling 'Strip Engine Code' in Player Settings.",
                typeEntry.classID);
        else
            ErrorString("Could not produce class with NULL type.");
        return nullptr;
    }
    // An object with a valid script type index gets no wrapper here; the callback is asked only
    // for the others and may decline by returning null.
    const bool scripted = typeEntry.scriptTypeIndex >= 0 && static_cast<size_t>(typeEntry.scriptTypeIndex) < file.GetScriptTypes().size();
    if (!scripted && m_ObjectCreatedCallback != nullptr)
        if (ScriptingObjectPtr wrapper = m_ObjectCreatedCallback(m_CallbackUserData, object))
            ConnectScriptingWrapperToObject(object, wrapper);
    return object;
}

// The callback runs while both mutexes are held, since both callers of ProduceObjectFromFile hold
// them. It must not wait for a thread that needs either one.
void PersistentManager::SetObjectCreatedCallback(ObjectCreatedCallback callback, void* userData)
{
    std::lock_guard<std::recursive_mutex> stream(m_StreamMutex);
    m_ObjectCreatedCallback = callback;
    m_CallbackUserData = userData;
}

// Brings one object to the read state and leaves it in m_Pending for integration. Returns the live
// object if it is already integrated, the pending one if its read is finished, and null if it is
// not available or cannot be produced. An object that was only preallocated is read into the
// existing instance, so pointers to it stay good.
Object* PersistentManager::LoadAndReadObject(int32_t id, int slot, int64_t localID, SerializedFile* file, bool persistent, int lockFlags)
{
    // The stream mutex is held for the whole read and taken before the
    // integration mutex, the one order every path of the manager uses.
    ScopedLock stream(*this, kPersistentStreamLock, lockFlags);
    const int held = lockFlags | kPersistentStreamLock;
    if (file == nullptr)
        file = GetSerializedFileIfObjectAvailable(slot, localID);
    if (file == nullptr)
        return nullptr;

    Object* object = nullptr;
    {
        // Held only while m_Pending is examined and changed. It is released for the read itself,
        // so another thread can integrate finished objects meanwhile.
        ScopedLock integration(*this, kPersistentIntegrationLock, held);
        auto it = m_Pending.find(id);
        // The main thread may have integrated it since the caller looked:
        // never a second object under the ID.
        if (it == m_Pending.end())
            if (Object* live = LiveObject(id))
                return live;
        if (it == m_Pending.end())
        {
            object = ProduceObjectFromFile(*file, slot, localID, id, held | kPersistentIntegrationLock);
            if (object == nullptr)
                return nullptr;
            PendingObject& pending = m_Pending[id];
            pending.instanceID = id;
            pending.object = object;
            // Keeps LoadRemainingPendingObjects from listing this entry while it is being read.
            pending.requested = true;
        }
        else
        {
            it->second.requested = true;
            object = it->second.object;
            if (it->second.readComplete)
                return object;
        }
    }

    // During the read FileIDToInstanceID resolves references against this slot. The former value
    // is put back rather than -1, so an enclosing read continues with its own slot.
    const int previousSlot = m_ActiveReadSlot;
    m_ActiveReadSlot = slot;
    Object::SetPersistent(object, persistent);
    const bool read = file->ReadObject(localID, *object, kReadWriteFromSerializedFile | kLoadingFromPersistentManager);
    m_ActiveReadSlot = previousSlot;
    // Applied after the read, so it replaces whatever flags the object had by then.
    if (file->GetOptions() & kSerializedFileBuiltinResourcesOption)
        object->SetHideFlags(63);

    ScopedLock integration(*this, kPersistentIntegrationLock, held);
    object->AfterReadFromFile();
    // Looked up again because the integration mutex was free during the read. IntegrateAllPending
    // left the entry alone in that time, as readComplete was not yet set.
    PendingObject& pending = m_Pending[id];
    const FileObjectEntry* entry = file->FindObject(localID);
    const FileTypeEntry& typeEntry = file->GetTypes()[entry->typeIndex];
    // Borrowed from the file's type table, not owned by the pending entry.
    pending.storedTypeTree = typeEntry.tree.get();
    pending.typeTreeUsed = file->HasTypeTrees() && typeEntry.tree != nullptr && typeEntry.layoutState != 0;
    // From the moment the mutex is released after this, any thread may take the object out and
    // awake it, so all work on the object has to be done before.
    pending.readComplete = true;
    (void)read;  // a short or mismatched read was reported by the file
    return object;
}

// Reads objects that were preallocated but not yet asked for. Each pass may add more, because
// reading A can preallocate B and reading B can preallocate C, so it repeats until a pass finds
// nothing. It ends because an entry handled in a pass is marked requested, even when it cannot be
// read.
void PersistentManager::LoadRemainingPendingObjects(int lockFlags)
{
    while (!m_AbortLoading.load(std::memory_order_relaxed))
    {
        std::vector<std::pair<std::pair<int, int64_t>, int32_t>> places;
        places.reserve(100);
        {
            // The places are copied out so that m_Pending is free to change during the reads
            // below.
            ScopedLock lock(*this, kPersistentAllLocks, lockFlags);
            for (const auto& entry : m_Pending)
            {
                if (entry.second.requested)
                    continue;
                int slot = -1;
                int64_t localID = 0;
                m_Remapper.InstanceIDToLocalIdentifier(entry.first, slot, localID);
                places.push_back({{slot, localID}, entry.first});
            }
        }
        if (places.empty())
            return;
        // Orders by slot, then local ID, so that the reads go through one file at a time.
        std::sort(places.begin(), places.end());
        for (const auto& place : places)
        {
            if (m_AbortLoading.load(std::memory_order_relaxed))
                return;
            if (place.first.first == -1 ||
                LoadAndReadObject(place.second, place.first.first, place.first.second, nullptr, true, lockFlags) == nullptr)
            {
                // Nothing can be read for it: stop asking (read objects may
                // point at it, so it is not freed before the manager goes).
                ScopedLock lock(*this, kPersistentAllLocks, lockFlags);
                auto it = m_Pending.find(place.second);
                if (it != m_Pending.end())
                    it->second.requested = true;
            }
        }
    }
}

// Supplies an object to point at before its data is read, so a read can link to it without
// starting a nested load. Returns the pending or live object if there is one, and null if the
// place is unknown or not available.
Object* PersistentManager::PreallocateObject(int32_t id, int lockFlags)
{
    if (id == 0)
        return nullptr;
    ScopedLock lock(*this, kPersistentAllLocks, lockFlags);
    auto it = m_Pending.find(id);
    if (it != m_Pending.end())
        return it->second.object;
    // Checked under the locks, so an object integrated meanwhile is found.
    if (Object* live = LiveObject(id))
        return live;
    int slot = -1;
    int64_t localID = 0;
    if (!m_Remapper.InstanceIDToLocalIdentifier(id, slot, localID))
        return nullptr;
    SerializedFile* file = GetSerializedFileIfObjectAvailable(slot, localID);
    if (file == nullptr)
        return nullptr;
    Object* object = ProduceObjectFromFile(*file, slot, localID, id, kPersistentAllLocks);
    if (object == nullptr)
        return nullptr;
    // requested is not set here, and that is what makes LoadRemainingPendingObjects pick the entry
    // up later.
    PendingObject& pending = m_Pending[id];
    pending.instanceID = id;
    pending.object = object;
    return object;
}

// Answers only for objects that are read but not yet integrated; one that is merely preallocated
// or still being read gives null.
Object* PersistentManager::FindReadCompleteObject(int32_t id)
{
    std::lock_guard<std::recursive_mutex> integration(m_IntegrationMutex);
    auto it = m_Pending.find(id);
    return it != m_Pending.end() && it->second.readComplete ? it->second.object : nullptr;
}

// True in any pending state, read or not, unlike FindReadCompleteObject.
bool PersistentManager::FindPendingObject(int32_t id, int lockFlags)
{
    ScopedLock lock(*this, kPersistentIntegrationLock, lockFlags);
    return m_Pending.count(id) != 0;
}

size_t PersistentManager::GetPendingCount()
{
    std::lock_guard<std::recursive_mutex> integration(m_IntegrationMutex);
    return m_Pending.size();
}

// Callers let go of the manager's mutexes they took before calling this, so that code run by the
// awake step may load objects itself.
void PersistentManager::AwakeObject(Object* object)
{
    // Objects integrated one at a time are checked as a batch of one.
    RepairLoadedObjectLinks(std::vector<Object*>{object});
    AwakeFromLoadWithoutScriptingContext(*object, 3);
}

// Returns the object integrated and awake. A finished pending object is integrated alone;
// otherwise the object is read together with what it pulls in, and everything finished is
// integrated. It does not look for a live object first, although LoadAndReadObject returns one if
// it finds it.
Object* PersistentManager::LoadObject(int32_t id)
{
    if (id == 0)
        return nullptr;
    // Stream before integration: a main-thread load waits here while the
    // loading thread holds the stream mutex for its read.
    std::unique_lock<std::recursive_mutex> stream(m_StreamMutex);
    {
        std::unique_lock<std::recursive_mutex> integration(m_IntegrationMutex);
        auto it = m_Pending.find(id);
        // Checked before the recursion test below, so a finished object can still be fetched while
        // this thread is in the middle of a read.
        if (it != m_Pending.end() && it->second.readComplete)
        {
            Object* object = it->second.object;
            m_Pending.erase(it);
            RegisterLoaded(object);
            // The object is registered before the mutexes are released and awoken only after, so
            // other threads can find it but are not blocked by its awake code.
            integration.unlock();
            stream.unlock();
            AwakeObject(object);
            return object;
        }
    }
    // With the stream mutex held, an active read can only belong to this same thread, so this
    // detects a load started from inside a read.
    if (m_ActiveReadSlot != -1)
    {
        ErrorString("Recursive Serialization is not supported. You can't dereference a PPtr while loading. (Constructors of C# classes may not "
                    "load objects either. See stacktrace.)");
        return nullptr;
    }
    int slot = -1;
    int64_t localID = 0;
    if (!m_Remapper.InstanceIDToLocalIdentifier(id, slot, localID))
        return nullptr;
    Object* object = LoadAndReadObject(id, slot, localID, nullptr, true, kPersistentStreamLock);
    // Released before integration, so that awake code does not run under this hold of the stream
    // mutex.
    stream.unlock();
    if (object != nullptr)
        LoadAndIntegrateAllPending();
    return object;
}

void PersistentManager::LoadAndIntegrateAllPending(int lockFlags)
{
    LoadRemainingPendingObjects(lockFlags);
    IntegrateAllPending(lockFlags);
}

// Works in three steps: move finished objects from m_Pending to local queues, repair links and
// register them under the integration mutex, then awake them without it.
void PersistentManager::IntegrateAllPending(int lockFlags)
{
    AwakeQueues queues;
    {
        // Only finished reads are integrated: an entry still unread may be
        // the object another thread is reading, or one a read object already
        // points at; it stays pending until it is read.
        ScopedLock lock(*this, kPersistentIntegrationLock, lockFlags);
        for (auto it = m_Pending.begin(); it != m_Pending.end();)
        {
            if (it->second.readComplete && it->second.object != nullptr)
            {
                queues.Add(it->second.object);
                // erase returns the next entry, which is why the loop header has no increment.
                it = m_Pending.erase(it);
            }
            else
                ++it;
        }
        // Objects still being read elsewhere are pending, not live: they
        // may be linked to.
        queues.RepairLoadedLinks(false);
        // Registered before the integration mutex is released, so a reader
        // on another thread always finds each object pending or live.
        queues.RegisterAll();
    }
    // Runs after the integration mutex is released, so a loading thread can go on adding finished
    // reads.
    queues.AwakeAllSorted(3);
}

// Leaves the objects read but still pending; the caller integrates them. The ids array is changed:
// entries that were already pending or live become 0 and are skipped. An object integrated by
// another thread after these checks is caught once more in LoadAndReadObject.
void PersistentManager::LoadObjects(int32_t* ids, int count, LoadProgress* progress, bool sortByPlace, int lockFlags)
{
    std::vector<std::pair<std::pair<int, int64_t>, int32_t>> places;
    {
        ScopedLock lock(*this, kPersistentAllLocks, lockFlags);
        for (int i = 0; i < count; ++i)
            if (m_Pending.count(ids[i]) != 0)
                ids[i] = 0;
    }
    {
        ObjectRegistryLock registry;
        Object::ClearIDsOfLiveObjects(ids, static_cast<size_t>(count));
    }
    {
        ScopedLock lock(*this, kPersistentStreamLock, lockFlags);
        for (int i = 0; i < count; ++i)
        {
            int slot = -1;
            int64_t localID = 0;
            if (ids[i] != 0 && m_Remapper.InstanceIDToLocalIdentifier(ids[i], slot, localID))
                places.push_back({{slot, localID}, ids[i]});
        }
    }
    // Sorted, the reads go by slot and local ID; unsorted, they keep the order of the caller's
    // array.
    if (sortByPlace)
        std::sort(places.begin(), places.end());
    for (const auto& place : places)
    {
        if (m_AbortLoading.load(std::memory_order_relaxed))
            break;
        Object* object = LoadAndReadObject(place.second, place.first.first, place.first.second, nullptr, true, lockFlags);
        if (progress != nullptr)
            progress->Advance(object);
    }
    LoadRemainingPendingObjects(lockFlags);
}

// Returns true on failure, the opposite of the overload that takes only a path. A negative count
// means all loadable objects of the file, and localIDs is then ignored. The stream mutex is held
// from start to end, and the objects are left pending for the caller to integrate.
bool PersistentManager::LoadFileCompletely(const std::string& path, const int64_t* localIDs, int32_t* instanceIDs, int count, int flags,
    LoadProgress* progress, int lockFlags)
{
    ScopedLock stream(*this, kPersistentStreamLock, lockFlags);
    const int held = lockFlags | kPersistentStreamLock;
    const bool previousPreallocate = m_PreallocateReferences;
    if (flags & kLoadFilePreallocateReferences)
        m_PreallocateReferences = true;
    // Puts the flag back on every way out, including the early returns below.
    struct Restore
    {
        bool& flag;
        bool value;
        ~Restore() { flag = value; }
    } restore{m_PreallocateReferences, previousPreallocate};

    const int slot = InsertPathNameInternal(path, true);
    SerializedFile* file = GetSerializedFile(slot, held);
    if (file == nullptr)
        return true;
    SerializedFile::ReaderSwapScope swap(*file);

    std::vector<int64_t> all;
    if (count < 0)
    {
        GetLoadableObjectsAtPath(path, all, nullptr);
        localIDs = all.data();
        count = static_cast<int>(all.size());
        // Only needed for a negative count, where the caller could not know the number of objects
        // in advance.
        if (progress != nullptr)
            progress->total += count;
    }
    std::vector<int32_t> ids(static_cast<size_t>(count), 0);
    const bool range = (flags & kLoadFileAllocateRange) != 0;
    if (range)
    {
        // The largest local ID sets the size of the range: for 1, 2 and 7 it takes 2 + 2 * 7 = 16
        // instance IDs, gaps included. Negative local IDs do not count and get their IDs through
        // the maps.
        int64_t largest = 0;
        for (int i = 0; i < count; ++i)
            largest = std::max(largest, localIDs[i]);
        if (!m_Remapper.BeginPreallocatedRange(slot, largest))
        {
            ErrorStringMsg("The objects of '%s' were not loaded: their local IDs need more instance IDs than are left.", path.c_str());
            return true;
        }
    }
    for (int i = 0; i < count; ++i)
    {
        const int32_t id = m_Remapper.GetOrCreateInstanceID(slot, localIDs[i]);
        if (id == 0)
        {
            ErrorStringMsg("The object %lld of '%s' was not loaded: no instance ID is left for it.", static_cast<long long>(localIDs[i]), path.c_str());
            continue;
        }
        ids[i] = id;
        // IDs from a fresh range cannot be pending or live yet, so only the other case is checked.
        // A 0 makes the read loop skip the object.
        if (!range && (FindPendingObject(id, held) || LiveObject(id) != nullptr))
            ids[i] = 0;
    }
    for (int i = 0; i < count; ++i)
    {
        if (m_AbortLoading.load(std::memory_order_relaxed))
            break;
        if (ids[i] == 0)
            continue;
        // Objects loaded into a range are marked not persistent, as their IDs lose their place
        // when the range ends.
        Object* object = LoadAndReadObject(ids[i], slot, localIDs[i], file, !range, held);
        if (progress != nullptr)
            progress->Advance(object);
    }
    // Has to finish before the range ends, since the remaining objects look up their places and
    // resolve references through it.
    LoadRemainingPendingObjects(held);
    if (range)
        m_Remapper.EndPreallocatedRange();
    // The caller's array needs room for count entries. A 0 marks an object that was skipped
    // because it had no ID or was already pending or live.
    if (instanceIDs != nullptr)
        std::copy(ids.begin(), ids.end(), instanceIDs);
    return false;
}

// Returns true on success, turning the other overload's result around. Integration follows once
// that overload has released the stream mutex.
bool PersistentManager::LoadFileCompletely(const std::string& path)
{
    if (LoadFileCompletely(path, nullptr, nullptr, -1, 0, nullptr, 0))
        return false;
    IntegrateAllPending();
    return true;
}

// Reads the stored data into the existing object without going through m_Pending, so pointers to
// it stay good. False means that the object has no place on disk or is not available there.
bool PersistentManager::ReloadFromDisk(Object* object)
{
    {
        std::lock_guard<std::recursive_mutex> stream(m_StreamMutex);
        int slot = -1;
        int64_t localID = 0;
        if (!m_Remapper.InstanceIDToLocalIdentifier(object->GetInstanceID(), slot, localID))
        {
            ErrorStringMsg("Trying to reload asset from disk that is not stored on disk (instance ID %d)", object->GetInstanceID());
            return false;
        }
        SerializedFile* file = GetSerializedFileIfObjectAvailable(slot, localID);
        if (file == nullptr)
        {
            ErrorString("Trying to reload asset but can't find object on disk");
            return false;
        }
        // As in LoadAndReadObject, references in the data are resolved against this slot, and the
        // former slot is put back afterwards.
        const int previousSlot = m_ActiveReadSlot;
        m_ActiveReadSlot = slot;
        Object::SetPersistent(object, true);
        file->ReadObject(localID, *object, kReadWriteFromSerializedFile | kLoadingFromPersistentManager);
        object->AfterReadFromFile();
        m_ActiveReadSlot = previousSlot;
    }
    // Placed after the block so that the stream mutex taken there is released before awake code
    // runs.
    AwakeObject(object);
    // The fresh data may refer to objects that were only preallocated during the read; they are
    // loaded and integrated here.
    LoadAndIntegrateAllPending();
    return true;
}

// Does not wait. On success the caller owns the mutex and must release it, for instance through
// IntegrateObjectAndUnlockIntegrationMutex.
bool PersistentManager::TryLockIntegrationMutex()
{
    return m_IntegrationMutex.try_lock();
}

// Only lists IDs; the objects stay in m_Pending. The queues are used to group them, so the IDs are
// appended queue by queue rather than in map order.
void PersistentManager::CopyPendingObjectsToQueue(std::vector<int32_t>& target, int lockFlags)
{
    AwakeQueues queues;
    ScopedLock lock(*this, kPersistentIntegrationLock, lockFlags);
    for (auto& entry : m_Pending)
        if (entry.second.object != nullptr)
            queues.Add(entry.second.object);
    for (int q = 0; q < kAwakeQueueCount; ++q)
        for (const AwakeQueues::Item& item : queues.Queue(q))
            target.push_back(item.instanceID);
}

// The calling thread must already hold the integration mutex, for example from
// TryLockIntegrationMutex. It is released on every path, even when the ID is unknown or its read
// is unfinished, in which case the result is null. Awaking happens after the release.
Object* PersistentManager::IntegrateObjectAndUnlockIntegrationMutex(int32_t id)
{
    Object* object = nullptr;
    auto it = m_Pending.find(id);
    if (it != m_Pending.end() && it->second.readComplete)
    {
        object = it->second.object;
        m_Pending.erase(it);
        RegisterLoaded(object);
    }
    m_IntegrationMutex.unlock();
    if (object != nullptr)
        AwakeObject(object);
    return object;
}

// Hands the objects over to the caller's queues; from then on registering and awaking them is the
// caller's task. Entries are taken whatever their read state, so the caller decides which IDs are
// ready. Unknown IDs and repeats of one already taken are skipped.
void PersistentManager::ExtractPendingObjects(const int32_t* ids, int count, AwakeQueues& queues, int lockFlags)
{
    ScopedLock lock(*this, kPersistentIntegrationLock, lockFlags);
    for (int i = 0; i < count; ++i)
    {
        auto it = m_Pending.find(ids[i]);
        if (it == m_Pending.end())
            continue;
        if (it->second.object != nullptr)
            queues.Add(it->second.object);
        m_Pending.erase(it);
    }
}

// ---------------------------------------------------------------------------
// Paths by name.

int PathNamePersistentManager::InsertPathNameInternal(const std::string& path, bool create)
{
    // Paths that differ only in ASCII case share a slot: "Level0" and "level0" are one file.
    // m_Paths keeps the spelling of the first insertion, which is the one used to open the file.
    const std::string key = ToLower(path);
    auto it = m_PathToSlot.find(key);
    if (it != m_PathToSlot.end())
        return it->second;
    // Lets a caller such as UnloadStream ask about a path without adding a slot for it.
    if (!create)
        return -1;
    // The slot and its path are added together so that m_Paths has the same index as the vectors
    // AddSlot extends.
    AddSlot();
    const int slot = static_cast<int>(m_Streams.size()) - 1;
    m_PathToSlot[key] = slot;
    m_Paths.push_back(path);
    return slot;
}

// Gives an empty string for a slot out of range, which GetSerializedFile takes as nothing to open.
std::string PathNamePersistentManager::PathIDToPathName(int slot) const
{
    return slot >= 0 && static_cast<size_t>(slot) < m_Paths.size() ? m_Paths[slot] : std::string();
}

// ---------------------------------------------------------------------------
// The process's manager and its hooks.

namespace
{
Object* HookLoadObject(int32_t id)
{
    // Zero and negative IDs give null without asking the manager.
    return id > 0 && s_Manager != nullptr ? s_Manager->LoadObject(id) : nullptr;
}
Object* HookFindReadComplete(int32_t id)
{
    return s_Manager->FindReadCompleteObject(id);
}
Object* HookPreallocate(int32_t id)
{
    return s_Manager->PreallocateObject(id);
}
bool HookIsAvailable(int32_t id)
{
    return id > 0 && s_Manager->IsObjectAvailable(id);
}
void HookUnpersistent(Object* object)
{
    // Mode 0 leaves the destroyed list alone, so the stored object can be loaded again later.
    s_Manager->MakeObjectUnpersistent(object->GetInstanceID(), 0);
}
int32_t HookFileIDToInstanceID(int32_t fileID, int64_t pathID)
{
    return s_Manager->FileIDToInstanceID(fileID, pathID);
}
void HookInstanceIDToFileID(int32_t id, int32_t& fileID, int64_t& pathID)
{
    s_Manager->InstanceIDToFileID(id, fileID, pathID);
}
int32_t HookPathAndLocalID(const char* path, int64_t localID)
{
    return s_Manager->GetInstanceIDFromPathAndLocalID(path, localID);
}
void HookLoadObjects(const int32_t* ids, size_t count)
{
    // Works on a copy because LoadObjects writes zeros into its array and the caller's is const.
    std::vector<int32_t> copy(ids, ids + count);
    s_Manager->LoadObjects(copy.data(), static_cast<int>(copy.size()), nullptr, true);
    // LoadObjects leaves its results pending, so they must be integrated before the hook's caller
    // can find them as live objects.
    s_Manager->IntegrateAllPending();
}
bool HookLoadFileCompletely(const char* path)
{
    return s_Manager->LoadFileCompletely(path);
}
// The references an object holds, in field order, without loading them.
class DirectReferences : public GenerateIDFunctor
{
public:
    explicit DirectReferences(std::vector<int32_t>& out) : m_Out(out) {}
    // Returns each ID unchanged, so the pass over the object collects without altering anything.
    // Null references are left out, repeated ones are kept.
    int32_t GenerateInstanceID(int32_t instanceID, uint32_t) override
    {
        if (instanceID != 0)
            m_Out.push_back(instanceID);
        return instanceID;
    }

private:
    std::vector<int32_t>& m_Out;
};
// The preload data holds no references but its asset list.
void HookPreloadDataAssets(Object* preloadData, std::vector<int32_t>& out)
{
    DirectReferences collector(out);
    PPtrRemapper remapper(collector, 0, false);
    preloadData->VirtualRedirectTransfer(remapper);
}

// The hook tables are passed on by address, so they need static lifetime to outlast the time they
// are installed.
const PersistentObjectHooks s_ObjectHooks{&HookUnpersistent, &HookFindReadComplete, &HookPreallocate, &HookIsAvailable};
const PersistentReferenceHooks s_ReferenceHooks{&HookInstanceIDToFileID, &HookFileIDToInstanceID};
// Not const like the two above, because CreatePersistentManager fills it in, including a type that
// is looked up at run time.
GlobalManagerLoadHooks s_ManagerHooks;
}

PersistentManager* GetPersistentManagerPtr()
{
    return s_Manager;
}

// Valid only between CreatePersistentManager and DestroyPersistentManager; code that may run
// outside that span uses GetPersistentManagerPtr and checks for null.
PersistentManager& GetPersistentManager()
{
    return *s_Manager;
}

// A second call does nothing, so its data folder is ignored. The manager, its remaps and the
// tables are set up before the hooks are installed, so the first call through a hook finds them
// ready.
void CreatePersistentManager(const std::string& dataFolder)
{
    if (s_Manager != nullptr)
        return;
    s_Manager = new PathNamePersistentManager();
    s_Manager->SetDataFolder(dataFolder);
    // The target is complete, because RemapToAbsolutePath does not put the data folder in front of
    // a remapped path.
    s_Manager->SetPathRemap(kDefaultResourcesPath, dataFolder + "/zeruz default resources");
    s_Manager->SetPathRemap("resources/zeruz_builtin_extra", "Resources/zeruz_builtin_extra");
    RegisterStoredValueConversions();
    ClassIDRemapTable::Build();
    InitializeAwakeQueueTable();
    SetPersistentObjectHooks(&s_ObjectHooks);
    SetPersistentReferenceHooks(&s_ReferenceHooks);
    SetLoadObjectForInstanceIDFunction(&HookLoadObject);
    s_ManagerHooks.getInstanceIDFromPathAndLocalID = &HookPathAndLocalID;
    s_ManagerHooks.loadObjects = &HookLoadObjects;
    s_ManagerHooks.loadFileCompletely = &HookLoadFileCompletely;
    s_ManagerHooks.preloadDataType = FindTypeByName("PreloadData", 0);
    s_ManagerHooks.getPreloadDataAssets = &HookPreloadDataAssets;
    SetGlobalManagerLoadHooks(&s_ManagerHooks);
}

// The hooks come off before the manager is deleted, so freeing leftover pending objects in its
// destructor does not call back into it through them. Clearing the pointer lets
// CreatePersistentManager run again.
void DestroyPersistentManager()
{
    if (s_Manager == nullptr)
        return;
    SetGlobalManagerLoadHooks(nullptr);
    SetLoadObjectForInstanceIDFunction(nullptr);
    SetPersistentReferenceHooks(nullptr);
    SetPersistentObjectHooks(nullptr);
    delete s_Manager;
    s_Manager = nullptr;
}
