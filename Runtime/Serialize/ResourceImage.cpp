/*
 * Reads a whole file into one heap block and frees it again; an image returned by
 * LoadResourceImage must go back through DestroyResourceImage, which accepts null.
 */
#include "Runtime/Serialize/ResourceImage.h"

#include "Runtime/File/FileUtilities.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"

ResourceImage* LoadResourceImage(const std::string& path)
{
    const core::string name(path.c_str());
    if (!FileExists(name))
        return nullptr;
    const uint64_t size = FileSizeOf(name);
    ResourceImage* image = new ResourceImage();
    image->size = static_cast<size_t>(size);
    // An empty file still gets a one-byte block, while size stays 0 and the read is skipped.
    image->data = static_cast<uint8_t*>(ZERUZ_MALLOC_ALIGNED(kMemResource, image->size > 0 ? image->size : 1, 16));
    if (size > 0 && !ReadFileRange(name, image->data, 0, size))
    {
        ErrorString("Resource image couldn't be loaded completely");
        DestroyResourceImage(image);
        return nullptr;
    }
    return image;
}

void DestroyResourceImage(ResourceImage* image)
{
    if (image == nullptr)
        return;
    ZERUZ_FREE(kMemResource, image->data);
    delete image;
}
