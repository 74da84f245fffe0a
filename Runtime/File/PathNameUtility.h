// Pure operations on engine paths.  "/" is the only separator; nothing here
// touches the file system.
#pragma once
#include <cstddef>

#include "Runtime/Strings/String.h"
#include "Runtime/Strings/StringRef.h"

// Longest path an entry keeps (the entry's buffer holds it and a NUL).
inline constexpr size_t kMaxPathLength = 1039;
inline constexpr size_t kPathBufferSize = kMaxPathLength + 1;

// a and b joined by exactly one "/"; an empty side yields the other.
core::string JoinPath(const core::string& a, const core::string& b);
// The part before the last component (trailing separators ignored); "/" when
// only the root separator remains; empty when there is no separator.
core::string ParentPath(const core::string& path);
core::string LastPathComponent(const core::string& path);
core::string PathAfterFirstComponent(const core::string& path);
core::string PathExtension(const core::string& path);
core::string PathWithoutExtension(const core::string& path);
core::string PathWithExtension(const core::string& path, const core::string& extension);
core::string StripLeadingSlash(const core::string& path);
// Turns every backslash of a NUL-terminated string into "/", in place.
void NormalizeSeparators(char* path);
// exact: skips the pattern when the path begins with it; otherwise skips past
// its first occurrence.  Then skips any "/".  Answers the path itself when the
// pattern is not found.
const char* SkipPathPrefix(const char* path, const char* pattern, size_t length, bool exact);
// The first strlen(oldBase) characters of path replaced by newBase (joined with
// JoinPath); the old base is not compared.  Backslashes become "/" first.
core::string RebasePath(const core::string& path, const core::string& oldBase, const core::string& newBase);
inline bool IsPathSeparator(char c) { return c == '/'; }

// A path taken from content (serialized data, archives, download manifests)
// resolved below root.  Such a path must stay inside root: absolute paths, a
// leading "~", ".." components, NUL bytes and results longer than
// kMaxPathLength are refused with a logged error.  Answers false on refusal
// and leaves out empty.
bool JoinPathInsideRoot(const core::string& root, const core::string& relative, core::string& out);

// Whether path lies at or below prefix, as the in-memory file system asks:
// one trailing "/" is ignored on both; letters compare ASCII
// case-insensitively and a "/" in the path matches any character of the
// prefix; the path must end, or go on with "/", where the prefix ends.  An
// empty prefix holds every path.
bool PathStartsWith(core::string_ref path, core::string_ref prefix);
