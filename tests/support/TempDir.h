// A fresh temporary folder per test, removed with everything in it afterwards.
#pragma once
#include <string>

namespace zeruz_test
{
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_Path; }
    // Path of a name inside the folder.
    std::string File(const std::string& name) const { return m_Path + "/" + name; }
    // Writes bytes to a file inside the folder (creating parent folders) and
    // returns its path.
    std::string Write(const std::string& name, const std::string& bytes) const;

private:
    std::string m_Path;
};

// Reads a whole file; empty when it cannot be read.
std::string ReadFile(const std::string& path);

// The bytes of the demo bundle's "globalgamemanagers" (written by the data
// builder at build time): a managers file the player starts with.
std::string DemoGlobalGameManagers();
// The same for its companion "globalgamemanagers.assets" (the preload data).
std::string DemoGlobalGameManagerAssets();
// Writes both demo files into the data folder (a name inside the folder).
void WriteDemoManagers(const TempDir& dir, const std::string& dataFolder);
}
