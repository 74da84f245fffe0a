/*
 * Answers file requests for paths that lie in mounted archives. MountArchive reads an archive's
 * directory through an ArchiveStorageReader and enters its nodes in one sorted name map; a path is
 * then cut down to a node name and looked up there. Open pairs the node with its reader in an
 * ArchiveReadFile, which turns positions within the node into positions in the archive's
 * uncompressed stream. m_Mutex guards the tables, while archive files are opened and read after
 * that mutex has been let go. Writing calls are refused.
 */
#include "Runtime/Archive/ArchiveFileSystem.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"

// ---------------------------------------------------------------------------
// ArchiveReadFile

ArchiveReadFile::ArchiveReadFile(ArchiveStorageReader* reader, const ArchiveNode* node) : m_Reader(reader), m_Node(node), m_Position(0)
{
    // The reference keeps the reader, and with it the node that m_Node points to, alive until
    // Close.
    m_Reader->AddRef();
}

ArchiveReadFile::~ArchiveReadFile()
{
    // After an earlier Close the reader is null and this does nothing.
    Close();
}

void ArchiveReadFile::OpenReader()
{
    if (m_Reader != nullptr)
        m_Reader->OpenFile(true);
}

bool ArchiveReadFile::Close()
{
    if (m_Reader != nullptr)
    {
        // ReleaseFile balances the OpenFile made by OpenReader and has to come first, because
        // Release may destroy the reader.
        m_Reader->ReleaseFile();
        m_Reader->Release();
        m_Reader = nullptr;
    }
    return true;
}

// Reads are cut at the node's end, so they cannot run into the data stored behind it: in a node of
// 100 bytes, position 90 with size 20 gives 10 bytes. The position then moves to just after the
// bytes delivered, here 100, so a positioned read also shifts where the next Read starts.
bool ArchiveReadFile::ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t& actual)
{
    actual = 0;
    // A position equal to the size passes and gives an empty read. Testing this first keeps the
    // subtraction below from wrapping.
    if (m_Reader == nullptr || position > m_Node->size)
        return false;
    const uint64_t n = std::min(size, m_Node->size - position);
    if (n == 0)
    {
        m_Position = position;
        return true;
    }
    const bool ok = m_Reader->Read(m_Node->offset + position, n, buffer, actual);
    // After a failed read the position is the one asked for, whatever part was delivered.
    m_Position = ok ? position + actual : position;
    return ok;
}

bool ArchiveReadFile::Read(uint64_t size, void* buffer, uint64_t& actual)
{
    return ReadAt(m_Position, size, buffer, actual);
}

bool ArchiveReadFile::Seek(int64_t offset, int origin)
{
    // Signed, so that a step to before the start shows as a negative target. m_Position changes
    // only once the target has been accepted.
    int64_t target;
    const int64_t size = static_cast<int64_t>(m_Node->size);
    switch (origin)
    {
        case kFileSeekBegin: target = offset; break;
        case kFileSeekCurrent: target = static_cast<int64_t>(m_Position) + offset; break;
        // Counted back from the end: size 100 and offset 10 give 90.
        case kFileSeekEnd: target = size - offset; break;
        default: return false;
    }
    if (target < 0 || target >= size)
        return false;
    m_Position = static_cast<uint64_t>(target);
    return true;
}

// ---------------------------------------------------------------------------
// ArchiveFileSystem

ArchiveFileSystem::ArchiveFileSystem(MemLabelId label, const char* root) : m_Label(label), m_Root(root != nullptr ? root : "")
{
    // Without its trailing slashes the root leaves a rest that begins with the "/" StripMountPoint
    // takes off. A root of just "/" is kept.
    while (m_Root.size() > 1 && m_Root.back() == '/')
        m_Root.pop_back();
}

ArchiveFileSystem::~ArchiveFileSystem()
{
    // These are the references MountArchive left in this map; m_Readers and m_NodeMap hold plain
    // pointers to the same readers.
    for (auto& pair : m_ByArchivePath)
        pair.second->Release();
}

namespace
{
// An empty prefix matches nothing; otherwise an empty root or mount directory would claim every
// path.
bool HasPrefix(const char* path, const core::string& prefix)
{
    return !prefix.empty() && std::strncmp(path, prefix.c_str(), prefix.size()) == 0;
}
}

// The root is tried first, then the mount directories in mount order, and the first match wins. A
// path that matches none is taken to be a node name already. With the root "/data", "/data/a/b"
// gives "a/b".
core::string ArchiveFileSystem::StripMountPoint(const char* path)
{
    const char* rest = path;
    if (HasPrefix(path, m_Root))
        rest = path + m_Root.size();
    else
    {
        std::lock_guard<std::recursive_mutex> guard(m_Mutex);
        for (ArchiveStorageReader* reader : m_Readers)
        {
            if (HasPrefix(path, reader->GetMountDirectory()))
            {
                rest = path + reader->GetMountDirectory().size();
                break;
            }
        }
    }
    if (*rest == '/')
        ++rest;
    return core::string(rest);
}

// The caller must hold m_Mutex. An unknown name leaves the output untouched.
bool ArchiveFileSystem::FindNodeLocked(const char* path, NodeRef& out)
{
    auto it = m_NodeMap.find(StripMountPoint(path));
    if (it == m_NodeMap.end())
        return false;
    out = it->second;
    return true;
}

ArchiveStorageReader* ArchiveFileSystem::GetReader(const char* archivePath)
{
    std::lock_guard<std::recursive_mutex> guard(m_Mutex);
    auto it = m_ByArchivePath.find(core::string(archivePath));
    return it != m_ByArchivePath.end() ? it->second : nullptr;
}

bool ArchiveFileSystem::Open(FileEntryData& entry, int mode, int)
{
    if (mode != kFileOpenRead)
        return false;
    ArchiveReadFile* file = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(m_Mutex);
        NodeRef node;
        if (!FindNodeLocked(entry.m_Path, node))
            return false;
        // Made under the mutex, so the file takes its reference while the reader is known to be
        // mounted.
        file = ZERUZ_NEW(ArchiveReadFile, m_Label, node.first, node.second);
    }
    // Outside the mutex: opening the archive file may come back through
    // the handler chain to this file system (reader lock, then ours).
    file->OpenReader();
    if (file->IsOpen())
    {
        entry.m_Handler = this;
        entry.m_AccessHandler = this;
        entry.m_OpenFile = file;
        return true;
    }
    ZERUZ_DELETE(file, m_Label);
    entry.m_LastError = kFileErrorFailed;
    return false;
}

// Holds for entries opened here, since Open stores an ArchiveReadFile in m_OpenFile.
#define ARCHIVE_OPEN_FILE(entry) static_cast<ArchiveReadFile*>((entry).m_OpenFile)

bool ArchiveFileSystem::ReadAt(FileEntryData& entry, uint64_t position, uint64_t size, void* buffer, uint64_t& actual)
{
    // Cleared here as well, because an entry that is not open never reaches the file's own ReadAt.
    actual = 0;
    return entry.m_OpenFile != nullptr && ARCHIVE_OPEN_FILE(entry)->ReadAt(position, size, buffer, actual);
}

bool ArchiveFileSystem::Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t& actual)
{
    actual = 0;
    return entry.m_OpenFile != nullptr && ARCHIVE_OPEN_FILE(entry)->Read(size, buffer, actual);
}

bool ArchiveFileSystem::WriteAt(FileEntryData&, uint64_t, uint64_t, const void*, uint64_t& actual)
{
    // A caller that looks at the count alone must not take an old value for bytes written.
    actual = 0;
    return false;
}

bool ArchiveFileSystem::Write(FileEntryData&, uint64_t, const void*, uint64_t& actual)
{
    actual = 0;
    return false;
}

bool ArchiveFileSystem::Seek(FileEntryData& entry, int64_t offset, int origin)
{
    return entry.m_OpenFile != nullptr && ARCHIVE_OPEN_FILE(entry)->Seek(offset, origin);
}

int64_t ArchiveFileSystem::Position(FileEntryData& entry)
{
    return entry.m_OpenFile != nullptr ? static_cast<int64_t>(ARCHIVE_OPEN_FILE(entry)->Position()) : 0;
}

bool ArchiveFileSystem::Close(FileEntryData& entry)
{
    if (entry.m_OpenFile == nullptr)
        return false;
    ArchiveReadFile* file = ARCHIVE_OPEN_FILE(entry);
    // The destructor closes the file, which gives back the reader's open count and its reference.
    ZERUZ_DELETE(file, m_Label);
    entry.m_OpenFile = nullptr;
    entry.m_LastError = kFileErrorNone;
    return true;
}

// An open entry is answered from its node without the mutex. Otherwise the path is looked up, and
// an unknown path gives 0, just as an empty node does.
uint64_t ArchiveFileSystem::Size(FileEntryData& entry)
{
    if (entry.m_OpenFile != nullptr)
        return ARCHIVE_OPEN_FILE(entry)->Length();
    std::lock_guard<std::recursive_mutex> guard(m_Mutex);
    NodeRef node;
    return FindNodeLocked(entry.m_Path, node) ? node.second->size : 0;
}

// Tests prefixes alone: a path below the root or a mount directory is accepted whether or not a
// node has that name.
bool ArchiveFileSystem::HandlesPath(const char* path)
{
    if (HasPrefix(path, m_Root))
        return true;
    std::lock_guard<std::recursive_mutex> guard(m_Mutex);
    for (ArchiveStorageReader* reader : m_Readers)
    {
        if (HasPrefix(path, reader->GetMountDirectory()))
            return true;
    }
    return false;
}

bool ArchiveFileSystem::IsAbsolutePath(const char* path)
{
    return HandlesPath(path);
}

core::string ArchiveFileSystem::ToAbsolutePath(const char* path)
{
    return JoinPath(m_Root, core::string(path));
}

void ArchiveFileSystem::AttachEntry(FileEntryData& entry)
{
    entry.m_Handler = this;
    entry.m_AccessHandler = this;
}

// The parent path is written even when the result is false, which means that no node has that
// name.
bool ArchiveFileSystem::GetParentDirectory(const char* path, core::string& parent)
{
    parent = ParentPath(core::string(path));
    std::lock_guard<std::recursive_mutex> guard(m_Mutex);
    NodeRef node;
    return FindNodeLocked(parent.c_str(), node);
}

bool ArchiveFileSystem::IsDirectory(FileEntryData& entry)
{
    std::lock_guard<std::recursive_mutex> guard(m_Mutex);
    NodeRef node;
    return FindNodeLocked(entry.m_Path, node) && (node.second->flags & kNodeIsFolder) != 0;
}

bool ArchiveFileSystem::Exists(FileEntryData& entry)
{
    std::lock_guard<std::recursive_mutex> guard(m_Mutex);
    NodeRef node;
    return FindNodeLocked(entry.m_Path, node);
}

bool ArchiveFileSystem::GetPhysicalLocation(FileEntryData& entry, core::string& path, uint64_t& offset, uint64_t& size)
{
    NodeRef node;
    {
        std::lock_guard<std::recursive_mutex> guard(m_Mutex);
        if (!FindNodeLocked(entry.m_Path, node))
            return false;
    }
    // Asked after the mutex is released, since the reader passes the question on to the entry of
    // the archive file itself.
    return node.first->GetPhysicalLocation(*node.second, path, offset, size);
}

// Walks the sorted name map onward from the folder's own entry, so a folder must itself be a node
// to be listed; an empty folder name starts at the first node.
bool ArchiveFileSystem::Enumerate(FileEntryData& entry, FileEntryInfoList& list, bool recursive, uint64_t&, uint32_t flags)
{
    core::string folder = StripMountPoint(entry.m_Path);
    // Node names are looked up without a trailing "/", so "a/" and "a" find the same folder.
    if (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    // Decides the form of the reported names: with the mount directory in front for a path below
    // the root or a mount, as bare node names otherwise.
    const bool absolute = IsAbsolutePath(entry.m_Path);
    std::lock_guard<std::recursive_mutex> guard(m_Mutex);
    auto it = m_NodeMap.begin();
    if (!folder.empty())
    {
        it = m_NodeMap.find(folder);
        if (it == m_NodeMap.end())
            return false;
        // Steps over the folder itself, which is not part of its own listing.
        ++it;
    }
    for (; it != m_NodeMap.end(); ++it)
    {
        const core::string& name = it->first;
        size_t partStart = 0;
        if (!folder.empty())
        {
            // The sort order keeps names that share the folder's prefix together, so the first one
            // without it ends the walk.
            if (name.size() < folder.size() || std::memcmp(name.c_str(), folder.c_str(), folder.size()) != 0)
                break;
            // A neighbour whose name only starts like the folder's.
            if (name.size() == folder.size() || name[folder.size()] != '/')
                continue;
            // Points behind the folder and its "/": with folder "a" and name "a/b/c", the depth
            // test below looks at "b/c", finds a "/" and skips the node unless the listing is
            // recursive.
            partStart = folder.size() + 1;
        }
        if (!recursive && std::strchr(name.c_str() + partStart, '/') != nullptr)
            continue;
        const bool isDirectory = (it->second.second->flags & kNodeIsFolder) != 0;
        const char* slash = std::strrchr(name.c_str(), '/');
        if (!EnumerationKeepsName(slash != nullptr ? slash + 1 : name.c_str(), isDirectory, flags, false))
            continue;
        core::string reported = absolute ? it->second.first->GetMountDirectory() + "/" + name : name;
        // A path that is too long is left out rather than cut short, since the copy below takes
        // the full text with its NUL.
        if (reported.size() > kMaxPathLength)
            continue;
        FileEntryInfo info;
        std::memcpy(info.path, reported.c_str(), reported.size() + 1);
        // Nodes carry no time of their own.
        info.lastModified = 0;
        info.isDirectory = isDirectory;
        info.isSymLink = false;
        info.isHidden = false;
        list.push_back(info);
    }
    return true;
}

// Reads the archive's directory before taking m_Mutex, so that a slow file does not hold up
// lookups. The price is that a duplicate is noticed only after that work.
bool ArchiveFileSystem::MountArchive(const char* archivePath, const char* namePrefix)
{
    ArchiveStorageReader* reader = ZERUZ_NEW(ArchiveStorageReader, kMemFile, kMemFile);
    FileEntryData entry(archivePath);
    if (reader->Initialize(entry, 0, true, true) != kArchiveReadOk)
    {
        // Initialize has already given its file opening back when it fails, so the reference is
        // all that remains to be dropped.
        reader->Release();
        return false;
    }
    reader->SetNamePrefix(core::string(namePrefix != nullptr ? namePrefix : ""));
    bool duplicate = false;
    {
        std::lock_guard<std::recursive_mutex> guard(m_Mutex);
        const core::string key(archivePath);
        duplicate = m_ByArchivePath.find(key) != m_ByArchivePath.end();
        if (!duplicate)
        {
        // The reference from creation passes to this map and is released by the destructor.
        m_ByArchivePath[key] = reader;
        reader->SetMountDirectory(ParentPath(key));
        m_Readers.push_back(reader);
        // Nodes are entered by address, so the reader's node table must not change while it is
        // mounted. A name that is already present is taken over by the archive mounted later.
        for (const ArchiveNode& node : reader->GetNodes())
            m_NodeMap[reader->GetNamePrefix() + node.path] = NodeRef(reader, &node);
        }
    }
    // Gives back the opening that Initialize left in place; an ArchiveReadFile makes its own when
    // a node is opened.
    reader->ReleaseFile();
    if (duplicate)
    {
        reader->Release();
        return false;
    }
    return true;
}

namespace
{
ArchiveMountingHandler* CreateArchiveFileSystem(MemLabelId label, const char* root)
{
    return ZERUZ_NEW(ArchiveFileSystem, label, label, root);
}

void DestroyArchiveFileSystem(ArchiveMountingHandler* handler, MemLabelId label)
{
    // The cast is unchecked, so the handler must be one that CreateArchiveFileSystem made.
    ArchiveFileSystem* fs = static_cast<ArchiveFileSystem*>(handler);
    ZERUZ_DELETE(fs, label);
}
}

void RegisterArchiveFileSystemFactory()
{
    SetArchiveFileSystemFactory(CreateArchiveFileSystem, DestroyArchiveFileSystem);
}
