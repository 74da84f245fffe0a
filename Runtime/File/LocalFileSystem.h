// Local files through the POSIX calls.  An entry's path is the system path.
#pragma once
#include <mutex>

#include "Runtime/File/FileSystemHandler.h"

// Adds the application-folder queries to the handler interface.
class LocalFileSystemHandler : public FileSystemHandler
{
public:
    virtual core::string GetApplicationPath() = 0;
    virtual core::string GetApplicationContentsPath() = 0;
    virtual core::string GetManagedPath() = 0;
    virtual core::string GetDataPath() = 0;
    virtual core::string GetApplicationFolder() = 0;
    virtual core::string GetCachesFolder() = 0;
    virtual core::string GetLibraryFolder() = 0;
    virtual core::string GetUserConfigPath() = 0;
    virtual core::string GetAuxiliaryPath() { return core::string(); }
    // Empty for local files: errors are told by the entry's error code.
    virtual core::string GetLastErrorText() { return core::string(); }
    virtual int GetAuxiliaryValue() { return 0; }
    virtual bool GetAvailableDiskSpace(const char* path, uint64_t& bytes) = 0;
};

// The application path that the process recorded at start (the executable's
// folder when nothing was recorded).
void SetApplicationPath(const char* path);

class LocalFileSystemPosix : public LocalFileSystemHandler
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
    bool GetParentDirectory(const char* path, core::string& parent) override;
    const char* GetFileName(const char* path) override;
    bool IsFlagged(FileEntryData&) override { return false; }
    bool IsReadOnly(FileEntryData& entry) override;
    bool SetFlags(FileEntryData& entry, uint32_t mask, uint32_t values) override;
    bool CreateFile(FileEntryData& entry) override;
    bool GetRealPath(FileEntryData& entry, FileEntryData& result) override;
    bool SetReadOnly(FileEntryData& entry, bool readOnly) override;
    bool Copy(FileEntryData& source, FileEntryData& destination) override;
    bool Move(FileEntryData& source, FileEntryData& destination) override;
    bool Touch(FileEntryData& entry) override;

    core::string GetApplicationPath() override;
    core::string GetApplicationContentsPath() override;
    core::string GetManagedPath() override;
    core::string GetDataPath() override;
    core::string GetApplicationFolder() override;
    core::string GetCachesFolder() override;
    core::string GetLibraryFolder() override;
    core::string GetUserConfigPath() override;
    bool GetAvailableDiskSpace(const char* path, uint64_t& bytes) override;

    // HOME, else the password entry's folder; empty when neither is known
    // (looked up again next time).
    core::string GetHomeFolder();

private:
    std::mutex m_HomeLock;
    core::string m_Home;
};

// The system error number as a FileSystemError.
FileSystemError FileErrorFromErrno(int error);

// The device's local file system: the application folders come from the
// shell, and the backup-exclusion flag is set through it.
class LocalFileSystemiPhone : public LocalFileSystemPosix
{
public:
    core::string GetApplicationPath() override;
    core::string GetApplicationContentsPath() override;
    core::string GetCachesFolder() override;
    core::string GetLibraryFolder() override;
    bool SetFlags(FileEntryData& entry, uint32_t mask, uint32_t values) override;
};

// Gives the file (set) or takes from it (not set) the attribute that keeps
// it out of device backups; 1 on success, 0 on failure.
int SetNoBackupFlag(const char* path, bool set);
// The extended attribute that stands for the backup exclusion here.
inline constexpr const char* kNoBackupAttributeName = "user.zeruz.exclude-from-backup";
