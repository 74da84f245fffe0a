/*
 * Decides which handler serves a path and owns the built-in handlers. Lookups walk the mount list
 * from newest to oldest under a shared lock and fall back to the front handler, or to the local
 * one for absolute-path questions; mounting and archive set-up take the same lock exclusively. The
 * instance is published through an atomic pointer, while the current directory lives outside it
 * under its own lock.
 */
#include "Runtime/File/FileSystem.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "Runtime/File/HandlerChain.h"
#include "Runtime/File/LocalFileSystem.h"
#include "Runtime/File/MemoryFileSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"

namespace
{
std::atomic<FileSystem*> g_FileSystem{nullptr};

// The current directory is process-wide and outlives the object.  It is set
// during start-up and shutdown only, but any thread may read it, so a small
// lock keeps those reads whole.
std::mutex g_CurrentDirectoryLock;
char g_CurrentDirectory[kPathBufferSize] = "";

std::atomic<ArchiveFileSystemFactory> g_ArchiveFactory{nullptr};
std::atomic<ArchiveFileSystemDestroyer> g_ArchiveDestroyer{nullptr};
}

void SetArchiveFileSystemFactory(ArchiveFileSystemFactory create, ArchiveFileSystemDestroyer destroy)
{
    // The destroyer is stored first: a thread that loads the new factory with acquire then also
    // sees the destroyer that matches it.
    g_ArchiveDestroyer.store(destroy, std::memory_order_release);
    g_ArchiveFactory.store(create, std::memory_order_release);
}

FileSystem::FileSystem()
    : m_Local(ZERUZ_NEW(LocalFileSystemiPhone, kMemFile)),
      m_Memory(ZERUZ_NEW(MemoryFileSystem, kMemFile, "mem:/")),
      m_Archive(nullptr),
      m_Chain(nullptr)
{
    // The local handler stays in front until an archive is installed. The memory file system is
    // not mounted here, so FindHandler returns it only after a Mount call.
    m_Front = m_Local;
}

FileSystem::~FileSystem()
{
    // Handlers in m_Mounted are not deleted: the list only borrows them from whoever mounted them.
    ZERUZ_DELETE(m_Memory, kMemFile);
    if (m_Archive != nullptr)
    {
        if (ArchiveFileSystemDestroyer destroy = g_ArchiveDestroyer.load(std::memory_order_acquire))
            destroy(m_Archive, kMemFile);
    }
    // The chain only lists its members; it goes with the object here so that
    // a file system made again (tests) does not leak one per round.
    ZERUZ_DELETE(m_Chain, kMemFile);
    ZERUZ_DELETE(m_Local, kMemFile);
}

FileSystemHandler* FileSystem::GetFront()
{
    std::shared_lock<std::shared_mutex> guard(m_Lock);
    return m_Front;
}

bool FileSystem::InstallPlayerDataArchive(const char* dataFolder, const char* archivePath)
{
    // Built before the exclusive lock is taken, because binding the entry goes through
    // FindHandler, which takes the same lock shared.
    FileEntryData entry(archivePath);
    if (entry.m_Handler == nullptr || !entry.m_Handler->Exists(entry))
        return false;
    PrintConsole("Loading player data from %s\n", archivePath);
    {
        std::unique_lock<std::shared_mutex> guard(m_Lock);
        // The chain is built once. A later call with another data folder keeps the first root and
        // only mounts a further archive.
        if (m_Archive == nullptr)
        {
            ArchiveFileSystemFactory create = g_ArchiveFactory.load(std::memory_order_acquire);
            if (create != nullptr)
                m_Archive = create(kMemFile, dataFolder);
            if (m_Archive != nullptr)
            {
                m_Chain = ZERUZ_NEW(HandlerChain, kMemFile);
                m_Chain->Add(m_Local);
                m_Chain->Add(m_Archive);
                m_Front = m_Chain;
            }
        }
    }
    // m_Archive is null here when no factory is registered or it returned null. A failed mount
    // does not undo the chain, which stays in front.
    if (m_Archive == nullptr || !m_Archive->MountArchive(archivePath, nullptr))
    {
        PrintConsole("Failed to install Player data archive: %s!\n", archivePath);
        return false;
    }
    return true;
}

FileSystemHandler* FileSystem::FindHandler(const char* path)
{
    std::shared_lock<std::shared_mutex> guard(m_Lock);
    // With A mounted before B and both claiming a path, B gets it. HandlesPath runs under the
    // lock, so it must not call back into methods that take it.
    for (auto it = m_Mounted.rbegin(); it != m_Mounted.rend(); ++it)
    {
        if ((*it)->HandlesPath(path))
            return *it;
    }
    return m_Front;
}

void FileSystem::AttachEntryToHandler(FileEntryData& entry)
{
    // Bound outside the lock: a handler's AttachEntry may itself ask the file
    // system, and the read side is not reentrant while a writer waits.
    FindHandler(entry.m_Path)->AttachEntry(entry);
}

bool FileSystem::Mount(FileSystemHandler* handler)
{
    if (handler == nullptr)
        return false;
    std::unique_lock<std::shared_mutex> guard(m_Lock);
    if (std::find(m_Mounted.begin(), m_Mounted.end(), handler) != m_Mounted.end())
        return false;
    m_Mounted.push_back(handler);
    return true;
}

bool FileSystem::Unmount(FileSystemHandler* handler)
{
    std::unique_lock<std::shared_mutex> guard(m_Lock);
    auto it = std::find(m_Mounted.begin(), m_Mounted.end(), handler);
    if (it == m_Mounted.end())
        return false;
    // Only the pointer leaves the list. Entries already bound keep it and call DetachEntry on it
    // later, so the handler must outlive them.
    m_Mounted.erase(it);
    return true;
}

core::string FileSystem::ToAbsolutePath(const char* path)
{
    {
        std::shared_lock<std::shared_mutex> guard(m_Lock);
        for (auto it = m_Mounted.rbegin(); it != m_Mounted.rend(); ++it)
        {
            // Each handler gets both questions before the next older one is asked: an absolute
            // path comes back unchanged, a native one is resolved by that handler.
            if ((*it)->IsAbsolutePath(path))
                return core::string(path);
            if ((*it)->IsNativePath(path))
                return (*it)->ToAbsolutePath(path);
        }
    }
    // The local handler is asked directly, not m_Front, so the archive chain has no part in this.
    return m_Local->ToAbsolutePath(path);
}

bool FileSystem::IsAbsolutePath(const char* path)
{
    {
        std::shared_lock<std::shared_mutex> guard(m_Lock);
        for (auto it = m_Mounted.rbegin(); it != m_Mounted.rend(); ++it)
        {
            if ((*it)->IsAbsolutePath(path))
                return true;
        }
    }
    return m_Local->IsAbsolutePath(path);
}

bool FileSystem::Enumerate(const char* path, FileEntryInfoList& list, bool recursive, uint32_t flags)
{
    FileEntryData entry(path);
    // The handler is null when the path was refused, for example as too long.
    if (entry.m_Handler == nullptr)
        return false;
    uint64_t totalSize = 0;
    return entry.m_Handler->Enumerate(entry, list, recursive, totalSize, flags);
}

core::string FileSystem::GetLastErrorText()
{
    return m_Local->GetLastErrorText();
}

core::string FileSystem::GetCurrentDirectory()
{
    std::lock_guard<std::mutex> guard(g_CurrentDirectoryLock);
    return core::string(g_CurrentDirectory);
}

core::string FileSystem::SetCurrentDirectory(const char* path)
{
    // Null counts as an empty path, and the copy below is skipped for length 0 so that null never
    // reaches memcpy.
    const size_t length = path != nullptr ? std::strlen(path) : 0;
    std::lock_guard<std::mutex> guard(g_CurrentDirectoryLock);
    core::string previous(g_CurrentDirectory);
    if (length > kMaxPathLength)
    {
        // Cut short it would name another folder, and every relative path
        // would resolve below it.
        ErrorStringMsg("Current directory of %zu characters is longer than %zu and is refused: %.120s...", length, kMaxPathLength, path);
        return previous;
    }
    if (length > 0)
        std::memcpy(g_CurrentDirectory, path, length);
    // The longest accepted path needs one more byte here, so kPathBufferSize must be greater than
    // kMaxPathLength.
    g_CurrentDirectory[length] = '\0';
    return previous;
}

FileSystem* GetFileSystem()
{
    return g_FileSystem.load(std::memory_order_acquire);
}

void CreateFileSystem()
{
    // The test and the store are separate steps, so creation has to stay on one thread.
    if (GetFileSystem() != nullptr)
        return;
    g_FileSystem.store(ZERUZ_NEW(FileSystem, kMemFile), std::memory_order_release);
}

void DestroyFileSystem()
{
    // The pointer is cleared before the object is destroyed, so new callers get null meanwhile.
    // Threads that fetched it earlier must be done with it.
    FileSystem* fs = g_FileSystem.exchange(nullptr, std::memory_order_acq_rel);
    ZERUZ_DELETE(fs, kMemFile);
}
