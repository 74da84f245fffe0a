#include "tests/support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace zeruz_test
{
namespace
{
// The folders not yet removed, each with the process that made it. A death
// test's child runs the test again up to its statement and leaves by exit(),
// which runs no destructor, so the folders it made are removed at its exit;
// a forked child never removes the folders its parent made.
struct LiveFolders
{
    std::mutex lock;
    std::map<std::string, pid_t> owners;
};

LiveFolders& Live()
{
    // Never freed: exit handlers may still read it after static destructors.
    static LiveFolders* live = new LiveFolders;
    return *live;
}

void RemoveFoldersLeftAtExit()
{
    LiveFolders& live = Live();
    std::lock_guard<std::mutex> guard(live.lock);
    const pid_t self = getpid();
    for (const auto& [path, owner] : live.owners)
        if (owner == self)
        {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    live.owners.clear();
}
}  // namespace

TempDir::TempDir()
{
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && base[0] ? base : "/tmp") + "/zeruz-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    m_Path = pattern;
    static const bool registered = atexit(RemoveFoldersLeftAtExit) == 0;
    (void)registered;
    LiveFolders& live = Live();
    std::lock_guard<std::mutex> guard(live.lock);
    live.owners[m_Path] = getpid();
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(m_Path, ec);
    LiveFolders& live = Live();
    std::lock_guard<std::mutex> guard(live.lock);
    live.owners.erase(m_Path);
}

std::string TempDir::Write(const std::string& name, const std::string& bytes) const
{
    std::string path = File(name);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

namespace
{
std::string DemoDataFile(const char* name)
{
    const char* dir = getenv("ZERUZ_BINARY_DIR");
    return ReadFile(std::string(dir != nullptr ? dir : ZERUZ_TEST_BINARY_DIR) + "/bin/Demo/Data/" + name);
}
}  // namespace

std::string DemoGlobalGameManagers()
{
    return DemoDataFile("globalgamemanagers");
}

std::string DemoGlobalGameManagerAssets()
{
    return DemoDataFile("globalgamemanagers.assets");
}

void WriteDemoManagers(const TempDir& dir, const std::string& dataFolder)
{
    dir.Write(dataFolder + "/globalgamemanagers", DemoGlobalGameManagers());
    dir.Write(dataFolder + "/globalgamemanagers.assets", DemoGlobalGameManagerAssets());
}
}
