// Writing the seed inputs of a fuzz target: one file per seed in the folder
// the seed program is given, optionally led by the byte that picks the
// target's reader.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace fuzzseeds
{
class SeedFolder
{
public:
    explicit SeedFolder(std::string folder) : m_Folder(std::move(folder)) {}

    // false once any write failed.
    bool Add(const std::string& bytes) { return Write(nullptr, bytes); }
    bool Add(uint8_t reader, const std::string& bytes) { return Write(&reader, bytes); }
    bool Ok() const { return m_Ok; }

private:
    bool Write(const uint8_t* reader, const std::string& bytes)
    {
        const std::string path = m_Folder + "/seed" + std::to_string(m_Count++);
        FILE* f = std::fopen(path.c_str(), "wb");
        bool ok = f != nullptr;
        ok = ok && (reader == nullptr || std::fwrite(reader, 1, 1, f) == 1);
        ok = ok && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        ok = f != nullptr && std::fclose(f) == 0 && ok;
        m_Ok = m_Ok && ok;
        return ok;
    }

    std::string m_Folder;
    int m_Count = 0;
    bool m_Ok = true;
};
}  // namespace fuzzseeds
