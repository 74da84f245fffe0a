// Byte buffers read and written like files, and a handler that keeps named
// memory files and folders below a root such as "mem:/".
#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "Runtime/File/FileSystemHandler.h"
#include "Runtime/Utilities/ThreadSharedObject.h"

// The bytes of a memory file, shared by reference count.
class MemoryFileData : public ThreadSharedObject<MemoryFileData>
{
public:
    explicit MemoryFileData(MemLabelId label) : ThreadSharedObject<MemoryFileData>(label) {}
    ~MemoryFileData() override = default;

    // Takes the object's lock and answers one contiguous pointer to every
    // byte (null when empty); the lock is held until UnlockData.
    virtual bool LockData(void*& data) = 0;
    virtual void UnlockData(void* data) = 0;
    virtual uint64_t ReadAt(uint64_t position, uint64_t size, void* destination) = 0;
    virtual uint64_t WriteAt(uint64_t position, uint64_t size, const void* source) = 0;
    virtual void SetLength(uint64_t length) = 0;
    virtual uint64_t Length() = 0;
    virtual MemoryFileData* Clone() = 0;
};

// One byte array; it may present a buffer that belongs to someone else.
class SingleBlockMemoryFileData : public MemoryFileData
{
public:
    // With bytes: borrows them (owns them with takeOwnership).  With a
    // length but no bytes: that capacity reserved, length 0.
    SingleBlockMemoryFileData(MemLabelId label, void* bytes, uint64_t length, bool takeOwnership);
    ~SingleBlockMemoryFileData() override;

    bool LockData(void*& data) override;
    void UnlockData(void* data) override;
    uint64_t ReadAt(uint64_t position, uint64_t size, void* destination) override;
    uint64_t WriteAt(uint64_t position, uint64_t size, const void* source) override;
    void SetLength(uint64_t length) override;
    uint64_t Length() override;
    MemoryFileData* Clone() override;

private:
    // Grows the owned storage to at least capacity (borrowed bytes are copied).
    void Reserve(uint64_t capacity);

    std::mutex m_Mutex;
    uint8_t* m_Bytes;
    uint64_t m_Length;
    uint64_t m_Capacity;
    bool m_Owned;
};

// Fixed-size blocks allocated on first write; unwritten blocks read as zeros.
class MultiBlocksMemoryFileData : public MemoryFileData
{
public:
    MultiBlocksMemoryFileData(MemLabelId label, uint64_t blockSize);
    ~MultiBlocksMemoryFileData() override;

    bool LockData(void*& data) override;
    void UnlockData(void* data) override;
    uint64_t ReadAt(uint64_t position, uint64_t size, void* destination) override;
    uint64_t WriteAt(uint64_t position, uint64_t size, const void* source) override;
    void SetLength(uint64_t length) override;
    uint64_t Length() override;
    MemoryFileData* Clone() override;

    size_t GetAllocatedBlockCount();
    size_t GetTableSize();

private:
    void ResizeTable(size_t count);

    std::mutex m_Mutex;
    MemLabelId m_BlockLabel;
    uint64_t m_BlockSize;
    std::vector<uint8_t*> m_Blocks;
    uint64_t m_Length;
};

// The IFile over one data object, with its own position and access mode.
class MemoryFile : public IFile
{
public:
    // Without data, a new multi-block object with 8,192-byte blocks.
    MemoryFile(MemLabelId label, MemoryFileData* data, int mode);
    ~MemoryFile() override;

    bool IsOpen() override { return m_Data != nullptr; }
    bool Close() override;
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t& actual) override;
    bool Read(uint64_t size, void* buffer, uint64_t& actual) override;
    bool WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t& actual) override;
    bool Write(uint64_t size, const void* data, uint64_t& actual) override;
    bool Seek(int64_t offset, int origin) override;
    uint64_t Position() override { return m_Position; }
    bool SetLength(uint64_t length) override;
    uint64_t Length() override;

    MemoryFileData* GetData() { return m_Data; }
    MemLabelId GetLabel() const { return m_Label; }

private:
    MemoryFileData* m_Data;
    int m_Mode;
    MemLabelId m_Label;
    uint64_t m_Position;
};

// An entry whose file is a MemoryFile over the bytes (borrowed, or owned
// with takeOwnership).  Opening and closing it once destroys file and data.
FileEntryData MakeMemoryFileEntry(MemLabelId label, int mode, void* bytes, uint64_t length, bool takeOwnership);

class MemoryFileSystem : public FileSystemHandler
{
public:
    explicit MemoryFileSystem(const char* root);
    ~MemoryFileSystem() override;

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
    const char* GetName() const override { return "Memory"; }
    bool GetParentDirectory(const char* path, core::string& parent) override;
    const char* GetFileName(const char* path) override;
    bool IsDirectory(FileEntryData& entry) override;
    bool IsFlagged(FileEntryData& entry) override;
    bool IsSymLink(FileEntryData& entry) override { (void)entry; return false; }
    DateTime GetLastModified(FileEntryData& entry) override;
    bool IsLocked(FileEntryData& entry) override;
    bool SetFlags(FileEntryData& entry, uint32_t mask, uint32_t values) override;
    bool CreateFile(FileEntryData& entry) override;
    bool CreateDirectory(FileEntryData& entry) override;
    bool Delete(FileEntryData& entry, bool recursive) override;
    bool Lock(FileEntryData& entry, FileLockOperation operation) override;
    bool Copy(FileEntryData& source, FileEntryData& destination) override;
    bool Move(FileEntryData& source, FileEntryData& destination) override;
    bool ExistsForMode(FileEntryData& entry, int mode) override { (void)entry; (void)mode; return false; }
    bool GetPhysicalLocation(FileEntryData&, core::string&, uint64_t&, uint64_t&) override { return false; }
    bool Enumerate(FileEntryData& entry, FileEntryInfoList& list, bool recursive, uint64_t& totalSize, uint32_t flags) override;
    bool Touch(FileEntryData& entry) override;
    bool Exists(FileEntryData& entry) override;

    // The normalised key of a path: after the root, without leading "/" and
    // one trailing "/", ASCII letters lowered.
    core::string KeyOf(const char* path) const;

private:
    enum EntryState { kClosed = 8, kOpenRead = 1, kOpenWrite = 2 };
    struct Entry
    {
        MemoryFileData* data = nullptr;
        DateTime lastModified = 0;
        int32_t state = kClosed;
        uint32_t flags = 0;
        bool sharedData = false;
        core::string displayName;
    };
    typedef std::map<core::string, Entry*> EntryMap;

    Entry* FindLocked(const char* path);
    Entry* MakeLocked(const char* path, bool folder);
    void EraseLocked(EntryMap::iterator it);

    core::string m_Root;
    EntryMap m_Entries;
    std::recursive_mutex m_Mutex;
};
