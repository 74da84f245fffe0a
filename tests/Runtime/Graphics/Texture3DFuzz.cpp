// Fuzz target for the cube map, volume and array texture readers: fuzzed
// object bytes through the streamed reader or, by name, through the safe
// reader with the class's own type tree; whatever was kept is then read
// back (first image, volume levels) and written again.
//
// Input: [0] bit 0 selects the safe reader, bits 1-2 the class (0 cube
// map, 1 volume, 2 array, 3 cube array), then the object bytes.
#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/CubemapArray.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/SafeBinaryReader.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
bool LayeredFuzzQuiet(const LogEntry&) { return false; }

template<class T>
T* LayeredFuzzMake()
{
    T* t = static_cast<T*>(ProduceObjectOfClass<T>(kMemBaseObject, ObjectCreationMode(0)));
    Object::AllocateAndAssignInstanceID(t);
    t->Reset();
    return t;
}

struct LayeredFuzzTrees
{
    TypeTree trees[4];
};

const LayeredFuzzTrees& LayeredFuzzTypeTrees()
{
    static LayeredFuzzTrees* all = [] {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterCubemapClass();
        RegisterTexture3DClass();
        RegisterTexture2DArrayClass();
        RegisterCubemapArrayClass();
        InitializeObjectModel();
        LayeredFuzzTrees* t = new LayeredFuzzTrees();
        Object* objects[4] = {LayeredFuzzMake<Cubemap>(), LayeredFuzzMake<Texture3D>(), LayeredFuzzMake<Texture2DArray>(),
                              LayeredFuzzMake<CubemapArray>()};
        for (int i = 0; i < 4; ++i)
        {
            GenerateTypeTree(*objects[i], t->trees[i], 0);
            DestroySingleObject(objects[i]);
        }
        return t;
    }();
    return *all;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    SetLogEntryCallback(&LayeredFuzzQuiet);
    const LayeredFuzzTrees& trees = LayeredFuzzTypeTrees();
    const int kind = (data[0] >> 1) % 4;
    const std::vector<uint8_t> bytes(data + 1, data + size);
    Object* object = kind == 0 ? static_cast<Object*>(LayeredFuzzMake<Cubemap>())
                     : kind == 1 ? static_cast<Object*>(LayeredFuzzMake<Texture3D>())
                     : kind == 2 ? static_cast<Object*>(LayeredFuzzMake<Texture2DArray>())
                                 : static_cast<Object*>(LayeredFuzzMake<CubemapArray>());
    if ((data[0] & 1) != 0)
    {
        MemoryCacheReader cache(bytes);
        SafeBinaryReader reader(0);
        reader.Init(trees.trees[kind].Root(), cache, 0, bytes.size());
        object->VirtualRedirectTransfer(reader);
    }
    else
        ReadObjectFromVector(*object, bytes);
    Texture* texture = static_cast<Texture*>(object);
    Image out(8, 8, kTexFormatRGBA32);
    if (kind != 0)
        texture->ExtractImage(out, 0, true, 0);
    if (kind == 1)
    {
        Texture3D* volume = static_cast<Texture3D*>(texture);
        if (volume->GetPixelData() != nullptr && volume->GetDataSize() <= (uint64_t(16) << 20))
        {
            std::vector<ColorRGBAf> colors(size_t(volume->GetDataWidth()) * size_t(volume->GetDataHeight()) * size_t(volume->GetDataDepth()));
            for (int mip = 0; mip < volume->GetMipmapCount(); ++mip)
                volume->GetPixels(colors.data(), mip);
        }
    }
    // A readable texture with a stream record keeps a buffer of its claimed
    // size for the stream to fill; writing gigabytes back tests nothing more.
    const SharedTextureData* faces = kind == 0 ? static_cast<Cubemap*>(texture)->GetTextureData() : nullptr;
    const uint64_t held = kind == 0 ? (faces != nullptr ? uint64_t(faces->GetDataSize()) : 0) : static_cast<LayeredTexture*>(texture)->GetDataSize();
    if (held <= (uint64_t(64) << 20))
    {
        std::vector<uint8_t> written;
        WriteObjectToVector(*object, written);
    }
    DestroySingleObject(object);
    SetLogEntryCallback(nullptr);
    return 0;
}
