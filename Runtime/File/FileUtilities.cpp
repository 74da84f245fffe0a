/*
 * Wraps the engine's file system in free functions that take plain path strings. Most of them turn
 * the path into an absolute one, build a FileEntryData on it and let that entry's handler do the
 * work, while whole-file reads and writes go through a FileAccessor. Folder creation builds on the
 * same helpers: CreateDirectoryTree recurses over parents and ends in CreateDirectory, and the
 * persistent and cache folders are made through it. No state is kept here; the current directory
 * belongs to the FileSystem object.
 */
#include "Runtime/File/FileUtilities.h"

#include <cstring>

#include "Runtime/File/FileSystem.h"
#include "Runtime/File/FileSystemHandler.h"
#include "Runtime/File/PathNameUtility.h"
#include "Runtime/File/ShellPaths.h"
#include "Runtime/Logging/LogAssert.h"

// Only a relative path is resolved. An absolute one, or any path while there is no file system,
// comes back unchanged, so applying this twice does no harm.
core::string ToAbsolutePath(const core::string& path)
{
    FileSystem* fs = GetFileSystem();
    if (fs == nullptr)
        return path;
    if (fs->IsAbsolutePath(path.c_str()))
        return path;
    return fs->ToAbsolutePath(path.c_str());
}

bool PathIsAbsolute(const core::string& path)
{
    FileSystem* fs = GetFileSystem();
    return fs != nullptr && fs->IsAbsolutePath(path.c_str());
}

bool DirectoryExists(const core::string& path)
{
    FileEntryData entry(ToAbsolutePath(path));
    return entry.IsDirectory() && entry.Exists();
}

bool FileExists(const core::string& path)
{
    FileEntryData entry(ToAbsolutePath(path));
    return entry.Exists() && !entry.IsDirectory();
}

uint64_t FileSizeOf(const core::string& path)
{
    FileEntryData entry(ToAbsolutePath(path));
    return entry.GetSize();
}

bool IsFileLocked(const core::string& path)
{
    FileEntryData entry(path);
    return entry.IsLocked();
}

bool CreateDirectory(const core::string& path)
{
    const core::string absolute = ToAbsolutePath(path);
    FileEntryData entry(absolute);
    if (entry.m_Handler == nullptr)
        return false;
    // An existing name settles the answer without touching the disk: true for a folder, false for
    // a file, and nothing is printed in either case.
    if (entry.Exists())
        return entry.IsDirectory();
    if (entry.CreateAsDirectory())
        return true;
    // Another creator may have won the race.
    if (entry.m_LastError == kFileErrorAlreadyExists && entry.IsDirectory())
        return true;
    FileSystem* fs = GetFileSystem();
    const core::string errorText = fs->GetLastErrorText();
    const core::string current = fs->GetCurrentDirectory();
    PrintConsole("CreateDirectory '%s' failed: %s (current dir: %s)\n", absolute.c_str(), errorText.c_str(), current.c_str());
    return false;
}

bool CreateDirectoryTree(const core::string& path)
{
    // An empty path is the folder relative paths resolve against, which is
    // there already.
    if (path.empty())
        return true;
    // The recursion climbs until it meets a folder that exists, the empty path, or a path that is
    // its own parent, and creates on the way back down. With only "a" present, "a/b/c" first
    // creates "a/b" and then "a/b/c".
    const core::string parent = ParentPath(path);
    if (parent != path && !DirectoryExists(parent) && !CreateDirectoryTree(parent))
        return false;
    return CreateDirectory(path);
}

bool ReadFileRange(const core::string& path, void* buffer, uint64_t position, uint64_t size)
{
    FileAccessor accessor;
    if (!accessor.Open(path.c_str(), kFileOpenRead))
        return false;
    bool ok = true;
    uint64_t done = 0;
    // A handler may answer a large read in parts; a read that ends early is a
    // short file, not success.
    while (ok && done < size)
    {
        uint64_t actual = 0;
        // Asking for 100 bytes and getting 60 leads to a second call for 40 bytes at position +
        // 60, stored at buffer + 60. The actual > 0 test ends the loop when a handler reports
        // success without delivering anything.
        ok = accessor.ReadAt(position + done, size - done, static_cast<char*>(buffer) + done, actual) && actual > 0;
        done += actual;
    }
    const bool closed = accessor.Close();
    return ok && closed;
}

bool WriteFileBytes(const void* bytes, uint64_t size, const core::string& path)
{
    FileAccessor accessor;
    if (!accessor.Open(ToAbsolutePath(path).c_str(), kFileOpenWrite))
        return false;
    uint64_t actual = 0;
    // With size 0 there is nothing to write, and opening for writing has already emptied the file.
    // The outcome is held in a variable so that Close runs after a failed write too.
    const bool written = size == 0 || (accessor.Write(size, bytes, actual) && actual == size);
    const bool closed = accessor.Close();
    return written && closed;
}

namespace
{
// The entry's path without prefix and the "/" after it, when prefix is a
// whole leading folder of it; otherwise the path unchanged (an empty prefix
// would otherwise strip the root "/", and "/a/b" is no folder of "/a/bc").
const char* WithoutFolderPrefix(const char* path, const core::string& prefix)
{
    // Trailing slashes are not counted, so "/data/" matches like "/data"; the loop stops at one
    // character to keep the root "/" usable.
    size_t length = prefix.size();
    while (length > 1 && prefix[length - 1] == '/')
        --length;
    if (length == 0 || std::strncmp(path, prefix.c_str(), length) != 0)
        return path;
    // With prefix "/data" the length is 5: "/data/x" has '/' at index 5 and is shortened, while
    // "/database" has 'b' there and stays whole. A prefix that still ends in '/', the root, needs
    // no such boundary.
    if (path[length] != '/' && path[length] != '\0' && prefix[length - 1] != '/')
        return path;
    return SkipPathPrefix(path, prefix.c_str(), length, true);
}
}

bool ListDirectory(const core::string& path, uint32_t flags, PathSet& out, ListDirectoryNaming naming, const core::string& base)
{
    FileSystem* fs = GetFileSystem();
    if (fs == nullptr)
        return true;
    FileEntryInfoList list;
    fs->Enumerate(ToAbsolutePath(path).c_str(), list, false, flags);
    const core::string current = fs->GetCurrentDirectory();
    for (const FileEntryInfo& info : list)
    {
        const char* name = info.path;
        if (naming == kListRelativeToCurrentDirectory)
            name = WithoutFolderPrefix(info.path, current);
        else if (naming == kListRelativeToBase)
            name = WithoutFolderPrefix(info.path, base);
        // The set is added to, not cleared first, and it folds duplicates, which occur when
        // several handlers of a chain list the same path.
        out.insert(core::string(name));
    }
    return true;
}

bool ListDirectory(const core::string& path, PathSet& out, ListDirectoryNaming naming, const core::string& base)
{
    return ListDirectory(path, 0, out, naming, base);
}

core::string CurrentDirectory()
{
    FileSystem* fs = GetFileSystem();
    return fs != nullptr ? fs->GetCurrentDirectory() : core::string();
}

void ChangeCurrentDirectory(const core::string& path)
{
    if (FileSystem* fs = GetFileSystem())
        fs->SetCurrentDirectory(path.c_str());
}

namespace
{
// Gives back the folder when it exists or could be created, otherwise an empty string, so callers
// need only test for empty.
core::string WritableFolder(const core::string& folder)
{
    if (folder.empty())
        return folder;
    if (DirectoryExists(folder))
        return folder;
    if (CreateDirectoryTree(folder))
        return folder;
    return core::string();
}
}

core::string PersistentDataFolder()
{
    return WritableFolder(ShellDocumentsPath());
}

core::string TemporaryCacheFolder()
{
    return WritableFolder(ShellCachesPath());
}
