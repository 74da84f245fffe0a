/*
 * Implements the file system handler for disk files on POSIX calls, together with the application
 * folder paths and an iPhone variant. An entry carries its path and, once opened, a small heap
 * cell with the descriptor; Open makes the cell, the I/O methods reach it through Descriptor, and
 * Close frees it. Queries and changes such as Exists, Delete or Move work on the path and need no
 * open file. Failed system calls are mostly translated from errno into the entry's last error.
 * Locks are flock locks tied to the descriptor, so a locked entry has to stay open.
 */
#include "Runtime/File/LocalFileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "Runtime/File/FileSystem.h"
#include "Runtime/File/FileUtilities.h"
#include "Runtime/File/ShellPaths.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"

// Callers pass 0 for success, which clears an earlier error. Codes without their own case, such as
// ENOTEMPTY from rmdir, end up as the general kFileErrorFailed.
FileSystemError FileErrorFromErrno(int error)
{
    switch (error)
    {
        case 0: return kFileErrorNone;
        case ENOENT: return kFileErrorNotFound;
        case EEXIST: return kFileErrorAlreadyExists;
        case EPERM:
        case EACCES: return kFileErrorAccessDenied;
        case EXDEV: return kFileErrorCrossDevice;
        default: return kFileErrorFailed;
    }
}

namespace
{
// The open file of a local entry: a descriptor, -1 after a failed open.
struct LocalOpenFile
{
    int fd;
};

// Gives -1 both for an entry that was never opened and for one whose open failed, so the I/O
// methods need a single test.
int Descriptor(const FileEntryData& entry)
{
    const LocalOpenFile* file = static_cast<const LocalOpenFile*>(entry.m_OpenFile);
    return file != nullptr ? file->fd : -1;
}

// Retries when a signal interrupts the call. O_CLOEXEC keeps the descriptor from leaking into
// programs started by exec, and the process umask reduces the 0666 given to new files.
int OpenRetrying(const char* path, int flags)
{
    int fd;
    do
        fd = ::open(path, flags | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    return fd;
}

int FlockRetrying(int fd, int operation)
{
    int result;
    do
        result = ::flock(fd, operation);
    while (result != 0 && errno == EINTR);
    return result;
}

// One read or write call moves at most this much on Linux; larger requests
// loop so that a big read is not cut short.
constexpr uint64_t kMaxTransferPerCall = 1u << 30;

// Appends name to base (which ends in "/"), refusing results an entry could
// not hold.
bool ChildPath(const core::string& base, const char* name, core::string& out)
{
    const size_t nameLength = std::strlen(name);
    // A path of exactly kMaxPathLength characters still passes. Enumerate relies on this bound
    // when it copies the child path into a fixed array.
    if (base.size() + nameLength > kMaxPathLength)
    {
        ErrorStringMsg("Skipped '%s' in folder %.200s: its path would be longer than %zu characters", name, base.c_str(), kMaxPathLength);
        return false;
    }
    out = base;
    out.append(name, nameLength);
    return true;
}

// Makes "/a" into "/a/" and leaves "/" alone, so a child name can be appended directly.
core::string FolderBase(const char* path)
{
    core::string base(path);
    if (base.empty() || base.back() != '/')
        base.push_back('/');
    return base;
}

// Matches exactly "." and "..", while ".a" and "..." are ordinary names. Recursive walks depend on
// this, since following either entry would lead back to the same folder or its parent.
bool IsDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}
}

// ---------------------------------------------------------------------------
// I/O

bool LocalFileSystemPosix::Open(FileEntryData& entry, int mode, int)
{
    // An entry holds one descriptor at most, so opening it again first releases the old one, along
    // with any lock held through it.
    if (entry.m_OpenFile != nullptr)
        Close(entry);

    int fd = -1;
    switch (mode)
    {
        case kFileOpenWrite:
            fd = OpenRetrying(entry.m_Path, O_WRONLY | O_CREAT | O_TRUNC);
            break;
        case kFileOpenReadWrite:
            fd = OpenRetrying(entry.m_Path, O_RDWR);
            // Only a missing file is created.  Any other failure (no
            // permission, a folder) must not end in truncating a file that
            // exists, and a file that appears in between is kept as it is.
            if (fd < 0 && errno == ENOENT)
                fd = OpenRetrying(entry.m_Path, O_RDWR | O_CREAT);
            break;
        case kFileOpenAppend:
            fd = OpenRetrying(entry.m_Path, O_WRONLY | O_CREAT | O_APPEND);
            // O_APPEND already sends each write to the end; the seek makes Position report the end
            // before the first write as well.
            if (fd >= 0)
                ::lseek(fd, 0, SEEK_END);
            break;
        case kFileOpenRead:
        default:
            fd = OpenRetrying(entry.m_Path, O_RDONLY);
            break;
    }
    // errno is saved at once because the allocation that follows may change it.
    const int error = fd < 0 ? errno : 0;

    // The cell is created even when the open failed, holding -1. A caller must therefore call
    // Close after a failed Open too, as Lock and IsLocked do.
    LocalOpenFile* file = ZERUZ_NEW(LocalOpenFile, kMemFile);
    file->fd = fd;
    entry.m_OpenFile = file;
    entry.m_Handler = this;
    entry.m_AccessHandler = this;
    entry.m_LastError = FileErrorFromErrno(error);
    return entry.m_LastError == kFileErrorNone;
}

// Keeps reading until size bytes are there, the file ends or an error occurs. Anything above zero
// bytes counts as success, so callers compare actual with size to notice a short read. At the end
// of the file, or for a size of 0, it returns false with the last error cleared.
bool LocalFileSystemPosix::Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t& actual)
{
    actual = 0;
    const int fd = Descriptor(entry);
    if (fd < 0)
        return false;
    uint64_t total = 0;
    int error = 0;
    while (total < size)
    {
        // A request for 2.5 GiB becomes calls for 1 GiB, 1 GiB and 0.5 GiB.
        const uint64_t want = size - total < kMaxTransferPerCall ? size - total : kMaxTransferPerCall;
        const ssize_t got = ::read(fd, static_cast<char*>(buffer) + total, static_cast<size_t>(want));
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        if (got == 0)
            break;
        total += static_cast<uint64_t>(got);
    }
    // An error after some bytes have arrived is not reported here; those bytes are handed over as
    // a successful short read.
    if (total == 0)
    {
        entry.m_LastError = FileErrorFromErrno(error);
        return false;
    }
    actual = total;
    return true;
}

bool LocalFileSystemPosix::ReadAt(FileEntryData& entry, uint64_t position, uint64_t size, void* buffer, uint64_t& actual)
{
    actual = 0;
    // Positions above INT64_MAX would turn negative in the cast, so they are refused. The seek
    // moves the descriptor's own position, and a following Read continues after the bytes read
    // here.
    if (position > static_cast<uint64_t>(INT64_MAX) || !Seek(entry, static_cast<int64_t>(position), kFileSeekBegin))
        return false;
    return Read(entry, size, buffer, actual);
}

// Unlike Read, it succeeds only when all bytes were written, and a size of 0 is a success. On
// failure actual still tells how many bytes reached the file.
bool LocalFileSystemPosix::Write(FileEntryData& entry, uint64_t size, const void* data, uint64_t& actual)
{
    actual = 0;
    const int fd = Descriptor(entry);
    if (fd < 0)
        return false;
    uint64_t total = 0;
    while (total < size)
    {
        const uint64_t want = size - total < kMaxTransferPerCall ? size - total : kMaxTransferPerCall;
        const ssize_t put = ::write(fd, static_cast<const char*>(data) + total, static_cast<size_t>(want));
        if (put < 0)
        {
            if (errno == EINTR)
                continue;
            entry.m_LastError = FileErrorFromErrno(errno);
            actual = total;
            return false;
        }
        total += static_cast<uint64_t>(put);
    }
    actual = total;
    return true;
}

bool LocalFileSystemPosix::WriteAt(FileEntryData& entry, uint64_t position, uint64_t size, const void* data, uint64_t& actual)
{
    actual = 0;
    if (position > static_cast<uint64_t>(INT64_MAX) || !Seek(entry, static_cast<int64_t>(position), kFileSeekBegin))
        return false;
    return Write(entry, size, data, actual);
}

bool LocalFileSystemPosix::Close(FileEntryData& entry)
{
    LocalOpenFile* file = static_cast<LocalOpenFile*>(entry.m_OpenFile);
    if (file == nullptr)
        return true;
    // The cell is freed and the pointer cleared before the descriptor is closed, so the entry
    // counts as not open whatever close answers.
    const int fd = file->fd;
    ZERUZ_DELETE(file, kMemFile);
    entry.m_OpenFile = nullptr;
    // After a failed open there is no descriptor to release. Returning here also keeps the last
    // error that Open stored, so it can be read after the cleanup.
    if (fd < 0)
        return true;
    // A close interrupted by a signal has released the descriptor on Linux;
    // retrying could close one another thread just opened.
    const int result = ::close(fd);
    entry.m_LastError = FileErrorFromErrno(result == 0 || errno == EINTR ? 0 : errno);
    return entry.m_LastError == kFileErrorNone;
}

bool LocalFileSystemPosix::Seek(FileEntryData& entry, int64_t offset, int origin)
{
    const int fd = Descriptor(entry);
    if (fd < 0)
        return false;
    // An origin other than current or end is treated as the beginning of the file.
    int whence = SEEK_SET;
    if (origin == kFileSeekCurrent)
        whence = SEEK_CUR;
    else if (origin == kFileSeekEnd)
        whence = SEEK_END;
    return ::lseek(fd, static_cast<off_t>(offset), whence) >= 0;
}

int64_t LocalFileSystemPosix::Position(FileEntryData& entry)
{
    const int fd = Descriptor(entry);
    if (fd < 0)
        return 0;
    // An entry that is not open gives 0, while a descriptor that cannot seek, such as a pipe,
    // gives -1.
    return static_cast<int64_t>(::lseek(fd, 0, SEEK_CUR));
}

bool LocalFileSystemPosix::SetLength(FileEntryData& entry, uint64_t length)
{
    if (length > static_cast<uint64_t>(INT64_MAX))
        return false;
    int result;
    // Works on the path, so the entry need not be open. A longer length extends the file with zero
    // bytes.
    do
        result = ::truncate(entry.m_Path, static_cast<off_t>(length));
    while (result != 0 && errno == EINTR);
    if (result != 0)
        entry.m_LastError = FileErrorFromErrno(errno);
    return result == 0;
}

uint64_t LocalFileSystemPosix::Size(FileEntryData& entry)
{
    struct stat st;
    const int fd = Descriptor(entry);
    // An open file is measured through its descriptor, which stays right even if the path has
    // since been renamed or replaced.
    const int result = fd >= 0 ? ::fstat(fd, &st) : ::stat(entry.m_Path, &st);
    if (result != 0 || st.st_size < 0)
        return 0;
    return static_cast<uint64_t>(st.st_size);
}

// ---------------------------------------------------------------------------
// Paths

bool LocalFileSystemPosix::HandlesPath(const char*) { return true; }

core::string LocalFileSystemPosix::GetHomeFolder()
{
    // The folder is looked up on first use and then kept, so later changes to HOME go unnoticed.
    // The lock covers both the filling and the copy that is returned. If both sources fail, m_Home
    // stays empty and the next call tries again.
    std::lock_guard<std::mutex> guard(m_HomeLock);
    if (m_Home.empty())
    {
        const char* home = std::getenv("HOME");
        if (home != nullptr && home[0] != '\0')
            m_Home = home;
        else
        {
            struct passwd pw;
            struct passwd* found = nullptr;
            char buffer[4096];
            // getpwuid_r returns 0 even when the user has no entry and signals that through a null
            // found, hence both tests.
            if (::getpwuid_r(::getuid(), &pw, buffer, sizeof(buffer), &found) == 0 && found != nullptr && found->pw_dir != nullptr)
                m_Home = found->pw_dir;
        }
    }
    return m_Home;
}

core::string LocalFileSystemPosix::ToAbsolutePath(const char* path)
{
    if (IsAbsolutePath(path))
        return core::string(path);
    // Only "~" alone or "~/..." name the home folder: "~name/x" is an ordinary
    // relative name, not "<home>name/x".  Without a known home folder the path
    // stays relative rather than turning into a path below "/".
    if (path[0] == '~' && (path[1] == '\0' || path[1] == '/'))
    {
        core::string home = GetHomeFolder();
        if (!home.empty())
        {
            // path + 1 skips only the "~": "~/saves" appends "/saves" to the home folder, and "~"
            // alone appends nothing.
            home.append(path + 1);
            return home;
        }
    }
    FileSystem* fs = GetFileSystem();
    // Relative paths resolve against the engine's current directory, as the FileSystem object
    // reports it.
    core::string current = fs != nullptr ? fs->GetCurrentDirectory() : core::string();
    return JoinPath(current, core::string(path));
}

bool LocalFileSystemPosix::IsAbsolutePath(const char* path) { return path != nullptr && path[0] == '/'; }

void LocalFileSystemPosix::AttachEntry(FileEntryData& entry)
{
    entry.m_Handler = this;
    entry.m_AccessHandler = this;
}

// Nothing is released here, because the cell with the descriptor is freed by Close.
void LocalFileSystemPosix::DetachEntry(FileEntryData&) {}

const char* LocalFileSystemPosix::GetName() const { return "Local"; }

bool LocalFileSystemPosix::IsNativePath(const char*) { return true; }
core::string LocalFileSystemPosix::ToNativePath(const char* path) { return core::string(path); }

// ---------------------------------------------------------------------------
// Queries

bool LocalFileSystemPosix::IsDirectory(FileEntryData& entry)
{
    struct stat st;
    // stat follows links, so a link to a folder counts as a folder. IsSymLink uses lstat to look
    // at the link itself.
    return ::stat(entry.m_Path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool LocalFileSystemPosix::IsSymLink(FileEntryData& entry)
{
    struct stat st;
    return ::lstat(entry.m_Path, &st) == 0 && S_ISLNK(st.st_mode);
}

DateTime LocalFileSystemPosix::GetLastModified(FileEntryData& entry)
{
    struct stat st;
    if (::stat(entry.m_Path, &st) != 0)
        return 0;
    return DateTimeFromUnixSeconds(static_cast<int64_t>(st.st_mtime));
}

bool LocalFileSystemPosix::Exists(FileEntryData& entry)
{
    // access follows links, so a dangling link does not exist here although IsSymLink answers true
    // for it.
    return entry.m_Path[0] != '\0' && ::access(entry.m_Path, F_OK) == 0;
}

bool LocalFileSystemPosix::ExistsForMode(FileEntryData& entry, int mode)
{
    // Any mode with its lowest bit set is answered with false before the disk is asked.
    if (mode & 1)
        return false;
    return Exists(entry);
}

bool LocalFileSystemPosix::GetPhysicalLocation(FileEntryData& entry, core::string& path, uint64_t& offset, uint64_t& size)
{
    if (!Exists(entry))
        return false;
    path = entry.m_Path;
    offset = 0;
    // A plain file is its own container, hence offset 0 and the full size. The size comes from the
    // entry's handler when it has one, which may be a chain rather than this object.
    size = entry.m_Handler != nullptr ? entry.m_Handler->Size(entry) : Size(entry);
    return true;
}

bool LocalFileSystemPosix::IsLocked(FileEntryData& entry)
{
    if (entry.IsDirectoryCreated())
    {
        // A folder is in use when any file below it is.  Linked folders are
        // not followed, so a link cycle cannot make this endless.
        DIR* dir = ::opendir(entry.m_Path);
        if (dir == nullptr)
            return false;
        const core::string base = FolderBase(entry.m_Path);
        bool locked = false;
        while (!locked)
        {
            struct dirent* found = ::readdir(dir);
            if (found == nullptr)
                break;
            if (IsDotOrDotDot(found->d_name))
                continue;
            core::string child;
            if (!ChildPath(base, found->d_name, child))
                continue;
            struct stat st;
            // The test order matters because st is reused: lstat fills it to recognise a link,
            // then stat overwrites it with the target's data to see whether that is a folder.
            // Links to files go on to the lock test.
            if (::lstat(child.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::stat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                continue;
            FileEntryData childEntry(child);
            // Each child is asked through its own entry, which brings subfolders back to this
            // branch. The first locked file ends the walk.
            locked = childEntry.IsLocked();
        }
        ::closedir(dir);
        return locked;
    }
    if (entry.Exists() && !entry.IsDirectory())
    {
        FileEntryData probe(entry);
        // A file that cannot be opened for reading is reported as locked. Close is still needed to
        // free the cell left by the failed attempt.
        if (!Open(probe, kFileOpenRead, 0))
        {
            Close(probe);
            return true;
        }
        // Asking for an exclusive lock without waiting fails against shared holders as well as
        // exclusive ones. flock locks belong to the open file description, so a lock taken through
        // another open in this same process also shows up.
        const bool taken = FlockRetrying(Descriptor(probe), LOCK_EX | LOCK_NB) == 0;
        if (taken)
            FlockRetrying(Descriptor(probe), LOCK_UN);
        Close(probe);
        return !taken;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Changes

bool LocalFileSystemPosix::CreateDirectory(FileEntryData& entry)
{
    // Creates a single level and fails with ENOENT when the parent is missing; CreateDirectoryTree
    // in FileUtilities handles the parents.
    const int result = ::mkdir(entry.m_Path, 0755);
    entry.m_LastError = FileErrorFromErrno(result == 0 ? 0 : errno);
    return result == 0;
}

bool LocalFileSystemPosix::Delete(FileEntryData& entry, bool recursive)
{
    struct stat st;
    // lstat makes a link to a folder count as a link: it is unlinked below and the folder it
    // points to keeps its contents.
    if (::lstat(entry.m_Path, &st) != 0)
    {
        entry.m_LastError = FileErrorFromErrno(errno);
        return false;
    }
    int result;
    if (S_ISDIR(st.st_mode))
    {
        if (recursive)
        {
            if (DIR* dir = ::opendir(entry.m_Path))
            {
                const core::string base = FolderBase(entry.m_Path);
                while (struct dirent* found = ::readdir(dir))
                {
                    if (IsDotOrDotDot(found->d_name))
                        continue;
                    core::string child;
                    if (!ChildPath(base, found->d_name, child))
                        continue;
                    FileEntryData childEntry(child);
                    // The child's result is not checked, because anything left behind makes the
                    // rmdir below fail, and that becomes the result for the whole folder.
                    Delete(childEntry, true);
                }
                ::closedir(dir);
            }
        }
        // Without the recursive flag this succeeds only on an empty folder.
        result = ::rmdir(entry.m_Path);
    }
    else
        result = ::unlink(entry.m_Path);
    entry.m_LastError = FileErrorFromErrno(result == 0 ? 0 : errno);
    return result == 0;
}

// Takes or releases an advisory lock. Acquiring opens the entry if needed and leaves it open,
// since closing the descriptor would drop the lock; releasing closes it as well.
bool LocalFileSystemPosix::Lock(FileEntryData& entry, FileLockOperation operation)
{
    if (operation == kFileLockRelease)
    {
        if (Descriptor(entry) < 0)
            return false;
        if (FlockRetrying(Descriptor(entry), LOCK_UN) != 0)
            return false;
        return Close(entry);
    }
    if (Descriptor(entry) < 0)
    {
        // Read-write mode creates a missing file, so locking a path can bring the file into
        // existence.
        if (!Open(entry, kFileOpenReadWrite, 0))
        {
            Close(entry);
            return false;
        }
    }
    // LOCK_NB makes a conflicting lock an immediate failure instead of a wait.
    const int how = (operation == kFileLockExclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    if (FlockRetrying(Descriptor(entry), how) != 0)
    {
        entry.m_LastError = FileErrorFromErrno(errno);
        Close(entry);
        return false;
    }
    return true;
}

// Adds to list and totalSize without resetting either, which lets the recursion and a handler
// chain accumulate into the same variables. The caller has to set totalSize beforehand.
bool LocalFileSystemPosix::Enumerate(FileEntryData& entry, FileEntryInfoList& list, bool recursive, uint64_t& totalSize, uint32_t flags)
{
    DIR* dir = ::opendir(entry.m_Path);
    if (dir == nullptr)
    {
        entry.m_LastError = FileErrorFromErrno(errno);
        return false;
    }
    const core::string base = FolderBase(entry.m_Path);
    bool ok = true;
    while (ok)
    {
        struct dirent* found = ::readdir(dir);
        if (found == nullptr)
            break;
        const char* name = found->d_name;
        if (IsDotOrDotDot(name))
            continue;
        core::string child;
        if (!ChildPath(base, name, child))
            continue;
        struct stat linkStat;
        struct stat st;
        // Both calls are needed: lstat tells whether the name is a link, stat describes what it
        // leads to. A dangling link has only the first, so it is listed as a non-folder with a
        // modification time of 0.
        const bool haveLink = ::lstat(child.c_str(), &linkStat) == 0;
        const bool haveStat = ::stat(child.c_str(), &st) == 0;
        const bool isDirectory = haveStat && S_ISDIR(st.st_mode);
        const bool isSymLink = haveLink && S_ISLNK(linkStat.st_mode);
        // The filter runs before the descent, so a folder it rejects is not walked either.
        if (!EnumerationKeepsName(name, isDirectory, flags, true))
            continue;
        // With kEnumerateSizeOnly the list stays untouched and only file sizes are added up;
        // folders contribute nothing themselves.
        if (!(flags & kEnumerateSizeOnly))
        {
            FileEntryInfo info;
            std::memcpy(info.path, child.c_str(), child.size() + 1);
            info.isDirectory = isDirectory;
            info.isSymLink = isSymLink;
            info.isHidden = name[0] == '.';
            info.lastModified = haveStat ? DateTimeFromUnixSeconds(static_cast<int64_t>(st.st_mtime)) : 0;
            list.push_back(info);
        }
        else if (!isDirectory && haveStat)
            totalSize += static_cast<uint64_t>(st.st_size);
        // Linked folders are listed but not walked: a link back up the tree
        // would otherwise never end.
        if (isDirectory && recursive && !isSymLink)
        {
            FileEntryData childEntry(child);
            // A subfolder that cannot be opened ends the entire walk with false, while the entries
            // gathered so far remain in the list.
            ok = Enumerate(childEntry, list, true, totalSize, flags);
        }
    }
    ::closedir(dir);
    return ok;
}

// ---------------------------------------------------------------------------
// Remaining file operations

bool LocalFileSystemPosix::GetParentDirectory(const char* path, core::string& parent)
{
    // Works on a copy with backslashes turned into slashes and trailing slashes removed: "a\b/c/"
    // becomes "a/b/c" and yields "a/b". A bare name such as "a" has no parent, so the result is
    // false and parent is left alone.
    core::string copy(path);
    for (size_t i = 0; i < copy.size(); ++i)
    {
        if (copy[i] == '\\')
            copy[i] = '/';
    }
    while (!copy.empty() && copy.back() == '/')
        copy.pop_back();
    const size_t slash = copy.rfind('/');
    if (slash == core::string::npos)
        return false;
    parent = copy.substr(0, slash);
    return true;
}

// Returns a pointer into the caller's string, valid only as long as that string. Backslashes count
// only when there is no slash at all, and a path ending in "/" gives an empty name.
const char* LocalFileSystemPosix::GetFileName(const char* path)
{
    if (const char* slash = std::strrchr(path, '/'))
        return slash + 1;
    if (const char* backslash = std::strrchr(path, '\\'))
        return backslash + 1;
    return path;
}

bool LocalFileSystemPosix::IsReadOnly(FileEntryData& entry)
{
    struct stat st;
    // Looks at the owner's write bit alone, not at whether this process could really write.
    return ::lstat(entry.m_Path, &st) == 0 && (st.st_mode & S_IWUSR) == 0;
}

bool LocalFileSystemPosix::SetFlags(FileEntryData&, uint32_t, uint32_t) { return true; }

bool LocalFileSystemPosix::CreateFile(FileEntryData& entry)
{
    if (Exists(entry))
        return false;
    // O_EXCL: a file made by someone else in between is not truncated.
    int fd;
    // The file comes into being empty, and the descriptor is closed again right away because the
    // entry is not opened by this call.
    do
        fd = ::open(entry.m_Path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
    {
        entry.m_LastError = FileErrorFromErrno(errno);
        return false;
    }
    ::close(fd);
    return true;
}

bool LocalFileSystemPosix::GetRealPath(FileEntryData& entry, FileEntryData& result)
{
    char resolved[PATH_MAX];
    // realpath resolves links and dot parts and needs the whole path to exist. Its answer is
    // absolute.
    if (::realpath(entry.m_Path, resolved) == nullptr)
    {
        entry.m_LastError = FileErrorFromErrno(errno);
        return false;
    }
    return result.SetPath(resolved);
}

bool LocalFileSystemPosix::SetReadOnly(FileEntryData& entry, bool readOnly)
{
    struct stat st;
    if (::lstat(entry.m_Path, &st) != 0)
    {
        entry.m_LastError = FileErrorFromErrno(errno);
        return false;
    }
    // Read-only removes all three write bits, but undoing it restores just the owner's: 0664
    // becomes 0444 and then 0644.
    const mode_t mode = readOnly ? (st.st_mode & ~0222) : (st.st_mode | 0200);
    // The mask drops the file type bits that lstat reports alongside the permissions.
    if (::chmod(entry.m_Path, mode & 07777) != 0)
    {
        entry.m_LastError = FileErrorFromErrno(errno);
        return false;
    }
    return true;
}

namespace
{
// The error is stored in the entry whose call failed: the source for reading the mode, the
// destination for setting it.
bool CopyPermissions(FileEntryData& source, FileEntryData& destination)
{
    struct stat st;
    if (::stat(source.m_Path, &st) != 0)
    {
        source.m_LastError = FileErrorFromErrno(errno);
        return false;
    }
    if (::chmod(destination.m_Path, st.st_mode & 07777) != 0)
    {
        destination.m_LastError = FileErrorFromErrno(errno);
        return false;
    }
    return true;
}
}

bool LocalFileSystemPosix::Copy(FileEntryData& source, FileEntryData& destination)
{
    FileAccessor in;
    FileAccessor out;
    // The source is opened first, so a missing source fails before the destination is created or
    // emptied.
    if (!in.Open(source, kFileOpenRead) || !out.Open(destination, kFileOpenWrite))
        return false;
    const uint64_t size = in.GetSize();
    // Opening the destination has already made it an empty file, so only the permissions remain to
    // be copied.
    if (size == 0)
        return CopyPermissions(source, destination);
    // A 10-byte file gets a 10-byte buffer, while a 1 MiB file goes through 64 KiB in 16 rounds if
    // each read is full.
    const uint64_t bufferSize = size < 65536 ? size : 65536;
    uint8_t* buffer = static_cast<uint8_t*>(ZERUZ_MALLOC(kMemTempAlloc, static_cast<size_t>(bufferSize)));
    uint64_t written = 0;
    bool ok = true;
    while (written != size)
    {
        uint64_t got = 0;
        // The size was taken at the start, so a source that ends earlier makes this read fail and
        // the copy with it. Failures leave the loop by break so that the buffer is freed below.
        if (!in.Read(bufferSize, buffer, got))
        {
            ok = false;
            break;
        }
        uint64_t put = 0;
        const bool wrote = out.Write(got, buffer, put);
        written += put;
        if (!wrote)
        {
            ok = false;
            break;
        }
    }
    ZERUZ_FREE(kMemTempAlloc, buffer);
    return ok && CopyPermissions(source, destination);
}

bool LocalFileSystemPosix::Move(FileEntryData& source, FileEntryData& destination)
{
    // rename would resolve relative paths against the process's directory, so both are first
    // resolved against the engine's.
    const core::string from = ToAbsolutePath(source.m_Path);
    const core::string to = ToAbsolutePath(destination.m_Path);
    const int result = ::rename(from.c_str(), to.c_str());
    // The error goes to the source entry only. A move between file systems shows up as
    // kFileErrorCrossDevice, which a caller can tell apart from other failures.
    source.m_LastError = FileErrorFromErrno(result == 0 ? 0 : errno);
    return result == 0;
}

bool LocalFileSystemPosix::Touch(FileEntryData& entry)
{
    // A null time argument sets access and modification time to now. A missing file is not
    // created.
    return ::utimes(entry.m_Path, nullptr) == 0;
}

// ---------------------------------------------------------------------------
// Application folders

namespace
{
// Guards g_ApplicationPath, which SetApplicationPath writes and GetApplicationPath copies.
std::mutex g_ApplicationPathLock;
core::string g_ApplicationPath;

core::string ExecutableFolder()
{
    char buffer[PATH_MAX];
    // readlink does not terminate its result, so one byte is held back for the '\0' added below.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n <= 0)
        return core::string();
    buffer[n] = '\0';
    return ParentPath(core::string(buffer));
}

// Below HOME: two fixed levels of per-user configuration.
constexpr const char* kUserConfigFolder = ".config/zeruz";
}

void SetApplicationPath(const char* path)
{
    std::lock_guard<std::mutex> guard(g_ApplicationPathLock);
    // Null or an empty string removes the override, and GetApplicationPath falls back to the
    // executable's folder.
    g_ApplicationPath = path != nullptr ? path : "";
}

core::string LocalFileSystemPosix::GetApplicationPath()
{
    {
        std::lock_guard<std::mutex> guard(g_ApplicationPathLock);
        if (!g_ApplicationPath.empty())
            return g_ApplicationPath;
    }
    return ExecutableFolder();
}

// The folders build on one another: an application path of "/opt/game/bin" gives contents
// "/opt/game", data "/opt/game/Data" and managed "/opt/game/Data/Managed".
core::string LocalFileSystemPosix::GetApplicationContentsPath() { return ParentPath(GetApplicationPath()); }
core::string LocalFileSystemPosix::GetManagedPath() { return JoinPath(GetDataPath(), core::string("Managed")); }
core::string LocalFileSystemPosix::GetDataPath() { return JoinPath(GetApplicationContentsPath(), core::string("Data")); }
core::string LocalFileSystemPosix::GetApplicationFolder() { return GetApplicationPath(); }

core::string LocalFileSystemPosix::GetCachesFolder()
{
    const core::string library = GetLibraryFolder();
    if (library.empty())
        return core::string();
    // The :: on the next call selects the path-based function from FileUtilities; without it the
    // member taking a FileEntryData would be found instead.
    const core::string caches = JoinPath(library, core::string("Caches"));
    ::CreateDirectory(caches);
    return caches;
}

core::string LocalFileSystemPosix::GetLibraryFolder() { return GetUserConfigPath(); }

core::string LocalFileSystemPosix::GetUserConfigPath()
{
    // Only the environment is consulted here, without the password database that GetHomeFolder
    // falls back to. Without HOME the result is empty, and GetCachesFolder passes that on.
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0')
        return core::string();
    const core::string path = JoinPath(core::string(home), core::string(kUserConfigFolder));
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    {
        // Mode 0700 keeps the new folder private to the user.
        PrintConsole("Creating user config folder: %s\n", path.c_str());
        ::mkdir(path.c_str(), 0700);
    }
    return path;
}

bool LocalFileSystemPosix::GetAvailableDiskSpace(const char* path, uint64_t& bytes)
{
    struct statvfs st;
    if (::statvfs(path, &st) != 0)
    {
        PrintConsole("statvfs failed with errno=%d; path was %s\n", errno, path);
        return false;
    }
    // f_bavail counts the blocks open to unprivileged users in units of f_frsize: 1000 blocks of
    // 4096 bytes make 4096000. Widening before multiplying avoids overflow where these fields are
    // 32 bits wide.
    bytes = static_cast<uint64_t>(st.f_bavail) * static_cast<uint64_t>(st.f_frsize);
    return true;
}

core::string LocalFileSystemiPhone::GetApplicationPath() { return ShellAppBundlePath(); }
// The bundle itself is the contents folder here, whereas the POSIX version goes one level up.
core::string LocalFileSystemiPhone::GetApplicationContentsPath() { return GetApplicationPath(); }
core::string LocalFileSystemiPhone::GetCachesFolder() { return ShellCachesPath(); }
core::string LocalFileSystemiPhone::GetLibraryFolder() { return ShellLibraryPath(); }

int SetNoBackupFlag(const char* path, bool set)
{
    if (set)
    {
        const uint8_t value = 1;
        // Stores a single byte of value 1. The flags argument 0 lets the call create the attribute
        // or replace an existing one, so setting the mark twice succeeds.
        return ::setxattr(path, kNoBackupAttributeName, &value, 1, 0) == 0 ? 1 : 0;
    }
    // The answer is the system call's: removing a mark the file never had
    // fails, as on the device.
    return ::removexattr(path, kNoBackupAttributeName) == 0 ? 1 : 0;
}

bool LocalFileSystemiPhone::SetFlags(FileEntryData& entry, uint32_t mask, uint32_t values)
{
    const bool answer = LocalFileSystemPosix::SetFlags(entry, mask, values);
    const uint32_t backupBits = 1 | 8;
    // A mask of 8 with values 0 removes the mark, and a mask of 1 with values 1 sets it. A mask of
    // 1 with values 0 leaves the mark alone and returns the base class's answer.
    if ((mask & backupBits) != 0 && ((mask & 8) != 0 || (values & backupBits) != 0))
        return SetNoBackupFlag(entry.m_Path, (values & backupBits) != 0) > 0;
    return answer;
}
