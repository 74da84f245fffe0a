/*
 * Binds paths to handlers and routes file I/O through that binding. Setting a path on an entry
 * normalises it and lets the file system attach a handler; path queries then go to m_Handler and
 * I/O to m_AccessHandler. An accessor works on its own copy of the entry, which carries the
 * open-file state from Open to Close. An adapter can take the access handler's place, so that a
 * file object without a path is used through the same calls. The defaults for optional handler
 * operations and the enumeration name filter are here too.
 */
#include "Runtime/File/FileSystemHandler.h"

#include <cstring>

#include "Runtime/File/FileSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"

DateTime DateTimeFromUnixSeconds(int64_t seconds)
{
    // One second is 10,000,000 ticks, and the constant is the tick count at the Unix epoch: 0
    // gives 621355968000000000 and 1 gives 621355968010000000.
    return seconds * 10000000LL + 621355968000000000LL;
}

// ---------------------------------------------------------------------------
// FileSystemHandler defaults

bool FileSystemHandler::GetParentDirectory(const char*, core::string&) { return false; }
const char* FileSystemHandler::GetFileName(const char*) { return nullptr; }

bool FileSystemHandler::IsFlagged(FileEntryData& entry)
{
    // The error code lets a caller tell "not supported" from a real "no", as both answer false.
    entry.m_LastError = kFileErrorNotSupported;
    return false;
}

bool FileSystemHandler::IsSymLink(FileEntryData& entry)
{
    entry.m_LastError = kFileErrorNotSupported;
    return false;
}

bool FileSystemHandler::IsReadOnly(FileEntryData& entry)
{
    entry.m_LastError = kFileErrorNotSupported;
    return false;
}

DateTime FileSystemHandler::GetLastModified(FileEntryData& entry)
{
    entry.m_LastError = kFileErrorNotSupported;
    return 0;
}

bool FileSystemHandler::IsLocked(FileEntryData& entry)
{
    entry.m_LastError = kFileErrorNotSupported;
    return false;
}

// These three leave m_LastError alone, so after a false answer it may still hold the error of an
// earlier operation.
bool FileSystemHandler::QueryReserved(FileEntryData&, int) { return false; }
bool FileSystemHandler::SetFlags(FileEntryData&, uint32_t, uint32_t) { return false; }
bool FileSystemHandler::CreateFile(FileEntryData&) { return false; }

bool FileSystemHandler::DeleteRecursive(FileEntryData& entry)
{
    return Delete(entry, true);
}

bool FileSystemHandler::GetRealPath(FileEntryData& entry, FileEntryData&)
{
    entry.m_LastError = kFileErrorNotSupported;
    return false;
}

bool FileSystemHandler::SetReadOnly(FileEntryData& entry, bool)
{
    entry.m_LastError = kFileErrorNotSupported;
    return false;
}

bool FileSystemHandler::Copy(FileEntryData& source, FileEntryData&)
{
    // The error is recorded on the source only; the destination entry is left untouched.
    source.m_LastError = kFileErrorNotSupported;
    return false;
}

bool FileSystemHandler::Move(FileEntryData& source, FileEntryData&)
{
    source.m_LastError = kFileErrorNotSupported;
    return false;
}

FileReservedPair FileSystemHandler::QueryReservedPair(FileEntryData&) { return FileReservedPair{0, 0}; }

bool FileSystemHandler::Touch(FileEntryData& entry)
{
    entry.m_LastError = kFileErrorNotSupported;
    return false;
}

bool FileSystemHandler::OperationReserved(FileEntryData& entry)
{
    entry.m_LastError = kFileErrorNotSupported;
    return false;
}

// With this default, FileSystem::ToAbsolutePath never asks the handler to resolve a path; it only
// returns paths the handler already calls absolute.
bool FileSystemHandler::IsNativePath(const char*) { return false; }
core::string FileSystemHandler::ToNativePath(const char*) { return core::string(); }

// ---------------------------------------------------------------------------
// Enumeration filter

namespace
{
// Only the name is lowered, and only for A to Z, so the suffix must be passed in lower case. The
// length test keeps length - n from wrapping: "A.TMP" with ".tmp" compares from index 5 - 4 = 1.
bool EndsWithNoCase(const char* name, size_t length, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    if (length < n)
        return false;
    for (size_t i = 0; i < n; ++i)
    {
        char a = name[length - n + i];
        char b = suffix[i];
        if (a >= 'A' && a <= 'Z')
            a = static_cast<char>(a - 'A' + 'a');
        if (a != b)
            return false;
    }
    return true;
}
}

bool EnumerationKeepsName(const char* name, bool isDirectory, uint32_t flags, bool hiddenKinds)
{
    if (flags == 0)
        return true;
    const size_t length = std::strlen(name);
    if (hiddenKinds)
    {
        // A leading dot makes a name hidden. With flags 2, a file ".a" is dropped here, but kept
        // when hiddenKinds is false, since that branch tests only bits 8 and 16.
        const bool hidden = name[0] == '.';
        uint32_t bit;
        if (isDirectory)
            bit = hidden ? kEnumerateSkipHiddenDirectories : kEnumerateSkipVisibleDirectories;
        else
            bit = hidden ? kEnumerateSkipHiddenFiles : kEnumerateSkipVisibleFiles;
        if (flags & bit)
            return false;
    }
    else if (flags & (isDirectory ? kEnumerateSkipVisibleDirectories : kEnumerateSkipVisibleFiles))
        return false;
    if (flags & kEnumerateSkipDotCvsAndBackup)
    {
        // Length 3 together with the suffix test amounts to a whole-name match: "CVS" is dropped,
        // "mycvs" is kept. The length > 0 test protects the index for an empty name.
        if (name[0] == '.' || (length == 3 && EndsWithNoCase(name, length, "cvs")) || (length > 0 && name[length - 1] == '~'))
            return false;
    }
    // Folders are exempt, so a directory called "x.tmp" is still reported.
    if ((flags & kEnumerateSkipTmpFiles) && !isDirectory && EndsWithNoCase(name, length, ".tmp"))
        return false;
    return true;
}

// ---------------------------------------------------------------------------
// FileEntryData

FileEntryData::FileEntryData()
    : m_Handler(nullptr), m_AccessHandler(nullptr), m_OpenFile(nullptr), m_LastError(kFileErrorNone)
{
    m_Path[0] = '\0';
}

// Delegating to the default constructor is required: SetPath starts with Detach, which reads
// m_Handler.
FileEntryData::FileEntryData(const char* path) : FileEntryData()
{
    SetPath(path);
}

FileEntryData::FileEntryData(const core::string& path) : FileEntryData()
{
    // Passing size() instead of relying on strlen lets SetPath see a NUL byte inside the string
    // and refuse it.
    SetPath(path.c_str(), path.size());
}

FileEntryData::FileEntryData(const FileEntryData& other) : FileEntryData()
{
    CopyFrom(other);
}

FileEntryData& FileEntryData::operator=(const FileEntryData& other)
{
    // Without this test, self-assignment would let Detach wipe the path and handlers before they
    // are copied.
    if (this != &other)
    {
        Detach();
        CopyFrom(other);
    }
    return *this;
}

FileEntryData::~FileEntryData()
{
    Detach();
}

void FileEntryData::Detach()
{
    // The handler is told before the fields are cleared, so it still sees the path and the
    // open-file pointer. Nothing here calls Close; an open file must be closed before this.
    if (m_Handler != nullptr)
        m_Handler->DetachEntry(*this);
    m_Handler = nullptr;
    m_AccessHandler = nullptr;
    m_OpenFile = nullptr;
    m_LastError = kFileErrorNone;
    m_Path[0] = '\0';
}

void FileEntryData::CopyFrom(const FileEntryData& other)
{
    std::memcpy(m_Path, other.m_Path, sizeof(m_Path));
    // The copy goes to the same handler without a new lookup, even if the mount list has changed
    // since. m_AccessHandler is copied separately because an entry from MakeEntryForFile has no
    // m_Handler to supply it.
    m_Handler = other.m_Handler;
    m_AccessHandler = other.m_AccessHandler;
    // The open-file state belongs to the entry that opened it.
    m_OpenFile = nullptr;
    m_LastError = kFileErrorNone;
    // The copy is attached in its own right, which balances the DetachEntry its own Detach will
    // make.
    if (m_Handler != nullptr)
        m_Handler->AttachEntry(*this);
}

bool FileEntryData::SetPath(const char* path)
{
    return SetPath(path, path != nullptr ? std::strlen(path) : 0);
}

bool FileEntryData::SetPath(const char* path, size_t length)
{
    // The old binding is gone even when the new path is refused. The argument must not point into
    // this entry's m_Path, which is emptied here before the copy.
    Detach();
    if (length > kMaxPathLength)
    {
        ErrorStringMsg("File path of %zu characters is longer than %zu and is refused: %.120s...", length, kMaxPathLength, path);
        m_LastError = kFileErrorFailed;
        return false;
    }
    // Later users read m_Path as a C string, so the three bytes "a", NUL, "b" would name the file
    // "a".
    if (length > 0 && std::memchr(path, '\0', length) != nullptr)
    {
        ErrorStringMsg("File path holds a NUL byte and is refused: %s", path);
        m_LastError = kFileErrorFailed;
        return false;
    }
    if (length > 0)
        std::memcpy(m_Path, path, length);
    m_Path[length] = '\0';
    NormalizeSeparators(m_Path);
    // Before the file system is created or after it is destroyed, the path is stored without a
    // handler and the answer is still true: it means the path was accepted, not that something
    // serves it.
    if (FileSystem* fs = GetFileSystem())
        fs->AttachEntryToHandler(*this);
    return true;
}

bool FileEntryData::Exists() { return m_Handler != nullptr && m_Handler->Exists(*this); }
bool FileEntryData::IsDirectory() { return m_Handler != nullptr && m_Handler->IsDirectory(*this); }
bool FileEntryData::IsDirectoryCreated() { return IsDirectory() && Exists(); }
bool FileEntryData::CreateAsDirectory() { return m_Handler != nullptr && m_Handler->CreateDirectory(*this); }
bool FileEntryData::Delete(bool recursive) { return m_Handler != nullptr && m_Handler->Delete(*this, recursive); }
bool FileEntryData::IsLocked() { return m_Handler != nullptr && m_Handler->IsLocked(*this); }
bool FileEntryData::GetPhysicalLocation(core::string& path, uint64_t& offset, uint64_t& size)
{
    return m_Handler != nullptr && m_Handler->GetPhysicalLocation(*this, path, offset, size);
}
// The size comes from the access handler, unlike the queries above, so it also works for an entry
// that has only an adapter.
uint64_t FileEntryData::GetSize() { return m_AccessHandler != nullptr ? m_AccessHandler->Size(*this) : 0; }

bool FileEntryData::Lock(FileLockOperation operation, FileAccessor* accessor)
{
    if (m_Handler == nullptr || !m_Handler->Lock(*this, operation))
        return false;
    // A release yields no open file to pass on, so the accessor is left as it was.
    if (accessor != nullptr && operation != kFileLockRelease)
    {
        // Assigning the entry would overwrite the accessor's open-file pointer, so its old file is
        // closed first.
        if (accessor->m_IsOpen)
            accessor->Close();
        accessor->m_Entry = *this;
        // Copying an entry clears m_OpenFile, so the pointer is moved by hand. Clearing it in this
        // entry afterwards leaves one owner; otherwise both could close the same file.
        accessor->m_Entry.m_OpenFile = m_OpenFile;
        accessor->m_IsOpen = true;
        m_OpenFile = nullptr;
    }
    return true;
}

// ---------------------------------------------------------------------------
// FileAccessor

FileAccessor::FileAccessor() : m_IsOpen(false) {}

FileAccessor::~FileAccessor()
{
    // m_IsOpen stays set after an explicit Close, so the handler may be asked to close again here.
    // This runs before m_Entry is destroyed, while the entry is still attached.
    if (m_IsOpen && m_Entry.m_AccessHandler != nullptr)
        m_Entry.m_AccessHandler->Close(m_Entry);
}

bool FileAccessor::Open(const FileEntryData& entry, int mode, int flags)
{
    if (m_IsOpen)
        Close();
    m_Entry = entry;
    m_Entry.m_OpenFile = nullptr;
    // Set before the handler's Open, so a failed open is closed too, by the next Open, by Close or
    // by the destructor. Handlers must therefore accept Close on an entry that never opened.
    m_IsOpen = true;
    if (m_Entry.m_AccessHandler == nullptr)
        return false;
    return m_Entry.m_AccessHandler->Open(m_Entry, mode, flags);
}

bool FileAccessor::Open(const char* path, int mode, int flags)
{
    FileEntryData entry(path);
    return Open(entry, mode, flags);
}

bool FileAccessor::Read(uint64_t size, void* buffer, uint64_t& actual)
{
    // Cleared first, so that without an access handler the caller reads 0 bytes rather than a
    // stale count. The other transfers do the same.
    actual = 0;
    return m_Entry.m_AccessHandler != nullptr && m_Entry.m_AccessHandler->Read(m_Entry, size, buffer, actual);
}

bool FileAccessor::ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t& actual)
{
    actual = 0;
    return m_Entry.m_AccessHandler != nullptr && m_Entry.m_AccessHandler->ReadAt(m_Entry, position, size, buffer, actual);
}

bool FileAccessor::Write(uint64_t size, const void* data, uint64_t& actual)
{
    actual = 0;
    return m_Entry.m_AccessHandler != nullptr && m_Entry.m_AccessHandler->Write(m_Entry, size, data, actual);
}

bool FileAccessor::WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t& actual)
{
    actual = 0;
    return m_Entry.m_AccessHandler != nullptr && m_Entry.m_AccessHandler->WriteAt(m_Entry, position, size, data, actual);
}

bool FileAccessor::Seek(int64_t offset, int origin)
{
    return m_Entry.m_AccessHandler != nullptr && m_Entry.m_AccessHandler->Seek(m_Entry, offset, origin);
}

int64_t FileAccessor::GetPosition()
{
    return m_Entry.m_AccessHandler != nullptr ? m_Entry.m_AccessHandler->Position(m_Entry) : 0;
}

uint64_t FileAccessor::GetSize()
{
    return m_Entry.m_AccessHandler != nullptr ? m_Entry.m_AccessHandler->Size(m_Entry) : 0;
}

bool FileAccessor::Close()
{
    // Without an access handler the answer below is also true, so EngineFile can undo the open of
    // a refused path without logging a close error.
    if (!m_IsOpen)
        return true;
    // isOpen stays set: a second Close asks the handler again, which answers
    // true for an entry with nothing open.
    return m_Entry.m_AccessHandler == nullptr || m_Entry.m_AccessHandler->Close(m_Entry);
}

// ---------------------------------------------------------------------------
// IFileAdapter

bool IFileAdapter::Open(FileEntryData& entry, int, int)
{
    // The file must already be open: mode and flags are ignored, and its position is not rewound.
    if (m_File == nullptr || !m_File->IsOpen())
        return false;
    entry.m_OpenFile = m_File;
    return true;
}

bool IFileAdapter::ReadAt(FileEntryData&, uint64_t position, uint64_t size, void* buffer, uint64_t& actual)
{
    return m_File != nullptr && m_File->ReadAt(position, size, buffer, actual);
}

bool IFileAdapter::Read(FileEntryData&, uint64_t size, void* buffer, uint64_t& actual)
{
    return m_File != nullptr && m_File->Read(size, buffer, actual);
}

bool IFileAdapter::WriteAt(FileEntryData&, uint64_t position, uint64_t size, const void* data, uint64_t& actual)
{
    return m_File != nullptr && m_File->WriteAt(position, size, data, actual);
}

bool IFileAdapter::Write(FileEntryData&, uint64_t size, const void* data, uint64_t& actual)
{
    return m_File != nullptr && m_File->Write(size, data, actual);
}

bool IFileAdapter::Close(FileEntryData& entry)
{
    bool result = true;
    // A file that is not owned is neither closed nor deleted; it stays open for its owner and the
    // result is true.
    if (m_OwnsFile && m_File != nullptr)
    {
        result = m_File->Close();
        ZERUZ_DELETE(m_File, m_Label);
    }
    m_File = nullptr;
    entry.m_OpenFile = nullptr;
    // The accessor's entry forgets the adapter before it is deleted, so a second Close or the
    // accessor's destructor does not reach freed memory.
    entry.m_AccessHandler = nullptr;
    // The label is a member, so it is copied out before the object holding it is destroyed. No
    // member may be touched after the delete.
    const MemLabelId label = m_Label;
    IFileAdapter* self = this;
    ZERUZ_DELETE(self, label);
    return result;
}

bool IFileAdapter::Seek(FileEntryData&, int64_t offset, int origin)
{
    return m_File != nullptr && m_File->Seek(offset, origin);
}

int64_t IFileAdapter::Position(FileEntryData&)
{
    return m_File != nullptr ? static_cast<int64_t>(m_File->Position()) : 0;
}

bool IFileAdapter::SetLength(FileEntryData&, uint64_t length)
{
    return m_File != nullptr && m_File->SetLength(length);
}

uint64_t IFileAdapter::Size(FileEntryData&)
{
    return m_File != nullptr ? m_File->Length() : 0;
}

FileEntryData MakeEntryForFile(MemLabelId label, IFile* file, bool ownsFile)
{
    FileEntryData entry;
    // The first label is for this allocation, the second is stored so that Close can free the
    // adapter with it. Copies of the entry share one adapter, and closing through one of them
    // destroys it for all.
    entry.m_AccessHandler = ZERUZ_NEW(IFileAdapter, label, label, file, ownsFile);
    return entry;
}
