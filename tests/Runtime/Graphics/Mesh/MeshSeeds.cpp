// Writes the seed inputs of the mesh fuzz target: meshes written by the
// engine's own writer, plain and compressed, for each reader.
#include "tests/Runtime/Graphics/Mesh/MeshSerializeTestSupport.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
bool WriteMeshSeed(const std::string& path, uint8_t reader, const std::vector<uint8_t>& record)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    bool ok = std::fwrite(&reader, 1, 1, f) == 1;
    ok = ok && std::fwrite(record.data(), 1, record.size(), f) == record.size();
    // The close comes first in the expression, so the file is closed even after a short write, and
    // an error while flushing the buffer also makes the result false.
    return std::fclose(f) == 0 && ok;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    meshserialize::InitOnce();
    const std::string folder = argv[1];
    int n = 0;
    for (int kind = 0; kind < 4; ++kind)
    {
        Mesh* mesh = meshserialize::NewMesh("Seed");
        meshserialize::BuildSphere(*mesh, 2 + kind, 3);
        if (kind >= 2)
            meshserialize::AddSkinAndShapes(*mesh);
        // Kinds 0 to 3 get compression 0, 1, 0 and 3, so plain and compressed records occur both
        // without a skin (0, 1) and with one (2, 3).
        mesh->SetMeshCompression(static_cast<uint8_t>(kind & 1 ? kind : 0));
        const std::vector<uint8_t> record = meshserialize::Write(*mesh);
        DestroySingleObject(mesh);
        // The same record goes out once per reader byte, so the file number is kind * 4 + reader:
        // kind 2 with reader 1 gives seed9.
        for (uint8_t reader = 0; reader < 4; ++reader)
        {
            if (!WriteMeshSeed(folder + "/seed" + std::to_string(n++), reader, record))
                return 1;
        }
    }
    return 0;
}
