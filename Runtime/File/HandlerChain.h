// An ordered list of handlers asked in turn, newest member first, so that a
// file in the player-data archive is served from there and anything else
// from disk.  The members are not owned.
#pragma once
#include <vector>

#include "Runtime/File/FileSystemHandler.h"

class HandlerChain : public FileSystemHandler
{
public:
    // Members are asked from the last added to the first.  The list is fixed
    // once the chain is in use.
    void Add(FileSystemHandler* handler) { m_Members.push_back(handler); }

    bool Open(FileEntryData& entry, int mode, int flags) override;
    bool ReadAt(FileEntryData&, uint64_t, uint64_t, void*, uint64_t& actual) override { actual = 0; return false; }
    bool Read(FileEntryData&, uint64_t, void*, uint64_t& actual) override { actual = 0; return false; }
    bool WriteAt(FileEntryData&, uint64_t, uint64_t, const void*, uint64_t& actual) override { actual = 0; return false; }
    bool Write(FileEntryData&, uint64_t, const void*, uint64_t& actual) override { actual = 0; return false; }
    bool Close(FileEntryData&) override { return true; }
    bool Seek(FileEntryData&, int64_t, int) override { return false; }
    int64_t Position(FileEntryData&) override { return 0; }
    bool SetLength(FileEntryData&, uint64_t) override { return false; }
    uint64_t Size(FileEntryData& entry) override;

    bool HandlesPath(const char* path) override;
    core::string ToAbsolutePath(const char* path) override;
    bool IsAbsolutePath(const char* path) override;
    void AttachEntry(FileEntryData& entry) override;
    void DetachEntry(FileEntryData&) override {}
    const char* GetName() const override { return "Chain"; }
    bool GetParentDirectory(const char* path, core::string& parent) override;
    const char* GetFileName(const char* path) override;
    bool IsDirectory(FileEntryData& entry) override;
    bool IsFlagged(FileEntryData& entry) override;
    bool IsSymLink(FileEntryData& entry) override;
    DateTime GetLastModified(FileEntryData& entry) override;
    bool IsLocked(FileEntryData& entry) override;
    bool QueryReserved(FileEntryData& entry, int argument) override;
    bool SetFlags(FileEntryData& entry, uint32_t mask, uint32_t values) override;
    bool CreateFile(FileEntryData& entry) override;
    bool CreateDirectory(FileEntryData& entry) override;
    bool Delete(FileEntryData& entry, bool recursive) override;
    bool DeleteRecursive(FileEntryData& entry) override { return Delete(entry, true); }
    bool GetRealPath(FileEntryData& entry, FileEntryData& result) override;
    bool Lock(FileEntryData& entry, FileLockOperation operation) override;
    bool Copy(FileEntryData& source, FileEntryData& destination) override;
    bool Move(FileEntryData& source, FileEntryData& destination) override;
    FileReservedPair QueryReservedPair(FileEntryData& entry) override;
    bool ExistsForMode(FileEntryData& entry, int mode) override;
    bool GetPhysicalLocation(FileEntryData& entry, core::string& path, uint64_t& offset, uint64_t& size) override;
    bool Enumerate(FileEntryData& entry, FileEntryInfoList& list, bool recursive, uint64_t& totalSize, uint32_t flags) override;
    bool Touch(FileEntryData&) override { return false; }
    bool Exists(FileEntryData& entry) override;

private:
    // The newest member that has the entry's file; null when none has.
    FileSystemHandler* MemberWithFile(FileEntryData& entry);

    std::vector<FileSystemHandler*> m_Members;
};
