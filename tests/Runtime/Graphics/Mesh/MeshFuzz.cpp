// Fuzz target for the mesh readers: byte 0 picks the reader (0 the streamed
// reader, 1 the type-tree reader, 2 the same for the other byte order, 3 the
// streamed reader with uncompressed transfer), the rest is the record.
// Whatever is accepted is compressed, decompressed, checked for upload and
// written again, so a mesh that passed the readers but does not fit its own
// data shows up as an out-of-bounds access.
#include "Runtime/Graphics/Mesh/CompressedMesh.h"
#include "Runtime/Logging/LogAssert.h"
#include "tests/Runtime/Graphics/Mesh/MeshSerializeTestSupport.h"

#include <cstdint>
#include <vector>

namespace
{
bool QuietMeshFuzzLog(const LogEntry&)
{
    return false;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    meshserialize::InitOnce();
    SetLogEntryCallback(&QuietMeshFuzzLog);
    const std::vector<uint8_t> bytes(data + 1, data + size);
    Mesh* mesh = meshserialize::NewMesh("Fuzz");
    switch (data[0] & 3)
    {
        case 0:
            meshserialize::StreamedRead(*mesh, bytes);
            break;
        case 3:
            meshserialize::StreamedRead(*mesh, bytes, kDontCompressMesh);
            break;
        default:
        {
            Mesh* shape = meshserialize::NewMesh("Shape");
            TypeTree tree;
            meshserialize::GenerateTree(*shape, tree);
            DestroySingleObject(shape);
            meshserialize::SafeRead(*mesh, tree, bytes, (data[0] & 3) == 2 ? uint32_t(kSwapEndianess) : 0u);
            break;
        }
    }
    mesh->ValidateGeometryForUpload();
    mesh->GetBoneWeights(4);
    CompressedMesh packed;
    packed.Compress(*mesh, GetMeshCompressionBits(1));
    Mesh* copy = meshserialize::NewMesh("Copy");
    packed.Decompress(*copy);
    copy->ValidateGeometryForUpload();
    (void)meshserialize::Write(*mesh);
    DestroySingleObject(copy);
    DestroySingleObject(mesh);
    SetLogEntryCallback(nullptr);
    return 0;
}
