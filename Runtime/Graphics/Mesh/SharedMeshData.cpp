#include "Runtime/Graphics/Mesh/SharedMeshData.h"

SharedMeshData::SharedMeshData(MemLabelId label)
    : ThreadSharedObject<SharedMeshData>(label), indexBuffer(kMemVertexData), subMeshes(label), bindPoses(label), skin1(label),
      skin2(label), skin4(label)
{
}

SharedMeshData::SharedMeshData(MemLabelId label, const SharedMeshData& source)
    : ThreadSharedObject<SharedMeshData>(label), indexBuffer(source.indexBuffer), subMeshes(source.subMeshes), bindPoses(source.bindPoses),
      skin1(source.skin1), skin2(source.skin2), skin4(source.skin4), blendShapes(source.blendShapes), indexFormat(source.indexFormat)
{
    // A record whose CPU bytes were dropped copies its layout only: the copy
    // must not invent zeroed vertices.
    const VertexData& src = source.vertexData;
    if (src.GetDataPtr() != nullptr)
    {
        VertexData copy(src.GetMemLabel(), src, src.GetChannelMask());
        vertexData.Swap(copy);
    }
    else
        vertexData.CopyLayout(src);
}
