// Directory and file conveniences through the engine's file system.  Each
// makes its path absolute with the file system first (ReadFileRange excepted)
// and answers false, 0 or an empty string when there is no file system.
#pragma once
#include <cstddef>
#include <cstdint>
#include <set>

#include "Runtime/Strings/String.h"

core::string ToAbsolutePath(const core::string& path);
bool PathIsAbsolute(const core::string& path);
bool DirectoryExists(const core::string& path);
bool FileExists(const core::string& path);
uint64_t FileSizeOf(const core::string& path);
// Whether another holder has the file (or a file below the folder) locked.
bool IsFileLocked(const core::string& path);

// Creates one folder; true when it exists as a folder afterwards.  Failures
// other than an existing non-folder are printed to the console.
bool CreateDirectory(const core::string& path);
// Creates the folder and every missing parent.
bool CreateDirectoryTree(const core::string& path);

// Reads exactly size bytes at position from the path as given; false when
// the file cannot be opened or holds fewer bytes.
bool ReadFileRange(const core::string& path, void* buffer, uint64_t position, uint64_t size);
// Writes the bytes as the whole file; false unless every byte was written
// and the file closed cleanly.
bool WriteFileBytes(const void* bytes, uint64_t size, const core::string& path);

enum ListDirectoryNaming : int
{
    kListRelativeToCurrentDirectory = 0,
    kListRelativeToBase = 1,
    kListFullPath = 2,
};
typedef std::set<core::string> PathSet;

// One level of the folder, each entry's path inserted into the ordered set
// (byte-wise order).  A relative naming removes the prefix (and the "/" after
// it) only when it is a whole leading folder of the entry's path.  Always true.
bool ListDirectory(const core::string& path, uint32_t flags, PathSet& out, ListDirectoryNaming naming, const core::string& base);
bool ListDirectory(const core::string& path, PathSet& out, ListDirectoryNaming naming, const core::string& base);

core::string CurrentDirectory();
void ChangeCurrentDirectory(const core::string& path);

// The shell's documents (caches) folder, created when missing; empty when the
// shell names none or it cannot be created.
core::string PersistentDataFolder();
core::string TemporaryCacheFolder();
