// The file-system handler interface, file entries and accessors.
//
// A path is never handed to a handler directly: a FileEntryData built from it
// asks the file system which handler serves it and keeps that handler; every
// later query and the open/read/write/close cycle go through the entry.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/File/PathNameUtility.h"
#include "Runtime/Memory/MemLabel.h"
#include "Runtime/Strings/String.h"

enum FileSystemError : int32_t
{
    kFileErrorNone = 0,
    kFileErrorNotFound = 1,
    kFileErrorAlreadyExists = 7,
    kFileErrorAccessDenied = 9,
    kFileErrorCrossDevice = 10,
    kFileErrorFailed = 14,
    kFileErrorNotSupported = 15,
};

enum FileOpenMode : int
{
    kFileOpenRead = 0,
    kFileOpenWrite = 1,
    kFileOpenReadWrite = 2,
    kFileOpenAppend = 3,
};

enum FileSeekOrigin : int
{
    kFileSeekBegin = 1,
    kFileSeekCurrent = 2,
    kFileSeekEnd = 3,
};

enum FileLockOperation : int
{
    kFileLockShared = 1,
    kFileLockExclusive = 2,
    kFileLockRelease = 8,
};

// Enumeration filter bits; 0 reports everything.
enum FileEnumerateFlags : uint32_t
{
    kEnumerateSkipHiddenFiles = 2,
    kEnumerateSkipHiddenDirectories = 4,
    kEnumerateSkipVisibleFiles = 8,
    kEnumerateSkipVisibleDirectories = 16,
    kEnumerateSkipDotCvsAndBackup = 32,
    kEnumerateSkipTmpFiles = 64,
    kEnumerateSizeOnly = 128,
};

// 100-nanosecond ticks since 0001-01-01; 0 is an unknown time.
typedef int64_t DateTime;
DateTime DateTimeFromUnixSeconds(int64_t seconds);

class FileAccessorHandler;
class FileSystemHandler;
class FileAccessor;

struct FileEntryData
{
    char m_Path[kPathBufferSize];
    FileSystemHandler* m_Handler;
    FileAccessorHandler* m_AccessHandler;
    void* m_OpenFile;
    FileSystemError m_LastError;

    FileEntryData();
    explicit FileEntryData(const char* path);
    explicit FileEntryData(const core::string& path);
    FileEntryData(const FileEntryData& other);
    FileEntryData& operator=(const FileEntryData& other);
    ~FileEntryData();

    // Detaches from the old handler, stores the path (backslashes become "/")
    // and attaches to the handler that serves it.  A path longer than
    // kMaxPathLength or holding a NUL byte is refused with a logged error: the
    // entry is left without path and handler (so every query answers false)
    // with kFileErrorFailed, and the answer is false.  Cutting it instead
    // could name another file.
    bool SetPath(const char* path, size_t length);
    bool SetPath(const char* path);
    const char* GetPath() const { return m_Path; }

    // Forwarders to the owning handler; false or 0 without one.
    bool Exists();
    bool IsDirectory();
    bool IsDirectoryCreated();
    bool CreateAsDirectory();
    bool Delete(bool recursive);
    bool IsLocked();
    uint64_t GetSize();
    bool GetPhysicalLocation(core::string& path, uint64_t& offset, uint64_t& size);
    // The handler's Lock; when it succeeds and an accessor is given, the
    // accessor's entry becomes a copy of this one and takes over its open file.
    bool Lock(FileLockOperation operation, FileAccessor* accessor = nullptr);

private:
    void Detach();
    void CopyFrom(const FileEntryData& other);
};

// One enumerated file or folder.
struct FileEntryInfo
{
    char path[kPathBufferSize];
    DateTime lastModified;
    bool isDirectory;
    bool isSymLink;
    bool isHidden;
};
typedef std::vector<FileEntryInfo> FileEntryInfoList;

// The I/O half of the interface.  Not copyable.
class FileAccessorHandler
{
public:
    FileAccessorHandler() = default;
    FileAccessorHandler(const FileAccessorHandler&) = delete;
    FileAccessorHandler& operator=(const FileAccessorHandler&) = delete;
    virtual ~FileAccessorHandler() = default;

    virtual bool Open(FileEntryData& entry, int mode, int flags) = 0;
    virtual bool ReadAt(FileEntryData& entry, uint64_t position, uint64_t size, void* buffer, uint64_t& actual) = 0;
    virtual bool Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t& actual) = 0;
    virtual bool WriteAt(FileEntryData& entry, uint64_t position, uint64_t size, const void* data, uint64_t& actual) = 0;
    virtual bool Write(FileEntryData& entry, uint64_t size, const void* data, uint64_t& actual) = 0;
    virtual bool Close(FileEntryData& entry) = 0;
    virtual bool Seek(FileEntryData& entry, int64_t offset, int origin) = 0;
    virtual int64_t Position(FileEntryData& entry) = 0;
    virtual bool SetLength(FileEntryData& entry, uint64_t length) = 0;
    virtual uint64_t Size(FileEntryData& entry) = 0;
};

struct FileReservedPair
{
    uint64_t first;
    uint64_t second;
};

// Path queries and file-system operations.  Operations with a body here are
// the defaults for handlers that do not implement them: most set
// kFileErrorNotSupported and answer false.
class FileSystemHandler : public FileAccessorHandler
{
public:
    virtual bool HandlesPath(const char* path) = 0;
    virtual core::string ToAbsolutePath(const char* path) = 0;
    virtual bool IsAbsolutePath(const char* path) = 0;
    virtual void AttachEntry(FileEntryData& entry) = 0;
    virtual void DetachEntry(FileEntryData& entry) = 0;
    virtual const char* GetName() const = 0;
    virtual bool GetParentDirectory(const char* path, core::string& parent);
    virtual const char* GetFileName(const char* path);
    virtual bool IsDirectory(FileEntryData& entry) = 0;
    virtual bool IsFlagged(FileEntryData& entry);
    virtual bool IsSymLink(FileEntryData& entry);
    virtual bool IsReadOnly(FileEntryData& entry);
    virtual DateTime GetLastModified(FileEntryData& entry);
    virtual bool IsLocked(FileEntryData& entry);
    virtual bool QueryReserved(FileEntryData& entry, int argument);
    virtual bool SetFlags(FileEntryData& entry, uint32_t mask, uint32_t values);
    virtual bool CreateFile(FileEntryData& entry);
    virtual bool CreateDirectory(FileEntryData& entry) = 0;
    virtual bool Delete(FileEntryData& entry, bool recursive) = 0;
    // Delete with recursion.  Answers Delete's result, so that a folder left
    // behind is not reported as removed.
    virtual bool DeleteRecursive(FileEntryData& entry);
    virtual bool GetRealPath(FileEntryData& entry, FileEntryData& result);
    virtual bool Lock(FileEntryData& entry, FileLockOperation operation) = 0;
    virtual bool SetReadOnly(FileEntryData& entry, bool readOnly);
    virtual bool Copy(FileEntryData& source, FileEntryData& destination);
    virtual bool Move(FileEntryData& source, FileEntryData& destination);
    virtual FileReservedPair QueryReservedPair(FileEntryData& entry);
    virtual bool ExistsForMode(FileEntryData& entry, int mode) = 0;
    virtual bool GetPhysicalLocation(FileEntryData& entry, core::string& path, uint64_t& offset, uint64_t& size) = 0;
    virtual bool Enumerate(FileEntryData& entry, FileEntryInfoList& list, bool recursive, uint64_t& totalSize, uint32_t flags) = 0;
    virtual bool Touch(FileEntryData& entry);
    virtual bool Exists(FileEntryData& entry) = 0;
    virtual bool OperationReserved(FileEntryData& entry);
    // True for handlers that turn relative paths into absolute ones themselves.
    virtual bool IsNativePath(const char* path);
    virtual core::string ToNativePath(const char* path);
};

// Whether the enumeration filter keeps a name (the last path component).
// hiddenKinds: the handler tells hidden names apart (the local file system);
// others apply bits 8 and 16 to every file and folder.
bool EnumerationKeepsName(const char* name, bool isDirectory, uint32_t flags, bool hiddenKinds);

// One open file seen by a caller; owns a copy of the entry.
class FileAccessor
{
public:
    FileAccessor();
    ~FileAccessor();
    FileAccessor(const FileAccessor&) = delete;
    FileAccessor& operator=(const FileAccessor&) = delete;

    bool Open(const FileEntryData& entry, int mode, int flags = 0);
    bool Open(const char* path, int mode, int flags = 0);
    bool Read(uint64_t size, void* buffer, uint64_t& actual);
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t& actual);
    bool Write(uint64_t size, const void* data, uint64_t& actual);
    bool WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t& actual);
    bool Seek(int64_t offset, int origin);
    int64_t GetPosition();
    uint64_t GetSize();
    bool Close();

    FileEntryData& GetEntry() { return m_Entry; }
    bool IsOpen() const { return m_IsOpen; }

private:
    friend struct FileEntryData;
    FileEntryData m_Entry;
    bool m_IsOpen;
};

// An open file that is not a path of a handler (archive nodes, memory files).
// Not copyable.
class IFile
{
public:
    IFile() = default;
    IFile(const IFile&) = delete;
    IFile& operator=(const IFile&) = delete;
    virtual ~IFile() = default;

    virtual bool IsOpen() = 0;
    virtual bool Close() = 0;
    virtual bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t& actual) = 0;
    virtual bool Read(uint64_t size, void* buffer, uint64_t& actual) = 0;
    virtual bool WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t& actual) = 0;
    virtual bool Write(uint64_t size, const void* data, uint64_t& actual) = 0;
    virtual bool Seek(int64_t offset, int origin) = 0;
    virtual uint64_t Position() = 0;
    virtual bool SetLength(uint64_t length) = 0;
    virtual uint64_t Length() = 0;
    virtual bool IsAvailable() { return true; }
};

// Presents one IFile as an access handler.  It lives until the entry it was
// made for is closed, and destroys itself then (and the file when it owns it).
class IFileAdapter : public FileAccessorHandler
{
public:
    IFileAdapter(MemLabelId label, IFile* file, bool ownsFile) : m_File(file), m_Label(label), m_OwnsFile(ownsFile) {}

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

private:
    IFile* m_File;
    MemLabelId m_Label;
    bool m_OwnsFile;
};

// An entry without owning handler whose I/O goes to the file.  Meant to be
// opened and closed once through a FileAccessor.
FileEntryData MakeEntryForFile(MemLabelId label, IFile* file, bool ownsFile);
