// The process-wide file system: which handler serves a path, the mount list
// and the current directory.
#pragma once
#include <shared_mutex>
#include <vector>

#include "Runtime/File/FileSystemHandler.h"

class LocalFileSystemPosix;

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

    LocalFileSystemPosix& GetLocal() { return *m_Local; }

private:
    std::shared_mutex m_Lock; // guards the mount list and the front handler
    LocalFileSystemPosix* m_Local;
    FileSystemHandler* m_Front;
    std::vector<FileSystemHandler*> m_Mounted;
};

// The instance: null before CreateFileSystem and after DestroyFileSystem.
FileSystem* GetFileSystem();
void CreateFileSystem();
void DestroyFileSystem();
