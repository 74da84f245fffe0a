/*
 * Answers the application's folder paths through a table of functions that the shell can replace
 * at run time. Each Shell...Path call loads the current table, asks its function and copies the
 * answer into a string, empty when there is none. The built-in table builds its paths from
 * environment variables or the executable's link and keeps the first successful answer in a
 * CachedFolder. Later changes to the environment therefore do not move a default folder that has
 * already been answered, though DefaultSandboxRoot itself reads the variables on every call.
 */
#include "Runtime/File/ShellPaths.h"

#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "Runtime/File/PathNameUtility.h"
#include "Runtime/Memory/MemoryMacros.h"

namespace
{
// An unset variable and one set to nothing both come back empty, so callers need a single test.
core::string EnvironmentPath(const char* name)
{
    const char* value = std::getenv(name);
    return core::string(value != nullptr ? value : "");
}

// Heap copies made on first success and kept for the life of the process,
// as the shell's own answers are.
struct CachedFolder
{
    std::mutex lock;
    std::atomic<const char*> value{nullptr};
};

// An empty path is not cached, so a folder unknown now is asked for again on the next call. The
// second look under the lock keeps two first callers from both storing a copy.
const char* CacheAnswer(CachedFolder& cache, const core::string& path)
{
    if (const char* known = cache.value.load(std::memory_order_acquire))
        return known;
    if (path.empty())
        return nullptr;
    std::lock_guard<std::mutex> guard(cache.lock);
    if (const char* known = cache.value.load(std::memory_order_relaxed))
        return known;
    char* copy = static_cast<char*>(ZERUZ_MALLOC_NULL(kMemString, path.size() + 1, 16));
    if (copy == nullptr)
        return nullptr;
    std::memcpy(copy, path.c_str(), path.size() + 1);
    // Release order pairs with the acquire loads: a thread that sees the pointer also sees the
    // copied characters.
    cache.value.store(copy, std::memory_order_release);
    return copy;
}

core::string SandboxFolder(const char* leaf)
{
    core::string root = DefaultSandboxRoot();
    if (root.empty())
        return root;
    return JoinPath(root, core::string(leaf));
}

const char* DefaultBundlePath()
{
    static CachedFolder cache;
    if (const char* known = cache.value.load(std::memory_order_acquire))
        return known;
    char exe[PATH_MAX];
    // readlink writes no terminating NUL, so the string below is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    if (n <= 0)
        return nullptr;
    // An executable at /opt/game/bin/app gives /opt/game/bin.
    return CacheAnswer(cache, ParentPath(core::string(exe, static_cast<size_t>(n))));
}

const char* DefaultDocumentsPath()
{
    static CachedFolder cache;
    return CacheAnswer(cache, SandboxFolder("Documents"));
}

const char* DefaultLibraryPath()
{
    static CachedFolder cache;
    return CacheAnswer(cache, SandboxFolder("Library"));
}

const char* DefaultCachesPath()
{
    static CachedFolder cache;
    return CacheAnswer(cache, SandboxFolder("Library/Caches"));
}

const ShellPathProvider kDefaultProvider = {DefaultBundlePath, DefaultDocumentsPath, DefaultLibraryPath, DefaultCachesPath};
std::atomic<const ShellPathProvider*> g_Provider{&kDefaultProvider};

core::string Answer(const char* (*function)())
{
    // A null function and a null answer both end as an empty string.
    const char* path = function != nullptr ? function() : nullptr;
    return core::string(path != nullptr ? path : "");
}
}

void SetShellPathProvider(const ShellPathProvider* provider)
{
    // Only the pointer is stored, so later calls read the caller's own table.
    g_Provider.store(provider != nullptr ? provider : &kDefaultProvider, std::memory_order_release);
}

core::string ShellAppBundlePath() { return Answer(g_Provider.load(std::memory_order_acquire)->appBundlePath); }
core::string ShellDocumentsPath() { return Answer(g_Provider.load(std::memory_order_acquire)->documentsPath); }
core::string ShellLibraryPath() { return Answer(g_Provider.load(std::memory_order_acquire)->libraryPath); }
core::string ShellCachesPath() { return Answer(g_Provider.load(std::memory_order_acquire)->cachesPath); }

core::string DefaultSandboxRoot()
{
    core::string root = EnvironmentPath("ZERUZ_SANDBOX_ROOT");
    if (!root.empty())
        return root;
    // A relative XDG_DATA_HOME is invalid and ignored.
    core::string data = EnvironmentPath("XDG_DATA_HOME");
    if (!data.empty() && data[0] == '/')
        return JoinPath(data, core::string("zeruz"));
    core::string home = EnvironmentPath("HOME");
    if (!home.empty())
        return JoinPath(home, core::string(".local/share/zeruz"));
    return core::string();
}
