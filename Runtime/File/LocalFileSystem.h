// Local files through the POSIX calls.  An entry's path is the system path.
#pragma once
#include <mutex>

#include "Runtime/File/FileSystemHandler.h"

class LocalFileSystemPosix : public FileSystemHandler
{
public:
    bool Open(FileEntryData& entry, int mode, int flags) override;
    bool ReadAt(FileEntryData& entry, uint64_t position, uint64_t size, void* buffer, uint64_t& actual) override;
    bool Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t& actual) override;
    bool WriteAt(FileEntryData& entry, uint64_t position, uint64_t size, const void* data, uint64_t& actual) override;
    bool Write(FileEntryData& entry, uint64_t size, const void* data, uint64_t& actual) override;
    bool Close(FileEntryData& entry) override;
    bool Seek(FileEntryData& entry, int64_t offset, int origin) override;
    int64_t Position(FileEntryData& entry) override;
    bool SetLength(FileEntryData& entry, uint64_t length) override;
    uint64_t Size(FileEntryData& entry) override;

    bool HandlesPath(const char* path) override;
    core::string ToAbsolutePath(const char* path) override;
    bool IsAbsolutePath(const char* path) override;
    void AttachEntry(FileEntryData& entry) override;
    void DetachEntry(FileEntryData& entry) override;
    const char* GetName() const override;
    bool IsDirectory(FileEntryData& entry) override;
    bool IsSymLink(FileEntryData& entry) override;
    DateTime GetLastModified(FileEntryData& entry) override;
    bool IsLocked(FileEntryData& entry) override;
    bool CreateDirectory(FileEntryData& entry) override;
    bool Delete(FileEntryData& entry, bool recursive) override;
    bool Lock(FileEntryData& entry, FileLockOperation operation) override;
    bool ExistsForMode(FileEntryData& entry, int mode) override;
    bool GetPhysicalLocation(FileEntryData& entry, core::string& path, uint64_t& offset, uint64_t& size) override;
    bool Enumerate(FileEntryData& entry, FileEntryInfoList& list, bool recursive, uint64_t& totalSize, uint32_t flags) override;
    bool Exists(FileEntryData& entry) override;
    bool IsNativePath(const char* path) override;
    core::string ToNativePath(const char* path) override;

    // Empty for local files: errors are told by the entry's error code.
    core::string GetLastErrorText() { return core::string(); }

    // HOME, else the password entry's folder; empty when neither is known
    // (looked up again next time).
    core::string GetHomeFolder();

private:
    std::mutex m_HomeLock;
    core::string m_Home;
};

// The system error number as a FileSystemError.
FileSystemError FileErrorFromErrno(int error);
