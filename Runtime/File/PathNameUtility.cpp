/*
 * Splits, joins and compares paths purely as text, without asking a file system whether anything
 * exists. The splitting helpers and JoinPath know only '/' as a separator, so backslashes must be
 * converted first, in place with NormalizeSeparators; RebasePath converts copies of its arguments.
 * JoinPathInsideRoot serves paths that come from content: it converts the relative part, checks
 * it, then joins it with JoinPath, and reports failure through its result and a logged error.
 */
#include "Runtime/File/PathNameUtility.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"

// An empty side adds no separator, so joining "" and "b" gives "b", not "/b". At most one '/' is
// dropped at the seam: "a/" and "/b" give "a/b".
core::string JoinPath(const core::string& a, const core::string& b)
{
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    const bool aEnds = a.back() == '/';
    const bool bBegins = b.front() == '/';
    core::string result(a);
    if (aEnds && bBegins)
        result.append(b.c_str() + 1, b.size() - 1);
    else if (!aEnds && !bBegins)
    {
        result.push_back('/');
        result.append(b);
    }
    else
        result.append(b);
    return result;
}

// Trailing slashes are skipped first, so "a/b//" gives "a". A single component such as "a" gives
// an empty string, while "/a" and "//" give "/".
core::string ParentPath(const core::string& path)
{
    size_t end = path.size();
    while (end > 0 && path[end - 1] == '/')
        --end;
    if (end == 0)
        return path.empty() ? core::string() : core::string("/");
    size_t sep = path.rfind('/', end - 1);
    if (sep == core::string::npos)
        return core::string();
    // A run of separators counts as one: "a//b" gives "a", not "a/".
    while (sep > 0 && path[sep - 1] == '/')
        --sep;
    if (sep == 0)
        return core::string("/");
    return core::string(path.c_str(), sep);
}

// Unlike ParentPath, this does not skip a trailing slash: "a/b/" gives an empty string.
core::string LastPathComponent(const core::string& path)
{
    size_t sep = path.rfind('/');
    if (sep == core::string::npos)
        return path;
    return core::string(path.c_str() + sep + 1, path.size() - sep - 1);
}

// A leading '/' ends an empty first component, so "/a/b" gives "a/b".
core::string PathAfterFirstComponent(const core::string& path)
{
    size_t sep = path.find('/');
    if (sep == core::string::npos)
        return core::string();
    return core::string(path.c_str() + sep + 1, path.size() - sep - 1);
}

namespace
{
// Position of the extension dot, or npos when the last "." is followed by a
// separator or there is none.
size_t ExtensionDot(const core::string& path)
{
    size_t dot = path.rfind('.');
    if (dot == core::string::npos)
        return dot;
    // A dot inside a folder name is not an extension: in "a.b/c" the dot is at 1 and the separator
    // at 3, so the answer is npos.
    size_t sep = path.rfind('/');
    if (sep != core::string::npos && sep > dot)
        return core::string::npos;
    return dot;
}
}

core::string PathExtension(const core::string& path)
{
    size_t dot = ExtensionDot(path);
    if (dot == core::string::npos)
        return core::string();
    return core::string(path.c_str() + dot + 1, path.size() - dot - 1);
}

core::string PathWithoutExtension(const core::string& path)
{
    size_t dot = ExtensionDot(path);
    if (dot == core::string::npos)
        return path;
    return core::string(path.c_str(), dot);
}

// Appends without removing an extension already there: "a.txt" with "bak" gives "a.txt.bak".
core::string PathWithExtension(const core::string& path, const core::string& extension)
{
    if (extension.empty())
        return path;
    core::string result(path);
    result.push_back('.');
    result.append(extension);
    return result;
}

core::string StripLeadingSlash(const core::string& path)
{
    // "/" alone and paths starting with "//" come back unchanged.
    if (path.size() >= 2 && path[0] == '/' && path[1] != '/')
        return core::string(path.c_str() + 1, path.size() - 1);
    return path;
}

void NormalizeSeparators(char* path)
{
    if (path == nullptr)
        return;
    for (; *path != '\0'; ++path)
    {
        if (*path == '\\')
            *path = '/';
    }
}

// Returns a pointer into path, so it lives only as long as that string. With exact the pattern
// must be at the start; otherwise its first occurrence anywhere counts. Without a match the path
// is kept, but leading slashes are still skipped.
const char* SkipPathPrefix(const char* path, const char* pattern, size_t length, bool exact)
{
    const char* after = path;
    if (exact)
    {
        if (std::strncmp(path, pattern, length) == 0)
            after = path + length;
    }
    else
    {
        // A pattern given by length may hold no NUL; search byte by byte.
        const size_t pathLength = std::strlen(path);
        for (size_t i = 0; length <= pathLength && i + length <= pathLength; ++i)
        {
            if (std::memcmp(path + i, pattern, length) == 0)
            {
                after = path + i + length;
                break;
            }
        }
    }
    while (*after == '/')
        ++after;
    return after;
}

namespace
{
core::string WithForwardSlashes(const core::string& s)
{
    core::string copy(s);
    for (char& c : copy)
    {
        if (c == '\\')
            c = '/';
    }
    return copy;
}
}

// Cuts by the length of oldBase without comparing text, so the caller must know that path begins
// with it. Moving "C:\proj\a.txt" from "C:\proj" to "D:\out" cuts 7 characters and joins "/a.txt"
// to give "D:/out/a.txt".
core::string RebasePath(const core::string& path, const core::string& oldBase, const core::string& newBase)
{
    core::string p = WithForwardSlashes(path);
    core::string from = WithForwardSlashes(oldBase);
    core::string to = WithForwardSlashes(newBase);
    // A base longer than the path leaves nothing of it, rather than reading
    // past its end.
    const size_t cut = from.size() < p.size() ? from.size() : p.size();
    return JoinPath(to, core::string(p.c_str() + cut, p.size() - cut));
}

namespace
{
const char* ContentPathProblem(const core::string& path)
{
    // Looks at the full stored size, because C string functions would stop at the NUL and see a
    // shorter path.
    if (std::memchr(path.c_str(), '\0', path.size()) != nullptr)
        return "it contains a NUL byte";
    if (!path.empty() && path[0] == '/')
        return "it is absolute";
    if (!path.empty() && path[0] == '~')
        return "it begins with '~'";
    size_t start = 0;
    while (start <= path.size())
    {
        size_t end = path.find('/', start);
        if (end == core::string::npos)
            end = path.size();
        // Only a whole component of two dots is refused; "a..b" and "..." pass.
        if (end - start == 2 && path[start] == '.' && path[start + 1] == '.')
            return "it has a '..' component";
        start = end + 1;
    }
    return nullptr;
}
}

// On failure out is left empty. It must not be the same string as root or relative, since it is
// cleared before they are read. An empty relative path is accepted and yields root.
bool JoinPathInsideRoot(const core::string& root, const core::string& relative, core::string& out)
{
    out.clear();
    // Backslashes are separators by the time an entry is built from the path,
    // so they are judged as such here.
    core::string rel = WithForwardSlashes(relative);
    const char* problem = ContentPathProblem(rel);
    core::string joined;
    if (problem == nullptr)
    {
        joined = JoinPath(root, rel);
        if (joined.size() > kMaxPathLength)
            problem = "the resolved path is longer than 1039 characters";
    }
    if (problem != nullptr)
    {
        ErrorStringMsg("Refused the path '%.200s' from content: %s (root: %.200s)", rel.c_str(), problem, root.c_str());
        return false;
    }
    out = joined;
    return true;
}

namespace
{
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
}

// One trailing '/' on either side is ignored, so "abc" starts with "abc/". An empty prefix, or "/"
// alone, matches every path.
bool PathStartsWith(core::string_ref path, core::string_ref prefix)
{
    size_t pathLength = path.size();
    size_t prefixLength = prefix.size();
    if (pathLength > 0 && path[pathLength - 1] == '/')
        --pathLength;
    if (prefixLength > 0 && prefix[prefixLength - 1] == '/')
        --prefixLength;
    if (pathLength < prefixLength)
        return false;
    if (prefixLength == 0)
        return true;
    for (size_t i = 0; i < prefixLength; ++i)
    {
        if (path[i] == '/')
            continue;
        if (LowerAscii(path[i]) != LowerAscii(prefix[i]))
            return false;
    }
    // The prefix names a whole folder: "abc" holds "abc/d" but not "abcd".
    return pathLength == prefixLength || path[prefixLength] == '/' || prefix[prefixLength - 1] == '/';
}
