// Files inside mounted archives, answered by path below a root folder.
#pragma once
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Runtime/Archive/ArchiveStorageReader.h"
#include "Runtime/File/FileSystem.h"

// The open file of one archive node.
class ArchiveReadFile : public IFile
{
public:
    // Takes a reference on the reader.
    ArchiveReadFile(ArchiveStorageReader* reader, const ArchiveNode* node);
    // Closes the file if that has not been done yet.
    ~ArchiveReadFile() override;

    // The reader's archive file stays open while this file exists.
    void OpenReader();
    // True from construction until Close lets go of the reader.
    bool IsOpen() override { return m_Reader != nullptr; }
    bool Close() override;
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t& actual) override;
    bool Read(uint64_t size, void* buffer, uint64_t& actual) override;
    // Both writing calls clear the count as well as failing, so no old value is left for the
    // caller to read.
    bool WriteAt(uint64_t, uint64_t, const void*, uint64_t& actual) override { actual = 0; return false; }
    bool Write(uint64_t, const void*, uint64_t& actual) override { actual = 0; return false; }
    bool Seek(int64_t offset, int origin) override;
    // Counted from the start of the node, not of the archive.
    uint64_t Position() override { return m_Position; }
    bool SetLength(uint64_t) override { return false; }
    // The node's uncompressed size, however its blocks are stored.
    uint64_t Length() override { return m_Node->size; }

private:
    // Holds one reference; null once closed, which the reading methods take as their sign to fail.
    ArchiveStorageReader* m_Reader;
    // Points into the reader's node table, so it is usable as long as the reader is.
    const ArchiveNode* m_Node;
    // Moved by ReadAt and Seek, and by Read through ReadAt.
    uint64_t m_Position;
};

// Read-only handler over any number of mounted archives. Their nodes share one name space, so a
// name leads to a single node even when two archives contain it.
class ArchiveFileSystem : public ArchiveMountingHandler
{
public:
    ArchiveFileSystem(MemLabelId label, const char* root);
    ~ArchiveFileSystem() override;

    bool Open(FileEntryData& entry, int mode, int flags) override;
    bool ReadAt(FileEntryData& entry, uint64_t position, uint64_t size, void* buffer, uint64_t& actual) override;
    bool Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t& actual) override;
    bool WriteAt(FileEntryData& entry, uint64_t position, uint64_t size, const void* data, uint64_t& actual) override;
    bool Write(FileEntryData& entry, uint64_t size, const void* data, uint64_t& actual) override;
    bool Close(FileEntryData& entry) override;
    bool Seek(FileEntryData& entry, int64_t offset, int origin) override;
    int64_t Position(FileEntryData& entry) override;
    // The calls that would change something answer false and leave the entry as it was.
    bool SetLength(FileEntryData&, uint64_t) override { return false; }
    uint64_t Size(FileEntryData& entry) override;

    bool HandlesPath(const char* path) override;
    core::string ToAbsolutePath(const char* path) override;
    bool IsAbsolutePath(const char* path) override;
    void AttachEntry(FileEntryData& entry) override;
    // Nothing to undo: AttachEntry sets two pointers and takes no resource.
    void DetachEntry(FileEntryData&) override {}
    const char* GetName() const override { return "Archive"; }
    bool GetParentDirectory(const char* path, core::string& parent) override;
    // Gives back the path as it came, with its folders.
    const char* GetFileName(const char* path) override { return path; }
    bool IsDirectory(FileEntryData& entry) override;
    bool IsFlagged(FileEntryData&) override { return false; }
    bool IsSymLink(FileEntryData&) override { return false; }
    bool IsReadOnly(FileEntryData&) override { return false; }
    // Archive nodes store no time, so 0 stands for every entry.
    DateTime GetLastModified(FileEntryData&) override { return 0; }
    bool IsLocked(FileEntryData&) override { return false; }
    bool CreateFile(FileEntryData&) override { return false; }
    bool CreateDirectory(FileEntryData&) override { return false; }
    bool Delete(FileEntryData&, bool) override { return false; }
    bool GetRealPath(FileEntryData&, FileEntryData&) override { return false; }
    bool Lock(FileEntryData&, FileLockOperation) override { return false; }
    bool SetReadOnly(FileEntryData&, bool) override { return false; }
    bool Copy(FileEntryData&, FileEntryData&) override { return false; }
    bool Move(FileEntryData&, FileEntryData&) override { return false; }
    bool ExistsForMode(FileEntryData&, int) override { return false; }
    bool GetPhysicalLocation(FileEntryData& entry, core::string& path, uint64_t& offset, uint64_t& size) override;
    bool Enumerate(FileEntryData& entry, FileEntryInfoList& list, bool recursive, uint64_t& totalSize, uint32_t flags) override;
    bool Touch(FileEntryData&) override { return false; }
    bool Exists(FileEntryData& entry) override;

    // False when the archive cannot be read or the same archive path is already mounted; the
    // tables are then unchanged. The prefix goes in front of the node names as it stands, with no
    // "/" added, and null counts as empty.
    bool MountArchive(const char* archivePath, const char* namePrefix) override;

    // The node name of a path: without the root or a mount folder, and
    // without one leading "/".
    core::string StripMountPoint(const char* path);
    // The reader of a mounted archive path (no reference taken); null when
    // it is not mounted.
    ArchiveStorageReader* GetReader(const char* archivePath);

private:
    // A node with the reader that can deliver its bytes. Neither pointer owns anything.
    typedef std::pair<ArchiveStorageReader*, const ArchiveNode*> NodeRef;
    // Expects m_Mutex to be held by the caller.
    bool FindNodeLocked(const char* path, NodeRef& out);

    MemLabelId m_Label;
    core::string m_Root;
    // In mount order, which settles which mount directory is matched first; the pointers carry no
    // references.
    std::vector<ArchiveStorageReader*> m_Readers;
    // Owns one reference for each mounted reader.
    std::map<core::string, ArchiveStorageReader*> m_ByArchivePath;
    // Keyed by name prefix plus node path. Enumerate depends on the sorted order, so an unordered
    // map would not do here.
    std::map<core::string, NodeRef> m_NodeMap;
    // Recursive because FindNodeLocked, called with it held, goes through StripMountPoint, which
    // locks it again.
    std::recursive_mutex m_Mutex;
};

// Lets the file system create archive file systems for the player data.
void RegisterArchiveFileSystemFactory();
