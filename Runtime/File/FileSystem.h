// The process-wide file system: which handler serves a path, the mount list
// and the current directory.
#pragma once
#include <shared_mutex>
#include <vector>

#include "Runtime/File/FileSystemHandler.h"

class LocalFileSystemPosix;
class MemoryFileSystem;
class HandlerChain;

// What the file system needs of the archive file system, which lives in a
// library above this one and registers its factory at start-up.
class ArchiveMountingHandler : public FileSystemHandler
{
public:
    // Mounts the archive file; its nodes are named prefix + node path.
    virtual bool MountArchive(const char* archivePath, const char* namePrefix) = 0;
};
typedef ArchiveMountingHandler* (*ArchiveFileSystemFactory)(MemLabelId label, const char* root);
typedef void (*ArchiveFileSystemDestroyer)(ArchiveMountingHandler* handler, MemLabelId label);
void SetArchiveFileSystemFactory(ArchiveFileSystemFactory create, ArchiveFileSystemDestroyer destroy);

class FileSystem
{
public:
    FileSystem();
    ~FileSystem();
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    // The newest mounted handler whose HandlesPath answers true, else the
    // front handler (the local file system).
    FileSystemHandler* FindHandler(const char* path);
    // Binds an entry to the handler that serves its path.
    void AttachEntryToHandler(FileEntryData& entry);

    // False for null or an already mounted handler.
    bool Mount(FileSystemHandler* handler);
    // False when the handler was not mounted.
    bool Unmount(FileSystemHandler* handler);

    core::string ToAbsolutePath(const char* path);
    bool IsAbsolutePath(const char* path);
    bool Enumerate(const char* path, FileEntryInfoList& list, bool recursive, uint32_t flags);
    core::string GetLastErrorText();

    // The current directory against which relative local paths resolve.
    // Setting answers the previous one; an empty path resets it.  A path
    // longer than kMaxPathLength is refused with a logged error and the
    // directory is left unchanged.
    core::string GetCurrentDirectory();
    core::string SetCurrentDirectory(const char* path);

    // Creates the handler chain of the local and the archive file system
    // once (the archive rooted at the data folder), then mounts the archive
    // file in it.  False, quietly, when the archive file does not exist.
    bool InstallPlayerDataArchive(const char* dataFolder, const char* archivePath);

    LocalFileSystemPosix& GetLocal() { return *m_Local; }
    MemoryFileSystem& GetMemory() { return *m_Memory; }
    ArchiveMountingHandler* GetArchive() { return m_Archive; }
    FileSystemHandler* GetFront();

private:
    std::shared_mutex m_Lock; // guards the mount list and the front handler
    LocalFileSystemPosix* m_Local;
    MemoryFileSystem* m_Memory;
    ArchiveMountingHandler* m_Archive;
    HandlerChain* m_Chain;
    FileSystemHandler* m_Front;
    std::vector<FileSystemHandler*> m_Mounted;
};

// The instance: null before CreateFileSystem and after DestroyFileSystem.
FileSystem* GetFileSystem();
void CreateFileSystem();
void DestroyFileSystem();
