#include "tests/support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zeruz_test
{
TempDir::TempDir()
{
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && base[0] ? base : "/tmp") + "/zeruz-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    m_Path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(m_Path, ec);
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
